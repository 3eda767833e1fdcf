// Mutated text sources through the compiler, and mutated compiled and index
// files through the evaluator. Nothing may crash or hang: a source compiles
// into files that pass their checks, or fails with an error that names the
// file, the line and (for errors in formulas and directives) the column; a
// damaged file ends its evaluation. Seeded, and bounded by rounds and time.

#include <QFile>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "fuzz_budget.h"
#include "core/exceptions.h"
#include "formula/text_compiler.h"
#include "formula/text_evaluator.h"
#include "formula/text_file_records.h"
#include "text_fixture.h"

namespace {

const char* const kSource =
    "#DATUMANFANG := 2451546.5\r\n#DATUMENDE := 2451550.5\r\n#ZEITSCHRITT := 1\r\n#EVENTSORT := 2\r\n"
    "#1 = 1\r\nVorher <Name>\r\n*Stern\r\n@.A:F\r\n@.B+\r\n@.S:3,4\r\n% Kommentar\r\n"
    "@.E+\r\n#DATUMEREIGNIS > 2451547.0 AND SO KON MO\r\nTreffer <DATUMANF>\r\n@.W:wieder <DATUMANF1>\r\n"
    "@.C:SUB\r\n#VE.TRANSIT KON \\\r\n#MA\r\nZweiter\r\n@.E-\r\n#SO KON MO\r\nEnde\r\n@.E\r\nnie\r\n";
const char* const kSub = "#SO KON MO\r\nUnter\r\n#MA.TRANSIT KON SO\r\nUnter zwei\r\n";

class TextFuzzTest : public TextTest {
 protected:
  size_t Pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(Rng); }
  std::string Mutate(std::string s, const std::vector<std::string>& pieces)
  {
    const int rounds = 1 + static_cast<int>(Pick(4));
    for (int r = 0; r < rounds; ++r) {
      switch (Pick(5)) {
        case 0:
          if (!s.empty()) s[Pick(s.size())] = static_cast<char>(Pick(256));
          break;
        case 1: s.insert(Pick(s.size() + 1), pieces[Pick(pieces.size())]); break;
        case 2:
          if (!s.empty()) s.erase(Pick(s.size()), Pick(12) + 1);
          break;
        case 3:
          if (!s.empty()) s.insert(Pick(s.size() + 1), s.substr(Pick(s.size()), Pick(40) + 1));
          break;
        default:
          // A small number into a length or offset field.
          if (s.size() > 8) {
            const size_t at = Pick(s.size() - 2);
            s[at] = static_cast<char>(Pick(4) == 0 ? 0 : Pick(250));
            s[at + 1] = 0;
          }
          break;
      }
    }
    return s;
  }
  std::mt19937 Rng{20281};
  dalvos_test::TFuzzBudget Budget{::testing::UnitTest::GetInstance()->current_test_info()->name(), 150, 1500,
                                  std::chrono::seconds(3)};
};

TEST_F(TextFuzzTest, MutatedSourcesCompileIntoSoundFilesOrNameTheirError)
{
  const std::vector<std::string> pieces{"\r\n", "\n", "#", "@.", "@.E+\r\n", "@.E-\r\n", "@.C:SUB\r\n", "\\",
                                        "@WEITER\r\n", "@.W:", "*", "<Pl{So}>", "SO KON", "\"", "(", "@.S:9,9\r\n"};
  Write(P("SUB.XRC"), kSub);
  int rounds = 0;
  for (; Budget.More(rounds); ++rounds) {
    const std::string source = Mutate(kSource, pieces);
    Write(P("FUZZ.SRC"), source);
    QFile::remove(QString::fromStdString(P("FUZZ.XRC")));
    Dialogs->Messages.clear();
    TTextCompileInfo info;
    std::string compiled;
    bool ok = false;
    try {
      ok = CompileTextFile(P("FUZZ.SRC"), compiled, P(""), "", nullptr, &info);
    } catch (const Exception& e) {
      ADD_FAILURE() << "round " << rounds << ": " << e.what();
      continue;
    }
    if (ok) {
      std::string why;
      EXPECT_TRUE(CheckCompiledTextFile(compiled, &why)) << "round " << rounds << ": " << why;
      if (info.HasEventBlocks) {
        EXPECT_TRUE(CheckEventIndexFile(P("FUZZ.EVX"), &why)) << "round " << rounds << ": " << why;
      }
    } else if (info.Error >= 1 && info.Error <= 3) {
      EXPECT_NE(info.ErrorText.find("FUZZ.SRC"), std::string::npos) << info.ErrorText;
      EXPECT_NE(info.ErrorText.find("Zeile"), std::string::npos) << info.ErrorText;
      if (info.Error == 3) { EXPECT_NE(info.ErrorText.find("Spalte"), std::string::npos) << info.ErrorText; }
      EXPECT_GE(info.ErrorLine, 1);
    }
  }
  EXPECT_GE(rounds, 150);
}

// A host that stops any run after a number of polls: a mutated number may
// make a search long.
class TBudgetHost : public ITextRunHost {
 public:
  bool AbortRequested() override { return ++Polls > 3000 && !Cleared; }
  void SetAbortFlag(bool on) override { Cleared = !on; }
  int Polls = 0;
  bool Cleared = false;
};

TEST_F(TextFuzzTest, MutatedCompiledAndIndexFilesEndTheirEvaluation)
{
  Chart.Set(1, 10);
  Chart.Set(2, 12);
  Write(P("SUB.XRC"), kSub);
  Write(P("GOOD.SRC"), kSource);
  std::string compiled;
  ASSERT_TRUE(CompileTextFile(P("GOOD.SRC"), compiled, P(""), ""));
  const std::string goodCompiled = Read(compiled);
  const std::string goodIndex = Read(P("GOOD.EVX"));
  const std::string subCompiled = P("SUB.X01");
  const std::string goodSub = Read(subCompiled);
  ASSERT_NE(goodSub, "<missing>");
  const std::vector<std::string> pieces{std::string(6, '\0'), "F", "S", "T", "E", "L", "R", "f", "s",
                                        std::string("\x1C\x0C\x05\x00\x20", 5), std::string("\xFF\x7F", 2)};
  int rounds = 0;
  for (; Budget.More(rounds); ++rounds) {
    const size_t which = Pick(3);
    Write(compiled, which == 0 ? Mutate(goodCompiled, pieces) : goodCompiled);
    Write(P("GOOD.EVX"), which == 1 ? Mutate(goodIndex, pieces) : goodIndex);
    Write(subCompiled, which == 2 ? Mutate(goodSub, pieces) : goodSub);
    TBudgetHost host;
    TRecordingRtf rtf;
    TTextRun run(&host);
    run.SetRtfFile(&rtf);
    run.SetHoroscopes(&Chart);
    run.SourceName = P("GOOD.SRC");
    run.PrepareRun();
    run.CompiledName = compiled;
    Dialogs->Answers.assign(40, mrYes);
    try {
      // The evaluator alone: the compiler would take a damaged file anew.
      const std::string next = run.EvaluateTextFile();
      (void)next;
    } catch (const Exception&) {
      // File errors pass to the caller, which reports them.
    }
    EXPECT_FALSE(FormelGlobals().EventMode) << "round " << rounds;
  }
  EXPECT_GE(rounds, 150);
}

}  // namespace
