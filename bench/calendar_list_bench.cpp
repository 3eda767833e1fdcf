// A century of the calendar list headless: every option, the default point
// sets and aspects, the formatter every ten steps. Counters: the chart
// evaluations of the daily samples, the eclipse searches and the rate
// evaluations that place the stations.
#include <benchmark/benchmark.h>

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "core/data_dirs.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "lists/calendar_list.h"
#include "lists/event_engine.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Benchmark functions receive nothing but the state, so main lends its settings here before the
// run.
CParameter* Settings = nullptr;

void BM_CalendarCentury(benchmark::State& state)
{
  TCalendarListSettings& s = Settings->Main.Calendar;
  // s refers to the shared settings themselves, so this copy is what puts them back after the last
  // pass.
  const TCalendarListSettings saved = s;
  s.DaysBefore = 0;
  // 100 years of 365 days plus 24 leap days.
  s.DaysAfter = 36524;
  s.Ingresses = true;
  // Any value of NOSTAT or NOECL, even an empty one, switches that part off, which shows its share
  // of the time.
  s.Stations = std::getenv("NOSTAT") == nullptr;
  s.Eclipses = std::getenv("NOECL") == nullptr;
  size_t lines = 0;
  long charts = 0, eclipses = 0, rates = 0;
  for (auto _ : state) {
    TEventListEngine engine;
    engine.ListType = ltCalendar;
    engine.InitListPeriod(ltCalendar, 2);
    engine.SliceMs = 1000000;
    // The cast is unchecked: it holds only while the engine's ltCalendar kind is a TCalendarList.
    auto* kind = static_cast<TCalendarList*>(engine.Kind(ltCalendar));
    // Zeroed before the calculation so that the figures read after RunToEnd cover this pass alone.
    kind->ChartEvaluations = kind->EclipseSearches = kind->RateEvaluations = 0;
    engine.RunListCalculation(0);
    engine.RunToEnd();
    lines = static_cast<size_t>(engine.Result(ltCalendar).GetCount());
    charts = kind->ChartEvaluations;
    eclipses = kind->EclipseSearches;
    rates = kind->RateEvaluations;
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["charts"] = static_cast<double>(charts);
  state.counters["eclipse_searches"] = static_cast<double>(eclipses);
  state.counters["station_rates"] = static_cast<double>(rates);
  s = saved;
}
BENCHMARK(BM_CalendarCentury)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
  // Declared first so that it is destroyed last, after the settings; the variables must point to
  // it before settings.Load().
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
  // Withdrawn while horoscopeSettings, a local of main, still exists.
  SetHoroscopeSettings(nullptr);
  return 0;
}
