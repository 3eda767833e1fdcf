#pragma once
// Field validators and their manager.
//
// A validator binds one control of a form to one value of the object being
// edited: Load shows the value, Store parses the control back into the
// object (false refuses the input), GetHint gives the hint shown while the
// field has the focus, TextChanged reacts to typing (single-letter shortcuts)
// and Command to the buttons of the hint box. A validator reaches the object
// through a global of its own family (the entry horoscope of the data-entry
// form, the working star of the star editor); the framework knows no object.
//
// `CValidateSupport` owns the validators of one form. It hooks their
// controls (focus in, text, selection and click changes), stores every
// touched field again on each focus move, runs the load and store passes,
// moves the focus on, shows the focused field's hint through `OnHint`, and
// gives the form back its captured layout before the form is set up anew.
//
// Tags on a managed form (dynamic property "tag"): 16 a control to show, 32
// one to hide; `Activate` shows exactly the controls whose Tag is 16.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TSpinButton;

enum : int { kTagShown = 16, kTagHidden = 32 };

// The text of an edit, date edit or combo box; empty for other controls.
std::string GetControlText(const QWidget* control);
void SetControlText(QWidget* control, const std::string& text);
// Selects the whole text of the field while it has the focus.
void SelectControlText(QWidget* control);
// An edit (the date edit is one) or a combo box with a text of its own.
bool IsEditControl(const QWidget* control);

class CValidBasis {
public:
  explicit CValidBasis(QWidget* control);
  virtual ~CValidBasis();
  CValidBasis(const CValidBasis&) = delete;
  CValidBasis& operator=(const CValidBasis&) = delete;

  // Takes the control's text into the object; false refuses it. Most
  // validators end with their own Load, so a refused text is replaced by the
  // value the object still holds; those of dates, times and co-ordinates keep
  // the refused text and say why in Refusal.
  virtual bool Store() { return true; }
  // Runs for every validator after a complete store pass.
  virtual void Finish() {}
  // A command of the hint box (1000 + a character code); value 1 when the
  // button is down.
  virtual void Command(int /*id*/, int /*value*/) {}
  // The control's text changed; set advance when the edit completed the field.
  virtual void TextChanged(bool& advance) { advance = false; }
  // Shows the object's value; the base marks the validator touched and
  // forgets a refusal.
  virtual void Load()
  {
    Touched = true;
    Refusal.clear();
  }
  // Plain text or hint markup (core/ui/hint_panel.h).
  virtual std::string GetHint() = 0;
  // Links another validator under a role number; unknown roles are ignored.
  virtual void SetPartner(CValidBasis* /*partner*/, int /*role*/) {}

  std::string Text() const { return GetControlText(Control); }
  void SetText(const std::string& text) { SetControlText(Control, text); }
  void SelectAll() { SelectControlText(Control); }
  // The hint as the form shows it: GetHint, below the reason of a refusal.
  std::string HintText();

  QWidget* const Control;
  bool WantsChange = false;  // TextChanged runs on every change of the text
  bool Touched = false;      // stored again on every focus move; never cleared
  bool HintChanged = false;  // the hint has to be shown again
  // Why the last Store refused the text that stays in the field; empty once a
  // Store accepts or a Load shows the object's value again.
  std::string Refusal;
};

// A validator whose field steps through a list with a spin button.
class CValidSpinBasis : public CValidBasis {
public:
  CValidSpinBasis(QWidget* edit, TSpinButton* spinButton);
  ~CValidSpinBasis() override;
  // up: the previous entry; else the next.
  virtual void Spin(bool /*up*/) {}

  TSpinButton* const SpinButton;

private:
  std::vector<QMetaObject::Connection> Connections_;
};

// The recorded bounds of one control.
struct TWndSize {
  int Left = 0;
  int Top = 0;
  int Height = 0;
  int Width = 0;
  QPointer<QWidget> Control;

  void Capture(QWidget* control);
  // Moves only when both recorded values are 0 or more; always sizes; the Tag
  // becomes 16 (other bits than 16 and 32 kept) and the control is enabled.
  void Restore();
};

// The name validator on its own (the star-name field): " - maximal 40
// Buchstaben". Linked to the other name field (role 12) the two names share
// 39 characters and a tab, and the field takes that limit as its length.
class CValidName : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override { return HintPart(); }
  void SetPartner(CValidBasis* partner, int role) override;
  CValidBasis* Partner = nullptr;

  // The letters of a name alone.
  static constexpr int kLetters = 40;

protected:
  std::string HintPart();
  // The field takes this many letters, or the text it holds when that is
  // longer; what was selected stays selected.
  void TakeLetters(int letters);
};

class CValidateSupport : public QObject {
  Q_OBJECT
public:
  // Captures the bounds of every direct child control of the form and of the
  // form itself (whose place is never restored).
  explicit CValidateSupport(QWidget* form);
  ~CValidateSupport() override;

  // Takes the validator and hooks its control (and spin button). Register
  // in the order in which the fields are to be stored and loaded.
  template <class T>
  T* Register(std::unique_ptr<T> validator)
  {
    T* raw = validator.get();
    RegisterValidator(std::move(validator));
    return raw;
  }
  void RegisterValidator(std::unique_ptr<CValidBasis> validator);
  CValidBasis* FindValidator(const QWidget* control) const;
  int Count() const { return static_cast<int>(Validators_.size()); }
  CValidBasis* Validator(int index) const { return Validators_.at(static_cast<size_t>(index)).get(); }

  // Every Load in order, then active; skipped while a store pass runs.
  void LoadAll();
  // Every Store in order up to the first refusal, whose field then gets the
  // focus and shows its hint; then every Finish. False after a refusal.
  bool StoreAll();
  // Stores every touched field; at a refusal the field gets the focus and its
  // hint. No Finish.
  bool StoreTouched();
  // Frees the validators and gives every control its captured bounds and the
  // Tag 16 back; the form keeps its place. Active stays as it is.
  void Reset();
  // Inactive; the validators are freed (the form is hidden).
  void Deactivate();
  // Shows the controls whose Tag is 16 and hides the others; then focuses
  // FirstFocus, shows its hint and selects its text.
  void Activate();
  // Calls OnHint with the validator of the control, while active.
  void ShowHint(const QWidget* control);
  static void MarkControl(QWidget* control);
  static void UnmarkControl(QWidget* control);

  // The event plumbing; HookControl may be called again (it replaces the
  // manager's earlier hooks of the control).
  void HookControl(QWidget* control);
  void ControlChanged(QWidget* control);
  void ControlEntered(QWidget* control);
  // Focuses the enabled visible control of the next higher tab order (the
  // focused control's when control is null), wrapping to the lowest.
  void FocusNext(QWidget* form, QWidget* control);

  // A click on a control of the hint box: a letter command (below 256) is
  // typed into the focused edit, or selects the first entry of the focused
  // combo box that begins with it; a higher one goes to the focused field's
  // validator as a command. A toggle button shows the glyph while down.
  void HintItemClicked(QWidget* item);

  QWidget* const Form;
  bool Active = false;
  QWidget* FirstFocus = nullptr;
  std::function<void(CValidBasis&)> OnHint;
  bool InStorePass = false;
  // The validator that refused in the last store pass; null when all accepted.
  CValidBasis* LastRefusal = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FreeValidators();
  // Puts the focus on a refused field with its text marked and its hint shown.
  void FocusRefusal(QWidget* control);
  // Runs a hook; an exception of a validator is shown as an error message.
  void Guarded(const std::function<void()>& body);

  std::vector<std::unique_ptr<CValidBasis>> Validators_;
  std::vector<TWndSize> Layout_;
  std::vector<std::pair<QPointer<QWidget>, std::vector<QMetaObject::Connection>>> Hooks_;
  // Validators whose TextChanged is running: a field it rewrites itself does
  // not call it again.
  std::vector<const CValidBasis*> InTextChanged_;
  // Counts the frees of the validator list, so that a hook notices that its
  // validator went away while it ran.
  unsigned Generation_ = 0;
};
