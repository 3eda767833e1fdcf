// How a chart follows its record while the file changes under it, on the
// program as it starts with the shipped sample file: the chart opened with
// F9 and stored with "Horoskop -> Radix..." and "Speichern", the file
// window's deletions and notes, "Öffnen" with "Nein" to the changes, and
// what the user is told when a save or a store fails.
#include "data/file_action_fixture.h"

#include "disk_full.h"
#include "file_permissions.h"
#include "small_disk.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRadioButton>

namespace {

// The persons of the shipped sample, in its order.
const std::vector<std::string> kSample = {"Anna Beispiel",     "Bernd Muster",     "Clara Probe",
                                          "David Vorlage",     "Elisabeth Entwurf", "Friedrich Schema",
                                          "Gerda Muster",      "Heinrich Beispiel"};
constexpr int kGerda = 6;
constexpr int kHeinrich = 7;

class ChartRecordTest : public FileActionTest {
protected:
  ~ChartRecordTest() override
  {
    SetWriteFaultForTests(nullptr);
    SetSaveFaultHook(nullptr);
  }

  // The first start: the sample file opens in the file window.
  TEditForm* Start()
  {
    SampleFile();
    TEditForm* w = Window();
    if (w) w->resize(700, 500);
    return w;
  }

  // "&Löschen" of the file window's menu on an entry, answered Yes.
  void Delete(int row)
  {
    Activate(Window());
    Window()->SetItemIndex(row);
    Dialogs->Answers.push_back(mrYes);
    for (QAction* a : Window()->FileMenu()->actions())
      if (a->text() == QStringLiteral("&Löschen")) a->trigger();
    QApplication::processEvents();
    Dialogs->Answers.clear();
  }

  // The warnings and errors shown so far (no question), and forgets every message.
  std::vector<std::string> Notices()
  {
    std::vector<std::string> out;
    for (const TMessageLayout& m : Dialogs->Messages)
      if (m.Type == mtError || m.Type == mtWarning) out.push_back(m.Message);
    Dialogs->Messages.clear();
    return out;
  }

  // Datei -> Öffnen of a file, with the answer to "Änderungen speichern?".
  void OpenAnswering(const std::string& name, int answer)
  {
    OpenName = name;
    Activate(Window());
    Dialogs->Answers = {answer};
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    Dialogs->Answers.clear();
  }

  std::vector<std::string> Names(CHorDatei& f)
  {
    std::vector<std::string> out;
    for (int n = 0; n <= f.LastPosition(); ++n) out.push_back(f.GetFullName(n));
    return out;
  }
  std::vector<std::string> NamesOnDisk(const std::string& name)
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omReadOnly);
    return f ? Names(*f) : std::vector<std::string>{"<nicht lesbar>"};
  }
  // The local time of an entry in minutes.
  static int LocalMinutes(CHorDatei& f, int n)
  {
    std::unique_ptr<THorBasis> h = f.GetHoroscope(n);
    return h ? static_cast<int>(std::lround(h->GetTime().GetLocalHour() * 60)) : -1;
  }

  // "paar.DAT" and "PAAR.DAT" written anew beside each other, the first
  // opened and the chart of its third person held.
  static inline const std::vector<TRecord> kMine = {
      {1, "Erste", 60, ""}, {2, "Zweite", 120, ""}, {3, "Dritte", 180, ""}};
  static inline const std::vector<TRecord> kOther = {
      {4, "Anders", 240, ""}, {5, "Berta", 300, ""}, {6, "Zora", 360, ""}};
  TGrafForm* ChartOfPaar()
  {
    for (const char* f : {"paar.NTZ", "PAAR.NTZ"}) QFile::remove(QString::fromStdString(Home.File(f)));
    WriteRecords(Home.File("paar.DAT"), kMine);
    WriteRecords(Home.File("PAAR.DAT"), kOther);
    OpenAnswering(Home.File("paar.DAT"), mrYes);
    return Window() && Window()->windowTitle() == QStringLiteral("Datei : paar.DAT[*]") ? F9(2) : nullptr;
  }

  // "Horoskop -> Radix..." on the chart with another time, and Alt+F2 in
  // "Horoskop sichern", which offers the chart's record at `position`.
  void StoreOverItsRecord(TGrafForm* chart, int minutes, const std::string& position)
  {
    Activate(chart);
    TOffer offer;
    RadixSpeichern(minutes, AltF2(offer));
    EXPECT_TRUE(offer.Asked);
    EXPECT_FALSE(offer.Gone);
    EXPECT_EQ(offer.Position, position);
  }

  // Alt+F2 in "Horoskop sichern", noting what it offered.
  struct TOffer {
    std::string Position;
    bool Gone = false;
    bool Asked = false;
  };
  std::function<void(TdlgHoroskopSpeichern*)> AltF2(TOffer& offer)
  {
    return [&offer](TdlgHoroskopSpeichern* d) {
      QApplication::processEvents();
      offer = {d->edPos->text().toStdString(), d->stGone->isVisible(), true};
      QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
    };
  }
};

// F9 on Gerda, Gerda deleted, "Horoskop -> Radix..." with another time and
// "Speichern": she is stored as new, but only in the window, for the
// deletion is not saved either; the disk keeps the file as the user saved
// it. Stored again, the chart goes over the record it wrote, and "Nein" at
// the next "Öffnen" leaves the file as it was.
TEST_F(ChartRecordTest, AChartStoredAsNewHasTheRecordItWroteWhichWaitsForTheSave)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  const std::string saved = ReadBytes(name);
  TGrafForm* chart = F9(kGerda);
  ASSERT_NE(chart, nullptr);
  Delete(kGerda);
  ASSERT_EQ(w->Datei()->Count(), 7);

  Activate(chart);
  TOffer first;
  RadixSpeichern(6 * 60 + 33, AltF2(first));
  EXPECT_TRUE(first.Asked && first.Gone && first.Position.empty());
  std::vector<std::string> expected = kSample;
  expected.erase(expected.begin() + kGerda);
  expected.push_back("Gerda Muster");
  EXPECT_EQ(Names(*Window()->Datei()), expected);
  EXPECT_EQ(ReadBytes(name), saved) << "the disk holds the file as it was saved";

  Activate(chart);
  TOffer second;
  RadixSpeichern(7 * 60 + 45, AltF2(second));
  EXPECT_TRUE(second.Asked);
  EXPECT_FALSE(second.Gone);
  EXPECT_EQ(second.Position, "7") << "the record the first store wrote";
  EXPECT_EQ(Names(*Window()->Datei()), expected);
  EXPECT_EQ(LocalMinutes(*Window()->Datei(), 7), 7 * 60 + 45);
  EXPECT_EQ(ReadBytes(name), saved);

  OpenAnswering(name, mrNo);
  EXPECT_EQ(NamesOnDisk(name), kSample);
  EXPECT_EQ(Names(*Window()->Datei()), kSample);
  EXPECT_EQ(Notices(), std::vector<std::string>{});
}

// F9 on Gerda, Gerda deleted, "Öffnen" of the same file and "Nein": Gerda
// is back, and her chart is stored over her record again.
TEST_F(ChartRecordTest, ADroppedDeletionGivesTheChartItsRecordBack)
{
  TEditForm* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string name = w->Datei()->GetFileName();
  TGrafForm* chart = F9(kGerda);
  ASSERT_NE(chart, nullptr);
  Delete(kGerda);
  OpenAnswering(name, mrNo);
  ASSERT_EQ(Names(*Window()->Datei()), kSample);

  StoreOverItsRecord(chart, 6 * 60 + 33, std::to_string(kGerda));
  EXPECT_EQ(Names(*Window()->Datei()), kSample);
  EXPECT_EQ(LocalMinutes(*Window()->Datei(), kGerda), 6 * 60 + 33);
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  EXPECT_EQ(NamesOnDisk(name), kSample);
  EXPECT_EQ(Notices(), std::vector<std::string>{});
}

// Two files whose names differ only in the case of their letters are two
// files here. F9 on the third person of "paar.DAT"; in "PAAR.DAT" a record
// deleted, the records sorted or the file saved under another name; back in
// "paar.DAT", the chart is stored over its own record, which none of this
// moved, and no other person's.
TEST_F(ChartRecordTest, AFileWhoseNameDiffersOnlyInCaseLeavesTheChartsRecordAlone)
{
  enum TChange { kDelete, kSort, kSaveAs };
  for (const TChange change : {kDelete, kSort, kSaveAs}) {
    SCOPED_TRACE(change == kDelete ? "record deleted" : change == kSort ? "sorted" : "saved under another name");
    const std::string name = Home.File("paar.DAT");
    const std::string upper = Home.File("PAAR.DAT");
    TGrafForm* chart = ChartOfPaar();
    ASSERT_NE(chart, nullptr);

    OpenAnswering(upper, mrYes);
    ASSERT_EQ(Window()->windowTitle(), QStringLiteral("Datei : PAAR.DAT[*]"));
    if (change == kDelete) {
      Delete(0);
    } else if (change == kSort) {
      Activate(Window());
      SortBy(Window(), 2, true);
    } else {
      SaveAsName = Home.File("anders.DAT");
      Activate(Window());
      Main->Action("menSpeichernunter")->trigger();
      QApplication::processEvents();
      ASSERT_EQ(Window()->windowTitle(), QStringLiteral("Datei : anders.DAT[*]"));
    }
    Activate(Window());
    Main->Action("menSpeichern")->trigger();

    OpenAnswering(name, mrYes);
    ASSERT_EQ(Window()->windowTitle(), QStringLiteral("Datei : paar.DAT[*]"));
    StoreOverItsRecord(chart, 3 * 60 + 30, "2");
    std::vector<TRecord> now = kMine;
    now[2].Minutes = 3 * 60 + 30;
    EXPECT_EQ(Diff(*Window()->Datei(), now), "");
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    EXPECT_EQ(DiffOnDisk(name, now), "");
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    QFile::remove(QString::fromStdString(Home.File("anders.DAT")));
  }
}

// The same two files, "PAAR.DAT" open while the chart of the third person
// of "paar.DAT" is held: a record copied from one into the other is copied,
// the chart's notes, shown in the details window, cannot be typed into the
// other file's record of its number, and "Horoskop sichern" offers the
// file window's entry, as for any other file, not the chart's record number.
TEST_F(ChartRecordTest, AFileWhoseNameDiffersOnlyInCaseIsAnotherFile)
{
  const std::string name = Home.File("paar.DAT");
  const std::string upper = Home.File("PAAR.DAT");
  TGrafForm* chart = ChartOfPaar();
  ASSERT_NE(chart, nullptr);

  Activate(Window());
  Window()->SetItemIndex(0);
  Commands.CopyTarget = upper;
  Dialogs->Answers = {mrYes, mrNo, mrNo};  // "Anhängen", not deleted
  Window()->InDatei(true);
  Dialogs->Answers.clear();
  std::vector<TRecord> now = kOther;
  now.push_back(kMine[0]);
  EXPECT_EQ(DiffOnDisk(upper, now), "");
  EXPECT_EQ(Notices(), std::vector<std::string>{});

  OpenAnswering(upper, mrYes);
  ASSERT_EQ(Window()->windowTitle(), QStringLiteral("Datei : PAAR.DAT[*]"));
  // Both files stand in the list of recent files of the "Datei" menu.
  auto* menu = Main->findChild<QMenu*>(QStringLiteral("menDatei"));
  ASSERT_NE(menu, nullptr);
  int listed = 0;
  for (QAction* a : menu->actions())
    if (a->text().endsWith(QStringLiteral("paar.DAT")) || a->text().endsWith(QStringLiteral("PAAR.DAT"))) ++listed;
  EXPECT_EQ(listed, 2);
  // The chart's details ("Gesamtliste" with the chart in front), turned to
  // the notes page.
  Activate(chart);
  Main->Action("menGesamtliste")->trigger();
  QApplication::processEvents();
  TTextForm* d = Details();
  ASSERT_NE(d, nullptr);
  d->ShowPage(1);
  QApplication::processEvents();
  ASSERT_NE(d->Horoscope(), nullptr);
  ASSERT_EQ(d->Horoscope()->GetNachname(), "Dritte");
  EXPECT_TRUE(d->NotesMemo()->isReadOnly());
  Activate(d);
  d->NotesMemo()->setFocus();
  TypeText(d->NotesMemo(), QStringLiteral("Notiz für Dritte"));
  Activate(Window());
  EXPECT_EQ(Diff(*Window()->Datei(), now), "");

  Window()->SetItemIndex(1);
  Activate(chart);
  TOffer offer;
  RadixSpeichern(3 * 60 + 30, [&offer](TdlgHoroskopSpeichern* dialog) {
    QApplication::processEvents();
    offer = {dialog->edPos->text().toStdString(), dialog->stGone->isVisible(), true};
    dialog->rbAppend->setChecked(true);
    dialog->btYes->click();
  });
  EXPECT_TRUE(offer.Asked);
  EXPECT_FALSE(offer.Gone);
  EXPECT_EQ(offer.Position, "1");
  now.push_back({3, "Dritte", 3 * 60 + 30, ""});
  EXPECT_EQ(Diff(*Window()->Datei(), now), "");
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  EXPECT_EQ(DiffOnDisk(upper, now), "");
  EXPECT_EQ(DiffOnDisk(name, kMine), "");
  EXPECT_EQ(Notices(), std::vector<std::string>{});
}

// A one-record exchange file, the chart opened with F9, a new note typed
// for the record; "Speichern unter" a data file, then "Speichern unter" an
// existing data file, sorted, and the chart stored with another time over
// its record: the record keeps the note the user typed, in the window and,
// once saved, on the disk.
TEST_F(ChartRecordTest, ANoteTypedAfterTheChartOpenedSurvivesAChainOfSaveAs)
{
  // The note typed in the details window of the file window's entry, or
  // of the chart (Texte -> Notizen with the chart in front).
  for (const bool inChart : {false, true}) {
    SCOPED_TRACE(inChart ? "typed for the chart" : "typed for the entry");
    for (const char* f : {"A.AAF", "B.DAT", "B.NTZ", "D.DAT", "D.NTZ"}) QFile::remove(QString::fromStdString(Home.File(f)));
    const std::string name = Home.File("A.AAF");
    WriteRecords(name, {{1, "Name03", 600, "Alte Notiz 3"}});
    const std::string existing = Home.File("B.DAT");
    WriteRecords(existing, {{2, "Andere", 700, "Notiz der anderen"}});
    OpenName = name;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    ASSERT_NE(Window(), nullptr);
    TGrafForm* chart = F9(0);
    ASSERT_NE(chart, nullptr);
    const std::string typed = "Neue Notiz von Name03";
    if (inChart) {
      Activate(chart);
      Main->Action("menNotizen")->trigger();
      QApplication::processEvents();
      TTextForm* d = Details();
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(NoteText(d->NotesMemo()->toPlainText().toStdString()), "Alte Notiz 3");
      Activate(d);
      d->NotesMemo()->setFocus();
      d->NotesMemo()->selectAll();
      TypeText(d->NotesMemo(), QString::fromStdString(typed));
      Activate(Window());
    } else {
      TypeNotes(0, typed);
    }
    for (const char* target : {"D.DAT", "B.DAT"}) {
      SaveAsName = Home.File(target);
      Activate(Window());
      Main->Action("menSpeichernunter")->trigger();
      QApplication::processEvents();
      ASSERT_EQ(Window()->windowTitle(), QStringLiteral("Datei : ") + target + "[*]");
    }
    Activate(Window());
    SortBy(Window(), 2, false);
    EXPECT_EQ(NotesShown(0), typed);

    StoreOverItsRecord(chart, 11 * 60 + 20, "0");
    const std::vector<TRecord> now = {{1, "Name03", 11 * 60 + 20, typed}};
    EXPECT_EQ(Diff(*Window()->Datei(), now), "");
    EXPECT_EQ(NotesShown(0), typed);
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    EXPECT_EQ(DiffOnDisk(existing, now), "");
    EXPECT_EQ(DiffOnDisk(Home.File("D.DAT"), {{1, "Name03", 600, typed}}), "");
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
  }
}

// A chart whose record went brings no note of its own along when it is
// stored as new: in an exchange file, not the note it had when it opened
// (the user had written another one since, and deleted the record); in a
// data file, not the note that another person's record has taken the
// number of since the deletion was saved.
TEST_F(ChartRecordTest, AChartWhoseRecordWentStoresNoNoteOfItsOwn)
{
  struct TCase {
    const char* File;
    bool SaveBetween;  // the deletion saved before Heinrich gets his note
  } cases[] = {{"notizen.AAF", false}, {"notizen.DAT", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    std::vector<TRecord> records = {{1, "Muster", 600, "Alte Notiz von Gerda, lang genug für die Notizdatei"},
                                    {2, "Beispiel", 700, ""}};
    const std::string name = Home.File(c.File);
    WriteRecords(name, records);
    OpenName = name;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    ASSERT_NE(Window(), nullptr);
    TGrafForm* chart = F9(0);
    ASSERT_NE(chart, nullptr);
    TypeNotes(0, "Neue Notiz von Gerda, auch lang genug für die Notizdatei");
    Delete(0);
    if (c.SaveBetween) {
      Activate(Window());
      Main->Action("menSpeichern")->trigger();
    }
    TypeNotes(0, "Notiz von Heinrich, lang genug für die Notizdatei");

    Activate(chart);
    TOffer offer;
    RadixSpeichern(9 * 60, [&](TdlgHoroskopSpeichern* d) {
      EXPECT_TRUE(d->ckSaveNotiz->isChecked());
      AltF2(offer)(d);
    });
    EXPECT_TRUE(offer.Gone);
    const std::vector<TRecord> now = {{2, "Beispiel", 700, "Notiz von Heinrich, lang genug für die Notizdatei"},
                                      {3, "Muster", 9 * 60, ""}};
    EXPECT_EQ(Diff(*Window()->Datei(), now), "");
    EXPECT_EQ(NotesShown(1), "");
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    EXPECT_EQ(DiffOnDisk(name, now), "");
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
  }
}

// An exchange file saved on a full disk, and then "Öffnen" with "Ja" to its
// changes: each time one message names the file and the cause, and no file
// of the program's own; the window keeps the file and its changes.
TEST_F(ChartRecordTest, AFailedSaveOfAnExchangeFileIsToldOnce)
{
  const std::string name = Home.File("E.AAF");
  WriteRecords(name, {{1, "Erste", 60, "Notiz"}, {2, "Zweite", 120, ""}});
  const std::string saved = ReadBytes(name);
  OpenName = name;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  TypeNotes(1, "Eine neue Notiz");
  TakeMessages();
  const auto toldOnce = [&](const char* what) {
    const std::vector<std::string> told = TakeMessages();
    ASSERT_EQ(told.size(), 1u) << what;
    EXPECT_NE(told[0].find("E.AAF"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(NoSpaceText()), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find('~'), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("/."), std::string::npos) << told[0];
  };
  {
    TDiskFull full(0);
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    toldOnce("Speichern");
    OpenName = Home.File("nichts.DAT");
    Activate(Window());
    Dialogs->Answers = {mrYes};
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    Dialogs->Answers.clear();
    // The question, then the failure.
    ASSERT_FALSE(Dialogs->Messages.empty());
    Dialogs->Messages.erase(Dialogs->Messages.begin());
    toldOnce("Öffnen, Ja");
  }
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->Datei()->GetFileName(), name);
  EXPECT_EQ(Diff(*Window()->Datei(), {{1, "Erste", 60, "Notiz"}, {2, "Zweite", 120, "Eine neue Notiz"}}), "");
  EXPECT_EQ(ReadBytes(name), saved);
}

// "Speichern unter" in the same format writes the new file from what the
// window holds; when that fails, one message names the new file, none is
// made, and the window keeps its file with the change unsaved, which the
// disk does not have either.
TEST_F(ChartRecordTest, AFailedSameFormatSaveAsLeavesTheFileAndItsChangesAsTheyWere)
{
  const std::string name = Home.File("quelle.DAT");
  WriteRecords(name, {{1, "Erste", 60, ""}, {2, "Zweite", 120, ""}});
  OpenName = name;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  Delete(0);
  TakeMessages();
  SetSaveFaultHook([](TSaveStep step) { return step == svWriteTemp; });
  const std::string target = Home.File("ziel.DAT");
  SaveAsName = target;
  Activate(Window());
  Main->Action("menSpeichernunter")->trigger();
  QApplication::processEvents();
  SetSaveFaultHook(nullptr);
  const std::vector<std::string> told = TakeMessages();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("ziel.DAT"), std::string::npos) << told[0];
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("Datei : quelle.DAT[*]"));
  EXPECT_TRUE(Window()->isWindowModified());
  EXPECT_EQ(Diff(*Window()->Datei(), {{2, "Zweite", 120, ""}}), "");
  EXPECT_EQ(DiffOnDisk(name, {{1, "Erste", 60, ""}, {2, "Zweite", 120, ""}}), "");
}

// A save refused by the disk (the file's folder write-protected, the disk
// full): the changes stay in the window, more are stored into it, and
// "Speichern unter" elsewhere in the same format writes them all there. The
// window goes on with the new file, with nothing unsaved, and the file
// whose save was refused stays on the disk as it was saved.
TEST_F(ChartRecordTest, AfterARefusedSaveSpeichernUnterElsewhereWritesWhatTheWindowHolds)
{
  int ran = 0;
  for (const bool fullDisk : {false, true}) {
    for (const char* format : {"DAT", "AAF"}) {
      SCOPED_TRACE(std::string(fullDisk ? "full disk, " : "write-protected folder, ") + format);
      std::unique_ptr<TSmallDisk> disk;
      std::string folder = Home.File("stick");
      if (fullDisk) {
        disk = std::make_unique<TSmallDisk>(Home.Path());
        if (!disk->Mounted()) continue;
        folder = disk->Path();
      } else {
        QDir().mkpath(QString::fromStdString(folder));
        if (!dalvos_test::HoldFilePermissions(folder)) continue;
      }
      ++ran;
      const std::string source = folder + "/kunden." + format;
      const std::string target = Home.File(std::string("rettung.") + format);
      const std::vector<TRecord> saved = {
          {1, "Erste", 60, "Notiz der Ersten"}, {2, "Zweite", 120, ""}, {3, "Dritte", 180, ""}, {4, "Vierte", 240, ""}};
      WriteRecords(source, saved);
      ASSERT_FALSE(HasFatalFailure());
      OpenAnswering(source, mrNo);
      ASSERT_NE(Window(), nullptr);
      const auto storeOver = [&](int row, int minutes) {
        std::unique_ptr<THorBasis> h = TakeEntry(row);
        ASSERT_NE(h, nullptr);
        SetMinutes(*h, minutes);
        TOffer offer;
        SaveAction = AltF2(offer);
        Main->AskSaveHoroscope(*h, false);
        SaveAction = nullptr;
        EXPECT_EQ(offer.Position, std::to_string(row));
      };
      // Changes while the disk still takes them.
      storeOver(0, 600);
      Delete(2);
      const std::string bytes = ReadBytes(source);
      const std::string notes = ReadBytes(ChangeExtension(source, ".NTZ"));
      TakeMessages();

      if (fullDisk) ASSERT_TRUE(disk->Fill());
      else QFile::setPermissions(QString::fromStdString(folder), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
      Activate(Window());
      Main->Action("menSpeichern")->trigger();
      QApplication::processEvents();
      EXPECT_EQ(TakeMessages().size(), 1u) << "the refused save";
      // And after the refusal.
      storeOver(1, 700);
      std::unique_ptr<THorBasis> added = NewPerson("Fuenfte", 800);
      SaveAction = [](TdlgHoroskopSpeichern* d) { d->btYes->click(); };
      Activate(Window());
      Main->AskSaveHoroscope(*added, false);
      SaveAction = nullptr;
      const std::vector<TRecord> held = {
          {1, "Erste", 600, "Notiz der Ersten"}, {2, "Zweite", 700, ""}, {4, "Vierte", 240, ""}, {5, "Fuenfte", 800, ""}};
      ASSERT_EQ(Diff(*Window()->Datei(), held), "");

      SaveAsName = target;
      Activate(Window());
      Main->Action("menSpeichernunter")->trigger();
      QApplication::processEvents();
      EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
      EXPECT_EQ(DiffOnDisk(target, held), "");
      EXPECT_TRUE(SameHoroscopeFile(Window()->Datei()->GetFileName(), target)) << Window()->Datei()->GetFileName();
      EXPECT_EQ(Diff(*Window()->Datei(), held), "");
      EXPECT_FALSE(Window()->isWindowModified());
      EXPECT_EQ(ReadBytes(source), bytes);
      EXPECT_EQ(ReadBytes(ChangeExtension(source, ".NTZ")), notes);

      for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
      if (fullDisk) disk->Unfill();
      else QFile::setPermissions(QString::fromStdString(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      for (const char* name : {"rettung.DAT", "rettung.NTZ", "rettung.AAF"}) QFile::remove(QString::fromStdString(Home.File(name)));
    }
  }
  if (ran == 0) GTEST_SKIP() << "neither file permissions nor a small file system of its own hold here";
}

// F9 on a person whom the chart already shows from another file, with the
// same data to the minute: the chart is that file's person now. The notes
// page shows that file's note, "Horoskop sichern" offers the person's
// record there (not the current entry), and the store and a note typed for
// the chart reach that file alone.
TEST_F(ChartRecordTest, F9OnAnEqualPersonOfAnotherFileMakesTheChartThatFilesPerson)
{
  const std::string kunden = Home.File("kunden.DAT");
  const std::string zweit = Home.File("zweit.DAT");
  WriteRecords(kunden, {{1, "Berta", 300, ""}, {2, "Anna", 600, "Alte Notiz aus kunden"}, {3, "Carl", 900, ""}});
  WriteRecords(zweit, {{4, "Xaver", 100, ""}, {5, "Carl", 900, ""}, {6, "Anna", 600, "Notiz in zweit"}});
  ASSERT_FALSE(HasFatalFailure());
  const std::string kundenBytes = ReadBytes(kunden) + ReadBytes(ChangeExtension(kunden, ".NTZ"));
  OpenAnswering(kunden, mrNo);
  ASSERT_NE(F9(1), nullptr);
  ASSERT_EQ(Chart()->windowTitle(), QStringLiteral("Horoskop : Vorname Anna"));
  OpenAnswering(zweit, mrNo);
  ASSERT_NE(F9(2), nullptr);

  Activate(Chart());
  Main->ShowDetailsPage(dpNotizen);
  TTextForm* d = Details();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(NoteText(d->NotesMemo()->toPlainText().toStdString()), "Notiz in zweit");
  // Another entry is current now.
  Activate(Window());
  Window()->SetItemIndex(0);
  TOffer offer;
  Activate(Chart());
  RadixSpeichern(700, AltF2(offer));
  EXPECT_TRUE(offer.Asked);
  EXPECT_EQ(offer.Position, "2");
  EXPECT_FALSE(offer.Gone);

  Activate(Chart());
  Main->ShowDetailsPage(dpNotizen);
  d = Details();
  ASSERT_NE(d, nullptr);
  Activate(d);
  d->NotesMemo()->setPlainText(QStringLiteral("Neue Notiz für Anna"));
  d->NotesMemo()->document()->setModified(true);
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(DiffOnDisk(zweit, {{4, "Xaver", 100, ""}, {5, "Carl", 900, ""}, {6, "Anna", 700, "Neue Notiz für Anna"}}),
            "");
  EXPECT_EQ(ReadBytes(kunden) + ReadBytes(ChangeExtension(kunden, ".NTZ")), kundenBytes);
  EXPECT_EQ(Notices(), std::vector<std::string>{});
}

// A transit and a solar return made from a person whose notes run over two
// lines (the first longer than a record's short note), stored with
// "Speichern" and "Sichern" into the open file: with "angehängte Notiz
// mitsichern" the new record carries the person's whole notes, in the window
// and on the disk after "Speichern" (in a data file as a note of its own,
// which the person's record does not share); without it, none at all.
TEST_F(ChartRecordTest, ADerivedChartStoredFromAPersonCarriesHerWholeNotesOrNone)
{
  const std::string note = "Geburt nach langer Wehenzeit im Krankenhaus, laut Angabe der Mutter\n"
                           "zweite Zeile: Zwilling, der Bruder kam zehn Minuten später";
  // The notes as the user reads them, whatever line ends the file keeps.
  const auto lines = [](std::string text) {
    text = NoteText(text);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  };
  struct TCase {
    const char* File;
    const char* Command;
    int Kind;
    bool KeepNotes;
  } cases[] = {{"abgeleitet.DAT", "menTransit", hkTransit, true},
               {"abgeleitet.AAF", "menTransit", hkTransit, true},
               {"solar.DAT", "menSolar", hkSolar, true},
               {"solar.AAF", "menSolar", hkSolar, true},
               {"ohne.DAT", "menTransit", hkTransit, false},
               {"ohne.AAF", "menSolar", hkSolar, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Command);
    const std::string name = Home.File(c.File);
    WriteRecords(name, {{1, "Muster", 600, ""}, {2, "Beispiel", 700, ""}});
    OpenName = name;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    ASSERT_NE(Window(), nullptr);
    ASSERT_EQ(Window()->Datei()->GetFileName(), name);
    TypeNotes(0, note);
    ASSERT_EQ(lines(NotesShown(0)), note);

    Activate(Window());
    Window()->SetItemIndex(0);
    Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      d->btSpeichernClick();
      return d->result();
    };
    bool asked = false;
    SaveAction = [&](TdlgHoroskopSpeichern* d) {
      asked = true;
      EXPECT_TRUE(d->ckSaveNotiz->isEnabled());
      if (d->ckSaveNotiz->isChecked() != c.KeepNotes) QTest::mouseClick(d->ckSaveNotiz, Qt::LeftButton);
      EXPECT_TRUE(d->rbAppend->isChecked());
      QTest::mouseClick(d->btYes, Qt::LeftButton);
    };
    Main->Action(c.Command)->trigger();
    QApplication::processEvents();
    SaveAction = nullptr;
    EXPECT_TRUE(asked);

    const std::string expected = c.KeepNotes ? note : "";
    const auto check = [&](CHorDatei& f, const char* where) {
      SCOPED_TRACE(where);
      ASSERT_EQ(f.Count(), 3);
      EXPECT_EQ(f.GetFullName(2), "Vorname Muster");
      std::unique_ptr<THorBasis> derived = f.GetHoroscope(2);
      ASSERT_NE(derived, nullptr);
      EXPECT_EQ(derived->GetKind(), c.Kind);
      std::string memo;
      f.LoadNotes(2, memo);
      EXPECT_EQ(lines(memo), expected);
      f.LoadNotes(0, memo);
      EXPECT_EQ(lines(memo), note) << "the person's own notes";
      std::unique_ptr<THorBasis> person = f.GetHoroscope(0);
      if (c.KeepNotes && dynamic_cast<CDatDatei*>(&f)) {
        EXPECT_NE(derived->NoteNumber, 0);
        EXPECT_NE(derived->NoteNumber, person->NoteNumber) << "a note of its own";
      }
      THorBasis0::SetStoredSafe(derived.get(), 1);
      THorBasis0::SetStoredSafe(person.get(), 1);
    };
    check(*Window()->Datei(), "in the window");
    EXPECT_EQ(lines(NotesShown(2)), expected) << "Texte -> Notizen";
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
    std::unique_ptr<CHorDatei> disk = OpenHorDatei(name, omReadOnly);
    ASSERT_NE(disk, nullptr);
    check(*disk, "on the disk");
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    disk.reset();
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    QApplication::processEvents();
  }
}

// Records whose outer planets the shipped ephemeris files do not reach (1
// January 200 BC, 1 January 1500, 14 April 1452), each stored with another
// time through "Horoskop -> Radix..." and saved, then saved as an exchange
// file and stored and saved there once more: the record is there with its
// new time every time, the values that cannot be computed left out.
TEST_F(ChartRecordTest, ARecordBeyondTheEphemerisFilesIsStoredAndSaved)
{
  struct TCase {
    int Year, Month, Day;
  } cases[] = {{-200, 1, 1}, {1500, 1, 1}, {1452, 4, 14}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Day) + "." + std::to_string(c.Month) + "." + std::to_string(c.Year));
    std::vector<TPerson> people = {{"Anna", "Frueh"}, {"Bert", "Spaet"}};
    people[0].Year = c.Year;
    people[0].Month = c.Month;
    people[0].Day = c.Day;
    const std::string name = MakeDat("frueh.DAT", people);
    const std::string exchange = Home.File("frueh.AAF");
    QFile::remove(QString::fromStdString(exchange));
    TEditForm* w = OpenWindow(name);
    ASSERT_NE(w, nullptr);
    int minutes = 9 * 60 + 15;
    for (const std::string& file : {name, exchange}) {
      SCOPED_TRACE(file);
      Activate(Window());
      Window()->SetItemIndex(0);
      TOffer offer;
      RadixSpeichern(minutes, AltF2(offer));
      EXPECT_TRUE(offer.Asked);
      EXPECT_EQ(offer.Position, "0");
      EXPECT_EQ(Notices(), std::vector<std::string>{});
      EXPECT_EQ(LocalMinutes(*Window()->Datei(), 0), minutes);
      Activate(Window());
      Main->Action("menSpeichern")->trigger();
      std::unique_ptr<CHorDatei> f = OpenHorDatei(file, omReadOnly);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(Names(*f), (std::vector<std::string>{"Anna Frueh", "Bert Spaet"}));
      EXPECT_EQ(LocalMinutes(*f, 0), minutes);
      EXPECT_EQ(Notices(), std::vector<std::string>{});
      if (file == exchange) break;
      // "Speichern unter" the exchange file.
      SaveAsName = exchange;
      Activate(Window());
      Main->Action("menSpeichernunter")->trigger();
      QApplication::processEvents();
      EXPECT_EQ(Notices(), std::vector<std::string>{});
      ASSERT_EQ(Window()->windowTitle(), QStringLiteral("Datei : frueh.AAF[*]"));
      minutes = 17 * 60 + 40;
    }
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
  }
}

}  // namespace
