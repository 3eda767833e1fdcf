// The fixed-star ring and the house rhythm on the chart: star labels kept
// apart in their order, a label standing for its own tick, nothing without
// stars; rhythm ticks inside the houses, the dates beside the cusps, and the
// layouts that show no rhythm.
#include "tests/chart/chart_painter_fixture.h"

#include "chart/layout_elements.h"
#include "chart/painter_support.h"
#include "chart/planet_rings.h"
#include "chart/star_ring.h"
#include "core/format.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QDir>
#include <QFileInfo>

#include <array>
#include <limits>
#include <tuple>

namespace {

// A star ring whose ticks run from 200 to 185 with labels between 195 and
// 215 (layout units of a 240 chart radius).
constexpr const char* kStarRingSections =
    "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
    "[FixsternKreise]\nAnzahl=1\nStriche1=200,185\nBeschriftung1=195,215\nAttribute1=[]\n";

class StarRingTest : public ChartPainterTest {
protected:
  const CFixDef& StarRing()
  {
    CHorDarst* layout = FixtureLayout(14, "sterne", kStarRingSections);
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

// The star layout with the AC rotation turned so that Zuben Elgenubi (near
// 14° Scorpio, 224°) stands on the left, where the band is narrower than its
// name, and a star of one long word on the right: each label is written
// whole inside the chart square, the two-word name on two lines.
TEST_F(StarRingTest, LabelsAtTheSidesStayInsideTheChart)
{
  WriteChartStars({"Zuben Elgenubi"}, {{"Sternschnuppenfeld", 41.6}});
  Display().Display.LayoutW[7] = 44;  // 0 Aries at 44°, so 224° lies at 180°
  const auto calls = Record(Layout(14), &Radix());
  const TChartCall* zuben = nullptr;
  const TChartCall* elgenubi = nullptr;
  const TChartCall* long_word = nullptr;
  const std::vector<TChartCall> texts = Only(calls, TChartCall::TextCall);
  for (const TChartCall& c : texts) {
    const double width = QFontMetricsF(c.Font).horizontalAdvance(c.Text);
    SCOPED_TRACE(c.Text.toStdString());
    EXPECT_GE(c.A.x(), 0);
    EXPECT_LE(c.A.x() + width, 4800);
    if (c.Text == "Zuben") zuben = &c;
    if (c.Text == "Elgenubi") elgenubi = &c;
    if (c.Text == "Sternschnuppenfeld") long_word = &c;
  }
  ASSERT_NE(zuben, nullptr);
  ASSERT_NE(elgenubi, nullptr);
  ASSERT_NE(long_word, nullptr);
  EXPECT_LT(zuben->A.x(), 600) << "on the left";
  EXPECT_LT(zuben->A.y(), elgenubi->A.y()) << "the first word above the second";
  EXPECT_GT(long_word->A.x(), 4200 - QFontMetricsF(long_word->Font).horizontalAdvance(long_word->Text))
      << "on the right";
}

// A name with a second part ("\\ " joins with a blank, "\\-" with a dash)
// goes on two lines where the band is too narrow for it: beside the chart the
// band is 20 layout units deep, far less than such a name is wide. At the top
// and bottom (the label's height beyond the band's inner circle) and without a
// second part it stays on one line.
TEST_F(StarRingTest, NamesWithASecondPartTakeTwoLinesWhereTheBandIsNarrow)
{
  const CFixDef& ring = StarRing();
  struct TCase {
    const char* Name;
    double RightAscension;  // 5: beside the chart on the right; 90: at the top
    bool TwoLines;
    const char* Line1;
    const char* Line2;
  };
  const TCase cases[] = {
      {"Sehr\\ Langer-Name", 5, true, "Sehr", "Langer-Name"},
      {"Ab\\-Cd", 5, true, "Ab-", "Cd"},
      {"Einzelnername", 5, false, "Einzelnername", ""},
      {"Sehr\\ Langer-Name", 90, false, "Sehr Langer-Name", ""},
  };
  for (const TCase& c : cases) {
    TFixsternListe stars = Stars({{c.Name, c.RightAscension}});
    const std::vector<TStarLabel> labels = PlaceStarLabels(*My_, ring, &Radix(), 1, stars);
    ASSERT_EQ(labels.size(), 1u) << c.Name;
    const TStarLabel& l = labels[0];
    EXPECT_EQ(l.TwoLines, c.TwoLines) << c.Name << " at " << c.RightAscension;
    EXPECT_EQ(l.Line1, c.Line1) << c.Name;
    EXPECT_EQ(l.Line2, c.Line2) << c.Name;
    if (c.TwoLines) {
      EXPECT_NEAR(l.Height, 2 * My_->TextHeightLogical("W"), 1) << c.Name;
    }
  }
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

// The dates beside the cusps from the start the settings give: the birth, a
// start date of its own, or whole cycles of 12 houses after the birth; house
// after house forward, or backward from house 1 to 12, 11 ... The birth is
// 24.4.1950 19:01 UT (JD 2433396.2924); a house is 7 years of 365.2425 days,
// 2556.70 days, and a cycle 84 of them, 30680.37 days. By hand:
// birth + 1 house = JD 2435952.99, 24.4.1957; + 11 houses = 2461519.96,
// 24.4.2027; 1.1.2000 (JD 2451544.5) + 1 house = 2454101.20, 31.12.2006, and
// + 6 houses 31.12.2041; birth + 1 cycle = 2464076.66, 24.4.2034, and one
// house more 2466633.36, 23.4.2041.
TEST_F(RhythmTest, DatesFromTheStartDateOrCycleForwardOrBackward)
{
  struct TCase {
    const char* What;
    double StartDate;
    int StartCycle, Sign;
    std::vector<std::tuple<int, const char*, const char*>> Houses;  // house, day and month, year
  };
  const TCase cases[] = {
      {"from the birth", 0, 0, 1, {{1, "24.4", "1950"}, {2, "24.4", "1957"}, {12, "24.4", "2027"}}},
      {"backward", 0, 0, -1, {{1, "24.4", "1950"}, {12, "24.4", "1957"}, {11, "24.4", "1964"}, {2, "24.4", "2027"}}},
      {"from a start date", 2451544.5, 0, 1, {{1, "1.1", "2000"}, {2, "31.12", "2006"}, {7, "31.12", "2041"}}},
      {"a cycle after the birth", 0, 1, 1, {{1, "24.4", "2034"}, {2, "23.4", "2041"}}},
  };
  Display().Display.LayoutW[0] = -1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Rhythm(2);
    Display().Display.RhythmStartDate = c.StartDate;
    Display().Display.RhythmStartCycle = c.StartCycle;
    Display().Display.RhythmSign = c.Sign;
    const auto calls = Only(Record(Layout(1), &Radix()), TChartCall::TextCall);
    const double r1 = PainterState().Rotation[0];
    // The label of each house beside its cusp, or 7 degrees from the middle
    // of the sign when the cusp lies nearer to it.
    std::array<double, 13> at{};
    for (int house = 1; house <= 12; ++house) {
      const double cusp = Radix().HouseCusp(house);
      const double sign = std::floor(cusp / 30) * 30, in = cusp - sign;
      const double p = std::fabs(in - 15) < 7 ? sign + 15 + (in < 15 ? -7 : 7) : cusp;
      at[static_cast<size_t>(house)] = Norm360(r1 - p);
    }
    const auto houseOf = [&](const TChartCall& t) {
      int best = 0;
      for (int house = 1; house <= 12; ++house)
        if (best == 0 || AngleDistance(AngleOf(t.A), at[static_cast<size_t>(house)]) <
                             AngleDistance(AngleOf(t.A), at[static_cast<size_t>(best)]))
          best = house;
      return best;
    };
    for (const auto& [house, dayMonth, year] : c.Houses) {
      QStringList shown;
      for (const TChartCall& t : calls)
        if ((t.Text.contains('.') || (t.Text.size() == 4 && t.Text[0].isDigit())) && houseOf(t) == house)
          shown << t.Text;
      EXPECT_TRUE(shown.contains(QString::fromLatin1(dayMonth))) << house << ": " << shown.join(" ").toStdString();
      EXPECT_TRUE(shown.contains(QString::fromLatin1(year))) << house << ": " << shown.join(" ").toStdString();
    }
  }
}

// The mundane layout turns each longitude into its place between the
// angles, by the semi-arcs of the birth: computed here by hand from the
// birth's time and place with the mean sidereal time and obliquity. A tick
// ring every 10 degrees of the zodiac shows its ticks at those mundane
// places, with the DC (rotation: AC on the left) at 180.
class MundaneRingTest : public ChartPainterTest {
protected:
  // The mundane place of an ecliptic point (latitude 0): 0 rising, 90 lower
  // culmination, 180 setting, 270 upper culmination, each quadrant divided
  // in proportion to the point's semi-arc.
  // The local mean sidereal time of the birth in degrees.
  double Ramc()
  {
    const double jd = Radix().GetTime().GetJulianDay();
    const double day0 = std::floor(jd - 0.5) + 0.5, ut = (jd - day0) * 24;
    const double gmst = Norm360(15 * ((std::trunc(day0 - 0.5) - 2445700) * 0.0657098242 + 6.656306 + ut * 1.0027379093));
    return Norm360(gmst + Radix().GetOrt().GetLongitude());
  }
  double Mundane(double longitude, double latitude = 0)
  {
    const double jd = Radix().GetTime().GetJulianDay();
    const double ramc = Ramc();
    const double t = (jd - 2451545) / 36525, rad = kPi / 180;
    const double eps = (23.4392911 - 0.0130042 * t) * rad, l = longitude * rad, b = latitude * rad;
    const double ra =
        Norm360(std::atan2(std::sin(l) * std::cos(eps) - std::tan(b) * std::sin(eps), std::cos(l)) / rad);
    const double decl = std::asin(std::sin(b) * std::cos(eps) + std::cos(b) * std::sin(eps) * std::sin(l)) / rad;
    const double h = NormRange(ra - ramc, -180, 180);
    const double q = -std::tan(Radix().GetOrt().GetLatitude() * rad) * std::tan(decl * rad);
    const double m = std::fabs(q) <= 1 ? std::acos(q) / rad : 0;
    const double p = std::fabs(h) > std::fabs(m) ? 90 - 90 * NormRange(180 - h, -180, 180) / NormRange(180 - m, -180, 180)
                                                 : 90 * h / m - 90;
    return Norm360(p);
  }
};

TEST_F(MundaneRingTest, TicksStandAtTheMundanePlacesOfTheirDegrees)
{
  Display().Display.LayoutW[0] = -1;  // the AC on the left
  CHorDarst* layout = FixtureLayout(7, "mundtick",
                                    "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                                    "[GradStrichKreise]\nAnzahl=1\nStriche1=200,185\nAbstand1=10\nAttribute1=[]\n");
  const auto* ring = dynamic_cast<const CGradStrichDef*>(AsGdfLayout(layout)->GetElement(lkTicks, 1));
  ASSERT_NE(ring, nullptr);
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "mundane-ticks");
  const double r1 = Mundane(Radix().HouseCusp(1) + 180);
  EXPECT_NEAR(r1, 180, 0.01) << "the DC sets";
  EXPECT_NEAR(PainterState().Rotation[0], r1, 0.01);
  int found = 0;
  for (int c = 1; c <= 36; ++c) {
    const double t = r1 - Mundane(10.0 * c);
    const size_t lines = LinesBetween(calls, Rec(ring->A, t), Rec(ring->B, t), 3).size();
    EXPECT_EQ(lines, 1u) << 10 * c << " degrees at " << Norm360(t);
    found += lines == 1;
  }
  EXPECT_EQ(found, 36);
}

// The planets of the mundane wheel stand at the mundane places of their
// longitudes and latitudes.
TEST_F(MundaneRingTest, PlanetsStandAtTheirMundanePlaces)
{
  Display().Display.LayoutW[0] = -1;
  CHorDarst* layout = FixtureLayout(7, "mundplan",
                                    "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                                    "[PlanetenSaetze]\nAnzahl=1\nStriche1=190,200\nSymbol1=170\nAttribute1=[]\n");
  const auto* ring = dynamic_cast<const CPlanetDef*>(AsGdfLayout(layout)->GetElement(lkPlanetRing, 1));
  ASSERT_NE(ring, nullptr);
  (void)Record(layout, &Radix());  // the painter state of the mundane layout
  const std::vector<CAusgleichItem> items = PlacePlanetSymbols(*ring, 1, 1, &Radix());
  int planets = 0;
  for (const CAusgleichItem& item : items) {
    const int p = item.PointIndex;
    if (p < 1 || p > 10) continue;
    const double expected = Mundane(Radix().PlanetLongitude(p), Radix().GetLatitude(p));
    EXPECT_NEAR(AngleDistance(item.Angle, expected), 0, 0.01) << "point " << p;
    ++planets;
  }
  EXPECT_EQ(planets, 10) << "the Sun to Pluto";
}

// A star on the celestial equator has a semi-arc of 90 degrees: its mundane
// place is its hour angle east of the meridian less 90, RA - RAMC - 90. Stars
// put there at 20, 160, 200 and 340 degrees stand at those places of the
// mundane wheel (the DC at 180).
TEST_F(MundaneRingTest, StarsStandAtTheMundanePlacesOfTheirRightAscension)
{
  Display().Display.LayoutW[0] = -1;
  CHorDarst* layout = FixtureLayout(7, "mundstar", kStarRingSections);
  const auto* ring = dynamic_cast<const CFixDef*>(AsGdfLayout(layout)->GetElement(lkStarRing, 1));
  ASSERT_NE(ring, nullptr);
  const double places[] = {20, 160, 200, 340};
  std::vector<std::unique_ptr<TFixstern>> own;
  std::vector<const TFixstern*> stars;
  for (double place : places) {
    own.push_back(std::make_unique<TFixstern>());
    own.back()->SetName("Stern" + std::to_string(static_cast<int>(place)));
    own.back()->SetEquinox(1950);
    own.back()->SetRectascension(Norm360(Ramc() + 90 + place));
    own.back()->SetDeclination(0);
    stars.push_back(own.back().get());
  }
  const std::string path = DataFilePath(452);
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  WriteFixsternFile(path, stars);
  TFixsternListe list;
  list.LoadFromPath(path);
  (void)Record(layout, &Radix());  // the painter state of the mundane layout
  ASSERT_NEAR(PainterState().Rotation[0], 180, 0.01);
  My_->SetOrigin(2400, 2400);
  SetChartFont(*My_);
  const std::vector<TStarLabel> labels = PlaceStarLabels(*My_, *ring, &Radix(), 1, list);
  ASSERT_EQ(labels.size(), std::size(places));
  for (size_t i = 0; i < labels.size(); ++i)
    EXPECT_NEAR(AngleDistance(labels[i].Angle, 180 - places[i]), 0, 0.05) << places[i];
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
