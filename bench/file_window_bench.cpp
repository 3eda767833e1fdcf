// The horoscope-file window over a data file of 16,000 horoscopes with
// notes: opening it and painting the first screen (also with the unsaved
// changes a killed program left beside it, whose offer is taken), and the
// search of the
// open file by name, place, index code and notes text, whose only hit is the
// last record.
#include <benchmark/benchmark.h>

#include "calc/horoscope_record.h"
#include "data/dat_file.h"
#include "data/ui/file_dialogs.h"
#include "data/ui/file_search.h"
#include "data/ui/file_search_formula.h"
#include "data/ui/file_window_form.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "calc/horoscope.h"
#include "bench/unsaved_changes.h"
#include "shell/search_formula.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

constexpr int kRecords = 16000;

QApplication& App()
{
  static int argc = 1;
  static char name[] = "bench_file_window";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

struct TBenchFile {
  QTemporaryDir Dir;
  std::string Path;
  TBenchFile()
  {
    Path = Dir.path().toStdString() + "/bench.DAT";
    std::string bytes;
    bytes.reserve(kRecords * kARecSize);
    for (int i = 0; i < kRecords; ++i) {
      const bool last = i == kRecords - 1;
      TArecData d;
      d.First = "Vorname" + std::to_string(i);
      d.Surname = last ? "Zielperson" : "Name" + std::to_string(i);
      d.Place = last ? "Zielort" : "Wien";
      d.Zone = "MEZ";
      d.Codes[2] = last ? "ZZZ" : "ABC";
      d.DayJd = 2415020.5 + i;
      d.BirthDayJd = d.DayJd;
      d.LocalYear = 1900 + i / 365;
      d.LocalHour = 12;
      d.UtHour = 11;
      d.Longitudes[0] = last ? 350.0 : 100.0;  // the Sun, in Pisces only for the last
      TARec rec;
      StoreArecData(d, rec);
      bytes.append(rec.Bytes.begin(), rec.Bytes.end());
    }
    QFile f(QString::fromStdString(Path));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    f.close();
    CDatDatei file;
    file.Open(Path, 0);
    for (int i = 0; i < kRecords; ++i)
      file.StoreNotes(i, i == kRecords - 1 ? "Das Stichwort steht hier." : "Eine Notiz ohne Treffer, Nummer " +
                                                                                std::to_string(i),
                      nullptr);
    file.QuerySave(true);
  }
};

TBenchFile& File()
{
  static TBenchFile file;
  return file;
}

// The file window opened on `path` and its first screen painted.
TEditForm* OpenAndPaint(QMdiArea& area, const std::string& path)
{
  auto* w = new TEditForm(area);
  w->Open(path);
  w->resize(900, 600);
  const QImage image = w->grab().toImage();
  benchmark::DoNotOptimize(image.constBits());
  return w;
}

void BM_OpenAndPaintFirstScreen(benchmark::State& state)
{
  App();
  const std::string path = File().Path;
  QMdiArea area;
  area.resize(1000, 700);
  area.show();
  for (auto _ : state) {
    TEditForm* w = OpenAndPaint(area, path);
    state.PauseTiming();
    delete w;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond);

// The same with the journal of 20 stores, 10 new horoscopes, 5 deletions and
// a sort beside the file (1), or of 1,000 stores each in an entry of its own
// (2): the offer told and taken, the window shows them.
void BM_OpenAndPaintFirstScreenWithRecoveryOffer(benchmark::State& state)
{
  App();
  TScopedDialogService dialogs(std::make_unique<TScriptedDialogs>());
  auto* script = static_cast<TScriptedDialogs*>(DialogService());
  const std::string path = File().Path;
  const std::string journalName = path + ".ungespeichert";
  std::string journal;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
    f->KeepChangesUntilSave(true);
    journal = state.range(0) == 1 ? JournalOfADaysChanges(*f) : JournalOfManyStores(*f, 1000);
  }
  if (journal.empty()) state.SkipWithError("no journal");
  QMdiArea area;
  area.resize(1000, 700);
  area.show();
  for (auto _ : state) {
    state.PauseTiming();
    {
      QFile j(QString::fromStdString(journalName));
      if (j.open(QIODevice::WriteOnly | QIODevice::Truncate)) j.write(journal.data(), static_cast<qint64>(journal.size()));
    }
    script->Answers = {mrYes};
    state.ResumeTiming();
    TEditForm* w = OpenAndPaint(area, path);
    state.PauseTiming();
    if (!w->Datei() || w->Datei()->Count() != (state.range(0) == 1 ? kRecords + 5 : kRecords) ||
        !w->Datei()->HasUnsavedChanges())
      state.SkipWithError("changes not taken");
    delete w;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndPaintFirstScreenWithRecoveryOffer)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The loop of the search over the open file from the current entry 0.
void Search(benchmark::State& state, int field, const std::string& text)
{
  App();
  auto file = OpenHorDatei(File().Path, 0);
  TSearchRequest request;
  request.Field = field;
  request.Text = FoldSearchText(text);
  for (auto _ : state) {
    int hit = -1;
    for (int i = 1; i <= file->LastPosition(); ++i)
      if (MatchRecord(*file, i, request)) {
        hit = i;
        break;
      }
    if (hit != kRecords - 1) state.SkipWithError("wrong hit");
  }
}
void BM_SearchName(benchmark::State& state) { Search(state, TdlgRecherche::sfName, "zielperson"); }
void BM_SearchOrt(benchmark::State& state) { Search(state, TdlgRecherche::sfOrt, "zielort"); }
void BM_SearchIndex(benchmark::State& state) { Search(state, TdlgRecherche::sfIndex, "zzz"); }
void BM_SearchText(benchmark::State& state) { Search(state, TdlgRecherche::sfText, "stichwort"); }
// "Planet So in Zeichen Fis" through the formula language.
void BM_SearchFormula(benchmark::State& state)
{
  App();
  static CParameter parameters;
  InstallSearchFormula();
  auto file = OpenHorDatei(File().Path, 0);
  TSearchRequest request;
  request.Formula = true;
  if (!SearchFormula().Compile("So in Fis")) state.SkipWithError("no formula");
  for (auto _ : state) {
    int hit = -1;
    for (int i = 1; i <= file->LastPosition(); ++i)
      if (MatchRecord(*file, i, request)) {
        hit = i;
        break;
      }
    if (hit != kRecords - 1) state.SkipWithError("wrong hit");
  }
}
BENCHMARK(BM_SearchFormula)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchText)->Unit(benchmark::kMillisecond);

}  // namespace
