/*
 * Drives an entry form as a user would, by typed keys, focus changes and button clicks, and checks
 * what reaches the fields, the shared EntryHoroscope, the hint and the place-save flags. A test
 * picks the validators through SetupForKind, or through Support->Reset and Register for a kind it
 * builds itself; LoadAll then copies the horoscope into the fields and Store or StoreAll copies
 * them back. Moving the focus stores what was typed and shows the hint of the field entered, so
 * the order of the setFocus calls is part of what is tested. Requests for an input help are
 * queued: they appear in InputHelps only after Deliver.
 */
#include "entry_form_fixture.h"

#include "calc/kinds/radix.h"
#include "calc/kinds/returns.h"
#include "core/texts.h"
#include "core/format.h"
#include "data/place_db.h"

#include <cmath>

namespace {

// Gives a time a full date, hour and zone. Offsets count hours west of Greenwich as positive, so
// MEZ, one hour east, is -1, while EST in a later test is 5.
void SetBirth(CTime& time, int day, int month, int year, double hour)
{
  time.SetDate(day, month, year);
  time.SetLocalHour(hour);
  time.SetZoneName("MEZ");
  time.SetZoneOffset(-1);
}

}  // namespace

// The limit of the surname depends on the first name: 40 when there is none, otherwise 39 less its
// length, so "Anna" leaves 39 - 4 = 35.
TEST_F(EntryFormTest, SurnameMayTake40CharactersAloneAndShares39WithTheFirstName)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  struct Case {
    const char* FirstName;
    const char* Hint;
    int MaxLength;
  };
  const Case cases[] = {
      {"", "Nachname - maximal 40 Buchstaben", 40},
      {"Anna", "Nachname - maximal 35 Buchstaben (Vorname und Nachname zusammen maximal 39 Zeichen)", 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FirstName);
    Form.edVorname->setText(c.FirstName);
    // The limit and the hint are set when the surname field is entered. It may still have the
    // focus from the round before, and setFocus on a focused widget sends no event, so the focus
    // goes elsewhere first.
    Form.edQuelle->setFocus();
    Form.edNachname->setFocus();
    EXPECT_EQ(Form.Hint, c.Hint);
    EXPECT_EQ(Form.edNachname->maxLength(), c.MaxLength);
  }
  // A longer surname already there is never cut by the limit.
  EntryHoroscope->SetNames("Anna", std::string(38, 'x'));
  // Four and 38 characters exceed the shared 39, and "Anna" alone would give a limit of 35.
  // QLineEdit cuts its text when maxLength is set below its length, so a plain 35 here would lose
  // three characters and StoreAll would write the cut name back.
  Form.Support->LoadAll();
  Form.edQuelle->setFocus();
  Form.edNachname->setFocus();
  EXPECT_EQ(Form.edNachname->text().size(), 38);
  EXPECT_TRUE(Form.Support->StoreAll());
  EXPECT_EQ(EntryHoroscope->GetNachname(), std::string(38, 'x'));
}

TEST_F(EntryFormTest, FirstNameHintOfARadixClearsAllFields)
{
  Form.SetupForKind(0);
  EntryHoroscope->SetNames("Anna", "Meier");
  Form.Support->LoadAll();
  Form.ShowAndActivate();
  ASSERT_TRUE(Form.edVorname->hasFocus());
  // rfind from position 0 can match only at the very start, so this tests for a prefix and leaves
  // the number after "maximal" open. It comes before the access to HintControls because the button
  // looked up there belongs to this hint.
  ASSERT_EQ(Form.Hint.rfind("#S#~Falle Felder löschen#L##T#Vorname - maximal", 0), 0u) << Form.Hint;
  auto* clear = qobject_cast<QToolButton*>(Form.HintControls.at(0));
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(ControlTag(clear), 1070);
  clear->click();
  EXPECT_EQ(Form.Cleared, 1);
  EXPECT_EQ(Form.edNachname->text(), "");
  // The click must empty the horoscope too and not just the fields, or the next LoadAll would
  // bring "Anna Meier" back.
  EXPECT_EQ(EntryHoroscope->GetName(), "");
}

TEST_F(EntryFormTest, LetterAInTheDateIsTodayAndMovesOn)
{
  Form.SetupForKind(0);
  SetBirth(EntryHoroscope->GetTime(), 12, 5, 1950, 14.5);
  Form.Support->LoadAll();
  Form.ShowAndActivate();
  EXPECT_EQ(Form.edDatum->text(), "12. 5.1950");
  // The single letter is enough: the validator puts in the date, stores it and passes the focus to
  // the time field without a further key. The test's present day is 10 March 2024, and a one-digit
  // month is padded with a blank.
  TEntryTestForm::Type(Form.edDatum, "a");
  EXPECT_EQ(Form.edDatum->text(), "10. 3.2024");
  EXPECT_EQ(EntryHoroscope->GetTime().GetDay(), 10);
  EXPECT_EQ(EntryHoroscope->GetTime().GetYear(), 2024);
  EXPECT_TRUE(Form.edZeit->hasFocus());
  // A refused date stays as typed, the horoscope keeps its date, and the
  // hint says why.
  TEntryTestForm::Type(Form.edDatum, "31.13.2000");
  // The refusal must leave both sides alone: the text stays for the user to correct, and the
  // horoscope keeps 10 March 2024 from the shortcut above.
  EXPECT_FALSE(Form.Date->Store());
  EXPECT_EQ(Form.edDatum->text(), "31.13.2000");
  EXPECT_EQ(EntryHoroscope->GetTime().GetDay(), 10);
  EXPECT_EQ(EntryHoroscope->GetTime().GetMonth(), 3);
  EXPECT_EQ(Form.Date->HintText().rfind("#T#Der Monat muss zwischen 1 und 12 liegen.#L##T#Datum", 0), 0u)
      << Form.Date->HintText();
}

TEST_F(EntryFormTest, LetterUInTheBirthTimeMeansUnknownUntilATimeIsTyped)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  TEntryTestForm::Type(Form.edZeit, "u");
  EXPECT_EQ(Form.edZeit->text(), "*");
  // An unknown time takes two other fields with it: the zone becomes local mean time and the house
  // system 17, "ohne Häuser". Both are locked, since neither can be chosen sensibly without a
  // time.
  EXPECT_EQ(Form.edZeitzone->currentText(), "LMT");
  EXPECT_FALSE(Form.edZeitzone->isEnabled());
  EXPECT_EQ(Form.cbHaussystem->currentText(), "ohne Häuser");
  EXPECT_FALSE(Form.cbHaussystem->isEnabled());
  EXPECT_EQ(EntryHoroscope->GetHouseSystem(), 17);
  EXPECT_TRUE(EntryHoroscope->GetTime().IsLocalMeanTime());
  EXPECT_FALSE(Form.edZeit->hasFocus()) << "the shortcut completes the field";
  EXPECT_TRUE(Form.Support->StoreAll());
  EXPECT_TRUE(EntryHoroscope->GetTime().GetTimeUnknown());

  // The first digit alone unlocks the zone and the house system, before the time is complete or
  // stored.
  TEntryTestForm::Type(Form.edZeit, "1");
  EXPECT_TRUE(Form.edZeitzone->isEnabled());
  EXPECT_TRUE(Form.cbHaussystem->isEnabled());
  // keyClicks adds to the "1" already in the field, which makes "14:30", or 14 + 30/60 = 14.5
  // hours.
  QTest::keyClicks(Form.edZeit, "4:30");
  EXPECT_TRUE(Form.Support->StoreAll());
  EXPECT_FALSE(EntryHoroscope->GetTime().GetTimeUnknown());
  EXPECT_NEAR(EntryHoroscope->GetTime().GetLocalHour(), 14.5, 1e-9);
}

TEST_F(EntryFormTest, TimeShortcutsOfTheBirthTimeAskForTheirInputHelps)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  struct Case {
    const char* Letter;
    int Help;
  };
  const Case cases[] = {{"a", ihTimeFromAC}, {"l", ihTimeFromMoon}, {"M", ihTimeFromMC}, {"s", ihTimeFromSun}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Letter);
    // The helps of the round before must go, as the comparison below expects exactly one entry.
    Form.InputHelps.clear();
    TEntryTestForm::Type(Form.edZeit, c.Letter);
    EXPECT_TRUE(Form.InputHelps.empty()) << "asked only after the handler returned";
    // The request is carried out here, after the key handler is done. Until then the list stays
    // empty, and afterwards the focus is still in the time field, ready for the result.
    Form.Deliver();
    EXPECT_EQ(Form.InputHelps, std::vector<int>{c.Help});
    EXPECT_TRUE(Form.edZeit->hasFocus());
  }
  // "Z" takes the present time of the clock zone and moves on.
  TEntryTestForm::Type(Form.edZeit, "z");
  EXPECT_NEAR(EntryHoroscope->GetTime().GetLocalHour(), 12.0, 1e-9);
  EXPECT_EQ(Form.edZeit->text().toStdString(), EntryHoroscope->GetTime().GetTimeText(2));
  EXPECT_EQ(Form.edZeitzone->currentText(), "MES");
  EXPECT_FALSE(Form.edZeit->hasFocus());
}

// The letter that opens a help in a birth time is plain text in an event time: typing it does
// nothing at once, and the refusal comes only with the store.
TEST_F(EntryFormTest, LetterMInAnEventTimeIsRefusedWhenStored)
{
  Form.SetupForKind(10, true);
  Form.ShowAndActivate();
  const QString before = Form.edZeit->text();
  TEntryTestForm::Type(Form.edZeit, "m");
  Form.Deliver();
  EXPECT_EQ(Form.edZeit->text(), "m");
  EXPECT_TRUE(Form.InputHelps.empty());
  // Read after the typing and before the store, so the comparison below shows that the refused
  // store left the hour alone.
  const double hour = EntryHoroscope->GetTime().GetLocalHour();
  Form.edQuelle->setFocus();  // the next store refuses it and keeps the focus there
  EXPECT_EQ(Form.Support->LastRefusal, Form.Time);
  EXPECT_TRUE(Form.edZeit->hasFocus());
  EXPECT_EQ(Form.edZeit->text(), "m");
  // Makes sure the field did not hold "m" from the start, which would let the checks of its text
  // pass without any typing.
  EXPECT_NE(before, "m");
  EXPECT_EQ(EntryHoroscope->GetTime().GetLocalHour(), hour);
  EXPECT_NE(Form.Hint.find("Keine gültige Uhrzeit"), std::string::npos) << Form.Hint;
  TEntryTestForm::Type(Form.edZeit, "m");
  EXPECT_FALSE(Form.Support->StoreAll());
  EXPECT_EQ(Form.Support->LastRefusal, Form.Time);
}

TEST_F(EntryFormTest, EventDateTakesAnAgeWithinTheYearsOfTheBirthOrADate)
{
  Form.SetupForKind(10, true);
  SetBirth(EntryHoroscope->GetBirthTime(), 12, 5, 1950, 14.5);
  Form.Support->LoadAll();
  const double birth = EntryHoroscope->GetBirthTime().GetJulianDay();
  Form.edDatum->setText("35.5");
  EXPECT_TRUE(Form.Date->Store());
  // An age is counted in years of 365.25 days from the birth: 35.5 years are 12966.375 days, which
  // leads from May 1950 to November 1985.
  EXPECT_NEAR(EntryHoroscope->GetTime().GetJulianDay(), birth + 35.5 * 365.25, 1e-6);
  // The event date is also written to the clock time of the settings, and the two must not drift
  // apart.
  EXPECT_DOUBLE_EQ(Settings.Parameter->ClockTime.GetJulianDay(), EntryHoroscope->GetTime().GetJulianDay());
  EXPECT_EQ(EntryHoroscope->GetTime().GetYear(), 1985);

  // 1300 lies beyond the last age (1250 for this birth): it is a date text,
  // and no date.
  const double before = EntryHoroscope->GetTime().GetJulianDay();
  Form.edDatum->setText("1300");
  EXPECT_FALSE(Form.Date->Store());
  EXPECT_DOUBLE_EQ(EntryHoroscope->GetTime().GetJulianDay(), before);
  Form.edDatum->setText("1.6.2001");
  EXPECT_TRUE(Form.Date->Store());
  EXPECT_EQ(EntryHoroscope->GetTime().GetYear(), 2001);
}

// The field accepts a number after "#", a year or a full date, and turns each into the number of
// the solar return. The birth year counts as number 1, so for a birth in 1950 the year 2001 gives
// 2001 - 1950 + 1 = 52, and "#3" is 1952.
TEST_F(EntryFormTest, SolarFieldTakesANumberOrAYearAndShowsTheNumber)
{
  Form.Support->Reset();
  std::unique_ptr<THorBasis> radix = MakeHoroscope(0);
  SetBirth(radix->GetTime(), 12, 5, 1950, 14.5);
  radix->GetOrt().SetLongitude(13.4);
  radix->GetOrt().SetLatitude(52.5);
  EntryHoroscope = MakeHoroscope(1);
  // The return is reckoned from a birth, so the radix needs its date and place before the solar
  // takes them over, and LoadAll follows only after that.
  EntryHoroscope->TakeOverBase(*radix);
  CValidDatum* field = Form.Support->Register(std::make_unique<CValidSolarDatum>(Form.edDatum));
  Form.Support->LoadAll();
  auto& solar = static_cast<THorSolar&>(*EntryHoroscope);
  struct Case {
    const char* Text;
    int Number;
    int Year;
  };
  const Case cases[] = {{"#3", 3, 1952}, {"2001", 52, 2001}, {"1.6.1990", 41, 1990}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Form.edDatum->setText(c.Text);
    EXPECT_TRUE(field->Store());
    EXPECT_EQ(solar.GetSolarNumber(), c.Number);
    EXPECT_EQ(solar.GetReturnYear(), c.Year);
    // Whatever form was typed, the field shows the number after a successful store.
    EXPECT_EQ(Form.edDatum->text().toStdString(), "#" + std::to_string(c.Number));
  }
  Form.edDatum->setText("#x");
  EXPECT_FALSE(field->Store());
  EXPECT_EQ(Form.edDatum->text(), "#x");
  // 41 is the number from the last accepted case, 1990; a refused text does not reset it.
  EXPECT_EQ(solar.GetSolarNumber(), 41);
  EXPECT_NE(field->Refusal.find("Solarnummer"), std::string::npos) << field->Refusal;
  Form.edDatum->setText("4000");
  EXPECT_FALSE(field->Store());
  EXPECT_EQ(field->Refusal, "Das Jahr muss zwischen -5250 und 3200 liegen.");
}

TEST_F(EntryFormTest, ZoneTypedInLowerCaseIsTheListedZone)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  TEntryTestForm::Type(Form.edZeitzone, "est");
  // The offset shown beside the zone follows the typing, before anything is stored. The zone is
  // known whatever its case, so no help for the offset is asked for further down.
  EXPECT_EQ(Form.ZonenDelta->text().toStdString(), FormatAngle(1, 0x2446, 5));
  EXPECT_TRUE(Form.Support->StoreAll());
  EXPECT_EQ(EntryHoroscope->GetTime().GetZoneName(), "EST");
  EXPECT_EQ(EntryHoroscope->GetTime().GetZoneOffset(), 5.0);
  EXPECT_EQ(Form.edZeitzone->currentText(), "EST");
  Form.Deliver();
  EXPECT_TRUE(Form.InputHelps.empty());
}

TEST_F(EntryFormTest, UnknownZoneAsksForItsOffsetAndKeepsTheText)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  TEntryTestForm::Type(Form.edZeitzone, "xyz");
  // Taken after the typing and before Store. Store reports success for an unknown zone but leaves
  // the horoscope's zone as it was, and the offset is left to the help that Deliver brings up.
  const std::string zone = EntryHoroscope->GetTime().GetZoneName();
  EXPECT_TRUE(Form.Zone->Store()) << "an unknown zone is not refused";
  EXPECT_EQ(Form.edZeitzone->currentText(), "xyz");
  EXPECT_EQ(EntryHoroscope->GetTime().GetZoneName(), zone);
  Form.Deliver();
  EXPECT_EQ(Form.InputHelps, std::vector<int>{ihZoneOffset});
}

TEST_F(EntryFormTest, AtlasSuggestsTheZoneInForceAtThePlaceOnTheDate)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  struct Case {
    const char* Date;
    const char* Zone;
    double Offset;
  };
  // The same place on two dates half a year apart: summer time two hours east of Greenwich, then
  // standard time one hour east. January comes last, so MEZ is the suggestion that the rest of the
  // test works with.
  const Case cases[] = {{"15.7.2024", "MESZ", -2}, {"15.1.2024", "MEZ", -1}};
  TEntryTestForm::Type(Form.edOrt, "Berlin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Date);
    TEntryTestForm::Type(Form.edDatum, c.Date);
    Form.edZeitzone->setFocus();  // stores the place and the date, then shows the zone's hint
    EXPECT_EQ(EntryHoroscope->GetOrt().GetName(), "Berlin");
    EXPECT_EQ(Form.edZeitzone->currentText(), c.Zone);
    EXPECT_EQ(EntryHoroscope->GetTime().GetZoneName(), c.Zone);
    EXPECT_EQ(EntryHoroscope->GetTime().GetZoneOffset(), c.Offset);
    EXPECT_EQ(Form.ZonenDelta->text().toStdString(), FormatAngle(1, 0x2446, c.Offset));
    EXPECT_NE(Form.Hint.find("#S#~A"), std::string::npos) << Form.Hint;
    EXPECT_EQ(Form.Zone->Suggestion, c.Zone);
  }
  // A zone typed by hand stays while the suggestion does not change.
  TEntryTestForm::Type(Form.edZeitzone, "GMT");
  // Leaving and entering the zone field again works out the suggestion anew. It is still MEZ, so
  // it must not replace the GMT typed by hand.
  Form.edQuelle->setFocus();
  Form.edZeitzone->setFocus();
  EXPECT_EQ(EntryHoroscope->GetTime().GetZoneName(), "GMT");
  // The suggestion button takes it back.
  auto it = std::find_if(Form.HintControls.begin(), Form.HintControls.end(),
                         [](QObject* o) { return ControlTag(o) == 1065 && qobject_cast<QToolButton*>(o); });
  ASSERT_NE(it, Form.HintControls.end());
  qobject_cast<QToolButton*>(*it)->click();
  EXPECT_EQ(Form.edZeitzone->currentText(), "MEZ");
}

TEST_F(EntryFormTest, NewPlaceIsLookedUpInTheAtlasSteppedAndRestoredAsTyped)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  // 13 degrees east, which the lookup replaces with Berlin's 13.41. Restore must bring the 13.0
  // back at the end.
  TEntryTestForm::Type(Form.edLaenge, "13O00");
  TEntryTestForm::Type(Form.edOrt, "Berli");
  Form.edGroesse->setFocus();  // stores the place: looked up, the place list asked for
  // The first atlas entry that begins with the name, at Berlin: "Berlin",
  // or one of the other names the atlas gives the city ("Berlien").
  const QString shown = Form.edOrt->text();
  // More than the five letters typed shows that the name was completed from the atlas.
  EXPECT_TRUE(shown.startsWith("Berli") && shown.size() > 5) << shown.toStdString();
  EXPECT_EQ(EntryHoroscope->GetOrt().GetName(), shown.toStdString());
  EXPECT_NEAR(EntryHoroscope->GetOrt().GetLongitude(), 13.41, 0.02);
  EXPECT_NEAR(EntryHoroscope->GetOrt().GetLatitude(), 52.52, 0.02);
  EXPECT_EQ(Form.cbLand->currentText(), "D");
  Form.Deliver();
  EXPECT_EQ(Form.InputHelps, std::vector<int>{ihPlaceList});
  ASSERT_FALSE(Form.PlaceListMessages.empty());
  EXPECT_FALSE(Form.PlaceListMessages.back()) << "an atlas place";

  // The spin button steps to the next entry of the atlas and back.
  ASSERT_TRUE(Form.Place->Stepping);
  Form.sbOrt->DownButton()->click();
  const QString next = Form.edOrt->text();
  EXPECT_NE(next, shown);
  // The down button goes forward in the alphabet, regardless of case, and the up button must
  // return to the same entry.
  EXPECT_GT(QString::compare(next, shown, Qt::CaseInsensitive), 0);
  Form.sbOrt->UpButton()->click();
  EXPECT_EQ(Form.edOrt->text(), shown);

  // Escape in the place list: the place as typed, marked to be saved.
  Form.Place->Restore(true);
  EntryHoroscope->GetOrt().SetName(Form.edOrt->text().toStdString());  // as the place list does on leaving
  EXPECT_EQ(Form.edOrt->text(), "Berli");
  EXPECT_EQ(Form.edLaenge->text().toStdString(), FormatLongitude(13.0));
  EXPECT_TRUE(PlaceSave().Changed);
  EXPECT_TRUE(PlaceSave().Save);
  Form.edLaenge->setFocus();
  EXPECT_EQ(Form.Hint.rfind("#C#\x01~Ogeänderten &Ort speichern", 0), 0u);
}

TEST_F(EntryFormTest, UserPlaceIsShownAsSuchAndDeleteRemovesItFromTheUsersFile)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  COrt own;
  own.SetName("Zwergenhausen");
  own.CountryCode = "D";
  own.SetLongitude(9.5);
  own.SetLatitude(48.25);
  // The place is in the user's file before the form looks for it. Each AcquirePlaceSet needs its
  // ReleasePlaceSet.
  AcquirePlaceSet().InsertUserPlace(own);
  ReleasePlaceSet();

  TEntryTestForm::Type(Form.edOrt, "Zwergenhausen");
  Form.edGroesse->setFocus();
  EXPECT_EQ(Form.edOrt->text(), "Zwergenhausen");
  EXPECT_NEAR(EntryHoroscope->GetOrt().GetLongitude(), 9.5, 0.001);
  EXPECT_TRUE(Form.Place->IsUserPlace);
  Form.Deliver();
  ASSERT_FALSE(Form.PlaceListMessages.empty());
  EXPECT_TRUE(Form.PlaceListMessages.back()) << "the place list offers to delete it";

  // Delete: gone from the user's file, the field shows the entry after it.
  Form.Place->Delete();
  EXPECT_NE(Form.edOrt->text(), "Zwergenhausen");
  EXPECT_FALSE(Form.Place->IsUserPlace);
  // A set of its own looks the name up again, so the check does not rest on what the form still
  // shows. The lookup may land on another entry, hence the comparison by name.
  COrtSet fresh;
  fresh.LookupPlace("Zwergenhausen", '=');
  EXPECT_NE(fresh.FoundPlace.GetName(), "Zwergenhausen");

  // An atlas place is never deleted.
  const QString atlasPlace = Form.edOrt->text();
  Form.Place->Delete();
  EXPECT_EQ(Form.edOrt->text(), atlasPlace);
}

TEST_F(EntryFormTest, LongitudeChangeMarksThePlaceOnlyBeyondAHundredthOfADegree)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  const double lon = EntryHoroscope->GetOrt().GetLongitude();
  TEntryTestForm::Type(Form.edLaenge, QString::fromStdString(FormatLongitude(lon + 0.005)));
  Form.edBreite->setFocus();
  // The longitude is stored even when the change is too small to mark the place. The tolerance
  // allows for rounding on the way through the text.
  EXPECT_NEAR(EntryHoroscope->GetOrt().GetLongitude(), lon + 0.005, 1e-3);
  EXPECT_FALSE(PlaceSave().Changed);
  EXPECT_EQ(Form.Hint.find("#C#"), std::string::npos);

  // This is 0.02 from the longitude just stored and 0.025 from the first one, beyond a hundredth
  // by either measure.
  TEntryTestForm::Type(Form.edLaenge, QString::fromStdString(FormatLongitude(lon + 0.025)));
  Form.edBreite->setFocus();
  EXPECT_TRUE(PlaceSave().Changed);
  EXPECT_TRUE(PlaceSave().Save);
  auto toggle = std::find_if(Form.HintControls.begin(), Form.HintControls.end(),
                             [](QObject* o) { return qobject_cast<QToolButton*>(o) && ControlTag(o) == 1079; });
  ASSERT_NE(toggle, Form.HintControls.end());
  auto* button = qobject_cast<QToolButton*>(*toggle);
  EXPECT_TRUE(button->isChecked());
  // The toggle is the user's choice from now on.
  button->click();
  EXPECT_FALSE(PlaceSave().Save);
  // A further change of 0.075 would mark the place again, but the save toggle was switched off by
  // hand and must stay off.
  TEntryTestForm::Type(Form.edLaenge, QString::fromStdString(FormatLongitude(lon + 0.1)));
  Form.edBreite->setFocus();
  EXPECT_FALSE(PlaceSave().Save);
}

TEST_F(EntryFormTest, EqualdefAsksForTheFirstHouseFormulaOncePerVisit)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  Form.cbHaussystem->setFocus();
  Form.cbHaussystem->setCurrentIndex(Form.cbHaussystem->findText("Equaldef"));
  EXPECT_TRUE(Form.House->Store());
  // The second Store in the same visit must not ask again, so Deliver brings exactly one request.
  EXPECT_TRUE(Form.House->Store());
  EXPECT_EQ(EntryHoroscope->GetHouseSystem(), 19);
  Form.Deliver();
  EXPECT_EQ(Form.InputHelps, std::vector<int>{ihFirstHouseFormula});
  // The next visit asks again.
  Form.edQuelle->setFocus();
  Form.cbHaussystem->setFocus();
  // Leaving the field stores it once more and so asks for the second time. InputHelps is not
  // cleared in between, so both requests are in the list.
  Form.edQuelle->setFocus();
  Form.Deliver();
  EXPECT_EQ(Form.InputHelps, (std::vector<int>{ihFirstHouseFormula, ihFirstHouseFormula}));
}

TEST_F(EntryFormTest, CountryListComesFromTheAtlasAndNamesTheCountryInTheHint)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  EXPECT_GT(Form.cbLand->count(), 200);
  EXPECT_GE(Form.cbLand->findText("USA"), 0);
  TEntryTestForm::Type(Form.cbLand, "ch");
  Form.edQuelle->setFocus();
  // The code is stored in capitals whatever was typed, here and for the unknown "xq" below.
  EXPECT_EQ(EntryHoroscope->GetOrt().CountryCode, "CH");
  Form.cbLand->setFocus();
  EXPECT_EQ(Form.Hint, "Land (für Zeitzonenhilfe) maximal 4 Buchstaben\r\n\r\nCH : Schweiz");
  // The label shows the same text as the hint, with each CR LF turned into a single LF.
  EXPECT_EQ(Form.Label12->text(), "Land (für Zeitzonenhilfe) maximal 4 Buchstaben\n\nCH : Schweiz");
  // A code the atlas does not know is stored as typed, without a name.
  TEntryTestForm::Type(Form.cbLand, "xq");
  Form.edQuelle->setFocus();
  EXPECT_EQ(EntryHoroscope->GetOrt().CountryCode, "XQ");
  Form.cbLand->setFocus();
  EXPECT_EQ(Form.Hint, "Land (für Zeitzonenhilfe) maximal 4 Buchstaben");
}

TEST_F(EntryFormTest, SizeChangeMarksThePlaceAndAnUnreadableSizeIsRefused)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  const uint8_t before = EntryHoroscope->GetOrt().SizeCode;
  // Typing the size already shown is no change, so it must not mark the place to be saved.
  TEntryTestForm::Type(Form.edGroesse, QString::fromStdString(EntryHoroscope->GetOrt().GetSizeText()));
  Form.edQuelle->setFocus();
  EXPECT_FALSE(PlaceSave().Changed) << "the same size";
  TEntryTestForm::Type(Form.edGroesse, "1300000");
  Form.edQuelle->setFocus();
  EXPECT_NE(EntryHoroscope->GetOrt().SizeCode, before);
  EXPECT_TRUE(PlaceSave().Changed);
  const uint8_t stored = EntryHoroscope->GetOrt().SizeCode;
  TEntryTestForm::Type(Form.edGroesse, "viele");
  Form.edQuelle->setFocus();
  // The refusal holds the focus in the field, and the size code keeps the value from 1300000.
  EXPECT_TRUE(Form.edGroesse->hasFocus());
  EXPECT_EQ(EntryHoroscope->GetOrt().SizeCode, stored);
}

TEST_F(EntryFormTest, NameRowsOfTheClockParametersAndOfTheTshKind)
{
  QComboBox* name = new QComboBox(&Form);
  Form.Support->Reset();
  EntryHoroscope = MakeHoroscope(127);
  auto* clock = Form.Support->Register(std::make_unique<CValidUhrName>(name));
  Form.Support->LoadAll();
  ASSERT_EQ(name->count(), 4);
  EXPECT_EQ(name->itemText(3), "Uhr <Datum:2> <Zeit:1>");
  EXPECT_TRUE(name->isEditable());
  EXPECT_EQ(name->currentText(), "Uhr <Datum:2> <Zeit:1>");
  name->setEditText("Clock <Zeit:1>");
  EXPECT_TRUE(clock->Store());
  EXPECT_EQ(EntryHoroscope->GetNachname(), "Clock <Zeit:1>");

  Form.Support->Reset();
  EntryHoroscope = MakeHoroscope(29);
  auto& tsh = static_cast<THorTSH&>(*EntryHoroscope);
  tsh.TshPlanet = 5;
  // The same combo box serves a second validator, which must replace the four clock rows with its
  // own eleven and switch off the free text.
  auto* planet = Form.Support->Register(std::make_unique<CValidTshName>(name));
  Form.Support->LoadAll();
  ASSERT_EQ(name->count(), 11);
  EXPECT_FALSE(name->isEditable());
  EXPECT_EQ(name->currentText().toStdString(), PlanetName(5));
  name->setCurrentIndex(10);
  EXPECT_TRUE(planet->Store());
  // The row is not the planet number: the last row, index 10, stands for planet 11. Code that used
  // the index directly would store the wrong planet.
  EXPECT_EQ(tsh.TshPlanet, 11);
  EXPECT_EQ(tsh.GetNachname(), PlanetName(11));
}

TEST_F(EntryFormTest, UnknownHeliocentricTimeLeavesTheZoneOpen)
{
  Form.Support->Reset();
  EntryHoroscope = MakeHoroscope(27);
  EntryHoroscope->SetToNow();
  auto* house = Form.Support->Register(std::make_unique<CValidHaussystem>(Form.cbHaussystem));
  auto* time = Form.Support->Register(std::make_unique<CValidHelioZeit>(Form.edZeit));
  auto* zone = Form.Support->Register(std::make_unique<CValidZeitzone>(Form.edZeitzone));
  // The letter U in the time field changes the zone and the house system as well, and SetPartner
  // is what links the three validators here, where SetupForKind is not used.
  time->SetPartner(zone, prZone);
  time->SetPartner(house, prHouseSystem);
  Form.Support->LoadAll();
  Form.ShowAndActivate();
  TEntryTestForm::Type(Form.edZeit, "U");
  EXPECT_EQ(Form.edZeit->text(), "*");
  EXPECT_EQ(Form.edZeitzone->currentText(), "LMT");
  // Unlike a birth time, an unknown heliocentric time sets LMT but leaves the zone open to change;
  // only the house system is locked.
  EXPECT_TRUE(Form.edZeitzone->isEnabled());
  EXPECT_FALSE(Form.cbHaussystem->isEnabled());
  EXPECT_EQ(EntryHoroscope->GetHouseSystem(), 17);
}
