// Running interpretation texts: conditions, output levels, calls and chains,
// the cancel question, commands of texts, missing pair memories, and event
// blocks with their search, their order and their texts, also from compiled
// files damaged after they were compiled.

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/codepage.h"
#include "core/time_value.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_host.h"
#include "formula/placeholders.h"
#include "formula/text_compiler.h"
#include "formula/text_evaluator.h"
#include "formula/text_file_records.h"
#include "text_fixture.h"

namespace {

constexpr double kDay0 = 2451545.5;  // 1 January 2000, 0h UT

std::string DateText(double jd)
{
  CTime t;
  t.SetJulianDay(jd);
  return t.GetDateText(4);
}

class TextEvaluatorTest : public TextTest {
 protected:
  void SetUp() override
  {
    TextTest::SetUp();
    Chart.Set(1, 10);  // Sun and Moon conjunct, Venus and Mars not
    Chart.Set(2, 12);
    Chart.Set(4, 100);
    Chart.Set(5, 200);
    Run = std::make_unique<TTextRun>(&Host);
    Run->SetRtfFile(&Rtf);
    SetInterpretationDateText([this](int which, int layout) { return Run->InterpretationDateText(which, layout); });
  }
  void TearDown() override
  {
    SetInterpretationDateText(nullptr);
    Run.reset();
    TextTest::TearDown();
  }
  // Runs the source named (written before) with the output level.
  void RunText(const std::string& name, int level = 2, THorBasis0* second = nullptr)
  {
    Run->SetHoroscopes(&Chart, second);
    Run->SourceName = P(name);
    Run->PrepareRun();
    SharedFormel().Memory().SetAttribute(0, 1, level);
    Run->RunLoop();
  }

  TTestHost Host;
  TRecordingRtf Rtf;
  std::unique_ptr<TTextRun> Run;
};

using Texts = std::vector<std::string>;

TEST_F(TextEvaluatorTest, FalseFormulaSilencesUpToTheNextFormula)
{
  Write(P("A.SRC"), "Eins\r\n#1 = 2\r\n@.S\r\nZwei\r\n*Stern\r\n#SO KON MO\r\n@.S\r\nDrei\r\n#VE KON MA\r\nVier\r\n");
  RunText("A.SRC", 3);
  EXPECT_EQ(Rtf.Texts(), (Texts{"Eins", "#SO KON MO", "Drei"}));
  EXPECT_EQ(std::count(Rtf.Calls.begin(), Rtf.Calls.end(), "N"), 1);
  EXPECT_TRUE(Dialogs->Messages.empty());
}

TEST_F(TextEvaluatorTest, OutputLevelChoosesFormulaLinesAndStarTexts)
{
  Write(P("L.SRC"), "#1 = 1\r\n*Stern\r\nText\r\n");
  const std::vector<std::pair<int, Texts>> cases{
      {3, {"#1 = 1", "*Stern", "Text"}},
      {2, {"*Stern", "Text"}},
      {1, {"#1 = 1", "Text"}},
      {0, {"Text"}},
  };
  for (const auto& [level, expected] : cases) {
    Rtf.Clear();
    RunText("L.SRC", level);
    EXPECT_EQ(Rtf.Texts(), expected) << "level " << level;
  }
}

TEST_F(TextEvaluatorTest, PassagesGoOutLineByLineWithParagraphsAndStyles)
{
  Write(P("P.SRC"),
        "Erste  \r\nzweite\r\n\r\nNach leerer\r\n@.A:F\r\n@.A:K\r\n@.A:N\r\n@.B+\r\n@.T-\r\n@.STYLEDEF:Titel=x\r\n"
        "@.STYLE:Titel\r\n@.CAPTION:Meine Deutung\r\n@.P: texte\r\n@.H:Kopf\r\n" + Utf8ToOem850("@.F:Fuß") + "\r\n@.L:1,2\r\nLetzte ohne Ende");
  RunText("P.SRC");
  EXPECT_EQ(Rtf.Calls, (Texts{"W:Erste", "W:zweite", "P", "W:Nach leerer", "S:BOLD;", "S:BOLD;ITALIC;", "S:REGULAR",
                              "S:ALIGN=BLOCK", "S:NORMAL", "D:Titel=x", "S:Titel", "H:Kopf", "F:Fuß", "P",
                              "W:Letzte ohne Ende"}));
  EXPECT_EQ(Host.Caption, "Meine Deutung");
  EXPECT_EQ(Run->TextPath, "texte/");
}

TEST_F(TextEvaluatorTest, LineFeedSourcesGiveTheSameDocument)
{
  Write(P("CR.SRC"), "Eins\r\n\r\nZwei\r\n#SO KON MO\r\nDrei\r\n");
  Write(P("LF.SRC"), "Eins\n\nZwei\n#SO KON MO\nDrei\n");
  RunText("CR.SRC", 3);
  const Texts crlf = Rtf.Calls;
  Rtf.Clear();
  RunText("LF.SRC", 3);
  EXPECT_EQ(Rtf.Calls, crlf);
  EXPECT_EQ(crlf, (Texts{"W:Eins", "P", "W:Zwei", "P", "W:#SO KON MO", "P", "W:Drei"}));
}

// The query screen as the evaluator drives it.
class TRecordingPrompts : public IScriptPrompts {
 public:
  void AbfrageShow(const std::string& text) override { Calls.push_back("show:" + text); }
  int AbfrageWait() override { return 0; }
  void AbfrageDetach() override
  {
    Calls.push_back("detach");
    Showing = false;
  }
  void AbfrageFree() override { Calls.push_back("free"); }
  bool AbfrageShowing() override { return Showing; }
  int AuswahlExecute(const std::string&, const std::string&, const std::string&, const std::string&) override
  {
    return 0;
  }
  int AuswahlExecuteDefault(const std::string&, const std::string&) override { return 0; }
  std::string InputExecute(const std::string&) override { return {}; }
  std::vector<std::string> Calls;
  bool Showing = false;
};

TEST_F(TextEvaluatorTest, QueryScreenCollectsLinesAndGoesBeforeTextAndAtTheEnd)
{
  TRecordingPrompts prompts;
  SetScriptPrompts(&prompts);
  Write(P("Q.SRC"), "@.O:Frage eins\r\n@.O:Frage zwei\r\nText\r\n");
  RunText("Q.SRC");
  EXPECT_EQ(prompts.Calls, (Texts{"show:Frage eins", "show:Frage zwei", "free"}));
  // A screen on view is detached before a line is written.
  prompts.Calls.clear();
  prompts.Showing = true;
  RunText("Q.SRC");
  EXPECT_EQ(prompts.Calls, (Texts{"show:Frage eins", "show:Frage zwei", "detach", "free"}));
  SetScriptPrompts(nullptr);
}

TEST_F(TextEvaluatorTest, LongLinesAreWrittenWhole)
{
  const std::string line(600, 'x');
  Write(P("LONG.SRC"), "kurz\r\n" + line + "\r\n" + line + "y\n");
  RunText("LONG.SRC");
  EXPECT_EQ(Rtf.Texts(), (Texts{"kurz", line, line + "y"}));
}

TEST_F(TextEvaluatorTest, CallResumesBehindItsRecordWithTheCallersFactors)
{
  Write(P("MAIN.SRC"), "#SO KON MO\r\nA\r\n@.C:SUB.SRC\r\nB\r\n#SO KON MO\r\nC\r\n");
  Write(P("SUB.SRC"), "#VE KON MA\r\nnie\r\n#1 = 1\r\nS1\r\n");
  RunText("MAIN.SRC");
  EXPECT_EQ(Rtf.Texts(), (Texts{"A", "S1", "B", "C"}));
  EXPECT_FALSE(Run->Stack().NotEmpty());
}

TEST_F(TextEvaluatorTest, EmptyChainEndsTheWholeRunAlsoInACalledFile)
{
  Write(P("MAIN.SRC"), "A\r\n@.C:SUB.SRC\r\nB\r\n");
  Write(P("SUB.SRC"), "S1\r\n@\r\nS2\r\n");
  RunText("MAIN.SRC");
  EXPECT_EQ(Rtf.Texts(), (Texts{"A", "S1"}));
  // A chain goes on in the next file; a missing one is reported.
  Rtf.Clear();
  Write(P("ONE.SRC"), "Eins\r\n@TWO.SRC\r\nnie\r\n");
  Write(P("TWO.SRC"), "Zwei\r\n@FEHLT.SRC\r\n");
  Dialogs->Answers = {mrOk};
  RunText("ONE.SRC");
  EXPECT_EQ(Rtf.Texts(), (Texts{"Eins", "Zwei"}));
  EXPECT_EQ(Messages(), (Texts{"Datei \"FEHLT.SRC\" konnte nicht gefunden werden!"}));
}

TEST_F(TextEvaluatorTest, MissingPairMemoryEndsTheText)
{
  // The factors of the whole text are computed at its start.
  Write(P("PAIR.SRC"), "Vorher\r\n#SO.A KON MO\r\nnie\r\n");
  Dialogs->Answers = {mrOk};
  RunText("PAIR.SRC");
  EXPECT_TRUE(Rtf.Texts().empty());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("Paarspeicher A ist nicht gefüllt. Deutung wird abgerbrochen.", 0), 0u);
  // The second pair memory, and any other horoscope.
  Dialogs->Messages.clear();
  Write(P("PAIRB.SRC"), "#SO.B KON MO\r\nnie\r\n");
  Dialogs->Answers = {mrOk};
  RunText("PAIRB.SRC", 2, &Chart);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("Paarspeicher B ist nicht gefüllt. Deutung wird abgerbrochen.", 0), 0u);
}

TEST_F(TextEvaluatorTest, NoToTheCancelQuestionGoesOnUnaskedAgain)
{
  Write(P("C.SRC"), "Eins\r\nZwei\r\n#1 = 1\r\nDrei\r\n");
  Host.AbortWhen = [this] { return !Rtf.Texts().empty(); };
  Dialogs->Answers = {mrNo};
  RunText("C.SRC");
  EXPECT_EQ(Rtf.Texts(), (Texts{"Eins", "Zwei", "Drei"}));
  EXPECT_EQ(Messages(), (Texts{"Text-Auswertung abbrechen?"}));
  EXPECT_FALSE(Host.Abort);
  // Yes ends the run, callers included.
  Rtf.Clear();
  Dialogs->Messages.clear();
  Write(P("MAIN.SRC"), "A\r\n@.C:C.SRC\r\nB\r\n");
  Host.AbortWhen = [this] { return !Rtf.Texts().empty(); };
  Dialogs->Answers = {mrYes};
  RunText("MAIN.SRC");
  EXPECT_EQ(Rtf.Texts(), (Texts{"A"}));
  EXPECT_FALSE(Run->Stack().NotEmpty());
}

TEST_F(TextEvaluatorTest, CommandOfATextRunsOnlyAfterTheUserAgrees)
{
  const std::string marker = P("gelaufen");
  Write(P("D.SRC"), "@.D:touch " + marker + "\r\nText\r\n");
  Dialogs->Answers = {mrNo};
  RunText("D.SRC");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(marker)));
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_NE(Dialogs->Messages[0].Message.find("touch " + marker), std::string::npos);
  EXPECT_EQ(Dialogs->Messages[0].Buttons[static_cast<size_t>(Dialogs->Messages[0].DefaultIndex())].ModalResult, mrNo);
  Dialogs->Answers = {mrYes};
  RunText("D.SRC");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(marker)));
  EXPECT_EQ(Rtf.Texts(), (Texts{"Text", "Text"}));
}

// An event block over days 1 to 10 whose formula holds on days 3 to 5 and 9.
std::string EventSource(int sortMode, double from = kDay0 + 1, double to = kDay0 + 10, double step = 1)
{
  return "#DATUMANFANG := " + std::to_string(from) + "\r\n#DATUMENDE := " + std::to_string(to) +
         "\r\n#ZEITSCHRITT := " + std::to_string(step) + "\r\n#EVENTSORT := " + std::to_string(sortMode) +
         "\r\n#1 = 1\r\nVorher\r\n#1 = 2\r\nnie\r\n@.E+\r\n"
         "#(DATUMEREIGNIS > 2451548.0 AND DATUMEREIGNIS < 2451551.0) OR (DATUMEREIGNIS > 2451554.0 AND DATUMEREIGNIS "
         "< 2451555.0)\r\n"
         "Treffer <DATUMANF> bis <DATUMEND>\r\n@.W:Wieder <DATUMANF1> bis <DATUMEND1>\r\n@.W:zweite Zeile\r\n"
         "#1 = 1\r\nImmer\r\n@.E-\r\nEnde\r\n";
}

TEST_F(TextEvaluatorTest, EventHitsWriteTheirTextsOncePerHit)
{
  const double clock = FormelClock().GetJulianDay();
  Write(P("EV.SRC"), EventSource(2));
  RunText("EV.SRC");
  const std::string first = "Treffer " + DateText(kDay0 + 3) + " bis " + DateText(kDay0 + 5);
  // Under mode 2 the hit of day 9 repeats the first: only its event texts,
  // in one paragraph, with the first hit's dates. "Immer" holds all days.
  EXPECT_EQ(Rtf.Calls, (Texts{"W:Vorher", "P", "W:Immer", "P", "W:" + first, "P",
                              "W:Wieder " + DateText(kDay0 + 3) + " bis " + DateText(kDay0 + 5), "W:zweite Zeile",
                              "P", "W:Ende"}));
  EXPECT_EQ(Run->Hits().Count(), 3);
  // Outside the texts of a hit the dates are those of the search period.
  EXPECT_DOUBLE_EQ(Run->InterpretationDate(true, false), kDay0 + 1);
  EXPECT_DOUBLE_EQ(Run->InterpretationDate(false, false), kDay0 + 10);
  EXPECT_EQ(Run->InterpretationDate(true, true), 0);
  EXPECT_DOUBLE_EQ(FormelClock().GetJulianDay(), clock);
  EXPECT_EQ(Host.ClockStates, (std::vector<bool>{false, true}));
  EXPECT_TRUE(Dialogs->Messages.empty());
  // Mode 1: every hit is a first one.
  Rtf.Clear();
  Write(P("EV1.SRC"), EventSource(1));
  RunText("EV1.SRC");
  EXPECT_EQ(Rtf.Texts(),
            (Texts{"Vorher", "Immer", first, "Treffer " + DateText(kDay0 + 9) + " bis " + DateText(kDay0 + 9), "Ende"}));
}

TEST_F(TextEvaluatorTest, PeriodEndingBeforeItsStartOrAStepOfZeroIsOneStep)
{
  for (const auto& [to, step] : std::vector<std::pair<double, double>>{{kDay0 - 5, 1}, {kDay0 + 10, 0}, {kDay0 + 10, -2}}) {
    Rtf.Clear();
    // A file of its own each: the sources differ in nothing but their numbers.
    const std::string name = "ONE" + std::to_string(Rtf.Calls.size() + static_cast<size_t>(step + 5)) + ".SRC";
    Write(P(name), EventSource(1, kDay0 + 1, to, step));
    RunText(name);
    ASSERT_EQ(Run->Hits().Count(), 1) << to << " " << step;
    EXPECT_DOUBLE_EQ(Run->Hits()[0].Start, kDay0 + 1);
    EXPECT_EQ(Rtf.Texts(), (Texts{"Vorher", "Immer", "Ende"}));
  }
}

TEST_F(TextEvaluatorTest, CancelledSearchKeepsItsHits)
{
  Write(P("EV.SRC"), EventSource(1));
  // Escape on day 6: the search stops there, the first hit is written, and
  // the run asks whether to stop; No goes on.
  Host.AbortWhen = [] { return FormelGlobals().EventMode && FormelClock().GetJulianDay0h() >= kDay0 + 6; };
  Dialogs->Answers = {mrYes, mrNo};
  RunText("EV.SRC");
  EXPECT_EQ(Messages(), (Texts{"Ereignis-Untersuchung abbrechen?", "Text-Auswertung abbrechen?"}));
  EXPECT_EQ(Rtf.Texts(), (Texts{"Vorher", "Immer", "Treffer " + DateText(kDay0 + 3) + " bis " + DateText(kDay0 + 5),
                                "Ende"}));
  EXPECT_DOUBLE_EQ(Run->Hits()[0].End, kDay0 + 6);
}

TEST_F(TextEvaluatorTest, CalledSubSourceTakesPartOnlyWhileItsConditionHolds)
{
  Write(P("SUB.XRC"), "#SO KON MO\r\nUnter <DATUMANF>\r\n#VE KON MA\r\nnie\r\n");
  Write(P("MAIN.SRC"), "#DATUMANFANG := " + std::to_string(kDay0 + 1) + "\r\n#DATUMENDE := " +
                           std::to_string(kDay0 + 10) + "\r\n#ZEITSCHRITT := 1\r\n#1 = 1\r\n@.E+\r\n"
                           "#DATUMEREIGNIS > 2451548.0 AND DATUMEREIGNIS < 2451550.0\r\nHaupt\r\n@.C:SUB\r\n"
                           "#1 = 2\r\nnie\r\n@.E-\r\nEnde\r\n");
  RunText("MAIN.SRC");
  ASSERT_EQ(Run->Hits().Count(), 2);
  EXPECT_EQ(Run->Hits()[1].Formula, 1);
  EXPECT_DOUBLE_EQ(Run->Hits()[1].Start, kDay0 + 3);
  EXPECT_DOUBLE_EQ(Run->Hits()[1].End, kDay0 + 4);
  EXPECT_EQ(Rtf.Texts(), (Texts{"Haupt", "Unter " + DateText(kDay0 + 3), "Ende"}));
  EXPECT_TRUE(Dialogs->Messages.empty());
}

// A compiled file as the compiler left it, then damaged: the evaluator
// alone runs it, since the compiler would take a changed file anew.
class DamagedTextTest : public TextEvaluatorTest {
 protected:
  std::string Compile(const std::string& name)
  {
    std::string compiled;
    EXPECT_TRUE(CompileTextFile(P(name), compiled, P(""), ""));
    return compiled;
  }
  void EvaluateAlone(const std::string& name, const std::string& compiled)
  {
    Rtf.Clear();
    Run->SetHoroscopes(&Chart);
    Run->SourceName = P(name);
    Run->PrepareRun();
    SharedFormel().Memory().SetAttribute(0, 1, 2);  // no formula lines
    Run->CompiledName = compiled;
    Run->EvaluateTextFile();
  }
  // The offset of the first record of the type in the compiled file,
  // found along the lengths each record gives of the next; -1 for none.
  static int64_t FirstRecordOf(const std::string& file, char type)
  {
    size_t at = 0, length = 56;
    while (length >= 6 && at + length <= file.size()) {
      if (file[at] == type) return static_cast<int64_t>(at);
      const size_t next = static_cast<uint8_t>(file[at + 4]) | static_cast<size_t>(static_cast<uint8_t>(file[at + 5])) << 8;
      at += length;
      length = next;
    }
    return -1;
  }
  static void PutLong(std::string& file, int64_t at, int32_t value)
  {
    for (int i = 0; i < 4; ++i) file[static_cast<size_t>(at + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
};

// An event block whose event factor table or event index does not load is
// not run: none of its texts is written, the text goes on after it, and
// the clock stands where it stood.
TEST_F(DamagedTextTest, EventBlockWhoseTableOrIndexDoesNotLoadIsPassedOver)
{
  Write(P("EV.SRC"), "#DATUMANFANG := " + std::to_string(kDay0 + 1) + "\r\n#DATUMENDE := " + std::to_string(kDay0 + 3) +
                         "\r\n#ZEITSCHRITT := 1\r\n#1 = 1\r\nVorher\r\n@.E+\r\n#1 = 1\r\nImmer\r\n@.E-\r\nEnde\r\n");
  const std::string compiled = Compile("EV.SRC");
  const std::string good = Read(compiled);
  const std::string goodIndex = Read(P("EV.EVX"));
  const int64_t table = FirstRecordOf(good, 'E');
  ASSERT_GT(table, 0);
  // The files as compiled: the block holds on every day, one hit.
  EvaluateAlone("EV.SRC", compiled);
  ASSERT_EQ(Rtf.Texts(), (Texts{"Vorher", "Immer", "Ende"}));

  const struct {
    const char* What;
    std::function<void(std::string& file)> DamageTable;  // none: the index is damaged
    const char* Index;                                   // the index file's bytes; null: none
  } cases[] = {
      {"event table not the first block of its chain", [&](std::string& f) { PutLong(f, table + 8, 56); }, nullptr},
      {"a main table block where the event table stands", [&](std::string& f) { f[static_cast<size_t>(table)] = 'P'; },
       nullptr},
      {"event table counting more codes than its chain holds",
       [&](std::string& f) { f[static_cast<size_t>(table + 6)] = 39; }, nullptr},
      {"no event index", nullptr, nullptr},
      {"an event index without entries", nullptr, "t\0\x06\0\0\0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string file = good;
    if (c.DamageTable) c.DamageTable(file);
    Write(compiled, file);
    QFile::remove(QString::fromStdString(P("EV.EVX")));
    if (c.DamageTable) Write(P("EV.EVX"), goodIndex);
    else if (c.Index) Write(P("EV.EVX"), std::string(c.Index, 6));
    const double clock = FormelClock().GetJulianDay();
    EvaluateAlone("EV.SRC", compiled);
    EXPECT_EQ(Rtf.Texts(), (Texts{"Vorher", "Ende"}));
    EXPECT_EQ(Run->Hits().Count(), 0);
    EXPECT_DOUBLE_EQ(FormelClock().GetJulianDay(), clock);
    EXPECT_FALSE(FormelGlobals().EventMode);
    EXPECT_TRUE(Dialogs->Messages.empty());
  }
}

// A called text's formulas read their points through the mapping that the
// call's table gives into the main file's factors. Without that table they
// would read other points under their own numbers (here the first formula
// of SUB, Venus and Mars, would read the main file's Sun and Moon), so
// they are not evaluated: the called text finds nothing.
TEST_F(DamagedTextTest, CalledTextWhoseMappingDoesNotLoadFindsNothing)
{
  Write(P("SUB.XRC"), "#VE KON MA\r\nfalsch\r\n#SO KON MO AND DATUMEREIGNIS > " + std::to_string(kDay0 + 1.5) +
                          "\r\nUnter\r\n");
  Write(P("MAIN.SRC"), "#DATUMANFANG := " + std::to_string(kDay0 + 1) + "\r\n#DATUMENDE := " +
                           std::to_string(kDay0 + 2) + "\r\n#ZEITSCHRITT := 1\r\n#SO KON MO\r\nVorher\r\n@.E+\r\n"
                           "#1 = 1\r\nHaupt\r\n@.C:SUB\r\n@.E-\r\nEnde\r\n");
  const std::string compiled = Compile("MAIN.SRC");
  const std::string good = Read(compiled);
  const int64_t mapping = FirstRecordOf(good, 'R');
  ASSERT_GT(mapping, 0);
  // As compiled: Venus and Mars stand apart, the Sun and the Moon together
  // from the second day on.
  EvaluateAlone("MAIN.SRC", compiled);
  ASSERT_EQ(Rtf.Texts(), (Texts{"Vorher", "Haupt", "Unter", "Ende"}));

  const struct {
    const char* What;
    std::function<void(std::string& file)> Damage;
  } cases[] = {
      {"mapping not the first block of its chain", [&](std::string& f) { PutLong(f, mapping + 8, 56); }},
      {"a filler where the mapping stands", [&](std::string& f) { f[static_cast<size_t>(mapping)] = 'D'; }},
      {"mapping counting more numbers than its chain holds",
       [&](std::string& f) { f[static_cast<size_t>(mapping + 6)] = 39; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string file = good;
    c.Damage(file);
    Write(compiled, file);
    EvaluateAlone("MAIN.SRC", compiled);
    EXPECT_EQ(Rtf.Texts(), (Texts{"Vorher", "Haupt", "Ende"}));
    EXPECT_TRUE(Dialogs->Messages.empty());
  }
}

// An index call counts the formulas of its called text from the number of
// the formula after it. One whose count does not begin there, ends before it
// begins, or reaches far beyond (numbers near the ends of their range) is a
// damaged entry: the block's search ends at it, as at any other damaged
// entry, whether the condition before the call holds or not; the texts before
// the block, the block's texts found before the call and the texts after
// the block are written.
TEST_F(DamagedTextTest, EventCallWhoseFormulaCountIsNotSoundEndsTheBlock)
{
  Write(P("SUB.XRC"), "#1 = 1\r\nUnter\r\n#1 = 1\r\nUnter zwei\r\n");
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  const struct {
    const char* What;
    std::function<void(TIndexCall& call)> Damage;
  } cases[] = {
      {"first number at the lower end", [](TIndexCall& c) { c.FirstFormula = kMin; }},
      {"last number at the upper end", [](TIndexCall& c) { c.LastFormula = kMax; }},
      {"both at their ends", [](TIndexCall& c) { c.FirstFormula = kMin, c.LastFormula = kMax; }},
      {"lower end and the last below it", [](TIndexCall& c) { c.FirstFormula = kMin + 1, c.LastFormula = kMin; }},
      {"count beginning one later", [](TIndexCall& c) { ++c.FirstFormula; }},
      {"count beginning one earlier", [](TIndexCall& c) { --c.FirstFormula, --c.LastFormula; }},
      {"count ending two before it begins", [](TIndexCall& c) { c.LastFormula = c.FirstFormula - 2; }},
      {"count beyond the block", [](TIndexCall& c) { c.LastFormula += 5; }},
  };
  for (const bool holds : {false, true}) {
    SCOPED_TRACE(holds ? "condition before the call holds" : "condition before the call fails");
    const std::string name = holds ? "CALL1.SRC" : "CALL2.SRC";
    const std::string index = P(holds ? "CALL1.EVX" : "CALL2.EVX");
    Write(P(name), "#DATUMANFANG := " + std::to_string(kDay0 + 1) + "\r\n#DATUMENDE := " + std::to_string(kDay0 + 2) +
                       "\r\n#ZEITSCHRITT := 1\r\n#1 = 1\r\nVorher\r\n@.E+\r\n#1 = 1\r\nHaupt\r\n#1 = " +
                       (holds ? "1" : "2") + "\r\nvor dem Aufruf\r\n@.C:SUB\r\n#1 = 1\r\nDanach\r\n@.E-\r\nEnde\r\n");
    const std::string compiled = Compile(name);
    const std::string good = Read(index);
    // The call entry, along the lengths of the index records.
    size_t call = 0;
    for (size_t at = 0; at + 4 <= good.size() && call == 0;) {
      if (good[at] == 's') call = at;
      const size_t length = static_cast<uint8_t>(good[at + 2]) | static_cast<size_t>(static_cast<uint8_t>(good[at + 3])) << 8;
      if (length == 0) break;
      at += length;
    }
    ASSERT_GT(call, 0u);
    TIndexCall sound;
    ASSERT_TRUE(ParseIndexCallRecord(std::string_view(good).substr(call, kIndexCallLength), sound));
    EvaluateAlone(name, compiled);
    const Texts soundTexts = holds ? Texts{"Vorher", "Haupt", "vor dem Aufruf", "Unter", "Unter zwei", "Danach", "Ende"}
                                   : Texts{"Vorher", "Haupt", "Danach", "Ende"};
    ASSERT_EQ(Rtf.Texts(), soundTexts);
    const Texts endedTexts = holds ? Texts{"Vorher", "Haupt", "vor dem Aufruf", "Ende"} : Texts{"Vorher", "Haupt", "Ende"};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.What);
      TIndexCall damaged = sound;
      c.Damage(damaged);
      std::string file = good;
      PutLong(file, static_cast<int64_t>(call) + 12, damaged.FirstFormula);
      PutLong(file, static_cast<int64_t>(call) + 16, damaged.LastFormula);
      Write(index, file);
      EvaluateAlone(name, compiled);
      EXPECT_EQ(Rtf.Texts(), endedTexts);
      EXPECT_FALSE(FormelGlobals().EventMode);
      EXPECT_TRUE(Dialogs->Messages.empty());
    }
  }
}

TEST(TextEventHits, SortModesOrderAndLinkRepeats)
{
  // Formula 0 holds on days 3-5 and 9, formula 1 on days 1-2 and 4, as the
  // search finds them step by step.
  TEventHitList hits;
  for (int day = 1; day <= 10; ++day) {
    if ((day >= 3 && day <= 5) || day == 9) hits.Record(0, 100, day, 1);
    if (day <= 2 || day == 4) hits.Record(1, 200, day, 1);
  }
  struct TExpected {
    int Mode;
    std::vector<std::tuple<int, double, double, int>> Hits;  // formula, start, end, repeats
  };
  const std::vector<TExpected> cases{
      {1, {{1, 1, 2, -1}, {0, 3, 5, -1}, {1, 4, 4, -1}, {0, 9, 9, -1}}},
      {2, {{1, 1, 2, -1}, {0, 3, 5, -1}, {1, 4, 4, 0}, {0, 9, 9, 1}}},
      {3, {{1, 1, 2, -1}, {1, 4, 4, 0}, {0, 3, 5, -1}, {0, 9, 9, 2}}},
      {4, {{1, 1, 2, -1}, {0, 3, 5, -1}, {1, 4, 4, -1}, {0, 9, 9, -1}}},
      {7, {{1, 1, 2, 0}, {0, 3, 5, 0}, {1, 4, 4, 0}, {0, 9, 9, 0}}},
  };
  for (const TExpected& c : cases) {
    TEventHitList list = hits;
    list.Sort(c.Mode);
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i) {
      const auto& [formula, start, end, repeats] = c.Hits[static_cast<size_t>(i)];
      EXPECT_EQ(list[i].Formula, formula) << "mode " << c.Mode << " hit " << i;
      EXPECT_EQ(list[i].Start, start) << "mode " << c.Mode << " hit " << i;
      EXPECT_EQ(list[i].End, end) << "mode " << c.Mode << " hit " << i;
      EXPECT_EQ(list[i].Repeats, repeats) << "mode " << c.Mode << " hit " << i;
    }
  }
}

}  // namespace
