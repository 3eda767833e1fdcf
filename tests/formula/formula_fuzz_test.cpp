// Mutated formula texts through the tokenizer, the compiler in every mode
// and the display form; random and damaged compiled lists and reference
// tables through the evaluator; random lines and choice strings through the
// prompt parsers. Nothing may crash or hang: a compile error has a column of
// -1 or inside the text, what compiles passes the list check, and an
// evaluation ends in a value or an EFunkError. The mutations are seeded and
// the rounds counted, so a failure repeats and the run stays short.

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "fuzz_budget.h"
#include "calc/astro/fixed_stars.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "formula/compiled_list.h"
#include "formula/script_prompt_text.h"
#include "formula_fixture.h"

namespace {

// Each mutation starts from one of these texts, and the damaged-list test compiles them in mode 2
// to get real lists to damage. At least 16 of the 22 must compile there.
const std::vector<std::string> kSeeds = {
    "SO KON MO",
    "SO/MO + 180",
    "HERR(H10) = SA",
    "SO IN WIDDER AND (MA IN [350:10] OR JU ASPEKT:90:2 SA.A)",
    "M[3] := ALTER.A",
    "STRING[2] := \"Hallo \" + NAME + MAKROSTR(\"<Pl{So}>\")",
    "NOT (MA RX) XOR (MA) RX",
    "HAUS(SO, -1) == ZEICHEN(MO, 2) % 3 MOD 12",
    "DEFINE(\"Zaehler\")",
    "TEXT2DATUM(\"1.1.2000\") - DATUMAKTUELL * ZEITAKTUELL",
    "FIX.breite(Aldebaran) + FIX(Spica)",
    "SO.TRANSIT.A KON MO.SEKUNDAER.minus",
    "H11.GOH / IC.B / DC / HAUS.B(MC)",
    "IX[2] + STRING[1]",
    "ERROR := 0",
    "DIALOG(\"a\", \"b\", \"Ja\", \"Nein\") + AUSWAHL(\"T\", \"x\", \"y\")",
    "TEXTINPUT(1, \"Name\", \"Vorgabe\") + FILLTEXT(1, 20) + READKEY",
    "12Wid30 + 3G20 - 1.5",
    "ORD(DISPOSITOR_A(SO)) + NEBENHERR(H1)",
    "TEXT2ZAHL(\"12\") + TEXT2HOROSKOP(\"a,b,,1.1.2000,12:00,Berlin,D\") + FILLPAARSPEICHER(\"A\")",
    "SO KON MO AND \\ MO QUA SA",
    "ORT.laenge.B + TAG + MONAT + JAHR + EVENTSORT + DATUMEREIGNIS",
};

// Fragments that Mutate inserts whole. 513 and 514 lie on either side of the bound where a number
// stops being an integer token, and "\xff" occurs in no valid UTF-8 text.
const std::vector<std::string> kPieces = {
    "(", ")", "[", "]", "{", "}", "\"", ",", ":", ":=", "==", "=", "<", ">", "+", "-", "*", "%", "/", "\\",
    " ", ".", "..", "SO", "MO", "H1", "IN", "RX", "NOT", "AND", "OR", "FIX", "ASPEKT", "KON", "M", "STRING",
    "IX", "HERR", "HAUS", "ZEICHEN", "ORD", "DEFINE", "DIALOG", "0", "513", "514", "-1", "1e300", ".A", ".TRA",
    ".breite", ".GOH", "\x01", "\x03", "\xc3\xa4", "\xe2\x80\x9d", "\xff", "NORECOMPILE", "ERROR", "ALTER",
};

class FormulaFuzzTest : public FormulaTest {
 protected:
  // An index from 0 to n - 1, each equally likely. For n = 0 the subtraction would wrap to the
  // largest size_t, so 0 comes back; that is no valid index, and callers check for an empty string
  // before they use it.
  size_t Pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(Rng); }

  // Applies one to four random edits, each to the result of the one before. Any of them may leave
  // an empty string or cut through a UTF-8 character.
  std::string Mutate(std::string s)
  {
    const int rounds = 1 + static_cast<int>(Pick(4));
    for (int r = 0; r < rounds; ++r) {
      switch (Pick(6)) {
        case 0:
          if (!s.empty()) s[Pick(s.size())] = static_cast<char>(Pick(256));
          break;
        case 1: s.insert(Pick(s.size() + 1), kPieces[Pick(kPieces.size())]); break;
        case 2:
          if (!s.empty()) s.erase(Pick(s.size()), Pick(8) + 1);
          break;
        case 3:
          if (!s.empty()) {
            const std::string part = s.substr(Pick(s.size()), Pick(40) + 1);
            s.insert(Pick(s.size() + 1), part);
          }
          break;
        // The new length is at most the old one, so this only shortens, possibly to nothing; hence
        // the empty checks in the other cases.
        case 4: s.resize(Pick(s.size() + 1)); break;
        default: s += " " + kSeeds[Pick(kSeeds.size())]; break;
      }
    }
    // Copied parts and appended seeds can make the text grow, so its size is capped in bytes.
    if (s.size() > 3000) s.resize(3000);
    return s;
  }

  // Evaluates what the object holds; only formula errors may leave it.
  void EvaluateSafely(const std::string& what)
  {
    // A formula error is an accepted end. Any other standard exception becomes a test failure that
    // names the input, and the loop goes on.
    try {
      F.SetHoroscopes(&Chart, &ChartA);
      F.EvalNumber();
    } catch (const EFunkError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
    }
  }

  void SetUp() override
  {
    FormulaTest::SetUp();
    // Gives the FIX seeds, such as FIX(Spica), a star catalogue to look in.
    F.StarCatalogue().SetSearchPath(std::string(DALVOS_RESOURCE_DIR) + "/fixstars/fixstern.dtx");
    // Points 1 and 2 stand exactly opposite each other. Every point not set here reads as 0.0 in
    // the fake chart.
    Chart.Set(1, 10);
    Chart.Set(2, 190);
    ChartA.Set(1, 33);
  }

  // Each test gets a new fixture and so starts the same sequence again. One more or one fewer Pick
  // in a test changes all the inputs that follow it.
  std::mt19937 Rng{20240611};
  TFakeChart ChartA;
  TScriptedDialogScope Script;
};

TEST_F(FormulaFuzzTest, MutatedFormulasCompileOrReportAColumnInsideTheText)
{
  dalvos_test::TFuzzBudget budget("mutated formulas", 101, 3000, std::chrono::seconds(4));
  int rounds = 0;
  for (; budget.More(rounds); ++rounds) {
    const std::string text = Mutate(kSeeds[Pick(kSeeds.size())]);
    // Columns are compared with the length in characters. A text with "ä" has more bytes than
    // characters, so a bound in bytes would let a column beyond the end pass.
    const long length = static_cast<long>(Utf8Length(text));
    try {
      // Only the parse error is expected here; any other exception ends the test as a failure.
      FormelDisplayForm(text, &F.Memory());
    } catch (const EParseError&) {
    }
    for (int mode = 0; mode <= 4; ++mode) {
      F.Reset();
      F.SetSource(text);
      F.Compile(mode);
      if (F.HasError()) {
        // Columns count from 1. For an empty text the length is 0, so only -1 is accepted.
        EXPECT_TRUE(F.ErrorColumn() == -1 || (F.ErrorColumn() >= 1 && F.ErrorColumn() <= length))
            << "[" << text << "] mode " << mode << " column " << F.ErrorColumn();
        EXPECT_GE(F.ErrorLine(), 1);
        continue;
      }
      EXPECT_TRUE(IsValidReferenceTable(F.ReferenceTable())) << text;
      // A reference takes five bytes, so a table of 10 bytes lets the list refer to 2 entries.
      EXPECT_TRUE(IsValidCompiledList(F.CompiledList(), static_cast<int>(F.ReferenceTable().size() / 5))) << text;
      if (mode == 2) EvaluateSafely(text);
    }
  }
  // Guards against a loop that ends early and passes without having tried much.
  EXPECT_GT(rounds, 100);
}

TEST_F(FormulaFuzzTest, RandomAndDamagedListsEndInAValueOrAFormulaError)
{
  std::vector<std::string> lists;
  std::vector<std::string> references;
  for (const std::string& seed : kSeeds) {
    // Lists and tables are pushed together, so the same index in both belongs to the same seed.
    if (!Compile(seed)) continue;
    lists.push_back(F.CompiledList());
    references.push_back(F.ReferenceTable());
  }
  ASSERT_GT(lists.size(), 15u);
  dalvos_test::TFuzzBudget budget("damaged compiled lists", 500, 20000, std::chrono::seconds(3));
  for (int round = 0; budget.More(round); ++round) {
    std::string list;
    std::string refs;
    // One round in three uses pure random bytes; the other two damage a real list, which gets
    // deeper into the evaluator before it fails.
    if (round % 3 == 0) {
      list.resize(Pick(48));
      for (char& c : list) c = static_cast<char>(Pick(4) == 0 ? (Pick(2) ? 28 : 32) : Pick(256));
      // Gives 0, 5 or 10 bytes, and in a quarter of these rounds up to 4 more, so that tables with
      // a broken last entry are tried too.
      refs.resize(Pick(3) * 5 + (Pick(4) == 0 ? Pick(5) : 0));
      for (char& c : refs) c = static_cast<char>(Pick(256));
    } else {
      const size_t k = Pick(lists.size());
      list = lists[k];
      refs = references[k];
      const int flips = 1 + static_cast<int>(Pick(3));
      for (int i = 0; i < flips; ++i) {
        switch (Pick(4)) {
          case 0: list[Pick(list.size())] = static_cast<char>(Pick(256)); break;
          case 1: list.insert(Pick(list.size() + 1), 1, static_cast<char>(Pick(2) ? 28 : Pick(80))); break;
          case 2: list.erase(Pick(list.size()), 1 + Pick(3)); break;
          default:
            if (!refs.empty()) refs[Pick(refs.size())] = static_cast<char>(Pick(256));
            break;
        }
        // The next flip may index into the list, which therefore must keep at least one byte.
        if (list.empty()) list.push_back(28);
      }
    }
    F.Reset();
    F.SetCompiled(list, refs);
    EvaluateSafely("a list of " + std::to_string(list.size()) + " bytes");
  }
}

TEST_F(FormulaFuzzTest, PromptParsersTakeAnyText)
{
  // The zero byte is built with a count, because a literal "\0" would convert to an empty string.
  const std::vector<std::string> pieces = {"~", "@", "\x16", "\xe2\x94\x82", "ä", "x", " ", std::string(1, '\0'),
                                           "\x01", "\x02", "\xff"};
  dalvos_test::TFuzzBudget budget("prompt lines", 3000, 3000, std::chrono::seconds(0));
  for (int round = 0; budget.More(round); ++round) {
    std::string text;
    const size_t n = Pick(120);
    for (size_t i = 0; i < n; ++i) text += Pick(3) == 0 ? std::string(1, static_cast<char>(Pick(256))) : pieces[Pick(pieces.size())];
    for (const TAbfrageRun& run : ParseAbfrageLine(text)) {
      EXPECT_GE(run.Column, 0);
      // The width is counted in characters, and a run with text must end within the line.
      EXPECT_TRUE(run.Text.empty() || run.Column + static_cast<int>(Utf8Length(run.Text)) <= kAbfrageColumns) << text;
    }
    for (const std::string& item : ParseAuswahlItems(text)) EXPECT_LE(item.size(), text.size());
  }
}

// The longest source compiles in one piece; a longer one is error 7.
TEST_F(FormulaFuzzTest, TheLongestSourcesStayWithinTheirLimits)
{
  // Each step adds four bytes and stops when another would pass kMaxFormulaLength, so the one term
  // added further down is enough to exceed the limit.
  std::string text = "1";
  while (text.size() + 4 <= static_cast<size_t>(kMaxFormulaLength)) text += " + 1";
  F.Reset();
  F.SetSource(text);
  F.Compile(2);
  EXPECT_TRUE(F.HasError());  // the list outgrows 32767 bytes
  EXPECT_EQ(F.ErrorNumber(), 7);
  F.SetSource(text + " + 1");
  F.Compile(2);
  EXPECT_EQ(F.ErrorNumber(), 7);
  EXPECT_EQ(F.ErrorColumn(), -1);
  // Tests depth rather than size: 3000 brackets on each side of a point make only 6002 bytes, but
  // they must not exhaust the stack.
  std::string nested;
  for (int i = 0; i < 3000; ++i) nested += "(";
  nested += "SO";
  for (int i = 0; i < 3000; ++i) nested += ")";
  F.SetSource(nested);
  F.Compile(2);
  EXPECT_FALSE(F.HasError());
}

}  // namespace
