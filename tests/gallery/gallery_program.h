#pragma once
// The program started the way a user starts it (a fresh home, the splash,
// the start-up job opening the shipped sample file), with a dialog service
// that shows each modal dialog, lets the gallery look at it and answers it
// by pressing one of its buttons.

#include "core/dialogs.h"
#include "tests/core/temp_home.h"

#include <QFont>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QMdiSubWindow;
class QWidget;
class TMainForm;
class TProgramRun;

// Answers modal dialogs by pressing a button of the dialog as shown. Each
// dialog is shown and handed to OnShown before it is answered.
class TGalleryDialogs : public IDialogService {
public:
  // Per dialog name the captions of the buttons to press, one per showing
  // (without the "&"); a dialog without one is closed as Escape closes it.
  std::map<std::string, std::deque<QString>> Buttons;
  // Answers of message boxes in order; Escape when none is left.
  std::deque<int> Answers;
  std::function<void(const std::string& name, QWidget& dialog)> OnShown;
  std::vector<TMessageLayout> Messages;
  std::vector<std::string> Dialogs;
  // Message boxes that came while a modal dialog was shown, with its name.
  std::vector<std::pair<std::string, std::string>> MessagesOverDialogs;
  // Per file dialog the file chosen in it; a file dialog without one is
  // cancelled.
  std::map<std::string, QString> Files;
  // Buttons the script asked for that the dialog did not have.
  QStringList MissingButtons;
  // Shows each dialog modal, as the program runs it, for a window manager
  // to place and stack it as such.
  bool ShowModal = false;
  // Shows each message box for real (modal, built as the program builds
  // it) and hands it to OnShown as "message" before answering it.
  bool ShowMessages = false;

  int ShowMessage(const TMessageLayout& layout) override;
  int RunModal(const std::string& name, QObject* dialog, const std::function<int()>& show) override;

private:
  std::vector<std::string> Open_;
};

class TGalleryProgram {
public:
  // Starts the program with the application font at pointSize (0 keeps
  // the platform's font), on a fresh home or on `home`, which a program
  // before it has left as it ended; with the splash, or as "--no-splash"
  // starts it.
  explicit TGalleryProgram(int pointSize, std::shared_ptr<TempHome> home = nullptr, bool splash = true);
  ~TGalleryProgram();
  TGalleryProgram(const TGalleryProgram&) = delete;
  TGalleryProgram& operator=(const TGalleryProgram&) = delete;

  // False when the start did not bring up the main window with the file.
  bool Started() const { return Started_; }
  QString StartFault() const { return StartFault_; }
  TMainForm& Main();
  TGalleryDialogs& Dialogs() { return *Dialogs_; }

  // Lets the program work until pending events, timers and list
  // calculations have run their course.
  void Settle();
  // Closes every child window but the file window, which becomes active
  // with the first entry of the sample chosen.
  void BackToFileWindow();
  // Closes every child window.
  void CloseAll();
  // Chooses an entry of the file window's list with the mouse.
  void ChooseEntry(int index);
  QList<QMdiSubWindow*> Children();

private:
  std::shared_ptr<TempHome> Home_;
  QString SampleFile_;
  QFont OldFont_;
  TGalleryDialogs* Dialogs_ = nullptr;
  std::unique_ptr<IDialogService> OldService_;
  std::unique_ptr<TProgramRun> Run_;
  bool Started_ = false;
  QString StartFault_;
};
