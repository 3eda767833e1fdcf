/*
 * Paints the small tool-button pictures with QPainter calls instead of loading images. LgfToolIcon
 * sets up a transparent pixmap and a dark default pen, then hands the painter to the function for
 * the wanted kind. These functions paint from back to front in the pixel coordinates of a 20 x 20
 * square. They may leave pen and brush changed, since a painter serves one picture and is then
 * done.
 */
#include "timegraph/lgf_tool_icons.h"

#include "core/ui/tool_button_row.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kWheelFill(255, 250, 235);

// The six spokes stand 60 degrees apart and run from the inner circle to the rim; with r = 7 that
// is from 3.85 to 7. The outline uses the caller's pen, and the fill stays set afterwards.
void Wheel(QPainter& p, QPointF c, double r)
{
  p.setBrush(kWheelFill);
  p.drawEllipse(c, r, r);
  p.drawEllipse(c, r * 0.55, r * 0.55);
  for (int i = 0; i < 6; ++i) {
    const double a = i * M_PI / 3;
    p.drawLine(QPointF(c.x() + std::cos(a) * r * 0.55, c.y() + std::sin(a) * r * 0.55),
               QPointF(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r));
  }
}

// Angles run counter-clockwise from the right. The sine is subtracted because y grows downwards:
// 90 degrees on a radius of 8.5 around (10, 10) gives (10, 1.5), the top.
QPointF OnCircle(QPointF c, double r, double degrees)
{
  const double a = degrees * M_PI / 180;
  return {c.x() + std::cos(a) * r, c.y() - std::sin(a) * r};
}

void Sheet(QPainter& p, QRectF r)
{
  p.setBrush(kPaper);
  p.drawRect(r);
}

void Print(QPainter& p)
{
  // The order makes the depth: the body partly covers the upper sheet, and the lower sheet covers
  // the body.
  Sheet(p, QRectF(5.5, 1.5, 9, 7));
  p.setBrush(QColor(200, 200, 200));
  p.drawRoundedRect(QRectF(1.5, 7.5, 17, 7), 1.5, 1.5);
  Sheet(p, QRectF(5.5, 12.5, 9, 6));
  p.drawLine(QPointF(7, 15), QPointF(13, 15));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 150, 0));
  p.drawEllipse(QPointF(15.5, 10), 1, 1);
}

// A disk with a curve on its label: the graph saved as a picture.
void SaveMetafile(QPainter& p)
{
  QPainterPath disk;
  disk.moveTo(1.5, 1.5);
  disk.lineTo(16, 1.5);
  disk.lineTo(18.5, 4);
  disk.lineTo(18.5, 18.5);
  disk.lineTo(1.5, 18.5);
  disk.closeSubpath();
  p.setBrush(QColor(60, 90, 160));
  p.drawPath(disk);
  Sheet(p, QRectF(4.5, 1.5, 11, 8));
  p.setBrush(QColor(190, 190, 190));
  p.drawRect(QRectF(5.5, 12.5, 9, 6));
  p.setPen(QPen(QColor(200, 0, 0), 1.2));
  QPainterPath curve;
  curve.moveTo(5.5, 7.5);
  curve.cubicTo(8, 1.5, 10, 9, 14.5, 3.5);
  // Without this the open curve would be filled with the grey brush set above.
  p.setBrush(Qt::NoBrush);
  p.drawPath(curve);
}

void Copy(QPainter& p)
{
  Sheet(p, QRectF(2.5, 1.5, 10, 12));
  // Drawn second, so its white fill hides a corner of the first sheet.
  Sheet(p, QRectF(7.5, 6.5, 10, 12));
  for (double y = 10; y <= 16; y += 3) p.drawLine(QPointF(9.5, y), QPointF(15.5, y));
}

// Three sliders.
void Options(QPainter& p)
{
  // Centres of the knobs in x, for the rails at y = 4, 10 and 16.
  const double knobs[] = {6, 13, 9};
  for (int i = 0; i < 3; ++i) {
    const double y = 4 + i * 6;
    p.drawLine(QPointF(2, y), QPointF(18, y));
    p.setBrush(QColor(60, 90, 160));
    p.drawRect(QRectF(knobs[i] - 1.5, y - 2.5, 3, 5));
  }
}

// A small window showing a chart wheel.
void SideWindow(QPainter& p)
{
  p.setBrush(kPaper);
  p.drawRect(QRectF(1.5, 1.5, 17, 17));
  p.setBrush(QColor(60, 90, 160));
  p.drawRect(QRectF(1.5, 1.5, 17, 3.5));
  Wheel(p, {10, 11.8}, 5.8);
}

// A ringed planet.
void Planets(QPainter& p)
{
  p.setBrush(QColor(230, 170, 60));
  p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
  // The ring is a flat ellipse in a system turned by 20 degrees around the planet's centre.
  // restore() puts the coordinates back, so the chord below is placed in picture pixels again.
  p.save();
  p.translate(10, 10);
  p.rotate(-20);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(120, 70, 20), 1.4));
  p.drawEllipse(QPointF(0, 0), 9, 3);
  p.restore();
  // The front of the planet covers the back of the ring.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 170, 60));
  // Qt counts these angles in sixteenths of a degree: from 20 degrees over 140 to 160, the upper
  // part of the disk painted before.
  p.drawChord(QRectF(4.5, 4.5, 11, 11), 20 * 16, 140 * 16);
}

void Stop(QPainter& p)
{
  QPolygonF octagon;
  // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right.
  for (int i = 0; i < 8; ++i) octagon << OnCircle({10, 10}, 8.6, 22.5 + i * 45);
  p.setBrush(QColor(200, 30, 30));
  p.setPen(QPen(QColor(120, 0, 0), 1));
  p.drawPolygon(octagon);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5, 8.5, 10, 3));
}

// Four arrows into the corners.
void FullScreen(QPainter& p)
{
  p.setPen(QPen(kInk, 1.6));
  const QPointF corners[] = {{2, 2}, {18, 2}, {18, 18}, {2, 18}};
  for (const QPointF& c : corners) {
    // Both signs point to the middle: from (18, 2) the diagonal runs to (12, 8).
    const double dx = c.x() < 10 ? 1 : -1, dy = c.y() < 10 ? 1 : -1;
    p.drawLine(c, QPointF(c.x() + 6 * dx, c.y() + 6 * dy));
    p.drawLine(c, QPointF(c.x() + 5 * dx, c.y()));
    p.drawLine(c, QPointF(c.x(), c.y() + 5 * dy));
  }
}

// Two rings; the aspect line joins a point of the inner ring to one of the outer.
void MixedAspects(QPainter& p)
{
  const QPointF c(10, 10);
  p.setBrush(kWheelFill);
  p.drawEllipse(c, 8.5, 8.5);
  p.drawEllipse(c, 4.5, 4.5);
  p.setPen(QPen(QColor(200, 0, 0), 1.5));
  p.drawLine(OnCircle(c, 4.5, 200), OnCircle(c, 8.5, 40));
  p.setPen(QPen(QColor(0, 0, 200), 1.5));
  p.drawLine(OnCircle(c, 4.5, 300), OnCircle(c, 8.5, 120));
}

// Aspect lines between points of the outer ring only.
void OuterAspects(QPainter& p)
{
  const QPointF c(10, 10);
  p.setBrush(kWheelFill);
  p.drawEllipse(c, 8.5, 8.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.drawEllipse(c, 4.5, 4.5);
  p.setPen(QPen(QColor(200, 0, 0), 1.5));
  // The angles 30, 150 and 270 are 120 degrees apart, so the three lines close to an equal-sided
  // triangle.
  p.drawLine(OnCircle(c, 8.5, 30), OnCircle(c, 8.5, 150));
  p.setPen(QPen(QColor(0, 0, 200), 1.5));
  p.drawLine(OnCircle(c, 8.5, 150), OnCircle(c, 8.5, 270));
  p.drawLine(OnCircle(c, 8.5, 270), OnCircle(c, 8.5, 30));
}

// A wheel and a brush: how the chart is drawn.
void ChartLayout(QPainter& p)
{
  Wheel(p, {8.5, 8.5}, 7);
  p.setPen(QPen(QColor(120, 70, 20), 2.2));
  p.drawLine(QPointF(18.5, 9.5), QPointF(12.5, 15.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 140, 0));
  QPolygonF tip;
  tip << QPointF(13.5, 14.5) << QPointF(11.5, 12.5) << QPointF(9, 19) << QPointF(10.5, 19.5) << QPointF(14.5, 16.5);
  p.drawPolygon(tip);
}

}  // namespace

QIcon LgfToolIcon(TLgfIcon kind)
{
  QPixmap pixmap(kLgfIconSize, kLgfIconSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.2));
  switch (kind) {
    case TLgfIcon::Print: Print(p); break;
    case TLgfIcon::SaveMetafile: SaveMetafile(p); break;
    case TLgfIcon::Copy: Copy(p); break;
    case TLgfIcon::Options: Options(p); break;
    case TLgfIcon::SideWindow: SideWindow(p); break;
    case TLgfIcon::Planets: Planets(p); break;
    case TLgfIcon::Stop: Stop(p); break;
    case TLgfIcon::Help: PaintHelpPicture(p); break;
    case TLgfIcon::FullScreen: FullScreen(p); break;
    case TLgfIcon::MixedAspects: MixedAspects(p); break;
    case TLgfIcon::OuterAspects: OuterAspects(p); break;
    case TLgfIcon::ChartLayout: ChartLayout(p); break;
  }
  // The painter has to finish with the pixmap before the icon takes it.
  p.end();
  return QIcon(pixmap);
}
