// The astro-cartography map: the shipped world map with the lines of Sun to
// Pluto and their labels drawn into a back-buffer of 1000 x 1000 pixels, on
// the globe and on the flat map (a frame of the map window, at most 30 ms),
// and the lines of ten planets computed and traced (at most 5 ms).
#include <benchmark/benchmark.h>

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "cartography/akg_globe.h"
#include "cartography/akg_lines.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Times the map in two ways: drawing it whole through a hidden widget, and only computing and
// tracing the lines on a bare globe core. Both ways take their chart from Radix and their lines
// from AddPlanetLines, which writes to the globe it is handed. AddPlanetLines reads the point
// table through this pointer, so main has to set it before the benchmarks run. Charts, widgets and
// views are built ahead of the timed loops.
TDefaultHoroscopeSettings* Settings = nullptr;

// Berlin, 1 January 2000, 11:00 UT.
std::unique_ptr<THorBasis> Radix()
{
  auto h = std::make_unique<THorBasis>(0);
  h->Clear();
  h->GetOrt().SetLongitude(13.41);
  h->GetOrt().SetLatitude(52.52);
  // 2451544.5 is the midnight that opens 1 January 2000, since Julian days begin at noon. 11 hours
  // are 0.4583 of a day, which gives 2451544.9583.
  h->GetTime().SetJulianDay(2451544.5 + 11.0 / 24);
  h->SetHouseSystem(1);
  h->SetStored(1);
  return h;
}

void AddPlanetLines(TGlobeCore& globe, THorBasis& h, int method)
{
  for (int p = 1; p <= 10; ++p) {
    TLinePoint point;
    point.PointCode = Settings->PointTable[static_cast<size_t>(p)];
    point.Name = PlanetShort(point.PointCode);
    // The step touches the upper two bytes only, so the lowest stays 0xC0: p = 1 gives 0x1010C0
    // and p = 10 gives 0xA0A0C0, and no two planets share a colour.
    point.Colour = 0x0000C0 + p * 0x101000;
    point.Longitude = h.PlanetLongitude(p);
    point.Latitude = h.GetLatitude(p);
    LineSetOfPoint(globe, point, h.GetObliquity(), h.PlanetLongitude(13), h.GetOrt(), h.GetTime(), method, true);
  }
}

std::unique_ptr<TAKGGlobe> MapWithLines(TGlobeProjection projection)
{
  auto g = std::make_unique<TAKGGlobe>();
  g->SetScrollBars(TScrollStyle::ssNone);
  g->setFrameShape(QFrame::NoFrame);
  g->resize(1000, 1000);
  // Qt treats the widget as shown without putting a window on the screen. The pending show and
  // resize events are then handled before the map is loaded.
  g->setAttribute(Qt::WA_DontShowOnScreen);
  g->show();
  QCoreApplication::processEvents();
  g->SetGlobeFile(std::string(DALVOS_RESOURCE_DIR) + "/map/globe.dat");
  g->SetProjection(projection);
  g->SetXRotation(50);
  g->SetYRotation(-10);
  auto h = Radix();
  g->SetBirthPlace(52.52, 13.41);
  AddPlanetLines(*g, *h, kAkgLewis);
  return g;
}

void DrawMap(benchmark::State& state, TGlobeProjection projection)
{
  auto g = MapWithLines(projection);
  for (auto _ : state) {
    g->MapChanged();
    g->RedrawMap();
    benchmark::DoNotOptimize(g->Labels().Items.size());
  }
}

void BM_GlobeWithLewisLines(benchmark::State& state) { DrawMap(state, TGlobeProjection::gpSpherical); }
BENCHMARK(BM_GlobeWithLewisLines)->Unit(benchmark::kMillisecond);

void BM_FlatMapWithLewisLines(benchmark::State& state) { DrawMap(state, TGlobeProjection::gpMercator); }
BENCHMARK(BM_FlatMapWithLewisLines)->Unit(benchmark::kMillisecond);

void BM_TenPlanetsLinesComputedAndTraced(benchmark::State& state)
{
  auto h = Radix();
  TGlobeCore globe;
  globe.SetClientSize({1000, 1000});
  globe.SetView({}, 1000, 1000);
  for (auto _ : state) {
    // The globe outlives the pass, so the old lines go first; otherwise the loop below would trace
    // ten more planets each time.
    ClearLines(globe);
    AddPlanetLines(globe, *h, kAkgLewis);
    size_t points = 0;
    const TGlobeOverlay& lines = *globe.Overlay(kLineOverlay);
    for (int i = 0; i < lines.ObjectCount(); ++i) {
      // The cast is unchecked and relies on the line overlay holding TGlobeAkgObject objects only.
      const auto& line = static_cast<const TGlobeAkgObject&>(*lines.Object(i));
      const double start = FlatStartParameter(line.GetPoleLatitude(), line.GetPoleLongitude());
      for (const TTraceRun& run : TraceRuns(TraceSamples(line, start), globe.View, globe.DrawRect))
        points += run.Points.size();
    }
    benchmark::DoNotOptimize(points);
  }
}
BENCHMARK(BM_TenPlanetsLinesComputedAndTraced)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
  // Settings of their own in a private home: the label symbols come from
  // them as in the program.
  QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  // A platform named by the caller is kept; otherwise no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  SetProgramArguments({});
  InstallDisplaySettingsHooks();
  CParameter parameters;
  parameters.Load();
  TDefaultHoroscopeSettings settings;
  settings.Selection.fill(true);
  Settings = &settings;
  SetHoroscopeSettings(&settings);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The settings are a local of main, so the global pointer to them is withdrawn before they are
  // destroyed.
  SetHoroscopeSettings(nullptr);
  return 0;
}
