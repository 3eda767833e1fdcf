// The time search: a Jupiter formula whose zero lies about a year after
// the start, searched in birth-time mode on a radix (target: 100 ms).
// Jupiter turns direct at the end of December 2000 and retrograde again at
// the start of October 2001: the formula is 0 once in between, at the
// place Jupiter reaches 275 days after the start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_factory.h"
#include "formula/formel.h"
#include "formula/formula_entry.h"

namespace {

constexpr double kStart = 2451905.0;  // 27 December 2000, 12h UT
constexpr double kAhead = 275.0;

std::unique_ptr<THorBasis> Radix(double jd)
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->GetOrt().SetLongitude(11.5755);
  h->GetOrt().SetLatitude(48.1372);
  h->GetTime().SetJulianDay(jd);
  h->SetStored(1);
  return h;
}

void BM_SearchJupiterAYearAhead(benchmark::State& state)
{
  TDefaultHoroscopeSettings settings;
  SetHoroscopeSettings(&settings);
  char formula[64];
  std::snprintf(formula, sizeof formula, "JU - %.6f", Radix(kStart + kAhead)->PlanetLongitude(6));
  std::unique_ptr<THorBasis> h = Radix(kStart);
  bool found = false;
  for (auto _ : state) {
    h->GetBirthTime().SetJulianDay(kStart);
    found = SearchFormelTime(h.get(), nullptr, formula, 1);
    benchmark::DoNotOptimize(found);
  }
  if (!found) state.SkipWithError("not found");
  state.counters["evaluations"] = LastSearchEvaluations();
  state.counters["days"] = h->GetBirthTime().GetJulianDay() - kStart;
  FreeSharedFormel();
  SetHoroscopeSettings(nullptr);
}
BENCHMARK(BM_SearchJupiterAYearAhead)->Unit(benchmark::kMillisecond);

}  // namespace
