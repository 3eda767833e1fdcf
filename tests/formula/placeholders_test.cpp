// Placeholders in display texts: keys, brackets, suffixes and formats, the
// four modes, and expansion while a formula shows a dialog.

#include <memory>
#include <string>

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "formula/formula_entry.h"
#include "formula/placeholders.h"
#include "formula_fixture.h"

namespace {

class PlaceholdersTest : public FormulaTest {
 protected:
  void SetUp() override
  {
    FormulaTest::SetUp();
    // Local time is UT minus the zone offset: 13.5 - (-1) = 14.5, which the tests expect as 14:30.
    // The second person's 7.25 becomes 8:15 in the same way.
    First = Person("Anna", "Beispiel", 1990, 3, 5, 13.5, -1, "MEZ");
    First->GetOrt().SetName("Berlin");
    First->GetOrt().CountryCode = "D";
    Second = Person("Bernd", "Zweiter", 2001, 1, 1, 7.25, -1, "MEZ");
  }
  void TearDown() override
  {
    // The print page and the shared formula object outlive a test. Without this reset, cells and
    // page numbers would carry over into the next one.
    CurrentPrintPage = 0;
    FreeSharedFormel();
    FormulaTest::TearDown();
  }

  // A radix of a moment given in UT, with its zone.
  static std::unique_ptr<THorBasis> Person(const char* first, const char* last, int year, int month, int day,
                                           double utHours, double zoneOffset, const char* zone)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames(first, last);
    h->GetTime().SetZoneName(zone);
    h->GetTime().SetZoneOffset(zoneOffset);
    // The hours are added as a fraction of a day, 13.5 / 24 = 0.5625, to the day number of the
    // date. DateToJD takes the day before the month.
    h->GetTime().SetJulianDay(DateToJD(day, month, year, 2) + utHours / 24);
    h->SetStored(1);
    return h;
  }

  // Keys without a suffix read First, and keys with .A read Second.
  std::string Expand(const std::string& text) { return ExpandHoroscopePlaceholders(text, First.get(), Second.get()); }

  std::unique_ptr<THorBasis> First;
  std::unique_ptr<THorBasis> Second;
};

TEST_F(PlaceholdersTest, KeysOfTheHoroscopesAndTheirFormats)
{
  struct TCase {
    const char* Text;
    std::string Expected;
  };
  // B and C are known letters without a horoscope and give empty text, while the unknown X falls
  // back to the first horoscope. A malformed or unclosed key stays in the text as written.
  const TCase cases[] = {
      // Day and month of a horoscope date stand in two places, blank-padded.
      {"<DATUM:2>", " 5. 3."},
      {"<Datum>", " 5. 3.1990"},
      {"< datum : 1 >", " 5. 3.90"},
      {"<DATUM:4>", "5.3.1990"},
      // A suffix behind the format makes the format malformed.
      {"<ZEIT:1.A>", "<ZEIT:1.A>"},
      // Clock time with hours and minutes, the hour blank-padded.
      {"<ZEIT.A:1>", " 8:15"},
      {"<ZEIT:1>", "14:30"},
      {"<NAME>", "Anna Beispiel"},
      {"<Name.A>", "Bernd Zweiter"},
      {"<NAME.B>", ""},
      {"<NAME.C>", ""},
      {"<NAME.X>", "Anna Beispiel"},
      {"<VORNAME>/<NACHNAME>", "Anna/Beispiel"},
      {"<ORT>, <LAND>", "Berlin, D"},
      {"<ZONE>", "MEZ"},
      {"\\<NAME>", "\\<NAME>"},
      {"Text <NAME", "Text <NAME"},
      {"<<NAME>>", "<Anna Beispiel>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Expand(c.Text), c.Expected) << c.Text;
}

TEST_F(PlaceholdersTest, ItemsNumbersAndCodes)
{
  struct TCase {
    const char* Text;
    std::string Expected;
  };
  // Braces around two numbers make a string of these two bytes, here a symbol code and an index;
  // parentheses would repeat one character instead. The literal after "\x15" is split because the
  // F would otherwise be read as part of the hex number. ZOD(45) is 45 - 30 = 15 degrees in the
  // second sign.
  const TCase cases[] = {
      {"<TKZ(7):2>", "Waage"},
      {"<TKZ(7):1>", "Waa"},
      {"<TKZ(7)>", std::string{24, 7}},
      {"<TKZ(13)>", "<TKZ(13)>"},
      {"<PL(200)>", "<PL(200)>"},
      {"<PL(1):3>", "<PL(1):3>"},
      {"<Pl{So}>", std::string{26, 1}},
      {"<Pl{Mo}>:<Pl{So}:2>", std::string{26, 2} + ":Sonne"},
      {"<Pl{xyz}>", "<Pl{xyz}>"},
      {"<Asp(4):1>", "Trig"},  // the trine's short name
      {"<DEZK(7):5:2>", " 7,00"},
      {"<DEZ(7):5:2>", " 7.00"},
      {"<NUM(12):3>", " 12"},
      {"<ZOD(45):>", "15\xC2\xB0Sti"},
      {"<ZOD(45)>", "15\xC2\xB0\x18\x02"},
      {"<DEZ(7):x>", "<DEZ(7):x>"},
      {"<DEZ(7):600>", "<DEZ(7):600>"},
      {"<TAB>", "\t"},
      {"<F>fett<N>", "\x15" "Ffett\x15N"},
      {"<->", "\x14-"},
      {"<SEITE>", "0"},
      {"<#>", "#"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Expand(c.Text), c.Expected) << c.Text;
  CurrentPrintPage = 3;
  EXPECT_EQ(Expand("Seite <Seite>"), "Seite 3");
  // In this mode the page stays a code in the text, although the page number is set to 3.
  EXPECT_EQ(ExpandInterpretationPlaceholders("<SEITE>", First.get()), "\x14P");
}

TEST_F(PlaceholdersTest, MemoryCellsAndTextVariablesOfTheSharedObject)
{
  // Nothing has been stored yet, so the cell gives empty text and not the key itself.
  EXPECT_EQ(Expand("<DATUM[3]:4>"), "");
  CFormel& f = SharedFormel();
  // 2451545.0 is the Julian day of noon on 1 January 2000. Square brackets name a memory cell,
  // whereas round ones hold the number itself.
  f.Memory().SetValue(3, 2451545.0);
  f.Memory().SetAttribute(4, 1, 7);
  f.Reset();
  f.SetSource("STRING[2] := \"Hallo\"");
  f.Compile(2);
  ASSERT_FALSE(f.HasError()) << f.ErrorMessage();
  f.SetHoroscopes(&Chart);
  // The assignment to STRING[2] takes effect only when the formula is evaluated, not when it is
  // compiled.
  f.EvalNumber();
  EXPECT_EQ(Expand("<DATUM[3]:4>"), "1.1.2000");
  EXPECT_EQ(Expand("<TKZ[4]:2>"), "Waage");
  EXPECT_EQ(Expand("<TEXT(2)>!"), "Hallo!");
  EXPECT_EQ(Expand("<TEXT(3)>!"), "!");
  // There are ten text variables: a number outside them is no text.
  for (const char* outside : {"<TEXT(0)>!", "<TEXT(11)>!", "<TEXT(99)>!"}) EXPECT_EQ(Expand(outside), "!") << outside;
}

TEST_F(PlaceholdersTest, SettingsValuesAndTheUser)
{
  // Expand is not handed this object and still finds its entries, so it has to stay alive until
  // the last check.
  CParameter settings;
  // The value "<>" stands for an empty text. An entry with nothing after the equals sign counts as
  // unknown, and its key stays as written.
  settings.ChartPlaceholders = {"GRADKREIS=<>", "GRAFIKTYP=Radix", "LEER="};
  settings.Main.Page.User = "Astrologin  ";
  EXPECT_EQ(Expand("a<GRADKREIS>b"), "ab");
  // Case and blanks within a key do not matter.
  EXPECT_EQ(Expand("<grafik typ>"), "Radix");
  EXPECT_EQ(Expand("<LEER>"), "<LEER>");
  EXPECT_EQ(Expand("<UNBEKANNT>"), "<UNBEKANNT>");
  EXPECT_EQ(Expand("<USER>|"), "Astrologin|");
}

TEST_F(PlaceholdersTest, SampleModeShowsTheSamplePersonAndFormulaModeTokenisesNothing)
{
  EXPECT_EQ(ExpandGeneralPlaceholders("<NAME> in <ORT>"), "Erika Mustermann in München");
  EXPECT_EQ(ExpandGeneralPlaceholders("<DATUM:4>"), "1.1.1984");
  EXPECT_EQ(ExpandGeneralPlaceholders("<BREITE>|<ZONE>"), "*|MEZ");
  EXPECT_EQ(ExpandGeneralPlaceholders("<Pl{So}>"), (std::string{26, 1}));
  // The horoscopes of the last call are not read in the sample mode.
  First.reset();
  EXPECT_EQ(ExpandGeneralPlaceholders("<VORNAME>"), "Erika");
  // Formula mode leaves the point symbol in its readable form but still expands the numbered sign.
  EXPECT_EQ(ExpandFormulaPlaceholders("<Pl{So}>|<TKZ(2)>", nullptr), ("<Pl{So}>|" + std::string{24, 2}));
  // Without a horoscope its keys become empty text; symbols need none and are still expanded.
  EXPECT_EQ(ExpandHoroscopePlaceholders("<NAME>|<DATUM>|<Pl{So}>", nullptr), ("||" + std::string{26, 1}));
}

// A dialog service whose answer repaints a window, which expands the
// display form of a point and evaluates a formula point.
class TRepaintingDialogs : public TScriptedDialogs {
 public:
  std::string Repainted;
  double Point = 0;
  THorBasis0* Chart = nullptr;
  // Runs in the middle of the outer formula's evaluation. Both calls here use the formula code
  // again, and neither may disturb the compiled list or the source that the outer evaluation goes
  // on with.
  int ShowMessage(const TMessageLayout& layout) override
  {
    Repainted = ExpandHoroscopePlaceholders("<Pl{So}>", nullptr);
    int error = 0;
    EvalFormel("MO + 1", Chart, nullptr, nullptr, nullptr, Point, error);
    return TScriptedDialogs::ShowMessage(layout);
  }
};

TEST_F(PlaceholdersTest, ARepaintDuringAFormulasDialogLeavesTheFormulaRunning)
{
  auto dialogs = std::make_unique<TRepaintingDialogs>();
  // The plain pointer is taken before the service is moved into the scope, and is valid only as
  // long as the scope keeps it.
  TRepaintingDialogs* script = dialogs.get();
  script->Chart = &Chart;
  script->Answers = {mrOk};
  TScopedDialogService scope(std::move(dialogs));
  Chart.Set(1, 10);
  Chart.Set(2, 20);
  CFormel& f = SharedFormel();
  f.Reset();
  f.SetSource("DIALOG(\"Frage\", \"Weiter?\", \"OK\", \"\") + SO + MO");
  f.Compile(2);
  ASSERT_FALSE(f.HasError()) << f.ErrorMessage();
  f.SetHoroscopes(&Chart);
  // The OK answer counts as 1, then points 1 and 2 add 10 and 20. A total of 31 shows that
  // evaluation went on correctly after the nested one.
  EXPECT_EQ(f.EvalNumber(), 1 + 10 + 20);
  EXPECT_EQ(script->Repainted, (std::string{26, 1}));
  // The nested formula MO + 1 gives 20 + 1.
  EXPECT_EQ(script->Point, 21);
  EXPECT_EQ(f.GetSource(), "DIALOG(\"Frage\", \"Weiter?\", \"OK\", \"\") + SO + MO");
}

}  // namespace
