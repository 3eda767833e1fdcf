// AAF records without coordinates take their place and zone from the atlas.
#include "data/aaf_place_lookup.h"
#include "data/country_codes.h"
#include "core/text_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "atlas_fixture.h"
#include "calc/horoscope.h"

namespace {

struct TLookUpCase
{
  const char* label;
  const char* record;
  bool found;
  const char* place;
  const char* country;
  double longitude, latitude;  // within an arc minute
  const char* zone;
  double offset;
  double dayJd;  // 0h UT of the record's date
  double hour;   // local hour of the record
};

void PrintTo(const TLookUpCase& c, std::ostream* os) { *os << c.record; }

const TLookUpCase kCases[] = {
    {"BerlinInWinter", "#A93:Meier,Anna,*,15.1.2024,13:00,Berlin,D", true, "Berlin", "D", 13.41, 52.52, "MEZ", -1, 2460324.5, 13},
    {"BerlinInSummer", "#A93:Meier,Anna,*,15.7.2024,13:00,berlin,", true, "Berlin", "D", 13.41, 52.52, "MESZ", -2, 2460506.5, 13},
    // The atlas holds the city as "New York" and as "New York City", of one
    // size: the name as written.
    {"NewYork", "#A93:Doe,John,*,15.1.1970,8:00,New York,USA", true, "New York", "USA", -74.01, 40.71, "EST", 5, 2440601.5, 8},
    // The zone in force at the local moment, on both days of a change of
    // the clocks: 3:00 after the autumn change is standard time, 5:00 after
    // the spring change summer time.
    {"NewYorkAfterTheAutumnChange", "#A93:Doe,John,*,6.11.2022,3:00,New York,USA", true, "New York", "USA", -74.01, 40.71, "EST", 5, 2459889.5, 3},
    {"NewYorkAfterTheSpringChange", "#A93:Doe,John,*,13.3.2022,5:00,New York,USA", true, "New York", "USA", -74.01, 40.71, "EDT", 4, 2459651.5, 5},
    {"NewYorkOnTheRepeatedHour", "#A93:Doe,John,*,6.11.2022,1:30,New York,USA", true, "New York", "USA", -74.01, 40.71, "EDT", 4, 2459889.5, 1.5},
    {"NewYorkInTheSkippedHour", "#A93:Doe,John,*,13.3.2022,2:30,New York,USA", true, "New York", "USA", -74.01, 40.71, "EST", 5, 2459651.5, 2.5},
    // East of Greenwich by the same rule: the hour shown twice in the zone
    // of summer time, the one skipped in the zone of winter time.
    {"MunichOnTheRepeatedHour", "#A93:Meier,Anna,*,28.10.2001,2:30,München,D", true, "München", "D", 11.575, 48.137, "MESZ", -2, 2452210.5, 2.5},
    {"BerlinInTheSkippedHour", "#A93:Meier,Anna,*,25.3.2001,2:30,Berlin,D", true, "Berlin", "D", 13.41, 52.52, "MEZ", -1, 2451993.5, 2.5},
    // Before the first zone of the country: the mean time of the place.
    {"MunichBeforeTheFirstZone", "#A93:Meier,Anna,*,1.6.1850,12:00,München,D", true, "München", "D", 11.575, 48.137, "LMT", -11.575 / 15, 2396909.5, 12},
    // A name the atlas does not hold keeps its name: no neighbour lends its
    // coordinates, and the zone stays unknown.
    {"UnknownPlace", "#A93:Meier,Anna,*,15.1.2024,13:00,Qxyzzyhausen,D", false, "Qxyzzyhausen", "D", 0, 0, "", 0, 2460324.5, 13},
    {"WrongCountry", "#A93:Meier,Anna,*,15.1.2024,13:00,Berlin,ZZZ", false, "Berlin", "ZZZ", 0, 0, "", 0, 2460324.5, 13},
};

class AafPlaceLookUp : public ::testing::TestWithParam<TLookUpCase>
{
};

TEST_P(AafPlaceLookUp, RecordWithoutCoordinatesGetsThemFromTheAtlas)
{
  const TLookUpCase& c = GetParam();
  AtlasFolders folders;
  folders.CopyShipped("orte.dtx");
  TAafPlaceLookup places(folders.Resolver());
  SetAafPlaceLookup(&places);
  auto head = ParseAafRecord({c.record, "#B93:*,*,*,*,*"});
  auto h = std::make_unique<THorBasis>(0);
  h->Clear();
  h->InitFromAaf(*head);
  SetAafPlaceLookup(nullptr);

  EXPECT_EQ(h->GetOrt().GetName(), c.place);
  EXPECT_EQ(h->GetOrt().CountryCode, c.country);
  EXPECT_NEAR(h->GetOrt().GetLongitude(), c.longitude, 1.0 / 60);
  EXPECT_NEAR(h->GetOrt().GetLatitude(), c.latitude, 1.0 / 60);
  EXPECT_EQ(h->GetTime().GetZoneName(), c.zone);
  // Local mean time follows the longitude the atlas gives, to its arc minute.
  EXPECT_NEAR(h->GetTime().GetZoneOffset(), c.offset, 1.0 / 60 / 15);
  // The moment is the record's local time in the zone found.
  EXPECT_NEAR(h->GetTime().GetJulianDay(), c.dayJd + (c.hour + h->GetTime().GetZoneOffset()) / 24.0, 1e-9);
  EXPECT_NEAR(h->GetTime().GetJulianDay(), c.dayJd + (c.hour + c.offset) / 24.0, 1.0 / 60 / 15 / 24);
}

INSTANTIATE_TEST_SUITE_P(Shipped, AafPlaceLookUp, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TLookUpCase>& info) { return std::string(info.param.label); });

}  // namespace

// Every country code of the atlas is read as itself: none of them is taken
// for the ISO code of another country.
TEST(AtlasCountryCode, EveryCodeOfTheAtlasNamesItsOwnCountry)
{
  // The zone-reference records (15 bytes) hold the country code at byte 10.
  const std::vector<uint8_t> refs = ReadAll(std::string(DALVOS_RESOURCE_DIR) + "/atlas/TTX_QD.55");
  std::set<std::string> codes;
  for (size_t at = 0; at + 15 <= refs.size(); at += 15) {
    const std::string code = TrimBlanksRight(std::string(refs.begin() + at + 10, refs.begin() + at + 14));
    if (!code.empty()) codes.insert(code);
  }
  ASSERT_GT(codes.size(), 200u);
  for (const std::string& code : codes) EXPECT_EQ(AtlasCountryCode(code), code);
}

// Every country of the atlas is read by the name the atlas itself gives it
// (German, OEM code page in the country file), and by its code, with the
// names shipped beside the atlas loaded.
TEST(CountryReadings, EveryCountryOfTheAtlasIsReadByItsNameAndItsCode)
{
  const std::string countryFile = std::string(DALVOS_RESOURCE_DIR) + "/atlas/CNT_QD.55";
  const TCountryNames& names = TCountryNames::Of(countryFile);
  // Records of 113 bytes: the code in four characters, then the name with
  // its length byte.
  const std::vector<uint8_t> cnt = ReadAll(countryFile);
  ASSERT_GT(cnt.size(), 200u * 113);
  for (size_t at = 0; at + 113 <= cnt.size(); at += 113) {
    const std::string code = TrimBlanksRight(std::string(cnt.begin() + at, cnt.begin() + at + 4));
    const std::string name = OemToAnsiStr(std::string(cnt.begin() + at + 5, cnt.begin() + at + 5 + cnt[at + 4]));
    SCOPED_TRACE(code + " " + name);
    const std::vector<TCountryReading> byName = CountryReadings(name, names);
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0].Country, code);
    EXPECT_EQ(byName[0].State, "");
    const std::vector<TCountryReading> byCode = CountryReadings(code, names);
    ASSERT_FALSE(byCode.empty());
    EXPECT_EQ(byCode[0].Country, code);
    EXPECT_EQ(names.CountryName(code), name);
  }
}

// The shapes of a country field: names in either language and spelling,
// states and provinces alone or with their country, four-letter names, and
// the two-letter codes that are a country and a state at once.
TEST(CountryReadings, FieldsReadAsTheCountryAndStateTheyName)
{
  const TCountryNames& names = TCountryNames::Of(std::string(DALVOS_RESOURCE_DIR) + "/atlas/CNT_QD.55");
  struct TCase {
    const char* field;
    std::vector<std::pair<std::string, std::string>> readings;
  };
  const TCase cases[] = {
      {"Deutschland", {{"D", ""}}},         {"  germany ", {{"D", ""}}},      {"Österreich", {{"A", ""}}},
      {"Oesterreich", {{"A", ""}}},         {"Schweiz", {{"CH", ""}}},        {"England", {{"GB", ""}}},
      {"U.S.A.", {{"USA", ""}}},            {"U.S.", {{"USA", ""}}},          {"United States", {{"USA", ""}}},
      {"Vereinigte Staaten", {{"USA", ""}}}, {"U.K.", {{"GB", ""}}},          {"Chad", {{"TD", ""}}},
      {"Mali", {{"ML", ""}}},               {"Togo", {{"TG", ""}}},           {"Fiji", {{"FJ", ""}}},
      {"Iraq", {{"IQ", ""}}},               {"Peru", {{"PE", ""}}},           {"TX", {{"USA", "TX"}}},
      {"QC", {{"CDN", "QC"}}},              {"Texas", {{"USA", "TX"}}},       {"Québec", {{"CDN", "QC"}}},
      {"IN", {{"IND", ""}, {"USA", "IN"}}}, {"FL", {{"FL", ""}, {"USA", "FL"}}},
      {"DE", {{"D", ""}, {"USA", "DE"}}},   {"NY (US)", {{"USA", "NY"}}},     {"USMA-Massachusetts", {{"USA", "MA"}}},
      {"USMA", {{"USA", "MA"}}},            {"DEBY", {{"D", ""}}},            {"USA", {{"USA", ""}}},
      {"Georgia", {{"GE", ""}, {"USA", "GA"}}}, {"Georgien", {{"GE", ""}}},
      {"ZZ", {{"ZZ", ""}}},                 {"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.field);
    std::vector<std::pair<std::string, std::string>> got;
    for (const TCountryReading& r : CountryReadings(c.field, names)) got.emplace_back(r.Country, r.State);
    EXPECT_EQ(got, c.readings);
  }
}

// A record with coordinates but neither a zone nor a Julian day was kept in
// the zone of its place on its date: the place of its name near the
// coordinates, else the atlas's place nearest to them. Where no atlas place
// lies near (at sea) the zone stays unknown: the clock time stands for
// Universal Time, and the record is written back without a moment of its
// own rather than with Greenwich's zone.
TEST(AafZoneAtCoordinates, CoordinatesWithoutAZoneAreReadInTheZoneOfThePlace)
{
  struct TCase {
    const char* a93;
    const char* b93;
    const char* zone;
    double offset;    // by hand
    double dayJd;     // 0h UT of the record's date
    double hour;
    bool zoneKnown;
  };
  const TCase cases[] = {
      {"#A93:Meier,Anna,*,15.7.1980,14:00,Berlin,D", "#B93:*,52n31,13e24,*,*", "MESZ", -2, 2444435.5, 14, true},
      {"#A93:Meier,Anna,*,15.1.1980,14:00,Berlin,D", "#B93:*,52n31,13e24,*,*", "MEZ", -1, 2444253.5, 14, true},
      {"#A93:Doe,John,*,4.7.1976,10:00,Somewhere,USA", "#B93:*,40n43,74w00,*,*", "EDT", 4, 2442963.5, 10, true},
      {"#A93:Meier,Anna,*,15.7.1990,9:00,Hinterzwieselhofen,D", "#B93:*,48n10,11e32,*,*", "MESZ", -2, 2448087.5, 9, true},
      {"#A93:See,Mitte,*,15.7.1980,14:00,Atlantik,", "#B93:*,30n00,40w00,*,*", "", 0, 2444435.5, 14, false},
      // Near a border between two zones: the place of the record's name
      // holds, 8' from it (Elvas, Portugal, on summer time 1 h east), not
      // the place that lies nearer (Badajoz, Spain, 2 h east).
      {"#A93:Grenze,Nah,*,15.7.1990,12:00,Elvas,", "#B93:*,38n53,7w02,*,*", "WESZ", -1, 2448087.5, 12, true},
  };
  AtlasFolders folders;
  folders.CopyShipped("orte.dtx");
  TAafPlaceLookup places(folders.Resolver());
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.a93) + " " + c.b93);
    SetAafPlaceLookup(&places);
    auto head = ParseAafRecord({c.a93, c.b93});
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    h->InitFromAaf(*head);
    SetAafPlaceLookup(nullptr);
    EXPECT_EQ(h->GetTime().GetZoneName(), c.zone);
    EXPECT_NEAR(h->GetTime().GetZoneOffset(), c.offset, 1e-9);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), c.dayJd + (c.hour + c.offset) / 24.0, 1e-9);
    EXPECT_EQ(h->ZoneNotFound == 0, c.zoneKnown);
    std::unique_ptr<TChunkHead> written;
    h->StoreToAaf(written);
    ASSERT_NE(written, nullptr);
    ASSERT_NE(written->Next(), nullptr);
    // The moment and zone as the record had them: given when known.
    EXPECT_EQ(written->Next()->GetValue(4) == "*", !c.zoneKnown) << written->Next()->Text();
    EXPECT_EQ(written->Next()->GetValue(1) == "*", !c.zoneKnown) << written->Next()->Text();
  }
}

// A damaged country file whose length byte promises more than the 108
// characters a record holds gives that record no name; the others keep
// theirs.
TEST(CountryReadings, ACountryRecordWithAnOverlongNameIsRefused)
{
  AtlasFolders folders;
  auto record = [](const std::string& code, const std::string& name, uint8_t length) {
    std::vector<uint8_t> r(113, ' ');
    std::copy(code.begin(), code.end(), r.begin());
    r[4] = length;
    std::copy(name.begin(), name.end(), r.begin() + 5);
    return r;
  };
  std::vector<uint8_t> file = record("XA", "Xanadu", 6);
  const std::vector<uint8_t> damaged = record("XB", "Xbarien", 200);
  file.insert(file.end(), damaged.begin(), damaged.end());
  const std::string path = folders.User("CNT_QD.55");
  WriteAll(path, file);
  TCountryNames names;
  names.Load(path);
  EXPECT_EQ(names.CodesOfName("Xanadu"), std::vector<std::string>{"XA"});
  EXPECT_EQ(names.CountryName("XA"), "Xanadu");
  EXPECT_TRUE(names.CodesOfName("Xbarien").empty());
  EXPECT_EQ(names.CountryName("XB"), "XB");
}
