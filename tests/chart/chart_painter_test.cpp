// The chart wheel: rotation, the layout's rings, houses, axes, texts and the
// layouts as the user sees them, painted for a known birth.
#include "tests/chart/chart_painter_fixture.h"

#include "chart/layout_elements.h"
#include "chart/planet_rings.h"
#include "core/values.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <map>

namespace {

class WheelTest : public ChartPainterTest {};

// Every layout paints a chart for a known birth and nothing of it is cut at
// the edge of the chart square, whatever its size: a window without a frame
// keeps only a margin of two pixels around the square, so every pixel
// outside it must stay background, but for the ends of the three-pixel axis
// lines that reach one pixel past the rim.
TEST_F(WheelTest, EveryLayoutPaintsWithNothingCutAtTheEdge)
{
  Second_ = MakeRadix(2460000.5, 11.5755, 48.1372);
  WriteChartStars({"Algol", "Aldebaran", "Rigel", "Capella", "Betelgeuse", "Sirius", "Castor", "Pollux", "Regulus",
                   "Spica", "Arcturus", "Antares", "Vega", "Fomalhaut", "Deneb Algedi", "Zuben Elgenubi"},
                  {{"Alcyone\\ Plejaden", 56.9}});
  for (const int square : {240, 480, 960})
    for (int number = 1; number <= 14; ++number) {
      SCOPED_TRACE(std::to_string(square) + " pixels, layout " + std::to_string(number));
      const bool two = number == 6 || number == 9 || number == 10 || number == 11 || number == 12 || number == 13;
      const QImage image = PaintSquare(square, Layout(number), &Radix(), two ? Second_.get() : nullptr,
                                       "layout" + std::to_string(number) + "_" + std::to_string(square));
      const QRect chart = QRect(8, 8, square + 1, square + 1).adjusted(-1, -1, 1, 1);
      int ink = 0, outside = 0;
      QPoint first;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixel(x, y) == Rgb(kBackground)) continue;
          ++ink;
          if (!chart.contains(x, y) && outside++ == 0) first = QPoint(x, y);
        }
      EXPECT_EQ(outside, 0) << "first at " << first.x() << "," << first.y();
      EXPECT_GT(ink, square * square / 50);
    }
}

}  // namespace

namespace {

// The classic layout with the AC on the left, as a user sees it: its circles,
// the thick AC line, the sign boundaries with each sign's glyph in its own
// colour between them, the house numbers, the planets' ticks and glyphs.
TEST_F(WheelTest, ClassicLayoutShowsItsRingsWhereTheyBelong)
{
  Display().Display.LayoutW[0] = -1;
  const QImage image = PaintLayout(1, &Radix(), nullptr, "classic");
  const double ac = Radix().HouseCusp(1);
  const double r1 = ac + 180;
  EXPECT_DOUBLE_EQ(PainterState().Rotation[0], r1);

  // Nothing outside the chart square, nothing far outside the outer circle
  // (a sign glyph may touch it).
  for (const QPoint& p : InkPixels(image, Rgb(kBackground))) {
    ASSERT_TRUE(QRect(8, 8, 480, 480).contains(p)) << p.x() << "," << p.y();
    ASSERT_LE(std::hypot(p.x() - kCentre.x(), p.y() - kCentre.y()), 246) << p.x() << "," << p.y();
  }

  // The circles, all the way round (a glyph may cover one here and there).
  for (const int radius : {239, 238, 200, 195, 113, 70}) {
    int inked = 0;
    for (int a = 0; a < 360; a += 5) inked += InkNear(image, At(radius, a + 2.5), 1, Rgb(kBackground));
    EXPECT_GE(inked, 68) << radius;
  }

  // The AC line: three pixels wide from the centre out to radius 195 on the
  // left, not beyond it into the zodiac.
  for (const int radius : {20, 60, 100, 150, 190}) {
    const QPoint p = At(radius, 180);
    for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(image.pixel(p.x(), p.y() + dy), Rgb(kPenColour)) << radius << " " << dy;
    EXPECT_TRUE(IsBackground(image, {p.x(), p.y() - 3})) << radius;
    EXPECT_TRUE(IsBackground(image, {p.x(), p.y() + 3})) << radius;
  }
  EXPECT_TRUE(IsBackground(image, At(215, 180) + QPoint(0, 0)) || !ColourNear(image, At(215, 180), kPenColour, 0));

  // Sign boundaries between radii 206 and 237 with background beside them,
  // and each sign's glyph in its colour in the middle of its sign, counter-
  // clockwise from Aries.
  for (int sign = 1; sign <= 12; ++sign) {
    SCOPED_TRACE(sign);
    const double boundary = r1 - 30.0 * (sign - 1);
    for (const int radius : {208, 222, 235}) EXPECT_TRUE(InkNear(image, At(radius, boundary), 2, Rgb(kBackground))) << radius;
    EXPECT_TRUE(IsBackground(image, At(210, boundary + 7)));
    EXPECT_TRUE(IsBackground(image, At(210, boundary - 7)));
    EXPECT_TRUE(ColourNear(image, At(220, boundary - 15), SignColour(sign), 5));
    EXPECT_FALSE(ColourNear(image, At(220, boundary - 15), SignColour(sign % 12 + 1), 12));
  }

  // House numbers at radius 92 in the middle of each house; house 1 lies
  // below the AC.
  for (int house = 1; house <= 12; ++house) {
    const double c = Radix().HouseCusp(house), next = Radix().HouseCusp(house % 12 + 1);
    const double middle = r1 - c - Norm360(next - c) / 2;
    EXPECT_TRUE(InkNear(image, At(92, middle), 3, Rgb(kBackground))) << house;
  }
  const double firstMiddle = r1 - ac - Norm360(Radix().HouseCusp(2) - ac) / 2;
  EXPECT_GT(At(92, firstMiddle).y(), kCentre.y() + 5);
  EXPECT_LT(At(92, firstMiddle).x(), kCentre.x());

  // Each shown planet: its tick from 186 to 195 at its longitude, its glyph
  // inside radius 173.
  const CPlanetDef* ring = dynamic_cast<const CPlanetDef*>(AsGdfLayout(Layout(1))->GetElement(lkPlanetRing, 1));
  ASSERT_NE(ring, nullptr);
  EXPECT_NEAR(ring->A * 239.0 / 2400, 186, 0.5);
  EXPECT_NEAR(ring->B * 239.0 / 2400, 195, 0.5);
  int planets = 0;
  for (int p = 1; p < 40; ++p) {
    if (!Radix().IsPointSelected(p) || p == 12 || p == 13) continue;
    ++planets;
    const double t = r1 - Radix().PlanetLongitude(p);
    EXPECT_TRUE(InkNear(image, At(188, t), 2, Rgb(kBackground))) << p;
    EXPECT_TRUE(InkNear(image, At(193, t), 2, Rgb(kBackground))) << p;
  }
  EXPECT_GE(planets, 10);
  for (const CAusgleichItem& item : PlacePlanetSymbols(*ring, 1, 1, &Radix()))
    EXPECT_LE(std::hypot(item.X, item.Y), 173 * 2400.0 / 239 + 1) << int(item.PointIndex);
}

// The rotation of the first ring by the rotation mode; the painted wheel
// takes it over, and the dial turns its second ring to 0 at the top.
TEST_F(WheelTest, RotationModesPutTheAxesWhereTheyAsk)
{
  struct Case {
    int Mode;
    double Ac, Mc, Rotation;
  } const cases[] = {
      {-1, 0, 270, 180},        // 0 Aries on the left
      {-2, 45, 315, 240},       // 225 / 30 = 7.5 rounds to 8: 0 Gemini on the left
      {-2, 75, 350, 240},       // 255 / 30 = 8.5 rounds to 8 as well
      {-3, 100, 10, 270},       // the cardinal point nearest the AC on the left
      {-10, 100, 10, -80},      // the MC at the top
      {0, 100, 10, 0},
      {270, 100, 10, 270},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(WheelRotation(c.Mode, c.Ac, c.Mc), c.Rotation) << c.Mode << " " << c.Ac;
  }
  // 0 Cancer at the bottom with 0 Aries on the left: t = 180 - 90.
  EXPECT_DOUBLE_EQ(Norm360(WheelRotation(-1, 0, 270) - 90), 90);
  EXPECT_DOUBLE_EQ(Norm360(WheelRotation(-10, 100, 10) - 10), 270);

  Display().Display.LayoutW[0] = -10;
  Paint(Layout(1), &Radix());
  EXPECT_DOUBLE_EQ(Norm360(PainterState().Rotation[0] - Radix().HouseCusp(10)), 270);
  Display().Display.DegreeDivisor = 4;
  Paint(Layout(13), &Radix());
  EXPECT_DOUBLE_EQ(PainterState().Rotation[1], 270);
}

// The dial's three labels at its divisor, and its second ring running at
// the divisor times the longitude from the top.
TEST_F(WheelTest, DialLabelsFollowTheDivisor)
{
  Display().Display.DegreeDivisor = 4;
  Second_ = MakeRadix(2460000.5, 11.5755, 48.1372);
  const auto calls = Record(Layout(13), &Radix(), Second_.get());
  QStringList texts;
  for (const TChartCall& c : Only(calls, TChartCall::TextCall)) texts << c.Text;
  EXPECT_TRUE(texts.contains("0  90")) << texts.join("|").toStdString();
  EXPECT_TRUE(texts.contains("30"));
  EXPECT_TRUE(texts.contains("60"));

  // A divisor of 0 counts as 1 instead of dividing by it.
  Display().Display.DegreeDivisor = 0;
  texts.clear();
  for (const TChartCall& c : Only(Record(Layout(13), &Radix(), Second_.get()), TChartCall::TextCall)) texts << c.Text;
  EXPECT_TRUE(texts.contains("0  360")) << texts.join("|").toStdString();
  EXPECT_TRUE(texts.contains("120"));
  EXPECT_TRUE(texts.contains("240"));
}

// In the 90° dial the labels stay readable: at the March equinox of 2000 the
// Sun stands at 0° Aries, on the outer ring right under "0  90" at the
// top; no glyph of either ring covers any of the three labels.
TEST_F(WheelTest, NoGlyphCoversTheDialLabels)
{
  Display().Display.DegreeDivisor = 4;
  Second_ = MakeRadix(2451623.8165, 11.5755, 48.1372);
  ASSERT_NEAR(NormRange(Second_->PlanetLongitude(1), -180, 180), 0, 0.01) << "the Sun at the equinox";
  for (THorBasis* inner : {Second_.get(), &Radix()}) {
    const auto texts = Only(Record(Layout(13), inner, Second_.get()), TChartCall::TextCall);
    std::vector<QRectF> labels;
    for (const TChartCall& c : texts)
      if (c.Text == "0  90" || c.Text == "30" || c.Text == "60")
        labels.push_back(QFontMetricsF(c.Font).boundingRect(c.Text).translated(c.A));
    ASSERT_EQ(labels.size(), 3u);
    int glyphs = 0;
    for (const TChartCall& c : texts) {
      if (c.Text.size() > 2 || c.Text == "30" || c.Text == "60") continue;
      const QRectF ink = QFontMetricsF(c.Font).tightBoundingRect(c.Text).translated(c.A);
      ++glyphs;
      for (const QRectF& label : labels)
        EXPECT_FALSE(ink.intersects(label)) << c.Text.toStdString() << " at " << ink.center().x() << ","
                                            << ink.center().y() << " covers the label at " << label.x() << ","
                                            << label.y();
    }
    EXPECT_GT(glyphs, 30) << "both rings and the signs";
  }
  PaintSquare(480, Layout(13), Second_.get(), Second_.get(), "dial90");
}

// A degree ring of 12 to 36 divisions at factor 1: 360 / 36 = 10 is the last
// multiple of 10, so 36 lines 10 degrees apart, labelled 0 to 350.
TEST_F(WheelTest, DegreeRingTakesTheRoundestStep)
{
  Display().Display.LayoutW[0] = 0;
  CHorDarst* layout = FixtureLayout(1, "gradring",
                                    "[Kreise]\nAnzahl=1\nKreis1=240,1\n[GradKreise]\nAnzahl=1\nStriche1=200,210\nBeschriftung1=220\n"
                                    "AnzMinMax1=12,36\nAttribute1=[]\n");
  const auto calls = Record(layout, &Radix());
  int lines = 0;
  for (int d = 0; d < 36; ++d) lines += !LinesBetween(calls, Rec(2100, -10.0 * d), Rec(2000, -10.0 * d)).empty();
  EXPECT_EQ(lines, 36);
  EXPECT_TRUE(LinesBetween(calls, Rec(2100, -5), Rec(2000, -5)).empty());
  QStringList texts;
  for (const TChartCall& c : Only(calls, TChartCall::TextCall)) texts << c.Text;
  EXPECT_TRUE(texts.contains("0"));
  EXPECT_TRUE(texts.contains("350"));
  EXPECT_FALSE(texts.contains("360"));
  EXPECT_FALSE(texts.contains("5"));
}

// The placeholders the painter leaves for the texts: the divisional
// chart's name for a square chart only, and the harmonic's circle.
TEST_F(WheelTest, ChartPlaceholdersNameTheChart)
{
  auto value = [&](const std::string& key) -> std::string {
    for (const std::string& line : Parameter()->ChartPlaceholders)
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "(none)";
  };
  int notified = -1;
  Parameter()->ChartTitleHook = [&](TUebergabe& kind) { notified = kind.Value; };
  SetDivisionalChartTitle(true, 9);
  EXPECT_EQ(value("GRAFIKTYP"), "Navamsha");
  EXPECT_EQ(notified, 1);
  SetDivisionalChartTitle(true, 8);
  EXPECT_EQ(value("GRAFIKTYP"), "(none)");
  SetDivisionalChartTitle(false, 9);
  EXPECT_EQ(value("GRAFIKTYP"), "(none)");
  EXPECT_EQ(notified, 0);
  Parameter()->ChartTitleHook = {};

  Paint(Layout(1), &Radix());
  EXPECT_EQ(value("GRADKREIS"), "<>");
  Display().Display.HarmonicDivisor = 4;
  Paint(Layout(4), &Radix());
  EXPECT_EQ(value("GRADKREIS"), "90°-Kreis");
  Display().Display.HarmonicDivisor = 7;
  Paint(Layout(11), &Radix(), &Radix());
  EXPECT_EQ(value("GRADKREIS"), "51.4°-Kreis");
  // Only the harmonic charts show the divisor's circle.
  Paint(Layout(1), &Radix());
  EXPECT_EQ(value("GRADKREIS"), "<>");
  Display().Display.HarmonicDivisor = 1;
}

}  // namespace

namespace {

// No built-in layout has a ring of the third horoscope: a layout file with
// one shows the third horoscope's planets on it, at their own longitudes.
TEST_F(WheelTest, ThirdHoroscopeRingShowsTheThirdHoroscope)
{
  CHorDarst* layout = FixtureLayout(9, "drei",
                                    "[TierKreise]\nAnzahl=1\nStriche1=150,185\nSymbol1=167\nFontSizeXY1=50,50\n"
                                    "Attribute1=[]\n"
                                    "[PlanetenSaetze]\nAnzahl=3\nStriche1=140,150\nSymbol1=125\nAttribute1=[SideWay]\n"
                                    "Striche2=185,192\nSymbol2=202\nAttribute2=[SideWay,Horoskop2]\n"
                                    "Striche3=215,222\nSymbol3=231\nAttribute3=[SideWay,Horoskop3]\n"
                                    "[Kreise]\nAnzahl=2\nKreis1=240,1\nKreis2=150,1\n");
  Second_ = MakeRadix(2460000.5, 11.5755, 48.1372);
  auto third = MakeRadix(2452000.5, 11.5755, 48.1372);
  const auto calls = Record(layout, &Radix(), Second_.get(), third.get());
  const double r = PainterState().Rotation[2];
  // The third ring's ticks, as the layout was scaled to make room for its symbols.
  const double a = layout->GetPlanetRingValue(3, 1), b = layout->GetPlanetRingValue(3, 2);
  EXPECT_NEAR(a / b, 215.0 / 222, 0.001);
  int ticks = 0, misplaced = 0;
  for (int p = 1; p <= 10; ++p) {
    ticks += !LinesBetween(calls, Rec(a, r - third->PlanetLongitude(p)), Rec(b, r - third->PlanetLongitude(p)), 2).empty();
    // The first horoscope's positions are not on that ring.
    bool shared = false;
    for (int q = 1; q < 40; ++q)
      shared = shared || (third->IsPointSelected(q) &&
                          std::fabs(NormRange(third->PlanetLongitude(q) - Radix().PlanetLongitude(p), -180, 180)) < 1);
    if (!shared)
      misplaced += !LinesBetween(calls, Rec(a, r - Radix().PlanetLongitude(p)), Rec(b, r - Radix().PlanetLongitude(p)), 2).empty();
  }
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(misplaced, 0);
}

}  // namespace

namespace {

// House numbers as the ring's flags ask: decimal, Roman, the axes by name,
// beside the cusp; a number radius of 0 draws none.
TEST_F(WheelTest, HouseNumbersFollowTheRingFlags)
{
  struct Case {
    const char* Attribute;
    int Radius;
    std::vector<QString> Expected;  // houses 1, 2, 4, 10
  } const cases[] = {
      {"[]", 92, {"1", "2", "4", "10"}},
      {"[Roman]", 92, {"I", "II", "IV", "X"}},
      {"[AC-MC]", 92, {"AC", "2", "IC", "MC"}},
      {"[Roman,AC-MC]", 92, {"AC", "II", "IC", "MC"}},
      {"[]", 0, {}},
  };
  Display().Display.LayoutW[0] = -1;
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Attribute);
    CHorDarst* layout = FixtureLayout(1, "haus" + std::to_string(++round),
                                      "[Kreise]\nAnzahl=1\nKreis1=240,1\n[HaeuserSysteme]\nAnzahl=1\nStriche1=70,195\n"
                                      "Beschriftung1=" + std::to_string(c.Radius) + "\nAttribute1=" + c.Attribute + "\n");
    const auto calls = Record(layout, &Radix());
    QStringList texts;
    for (const TChartCall& t : Only(calls, TChartCall::TextCall)) texts << t.Text;
    if (c.Expected.empty()) {
      EXPECT_TRUE(texts.isEmpty()) << texts.join(" ").toStdString();
      continue;
    }
    EXPECT_EQ(texts.size(), 12);
    for (const QString& e : c.Expected) EXPECT_TRUE(texts.contains(e)) << e.toStdString() << ": " << texts.join(" ").toStdString();
    // Cusp lines from 70 to 195 at every cusp.
    const double r1 = PainterState().Rotation[0];
    for (int house = 1; house <= 12; ++house)
      EXPECT_FALSE(LinesBetween(calls, Rec(700, r1 - Radix().HouseCusp(house)), Rec(1950, r1 - Radix().HouseCusp(house)), 3).empty()) << house;
  }
}

// Axes with arrows: AC and MC stop 40 short of the outer radius, where their
// arrow heads begin; DC and IC run the whole way and carry none.
TEST_F(WheelTest, AxisArrowsOnAcAndMc)
{
  Display().Display.LayoutW[0] = -1;
  CHorDarst* layout = FixtureLayout(1, "achsen",
                                    "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                                    "[AchsenSaetze]\nAnzahl=1\nStriche1=50,200\nAttribute1=[Pfeil]\n");
  const auto calls = Record(layout, &Radix());
  const double r1 = PainterState().Rotation[0];
  const double ac = r1 - Radix().HouseCusp(1), mc = r1 - Radix().HouseCusp(10);
  for (const double t : {ac, mc}) {
    const auto axis = LinesBetween(calls, Rec(500, t), Rec(1960, t), 3);
    ASSERT_EQ(axis.size(), 1u);
    EXPECT_GE(axis[0].Pen.widthF(), 3);
    for (const double side : {-2.0, 2.0})
      for (const double from : {2000.0, 1920.0, 1960.0}) EXPECT_EQ(LinesBetween(calls, Rec(from, t), Rec(1840, t + side), 3).size(), 1u);
  }
  for (const double t : {ac + 180, mc + 180}) {
    EXPECT_EQ(LinesBetween(calls, Rec(500, t), Rec(2000, t), 3).size(), 1u);
    EXPECT_TRUE(LinesBetween(calls, Rec(2000, t), Rec(1840, t + 2), 3).empty());
  }
}

// A degree ring with Egypt draws the terms: per sign and ruler one arc at
// each of its radii in the ruler's colour, 24 arcs per ruler.
TEST_F(WheelTest, TermRingDrawsEachRulersArcs)
{
  CHorDarst* layout = FixtureLayout(1, "terme",
                                    "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                                    "[GradKreise]\nAnzahl=1\nStriche1=200,210\nBeschriftung1=0\nAnzMinMax1=12,36\n"
                                    "Attribute1=[Egypt]\n");
  const auto calls = Record(layout, &Radix());
  std::map<QRgb, int> arcs;
  for (const TChartCall& c : calls)
    if (c.What == TChartCall::PathCall || c.What == TChartCall::EllipseCall) ++arcs[c.Pen.color().rgb()];
  for (const int32_t colour : {0x008000, 0xFF00FF, 0xFFFF00, 0x0000FF, 0xFF0000})
    EXPECT_EQ(arcs[Rgb(colour)], 24) << std::hex << colour;
  // No division lines or numbers instead.
  EXPECT_TRUE(Only(calls, TChartCall::TextCall).empty());
}

// The sidereal zodiac ring of layout 8 stands shifted by the ayanamsa
// against the tropical one.
TEST_F(WheelTest, SiderealRingOfTheAyanamsaLayout)
{
  const CGdfLayout* l = AsGdfLayout(Layout(8));
  ASSERT_EQ(l->Count(lkZodiac), 2);
  const auto* outer = dynamic_cast<const CTierkreisDef*>(l->GetElement(lkZodiac, 1));
  const auto* inner = dynamic_cast<const CTierkreisDef*>(l->GetElement(lkZodiac, 2));
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  if (outer->A < inner->A) std::swap(outer, inner);
  EXPECT_TRUE(outer->HasVariant(kVariantAyanamsa));
  EXPECT_FALSE(inner->HasVariant(kVariantAyanamsa));
  const auto calls = Record(Layout(8), &Radix());
  const double r1 = PainterState().Rotation[0];
  const double ayanamsa = Parameter()->CurrentAyanamsa.GetValueAt(Radix().GetDateJulianDay());
  ASSERT_GT(ayanamsa, 20);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(LinesBetween(calls, Rec(outer->A, r1 - 30 * k - ayanamsa), Rec(outer->B, r1 - 30 * k - ayanamsa), 3).size(), 1u) << k;
    EXPECT_EQ(LinesBetween(calls, Rec(inner->A, r1 - 30 * k), Rec(inner->B, r1 - 30 * k), 3).size(), 1u) << k;
  }
}

// A free text of three lines aligned to the bottom ends just above its
// anchor; centred horizontally each line stands about the anchor.
TEST_F(WheelTest, BottomAlignedTextEndsAboveItsAnchor)
{
  CHorDarst* layout = FixtureLayout(1, "texte",
                                    "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                                    "[Texte]\nAnzahl=1\nPosition1=100,0\nText1=Eins\x14LZweite Zeile\x14LDrei\n"
                                    "Attribute1=[MitteH,Unten]\n");
  const auto calls = Record(layout, &Radix());
  std::map<QString, TChartCall> lines;
  for (const TChartCall& t : Only(calls, TChartCall::TextCall)) lines[t.Text] = t;
  ASSERT_EQ(lines.size(), 3u);
  const QPointF anchor = Rec(1000, 0);
  const QFontMetricsF metrics(lines["Drei"].Font);
  EXPECT_LT(lines["Eins"].A.y(), lines["Zweite Zeile"].A.y());
  EXPECT_LT(lines["Zweite Zeile"].A.y(), lines["Drei"].A.y());
  // The last line's base line lies above the anchor by about its descent.
  EXPECT_LE(lines["Drei"].A.y(), anchor.y());
  EXPECT_GE(lines["Drei"].A.y(), anchor.y() - metrics.height());
  for (const auto& [text, call] : lines)
    EXPECT_NEAR(call.A.x() + QFontMetricsF(call.Font).horizontalAdvance(text) / 2, anchor.x(), 2) << text.toStdString();
}

}  // namespace

namespace {

// A second house system: a ring marked for it shows its cusps; a layout
// without such a ring marks them with short lines in the outer third of the
// house ring chosen for the first horoscope, beside its own cusps.
TEST_F(WheelTest, SecondHouseSystemBesideTheOwnCusps)
{
  Display().Display.LayoutW[0] = 0;
  TSecondHouseSystem& second = PainterState().SecondHouses;
  second.Available = true;
  for (int k = 0; k < 12; ++k) second.Cusps[static_cast<size_t>(k)] = 5 + 30.0 * k;
  const std::string common = "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                             "[PlanetenSaetze]\nAnzahl=1\nStriche1=186,195\nSymbol1=173\nAttribute1=[]\n";
  CHorDarst* own = FixtureLayout(1, "zweites",
                                 common + "[HaeuserSysteme]\nAnzahl=2\nStriche1=70,200\nBeschriftung1=0\nAttribute1=[]\n"
                                          "Striche2=30,60\nBeschriftung2=0\nAttribute2=[Haussyst2]\n");
  auto calls = Record(own, &Radix());
  const double r1 = PainterState().Rotation[0];
  for (int k = 0; k < 12; ++k) {
    const double t = r1 - second.Cusps[static_cast<size_t>(k)];
    EXPECT_EQ(LinesBetween(calls, Rec(300, t), Rec(600, t), 3).size(), 1u) << k;
    EXPECT_TRUE(LinesBetween(calls, Rec((2 * 2000 + 700) / 3.0, t), Rec(2000, t), 3).empty()) << k;
  }
  CHorDarst* marked = FixtureLayout(1, "marken",
                                    common + "[HaeuserSysteme]\nAnzahl=1\nStriche1=70,200\nBeschriftung1=0\nAttribute1=[]\n");
  calls = Record(marked, &Radix());
  ASSERT_EQ(ChartLayoutValues().Rings[1][0], 1);
  for (int k = 0; k < 12; ++k) {
    const double t = r1 - second.Cusps[static_cast<size_t>(k)];
    EXPECT_EQ(LinesBetween(calls, Rec((2 * 2000 + 700) / 3.0, t), Rec(2000, t), 3).size(), 1u) << k;
    // The own cusp from 70 outward (open around the symbols it meets).
    const double cusp = r1 - Radix().HouseCusp(k + 1);
    bool found = false;
    for (const TChartCall& c : Only(calls, TChartCall::LineCall))
      found = found || ((Near(c.A, Rec(700, cusp)) || Near(c.B, Rec(700, cusp))) &&
                        AngleDistance(AngleOf(Near(c.A, Rec(700, cusp)) ? c.B : c.A), Norm360(cusp)) < 0.5);
    EXPECT_TRUE(found) << k;
  }
  // Without a second system, no marks.
  second.Available = false;
  calls = Record(marked, &Radix());
  for (int k = 0; k < 12; ++k) {
    const double t = r1 - second.Cusps[static_cast<size_t>(k)];
    EXPECT_TRUE(LinesBetween(calls, Rec((2 * 2000 + 700) / 3.0, t), Rec(2000, t), 3).empty()) << k;
  }
  second = {};
}

}  // namespace
