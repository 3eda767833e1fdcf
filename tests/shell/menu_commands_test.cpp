// The main menu: its tree and start states, and the commands that compute,
// show and list horoscopes, driven through stand-ins of the windows.
#include "main_form_fixture.h"

#include "chart/chart_layouts.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/hot_keys.h"
#include "data/ui/entry_dialog.h"
#include "formula/ui/script_prompts.h"
#include "shell/file_dialog.h"
#include "shell/tool_bar.h"

#include <QDir>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>

#include <functional>

namespace {

// The data-entry dialog: keeps each request and leaves a horoscope named
// after the kind in the new-horoscope slot.
class TFakeEntry : public IEntryDialog {
public:
  struct TLog {
    std::vector<std::string> Bases;  // display name of the base, "" for none
    std::vector<int> Kinds;
    // Test input rather than a record: Execute returns this value, and erCancel also keeps it from
    // storing a horoscope.
    int Result = erGrafik;
  };
  explicit TFakeEntry(TLog& log) : Log_(log) {}
  // Bases and Kinds grow together, so the same index in both describes one request. A null base is
  // logged as an empty name.
  void SetupForKind(THorBasis* base, int kind) override
  {
    Log_.Bases.push_back(base ? base->DisplayName() : std::string());
    Log_.Kinds.push_back(kind);
  }
  // Needs a SetupForKind call before it, because the name is built from the last logged kind: kind
  // 1 gives "Neu Kind1". On erCancel the new-horoscope slot is left as it was.
  int Execute() override
  {
    if (Log_.Result != erCancel) {
      auto h = MakeHoroscope(0);
      h->SetNames("Neu", "Kind" + std::to_string(Log_.Kinds.back()));
      h->SetStored(1);
      GlobalData()->Store(gsNew, std::move(h));
    }
    return Log_.Result;
  }
  // The entry belongs to this call and ends with it. That is enough, since SetupForKind copies the
  // display name and keeps no pointer.
  void ResumeEntry(int kind, std::unique_ptr<THorBasis> entry) override
  {
    entry->SetStored(1);
    SetupForKind(entry.get(), kind);
  }
  // Bypasses the log, so a clock command adds nothing to Kinds. Tests recognise its result by the
  // name "Uhr".
  void MakeNowHoroscope() override
  {
    auto h = MakeHoroscope(0);
    h->SetNames("", "Uhr");
    h->RunningClock = 1;
    h->SetStored(1);
    GlobalData()->Store(gsNew, std::move(h));
  }
  QWidget* Widget() override { return nullptr; }

private:
  // Refers to the test's Entry member, which therefore has to outlive every dialog made from it.
  TLog& Log_;
};

class MenuTest : public MainFormTest {
protected:
  MenuTest()
  {
    // Each dialog gets a reference to the one shared log, so requests from successive dialogs add
    // up in order.
    EntryDialogFactory() = [this](QWidget*) { return std::make_unique<TFakeEntry>(Entry); };
    // The chart takes over both horoscopes before it is shown. The MDI area holds the window, and
    // Charts only notes a plain pointer to it.
    ChartWindowFactory() = [this](QMdiArea& area, std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer) {
      auto* w = new TFakeChart;
      w->Slots[0] = std::move(inner);
      w->Slots[1] = std::move(outer);
      area.addSubWindow(w);
      w->show();
      Charts.push_back(w);
      return w;
    };
  }
  // Main is not a member of this class and would otherwise outlive Entry and Charts, so it is
  // destroyed first. The factories are cleared because their lambdas hold a pointer to this test
  // object.
  ~MenuTest() override
  {
    Main.reset();
    EntryDialogFactory() = nullptr;
    ChartWindowFactory() = nullptr;
  }
  // Returns a reference into the main window's own settings, so a test can preset a value before a
  // command and read the result after it.
  TDisplaySettings& Display() { return DisplayStateOf(*Main->Settings())->Display; }
  // Adds the chart directly instead of through the factory, so it does not appear in Charts. A
  // test can therefore take an empty Charts as proof that a command opened no chart of its own.
  TFakeChart* ChartWith(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer = nullptr)
  {
    auto* w = Add<TFakeChart>("Horoskop");
    w->Slots[0] = std::move(inner);
    w->Slots[1] = std::move(outer);
    return w;
  }
  // A missing horoscope becomes "-", so a wrong slot fails a comparison instead of dereferencing
  // null.
  static std::string Name(THorBasis* h) { return h ? h->DisplayName() : std::string("-"); }

  TFakeEntry::TLog Entry;
  // Does not own the windows. After a test deletes the subwindows it must clear this list too, or
  // the pointers dangle.
  std::vector<TFakeChart*> Charts;
};

// Walks the menu depth first and adds an item that opens a submenu as well as the submenu's own
// items, so hidden submenus are found too.
void CollectActions(QMenu* menu, QList<QAction*>& all)
{
  for (QAction* a : menu->actions()) {
    all << a;
    if (a->menu()) CollectActions(a->menu(), all);
  }
}

}  // namespace

TEST_F(MenuTest, TreeShowsCaptionsKeysHintsAndStartStates)
{
  QList<QAction*> all;
  for (QAction* top : Main->menuBar()->actions())
    if (top->menu()) CollectActions(top->menu(), all);
  QStringList hidden;
  for (QAction* a : all)
    if (!a->isVisible()) hidden << a->objectName();
  // Sorted by object name, so the comparison does not depend on the order of the items in the
  // menus.
  hidden.sort();
  // The nine items the shown window hides, and the macro item hidden from the start.
  EXPECT_EQ(hidden, (QStringList{"MakeHtm1", "WebListe1", "menAchsenKontakte", "menEphemeride", "menExportLeer",
                                 "menExportXml", "menMakros", "menPrimaerliste", "menProgressionsliste",
                                 "menTextausHoroskopdatei"}));

  // One expected start state per item, before any file or chart is open. An empty Key means no
  // shortcut, an empty Hint no status text.
  struct TCase {
    const char* Name;
    QString Caption;
    QString Key;
    bool Enabled;
    QString Hint;
  };
  const TCase cases[] = {
      {"menOpen", "&Öffnen... ", "Ctrl+O", true, "@Öffnet eine Horoskopdatei im DALVOS- oder AAF-Format"},
      {"menSpeichern", "&Speichern", "Ctrl+S", false, "@Speichert die offene Horoskopdatei"},
      {"menSpeichernunter", "Speichern &unter...", "F12", false,
       "@Speichert die offene Horoskopdatei unter einem anderen Namen oder Format"},
      {"menExportData", "&Text-Tabelle", "", false, ""},
      {"menUhr", "Uhr", "Ctrl+U", true, "@Zeigt eine laufende Horoskopuhr"},
      {"menSolar", "&Solar...", "", false, "@Berechnet ein Solar für das aktuelle Horoskop"},
      {"menHoroskop", "&Horoskop", "F9", false, "@Zeigt die Horoskopgrafik des aktuellen Horoskops"},
      {"menLineargrafik", "&Lineargrafik", "Alt+F1", false, ""},
      {"menPaarspeicherB", "Paarspeicher &B", "Ctrl+B", false, ""},
      {"menXCombin", "&Mehrfach-Combin...", "", true, ""},
      {"menSensitivePunkte", "sensitive &Punkte", "Alt+F3", true, ""},
      {"menPrimaerliste", "Primärliste", "Shift+F6", false, ""},
  };
  for (const TCase& c : cases) {
    QAction* a = Main->Action(c.Name);
    EXPECT_EQ(a->text(), c.Caption) << c.Name;
    // The portable form keeps key names such as "Ctrl" the same whatever the platform or language.
    EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), c.Key) << c.Name;
    EXPECT_EQ(a->isEnabled(), c.Enabled) << c.Name;
    EXPECT_EQ(a->statusTip(), c.Hint) << c.Name;
  }
}

// The user opens each menu and clicks each item he sees. An item he can
// click must do something he notices: a window opens or comes to the front,
// a dialog or a message shows, a chart redraws, the entry dialog asks for a
// horoscope, or a check mark moves. A dead item shows up here.
TEST_F(MenuTest, EveryShownItemIsDisabledOrDoesSomething)
{
  InstallScriptPrompts();
  TFakeChart* chart = ChartWith(Person("Anna", "Radix"));
  // Becomes null by itself when a clicked item destroys the file window, which tells restart to
  // make a new one.
  QPointer<TFakeFile> file;
  // With cancel, no entry item leaves a new horoscope behind. The item still counts as alive,
  // because the request itself is logged in Entry.Kinds.
  Entry.Result = erCancel;
  // Each item starts from the same two windows, the file window in front
  // with its first entry current.
  const auto restart = [&] {
    // Deleting inside the loop works because subWindowList returns a separate list of the windows.
    for (QMdiSubWindow* w : Area().subWindowList())
      if (w != chart && w != file) delete w;
    if (!file) file = FileWindowWith({"Eins", "Zwei"});
    file->Index = 0;
    Activate(file);
  };

  // A snapshot of what a user could notice. The defaulted comparison covers every field, so a
  // field added here takes part at once, provided the state lambda fills it.
  struct TState {
    int Windows = 0;
    QMdiSubWindow* Active = nullptr;
    size_t Dialogs = 0, Messages = 0, Entries = 0, Saves = 0;
    int Draws = 0;
    QStringList Checked, Items;
    QString PairMemories;
    bool ToolBar = false;
    bool operator==(const TState&) const = default;
  };
  const auto state = [this] {
    TState s;
    const QList<QMdiSubWindow*> windows = Area().subWindowList();
    s.Windows = static_cast<int>(windows.size());
    // Catches items that only bring another window to the front and leave the number of windows
    // unchanged.
    s.Active = Area().activeSubWindow();
    for (QMdiSubWindow* w : windows)
      if (auto* chart = dynamic_cast<TFakeChart*>(w)) s.Draws += chart->Draws;
    s.Dialogs = Dialogs->Dialogs.size();
    s.Messages = Dialogs->Messages.size();
    s.Entries = Entry.Kinds.size();
    s.Saves = SaveLog.Asked.size();
    for (QAction* a : Main->findChildren<QAction*>())
      if (a->isChecked()) s.Checked << a->objectName();
    s.Checked.sort();
    // Collects captions, not object names, so both a changed caption and an item that appears or
    // disappears count as a reaction.
    for (QAction* a : Main->findChildren<QAction*>())
      if (a->isVisible()) s.Items << a->text();
    s.Items.sort();
    s.PairMemories = Main->ToolPanel()->Edit1->text() + "|" + Main->ToolPanel()->Edit2->text();
    s.ToolBar = Main->ToolPanel() && Main->ToolPanel()->isVisible();
    return s;
  };

  // Each item is kept with the menu that directly holds it, because that menu's aboutToShow has to
  // be sent before the click.
  std::vector<std::pair<QMenu*, QAction*>> items;
  // A std::function, since the lambda calls itself for submenus. A hidden item is skipped together
  // with everything below it, because the user cannot reach it.
  std::function<void(QMenu*)> collect = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (!a->isVisible() || a->isSeparator()) continue;
      if (a->menu()) collect(a->menu());
      else items.emplace_back(menu, a);
    }
  };
  for (QAction* top : Main->menuBar()->actions())
    if (top->isVisible() && top->menu()) collect(top->menu());
  // Guards against an empty or shortened collection, with which the loop below would pass without
  // testing much.
  ASSERT_GT(items.size(), 60u);

  int clicked = 0;
  QAction* quit = Main->Action("menBeenden");
  for (auto [menu, item] : items) {
    // Held back until the end, because it closes the main window the other items need.
    if (item == quit) continue;
    restart();
    // Triggering an action does not open its menu, so the signal is sent by hand to let the window
    // refresh the item's state. Only afterwards is isEnabled worth asking.
    emit menu->aboutToShow();
    QApplication::processEvents();
    if (!item->isEnabled()) continue;
    // Taken after restart and the menu refresh, so their own changes are not credited to the item.
    const TState before = state();
    item->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(state() == before) << "nothing happened on " << item->objectName().toStdString() << " \""
                                    << item->text().toStdString() << "\"";
    ++clicked;
  }
  // Disabled items are passed over silently, so this makes sure that enough of them were really
  // clicked.
  EXPECT_GT(clicked, 30);
  UninstallScriptPrompts();
  // The last item ends the program: the main window closes.
  restart();
  quit->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(Main->isVisible());
}

// Function 0 must lead to layout 1 and function 3 to layout 2, and in both cases the same menu
// item carries the check mark.
TEST_F(MenuTest, KlassischFollowsTheFunctionOptionAndIsCheckedEitherWay)
{
  for (int function : {0, 3}) {
    TFakeFile* file = FileWindowWith({"Eins"});
    file->Index = 0;
    Display().Function = static_cast<uint8_t>(function);
    // Starts from a layout that is neither 1 nor 2, so the expected number can only come from the
    // click.
    Display().Layout = 7;
    Main->menGrafikItemClick("menKlassik");
    EXPECT_EQ(Display().Layout, function == 0 ? 1 : 2);
    // The file window is in front, so the command has to open a new chart through the factory,
    // filled with the file's current entry.
    ASSERT_FALSE(Charts.empty());
    EXPECT_EQ(Name(Charts.back()->GetChartHoroscope(0)), "Anna Eins");
    Main->menGrafikOpen();
    EXPECT_TRUE(Main->Action("menKlassik")->isChecked()) << function;
    EXPECT_FALSE(Main->Action("menMundan")->isChecked());
    for (QMdiSubWindow* w : Area().subWindowList()) delete w;
    // The windows were just deleted, so the pointers go as well before the next round.
    Charts.clear();
  }
  // The circles set the divider; the check marks follow it.
  ChartWith(Person("Anna", "Kreis"));
  Display().Layout = 1;
  Main->menGrafikItemClick("men30Kreis");
  // The second argument matches the number of horoscopes in the chart: 1 here, 2 for the radix
  // with transit in the next test.
  EXPECT_EQ(Display().Layout, MapChartLayout(13, 1));
  EXPECT_EQ(Display().DegreeDivisor, 12);
  // Sets only the layout. The divider is still 12 from the click above, and that is what gives the
  // mark to the 30 circle and not to the XX circle.
  Display().Layout = 13;
  Main->menGrafikOpen();
  EXPECT_TRUE(Main->Action("men30Kreis")->isChecked());
  EXPECT_FALSE(Main->Action("menXXKreis")->isChecked());
  // 7 belongs to neither the 30 circle (12) nor the 90 circle (4), so the mark moves to the XX
  // item although the layout stays 13.
  Display().DegreeDivisor = 7;
  Main->menGrafikOpen();
  EXPECT_TRUE(Main->Action("menXXKreis")->isChecked());
}

TEST_F(MenuTest, ChartItemsOnAChartRedrawItThroughTheLayoutMapping)
{
  TFakeChart* chart = ChartWith(Person("Anna", "Radix"), Person("Bert", "Transit"));
  // Counts from here, since the chart may already have been drawn while it was being set up.
  const int draws = chart->Draws;
  Main->menGrafikItemClick("menHarmonic");
  EXPECT_EQ(Display().Layout, MapChartLayout(4, 2));
  EXPECT_EQ(chart->Draws, draws + 1);
  EXPECT_TRUE(Charts.empty()) << "no second chart window";
  // "&Horoskop" keeps the number as it is.
  Display().Layout = 8;
  Main->menGrafikItemClick("menHoroskop");
  EXPECT_EQ(Display().Layout, 8);
  // A number outside the chart layouts changes nothing more.
  Display().Layout = 5;
  Main->menGrafikItemClick("menHoroskop");
  // Still two draws after the baseline: one for the harmonic item, one for layout 8 and none for
  // layout 5.
  EXPECT_EQ(chart->Draws, draws + 2);
}

// Follows one chart through four clock commands: into an empty area, over a running clock, around
// a radix, and again when a clock is already outside.
TEST_F(MenuTest, ClockReplacesARunningClockInsteadOfAddingARing)
{
  Main->menUhrClick();
  ASSERT_EQ(Charts.size(), 1u);
  TFakeChart* chart = Charts[0];
  EXPECT_EQ(chart->HoroscopeCount(), 1);
  // Renames the first clock, so that reading "Uhr" again below proves it was replaced and not just
  // kept.
  Charts[0]->Slots[0]->SetNames("", "Uhr alt");
  Main->menUhrClick();
  EXPECT_EQ(Charts.size(), 1u);
  EXPECT_EQ(chart->HoroscopeCount(), 1);
  EXPECT_EQ(Name(chart->GetChartHoroscope(0)), "Uhr");

  // Around a radix the clock goes outside; a second clock takes the inside.
  chart->SetChartHoroscope(0, Person("Anna", "Radix"));
  Main->menUhrClick();
  EXPECT_EQ(Name(chart->GetChartHoroscope(0)), "Anna Radix");
  EXPECT_EQ(Name(chart->GetChartHoroscope(1)), "Uhr");
  Main->menUhrClick();
  EXPECT_EQ(Name(chart->GetChartHoroscope(0)), "Uhr");
  EXPECT_EQ(chart->GetChartHoroscope(1), nullptr);
  // The finished horoscope was moved on to the chart, so the slot is empty for the next entry.
  EXPECT_EQ(GlobalData()->Get(gsNew), nullptr);
}

TEST_F(MenuTest, KindCommandsTakeTheirBaseFromTheActiveWindow)
{
  // No child: the entry opens without a base, and a radix is shown alone.
  Main->Radix1Click();
  ASSERT_EQ(Entry.Kinds.size(), 1u);
  EXPECT_EQ(Entry.Kinds[0], 0);
  EXPECT_EQ(Entry.Bases[0], "");
  ASSERT_EQ(Charts.size(), 1u);
  EXPECT_EQ(Name(Charts[0]->GetChartHoroscope(0)), "Neu Kind0");
  EXPECT_EQ(Charts[0]->GetChartHoroscope(1), nullptr);

  // A solar on a transit chart takes the inner radix and goes around it.
  for (QMdiSubWindow* w : Area().subWindowList()) delete w;
  // Emptied along with the deleted windows, so no pointer to the first chart is left.
  Charts.clear();
  TFakeChart* chart = ChartWith(Person("Anna", "Radix"), Person("Bert", "Transit"));
  Main->HoroscopeKindClick("menSolar");
  EXPECT_EQ(Entry.Kinds.back(), 1);
  EXPECT_EQ(Entry.Bases.back(), "Anna Radix");
  EXPECT_EQ(Name(chart->GetChartHoroscope(0)), "Anna Radix");
  // The solar takes the outer place from "Bert Transit", while the radix it was computed from
  // stays inside.
  EXPECT_EQ(Name(chart->GetChartHoroscope(1)), "Neu Kind1");

  // A two-person kind from the file window has no base; a radix has the entry.
  TFakeFile* file = FileWindowWith({"Eins"});
  file->Index = 0;
  Main->HoroscopeKindClick("menCombin");
  EXPECT_EQ(Entry.Kinds.back(), 4);
  EXPECT_EQ(Entry.Bases.back(), "");
  // The previous command may have brought a chart to the front, so the file window is activated
  // again to be the source of the base.
  Activate(file);
  Main->Radix1Click();
  EXPECT_EQ(Entry.Bases.back(), "Anna Eins");

  // Cancel shows nothing.
  Activate(file);
  Entry.Result = erCancel;
  const int draws = chart->Draws;
  Main->HoroscopeKindClick("menTransit");
  EXPECT_EQ(chart->Draws, draws);
  EXPECT_EQ(GlobalData()->Get(gsNew), nullptr);
}

TEST_F(MenuTest, MultipleKindsNeedTwoMarkedHoroscopes)
{
  Main->menXCombinClick();
  EXPECT_TRUE(Entry.Kinds.empty()) << "no file window: nothing";
  TFakeFile* file = FileWindowWith({"Eins", "Zwei", "Drei"});
  // Only one entry is marked, one short of the two that are needed.
  file->File->SetState(0, hsMarked, ssSet);
  Main->menXCombinClick();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Für diese Berechnung müssen mindestens\r\nzwei Horoskope markiert sein!");
  EXPECT_TRUE(Entry.Kinds.empty());
  // Marks the third entry and leaves the second unmarked, so the two marked ones need not be
  // neighbours.
  file->File->SetState(2, hsMarked, ssSet);
  Main->menXCompositClick();
  Main->menXCombinClick();
  // 15 comes from the Composit command, which ran first, and 16 from the Combin command. The
  // refused attempts above left no request.
  EXPECT_EQ(Entry.Kinds, (std::vector<int>{15, 16}));
  EXPECT_EQ(Entry.Bases, (std::vector<std::string>{"", ""}));
}

TEST_F(MenuTest, EventListItemsUseTheListWindowsOwnHoroscope)
{
  int made = 0;
  // Counts the windows made, which shows whether the second command reuses the open list. The
  // lambda refers to a local variable, so the factory is cleared before the test ends.
  EventListWindowFactory() = [&](QMdiArea& area) -> IEventListWindow* {
    auto* w = new TFakeEventList;
    area.addSubWindow(w);
    w->show();
    ++made;
    return w;
  };
  TFakeFile* file = FileWindowWith({"Eins"});
  file->Index = 0;
  Main->menAusloesungslisteClick(0);
  ASSERT_EQ(made, 1);
  auto* list = dynamic_cast<TFakeEventList*>(Main->FindChildWindow(fcActiveOrLast, ckEventList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Name(list->H.get()), "Anna Eins");
  // The new name exists only in the list window's horoscope. Had the second command loaded the
  // file's entry again, the name would be back to "Anna Eins".
  list->H->SetNames("Anna", "Liste");
  Activate(file);
  Main->menAusloesungslisteClick(2);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Name(list->H.get()), "Anna Liste");
  EventListWindowFactory() = nullptr;
}

TEST_F(MenuTest, WithoutAChildCtrlOOpensAndSideBySideNeedsBothPairMemories)
{
  // Compared as a difference, so dialogs logged earlier do not matter.
  const size_t before = Dialogs->Dialogs.size();
  QTest::keyClick(Main.get(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Dialogs->Dialogs.size(), before + 1);
  EXPECT_EQ(Dialogs->Dialogs.back(), "HorOpenDialog");
  EXPECT_EQ(Main->OpenDialog()->Title, "Horoskop-Datei öffnen");

  // With neither pair memory filled, the command must do nothing, not open a half-filled chart.
  Main->sbNebenClick();
  EXPECT_TRUE(Charts.empty());
  GlobalData()->Store(gsPairA, Person("Anna", "A"));
  GlobalData()->Store(gsPairB, Person("Bert", "B"));
  Main->sbNebenClick();
  ASSERT_EQ(Charts.size(), 1u);
  EXPECT_TRUE(SideBySideRequest());
  EXPECT_EQ(Name(Charts[0]->GetChartHoroscope(1)), "Bert B");
  // The flag is reached through a function and not owned by the test, so it is reset to keep later
  // tests from starting with it set.
  SideBySideRequest() = false;
}

TEST_F(MenuTest, TheActiveChildsKeysWinOverTheMenusAndTheMainWindowActsWhenNoneClaimsThem)
{
  TFakeFile* file = FileWindowWith({"Eins"});
  int menuSaves = 0;
  // Counts triggers of the menu action itself, whatever the command behind it goes on to do.
  QObject::connect(Main->Action("menSpeichern"), &QAction::triggered, [&] { ++menuSaves; });
  ASSERT_TRUE(Main->Action("menSpeichern")->isEnabled());
  QTest::keyClick(file, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(menuSaves, 1) << "no child claims Ctrl+S";

  auto* chart = ChartWith(Person("Anna", "Radix"));
  auto* keys = new THotKeys(chart);
  int chartSaves = 0;
  keys->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_S), [&](const THotKey&) { ++chartSaves; });
  // Enabled by hand, because a disabled item would ignore Ctrl+S anyway and an unchanged menuSaves
  // would then prove nothing about the chart's priority.
  Main->Action("menSpeichern")->setEnabled(true);
  QTest::keyClick(chart, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(chartSaves, 1);
  EXPECT_EQ(menuSaves, 1);
}

// Every checkable item of the main menu, clicked as a user clicks it: Qt has
// set or cleared the check mark by the time the item reports the click.
TEST_F(MenuTest, SettingsTogglesFollowEachClick)
{
  // State reads the stored setting, not the check mark, so the loop can compare the two
  // independently.
  struct TToggle {
    const char* Name;
    std::function<bool(TMainForm&)> State;
  };
  const TToggle toggles[] = {
      {"menFunktionsleiste",
       [](TMainForm& m) {
         // Sits inside the getter, so the agreement of the bar with its setting is tested at every
         // reading: before the first click and after each of the two.
         EXPECT_EQ(m.ToolPanel()->isHidden(), !m.Settings()->Main.Windows.ToolBar);
         return m.Settings()->Main.Windows.ToolBar;
       }},
      {"menAnschlu", [](TMainForm& m) { return m.Settings()->Main.Windows.ReopenLastFile; }},
  };
  auto* menu = Main->menuBar()->findChild<QMenu*>("menEinstellungen");
  ASSERT_NE(menu, nullptr);
  for (const TToggle& t : toggles) {
    QAction* item = Main->Action(t.Name);
    ASSERT_TRUE(item->isCheckable()) << t.Name;
    const bool before = t.State(*Main);
    EXPECT_EQ(item->isChecked(), before) << t.Name;
    // Two clicks, away from the start value and back to it, so both directions are tested and the
    // setting ends as it began.
    for (bool expected : {!before, before}) {
      emit menu->aboutToShow();
      item->trigger();
      EXPECT_EQ(t.State(*Main), expected) << t.Name;
      EXPECT_EQ(item->isChecked(), expected) << t.Name;
      // Saves a picture only when the variable names a folder, and only after the click that
      // switches the tool bar off.
      if (const char* dir = getenv("DALVOS_PICTURES"); dir && !expected && t.Name == std::string("menFunktionsleiste"))
      {
        QApplication::processEvents();
        Main->grab().save(QDir(dir).filePath("main_window_without_tool_bar.png"));
      }
    }
  }
}

TEST_F(MenuTest, ChartItemsCarryTheCheckMarkOfTheLayoutTheyChose)
{
  ChartWith(Person("Anna", "Radix"));
  auto* menu = Main->menuBar()->findChild<QMenu*>("menGrafik");
  ASSERT_NE(menu, nullptr);
  struct TItem {
    const char* Name;
    int Layout;   // the number the item chooses
    int Divisor;  // 0: left as it was
  };
  // "&XX°-Kreis außen" keeps the divider, so it comes before the two circles
  // that set one.
  const TItem items[] = {{"menKlassik", 1, 0},   {"menMundan", 7, 0},  {"menAyanamsa", 8, 0},
                         {"menFixsterne", 14, 0}, {"menXXKreis", 13, 0}, {"men90Kreis", 13, 4},
                         {"men30Kreis", 13, 12}, {"menHarmonic", 4, 0}, {"menHamburger", 3, 0}};
  // Fixes the function option, because "menKlassik" would choose layout 2 instead of 1 with
  // function 3.
  Display().Function = 0;
  for (const TItem& i : items) {
    emit menu->aboutToShow();
    Main->Action(i.Name)->trigger();
    // Only one horoscope is in the chart, hence the 1 in the mapping.
    EXPECT_EQ(Display().Layout, MapChartLayout(i.Layout, 1)) << i.Name;
    if (i.Divisor) {
      EXPECT_EQ(Display().DegreeDivisor, i.Divisor) << i.Name;
    }
    // The check marks are brought up to date when the menu opens, so it is opened again before
    // they are read.
    emit menu->aboutToShow();
    // Compares addresses, so exactly the clicked item may be checked. This also separates the
    // three circles, which share layout 13 and differ only in the divider.
    for (const TItem& other : items)
      EXPECT_EQ(Main->Action(other.Name)->isChecked(), &other == &i) << i.Name << " shown, " << other.Name;
    // Clicking the checked item again keeps its layout and its check mark.
    Main->Action(i.Name)->trigger();
    emit menu->aboutToShow();
    EXPECT_TRUE(Main->Action(i.Name)->isChecked()) << i.Name;
  }
}
