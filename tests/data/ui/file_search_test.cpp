// The file search: fields, hits, files below the horoscope folder, the hits
// file, Escape; the search dialog's rules.
#include "data/ui/file_window_fixture.h"

#include "core/data_dirs.h"
#include "core/file_services.h"
#include "data/dat_file.h"
#include "data/ui/save_horoscope_dialog.h"
#include "shell/file_dialog.h"

#include "child_process.h"
#include "disk_full.h"
#include "tests/data/replace_steps.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include <csignal>
#include <set>
#include <sys/wait.h>

namespace {

struct TSearch {
  int Page = 0;
  int Field = TdlgRecherche::sfName;
  std::string Text;
  bool CaseSensitive = false;
  int In = 0;
  int Hits = 0;
};

class FileSearchTest : public FileWindowTest {
protected:
  // The search dialog filled in with the choices as the user does it.
  void Script(const TSearch& s)
  {
    ScriptSearchDialog({s.Page, s.Text, s.Page == 0 ? s.Field : -1, s.CaseSensitive ? 1 : 0, s.In, s.Hits});
  }

  std::vector<TPerson> People()
  {
    std::vector<TPerson> p(8);
    // Entry 0, the current entry, matches nearly everything: marking and
    // copying all hits test it too; the next hit is looked for after it.
    p[0] = {"Anna", "Müller", "Müllerdorf", "Müller", "Müller"};
    p[0].Codes = {"MÜL"};
    p[1] = {"Anna", "Müller"};
    p[2] = {"Bert", "Mueller"};
    p[3] = {"Carl", "Berg", "Wien", "", "Brief an Frau Müller"};
    p[4] = {"Dora", "Kurz", "Wien", "Archiv Müller"};
    p[5] = {"Emil", "Lang"};
    p[5].Codes = {"", "", "mül"};
    p[6] = {"Frida", "Roth", "Müllerhausen"};
    p[7] = {"Gustav", "Zorn"};
    return p;
  }

  std::string Folder() { return Parameter()->Folders[dfHoroskopDateien]; }
};

TEST_F(FileSearchTest, EachFieldMarksEveryRecordWithItsTextTheCurrentOneToo)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", People()));
  struct TCase {
    int Field;
    std::string Text;
    bool CaseSensitive;
    std::vector<int> Hits;
  };
  const TCase cases[] = {
      {TdlgRecherche::sfName, "müller", false, {0, 1, 2}},
      {TdlgRecherche::sfName, "Müller", true, {0, 1}},
      {TdlgRecherche::sfName, "müller", true, {}},
      // An umlaut alone is found as it is spelled out, "ue".
      {TdlgRecherche::sfName, "ü", false, {0, 1, 2}},
      {TdlgRecherche::sfText, "müller", false, {0, 3}},
      {TdlgRecherche::sfQuelle, "MÜLLER", false, {0, 4}},
      {TdlgRecherche::sfIndex, "MÜL", false, {0, 5}},
      {TdlgRecherche::sfIndex, "mül", true, {5}},
      {TdlgRecherche::sfIndex, "MÜL", true, {0}},
      {TdlgRecherche::sfOrt, "müller", false, {0, 6}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Field) + " " + c.Text);
    Script({0, c.Field, c.Text, c.CaseSensitive, 0, 1});
    Key(w, Qt::Key_F4);
    EXPECT_EQ(Marked(*w->Datei()), c.Hits);
    for (int n = 0; n <= w->Datei()->LastPosition(); ++n) w->Datei()->SetState(n, hsMarked, ssClear);
  }
  EXPECT_EQ(w->GetItemIndex(), 0);
  EXPECT_TRUE(Dialogs->Messages.empty());
}

TEST_F(FileSearchTest, NextHitNumberMarkAndNotFound)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", People()));
  Script({0, TdlgRecherche::sfName, "müller"});
  Key(w, Qt::Key_F4);
  EXPECT_EQ(w->GetItemIndex(), 1);
  Key(w, Qt::Key_F4);
  EXPECT_EQ(w->GetItemIndex(), 2);
  Key(w, Qt::Key_F4);
  EXPECT_EQ(w->GetItemIndex(), 2);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"\"müller\" nicht gefunden"});

  Script({0, TdlgRecherche::sfNummer, "6"});
  Key(w, Qt::Key_F4);
  EXPECT_EQ(w->GetItemIndex(), 6);
  // Entry 0 is a number like any other.
  Script({0, TdlgRecherche::sfNummer, "0"});
  Key(w, Qt::Key_F4);
  EXPECT_EQ(w->GetItemIndex(), 0);

  // F7 in the dialog finds the next marked entry.
  w->Datei()->SetState(3, hsMarked, ssSet);
  w->Datei()->SetState(7, hsMarked, ssSet);
  w->SetItemIndex(3);
  Dialogs->DialogHandlers["dlgRecherche"] = [](QObject* o) {
    auto* d = static_cast<TdlgRecherche*>(o);
    d->Pages->setCurrentIndex(0);
    QTest::keyClick(d, Qt::Key_F7);
    return d->result();
  };
  Key(w, Qt::Key_F4);
  EXPECT_EQ(w->GetItemIndex(), 7);
  EXPECT_EQ(Parameter()->Main.Search.FieldNo, TdlgRecherche::sfMarkierung);
}

TEST_F(FileSearchTest, HitsAreCopiedIntoAFileAndReported)
{
  std::vector<TPerson> people = People();
  people[2].Notes = "Notiz von Bert";
  const std::string path = MakeDat("test.DAT", people);
  TEditForm* w = OpenWindow(path);
  const std::string hits = Home.File("treffer.DAT");
  Commands.HitsTarget = Home.File("treffer");
  Script({0, TdlgRecherche::sfName, "müller", false, 0, 2});
  Dialogs->Answers = {mrYes, mrCancel};  // create it; do not open it
  Key(w, Qt::Key_F4);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Datei " + hits + " neu anlegen ?",
                                                      "Es wurden 3 Treffer in Datei \"" + hits + "\" geschrieben."}));
  {
    auto f = OpenHorDatei(hits, 0);
    EXPECT_EQ(Surnames(*f), (std::vector<std::string>{"Müller", "Müller", "Mueller"}));
    std::string memo;
    f->LoadNotes(2, memo);
    EXPECT_NE(memo.find("Notiz von Bert"), std::string::npos);
  }
  // Again into the same file, made anew: no hit.
  Script({0, TdlgRecherche::sfName, "xaver", false, 0, 2});
  Dialogs->Answers = {mrNo};
  Key(w, Qt::Key_F4);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{hits + " existiert !", "Es wurden keine Treffer gefunden!"}));
  EXPECT_EQ(OpenHorDatei(hits, 0)->Count(), 0);
  // "Ö&ffnen" opens the hits file in the window.
  Script({0, TdlgRecherche::sfName, "müller", false, 0, 2});
  Dialogs->Answers = {mrYes, mrOk};
  Key(w, Qt::Key_F4);
  EXPECT_EQ(w->Datei()->GetFileName(), hits);
  EXPECT_EQ(w->Datei()->Count(), 3);
}

// Hits copied over an existing hits file with notes, "Löschen" chosen, on a
// disk that runs full at every point: the file and its notes stay byte for
// byte and one message names the cause, or the hits with their notes take
// its place whole.
TEST_F(FileSearchTest, HitsReplacingAFileOnAFullDiskKeepItAndItsNotes)
{
  std::vector<TPerson> people = People();
  people[1].Notes = "Notiz von Anna " + std::string(900, 'a');
  people[2].Notes = "Notiz von Bert " + std::string(900, 'b');
  TEditForm* w = OpenWindow(MakeDat("test.DAT", people));
  const TOldPair old = MakeOldPair("treffer.DAT", 40, 0, 5);
  const std::string& hits = old.Path;
  Commands.HitsTarget = hits;
  Script({0, TdlgRecherche::sfName, "müller", false, 0, 2});
  int kept = 0;
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE("room " + std::to_string(room));
    old.PutBack();
    Dialogs->Answers = {mrNo, mrCancel};  // "Löschen"; do not open
    {
      TDiskFull disk(room);
      Key(w, Qt::Key_F4);
    }
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], hits + " existiert !");
    if (ReadBytes(hits) == old.Dat) {
      ++kept;
      EXPECT_TRUE(ReadBytes(old.NotesPath) == old.Notes);
      EXPECT_EQ(NamesAndNotes(hits), old.View);
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_NE(messages[1].find(NoSpaceText()), std::string::npos) << messages[1];
      EXPECT_NE(messages[1].find("treffer.DAT"), std::string::npos) << messages[1];
      continue;
    }
    const auto found = NamesAndNotes(hits);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].first, "Müller");
    EXPECT_EQ(found[1].first, "Müller");
    EXPECT_NE(found[1].second.find("Notiz von Anna"), std::string::npos);
    EXPECT_EQ(found[2].first, "Mueller");
    EXPECT_NE(found[2].second.find("Notiz von Bert"), std::string::npos);
    EXPECT_EQ(messages, (std::vector<std::string>{hits + " existiert !",
                                                  "Es wurden 3 Treffer in Datei \"" + hits + "\" geschrieben."}));
  }
  EXPECT_GT(kept, 0);
}

// The same search killed at each step of the replace: the hits file opens
// with its old records and notes, or with the hits and theirs.
TEST_F(FileSearchTest, HitsReplacingAFileKilledAtEachStepLeaveAWholePair)
{
  std::vector<TPerson> people = People();
  people[2].Notes = "Notiz von Bert, lang genug für die Notizdatei";
  TEditForm* w = OpenWindow(MakeDat("test.DAT", people));
  const TOldPair old = MakeOldPair("treffer.DAT", 20, 0, 3);
  Commands.HitsTarget = old.Path;
  Script({0, TdlgRecherche::sfName, "müller", false, 0, 2});
  Dialogs->Answers = {mrNo, mrCancel};
  Key(w, Qt::Key_F4);
  const auto newView = NamesAndNotes(old.Path);
  ASSERT_EQ(newView.size(), 3u);
  for (const TReplaceStep& s : ReplaceSteps()) {
    SCOPED_TRACE("step " + std::to_string(s.Step));
    old.PutBack();
    const pid_t child = InChild([&] {
      Dialogs->Answers = {mrNo, mrCancel};
      DieAtReplaceStep(s.Step);
      Key(w, Qt::Key_F4);
      return 0;
    });
    EXPECT_EQ(Reap(child), "signal 9");
    Dialogs->Messages.clear();
    EXPECT_EQ(NamesAndNotes(old.Path), s.Replaced ? newView : old.View);
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages[0].Message;
  }
}

// A chart taken from Name1 of the hits file; then hits copied over that
// file with "Löschen" and the file opened ("Ö&ffnen"). The record the chart
// came from now holds a hit: "Horoskop sichern" for the changed chart says
// its record is gone, and Alt+F2 appends Name1 instead of storing it over
// the hit in that record.
TEST_F(FileSearchTest, AChartOfAFileTheHitsReplacedIsStoredAsANewEntry)
{
  // "Horoskop sichern" as the program shows it.
  SaveHoroscopeDialogFactory() = nullptr;
  InstallFileWindow();
  const std::string hits = MakeDat("treffer.DAT", Numbered(4));
  const std::string path = MakeDat("test.DAT", People());
  TEditForm* w = OpenWindow(hits);
  TFakeChart* chart = Add<TFakeChart>("Horoskop : 1");
  Activate(w);
  w->SetItemIndex(1);
  IChildWindow* source = w;
  chart->SetChartHoroscope(0, Main->CurrentHoroscopeCopy(source));
  ASSERT_NE(chart->GetChartHoroscope(0), nullptr);
  ASSERT_EQ(chart->GetChartHoroscope(0)->GetNachname(), "Name1");
  Dialogs->DialogHandlers["HorOpenDialog"] = [this, path](QObject*) {
    Main->OpenDialog()->FileName = QString::fromStdString(path);
    return 1;
  };
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  // The file opens in a window of its own.
  w = dynamic_cast<TEditForm*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Datei()->GetFileName(), path);

  Commands.HitsTarget = hits;
  Script({0, TdlgRecherche::sfName, "müller", false, 0, 2});
  Dialogs->Answers = {mrNo, mrOk};  // "Löschen"; open the hits file
  Key(w, Qt::Key_F4);
  ASSERT_EQ(w->Datei()->GetFileName(), hits);
  ASSERT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Müller", "Müller", "Mueller"}));

  QString offered;
  bool goneShown = false;
  Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [&](QObject* o) {
    auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
    d->show();
    offered = d->edPos->text();
    goneShown = d->stGone->isVisible();
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
    const int r = d->result();
    d->hide();
    return r;
  };
  // The chart's birth time changed an hour.
  THorBasis& held = *chart->GetChartHoroscope(0);
  held.GetTime().SetJulianDay(held.GetTime().GetJulianDay() + 1.0 / 24);
  held.RecomputePlanets(255);
  held.SetStored(0);
  Activate(chart);
  Main->AskSaveHoroscope(held, false);
  EXPECT_EQ(offered.toStdString(), "") << "not the record of the hit that took its place";
  EXPECT_TRUE(goneShown);
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Müller", "Müller", "Mueller", "Name1"}));
}

TEST_F(FileSearchTest, TheOpenFileIsRefusedAsHitsFileAlsoUnderAnotherPath)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", People()));
  QDir().mkdir(QString::fromStdString(Home.File("sub")));
  for (const std::string& name : {Home.File("test.DAT"), Home.File("sub/../test.DAT")}) {
    Commands.HitsTarget = name;
    Script({0, TdlgRecherche::sfName, "müller", false, 0, 2});
    Key(w, Qt::Key_F4);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Trefferdatei darf nicht die offene Datei sein!"});
  }
  EXPECT_EQ(w->Datei()->Count(), 8);
}

TEST(CollectHoroscopeFiles, FindsDataAndExchangeFilesInAnyCaseBelowTheFolderOnce)
{
  QTemporaryDir dir;
  const QString root = dir.path();
  QDir(root).mkpath("sub/tiefer");
  QDir(root).mkpath(".versteckt");
  for (const char* name : {"a.DAT", "b.aaf", "c.txt", "sub/d.dat", "sub/tiefer/e.AAF", ".versteckt/f.DAT"})
    WriteBytes((root + "/" + name).toStdString(), "");
  // A link back up must not lead round in circles, nor count a folder twice.
  QFile::link(root + "/sub", root + "/sub/tiefer/zurueck");
  QFile::link(root + "/sub", root + "/auch_sub");
  std::vector<std::string> names;
  for (const std::string& f : CollectHoroscopeFiles(root.toStdString()))
    names.push_back(QDir(root).relativeFilePath(QString::fromStdString(f)).toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"a.DAT", "b.aaf", "auch_sub/d.dat", "auch_sub/tiefer/e.AAF"}));
}

TEST_F(FileSearchTest, AllFilesAskOpenGoOnOrStopAtEachHit)
{
  const std::string folder = Folder();
  QDir().mkpath(QString::fromStdString(folder + "nested"));
  // A folder named like a data file is no file to search: no word of it.
  QDir().mkpath(QString::fromStdString(folder + "ordner.DAT"));
  MakeDat(folder + "eins.DAT", {{"Anna", "Müller"}, {"Bert", "Berg"}});
  MakeDat(folder + "nested/zwei.dat", {{"Carl", "Kurz"}, {"Dora", "Mueller"}});
  TEditForm* w = OpenWindow(MakeDat("offen.DAT", Numbered(2)));

  // Go on at the first hit, open the second.
  Script({0, TdlgRecherche::sfName, "müller", false, 1, 0});
  Dialogs->Answers = {mrNo, mrYes};
  Key(w, Qt::Key_F4);
  std::vector<std::string> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "\"müller\" gefunden in Datei \"" + folder + "eins.DAT\" : \"" +
                             OpenHorDatei(folder + "eins.DAT", 0)->GetFullName(0) + "\"");
  EXPECT_EQ(Dialogs->Messages.size(), 0u);
  EXPECT_EQ(w->Datei()->GetFileName(), folder + "nested/zwei.dat");
  EXPECT_EQ(w->GetItemIndex(), 1);

  // "Abbruch" stops at the first hit.
  Dialogs->Answers = {mrCancel};
  Key(w, Qt::Key_F4);
  EXPECT_EQ(TakeMessages().size(), 1u);
  EXPECT_EQ(w->Datei()->GetFileName(), folder + "nested/zwei.dat");
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

TEST_F(FileSearchTest, ChosenFilesAreSearchedOneFileToo)
{
  const std::string one = MakeDat(Home.File("gewaehlt.DAT"), {{"Anna", "Berg"}, {"Bert", "Müller"}});
  TEditForm* w = OpenWindow(MakeDat("offen.DAT", Numbered(2)));
  Commands.ChosenFiles = {one};
  Commands.FilesChosen = true;
  const std::string hits = Home.File("treffer.DAT");
  Commands.HitsTarget = hits;
  Script({0, TdlgRecherche::sfName, "müller", false, 2, 2});
  Dialogs->Answers = {mrYes, mrCancel};
  Key(w, Qt::Key_F4);
  EXPECT_EQ(Surnames(*OpenHorDatei(hits, 0)), std::vector<std::string>{"Müller"});
}

TEST_F(FileSearchTest, AHitsFileAmongTheSearchedFilesIsNotSearched)
{
  const std::string folder = Folder();
  MakeDat(folder + "eins.DAT", {{"Anna", "Müller"}, {"Bert", "Berg"}});
  const std::string hits = folder + "treffer.DAT";
  MakeDat(hits, {{"Alt", "Müller"}});
  TEditForm* w = OpenWindow(MakeDat("offen.DAT", Numbered(2)));
  Commands.HitsTarget = hits;
  Script({0, TdlgRecherche::sfName, "müller", false, 1, 2});
  Dialogs->Answers = {mrYes, mrCancel};  // append; do not open
  Key(w, Qt::Key_F4);
  EXPECT_EQ(Surnames(*OpenHorDatei(hits, 0)), (std::vector<std::string>{"Müller", "Müller"}));
  EXPECT_EQ(TakeMessages().back(), "Es wurden 2 Treffer in Datei \"" + hits + "\" geschrieben.");
}

TEST_F(FileSearchTest, EscapeStopsASearchOverTheFiles)
{
  Main->resize(1800, 700);
  const std::string folder = Folder();
  MakeDat(folder + "a_gross.DAT", Numbered(3000));
  MakeDat(folder + "b_treffer.DAT", {{"Anna", "Müller"}});
  TEditForm* w = OpenWindow(MakeDat("offen.DAT", Numbered(2)));
  // Escape is pressed once the dialog has closed and the search runs.
  Dialogs->DialogHandlers["dlgRecherche"] = [w](QObject* o) {
    const int result = FillSearchDialog(*static_cast<TdlgRecherche*>(o), {0, "müller", TdlgRecherche::sfName, 0, 1, 0});
    QTimer::singleShot(0, w, [w] { QTest::keyClick(w->List(), Qt::Key_Escape); });
    return result;
  };
  Dialogs->Answers = {mrYes};  // "Suche abbrechen?"
  Key(w, Qt::Key_F4);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Suche abbrechen?"});
  EXPECT_EQ(w->Datei()->GetFileName(), Home.File("offen.DAT"));
}

TEST_F(FileSearchTest, AFormulaThatDoesNotCompileEndsTheSearch)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", People()));
  Script({1, 0, "", false, 0, 1});
  Key(w, Qt::Key_F7, Qt::AltModifier);
  EXPECT_TRUE(Dialogs->Messages.empty());
  EXPECT_EQ(w->Datei()->MarkedCount(), 0);
  EXPECT_EQ(w->GetItemIndex(), 0);
}

// The search box as the user goes from field to field in the dialog shown:
// a name typed, then "Nummer" chosen, shows the last entry's number at once;
// back at "Name" the typed name returns. "markierte Horoskope" and
// "Markiere alle Treffer" go together.
TEST_F(FileSearchTest, TheSearchBoxFollowsTheFieldAndMarkedEntriesTakeMarkingAllHits)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", People()));
  w->Datei()->SetState(4, hsMarked, ssSet);
  std::vector<std::string> shown;
  bool markedAndMarkAll = false;
  Dialogs->DialogHandlers["dlgRecherche"] = [&](QObject* o) {
    auto& d = *static_cast<TdlgRecherche*>(o);
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    const auto chooseField = [&d](int field) {
      d.cbSuchfeld->setFocus();
      QTest::keyClick(d.cbSuchfeld, Qt::Key_Home);
      for (int i = 0; i < field; ++i) QTest::keyClick(d.cbSuchfeld, Qt::Key_Down);
      EXPECT_EQ(d.cbSuchfeld->currentIndex(), field);
    };
    chooseField(TdlgRecherche::sfName);
    QTest::mouseClick(d.edSuchtext, Qt::LeftButton);
    d.edSuchtext->selectAll();
    QTest::keyClick(d.edSuchtext, Qt::Key_Delete);
    TypeText(d.edSuchtext, QStringLiteral("Müller"));
    chooseField(TdlgRecherche::sfNummer);
    shown.push_back(d.edSuchtext->text().toStdString());
    chooseField(TdlgRecherche::sfName);
    shown.push_back(d.edSuchtext->text().toStdString());
    ClickButton(d.rbIn[3]);
    ClickButton(d.rbHit[1]);
    markedAndMarkAll = d.rbIn[3]->isChecked() && d.rbHit[1]->isChecked();
    d.reject();
    return static_cast<int>(QDialog::Rejected);
  };
  Key(w, Qt::Key_F4);
  EXPECT_EQ(shown, (std::vector<std::string>{"7", "Müller"}));
  EXPECT_TRUE(markedAndMarkAll);
}

TEST_F(FileSearchTest, DialogRules)
{
  TdlgRecherche d(Main.get());
  d.SetLastValid(7);
  // A template change between two with houses keeps the chosen house.
  d.cbFormel1->setCurrentIndex(0);
  d.cbX2->setCurrentIndex(5);
  d.cbFormel1->setCurrentIndex(1);
  EXPECT_EQ(d.cbX2->currentText(), QStringLiteral("H6"));
  EXPECT_TRUE(d.cbX1->isEditable());
  EXPECT_EQ(d.lbFormel->text(), QStringLiteral("Formel : Planet So in Haus H6"));
  d.cbFormel1->setCurrentIndex(2);
  EXPECT_EQ(d.cbX2->currentIndex(), 0);
  EXPECT_EQ(TdlgRecherche::ComposeFormula(4, "So", "Mo"), "So Kon Mo or So Qua Mo or So Opp Mo");
  EXPECT_EQ(TdlgRecherche::ComposeFormula(0, "H1", "H2"), "Herr(H1)in H2");

  // "Nummer" reduces the choices; a number out of range falls back.
  d.Pages->setCurrentIndex(0);
  d.rbHit[1]->setChecked(true);
  d.cbSuchfeld->setCurrentIndex(TdlgRecherche::sfNummer);
  EXPECT_TRUE(d.rbHit[0]->isChecked());
  EXPECT_FALSE(d.rbIn[1]->isEnabled());
  EXPECT_FALSE(d.ckCase->isEnabled());
  d.edSuchtext->setText("99");
  d.TryAccept();
  EXPECT_EQ(d.edSuchtext->text(), QStringLiteral("7"));
  // All files do not go with marking all hits.
  d.cbSuchfeld->setCurrentIndex(TdlgRecherche::sfName);
  d.rbIn[1]->setChecked(true);
  EXPECT_FALSE(d.rbHit[1]->isEnabled());
  d.rbIn[0]->setChecked(true);
  EXPECT_TRUE(d.rbHit[1]->isEnabled());
  d.rbHit[1]->setChecked(true);
  EXPECT_FALSE(d.rbIn[1]->isEnabled());
}

// The dialog service of the test, except that the main window's open dialog
// is shown as the user sees it: the names it lists are kept, and the dialog
// is cancelled.
class TShownOpenDialog : public IDialogService {
public:
  explicit TShownOpenDialog(TScriptedDialogs& script) : Script_(script) {}
  int ShowMessage(const TMessageLayout& layout) override { return Script_.ShowMessage(layout); }
  int RunModal(const std::string& name, QObject* dialog, const std::function<int()>& show) override
  {
    if (name != "HorOpenDialog") return Script_.RunModal(name, dialog, show);
    QTimer::singleShot(0, [this] { ReadAndClose(); });
    return show();
  }
  QStringList Listed;

private:
  void ReadAndClose()
  {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    if (!dialog) return;
    const auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // The folder is read by a thread of the dialog: the list is complete
    // once it has stayed the same for a while.
    QElapsedTimer since;
    since.start();
    QElapsedTimer unchanged;
    unchanged.start();
    while (view && since.elapsed() < 10000 && (Listed.isEmpty() || unchanged.elapsed() < 300)) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QStringList names;
      const QModelIndex root = view->rootIndex();
      for (int r = 0; r < view->model()->rowCount(root); ++r)
        names << view->model()->index(r, 0, root).data().toString();
      if (names != Listed) unchanged.restart();
      Listed = names;
    }
    dialog->reject();
  }
  TScriptedDialogs& Script_;
};

// A conversion killed half-way ("Speichern unter" into the other format,
// then a crash) leaves its scratch file beside the target: the open dialog
// lists the files it listed before, and a search over all files finds what
// it found before.
TEST_F(FileSearchTest, AKilledConversionsScratchFileIsNeitherListedNorSearched)
{
  const std::string folder = Folder();
  const std::string source = MakeDat(folder + "quelle.DAT", People());
  {
    auto dat = OpenHorDatei(source, 0);
    std::unique_ptr<CHorDatei> aaf;
    ASSERT_TRUE(dat->SaveAsKind(folder + "quelle.AAF", 2, aaf));
  }
  const std::string open = MakeDat(folder + "offen.DAT", Numbered(2));
  // The data files the open dialog on the horoscope folder lists.
  const auto listed = [&] {
    auto shown = std::make_unique<TShownOpenDialog>(*Dialogs);
    TShownOpenDialog* dialog = shown.get();
    TScopedDialogService scope(std::move(shown));
    Main->Settings()->Main.Windows.LastFile = open;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    QStringList dataFiles;
    for (const QString& name : dialog->Listed)
      if (name.endsWith(QStringLiteral(".DAT"), Qt::CaseInsensitive)) dataFiles << name;
    return dataFiles;
  };
  // The files in which "Anna" is found, searched in every file below the
  // horoscope folder, going on at each hit.
  const auto searched = [&] {
    TEditForm* w = OpenWindow(open);
    Script({0, TdlgRecherche::sfName, "anna", false, 1, 0});
    Dialogs->Answers = std::deque<int>(20, mrNo);
    Key(w, Qt::Key_F4);
    Dialogs->Answers.clear();
    std::set<std::string> files;
    for (const std::string& m : TakeMessages()) {
      const size_t at = m.find("gefunden in Datei \"");
      if (at == std::string::npos) continue;
      const size_t from = at + std::string("gefunden in Datei \"").size();
      files.insert(m.substr(from, m.find('"', from) - from));
    }
    return files;
  };
  const QStringList listedBefore = listed();
  EXPECT_TRUE(listedBefore.contains(QStringLiteral("quelle.DAT"))) << listedBefore.join(", ").toStdString();
  const std::set<std::string> searchedBefore = searched();
  EXPECT_EQ(searchedBefore.count(folder + "quelle.AAF"), 1u);
  EXPECT_EQ(searchedBefore.count(folder + "quelle.DAT"), 1u);

  const pid_t child = ::fork();
  if (child == 0) {
    // No window of the copy of the program draws: its threads stayed behind.
    SetHorFileHost(nullptr);
    auto aaf = OpenHorDatei(folder + "quelle.AAF", 0);
    SetRecordWriteFaultHook([](int32_t id) {
      if (id == 3) ::raise(SIGKILL);
      return false;
    });
    std::unique_ptr<CHorDatei> made;
    if (aaf) aaf->SaveAsKind(folder + "ziel.DAT", 1, made);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion was to be killed";
  ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "ziel.DAT")));
  const std::vector<std::string> left = LeftoverTempsOf(folder + "ziel.DAT");
  ASSERT_EQ(left.size(), 1u) << "the killed conversion's scratch file";
  ASSERT_EQ(OpenHorDatei(left[0], omReadOnly)->Count(), 3) << "it holds Anna Müller";

  const QStringList listedAfter = listed();
  EXPECT_EQ(listedAfter, listedBefore) << listedAfter.join(", ").toStdString();
  EXPECT_EQ(searched(), searchedBefore);
}

}  // namespace

// Hits copied into a file that cannot hold all they carry: the letters a
// data file's code page lacks (from an exchange file another program wrote
// in UTF-8), the commas of an exchange file's values. Whether the hits file
// is made anew or the hits appended to it, one message names every hit
// concerned with what the file keeps, before the count of the hits; a hit
// the file keeps whole is not named.
TEST_F(FileSearchTest, HitsThatTheHitsFileCannotHoldWholeAreNamed)
{
  const auto record = [](const std::string& surname, const std::string& first) {
    return "#A93:" + surname + "," + first + ",*,3.5.1970,10:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0\r\n";
  };
  const std::string exchange = Home.File("fremd.aaf");
  WriteBytes(exchange, record("Чайковский", "Пётр") + record("Müller", "Jürgen") + record("Wałęsa", "Łukasz"));
  std::vector<TPerson> people = People();
  people[4].Place = "Wien, Innere Stadt";
  const std::string data = MakeDat("test.DAT", people);
  struct TCase {
    const char* What;
    std::string Source;
    int Field;
    std::string Text;
    std::string Hits;
    std::vector<std::string> Told;  // between the question and the count
    int Count;
  } const cases[] = {
      {"letters into a data file", exchange, TdlgRecherche::sfOrt, "Berlin", "treffer.DAT",
       {"Die Datei treffer.DAT kann nicht alle Zeichen dieser Horoskope aufnehmen; an ihrer Stelle steht \"?\":\n"
        "Пётр Чайковский (???? ??????????)\nŁukasz Wałęsa (?ukasz Wa??sa)"},
       3},
      {"commas into an exchange file", data, TdlgRecherche::sfOrt, "Wien", "treffer.aaf",
       {"Die Datei treffer.aaf kann kein Komma in Namen, Orten, Ländern und Kennungen aufnehmen; bei diesen "
        "Horoskopen steht dort ein Semikolon:\nDora Kurz (Wien; Innere Stadt)"},
       6},  // every entry but those of Müllerdorf and Müllerhausen
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TEditForm* w = OpenWindow(c.Source);
    TakeMessages();
    const std::string hits = Home.File(c.Hits);
    Commands.HitsTarget = hits;
    Script({0, c.Field, c.Text, false, 0, 2});
    Dialogs->Answers = {mrYes, mrOk, mrCancel};  // create it; do not open it
    Key(w, Qt::Key_F4);
    std::vector<std::string> told = {"Datei " + hits + " neu anlegen ?"};
    told.insert(told.end(), c.Told.begin(), c.Told.end());
    told.push_back("Es wurden " + std::to_string(c.Count) + " Treffer in Datei \"" + hits + "\" geschrieben.");
    EXPECT_EQ(TakeMessages(), told);
    // Appended to the hits file of the first search.
    Dialogs->Answers = {mrYes, mrOk, mrCancel};  // "Anhängen"; do not open it
    Key(w, Qt::Key_F4);
    told.front() = hits + " existiert !";
    told.back() = "Es wurden " + std::to_string(2 * c.Count) + " Treffer in Datei \"" + hits + "\" geschrieben.";
    EXPECT_EQ(TakeMessages(), told);
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
  }
}
