// The menu's horoscope commands through the real data-entry dialog and chart
// window, and the file window's call-backs answered by the main window.
#include "chart/graf_form.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/date_edit.h"
#include "data/ui/file_commands.h"
#include "data/ui/save_horoscope_dialog.h"
#include "core/settings_display.h"
#include "core/parameter.h"
#include "shell/file_dialog.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/data/second_program.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace {

// Triggers commands on a live main window and answers the dialogs they open with lambdas kept in
// Dialogs->DialogHandlers under the dialog's name. Such a lambda works on the real dialog object,
// by setting fields and pressing buttons, and returns the result the dialog is to end with. The
// test then looks up the window that came of it through Main and checks its contents, the files
// under Home or the recorded messages. A handler stays in force until it is replaced or erased, so
// a new answer must be registered before the action that needs it. Window pointers do not outlive
// Main or a closed window and have to be fetched again.
class EntryWiringTest : public MainFormTest {
protected:
  // Null when no chart window is open, since dynamic_cast passes a null pointer through; the tests
  // use that to see that a chart has gone.
  TGrafForm* Chart() { return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart)); }
};

TEST_F(EntryWiringTest, RadixFromTheMenuOpensTheEnteredChart)
{
  // Set by the handler and asserted afterwards: the checks inside the handler would pass unnoticed
  // if the menu item never opened the dialog.
  bool shown = false;
  Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* object) {
    auto* d = qobject_cast<TdlgEingabe*>(object);
    EXPECT_NE(d, nullptr);
    if (!d) return int(erCancel);
    shown = true;
    d->edVorname->setText("Clara");
    d->edNachname->setText("Beispiel");
    // The button's slot is called directly, without showing the dialog; it has to run before
    // result() is read, because the value returned here decides whether the entry counts as
    // accepted.
    d->btGrafikClick();
    return d->result();
  };
  Main->Action("menRadix")->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(shown);
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->windowTitle(), "Horoskop : Clara Beispiel");
  EXPECT_EQ(chart->HoroscopeCount(), 1);
  EXPECT_FALSE(chart->Picture().isNull());

  // Cancel leaves the chart as it was.
  Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject*) { return int(erCancel); };
  Main->Action("menRadix")->trigger();
  // The same pointer as before, so the cancelled command neither opened a second chart window nor
  // put another one in front.
  EXPECT_EQ(Chart(), chart);
  EXPECT_EQ(chart->windowTitle(), "Horoskop : Clara Beispiel");
}

TEST_F(EntryWiringTest, TheClockOpensAChartOfNowAndReplacesItsOwnRing)
{
  Main->Action("menUhr")->trigger();
  QApplication::processEvents();
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->HoroscopeCount(), 1);
  EXPECT_TRUE(chart->HasRunningClock());
  // The difference is in days: 1/144 of a day is 24 * 60 / 144 = 10 minutes. The bound leaves room
  // for a slow run, and fabs covers a deviation in either direction.
  EXPECT_LT(std::fabs(chart->GetChartHoroscope(0)->GetTime().DaysSinceDateTime(QDateTime::currentDateTime())),
            1.0 / 144.0);
  // Triggered again while the clock's chart is still open: the window must stay the same and its
  // count must stay at 1 instead of growing to 2.
  Main->Action("menUhr")->trigger();
  EXPECT_EQ(Chart(), chart);
  EXPECT_EQ(chart->HoroscopeCount(), 1) << "the clock replaces the clock";
}

TEST_F(EntryWiringTest, TheFileWindowsCallBacksReachTheMainWindow)
{
  // One answer serves all the open dialogs below: the commands for a single file read FileName,
  // the search over several files reads Files. The two hold different paths, so a command that
  // read the wrong one would show up.
  Dialogs->DialogHandlers["HorOpenDialog"] = [this](QObject*) {
    Main->OpenDialog()->FileName = "/tmp/ziel.DAT";
    Main->OpenDialog()->Files = QStringList{"/tmp/a.DAT", "/tmp/b.DAT"};
    return 1;
  };
  EXPECT_EQ(FileCommands().ExecuteCopyToFileDialog(), "/tmp/ziel.DAT");
  // The title is checked straight after its call, because the next command writes its own title
  // into the same dialog object.
  EXPECT_EQ(Main->OpenDialog()->Title, "Kopieren in Datei");
  EXPECT_EQ(FileCommands().ExecuteSaveToFileDialog(), "/tmp/ziel.DAT");
  EXPECT_EQ(Main->OpenDialog()->Title, "Speichern in Datei");
  EXPECT_EQ(FileCommands().ExecuteSearchHitsDialog(), "/tmp/ziel.DAT");
  std::vector<std::string> names;
  EXPECT_TRUE(FileCommands().ExecuteSearchFilesDialog(names));
  EXPECT_EQ(names, (std::vector<std::string>{"/tmp/a.DAT", "/tmp/b.DAT"}));

  // With no handler registered the dialog counts as cancelled, which the single-file command
  // reports as an empty name and the multi-file command as false.
  Dialogs->DialogHandlers.erase("HorOpenDialog");
  EXPECT_EQ(FileCommands().ExecuteCopyToFileDialog(), "") << "cancelled";
  EXPECT_FALSE(FileCommands().ExecuteSearchFilesDialog(names));

  // The chart command takes the current horoscope of the file window.
  TFakeFile* file = FileWindowWith({"Erste", "Zweite"});
  // The index counts from 0, so 1 is the second entry; choosing the first would not tell the
  // current entry from a mere default.
  file->Index = 1;
  FileCommands().ChartCommand();
  QApplication::processEvents();
  ASSERT_NE(Chart(), nullptr);
  EXPECT_EQ(Chart()->GetChartHoroscope(0)->GetNachname(), "Zweite");

  // Without a main window the stand-in cancels.
  Main.reset();
  EXPECT_EQ(FileCommands().ExecuteCopyToFileDialog(), "");
}

}  // namespace

namespace {

// The whole way: entered, shown, saved on closing, saved elsewhere, opened
// again at the next start and shown with the same positions.
TEST_F(EntryWiringTest, EnteredChartIsSavedOnClosingAndOpensAgainAtTheNextStart)
{
  Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject* object) {
    auto* d = qobject_cast<TdlgEingabe*>(object);
    if (!d) return int(erCancel);
    d->edVorname->setText("Clara");
    d->edNachname->setText("Beispiel");
    d->btGrafikClick();
    return d->result();
  };
  Main->Action("menRadix")->trigger();
  QApplication::processEvents();
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  // Copied out now, because the horoscope belongs to a chart that is closed below; the values are
  // compared at the end with those of the reopened file. The 13 indices run from 0 to 12.
  std::vector<double> positions;
  for (int p = 0; p < 13; ++p) positions.push_back(chart->GetChartHoroscope(0)->PlanetLongitude(p));

  // The real "Horoskop sichern": the file is chosen through its browse
  // button and the main window's save dialog.
  SaveHoroscopeDialogFactory() = [](QWidget* owner) -> std::unique_ptr<ISaveHoroscopeDialog> {
    return std::make_unique<TdlgHoroskopSpeichern>(owner);
  };
  const std::string saved = Home.File("neu.DAT");
  // The browse button of the save question asks through HorOpenDialog, so the name goes into
  // OpenDialog(). HorSaveDialog, registered further down, answers only the later save under
  // another name.
  Dialogs->DialogHandlers["HorOpenDialog"] = [&](QObject*) {
    Main->OpenDialog()->FileName = QString::fromStdString(saved);
    return 1;
  };
  std::vector<QString> asked;
  Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [&](QObject* object) {
    auto* d = static_cast<TdlgHoroskopSpeichern*>(object);
    asked.push_back(d->windowTitle());
    EXPECT_TRUE(d->stHoroskop->text().contains("Beispiel"));
    EXPECT_TRUE(d->btCancel->isEnabled()) << "closing may be cancelled";
    // Browsing has to come before btYes: it puts the chosen path into edFn, and the entry is then
    // saved to that path.
    d->btBrowse->click();
    EXPECT_EQ(d->edFn->text().toStdString(), saved);
    d->btYes->click();
    return d->result();
  };
  // The save question runs inside close(), so its handler and the browse handler must both be
  // registered by now.
  chart->close();
  // Qt's processEvents() does not by itself carry out deletions deferred at this loop level, so
  // they are sent explicitly. Without this the closed window could still be found by Chart(). The
  // pointer chart must not be used from here on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(asked, std::vector<QString>{"Horoskop sichern"});
  EXPECT_EQ(Chart(), nullptr);
  auto* fileWindow = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(fileWindow, nullptr) << "the file window opens";

  EXPECT_EQ(fileWindow->Datei()->Count(), 1);
  const std::string copy = Home.File("kopie.DAT");
  Dialogs->DialogHandlers["HorSaveDialog"] = [&](QObject*) {
    Main->SaveDialog()->FileName = QString::fromStdString(copy);
    return 1;
  };
  Main->Speichernunter1Click();
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(copy)));
  // Ends the first run before the second main window is built. fileWindow dies with it and is
  // fetched anew below.
  Main.reset();

  // The path stands in for a file named on the command line and must be set before the new main
  // window runs its start-up job. It names the copy, so finding kopie.DAT open rather than neu.DAT
  // shows that the argument was followed.
  SetProgramArguments({"--no-splash", copy});
  Main = std::make_unique<TMainForm>();
  Main->show();
  // The timer's slot is called by hand, so the start-up job runs at once and the test need not
  // wait for the timer.
  Main->Timer1Timer();
  QApplication::processEvents();
  fileWindow = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(fileWindow, nullptr) << "the start-up job opens the file";
  ASSERT_NE(fileWindow->Datei(), nullptr);
  EXPECT_EQ(QFileInfo(QString::fromStdString(fileWindow->Datei()->GetFileName())).fileName(), "kopie.DAT");
  // No row is clicked first: the command has to work with the entry that the freshly opened file
  // offers as current.
  Main->Action("menHoroskop")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Chart(), nullptr);
  THorBasis* again = Chart()->GetChartHoroscope(0);
  EXPECT_EQ(again->GetNachname(), "Beispiel");
  for (int p = 0; p < 13; ++p) EXPECT_NEAR(again->PlanetLongitude(p), positions[p], 1e-6) << p;
}

}  // namespace

namespace {

// First start: the sample file opens in the file window; an entry of it
// shown classically.
TEST_F(EntryWiringTest, TheSampleFileOpensAtTheFirstStartAndAnEntryShowsClassically)
{
  // The job has to be set before the timer's slot is called, since that call is what carries it
  // out.
  Main->TimerJobs().SetJobWord(StartJobWord);
  Main->Timer1Timer();
  QApplication::processEvents();
  auto* fileWindow = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(fileWindow, nullptr) << "the start-up job opens the last file";
  ASSERT_NE(fileWindow->Datei(), nullptr);
  EXPECT_EQ(QFileInfo(QString::fromStdString(fileWindow->Datei()->GetFileName())).fileName(), "BEISPIEL.DAT");
  ASSERT_EQ(fileWindow->Datei()->Count(), 8);

  // A reference into the program's own settings, not a copy: what the menu command writes there
  // can be read through it afterwards.
  TDisplaySettings& display = DisplayStateOf(*Parameter())->Display;
  display.Function = 0;
  // Deliberately different from the 1 expected below, so that the later check passes only if the
  // command itself changed the layout.
  display.Layout = 7;
  fileWindow->SetItemIndex(2);
  std::unique_ptr<THorBasis> entry;
  // Loaded separately at the same index 2 as the chosen row, to give the title and positions that
  // the chart is measured against.
  fileWindow->Datei()->LoadHoroscope(2, entry);
  ASSERT_NE(entry, nullptr);
  Main->Action("menKlassik")->trigger();
  QApplication::processEvents();
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->windowTitle(), QString::fromStdString("Horoskop : " + entry->DisplayName()));
  EXPECT_EQ(chart->HoroscopeCount(), 1);
  EXPECT_EQ(display.Layout, 1) << "the classic wheel";
  // The file keeps positions to the arc second.
  for (int p = 0; p < 13; ++p)
    EXPECT_NEAR(chart->GetChartHoroscope(0)->PlanetLongitude(p), entry->PlanetLongitude(p), 1.0 / 3600) << p;
  EXPECT_FALSE(chart->Picture().isNull());
  // Pictures are written only when the environment variable names a directory; an ordinary run
  // skips the block. Function is set back to 0 at its end because it belongs to the shared
  // settings.
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty()) {
    Main->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("sample_classic_main.png"));
    display.Function = 1;
    chart->showMaximized();
    QApplication::processEvents();
    Main->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("sample_aspects_maximised.png"));
    display.Function = 0;
  }
}

}  // namespace

namespace {

// The chart of an entry closed: the file window is active again with its
// entry chosen, and the commands that derive a horoscope from it are
// offered again without choosing the entry once more.
TEST_F(EntryWiringTest, AfterTheChartClosesTheChosenEntryOffersTheDerivedKindsAgain)
{
  Main->TimerJobs().SetJobWord(StartJobWord);
  Main->Timer1Timer();
  QApplication::processEvents();
  auto* fileWindow = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(fileWindow, nullptr);
  auto* list = fileWindow->MdiWindow()->findChild<QListView*>("lbDaten");
  ASSERT_NE(list, nullptr);
  // The click goes to the viewport, which is the widget that receives mouse events in a Qt item
  // view, and at the middle of row 1, in the viewport's own coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  QApplication::processEvents();
  ASSERT_EQ(fileWindow->GetItemIndex(), 1);
  // The starting point: the commands are offered while the entry is chosen. Without this, the same
  // check at the end would not show that they came back.
  for (const char* item : {"menSolar", "menTransit", "menSekundr"}) EXPECT_TRUE(Main->Action(item)->isEnabled()) << item;

  Main->Action("menHoroskop")->trigger();
  QApplication::processEvents();
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  chart->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  // The user brings the file window to the front.
  Main->MdiArea()->setActiveSubWindow(fileWindow->MdiWindow());
  QApplication::processEvents();
  // fcActiveOnly instead of fcActiveOrLast: the file window must really be the active one, not
  // just the last one used.
  ASSERT_EQ(Main->FindChildWindow(fcActiveOnly, ckFile), fileWindow);
  EXPECT_EQ(fileWindow->GetItemIndex(), 1);
  for (const char* item : {"menSolar", "menTransit", "menSekundr"}) EXPECT_TRUE(Main->Action(item)->isEnabled()) << item;
}

}  // namespace

namespace {

// A whole entry saved into a file that another program holds (opened
// write-protected): the refusal "... ist schreibgeschützt!" brings the entry
// dialog back with everything typed, and the entry is saved into another
// file through "Durchsuchen" of the save question. Nothing typed is lost.
TEST_F(EntryWiringTest, AnEntryThatCannotBeSavedComesBackWithEverythingTyped)
{
  const std::string held = Home.File("kunden.DAT");
  {
    // The inner block destroys the file object, and with it this program's hold on the file,
    // before the second program takes it.
    auto file = OpenHorDatei(held, omCreate);
    ASSERT_NE(file, nullptr);
    auto h = Person("Anna", "Bestand");
    ASSERT_TRUE(file->Append(*h));
    ASSERT_EQ(file->QuerySave(true), 1);
  }
  // Read before the other program takes hold, for the byte comparison after the refused save.
  const std::string before = ReadBytes(held);
  TSecondProgram other;
  ASSERT_EQ(other.Hold(held), 'o');
  Dialogs->DialogHandlers["HorOpenDialog"] = [&](QObject*) {
    Main->OpenDialog()->FileName = QString::fromStdString(held);
    return 1;
  };
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  auto* fileWindow = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  // The precondition of the whole test: unless the file opened write-protected, the first save
  // would succeed and no refusal would come. The && chain keeps a missing window or file from
  // being dereferenced.
  ASSERT_TRUE(fileWindow && fileWindow->Datei() && fileWindow->Datei()->IsWriteProtected());
  // Drops whatever was reported while opening, so that Messages[0] below is the first message of
  // the save itself.
  Dialogs->Messages.clear();

  SaveHoroscopeDialogFactory() = [](QWidget* owner) -> std::unique_ptr<ISaveHoroscopeDialog> {
    return std::make_unique<TdlgHoroskopSpeichern>(owner);
  };
  const std::string other_file = Home.File("anders.DAT");
  std::vector<std::string> saveTargets;
  Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [&](QObject* object) {
    auto* d = static_cast<TdlgHoroskopSpeichern*>(object);
    // The first time into the open file, then into another one.
    if (!saveTargets.empty()) {
      // Until now the browse answer was the held file; it is replaced just before btBrowse is
      // clicked. The first question thus records the proposed path, held, and the second records
      // other_file.
      Dialogs->DialogHandlers["HorOpenDialog"] = [&](QObject*) {
        Main->OpenDialog()->FileName = QString::fromStdString(other_file);
        return 1;
      };
      d->btBrowse->click();
    }
    saveTargets.push_back(d->edFn->text().toStdString());
    d->btYes->click();
    return d->result();
  };
  struct TTyped {
    QString first, surname, date, time, place, source;
  };
  std::vector<TTyped> shown;
  Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* object) {
    auto* d = qobject_cast<TdlgEingabe*>(object);
    if (!d) return int(erCancel);
    // Taken before anything is typed: shown[0] holds the dialog's defaults, shown[1] what it came
    // back with after the refusal.
    shown.push_back({d->edVorname->text(), d->edNachname->text(), d->edDatum->text(), d->edZeit->text(),
                     d->edOrt->text(), d->edQuelle->text()});
    // Only the first showing is filled in. The second is saved untouched, so what reaches the file
    // is what the dialog itself brought back.
    if (shown.size() == 1) {
      d->edVorname->setText("Clara");
      d->edNachname->setText("Kundin");
      d->edDatum->setText("3.2.1985");
      d->edZeit->setText("14:30");
      d->edQuelle->setText("Geburtsurkunde");
    }
    // A third showing is cancelled, so that a save refused again and again cannot loop for ever;
    // the count of 2 asserted below then fails.
    if (shown.size() > 2) return int(erCancel);
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty() && shown.size() == 2) {
      d->show();
      QApplication::processEvents();
      d->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("entry_back_after_refused_save.png"));
    }
    d->btSpeichernClick();
    return d->result();
  };
  Main->Action("menRadix")->trigger();
  QApplication::processEvents();

  ASSERT_EQ(shown.size(), 2u) << "the dialog comes back after the refusal";
  EXPECT_EQ(shown[1].first, "Clara");
  EXPECT_EQ(shown[1].surname, "Kundin");
  EXPECT_EQ(shown[1].time.left(5), "14:30");
  // Blanks are removed before parsing, so a field padded as "3. 2.1985" reads as "3.2.1985" and
  // gives 3 February 1985.
  EXPECT_EQ(QDate::fromString(shown[1].date.simplified().remove(' '), "d.M.yyyy"), QDate(1985, 2, 3))
      << shown[1].date.toStdString();
  // The place was never typed, so it is compared with the default seen at the first showing.
  EXPECT_EQ(shown[1].place, shown[0].place);
  EXPECT_EQ(shown[1].source, "Geburtsurkunde");
  EXPECT_EQ(saveTargets, (std::vector<std::string>{held, other_file}));
  ASSERT_FALSE(Dialogs->Messages.empty());
  EXPECT_EQ(Dialogs->Messages[0].Message, "kunden.DAT ist schreibgeschützt!");
  EXPECT_EQ(ReadBytes(held), before) << "the other program's file keeps its bytes";

  // Opened afresh from the disk, so the checks below see what was written and not what the dialog
  // or a window still holds.
  auto saved = OpenHorDatei(other_file, omOpen);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->Count(), 1);
  std::unique_ptr<THorBasis> h;
  saved->LoadHoroscope(0, h);
  ASSERT_NE(h, nullptr);
  h->SetStored(1);
  EXPECT_EQ(h->DisplayName(), "Clara Kundin");
  // 14:30 is 14 + 30/60 = 14.5 hours. Midnight UT of the date is Julian day 2446099.5, so an
  // offset of -1, for example, would give 2446099.5 + 13.5/24 = 2446100.0625.
  EXPECT_NEAR(h->GetTime().GetLocalHour(), 14.5, 1e-9);
  // 3.2.1985 14:30 at the zone stored with it (universal time = clock time + offset).
  EXPECT_NEAR(h->GetTime().GetJulianDay(), 2446099.5 + (14.5 + h->GetTime().GetZoneOffset()) / 24, 1e-6);
  EXPECT_EQ(h->GetSource(), "Geburtsurkunde");
}

}  // namespace
