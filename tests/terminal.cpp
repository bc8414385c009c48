/*
 * Drives the game on a pseudo-terminal from a test fixture. SetUp opens the pair and keeps the
 * slave's modes; start or startUnderJobControl forks the game with the slave as its controlling
 * terminal. readSome collects the master's output into screen, which waitFor, staysQuiet and
 * endingStatus read through. Under job control a session leader relays each stop of the game
 * through the reports pipe and resumes it as the orders pipe says. TearDown kills whatever session
 * is left.
 */
#include "terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

// Turns each newline into CR LF, as a terminal with its default output modes shows it: "a\nb"
// becomes "a\r\nb".
std::string onScreen(const std::string& text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

void TerminalGame::SetUp() {
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Kept for expectModesAsBefore, which checks that the game leaves the terminal as it found it.
  ASSERT_EQ(tcgetattr(slave, &before), 0);
}

void TerminalGame::TearDown() {
  // Whatever the test left running of the game's session goes with it.
  if (game > 0) {
    child::killSession(game);
    waitpid(game, nullptr, 0);
  }
  if (master >= 0) close(master);
  close(slave);
  if (reports >= 0) close(reports);
  if (orders >= 0) close(orders);
}

void TerminalGame::start(Placement placement) {
  screen.clear();
  seen = 0;
  child::GameSetup setup{slave, slave, slave, environment, 0};
  game = fork();
  ASSERT_GE(game, 0);
  if (game != 0) return;
  // A new session, then TIOCSCTTY, makes the slave this child's controlling terminal.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  if (placement == Placement::Foreground) child::becomeGame(setup, runner);
  // The session leader stays in the foreground and ends as the game does.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The player runs in its own process group, which is not the terminal's foreground group; with
  // SIGTTIN and SIGTTOU ignored, its reads of the terminal fail with EIO instead of stopping it.
  const pid_t player = fork();
  if (player == 0) {
    setpgid(0, 0);
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
    child::becomeGame(setup, runner);
  }
  int status = 0;
  waitpid(player, &status, 0);
  // The leader passes the game's ending on: killed by SIGKILL (9), it exits with 137.
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

void TerminalGame::startUnderJobControl(unsigned options) {
  screen.clear();
  seen = 0;
  int reportPipe[2];
  int orderPipe[2];
  int readyPipe[2];
  ASSERT_EQ(pipe(reportPipe), 0);
  ASSERT_EQ(pipe(orderPipe), 0);
  // readyPipe holds the player back until the leader has made it the foreground group; reports and
  // orders carry single bytes between leader and test.
  ASSERT_EQ(pipe(readyPipe), 0);
  child::GameSetup setup{slave, slave, slave, environment, 0};
  game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    // The leader changes the foreground group from what becomes a background group, which SIGTTOU
    // would otherwise stop.
    signal(SIGTTOU, SIG_IGN);  // to hand the terminal over
    if (options & UnderNohup) signal(SIGHUP, SIG_IGN);
    const pid_t player = fork();
    if (player == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_DFL);
      if (options & ReadsFailInBackground) signal(SIGTTIN, SIG_IGN);
      char go = 0;
      (void)!read(readyPipe[0], &go, 1);  // until the terminal is ours
      child::becomeGame(setup, runner);
    }
    close(master);  // the terminal's far end belongs to the test alone
    // setpgid is done by both leader and player, so the group exists before tcsetpgrp whichever
    // runs first.
    setpgid(player, player);
    tcsetpgrp(slave, player);
    (void)!write(readyPipe[1], "g", 1);
    for (;;) {
      int status = 0;
      // WUNTRACED makes stops visible here as well as endings; any failure ends the leader with 1.
      if (waitpid(player, &status, WUNTRACED) != player) _exit(1);
      if (WIFSTOPPED(status)) {
        Order next = Order::ContinueInForeground;
        if (!(options & ContinueAfterEachStop)) {
          const char stopped = static_cast<char>(Report::Stopped);
          (void)!write(reportPipe[1], &stopped, 1);
          if (read(orderPipe[0], &next, 1) != 1) _exit(1);
        }
        // For a background continue the terminal goes back to the leader's group, so the game
        // resumes in the background.
        tcsetpgrp(slave, next == Order::ContinueInBackground ? getpgrp() : player);
        kill(-player, SIGCONT);
        continue;
      }
      const Report ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Report::ExitedWithZero
                                                                         : Report::EndedOtherwise;
      (void)!write(reportPipe[1], &ended, 1);
      _exit(ended == Report::ExitedWithZero ? 0 : 1);
    }
  }
  // The test keeps only the read end of reports and the write end of orders; the ready pipe is for
  // the forked processes alone.
  reports = reportPipe[0];
  orders = orderPipe[1];
  close(reportPipe[1]);
  close(orderPipe[0]);
  close(readyPipe[0]);
  close(readyPipe[1]);
}

Report TerminalGame::nextReport() {
  // About 5 s in all (500 polls of 10 ms), draining the terminal each time so a game writing to a
  // full terminal can still reach its stop or end.
  for (int tries = 0; tries < 500; ++tries) {
    readSome(0);  // keep the terminal drained
    pollfd ready{reports, POLLIN, 0};
    char report = 0;
    if (poll(&ready, 1, 10) == 1 && read(reports, &report, 1) == 1)
      return static_cast<Report>(report);
  }
  return Report::None;
}

void TerminalGame::order(Order what) { ASSERT_EQ(write(orders, &what, 1), 1); }

bool TerminalGame::waitFor(const std::string& text, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // Searching from seen skips text an earlier wait already matched; it fails at the deadline or
  // when nothing arrives in the time left.
  while (screen.find(text, seen) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
  }
  // seen moves past the match, so the next wait needs fresh output.
  seen = screen.find(text, seen) + text.size();
  return true;
}

bool TerminalGame::staysQuiet(int milliseconds) {
  const std::size_t size = screen.size();
  // One read only: true when not a byte arrives within the time.
  readSome(milliseconds);
  return screen.size() == size;
}

void TerminalGame::type(const std::string& keys) {
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

int TerminalGame::endingStatus() {
  // Waits up to 5 s while draining the terminal; game is set to -1 so TearDown does not kill it
  // again.
  const child::Ending ending = child::awaitEnd(game, 5, [this] { readSome(1); });
  game = -1;
  if (!ending.ended) {
    ADD_FAILURE() << "the game did not end";
    return -1;
  }
  return ending.status;
}

bool TerminalGame::inKeyMode() {
  termios now{};
  // Key mode means both canonical input and echo are off.
  return tcgetattr(slave, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0;
}

bool TerminalGame::inKeyModeAgain() {
  // Polls for about 2 s (200 checks 10 ms apart).
  for (int tries = 0; tries < 200; ++tries) {
    if (inKeyMode()) return true;
    usleep(10000);
  }
  return false;
}

void TerminalGame::expectModesAsBefore() {
  termios now{};
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  // The flag words and control characters are compared, not the line speeds.
  EXPECT_EQ(std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0);
}

bool TerminalGame::readSome(int milliseconds) {
  if (master < 0) return false;
  pollfd ready{master, POLLIN, 0};
  // False when nothing arrives in time or the read gives no bytes.
  if (poll(&ready, 1, milliseconds) != 1) return false;
  char chunk[512];
  const ssize_t got = read(master, chunk, sizeof chunk);
  if (got <= 0) return false;
  screen.append(chunk, static_cast<std::size_t>(got));
  return true;
}
