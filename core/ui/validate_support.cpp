#include "core/ui/validate_support.h"

#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/hint_panel.h"
#include "core/ui/spin_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

void ReportError(const std::exception& e) { ConfirmBox(e.what(), mtError, mbOK); }

QComboBox* ComboOf(QWidget* control)
{
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo;
  if (control && qobject_cast<QLineEdit*>(control)) return qobject_cast<QComboBox*>(control->parentWidget());
  return nullptr;
}

// A panel reacts to clicks: a plain frame or widget.
bool IsPanel(const QWidget* control)
{
  return control->metaObject() == &QFrame::staticMetaObject || control->metaObject() == &QWidget::staticMetaObject;
}

// Restores a flag when a pass ends, also by an exception.
class TFlagScope {
public:
  TFlagScope(bool& flag, bool value) : Flag_(flag), Old_(flag) { Flag_ = value; }
  ~TFlagScope() { Flag_ = Old_; }

private:
  bool& Flag_;
  bool Old_;
};

}  // namespace

// --- Control texts -----------------------------------------------------------

std::string GetControlText(const QWidget* control)
{
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text().toStdString();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText().toStdString();
  return {};
}

void SetControlText(QWidget* control, const std::string& text)
{
  const QString t = QString::fromStdString(text);
  // A text the program puts into a field is never cut by the field's typing
  // limit (Qt would cut it).
  auto fit = [&t](QLineEdit* edit) {
    if (edit && edit->maxLength() < t.size()) edit->setMaxLength(static_cast<int>(t.size()));
  };
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    fit(edit);
    edit->setText(t);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->isEditable()) {
      fit(combo->lineEdit());
      combo->setEditText(t);
    } else {
      combo->setCurrentIndex(combo->findText(t));
    }
  }
}

void SelectControlText(QWidget* control)
{
  // Only the field with the focus shows its text selected: an edit drops its
  // selection when it loses the focus and selects all again when it is
  // tabbed into, so the loads of a store pass must not light up every field
  // they rewrite.
  QLineEdit* edit = qobject_cast<QLineEdit*>(control);
  if (auto* combo = qobject_cast<QComboBox*>(control)) edit = combo->lineEdit();
  if (!edit || !(control->hasFocus() || edit->hasFocus())) return;
  edit->selectAll();
}

bool IsEditControl(const QWidget* control)
{
  if (qobject_cast<const QLineEdit*>(control)) return true;
  auto* combo = qobject_cast<const QComboBox*>(control);
  return combo && combo->isEditable();
}

// --- Validators -------------------------------------------------------------

CValidBasis::CValidBasis(QWidget* control) : Control(control) {}

CValidBasis::~CValidBasis() = default;

std::string CValidBasis::HintText()
{
  std::string hint = GetHint();
  if (Refusal.empty()) return hint;
  auto inMarkup = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '#') out += '\\';
      out += c;
    }
    return out;
  };
  if (!IsHintMarkup(hint)) hint = "#T#" + inMarkup(hint);
  return "#T#" + inMarkup(Refusal) + "#L#" + hint;
}

CValidSpinBasis::CValidSpinBasis(QWidget* edit, TSpinButton* spinButton)
    : CValidBasis(edit), SpinButton(spinButton)
{
  if (!SpinButton) return;
  auto spin = [this](bool up) {
    try {
      Spin(up);
    } catch (const std::exception& e) {
      ReportError(e);
    }
  };
  Connections_.push_back(QObject::connect(SpinButton, &TSpinButton::UpClick, SpinButton, [spin] { spin(true); }));
  Connections_.push_back(
      QObject::connect(SpinButton, &TSpinButton::DownClick, SpinButton, [spin] { spin(false); }));
}

CValidSpinBasis::~CValidSpinBasis()
{
  for (const auto& c : Connections_) QObject::disconnect(c);
}

void CValidName::SetPartner(CValidBasis* partner, int role)
{
  if (role == 12) Partner = partner;
}

std::string CValidName::HintPart()
{
  int limit = kLetters;
  if (Partner) {
    limit = kLetters - static_cast<int>(Utf8Length(Partner->Text()));
    if (limit < kLetters) --limit;
    TakeLetters(limit);
  }
  std::string hint = " - maximal " + std::to_string(limit) + " Buchstaben";
  if (limit < kLetters) hint += " (Vorname und Nachname zusammen maximal 39 Zeichen)";
  return hint;
}

void CValidName::TakeLetters(int letters)
{
  auto* edit = qobject_cast<QLineEdit*>(Control);
  if (!edit) return;
  // The field never gets a limit below the text it holds: Qt would cut it.
  const int length = std::max({letters, static_cast<int>(edit->text().size()), 0});
  if (edit->maxLength() == length) return;
  // A new limit makes the edit set its text again, which drops the
  // selection: the text stays selected for the next key to replace it.
  const int start = edit->selectionStart();
  const int selected = static_cast<int>(edit->selectedText().size());
  const int cursor = edit->cursorPosition();
  edit->setMaxLength(length);
  if (start >= 0)
    edit->setSelection(start, selected);
  else
    edit->setCursorPosition(cursor);
}

// --- Layout records ---------------------------------------------------------

void TWndSize::Capture(QWidget* control)
{
  Control = control;
  Left = control->x();
  Top = control->y();
  Width = control->width();
  Height = control->height();
}

void TWndSize::Restore()
{
  if (!Control) return;
  if (Left >= 0 && Top >= 0) Control->move(Left, Top);
  Control->resize(Width, Height);
  SetControlTag(Control, (ControlTag(Control) & ~(kTagShown | kTagHidden)) + kTagShown);
  Control->setEnabled(true);
}

// --- Manager ----------------------------------------------------------------

CValidateSupport::CValidateSupport(QWidget* form) : QObject(form), Form(form)
{
  for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    TWndSize size;
    size.Capture(child);
    Layout_.push_back(size);
  }
  TWndSize self;
  self.Capture(form);
  self.Left = self.Top = -1;
  Layout_.push_back(self);
}

CValidateSupport::~CValidateSupport()
{
  for (auto& [control, connections] : Hooks_)
    for (const auto& c : connections) disconnect(c);
  FreeValidators();
}

void CValidateSupport::FreeValidators()
{
  ++Generation_;
  LastRefusal = nullptr;
  // Moved out first, so a destructor that asks the manager finds no list.
  std::vector<std::unique_ptr<CValidBasis>> old;
  old.swap(Validators_);
  old.clear();
}

void CValidateSupport::Guarded(const std::function<void()>& body)
{
  try {
    body();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void CValidateSupport::RegisterValidator(std::unique_ptr<CValidBasis> validator)
{
  if (!validator) return;
  HookControl(validator->Control);
  if (auto* spin = dynamic_cast<CValidSpinBasis*>(validator.get()); spin && spin->SpinButton)
    HookControl(spin->SpinButton);
  Validators_.push_back(std::move(validator));
}

CValidBasis* CValidateSupport::FindValidator(const QWidget* control) const
{
  if (!control) return nullptr;
  for (const auto& v : Validators_)
    if (v->Control == control) return v.get();
  return nullptr;
}

void CValidateSupport::LoadAll()
{
  if (InStorePass) return;
  const unsigned generation = Generation_;
  for (size_t i = 0; i < Validators_.size() && generation == Generation_; ++i) Validators_[i]->Load();
  Active = true;
}

bool CValidateSupport::StoreAll()
{
  TFlagScope pass(InStorePass, true);
  const unsigned generation = Generation_;
  bool accepted = true;
  LastRefusal = nullptr;
  for (size_t i = 0; i < Validators_.size() && generation == Generation_; ++i) {
    CValidBasis* v = Validators_[i].get();
    if (!v->Store()) {
      accepted = false;
      if (generation != Generation_) break;
      LastRefusal = v;
      FocusRefusal(v->Control);
      break;
    }
  }
  for (size_t i = 0; i < Validators_.size() && generation == Generation_; ++i) Validators_[i]->Finish();
  return accepted;
}

bool CValidateSupport::StoreTouched()
{
  TFlagScope pass(InStorePass, true);
  const unsigned generation = Generation_;
  LastRefusal = nullptr;
  for (size_t i = 0; i < Validators_.size() && generation == Generation_; ++i) {
    CValidBasis* v = Validators_[i].get();
    if (!v->Touched || v->Store()) continue;
    if (generation == Generation_) {
      LastRefusal = v;
      FocusRefusal(v->Control);
    }
    return false;
  }
  return true;
}

void CValidateSupport::FocusRefusal(QWidget* control)
{
  // The refused text stands marked, so that typing replaces it.
  control->setFocus();
  if (IsEditControl(control)) SelectControlText(control);
  ShowHint(control);
}

void CValidateSupport::Reset()
{
  FirstFocus = nullptr;
  FreeValidators();
  for (TWndSize& size : Layout_) size.Restore();
}

void CValidateSupport::Deactivate()
{
  Active = false;
  FreeValidators();
}

void CValidateSupport::Activate()
{
  // The form itself is shown by whoever runs it (the dialog service).
  for (TWndSize& size : Layout_)
    if (size.Control && size.Control != Form) size.Control->setVisible(ControlTag(size.Control) == kTagShown);
  if (!FirstFocus) return;
  QWidget* first = FirstFocus;
  FirstFocus = nullptr;
  first->setFocus();
  ShowHint(first);
  // The window gets the focus only once it is active, after it shows (a
  // window manager activates it later still), and an edit that gets the
  // focus that way keeps what was selected: selected now, the text is
  // replaced by the first key typed, as after Tab.
  if (IsEditControl(first)) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(first);
    if (auto* combo = qobject_cast<QComboBox*>(first)) edit = combo->lineEdit();
    if (edit) edit->selectAll();
  }
}

void CValidateSupport::ShowHint(const QWidget* control)
{
  if (!Active || !OnHint) return;
  if (CValidBasis* v = FindValidator(control)) OnHint(*v);
}

void CValidateSupport::MarkControl(QWidget* control) { SetControlTag(control, -std::abs(ControlTag(control))); }

void CValidateSupport::UnmarkControl(QWidget* control) { SetControlTag(control, std::abs(ControlTag(control))); }

// --- Event plumbing ----------------------------------------------------------

void CValidateSupport::HookControl(QWidget* control)
{
  if (!control) return;
  auto entry = std::find_if(Hooks_.begin(), Hooks_.end(), [control](const auto& h) { return h.first == control; });
  if (entry == Hooks_.end()) {
    Hooks_.emplace_back(control, std::vector<QMetaObject::Connection>{});
    entry = Hooks_.end() - 1;
  }
  for (const auto& c : entry->second) disconnect(c);
  entry->second.clear();
  auto& connections = entry->second;
  auto changed = [this, control] { ControlChanged(control); };

  bool entered = true;
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    connections.push_back(connect(edit, &QLineEdit::textChanged, this, changed));
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // Like the platform's combo boxes, only the user's choices and typing
    // count as changes; a text set by the program does not.
    connections.push_back(connect(combo, &QComboBox::activated, this, changed));
    if (combo->lineEdit()) connections.push_back(connect(combo->lineEdit(), &QLineEdit::textEdited, this, changed));
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    connections.push_back(connect(check, &QCheckBox::clicked, this, changed));
  } else if (qobject_cast<QAbstractButton*>(control) || qobject_cast<TSpinButton*>(control) || IsPanel(control)) {
    // focus only; a panel's clicks arrive through the event filter
  } else {
    entered = false;
  }
  if (entered) control->installEventFilter(this);
  else control->removeEventFilter(this);
}

bool CValidateSupport::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() != QEvent::FocusIn && event->type() != QEvent::MouseButtonRelease)
    return QObject::eventFilter(watched, event);
  auto* control = qobject_cast<QWidget*>(watched);
  const bool hooked =
      control && std::any_of(Hooks_.begin(), Hooks_.end(), [control](const auto& h) { return h.first == control; });
  if (hooked) {
    if (event->type() == QEvent::FocusIn) {
      ControlEntered(control);
      // A refusal has put the focus back on the refusing field: the field
      // that was entered must not go on to mark its text and show a cursor.
      if (!control->hasFocus()) return true;
    } else if (IsPanel(control)) {
      ControlChanged(control);
    }
  }
  return QObject::eventFilter(watched, event);
}

void CValidateSupport::ControlChanged(QWidget* control)
{
  if (!Active) return;
  CValidBasis* v = FindValidator(control);
  if (!v) return;
  v->Touched = true;
  if (!v->WantsChange) return;
  if (std::find(InTextChanged_.begin(), InTextChanged_.end(), v) != InTextChanged_.end()) return;
  const unsigned generation = Generation_;
  bool advance = false;
  InTextChanged_.push_back(v);
  Guarded([&] { v->TextChanged(advance); });
  InTextChanged_.erase(std::find(InTextChanged_.begin(), InTextChanged_.end(), v));
  if (generation != Generation_) return;
  if (v->HintChanged) ShowHint(control);
  if (advance && generation == Generation_) FocusNext(Form, v->Control);
}

void CValidateSupport::ControlEntered(QWidget* control)
{
  if (!Active || !Form->isVisible()) return;
  // Inside a store pass the focus moves to a refusing field: that pass is
  // already storing, so the field only shows its hint.
  if (!InStorePass) {
    bool stored = true;
    Guarded([&] { stored = StoreTouched(); });
    if (!stored) return;
  }
  ShowHint(control);
}

void CValidateSupport::FocusNext(QWidget* form, QWidget* control)
{
  if (!form) return;
  QWidget* from = control ? control : form->focusWidget();
  // Tab orders compare as signed 16-bit numbers.
  const int order = from ? static_cast<int16_t>(TabOrderOf(from)) : -32769;
  QWidget* next = nullptr;
  QWidget* first = nullptr;
  int nextOrder = 0, firstOrder = 0;
  for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == from || w->isWindow() || !w->isEnabled() || w->isHidden() || !(w->focusPolicy() & Qt::TabFocus))
      continue;
    const int t = static_cast<int16_t>(TabOrderOf(w));
    if (t > order && (!next || t < nextOrder)) {
      next = w;
      nextOrder = t;
    }
    if (t < order && (!first || t < firstOrder)) {
      first = w;
      firstOrder = t;
    }
  }
  QWidget* target = next ? next : first;
  if (!target) return;
  target->setFocus(Qt::TabFocusReason);
  ShowHint(target);
}

void CValidateSupport::HintItemClicked(QWidget* item)
{
  if (!item) return;
  QPointer<QWidget> guard(item);
  MarkControl(item);
  const int command = std::abs(ControlTag(item));
  int down = 0;
  if (auto* button = qobject_cast<QToolButton*>(item)) {
    down = button->isChecked() ? 1 : 0;
    if (button->isCheckable()) button->setIcon(down ? LitlokGlyph() : QIcon());
  }
  QWidget* focused = QApplication::focusWidget();
  if (command != 0 && focused) {
    QComboBox* combo = ComboOf(focused);
    if (command < 256) {
      const QChar letter = QChar(command).toUpper();
      if (combo) {
        for (int i = 0; i < combo->count(); ++i)
          if (!combo->itemText(i).isEmpty() && combo->itemText(i).at(0).toUpper() == letter) {
            combo->setCurrentIndex(i);
            break;
          }
      } else if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
        edit->setText(QString(QChar(command)));
      }
    } else if (CValidBasis* v = FindValidator(combo ? combo : focused)) {
      Guarded([&] { v->Command(command, down); });
    }
  }
  if (guard) UnmarkControl(item);
}
