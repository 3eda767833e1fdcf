#pragma once
// The numbered texts shared by several parts of the program (sign, point and
// house-system names, time units, settings keys, chart-layout keys, button
// captions, colour names), the name functions built on them, and the casts
// that let point codes travel in byte strings.

#include <cstdint>
#include <string>

// One byte per point: 0 the zero point of Aries, 1..137 the points of a
// horoscope. 138..157 number the additional points of the event lists.
using PointCode = uint8_t;

// The text of a number; the empty text for a number without one.
std::string GetStringFromRes(uint16_t number);

std::string SignName(int sign);        // 1..12
std::string SignAbbrev3(int sign);     // "Wid" ... "Fis"
std::string SignAbbrevEn(int sign);    // "Ar" ... "Pi"
std::string PlanetName(PointCode code);
std::string PlanetShort(PointCode code);
std::string HouseSystemName(int system);  // 1..24
// The messages of the ephemeris-file reader, 375..378.
std::string EphemerisFileError(int number, const std::string& fileName);

constexpr uint8_t PlanetOrd(PointCode code) { return code; }
constexpr PointCode PlanetFromOrd(uint8_t ord) { return ord; }
constexpr char PlanetChar(PointCode code) { return static_cast<char>(code); }
constexpr PointCode PlanetFromByte(uint8_t b) { return PlanetFromOrd(b); }
// Additional event-list points 138..157 and their index 0..19.
constexpr uint8_t ExtraPointOrd(PointCode code) { return static_cast<uint8_t>(code - 138); }
constexpr PointCode ExtraPointFromOrd(uint8_t index) { return static_cast<PointCode>(index + 138); }
