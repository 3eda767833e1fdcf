/*
 * Checks how a zodiac offset is defined, written as text, evaluated for a Julian day and kept as a
 * list in an ini section. A definition holds a name, a value at an epoch year, an annual rate and
 * a default flag, and parsing and formatting must agree on that text. The list tests pass such
 * lines through a temporary ini file and look at both results of the exchange, the current entry
 * and the optional list.
 */
#include "core/ayanamsa.h"
#include "core/ini_file.h"

#include "temp_home.h"

#include <gtest/gtest.h>

namespace {

const double kStandard = 23.354;
// The divisors are doubles because 9 / 60 in integers would be 0.
const double kLahiri = 23 + 9 / 60.0 + 34 / 3600.0;
const double kFagan = 24 + 2 / 60.0;

TEST(AyanamsaTest, DefaultsAndTheirDefinitionTextReadBack)
{
  TAyanamsa a;
  EXPECT_EQ(a.GetName(), "Standard");
  EXPECT_EQ(a.GetDefinitionText(), "23°21'14.4\",1901,50.22\",0");
  TAyanamsa b;
  // Moving the value off its default first proves that parsing really sets it.
  b.SetValueAtEpoch(1);
  ASSERT_TRUE(b.ParseDefinition("Standard=" + a.GetDefinitionText()));
  EXPECT_NEAR(b.GetValueAtEpoch(), 23.354, 1e-9);
  EXPECT_EQ(b.GetEpoch(), 1901);
  EXPECT_NEAR(b.AnnualRate, 0.01395, 1e-9);
}

TEST(AyanamsaTest, ParsesDefinitionsOrLeavesTheEntryAlone)
{
  // The sign after the rate sets its unit: 50.26' is 50.26 / 60 = 0.8377 degrees. A last number
  // without a sign counts as seconds. A missing flag or a flag of 2 reads as 0.
  struct Case {
    const char* text;
    bool ok;
    double value, epoch, rate;
    int flag;
  } cases[] = {
      {"Eigen=23°51'25,1900,50.26'", true, 23.856944444, 1900, 0.837666667, 0},
      {"Eigen=23°51'25,1900,50.26',1", true, 23.856944444, 1900, 0.837666667, 1},
      {"Eigen=23°51'25,1900,50.26', 1 ", true, 23.856944444, 1900, 0.837666667, 1},
      {"Eigen=23°51'25,1900,50.26',2", true, 23.856944444, 1900, 0.837666667, 0},
      {"Eigen=x,1900,50", false, 0, 0, 0, 0},
      {"Eigen=23,1900", false, 0, 0, 0, 0},      // no rate
      {"Eigen=23,neunzehn,50", false, 0, 0, 0, 0},
      {"Ei,gen=23,1900,50", false, 0, 0, 0, 0},  // a comma in the name
      {"=23,1900,50", false, 0, 0, 0, 0},
      {"Eigen 23,1900,50", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TAyanamsa a;
    EXPECT_EQ(a.ParseDefinition(c.text), c.ok) << c.text;
    // A rejected line must change nothing, even when its value was readable and a later field
    // failed.
    if (!c.ok) {
      EXPECT_EQ(a.GetName(), "Standard") << c.text;
      EXPECT_EQ(a.GetValueAtEpoch(), kStandard);
      continue;
    }
    EXPECT_EQ(a.GetName(), "Eigen");
    EXPECT_NEAR(a.GetValueAtEpoch(), c.value, 1e-8) << c.text;
    EXPECT_EQ(a.GetEpoch(), c.epoch);
    EXPECT_NEAR(a.AnnualRate, c.rate, 1e-8) << c.text;
    EXPECT_EQ(a.DefaultFlag, c.flag) << c.text;
  }
}

TEST(AyanamsaTest, NamesAreComparedTrimmedAndWithoutCase)
{
  TAyanamsa a;
  EXPECT_TRUE(a.HasName("  standard "));
  a.SetName(" Mein  Wert ");
  EXPECT_EQ(a.GetName(), "Mein Wert");
  TAyanamsa b;
  b.SetName("MEIN WERT");
  EXPECT_TRUE(a.SameAs(&b));
  EXPECT_FALSE(a.SameAs(nullptr));
  EXPECT_FALSE(TAyanamsa::IsValidName("  "));
  EXPECT_FALSE(TAyanamsa::IsValidName("a\tb"));
  EXPECT_TRUE(TAyanamsa::IsValidName("Fagan-Bradley"));
}

TEST(AyanamsaTest, ListLineMarksTheDefault)
{
  TAyanamsa a = TAyanamsa::CreateFromText("Standard=23°21'14.4\",1901,50.22\",1");
  EXPECT_EQ(a.GetListLine(), ">\tStandard \t23°21'14.4\" \t1901");
  a.DefaultFlag = 0;
  // Without the flag the marker column is empty but its tab stays, so the name keeps its column.
  EXPECT_EQ(a.GetListLine().substr(0, 9), "\tStandard");
}

// Expected values computed independently with the ecliptic-precession
// formula of Meeus (Astronomical Algorithms, 21.7) for a point at longitude 0.
TEST(AyanamsaTest, ValueOfADayFollowsThePrecessionOfTheEcliptic)
{
  struct Case {
    double value, epoch, jd, expected;
  } cases[] = {
      {kStandard, 1901, 2415385.5, 23.3540000000},  // 1 Jan 1901: the value at the epoch
      {kStandard, 1901, 2451545.0, 24.7366893422},  // J2000
      {kStandard, 1901, 2460676.5, 25.0859609246},  // 1 Jan 2025
      {kStandard, 1901, 2378661.5, 21.9503439112},  // 15 Jun 1800: before the epoch
      {kStandard, 1901, 2488069.5, 26.1339496418},  // 1 Jan 2100
      {kLahiri, 1950, 2451545.0, 23.8578528845},
      {kLahiri, 1950, 2378661.5, 21.0715071776},
      {kFagan, 1950, 2460676.5, 25.0810133999},
      {kFagan, 1950, 2488069.5, 26.1290022622},
  };
  for (const Case& c : cases) {
    TAyanamsa a;
    a.SetValueAtEpoch(c.value);
    a.SetEpoch(c.epoch);
    EXPECT_NEAR(a.GetValueAt(c.jd), c.expected, 1e-8) << c.epoch << " " << c.jd;
  }
  // A century of precession: about 1.397 degrees.
  TAyanamsa a;
  // The two days lie exactly 36525 days apart, one Julian century.
  EXPECT_NEAR(a.GetValueAt(2451910.5) - a.GetValueAt(2415385.5), 1.3966686445, 1e-8);
}

TEST(AyanamsaTest, ChangingTheDefinitionEmptiesTheCache)
{
  TAyanamsa a;
  double before = a.GetValueAt(2451545.0);
  a.SetValueAtEpoch(kStandard + 1);
  EXPECT_NEAR(a.GetValueAt(2451545.0), before + 1, 1e-9);
  a.SetEpoch(1950);
  // The same value now applies 49 years later, so the result drops by about 49 times 0.014 = 0.68
  // degrees; a stale cache would show no drop.
  EXPECT_LT(a.GetValueAt(2451545.0), before + 1 - 0.5);
  TAyanamsa b;
  b.GetValueAt(2451545.0);
  b.ParseDefinition("X=10,1901,50\"");
  // The new rate of 50" instead of 50.22" would shift the result by about 0.006 degrees over 99
  // years if it were used, so this also shows that the value of a day doesn't depend on the annual
  // rate.
  EXPECT_NEAR(b.GetValueAt(2451545.0), before - kStandard + 10, 1e-9);
}

TEST(AyanamsaTest, FormatsDegreesMinutesSecondsAndHundredths)
{
  // Precision 0 stops at degrees, 1 at minutes, 2 at seconds and 3 at hundredths. Parts that are
  // zero are left out, and zero itself has no unit. Rounding doesn't carry: 10.9999 has 59.994
  // minutes, shown as 60.
  struct Case {
    uint8_t precision;
    double value;
    const char* expected;
  } cases[] = {
      {3, 0, "0"},
      {0, 23.6, "24°"},
      {2, 0.5, "30'"},
      {3, 0.01395, "50.22\""},
      {3, 23.354, "23°21'14.4\""},
      {3, 22 + 22 / 60.0, "22°22'"},
      {3, 10 + 5.05 / 3600, "10°5.05\""},
      {1, 10.9999, "10°60'"},  // minutes are rounded on their own
      {2, 1 + 59.6 / 3600, "1°60\""},  // and so are seconds
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDegreesDMS(c.precision, c.value), c.expected) << int(c.precision) << " " << c.value;
}

TEST(AyanamsaListTest, EmptySectionGetsTheBuiltInEntriesAndStandardBecomesCurrent)
{
  TempHome home;
  TMyIniFile ini(home.File("main.ini"), kIniRead);
  TAyanamsa current;
  current.SetName("Vorher");
  std::vector<std::unique_ptr<TAyanamsa>> list;
  // No section exists yet, so even this reading call stores the built-in entries in the ini
  // object, and the previous current entry is replaced.
  ExchangeAyanamsaList(ini, kIniRead, "Ayanamsa", current, &list);
  EXPECT_EQ(current.GetName(), "Standard");
  EXPECT_NEAR(current.GetValueAtEpoch(), kStandard, 1e-9);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0]->GetName(), "Daw Hla Than");
  EXPECT_NEAR(list[0]->GetValueAtEpoch(), 22 + 22 / 60.0, 1e-9);
  EXPECT_EQ(list[7]->GetName(), "Fagan-Bradley");
  EXPECT_EQ(ini.ReadSection("Ayanamsa").size(), 8u);
  EXPECT_EQ(ini.ReadString("Ayanamsa", "Raman", ""), "21°42',1950,50.33\",0");
}

TEST(AyanamsaListTest, FirstFlaggedEntryWinsAndDuplicatesAndBadLinesAreDropped)
{
  TempHome home;
  WriteBytes(home.File("main.ini"),
             "[Ayanamsa]\n"
             "Kaputt=x,1,2\n"
             "Eins=20,1900,50\",0\n"
             "Zwei=21,1900,50\",1\n"
             "zwei =22,1900,50\",0\n"
             "Drei=23,1900,50\",1\n");
  TMyIniFile ini(home.File("main.ini"), kIniRead);
  TAyanamsa current;
  std::vector<std::unique_ptr<TAyanamsa>> list;
  // The unreadable first line is skipped, and "zwei " matches "Zwei" once trimmed and compared
  // without case, so the earlier entry stays. Three entries remain.
  ExchangeAyanamsaList(ini, kIniRead, "Ayanamsa", current, &list);
  EXPECT_EQ(current.GetName(), "Zwei");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]->GetName(), "Drei");
  EXPECT_EQ(list[2]->DefaultFlag, 0);  // the second flag is cleared

  // Written back through the list, the section holds the list.
  list.erase(list.begin());
  // Writing replaces the whole section: the erased entry and the lines dropped on reading are
  // gone.
  ExchangeAyanamsaList(ini, kIniWrite, "Ayanamsa", current, &list);
  EXPECT_EQ(ini.ReadSectionValues("Ayanamsa"),
            (std::vector<std::string>{"Zwei=21°,1900,50\",1", "Drei=23°,1900,50\",0"}));
  ExchangeAyanamsaList(ini, kIniWrite, "Ayanamsa", current, nullptr);  // no list: no change
  EXPECT_EQ(ini.ReadSection("Ayanamsa").size(), 2u);
}

TEST(AyanamsaListTest, WithoutAFlagTheFirstLineIsCurrentWhenValid)
{
  TempHome home;
  WriteBytes(home.File("a.ini"), "[Ayanamsa]\nErste=20,1900,50\"\nZweite=21,1900,50\"\n");
  WriteBytes(home.File("b.ini"), "[Ayanamsa]\nKaputt=x\nZweite=21,1900,50\"\n");
  TAyanamsa current;
  TMyIniFile a(home.File("a.ini"), kIniRead);
  ExchangeAyanamsaList(a, kIniRead, "Ayanamsa", current, nullptr);
  EXPECT_EQ(current.GetName(), "Erste");
  TAyanamsa untouched;
  TMyIniFile b(home.File("b.ini"), kIniRead);
  // The first line is bad and no flag is set, so the valid second line isn't tried and the current
  // entry keeps its default.
  ExchangeAyanamsaList(b, kIniRead, "Ayanamsa", untouched, nullptr);
  EXPECT_EQ(untouched.GetName(), "Standard");
}

}  // namespace
