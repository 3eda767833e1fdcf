/*
 * Builds a form of hand-placed widgets and ties each input row to a validator held by one
 * CValidateSupport, so that tests can type into fields and read back what the validators asked
 * for. A test first calls SetupForKind, which makes the shared EntryHoroscope and registers the
 * rows, then ShowAndActivate, and after that types and delivers queued events. Hints travel from
 * the support object through its OnHint callback into the box on the right. The form and the zone
 * lookup are reached through global setters, so the fixture sets them on construction and clears
 * them on destruction.
 */
#pragma once
// A small stand-in of the data-entry form: the birth-data rows at the places
// of the real form, a hint box, and the form's side of the validators
// (input-help requests are recorded, not opened). The horoscope is entered
// on the program's settings (tests/program_settings_scope.h) with the
// shipped atlas and the user's copies of the place and zone files.

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/hint_panel.h"
#include "core/ui/spin_button.h"
#include "core/ui/validate_support.h"
#include "core/zone_lookup.h"
#include "data/time_zones.h"
#include "data/ui/birth_validators.h"
#include "data/ui/date_edit.h"
#include "data/ui/entry_family.h"
#include "data/ui/place_validators.h"
#include "tests/program_settings_scope.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Requests from the validators come back through the IEntryForm overrides. Only one such form can
// be registered at a time, since the destructor clears the registration without looking at whose
// it is.
class TEntryTestForm : public QWidget, public IEntryForm {
public:
  TEntryTestForm()
  {
    setWindowTitle("DALVOS - Radix");
    resize(535, 499);
    QFont bold("Arial");
    bold.setPixelSize(12);
    bold.setBold(true);
    setFont(bold);
    // The form's bold font is inherited by the child widgets, so the edits and combo boxes get it
    // without a call. The labels have to be given this plain copy one by one.
    QFont plain = bold;
    plain.setBold(false);
    auto label = [&](const char* text, int x, int y, int w) {
      auto* l = new THintLabel(QString::fromUtf8(text), this);
      l->setFont(plain);
      l->setGeometry(x, y, w, 18);
      return l;
    };
    auto edit = [&](int x, int y, int w, int tab) {
      auto* e = new QLineEdit(this);
      e->setGeometry(x, y, w, 23);
      e->setProperty("tabOrder", tab);
      return e;
    };
    auto combo = [&](int x, int y, int w, int tab) {
      auto* c = new QComboBox(this);
      c->setGeometry(x, y, w, 23);
      c->setProperty("tabOrder", tab);
      return c;
    };
    label("&Vorname :", 8, 16, 85);
    label("&Nachname :", 8, 50, 85);
    label("&Datum :", 8, 82, 85);
    label("Zei&t :", 8, 115, 85);
    label("&Haussystem :", 8, 148, 90);
    label("&Ort :", 8, 194, 40);
    label("Länge/Breite", 8, 222, 90);
    label("Land/&Grösse :", 8, 254, 100);
    label("Zeitzone :", 8, 303, 85);
    label("&Quelle", 8, 337, 60);
    edVorname = edit(98, 16, 207, 0);
    edNachname = edit(98, 50, 207, 1);
    edDatum = new TDateEdit97(this);
    edDatum->setGeometry(100, 80, 141, 23);
    edDatum->setProperty("tabOrder", 21);
    edDatum->SetCanClear(false);
    edDatum->DayNames = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    edDatum->MonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                           "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    edZeit = edit(98, 115, 67, 2);
    // QLineEdit drops what is typed beyond the limit: ten key clicks leave nine characters.
    edZeit->setMaxLength(9);
    cbHaussystem = combo(98, 148, 143, 3);
    edOrt = edit(115, 188, 190, 17);
    sbOrt = new TSpinButton(this);
    sbOrt->setGeometry(304, 188, 19, 22);
    edLaenge = edit(114, 221, 100, 4);
    edBreite = edit(227, 221, 101, 5);
    cbLand = combo(114, 253, 114, 6);
    edGroesse = edit(253, 253, 75, 7);
    edZeitzone = combo(98, 303, 92, 8);
    ZonenDelta = label("", 200, 307, 60);
    edQuelle = edit(98, 337, 174, 9);
    Eingabehilfe = new QGroupBox("Eingabehilfe", this);
    // The box ends at 368 + 157 = 525 and 148 + 302 = 450, inside the 535 by 499 form. The label
    // within it uses the box's own co-ordinates and ends at 148 and 300.
    Eingabehilfe->setGeometry(368, 148, 157, 302);
    Label12 = new THintLabel(QString(), Eingabehilfe);
    Label12->setFont(plain);
    Label12->setWordWrap(true);
    Label12->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label12->setGeometry(13, 20, 135, 280);

    Support = new CValidateSupport(this);
    // Keeps the text for the tests and also shows it. Buttons among the hint's items are connected
    // here, so that a click goes back to the support object with the item it came from.
    Support->OnHint = [this](CValidBasis& v) {
      Hint = v.HintText();
      ShowHintInBox(Hint, HintControls, Label12, [this](QWidget* item) {
        if (auto* b = qobject_cast<QAbstractButton*>(item))
          QObject::connect(b, &QAbstractButton::clicked, this, [this, item] { Support->HintItemClicked(item); });
      });
    };
    SetEntryForm(this);
  }
  ~TEntryTestForm() override
  {
    // The registration goes first, so that nothing can reach a form half torn down. The horoscope
    // goes last, after the support object is deactivated.
    SetEntryForm(nullptr);
    Support->Deactivate();
    EntryHoroscope.reset();
  }

  // The rows of a radix, or of an event kind (transit and the like) with the
  // event variants of date, time and co-ordinates.
  void SetupForKind(int kind, bool eventKind = false)
  {
    // The caller picks eventKind; it is not derived from kind, so an event kind passed without it
    // gets the plain date and time validators. A failed ASSERT leaves only this method, and the
    // test itself runs on.
    Support->Reset();
    EntryHoroscope = MakeHoroscope(kind);
    ASSERT_NE(EntryHoroscope, nullptr);
    EntryHoroscope->SetToNow();
    auto* nach = Support->Register(std::make_unique<CValidNachname>(edNachname));
    auto* vor = Support->Register(std::make_unique<CValidVorname>(edVorname));
    // Partners are linked in both directions, so both validators must be registered first. Support
    // takes ownership; the pointers kept here are only borrowed.
    nach->SetPartner(vor, prOtherName);
    vor->SetPartner(nach, prOtherName);
    Support->Register(std::make_unique<CValidQuelle>(edQuelle));
    House = Support->Register(std::make_unique<CValidHaussystem>(cbHaussystem));
    if (eventKind)
      Time = Support->Register(std::make_unique<CValidEreignisZeit>(edZeit));
    else
      Time = Support->Register(std::make_unique<CValidZeit>(edZeit));
    Zone = Support->Register(std::make_unique<CValidZeitzone>(edZeitzone));
    if (eventKind)
      Date = Support->Register(std::make_unique<CValidEreignisDatum>(edDatum));
    else
      Date = Support->Register(std::make_unique<CValidDatum>(edDatum));
    Place = Support->Register(std::make_unique<CValidSpinOrt>(edOrt, sbOrt));
    CValidBasis* lon = Support->Register(std::make_unique<CValidLaenge>(edLaenge));
    CValidBasis* lat = Support->Register(std::make_unique<CValidBreite>(edBreite));
    CValidBasis* land = Support->Register(std::make_unique<CValidLand>(cbLand));
    CValidBasis* size = Support->Register(std::make_unique<CValidGroesse>(edGroesse));
    Place->SetPartner(lon, prLongitude);
    Place->SetPartner(lat, prLatitude);
    Place->SetPartner(land, prCountry);
    Place->SetPartner(size, prSize);
    // Time needs Date, Zone and House, which is why these links wait until all of them are
    // registered.
    Time->SetPartner(Date, prDate);
    Time->SetPartner(Zone, prZone);
    Time->SetPartner(House, prHouseSystem);
    lon->SetPartner(Zone, prZone);
    lat->SetPartner(Zone, prZone);
    Zone->DeltaLabel = ZonenDelta;
    // The cast gives both branches a common type, as TDateEdit97* and QLineEdit* do not convert to
    // each other.
    Support->FirstFocus = eventKind ? static_cast<QWidget*>(edDatum) : edVorname;
    // Comes last, when the horoscope, the partners and the offset label are all in place.
    Support->LoadAll();
  }

  void ShowAndActivate()
  {
    show();
    activateWindow();
    // Keyboard focus works only in an active window, so the validators are activated after the
    // wait. On a timeout the method returns with them still inactive.
    ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    Support->Activate();
    SortTabOrderByPosition(this, Eingabehilfe);
  }

  // Types a text over the whole field, as a user would.
  static void Type(QWidget* field, const QString& text)
  {
    field->setFocus();
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    // A combo box that is not editable has no line edit and fails the assertion below.
    if (auto* combo = qobject_cast<QComboBox*>(field)) edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr);
    // The first key replaces the selection. An empty text sends no key and leaves the old content
    // standing.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  // Delivers the requests the validators queued.
  void Deliver() { QCoreApplication::processEvents(); }

  void InputHelp(int number) override { InputHelps.push_back(number); }
  void PlaceListMessage(bool userPlace) override { PlaceListMessages.push_back(userPlace); }
  void ClearFields() override
  {
    ++Cleared;
    // Needs a horoscope, so SetupForKind must have run. The fields change only through the reload
    // that follows.
    EntryHoroscope->Clear();
    Support->LoadAll();
  }

  // The widgets belong to their Qt parents and are deleted with the form, so these pointers are
  // never deleted by hand.
  QLineEdit* edVorname;
  QLineEdit* edNachname;
  TDateEdit97* edDatum;
  QLineEdit* edZeit;
  QComboBox* cbHaussystem;
  QLineEdit* edOrt;
  TSpinButton* sbOrt;
  QLineEdit* edLaenge;
  QLineEdit* edBreite;
  QComboBox* cbLand;
  QLineEdit* edGroesse;
  QComboBox* edZeitzone;
  QLabel* ZonenDelta;
  QLineEdit* edQuelle;
  QGroupBox* Eingabehilfe;
  QLabel* Label12;

  CValidateSupport* Support;
  THintControls HintControls;
  std::string Hint;
  CValidHaussystem* House = nullptr;
  CValidEreignisZeit* Time = nullptr;
  CValidZeitzone* Zone = nullptr;
  CValidDatum* Date = nullptr;
  CValidSpinOrt* Place = nullptr;
  // The records and the counter below grow over the life of the form; SetupForKind does not empty
  // them.
  std::vector<int> InputHelps;
  std::vector<bool> PlaceListMessages;
  int Cleared = 0;
};

// The settings, the user zone list and the form of one test.
class EntryFormTest : public ::testing::Test {
protected:
  // Runs after the members are built. The destructor body runs before they are destroyed, so the
  // lookup never points at a dead list.
  EntryFormTest() { SetZoneLookup(&ZoneList); }
  ~EntryFormTest() override { SetZoneLookup(nullptr); }

  // Declaration order matters: the form is built last and destroyed first, while the settings and
  // the zone list still exist.
  TProgramSettingsScope Settings;
  TZoneListLookup ZoneList;
  TEntryTestForm Form;
};
