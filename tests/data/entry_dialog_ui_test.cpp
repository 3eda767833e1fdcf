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
#include "core/parameter.h"
#include "core/ui/validate_support.h"
#include "data/place_db.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>

#include <cmath>

namespace {

// 15 July 2024, 13:00 MESZ = 11:00 UT.
constexpr double kAnnaJd = 2460506.958333;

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

