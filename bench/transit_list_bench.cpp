// Transits as the transit list computes them: the ten default running
// points to the thirteen default radix points, all default aspects, exact
// moments, the formatter every ten steps, headless; over one, four and
// sixteen years, whose times should grow with the period and no faster.
// Also a year with every one of the 39 positions running and against the
// radix, and a year with the fast chart of the daily-position files in place
// of the computed transit chart.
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

#include <cmath>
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

void RunYears(benchmark::State& state, int years, bool dailyFiles, bool allPositions)
{
  TEventSettings& s = Settings->Main.Events;
  const TEventSettings saved = s;
  s.TransitDaysBefore = 0;
  s.TransitDaysAfter = static_cast<int>(std::lround(years * 365.25)) - 1;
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
    if (dailyFiles) static_cast<TTransitList*>(engine.Kind(ltTransit))->AllowFastChart = true;
    engine.InitListPeriod(ltTransit, 2);
    engine.SliceMs = 1000000;
    engine.RunListCalculation(0);
    engine.RunToEnd();
    lines = static_cast<size_t>(engine.Result(ltTransit).GetCount());
  }
  state.counters["lines"] = static_cast<double>(lines);
  s = saved;
}

void BM_TransitYearsDefault(benchmark::State& state) { RunYears(state, static_cast<int>(state.range(0)), false, false); }
void BM_TransitYear39Positions(benchmark::State& state) { RunYears(state, 1, false, true); }
void BM_TransitYearDailyFiles(benchmark::State& state) { RunYears(state, 1, true, false); }
BENCHMARK(BM_TransitYearsDefault)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitYear39Positions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitYearDailyFiles)->Unit(benchmark::kMillisecond);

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
