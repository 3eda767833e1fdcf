// Houses beyond the polar circles in the details window: where the house
// system has no cusps at the latitude and moment of the horoscope, the pages
// that show cusps ("Astr.Details", "Gesamtliste") and the sensitive points
// built from cusps show the axes only and no invented cusp, and the window
// says once for each system that it is not defined there.
#include "calc/astro/house_systems.h"
#include "core/julian.h"
#include "core/settings_main.h"
#include "details/line_views.h"
#include "tests/calc/astro/house_reference.h"
#include "tests/details/details_fixture.h"

#include <QAction>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace {

using sphere::Fold;
using sphere::Separation;

std::string UndefinedText(const std::string& system)
{
  return "Das Häusersystem \"" + system + "\" ist für diese Breite und Zeit nicht definiert; das Horoskop zeigt nur die "
         "Achsen.";
}

// The systems whose cusps "Astr.Details" and "Gesamtliste" list.
bool ListsCusps(int code)
{
  return code == hsPlacidus || code == hsGOH || code == hsRegiomontan || code == hsCampanus ||
         code == hsTopozentrisch || code == hsAlcabitius || code == hsPorphyrios;
}

// A cell that shows a longitude: degrees and the sign.
bool IsPosition(const std::string& cell) { return cell.find("°") != std::string::npos && cell.find("<S ") != std::string::npos; }

// The longitude of a position cell: degrees, minutes and seconds in the sign.
double Longitude(const std::string& cell)
{
  const size_t sign = cell.find("<S ");
  return Sexagesimal(cell.substr(0, sign)) + 30 * (std::stoi(cell.substr(sign + 3)) - 1);
}

// The cusp cells of the "Astr.Details" page, by cusp number: the house block's
// rows "AC: x  2: x  3: x" and so on.
std::map<int, std::string> DetailCusps(const std::vector<std::string>& lines)
{
  std::map<int, std::string> cusps;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] != '\004') continue;
    const std::vector<std::string> cells = Cells(line.substr(1));
    static const std::map<std::string, int> kFirst = {{"AC:", 1}, {"IC:", 4}, {"DC:", 7}, {"MC:", 10}};
    const auto first = kFirst.find(cells.empty() ? std::string() : cells[0]);
    if (first == kFirst.end() || cells.size() != 6) {
      ADD_FAILURE() << "a cusp row of another form: " << PlainText(line);
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      std::string value = cells[static_cast<size_t>(2 * k + 1)];
      value.erase(value.find_last_not_of(' ') + 1);
      cusps[first->second + k] = value;
    }
  }
  return cusps;
}

// The houses the "Gesamtliste" lists ("Haus 2: 13♉05'").
std::set<int> TotalListHouses(const std::vector<std::string>& lines)
{
  std::set<int> houses;
  for (const std::string& line : lines) {
    const std::string plain = PlainText(line);
    if (plain.rfind("Haus ", 0) == 0) houses.insert(std::stoi(plain.substr(5)));
  }
  return houses;
}

// The value a sensitive point shows ("Name\t= H2\t= 13°05'12"<S 2>"), by name.
std::map<std::string, std::string> SensitiveValues(const std::vector<std::string>& lines)
{
  std::map<std::string, std::string> values;
  for (const std::string& line : lines) {
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() == 3) values[cells[0]] = cells[2].substr(std::min<size_t>(2, cells[2].size()));
  }
  return values;
}

class PolarHousesTest : public DetailsTest {
protected:
  PolarHousesTest() : Saved(Parameter()->Main)
  {
    TMainSettings& s = Parameter()->Main;
    s.AstronomicalDetails.HouseCusps = true;
    s.AstronomicalDetails.TwelveCusps = true;
    s.AstronomicalDetails.HouseSystem = 0;
    s.OverallList.Show = {true, true, false, false, false, false, false};
    // Points of the user's on cusps 2 and 11.
    QFile formulas(QString::fromStdString(Parameter()->Folders[dfParameter] + "pars.ini"));
    if (formulas.open(QIODevice::WriteOnly)) formulas.write("[sensitive Punkte]\r\nSpitze2=H2\r\nSpitze11=H11\r\n");
  }
  ~PolarHousesTest() override
  {
    Parameter()->Main = Saved;
    QFile::remove(QString::fromStdString(Parameter()->Folders[dfParameter] + "pars.ini"));
  }

  static std::unique_ptr<THorBasis> Birth(double jdUt, double latitude, double longitude, int system)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Polar", "Nacht");
    h->GetOrt().SetLongitude(longitude);
    h->GetOrt().SetLatitude(latitude);
    h->GetOrt().SetName("Polarort");
    h->SetPlaceKnown(true);
    h->SetTimeKnown(true);
    h->GetTime().SetJulianDay(jdUt);
    h->SetHouseSystem(system);
    Select(*h, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    h->SetStored(1);
    return h;
  }

  int Said(const std::string& text)
  {
    return static_cast<int>(std::count_if(Dialogs->Messages.begin(), Dialogs->Messages.end(),
                                          [&](const TMessageLayout& m) { return m.Message == text; }));
  }

  TMainSettings Saved;
};

// Births between 60 and 89 degrees north and south over two centuries, each
// in every house system: the details window shows all twelve cusps where the
// system's construction gives them, and else the four axes with a dash for
// the other cusps, the axes only in the total list and no value for a
// sensitive point on a cusp. It says so once for each system.
TEST_F(PolarHousesTest, EveryPolarBirthShowsCuspsOnlyWhereTheSystemHasThem)
{
  Main->ShowDetailsPage(dpAstro);
  QApplication::processEvents();
  auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
  ASSERT_NE(form, nullptr);
  form->resize(900, 700);

  std::mt19937 random(8108);
  std::uniform_real_distribution<double> moment(DateToJD(1, 1, 1900, 2), DateToJD(31, 12, 2099, 2));
  std::uniform_real_distribution<double> north(60, 89), longitude(-180, 180);
  std::map<int, bool> undefinedSeen;   // undefined in a sky clear of any boundary
  std::map<int, bool> maybeUndefined;  // near a boundary, the program may find either
  int checked = 0, undefined = 0;
  for (int b = 0; b < 24; ++b) {
    const double jd = moment(random);
    const double lat = (b % 2 ? -1 : 1) * north(random);
    const double lon = longitude(random);
        for (const int code : house_reference::kComputedSystems) {
      const std::string where = "birth " + std::to_string(b) + " JD " + std::to_string(jd) + " at " +
                                std::to_string(lat) + "° " + std::to_string(lon) + "°, system " + std::to_string(code);
      SCOPED_TRACE(where);
      const std::optional<bool> defined = house_reference::CuspsDefinedAtBirth(code, jd, lat, lon);
      form->SetHoroskop(Birth(jd, lat, lon, code));
      form->ShowPage(dpAstro);
      const std::map<int, std::string> cusps = DetailCusps(form->ListPage(dpAstro)->Lines());
      form->ShowPage(dpGesamtliste);
      const std::set<int> houses = TotalListHouses(form->ListPage(dpGesamtliste)->Lines());
      form->ShowPage(dpSensitive);
      const std::map<std::string, std::string> points = SensitiveValues(form->ListPage(dpSensitive)->Lines());
      if (!defined) {
        if (ListsCusps(code)) maybeUndefined[code] = true;
        continue;
      }
      ++checked;
      undefined += !*defined;
      if (!*defined && ListsCusps(code)) undefinedSeen[code] = true;

      if (ListsCusps(code)) {
        ASSERT_EQ(cusps.size(), 12u);
        for (const auto& [n, cell] : cusps) {
          const bool axis = n == 1 || n == 4 || n == 7 || n == 10;
          if (*defined || axis)
            EXPECT_TRUE(IsPosition(cell)) << "cusp " << n << " shows \"" << cell << "\"";
          else
            EXPECT_EQ(cell, "-") << "cusp " << n;
        }
        EXPECT_EQ(houses, (*defined ? std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} : std::set<int>{1, 4, 7, 10}));
      } else {
        EXPECT_TRUE(cusps.empty());
        EXPECT_TRUE(houses.empty());
      }
      // The page's own choice of a system, on a horoscope in Porphyry's.
      if (code == hsPorphyrios) {
        for (const int chosen : {hsPlacidus, hsGOH, hsRegiomontan, hsCampanus, hsTopozentrisch, hsAlcabitius}) {
          SCOPED_TRACE("chosen system " + std::to_string(chosen));
          const std::optional<bool> has = house_reference::CuspsDefinedAtBirth(chosen, jd, lat, lon);
          Parameter()->Main.AstronomicalDetails.HouseSystem = static_cast<uint8_t>(chosen);
          form->ShowPage(dpAstro);
          form->RebuildPage();
          const std::map<int, std::string> shown = DetailCusps(form->ListPage(dpAstro)->Lines());
          Parameter()->Main.AstronomicalDetails.HouseSystem = 0;
          if (!has) {
            maybeUndefined[chosen] = true;
            continue;
          }
          if (!*has) undefinedSeen[chosen] = true;
          ASSERT_EQ(shown.size(), 12u);
          for (const auto& [n, cell] : shown) {
            if (*has || n % 3 == 1)
              EXPECT_TRUE(IsPosition(cell)) << "cusp " << n << " shows \"" << cell << "\"";
            else
              EXPECT_EQ(cell, "-") << "cusp " << n;
          }
        }
      }
      ASSERT_EQ(points.count("Spitze2"), 1u);
      ASSERT_EQ(points.count("Spitze11"), 1u);
      for (const char* point : {"Spitze2", "Spitze11"}) {
        if (*defined)
          EXPECT_TRUE(IsPosition(points.at(point))) << point << " shows \"" << points.at(point) << "\"";
        else
          EXPECT_EQ(points.at(point), "") << point;
      }
    }
  }
  EXPECT_GT(checked, 24 * 20 * 3 / 4) << "most skies lie clear of a boundary";
  EXPECT_GT(undefined, 24) << "the sweep meets systems without cusps";
  QApplication::processEvents();
  for (const int code : house_reference::kComputedSystems) {
    const int said = Said(UndefinedText(HouseSystemName(code)));
    if (undefinedSeen[code])
      EXPECT_EQ(said, 1) << "system " << code;
    else if (maybeUndefined[code])
      EXPECT_LE(said, 1) << "system " << code;
    else
      EXPECT_EQ(said, 0) << "system " << code;
  }
}

// Tromsø (69°39' N, 18°57' E) on 15.12.1990 at 12:00 UT, Placidus, opened
// from the chart window with "Speculum": the AC and MC rows show the axes
// and a dash for cusps 2, 3, 11 and 12, on the screen, on paper and in the
// RTF file; the window says once that Placidus has no cusps there.
TEST_F(PolarHousesTest, TromsoDetailsShowTheAxesAndNoInventedCusp)
{
  Parameter()->Main.AstronomicalDetails.TwelveCusps = false;
  const double jd = DateToJD(15, 12, 1990, 2) + 0.5;
  const double lat = 69 + 39.0 / 60, lon = 18 + 57.0 / 60;
  ASSERT_FALSE(house_reference::EveryDegreeRisesAndSets(lat, sphere::TrueObliquity(jd)));
  std::unique_ptr<THorBasis> birth = Birth(jd, lat, lon, hsPlacidus);
  birth->SetNames("Ingrid", "Nordlys");
  birth->GetOrt().SetName("Tromsø");
  Main->ShowChartWindow(std::move(birth), nullptr);
  QApplication::processEvents();
  const std::string placidus = UndefinedText("Placidus");
  const int byChart = Said(placidus);
  EXPECT_EQ(byChart, 1) << "the chart window says it";

  Main->Action("menSpeculum")->trigger();
  QApplication::processEvents();
  auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->CurrentPage(), dpAstro);
  form->resize(900, 700);
  QApplication::processEvents();
  EXPECT_EQ(Said(placidus), byChart + 1) << "the details window says it once";

  const house_reference::Sky sky = house_reference::SkyAtBirth(jd, lat, lon);
  const double ac = sphere::Ascendant(sky.ramc, lat, sky.eps), mc = sphere::Mc(sky.ramc, sky.eps);
  const std::map<int, std::string> cusps = DetailCusps(form->ListPage(dpAstro)->Lines());
  ASSERT_EQ(cusps.size(), 6u) << "the rows of AC and MC";
  ASSERT_TRUE(IsPosition(cusps.at(1)) && IsPosition(cusps.at(10)));
  EXPECT_LT(Separation(Longitude(cusps.at(1)), ac), 1.0 / 60) << cusps.at(1) << ", the AC by hand " << ac;
  EXPECT_LT(Separation(Longitude(cusps.at(10)), mc), 1.0 / 60) << cusps.at(10) << ", the MC by hand " << mc;
  for (const int n : {2, 3, 11, 12}) EXPECT_EQ(cusps.at(n), "-") << "cusp " << n;
  Save(*form, "polar_details_tromso.png");

  // Shown again and printed: no second word.
  form->ShowPage(dpGesamtliste);
  form->ShowPage(dpAstro);
  QApplication::processEvents();
  EXPECT_EQ(Said(placidus), byChart + 1);
  EXPECT_EQ(TotalListHouses(form->ListPage(dpGesamtliste)->Lines()), (std::set<int>{1, 4, 7, 10}));

  QTemporaryDir dir;
  const QString pdf = dir.filePath("tromso.pdf");
  Dialogs->DialogHandlers["QPrintDialog"] = [&](QObject* dialog) {
    auto* d = qobject_cast<QPrintDialog*>(dialog);
    if (!d) return int(mrCancel);
    d->printer()->setOutputFormat(QPrinter::PdfFormat);
    d->printer()->setOutputFileName(pdf);
    return int(mrOk);
  };
  form->PrintPage();
  ASSERT_TRUE(QFile::exists(pdf));
  ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty()) << "poppler-utils missing";
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  text.waitForFinished(60000);
  const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
  EXPECT_TRUE(printed.contains("Häusersystem: Placidus")) << printed.toStdString();
  EXPECT_FALSE(printed.contains("0°00'00\"")) << printed.toStdString();
  for (const char* cusp : {"2: -", "3: -", "11: -", "12: -"}) EXPECT_TRUE(printed.contains(cusp)) << cusp << " in " << printed.toStdString();

  const std::string rtf = dir.filePath("tromso.rtf").toStdString();
  DetailDialogHooks().SaveRtfFileName = [&](QWidget*, std::string& name) {
    name = rtf;
    return true;
  };
  form->SaveAstroDetailsRtf();
  DetailDialogHooks().SaveRtfFileName = nullptr;
  QFile file(QString::fromStdString(rtf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  for (const QByteArray& row : saved.split('\n'))
    if (row.contains("{AC:}") || row.contains("{MC:}")) EXPECT_FALSE(row.toLower().contains("0\\'b0{}00'00\"")) << row.toStdString();
  for (const char* cusp : {"{2:}{}\\tab {-", "{3:}{}\\tab {-", "{11:}{}\\tab {-", "{12:}{}\\tab {-"})
    EXPECT_TRUE(saved.contains(cusp)) << cusp << " in " << saved.toStdString();
  EXPECT_EQ(Said(placidus), byChart + 1);
}

}  // namespace
