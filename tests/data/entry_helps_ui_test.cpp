// The input helps of the data-entry dialog and its keys: the place list, the
// zone offset with the user zone list, the position helps, the first-house
// formula, Cancel, and the present-moment horoscope.
#include "entry_dialog_fixture.h"

#include "calc/astro/real48.h"
#include "core/data_dirs.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/texts.h"
#include "core/parameter.h"
#include "core/ui/validate_support.h"
#include "data/place_db.h"
#include "data/ui/place_validators.h"
#include "tests/disk_full.h"

#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

struct TZoneRecord {
  std::string Name;
  double Offset;
};

std::vector<TZoneRecord> ReadZoneList()
{
  QFile f(QString::fromStdString(DataFilePath(kFileZonen)));
  std::vector<TZoneRecord> list;
  if (!f.open(QIODevice::ReadOnly)) return list;
  const QByteArray data = f.readAll();
  for (qsizetype at = 0; at + 51 <= data.size(); at += 51) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData() + at);
    Real48 r;
    std::copy(p + 5, p + 11, r.begin());
    list.push_back({std::string(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], 4)), Real48ToDouble(r)});
  }
  return list;
}

}  // namespace

TEST_F(EntryDialogTest, EnterInTheLastFieldReachesGrafik)
{
  Open(0);
  D().edQuelle->setFocus();
  Deliver();
  Key(Qt::Key_Return);
  EXPECT_EQ(Focus(), D().btGrafik);
}

TEST_F(EntryDialogTest, CancelLeavesNothingToAskAtTheNextSetUp)
{
  struct Counting : IHoroscopeEnvironment {
    int Asked = 0;
    void AskSaveHoroscope(THorBasis&, bool) override { ++Asked; }
  } env;
  SetHoroscopeEnvironment(&env);
  Open(0);
  Type(D().edVorname, "Anna");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(D().isVisible());
  EXPECT_NE(EntryHoroscope, nullptr);
  EXPECT_EQ(Handed(), nullptr);
  D().SetupForKind(nullptr, 10);
  EXPECT_EQ(env.Asked, 0);
  SetHoroscopeEnvironment(nullptr);
}

TEST_F(EntryDialogTest, PlaceListStepsRestoresAndTakesPlaces)
{
  Open(0);
  Type(D().edLaenge, "12E00");
  Type(D().edOrt, "Hamburg");
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihPlaceList);
  EXPECT_EQ(D().edOrt->text(), "Hamburg");
  // The help's controls stand inside the hint box; the place fields are
  // covered by panels that show the entry reached.
  const QRect box(QPoint(0, 0), D().Eingabehilfe->size());
  for (const QPointer<QObject>& o : D().HintControls()) {
    auto* w = qobject_cast<QWidget*>(o.data());
    if (w && w->parentWidget() == D().Eingabehilfe) {
      EXPECT_TRUE(box.contains(w->geometry())) << w->metaObject()->className();
    }
  }
  EXPECT_FALSE(D().edOrt->isEnabled());
  EXPECT_FALSE(D().btGrafik->isEnabled());
  if (const QByteArray dir = qgetenv("DALVOS_RENDER_DIR"); !dir.isEmpty())
    D().grab().save(QString::fromLocal8Bit(dir) + "/entry_place_list.png");
  const QString hamburgLongitude = D().edLaenge->text();
  // The covered fields follow the steps (the atlas has more than one
  // Hamburg); "-" stays grey and does nothing for an atlas place.
  auto shown = [this] { return D().edOrt->text() + "|" + D().edLaenge->text(); };
  const QString hamburg = shown();
  Key(Qt::Key_Down);
  EXPECT_NE(shown(), hamburg);
  QWidget* minus = D().HelpControl("-");
  ASSERT_NE(minus, nullptr);
  EXPECT_EQ(minus->palette().color(QPalette::ButtonText), QColor(Qt::gray));
  const QString stepped = shown();
  QTest::mouseClick(minus, Qt::LeftButton);
  Deliver();
  EXPECT_EQ(shown(), stepped);
  Key(Qt::Key_Up);
  EXPECT_EQ(shown(), hamburg);

  // "Abbr.": the typed place with the typed co-ordinates, to be saved.
  QTest::mouseClick(D().HelpControl("Abbr."), Qt::LeftButton);
  Deliver();
  EXPECT_EQ(D().CurrentInputHelp(), 0);
  EXPECT_TRUE(D().edLaenge->isEnabled());
  EXPECT_EQ(D().edOrt->text(), "Hamburg");
  EXPECT_NE(D().edLaenge->text(), hamburgLongitude);
  EXPECT_TRUE(PlaceSave().Changed);
  EXPECT_TRUE(PlaceSave().Save);
  D().edLaenge->setFocus();
  Deliver();
  EXPECT_NE(D().HintControls().size(), 0u);
  bool toggleDown = false;
  for (const QPointer<QObject>& o : D().HintControls())
    if (auto* b = qobject_cast<QToolButton*>(o.data()); b && b->isCheckable()) toggleDown = b->isChecked();
  EXPECT_TRUE(toggleDown);

  // A new name and "Ok": the entry shown, never a place to save.
  Type(D().edOrt, "Hamburg");
  Type(D().edOrt, "Bremen");
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihPlaceList);
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  EXPECT_FALSE(PlaceSave().Changed);
  EXPECT_EQ(EntryHoroscope->GetOrt().GetName(), "Bremen");
  EXPECT_NEAR(EntryHoroscope->GetOrt().GetLongitude(), 8.8, 0.1);
}

// A place the atlas lacks, kept with Escape as a new place, still has the
// co-ordinates of the place before it (München on a fresh install): it is
// neither computed nor saved until its own longitude and latitude are typed.
TEST_F(EntryDialogTest, ANewPlaceWaitsForItsOwnCoordinates)
{
  auto userPlaces = [] {
    QFile f(QString::fromStdString(DataFilePath(kFileUserPlaces)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = userPlaces();
  ASSERT_FALSE(before.isEmpty());
  Open(0);
  const QString borrowedLongitude = D().edLaenge->text();
  ASSERT_TRUE(KeepNewPlace("Xyzzyville"));
  EXPECT_EQ(D().edOrt->text(), "Xyzzyville");
  EXPECT_EQ(D().edLaenge->text(), borrowedLongitude);

  struct Press {
    int Key;
    Qt::KeyboardModifiers Mods;
  };
  for (const Press& p : {Press{Qt::Key_F9, Qt::NoModifier}, Press{Qt::Key_F2, Qt::AltModifier}}) {
    SCOPED_TRACE(p.Key);
    Script->Messages.clear();
    Key(p.Key, p.Mods);
    EXPECT_TRUE(D().isVisible());
    EXPECT_EQ(Handed(), nullptr);
    EXPECT_EQ(Focus(), D().edLaenge);
    ASSERT_EQ(Script->Messages.size(), 1u);
    const std::string& message = Script->Messages[0].Message;
    EXPECT_NE(message.find("\"Xyzzyville\""), std::string::npos) << message;
    EXPECT_NE(message.find("fehlen noch Länge und Breite"), std::string::npos) << message;
    EXPECT_NE(message.find("vorigen Ortes"), std::string::npos) << message;
    EXPECT_EQ(userPlaces(), before);
  }

  // The longitude alone is not enough; the latitude is asked for next.
  TypeHere("8O30");
  Script->Messages.clear();
  Key(Qt::Key_F9);
  EXPECT_EQ(Handed(), nullptr);
  EXPECT_EQ(Focus(), D().edBreite);
  ASSERT_EQ(Script->Messages.size(), 1u);
  EXPECT_NE(Script->Messages[0].Message.find("fehlt noch die Breite"), std::string::npos);
  EXPECT_EQ(userPlaces(), before);

  TypeHere("47N10");
  Key(Qt::Key_F9);
  ASSERT_NE(Handed(), nullptr);
  EXPECT_EQ(Handed()->GetOrt().GetName(), "Xyzzyville");
  EXPECT_NEAR(Handed()->GetOrt().GetLongitude(), 8.5, 1e-9);
  EXPECT_NEAR(Handed()->GetOrt().GetLatitude(), 47 + 10 / 60.0, 1e-9);
  // Now it is the user's place, with its own co-ordinates.
  EXPECT_GT(userPlaces().size(), before.size());
  COrtSet places;
  ASSERT_TRUE(places.LookupPlace("Xyzzyville", '='));
  EXPECT_EQ(places.FoundPlace.GetName(), "Xyzzyville");
  EXPECT_NEAR(places.FoundPlace.GetLongitude(), 8.5, 0.01);
}

// A new place on a disk that runs full: the entry goes on with its
// horoscope, the user is told that the place was not kept and why, and the
// place file stays as it was.
TEST_F(EntryDialogTest, ANewPlaceThatCannotBeKeptIsReportedAndTheFileStaysWhole)
{
  const QString path = QString::fromStdString(DataFilePath(kFileUserPlaces));
  auto userPlaces = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = userPlaces();
  ASSERT_FALSE(before.isEmpty());
  Open(0);
  ASSERT_TRUE(KeepNewPlace("Xyzzyville"));
  // Ok asks for the place's own longitude, then for its latitude.
  Key(Qt::Key_F9);
  ASSERT_EQ(Focus(), D().edLaenge);
  TypeHere("8O30");
  Key(Qt::Key_F9);
  ASSERT_EQ(Focus(), D().edBreite);
  TypeHere("47N10");
  Script->Messages.clear();
  Script->Answers.push_back(mrOk);
  {
    TDiskFull disk(0);
    Key(Qt::Key_F9);
  }
  ASSERT_NE(Handed(), nullptr);
  EXPECT_EQ(Handed()->GetOrt().GetName(), "Xyzzyville");
  ASSERT_EQ(Script->Messages.size(), 1u);
  const std::string& message = Script->Messages[0].Message;
  EXPECT_EQ(Script->Messages[0].Type, mtError);
  EXPECT_NE(message.find("Xyzzyville"), std::string::npos) << message;
  EXPECT_NE(message.find(NoSpaceText()), std::string::npos) << message;
  EXPECT_EQ(userPlaces(), before);
  COrtSet places;
  ASSERT_TRUE(places.LookupPlace("Xyzzyville", '='));
  EXPECT_NE(places.FoundPlace.GetName(), "Xyzzyville");
}

// A longitude computed from the MC (asked for with the hint's button) is one
// the user gave.
TEST_F(EntryDialogTest, ANewPlaceTakesALongitudeFromTheMc)
{
  Open(0);
  const double borrowed = EntryHoroscope->GetOrt().GetLongitude();
  ASSERT_TRUE(KeepNewPlace("Xyzzyville"));
  Type(D().edBreite, "47N10");
  D().edLaenge->setFocus();
  Deliver();
  QWidget* fromMc = D().HelpControl("Länge aus &MC");
  ASSERT_NE(fromMc, nullptr);
  QTest::mouseClick(fromMc, Qt::LeftButton);
  Deliver();
  ASSERT_EQ(D().CurrentInputHelp(), ihLongitudeFromMC);
  AnswerHelp("10Sti");
  ASSERT_EQ(D().CurrentInputHelp(), 0);
  Key(Qt::Key_F9);
  EXPECT_TRUE(Script->Messages.empty());
  ASSERT_NE(Handed(), nullptr);
  EXPECT_EQ(Handed()->GetOrt().GetName(), "Xyzzyville");
  EXPECT_GT(std::abs(Handed()->GetOrt().GetLongitude() - borrowed), 0.01);
  EXPECT_NEAR(Handed()->HouseCusp(10), 40, 0.01);  // 10 degrees Taurus on the MC
}

// A new place given up for an atlas entry (the arrow keys in the place
// field) or cleared with every field is no longer waited for.
TEST_F(EntryDialogTest, ANewPlaceGivenUpIsNotAskedFor)
{
  struct Case {
    const char* What;
    std::function<void()> GiveUp;
  };
  const Case cases[] = {
      {"arrow key", [this] { Key(Qt::Key_Down); }},
      {"alle Felder löschen",
       [this] {
         D().edVorname->setFocus();
         Deliver();
         QWidget* clear = D().HelpControl("alle Felder löschen");
         ASSERT_NE(clear, nullptr);
         QTest::mouseClick(clear, Qt::LeftButton);
         Deliver();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Open(0);
    ASSERT_TRUE(KeepNewPlace("Xyzzyville"));
    D().edOrt->setFocus();
    Deliver();
    c.GiveUp();
    EXPECT_NE(D().edOrt->text(), "Xyzzyville");
    Script->Messages.clear();
    Key(Qt::Key_F9);
    EXPECT_TRUE(Script->Messages.empty()) << Script->Messages.front().Message;
    EXPECT_NE(Handed(), nullptr);
    Global.Take(gsNew);
  }
}

TEST_F(EntryDialogTest, DeleteRemovesOnlyAUserPlace)
{
  // A place of the user's own, stored by an OK with a new place.
  Open(0);
  Type(D().edOrt, "Zzyzxdorf");
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihPlaceList);
  Key(Qt::Key_Escape);  // keeps the typed place, to be saved
  Type(D().edLaenge, "10E00");
  Type(D().edBreite, "50N00");
  Key(Qt::Key_F9);
  ASSERT_NE(Handed(), nullptr);

  Open(0);
  Type(D().edOrt, "Zzyzxdorf");
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihPlaceList);
  ASSERT_EQ(D().edOrt->text(), "Zzyzxdorf");
  QWidget* minus = D().HelpControl("-");
  EXPECT_EQ(minus->palette().color(QPalette::ButtonText), QColor(Qt::black));
  QTest::mouseClick(minus, Qt::LeftButton);
  Deliver();
  EXPECT_NE(D().edOrt->text(), "Zzyzxdorf");
}

TEST_F(EntryDialogTest, NewZoneGoesIntoTheUserZoneListInNameOrder)
{
  const std::vector<TZoneRecord> before = ReadZoneList();
  Open(0);
  Type(D().edZeitzone, "MKT");
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihZoneOffset);
  QLineEdit* edit = D().HelpEdit();
  ASSERT_NE(edit, nullptr);
  // The help does not offer an offset of its own: one Enter must not give
  // the zone an hour that nobody typed.
  EXPECT_EQ(edit->text(), "");
  edit->selectAll();
  QTest::keyClicks(edit, "+3");
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  EXPECT_EQ(D().CurrentInputHelp(), 0);
  EXPECT_EQ(EntryHoroscope->GetTime().GetZoneName(), "MKT");
  EXPECT_DOUBLE_EQ(EntryHoroscope->GetTime().GetZoneOffset(), -3);
  const std::vector<TZoneRecord> after = ReadZoneList();
  ASSERT_EQ(after.size(), before.size() + 1);
  bool found = false;
  for (size_t i = 0; i < after.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(after[i - 1].Name, after[i].Name);
    }
    if (after[i].Name == "MKT") {
      found = true;
      EXPECT_DOUBLE_EQ(after[i].Offset, -3);
    }
  }
  EXPECT_TRUE(found);

  // A name after every other one is appended.
  Type(D().edZeitzone, "ZZZ");
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihZoneOffset);
  AnswerHelp("+1");
  ASSERT_EQ(ReadZoneList().size(), after.size() + 1);
  EXPECT_EQ(ReadZoneList().back().Name, "ZZZ");
  EXPECT_DOUBLE_EQ(ReadZoneList().back().Offset, -1);
}

TEST_F(EntryDialogTest, AZoneListThatCannotBeWrittenIsReportedAndKeptAsItWas)
{
  const QString path = QString::fromStdString(DataFilePath(kFileZonen));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  struct Case {
    const char* what;
    std::function<void()> spoil, mend;
  } cases[] = {
      {"read-only", [&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser); },
       [&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }},
      // A folder in its place, which no user may write as a file.
      {"a folder", [&] { QFile::rename(path, path + ".kept"), QDir().mkdir(path); },
       [&] { QDir().rmdir(path), QFile::rename(path + ".kept", path); }},
      // A disk that runs full before the whole list, or one record, is written.
      {"a full disk", [] { SetDiskRoomForTests(0); }, [] { SetDiskRoomForTests(-1); }},
      {"a nearly full disk", [] { SetDiskRoomForTests(11); }, [] { SetDiskRoomForTests(-1); }},
      {"a disk full halfway", [&] { SetDiskRoomForTests(before.size() / 2); }, [] { SetDiskRoomForTests(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script->Messages.clear();
    c.spoil();
    Open(0);
    Type(D().edZeitzone, "QQT");
    Key(Qt::Key_Return);
    ASSERT_EQ(D().CurrentInputHelp(), ihZoneOffset);
    Script->Answers.push_back(mrOk);
    AnswerHelp("+1");
    c.mend();
    ASSERT_EQ(Script->Messages.size(), 1u);
    EXPECT_NE(Script->Messages[0].Message.find("zonen.dtx"), std::string::npos);
    EXPECT_DOUBLE_EQ(EntryHoroscope->GetTime().GetZoneOffset(), -1);
    EXPECT_EQ(EntryHoroscope->GetTime().GetZoneName(), "QQT");
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);
    D().btCancelClick();
  }
}

TEST_F(EntryDialogTest, PositionHelpsStartAtZeroAndFindTheTime)
{
  Open(0);
  Type(D().edZeit, "S");
  Deliver();
  ASSERT_EQ(D().CurrentInputHelp(), ihTimeFromSun);
  QLineEdit* edit = D().HelpEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text().toStdString(), FormatZodiacPos(1, 0, 0));
  EXPECT_TRUE(edit->hasFocus());
  edit->selectAll();
  QTest::keyClicks(edit, "xx");
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  EXPECT_EQ(D().CurrentInputHelp(), ihTimeFromSun);  // unreadable: the help stays
  edit->selectAll();
  QTest::keyClicks(edit, "10Kre");
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  EXPECT_EQ(D().CurrentInputHelp(), 0);
  EntryHoroscope->RecomputePlanets(255);
  EXPECT_NEAR(EntryHoroscope->PlanetLongitude(Parameter()->PlanetListPosition(1)), 100, 0.01);
}

TEST_F(EntryDialogTest, AWrongFirstHouseFormulaKeepsTheHelpOpen)
{
  Open(0);
  D().cbHaussystem->setFocus();
  Deliver();
  D().cbHaussystem->setCurrentIndex(D().cbHaussystem->findText(QString::fromStdString(HouseSystemName(19))));
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihFirstHouseFormula);
  QLineEdit* edit = D().HelpEdit();
  ASSERT_NE(edit, nullptr);
  const QString stored = edit->text();
  edit->selectAll();
  QTest::keyClicks(edit, "##");
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  EXPECT_EQ(D().CurrentInputHelp(), ihFirstHouseFormula);
  EXPECT_EQ(edit->text(), stored);
  edit->selectAll();
  QTest::keyClicks(edit, "12Sti30");
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  EXPECT_EQ(D().CurrentInputHelp(), 0);
  EXPECT_EQ(Parameter()->Main.Entry.EqualAscendant, "12Sti30");
}

TEST_F(EntryDialogTest, NowHoroscopeIsARunningClockAtTheClockPlace)
{
  D().MakeNowHoroscope();
  EXPECT_FALSE(D().isVisible());
  THorBasis* h = Handed();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(EntryHoroscope, nullptr);
  EXPECT_TRUE(h->RunningClock);
  EXPECT_EQ(h->GetKind(), 0);
  const COrt& clock = Parameter()->ClockPlace;
  EXPECT_EQ(h->GetOrt().GetName(), clock.GetName());
  EXPECT_DOUBLE_EQ(h->GetOrt().GetLongitude(), clock.GetLongitude());
  EXPECT_DOUBLE_EQ(h->GetOrt().GetLatitude(), clock.GetLatitude());
  EXPECT_NEAR(h->GetTime().GetJulianDay(), 2460379.916667, 1e-5);  // the pinned clock, 10.3.2024 10:00 UT
  EXPECT_EQ(h->GetHouseSystem(), Parameter()->Main.Clock.HouseSystem);
  EXPECT_EQ(h->GetVorname(), "");
  EXPECT_FALSE(h->GetNachname().empty());
}
