/*
 * Two dialog controls: a field that paints its own ground, frames and content, and a list that
 * reports changes of its row. The field's setters store a value and ask for a repaint; in the
 * list, user input and SelectItem both lead to Change, which records the row before it calls
 * OnChange.
 */
#include "core/ui/small_controls.h"

#include <QPainter>

TGraphEdit::TGraphEdit(QWidget* parent) : QWidget(parent), Color_(palette().color(QPalette::Base)) {}

void TGraphEdit::SetText(const QString& text)
{
  if (text == Text_) return;
  Text_ = text;
  update();
}

void TGraphEdit::SetCtl3d(bool on)
{
  Ctl3d_ = on;
  update();
}

void TGraphEdit::SetBorderStyle(TBorderStyle style)
{
  BorderStyle_ = style;
  update();
}

void TGraphEdit::SetColor(const QColor& colour)
{
  Color_ = colour;
  update();
}

void TGraphEdit::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // The fill leaves out the last column and row; either frame, when on, covers that strip.
  p.fillRect(QRect(0, 0, width() - 1, height() - 1), Color_);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::SolidLine));
  QRect r = rect();
  if (Ctl3d_) {
    // Sunken: shadow above and left, light below and right.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
  if (BorderStyle_ == bsSingle) {
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen makes drawRect cover one pixel more each way: 99 wide paints 100.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  p.setPen(palette().color(QPalette::WindowText));
  if (OnPaint) OnPaint(*this, p);
  else p.drawText(QRect(2, 2, width() - 4, height() - 4), Qt::AlignLeft | Qt::AlignTop, Text_);
}

// ---------------------------------------------------------------------------

TExtListBox::TExtListBox(QWidget* parent) : QListWidget(parent) {}

int TExtListBox::SelectItem(int index)
{
  const int before = currentRow();
  if (index != before) {
    setCurrentRow(index);
    // Row 99 asked of an empty list leaves the row at -1, so Change does not run.
    if (currentRow() != before) Change();
  }
  return currentRow();
}

void TExtListBox::Change()
{
  LastIndex_ = currentRow();
  if (OnChange) OnChange(this);
}

void TExtListBox::Click()
{
  if (currentRow() != LastIndex_) Change();
}

void TExtListBox::mousePressEvent(QMouseEvent* event)
{
  // The base class moves the current row first; Click would otherwise compare the old one.
  QListWidget::mousePressEvent(event);
  Click();
}

void TExtListBox::keyPressEvent(QKeyEvent* event)
{
  QListWidget::keyPressEvent(event);
  Click();
}
