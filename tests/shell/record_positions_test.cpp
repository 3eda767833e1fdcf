// A horoscope taken from a record stays with that record while the file
// window deletes others: storing the changed chart and typing its notes
// reach the person the chart shows, on the real program with the shipped
// sample file.
#include "chart/graf_form.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/file_window_form.h"
#include "data/ui/save_horoscope_dialog.h"
#include "details/text_form.h"
#include "tests/shell/main_form_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The persons of the shipped sample, in its order.
const std::vector<std::string> kSample = {"Anna Beispiel",     "Bernd Muster",    "Clara Probe",
                                          "David Vorlage",     "Elisabeth Entwurf", "Friedrich Schema",
                                          "Gerda Muster",      "Heinrich Beispiel"};

class RecordPositionsTest : public MainFormTest {
protected:
  RecordPositionsTest()
  {
    // "Horoskop sichern" as the program shows it.
    SaveHoroscopeDialogFactory() = nullptr;
    InstallFileWindow();
  }

  // The first start: the sample file opens in the file window.
  TEditForm* Start()
  {
    Main->TimerJobs().SetJobWord(StartJobWord);
    Main->Timer1Timer();
    QApplication::processEvents();
    auto* w = dynamic_cast<TEditForm*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
    if (w) w->resize(700, 500);
    return w;
  }

  TGrafForm* Chart() { return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart)); }

  // A click on an entry of the list.
  void Click(TEditForm* w, int row)
  {
    Activate(w);
    QListView* list = w->List();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QApplication::processEvents();
  }

  // F9 on an entry.
  TGrafForm* ChartOf(TEditForm* w, int row)
  {
    Click(w, row);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    return Chart();
  }

  // "&Löschen" of the file window's menu on an entry, answered Yes.
  void Delete(TEditForm* w, int row)
  {
    Click(w, row);
    Dialogs->Answers.push_back(mrYes);
    for (QAction* a : w->FileMenu()->actions())
      if (a->text() == QStringLiteral("&Löschen")) a->trigger();
    QApplication::processEvents();
  }

  // Listen -> Aspekte with the chart in front, then a page of the details
  // window as the user picks its tab.
  TTextForm* DetailsOf(TGrafForm* chart, int page)
  {
    Activate(chart);
    Main->Action("menAspekte")->trigger();
    QApplication::processEvents();
    auto* details = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (!details) return nullptr;
    details->Notebook()->setCurrentIndex(page);
    QApplication::processEvents();
    return details;
  }

  // Horoskop -> Radix... on the horoscope of the window in front: the time
  // typed (none: left as it is), Speichern, and what the user does in
  // "Horoskop sichern".
  void RadixSpeichern(const char* time, const std::function<void(TdlgHoroskopSpeichern*)>& inSaveDialog)
  {
    Dialogs->DialogHandlers["TdlgEingabe"] = [time](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      if (time) d->edZeit->setText(time);
      d->btSpeichernClick();
      return d->result();
    };
    Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [inSaveDialog](QObject* o) {
      auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
      d->show();
      inSaveDialog(d);
      const int r = d->result();
      d->hide();
      return r;
    };
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
  }

  // Datei -> Speichern with the file window in front.
  void Save(TEditForm* w)
  {
    Activate(w);
    ASSERT_TRUE(Main->Action("menSpeichern")->isEnabled());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
  }

  // The records of the file as it now stands on the disk, read afresh.
  static std::vector<std::unique_ptr<THorBasis>> OnDisk(const std::string& name, std::vector<std::string>* notes = nullptr)
  {
    std::vector<std::unique_ptr<THorBasis>> out;
    std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omReadOnly);
    EXPECT_NE(f, nullptr);
    if (!f) return out;
    for (int n = 0; n <= f->LastPosition(); ++n) {
      out.push_back(f->GetHoroscope(n));
      if (notes) {
        std::string memo;
        f->LoadNotes(n, memo);
        notes->push_back(memo);
      }
    }
    return out;
  }
  static std::vector<std::string> Names(const std::vector<std::unique_ptr<THorBasis>>& hs)
  {
    std::vector<std::string> out;
    for (const auto& h : hs) out.push_back(h ? h->DisplayName() : std::string());
    return out;
  }
};

// F9 on Gerda, Anna deleted, the chart's time changed in Horoskop ->
// Radix..., Speichern: the dialog offers Gerda's record as the file now
// numbers it, and the store replaces Gerda, not Heinrich.
TEST_F(RecordPositionsTest, ADeletionBeforeTheStoreKeepsTheStoreOnTheChartsPerson)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  ASSERT_EQ(Names(OnDisk(name)), kSample);
  const double gerdaBefore = OnDisk(name)[6]->GetTime().GetJulianDay();

  TGrafForm* chart = ChartOf(w, 6);
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->windowTitle(), "Horoskop : Gerda Muster");
  Delete(w, 0);
  ASSERT_EQ(w->Datei()->Count(), 7);

  Activate(chart);
  QString offered, dialogText;
  RadixSpeichern("6:33", [&](TdlgHoroskopSpeichern* d) {
    QTest::mouseClick(d->rbFilePos, Qt::LeftButton);
    offered = d->edPos->text();
    dialogText = d->stHoroskop->text();
    d->btYes->click();
  });
  EXPECT_TRUE(dialogText.startsWith("Gerda Muster")) << dialogText.toStdString();
  EXPECT_EQ(offered, "5") << "Gerda is the sixth entry once Anna is gone";

  Save(w);
  const auto disk = OnDisk(name);
  EXPECT_EQ(Names(disk), std::vector<std::string>(kSample.begin() + 1, kSample.end()));
  ASSERT_EQ(disk.size(), 7u);
  EXPECT_NEAR(disk[5]->GetTime().GetJulianDay() - gerdaBefore, 1.0 / 24, 1.0 / 86400) << "Gerda an hour later";
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

// Gerda and Heinrich taken into the pair memories, Anna deleted, then
// Paar-Aspekte and, with the pair window in front, Horoskop -> Radix...,
// Speichern, Alt+F2: the changed Gerda goes over Gerda.
TEST_F(RecordPositionsTest, APairMemoryKeepsItsRecordThroughADeletion)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  const double gerdaBefore = OnDisk(name)[6]->GetTime().GetJulianDay();
  Click(w, 6);
  Main->Action("menPaarspeicherA")->trigger();
  Click(w, 7);
  Main->Action("menPaarspeicherB")->trigger();
  Delete(w, 0);

  Main->Action("menPaarAspekte")->trigger();
  QApplication::processEvents();
  auto* pair = dynamic_cast<IPairWindow*>(Main->FindChildWindow(fcActiveOnly, ckPair));
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->HoroscopeA()->DisplayName(), "Gerda Muster");
  QString offered;
  RadixSpeichern("6:33", [&](TdlgHoroskopSpeichern* d) {
    offered = d->edPos->text();
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
  });
  EXPECT_EQ(offered, "5");
  Save(w);
  const auto disk = OnDisk(name);
  ASSERT_EQ(Names(disk), std::vector<std::string>(kSample.begin() + 1, kSample.end()));
  EXPECT_NEAR(disk[5]->GetTime().GetJulianDay() - gerdaBefore, 1.0 / 24, 1.0 / 86400);
}

// F9 on Gerda, then Gerda herself deleted: the dialog says that her record
// is gone and offers no record; Alt+F2 stores her as a new entry, and
// Heinrich stays.
TEST_F(RecordPositionsTest, AChartWhoseRecordWasDeletedIsStoredAsANewEntry)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  TGrafForm* chart = ChartOf(w, 6);
  ASSERT_NE(chart, nullptr);
  Delete(w, 6);
  Click(w, 2);

  Activate(chart);
  QString offered, note;
  bool noteShown = false;
  RadixSpeichern("6:33", [&](TdlgHoroskopSpeichern* d) {
    QApplication::processEvents();
    offered = d->edPos->text();
    noteShown = d->stGone->isVisible();
    note = d->stGone->text();
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      d->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("save_dialog_record_gone.png"));
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
  });
  EXPECT_EQ(offered, "") << "neither Heinrich nor the current entry";
  EXPECT_TRUE(noteShown);
  EXPECT_EQ(note, "Sein Datensatz ist in der Datei nicht mehr zu finden; es wird als neues Horoskop gesichert.");

  Save(w);
  std::vector<std::string> expected = kSample;
  expected.erase(expected.begin() + 6);
  expected.push_back("Gerda Muster");
  EXPECT_EQ(Names(OnDisk(name)), expected);
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

// F9 on Gerda; then Heinrich's entry stored over Gerda's record (the user
// typed its number). Gerda's chart no longer has a record: its store says
// so and appends her, and the Heinrich now in her record stays.
TEST_F(RecordPositionsTest, AChartWhoseRecordGotAnotherPersonIsStoredAsANewEntry)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  TGrafForm* chart = ChartOf(w, 6);
  ASSERT_NE(chart, nullptr);

  Click(w, 7);
  RadixSpeichern(nullptr, [](TdlgHoroskopSpeichern* d) {
    QTest::mouseClick(d->rbFilePos, Qt::LeftButton);
    d->edPos->setText("6");
    d->PositionLeft();
    d->btYes->click();
  });
  ASSERT_EQ(w->Datei()->GetFullName(6), "Heinrich Beispiel");

  Activate(chart);
  bool gone = false;
  RadixSpeichern("6:33", [&](TdlgHoroskopSpeichern* d) {
    gone = d->stGone->isVisible();
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
  });
  EXPECT_TRUE(gone);
  Save(w);
  std::vector<std::string> expected = kSample;
  expected[6] = "Heinrich Beispiel";
  expected.push_back("Gerda Muster");
  EXPECT_EQ(Names(OnDisk(name)), expected);
}

// The same deletion, then a note typed in the details window of Gerda's
// chart: it is stored with Gerda.
TEST_F(RecordPositionsTest, ADeletionBeforeANoteKeepsTheNoteWithTheChartsPerson)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  TGrafForm* chart = ChartOf(w, 6);
  ASSERT_NE(chart, nullptr);
  Delete(w, 0);

  TTextForm* details = DetailsOf(chart, dpNotizen);
  ASSERT_NE(details, nullptr);
  ASSERT_EQ(details->windowTitle(), "Details : Gerda Muster");
  ASSERT_FALSE(details->NotesMemo()->isReadOnly());
  details->NotesMemo()->setFocus();
  QTest::keyClicks(details->NotesMemo(), "Gerdas Notiz");
  // Leaving the window stores its notes.
  Save(w);

  std::vector<std::string> notes;
  const auto disk = OnDisk(name, &notes);
  ASSERT_EQ(Names(disk), std::vector<std::string>(kSample.begin() + 1, kSample.end()));
  for (size_t n = 0; n < notes.size(); ++n)
    EXPECT_EQ(notes[n].find("Gerdas Notiz") != std::string::npos, n == 5) << disk[n]->DisplayName() << ": " << notes[n];
}

// A note typed for Gerda in the file window after her chart was opened: the
// details of the chart show it, and storing the chart's changed time over
// her record keeps it.
TEST_F(RecordPositionsTest, AChartShowsAndKeepsTheNotesItsRecordGotAfterItOpened)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  TGrafForm* chart = ChartOf(w, 6);
  ASSERT_NE(chart, nullptr);

  // Texte -> Notizen with Gerda chosen in the file window.
  Click(w, 6);
  Main->Action("menNotizen")->trigger();
  QApplication::processEvents();
  auto* details = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
  ASSERT_NE(details, nullptr);
  ASSERT_EQ(details->windowTitle(), "Details : Gerda Muster");
  Activate(details);
  details->NotesMemo()->setFocus();
  QTest::keyClicks(details->NotesMemo(), "Gerda zieht nach Basel");
  Activate(w);

  ASSERT_EQ(DetailsOf(chart, dpNotizen), details);
  ASSERT_EQ(details->windowTitle(), "Details : Gerda Muster");
  EXPECT_EQ(details->NotesMemo()->toPlainText(), "Gerda zieht nach Basel");

  Activate(chart);
  RadixSpeichern("6:33", [](TdlgHoroskopSpeichern* d) {
    EXPECT_TRUE(d->ckSaveNotiz->isChecked());
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
  });
  Save(w);
  std::vector<std::string> notes;
  const auto disk = OnDisk(name, &notes);
  ASSERT_EQ(Names(disk), kSample);
  EXPECT_EQ(notes[6], "Gerda zieht nach Basel");
}

// The details window of Gerda's chart while the file window has Clara as
// its current entry: a source typed on the data page goes into Gerda's
// record.
TEST_F(RecordPositionsTest, DataTypedInTheDetailsOfAChartGoIntoItsOwnRecord)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  TGrafForm* chart = ChartOf(w, 6);
  ASSERT_NE(chart, nullptr);
  Click(w, 2);

  TTextForm* details = DetailsOf(chart, dpDaten);
  ASSERT_NE(details, nullptr);
  ASSERT_EQ(details->windowTitle(), "Details : Gerda Muster");
  QLineEdit* source = details->DataEdit(2);
  ASSERT_TRUE(source->isEnabled());
  source->setFocus();
  source->selectAll();
  QTest::keyClicks(source, "Taufregister");
  Save(w);

  const auto disk = OnDisk(name);
  ASSERT_EQ(Names(disk), kSample);
  for (size_t n = 0; n < disk.size(); ++n)
    EXPECT_EQ(disk[n]->GetSource() == "Taufregister", n == 6) << disk[n]->DisplayName();
}

}  // namespace
