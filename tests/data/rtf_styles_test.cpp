// Paragraph styles of the RTF document writer: normalised definitions, the
// words of a paragraph and of the stylesheet, lengths.
#include "data/rtf_styles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The style's stored line.
std::string LineOf(const TRtfData& d, int number)
{
  // The "=" closes the number, so asking for style 1 does not match a line that begins "S18=".
  const std::string head = "S" + std::to_string(number) + "=";
  for (const std::string& l : d.Lines())
    if (l.rfind(head, 0) == 0) return l;
  return "<none>";
}

TEST(RtfStylesTest, DefaultHeadingAndNormal)
{
  TRtfData d;
  d.DefineStyle("Normal", "Font=Times New Roman;Fontsize=10;NEXT=0");
  d.DefineStyle("heading 1", "Font=Arial;Fontsize=14;Bold;SB=12pt;SA=3pt;NEXT=0");
  const std::string h1 = LineOf(d, 1);
  // Values are stored in RTF units: font size in half-points (14 becomes 28), spacing in twips, 20
  // to the point (12pt becomes 240, 3pt becomes 60).
  for (const char* item : {"FONT=5;", "FONTSIZE=28;", "BOLD=1;", "SB=240;", "SA=60;", "NEXT=0;", "NAME=H1;", "BASE=0;"})
    EXPECT_NE(h1.find(item), std::string::npos) << h1 << " lacks " << item;
  // The words come in the writer's own order, not that of the definition: SB was given before SA,
  // yet \sa60 stands first.
  EXPECT_EQ(d.SelectStyle("heading 1"), "\\s1\\sa60\\sb240\\b\\f5\\fs28");
  EXPECT_EQ(d.GetNextStyle(), "STANDARD");
  EXPECT_EQ(d.SelectStyle("normal"), "\\f4\\fs20");
  // GetNextStyle answers for the style selected last, so each check must directly follow its
  // SelectStyle. Normal, which names itself as next, gives an empty string.
  EXPECT_EQ(d.GetNextStyle(), "");
  ASSERT_EQ(d.Lines().size(), 2u);
  EXPECT_EQ(d.StyleSheetEntry(0), "\\f4\\fs20\\snext0 Normal");
  EXPECT_EQ(d.StyleSheetEntry(1), "\\s1\\sa60\\sb240\\b\\f5\\fs28\\sbasedon0\\snext0 heading 1");
  EXPECT_EQ(d.SelectStyle("nichts"), "");
}

TEST(RtfStylesTest, ItemsOfADefinition)
{
  // Lengths become twips at 567 to the centimetre: 2cm gives 1134, and 5mm gives 283.5, rounded to
  // 284. An unknown unit, item or font drops just that item. The first mention wins, so BOLD
  // before REGULAR stays bold, while REGULAR first blocks a later BOLD.
  struct Case {
    std::string Definition;
    std::string Words;  // of the style "X", based on Normal (f4, fs20)
  } const cases[] = {
      {"ALIGN=CENTER", "\\qc\\f4\\fs20"},
      {"ALIGN=c", "\\qc\\f4\\fs20"},
      {"ALIGN=C", "\\qc\\f4\\fs20"},
      {"ALIGN=LEFT", "\\f4\\fs20"},
      {"FRAME=DOUBLE", "\\box\\brdrdb\\brdrw15\\brsp20\\f4\\fs20"},
      {"SHADE=20%", "\\shading2000\\f4\\fs20"},
      {"FONT=Wingdings", "\\f4\\fs20"},
      {"TAB=2cm;TABR=3 cm", "\\tx1134\\tqr\\tx1701\\f4\\fs20"},
      {"LI=1km", "\\f4\\fs20"},
      {"LI=5mm;FI=-10pt", "\\fi-200\\li284\\f4\\fs20"},
      {"BOLD;REGULAR;BOLD", "\\b\\f4\\fs20"},
      {"REGULAR;BOLD", "\\f4\\fs20"},
      {"Unbekannt=3;Italic", "\\i\\f4\\fs20"},
  };
  for (const Case& c : cases) {
    // A fresh document for each case gives X the same number, 18, every time.
    TRtfData d;
    d.DefineStyle("Normal", "Font=Times New Roman;Fontsize=10;NEXT=0");
    d.DefineStyle("", "NAME=X;" + c.Definition);
    const std::string words = d.SelectStyle("X");
    // The prefix "\s18" is four characters long, which is why the comparison below starts at
    // offset 4.
    ASSERT_EQ(words.rfind("\\s18", 0), 0u) << words;
    EXPECT_EQ(words.substr(4), c.Words) << c.Definition;
  }
}

TEST(RtfStylesTest, RedefinitionAndTemporaryStyle)
{
  TRtfData d;
  d.DefineStyle("Normal", "Font=Times New Roman;Fontsize=10;NEXT=0");
  d.DefineStyle("", "NAME=Zitat;Italic");
  // The name differs only in case, so this replaces the definition: the count stays at two and
  // Italic is gone.
  d.DefineStyle("", "NAME=ZITAT;Bold");
  EXPECT_EQ(d.Lines().size(), 2u);
  EXPECT_EQ(d.SelectStyle("zitat"), "\\s18\\b\\f4\\fs20");
  // A temporary style is the current one with its own items first; REGULAR
  // cancels what it would inherit.
  d.DefineStyle("{\\TEMP}", "ITALIC;");
  EXPECT_EQ(d.SelectStyle("{\\TEMP}"), "\\s14\\b\\i\\f4\\fs20");
  d.DefineStyle("{\\TEMP}", "REGULAR");
  EXPECT_EQ(d.SelectStyle("{\\TEMP}"), "\\s14\\f4\\fs20");
}

TEST(RtfStylesTest, PageLinesAndLengths)
{
  TRtfData d;
  // One line more than the limit of 100: "Kopf 100" is dropped and index 99 is the last one
  // filled.
  for (int i = 0; i < 101; ++i) d.AddPageLine('H', "Kopf " + std::to_string(i));
  d.AddPageLine('F', "Fuß");
  EXPECT_EQ(d.HeaderCount(), 100);
  EXPECT_EQ(d.GetHeaderLine(99), "Kopf 99");
  EXPECT_EQ(d.GetHeaderLine(100), "");
  EXPECT_EQ(d.GetFooterLine(0), "Fuß");

  bool error = false;
  EXPECT_NEAR(ParseLengthCm("12pt", 3, error), 12 / 28.35, 1e-9);
  EXPECT_FALSE(error);
  // The second argument is the unit of a bare number, here 3 for twips: 567 make 1 cm. A written
  // unit, as in "12pt" above, overrides it.
  EXPECT_NEAR(ParseLengthCm(" 567 ", 3, error), 1.0, 1e-9);
  EXPECT_NEAR(ParseLengthCm("", 1, error), 0.0, 1e-9);
  ParseLengthCm("3km", 1, error);
  EXPECT_TRUE(error);
  ParseLengthCm("x3cm", 1, error);
  EXPECT_TRUE(error);
  // Unit 1 is centimetres, 2 points and 0 millimetres.
  EXPECT_EQ(LengthToTwips(1, 2.0), 1134);
  EXPECT_EQ(LengthToTwips(2, 12.0), 240);
  EXPECT_EQ(LengthToTwips(0, 10.0), 567);
}

TEST(RtfStylesTest, SeparatedItems)
{
  TSepString s;
  EXPECT_EQ(s.Count(), 1);
  s.SetText("Font = Arial; Bold ;SB=12pt");
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.GetItem(2), " Bold ");
  EXPECT_EQ(s.GetItem(4), "");
  // Case and blanks are ignored in the name looked up, but the value keeps its leading blank.
  EXPECT_EQ(s.GetValue("font"), " Arial");
  EXPECT_EQ(s.GetValue(" S B "), "12pt");
  EXPECT_EQ(s.GetValue("ITALIC"), "");
  s.SetValue("SB", "6pt");
  EXPECT_EQ(s.FullText(), "Font = Arial; Bold ;SB=6pt");
  s.SetValue("SA", "3pt");
  EXPECT_EQ(s.FullText(), "Font = Arial; Bold ;SB=6pt;SA=3pt");
  // Items count from 1. Setting the sixth of four pads the gap with an empty fifth.
  s.SetItem(6, "X");
  EXPECT_EQ(s.FullText(), "Font = Arial; Bold ;SB=6pt;SA=3pt;;X");
  s.SetItem(2, "");
  EXPECT_EQ(s.Count(), 6);
  // Added items are trimmed and blank ones skipped, so only Y arrives.
  s.AddItems("  ;Y ");
  EXPECT_EQ(s.FullText(), "Font = Arial;;SB=6pt;SA=3pt;;X;Y");
  s.SetText(std::string(300, 'a'));
  EXPECT_EQ(s.GetText().size(), 255u);

  // A style line is cut at 255 characters.
  TRtfData d;
  d.DefineStyle("", "NAME=" + std::string(300, 'L'));
  ASSERT_EQ(d.Lines().size(), 1u);
  EXPECT_LE(d.Lines()[0].size(), 255u);
}

}  // namespace
