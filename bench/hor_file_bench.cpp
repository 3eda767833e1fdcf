// A data file of 16,000 horoscopes: opening it, finding a person by surname
// as the file window's text search does, and saving it in full. Copying
// 8,000 horoscopes into a new exchange file, and appending to a journal of
// 6 MB: both must cost what is written, not the size of the file. The check
// of an exchange file of 16,000 records after opening it, with some records
// whose place is looked up in the atlas, and an exchange file of 16,000
// records that name their place only, opened with that check. A horoscope
// stored into the file
// the user works on, with its entry in the journal of the unsaved changes,
// and opening that file for the file window with the journal's offer taken,
// against opening it without one. A horoscope stored into the file while no
// window holds it.
#include <benchmark/benchmark.h>

#include "calc/horoscope_record.h"
#include "core/dialogs.h"
#include "core/julian.h"
#include "core/section_file.h"
#include "data/aaf_file.h"
#include "data/aaf_import_check.h"
#include "data/aaf_place_lookup.h"
#include "data/dat_file.h"
#include "calc/horoscope.h"
#include "bench/unsaved_changes.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

constexpr int kRecords = 16000;

std::string MakeFile(const QTemporaryDir& dir, int records = kRecords)
{
  const std::string path = dir.path().toStdString() + "/bench.DAT";
  std::string bytes;
  bytes.reserve(static_cast<size_t>(records) * kARecSize);
  for (int i = 0; i < records; ++i) {
    TArecData d;
    d.First = "Vorname" + std::to_string(i);
    d.Surname = "Name" + std::to_string(i);
    d.Place = "Wien";
    d.DayJd = 2415020.5 + i;
    d.BirthDayJd = d.DayJd;
    JDToDateAuto(d.DayJd, d.LocalDay, d.LocalMonth, d.LocalYear);
    d.Zone = "MEZ";
    d.LocalHour = 12.0;
    d.UtHour = 11.0;
    d.HouseSystem = 1;
    TARec rec;
    StoreArecData(d, rec);
    bytes.append(rec.Bytes.begin(), rec.Bytes.end());
  }
  QFile f(QString::fromStdString(path));
  if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

void BM_OpenFile(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string path = MakeFile(dir);
  for (auto _ : state) {
    CDatDatei f;
    f.Open(path, 0);
    benchmark::DoNotOptimize(f.Count());
  }
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

void BM_SearchByName(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string path = MakeFile(dir);
  CDatDatei f;
  f.Open(path, 0);
  for (auto _ : state) {
    int hit = -1;
    for (int n = 0; n < f.Count() && hit < 0; ++n)
      if (f.GetName(n) == "Name15999") hit = n;
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_SearchByName)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string path = MakeFile(dir);
  CDatDatei f;
  f.Open(path, 0);
  for (auto _ : state) {
    f.SetNamed(true);
    benchmark::DoNotOptimize(f.Save());
  }
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

// The data file converted into an exchange file: every horoscope appended
// to the new file, one record after the other.
void BM_CopyIntoAafFile(benchmark::State& state)
{
  InstallAafFileClass();
  QTemporaryDir dir;
  const std::string path = MakeFile(dir, static_cast<int>(state.range(0)));
  const std::string target = dir.path().toStdString() + "/kopie.AAF";
  CDatDatei f;
  f.Open(path, 0);
  for (auto _ : state) {
    std::unique_ptr<CHorDatei> created;
    const bool ok = f.SaveAsKind(target, 2, created);
    if (!ok || !created || created->Count() != state.range(0)) state.SkipWithError("copy incomplete");
    if (created) created->SetNamed(true);
  }
}
BENCHMARK(BM_CopyIntoAafFile)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100 blocks appended to a journal that already holds 6 MB.
void BM_AppendToLargeJournal(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/journal.txt";
  const std::string block =
      "###################################################\r\n## H_NEU    12   /daten/BEISPIEL.DAT\r\n"
      "## 1.1.2024 12:00:00\r\n###################################################\r\n"
      "Anna Meier  1.1.1960 12:00 MEZ Wien\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    {
      QFile f(QString::fromStdString(path));
      f.open(QIODevice::WriteOnly | QIODevice::Truncate);
      std::string big;
      while (big.size() < 6u * 1024u * 1024u) big += block;
      f.write(big.data(), static_cast<qint64>(big.size()));
    }
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) TSectionFile(path).Append(block);
  }
}
BENCHMARK(BM_AppendToLargeJournal)->Unit(benchmark::kMillisecond)->Iterations(3);

// The shipped atlas, without a user place file.
TDataPathResolver ShippedAtlas()
{
  const std::string atlas = std::string(DALVOS_RESOURCE_DIR) + "/atlas/";
  return [atlas](int id) -> std::string {
    switch (id) {
      case kFileCountries: return atlas + "CNT_QD.55";
      case kFileZones: return atlas + "ZON_QD.55";
      case kFileZoneRefs: return atlas + "TTX_QD.55";
      case kFileAtlas: return atlas + "ORT_QD.55";
      case kFileZoneChanges: return atlas + "TTA_QD.55";
      default: return {};
    }
  };
}

// An exchange file of 16,000 records with coordinates and the given number
// without, whose places the atlas is asked for: the records that opening the
// file cannot settle.
void BM_FindUnsettledExchangeRecords(benchmark::State& state)
{
  InstallAafFileClass();
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/fremd.AAF";
  std::string text;
  for (int i = 0; i < kRecords; ++i)
    text += "#A93:Name" + std::to_string(i) + ",Vorname,*,1.1.1990,12:00,Wien,A\r\n#B93:*,48n12,16e22,1hE00,0\r\n\r\n";
  for (int i = 0; i < state.range(0); ++i)
    text += "#A93:Ohne" + std::to_string(i) + ",Ort,*,1.1.1990,12:00," + (i % 2 ? "Wien,AT" : "Nirgendwo,DE") +
            "\r\n#B93:*,*,*,*,*\r\n\r\n";
  {
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
  }
  TAafPlaceLookup places(ShippedAtlas());
  SetAafPlaceLookup(&places);
  CAafDatei f;
  f.Open(path, 0);
  for (auto _ : state) {
    const TAafImportFindings findings = FindUnsettledRecords(f);
    // The unknown place's records give no zone either: their clock time
    // stands for Universal Time.
    if (!findings.NoPlace.empty() || findings.NoPlaceClockAsUT.size() != static_cast<size_t>(state.range(0) / 2))
      state.SkipWithError("wrong findings");
  }
  SetAafPlaceLookup(nullptr);
}
BENCHMARK(BM_FindUnsettledExchangeRecords)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// An exchange file of 16,000 records that give their place by name only,
// as many programs write them, opened as the file window opens it: each
// place and the zone in force there on the record's date come from the
// atlas, and the check after the opening reads every record once.
void BM_OpenExchangeFilePlacedByName(benchmark::State& state)
{
  InstallAafFileClass();
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/orte.AAF";
  // Names in the file's OEM code page.
  const char* const places[] = {"Wien,A",   "Berlin,D",  "M\x81nchen,D", "Hamburg,D", "K\x94ln,D",    "Z\x81rich,CH",
                                "Graz,A",   "Bern,CH",   "London,GB",    "Paris,F",   "Rom,I",         "New York,USA",
                                "Leipzig,D", "Dresden,D", "Salzburg,A",   "Basel,CH"};
  std::string text;
  for (int i = 0; i < kRecords; ++i) {
    int day = 0, month = 0, year = 0;
    JDToDateAuto(2415020.5 + i * 2.5, day, month, year);
    text += "#A93:Name" + std::to_string(i) + ",Vorname,*," + std::to_string(day) + "." + std::to_string(month) + "." +
            std::to_string(year) + "," + std::to_string(i % 24) + ":" + std::to_string(i % 60) + "," +
            places[i % std::size(places)] + "\r\n#B93:*,*,*,*,*\r\n\r\n";
  }
  {
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
  }
  TAafPlaceLookup lookup(ShippedAtlas());
  SetAafPlaceLookup(&lookup);
  for (auto _ : state) {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, 0);
    auto* exchange = dynamic_cast<CAafDatei*>(f.get());
    if (!exchange || exchange->Count() != kRecords) {
      state.SkipWithError("not opened");
      break;
    }
    const TAafImportFindings findings = FindUnsettledRecords(*exchange);
    if (!findings.NoPlace.empty() || !findings.NoPlaceClockAsUT.empty() || !findings.NoZone.empty())
      state.SkipWithError("places not found");
  }
  SetAafPlaceLookup(nullptr);
}
BENCHMARK(BM_OpenExchangeFilePlacedByName)->Unit(benchmark::kMillisecond)->Iterations(1);

// The file as the file window holds it: its changes wait for the save, and
// each goes into the journal beside it.
std::unique_ptr<CHorDatei> OpenForTheWindow(const std::string& path)
{
  std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
  if (!f) return nullptr;
  f->KeepChangesUntilSave(true);
  f->OfferRecovery();
  return f;
}

// A horoscope stored over a record of the file (each time another one),
// its journal entry written and flushed to the disk; with 1, the horoscope
// carries a note of its own, which reaches the disk before the entry that
// names it.
void BM_StoreWithItsJournalEntry(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string path = MakeFile(dir);
  std::unique_ptr<CHorDatei> f = OpenForTheWindow(path);
  if (!f) {
    state.SkipWithError("not opened");
    return;
  }
  std::unique_ptr<THorBasis> h = f->GetHoroscope(0);
  int n = 0;
  for (auto _ : state) {
    h->SetNames("Geaendert", "Name" + std::to_string(n));
    h->NoteNumber = 0;
    if (state.range(0) != 0)
      h->LongNote = "Beratung am 3. Mai: Umzug nach Graz besprochen, Rueckruf erbeten (" + std::to_string(n) + ")";
    if (!f->Replace(*h, n)) state.SkipWithError("not stored");
    n = (n + 37) % kRecords;
  }
  h->SetStored(1);
}
BENCHMARK(BM_StoreWithItsJournalEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A horoscope stored with "Horoskop sichern" into the file of 16,000
// horoscopes while no window holds it: the file opened, the horoscope
// appended and the file saved, each time.
void BM_StoreIntoAFileNoWindowHolds(benchmark::State& state)
{
  QTemporaryDir dir;
  std::string path = MakeFile(dir);
  std::unique_ptr<THorBasis> h;
  {
    CDatDatei f;
    f.Open(path, omReadOnly);
    h = f.GetHoroscope(0);
  }
  if (!h) {
    state.SkipWithError("not read");
    return;
  }
  for (auto _ : state) {
    h->SetStored(0);
    if (!SaveHoroscopeToFile(*h, path, -1, nullptr, true)) state.SkipWithError("not stored");
  }
  h->SetStored(1);
}
BENCHMARK(BM_StoreIntoAFileNoWindowHolds)->Unit(benchmark::kMillisecond)->Iterations(20);

// Opening the file for the file window: without a journal beside it (0),
// with one of 20 stores, 10 new horoscopes, 5 deletions and a sort (1), and
// with one of 1,000 stores, each an entry of its own (2), whose offer is
// taken.
void BM_OpenForTheWindow(benchmark::State& state)
{
  TScopedDialogService dialogs(std::make_unique<TScriptedDialogs>());
  auto* script = static_cast<TScriptedDialogs*>(DialogService());
  QTemporaryDir dir;
  const std::string path = MakeFile(dir);
  const bool withJournal = state.range(0) != 0;
  std::string journal;
  if (withJournal) {
    std::unique_ptr<CHorDatei> f = OpenForTheWindow(path);
    journal = state.range(0) == 1 ? JournalOfADaysChanges(*f) : JournalOfManyStores(*f, 1000);
    if (journal.empty()) state.SkipWithError("no journal");
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (withJournal) {
      QFile j(QString::fromStdString(path + ".ungespeichert"));
      if (j.open(QIODevice::WriteOnly | QIODevice::Truncate)) j.write(journal.data(), static_cast<qint64>(journal.size()));
      script->Answers = {mrYes};
    }
    state.ResumeTiming();
    std::unique_ptr<CHorDatei> f = OpenForTheWindow(path);
    if (!f || f->Count() != (state.range(0) == 1 ? kRecords + 10 - 5 : kRecords)) state.SkipWithError("wrong count");
    if (withJournal && !f->HasUnsavedChanges()) state.SkipWithError("changes not taken");
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenForTheWindow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
