// Interpretation texts: compiling a source of 5,000 lines, a third of them
// formulas (target: 1 s), and an event block of 20 transit formulas
// searched day by day over a year (target: 0.5 s).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_factory.h"
#include "formula/formel.h"
#include "formula/text_compiler.h"
#include "formula/text_evaluator.h"

namespace {

const char* const kPoints[] = {"SO", "MO", "ME", "VE", "MA", "JU", "SA", "UR", "NE", "PL"};
const char* const kAspects[] = {"KON", "OPP", "QUA", "TRI", "SEX"};

// Without the Text flag the bytes reach the disk unchanged, so the \r\n of the sources stays as
// written.
void WriteFile(const std::string& path, const std::string& bytes)
{
  QFile f(QString::fromStdString(path));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Counts round the ten points: Point(12, ".A") gives "ME.A".
std::string Point(int i, const char* suffix = "") { return std::string(kPoints[i % 10]) + suffix; }

std::string LongSource()
{
  std::string s;
  for (int line = 0; line < 5000; ++line) {
    if (line % 3 == 0) {
      s += "#" + Point(line) + " " + kAspects[line % 5] + " " + Point(line / 10 + 1) + " AND " + Point(line / 7) +
           " QUA " + Point(line / 5 + 2, ".A") + "\r\n";
    } else if (line % 17 == 1) {
      s += "@.A:F\r\n";
    } else {
      s += "Eine Zeile Deutungstext, wie sie in den Texten steht, Nummer " + std::to_string(line) + ".\r\n";
    }
  }
  return s;
}

// The standard aspects with orbs of a few degrees.
void InstallAspects(CAspekte& aspects, const QTemporaryDir& dir)
{
  aspects.FilePattern = dir.filePath("%s.INI").toStdString();
  aspects.LoadAspektSet("STANDARD", 0);
  // Aspects are numbered from 1; the first gets 8 degrees, the others 4.
  for (int i = 1; i <= aspects.Count(); ++i) aspects.SetAspectOrb(i, i == 1 ? 8.0 : 4.0);
  // The global pointer refers to the caller's object, so each caller clears it before that object
  // goes.
  SetGlobalAspectSet(&aspects);
}

void BM_CompileFiveThousandLines(benchmark::State& state)
{
  QTemporaryDir dir;
  CAspekte aspects;
  InstallAspects(aspects, dir);
  const std::string source = dir.filePath("LANG.SRC").toStdString();
  WriteFile(source, LongSource());
  for (auto _ : state) {
    state.PauseTiming();
    // Removed while the clock stands, so that a round does not meet a LANG.XRC already there.
    QFile::remove(dir.filePath("LANG.XRC"));
    state.ResumeTiming();
    std::string compiled;
    TTextCompileInfo info;
    if (!CompileTextFile(source, compiled, dir.path().toStdString(), "", nullptr, &info)) {
      // After SkipWithError the loop has to be left by hand; the library does not break out of it.
      state.SkipWithError(("not compiled: " + info.ErrorText).c_str());
      break;
    }
  }
  FreeSharedFormel();
  SetGlobalAspectSet(nullptr);
}
BENCHMARK(BM_CompileFiveThousandLines)->Unit(benchmark::kMillisecond);

void BM_EventBlockOfTwentyTransitsOverAYear(benchmark::State& state)
{
  TDefaultHoroscopeSettings settings;
  settings.Selection.fill(true);
  // Like the aspect set, a global pointer to a local, taken back at the end.
  SetHoroscopeSettings(&settings);
  QTemporaryDir dir;
  CAspekte aspects;
  InstallAspects(aspects, dir);
  std::unique_ptr<THorBasis> radix = MakeHoroscope(0);
  radix->GetOrt().SetLongitude(11.5755);
  radix->GetOrt().SetLatitude(48.1372);
  radix->GetTime().SetJulianDay(2444240.0);
  radix->SetStored(1);
  // The period runs 365 days, from 2451545.5 to 2451910.5, in steps of one day.
  std::string source =
      "#DATUMANFANG := 2451545.5\r\n#DATUMENDE := 2451910.5\r\n#ZEITSCHRITT := 1\r\n#EVENTSORT := 2\r\n@.E+\r\n";
  // With i = 7 the formula is "#UR.TRANSIT QUA ME", followed by its text line with the two date
  // placeholders.
  for (int i = 0; i < 20; ++i)
    source += "#" + Point(i, ".TRANSIT") + " " + kAspects[i % 5] + " " + Point(i * 3 + 1) + "\r\nTransit " +
              std::to_string(i) + " vom <DATUMANF> bis <DATUMEND>\r\n";
  source += "@.E-\r\n";
  const std::string path = dir.filePath("TRANSIT.SRC").toStdString();
  WriteFile(path, source);
  TTextRun run;
  int hits = 0;
  for (auto _ : state) {
    run.SetHoroscopes(radix.get());
    run.SourceName = path;
    run.PrepareRun();
    run.RunLoop();
    hits = run.Hits().Count();
  }
  std::string compiled;
  TTextCompileInfo info;
  // The rounds above do not look at compile errors, so the source is compiled once more outside
  // the timing to report one.
  if (!CompileTextFile(path, compiled, dir.path().toStdString(), "", nullptr, &info))
    state.SkipWithError(("not compiled: " + info.ErrorText).c_str());
  state.counters["hits"] = hits;
  FreeSharedFormel();
  SetGlobalAspectSet(nullptr);
  SetHoroscopeSettings(nullptr);
}
BENCHMARK(BM_EventBlockOfTwentyTransitsOverAYear)->Unit(benchmark::kMillisecond);

}  // namespace
