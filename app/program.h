#pragma once

#include <QMainWindow>

#include <memory>

class CParameter;
class TParameterHoroscopeSettings;

// The main window shown until the application shell takes over: it owns the
// settings object from its creation (loaded at once) to its destruction
// (which writes every settings block back).
class TStartWindow : public QMainWindow {
  Q_OBJECT
public:
  TStartWindow();
  ~TStartWindow() override;
  CParameter* Settings() const { return Settings_.get(); }

private:
  std::unique_ptr<CParameter> Settings_;
  std::unique_ptr<TParameterHoroscopeSettings> HoroscopeSettings_;
};

// Start and run the program; returns the exit code of the message loop.
int RunDalvos(int argc, char** argv);

// Catches SIGTERM and SIGINT from the first moment of the run; the signal is
// acted on once the message loop runs (InstallQuitOnSignal).
void InstallSignalHandlers();

// A session that ends (logout, kill) sends SIGTERM or SIGINT: the program then
// leaves its message loop normally so that settings are written back.
void InstallQuitOnSignal();
