// The host layer of the console: the little that differs from one platform
// to another. console.cpp builds the console's operations on these five
// functions and on nothing else of the platform.
//
// Exactly one host file is compiled into the game, picked by CMake
// (`vortanox_console_host` in CMakeLists.txt): console-posix.cpp on Linux and
// other POSIX systems, console-win32.cpp on Windows, and console-web.cpp for
// WebAssembly, where a JavaScript host does the work (its contract is in
// web/host-contract.js). A new host is one more file defining these five
// functions, and one more branch there. Whatever happens, a host writes to
// standard error only when asked (hostWriteError), never throws and never
// ends the program itself (but for the effect of a signal such as Ctrl-C); it
// holds no memory that grows with the game; and once input or output can no
// longer work, it says so (0 or false) rather than wait or retry for ever.
#ifndef VORTANOX_CONSOLE_HOST_H_
#define VORTANOX_CONSOLE_HOST_H_

#include <cstddef>

namespace vortanox {

// Reads up to `capacity` bytes of standard input into `buffer`, waiting until
// some arrive. Returns how many, or 0 when input has ended or cannot be read.
std::size_t hostRead(char* buffer, std::size_t capacity);

// Writes all `length` bytes of `bytes` to standard output in one write where
// the host allows. Returns false when the output cannot take them.
bool hostWrite(const char* bytes, std::size_t length);

// Writes all `length` bytes of `bytes` to standard error. Returns false when
// it cannot take them.
bool hostWriteError(const char* bytes, std::size_t length);

// Whether standard input is an interactive terminal or console. A query of the
// host: the console asks once and remembers.
bool hostInputIsInteractive();

// The pause on an interactive input: prompt, wait for one whole key (the
// bytes of an escape sequence or a UTF-8 letter together, and not a byte
// more), end the line, and leave the terminal exactly as it was, even when a
// signal ends or stops the game meanwhile. Returns false when the output
// could not take the prompt or the line end.
bool hostWaitForKey();

}  // namespace vortanox

#endif  // VORTANOX_CONSOLE_HOST_H_
