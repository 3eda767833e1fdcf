// The pages of the details window as the user reads them, line by line and
// cell by cell, with the kind of each formatted field and the frame lines
// the pieces draw, against values worked out by hand: the entered data of
// W, the Sun after Meeus's low-accuracy formulas (Astronomical Algorithms,
// 2nd ed., chapters 12, 13 and 25), and the aspects and half-sums of W's
// longitudes by the rules of the shipped orb sets.
#include "calc/aspects.h"
#include "core/astro_math.h"
#include "core/display_settings.h"
#include "core/settings_display.h"
#include "core/ui/list_columns_view.h"
#include "details/line_views.h"
#include "tests/details/details_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

class DetailPageLinesTest : public DetailsTest {
protected:
  DetailPageLinesTest() : Kept_(Display().Chart1Points) {}
  // The chart's point selection is the user's setting for the next start.
  ~DetailPageLinesTest() override
  {
    if (Main) Display().Chart1Points = Kept_;
  }
  static TDisplaySettings& Display() { return DisplayStateOf(*Parameter())->Display; }

  // The details window on a page, showing the horoscope with the points of
  // the given list positions chosen for the charts.
  TTextForm* Show(int page, std::unique_ptr<THorBasis> h, const std::vector<int>& positions)
  {
    std::vector<uint8_t> chosen(40, 0);
    for (int p : positions) chosen[static_cast<size_t>(p)] = 1;
    Display().Chart1Points = chosen;
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (!form) return nullptr;
    form->resize(900, 1400);
    form->SetHoroskop(std::move(h));
    QApplication::processEvents();
    form->ShowPage(page);
    QApplication::processEvents();
    return form;
  }
  static std::vector<std::string> ColumnLines(TTextForm& form, int page)
  {
    std::vector<std::string> r;
    TMegaStringList& lines = form.ColumnPage(page)->Lines();
    for (int i = 0; i < lines.GetCount(); ++i) r.push_back(lines.Get(i));
    return r;
  }

  std::vector<uint8_t> Kept_;
};

// Degrees, minutes and seconds at the start of a text ("0°21'58\"<S 1>",
// "0°08'45N"), without the sign.
double Degrees(const std::string& text)
{
  int d = 0, m = 0, s = 0;
  std::sscanf(text.c_str(), "%d°%d'%d", &d, &m, &s);
  return d + m / 60.0 + s / 3600.0;
}

// The text inside the field piece of a cell ("{4:...}"), and its kind.
std::string FieldText(const std::string& cell) { return cell.substr(cell.find(':') + 1, cell.size() - cell.find(':') - 2); }
int FieldKind(const std::string& cell) { return cell.size() > 3 && cell[0] == '{' ? std::stoi(cell.substr(1)) : 0; }

// The Sun's apparent place, Meeus chapter 25 (low accuracy, about 0.01°):
// longitude, right ascension and declination in degrees.
struct TSunPlace {
  double Longitude, RightAscension, Declination;
};
TSunPlace SunAt(double jd)
{
  const double t = (jd - 2451545.0) / 36525;
  const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
  const double m = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * kDegree;
  const double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) + (0.019993 - 0.000101 * t) * std::sin(2 * m) +
                   0.000289 * std::sin(3 * m);
  const double omega = (125.04 - 1934.136 * t) * kDegree;
  const double lambda = (l0 + c - 0.00569 - 0.00478 * std::sin(omega)) * kDegree;
  const double epsilon =
      (23 + 26 / 60.0 + 21.448 / 3600 - 46.815 / 3600 * t + 0.00256 * std::cos(omega)) * kDegree;
  TSunPlace p;
  p.Longitude = std::fmod(lambda / kDegree + 3600, 360);
  p.RightAscension = std::fmod(std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda)) / kDegree + 360, 360);
  p.Declination = std::asin(std::sin(epsilon) * std::sin(lambda)) / kDegree;
  return p;
}

// Mean sidereal time at Greenwich in degrees, Meeus (12.4).
double MeanSiderealDegrees(double jd)
{
  const double t = (jd - 2451545.0) / 36525;
  return std::fmod(280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * t * t + 3600 * 360, 360);
}

}  // namespace

// The civil block of W shows the data as entered: the date, the clock time
// (W was entered in UT, without a zone name), the place and its coordinates
// in degree fields of kind 4, and the name above it.
TEST_F(DetailPageLinesTest, CivilBlockOfWShowsTheEnteredData)
{
  TTextForm* form = Show(dpAstro, W(), {1});
  ASSERT_NE(form, nullptr);
  const std::vector<std::string>& lines = form->ListPage(dpAstro)->Lines();
  const std::vector<std::vector<std::string>> expected = {
      {"\001Name:", "W Washington"},
      {"-"},
      {"\001Datum:", "10. 4.1987 "},
      {"\001Zeit:", "19:21:00"},
      {"\001Zone:", " 0hO00:00 ()"},
      {"\001Ort:", "Washington"},
      {"\001geogr.Länge:", "{4:77°03'56\"W}"},
      {"\001geogr.Breite:", "{4:38°55'17\"N}"},
      {""},
      {"Astronomische Daten"},
  };
  ASSERT_GE(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Cells(lines[i], kShowFieldKinds), expected[i]) << "line " << i;
}

// The Sun nine hours after the 2024 March equinox, seen from Berlin at noon
// UT, has just passed the meridian: its oblique descension, its right
// ascension plus the share of its small ascensional difference that its
// meridian distance makes of its semi-arc, is a third of a degree and reads
// "D" like every descension, however small. Every column of its row against
// Meeus's Sun.
TEST_F(DetailPageLinesTest, ASmallObliqueDescensionReadsD)
{
  const double jd = 2460390.0;  // 20.03.2024 12:00 UT
  const double latitude = 52.5, longitude = 13.4;
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->SetNames("Aequinoktium", "Berlin");
  h->GetOrt().SetLongitude(longitude);
  h->GetOrt().SetLatitude(latitude);
  h->GetOrt().SetName("Berlin");
  h->GetTime().SetJulianDay(jd);
  h->SetHouseSystem(1);
  h->SetStored(1);
  TAstronomicalDetailSettings& s = Parameter()->Main.AstronomicalDetails;
  s.Precision = {0, 0, 15 | 1024};  // Länge, Breite, Dek., W.A.R and AO/DO to the second
  TTextForm* form = Show(dpAstro, std::move(h), {1});
  ASSERT_NE(form, nullptr);
  const std::vector<std::string>& lines = form->ListPage(dpAstro)->Lines();
  const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("\005Pl", 0) == 0; });
  ASSERT_NE(header, lines.end());
  EXPECT_EQ(Cells(*header), (std::vector<std::string>{"\005Pl", "Länge", "Breite", "Dek.", "W.A.R", "AO/DO"}));
  ASSERT_GE(lines.end() - header, 4);
  EXPECT_EQ(*(header + 1), "-");
  EXPECT_EQ(*(header + 3), "") << "the Sun is the only row";
  const std::vector<std::string> row = Cells(*(header + 2), kShowFieldKinds);
  ASSERT_EQ(row.size(), 6u) << PlainText(*(header + 2));
  EXPECT_EQ(row[0], "\005<P 1>");

  const TSunPlace sun = SunAt(jd);
  const double ramc = std::fmod(MeanSiderealDegrees(jd) + longitude, 360);
  const double md = ramc - sun.RightAscension;  // west of the meridian: positive
  const double ad = std::asin(std::tan(latitude * kDegree) * std::tan(sun.Declination * kDegree)) / kDegree;
  const double descension = sun.RightAscension + md / (90 + ad) * ad;
  ASSERT_GT(md, 0);
  ASSERT_LT(descension, 1);
  struct TColumn {
    int Kind;
    double Value;
    const char* Ending;  // after the seconds
  } const columns[] = {
      {3, sun.Longitude, "\"<S 1>"}, {3, 0, "N"}, {3, sun.Declination, "N"}, {4, sun.RightAscension, "\""}, {4, descension, "ND"},
  };
  for (size_t c = 0; c < std::size(columns); ++c) {
    SCOPED_TRACE(row[c + 1]);
    EXPECT_EQ(FieldKind(row[c + 1]), columns[c].Kind);
    const std::string text = FieldText(row[c + 1]);
    EXPECT_NEAR(Degrees(text), columns[c].Value, 0.01);
    const std::string ending = columns[c].Ending;
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ending.size())), ending);
  }
}

namespace {

// The shipped radix orb set (KLASSIK.INI) for two points of full weight,
// and the weights of the points (resources/orbs/SOURCE.md).
struct TShippedOrb {
  double Angle, Orb;
};
constexpr TShippedOrb kClassicOrbs[] = {{0, 10}, {90, 8},  {180, 10}, {120, 8},  {60, 6},   {30, 2},
                                        {150, 3}, {45, 2}, {135, 2},  {72, 1.5}, {144, 1.5}};
double ShippedWeight(int code)
{
  switch (code) {
  case 1: case 2: return 1.0;
  case 3: case 4: case 5: case 12: case 13: return 0.9;
  case 6: case 7: return 0.8;
  case 8: case 9: case 10: return 0.7;
  case 11: case 19: return 0.6;
  default: return 0.5;
  }
}
int32_t AspectCodeOf(double angle)
{
  for (int k = 1; k <= GetAspectCount(); ++k)
    if (GetAspectObject(k)->Angle == angle && GetAspectKind(k) == akNormal) return GetAspectObject(k)->Code;
  return -1;
}

// The default points of the charts: list positions and their point codes.
struct TShownPoint {
  int Position, Code;
};
constexpr TShownPoint kChartPoints[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4},   {5, 5},   {6, 6},  {7, 7},
                                        {8, 8}, {9, 9}, {10, 10}, {11, 11}, {17, 19}, {22, 24}};
std::vector<int> ChartPositions()
{
  std::vector<int> r;
  for (const TShownPoint& p : kChartPoints) r.push_back(p.Position);
  return r;
}

}  // namespace

// The aspect list of W: for each point, its aspects to the points after it,
// with the distance from exactness and whether the aspect applies (the
// distance shrinks with the points' daily motions) or separates; a blank
// line between the points, none before the first or after the last.
TEST_F(DetailPageLinesTest, AspectListOfWWithABlankLineBetweenThePoints)
{
  Parameter()->Main.AspectLists.Staircase = false;
  Parameter()->Main.AspectLists.WithOrbs = true;
  Parameter()->Main.AspectLists.OppositeAxis = false;
  TTextForm* form = Show(dpAspekte, W(), ChartPositions());
  ASSERT_NE(form, nullptr);
  THorBasis& h = *form->Horoscope();
  std::vector<std::vector<std::string>> expected;
  for (size_t a = 0; a < std::size(kChartPoints); ++a) {
    bool any = false;
    for (size_t b = a + 1; b < std::size(kChartPoints); ++b) {
      const TShownPoint& p = kChartPoints[a];
      const TShownPoint& q = kChartPoints[b];
      const double lp = h.PlanetLongitude(p.Position), lq = h.PlanetLongitude(q.Position);
      auto apart = [](double x, double y) { return std::fabs(NormRange(y - x, -180, 180)); };
      for (const TShippedOrb& o : kClassicOrbs) {
        const double off = std::fabs(apart(lp, lq) - o.Angle);
        if (off > o.Orb * ShippedWeight(p.Code) * ShippedWeight(q.Code)) continue;
        // An hour on with the daily motions.
        const double later = std::fabs(apart(lp + h.GetSpeed(p.Position) / 24, lq + h.GetSpeed(q.Position) / 24) - o.Angle);
        char deviation[16];
        std::snprintf(deviation, sizeof deviation, "%.1f°  ", off);
        if (!any && !expected.empty()) expected.push_back({""});
        any = true;
        expected.push_back({"<P " + std::to_string(p.Code) + "> ", "<A " + std::to_string(GetAspectSymbol(AspectCodeOf(o.Angle))) + "> ",
                            "<P " + std::to_string(q.Code) + ">  ", deviation + std::string(later < off ? "appl." : "sep.")});
      }
    }
  }
  ASSERT_GT(expected.size(), 10u);
  const std::vector<std::string> lines = ColumnLines(*form, dpAspekte);
  EXPECT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
    EXPECT_EQ(i < lines.size() ? Cells(lines[i], kShowFieldKinds) : std::vector<std::string>{},
              i < expected.size() ? expected[i] : std::vector<std::string>{})
        << "line " << i;
}
