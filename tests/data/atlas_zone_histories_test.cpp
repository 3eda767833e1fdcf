// Every zone-change table of the shipped atlas, as the program reads it,
// against the system's zone database: the table must follow one of the
// database's zones at each change either of them lists from 1900 (or the
// table's first change) to the atlas's horizon, the start of 2100. The
// offsets are compared to the second (Amsterdam kept +0:19:32, Dublin
// -0:25:21) a minute and an hour on either side of each change, so a change
// at the wrong moment, a missing one and a period with the wrong offset all
// show.
#include "atlas_fixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kZoneRefSize = 15;    // TTX_QD.55: country record, first and last change, code
constexpr int kChangeSize = 5;      // TTA_QD.55: zone number, moment
// Moments are minutes of UT counted from Julian day 1490996.0.
constexpr int64_t kUnixEpochMinutes = static_cast<int64_t>((2440587.5 - 1490996.0) * 1440);

int32_t LittleInt32(const uint8_t* p)
{
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// An offset in seconds as minutes, with the seconds where it holds any.
std::string MinutesText(int seconds)
{
  return std::to_string(seconds / 60) + (seconds % 60 ? ":" + std::to_string(std::abs(seconds % 60)) : "");
}

int64_t UnixSeconds(int year) { return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch(); }

// Countries whose atlas code is a distinguishing sign of vehicles rather
// than the ISO code.
const std::map<std::string, std::string> kVehicleSigns = {
    {"D", "DE"},   {"A", "AT"},   {"F", "FR"},   {"I", "IT"},   {"E", "ES"},  {"B", "BE"},  {"L", "LU"},
    {"P", "PT"},   {"S", "SE"},   {"N", "NO"},   {"H", "HU"},   {"J", "JP"},  {"M", "MT"},  {"V", "VA"},
    {"USA", "US"}, {"CDN", "CA"}, {"AUS", "AU"}, {"FIN", "FI"}, {"IRL", "IE"}, {"SLO", "SI"}, {"RUS", "RU"},
    {"IND", "IN"}, {"MEX", "MX"}, {"RSM", "SM"}, {"FL", "LI"}};

struct Table
{
  int zoneRef = 0;                // a zone reference leading to the table
  std::set<std::string> countries;
  std::vector<int64_t> changes;   // seconds since 1.1.1970 UT; INT64_MIN: in force since ever
};

// A zone of the database: its changes in the span, offsets in seconds east.
struct Reference
{
  QTimeZone zone;
  std::vector<int64_t> changes;
  int OffsetAt(int64_t utc) const { return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC)); }
};

class AtlasZoneHistories : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const std::string dir = std::string(DALVOS_RESOURCE_DIR) + "/atlas/";
    const std::vector<uint8_t> refs = ReadAll(dir + "TTX_QD.55");
    const std::vector<uint8_t> changes = ReadAll(dir + "TTA_QD.55");
    ASSERT_GT(refs.size(), 100u * kZoneRefSize);
    std::map<std::pair<int32_t, int32_t>, Table> byRange;
    for (std::size_t r = 1; r < refs.size() / kZoneRefSize; ++r)
    {
      const uint8_t* p = refs.data() + r * kZoneRefSize;
      const int32_t first = LittleInt32(p + 2), last = LittleInt32(p + 6);
      ASSERT_LE(0, first);
      ASSERT_LE(first, last);
      ASSERT_LT(static_cast<std::size_t>(last), changes.size() / kChangeSize);
      Table& t = byRange[{first, last}];
      if (t.zoneRef == 0)
      {
        t.zoneRef = static_cast<int>(r);
        for (int32_t n = first; n <= last; ++n)
        {
          const int32_t moment = LittleInt32(changes.data() + n * kChangeSize + 1);
          t.changes.push_back(moment == INT32_MIN ? INT64_MIN : (moment - kUnixEpochMinutes) * 60);
        }
      }
      std::string code(reinterpret_cast<const char*>(p + 10), 4);
      code.erase(code.find_last_not_of(' ') + 1);
      t.countries.insert(code);
    }
    for (auto& [range, table] : byRange)
      Tables.push_back(table);
  }

  // The atlas's offset in seconds east of Greenwich at a moment, as the
  // program reads it for a place of the table.
  std::optional<int> AtlasOffset(const Table& t, int64_t utc)
  {
    Places.ZoneRef = t.zoneRef;
    TZoneQuery query;
    query.jdUT = 2440587.5 + static_cast<double>(utc) / 86400.0;
    std::string text, zone;
    double offset = 0;
    if (!Places.ZoneAtPlaceAndDate(text, zone, offset, query))
      return std::nullopt;
    return static_cast<int>(std::lround(-offset * 3600.0));
  }

  const Reference& ReferenceOf(const QByteArray& id)
  {
    auto it = References.find(id);
    if (it == References.end())
    {
      Reference ref{QTimeZone(id), {}};
      const QDateTime from = QDateTime::fromSecsSinceEpoch(UnixSeconds(1900), Qt::UTC);
      const QDateTime to = QDateTime::fromSecsSinceEpoch(kEnd, Qt::UTC);
      for (const QTimeZone::OffsetData& d : ref.zone.transitions(from, to))
        ref.changes.push_back(d.atUtc.toSecsSinceEpoch());
      it = References.emplace(id, std::move(ref)).first;
    }
    return it->second;
  }

  // The zones of the database to try for a table: those of its countries
  // first, then every other one.
  std::vector<QByteArray> Candidates(const Table& t) const
  {
    std::vector<QByteArray> ids;
    for (const std::string& code : t.countries)
    {
      const auto sign = kVehicleSigns.find(code);
      const QString iso = QString::fromStdString(sign == kVehicleSigns.end() ? code : sign->second);
      const QLocale::Territory territory = QLocale::codeToTerritory(iso);
      if (territory == QLocale::AnyTerritory)
        continue;
      for (const QByteArray& id : QTimeZone::availableTimeZoneIds(territory))
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
          ids.push_back(id);
    }
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
      if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
    return ids;
  }

  static constexpr int64_t kEnd = 4102444800;  // 1.1.2100 0:00 UT
  AtlasFolders Folders;
  COrtSet Places{Folders.Resolver()};
  std::vector<Table> Tables;
  std::map<QByteArray, Reference> References;
};

// Moments a minute and an hour on either side of each change in [start, end).
std::vector<int64_t> AroundChanges(const std::vector<int64_t>& changes, int64_t start, int64_t end)
{
  std::vector<int64_t> moments;
  for (int64_t c : changes)
    if (c != INT64_MIN)
      for (int64_t d : {-3600, -60, 60, 3600})
        if (c + d >= start && c + d < end)
          moments.push_back(c + d);
  return moments;
}

TEST_F(AtlasZoneHistories, EveryTableFollowsAZoneOfTheDatabaseAtEveryChange)
{
  ASSERT_GT(Tables.size(), 300u);
  std::vector<std::string> faults;
  for (const Table& t : Tables)
  {
    const int64_t start = std::max(UnixSeconds(1900), t.changes.front());
    const std::vector<int64_t> own = AroundChanges(t.changes, start, kEnd);
    std::vector<std::optional<int>> atlas;
    for (int64_t m : own)
      atlas.push_back(AtlasOffset(t, m));
    auto agrees = [](std::optional<int> atlas, int seconds) { return atlas && *atlas == seconds; };
    std::string closest;
    std::size_t fewest = SIZE_MAX;
    bool followed = false;
    for (const QByteArray& id : Candidates(t))
    {
      const Reference& ref = ReferenceOf(id);
      std::size_t wrong = 0;
      std::string first;
      auto note = [&](int64_t m, std::optional<int> got, int want) {
        if (wrong++ == 0)
          first = QDateTime::fromSecsSinceEpoch(m, Qt::UTC).toString(Qt::ISODate).toStdString() + " UT: atlas " +
                  (got ? MinutesText(*got) : std::string("none")) + " min, database " +
                  MinutesText(want) + " min";
      };
      for (std::size_t i = 0; i < own.size() && wrong < fewest; ++i)
        if (const int want = ref.OffsetAt(own[i]); !agrees(atlas[i], want))
          note(own[i], atlas[i], want);
      if (wrong >= fewest)
        continue;  // another zone of the database is nearer
      for (int64_t m : AroundChanges(ref.changes, start, kEnd))
        if (const auto got = AtlasOffset(t, m); !agrees(got, ref.OffsetAt(m)))
          note(m, got, ref.OffsetAt(m));
      if (wrong == 0)
      {
        followed = true;
        break;
      }
      if (wrong < fewest)
      {
        fewest = wrong;
        closest = id.toStdString() + ", " + std::to_string(wrong) + " moments off, first " + first;
      }
    }
    if (!followed)
    {
      std::ostringstream line;
      for (const std::string& c : t.countries)
        line << c << " ";
      line << "(zone reference " << t.zoneRef << "): nearest " << closest;
      faults.push_back(line.str());
    }
  }
  std::ostringstream all;
  for (const std::string& f : faults)
    all << "\n  " << f;
  EXPECT_EQ(faults.size(), 0u) << "of " << Tables.size() << " tables:" << all.str();
}

}  // namespace
