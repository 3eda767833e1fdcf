// The zone of every place of the shipped atlas, as the program reads it,
// against the zone in force at the place's coordinates: the zone boundaries
// of the timezone-boundary-builder (through npm geo-tz) give the zone of the
// database for each coordinate pair of the atlas, in atlas_place_zones.txt
// beside this test; the system's zone database gives its offset. Checked in
// 1975, 2000 and 2024, so a place given the zone of a neighbour whose clocks
// went another way (Tibet on China's time, Barnaul since 2016) shows.
#include "atlas_fixture.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The reference: "Z <n> <zone>" names the zones, "P <lonMin> <latMin> <n>
// [<n>...]" gives the zone of a coordinate pair in arc minutes as the atlas
// stores it, several where zones meet within the arc minute.
struct TPlaceZones
{
  std::vector<std::string> zones;
  std::map<std::pair<int, int>, std::vector<int>> at;
};

std::string ReferencePath() { return std::string(DALVOS_TEST_SOURCE_DIR) + "/data/atlas_place_zones.txt"; }

TPlaceZones ReadPlaceZones(const std::string& path)
{
  TPlaceZones ref;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "Z") {
      size_t n = 0;
      std::string zone;
      words >> n >> zone;
      if (ref.zones.size() <= n) ref.zones.resize(n + 1);
      ref.zones[n] = zone;
    } else if (kind == "P") {
      int lon = 0, lat = 0, n = 0;
      if (!(words >> lon >> lat)) continue;
      std::vector<int>& zones = ref.at[{lon, lat}];
      while (words >> n) zones.push_back(n);
    }
  }
  return ref;
}

struct TMoment
{
  const char* label;
  QDateTime utc;
};

const TMoment kMoments[] = {
    {"1.7.1975", QDateTime(QDate(1975, 7, 1), QTime(12, 0), Qt::UTC)},
    {"15.1.2000", QDateTime(QDate(2000, 1, 15), QTime(12, 0), Qt::UTC)},
    {"15.7.2024", QDateTime(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC)},
};

std::string OffsetText(int seconds)
{
  const int minutes = std::abs(seconds) / 60;
  std::ostringstream s;
  s << (seconds < 0 ? "-" : "+") << minutes / 60 << ":" << (minutes % 60 < 10 ? "0" : "") << minutes % 60;
  return s.str();
}

}  // namespace

// Every place of the atlas, main entries and second names alike: the zone
// the program reads at the place's zone reference is, at each of the three
// moments, the offset that the system's zone database gives for the zone in
// force at the place's coordinates. Points the boundaries put at sea (zones
// "Etc/...") and points the reference leaves out (a town at a border that
// the boundaries put into the neighbouring country) are passed over, but
// they must stay few.
TEST(AtlasPlaceZones, EveryPlaceKeepsTheClockOfTheZoneAtItsCoordinates)
{
  const TPlaceZones ref = ReadPlaceZones(ReferencePath());
  ASSERT_GT(ref.zones.size(), 200u) << ReferencePath();
  for (const std::string& zone : ref.zones)
    EXPECT_TRUE(QTimeZone(QByteArray::fromStdString(zone)).isValid()) << zone << " is not in the system's database";
  ASSERT_GT(ref.at.size(), 40000u);

  AtlasFolders folders;
  COrtSet places(folders.Resolver());
  const std::vector<TPlaceEntry> atlas = places.AtlasPlaces();
  ASSERT_GT(atlas.size(), 40000u);

  // The program's offset (seconds east) by zone reference and moment, the
  // database's by zone and moment: both are read once.
  std::map<std::pair<int32_t, int>, std::optional<std::pair<int, std::string>>> programs;
  auto program = [&](int32_t zoneRef, int m) {
    auto it = programs.find({zoneRef, m});
    if (it != programs.end()) return it->second;
    places.ZoneRef = zoneRef;
    TZoneQuery query;
    query.jdUT = 2440587.5 + kMoments[m].utc.toSecsSinceEpoch() / 86400.0;
    std::string text, zone;
    double offset = 0;
    std::optional<std::pair<int, std::string>> got;
    if (places.ZoneAtPlaceAndDate(text, zone, offset, query))
      got = std::make_pair(static_cast<int>(std::lround(-offset * 3600.0)), zone);
    return programs[{zoneRef, m}] = got;
  };
  std::map<std::pair<int, int>, int> databases;
  auto database = [&](int zone, int m) {
    auto it = databases.find({zone, m});
    if (it != databases.end()) return it->second;
    return databases[{zone, m}] = QTimeZone(QByteArray::fromStdString(ref.zones[zone])).offsetFromUtc(kMoments[m].utc);
  };

  int atSea = 0, unknown = 0, wrong = 0, checked = 0;
  std::map<std::string, int> wrongByZone;
  std::ostringstream faults;
  for (const TPlaceEntry& p : atlas) {
    const std::pair<int, int> minutes{static_cast<int>(std::lround(p.longitude * 60)),
                                      static_cast<int>(std::lround(p.latitude * 60))};
    const auto at = ref.at.find(minutes);
    std::vector<int> zones;
    if (at != ref.at.end())
      for (int z : at->second)
        if (z >= 0 && static_cast<size_t>(z) < ref.zones.size() && ref.zones[z].rfind("Etc/", 0) != 0)
          zones.push_back(z);
    if (at == ref.at.end() || at->second.empty()) {
      ++unknown;
      continue;
    }
    if (zones.empty()) {
      ++atSea;
      continue;
    }
    ++checked;
    // Where zones meet at the place, it may keep the clock of either.
    std::string off;
    for (int z : zones) {
      off.clear();
      for (int m = 0; m < static_cast<int>(std::size(kMoments)) && off.empty(); ++m) {
        const auto got = program(p.zoneRef, m);
        const int want = database(z, m);
        if (!got || got->first != want)
          off = std::string(kMoments[m].label) + ": atlas " +
                (got ? got->second + " " + OffsetText(got->first) : std::string("no zone")) + ", " + ref.zones[z] +
                " " + OffsetText(want);
      }
      if (off.empty()) break;
    }
    const std::string& zone = ref.zones[zones.front()];
    if (off.empty()) continue;
    ++wrongByZone[zone];
    if (++wrong <= 20) faults << "\n  " << p.name << " (" << p.country << "): " << off;
  }
  std::ostringstream byZone;
  for (const auto& [zone, n] : wrongByZone) byZone << " " << zone << " " << n << ";";
  EXPECT_EQ(wrong, 0) << "of " << checked << " places, by the zone at their coordinates:" << byZone.str()
                      << faults.str();
  EXPECT_LE((atSea + unknown) * 100, static_cast<int>(atlas.size()))
      << atSea << " places at sea for the boundaries, " << unknown << " whose coordinates the reference leaves out";
}
