#pragma once
// The common mapping between a horoscope and an AAF record: the writer of a
// horoscope's data chunks that every kind shares, and the place look-up that
// reading a record without coordinates needs from the place database.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/aaf_format.h"
#include "core/place_value.h"
#include "core/time_value.h"

class THorBasis;

// What WriteAafHoroscopeChunks writes as place and time.
enum TAafChunkMode : int {
  acmFull = 0,   // own place and time when known, and the further chunks
  acmOwn = 1,    // own place and own time, data and coordinate lines only
  acmBirth = 2,  // birth place and birth time, data and coordinate lines only
};

// Writes a horoscope's data into the chunk chain of the variable: the chain
// it holds is cleared (a new head is made when it holds none), its type and
// key are set (an empty key takes the standard key of the type), and the
// data line, the coordinate line and, in mode acmFull, the zone, source,
// index, note, position and house chunks follow.
void WriteAafHoroscopeChunks(std::uint8_t chunkType, const std::string& key, int mode,
                             std::unique_ptr<TChunkHead>& chunk, THorBasis& horoscope);

// Sets value n of the chunk to the text trimmed at both ends, or to "*" when
// nothing is left.
void SetAafValueOrStar(TChunk& chunk, int n, const std::string& text);

// The offset (UT = local time + offset) that the coordinate line after the
// record's effective head gives by its zone and daylight-saving values;
// false when it gives no zone. The zone is written east of Greenwich
// positive ("5W" is -5, "5:30E" 5.5), and the flag adds the hour of summer
// time to it.
bool AafZoneOffset(TChunkHead& head, double& offset);

// The place and zone of a record that carries a place name but no
// coordinates.
struct TAafPlaceAnswer {
  bool PlaceFound = false;  // the database knows the place: the fields below hold it
  std::string Name;
  std::string Country;
  double Longitude = 0.0;
  double Latitude = 0.0;
  // The zone in force at the place on the record's date. Set into the
  // horoscope's time whatever the answer; empty and 0 when no zone is known.
  std::string ZoneName;
  double ZoneOffset = 0.0;
  // A country field that reads two ways, with the place found both ways
  // ("IN": India and Indiana): how it was read and the other reading, as the
  // user is told ("Indien", "Indiana (USA)"); both empty otherwise.
  std::string Reading;
  std::string OtherReading;
  // The clocks at the place skipped the record's clock time or showed it
  // twice: the zone is the one in force before the change.
  bool ClockTimeAmbiguous = false;
  // The name fits several places of the country, far apart, or only the
  // beginning of a place's name: the place taken as the user is told
  // ("Frankfurt am Main (D)", "Springfield (Missouri, USA)"); empty
  // otherwise.
  std::string Guess;
};

class IAafPlaceLookup {
 public:
  virtual ~IAafPlaceLookup() = default;
  // name: the place name of the record (at most 20 characters), country: its
  // country code (may be empty), time: the record's local date and hour.
  virtual TAafPlaceAnswer LookUpPlace(const std::string& name, const std::string& country,
                                      const CTime& time) = 0;
  // The zone in force at a record's coordinates on its date, for a record
  // that gives coordinates but no zone; the place is known by its name near
  // the coordinates or by the coordinates alone. Only the zone fields of the
  // answer are set; an empty zone name when the database knows no place
  // there.
  virtual TAafPlaceAnswer ZoneAtCoordinates(const std::string& /*name*/, const std::string& /*country*/,
                                            double /*longitude*/, double /*latitude*/, const CTime& /*time*/) {
    return {};
  }
  // The zone in force at a place (its name near the coordinates, else the
  // atlas's place nearest to them) at a moment (Julian day, UT): the zone of
  // a birth that a data record keeps as a moment only. Only the zone fields
  // of the answer are set; an empty zone name when nobody knows one there.
  virtual TAafPlaceAnswer ZoneAtMoment(const std::string& /*name*/, const std::string& /*country*/,
                                       double /*longitude*/, double /*latitude*/, double /*jdUT*/) {
    return {};
  }
};

// The installed look-up; nullptr (no place found, no zone) until the program
// installs one. The caller keeps ownership and installs nullptr before it
// frees its object.
IAafPlaceLookup* AafPlaceLookup();

// The moment of a time read from an exchange record: the day number is
// written to five decimals (0.43 s), the clock time to the second; where the
// date, clock time and zone give the day number within the rounding of its
// text, they give the moment, else the day number does (keeping the local
// date and hour). offset: the record's zone, when it gives one.
void SetAafMoment(CEphTime& time, bool clockKnown, const TAafValue& dayNumber, bool zoneGiven, double offset);

void SetAafPlaceLookup(IAafPlaceLookup* lookup);

// The zone of a birth that a record keeps without it, from the atlas's zone
// history of the place at the birth's moment; the moment stays. A birth
// without an offset of its own (a data record keeps a moment only) takes
// the zone and shows its clock time; one with an offset takes the zone's
// name where that zone has this offset. Nothing changes where the atlas
// knows no zone there.
void TakeBirthZoneOfPlace(CEphTime& birth, const COrt& place, bool offsetKnown);

// The date of a data line of an exchange record as the chart takes it. A
// date the calendar does not have (29.2.1900, 31.4., the year 0, which the
// historical count lacks) is read as the day it counts to (1.3.1900, 1.5.,
// the year -1): the chart shows the day it is computed for, and the opening
// of the file names the record with both dates.
struct TAafDate {
  bool Read = false;  // the text is a date; the fields below hold it
  int Day = 1, Month = 1, Year = 1900;
  std::uint8_t Calendar = 0;
  // The text as written, when it names a day the calendar lacks.
  std::string Impossible;
};
TAafDate ReadAafDate(const std::string& text);

// Collects, while it lives, every value of a value line that a write of an
// exchange record had to change: a comma inside a name, a place, a country
// or an index code would part the value in two, and is written as ";". The
// texts as written, in the order met.
class TAafCommaWatch {
 public:
  TAafCommaWatch();
  ~TAafCommaWatch();
  TAafCommaWatch(const TAafCommaWatch&) = delete;
  TAafCommaWatch& operator=(const TAafCommaWatch&) = delete;
  const std::vector<std::string>& Changed() const { return changed_; }

 private:
  std::vector<std::string> changed_;
  std::vector<std::string>* outer_;
};
