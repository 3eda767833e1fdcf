// The compiled text file and the event index file, written as the text
// compiler writes them and read back as the evaluator reads them; damaged
// files are refused.

#include <functional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/file_services.h"
#include "formula/formel.h"
#include "formula/text_file_records.h"
#include "formula_fixture.h"
#include "temp_folder_fixture.h"

namespace {

// Checks the byte layout of the records and the chaining between them by comparing whole files
// with expected strings built byte by byte. A record starts with six bytes: its type, a zero, its
// own length and the length of the record that follows, the lengths low byte first. The writer
// therefore holds a record back until its successor is put, and a block whose contents are known
// late is rewritten in place. Most tests write a file through the writer, read the raw bytes back
// and run the checker; the last one damages a good file in one place at a time.
std::string Bytes(std::initializer_list<int> values)
{
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Zeros(size_t n) { return std::string(n, '\0'); }

// Low byte first, whatever the machine's own byte order: 16385 becomes 1, 64 and 172 becomes 172,
// 0.
std::string Word(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); }
std::string Long(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF}); }

// The count is separate from the codes because the first block counts its whole chain: 39 codes
// are announced here while the block itself holds 38.
TFactorBlock FirstMainBlock(uint16_t count = 0, std::vector<TFactorCode> codes = {})
{
  TFactorBlock b;
  b.Type = rtMainFactors;
  b.Count = count;
  b.Own = kFirstMainBlockOffset;
  b.Codes = std::move(codes);
  return b;
}

// The header takes 56 bytes and the first main block 136, so the first record of a source stands
// at 192 in each file Compile makes. The fixed offsets in the tests rest on this.
class TextFileRecordsTest : public TTempFolderTest {
 protected:
  // The records of a source as the compiler hands them over: header, the
  // first main factor block, the records of the source, the end record; then
  // the main block is written back in place.
  void Compile(const std::string& path, const std::vector<std::string>& records,
               const TFactorBlock& mainBlock = FirstMainBlock())
  {
    TTextRecordWriter w;
    w.Create(path);
    TCompiledHeader header;
    header.SourceName = "TEST.SRC";
    header.IndexName = "TEST.EVX";
    EXPECT_EQ(w.Put(MakeHeaderRecord(header)), 0);
    EXPECT_EQ(w.Put(MakeFactorBlock(FirstMainBlock())), kFirstMainBlockOffset);
    // With no source records the end record follows the factor block directly, so that block's
    // length is the starting value.
    uint16_t last = kFactorBlockLength;
    for (const std::string& r : records) {
      w.Put(r);
      last = static_cast<uint16_t>(r.size());
    }
    w.Put(MakeEndRecord(last));
    // Rewritten only after the end record has been put: by then the block has left the writer and
    // is overwritten in place. A rewrite while it still waits would add a filler record and shift
    // what follows.
    w.Rewrite(kFirstMainBlockOffset, MakeFactorBlock(mainBlock));
    w.Close();
  }
};

TEST_F(TextFileRecordsTest, EmptySourceGivesHeaderOneMainBlockAndTheEndRecord)
{
  Compile(P("EMPTY.XRC"), {});
  const std::string file = Read(P("EMPTY.XRC"));
  // 56 for the header, 136 for the block and 8 for the end record; a filler would make it longer.
  ASSERT_EQ(file.size(), 200u);
  // Each name is a length byte and a field of twelve characters filled up with zeros: 6 + 13 + 13
  // + 24 = 56.
  std::string header = Bytes({73, 0, 56, 0, 136, 0, 8}) + "TEST.SRC" + Zeros(4) + Bytes({8}) + "TEST.EVX" +
                       Zeros(4) + Zeros(24);
  // After the six bytes come the count, the offsets of the previous block, this block and the next
  // one, then room for 38 codes of three bytes and two spare bytes.
  const std::string block = Bytes({'P', 0, 136, 0, 8, 0}) + Word(0) + Long(0) + Long(56) + Long(0) + Zeros(116);
  // Nothing follows the end record, so its successor length is 0; its last word holds the length
  // of the record before it.
  const std::string end = Bytes({'L', 0, 8, 0, 0, 0}) + Word(136);
  EXPECT_EQ(file, header + block + end);
  EXPECT_TRUE(CheckCompiledTextFile(P("EMPTY.XRC")));
}

TEST_F(TextFileRecordsTest, OneTextLineAddsATextRecordOfItsOffsets)
{
  // "Hallo\r\n": line 1, one line, from offset 0 to the line feed at 6.
  TTextRecord text;
  text.FirstLine = 1;
  text.LineCount = 1;
  text.Start = 0;
  text.End = 6;
  Compile(P("HALLO.XRC"), {MakeTextRecord(text)});
  const std::string file = Read(P("HALLO.XRC"));
  ASSERT_EQ(file.size(), 224u);
  EXPECT_EQ(file.substr(56, 6), Bytes({'P', 0, 136, 0, 24, 0}));
  EXPECT_EQ(file.substr(192, 24), Bytes({'T', 0, 24, 0, 8, 0, 'T', 0}) + Long(1) + Word(1) + Word(0) + Long(0) + Long(6));
  EXPECT_EQ(file.substr(216), Bytes({'L', 0, 8, 0, 0, 0}) + Word(24));
  TTextRecordReader reader;
  ASSERT_TRUE(reader.Open(P("HALLO.XRC")));
  std::string record;
  std::vector<char> types;
  while (reader.Next(record)) types.push_back(static_cast<char>(RecordType(record)));
  // The loop stops as soon as Next returns false, so this makes sure that the end of the file
  // stopped it and not a broken record.
  EXPECT_FALSE(reader.Damaged());
  EXPECT_EQ(types, (std::vector<char>{'I', 'P', 'T', 'L'}));
}

TEST_F(TextFileRecordsTest, RewritingTheWaitingBlockWritesAFillerBehindIt)
{
  TTextRecordWriter w;
  w.Create(P("FILL.XRC"));
  w.Put(MakeHeaderRecord({}));
  w.Put(MakeFactorBlock(FirstMainBlock()));
  // The first main block still waits for its successor.
  w.Rewrite(kFirstMainBlockOffset, MakeFactorBlock(FirstMainBlock(1, {{1, 0, 0}})));
  // The filler now stands directly before the end record, so its length is the one to hand over,
  // not the block's.
  w.Put(MakeEndRecord(kFillerRecordLength));
  w.Close();
  const std::string file = Read(P("FILL.XRC"));
  ASSERT_EQ(file.size(), 56u + 136 + 6 + 8);
  EXPECT_EQ(file.substr(56, 8), Bytes({'P', 0, 136, 0, 6, 0, 1, 0}));
  // The codes begin 20 bytes into the block: 56 + 20 = 76.
  EXPECT_EQ(file.substr(76, 3), Bytes({1, 0, 0}));
  EXPECT_EQ(file.substr(192, 6), Bytes({'D', 0, 6, 0, 8, 0}));
  EXPECT_EQ(file.substr(198), Bytes({'L', 0, 8, 0, 0, 0, 6, 0}));
  EXPECT_TRUE(CheckCompiledTextFile(P("FILL.XRC")));
}

TEST_F(TextFileRecordsTest, InsertBeforeTheEndTellsTheRecordBeforeItsLength)
{
  TTextRecord text;
  text.FirstLine = 1;
  text.LineCount = 1;
  text.End = 6;
  Compile(P("INS.XRC"), {MakeTextRecord(text)});
  TTextRecordWriter w;
  w.Open(P("INS.XRC"));
  TFactorBlock mapping;
  mapping.Type = rtMapping;
  mapping.Count = 2;
  // The new block takes the place of the end record, at 56 + 136 + 24 = 216, and has to carry that
  // offset itself.
  mapping.Own = 216;
  mapping.Numbers = {3, 16385};
  EXPECT_EQ(w.InsertBeforeEnd(MakeFactorBlock(mapping)), 216);
  w.Close();
  const std::string file = Read(P("INS.XRC"));
  ASSERT_EQ(file.size(), 224u + 172);
  // The text record now announces the mapping block, which announces the end.
  EXPECT_EQ(file.substr(192 + 4, 2), Word(172));
  EXPECT_EQ(file.substr(216, 6), Bytes({'R', 0, 172, 0, 8, 0}));
  EXPECT_EQ(file.substr(216 + 20, 8), Long(3) + Long(16385));
  // The end record moved back by the 172 bytes of the block, to 388, and names the block as its
  // predecessor.
  EXPECT_EQ(file.substr(388), Bytes({'L', 0, 8, 0, 0, 0}) + Word(172));
  std::string why;
  EXPECT_TRUE(CheckCompiledTextFile(P("INS.XRC"), &why)) << why;
}

TEST_F(TextFileRecordsTest, FormulaAndDirectiveRecordsCarryTheirPayloads)
{
  const std::string list = Bytes({28, 14, 32});  // the constant true
  const std::string formula = MakeFormulaRecord(list);
  // The successor length is still 0, since only the writer knows what follows. The list starts at
  // 16, behind its own length, which gives 16 + 3 = 19 bytes.
  EXPECT_EQ(formula, Bytes({'F', 0, 19, 0, 0, 0}) + Zeros(6) + Word(3) + Zeros(2) + list);
  std::string back;
  ASSERT_TRUE(FormulaRecordList(formula, back));
  EXPECT_EQ(back, list);

  TEventBlockStart start;
  start.FirstFormula = 2;
  start.LastFormula = 4;
  start.IndexOffset = 6;
  start.AfterEnd = 300;
  TDirectiveRecord d;
  d.Letter = 'E';
  d.Line = 7;
  d.Payload = MakeEventStartPayload(start);
  const std::string record = MakeDirectiveRecord(d);
  ASSERT_EQ(record.size(), 32u);
  EXPECT_EQ(record.substr(0, 16), Bytes({'S', 0, 32, 0, 0, 0, 'E', 0}) + Long(7) + Bytes({19, 1, 0, 0}));
  EXPECT_EQ(record.substr(16), Long(2) + Long(4) + Long(6) + Long(300));
  EXPECT_TRUE(IsEventStartRecord(record));
  TEventBlockStart read;
  ASSERT_TRUE(ParseEventStart(record, read));
  EXPECT_EQ(read.AfterEnd, 300);
  // Start and end of an event block share the letter E; the payload alone tells them apart.
  d.Payload = std::string(1, '\0');
  EXPECT_TRUE(IsEventEndRecord(MakeDirectiveRecord(d)));
  EXPECT_EQ(MakeDirectiveRecord(d).size(), 14u);
}

TEST_F(TextFileRecordsTest, IndexFileEntriesAndTheirNumbering)
{
  const std::string list = Bytes({28, 14, 32});
  TTextRecordWriter w;
  w.Create(P("TEST.EVX"));
  w.Put(MakeIndexHeadRecord());
  TIndexFormula f;
  f.TextOffset = 240;
  f.List = list;
  w.Put(MakeIndexFormulaRecord(f));
  // A call: its own formulas 1 and 2 follow it; the next record stands at
  // 6 + 23 + 20 + 2 * 23.
  TIndexCall s;
  // The offset behind the call's own formulas: 6 + 23 + 20 + 46 = 95.
  s.After = 6 + 23 + 20 + 2 * 23;
  s.FirstFormula = 1;
  s.LastFormula = 2;
  w.Put(MakeIndexCallRecord(s));
  // A formula of the call carries a call offset other than 0; the last one, set back to 0, is
  // again one of the text itself.
  f.CallOffset = 500;
  w.Put(MakeIndexFormulaRecord(f));
  w.Put(MakeIndexFormulaRecord(f));
  f.CallOffset = 0;
  w.Put(MakeIndexFormulaRecord(f));
  w.Close();
  const std::string file = Read(P("TEST.EVX"));
  EXPECT_EQ(file.substr(0, 6), Bytes({'t', 0, 6, 0, 23, 0}));
  EXPECT_EQ(file.substr(6, 23), Bytes({'f', 0, 23, 0, 20, 0, 0, 0}) + Long(0) + Long(240) + Zeros(2) + Word(3) + list);
  EXPECT_EQ(file.substr(29, 20), Bytes({'s', 0, 20, 0, 23, 0, 0, 0}) + Long(95) + Long(1) + Long(2));
  std::string why;
  EXPECT_TRUE(CheckEventIndexFile(P("TEST.EVX"), &why)) << why;

  // A call that counts its formulas wrong is damage.
  std::string bad = file;
  // The low byte of the call's last formula number: 1 to 3 announces three formulas where two
  // follow.
  bad[29 + 16] = 3;
  Write(P("BAD.EVX"), bad);
  EXPECT_FALSE(CheckEventIndexFile(P("BAD.EVX")));
}

TEST_F(TextFileRecordsTest, FinishedHeaderEqualsTheFilesOwnDateAndSize)
{
  Compile(P("DONE.XRC"), {});
  TCompiledHeader flags;
  flags.HasEventBlocks = true;
  flags.NoRecompile = true;
  FinishCompiledHeader(P("DONE.XRC"), flags, true);
  TTextRecordReader reader;
  ASSERT_TRUE(reader.Open(P("DONE.XRC")));
  std::string record;
  ASSERT_TRUE(reader.Next(record));
  TCompiledHeader read;
  ASSERT_TRUE(ParseHeaderRecord(record, read));
  EXPECT_TRUE(read.Complete);
  EXPECT_TRUE(read.HasEventBlocks);
  EXPECT_TRUE(read.NoRecompile);
  EXPECT_FALSE(read.HasCalls);
  EXPECT_EQ(read.FileSize, 200u);
  EXPECT_NE(read.FileDate, 0u);
  // Writing the header touches the file and could change its date, so the stored date has to match
  // the one the file has afterwards.
  EXPECT_EQ(read.FileDate, FileDateOf(P("DONE.XRC")));
  // The flags passed in carry no names; those already in the header must survive.
  EXPECT_EQ(read.SourceName, "TEST.SRC");
}

TEST_F(TextFileRecordsTest, ThirtyNineCodesTakeTwoBlocksAndLoadFromBoth)
{
  // The first main block full, a second one at the end.
  std::vector<TFactorCode> codes;
  // The 39 codes all differ, from {1, 0, 0} to {13, 4, 0}, so a lost or swapped entry shows.
  for (int i = 0; i < 39; ++i) codes.push_back({static_cast<uint8_t>(1 + i % 13), static_cast<uint8_t>(i / 13 * 2), 0});
  TTextRecordWriter w;
  w.Create(P("MANY.XRC"));
  w.Put(MakeHeaderRecord({}));
  w.Put(MakeFactorBlock(FirstMainBlock()));
  TFactorBlock second;
  second.Count = 1;
  second.Previous = kFirstMainBlockOffset;
  // Read before the block is put, while the position is still the one the block will take.
  second.Own = w.Position();
  second.Codes = {codes[38]};
  w.Put(MakeFactorBlock(second));
  w.Put(MakeEndRecord(kFactorBlockLength));
  TFactorBlock first = FirstMainBlock(39, std::vector<TFactorCode>(codes.begin(), codes.begin() + 38));
  // The offset of the second block is known only now, which is why the first block is put empty
  // and filled by the rewrite.
  first.Next = second.Own;
  w.Rewrite(kFirstMainBlockOffset, MakeFactorBlock(first));
  w.Close();
  std::string why;
  ASSERT_TRUE(CheckCompiledTextFile(P("MANY.XRC"), &why)) << why;

  const std::string file = Read(P("MANY.XRC"));
  const std::string firstBlock = file.substr(kFirstMainBlockOffset, kFactorBlockLength);
  CFormel f;
  ASSERT_TRUE(f.LoadFactorTable(P("MANY.XRC"), TFactorTableKind::Main, firstBlock));
  ASSERT_EQ(FormelGlobals().MainFactors->Count(), 39);
  for (int n = 1; n <= 39; ++n) EXPECT_EQ(FormelGlobals().MainFactors->Entry(n)->Code, codes[n - 1]) << n;

  // Without the second block at hand the file must be read: a missing file
  // is a file error.
  EXPECT_THROW(f.LoadFactorTable(P("GONE.XRC"), TFactorTableKind::Main, firstBlock), EInOutError);
  // 38 codes are all in the first block: the file is never opened.
  first = FirstMainBlock(38, std::vector<TFactorCode>(codes.begin(), codes.begin() + 38));
  ASSERT_TRUE(f.LoadFactorTable(P("GONE.XRC"), TFactorTableKind::Main, MakeFactorBlock(first)));
  EXPECT_EQ(FormelGlobals().MainFactors->Count(), 38);
  // A block that is not the first of its chain is refused.
  EXPECT_FALSE(f.LoadFactorTable(P("MANY.XRC"), TFactorTableKind::Main, file.substr(second.Own, kFactorBlockLength)));

  // A first block announcing more codes than its chain holds is damage.
  std::string damaged = file;
  // The low byte of the count: 40 announced, while the chain holds 38 + 1.
  damaged[kFirstMainBlockOffset + 6] = 40;
  Write(P("CUT.XRC"), damaged);
  EXPECT_FALSE(CheckCompiledTextFile(P("CUT.XRC")));
  EXPECT_FALSE(f.LoadFactorTable(P("CUT.XRC"), TFactorTableKind::Main, damaged.substr(kFirstMainBlockOffset, kFactorBlockLength)));
}

TEST_F(TextFileRecordsTest, DamagedFilesAreRefused)
{
  TTextRecord text;
  text.FirstLine = 1;
  text.LineCount = 1;
  text.End = 6;
  Compile(P("GOOD.XRC"), {MakeTextRecord(text), MakeFormulaRecord(Bytes({28, 14, 32}))});
  const std::string good = Read(P("GOOD.XRC"));
  // The undamaged file must pass, or the refusals below would prove nothing.
  ASSERT_TRUE(CheckCompiledTextFile(P("GOOD.XRC")));
  const size_t t = 192;
  const size_t f = 216;
  struct TCase {
    const char* What;
    std::function<void(std::string&)> Damage;
  };
  // Each change breaks one rule. For the record beyond the end, f - 24 + 4 is the successor length
  // in the text record: 216 + 120 = 336 lies past the 243 bytes of the file.
  const TCase cases[] = {
      {"header constant", [](std::string& s) { s[4] = 100; }},
      {"unknown type", [&](std::string& s) { s[t] = 'X'; }},
      {"length below six", [&](std::string& s) { s[56 + 4] = 4; }},
      {"record beyond the end", [&](std::string& s) { s[f - 24 + 4] = 120; }},
      {"own length differs", [&](std::string& s) { s[t + 2] = 25; }},
      {"block at another offset", [](std::string& s) { s[56 + 12] = 57; }},
      {"chain to itself", [](std::string& s) {
         // A count of 39 needs a second block, and the next offset leads back to this one at 56;
         // following it without a check would never end.
         s[56 + 6] = 39;
         s[56 + 16] = 56;
       }},
      {"list that does not read", [&](std::string& s) { s[f + 16] = 5; }},
      {"end record not last", [](std::string& s) { s += "xx"; }},
      {"end record missing", [](std::string& s) { s.resize(s.size() - 8); }},
      {"end record wrong predecessor", [](std::string& s) { s[s.size() - 2] = 24; }},
  };
  for (const TCase& c : cases) {
    // A fresh copy each time, so that the damages do not add up.
    std::string bytes = good;
    c.Damage(bytes);
    Write(P("BAD.XRC"), bytes);
    EXPECT_FALSE(CheckCompiledTextFile(P("BAD.XRC"))) << c.What;
  }
}

}  // namespace
