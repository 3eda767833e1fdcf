#include "details/notes_splitter.h"

#include <QMouseEvent>
#include <QSplitterHandle>

namespace {

class TNotesSplitHandle : public QSplitterHandle {
public:
  explicit TNotesSplitHandle(TNotesSplitter* parent) : QSplitterHandle(Qt::Vertical, parent), Splitter_(parent) {}

protected:
  void mouseMoveEvent(QMouseEvent* event) override
  {
    if (event->buttons() & Qt::LeftButton) Splitter_->DragTo(event->globalPosition().toPoint());
  }

private:
  TNotesSplitter* Splitter_;
};

}  // namespace

TNotesSplitter::TNotesSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent)
{
  // The memos follow the mouse at once; no rubber band to place on release.
  setOpaqueResize(true);
}

bool TNotesSplitter::DragTo(const QPoint& global)
{
  const QPoint at = mapFromGlobal(global);
  // The splitter holds exactly the two memos and the bar between them.
  if (count() < 2 || !rect().contains(at)) return false;
  moveSplitter(at.y(), 1);
  return true;
}

QSplitterHandle* TNotesSplitter::createHandle() { return new TNotesSplitHandle(this); }
