// The entry points on the shared formula object, the services the horoscope
// model reaches them through, and formulas that arrive while another one
// is being evaluated.

#include <memory>
#include <string>

#include "calc/astro/fixed_stars.h"
#include "calc/astro/house_formula_hook.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/dialogs.h"
#include "formula/formula_entry.h"
#include "formula/factor_table.h"
#include "formula/formula_services.h"
#include "formula_fixture.h"

namespace {

class FormulaEntryTest : public FormulaTest {
 protected:
  void TearDown() override
  {
    FreeSharedFormel();
    FormulaTest::TearDown();
  }
};

TEST_F(FormulaEntryTest, ZodiacPositionIsReadWithoutTouchingTheSharedObject)
{
  int error = -5;
  CheckFormel("SO + MO", error);
  ASSERT_EQ(error, 0);
  const std::string list = SharedFormel().CompiledList();
  const std::string references = SharedFormel().ReferenceTable();
  double result = 0;
  EvalFormel("12Wid30", nullptr, nullptr, nullptr, nullptr, result, error);
  EXPECT_DOUBLE_EQ(result, 12.5);
  EXPECT_EQ(error, 0);
  EvalFormel("12Wid30", &Chart, nullptr, nullptr, nullptr, result, error);
  EXPECT_DOUBLE_EQ(result, 12.5);
  EXPECT_EQ(SharedFormel().CompiledList(), list);
  EXPECT_EQ(SharedFormel().ReferenceTable(), references);
  // 400 lies outside the zodiac: it is a formula.
  EvalFormel("400", &Chart, nullptr, nullptr, nullptr, result, error);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(result, 400);
  EXPECT_NE(SharedFormel().CompiledList(), list);
}

TEST_F(FormulaEntryTest, ChecksAndEvaluationReportErrorsByColumn)
{
  struct TCase {
    const char* Text;
    bool Condition;
    bool Ok;
  };
  const TCase cases[] = {
      {"SO KON MO", false, false}, {"SO KON MO", true, true}, {"SO + 1", true, false},
      {"SO + 1", false, true},     {"SO + XYZ", false, false}, {"", false, false},
  };
  for (const TCase& c : cases) {
    int error = 0;
    if (c.Condition) CheckBoolFormel(c.Text, error);
    else CheckFormel(c.Text, error);
    EXPECT_EQ(error == 0, c.Ok) << c.Text << " condition " << c.Condition << " error " << error;
  }
  int error = 0;
  CheckFormel("SO + XYZ", error);
  EXPECT_EQ(error, 6);
  // With a horoscope a compile error gives the value 0.
  double result = 77;
  Chart.Set(1, 10);
  EvalFormel("SO + XYZ", &Chart, nullptr, nullptr, nullptr, result, error);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, 6);
  // Without a horoscope the value stays.
  result = 77;
  EvalFormel("SO + 1", nullptr, nullptr, nullptr, nullptr, result, error);
  EXPECT_EQ(result, 77);
  EvalFormel("SO + 1", &Chart, nullptr, nullptr, nullptr, result, error);
  EXPECT_EQ(result, 11);
  // Evaluation errors pass to the caller.
  EXPECT_THROW(EvalFormel("SO.A", &Chart, nullptr, nullptr, nullptr, result, error), EFunkError);
}

// A field that asks for a position takes a plain position or any formula
// that compiles without a word, also after a formula that did not; one that
// does not compile is refused with the formula, the position and the
// compiler's reason.
TEST_F(FormulaEntryTest, AFieldForAPositionTakesAFormulaAndNamesWhyItRefusesOne)
{
  TScriptedDialogScope dialogs;
  struct TCase {
    const char* Text;
    int Error;           // the column, counted by hand; -1 for any
    const char* Reason;  // a part of the reason
  };
  const TCase cases[] = {
      {"12Wid30", 0, ""},
      {"SO + MO", 0, ""},
      // A condition where a number is asked.
      {"SO KON MO", -1, "Fehler 10"},
      {"MA+90", 0, ""},
      // A name that means nothing, a bracket never closed.
      {"SO + XYZ", 6, "XYZ"},
      {"SO + (MO", 6, ""},
      {"SO/MO", 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    dialogs->Messages.clear();
    const int error = CheckFormelReported(c.Text);
    if (c.Error == 0) {
      EXPECT_EQ(error, 0);
      EXPECT_TRUE(dialogs->Messages.empty());
      continue;
    }
    if (c.Error > 0) {
      EXPECT_EQ(error, c.Error);
    }
    ASSERT_NE(error, 0);
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    const std::string head =
        "Fehler in Formel \"" + std::string(c.Text) + "\" bei Position " + std::to_string(error) + ":\n";
    const std::string& message = dialogs->Messages[0].Message;
    EXPECT_EQ(message.rfind(head, 0), 0u) << message;
    EXPECT_GT(message.size(), head.size()) << "the reason follows";
    EXPECT_NE(message.find(c.Reason, head.size()), std::string::npos) << message;
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);
  }
}

TEST_F(FormulaEntryTest, DisplayTextNamesTheItemOfAFormulaOfOneToken)
{
  struct TCase {
    const char* Text;
    int Kind;
    int Index;
    const char* Display;
  };
  const TCase cases[] = {
      {"SO", 26, 1, "<Pl{So}>"},
      {"SO MO", 0, 0, "<Pl{So}><Pl{Mo}>"},
      {"WIDDER", 24, 1, "<Tkz{Wid}>"},
      {"SO/MO", 0, 0, "<Pl{So}>/<Pl{Mo}>"},
  };
  for (const TCase& c : cases) {
    int kind = -1;
    int index = -1;
    int error = -1;
    std::string display;
    GetFormelDisplayText(c.Text, kind, index, error, display);
    EXPECT_EQ(kind, c.Kind) << c.Text;
    EXPECT_EQ(index, c.Index) << c.Text;
    EXPECT_EQ(error, 0) << c.Text;
    EXPECT_EQ(display, c.Display) << c.Text;
  }
  int kind = 0, index = 0, error = 0;
  std::string display;
  EXPECT_THROW(GetFormelDisplayText("XYZ", kind, index, error, display), EParseError);
  // The chart draws a formula point from the display form with its glyphs.
  EXPECT_EQ(FormelDisplayMarkup("SO/MO"), (std::string{26, 1, '/', 26, 2}));
  EXPECT_EQ(FormelDisplayMarkup("XYZ/MO"), "");
}

TEST_F(FormulaEntryTest, CompiledListEvaluatesWithItsReferenceTable)
{
  std::string list, references;
  ASSERT_EQ(CompileNumericFormel("SO + MO", list, references), 0);
  Chart.Set(1, 10);
  Chart.Set(2, 20);
  double result = 0;
  int error = -1;
  EvalCompiledFormel(list, references, &Chart, nullptr, nullptr, nullptr, result, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(result, 30);
  // Without a horoscope nothing is evaluated: the value stays.
  result = 77;
  error = -1;
  EvalCompiledFormel(list, references, nullptr, nullptr, nullptr, nullptr, result, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(result, 77);
  // A damaged list is the plain evaluation error, never a walk past its end.
  EXPECT_THROW(EvalCompiledFormel(list.substr(0, list.size() - 1), references, &Chart, nullptr, nullptr, nullptr,
                                  result, error),
               EFunkError);
  // A plain position compiles into a list of its own.
  ASSERT_EQ(CompileNumericFormel("12Wid30", list, references), 0);
  EvalCompiledFormel(list, references, &Chart, nullptr, nullptr, nullptr, result, error);
  EXPECT_DOUBLE_EQ(result, 12.5);
}

// A chart whose Moon is itself computed from a formula, as the formula
// points are: the inner formula arrives while the outer one reads factors.
class TFormulaPointChart : public TFakeChart {
 public:
  double GetPointValue(int code, int selector) override
  {
    if (code == 2) {
      double inner = 0;
      int error = 0;
      EvalFormel("MA * 2 + ME + JU", this, nullptr, nullptr, nullptr, inner, error);
      return inner;
    }
    return TFakeChart::GetPointValue(code, selector);
  }
};

TEST_F(FormulaEntryTest, FormulaInsideAFactorOfAnotherLeavesItAlone)
{
  TFormulaPointChart chart;
  chart.Set(1, 10);
  chart.Set(4, 3);
  chart.Set(3, 1);
  chart.Set(5, 2);
  double result = 0;
  int error = -1;
  EvalFormel("SO + MO + SA + UR + NE + PL + MC", &chart, nullptr, nullptr, nullptr, result, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(result, 10 + 5);
  EXPECT_EQ(SharedFormel().GetSource(), "SO + MO + SA + UR + NE + PL + MC");
}

// The tables an interpretation text has loaded (its event factors and the
// mapping of a called text) stay as they were through a formula call made
// meanwhile, whether the call comes on its own or from inside a factor of a
// formula being evaluated.
TEST_F(FormulaEntryTest, AFormulaCallLeavesTheTablesOfATextAlone)
{
  TFormulaPointChart nesting;
  nesting.Set(1, 10);
  for (TFakeChart* chart : {static_cast<TFakeChart*>(&Chart), static_cast<TFakeChart*>(&nesting)}) {
    TFormelGlobals& g = FormelGlobals();
    g.EventFactors = std::make_unique<TFactorTable>();
    g.EventFactors->Reset(3);
    g.Mapping = std::make_unique<TFactorMapping>();
    g.Mapping->Numbers = {4, 5, 6};
    const TFactorTable* events = g.EventFactors.get();
    const TFactorMapping* mapping = g.Mapping.get();
    double result = 0;
    int error = -1;
    EvalFormel("SO + MO", chart, nullptr, nullptr, nullptr, result, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(g.EventFactors.get(), events) << (chart == &Chart ? "on its own" : "inside a factor");
    EXPECT_EQ(g.Mapping.get(), mapping) << (chart == &Chart ? "on its own" : "inside a factor");
    ASSERT_NE(g.Mapping, nullptr);
    EXPECT_EQ(g.Mapping->Numbers, (std::vector<int32_t>{4, 5, 6}));
    g.EventFactors.reset();
    g.Mapping.reset();
  }
}

// A formula a window is given: its value, or for one that fails while it
// is evaluated -1 and the error's own words, the window going on; the
// reported form shows those words in an error box.
TEST_F(FormulaEntryTest, AFormulaForAWindowGivesItsValueOrTheWordsOfItsError)
{
  TScriptedDialogScope dialogs;
  Chart.Set(1, 10);
  Chart.Set(2, 20);
  struct TCase {
    const char* Text;
    double Value;
    int Error;
    bool Message;
  };
  const TCase cases[] = {
      {"SO + MO", 30, 0, false},
      {"MO - SO", 10, 0, false},
      {"SO.A", 0, -1, true},
      {"SO + XYZ", 0, 6, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    double result = 77;
    int error = 99;
    const std::string message = EvalFormelCaught(c.Text, &Chart, nullptr, nullptr, nullptr, result, error);
    EXPECT_EQ(result, c.Value);
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(!message.empty(), c.Message) << message;
    dialogs->Messages.clear();
    result = 77;
    EvalFormelReported(c.Text, &Chart, nullptr, nullptr, nullptr, result, error);
    EXPECT_EQ(result, c.Value);
    ASSERT_EQ(dialogs->Messages.size(), c.Message ? 1u : 0u);
    if (c.Message) {
      EXPECT_EQ(dialogs->Messages[0].Message, message);
      EXPECT_EQ(dialogs->Messages[0].Type, mtError);
    }
  }
}

TEST_F(FormulaEntryTest, HoroscopeServicesGiveMinusOneForEvaluationErrorsAndAStarsLatitude)
{
  TFormelHoroscopeEnvironment env;
  SetHoroscopeEnvironment(&env);
  auto radix = MakeHoroscope(0);
  radix->GetTime().SetJulianDay(2451545.0);
  radix->SetStored(1);
  TFormulaResult r = HoroscopeEnvironment().EvalFormel("SO + 1", radix.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(r.Error, 0);
  EXPECT_NEAR(r.Value, radix->PlanetLongitude(1) + 1, 1e-9);
  EXPECT_EQ(r.Latitude, 0);
  r = HoroscopeEnvironment().EvalFormel("SO.A", radix.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(r.Error, -1);
  r = HoroscopeEnvironment().EvalFormel("SO +", radix.get(), nullptr, nullptr, nullptr);
  EXPECT_GT(r.Error, 0);
  SharedFormel().StarCatalogue().SetSearchPath(std::string(DALVOS_RESOURCE_DIR) + "/fixstars/fixstern.dtx");
  r = HoroscopeEnvironment().EvalFormel("FIX(Aldebaran)", radix.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(r.Error, 0);
  EXPECT_NEAR(r.Value, 69.79, 0.05);
  EXPECT_TRUE(r.HasLatitude);
  EXPECT_NEAR(r.Latitude, -5.47, 0.05);
  EXPECT_EQ(HoroscopeEnvironment().ExpandHoroscopePlaceholders("<Pl{So}>", *radix), (std::string{26, 1}));

  // The equal houses "Equaldef" start where their formula says.
  InstallFormulaServices();
  ASSERT_NE(GetHouseFormulaHook(), nullptr);
  int houseError = -5;
  double start = 0;
  GetHouseFormulaHook()->EvalFormel("SO + 30", *radix, houseError, start);
  EXPECT_EQ(houseError, 0);
  EXPECT_NEAR(start, radix->PlanetLongitude(1) + 30, 1e-9);
  UninstallFormulaServices();
  EXPECT_EQ(GetHouseFormulaHook(), nullptr);
  SetHoroscopeEnvironment(nullptr);
}

}  // namespace
