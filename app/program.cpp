#include "app/program.h"

#include "calc/aspects.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "chart/chart_layouts.h"
#include "core/dialogs.h"
#include "core/log.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/shell_services.h"
#include "core/ui/message_form.h"
#include "core/zone_lookup.h"
#include "data/aaf_file.h"
#include "data/aaf_place_lookup.h"
#include "data/time_zones.h"
#include "formula/formel.h"
#include "formula/ui/script_prompts.h"

#include <QApplication>
#include <QMainWindow>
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

// What the core asks of the main window, answered until the shell exists.
class TStartShell : public IShellServices {
public:
  void ShowContextHelp(int helpContext) override
  {
    if (helpContext != 0)
      ConfirmBox("Es ist keine Hilfedatei installiert.", mtInformation, mbOK);
  }
  bool ExecuteNotesLogDialog(std::string&) override { return false; }
};

TStartShell g_startShell;
TZoneListLookup g_zoneList;
// Exchange records that name a place without coordinates look it up here.
TAafPlaceLookup g_aafPlaces;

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
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char c;
    [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
    QApplication::closeAllWindows();
    QApplication::quit();
  });
}

TStartWindow::TStartWindow()
{
  setWindowTitle(QStringLiteral("DALVOS"));
  resize(1024, 720);
  SetShellServices(&g_startShell);
  InstallDisplaySettingsHooks();
  InstallAspectSetHooks();
  InstallAafFileClass();
  InstallHoroscopeKinds();
  InstallChartLayoutClass();
  Settings_ = std::make_unique<CParameter>();
  Settings_->Load();
  // Horoscopes read their settings from the loaded settings object.
  HoroscopeSettings_ = std::make_unique<TParameterHoroscopeSettings>(*Settings_);
  SetHoroscopeSettings(HoroscopeSettings_.get());
  // Zone names typed into a time are looked up in the user zone list.
  SetZoneLookup(&g_zoneList);
  SetAafPlaceLookup(&g_aafPlaces);
}

TStartWindow::~TStartWindow()
{
  // The formula object may hold derived horoscopes: it goes while the
  // settings they read are still there.
  FreeSharedFormel();
  SetAafPlaceLookup(nullptr);
  SetZoneLookup(nullptr);
  SetHoroscopeSettings(nullptr);
  HoroscopeSettings_.reset();
  Settings_.reset();
  SetShellServices(nullptr);
}

int RunDalvos(int argc, char** argv)
{
  InstallSignalHandlers();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DALVOS"));
  InstallWidgetDialogService();
  InstallScriptPrompts();
  InstallQuitOnSignal();
  LogMsg(1, "^^^^^ Start ^^^^^");
  int result = 0;
  {
    TStartWindow w;
    w.show();
    result = QApplication::exec();
  }
  LogMsg(1, "vvvvv Stop vvvvv");
  return result;
}
