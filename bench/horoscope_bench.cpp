// A radix horoscope from a fresh object: every point of the planet table and
// the houses, as the data-entry dialog computes it for a new chart.
#include <benchmark/benchmark.h>

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"

static void BM_RadixEveryPointAndHouses(benchmark::State& state) {
  TDefaultHoroscopeSettings settings;
  settings.Selection.fill(true);
  SetHoroscopeSettings(&settings);
  double jd = 2446636.0497;
  for (auto _ : state) {
    THorBasis h(0);
    h.Clear();
    h.GetOrt().SetLongitude(11.5755);
    h.GetOrt().SetLatitude(48.1372);
    h.GetTime().SetJulianDay(jd);
    h.PlanetObject(39);
    double sum = 0;
    for (int p = 0; p < 40; ++p) sum += h.PlanetLongitude(p);
    for (int c = 1; c <= 12; ++c) sum += h.HouseCusp(c);
    benchmark::DoNotOptimize(sum);
    // A new moment every time, so the ephemeris caches do not serve it.
    jd += 1.37;
  }
  SetHoroscopeSettings(nullptr);
}
BENCHMARK(BM_RadixEveryPointAndHouses)->Unit(benchmark::kMicrosecond);
