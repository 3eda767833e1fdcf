// A year of transits as the transit list computes them: the ten default
// running points to the thirteen default radix points, all default aspects,
// exact moments, the formatter every ten steps, headless. Also the same with
// every one of the 39 positions running and against the radix, and with the
// computed transit chart in place of the daily-position files.
#include <benchmark/benchmark.h>

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "core/data_dirs.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "lists/event_engine.h"
#include "lists/transit_list.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

CParameter* Settings = nullptr;

std::unique_ptr<THorBasis> Radix()
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->Clear();
  h->GetOrt().SetLongitude(13.4);
  h->GetOrt().SetLatitude(52.5);
  h->GetTime().SetJulianDay(2446636.0497);
  h->SetHouseSystem(1);
  h->SetStored(1);
  return h;
}

void RunYear(benchmark::State& state, bool fast, bool allPositions)
{
  TEventSettings& s = Settings->Main.Events;
  const TEventSettings saved = s;
  s.TransitDaysBefore = 0;
  s.TransitDaysAfter = 364;
  if (allPositions) {
    s.TransitRadix.assign(40, 1);
    s.TransitRunning.assign(40, 1);
    s.TransitRadix[0] = s.TransitRunning[0] = 0;
  }
  size_t lines = 0;
  for (auto _ : state) {
    TEventListEngine engine;
    engine.Radix = Radix();
    engine.ListType = ltTransit;
    static_cast<TTransitList*>(engine.Kind(ltTransit))->AllowFastChart = fast;
    engine.InitListPeriod(ltTransit, 2);
    engine.SliceMs = 1000000;
    engine.RunListCalculation(0);
    engine.RunToEnd();
    lines = static_cast<size_t>(engine.Result(ltTransit).GetCount());
  }
  state.counters["lines"] = static_cast<double>(lines);
  s = saved;
}

void BM_TransitYearDefault(benchmark::State& state) { RunYear(state, true, false); }
void BM_TransitYear39Positions(benchmark::State& state) { RunYear(state, true, true); }
void BM_TransitYearNoDailyFiles(benchmark::State& state) { RunYear(state, false, false); }
BENCHMARK(BM_TransitYearDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitYear39Positions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitYearNoDailyFiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  QCoreApplication app(argc, argv);
  SetProgramArguments({});
  InstallAspectSetHooks();
  InstallHoroscopeKinds();
  CParameter settings;
  settings.Load();
  Settings = &settings;
  TParameterHoroscopeSettings horoscopeSettings(settings);
  SetHoroscopeSettings(&horoscopeSettings);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetHoroscopeSettings(nullptr);
  return 0;
}
