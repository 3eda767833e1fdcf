#pragma once
// Time zones by place and date are members of the place database
// (COrtSet::ZoneAtPlaceAndDate in place_db.h). This header offers the look-up
// of a zone name in the user zone list "zonen.dtx".

#include <string>

// Value in hours (the program's sign: UT = local time + value) of the first
// record of the zone list whose name is exactly `name`; false when the file
// is missing or unreadable or no record has that name.
bool LookupZoneList(const std::string& path, const std::string& name, double& hours);
