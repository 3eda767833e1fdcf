#pragma once
// Time zones by place and date are members of the place database
// (COrtSet::ZoneAtPlaceAndDate in place_db.h). This header offers the look-up
// of a zone name in the user zone list "zonen.dtx".

#include "core/place_value.h"
#include "core/zone_lookup.h"
#include "data/place_db.h"

#include <string>
#include <vector>

// Value in hours (the program's sign: UT = local time + value) of the first
// record of the zone list whose name is exactly `name`; false when the file
// is missing or unreadable or no record has that name.
bool LookupZoneList(const std::string& path, const std::string& name, double& hours);

// The user zone list of the data-file table (id 422) for the time value;
// the program registers one object with SetZoneLookup at start-up.
class TZoneListLookup : public CZoneLookup
{
public:
  std::optional<double> FindUserZone(const std::string& name) const override;
};

// The zone in force at a place at a moment (Julian day, UT) from the atlas's
// zone history (the user's zone file where the atlas lacks the place); false
// when neither knows one, or the moment lies before the first zone.
bool ZoneInForceAt(const COrt& place, double jdUT, std::string& zoneName, double& offset);

// One reading of a clock time at a place: the zone it is read in and the
// moment it then names.
struct TZoneReading
{
  std::string zoneName;
  double offset = 0;     // hours, UT = local + offset
  double jdUT = 0;       // the moment the clock time names in this zone
  double inForceJd = 0;  // a moment at which the zone history has this zone in force
};

// How a clock time stands in the zone history of a place.
enum class TClockTimeKind
{
  Unknown,  // the atlas has no zone for the place
  Single,   // one reading
  Skipped,  // the clocks jumped over it: the time does not exist there
  Twice,    // the clocks were put back over it: the time occurs twice
};

struct TClockReadings
{
  TClockTimeKind kind = TClockTimeKind::Unknown;
  // Single: the one reading. Skipped and Twice: the reading in the zone in
  // force before the change, then the one in the zone after it.
  std::vector<TZoneReading> readings;
  // Skipped and Twice: the moment of the change (Julian day, UT).
  double changeJd = 0;
};

// The readings of a clock time (the local date and hour taken as a Julian
// day) at the query's place by the atlas's zone history: the zones whose
// moment for that clock time lies in their own period. Before the first zone
// of the place the clocks kept local mean time, whose offset the caller gives.
// The query's moment is not read.
TClockReadings ReadClockTime(COrtSet& places, TZoneQuery query, double localJd, double lmtOffset);
