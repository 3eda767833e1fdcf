// The direct RTF export: paragraphs from list lines, the document frame, the
// embedded chart picture with its data block, and what a word processor
// makes of it.

#include "chart/my_canvas.h"
#include "core/exceptions.h"
#include "core/markup.h"
#include "core/markup_rtf.h"
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "output/rtf_export.h"
#include "output/wmf.h"
#include "tests/disk_full.h"
#include "tests/output/office_fixture.h"
#include "tests/output/print_fixture.h"
#include "tests/small_disk.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <string>

namespace {

const std::string kPar = "\\par\r\n";

// A missing file gives a marker text instead of a failure, so the comparison in the test fails and
// shows the reason.
std::string ReadAll(const QString& path)
{
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void WriteAll(const QString& path, const std::string& bytes)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A file in the form of a placeable metafile of the size: the two headers,
// then record bytes that count up.
std::string FakeMetafile(size_t size, uint16_t objects = 3, uint32_t largest = 9)
{
  // Bytes not set below stay zero, among them the size in words at offset 28. The size expected in
  // the export can therefore not have been copied from this header.
  std::string b(size, '\0');
  const unsigned char head[22] = {0xD7, 0xCD, 0xC6, 0x9A};
  for (int i = 0; i < 22; ++i) b[i] = static_cast<char>(head[i]);
  // The second header begins at offset 22, after the 22 bytes of the first, and ends at 40. Its
  // numbers have their low byte first: 40 objects become 28 00 at offset 32.
  b[22] = 1;
  b[24] = 9;
  b[27] = 3;
  b[32] = static_cast<char>(objects & 0xFF);
  b[33] = static_cast<char>(objects >> 8);
  for (int i = 0; i < 4; ++i) b[34 + i] = static_cast<char>((largest >> (8 * i)) & 0xFF);
  // Seven is odd, so the bytes run through all 256 values before they repeat, and a lost or
  // shifted byte shows up in the comparison. The first one, at 40, is 283 - 256 = 27.
  for (size_t i = 40; i < size; ++i) b[i] = static_cast<char>(i * 7 + 3);
  return b;
}

std::string Hex(const std::string& bytes)
{
  static const char k[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned because a signed char above 127 would give a negative index
  // after the shift.
  for (unsigned char c : bytes) out += {k[c >> 4], k[c & 15]};
  return out;
}

TTabListe Stops(std::initializer_list<int> stops)
{
  TTabListe t;
  for (int s : stops) t.AddInt(s);
  return t;
}

class RtfExportTest : public PrintTest {
protected:
  std::string Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)).toStdString(); }

  // The bytes one line adds to a document: the document with the line less
  // the one without it, which ends the same.
  std::string LineBytes(std::string_view line, const TTabListe* tabs, bool underline = false)
  {
    const std::string path = Path("line.rtf");
    const auto written = [&](bool withLine) {
      // Both passes use the same path, so each starts with no file there.
      QFile::remove(QString::fromStdString(path));
      TRtfExportFile f;
      EXPECT_TRUE(RtfExportOpen(f, path, ""));
      if (withLine) RtfExportLine(f, line, tabs, underline);
      RtfExportClose(f);
      return ReadAll(QString::fromStdString(path));
    };
    const std::string frame = written(false), all = written(true);
    // What RtfExportClose appends: it is the same in both documents and marks where the line's
    // bytes stop.
    const std::string end = "\\par \\par }\r\n";
    EXPECT_TRUE(frame.ends_with(end));
    const std::string head = frame.substr(0, frame.size() - end.size());
    EXPECT_EQ(all.rfind(head, 0), 0u);
    EXPECT_TRUE(all.ends_with(end));
    // The sizes are unsigned; a shorter document would turn the difference below into a huge
    // length.
    if (all.size() < frame.size()) return "<shorter>";
    // The document with the line is head, line and end, so the difference in size is the length of
    // the line's part.
    return all.substr(head.size(), all.size() - frame.size());
  }
};

TEST_F(RtfExportTest, LinesBecomeParagraphsOfCellGroupsAndTabStops)
{
  const TTabListe five = Stops({10, 20, 30, 40, 50});
  const TTabListe one = Stops({10});
  // The byte 2 makes the cell skip two stops. In the case below, x therefore ends at the third
  // stop, 30, written as 540, and y at the fourth, 40, written as 720.
  const std::string span = MakeMarkupTag(kPieceSpan, std::string(1, '\x02'));
  // Long text is cut into groups of at most 255 characters: 600 gives 255, 255 and 90.
  const std::string a600(600, 'a');
  struct TCase {
    const char* Name;
    std::string Line;
    const TTabListe* Tabs;
    bool Underline;
    std::string Expected;
  };
  // One unit of a stop is written as 18, so stop 10 becomes tx180. Only stops that the cells use
  // are written: two cells take 180 and 360 out of five. A cell past the last stop gets no tab, so
  // its text follows directly. The hex escapes in the texts are split into two literals where the
  // next letter would count as a hex digit.
  const TCase cases[] = {
      {"empty", "", nullptr, false, "\\pard \\widctlpar\\adjustright \r\n{}" + kPar},
      {"empty with a stop", "", &one, false, "\\pard \\widctlpar\\tx180 \\adjustright \r\n{}\\tab " + kPar},
      {"two cells, five stops", "Sonne\tMond", &five, false,
       "\\pard \\widctlpar\\tx180 \\tx360 \\adjustright \r\n{Sonne}{}\\tab {Mond}{}\\tab " + kPar},
      {"tab beyond the stops separates nothing", "a\tb\tc", &one, false,
       "\\pard \\widctlpar\\tx180 \\adjustright \r\n{a}{}\\tab {b}{}{c}{}" + kPar},
      {"span piece skips two stops", "x" + span + "\ty", &five, false,
       "\\pard \\widctlpar\\tx540 \\tx720 \\adjustright \r\n{x}{}\\tab {y}{}\\tab " + kPar},
      {"600 characters in pieces of 255", a600, nullptr, false,
       "\\pard \\widctlpar\\adjustright \r\n{" + a600.substr(0, 255) + "}{}{" + a600.substr(0, 255) + "}{}{" +
           a600.substr(0, 90) + "}{}" + kPar},
      {"bold run", "a\x15" "Fb\x15" "f", nullptr, false, "\\pard \\widctlpar\\adjustright \r\n{a}{\\b b}{}" + kPar},
      {"glyph as its character in a symbol font", "\x1A" + std::string(1, '\0') + "x", nullptr, false,
       "\\pard \\widctlpar\\adjustright \r\n{{\\f34 \\u9800?}x}{}" + kPar},
      {"underlined line", "u", nullptr, true, "\\pard \\widctlpar\\adjustright \r\n{\\ul {u}{}}" + kPar},
      {"reserved and foreign characters", "{a}\\\\b;\xC3\xA9\xC3\xA1\xE2\x82\xAC\xC5\x82 M\xC3\xBCo", nullptr, false,
       "\\pard \\widctlpar\\adjustright \r\n{\\{a\\}\\\\b\\'3b{}\\'E9{}\\'E1{}\\'80{}\\u322? M\\'fc{}o}{}" + kPar},
      {"tab inside a piece ends no cell", "a" + MakeMarkupTag('z', "b\tc") + "d", nullptr, false,
       "\\pard \\widctlpar\\adjustright \r\n{a}{{b\\tab{}c}{}d}{}" + kPar},
      {"hidden pieces write nothing", MakeMarkupTag(kPieceInfo, "0001") + "z", nullptr, false,
       "\\pard \\widctlpar\\adjustright \r\n{z}{}" + kPar},
      {"width of an aligned piece is no text", "a" + MakeAlignTagWidth(kPieceRight, 100, "x") + "b", nullptr, false,
       "\\pard \\widctlpar\\adjustright \r\n{a}{{x}{}b}{}" + kPar},
      {"lowered piece", "H" + MakeMarkupTag(7, "2") + "O", nullptr, false,
       "\\pard \\widctlpar\\adjustright \r\n{H}{{\\sub {2}{}}O}{}" + kPar},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = LineBytes(c.Line, c.Tabs, c.Underline);
    EXPECT_EQ(bytes, c.Expected);
    // Each paragraph must balance its own braces, since one left open would take in the lines
    // after it.
    EXPECT_TRUE(RtfBracesBalanced(bytes));
  }
}

TEST_F(RtfExportTest, DocumentFrameWithAnEscapedTitle)
{
  const std::string path = Path("list.rtf");
  TRtfExportFile f;
  ASSERT_TRUE(RtfExportOpen(f, path, "Transite f\xC3\xBCr {Anna} \\ M\xC3\xBCller"));
  RtfExportLine(f, "eins", nullptr);
  RtfExportSeparator(f);
  RtfExportPictureLink(f, "C:\\Bilder\\{x}.wmf");
  RtfExportClose(f);
  EXPECT_FALSE(f.IsOpen());
  const std::string doc = ReadAll(QString::fromStdString(path));
  // Searching backwards from position 0 can only match at the start, so this tests the beginning
  // of the file.
  EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1 \\deff0\\deflang1033\\deflangfe1031\r\n", 0), 0u);
  // The sizes are in twips, 1440 to the inch: 11906 by 16838 is A4, 1417 is 2.5 cm and 1134 is 2
  // cm.
  EXPECT_NE(doc.find("\r\n\\paperw11906\\paperh16838\\margl1417\\margr1417\\margt1417\\margb1134 \\deftab708\r\n"),
            std::string::npos);
  // In the title an umlaut becomes a hex escape followed by an empty group, while braces and
  // backslash get a backslash in front.
  EXPECT_NE(doc.find("\r\n{\\b\\f1 Transite f\\'fc{}r \\{Anna\\} \\\\ M\\'fc{}ller\\par \\par}\r\n"
                     "\\pard\\plain \\s1\\keepn\\outlinelevel0\r\n\\f1\\fs20\\lang1031\\cgrid\r\n"),
            std::string::npos);
  // The separator is no text but the top border of an otherwise empty paragraph.
  EXPECT_NE(doc.find("\r\n\\brdrt\\brdrs\\brdrw15\\brsp20 \\par \\pard\r\n"), std::string::npos);
  // A backslash of the path is doubled for the field and again for RTF, so one becomes four. The
  // braces mean nothing to the field and are escaped once.
  EXPECT_NE(doc.find("{\\field{\\*\\fldinst { INCLUDEPICTURE \"C:\\\\\\\\Bilder\\\\\\\\\\{x\\}.wmf\" \\\\* MERGEFORMAT "
                     "\\\\d }}{\\fldrslt {}}}\r\n"),
            std::string::npos);
  EXPECT_TRUE(doc.ends_with("\\par \\par }\r\n"));
  EXPECT_TRUE(RtfBracesBalanced(doc));
  // Without a title the document starts its paragraphs at once.
  TRtfExportFile g;
  ASSERT_TRUE(RtfExportOpen(g, Path("plain.rtf"), ""));
  RtfExportClose(g);
  const std::string plain = ReadAll(QString::fromStdString(Path("plain.rtf")));
  EXPECT_EQ(plain.find("\\b\\f1"), std::string::npos);
  EXPECT_TRUE(RtfBracesBalanced(plain));
}

TEST_F(RtfExportTest, ExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
  const QString path = Dir.filePath(QStringLiteral("old.rtf"));
  WriteAll(path, "keep me");
  TStringList lines;
  lines.Add("neu");
  // The answer is laid in before the call, because the question comes up inside RtfExportList.
  Dialogs->Answers = {mrCancel};
  EXPECT_FALSE(RtfExportList(path.toStdString(), "T", lines, nullptr));
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, path.toStdString() + " existiert !");
  ASSERT_FALSE(Dialogs->Messages[0].Buttons.empty());
  // The literal is split after the umlaut, because the b that follows would be read as part of the
  // hex escape.
  EXPECT_EQ(Dialogs->Messages[0].Buttons[0].Caption, "&\xC3\x9C" "berschreiben");
  // Refusing must leave the old bytes alone, so the question has to come before anything is
  // written to the file.
  EXPECT_EQ(ReadAll(path), "keep me");

  Dialogs->Answers = {mrOk};
  EXPECT_TRUE(RtfExportList(path.toStdString(), "T", lines, nullptr));
  const std::string doc = ReadAll(path);
  EXPECT_NE(doc.find("{neu}{}\\par"), std::string::npos);
  EXPECT_TRUE(RtfBracesBalanced(doc));
}

// Overwriting on a disk that runs full: the user's old document stays as it
// was, no scrap is left beside it, and the error names the file and the cause.
TEST_F(RtfExportTest, OverwriteOnAFullDiskKeepsTheOldDocument)
{
  const QString path = Dir.filePath(QStringLiteral("alt.rtf"));
  const std::string old = "{\\rtf1 alter Inhalt\\par }";
  TStringList lines;
  // More than 100 characters in each of 1000 lines make a document of over 100 KB, so it is not
  // written in one small piece.
  for (int i = 0; i < 1000; ++i) lines.Add("Zeile " + std::to_string(i) + std::string(100, 'x'));
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    // Each amount of room starts from the old document again, so damage from one round cannot hide
    // in the next.
    WriteAll(path, old);
    Dialogs->Messages.clear();
    Dialogs->Answers = {mrOk};
    std::string error;
    {
      // The limit lasts for this block only; it is lifted before the files are read and compared.
      TDiskFull disk(room);
      try {
        RtfExportList(path.toStdString(), "T", lines, nullptr);
      } catch (const EInOutError& e) {
        // If nothing is thrown, the text stays empty and both searches below fail.
        error = e.what();
      }
    }
    EXPECT_NE(error.find(path.toStdString()), std::string::npos) << error;
    EXPECT_NE(error.find(NoSpaceText()), std::string::npos) << error;
    const std::string now = ReadAll(path);
    EXPECT_TRUE(now == old) << now.size() << " bytes";
    // Hidden files are listed too, so a temporary file whose name starts with a dot would also be
    // found.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("alt.rtf")});
  }
  // With room the same export replaces it whole.
  Dialogs->Answers = {mrOk};
  EXPECT_TRUE(RtfExportList(path.toStdString(), "T", lines, nullptr));
  const std::string doc = ReadAll(path);
  // The last line of the list is there, so the document was not cut short.
  EXPECT_NE(doc.find("{Zeile 999" + std::string(100, 'x') + "}{}\\par"), std::string::npos);
  EXPECT_TRUE(RtfBracesBalanced(doc));
}

// The same on a file system that is really full.
TEST_F(RtfExportTest, OverwriteOnARealFullDiskKeepsTheOldDocument)
{
  TSmallDisk disk(Dir.path().toStdString());
  // Where no small file system can be mounted, the test is skipped and not failed.
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system of its own: " << disk.Why();
  const std::string path = disk.File("alt.rtf");
  const std::string old = "{\\rtf1 alter Inhalt\\par }";
  // The old document must be written before Fill, while there is still room for it.
  WriteAll(QString::fromStdString(path), old);
  TStringList lines;
  for (int i = 0; i < 100; ++i) lines.Add("Zeile " + std::to_string(i) + std::string(100, 'x'));
  ASSERT_TRUE(disk.Fill());
  Dialogs->Answers = {mrOk};
  std::string error;
  try {
    RtfExportList(path, "T", lines, nullptr);
  } catch (const EInOutError& e) {
    error = e.what();
  }
  // Frees the room before the checks; the folder must then hold the document and nothing else.
  disk.Unfill();
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(NoSpaceText()), std::string::npos) << error;
  const std::string now = ReadAll(QString::fromStdString(path));
  EXPECT_TRUE(now == old) << now.size() << " bytes";
  EXPECT_EQ(QDir(QString::fromStdString(disk.Path())).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("alt.rtf")});
}

TEST_F(RtfExportTest, AFileThatCannotBeMadeIsReportedAndAnsweredFalse)
{
  TRtfExportFile f;
  // The error is shown in a dialog, which takes this answer.
  Dialogs->Answers = {mrOk};
  // The folder is not created, so opening the file for writing has to fail.
  const std::string path = Path("no-such-folder/list.rtf");
  EXPECT_FALSE(RtfExportOpen(f, path, "T"));
  EXPECT_FALSE(f.IsOpen());
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Type, mtError);
  EXPECT_NE(Dialogs->Messages[0].Message.find(path), std::string::npos);
  // The paragraph operations of a failed export write nothing and throw nothing.
  RtfExportLine(f, "x", nullptr);
  RtfExportClose(f);
}

// The picture's hexadecimal block: fixed header with the size in words,
// 128 bytes on the first line and 127 on every further one, the end word.
TEST_F(RtfExportTest, ChartPictureIsEmbeddedAsHexWithItsSizeInWords)
{
  auto h = MakeRadix();
  // The sizes are 4000 and 100000 words. The second does not fit into 16 bits, so it also tests
  // the upper half of the size field.
  for (const size_t size : {size_t(8000), size_t(200000)}) {
    SCOPED_TRACE(size);
    const uint16_t objects = size > 100000 ? 40 : 3;
    const uint32_t largest = size > 100000 ? 70000 : 9;
    const std::string picture = FakeMetafile(size, objects, largest);
    const QString pic = Dir.filePath(QStringLiteral("chart.wmf"));
    WriteAll(pic, picture);
    const std::string path = Path("chart.rtf");
    QFile::remove(QString::fromStdString(path));
    TRtfExportFile f;
    ASSERT_TRUE(RtfExportOpen(f, path, ""));
    RtfExportChart(f, *h, pic.toStdString());
    RtfExportClose(f);
    const std::string doc = ReadAll(QString::fromStdString(path));
    // 6640 hundredths of a millimetre are 66.4 mm, which is 3764 twips; both pairs of numbers give
    // the same size.
    const std::string start = "{\\lang1024 {\\pict\\wmetafile8\\picw6640\\pich6640\\picwgoal3764\\pichgoal3764\r\n";
    const size_t at = doc.find(start);
    ASSERT_NE(at, std::string::npos);
    const size_t words = size / 2;
    std::string head = "010009000003";
    // Four bytes, lowest first: 4000 is 0FA0 in hex and becomes A00F0000, 100000 is 186A0 and
    // becomes A0860100. The first 12 digits stand before it, hence the offset in the two checks
    // below.
    head += Hex(std::string{static_cast<char>(words & 0xFF), static_cast<char>((words >> 8) & 0xFF),
                            static_cast<char>((words >> 16) & 0xFF), static_cast<char>(words >> 24)});
    // 40 objects and a largest record of 70000 words are taken over as they are. For 3 and 9 the
    // block holds 10 and 20 instead.
    head += size > 100000 ? "2800" "70110100" : "0a00" "14000000";
    // The letters here are lower case, while copied bytes come out in upper case; the comparison
    // below is exact and depends on that. The closing f019 twice is 19F0 with the low byte first,
    // 6640 again.
    head += "0000050000000b0200000000050000000c02f019f019";
    if (size == 8000) { EXPECT_EQ(head.substr(12, 8), "A00F0000"); }
    if (size == 200000) { EXPECT_EQ(head.substr(12, 8), "A0860100"); }
    // The lines of the block.
    std::vector<std::string> lines;
    size_t p = at + start.size();
    // Gathers lines up to the one with the end word and the closing braces. The ASSERT ends the
    // search if that line never comes.
    for (;;) {
      const size_t e = doc.find("\r\n", p);
      ASSERT_NE(e, std::string::npos);
      const std::string line = doc.substr(p, e - p);
      p = e + 2;
      if (line == "0000}}\\par") break;
      lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 256u);
    // The last line is left out because it holds only the rest. For 8000 bytes there are 38 of the
    // head and 7960 copied: 128 on the first line, 61 lines of 127, and 123 on the last.
    for (size_t i = 1; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 254u) << i;
    std::string all;
    for (const std::string& l : lines) all += l;
    // The first 40 bytes of the metafile, its two headers, are replaced by the head built above;
    // everything after them is copied.
    const std::string expected = head + Hex(picture.substr(40));
    EXPECT_EQ(all.size(), expected.size());
    // Compared as a bool, since a failing EXPECT_EQ would print both strings, each about 400000
    // characters long for the larger picture. The message gives the first differing position
    // instead.
    EXPECT_TRUE(all == expected) << "first difference at " << std::mismatch(all.begin(), all.end(), expected.begin(), expected.end()).first - all.begin();
    // Written words: the 19 of the headers, the copied records and the end word.
    EXPECT_EQ(19 + (size - 40) / 2 + 1, words);
    // The data block follows.
    EXPECT_EQ(doc.substr(p, 5), "\\par ");
    EXPECT_TRUE(RtfBracesBalanced(doc));
  }
}

TEST_F(RtfExportTest, DataBlockOfTheHoroscopeWithAndWithoutPicture)
{
  auto h = MakeRadix();
  h->SetNames("Anna {X}", "M\xC3\xBCller");
  const std::string path = Path("data.rtf");
  {
    TRtfExportFile f;
    ASSERT_TRUE(RtfExportOpen(f, path, ""));
    // A picture file that does not exist drops the picture only; the data of the horoscope are
    // still written.
    RtfExportChart(f, *h, Path("missing.wmf"));
    RtfExportClose(f);
  }
  std::string doc = ReadAll(QString::fromStdString(path));
  EXPECT_EQ(doc.find("\\pict"), std::string::npos);
  const std::string name = "\\par " + MarkupToRtf(h->DisplayName(), 0) + "\\par\r\n";
  // The expected name comes from MarkupToRtf itself, so this checks on its own that the braces
  // really are escaped.
  EXPECT_NE(name.find("\\{X\\}"), std::string::npos);
  const size_t at = doc.find(name);
  ASSERT_NE(at, std::string::npos);
  const std::string date = h->GetDateText() + ", " + h->GetTime().GetTimeText(1) + " " + MarkupToRtf(h->GetZoneText(), 0) + "\\par\r\n";
  // Compared at the position right after the name, which fixes the order of the lines and allows
  // nothing between them.
  EXPECT_EQ(doc.substr(at + name.size(), date.size()), date);
  const size_t place = at + name.size() + date.size();
  const size_t placeEnd = doc.find("\\par\r\n", place);
  ASSERT_NE(placeEnd, std::string::npos);
  // Without source and notes the block ends after the place line.
  EXPECT_EQ(doc.substr(placeEnd + 6, 13), "\\par \\pard\r\n\\");

  h->SetSource("Urkunde {Amt}");
  // The note mixes both kinds of line break; each must become one paragraph end.
  h->LongNote = "Zeile 1\r\nZeile {2}\nZeile 3";
  QFile::remove(QString::fromStdString(path));
  {
    TRtfExportFile f;
    ASSERT_TRUE(RtfExportOpen(f, path, ""));
    RtfExportChart(f, *h, "");
    RtfExportClose(f);
  }
  doc = ReadAll(QString::fromStdString(path));
  EXPECT_NE(doc.find("Quelle/Referenz: Urkunde \\{Amt\\}\\par\r\nZeile 1\\par{}\r\nZeile \\{2\\}\\par{}\r\nZeile 3\\par \\pard\r\n"),
            std::string::npos)
      << doc;
  EXPECT_TRUE(RtfBracesBalanced(doc));
}

// A word processor reads the export: a list with umlauts and braces and a
// chart picture from the metafile writer, to PDF.
TEST_F(RtfExportTest, WordProcessorShowsEveryCellAndTheChart)
{
  auto h = MakeRadix();
  h->SetNames("Erika", "M\xC3\xBCller");
  const QString pic = Dir.filePath(QStringLiteral("chart.wmf"));
  {
    TWMF wmf(6640, 6640);
    wmf.Prepare();
    TMyCanvas my(wmf.Canvas());
    my.SetMapping(65, 65, 6575, 6575, 0, 0, 4800, 4800);
    // These flags are global and read while painting, so they are set before the first paint call
    // and cleared after the last one, to keep them out of later tests.
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    CHorDarst* layout = Layout(1);
    PaintChartWheel(my, h.get(), h.get(), layout, h.get());
    PaintAspectLines(my, h.get(), nullptr, false, layout, nullptr);
    MarkupDrawFlags = 0;
    ASSERT_TRUE(wmf.SaveToFile(pic.toStdString()));
  }
  const QString rtf = Dir.filePath(QStringLiteral("export.rtf"));
  TTabListe tabs = Stops({40, 120, 200});
  {
    TRtfExportFile f;
    ASSERT_TRUE(RtfExportOpen(f, rtf.toStdString(), "Liste f\xC3\xBCr {Erika}"));
    RtfExportLine(f, "\x15" "FDatum\x15" "f\tEreignis\tOrt", &tabs, true);
    RtfExportLine(f, "1.2.2024\tSonne \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\tK\xC3\xB6ln {Nord}", &tabs);
    // In a list line a backslash is written doubled; the reader of the PDF must see one.
    RtfExportLine(f, "3.4.2024\tMond \\\\ Grenze\tZ\xC3\xBCrich", &tabs);
    RtfExportChart(f, *h, pic.toStdString());
    RtfExportClose(f);
  }
  // From here on the fixture's readers work on the converted file, because Text, Words and Picture
  // take their path from Pdf.
  Pdf = ConvertWithOffice(rtf, QStringLiteral("pdf"), Dir.filePath(QStringLiteral("office")));
  ASSERT_FALSE(Pdf.isEmpty());
  const QString text = Text();
  for (const char* cell : {"Liste f\xC3\xBCr {Erika}", "Datum", "Ereignis", "Ort", "1.2.2024",
                           "Sonne \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", "K\xC3\xB6ln {Nord}", "Mond \\ Grenze",
                           "Z\xC3\xBCrich", "Erika M\xC3\xBCller"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(cell))) << cell << "\n" << text.toStdString();
  // The picture stands between the last list line and the name: dark
  // strokes of the wheel in the middle of the picture's area.
  const std::vector<TPdfWord> words = Words();
  const auto zurich = Find(words, QString::fromUtf8("Z\xC3\xBCrich"));
  const auto erika = Find(words, QStringLiteral("Erika"));
  ASSERT_FALSE(zurich.empty());
  ASSERT_FALSE(erika.empty());
  // The last match is the name in the data block under the picture. The title has it in braces,
  // which makes it a different word.
  const TPdfWord& below = erika.back();
  // The distance between the two words means something only if they stand on the same page.
  ASSERT_EQ(zurich[0].Page, below.Page);
  const double top = zurich[0].YMax, bottom = below.YMin;
  // 3764 twips = 188 points of picture.
  EXPECT_GT(bottom - top, 150.0);
  // At 72 dpi one pixel is one point, so the heights of the word boxes serve directly as picture
  // rows.
  const QImage page = Picture(below.Page, 72, QStringLiteral("rtf-export.png"));
  ASSERT_FALSE(page.isNull());
  int dark = 0;
  // Five rows are left out at either end so that the letters of the neighbouring lines are not
  // counted as strokes.
  for (int y = static_cast<int>(top) + 5; y < static_cast<int>(bottom) - 5; ++y)
    for (int x = 0; x < page.width(); ++x)
      if (Dark(page, x, y)) ++dark;
  EXPECT_GT(dark, 300);
}

}  // namespace
