// AAF records without coordinates take their place and zone from the atlas.
#include "data/aaf_place_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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
    {"NewYork", "#A93:Doe,John,*,15.1.1970,8:00,New York,USA", true, "New York City", "USA", -74.01, 40.71, "EST", 5, 2440601.5, 8},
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
  EXPECT_DOUBLE_EQ(h->GetTime().GetZoneOffset(), c.offset);
  // The moment is the record's local time in the zone found.
  EXPECT_NEAR(h->GetTime().GetJulianDay(), c.dayJd + (c.hour + c.offset) / 24.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Shipped, AafPlaceLookUp, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TLookUpCase>& info) { return std::string(info.param.label); });

}  // namespace
