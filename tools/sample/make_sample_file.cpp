// Writes the sample horoscope file BEISPIEL.DAT with the program's own file
// classes: invented persons, born at real places at invented moments. Each
// person is entered as a user enters one: the town taken from the atlas (its
// coordinates and country), the birth time as the clocks there showed it,
// and the zone in force there on that date from the atlas's zone history.
//
// Usage: make_sample_file <output file>
//   e.g. make_sample_file resources/horoscopes/BEISPIEL.DAT
// Runs with a private home folder so that no user settings are read.

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "core/parameter.h"
#include "data/aaf_place_lookup.h"
#include "data/hor_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct TPerson {
  const char* First;
  const char* Last;
  const char* Place;
  const char* Country;  // the atlas's country code
  int Year, Month, Day, Hour, Minute;  // civil time at the place
};

// Every person is invented; the places are real towns.
constexpr TPerson kPersons[] = {
    {"Anna", "Beispiel", "Wien", "A", 1962, 3, 14, 7, 25},
    {"Bernd", "Muster", "Hamburg", "D", 1955, 11, 2, 22, 40},
    {"Clara", "Probe", "Zürich", "CH", 1978, 6, 21, 12, 5},
    {"David", "Vorlage", "München", "D", 1984, 1, 9, 3, 50},
    {"Elisabeth", "Entwurf", "Graz", "A", 1949, 8, 30, 16, 15},
    {"Friedrich", "Schema", "Köln", "D", 1990, 12, 24, 19, 0},
    {"Gerda", "Muster", "Bern", "CH", 1971, 4, 1, 5, 33},
    {"Heinrich", "Beispiel", "Leipzig", "D", 2001, 9, 17, 10, 12},
};

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  QTemporaryDir home;
  ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
  ::setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit().constData(), 1);
  QCoreApplication app(argc, argv);

  CParameter settings;
  settings.Load();
  TParameterHoroscopeSettings horoscopeSettings(settings);
  SetHoroscopeSettings(&horoscopeSettings);

  const std::string name = argv[1];
  QFile::remove(QString::fromStdString(name));
  std::unique_ptr<CHorDatei> file = OpenHorDatei(name, 1);
  if (!file) {
    std::fprintf(stderr, "cannot create %s\n", name.c_str());
    return 1;
  }
  TAafPlaceLookup atlas;
  for (const TPerson& p : kPersons) {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames(p.First, p.Last);
    CEphTime& time = h->GetTime();
    time.SetDate(p.Day, p.Month, p.Year);
    time.SetLocalHour(p.Hour + p.Minute / 60.0);
    const TAafPlaceAnswer found = atlas.LookUpPlace(p.Place, p.Country, time);
    if (!found.PlaceFound || found.ZoneName.empty()) {
      std::fprintf(stderr, "the atlas lacks %s (%s) or its zone\n", p.Place, p.Country);
      return 1;
    }
    COrt& place = h->GetOrt();
    place.SetName(found.Name);
    place.CountryCode = found.Country;
    place.SetLongitude(found.Longitude);
    place.SetLatitude(found.Latitude);
    time.SetLMTLongitude(found.Longitude);
    time.SetZoneName(found.ZoneName);
    if (!time.IsLocalMeanTime()) time.SetZoneOffset(found.ZoneOffset);
    h->RecomputePlanets(255);
    std::printf("%-10s %-8s %02d.%02d.%d %02d:%02d %s (%+g h)\n", p.First, found.Name.c_str(), p.Day, p.Month, p.Year,
                p.Hour, p.Minute, found.ZoneName.c_str(), found.ZoneOffset);
    if (!file->Append(*h)) {
      std::fprintf(stderr, "cannot write %s %s\n", p.First, p.Last);
      return 1;
    }
  }
  const bool saved = file->QuerySave(true) != 2;
  file->Close(false);
  SetHoroscopeSettings(nullptr);
  return saved ? 0 : 1;
}
