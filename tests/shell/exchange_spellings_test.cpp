// Exchange records as other programs write their country (a country's name
// in German or English, a lone state or province code, a code that is both
// a country and a US state) and files in UTF-8, opened as the user opens a
// file: each entry's chart stands at the place the record means, at the
// moment that the system's zone database gives for its clock time there,
// and what the program cannot settle is named after the opening, every
// record of it.
#include "chart/graf_form.h"
#include "core/ui/message_form.h"
#include "data/place_db.h"
#include "data/ui/file_window_form.h"
#include "shell/file_dialog.h"
#include "tests/shell/main_form_fixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>

#include <cmath>

namespace {

// The Julian day (UT) of a clock reading at a zone of the system's database.
double JulianDayAt(const char* zone, int day, int month, int year, int hour, int minute)
{
  const QDateTime local(QDate(year, month, day), QTime(hour, minute), QTimeZone(zone));
  return local.toMSecsSinceEpoch() / 86400000.0 + 2440587.5;
}

struct TSpellingCase {
  const char* place;    // OEM code page, as the file holds it
  const char* country;
  double longitude, latitude;  // of the place meant, to the arc minute
  const char* zone;            // of the system's zone database
  int day, month, year, hour, minute;
};

// Without coordinates and zone: the place and its zone from the atlas.
const TSpellingCase kSpellings[] = {
    {"Berlin", "Deutschland", 13.417, 52.517, "Europe/Berlin", 15, 7, 1980, 14, 0},
    {"Wien", "\x99sterreich", 16.367, 48.217, "Europe/Vienna", 1, 2, 1975, 9, 30},
    {"Z\x81rich", "Schweiz", 8.55, 47.367, "Europe/Zurich", 20, 8, 1990, 6, 15},
    {"Hamburg", "Germany", 10.017, 53.583, "Europe/Berlin", 3, 3, 1950, 23, 40},
    {"London", "England", -0.133, 51.517, "Europe/London", 1, 7, 2000, 12, 0},
    {"Chicago", "U.S.A.", -87.65, 41.85, "America/Chicago", 1, 1, 2000, 6, 0},
    {"Boston", "United States", -71.067, 42.367, "America/New_York", 15, 1, 1990, 9, 15},
    {"Rom", "Italien", 12.483, 41.9, "Europe/Rome", 5, 5, 1985, 17, 0},
    // A state or province alone: the place of that name in it, not the
    // first of the country (Austin, Minnesota; Portland, Oregon; Miami,
    // Oklahoma), nor a country of that code (FL: Liechtenstein).
    {"Austin", "TX", -97.75, 30.267, "America/Chicago", 4, 7, 1976, 10, 0},
    {"Montreal", "QC", -73.583, 45.517, "America/Toronto", 1, 6, 1985, 18, 0},
    {"Portland", "ME", -70.25, 43.667, "America/New_York", 10, 10, 1960, 8, 0},
    {"Miami", "FL", -80.2, 25.767, "America/New_York", 2, 2, 1970, 15, 0},
    {"Portland", "Oregon", -122.683, 45.517, "America/Los_Angeles", 1, 8, 1995, 7, 45},
    // Georgia is a country and a state: Atlanta lies only in the state.
    {"Atlanta", "Georgia", -84.383, 33.75, "America/New_York", 12, 12, 1980, 20, 0},
    // IN is India and Indiana: where only one of them has the place, that
    // one.
    {"Indianapolis", "IN", -86.15, 39.767, "America/Indiana/Indianapolis", 1, 7, 1990, 12, 0},
    {"Mumbai", "IN", 72.883, 19.067, "Asia/Kolkata", 1, 7, 1990, 12, 0},
    // Four letters that are a country's name, not a code with a state.
    {"N'Djamena", "Chad", 15.05, 12.1, "Africa/Ndjamena", 1, 1, 1980, 12, 0},
    {"Bamako", "Mali", -8.0, 12.65, "Africa/Bamako", 3, 4, 1987, 8, 0},
    {"Lom\x82", "Togo", 1.217, 6.133, "Africa/Lome", 9, 9, 1999, 21, 0},
    {"Suva", "Fiji", 178.433, -18.133, "Pacific/Fiji", 24, 12, 2000, 23, 30},
    {"Bagdad", "Iraq", 44.4, 33.333, "Asia/Baghdad", 1, 6, 1985, 12, 0},
    // Bare names: the place of the name as written, else of the name with
    // its qualifier ("Frankfurt am Main", not "Frankfurt (Oder)"); of
    // several the largest (Freiburg im Breisgau, not Freiburg an der Elbe;
    // Springfield, Missouri), of those in the state where one is given
    // (Springfield, Massachusetts, not the first Springfield of the country);
    // only a beginning of a name: the largest place it begins (Bad
    // Salzuflen).
    {"Frankfurt", "D", 8.684, 50.116, "Europe/Berlin", 15, 7, 1980, 14, 0},
    {"Freiburg", "D", 7.852, 47.996, "Europe/Berlin", 3, 2, 1965, 7, 30},
    {"Springfield", "USA", -93.298, 37.215, "America/Chicago", 4, 7, 1976, 10, 0},
    {"Springfield", "MA", -72.590, 42.101, "America/New_York", 4, 7, 1976, 10, 0},
    {"Bad", "D", 8.744, 52.086, "Europe/Berlin", 1, 1, 2000, 0, 30},
    // The bare name and the name with a qualifier count alike: the largest
    // of them, Kirchheim unter Teck, not the larger of the four villages
    // called Kirchheim alone; Monheim am Rhein, not Monheim in Swabia.
    {"Kirchheim", "D", 9.451, 48.648, "Europe/Berlin", 8, 8, 1988, 8, 8},
    {"Monheim", "D", 6.887, 51.092, "Europe/Berlin", 9, 9, 1999, 9, 9},
    // In both: the country holds, and the message says so (below).
    {"Salem", "IN", 78.167, 11.65, "Asia/Kolkata", 1, 3, 1970, 6, 0},
};

class ExchangeSpellingsTest : public MainFormTest {
protected:
  // Writes the bytes as the file and opens it through "Öffnen".
  IFileWindow* OpenFile(const std::string& name, const std::string& bytes, int count)
  {
    const std::string path = Home.File(name);
    WriteBytes(path, bytes);
    Dialogs->DialogHandlers["HorOpenDialog"] = [this, path](QObject*) {
      Main->OpenDialog()->FileName = QString::fromStdString(path);
      return 1;
    };
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    auto* file = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
    EXPECT_TRUE(file && file->Datei() && file->Datei()->Count() == count)
        << (file && file->Datei() ? file->Datei()->Count() : -1);
    return file;
  }

  // The name that the entry of the list shows.
  static std::string RowText(IFileWindow* file, int row)
  {
    std::unique_ptr<THorBasis> h;
    file->Datei()->LoadHoroscope(row, h);
    return h ? FileColumnContent(ckName, *h, row + 1, false).Text : std::string();
  }

  // The chart of entry n as the user opens it: the entry chosen in the list,
  // then "Horoskop" of the chart menu.
  std::unique_ptr<THorBasis> ChartOfEntry(IFileWindow* file, int n)
  {
    ClickRow(file, n);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
    if (!chart || !chart->GetChartHoroscope(0)) return nullptr;
    std::unique_ptr<THorBasis> copy = MakeHoroscope(chart->GetChartHoroscope(0)->GetKind());
    copy->Assign(*chart->GetChartHoroscope(0));
    copy->SetStored(1);
    chart->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return copy;
  }

  void ExpectChartAt(IFileWindow* file, int n, double longitude, double latitude, double julianDay,
                     double tolerance = 1.0 / 60)
  {
    std::unique_ptr<THorBasis> h = ChartOfEntry(file, n);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsPlaceKnown());
    EXPECT_NEAR(h->GetOrt().GetLongitude(), longitude, tolerance);
    EXPECT_NEAR(h->GetOrt().GetLatitude(), latitude, tolerance);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), julianDay, 0.5 / 86400)
        << "hours off: " << (h->GetTime().GetJulianDay() - julianDay) * 24;
  }

  // A record of 15.7.1980 14:00 at a place given by name and country alone.
  static std::string DayRecord(const std::string& surname, const char* place, const char* country)
  {
    TSpellingCase c = {place, country, 0, 0, "", 15, 7, 1980, 14, 0};
    return Record(surname, c);
  }

  static std::string Record(const std::string& surname, const TSpellingCase& c)
  {
    return "#A93:" + surname + ",Test,*," + std::to_string(c.day) + "." + std::to_string(c.month) + "." +
           std::to_string(c.year) + "," + std::to_string(c.hour) + ":" + std::to_string(c.minute) + "," +
           c.place + "," + c.country + "\r\n#B93:*,*,*,*,*\r\n\r\n";
  }
};

}  // namespace

TEST_F(ExchangeSpellingsTest, CountryNamesAndStateCodesFindThePlaceMeant)
{
  std::string text;
  for (size_t n = 0; n < std::size(kSpellings); ++n) text += Record("Fall" + std::to_string(n), kSpellings[n]);
  IFileWindow* file = OpenFile("laender.aaf", text, int(std::size(kSpellings)));
  ASSERT_NE(file, nullptr);
  for (size_t n = 0; n < std::size(kSpellings); ++n) {
    const TSpellingCase& c = kSpellings[n];
    SCOPED_TRACE(std::string(c.place) + "," + c.country);
    ExpectChartAt(file, int(n), c.longitude, c.latitude,
                  JulianDayAt(c.zone, c.day, c.month, c.year, c.hour, c.minute));
  }
}

// After the opening the user learns which records have no place and that
// their clock time is read as Universal Time, every one of them however many
// there are, and which country field was read which way; the message fits
// on the screen and scrolls.
TEST_F(ExchangeSpellingsTest, EveryUnplacedRecordAndEveryTwofoldCountryIsNamed)
{
  std::string text = "#A93:Meier,Gut,*,15.1.2024,13:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0\r\n\r\n";
  text += Record("Zweideutig", kSpellings[std::size(kSpellings) - 1]);
  text += "#A93:Zone,Bekannt,*,15.1.2024,13:00,Nirgendwo,D\r\n#B93:*,*,*,1hE00,0\r\n\r\n";
  const int unplaced = 60;
  std::string expectedUT;
  for (int n = 0; n < unplaced; ++n) {
    const std::string surname = "Ohne" + std::to_string(n);
    text += "#A93:" + surname + ",Ort,*,15.1.2024,13:00,Qxyzzyhausen,D\r\n#B93:*,*,*,*,*\r\n\r\n";
    expectedUT += "\n" + std::to_string(n + 3) + ": Ort " + surname;
  }
  IFileWindow* file = OpenFile("unklar.aaf", text, 3 + unplaced);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Für diese Horoskope der Datei unklar.aaf ist weder ein Ort noch eine Zeitzone bekannt (keine "
            "Koordinaten, Ort nicht im Atlas, keine Zone); sie werden ohne Ort und Häuser berechnet, und ihre "
            "Uhrzeit gilt als Weltzeit (UT):" +
                expectedUT +
                "\n\nFür diese Horoskope der Datei unklar.aaf ist kein Ort bekannt (keine Koordinaten, Ort nicht im "
                "Atlas); sie werden ohne Ort und Häuser berechnet:\n"
                "2: Bekannt Zone\n\n"
                "Bei diesen Horoskopen der Datei unklar.aaf ist die Landesangabe mehrdeutig; sie werden mit dem "
                "Ort im zuerst genannten Land berechnet:\n"
                "1: Test Zweideutig: Salem, IN \u2013 Indien, nicht Indiana (USA)");
  EXPECT_EQ(Dialogs->Messages[0].Type, mtWarning);
  const TMessageLayout shown = Dialogs->Messages[0];
  Dialogs->Messages.clear();

  // The clock time of an unplaced record without zone is Universal Time, as
  // the message says.
  std::unique_ptr<THorBasis> h = ChartOfEntry(file, 3 + unplaced - 1);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(h->IsPlaceKnown());
  EXPECT_NEAR(h->GetTime().GetJulianDay(), JulianDayAt("UTC", 15, 1, 2024, 13, 0), 0.5 / 86400);

  // The box as shown: on the screen with its button, the text scrolling.
  TMessageForm form(shown);
  form.show();
  QApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(form.frameGeometry().height(), screen.height());
  auto* scroll = form.findChild<QScrollArea*>("MessageScroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->widget(), static_cast<QWidget*>(form.MessageLabel()));
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  ASSERT_NE(form.Button("OK"), nullptr);
  EXPECT_LE(form.Button("OK")->geometry().bottom(), form.height());
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty()) {
    form.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("exchange_records_unsettled.png"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    form.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("exchange_records_unsettled_end.png"));
  }
  form.close();
}

// A bare name that fits several places of the country, far apart, or only
// the beginning of a place's name is named after the opening, with the
// place taken; a name that fits one place, or one and its districts, is not.
TEST_F(ExchangeSpellingsTest, ARecordPlacedByAChoiceOfPlacesIsNamedWithThePlaceTaken)
{
  const std::string text = DayRecord("Eins", "Frankfurt", "D") + DayRecord("Zwei", "Springfield", "USA") +
                           DayRecord("Drei", "Bad", "D") + DayRecord("Vier", "Berlin", "D") +
                           DayRecord("F\x81nf", "Springfield", "MA") + DayRecord("Sechs", "Z\x81rich", "CH") +
                           DayRecord("Sieben", "New York", "USA");
  IFileWindow* file = OpenFile("bar.aaf", text, 7);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Bei diesen Horoskopen der Datei bar.aaf passt der Ortsname zu mehreren Orten oder nur zum Anfang eines "
            "Ortsnamens; sie werden mit dem genannten Ort berechnet:\n"
            "0: Test Eins: Frankfurt, D \u2013 Frankfurt am Main (D)\n"
            "1: Test Zwei: Springfield, USA \u2013 Springfield (Missouri, USA)\n"
            "2: Test Drei: Bad, D \u2013 Bad Salzuflen (D)");
  EXPECT_EQ(Dialogs->Messages[0].Type, mtWarning);
}

// A bare name without a country that fits more than one place is named
// after the opening, with the place taken: another place of the name, one
// of the name with a qualifier, or one whose name merely begins with it
// (Saint Petersburg for Saint Peters). A name that fits one place alone is
// not, nor one whose country leaves a single place of the name.
TEST_F(ExchangeSpellingsTest, ARecordWithoutACountryIsNamedWhereItsNameFitsOtherPlaces)
{
  const std::string text = DayRecord("Eins", "Saint Peters", "") + DayRecord("Zwei", "Naples", "") +
                           DayRecord("Drei", "Lemberg", "") + DayRecord("Vier", "Gelsenkirchen", "") +
                           DayRecord("F\x81nf", "Wuppertal", "") + DayRecord("Sechs", "Saint Peters", "USA");
  IFileWindow* file = OpenFile("ohneland.aaf", text, 6);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Bei diesen Horoskopen der Datei ohneland.aaf passt der Ortsname zu mehreren Orten oder nur zum Anfang "
            "eines Ortsnamens; sie werden mit dem genannten Ort berechnet:\n"
            "0: Test Eins: Saint Peters \u2013 Saint Peters (Missouri, USA)\n"
            "1: Test Zwei: Naples \u2013 Naples (I)\n"
            "2: Test Drei: Lemberg \u2013 Lemberg (UA)");
}

// "ß" and "ss" find the same place, whether the file writes "ß" in the OEM
// code page or in UTF-8: the record is placed, read in the zone of its
// place, and nothing is said after the opening. (The atlas has Gießen 1.7'
// west of the town's centre.)
TEST_F(ExchangeSpellingsTest, SharpSAndSsFindTheSamePlaceInOemAndUtf8Files)
{
  struct TSpelt {
    const char* oem;
    const char* utf8;
    double longitude, latitude;  // of the town, by hand
  };
  const TSpelt spelt[] = {
      {"Gie\xE1" "en", "Gie\xC3\x9F" "en", 8.678, 50.584},
      {"Giessen", "Giessen", 8.678, 50.584},
      {"Mei\xE1" "en", "Mei\xC3\x9F" "en", 13.478, 51.164},
      {"Meissen", "Meissen", 13.478, 51.164},
  };
  const double moment = JulianDayAt("Europe/Berlin", 15, 7, 1980, 14, 0);
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "OEM");
    std::string text;
    for (const TSpelt& s : spelt)
      text += std::string("#A93:Hessen,Greta,*,15.7.1980,14:00,") + (utf8 ? s.utf8 : s.oem) +
              ",D\r\n#B93:*,*,*,*,*\r\n\r\n";
    IFileWindow* file = OpenFile(utf8 ? "utf8.aaf" : "oem.aaf", text, int(std::size(spelt)));
    ASSERT_NE(file, nullptr);
    for (const TMessageLayout& m : Dialogs->Messages) ADD_FAILURE() << m.Message;
    Dialogs->Messages.clear();
    for (size_t n = 0; n < std::size(spelt); ++n) {
      SCOPED_TRACE(spelt[n].utf8);
      ExpectChartAt(file, int(n), spelt[n].longitude, spelt[n].latitude, moment, 2.0 / 60);
    }
  }
}

// A place of the user's own place file, which names no state, is the place
// of a record that gives its name and a state; its clocks are those of the
// atlas's places near it.
TEST_F(ExchangeSpellingsTest, APlaceOfTheUsersOwnFileIsFoundWithItsZone)
{
  {
    COrtSet places;
    COrt place;
    place.SetName("Smallville");
    place.CountryCode = "USA";
    place.SetLongitude(-97.95);
    place.SetLatitude(38.5);
    place.SizeCode = 255;
    places.InsertUserPlace(place);
  }
  const TSpellingCase c = {"Smallville", "KS", -97.95, 38.5, "America/Chicago", 12, 8, 1978, 18, 5};
  IFileWindow* file = OpenFile("eigen.aaf", Record("Kent", c), 1);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  ExpectChartAt(file, 0, c.longitude, c.latitude, JulianDayAt(c.zone, c.day, c.month, c.year, c.hour, c.minute));
}

// Entries of one name are one place only within 10' of each other, the
// two coordinates taken together: namesakes on one meridian but far apart
// along it (Elze, 0' east and 28' north of each other; Reichelsheim, 2' and
// 38'), on one parallel but far apart along it (Selters, 32' and 1'), and
// namesakes just beyond 10' (Krasnodon, 10' and 1') are places to choose
// from, and the record is named after the opening with the place taken,
// the larger; two entries just within it (Cartoceto, 4' and 9') are one
// place, and nothing is said of it. The arc minutes are those of the atlas.
TEST_F(ExchangeSpellingsTest, NamesakesAreOnePlaceOnlyWithinTenArcMinutes)
{
  struct TNamesakes {
    const char* place;
    const char* country;
    int lonMin, latMin;  // of the larger entry, in the atlas
    const char* zone;
    bool named;
  };
  const TNamesakes cases[] = {
      {"Elze", "D", 584, 3127, "Europe/Berlin", true},
      {"Reichelsheim", "D", 530, 2983, "Europe/Berlin", true},
      {"Selters", "D", 497, 3031, "Europe/Berlin", true},
      {"Krasnodon", "UA", 2384, 2898, "Europe/Kiev", true},
      {"Cartoceto", "I", 769, 2617, "Europe/Rome", false},
  };
  std::string text;
  std::string named;
  for (size_t n = 0; n < std::size(cases); ++n) {
    const TNamesakes& c = cases[n];
    text += DayRecord("Fall" + std::to_string(n), c.place, c.country);
    if (c.named)
      named += "\n" + std::to_string(n) + ": Test Fall" + std::to_string(n) + ": " + c.place + ", " + c.country +
               " \u2013 " + c.place + " (" + c.country + ")";
  }
  IFileWindow* file = OpenFile("namensvettern.aaf", text, int(std::size(cases)));
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Bei diesen Horoskopen der Datei namensvettern.aaf passt der Ortsname zu mehreren Orten oder nur zum "
            "Anfang eines Ortsnamens; sie werden mit dem genannten Ort berechnet:" +
                named);
  Dialogs->Messages.clear();
  for (size_t n = 0; n < std::size(cases); ++n) {
    const TNamesakes& c = cases[n];
    SCOPED_TRACE(c.place);
    ExpectChartAt(file, int(n), c.lonMin / 60.0, c.latMin / 60.0, JulianDayAt(c.zone, 15, 7, 1980, 14, 0),
                  0.1 / 60);
  }
}

// A place of the user's own file that lies within 10' of an atlas place
// whose name begins as its own (the first ten letters) keeps the clocks of
// that place, even where the atlas's place nearest to it kept others: the
// user's "Puerto Vallarta Nord" by the airport lies in Jalisco on the
// city's Central time, 4' from the atlas's Puerto Vallarta but only 1.4'
// from Las Jarretaderas across the river, in Nayarit, which kept Mountain
// time until 2010.
TEST_F(ExchangeSpellingsTest, AUserPlaceNamedAfterAnAtlasPlaceBesideItKeepsThatPlacesClocks)
{
  const double longitude = -(105 + 15 / 60.0), latitude = 20 + 41 / 60.0;
  {
    COrtSet places;
    COrt place;
    place.SetName("Puerto Vallarta Nord");
    place.CountryCode = "MEX";
    place.SetLongitude(longitude);
    place.SetLatitude(latitude);
    place.SizeCode = 255;
    places.InsertUserPlace(place);
  }
  const TSpellingCase c = {"Puerto Vallarta Nord", "MEX", longitude, latitude, "America/Mexico_City", 15, 7, 2005, 14, 0};
  IFileWindow* file = OpenFile("vallarta.aaf", Record("Flug", c), 1);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  ExpectChartAt(file, 0, c.longitude, c.latitude, JulianDayAt(c.zone, c.day, c.month, c.year, c.hour, c.minute));
}

// What the record itself settles is not asked about: a Julian day without a
// zone may lie up to 14 hours further from the clock time than one with a
// zone, and coordinates settle a country field that reads two ways.
TEST_F(ExchangeSpellingsTest, TheRecordsOwnDayAndCoordinatesAreWeighedAsTheyStand)
{
  // 15.7.1980 12:00 is JD 2444436.0 as Universal Time, 2444435.958 at
  // 1 h east.
  const std::string text =
      "#A93:Tag,Weit,*,15.7.1980,12:00,Berlin,D\r\n#B93:2444437.4,52n31,13e24,*,*\r\n\r\n"
      "#A93:Tag,Zuweit,*,15.7.1980,12:00,Berlin,D\r\n#B93:2444437.7,52n31,13e24,*,*\r\n\r\n"
      "#A93:Tag,Zone,*,15.7.1980,12:00,Berlin,D\r\n#B93:2444437.4,52n31,13e24,1hE00,0\r\n\r\n"
      "#A93:Salem,Koordinaten,*,1.3.1970,6:00,Salem,IN\r\n#B93:*,11n39,78e10,5hE30,0\r\n\r\n";
  IFileWindow* file = OpenFile("eigen.aaf", text, 4);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Bei diesen Horoskopen der Datei eigen.aaf passt der julianische Tag nicht zu Datum, Zeit und Zone; es "
            "gilt der julianische Tag:\n1: Zuweit Tag\n2: Zone Tag");
}

// Files that other programs write in UTF-8: with a byte-order mark, whose
// first record is then no less a record, and without one, read as UTF-8
// when the whole file is valid UTF-8; the names show as written, and the
// place of a name with umlauts is found. OEM stays what a file is read as
// otherwise.
TEST_F(ExchangeSpellingsTest, Utf8FilesShowTheirNamesAndFindTheirPlaces)
{
  const double munich = JulianDayAt("Europe/Berlin", 1, 2, 2000, 10, 0);
  struct TFileCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> rows;
  };
  const std::string muller = "#A93:M\xC3\xBCller,J\xC3\xBCrgen,*,1.2.2000,10:00,M\xC3\xBCnchen,Deutschland\r\n"
                             "#B93:*,*,*,*,*\r\n\r\n";
  const std::string second = "#A93:Zweiter,Zacharias,*,1.2.2000,10:00,M\xC3\xBCnchen,D\r\n#B93:*,*,*,*,*\r\n\r\n";
  const TFileCase cases[] = {
      {"mark", "\xEF\xBB\xBF" + muller + second, {"Jürgen Müller", "Zacharias Zweiter"}},
      {"markBeforeAsciiOnly", "\xEF\xBB\xBF#A93:Erster,Anton,*,1.2.2000,10:00,Muenchen,D\r\n#B93:*,*,*,*,*\r\n\r\n",
       {"Anton Erster"}},
      {"noMark", muller + second, {"Jürgen Müller", "Zacharias Zweiter"}},
      {"oem", "#A93:M\x81ller,J\x81rgen,*,1.2.2000,10:00,M\x81nchen,D\r\n#B93:*,*,*,*,*\r\n\r\n", {"Jürgen Müller"}},
  };
  for (const TFileCase& c : cases) {
    SCOPED_TRACE(c.label);
    IFileWindow* file = OpenFile(std::string(c.label) + ".aaf", c.bytes, int(c.rows.size()));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
    for (size_t n = 0; n < c.rows.size(); ++n) {
      EXPECT_EQ(RowText(file, int(n)), c.rows[n]);
      ExpectChartAt(file, int(n), 11.583, 48.133, munich);
    }
    Dialogs->Messages.clear();
  }
}
