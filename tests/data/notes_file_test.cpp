#include "data/notes_file.h"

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
