// Every failing call ends the game cleanly: a fault injected on purpose (see
// faults.h) at each call of the road of one game in turn, on pipes and on a
// pseudo-terminal. For each, the game either goes on exactly (a call that is
// retried) or winds down and exits 0; once its output has failed it writes
// nothing more; it never spins; and the terminal is left as it was found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "child.h"
#include "faults.h"
#include "terminal.h"

namespace {

const std::string roadScript = child::fileText(VORTANOX_TRANSCRIPTS "/road-of-one-game.in");
const std::string roadTranscript = child::fileText(VORTANOX_TRANSCRIPTS "/road-of-one-game.out");
const std::string closingWords = texts::closingWords;

// A game that spins burns its time; one that winds down uses a few ms.
constexpr double cpuSecondsAtMost = 2.0;
constexpr double deadlineSeconds = 10.0;

// A folder of scratch files for one test, removed with it.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/vortanox-faults-XXXXXX";
    folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
  }
  ~Scratch() {
    clear();
    for (const char* name : {"fifo", "endless.in"}) std::remove(path(name).c_str());
    rmdir(folder.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string path(const std::string& name) const { return folder + "/" + name; }
  // Forgets the last game's report and log.
  void clear() const {
    std::remove(path("report").c_str());
    std::remove(path("log").c_str());
  }

  // The environment that loads the fault library into the game, with
  // `fault` (or none when empty).
  std::vector<std::string> environment(const std::string& fault) const {
    std::vector<std::string> settings = {
        "LD_PRELOAD=" VORTANOX_FAULTS,
        faults::report(path("report")),
        faults::log(path("log")),
        // A sanitizer's runtime would rather come first; here it comes second.
        std::string("ASAN_OPTIONS=verify_asan_link_order=0:") +
            (getenv("ASAN_OPTIONS") != nullptr ? getenv("ASAN_OPTIONS") : ""),
    };
    if (!fault.empty()) settings.push_back(fault);
    return settings;
  }

 private:
  std::string folder;
};

// What one game with a fault did.
struct Outcome {
  child::Ending ending;
  std::string output;  // what reached the other end
  std::string report;  // the library's findings
  std::string log;     // every byte the game managed to write
};

// How many calls of `function` the library counted in a game's report.
long callsOf(const std::string& report, const std::string& function) {
  const std::size_t at = report.rfind(" " + function + "=");
  return at == std::string::npos ? 0 : std::atol(report.c_str() + at + function.size() + 2);
}

// Runs `each` for the 1st to the last call of `function` that a plain run's
// `report` counted (the faulted run of each call in turn), stopping at the
// first failure.
template <typename Each>
void atEveryCall(const std::string& report, const char* function, Each each) {
  const long calls = callsOf(report, function);
  ASSERT_GT(calls, 0) << report;
  for (long nth = 1; nth <= calls && !::testing::Test::HasFailure(); ++nth) {
    SCOPED_TRACE("call " + std::to_string(nth) + " of " + std::to_string(calls));
    each(static_cast<int>(nth));
  }
}

// The longest text the game writes in the road of one game: each text is one
// line with its line end.
std::size_t longestTextOfTheRoad() {
  std::size_t longest = 0;
  for (std::size_t start = 0, end; (end = roadTranscript.find('\n', start)) != std::string::npos;
       start = end + 1) {
    longest = std::max(longest, end + 1 - start);
  }
  return longest;
}

// Where `actual` first differs from `expected`, with a little of each, for
// failure messages that fit on a screen.
std::string difference(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const std::size_t from = at > 80 ? at - 80 : 0;
  return "first difference at byte " + std::to_string(at) +
         "\nexpected: " + ::testing::PrintToString(expected.substr(from, 160)) +
         "\nactual:   " + ::testing::PrintToString(actual.substr(from, 160));
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// What a faulted call leads to.
enum class Then {
  PlaysOnExactly,  // retried: the game is the same, byte for byte
  WindsDown,       // the game ends early, with status 0
};

// Whether the terminal's mode is as the game found it, at the end.
enum class Mode {
  AsFound,
  Unrestorable,  // a terminal that refuses every change cannot be put back
};

struct FaultCase {
  const char* function;
  const char* kind;
  int times;
  Then then;
  Mode mode = Mode::AsFound;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.function << " " << fault.kind << " "
       << (fault.times == faults::forever ? std::string("forever") : std::to_string(fault.times));
}

std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) {
  std::string name = std::string(info.param.function) + "_" + info.param.kind + "_" +
                     (info.param.times == faults::forever ? std::string("forever")
                                                          : std::to_string(info.param.times));
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

// The checks every faulted game must pass. `expectedLog` is what the game
// writes without a fault.
void expectHandledWell(const Outcome& outcome, const FaultCase& fault,
                       const std::string& expectedLog) {
  ASSERT_TRUE(outcome.ending.ended) << "still running after " << deadlineSeconds << " s";
  EXPECT_LE(outcome.ending.cpuSeconds, cpuSecondsAtMost) << "the game spun";
  EXPECT_TRUE(outcome.ending.exitedWithZero()) << "wait status " << outcome.ending.status;
  EXPECT_EQ(outcome.report.find("written after output failed"), std::string::npos)
      << "the game wrote again after its output had failed";
  if (fault.then == Then::PlaysOnExactly) {
    EXPECT_TRUE(outcome.log == expectedLog) << difference(expectedLog, outcome.log);
  } else if (std::string(fault.function) == "write") {
    EXPECT_TRUE(startsWith(expectedLog, outcome.log))
        << "what was written is not the start of the game: "
        << difference(expectedLog, outcome.log);
  } else {
    // Input that fails ends the game's input: it closes as at the end of input.
    const std::size_t closing = outcome.log.rfind(closingWords);
    ASSERT_NE(closing, std::string::npos) << difference(expectedLog, outcome.log);
    const std::string after = outcome.log.substr(closing + closingWords.size());
    EXPECT_TRUE(after.empty() || after == std::string(pausePrompt) + "\n") << after;
  }
}

// --- On pipes ----------------------------------------------------------------

// Plays the road of one game with its script waiting in a pipe and its output
// read from a pipe.
Outcome playOnPipes(const Scratch& scratch, const std::string& fault) {
  scratch.clear();
  Outcome outcome;
  int toGame[2];
  int fromGame[2];
  if (pipe(toGame) != 0 || pipe(fromGame) != 0) return outcome;
  (void)!write(toGame[1], roadScript.data(), roadScript.size());
  close(toGame[1]);
  const pid_t game =
      child::startGame({toGame[0], fromGame[1], STDERR_FILENO, scratch.environment(fault), 0});
  close(toGame[0]);
  close(fromGame[1]);
  fcntl(fromGame[0], F_SETFL, O_NONBLOCK);
  char chunk[4096];
  const auto drain = [&] {
    pollfd ready{fromGame[0], POLLIN, 0};
    poll(&ready, 1, 1);
    ssize_t got;
    while ((got = read(fromGame[0], chunk, sizeof chunk)) > 0)
      outcome.output.append(chunk, static_cast<std::size_t>(got));
  };
  outcome.ending = child::awaitEnd(game, deadlineSeconds, drain);
  drain();
  close(fromGame[0]);
  outcome.report = child::fileText(scratch.path("report"));
  outcome.log = child::fileText(scratch.path("log"));
  return outcome;
}

class OnPipes : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OnPipes, AtEveryCallInTurn) {
  const FaultCase& fault = GetParam();
  Scratch scratch;
  const Outcome plain = playOnPipes(scratch, "");
  ASSERT_TRUE(plain.ending.exitedWithZero());
  ASSERT_EQ(plain.output, roadTranscript);
  atEveryCall(plain.report, fault.function, [&](int nth) {
    const Outcome faulted =
        playOnPipes(scratch, faults::fault(fault.function, nth, fault.kind, fault.times));
    ASSERT_NE(faulted.report.find("fired"), std::string::npos);
    expectHandledWell(faulted, fault, plain.log);
    if (fault.then == Then::PlaysOnExactly) {
      EXPECT_TRUE(faulted.output == roadTranscript) << difference(roadTranscript, faulted.output);
    }
    EXPECT_TRUE(faulted.output == faulted.log) << "what was written did not all arrive";
  });
}

const FaultCase faultsOnPipes[] = {
    {"read", "eintr", 1, Then::PlaysOnExactly},
    {"read", "eintr", 1000, Then::PlaysOnExactly},
    {"read", "eagain", 1, Then::PlaysOnExactly},  // then ready
    {"read", "short-1", faults::forever, Then::PlaysOnExactly},
    {"read", "zero-eintr", faults::forever, Then::WindsDown},
    {"read", "zero-eagain", faults::forever, Then::WindsDown},
    {"read", "eio", faults::forever, Then::WindsDown},
    {"write", "eintr", 1, Then::PlaysOnExactly},
    {"write", "eintr", 1000, Then::PlaysOnExactly},
    {"write", "eagain", 1, Then::PlaysOnExactly},  // then ready
    {"write", "zero-eintr", 1, Then::WindsDown},
    {"write", "zero-eagain", 1, Then::WindsDown},
    {"write", "epipe", 1, Then::WindsDown},  // output that could be written again
    {"write", "eio", faults::forever, Then::WindsDown},
};
INSTANTIATE_TEST_SUITE_P(Faults, OnPipes, ::testing::ValuesIn(faultsOnPipes), caseName);

TEST(OnPipes, InputIsAskedAboutOnceWhateverThePauses) {
  // And a reader that goes away is provided for once, not at every write.
  Scratch scratch;
  const Outcome plain = playOnPipes(scratch, "");
  EXPECT_EQ(callsOf(plain.report, "isatty"), 1) << plain.report;
  EXPECT_EQ(callsOf(plain.report, "sigaction"), 1) << plain.report;
}

TEST(OnPipes, AShortWriteAtEveryOffsetOfEveryText) {
  // Each write taking at most K bytes, for every K up to the longest text:
  // every text is cut at every offset at least once.
  Scratch scratch;
  const int longest = static_cast<int>(longestTextOfTheRoad());
  ASSERT_GT(longest, 20);
  for (int most = 1; most <= longest && !::testing::Test::HasFailure(); ++most) {
    SCOPED_TRACE("at most " + std::to_string(most) + " bytes a write");
    const Outcome outcome = playOnPipes(
        scratch, faults::fault("write", 1, "short-" + std::to_string(most), faults::forever));
    EXPECT_TRUE(outcome.ending.exitedWithZero());
    EXPECT_TRUE(outcome.output == roadTranscript) << difference(roadTranscript, outcome.output);
  }
}

TEST(OnPipes, OutputThatFailsAndCouldBeWrittenAgainGetsNothingMore) {
  // An endless battle into a named pipe whose reader goes away: the game's
  // next write fails, and the game stops right there (the library stops it
  // on a failed write). A second reader opens the pipe, the game goes on, and
  // that reader must receive nothing.
  Scratch scratch;
  const std::string fifo = scratch.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string endless = "1\n1\n";
  for (int turn = 0; turn < 100000; ++turn) endless += "3\n";
  std::FILE* script = std::fopen(scratch.path("endless.in").c_str(), "w");
  ASSERT_NE(script, nullptr);
  std::fwrite(endless.data(), 1, endless.size(), script);
  std::fclose(script);

  const int firstReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(firstReader, 0);
  const int in = open(scratch.path("endless.in").c_str(), O_RDONLY);
  const int out = open(fifo.c_str(), O_WRONLY);
  std::vector<std::string> environment = scratch.environment("");
  environment.push_back("VORTANOX_FAULT_STOP_AFTER_FAILED_WRITE=1");
  const pid_t game = child::startGame({in, out, STDERR_FILENO, environment, 0});
  close(in);
  close(out);
  char chunk[1000];
  pollfd ready{firstReader, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 5000), 1);
  const ssize_t firstRead = read(firstReader, chunk, sizeof chunk);
  ASSERT_GT(firstRead, 0);
  close(firstReader);

  int status = 0;
  ASSERT_EQ(waitpid(game, &status, WUNTRACED), game);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the game did not find its output gone";
  const std::string writtenBeforeTheFailure = child::fileText(scratch.path("log"));
  const int secondReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(secondReader, 0);
  kill(game, SIGCONT);
  std::string secondReaderGot;
  const child::Ending ending = child::awaitEnd(game, deadlineSeconds, [&] {
    pollfd readable{secondReader, POLLIN, 0};
    poll(&readable, 1, 1);
    ssize_t got;
    while ((got = read(secondReader, chunk, sizeof chunk)) > 0)
      secondReaderGot.append(chunk, static_cast<std::size_t>(got));
  });
  close(secondReader);
  EXPECT_TRUE(ending.exitedWithZero());
  // What the pipe still held from before the failure, and not a byte more.
  EXPECT_EQ(child::fileText(scratch.path("log")), writtenBeforeTheFailure);
  EXPECT_EQ(secondReaderGot.size() + static_cast<std::size_t>(firstRead),
            writtenBeforeTheFailure.size());
}

// --- On a pseudo-terminal ------------------------------------------------------

const std::vector<std::string> roadAnswers(std::begin(texts::roadAnswers),
                                           std::end(texts::roadAnswers));
const std::string arrowUp = "\x1b[A";  // three bytes: a pause takes them as one key

class OnTheTerminal : public TerminalGame {
 protected:
  // Plays the road of one game, answering each prompt as it appears: the next
  // answer at a question; at a pause an arrow key once the terminal is in key
  // mode or, if it does not get there soon, a line end.
  Outcome play(const std::string& fault, unsigned jobControl = PlainJobControl) {
    scratch.clear();
    tcsetattr(slave, TCSANOW, &before);
    tcflush(slave, TCIOFLUSH);
    environment = scratch.environment(fault);
    if (jobControl != PlainJobControl) {
      startUnderJobControl(jobControl);
    } else {
      start();
    }
    answered = 0;
    keyWanted = false;
    Outcome outcome;
    outcome.ending = child::awaitEnd(game, deadlineSeconds, [this] { answerWhatIsAsked(); });
    game = -1;
    while (readSome(0)) {
    }
    outcome.output = screen;
    outcome.report = child::fileText(scratch.path("report"));
    outcome.log = child::fileText(scratch.path("log"));
    return outcome;
  }

  void answerWhatIsAsked() {
    if (keyWanted) {
      usleep(100);  // the game says nothing when its key mode is on: look
    } else {
      readSome(2);
    }
    if (keyWanted) {
      if (inKeyMode()) {
        type(arrowUp);
      } else if (std::chrono::steady_clock::now() > keyModeDeadline) {
        type("\n");  // one byte, one key, and a whole line where lines are read
      } else {
        return;
      }
      keyWanted = false;
    }
    const std::string questions[] = {pausePrompt, texts::answerPrompt, texts::replayPrompt};
    std::size_t first = std::string::npos;
    std::string asked;
    for (const std::string& question : questions) {
      const std::size_t at = screen.find(question, seen);
      if (at < first) {
        first = at;
        asked = question;
      }
    }
    if (first == std::string::npos) return;
    seen = first + asked.size();
    if (asked == pausePrompt) {
      keyWanted = true;
      keyModeDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    } else if (answered < roadAnswers.size()) {
      type(roadAnswers[answered++] + "\n");
    }
  }

  // Walks `fault` through every call of its function in the road of one game.
  void walk(const FaultCase& fault, unsigned jobControl = PlainJobControl) {
    const Outcome plain = play("", jobControl);
    ASSERT_TRUE(plain.ending.exitedWithZero());
    ASSERT_TRUE(plain.log.size() > closingWords.size() &&
                plain.log.find(closingWords + pausePrompt + "\n") != std::string::npos)
        << plain.log;
    expectModesAsBefore();
    atEveryCall(plain.report, fault.function, [&](int nth) {
      const Outcome faulted =
          play(faults::fault(fault.function, nth, fault.kind, fault.times), jobControl);
      ASSERT_NE(faulted.report.find("fired"), std::string::npos);
      expectHandledWell(faulted, fault, plain.log);
      if (fault.mode == Mode::AsFound) expectModesAsBefore();
    });
  }

  Scratch scratch;
  std::size_t answered = 0;
  bool keyWanted = false;
  std::chrono::steady_clock::time_point keyModeDeadline;
};

class FaultsOnTheTerminal : public OnTheTerminal,
                            public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultsOnTheTerminal, AtEveryCallInTurn) { walk(GetParam()); }

const FaultCase faultsOnTheTerminal[] = {
    {"read", "eintr", 1, Then::PlaysOnExactly},
    {"read", "eintr", 1000, Then::PlaysOnExactly},
    {"read", "eagain", 1, Then::PlaysOnExactly},
    {"read", "zero-eintr", faults::forever, Then::WindsDown},
    {"read", "zero-eagain", faults::forever, Then::WindsDown},
    {"read", "eio", faults::forever, Then::WindsDown},
    {"write", "eintr", 1, Then::PlaysOnExactly},
    {"write", "zero-eagain", faults::forever, Then::WindsDown},
    {"write", "eio", 1, Then::WindsDown},
    {"poll", "eintr", 1, Then::PlaysOnExactly},
    {"poll", "eintr", 1000, Then::PlaysOnExactly},
    {"poll", "zero-eagain", faults::forever, Then::WindsDown},
    {"tcgetattr", "eintr", 1, Then::PlaysOnExactly},
    {"tcgetattr", "eio", faults::forever, Then::WindsDown},
    {"tcsetattr", "eintr", 1, Then::PlaysOnExactly},
    {"tcsetattr", "eio", faults::forever, Then::WindsDown, Mode::Unrestorable},
};
INSTANTIATE_TEST_SUITE_P(Faults, FaultsOnTheTerminal, ::testing::ValuesIn(faultsOnTheTerminal),
                         caseName);

// A signal raised just before or just after each change of the terminal's
// mode (and each look at it): a stop and continue leaves the game exactly as
// it was, an ending signal ends it; the terminal is as it was found, either
// way.
struct SignalCase {
  const char* function;
  const char* when;  // "before" or "after"
  const char* signal;
  int number;
};

class SignalsOnTheTerminal : public OnTheTerminal,
                             public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalsOnTheTerminal, AtEveryChangeOfMode) {
  const SignalCase& raised = GetParam();
  const bool stops = raised.number == SIGTSTP;
  const unsigned jobControl = stops ? ContinueAfterEachStop : PlainJobControl;
  const Outcome plain = play("", jobControl);
  ASSERT_TRUE(plain.ending.exitedWithZero());
  atEveryCall(plain.report, raised.function, [&](int nth) {
    const Outcome faulted =
        play(faults::fault(raised.function, nth,
                           std::string("raise-") + raised.when + "-" + raised.signal),
             jobControl);
    ASSERT_TRUE(faulted.ending.ended);
    if (stops) {
      EXPECT_TRUE(faulted.ending.exitedWithZero());
      EXPECT_TRUE(faulted.log == plain.log) << difference(plain.log, faulted.log);
    } else {
      EXPECT_TRUE(faulted.ending.diedBy(raised.number)) << faulted.ending.status;
    }
    expectModesAsBefore();
  });
}

void PrintTo(const SignalCase& raised, std::ostream* out) {
  *out << "SIG" << raised.signal << " " << raised.when << " " << raised.function;
}

std::string signalCaseName(const ::testing::TestParamInfo<SignalCase>& info) {
  return std::string(info.param.signal) + "_" + info.param.when + "_" + info.param.function;
}

const SignalCase signalsOnTheTerminal[] = {
    {"tcsetattr", "before", "TSTP", SIGTSTP}, {"tcsetattr", "after", "TSTP", SIGTSTP},
    {"tcgetattr", "after", "TSTP", SIGTSTP},  {"tcsetattr", "before", "INT", SIGINT},
    {"tcsetattr", "after", "INT", SIGINT},    {"tcsetattr", "after", "TERM", SIGTERM},
    {"tcgetattr", "after", "HUP", SIGHUP},    {"tcsetattr", "after", "QUIT", SIGQUIT},
};
INSTANTIATE_TEST_SUITE_P(Faults, SignalsOnTheTerminal, ::testing::ValuesIn(signalsOnTheTerminal),
                         signalCaseName);

// --- A terminal that goes away at a pause --------------------------------------

TEST_F(OnTheTerminal, InputIsAskedAboutOnceWhateverThePauses) {
  const Outcome plain = play("");
  ASSERT_TRUE(plain.ending.exitedWithZero());
  EXPECT_EQ(callsOf(plain.report, "isatty"), 1) << plain.report;
}

TEST_F(OnTheTerminal, UnderNohupAHangUpAtAPauseEndsTheGame) {
  // The terminal hung up while its far end stays open: reads find it ended
  // and writes fail.
  startUnderJobControl(UnderNohup);
  ASSERT_TRUE(waitFor(pausePrompt));
  ASSERT_TRUE(inKeyModeAgain());
  if (ioctl(slave, TIOCVHANGUP) != 0) GTEST_SKIP() << "no right to hang up a terminal here";
  EXPECT_EQ(nextReport(), Report::ExitedWithZero);
}

TEST_F(OnTheTerminal, UnderNohupANonBlockingTerminalThatGoesAwayAtAPauseEndsTheGame) {
  // Left non-blocking by an earlier program, the terminal says EAGAIN; then
  // its far end closes.
  ASSERT_EQ(fcntl(slave, F_SETFL, O_NONBLOCK), 0);
  startUnderJobControl(UnderNohup);
  ASSERT_TRUE(waitFor(pausePrompt));
  ASSERT_TRUE(inKeyModeAgain());
  ASSERT_TRUE(staysQuiet(50));
  close(master);
  master = -1;
  EXPECT_EQ(nextReport(), Report::ExitedWithZero);
}

}  // namespace
