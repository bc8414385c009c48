/*
 * Runs a piece of the game in this process with its standard input and output swapped for a script
 * and a capture. played builds the input (a temporary file, or a pseudo-terminal with the script
 * already typed), opens the output (a temporary file or /dev/full) and points descriptors 0 and 1
 * at them. It then resets the console and runs the call. The descriptors are restored before the
 * captured bytes are read back.
 */
#include "play.h"

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "console.h"

namespace vortanox {

namespace {

// Points descriptor `target` at `source` until destroyed.
struct Redirect {
  // dup keeps the original for the destructor; stdout is flushed first so bytes buffered for the
  // old target do not land in the new one.
  Redirect(int target, int source) : fd(target), saved(dup(target)) {
    std::fflush(stdout);
    dup2(source, fd);
  }
  ~Redirect() {
    dup2(saved, fd);
    close(saved);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;
  int fd;
  int saved;
};

// Standard input for one run: a file holding the script, or a terminal where
// it has been typed.
struct ScriptInput {
  // On a terminal the script is written to the master before the run, so it waits in the slave's
  // input queue; fd is the slave.
  ScriptInput(const std::string& script, From from) {
    if (from == From::terminal) {
      if (openpty(&master, &fd, nullptr, nullptr, nullptr) != 0 ||
          write(master, script.data(), script.size()) != static_cast<ssize_t>(script.size()))
        throw std::runtime_error("no terminal");
      return;
    }
    // Rewinding lets the shared descriptor read the script from its start; fclose alone closes
    // that descriptor.
    file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("no tmpfile");
    std::fwrite(script.data(), 1, script.size(), file);
    std::fflush(file);
    std::rewind(file);
    fd = fileno(file);
  }
  ~ScriptInput() {
    if (file != nullptr) {
      std::fclose(file);
    } else {
      close(fd);
      close(master);
    }
  }
  ScriptInput(const ScriptInput&) = delete;
  ScriptInput& operator=(const ScriptInput&) = delete;
  std::FILE* file = nullptr;
  int fd = -1;
  int master = -1;
};

}  // namespace

std::string played(const std::string& script, const std::function<void()>& call, From from, To to) {
  ScriptInput in(script, from);
  // Every write to /dev/full fails with ENOSPC.
  std::FILE* out = to == To::file ? std::tmpfile() : std::fopen("/dev/full", "w");
  if (out == nullptr) throw std::runtime_error("no output");
  {
    Redirect input(STDIN_FILENO, in.fd);
    Redirect output(STDOUT_FILENO, fileno(out));
    restartConsole();
    call();
  }
  std::string written;
  if (to == To::file) {
    std::rewind(out);
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, out)) > 0) written.append(chunk, got);
  }
  std::fclose(out);
  return written;
}

}  // namespace vortanox
