#include "data/aaf_place_lookup.h"

#include "calc/horoscope_services.h"
#include "data/country_codes.h"
#include "core/data_dirs.h"
#include "core/text_services.h"
#include "data/time_zones.h"

#include <memory>

namespace {

// The first four characters of a country code, blanks and case aside.
std::string CountryOf(const std::string& code)
{
  std::string c = NormalizeText(code, kNormTrimLeft | kNormTrimRight | kNormUpper);
  return c.size() > 4 ? c.substr(0, 4) : c;
}

// How far from the coordinates of a record without a zone an atlas place
// may lie to lend its zone: a village the atlas lacks takes the zone of the
// town next to it, a point at sea none.
constexpr double kNearbyMinutes = 30.0;

// The zone of a record's clock time (its local date and hour) at the place
// whose zone reference the database holds. Where the clocks skipped that
// time or showed it twice, the zone in force before the change, on either
// side of Greenwich: the clocks still showed that zone when they came to it.
void TakeZoneOfClockTime(COrtSet& places, const TZoneQuery& query, const CTime& time, double longitude,
                         TAafPlaceAnswer& answer)
{
  const double localJd = time.GetJulianDay() - time.GetZoneOffset() / 24.0;
  // Before the first zone of the country the clocks kept the place's own
  // mean time.
  const TClockReadings readings = ReadClockTime(places, query, localJd, -longitude / 15.0);
  if (readings.readings.empty())
    return;
  answer.ZoneName = readings.readings.front().zoneName;
  answer.ZoneOffset = readings.readings.front().offset;
  answer.ClockTimeAmbiguous =
      readings.kind == TClockTimeKind::Skipped || readings.kind == TClockTimeKind::Twice;
}

// The place of the name in the country (and state) of one reading, into
// places.FoundPlace; false when the database has none. A place counts only
// when its name begins with the name asked for and its country agrees. Of
// the places of that name in the country the first of the state is taken;
// a place of the user's own file, which names no state, passes.
bool FindPlace(COrtSet& places, const std::string& name, const TCountryReading& reading,
               const TCountryNames& names)
{
  std::string searched = name;
  places.LookupPlaceInCountry(searched, reading.Country, '=');
  const std::string asked = TrimBlanksRight(MakePlaceKey(name, {}));
  if (asked.empty()) return false;
  // The places of one name and country follow each other in the database.
  for (int step = 0; step < 200; ++step) {
    const COrt& found = places.FoundPlace;
    if (MakePlaceKey(found.GetName(), {}).rfind(asked, 0) != 0) return false;
    const bool sameCountry = reading.Country.empty() || CountryOf(found.CountryCode) == CountryOf(reading.Country);
    if (!sameCountry && step == 0) return false;
    if (sameCountry &&
        (reading.State.empty() || places.PlaceSource == TPlaceSource::User ||
         names.StateAt(CountryOf(found.CountryCode), found.GetLongitude(), found.GetLatitude()) == reading.State))
      return true;
    if (reading.State.empty()) return false;
    searched = found.GetName();
    if (!places.LookupPlace(searched, '>')) return false;
  }
  return false;
}

// How the message names a reading: "Indien", "Indiana (USA)".
std::string ReadingText(const TCountryReading& reading, const TCountryNames& names)
{
  if (reading.State.empty()) return names.CountryName(reading.Country);
  return names.StateName(reading.Country, reading.State) + " (" + reading.Country + ")";
}

}  // namespace

TAafPlaceLookup::TAafPlaceLookup(TDataPathResolver paths) : m_paths(std::move(paths)) {}

TAafPlaceAnswer TAafPlaceLookup::LookUpPlace(const std::string& name, const std::string& country,
                                             const CTime& time)
{
  TAafPlaceAnswer answer;
  const TCountryNames& names =
      TCountryNames::Of(m_paths ? m_paths(kFileCountries) : DataFilePath(kFileCountries));
  std::vector<TCountryReading> readings = CountryReadings(country, names);
  if (readings.empty()) readings.push_back({});
  // The database object lives only for this one look-up. A field read two
  // ways ("IN": India or Indiana) is looked up both ways; where the place is
  // found in only one, that one holds; where in both, the country, and the
  // other reading is told.
  std::unique_ptr<COrtSet> found;
  size_t foundReading = 0;
  for (size_t i = 0; i < readings.size(); ++i) {
    auto places = std::make_unique<COrtSet>(m_paths);
    if (!FindPlace(*places, name, readings[i], names)) continue;
    if (!found) {
      found = std::move(places);
      foundReading = i;
    } else {
      answer.OtherReading = ReadingText(readings[i], names);
      answer.Reading = ReadingText(readings[foundReading], names);
      break;
    }
  }
  if (!found) return answer;
  COrtSet& places = *found;
  const COrt& place = places.FoundPlace;

  answer.PlaceFound = true;
  answer.Name = place.GetName();
  answer.Country = TrimBlanksRight(place.CountryCode);
  answer.Longitude = place.GetLongitude();
  answer.Latitude = place.GetLatitude();

  TZoneQuery query;
  query.placeName = answer.Name;
  query.country = answer.Country;
  query.longitude = answer.Longitude;
  query.latitude = answer.Latitude;
  query.placeKnown = true;
  query.civilYear = DecodeDateCode(time.GetDateCode()).Year;
  query.clockCountry = HoroscopeSettings().ClockPlace().CountryCode;

  TakeZoneOfClockTime(places, query, time, answer.Longitude, answer);
  return answer;
}

TAafPlaceAnswer TAafPlaceLookup::ZoneAtCoordinates(const std::string& name, const std::string& country,
                                                   double longitude, double latitude, const CTime& time)
{
  TAafPlaceAnswer answer;
  COrtSet places(m_paths);
  TZoneQuery query;
  query.placeName = name;
  query.country = country;
  query.longitude = longitude;
  query.latitude = latitude;
  query.placeKnown = true;
  query.civilYear = DecodeDateCode(time.GetDateCode()).Year;
  query.clockCountry = HoroscopeSettings().ClockPlace().CountryCode;
  // The place of that name near the coordinates, else the atlas's place
  // nearest to them, in the record's country when it names one.
  places.FindAtlasZoneRef(query);
  if (places.ZoneRef <= 0)
    places.ZoneRef = places.NearestAtlasZoneRef(longitude, latitude, kNearbyMinutes, AtlasCountryCode(country));
  if (places.ZoneRef <= 0)
    return answer;
  TakeZoneOfClockTime(places, query, time, longitude, answer);
  return answer;
}
