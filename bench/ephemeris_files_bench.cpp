// Reading and interpolating the tabulated outer planets, Chiron and the
// asteroids, as the ephemeris and the event searches call them.
#include <benchmark/benchmark.h>

#include <random>

#include "calc/astro/ephemeris_files.h"
#include "calc/astro/minor_bodies.h"

namespace {

constexpr double kEpoch = 2433282.0;

// Interpolation only: every date lies in the window already read.
void BM_OuterPlanetWithinWindow(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  double v[6];
  double t = 2451540.5 - kEpoch;
  for (auto _ : state) {
    ReadOuterPlanets(code, t, v[0], v[1], v[2], v[3], v[4], v[5]);
    benchmark::DoNotOptimize(v[0]);
    t += 1e-3;
    if (t > 2451600.0 - kEpoch) t = 2451540.5 - kEpoch;
  }
}
BENCHMARK(BM_OuterPlanetWithinWindow)->Arg(6)->Arg(10)->Arg(19);

// A search stepping one day at a time through a century: a new window of
// six records every 80 days.
void BM_OuterPlanetDailySteps(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  double v[6];
  double t = 2415020.5 - kEpoch;
  for (auto _ : state) {
    ReadOuterPlanets(code, t, v[0], v[1], v[2], v[3], v[4], v[5]);
    benchmark::DoNotOptimize(v[0]);
    t += 1.0;
    if (t > 2451545.0 - kEpoch) t = 2415020.5 - kEpoch;
  }
}
BENCHMARK(BM_OuterPlanetDailySteps)->Arg(6)->Arg(19);

// Unrelated dates across 1000 years: every call reads a new window, and
// most calls open another block file.
void BM_OuterPlanetRandomDates(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jd(2100000.0, 2600000.0);
  double v[6];
  for (auto _ : state) {
    ReadOuterPlanets(code, jd(rng) - kEpoch, v[0], v[1], v[2], v[3], v[4], v[5]);
    benchmark::DoNotOptimize(v[0]);
  }
}
BENCHMARK(BM_OuterPlanetRandomDates)->Arg(6)->Arg(19);

void BM_AsteroidDailySteps(benchmark::State& state) {
  double v[6];
  double jd = 2415020.5;
  for (auto _ : state) {
    CalcAsteroid(20, jd, v[0], v[1], v[2], v[3], v[4], v[5]);
    benchmark::DoNotOptimize(v[0]);
    jd += 1.0;
    if (jd > 2451545.0) jd = 2415020.5;
  }
}
BENCHMARK(BM_AsteroidDailySteps);

}  // namespace
