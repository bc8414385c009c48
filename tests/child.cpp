/*
 * Runs the built game as a forked child and waits for it against a deadline. startGame forks, and
 * the child calls becomeGame, which sets limits, streams and environment and then becomes the
 * game, or exits with 127. awaitEnd polls without blocking and calls `meanwhile` between polls. On
 * the deadline or a failed wait it kills the child's whole session and reaps the child.
 */
#include "child.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace child {

namespace {

// A negative fd closes `target`, so the game starts with that stream missing.
void useAs(int fd, int target) {
  if (fd < 0) {
    close(target);
  } else if (fd != target) {
    dup2(fd, target);
  }
}

}  // namespace

const char* gamePath() { return VORTANOX_GAME; }

void becomeGame(const GameSetup& setup, const std::vector<std::string>& runner) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const rlimit noCore{0, 0};  // Ctrl-\ would leave a core file
  setrlimit(RLIMIT_CORE, &noCore);
  if (setup.stackBytes != 0) {
    const rlimit stack{setup.stackBytes, setup.stackBytes};
    setrlimit(RLIMIT_STACK, &stack);
  }
  // Each stream is moved above 2 first, so that one can stand in for another.
  const int in = setup.in < 0 ? -1 : fcntl(setup.in, F_DUPFD, 10);
  const int out = setup.out < 0 ? -1 : fcntl(setup.out, F_DUPFD, 10);
  const int err = setup.err < 0 ? -1 : fcntl(setup.err, F_DUPFD, 10);
  useAs(in, STDIN_FILENO);
  useAs(out, STDOUT_FILENO);
  useAs(err, STDERR_FILENO);
  // This also closes the copies at 10 and above, now that they have been duplicated onto 0 to 2.
  close_range(3, ~0u, 0);
  // putenv keeps the pointer and does not copy it; the strings of `setup` stay alive because execv
  // follows in this same process.
  for (const std::string& setting : setup.environment) putenv(const_cast<char*>(setting.c_str()));
  std::vector<char*> command;
  for (const std::string& word : runner) command.push_back(const_cast<char*>(word.c_str()));
  // The runner's words come first, so execv runs command[0]: the runner when one is named,
  // otherwise the game itself.
  command.push_back(const_cast<char*>(VORTANOX_GAME));
  command.push_back(nullptr);
  execv(command[0], command.data());
  _exit(127);
}

pid_t startGame(const GameSetup& setup) {
  const pid_t game = fork();
  // Only the parent returns: in the child becomeGame either execs or exits.
  if (game == 0) becomeGame(setup);
  return game;
}

bool Ending::exitedWithZero() const {
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Ending::diedBy(int signal) const {
  return ended && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

Ending awaitEnd(pid_t pid, double seconds, const std::function<void()>& meanwhile) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  Ending ending;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &ending.status, WNOHANG, &usage);
    if (done == pid) {
      ending.ended = true;
      break;
    }
    // The session is killed before the child, and the blocking wait then reaps it, so the status
    // and usage are filled in while `ended` stays false.
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      killSession(pid);
      kill(pid, SIGKILL);
      wait4(pid, &ending.status, 0, &usage);
      break;
    }
    if (meanwhile) {
      meanwhile();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // For example, 1 s 500000 µs of user time and 0 s 250000 µs of system time give 1.75.
  ending.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return ending;
}

void killSession(pid_t session) {
  if (session <= 0) return;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return;
  while (const dirent* entry = readdir(processes)) {
    // Entries that are not numbers, such as "self" or ".", give 0 and are skipped.
    const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    if (pid <= 0) continue;
    if (getsid(pid) == session) kill(pid, SIGKILL);
  }
  closedir(processes);
}

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace child
