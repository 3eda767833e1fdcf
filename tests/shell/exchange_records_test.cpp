// Exchange files that other programs wrote, opened as the user opens a file:
// each entry's chart stands at the moment and the place its record names,
// and the records that the program cannot place or whose day contradicts
// itself are named after the opening. A record beyond the ephemeris files
// keeps the points it cannot have left out through a data file and back.
#include "chart/graf_form.h"
#include "shell/file_dialog.h"
#include "tests/calc/astro/sphere_reference.h"
#include "tests/core/keep_picture.h"
#include "tests/shell/chart_window_fixture.h"
#include "tests/shell/exchange_roads_fixture.h"
#include "tests/data/zone_history_reference.h"
#include "tests/shell/year300_reference.h"
#include "calc/horoscope_exchange.h"
#include "calc/kinds/pairs.h"
#include "core/codepage.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/save_horoscope_dialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

namespace {

struct TMomentCase {
  const char* a93;
  const char* b93;
  double julianDay;  // Universal Time, from the record's clock time and zone by hand
  double longitude, latitude;
  double tolerance;  // of the coordinates: the atlas keeps arc minutes
};

class ExchangeRecordsTest : public ExchangeRoadsTest {
protected:

  // Writes the records as another program does (code page 850, one empty
  // line after each; or in the code that encode gives the text) and opens
  // the file through "Öffnen".
  using TEncode = std::function<std::string(const std::string&)>;
  IFileWindow* OpenExchangeFile(const std::string& name, const std::vector<std::string>& records,
                                const TEncode& encode = nullptr)
  {
    std::string text;
    for (const std::string& r : records) text += r + "\r\n\r\n";
    const std::string path = Home.File(name);
    WriteBytes(path, encode ? encode(text) : text);
    IFileWindow* file = OpenFile(path);
    EXPECT_TRUE(file && file->Datei() && file->Datei()->Count() == static_cast<int>(records.size()));
    return file;
  }

  // The one warning after opening, with the records of each of its three
  // sections: no place and no zone, no place, a contradicting day.
  void ExpectUnsettledMessage(const std::string& file, const std::string& noPlaceNoZone, const std::string& noPlace,
                              const std::string& dayContradicts)
  {
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_EQ(Dialogs->Messages[0].Message,
              "Für diese Horoskope der Datei " + file +
                  " ist weder ein Ort noch eine Zeitzone bekannt (keine Koordinaten, Ort nicht im Atlas, keine "
                  "Zone); sie werden ohne Ort und Häuser berechnet, und ihre Uhrzeit gilt als Weltzeit (UT):\n" +
                  noPlaceNoZone + "\n\nFür diese Horoskope der Datei " + file +
                  " ist kein Ort bekannt (keine Koordinaten, Ort nicht im Atlas); sie werden ohne Ort und Häuser "
                  "berechnet:\n" +
                  noPlace + "\n\nBei diesen Horoskopen der Datei " + file +
                  " passt der julianische Tag nicht zu Datum, Zeit und Zone; es gilt der julianische Tag:\n" +
                  dayContradicts);
    EXPECT_EQ(Dialogs->Messages[0].Type, mtWarning);
  }

  // The chart of entry n as the user opens it: the entry chosen in the list,
  // then "Horoskop" of the chart menu. A copy of the chart's horoscope; the
  // chart is closed again.
  std::unique_ptr<THorBasis> ChartOfEntry(IFileWindow* file, int n)
  {
    ClickRow(file, n);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    TGrafForm* chart = Chart();
    if (!chart || !chart->GetChartHoroscope(0)) return nullptr;
    std::unique_ptr<THorBasis> copy = MakeHoroscope(chart->GetChartHoroscope(0)->GetKind());
    copy->Assign(*chart->GetChartHoroscope(0));
    copy->SetStored(1);
    chart->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return copy;
  }

  // Each record of the table in one file, opened; each entry's chart at the
  // record's moment and place.
  void ExpectChartsAtTheirMoments(const std::string& name, const TMomentCase* cases, int count,
                                  const TEncode& encode = nullptr)
  {
    std::vector<std::string> records;
    for (int n = 0; n < count; ++n) records.push_back(std::string(cases[n].a93) + "\r\n" + cases[n].b93);
    IFileWindow* file = OpenExchangeFile(name, records, encode);
    ASSERT_NE(file, nullptr);
    for (int n = 0; n < count; ++n) {
      const TMomentCase& c = cases[n];
      SCOPED_TRACE(std::string(c.a93) + " " + c.b93);
      std::unique_ptr<THorBasis> h = ChartOfEntry(file, n);
      ASSERT_NE(h, nullptr);
      // Half a second: the Julian day of a record has five decimals.
      EXPECT_NEAR(h->GetTime().GetJulianDay(), c.julianDay, 0.5 / 86400)
          << "hours off: " << (h->GetTime().GetJulianDay() - c.julianDay) * 24;
      EXPECT_TRUE(h->IsPlaceKnown());
      EXPECT_NEAR(h->GetOrt().GetLongitude(), c.longitude, c.tolerance);
      EXPECT_NEAR(h->GetOrt().GetLatitude(), c.latitude, c.tolerance);
    }
  }
};


// Coordinates given: every zone spelling that exports and public examples
// use, west and east, with and without summer time, with and without the
// Julian day (which holds where both are given).
const TMomentCase kWithCoordinates[] = {
    {"#A93:West,Sommer,*,17.4.2024,8:00,New York,USA", "#B93:*,40n43,74w00,5W,1", 2460418.0, -74.0,
     40.0 + 43 / 60.0, 1e-9},
    {"#A93:Ost,Indien,*,1.1.2000,12:00,New Delhi,IND", "#B93:*,28N36:50,77E12:30,5:30E,0", 2451544.770833,
     77 + 12.5 / 60, 28 + 36 / 60.0 + 50 / 3600.0, 1e-9},
    {"#A93:West,Winter,*,15.1.1990,9:15,Boston,USA", "#B93:*,42N21:00,071W03:00,05hw00,0", 2447907.09375,
     -(71 + 3 / 60.0), 42.35, 1e-9},
    {"#A93:West,Stunden,*,4.7.1976,10:00,New York,USA", "#B93:*,40n43,74w00,5hw00,1", 2442964.083333, -74.0,
     40.0 + 43 / 60.0, 1e-9},
    {"#A93:Ost,Ortszeit,*,14.3.1879,11:30,Ulm,D", "#B93:*,48n24,10e00,0h40e,0", 2407422.951389, 10.0, 48.4, 1e-9},
    {"#A93:Ost,Sommer,*,15.7.1980,14:00,Berlin,D", "#B93:*,52n31,13e24,1hE00,1", 2444436.0, 13.4,
     52 + 31 / 60.0, 1e-9},
    {"#A93:West,Normal,*,15.1.2024,7:00,New York,USA", "#B93:*,40n43,74w00,5W,0", 2460325.0, -74.0,
     40.0 + 43 / 60.0, 1e-9},
    {"#A93:Tag,Gegeben,*,17.4.2024,8:00,New York,USA", "#B93:2460418.00000,40n43,74w00,5W,1", 2460418.0, -74.0,
     40.0 + 43 / 60.0, 1e-9},
    {"#A93:Tag,Vorrang,*,17.4.2024,8:00,New York,USA", "#B93:2460418.04167,40n43,74w00,5W,1", 2460418.04167, -74.0,
     40.0 + 43 / 60.0, 1e-9},
};

// No coordinates: the place comes from the atlas, whichever way the record
// writes its country (the atlas's own code, a two- or three-letter code, a
// code in brackets after the state, a state code with its name), and the
// zone in force there; a zone the record gives holds over the atlas's.
const TMomentCase kFromTheAtlas[] = {
    {"#A93:Test,NY,*,17.4.2024,8:00,New York,NY (US)", "#B93:*,*,*,*,*", 2460418.0, -74.006, 40.714, 1.0 / 60},
    {"#A93:Test,US,*,1.1.2000,6:00,Chicago,US", "#B93:*,*,*,*,*", 2451545.0, -87.650, 41.850, 1.0 / 60},
    {"#A93:Test,DE,*,15.7.1980,14:00,Berlin,DE", "#B93:*,*,*,*,*", 2444436.0, 13.411, 52.524, 1.0 / 60},
    {"#A93:Test,DEU,*,1.2.2000,10:00,M\x81nchen,DEU", "#B93:*,*,*,*,*", 2451575.875, 11.575, 48.137, 1.0 / 60},
    {"#A93:Test,AT,*,1.7.2010,12:00,Wien,AT", "#B93:*,*,*,*,*", 2455378.916667, 16.372, 48.208, 1.0 / 60},
    {"#A93:Test,FR,*,1.1.2000,0:30,Paris,FR", "#B93:*,*,*,*,*", 2451544.479167, 2.349, 48.853, 1.0 / 60},
    {"#A93:Test,UK,*,1.7.2000,12:00,London,UK", "#B93:*,*,*,*,*", 2451726.958333, -0.126, 51.509, 1.0 / 60},
    {"#A93:Test,USMA,*,15.1.1990,9:15,Boston,USMA-Massachusetts", "#B93:*,*,*,*,*", 2447907.09375, -71.060,
     42.358, 1.0 / 60},
    {"#A93:Test,Zone,*,17.4.2024,8:00,New York,USA", "#B93:*,*,*,5W,0", 2460418.041667, -74.006, 40.714, 1.0 / 60},
};

}  // namespace

// Records with coordinates: every zone spelling read as the offset it names,
// with the hour of summer time where the record says so.
TEST_F(ExchangeRecordsTest, ChartsOfForeignRecordsStandAtTheMomentTheRecordNames)
{
  ExpectChartsAtTheirMoments("mit_koordinaten.aaf", kWithCoordinates, int(std::size(kWithCoordinates)));
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
}

// Records without coordinates take place and zone from the atlas, whichever
// country convention the program that wrote them follows.
TEST_F(ExchangeRecordsTest, RecordsWithoutCoordinatesFindTheirPlaceInEveryCountryConvention)
{
  ExpectChartsAtTheirMoments("ohne_koordinaten.aaf", kFromTheAtlas, int(std::size(kFromTheAtlas)));
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
}

// Both tables as a program writes them that writes UTF-16, in either byte
// order behind its byte-order mark: every chart stands where its record
// says. The file opens write-protected and says so once; it keeps every
// byte.
TEST_F(ExchangeRecordsTest, RecordsOfUtf16FilesStandAtTheMomentTheRecordNames)
{
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    std::string written;
    const TEncode utf16 = [bigEndian, &written](const std::string& oem) {
      std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
      for (const char16_t unit : QString::fromStdString(Oem850ToUtf8(oem)).toStdU16String()) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
      }
      return written = out;
    };
    const struct {
      const char* name;
      const TMomentCase* cases;
      int count;
    } tables[] = {{"mit_koordinaten", kWithCoordinates, int(std::size(kWithCoordinates))},
                  {"ohne_koordinaten", kFromTheAtlas, int(std::size(kFromTheAtlas))}};
    for (const auto& table : tables) {
      SCOPED_TRACE(table.name);
      const std::string name = std::string(table.name) + (bigEndian ? "_be.aaf" : "_le.aaf");
      Dialogs->Messages.clear();
      ExpectChartsAtTheirMoments(name, table.cases, table.count, utf16);
      ASSERT_EQ(Dialogs->Messages.size(), 1u);
      KeepPicture(Dialogs->Messages[0], "utf16_read_only");
      EXPECT_NE(Dialogs->Messages[0].Message.find("schreibgeschützt"), std::string::npos)
          << Dialogs->Messages[0].Message;
      EXPECT_TRUE(ReadBytes(Home.File(name)) == written);
    }
  }
}

// Records that the program cannot settle are named once the file is open:
// those whose place neither the record nor the atlas gives (their charts
// have no place and so no houses, not 0° 0°), and those whose Julian day
// contradicts their own date, clock time and zone by days (it holds). A
// Julian day within a day of the record's date is no contradiction, nor is
// one whose record leaves the clock time and the zone open.
TEST_F(ExchangeRecordsTest, RecordsTheProgramCannotSettleAreNamedAfterOpening)
{
  IFileWindow* file = OpenExchangeFile(
      "fremd.aaf", {"#A93:Meier,Gut,*,15.1.2024,13:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0",
                    "#A93:Ort,Unbekannt,*,15.1.2024,13:00,Qxyzzyhausen,D\r\n#B93:*,*,*,*,*",
                    "#A93:Land,Falsch,*,17.4.2024,8:00,New York,ZZ\r\n#B93:*,*,*,5W,1",
                    "#A93:Tag,Widerspruch,*,17.4.2024,8:00,New York,USA\r\n#B93:2460428.00000,40n43,74w00,5W,1",
                    "#A93:Tag,Knapp,*,17.4.2024,8:00,New York,USA\r\n#B93:2460418.50000,40n43,74w00,5W,1",
                    "#A93:Zeit,Offen,*,17.4.2024,*,New York,USA\r\n#B93:2460418.90000,40n43,74w00,*,*"});
  ASSERT_NE(file, nullptr);
  ExpectUnsettledMessage("fremd.aaf", "1: Unbekannt Ort", "2: Falsch Land", "3: Widerspruch Tag");
  Dialogs->Messages.clear();

  struct TShown {
    int entry;
    bool placeKnown;
    double julianDay;
  };
  const TShown shown[] = {
      {0, true, 2460325.0},
      // No zone either: the clock time is all there is.
      {1, false, 2460325.041667},
      {2, false, 2460418.0},
      {3, true, 2460428.0},
  };
  for (const TShown& s : shown) {
    SCOPED_TRACE(s.entry);
    std::unique_ptr<THorBasis> h = ChartOfEntry(file, s.entry);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->IsPlaceKnown(), s.placeKnown);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), s.julianDay, 0.5 / 86400);
    THorBasis::ComputeIfDirty(h.get());
    EXPECT_EQ(h->Houses().HasCusps(), s.placeKnown);
  }
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty()) {
    ClickRow(file, 1);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    Main->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("exchange_record_without_place.png"));
  }
}

// A deleted record and faulty ones stand in the list as placeholders: the
// message after opening names none of them, whether the record had a place
// or a day that held (they are not charted from it). Nor does it name a
// record whose date does not read as contradicting its Julian day: there is
// no date to contradict. A solar return read from its sub-record is checked
// like any record: with a date that reads, its contradicting day is named.
TEST_F(ExchangeRecordsTest, TheMessageAfterOpeningNamesNoRecordItCannotRead)
{
  IFileWindow* file = OpenExchangeFile(
      "gemischt.aaf",
      {"#A93:Meier,Gut,*,15.1.2024,13:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0",
       // Deleted: its value text begins with "#".
       "#A93:#Weg,Ortlos,*,15.1.2024,13:00,Qxyzzyhausen,D\r\n#B93:*,*,*,*,*",
       "#A93:#Weg,Widerspruch,*,17.4.2024,8:00,New York,USA\r\n#B93:2460428.00000,40n43,74w00,5W,1",
       // Faulty: a data line of six values, a coordinate line of four, a
       // control character.
       "#A93:Kaputt,Ortlos,*,15.1.2024,13:00,Qxyzzyhausen\r\n#B93:*,*,*,*,*",
       "#A93:Kaputt,Widerspruch,*,17.4.2024,8:00,New York,USA\r\n#B93:2460428.00000,40n43,74w00,5W",
       "#A93:Kaputt\x01,Zeichen,*,15.1.2024,13:00,Qxyzzyhausen,D\r\n#B93:*,*,*,*,*",
       "#A93:Ort,Unbekannt,*,15.1.2024,13:00,Qxyzzyhausen,D\r\n#B93:*,*,*,*,*",
       "#A93:Land,Falsch,*,17.4.2024,8:00,New York,ZZ\r\n#B93:*,*,*,5W,1",
       "#A93:Tag,Widerspruch,*,17.4.2024,8:00,New York,USA\r\n#B93:2460428.00000,40n43,74w00,5W,1",
       // Solar returns of a birth on 17 April 1990, 8:00 EDT (JD 2447999.0):
       // the return of 2024 ten days off its date, and one whose date does
       // not read.
       "#A93:Solar,Lesbar,*,17.4.1990,8:00,New York,USA\r\n#B93:2447999.00000,40n43,74w00,5W,1\r\n"
       "#INFO_DALVOS:SUB=1\r\n#SUB1_SO:^,^,*,17.4.2024,8:00,^,^\r\n#B93:2460428.00000,40n43,74w00,5W,1",
       "#A93:Solar,Unlesbar,*,17.4.1990,8:00,New York,USA\r\n#B93:2447999.00000,40n43,74w00,5W,1\r\n"
       "#INFO_DALVOS:SUB=1\r\n#SUB1_SO:^,^,*,17.4.20x4,8:00,^,^\r\n#B93:2460428.00000,40n43,74w00,5W,1"});
  ASSERT_NE(file, nullptr);
  ExpectUnsettledMessage("gemischt.aaf", "6: Unbekannt Ort", "7: Falsch Land", "8: Widerspruch Tag\n9: Lesbar Solar");
}

// Dates of the Julian calendar after the Gregorian reform (Russia before
// 1918) go through a copy into another exchange file with their calendar
// letter: a program that reads the date alone would be twelve days off.
// The copy opens at the same moments, computed by hand from the Gregorian
// dates they are (18 May 1868, 13 January 1900).
TEST_F(ExchangeRecordsTest, JulianDatesKeepTheirCalendarLetterThroughACopy)
{
  IFileWindow* source =
      OpenExchangeFile("russland.aaf", {"#A93:Romanow,Nikolai,*,6.5.1868j,12:00,Sankt-Peterburg,RUS\r\n"
                                        "#B93:*,59n56,30e18,2:01E,0",
                                        "#A93:Test,Julianisch,*,1.1.1900j,10:00,Moskau,RUS\r\n"
                                        "#B93:*,55n45,37e35,2:30E,0"});
  ASSERT_NE(source, nullptr);
  const double moments[] = {2403470.915972, 2415032.8125};
  const std::string target = Home.File("kopie.aaf");
  Dialogs->DialogHandlers["HorOpenDialog"] = [this, target](QObject*) {
    Main->OpenDialog()->FileName = QString::fromStdString(target);
    return 1;
  };
  // "Markierte kopieren" of each entry: a new file, then appended to it;
  // the originals stay, and the copy is opened after the second.
  for (int n = 0; n < 2; ++n) {
    ClickRow(source, n);
    Dialogs->Answers = {mrYes, mrNo, n == 1 ? mrYes : mrNo};
    auto* list = source->MdiWindow()->findChild<QListView*>("lbDaten");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F4, Qt::ShiftModifier);
    QApplication::processEvents();
  }
  EXPECT_EQ(Dialogs->Unanswered, 0);
  Dialogs->Messages.clear();
  const std::string copied = ReadBytes(target);
  EXPECT_NE(copied.find(" 6. 5.1868j,"), std::string::npos) << copied;
  EXPECT_NE(copied.find(" 1. 1.1900j,"), std::string::npos) << copied;

  auto* file = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_TRUE(file && file->Datei());
  EXPECT_EQ(file->Datei()->GetFileName(), target);
  const auto expectMoments = [&](IFileWindow* opened) {
    ASSERT_EQ(opened->Datei()->Count(), 2);
    for (int n = 0; n < 2; ++n) {
      SCOPED_TRACE(n);
      std::unique_ptr<THorBasis> h = ChartOfEntry(opened, n);
      ASSERT_NE(h, nullptr);
      EXPECT_NEAR(h->GetTime().GetJulianDay(), moments[n], 0.5 / 86400)
          << "days off: " << h->GetTime().GetJulianDay() - moments[n];
    }
  };
  expectMoments(file);

  // The copy as a program reads it that goes by date, clock time and zone
  // alone: without the Julian days.
  std::string byDate = copied;
  for (size_t at = byDate.find("#B93:"); at != std::string::npos; at = byDate.find("#B93:", at + 1))
    byDate.replace(at + 5, byDate.find(',', at) - at - 5, "*");
  std::vector<std::string> records;
  for (size_t at = 0, end; (end = byDate.find("\r\n\r\n", at)) != std::string::npos; at = end + 4)
    records.push_back(byDate.substr(at, end - at));
  IFileWindow* dated = OpenExchangeFile("nach_datum.aaf", records);
  ASSERT_NE(dated, nullptr);
  expectMoments(dated);
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
}

namespace {

// A record in the shape another program writes, and where its clock time was
// kept: the zone database's zone of that place, or the offset the record
// names itself (seconds east of Greenwich).
struct TZoneCase {
  const char* a93;
  const char* more;  // the coordinate line and what follows it
  const char* ianaId;
  int givenEast;     // kNoZone: the record gives none
  int year, month, day, hour, minute;
};
constexpr int kNoZone = -100000;

// Coordinates without a zone (read in the zone of the place then, known by
// its name near them or by the coordinates alone), no coordinates at all
// (place and zone from the atlas), zones with and without a name; places east
// and west of Greenwich, north and south, summer and winter, and the hours
// that the clocks showed twice or skipped, which are read in the zone in
// force before the change on either side of Greenwich.
const TZoneCase kZoneCases[] = {
    {"#A93:Berlin,Sommer,*,15.7.1980,14:00,Berlin,D", "#B93:*,52n31,13e24,*,*", "Europe/Berlin", kNoZone, 1980, 7, 15, 14, 0},
    {"#A93:Berlin,Winter,*,15.1.1980,14:00,Berlin,D", "#B93:*,52n31,13e24,*,*", "Europe/Berlin", kNoZone, 1980, 1, 15, 14, 0},
    {"#A93:NewYork,Sommer,*,4.7.1976,10:00,New York,USA", "#B93:*,40n43,74w00,*,*", "America/New_York", kNoZone, 1976, 7, 4, 10, 0},
    {"#A93:Sydney,Sommer,*,15.1.2000,12:00,Sydney,AUS", "#B93:*,33s52,151e13,*,*", "Australia/Sydney", kNoZone, 2000, 1, 15, 12, 0},
    {"#A93:Kalkutta,Neujahr,*,1.1.2000,12:00,Kolkata,IND", "#B93:*,22n34,88e22,*,*", "Asia/Kolkata", kNoZone, 2000, 1, 1, 12, 0},
    {"#A93:Dorf,Unbekannt,*,15.7.1990,9:00,Hinterzwieselhofen,D", "#B93:*,48n10,11e32,*,*", "Europe/Berlin", kNoZone, 1990, 7, 15, 9, 0},
    {"#A93:Zweimal,Ost,*,28.10.2001,2:30,M\x81nchen,D", "#B93:*,48n08,11e35,*,*", "Europe/Berlin", kNoZone, 2001, 10, 28, 2, 30},
    {"#A93:Zweimal,West,*,28.10.2001,1:30,New York,USA", "#B93:*,40n43,74w00,*,*", "America/New_York", kNoZone, 2001, 10, 28, 1, 30},
    {"#A93:Ausgelassen,Ost,*,25.3.2001,2:30,Berlin,D", "#B93:*,52n31,13e24,*,*", "Europe/Berlin", kNoZone, 2001, 3, 25, 2, 30},
    {"#A93:Ausgelassen,West,*,1.4.2001,2:30,New York,USA", "#B93:*,40n43,74w00,*,*", "America/New_York", kNoZone, 2001, 4, 1, 2, 30},
    {"#A93:Zweimal,Atlas,*,28.10.2001,2:30,M\x81nchen,D", "#B93:*,*,*,*,*", "Europe/Berlin", kNoZone, 2001, 10, 28, 2, 30},
    {"#A93:Zone,Benannt,*,15.1.1990,8:00,Berlin,D", "#B93:*,52n31,13e24,1hE00,0\r\n#ZNAM:CET", nullptr, 3600, 1990, 1, 15, 8, 0},
    {"#A93:Zone,Namenlos,*,15.7.1990,8:00,Berlin,D", "#B93:*,52n31,13e24,1hE00,1", nullptr, 7200, 1990, 7, 15, 8, 0},
    {"#A93:Zone,Westlich,*,15.1.1990,8:00,Chicago,USA", "#B93:*,41n51,87w39,6hW00,0", nullptr, -21600, 1990, 1, 15, 8, 0},
    {"#A93:Meer,Mitte,*,15.7.1980,14:00,Atlantik,", "#B93:*,30n00,40w00,*,*", nullptr, kNoZone, 1980, 7, 15, 14, 0},
    // Zones whose offsets hold seconds: Amsterdam time (+0:19:32, in summer
    // +1:19:32), Dublin mean time (-0:25:21), Moscow's of 1918 and 1919.
    {"#A93:Rotterdam,Winter,*,15.1.1925,14:00,Rotterdam,NL", "#B93:*,*,*,*,*", "Europe/Amsterdam", kNoZone, 1925, 1, 15, 14, 0},
    {"#A93:Utrecht,Sommer,*,15.7.1936,9:30,Utrecht,NL", "#B93:*,52n05,5e07,*,*", "Europe/Amsterdam", kNoZone, 1936, 7, 15, 9, 30},
    {"#A93:Dublin,Sommer,*,1.6.1910,10:00,Dublin,IRL", "#B93:*,53n20,6w15,*,*", "Europe/Dublin", kNoZone, 1910, 6, 1, 10, 0},
    {"#A93:Moskau,Mai,*,15.5.1919,12:00,Moskau,RUS", "#B93:*,*,*,*,*", "Europe/Moscow", kNoZone, 1919, 5, 15, 12, 0},
    {"#A93:Moskau,Maerz,*,1.3.1918,8:00,Moskau,RUS", "#B93:*,55n45,37e37,*,*", "Europe/Moscow", kNoZone, 1918, 3, 1, 8, 0},
};

}  // namespace

// Each record opens at the moment its clock time names where it was kept,
// by the system's zone database; a record whose clock time the clocks showed
// twice or skipped, and one whose zone nobody knows (read as Universal Time),
// is named after the opening, and that one is written back without a zone
// instead of with Greenwich's.
TEST_F(ExchangeRecordsTest, RecordsOfOtherProgramsOpenAtTheMomentTheirClockTimeNamesThere)
{
  std::vector<std::string> records;
  for (const TZoneCase& c : kZoneCases) records.push_back(std::string(c.a93) + "\r\n" + c.more);
  IFileWindow* file = OpenExchangeFile("zonen.aaf", records);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Für diese Horoskope der Datei zonen.aaf ist keine Zeitzone bekannt (Koordinaten ohne Zone, kein Ort "
            "des Atlas in der Nähe); ihre Uhrzeit wird als Weltzeit gelesen:\n"
            "14: Mitte Meer\n\n"
            "Bei diesen Horoskopen der Datei zonen.aaf gab es die Uhrzeit am Ort wegen einer Zeitumstellung zweimal "
            "oder gar nicht; es gilt die Zeitzone vor der Umstellung:\n"
            "6: Ost Zweimal\n"
            "7: West Zweimal\n"
            "8: Ost Ausgelassen\n"
            "9: West Ausgelassen\n"
            "10: Atlas Zweimal");
  Dialogs->Messages.clear();

  for (size_t n = 0; n < std::size(kZoneCases); ++n) {
    const TZoneCase& c = kZoneCases[n];
    SCOPED_TRACE(std::string(c.a93) + " " + c.more);
    std::unique_ptr<THorBasis> h = ChartOfEntry(file, static_cast<int>(n));
    ASSERT_NE(h, nullptr);
    const int64_t clock = ClockSeconds(c.year, c.month, c.day, c.hour, c.minute);
    int east = c.givenEast == kNoZone ? 0 : c.givenEast;
    if (c.ianaId) {
      const std::vector<int> offsets = TZoneHistoryReference(c.ianaId, h->GetOrt().GetLongitude()).Offsets(clock);
      ASSERT_FALSE(offsets.empty());
      east = offsets.front();
    }
    EXPECT_NEAR(h->GetTime().GetJulianDay(), JulianDayOfUnixSeconds(clock - east), 0.5 / 86400)
        << "hours off: " << (h->GetTime().GetJulianDay() - JulianDayOfUnixSeconds(clock - east)) * 24;
    EXPECT_TRUE(h->IsPlaceKnown());
    if (c.ianaId == nullptr && c.givenEast == kNoZone) {
      std::unique_ptr<TChunkHead> written;
      h->StoreToAaf(written);
      ASSERT_NE(written, nullptr);
      const TChunk* b93 = written->Next();
      ASSERT_NE(b93, nullptr);
      EXPECT_EQ(b93->GetValue(1), "*");
      EXPECT_EQ(b93->GetValue(4), "*");
    }
  }
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
}

// Dates and clock times as other programs write them. A date with slashes
// reads day first ("13/4/1980" can only be 13 April); where day and month
// could change places ("7/4/1980", 4 July to a program of the United States)
// it is read so as well, and the record is named after the opening with both
// readings. A clock time with 60 or more minutes or seconds is no clock time
// ("14:75" is no quarter past three): the record is faulty, as "25:10" is.
TEST_F(ExchangeRecordsTest, SlashDatesReadDayFirstAndAClockPastItsMinutesIsFaulty)
{
  const char* const kCoordinates = "\r\n#B93:*,52n31,13e24,*,*";
  IFileWindow* file = OpenExchangeFile(
      "datum.aaf", {std::string("#A93:Zweideutig,Anna,*,7/4/1980,14:00,Berlin,D") + kCoordinates,
                    std::string("#A93:Eindeutig,Bert,*,13/4/1980,14:00,Berlin,D") + kCoordinates,
                    std::string("#A93:Gleich,Cora,*,5/5/1980,14:00,Berlin,D") + kCoordinates,
                    std::string("#A93:Kurz,Dirk,*,3/11/80,9:15,Berlin,D") + kCoordinates,
                    std::string("#A93:Minuten,Emil,*,15.7.1980,14:75,Berlin,D") + kCoordinates,
                    std::string("#A93:Sekunden,Frida,*,15.7.1980,14:10:60,Berlin,D") + kCoordinates,
                    std::string("#A93:Stunden,Gert,*,15.7.1980,25:10,Berlin,D") + kCoordinates});
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Bei diesen Horoskopen der Datei datum.aaf lässt sich das Datum mit Schrägstrichen als Tag/Monat und "
            "als Monat/Tag lesen; es gilt Tag/Monat:\n"
            "0: Anna Zweideutig: 7/4/1980 \u2013 7.4.1980, nicht 4.7.1980\n"
            "3: Dirk Kurz: 3/11/80 \u2013 3.11.1980, nicht 11.3.1980");
  Dialogs->Messages.clear();

  // The dates read day first, the clock time in Berlin's zone then (the
  // zone database's), to the second.
  const TZoneHistoryReference berlin("Europe/Berlin", 13.4);
  const struct {
    int n, day, month, hour, minute;
  } kRead[] = {{0, 7, 4, 14, 0}, {1, 13, 4, 14, 0}, {2, 5, 5, 14, 0}, {3, 3, 11, 9, 15}};
  for (const auto& r : kRead) {
    SCOPED_TRACE(r.n);
    std::unique_ptr<THorBasis> h = ChartOfEntry(file, r.n);
    ASSERT_NE(h, nullptr);
    const int64_t clock = ClockSeconds(1980, r.month, r.day, r.hour, r.minute);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), JulianDayOfUnixSeconds(clock - berlin.OffsetAt(clock - 3600)), 0.5 / 86400);
  }
  // The faulty records stand in the list as such.
  for (int n = 4; n <= 6; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(file->Datei()->GetFullName(n), "FEHLERHAFTER DATENSATZ");
    EXPECT_TRUE(file->Datei()->TestState(n, hsFaulty));
  }
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
}

namespace {

// A longitude as the position lines of exchange files write it: degrees, the
// sign in two letters, minutes and perhaps ":" and seconds ("10Ar00",
// "08Cn53:23").
std::optional<double> LposLongitude(const std::string& text)
{
  static const std::string kSigns = "ArTaGeCnLeViLiScSgCpAqPi";
  int degrees = 0, minutes = 0, seconds = 0;
  char sign[3] = {};
  const int read = std::sscanf(text.c_str(), "%d%2[A-Za-z]%d:%d", &degrees, sign, &minutes, &seconds);
  const size_t at = kSigns.find(sign);
  if (read < 3 || std::strlen(sign) != 2 || at == std::string::npos || at % 2 != 0) return std::nullopt;
  return static_cast<double>(at / 2 * 30) + degrees + minutes / 60.0 + seconds / 3600.0;
}

}  // namespace

// A birth of the year 300, before the files of the outer planets begin, in
// an exchange file of another program: its chart leaves Jupiter to Pluto out.
// "Speichern unter" a data file stores the record without them, and the
// chart of the record read back from there leaves them out as well, not at
// 0° Aries; so does the exchange file saved from the data file, in its
// position lines and in the chart. Sun, Moon, Mercury, Venus, Mars and the
// node stand where an independent ephemeris puts them, every time.
TEST_F(ExchangeRecordsTest, ARecordBeyondTheEphemerisFilesReadsBackWithoutThePointsLeftOut)
{
  const int leftOut[] = {6, 7, 8, 9, 10};
  const auto expectChart = [&](IFileWindow* file, const std::string& where) {
    SCOPED_TRACE(where);
    ClickRow(file, 0);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    TGrafForm* chart = Chart();
    ASSERT_NE(chart, nullptr);
    const std::vector<int> listed = ListedPoints(*chart);
    for (const int code : leftOut)
      EXPECT_EQ(std::find(listed.begin(), listed.end(), code), listed.end()) << PlanetName(code) << " is left out";
    const std::vector<std::string> lines = chart->PositionLines();
    for (const TReferencePoint& p : kYear300) {
      SCOPED_TRACE(PlanetName(p.code));
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.size() > 2 && static_cast<uint8_t>(l[0]) == kMarkupPoint && static_cast<uint8_t>(l[1]) == p.code;
      });
      ASSERT_NE(line, lines.end());
      const std::optional<double> shown = ListedLongitude(*line);
      ASSERT_TRUE(shown.has_value()) << *line;
      // Shown to the minute; the theories agree to half a minute.
      EXPECT_LT(sphere::Separation(*shown, p.longitude), 1.5 / 60) << "shown at " << *shown;
    }
    // One word on the points left out.
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    for (const int code : leftOut)
      EXPECT_NE(Dialogs->Messages[0].Message.find(PlanetName(code)), std::string::npos) << Dialogs->Messages[0].Message;
    Dialogs->Messages.clear();
    chart->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  };
  const auto saveAs = [&](IFileWindow* file, const std::string& path) {
    SaveFileAs(file, path);
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  };

  IFileWindow* file = OpenExchangeFile("frueh.aaf", {"#A93:Iulius,Gaius,*,1.7.300,12:00,Roma,I\r\n"
                                                     "#B93:*,41n54,12e29,0hE00,0"});
  ASSERT_NE(file, nullptr);
  expectChart(file, "the exchange file of another program");

  const std::string data = Home.File("frueh.DAT");
  saveAs(file, data);
  IFileWindow* stored = OpenFile(data);
  ASSERT_TRUE(stored && stored->Datei() && stored->Datei()->GetFileName() == data);
  expectChart(stored, "the data file");

  const std::string exchange = Home.File("kopie.aaf");
  saveAs(stored, exchange);
  // What another program reads: the positions of the points computed, where
  // the ephemeris puts them, and none of those left out.
  std::vector<std::string> positions;
  const std::string written = ReadBytes(exchange);
  for (size_t at = written.find("#LPOS:"); at != std::string::npos; at = written.find("#LPOS:", at + 1)) {
    std::stringstream values(written.substr(at + 6, written.find("\r\n", at) - at - 6));
    for (std::string value; std::getline(values, value, ',');) positions.push_back(value);
  }
  ASSERT_EQ(positions.size(), std::size(kYear300)) << written;
  for (size_t i = 0; i < positions.size(); ++i) {
    const std::string& position = positions[i];
    EXPECT_EQ(position.substr(0, 2), kYear300[i].abbreviation) << written;
    const std::optional<double> longitude = LposLongitude(position.substr(2));
    ASSERT_TRUE(longitude.has_value()) << position;
    EXPECT_LT(sphere::Separation(*longitude, kYear300[i].longitude), 1.0 / 60) << position;
  }
  IFileWindow* copy = OpenFile(exchange);
  ASSERT_TRUE(copy && copy->Datei() && copy->Datei()->GetFileName() == exchange);
  expectChart(copy, "the exchange file saved from the data file");
}

namespace {

// The roads by which the records of an exchange file reach a data file.
enum class TRoad { SaveAs, CopyMarked, SaveChart };

struct TRoadCase {
  TRoad road;
  const char* name;
  std::vector<int> entries;  // the exchange file's entries that go
};

// A composite and a combin as another program writes them, each partner
// with the place of the birth, and a birth of one person.
const char* const kPairRecords[] = {
    "#A93:Meier/Schulz,*,CH,1.1.2000,*,Berlin,D\r\n#B93:*,52n31,13e24,*,*\r\n"
    "#SUB1_PA:Meier,Anna,*,15.1.1980,13:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0\r\n"
    "#SUB1_PA:Schulz,Bernd,*,17.4.1976,8:00,New York,USA\r\n#B93:*,40n43,74w00,5W,1",
    "#A93:Meier+Schulz,*,KO,5.3.1978,12:00,Azoren,P\r\n#B93:*,46n37,30w18,0hE00,0\r\n"
    "#SUB1_PA:Meier,Anna,*,15.1.1980,13:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0\r\n"
    "#SUB1_PA:Schulz,Bernd,*,17.4.1976,8:00,New York,USA\r\n#B93:*,40n43,74w00,5W,1",
    "#A93:Einzeln,Eva,*,15.7.1980,14:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,1",
};

// The partners' moments in Universal Time, from their clock times and zones
// by hand: 15 January 1980 12:00 and 17 April 1976 12:00.
const double kPartnerMoments[] = {2444254.0, 2442886.0};

}  // namespace

// The records of an exchange file's window taken into a data file by one
// road: "Speichern unter", the marks of all its count entries copied, or the
// first entry's chart stored as its window closes.
class ExchangeIntoDataFileTest : public ExchangeRecordsTest {
protected:
  ExchangeIntoDataFileTest()
  {
    SaveHoroscopeDialogFactory() = [](QWidget* owner) -> std::unique_ptr<ISaveHoroscopeDialog> {
      return std::make_unique<TdlgHoroskopSpeichern>(owner);
    };
  }
  // The records in an exchange file <name>.aaf, opened and taken into
  // <name>.DAT by the road: the messages that hold the word (each kept as
  // a picture of that name).
  std::vector<std::string> WarningsOfRoad(const TRoadCase& road, const std::string& name,
                                          const std::vector<std::string>& records, const std::string& word,
                                          const QString& picture)
  {
    IFileWindow* file = OpenExchangeFile(name + ".aaf", records);
    if (!file) return {"the exchange file did not open"};
    Dialogs->Messages.clear();
    StoreByRoad(file, road, Home.File(name + ".DAT"), records.size());
    std::vector<std::string> warned;
    for (const TMessageLayout& m : Dialogs->Messages)
      if (m.Message.find(word) != std::string::npos) {
        warned.push_back(m.Message);
        KeepPicture(m, picture);
      }
    Dialogs->Messages.clear();
    return warned;
  }
  void StoreByRoad(IFileWindow* file, const TRoadCase& road, const std::string& target, size_t count)
  {
    switch (road.road) {
    case TRoad::SaveAs:
      SaveFileAs(file, target);
      break;
    case TRoad::CopyMarked:
      CopyMarkedInto(file, count, target);
      break;
    case TRoad::SaveChart:
      // A change of the chart, then the question as its window closes.
      StoreChartOfEntry(file, 0, target, {mrYes, mrOk});
      break;
    }
    Dialogs->DialogHandlers.clear();
  }
};

// A data file keeps of a pair its own chart and of a composite the partners'
// moments, but not where the partners were born, nor the moments of a
// combin's partners. Each road from an exchange file of another program into
// a data file says so once, naming the pairs concerned and what they lose,
// and the data file opened afresh shows what it kept: the composite's place
// and its partners' moments, the combin's own moment and place.
TEST_F(ExchangeIntoDataFileTest, PairsThatLoseTheirPartnersBirthDataInADataFileAreNamed)
{
  const TRoadCase roads[] = {
      {TRoad::SaveAs, "Speichern unter", {0, 1, 2}},
      {TRoad::CopyMarked, "Markierte kopieren", {0, 1, 2}},
      {TRoad::SaveChart, "Horoskop sichern", {0}},
  };
  int number = 0;
  for (const TRoadCase& road : roads) {
    SCOPED_TRACE(road.name);
    const std::string name = "paare" + std::to_string(++number);
    const std::string target = Home.File(name + ".DAT");
    const std::vector<std::string> warned = WarningsOfRoad(road, name, {std::begin(kPairRecords), std::end(kPairRecords)},
                                                           "Partner", "partners_birth_data");
    std::string expected = "Die Datei " + name + ".DAT kann nicht alle Geburtsdaten der Partner dieser "
                           "Horoskope aufnehmen; sie werden ohne sie gespeichert:\nMeier/Schulz (Geburtsorte)";
    if (road.entries.size() > 1) expected += "\nMeier+Schulz (Geburtsorte und Geburtszeiten)";
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0], expected);

    IFileWindow* stored = OpenFile(target);
    ASSERT_TRUE(stored && stored->Datei() && stored->Datei()->GetFileName() == target);
    ASSERT_EQ(stored->Datei()->Count(), static_cast<int>(road.entries.size()));
    std::unique_ptr<THorBasis> composite = ChartOfEntry(stored, 0);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->GetKind(), 3);
    EXPECT_NEAR(composite->GetOrt().GetLatitude(), 52 + 31 / 60.0, 1e-3);
    EXPECT_NEAR(composite->GetOrt().GetLongitude(), 13.4, 1e-3);
    auto* pair = dynamic_cast<THorPaarBasis*>(composite.get());
    ASSERT_TRUE(pair && pair->MemberListCount() == 2);
    for (int m = 0; m < 2; ++m)
      EXPECT_NEAR(pair->Member(m)->GetTime().GetJulianDay(), kPartnerMoments[m], 1.0 / 86400) << m;
    if (road.entries.size() > 1) {
      std::unique_ptr<THorBasis> combin = ChartOfEntry(stored, 1);
      ASSERT_NE(combin, nullptr);
      EXPECT_EQ(combin->GetKind(), 4);
      // 5 March 1978, 12:00 UT.
      EXPECT_NEAR(combin->GetTime().GetJulianDay(), 2443573.0, 1.0 / 86400);
      EXPECT_NEAR(combin->GetOrt().GetLatitude(), 46 + 37 / 60.0, 1e-3);
      EXPECT_NEAR(combin->GetOrt().GetLongitude(), -(30 + 18 / 60.0), 1e-3);
    }
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  }
}

// Names longer than a data file's record holds are cut there. Each road
// from an exchange file into a data file names every person so cut, with
// the names the record keeps, as the data file then shows them; names that
// fit are not named.
TEST_F(ExchangeIntoDataFileTest, NamesLongerThanADataFileRecordHoldsAreNamedWhenCut)
{
  const char* const records[] = {
      "#A93:Müller-Lüdenscheidt-Schwarzenbergerhaus,Maximiliane Theodora Friederike Johanna,*,15.7.1980,14:00,"
      "Berlin,D\r\n#B93:*,52n31,13e24,1hE00,1",
      "#A93:Einzeln,Eva,*,15.7.1980,14:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,1",
      "#A93:Li,Maximiliane Theodora Friederike Johanna Alexandra,*,15.7.1980,14:00,Berlin,D\r\n"
      "#B93:*,52n31,13e24,1hE00,1",
      // Exactly as long as the record holds: 20 and 20 characters.
      "#A93:Lüdenscheidt-Schwarz,Maximiliane Theodora,*,15.7.1980,14:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,1",
  };
  const TRoadCase roads[] = {
      {TRoad::SaveAs, "Speichern unter", {0, 1, 2, 3}},
      {TRoad::CopyMarked, "Markierte kopieren", {0, 1, 2, 3}},
      {TRoad::SaveChart, "Horoskop sichern", {0}},
  };
  int number = 0;
  for (const TRoadCase& road : roads) {
    SCOPED_TRACE(road.name);
    const std::string name = "lang" + std::to_string(++number);
    const std::string target = Home.File(name + ".DAT");
    const std::vector<std::string> warned =
        WarningsOfRoad(road, name, {std::begin(records), std::end(records)}, "Namen", "names_cut");

    IFileWindow* stored = OpenFile(target);
    ASSERT_TRUE(stored && stored->Datei() && stored->Datei()->GetFileName() == target);
    CHorDatei& dat = *stored->Datei();
    ASSERT_EQ(dat.Count(), static_cast<int>(road.entries.size()));
    // The first record as the report of the cut names it.
    EXPECT_EQ(dat.GetName(0), "Müller-Lüdenscheidt-");
    EXPECT_EQ(dat.GetVorname(0), "Maximiliane Theodora");
    std::string expected = "Die Datei " + name + ".DAT kann die Namen dieser Horoskope nicht ganz aufnehmen; sie "
                           "werden gekürzt gespeichert:\nMaximiliane Theodora Friederike Johanna "
                           "Müller-Lüdenscheidt-Schwarzenbergerhaus (Maximiliane Theodora Müller-Lüdenscheidt-)";
    if (road.entries.size() > 1) {
      EXPECT_EQ(dat.GetName(1), "Einzeln");
      EXPECT_EQ(dat.GetVorname(1), "Eva");
      EXPECT_EQ(dat.GetName(2), "Li");
      const std::string first = dat.GetVorname(2);
      EXPECT_LT(first.size(), std::string("Maximiliane Theodora Friederike Johanna Alexandra").size());
      EXPECT_EQ(first.rfind("Maximiliane Theodora", 0), 0u) << first;
      expected += "\nMaximiliane Theodora Friederike Johanna Alexandra Li (" + first + " Li)";
      EXPECT_EQ(dat.GetName(3), "Lüdenscheidt-Schwarz");
      EXPECT_EQ(dat.GetVorname(3), "Maximiliane Theodora");
    }
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0], expected);
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  }
}

// A pair among whose partners one was born at the pair's own moment counts
// that partner as the pair's stand-in only where the place is the pair's own
// town too: a town of the same name elsewhere (Frankfurt an der Oder for a
// pair at Frankfurt am Main) or another town at the same coordinates is a
// birth place the data file does not keep, and "Speichern unter" into one
// names the pair. Partners who are the pair's own moment and place lose
// nothing.
TEST_F(ExchangeRecordsTest, APartnerBornAtThePairsMomentIsItsStandInOnlyInThePairsOwnTown)
{
  const std::vector<std::string> records = {
      "#A93:Stellvertreter,*,CH,15.1.1980,13:00,Frankfurt,D\r\n#B93:*,50n07,8e41,1hE00,0\r\n"
      "#SUB1_PA:Stellvertreter,*,*,15.1.1980,13:00,Frankfurt,D\r\n#B93:*,50n07,8e41,1hE00,0\r\n"
      "#SUB1_PA:Stellvertreter,*,*,15.1.1980,13:00,Frankfurt,D\r\n#B93:*,50n07,8e41,1hE00,0",
      "#A93:Zwei Frankfurt,*,CH,15.1.1980,13:00,Frankfurt,D\r\n#B93:*,50n07,8e41,1hE00,0\r\n"
      "#SUB1_PA:Main,Anna,*,15.1.1980,13:00,Frankfurt,D\r\n#B93:*,50n07,8e41,1hE00,0\r\n"
      "#SUB1_PA:Oder,Otto,*,15.1.1980,13:00,Frankfurt,D\r\n#B93:*,52n21,14e33,1hE00,0",
      "#A93:Anderer Name,*,CH,15.1.1980,13:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0\r\n"
      "#SUB1_PA:Mitte,Maria,*,15.1.1980,13:00,Charlottenburg,D\r\n#B93:*,52n31,13e24,1hE00,0\r\n"
      "#SUB1_PA:Mitte,Moritz,*,15.1.1980,13:00,Charlottenburg,D\r\n#B93:*,52n31,13e24,1hE00,0",
  };
  IFileWindow* file = OpenExchangeFile("zwillinge.aaf", records);
  ASSERT_NE(file, nullptr);
  Dialogs->Messages.clear();
  SaveFileAs(file, Home.File("zwillinge.DAT"));
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Die Datei zwillinge.DAT kann nicht alle Geburtsdaten der Partner dieser Horoskope aufnehmen; sie werden "
            "ohne sie gespeichert:\nZwei Frankfurt (Geburtsorte)\nAnderer Name (Geburtsorte)");
}

// A pair written without a place (a composite before its partners came) is read
// back without one: its chart has no place, the opening names no record as
// one whose place could not be found, and "Speichern unter" into another
// exchange file writes it without coordinates again, not at 0°N 0°E.
TEST_F(ExchangeRecordsTest, APairWrittenWithoutAPlaceReadsBackWithoutOne)
{
  IFileWindow* file =
      OpenExchangeFile("ohneort.aaf", {"#A93:Ohne Ort,*,CH,1.1.2000,12:00,*,*\r\n#B93:2451545.00000,*,*,0hE00,0"});
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  std::unique_ptr<THorBasis> pair = ChartOfEntry(file, 0);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->GetKind(), 3);
  EXPECT_FALSE(pair->IsPlaceKnown());
  EXPECT_NEAR(pair->GetTime().GetJulianDay(), 2451545.0, 1.0 / 86400);
  Dialogs->Messages.clear();
  const std::string copy = Home.File("ohneort2.aaf");
  SaveFileAs(file, copy);
  const std::string written = ReadBytes(copy);
  const size_t b93 = written.find("#B93:");
  ASSERT_NE(b93, std::string::npos) << written;
  const std::string line = written.substr(b93, written.find('\r', b93) - b93);
  // Julian day, latitude, longitude, zone, summer time.
  std::vector<std::string> fields;
  std::stringstream values(line.substr(5));
  for (std::string field; std::getline(values, field, ',');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 5u) << line;
  EXPECT_EQ(fields[1], "*") << line;
  EXPECT_EQ(fields[2], "*") << line;
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
}

// An exchange file that a Windows program wrote in Windows-1252 (a curly
// apostrophe, an á, German umlauts) shows its names as written in the file
// window and the chart, and says once after opening how it is read. A
// chart stored into it goes in as Windows-1252 too, and the records that
// were not changed keep every byte.
TEST_F(ExchangeIntoDataFileTest, AWindows1252FileShowsItsNamesAndKeepsItsCodePage)
{
  const std::string obrien =
      "#A93:O\x92" "Brien,Se\xE1n,*,17.3.1970,10:30,Dublin,IRL\r\n#B93:*,53n20,6w15,0hE00,*";
  const std::string mueller = "#A93:M\xFCller,J\xFCrgen,*,3.2.1964,7:25,K\xF6ln,D\r\n#B93:*,50n56,6e57,1hE00,*";
  IFileWindow* file = OpenExchangeFile("windows.aaf", {obrien, mueller});
  ASSERT_NE(file, nullptr);
  const std::string before = ReadBytes(Home.File("windows.aaf"));
  EXPECT_EQ(Dialogs->Messages.size(), 1u) << "one word after opening";
  for (const TMessageLayout& m : Dialogs->Messages) {
    KeepPicture(m, "windows1252_opened");
    EXPECT_NE(m.Message.find("windows.aaf"), std::string::npos) << m.Message;
    EXPECT_NE(m.Message.find("Windows-1252"), std::string::npos) << m.Message;
  }
  Dialogs->Messages.clear();

  // The row draws the horoscope of the record (its picture is kept).
  const auto row = [file](int n) {
    std::unique_ptr<THorBasis> h = file->Datei()->GetHoroscope(n);
    const std::string name = h ? h->DisplayName() : std::string("<kein Horoskop>");
    THorBasis0::SetStoredSafe(h.get(), 1);
    return name;
  };
  EXPECT_NE(row(0).find("Seán O’Brien"), std::string::npos) << row(0);
  EXPECT_NE(row(1).find("Jürgen Müller"), std::string::npos) << row(1);
  KeepPicture(*file->MdiWindow(), "windows1252_file_window");

  ClickRow(file, 0);
  Main->Action("menHoroskop")->trigger();
  QApplication::processEvents();
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->windowTitle().toStdString(), "Horoskop : Seán O’Brien");
  EXPECT_EQ(chart->GetChartHoroscope(0)->GetOrt().GetName(), "Dublin");

  // Horoskop -> Radix... on the chart, another first name, "Speichern",
  // appended to the file; Datei -> Speichern.
  Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject* o) {
    auto* d = qobject_cast<TdlgEingabe*>(o);
    if (!d) return int(erCancel);
    d->edVorname->setText(QString::fromUtf8("Siobhán"));
    d->btSpeichernClick();
    return d->result();
  };
  Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [](QObject* object) {
    auto* d = static_cast<TdlgHoroskopSpeichern*>(object);
    d->rbAppend->setChecked(true);
    d->btYes->click();
    return d->result();
  };
  Activate(chart);
  Main->Action("menRadix")->trigger();
  QApplication::processEvents();
  Dialogs->DialogHandlers.clear();
  ASSERT_EQ(file->Datei()->Count(), 3);
  EXPECT_NE(row(2).find("Siobhán O’Brien"), std::string::npos) << row(2);
  Activate(file->MdiWindow());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  for (const TMessageLayout& m : Dialogs->Messages) ADD_FAILURE() << m.Message;

  const std::string after = ReadBytes(Home.File("windows.aaf"));
  EXPECT_EQ(after.substr(0, before.size()), before) << "the records as they were";
  const std::string added = after.substr(std::min(after.size(), before.size()));
  EXPECT_NE(added.find("#A93:O\x92" "Brien,Siobh\xE1n,"), std::string::npos) << added;
  EXPECT_NE(added.find(",Dublin,IRL"), std::string::npos) << added;
}
