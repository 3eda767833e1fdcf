#include <cmath>
#include <string>
#include <vector>

#include "../data/atlas_fixture.h"
#include "calc/global_data.h"
#include "calc/horoscope_exchange.h"
#include "data/aaf_place_lookup.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "tests/program_settings_scope.h"
#include "core/settings_display.h"
#include "core/temp_home.h"
#include "core/texts.h"
#include "core/julian.h"
#include "calc/astro/fixed_stars.h"
#include "formula/factor_table.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_scanner.h"
#include "formula_fixture.h"
#include "tests/calc/astro/house_reference.h"
#include "tests/shell/year300_reference.h"

namespace {

class FormulaEvaluatorTest : public FormulaTest {
protected:
  // The number of the error the formula raises for the horoscope, -1 for
  // none (the value then in `value`).
  int ErrorOf(THorBasis& horoscope, const std::string& text, double& value)
  {
    EXPECT_TRUE(Compile(text)) << text << ": " << F.ErrorMessage();
    F.SetHoroscopes(&horoscope);
    try {
      value = F.EvalNumber();
    } catch (const EFunkError& e) {
      return e.Position();
    } catch (const std::exception& e) {
      ADD_FAILURE() << text << " let out: " << e.what();
      return -2;
    }
    return -1;
  }
};

TEST_F(FormulaEvaluatorTest, MidpointTakesTheShorterArc)
{
  struct TCase {
    double Sun;
    double Moon;
    double Midpoint;
  };
  // Two exact opposites cancel out: the direction counts as 0 and the
  // midpoint is the one a quarter turn behind it.
  const TCase cases[] = {{350, 10, 0}, {10, 190, 280}, {100, 200, 150}, {300, 60, 0}, {20, 40, 30}};
  for (const TCase& c : cases) {
    Chart.Set(1, c.Sun);
    Chart.Set(2, c.Moon);
    EXPECT_NEAR(Eval("SO/MO"), c.Midpoint, 1e-9) << c.Sun << "/" << c.Moon;
  }
  Chart.Set(1, 0);
  Chart.Set(2, 120);
  Chart.Set(3, 240);
  const double m = Eval("SO/MO/ME");
  EXPECT_NEAR(std::fabs(std::remainder(m - 120, 120)), 0, 1e-9);
  EXPECT_EQ(F.Result().Integer, 3);
}

struct TBoolCase {
  const char* Text;
  double Sun;
  double Moon;
  bool Result;
};

TEST_F(FormulaEvaluatorTest, RelationsHoldOrNot)
{
  const TBoolCase cases[] = {
      {"SO IN WIDDER", 0, 0, true},         {"SO IN WIDDER", 29.9, 0, true},      {"SO IN WIDDER", 30, 0, false},
      {"SO IN FISCHE", 359, 0, true},       {"SO IN [350:10]", 355, 0, true},     {"SO IN [350:10]", 5, 0, true},
      {"SO IN [350:10]", 20, 0, false},     {"SO IN H2", 45, 0, true},            {"SO IN H12", 359, 0, true},
      {"SO KON MO", 10, 17.9, true},        {"SO KON MO", 10, 18.1, false},       {"SO KON:2 MO", 10, 11.9, true},
      {"SO KON:2 MO", 10, 12.1, false},     {"SO QUA MO", 10, 283, true},         {"SO ASPEKT:45:2 MO", 10, 56, true},
      {"SO ASPEKT:45:2 MO", 10, 58, false}, {"SO ASPEKT:45 MO", 10, 55.9, true},  {"SO = 17", 10, 0, true},
      {"SO = 19", 10, 0, false},            {"SO == 10", 10, 0, true},            {"SO == 10", 10.1, 0, false},
      // "=" holds up to the conjunction's orb (8) itself, on either side.
      {"SO = 18", 10, 0, true},             {"SO = 2", 10, 0, true},              {"SO = 18.001", 10, 0, false},
      // Two points of one horoscope are equal when they are the same point.
      {"SO = MO", 10, 10, false},           {"SO = SO", 10, 0, true},             {"HERR(H10) = SA", 0, 0, true},
      {"HAUS(SO) = 1", 5, 0, true},
      {"SO < MO", 10, 11, true},            {"SO > MO", 10, 11, false},           {"3 = 3.0", 0, 0, true},
      {"SO RX", 0, 0, false},               {"NOT SO IN WIDDER", 40, 0, true},    {"SO IN WIDDER XOR MO IN WIDDER", 5, 5, false},
      {"SO IN WIDDER XOR MO IN WIDDER", 5, 45, true},
      {"SO IN WIDDER AND (MO IN STIER OR MO IN ZWILLING)", 5, 65, true},
      {"\"ab\" IN \"xAbc\"", 0, 0, true},   {"\"Ab  \" = \"aB\"", 0, 0, true},    {"ZEICHEN(SO) = STIER", 45, 0, true},
      {".T. AND .F.", 0, 0, false},         {"SO AND MO", 1, 0, true},
  };
  for (const TBoolCase& c : cases) {
    Chart.Set(1, c.Sun);
    Chart.Set(2, c.Moon);
    EXPECT_EQ(EvalBool(c.Text), c.Result) << c.Text << " at " << c.Sun << "/" << c.Moon;
  }
  // The speed decides "RX" when the point is directly before it.
  Chart.Set(5, 100);
  Chart.Set(5, -0.2, 8);
  EXPECT_TRUE(EvalBool("MA RX"));
  EXPECT_FALSE(EvalBool("(MA) RX"));
}

TEST_F(FormulaEvaluatorTest, AspectOrbsAreWeightedUnlessGiven)
{
  Aspects.Weight1[1] = 0.5;  // the Sun's weight as left operand
  Chart.Set(1, 10);
  Chart.Set(2, 13.9);  // 8 x 0.5 = 4
  EXPECT_TRUE(EvalBool("SO KON MO"));
  Chart.Set(2, 14.1);
  EXPECT_FALSE(EvalBool("SO KON MO"));
  EXPECT_TRUE(EvalBool("SO KON:5 MO"));
  Aspects.Weight1[12] = 0.25;  // the AC weighs a house-1 operand
  Chart.SetCusps({10, 40, 70, 100, 130, 160});
  Chart.Set(2, 11.9);
  EXPECT_TRUE(EvalBool("H1 KON MO"));  // 8 x 0.25 = 2
  Chart.Set(2, 12.1);
  EXPECT_FALSE(EvalBool("H1 KON MO"));
}

// Only the points of the planet table have weights; any other operand, a
// point the table does not hold among them, takes the aspect's full orb.
// Every weight is a half here, the conjunction's orb 8.
TEST_F(FormulaEvaluatorTest, OperandsWithoutAWeightTakeTheFullOrb)
{
  Aspects.Weight1.fill(0.5);
  Aspects.Weight2.fill(0.5);
  Chart.Set(1, 10);
  // Cusp 11 at 336.5, cusp 12 at 6.5: 3.5 from the Sun.
  Chart.SetCusps({36.5, 66.5, 96.5, 126.5, 156.5, 186.5});
  const std::string outside = PlanetShort(37);  // not in the planet table
  ASSERT_FALSE(outside.empty());
  ASSERT_EQ(FormelPlanetPosition(37), 0);
  struct Case {
    std::string Text;
    double Longitude;  // of the point of code 37
    bool Result;
  } cases[] = {
      {"SO KON MO", 0, false},  // the Moon at 0: 10 from the Sun
      {"SO KON " + outside, 13.9, true},  {"SO KON " + outside, 14.1, false},  // 8 x 0.5 = 4
      {outside + " KON SO", 6.1, true},   {outside + " KON SO", 5.9, false},
      {"SO KON 13.9", 0, true},           {"SO KON 14.1", 0, false},
      {"H12 KON SO", 0, true},            {"SO KON H12", 0, true},             {"SO KON H11", 0, false},
  };
  for (const Case& c : cases) {
    Chart.Set(37, c.Longitude);
    EXPECT_EQ(EvalBool(c.Text), c.Result) << c.Text << " at " << c.Longitude;
  }
  // Between two points of the table: 8 x 0.5 x 0.5 = 2.
  Chart.Set(2, 11.9);
  EXPECT_TRUE(EvalBool("SO KON MO"));
  Chart.Set(2, 12.1);
  EXPECT_FALSE(EvalBool("SO KON MO"));
}

struct TNumberCase {
  const char* Text;
  double Value;
  int Type;
};

TEST_F(FormulaEvaluatorTest, NumbersSignsAndHouses)
{
  Chart.Set(1, 45);
  Chart.Set(2, 200);
  Chart.SetCusps({10, 40, 70, 100, 130, 160});
  const TNumberCase cases[] = {
      {"370 MOD 360", 10, vtWhole},     {"(-10) MOD 360", 350, vtWhole}, {"7 % 2", 3.5, vtReal},
      {"1 % 0", 0, vtWhole},            {"2 * 3 + 1", 7, vtWhole},     {"SO + 0.5", 45.5, vtReal},
      {"-SO", -45, vtReal},             {"SO - MO", -155, vtReal},     {"12Wid30", 12.5, vtReal},
      {"ZEICHEN(SO)", 30, vtSign},      {"ZEICHEN(SO, 11)", 0, vtSign}, {"ZEICHEN(WIDDER, -1)", 330, vtSign},
      {"HAUS(H12, 1)", 10, vtHouse},    {"HAUS(SO)", 40, vtHouse},     {"HAUS(SO, -1)", 10, vtHouse},
      {"HAUS(MO, 3)", 280, vtHouse},    {"HERR(H10)", 0, vtPoint},     {"DISPOSITOR(SO)", 0, vtPoint},
      {"H10", 280, vtHouse},            {"IC", 100, vtHouse},          {"ORD(SO)", 45, vtPoint},
      {"3 % 0.4", 7.5, vtReal},         {"ZEICHEN(SO + 255)", 300, vtSign},  // a divisor below 1; Aquarius
  };
  Chart.Set(4, 123);  // Venus rules Taurus and Libra
  Chart.Set(7, 77);   // Saturn rules Capricorn
  for (const TNumberCase& c : cases) {
    double expected = c.Value;
    const std::string text = c.Text;
    if (text == "HERR(H10)") expected = 77;       // cusp 10 at 340: Capricorn
    if (text == "DISPOSITOR(SO)") expected = 123;  // the Sun in Taurus
    EXPECT_NEAR(Eval(c.Text), expected, 1e-9) << c.Text;
    EXPECT_EQ(F.Result().Type, c.Type) << c.Text;
  }
  Eval("HAUS(H12, 1)");
  EXPECT_EQ(F.Result().Integer, 1);
  Eval("ZEICHEN(SO, 11)");
  EXPECT_EQ(F.Result().Integer, 1);
  Eval("HERR(H10)");
  EXPECT_EQ(F.Result().Integer, 7);
  // No sign lies wholly inside house 1 of equal houses.
  EXPECT_EQ(Eval("NEBENHERR(H1)"), 0);
  EXPECT_EQ(F.Result().Integer, 0);
}

TEST_F(FormulaEvaluatorTest, MemoryCellsKeepValueAndType)
{
  Eval("M[1] := 5");
  EXPECT_EQ(Eval("M[1]"), 5);
  EXPECT_EQ(F.Result().Type, vtWhole);
  Chart.Set(1, 77.5);
  Eval("M[2] := SO");
  EXPECT_EQ(Eval("M[2]"), 77.5);
  EXPECT_EQ(F.Result().Type, vtPoint);
  EXPECT_EQ(F.Result().Integer, 1);
  EXPECT_EQ(F.Memory().GetValue(2), 77.5);
  EXPECT_EQ(EvalError("M[513]"), 0);
  // The assignment's result is the value it stores, with its type, not
  // what the cell held before.
  EXPECT_EQ(Eval("M[1] := 6"), 6);
  EXPECT_EQ(F.Result().Type, vtWhole);
  Chart.Set(2, 12.25);
  EXPECT_EQ(Eval("M[1] := MO"), 12.25);
  EXPECT_EQ(F.Result().Type, vtPoint);
  EXPECT_EQ(F.Result().Integer, 2);
  EXPECT_EQ(Eval("(M[3] := 2.5) * 4"), 10);
  Eval("DEFINE(\"Zaehler\")");
  Eval("Zaehler := 3");
  EXPECT_EQ(Eval("Zaehler + 1"), 4);
}

// A cell keeps the horoscope of the value assigned to it: a house taken of
// it later is a house of that horoscope. The Sun stands at 145 in both
// charts; the main chart's houses start at 0, A's at 100.
TEST_F(FormulaEvaluatorTest, CellsKeepTheHoroscopeOfTheirValue)
{
  TFakeChart a;
  a.SetCusps({100, 130, 160, 190, 220, 250});
  a.Set(1, 145);
  Chart.Set(1, 145);
  Eval("DEFINE(\"Merker\")");
  struct TCase {
    const char* Assign;
    const char* Read;
    double Value;
    int Type;
    int Horoscope;
  };
  const TCase cases[] = {
      {"Merker := SO.A", "Merker", 145, vtPoint, 1},
      {"Merker := SO.A", "HAUS(Merker)", 130, vtHouse, 1},
      {"Merker := SO", "HAUS(Merker)", 120, vtHouse, 0},
      {"Merker := H3.A", "HAUS(Merker, 1)", 190, vtHouse, 1},
      {"M[7] := SO.A", "M[7]", 145, vtPoint, 1},
      {"M[7] := SO.A", "HAUS(M[7])", 130, vtHouse, 1},
      {"M[7] := SO", "HAUS(M[7])", 120, vtHouse, 0},
  };
  for (const TCase& c : cases) {
    Eval(c.Assign, &a);
    EXPECT_NEAR(Eval(c.Read, &a), c.Value, 1e-9) << c.Assign << "; " << c.Read;
    EXPECT_EQ(F.Result().Type, c.Type) << c.Assign << "; " << c.Read;
    EXPECT_EQ(F.Result().Horoscope, c.Horoscope) << c.Assign << "; " << c.Read;
  }
}

// A house outside 1 to 12 has no ruler: the result is the point 0 at 0,
// never the ruler of some other house. Houses 0 and 13 come from cells,
// house 0 also from a point of a chart without cusps.
TEST_F(FormulaEvaluatorTest, HouseOutsideTheTwelveHasNoRuler)
{
  Chart.SetCusps({0, 30, 60, 90, 120, 150});  // cusp n in sign n
  for (int code = 1; code <= 10; ++code) Chart.Set(code, 7.0 * code);
  TMem& zero = F.Memory().GetCell(1);
  zero.Attribute2 = vtHouse;
  zero.Attribute1 = 0;
  TMem& thirteen = F.Memory().GetCell(2);
  thirteen.Attribute2 = vtHouse;
  thirteen.Attribute1 = 13;
  struct TCase {
    const char* Text;
    int Ruler;
  };
  const TCase cases[] = {
      {"HERR(M[1])", 0},       {"HERR(M[2])", 0},   {"HERR_A(M[1])", 0}, {"HERR_A(M[2])", 0},
      {"NEBENHERR(M[2])", 0},  {"NEBENHERR_A(M[2])", 0},
      {"HERR(H1)", 5},          {"HERR(H12)", 9},    {"HERR_A(H12)", 6},  // inside: Mars, Neptune, Jupiter
  };
  for (const TCase& c : cases) {
    EXPECT_NEAR(Eval(c.Text), 7.0 * c.Ruler, 1e-9) << c.Text;
    EXPECT_EQ(F.Result().Type, vtPoint) << c.Text;
    EXPECT_EQ(F.Result().Integer, c.Ruler) << c.Text;
  }
  Chart.SetHouseSystem(17);
  for (const char* text : {"HERR(SO)", "HERR_A(SO)", "NEBENHERR(SO)", "NEBENHERR_A(SO)"}) {
    EXPECT_EQ(Eval(text), 0) << text;
    EXPECT_EQ(F.Result().Type, vtPoint) << text;
    EXPECT_EQ(F.Result().Integer, 0) << text;
  }
}

// A chart that has only its axes (the houses of the main axes, or a system
// without cusps at this latitude) divides the zodiac into no houses: no sign
// lies inside one, so no axis has a secondary ruler, whichever sign it stands
// in. Twelve moments two hours apart carry the axes through every sign.
TEST_F(FormulaEvaluatorTest, AChartWithOnlyItsAxesHasNoSecondaryRulers)
{
  for (int code = 1; code <= 10; ++code) Chart.Set(code, 7.0 * code);
  Chart.GetOrt().SetLongitude(13.4);
  Chart.GetOrt().SetLatitude(52.5);
  Chart.SetHouseSystem(16);  // "Hauptachsen"
  for (int step = 0; step < 12; ++step) {
    Chart.GetTime().SetJulianDay(2451545.0 + step / 12.0);
    Chart.SetHousesDirty(true);
    Chart.HouseCusp(1);
    ASSERT_TRUE(Chart.Houses().HasAxes()) << step;
    ASSERT_FALSE(Chart.Houses().HasCusps()) << step;
    for (const char* text : {"NEBENHERR(H1)", "NEBENHERR(H4)", "NEBENHERR(H7)", "NEBENHERR(H10)", "NEBENHERR_A(H1)",
                             "NEBENHERR_A(H4)", "NEBENHERR_A(H7)", "NEBENHERR_A(H10)"}) {
      EXPECT_EQ(Eval(text), 0) << text << " at step " << step;
      EXPECT_EQ(F.Result().Type, vtPoint) << text << " at step " << step;
      EXPECT_EQ(F.Result().Integer, 0) << text << " at step " << step;
    }
  }
}

// Texts are equal when they agree up to their trailing blanks, a to z read
// as capitals; leading and inner blanks count, and so does every other
// character.
TEST_F(FormulaEvaluatorTest, TextsCompareWithoutTrailingBlanksAndCase)
{
  const TBoolCase cases[] = {
      {"\"ab  \" = \"ab\"", 0, 0, true},   {"\"ab\" = \"ab  \"", 0, 0, true},  {"\"ab \" = \"ab   \"", 0, 0, true},
      {"\"ab \" = \"ac\"", 0, 0, false},   {"\"ab\" = \"ac  \"", 0, 0, false}, {"\"ab  \" = \"ac  \"", 0, 0, false},
      {"\" ab\" = \"ab\"", 0, 0, false},   {"\"a b\" = \"ab\"", 0, 0, false},  {"\"ab \" == \"AB\"", 0, 0, true},
      {"\"xyz\" = \"XYZ\"", 0, 0, true},   {"\"{\" = \"[\"", 0, 0, false},     {"\"`\" = \"@\"", 0, 0, false},
      {"\"  \" = \"\"", 0, 0, true},       {"\"abc\" = \"ab\"", 0, 0, false},
  };
  for (const TBoolCase& c : cases) EXPECT_EQ(EvalBool(c.Text), c.Result) << c.Text;
}

TEST_F(FormulaEvaluatorTest, TextsAndTextVariables)
{
  Eval("STRING[3] := \"Hallo\" + \" \" + NAME");
  EXPECT_EQ(F.GetTextVariable(3), "Hallo Erika Muster");
  EXPECT_EQ(F.ResultText(), "Hallo Erika Muster");
  Eval("IX");
  EXPECT_EQ(F.ResultText(), "AAABBBCCCDDDEEEFFF");
  Eval("IX[2]");
  EXPECT_EQ(F.ResultText(), "BBB");
  EXPECT_EQ(EvalError("STRING[11]"), 0);
  EXPECT_EQ(EvalError("IX[7]"), 0);
  EXPECT_EQ(EvalError("1 + \"a\""), 0);
  Eval("STRING[1] := \"ab\"");
  Eval("FILLTEXT(1, 7)");
  EXPECT_EQ(F.GetTextVariable(1), "  ab   ");
  EXPECT_EQ(F.Result().Integer, 7);
  Eval("FILLTEXT(1, 300)");
  EXPECT_EQ(F.GetTextVariable(1), "ab");
  F.ClearTextVariables();
  EXPECT_EQ(F.GetTextVariable(1), "");
}

// The pool holds five texts: a sum of six literals joins each one at once,
// a sum that nests six deep needs them all at the same moment.
TEST_F(FormulaEvaluatorTest, ASixthTextAtOnceIsErrorThirteen)
{
  Eval("\"a\" + \"b\" + \"c\" + \"d\" + \"e\" + \"f\"");
  EXPECT_EQ(F.ResultText(), "abcdef");
  Eval("(\"a\" = \"a\") AND (\"b\" = \"b\") AND (\"c\" = \"c\") AND (\"d\" = \"d\")");
  EXPECT_EQ(F.Result().Integer, 1);
  EXPECT_EQ(EvalError("\"a\" + (\"b\" + (\"c\" + (\"d\" + (\"e\" + \"f\"))))"), 13);
  EXPECT_EQ(EvalError("\"a\" + (\"b\" + (\"c\" + (\"d\" + \"e\")))"), -1);
  // Each comparison of two texts gives both cells back, so a formula may
  // compare more texts than the pool holds.
  const TBoolCase many[] = {
      {"(\"a\" = \"a\") AND (\"b\" = \"b\") AND (\"c\" = \"c\") AND (\"d\" = \"d\") AND (\"e\" = \"e\") AND "
       "(\"f\" = \"f\")", 0, 0, true},
      {"(\"a\" = \"x\") OR (\"b\" = \"x\") OR (\"c\" = \"x\") OR (\"d\" = \"x\") OR (\"e\" = \"x\") OR "
       "(\"f\" = \"F\")", 0, 0, true},
      {"(\"a\" IN \"ab\") AND (\"b\" IN \"ab\") AND (\"c\" IN \"bc\") AND (\"d\" IN \"cd\") AND "
       "(\"e\" IN \"de\") AND (\"F\" IN \"ef\")", 0, 0, true},
      {"(\"a\" IN \"ab\") AND (\"b\" IN \"ab\") AND (\"c\" IN \"bc\") AND (\"d\" IN \"cd\") AND "
       "(\"e\" IN \"de\") AND (\"g\" IN \"ef\")", 0, 0, false},
  };
  for (const TBoolCase& c : many) EXPECT_EQ(EvalBool(c.Text), c.Result) << c.Text;
}

TEST_F(FormulaEvaluatorTest, TextFunctionsSetTheErrorFlagInsteadOfRaising)
{
  EXPECT_NEAR(Eval("TEXT2DATUM(\"1.1.2000\")"), 2451544.5, 1e-9);
  EXPECT_NEAR(Eval("TEXT2DATUM(\"aktuell\")"), TodayJD(), 1e-9);
  EXPECT_EQ(Eval("TEXT2ZAHL(\"12.25\")"), 12.25);
  EXPECT_FALSE(FormelGlobals().ErrorFlag);
  EXPECT_FALSE(EvalBool("ERROR"));
  Eval("TEXT2DATUM(\"kein Datum\")");
  EXPECT_EQ(F.Result().Type, vtNoValue);
  EXPECT_TRUE(FormelGlobals().ErrorFlag);
  EXPECT_TRUE(EvalBool("ERROR"));
  Eval("ERROR := 0");
  EXPECT_FALSE(EvalBool("ERROR"));
  Eval("TEXT2ZAHL(\"zwölf\")");
  EXPECT_TRUE(EvalBool("ERROR"));
  Eval("ERROR := 0");
  // The main horoscope here is no full horoscope: neither fills anything.
  Eval("TEXT2HOROSKOP(\"Muster,Erika,,1.1.2000,12:00,Berlin,D\")");
  EXPECT_TRUE(FormelGlobals().ErrorFlag);
  FormelGlobals().ErrorFlag = false;
  Eval("FILLPAARSPEICHER(\"A\")");
  EXPECT_TRUE(FormelGlobals().ErrorFlag);
}

TEST_F(FormulaEvaluatorTest, MissingHoroscopesAndDatesRaiseTheirNumbers)
{
  int code = -1;
  EXPECT_EQ(EvalError("SO.B", &code), 15);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(EvalError("NAME.C", &code), 15);
  EXPECT_EQ(code, 3);
  Chart.SetTimeKnown(false);
  EXPECT_EQ(EvalError("TAG"), 11);
  Chart.SetPlaceKnown(false);
  EXPECT_EQ(EvalError("ORT"), 12);
  EXPECT_EQ(EvalError("SO.TRANSIT KON MO"), 14);
  TFakeChart a;
  a.Set(1, 33);
  EXPECT_EQ(Eval("SO.A", &a), 33);
  try {
    EXPECT_TRUE(Compile("SO"));
    F.SetHoroscopes(nullptr);
    F.EvalNumber();
    ADD_FAILURE() << "no horoscope, no error";
  } catch (const EFunkError& e) {
    EXPECT_EQ(e.Position(), 15);
    EXPECT_EQ(e.Code(), 0);
    EXPECT_EQ(e.Message(), "Fehler 15 beim Berechnen der Formel");
  }
}

TEST_F(FormulaEvaluatorTest, HoroscopeDataAndSystemValues)
{
  Chart.GetTime().SetDate(14, 7, 1989);
  Chart.GetOrt().SetName("Hamburg");
  Chart.GetOrt().SetLongitude(10);
  EXPECT_EQ(Eval("TAG"), 14);
  EXPECT_EQ(Eval("MONAT + JAHR"), 1996);
  Eval("ORT");
  EXPECT_EQ(F.ResultText(), "Hamburg");
  EXPECT_EQ(Eval("ORT.laenge"), 10);
  Eval("DATUMANFANG := 2451545");
  EXPECT_EQ(F.SearchStart, 2451545);
  EXPECT_EQ(Eval("DATUMANFANG + 1"), 2451546);
  Eval("EVENTSORT := 9");
  EXPECT_EQ(F.EventSort, 1);
  Eval("EVENTSORT := 3");
  EXPECT_EQ(Eval("EVENTSORT"), 3);
  Chart.GetBirthTime().SetJulianDay(2451545.0);
  Eval("ALTER := 10");
  EXPECT_NEAR(Eval("ALTER"), 10, 1e-9);
  EXPECT_NEAR(FormelClock().GetJulianDay(), 2451545.0 + 3652.5, 1e-6);
}

// Today's date and the time of day come from the clock: 16 December 2026
// begins at Julian day 2461390.5; 13:45:30 is 13.7583 hours.
TEST_F(FormulaEvaluatorTest, CurrentDateAndTimeComeFromTheClock)
{
  TPinnedClock clock(QDateTime(QDate(2026, 12, 16), QTime(13, 45, 30), Qt::UTC));
  EXPECT_DOUBLE_EQ(Eval("DATUMAKTUELL"), 2461390.5);
  EXPECT_NEAR(Eval("ZEITAKTUELL"), 13 + 45 / 60.0 + 30 / 3600.0, 1e-9);
}

// A rhythm number set by a formula is taken only within what the chart can
// divide a house into, as the unit is taken only among the units.
TEST_F(FormulaEvaluatorTest, RhythmNumberIsTakenOnlyWithinItsBounds)
{
  TempHome home;
  struct TRestoredHooks {
    TParameterHooks Saved = CParameter::Hooks();
    ~TRestoredHooks() { CParameter::Hooks() = Saved; }
  } restored;
  InstallDisplaySettingsHooks();
  {
    CParameter settings;
    settings.Load();
    ASSERT_NE(DisplayStateOf(settings), nullptr);
    TDisplaySettings& display = DisplayStateOf(settings)->Display;
    display.RhythmNumber = 7;
    const struct {
      const char* Formula;
      double Number;
    } cases[] = {{"RHYTHMUS := 84", 84},
                 {"RHYTHMUS := 10001", 84},
                 {"RHYTHMUS := 2114695808", 84},
                 {"RHYTHMUS := 1000000000 * 1000000000 * 1000000000", 84},
                 {"RHYTHMUS := 0.05", 84},
                 {"RHYTHMUS := 0 - 7", 84},
                 {"RHYTHMUS := 10000", 10000},
                 {"RHYTHMUS := 0.1", 0.1}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Formula);
      Eval(c.Formula);
      EXPECT_EQ(display.RhythmNumber, c.Number);
    }
  }
}

TEST_F(FormulaEvaluatorTest, FactorsAreReadOncePerHoroscopeChange)
{
  Chart.Set(1, 10);
  Chart.Set(2, 20);
  ASSERT_TRUE(Compile("SO KON MO"));
  F.SetHoroscopes(&Chart);
  bool error = false;
  EXPECT_FALSE(F.EvalBoolean(error));
  const int reads = Chart.Reads;
  Chart.Set(2, 12);
  EXPECT_FALSE(F.EvalBoolean(error));  // the table still holds 20
  EXPECT_EQ(Chart.Reads, reads);
  F.SetHoroscopes(&Chart);
  EXPECT_TRUE(F.EvalBoolean(error));
  EXPECT_EQ(Chart.Reads, reads + 2);
  // The factor table is the program's: another formula object that fills
  // it in between does not lend this one its factors.
  {
    CFormel other;
    other.SetSource("MO + SO + MA");
    other.Compile(2);
    other.SetHoroscopes(&Chart);
    EXPECT_EQ(other.EvalNumber(), 22);
  }
  Chart.Set(2, 30);
  EXPECT_FALSE(F.EvalBoolean(error));
  EXPECT_TRUE(F.EvalBoolean(error) == false && !error);
}

// List positions are not bytes: a list of more than 255 bytes is walked
// to its end.
TEST_F(FormulaEvaluatorTest, ListsOverTwoHundredFiftyFiveBytesEvaluate)
{
  Chart.Set(1, 1.5);
  Chart.Set(2, 2);
  std::string text = "SO";
  for (int i = 1; i < 60; ++i) text += i % 2 ? " + MO" : " + SO";
  ASSERT_TRUE(Compile(text));
  ASSERT_GT(F.CompiledList().size(), 255u);
  F.SetHoroscopes(&Chart);
  EXPECT_DOUBLE_EQ(F.EvalNumber(), 30 * 1.5 + 30 * 2);
}

// Stored lists are checked before they are walked: a damaged one is the
// plain error, never a read past its end.
TEST_F(FormulaEvaluatorTest, DamagedListsAreThePlainError)
{
  ASSERT_TRUE(Compile("SO KON MO"));
  const std::string list = F.CompiledList();
  const std::string references = F.ReferenceTable();
  struct TCase {
    std::string List;
    std::string References;
  };
  const TCase cases[] = {
      {list.substr(0, list.size() - 1), references},  // no closing frame
      {list + std::string(1, 32), references},        // a byte too many
      {std::string{28, 12, 3, 0, 32}, references},    // reference 3 of 2
      {std::string{28, 12, 0, 0, 32}, references},    // reference 0
      {list, references.substr(0, 7)},                 // a cut table
      {std::string{28, 99, 32}, {}},                   // no such opcode
      {std::string{28, 55, 9, 'a', 32}, {}},           // a text past the end
      {std::string{28, 11, 13, 32}, {}},               // sign 13
      {std::string{28, 29, 28, 49, 1, 0, 32, 32}, {}},  // "<" with one operand
      {std::string{28, 38, 1, 9, 28, 49, 1, 0, 32, 32}, {}},  // a bare list
      // a star whose right ascension no catalogue record can hold
      {std::string{28, 18, 0} + std::string("\x00\x00\x00\x00\x00\x00\xf0\x7f", 8) + std::string(8, '\0') +
           std::string{0, 0, 32},
       {}},
  };
  for (const TCase& c : cases) {
    F.Reset();
    F.SetCompiled(c.List, c.References);
    F.SetHoroscopes(&Chart);
    try {
      F.EvalNumber();
      ADD_FAILURE() << "walked a damaged list of " << c.List.size() << " bytes";
    } catch (const EFunkError& e) {
      EXPECT_EQ(e.Position(), 0);
      EXPECT_EQ(e.Message(), "Fehler beim Berechnen der Formel");
    }
  }
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += std::string{28, 37};
  deep += std::string{28, 49, 1, 0, 32};
  deep += std::string(300, 32);
  F.SetCompiled(deep, {});
  EXPECT_THROW(F.EvalNumber(), EFunkError);
  F.SetCompiled(list, references);
  Chart.Set(1, 1);
  Chart.Set(2, 2);
  bool error = true;
  EXPECT_TRUE(F.EvalBoolean(error));
}

TEST_F(FormulaEvaluatorTest, FixedStarIsPrecessedToTheChartDate)
{
  F.StarCatalogue().SetSearchPath(std::string(DALVOS_RESOURCE_DIR) + "/fixstars/fixstern.dtx");
  Chart.GetTime().SetJulianDay(2451545.0);
  const double longitude = Eval("FIX(Aldebaran)");
  // Aldebaran stood at about 9°47' Gemini in 2000.
  EXPECT_NEAR(longitude, 69.79, 0.05);
  EXPECT_EQ(F.Result().Type, vtStar);
  EXPECT_NEAR(F.Result().Value2, -5.47, 0.05);
  EXPECT_NEAR(Eval("FIX.breite(Aldebaran)"), -5.47, 0.05);
}

TEST_F(FormulaEvaluatorTest, TextFillsTheMainHoroscopeWithPlaceAndZone)
{
  AtlasFolders folders;
  folders.CopyShipped("orte.dtx");
  folders.CopyShipped("zeitzone.dtx");
  folders.CopyShipped("zonen.dtx");
  TAafPlaceLookup places(folders.Resolver());
  SetAafPlaceLookup(&places);
  THorBasis main(0);
  main.Clear();
  main.SetStored(1);
  ASSERT_TRUE(Compile("TEXT2HOROSKOP(\"Muster,Erika,x,14.7.1989,12:30,Berlin,D,erste, zweite\")"));
  F.SetHoroscopes(&main);
  EXPECT_EQ(F.EvalNumber(), 0);
  EXPECT_FALSE(FormelGlobals().ErrorFlag);
  EXPECT_EQ(main.GetNachname(), "Muster");
  EXPECT_EQ(main.GetVorname(), "Erika");
  EXPECT_EQ(main.GetOrt().GetName(), "Berlin");
  EXPECT_NEAR(main.GetOrt().GetLongitude(), 13.41, 0.02);
  EXPECT_EQ(main.GetTime().GetZoneName(), "MESZ");
  EXPECT_EQ(main.GetTime().GetZoneOffset(), -2);
  EXPECT_EQ(main.GetTime().GetDay(), 14);
  EXPECT_NEAR(main.GetTime().GetLocalHour(), 12.5, 1e-9);
  EXPECT_EQ(main.GetNotiz(), "erste, zweite");
  // A place the atlas does not know fills no coordinates and sets "ERROR".
  ASSERT_TRUE(Compile("TEXT2HOROSKOP(\"Muster,Erika,x,14.7.1989,12:30,Qxyzzyhausen,D\")"));
  F.SetHoroscopes(&main);
  F.EvalNumber();
  EXPECT_EQ(F.Result().Type, vtNoValue);
  EXPECT_TRUE(FormelGlobals().ErrorFlag);
  EXPECT_EQ(main.GetOrt().GetLongitude(), 0);
  SetAafPlaceLookup(nullptr);
}

TEST_F(FormulaEvaluatorTest, PairMemoryTakesACopyOfTheMainHoroscope)
{
  TGlobalData global;
  THorBasis main(0);
  main.Clear();
  main.SetNachname("Muster");
  main.SetStored(1);
  ASSERT_TRUE(Compile("FILLPAARSPEICHER(\"b\")"));
  F.SetHoroscopes(&main);
  EXPECT_EQ(F.EvalNumber(), 0);
  EXPECT_FALSE(FormelGlobals().ErrorFlag);
  ASSERT_NE(global.Get(gsPairB), nullptr);
  EXPECT_NE(global.Get(gsPairB), &main);
  EXPECT_EQ(global.Get(gsPairB)->GetNachname(), "Muster");
  global.Get(gsPairB)->SetStored(1);
}


// Tromsø (69°39' N, 18°57' E) on 15.12.1990 at 12:00 UT: Placidus has no
// cusps beyond the polar circle (tan φ · tan ε > 1), only its axes. A formula
// that reads another of its cusps, or the house of a point, meets a missing
// value, as it does a place that is not known; the axes read as they are.
// Porphyry's cusps, built on the axes alone, are there.
TEST_F(FormulaEvaluatorTest, CuspsOfASystemUndefinedAtThePlaceAreMissingValues)
{
  const double jd = 2448240.5 + 0.5;
  const double lat = 69 + 39.0 / 60, lon = 18 + 57.0 / 60;
  ASSERT_FALSE(house_reference::EveryDegreeRisesAndSets(lat, sphere::TrueObliquity(jd)));
  std::unique_ptr<THorBasis> tromso = MakeHoroscope(0);
  tromso->GetOrt().SetLatitude(lat);
  tromso->GetOrt().SetLongitude(lon);
  tromso->GetTime().SetJulianDay(jd);
  tromso->SetHouseSystem(hsPlacidus);
  tromso->SetStored(1);
  double value = 0;
  auto errorOf = [&](const char* text) { return ErrorOf(*tromso, text, value); };
  const house_reference::Sky sky = house_reference::SkyAtBirth(jd, lat, lon);
  const double ac = sphere::Ascendant(sky.ramc, lat, sky.eps), mc = sphere::Mc(sky.ramc, sky.eps);
  struct TCase {
    const char* Text;
    int Error;  // -1: none
  };
  const TCase cases[] = {{"H2", 12},       {"H3", 12},      {"H5", 12},          {"H6", 12},   {"H8", 12},
                         {"H9", 12},       {"H11", 12},     {"H12", 12},         {"HAUS(SO)", 12},
                         {"HAUS(SO, 3)", 12}, {"HERR(SO)", 12}, {"NEBENHERR(SO)", 12}, {"H1", -1}, {"H4", -1},
                         {"H7", -1},       {"H10", -1},     {"IC", -1}};
  for (const TCase& c : cases) EXPECT_EQ(errorOf(c.Text), c.Error) << c.Text;
  ASSERT_EQ(errorOf("H1"), -1);
  EXPECT_LT(sphere::Separation(value, ac), 1.0 / 60);
  ASSERT_EQ(errorOf("H10"), -1);
  EXPECT_LT(sphere::Separation(value, mc), 1.0 / 60);
  ASSERT_EQ(errorOf("H7"), -1);
  EXPECT_LT(sphere::Separation(value, ac + 180), 1.0 / 60);

  tromso->SetHouseSystem(hsPorphyrios);
  for (const TCase& c : cases) EXPECT_EQ(errorOf(c.Text), -1) << c.Text;
  ASSERT_EQ(errorOf("H2"), -1);
  EXPECT_LT(sphere::Separation(value, ac + sphere::Fold(mc + 180 - ac) / 3), 1.0 / 60);
}

// A birth of 1 July 300 in Rome, before the ephemeris files of Jupiter to
// Pluto and Chiron begin. A formula that reads one of those points, however
// it reads it, meets a missing value, as it does the date of a horoscope
// whose time is not known: "Fehler 11 beim Berechnen der Formel", and again
// when the horoscope is evaluated once more. The points that can be
// computed read their reference positions, before and after.
TEST_F(FormulaEvaluatorTest, PointsBeyondTheEphemerisFilesAreMissingValues)
{
  std::unique_ptr<THorBasis> rome = MakeHoroscope(0);
  rome->GetOrt().SetLatitude(41 + 54.0 / 60);
  rome->GetOrt().SetLongitude(12 + 29.0 / 60);
  rome->GetTime().SetZoneName("GMT");
  rome->GetTime().SetZoneOffset(0);
  rome->GetTime().SetJulianDay(1830815.0);  // 12:00 UT, Julian calendar
  rome->SetStored(1);
  double value = 0;
  auto errorOf = [&](const std::string& text) { return ErrorOf(*rome, text, value); };
  auto computable = [&] {
    for (const TReferencePoint& r : kYear300) {
      const std::string name = PlanetShort(r.code);
      ASSERT_EQ(errorOf(name), -1) << name;
      // The program's ΔT and node differ from the reference's by minutes.
      EXPECT_LT(std::fabs(std::remainder(value - r.longitude, 360.0)), 2.0 / 60) << name << " at " << value;
    }
  };
  computable();
  const std::vector<std::string> forms = {"%",        "%.LAENGE", "%.BREITE", "%.VEL", "%.DECL",        "% RX",
                                          "% IN WIDDER", "SO/%",  "SO KON %", "% = %", "ZEICHEN(%)", "HAUS(%)",
                                          "% + 10",   "MA IN [% : % + 180]"};
  for (int round = 0; round < 2; ++round)
    for (const char* point : {"JU", "SA", "UR", "NE", "PL", "CH"})
      for (const std::string& form : forms) {
        std::string text = form;
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%'))
          text.replace(at, 1, point);
        EXPECT_EQ(errorOf(text), 11) << text << " in round " << round << " reads " << value;
      }
  computable();
}

}  // namespace
