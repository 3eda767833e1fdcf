#pragma once
// Work in a process of its own, as a program that is killed half-way: the
// child does the work and ends by _exit with its answer, or dies where the
// test has it killed; the test then finds on the disk what the dead program
// left there.
#include <QThreadPool>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// The number of threads this process runs now.
inline int ThreadsOfThisProcess()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 1;
}

// The work in a process of its own, ended by _exit with its answer.
inline pid_t InChild(const std::function<int()>& work)
{
  // The painter hands big fills to the pool's threads, which a forked
  // process does not have: it would wait for them for ever. They end here
  // and the child starts its own.
  QThreadPool::globalInstance()->waitForDone();
  // A thread whose work has ended may still be leaving, and the lock it
  // holds meanwhile (the allocator's, say) would stay held for ever in the
  // child: the fork waits until the process is one thread again.
  for (int waited = 0; waited < 5000 && ThreadsOfThisProcess() > 1; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 3;
    try {
      code = work();
    } catch (...) {
    }
    _exit(code);
  }
  return pid;
}

// How the child ended: "exit N" or "signal N"; "hangs" when it still runs
// after the patience given (it is killed then). A child that leaves a trace
// of its progress in a file (it writes the file at every step) hangs only
// when the file has not changed for the patience given, however long the
// whole work takes on a busy machine.
inline std::string ReapWhileProgressing(pid_t pid, const std::string& trace, std::chrono::seconds patience)
{
  using Clock = std::chrono::steady_clock;
  if (pid <= 0) return "no process";
  const auto stamp = [&trace] {
    struct stat st {};
    if (trace.empty() || ::stat(trace.c_str(), &st) != 0) return std::string();
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_ino);
  };
  int status = 0;
  std::string seen = stamp();
  auto until = Clock::now() + patience;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (std::string now = stamp(); now != seen) {
      seen = std::move(now);
      until = Clock::now() + patience;
    }
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return "hangs";
  }
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

inline std::string Reap(pid_t pid, std::chrono::seconds patience = std::chrono::seconds(20))
{
  return ReapWhileProgressing(pid, "", patience);
}

// In the child: the process dies (SIGXFSZ) at the first write that would
// take any file past the size; no core file is left.
inline void DieAtFileSize(long long bytes)
{
  const rlimit core{0, 0};
  setrlimit(RLIMIT_CORE, &core);
  const rlimit size{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(RLIMIT_FSIZE, &size);
}
