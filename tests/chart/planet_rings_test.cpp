// Planet rings: where the symbols of a ring end up, the connectors of a
// spread ring, the points a ring leaves out, and what it registers for
// picking.
#include "tests/chart/chart_painter_fixture.h"

#include "chart/layout_elements.h"
#include "chart/planet_rings.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace {

class PlanetRingTest : public ChartPainterTest {
protected:
  // Only these list positions shown, at these longitudes.
  void OnlyPoints(THorBasis& h, const std::vector<std::pair<int, double>>& points)
  {
    for (int p = 0; p < 40; ++p) h.SetPointSelected(p, false);
    for (const auto& [p, longitude] : points) {
      h.SetPointSelected(p, true);
      // Computed first, so that no later read computes it again.
      h.PlanetLongitude(p);
      h.GetLatitude(p);
      h.SetPlanetLongitude(p, longitude);
      EXPECT_DOUBLE_EQ(h.PlanetLongitude(p), longitude);
    }
  }
  const CPlanetDef& Ring(CHorDarst* layout, int n = 1)
  {
    const auto* ring = dynamic_cast<const CPlanetDef*>(AsGdfLayout(layout)->GetElement(lkPlanetRing, n));
    EXPECT_NE(ring, nullptr);
    return *ring;
  }
  static constexpr const char* kSideWayRing =
      "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
      "[PlanetenSaetze]\nAnzahl=1\nStriche1=190,200\nSymbol1=170\nAttribute1=[SideWay]\n";
};

// Two planets 1 degree apart on a ring that pulls symbols inward: the first
// keeps its place on the symbol circle, the second moves inward along its
// own radius until the centres are more than 55 symbol sizes apart.
TEST_F(PlanetRingTest, NearSymbolsPullInwardUntilClear)
{
  CHorDarst* layout = Layout(1);
  const CPlanetDef& ring = Ring(layout);
  ASSERT_FALSE(ring.HasVariant(kVariantSideWay));
  PainterState().Rotation = {180, 180, 180};
  PainterState().SymbolSize = 5;
  OnlyPoints(Radix(), {{1, 100}, {2, 101}});
  const auto items = PlacePlanetSymbols(ring, 1, 1, &Radix());
  ASSERT_EQ(items.size(), 2u);
  const double d = std::hypot(items[0].X - items[1].X, items[0].Y - items[1].Y);
  EXPECT_GT(d, 55 * 5);
  EXPECT_LT(d, 55 * 5 / 0.99 + 30);  // no further than one more step
  EXPECT_NEAR(std::hypot(items[0].X, items[0].Y), ring.C, 0.5);
  EXPECT_LT(std::hypot(items[1].X, items[1].Y), ring.C - 100);
  EXPECT_NEAR(Norm360(std::atan2(items[1].Y, items[1].X) * 180 / kPi), Norm360(180 - 101), 0.01);

  // Far apart, both stay on the circle.
  OnlyPoints(Radix(), {{1, 100}, {2, 200}});
  for (const CAusgleichItem& item : PlacePlanetSymbols(ring, 1, 1, &Radix()))
    EXPECT_NEAR(std::hypot(item.X, item.Y), ring.C, 0.5);
}

// A stellium of five planets on a spreading ring: the symbols stay on the
// symbol circle at least 55 symbol sizes apart in the order of their
// longitudes, and a connector runs from each tick towards its symbol.
TEST_F(PlanetRingTest, StelliumFansOutAlongTheCircleWithConnectors)
{
  Display().Display.LayoutW[0] = 0;
  CHorDarst* layout = FixtureLayout(1, "stellium", kSideWayRing);
  const CPlanetDef& ring = Ring(layout);
  ASSERT_TRUE(ring.HasVariant(kVariantSideWay));
  OnlyPoints(Radix(), {{1, 100}, {2, 101}, {3, 102.5}, {4, 103}, {5, 104}});
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "stellium");
  // The painter's own placement with the rotation it painted with.
  OnlyPoints(Radix(), {{1, 100}, {2, 101}, {3, 102.5}, {4, 103}, {5, 104}});
  const auto items = PlacePlanetSymbols(ring, 1, 1, &Radix());
  ASSERT_EQ(items.size(), 5u);
  const double s = PainterState().SymbolSize;
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::hypot(items[i].X, items[i].Y), ring.C, 0.5);
    if (i > 0) {
      EXPECT_GE(std::hypot(items[i].X - items[i - 1].X, items[i].Y - items[i - 1].Y), 55 * s - 1);
      EXPECT_GT(items[i].SpreadAngle, items[i - 1].SpreadAngle);
    }
    // Tick at the exact longitude, connector from its inner end towards the
    // symbol, stopping 24 symbol sizes short of the centre.
    const double t = -items[i].Angle;
    EXPECT_FALSE(LinesBetween(calls, Rec(ring.A, t), Rec(ring.B, t), 2).empty());
    const QPointF from = Rec(ring.B, t), centre(2400 + items[i].X, 2400 + items[i].Y);
    const double length = std::hypot(centre.x() - from.x(), centre.y() - from.y());
    if (length > 24 * s + 5) {
      const QPointF end = from + (centre - from) * ((length - 24 * s) / length);
      EXPECT_FALSE(LinesBetween(calls, from, end, 3).empty());
    }
  }
  // The outer planets of the stellium had to move to make room.
  EXPECT_LT(items.front().SpreadAngle, 100);
  EXPECT_GT(items.back().SpreadAngle, 104);
}

// "AC/MC-Zeichnen" off leaves the AC and MC out of the ring (the axes stay
// the layout walk's); a ring without a symbol circle draws ticks only and
// registers nothing for picking, one with symbols registers each.
TEST_F(PlanetRingTest, PointsLeftOutAndSymbolsRegistered)
{
  Radix().SetPointSelected(12, true);
  Radix().SetPointSelected(13, true);
  const CPlanetDef& classic = Ring(Layout(1));
  auto positions = [&] {
    std::vector<int> r;
    for (const CAusgleichItem& item : PlacePlanetSymbols(classic, 1, 1, &Radix())) r.push_back(item.PointIndex);
    return r;
  };
  Display().Display.DrawAcMc = false;
  std::vector<int> shown = positions();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 12), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 13), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 1), 1);
  Display().Display.DrawAcMc = true;
  shown = positions();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 12), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 13), 1);

  TGrafObjects hits;
  HitList = &hits;
  Record(Layout(1), &Radix());
  EXPECT_EQ(hits.Count(), static_cast<int>(shown.size()));
  hits.ClearObjects();
  CHorDarst* bare = FixtureLayout(1, "nosymbol",
                                  "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                                  "[PlanetenSaetze]\nAnzahl=1\nStriche1=190,200\nSymbol1=0\nAttribute1=[]\n");
  const auto calls = Record(bare, &Radix());
  EXPECT_EQ(hits.Count(), 0);
  const double r = PainterState().Rotation[0];
  const CPlanetDef& ring = Ring(bare);
  for (const int p : shown) {
    const double t = r - Radix().PlanetLongitude(p);
    EXPECT_FALSE(LinesBetween(calls, Rec(ring.A, t), Rec(ring.B, t), 2).empty()) << p;
  }
  EXPECT_TRUE(Only(calls, TChartCall::TextCall).empty());
  HitList = nullptr;
}

}  // namespace

namespace {

// A retrograde point with "Rx-Anzeigen" on: a smaller glyph moved up and
// left of the symbol centre, the retrograde mark small down and right; off,
// the glyph stands full size at the centre.
TEST_F(PlanetRingTest, RetrogradeMarkBesideASmallerGlyph)
{
  int retrograde = 0;
  for (int p = 1; p <= 10 && retrograde == 0; ++p)
    if (Radix().PlanetObject(p)->IsRetrograde()) retrograde = p;
  ASSERT_NE(retrograde, 0) << "the known birth has a retrograde planet";
  OnlyPoints(Radix(), {{retrograde, Radix().PlanetLongitude(retrograde)}});
  CHorDarst* layout = Layout(1);
  auto texts = [&] {
    std::vector<TChartCall> r;
    for (const TChartCall& t : Only(Record(layout, &Radix()), TChartCall::TextCall))
      if (RadiusOf(t.A) > 1200 && RadiusOf(t.A) < 1900) r.push_back(t);  // the ring's alone
    return r;
  };
  Display().Display.ShowRetrograde = false;
  const auto plain = texts();
  ASSERT_EQ(plain.size(), 1u);
  Display().Display.ShowRetrograde = true;
  const auto marked = texts();
  ASSERT_EQ(marked.size(), 2u);
  const TChartCall& glyph = marked[0];
  const TChartCall& mark = marked[1];
  EXPECT_LT(glyph.Font.pixelSize(), plain[0].Font.pixelSize());
  EXPECT_LT(mark.Font.pixelSize(), glyph.Font.pixelSize());
  // Up-left of the plain glyph, and the mark down-right of it.
  EXPECT_LT(glyph.A.x() + QFontMetricsF(glyph.Font).horizontalAdvance(glyph.Text) / 2,
            plain[0].A.x() + QFontMetricsF(plain[0].Font).horizontalAdvance(plain[0].Text) / 2);
  EXPECT_GT(mark.A.x(), glyph.A.x());
  EXPECT_GT(mark.A.y(), glyph.A.y());
}

// A label ring linked to the planet ring: each point's degrees, its sign
// and minutes at the label radius on the line of its symbol.
TEST_F(PlanetRingTest, PositionLabelsBesideTheSymbols)
{
  OnlyPoints(Radix(), {{1, 34.0 + 5.0 / 60}, {4, 200.5}});
  Display().Display.LayoutW[0] = 0;
  CHorDarst* layout = FixtureLayout(1, "beschr",
                                    "[Kreise]\nAnzahl=1\nKreis1=240,1\n"
                                    "[PlanetenSaetze]\nAnzahl=1\nStriche1=190,200\nSymbol1=170\nAttribute1=[]\n"
                                    "[Beschriftung]\nAnzahl=1\nPosition1=120\nBezug1=PlanetenSaetze1\n");
  OnlyPoints(Radix(), {{1, 34.0 + 5.0 / 60}, {4, 200.5}});
  const auto calls = Record(layout, &Radix());
  Paint(layout, &Radix(), nullptr, nullptr, "labels");
  QStringList texts;
  for (const TChartCall& t : Only(calls, TChartCall::TextCall)) {
    const double r = RadiusOf(t.A);
    if (r > 900 && r < 1500) texts << t.Text;
  }
  // Degrees, sign, minutes of each.
  ASSERT_EQ(texts.size(), 6) << texts.join("|").toStdString();
  for (const char* part : {"4", "5", "20", "30"}) EXPECT_TRUE(texts.contains(part)) << part;
}

// The dragged symbol: grey while it moves, the chart background when it is
// erased; the canvas keeps its text colour.
TEST_F(PlanetRingTest, DragSymbolGreyThenErased)
{
  CHorDarst* layout = Layout(1);
  const CPlanetDef& ring = Ring(layout);
  PainterState().Rotation = {180, 180, 180};
  OnlyPoints(Radix(), {{1, 0}});
  const auto items = PlacePlanetSymbols(ring, 1, 1, &Radix());
  ASSERT_EQ(items.size(), 1u);
  My_->SetOrigin(2400, 2400);
  My_->SetFontColor(0x123456);
  Image_.fill(Rgb(kBackground));
  PaintDragSymbol(1, *My_, ring, 1, items[0]);
  const QImage grey = Snapshot();
  EXPECT_EQ(My_->GetFontColor(), 0x123456);
  const QPoint centre = AtLogical(std::hypot(items[0].X, items[0].Y), 180);
  EXPECT_TRUE(ColourNear(grey, centre, 0x808080, 12));
  PaintDragSymbol(3, *My_, ring, 1, items[0]);
  const QImage erased = Snapshot();
  for (int y = centre.y() - 15; y <= centre.y() + 15; ++y)
    for (int x = centre.x() - 15; x <= centre.x() + 15; ++x)
      ASSERT_FALSE(erased.pixel(x, y) == Rgb(0x808080)) << x << "," << y;
  EXPECT_EQ(My_->GetFontColor(), 0x123456);
}

}  // namespace
