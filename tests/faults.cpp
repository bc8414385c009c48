// The fault-injecting library of faults.h, loaded into the game with
// LD_PRELOAD. Each wrapper counts its call, does the chosen fault when the
// count is due, and otherwise hands the call to the C library's own function.
// Plain C calls only: the game must not gain the C++ runtime by loading it.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace {

enum Function { kRead, kWrite, kPoll, kTcgetattr, kTcsetattr, kIsatty, kSigaction, kFunctions };
const char* const functionNames[kFunctions] = {"read",      "write",  "poll",     "tcgetattr",
                                               "tcsetattr", "isatty", "sigaction"};

enum Kind { kNone, kReturnZero, kFail, kShort, kRaiseBefore, kRaiseAfter };

struct Fault {
  int function = -1;
  long first = 0;  // the first call that faults, counted from 1
  long times = 1;  // how many calls fault; 0 for all from `first` on
  Kind kind = kNone;
  int error = 0;   // errno to leave (kReturnZero, kFail)
  long limit = 0;  // bytes (kShort)
  int signal = 0;  // kRaiseBefore, kRaiseAfter
};

Fault fault;
bool parsed = false;
long calls[kFunctions];
bool fired = false;
bool outputFailed = false;

template <typename Pointer>
Pointer real(const char* name) {
  return reinterpret_cast<Pointer>(dlsym(RTLD_NEXT, name));
}

ssize_t realWrite(int fd, const void* bytes, size_t count) {
  static auto call = real<ssize_t (*)(int, const void*, size_t)>("write");
  return call(fd, bytes, count);
}

// Appends `text` to the file named by the environment variable `variable`.
void append(const char* variable, const void* text, size_t length) {
  const char* path = getenv(variable);
  if (path == nullptr || length == 0) return;
  const int file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0) return;
  const char* bytes = static_cast<const char*>(text);
  while (length > 0) {
    const ssize_t put = realWrite(file, bytes, length);
    if (put <= 0) break;
    bytes += put;
    length -= static_cast<size_t>(put);
  }
  close(file);
}

void report(const char* line) { append("VORTANOX_FAULT_REPORT", line, strlen(line)); }

int errorNamed(const char* name) {
  if (strcmp(name, "eintr") == 0) return EINTR;
  if (strcmp(name, "eagain") == 0) return EAGAIN;
  if (strcmp(name, "eio") == 0) return EIO;
  if (strcmp(name, "epipe") == 0) return EPIPE;
  return 0;
}

int signalNamed(const char* name) {
  if (strcmp(name, "INT") == 0) return SIGINT;
  if (strcmp(name, "TERM") == 0) return SIGTERM;
  if (strcmp(name, "HUP") == 0) return SIGHUP;
  if (strcmp(name, "QUIT") == 0) return SIGQUIT;
  if (strcmp(name, "TSTP") == 0) return SIGTSTP;
  return 0;
}

// Reads VORTANOX_FAULT once; a setting that does not parse injects nothing.
void parse() {
  if (parsed) return;
  parsed = true;
  const char* setting = getenv("VORTANOX_FAULT");
  if (setting == nullptr) return;
  char function[16] = {};
  char kind[32] = {};
  long first = 0;
  long times = 1;
  if (sscanf(setting, "%15s %ld %31s %ld", function, &first, kind, &times) < 3) return;
  Fault wanted;
  for (int f = 0; f < kFunctions; ++f) {
    if (strcmp(function, functionNames[f]) == 0) wanted.function = f;
  }
  wanted.first = first;
  wanted.times = times;
  if (strncmp(kind, "zero-", 5) == 0) {
    wanted.kind = kReturnZero;
    wanted.error = errorNamed(kind + 5);
  } else if (strncmp(kind, "short-", 6) == 0) {
    wanted.kind = kShort;
    wanted.limit = atol(kind + 6);
  } else if (strncmp(kind, "raise-before-", 13) == 0) {
    wanted.kind = kRaiseBefore;
    wanted.signal = signalNamed(kind + 13);
  } else if (strncmp(kind, "raise-after-", 12) == 0) {
    wanted.kind = kRaiseAfter;
    wanted.signal = signalNamed(kind + 12);
  } else if (errorNamed(kind) != 0) {
    wanted.kind = kFail;
    wanted.error = errorNamed(kind);
  }
  if (wanted.function >= 0 && wanted.first > 0) fault = wanted;
}

// Counts a call of `function` and says which fault, if any, it must do.
const Fault* due(Function function) {
  parse();
  const long call = ++calls[function];
  if (fault.function != function || call < fault.first) return nullptr;
  if (fault.times != 0 && call >= fault.first + fault.times) return nullptr;
  if (!fired) report("fired\n");
  fired = true;
  return &fault;
}

// Reports a write that comes after standard output failed, and notes a
// failure: any end but a whole or partial write, EINTR or EAGAIN.
void checkWrite(int fd, ssize_t result, int error) {
  if (fd != STDOUT_FILENO) return;
  if (outputFailed) report("written after output failed\n");
  if (result == 0 || (result < 0 && error != EINTR && error != EAGAIN)) {
    outputFailed = true;
    if (getenv("VORTANOX_FAULT_STOP_AFTER_FAILED_WRITE") != nullptr) raise(SIGSTOP);
  }
}

__attribute__((destructor)) void reportCalls() {
  char line[160];
  const int length =
      snprintf(line, sizeof line,
               "calls read=%ld write=%ld poll=%ld tcgetattr=%ld tcsetattr=%ld isatty=%ld "
               "sigaction=%ld\n",
               calls[kRead], calls[kWrite], calls[kPoll], calls[kTcgetattr], calls[kTcsetattr],
               calls[kIsatty], calls[kSigaction]);
  if (length > 0) append("VORTANOX_FAULT_REPORT", line, static_cast<size_t>(length));
}

// What a faulted call returns instead of being made, or `made` to make it.
// Raising happens here: before the call, or after it through `after`.
constexpr long made = -2;

long instead(const Fault* f) {
  if (f == nullptr) return made;
  switch (f->kind) {
    case kReturnZero: errno = f->error; return 0;
    case kFail: errno = f->error; return -1;
    case kRaiseBefore: raise(f->signal); return made;
    default: return made;
  }
}

void after(const Fault* f) {
  if (f != nullptr && f->kind == kRaiseAfter) {
    const int saved = errno;
    raise(f->signal);
    errno = saved;
  }
}

// A call that returns an int, counted and faulted whole: its fault is done
// instead of it, or it is made, with a signal raised around it if asked.
template <typename... Args>
int faulted(Function function, int (*call)(Args...), Args... args) {
  const Fault* f = due(function);
  const long result = instead(f);
  if (result != made) return static_cast<int>(result);
  const int done = call(args...);
  after(f);
  return done;
}

size_t limited(const Fault* f, size_t count) {
  if (f == nullptr || f->kind != kShort || f->limit <= 0) return count;
  return count < static_cast<size_t>(f->limit) ? count : static_cast<size_t>(f->limit);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
  static auto call = real<ssize_t (*)(int, void*, size_t)>("read");
  const Fault* f = due(kRead);
  const long result = instead(f);
  if (result != made) return result;
  const ssize_t got = call(fd, buffer, limited(f, count));
  after(f);
  return got;
}

ssize_t write(int fd, const void* bytes, size_t count) {
  const Fault* f = due(kWrite);
  ssize_t put = instead(f);
  if (put == made) {
    put = realWrite(fd, bytes, limited(f, count));
    after(f);
  }
  const int error = errno;
  if (fd == STDOUT_FILENO && put > 0) {
    append("VORTANOX_FAULT_LOG", bytes, static_cast<size_t>(put));
  }
  checkWrite(fd, put, error);
  errno = error;
  return put;
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static auto call = real<int (*)(struct pollfd*, nfds_t, int)>("poll");
  return faulted(kPoll, call, fds, count, timeout);
}

int tcgetattr(int fd, struct termios* mode) {
  static auto call = real<int (*)(int, struct termios*)>("tcgetattr");
  return faulted(kTcgetattr, call, fd, mode);
}

int tcsetattr(int fd, int when, const struct termios* mode) {
  static auto call = real<int (*)(int, int, const struct termios*)>("tcsetattr");
  return faulted(kTcsetattr, call, fd, when, mode);
}

int isatty(int fd) {
  static auto call = real<int (*)(int)>("isatty");
  return faulted(kIsatty, call, fd);
}

// Counted only, never faulted: the game's handling of signals is tried by
// raising them.
int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
  static auto call = real<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
  parse();
  ++calls[kSigaction];
  return call(signal, action, previous);
}

}  // extern "C"
