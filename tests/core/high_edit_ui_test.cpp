/*
 * Inserts RTF snippets into a THighEditPro and checks the resulting text, formats, tab stops,
 * alignment and caret. Each test starts from "AnfangEnde" with the caret between the two words, so
 * misplaced text shows at once. The clipboard holds a known text, which reveals whether an
 * insertion goes through it.
 */
#include "core/ui/high_edit.h"

#include "core/rtf_reader.h"

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>

namespace {

// The outer group stays open here, so each snippet must bring the closing brace. The colour table
// starts with an empty entry 0, which makes \cf2 the blue one.
const std::string kHead =
    "{\\rtf1\\ansi{\\fonttbl{\\f4\\froman Times New Roman;}{\\f5\\fswiss Arial;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}";

// A cursor's charFormat describes the character before its position, hence the + 1 to get the
// first character of the match. The search starts at the top and takes the first match.
QTextCharFormat FormatAt(THighEditPro& edit, const QString& text)
{
  QTextCursor c = edit.document()->find(text);
  EXPECT_FALSE(c.isNull()) << text.toStdString();
  QTextCursor at(edit.document());
  at.setPosition(c.selectionStart() + 1);
  return at.charFormat();
}

class HighEditTest : public ::testing::Test {
protected:
  HighEditTest()
  {
    QApplication::clipboard()->setText(QStringLiteral("vom Anwender kopiert"));
    Edit.setPlainText(QStringLiteral("AnfangEnde"));
    QTextCursor c = Edit.textCursor();
    c.setPosition(6);
    // textCursor returns a copy; without setting it back the caret would stay at the start.
    Edit.setTextCursor(c);
  }
  THighEditPro Edit;
};

TEST_F(HighEditTest, RtfLandsAtTheCaretWithItsFormatsAndTheClipboardStays)
{
  Edit.InsertRtf(kHead + "\\pard\\plain \\tx1134 {\\b fett}\\tab{\\cf2 blau} K\\'e4se \\u8364?}");
  EXPECT_EQ(Edit.toPlainText(), QString::fromUtf16(u"Anfangfett\tblau Käse €Ende"));
  EXPECT_EQ(FormatAt(Edit, "fett").fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatAt(Edit, "blau").foreground().color(), QColor(0, 0, 255));
  EXPECT_EQ(FormatAt(Edit, "blau").fontWeight(), QFont::Normal);
  // The caret stands behind what was inserted.
  EXPECT_EQ(Edit.textCursor().position(), 6 + 16);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("vom Anwender kopiert"));
}

TEST_F(HighEditTest, ParagraphsKeepTheirTabStops)
{
  Edit.MoveCaretToEnd();
  EXPECT_EQ(Edit.textCursor().position(), 10);
  // The leading \par ends the "AnfangEnde" paragraph, so the new text becomes block 1. \tqr
  // applies to the \tx that follows it.
  Edit.InsertRtf(kHead + "\\par\\pard\\plain \\tqr\\tx2268 links\\tab rechts\\par}");
  const QTextBlock b = Edit.document()->findBlockByNumber(1);
  EXPECT_EQ(b.text(), "links\trechts");
  ASSERT_EQ(b.blockFormat().tabPositions().size(), 1);
  EXPECT_EQ(b.blockFormat().tabPositions()[0].type, QTextOption::RightTab);
  // Twips to pixels at 96 per inch: 1440 / 96 = 15, so 2268 becomes 151.2.
  EXPECT_DOUBLE_EQ(b.blockFormat().tabPositions()[0].position, 2268 / 15.0);
}

TEST_F(HighEditTest, AParagraphMarkBringsItsFormatAlongToTheCaretsParagraph)
{
  // As in RTF, the paragraph words belong to the paragraph mark: the
  // paragraph that the inserted mark ends takes them, one without a mark
  // keeps its own.
  Edit.InsertRtf(kHead + "\\pard\\plain \\qr ohne Absatzmarke}");
  EXPECT_EQ(Edit.toPlainText(), "Anfangohne AbsatzmarkeEnde");
  EXPECT_EQ(Edit.document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignLeft);
  Edit.MoveCaretToEnd();
  Edit.InsertRtf(kHead + "\\par\\pard\\plain \\f4 Erster\\par}");
  Edit.InsertRtf(kHead + "\\pard\\plain \\qc\\tqr\\tx2268 Mitte\\tab rechts\\par}");
  // Block 0 is the first line, block 1 "Erster", block 2 "Mitte". Block 1 is checked too, since
  // the centring must not reach back over the mark before it.
  const QTextBlock b = Edit.document()->findBlockByNumber(2);
  EXPECT_EQ(b.text(), "Mitte\trechts");
  EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  ASSERT_EQ(b.blockFormat().tabPositions().size(), 1);
  EXPECT_EQ(b.blockFormat().tabPositions()[0].type, QTextOption::RightTab);
  EXPECT_EQ(Edit.document()->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignLeft);
}

TEST_F(HighEditTest, PiecesOfThePreviewFollowEachOtherAtTheEnd)
{
  Edit.clear();
  for (const char* piece : {"Erster\\par", "Zweiter\\par", "Dritter\\par"}) {
    Edit.MoveCaretToEnd();
    // The empty group ends the control word without adding a character to the text.
    Edit.InsertRtf(kHead + "\\pard\\plain \\f4\\fs20{}" + piece + "}");
  }
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("Erster\nZweiter\nDritter\n"));
}

TEST_F(HighEditTest, UnreadableRtfRaisesAndInsertsNothing)
{
  // The first leaves the outer group open, the second closes one group too many, the third has no
  // RTF header. All run on the same edit, so a partial insertion would also spoil the following
  // rounds.
  for (const std::string& rtf : {kHead + "{\\b offen}", kHead + "zu}}", std::string("Text")}) {
    EXPECT_THROW(Edit.InsertRtf(rtf), ERtfError) << rtf;
    EXPECT_EQ(Edit.toPlainText(), QStringLiteral("AnfangEnde"));
    EXPECT_EQ(Edit.textCursor().position(), 6);
  }
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("vom Anwender kopiert"));
}

}  // namespace
