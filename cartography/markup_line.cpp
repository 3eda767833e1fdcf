/*
 * Holds one markup string and shows it: SetText stores the text and queues a repaint, and
 * paintEvent fills the background before it draws.
 */
#include "cartography/markup_line.h"

#include "core/markup_renderer.h"

#include <QPainter>

TMarkupLine::TMarkupLine(QWidget* parent, const TCanvasFont& font, int inset)
    : QWidget(parent), Font_(font), Inset_(inset)
{
}

void TMarkupLine::SetText(const std::string& text)
{
  Text_ = text;
  update();
}

void TMarkupLine::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  TCanvas canvas(painter);
  canvas.SetFont(Font_);
  DrawMarkupText(canvas, Inset_, Inset_, Text_);
}
