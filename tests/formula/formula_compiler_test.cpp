#include <cstring>
#include <string>
#include <vector>

#include "calc/astro/fixed_stars.h"
#include "formula_fixture.h"

namespace {

std::vector<int> Real(double value)
{
  unsigned char b[8];
  std::memcpy(b, &value, 8);
  return std::vector<int>(b, b + 8);
}

using FormulaCompilerTest = FormulaTest;

struct TBytesCase {
  const char* Text;
  std::vector<int> List;
  std::vector<int> References;
  int Type;
};

TEST_F(FormulaCompilerTest, FormulasCompileToTheirListsAndReferences)
{
  const TBytesCase cases[] = {
      {"SO KON MO",
       Concat({{28, 4, 1, 28, 12, 1, 0, 32, 28, 15}, Real(0.0), {32, 28, 12, 2, 0, 32, 32}}),
       {255, 255, 1, 0, 0, 255, 255, 2, 0, 0},
       vtBoolean},
      {"SO", {28, 12, 1, 0, 32}, {255, 255, 1, 0, 0}, vtPoint},
      {"HERR(H10)", {28, 19, 0, 0, 28, 10, 1, 0, 32, 28, 49, 0, 0, 32, 32}, {255, 255, 10, 1, 0}, vtPoint},
      {"HAUS.A(SO, 2)", {28, 25, 1, 0, 28, 12, 1, 0, 32, 28, 49, 2, 0, 32, 32}, {255, 255, 1, 0, 0}, vtHouse},
      {"SO IN WIDDER", {28, 9, 28, 12, 1, 0, 32, 28, 11, 1, 32, 28, 1, 32, 32}, {255, 255, 1, 0, 0}, vtBoolean},
      {"SO IN [0:30]", {28, 9, 28, 12, 1, 0, 32, 28, 49, 0, 0, 32, 28, 49, 30, 0, 32, 32}, {255, 255, 1, 0, 0},
       vtBoolean},
      {"MA RX", {28, 50, 28, 12, 1, 0, 32, 32}, {255, 255, 5, 64, 0}, vtBoolean},
      {"(MA) RX", {28, 50, 28, 12, 1, 0, 32, 32}, {255, 255, 5, 0, 0}, vtBoolean},
      {"-SO + MO.B - 1",
       {28, 36, 28, 37, 28, 12, 1, 0, 32, 32, 28, 12, 2, 0, 32, 28, 37, 28, 49, 1, 0, 32, 32, 32},
       {255, 255, 1, 0, 0, 255, 255, 2, 4, 0},
       vtReal},
      {"7 % 2 MOD 3", {28, 39, 28, 49, 7, 0, 32, 28, 40, 28, 49, 2, 0, 32, 32, 28, 27, 28, 49, 3, 0, 32, 32, 32}, {},
       vtReal},
      {"H4.GOH.A / IC", {28, 41, 28, 10, 1, 0, 32, 28, 10, 2, 0, 32, 32}, {255, 255, 4, 19, 0, 255, 255, 4, 1, 0},
       vtReal},
      {"SO.TRANSIT.minus", {28, 12, 1, 0, 32}, {255, 255, 1, 0, 129}, vtPoint},
      {"M[1] := 5", {28, 47, 28, 48, 28, 49, 1, 0, 32, 32, 28, 49, 5, 0, 32, 32}, {}, vtWhole},
      {"\"a\" + \"b\"", {28, 36, 28, 55, 1, 97, 32, 28, 55, 1, 98, 32, 32}, {}, vtText},
      {"NOT ERROR", {28, 8, 28, 62, 7, 0, 32, 32}, {}, vtBoolean},
      {"ALTER.B > 30", {28, 33, 28, 62, 5, 2, 32, 28, 49, 30, 0, 32, 32}, {}, vtBoolean},
      {"ORD(ZEICHEN(SO))", {28, 26, 0, 0, 28, 12, 1, 0, 32, 28, 49, 0, 0, 32, 32}, {255, 255, 1, 0, 0}, vtSign},
      {"(SO]", {28, 12, 1, 0, 32}, {255, 255, 1, 0, 0}, vtPoint},
  };
  for (const TBytesCase& c : cases) {
    ASSERT_TRUE(Compile(c.Text)) << c.Text << ": " << F.ErrorMessage();
    EXPECT_EQ(ListBytes(F.CompiledList()), c.List) << c.Text;
    EXPECT_EQ(ListBytes(F.ReferenceTable()), c.References) << c.Text;
    EXPECT_EQ(F.ResultType(), c.Type) << c.Text;
  }
}

TEST_F(FormulaCompilerTest, ResultItemAndUsedPositionsFollowThePoints)
{
  Settings.PointTable[20] = 24;  // Lilith at planet-table position 20
  ASSERT_TRUE(Compile("SO + LILITH + VULCAN + WIDDER"));
  EXPECT_EQ(F.ResultItem(), 1);  // the sign came last
  ASSERT_TRUE(Compile("WIDDER + LILITH"));
  EXPECT_EQ(F.ResultItem(), 24);
  const auto& used = F.UsedPositions();
  EXPECT_TRUE(used[20]);
  ASSERT_TRUE(Compile("SO + VULCAN"));
  EXPECT_TRUE(F.UsedPositions()[1]);
  EXPECT_TRUE(F.UsedPositions()[40]);  // Vulcan is not in the table
  EXPECT_FALSE(F.UsedPositions()[20]);
}

TEST_F(FormulaCompilerTest, FixedStarEmbedsTheCatalogueRecord)
{
  const std::string catalogue = std::string(DALVOS_RESOURCE_DIR) + "/fixstars/fixstern.dtx";
  F.StarCatalogue().SetSearchPath(catalogue);
  ASSERT_TRUE(Compile("FIX.breite(Aldebaran)", 3)) << F.ErrorMessage();
  TFixsternListe stars;
  stars.SetSearchPath(catalogue);
  ASSERT_TRUE(stars.FindInFile("Aldebaran"));
  const TFixstern& star = stars.Current();
  const int e = star.GetEquinox();
  const std::vector<int> expected =
      Concat({{28, 18, 2}, Real(star.GetRectascension()), Real(star.GetDeclination()),
              {e & 0xFF, (e >> 8) & 0x7F}, {32}});
  EXPECT_EQ(ListBytes(F.CompiledList()), expected);
  EXPECT_GT(star.GetRectascension(), 60);
  EXPECT_LT(star.GetRectascension(), 75);

  EXPECT_FALSE(Compile("FIX(Nirgendstern)"));
  EXPECT_EQ(F.ErrorNumber(), 0);
  EXPECT_NE(F.ErrorMessage().find("Nirgendstern"), std::string::npos);
  EXPECT_EQ(F.ErrorColumn(), 4);
}

struct TErrorCase {
  int Mode;
  const char* Text;
  int Number;
  int Line;
  int Column;
};

TEST_F(FormulaCompilerTest, FaultsGiveTheirNumberLineAndColumn)
{
  const TErrorCase cases[] = {
      {2, "NOT NOT SO RX", 0, 1, 5},
      {2, "1 < 2 < 3", 0, 1, 7},
      {2, "()", 0, 1, 2},
      {2, "SO +", 0, 1, 4},
      {2, "SO KON", 0, 1, 4},
      {2, "SO ASPEKT MO", 0, 1, 11},
      {2, "SO IN [0 30]", 0, 1, 10},
      {2, "SO IN [\"a\" : 30]", 0, 1, 8},
      {2, "SO IN [0 : \"b\"]", 0, 1, 12},
      {2, "SO IN [0 : 30", 0, 1, 12},
      {2, "SO IN [0 : 30 MO", 0, 1, 15},
      {2, "SO IN [0 : 30)", 0, 1, 14},
      {2, "SO IN 5", 0, 1, 7},
      {2, "M := 5", 0, 1, 3},
      {2, "SO := 5", 0, 1, 4},
      {2, "\"a\" + 1", 0, 1, 7},
      {2, "\"a\" - \"b\"", 0, 1, 5},
      {2, "HERR(SO, 1, 2)", 0, 1, 5},
      {2, "DIALOG(\"a\", \"b\")", 0, 1, 7},
      {2, "TEXTINPUT(1.5, \"a\", \"b\")", 0, 1, 10},
      {2, "DEFINE(\"a\" + \"b\")", 0, 1, 7},
      {2, "1, 2", 0, 1, 4},
      {2, "(1, 2) + 3", 0, 1, 1},
      {2, "SO)", 0, 1, 3},
      {2, "XYZ + SO", 0, 1, 1},
      {2, "SO + XYZ", 0, 1, 6},
      {3, "SO KON MO", 10, 1, 8},
      {1, "SO + 1", 9, 1, 6},
      {3, "M[1] := 5", 2, 1, 6},
      {1, "STRING[1] = \"a\"", 3, 1, 1},
      {3, "SO RX", 4, 1, 4},
      {3, "(SO) + (MO) + \\ (MA RX)", 4, 2, 21},
      {1, "ERROR", 1, 1, 1},
      {4, "DIALOG(\"a\",\"b\",\"c\",\"d\")", 6, 1, 1},
      {2, "SO KON MO AND \\ MO KON", 0, 2, 20},
      {2, "(SO) KON MO AND \\ 1 < 2 < 3", 0, 2, 25},
      {2, "(SO + \\ MO) < 1 < 2", 0, 2, 17},
  };
  for (const TErrorCase& c : cases) {
    EXPECT_FALSE(Compile(c.Text, c.Mode)) << c.Text;
    EXPECT_EQ(F.ErrorNumber(), c.Number) << c.Text;
    if (c.Line > 0) {
      EXPECT_EQ(F.ErrorLine(), c.Line) << c.Text;
    }
    EXPECT_EQ(F.ErrorColumn(), c.Column) << c.Text;
  }
}

// Tokens are read first by the scan for bracket groups; one that fails
// there is reported at its own column, though no group has recorded it yet.
TEST_F(FormulaCompilerTest, TokensThatFailWhileGroupsAreSoughtReportTheirOwnColumn)
{
  EXPECT_FALSE(Compile("(SO) + \\ (MO) + XYZ"));
  EXPECT_EQ(F.ErrorColumn(), 17);
  EXPECT_EQ(F.ErrorLine(), 2);
  EXPECT_NE(F.ErrorMessage().find("\"XYZ\""), std::string::npos);
}

TEST_F(FormulaCompilerTest, LiteralsAreStoredInTheirCodePage)
{
  ASSERT_TRUE(Compile("\"Müller\""));
  EXPECT_EQ(ListBytes(F.CompiledList()), (std::vector<int>{28, 55, 6, 'M', 0xFC, 'l', 'l', 'e', 'r', 32}));
  F.SetCodePage(TFormelCodePage::Oem850);
  ASSERT_TRUE(Compile("\"Müller\""));
  EXPECT_EQ(ListBytes(F.CompiledList()), (std::vector<int>{28, 55, 6, 'M', 0x81, 'l', 'l', 'e', 'r', 32}));
  const std::string long256(256, 'x');
  EXPECT_FALSE(Compile("\"" + long256 + "\""));
  EXPECT_EQ(F.ErrorNumber(), 0);
  EXPECT_TRUE(Compile("\"" + long256.substr(1) + "\""));
}

TEST_F(FormulaCompilerTest, DefineMakesTheNameKnownToLaterFormulas)
{
  EXPECT_FALSE(Compile("Zaehler := 3"));
  ASSERT_TRUE(Compile("DEFINE(\"Zaehler\")")) << F.ErrorMessage();
  EXPECT_EQ(ListBytes(F.CompiledList()), (std::vector<int>{28, 73, 55, 7, 'Z', 'a', 'e', 'h', 'l', 'e', 'r', 32}));
  ASSERT_TRUE(Compile("Zaehler := 3")) << F.ErrorMessage();
  EXPECT_EQ(ListBytes(F.CompiledList()),
            (std::vector<int>{28, 47, 28, 72, 7, 'Z', 'A', 'E', 'H', 'L', 'E', 'R', 32, 28, 49, 3, 0, 32, 32}));
}

TEST_F(FormulaCompilerTest, FunctionsTakeTheirArgumentListsWithoutHeader)
{
  ASSERT_TRUE(Compile("AUSWAHL(\"T\", \"a\", \"b\")"));
  EXPECT_EQ(ListBytes(F.CompiledList()),
            (std::vector<int>{28, 64, 28, 55, 1, 'T', 32, 28, 55, 1, 'a', 32, 28, 55, 1, 'b', 32, 28, 14, 32, 32}));
  ASSERT_TRUE(Compile("TEXTINPUT(2, \"Name\", \"\")"));
  EXPECT_EQ(ListBytes(F.CompiledList()),
            (std::vector<int>{28, 57, 28, 49, 2, 0, 32, 28, 55, 4, 'N', 'a', 'm', 'e', 32, 28, 55, 0, 32, 32}));
  ASSERT_TRUE(Compile("FILLTEXT(1, 20)"));
  ASSERT_TRUE(Compile("DIALOG(\"a\", \"b\", \"Ja\", \"Nein\")"));
  EXPECT_EQ(F.ResultType(), vtWhole);
}

// The scan for groups rewrites the source with compiled groups; the object
// keeps the text as written, and a long formula compiles fast enough to
// stay in one piece.
TEST_F(FormulaCompilerTest, SourceStaysAsWrittenAndLongListsCompile)
{
  std::string text = "SO";
  for (int i = 0; i < 80; ++i) text += i % 2 ? " + (SO)" : " + [MO]";
  ASSERT_TRUE(Compile(text));
  EXPECT_EQ(F.GetSource(), text);
  EXPECT_GT(F.CompiledList().size(), 255u);
  EXPECT_EQ(F.ReferenceTable().size(), 81u * 5);
}

// A formula within the length limit whose compiled list would pass its
// limit is refused with the "too long" fault, whichever step overflows.
TEST_F(FormulaCompilerTest, AListPastItsLimitIsRefusedAsTooLong)
{
  for (const char* term : {" + 1", " + SO", " - (MO)"}) {
    std::string text = "1";
    while (text.size() + 8 < static_cast<size_t>(kMaxFormulaLength)) text += term;
    SCOPED_TRACE(term);
    EXPECT_FALSE(Compile(text));
    EXPECT_EQ(F.ErrorNumber(), 7);
  }
}

}  // namespace

namespace {

// A product whose operands still fit, but whose framing does not: the list
// overflows while the operator is wrapped around them, and the fault is the
// same "too long".
TEST_F(FormulaCompilerTest, AListThatOverflowsWhileWrappingIsRefusedAsTooLong)
{
  std::string text = "1";
  for (int i = 0; i < 6552; ++i) text += " + 1";
  text += " * 2";
  EXPECT_FALSE(Compile(text));
  EXPECT_EQ(F.ErrorNumber(), 7);
}

}  // namespace
namespace {

// A fault names the token it failed at: an unknown name, the token standing
// where a bracket belongs, the end of the text; a fault of the mode says
// its number.
TEST_F(FormulaCompilerTest, FaultMessagesNameTheFailingToken)
{
  const struct {
    int Mode;
    const char* Text;
    const char* Message;
  } cases[] = {
      {2, "XYZ + SO", "Token kann nicht verarbeitet werden : \"XYZ\""},
      {2, "SO IN [0 : 30 MO", "Token kann nicht verarbeitet werden : \"MO\""},
      {2, "SO IN [0 : 30)", "Token kann nicht verarbeitet werden : \")\""},
      {2, "SO IN [0 : 30", "Token kann nicht verarbeitet werden : \"\""},
      {1, "ERROR", "Token \"ERROR\" verursacht Fehler 1"},
      {1, "SO + 1", "Token \"\" verursacht Fehler 9"},  // found at the end of the text
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Compile(c.Text, c.Mode)) << c.Text;
    EXPECT_EQ(F.ErrorMessage(), c.Message) << c.Text;
  }
}

// A group compiled in place grows the source by its marker: four bytes and
// the group's compiled element without its frame, here "(1)" of three
// bytes becomes 4 + 3 (49 1 0). A source that grows to the limit of 32767
// bytes compiles; one byte more is the "too long" fault.
TEST_F(FormulaCompilerTest, AGroupMayGrowTheSourceUpToItsLimit)
{
  for (int length : {32763, 32764}) {
    const std::string text = "(1)" + std::string(static_cast<size_t>(length - 3), ' ');
    SCOPED_TRACE(length);
    const bool compiled = Compile(text);
    EXPECT_EQ(compiled, length == 32763) << F.ErrorMessage();
    EXPECT_EQ(F.ErrorNumber(), compiled ? 0 : 7);
  }
  EXPECT_EQ(Eval("(1)" + std::string(32760, ' ')), 1);
}

// The shared formula runs the lists of compiled text files and compiles the
// formulas of a text source in turn, without a reset between: a formula
// compiled after a loaded list reads its own points, not the loaded factors.
TEST_F(FormulaCompilerTest, RecompilingALoadedFactorListReadsTheFormulasOwnPoints)
{
  Chart.Set(1, 40);
  Chart.Set(2, 100);
  F.SetHoroscopes(&Chart);
  for (const auto& [text, value] : {std::pair{"MO + 1", 101}, std::pair{"SO - MO", -60}}) {
    F.SetFactorList(std::string{28, 12, 1, 0, 32});  // factor 1 of the loaded tables
    F.EvalNumber();
    F.SetSource(text);
    F.Compile(2);
    ASSERT_FALSE(F.HasError()) << F.ErrorMessage();
    EXPECT_EQ(F.EvalNumber(), value) << text;
  }
}

}  // namespace
