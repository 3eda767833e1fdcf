#pragma once
// Helpers that dialogs call when they are created, and small helpers for
// groups of radio buttons.
//
// Qt widgets have no help context, tag or tab-order number of their own; the
// dynamic properties "helpContext" (int), "tag" (int), "autoSize" (bool),
// "tabOrder" (int) and, on panels, "caption" (string) stand for them. A child
// without "tabOrder" has its place among its parent's child widgets.

class QDialogButtonBox;
class QLabel;
class QObject;
class QWidget;

// The "tag" of a control; 0 when it has none.
int ControlTag(const QObject* control);
void SetControlTag(QObject* control, int tag);

// Help context 1 when the form has none, then AdjustDialogControls and
// FitWidthToCaption.
void PrepareDialog(QWidget* form);
// The width a window needs to show its caption whole in a title bar: the
// caption in bold beside the window's icon and the three buttons a desktop
// may draw there.
int CaptionWidth(const QWidget& window);
// Keeps a window at least as wide as its caption needs, whenever it is shown
// or its caption or font changes; a child window inside another is left as
// it is.
void FitWidthToCaption(QWidget* window);
// Labels marked "autoSize" are sized anew for their font; line edits (not
// those inside a spin box or a combo box) get the height of their font + 10
// pixels; tool buttons with the tag -1000 become
// context-help buttons.
void AdjustDialogControls(QWidget* form);
// The form and each of its direct child widgets get the help context.
void SetHelpContextAll(QWidget* form, int helpContext);
// The help context of a widget: its own, else that of the nearest parent with one.
int HelpContextOf(const QWidget* widget);

int TabOrderOf(const QWidget* widget);
// The tab order of an entry form by position: the visible tab-stop children
// right of the hint box's left edge first, then the others; within each
// group the smaller top first, then the smaller left; equal places keep
// their order. Sets "tabOrder" and the focus chain.
void SortTabOrderByPosition(QWidget* form, const QWidget* hintBox);
void CheckRadioByTabOrder(QWidget* group, int n);
// The tab order of the first checked radio button; 0 when none is checked.
int GetCheckedRadioTabOrder(const QWidget* group);
QWidget* FindControlByTabOrder(const QWidget* group, int n);
// Each panel of the form (a plain QFrame with a "caption") becomes as wide as
// its caption set in the label with the panel's font.
void FitPanelsToText(QWidget* form, QLabel* label);

// The OK and Abbrechen buttons of a dialog ("OKBtn", "CancelBtn"), with the
// captions of every other dialog of the program.
QDialogButtonBox* OkCancelButtons(QWidget* parent = nullptr);
