// Picking drawn symbols and longitudes with the mouse, and dragging a symbol
// round its circle.
#include "chart_fixture.h"

namespace {

// Device points one to one with logical units, the origin at the chart
// centre as the painter leaves it: device (2400 + x, 2400 + y).
class HitObjectsTest : public ChartCanvasTest {
protected:
  HitObjectsTest() : Measure_(Image_, TCanvas::kMeasureOnly), Chart_(Measure_)
  {
    Chart_.SetMapping(0, 0, 4800, 4800, 0, 0, 4800, 4800);
    Chart_.SetOrigin(2400, 2400);
    Objects_.Canvas = &Chart_;
    PainterState().SymbolSize = 5;
  }
  TGrafPlanObject* AddSymbol(uint8_t index, double x, double y, double longitude)
  {
    CAusgleichItem item(index, 1, 0, longitude);
    item.X = x;
    item.Y = y;
    auto object = std::make_unique<TGrafPlanObject>(item, index);
    TGrafPlanObject* raw = object.get();
    Objects_.Add(std::move(object));
    return raw;
  }
  void Pick(int x, int y)
  {
    Objects_.MouseX = 2400 + x;
    Objects_.MouseY = 2400 + y;
    Objects_.PickObject();
  }

  TCanvas Measure_;
  TMyCanvas Chart_;
  TGrafObjects Objects_;
};

}  // namespace

TEST_F(HitObjectsTest, ASymbolIsHitStrictlyInsideEighteenSymbolSizes)
{
  TGrafPlanObject* sun = AddSymbol(1, 1000.4, -0.4, 120);
  struct Case {
    int X, Y;
    bool Hit;
  };
  // s = 5: a circle of radius 90 about the rounded centre (1000, 0).
  const Case cases[] = {{1000, 0, true},  {1089, 0, true},  {1090, 0, false}, {1000, -89, true},
                        {1000, 90, false}, {1063, 63, true}, {1064, 64, false}, {910, 0, false}};
  for (const Case& c : cases) {
    Pick(c.X, c.Y);
    EXPECT_EQ(Objects_.Picked == sun, c.Hit) << c.X << "," << c.Y;
    if (c.Hit) {
      EXPECT_DOUBLE_EQ(Objects_.PickLongitude, 120);
    }
  }
  PainterState().SymbolSize = 2;  // the symbol size of the chart painted last
  Pick(1040, 0);
  EXPECT_EQ(Objects_.Picked, nullptr);
  Pick(1035, 0);
  EXPECT_EQ(Objects_.Picked, sun);
}

TEST_F(HitObjectsTest, OfOverlappingSymbolsTheFirstRegisteredWins)
{
  Objects_.Add(std::make_unique<TGrafObject>());  // never hit
  TGrafPlanObject* first = AddSymbol(3, 500, 500, 10);
  AddSymbol(4, 530, 500, 20);
  Pick(515, 500);
  EXPECT_EQ(Objects_.Picked, first);
  EXPECT_DOUBLE_EQ(Objects_.PickLongitude, 10);
  Pick(600, 500);
  EXPECT_EQ(Objects_.Picked, Objects_.Items(2));
  EXPECT_DOUBLE_EQ(Objects_.PickLongitude, 20);
}

TEST_F(HitObjectsTest, AMissGivesTheLongitudeInsideTheCircle)
{
  struct Case {
    double Rotation, Divisor;
    int X, Y;
    bool Inside;
    double Longitude;
    int Layout = 1;
  };
  const Case cases[] = {
      {180, 1, -100, 0, true, 0},    // left of the centre: the ascendant of rotation 180
      {180, 1, 0, -100, true, 270},  // above
      {180, 1, 100, 0, true, 180},
      {180, 1, 0, 100, true, 90},
      {180, 1, 2400, 0, true, 180},  // the rim itself
      {180, 2, 0, -100, true, 135, 4},   // a harmonic chart divides
      {180, 2, 0, -100, true, 135, 11},  // so does a harmonic pair
      {180, 2, 0, -100, true, 270, 1},   // a classic chart does not, whatever the setting holds
      {180, 2, 0, -100, true, 270, 13},  // nor does the dial's inner ring
      {0, 1, 100, 100, true, 315},
      {180, 1, 2400, 1, false, 0},
      {180, 1, -1700, -1700, false, 0},
  };
  for (const Case& c : cases) {
    PainterState().Rotation[0] = c.Rotation;
    PainterState().Layout = c.Layout;
    Display().Display.HarmonicDivisor = c.Divisor;
    Objects_.EndDrag();
    Objects_.PickLongitude = -1;
    Pick(c.X, c.Y);
    EXPECT_EQ(Objects_.Picked, nullptr);
    EXPECT_EQ(Objects_.Outside, !c.Inside) << c.X << "," << c.Y;
    EXPECT_DOUBLE_EQ(Objects_.PickLongitude, c.Inside ? c.Longitude : -1) << c.X << "," << c.Y;
    // A miss leaves the logical point behind.
    EXPECT_EQ(QPoint(Objects_.MouseX, Objects_.MouseY), QPoint(c.X, c.Y));
  }
  // Outside stays set until a drag begins or ends.
  Pick(3000, 0);
  Pick(0, 0);
  EXPECT_TRUE(Objects_.Outside);
  Objects_.EndDrag();
  EXPECT_FALSE(Objects_.Outside);
}

TEST_F(HitObjectsTest, PickOnAChartNeverPaintedTakesThePointAsItIs)
{
  TMyCanvas unmapped(Measure_);
  Objects_.Canvas = &unmapped;
  AddSymbol(1, 100, 0, 42);
  PainterState().Rotation[0] = 180;
  Objects_.MouseX = 100;
  Objects_.MouseY = 0;
  Objects_.PickObject();
  EXPECT_EQ(Objects_.Picked, Objects_.Items(0));
  Objects_.MouseX = -50;
  Objects_.MouseY = 0;
  Objects_.PickObject();
  EXPECT_EQ(Objects_.Picked, nullptr);
  EXPECT_DOUBLE_EQ(Objects_.PickLongitude, 0);
}

TEST_F(HitObjectsTest, ADragMovesACopyAlongItsCircle)
{
  PainterState().Rotation[0] = 180;
  TGrafPlanObject* mars = AddSymbol(5, 0, -1000, 270);
  Objects_.BeginDrag();  // nothing picked: no drag
  EXPECT_FALSE(Objects_.Dragging);
  EXPECT_EQ(Objects_.DragCopy, nullptr);

  Pick(0, -1000);
  ASSERT_EQ(Objects_.Picked, mars);
  Objects_.Outside = true;
  Objects_.BeginDrag();
  EXPECT_TRUE(Objects_.Dragging);
  EXPECT_FALSE(Objects_.Outside);
  EXPECT_EQ(Objects_.DragSource, mars);
  ASSERT_NE(Objects_.DragCopy, nullptr);
  EXPECT_EQ(Objects_.DragCopy->Item.Retrograde, 0);
  EXPECT_EQ(mars->Item.Retrograde, 1);
  EXPECT_EQ(Objects_.DragCopy->PointIndex, 5);
  EXPECT_EQ(Objects_.DragRadius, 1000);

  Pick(-300, 0);  // the mouse left of the centre: longitude 0
  EXPECT_DOUBLE_EQ(Objects_.PickLongitude, 0);
  Objects_.MoveDragCopy();
  EXPECT_NEAR(Objects_.DragCopy->Item.X, -1000, 1e-9);
  EXPECT_NEAR(Objects_.DragCopy->Item.Y, 0, 1e-9);
  EXPECT_EQ(mars->Item.X, 0);  // the symbol itself stays

  Objects_.EndDrag();
  EXPECT_FALSE(Objects_.Dragging);
  EXPECT_EQ(Objects_.DragSource, nullptr);
  EXPECT_EQ(Objects_.DragCopy, nullptr);
  Objects_.ClearObjects();
  EXPECT_EQ(Objects_.Count(), 0);
  EXPECT_EQ(Objects_.Picked, nullptr);
}
