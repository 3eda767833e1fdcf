#pragma once
// The horoscope-file window and the save dialog "Horoskop sichern" as the
// main window uses them. Their subsystem registers the factories at start.

#include "data/ui/main_window.h"

#include <functional>
#include <memory>
#include <string>

class CHorDatei;
class QMdiArea;
class QWidget;
class THorBasis;

// The file window: at most one, kind ckFile.
class IFileWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckFile; }
  // Opens the file (empty: a new unnamed file); a file that cannot be opened
  // is reported and an empty unnamed file is opened instead.
  virtual void Open(const std::string& fileName) = 0;
  // Hands an open file object to the window.
  virtual void SetDatei(std::unique_ptr<CHorDatei> file) = 0;
  // The open file; none while no file is open.
  virtual CHorDatei* Datei() = 0;
  // The current entry; -1 when none.
  virtual int GetItemIndex() const = 0;
  // Nothing for a negative index or one that does not exist.
  virtual void SetItemIndex(int index) = 0;
  virtual void ResetCurrent() = 0;
  // The file counts as never named; the caption becomes "Datei : " and the title.
  virtual void MakeUntitled() = 0;
  // May ask to save the changed file; sets canClose to false on Cancel.
  virtual void FormCloseQuery(bool& canClose) = 0;
};

// The file window's caption: "Datei : " and the file's description, with
// " (schreibgeschützt)" for a file the program may not write, and the place
// "[*]" where the title bar marks unsaved changes with "*".
std::string FileWindowCaption(const CHorDatei* file);

// The same horoscope file, also under another spelling of its path.
bool SameHoroscopeFile(const std::string& a, const std::string& b);

// Makes a file window in the MDI area (no file open yet).
using TFileWindowFactory = std::function<IFileWindow*(QMdiArea& area)>;
inline TFileWindowFactory& FileWindowFactory()
{
  static TFileWindowFactory factory;
  return factory;
}

// "Horoskop sichern": whether and where a horoscope is stored. It stores
// nothing itself; the main window stores on Yes.
class ISaveHoroscopeDialog {
public:
  virtual ~ISaveHoroscopeDialog() = default;
  // The file window to store into may be none; Cancel is offered only with
  // cancelAllowed (without, Escape answers No).
  virtual void Setup(THorBasis& horoscope, IFileWindow* fileWindow, bool cancelAllowed) = 0;
  // Shows the dialog modally (through the dialog service): 6 Yes, 7 No, 2 Cancel.
  virtual int Execute() = 0;
  virtual std::string FileName() const = 0;
  // The record to store over; negative appends.
  virtual int Position() const = 0;
  virtual bool KeepNotes() const = 0;
};

using TSaveHoroscopeDialogFactory = std::function<std::unique_ptr<ISaveHoroscopeDialog>(QWidget* owner)>;
inline TSaveHoroscopeDialogFactory& SaveHoroscopeDialogFactory()
{
  static TSaveHoroscopeDialogFactory factory;
  return factory;
}
