// A styled document of the RTF document writer as a word processor lays it
// out: header lines from the second page on, the author with its umlaut.

#include "data/rtf_file.h"
#include "tests/output/office_fixture.h"
#include "tests/output/print_fixture.h"

namespace {

class RtfDocumentOfficeTest : public PrintTest {};

TEST_F(RtfDocumentOfficeTest, HeaderFromTheSecondPageAndTheAuthor)
{
  Page().User = "J\xC3\xBCrgen {Astro}";
  const QString rtf = Dir.filePath(QStringLiteral("styled.rtf"));
  {
    TRtfFile f;
    ASSERT_TRUE(f.Open(rtf.toStdString()));
    f.AddHeaderLine("Kopfzeile\tMitte\tSeite \x14P");
    f.DefineStyle("NAME=Kasten;FRAME=SINGLE;SHADE=10%;BASE=Normal");
    f.SetStyle("heading 1");
    f.WriteText("Deutung f\xC3\xBCr Erika");
    f.EndParagraph();
    f.WriteText("Erste Seite mit {Klammern} und \\ Strich.");
    f.EndParagraph();
    f.SetStyle("Kasten");
    f.WriteText("Gerahmt");
    f.EndParagraph();
    f.NewPage();
    f.WriteText("Zweite Seite");
    f.EndParagraph();
    f.Close();
  }
  Pdf = ConvertWithOffice(rtf, QStringLiteral("pdf"), Dir.filePath(QStringLiteral("office")));
  ASSERT_FALSE(Pdf.isEmpty());
  EXPECT_EQ(PageCount(), 2);
  const std::vector<TPdfWord> words = Words();
  EXPECT_TRUE(Find(words, QStringLiteral("Kopfzeile"), 1).empty());
  EXPECT_EQ(Find(words, QStringLiteral("Kopfzeile"), 2).size(), 1u);
  EXPECT_FALSE(Find(words, QStringLiteral("Zweite"), 2).empty());
  EXPECT_FALSE(Find(words, QStringLiteral("{Klammern}"), 1).empty());
  EXPECT_FALSE(Find(words, QStringLiteral("Gerahmt"), 1).empty());
  // The header stands above the text of its page.
  const auto head = Find(words, QStringLiteral("Kopfzeile"), 2), text = Find(words, QStringLiteral("Zweite"), 2);
  if (!head.empty() && !text.empty()) EXPECT_LT(head[0].YMax, text[0].YMin);
  const QString info = QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {Pdf}));
  EXPECT_TRUE(info.contains(QRegularExpression(QString::fromUtf8("Author:\\s+J\xC3\xBCrgen \\{Astro\\}\n"))))
      << info.toStdString();
}

}  // namespace
