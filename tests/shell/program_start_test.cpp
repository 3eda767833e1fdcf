// The program's start and end: the main window's create handler and the
// settings it follows, the start-up job, the close query, the order of the
// end, and the main block with its splash and start-up dialogs.
#include "main_form_fixture.h"

#include "disk_full.h"

#include "core/exceptions.h"
#include "core/ini_file.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/ui/mru_file_list.h"
#include "shell/program_run.h"
#include "shell/splash.h"
#include "shell/status_bar.h"
#include "shell/tool_bar.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <fstream>
#include <map>

namespace {

// Spelled out by hand instead of being asked from DataFilePath, so a changed location in the
// program shows as a failure in the tests that use this path.
std::string MainIniPath(const TempHome& home) { return home.Path() + "/config/DALVOS/DALVOS.ini"; }

// Call it between the lives of two main windows: the later one reads the value when it is made.
void WriteMainIni(const TempHome& home, const std::string& section, const std::string& key, const std::string& value)
{
  TIniFile ini(MainIniPath(home));
  ini.WriteString(section, key, value);
}

// A main window whose file commands are recorded; opening a file opens a
// stand-in file window.
class TRecordingMainForm : public TMainForm {
public:
  // File name and position of each call, in the order the calls came.
  std::vector<std::pair<std::string, int>> Opened;
  int OpenDialogs = 0;
  // Records the call and then adds a real child window. The start-up job needs that child: where
  // none is there afterwards it goes on to the Open command, and OpenDialogs would no longer be 0.
  void OpenHoroscopeFile(const std::string& fileName, int position) override
  {
    Opened.emplace_back(fileName, position);
    auto* w = new TFakeFile;
    // The MDI area takes ownership here, so the plain new needs no delete.
    MdiArea()->addSubWindow(w);
    w->show();
    w->Open(fileName);
  }
  void Open1Click() override { ++OpenDialogs; }
};

}  // namespace

TEST_F(MainFormTest, ShownWindowHidesExactlyTheItemsNotInUse)
{
  const std::vector<std::string> hidden = {"menProgressionsliste", "menTextausHoroskopdatei", "menEphemeride",
                                           "menAchsenKontakte", "menPrimaerliste", "MakeHtm1", "WebListe1",
                                           "menExportLeer", "menExportXml"};
  for (const std::string& name : hidden)
    EXPECT_FALSE(Main->Action(QString::fromStdString(name))->isVisible()) << name;
  for (const char* name : {"menBeenden", "menSolar", "menAnschlu", "menHoroskop"})
    EXPECT_TRUE(Main->Action(name)->isVisible()) << name;
  EXPECT_EQ(Main->windowTitle(), "DALVOS");
  // The recent files follow the separator N1 of the file menu.
  EXPECT_EQ(Main->RecentFiles()->Maximum(), 4);
  Main->RecentFiles()->AddFile(Home.File("Klienten.DAT"));
  QStringList items;
  // Separators are left out of the texts; the place of N1 is checked by its index below.
  for (QAction* a : Main->FileMenu()->actions())
    if (!a->isSeparator()) items << a->text();
  EXPECT_EQ(items, (QStringList{"&Neu", "&Öffnen... ", "&Speichern", "Speichern &unter...", "&Löschen...", "&Export",
                                "&1 Klienten.DAT", "&Beenden"}));
  const QList<QAction*> actions = Main->FileMenu()->actions();
  // actions() counts hidden entries and separators too. The six entries from "&Neu" to "&Export"
  // take the indexes 0 to 5, so N1 has 6 and the recent files come after it.
  EXPECT_EQ(actions.indexOf(Main->Action("N1")), 6);
  EXPECT_EQ(Main->RecentFiles()->AutoSaveName, DataFilePath(kMainIniFileId));
}

TEST_F(MainFormTest, HelpShowsThatNoHelpFileIsInstalled)
{
  Main->ToolPanel()->sbHelp->click();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Es ist keine Hilfedatei installiert.");
}

TEST_F(MainFormTest, LackOfMemoryStopsWithItsMessage)
{
  EXPECT_TRUE(Main->HasEnoughMemory());
  // The call returns to its caller, so the message it left can be read in the same test.
  Main->OutOfMemoryStop();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Der Programmlauf wird abgebrochen wegen zu wenig Speicher");
  EXPECT_EQ(Dialogs->Messages[0].Type, mtError);
}

TEST_F(MainFormTest, CancelledCloseQueryKeepsEveryWindowAndTheSettingsFile)
{
  // On a slow run the first tick's start-up job would open the last file
  // (and, beside its chart, a details window) while the windows are counted.
  const int32_t word = Main->TimerJobs().JobWord();
  // A negative job word carries its job bits in the absolute value, so the bit is cleared in -word
  // and the sign put back. A word of -tjStartUp becomes -(tjStartUp & ~tjStartUp), which is 0.
  // Clearing the bit in the negative number itself would work on its two's complement and leave
  // other jobs behind.
  Main->TimerJobs().SetJobWord(word < 0 ? -(-word & ~tjStartUp) : word & ~tjStartUp);
  TFakeFile* file = FileWindowWith({"Erste"});
  // A changed file without a name of its own gives the close query something to ask about.
  file->File->SetNamed(false);
  file->Changed = true;
  auto* chart = Add<TFakeChart>();
  auto* details = Add<TFakeDetails>();
  const std::string before = ReadBytes(MainIniPath(Home));
  // The single answer is for the file window's question; Cancel there must stop the whole close
  // before any window goes or a setting is written.
  Dialogs->Answers = {mrCancel};
  EXPECT_FALSE(Main->close());
  EXPECT_EQ(file->CloseQueries, 1);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  // The file, the chart and the details window: none was freed before the answer came.
  EXPECT_EQ(Main->ChildList().size(), 3);
  EXPECT_TRUE(Main->isVisible());
  EXPECT_EQ(ReadBytes(MainIniPath(Home)), before);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckChart), chart);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckDetails), details);
}

// Runs the end in its two stages. close() settles the file window alone, and only the destruction
// of the main window lets the remaining horoscopes go, each with its own question.
TEST_F(MainFormTest, CloseQueryFreesOnlyTheFileWindowAndTheEndAsksForEachUnsavedHoroscopeOnce)
{
  // Set to false first, so that the true found after close() can only come from the close query.
  Main->Settings()->Main.Windows.DetailsWithChart = false;
  TFakeFile* file = FileWindowWith({"Erste"});
  file->Changed = true;
  auto* chart = Add<TFakeChart>();
  chart->Slots[0] = Person("Anna", "Innen", false);
  chart->Slots[1] = Person("Bert", "Aussen", false);
  // Already stored, so Carl must be missing from the list of questions at the end.
  chart->Slots[2] = Person("Carl", "Gespeichert", true);
  auto* details = Add<TFakeDetails>();
  details->H = Person("Dora", "Details", false);
  // The pair memory belongs to the main window and not to a child window; its unsaved horoscope
  // has to be asked for as well.
  Main->HandOver().Store(gsPairA, Person("Emil", "Paarspeicher", false));
  Activate(file);

  Dialogs->Answers = {mrNo};
  EXPECT_TRUE(Main->close());
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckFile), nullptr);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckChart), chart) << "the chart outlives the close query";
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckDetails), details);
  EXPECT_TRUE(Main->Settings()->Main.Windows.DetailsWithChart) << "details were open beside the file";
  // Chart, details and pair memory still hold their horoscopes, so no question may have come yet.
  EXPECT_TRUE(SaveLog.Asked.empty());

  // Destroying the main window lets go of everything that outlived the close query, and the
  // questions are asked during this call.
  Main.reset();
  std::vector<std::string> asked = SaveLog.Asked;
  // Sorted because the order in which the owners go is not part of the rule; a name asked for
  // twice would still show as an extra entry.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"Anna Innen", "Bert Aussen", "Dora Details", "Emil Paarspeicher"}));
  // The end can no longer be called off at this point, so Cancel must not be among the answers.
  for (bool offered : SaveLog.CancelOffered) EXPECT_FALSE(offered);

  // The next start reopens the details window with the first file.
  Main = std::make_unique<TMainForm>();
  // Read by a new main window, so the value has gone through the settings file and is not merely
  // left in memory.
  EXPECT_TRUE(Main->Settings()->Main.Windows.DetailsWithChart);
}

TEST_F(MainFormTest, WithoutFileWindowTheDetailsSettingStaysButOpenDetailsSetItAtTheEnd)
{
  Main->Settings()->Main.Windows.DetailsWithChart = false;
  Add<TFakeChart>();
  // With a chart but no file window the close query has no reason to touch the setting, and the
  // false survives the restart below.
  EXPECT_TRUE(Main->close());
  EXPECT_FALSE(Main->Settings()->Main.Windows.DetailsWithChart);
  Main.reset();
  Main = std::make_unique<TMainForm>();
  EXPECT_FALSE(Main->Settings()->Main.Windows.DetailsWithChart);
  Main->Settings()->Main.Windows.DetailsWithChart = false;
  Add<TFakeDetails>();
  // Destroyed without close(): the open details window alone must turn the setting on while the
  // main window ends.
  Main.reset();
  Main = std::make_unique<TMainForm>();
  EXPECT_TRUE(Main->Settings()->Main.Windows.DetailsWithChart);
}

TEST_F(MainFormTest, SaveQuestionStoresOnYesAndCancelLeavesTheHoroscopeUnsaved)
{
  TFakeFile* file = FileWindowWith({"Erste", "Zweite"});
  file->Index = 1;
  auto h = Person("Neu", "Horoskop", false);

  SaveLog.Answer = mrYes;
  SaveLog.FileName = file->File->GetFileName();
  // With -1 the horoscope is added at the end: the file grows from 2 to 3 entries and the new one
  // stands at index 2.
  SaveLog.Position = -1;
  // The second argument says whether the question offers Cancel.
  Main->AskSaveHoroscope(*h, false);
  EXPECT_EQ(file->File->Count(), 3);
  EXPECT_EQ(file->File->GetName(2), "Horoskop");
  // The window that shows the file is told once to read its list again, as an entry was added
  // behind its back.
  EXPECT_EQ(file->Resets, 1);
  EXPECT_EQ(SaveLog.FileWindows.back(), file);
  EXPECT_TRUE(h->IsStored());

  auto other = Person("Noch", "Eins", false);
  SaveLog.Answer = mrCancel;
  // Cancel reaches the caller as an exception, so whatever was about to replace or drop the
  // horoscope stops there.
  EXPECT_THROW(Main->AskSaveHoroscope(*other, true), ESaveHorCancel);
  EXPECT_FALSE(other->IsStored()) << "asked again when its window really goes";
  EXPECT_TRUE(SaveLog.CancelOffered.back());
  // Without Cancel offered the answer counts as No.
  Main->AskSaveHoroscope(*other, false);
  // The No marks the horoscope as settled although nothing was written, as the count of 3 below
  // shows; otherwise its owner would ask again on letting it go.
  EXPECT_TRUE(other->IsStored());
  EXPECT_EQ(file->File->Count(), 3);
}

TEST_F(MainFormTest, WithoutAChartWindowFactoryTheChartCommandFindsNoWindowAndDoesNothingMore)
{
  // The chart subsystem registers its window at start; this case runs without it.
  ChartWindowFactory() = nullptr;
  // The horoscope is handed over by unique_ptr. With no window to take it, it ends inside this
  // call, and being unsaved it is asked for on the way.
  Main->ShowChartWindow(Person("Anna", "Ungespeichert", false), nullptr);
  EXPECT_TRUE(Main->ChildList().isEmpty());
  EXPECT_EQ(SaveLog.Asked, std::vector<std::string>{"Anna Ungespeichert"}) << "the horoscope goes as an owner lets it go";

  // With a factory a window is made, and the next call reuses it.
  int made = 0;
  // The lambda refers to the local counter, so the factory must be emptied again before this test
  // ends.
  ChartWindowFactory() = [&](QMdiArea& area, std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer) {
    ++made;
    auto* w = new TFakeChart;
    w->Slots[0] = std::move(inner);
    w->Slots[1] = std::move(outer);
    area.addSubWindow(w);
    w->show();
    return w;
  };
  Main->ShowChartWindow(Person("Anna", "Eins"), nullptr);
  // Puts another window in front of the chart. The search with fcActiveOnly further down then
  // succeeds only if the second call has activated the chart again.
  Add<TFakeDetails>();
  Main->ShowChartWindow(Person("Bert", "Zwei"), Person("Carl", "Drei"));
  ChartWindowFactory() = nullptr;
  EXPECT_EQ(made, 1);
  auto* chart = dynamic_cast<TFakeChart*>(Main->FindChildWindow(fcActiveOnly, ckChart));
  ASSERT_NE(chart, nullptr) << "brought to the front";
  EXPECT_EQ(chart->Slots[0]->GetNachname(), "Zwei");
  EXPECT_EQ(chart->Slots[1]->GetNachname(), "Drei");
  EXPECT_EQ(chart->Draws, 1);
}

TEST_F(MainFormTest, DetailsWindowTakesTheEntryWithItsNotesOrACopyWithoutStrayNotes)
{
  // Without a details subsystem no window can be made.
  const TDetailsWindowFactory installed = DetailsWindowFactory();
  DetailsWindowFactory() = nullptr;
  ASSERT_EQ(Main->ShowDetailsPage(4), nullptr) << "no details window can be made";
  DetailsWindowFactory() = installed;
  // The page is remembered even though no window could be made to show it.
  EXPECT_EQ(Main->Settings()->Main.Windows.DetailsPage, 4);
  auto* details = Add<TFakeDetails>();
  TFakeFile* file = FileWindowWith({"Erste", "Zweite"});
  file->Index = 1;
  auto stored = Person("Anna", "Zweite");
  stored->SetNotiz("kurz");
  // The record at index 1 is replaced first and its notes stored afterwards, so that entry and
  // notes belong to the same person.
  file->File->Replace(*stored, 1);
  file->File->StoreNotes(1, "Notiz der Zweiten", nullptr);

  EXPECT_EQ(Main->ShowDetailsPage(2), details);
  EXPECT_EQ(details->Page, 2);
  ASSERT_NE(details->H, nullptr);
  EXPECT_EQ(details->H->GetNachname(), "Zweite");
  EXPECT_NE(details->Notes.find("Notiz der Zweiten"), std::string::npos) << details->Notes;
  EXPECT_FALSE(details->NotesModified);

  auto* chart = Add<TFakeChart>();
  chart->Slots[0] = Person("Bert", "Ohne Notizen");
  Activate(chart);
  // The chart is now the window in front, so its horoscope replaces the one taken from the file.
  Main->ShowDetailsWindow();
  EXPECT_EQ(details->H->GetNachname(), "Ohne Notizen");
  EXPECT_NE(details->H.get(), chart->Slots[0].get()) << "a copy";
  EXPECT_EQ(details->Notes, "") << "no notes of the entry before";
}

TEST_F(MainFormTest, PairWindowTakesAChartsTwoHoroscopesOrThePairMemories)
{
  // The real pair window is set aside; this test brings a fake one.
  const TPairWindowFactory installed = PairWindowFactory();
  PairWindowFactory() = nullptr;
  // Neither a chart nor a filled pair memory is there, so there are no two horoscopes to compare.
  EXPECT_EQ(Main->ShowPairWindow(0), nullptr) << "no pair";
  Main->HandOver().Store(gsPairA, Person("Anna", "A"));
  Main->HandOver().Store(gsPairB, Person("Bert", "B"));
  EXPECT_EQ(Main->ShowPairWindow(0), nullptr) << "no pair window can be made yet";

  // Keeps what the main window hands over, so the test can look at both horoscopes and the page.
  class TFakePair : public TFakeWindow<IPairWindow> {
  public:
    std::unique_ptr<THorBasis> A, B;
    // Stays -1 until ShowPage is called.
    int Page = -1;
    THorBasis* HoroscopeA() override { return A.get(); }
    THorBasis* HoroscopeB() override { return B.get(); }
    void SetHoroskopA(std::unique_ptr<THorBasis> h) override { A = std::move(h); }
    void SetHoroskopB(std::unique_ptr<THorBasis> h) override { B = std::move(h); }
    void ShowPage(int page) override { Page = page; }
    void ApplyPlanetSelection() override {}
    void UpdateAspectPage() override {}
  };
  int firstPage = -1;
  PairWindowFactory() = [&](QMdiArea& area, int page) {
    firstPage = page;
    auto* w = new TFakePair;
    area.addSubWindow(w);
    w->show();
    return w;
  };
  auto* pair = dynamic_cast<TFakePair*>(Main->ShowPairWindow(1));
  ASSERT_NE(pair, nullptr);
  // The page goes to the factory and also to ShowPage, so a new window is treated like one that is
  // already open.
  EXPECT_EQ(firstPage, 1);
  EXPECT_EQ(pair->Page, 1);
  EXPECT_EQ(pair->A->GetNachname(), "A");
  // The window gets a copy; the pair memory keeps its own horoscope for later use.
  EXPECT_NE(pair->A.get(), Main->HandOver().Get(gsPairA));

  auto* chart = Add<TFakeChart>();
  chart->Slots[0] = Person("Carl", "Innen");
  // The chart in front decides: its empty second slot gives no pair, although both pair memories
  // are still filled.
  EXPECT_EQ(Main->ShowPairWindow(0), nullptr) << "a chart with one horoscope gives no pair";
  Activate(chart);
  chart->Slots[1] = Person("Dora", "Aussen");
  EXPECT_EQ(Main->ShowPairWindow(0), pair);
  EXPECT_EQ(pair->A->GetNachname(), "Innen");
  EXPECT_EQ(pair->B->GetNachname(), "Aussen");
  // The factory is global and its lambda refers to the local firstPage, so the real one has to be
  // back before the test returns.
  PairWindowFactory() = installed;
}

// Has no ready main window, unlike MainFormTest: each test sets arguments and settings first and
// then makes its own. Those windows are locals of the test body, so they end while the home folder
// and the dialog scope are still there.
class StartSettingsTest : public ::testing::Test {
protected:
  // Program arguments are global. They are cleared before and after, so that no test sees those of
  // another.
  StartSettingsTest() { SetProgramArguments({}); }
  ~StartSettingsTest() override { SetProgramArguments({}); }
  TempHome Home;
  TScriptedDialogScope Dialogs;
};

TEST_F(StartSettingsTest, ToolBarClockAndReopenFollowTheSettingsAndKeepThem)
{
  {
    // The block ends this window before the settings file is edited; a window still alive could
    // write its own values over the edit at its end.
    TMainForm first;
    EXPECT_TRUE(first.Action("menAnschlu")->isChecked()) << "reopening is on by default";
    EXPECT_TRUE(first.Settings()->Main.Windows.ReopenLastFile);
    EXPECT_TRUE(first.Action("menFunktionsleiste")->isChecked());
    EXPECT_FALSE(first.ToolPanel()->isHidden());
    EXPECT_GT(first.StatusPanel()->ClockWidth(), 0) << "the clock is drawn while the window is made";
  }
  WriteMainIni(Home, "Fenster", "Funktionsleiste", "0");
  WriteMainIni(Home, "Fenster", "AutoDateiÖffnen", "0");
  WriteMainIni(Home, "Uhrparameter", "StatuszeilenUhr", "0");
  {
    TMainForm second;
    EXPECT_FALSE(second.Action("menFunktionsleiste")->isChecked());
    EXPECT_TRUE(second.ToolPanel()->isHidden());
    EXPECT_FALSE(second.Settings()->Main.Windows.ToolBar);
    EXPECT_FALSE(second.Action("menAnschlu")->isChecked());
    EXPECT_FALSE(second.Settings()->Main.Windows.ReopenLastFile);
    EXPECT_EQ(second.StatusPanel()->ClockWidth(), 0);
    // A fresh main window has just the start-up job pending, held as a negative word.
    EXPECT_EQ(second.TimerJobs().JobWord(), -tjStartUp);
    EXPECT_EQ(second.Timer().interval(), 300);
  }
  // Reads what the second window left behind, which shows that following a setting that is off
  // does not write the default back.
  TMainForm third;
  EXPECT_FALSE(third.Settings()->Main.Windows.ToolBar) << "the setting stays off";
  EXPECT_TRUE(third.ToolPanel()->isHidden());
}

// Every file below a folder, by its path, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
  std::map<std::string, std::string> files;
  // QDir::Hidden matters: the scratch file of a settings save begins with a dot, and one left
  // behind would otherwise go unnoticed in the comparison.
  QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const std::string path = it.next().toStdString();
    files[path] = ReadBytes(path);
  }
  return files;
}

// Quitting on a full disk: every settings file stays as it was byte for byte
// (no empty main settings file), the user hears why, and the next start reads
// the settings as they were.
TEST_F(StartSettingsTest, QuittingOnAFullDiskKeepsEverySettingsFileAndSaysSo)
{
  { TMainForm first; }
  const std::string mainIni = MainIniPath(Home);
  // The room in bytes, from a write that fails at once to one that fails far into the file. Each
  // value must stay below the size of the main settings file, which the assertion on 4096 makes
  // sure of.
  for (const int64_t room : {int64_t{0}, int64_t{17}, int64_t{339}, int64_t{4096}}) {
    SCOPED_TRACE(room);
    const std::map<std::string, std::string> before = FilesBelow(Home.Path());
    ASSERT_GT(before.at(mainIni).size(), 4096u);
    Dialogs->Messages.clear();
    {
      // Held by pointer because it must end while the disk is still full. The disk object is
      // declared later and would go first at the end of the block, so reset() is called by hand
      // before that.
      auto second = std::make_unique<TMainForm>();
      // A setting changed in this run, to be written at the end.
      second->Settings()->Main.Windows.ToolBar = false;
      TDiskFull disk(room);
      second->Action("menBeenden")->trigger();
      second.reset();
    }
    // Compared with == inside EXPECT_TRUE, so that a failure does not print the contents of every
    // file. The maps also differ if a file was added or is gone.
    EXPECT_TRUE(FilesBelow(Home.Path()) == before);
    ASSERT_FALSE(Dialogs->Messages.empty());
    // Other messages may come along, so one of them has to name the main settings file while all
    // must be errors.
    bool told = false;
    for (const TMessageLayout& m : Dialogs->Messages) {
      told = told || m.Message == "Die Einstellungen konnten nicht gespeichert werden:\n" + mainIni + "\n" + NoSpaceText();
      EXPECT_EQ(m.Type, mtError) << m.Message;
    }
    EXPECT_TRUE(told) << Dialogs->Messages[0].Message;
    TMainForm third;
    EXPECT_TRUE(third.Settings()->Main.Windows.ToolBar) << "as it was";
  }
}

// A settings save that a crash stopped left its scratch file beside the
// main settings: the next start of the program removes it, and the settings
// read as they were.
TEST_F(StartSettingsTest, StartRemovesTheScratchFileOfAStoppedSettingsSave)
{
  { TMainForm first; }
  const std::string mainIni = MainIniPath(Home);
  const std::string settings = ReadBytes(mainIni);
  const QFileInfo ini(QString::fromStdString(mainIni));
  // Beside DALVOS.ini this gives ".DALVOS.ini.~q7Rt2B": a dot, the full file name, then ".~" and
  // six characters.
  const QString scratch = ini.path() + "/." + ini.fileName() + ".~q7Rt2B";
  {
    QFile left(scratch);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    // Only half of the settings, as a stopped write leaves them. If the start took this file for
    // the real one, the byte comparison below would fail.
    left.write(QByteArray::fromStdString(settings.substr(0, settings.size() / 2)));
  }
  TMainForm second;
  EXPECT_FALSE(QFileInfo::exists(scratch));
  EXPECT_EQ(ReadBytes(mainIni), settings);
  EXPECT_TRUE(Dialogs->Messages.empty());
}

TEST_F(StartSettingsTest, StartUpJobOpensTheArgumentOrTheLastFileElseAsksForOne)
{
  const std::string named = Home.File("Klienten.dat");
  const std::string last = Home.File("Letzte.DAT");
  // Both files have to exist on the disk, since the start-up job passes over a path it cannot
  // find.
  for (const std::string& path : {named, last}) {
    auto file = OpenHorDatei(path, 1);
    ASSERT_NE(file, nullptr);
  }
  {
    // The option and the missing file are passed over, and the first argument that names an
    // existing file is opened.
    SetProgramArguments({"--no-splash", Home.File("fehlt.DAT"), named});
    TRecordingMainForm main;
    main.Settings()->Main.Windows.LastFile = last;
    // Behind the splash the frame has no size yet: the job waits for it.
    main.Timer1Timer();
    EXPECT_TRUE(main.Opened.empty());
    EXPECT_EQ(main.OpenDialogs, 0);
    // The word is negated before the test of the bit, as the jobs stand in its absolute value; the
    // start-up job is still pending.
    EXPECT_NE(-main.TimerJobs().JobWord() & tjStartUp, 0);
    main.show();
    main.Timer1Timer();
    ASSERT_EQ(main.Opened.size(), 1u);
    // The argument wins over the last file and opens at position 0; a remembered position belongs
    // to the last file only.
    EXPECT_EQ(main.Opened[0], std::make_pair(named, 0));
    EXPECT_EQ(main.OpenDialogs, 0);
    main.Timer1Timer();
    EXPECT_EQ(main.Opened.size(), 1u) << "the start-up job runs once";
  }
  {
    SetProgramArguments({});
    TRecordingMainForm main;
    main.Settings()->Main.Windows.LastFile = last;
    main.Settings()->Main.Windows.LastFilePosition = 7;
    main.show();
    main.Timer1Timer();
    ASSERT_EQ(main.Opened.size(), 1u);
    // Without an argument the last file comes with its stored position, 7, handed on unchanged.
    EXPECT_EQ(main.Opened[0], std::make_pair(last, 7));
  }
  {
    TRecordingMainForm main;
    // This path was never created, and the arguments are still empty from the block before, so
    // nothing is left to open.
    main.Settings()->Main.Windows.LastFile = Home.File("weg.DAT");
    main.show();
    main.Timer1Timer();
    EXPECT_TRUE(main.Opened.empty());
    EXPECT_EQ(main.OpenDialogs, 1) << "no child window: the Open command follows";
  }
}

TEST(ProgramRun, StartFormsFollowTheMainWindowAndGoBeforeItInReverse)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({"--no-splash"});
  std::vector<std::string> events;
  class TForm : public QWidget {
  public:
    TForm(std::vector<std::string>& events, std::string name) : Events_(events), Name_(std::move(name))
    {
      Events_.push_back("+" + Name_);
    }
    // Parameter() is asked during the destruction: the suffix appears only if the settings are
    // still there when the form goes.
    ~TForm() override { Events_.push_back("-" + Name_ + (Parameter() ? " with settings" : "")); }

  private:
    std::vector<std::string>& Events_;
    std::string Name_;
  };
  const char* names[] = {"Planetenauswahl", "Eingabe", "AspektOrben", "GetInteger"};
  // f is captured by value because the loop changes it; events and names are captured by reference
  // and must outlive every call of the factories.
  for (int f = 0; f < sfCount; ++f)
    StartFormFactory(static_cast<TStartForm>(f)) = [&, f](TMainForm& main) {
      events.push_back(main.Settings() ? "main" : "no main");
      return std::make_unique<TForm>(events, names[f]);
    };
  {
    const TStartOptions options = StartOptionsFrom(ProgramArguments());
    EXPECT_FALSE(options.Splash);
    TProgramRun run(options);
    EXPECT_EQ(ProgramRun(), &run);
    EXPECT_FALSE(StartupScreenActive) << "no splash: the flag goes at once";
    run.ShowMainWindow();
    EXPECT_TRUE(run.MainForm().isVisible());
    EXPECT_NE(run.StartForm(sfDataEntry), nullptr);
  }
  // The factories are global and refer to locals of this test, so they are emptied before those
  // go.
  for (int f = 0; f < sfCount; ++f) StartFormFactory(static_cast<TStartForm>(f)) = nullptr;
  // The forms are made in the order of their enum values, 0 to 3, each with the main window's
  // settings already loaded, and destroyed from 3 back to 0.
  EXPECT_EQ(events, (std::vector<std::string>{"main", "+Planetenauswahl", "main", "+Eingabe", "main",
                                              "+AspektOrben", "main", "+GetInteger", "-GetInteger with settings",
                                              "-AspektOrben with settings", "-Eingabe with settings",
                                              "-Planetenauswahl with settings"}));
  EXPECT_EQ(ProgramRun(), nullptr);
  SetProgramArguments({});
}

TEST(ProgramRun, SplashStaysThreeSecondsAlsoWhenAStartFormFails)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({});
  // The start forms are made in the constructor of TProgramRun, so this exception leaves the
  // constructor and no run object ever exists.
  StartFormFactory(sfAspectOrbs) = [](TMainForm&) -> std::unique_ptr<QWidget> {
    throw std::runtime_error("Aspektorben");
  };
  // Started before the splash can appear, so the measured time covers its whole stay.
  QElapsedTimer clock;
  clock.start();
  // A QPointer turns null when the splash is deleted, which is how the wait below learns of its
  // end.
  QPointer<TSplash> splash;
  EXPECT_THROW(
      {
        TProgramRun run(TStartOptions{});
        (void)run;
      },
      std::runtime_error);
  StartFormFactory(sfAspectOrbs) = nullptr;
  splash = TSplash::Active();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->Label1->text(), "DALVOS");
  EXPECT_TRUE(StartupScreenActive);
  // qWaitFor keeps the event loop running, which the splash needs in order to close itself; 6000
  // ms leaves a slow machine time beyond the three seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 6000));
  EXPECT_GT(clock.elapsed(), 3000);
  EXPECT_FALSE(StartupScreenActive);

  // A normal start shows the main window once the splash has gone.
  clock.restart();
  {
    TProgramRun run(TStartOptions{});
    run.ShowMainWindow();
    // ShowMainWindow returns at once while the splash stands; the window appears later, from the
    // event loop.
    EXPECT_FALSE(run.MainForm().isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.MainForm().isVisible(); }, 6000));
    EXPECT_GT(clock.elapsed(), 3000);
    EXPECT_EQ(TSplash::Active(), nullptr);
  }
}
