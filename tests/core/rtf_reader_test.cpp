/*
 * Feeds short RTF texts to ReadRtfDocument and inspects the QTextDocument it returns: raw text,
 * character formats, paragraph formats and tables. Most inputs are one of two heads, with their
 * font and colour tables, followed by a body written for the case; the body must supply the brace
 * that closes the head's group. Lengths in RTF are twips, and the tests expect them divided by 15,
 * which is 1440 twips to the inch over 96 pixels. Malformed input must raise ERtfError instead of
 * giving a document.
 */
#include "core/rtf_reader.h"

#include "core/astro_font.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <string>

namespace {

// The head the document writer's preview starts every piece with.
const std::string kPreviewHead =
    "{\\rtf1\\ansi{\\fonttbl{\\f4\\froman Times New Roman;}{\\f5\\fswiss Arial;}"
    "{\\f11\\fmodern Courier New;}{\\f33\\fswiss DALVOS-Astro2;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
    "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;}";

// The head of a direct export.
const std::string kExportHead =
    "{\\rtf1\\ansi\\ansicpg1252\\uc1 \\deff0\\deflang1033\\deflangfe1031\r\n"
    "{\\fonttbl {\\f1\\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}\r\n"
    "{\\f4\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
    "{\\f33\\fnil\\fcharset2\\fprq2{\\*\\panose 00000500000000000000}DALVOS-Astro2;}}\r\n"
    "\\paperw11906\\paperh16838\\margl1417\\margr1417\\margt1417\\margb1134 \\deftab708\r\n"
    "\\widowctrl\\ftnbj\\aenddoc\\hyphhotz425\\hyphcaps0\\formshade\r\n"
    "\\viewkind1\\viewscale100 \\pgbrdrhead\\pgbrdrfoot \r\n"
    "\\fet0\\sectd \\psz9\\linex0\\headery709\\footery709\\colsx709\\endnhere\r\n"
    "\\pard\\plain \\s1\\keepn\\outlinelevel0\r\n"
    "\\f1\\fs20\\lang1031\\cgrid\r\n";

// The text with line breaks and no-break spaces as they are; paragraphs end in "\n".
QString Text(const QTextDocument& doc)
{
  // toPlainText would turn no-break spaces and line separators into ordinary blanks and newlines,
  // and the escape tests could not tell them apart.
  return doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The character format at the first occurrence of a text.
QTextCharFormat FormatOf(QTextDocument& doc, const QString& text)
{
  QTextCursor c = doc.find(text);
  EXPECT_FALSE(c.isNull()) << text.toStdString();
  QTextCursor at(&doc);
  // charFormat describes the character before the cursor, so the cursor stands one place behind
  // the start of the match. At the start itself it would report the format of the text in front.
  at.setPosition(c.selectionStart() + 1);
  return at.charFormat();
}

// The empty group after a word such as \b ends the word, so a blank that follows is text and not
// the word's delimiter. The closing \par opens one more, empty paragraph, which is why the
// expected text ends in a newline.
TEST(RtfReader, CharacterWordsOfThePreviewShapeTheText)
{
  auto doc = ReadRtfDocument(kPreviewHead +
                             "\\pard\\plain \\f4\\fs20{}normal \\b{}fett\\b0{} \\i{}kursiv\\i0{} "
                             "\\ul{}linie\\ul0{} {\\cf6 rot} {\\sub tief} {\\f5 Arial}\\par}");
  EXPECT_EQ(Text(*doc), QStringLiteral("normal fett kursiv linie rot tief Arial\n"));
  EXPECT_EQ(FormatOf(*doc, "normal").fontWeight(), QFont::Normal);
  // \fs counts half points: 20 gives 10 points.
  EXPECT_DOUBLE_EQ(FormatOf(*doc, "normal").fontPointSize(), 10.0);
  EXPECT_EQ(FormatOf(*doc, "normal").fontFamilies().toStringList(), QStringList{"Times New Roman"});
  EXPECT_EQ(FormatOf(*doc, "fett").fontWeight(), QFont::Bold);
  EXPECT_FALSE(FormatOf(*doc, "fett").fontItalic());
  EXPECT_TRUE(FormatOf(*doc, "kursiv").fontItalic());
  EXPECT_TRUE(FormatOf(*doc, "linie").fontUnderline());
  // The colour table begins with a bare ";", which is entry 0, so \cf6 is the sixth colour written
  // out: red 255, green 0, blue 0.
  EXPECT_EQ(FormatOf(*doc, "rot").foreground().color(), QColor(255, 0, 0));
  // Colours do not leak out of their group.
  EXPECT_NE(FormatOf(*doc, "tief").foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatOf(*doc, "tief").verticalAlignment(), QTextCharFormat::AlignSubScript);
  EXPECT_EQ(FormatOf(*doc, "Arial").fontFamilies().toStringList(), QStringList{"Arial"});
}

TEST(RtfReader, EscapesGiveTheirCharacters)
{
  struct Case {
    const char* Rtf;
    const char16_t* Text;
  };
  // Some expected strings are split in two, as in "\x2028" "c", because a hex escape runs on over
  // every hex digit and would swallow the letter.
  const Case cases[] = {
      {"M\\'fc{}nchen", u"München"},
      {"K\\'e4se \\'df", u"Käse ß"},
      {"\\'80 und \\'85", u"€ und …"},
      {"\\u8364?uro", u"€uro"},
      {"\\uc2\\u8364??x", u"€x"},
      {"\\uc0\\u8364 x", u"€x"},
      {"\\u-3913?", u"\xF0B7"},
      {"a\\'3b{}b", u"a;b"},
      {"\\{\\}\\\\", u"{}\\"},
      {"a\\tab{}b\\line{}c", u"a\tb\x2028" "c"},
      {"tren\\-{}nen a\\~b", u"tren\xADnen a\xA0" "b"},
      {"\\ldblquote x\\rdblquote  \\emdash", u"\x201Cx\x201D \x2014"},
      {"vor\\unbekannt12 nach", u"vornach"},
      {"{\\*\\fldinst { PAGE }}sichtbar", u"sichtbar"},
      {"{\\field{\\*\\fldinst { PAGE }}{\\fldrslt 7}}", u"7"},
      {"{\\*\\unbekannt {tief {tiefer}} weg}da", u"da"},
      {"{\\info{\\author Anna}{\\creatim\\yr2024}}text", u"text"},
      {"{\\stylesheet{\\s1 heading 1;}}text", u"text"},
  };
  for (const Case& c : cases) {
    auto doc = ReadRtfDocument(std::string("{\\rtf1\\ansi ") + c.Rtf + "}");
    EXPECT_EQ(Text(*doc), QString::fromUtf16(c.Text)) << c.Rtf;
  }
}

TEST(RtfReader, SymbolFontCharactersBecomeTheirAstrologicalSigns)
{
  // The old symbol layout's character of the Sun, by the font's name alone
  // (the preview head has no character set) and by the symbol character set.
  const TSymbolEntry* sun = FindSymbol(kSymbolPoint, 1);
  ASSERT_NE(sun, nullptr);
  // This character goes into the RTF unescaped, which works only as long as it is not a brace or a
  // backslash.
  const std::string byte(1, static_cast<char>(sun->LegacyChar));
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\'%02x", sun->LegacyChar);
  for (const std::string& rtf :
       {kPreviewHead + "{\\f33 " + byte + "}}", kPreviewHead + "{\\f33 " + hex + "}}",
        kExportHead + "{\\f33 " + hex + "}\\par }",
        std::string("{\\rtf1{\\fonttbl{\\f2\\fcharset2 Other;}{\\f3\\fnil\\fcharset2 DALVOS-Astro2;}}"
                    "{\\f3 ") + hex + "}}"}) {
    auto doc = ReadRtfDocument(rtf);
    const QString text = Text(*doc).trimmed();
    // Counted in code points, so a sign outside the basic plane, stored as two QChars, still
    // counts as one. trimmed() has taken off the paragraph end that the export form adds.
    ASSERT_EQ(text.toUcs4().size(), 1) << rtf;
    EXPECT_EQ(text.toUcs4()[0], sun->CodePoint) << rtf;
    EXPECT_TRUE(FormatOf(*doc, text).fontFamilies().toStringList().contains(
        QString::fromLatin1(SymbolFontFamily(sun->Font))));
  }
  // A glyph written as a code point stays what it is.
  auto doc = ReadRtfDocument(kPreviewHead + "{\\f33 \\u9737?}}");
  // 9737 is 0x2609. The number already names the sign, so it must not go through the old symbol
  // layout again.
  EXPECT_EQ(Text(*doc), QString(QChar(0x2609)));
  // Both designs of Capricorn read as its one character.
  for (const char* c : {"*", "-"})
    EXPECT_EQ(Text(*ReadRtfDocument(kPreviewHead + "{\\f33 " + c + "}}")).trimmed(), QString(QChar(0x2651))) << c;
}

TEST(RtfReader, ParagraphWordsSetTheBlockFormat)
{
  auto doc = ReadRtfDocument(
      kPreviewHead +
      "\\pard\\plain \\qc\\sb240\\sa60\\li567\\fi-283\\ri100 Mitte\\par"
      "\\pard\\plain \\tx1134\\tqr\\tx4535\\tqc\\tx2268 A\\tab B\\par"
      "\\pard\\plain \\shading2000 grau\\par"
      "\\pard Ende}");
  QTextBlock b = doc->begin();
  EXPECT_EQ(b.text(), "Mitte");
  EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // 240 twips / 15 = 16 pixels, and the 60 below give 4.
  EXPECT_DOUBLE_EQ(b.blockFormat().topMargin(), 16.0);
  EXPECT_DOUBLE_EQ(b.blockFormat().bottomMargin(), 4.0);
  EXPECT_DOUBLE_EQ(b.blockFormat().leftMargin(), 567 / 15.0);
  EXPECT_DOUBLE_EQ(b.blockFormat().textIndent(), -283 / 15.0);
  EXPECT_DOUBLE_EQ(b.blockFormat().rightMargin(), 100 / 15.0);
  b = b.next();
  EXPECT_EQ(b.text(), "A\tB");
  const QList<QTextOption::Tab> tabs = b.blockFormat().tabPositions();
  // \tqr and \tqc apply only to the next \tx, so the first stop is a left one. The stops keep the
  // order in which they were written: the right one at 4535 comes before the centred one at 2268.
  ASSERT_EQ(tabs.size(), 3);
  EXPECT_DOUBLE_EQ(tabs[0].position, 1134 / 15.0);
  EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
  EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
  EXPECT_EQ(tabs[2].type, QTextOption::CenterTab);
  // Each paragraph begins anew after \pard.
  EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  b = b.next();
  // Shading is given in hundredths of a percent: 2000 is 20 % black, which leaves 255 * 0.8 = 204
  // in each channel.
  EXPECT_EQ(b.blockFormat().background().color(), QColor(204, 204, 204));
  b = b.next();
  EXPECT_EQ(b.text(), "Ende");
  EXPECT_TRUE(b.blockFormat().tabPositions().isEmpty());
}

TEST(RtfReader, PreviewTableRowsBecomeOneTableWithTheirCells)
{
  // Two framed paragraphs of the preview, then plain text after the table.
  const std::string row =
      "\\pard\\plain \\trowd\\trleft-80\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15"
      "\\clbrdrb\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw15\\clshdng2000\\cellx9150\\li80\\ri80"
      "\\intbl\\f5\\fs24{}";
  auto doc = ReadRtfDocument(kPreviewHead + row + "Erste Zeile\\par\\cell\\pard\\intbl\\row\\pard\\plain " +
                             row + "Zweite\\par\\cell\\pard\\intbl\\row\\pard\\plain danach\\par}");
  QTextTable* table = nullptr;
  for (QTextFrame* f : doc->rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable*>(f))) break;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 1);
  const QTextTableCell first = table->cellAt(0, 0);
  QTextCursor c = first.firstCursorPosition();
  c.setPosition(first.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  // Only contained, not equal: the \par before \cell may leave a further empty paragraph in the
  // cell.
  EXPECT_TRUE(c.selectedText().contains("Erste Zeile"));
  const QTextTableCellFormat cf = first.format().toTableCellFormat();
  EXPECT_EQ(cf.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
  EXPECT_GE(cf.leftBorder(), 1.0);
  EXPECT_EQ(cf.background().color(), QColor(204, 204, 204));
  EXPECT_TRUE(Text(*doc).contains("Zweite"));
  // The \par after "danach" leaves an empty last block, so the text is in the one before it. That
  // block must also be free of the cells' shading.
  EXPECT_EQ(doc->lastBlock().previous().text(), "danach");
  EXPECT_EQ(doc->lastBlock().previous().blockFormat().background().style(), Qt::NoBrush);
}

TEST(RtfReader, RowsWithSeveralCellsKeepTheirOrder)
{
  auto doc = ReadRtfDocument(
      "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell b\\cell c\\cell\\row"
      "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl d\\cell e\\cell f\\cell\\row\\pard nach}");
  QTextTable* table = qobject_cast<QTextTable*>(doc->rootFrame()->childFrames().value(0));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows(), 2);
  ASSERT_EQ(table->columns(), 3);
  const char* expected[2][3] = {{"a", "b", "c"}, {"d", "e", "f"}};
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 3; ++col)
      EXPECT_EQ(table->cellAt(r, col).firstCursorPosition().block().text(), expected[r][col]);
  const auto widths = table->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 3);
  // \cellx gives the right edge of a cell, so the width of the middle column is the difference
  // 2000 - 1000 = 1000 twips.
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), 1000 / 15.0);
  EXPECT_EQ(doc->lastBlock().text(), "nach");
}

// The cases cover text that is no RTF, groups left open, a brace too many, text behind the end and
// escapes that break off at the last byte.
TEST(RtfReader, UnreadableTextRaises)
{
  const char* cases[] = {
      "",
      "kein rtf",
      "{\\rtf1 offen",
      "{\\rtf1 {innen}",
      "{\\rtf1 zu viel}}",
      "{\\rtf1 a} b",
      "{\\rtf1 \\'",
      "{\\rtf1 \\",
  };
  for (const char* text : cases) EXPECT_THROW(ReadRtfDocument(text), ERtfError) << text;
  // The braces balance, 5001 of each, so the depth of nesting is the only reason to refuse this
  // text. The last check shows that 101 levels are still read.
  EXPECT_THROW(ReadRtfDocument("{\\rtf1 " + std::string(5000, '{') + std::string(5001, '}')),
               ERtfError);
  // Blank lines and NULs behind the end are no text.
  EXPECT_NO_THROW(ReadRtfDocument(std::string("{\\rtf1 a}\r\n\0", 12)));
  EXPECT_NO_THROW(ReadRtfDocument("  {\\rtf1 " + std::string(100, '{') + std::string(101, '}')));
}

TEST(RtfReader, BinaryDataIsSkippedWhole)
{
  // The blank after \bin4 is its delimiter; the four bytes "}}{x" are data and the next brace
  // closes the group. A reader that counted the data's braces would take the document to end
  // before "b".
  auto doc = ReadRtfDocument("{\\rtf1 a{\\*\\blob\\bin4 }}{x}b}");
  EXPECT_EQ(Text(*doc), "ab");
}

}  // namespace
