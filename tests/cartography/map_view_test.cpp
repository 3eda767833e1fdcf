// What the map window shows of the world: the map of a fresh start, the
// sections of the settings dialog in either projection and any window
// shape, and the section that a closed map opens on again.
#include "cartography/akg_dialogs.h"
#include "cartography/akg_lines.h"
#include "tests/cartography/map_window_fixture.h"
#include "tests/widget_checks.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QToolButton>

namespace {

struct TCity {
  const char* Name;
  double Latitude, Longitude;  // degrees, north and east positive
};

// Where the atlases put them.
constexpr TCity kMadrid{"Madrid", 40.4168, -3.7038};
constexpr TCity kRome{"Rom", 41.9028, 12.4964};
constexpr TCity kAthens{"Athen", 37.9838, 23.7275};
constexpr TCity kMunich{"München", 48.1351, 11.5820};
constexpr TCity kHamburg{"Hamburg", 53.5511, 9.9937};
constexpr TCity kLisbon{"Lissabon", 38.7223, -9.1393};
constexpr TCity kBarcelona{"Barcelona", 41.3874, 2.1686};

TMapPoint At(double latitude, double longitude)
{
  return {static_cast<int32_t>(std::lround(longitude * 60)), static_cast<int32_t>(std::lround(latitude * 60))};
}

QImage Picture(TAkgForm& form)
{
  form.Globe->RedrawMap();
  return form.Globe->BackBuffer();
}

// A pixel of the places' colour within two pixels of p.
bool PlaceDotAt(const QImage& picture, QPoint p)
{
  const QColor dot = CanvasColour(AkgColour(kAkgColourPlaces));
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (picture.valid(p.x() + dx, p.y() + dy) && picture.pixelColor(p.x() + dx, p.y() + dy) == dot) return true;
  return false;
}

double Apart(QPoint a, QPoint b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

class MapViewTest : public MapWindowTest {
protected:
  // "Optionen" with a projection (0 "sphärisch", 1 "Mercator") and a preset
  // of "Kartenausschnitt" (-1 keeps the section), answered with OK.
  void Options(TAkgForm& form, int projection, int preset)
  {
    Dialogs->DialogHandlers["TdlgAkg"] = [=](QObject* d) {
      auto* dialog = static_cast<TdlgAkg*>(d);
      dialog->rgProjektion->button(projection)->click();
      if (preset >= 0) dialog->rgAusschnitt->button(preset)->click();
      return 1;
    };
    form.findChild<QToolButton*>("sbOptionen")->click();
    Dialogs->DialogHandlers.erase("TdlgAkg");
    QApplication::processEvents();
  }

  void Mark(TAkgForm& form, const std::vector<TCity>& cities)
  {
    TGlobeOverlay* places = form.Globe->Overlay(kPlaceOverlay);
    while (places->ObjectCount() > 0) places->Object(places->ObjectCount() - 1)->Remove();
    for (const TCity& c : cities) AddPlace(*form.Globe, c.Name, c.Longitude, c.Latitude);
  }

  QPoint Pixel(TAkgForm& form, const TCity& c) { return form.Globe->View.ProjectGeo(At(c.Latitude, c.Longitude)).Pos; }

  TAkgForm* Reopen()
  {
    if (TAkgForm* f = AkgForm()) f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AkgForm(), nullptr);
    Main->Action("menAkg")->trigger();
    QApplication::processEvents();
    TAkgForm* form = AkgForm();
    if (form) Picture(*form);
    return form;
  }
};

TEST_F(MapViewTest, FreshWorldMapIsCentredAndTheSideWindowStartsInItsMiddle)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(AkgSettings().Projection, 1) << "a fresh start shows the flat map";
  const QImage picture = form->Globe->viewport()->grab().toImage();
  SaveMapPicture(picture, "map_view_fresh_world.png");
  const int w = picture.width(), h = picture.height();
  ASSERT_GT(h, 100);
  ASSERT_GT(2 * h, w + 40) << "a client higher than half its width leaves room above and below the map";
  // The rows and columns that hold anything but the window's background.
  const QColor background = CanvasColour(AkgColour(kAkgColourBackground));
  int top = h, bottom = -1, left = w, right = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (picture.pixelColor(x, y) != background) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // 360 by 180 degrees across the whole width, as much room above as below.
  EXPECT_LE(left, 1);
  EXPECT_GE(right, w - 2);
  EXPECT_NEAR(bottom - top + 1, w / 2.0, 3);
  EXPECT_NEAR(top, h - 1 - bottom, 2) << "map rows " << top << ".." << bottom << " of " << h;

  // The side window, opened before any click, looks at the middle of the
  // map: 0° 0', not a pole.
  ASSERT_TRUE(ClickAtCentre(form->findChild<QToolButton*>("sbMethode")));
  QApplication::processEvents();
  TdlgAkgZusatz* side = AkgSideWindow();
  ASSERT_NE(side, nullptr);
  const double degreesPerPixel = 360.0 / w;
  EXPECT_NEAR(side->CursorLongitude(), 0, degreesPerPixel);
  EXPECT_NEAR(side->CursorLatitude(), 0, degreesPerPixel);
}

TEST_F(MapViewTest, PresetsShowTheirBoxWholeAndCentredInBothProjectionsAndAnyShape)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  const struct TPreset {
    int Index;
    const char* Name;
    double LonMin, LonMax, LatMin, LatMax;
    std::vector<TCity> Inside;
  } presets[] = {
      {1, "europa", -11, 31, 35.5, 71, {kMadrid, kRome, kAthens}},
      {3, "deutschland", 5, 15, 47, 55, {kMunich, kHamburg}},
  };
  for (const int projection : {0, 1})
    for (const QSize size : {QSize(900, 430), QSize(430, 640)})
      for (const TPreset& p : presets) {
        const std::string what = std::string(p.Name) + (projection == 0 ? " sphere " : " flat ") +
                                 std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(what);
        form->resize(size);
        QApplication::processEvents();
        Options(*form, projection, p.Index);
        Mark(*form, p.Inside);
        const QImage picture = Picture(*form);
        SaveMapPicture(picture, ("map_view_" + std::string(p.Name) + (projection == 0 ? "_sphere_" : "_flat_") +
                                 std::to_string(size.width()) + ".png")
                                    .c_str());
        const int w = picture.width(), h = picture.height();
        // Each city's dot inside the picture.
        for (const TCity& c : p.Inside) {
          const QPoint at = Pixel(*form, c);
          EXPECT_TRUE(QRect(3, 3, w - 6, h - 6).contains(at)) << c.Name << " at " << at.x() << "," << at.y();
          EXPECT_TRUE(PlaceDotAt(picture, at)) << c.Name;
        }
        // The box's outline, a quarter degree apart: inside the picture, its
        // middle in the picture's middle, and as wide or as high as the
        // picture allows.
        QRect outline;
        const auto add = [&](double lat, double lon) {
          const TProjected s = form->Globe->View.ProjectGeo(At(lat, lon));
          EXPECT_TRUE(s.Facing);
          outline |= QRect(s.Pos, QSize(1, 1));
        };
        for (double lon = p.LonMin; lon <= p.LonMax; lon += 0.25) {
          add(p.LatMin, lon);
          add(p.LatMax, lon);
        }
        for (double lat = p.LatMin; lat <= p.LatMax; lat += 0.25) {
          add(lat, p.LonMin);
          add(lat, p.LonMax);
        }
        EXPECT_GE(outline.left(), -1);
        EXPECT_GE(outline.top(), -1);
        EXPECT_LE(outline.right(), w);
        EXPECT_LE(outline.bottom(), h);
        EXPECT_NEAR(outline.left() + outline.right(), w - 1, 6) << "centred across";
        EXPECT_NEAR(outline.top() + outline.bottom(), h - 1, 6) << "centred up and down";
        EXPECT_TRUE(outline.width() >= w - 4 || outline.height() >= h - 4)
            << "fills the picture one way: " << outline.width() << "x" << outline.height();
      }
}

TEST_F(MapViewTest, ClosedMapOpensOnTheSameSectionAgainAndAgain)
{
  for (const int projection : {0, 1}) {
    SCOPED_TRACE(projection == 0 ? "sphere" : "flat");
    TAkgForm* form = AkgForm() ? AkgForm() : OpenMap();
    ASSERT_NE(form, nullptr);
    Options(*form, projection, 0);
    SaveMapPicture(Picture(*form), projection == 0 ? "map_view_world_sphere.png" : "map_view_world_flat.png");
    // The user draws a rectangle around Spain with the zoom button.
    const QPoint from = form->Globe->View.ProjectGeo(At(44, -10)).Pos;
    const QPoint to = form->Globe->View.ProjectGeo(At(36, 4)).Pos;
    QWidget* viewport = form->Globe->viewport();
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, to);
    Picture(*form);
    const QSize client = form->Globe->ClientSize();
    // The section it shows: the rectangle drawn, held on the map and fitted
    // to the window; its corners and the middles of its sides on the map.
    std::vector<TMapPoint> section;
    const TGlobeRect fit = form->Globe->View.FitRect;
    for (const double fx : {0.0, 0.5, 1.0})
      for (const double fy : {0.0, 0.5, 1.0}) {
        double lon = 0, lat = 0;
        if (form->Globe->View.PlaneToGeo(fit.Left + fx * (fit.Right - fit.Left), fit.Top + fy * (fit.Bottom - fit.Top),
                                         lon, lat))
          section.push_back({RoundInt(lon), RoundInt(lat)});
      }
    ASSERT_EQ(section.size(), 9u);
    const QPoint madrid = Pixel(*form, kMadrid);
    const double span = Apart(Pixel(*form, kLisbon), Pixel(*form, kBarcelona));
    ASSERT_TRUE(QRect(QPoint(0, 0), client).contains(madrid));
    ASSERT_GT(span, client.width() / 3.0) << "zoomed onto Spain";

    // Closed and opened again: the section whole, its middle in the middle.
    // The globe now faces Spain, which it saw slanting before: the same land
    // may take a little more room.
    form = Reopen();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Globe->ClientSize(), client);
    const QPoint madrid1 = Pixel(*form, kMadrid);
    const double span1 = Apart(Pixel(*form, kLisbon), Pixel(*form, kBarcelona));
    SaveMapPicture(Picture(*form), projection == 0 ? "map_view_spain_reopened_sphere.png"
                                                   : "map_view_spain_reopened_flat.png");
    for (const TMapPoint& on : section) {
      const TProjected s = form->Globe->View.ProjectGeo(on);
      EXPECT_TRUE(s.Facing && QRect(QPoint(-2, -2), client + QSize(4, 4)).contains(s.Pos))
          << on.Lat / 60.0 << "," << on.Lon / 60.0 << " at " << s.Pos.x() << "," << s.Pos.y();
    }
    TMapPoint middle;
    ASSERT_TRUE(form->Globe->ScreenToGeo(client.width() / 2, client.height() / 2, middle));
    EXPECT_NEAR(middle.Lat / 60.0, 40, 1);
    EXPECT_NEAR(middle.Lon / 60.0, -3, 1);
    EXPECT_LT(Apart(madrid1, madrid), client.width() * 0.05) << madrid1.x() << "," << madrid1.y();
    EXPECT_GT(span1, span * 0.65);
    EXPECT_LT(span1, span * 1.05);
    // And again: the section neither moves nor shrinks.
    for (int i = 0; i < 3; ++i) {
      form = Reopen();
      ASSERT_NE(form, nullptr);
      EXPECT_LE(Apart(Pixel(*form, kMadrid), madrid1), 1.5) << "opening " << i + 2;
      EXPECT_NEAR(Apart(Pixel(*form, kLisbon), Pixel(*form, kBarcelona)), span1, 1.5) << "opening " << i + 2;
    }
  }
}
