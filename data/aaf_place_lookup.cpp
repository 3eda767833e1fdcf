#include "data/aaf_place_lookup.h"

#include "calc/horoscope_services.h"
#include "data/country_codes.h"
#include "core/text_services.h"
#include "data/time_zones.h"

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

}  // namespace

TAafPlaceLookup::TAafPlaceLookup(TDataPathResolver paths) : m_paths(std::move(paths)) {}

TAafPlaceAnswer TAafPlaceLookup::LookUpPlace(const std::string& name, const std::string& country,
                                             const CTime& time)
{
  TAafPlaceAnswer answer;
  // The database object lives only for this one look-up.
  COrtSet places(m_paths);
  std::string searched = name;
  const std::string wanted = AtlasCountryCode(country);
  places.LookupPlaceInCountry(searched, wanted, '=');
  const COrt& found = places.FoundPlace;
  const std::string asked = TrimBlanksRight(MakePlaceKey(name, {}));
  const bool sameName = !asked.empty() && MakePlaceKey(found.GetName(), {}).rfind(asked, 0) == 0;
  const bool sameCountry = wanted.empty() || CountryOf(found.CountryCode) == CountryOf(wanted);
  if (!sameName || !sameCountry)
    return answer;

  answer.PlaceFound = true;
  answer.Name = found.GetName();
  answer.Country = TrimBlanksRight(found.CountryCode);
  answer.Longitude = found.GetLongitude();
  answer.Latitude = found.GetLatitude();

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
