#include "app/program.h"

#include "core/data_dirs.h"
#include "core/ui/guarded_application.h"
#include "core/ui/message_form.h"
#include "formula/ui/script_prompts.h"
#include "shell/main_form.h"
#include "shell/program_run.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
  const char c = 1;
  // write() is async-signal-safe; the notifier picks the byte up in the loop.
  [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

}  // namespace

void InstallSignalHandlers()
{
  if (g_signalPipe[0] >= 0)
    return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
    return;
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

void InstallQuitOnSignal()
{
  InstallSignalHandlers();
  if (g_signalPipe[0] < 0 || !qApp)
    return;
  // A signal that came before the loop runs waits in the pipe and is handled
  // as soon as the loop starts.
  static QPointer<QSocketNotifier> notifier;
  if (notifier)
    return;
  notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char c;
    [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
    // The end of the session is a close like the user's: the main window's
    // close query may ask to save, and a refusal keeps the program running.
    if (TProgramRun* run = ProgramRun()) {
      run->MainForm().close();
      return;
    }
    QApplication::quit();
  });
}

int RunDalvos(int argc, char** argv)
{
  InstallSignalHandlers();
  TGuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DALVOS"));
  InstallWidgetDialogService();
  InstallScriptPrompts();
  // The window closes the run itself once its close query allows it.
  QApplication::setQuitOnLastWindowClosed(false);
  int result = 0;
  {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    run.ShowMainWindow();
    // Only now: the start processes events, and a quit asked for before the
    // loop runs would be lost. A signal that came meanwhile waits in the pipe.
    InstallQuitOnSignal();
    result = QApplication::exec();
  }
  return result;
}
