/*
 * Checks how formula text is cut into tokens, and what the names in it stand for. Most tests give
 * short texts to a new scanner and compare the kind, index, value, text or modifier slots of what
 * comes back. One test goes further and evaluates every point name against two charts, and another
 * looks at the display form of whole formulas. A text that cannot be read has to end in an
 * EParseError. Names of variables are found through a memory array lent to the scanner, so a cell
 * has to exist before its name is scanned.
 */
#include "formula/formula_scanner.h"

#include <string>
#include <vector>

#include "calc/points.h"
#include "core/texts.h"
#include "core/values.h"
#include "formula_fixture.h"

namespace {

class FormulaScannerTest : public FormulaTest {
 protected:
  // Every token of a text, with all mode flags clear.
  std::vector<TFormelToken> Tokens(const std::string& text)
  {
    CFormelScanner s;
    s.SetSource(text);
    // The scanner only gets a pointer; the array belongs to the fixture and outlives it.
    s.Memory = &Memory;
    std::vector<TFormelToken> tokens;
    for (;;) {
      s.NextToken();
      // The end token is not stored, so a text of one name gives a vector of size 1.
      if (s.Token().Kind == fkEnd) return tokens;
      tokens.push_back(s.Token());
    }
  }
  TMemArray Memory;
};

// Index 0 means that only the kind is compared, as for "514", which is above the integer range and
// becomes a real number.
struct TTokenCase {
  const char* Text;
  int Kind;
  int Index;
};

TEST_F(FormulaScannerTest, NamesNumbersAndSignsBecomeTheirKinds)
{
  const TTokenCase cases[] = {
      {"513", fkInteger, 513},      {"0", fkInteger, 0},          {"514", fkReal, 0},
      {"12.5", fkReal, 0},          {"12G30", fkAngle, 0},        {"12Wid30", fkZodiacPos, 0},
      {"Sonne", fkPoint, 1},        {"SON", fkPoint, 1},          {"SO", fkPoint, 1},
      {"so", fkPoint, 1},           {"Chiron", fkPoint, 19},      {"AC", fkPoint, 12},
      {"LÖW", fkSign, 5},           {"Löw", fkSign, 5},           {"loe", fkSign, 5},
      {"Löwe", fkSign, 5},          {"LÖWE", fkSign, 5},          {"WIDDER", fkSign, 1},
      {"wid", fkSign, 1},           {"Fis", fkSign, 12},
      // The OEM code of "ö" read as Windows text is the closing quote.
      {"L\xE2\x80\x9DW", fkSign, 5},
      {"KON", fkAspect, 1},         {"Konj", fkAspect, 1},        {"QU", fkAspect, 2},
      {"TR", fkAspect, 4},          {"SEMSEX", fkAspect, 6},      {"QCX", fkAspect, 7},
      {"ASP", fkAspect, 0},         {"ASPEKT", fkAspect, 0},
      {"H11", fkCusp, 11},          {"IC", fkCusp, 4},            {"DC", fkCusp, 7},
      {"OR", fkOr, 0},              {"mod", fkMod, 0},            {"RX", fkRx, 0},
      {".T.", fkTrue, 0},           {"NORECOMPILE", fkFalse, 0},  {"ERROR", fkSystemValue, 7},
      {"ALTER", fkSystemValue, 5},  {"ALTER.A", fkSystemValue, 5}, {"TAG", fkHorData, 1},
      {"ORT.laenge", fkHorData, 6}, {"ORT.breite.B", fkHorData, 7}, {"NAME.A", fkHorData, 4},
      {"HERR_A", fkHerrA, 0},       {"HAUS.B", fkHaus, 0},        {"ZEICHEN", fkZeichen, 0},
      {"FIX", fkFix, 0},            {"DEFINE", fkDefine, 0},      {"M", fkMem, 0},
  };
  for (const TTokenCase& c : cases) {
    const auto tokens = Tokens(c.Text);
    ASSERT_EQ(tokens.size(), 1u) << c.Text;
    EXPECT_EQ(tokens[0].Kind, c.Kind) << c.Text;
    if (c.Index != 0) {
      EXPECT_EQ(tokens[0].Index, c.Index) << c.Text;
    }
  }
  // 30 minutes are half a degree, and Widder begins at 0, so 12Wid30 is 12 + 30/60 = 12.5.
  EXPECT_DOUBLE_EQ(Tokens("12Wid30")[0].Value, 12.5);
  // The table above has already scanned NORECOMPILE, so the flag is cleared first to show that
  // this one reading sets it.
  FormelGlobals().NoRecompile = false;
  EXPECT_TRUE(Tokens("NORECOMPILE")[0].NoRecompile);
  EXPECT_TRUE(FormelGlobals().NoRecompile);  // the text compiler reads it
  EXPECT_DOUBLE_EQ(Tokens("12G30")[0].Value, 12.5);
}

TEST_F(FormulaScannerTest, OneCharacterTokensSplitNames)
{
  // "-5" is two tokens; ":=" is two while no assignment is allowed; the
  // line break is no token.
  const auto more = Tokens("-5 SO/MO==SO:=MO \\ [SO]");
  std::vector<int> all;
  for (const auto& t : more) all.push_back(t.Kind);
  // The two equal signs of "==" give a single fkExactEqual, while ":=" gives fkColon and fkEqual.
  // Between the last MO and the square bracket nothing appears for the backslash.
  EXPECT_EQ(all, (std::vector<int>{fkMinus, fkInteger, fkPoint, fkSlash, fkPoint, fkExactEqual, fkPoint, fkColon,
                                   fkEqual, fkPoint, fkOpenSquare, fkPoint, fkCloseSquare}));
}

TEST_F(FormulaScannerTest, TextLiteralsEndAtTheNextQuote)
{
  auto tokens = Tokens("\"Hallo Welt\" \"\"");
  // The blank inside the quotes belongs to the text, the one between the literals does not. An
  // empty literal is still a token.
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].Kind, fkText);
  EXPECT_EQ(tokens[0].Text, "Hallo Welt");
  EXPECT_EQ(tokens[1].Text, "");
  EXPECT_THROW(Tokens("\"offen"), EParseError);
}

// As the cases show, the slots hold in turn the horoscope letter (A = 1), the chart kind, a
// variant of that kind, the minus sign, the coordinate and the house system. Slots without a
// suffix stay 0: SO.TERT.TD12.minus gives 0, 4, 4, 1, 0, 0.
struct TSuffixCase {
  const char* Text;
  int Kind;
  std::array<uint8_t, 6> Slots;
};

TEST_F(FormulaScannerTest, SuffixesFillTheModifierSlots)
{
  // The horoscope letter may stand before or after the chart kind: SO.TRANSIT.A and SO.A.TRANSIT
  // fill the same slots.
  const TSuffixCase cases[] = {
      {"SO.A", fkPoint, {1, 0, 0, 0, 0, 0}},
      {"SO.TRA", fkPoint, {0, 1, 0, 0, 0, 0}},
      {"SO.TRANSIT.A", fkPoint, {1, 1, 0, 0, 0, 0}},
      {"SO.A.TRANSIT", fkPoint, {1, 1, 0, 0, 0, 0}},
      {"SO.SEKUNDÄR", fkPoint, {0, 2, 0, 0, 0, 0}},
      {"SO.SON.mittl", fkPoint, {0, 5, 2, 0, 0, 0}},
      {"SO.TERT.TD12.minus", fkPoint, {0, 4, 4, 1, 0, 0}},
      {"SO.PRI.1GRAD", fkPoint, {0, 3, 2, 0, 0, 0}},
      {"SO.PRI.naib", fkPoint, {0, 3, 1, 0, 0, 0}},
      {"SO.MULTI.0W", fkPoint, {0, 7, 5, 0, 0, 0}},
      {"SO.SOL.B", fkPoint, {2, 12, 0, 0, 0, 0}},
      {"SO.helioz.breite", fkPoint, {0, 0, 0, 0, 10, 0}},
      {"SO.höhe", fkPoint, {0, 0, 0, 0, 6, 0}},
      {"MA.vel.C", fkPoint, {3, 0, 0, 0, 8, 0}},
      {"H11.PLAC", fkCusp, {0, 0, 0, 0, 0, 1}},
      // Koch's houses are called "GOH" in the house-system list.
      {"H11.GOH", fkCusp, {0, 0, 0, 0, 0, 2}},
      {"H1.campanus.B", fkCusp, {2, 0, 0, 0, 0, 11}},
  };
  for (const TSuffixCase& c : cases) {
    const auto tokens = Tokens(c.Text);
    ASSERT_EQ(tokens.size(), 1u) << c.Text;
    EXPECT_EQ(tokens[0].Kind, c.Kind) << c.Text;
    // All six slots are compared, so a suffix that also writes into a neighbouring slot fails.
    EXPECT_EQ(tokens[0].Slots, c.Slots) << c.Text;
  }
  // The house system goes into its slot only; the index is still house 11.
  EXPECT_EQ(Tokens("H11.GOH")[0].Index, 11);
}

TEST_F(FormulaScannerTest, NamesThatMatchNothingAreTheParseError)
{
  // Several of these are near misses of accepted names: SO.TR is one letter short of SO.TRA, H13
  // is past the twelfth house, and SO.A.B names two horoscopes.
  for (const char* text : {"Lö", "SO.TR", "SO.breite.TRANSIT", "H11.breite", "H11.KOCH", "F1.A.TRANSIT",
                           "FIX.A", "XYZ", "H13", "SO.A.B"}) {
    try {
      Tokens(text);
      ADD_FAILURE() << text << " was read as a token";
    } catch (const EParseError& e) {
      // The position is 0 even where only a later suffix is wrong, as in SO.breite.TRANSIT.
      EXPECT_EQ(e.Position(), 0) << text;
      EXPECT_NE(e.Message().find("Token kann nicht verarbeitet werden"), std::string::npos) << text;
    }
  }
  // A derived point may name its horoscope.
  EXPECT_EQ(Tokens("F1.A")[0].Kind, fkPoint);
}

// Every point of the point table reads as itself in a formula, by its
// short name and by its long name (one that holds "-" or ".", which cut a
// name, by its part before them), also with a horoscope and a coordinate:
// the values read are that point's own of the chart and of horoscope A.
// A point's short name may begin the long name of a point before it
// (KeT and Ketu, JuP and Jupiter, RaP and RaPl).
TEST_F(FormulaScannerTest, EveryPointReadsAsItselfByItsShortAndItsLongName)
{
  TFakeChart other;
  const std::array<double, 6> cusps{3.5, 33.25, 61.75, 94.5, 122.25, 151.5};
  Chart.SetCusps(cusps);
  other.SetCusps({7.5, 37.25, 65.75, 98.5, 126.25, 155.5});
  // Runs from 3.1 for code 1 to 356.7 for code 137, so no two points share a value and none wraps
  // at 360. A name read as another point therefore shows up as a wrong number.
  const auto longitude = [](int code) { return 0.5 + 2.6 * code; };
  const auto declination = [](int code) { return -60.25 + 0.8 * code; };
  for (int code = 1; code <= 137; ++code) {
    Chart.Set(code, longitude(code));
    // Selector 4 is the coordinate that the suffix .DECL reads further down.
    Chart.Set(code, declination(code), 4);
    // The shift of 0.125 is far smaller than the step of 2.6 between codes, so a value tells both
    // the point and the chart it came from.
    other.Set(code, longitude(code) + 0.125);
  }
  // DC and IC name the cusps 7 and 4, on which these points stand in every
  // chart of quadrant houses.
  for (auto [code, house] : {std::pair{40, 7}, std::pair{41, 4}}) {
    Chart.Set(code, Chart.HouseCusp(house));
    other.Set(code, other.HouseCusp(house));
  }
  const auto nameOf = [](std::string name) {
    const size_t cut = name.find_first_of("-.");
    return cut == std::string::npos ? name : name.substr(0, cut);
  };
  int checked = 0;
  for (int code = 1; code <= 137; ++code) {
    const bool cusp = code >= 58 && code <= 69;
    // Codes 58 to 69 are the cusps of houses 1 to 12: code 67 gives 67 - 57 = 10, which is H10.
    const int house = cusp ? code - 57 : code == 40 ? 7 : code == 41 ? 4 : 0;
    const double own = house != 0 ? Chart.HouseCusp(house) : longitude(code);
    const double ownInA = house != 0 ? other.HouseCusp(house) : longitude(code) + 0.125;
    for (const std::string& name : {PlanetShort(static_cast<PointCode>(code)), nameOf(PlanetName(static_cast<PointCode>(code)))}) {
      SCOPED_TRACE(std::to_string(code) + " " + name);
      EXPECT_DOUBLE_EQ(Eval(name, &other), own);
      EXPECT_DOUBLE_EQ(Eval(name + ".A", &other), ownInA);
      // House points and derived points are left out of the declination check.
      if (house == 0 && (PointCodeFlags(code) & pfDerived) == 0) {
        EXPECT_DOUBLE_EQ(Eval(name + ".DECL", &other), declination(code));
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2 * 137);
}

TEST_F(FormulaScannerTest, DefinedNamesAreNamedVariables)
{
  EXPECT_THROW(Tokens("Zähler"), EParseError);
  // Asking for a cell by name creates it, which is why the same word can be scanned afterwards.
  // The lookup ignores case, also for "ä".
  Memory.GetCellByName("Zähler");
  const auto tokens = Tokens("zähler");
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].Kind, fkNamedVar);
}

TEST_F(FormulaScannerTest, DisplayFormShowsSymbolsAndOneItem)
{
  struct TCase {
    const char* Text;
    const char* Display;
    int ItemKind;
    int Index;
  };
  // ItemKind is set when the whole formula is one symbol: 24 for a sign, 25 for an aspect, 26 for
  // a point. The index is then the point code, so H10 gives 67 and not 10.
  const TCase cases[] = {
      {"SO/MO", "<Pl{So}>/<Pl{Mo}>", 0, 0},
      {"so kon mo", "<Pl{So}><Asp{Konj}><Pl{Mo}>", 0, 0},
      {"90", "<Asp{Qua}>", 0, 0},
      {"WIDDER", "<Tkz{Wid}>", 24, 1},
      {"SO", "<Pl{So}>", 26, 1},
      {"H10", "<Pl{H10}>", 26, 67},
      {"KON", "<Asp{Konj}>", 25, 1},
      {"12Wid30", "12WID30<Tkz{Wid}>", 0, 1},
      {"12Wid", "12<Tkz{Wid}>", 0, 1},
      {"\"Text\" + name", "Text+NAME", 0, 0},
      {"FIX(Aldebaran)", "FIX(Aldebaran)", 0, 0},
  };
  for (const TCase& c : cases) {
    const TFormelDisplay d = FormelDisplayForm(c.Text);
    EXPECT_EQ(d.Text, c.Display) << c.Text;
    EXPECT_EQ(d.ItemKind, c.ItemKind) << c.Text;
    EXPECT_EQ(d.ItemIndex, c.Index) << c.Text;
    EXPECT_EQ(d.Error, 0) << c.Text;
  }
  // The display form only reads tokens, so two points without an operator between them are
  // accepted here.
  EXPECT_EQ(FormelDisplayForm("SO MO").TokenCount, 2);
  EXPECT_THROW(FormelDisplayForm("SO XYZ"), EParseError);
}

}  // namespace
