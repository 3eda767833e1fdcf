// The RTF document writer: what reaches the file for each call, the plain
// text copy, and a document that LibreOffice reads back.
#include "data/rtf_file.h"

#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/markup.h"

#include "tests/disk_full.h"
#include "tests/output/office_fixture.h"
#include "tests/temp_folder_fixture.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

namespace {

class RtfFileTest : public TTempFolderTest {
protected:
  // The document written between Open and Close; the body after the header.
  std::string Document(const std::function<void(TRtfFile&)>& calls, const std::string& name = "doc.RTF")
  {
    TRtfFile f;
    f.SetPlainTextCopy(true);
    EXPECT_TRUE(f.Open(P(name)));
    calls(f);
    f.Close();
    const std::string doc = Read(P(name));
    CheckLines(doc);
    return doc;
  }
  // No line is longer than 80 characters unless it has no place to break
  // within them.
  static void CheckLines(const std::string& doc)
  {
    int depth = 0;
    for (size_t i = 0; i < doc.size(); ++i) {
      if (doc[i] == '\\') ++i;
      else if (doc[i] == '{') ++depth;
      else if (doc[i] == '}') { ASSERT_GE(--depth, 0) << "a group closes too early at " << i; }
    }
    EXPECT_EQ(depth, 0) << "groups left open";
    size_t start = 0;
    while (start < doc.size()) {
      size_t end = doc.find("\r\n", start);
      if (end == std::string::npos) end = doc.size();
      const std::string line = doc.substr(start, end - start);
      if (line.size() > 80) {
        for (size_t i = 1; i <= 80; ++i) {
          const char c = line[i], before = line[i - 1];
          const bool breakable = ((c == '\\' || c == '{') && before != '\\') || before == ' ' ||
                                 (before == '}' && (i < 2 || line[i - 2] != '\\'));
          ASSERT_FALSE(breakable) << "line could break at " << i << ": " << line;
        }
      }
      start = end + 2;
    }
  }
  // The document without line ends, as RTF reads it.
  static std::string Joined(const std::string& doc)
  {
    std::string s;
    for (char c : doc)
      if (c != '\r' && c != '\n') s += c;
    return s;
  }
  static std::string Body(const std::string& doc)
  {
    const std::string s = Joined(doc);
    const size_t p = s.find("\\titlepg");
    return p == std::string::npos ? s : s.substr(p + 8);
  }
};

// A document closed at once is still a whole RTF document.
TEST_F(RtfFileTest, OpenAndCloseWriteAWholeDocument)
{
  const std::string doc = Document([](TRtfFile&) {});
  EXPECT_EQ(doc.rfind("{\\rtf1\\ansi \\deff4\\deflang1033\r\n", 0), 0u);
  EXPECT_EQ(Body(doc), "\\pard\\plain\\s17\\f11\\fs18 \\par}");
  int depth = 0;
  for (size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == '\\') ++i;
    else if (doc[i] == '{') ++depth;
    else if (doc[i] == '}') { ASSERT_GE(--depth, 0); }
  }
  EXPECT_EQ(depth, 0);
  // ".RTF" stays the name written; another extension becomes ".rtf".
  EXPECT_EQ(RtfDocumentName("/t/DVS1.RTF"), "/t/DVS1.RTF");
  EXPECT_EQ(RtfDocumentName("/t/a.b/x.txt"), "/t/a.b/x.rtf");
  EXPECT_EQ(RtfDocumentName("/t/a.b/x"), "/t/a.b/x.rtf");
  // A document that cannot be made is reported, and later calls do nothing.
  TScriptedDialogScope dialogs;
  dialogs->Answers = {mrOk};
  TRtfFile f;
  EXPECT_FALSE(f.Open(P("fehlt/x.rtf")));
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].Type, mtError);
  EXPECT_EQ(dialogs->Messages[0].Message,
            "Die Datei " + P("fehlt/x.rtf") + " kann nicht angelegt werden.\nDie Datei oder ihr Ordner fehlt");
  f.WriteText("nichts");
  f.Close();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(P("fehlt/x.rtf"))));
}

TEST_F(RtfFileTest, ParagraphsAndStyles)
{
  struct Case {
    const char* What;
    std::function<void(TRtfFile&)> Calls;
    std::string Body;
  } const cases[] = {
      {"first text in the macro style, one line per run",
       [](TRtfFile& f) {
         f.WriteText("a");
         f.WriteText("b");
       },
       "\\pard\\plain\\s17\\f11\\fs18 a \\parb \\par\\par}"},
      {"first heading: Normal paragraph, then the heading without \\par",
       [](TRtfFile& f) { f.SetStyle("heading 1"); },
       "\\pard\\plain\\f4\\fs20 \\pard\\plain\\s1\\sa60\\sb240\\b\\f5\\fs28 \\par}"},
      {"a heading's paragraph end starts Normal; Normal's only \\par",
       [](TRtfFile& f) {
         f.SetStyle("heading 1");
         f.WriteText("T");
         f.EndParagraph();
         f.WriteText("x");
         f.EndParagraph();
       },
       "\\pard\\plain\\f4\\fs20 \\pard\\plain\\s1\\sa60\\sb240\\b\\f5\\fs28 T \\par\\pard\\plain\\f4\\fs20 x \\par\\par}"},
      {"an attribute text is a temporary style after \\par",
       [](TRtfFile& f) {
         f.SetStyle("Normal");
         f.WriteText("x");
         f.SetStyle("ITALIC;");
         f.WriteText("y");
       },
       "\\pard\\plain\\f4\\fs20 \\pard\\plain\\f4\\fs20 x \\par\\pard\\plain\\s14\\i\\f4\\fs20 y \\par}"},
      {"reformat: optional hyphen at the end, double blanks once",
       [](TRtfFile& f) {
         f.DefineStyle("NAME=Fluss;REFORMAT");
         f.SetStyle("Fluss");
         f.WriteText("Wort  und Trenn-");
         f.WriteText("ung");
       },
       "\\pard\\plain\\f4\\fs20 \\pard\\plain\\s18\\f4\\fs20 Wort und Trenn\\-{}ung \\par}"},
      {"page break",
       [](TRtfFile& f) {
         f.SetStyle("Normal");
         f.WriteText("x");
         f.NewPage();
       },
       "\\pard\\plain\\f4\\fs20 \\pard\\plain\\f4\\fs20 x \\par\\page{\\fs6\\sa0\\sb0\\par}\\par}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(Document(c.Calls)), c.Body) << c.What;
}

TEST_F(RtfFileTest, HeaderStylesheetAndPageLines)
{
  const std::string doc = Joined(Document([](TRtfFile& f) {
    f.AddHeaderLine("Kopf;zeile");
    f.AddFooterLine("Seite \x14P");
    f.WriteText("x");
    f.AddHeaderLine("zu spät");
  }));
  EXPECT_EQ(doc.rfind("{\\rtf1\\ansi \\deff4\\deflang1033{\\fonttbl{\\f4\\froman", 0), 0u) << doc;
  EXPECT_NE(doc.find("{\\f33\\fswiss\\fcharset2\\fprq2 DALVOS-Astro2;}{\\f34\\fswiss\\fcharset0\\fprq2 DejaVu Sans;}"),
            std::string::npos);
  EXPECT_NE(doc.find("{\\f36\\fswiss\\fcharset0\\fprq2 Noto Sans Symbols2;}}"), std::string::npos);
  EXPECT_NE(doc.find("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;"), std::string::npos);
  EXPECT_NE(doc.find("\\red192\\green192\\blue192;}"), std::string::npos);
  EXPECT_NE(doc.find("{\\stylesheet{\\f4\\fs20\\snext0 Normal;}{\\s1\\sa60"), std::string::npos);
  // Without print settings the text spans A4 from edge to edge.
  EXPECT_NE(doc.find("{\\s15\\tqc\\tx5954\\tqr\\tx11907\\sbasedon0\\snext15 header;}"), std::string::npos) << doc;
  EXPECT_NE(doc.find("\\paperw11907\\paperh16840"), std::string::npos);
  EXPECT_NE(doc.find("{\\header \\pard\\plain\\s15\\tqc\\tx5954\\tqr\\tx11907\\f4\\fs20 Kopf\\'3b{}zeile\\par}"
                     "{\\headerf \\pard\\plain \\f4 \\par }"),
            std::string::npos);
  EXPECT_NE(doc.find("{\\footer \\pard\\plain\\s16"), std::string::npos);
  EXPECT_NE(doc.find("Seite {\\field{\\*\\fldinst { PAGE }}}\\par{}}"), std::string::npos);
  EXPECT_EQ(doc.find("zu sp"), std::string::npos);
}

TEST_F(RtfFileTest, LinesStayShortAndEscapesWhole)
{
  std::string words;
  for (int i = 0; i < 60; ++i) words += "Wort{" + std::to_string(i) + "}\\ K\xC3\xA4se ";
  const std::string doc = Document([&](TRtfFile& f) {
    f.SetStyle("Normal");
    f.WriteText(words);
    f.WriteText(std::string(120, 'x'));
  });
  size_t start = 0;
  int longLines = 0;
  while (start < doc.size()) {
    const size_t end = doc.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = doc.substr(start, end - start);
    if (line.size() > 80) ++longLines;
    // A line never ends inside an escape.
    size_t slashes = 0;
    for (size_t i = line.size(); i > 0 && line[i - 1] == '\\'; --i) ++slashes;
    EXPECT_EQ(slashes % 2, 0u) << line;
    start = end + 2;
  }
  // Only the stretch of 120 letters cannot be broken.
  EXPECT_EQ(longLines, 1);
  EXPECT_NE(Joined(doc).find("Wort\\{59\\}\\\\ K\\'e4{}se"), std::string::npos);
}

TEST_F(RtfFileTest, PlainTextCopy)
{
  Document([](TRtfFile& f) {
    f.SetStyle("heading 1");
    f.WriteText("\x15" "F" "Sonne" "\x15" "f");
    f.EndParagraph();
    f.WriteText("K\xC3\xA4se");
    f.WriteText("und Brot");
    f.EndParagraph();
    f.WriteText("Ende");
  }, "deutung.RTF");
  EXPECT_EQ(Read(P("deutung.txt")), "Sonne\r\nK\xE4se und Brot\r\nEnde");
}

// The plain text copy and the page layout file beside the document on a disk
// that runs full: each is either the older file, whole, or the new one,
// whole; and when one could not be written the close says which and why.
TEST_F(RtfFileTest, CompanionFilesOnAFullDiskStayWholeAndTheFailureIsReported)
{
  // The window that shows the document as it is written; with it the page
  // layout goes into a file of its own.
  struct TShown : IRtfPreview {
    void Load(const std::string&) override {}
    bool Append(const std::string&) override { return true; }
  };
  const auto write = [this] {
    TRtfFile f;
    f.SetPreview(std::make_unique<TShown>());
    f.SetPlainTextCopy(true);
    f.AddHeaderLine("Kopfzeile");
    EXPECT_TRUE(f.Open(P("deutung.RTF")));
    for (int i = 0; i < 300; ++i) {
      f.WriteText("Absatz " + std::to_string(i) + " " + std::string(80, 'w'));
      f.EndParagraph();
    }
    f.Close();
  };
  const std::string txt = P("deutung.txt"), hed = P("deutung.hed");
  write();
  const std::string newTxt = Read(txt), newHed = Read(hed);
  ASSERT_GT(newTxt.size(), 20000u);
  ASSERT_NE(newHed, "<missing>");
  const std::string oldTxt = "alte Deutung\r\n", oldHed = "{alte Seite}";
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    Write(txt, oldTxt);
    Write(hed, oldHed);
    std::string error;
    {
      TDiskFull disk(room);
      try {
        write();
      } catch (const EInOutError& e) {
        error = e.what();
      }
    }
    const std::string nowTxt = Read(txt), nowHed = Read(hed);
    EXPECT_TRUE(nowTxt == oldTxt || nowTxt == newTxt) << nowTxt.size();
    EXPECT_TRUE(nowHed == oldHed || nowHed == newHed) << nowHed;
    if (room < static_cast<int64_t>(newHed.size())) {
      EXPECT_EQ(nowHed, oldHed);
      EXPECT_TRUE(nowTxt == oldTxt);
    }
    if (room >= static_cast<int64_t>(newHed.size() + newTxt.size()) * 2) {
      EXPECT_EQ(nowHed, newHed);
      EXPECT_TRUE(nowTxt == newTxt);
    }
    if (nowTxt == newTxt && nowHed == newHed) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(nowHed == oldHed ? hed : txt), std::string::npos) << error;
      EXPECT_NE(error.find(NoSpaceText()), std::string::npos) << error;
    }
  }
  // Only the three files: nothing half written left behind.
  EXPECT_EQ(QDir(QString::fromStdString(P(""))).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// LibreOffice opens the document and finds the texts in their order.
TEST_F(RtfFileTest, LibreOfficeReadsTheDocument)
{
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
  Document([](TRtfFile& f) {
    f.AddHeaderLine("Deutung\tSeite \x14P");
    f.DefineStyle("NAME=Kasten;FRAME=SINGLE;SHADE=10%;ALIGN=CENTER;BASE=Normal");
    f.SetStyle("heading 1");
    f.WriteText("\xC3\x9C" "berschrift");
    f.EndParagraph();
    f.WriteText("Erster Absatz mit " "\x15" "F" "fett" "\x15" "f" " und {Klammern}; \\ Ende.");
    f.EndParagraph();
    f.SetStyle("Kasten");
    f.WriteText("Im Kasten: \xC3\x9F \xE2\x82\xAC");
    f.NewPage();
    f.WriteText("Zweite Seite");
  }, "lo.rtf");
  ASSERT_FALSE(ConvertWithOffice(QString::fromStdString(P("lo.rtf")), QStringLiteral("txt:Text (encoded):UTF8"),
                                 tmp_.path() + QStringLiteral("/out"))
                   .isEmpty());
  const std::string text = Read(P("out/lo.txt"));
  ASSERT_NE(text, "<missing>");
  const char* expected[] = {"\xC3\x9C" "berschrift", "Erster Absatz mit fett und {Klammern}; \\ Ende.",
                            "Im Kasten: \xC3\x9F \xE2\x82\xAC", "Zweite Seite"};
  size_t at = 0;
  for (const char* e : expected) {
    const size_t found = text.find(e, at);
    EXPECT_NE(found, std::string::npos) << e << "\n" << text;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
