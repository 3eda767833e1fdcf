// The geometry of the globe: projection both ways, views, zoom, scrolling,
// the view history, the grid, and the boxes of longitudes and latitudes that
// the map window stores.
#include "globe_fixture.h"

#include <QTest>

namespace {

// Angular distance of two map points in arc minutes.
double MinutesApart(TMapPoint a, TMapPoint b)
{
  const double c = SinDeg(a.Lat / 60.0) * SinDeg(b.Lat / 60.0) +
                   CosDeg(a.Lat / 60.0) * CosDeg(b.Lat / 60.0) * CosDeg((a.Lon - b.Lon) / 60.0);
  return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / M_PI * 60;
}

}  // namespace

TEST(GlobeProjection, ScreenPointsGoBackToTheirPlaceWithinAMinute)
{
  // North-south and east-west apart, in minutes of arc on the sphere.
  const auto apart = [](TMapPoint a, TMapPoint b) {
    const double dLon = std::abs(NormRange((a.Lon - b.Lon) / 60.0, -180, 180)) * 60;
    return std::max<double>(std::abs(a.Lat - b.Lat), dLon * CosDeg(a.Lat / 60.0));
  };
  struct TView {
    int xRot, yRot;
    TGlobeRect rect;
    double reach;  // degrees from the centre that are checked
  };
  // Where a pixel is a fifth of a minute, everything on screen; at half that
  // zoom the middle of the view.
  const TView views[] = {{50, -10, {-100, -100, 100, 100}, 90},  {0, 0, {-100, -100, 100, 100}, 90},
                         {-35, 120, {-100, -100, 100, 100}, 90}, {80, -170, {-100, -100, 100, 100}, 90},
                         {20, 60, {-200, -200, 200, 200}, 60},   {-70, 0, {-200, -200, 200, 200}, 60}};
  for (const TView& v : views) {
    TGlobeProjector p;
    p.XRotation = v.xRot;
    p.YRotation = v.yRot;
    p.SetView(v.rect, 1000, 1000);
    double worst = 0;
    int checked = 0;
    for (int dLat = -300; dLat <= 300; dLat += 4)
      for (int dLon = -1500; dLon <= 1500; dLon += 7) {
        const int lat = std::clamp(v.xRot * 60 + dLat, -5399, 5399);
        const TMapPoint m{static_cast<int32_t>(NormRange(-v.yRot * 60 + dLon, -10800, 10800)), lat};
        const TProjected s = p.ProjectGeo(m);
        if (!s.Facing || !QRect(0, 0, 1000, 1000).contains(s.Pos)) continue;
        if (MinutesApart(m, {-v.yRot * 60, v.xRot * 60}) > v.reach * 60) continue;
        TMapPoint back;
        ASSERT_TRUE(p.ScreenToGeo(s.Pos.x(), s.Pos.y(), back));
        worst = std::max(worst, apart(m, back));
        ++checked;
      }
    EXPECT_GT(checked, 100);
    EXPECT_LE(worst, 1.0) << "view " << v.xRot << "/" << v.yRot;
  }
  // The flat map at a pixel per minute and at the highest zoom far in the
  // east, where the offsets pass 16 bits.
  for (const TGlobeRect& rect : {TGlobeRect{-500, -500, 500, 500}, TGlobeRect{8300, -2200, 8500, -2000}}) {
    TGlobeProjector p;
    p.Projection = TGlobeProjection::gpMercator;
    p.SetView(rect, 1000, 1000);
    double worst = 0;
    int checked = 0;
    for (int lat = -5400; lat <= 5400; lat += 11)
      for (int lon = -10800; lon <= 10800; lon += 13) {
        const TProjected s = p.ProjectGeo({lon, lat});
        EXPECT_TRUE(s.Facing);
        if (!QRect(0, 0, 1000, 1000).contains(s.Pos)) continue;
        TMapPoint back;
        ASSERT_TRUE(p.ScreenToGeo(s.Pos.x(), s.Pos.y(), back));
        worst = std::max({worst, std::abs(back.Lon - lon) + 0.0, std::abs(back.Lat - lat) + 0.0});
        ++checked;
      }
    EXPECT_GT(checked, 100);
    EXPECT_LE(worst, 1.0);
  }
}

TEST(GlobeProjection, SpherePointsAndBack)
{
  // The textbook sphere, a minute to the radian; the flat map keeps the
  // minutes; off the flat map reads as its corner.
  const struct {
    TMapPoint m;
    int x, y, z;
  } cases[] = {{{0, 0}, 3438, 0, 0}, {{5400, 0}, 0, 0, 3438}, {{0, 5400}, 0, 3438, 0}, {{-10800, 0}, -3438, 0, 0},
               {{2700, 1800}, 2105, 1719, 2105}};
  for (const auto& c : cases) {
    const TSpherePoint s = GeoTo3D(c.m, TGlobeProjection::gpSpherical);
    EXPECT_EQ(s.X, c.x);
    EXPECT_EQ(s.Y, c.y);
    EXPECT_EQ(s.Z, c.z);
    const TMapPoint back = GeoFrom3D(s, TGlobeProjection::gpSpherical);
    EXPECT_LE(std::abs(back.Lat - c.m.Lat), 1);
    if (std::abs(c.m.Lat) < 5400) {
      EXPECT_LE(std::abs(NormRange(back.Lon - c.m.Lon, -10800, 10800)), 1);
    }
  }
  EXPECT_EQ(GeoFrom3D({0, 0, 5}, TGlobeProjection::gpSpherical), (TMapPoint{5400, 0}));
  EXPECT_EQ(GeoFrom3D({0, 0, -5}, TGlobeProjection::gpSpherical), (TMapPoint{-5400, 0}));
  EXPECT_EQ(GeoFrom3D({-3438, 0, 0}, TGlobeProjection::gpSpherical).Lon, -10800);
  const TSpherePoint f = GeoTo3D({-10800, 5400}, TGlobeProjection::gpMercator);
  EXPECT_EQ(f.X, -10800);
  EXPECT_EQ(f.Y, 5400);
  EXPECT_EQ(f.Z, 0);
  EXPECT_EQ(GeoFrom3D(f, TGlobeProjection::gpMercator), (TMapPoint{-10800, 5400}));
  EXPECT_EQ(GeoFrom3D({11000, 0, 0}, TGlobeProjection::gpMercator), (TMapPoint{10800, 5400}));
}

TEST(GlobeProjection, ViewShowsNorthUpAndEastRight)
{
  TGlobeProjector p;
  p.XRotation = 50;
  p.YRotation = -10;
  p.SetView({}, 1000, 1000);
  // The whole globe fills the smaller side; its centre is the rotated point.
  EXPECT_NEAR(p.Zoom, 1000.0 / 6876, 1e-9);
  EXPECT_EQ(p.ProjectGeo({600, 3000}).Pos, QPoint(500, 500));
  const QPoint north = p.ProjectGeo({600, 3300}).Pos, east = p.ProjectGeo({900, 3000}).Pos;
  EXPECT_LT(north.y(), 500);
  EXPECT_NEAR(north.x(), 500, 1);
  EXPECT_GT(east.x(), 500);
  // The far side faces away.
  EXPECT_FALSE(p.ProjectGeo({600 - 10800, -3000}).Facing);
  // A pixel off the disc has no place.
  TMapPoint m{1, 1};
  EXPECT_FALSE(p.ScreenToGeo(2, 2, m));
  EXPECT_EQ(m, kNoMapPoint);
  EXPECT_TRUE(p.ScreenToGeo(500, 2, m));
}

TEST(GlobeProjection, ViewsFitAndZoomStaysBounded)
{
  TGlobeProjector p;
  // An empty rectangle shows everything: the disc in the middle of the
  // window, or the whole flat map.
  for (TGlobeRect empty : {TGlobeRect{}, TGlobeRect{5, 5, 5, 900}, TGlobeRect{-100, 7, 100, 7}}) {
    p.SetView(empty, 600, 400);
    EXPECT_EQ(p.FitRect, (TGlobeRect{-3438, -3438, 3438, 3438}));
    EXPECT_EQ(QPoint(p.OffsetX, p.OffsetY), QPoint(300, 200));
    EXPECT_NEAR(p.Zoom, 400.0 / 6876, 1e-12);
    EXPECT_NEAR(p.ViewRect.Left, -300 / p.Zoom, 1);
    EXPECT_NEAR(p.ViewRect.Bottom, 200 / p.Zoom, 1);
  }
  p.Projection = TGlobeProjection::gpMercator;
  p.SetView({}, 1000, 500);
  EXPECT_EQ(p.ViewRect.Left, -10800);
  EXPECT_EQ(p.ViewRect.Top, -5400);
  EXPECT_EQ(p.ViewRect.Bottom, 5400);
  EXPECT_GE(p.ViewRect.Right, 10799);
  EXPECT_EQ(p.ProjectGeo({-10800, 5400}).Pos, QPoint(0, 0));
  // However small the rectangle, the zoom stops at 5.
  EXPECT_TRUE(p.SetView({0, 0, 10, 10}, 1000, 1000));
  EXPECT_EQ(p.Zoom, kMaxZoom);
  EXPECT_FALSE(p.SetView({0, 0, 3, 3}, 1000, 1000));
  // A control of no size keeps the unset zoom.
  p.SetView({}, 0, 0);
  EXPECT_EQ(p.Zoom, 1.0);
}

TEST(GlobeProjection, HistoryKeepsNineViewsAndRotations)
{
  TGlobeCore globe;
  globe.SetClientSize({800, 800});
  globe.SetView({});
  EXPECT_FALSE(globe.PopView());
  const TGlobeRect before = globe.View.ViewRect;
  const double zoom = globe.View.Zoom;
  EXPECT_FALSE(globe.PopView());
  EXPECT_EQ(globe.View.ViewRect, before);
  EXPECT_EQ(globe.View.Zoom, zoom);

  globe.PushView();
  globe.PushRotation();
  globe.SetXRotation(10);
  globe.SetYRotation(-20);
  globe.SetView({-500, -500, 500, 500});
  ASSERT_TRUE(globe.PopView());  // the rotation
  EXPECT_EQ(globe.XRotation(), 30);
  EXPECT_EQ(globe.YRotation(), 0);
  ASSERT_TRUE(globe.PopView());  // the whole globe
  EXPECT_EQ(globe.View.ViewRect, before);
  EXPECT_FALSE(globe.PopView());

  for (int i = 0; i < 12; ++i) {
    globe.SetView({-1000 + i, -1000, 1000, 1000});
    globe.PushView();
  }
  EXPECT_EQ(globe.View.ViewHistory().size(), 9u);
  EXPECT_EQ(globe.View.ViewHistory().front().Left, -1000 + 11);
  // A new projection forgets the history.
  globe.SetProjection(TGlobeProjection::gpMercator);
  EXPECT_TRUE(globe.View.ViewHistory().empty());
  // Rotations are kept modulo a full turn.
  globe.SetXRotation(725);
  EXPECT_EQ(globe.XRotation(), 5);
}

TEST(GlobeProjection, ZoomRectangleAndScrollingStayOnTheMap)
{
  TGlobeCore globe;
  globe.SetClientSize({1000, 500});
  globe.SetProjection(TGlobeProjection::gpMercator);
  int viewChanged = 0, zoomed = 0;
  globe.OnViewChanged = [&] { ++viewChanged; };
  globe.OnZoomed = [&] { ++zoomed; };
  // The left half of the map on screen becomes the whole view.
  globe.ZoomToScreenRect(QRect(0, 0, 500, 250));
  EXPECT_EQ(zoomed, 1);
  EXPECT_EQ(globe.View.ViewRect.Left, -10800);
  EXPECT_EQ(globe.View.ViewRect.Top, -5400);
  EXPECT_NEAR(globe.View.Zoom, 2 * 1000.0 / 21600, 1e-3);
  EXPECT_EQ(globe.View.ViewHistory().size(), 1u);
  // Scrolling past the map's edge stops there.
  globe.ScrollView(-500, 0);
  EXPECT_EQ(viewChanged, 1);
  EXPECT_EQ(globe.View.ViewRect.Left, -10800);
  globe.ScrollView(0, 0);
  EXPECT_EQ(viewChanged, 1);
  // A rectangle reaching past the map is held inside it, and shown whole
  // in the middle of the window.
  globe.SetView({});
  globe.ZoomToScreenRect(QRect(900, 400, 400, 400));
  const TGlobeRect held = globe.View.FitRect;
  EXPECT_LE(held.Right, 10800);
  EXPECT_LE(held.Bottom, 5400);
  EXPECT_GT(held.Right - held.Left, 0);
  const QPoint a = globe.View.ProjectGeo({held.Left, -held.Top}).Pos, b = globe.View.ProjectGeo({held.Right, -held.Bottom}).Pos;
  EXPECT_TRUE(QRect(-1, -1, 1002, 502).contains(a) && QRect(-1, -1, 1002, 502).contains(b));
  EXPECT_NEAR(a.x() + b.x(), 1000, 2);
  EXPECT_NEAR(a.y() + b.y(), 500, 2);
}

TEST_F(GlobeTest, SmallZoomRectanglesDoNotZoom)
{
  auto g = ShippedGlobe(600, 600, TGlobeProjection::gpSpherical);
  const double zoom = g->View.Zoom;
  g->BeginZoomBand(100, 100);
  g->TrackPoint(110, 300);  // 10 pixels wide
  EXPECT_TRUE(g->ZoomBandShown());
  g->FinishZoomBand();
  EXPECT_EQ(g->View.Zoom, zoom);
  EXPECT_FALSE(g->ZoomBandShown());
  g->BeginZoomBand(100, 100);
  g->TrackPoint(300, 300);
  g->CancelZoomBand();
  EXPECT_EQ(g->View.Zoom, zoom);
  // With the zoom button: a press while a rectangle shows only cancels it.
  QTest::mousePress(g->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(g->viewport(), QPoint(250, 220));
  EXPECT_TRUE(g->ZoomBandShown());
  EXPECT_EQ(g->ZoomBand(), QRect(100, 100, 150, 120));
  QTest::mouseRelease(g->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(250, 220));
  EXPECT_FALSE(g->ZoomBandShown());
  // Shown whole: the wider side of the rectangle fills the window.
  EXPECT_NEAR(g->View.Zoom, zoom * 600 / 150, zoom * 0.02);
  EXPECT_EQ(g->View.ViewHistory().size(), 1u);
  // The left button does not draw a rectangle.
  QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(g->viewport(), QPoint(300, 300));
  EXPECT_FALSE(g->ZoomBandShown());
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
}

TEST_F(GlobeTest, GridFollowsItsStepsAndTheFlatView)
{
  TGlobeCore globe;
  globe.SetClientSize({1000, 500});
  globe.SetProjection(TGlobeProjection::gpMercator);
  const auto gridLines = [&] {
    TRecordingDevice device;
    {
      TCanvas canvas(device);
      globe.DrawScreen(canvas);
    }
    std::vector<QPolygonF> lines;
    for (const TDrawCall& c : device.Engine.Calls)
      if (c.What == TDrawCall::PolygonCall || c.What == TDrawCall::LineCall)
        lines.push_back(c.What == TDrawCall::LineCall ? QPolygonF({c.At, c.To}) : c.Points);
    return lines;
  };
  // Whole flat map, steps 15: meridians strictly inside, parallels from
  // -75 to 75 and at ±85; none beyond ±85.
  std::vector<QPolygonF> lines = gridLines();
  EXPECT_EQ(lines.size(), 23u + 13u);
  const double zoom = globe.View.Zoom;
  for (const QPolygonF& l : lines) {
    for (const QPointF& p : l) {
      EXPECT_GE(p.y(), 250 - 85 * 60 * zoom - 1);
      EXPECT_LE(p.y(), 250 + 85 * 60 * zoom + 1);
    }
  }
  // A view of Europe clips both to the view.
  globe.SetView({-600, -3900, 2400, -2100});
  lines = gridLines();
  ASSERT_FALSE(lines.empty());
  for (const QPolygonF& l : lines)
    for (const QPointF& p : l) {
      EXPECT_GE(p.x(), -1);
      EXPECT_GE(p.y(), -1);
      EXPECT_LE(p.y(), 501);
    }
  // Steps of 0 draw no grid; 360 and more, or below 0, are refused.
  globe.SetLongitudeStep(0);
  EXPECT_TRUE(gridLines().empty());
  globe.SetLongitudeStep(360);
  EXPECT_EQ(globe.LongitudeStep(), 0);
  globe.SetLongitudeStep(-5);
  EXPECT_EQ(globe.LongitudeStep(), 0);
  globe.SetLongitudeStep(30);
  globe.SetLatitudeStep(400);
  EXPECT_EQ(globe.LatitudeStep(), 15);
  globe.SetDrawGrid(TDrawGrid::dgNone);
  EXPECT_TRUE(gridLines().empty());
}

TEST_F(GlobeTest, GeographicBoxesBecomeViewsAndBack)
{
  auto g = ShippedGlobe(800, 800, TGlobeProjection::gpSpherical);
  // 5..15 east, 47.85..54.15 north: on the globe as high as it is wide.
  const TGlobeRect box{300, 2871, 900, 3249};
  EXPECT_TRUE(g->SetViewRect(box));
  EXPECT_EQ(g->YRotation(), -10);
  EXPECT_EQ(g->XRotation(), 51);
  // The view holds the whole box in its middle, its outline reaching the
  // screen's edges one way.
  QRect outline;
  for (int i = 0; i <= 40; ++i) {
    const int32_t lon = 300 + 15 * i, lat = 2871 + (3249 - 2871) * i / 40;
    for (TMapPoint on : {TMapPoint{lon, 2871}, TMapPoint{lon, 3249}, TMapPoint{300, lat}, TMapPoint{900, lat}}) {
      const TProjected s = g->View.ProjectGeo(on);
      EXPECT_TRUE(s.Facing);
      outline |= QRect(s.Pos, QSize(1, 1));
    }
  }
  EXPECT_TRUE(QRect(-1, -1, 802, 802).contains(outline)) << outline.x() << "," << outline.y() << " "
                                                       << outline.width() << "x" << outline.height();
  EXPECT_TRUE(outline.width() >= 796 || outline.height() >= 796);
  EXPECT_NEAR(outline.left() + outline.right(), 799, 3);
  EXPECT_NEAR(outline.top() + outline.bottom(), 799, 3);
  // The bounds the window stores are the box again, south below north, so
  // that the map reopens where it was closed.
  double lonMin, latMin, latMax, lonMax;
  g->GetViewBounds(lonMin, latMin, latMax, lonMax);
  EXPECT_NEAR(lonMin, 5, 0.05);
  EXPECT_NEAR(lonMax, 15, 0.05);
  EXPECT_NEAR(latMin, 47.85, 0.05);
  EXPECT_NEAR(latMax, 54.15, 0.05);
  const TGlobeRect view = g->View.ViewRect;
  EXPECT_TRUE(g->SetViewRect({RoundInt(lonMin * 60), RoundInt(latMin * 60), RoundInt(lonMax * 60), RoundInt(latMax * 60)}));
  EXPECT_EQ(g->XRotation(), 51);
  EXPECT_EQ(g->YRotation(), -10);
  EXPECT_NEAR(g->View.ViewRect.Top, view.Top, 2);
  EXPECT_NEAR(g->View.ViewRect.Bottom, view.Bottom, 2);

  // A box of 161 degrees in either direction shows the whole globe.
  for (const TGlobeRect& wide : {TGlobeRect{-4830, -600, 4830, 600}, TGlobeRect{0, -4830, 600, 4830}}) {
    EXPECT_TRUE(g->SetViewRect(wide));
    EXPECT_EQ(g->View.ViewRect.Left, -3438);
    EXPECT_NEAR(g->View.Zoom, 800.0 / 6876, 1e-9);
  }
  // Near a pole the bounds stay on the sphere.
  g->SetViewRect({-600, 4800, 600, 5400});
  g->GetViewBounds(lonMin, latMin, latMax, lonMax);
  EXPECT_LE(latMax, 90);
  EXPECT_LT(latMin, latMax);
  // The box equal to the view rectangle changes nothing.
  EXPECT_FALSE(g->SetViewRect(g->View.ViewRect));

  g->SetProjection(TGlobeProjection::gpMercator);
  const TGlobeRect germany{330, 2820, 930, 3330};
  EXPECT_TRUE(g->SetViewRect(germany));
  g->GetViewBounds(lonMin, latMin, latMax, lonMax);
  EXPECT_NEAR(lonMin, 5.5, 0.02);
  EXPECT_NEAR(latMax, 55.5, 0.02);
  EXPECT_GE(lonMax, 15.5 - 0.02);
  EXPECT_LE(latMin, 47 + 0.02);
}
