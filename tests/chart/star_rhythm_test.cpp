// The fixed-star ring and the house rhythm on the chart: star labels kept
// apart in their order, a label standing for its own tick, nothing without
// stars; rhythm ticks inside the houses, the dates beside the cusps, and the
// layouts that show no rhythm.
#include "tests/chart/chart_painter_fixture.h"

#include "chart/layout_elements.h"
#include "chart/painter_support.h"
#include "chart/star_ring.h"
#include "core/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class StarRingTest : public ChartPainterTest {
protected:
  // A star ring whose ticks run from 200 to 185 with labels between 195 and
  // 215 (layout units of a 240 chart radius).
  const CFixDef& StarRing()
  {
    CHorDarst* layout = FixtureLayout(14, "sterne",
                                      "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                                      "[FixsternKreise]\nAnzahl=1\nStriche1=200,185\nBeschriftung1=195,215\n"
                                      "Attribute1=[]\n");
    const auto* ring = dynamic_cast<const CFixDef*>(AsGdfLayout(layout)->GetElement(lkStarRing, 1));
    EXPECT_NE(ring, nullptr);
    PainterState().Rotation = {0, 0, 0};  // 0 Aries on the right
    My_->SetOrigin(2400, 2400);
    SetChartFont(*My_);
    return *ring;
  }
  TFixsternListe Stars(const std::vector<std::pair<std::string, double>>& stars)
  {
    const std::string path = WriteChartStars({}, stars);
    TFixsternListe list;
    list.LoadFromPath(path);
    return list;
  }
};

// An empty star list: the ring draws nothing at all, not even ticks.
TEST_F(StarRingTest, EmptyStarListDrawsNothing)
{
  const CFixDef& ring = StarRing();
  Image_.fill(Rgb(kBackground));
  WriteChartStars({});
  PaintStarRing(*My_, ring, &Radix(), 1);
  EXPECT_TRUE(InkPixels(Snapshot(), Rgb(kBackground)).empty());
  // With stars it draws.
  WriteChartStars({"Aldebaran", "Regulus"});
  PaintStarRing(*My_, ring, &Radix(), 1);
  EXPECT_FALSE(InkPixels(Snapshot(), Rgb(kBackground)).empty());
}

// Two stars 3 degrees apart on the right side: their labels would overlap
// and move apart vertically, each keeping its side of the other.
TEST_F(StarRingTest, NearStarsSeparateKeepingTheirOrder)
{
  const CFixDef& ring = StarRing();
  TFixsternListe stars = Stars({{"Erster", 10}, {"Zweiter", 13}});
  const std::vector<TStarLabel> labels = PlaceStarLabels(*My_, ring, &Radix(), 1, stars);
  ASSERT_EQ(labels.size(), 2u);
  const TStarLabel& a = labels[0];
  const TStarLabel& b = labels[1];
  EXPECT_LT(std::fabs(a.StartY - b.StartY), a.Height);  // they started overlapping
  EXPECT_GE(std::fabs(a.Y - b.Y), (a.Height + b.Height) / 2 - 1);
  EXPECT_EQ(a.Y < b.Y, a.StartY < b.StartY);
  // Both stay within the band on the right.
  for (const TStarLabel& l : labels) {
    EXPECT_GT(l.X, 0);
    EXPECT_LE(std::hypot(l.X, l.Y), ring.D * 1.0 + l.Width);
  }
}

// A star at the top: its label, centred on the middle of the band, covers
// the tick's outer point, so neither tick nor connector is drawn; a star on
// the right keeps both.
TEST_F(StarRingTest, LabelOverItsTickHidesTheTick)
{
  const CFixDef& ring = StarRing();
  TFixsternListe stars = Stars({{"Oben", 90}, {"Rechts", 0}});
  const std::vector<TStarLabel> labels = PlaceStarLabels(*My_, ring, &Radix(), 1, stars);
  ASSERT_EQ(labels.size(), 2u);
  // The top label covers the tick point at radius r1.
  EXPECT_NEAR(Norm360(labels[0].Angle), 270, 1);
  EXPECT_LE(std::fabs(-ring.A - labels[0].Y), labels[0].Height / 2);
  Image_.fill(Rgb(kBackground));
  PaintStarRing(*My_, ring, &Radix(), 1, stars);
  const QImage image = Snapshot();
  Pictures_.emplace_back("stars-tick", image);
  const double inner = std::min(ring.A, ring.B) / 10.0 + 3;  // px, inside the tick's span
  EXPECT_FALSE(InkNear(image, Polar(kCentre, inner, labels[0].Angle), 1, Rgb(kBackground)));
  EXPECT_TRUE(InkNear(image, Polar(kCentre, inner, labels[1].Angle), 1, Rgb(kBackground)));
}

class RhythmTest : public ChartPainterTest {
protected:
  void Rhythm(int display, double units = 7)
  {
    Display().Display.RhythmDisplay = display;
    Display().Display.RhythmNumber = units;
    Display().Display.RhythmUnit = 1;  // years
    Display().Display.RhythmSign = 1;
    Display().Display.RhythmStartDate = 0;
    Display().Display.RhythmStartCycle = 0;
  }
  static int Lines(const std::vector<TChartCall>& calls) { return static_cast<int>(Only(calls, TChartCall::LineCall).size()); }
};

// U = 7: each house gets 6 ticks that divide it into 7 equal parts, from its
// cusp into the house; nothing else changes.
TEST_F(RhythmTest, TicksDivideEachHouse)
{
  Display().Display.LayoutW[0] = -1;
  CHorDarst* layout = Layout(1);
  const std::unique_ptr<CRhythmusDef> ring = AsGdfLayout(layout)->MakeRhythmDef(0);
  ASSERT_NE(ring, nullptr);
  Rhythm(0);
  const int without = Lines(Record(layout, &Radix()));
  Rhythm(1);
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "rhythm-ticks");
  EXPECT_EQ(Lines(calls) - without, 72);
  const double r1 = PainterState().Rotation[0];
  for (int house = 1; house <= 12; ++house) {
    const double cusp = Radix().HouseCusp(house), size = Norm360(Radix().HouseCusp(house % 12 + 1) - cusp);
    for (int n = 1; n <= 6; ++n) {
      const double t = r1 - cusp - n * size / 7;
      EXPECT_EQ(LinesBetween(calls, Rec(ring->A, t), Rec(ring->B, t), 2).size(), 1u) << house << " " << n;
    }
  }
}

// A rhythm number beyond the most a house is divided into (from a formula, a
// settings file of old) draws the ticks of that most, and one that is no
// number draws those of the default: the ring never freezes the chart.
TEST_F(RhythmTest, NumbersBeyondTheBoundDrawTheTicksOfTheBound)
{
  Display().Display.LayoutW[0] = -1;
  CHorDarst* layout = Layout(1);
  Rhythm(0);
  const int without = Lines(Record(layout, &Radix()));
  const struct {
    double Units;
    int Ticks;
  } cases[] = {{2114695808, 12 * 9999},
               {std::numeric_limits<double>::infinity(), 12 * 9999},
               {std::numeric_limits<double>::quiet_NaN(), 72},
               {-1e300, 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Units);
    Rhythm(1, c.Units);
    EXPECT_EQ(Lines(Record(layout, &Radix())) - without, c.Ticks);
  }
}

// Dates: the first horoscope's houses show the day each begins, the second
// horoscope's never; the label of a cusp near the middle of its sign moves
// to 7 degrees from the middle, clear of the sign's glyph.
TEST_F(RhythmTest, DatesOfTheFirstHoroscopeOnly)
{
  struct Case {
    double Cusp, Label;
  } const cases[] = {{44, 38}, {14, 8}, {16, 22}, {22, 22}, {8, 8}, {8.5, 8}, {359, 359}, {0, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RhythmLabelLongitude(c.Cusp), c.Label) << c.Cusp;

  const double start = 2433396.5;
  const double span = 7 * 365.2425;
  EXPECT_DOUBLE_EQ(RhythmHouseDate(1, start, 7, 365.2425, 1), start);
  EXPECT_DOUBLE_EQ(RhythmHouseDate(2, start, 7, 365.2425, 1), std::floor(start + span - 0.5) + 0.5);
  EXPECT_DOUBLE_EQ(RhythmHouseDate(1, start, 7, 365.2425, -1), start);
  EXPECT_DOUBLE_EQ(RhythmHouseDate(12, start, 7, 365.2425, -1), std::floor(start + span - 0.5) + 0.5);
  EXPECT_DOUBLE_EQ(RhythmHouseDate(11, start, 7, 365.2425, -1), std::floor(start + 2 * span - 0.5) + 0.5);

  Rhythm(2);
  Second_ = MakeRadix(2460000.5, 11.5755, 48.1372);
  const auto calls = Record(Layout(9), &Radix(), Second_.get());
  Paint(Layout(9), &Radix(), Second_.get(), nullptr, "rhythm-dates");
  const double base = Radix().GetBaseJulianDay();
  QStringList expected;
  for (int house = 1; house <= 12; ++house) {
    const double day = RhythmHouseDate(house, base, 7, 365.2425, 1);
    expected << QString::fromStdString(DatumStr(8, day)) << QString::fromStdString(DatumStr(9, day));
  }
  QStringList drawn;
  for (const TChartCall& t : Only(calls, TChartCall::TextCall))
    if (expected.contains(t.Text)) drawn << t.Text;
  EXPECT_EQ(drawn.size(), 24) << drawn.join(" ").toStdString();
  drawn.sort();
  expected.sort();
  EXPECT_EQ(drawn, expected);
}

// The layouts 3, 4, 10 and 11 show no rhythm at all.
TEST_F(RhythmTest, SomeLayoutsShowNone)
{
  Second_ = MakeRadix(2460000.5, 11.5755, 48.1372);
  for (const int number : {3, 4, 10, 11}) {
    Rhythm(0);
    const auto off = Record(Layout(number), &Radix(), Second_.get());
    Rhythm(2);
    const auto on = Record(Layout(number), &Radix(), Second_.get());
    EXPECT_EQ(on.size(), off.size()) << number;
  }
  // Layout 1 does.
  Rhythm(0);
  const auto off = Record(Layout(1), &Radix());
  Rhythm(2);
  EXPECT_GT(Record(Layout(1), &Radix()).size(), off.size());
}

}  // namespace
