/*
 * Checks TSectionFile, which reads a file through a movable window and edits byte ranges in place,
 * by comparing the file on disk with the same change made to a string. Ranges include both ends,
 * and the value 26 stands for the end of the file. Edits that move or overwrite bytes keep an undo
 * file while they run. The later tests make a step fail through a global hook, limit the disk
 * space or end the process halfway, and expect either the finished edit or the old bytes, with no
 * undo file left.
 */
#include "core/section_file.h"

#include "tests/file_permissions.h"
#include "core/exceptions.h"
#include "disk_full.h"

#include <gtest/gtest.h>

#include "temp_folder_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class SectionFileTest : public TTempFolderTest {
protected:
  // Each run of 26 bytes holds every letter once, since 7 and 26 share no factor, and the next run
  // is shifted by one: byte 0 is 'a', byte 1 is 'h', byte 26 is 'b'. Bytes that end up a few
  // places off therefore show in a comparison. The text repeats after 676 bytes.
  static std::string Pattern(size_t n)
  {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
  }
};

TEST_F(SectionFileTest, ReadsLargeFileAcrossWindowsAndEndsWith26)
{
  const std::string path = P("big.txt");
  const std::string bytes = Pattern(70000);
  Write(path, bytes);
  TSectionFile f(path);
  EXPECT_EQ(f.FileSize(), 70000);
  std::string got;
  std::vector<int64_t> starts;
  while (!f.AtEnd()) {
    got.push_back(static_cast<char>(f.NextChar()));
    // Taken after the read, because NextChar may have moved the window to reach its byte.
    if (starts.empty() || starts.back() != f.WindowStart()) starts.push_back(f.WindowStart());
  }
  EXPECT_EQ(got, bytes);
  // Windows follow each other at steps of 32765 bytes, so 70000 bytes need three, the last one
  // holding 4470.
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 32765, 65530}));
  EXPECT_EQ(f.NextChar(), 26);
  // Reading past the end does not move the position: it stays on the last byte, 69999.
  EXPECT_EQ(f.ReadPosition(), 69999);
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // lines up to and including the one ended by the file's end
};

// GoogleTest finds this by argument-dependent lookup. It prints the input with its control
// characters escaped; without it a failure would show the struct as raw memory.
void PrintTo(const LineCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.bytes); }

class SectionFileLines : public SectionFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SectionFileLines, SplitsLinesAtEachKindOfLineEnd)
{
  const LineCase& c = GetParam();
  const std::string path = P("lines.txt");
  Write(path, c.bytes);
  TSectionFile f(path);
  std::vector<std::string> got;
  std::string line;
  int64_t start = 0, end = 0;
  // The bound keeps the test from hanging if ReadLine never reports the end; the comparison after
  // the loop then fails.
  for (int guard = 0; guard < 100; ++guard) {
    const int term = f.ReadLine(line, start, end);
    got.push_back(line);
    // The end is the index of the line's last byte, without the line break. An empty line
    // therefore has its end one before its start.
    EXPECT_EQ(end, start + static_cast<int64_t>(line.size()) - 1);
    if (!line.empty()) {
      EXPECT_EQ(c.bytes.substr(static_cast<size_t>(start), line.size()), line);
    }
    // Tested only after the line has been stored: the read that meets the end of the file still
    // delivers the last line. A file that ends in a line break so gives one more, empty line.
    if (term == 26) break;
  }
  EXPECT_EQ(got, c.lines);
}

// CR LF counts as one line end. The inputs are built as std::string, with a length where a NUL is
// inside, because a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, SectionFileLines,
    ::testing::Values(
        LineCase{"CrLfAndLf", std::string("A\r\nB\n\r\nC"), {"A", "B", "", "C"}},
        // A lone CR ends the line and the B after it stays the next line's first byte.
        LineCase{"LoneCr", std::string("A\rB\n"), {"A", "B", ""}},
        LineCase{"LoneCrAtEnd", std::string("A\r"), {"A", ""}},
        LineCase{"LastLineWithoutBreak", std::string("xy\r\nlast"), {"xy", "last"}},
        LineCase{"NulEndsLine", std::string("a\0b", 3), {"a", "b"}},
        LineCase{"EmptyFile", std::string(), {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SectionFileTest, LastLineWithoutBreakEndsAtLastByte)
{
  const std::string path = P("l.txt");
  Write(path, "one\r\ntwo");
  TSectionFile f(path);
  std::string line;
  int64_t s = 0, e = 0;
  f.ReadLine(line, s, e);
  EXPECT_EQ(f.ReadLine(line, s, e), 26);
  EXPECT_EQ(line, "two");
  // "one" takes bytes 0 to 2 and the line break 3 and 4, so "two" runs from 5 to 7. A further read
  // keeps giving an empty line and 26.
  EXPECT_EQ(s, 5);
  EXPECT_EQ(e, 7);
  EXPECT_EQ(f.ReadLine(line, s, e), 26);
  EXPECT_EQ(line, "");
  EXPECT_EQ(e, s - 1);
}

TEST_F(SectionFileTest, ReplaceRangeGrowsShrinksAndDeletes)
{
  const std::string path = P("r.txt");
  const std::string bytes = Pattern(100000);
  struct Case {
    std::string text;
    int64_t from, to;
  };
  // Both ends belong to the range: 10 to 12 are three bytes, so ten new ones make the file 7
  // longer. The last case puts in more than two windows' worth of text, and the tail has to move
  // by 69998 bytes.
  for (const Case& c : {Case{"0123456789", 10, 12}, Case{"", 10, 12}, Case{"xy", 99990, 99999},
                        Case{"head", 0, 0}, Case{std::string(70000, 'z'), 5, 6}}) {
    Write(path, bytes);
    TSectionFile f(path);
    f.ReplaceRange(c.text, c.from, c.to);
    std::string expect = bytes;
    expect.replace(static_cast<size_t>(c.from), static_cast<size_t>(c.to - c.from + 1), c.text);
    EXPECT_EQ(Read(path), expect) << c.from << ".." << c.to;
    EXPECT_EQ(f.FileSize(), static_cast<int64_t>(expect.size()));
  }
}

TEST_F(SectionFileTest, DeleteOpenGapTruncateAndWriteBuffer)
{
  const std::string path = P("d.txt");
  Write(path, "0123456789");
  TSectionFile f(path);
  f.DeleteRange(2, 4);
  EXPECT_EQ(Read(path), "0156789");
  f.OpenGap(1, 3);
  // Three bytes are inserted at index 1, and the gap is not cleared: it still shows the "156" that
  // stood there, followed by the moved tail. The caller has to fill it.
  EXPECT_EQ(Read(path), "0156156789");
  f.Truncate(4);
  EXPECT_EQ(Read(path), "0156");
  // The window's two bytes are written at offset 3, over the "6" and one byte beyond the old end,
  // so the size grows from 4 to 5.
  f.SetWindow("AB");
  f.WriteBuffer(3);
  EXPECT_EQ(Read(path), "015AB");
  EXPECT_EQ(f.FileSize(), 5);
}

TEST_F(SectionFileTest, AppendCreatesMissingFileAndMissingFileIsEmpty)
{
  const std::string path = P("new.txt");
  TSectionFile f(path);
  EXPECT_TRUE(f.IsEmpty());
  f.Append("abc");
  f.Append("de");
  EXPECT_EQ(Read(path), "abcde");
  EXPECT_FALSE(f.IsEmpty());
}

TEST_F(SectionFileTest, RangeTextLongerThanWindowComesBackWhole)
{
  const std::string path = P("g.txt");
  const std::string bytes = Pattern(80000);
  Write(path, bytes);
  TSectionFile f(path);
  EXPECT_EQ(f.GetRangeText(100, 79999), bytes.substr(100));
  EXPECT_EQ(f.GetRangeText(5, 9), bytes.substr(5, 5));
  // The upper end lies beyond the file and is cut to the last byte, 79999, so ten bytes come back.
  EXPECT_EQ(f.GetRangeText(79990, 90000), bytes.substr(79990));
  // Reading goes on from the start of the range.
  EXPECT_EQ(f.NextChar(), static_cast<unsigned char>(bytes[79990]));
}

TEST_F(SectionFileTest, FailedRewriteLeavesFileWhole)
{
  // A process with root's rights may write in spite of the mode bits, and the failures expected
  // below would not occur.
  if (!dalvos_test::HoldFilePermissions(P(""))) GTEST_SKIP() << "file permissions do not hold for this process";
  const std::string dir = P("ro");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
  const std::string path = dir + "/f.txt";
  Write(path, "keep me");
  TSectionFile f(path);
  // No undo file can be made in a read-only folder: the edit never starts.
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  EXPECT_THROW(f.ReplaceRange("x", 0, 3), EInOutError);
  // The folder is made writable again first, so that the next failures come from the file's own
  // mode.
  chmod(dir.c_str(), 0755);
  // A read-only file takes neither an edit nor an append.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_THROW(f.ReplaceRange("x", 0, 3), EInOutError);
  EXPECT_THROW(f.Append("more"), EInOutError);
  chmod(path.c_str(), 0644);
  EXPECT_EQ(Read(path), "keep me");
  // No scratch file is left beside it.
  EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files).size(), 1);
}

class SectionFileFaultTest : public SectionFileTest {
protected:
  // The hook is global and may hold references to a test's local variables. Clearing it here also
  // covers a test that an ASSERT ends early.
  ~SectionFileFaultTest() override { SetSectionFileFaultHook(nullptr); }
  // A file replaced by a newly written one gets another inode, while writing in place keeps it. 0
  // means that the file could not be examined.
  static ino_t Inode(const std::string& path)
  {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
};

// An append writes at the end of the file as it stands; one that breaks
// off is cut off again, and a file that did not exist is not left behind.
TEST_F(SectionFileFaultTest, AppendWritesInPlaceAndAFailedOneLeavesNothing)
{
  const std::string path = P("j.txt");
  const std::string bytes = Pattern(100000);
  Write(path, bytes);
  const ino_t inode = Inode(path);
  TSectionFile f(path);
  f.Append("abc");
  EXPECT_TRUE(Read(path) == bytes + "abc");
  EXPECT_EQ(Inode(path), inode) << "the file was written anew";

  // A hook that returns true makes the step it was asked about fail; one that returns false lets
  // it go on. This one stays set for the new file below.
  SetSectionFileFaultHook([](TSectionFileStep step) { return step == sfAppend; });
  EXPECT_THROW(f.Append("0123456789"), EInOutError);
  EXPECT_TRUE(Read(path) == bytes + "abc");
  EXPECT_EQ(f.FileSize(), 100003);
  const std::string fresh = P("neu.txt");
  EXPECT_THROW(TSectionFile(fresh).Append("0123456789"), EInOutError);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(fresh)));
}

// One edit in two forms: on the file, and on a string that then holds the expected content. "from"
// is the first byte changed; it serves to work out the size of the undo file.
struct TEditCase {
  const char* name;
  int64_t from;
  std::function<void(TSectionFile&)> edit;
  std::function<void(std::string&)> expect;
};

// Every kind of edit keeps in its undo file only the bytes from the change
// to the end; one that breaks off halfway leaves the file as it was.
TEST_F(SectionFileFaultTest, EditsTouchOnlyTheBytesFromTheChangeAndAFailedOneIsTakenBack)
{
  const std::string path = P("e.txt");
  const std::string bytes = Pattern(100000);
  const std::vector<TEditCase> cases = {
      {"grow", 99000, [](TSectionFile& f) { f.ReplaceRange("0123456789", 99000, 99002); },
       [](std::string& s) { s.replace(99000, 3, "0123456789"); }},
      {"shrink", 60000, [](TSectionFile& f) { f.ReplaceRange("x", 60000, 69999); },
       [](std::string& s) { s.replace(60000, 10000, "x"); }},
      {"same length", 500, [](TSectionFile& f) { f.ReplaceRange("ABC", 500, 502); },
       [](std::string& s) { s.replace(500, 3, "ABC"); }},
      {"delete", 99990, [](TSectionFile& f) { f.DeleteRange(99990, 99994); },
       [](std::string& s) { s.erase(99990, 5); }},
      {"gap", 70000, [](TSectionFile& f) { f.OpenGap(70000, 4); },
       [](std::string& s) { s.insert(70000, s.substr(70000, 4)); }},
      {"truncate", 90000, [](TSectionFile& f) { f.Truncate(90000); }, [](std::string& s) { s.resize(90000); }},
  };
  const std::string undo = TSectionFile::UndoFileName(path);
  for (const TEditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write(path, bytes);
    std::string expect = bytes;
    c.expect(expect);
    // With equal lengths nothing behind the range moves, so only the three replaced bytes have to
    // be kept.
    const bool tailStays = std::string(c.name) == "same length";
    // Cutting the end off is one step of the system, done whole or not at
    // all: it needs no undo file and cannot break off halfway.
    const bool onlyCut = std::string(c.name) == "truncate";
    int64_t undoSize = -1;
    // This hook fails nothing; it looks at the undo file while the edit is under way, since it is
    // gone afterwards. If no step asks the hook, undoSize stays -1, as the truncation must show.
    SetSectionFileFaultHook([&](TSectionFileStep) {
      undoSize = QFileInfo(QString::fromStdString(undo)).size();
      return false;
    });
    {
      TSectionFile f(path);
      c.edit(f);
      EXPECT_EQ(f.FileSize(), static_cast<int64_t>(expect.size()));
    }
    // Compared inside EXPECT_TRUE, so that a failure does not print two texts of 100000 bytes.
    EXPECT_TRUE(Read(path) == expect);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(undo)));
    const int64_t kept = tailStays ? 3 : static_cast<int64_t>(bytes.size()) - c.from;
    // The undo file holds 32 bytes besides the saved ones: "grow" at 99000 keeps 1000 and makes
    // 1032, "same length" makes 35.
    EXPECT_EQ(undoSize, onlyCut ? -1 : 32 + kept);

    Write(path, bytes);
    SetSectionFileFaultHook([](TSectionFileStep step) { return step == sfEdit; });
    {
      TSectionFile f(path);
      if (onlyCut)
        c.edit(f);
      else
        EXPECT_THROW(c.edit(f), EInOutError);
      // The object's own idea of the size must go back along with the file, or its later edits
      // would work with a wrong length.
      EXPECT_EQ(f.FileSize(), static_cast<int64_t>((onlyCut ? expect : bytes).size()));
    }
    EXPECT_TRUE(Read(path) == (onlyCut ? expect : bytes));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(undo)));
    SetSectionFileFaultHook(nullptr);
  }
}

// On a full disk every edit and append either completes or leaves the file
// as it was, wherever the disk ran out: in the undo file or in the edit.
TEST_F(SectionFileFaultTest, FullDiskLeavesTheFileWholeWhereverTheWriteStops)
{
  const std::string path = P("n.txt");
  const std::string bytes = Pattern(100000);
  const std::vector<TEditCase> cases = {
      {"grow", 99000, [](TSectionFile& f) { f.ReplaceRange(std::string(5000, 'g'), 99000, 99002); },
       [](std::string& s) { s.replace(99000, 3, std::string(5000, 'g')); }},
      {"grow early", 10, [](TSectionFile& f) { f.ReplaceRange("0123456789", 10, 12); },
       [](std::string& s) { s.replace(10, 3, "0123456789"); }},
      {"shrink", 60000, [](TSectionFile& f) { f.ReplaceRange("x", 60000, 69999); },
       [](std::string& s) { s.replace(60000, 10000, "x"); }},
      {"same length", 500, [](TSectionFile& f) { f.ReplaceRange("ABC", 500, 502); },
       [](std::string& s) { s.replace(500, 3, "ABC"); }},
      {"delete", 90000, [](TSectionFile& f) { f.DeleteRange(90000, 90004); },
       [](std::string& s) { s.erase(90000, 5); }},
      {"gap", 70000, [](TSectionFile& f) { f.OpenGap(70000, 4); },
       [](std::string& s) { s.insert(70000, s.substr(70000, 4)); }},
      {"truncate", 90000, [](TSectionFile& f) { f.Truncate(90000); }, [](std::string& s) { s.resize(90000); }},
      {"append", 100000, [](TSectionFile& f) { f.Append(std::string(20000, 'a')); },
       [](std::string& s) { s.append(20000, 'a'); }},
  };
  const std::string undo = TSectionFile::UndoFileName(path);
  for (const TEditCase& c : cases) {
    std::string expect = bytes;
    c.expect(expect);
    // Each edit is repeated for every amount of room, from a fresh file, so that the space runs
    // out at different points of the work.
    for (const int64_t room : DiskRooms()) {
      SCOPED_TRACE(std::string(c.name) + " with room " + std::to_string(room));
      Write(path, bytes);
      bool done = true;
      {
        TDiskFull disk(room);
        TSectionFile f(path);
        try {
          c.edit(f);
        } catch (const EInOutError& e) {
          done = false;
          // The error has to name the full disk as its cause, not just report that writing failed.
          EXPECT_NE(std::string(e.what()).find(NoSpaceText()), std::string::npos) << e.what();
        }
        EXPECT_EQ(f.FileSize(), static_cast<int64_t>((done ? expect : bytes).size()));
      }
      // Only the cut needs no room.
      if (room == 0) { EXPECT_EQ(done, std::string(c.name) == "truncate"); }
      const std::string now = Read(path);
      EXPECT_TRUE(now == (done ? expect : bytes)) << now.size() << " bytes";
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(undo)));
      // A second object opens the file and must find the same size, so nothing was left for it to
      // take back.
      EXPECT_EQ(TSectionFile(path).FileSize(), static_cast<int64_t>(now.size()));
    }
  }
}

// A crash in the middle of an edit leaves the file half-written and the undo
// file beside it: the next object that opens the file takes the edit back.
TEST_F(SectionFileFaultTest, EditCutShortByACrashIsTakenBackWhenTheFileIsOpenedAgain)
{
  // In this style the child is forked from the running test and goes on with the path and the file
  // prepared here, so that the parent can look at what the crash left.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string path = P("c.txt");
  const std::string bytes = Pattern(100000);
  Write(path, bytes);
  // _exit runs no destructors and no handlers, so nothing tidies up, as in a real crash. Code 7
  // shows that the hook was reached. The hook is set in the child only and does not affect the
  // parent.
  EXPECT_EXIT(
      {
        SetSectionFileFaultHook([](TSectionFileStep) -> bool { _exit(7); });
        TSectionFile f(path);
        f.ReplaceRange(std::string(5000, 'z'), 10, 20);
      },
      ::testing::ExitedWithCode(7), "");
  const std::string undo = TSectionFile::UndoFileName(path);
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(undo)));
  ASSERT_TRUE(Read(path) != bytes) << "the edit had begun";
  TSectionFile f(path);
  // The constructor alone has restored the bytes; no other method has been called yet.
  EXPECT_TRUE(Read(path) == bytes);
  EXPECT_EQ(f.FileSize(), 100000);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(undo)));
  // An undo file that never was completed names no edit: it just goes.
  Write(undo, "DLVSUNDO");
  // Eight bytes are fewer than the 32 that a complete undo file has besides its saved bytes, so
  // nothing may be written back from it.
  TSectionFile g(path);
  EXPECT_TRUE(Read(path) == bytes);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(undo)));
}

TEST_F(SectionFileTest, ReadingAVanishedFileThrows)
{
  const std::string path = P("v.txt");
  Write(path, "abc");
  TSectionFile f(path);
  QFile::remove(QString::fromStdString(path));
  // A file missing from the start counts as empty, but one that disappears after the object was
  // made is an error when a window is loaded.
  EXPECT_THROW(f.LoadWindow(0), EInOutError);
}

}  // namespace
