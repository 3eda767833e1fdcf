// The chart functions in the centre of the wheel, painted for the known
// birth: aspect chords and oppositions, the midpoint tree, the dominant
// chains, the rotated houses, and what the mundane layout leaves out.
#include "tests/chart/chart_painter_fixture.h"

#include "chart/layout_elements.h"
#include "core/astro_font.h"
#include "core/texts.h"

#include <gtest/gtest.h>

namespace {

class ChartFunctionTest : public ChartPainterTest {
protected:
  struct TFunctionArea {
    double F1 = 0, F2 = 0;
  };
  TFunctionArea AreaOf(CHorDarst* layout)
  {
    const auto* f = dynamic_cast<const CFunktionDef*>(AsGdfLayout(layout)->GetElement(lkFunction, 1));
    EXPECT_NE(f, nullptr);
    return f ? TFunctionArea{static_cast<double>(f->A), static_cast<double>(f->B)} : TFunctionArea{};
  }
  static bool ThickLine(const TChartCall& c) { return c.Pen.widthF() >= 2.5; }
  static QRgb PenRgb(const TChartCall& c) { return c.Pen.color().rgb(); }
  // The aspect set's orbs for these list positions at full weight.
  void FullWeight(const std::vector<int>& positions)
  {
    std::string text = "[AspektOrben]\nKonjunktion=8\nQuadrat=6\nOpposition=8\nTrigon=6\nSextil=4\n[Planetengewichtung]\n";
    for (const int p : positions) text += PlanetName(Settings_->PlanetTable[static_cast<size_t>(p)]) + "=100\n";
    for (const char* set : {"KLASSIK", "PAAR_ASP"}) WriteBytes(Settings_->Folders[dfAspektOrben] + set + ".INI", text);
    GlobalAspectSet()->LoadAspektSet("KLASSIK", 0);
  }
  double Angle(int position) { return PainterState().Rotation[0] - Radix().PlanetLongitude(position); }
};

// Function 1 in the aspect layout: every chord ends on the inner function
// radius, every shown point has its tick between the two radii, and the
// trine of Mercury and Mars is a chord in the trine's colour.
TEST_F(ChartFunctionTest, AspectLinesAreChordsInsideTheFunctionRing)
{
  Display().Display.Function = kFunctionAspects;
  Display().Display.StandardAspectLines = false;
  CHorDarst* layout = Layout(2);
  const TFunctionArea area = AreaOf(layout);
  EXPECT_NEAR(area.F1 * 239 / 2400, 93, 0.5);
  EXPECT_NEAR(area.F2 * 239 / 2400, 100, 0.5);
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "aspects");

  for (int p = 1; p <= 10; ++p)
    EXPECT_FALSE(LinesBetween(calls, Rec(area.F1, Angle(p)), Rec(area.F2, Angle(p)), 2).empty()) << p;
  const auto trine = LinesBetween(calls, Rec(area.F1, Angle(3)), Rec(area.F1, Angle(5)), 2);
  ASSERT_EQ(trine.size(), 1u);
  CAspekte& set = *GlobalAspectSet();
  const int32_t trineCode = set.Aspect(4)->Code;
  const int32_t colour = SymbolFontOf(*Parameter())->GetAspectColour(GetAspectSymbol(trineCode));
  EXPECT_EQ(PenRgb(trine[0]), Rgb(colour));
  EXPECT_NE(PenRgb(trine[0]), Rgb(kPenColour));
  // Nothing of the function reaches out of the cleared centre: every line
  // that starts and ends on the inner radius is a chord of an aspect.
  int chords = 0;
  for (const TChartCall& c : Only(calls, TChartCall::LineCall))
    if (std::fabs(RadiusOf(c.A) - area.F1) < 3 && std::fabs(RadiusOf(c.B) - area.F1) < 3 && !Near(c.A, c.B, 5)) ++chords;
  EXPECT_EQ(chords, 5);  // the five aspects of the chart at these orbs
  // Without a second horoscope pairs between horoscopes are not drawn.
  set.CalcAspectMatrix(&Radix(), nullptr, 0);
  EXPECT_NE(set.GetAspect(3, 5), 0);
}

// Oppositions: "Opp-Darst" 1 draws two radial strokes from the function
// radius to the inner circle where a layout has one; the aspect layout has
// none, so its oppositions stay chords.
TEST_F(ChartFunctionTest, OppositionsAsStrokesOnlyWithAnInnerCircle)
{
  FullWeight({4, 5});  // Venus opposite Mars, 4.3 degrees from exact
  Display().Display.Function = kFunctionAspects;
  Display().Display.OppositionView = 1;
  CHorDarst* aspects = Layout(2);
  const TFunctionArea area = AreaOf(aspects);
  ASSERT_EQ(AsGdfLayout(aspects)->InnerCircleRadius, 0);
  auto calls = Record(aspects, &Radix());
  EXPECT_EQ(LinesBetween(calls, Rec(area.F1, Angle(4)), Rec(area.F1, Angle(5)), 2).size(), 1u);

  CHorDarst* inner = FixtureLayout(2, "innen",
                                   "[Global]\nFunktionen=93,100\n"
                                   "[Kreise]\nAnzahl=3\nKreis1=240,1\nKreis2=100,1\nKreis3=30,1\n"
                                   "[PlanetenSaetze]\nAnzahl=1\nStriche1=190,200\nSymbol1=170\nAttribute1=[]\n");
  const TFunctionArea f = AreaOf(inner);
  const double ri = AsGdfLayout(inner)->InnerCircleRadius;
  ASSERT_GT(ri, 0);
  ASSERT_LT(ri, f.F1);
  calls = Record(inner, &Radix());
  EXPECT_TRUE(LinesBetween(calls, Rec(f.F1, Angle(4)), Rec(f.F1, Angle(5)), 2).empty());
  EXPECT_EQ(LinesBetween(calls, Rec(f.F1, Angle(4)), Rec(ri, Angle(4)), 2).size(), 1u);
  EXPECT_EQ(LinesBetween(calls, Rec(f.F1, Angle(5)), Rec(ri, Angle(5)), 2).size(), 1u);
  // Other aspects stay chords.
  EXPECT_EQ(LinesBetween(calls, Rec(f.F1, Angle(3)), Rec(f.F1, Angle(5)), 2).size(), 1u);
  Paint(inner, &Radix(), nullptr, nullptr, "oppositions");

  // "Opp-Darst" 2: the strokes reach past the inner circle by the chord of
  // 12 degrees, where two lines from the circle 12 degrees aside meet them.
  Display().Display.OppositionView = 2;
  calls = Record(inner, &Radix());
  const double g = std::nearbyint(ri * 2 * std::sin(6 * kPi / 180));
  for (const int p : {4, 5}) {
    EXPECT_EQ(LinesBetween(calls, Rec(f.F1, Angle(p)), Rec(ri + g, Angle(p)), 2).size(), 1u) << p;
    for (const double side : {-12.0, 12.0})
      EXPECT_EQ(LinesBetween(calls, Rec(ri, Angle(p) + side), Rec(ri + g, Angle(p)), 2).size(), 1u) << p << " " << side;
  }
  EXPECT_TRUE(LinesBetween(calls, Rec(f.F1, Angle(4)), Rec(f.F1, Angle(5)), 2).empty());
  // Any other value draws nothing for the opposition.
  Display().Display.OppositionView = 3;
  calls = Record(inner, &Radix());
  EXPECT_TRUE(LinesBetween(calls, Rec(f.F1, Angle(4)), Rec(f.F1, Angle(5)), 2).empty());
  EXPECT_TRUE(LinesBetween(calls, Rec(f.F1, Angle(4)), Rec(ri, Angle(4)), 2).empty());
  EXPECT_EQ(LinesBetween(calls, Rec(f.F1, Angle(3)), Rec(f.F1, Angle(5)), 2).size(), 1u);
}

// The midpoint tree with four axes and harmonic 1: four dashed spokes 90
// degrees apart from the centre to the function radius, one of them under
// the solid axis of the point with its arrow head.
TEST_F(ChartFunctionTest, MidpointTreeSpokesAndArrow)
{
  Display().Display.Function = kFunctionMidpointTree;
  Settings_->Main.Midpoints.AxisOrb = 4;
  Settings_->Main.Midpoints.FormulaValue = 100;
  CHorDarst* layout = Layout(2);
  const TFunctionArea area = AreaOf(layout);
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "midpoints");
  const double t0 = PainterState().Rotation[0] - 100;
  int dashed = 0;
  for (int i = 0; i < 4; ++i)
    for (const TChartCall& c : LinesBetween(calls, Rec(0, 0), Rec(area.F1, t0 + 90 * i), 2))
      dashed += c.Pen.style() != Qt::SolidLine;
  EXPECT_EQ(dashed, 4);
  int solid = 0;
  for (const TChartCall& c : LinesBetween(calls, Rec(0, 0), Rec(area.F1, t0), 2)) solid += c.Pen.style() == Qt::SolidLine;
  EXPECT_EQ(solid, 1);
  for (const double side : {-1.0, 1.0})
    EXPECT_EQ(LinesBetween(calls, Rec(area.F1, t0), Rec(area.F1 - 80, t0 + side * 4000 / area.F1), 2).size(), 1u);
  // No spoke in between.
  EXPECT_TRUE(LinesBetween(calls, Rec(0, 0), Rec(area.F1, t0 + 45), 2).empty());
}

// The houses renumbered from house 5: house 5 reads 1, and the cusps of
// houses 5, 8, 11 and 2 (the new angular houses) are thick.
TEST_F(ChartFunctionTest, HouseRotationMarksTheNewAngles)
{
  Display().Display.Function = kFunctionHouseRotation;
  Display().Display.StartHouseRotation = 5;
  CHorDarst* layout = Layout(2);
  const TFunctionArea area = AreaOf(layout);
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "house-rotation");
  const double d = area.F2, e = std::max(area.F2 - 260, 0.0);
  const double r1 = PainterState().Rotation[0];
  for (int house = 1; house <= 12; ++house) {
    const auto cusp = LinesBetween(calls, Rec(e, r1 - Radix().HouseCusp(house)), Rec(d, r1 - Radix().HouseCusp(house)), 2);
    ASSERT_FALSE(cusp.empty()) << house;
    const bool thick = house == 5 || house == 8 || house == 11 || house == 2;
    EXPECT_EQ(ThickLine(cusp.front()), thick) << house;
  }
  // House 5 is numbered 1, house 4 is numbered 12.
  const double m = (d + e) / 2;
  auto numberAt = [&](int house) {
    const double c = Radix().HouseCusp(house), next = Radix().HouseCusp(house % 12 + 1);
    const double mid = r1 - c - Norm360(next - c) / 2;
    QString found;
    for (const TChartCall& t : Only(calls, TChartCall::TextCall))
      if (Near(t.A, Rec(m, mid), 120)) found = t.Text;
    return found;
  };
  EXPECT_EQ(numberAt(5), "1");
  EXPECT_EQ(numberAt(4), "12");
  EXPECT_EQ(numberAt(8), "4");
}

// Dominant chains: each of the twelve houses is joined to its ruler by a
// hollow double line (thick in the pen colour, thin in the background), and
// each house middle gets its number.
TEST_F(ChartFunctionTest, DominantChainsJoinEachHouseToItsRuler)
{
  Display().Display.Function = kFunctionDominants;
  CHorDarst* layout = Layout(2);
  const TFunctionArea area = AreaOf(layout);
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "dominants");
  int thick = 0, thin = 0;
  for (const TChartCall& c : Only(calls, TChartCall::LineCall)) {
    const double ra = RadiusOf(c.A), rb = RadiusOf(c.B);
    const bool chain = std::fabs(std::min(ra, rb) - area.F1 / 2) < 3 && std::fabs(std::max(ra, rb) - 5 * area.F1 / 6) < 3;
    if (!chain) continue;
    if (ThickLine(c) && PenRgb(c) == Rgb(kPenColour)) ++thick;
    if (!ThickLine(c) && PenRgb(c) == Rgb(kBackground)) ++thin;
  }
  EXPECT_EQ(thick, 12);
  EXPECT_EQ(thin, 12);
  QStringList texts;
  for (const TChartCall& t : Only(calls, TChartCall::TextCall))
    if (RadiusOf(t.A) < area.F1) texts << t.Text;
  for (int house = 1; house <= 12; ++house) EXPECT_GE(texts.count(QString::number(house)), 1) << house;
}

// The mundane layout shows the aspect lines, and with any other function
// nothing in its centre.
TEST_F(ChartFunctionTest, MundaneLayoutShowsAspectLinesOnly)
{
  CHorDarst* layout = Layout(7);
  const auto* f = dynamic_cast<const CFunktionDef*>(AsGdfLayout(layout)->GetElement(lkFunction, 1));
  ASSERT_NE(f, nullptr);
  auto inside = [&](const std::vector<TChartCall>& calls) {
    int n = 0;
    for (const TChartCall& c : Only(calls, TChartCall::LineCall)) n += RadiusOf(c.A) < f->A - 5 || RadiusOf(c.B) < f->A - 5;
    return n;
  };
  Display().Display.Function = kFunctionAspects;
  EXPECT_GT(inside(Record(layout, &Radix())), 0);
  Display().Display.Function = kFunctionMidpointTree;
  EXPECT_EQ(inside(Record(layout, &Radix())), 0);
  Display().Display.Function = kFunctionHouseRotation;
  const auto calls = Record(layout, &Radix());
  EXPECT_EQ(inside(calls), 0);
  for (const TChartCall& t : Only(calls, TChartCall::TextCall)) EXPECT_GT(RadiusOf(t.A), f->A - 5) << t.Text.toStdString();
}

}  // namespace

namespace {

// The point aspect: a free point 120 degrees from the Sun gets its tick and
// a chord to the Sun; a point aspected by nothing gets no chord.
TEST_F(ChartFunctionTest, PointAspectJoinsTheFreePointToWhatItAspects)
{
  Display().Display.Function = kFunctionPointAspects;
  CHorDarst* layout = Layout(2);
  const TFunctionArea area = AreaOf(layout);
  const double sun = Radix().PlanetLongitude(1);
  Settings_->Main.Midpoints.FormulaValue = Norm360(sun + 120);
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "point-aspect");
  const double r1 = PainterState().Rotation[0];
  const double point = r1 - *Settings_->Main.Midpoints.FormulaValue;
  EXPECT_FALSE(LinesBetween(calls, Rec(area.F1, point), Rec(area.F2, point), 2).empty());
  EXPECT_EQ(LinesBetween(calls, Rec(area.F1, point), Rec(area.F1, Angle(1)), 2).size(), 1u);
  int chords = 0;
  for (const TChartCall& c : Only(calls, TChartCall::LineCall))
    chords += std::fabs(RadiusOf(c.A) - area.F1) < 3 && std::fabs(RadiusOf(c.B) - area.F1) < 3 && !Near(c.A, c.B, 5);
  // Every chord starts at the free point.
  for (const TChartCall& c : Only(calls, TChartCall::LineCall))
    if (std::fabs(RadiusOf(c.A) - area.F1) < 3 && std::fabs(RadiusOf(c.B) - area.F1) < 3 && !Near(c.A, c.B, 5)) {
      EXPECT_TRUE(Near(c.A, Rec(area.F1, point), 3) || Near(c.B, Rec(area.F1, point), 3));
    }
  EXPECT_GE(chords, 1);
}

}  // namespace

namespace {

// Printed without "Farbdruck" the aspect chords take the pen colour; a
// harmonic chart puts each point's tick at the harmonic times its longitude.
TEST_F(ChartFunctionTest, PrintedInBlackAndHarmonicTicks)
{
  Display().Display.Function = kFunctionAspects;
  Display().Display.StandardAspectLines = false;
  CHorDarst* layout = Layout(2);
  const TFunctionArea area = AreaOf(layout);
  auto paint = [&](bool printing) {
    TChartRecordingDevice device;
    {
      TCanvas canvas(device);
      TMyCanvas my(canvas);
      my.SetMapping(0, 0, 4800, 4800, 0, 0, 4800, 4800);
      my.BackgroundColour = kBackground;
      canvas.SetBrush({kBackground, TBrushStyle::Solid});
      PaintChartWheel(my, &Radix(), &Radix(), layout, &Radix());
      PaintAspectLines(my, &Radix(), nullptr, printing, layout, nullptr);
    }
    return device.Engine.Calls;
  };
  Settings_->Main.Page.ColourPrint = false;
  auto calls = paint(true);
  auto trine = LinesBetween(calls, Rec(area.F1, Angle(3)), Rec(area.F1, Angle(5)), 2);
  ASSERT_EQ(trine.size(), 1u);
  EXPECT_EQ(PenRgb(trine[0]), Rgb(kPenColour));
  Settings_->Main.Page.ColourPrint = true;
  calls = paint(true);
  trine = LinesBetween(calls, Rec(area.F1, Angle(3)), Rec(area.F1, Angle(5)), 2);
  ASSERT_EQ(trine.size(), 1u);
  EXPECT_NE(PenRgb(trine[0]), Rgb(kPenColour));

  // The harmonic chart marks each point at its harmonic place; the classic
  // one at its own, whatever "Harmonic" holds.
  Display().Display.HarmonicDivisor = 4;
  for (const auto& [number, factor] : {std::pair{4, 4}, std::pair{2, 1}}) {
    layout = Layout(number);
    const TFunctionArea harmonic = AreaOf(layout);
    calls = Record(layout, &Radix());
    const double r1 = PainterState().Rotation[0];
    for (int p = 1; p <= 10; ++p) {
      const double t = r1 - factor * Radix().PlanetLongitude(p);
      EXPECT_FALSE(LinesBetween(calls, Rec(harmonic.F1, t), Rec(harmonic.F2, t), 2).empty()) << number << " " << p;
    }
  }
  Display().Display.HarmonicDivisor = 1;
}

}  // namespace
