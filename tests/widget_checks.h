#pragma once
// What a user can see of the controls of a shown window. A control counts
// when it is a field (edit, combo box, spin box), a button or a label with
// text; the parts inside a control (the edit of a spin box) go with it and
// must lie inside it. Each visible control must lie inside every parent up
// to the window, be at least its minimum size hint, and be covered by no
// sibling drawn above it.
#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

inline bool IsUserControl(const QWidget* w)
{
  if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty();
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractButton*>(w);
}

inline std::string ControlName(const QWidget* w)
{
  std::string name = w->objectName().toStdString();
  if (const auto* label = qobject_cast<const QLabel*>(w)) name += " \"" + label->text().toStdString() + "\"";
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) name += " \"" + button->text().toStdString() + "\"";
  return name.empty() ? w->metaObject()->className() : name;
}

// The faults of the visible controls below `root` (itself included) in the
// window `window`; empty when the user sees every one of them whole.
inline std::vector<std::string> HiddenControlFaults(const QWidget* root, const QWidget* window)
{
  std::vector<std::string> faults;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(const_cast<QWidget*>(root));
  for (const QWidget* w : all) {
    if (!w->isVisible() || !IsUserControl(w)) continue;
    const QWidget* owner = nullptr;  // the control this one is part of
    bool scrolled = false;           // scrolled content
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
      if (!owner && IsUserControl(a)) owner = a;
      scrolled = scrolled || qobject_cast<const QAbstractScrollArea*>(a);
    }
    const std::string name = ControlName(w);
    if (owner || scrolled) {
      // A part lies inside its control: the edit of a spin box taller than
      // the box hides the box's lower edge and its own text's.
      if (owner && !scrolled && !owner->rect().contains(QRect(w->mapTo(owner, QPoint(0, 0)), w->size())))
        faults.push_back(name + " reaches outside " + ControlName(owner) + ", the control it is part of");
      continue;
    }
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
      const QRect place(w->mapTo(a, QPoint(0, 0)), w->size());
      if (!a->rect().contains(place))
        faults.push_back(name + " reaches outside " + ControlName(a));
      if (a == window) break;
    }
    const QSize least = w->minimumSizeHint();
    if (w->width() < least.width() || w->height() < least.height())
      faults.push_back(name + " is " + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                       ", less than its minimum " + std::to_string(least.width()) + "x" +
                       std::to_string(least.height()));
    if (!w->parentWidget()) continue;
    // Siblings later in the child list are drawn above.
    const QObjectList& siblings = w->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
      const auto* s = qobject_cast<const QWidget*>(siblings[i]);
      if (s && s->isVisible() && s->geometry().intersects(w->geometry()))
        faults.push_back(name + " is covered by " + ControlName(s));
    }
  }
  return faults;
}

// Clicks a control where the user sees it: the click goes to whatever lies
// on top at the control's centre in its window; returns that widget.
inline QWidget* ClickAtCentre(QWidget* control)
{
  QWidget* window = control->window();
  const QPoint centre = control->mapTo(window, control->rect().center());
  QWidget* hit = window->childAt(centre);
  if (hit) QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, centre));
  return hit;
}

// Shows a window as its modal loop would and makes it the active one, so
// that clicks and keys go where a user's would; false when it never became
// active.
inline bool ShowActive(QWidget* window)
{
  window->show();
  window->activateWindow();
  const bool active = QTest::qWaitForWindowActive(window);
  QApplication::processEvents();
  return active;
}

// The user clicks into a field, types the text over what it holds and
// leaves the field with Tab; false when the click did not reach the field.
inline bool TypeIntoField(QWidget* field, const QString& text)
{
  if (ClickAtCentre(field) != field || QApplication::focusWidget() != field) return false;
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Tab);
  return true;
}

// The program's font at a larger size while the object lives, as a user who
// chose larger fonts has it; windows made meanwhile take it.
class TPointSizeScope {
public:
  explicit TPointSizeScope(int points) : Saved_(QApplication::font())
  {
    QFont font = Saved_;
    font.setPointSize(points);
    QApplication::setFont(font);
  }
  ~TPointSizeScope() { QApplication::setFont(Saved_); }
  TPointSizeScope(const TPointSizeScope&) = delete;
  TPointSizeScope& operator=(const TPointSizeScope&) = delete;

private:
  QFont Saved_;
};
