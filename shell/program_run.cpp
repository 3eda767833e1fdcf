#include "shell/program_run.h"

#include "core/log.h"
#include "core/markup_renderer.h"
#include "core/ui/ext_basis.h"
#include "shell/main_form.h"
#include "shell/program_modules.h"
#include "shell/splash.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

TProgramRun* g_run = nullptr;

// The program speaks German whatever the system's language, and so do the
// print and file dialogs that Qt itself brings.
void InstallGermanQtTexts()
{
  static QTranslator* translator = nullptr;
  if (translator) return;
  translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    LogMsg(2, "Deutsche Texte der Qt-Dialoge nicht gefunden");
}

}  // namespace

TStartFormFactory& StartFormFactory(TStartForm form)
{
  static std::array<TStartFormFactory, sfCount> factories;
  return factories[static_cast<size_t>(form)];
}

TStartOptions StartOptionsFrom(const std::vector<std::string>& args)
{
  TStartOptions options;
  for (const std::string& arg : args)
    if (arg == "--no-splash") options.Splash = false;
  return options;
}

TProgramRun::TProgramRun(const TStartOptions& options)
{
  // The renderer keeps symbols from advancing while the start-up screen shows.
  StartupScreenActive = true;
  InstallGermanQtTexts();
  InstallDialogCentring();
  InstallProgramModules();
  if (options.Splash) {
    Splash_ = new TSplash;
    Splash_->show();
    Splash_->repaint();
    QCoreApplication::processEvents();
    SplashGone_ = false;
  }
  const auto releaseSplash = [this] {
    if (!Splash_) {
      StartupScreenActive = false;
      SplashGone_ = true;
      return;
    }
    Splash_->Release([this] {
      SplashGone_ = true;
      if (ShowWanted_ && MainForm_) MainForm_->show();
    });
  };
  LogMsg(1, "^^^^^ Start ^^^^^");
  QApplication::setApplicationName("DALVOS");
  try {
    MainForm_ = std::make_unique<TMainForm>();
    for (int f = 0; f < sfCount; ++f)
      if (const TStartFormFactory& factory = StartFormFactory(static_cast<TStartForm>(f)))
        Forms_[static_cast<size_t>(f)] = factory(*MainForm_);
  } catch (...) {
    // This run never comes to exist: the splash finishes its time on its
    // own and must not call back into it.
    if (Splash_)
      Splash_->Release([] {});
    else
      StartupScreenActive = false;
    throw;
  }
  releaseSplash();
  g_run = this;
}

TProgramRun::~TProgramRun()
{
  if (g_run == this) g_run = nullptr;
  for (int f = sfCount - 1; f >= 0; --f) Forms_[static_cast<size_t>(f)].reset();
  MainForm_.reset();
  delete Splash_.data();
  LogMsg(1, "vvvvv Stop vvvvv");
}

void TProgramRun::ShowMainWindow()
{
  ShowWanted_ = true;
  if (SplashGone_) MainForm_->show();
}

TProgramRun* ProgramRun() { return g_run; }
