// The data-entry dialog as the menu opens it on the running program: keys
// typed into the field that has the focus once the dialog shows, the place
// list, the zone taken for the date typed, and what the chart and the file
// then hold.
#include "chart/graf_form.h"
#include "data/ui/data_entry_dialog.h"
#include "core/ui/validate_support.h"
#include "data/ui/date_edit.h"
#include "data/ui/file_window_form.h"
#include "data/ui/save_horoscope_dialog.h"
#include "data/place_db.h"
#include "tests/shell/main_form_fixture.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QTimeZone>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {

class EntryDialogKeysTest : public MainFormTest {
protected:
  EntryDialogKeysTest() { InstallFileWindow(); }

  TGrafForm* Chart() { return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart)); }

  // A menu item that opens the data-entry dialog, the dialog shown as the
  // program shows it, and what the user does in it.
  void EnterWith(const char* item, const std::function<void(TdlgEingabe&)>& user)
  {
    bool shown = false;
    Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      shown = true;
      d->show();
      d->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(d));
      QApplication::processEvents();
      user(*d);
      const int result = d->isVisible() ? int(erCancel) : d->result();
      d->hide();
      return result;
    };
    Main->Action(item)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(shown) << item;
  }

  static QWidget* Focus() { return QApplication::focusWidget(); }

  // Keys into whatever field has the focus.
  static void Keys(const QString& text)
  {
    for (const QChar c : text) {
      QTest::keyClick(Focus(), c.toLatin1());
      QApplication::processEvents();
    }
  }
  static void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
  {
    QTest::keyClick(Focus(), static_cast<Qt::Key>(key), mods);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  static QString FieldText(QWidget* w)
  {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
  }

  // Closes the windows of the last entry: the next one starts anew.
  void CloseAll()
  {
    Area().closeAllSubWindows();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The place field clicked into, its text marked and typed over, and left
  // with Tab: true when the place list opened.
  static bool TypeAgainIntoThePlace(TdlgEingabe& d, const QString& name)
  {
    d.edOrt->setFocus();
    d.edOrt->selectAll();
    QApplication::processEvents();
    Keys(name);
    Press(Qt::Key_Tab);
    return d.CurrentInputHelp() == ihPlaceList;
  }

  // The text of every shown label of the hint box.
  static QString HintBox(TdlgEingabe& d)
  {
    QString shown = d.Label12->text();
    for (const QPointer<QObject>& o : d.HintControls())
      if (auto* l = qobject_cast<QLabel*>(o.data()); l && !l->isHidden() && l->parentWidget() == d.Eingabehilfe)
        shown += "\n" + l->text();
    return shown;
  }

  // The moment of a clock reading at a place, by the system's zone database.
  static double JulianDayAt(const char* ianaId, const QDate& date, const QTime& time)
  {
    const QDateTime local(date, time, QTimeZone(ianaId));
    return 2440587.5 + static_cast<double>(local.toSecsSinceEpoch()) / 86400.0;
  }
};

// The first keys typed into the dialog as it opens replace the text of the
// field that has the focus, as after Tab: the first name of the entry chosen
// for a radix, the date for a transit.
TEST_F(EntryDialogKeysTest, TheFirstKeysTypedReplaceTheTextOfTheFocusedField)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  ClickRow(file, 0);
  ASSERT_EQ(file->Datei()->GetHoroscope(0)->DisplayName(), "Anna Beispiel");
  struct Case {
    const char* Item;
    const char* Field;
    const char* Typed;
  };
  const Case cases[] = {{"menRadix", "edVorname", "Otto"}, {"menTransit", "edDatum", "1.1.2000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item);
    EnterWith(c.Item, [&](TdlgEingabe&) {
      ASSERT_NE(Focus(), nullptr);
      ASSERT_EQ(Focus()->objectName(), c.Field);
      Keys(c.Typed);
      EXPECT_EQ(FieldText(Focus()), c.Typed);
      Press(Qt::Key_F9);
    });
  }
  // The radix shown and the transit over it.
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->windowTitle().toStdString().rfind("Horoskop : Otto Beispiel", 0), 0u) << chart->windowTitle().toStdString();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  EXPECT_EQ(chart->GetChartHoroscope(0)->GetVorname(), "Otto");
  const CEphTime& transit = chart->GetChartHoroscope(1)->GetTime();
  EXPECT_EQ(transit.GetDay() * 1000000 + transit.GetMonth() * 10000 + transit.GetYear(), 1012000);
}

// A new entry at the default place (München as shipped), the date and time
// typed: the zone is the one in force there then, asked for where the clocks
// skipped the time or showed it twice, and the chart shows that moment.
TEST_F(EntryDialogKeysTest, ANewEntryTakesTheZoneInForceAtTheDefaultPlaceOnTheDateTyped)
{
  struct Case {
    const char* Date;
    const char* Time;
    int Answer;       // to the question; 0: none is to come
    double UTHours;   // the hour of the moment on the day (UT); -1: by the zone database
  };
  const Case cases[] = {
      {"15.07.1990", "10:00", 0, -1},
      {"15.01.1990", "10:00", 0, -1},
      // Clocks from 02:00 MEZ to 03:00 MESZ: 02:30 MEZ = 01:30 UT, 02:30 MESZ = 00:30 UT.
      {"30.03.1997", "02:30", mrYes, 1.5},
      {"30.03.1997", "02:30", mrNo, 0.5},
      // Clocks from 03:00 MESZ back to 02:00 MEZ: the MESZ reading comes first.
      {"26.10.1997", "02:30", mrYes, 0.5},
      {"26.10.1997", "02:30", mrNo, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Date) + " " + c.Time);
    CloseAll();
    Dialogs->Messages.clear();
    Dialogs->Answers.clear();
    if (c.Answer) Dialogs->Answers.push_back(c.Answer);
    std::string place;
    EnterWith("menRadix", [&](TdlgEingabe& d) {
      place = d.edOrt->text().toStdString();
      Keys("Clara");
      Press(Qt::Key_Tab);
      Keys("Neu");
      Press(Qt::Key_Tab);
      ASSERT_EQ(Focus(), d.edDatum);
      Keys(c.Date);
      Press(Qt::Key_Tab);
      ASSERT_EQ(Focus(), d.edZeit);
      Keys(c.Time);
      Press(Qt::Key_F9);
    });
    EXPECT_EQ(place, "München");
    ASSERT_EQ(Dialogs->Messages.size(), c.Answer ? 1u : 0u);
    if (c.Answer) EXPECT_NE(Dialogs->Messages[0].Message.find(" in München "), std::string::npos);
    TGrafForm* chart = Chart();
    ASSERT_NE(chart, nullptr);
    THorBasis* h = chart->GetChartHoroscope(0);
    ASSERT_NE(h, nullptr);
    const QDate date = QDate::fromString(c.Date, "dd.MM.yyyy");
    const double expected = c.UTHours < 0 ? JulianDayAt("Europe/Berlin", date, QTime::fromString(c.Time, "hh:mm"))
                                          : 2440587.5 + date.startOfDay(Qt::UTC).toSecsSinceEpoch() / 86400.0 +
                                                c.UTHours / 24.0;
    EXPECT_NEAR(h->GetTime().GetJulianDay(), expected, 1e-7);
    // The ascendant of the chart is that of the moment at the place.
    std::unique_ptr<THorBasis> direct = MakeHoroscope(0);
    direct->GetOrt().Assign(h->GetOrt());
    direct->GetTime().SetJulianDay(expected);
    EXPECT_NEAR(h->PlanetLongitude(12), direct->PlanetLongitude(12), 1e-6);
  }
}

// Anna of the sample file, born in Wien in March, her date changed to July
// and stored over her record: summer time, in the file on the disk and in
// the chart that the file window opens of her afterwards.
TEST_F(EntryDialogKeysTest, AStoredEntryWhoseDateChangesTakesTheZoneOfTheNewDate)
{
  // "Horoskop sichern" as the program shows it.
  SaveHoroscopeDialogFactory() = nullptr;
  InstallFileWindow();
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  ClickRow(file, 0);
  ASSERT_EQ(file->Datei()->GetHoroscope(0)->GetTime().GetZoneName(), "MEZ");
  Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [](QObject* o) {
    auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
    d->show();
    QTest::mouseClick(d->rbFilePos, Qt::LeftButton);
    d->btYes->click();
    const int r = d->result();
    d->hide();
    return r;
  };
  EnterWith("menRadix", [&](TdlgEingabe& d) {
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), d.edDatum);
    Keys("14.07.1990");
    Press(Qt::Key_F2, Qt::AltModifier);
  });

  EXPECT_TRUE(Dialogs->Messages.empty());
  Activate(file->MdiWindow());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();

  const double expected = JulianDayAt("Europe/Vienna", QDate(1990, 7, 14), QTime(7, 25));
  std::unique_ptr<CHorDatei> disk = OpenHorDatei(file->Datei()->GetFileName(), omReadOnly);
  ASSERT_NE(disk, nullptr);
  std::unique_ptr<THorBasis> anna = disk->GetHoroscope(0);
  ASSERT_EQ(anna->DisplayName(), "Anna Beispiel");
  EXPECT_EQ(anna->GetTime().GetZoneName(), "MESZ");
  EXPECT_NEAR(anna->GetTime().GetJulianDay(), expected, 1e-7);

  CloseAll();
  file = SampleFile();
  ASSERT_NE(file, nullptr);
  ClickRow(file, 0);
  Main->Action("menHoroskop")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Chart(), nullptr);
  EXPECT_EQ(Chart()->GetChartHoroscope(0)->GetTime().GetZoneName(), "MESZ");
  EXPECT_NEAR(Chart()->GetChartHoroscope(0)->GetTime().GetJulianDay(), expected, 1e-7);
}

// The place list opens at the entry of the name typed or, where the atlas
// lacks the name, at a similar one, and then says so: Enter takes only a
// place of the name typed, or one the user stepped to; Escape keeps the name
// typed as a new place, whose co-ordinates and country the user types.
TEST_F(EntryDialogKeysTest, EnterInThePlaceListTakesOnlyThePlaceOfTheNameTyped)
{
  EnterWith("menRadix", [&](TdlgEingabe& d) {
    for (int i = 0; i < 5; ++i) Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), d.edOrt);
    // A name the atlas has: Enter takes it.
    Keys("Hamburg");
    Press(Qt::Key_Tab);
    ASSERT_EQ(d.CurrentInputHelp(), ihPlaceList);
    EXPECT_FALSE(HintBox(d).contains("Hamburg")) << HintBox(d).toStdString();
    Press(Qt::Key_Return);
    EXPECT_EQ(d.CurrentInputHelp(), 0);
    EXPECT_EQ(EntryHoroscope->GetOrt().GetName(), "Hamburg");
    EXPECT_NEAR(EntryHoroscope->GetOrt().GetLongitude(), 10.0, 0.1);

    // A name it lacks: the list shows a similar one and says so.
    ASSERT_TRUE(TypeAgainIntoThePlace(d, "Longyearbyen"));
    const QString shown = d.edOrt->text();
    EXPECT_NE(shown, "Longyearbyen");
    EXPECT_TRUE(HintBox(d).contains("\"Longyearbyen\" nicht gefunden")) << HintBox(d).toStdString();
    // It stands whole inside the hint box.
    for (const QPointer<QObject>& o : d.HintControls())
      if (auto* l = qobject_cast<QLabel*>(o.data()); l && l->text().contains("nicht gefunden")) {
        EXPECT_TRUE(QRect(QPoint(0, 0), d.Eingabehilfe->size()).contains(l->geometry()));
        EXPECT_GE(l->height(), l->heightForWidth(l->width()));
      }
    if (const QByteArray dir = qgetenv("DALVOS_RENDER_DIR"); !dir.isEmpty())
      d.grab().save(QString::fromLocal8Bit(dir) + "/entry_place_not_found.png");
    Press(Qt::Key_Return);
    EXPECT_EQ(d.CurrentInputHelp(), ihPlaceList) << "Enter took " << shown.toStdString();
    // Stepped to, a place is the user's pick.
    Press(Qt::Key_Down);
    Press(Qt::Key_Up);
    EXPECT_EQ(d.edOrt->text(), shown);
    Press(Qt::Key_Return);
    EXPECT_EQ(d.CurrentInputHelp(), 0);
    EXPECT_EQ(EntryHoroscope->GetOrt().GetName(), shown.toStdString());

    // Escape keeps the name typed; its co-ordinates and country follow.
    ASSERT_TRUE(TypeAgainIntoThePlace(d, "Longyearbyen"));
    Press(Qt::Key_Escape);
    EXPECT_EQ(d.CurrentInputHelp(), 0);
    EXPECT_EQ(d.edOrt->text(), "Longyearbyen");
    ASSERT_EQ(Focus(), d.edLaenge);
    Keys("15E38");
    Press(Qt::Key_Tab);
    Keys("78N13");
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), d.cbLand);
    Keys("N");
    Press(Qt::Key_Tab);
    Press(Qt::Key_F9);
  });
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  const COrt& place = chart->GetChartHoroscope(0)->GetOrt();
  EXPECT_EQ(place.GetName(), "Longyearbyen");
  EXPECT_NEAR(place.GetLongitude(), 15 + 38 / 60.0, 1e-6);
  EXPECT_NEAR(place.GetLatitude(), 78 + 13 / 60.0, 1e-6);
  EXPECT_EQ(place.CountryCode, "N");
}

// Typed into the country field, the letters of a country's sign stay as
// typed, and a sign is completed only where the letters typed begin no
// other: every one and two letters, against the country file.
TEST_F(EntryDialogKeysTest, TheCountryFieldCompletesOnlyTheLettersOfOneCountry)
{
  QFile countries(QString::fromStdString(DataFilePath(kFileCountries)));
  ASSERT_TRUE(countries.open(QIODevice::ReadOnly));
  const QByteArray data = countries.readAll();
  QStringList signs;
  for (qsizetype at = 0; at + 113 <= data.size(); at += 113)
    signs << QString::fromLatin1(data.mid(at, 4)).section(' ', 0, 0);
  ASSERT_TRUE(signs.contains("N"));
  ASSERT_TRUE(signs.contains("NA"));
  auto expected = [&signs](const QString& typed) {
    const QString upper = typed.toUpper();
    if (signs.contains(upper)) return upper;
    QStringList begun;
    for (const QString& s : signs)
      if (s.startsWith(upper)) begun << s;
    return begun.size() == 1 ? begun.front() : upper;
  };
  QStringList typings;
  for (char a = 'A'; a <= 'Z'; ++a) {
    typings << QString(QChar(a));
    for (char b = 'A'; b <= 'Z'; ++b) typings << QString(QChar(a)) + QChar(b);
  }
  typings << "n" << "na" << "cd" << "usa" << "us";
  EnterWith("menRadix", [&](TdlgEingabe& d) {
    for (int i = 0; i < 8; ++i) Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), d.cbLand);
    QStringList wrong;
    for (const QString& typed : typings) {
      Keys(typed);
      Press(Qt::Key_Tab);
      const QString stored = QString::fromStdString(EntryHoroscope->GetOrt().CountryCode);
      if (d.cbLand->currentText() != expected(typed) || stored != expected(typed))
        wrong << typed + " -> " + d.cbLand->currentText() + " / " + stored;
      Press(Qt::Key_Tab, Qt::ShiftModifier);
      if (Focus() != d.cbLand) break;
    }
    EXPECT_EQ(Focus(), d.cbLand);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << typings.size() << ": "
                                 << wrong.mid(0, 20).join(", ").toStdString();
  });
}

}  // namespace
