#pragma once
// A second program on the same folder: a child process of the test that
// opens a horoscope file with the program's own file classes, as another
// running copy of the program would. Each wait for the child ends after
// half a minute, so that no test can hang on it.
#include "data/hor_file.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

// What another program finds as it opens the file: 'o' open for writing,
// 'w' write-protected, 'x' not opened. The file stays open in `file`.
inline char OpenAsAnotherProgram(const std::string& path, std::unique_ptr<CHorDatei>& file)
{
  try {
    file = OpenHorDatei(path, omOpen);
    if (file) return file->IsWriteProtected() ? 'w' : 'o';
  } catch (...) {
  }
  return 'x';
}

class TSecondProgram {
public:
  TSecondProgram() = default;
  TSecondProgram(const TSecondProgram&) = delete;
  TSecondProgram& operator=(const TSecondProgram&) = delete;
  ~TSecondProgram() { Kill(); }

  // Opens the file and keeps it open until Stop or Kill. What it found: 'o'
  // open for writing, 'w' write-protected, 'x' not opened; 0 when the child
  // gave no answer.
  char Hold(const std::string& path) { return Start(path, true); }

  // Opens the file, closes it again and ends; the answer as for Hold.
  static char Probe(const std::string& path)
  {
    TSecondProgram probe;
    const char answer = probe.Start(path, false);
    probe.Wait();
    return answer;
  }

  // Closes the file and ends.
  void Stop()
  {
    if (Pid_ <= 0) return;
    const char c = 'q';
    (void)!::write(Down_, &c, 1);
    Wait();
  }

  // Ends at once, as a program that crashes or is killed: whatever it left
  // on the disk stays there.
  void Kill()
  {
    if (Pid_ <= 0) return;
    ::kill(Pid_, SIGKILL);
    Wait();
  }

  pid_t Pid() const { return LastPid_; }

private:
  char Start(const std::string& path, bool hold)
  {
    int up[2];
    int down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(up[0]);
      ::close(down[1]);
      std::unique_ptr<CHorDatei> file;
      const char answer = OpenAsAnotherProgram(path, file);
      (void)!::write(up[1], &answer, 1);
      if (hold) {
        char c = 0;
        (void)!::read(down[0], &c, 1);
      }
      file.reset();
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    Down_ = down[1];
    if (pid < 0) {
      ::close(up[0]);
      return 0;
    }
    Pid_ = pid;
    LastPid_ = pid;
    pollfd p{up[0], POLLIN, 0};
    char answer = 0;
    if (::poll(&p, 1, kWaitMs) != 1 || ::read(up[0], &answer, 1) != 1) answer = 0;
    ::close(up[0]);
    return answer;
  }

  void Wait()
  {
    for (int i = 0; i < kWaitMs / 10; ++i) {
      int status = 0;
      if (::waitpid(Pid_, &status, WNOHANG) != 0) break;
      ::usleep(10000);
      if (i == kWaitMs / 10 - 1) {
        ADD_FAILURE() << "the second program did not end";
        ::kill(Pid_, SIGKILL);
        ::waitpid(Pid_, &status, 0);
      }
    }
    ::close(Down_);
    Pid_ = 0;
  }

  static constexpr int kWaitMs = 30000;
  pid_t Pid_ = 0;
  pid_t LastPid_ = 0;
  int Down_ = -1;
};
