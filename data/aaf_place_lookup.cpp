#include "data/aaf_place_lookup.h"

#include "calc/horoscope_services.h"
#include "data/country_codes.h"
#include "core/text_services.h"

namespace {

// The first four characters of a country code, blanks and case aside.
std::string CountryOf(const std::string& code)
{
  std::string c = NormalizeText(code, kNormTrimLeft | kNormTrimRight | kNormUpper);
  return c.size() > 4 ? c.substr(0, 4) : c;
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

  // The record gives the local time; the zone table is kept in Universal
  // Time. The zone is the one in force at the moment that the local time
  // names in that very zone: found from the local time taken as UT, then
  // checked at the moment it gives.
  struct TZone
  {
    std::string name;
    double offset = 0;
  };
  const double localJd = time.GetJulianDay() - time.GetZoneOffset() / 24.0;
  auto zoneAt = [&](double jdUt) {
    TZone z;
    std::string text;
    query.jdUT = jdUt;
    places.ZoneAtPlaceAndDate(text, z.name, z.offset, query);
    // Before the first zone of the country the clocks kept the place's own
    // mean time.
    if (IsLocalTimeZoneName(z.name))
      z.offset = -answer.Longitude / 15.0;
    return z;
  };
  const TZone guess = zoneAt(localJd);
  TZone zone = zoneAt(localJd + guess.offset / 24.0);
  if (zone.name != guess.name || zone.offset != guess.offset) {
    const TZone check = zoneAt(localJd + zone.offset / 24.0);
    // A local time that the change of zone skipped takes the zone in force
    // before the change, as the clocks still showed it.
    if (check.name != zone.name || check.offset != zone.offset)
      zone = guess.offset < zone.offset ? zone : check;
  }
  answer.ZoneName = zone.name;
  answer.ZoneOffset = zone.offset;
  return answer;
}
