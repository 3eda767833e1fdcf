// Printing to PDF through the print service: a 5,000-line listing (heading,
// columns, pages with header and footer) and one full chart page (title
// box, note line, aspect staircase, position boxes, wheel), each a whole job
// from the print dialog to the finished file.
#include <benchmark/benchmark.h>

#include "calc/aspects.h"
#include "calc/astro/ephemeris.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "chart/chart_layouts.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/settings_main.h"
#include "core/string_lists.h"
#include "output/print_server.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// Times complete print jobs, from opening the print dialog to the PDF on disk, without a user.
// main installs a scripted dialog service whose handler directs the printer to this path; both
// benchmarks then run their jobs and look at the size of the file found there. The path must
// therefore be set before the first job begins, and successive jobs write to the same file.
QString PdfFile;

std::unique_ptr<THorBasis> Radix()
{
  std::unique_ptr<THorBasis> h;
  CreateHoroscope(h, 0);
  h->SetNames("Anna", "Muster");
  h->GetOrt().SetName("München");
  h->GetOrt().SetLongitude(11.5755);
  h->GetOrt().SetLatitude(48.1372);
  // The midnight that opens 1950 is 2433282.5; 113.7927 days later is 24 April, 19:01, the moment
  // the listing's lines show too. The day zero is taken off first because EtToUt is given days
  // counted from it.
  h->GetTime().SetJulianDay(EtToUt(2433396.2927 - kEphemerisDayZero));
  h->SetHouseSystem(1);
  h->SetStored(1);
  THorBasis::ComputeIfDirty(h.get());
  return h;
}

void BM_Listing5000Lines(benchmark::State& state)
{
  TStringList list;
  // The literal is split after \x15 because a hex escape takes in all hex digits that follow, and
  // F and f would be read as part of it.
  for (int i = 0; i < 5000; ++i)
    list.Add("\x15" "F" + std::to_string(i) + "\x15" "f\t24.04.1950\t19:01\tMünchen\tTransit Sonne Quadrat Mond");
  for (auto _ : state) {
    // The job is destroyed at the end of the pass, so whatever its destructor does is timed as
    // well.
    TPrintServer job;
    if (!job.BeginJob()) state.SkipWithError("no job");
    job.PrintHeading(0, "liste", 0);
    job.PrintLines(list);
  }
  // QFileInfo gives size 0 for a missing file, so this catches a job that wrote nothing as well as
  // one that wrote next to nothing.
  if (QFileInfo(PdfFile).size() < 10000) state.SkipWithError("no PDF written");
}
BENCHMARK(BM_Listing5000Lines)->Unit(benchmark::kMillisecond);

void BM_ChartPage(benchmark::State& state)
{
  auto h = Radix();
  h->SetNotiz("Geburt nach Angabe der Mutter");
  for (auto _ : state) {
    TPrintServer job;
    // The job receives a plain pointer; h is declared outside the loop and outlives it.
    job.SetHoroscopes(h.get(), nullptr);
    if (!job.BeginJob()) state.SkipWithError("no job");
    job.PrintChartPage();
  }
  if (QFileInfo(PdfFile).size() < 10000) state.SkipWithError("no PDF written");
}
BENCHMARK(BM_ChartPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The print dialog is a widget, which needs a full QApplication.
  QApplication app(argc, argv);
  SetProgramArguments({});
  InstallDisplaySettingsHooks();
  InstallAspectSetHooks();
  InstallHoroscopeKinds();
  InstallChartLayoutClass();
  CParameter settings;
  settings.Load();
  TParameterHoroscopeSettings horoscopeSettings(settings);
  SetHoroscopeSettings(&horoscopeSettings);
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before LoadAspektSet reads it.
  std::ofstream(settings.Folders[dfAspektOrben] + "KLASSIK.INI", std::ios::binary)
      << "[AspektOrben]\nKonjunktion=8\nQuadrat=6\nOpposition=8\nTrigon=6\nSextil=4\n";
  GlobalAspectSet()->LoadAspektSet("KLASSIK", 0);
  settings.Main.Page.Header = "<NAME><TAB><ORT><TAB><DATUM> <ZEIT:1>";
  settings.Main.Page.Footer = "<TAB><TAB>Seite <SEITE>";
  PdfFile = home.filePath(QStringLiteral("bench.pdf"));
  auto dialogs = std::make_unique<TScriptedDialogs>();
  // The handler is found by the dialog's class name, which is what the cast relies on. It returns
  // mrOk as though the user had accepted.
  dialogs->DialogHandlers["QPrintDialog"] = [](QObject* o) {
    auto* d = static_cast<QPrintDialog*>(o);
    d->printer()->setOutputFormat(QPrinter::PdfFormat);
    d->printer()->setOutputFileName(PdfFile);
    // At 600 dpi an A4 page measures about 4960 x 7016 dots.
    d->printer()->setResolution(600);
    d->printer()->setPageSize(QPageSize(QPageSize::A4));
    return int(mrOk);
  };
  // Has to stay in scope until the benchmarks have run, since their jobs get their dialog answers
  // from it.
  TScopedDialogService scope(std::move(dialogs));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetHoroscopeSettings(nullptr);
  return 0;
}
