// Right ascension, declination and the horizon of the persons of the shipped
// sample as a user reads them after the real start: on "Astr.Details" for the
// entry chosen in the file window, and in formulas of the file search; each
// against the textbook conversion of the positions the record keeps.
#include "data/ui/file_search_formula.h"
#include "details/line_views.h"
#include "tests/details/details_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
double Sin(double d) { return std::sin(d * kDeg); }
double Cos(double d) { return std::cos(d * kDeg); }
double Tan(double d) { return std::tan(d * kDeg); }
double Wrap(double d) { return d - 360.0 * std::floor(d / 360.0); }
double Gap(double a, double b) { return std::fabs(Wrap(a - b + 180.0) - 180.0); }

// Mean sidereal time of Greenwich (IAU 1982), and the obliquity of the date
// with the nutation's main term (Meeus ch. 22).
double Gmst(double jdUt)
{
  const double t = (jdUt - 2451545.0) / 36525.0;
  return Wrap(280.46061837 + 360.98564736629 * (jdUt - 2451545.0) + 0.000387933 * t * t);
}
double Obliquity(double jd)
{
  const double t = (jd - 2451545.0) / 36525.0;
  return 23.439291111 - 0.013004167 * t + 9.20 / 3600.0 * Cos(125.04452 - 1934.136261 * t);
}

struct TSeen {
  double Ra, Decl, Azimuth, Altitude;
};

// A point at ecliptic longitude and latitude, seen at a moment and place.
TSeen Textbook(double lon, double lat, double jdUt, const COrt& place)
{
  const double e = Obliquity(jdUt);
  TSeen s;
  s.Ra = Wrap(std::atan2(Sin(lon) * Cos(e) - Tan(lat) * Sin(e), Cos(lon)) / kDeg);
  s.Decl = std::asin(Sin(lat) * Cos(e) + Cos(lat) * Sin(e) * Sin(lon)) / kDeg;
  const double phi = place.GetLatitude();
  const double h = Gmst(jdUt) + place.GetLongitude() - s.Ra;
  s.Azimuth = Wrap(std::atan2(Sin(h), Cos(h) * Sin(phi) - Tan(s.Decl) * Cos(phi)) / kDeg);
  s.Altitude = std::asin(Sin(phi) * Sin(s.Decl) + Cos(phi) * Cos(s.Decl) * Cos(h)) / kDeg;
  return s;
}

class SampleCoordinatesTest : public DetailsTest {
protected:
  // The details window as "Liste" -> "Speculum" opens it, on "Astr.Details".
  TTextForm* AstroDetails()
  {
    Main->Action("menSpeculum")->trigger();
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) {
      form->resize(900, 640);
      QApplication::processEvents();
    }
    return form;
  }
  // The record as the file keeps it, read afresh.
  static std::unique_ptr<THorBasis> Record(IFileWindow* file, int row)
  {
    std::unique_ptr<THorBasis> h;
    file->Datei()->LoadHoroscope(row, h);
    if (h) h->SetStored(1);
    return h;
  }
};

// Anna Beispiel's Moon stands at 19.84 degrees north and 96.12 degrees of
// right ascension; every point line of the page shows its body where the
// record's positions put it.
TEST_F(SampleCoordinatesTest, AstroDetailsShowEveryBodyOfEveryPersonWhereItStands)
{
  // The page's options add altitude and azimuth, to the second.
  Parameter()->Main.AstronomicalDetails.Precision[2] |= 4096 | 8192;
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  for (int row = 0; row < 8; ++row) {
    ClickRow(file, row);
    TTextForm* form = AstroDetails();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->CurrentPage(), dpAstro);
    const std::unique_ptr<THorBasis> record = Record(file, row);
    ASSERT_NE(record, nullptr);
    SCOPED_TRACE(record->DisplayName());
    ASSERT_EQ(form->Horoscope()->DisplayName(), record->DisplayName());
    const std::vector<std::string>& lines = form->ListPage(dpAstro)->Lines();
    const std::string* header = FindLine(lines, "\005Pl");
    ASSERT_NE(header, nullptr);
    const std::vector<std::string> columns = Cells(*header);
    const auto at = [&](const std::string& name) {
      return static_cast<size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
    };
    ASSERT_LT(at("Dek."), columns.size());
    ASSERT_LT(at("W.A.R"), columns.size());
    ASSERT_LT(at("Horizont"), columns.size());
    ASSERT_LT(at("Azimut"), columns.size());

    std::vector<int> codes;
    for (const std::string& line : lines) {
      const std::vector<std::string> cells = Cells(line);
      std::string first = cells[0];
      std::erase_if(first, [](char c) { return static_cast<uint8_t>(c) < 0x20; });
      if (first.rfind("<P ", 0) != 0 || cells.size() != columns.size()) continue;
      const int code = std::stoi(first.substr(3));
      codes.push_back(code);
      const TSeen want = Textbook(record->GetPointValue(code, 0), record->GetPointValue(code, 2),
                                  record->GetTime().GetJulianDay(), record->GetOrt());
      // Shown to the second; the textbook frame agrees within some seconds.
      const std::string decl = cells.at(at("Dek."));
      EXPECT_NEAR(Sexagesimal(decl), want.Decl, 1.0 / 60) << "point " << code << " Dek. " << decl;
      const std::string ra = cells.at(at("W.A.R"));
      EXPECT_LE(Gap(Sexagesimal(ra), want.Ra), 1.0 / 60) << "point " << code << " W.A.R " << ra;
      const std::string alt = cells.at(at("Horizont"));
      EXPECT_NEAR(Sexagesimal(alt), want.Altitude, 1.0 / 60) << "point " << code << " Horizont " << alt;
      const std::string az = cells.at(at("Azimut"));
      EXPECT_LE(Gap(Sexagesimal(az), want.Azimuth) * Cos(want.Altitude), 1.0 / 60)
          << "point " << code << " Azimut " << az;
      if (row == 0 && code == 2) {
        EXPECT_EQ(decl.rfind("19\xC2\xB0" "50'", 0), 0u) << decl;
        EXPECT_EQ(decl.back(), 'N') << decl;
        EXPECT_NEAR(Sexagesimal(ra), 96.12, 0.01) << ra;
      }
    }
    // The chart's points of a first start: Sun to Pluto, the node, Chiron, Lilith.
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 24}));
  }
}

// The file search's formulas read the same coordinates: which persons a
// condition finds follows from where their bodies stand.
TEST_F(SampleCoordinatesTest, FormulasOnCoordinatesFindThePersonsWhereTheBodiesStand)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  struct TCase {
    const char* Formula;
    int Code;
    bool (*Holds)(const TSeen&);
  } const cases[] = {
      {"MO.decl > 0", 2, [](const TSeen& s) { return s.Decl > 0; }},
      {"MO.ra < 180", 2, [](const TSeen& s) { return s.Ra < 180; }},
      {"VE.decl > 0", 4, [](const TSeen& s) { return s.Decl > 0; }},
      {"AC.decl > 0", 12, [](const TSeen& s) { return s.Decl > 0; }},
      {"MC.decl > 0", 13, [](const TSeen& s) { return s.Decl > 0; }},
      {"MO.decl < -10", 2, [](const TSeen& s) { return s.Decl < -10; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Formula);
    ASSERT_TRUE(SearchFormula().Compile(c.Formula));
    std::vector<int> found, expected;
    for (int row = 0; row < 8; ++row) {
      // Each record afresh, as the search reads it.
      std::unique_ptr<THorBasis> h = file->Datei()->GetHoroscope(row);
      ASSERT_NE(h, nullptr);
      if (SearchFormula().Matches(*h)) found.push_back(row);
      h->SetStored(1);
      const std::unique_ptr<THorBasis> record = Record(file, row);
      const TSeen want = Textbook(record->PlanetLongitude(c.Code), record->GetLatitude(c.Code),
                                  record->GetTime().GetJulianDay(), record->GetOrt());
      if (c.Holds(want)) expected.push_back(row);
    }
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
