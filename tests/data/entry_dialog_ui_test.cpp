// The data-entry dialog driven as a user would: typed fields, Enter, F9 and
// Alt+F2, the place list and the zone offset in the hint box.
#include "entry_dialog_fixture.h"

#include "calc/astro/real48.h"
#include "calc/kinds/clock_parameters.h"
#include "calc/kinds/directions.h"
#include "calc/kinds/pairs.h"
#include "calc/kinds/radix.h"
#include "calc/kinds/returns.h"
#include "calc/kinds/transits.h"
#include "core/data_dirs.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/ui/validate_support.h"
#include "data/place_db.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

#include <cmath>

namespace {

// 15 July 2024, 13:00 MESZ = 11:00 UT.
constexpr double kAnnaJd = 2460506.958333;

// The shown label of the hint box that holds the text, or null.
QLabel* HintLabelWith(TdlgEingabe& d, const std::string& text)
{
  for (const QPointer<QObject>& o : d.HintControls())
    if (auto* label = qobject_cast<QLabel*>(o.data()); label && !label->isHidden())
      if (label->text().toStdString().find(text) != std::string::npos) return label;
  return nullptr;
}

// The reason stands whole inside the hint box.
void ExpectShownWhole(TdlgEingabe& d, const std::string& reason)
{
  QLabel* label = HintLabelWith(d, reason);
  ASSERT_NE(label, nullptr) << reason;
  EXPECT_TRUE(QRect(QPoint(0, 0), d.Eingabehilfe->size()).contains(label->geometry()));
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

void KeepPicture(TdlgEingabe& d, const QString& name)
{
  if (const QByteArray dir = qgetenv("DALVOS_RENDER_DIR"); !dir.isEmpty())
    d.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// The zone names of the atlas's zone file in its order, up to the first
// variant (a record of a day or more).
QStringList ZonesOfTheZoneFile()
{
  QFile file(QString::fromStdString(DataFilePath(kFileZones)));
  QStringList zones;
  if (!file.open(QIODevice::ReadOnly)) return zones;
  const QByteArray bytes = file.readAll();
  for (qsizetype at = 0; at + 49 <= bytes.size(); at += 49) {
    const auto* r = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    const int offset = static_cast<int16_t>(r[47] | (r[48] << 8));
    if (std::abs(offset) >= 1440) break;
    zones << QString::fromLatin1(reinterpret_cast<const char*>(r + 1), std::min<int>(r[0], 5));
  }
  return zones;
}

// Everything the hint box shows, line by line.
std::string ShownHint(TdlgEingabe& d)
{
  std::string shown = d.Label12->text().toStdString();
  for (const QPointer<QObject>& o : d.HintControls())
    if (auto* label = qobject_cast<QLabel*>(o.data()); label && !label->isHidden())
      shown += "\n" + label->text().toStdString();
  return shown;
}

}  // namespace

TEST_F(EntryDialogTest, RadixTypedAsAUserWouldIsHandedOverAndEqualsADirectComputation)
{
  const qint64 userPlaces = QFile(QString::fromStdString(DataFilePath(kFileUserPlaces))).size();
  D().SetupForKind(nullptr, 0);
  bool placeListOpened = false;
  QString zoneShown;
  Script->DialogHandlers["TdlgEingabe"] = [&](QObject*) {
    D().show();
    D().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&D()));
    Deliver();
    EXPECT_EQ(Focus(), D().edVorname);
    TypeHere("Anna");
    Key(Qt::Key_Return);
    TypeHere("Meier");
    Key(Qt::Key_Return);
    EXPECT_EQ(Focus(), D().edDatum);
    TypeHere("15.7.2024");
    Key(Qt::Key_Return);
    EXPECT_EQ(Focus(), D().edZeit);
    TypeHere("13:00");
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);  // the house system stays
    EXPECT_EQ(Focus(), D().edOrt);
    TypeHere("Berlin");
    Key(Qt::Key_Return);
    // The place list opens at Berlin; "Ok" takes it with its co-ordinates.
    placeListOpened = D().CurrentInputHelp() == ihPlaceList;
    EXPECT_EQ(D().edOrt->text(), "Berlin");
    QWidget* ok = D().HelpControl("Ok");
    EXPECT_NE(ok, nullptr);
    if (ok) QTest::mouseClick(ok, Qt::LeftButton);
    Deliver();
    EXPECT_EQ(D().CurrentInputHelp(), 0);
    EXPECT_EQ(Focus(), D().edZeitzone);
    zoneShown = D().edZeitzone->currentText();
    Key(Qt::Key_F9);
    return D().result();
  };
  EXPECT_EQ(D().Execute(), erGrafik);
  EXPECT_TRUE(placeListOpened);
  EXPECT_EQ(zoneShown, "MESZ");
  THorBasis* h = Handed();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(EntryHoroscope, nullptr);
  EXPECT_EQ(h->GetVorname(), "Anna");
  EXPECT_EQ(h->GetNachname(), "Meier");
  EXPECT_EQ(h->GetTime().GetZoneName(), "MESZ");
  EXPECT_DOUBLE_EQ(h->GetTime().GetZoneOffset(), -2);
  EXPECT_NEAR(h->GetTime().GetJulianDay(), kAnnaJd, 1e-6);
  EXPECT_EQ(h->GetOrt().GetName(), "Berlin");
  EXPECT_NEAR(h->GetOrt().GetLongitude(), 13.4, 0.1);
  EXPECT_NEAR(h->GetOrt().GetLatitude(), 52.5, 0.1);
  // Berlin came from the atlas: it is no new place for the user's file.
  EXPECT_EQ(QFile(QString::fromStdString(DataFilePath(kFileUserPlaces))).size(), userPlaces);

  std::unique_ptr<THorBasis> direct = MakeHoroscope(0);
  direct->SetToNow();
  direct->SetHouseSystem(h->GetHouseSystem());
  direct->GetOrt().SetLongitude(h->GetOrt().GetLongitude());
  direct->GetOrt().SetLatitude(h->GetOrt().GetLatitude());
  direct->GetTime().SetZoneOffset(-2);
  direct->GetTime().SetJulianDay(h->GetTime().GetJulianDay());
  direct->RecomputePlanets(255);
  for (int p = 0; p < 40; ++p) EXPECT_NEAR(h->PlanetLongitude(p), direct->PlanetLongitude(p), 1e-9) << p;
  for (int c = 1; c <= 12; ++c) EXPECT_NEAR(h->HouseCusp(c), direct->HouseCusp(c), 1e-9) << c;

  // "Speichern" (Alt+F2) hands the next one over with 6.
  D().SetupForKind(nullptr, 0);
  Script->DialogHandlers["TdlgEingabe"] = [&](QObject*) {
    D().show();
    Deliver();
    TypeHere("Bert");
    Key(Qt::Key_F2, Qt::AltModifier);
    return D().result();
  };
  EXPECT_EQ(D().Execute(), erSpeichern);
  ASSERT_NE(Handed(), nullptr);
  EXPECT_EQ(Handed()->GetVorname(), "Bert");
}

// The place's fields stand in rows: longitude and latitude side by side,
// country and size below.
TEST_F(EntryDialogTest, PlaceFieldsStandInRows)
{
  Open(0);
  EXPECT_EQ(D().edBreite->geometry().top(), D().edLaenge->geometry().top());
  EXPECT_EQ(D().edGroesse->geometry().top(), D().cbLand->geometry().top());
  EXPECT_EQ(D().edBreite->height(), D().edLaenge->height());
}

// The zone box offers the zones of the atlas's zone file in its order, up to
// the first variant (a record of a day or more); the shipped file has none.
TEST_F(EntryDialogTest, TheZoneBoxOffersTheZonesOfTheZoneFile)
{
  Open(0);
  const QStringList zones = ZonesOfTheZoneFile();
  ASSERT_GT(zones.size(), 100);
  QStringList offered;
  for (int i = 0; i < D().edZeitzone->count(); ++i) offered << D().edZeitzone->itemText(i);
  EXPECT_EQ(offered, zones);
}

// What the user types into the zone and country fields: a zone's difference
// to UT shows beside it, "Ortszeit" for local mean time, nothing for a name
// that is no zone; a country code
// typed in small letters stands in capitals once the field is left.
TEST_F(EntryDialogTest, ZoneAndCountryShowWhatWasTypedAsTheProgramReadsIt)
{
  Open(0);
  Type(D().edZeitzone, "MEZ");
  Deliver();
  const QString mez = D().ZonenDelta->text();
  EXPECT_FALSE(mez.isEmpty());
  Type(D().edZeitzone, "LMT");
  Deliver();
  EXPECT_EQ(D().ZonenDelta->text(), "Ortszeit");
  Type(D().edZeitzone, "MEZ");
  Deliver();
  EXPECT_EQ(D().ZonenDelta->text(), mez);
  Type(D().edZeitzone, "QQQ");  // no zone of the list
  Deliver();
  EXPECT_EQ(D().ZonenDelta->text(), "");
  Type(D().cbLand, "d");
  Key(Qt::Key_Tab);
  EXPECT_EQ(D().cbLand->currentText(), "D");
}

// The zone's difference to UT stands whole beside the field at the font of
// the dialog, whichever text came first.
TEST_F(EntryDialogTest, TheZoneDifferenceStandsWholeBesideTheField)
{
  Open(0);
  for (const char* zone : {"MEZ", "LMT", "EST", "LMT", "NZDT"}) {
    SCOPED_TRACE(zone);
    Type(D().edZeitzone, zone);
    Deliver();
    const QLabel* delta = D().ZonenDelta;
    ASSERT_FALSE(delta->text().isEmpty());
    EXPECT_GE(delta->width(), delta->fontMetrics().horizontalAdvance(delta->text()));
    EXPECT_LE(delta->geometry().right(), D().Bevel1->geometry().right());
  }
  EXPECT_EQ(D().ZonenDelta->text(), QString::fromStdString(FormatAngle(1, 0x2446, -13)));
  Type(D().edZeitzone, "LMT");
  Deliver();
  KeepPicture(D(), "entry_zone_local_time");
}

// A zone typed stays as typed, and is completed only where the letters
// typed begin one zone of the list alone: "-1" is the zone of one hour, not
// "-12", twelve hours west. Every zone of the zone file and every beginning
// of one, typed and left with Tab.
TEST_F(EntryDialogTest, TheZoneFieldCompletesOnlyTheLettersOfOneZone)
{
  const QStringList zones = ZonesOfTheZoneFile();
  ASSERT_TRUE(zones.contains("-1") && zones.contains("-12") && zones.contains("MESZ"));
  QStringList typings = zones;
  for (const QString& z : zones)
    for (qsizetype n = 1; n < z.size(); ++n)
      if (!typings.contains(z.left(n))) typings << z.left(n);
  Open(0);
  QStringList wrong;
  for (const QString& typed : typings) {
    QStringList begun;
    for (const QString& z : zones)
      if (z.startsWith(typed, Qt::CaseInsensitive)) begun << z;
    const QString expected = zones.contains(typed) ? typed : begun.size() == 1 ? begun.front() : typed;
    Type(D().edZeitzone, typed);
    Key(Qt::Key_Tab);
    const QString left = D().edZeitzone->currentText();
    // A name no zone has asks for its offset, unless it is an offset of
    // hours (and minutes) that a zone can have; Escape leaves the help.
    const QRegularExpressionMatch offset =
        QRegularExpression("^[+-]?(\\d{1,2})(:(\\d\\d))?$").match(expected);
    const bool isOffset = offset.hasMatch() && offset.captured(1).toInt() * 60 + offset.captured(3).toInt() <= 14 * 60;
    // An offset then bears the name the atlas gives such zones ("10" is
    // "+10", "-3:30" "-330", "-0" "+0").
    QString shown = expected;
    if (isOffset && !zones.contains(expected)) {
      const int minutes = offset.captured(3).toInt();
      const bool west = expected.startsWith(QChar('-')) && offset.captured(1).toInt() * 60 + minutes > 0;
      shown = QString(west ? "-" : "+") + QString::number(offset.captured(1).toInt()) +
              (minutes ? QString("%1").arg(minutes, 2, 10, QChar('0')) : QString());
    }
    const bool asked = D().CurrentInputHelp() == ihZoneOffset;
    if (asked) Key(Qt::Key_Escape);
    if (left.compare(shown, Qt::CaseInsensitive) != 0 || asked != (!zones.contains(expected) && !isOffset))
      wrong << typed + " -> " + left + (asked ? " (gefragt)" : "");
  }
  EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << typings.size() << ": "
                               << wrong.mid(0, 20).join(", ").toStdString();
}

// A name field says in its hint how many letters it takes, and takes them:
// the surname alone 40, beside a first name of four letters 35, whatever
// kind of entry the dialog showed before.
TEST_F(EntryDialogTest, ANameFieldTakesTheLettersItsHintSays)
{
  struct Case {
    int Kind;
    QLineEdit* TabbedFrom;  // the surname is reached with Tab from here
    const char* FirstName;
    int Letters;
  };
  const Case cases[] = {
      {0, D().edVorname, "Lena", 35}, {15, nullptr, "", 40}, {0, D().edVorname, "", 40},
      {0, D().edVorname, "Lena", 35}, {16, nullptr, "", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + " " + c.FirstName);
    Open(c.Kind);
    if (c.TabbedFrom) {
      Type(c.TabbedFrom, c.FirstName);
      Key(Qt::Key_Tab);
    } else {
      D().edNachname->setFocus();
      Deliver();
    }
    ASSERT_EQ(Focus(), D().edNachname);
    const std::string hint = ShownHint(D());
    EXPECT_NE(hint.find("Nachname - maximal " + std::to_string(c.Letters) + " Buchstaben"), std::string::npos) << hint;
    TypeHere(QString(50, QChar('x')));
    EXPECT_EQ(D().edNachname->text().size(), c.Letters);
    Key(Qt::Key_Escape);
  }
}

TEST_F(EntryDialogTest, OkWaitsForTheInputHelpsItsOwnStorePassAskedFor)
{
  // A place typed but never chosen from the list.
  Open(0);
  Type(D().edOrt, "Berl");
  Key(Qt::Key_F9);
  EXPECT_TRUE(D().isVisible());
  EXPECT_EQ(Handed(), nullptr);
  EXPECT_EQ(D().CurrentInputHelp(), ihPlaceList);
  Key(Qt::Key_F9);  // F9 in the place list does nothing
  EXPECT_TRUE(D().isVisible());
  EXPECT_EQ(D().CurrentInputHelp(), ihPlaceList);
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  const std::string chosen = D().edOrt->text().toStdString();
  EXPECT_TRUE(QString::fromStdString(chosen).startsWith("Berl"));
  Key(Qt::Key_F9);
  ASSERT_NE(Handed(), nullptr);
  EXPECT_EQ(Handed()->GetOrt().GetName(), chosen);
  EXPECT_FALSE(D().isVisible());

  // An unknown zone: its offset is asked for first.
  Global.Take(gsNew);
  Open(0);
  Type(D().edZeitzone, "XYZ");
  Key(Qt::Key_F9);
  EXPECT_TRUE(D().isVisible());
  EXPECT_EQ(Handed(), nullptr);
  EXPECT_EQ(D().CurrentInputHelp(), ihZoneOffset);
}


// A date the calendar lacks, or outside the days, months and years there are,
// is refused: the field keeps what was typed, the hint says why, and no
// second F9 computes anything else in its place.
TEST_F(EntryDialogTest, ARefusedDateStaysAsTypedAndTheHintSaysWhy)
{
  struct Case {
    const char* Typed;
    std::vector<std::string> Why;
  };
  const Case cases[] = {
      {"29.02.2023", {"Februar 2023", "28 Tage"}},
      {"31.04.2020", {"April 2020", "30 Tage"}},
      {"29.02.1900", {"Februar 1900", "gregorianischen Kalender", "28 Tage"}},
      {"32.1.2020", {"Tag", "1 und 31"}},
      {"1.13.2000", {"Monat", "1 und 12"}},
      {"1.1.3500", {"Jahr", "-5251 und 3200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    Open(0);
    Type(D().edDatum, c.Typed);
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE(press);
      Key(Qt::Key_F9);
      ASSERT_TRUE(D().isVisible());
      EXPECT_EQ(Handed(), nullptr);
      EXPECT_EQ(Focus(), D().edDatum);
      EXPECT_EQ(D().edDatum->text(), c.Typed);
      const std::string hint = ShownHint(D());
      for (const std::string& why : c.Why) EXPECT_NE(hint.find(why), std::string::npos) << why << " in " << hint;
      EXPECT_NE(hint.find("Datum (TTMMJJJJ"), std::string::npos) << hint;
      ExpectShownWhole(D(), c.Why.front());
    }
    KeepPicture(D(), "entry_refused_" + QString(c.Typed).replace('.', '_'));
    // Moving on is refused too, until a date is typed.
    D().edQuelle->setFocus();
    Deliver();
    EXPECT_EQ(Focus(), D().edDatum);
    Type(D().edDatum, "28.2.2023");
    Key(Qt::Key_F9);
    ASSERT_NE(Handed(), nullptr);
    EXPECT_EQ(Handed()->GetTime().GetDay(), 28);
    EXPECT_EQ(Handed()->GetTime().GetYear(), 2023);
    Global.Take(gsNew);
  }
}

// Tab out of a refused date: the focus and the marked text stay together on
// the date, the time field shows neither, and what is typed next replaces the
// date instead of running on behind it.
TEST_F(EntryDialogTest, TabOutOfARefusedDateLeavesTheFocusAndTheMarkOnTheDate)
{
  Open(0);
  Type(D().edDatum, "31.02.1975");
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focus(), D().edDatum);
  EXPECT_FALSE(D().edZeit->hasFocus());
  EXPECT_FALSE(D().edZeit->hasSelectedText()) << "the time field looks untouched";
  EXPECT_EQ(D().edDatum->selectedText(), "31.02.1975");
  QTest::keyClicks(Focus(), "28.02.1975");
  Deliver();
  EXPECT_TRUE(D().edDatum->text().startsWith("28.")) << D().edDatum->text().toStdString();
  EXPECT_FALSE(D().edDatum->text().contains("31")) << "the typed date replaced the refused one";
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focus(), D().edZeit);
  EXPECT_TRUE(D().edZeit->hasSelectedText());
  QTest::keyClicks(Focus(), "25:00");
  Deliver();
  EXPECT_EQ(D().edZeit->text(), "25:00");
  EXPECT_TRUE(D().edDatum->text().startsWith("28.")) << D().edDatum->text().toStdString();
  EXPECT_FALSE(D().edDatum->text().contains("25")) << "the time went into the time field";
}

// The leap days of the Julian calendar exist where the date is Julian.
TEST_F(EntryDialogTest, AJulianLeapDayIsTaken)
{
  for (const char* typed : {"29.02.1500", "29.2.1900J"}) {
    SCOPED_TRACE(typed);
    Open(0);
    Type(D().edDatum, typed);
    Key(Qt::Key_F9);
    ASSERT_NE(Handed(), nullptr);
    EXPECT_EQ(Handed()->GetTime().GetDay(), 29);
    EXPECT_EQ(Handed()->GetTime().GetMonth(), 2);
    Global.Take(gsNew);
  }
}

// Minutes and seconds of 60 or more are refused in the time and the
// co-ordinates, kept as typed with the reason in the hint; 24:00 is the next
// midnight.
TEST_F(EntryDialogTest, MinutesAndSecondsOfSixtyOrMoreAreRefused)
{
  struct Case {
    QLineEdit* TdlgEingabe::*Field;
    const char* Typed;
  };
  const Case cases[] = {{&TdlgEingabe::edZeit, "12:60"},
                        {&TdlgEingabe::edZeit, "12:30:75"},
                        {&TdlgEingabe::edBreite, "45N75"},
                        {&TdlgEingabe::edLaenge, "11O34'60\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    Open(0);
    QLineEdit* field = D().*c.Field;
    Type(field, c.Typed);
    Key(Qt::Key_F9);
    ASSERT_TRUE(D().isVisible());
    EXPECT_EQ(Handed(), nullptr);
    EXPECT_EQ(Focus(), field);
    EXPECT_EQ(field->text(), c.Typed);
    ExpectShownWhole(D(), "Minuten und Sekunden gehen nur bis 59.");
    KeepPicture(D(), "entry_refused_minutes_" + field->objectName());
    D().btCancelClick();
  }

  // 15.7.2024 24:00 MESZ is 22:00 UT of that day.
  Open(0);
  Type(D().edDatum, "15.7.2024");
  Type(D().edZeit, "24:00");
  Key(Qt::Key_F9);
  ASSERT_NE(Handed(), nullptr);
  EXPECT_NEAR(Handed()->GetTime().GetJulianDay(), 2460507.416667, 1e-6);
  Global.Take(gsNew);

  // The offset of a new zone.
  Open(0);
  Type(D().edZeitzone, "QRT");
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihZoneOffset);
  AnswerHelp("1H60");
  ASSERT_EQ(D().CurrentInputHelp(), ihZoneOffset);
  EXPECT_EQ(D().HelpEdit()->text(), "1H60");
  AnswerHelp("1H59");
  EXPECT_EQ(D().CurrentInputHelp(), 0);
  EXPECT_NEAR(EntryHoroscope->GetTime().GetZoneOffset(), -(1 + 59 / 60.0), 1e-9);
}
