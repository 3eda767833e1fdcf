// The map window from the main menu with a real birth: its lines, the info
// line, the keyboard, the world map and its printing.
#include "calc/astro/house_systems.h"
#include "core/data_dirs.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "formula/formula_entry.h"
#include "tests/cartography/map_window_fixture.h"

#include <QFile>
#include <QPdfWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <set>

namespace {

double Apart(double a, double b) { return std::abs(NormRange(a - b, -180, 180)); }

// Right ascension of an ecliptic longitude without latitude.
double RightAscension(double lambda, double e)
{
  return Norm360(std::atan2(SinDeg(lambda) * CosDeg(e), CosDeg(lambda)) * 180 / M_PI);
}

}  // namespace

TEST_F(MapWindowTest, MenuCommandOpensTheMapOfTheCurrentHoroscope)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr) << "the cartography registered its window";
  EXPECT_EQ(form->windowTitle(), "Karte : Anna Berlin");
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckMap), form);
  THorBasis* h = form->Horoscope();
  ASSERT_NE(h, nullptr);

  // "Typ" 1 with "MC-Linien": one MC/IC and one AC/DC line for each point of "Linien".
  const TCartographySettings& s = AkgSettings();
  ASSERT_EQ(s.Kind, 1);
  std::map<int, std::pair<int, int>> byCode;
  for (TGlobeAkgObject* line : Lines(*form)) {
    if (dynamic_cast<TGlobeMCIC0Object*>(line)) ++byCode[line->PointCode].first;
    if (dynamic_cast<TGlobeACDC0Object*>(line)) ++byCode[line->PointCode].second;
  }
  int selected = 0;
  for (int p = 1; p <= 39; ++p)
    if (p < static_cast<int>(s.Lines.size()) && s.Lines[static_cast<size_t>(p)]) {
      ++selected;
      const int code = HoroscopeSettings().PointAtPosition(p);
      EXPECT_EQ(byCode[code], std::make_pair(1, 1)) << "point " << PlanetShort(static_cast<PointCode>(code));
    }
  EXPECT_EQ(selected, 13);
  EXPECT_EQ(Lines(*form).size(), 26u);

  // The Sun culminates where the sidereal time equals its right ascension.
  const double e = h->GetObliquity();
  const double gst = SiderealTime(h->GetTime().GetJulianDay(), h->GetTime().GetUTHour());
  const double sunMc = NormRange(RightAscension(h->PlanetLongitude(1), e) - gst, -180, 180);
  for (TGlobeAkgObject* line : Lines(*form))
    if (line->PointCode == 1 && dynamic_cast<TGlobeMCIC0Object*>(line)) {
      EXPECT_LT(Apart(line->Anchor.Lon / 60.0, sunMc), 0.05);
      EXPECT_EQ(line->Name, "So");
    }
  // Noon in Berlin: the Sun's meridian lies near Berlin's.
  EXPECT_LT(Apart(sunMc, 13.41), 5);

  // The Sun's colour stands on the map at its meridian, on the equator.
  const QImage& picture = form->Globe->BackBuffer();
  SaveMapPicture(picture, "map_window_flat.png");
  SaveMapPicture(Main->grab().toImage(), "map_window_in_main.png");
  const QPoint equator = FlatPixel(*form, 0, sunMc);
  const QColor sun = CanvasColour(GetPlanetColour(1, h));
  bool found = false;
  for (int dx = -2; dx <= 2 && !found; ++dx)
    for (int dy = -40; dy <= 40 && !found; ++dy)
      found = picture.valid(equator.x() + dx, equator.y() + dy) &&
              picture.pixelColor(equator.x() + dx, equator.y() + dy) == sun;
  EXPECT_TRUE(found) << "no pixel of the Sun's colour near " << equator.x() << "," << equator.y();

  // An extra line is drawn like a point of code 0 and the title as its name.
  TCartographySettings& w = AkgSettings();
  w.ExtraLines = {"1,test,So+120", "0,aus,So"};
  w.Kind = kAkgRelocation;
  form->BuildMap();
  int extra = 0;
  for (TGlobeAkgObject* line : Lines(*form))
    if (line->PointCode == 0) {
      ++extra;
      EXPECT_EQ(line->Name, "test");
    }
  EXPECT_EQ(extra, 1);
  EXPECT_EQ(Lines(*form).size(), 14u);
  // A formula that gives no number, fails or does not compile is skipped;
  // the lines that can be drawn stand. An error while a formula is
  // evaluated is said once for the drawing; one that does not compile was
  // refused when it was typed and is passed over without a word.
  std::string huge = "1,huge,1000000000";
  for (int i = 0; i < 40; ++i) huge += "*1000000000";
  {
    double value = 0;
    int error = 0;
    EXPECT_THROW(EvalFormel(ExtraLineFormulaOf(huge), h, nullptr, nullptr, nullptr, value, error), EFunkError)
        << "a formula that evaluates to no number";
  }
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {huge, {"Fehler beim Berechnen der Formel"}},
      {"1,fehlt,MO.A", {"Fehler 15 beim Berechnen der Formel"}},
      {"1,transit,SO.TRANSIT", {"Fehler 14 beim Berechnen der Formel"}},
      {"1,broken,So+", {}},
  };
  for (const auto& [entry, expected] : cases) {
    w.ExtraLines = {entry, "1,test,So+120", entry};
    const size_t before = Dialogs->Messages.size();
    form->BuildMap();
    EXPECT_EQ(Lines(*form).size(), 14u) << entry.substr(0, 20);
    std::vector<std::string> shown;
    for (size_t i = before; i < Dialogs->Messages.size(); ++i) shown.push_back(Dialogs->Messages[i].Message);
    EXPECT_EQ(shown, expected) << entry.substr(0, 20);
  }
}

TEST_F(MapWindowTest, MapWithoutAReadableWorldMapStillOpensAndSaysWhyOnce)
{
  TDataFolder folder{};
  std::string name;
  ASSERT_TRUE(DataFileEntry(446, folder, name));
  const std::string path = Parameter()->Folders[folder] + name;
  QDir().mkpath(QString::fromStdString(Parameter()->Folders[folder]));
  {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no map at all");
  }
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_NE(Dialogs->Messages[0].Message.find("Invalid data file"), std::string::npos);
  EXPECT_EQ(form->Globe->Overlay(0)->ObjectCount(), 0);
  EXPECT_EQ(Lines(*form).size(), 26u);
  form->Globe->RedrawMap();
  QApplication::processEvents();
  EXPECT_EQ(Dialogs->Messages.size(), 1u);
  QFile::remove(QString::fromStdString(path));
}

TEST_F(MapWindowTest, InfoLineShowsPlaceRelocationAndNearestLine)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  THorBasis* h = form->Horoscope();
  TCartographySettings& s = AkgSettings();
  ASSERT_EQ(s.InfoLine, 0);
  EXPECT_FALSE(form->pnInfo->isVisibleTo(form));

  // Alt+I cycles through the modes; mode 0 hides the panel.
  Main->activateWindow();
  QApplication::setActiveWindow(Main.get());
  form->Globe->setFocus();
  std::vector<int> modes;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(form->Globe, Qt::Key_I, Qt::AltModifier);
    modes.push_back(s.InfoLine);
    EXPECT_EQ(form->pnInfo->isVisibleTo(form), s.InfoLine != 0);
  }
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 3, 0}));
  // The menu items switch to their mode, or off when it is on.
  form->popRelo->trigger();
  EXPECT_EQ(s.InfoLine, 2);
  form->popRelo->trigger();
  EXPECT_EQ(s.InfoLine, 0);

  form->Globe->CursorPoint = FlatPixel(*form, 52.52, 13.41);
  form->popGeo->trigger();
  double lon = 0, lat = 0;
  ASSERT_TRUE(form->CursorPosition(lon, lat));
  EXPECT_NEAR(lon, 13.41, 0.5);
  EXPECT_NEAR(lat, 52.52, 0.5);
  EXPECT_EQ(form->InfoText().rfind(" Länge: " + FormatLongitude(lon) + "     Breite: " + FormatLatitude(lat), 0), 0u)
      << form->InfoText();

  // At Berlin itself the relocated axes are the radix's.
  form->popRelo->trigger();
  form->UpdateInfoLine(13.41, 52.52);
  const auto within = [](const std::string& text, const std::string& axis, double value) {
    for (const double d : {-1.0 / 60, 0.0, 1.0 / 60})
      if (text.find(axis + FormatZodiacPos(1, 1, Norm360(value + d)) + ";") != std::string::npos) return true;
    return false;
  };
  const std::string relocation = form->InfoText();
  EXPECT_TRUE(within(relocation, " AC:", h->Houses().GetAC())) << relocation;
  EXPECT_TRUE(within(relocation, " MC:", h->Houses().GetMC())) << relocation;
  EXPECT_TRUE(within(relocation, " DC:", h->Houses().GetAC() + 180)) << relocation;
  EXPECT_TRUE(within(relocation, " IC:", h->Houses().GetMC() + 180)) << relocation;

  form->popNext->trigger();
  form->UpdateInfoLine(13.41, 52.52);
  const std::string next = form->InfoText();
  EXPECT_EQ(next.rfind(" Nächste Linie: ", 0), 0u) << next;
  EXPECT_NE(next.find(";     Entf.:"), std::string::npos);
  EXPECT_EQ(next.substr(next.size() - 3), " km");
  QApplication::processEvents();
  form->Globe->RedrawMap();
  SaveMapPicture(form->grab().toImage(), "map_window_info_line.png");
}

TEST_F(MapWindowTest, CursorKeysSpeedUpAndStopAtTheEdge)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  const QSize size = form->Globe->ClientSize();
  int x = size.width() / 2;
  form->Globe->CursorPoint = QPoint(x, size.height() / 2);
  // Held down, to and fro: each step is at least as long as the one before.
  std::vector<int> steps;
  for (int i = 0; i < 60; ++i) {
    QTest::keyPress(form->Globe, i % 2 ? Qt::Key_Left : Qt::Key_Right);
    steps.push_back(std::abs(form->Globe->CursorPoint.x() - x));
    x = form->Globe->CursorPoint.x();
  }
  EXPECT_EQ(steps.front(), 1);
  EXPECT_EQ(steps.back(), 40);
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << "speeds up";
  // Released, the next step is 1 again.
  QTest::keyRelease(form->Globe, Qt::Key_Right);
  QTest::keyPress(form->Globe, Qt::Key_Left);
  EXPECT_EQ(x - form->Globe->CursorPoint.x(), 1);
  QTest::keyRelease(form->Globe, Qt::Key_Left);
  // Beyond the edges the cursor stops there.
  form->Globe->CursorPoint = QPoint(size.width() - 3, 5);
  for (int i = 0; i < 10; ++i) QTest::keyPress(form->Globe, Qt::Key_Right);
  EXPECT_EQ(form->Globe->CursorPoint.x(), size.width());
  for (int i = 0; i < 10; ++i) QTest::keyPress(form->Globe, Qt::Key_Up);
  EXPECT_EQ(form->Globe->CursorPoint.y(), 0);
  QTest::keyRelease(form->Globe, Qt::Key_Up);

  // Space with no view left to go back to.
  form->Globe->ClearViewHistory();
  Main->activateWindow();
  QApplication::setActiveWindow(Main.get());
  form->Globe->setFocus();
  QTest::keyClick(form->Globe, Qt::Key_Space);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Es sind keine weiteren Ansichten gespeichert!");
  // A view to go back to: the world map keeps the one before.
  form->sbRClick();
  form->LastZoomClick();
  EXPECT_EQ(Dialogs->Messages.size(), 1u);
}

TEST_F(MapWindowTest, PrintedMapIsLandscapeUnderItsMethodWithADoubleFrame)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  PrintOrientation() = 1;
  AkgPrintOrientation() = 2;
  QTemporaryDir dir;
  const QString pdf = dir.filePath("karte.pdf");
  int orientationInJob = 0;
  std::string heading;
  QImage page;
  QRect frame;
  AkgPrintHook() = [&](const TAkgPrintRequest& r) {
    orientationInJob = PrintOrientation();
    heading = r.Heading;
    EXPECT_EQ(r.Horoscope, form->Horoscope());
    QPdfWriter writer(pdf);
    writer.setPageOrientation(orientationInJob == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    {
      QPainter painter(&writer);
      painter.drawText(0, 200, QString::fromStdString(r.Heading));
      r.Draw(painter, QRect(0, 0, writer.width(), writer.height()), 300, 300);
    }
    // The same page at screen size, for the eye and the pixels.
    page = QImage(1100, 780, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawText(10, 20, QString::fromStdString(r.Heading));
    frame = QRect(20, 40, 1060, 720);
    r.Draw(painter, frame, 40, 30);
  };
  form->sbDruckClick();
  AkgPrintHook() = nullptr;
  EXPECT_EQ(orientationInJob, 2);
  EXPECT_EQ(PrintOrientation(), 1) << "restored after the job";
  EXPECT_EQ(heading, "Konjunktion AC/DC (ohne Breite, ekliptikal)");
  EXPECT_GT(QFile(pdf).size(), 10000);
  SaveMapPicture(page, "map_window_print.png");
  const QRect out(QPoint(form->Globe->View.OutputRect.Left, form->Globe->View.OutputRect.Top),
                  QPoint(form->Globe->View.OutputRect.Right, form->Globe->View.OutputRect.Bottom));
  EXPECT_EQ(out.left(), 20);
  EXPECT_EQ(out.right(), 1079) << "as wide as the print area";
  EXPECT_LE(out.bottom(), 780);
  // The frame: black on the edge of the output and again outside it.
  EXPECT_EQ(page.pixelColor(out.center().x(), out.top()), QColor(Qt::black));
  int lines = 0;
  bool inside = false;
  for (int y = out.top() + 2; y > out.top() - 12 && y > 0; --y) {
    const bool black = page.pixelColor(out.center().x(), y) == QColor(Qt::black);
    if (black && !inside) ++lines;
    inside = black;
  }
  EXPECT_EQ(lines, 2) << "a double frame";
  // The map fills the frame: outlines, grid and lines all over it.
  int drawn = 0, samples = 0;
  for (int y = out.top() + 5; y < out.bottom() - 5; y += 7)
    for (int x = out.left() + 5; x < out.right() - 5; x += 7, ++samples)
      drawn += page.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_GT(drawn, samples / 5);
  EXPECT_EQ(page.pixelColor(out.center().x(), out.bottom() + 20), QColor(Qt::white)) << "nothing below";

  // A failing job also gives the orientation back.
  AkgPrintHook() = [](const TAkgPrintRequest&) { throw std::runtime_error("kein Drucker"); };
  EXPECT_THROW(form->sbDruckClick(), std::runtime_error);
  AkgPrintHook() = nullptr;
  EXPECT_EQ(PrintOrientation(), 1);
}

TEST_F(MapWindowTest, PointSelectionSaveAndMouseGoThroughTheirServices)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  // Without a selection dialog the command does nothing; with one, OK rebuilds.
  form->sbPlanetenClick();
  EXPECT_EQ(Lines(*form).size(), 26u);
  AkgPointSelectionHook() = [](TPlanetSelection& s) {
    std::fill(s.begin(), s.end(), 0);
    s[1] = s[2] = 1;
    return true;
  };
  form->sbPlanetenClick();
  AkgPointSelectionHook() = nullptr;
  EXPECT_EQ(Lines(*form).size(), 4u);

  // The metafile goes where the main window's dialog says.
  QTemporaryDir dir;
  const std::string file = dir.filePath("karte.wmf").toStdString();
  std::string asked;
  AkgMetafileDialogHook() = [&](const std::string& what, std::string& name) {
    asked = what;
    name = file;
    return true;
  };
  form->sbSaveClick();
  AkgMetafileDialogHook() = nullptr;
  EXPECT_EQ(asked, "Astro-Karte");
  EXPECT_GT(QFile(QString::fromStdString(file)).size(), 1000);

  // A left click on the globe moves the cursor there and tells the info line.
  AkgSettings().InfoLine = 0;
  form->popGeo->trigger();
  const QPoint berlin = FlatPixel(*form, 52.52, 13.41);
  QTest::mouseClick(form->Globe->viewport(), Qt::LeftButton, Qt::NoModifier, berlin);
  EXPECT_EQ(form->Globe->CursorPoint, berlin);
  double lon = 0, lat = 0;
  ASSERT_TRUE(form->CursorPosition(lon, lat));
  EXPECT_NE(form->InfoText().find(FormatLatitude(lat)), std::string::npos) << form->InfoText();
}
