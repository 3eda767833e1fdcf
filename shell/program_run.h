#pragma once
// The program's main block around the message loop: the modules, the
// splash, the main window and the four dialogs that live for the whole run,
// and their end in reverse order.

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMainForm;
class TSplash;

// The dialogs made right after the main window, in this order.
enum TStartForm : int { sfPlanetSelection = 0, sfDataEntry = 1, sfAspectOrbs = 2, sfGetInteger = 3, sfCount = 4 };

// Each dialog's subsystem registers how it is made; an empty slot is left out.
using TStartFormFactory = std::function<std::unique_ptr<QWidget>(TMainForm& mainForm)>;
TStartFormFactory& StartFormFactory(TStartForm form);

struct TStartOptions {
  bool Splash = true;
};
// "--no-splash" starts without the splash window (tests, benchmarks).
TStartOptions StartOptionsFrom(const std::vector<std::string>& args);

class TProgramRun {
public:
  // Modules, splash, start banner, application title, the main window and
  // the four dialogs; the splash is released also when one of them fails.
  explicit TProgramRun(const TStartOptions& options);
  // The four dialogs, the last made first, then the main window.
  ~TProgramRun();
  TProgramRun(const TProgramRun&) = delete;
  TProgramRun& operator=(const TProgramRun&) = delete;

  TMainForm& MainForm() { return *MainForm_; }
  QWidget* StartForm(TStartForm form) const { return Forms_[form].get(); }
  // The main window shows once the splash is gone (at once without one).
  void ShowMainWindow();

private:
  std::unique_ptr<TMainForm> MainForm_;
  std::array<std::unique_ptr<QWidget>, sfCount> Forms_;
  QPointer<TSplash> Splash_;
  bool SplashGone_ = true;
  bool ShowWanted_ = false;
};

// The forms of the running program; none outside a run.
TProgramRun* ProgramRun();
