#include "data/aaf_place_lookup.h"

#include "calc/horoscope_services.h"
#include "data/country_codes.h"
#include "core/data_dirs.h"
#include "core/text_services.h"
#include "data/time_zones.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <tuple>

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

// A place of the same name within this many arc minutes is the same place
// (the database's rule for a user's place beside an atlas entry): the
// districts of a city that the atlas lists under its name leave no choice.
constexpr double kSamePlaceMinutes = 10.0;

bool SamePlace(const TPlaceEntry& a, const TPlaceEntry& b)
{
  const double dLon = (a.longitude - b.longitude) * 60;
  const double dLat = (a.latitude - b.latitude) * 60;
  return dLon * dLon + dLat * dLat < kSamePlaceMinutes * kSamePlaceMinutes;
}

// The first of the places whose key begins with the name asked for.
template <class It>
It FirstOfName(It first, It last, const std::string& asked)
{
  return std::lower_bound(first, last, asked, [](const auto& p, const std::string& a) { return p.key < a; });
}

// How the message names a reading: "Indien", "Indiana (USA)".
std::string ReadingText(const TCountryReading& reading, const TCountryNames& names)
{
  if (reading.State.empty()) return names.CountryName(reading.Country);
  return names.StateName(reading.Country, reading.State) + " (" + reading.Country + ")";
}

}  // namespace

TAafPlaceLookup::TAafPlaceLookup(TDataPathResolver paths) : m_paths(std::move(paths)) {}

TAafPlaceLookup::~TAafPlaceLookup() = default;

COrtSet& TAafPlaceLookup::Zones()
{
  if (!m_zones) m_zones = std::make_unique<COrtSet>(m_paths);
  return *m_zones;
}

namespace {

// What tells that a file changed: its size and the time of its last write.
std::string FileStamp(const std::string& path)
{
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  const auto written = std::filesystem::last_write_time(path, ec);
  return path + "|" + std::to_string(size) + "|" + std::to_string(written.time_since_epoch().count());
}

}  // namespace

int32_t TAafPlaceLookup::AtlasZoneOfName(const std::string& name, double longitude, double latitude) const
{
  // As the database finds the zone of a place: an atlas entry whose key
  // agrees in its first 10 characters, within 10 arc minutes.
  const std::string key = MakePlaceKey(TrimBlanksRight(name), {}).substr(0, 10);
  TPlaceEntry at;
  at.longitude = longitude;
  at.latitude = latitude;
  for (auto it = FirstOfName(m_atlas.begin(), m_atlas.end(), key);
       it != m_atlas.end() && it->key.compare(0, key.size(), key) == 0; ++it)
    if (SamePlace(it->place, at)) return it->place.zoneRef;
  return 0;
}

void TAafPlaceLookup::Refresh()
{
  auto pathOf = [this](int id) { return m_paths ? m_paths(id) : DataFilePath(static_cast<int16_t>(id)); };
  auto keyed = [](std::vector<TPlaceEntry> places) {
    std::vector<TKeyed> out;
    out.reserve(places.size());
    for (TPlaceEntry& p : places) out.push_back({MakePlaceKey(p.name, {}).substr(0, 20), std::move(p)});
    // The atlas's places of one name stand by size; the order among them
    // is kept.
    std::stable_sort(out.begin(), out.end(), [](const TKeyed& a, const TKeyed& b) { return a.key < b.key; });
    return out;
  };
  // The atlas is read once; the user's file, to which the entry dialog adds
  // places, is looked at again after a second.
  const auto now = std::chrono::steady_clock::now();
  if (!m_atlasStamp.empty() && now - m_checked < std::chrono::seconds(1)) return;
  m_checked = now;
  const std::string atlasStamp = m_atlasStamp.empty() ? FileStamp(pathOf(kFileAtlas)) : m_atlasStamp;
  const std::string userStamp = FileStamp(pathOf(kFileUserPlaces));
  if (atlasStamp == m_atlasStamp && userStamp == m_userStamp) return;
  m_found.clear();
  m_zoneRefs.clear();
  COrtSet places(m_paths);
  if (atlasStamp != m_atlasStamp) m_atlas = keyed(places.AtlasPlaces());
  if (userStamp != m_userStamp) m_user = keyed(places.UserPlaces());
  m_atlasStamp = atlasStamp;
  m_userStamp = userStamp;
}

// The place of the name in the country (and state) of one reading; false
// when the database has none.
bool TAafPlaceLookup::Choose(const std::string& name, const TCountryReading& reading, const TCountryNames& names,
                             TFound& found)
{
  const std::string asked = KeyWithoutBlanks(MakePlaceKey(name, {}).substr(0, 20));
  if (asked.empty()) return false;
  struct TCandidate
  {
    const TPlaceEntry* place;
    TNameRest rest;
  };
  std::vector<TCandidate> candidates;
  for (const std::vector<TKeyed>* list : {&m_atlas, &m_user}) {
    for (auto it = FirstOfName(list->begin(), list->end(), asked);
         it != list->end() && it->key.compare(0, asked.size(), asked) == 0; ++it) {
      const TPlaceEntry& p = it->place;
      if (!reading.Country.empty() && CountryOf(p.country) != CountryOf(reading.Country)) continue;
      if (!reading.State.empty() && !p.user && names.StateAt(p.country, p.longitude, p.latitude) != reading.State)
        continue;
      // A place of the user's beside the atlas's place of its name is that
      // place.
      if (p.user && std::any_of(candidates.begin(), candidates.end(), [&](const TCandidate& c) {
            return !c.place->user && SamePlace(*c.place, p) &&
                   MakePlaceKey(c.place->name, {}).substr(0, 20) == it->key;
          }))
        continue;
      candidates.push_back({&p, RestOfPlaceName(it->key.substr(asked.size()))});
    }
  }
  if (candidates.empty()) return false;
  // The name as written and the name with a qualifier alike before a mere
  // beginning ("Halle (Saale)" before the smaller places called "Halle");
  // of these the largest; of equal ones the one whose name tells more (the
  // atlas may give a city under both), else the first.
  const auto rank = [](const TCandidate& c) {
    return std::make_tuple(c.rest != TNameRest::Longer, c.place->size == 255 ? -1 : int(c.place->size),
                           NameRank(c.rest));
  };
  const TCandidate* best = &candidates.front();
  for (const TCandidate& c : candidates)
    if (rank(c) > rank(*best)) best = &c;
  const TPlaceEntry& place = *best->place;
  // Without a country any other place that the name fits makes the place
  // a guess, the place whose name merely begins with it too ("Saint
  // Petersburg" beside "Saint Peters"); with one, a place of the name or of
  // the name with a qualifier elsewhere in it.
  const bool otherPlace = std::any_of(candidates.begin(), candidates.end(), [&](const TCandidate& c) {
    return (reading.Country.empty() || c.rest != TNameRest::Longer) && !SamePlace(*c.place, place);
  });

  TAafPlaceAnswer& answer = found.answer;
  answer.PlaceFound = true;
  answer.Name = place.name;
  answer.Country = place.country;
  answer.Longitude = place.longitude;
  answer.Latitude = place.latitude;
  if (best->rest == TNameRest::Longer || otherPlace) {
    const std::string state = place.user ? std::string() : names.StateAt(place.country, place.longitude, place.latitude);
    answer.Guess = place.name + " (" + (state.empty() ? "" : names.StateName(place.country, state) + ", ") +
                   place.country + ")";
  }
  found.zoneRef = place.zoneRef;
  if (place.user) {
    // The zone of the atlas's place of the name there, else of the atlas's
    // place nearest to it.
    found.zoneRef = AtlasZoneOfName(place.name, place.longitude, place.latitude);
    if (found.zoneRef <= 0)
      found.zoneRef = Zones().NearestAtlasZoneRef(place.longitude, place.latitude, kNearbyMinutes,
                                                  AtlasCountryCode(place.country));
    if (found.zoneRef <= 0) found.zoneRef = -1;
  }
  found.found = true;
  return true;
}

TAafPlaceAnswer TAafPlaceLookup::LookUpPlace(const std::string& name, const std::string& country,
                                             const CTime& time)
{
  Refresh();
  auto [cached, added] = m_found.try_emplace({name, country});
  TFound& found = cached->second;
  if (added) {
    const TCountryNames& names =
        TCountryNames::Of(m_paths ? m_paths(kFileCountries) : DataFilePath(kFileCountries));
    std::vector<TCountryReading> readings = CountryReadings(country, names);
    if (readings.empty()) readings.push_back({});
    // A field read two ways ("IN": India or Indiana) is looked up both
    // ways; where the place is found in only one, that one holds; where in
    // both, the country, and the other reading is told.
    size_t foundReading = 0;
    for (size_t i = 0; i < readings.size(); ++i) {
      TFound tried;
      if (!Choose(name, readings[i], names, tried)) continue;
      if (!found.found) {
        found = tried;
        foundReading = i;
      } else {
        found.answer.OtherReading = ReadingText(readings[i], names);
        found.answer.Reading = ReadingText(readings[foundReading], names);
        break;
      }
    }
  }
  TAafPlaceAnswer answer = found.answer;
  if (!found.found) return answer;

  TZoneQuery query;
  query.placeName = answer.Name;
  query.country = answer.Country;
  query.longitude = answer.Longitude;
  query.latitude = answer.Latitude;
  query.placeKnown = true;
  query.civilYear = DecodeDateCode(time.GetDateCode()).Year;
  query.clockCountry = HoroscopeSettings().ClockPlace().CountryCode;
  COrtSet& zones = Zones();
  zones.ZoneRef = found.zoneRef;
  TakeZoneOfClockTime(zones, query, time, answer.Longitude, answer);
  return answer;
}

namespace {

// The zone search's question for a place that a record gives by name and
// coordinates.
TZoneQuery PlaceQuery(const std::string& name, const std::string& country, double longitude, double latitude)
{
  TZoneQuery query;
  query.placeName = name;
  query.country = country;
  query.longitude = longitude;
  query.latitude = latitude;
  query.placeKnown = true;
  return query;
}

}  // namespace

int32_t TAafPlaceLookup::ZoneRefNear(const std::string& name, const std::string& country, double longitude,
                                     double latitude)
{
  // The place of that name near the coordinates, else the atlas's place
  // nearest to them, in the record's country when it names one. A file
  // window draws many records of the same few places.
  Refresh();
  auto [ref, added] = m_zoneRefs.try_emplace({name, country, longitude, latitude}, 0);
  if (added) {
    ref->second = AtlasZoneOfName(name, longitude, latitude);
    if (ref->second <= 0)
      ref->second = Zones().NearestAtlasZoneRef(longitude, latitude, kNearbyMinutes, AtlasCountryCode(country));
  }
  return ref->second;
}

TAafPlaceAnswer TAafPlaceLookup::ZoneAtMoment(const std::string& name, const std::string& country,
                                              double longitude, double latitude, double jdUT)
{
  TAafPlaceAnswer answer;
  COrtSet& places = Zones();
  places.ZoneRef = ZoneRefNear(name, country, longitude, latitude);
  if (places.ZoneRef <= 0)
    return answer;
  TZoneQuery query = PlaceQuery(name, country, longitude, latitude);
  query.jdUT = jdUT;
  std::string text;
  places.ZoneAtPlaceAndDate(text, answer.ZoneName, answer.ZoneOffset, query);
  return answer;
}

TAafPlaceAnswer TAafPlaceLookup::ZoneAtCoordinates(const std::string& name, const std::string& country,
                                                   double longitude, double latitude, const CTime& time)
{
  TAafPlaceAnswer answer;
  COrtSet& places = Zones();
  TZoneQuery query = PlaceQuery(name, country, longitude, latitude);
  query.civilYear = DecodeDateCode(time.GetDateCode()).Year;
  query.clockCountry = HoroscopeSettings().ClockPlace().CountryCode;
  places.ZoneRef = ZoneRefNear(name, country, longitude, latitude);
  if (places.ZoneRef <= 0)
    return answer;
  TakeZoneOfClockTime(places, query, time, longitude, answer);
  return answer;
}
