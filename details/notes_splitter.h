#pragma once
// The splitter between the header memo and the notes memo: the header is as
// high as the mouse stands below its top while the bar is dragged over the
// two memos or the bar; a drag anywhere else leaves the sizes as they are.

#include <QSplitter>

class TNotesSplitter : public QSplitter {
public:
  explicit TNotesSplitter(QWidget* parent = nullptr);
  // Follows a drag of the bar to the point (global coordinates); false when
  // the point is outside the memos and the bar and nothing changed.
  bool DragTo(const QPoint& global);

protected:
  QSplitterHandle* createHandle() override;
};
