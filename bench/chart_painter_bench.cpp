// One chart wheel as the chart window paints it: three horoscopes on their
// rings (a layout file with a third ring), planet rings with spreading,
// houses, axes and aspect lines into a 1000 by 1000 picture. The horoscopes
// are computed before; a chart must paint well within 20 ms.
#include <benchmark/benchmark.h>

#include "calc/aspects.h"
#include "calc/astro/ephemeris.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "chart/chart_functions.h"
#include "chart/chart_layouts.h"
#include "chart/chart_painter.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "core/canvas.h"
#include "core/data_dirs.h"
#include "core/layout_cache.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// Set by main before the benchmarks run; it points to a local there and is not owned.
CParameter* Settings = nullptr;

// jdTT is terrestrial time. EtToUt takes it as days from kEphemerisDayZero, and its result is
// stored as the Julian day without adding the offset back.
std::unique_ptr<THorBasis> Radix(double jdTT, double longitude, double latitude)
{
  std::unique_ptr<THorBasis> h;
  CreateHoroscope(h, 0);
  h->GetOrt().SetLongitude(longitude);
  h->GetOrt().SetLatitude(latitude);
  h->GetTime().SetJulianDay(EtToUt(jdTT - kEphemerisDayZero));
  h->SetHouseSystem(1);
  h->SetStored(1);
  THorBasis::ComputeIfDirty(h.get());
  // One request for each of the points 0 to 39, so that anything worked out on first use is done
  // before the timed loop.
  for (int p = 0; p < 40; ++p) h->PlanetLongitude(p);
  return h;
}

void BM_WheelWithThreeHoroscopesAndAspects(benchmark::State& state)
{
  // Anzahl gives the number of numbered entries in a section: a Striche4 would need Anzahl=4. The
  // distances interlock: the house lines end at 150 where the zodiac begins, the second planet
  // ring starts at 185 where the zodiac ends, and the third starts at 215. Kreise has circles at
  // the same 150, 185 and 215, so change them together.
  const std::string layoutText =
      "[Global]\nFunktionen=65,72\n"
      "[TierKreise]\nAnzahl=1\nStriche1=150,185\nSymbol1=167\nFontSizeXY1=50,50\nAttribute1=[]\n"
      "[GradKreise]\nAnzahl=0\n"
      "[PlanetenSaetze]\nAnzahl=3\nStriche1=140,150\nSymbol1=125\nAttribute1=[SideWay]\n"
      "Striche2=185,192\nSymbol2=202\nAttribute2=[SideWay,Horoskop2]\n"
      "Striche3=215,222\nSymbol3=231\nAttribute3=[SideWay,Horoskop3]\n"
      "[FixsternKreise]\nAnzahl=0\n"
      "[HaeuserSysteme]\nAnzahl=1\nStriche1=72,150\nBeschriftung1=80\nAttribute1=[]\n"
      "[AchsenSaetze]\nAnzahl=1\nStriche1=72,150\nAttribute1=[Pfeil]\n"
      "[GradStrichKreise]\nAnzahl=2\nStriche1=150,153\nAbstand1=1\nAttribute1=[]\n"
      "Striche2=150,156\nAbstand2=5\nAttribute2=[]\n"
      "[Kreise]\nAnzahl=5\nKreis1=239,1\nKreis2=215,1\nKreis3=185,1\nKreis4=150,1\nKreis5=60,1\n"
      "[Beschriftung]\nAnzahl=0\n[Texte]\nAnzahl=0\n";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // ChartLayout() is called below.
  std::ofstream(Settings->Folders[dfGrafikdefinitionen] + "drei.gdf", std::ios::binary) << layoutText;
  // Layout numbers count from 1 and Files from 0: layout 9 is Files[8].
  Settings->Main.Layouts.Files[8] = "drei";
  TDisplayState& display = *DisplayStateOf(*Settings);
  display.Display.Layout = 9;
  display.Display.Function = kFunctionAspects;
  display.Display.AspectFlags = 0x3F | 64;
  PainterState().Layout = 9;
  CHorDarst* layout = Settings->ChartLayout();
  auto h1 = Radix(2433396.2927, 11.5755, 48.1372);
  auto h2 = Radix(2460000.5, 11.5755, 48.1372);
  auto h3 = Radix(2452000.5, 13.405, 52.52);
  QImage image(1016, 1016, QImage::Format_RGB32);
  for (auto _ : state) {
    // Cleared in each pass, so the ink counted below is that of the last pass alone; the clearing
    // is part of the measured time.
    image.fill(Qt::white);
    TCanvas canvas(image);
    TMyCanvas chart(canvas);
    // 1000 pixels carry 4800 chart units, 4.8 to a pixel, and 8 of the 1016 pixels stay free at
    // each edge.
    chart.SetMapping(8, 8, 1008, 1008, 0, 0, 4800, 4800);
    chart.BackgroundColour = 0xFFFFFF;
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    canvas.SetBrush({0xFFFFFF, TBrushStyle::Solid});
    PaintChartWheel(chart, h1.get(), h2.get(), layout, h3.get());
    PaintAspectLines(chart, h1.get(), h2.get(), false, layout, h3.get());
  }
  // A chart that is not there measures nothing.
  int ink = 0;
  // Every second pixel both ways gives 508 * 508 = 258,064 samples; the limit of 5000 is about 2
  // percent of them.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) ink += image.pixel(x, y) != qRgb(255, 255, 255);
  if (ink < 5000) state.SkipWithError("the chart was not painted");
  if (const char* file = std::getenv("DALVOS_BENCH_PNG")) image.save(file);
}
BENCHMARK(BM_WheelWithThreeHoroscopesAndAspects)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  // Must be set before QGuiApplication picks its platform; one the caller chose stays.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  SetProgramArguments({});
  InstallDisplaySettingsHooks();
  InstallAspectSetHooks();
  InstallHoroscopeKinds();
  InstallChartLayoutClass();
  CParameter settings;
  settings.Load();
  Settings = &settings;
  TParameterHoroscopeSettings horoscopeSettings(settings);
  SetHoroscopeSettings(&horoscopeSettings);
  // The major aspects with their usual orbs in every set a chart uses.
  for (const char* set : {"KLASSIK", "PAAR_ASP", "RAD_ERG"})
    std::ofstream(settings.Folders[dfAspektOrben] + set + ".INI", std::ios::binary)
        << "[AspektOrben]\nKonjunktion=8\nQuadrat=6\nOpposition=8\nTrigon=6\nSextil=4\n";
  // Loaded only after the loop above has written KLASSIK.INI into the orb folder of these
  // settings.
  GlobalAspectSet()->LoadAspektSet("KLASSIK", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetHoroscopeSettings(nullptr);
  return 0;
}
