// Right ascension, declination and the horizon of the persons of the shipped
// sample as a user reads them after the real start: on "Astr.Details" for the
// entry chosen in the file window, and in formulas of the file search; each
// against the textbook conversion of the positions the record keeps.
#include "data/ui/file_search_formula.h"
#include "details/line_views.h"
#include "tests/calc/astro/sphere_reference.h"
#include "tests/details/details_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

struct TSeen {
  double Ra, Decl, Azimuth, Altitude;
};

// A point at ecliptic longitude and latitude, seen at a moment and place.
TSeen Textbook(double lon, double lat, double jdUt, const COrt& place)
{
  const sphere::Vec v = sphere::Ecliptic(lon, sphere::TrueObliquity(jdUt), lat);
  const sphere::Sky sky(sphere::MeanSiderealTime(jdUt) + place.GetLongitude(), place.GetLatitude());
  return {sphere::RightAscension(v), sphere::Declination(v), sphere::Azimuth(v, sky), sphere::Altitude(v, sky)};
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
      EXPECT_LE(sphere::Separation(Sexagesimal(ra), want.Ra), 1.0 / 60) << "point " << code << " W.A.R " << ra;
      const std::string alt = cells.at(at("Horizont"));
      EXPECT_NEAR(Sexagesimal(alt), want.Altitude, 1.0 / 60) << "point " << code << " Horizont " << alt;
      const std::string az = cells.at(at("Azimut"));
      EXPECT_LE(sphere::Separation(Sexagesimal(az), want.Azimuth) * std::cos(sphere::Rad(want.Altitude)), 1.0 / 60)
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
