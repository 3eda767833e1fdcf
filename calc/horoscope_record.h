#pragma once
// The 340-byte record of the program's own horoscope files. It keeps the
// birth data together with a snapshot of the computed chart, so that a file
// can be listed and searched without computing anything.
//
// Texts are kept in OEM code page 850 inside the record and handed in and
// out as UTF-8. Numbers are little-endian; day numbers are 6-byte reals;
// angles, hours and speeds are 3-byte angle codes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kARecSize = 340;

struct TARec {
  std::array<std::uint8_t, kARecSize> Bytes{};

  std::uint8_t& operator[](std::size_t i) { return Bytes[i]; }
  std::uint8_t operator[](std::size_t i) const { return Bytes[i]; }
  bool operator==(const TARec&) const = default;
};

// Byte offsets of the fields.
enum TARecOffset : std::size_t {
  kArecName1 = 0,          // name area part 1, 21 bytes
  kArecNote = 21,          // short string of 38 (79 up to version 12)
  kArecName2 = 60,         // name area part 2, 21 bytes (version 13)
  kArecSource2 = 81,       // short string of 19: source continuation (version 13)
  kArecSource = 101,       // short string of 20: source, first 20 characters
  kArecCode1 = 122,        // six short strings of 3, 4 bytes apart
  kArecPlace = 146,        // short string of 20
  kArecZone = 167,         // short string of 3 with the 4-character rule
  kArecCountry = 171,      // short string of 4
  kArecSize = 176,         // logarithmic size code, 255 unknown
  kArecDay = 177,          // Real48 Julian day of 0h UT of the own date
  kArecBirthDay = 183,     // Real48 Julian day of 0h UT of the birth date
  kArecKind = 189,         // int16 kind code, 27 for heliocentric
  kArecNumber = 191,       // int16: 1, or the solar / Personar number
  kArecHouse = 193,        // int16 house-system code
  kArecLocalDay = 195,     // byte
  kArecLocalMonth = 196,   // byte
  kArecLocalYear = 197,    // int16
  kArecLocalHour = 199,    // angle code, unsigned
  kArecLongitude = 202,    // angle code, signed
  kArecLatitude = 205,     // angle code, signed
  kArecCusps = 208,        // 6 angle codes
  kArecLongitudes = 226,   // 11 angle codes, points 1 to 11
  kArecLatitudes = 259,    // 9 angle codes, signed, points 2 to 10
  kArecSpeeds = 286,       // 11 angle codes, signed, degrees per day times 10
  kArecUtHour = 319,       // angle code, signed
  kArecBirthUtHour = 322,  // angle code, signed
  kArecKindHour = 325,     // angle code, signed, progression kinds
  kArecSunDistance = 328,  // int16: trunc((distance - 1) * 300000)
  kArecFlag = 330,
  kArecRotation = 331,
  kArecKindByte = 332,
  kArecVersion = 333,
  kArecNoteNumber = 338,   // uint16
};

constexpr std::uint8_t kArecCurrentVersion = 13;
constexpr double kArecDistanceScale = 300000.0;

// --- Field access -----------------------------------------------------------

std::int16_t ArecGetInt16(const TARec& rec, std::size_t offset);
void ArecSetInt16(TARec& rec, std::size_t offset, std::int16_t value);
std::uint16_t ArecGetUInt16(const TARec& rec, std::size_t offset);
void ArecSetUInt16(TARec& rec, std::size_t offset, std::uint16_t value);
double ArecGetReal48(const TARec& rec, std::size_t offset);
void ArecSetReal48(TARec& rec, std::size_t offset, double value);
// Angle codes; the value is folded into [0, 360) before it is packed.
double ArecGetAngle(const TARec& rec, std::size_t offset);        // [0, 360]
double ArecGetAngleSigned(const TARec& rec, std::size_t offset);  // [-180, 180)
void ArecSetAngle(TARec& rec, std::size_t offset, double degrees);
// Short strings: a length byte and the OEM characters. Setting cuts the text
// to maxChars characters and leaves the bytes behind it as they were.
std::string ArecGetString(const TARec& rec, std::size_t offset, std::size_t maxChars);
void ArecSetString(TARec& rec, std::size_t offset, std::size_t maxChars, const std::string& utf8);

// The zone name of up to 4 characters: 3 fit the short string; a fourth is
// kept in place of the length byte, so a length byte of 4 or more means 4.
std::string ArecGetZoneName(const TARec& rec);
void ArecSetZoneName(TARec& rec, const std::string& utf8);

// --- Names and source -------------------------------------------------------

struct TRecordName {
  std::string First;
  std::string Surname;
};

// A single name text ("Anna Maria Meier") split into first names and
// surname at the last character that is not part of a word.
TRecordName SplitFullName(const std::string& utf8);
TRecordName SplitRecordName(const TARec& rec);
// Both writers answer the former note when they raise the record to version
// 13 and that note does not fit the shorter note field, else "".
std::string StoreRecordName(TARec& rec, const std::string& first, const std::string& surname);
std::string GetRecordSource(const TARec& rec);
std::string SetRecordSource(TARec& rec, const std::string& source);

// --- Stored form --------------------------------------------------------------

// A record with rotation k >= 2 is kept in its file with bytes 0..329 turned
// left by k; bytes 330..339 (and so k itself) stay in place.
TARec RotateRecordForFile(const TARec& plain);
TARec UnrotateRecordFromFile(const TARec& stored);

// The checks that a record read from a file must pass.
bool IsRecordWellFormed(const TARec& rec);

// --- The common mapping ------------------------------------------------------

// What every horoscope kind keeps in a record. The horoscope classes copy
// their state into it and out of it; the kinds add their own bytes after the
// common mapping.
struct TArecData {
  std::string First, Surname, Note, Source;
  std::array<std::string, 6> Codes;
  std::string Place, Zone, Country;
  std::uint8_t SizeClass = 255;
  double DayJd = 0.0;       // Julian day of 0h UT of the own local date
  double BirthDayJd = 0.0;  // the same for the birth time
  std::int16_t Kind = 0;
  std::int16_t HouseSystem = 0;
  int LocalDay = 1, LocalMonth = 1, LocalYear = 1900;
  double LocalHour = 0.0;
  double UtHour = 0.0;       // from 0h of DayJd
  double BirthUtHour = 0.0;  // from 0h of BirthDayJd
  double Longitude = 0.0, Latitude = 0.0;
  std::array<double, 6> Cusps{};
  std::array<double, 11> Longitudes{};  // points 1 to 11
  std::array<double, 9> Latitudes{};    // points 2 to 10
  std::array<double, 11> Speeds{};      // degrees per day
  double SunDistance = 1.0;             // astronomical units
  bool Flag = false;
  std::uint16_t NoteNumber = 0;
};

// Writes the common fields: version 13, rotation 0, bytes 330..339 cleared
// before the flag and the note number.
void StoreArecData(const TArecData& data, TARec& rec);
// Reads the common fields. The house system reads 17 for the heliocentric
// kind code 27.
TArecData ReadArecData(const TARec& rec);
