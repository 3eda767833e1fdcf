// The web page of a horoscope file of 200 horoscopes (every tenth a twin of
// the one before, which shares its picture), each with a note holding a web
// address: with a GIF picture of each chart (drawn, reduced to 256 colours,
// written interlaced), and without pictures.
#include <benchmark/benchmark.h>

#include "calc/aspects.h"
#include "calc/astro/ephemeris.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "chart/chart_layouts.h"
#include "core/data_dirs.h"
#include "core/layout_cache.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "data/hor_file.h"
#include "data/ui/chart_window.h"
#include "output/web_page.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

constexpr int kHoroscopes = 200;
QString Folder;

// The chart window as far as the pictures need it: it keeps the horoscope
// it is given, computed as a chart window shows it.
class TBenchChart : public IChartWindow {
public:
  // The chart owns this horoscope; GetChartHoroscope lends out a plain pointer, which the next
  // SetChartHoroscope for place 0 makes invalid.
  std::unique_ptr<THorBasis> Shown;
  QMdiSubWindow* MdiWindow() override { return nullptr; }
  THorBasis* GetChartHoroscope(int n) override { return n == 0 ? Shown.get() : nullptr; }
  void SetChartHoroscope(int n, std::unique_ptr<THorBasis> h) override
  {
    // A horoscope for another place is dropped: the by-value parameter frees it on return.
    if (n != 0) return;
    Shown = std::move(h);
    // Computed at once, so that GetChartHoroscope hands out a computed horoscope; the work counts
    // in the measured time.
    if (Shown) THorBasis::ComputeIfDirty(Shown.get());
  }
  int HoroscopeCount() override { return Shown ? 1 : 0; }
  void DrawChart() override {}
  bool HasRunningClock() override { return false; }
  void UpdateClockChart() override {}
  void LeaveFullScreen() override {}
};

// Name and source differ in each record, twins included; place, time and house system of a twin
// equal those of the record before. With i = 19, data is 18, so the 200 records hold 180 different
// charts.
std::unique_ptr<CHorDatei> MakeFile()
{
  const std::string name = (Folder + QStringLiteral("/BENCH.DAT")).toStdString();
  auto file = OpenHorDatei(name, 1);
  for (int i = 0; i < kHoroscopes; ++i) {
    std::unique_ptr<THorBasis> h;
    CreateHoroscope(h, 0);
    h->SetNames("Person", "Nummer " + std::to_string(i));
    // Every tenth shares the data of the one before.
    const int data = i % 10 == 9 ? i - 1 : i;
    h->GetOrt().SetLongitude(11.5755 + data % 7);
    h->GetOrt().SetLatitude(48.1372 - data % 5);
    h->GetTime().SetJulianDay(2433396.2927 + data * 97.31);
    h->SetHouseSystem(1);
    h->SetSource("Akte " + std::to_string(i));
    h->SetStored(1);
    file->Append(*h);
    // i is taken as the number of the record just appended, which holds when the file starts
    // empty.
    file->StoreNotes(i, "Kurz " + std::to_string(i) + "\r\nMehr unter http://example.org/p" + std::to_string(i) +
                            " und <Klammern> & \"Zeichen\"\r\nZweite Zeile",
                     nullptr);
  }
  return file;
}

void RunPage(benchmark::State& state, bool pictures)
{
  auto file = MakeFile();
  TBenchChart chart;
  TWebExportSettings& s = WebSettings();
  s.HtmlName = (Folder + QStringLiteral("/seite")).toStdString();
  s.GifName = (Folder + QStringLiteral("/bilder/g")).toStdString();
  // Created here because GifName points into it.
  QDir().mkpath(Folder + QStringLiteral("/bilder"));
  s.GifText = true;
  s.GifCreate = pictures;
  // Without pictures no chart is handed over at all, in step with GifCreate.
  for (auto _ : state) WriteWebPage(*file, pictures ? &chart : nullptr);
  const QFileInfo page(Folder + QStringLiteral("/seite.htm"));
  if (!page.exists()) state.SkipWithError("no page");
  // 180 is 200 less the 20 twins (i = 9, 19 and so on up to 199), which share the picture of the
  // record before.
  if (pictures && QDir(Folder + QStringLiteral("/bilder")).entryList({"*.gif"}).size() != 180)
    state.SkipWithError("not one picture per run of equal records");
  state.counters["page_kB"] = static_cast<double>(page.size()) / 1024.0;
  state.counters["horoscopes"] = kHoroscopes;
}

void BM_WebPageWithPictures(benchmark::State& state) { RunPage(state, true); }
// The number of rounds is fixed at 3 instead of being left to the library to choose.
BENCHMARK(BM_WebPageWithPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WebPageWithoutPictures(benchmark::State& state) { RunPage(state, false); }
BENCHMARK(BM_WebPageWithoutPictures)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Below the temporary home, so pages and pictures go when home is destroyed. QTemporaryDir makes
  // just home itself, hence the mkpath.
  Folder = home.path() + QStringLiteral("/web");
  QDir().mkpath(Folder);
  SetProgramArguments({});
  InstallDisplaySettingsHooks();
  InstallAspectSetHooks();
  InstallHoroscopeKinds();
  InstallChartLayoutClass();
  CParameter settings;
  settings.Load();
  TParameterHoroscopeSettings horoscopeSettings(settings);
  SetHoroscopeSettings(&horoscopeSettings);
  // The folder is taken from the loaded settings, so the sets are written after Load, and before
  // LoadAspektSet below asks for KLASSIK.
  for (const char* set : {"KLASSIK", "PAAR_ASP", "RAD_ERG"})
    std::ofstream(settings.Folders[dfAspektOrben] + set + ".INI", std::ios::binary)
        << "[AspektOrben]\nKonjunktion=8\nQuadrat=6\nOpposition=8\nTrigon=6\nSextil=4\n";
  GlobalAspectSet()->LoadAspektSet("KLASSIK", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The pointer leads to a local of main and is cleared before that local is destroyed.
  SetHoroscopeSettings(nullptr);
  return 0;
}
