#include "atlas_fixture.h"

#include "core/codepage.h"
#include "core/text_services.h"

#include <gtest/gtest.h>

namespace {

struct SourcePlace
{
  const char* typed;
  const char* country;
  const char* shown;
  double lat;
  double lon;
};

void PrintTo(const SourcePlace& p, std::ostream* os)
{
  *os << p.typed << (*p.country ? " " : "") << p.country << ": " << p.shown;
}

// Coordinates as GeoNames gives them; the atlas keeps whole arc minutes.
const SourcePlace kPlaces[] = {
    {"München", "", "München", 48.13743, 11.57549},
    {"Muenchen", "", "München", 48.13743, 11.57549},
    {"MÜNCHEN", "", "München", 48.13743, 11.57549},
    {"münchen", "", "München", 48.13743, 11.57549},
    {"Berlin", "", "Berlin", 52.52437, 13.41053},
    {"Wien", "", "Wien", 48.20849, 16.37208},
    {"Zürich", "", "Zürich", 47.36667, 8.55},
    {"Zuerich", "", "Zürich", 47.36667, 8.55},
    // The atlas holds the city under both names, of one size: the name typed.
    {"New York", "USA", "New York", 40.71427, -74.00597},
    {"Sydney", "AUS", "Sydney", -33.86785, 151.20732},
    {"São Paulo", "", "Sao Paulo", -23.5475, -46.63611},
    {"Sao Paulo", "", "Sao Paulo", -23.5475, -46.63611},
};

class ShippedAtlas : public ::testing::TestWithParam<SourcePlace>
{
};

TEST_P(ShippedAtlas, FindsPlaceWithinAnArcMinuteOfTheSource)
{
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  const SourcePlace& p = GetParam();
  COrtSet db(f.Resolver());
  std::string name = p.typed;
  ASSERT_TRUE(db.LookupPlaceInCountry(name, p.country, '='));
  EXPECT_EQ(db.FoundPlace.GetName(), p.shown);
  EXPECT_EQ(db.PlaceSource, TPlaceSource::Atlas);
  EXPECT_LE(std::fabs(db.FoundPlace.GetLatitude() - p.lat) * 60, 1.0);
  EXPECT_LE(std::fabs(db.FoundPlace.GetLongitude() - p.lon) * 60, 1.0);
  EXPECT_GT(db.ZoneRef, 0);
}

INSTANTIATE_TEST_SUITE_P(Places, ShippedAtlas, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<SourcePlace>& info) {
                           return "Case" + std::to_string(info.index);
                         });

TEST(PlaceKey, FoldsAccentsUpperCasesAndAppendsTheCountry)
{
  EXPECT_EQ(MakePlaceKey("München", "D"), MakePlaceKey("MUENCHEN", "d"));
  EXPECT_EQ(MakePlaceKey("München", ""), "MUENCHEN            ");
  EXPECT_EQ(MakePlaceKey("  's-Hertogenbosch", "N L"), "S-HERTOGENBOSCH     NL");
  // sharp s is spelt with two letters, as "ss" is
  EXPECT_EQ(MakePlaceKey("Straße", ""), "STRASSE             ");
  EXPECT_EQ(MakePlaceKey("Sehr langer Ortsname mit Zusatz", "ABCD").size(), 24u);
  EXPECT_EQ(KeyCommonPrefix("MUENCHEN", "MUENSTER"), 5);
  EXPECT_EQ(KeyCommonPrefix(MakePlaceKey("Berlin", "D"), MakePlaceKey("Berlin", "USA")), 20);
}

TEST(AtlasNames, DecodesTheSevenBitCodes)
{
  // "Aa", "[" (26), "é" (OEM 130 = code 60), blank (96), "-" (109), sharp s (112), "~" (126)
  const uint8_t codes[] = {0, 32, 26, 60, 96, 109, 112, 126};
  const std::string name = DecodeAtlasName(codes, 8);
  EXPECT_EQ(name.substr(0, name.find_last_not_of(' ') + 1), "Aa[é -ß~");
  EXPECT_EQ(Utf8Length(name), 20u);
}

TEST(ShippedAtlasStepping, StepsToNeighboursAndBackAndStopsAtTheEnds)
{
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  COrtSet db(f.Resolver());
  ASSERT_TRUE(db.LookupPlace("Berlin", '='));
  const std::string berlin = db.FoundPlace.GetName();
  ASSERT_TRUE(db.LookupPlace("", '>'));
  const std::string after = db.FoundPlace.GetName();
  EXPECT_NE(after, berlin);
  EXPECT_GE(MakePlaceKey(after, db.FoundPlace.CountryCode), MakePlaceKey(berlin, "D"));
  ASSERT_TRUE(db.LookupPlace("", '<'));
  EXPECT_EQ(db.FoundPlace.GetName(), berlin);

  // the last place of the atlas: a further step keeps it
  ASSERT_TRUE(db.LookupPlace("Zzzzzzzz", '='));
  TPlaceRecord rec = db.PlaceRecord;
  TStepStatus status = TStepStatus::Ok;
  for (int i = 0; i < 500 && status == TStepStatus::Ok; ++i)
    status = db.StepPlace(rec, '>');
  ASSERT_EQ(status, TStepStatus::End);
  const std::string last = rec.name;
  EXPECT_EQ(db.StepPlace(rec, '>'), TStepStatus::End);
  EXPECT_EQ(rec.name, last);

  std::vector<TPlaceRecord> around;
  const int at = db.PlacesAroundName("Hamburg", around, -3, 3);
  ASSERT_EQ(around.size(), 7u);
  EXPECT_EQ(at, 3);
  EXPECT_EQ(TrimBlanksRight(around[3].name), "Hamburg");
  for (std::size_t i = 1; i < around.size(); ++i)
    EXPECT_LE(MakePlaceKey(around[i - 1].name, around[i - 1].country),
              MakePlaceKey(around[i].name, around[i].country));
}

TEST(ShippedAtlasStepping, LooksUpWithoutAnyFileAsNotFound)
{
  AtlasFolders f;
  COrtSet db(f.Resolver(f.User("no-atlas")));
  EXPECT_FALSE(db.LookupPlace("Berlin", '='));
  TPlaceRecord rec;
  rec.name = "Berlin";
  EXPECT_EQ(db.StepPlace(rec, '='), TStepStatus::NoFiles);
}

TEST(DamagedAtlas, ABlockWithABadCountByteNeitherCrashesNorLoops)
{
  AtlasFolders f;
  std::filesystem::create_directories(f.User("atlas"));
  std::vector<uint8_t> block(512, 0);
  // one entry "AB" at 0/0, then a count byte far beyond the entry area
  block[4] = 0x00;
  block[5] = 0x10;  // one pair of characters
  block[6] = 200;   // name position outside the text area
  block[511] = 250;
  std::vector<uint8_t> file = block;
  file.insert(file.end(), block.begin(), block.end());
  WriteAll(f.User("atlas") + "/ORT_QD.55", file);
  COrtSet db(f.Resolver(f.User("atlas")));
  EXPECT_TRUE(db.LookupPlace("Berlin", '='));
  EXPECT_EQ(db.PlaceSource, TPlaceSource::Atlas);
  // The entries' names lie outside their block: they read empty, at 0/0.
  EXPECT_EQ(TrimBlanksRight(db.FoundPlace.GetName()), "");
  EXPECT_EQ(db.FoundPlace.GetLongitude(), 0.0);
  EXPECT_EQ(db.FoundPlace.GetLatitude(), 0.0);
  // Stepping through both blocks of 29 entries each reaches the end and
  // stays there.
  TPlaceRecord rec = db.PlaceRecord;
  int steps = 0;
  while (db.StepPlace(rec, '>') == TStepStatus::Ok && steps < 200)
    ++steps;
  EXPECT_EQ(steps, 2 * 29 - 1);
  EXPECT_EQ(db.StepPlace(rec, '>'), TStepStatus::End);
  EXPECT_TRUE(db.LookupPlace("", '>'));
}

}  // namespace
