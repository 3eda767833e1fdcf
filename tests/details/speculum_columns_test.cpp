// The speculum columns of "Astr.Details" as the user reads them: meridian
// distances, ascensional difference, semi-arcs, the share of the
// ascensional difference under the point's own pole, the oblique ascension
// or descension and the Placidus pole of every point, each against the
// spherical astronomy of a textbook worked out here from the point's
// ecliptic position.
#include "details/line_views.h"
#include "tests/calc/astro/speculum_reference.h"
#include "tests/details/details_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using sphere::Fold;
using sphere::Separation;
using sphere::Textbook;
using sphere::TSpeculum;

class SpeculumColumnsTest : public DetailsTest {
protected:
  SpeculumColumnsTest() : Saved(Parameter()->Main.AstronomicalDetails)
  {
    TAstronomicalDetailSettings& s = Parameter()->Main.AstronomicalDetails;
    // Declination, right ascension and the eight speculum columns to the
    // second; nothing else.
    s.Precision = {0, 0, 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512 | 1024 | 2048};
    s.SingleData = 0;
    s.HouseCusps = false;
  }
  ~SpeculumColumnsTest() override { Parameter()->Main.AstronomicalDetails = Saved; }

  static std::unique_ptr<THorBasis> Chart(const char* name, double jdUt, double latitude, double longitude)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames(name, "Speculum");
    h->GetOrt().SetLongitude(longitude);
    h->GetOrt().SetLatitude(latitude);
    h->GetOrt().SetName(name);
    h->SetPlaceKnown(true);
    h->SetTimeKnown(true);
    h->GetTime().SetJulianDay(jdUt);
    h->SetHouseSystem(1);
    // The points of a first start: Sun to Pluto, the node, Chiron, Lilith.
    Select(*h, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    h->SetStored(1);
    return h;
  }

  TAstronomicalDetailSettings Saved;
};

// Four births, north and south, on the equator and beyond the polar circle
// (under the midnight Sun), at hours that put the
// points on every side of the meridian and of the horizon: each column of
// each point row shows the textbook value to the second, within the minute
// that the textbook frame may differ by; the oblique ascensions carry "A"
// and the descensions "D".
TEST_F(SpeculumColumnsTest, EveryColumnOfEveryPointIsTheTextbookSpeculum)
{
  struct TBirth {
    const char* Name;
    double Jd, Latitude, Longitude;
  } const births[] = {
      {"Washington", kJdW, 38 + 55 / 60.0 + 17 / 3600.0, -(77 + 3 / 60.0 + 56 / 3600.0)},
      {"Sydney", 2451180.5 + 3.25 / 24, -33.87, 151.21},
      {"Tromsø", 2453907.5 + 21.5 / 24, 69.65, 18.96},
      {"Quito", 2448000.5 + 14.9 / 24, -0.22, -78.51},
  };
  Main->ShowDetailsPage(dpAstro);
  QApplication::processEvents();
  auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
  ASSERT_NE(form, nullptr);
  form->resize(1100, 700);

  int rows = 0, ascensions = 0, descensions = 0, below = 0, neverSets = 0;
  for (const TBirth& b : births) {
    SCOPED_TRACE(b.Name);
    form->SetHoroskop(Chart(b.Name, b.Jd, b.Latitude, b.Longitude));
    form->ShowPage(dpAstro);
    QApplication::processEvents();
    // The positions the chart shows are the input of the speculum.
    THorBasis& chart = *form->Horoscope();
    std::map<int, std::pair<double, double>> ecliptic;
    for (int p = 1; p < 40; ++p)
      if (chart.IsPointSelected(p)) ecliptic[chart.PlanetObject(p)->GetCode()] = {chart.PlanetLongitude(p), chart.GetLatitude(p)};
    const std::vector<std::string>& lines = form->ListPage(dpAstro)->Lines();
    const std::string* header = FindLine(lines, "\005Pl");
    ASSERT_NE(header, nullptr);
    const std::vector<std::string> columns = Cells(*header);
    ASSERT_EQ(columns, (std::vector<std::string>{"\005Pl", "Dek.", "W.A.R", "MD.MC", "MD.IC", "AD Phi", "SDA", "SNA",
                                                 "AD phi", "AO/DO", "Polhöhe"}));
    const double eps = sphere::TrueObliquity(b.Jd);
    const double ramc = Fold(sphere::MeanSiderealTime(b.Jd) + b.Longitude);
    std::vector<int> codes;
    for (const std::string& line : lines) {
      const std::vector<std::string> cells = Cells(line);
      std::string first = cells[0];
      std::erase_if(first, [](char c) { return static_cast<uint8_t>(c) < 0x20; });
      if (first.rfind("<P ", 0) != 0) continue;
      ASSERT_EQ(cells.size(), columns.size()) << PlainText(line);
      const int code = std::stoi(first.substr(3));
      codes.push_back(code);
      ASSERT_EQ(ecliptic.count(code), 1u) << PlainText(line);
      const auto [lon, lat] = ecliptic.at(code);
      const sphere::Vec v = sphere::Ecliptic(lon, eps, lat);
      const double ra = sphere::RightAscension(v), decl = sphere::Declination(v);
      const TSpeculum want = Textbook(ra, decl, ramc, b.Latitude);
      // Where a point stands on a circle that decides a case (the meridian,
      // the horizon, a declination that just lets it rise), a minute can
      // turn the case: those points are left out.
      if (want.Md < 0.05 || want.MdIc < 0.05 || std::fabs(want.Md - want.Sda) < 0.05 ||
          std::fabs(std::fabs(want.TanProduct) - 1) < 0.002 || std::fabs(decl) < 0.05)
        continue;
      ++rows;
      SCOPED_TRACE(testing::Message() << "point " << code << ": " << PlainText(line));
      const double minute = 1.0 / 60;
      EXPECT_NEAR(Sexagesimal(cells[1]), decl, minute) << "Dek.";
      EXPECT_LE(Separation(Sexagesimal(cells[2]), ra), minute) << "W.A.R";
      EXPECT_NEAR(Sexagesimal(cells[3]), want.Md, minute) << "MD.MC";
      EXPECT_NEAR(Sexagesimal(cells[4]), want.MdIc, minute) << "MD.IC";
      EXPECT_NEAR(Sexagesimal(cells[5]), want.Ad, minute) << "AD Phi";
      EXPECT_NEAR(Sexagesimal(cells[6]), want.Sda, minute) << "SDA";
      EXPECT_NEAR(Sexagesimal(cells[7]), want.Sna, minute) << "SNA";
      EXPECT_NEAR(Sexagesimal(cells[8]), want.AdPole, minute) << "AD phi";
      const std::string& oblique = cells[9];
      ASSERT_FALSE(oblique.empty());
      EXPECT_EQ(oblique.back(), want.Descension ? 'D' : 'A') << "AO/DO";
      EXPECT_LE(Separation(Sexagesimal(oblique.substr(0, oblique.size() - 1)), want.Oblique), minute) << "AO/DO";
      EXPECT_NEAR(Sexagesimal(cells[10]), want.Pole, minute) << "Polhöhe";
      (want.Descension ? descensions : ascensions)++;
      below += want.Md > want.Sda;
      neverSets += std::fabs(want.TanProduct) > 1;
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 24}));
  }
  // Every case came up: both sides of the meridian, above and below the
  // horizon, and a point that does not set.
  EXPECT_GE(rows, 48);
  EXPECT_GE(ascensions, 12);
  EXPECT_GE(descensions, 12);
  EXPECT_GE(below, 12);
  EXPECT_GE(neverSets, 1);
}

}  // namespace
