// The Indian square chart from the shipped layout file: the sign cells with
// their walls and glyphs, the points in the cells of their signs, the
// ascendant's diagonal, divisional charts, and cells too flat or too full.
#include "tests/chart/chart_painter_fixture.h"

#include "chart/layout_elements.h"
#include "chart/square_chart.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace {

class SquareChartTest : public ChartPainterTest {
protected:
  CHorDarst* SquareLayout()
  {
    Settings_->Main.Layouts.Files[0] = "indisch";
    return Layout(1);
  }
  // a and b of the layout's square zodiac.
  std::pair<int, int> HalfWidths(CHorDarst* layout)
  {
    const auto* z = dynamic_cast<const CTierkreisDef*>(AsGdfLayout(layout)->GetElement(lkZodiac, 1));
    EXPECT_NE(z, nullptr);
    return z ? std::pair{z->A, z->B} : std::pair{0, 0};
  }
  // Glyphs drawn in each sign's cell: its sign glyph and its points. A
  // glyph counts for the cell nearest to its centre (half its advance right
  // of and half its ascent above the start of its base line); the texts of
  // the inner square count for none.
  std::array<int, 13> GlyphsPerCell(const std::vector<TChartCall>& calls, int a, int b)
  {
    std::array<int, 13> n{};
    for (const TChartCall& t : Only(calls, TChartCall::TextCall)) {
      const QFontMetricsF metrics(t.Font);
      const double x = t.A.x() - 2400 + metrics.horizontalAdvance(t.Text) / 2, y = t.A.y() - 2400 - metrics.ascent() / 2;
      if (std::fabs(x) < a - 100 && std::fabs(y) < a - 100) continue;
      int best = 0;
      double nearest = 1e9;
      for (int sign = 1; sign <= 12; ++sign) {
        const TSquareCell c = SquareCell(sign, a, b);
        const double dx = std::max({c.Left - x, 0.0, x - c.Right}), dy = std::max({c.Top - y, 0.0, y - c.Bottom});
        if (std::hypot(dx, dy) < nearest) nearest = std::hypot(dx, dy), best = sign;
      }
      ++n[static_cast<size_t>(best)];
    }
    return n;
  }
  std::array<int, 13> PointsPerSign(THorBasis& h)
  {
    std::array<int, 13> n{};
    for (int p = 0; p < 40; ++p)
      if (h.IsPointSelected(p)) ++n[static_cast<size_t>(std::min(static_cast<int>(h.PlanetLongitude(p) / 30) + 1, 12))];
    return n;
  }
};

// The cell table: sign 12 the top-left corner, 1 to 3 along the top, 4 to 6
// down the right side, 7 to 9 back along the bottom, 10 and 11 up the left.
TEST_F(SquareChartTest, CellsRunClockwiseFromTheTopLeftCorner)
{
  const int a = 100, b = 200;
  struct Case {
    int Sign;
    TSquareCell Cell;
  } const cases[] = {
      {1, {-100, -200, 0, -100, -100, -100, 1, -1}},  {2, {0, -200, 100, -100, 0, -100, 1, -1}},
      {3, {100, -200, 200, -100, 100, -100, 1, -1}},  {4, {100, -100, 200, 0, 100, -100, 1, 1}},
      {5, {100, 0, 200, 100, 100, 0, 1, 1}},          {6, {100, 100, 200, 200, 100, 100, 1, 1}},
      {7, {0, 100, 100, 200, 100, 100, -1, 1}},       {8, {-100, 100, 0, 200, 0, 100, -1, 1}},
      {9, {-200, 100, -100, 200, -100, 100, -1, 1}},  {10, {-200, 0, -100, 100, -100, 100, -1, -1}},
      {11, {-200, -100, -100, 0, -100, 0, -1, -1}},   {12, {-200, -200, -100, -100, -100, -100, -1, -1}},
  };
  for (const Case& c : cases) {
    const TSquareCell s = SquareCell(c.Sign, a, b);
    EXPECT_EQ(std::tie(s.Left, s.Top, s.Right, s.Bottom, s.CornerX, s.CornerY, s.Dx, s.Dy),
              std::tie(c.Cell.Left, c.Cell.Top, c.Cell.Right, c.Cell.Bottom, c.Cell.CornerX, c.Cell.CornerY,
                       c.Cell.Dx, c.Cell.Dy))
        << c.Sign;
  }
  const TSquareCell none = SquareCell(13, a, b);
  EXPECT_EQ(none.Right - none.Left, 0);
}

// The shipped square layout for a known birth: the two squares, a wall per
// sign, each cell holding its sign's glyph and the glyphs of the points in
// that sign, the ascendant's cell crossed from its lower-left to its upper-
// right corner, and the chart titled as the rasi chart.
TEST_F(SquareChartTest, ShippedLayoutDrawsTheRasiChart)
{
  // The program's start put the file into the layout folder, offered for
  // the classic layout.
  std::vector<std::string> offered;
  int index = -1;
  ListLayoutFiles(1, "INDISCH", offered, index);
  EXPECT_NE(std::find(offered.begin(), offered.end(), "INDISCH"), offered.end());
  EXPECT_GE(index, 0);
  ListLayoutFiles(2, "", offered, index);
  EXPECT_EQ(std::find(offered.begin(), offered.end(), "INDISCH"), offered.end());
  CHorDarst* layout = SquareLayout();
  const auto [a, b] = HalfWidths(layout);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a);
  Radix().DivisionalNumber = 0;
  const auto calls = Record(layout, &Radix());
  EXPECT_EQ(Radix().DivisionalNumber, 1);
  // Titled at the first painting already, while the number was still 0.
  bool titled = false;
  for (const std::string& line : Parameter()->ChartPlaceholders) titled = titled || line == "GRAFIKTYP=Rasi-Chakra";
  EXPECT_TRUE(titled);
  Paint(layout, &Radix(), nullptr, nullptr, "square-rasi");

  for (int sign = 1; sign <= 12; ++sign) {
    const TSquareCell c = SquareCell(sign, a, b);
    QPointF from, to;
    if (sign <= 3) from = {2400.0 + c.Left, 2400.0 - a}, to = {2400.0 + c.Left, 2400.0 - b};
    else if (sign <= 6) from = {2400.0 + a, 2400.0 + c.Top}, to = {2400.0 + b, 2400.0 + c.Top};
    else if (sign <= 9) from = {2400.0 + c.Right, 2400.0 + a}, to = {2400.0 + c.Right, 2400.0 + b};
    else from = {2400.0 - a, 2400.0 + c.Bottom}, to = {2400.0 - b, 2400.0 + c.Bottom};
    EXPECT_EQ(LinesBetween(calls, from, to, 2).size(), 1u) << sign;
  }
  const std::array<int, 13> glyphs = GlyphsPerCell(calls, a, b);
  const std::array<int, 13> points = PointsPerSign(Radix());
  int total = 0;
  for (int sign = 1; sign <= 12; ++sign) {
    EXPECT_EQ(glyphs[static_cast<size_t>(sign)], points[static_cast<size_t>(sign)] + 1) << sign;
    total += points[static_cast<size_t>(sign)];
  }
  EXPECT_GE(total, 10);

  // The ascendant's sign in the sidereal zodiac of the chart.
  const int acSign = std::min(static_cast<int>(Radix().DivisionalLongitude(Radix().THorBasis0::HouseCusp(1)) / 30) + 1, 12);
  const TSquareCell ac = SquareCell(acSign, a, b);
  EXPECT_EQ(LinesBetween(calls, {2400.0 + ac.Left, 2400.0 + ac.Bottom}, {2400.0 + ac.Right, 2400.0 + ac.Top}, 2).size(), 1u);
  int diagonals = 0;
  for (const TChartCall& c : Only(calls, TChartCall::LineCall))
    diagonals += std::fabs(c.A.x() - c.B.x()) > 10 && std::fabs(c.A.y() - c.B.y()) > 10;
  EXPECT_EQ(diagonals, 1);
}

// Divisional number 9 (the navamsha): the points move to the cells of their
// navamsha signs, and the title names the chart.
TEST_F(SquareChartTest, NavamshaMovesThePoints)
{
  CHorDarst* layout = SquareLayout();
  const auto [a, b] = HalfWidths(layout);
  Radix().DivisionalNumber = 1;
  const std::array<int, 13> rasi = GlyphsPerCell(Record(layout, &Radix()), a, b);
  Radix().DivisionalNumber = 9;
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "square-navamsha");
  const std::array<int, 13> navamsha = GlyphsPerCell(calls, a, b);
  const std::array<int, 13> points = PointsPerSign(Radix());
  for (int sign = 1; sign <= 12; ++sign) EXPECT_EQ(navamsha[static_cast<size_t>(sign)], points[static_cast<size_t>(sign)] + 1) << sign;
  EXPECT_NE(rasi, navamsha);
  bool titled = false;
  for (const std::string& line : Parameter()->ChartPlaceholders) titled = titled || line == "GRAFIKTYP=Navamsha";
  EXPECT_TRUE(titled);
}

// Slots of a cell: normal ones of 55 symbol sizes while the points fit,
// smaller ones (and smaller symbols) for a crowded cell, and never below 1
// for a flat or empty one.
TEST_F(SquareChartTest, CellSlotsShrinkButNeverToNothing)
{
  struct Case {
    int Width, Height, Count;
    bool Glyph;
    int MaxSlot, MinSlot;
  } const cases[] = {
      {1150, 1150, 3, true, 275, 275},   // 16 slots, one kept for the glyph
      {1150, 1150, 15, true, 275, 275},
      {1150, 1150, 16, true, 230, 1},    // one more than the slots: smaller
      {1150, 1150, 39, true, 164, 1},    // 7 x 7 slots at most 164 wide
      {1150, 3, 5, true, 3, 1},          // a flat cell
      {0, 0, 2, false, 1, 1},            // no cell at all
      {3, 1150, 5, false, 3, 1},
      // A layout's radii may make a cell as wide as the integers: a flat one
      // still ends at 1, a row 200 high has slots as high as the row.
      {INT32_MAX, 0, 2, false, 1, 1},
      {INT32_MAX, 200, 40, true, 200, 200},
  };
  for (const Case& c : cases) {
    const TCellSlots s = SquareCellSlots(c.Width, c.Height, c.Count, c.Glyph, 5);
    EXPECT_LE(s.Slot, c.MaxSlot) << c.Width << "x" << c.Height << " " << c.Count;
    EXPECT_GE(s.Slot, c.MinSlot) << c.Width << "x" << c.Height << " " << c.Count;
    EXPECT_GE(s.Slot, 1);
    if (s.Slot == 275) EXPECT_EQ(s.SymbolHeight, 60);
    else EXPECT_EQ(s.SymbolHeight, static_cast<int>(std::nearbyint(s.Slot * 12.0 / 55)));
  }
  // A crowded cell's slots still hold all its points.
  const TCellSlots crowded = SquareCellSlots(1150, 1150, 39, true, 5);
  EXPECT_GE((1150 / crowded.Slot) * (1150 / crowded.Slot) - 1, 39);
}

// A layout whose cells are flat and a chart whose points crowd one sign
// paint without failing, every point still drawn.
TEST_F(SquareChartTest, FlatAndCrowdedCellsPaint)
{
  CHorDarst* flat = FixtureLayout(1, "flach",
                                  "[TierKreise]\nAnzahl=1\nStriche1=200,201\nSymbol1=0\nAttribute1=[Indisch1]\n"
                                  "[PlanetenSaetze]\nAnzahl=1\nStriche1=200,201\nSymbol1=40\nAttribute1=[Indisch1]\n"
                                  "[Kreise]\nAnzahl=1\nKreis1=240,1\nAttribute1=[Quadrat]\n");
  const auto flatCalls = Record(flat, &Radix());
  int shown = 0;
  for (int p = 0; p < 40; ++p) shown += Radix().IsPointSelected(p);
  EXPECT_EQ(static_cast<int>(Only(flatCalls, TChartCall::TextCall).size()), shown);

  for (int p = 14; p < 40; ++p) Radix().SetPointSelected(p, true);
  for (int p = 0; p < 40; ++p) {
    Radix().PlanetLongitude(p);
    Radix().GetLatitude(p);
    Radix().SetPlanetLongitude(p, 100 + p * 0.1);
  }
  Radix().DivisionalNumber = 1;
  CHorDarst* layout = SquareLayout();
  const auto [a, b] = HalfWidths(layout);
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "square-crowded");
  const std::array<int, 13> points = PointsPerSign(Radix());
  const std::array<int, 13> glyphs = GlyphsPerCell(calls, a, b);
  for (int sign = 1; sign <= 12; ++sign)
    if (points[static_cast<size_t>(sign)] > 20) {
      EXPECT_EQ(glyphs[static_cast<size_t>(sign)], points[static_cast<size_t>(sign)] + 1);
    }

}

}  // namespace
