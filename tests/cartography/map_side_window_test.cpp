// The side window of the map: the Info page, the relocated chart and the
// parans with their cursor line.
#include "calc/astro/house_systems.h"
#include "core/format.h"
#include "core/markup.h"
#include "data/ui/list_print.h"
#include "tests/cartography/map_window_fixture.h"

#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Equatorial coordinates of an ecliptic point.
void Equatorial(double lambda, double beta, double e, double& ra, double& decl)
{
  // Takes the point as a unit vector and turns it about the x axis, which points to the equinox,
  // by the obliquity e. For lambda 90 and beta 0 this gives x = 0, y = cos e, z = sin e, hence a
  // right ascension of 90 and a declination of e.
  const double x = CosDeg(beta) * CosDeg(lambda);
  const double y = CosDeg(beta) * SinDeg(lambda) * CosDeg(e) - SinDeg(beta) * SinDeg(e);
  const double z = CosDeg(beta) * SinDeg(lambda) * SinDeg(e) + SinDeg(beta) * CosDeg(e);
  // atan2 yields -180 to 180 degrees; Norm360 brings negative values into the full circle.
  ra = Norm360(std::atan2(y, x) * 180 / M_PI);
  decl = std::asin(z) * 180 / M_PI;
}

TPlanetSelection Only(std::initializer_list<int> positions)
{
  // Starts with 40 cleared entries, so positions must lie in 0 to 39; the index is not checked.
  // Only({1, 2}) sets entries 1 and 2.
  TPlanetSelection s(40, 0);
  for (int p : positions) s[static_cast<size_t>(p)] = 1;
  return s;
}

// Stands in for a printer and records what would be printed. It writes through references to the
// test's own variables, because the job is handed over as a unique_ptr and may be gone when the
// test looks at the result. Those variables must outlive it.
class FakeListJob : public IListPrintJob {
public:
  explicit FakeListJob(std::vector<std::string>& lines, std::string& heading) : Lines_(lines), Heading_(heading) {}
  bool BeginJob(bool) override { return true; }
  // Asks for the whole list, although the test has made a row current.
  bool SelectionOnly() const override { return false; }
  void PrintHeading(int, const std::string& title) override { Heading_ = title; }
  void PrintLines(const std::vector<std::string>& lines) override { Lines_ = lines; }

private:
  std::vector<std::string>& Lines_;
  std::string& Heading_;
};

}  // namespace

TEST_F(MapWindowTest, ParansPutOnePointOnTheMeridianAndTheOtherOnTheHorizon)
{
  auto h = Berlin();
  const double e = h->GetObliquity();
  for (const int method : {kAkgSchwickert, kAkgLewis}) {
    const std::vector<TParanLine> lines = ComputeParans(*h, Only({1, 2}), method);
    int pairs = 0, zenith = 0;
    for (const TParanLine& line : lines) {
      if (line.Zenith) {
        ++zenith;
        double ra = 0, decl = 0;
        // A point stands in the zenith where the geographic latitude equals its declination, so
        // the line must lie exactly there.
        Equatorial(h->PlanetLongitude(line.Meridian), h->GetLatitude(line.Meridian), e, ra, decl);
        EXPECT_NEAR(line.Latitude, decl, 1e-6);
        EXPECT_EQ(StripInfoPieces(line.Text).rfind("Zenith ", 0), 0u);
        continue;
      }
      ++pairs;
      // The first method works with the points projected on the ecliptic, so their ecliptic
      // latitude counts as 0; the other uses the true latitude. The check has to compute with the
      // same positions or the altitude would miss the horizon.
      const bool flat = method == kAkgSchwickert;
      double rai = 0, di = 0, raj = 0, dj = 0;
      Equatorial(h->PlanetLongitude(line.Meridian), flat ? 0 : h->GetLatitude(line.Meridian), e, rai, di);
      Equatorial(h->PlanetLongitude(line.Horizon), flat ? 0 : h->GetLatitude(line.Horizon), e, raj, dj);
      // The local sidereal time puts i on the meridian (upper or lower).
      const double lst = line.LowerMeridian ? rai + 180 : rai;
      const double hourAngle = lst - raj;
      const double phi = line.Latitude;
      // The usual altitude formula, sin h = sin phi sin decl + cos phi cos decl cos H. A point on
      // the horizon has h = 0, here within 0.05 degrees.
      const double altitude =
          std::asin(SinDeg(phi) * SinDeg(dj) + CosDeg(phi) * CosDeg(dj) * CosDeg(hourAngle)) * 180 / M_PI;
      EXPECT_LT(std::abs(altitude), 0.05) << "method " << method << " " << StripInfoPieces(line.Text);
      // Rising in the east, setting in the west.
      EXPECT_EQ(SinDeg(hourAngle) > 0, line.Setting) << StripInfoPieces(line.Text);
      const std::string text = StripInfoPieces(line.Text);
      EXPECT_EQ(text.substr(0, 2), line.Setting ? "DC" : "AC");
      EXPECT_NE(text.find(line.LowerMeridian ? "\tIC-" : "\tMC-"), std::string::npos);
    }
    // Two points, each on the meridian while the other is on the horizon, once at the upper and
    // once at the lower meridian: 2 x 2 = 4.
    EXPECT_EQ(pairs, 4) << "method " << method;
    EXPECT_EQ(zenith, method == kAkgLewis ? 2 : 0);
    // Two of them at opposite latitudes, for each point on the meridian.
    for (const TParanLine& a : lines)
      if (!a.Zenith) {
        // Going from the upper to the lower meridian shifts the hour angle by 180 degrees and
        // turns the sign of its cosine. On the horizon tan phi = -cos H / tan decl, so the
        // latitude changes sign too, and each line has exactly one such partner.
        int opposite = 0;
        for (const TParanLine& b : lines)
          if (!b.Zenith && b.Meridian == a.Meridian && std::abs(a.Latitude + b.Latitude) < 1e-9 &&
              a.LowerMeridian != b.LowerMeridian)
            ++opposite;
        EXPECT_EQ(opposite, 1);
      }
    // North first.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i - 1].Latitude, lines[i].Latitude);
  }
}

TEST_F(MapWindowTest, SideWindowFollowsTheCursorOnItsPages)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  TCartographySettings& settings = AkgSettings();
  ASSERT_TRUE(form->ShowSideWindow(0));
  TdlgAkgZusatz* side = AkgSideWindow();
  ASSERT_NE(side, nullptr);
  // A tool window of the map, not above every other window.
  EXPECT_TRUE(side->windowFlags() & Qt::Tool);
  EXPECT_FALSE(side->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form->sbMethode->isChecked());
  EXPECT_EQ(settings.SideWindow, 0);

  // Info: the cursor at Berlin gives the radix's axes.
  form->Globe->CursorPoint = FlatPixel(*form, 52.52, 13.41);
  form->CursorUpdate(form->Globe->CursorPoint.x(), form->Globe->CursorPoint.y());
  double lon = 0, lat = 0;
  // A pixel covers a range of coordinates, so the expected texts come from the position the form
  // reports, not from 52.52 and 13.41.
  ASSERT_TRUE(form->CursorPosition(lon, lat));
  EXPECT_EQ(side->FieldText("edLang"), FormatLongitude(lon));
  EXPECT_EQ(side->FieldText("edBreit"), FormatLatitude(lat));
  // Sets the exact coordinates, free of pixel rounding, so that the axes can be compared with
  // those of the horoscope.
  side->SetCursor(13.41, 52.52);
  THorBasis* h = form->Horoscope();
  EXPECT_EQ(side->FieldText("edAC"), FormatZodiacPos(2, 1, h->Houses().GetAC()));
  EXPECT_EQ(side->FieldText("edMC"), FormatZodiacPos(2, 1, h->Houses().GetMC()));
  // The IC lies opposite the MC: an MC of 300 gives 480, which Norm360 brings to 120.
  EXPECT_EQ(side->FieldText("edIC"), FormatZodiacPos(2, 1, Norm360(h->Houses().GetMC() + 180)));
  EXPECT_FALSE(side->FieldText("edLinie").empty());
  // Compares the last three characters, so the text must have at least that many.
  EXPECT_EQ(side->FieldText("edEntfernung").substr(side->FieldText("edEntfernung").size() - 3), " km");
  side->resize(320, 380);
  QApplication::processEvents();
  SaveMapPicture(side->grab().toImage(), "map_side_info.png");

  // Horoskop: the chart needs more than 240 pixels beside its margins.
  side->SetPage(1);
  // 250 pixels are more than 240, but not once the margins are taken off, so nothing may be drawn.
  side->ChartBox()->resize(250, 250);
  side->ShowChart();
  EXPECT_FALSE(side->ChartDrawn());
  side->resize(420, 520);
  QApplication::processEvents();
  side->ShowChart();
  EXPECT_TRUE(side->ChartDrawn()) << side->ChartBox()->width() << "x" << side->ChartBox()->height();
  SaveMapPicture(side->grab().toImage(), "map_side_chart.png");

  // Parane of Sun and Moon by "Typ" 2.
  settings.Lines = Only({1, 2});
  settings.Kind = kAkgLewis;
  // The settings were written directly; building the map anew brings them into effect before the
  // parans page is read.
  form->BuildMap();
  side->SetPage(2);
  ASSERT_EQ(settings.SideWindow, 2);
  QListWidget* list = side->lbParane;
  // Finds the cursor line by its text in the item's user data, or gives -1. It has to be called
  // again after each SetCursor, since the line moves.
  const auto cursorRow = [&] {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toString().contains("Cursor:")) return i;
    return -1;
  };
  ASSERT_EQ(list->count(), 7) << "four pairs, two zenith lines, the cursor";
  // The cursor line stands where its latitude sorts in.
  side->SetCursor(13.41, 52.52);
  int row = cursorRow();
  ASSERT_GE(row, 0);
  EXPECT_EQ(side->CursorLineIndex(), row);
  const std::vector<TParanLine> parans = ComputeParans(*h, settings.Lines, kAkgLewis);
  int north = 0;
  // Counts the lines north of the cursor; the comparison adds 1 or 0. With the list sorted from
  // north to south, three such lines would put the cursor in row 3.
  for (const TParanLine& p : parans) north += p.Latitude > 52.52;
  EXPECT_EQ(row, north);
  // South of every line it is appended at the end, in red.
  side->SetCursor(13.41, -89.5);
  row = cursorRow();
  EXPECT_EQ(row, list->count() - 1);
  // Still seven rows: the cursor line has moved and not been added a second time.
  EXPECT_EQ(list->count(), 7);
  // Keeps the current row away from the cursor line at the end, so that a selection colour does
  // not disturb the count of red pixels.
  list->setCurrentRow(0);
  side->resize(320, 420);
  QApplication::processEvents();
  // visualItemRect gives viewport coordinates, so the viewport is grabbed and not the whole list
  // with its frame.
  const QImage picture = list->viewport()->grab().toImage();
  SaveMapPicture(side->grab().toImage(), "map_side_parans.png");
  const QRect last = list->visualItemRect(list->item(row));
  int red = 0;
  for (int y = last.top(); y <= last.bottom(); ++y)
    for (int x = last.left(); x <= last.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      // Wide limits also accept the blended pixels at the edges of the letters.
      red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
  EXPECT_GT(red, 10) << "the cursor line is red";
  // Printing leaves the cursor line out.
  std::vector<std::string> printed;
  std::string heading;
  ListPrintJobFactory() = [&](QWidget*) { return std::make_unique<FakeListJob>(printed, heading); };
  side->sbDruck->click();
  // The factory is global and its lambda refers to variables of this test, so it must be taken out
  // again before they go.
  ListPrintJobFactory() = nullptr;
  // The seven rows without the cursor line.
  EXPECT_EQ(printed.size(), 6u);
  EXPECT_EQ(heading, "Berechnung mit Breite");
  for (const std::string& line : printed) EXPECT_EQ(line.find("Cursor"), std::string::npos);

  // Another child window in front hides the side window; the map brings it back.
  auto* chart = dynamic_cast<QMdiSubWindow*>(Main->FindChildWindow(fcActiveOrLast, ckChart)->MdiWindow());
  ASSERT_NE(chart, nullptr);
  Activate(chart);
  EXPECT_FALSE(side->isVisible());
  Activate(form);
  EXPECT_TRUE(side->isVisible());
  EXPECT_EQ(side->Page(), 2);

  // Closing the map keeps the page; the next map brings the side window back.
  form->close();
  QApplication::processEvents();
  // processEvents leaves deferred deletions waiting here, so they are sent explicitly; only then
  // can the form and its side window be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(AkgForm(), nullptr);
  EXPECT_EQ(AkgSideWindow(), nullptr);
  EXPECT_EQ(settings.SideWindow, 2);
  TAkgForm* again = OpenMap();
  ASSERT_NE(again, nullptr);
  // The side window may come up only while events are handled, so up to five rounds are allowed,
  // ending as soon as it exists.
  for (int i = 0; i < 5 && !AkgSideWindow(); ++i) QApplication::processEvents();
  ASSERT_NE(AkgSideWindow(), nullptr);
  EXPECT_EQ(AkgSideWindow()->Page(), 2);
  EXPECT_TRUE(AkgSideWindow()->isVisible());
  // A new horoscope shows there at once.
  auto other = Berlin();
  other->SetNames("Bert", "Beispiel");
  other->GetTime().SetJulianDay(2451544.5 + 200);
  again->SetHoroskop(std::move(other));
  ASSERT_NE(AkgSideWindow()->Copy(), nullptr);
  EXPECT_EQ(AkgSideWindow()->Copy()->DisplayName(), "Bert Beispiel");
}
