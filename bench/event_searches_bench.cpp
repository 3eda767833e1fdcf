// The calendar of an event list: every lunar phase and eclipse of a century,
// asked day by day as the list does (the eclipse first, the phase when there
// is no eclipse).
#include <benchmark/benchmark.h>

#include "calc/astro/event_searches.h"

namespace {

constexpr double kJan1950 = 2433282.5;
constexpr double kDaysPerCentury = 36525;

void BM_PhasesAndEclipsesOfACentury(benchmark::State& state) {
  const double step = static_cast<double>(state.range(0));
  int phases = 0, eclipses = 0;
  for (auto _ : state) {
    phases = eclipses = 0;
    for (double start = kJan1950; start < kJan1950 + kDaysPerCentury; start += step) {
      double moment, sun, moon;
      int kind, phase;
      if (FindEclipse(start, start + step, moment, sun, moon, kind))
        ++eclipses;
      else if (FindLunarPhase(start, start + step, moment, sun, moon, phase))
        ++phases;
    }
    benchmark::DoNotOptimize(phases);
  }
  state.counters["phases"] = phases;
  state.counters["eclipses"] = eclipses;
}
BENCHMARK(BM_PhasesAndEclipsesOfACentury)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
