// The astrological symbols of both RTF writers as a word processor shows them
// on a machine that has only the free fonts, and as the program reads its own
// documents back.

#include "core/astro_font.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/rtf_reader.h"
#include "core/settings_display.h"
#include "core/tab_list.h"
#include "data/rtf_file.h"
#include "output/rtf_export.h"
#include "tests/output/office_fixture.h"
#include "tests/output/print_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <string>
#include <vector>

namespace {

struct TExpectedSymbol {
  uint8_t Code;   // markup byte: 24 sign, 26 point
  uint8_t Index;
  char32_t Char;  // the symbol's Unicode character
};

// The signs, the planets, the node, AC and MC and a few further points, each
// with the character Unicode gives the symbol.
const TExpectedSymbol kSymbols[] = {
    {kMarkupSign, 1, U'♈'},   {kMarkupSign, 2, U'♉'},   {kMarkupSign, 3, U'♊'},  {kMarkupSign, 4, U'♋'},
    {kMarkupSign, 5, U'♌'},   {kMarkupSign, 6, U'♍'},   {kMarkupSign, 7, U'♎'},  {kMarkupSign, 8, U'♏'},
    {kMarkupSign, 9, U'♐'},   {kMarkupSign, 10, U'♑'},  {kMarkupSign, 11, U'♒'}, {kMarkupSign, 12, U'♓'},
    {kMarkupPoint, 1, U'☉'},  {kMarkupPoint, 2, U'☽'},  {kMarkupPoint, 3, U'☿'}, {kMarkupPoint, 4, U'♀'},
    {kMarkupPoint, 5, U'♂'},  {kMarkupPoint, 6, U'♃'},  {kMarkupPoint, 7, U'♄'}, {kMarkupPoint, 8, U'♅'},
    {kMarkupPoint, 9, U'♆'},  {kMarkupPoint, 10, U'♇'}, {kMarkupPoint, 11, U'☊'}, {kMarkupPoint, 12, U'Ⓐ'},
    {kMarkupPoint, 13, U'Ⓜ'}, {kMarkupPoint, 19, U'⚷'}, {kMarkupPoint, 20, U'⚳'}, {kMarkupPoint, 29, U'⯠'},
};

// The aspects by the names of the aspect sets.
const struct {
  const char* Name;
  char32_t Char;
} kAspects[] = {
    {"KONJUNKTION", U'☌'}, {"OPPOSITION", U'☍'}, {"QUADRAT", U'□'}, {"TRIGON", U'△'}, {"SEXTIL", U'⚹'},
};

class RtfSymbolsOfficeTest : public PrintTest {
protected:
  // The characters the text lacks, as "U+hhhh" each.
  static std::string Missing(const QString& text, const std::vector<char32_t>& wanted)
  {
    std::string missing;
    for (const char32_t c : wanted)
      if (!text.contains(QString::fromUcs4(&c, 1)))
        missing += " U+" + QString::number(static_cast<uint32_t>(c), 16).toUpper().toStdString();
    return missing;
  }
  // One line of every symbol, and the characters it must show.
  std::string SymbolLine(std::vector<char32_t>& shown)
  {
    std::string line = "Symbole:";
    for (const TExpectedSymbol& s : kSymbols) {
      line += std::string(" ") + static_cast<char>(s.Code) + static_cast<char>(s.Index);
      shown.push_back(s.Char);
    }
    const CAstroFont* font = SymbolFontOf(*Parameter());
    EXPECT_NE(font, nullptr);
    int aspects = 0;
    for (int i = 1; font && i <= font->AspectCount(); ++i)
      for (const auto& a : kAspects)
        if (font->AspectName(i) == a.Name) {
          line += std::string(" ") + static_cast<char>(kMarkupAspect) + static_cast<char>(i);
          shown.push_back(a.Char);
          ++aspects;
        }
    EXPECT_EQ(aspects, 5) << "the major aspects are in the symbol map";
    return line + " Ende";
  }
};

TEST_F(RtfSymbolsOfficeTest, BothWritersShowEverySymbolInTheFreeFonts)
{
  std::vector<char32_t> shown;
  const std::string line = SymbolLine(shown);
  const QString exported = Dir.filePath(QStringLiteral("direkt.rtf"));
  {
    TRtfExportFile f;
    ASSERT_TRUE(RtfExportOpen(f, exported.toStdString(), ""));
    TTabListe tabs;
    tabs.AddInt(40);
    RtfExportLine(f, line, &tabs, false);
    RtfExportClose(f);
  }
  const QString document = Dir.filePath(QStringLiteral("deutung.rtf"));
  {
    TRtfFile f;
    ASSERT_TRUE(f.Open(document.toStdString()));
    f.SetStyle("heading 1");
    f.WriteText(line);
    f.EndParagraph();
    f.WriteText(line);
    f.Close();
  }
  for (const QString& rtf : {exported, document}) {
    SCOPED_TRACE(rtf.toStdString());
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The program reads its own document back with the same characters.
    EXPECT_EQ(Missing(ReadRtfDocument(bytes.toStdString())->toPlainText(), shown), "");

    Pdf = ConvertWithOffice(rtf, QStringLiteral("pdf"), Dir.filePath(QStringLiteral("office")));
    ASSERT_FALSE(Pdf.isEmpty());
    const QString text = Text();
    Picture(1, 110, QFileInfo(rtf).completeBaseName() + QStringLiteral("-symbole.png"));
    ASSERT_TRUE(text.contains(QStringLiteral("Symbole:")) && text.contains(QStringLiteral("Ende"))) << text.toStdString();
    EXPECT_EQ(Missing(text, shown), "") << text.toStdString();
    // Drawn from the fonts the program draws its symbols with, which hold
    // every one of them: no stand-in font and no empty box.
    const QString fonts = QString::fromUtf8(Run(QStringLiteral("pdffonts"), {Pdf}));
    for (const char* family : {"DejaVuSans", "NotoSansSymbols-", "NotoSansSymbols2"})
      EXPECT_TRUE(fonts.contains(QLatin1String(family))) << family << "\n" << fonts.toStdString();
  }
}

}  // namespace
