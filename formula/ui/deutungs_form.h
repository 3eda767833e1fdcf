#pragma once
// The interpretation window "Deutungstext": runs interpretation texts over
// its horoscopes into an RTF document and shows the document. The main
// window's text commands install the horoscopes and the source and post the
// start; the run is a queued call, handled once the events at hand are done.
//
// Horoscopes, a source or a start that arrive while texts run wait until the
// run has ended.

#include "data/ui/interpretation_window.h"
#include "formula/text_evaluator.h"
#include "formula/text_run_host.h"

#include <QMdiSubWindow>

#include <array>
#include <memory>
#include <optional>
#include <string>

class IRtfFile;
class QFrame;
class QLabel;
class QToolButton;
class THighEditPro;
class THorBasis;
class THotKeys;

class TDeutungsForm : public QMdiSubWindow, public IInterpretationWindow, public ITextRunHost {
  Q_OBJECT
public:
  explicit TDeutungsForm(QMdiArea& area);
  ~TDeutungsForm() override;

  // --- IInterpretationWindow
  QMdiSubWindow* MdiWindow() override { return this; }
  THorBasis* GetHoroscope(int n) override;
  void SetHoroscope(int n, std::unique_ptr<THorBasis> horoscope) override;
  void SetHoroscopeFile(CHorDatei* file) override;
  void SetSourceFileName(const std::string& fileName) override;
  void PostStartEvaluation() override;

  // --- ITextRunHost
  void ShowProgress(const std::string& text, double percent) override;
  void ShowStatusText(const std::string& text) override;
  bool AbortRequested() override;
  void SetAbortFlag(bool on) override;
  void ProcessMessages() override;
  void SetStopEnabled(bool on) override;
  void SetCaption(const std::string& caption) override;
  void SetStatusClock(bool on) override;

  // The run itself (the queued start calls it).
  void StartEvaluation();
  bool Running() const { return Running_; }
  const std::string& ResultFileName() const { return ResultFile_; }
  THighEditPro* Editor() const { return HighEdit_; }
  TTextRun& Run() { return Run_; }

  // The buttons.
  void sbOpenClick();
  void sbSaveAsClick();
  void sbAspektOrbenClick();
  void sbStopClick();
  void sbWordClick();
  void sbDruckClick() {}

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls();
  void RegisterHotKeys();
  void PrepareRun();
  void UpdateCaption();
  void InstallHoroscope(int n, std::unique_ptr<THorBasis> horoscope);
  void UpdateWordButton();
  void ApplyPending();

  QWidget* Content_ = nullptr;
  QFrame* ToolPanel_ = nullptr;
  QToolButton* sbStop_ = nullptr;
  QToolButton* sbWord_ = nullptr;
  QLabel* stSeite_ = nullptr;
  THighEditPro* HighEdit_ = nullptr;
  THotKeys* HotKeys_ = nullptr;

  std::array<std::unique_ptr<THorBasis>, 3> Horoscopes_;
  CHorDatei* HoroscopeFile_ = nullptr;
  std::string Source_;
  std::string ResultFile_;
  std::unique_ptr<IRtfFile> Rtf_;
  TTextRun Run_;
  bool Running_ = false;
  bool CloseWanted_ = false;

  // What arrived during a run.
  struct TPending {
    std::array<std::optional<std::unique_ptr<THorBasis>>, 3> Horoscopes;
    std::optional<CHorDatei*> File;
    std::optional<std::string> Source;
    bool Start = false;
  } Pending_;
};

// The open interpretation window; none when there is none.
TDeutungsForm* InterpretationForm();

// The program the desktop opens RTF documents with ("xdg-mime query
// default"), without directory and extension; empty when none.
std::string AssociatedRtfProgram();

// Registers the window's factory (and the RTF writer when none is).
void InstallInterpretationWindow();
