/*
 * Turns a message, a type and a button mask into a layout, then passes it to the installed dialog
 * service, which shows it and returns the result. With no service installed, messages are answered
 * as Escape would and modal dialogs return mrCancel, so nothing waits for a user. The scripted
 * service records what it is asked and answers from a queue or from handlers, and a scope object
 * installs it and restores the previous one. A separate quicksort works only through global
 * compare and swap callbacks.
 */
#include "core/dialogs.h"

#include "core/log.h"
#include "core/text_services.h"

#include <algorithm>

namespace {

struct ButtonDef {
  uint16_t Bit;
  const char* Name;
  const char* Caption;
  int Result;
};

// The German captions of the standard buttons, in the order of the row.
// "Nein zu Allem" and "Ja zu Allem" are names with blanks that no caller uses.
constexpr ButtonDef kButtons[] = {
    {mbYes, "Ja", "&Ja", mrYes},
    {mbNo, "Nein", "&Nein", mrNo},
    {mbOK, "OK", "OK", mrOk},
    {mbCancel, "Abbruch", "Abbrechen", mrCancel},
    {mbAbort, "Abort", "&Abbrechen", mrAbort},
    {mbRetry, "Retry", "&Wiederholen", mrRetry},
    {mbIgnore, "Ignore", "&Ignorieren", mrIgnore},
    {mbAll, "Alle", "&Alle", mrAll},
    {mbNoToAll, "Nein zu Allem", "&Alle Nein", mrNoToAll},
    {mbYesToAll, "Ja zu Allem", "A&lle Ja", mrYesToAll},
    {mbHelp, "Hilfe", "&Hilfe", mrNone},
};

// The static is made at the first call, so it is ready even for callers that run during static
// initialisation. The reference lets SetDialogService replace the owner in place.
std::unique_ptr<IDialogService>& CurrentService()
{
  static std::unique_ptr<IDialogService> service;
  return service;
}

// Empty pieces are kept, because BuildMessageForm matches pieces to buttons by position: "A", two
// tabs and "B" give "A", "" and "B". An empty text gives one empty piece.
std::vector<std::string> SplitTabs(const std::string& s)
{
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find('\t', start);
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

}  // namespace

int TMessageLayout::EscapeResult() const
{
  // A hidden cancel wins over any button. The -1 for "no way to escape" is turned into mrCancel by
  // the callers here.
  if (HiddenCancel) return mrCancel;
  for (const TMessageButton& b : Buttons)
    if (b.IsCancel) return b.ModalResult;
  return -1;
}

int TMessageLayout::DefaultIndex() const
{
  for (size_t i = 0; i < Buttons.size(); ++i)
    if (Buttons[i].IsDefault) return static_cast<int>(i);
  return -1;
}

std::string MessageTypeCaption(uint8_t type)
{
  switch (type) {
  case mtWarning: return "Warnung";
  case mtError: return "Fehler";
  case mtInformation: return "Information";
  case mtConfirmation: return "Bestätigung";
  default: return "";
  }
}

TMessageLayout CreateMessageLayout(const std::string& caption, const std::string& message,
                                   uint8_t type, uint16_t buttons)
{
  TMessageLayout l;
  // Unknown types count as mtCustom, the one type that shows the caller's caption; the others get
  // a fixed title.
  l.Type = type <= mtCustom ? type : static_cast<uint8_t>(mtCustom);
  l.Caption = l.Type == mtCustom ? caption : MessageTypeCaption(l.Type);
  l.Message = message;
  for (const ButtonDef& d : kButtons)
    if (buttons & d.Bit) l.Buttons.push_back({d.Name, d.Caption, d.Result, false, false});
  // Flags at most one button: the first result in the list that has a button wins, and the return
  // leaves both loops. Yes and No give Ja as default and Nein as cancel; a lone OK becomes both,
  // so Escape on it returns mrOk.
  auto mark = [&](std::initializer_list<int> results, bool TMessageButton::*flag) {
    for (int r : results)
      for (TMessageButton& b : l.Buttons)
        if (b.ModalResult == r) {
          b.*flag = true;
          return;
        }
  };
  mark({mrOk, mrYes, mrRetry}, &TMessageButton::IsDefault);
  mark({mrCancel, mrNo, mrOk}, &TMessageButton::IsCancel);
  return l;
}

TMessageLayout BuildMessageForm(const std::string& caption, const std::string& message,
                                uint8_t type, bool hiddenCancel, int helpContext,
                                const std::string& buttonCaptions, int defaultButton,
                                uint16_t buttons)
{
  // A message carries names, places and paths as the user typed them: only
  // bytes that really are OEM are converted, and an "@" stays (a stored text
  // with accelerator marks is cleaned by its caller, RemoveAcceleratorMarks).
  std::string text = NormalizeText(OemLettersToAnsi(message),
                                   kNormTrimLeft | kNormTrimRight | kNormHalveBlanks);

  // Stored texts mark accelerators with "@". In button captions the first,
  // third, ... "@" become "&" and the others vanish, so "@Ja@" keeps one mark.
  std::string captions = OemLettersToAnsi(buttonCaptions);
  std::string marked;
  // The count runs on across tabs, so marks must come in pairs: "@Ja@", a tab and "@Nein@" give
  // "&Ja" and "&Nein".
  bool odd = true;
  for (char c : captions) {
    if (c != '@') {
      marked += c;
      continue;
    }
    if (odd) marked += '&';
    odd = !odd;
  }

  TMessageLayout l = CreateMessageLayout(caption, text, type, buttons);
  l.HelpContext = helpContext;
  std::vector<std::string> pieces = SplitTabs(marked);
  // Pieces follow the row order of kButtons, not the order of bits in the call. An empty or absent
  // piece keeps the standard caption, and surplus pieces are ignored.
  for (size_t i = 0; i < l.Buttons.size() && i < pieces.size(); ++i)
    if (!pieces[i].empty()) l.Buttons[i].Caption = pieces[i];
  if (hiddenCancel) {
    l.HiddenCancel = true;
    // Leaves no visible button as the cancel button, so that Escape reports mrCancel and can be
    // told from a pressed Nein.
    for (TMessageButton& b : l.Buttons) b.IsCancel = false;
  }
  // Counts from 1. The value 1, like one out of range, leaves the default that CreateMessageLayout
  // chose; with Yes, No and Cancel, 2 moves it to Nein.
  if (defaultButton > 1 && defaultButton <= static_cast<int>(l.Buttons.size())) {
    for (TMessageButton& b : l.Buttons) b.IsDefault = false;
    l.Buttons[static_cast<size_t>(defaultButton - 1)].IsDefault = true;
  }
  return l;
}

IDialogService* DialogService() { return CurrentService().get(); }

// Ownership of the previous service goes to the caller, and dropping the result destroys it. A
// null service uninstalls the current one. Pointers obtained from DialogService do not keep a
// service alive.
std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> service)
{
  std::unique_ptr<IDialogService> old = std::move(CurrentService());
  CurrentService() = std::move(service);
  return old;
}

int ShowMessageForm(const std::string& caption, const std::string& message, uint8_t type,
                    bool hiddenCancel, int helpContext, const std::string& buttonCaptions,
                    int defaultButton, uint16_t buttons)
{
  TMessageLayout l = BuildMessageForm(caption, message, type, hiddenCancel, helpContext,
                                      buttonCaptions, defaultButton, buttons);
  if (IDialogService* s = DialogService()) return s->ShowMessage(l);
  // No user interface: answer as Escape would, never wait.
  LogMsg(2, "ShowMessageForm ohne Oberfläche: " + l.Message);
  int r = l.EscapeResult();
  return r < 0 ? mrCancel : r;
}

int ConfirmBox(const std::string& message, uint8_t type, uint16_t buttons, int helpContext,
               const std::string& buttonCaptions, int defaultButton)
{
  // Without a hidden cancel, Escape gives the result of the cancel button, such as mrNo for Yes
  // and No. The title given here shows only for mtCustom.
  return ShowMessageForm("Bestätigen", message, type, false, helpContext, buttonCaptions,
                         defaultButton, buttons);
}

int MessageBoxWithCaption(const std::string& caption, const std::string& message, uint8_t type,
                          int helpContext, const std::string& buttonCaptions, int defaultButton,
                          uint16_t buttons)
{
  return ShowMessageForm(caption, message, type, true, helpContext, buttonCaptions, defaultButton,
                         buttons);
}

int RunModalDialog(const std::string& name, QObject* dialog, const std::function<int()>& show)
{
  if (IDialogService* s = DialogService()) return s->RunModal(name, dialog, show);
  // show is not called here, so the caller gets mrCancel without the dialog having run.
  LogMsg(2, "Dialog ohne Oberfläche: " + name);
  return mrCancel;
}

int TScriptedDialogs::ShowMessage(const TMessageLayout& layout)
{
  Messages.push_back(layout);
  int escape = layout.EscapeResult() < 0 ? mrCancel : layout.EscapeResult();
  if (Answers.empty()) {
    ++Unanswered;
    return escape;
  }
  int a = Answers.front();
  Answers.pop_front();
  if (a == kPressEscape) return escape;
  if (a == kPressDefault) {
    int i = layout.DefaultIndex();
    return i < 0 ? escape : layout.Buttons[static_cast<size_t>(i)].ModalResult;
  }
  // Any other queued value is returned as it stands, without checking that the layout has such a
  // button.
  return a;
}

// show is ignored: a handler registered under the dialog's name acts on the dialog and supplies
// the result. A name without a handler is still recorded and gives mrCancel.
int TScriptedDialogs::RunModal(const std::string& name, QObject* dialog,
                               const std::function<int()>&)
{
  Dialogs.push_back(name);
  auto it = DialogHandlers.find(name);
  return it == DialogHandlers.end() ? mrCancel : it->second(dialog);
}

TScriptedDialogScope::TScriptedDialogScope()
{
  auto s = std::make_unique<TScriptedDialogs>();
  // Taken before the move, as the service slot then owns the script. Nested scopes must end in
  // reverse order, since each puts back the service it found.
  Script_ = s.get();
  Old_ = SetDialogService(std::move(s));
}

TScriptedDialogScope::~TScriptedDialogScope() { SetDialogService(std::move(Old_)); }

// ---------------------------------------------------------------------------

std::function<int(int, int)> SortCompare;
std::function<void(int, int)> SortSwap;
// The sort only clears this, at the start of each range and when a swap moves the pivot, so a
// compare callback that keeps the pivot's key can tell when to fetch it again.
bool SortPivotKeyValid = false;

// Sorts the inclusive index range first to last. SortCompare returns 1 when its first index
// belongs before the second and 2 when it belongs after; other values count as equal. The
// callbacks are globals shared by the whole recursion, so they must stay in place until the
// outermost call returns.
void SortByCallbacks(int first, int last)
{
  if (first >= last || !SortCompare || !SortSwap) return;
  SortPivotKeyValid = false;
  // For indices from 0 up this lies above first and at most at last: 0 and 1 give 1, 0 and 4 give
  // 3.
  int pivot = (first + last) / 2 + 1;
  int i = first, e = last;
  do {
    // The bounds only matter for a compare callback that is not consistent.
    while (i < last && SortCompare(i, pivot) == 1) ++i;
    while (e > first && SortCompare(e, pivot) == 2) --e;
    if (e >= i) {
      // i and e may be equal here, so the swap callback must accept the same index twice.
      SortSwap(i, e);
      // The pivot is an index, not a copied value, so it has to follow its element through the
      // swap; otherwise later compares would use a different element.
      if (pivot == i) {
        pivot = e;
        SortPivotKeyValid = false;
      } else if (pivot == e) {
        pivot = i;
        SortPivotKeyValid = false;
      }
      ++i;
      --e;
    }
  } while (i < e);
  // The scans have crossed, so an element left between e and i is already in place and belongs to
  // neither part.
  if (e > first) SortByCallbacks(first, e);
  if (i < last) SortByCallbacks(i, last);
}
