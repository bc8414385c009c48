// In-process play for unit tests: runs a piece of the game with standard
// input reading a given script and returns what it wrote to standard output.
#ifndef VORTANOX_TESTS_PLAY_H_
#define VORTANOX_TESTS_PLAY_H_

#include <functional>
#include <string>

namespace vortanox {

// Where a run's standard input comes from.
enum class From {
  file,      // the script in a file: the pauses never wait
  terminal,  // a pseudo-terminal of the test's own, the script typed at its
             // far end before the run: the pauses take their keys from it
};

// Where a run's standard output goes.
enum class To {
  file,  // a file, whose bytes are returned
  full,  // /dev/full, where every write fails: nothing is returned
};

// Runs `call` with standard input reading `script` and standard output going
// to `to`, from a fresh console. Returns the bytes written.
std::string played(const std::string& script, const std::function<void()>& call,
                   From from = From::file, To to = To::file);

}  // namespace vortanox

#endif  // VORTANOX_TESTS_PLAY_H_
