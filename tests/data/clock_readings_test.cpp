// Clock times around every zone change of the shipped atlas for a few
// places, against the system's zone database: a time the clocks skipped has
// no reading of its own, a time they showed twice has two, every other time
// one, and each reading names the moment the clock time gives in its zone.
#include "atlas_fixture.h"
#include "zone_history_reference.h"

#include "data/time_zones.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Place {
  const char* name;
  const char* country;
  double longitude, latitude;  // the atlas entry's, to the arc minute
  const char* ianaId;
};

// Northern and southern summer times, the double summer times of Berlin
// (1945, 1947) and London (1941-1945, 1947), New Zealand's half-hour summer
// time of 1927-1945 and Ghana's twenty-minute one of 1920-1942.
const Place kPlaces[] = {
    {"Berlin", "D", 13 + 25 / 60.0, 52 + 31 / 60.0, "Europe/Berlin"},
    {"New York City", "USA", -74.0, 40 + 43 / 60.0, "America/New_York"},
    {"Sydney", "AUS", 151.2, -(33 + 52 / 60.0), "Australia/Sydney"},
    {"Auckland", "NZ", 174 + 46 / 60.0, -(36 + 52 / 60.0), "Pacific/Auckland"},
    {"Accra", "GH", -0.2, 5 + 33 / 60.0, "Africa/Accra"},
    {"London", "GB", -8 / 60.0, 51 + 31 / 60.0, "Europe/London"},
};

std::string KindName(TClockTimeKind k)
{
  switch (k) {
  case TClockTimeKind::Single: return "eine Lesart";
  case TClockTimeKind::Skipped: return "übersprungen";
  case TClockTimeKind::Twice: return "zweimal";
  default: return "unbekannt";
  }
}

}  // namespace

TEST(ClockReadings, AroundEveryZoneChangeOfTheAtlasAgreeWithTheZoneDatabase)
{
  AtlasFolders folders;
  COrtSet places(folders.Resolver());
  constexpr double kSecond = 1.0 / 86400.0;
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(p.name);
    const TZoneHistoryReference reference(p.ianaId, p.longitude);
    ASSERT_GT(reference.Changes.size(), 20u);
    TZoneQuery query;
    query.placeName = p.name;
    query.country = p.country;
    query.longitude = p.longitude;
    query.latitude = p.latitude;
    query.placeKnown = true;
    places.ZoneRef = 0;
    int skipped = 0, twice = 0;
    for (const TZoneHistoryReference::Change& c : reference.Changes) {
      // The clock times the change touches: [first, last) on the clock.
      const int64_t first = c.at + std::min(c.before, c.after);
      const int64_t last = c.at + std::max(c.before, c.after);
      const int64_t clocks[] = {first - 60, first - 1, first, (first + last) / 2, last - 1, last, last + 60};
      for (int64_t clock : clocks) {
        const std::vector<TZoneHistoryReference::Reading> expected = reference.Readings(clock);
        const double localJd = JulianDayOfUnixSeconds(clock);
        const TClockReadings got = ReadClockTime(places, query, localJd, -p.longitude / 15.0);
        const TClockTimeKind kind = expected.size() == 1   ? TClockTimeKind::Single
                                    : expected.size() == 2 ? TClockTimeKind::Twice
                                                           : TClockTimeKind::Skipped;
        SCOPED_TRACE(QDateTime::fromSecsSinceEpoch(clock, Qt::UTC).toString(Qt::ISODate).toStdString() +
                     " auf der Uhr, Wechsel " + std::to_string(c.before / 60) + " -> " + std::to_string(c.after / 60) +
                     " min");
        ASSERT_LE(expected.size(), 2u);
        ASSERT_EQ(KindName(got.kind), KindName(kind));
        std::vector<TZoneHistoryReference::Reading> want = expected;
        if (kind == TClockTimeKind::Skipped) {
          // The reading in the zone before the change and in the one after.
          want = {{c.before, clock - c.before}, {c.after, clock - c.after}};
          ++skipped;
        }
        if (kind == TClockTimeKind::Twice) ++twice;
        ASSERT_EQ(got.readings.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
          EXPECT_NEAR(got.readings[i].offset, -want[i].offset / 3600.0, 1e-9) << i;
          EXPECT_NEAR(got.readings[i].jdUT, JulianDayOfUnixSeconds(want[i].utc), 0.01 * kSecond) << i;
        }
        if (kind != TClockTimeKind::Single) {
          EXPECT_NEAR(got.changeJd, JulianDayOfUnixSeconds(c.at), 0.01 * kSecond);
        }
      }
    }
    // Every change moves the clock: each was seen from inside.
    EXPECT_GT(skipped, 0);
    EXPECT_GT(twice, 0);
  }
}
