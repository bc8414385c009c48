// The built game as a child process of a test: one way to start it, one way
// to wait for its end, and one way to make sure nothing of it outlives the
// test.
#ifndef VORTANOX_TESTS_CHILD_H_
#define VORTANOX_TESTS_CHILD_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace child {

// Where the built game is.
const char* gamePath();

// What the game starts with. A stream of -1 is closed; every other descriptor
// of the test is closed in the game.
struct GameSetup {
  int in = 0;
  int out = 1;
  int err = 2;
  std::vector<std::string> environment;  // "NAME=value", added to the test's
  rlim_t stackBytes = 0;                 // 0: the usual stack
};

// In a forked child: sets up `setup` and becomes the game, run under `runner`
// (a program and its arguments, such as valgrind) when one is named. The child
// dies with the test (no game is left behind when the test is killed) and
// leaves no core file.
[[noreturn]] void becomeGame(const GameSetup& setup, const std::vector<std::string>& runner = {});

// Forks and starts the game. Returns its process id.
pid_t startGame(const GameSetup& setup);

// How a child ended.
struct Ending {
  bool ended = false;     // false: still running at the deadline, then killed
  int status = 0;         // the wait status
  double cpuSeconds = 0;  // user and system time it used
  bool exitedWithZero() const;
  bool diedBy(int signal) const;
};

// Waits up to `seconds` for `pid` to end, calling `meanwhile` (if given)
// between looks: to keep a terminal drained, or to answer the game. It should
// wait a little itself (a millisecond or two) for what it waits on; without
// it, the looks are 2 ms apart. On the deadline every
// process of the child's session is killed.
Ending awaitEnd(pid_t pid, double seconds, const std::function<void()>& meanwhile = {});

// Kills every process whose session is `session` (a session leader's id).
void killSession(pid_t session);

// The whole content of a file.
std::string fileText(const std::string& path);

}  // namespace child

#endif  // VORTANOX_TESTS_CHILD_H_
