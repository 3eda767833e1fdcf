#pragma once

// What the time value needs to know about zones beyond the names it knows
// itself: the user's own zone list and the clock zone of the settings. Both
// live in upper layers (the place database, the settings object), which
// register their implementation at start-up; the time value only calls the
// interfaces declared here.

#include <optional>
#include <string>

// The user zone list: zone abbreviations the user has entered with their
// offset in hours (UT = local + offset).
class CZoneLookup {
public:
    virtual ~CZoneLookup() = default;
    // The offset of the first record whose name is exactly `name` (already
    // upper-cased by the caller); nothing when no record has that name or the
    // list is missing or unreadable.
    virtual std::optional<double> FindUserZone(const std::string& name) const = 0;
};

// The zone of the clock chart: the zone in which the system clock is read.
class CClockZoneSource {
public:
    virtual ~CClockZoneSource() = default;
    virtual double ClockZoneOffset() const = 0;
    virtual std::string ClockZoneName() const = 0;
    // Called with the moment (Julian day, UT) before the clock is read: a
    // clock that follows the zone history of its place takes the zone in
    // force then; a fixed zone stays as it is.
    virtual void FollowClockZone(double /*jdUT*/) {}
};

// Registration: the objects are not owned; pass nullptr before the object
// dies. Without a registered list every user zone is unknown; without a clock
// zone source the clock runs in the settings' default zone ("MES", -2 hours).
void SetZoneLookup(const CZoneLookup* lookup);
const CZoneLookup* GetZoneLookup();
void SetClockZoneSource(CClockZoneSource* source);
const CClockZoneSource* GetClockZoneSource();
