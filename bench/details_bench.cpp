// The details window's heaviest lines for the chart W (10 April 1987,
// 19:21 UT, Washington) with all 39 points of the planet table: the total
// list from every source and the half-sum tree.
#include <benchmark/benchmark.h>

#include "calc/aspects.h"
#include "calc/astro/fixed_stars.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "core/parameter.h"
#include "details/detail_lines.h"

#include <memory>
#include <vector>

namespace {

struct TSetup {
  TDefaultHoroscopeSettings Settings;
  std::unique_ptr<CParameter> Parameters;
  TFixsternListe Stars;
  std::unique_ptr<THorBasis> W;
  TSetup()
  {
    InstallAspectSetHooks();
    Parameters = std::make_unique<CParameter>();
    // The default aspects, whatever the machine's settings.
    if (CAspekte* set = GlobalAspectSet()) {
      // The shipped set of the radix group.
      set->FilePattern = std::string(DALVOS_RESOURCE_DIR) + "/orbs/%s.INI";
      // With the pattern above, the name gives the file orbs/KLASSIK.INI under the resource
      // folder.
      set->LoadAspektSet("KLASSIK", 0);
    }
    Settings.Selection.fill(true);
    SetHoroscopeSettings(&Settings);
    LoadStarCatalogue(Stars, std::string(DALVOS_RESOURCE_DIR) + "/fixstars/fixstern.dtx");
    W = std::make_unique<THorBasis>(0);
    W->Clear();
    // West is negative: 77 degrees 3 minutes 56 seconds gives -77.0656. The .0 keeps 3 / 60 from
    // being an integer division, which would be 0.
    W->GetOrt().SetLongitude(-(77 + 3 / 60.0 + 56 / 3600.0));
    W->GetOrt().SetLatitude(38 + 55 / 60.0 + 17 / 3600.0);
    // 2446895.5 is 0h UT of 10 April 1987; 19:21 adds 19.35 / 24 = 0.80625 of a day.
    W->GetTime().SetJulianDay(2446895.5 + (19 + 21.0 / 60) / 24);
    W->SetHouseSystem(1);
    // The round brackets matter: they make 40 elements of 1, while braces would make a list of the
    // two values 40 and 1.
    W->ApplyPointSelection(std::vector<uint8_t>(40, 1));
    W->SetStored(1);
  }
};

// Built on the first call and kept until the program exits. Both benchmarks call it before their
// timed loop, so loading the files and setting up the chart are not measured.
TSetup& Setup()
{
  static TSetup setup;
  return setup;
}

void BM_TotalListAllSources(benchmark::State& state)
{
  TSetup& s = Setup();
  TOverallListSettings settings;
  settings.Divisor = 1;
  settings.Show.fill(true);
  settings.Sorted = true;
  size_t n = 0;
  for (auto _ : state) {
    const TLines lines = BuildTotalListLines(*s.W, settings, &s.Stars);
    n = lines.size();
    benchmark::DoNotOptimize(lines.data());
  }
  // The least the list must hold is 39 * 38 + 39 * 2 = 1560 entries plus one for each star; a
  // shorter one is reported as an error.
  if (n < static_cast<size_t>(39 * 38 + 39 * 2 + s.Stars.Count())) state.SkipWithError("too few entries");
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_TotalListAllSources)->Unit(benchmark::kMillisecond);

void BM_HalfSumTree39Points(benchmark::State& state)
{
  TSetup& s = Setup();
  size_t n = 0;
  for (auto _ : state) {
    const TLines lines = BuildHalfSumTreeLines(*s.W, 4, 0.5);
    n = lines.size();
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["lines"] = static_cast<double>(n);
}
BENCHMARK(BM_HalfSumTree39Points)->Unit(benchmark::kMillisecond);

}  // namespace
