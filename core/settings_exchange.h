#pragma once
// Exchange calls that the settings blocks need beside those of TMyIniFile:
// geographic coordinates and house systems stored as text, and small helpers
// for the common "integer in a range on a byte field" pattern.

#include "core/ini_file.h"

#include <cstdint>
#include <string>

// Longitude and latitude as FormatLongitude / FormatLatitude texts; a text
// that does not parse gives the default; defaults mode leaves the value.
void ExchangeLongitude(TMyIniFile& ini, const std::string& key, double& degrees, double def);
void ExchangeLatitude(TMyIniFile& ini, const std::string& key, double& degrees, double def);

// House-system number 1..24 (0 none) stored by its name; the name is matched
// with accents folded, blanks removed and letters upper-cased. Defaults mode
// leaves the value.
void ExchangeHouseSystem(TMyIniFile& ini, const std::string& key, int32_t& number, int32_t def);
// As above, but a 0 takes the default before and after the exchange, and 1
// when the default is 0 too.
void ExchangeHouseSystemDefault(TMyIniFile& ini, const std::string& key, int32_t& number,
                                int32_t def);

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
