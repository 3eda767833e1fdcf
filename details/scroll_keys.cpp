/*
 * Turns scrolling keys into scroll bar movements and provides a way to catch them. A zero-sized
 * widget receives the key presses and passes the key code to its callback, whose answer decides
 * whether the event is accepted. ScrollPageByKey gives the same kind of answer for a scroll box,
 * after choosing between paging by column and paging vertically from the layout and the paint box
 * width. OnWidgetEvent stands apart and watches one event type on a widget.
 */
#include "details/scroll_keys.h"

#include "core/list_columns.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

class TEventFilter : public QObject {
public:
  TEventFilter(QObject* parent, int type, std::function<void(QEvent&)> action)
      : QObject(parent), Type_(type), Action_(std::move(action))
  {
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override
  {
    if (event->type() == Type_) Action_(*event);
    return false;
  }

private:
  int Type_;
  std::function<void(QEvent&)> Action_;
};

void MoveBar(QScrollBar* bar, int value) { bar->setValue(std::clamp(value, 0, bar->maximum())); }

}  // namespace

bool ScrollPageByKey(QScrollArea& box, int key, int pageHeight, const TListLayout* columns)
{
  QScrollBar* h = box.horizontalScrollBar();
  QScrollBar* v = box.verticalScrollBar();
  const QWidget* paintBox = box.widget();
  // Newspaper columns: the paint box is exactly the columns side by side.
  const int pitch = columns ? columns->ColumnWidth + kListColumnGap : 0;
  const bool inColumns = columns && paintBox && pitch > 0 && columns->ColumnCount > 0 && h->maximum() > 0 &&
                         pitch * columns->ColumnCount == paintBox->width() + 4;
  // The added tenth lets a position slightly short of a column start count as that column: with a
  // pitch of 200, a bar at 185 gives column 1 and one at 175 gives column 0.
  const int column = inColumns ? static_cast<int>(std::trunc(h->value() / static_cast<double>(pitch) + 0.1)) : 0;
  switch (key) {
  case Qt::Key_PageUp:
    if (inColumns) {
      // In the first column the target would be negative, so the bar stays, yet the key still
      // counts as taken.
      if ((column - 1) * pitch >= 0) MoveBar(h, (column - 1) * pitch);
    } else if (v->maximum() > 0 && v->value() > 0) {
      MoveBar(v, v->value() - pageHeight);
    }
    return true;
  case Qt::Key_PageDown:
    if (inColumns) {
      if ((column + 1) * pitch < paintBox->width()) MoveBar(h, (column + 1) * pitch);
    } else if (v->maximum() > 0) {
      MoveBar(v, v->value() + pageHeight);
    }
    return true;
  case Qt::Key_Left: MoveBar(h, h->value() - h->singleStep()); return true;
  case Qt::Key_Right: MoveBar(h, h->value() + h->singleStep()); return true;
  case Qt::Key_Up: MoveBar(v, v->value() - v->singleStep()); return true;
  case Qt::Key_Down: MoveBar(v, v->value() + v->singleStep()); return true;
  default: return false;
  }
}

void OnWidgetEvent(QWidget* widget, int type, std::function<void(QEvent&)> action)
{
  // The widget is the filter's parent and deletes it, so the pointer need not be kept.
  widget->installEventFilter(new TEventFilter(widget, type, std::move(action)));
}

TScrollKeyTarget::TScrollKeyTarget(QWidget* parent) : QWidget(parent)
{
  setObjectName("Dummy");
  // Only the window gives it the focus; the tab key passes it by.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 0, 0);
}

void TScrollKeyTarget::keyPressEvent(QKeyEvent* event)
{
  // An ignored key event goes on to the parent widget.
  if (OnKey && OnKey(event->key())) event->accept();
  else event->ignore();
}
