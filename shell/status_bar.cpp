/*
 * Splits the bar into the hint panel on the left and the clock panel on the right, and paints the
 * clock's markup. SetClockWidth and a resize both end in Layout, which gives the clock its width
 * first, the hint panel the rest, and then places the gauge. Measuring and painting set the same
 * font and colour flags, so a width from MeasureText matches what paintEvent draws. Those flags
 * live in the shared MarkupDrawFlags, set before a draw and put back to 0 after it.
 */
#include "shell/status_bar.h"

#include "core/canvas.h"
#include "core/markup.h"
#include "core/markup_renderer.h"

#include <QFontInfo>
#include <QPainter>
#include <QProgressBar>

namespace {

// The canvas font of a widget's font.
TCanvasFont CanvasFontOf(const QWidget& widget)
{
  TCanvasFont f;
  f.Name = widget.font().family().toStdString();
  // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() is -1.
  f.Height = -QFontInfo(widget.font()).pixelSize();
  return f;
}

// The part of a status panel inside its sunken frame.
constexpr int kFrame = 1;

}  // namespace

TClockPaintBox::TClockPaintBox(QWidget* parent) : QWidget(parent) { setObjectName("PaintBox1"); }

void TClockPaintBox::SetText(const std::string& markup)
{
  Text_ = markup;
  update();
}

int TClockPaintBox::MeasureText(const std::string& markup) const
{
  TCanvas canvas(*this, TCanvas::kMeasureOnly);
  canvas.SetFont(CanvasFontOf(*this));
  MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
  const int width = DrawMarkupText(canvas, -1, -1, markup);
  MarkupDrawFlags = 0;
  return width;
}

void TClockPaintBox::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  TCanvas canvas(painter);
  canvas.SetFont(CanvasFontOf(*this));
  MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
  DrawMarkupText(canvas, 1, 1, Text_);
  MarkupDrawFlags = 0;
}

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent)
{
  setObjectName("pnStatusBar");
  pnHint = new QLabel(this);
  pnHint->setObjectName("pnHint");
  pnHint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnHint->setIndent(0);
  pnHint->setTextFormat(Qt::PlainText);
  Gauge = new QProgressBar(pnHint);
  Gauge->setObjectName("Gauge");
  Gauge->setRange(0, 100);
  Gauge->setTextVisible(true);
  Gauge->setAlignment(Qt::AlignCenter);
  QPalette gaugePalette = Gauge->palette();
  gaugePalette.setColor(QPalette::Highlight, Qt::blue);
  gaugePalette.setColor(QPalette::Base, gaugePalette.color(QPalette::Button));
  Gauge->setPalette(gaugePalette);
  // PlaceGauge keeps this width and recomputes the height.
  Gauge->resize(177, Gauge->height());
  Gauge->hide();
  Panel3 = new QWidget(this);
  Panel3->setObjectName("Panel3");
  PaintBox1 = new TClockPaintBox(Panel3);
  // The bar keeps its 19 pixels unless the font needs more.
  setFixedHeight(std::max(19, fontMetrics().height() + 4));
}

void TStatusBar::SetClockWidth(int width)
{
  ClockWidth_ = std::max(0, width);
  Layout();
}

void TStatusBar::PlaceGauge()
{
  const int h = std::max(1, pnHint->height() - 2 * kFrame);
  // In a hint panel 400 wide the gauge starts at 400 - 1 - 177 = 222, which leaves the frame's
  // last column free.
  Gauge->setGeometry(pnHint->width() - kFrame - Gauge->width(), kFrame, Gauge->width(), h);
}

void TStatusBar::resizeEvent(QResizeEvent*) { Layout(); }

void TStatusBar::Layout()
{
  const int w = width();
  // A clock wider than the bar is cut to it, so the hint panel's width does not go below 0.
  const int clock = std::min(ClockWidth_, w);
  pnHint->setGeometry(0, 0, w - clock, height());
  Panel3->setGeometry(w - clock, 0, clock, height());
  Panel3->setVisible(clock > 0);
  PaintBox1->setGeometry(0, 0, clock, height());
  PlaceGauge();
}
