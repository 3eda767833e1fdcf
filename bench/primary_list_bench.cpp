// Primary directions for a life (birth to 100 years) headless: the default
// settings, and every system and key with points chosen for an estimate of
// 30000 pairs.
#include <benchmark/benchmark.h>

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "core/data_dirs.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/string_lists.h"
#include "formula/formula_services.h"
#include "lists/primary_list.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Times ComputePrimaryList over the hundred years from birth and reports what it produced. Both
// benchmarks work on the primary settings behind this pointer, which main sets after loading: they
// copy them, call Run and put the copy back, so one benchmark's choice does not reach the next.
// Run builds the chart once and repeats only the list.
CParameter* Settings = nullptr;

std::unique_ptr<THorBasis> Radix()
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->Clear();
  h->GetOrt().SetLongitude(13.4);
  h->GetOrt().SetLatitude(52.5);
  h->GetTime().SetJulianDay(2447893.3);
  h->SetHouseSystem(1);
  h->SetStored(1);
  return h;
}

void Run(benchmark::State& state)
{
  auto h = Radix();
  const double birth = h->GetTime().GetJulianDay();
  size_t lines = 0;
  int keys = 0;
  for (auto _ : state) {
    TStringList list;
    // The span is 100 · 365.25 = 36525 days, counted from the birth moment.
    ComputePrimaryList(list, *h, birth, birth + 100 * 365.25);
    lines = static_cast<size_t>(list.GetCount());
    int mask = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
      // One bit per key makes repeats count once: keys 0, 3 and 3 give the mask 1001 in binary,
      // and so two keys listed. Rows with no object or another type fail the cast and are passed
      // over.
      if (auto* e = dynamic_cast<TPrimaerEvent*>(list.GetObject(i))) mask |= 1 << e->Key;
      // The loop frees the row objects itself, after the key has been read; this clearing up is
      // part of the measured time.
      delete list.GetObject(i);
    }
    keys = __builtin_popcount(static_cast<unsigned>(mask));
  }
  state.counters["keys_listed"] = keys;
  // The estimate has to be taken here, while the benchmark's choice is still in force, because the
  // caller restores the old settings as soon as Run returns.
  PreparePrimaryParameters();
  state.counters["estimate"] = static_cast<double>(PrimaryParameters().Estimate());
  state.counters["lines"] = static_cast<double>(lines);
  h->SetStoredSafe(1);
}

void BM_PrimaryDefaults(benchmark::State& state)
{
  TPrimaryListSettings& s = Settings->Main.Primary;
  const TPrimaryListSettings saved = s;
  Run(state);
  s = saved;
}
BENCHMARK(BM_PrimaryDefaults)->Unit(benchmark::kMillisecond);

void BM_PrimaryAllSystemsAndKeys(benchmark::State& state)
{
  TPrimaryListSettings& s = Settings->Main.Primary;
  // s refers to the live settings, while saved is a copy of their values and is untouched by the
  // changes below.
  const TPrimaryListSettings saved = s;
  s.Methods.fill(true);
  s.Keys.fill(true);
  // 8 keys · 8 aspect points · 9 systems · 2 directions = 1152 per
  // significator-promissor point pair with latitude option 3 alone;
  // 13 significators · 2 promissors give 29952 pairs.
  s.Significators.assign(40, 0);
  s.Promissors.assign(40, 0);
  // Slot 0 stays off; slots 1 to 13 are the 13 significators of the reckoning above.
  for (int i = 1; i <= 13; ++i) s.Significators[static_cast<size_t>(i)] = 1;
  for (int i : {1, 2}) s.Promissors[static_cast<size_t>(i)] = 1;
  Run(state);
  s = saved;
}
BENCHMARK(BM_PrimaryAllSystemsAndKeys)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  QCoreApplication app(argc, argv);
  SetProgramArguments({});
  InstallAspectSetHooks();
  InstallHoroscopeKinds();
  InstallFormulaServices();
  CParameter settings;
  settings.Load();
  Settings = &settings;
  // Declared after the settings it is built on, so it is destroyed before them.
  TParameterHoroscopeSettings horoscopeSettings(settings);
  SetHoroscopeSettings(&horoscopeSettings);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  UninstallFormulaServices();
  SetHoroscopeSettings(nullptr);
  return 0;
}
