/*
 * Gives the test process an X display of its own by running Xvfb and openbox as child processes.
 * The start brings up the server, learns its display number through a pipe, then starts openbox
 * and waits for a file made by its start-up command. The process ids, the running flag and the
 * fault text are shared by the functions. A failed start goes through Fail, which ends the
 * children and selects the offscreen platform. The environment must be set before Qt's application
 * object is made, which reads it.
 */
#include "window_manager_display.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dalvos_test {

namespace {

pid_t g_Server = -1;
pid_t g_Manager = -1;
bool g_Running = false;
std::string g_Fault = "not asked for (DALVOS_TEST_WINDOW_MANAGER is not set)";

constexpr auto kStartLimit = std::chrono::seconds(15);

// Runs a program in a child that dies with this process; its output goes to
// `log` (nothing when empty). `keepFd` stays open in the child.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log, int keepFd = -1)
{
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int out = open(log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) dup2(in, STDIN_FILENO);
  // Pipe ends and files that the test process holds open must not live on in the child; the
  // standard streams below 3 are already set up.
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keepFd) close(fd);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when execvp fails; _exit leaves without running the parent's exit handlers or
  // flushing its copied buffers.
  _exit(127);
}

bool Exited(pid_t pid)
{
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

void End(pid_t& pid)
{
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // A child that does not follow SIGTERM gets five seconds. SIGKILL cannot be ignored, so the wait
  // after it may block.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Exited(pid)) {
    if (std::chrono::steady_clock::now() > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid = -1;
}

std::string Tail(const std::string& file)
{
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() > 400) text = "..." + text.substr(text.size() - 400);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The display number Xvfb writes once it takes connections; -1 on failure.
int ReadDisplay(int fd, pid_t server)
{
  std::string number;
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < limit) {
    // The short wait lets the loop notice the time limit and an ended server. The number is
    // gathered byte by byte up to the newline, so 9, 9, newline gives 99.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char c = 0;
      const ssize_t n = read(fd, &c, 1);
      if (n <= 0) return -1;  // Xvfb ended without a display
      if (c == '\n') return number.empty() ? -1 : std::atoi(number.c_str());
      number += c;
    } else if (Exited(server)) {
      return -1;
    }
  }
  return -1;
}

void Fail(const std::string& why)
{
  End(g_Manager);
  End(g_Server);
  g_Fault = why;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

void StartWindowManagerDisplay(const std::string& workFolder)
{
  const std::string size = std::to_string(kWindowManagerScreenWidth) + "x" +
                           std::to_string(kWindowManagerScreenHeight) + "x24";
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return Fail(std::string("no pipe for Xvfb: ") + std::strerror(errno));
  // -displayfd: Xvfb takes the first free display and names it when ready,
  // so parallel tests never meet on one display.
  g_Server = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", size, "-nolisten", "tcp"},
                   workFolder + "/xvfb.log", pipeFds[1]);
  // The parent's copy of the write end has to go, or read could not report the end of the pipe
  // when Xvfb dies.
  close(pipeFds[1]);
  const int display = g_Server > 0 ? ReadDisplay(pipeFds[0], g_Server) : -1;
  close(pipeFds[0]);
  if (display < 0) return Fail("Xvfb did not start (is the package xvfb installed?) " + Tail(workFolder + "/xvfb.log"));
  const std::string name = ":" + std::to_string(display);
  setenv("DISPLAY", name.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");

  // openbox runs its start-up command once it manages the screen; the file
  // it makes says so.
  const std::string ready = workFolder + "/openbox-ready";
  const std::string log = workFolder + "/openbox.log";
  g_Manager = Spawn({"openbox", "--sm-disable", "--startup", "touch " + ready}, log);
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  struct stat st {};
  while (stat(ready.c_str(), &st) != 0) {
    if (g_Manager <= 0 || Exited(g_Manager)) {
      // Exited has already collected the process, so its id is forgotten before Fail calls End,
      // which would otherwise signal an id that is no longer ours.
      g_Manager = -1;
      return Fail("openbox did not start on " + name + " (is the package openbox installed?) " + Tail(log));
    }
    if (std::chrono::steady_clock::now() > limit) return Fail("openbox did not take the screen " + name + " in time");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  g_Running = true;
  g_Fault.clear();
}

void StopWindowManagerDisplay()
{
  // openbox is a client of the server, so it goes first, while its display still exists.
  End(g_Manager);
  End(g_Server);
  g_Running = false;
}

bool WindowManagerRunning() { return g_Running; }

std::string WindowManagerFault() { return g_Fault; }

}  // namespace dalvos_test
