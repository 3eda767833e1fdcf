// The time-line graph as the user sees it: the transits of ten points (Sun
// to Pluto) over one year for a Berlin birth, computed and drawn into a
// 1000 by 600 picture. One round must stay within 20 ms.
#include <benchmark/benchmark.h>

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "chart/chart_layouts.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "timegraph/lgf_strings.h"
#include "timegraph/lingrf_form.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<THorBasis> Berlin()
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->SetNames("Anna", "Berlin");
  h->GetOrt().SetLongitude(13.41);
  h->GetOrt().SetLatitude(52.52);
  // Julian day 2451544.5 is midnight UT at the start of 1 January 2000; 11/24 makes it 11:00.
  h->GetTime().SetJulianDay(2451544.5 + 11.0 / 24);
  h->SetHouseSystem(1);
  h->SetStored(1);
  return h;
}

void BM_TenTransitsOverOneYear(benchmark::State& state)
{
  TTimeGraphSettings& s = LgfSettings();
  s.DaysBefore = 0;
  s.DaysAfter = 365;
  TLgfPlStrings running(s.RunningLines);
  // Points count from 1, switches from 0: the ten points take the places 0 to 9.
  for (int p = 1; p <= 10; ++p) running.SetOn(p - 1, 1);
  auto form = std::make_unique<TLingrfForm>();
  form->resize(1000, 640);
  form->SetHoroskop(Berlin());
  size_t points = 0;
  QImage image;
  for (auto _ : state) {
    // Set again in each round so that Recompute finds the running side marked as changed.
    form->Changed.Running = true;
    form->Recompute();
    image = form->RenderImage(QSize(1000, 600));
    points = form->Graph()->AllSeries().at(2).Points.size();
  }
  // Over 365 days, fewer than 300 samples mean an incomplete curve, and the measured time would
  // say nothing.
  if (points < 300) state.SkipWithError("the Moon's curve was not computed");
  state.counters["moon_samples"] = static_cast<double>(points);
  // The last round's picture is saved after the timing, and just when the variable is set.
  if (const char* file = std::getenv("DALVOS_BENCH_PNG")) image.save(file);
}
BENCHMARK(BM_TenTransitsOverOneYear)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  SetProgramArguments({});
  InstallDisplaySettingsHooks();
  InstallHoroscopeKinds();
  InstallChartLayoutClass();
  CParameter settings;
  // The list hooks go in before Load, so that they are there while the settings are read.
  settings.Services.TimeGraph = TimeGraphListHooks();
  settings.Load();
  TParameterHoroscopeSettings horoscopeSettings(settings);
  SetHoroscopeSettings(&horoscopeSettings);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // horoscopeSettings is a local of main, so the global pointer to it is cleared before it ends.
  SetHoroscopeSettings(nullptr);
  return 0;
}
