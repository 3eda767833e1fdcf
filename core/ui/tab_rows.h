#pragma once
// The tabs of a notebook in rows of a fixed number, each row as wide as the
// notebook, the row of the current page next to the page: the notebooks of
// the dialogs that give their tabs so many per row. The notebook's own tab
// bar is hidden; the rows take its place above it and switch its pages.

#include <QRect>
#include <QWidget>

class QTabWidget;

class TTabRows : public QWidget {
public:
  TTabRows(QTabWidget* pages, int perRow, QWidget* parent = nullptr);

  int RowCount() const;
  // Where the tab of a page stands in this widget.
  QRect TabRect(int page) const;
  int TabAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

private:
  int RowHeight() const;
  int TabWidth() const;
  // The widest text of a tab with its frame.
  int TabNeeds() const;

  QTabWidget* Pages_;
  int PerRow_;
};
