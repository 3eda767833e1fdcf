// The shipped map drawn: land, sea and background where the textbook
// projections put them, on screen, in print and as a metafile.
#include "globe_fixture.h"

#include "chart/wmf_device.h"
#include "disk_full.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace {

// The block of 3 by 3 pixels around a point has the colour throughout.
::testing::AssertionResult BlockIs(const QImage& image, QPoint p, QRgb colour, const char* what)
{
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QRgb c = image.pixel(p + QPoint(dx, dy)) & 0xFFFFFF;
      if (c != (colour & 0xFFFFFF))
        return ::testing::AssertionFailure() << what << " at " << p.x() + dx << "," << p.y() + dy << " is #"
                                             << std::hex << c << ", not #" << (colour & 0xFFFFFF);
    }
  return ::testing::AssertionSuccess();
}

struct TPlace {
  const char* What;
  double Lat, Lon;
  bool Land;
};

// Land and sea the map must show where they are; the last lies near the rim
// of a globe centred on 50 N 10 E, where countries that run behind the globe
// must not spill over the sea.
const TPlace kPlaces[] = {{"Thüringen", 51, 10.5, true},
                          {"Sahara", 27, 3, true},
                          {"Atlantik", 45, -30, false},
                          {"Ionisches Meer", 35, 18, false},
                          {"Indischer Ozean", -5, 75, false}};

}  // namespace

TEST_F(GlobeTest, ShippedMapOnTheGlobeLiesWhereTheWorldIs)
{
  auto g = ShippedGlobe(1000, 1000, TGlobeProjection::gpSpherical);
  g->SetXRotation(50);
  g->SetYRotation(-10);
  g->CityColor = 255;
  // Names off: the largest size stays below the smallest a name needs.
  g->SetMinTextHeight(13);
  g->SetMaxTextHeight(12);
  g->RedrawMap();
  const QImage& image = g->BackBuffer();
  ASSERT_EQ(image.size(), QSize(1000, 1000));
  SavePicture(image, "globe-sphere.png");

  const double radius = g->View.Zoom * kSphereRadius;
  const double cx = g->View.OffsetX, cy = g->View.OffsetY;
  EXPECT_NEAR(cx, 500, 1);
  EXPECT_NEAR(cy, 500, 1);
  for (const TPlace& p : kPlaces) {
    QPoint px;
    ASSERT_TRUE(OrthographicPixel(p.Lat, p.Lon, 50, 10, radius, cx, cy, px)) << p.What;
    EXPECT_TRUE(BlockIs(image, px, Rgb(p.Land ? kTestLand : kTestOcean), p.What));
  }
  EXPECT_TRUE(BlockIs(image, QPoint(3, 3), Rgb(kTestBackground), "corner"));
  EXPECT_TRUE(BlockIs(image, QPoint(996, 996), Rgb(kTestBackground), "corner"));
  // The capitals' dots take CityColor as a Windows value: 255 is red.
  QPoint berlin;
  ASSERT_TRUE(OrthographicPixel(52.52, 13.41, 50, 10, radius, cx, cy, berlin));
  EXPECT_TRUE(BlockIs(image, berlin, qRgb(255, 0, 0), "Berlin"));
}

TEST_F(GlobeTest, ShippedMapOnTheFlatMapLiesWhereTheWorldIs)
{
  auto g = ShippedGlobe(1000, 500, TGlobeProjection::gpMercator);
  g->CityColor = 255;
  g->SetMinTextHeight(13);
  g->SetMaxTextHeight(12);
  g->RedrawMap();
  const QImage& image = g->BackBuffer();
  ASSERT_EQ(image.size(), QSize(1000, 500));
  SavePicture(image, "globe-flat.png");
  // Longitude and latitude run linearly across the whole picture.
  const auto pixel = [](double lat, double lon) {
    return QPoint(static_cast<int>(std::lround((lon + 180) / 360 * 1000)),
                  static_cast<int>(std::lround((90 - lat) / 180 * 500)));
  };
  for (const TPlace& p : kPlaces)
    EXPECT_TRUE(BlockIs(image, pixel(p.Lat, p.Lon), Rgb(p.Land ? kTestLand : kTestOcean), p.What));
  EXPECT_TRUE(BlockIs(image, pixel(-80, 0), Rgb(kTestLand), "Antarktis"));
  EXPECT_TRUE(BlockIs(image, pixel(45.5, 50), Rgb(kTestWater), "Kaspisches Meer"));
  EXPECT_TRUE(BlockIs(image, pixel(65.5, -175), Rgb(kTestLand), "Tschukotka"));
  EXPECT_TRUE(BlockIs(image, pixel(70, 0), Rgb(kTestOcean), "Nordmeer"));
  EXPECT_TRUE(BlockIs(image, pixel(52.52, 13.41), qRgb(255, 0, 0), "Berlin"));
}

TEST_F(GlobeTest, PrintShowsTheNearSideOnlyAndKeepsTheScreenColours)
{
  // A band from 60 to 150 degrees east, seen from 0/0: two thirds of it lie
  // behind the globe, where they must not show through onto the sea west
  // of it.
  TMapBytes b;
  b.Header(1).Attribute(0, 0x00FF00, 0, 0x000000, 0);
  // A point every degree along the long sides, every minute up the short.
  b.Group(0, 1).Object("Band", 0, kKindArea, 60 * 60, -300);
  b.I16(1 + 90 + 600 + 90 + 599);
  for (int i = 0; i < 90; ++i) b.Step(60, 0);
  for (int i = 0; i < 600; ++i) b.Step(0, 1);
  for (int i = 0; i < 90; ++i) b.Step(-60, 0);
  for (int i = 0; i < 599; ++i) b.Step(0, -1);
  b.I16(-1);
  TGlobeCore globe;
  globe.SetClientSize({400, 400});
  globe.Overlay(0)->LoadFromBytes(b.Bytes, "band");
  globe.SetXRotation(0);
  globe.SetYRotation(0);
  globe.SetView({});
  globe.SetDrawGrid(TDrawGrid::dgNone);
  globe.SetColor(kTestBackground);
  const TGlobeFont font = globe.Font();

  QImage image(800, 800, QImage::Format_RGB32);
  image.fill(Qt::black);
  globe.View.OutputRect = {0, 0, 800, 800};
  globe.View.OutputScale = 2.0;
  {
    TCanvas canvas(image);
    globe.DrawOutput(canvas, true, 173);
  }
  const double r = globe.View.Zoom * kSphereRadius * 2;
  const double c = globe.View.OffsetX * 2.0;
  QPoint px;
  // Sea silver, land white, outside the globe white.
  ASSERT_TRUE(OrthographicPixel(0, 45, 0, 0, r, c, c, px));
  EXPECT_TRUE(BlockIs(image, px, qRgb(192, 192, 192), "Sea where the far side would show"));
  ASSERT_TRUE(OrthographicPixel(0, 70, 0, 0, r, c, c, px));
  EXPECT_TRUE(BlockIs(image, px, qRgb(255, 255, 255), "Land on the near side"));
  EXPECT_TRUE(BlockIs(image, QPoint(5, 5), qRgb(255, 255, 255), "Page"));
  // The screen keeps its colours.
  EXPECT_EQ(globe.Color(), kTestBackground);
  EXPECT_EQ(globe.Font().Colour, font.Colour);
  EXPECT_FALSE(globe.OutputMode());
  EXPECT_EQ(globe.DrawRect, globe.View.ScreenDrawRect());
}

TEST_F(GlobeTest, MetafileAndClipboardCarryTheMap)
{
  auto g = ShippedGlobe(500, 400, TGlobeProjection::gpSpherical);
  auto h = BerlinRadix();
  g->SetBirthPlace(52.52, 13.41);
  AddPlanetLines(*g, *h, 2);
  g->RedrawMap();
  // Before any print the metafile takes the client at scale 1.
  const QByteArray wmf = g->DrawToMetafile();
  ASSERT_GT(wmf.size(), 1000);
  const auto u16 = [&](int at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(wmf[at]) | (static_cast<uint8_t>(wmf[at + 1]) << 8));
  };
  EXPECT_EQ(u16(0) | (static_cast<uint32_t>(u16(2)) << 16), kWmfPlaceableKey);
  EXPECT_EQ(u16(10), 500);
  EXPECT_EQ(u16(12), 400);
  int polygons = 0, polylines = 0, texts = 0;
  for (int at = 40; at + 6 <= wmf.size();) {
    const uint32_t size = u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16);
    ASSERT_GE(size, 3u);
    const uint16_t function = u16(at + 4);
    polygons += function == kWmfPolygon;
    polylines += function == kWmfPolyline;
    texts += function == kWmfExtTextOut;
    at += 2 * static_cast<int>(size);
    if (function == kWmfEof) break;
  }
  EXPECT_GT(polygons, 100);  // countries
  EXPECT_GT(polylines, 20);  // borders and lines
  EXPECT_GT(texts, 10);      // capitals and labels
  EXPECT_EQ(g->View.OutputScale, 1.0);

  QTemporaryDir dir;
  const std::string file = dir.filePath("karte.wmf").toStdString();
  ASSERT_TRUE(g->SaveToMetafile(file));
  EXPECT_EQ(ReadBytes(file).size(), static_cast<size_t>(wmf.size()));
  // Saved again on a full disk: the map saved before stays, and the reason
  // names the file.
  {
    const std::string before = ReadBytes(file);
    std::string error;
    TDiskFull disk(100);
    EXPECT_FALSE(g->SaveToMetafile(file, &error));
    EXPECT_EQ(error, "Die Datei \"" + file + "\" kann nicht geschrieben werden: " + NoSpaceText());
    EXPECT_TRUE(ReadBytes(file) == before);
  }

  g->CopyToClipboard();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_GT(mime->data("image/x-wmf").size(), 1000);
  EXPECT_TRUE(mime->data("image/svg+xml").contains("<svg"));
  ASSERT_TRUE(mime->hasImage());
  EXPECT_EQ(qvariant_cast<QImage>(mime->imageData()).size(), QSize(500, 400));
}

TEST_F(GlobeTest, PrintedMapCarriesLinesAndLabelsWithinItsRectangle)
{
  // The map of a 500-pixel control printed at twice its scale into a
  // rectangle of a page: lines and labels inside the rectangle, the margin
  // of the page untouched.
  auto g = ShippedGlobe(500, 500, TGlobeProjection::gpSpherical);
  auto h = BerlinRadix();
  g->SetBirthPlace(52.52, 13.41);
  g->SetXRotation(50);
  g->SetYRotation(-10);
  g->SetDrawGrid(TDrawGrid::dgBehind);
  AddPlanetLines(*g, *h, kAkgLewis);
  g->RedrawMap();
  QImage page(1200, 1200, QImage::Format_RGB32);
  page.fill(qRgb(1, 2, 3));
  g->View.OutputRect = {100, 100, 1100, 1100};
  g->View.OutputScale = 2.0;
  {
    QPainter painter(&page);
    g->PrintTo(painter);
  }
  SavePicture(page, "globe-print.png");
  const QRect inside(100, 100, 1000, 1000);
  ASSERT_GE(g->Labels().Items.size(), 20u);
  for (const TAkgLabel& l : g->Labels().Items) EXPECT_TRUE(inside.contains(l.Box)) << l.Box.x() << "," << l.Box.y();
  // Nothing beyond the rectangle but the control's own client area, which
  // the print fills with its colour.
  for (const QPoint p : {QPoint(1150, 50), QPoint(50, 1150), QPoint(1150, 1150), QPoint(1105, 600), QPoint(600, 1105)})
    EXPECT_EQ(page.pixel(p) & 0xFFFFFF, qRgb(1, 2, 3) & 0xFFFFFF) << p.x() << "," << p.y();
  // The Sun's lines in their colour on the printed globe.
  int sun = 0;
  for (int y = 100; y < 1100; ++y)
    for (int x = 100; x < 1100; ++x) sun += (page.pixel(x, y) & 0xFFFFFF) == (qRgb(0xC0, 0, 0) & 0xFFFFFF);
  EXPECT_GT(sun, 500);
  // The screen's labels come back with the next screen drawing.
  g->MapChanged();
  g->RedrawMap();
  for (const TAkgLabel& l : g->Labels().Items) EXPECT_TRUE(QRect(0, 0, 500, 500).contains(l.Box));
}

TEST_F(GlobeTest, DrawingReportsItsProgressByGroupAndHundreds)
{
  auto g = ShippedGlobe(300, 300, TGlobeProjection::gpSpherical);
  g->SetDrawGrid(TDrawGrid::dgBehind);
  auto h = BerlinRadix();
  AddPlanetLines(*g, *h, kAkgLewis);
  std::vector<std::string> texts;
  g->OnDrawInfo = [&] { texts.push_back(g->InfoText); };
  g->MapChanged();
  g->RedrawMap();
  ASSERT_GE(texts.size(), 5u);
  const auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_EQ(texts.front(), "Zeichnen der Längen- und Breitengrade");
  EXPECT_TRUE(has("Zeichnen der Länder (0-100)"));
  EXPECT_TRUE(has("Zeichnen der Länder (100-200)"));
  // The borders follow the 1618 countries; the lake and the capitals come
  // last in the map's group.
  const int objects = g->Overlay(0)->ObjectCount();
  EXPECT_TRUE(has("Zeichnen von Grenzen (1618-" + std::to_string(std::min(1718, objects - 1)) + ")"));
  EXPECT_TRUE(has("Zeichnen von Seen (1979-" + std::to_string(std::min(2079, objects - 1)) + ")"));
  EXPECT_TRUE(has("Zeichnen von Orten (1980-" + std::to_string(std::min(2080, objects - 1)) + ")"));
  EXPECT_TRUE(has("Zeichnen der Astrolinien (0-19)"));
  // Done: the text is emptied.
  EXPECT_EQ(texts.back(), "");
}
