// A writer bound to the rich-text editor loads each finished document into
// it through the program's RTF reader.
#include "data/ui/rtf_file_editor.h"

#include "core/astro_font.h"
#include "core/markup.h"
#include "core/ui/high_edit.h"
#include "data/output_services.h"

#include "tests/temp_folder_fixture.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

class RtfFileEditorTest : public TTempFolderTest {};

TEST_F(RtfFileEditorTest, ClosedDocumentShowsInTheEditor)
{
  // The factory is a program-wide slot that has to be filled before it is called below; the last
  // line of the test empties it again.
  InstallRtfFileWriter();
  THighEditPro edit;
  std::unique_ptr<IRtfFile> writer = RtfFileFactory()(&edit);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->Open(P("DVS1.RTF")));
  writer->SetStyle("heading 1");
  // The marker byte followed by byte 1 stands for the symbol of point 1, which the check below
  // looks up in the symbol table.
  writer->WriteText("Sonne " + std::string{static_cast<char>(kMarkupPoint), 1});
  writer->EndParagraph();
  // The literals are split because a hex escape takes every hex digit after it: "\x15F" would be
  // read as one number. F turns bold on, f turns it off.
  writer->WriteText("Ein \x15" "F" "fetter" "\x15" "f" " Lauf");
  EXPECT_TRUE(writer->ParagraphOpen());
  writer->EndParagraph();
  writer->Close();

  const QString text = edit.toPlainText();
  const char32_t sunCode = FindSymbol(kSymbolPoint, 1)->CodePoint;
  const QString sun = QString::fromUcs4(&sunCode, 1);
  EXPECT_TRUE(text.contains(QStringLiteral("Sonne ") + sun)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Ein fetter Lauf"))) << text.toStdString();
  QTextCursor c = edit.document()->find(QStringLiteral("fetter"));
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
  // The word after the closing f shows that bold ends there.
  QTextCursor plain = edit.document()->find(QStringLiteral("Lauf"));
  EXPECT_NE(plain.charFormat().fontWeight(), QFont::Bold);

  // A writer without an editor only writes the file.
  std::unique_ptr<IRtfFile> alone = RtfFileFactory()(nullptr);
  ASSERT_TRUE(alone->Open(P("b.txt")));
  alone->WriteText("x");
  alone->Close();
  // Opened as b.txt, the document is written to b.rtf.
  EXPECT_NE(Read(P("b.rtf")), "<missing>");
  RtfFileFactory() = nullptr;
}

}  // namespace
