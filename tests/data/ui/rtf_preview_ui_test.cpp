// The document writer's preview: while the document is written the editor
// gets the same paragraphs, frames as table rows and the page break.
#include "core/rtf_reader.h"
#include "core/ui/high_edit.h"
#include "data/output_services.h"
#include "data/rtf_file.h"
#include "data/ui/rtf_file_editor.h"

#include "tests/temp_folder_fixture.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

class RtfPreviewTest : public TTempFolderTest {
protected:
  // The texts of the non-empty paragraphs, in order, and the index of the
  // first paragraph that starts on a new page (-1 when none).
  static std::vector<QString> Paragraphs(const QTextDocument& doc, int* pageBreakAt = nullptr)
  {
    std::vector<QString> out;
    if (pageBreakAt) *pageBreakAt = -1;
    bool breakPending = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
      if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) breakPending = true;
      if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter) {
        if (!b.text().trimmed().isEmpty()) out.push_back(b.text().trimmed());
        if (pageBreakAt && *pageBreakAt < 0) *pageBreakAt = static_cast<int>(out.size());
        continue;
      }
      if (b.text().trimmed().isEmpty()) continue;
      if (breakPending && pageBreakAt && *pageBreakAt < 0) *pageBreakAt = static_cast<int>(out.size());
      breakPending = false;
      out.push_back(b.text().trimmed());
    }
    return out;
  }
};

TEST_F(RtfPreviewTest, PreviewHoldsTheParagraphsOfTheDocument)
{
  InstallRtfFileWriter();
  THighEditPro edit;
  std::unique_ptr<IRtfFile> writer = RtfFileFactory()(&edit);
  ASSERT_TRUE(writer->Open(P("DVS2.RTF")));
  writer->AddHeaderLine("Kopf\tMitte");
  writer->DefineStyle("NAME=Kasten;FRAME=SINGLE;SHADE=10%;SB=6pt;SA=6pt;BASE=Normal;NEXT=Normal");
  writer->DefineStyle("NAME=Abstand;SB=12pt;SA=12pt;ALIGN=CENTER");
  writer->SetStyle("heading 1");
  writer->WriteText("\xC3\x9C" "berschrift {eins}");
  writer->EndParagraph();
  writer->WriteText("Erster Absatz");
  writer->WriteText("mit zwei L\xC3\xA4ufen");
  writer->EndParagraph();
  writer->SetStyle("Kasten");
  writer->WriteText("Im Kasten");
  writer->EndParagraph();
  writer->WriteText("Nach dem Kasten");
  writer->EndParagraph();
  writer->SetStyle("Abstand");
  writer->WriteText("Zentriert mit Abstand");
  writer->NewPage();
  writer->WriteText("Zweite Seite");
  writer->SetStyle("ITALIC;");
  writer->WriteText("kursiv");
  writer->Close();

  // What a reader of the finished file sees.
  QFile f(QString::fromStdString(P("DVS2.RTF")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const auto doc = ReadRtfDocument(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  int docBreak = -1, previewBreak = -1;
  const std::vector<QString> expected = Paragraphs(*doc, &docBreak);
  const std::vector<QString> shown = Paragraphs(*edit.document(), &previewBreak);
  const std::vector<QString> wanted = {QString::fromUtf8("\xC3\x9C" "berschrift {eins}"),
                                       QString::fromUtf8("Erster Absatz mit zwei L\xC3\xA4ufen"),
                                       QStringLiteral("Im Kasten"),
                                       QStringLiteral("Nach dem Kasten"),
                                       QStringLiteral("Zentriert mit Abstand"),
                                       QStringLiteral("Zweite Seite"),
                                       QStringLiteral("kursiv")};
  EXPECT_EQ(expected, wanted);
  EXPECT_EQ(shown, wanted);
  EXPECT_EQ(docBreak, 5);
  EXPECT_EQ(previewBreak, 5);

  // The frame is a table row in the preview; the centred paragraph keeps
  // its alignment after its spacer.
  QTextCursor boxed = edit.document()->find(QStringLiteral("Im Kasten"));
  ASSERT_FALSE(boxed.isNull());
  EXPECT_NE(boxed.currentTable(), nullptr);
  QTextCursor after = edit.document()->find(QStringLiteral("Nach dem Kasten"));
  EXPECT_EQ(after.currentTable(), nullptr);
  QTextCursor centred = edit.document()->find(QStringLiteral("Zentriert"));
  EXPECT_EQ(centred.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  QTextCursor italic = edit.document()->find(QStringLiteral("kursiv"));
  EXPECT_TRUE(italic.charFormat().fontItalic());
  // The head of the preview is left beside the document.
  EXPECT_NE(Read(P("DVS2.hed")), "<missing>");
  RtfFileFactory() = nullptr;
}

}  // namespace
