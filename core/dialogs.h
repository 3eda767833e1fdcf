#pragma once
// The program's questions and modal dialogs.
//
// Every message box and every modal dialog is reached through one service
// (`IDialogService`). The program installs the widget service of core/ui at
// start; tests install `TScriptedDialogs`, which answers from a script and
// never blocks. Without any service installed a question is answered as if
// the user had pressed Escape.
//
// The texts of a message box are prepared here, before the service sees them,
// so a script and the real dialog get the same buttons, captions and default.

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Dialog types.
enum : uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Button set: one bit per button, in the order of the row from left to right.
enum : uint16_t {
  mbYes = 0x001,
  mbNo = 0x002,
  mbOK = 0x004,
  mbCancel = 0x008,
  mbAbort = 0x010,
  mbRetry = 0x020,
  mbIgnore = 0x040,
  mbAll = 0x080,
  mbNoToAll = 0x100,
  mbYesToAll = 0x200,
  mbHelp = 0x400,
};

// Modal results.
enum : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

struct TMessageButton {
  std::string Name;     // component name, e.g. "Abbruch"
  std::string Caption;  // with "&" before the accelerator letter
  int ModalResult = mrNone;  // 0 for the help button, which closes nothing
  bool IsDefault = false;
  bool IsCancel = false;  // Escape presses it
};

// A message box as it will be shown.
struct TMessageLayout {
  std::string Caption;  // empty: the application's title
  std::string Message;
  uint8_t Type = mtCustom;
  int HelpContext = 0;
  std::vector<TMessageButton> Buttons;  // visible buttons, left to right
  // No visible button reacts to Escape; a hidden one still closes with mrCancel.
  bool HiddenCancel = false;
  // What Escape returns; -1 when Escape does nothing (no cancel button).
  int EscapeResult() const;
  // The button the Enter key presses; -1 when none.
  int DefaultIndex() const;
};

// The caption of a dialog type ("Warnung", "Fehler", "Information", "Bestätigung");
// empty for mtCustom.
std::string MessageTypeCaption(uint8_t type);

// The buttons of a set with their standard captions, default and cancel button.
TMessageLayout CreateMessageLayout(const std::string& caption, const std::string& message,
                                   uint8_t type, uint16_t buttons);

// The full preparation of ShowMessageForm without showing anything.
TMessageLayout BuildMessageForm(const std::string& caption, const std::string& message,
                                uint8_t type, bool hiddenCancel, int helpContext,
                                const std::string& buttonCaptions, int defaultButton,
                                uint16_t buttons);

class IDialogService {
public:
  virtual ~IDialogService() = default;
  // Shows the message box modally; returns the modal result.
  virtual int ShowMessage(const TMessageLayout& layout) = 0;
  // Runs a modal dialog of the program. `name` says which dialog it is;
  // `show` runs its event loop and returns its modal result.
  virtual int RunModal(const std::string& name, QObject* dialog, const std::function<int()>& show) = 0;
};

IDialogService* DialogService();
// Installs a service and returns the one it replaces (none at first).
std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> service);

// Installs a service for the life of the object, then puts the old one back.
class TScopedDialogService {
public:
  explicit TScopedDialogService(std::unique_ptr<IDialogService> service)
      : Old_(SetDialogService(std::move(service)))
  {
  }
  ~TScopedDialogService() { SetDialogService(std::move(Old_)); }
  TScopedDialogService(const TScopedDialogService&) = delete;
  TScopedDialogService& operator=(const TScopedDialogService&) = delete;

private:
  std::unique_ptr<IDialogService> Old_;
};

int ShowMessageForm(const std::string& caption, const std::string& message, uint8_t type,
                    bool hiddenCancel, int helpContext, const std::string& buttonCaptions,
                    int defaultButton, uint16_t buttons);
int ConfirmBox(const std::string& message, uint8_t type, uint16_t buttons, int helpContext = 0,
               const std::string& buttonCaptions = "", int defaultButton = 0);
int MessageBoxWithCaption(const std::string& caption, const std::string& message, uint8_t type,
                          int helpContext, const std::string& buttonCaptions, int defaultButton,
                          uint16_t buttons);
int RunModalDialog(const std::string& name, QObject* dialog, const std::function<int()>& show);

// A service for tests: answers from a script and keeps what was asked.
class TScriptedDialogs : public IDialogService {
public:
  // Script entries beside the modal results.
  static constexpr int kPressEscape = -1;
  static constexpr int kPressDefault = -2;

  std::deque<int> Answers;  // for message boxes, in order
  // Handlers of modal dialogs by name; a dialog without one is cancelled.
  std::map<std::string, std::function<int(QObject* dialog)>> DialogHandlers;
  std::vector<TMessageLayout> Messages;  // every message box shown
  std::vector<std::string> Dialogs;      // the name of every modal dialog run
  int Unanswered = 0;                    // message boxes the script did not expect

  int ShowMessage(const TMessageLayout& layout) override;
  int RunModal(const std::string& name, QObject* dialog, const std::function<int()>& show) override;
};

// Installs a fresh TScriptedDialogs for the life of the object.
class TScriptedDialogScope {
public:
  TScriptedDialogScope();
  ~TScriptedDialogScope();
  TScriptedDialogs& operator*() { return *Script_; }
  TScriptedDialogs* operator->() { return Script_; }

private:
  TScriptedDialogs* Script_;
  std::unique_ptr<IDialogService> Old_;
};

// Sorting through two callbacks that the caller stores first: compare(i, j)
// gives 1 when item i comes before item j, 2 when after, anything else when
// equal; swap(i, j) exchanges the items. SortPivotKeyValid is cleared whenever
// the pivot changes, so a compare callback may keep the pivot's key meanwhile.
extern std::function<int(int, int)> SortCompare;
extern std::function<void(int, int)> SortSwap;
extern bool SortPivotKeyValid;
void SortByCallbacks(int first, int last);
