// Faults injected on purpose into the real game: a library loaded with
// LD_PRELOAD (built from faults.cpp) stands in front of read, write, poll,
// tcgetattr, tcsetattr and isatty (and sigaction, counted only), counts each
// function's calls, and makes one of them fail in a chosen way at its Nth
// call. The game itself is unchanged.
//
// Set in the game's environment:
//   VORTANOX_FAULT         "<function> <n> <kind> [<times>]": from the nth call
//                          of <function> (counted from 1), `times` calls (1 by
//                          default, 0 for every call from then on) do <kind>.
//   VORTANOX_FAULT_REPORT  a file the library appends its findings to:
//                          "fired" when the fault first happens, "written after
//                          output failed" for a write once a write has failed,
//                          and at a normal exit "calls read=R write=W poll=P
//                          tcgetattr=G tcsetattr=S isatty=I sigaction=A".
//   VORTANOX_FAULT_LOG     a file that receives every byte the game managed to
//                          write to standard output, whatever that output is.
//   VORTANOX_FAULT_STOP_AFTER_FAILED_WRITE  when set, the game stops itself
//                          (SIGSTOP) right after its first failed write, so
//                          that a test can change the world before it goes on.
//
// The kinds:
//   zero-eintr, zero-eagain  return 0 with errno left at EINTR or EAGAIN
//   eintr, eagain, eio, epipe  return -1 with that errno, the call not made
//   short-K                  read or write at most K bytes (the call is made)
//   raise-before-SIG, raise-after-SIG  raise SIG (INT, TERM, HUP, QUIT,
//                          TSTP) just before or just after the call is made
#ifndef VORTANOX_TESTS_FAULTS_H_
#define VORTANOX_TESTS_FAULTS_H_

#include <string>

namespace faults {

// The environment settings above, as "NAME=value" for a child's environment.
inline std::string fault(const std::string& function, int nth, const std::string& kind,
                         int times = 1) {
  return "VORTANOX_FAULT=" + function + " " + std::to_string(nth) + " " + kind + " " +
         std::to_string(times);
}
inline std::string report(const std::string& path) { return "VORTANOX_FAULT_REPORT=" + path; }
inline std::string log(const std::string& path) { return "VORTANOX_FAULT_LOG=" + path; }

// Every call from the nth on, for faults that last.
constexpr int forever = 0;

}  // namespace faults

#endif  // VORTANOX_TESTS_FAULTS_H_
