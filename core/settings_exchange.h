#pragma once
// Small exchange helpers of the settings blocks beside those of TMyIniFile:
// integers in a range on fields of any size, and exchanges that also reset
// planet selections and line lists.

#include "core/ini_file.h"

#include <cstdint>
#include <string>

// Limits of numbers that several blocks share; a value read outside takes
// the key's default.
inline constexpr double kMaxDegreeKey = 360;   // degrees a year of a direction by a fixed arc
inline constexpr double kMaxZoneHours = 24;    // a zone offset, as the zone texts are read
inline constexpr double kMaxMagnitude = 30;    // a star's magnitude, either way
// Days before and after the reference date of a list or graph: a thousand years.
inline constexpr int32_t kMaxPeriodDays = 365250;
// Julian days of the years -9999 to 9999, the dates the program reads and shows.
inline constexpr double kFirstJulianDay = -1931000, kLastJulianDay = 5373500;

// ExchangeInteger with a range on a field of any integer type.
template <typename T>
void ExchangeRange(TMyIniFile& ini, const std::string& key, T& value, int32_t min, int32_t max,
                   int32_t def)
{
  value = static_cast<T>(ini.ExchangeInteger(key, static_cast<int32_t>(value), min, max, def));
}

// ExchangeString with a maximum length, stored back into the variable.
void ExchangeTextMax(TMyIniFile& ini, const std::string& key, std::string& text,
                     const std::string& def, int maxLength);

// True when a mode sets values (read or defaults), so that the repair rules
// that follow reading apply; writing leaves memory as it is.
inline bool ModeSetsValues(const TMyIniFile& ini) { return ini.Mode != kIniWrite; }

// Splits "a#b#c#" into its names.
std::vector<std::string> SplitHashNames(const std::string& names);

// ExchangePlanetSet that also resets: defaults mode selects the positions
// whose short names stand in the default names.
void ExchangePlanetSelection(TMyIniFile& ini, const std::string& key,
                             std::vector<uint8_t>& selection, const std::string& defaultNames);

// ExchangeNumberedList that also resets: defaults mode copies the defaults.
void ExchangeLineList(TMyIniFile& ini, const std::string& prefix, std::vector<std::string>& list,
                      const std::vector<std::string>& defaults);
