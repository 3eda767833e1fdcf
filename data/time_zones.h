#pragma once
// Time zones by place and date are members of the place database
// (COrtSet::ZoneAtPlaceAndDate in place_db.h). This header offers the look-up
// of a zone name in the user zone list "zonen.dtx".

#include "core/place_value.h"
#include "core/zone_lookup.h"

#include <string>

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
