#include "atlas_fixture.h"

#include "data/time_zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <QDateTime>
#include <QTimeZone>

namespace {

struct ZoneCase
{
  const char* place;
  const char* country;
  int year, month, day;
  double hourUT;
  bool found;
  const char* zone;
  double offset;  // the program's sign: UT = local time + offset
};

void PrintTo(const ZoneCase& c, std::ostream* os)
{
  *os << c.place << (*c.country ? " " : "") << c.country << " " << c.day << "." << c.month << "." << c.year << " "
      << c.hourUT << "h UT: " << c.zone << " " << c.offset;
}

// Expected values from the IANA database.
const ZoneCase kZoneCases[] = {
    {"Berlin", "", 2024, 1, 15, 12, true, "MEZ", -1},
    {"Berlin", "", 2024, 7, 15, 12, true, "MESZ", -2},
    {"Berlin", "", 1945, 7, 1, 12, true, "MHSZ", -3},  // the double summer time of 1945
    {"Berlin", "", 1850, 1, 1, 12, false, "LMT", -1},  // before the first standard time
    {"New York", "USA", 1970, 1, 15, 12, true, "EST", 5},
    {"New York", "USA", 1970, 7, 15, 12, true, "EDT", 4},
    {"New York", "USA", 2024, 1, 15, 12, true, "EST", 5},
    {"New York", "USA", 2024, 7, 15, 12, true, "EDT", 4},
    {"Sydney", "AUS", 2024, 1, 15, 12, true, "AEDT", -11},
    {"Sydney", "AUS", 2024, 7, 15, 12, true, "AEST", -10},
};

class ZonesByPlaceAndDate : public ::testing::TestWithParam<ZoneCase>
{
};

TEST_P(ZonesByPlaceAndDate, AgreesWithTheZoneDatabase)
{
  const ZoneCase& c = GetParam();
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  COrtSet db(f.Resolver());
  std::string name = c.place;
  ASSERT_TRUE(db.LookupPlaceInCountry(name, c.country, '='));
  TZoneQuery q;
  q.placeName = db.FoundPlace.GetName();
  q.country = db.FoundPlace.CountryCode;
  q.longitude = db.FoundPlace.GetLongitude();
  q.latitude = db.FoundPlace.GetLatitude();
  q.placeKnown = true;
  q.jdUT = JulianDay(c.year, c.month, c.day, c.hourUT);
  q.civilYear = c.year;
  for (int zoneRefKnown = 0; zoneRefKnown < 2; ++zoneRefKnown)
  {
    // once with the zone reference of the look-up, once found again from the place
    if (zoneRefKnown == 0)
      db.ZoneRef = 0;
    std::string text, zone;
    double offset = 99;
    EXPECT_EQ(db.ZoneAtPlaceAndDate(text, zone, offset, q), c.found);
    EXPECT_EQ(zone, c.zone);
    EXPECT_DOUBLE_EQ(offset, c.offset);
    EXPECT_NE(text.find("\r\nab "), std::string::npos) << text;
    EXPECT_NE(text.find(" Uhr "), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ZonesByPlaceAndDate, ::testing::ValuesIn(kZoneCases),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                           std::string name = info.param.place;
                           name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                           return name + std::to_string(info.param.year) + "_" +
                                  std::to_string(info.param.month);
                         });

TEST(ZonesByPlaceAndDate, PlaceAwayFromEveryAtlasEntryFallsBackToTheUserZoneFile)
{
  AtlasFolders f;
  f.CopyShipped("zeitzone.dtx");
  COrtSet db(f.Resolver());
  TZoneQuery q;
  q.placeName = "Berlin";
  q.country = "d";
  q.longitude = 40;  // far from every Berlin
  q.latitude = 10;
  q.placeKnown = true;
  q.jdUT = JulianDay(2024, 1, 15, 12);
  q.civilYear = 2024;
  std::string text, zone;
  double offset = 7;
  EXPECT_FALSE(db.ZoneAtPlaceAndDate(text, zone, offset, q));
  EXPECT_EQ(db.ZoneRef, -1);
  EXPECT_EQ(zone, "");
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(text.rfind("D :", 0), 0u) << text;
  EXPECT_NE(text.find("MEZ"), std::string::npos) << text;
}

// The suggestion's first line names the country by its distinguishing sign
// and its name, as the atlas's country file holds them.
TEST(ZonesByPlaceAndDate, TheSuggestionNamesTheCountryBySignAndName)
{
  AtlasFolders f;
  COrtSet db(f.Resolver());
  const struct
  {
    const char* place;
    const char* country;
    const char* firstLine;
  } cases[] = {{"Berlin", "", "D    : Deutschland"}, {"Sydney", "AUS", "AUS  : Australien"}};
  for (const auto& c : cases)
  {
    std::string name = c.place;
    ASSERT_TRUE(db.LookupPlaceInCountry(name, c.country, '=')) << c.place;
    TZoneQuery q;
    q.placeName = db.FoundPlace.GetName();
    q.longitude = db.FoundPlace.GetLongitude();
    q.latitude = db.FoundPlace.GetLatitude();
    q.placeKnown = true;
    q.jdUT = JulianDay(2024, 1, 15, 12);
    q.civilYear = 2024;
    std::string text, zone;
    double offset = 0;
    EXPECT_TRUE(db.ZoneAtPlaceAndDate(text, zone, offset, q)) << c.place;
    EXPECT_EQ(text.substr(0, text.find("\r\n")), c.firstLine);
  }
}

// A small atlas with a nested table and a variant zone.
class NestedZoneTables : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(Dir());
    std::vector<uint8_t> cnt(113, ' ');
    cnt[0] = 'X';
    cnt[4] = 5;
    std::memcpy(&cnt[5], "Xland", 5);
    WriteAll(Dir() + "/CNT_QD.55", cnt);
  }
  std::string Dir() const { return f.User("atlas"); }

  void Zones(const std::vector<std::pair<std::string, int>>& zones)
  {
    std::vector<uint8_t> zon;
    for (const auto& [name, off] : zones)
    {
      std::vector<uint8_t> r(49, ' ');
      r[0] = static_cast<uint8_t>(name.size());
      std::memcpy(&r[1], name.data(), name.size());
      PutInt16(&r[47], static_cast<int16_t>(off));
      zon.insert(zon.end(), r.begin(), r.end());
    }
    WriteAll(Dir() + "/ZON_QD.55", zon);
  }

  void Changes(const std::vector<std::pair<int, int32_t>>& changes, int first, int last)
  {
    std::vector<uint8_t> tta;
    for (const auto& [zone, value] : changes)
    {
      uint8_t r[5];
      r[0] = static_cast<uint8_t>(zone);
      PutInt32(r + 1, value);
      tta.insert(tta.end(), r, r + 5);
    }
    WriteAll(Dir() + "/TTA_QD.55", tta);
    std::vector<uint8_t> ttx(30, ' ');
    PutInt16(&ttx[0], -1);
    PutInt16(&ttx[15], 0);
    PutInt32(&ttx[17], first);
    PutInt32(&ttx[21], last);
    WriteAll(Dir() + "/TTX_QD.55", ttx);
  }

  bool Ask(double minutes, std::string& zone, double& offset)
  {
    COrtSet db(f.Resolver(Dir()));
    db.ZoneRef = 1;
    TZoneQuery q;
    q.jdUT = minutes / 1440.0 + 1490996.0;
    std::string text;
    return db.ZoneAtPlaceAndDate(text, zone, offset, q);
  }

  AtlasFolders f;
};

TEST_F(NestedZoneTables, TakesTheZoneOfTheNestedTableInForce)
{
  Zones({{"MEZ", 60}, {"MESZ", 120}, {"OEZ", 120}});
  // 0: MEZ from 100, refined by records 3..4; 5: OEZ from 1000
  Changes({{0, 100}, {255, 3}, {255, 4}, {1, 100}, {0, 200}, {2, 1000}}, 0, 5);
  const struct
  {
    double t;
    bool found;
    const char* zone;
    double offset;
  } cases[] = {{50, false, "LMT", -1}, {150, true, "MESZ", -2}, {200, true, "MEZ", -1},
               {500, true, "MEZ", -1}, {1000, true, "OEZ", -2}, {99999, true, "OEZ", -2}};
  for (const auto& c : cases)
  {
    std::string zone;
    double offset = 0;
    EXPECT_EQ(Ask(c.t, zone, offset), c.found) << c.t;
    EXPECT_EQ(zone, c.zone) << c.t;
    EXPECT_DOUBLE_EQ(offset, c.offset) << c.t;
  }
}

TEST_F(NestedZoneTables, VariantZoneFindsItsNamedZoneOrReportsNotFound)
{
  // "XY" is a variant; with the enclosing "MEZ" it names "MXY"
  Changes({{0, 100}, {255, 2}, {255, 3}, {1, 100}}, 0, 1);
  Changes({{0, 100}, {255, 3}, {255, 4}, {1, 100}, {1, 200}}, 0, 2);
  std::string zone;
  double offset = 0;
  Zones({{"MEZ", 60}, {"XY", 1500}, {"MXY", 180}, {"OEZ", 120}});
  EXPECT_TRUE(Ask(300, zone, offset));
  EXPECT_EQ(zone, "MXY");
  EXPECT_DOUBLE_EQ(offset, -3);

  // no zone of that name: not the last record of the file, but not found
  Zones({{"MEZ", 60}, {"XY", 1500}, {"OEZ", 120}});
  zone.clear();
  offset = 0;
  EXPECT_FALSE(Ask(300, zone, offset));
  EXPECT_EQ(zone, "");
  EXPECT_EQ(offset, 0);
}

// A zone reference beyond the reference file, or one naming a country beyond
// the country file, finds no zone (a damaged atlas): nothing is read past
// the end of either file.
TEST_F(NestedZoneTables, ReferencesBeyondTheirFilesFindNoZone)
{
  Zones({{"MEZ", 60}});
  Changes({{0, 100}}, 0, 0);
  // A third reference, to country 1 of a file of one country.
  std::vector<uint8_t> ttx = ReadAll(Dir() + "/TTX_QD.55");
  ttx.resize(45, ' ');
  PutInt16(&ttx[30], 1);
  PutInt32(&ttx[32], 0);
  PutInt32(&ttx[36], 0);
  WriteAll(Dir() + "/TTX_QD.55", ttx);
  for (int32_t ref : {1, 2, 3, -2})
  {
    COrtSet db(f.Resolver(Dir()));
    db.ZoneRef = ref;
    TZoneQuery q;
    q.jdUT = 500 / 1440.0 + 1490996.0;
    std::string text, zone;
    double offset = 0;
    EXPECT_EQ(db.ZoneAtPlaceAndDate(text, zone, offset, q), ref == 1) << ref;
    EXPECT_EQ(zone, ref == 1 ? "MEZ" : "") << ref;
  }
}

// A nested table lies after the last record of the table that refers to
// it: the zone is looked up within the nested table alone.
TEST_F(NestedZoneTables, ANestedTableAfterItsTableIsSearchedWithinItself)
{
  Zones({{"MEZ", 60}, {"MESZ", 120}});
  // the table 0..2: MEZ from 100, refined by records 3..4
  Changes({{0, 100}, {255, 3}, {255, 4}, {1, 100}, {0, 200}}, 0, 2);
  const struct
  {
    double t;
    const char* zone;
    double offset;
  } cases[] = {{150, "MESZ", -2}, {200, "MEZ", -1}, {500, "MEZ", -1}};
  for (const auto& c : cases)
  {
    std::string zone;
    double offset = 0;
    EXPECT_TRUE(Ask(c.t, zone, offset)) << c.t;
    EXPECT_EQ(zone, c.zone) << c.t;
    EXPECT_DOUBLE_EQ(offset, c.offset) << c.t;
  }
}

// A variant inside a variant takes its name from the nearest enclosing zone
// that is none: "ZZ" within "XY" within "MEZ" names "MZZ".
TEST_F(NestedZoneTables, AVariantWithinAVariantIsNamedAfterTheStandardZoneAroundBoth)
{
  Zones({{"MEZ", 60}, {"XY", 1440}, {"ZZ", 1500}, {"MZZ", 180}});
  // MEZ (0) refined by 3..5: XY (3), itself refined by 6..7: ZZ
  Changes({{0, 100}, {255, 3}, {255, 5}, {1, 100}, {255, 6}, {255, 7}, {2, 100}, {2, 200}}, 0, 2);
  std::string zone;
  double offset = 0;
  EXPECT_TRUE(Ask(300, zone, offset));
  EXPECT_EQ(zone, "MZZ");
  EXPECT_DOUBLE_EQ(offset, -3);
}

// A variant takes its name from the nearest zone around it that is none,
// whichever record of the zone file that zone is, and however deep the
// variant lies: zone 0 of the file is only one of them.
TEST_F(NestedZoneTables, AVariantIsNamedAfterTheNearestStandardZoneAroundIt)
{
  Zones({{"OEZ", 120}, {"MEZ", 60}, {"XY", 1440}, {"ZZ", 1500}, {"MZZ", 180}, {"OZZ", 240}, {"XZZ", 300},
         {"MXY", 420}});
  const struct
  {
    const char* nesting;
    int outer, middle;  // zone numbers; the variant ZZ lies within the middle one
    const char* zone;
    double offset;
  } cases[] = {{"ZZ within XY within MEZ", 1, 2, "MZZ", -3},
               {"ZZ within MEZ within OEZ", 0, 1, "MZZ", -3},
               {"ZZ within XY within OEZ", 0, 2, "OZZ", -4}};
  for (const auto& c : cases)
  {
    // The outer zone refined by 3..5: the middle one, itself refined by 6..7.
    Changes({{c.outer, 100}, {255, 3}, {255, 5}, {c.middle, 100}, {255, 6}, {255, 7}, {3, 100}, {3, 200}}, 0, 2);
    std::string zone;
    double offset = 0;
    EXPECT_TRUE(Ask(300, zone, offset)) << c.nesting;
    EXPECT_EQ(zone, c.zone) << c.nesting;
    EXPECT_DOUBLE_EQ(offset, c.offset) << c.nesting;
  }
  // XY within MEZ, the zone refined by records 3..4 of the table.
  Changes({{1, 100}, {255, 3}, {255, 4}, {2, 100}, {2, 200}}, 0, 2);
  std::string zone;
  double offset = 0;
  EXPECT_TRUE(Ask(300, zone, offset));
  EXPECT_EQ(zone, "MXY");
  EXPECT_DOUBLE_EQ(offset, -7);
}

// A zone in force for a few hours between two others: a clock time it covers
// was shown in it and, after the clocks were put back, in the next zone.
TEST_F(NestedZoneTables, AClockTimeOfAZoneOfAFewHoursIsReadInItToo)
{
  // AZ (UT) until 9820, BZ (UT + 1 h) until 10180, then CZ (UT - 5 h); minutes.
  Zones({{"AZ", 0}, {"BZ", 60}, {"CZ", -300}});
  Changes({{0, 100}, {1, 9820}, {2, 10180}}, 0, 2);
  COrtSet db(f.Resolver(Dir()));
  db.ZoneRef = 1;
  const TClockReadings r = ReadClockTime(db, TZoneQuery{}, 10000 / 1440.0 + 1490996.0, 0);
  EXPECT_EQ(r.kind, TClockTimeKind::Twice);
  ASSERT_EQ(r.readings.size(), 2u);
  EXPECT_EQ(r.readings[0].zoneName, "BZ");
  EXPECT_NEAR((r.readings[0].jdUT - 1490996.0) * 1440, 9940, 1e-3);
  EXPECT_EQ(r.readings[1].zoneName, "CZ");
  EXPECT_NEAR((r.readings[1].jdUT - 1490996.0) * 1440, 10300, 1e-3);
}

// Zones in force for a few hours each, one after the other (minutes east of
// Greenwich from a moment in minutes of UT): AZ (+300) until 9400, BZ (0)
// until 9800, CZ (-60) until 10400, then DZ (-480). The clock time 10000
// read in AZ names 9700, in BZ's time; read in BZ it names 10000, in CZ's;
// read in CZ it names 10060, in CZ's own time, and read in DZ 10480, in
// DZ's. So it was shown twice, in CZ and in DZ, though neither AZ nor BZ,
// the zones in force 15 hours before it, give it: CZ is reached only
// through the readings of the other zones.
TEST_F(NestedZoneTables, AClockTimeIsReadInAZoneThatOnlyTheReadingsOfOtherZonesLandIn)
{
  Zones({{"AZ", 300}, {"BZ", 0}, {"CZ", -60}, {"DZ", -480}});
  Changes({{0, 100}, {1, 9400}, {2, 9800}, {3, 10400}}, 0, 3);
  COrtSet db(f.Resolver(Dir()));
  db.ZoneRef = 1;
  const TClockReadings r = ReadClockTime(db, TZoneQuery{}, 10000 / 1440.0 + 1490996.0, 0);
  EXPECT_EQ(r.kind, TClockTimeKind::Twice);
  ASSERT_EQ(r.readings.size(), 2u);
  EXPECT_EQ(r.readings[0].zoneName, "CZ");
  EXPECT_DOUBLE_EQ(r.readings[0].offset, 1);
  EXPECT_NEAR((r.readings[0].jdUT - 1490996.0) * 1440, 10060, 1e-3);
  EXPECT_EQ(r.readings[1].zoneName, "DZ");
  EXPECT_DOUBLE_EQ(r.readings[1].offset, 8);
  EXPECT_NEAR((r.readings[1].jdUT - 1490996.0) * 1440, 10480, 1e-3);
  // The clocks went back from CZ to DZ at 10400.
  EXPECT_NEAR((r.changeJd - 1490996.0) * 1440, 10400, 1e-3);
}

TEST(UserZoneFile, ReadsLinesOfTheCountryAndYearAndSurvivesABackwardSkip)
{
  AtlasFolders f;
  std::vector<uint8_t> file;
  auto add = [&file](int year, const std::string& text, const std::string& cc, int skip) {
    std::vector<uint8_t> r(49, ' ');
    PutInt16(&r[0], static_cast<int16_t>(year));
    r[2] = static_cast<uint8_t>(text.size());
    std::memcpy(&r[3], text.data(), text.size());
    r[42] = static_cast<uint8_t>(cc.size());
    std::memcpy(&r[43], cc.data(), cc.size());
    PutInt16(&r[47], static_cast<int16_t>(skip));
    file.insert(file.end(), r.begin(), r.end());
  };
  add(0, "other country", "F", 0);  // skip pointing at itself
  add(0, "always", "D", 5);
  add(1990, "only 1990", "D", 5);
  add(2024, "only 2024", "D", 1);   // skip pointing back
  add(2030, "later", "D", 5);
  add(987, "only 987", "D", 6);
  WriteAll(f.User("zeitzone.dtx"), file);
  COrtSet db(f.Resolver(f.User("none")));
  db.ZoneRef = -1;
  TZoneQuery q;
  q.country = "d ";
  q.civilYear = 2024;
  std::string text, zone;
  double offset = 0;
  EXPECT_FALSE(db.ZoneAtPlaceAndDate(text, zone, offset, q));
  EXPECT_EQ(text, "D :always\r\n2024:only 2024\r\n");

  // no country of its own: the clock place's country
  q.country = "";
  q.clockCountry = "D";
  q.civilYear = 1990;
  EXPECT_FALSE(db.ZoneAtPlaceAndDate(text, zone, offset, q));
  EXPECT_EQ(text, "D :always\r\n1990:only 1990\r\n");

  // a year of fewer digits stands right-aligned in four places
  q.civilYear = 987;
  EXPECT_FALSE(db.ZoneAtPlaceAndDate(text, zone, offset, q));
  EXPECT_EQ(text, "D :always\r\n 987:only 987\r\n");
}

TEST(ZoneList, FindsTheValueOfAShippedZoneName)
{
  double hours = 0;
  const std::string path = std::string(DALVOS_RESOURCE_DIR) + "/user/zonen.dtx";
  ASSERT_TRUE(LookupZoneList(path, "MEZ", hours));
  EXPECT_DOUBLE_EQ(hours, -1);
  ASSERT_TRUE(LookupZoneList(path, "EST", hours));
  EXPECT_DOUBLE_EQ(hours, 5);
  ASSERT_TRUE(LookupZoneList(path, "+530", hours));
  EXPECT_DOUBLE_EQ(hours, -5.5);
  EXPECT_FALSE(LookupZoneList(path, "mez", hours));
  EXPECT_FALSE(LookupZoneList(path + ".missing", "MEZ", hours));
}

// The suggestion as the entry dialog shows it under the zone, for moments
// from a minute after each change of the zone database since 1900 to a
// minute before the next: the country line, then "ab", the day and the
// hour of the change in UT, "Uhr", the zone's name and its offset east (O)
// or west (W) of Greenwich. The database's abbreviations stand for the
// names, with the German names of the European zones; changes at every hour
// of the day are among them (Berlin's at 0:00 and 1:00 UT, New York's at
// 6:00 and 7:00, Sydney's and Auckland's in the afternoon).
TEST(ZoneSuggestionText, NamesEveryChangeSince1900AsTheZoneDatabaseHasIt)
{
  struct Place
  {
    const char* name;
    const char* country;
    double longitude, latitude;
    const char* ianaId;
    const char* countryLine;
  };
  const Place places[] = {
      {"Berlin", "D", 13 + 25 / 60.0, 52 + 31 / 60.0, "Europe/Berlin", "D    : Deutschland"},
      {"New York City", "USA", -74.0, 40 + 43 / 60.0, "America/New_York", "USA  : Vereinigte Staaten"},
      {"Sydney", "AUS", 151.2, -(33 + 52 / 60.0), "Australia/Sydney", "AUS  : Australien"},
      {"London", "GB", -8 / 60.0, 51 + 31 / 60.0, "Europe/London", "GB   : Vereinigtes Königreich"},
      {"Los Angeles", "USA", -(118 + 15 / 60.0), 34 + 3 / 60.0, "America/Los_Angeles", "USA  : Vereinigte Staaten"},
      {"Tokio", "J", 139 + 41 / 60.0, 35 + 41 / 60.0, "Asia/Tokyo", "J    : Japan"},
  };
  const std::map<QString, QString> german = {{"CET", "MEZ"}, {"CEST", "MESZ"}, {"CEMT", "MHSZ"},
                                             {"WET", "WEZ"}, {"WEST", "WESZ"}, {"EET", "OEZ"}, {"EEST", "OESZ"}};
  AtlasFolders folders;
  COrtSet db(folders.Resolver());
  int early = 0;
  for (const Place& p : places)
  {
    SCOPED_TRACE(p.name);
    TZoneQuery q;
    q.placeName = p.name;
    q.country = p.country;
    q.longitude = p.longitude;
    q.latitude = p.latitude;
    q.placeKnown = true;
    db.ZoneRef = 0;
    const QTimeZone zone(p.ianaId);
    const QDateTime from(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC);
    const QTimeZone::OffsetDataList changes = zone.transitions(from, to);
    ASSERT_GE(changes.size(), 8);
    std::string want;
    QString lastName;
    int lastMinutes = 0;
    for (qsizetype i = 0; i < changes.size(); ++i)
    {
      const QTimeZone::OffsetData& c = changes[i];
      // The atlas keeps whole minutes of UT.
      const int64_t start = static_cast<int64_t>(std::floor(c.atUtc.toSecsSinceEpoch() / 60.0 + 0.5)) * 60;
      const QDateTime at = QDateTime::fromSecsSinceEpoch(start, Qt::UTC);
      const int minutes = c.offsetFromUtc / 60;
      const QString name = german.count(c.abbreviation) ? german.at(c.abbreviation) : c.abbreviation;
      // A change of the database that changes neither the offset nor the
      // name is none for the user: the earlier one stays in force.
      if (i == 0 || minutes != lastMinutes || name != lastName)
      {
        want = QString::asprintf("%s\r\nab %2d.%2d.%04d  %2d:%02d Uhr %s %d:%02d%c", p.countryLine,
                                 at.date().day(), at.date().month(), at.date().year(), at.time().hour(),
                                 at.time().minute(), name.toUtf8().constData(), std::abs(minutes) / 60,
                                 std::abs(minutes) % 60, minutes < 0 ? 'W' : 'O')
                   .toStdString();
        if (at.time().hour() < 6)
          ++early;
      }
      lastName = name;
      lastMinutes = minutes;
      const int64_t end = i + 1 < changes.size() ? changes[i + 1].atUtc.toSecsSinceEpoch() : start + 86400;
      for (const int64_t moment : {start + 60, end - 60})
      {
        q.jdUT = 2440587.5 + static_cast<double>(moment) / 86400.0;
        std::string text, zoneName;
        double offset = 0;
        EXPECT_TRUE(db.ZoneAtPlaceAndDate(text, zoneName, offset, q));
        EXPECT_EQ(text, want) << QDateTime::fromSecsSinceEpoch(moment, Qt::UTC).toString(Qt::ISODate).toStdString();
      }
    }
  }
  EXPECT_GT(early, 100);
}

}  // namespace

