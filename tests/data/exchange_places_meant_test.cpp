// Exchange files that other programs wrote with the places as their users
// name them (an English or German name, the current name, the name without
// its qualifier, "ss" for "ß"), bare, without coordinates or zone, in UTF-8
// and in the OEM code page, opened as the user opens a file: a record with
// its country stands at the place meant at the moment its clock time names
// there by the system's zone database; a bare name stands at the largest
// place of the name, and where the name fits places far apart the message
// after the opening names the record with the place taken.
#include "data/file_action_fixture.h"
#include "tests/data/places_meant.h"

#include <QTimeZone>

#include <cstring>
#include <optional>

namespace {

// The Julian day (UT) of 15 July of the year, 12:00 at the zone.
double NoonJd(const char* zone, int year)
{
  const QDateTime local(QDate(year, 7, 15), QTime(12, 0), QTimeZone(zone));
  return local.toMSecsSinceEpoch() / 86400000.0 + 2440587.5;
}

// The name in the OEM code page 850, for the letters of the table beyond
// ASCII that it holds; none where it holds not all of them.
std::optional<std::string> Oem850(const std::string& utf8)
{
  static const std::pair<const char*, const char*> kLetters[] = {{"á", "\xA0"}, {"ß", "\xE1"}};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    bool held = false;
    for (const auto& [letter, oem] : kLetters)
      if (utf8.compare(i, std::strlen(letter), letter) == 0) {
        out += oem;
        i += std::strlen(letter);
        held = true;
        break;
      }
    if (!held) return std::nullopt;
  }
  return out;
}

std::string Record(const std::string& surname, const std::string& place, const std::string& country, int year)
{
  return "#A93:" + surname + ",Test,*,15.7." + std::to_string(year) + ",12:00," + place + "," + country +
         "\r\n#B93:*,*,*,*,*\r\n\r\n";
}

class ExchangePlacesMeantTest : public FileActionTest {
protected:
  // Opens the records written in the encoding through "Öffnen" and checks
  // each: for every place of the table a record with its country, then one
  // with the bare name.
  void CheckFile(const std::string& fileName, bool oem)
  {
    std::string text;
    std::vector<const TPlaceMeant*> cases;
    for (const TPlaceMeant& c : kPlacesMeant) {
      const std::optional<std::string> place = oem ? Oem850(c.typed) : std::optional<std::string>(c.typed);
      if (!place) continue;
      const std::string n = std::to_string(cases.size());
      text += Record("Land" + n, *place, c.country, c.year) + Record("Ohne" + n, *place, "", c.year);
      cases.push_back(&c);
    }
    ASSERT_GT(cases.size(), oem ? 20u : 30u);
    OpenName = Home.File(fileName);
    WriteBytes(OpenName, text);
    Dialogs->Messages.clear();
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    ASSERT_NE(Window(), nullptr);
    ASSERT_EQ(Window()->Datei()->Count(), static_cast<int>(2 * cases.size()));
    std::string told;
    for (const TMessageLayout& m : Dialogs->Messages) told += m.Message + "\n";

    for (size_t i = 0; i < cases.size(); ++i) {
      const TPlaceMeant& c = *cases[i];
      const double jd = NoonJd(c.zone, c.year);
      for (int bare = 0; bare < 2; ++bare) {
        const int row = static_cast<int>(2 * i) + bare;
        SCOPED_TRACE(fileName + ": " + c.typed + "," + (bare ? "" : c.country) + " (row " + std::to_string(row) + ")");
        TGrafForm* chart = F9(row);
        THorBasis* h = chart ? chart->GetChartHoroscope(0) : nullptr;
        if (!h) {
          ADD_FAILURE() << "no chart";
          continue;
        }
        EXPECT_TRUE(h->IsPlaceKnown());
        EXPECT_NEAR(h->GetOrt().GetLongitude(), c.longitude, 0.15);
        EXPECT_NEAR(h->GetOrt().GetLatitude(), c.latitude, 0.15);
        EXPECT_NEAR(h->GetTime().GetJulianDay(), jd, 0.5 / 86400)
            << "hours off: " << (h->GetTime().GetJulianDay() - jd) * 24;
        if (!bare || !c.shared) continue;
        // "<row>: Test Ohne<i>: <place>, – <place taken> (<state, ><country>)"
        const std::string line = "\n" + std::to_string(row) + ": Test Ohne" + std::to_string(i) + ": ";
        const size_t at = told.find(line);
        EXPECT_NE(at, std::string::npos) << "not named after the opening:\n" << told;
        if (at == std::string::npos) continue;
        const std::string named = told.substr(at + 1, told.find('\n', at + 1) - at - 1);
        const std::string country = std::string(c.country) + ")";
        EXPECT_EQ(named.compare(named.size() - std::min(named.size(), country.size()), country.size(), country), 0)
            << named;
      }
    }
  }
};

}  // namespace

TEST_F(ExchangePlacesMeantTest, RecordsOfPlacesByTheirUsualNamesStandAtThePlaceMeant)
{
  CheckFile("orte_utf8.aaf", false);
  CheckFile("orte_oem.aaf", true);
}
