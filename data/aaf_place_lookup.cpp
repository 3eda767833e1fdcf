#include "data/aaf_place_lookup.h"

#include "calc/horoscope_services.h"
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
  places.LookupPlaceInCountry(searched, country, '=');
  const COrt& found = places.FoundPlace;
  const std::string asked = TrimBlanksRight(MakePlaceKey(name, {}));
  const bool sameName = !asked.empty() && MakePlaceKey(found.GetName(), {}).rfind(asked, 0) == 0;
  const bool sameCountry = country.empty() || CountryOf(found.CountryCode) == CountryOf(country);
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
  query.jdUT = time.GetJulianDay();
  query.civilYear = DecodeDateCode(time.GetDateCode()).Year;
  query.clockCountry = HoroscopeSettings().ClockPlace().CountryCode;
  std::string text;
  places.ZoneAtPlaceAndDate(text, answer.ZoneName, answer.ZoneOffset, query);
  return answer;
}
