// Chart layouts: the built-in layouts of the 14 numbers, layout files over
// them, scaling, the rhythm ring, the element queries, the layout tables and
// the list of layout files.
#include "chart/chart_layouts.h"

#include "core/data_dirs.h"
#include "core/display_settings.h"
#include "core/layout_cache.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/temp_home.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace {

// One element as the built-in strings list its values: zodiac A B C D E
// flags; degree ring A B C lower upper flags; planet, star, house and tick
// rings A B C flags; axis sets A B flags; circles A.
using TValues = std::vector<int>;

struct TBuiltIn {
  int Number;
  int Flags;
  TValues Function;  // A, B or empty
  std::vector<TValues> Zodiac, Degree, Planets, Stars, Houses, Axes, Ticks;
  TValues Circles;
};

const std::vector<TValues> kTicks1 = {{195, 200, 5, 0}, {200, 205, 10, 0}, {195, 200, 1, 1}, {200, 203, 5, 1},
                                      {200, 205, 10, 1}};
const std::vector<TValues> kTicks9 = {{155, 160, 5, 0},  {200, 195, 5, 0}, {160, 165, 10, 0}, {190, 195, 10, 0},
                                      {155, 160, 1, 1},  {200, 195, 1, 1}, {160, 163, 5, 1},  {195, 192, 5, 1},
                                      {160, 165, 10, 1}, {190, 195, 10, 1}};
const TValues kCircles9 = {239, 238, 200, 160, 155, 70, 195};

const std::vector<TBuiltIn>& BuiltIns()
{
  static const std::vector<TBuiltIn> table = [] {
    std::vector<TBuiltIn> t;
    TBuiltIn l1{1, 1, {}, {{195, 238, 220, 80, 80, 0}}, {}, {{186, 195, 173, 0}}, {}, {{70, 195, 92, 0}}, {{0, 195, 0}}, kTicks1, {239, 238, 200, 195, 113, 70}};
    TBuiltIn l2{2, 2, {93, 100}, {{195, 238, 220, 80, 80, 0}}, {}, {{195, 186, 173, 2}}, {}, {{100, 195, 113, 0}}, {{100, 195, 0}}, kTicks1, {239, 238, 200, 195, 127, 100}};
    TBuiltIn l3{3, 16, {190, 200}, {}, {}, {{207, 213, 228, 2}}, {}, {{11, 200, 70, 0}}, {{11, 200, 0}}, {}, {207, 11, 0}};
    TBuiltIn l4{4, 16, {185, 195}, {}, {}, {{207, 213, 228, 2}}, {}, {{11, 200, 70, 0}}, {{11, 200, 0}},
                {{202, 207, 1, 0}, {202, 207, 5, 0}, {202, 207, 1, 1}, {202, 207, 5, 1}}, {207, 11, 0, 202}};
    TBuiltIn l5{5, 4, {}, {{190, 236, 216, 60, 60, 0}}, {}, {{182, 190, 167, 0}}, {}, {{30, 190, 0, 0}}, {{0, 190, 0}},
                {{190, 196, 5, 0}, {190, 202, 10, 0}, {190, 196, 5, 1}, {190, 202, 10, 1}}, {236, 196, 190, 30}};
    TBuiltIn l6 = l5;
    l6.Number = 6;
    TBuiltIn l7 = l2;
    l7.Number = 7;
    l7.Flags = 8;
    TBuiltIn l8{8, 64, {75, 80}, {{166, 200, 183, 80, 80, 0}, {200, 234, 217, 80, 80, 2}}, {}, {{162, 153, 140, 2}}, {},
                {{80, 164, 97, 0}}, {{80, 239, 0}},
                {{162, 166, 5, 0}, {239, 234, 5, 0}, {166, 170, 10, 0}, {230, 234, 10, 0}, {162, 166, 1, 1},
                 {239, 234, 1, 1}, {166, 168, 5, 1}, {239, 234, 5, 1}, {166, 170, 10, 1}, {230, 234, 10, 1}},
                {239, 238, 234, 200, 166, 162, 113, 80}};
    TBuiltIn l9{9, 128, {65, 70}, {{160, 195, 175, 80, 80, 0}}, {}, {{145, 155, 135, 0}, {200, 210, 220, 33}}, {},
                {{70, 155, 0, 0}, {200, 239, 0, 32}}, {{70, 160, 0}, {200, 239, 32}}, kTicks9, kCircles9};
    TBuiltIn l10{10, 65, {166, 169}, {}, {}, {{170, 176, 190, 2}, {170, 211, 228, 34}}, {}, {{11, 170, 0, 0}}, {{11, 170, 0}}, {}, {205, 170, 11, 0}};
    TBuiltIn l11 = l10;
    l11.Number = 11;
    l11.Function = {161, 164};
    l11.Ticks = {{170, 165, 1, 0}, {165, 170, 5, 0}, {170, 165, 1, 1}, {165, 170, 5, 1}};
    l11.Circles = {205, 170, 11, 0, 165};
    TBuiltIn l12 = l9;
    l12.Number = 12;
    TBuiltIn l13{13, 32, {65, 70}, {{160, 195, 175, 80, 80, 0}}, {{239, 200, 0, 3, 3, 36}}, {{145, 155, 135, 0}, {200, 210, 220, 34}}, {},
                 {{70, 155, 0, 0}}, {{70, 160, 0}}, kTicks9, kCircles9};
    TBuiltIn l14{14, 63, {75, 80}, {{166, 200, 182, 65, 65, 0}}, {}, {{162, 153, 140, 2}}, {{200, 239, 196, 4}},
                 {{80, 164, 97, 0}}, {{80, 239, 0}},
                 {{162, 166, 5, 0}, {200, 204, 5, 0}, {166, 170, 10, 0}, {162, 166, 1, 1}, {200, 204, 1, 1},
                  {166, 168, 5, 1}, {200, 204, 5, 1}, {166, 170, 10, 1}},
                 {239, 238, 200, 204, 166, 162, 113, 80}};
    t = {l1, l2, l3, l4, l5, l6, l7, l8, l9, l10, l11, l12, l13, l14};
    return t;
  }();
  return table;
}

// The default string the table spells, in the order a reader takes its bytes.
std::string Spell(const TBuiltIn& b)
{
  std::string s;
  auto put = [&](int v) { s += static_cast<char>(v); };
  auto section = [&](const std::vector<TValues>& elements) {
    put(static_cast<int>(elements.size()));
    for (const TValues& e : elements)
      for (int v : e) put(v);
  };
  put(b.Flags);
  put(b.Function.empty() ? 0 : 1);
  for (int v : b.Function) put(v);
  section(b.Zodiac);
  section(b.Degree);
  section(b.Planets);
  section(b.Stars);
  section(b.Houses);
  section(b.Axes);
  section(b.Ticks);
  put(static_cast<int>(b.Circles.size()));
  for (int v : b.Circles) put(v);
  // The strings end here: label rings and texts count 0 as the bytes are used up.
  return s;
}

// The values of the number-th element of a kind, in the table's order.
TValues ValuesOf(const CGdfLayout& d, int kind, int n)
{
  auto v = [&](int attribute) { return d.GetElementValue(kind, n, attribute); };
  switch (kind) {
  case lkZodiac: return {v(laA), v(laB), v(laC), v(laSymbolWidth), v(laSymbolHeight), v(laFlags)};
  case lkDegreeRing: return {v(laA), v(laB), v(laC), v(laLower), v(laUpper), v(laFlags)};
  case lkAxisSet: return {v(laA), v(laB), v(laFlags)};
  case lkCircle: return {v(laA)};
  case lkFunction: return {v(laA), v(laB)};
  default: return {v(laA), v(laB), v(laC), v(laFlags)};
  }
}

std::vector<TValues> AllOf(const CGdfLayout& d, int kind)
{
  std::vector<TValues> r;
  for (int n = 1; n <= d.Count(kind); ++n) r.push_back(ValuesOf(d, kind, n));
  return r;
}

class ChartLayoutTest : public ::testing::Test {
protected:
  std::string Folder() const { return Dir_.path().toStdString() + "/"; }
  void Write(const std::string& name, const std::string& text)
  {
    std::ofstream(Dir_.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary) << text;
  }
  // Layout number n read from the file of that name (or none).
  std::unique_ptr<CGdfLayout> Read(int number, const std::string& name = "none")
  {
    auto d = std::make_unique<CGdfLayout>();
    d->ReadLayoutFile(Folder(), name, DefaultLayoutBytes(number));
    return d;
  }
  QTemporaryDir Dir_;
};

}  // namespace

namespace {

// Three flag bytes of the tables are read as the charts they draw need
// them: a zodiac ring's unnamed bit 1 as Ayanamsa (the sidereal ring of
// layout 8), a degree ring's Egypt bit not at all (the dial's divisions of
// layout 13), a planet ring's CenterFace as SideWay (the outer ring of
// layouts 9 and 12).
TBuiltIn AsRead(TBuiltIn b)
{
  for (TValues& z : b.Zodiac)
    if (z[5] & 2) z[5] = (z[5] & ~2) | 16;
  for (TValues& g : b.Degree) g[5] &= ~4;
  for (TValues& p : b.Planets)
    if (p[3] & 1) p[3] = (p[3] & ~1) | 2;
  return b;
}

}  // namespace

TEST_F(ChartLayoutTest, BuiltInLayoutsAreTheTablesOfTheirNumbers)
{
  for (const TBuiltIn& b : BuiltIns()) {
    SCOPED_TRACE(::testing::Message() << "layout " << b.Number);
    // The table spells the whole default string: every byte is taken.
    EXPECT_EQ(Spell(b), DefaultLayoutBytes(b.Number));
    const auto d = Read(b.Number);
    const TBuiltIn read = AsRead(b);
    EXPECT_EQ(d->Flags, b.Flags);
    EXPECT_EQ(d->Count(lkFunction), b.Function.empty() ? 0 : 1);
    if (!b.Function.empty()) {
      EXPECT_EQ(ValuesOf(*d, lkFunction, 1), b.Function);
    }
    EXPECT_EQ(AllOf(*d, lkZodiac), read.Zodiac);
    EXPECT_EQ(AllOf(*d, lkDegreeRing), read.Degree);
    EXPECT_EQ(AllOf(*d, lkPlanetRing), read.Planets);
    EXPECT_EQ(AllOf(*d, lkStarRing), b.Stars);
    EXPECT_EQ(AllOf(*d, lkHouseRing), b.Houses);
    EXPECT_EQ(AllOf(*d, lkAxisSet), b.Axes);
    EXPECT_EQ(AllOf(*d, lkTicks), b.Ticks);
    TValues circles;
    for (int n = 1; n <= d->Count(lkCircle); ++n) {
      circles.push_back(d->GetCircleRadius(n));
      EXPECT_EQ(d->GetElementValue(lkCircle, n, laPenWidth), 1);
    }
    EXPECT_EQ(circles, b.Circles);
    EXPECT_EQ(d->Count(lkLabels) + d->Count(lkText), 0);
    // A star ring's second label radius is its B.
    for (int n = 1; n <= d->Count(lkStarRing); ++n)
      EXPECT_EQ(static_cast<const CFixDef*>(d->GetElement(lkStarRing, n))->D, d->GetElementValue(lkStarRing, n, laB));
    EXPECT_EQ(d->InnerCircleRadius, 0);
    EXPECT_EQ(d->Elements().size(), static_cast<size_t>(d->Count(lkFunction) + b.Zodiac.size() + b.Degree.size() +
                                                        b.Planets.size() + b.Stars.size() + b.Houses.size() +
                                                        b.Axes.size() + b.Ticks.size() + b.Circles.size()));
  }
}

TEST_F(ChartLayoutTest, ScalingBringsTheLargestRadiusToTheChartRadius)
{
  auto d = Read(1);
  d->ScaleLayout(2400, 50);
  EXPECT_EQ(d->GetCircleRadius(1), 2400);
  EXPECT_EQ(d->GetCircleRadius(6), 702);                             // 70 * 2400 / 239
  EXPECT_EQ(d->GetPlanetRingValue(1, 3), 1737);                      // the symbol radius 173
  EXPECT_EQ(d->GetZodiacValue(1, 2), 80);                            // symbol sizes stay
  EXPECT_EQ(d->GetElementValue(lkTicks, 2, laLabelC), 10);           // so does the tick step
  EXPECT_EQ(d->GetElementValue(lkCircle, 1, laPenWidth), 1);         // and a circle's pen
  EXPECT_EQ(d->InnerCircleRadius, 0);
  EXPECT_EQ(d->Size, 50);

  // Layout 3's planet symbols lie outside every ring: their room sets the
  // radius. A symbol of size 5 is 12 * 5 thousandths of 4800 units high, 288;
  // its outer half ends inside the chart, and the chart is no smaller than
  // that needs (one unit of the file's radii is about 10 units here).
  auto modern = Read(3);
  modern->ScaleLayout(2400, 50);
  const int32_t symbols = modern->GetPlanetRingValue(1, 3);
  EXPECT_LE(symbols + 144, 2400);
  EXPECT_GT(symbols + 144, 2400 - 11);
  EXPECT_NEAR(modern->GetCircleRadius(1), 207.0 * symbols / 228, 1);
  // Twice the symbol size needs twice the room.
  modern->ScaleLayout(2400, 100);
  EXPECT_LE(modern->GetPlanetRingValue(1, 3) + 288, 2400);
  EXPECT_GT(modern->GetPlanetRingValue(1, 3) + 288, 2400 - 11);

  // An inner circle: the last circle inside the chart-function area.
  Write("inner.gdf", "[Kreise]\nAnzahl=7\nKreis7=90\n");
  auto inner = Read(2, "inner");
  EXPECT_EQ(inner->InnerCircleRadius, 90);
  inner->ScaleLayout(2400, 50);
  EXPECT_EQ(inner->InnerCircleRadius, 90 * 2400 / 239);
}

TEST_F(ChartLayoutTest, ScalingAgainStartsFromTheRadiiAsRead)
{
  // The settings scale a layout each time it is chosen; the chart must not
  // shrink or grow from one drawing to the next, and a new symbol size
  // counts from the file's radii.
  for (int number : {1, 3, 8, 10}) {
    for (int size : {50, 100, 400}) {
      auto once = Read(number);
      once->ScaleLayout(2400, size);
      auto again = Read(number);
      again->ScaleLayout(2400, 10);
      again->ScaleLayout(2400, size);
      again->ScaleLayout(2400, size);
      for (int kind : {int(lkCircle), int(lkPlanetRing), int(lkHouseRing), int(lkZodiac), int(lkFunction)})
        EXPECT_EQ(AllOf(*again, kind), AllOf(*once, kind)) << number << " " << size << " " << kind;
      EXPECT_EQ(again->InnerCircleRadius, once->InnerCircleRadius);
    }
  }
  // A copy scales alike.
  auto d = Read(3);
  d->ScaleLayout(2400, 100);
  auto copy = d->Clone();
  copy->ScaleLayout(2400, 100);
  EXPECT_EQ(AllOf(*AsGdfLayout(copy.get()), lkPlanetRing), AllOf(*d, lkPlanetRing));
}

TEST_F(ChartLayoutTest, FileValuesOverTheDefaults)
{
  // "Anzahl" 1 where layout 9 has two planet rings: one ring is made, but
  // the defaults of both are taken, so the sections after keep theirs.
  Write("doppel.gdf", "[PlanetenSaetze]\nAnzahl=1\n");
  auto d = Read(9, "doppel");
  EXPECT_EQ(AllOf(*d, lkPlanetRing), (std::vector<TValues>{{145, 155, 135, 0}}));
  EXPECT_EQ(AllOf(*d, lkHouseRing), (std::vector<TValues>{{70, 155, 0, 0}, {200, 239, 0, 32}}));
  EXPECT_EQ(AllOf(*d, lkAxisSet), (std::vector<TValues>{{70, 160, 0}, {200, 239, 32}}));
  EXPECT_EQ(AllOf(*d, lkTicks), kTicks9);
  EXPECT_EQ(d->Count(lkCircle), 7);

  // An element whose values are all 0 is not made, and the next moves up;
  // beyond the default count an element has no defaults.
  Write("klassik0.gdf",
        "[PlanetenSaetze]\nAnzahl=3\nStriche1=0,0\nSymbol1=0\nAttribute1=[]\n"
        "Striche2=100,110\nSymbol2=90\nAttribute2=[SideWay,Horoskop2,Unbekannt]\n");
  d = Read(1, "klassik0");
  EXPECT_EQ(AllOf(*d, lkPlanetRing), (std::vector<TValues>{{100, 110, 90, 0x22}}));
  EXPECT_EQ(AllOf(*d, lkHouseRing), (std::vector<TValues>{{70, 195, 92, 0}}));

  // A part left out takes its default.
  Write("range.gdf",
        "[Global]\nAttribute=[Klassik,Fixstern]\nFunktionen=50\n"
        "[GradKreise]\nAnzahl=1\nStriche1=10,20\nAnzMinMax1=30,4\n[Kreise]\nAnzahl=2\nKreis2=55\n");
  d = Read(1, "range");
  EXPECT_EQ(d->Fault, "");
  EXPECT_EQ(d->Flags, kLayoutKlassik | kLayoutFixstern);
  EXPECT_EQ(ValuesOf(*d, lkFunction, 1), (TValues{50, 0}));
  EXPECT_EQ(AllOf(*d, lkDegreeRing), (std::vector<TValues>{{10, 20, 0, 4, 30, 0}}));
  EXPECT_EQ(AllOf(*d, lkCircle), (std::vector<TValues>{{239}, {55}}));
  EXPECT_EQ(d->GetElementValue(lkCircle, 2, laPenWidth), 1);

  // Values that are no numbers, or outside their range, are each named in
  // reading order, and the file is set aside; a key no element has is none
  // of the file's values.
  Write("range.gdf",
        "[Global]\nAttribute=[Klassik,Fixstern]\nFunktionen=50,x\n"
        "[TierKreise]\nAnzahl=300\nStriche1=150,x\nSymbol1=40000\nFontSizeXY=1,2\nFontSizeXY1=70\n"
        "[GradKreise]\nAnzahl=1\nStriche1=10,20\nAnzMinMax1=30,400\n[Kreise]\nAnzahl=2\nKreis2=55\n");
  d = Read(1, "range");
  size_t at = 0;
  for (const char* named : {"Funktionen im Abschnitt [Global]: 50,x ist keine ganze Zahl",
                            "Anzahl im Abschnitt [TierKreise]: 300 liegt außerhalb von 0 bis 255",
                            "Striche1 im Abschnitt [TierKreise]: 150,x ist keine ganze Zahl",
                            "Symbol1 im Abschnitt [TierKreise]: 40000 liegt außerhalb von 0 bis 1000",
                            "AnzMinMax1 im Abschnitt [GradKreise]: 30,400 liegt außerhalb von 0 bis 255"}) {
    const size_t next = d->Fault.find(std::string("\n") + named + "\n", at);
    EXPECT_NE(next, std::string::npos) << named << " in order in: " << d->Fault;
    if (next != std::string::npos) at = next;
  }
  EXPECT_EQ(d->Fault.find("FontSizeXY "), std::string::npos) << d->Fault;
  EXPECT_EQ(AllOf(*d, lkCircle), AllOf(*Read(1), lkCircle)) << "the built-in layout";

  // A file found whatever the case of its name, and its date kept.
  Write("UPPER.GDF", "[Kreise]\nAnzahl=1\nKreis1=123,3\n");
  d = Read(1, "upper");
  EXPECT_EQ(d->GetCircleRadius(1), 123);
  EXPECT_EQ(d->GetElementValue(lkCircle, 1, laPenWidth), 3);
  EXPECT_NE(d->FileDate, 0u);
}

// Radii, pen widths and symbol sizes of a layout file lie between 0 and 1000,
// about four times the built-in layouts' largest radius (239), and text
// positions as far on either side of the centre: a radius below 0 would draw
// its ring's symbols opposite their places, one far beyond the others shrinks
// the wheel to a dot (2400 beside 239 to a tenth). A value outside leaves the
// file as it stands: the layout is the built-in one of its number, and the
// fault names the file, the section and the key. The tick step is no measure:
// it leaves the file outside the file's small integers, -32768 to 32767.
TEST_F(ChartLayoutTest, MeasuresOutsideWhatTheChartCanDrawLeaveTheFile)
{
  struct TField {
    const char* Section;
    std::string Before, After;  // the lines round the value, its key first
    std::function<int32_t(const CGdfLayout&)> Read;
    int32_t Default;  // of a single number
    int32_t Low, High;  // what the chart draws
  };
  auto element = [](int kind) {
    return [kind](const CGdfLayout& d) -> const CBasisDef& {
      const CBasisDef* e = d.GetElement(kind, 1);
      static const CBasisDef none;
      return e ? *e : none;
    };
  };
  auto a = [&](int kind) { return [get = element(kind)](const CGdfLayout& d) { return get(d).A; }; };
  auto b = [&](int kind) {
    return [get = element(kind)](const CGdfLayout& d) { return dynamic_cast<const CFunktionDef&>(get(d)).B; };
  };
  auto c = [&](int kind) {
    return [get = element(kind)](const CGdfLayout& d) { return dynamic_cast<const CFontDef&>(get(d)).C; };
  };
  const auto zodiac = element(lkZodiac);
  const auto star = element(lkStarRing);
  const auto circle = element(lkCircle);
  constexpr int32_t kPair = INT32_MIN;  // no default: the value belongs to a pair
  // The limit as a user reads it in the message, not the program's constant.
  constexpr int32_t R = 1000;
  // Flags where a value could make the element's sum 0, which makes no element.
  const std::vector<TField> fields = {
      {"Global", "Funktionen=", ",100", a(lkFunction), kPair, 0, R},
      {"Global", "Funktionen=100,", "", b(lkFunction), kPair, 0, R},
      {"TierKreise", "Striche1=", ",238", a(lkZodiac), kPair, 0, R},
      {"TierKreise", "Striche1=195,", "", b(lkZodiac), kPair, 0, R},
      {"TierKreise", "FontSizeXY1=", ",80",
       [zodiac](const CGdfLayout& d) { return dynamic_cast<const CTierkreisDef&>(zodiac(d)).D; }, kPair, 0, R},
      {"TierKreise", "FontSizeXY1=80,", "",
       [zodiac](const CGdfLayout& d) { return dynamic_cast<const CTierkreisDef&>(zodiac(d)).E; }, kPair, 0, R},
      {"GradKreise", "Striche1=", ",200", a(lkDegreeRing), kPair, 0, R},
      {"GradKreise", "Striche1=239,", "", b(lkDegreeRing), kPair, 0, R},
      {"PlanetenSaetze", "Striche1=", ",195", a(lkPlanetRing), kPair, 0, R},
      {"PlanetenSaetze", "Striche1=186,", "", b(lkPlanetRing), kPair, 0, R},
      {"FixsternKreise", "Striche1=", ",239", a(lkStarRing), kPair, 0, R},
      {"FixsternKreise", "Striche1=200,", "", b(lkStarRing), kPair, 0, R},
      {"FixsternKreise", "Beschriftung1=", ",239\nStriche1=200,239", c(lkStarRing), kPair, 0, R},
      {"FixsternKreise", "Beschriftung1=196,", "\nStriche1=200,239",
       [star](const CGdfLayout& d) { return dynamic_cast<const CFixDef&>(star(d)).D; }, kPair, 0, R},
      {"HaeuserSysteme", "Striche1=", ",195", a(lkHouseRing), kPair, 0, R},
      {"HaeuserSysteme", "Striche1=70,", "", b(lkHouseRing), kPair, 0, R},
      {"AchsenSaetze", "Striche1=", ",195", a(lkAxisSet), kPair, 0, R},
      {"AchsenSaetze", "Striche1=1,", "\nAttribute1=[Pfeil]", b(lkAxisSet), kPair, 0, R},
      {"GradStrichKreise", "Striche1=", ",200", a(lkTicks), kPair, 0, R},
      {"GradStrichKreise", "Striche1=195,", "", b(lkTicks), kPair, 0, R},
      {"Kreise", "Kreis1=", ",1\nAttribute1=[Quadrat]", a(lkCircle), kPair, 0, R},
      {"Kreise", "Kreis1=239,", "",
       [circle](const CGdfLayout& d) { return dynamic_cast<const CKreisDef&>(circle(d)).B; }, kPair, 0, R},
      {"Texte", "Position1=", ",0", a(lkText), kPair, -R, R},
      {"Texte", "Position1=0,", "", b(lkText), kPair, -R, R},
      {"TierKreise", "Symbol1=", "", c(lkZodiac), 220, 0, R},
      {"GradKreise", "Beschriftung1=", "\nStriche1=239,200", c(lkDegreeRing), 0, 0, R},
      {"PlanetenSaetze", "Symbol1=", "", c(lkPlanetRing), 173, 0, R},
      {"HaeuserSysteme", "Beschriftung1=", "", c(lkHouseRing), 92, 0, R},
      {"GradStrichKreise", "Abstand1=", "",
       [get = element(lkTicks)](const CGdfLayout& d) { return dynamic_cast<const CGradStrichDef&>(get(d)).C; }, 5,
       -32768, 32767},
      {"Beschriftung", "Position1=", "\nAttribute1=[Achse]", a(lkLabels), 0, 0, R},
  };
  const auto builtIn = Read(1);
  for (const TField& f : fields)
    for (const int64_t value : {int64_t{INT32_MIN}, int64_t{-32769}, int64_t{-32768}, int64_t{-2401}, int64_t{-2400},
                                int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{239}, int64_t{1000}, int64_t{1001},
                                int64_t{2400}, int64_t{2401},
                                int64_t{30000}, int64_t{32767}, int64_t{32768}, int64_t{INT32_MAX}}) {
      const std::string text = std::string("[") + f.Section + "]\n" +
                               (std::string(f.Section) == "Global" ? "" : "Anzahl=1\n") + f.Before +
                               std::to_string(value) + f.After + "\n";
      SCOPED_TRACE(text);
      Write("kaputt.gdf", text);
      const auto d = Read(1, "kaputt");
      const bool drawn = value >= f.Low && value <= f.High;
      if (drawn) {
        EXPECT_EQ(d->Fault, "");
        // An element of all zeros is not made.
        if (value != 0) {
          EXPECT_EQ(f.Read(*d), value);
        }
        continue;
      }
      EXPECT_NE(d->Fault.find(Folder() + "kaputt.gdf"), std::string::npos) << d->Fault;
      const std::string key = f.Before.substr(0, f.Before.find('='));
      EXPECT_NE(d->Fault.find(key), std::string::npos) << d->Fault;
      EXPECT_NE(d->Fault.find(std::string("[") + f.Section + "]"), std::string::npos) << d->Fault;
      EXPECT_NE(d->Fault.find(" bis " + std::to_string(f.High)), std::string::npos) << d->Fault;
      for (int kind = 1; kind <= 11; ++kind) EXPECT_EQ(AllOf(*d, kind), AllOf(*builtIn, kind)) << kind;
      EXPECT_EQ(d->Elements().size(), builtIn->Elements().size());
      EXPECT_EQ(d->Flags, builtIn->Flags);
      EXPECT_EQ(d->Name, "kaputt");
      EXPECT_NE(d->FileDate, 0u);
      std::ifstream in(Folder() + "kaputt.gdf", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "the file stays as it is";
    }
}

TEST_F(ChartLayoutTest, MissingFileTakesTheDefaultsAndIsNotCreated)
{
  auto d = Read(5, "klassik2");
  EXPECT_EQ(d->Name, "klassik2");
  EXPECT_EQ(d->FileDate, 0u);
  EXPECT_EQ(AllOf(*d, lkZodiac), (std::vector<TValues>{{190, 236, 216, 60, 60, 0}}));
  EXPECT_TRUE(QDir(Dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  d->ReadLayoutFlags(Folder(), "other");
  EXPECT_EQ(d->Flags, 0);
  EXPECT_TRUE(QDir(Dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ChartLayoutTest, LabelRingsAreTiedToTheRingTheyName)
{
  struct Case {
    std::string Link;
    std::vector<int> PlanetLabels, HouseLabels;
  };
  const Case cases[] = {
      {"planetensaetze2", {-1, 1}, {-1, -1}},
      {"PlanetenSaetze1", {1, -1}, {-1, -1}},
      {"PlanetenSaetze12", {-1, -1}, {-1, -1}},  // ring 12, not ring 1: there are two
      {"PlanetenSaetze", {-1, -1}, {-1, -1}},
      {"HAEUSERSYSTEME2", {-1, -1}, {-1, 1}},
      {"Kreise1", {-1, -1}, {-1, -1}},
  };
  for (const Case& c : cases) {
    Write("doppel.gdf", "[Beschriftung]\nAnzahl=1\nPosition1=150\nOrientierung1=2\nAttribute1=[Tangential]\nBezug1=" +
                            c.Link + "\n");
    auto d = Read(9, "doppel");
    ASSERT_EQ(d->Count(lkLabels), 1) << c.Link;
    std::vector<int> planets, houses;
    for (int n = 1; n <= 2; ++n) {
      planets.push_back(d->GetElementValue(lkPlanetRing, n, laLabelRing));
      houses.push_back(d->GetElementValue(lkHouseRing, n, laLabelRing));
    }
    EXPECT_EQ(planets, c.PlanetLabels) << c.Link;
    EXPECT_EQ(houses, c.HouseLabels) << c.Link;
    const CBeschriftungDef* label = d->GetLabelRing(1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->A, 150);
    EXPECT_EQ(d->GetElementValue(lkLabels, 1, laOrientation), 2);
    EXPECT_EQ(d->GetElementValue(lkLabels, 1, laFlags), 8);
  }
  // A label ring that is not made (all its values 0) ties nothing, and the
  // next one is tied by the number it gets.
  Write("doppel.gdf",
        "[Beschriftung]\nAnzahl=2\nPosition1=1\nBezug1=PlanetenSaetze1\n"
        "Position2=120\nBezug2=PlanetenSaetze2\n[Texte]\nAnzahl=2\nPosition1=10,20\nText1=Hallo <Name>\nPosition2=0,0\n");
  auto d = Read(9, "doppel");
  EXPECT_EQ(d->Count(lkLabels), 1);
  EXPECT_EQ(d->GetElementValue(lkPlanetRing, 1, laLabelRing), -1);
  EXPECT_EQ(d->GetElementValue(lkPlanetRing, 2, laLabelRing), 1);
  EXPECT_EQ(d->GetLabelRing(1)->A, 120);
  ASSERT_EQ(d->Count(lkText), 1);
  EXPECT_EQ(static_cast<const CTextDef*>(d->GetElement(lkText, 1))->Text, "Hallo <Name>");
}

TEST_F(ChartLayoutTest, RhythmRingFromAHouseRingOrBesideThePlanets)
{
  struct Case {
    int Number;
    const char* File;
    uint16_t Mask;
    bool Made;
    TValues Values;  // A, B, C, flags
  };
  const Case cases[] = {
      {1, "", 0, true, {160, 125, 195, 0}},
      // A between B and C takes B; outward when B < C.
      {3, "", 0, true, {242, 277, 0, 0}},
      {9, "", 32, true, {235, 270, 0, 0}},
      {9, "", 128, false, {}},
      {1, "[HaeuserSysteme]\nAttribute1=[Rhythmus,Roman]\n", 0, true, {70, 195, 92, 10}},
      {1, "[PlanetenSaetze]\nStriche1=0,195\n", 0, false, {}},
      {8, "", 0, true, {127, 92, 166, 0}},
      // A sidereal zodiac ring gives no C: the next one does.
      {8, "[TierKreise]\nAttribute1=[Ayanamsa]\nAttribute2=[]\n", 0, true, {127, 92, 200, 0}},
      // The built-in outer ring of layout 8 is sidereal itself.
      {8, "[TierKreise]\nAttribute1=[Ayanamsa]\n", 0, true, {127, 92, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Number << " " << c.File << " mask " << c.Mask);
    Write("r.gdf", c.File);
    auto d = Read(c.Number, "r");
    const std::unique_ptr<CRhythmusDef> r = d->MakeRhythmDef(c.Mask);
    ASSERT_EQ(r != nullptr, c.Made);
    if (!r) continue;
    EXPECT_EQ((TValues{r->A, r->B, r->C, r->Flags}), c.Values);
    EXPECT_EQ(r->Kind, 0);
  }
}

TEST_F(ChartLayoutTest, ElementValuesOnlyForTheirKinds)
{
  Write("all.gdf",
        "[Beschriftung]\nAnzahl=1\nPosition1=100\n[Texte]\nAnzahl=1\nPosition1=5,6\nText1=x\nAttribute1=[Oben]\n");
  auto d = Read(14, "all");
  // kind, number, attribute, value
  const std::vector<std::array<int, 4>> cases = {
      {lkCircle, 1, laA, 239},        {lkCircle, 1, laB, -1},        {lkCircle, 1, laPenWidth, 1},
      {lkFunction, 1, laB, 80},       {lkFunction, 1, laC, -1},      {lkStarRing, 1, laC, 196},
      {lkAxisSet, 1, laB, 239},       {lkAxisSet, 1, laC, 0},        {lkAxisSet, 1, laSymbolWidth, -1},
      {lkZodiac, 1, laSymbolWidth, 65}, {lkZodiac, 1, laSymbolHeight, 65}, {lkZodiac, 1, laLower, -1},
      {lkTicks, 2, laLabelC, 5},      {lkTicks, 2, laC, 5},          {lkLabels, 1, laPosition, 100},
      {lkLabels, 1, laOrientation, -1}, {lkLabels, 1, laC, 0},       {lkText, 1, laB, 6},
      {lkText, 1, laFlags, 8},        {lkPlanetRing, 1, laLabelRing, -1}, {lkPlanetRing, 1, laPosition, -1},
      {lkPlanetRing, 2, laA, -1},     {lkHouseRing, 1, laOrientation, -1}, {lkZodiac, 1, 99, -1},
      {lkDegreeRing, 1, laA, -1},     {0, 0, laA, -1},               {12, 1, laA, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(d->GetElementValue(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
  EXPECT_EQ(d->GetAxisSetValue(1, 3), 0);
  EXPECT_EQ(d->GetZodiacValue(1, 1), 182);
  EXPECT_TRUE(d->HasFlags(0, 0, kLayoutKlassik | kLayoutTeiler));
  EXPECT_FALSE(d->HasFlags(0, 0, kLayoutDoppel));
  EXPECT_TRUE(d->HasFlags(lkStarRing, 1, 4));
  EXPECT_FALSE(d->HasFlags(lkStarRing, 2, 0));
  // A count lowered from outside hides the elements beyond it.
  d->HouseRingCount = 0;
  EXPECT_EQ(d->GetElement(lkHouseRing, 1), nullptr);
  EXPECT_EQ(d->GetHouseRingValue(1, 1), -1);
}

TEST_F(ChartLayoutTest, LookupsInAnyOrderFindWhatAFreshSearchFinds)
{
  auto d = Read(8);
  std::mt19937 random(22);
  const int kinds[] = {lkCircle, lkFunction, lkAxisSet, lkZodiac, lkHouseRing, lkPlanetRing, lkTicks};
  for (int i = 0; i < 2000; ++i) {
    const int kind = kinds[random() % 7];
    const int n = static_cast<int>(random() % 12);
    const CBasisDef* expected = nullptr;
    int count = 0;
    for (const auto& e : d->Elements())
      if (e->Kind == kind && ++count == n) {
        expected = e.get();
        break;
      }
    ASSERT_EQ(d->GetElement(kind, n), expected) << i << ": " << kind << " " << n;
  }
}

TEST(ChartLayoutTables, LayoutDrawnForOneTwoOrAPairOfHoroscopes)
{
  const int one[14] = {1, 2, 3, 4, 5, 1, 7, 8, 1, 3, 4, 12, 13, 14};
  const int wheel[14] = {9, 9, 10, 11, 5, 9, 9, 9, 9, 10, 11, 12, 9, 9};
  const int pair[14] = {6, 6, 3, 4, 5, 6, 6, 6, 6, 3, 4, 12, 6, 6};
  for (int n = 1; n <= 14; ++n) {
    EXPECT_EQ(MapChartLayout(n, kDisplayOne), one[n - 1]) << n;
    EXPECT_EQ(MapChartLayout(n, kDisplayWheel), wheel[n - 1]) << n;
    EXPECT_EQ(MapChartLayout(n, kDisplaySideBySide), pair[n - 1]) << n;
    EXPECT_EQ(MapChartLayout(n, 3), n) << n;
  }
  EXPECT_EQ(MapChartLayout(0, kDisplayOne), 1);
  EXPECT_EQ(MapChartLayout(15, kDisplaySideBySide), 6);
  EXPECT_EQ(MapChartLayout(99, 0), 1);
}

TEST_F(ChartLayoutTest, LayoutFilesThatSuitALayoutNumber)
{
  Write("Klassik0.gdf", "[Global]\nAttribute=[Klassik]\n");
  Write("MYWHEEL.GDF", "[Global]\nAttribute=[Aspekt,Klassik]\n");
  Write("modern.gdf", "[Global]\nAttribute=[Modern]\n");
  Write("notes.txt", "[Global]\nAttribute=[Klassik]\n");
  Write("a.very.long.name.gdf", "[Global]\nAttribute=[Klassik]\n");
  std::vector<std::string> list;
  int index = 7;
  ListLayoutFiles(Folder(), 1, "mywheel", list, index);
  EXPECT_EQ(list, (std::vector<std::string>{"A", "KLASSIK0", "MYWHEEL"}));
  EXPECT_EQ(index, 2);
  ListLayoutFiles(Folder(), 2, "elsewhere", list, index);
  EXPECT_EQ(list, (std::vector<std::string>{"MYWHEEL"}));
  EXPECT_EQ(index, 2);  // stays: the name is not listed
  ListLayoutFiles(Folder(), 3, "MODERN", list, index);
  EXPECT_EQ(list, (std::vector<std::string>{"MODERN"}));
  EXPECT_EQ(index, 0);
  ListLayoutFiles(Folder(), 9, "", list, index);
  EXPECT_TRUE(list.empty());
  // Listing reads the files found and creates none.
  EXPECT_EQ(QDir(Dir_.path()).entryList(QDir::Files).size(), 5);
  // A listed name is read back whatever its case.
  auto d = std::make_unique<CGdfLayout>();
  d->ReadLayoutFlags(Folder(), "MYWHEEL");
  EXPECT_EQ(d->Flags, kLayoutKlassik | kLayoutAspekt);
}

TEST(ChartLayoutSettings, SettingsReadLayoutsWithThisClassAndFollowTheFileDate)
{
  TempHome home;
  const TParameterHooks saved = CParameter::Hooks();
  SetProgramArguments({});
  InstallDisplaySettingsHooks();
  InstallChartLayoutClass();
  {
    CParameter p;
    p.Load();
    const std::string folder = p.Folders[dfGrafikdefinitionen];
    QDir().mkpath(QString::fromStdString(folder));
    // The chooser stores names in capitals; the file keeps its own spelling.
    p.Main.Layouts.Files[0] = "KLASSIK0";
    const QString path = QDir(QString::fromStdString(folder)).filePath("klassik0.gdf");
    { std::ofstream(path.toStdString()) << "[Global]\nAttribute=[Klassik,Aspekt]\n"; }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime first = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_TRUE(f.setFileTime(first, QFileDevice::FileModificationTime));
    DisplayStateOf(p)->Display.Layout = 1;
    CHorDarst* layout = p.ChartLayout();
    const CGdfLayout* d = AsGdfLayout(layout);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Flags, kLayoutKlassik | kLayoutAspekt);
    EXPECT_EQ(d->GetCircleRadius(1), 2400);
    EXPECT_NE(d->FileDate, 0u);
    EXPECT_EQ(p.ChartLayout(), layout);
    { std::ofstream(path.toStdString()) << "[Global]\nAttribute=[Klassik]\n"; }
    ASSERT_TRUE(f.setFileTime(first.addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    const CGdfLayout* again = AsGdfLayout(p.ChartLayout());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Flags, kLayoutKlassik);
  }
  SetLayoutFactory(nullptr);
  CParameter::Hooks() = saved;
}
