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

#include <cstdint>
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

  // Gives record n of the file it holds the surname, written in its place
  // on the disk at once, as another program does that stores a horoscope
  // over its record; true when the record was written.
  bool StoreSurname(int n, const std::string& surname)
  {
    if (Pid_ <= 0 || Up_ < 0 || surname.size() > 255) return false;
    std::string command = "p";
    const int32_t number = n;
    command.append(reinterpret_cast<const char*>(&number), sizeof number);
    command += static_cast<char>(surname.size());
    command += surname;
    if (::write(Down_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return false;
    pollfd p{Up_, POLLIN, 0};
    char answer = 0;
    return ::poll(&p, 1, kWaitMs) == 1 && ::read(Up_, &answer, 1) == 1 && answer == '1';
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
      char c = 0;
      while (hold && ::read(down[0], &c, 1) == 1 && c == 'p') {
        int32_t n = 0;
        uint8_t length = 0;
        std::string surname;
        bool read = ReadAll(down[0], &n, sizeof n) && ReadAll(down[0], &length, 1);
        surname.resize(length);
        read = read && ReadAll(down[0], surname.data(), length);
        bool written = false;
        if (read && file && !file->IsWriteProtected()) {
          file->SetName(n, surname);
          written = file->FlushModified() && file->GetName(n) == surname;
        }
        const char done = written ? '1' : '0';
        (void)!::write(up[1], &done, 1);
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
    if (hold)
      Up_ = up[0];
    else
      ::close(up[0]);
    return answer;
  }

  static bool ReadAll(int fd, void* to, size_t length)
  {
    auto* bytes = static_cast<char*>(to);
    for (size_t got = 0; got < length;) {
      const ssize_t n = ::read(fd, bytes + got, length - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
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
    if (Up_ >= 0) ::close(Up_);
    Up_ = -1;
    Pid_ = 0;
  }

  static constexpr int kWaitMs = 30000;
  pid_t Pid_ = 0;
  pid_t LastPid_ = 0;
  int Down_ = -1;
  int Up_ = -1;
};
