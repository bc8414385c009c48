// The game on a pseudo-terminal of the test's own, as a player at a keyboard
// has it. The test holds the terminal's far end: it types there, reads what
// the game writes, and can read the terminal's modes at any time.
#ifndef VORTANOX_TESTS_TERMINAL_H_
#define VORTANOX_TESTS_TERMINAL_H_

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "child.h"
#include "game_texts.h"

// The pause's prompt (see game_texts.h).
inline constexpr const char* pausePrompt = texts::pausePrompt;

// `text` as a terminal shows it: each line end a CR LF.
std::string onScreen(const std::string& text);

// Where a game started with `start` runs.
enum class Placement {
  // Alone in a session of its own, the terminal's controlling process.
  Foreground,
  // As `vortanox &` runs it: in the background of its terminal, with the
  // signals that would stop it there ignored, so that every read fails.
  BackgroundWhereReadsFail,
};

// How the session leader of `startUnderJobControl` treats the game; options
// combine with |.
enum JobControl : unsigned {
  PlainJobControl = 0,
  ReadsFailInBackground = 1,  // the game ignores SIGTTIN
  UnderNohup = 2,             // the session ignores SIGHUP
  ContinueAfterEachStop = 4,  // continues a stopped game at once, telling nothing
};

// What the session leader tells the test.
enum class Report : char {
  None = 0,  // nothing came in 5 s
  Stopped = 'S',
  ExitedWithZero = '0',
  EndedOtherwise = 'X',
};

// What the test tells the session leader after a stop.
enum class Order : char {
  ContinueInForeground = 'c',
  ContinueInBackground = 'b',  // as `bg` does
};

class TerminalGame : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the game on the terminal, with `environment` added to its own,
  // under `runner` when one is named.
  void start(Placement placement = Placement::Foreground);

  // The game as an interactive shell runs it: in a process group of its own,
  // in the foreground of the terminal, under a session leader (`game` here)
  // that reports each stop of the game and continues it on an order, and
  // ends by reporting how the game ended.
  void startUnderJobControl(unsigned options = PlainJobControl);
  Report nextReport();
  void order(Order what);

  // Reads what the game writes until `text` has appeared; false on timeout.
  bool waitFor(const std::string& text, int milliseconds = 5000);
  // True when the game writes nothing at all for `milliseconds`.
  bool staysQuiet(int milliseconds);
  void type(const std::string& keys);

  // How the game ended (under job control, how its session leader ended),
  // the terminal kept drained meanwhile. Fails the test after 5 s.
  int endingStatus();

  // Whether the terminal is in the pause's key mode: no lines, no echo.
  bool inKeyMode();
  // Whether it is, or comes to be within 2 s, as after a continued game
  // takes it again.
  bool inKeyModeAgain();
  void expectModesAsBefore();

  // Reads what the game wrote within `milliseconds`; false if nothing came.
  bool readSome(int milliseconds);

  int master = -1;
  int slave = -1;
  pid_t game = -1;
  int reports = -1;
  int orders = -1;
  termios before{};
  std::vector<std::string> environment;
  std::vector<std::string> runner;  // what the game runs under (see child::becomeGame)
  std::string screen;
  std::size_t seen = 0;
};

#endif  // VORTANOX_TESTS_TERMINAL_H_
