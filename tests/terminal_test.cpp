// The game on a pseudo-terminal, as a player at a keyboard has it: the pauses
// wait for a key and the terminal is left as it was found.
#include "terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

TEST_F(TerminalGame, EachPauseWaitsForOneWholeKey) {
  // The road of one game's first three answers (a weapon, an opponent, a
  // blow), its first two turns, and then the unlisted choice that ends the
  // battle, and the road's last answer, no more games.
  const std::string bothMenus = std::string(texts::roadAnswers[0]) + " " + texts::roadAnswers[1];
  const std::string lastAnswer = std::end(texts::roadAnswers)[-1];
  start();
  ASSERT_TRUE(waitFor(texts::title));
  ASSERT_TRUE(waitFor(pausePrompt));
  EXPECT_TRUE(staysQuiet(300)) << "the pause did not wait";
  EXPECT_EQ(screen.find(texts::firstMenuLine), std::string::npos);

  type("\x1b[A");  // an arrow sends three bytes, all of them one key
  ASSERT_TRUE(waitFor(texts::firstMenuLine));
  ASSERT_TRUE(waitFor(texts::answerPrompt));
  type(bothMenus + "\n");  // both menus answered without a second wait
  ASSERT_TRUE(waitFor(texts::readyLine));
  ASSERT_TRUE(waitFor(pausePrompt));
  type("\xc3\xa9");  // a letter of two bytes
  ASSERT_TRUE(waitFor(texts::roadPlayerHealthLines[0]));
  ASSERT_TRUE(waitFor(pausePrompt));
  type("\x1b[15~");  // F5
  ASSERT_TRUE(waitFor(texts::answerPrompt));
  type(texts::roadAnswers[2] + std::string("\n"));
  ASSERT_TRUE(waitFor(onScreen(texts::roadFirstBlow)));  // the arrow's bytes never reached a read
  ASSERT_TRUE(waitFor(texts::hisTurn));
  ASSERT_TRUE(waitFor(pausePrompt));
  type(" ");
  ASSERT_TRUE(waitFor(texts::roadPlayerHealthLines[1]));
  ASSERT_TRUE(waitFor(pausePrompt));
  type("q");
  ASSERT_TRUE(waitFor(texts::answerPrompt));
  type("4\n");
  ASSERT_TRUE(waitFor(texts::replayPrompt));
  type(lastAnswer + "\n");
  ASSERT_TRUE(waitFor(onScreen(texts::closingWords)));
  ASSERT_TRUE(waitFor(pausePrompt));
  EXPECT_TRUE(staysQuiet(200)) << "the last pause did not wait";
  type("\n");

  const int status = endingStatus();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expectModesAsBefore();
}

// Keys typed at the title's pause together with the answers to both menus,
// in one write, as a quick player types: the pause must take the whole key
// and nothing after it, and write nothing but its line end.
TEST_F(TerminalGame, APauseTakesTheWholeKeyAndNotABitMore) {
  const char* const keys[] = {
      "q",
      "\x7f",  // one byte
      "\xc0\x80",
      "\xdf\xbf",  // two bytes: the lowest and highest lead
      "\xe0\xa0\x80",
      "\xef\xbf\xbd",  // three
      "\xf0\x90\x80\x80",
      "\xf0\x9f\x98\x80",  // four: the lowest, an emoji
      "\x1b[A",
      "\x1b[1;5A",
      "\x1b[2~",  // escape sequences: arrows, Insert,
      "\x1b[@",
      "\x1b[~",  // and the lowest and highest final byte
      "\x1bOP",  // F1 as some terminals send it
      "\x1bx",   // Alt-x
  };
  for (const char* key : keys) {
    SCOPED_TRACE(::testing::PrintToString(std::string(key)));
    tcflush(slave, TCIOFLUSH);
    start();
    ASSERT_TRUE(waitFor(pausePrompt));
    const std::size_t afterPause = seen;
    ASSERT_TRUE(staysQuiet(50));
    type(std::string(key) + "1 1\n");
    const std::string nextScreen = "\r\n" + std::string(texts::firstMenuLine) + "\r\n";
    ASSERT_TRUE(waitFor(nextScreen));
    EXPECT_EQ(screen.substr(afterPause, nextScreen.size()), nextScreen)
        << "more than a line end after the key";
    EXPECT_TRUE(waitFor(texts::readyLine + std::string("\r\n") + pausePrompt))
        << "the answers did not both arrive whole";
    type("\x03");
    endingStatus();
  }
}

TEST_F(TerminalGame, AKeyCutShortStillEndsThePause) {
  // Esc alone, and the first bytes of an arrow and of a letter: the pause
  // waits a moment for the rest, then takes what came as the key.
  const char* const keys[] = {"\x1b", "\x1b[1", "\xe2\x82"};
  for (const char* key : keys) {
    SCOPED_TRACE(::testing::PrintToString(std::string(key)));
    tcflush(slave, TCIOFLUSH);
    start();
    ASSERT_TRUE(waitFor(pausePrompt));
    type(key);
    ASSERT_TRUE(waitFor(texts::answerPrompt, 2000)) << "the pause did not end";
    type("1 1\n");
    EXPECT_TRUE(waitFor(texts::readyLine + std::string("\r\n") + pausePrompt));
    type("\x03");
    endingStatus();
  }
}

// Jorvi Pellick's claw, once he is at 39 health or less, has a pause of its
// own after it, as well as the one before his turn's blow. The bow's 7 a turn
// takes his 50 to 43, which he answers with fire, then to 36.
TEST_F(TerminalGame, TheHeavyOpponentsClawHasAPauseOfItsOwn) {
  // Types a key at each pause until `text` appears; returns how many there were.
  const auto pausesBefore = [this](const std::string& text) {
    int pauses = 0;
    for (;;) {
      const std::size_t pause = screen.find(pausePrompt, seen);
      const std::size_t found = screen.find(text, seen);
      if (found < pause) {
        seen = found + text.size();
        return pauses;
      }
      if (pause != std::string::npos) {
        seen = pause + std::strlen(pausePrompt);
        ++pauses;
        type("k");
      } else if (!readSome(5000)) {
        return -1;
      }
    }
  };
  start();
  ASSERT_EQ(pausesBefore(texts::answerPrompt), 1);  // the title's
  type("3\n");                                      // the bow
  ASSERT_EQ(pausesBefore(texts::answerPrompt), 0);
  type("2\n");                                      // Jorvi Pellick
  ASSERT_EQ(pausesBefore(texts::answerPrompt), 2);  // "Get Ready!", your turn
  type("1\n");
  EXPECT_EQ(pausesBefore(texts::yourTurn), 1) << "his turn with fire";
  ASSERT_EQ(pausesBefore(texts::answerPrompt), 1);
  type("1\n");
  EXPECT_EQ(pausesBefore(texts::yourTurn), 2) << "his turn with the claw";
  type("\x03");
  endingStatus();
}

TEST_F(TerminalGame, InputEndedRightAfterANumberLeavesNoPauseWaiting) {
  start();
  ASSERT_TRUE(waitFor(pausePrompt));
  type("k");
  ASSERT_TRUE(waitFor(texts::answerPrompt));
  type("1 1\n");
  ASSERT_TRUE(waitFor(pausePrompt));
  type("k");
  ASSERT_TRUE(waitFor(pausePrompt));
  type("k");
  ASSERT_TRUE(waitFor(texts::answerPrompt));
  type("4\x04\x04");  // the number, then the end of input
  ASSERT_TRUE(waitFor(texts::replayPrompt));
  ASSERT_TRUE(waitFor(onScreen(texts::closingWords)));
  const int status = endingStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(screen.find(pausePrompt, seen), std::string::npos);
  expectModesAsBefore();
}

TEST_F(TerminalGame, InTheBackgroundEveryReadFailsAndTheGameEnds) {
  start(Placement::BackgroundWhereReadsFail);
  ASSERT_TRUE(waitFor(pausePrompt));
  ASSERT_TRUE(waitFor(onScreen(texts::closingWords)))
      << "a read that fails at a pause must end the pause, and the game";
  const int status = endingStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expectModesAsBefore();
}

TEST_F(TerminalGame, SentToTheBackgroundWhereNoReadCanSucceedTheGameEnds) {
  startUnderJobControl(ReadsFailInBackground);
  ASSERT_TRUE(waitFor(pausePrompt));
  type("k");
  ASSERT_TRUE(waitFor(texts::answerPrompt));
  type("2\n");
  ASSERT_TRUE(waitFor(texts::answerPrompt));
  type("\x1a");  // Ctrl-Z at a question, then `bg`
  ASSERT_EQ(nextReport(), Report::Stopped);
  order(Order::ContinueInBackground);
  EXPECT_EQ(nextReport(), Report::ExitedWithZero)
      << "the game must end, reading nothing it had read before";
  EXPECT_TRUE(waitFor(onScreen(texts::closingWords)));
}

TEST_F(TerminalGame, UnderNohupATerminalThatGoesAwayAtAPauseEndsTheGame) {
  startUnderJobControl(UnderNohup);
  ASSERT_TRUE(waitFor(pausePrompt));
  ASSERT_TRUE(staysQuiet(100));
  type("\x1a");  // first a stop and a continue, which interrupt the wait
  ASSERT_EQ(nextReport(), Report::Stopped);
  order(Order::ContinueInForeground);
  ASSERT_TRUE(inKeyModeAgain());
  ASSERT_TRUE(staysQuiet(100));
  close(master);  // the terminal goes away
  master = -1;
  EXPECT_EQ(nextReport(), Report::ExitedWithZero) << "the game must end when its terminal has gone";
}

// A terminal some program left with VMIN 0, where a read returns at once with
// whatever is there: the pause must still wait for its key, and leave the
// terminal as it was.
TEST_F(TerminalGame, APauseWaitsForAKeyOnATerminalLeftWithVminZero) {
  termios left = before;
  left.c_cc[VMIN] = 0;
  left.c_cc[VTIME] = 0;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &left), 0);
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  start();
  ASSERT_TRUE(waitFor(pausePrompt));
  EXPECT_TRUE(staysQuiet(300)) << "the pause ended without a key";
  type("k");
  ASSERT_TRUE(waitFor(texts::answerPrompt));
  type("\x04");  // end of input: the game winds down without pausing
  const int status = endingStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expectModesAsBefore();
}

// A pause under valgrind's memcheck: every byte the pause hands the system
// (the terminal's modes, the signals' sets and actions) must have been set.
TEST_F(TerminalGame, APauseUnderValgrind) {
#ifndef VORTANOX_VALGRIND
  GTEST_SKIP() << "left out: valgrind is not installed (apt-get install valgrind), or the build "
                  "has sanitizers";
#else
  runner = {VORTANOX_VALGRIND, "--quiet", "--error-exitcode=99"};
  start();
  ASSERT_TRUE(waitFor(pausePrompt, 30000));
  type("k");
  ASSERT_TRUE(waitFor(texts::answerPrompt, 30000));
  type("\x04");
  const int status = endingStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "wait status " << status << "; on the terminal:\n"
      << screen;
  expectModesAsBefore();
#endif
}

struct Ending {
  const char* how;
  const char* key;  // typed at the pause, or sent with kill() when null
  int signal;
};

TEST_F(TerminalGame, ASignalAtAPauseEndsTheGameAndRestoresTheTerminal) {
  const Ending endings[] = {
      {"Ctrl-C", "\x03", SIGINT},
      {"Ctrl-\\", "\x1c", SIGQUIT},
      {"kill -TERM", nullptr, SIGTERM},
      {"kill -HUP", nullptr, SIGHUP},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.how);
    start();
    ASSERT_TRUE(waitFor(pausePrompt));
    ASSERT_TRUE(staysQuiet(100));
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "the pause reads keys raw";

    if (ending.key != nullptr) {
      type(ending.key);
    } else {
      kill(game, ending.signal);
    }
    const int status = endingStatus();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), ending.signal);
    expectModesAsBefore();
  }
}

TEST_F(TerminalGame, CtrlZAtAPauseRestoresTheTerminalAndTheWaitGoesOn) {
  startUnderJobControl();
  ASSERT_TRUE(waitFor(pausePrompt));
  ASSERT_TRUE(staysQuiet(100));

  type("\x1a");
  ASSERT_EQ(nextReport(), Report::Stopped) << "Ctrl-Z did not stop the game";
  expectModesAsBefore();  // put back before stopping

  order(Order::ContinueInForeground);
  EXPECT_TRUE(inKeyModeAgain()) << "the pause did not take the terminal again";
  EXPECT_TRUE(staysQuiet(100)) << "the pause ended without a key";
  type("k");
  ASSERT_TRUE(waitFor(texts::firstMenuLine));
  ASSERT_TRUE(waitFor(texts::answerPrompt));

  type("\x04");  // end of input: the game winds down without pausing
  EXPECT_EQ(nextReport(), Report::ExitedWithZero);
  expectModesAsBefore();
}

}  // namespace
