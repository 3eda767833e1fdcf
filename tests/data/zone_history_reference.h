#pragma once
// The zone history of a place from the system's zone database (QTimeZone
// over /usr/share/zoneinfo), kept as the atlas keeps it: changes on whole
// minutes of UT, offsets to the second (Amsterdam's +0:19:32), and before the
// first change the place's own mean time (4 seconds of time per arc minute of
// longitude).
// From it, by a plain scan, the readings of a clock time: the offsets o
// whose moment (clock time - o) lies in a period of that very offset.

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class TZoneHistoryReference {
public:
  struct Change {
    int64_t at = 0;  // seconds since 1.1.1970 UT, on a whole minute
    int before = 0;  // seconds east of Greenwich
    int after = 0;
  };
  struct Reading {
    int offset = 0;     // seconds east of Greenwich
    int64_t utc = 0;    // seconds since 1.1.1970 UT
  };

  // Changes from the end of local mean time up to the start of `toYear`.
  TZoneHistoryReference(const char* ianaId, double longitude, int toYear = 2100)
  {
    const QTimeZone zone(ianaId);
    const QDateTime from(QDate(1800, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(toYear, 1, 1), QTime(0, 0), Qt::UTC);
    int previous = static_cast<int>(std::lround(longitude * 240.0));
    for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
      const int64_t at = static_cast<int64_t>(std::floor(t.atUtc.toSecsSinceEpoch() / 60.0 + 0.5)) * 60;
      const int after = t.offsetFromUtc;
      Changes.push_back({at, previous, after});
      previous = after;
    }
  }

  int OffsetAt(int64_t utc) const
  {
    auto it = std::upper_bound(Changes.begin(), Changes.end(), utc,
                               [](int64_t t, const Change& c) { return t < c.at; });
    return it == Changes.begin() ? Changes.front().before : std::prev(it)->after;
  }

  // The readings of a clock time (seconds since 1.1.1970 as if it were UT),
  // earliest moment first.
  std::vector<Reading> Readings(int64_t clock) const
  {
    std::vector<int> offsets;
    for (const Change& c : Changes)
      if (std::abs(c.at - clock) < 2 * 86400) {
        offsets.push_back(c.before);
        offsets.push_back(c.after);
      }
    offsets.push_back(OffsetAt(clock));
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<Reading> readings;
    for (int o : offsets)
      if (OffsetAt(clock - o) == o) readings.push_back({o, clock - o});
    std::sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) { return a.utc < b.utc; });
    return readings;
  }

  // The offsets a clock reading can be meant in: its one reading's, or for
  // a doubled time both, earliest moment first; for a skipped time the
  // offset before the change and the one after it.
  std::vector<int> Offsets(int64_t clock) const
  {
    std::vector<int> offsets;
    for (const Reading& r : Readings(clock)) offsets.push_back(r.offset);
    if (!offsets.empty()) return offsets;
    for (const Change& c : Changes)
      if (c.at + c.before <= clock && clock < c.at + c.after) return {c.before, c.after};
    return offsets;
  }

  std::vector<Change> Changes;
};

// Julian day of seconds since 1.1.1970 UT.
inline double JulianDayOfUnixSeconds(int64_t seconds) { return 2440587.5 + static_cast<double>(seconds) / 86400.0; }

// Seconds since 1.1.1970 of a clock reading (as if it were UT).
inline int64_t ClockSeconds(int year, int month, int day, int hour, int minute, int second = 0)
{
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
}
