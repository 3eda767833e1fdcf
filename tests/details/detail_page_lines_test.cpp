// The pages of the details window as the user reads them, line by line and
// cell by cell, with the kind of each formatted field and the frame lines
// the pieces draw, against values worked out by hand: the entered data of
// W, the Sun and the sidereal time after Meeus's formulas (Astronomical
// Algorithms, 2nd ed., chapters 7, 12, 13 and 25), and the aspects and
// half-sums of the longitudes of W and of seeded births by the rules of the
// shipped orb sets.
#include "calc/aspects.h"
#include "core/astro_math.h"
#include "core/display_settings.h"
#include "core/cstring.h"
#include "core/settings_display.h"
#include "core/ui/list_columns_view.h"
#include "details/line_views.h"
#include "details/pair_form.h"
#include "calc/global_data.h"
#include "tests/details/details_fixture.h"
#include "tests/written_angles.h"

#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <regex>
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
  // The whole lines, also those of 256 characters or more.
  static std::vector<std::string> WholeLines(TMegaStringList& lines)
  {
    std::vector<std::string> r;
    for (int i = 0; i < lines.GetCount(); ++i) r.push_back(lines.GetLongLine(i)->Str());
    return r;
  }
  static std::vector<std::string> ColumnLines(TTextForm& form, int page) { return WholeLines(form.ColumnPage(page)->Lines()); }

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

// Julian day of 0h UT of a date of the Gregorian calendar, Meeus (7.1).
double JulianDay0h(int year, int month, int day)
{
  if (month <= 2) {
    --year;
    month += 12;
  }
  const int a = year / 100;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + 2 - a + a / 4 - 1524.5;
}

// Mean sidereal time at Greenwich at 0h UT in degrees, Meeus (12.3).
double SiderealDegrees0h(double jd0h)
{
  const double t = (jd0h - 2451545.0) / 36525;
  return 100.46061837 + 36000.770053608 * t + 0.000387933 * t * t - t * t * t / 38710000;
}

double Wrap(double x, double range) { return x - range * std::floor(x / range); }

}  // namespace

// "RAMC 0Uhr" of births entered in their zones, first two whose UT day is
// not their civil day, then seeded ones from 1900 to 2099: the mean
// sidereal time at Greenwich at 0h UT of the birth's UT day plus the
// place's longitude (east counts positive), in degrees to the second in a
// field of kind 4, on the line after "RAMC". The page's sidereal time and
// Meeus's polynomial part by less than two seconds of arc in these years.
TEST_F(DetailPageLinesTest, RamcAtZeroHoursOfBirthsInTheirZones)
{
  struct TBirth {
    int Year, Month, Day;
    double Hour, Zone, Longitude;  // the zone as entered: UT = local time + zone
  };
  std::vector<TBirth> births = {
      {2000, 3, 1, 0.5, -2, 30.5},     // 29 February, 22:30 UT
      {1999, 12, 31, 23.75, 5, -75},   // 1 January 2000, 4:45 UT
  };
  std::mt19937 random(8102);
  const double zones[] = {-9, -2, -1, 0, 3.5, 5, 8};
  for (int i = 0; i < 6; ++i) {
    TBirth b;
    b.Year = 1900 + static_cast<int>(random() % 200);
    b.Month = 1 + static_cast<int>(random() % 12);
    b.Day = 1 + static_cast<int>(random() % 28);
    b.Hour = (random() % 1440) / 60.0;
    b.Zone = zones[random() % std::size(zones)];
    b.Longitude = std::uniform_real_distribution<double>(-180, 180)(random);
    births.push_back(b);
  }
  TTextForm* form = nullptr;
  for (const TBirth& b : births) {
    SCOPED_TRACE(std::to_string(b.Day) + "." + std::to_string(b.Month) + "." + std::to_string(b.Year) + " " +
                 std::to_string(b.Hour) + " zone " + std::to_string(b.Zone) + " at " + std::to_string(b.Longitude));
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Geburt", "Zone");
    h->GetOrt().SetLongitude(b.Longitude);
    h->GetOrt().SetLatitude(45);
    h->GetOrt().SetName("Ort");
    h->SetPlaceKnown(true);
    h->SetTimeKnown(true);
    h->GetTime().SetDate(b.Day, b.Month, b.Year);
    h->GetTime().SetLocalHour(b.Hour);
    h->GetTime().SetZoneOffset(b.Zone);
    h->SetHouseSystem(1);
    h->SetStored(1);
    if (!form) {
      form = Show(dpAstro, std::move(h), {1});
      ASSERT_NE(form, nullptr);
    } else {
      form->SetHoroskop(std::move(h));
      form->ShowPage(dpAstro);
      QApplication::processEvents();
    }
    const std::vector<std::string>& lines = form->ListPage(dpAstro)->Lines();
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("\002RAMC 0Uhr:", 0) == 0; });
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at, lines.begin());
    EXPECT_EQ(Cells(*(at - 1))[0], "\002RAMC:");
    const std::vector<std::string> cells = Cells(*at, kShowFieldKinds);
    ASSERT_EQ(cells.size(), 2u) << PlainText(*at);
    EXPECT_EQ(cells[0], "\002RAMC 0Uhr:");
    EXPECT_EQ(FieldKind(cells[1]), 4) << cells[1];
    const std::string text = FieldText(cells[1]);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(( \d|\d{2,3})°[0-5]\d'[0-5]\d")"))) << text;
    const double jd0h = JulianDay0h(b.Year, b.Month, b.Day) + std::floor((b.Hour + b.Zone) / 24);
    const double expected = Wrap(SiderealDegrees0h(jd0h) + b.Longitude, 360);
    EXPECT_NEAR(Wrap(Degrees(text) - expected + 180, 360) - 180, 0, 2.5 / 3600) << text;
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

// The half-sum tree of W on the 90-degree dial with the orb of half a
// degree: under each point the half-sums within the orb, sorted by their
// deviation, the first point of the pair left of the stem and the second
// right of it, as many columns out as a quarter of the orb goes into the
// deviation (a point in hard aspect to it stands alone, on the side of the
// deviation's sign). The stem runs through every line of the point from the
// first to the last, also below a point whose half-sums all lie after it;
// the branches reach out in proportion to the deviation. One blank line
// between the points.
TEST_F(DetailPageLinesTest, HalfSumTreeOfWWithStemsAndBranches)
{
  Parameter()->Main.Midpoints.View = 0;
  Parameter()->Main.Midpoints.AxisOrb = 4;
  Parameter()->Main.Midpoints.Orb = 0.5;
  TTextForm* form = Show(dpHalbsummen, W(), ChartPositions());
  ASSERT_NE(form, nullptr);
  THorBasis& h = *form->Horoscope();
  const double orb = 0.5;

  struct THit {
    size_t S, Q, R;  // indexes into the points
    double T;
    long Key;
  };
  std::vector<THit> hits;
  const size_t n = std::size(kChartPoints);
  auto l = [&](size_t i) { return h.PlanetLongitude(kChartPoints[i].Position); };
  for (size_t q = 0; q < n; ++q)
    for (size_t r = q; r < n; ++r) {
      // The half-sum on the shorter arc.
      const double mid = l(q) + NormRange(l(r) - l(q), -180, 180) / 2;
      for (size_t s = 0; s < n; ++s) {
        const double t = NormRange(mid - l(s), -45, 45);
        if (std::fabs(t) <= orb) hits.push_back({s, q, r, t, std::lround((t + orb) / orb * 1000)});
      }
    }
  std::sort(hits.begin(), hits.end(), [](const THit& a, const THit& b) {
    return std::tie(a.S, a.Key, a.Q, a.R) < std::tie(b.S, b.Key, b.Q, b.R);
  });
  auto symbol = [](size_t i) { return "<P " + std::to_string(kChartPoints[i].Code) + ">"; };
  std::vector<std::vector<std::string>> expected;
  std::vector<long> offsets;  // the deviation key's distance from exactness, per line
  for (size_t i = 0; i < hits.size(); ++i) {
    const THit& x = hits[i];
    if (i > 0 && hits[i - 1].S != x.S) {
      expected.push_back({""});
      offsets.push_back(0);
    }
    offsets.push_back(x.Key - 1000);
    if (x.S == x.Q && x.Q == x.R) {
      expected.push_back({"", "", "", "", symbol(x.S), ""});
      continue;
    }
    const int level = std::min(static_cast<int>(std::fabs(x.T) / orb * 4) + 1, 4);
    std::vector<std::string> cells(10);
    const bool direct = x.Q == x.R;
    if (!direct || x.T < 0) cells[static_cast<size_t>(4 - level)] = symbol(x.Q);
    if (!direct || x.T >= 0) cells[static_cast<size_t>(4 + level)] += symbol(x.R);
    // The stem: it starts at the point's first line and ends at its last;
    // the line under the point's own line starts the part below it.
    auto centreAt = [&](size_t k) { return k < hits.size() && hits[k].S == x.S && hits[k].Q == x.S && hits[k].R == x.S; };
    const bool before = i > 0 && hits[i - 1].S == x.S, after = i + 1 < hits.size() && hits[i + 1].S == x.S;
    std::string stem;
    if (i > 0 && centreAt(i - 1)) stem += "[U 0 -30]";
    if (after) stem += "[U 0 30]";
    if (before) stem += "[O 0 30]";
    if (centreAt(i + 1)) stem += "[O 0 90]";
    if (x.Key != 1000) {
      if (!direct) stem += "[L -G 30][R G 30]";
      else stem += x.T > 0 ? "[R 0 30][L -G 30]" : "[R G 30][L 0 30]";
    }
    cells[4] = stem;
    cells[9] = "{5:" + SignedDegreesText(x.T) + "}";
    expected.push_back(cells);
  }
  ASSERT_GT(hits.size(), n + 5);

  const std::vector<std::string> lines = ColumnLines(*form, dpHalbsummen);
  EXPECT_EQ(lines.size(), expected.size());
  std::vector<std::pair<long, long>> branches;  // deviation key offset, branch length
  const std::regex length(R"(\[([LR]) (-?)(\d+) 30\])");
  for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
    std::vector<std::string> shown = i < lines.size() ? Cells(lines[i], kShowFieldKinds | kShowFrameLines) : std::vector<std::string>{};
    if (shown.size() == 10) {
      // The branch length is a share of the measured branch columns.
      std::string& stem = shown[4];
      for (auto m = std::sregex_iterator(stem.begin(), stem.end(), length); m != std::sregex_iterator(); ++m)
        if ((*m)[3] != "0" && i < offsets.size()) branches.emplace_back(std::labs(offsets[i]), std::stol((*m)[3]));
      stem = std::regex_replace(stem, std::regex(R"(\[([LR]) (-?)[1-9]\d* 30\])"), "[$1 $2G 30]");
    }
    EXPECT_EQ(shown, i < expected.size() ? expected[i] : std::vector<std::string>{}) << "line " << i;
  }
  ASSERT_FALSE(branches.empty());
  const auto longest = *std::max_element(branches.begin(), branches.end());
  for (const auto& [offset, g] : branches)
    EXPECT_NEAR(g, static_cast<double>(longest.second) * offset / longest.first, 1) << offset;
}

// The list of all half-sums on the full circle ("Halbachsen" 1) for the
// Sun and W's lunar nodes, by point: each point alone, then its half-sums
// with the points after it, on the shorter arc between the two. The two
// nodes stand exactly opposite: both arcs are equal, and the half-sum is
// the one a quarter turn ahead of the first node.
TEST_F(DetailPageLinesTest, HalfSumListOfTheSunAndTheNodesOfW)
{
  Parameter()->Main.Midpoints.View = 1;
  Parameter()->Main.Midpoints.Sorted = false;
  Parameter()->Main.Midpoints.AxisOrb = 1;
  TTextForm* form = Show(dpHalbsummen, W(), {1, 11, 14});
  ASSERT_NE(form, nullptr);
  THorBasis& h = *form->Horoscope();
  const int codes[] = {1, 11, 14};  // the Sun, the mean node and its south node
  ASSERT_EQ(NormRange(h.PlanetLongitude(14) - h.PlanetLongitude(11), 0, 360), 180) << "the nodes stand exactly opposite";
  std::vector<std::vector<std::string>> expected;
  for (size_t p = 0; p < 3; ++p)
    for (size_t i = p; i < 3; ++i) {
      const double a = h.PlanetLongitude(codes[p]), b = h.PlanetLongitude(codes[i]);
      const double arc = NormRange(b - a, 0, 360);
      const double mid = a + arc / 2 + (arc > 180 ? 180 : 0);
      const std::string value = " : {3:" + ZodiacText(mid) + "}";
      const std::string first = "<P " + std::to_string(codes[p]) + ">";
      if (i == p)
        expected.push_back({first, "", value});
      else
        expected.push_back({first, " / <P " + std::to_string(codes[i]) + ">", value});
    }
  const std::vector<std::string> lines = ColumnLines(*form, dpHalbsummen);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Cells(lines[i], kShowFieldKinds), expected[i]) << "line " << i;
}

// The list of all half-sums by degree, for W and seeded births, on the
// dials of 1, 2 and 4 half axes: every pair of the chart's points once,
// each point with itself too, the half-sum on the shorter arc between the
// two brought onto the dial, the lines in the order of their dial degrees.
// The full circle shows a zodiac position to the minute, the 180-degree
// dial degrees to the second in a field of kind 4, the 90-degree dial
// likewise in a field of kind 3.
TEST_F(DetailPageLinesTest, HalfSumListByDegreeOfWAndSeededBirths)
{
  Parameter()->Main.Midpoints.View = 1;
  Parameter()->Main.Midpoints.Sorted = true;
  std::vector<std::unique_ptr<THorBasis>> births;
  births.push_back(W());
  std::mt19937 random(8104);
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<THorBasis> h = W();
    h->SetNames("Geburt", std::to_string(i));
    h->GetOrt().SetLongitude(std::uniform_real_distribution<double>(-180, 180)(random));
    h->GetOrt().SetLatitude(std::uniform_real_distribution<double>(-55, 55)(random));
    h->GetTime().SetJulianDay(std::uniform_real_distribution<double>(2415020.5, 2488069.5)(random));
    births.push_back(std::move(h));
  }
  TTextForm* form = nullptr;
  for (std::unique_ptr<THorBasis>& birth : births) {
    if (!form) {
      form = Show(dpHalbsummen, std::move(birth), ChartPositions());
      ASSERT_NE(form, nullptr);
    } else {
      form->SetHoroskop(std::move(birth));
    }
    THorBasis& h = *form->Horoscope();
    for (const int n : {1, 2, 4}) {
      SCOPED_TRACE(h.DisplayName() + ", half axes " + std::to_string(n));
      Parameter()->Main.Midpoints.AxisOrb = n;
      form->ShowPage(dpHalbsummen);
      QApplication::processEvents();
      // Each pair's line, with its degree on the dial.
      std::map<std::vector<std::string>, double> expected;
      for (size_t p = 0; p < std::size(kChartPoints); ++p)
        for (size_t i = p; i < std::size(kChartPoints); ++i) {
          const double a = h.PlanetLongitude(kChartPoints[p].Position), b = h.PlanetLongitude(kChartPoints[i].Position);
          const double arc = Wrap(b - a, 360);
          const double dial = Wrap((a + arc / 2 + (arc > 180 ? 180 : 0)) * n, 360) / n;
          const std::string value = n == 1   ? "{3:" + ZodiacText(dial) + "}"
                                    : n == 2 ? "{4:" + SignedDegreesText(dial) + "}"
                                             : "{3:" + SignedDegreesText(dial) + "}";
          const std::string first = "<P " + std::to_string(kChartPoints[p].Code) + ">";
          const std::string second = i == p ? "" : " / <P " + std::to_string(kChartPoints[i].Code) + ">";
          expected[{first, second, " : " + value}] = dial;
        }
      const std::vector<std::string> lines = ColumnLines(*form, dpHalbsummen);
      ASSERT_EQ(lines.size(), expected.size());
      // Lines whose degrees differ by less than the order's step (a second
      // of arc on the full dial) may stand either way.
      const double step = 1.0 / 3600 / n;
      double last = -1;
      for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Cells(lines[i], kShowFieldKinds);
        const auto it = expected.find(cells);
        if (it == expected.end()) {
          ADD_FAILURE() << "line " << i << " is no half-sum of the chart: " << PlainText(lines[i], kShowFieldKinds);
          continue;
        }
        EXPECT_GE(it->second, last - step) << "line " << i << ": " << PlainText(lines[i], kShowFieldKinds);
        last = it->second;
        expected.erase(it);
      }
      EXPECT_TRUE(expected.empty()) << expected.size() << " half-sums missing";
    }
  }
}

namespace {

// The shipped pair set (PAAR_ASP.INI) for two points of full weight.
constexpr TShippedOrb kPairOrbs[] = {{0, 7},    {90, 6},  {180, 7},   {120, 6},  {60, 4},
                                     {30, 1},   {150, 2}, {45, 1.5},  {135, 1.5}};

}  // namespace

// The aspect grid of the pair window, opened from the menu over the pair
// memories W (A, the rows) and P (B, the columns): the header with B's
// points, a row per point of A, and in each cell where the two points stand
// in an aspect of the shipped pair set its symbol with the distance from
// exactness raised beside it; the frame around the grid.
TEST_F(DetailPageLinesTest, PairGridOfWAndPCellByCell)
{
  TAspectListSettings& options = Parameter()->Main.AspectLists;
  options.Staircase = true;
  options.Positions = false;
  options.WithOrbs = true;
  options.OppositeAxis = false;
  const std::vector<uint8_t> keptOuter = Display().Chart2Points;
  std::vector<uint8_t> chosen(40, 0);
  for (const TShownPoint& p : kChartPoints) chosen[static_cast<size_t>(p.Position)] = 1;
  Display().Chart1Points = chosen;
  Display().Chart2Points = chosen;
  std::unique_ptr<THorBasis> p = W();
  p->SetNames("P", "Greenwich");
  p->GetOrt().SetLongitude(0);
  p->GetOrt().SetLatitude(51 + 28 / 60.0);
  p->GetTime().SetJulianDay(2451628.5);
  p->SetStored(1);
  GlobalData()->Store(gsPairA, W());
  GlobalData()->Store(gsPairB, std::move(p));
  emit Main->findChild<QMenu*>("menPaarbearbeitung")->aboutToShow();
  Main->Action("menPaarAspekte")->trigger();
  QApplication::processEvents();
  auto* form = dynamic_cast<TPaarForm*>(Main->FindChildWindow(fcActiveOrLast, ckPair));
  Display().Chart2Points = keptOuter;
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->GridShown());
  THorBasis& a = *form->HoroscopeA();
  THorBasis& b = *form->HoroscopeB();

  const size_t n = std::size(kChartPoints);
  std::vector<std::vector<std::string>> expected;
  std::vector<std::string> header = {"[R 0 80]"};
  for (const TShownPoint& q : kChartPoints) header.push_back("[U 0 0]<P " + std::to_string(q.Code) + ">{9: B}");
  header.push_back("[U 0 0][L 0 80]");
  expected.push_back(header);
  for (size_t r = 0; r < n; ++r) {
    const TShownPoint& x = kChartPoints[r];
    const bool last = r + 1 == n;
    std::vector<std::string> row = {"[R 0 80]<P " + std::to_string(x.Code) + ">{9: A }"};
    for (const TShownPoint& y : kChartPoints) {
      std::string cell = last ? "[O 0 80]" : "";
      const double apart = std::fabs(NormRange(b.PlanetLongitude(y.Position) - a.PlanetLongitude(x.Position), -180, 180));
      for (const TShippedOrb& o : kPairOrbs)
        if (std::fabs(apart - o.Angle) <= o.Orb * ShippedWeight(x.Code) * ShippedWeight(y.Code)) {
          char deviation[16];
          std::snprintf(deviation, sizeof deviation, " %.1f", std::fabs(apart - o.Angle));
          cell += "<A " + std::to_string(GetAspectSymbol(AspectCodeOf(o.Angle))) + ">{7:" + deviation + "}";
        }
      row.push_back(cell);
    }
    row.push_back(last ? "[L 0 80][O 0 80]" : "[L 0 80]");
    expected.push_back(row);
  }
  const std::vector<std::string> lines = WholeLines(form->GridView()->Lines());
  ASSERT_EQ(lines.size(), expected.size());
  int aspects = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Cells(lines[i], kShowFieldKinds | kShowFrameLines), expected[i]) << "line " << i;
    for (const std::string& cell : expected[i]) aspects += cell.find("<A ") != std::string::npos;
  }
  EXPECT_GT(aspects, 10);
}
