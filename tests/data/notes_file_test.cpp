#include "data/notes_file.h"

#include "core/exceptions.h"
#include "disk_full.h"

#include <gtest/gtest.h>

#include "temp_folder_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

class NotesFileTest : public TTempFolderTest {
protected:
  std::string Section(TNotizFile& f, int32_t n)
  {
    std::string text;
    f.ReadSection(n, text);
    return text;
  }
};

TEST_F(NotesFileTest, ReadsSectionsAddsFreeNumberAndDeletes)
{
  const std::string path = P("a.NTZ");
  Write(path, "[Notiz3]\r\nabc\r\n[Notiz1]\r\nx");
  TNotizFile f(path);
  ASSERT_EQ(f.Sections().size(), 2u);
  EXPECT_EQ(Section(f, 3), "abc");
  EXPECT_EQ(Section(f, 1), "x");
  // The final line break was added when the table was read.
  EXPECT_EQ(Read(path), "[Notiz3]\r\nabc\r\n[Notiz1]\r\nx\r\n");

  int32_t n = 0;
  f.WriteSection(n, "neu");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Read(path), "[Notiz3]\r\nabc\r\n[Notiz1]\r\nx\r\n[Notiz2]\r\nneu\r\n");

  n = 3;
  f.DeleteSection(n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Read(path), "[Notiz1]\r\nx\r\n[Notiz2]\r\nneu\r\n");
  EXPECT_EQ(Section(f, 1), "x");
  EXPECT_EQ(Section(f, 2), "neu");

  // A fresh object over the changed file agrees with the kept table.
  TNotizFile g(path);
  ASSERT_EQ(g.Sections().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(g.Sections()[i].Number, f.Sections()[i].Number);
    EXPECT_EQ(g.Sections()[i].FirstPos, f.Sections()[i].FirstPos);
    EXPECT_EQ(g.Sections()[i].LastPos, f.Sections()[i].LastPos);
  }
}

TEST_F(NotesFileTest, ReplaceMovesLaterSectionsAndKeepsThemReadable)
{
  const std::string path = P("r.NTZ");
  Write(path, "[Notiz1]\r\nkurz\r\n[Notiz2]\r\nzwei\r\n[Notiz5]\r\nf\xfcnf\r\n");
  TNotizFile f(path);
  int32_t n = 1;
  f.WriteSection(n, "eine viel längere Notiz\r\nmit zwei Zeilen\r\n\r\n  ");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Section(f, 1), "eine viel längere Notiz\r\nmit zwei Zeilen");
  EXPECT_EQ(Section(f, 2), "zwei");
  EXPECT_EQ(Section(f, 5), "fünf");
  n = 2;
  f.WriteSection(n, "z");
  EXPECT_EQ(Section(f, 5), "fünf");
  // Windows-1252 on disk.
  EXPECT_NE(Read(path).find("f\xfcnf"), std::string::npos);
  // Replacing a number that has no section adds a new one.
  n = 9;
  f.WriteSection(n, "neun");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Section(f, 3), "neun");
}

TEST_F(NotesFileTest, LinesThatAreNoHeaderStayText)
{
  const std::string path = P("h.NTZ");
  Write(path, "vorher\r\n[Notiz1]\r\neins\r\n[Hallo]\r\n[Notiz 7\r\nende\r\n[Notiz2]\r\nzwei\r\n[offen\r\n");
  TNotizFile f(path);
  ASSERT_EQ(f.Sections().size(), 2u);
  EXPECT_EQ(Section(f, 1), "eins\r\n[Hallo]\r\n[Notiz 7\r\nende");
  // A broken header on the last line is text too and survives a read-back.
  EXPECT_EQ(Section(f, 2), "zwei\r\n[offen");
}

// A typed line that looks like a header never ends its note: it reads back
// as it was typed, and the file keeps one section for it.
TEST_F(NotesFileTest, LinesThatLookLikeHeadersStayInTheirNote)
{
  const std::string path = P("k.NTZ");
  Write(path, "[Notiz1]\r\neins\r\n");
  const std::vector<std::string> texts = {
      "[Notiz1]",
      "erste Zeile\r\n[Notiz7]\r\nletzte",
      "a\r\n [Notiz2] mit Blank\r\n   [Notiz3]",
      "a\n[Notizen]\r[Notiz 4]\r\n[NotizX]",
      "[Hallo]\r\n[notiz5]",
  };
  TNotizFile f(path);
  std::vector<int32_t> numbers;
  for (const std::string& text : texts) {
    int32_t n = 0;
    f.WriteSection(n, text);
    numbers.push_back(n);
  }
  TNotizFile g(path);
  for (TNotizFile* file : {&f, &g}) {
    ASSERT_EQ(file->Sections().size(), texts.size() + 1);
    EXPECT_EQ(Section(*file, 1), "eins");
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(Section(*file, numbers[i]), texts[i]) << i;
  }
  // Replaced in the middle of the file, the text keeps the sections after it.
  int32_t n = numbers[0];
  f.WriteSection(n, "[Notiz9]\r\n[Notiz1]");
  EXPECT_EQ(Section(f, n), "[Notiz9]\r\n[Notiz1]");
  EXPECT_EQ(Section(f, numbers[1]), texts[1]);
  EXPECT_EQ(TNotizFile(path).Sections().size(), texts.size() + 1);
}

// Lines that end in LF only, in a lone CR or in a mix of them: headers after
// every kind of line end are found, and after any write the table kept in
// memory and a fresh reading of the file agree on every section, trailing
// line ends included.
TEST_F(NotesFileTest, EveryKindOfLineEndReadsAlikeInMemoryAndInAFreshScan)
{
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int32_t, std::string>> sections;
  };
  const Case cases[] = {
      {"LfOnly", "[Notiz1]\neins\nzwei\n\n[Notiz2]\ndrei\n", {{1, "eins\nzwei\n"}, {2, "drei"}}},
      {"LoneCr", "[Notiz1]\reins\r[Notiz2]\rdrei\r", {{1, "eins"}, {2, "drei"}}},
      {"Mixed", "vorher\n[Notiz3]\r\na\nb\r\n[Notiz1]\n\r\nx\r", {{3, "a\nb"}, {1, "\r\nx"}}},
      {"EndsWithoutBreak", "[Notiz1]\nab", {{1, "ab"}}},
      {"EmptySections", "[Notiz1]\n[Notiz2]\r\n\r\n[Notiz3]", {{1, ""}, {2, ""}, {3, ""}}},
  };
  const std::string path = P("le.NTZ");
  auto agree = [&](TNotizFile& kept) {
    TNotizFile fresh(path);
    ASSERT_EQ(fresh.Sections().size(), kept.Sections().size());
    for (size_t i = 0; i < kept.Sections().size(); ++i) {
      EXPECT_EQ(fresh.Sections()[i].Number, kept.Sections()[i].Number) << i;
      EXPECT_EQ(fresh.Sections()[i].BracketPos, kept.Sections()[i].BracketPos) << i;
      EXPECT_EQ(fresh.Sections()[i].FirstPos, kept.Sections()[i].FirstPos) << i;
      EXPECT_EQ(fresh.Sections()[i].LastPos, kept.Sections()[i].LastPos) << i;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(path, c.bytes);
    TNotizFile f(path);
    ASSERT_EQ(f.Sections().size(), c.sections.size());
    for (const auto& [number, text] : c.sections) EXPECT_EQ(Section(f, number), text) << number;
    agree(f);
    int32_t n = 0;
    f.WriteSection(n, "neu\nmit LF");
    agree(f);
    int32_t first = c.sections.front().first;
    f.WriteSection(first, "ersetzt");
    agree(f);
    int32_t last = c.sections.back().first;
    f.DeleteSection(last);
    agree(f);
    for (const auto& [number, text] : c.sections) {
      if (number == c.sections.back().first) continue;
      EXPECT_EQ(Section(f, number), number == c.sections.front().first ? "ersetzt" : text) << number;
    }
    EXPECT_EQ(Section(f, n), "neu\nmit LF");
  }
}

// Writes after a lone CR: a text that begins with a line break keeps it
// (the header's line end is not joined with it), and a deletion that leaves
// the file ending in a lone CR does not let the next append change the
// sections before it.
TEST_F(NotesFileTest, WritesAfterALoneCrKeepEveryLineBreak)
{
  const std::string path = P("cr.NTZ");
  auto agree = [&](TNotizFile& kept) {
    TNotizFile fresh(path);
    ASSERT_EQ(fresh.Sections().size(), kept.Sections().size());
    for (size_t i = 0; i < kept.Sections().size(); ++i) {
      EXPECT_EQ(fresh.Sections()[i].FirstPos, kept.Sections()[i].FirstPos) << i;
      EXPECT_EQ(fresh.Sections()[i].LastPos, kept.Sections()[i].LastPos) << i;
    }
  };
  auto fresh = [&](int32_t n) {
    TNotizFile again(path);
    return Section(again, n);
  };
  {
    Write(path, "[Notiz1]\reins\r[Notiz2]\rzwei");
    TNotizFile f(path);
    int32_t one = 1;
    f.WriteSection(one, "\nneu");
    agree(f);
    EXPECT_EQ(Section(f, 1), "\nneu");
    EXPECT_EQ(fresh(1), "\nneu");
    EXPECT_EQ(Section(f, 2), "zwei");
  }
  {
    Write(path, "[Notiz1]\reins\r[Notiz2]\rzwei");
    TNotizFile f(path);
    int32_t two = 2;
    f.DeleteSection(two);
    agree(f);
    int32_t n = 0;
    f.WriteSection(n, "drei");
    agree(f);
    EXPECT_EQ(Section(f, 1), "eins");
    EXPECT_EQ(fresh(1), "eins");
    EXPECT_EQ(fresh(n), "drei");
  }
}

TEST_F(NotesFileTest, BlankTextDeletesAndUnknownNumberReadsAsNone)
{
  const std::string path = P("b.NTZ");
  TNotizFile f(path);
  EXPECT_TRUE(f.IsEmpty());
  int32_t n = 0;
  f.WriteSection(n, " \r\n\t\r\n");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Read(path), "<missing>");
  f.WriteSection(n, "text");
  EXPECT_EQ(n, 1);
  f.WriteSection(n, "  \r\n");
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(f.IsEmpty());
  n = 4;
  std::string text = "alt";
  EXPECT_FALSE(f.ReadSection(n, text));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(text, "");
}

TEST_F(NotesFileTest, MemoRoundTripWithHeaderAndShortNote)
{
  const std::string path = P("m.NTZ");
  TNotizFile f(path);
  int32_t n = 0;
  std::string shortNote;
  // One short line lives only in the record's short note.
  f.StoreFromMemo(n, "zwanzig Zeichen lang", shortNote, {"Meier Anna"});
  EXPECT_EQ(n, 0);
  EXPECT_EQ(shortNote, "zwanzig Zeichen lang");
  EXPECT_TRUE(f.IsEmpty());

  f.StoreFromMemo(n, "Erste Zeile einer längeren Notiz über vierzig Zeichen\nzweite", shortNote,
                  {"Meier Anna", "1.2.1960 12:00"});
  EXPECT_EQ(n, 1);
  EXPECT_EQ(shortNote, "Erste Zeile einer längeren Notiz über ");
  EXPECT_EQ(Section(f, 1), "Meier Anna\r\n1.2.1960 12:00\r\n" + std::string(38, '-') +
                               "\r\nErste Zeile einer längeren Notiz über vierzig Zeichen\r\nzweite");

  std::string memo, sn = "alt";
  f.LoadIntoMemo(n, memo, sn);
  EXPECT_EQ(memo, "Erste Zeile einer längeren Notiz über vierzig Zeichen\r\nzweite");
  EXPECT_EQ(sn, "Erste Zeile einer längeren Notiz über ");

  // No section: the short note becomes the memo.
  int32_t none = 0;
  sn = "nur kurz";
  f.LoadIntoMemo(none, memo, sn);
  EXPECT_EQ(memo, "nur kurz");

  // Back to one short line: the section goes.
  f.StoreFromMemo(n, "kurz", shortNote, {"x"});
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(f.IsEmpty());
}

TEST(NotesHeader, StripAndCompose)
{
  struct Case {
    std::string in, out;
  };
  const std::string dash = std::string(38, '-');
  for (const Case& c : std::vector<Case>{
           {"a\r\nb\r\n" + dash + "\r\ntext", "text"},
           {"kein Kopf\r\nzweite", "kein Kopf\r\nzweite"},
           {"-\nx", "x"},
           {"a\r\n" + dash, "a\r\n" + dash},  // the dash line needs its line break
           {std::string("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n---\nz"),
            std::string("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n---\nz")},
           {std::string("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n---\nz"), "z"}})
    EXPECT_EQ(StripNoteHeader(c.in), c.out) << c.in;

  EXPECT_EQ(ComposeNote({"A", "B"}, "t"), "A\r\nB\r\n" + dash + "\r\nt");
  EXPECT_EQ(ComposeNote({}, "t"), "\r\n" + std::string(36, '-') + "\r\nt");
  const std::string composed = ComposeNote({"kopf"}, std::string(40000, 'x'));
  EXPECT_EQ(composed.size(), 32762u);
  EXPECT_EQ(StripNoteHeader(composed), std::string(32762 - 6 - 40, 'x'));
}

// A journal block that the disk cannot hold is taken back whole: the journal
// ends with its last whole block, and the caller hears of it.
TEST_F(NotesFileTest, JournalOnAFullDiskEndsWithItsLastWholeBlock)
{
  const std::string path = P("v.NTZ");
  const std::string journal = P("journal.txt");
  const size_t xs = 2100;
  const std::string text = "änderung " + std::string(xs, 'x');
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    Write(path, "[Notiz1]\r\neins\r\n");
    Write(journal, "## ein älterer Eintrag\r\n");
    const std::string old = Read(journal);
    bool thrown = false;
    {
      TNotizFile f(path);
      f.SetJournalFile(journal);
      int32_t n = 1;
      TDiskFull disk(room);
      try {
        f.WriteSection(n, text);
      } catch (const EInOutError& e) {
        thrown = true;
        EXPECT_NE(std::string(e.what()).find(NoSpaceText()), std::string::npos) << e.what();
      }
    }
    const std::string log = Read(journal);
    // The text goes into the notes file and into the journal block.
    if (room < 2 * static_cast<int64_t>(text.size())) { EXPECT_TRUE(thrown); }
    if (log == old) {
      EXPECT_TRUE(thrown);
      continue;
    }
    EXPECT_FALSE(thrown);
    EXPECT_EQ(log.rfind(old, 0), 0u);
    EXPECT_NE(log.find("## AENDER   1   v.NTZ\r\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - xs - 4), std::string(xs, 'x') + "\r\n\r\n");
  }
}

TEST_F(NotesFileTest, JournalLogsEveryChange)
{
  const std::string path = P("j.NTZ");
  const std::string journal = P("journal.txt");
  TNotizFile f(path);
  f.SetJournalFile(journal);
  int32_t n = 0;
  f.WriteSection(n, "eins");
  f.WriteSection(n, "änderung");
  f.DeleteSection(n);
  const std::string log = Read(journal);
  const std::string rule = "###################################################\r\n";
  EXPECT_EQ(log.rfind(rule + "## NEU      1   j.NTZ\r\n## ", 0), 0u) << log;
  EXPECT_NE(log.find("## AENDER   1   j.NTZ\r\n"), std::string::npos);
  EXPECT_NE(log.find(rule + "\xe4nderung\r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find("## LOESCH   1   j.NTZ\r\n"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - rule.size() - 2), rule + "\r\n");
}

}  // namespace
