// The formula language: compiling a formula of about a hundred tokens, and
// a search condition evaluated against a horoscope whose factor table is
// computed already, or against a new horoscope each time (as a search
// through a horoscope file meets them).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "formula/formel.h"

namespace {

const char* const kSearchFormula = "SO KON MO AND (MA IN WIDDER OR JU ASPEKT:90:2 SA)";

// About a hundred tokens of the usual kinds: points, suffixes, aspects,
// signs, brackets, functions, numbers.
const char* const kLongFormula =
    "(SO KON MO OR SO QUA MO.A) AND (MA IN WIDDER OR MA IN [350:10]) AND NOT (JU ASPEKT:90:2 SA) "
    "AND HERR(H10) = SA AND (SO/MO + 180) MOD 360 > 12Wid30 AND ZEICHEN(VE, 1) = STIER "
    "AND (H11.GOH < 200 OR HAUS(MO, 2) = 3) AND (ME RX) AND M[1] < 5 AND (UR TRI NE.A OR PL OPP AC)";

class TFormulaBench {
 public:
  TFormulaBench()
  {
    Aspects.FilePattern = Dir.filePath("%s.INI").toStdString();
    Aspects.LoadAspektSet("STANDARD", 0);
    for (int i = 1; i <= Aspects.Count(); ++i) Aspects.SetAspectOrb(i, i == 1 ? 8.0 : 4.0);
    SetGlobalAspectSet(&Aspects);
    SetHoroscopeSettings(&Settings);
    Radix.Clear();
    Radix.GetOrt().SetLongitude(11.5755);
    Radix.GetOrt().SetLatitude(48.1372);
    Radix.GetTime().SetJulianDay(2446636.0497);
    Radix.SetStored(1);
  }
  ~TFormulaBench()
  {
    SetHoroscopeSettings(nullptr);
    SetGlobalAspectSet(nullptr);
  }

  QTemporaryDir Dir;
  CAspekte Aspects;
  TDefaultHoroscopeSettings Settings;
  THorBasis Radix{0};
};

void BM_CompileHundredTokens(benchmark::State& state)
{
  TFormulaBench bench;
  CFormel formula;
  formula.SetSource(kLongFormula);
  formula.Compile(1);
  if (formula.HasError()) state.SkipWithError(formula.ErrorMessage().c_str());
  state.counters["tokens"] = FormelDisplayForm(kLongFormula).TokenCount;
  for (auto _ : state) {
    formula.Reset();
    formula.Compile(1);
    benchmark::DoNotOptimize(formula.CompiledList().data());
  }
}
BENCHMARK(BM_CompileHundredTokens)->Unit(benchmark::kMicrosecond);

void BM_EvalBooleanComputedTable(benchmark::State& state)
{
  TFormulaBench bench;
  CFormel formula;
  formula.SetSource(kSearchFormula);
  formula.CompileBoolean();
  formula.SetHoroscopes(&bench.Radix);
  bool error = false;
  formula.EvalBoolean(error);  // builds and computes the factor table
  for (auto _ : state) benchmark::DoNotOptimize(formula.EvalBoolean(error));
}
BENCHMARK(BM_EvalBooleanComputedTable)->Unit(benchmark::kNanosecond);

void BM_EvalBooleanNewHoroscope(benchmark::State& state)
{
  TFormulaBench bench;
  CFormel formula;
  formula.SetSource(kSearchFormula);
  formula.CompileBoolean();
  bool error = false;
  long holds = 0;
  long n = 0;
  for (auto _ : state) {
    // Another birth within a century: its points are computed for the new
    // table.
    bench.Radix.GetTime().SetJulianDay(2433282.5 + static_cast<double>((n++ * 1737) % 3652500) / 100.0);
    formula.SetHoroscopes(&bench.Radix);
    holds += formula.EvalBoolean(error) ? 1 : 0;
  }
  state.counters["holds"] = static_cast<double>(holds);
}
BENCHMARK(BM_EvalBooleanNewHoroscope)->Unit(benchmark::kMicrosecond);

}  // namespace
