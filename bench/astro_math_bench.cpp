// The folding and trigonometry run hundreds of times per chart and per step
// of every event search; the house formulas once per cusp.
#include "core/astro_math.h"

#include <benchmark/benchmark.h>

static void BM_Norm360(benchmark::State& state)
{
  double x = -1234.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Norm360(x));
    x += 17.25;
  }
}
BENCHMARK(BM_Norm360);

static void BM_SinDeg(benchmark::State& state)
{
  double x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SinDeg(x));
    x += 1.5;
  }
}
BENCHMARK(BM_SinDeg);

static void BM_CuspFromPole(benchmark::State& state)
{
  double h = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CuspFromPole(h, 23.44, 41.5));
    h = Norm360(h + 7.3);
  }
}
BENCHMARK(BM_CuspFromPole);

static void BM_EclipticToHorizon(benchmark::State& state)
{
  double lon = 0, az, alt;
  for (auto _ : state) {
    EclipticToHorizon(lon, 1.2, 1, 123.4, 48.1, 0.2, az, alt);
    benchmark::DoNotOptimize(az);
    lon = Norm360(lon + 11.1);
  }
}
BENCHMARK(BM_EclipticToHorizon);
