#pragma once
// The place database behind the AAF reader: a record that names a place but
// carries no coordinates gets them, and the zone in force there on its date,
// from the atlas and the user place file.

#include "calc/horoscope_exchange.h"
#include "data/place_db.h"

class TAafPlaceLookup : public IAafPlaceLookup
{
public:
  // paths: the data files by id; empty takes the data-file table of the
  // settings.
  explicit TAafPlaceLookup(TDataPathResolver paths = {});

  // A place counts as found only when the name of the place the database
  // ends on begins with the name asked for (compared by place key, so
  // "New York" finds "New York City") and, when a country is given, the
  // country agrees: the browse of the database always ends on some place,
  // and a neighbour of another name must not lend its coordinates to the
  // record. The country may be written in the conventions of other
  // programs, or named, in German or English, or given by a state or
  // province (CountryReadings); a field that reads two ways is looked up
  // both ways, and the answer tells both where both find the place.
  TAafPlaceAnswer LookUpPlace(const std::string& name, const std::string& country,
                              const CTime& time) override;
  TAafPlaceAnswer ZoneAtCoordinates(const std::string& name, const std::string& country, double longitude,
                                    double latitude, const CTime& time) override;

private:
  TDataPathResolver m_paths;
};
