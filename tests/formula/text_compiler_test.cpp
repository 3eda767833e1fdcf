// The compiler of interpretation texts: the compiled file of a source, its
// name beside the source and when it is compiled again, the directives, the
// formulas with their factors, event blocks with their index, and the errors.

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <string>
#include <vector>

#include "core/file_services.h"
#include "formula/text_compiler.h"
#include "formula/text_file_records.h"
#include "text_fixture.h"

namespace {

// Compiles small interpretation texts and checks the resulting files record by record, down to
// single bytes where the layout is fixed. The fixture writes a source, compiles it and keeps the
// name of the compiled file in Compiled, from which the helpers read records of one type back.
// Numbers in the expected bytes are put together here, low byte first. Tests with event blocks
// also read the index file beside the source, and the recompiling tests depend on file dates and
// sizes as well as on content.
std::string Bytes(std::initializer_list<int> values)
{
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}
// The low byte comes first, as in the file: 136 becomes the bytes 136 and 0, and 300 becomes 44
// and 1.
std::string Word(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); }
std::string Long(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF}); }

// A raw record with its offset in the file, so that stored offsets can be compared with the place
// where a record really stands. The first byte is the type, and an empty record counts as type 0.
struct TRecord {
  int64_t Offset = 0;
  std::string Bytes;
  char Type() const { return Bytes.empty() ? 0 : Bytes[0]; }
};

// Holds the helpers for compiling and for reading records back. Compile replaces the source before
// each run, whereas CompileAgain leaves the source as it is, which the tests of recompiling need.
class TextCompilerTest : public TextTest {
 protected:
  // Writes the source and compiles it; the compiled name in Compiled.
  bool Compile(const std::string& name, const std::string& source, TTextCompileInfo* info = nullptr,
               ITextRunHost* host = nullptr)
  {
    Write(P(name), source);
    return CompileAgain(name, info, host);
  }
  bool CompileAgain(const std::string& name, TTextCompileInfo* info = nullptr, ITextRunHost* host = nullptr)
  {
    TTextCompileInfo local;
    // Without a result object from the caller a local one takes the details, so the compiler gets
    // a valid pointer either way.
    TTextCompileInfo& i = info ? *info : local;
    return CompileTextFile(P(name), Compiled, tmp_.path().toStdString(), "", host, &i);
  }
  // Reads the whole file through the record reader and fails the test if the reader meets a
  // damaged record. The index flag has to be true for an EVX file.
  std::vector<TRecord> Records(const std::string& path, bool index = false)
  {
    std::vector<TRecord> out;
    TTextRecordReader r;
    EXPECT_TRUE(r.Open(path, index));
    std::string record;
    while (r.Next(record)) out.push_back({r.Offset(), record});
    EXPECT_FALSE(r.Damaged());
    return out;
  }
  // Keeps the order of the file, so the n-th result is the n-th record of that type.
  std::vector<TRecord> OfType(const std::vector<TRecord>& all, char type)
  {
    std::vector<TRecord> out;
    for (const TRecord& r : all)
      if (r.Type() == type) out.push_back(r);
    return out;
  }
  std::vector<TTextRecord> Texts(const std::string& path)
  {
    std::vector<TTextRecord> out;
    for (const TRecord& r : OfType(Records(path), 'T')) {
      TTextRecord t;
      EXPECT_TRUE(ParseTextRecord(r.Bytes, t));
      out.push_back(t);
    }
    return out;
  }
  std::vector<TDirectiveRecord> Directives(const std::string& path)
  {
    std::vector<TDirectiveRecord> out;
    for (const TRecord& r : OfType(Records(path), 'S')) {
      TDirectiveRecord d;
      EXPECT_TRUE(ParseDirectiveRecord(r.Bytes, d));
      out.push_back(d);
    }
    return out;
  }
  std::string Compiled;
};

// The header apart from the dates and sizes, which depend on the moment.
std::string HeaderWithoutStamps(std::string file)
{
  // The stamps are the 16 bytes from 32 to 47. The file comes in as a copy, and the caller's bytes
  // stay as they are.
  for (size_t i = 32; i < 48 && i < file.size(); ++i) file[i] = 0;
  return file;
}

TEST_F(TextCompilerTest, EmptySourceAndOneLineGiveTheKnownFiles)
{
  ASSERT_TRUE(Compile("TEST.SRC", ""));
  EXPECT_EQ(Compiled, P("TEST.XRC"));
  // The header is 56 bytes long: 6 for the head, two names of a length byte and 12 characters
  // each, 16 for the stamps and 8 for the rest, 6 + 13 + 13 + 16 + 8.
  const std::string header =
      Bytes({73, 0, 56, 0, 136, 0, 8}) + "TEST.SRC" + std::string(4, '\0') + Bytes({8}) + "TEST.EVX" +
      std::string(4, '\0') + std::string(16, '\0') + Bytes({0, 0, 0, 0, 1, 0, 0, 0});
  // A record head holds the type, its own size and the size of the next record, here 136 and 8.
  // The factor block is present even when the source is empty.
  const std::string block = Bytes({'P', 0, 136, 0, 8, 0}) + Word(0) + Long(0) + Long(56) + Long(0) + std::string(116, '\0');
  // The end record has no successor, so its next size is 0, and it adds the size of the record
  // before it.
  const std::string end = Bytes({'L', 0, 8, 0, 0, 0}) + Word(136);
  EXPECT_EQ(HeaderWithoutStamps(Read(Compiled)), header + block + end);

  ASSERT_TRUE(Compile("TEST.SRC", "Hallo\r\n"));
  const std::string file = Read(Compiled);
  // 56 for the header, 136 for the factor block, 24 for the text record and 8 for the end make
  // 224.
  ASSERT_EQ(file.size(), 224u);
  EXPECT_EQ(file.substr(56, 6), Bytes({'P', 0, 136, 0, 24, 0}));
  EXPECT_EQ(file.substr(192, 24),
            Bytes({'T', 0, 24, 0, 8, 0, 'T', 0}) + Long(1) + Word(1) + Word(0) + Long(0) + Long(6));
  EXPECT_EQ(file.substr(216), Bytes({'L', 0, 8, 0, 0, 0}) + Word(24));
  // The stored stamps are those of the source and of the finished file.
  TCompiledHeader h;
  ASSERT_TRUE(ParseHeaderRecord(file.substr(0, 56), h));
  EXPECT_EQ(h.SourceSize, 7u);
  EXPECT_EQ(h.FileSize, 224u);
  EXPECT_EQ(h.SourceDate, FileDateOf(P("TEST.SRC")));
  EXPECT_EQ(h.FileDate, FileDateOf(Compiled));
}

TEST_F(TextCompilerTest, PassagesReadBackExactlyWithCrLfAndWithLineFeedsAlone)
{
  for (const std::string eol : {"\r\n", "\n"}) {
    const std::string source = "Erste Zeile" + eol + "zweite" + eol + "*Stern" + eol + "%Kommentar" + eol + eol +
                               "#SO KON MO" + eol + "@.W:Ereignis" + eol + "letzte ohne Ende";
    ASSERT_TRUE(Compile("LINES.SRC", source));
    const std::vector<TTextRecord> texts = Texts(Compiled);
    // Eight lines give six passages: the first two lines are joined into one, and the comment line
    // gets no record.
    ASSERT_EQ(texts.size(), 6u) << "eol " << eol.size();
    const auto passage = [&](const TTextRecord& t) {
      // End is the offset of the last byte, not the one behind it, hence the added 1.
      return source.substr(static_cast<size_t>(t.Start), static_cast<size_t>(t.End - t.Start + 1));
    };
    EXPECT_EQ(texts[0].Kind, 'T');
    EXPECT_EQ(texts[0].LineCount, 2);
    EXPECT_EQ(passage(texts[0]), "Erste Zeile" + eol + "zweite" + eol);
    EXPECT_EQ(texts[1].Kind, '*');
    EXPECT_EQ(passage(texts[1]), "*Stern" + eol);
    EXPECT_EQ(texts[2].Kind, 'T');  // the empty line after the comment
    EXPECT_EQ(texts[2].FirstLine, 5);
    EXPECT_EQ(passage(texts[2]), eol);
    EXPECT_EQ(texts[3].Kind, '#');
    EXPECT_EQ(passage(texts[3]), "#SO KON MO" + eol);
    EXPECT_EQ(texts[4].Kind, 'W');
    // The passage of a W directive begins behind its prefix, so the stored start skips the
    // characters @.W: of the line.
    EXPECT_EQ(passage(texts[4]), "Ereignis" + eol);
    EXPECT_EQ(texts[5].FirstLine, 8);
    // The last line has no line feed: its end is where one would stand.
    EXPECT_EQ(source.substr(static_cast<size_t>(texts[5].Start)), "letzte ohne Ende");
    // The source ends one byte before its size. With CR LF the missing carriage return would stand
    // at size and the line feed at size + 1; with a line feed alone it would stand at size.
    EXPECT_EQ(texts[5].End, static_cast<int32_t>(source.size()) + (eol.size() == 2 ? 1 : 0));
  }
}

TEST_F(TextCompilerTest, CompiledNameIsTakenOverOrNumberedBesideTheSource)
{
  // Extensions: .SRC .XRC, .TXT .XXT, .A .XXX.
  for (const auto& [source, compiled] : std::vector<std::pair<std::string, std::string>>{
           {"TEST.SRC", "TEST.XRC"}, {"NOTE.TXT", "NOTE.XXT"}, {"KURZ.A", "KURZ.XXX"}}) {
    ASSERT_TRUE(Compile(source, "Text\r\n"));
    // The first letter of the extension becomes X, and missing letters are filled with X, so .A
    // turns into .XXX.
    EXPECT_EQ(Compiled, P(compiled));
  }
  // TEST.XRC belongs to OTHER.SRC, which exists: TEST.X01.
  ASSERT_TRUE(Compile("OTHER.SRC", "Anderer\r\n"));
  // QFile::copy does not replace an existing file, so the old TEST.XRC has to go first.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(P("TEST.XRC"))));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(P("OTHER.XRC")), QString::fromStdString(P("TEST.XRC"))));
  ASSERT_TRUE(CompileAgain("TEST.SRC"));
  // The copied file names OTHER.SRC in its header, and that name decides whom the file belongs to,
  // not the name of the file itself.
  EXPECT_EQ(Compiled, P("TEST.X01"));
  // A file that is no compiled text file is never overwritten.
  Write(P("FREMD.SRC"), "Text\r\n");
  Write(P("FREMD.XRC"), "keine übersetzte Datei");
  ASSERT_TRUE(CompileAgain("FREMD.SRC"));
  EXPECT_EQ(Compiled, P("FREMD.X01"));
  EXPECT_EQ(Read(P("FREMD.XRC")), "keine übersetzte Datei");
  // Once OTHER.SRC is gone, its compiled file is taken over.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(P("OTHER.SRC"))));
  ASSERT_TRUE(QFile::remove(QString::fromStdString(P("TEST.X01"))));
  ASSERT_TRUE(CompileAgain("TEST.SRC"));
  EXPECT_EQ(Compiled, P("TEST.XRC"));
  TCompiledHeader h;
  ASSERT_TRUE(ParseHeaderRecord(Read(Compiled).substr(0, 56), h));
  // The header now names the new owner, which shows that the file was written again and not just
  // accepted.
  EXPECT_EQ(h.SourceName, "TEST.SRC");
}

TEST_F(TextCompilerTest, RecompilesOnlyAChangedDamagedOrUnfinishedFile)
{
  TTextCompileInfo info;
  ASSERT_TRUE(Compile("TEST.SRC", "Eins\r\n", &info));
  EXPECT_TRUE(info.CompiledNow);
  ASSERT_TRUE(CompileAgain("TEST.SRC", &info));
  EXPECT_FALSE(info.CompiledNow);
  // The date is reported even when nothing was compiled.
  EXPECT_EQ(info.CompiledDate, FileDateOf(Compiled));
  // A change of size.
  ASSERT_TRUE(Compile("TEST.SRC", "Eins und zwei\r\n", &info));
  EXPECT_TRUE(info.CompiledNow);
  EXPECT_EQ(Compiled, P("TEST.XRC"));
  // A damaged record behind an intact header.
  std::string file = Read(Compiled);
  // Offset 192 is the type byte of the first record behind the header of 56 bytes and the factor
  // block of 136.
  file[192] = 'Q';
  Write(Compiled, file);
  // Writing the file gave it a new date. With the date of the source put on it, the damaged record
  // is left as the reason to compile again.
  SetFileDateStamp(Compiled, FileDateOf(P("TEST.SRC")));
  ASSERT_TRUE(CompileAgain("TEST.SRC", &info));
  EXPECT_TRUE(info.CompiledNow);
  EXPECT_EQ(Read(Compiled)[192], 'T');
  // A compilation that the user stops leaves no file; the next one compiles.
  TTestHost host;
  host.Abort = true;
  ASSERT_FALSE(Compile("TEST.SRC", "Neu\r\nText\r\n", &info, &host));
  // The file of the earlier compilation is gone as well, so the next run cannot take it for a
  // current one.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(P("TEST.XRC"))));
  // Stopping is the user's own decision and brings no error message.
  EXPECT_TRUE(Dialogs->Messages.empty());
  ASSERT_TRUE(CompileAgain("TEST.SRC", &info));
  EXPECT_TRUE(info.CompiledNow);
}

TEST_F(TextCompilerTest, NoRecompileKeepsTheCompiledFileThroughChanges)
{
  TTextCompileInfo info;
  ASSERT_TRUE(Compile("TEST.SRC", "#NORECOMPILE\r\nText\r\n", &info));
  // Byte 51 of the header carries the directive; it is 0 in the header of the empty source above.
  EXPECT_EQ(Read(Compiled)[51], 1);
  ASSERT_TRUE(Compile("TEST.SRC", "#NORECOMPILE\r\nText, jetzt länger\r\n", &info));
  // The longer source would otherwise force a new compilation, as a change of size does in the
  // test before.
  EXPECT_FALSE(info.CompiledNow);
}

TEST_F(TextCompilerTest, DirectivesBecomeRecordsWithTheirPayloads)
{
  // The source has one directive per line, so the line of a record is its index plus 1. Letters
  // are accepted in either case, the colon after B may be missing, and blanks around arguments are
  // dropped.
  const std::string source =
      "@.B+\r\n@.B:+\r\n@.b-\r\n@.S\r\n@.S:12\r\n@.L: 3 , 4 \r\n@.A:F\r\n@.A:k\r\n@.A:N\r\n"
      "@.STYLEDEF:Titel=Arial,14\r\n@.style:Titel\r\n@.CAPTION:Deutung <Name>\r\n@.P:texte\\\r\n"
      "@.C: UNTER.SRC \r\n@.E\r\n@WEITER.SRC   \r\n";
  TTextCompileInfo info;
  ASSERT_TRUE(Compile("DIR.SRC", source, &info)) << info.ErrorText;
  EXPECT_TRUE(info.HasCalls);
  // An @.E without a plus sign is a plain directive and opens no event block.
  EXPECT_FALSE(info.HasEventBlocks);
  const std::vector<TDirectiveRecord> d = Directives(Compiled);
  ASSERT_EQ(d.size(), 16u);
  // The directives written as words are stored under the numbers 1 to 3 in place of a letter. S
  // without an argument stores 255. The call stores the name and the offset of the source line
  // behind it, here that of @.E. A single zero byte is built with a count, since a literal of it
  // would give an empty string.
  const std::vector<std::pair<int, std::string>> expected{
      {'B', "\1"},
      {'B', "\1"},
      {'B', std::string(1, '\0')},
      {'S', Bytes({255, 0})},
      {'S', Bytes({12, 0})},
      {'L', Bytes({3, 4})},
      {'A', Bytes({1, 0, 0})},
      {'A', Bytes({1, 1, 0})},
      {'A', Bytes({0, 0, 0})},
      {1, "Titel=Arial,14"},
      {2, "Titel"},
      {3, "Deutung <Name>"},
      {'P', "texte\\"},
      {'C', "UNTER.SRC" + Long(static_cast<int>(source.find("@.E")))},
      {'E', ""},
      {'@', "WEITER.SRC"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(d[i].Letter, expected[i].first) << i;
    EXPECT_EQ(d[i].Payload, expected[i].second) << i;
    EXPECT_EQ(d[i].Line, static_cast<int32_t>(i + 1));
  }
}

TEST_F(TextCompilerTest, ErrorsNameFileLineAndColumnAndLeaveNoFile)
{
  struct TCase {
    std::string Source;
    int Error;
    int Line;
    int Column;
  };
  // Error 3 is a fault in a line, 4 an event block without its end and 1 a missing continuation
  // line. The values are limited: 300 does not fit the byte that S stores. Inside an event block a
  // second start, @.E, @.H and a jump to another text are refused.
  const std::vector<TCase> cases{
      {"Text\r\n@.Bx\r\n", 3, 2, 0},
      {"@.S:300,1\r\n", 3, 1, 0},
      {"@.S:1,\r\n", 3, 1, 0},
      {"@.A:Z\r\n", 3, 1, 0},
      {"@.Q:1\r\n", 3, 1, 0},
      {"@.C:   \r\n", 3, 1, 0},
      {"@.E-\r\n", 3, 1, 0},
      {"@.E+\r\n@.E\r\n@.E-\r\n", 3, 2, 0},
      {"@.E+\r\n@.E+\r\n", 3, 2, 0},
      {"@.E+\r\n@.H:Kopf\r\n@.E-\r\n", 3, 2, 0},
      {"@.E+\r\n@WEITER\r\n@.E-\r\n", 3, 2, 0},
      {"@.E+\r\n#SO KON MO\r\nText\r\n", 4, 3, 0},
      // The continuation line is missing: reported at the line read last.
      {"#SO KON \\\r\nText\r\n", 1, 2, 0},
      {"Vorher\r\n#SO KON \\\r\n", 1, 2, 0},
      // An error in a continuation line is reported at that line.
      // The column counts from the start of the formula, across its lines.
      {"Text\r\n#SO KON \\\r\n#XYZ\r\n", 3, 3, 11},
      {"#SO KON KON\r\n", 3, 1, 9},
  };
  for (const TCase& c : cases) {
    // Each case expects exactly one message, so those of the case before are dropped.
    Dialogs->Messages.clear();
    TTextCompileInfo info;
    EXPECT_FALSE(Compile("ERR.SRC", c.Source, &info)) << c.Source;
    EXPECT_EQ(info.Error, c.Error) << c.Source;
    EXPECT_EQ(info.ErrorLine, c.Line) << c.Source;
    // A Column of 0 in the table leaves the column unchecked.
    if (c.Error == 3 && c.Column > 0) { EXPECT_EQ(info.ErrorColumn, c.Column) << c.Source; }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(P("ERR.XRC")))) << c.Source;
    ASSERT_EQ(Dialogs->Messages.size(), 1u) << c.Source;
    // The dialog shows the same text that the caller receives in the result object.
    EXPECT_EQ(Dialogs->Messages[0].Message, info.ErrorText);
  }
  // The texts as the user reads them.
  const std::string name = [&] {
    std::string n = P("ERR.SRC");
    for (char& ch : n)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return n;
  }();
  TTextCompileInfo info;
  Compile("ERR.SRC", "#SO KON \\\r\n", &info);
  EXPECT_EQ(info.ErrorText, "Fehler : Fortsetzungszeile fehlt\r\n" + name + " Zeile:1");
  Compile("ERR.SRC", "x\r\n@.Bx\r\n", &info);
  EXPECT_EQ(info.ErrorText, "Fehler in Datei " + name + " Zeile: 2 Spalte: 0");
  Compile("ERR.SRC", "@.E+\r\n", &info);
  // A missing block end belongs to the file as a whole, so this text names no line.
  EXPECT_EQ(info.ErrorText, "In Datei " + name + " fehlt das Ende des Ereignisblockes");
  // The 33000 digits go beyond the longest formula allowed, and the text then gives the line but
  // no column.
  Compile("ERR.SRC", "#" + std::string(33000, '1') + "\r\n", &info);
  EXPECT_EQ(info.ErrorText, "Fehler in Datei " + name + " Zeile: 1. Die Formel ist zu lang!");
}

TEST_F(TextCompilerTest, ContinuedFormulaIsOneFormulaOfTwoLines)
{
  ASSERT_TRUE(Compile("CONT.SRC", "#SO KON \\\r\n#MO\r\nText\r\n"));
  const std::vector<TRecord> all = Records(Compiled);
  EXPECT_EQ(OfType(all, 'F').size(), 1u);
  const std::vector<TTextRecord> texts = Texts(Compiled);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Kind, '#');
  EXPECT_EQ(texts[0].LineCount, 2);
  // The first line has 9 characters and 2 for the line end, the second 3 and 2, together 16 bytes,
  // so the last one is at offset 15.
  EXPECT_EQ(texts[0].End, 15);
  EXPECT_EQ(texts[1].FirstLine, 3);
}

TEST_F(TextCompilerTest, FactorsAreSharedAndCountedAcrossBlocks)
{
  // 39 distinct points: the 39th opens a second main block.
  const char* points[] = {"SO", "MO", "ME", "VE", "MA", "JU", "SA", "UR", "NE", "PL"};
  std::string formula = "#";
  int n = 0;
  for (const char* suffix : {"", ".A", ".B", ".C"})
    for (const char* p : points)
      if (n++ < 39) formula += std::string(n > 1 ? " + " : "") + p + suffix;
  ASSERT_TRUE(Compile("MANY.SRC", formula + "\r\n#SO + PL.B\r\n"));
  const std::vector<TRecord> all = Records(Compiled);
  const std::vector<TRecord> blocks = OfType(all, 'P');
  ASSERT_EQ(blocks.size(), 2u);
  TFactorBlock first;
  TFactorBlock second;
  ASSERT_TRUE(ParseFactorBlock(blocks[0].Bytes, first));
  ASSERT_TRUE(ParseFactorBlock(blocks[1].Bytes, second));
  EXPECT_EQ(first.Count, 39);
  // The two blocks are linked both ways by file offsets. The first one stands right behind the
  // header, at 56.
  EXPECT_EQ(first.Next, blocks[1].Offset);
  EXPECT_EQ(second.Previous, 56);
  EXPECT_EQ(second.Count, 1);
  std::string tableCheck;
  EXPECT_TRUE(CheckCompiledTextFile(Compiled, &tableCheck)) << tableCheck;
  // The second formula reads the factors the first one made: 1 and 30.
  const std::vector<TRecord> formulas = OfType(all, 'F');
  ASSERT_EQ(formulas.size(), 2u);
  std::string list;
  ASSERT_TRUE(FormulaRecordList(formulas[1].Bytes, list));
  // A reference is the bytes 28, 12, the number of the factor with its low byte first, and 32. SO
  // was the first factor, and PL.B is the last of the third group of ten, so it has number 30.
  EXPECT_NE(list.find(Bytes({28, 12, 1, 0, 32})), std::string::npos);
  EXPECT_NE(list.find(Bytes({28, 12, 30, 0, 32})), std::string::npos);
}

TEST_F(TextCompilerTest, ReferencesAreFoundInTheTreeNotInTheBytesOfALiteral)
{
  // The literal's bytes read 00 1C 0C 01 00 20 40 40: a reference to entry 1
  // by their look.
  ASSERT_TRUE(Compile("REAL.SRC", "#MO KON MA\r\n#SO+32.25000012484816\r\n"));
  const std::vector<TRecord> formulas = OfType(Records(Compiled), 'F');
  ASSERT_EQ(formulas.size(), 2u);
  std::string list;
  ASSERT_TRUE(FormulaRecordList(formulas[1].Bytes, list));
  EXPECT_NE(list.find(Bytes({0, 0x1C, 0x0C, 0x01, 0x00, 0x20, 0x40, 0x40})), std::string::npos);
  // The Sun itself is the third factor.
  EXPECT_NE(list.find(Bytes({28, 12, 3, 0, 32})), std::string::npos);
}

TEST_F(TextCompilerTest, EventBlockGetsItsTrueFormulaTablesAndIndex)
{
  const std::string source =
      "Vorher\r\n@.E+\r\n#SO.TRANSIT KON MO\r\nEreignis\r\n@.W:wieder\r\n#MO.TRANSIT KON SO\r\n@.E-\r\nDanach\r\n";
  TTextCompileInfo info;
  ASSERT_TRUE(Compile("EVT.SRC", source, &info)) << info.ErrorText;
  EXPECT_TRUE(info.HasEventBlocks);
  const std::vector<TRecord> all = Records(Compiled);
  std::string why;
  EXPECT_TRUE(CheckCompiledTextFile(Compiled, &why)) << why;
  size_t start = 0;
  while (start < all.size() && !IsEventStartRecord(all[start].Bytes)) ++start;
  ASSERT_LT(start, all.size());
  // The constant true before the start.
  EXPECT_EQ(all[start - 1].Bytes, Bytes({'F', 0, 19, 0, 32, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 28, 14, 32}));
  // The table of the block's own factors follows the start record directly.
  EXPECT_EQ(all[start + 1].Type(), 'E');
  TFactorBlock event;
  ASSERT_TRUE(ParseFactorBlock(all[start + 1].Bytes, event));
  EXPECT_EQ(event.Count, 2);  // the two transits; Sun and Moon of the radix stay in the main table
  TFactorBlock main;
  // Record 0 is the header, so record 1 is the main factor table.
  ASSERT_TRUE(ParseFactorBlock(all[1].Bytes, main));
  EXPECT_EQ(main.Count, 2);
  size_t end = start;
  while (end < all.size() && !IsEventEndRecord(all[end].Bytes)) ++end;
  ASSERT_LT(end, all.size());
  TEventBlockStart fields;
  ASSERT_TRUE(ParseEventStart(all[start].Bytes, fields));
  EXPECT_EQ(fields.FirstFormula, 0);
  EXPECT_EQ(fields.LastFormula, 1);
  // The index head is 6 bytes long, so the first entry of this block stands at offset 6.
  EXPECT_EQ(fields.IndexOffset, 6);
  // The end record takes 14 bytes, and the stored offset leads to the first record behind it.
  EXPECT_EQ(fields.AfterEnd, all[end].Offset + 14);
  // The index: head and one entry per formula, pointing behind its record.
  const std::vector<TRecord> index = Records(P("EVT.EVX"), true);
  ASSERT_EQ(index.size(), 3u);
  TIndexFormula f;
  ASSERT_TRUE(ParseIndexFormulaRecord(index[1].Bytes, f));
  EXPECT_EQ(f.CallOffset, 0);
  // Behind the start come the event table and the first formula, so the third record after it is
  // the one the index entry has to point to.
  EXPECT_EQ(Records(Compiled)[start + 3].Offset, f.TextOffset);
  std::string indexWhy;
  EXPECT_TRUE(CheckEventIndexFile(P("EVT.EVX"), &indexWhy)) << indexWhy;
  // A damaged index is built anew, though the compiled file is up to date.
  const std::string good = Read(P("EVT.EVX"));
  std::string bad = good;
  // Offset 6 is the type byte of the first entry behind the index head.
  bad[7] = 'Q';
  bad[6] = 'Q';
  Write(P("EVT.EVX"), bad);
  ASSERT_TRUE(CompileAgain("EVT.SRC", &info));
  // The index can be made from the intact compiled file, so the source is not compiled again and
  // the bytes come out as before.
  EXPECT_FALSE(info.CompiledNow);
  EXPECT_EQ(Read(P("EVT.EVX")), good);
}

TEST_F(TextCompilerTest, CalledSubSourceTakesPartInTheIndexWithItsFactors)
{
  // A call without an extension looks for .XRC. The sub-source therefore already occupies the name
  // its compiled file would normally get, and that one becomes SUB.X01.
  Write(P("SUB.XRC"), "#MA.TRANSIT KON SO\r\nUnter\r\n#VE KON SO\r\nZwei\r\n");
  const std::string source = "@.E+\r\n#SO.TRANSIT KON MO\r\n@.C:SUB\r\n#MO.TRANSIT KON SO\r\n@.E-\r\n";
  TTextCompileInfo info;
  ASSERT_TRUE(Compile("MAIN.SRC", source, &info)) << info.ErrorText;
  EXPECT_TRUE(info.HasEventCalls);
  std::string why;
  EXPECT_TRUE(CheckCompiledTextFile(Compiled, &why)) << why;
  // The call record names the sub-source and, in its second slot, the
  // compiled file beside it.
  const std::vector<TDirectiveRecord> d = Directives(Compiled);
  const TDirectiveRecord* call = nullptr;
  for (const TDirectiveRecord& r : d)
    if (r.Letter == 'C') call = &r;
  ASSERT_NE(call, nullptr);
  // Both names are stored behind a length byte, 7 for each. A call outside an event block stores a
  // name and an offset instead, as in the test of the directives.
  EXPECT_EQ(call->Payload, Bytes({7}) + "SUB.XRC" + Bytes({7}) + "SUB.X01");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(P("SUB.X01"))));
  // Index: f, s with the two sub-source formulas, f.
  const std::vector<TRecord> index = Records(P("MAIN.EVX"), true);
  std::string types;
  for (const TRecord& r : index) types += r.Type();
  // After the head t come formula 0, the call s, the formulas 1 and 2 of the sub-source and
  // formula 3 of the main source.
  EXPECT_EQ(types, "tfsfff");
  TIndexCall s;
  ASSERT_TRUE(ParseIndexCallRecord(index[2].Bytes, s));
  EXPECT_EQ(s.FirstFormula, 1);
  EXPECT_EQ(s.LastFormula, 2);
  // The call entry holds the offset of the entry behind the formulas of the sub-source, so a
  // reader can skip them.
  EXPECT_EQ(s.After, index[5].Offset);
  // The sub-source's factors live in the main file: its transit in the
  // block's event table, the Venus in the main table; the mapping says where.
  const std::vector<TRecord> all = Records(Compiled);
  const std::vector<TRecord> mapping = OfType(all, 'R');
  ASSERT_EQ(mapping.size(), 1u);
  TFactorBlock r;
  ASSERT_TRUE(ParseFactorBlock(mapping[0].Bytes, r));
  // SO occurs in both formulas of the sub-source but gets one entry, which leaves MA.TRANSIT, SO
  // and VE. Numbers above kEventFactorBase mean the event table, those below it the main table.
  ASSERT_EQ(r.Count, 3);
  EXPECT_GT(r.Numbers[0], kEventFactorBase);  // MA.TRANSIT
  EXPECT_LT(r.Numbers[1], kEventFactorBase);  // SO, shared with the main source
  EXPECT_LT(r.Numbers[2], kEventFactorBase);  // VE
  std::string indexWhy;
  EXPECT_TRUE(CheckEventIndexFile(P("MAIN.EVX"), &indexWhy)) << indexWhy;
  // A second run finds everything up to date; a changed sub-source makes
  // both files compile again.
  ASSERT_TRUE(CompileAgain("MAIN.SRC", &info));
  EXPECT_FALSE(info.CompiledNow);
  // The main source stays the same here; the change in the sub-source alone has to trigger the
  // compilation.
  Write(P("SUB.XRC"), "#MA.TRANSIT KON SO\r\nUnter, länger\r\n");
  ASSERT_TRUE(CompileAgain("MAIN.SRC", &info));
  EXPECT_TRUE(info.CompiledNow);
  const std::vector<TRecord> again = Records(P("MAIN.EVX"), true);
  // One formula fewer in the sub-source leaves head, formula, call, formula and formula.
  EXPECT_EQ(again.size(), 5u);
}

TEST_F(TextCompilerTest, SubSourcesMayNotCallAndMustExist)
{
  Write(P("SUB.XRC"), "Text\r\n@WEITER\r\n");
  TTextCompileInfo info;
  EXPECT_FALSE(Compile("MAIN.SRC", "@.E+\r\n@.C:SUB\r\n@.E-\r\n", &info));
  const std::vector<std::string> m = Messages();
  // The first message tells the error inside the sub-source, the second names the file that
  // stopped the main source.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].rfind("Fehler in Datei ", 0), 0u);
  EXPECT_EQ(m[1], "Datei \"" + P("SUB.XRC") + "\" konnte nicht übersetzt werden! Vorgang wird abgebrochen.");
  // The messages are cleared so that the next count covers the second compilation alone.
  Dialogs->Messages.clear();
  EXPECT_FALSE(Compile("MAIN.SRC", "@.E+\r\n@.C:FEHLT\r\n@.E-\r\n", &info));
  ASSERT_EQ(Messages().size(), 1u);
  // A sub-source that is not found has no path to show, so the message gives the bare name with
  // the added extension.
  EXPECT_EQ(Messages()[0], "Datei \"FEHLT.XRC\" konnte nicht übersetzt werden! Vorgang wird abgebrochen.");
}

TEST_F(TextCompilerTest, FindTextFileSearchesInItsOrder)
{
  QDir(QString::fromStdString(P(""))).mkpath("base/sub");
  QDir(QString::fromStdString(P(""))).mkpath("path");
  Write(P("path/A.SRC"), "x");
  Write(P("base/sub/A.SRC"), "x");
  Write(P("base/B.SRC"), "x");
  // The subfolder is searched before the base folder, and a slash at the end of either may be
  // present or missing.
  EXPECT_EQ(FindTextFile("A.SRC", P("base"), "sub/"), P("base/sub/A.SRC"));
  EXPECT_EQ(FindTextFile("B.SRC", P("base/"), "sub"), P("base/B.SRC"));
  // A complete path as the third argument is taken as it stands and not appended to the base
  // folder.
  EXPECT_EQ(FindTextFile("A.SRC", P("base"), P("path")), P("path/A.SRC"));
  // Upper and lower case do not matter in the search, and the result has the spelling of the file
  // on disk.
  EXPECT_EQ(FindTextFile("b.src", P("base"), ""), P("base/B.SRC"));
  EXPECT_EQ(FindTextFile("C.SRC", P("base"), "sub"), "");
  EXPECT_EQ(FindTextFile("", P("base"), ""), "");
  // The folder X in the given name is dropped; the file name alone moves into the folder of the
  // second path.
  EXPECT_EQ(PlaceInDirectoryOf("X/Y.XRC", P("base/B.SRC")), P("base/Y.XRC"));
  EXPECT_EQ(EventSideFileName(P("base/B.SRC"), "B.EVX"), P("base/B.EVX"));
}

}  // namespace
