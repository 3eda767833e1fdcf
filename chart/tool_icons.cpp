/*
 * Draws the tool bar pictures in code instead of loading image files. ChartToolIcon looks a button
 * name up in the table of Pictures, gets a drawing function and runs it on a transparent pixmap.
 * The drawing functions share small helpers for rings, letters, arrows and astrological glyphs,
 * and each sets the pen and brush it needs, because the painter keeps whatever the step before
 * left in it.
 */
#include "chart/tool_icons.h"

#include "core/astro_font.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace {

// Many pictures use fixed coordinates, up to 24 in Points, beside those worked out from S. Another
// icon size needs these numbers changed too.
constexpr int S = kToolIconSize;
const QColor kInk(40, 40, 40);
const QColor kRed(200, 30, 30);
const QColor kBlue(30, 70, 200);
const QColor kPaper(250, 250, 245);

// Point codes of the glyphs the pictures show.
constexpr int kSun = 1, kMoon = 2, kMercury = 3, kVenus = 4;

// The family and character the chart draws a point with.
TResolvedGlyph PointGlyph(int code)
{
  // The symbol font chosen in the parameters comes first. The built-in symbol table serves when
  // there are no parameters, no such font, or no character in it for this point.
  const CParameter* p = Parameter();
  if (const CAstroFont* map = p ? SymbolFontOf(*p) : nullptr) {
    TResolvedGlyph g = map->ResolveGlyph(map->GlyphFor(26, static_cast<uint8_t>(code)));
    if (g.Char != 0) return g;
  }
  if (const TSymbolEntry* e = FindSymbol(kSymbolPoint, code))
    return {QString::fromLatin1(SymbolFontFamily(e->Font)), e->CodePoint};
  return {};
}

void Glyph(QPainter& p, const QRectF& box, int code, int pixels, const QColor& colour = kInk)
{
  const TResolvedGlyph g = PointGlyph(code);
  // A point found in neither source leaves its place in the picture empty.
  if (g.Char == 0) return;
  QFont font(g.Family);
  font.setPixelSize(pixels);
  p.setFont(font);
  p.setPen(colour);
  // Going through UCS-4 also handles a code point above 0xFFFF, which a single QChar could not
  // hold.
  const char32_t ch = g.Char;
  p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&ch, 1));
}

void Letters(QPainter& p, const QRectF& box, const QString& text, int pixels, const QColor& colour = kInk)
{
  QFont font("DejaVu Sans");
  font.setPixelSize(pixels);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, text);
}

void Ring(QPainter& p, double radius = 10.5)
{
  p.setPen(QPen(kInk, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(S / 2.0, S / 2.0), radius, radius);
}

QPointF OnRing(double degrees, double radius)
{
  // Degrees run counterclockwise from the right, as in Qt's arcs and pies. The sine is subtracted
  // because y grows downward, so 90 lies above the centre.
  const double a = degrees * std::numbers::pi / 180;
  return {S / 2.0 + radius * std::cos(a), S / 2.0 - radius * std::sin(a)};
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
  p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  // Without a length there is no direction, and the division below would be by zero.
  if (length == 0) return;
  // u points along the arrow and n across it. For an arrow from (3, 8) to (21, 8) the barbs end at
  // (17, 11) and (17, 5).
  const QPointF u = d / length, n(-u.y(), u.x());
  p.drawLine(to, to - 4 * u + 3 * n);
  p.drawLine(to, to - 4 * u - 3 * n);
}

// A derived chart: the ring of the radix with what it is derived by.
void Derived(QPainter& p, const std::function<void(QPainter&)>& inside)
{
  Ring(p);
  inside(p);
}

void Printer(QPainter& p)
{
  // Painted from back to front: the body covers the lower edge of the upper sheet, and the lower
  // sheet lies over the body.
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawRect(QRectF(7, 2.5, 10, 7));
  p.setBrush(QColor(170, 170, 170));
  p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(6.5, 14.5, 11, 7));
  p.drawLine(QPointF(8.5, 17), QPointF(15.5, 17));
  p.drawLine(QPointF(8.5, 19.5), QPointF(13.5, 19.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 170, 60));
  p.drawEllipse(QPointF(18.5, 11.5), 1.2, 1.2);
}

void FullScreen(QPainter& p)
{
  p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::SquareCap));
  const double a = 3, b = S - 3, l = 6;
  for (const QPointF& c : {QPointF(a, a), QPointF(b, a), QPointF(a, b), QPointF(b, b)}) {
    // Both strokes of a corner run towards the middle: from the top right one goes left and the
    // other down. The exact comparison holds because the corners are copies of a and b.
    const double sx = c.x() == a ? 1 : -1, sy = c.y() == a ? 1 : -1;
    p.drawLine(c, c + QPointF(sx * l, 0));
    p.drawLine(c, c + QPointF(0, sy * l));
  }
  p.setPen(QPen(kInk, 1));
  p.drawEllipse(QPointF(S / 2.0, S / 2.0), 4.5, 4.5);
}

void Document(QPainter& p)
{
  QPainterPath page;
  page.moveTo(5, 2);
  page.lineTo(15, 2);
  page.lineTo(19, 6);
  page.lineTo(19, 22);
  page.lineTo(5, 22);
  page.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawPath(page);
  p.drawLine(QPointF(15, 2), QPointF(15, 6));
  p.drawLine(QPointF(15, 6), QPointF(19, 6));
  // A small chart above the lines of the list.
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(10.5, 8.5), 3.5, 3.5);
  p.setPen(QPen(kBlue, 1.2));
  for (const double y : {14.5, 17.0, 19.5}) p.drawLine(QPointF(7.5, y), QPointF(16.5, y));
}

void AspectLines(QPainter& p)
{
  Ring(p);
  const double r = 10;
  // The red line is a diameter, an opposition. The blue lines join points 120 degrees apart and
  // close a triangle of trines.
  p.setPen(QPen(kRed, 1.4));
  p.drawLine(OnRing(100, r), OnRing(280, r));
  p.setPen(QPen(kBlue, 1.4));
  p.drawLine(OnRing(100, r), OnRing(220, r));
  p.drawLine(OnRing(220, r), OnRing(340, r));
  p.drawLine(OnRing(340, r), OnRing(100, r));
}

// An aspect line with the orb around its ends.
void Orbs(QPainter& p)
{
  Ring(p);
  const double r = 10;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 200, 60, 200));
  const QRectF disc(S / 2.0 - r, S / 2.0 - r, 2 * r, 2 * r);
  // Qt counts pie angles in sixteenths of a degree. Each wedge spans 36 degrees centred on an end
  // of the line, here from 132 to 168, so it starts at 2112 and spans 576.
  p.drawPie(disc, (150 - 18) * 16, 36 * 16);
  p.drawPie(disc, (30 - 18) * 16, 36 * 16);
  p.setPen(QPen(kBlue, 1.5));
  p.drawLine(OnRing(150, r), OnRing(30, r));
  Letters(p, QRectF(0, 11, S, 12), QString::fromUtf8("°"), 14);
}

void Points(QPainter& p)
{
  const int codes[] = {kSun, kMoon, kMercury, kVenus};
  // Two columns and two rows of 12 pixel cells: the third point, i = 2, falls in column 0 of row
  // 1.
  for (int i = 0; i < 4; ++i) Glyph(p, QRectF((i % 2) * 12, (i / 2) * 12, 12, 12), codes[i], 11);
}

void SideBySide(QPainter& p)
{
  p.setPen(QPen(kInk, 1.3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
  p.drawEllipse(QRectF(11.5, 11.5, 11, 11));
}

void Inside(QPainter& p)
{
  Ring(p);
  Ring(p, 6);
  p.setPen(QPen(kInk, 1));
  for (int a = 0; a < 360; a += 30) p.drawLine(OnRing(a, 6), OnRing(a, 10.5));
}

void Exchange(QPainter& p)
{
  Arrow(p, QPointF(3, 8), QPointF(21, 8), kInk);
  Arrow(p, QPointF(21, 16), QPointF(3, 16), kRed);
}

void SolarArc(QPainter& p)
{
  Glyph(p, QRectF(4, 7, 16, 16), kSun, 13);
  p.setPen(QPen(kRed, 1.5));
  p.setBrush(Qt::NoBrush);
  const QRectF arc(2.5, 2.5, 19, 19);
  // Runs counterclockwise from 30 to 150 degrees, over the top of the glyph.
  p.drawArc(arc, 30 * 16, 120 * 16);
  // The arrowhead sits at the arc's start on the right. The arc's box has its centre at 12 and a
  // radius of 9.5, so this point meets it only while S / 2 is 12.
  const QPointF end = OnRing(30, 9.5);
  p.drawLine(end, end + QPointF(-4, -1));
  p.drawLine(end, end + QPointF(0, -4.5));
}

using TPainterFn = std::function<void(QPainter&)>;

const std::map<QString, TPainterFn>& Pictures()
{
  // Built on the first call and kept, so iterators into it stay valid. Keys must match the button
  // names exactly, including case.
  static const std::map<QString, TPainterFn> pictures = {
      {"sbTransit", [](QPainter& p) { Derived(p, [](QPainter& q) { Letters(q, QRectF(0, 0, S, S), "T", 12); }); }},
      {"sbSekundaer", [](QPainter& p) { Derived(p, [](QPainter& q) { Letters(q, QRectF(0, 0, S, S), "S", 12); }); }},
      {"sbSolar", [](QPainter& p) { Derived(p, [](QPainter& q) { Glyph(q, QRectF(0, 0, S, S), kSun, 14); }); }},
      {"sbLunar", [](QPainter& p) { Derived(p, [](QPainter& q) { Glyph(q, QRectF(0, 0, S, S), kMoon, 14); }); }},
      {"sbSonnenbogen", SolarArc},
      {"sbGraddir",
       [](QPainter& p) { Derived(p, [](QPainter& q) { Letters(q, QRectF(0, 0, S, S), QString::fromUtf8("1°"), 9); }); }},
      {"sbPrimaer", [](QPainter& p) { Derived(p, [](QPainter& q) { Letters(q, QRectF(0, 0, S, S), "P", 12); }); }},
      {"sbTransitSolar",
       [](QPainter& p) {
         Derived(p, [](QPainter& q) {
           Glyph(q, QRectF(3, 4, 10, 16), kSun, 9);
           Letters(q, QRectF(11, 4, 10, 16), "T", 9);
         });
       }},
      {"sbDruck", Printer},
      {"sbDruck1", Printer},
      {"sbVollbild", FullScreen},
      {"sbWord", Document},
      {"sbAspekte", AspectLines},
      {"sbAspOrb", Orbs},
      {"sbPlaneten", Points},
      {"sbPlaneten1", Points},
      {"sbNeben", SideBySide},
      {"sbDoppel", Inside},
      {"sbTausch", Exchange},
      {"sbHelp", [](QPainter& p) { Letters(p, QRectF(0, 0, S, S), "?", 17, kBlue); }},
      {"sbHelp1", [](QPainter& p) { Letters(p, QRectF(0, 0, S, S), "?", 17, kBlue); }},
  };
  return pictures;
}

}  // namespace

QIcon ChartToolIcon(const QString& buttonName)
{
  const auto& pictures = Pictures();
  auto it = pictures.find(buttonName);
  // The orb buttons of the method pages show the orbs of the tool bar.
  if (it == pictures.end() && buttonName.startsWith("btAspFile")) it = pictures.find("sbAspOrb");
  // A button without a picture gets a null icon.
  if (it == pictures.end()) return {};
  QPixmap pixmap(S, S);
  // A new pixmap holds undefined pixels until it is filled.
  pixmap.fill(Qt::transparent);
  {
    // The block ends the painter before the pixmap is handed to the icon, since a pixmap should
    // not be copied while it is being painted on.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    it->second(painter);
  }
  return QIcon(pixmap);
}
