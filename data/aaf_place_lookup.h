#pragma once
// The place database behind the AAF reader: a record that names a place but
// carries no coordinates gets them, and the zone in force there on its date,
// from the atlas and the user place file.

#include "calc/horoscope_exchange.h"
#include "data/country_codes.h"
#include "data/place_db.h"

#include <chrono>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TAafPlaceLookup : public IAafPlaceLookup
{
public:
  // paths: the data files by id; empty takes the data-file table of the
  // settings.
  explicit TAafPlaceLookup(TDataPathResolver paths = {});

  ~TAafPlaceLookup() override;

  // The places of the atlas and of the user place file in the country (and
  // state) asked for whose name is the name asked for (compared by place
  // key, so case, accents and "ss" for "ß" do not count) or it followed by
  // a qualifier ("Frankfurt am Main", "Frankfurt (Oder)", "New York City");
  // else whose name begins with it ("Bad Salzuflen" for "Bad"). Of several
  // the largest is taken; the answer's Guess names it when others of the
  // name or of it with a qualifier lie elsewhere (without a country, when
  // any other place fits, one whose name begins with it too), or when only
  // a beginning of a name fits. A neighbour of
  // another name never lends its coordinates to the record. The country may
  // be written in the conventions of other programs, or named, in German or
  // English, or given by a state or province (CountryReadings); a field
  // that reads two ways is looked up both ways, and the answer tells both
  // where both find the place. A place of the user's file, which names no
  // state, passes any state; its zone is that of the atlas's place of its
  // name there, else of the atlas's place nearest to it.
  TAafPlaceAnswer LookUpPlace(const std::string& name, const std::string& country,
                              const CTime& time) override;
  TAafPlaceAnswer ZoneAtCoordinates(const std::string& name, const std::string& country, double longitude,
                                    double latitude, const CTime& time) override;
  TAafPlaceAnswer ZoneAtMoment(const std::string& name, const std::string& country, double longitude,
                               double latitude, double jdUT) override;

private:
  struct TKeyed
  {
    std::string key;  // the name's part of the place key
    TPlaceEntry place;
  };
  // A place found for a name and a country field, without its zone.
  struct TFound
  {
    bool found = false;
    TAafPlaceAnswer answer;
    int32_t zoneRef = -1;
  };

  // Reads the atlas and the user place file again when they changed.
  void Refresh();
  COrtSet& Zones();
  // The zone reference of the atlas's place of the name near a point; 0
  // when none lies within 10 arc minutes.
  int32_t AtlasZoneOfName(const std::string& name, double longitude, double latitude) const;
  bool Choose(const std::string& name, const TCountryReading& reading, const TCountryNames& names,
              TFound& found);

  TDataPathResolver m_paths;
  std::vector<TKeyed> m_atlas;
  std::vector<TKeyed> m_user;
  std::string m_atlasStamp;
  std::string m_userStamp;
  std::chrono::steady_clock::time_point m_checked;
  std::map<std::pair<std::string, std::string>, TFound> m_found;
  // The atlas zone of a place given by name, country and coordinates; 0
  // where the atlas has no place there.
  int32_t ZoneRefNear(const std::string& name, const std::string& country, double longitude, double latitude);
  // The atlas zone of a place by name, country and coordinates, once found.
  std::map<std::tuple<std::string, std::string, double, double>, int32_t> m_zoneRefs;
  // The zone files, read once for all look-ups.
  std::unique_ptr<COrtSet> m_zones;
};
