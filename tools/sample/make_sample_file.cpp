// Writes the sample horoscope file BEISPIEL.DAT with the program's own file
// classes: invented persons, born at real places (public coordinates) at
// invented moments.
//
// Usage: make_sample_file <output file>
//   e.g. make_sample_file resources/horoscopes/BEISPIEL.DAT
// Runs with a private home folder so that no user settings are read.

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "core/parameter.h"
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
  double Longitude;  // east positive
  double Latitude;
  int Year, Month, Day, Hour, Minute;  // universal time
};

// Every person is invented; the places are real towns.
constexpr TPerson kPersons[] = {
    {"Anna", "Beispiel", "Wien", 16.3725, 48.2083, 1962, 3, 14, 7, 25},
    {"Bernd", "Muster", "Hamburg", 9.9937, 53.5511, 1955, 11, 2, 22, 40},
    {"Clara", "Probe", "Zürich", 8.5417, 47.3769, 1978, 6, 21, 12, 5},
    {"David", "Vorlage", "München", 11.5755, 48.1374, 1984, 1, 9, 3, 50},
    {"Elisabeth", "Entwurf", "Graz", 15.4395, 47.0707, 1949, 8, 30, 16, 15},
    {"Friedrich", "Schema", "Köln", 6.9603, 50.9375, 1990, 12, 24, 19, 0},
    {"Gerda", "Muster", "Bern", 7.4474, 46.9480, 1971, 4, 1, 5, 33},
    {"Heinrich", "Beispiel", "Leipzig", 12.3731, 51.3397, 2001, 9, 17, 10, 12},
};

// Julian day of a Gregorian date and universal time.
double JulianDay(int y, int m, int d, int hour, int minute)
{
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  const int a = y / 100;
  const int b = 2 - a + a / 4;
  return static_cast<int>(365.25 * (y + 4716)) + static_cast<int>(30.6001 * (m + 1)) + d + b - 1524.5 +
         (hour + minute / 60.0) / 24.0;
}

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
  for (const TPerson& p : kPersons) {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames(p.First, p.Last);
    h->GetOrt().SetName(p.Place);
    h->GetOrt().SetLongitude(p.Longitude);
    h->GetOrt().SetLatitude(p.Latitude);
    h->GetTime().SetJulianDay(JulianDay(p.Year, p.Month, p.Day, p.Hour, p.Minute));
    h->RecomputePlanets(255);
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
