// A chart asks the ephemeris for some twenty bodies; event searches and the
// daily-position lists call it thousands of times in a row. Every iteration
// moves the moment on, so the caches of the elements of date, the Earth and
// the Moon do not hide the work.
#include <benchmark/benchmark.h>

#include "calc/astro/ephemeris.h"
#include "calc/astro/minor_bodies.h"

namespace {

constexpr int kGeocentric = kMoonMotion;  // as the horoscope points call it
constexpr int kChartCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 19};
constexpr int kAsteroids[] = {20, 21, 22, 23};
constexpr double kStart = 2451545.0;  // 2000 January 1.5

void BM_CalcPlanetOneBody(benchmark::State& state) {
  const int code = int(state.range(0));
  double jd = kStart;
  double lon, speed, lat, dist;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CalcPlanet(code, kGeocentric, jd, lon, speed, lat, dist));
    jd += 0.37;
  }
}
BENCHMARK(BM_CalcPlanetOneBody)->DenseRange(1, 11)->Arg(14)->Arg(15)->Arg(16)->Arg(19);

// The asteroids come from their own file reader (heliocentric).
void BM_CalcAsteroid(benchmark::State& state) {
  const int code = int(state.range(0));
  double jd = kStart;
  double lon, dist, lat, rate, dr, dz;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CalcAsteroid(code, jd, lon, dist, lat, rate, dr, dz));
    jd += 0.37;
  }
}
BENCHMARK(BM_CalcAsteroid)->DenseRange(20, 23);

void FullSet(double jd) {
  double lon, speed, lat, dist, dr, dz;
  for (int code : kChartCodes) benchmark::DoNotOptimize(CalcPlanet(code, kGeocentric, jd, lon, speed, lat, dist));
  for (int code : kAsteroids) benchmark::DoNotOptimize(CalcAsteroid(code, jd, lon, dist, lat, speed, dr, dz));
}

// One chart's positions: codes 1-11, 14-16, 19 and the four asteroids.
void BM_FullSetOneMoment(benchmark::State& state) {
  double jd = kStart;
  for (auto _ : state) {
    FullSet(jd);
    jd += 0.37;
  }
}
BENCHMARK(BM_FullSetOneMoment);

// A year of daily positions of every body.
void BM_YearOfDailyPositions(benchmark::State& state) {
  for (auto _ : state) {
    for (int day = 0; day < 365; ++day) FullSet(kStart + day);
  }
}
BENCHMARK(BM_YearOfDailyPositions)->Unit(benchmark::kMillisecond);

}  // namespace
