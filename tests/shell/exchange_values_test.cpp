// Values that files of other programs hold are read as written or named,
// never changed in silence: a date the calendar lacks is charted as the day
// it counts to and named after the opening, an event's zone counts for every
// kind, a comma that a value line cannot hold is named at the store. Births
// of unknown time in data files and places without a zone are read as they
// are.
#include "chart/graf_form.h"
#include "tests/shell/chart_window_fixture.h"
#include "tests/shell/exchange_roads_fixture.h"
#include "calc/astro/house_systems.h"
#include "calc/kinds/kind_factory.h"
#include "core/time_value.h"
#include "data/place_db.h"
#include "data/ui/data_entry_dialog.h"

#include <QAction>
#include <QListView>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <random>
#include <set>

namespace {

// --- the calendar, counted by hand ----------------------------------------------

// Years as the historical count has them: no year 0, -1 is the year before 1.
int AstronomicalYear(int year) { return year < 0 ? year + 1 : year; }

bool LeapYear(int year, bool julian)
{
  const int a = AstronomicalYear(year);
  const int r4 = ((a % 4) + 4) % 4;
  if (julian) return r4 == 0;
  return r4 == 0 && (a % 100 != 0 || a % 400 == 0);
}

int MonthLength(int month, int year, bool julian)
{
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year, julian) ? 29 : kDays[month - 1];
}

// Julian day at 0h of the first of a month, counted month by month from
// 1 January 2000 (2451544.5 Gregorian, 13 days later in the Julian calendar).
double FirstOfMonth(int month, int year, bool julian)
{
  double jd = julian ? 2451557.5 : 2451544.5;
  int y = 2000, m = 1;
  const auto before = [&] { return y < year || (y == year && m < month); };
  while (before()) {
    jd += MonthLength(m, y, julian);
    if (++m == 13) {
      m = 1;
      y = y == -1 ? 1 : y + 1;
    }
  }
  while (y > year || (y == year && m > month)) {
    if (--m == 0) {
      m = 12;
      y = y == 1 ? -1 : y - 1;
    }
    jd -= MonthLength(m, y, julian);
  }
  return jd;
}

struct TDay {
  int day, month, year;
  bool operator==(const TDay&) const = default;
};

// The day a written date counts to in its calendar: the year 0 is the year
// before 1, a day past the end of its month runs on into the next.
TDay CountedDay(int day, int month, int year, bool julian)
{
  if (year == 0) year = -1;
  const int length = MonthLength(month, year, julian);
  if (day <= length) return {day, month, year};
  if (month == 12) return {day - length, 1, year == -1 ? 1 : year + 1};
  return {day - length, month + 1, year};
}

std::string DateText(const TDay& d)
{
  return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

class ExchangeValuesTest : public ExchangeRoadsTest {
protected:
  // The records written as another program writes them (one empty line
  // after each), opened through "Öffnen".
  IFileWindow* OpenRecords(const std::string& name, const std::vector<std::string>& records)
  {
    std::string text;
    for (const std::string& r : records) text += r + "\r\n\r\n";
    WriteBytes(Home.File(name), text);
    IFileWindow* file = OpenFile(Home.File(name));
    EXPECT_TRUE(file && file->Datei() && file->Datei()->Count() == static_cast<int>(records.size()));
    return file;
  }

  // The horoscope of entry n as the file window hands it to a chart.
  std::unique_ptr<THorBasis> EntryHoroscope(IFileWindow* file, int n)
  {
    std::unique_ptr<THorBasis> h;
    file->Datei()->LoadHoroscope(n, h);
    return h;
  }

  // The chart the user opens of entry n: the horoscope of its window.
  TGrafForm* ChartOf(IFileWindow* file, int n)
  {
    ClickRow(file, n);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  }
};

}  // namespace

// Dates over the whole calendar, seeded, with and without a calendar letter,
// among them the year 0, 29 February of century years, the 31st of short
// months: a date the calendar has is charted as written; one it lacks is
// charted as the day it counts to, shows that day, and the message after
// the opening names exactly those records with both dates. The moments are
// counted by hand, month by month.
TEST_F(ExchangeValuesTest, DatesTheCalendarLacksAreChartedAsTheDayTheyCountToAndNamed)
{
  std::mt19937 random(104004);
  const int kSpecialYears[] = {0, -1, 1, 1900, 2000, 2100, 1700, 1582, -5, 4, 1500, 1600};
  struct TCase {
    int day, month, year;
    char letter;  // 0, 'j' or 'g'
  };
  std::vector<TCase> cases = {{29, 2, 1900, 0}, {1, 1, 0, 0}, {29, 2, 1900, 'j'}, {31, 4, 2024, 0},
                              {30, 2, 2000, 0}, {29, 2, 2000, 0}, {31, 12, 0, 0}, {15, 7, 1980, 0}};
  for (int i = 0; i < 160; ++i) {
    TCase c;
    c.day = std::uniform_int_distribution<int>(26, 31)(random);
    c.month = std::uniform_int_distribution<int>(1, 12)(random);
    c.year = i % 3 == 0 ? kSpecialYears[std::uniform_int_distribution<int>(0, 11)(random)]
                        : std::uniform_int_distribution<int>(-3000, 3000)(random);
    // A year of two digits is one of the 1900s.
    if (c.year >= 10 && c.year <= 99) c.year += 1000;
    const int letter = std::uniform_int_distribution<int>(0, 2)(random);
    c.letter = letter == 0 ? 0 : letter == 1 ? 'j' : 'g';
    cases.push_back(c);
  }
  std::vector<std::string> records;
  for (size_t n = 0; n < cases.size(); ++n) {
    const TCase& c = cases[n];
    std::string date = std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year);
    if (c.letter) date += c.letter;
    records.push_back("#A93:T" + std::to_string(n) + ",R,*," + date + ",18:00,Berlin,D\r\n#B93:*,52n31,13e24,0hE00,0");
  }
  IFileWindow* file = OpenRecords("kalender.aaf", records);
  ASSERT_NE(file, nullptr);

  std::string named;
  std::vector<TDay> shown;
  std::vector<double> moments;
  for (size_t n = 0; n < cases.size(); ++n) {
    const TCase& c = cases[n];
    const bool julian =
        c.letter == 'j' || (c.letter == 0 && (c.year < 1582 || (c.year == 1582 && (c.month < 10 || (c.month == 10 && c.day < 15)))));
    const TDay day = CountedDay(c.day, c.month, c.year, julian);
    shown.push_back(day);
    moments.push_back(FirstOfMonth(day.month, day.year, julian) + day.day - 1 + 18 / 24.0);
    if (day != TDay{c.day, c.month, c.year}) {
      std::string written = std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year);
      if (c.letter) written += c.letter;
      named += "\n" + std::to_string(n) + ": R T" + std::to_string(n) + ": " + written + " \u2013 " + DateText(day);
    }
  }
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Bei diesen Horoskopen der Datei kalender.aaf steht ein Datum, das es im Kalender nicht gibt; es gilt "
            "der Tag, auf den es fällt:" + named);
  Dialogs->Messages.clear();

  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(records[n]);
    std::unique_ptr<THorBasis> h = EntryHoroscope(file, static_cast<int>(n));
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), moments[n], 1e-7);
    const TCivilDate date = DecodeDateCode(h->GetTime().GetDateCode());
    EXPECT_EQ(DateText({date.Day, date.Month, date.Year}), DateText(shown[n]));
  }
  // The chart shows the day it is computed for: 29.2.1900 as 1 March, the
  // year 0 as the year before 1.
  for (int n : {0, 1}) {
    SCOPED_TRACE(records[n]);
    TGrafForm* chart = ChartOf(file, n);
    ASSERT_TRUE(chart && chart->GetChartHoroscope(0));
    EXPECT_EQ(chart->GetChartHoroscope(0)->GetTime().GetDateText(4), n == 0 ? " 1. 3.1900" : " 1. 1.  -1");
    chart->close();
    QApplication::processEvents();
  }
}

// The event of every derived kind in an exchange record that gives its
// clock time and zone but no Julian day: the event stands at the clock time
// in that zone, with the hour of summer time where the record says so, for
// every kind word and seeded dates, times and zones east and west.
TEST_F(ExchangeValuesTest, EveryDerivedKindReadsItsEventInTheZoneItsRecordGives)
{
  const char* const kWords[] = {"SO", "LU", "SD", "PR", "TT", "GD", "TR", "SB", "MB", "PS",
                                "PN", "MU", "LN", "TH", "TRSO", "PR-Regiomontan", "PR-Placidus",
                                "PR-Campanus", "PR-Alcabitius"};
  std::mt19937 random(104104);
  std::vector<std::string> records;
  std::vector<double> moments;
  std::vector<int> kinds;
  for (int round = 0; round < 3; ++round) {
    for (const char* word : kWords) {
      const int day = std::uniform_int_distribution<int>(1, 28)(random);
      const int month = std::uniform_int_distribution<int>(1, 12)(random);
      const int year = std::uniform_int_distribution<int>(1990, 2030)(random);
      const int hour = std::uniform_int_distribution<int>(0, 23)(random);
      const int minute = std::uniform_int_distribution<int>(0, 59)(random);
      const int zoneHours = std::uniform_int_distribution<int>(-11, 13)(random);
      const int zoneMinutes = std::uniform_int_distribution<int>(0, 1)(random) * 30;
      const int summer = std::uniform_int_distribution<int>(0, 1)(random);
      const double east = zoneHours < 0 ? zoneHours - zoneMinutes / 60.0 : zoneHours + zoneMinutes / 60.0;
      char zone[16];
      std::snprintf(zone, sizeof zone, "%dh%c%02d", std::abs(zoneHours), zoneHours < 0 ? 'W' : 'E', zoneMinutes);
      char clock[8];
      std::snprintf(clock, sizeof clock, "%d:%02d", hour, minute);
      const std::string date = std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
      records.push_back(std::string("#A93:Kind,") + word +
                        ",*,14.3.1975,6:10,Berlin,D\r\n#B93:2442485.71528,52n31,13e24,1hE00,0\r\n"
                        "#INFO_DALVOS:SUB=1\r\n#SUB1_" + word + ":^,^,*," + date + "," + clock +
                        ",^,^\r\n#B93:*,52n31,13e24," + zone + "," + std::to_string(summer));
      moments.push_back(FirstOfMonth(month, year, false) + day - 1 + (hour + minute / 60.0 - east - summer) / 24.0);
    }
  }
  IFileWindow* file = OpenRecords("ereignisse.aaf", records);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  Dialogs->Messages.clear();
  std::set<int> kindsSeen;
  for (size_t n = 0; n < records.size(); ++n) {
    SCOPED_TRACE(records[n]);
    std::unique_ptr<THorBasis> h = EntryHoroscope(file, static_cast<int>(n));
    ASSERT_NE(h, nullptr);
    kindsSeen.insert(h->GetKind());
    EXPECT_NEAR(h->GetTime().GetJulianDay(), moments[n], 0.5 / 86400)
        << "kind " << h->GetKind() << ", hours off: " << (h->GetTime().GetJulianDay() - moments[n]) * 24;
  }
  EXPECT_EQ(kindsSeen.size(), std::size(kWords));
  // The chart of the secondary progression, as the user opens it.
  TGrafForm* chart = ChartOf(file, 2);
  ASSERT_TRUE(chart && chart->GetChartHoroscope(0));
  EXPECT_EQ(chart->GetChartHoroscope(0)->GetKind(), 6);
  EXPECT_NEAR(chart->GetChartHoroscope(0)->GetTime().GetJulianDay(), moments[2], 0.5 / 86400);
  chart->close();
  QApplication::processEvents();
}

namespace {

// Persons of a data file another program wrote, with commas in the values
// that an exchange file keeps in its value lines.
struct TCommaCase {
  const char* first;
  const char* surname;
  const char* place;
  const char* country;
  const char* code;
  const char* named;  // the line of the message; empty when it takes every value whole
};

const TCommaCase kCommaCases[] = {
    {"Anna, Maria", "Meier", "Berlin", "D", "", "Anna, Maria Meier (Anna; Maria)"},
    {"Bert", "Huber, geb. Roth", "Wien", "A", "", "Bert Huber, geb. Roth (Huber; geb. Roth)"},
    {"Cora", "Lang", "Frankfurt, Main", "D", "", "Cora Lang (Frankfurt; Main)"},
    {"Dora", "Klein", "Bern", "C,H", "", "Dora Klein (C;H)"},
    {"Emil", "Stein", "Basel", "CH", "a,b", "Emil Stein (a;b)"},
    {"Fritz, Karl", "Groß, Klein", "Halle", "D", "", "Fritz, Karl Groß, Klein (Groß; Klein / Fritz; Karl)"},
    {"Gerda", "Ohne", "Köln", "D", "x;y", ""},
};

}  // namespace

// A data file of persons whose names, places, countries and index codes
// hold commas, taken into an exchange file by "Speichern unter" and by
// "Markierte kopieren": one warning names each person whose values stand
// there with ";", and the exchange file opened afresh shows them so; the
// other values stay as written.
TEST_F(ExchangeValuesTest, CommasAnExchangeFileCannotHoldAreNamedAtTheStore)
{
  const std::string source = Home.File("fremd.DAT");
  {
    std::unique_ptr<CHorDatei> written = OpenHorDatei(source, 1);
    ASSERT_NE(written, nullptr);
    for (const TCommaCase& c : kCommaCases) {
      std::unique_ptr<THorBasis> h = Person(c.first, c.surname);
      h->GetOrt().SetName(c.place);
      h->GetOrt().CountryCode = c.country;
      h->SetCode(1, c.code);
      ASSERT_TRUE(written->Append(*h));
    }
    ASSERT_EQ(written->QuerySave(true), 1);
  }
  const int count = static_cast<int>(std::size(kCommaCases));
  std::string expected;
  for (const TCommaCase& c : kCommaCases)
    if (*c.named) expected += std::string("\n") + c.named;
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "Markierte kopieren" : "Speichern unter");
    const std::string name = copy ? "kopie.aaf" : "gesichert.aaf";
    const std::string target = Home.File(name);
    IFileWindow* file = OpenFile(source);
    ASSERT_TRUE(file && file->Datei() && file->Datei()->Count() == count);
    Dialogs->Messages.clear();
    if (copy)
      CopyMarkedInto(file, static_cast<size_t>(count), target);
    else
      SaveFileAs(file, target);
    std::vector<std::string> warned;
    for (const TMessageLayout& m : Dialogs->Messages)
      if (m.Message.find("Komma") != std::string::npos) warned.push_back(m.Message);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0], "Die Datei " + name + " kann kein Komma in Namen, Orten, Ländern und Kennungen aufnehmen; "
                         "bei diesen Horoskopen steht dort ein Semikolon:" + expected);
    Dialogs->Messages.clear();

    IFileWindow* stored = OpenFile(target);
    ASSERT_TRUE(stored && stored->Datei() && stored->Datei()->Count() == count);
    const auto semicolons = [](std::string text) {
      std::replace(text.begin(), text.end(), ',', ';');
      return text;
    };
    for (int n = 0; n < count; ++n) {
      const TCommaCase& c = kCommaCases[n];
      SCOPED_TRACE(c.surname);
      std::unique_ptr<THorBasis> h = EntryHoroscope(stored, n);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->GetVorname(), semicolons(c.first));
      EXPECT_EQ(h->GetNachname(), semicolons(c.surname));
      EXPECT_EQ(h->GetOrt().GetName(), semicolons(c.place));
      EXPECT_EQ(h->GetOrt().CountryCode, semicolons(c.country));
      EXPECT_EQ(h->GetCode(1), semicolons(c.code));
    }
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  }
}

// A birth of unknown time that a data file keeps (noon in local mean time,
// without houses) is shown as unknown: the entry dialog of Horoskop → Radix…
// gives "*" as its time. Births at noon in local mean time with houses, at
// noon in a zone without houses, and at another hour in local mean time
// without houses are births of that time, and the dialog shows it.
TEST_F(ExchangeValuesTest, ABirthOfUnknownTimeInADataFileIsShownUnknownAndANoonBirthKnown)
{
  struct TCase {
    const char* surname;
    bool unknown;
    const char* zone;
    double hour;
    int houses;
    const char* shown;
  };
  const TCase cases[] = {
      {"Unbekannt", true, "MEZ", 9.5, hsPlacidus, "*"},
      {"MittagOrtszeit", false, "LMT", 12.0, hsPlacidus, "12:00:00"},
      {"MittagZone", false, "MEZ", 12.0, hsOhneHaeuser, "12:00:00"},
      {"HalbeOhneHaeuser", false, "LMT", 12.5, hsOhneHaeuser, "12:30:00"},
  };
  const std::string path = Home.File("zeiten.DAT");
  {
    std::unique_ptr<CHorDatei> written = OpenHorDatei(path, 1);
    ASSERT_NE(written, nullptr);
    for (const TCase& c : cases) {
      std::unique_ptr<THorBasis> h = Person("Eva", c.surname);
      h->GetOrt().SetName("Wien");
      CEphTime& time = h->GetTime();
      time.SetLMTLongitude(h->GetOrt().GetLongitude());
      time.SetZoneName(c.zone);
      if (std::string(c.zone) == "MEZ") time.SetZoneOffset(-1.0);
      time.SetLocalHour(c.hour);
      time.SetTimeUnknown(c.unknown);
      h->SetHouseSystem(c.houses);
      ASSERT_TRUE(written->Append(*h));
    }
    ASSERT_EQ(written->QuerySave(true), 1);
  }
  IFileWindow* file = OpenFile(path);
  ASSERT_TRUE(file && file->Datei() && file->Datei()->Count() == static_cast<int>(std::size(cases)));
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].surname);
    std::string shown;
    Dialogs->DialogHandlers["TdlgEingabe"] = [&shown](QObject* object) {
      auto* d = qobject_cast<TdlgEingabe*>(object);
      if (d) shown = d->edZeit->text().toStdString();
      return int(erCancel);
    };
    ClickRow(file, static_cast<int>(n));
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
    Dialogs->DialogHandlers.clear();
    EXPECT_EQ(shown, cases[n].shown);
  }
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
}

// A record that names a place of the user's far from every atlas place,
// without coordinates, zone or Julian day: nobody knows the zone there, the
// clock time is read as Universal Time, and the message after the opening
// says so.
TEST_F(ExchangeValuesTest, ARecordAtAPlaceWithoutAZoneIsNamedAsReadInUniversalTime)
{
  {
    COrtSet places;
    COrt island;
    island.SetName("Atlantisinsel");
    island.SetLongitude(-40.0);
    island.SetLatitude(30.0);
    places.InsertUserPlace(island);
  }
  IFileWindow* file = OpenRecords("insel.aaf", {"#A93:Meer,Ina,*,15.7.1980,14:00,Atlantisinsel,\r\n#B93:*,*,*,*,*"});
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Für diese Horoskope der Datei insel.aaf ist keine Zeitzone bekannt (Koordinaten ohne Zone, kein Ort des "
            "Atlas in der Nähe); ihre Uhrzeit wird als Weltzeit gelesen:\n0: Ina Meer");
  Dialogs->Messages.clear();
  std::unique_ptr<THorBasis> h = EntryHoroscope(file, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->IsPlaceKnown());
  EXPECT_NEAR(h->GetOrt().GetLongitude(), -40.0, 1e-6);
  // 15 July 1980, 14:00 UT.
  EXPECT_NEAR(h->GetTime().GetJulianDay(), 2444436.0833333, 1e-6);
}

