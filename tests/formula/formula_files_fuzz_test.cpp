// Mutated compiled text files and event index files through the file check,
// the record walk and the factor table and mapping loaders; mutated pars.x32
// records and pars.ini lines through the sensitive points; mutated texts
// through the placeholder expansion. Nothing may crash or hang: a damaged
// file is refused or read into tables whose numbers read 0, an evaluation
// ends in a value or an EFunkError. Seeded and bounded by rounds and time.

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "fuzz_budget.h"
#include "formula/formula_entry.h"
#include "formula/placeholders.h"
#include "formula/sensitive_points.h"
#include "formula/text_file_records.h"
#include "formula_fixture.h"

namespace {

// Fixture for the three tests below. Each test starts from valid bytes or texts, damages them with
// Mutate and feeds the result to the code under test. File-based cases go through the base
// fixture's Dir.
class FormulaFilesFuzzTest : public FormulaTest {
 protected:
  // Index in 0..n-1. For n == 0 the bound n - 1 would wrap to the largest size_t, so 0 is
  // returned, and callers must still check for an empty container before indexing.
  size_t Pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(Rng); }

  // Applies 1 to 4 random edits in sequence, each working on the result of the one before. The
  // string may become empty on the way, so the cases that index into it test for that first.
  std::string Mutate(std::string s, const std::vector<std::string>& pieces)
  {
    const int rounds = 1 + static_cast<int>(Pick(4));
    for (int r = 0; r < rounds; ++r) {
      switch (Pick(6)) {
        case 0:
          if (!s.empty()) s[Pick(s.size())] = static_cast<char>(Pick(256));
          break;
        case 1:
          if (!pieces.empty()) s.insert(Pick(s.size() + 1), pieces[Pick(pieces.size())]);
          break;
        case 2:
          // Removes 1 to 8 bytes; erase stops at the end of the string if fewer are left.
          if (!s.empty()) s.erase(Pick(s.size()), Pick(8) + 1);
          break;
        case 3:
          if (!s.empty()) {
            // The piece is copied out before the insert, so a stretch of up to 40 bytes turns up
            // twice and shifts what follows it.
            const std::string part = s.substr(Pick(s.size()), Pick(40) + 1);
            s.insert(Pick(s.size() + 1), part);
          }
          break;
        // Cuts to a length from 0 up to the current size; drawing the full size leaves the string
        // as it was.
        case 4: s.resize(Pick(s.size() + 1)); break;
        default:
          // A small number into a length or offset field.
          if (s.size() > 8) {
            const size_t at = Pick(s.size() - 2);
            // Overwrites two neighbouring bytes; read low byte first they give a number from 0 to
            // 199, with extra weight on 0. For example 150, 0 reads as 150.
            s[at] = static_cast<char>(Pick(4) == 0 ? 0 : Pick(200));
            s[at + 1] = 0;
          }
          break;
      }
    }
    return s;
  }
  // Truncate keeps the tail of a longer file from an earlier round out of this one. The QFile
  // closes when the function returns, so the bytes are on disk before a reader opens the file. A
  // failed ASSERT leaves only this helper, not the calling test.
  void WriteFile(const std::string& name, const std::string& bytes)
  {
    QFile f(Dir.filePath(QString::fromStdString(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  std::string Path(const std::string& name) const { return Dir.filePath(QString::fromStdString(name)).toStdString(); }
  std::string ReadFile(const std::string& name) const
  {
    QFile f(Dir.filePath(QString::fromStdString(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

  // A compiled file with every kind of record: two main blocks, an event
  // block with its table, a call and its mapping, texts and formulas.
  std::string GoodCompiledFile()
  {
    TTextRecordWriter w;
    w.Create(Path("GOOD.XRC"));
    w.Put(MakeHeaderRecord({}));
    TFactorBlock first;
    // The block states its own offset, so the header record written before it has to end exactly
    // at kFirstMainBlockOffset.
    first.Own = kFirstMainBlockOffset;
    w.Put(MakeFactorBlock(first));
    TTextRecord text;
    text.FirstLine = 1;
    text.LineCount = 2;
    text.End = 20;
    w.Put(MakeTextRecord(text));
    w.Put(MakeFormulaRecord(std::string{28, 7, 28, 12, 1, 0, 32, 28, 12, 39, 0, 32, 32}));
    TFactorBlock second;
    second.Count = 1;
    second.Previous = kFirstMainBlockOffset;
    // Position is taken before the Put, so it is the offset at which this block will start. The
    // event and mapping blocks below do the same.
    second.Own = w.Position();
    second.Codes = {{2, 2, 0}};
    w.Put(MakeFactorBlock(second));
    w.Put(MakeFormulaRecord(std::string{28, 14, 32}));
    TDirectiveRecord start;
    start.Letter = 'E';
    start.Payload = MakeEventStartPayload({});
    w.Put(MakeDirectiveRecord(start));
    TFactorBlock events;
    events.Type = rtEventFactors;
    events.Count = 2;
    events.Own = w.Position();
    events.Codes = {{1, 0, 1}, {3, 0, 2}};
    w.Put(MakeFactorBlock(events));
    w.Put(MakeFormulaRecord(std::string{28, 36, 28, 12, 1, 64, 32, 28, 12, 2, 64, 32, 32}));
    TDirectiveRecord call;
    call.Letter = 'C';
    // The leading 8 is the length of the name TEIL.XRC; nine zero bytes follow it.
    call.Payload = std::string{8} + "TEIL.XRC" + std::string(9, '\0');
    w.Put(MakeDirectiveRecord(call));
    TFactorBlock mapping;
    mapping.Type = rtMapping;
    mapping.Count = 2;
    mapping.Own = w.Position();
    mapping.Numbers = {1, 16385};
    w.Put(MakeFactorBlock(mapping));
    TDirectiveRecord end;
    end.Letter = 'E';
    end.Payload = std::string(1, '\0');
    w.Put(MakeDirectiveRecord(end));
    w.Put(MakeEndRecord(14));
    std::vector<TFactorCode> codes;
    for (int i = 0; i < 38; ++i) codes.push_back({static_cast<uint8_t>(1 + i % 13), 0, 0});
    // The first block can be completed only now, because Next needs the offset of the second.
    // Count is 39 although 38 codes are listed here: the remaining one stands in the second block.
    // Rewrite replaces the record in place, so its length must not change.
    first.Count = 39;
    first.Codes = codes;
    first.Next = second.Own;
    w.Rewrite(kFirstMainBlockOffset, MakeFactorBlock(first));
    w.Close();
    std::string why;
    // The undamaged file has to pass, otherwise the mutations would start from something already
    // refused.
    EXPECT_TRUE(CheckCompiledTextFile(Path("GOOD.XRC"), &why)) << why;
    return ReadFile("GOOD.XRC");
  }

  std::string GoodIndexFile()
  {
    TTextRecordWriter w;
    w.Create(Path("GOOD.EVX"));
    w.Put(MakeIndexHeadRecord());
    TIndexFormula f;
    f.TextOffset = 300;
    f.List = std::string{28, 14, 32};
    w.Put(MakeIndexFormulaRecord(f));
    TIndexCall s;
    // Sum of the record lengths in writing order: head 6, formula 23, call 20, formula 23, which
    // gives 72, the end of the file. A longer formula list or another record changes this number.
    s.After = 6 + 23 + 20 + 23;
    s.FirstFormula = 1;
    s.LastFormula = 1;
    w.Put(MakeIndexCallRecord(s));
    f.CallOffset = 500;
    w.Put(MakeIndexFormulaRecord(f));
    w.Close();
    EXPECT_TRUE(CheckEventIndexFile(Path("GOOD.EVX")));
    return ReadFile("GOOD.EVX");
  }

  // The modes and the shared CFormel outlive a single test, so they are reset here. The CFormel
  // was also handed the addresses of Chart and ChartA, which are destroyed with the fixture.
  void TearDown() override
  {
    FormelGlobals().EventMode = FormelGlobals().MappingMode = false;
    FreeSharedFormel();
    FormulaTest::TearDown();
  }

  // The fixed seed gives each test the same start of the random sequence. Where a test has two
  // loops, the inputs of the second also depend on how many rounds the time allowed the first.
  std::mt19937 Rng{20250101};
  TFakeChart ChartA;
};

TEST_F(FormulaFilesFuzzTest, MutatedCompiledAndIndexFilesAreRefusedOrReadSafely)
{
  const std::string good = GoodCompiledFile();
  const std::string index = GoodIndexFile();
  const std::vector<std::string> pieces = {MakeEndRecord(8), MakeFillerRecord(), std::string{'P', 0, -120, 0},
                                           std::string(6, '\0'), std::string{28, 32}};
  Chart.Set(1, 10);
  ChartA.Set(3, 20);
  int rounds = 0;
  int accepted = 0;
  dalvos_test::TFuzzBudget files("compiled text files", 100, 1000, std::chrono::milliseconds(1500), 0.75);
  for (; files.More(rounds); ++rounds) {
    const std::string bytes = Mutate(good, pieces);
    WriteFile("M.XRC", bytes);
    const bool ok = CheckCompiledTextFile(Path("M.XRC"));
    accepted += ok ? 1 : 0;
    TTextRecordReader reader;
    // Opening must succeed for refused files too, since the reader is meant to meet the damage
    // during the walk.
    ASSERT_TRUE(reader.Open(Path("M.XRC")));
    std::string record;
    std::vector<int64_t> directives;
    std::vector<std::string> lists;
    int walked = 0;
    while (reader.Next(record)) {
      // Turns a walk that no longer advances into a failure instead of a hang.
      ASSERT_LT(++walked, 10000);
      if (RecordType(record) == rtDirective) directives.push_back(reader.Offset());
      std::string list;
      if (FormulaRecordList(record, list)) lists.push_back(list);
    }
    // Checker and reader must agree in this direction only; a refused file may still be walked
    // without damage.
    if (ok) {
      EXPECT_FALSE(reader.Damaged());
    }
    CFormel& f = SharedFormel();
    try {
      // With fewer bytes substr would throw std::out_of_range or return a short block, and the
      // handlers below catch neither case.
      if (bytes.size() >= static_cast<size_t>(kFirstMainBlockOffset + kFactorBlockLength)) {
        const std::string first = bytes.substr(kFirstMainBlockOffset, kFactorBlockLength);
        const bool loaded = f.LoadFactorTable(Path("M.XRC"), TFactorTableKind::Main, first);
        if (ok) {
          EXPECT_TRUE(loaded);
        }
        // Hands a main block to the event loader on purpose; refusing it is as good as loading it,
        // so the result is ignored.
        f.LoadFactorTable(Path("M.XRC"), TFactorTableKind::Event, first);
      }
      for (int64_t at : directives) f.LoadFactorMapping(Path("M.XRC"), static_cast<int32_t>(at));
      // An arbitrary offset, mostly not a record start and up to 9 bytes beyond the end of the
      // file.
      f.LoadFactorMapping(Path("M.XRC"), static_cast<int32_t>(Pick(bytes.size() + 10)));
      f.SetHoroscopes(&Chart, &ChartA);
      FormelGlobals().EventMode = Pick(2) == 0;
      FormelGlobals().MappingMode = Pick(2) == 0;
      for (const std::string& list : lists) {
        f.SetFactorList(list);
        // The inner handler lets the remaining lists run after one of them fails; an EInOutError
        // ends the round.
        try {
          f.EvalNumber();
        } catch (const EFunkError&) {
        }
      }
    } catch (const EFunkError&) {
    } catch (const EInOutError&) {
    }
  }
  // Without at least one accepted file the checks under ok would have proved nothing.
  EXPECT_GT(accepted, 0);
  dalvos_test::TFuzzBudget indexes("event index files", 50, 800, std::chrono::milliseconds(500), 0.25);
  for (int r = 0; indexes.More(r); ++r, ++rounds) {
    WriteFile("M.EVX", Mutate(index, pieces));
    CheckEventIndexFile(Path("M.EVX"));
  }
  EXPECT_GT(rounds, 50);
}

TEST_F(FormulaFilesFuzzTest, MutatedCacheRecordsAndDefinitionsNeverBreakThePoints)
{
  std::string cache;
  for (const char* line : {"Eins=*,SO+MO,SO-MO", "Zwei=FIX(Spica)", "Drei=HAUS(SO\\,1)", "Vier=SO/MO/ME,12Wid30"}) {
    TSensitiverPunkt p;
    ASSERT_TRUE(p.ParseDefinition(line));
    p.WriteToCache(cache);
  }
  Chart.Set(1, 100);
  Chart.Set(2, 200);
  Chart.Set(12, 50);
  const std::vector<std::string> pieces = {std::string{1, 0, 0, 0}, std::string{0, 1, 0, 0}, std::string(44, '\0'),
                                           std::string{28, 12, 1, 0, 32}, "\xFF\xFF\x01\x00\x00"};
  int rounds = 0;
  dalvos_test::TFuzzBudget records("sensitive-point cache records", 100, 3000, std::chrono::milliseconds(1500), 0.75);
  for (; records.More(rounds); ++rounds) {
    const std::string bytes = Mutate(cache, pieces);
    size_t pos = 0;
    int read = 0;
    while (pos < bytes.size()) {
      TSensitiverPunkt p;
      const size_t before = pos;
      if (!p.ReadFromCache(bytes, pos)) break;
      // A successful read has to consume bytes, or this loop would not end.
      ASSERT_GT(pos, before);
      ++read;
      p.Horoscope = &Chart;
      const double v = p.Evaluate();
      // -1 stands for no value; otherwise the result lies in 0 up to but not including 360. A NaN
      // fails both halves and is reported as well.
      EXPECT_TRUE(v == -1 || (v >= 0 && v < 360)) << v;
    }
    ASSERT_LE(read, 200);
  }
  const std::vector<std::string> lines = {"Glück = *,SO+MO,SO-MO", "A=,,SO", "B=SO\\,MO,MA", "C=SO,SO", "D=*,"};
  const std::vector<std::string> linePieces = {",", "\\,", "*,", "=", " ", "SO", "(", ")", "\"", "\x01", "\xc3\xa4"};
  dalvos_test::TFuzzBudget definitions("sensitive-point definitions", 50, 1500, std::chrono::milliseconds(500), 0.25);
  for (int r = 0; definitions.More(r); ++r, ++rounds) {
    TSensitiverPunkt p;
    // A refused definition is a valid outcome; continue still counts the round.
    if (!p.ParseDefinition(Mutate(lines[Pick(lines.size())], linePieces))) continue;
    p.CompileFormulas();
    p.Horoscope = &Chart;
    const double v = p.Evaluate();
    EXPECT_TRUE(v == -1 || (v >= 0 && v < 360)) << v;
    std::string record;
    p.WriteToCache(record);
    TSensitiverPunkt back;
    size_t pos = 0;
    // Whatever the parser accepted must be readable from its own cache record. Only readability is
    // tested, not equality with p.
    EXPECT_TRUE(back.ReadFromCache(record, pos)) << p.GetName();
  }
  EXPECT_GT(rounds, 50);
}

TEST_F(FormulaFilesFuzzTest, MutatedPlaceholderTextsExpandInEveryMode)
{
  const std::vector<std::string> texts = {"Uhr <Datum:2> <Zeit:1>", "<Pl{So}> <Asp(4)> <Tkz(7):2>",
                                          "Name :<TAB><Name.A>", "<DEZK[3]:5:2> <NUM[2]:3> <TEXT(1)>",
                                          "\\<NAME> <ZOD:> <SEITE> <AYANAMSA:1>"};
  const std::vector<std::string> pieces = {"<", ">", "{", "}", "[", "]", "(", ")", ":", ".A", ".C", "\\", "513", "-1",
                                           "Pl{xyz}", "{SO MO}", "::", "\x01", "\xc3\xa4", "DATUM", "<<>>"};
  // Written out in full this value has 301 digits, far more than the widths asked for in the texts
  // below.
  SharedFormel().Memory().SetValue(3, 1e300);
  int rounds = 0;
  dalvos_test::TFuzzBudget budget("placeholder texts", 100, 4000, std::chrono::seconds(2));
  for (; budget.More(rounds); ++rounds) {
    const std::string text = Mutate(texts[Pick(texts.size())], pieces);
    // The results are not compared with anything: the test passes if all four calls return, and an
    // escaping exception fails it. The formula variant gets a null pointer on purpose.
    ExpandHoroscopePlaceholders(text, &Chart, &ChartA);
    ExpandInterpretationPlaceholders(text, &Chart);
    ExpandFormulaPlaceholders(text, nullptr);
    ExpandGeneralPlaceholders(text);
  }
  EXPECT_GT(rounds, 50);
}

}  // namespace
