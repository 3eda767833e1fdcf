// The main window with stand-ins of its child windows: finding a window,
// the horoscope a command takes, activation, menu states, pair memories.
#include "main_form_fixture.h"

#include "calc/horoscope_list.h"
#include "core/ui/hot_keys.h"
#include "core/ui/tool_button_row.h"
#include "shell/tool_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TEST_F(MainFormTest, FindChildWindowTakesTheActiveChildOrTheOneFocusedLeastRecently)
{
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckAny), nullptr);
  auto* first = Add<TFakeChart>("erste");
  auto* second = Add<TFakeChart>("zweite");
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckChart), second);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOnly, ckChart), second);

  auto* file = Add<TFakeFile>("Datei");
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckChart), first);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOnly, ckChart), nullptr);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOnly, ckAny), file);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, 8), file) << "a kind above 7 is any class";
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckDetails), nullptr);

  Activate(first);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckChart), first);
  Activate(file);
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckChart), second);

  const QList<QMdiSubWindow*> order = Main->ChildList();
  ASSERT_EQ(order.size(), 3);
  EXPECT_EQ(order[0], file);
  EXPECT_EQ(order[1], first);
  EXPECT_EQ(order[2], second);
}

TEST_F(MainFormTest, CommandsTakeTheLiveHoroscopeOrACopyThatKeepsItsFileAndRecord)
{
  TFakeFile* file = FileWindowWith({"Erste", "Zweite", "Dritte"});
  file->Index = 2;
  IChildWindow* source = nullptr;
  THorBasis* live = Main->CurrentHoroscope(source);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(source, file);
  EXPECT_EQ(live, Main->HandOver().Get(gsWork)) << "the entry is loaded into the work slot";
  EXPECT_EQ(live->GetNachname(), "Dritte");

  source = nullptr;
  std::unique_ptr<THorBasis> copy = Main->CurrentHoroscopeCopy(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), Main->HandOver().Get(gsWork));
  EXPECT_EQ(copy->GetNachname(), "Dritte");
  int32_t position = -1;
  std::string name;
  Horoskope().GetFilePosition(copy.get(), position, name);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(name, file->File->GetFileName());

  // A chart window gives its inner horoscope; a copy of it keeps the record.
  auto* chart = Add<TFakeChart>();
  chart->Slots[0] = std::move(copy);
  chart->Slots[1] = Person("Transit", "Jetzt");
  source = nullptr;
  EXPECT_EQ(Main->CurrentHoroscope(source), chart->Slots[0].get());
  EXPECT_EQ(source, chart);
  source = nullptr;
  std::unique_ptr<THorBasis> again = Main->CurrentHoroscopeCopy(source);
  ASSERT_NE(again, nullptr);
  Horoskope().GetFilePosition(again.get(), position, name);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(name, file->File->GetFileName());

  // The file window without a current entry, and a window without a
  // horoscope, give none.
  file->Index = -1;
  source = file;
  EXPECT_EQ(Main->CurrentHoroscope(source), nullptr);
  auto* map = Add<TFakeMap>();
  source = nullptr;
  EXPECT_EQ(Main->CurrentHoroscopeCopy(source), nullptr);
  EXPECT_EQ(source, map);
}

TEST_F(MainFormTest, ActivatingAWindowPutsTheOthersFullScreenAndSideWindowsAway)
{
  auto* chart = Add<TFakeChart>();
  auto* map = Add<TFakeMap>();
  auto* graph = Add<TFakeTimeGraph>();
  const int chartBefore = chart->FullScreenLeaves;
  const int mapBefore = map->SideWindowsHidden;
  // A slow run may deliver a late activation of its own while the windows are added.
  const int graphBefore = graph->SideWindowsHidden;
  Activate(chart);
  EXPECT_EQ(chart->FullScreenLeaves, chartBefore) << "a chart window keeps its own full screen";
  EXPECT_EQ(map->SideWindowsHidden, mapBefore + 1);
  EXPECT_EQ(graph->SideWindowsHidden, graphBefore + 1);
  Activate(graph);
  EXPECT_EQ(chart->FullScreenLeaves, chartBefore + 1);
  EXPECT_EQ(graph->SideWindowsHidden, graphBefore + 1) << "its own activation keeps them";
}

TEST_F(MainFormTest, EventListAsksOncePerActivationForAnotherEntryOfTheFile)
{
  EventListTitleFunction() = [](int type) { return type == 0 ? std::string("Transitliste") : std::string("Liste"); };
  TFakeFile* file = FileWindowWith({"Erste", "Zweite"});
  file->Index = 0;
  auto* list = Add<TFakeEventList>();
  file->File->LoadHoroscope(0, list->H);
  QApplication::processEvents();
  EXPECT_TRUE(Dialogs->Messages.empty()) << "the entry is the list's own horoscope";

  file->Index = 1;
  Dialogs->Answers = {mrNo, mrNo};
  Activate(file);
  Activate(list);
  QApplication::processEvents();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Soll die Transitliste\r\nfür \"Anna Zweite\" neu berechnet werden?");
  QApplication::processEvents();
  EXPECT_EQ(Dialogs->Messages.size(), 1u) << "one question per activation";
  Activate(file);
  Activate(list);
  QApplication::processEvents();
  EXPECT_EQ(Dialogs->Messages.size(), 2u);
  EXPECT_EQ(list->Received, 0);

  Dialogs->Answers = {mrYes};
  Activate(file);
  Activate(list);
  QApplication::processEvents();
  EXPECT_EQ(Dialogs->Messages.size(), 3u);
  ASSERT_EQ(list->Received, 1);
  EXPECT_EQ(list->H->GetNachname(), "Zweite");
  EXPECT_EQ(Main->HandOver().Get(gsWork), nullptr) << "the list took the work slot's horoscope";
  Activate(file);
  Activate(list);
  QApplication::processEvents();
  EXPECT_EQ(Dialogs->Messages.size(), 3u) << "now the list shows that entry";

  // The calendar list and a running calculation are never asked about.
  file->Index = 0;
  list->Type = kCalendarListType;
  Activate(file);
  Activate(list);
  QApplication::processEvents();
  list->Type = 0;
  EventListCalculationRunning() = true;
  Activate(file);
  Activate(list);
  QApplication::processEvents();
  EventListCalculationRunning() = false;
  EXPECT_EQ(Dialogs->Messages.size(), 3u);
  EXPECT_EQ(Dialogs->Unanswered, 0);
  EventListTitleFunction() = nullptr;
}

TEST_F(MainFormTest, MenuStateFollowsTheCurrentHoroscopeThePairMemoriesAndTheActiveChild)
{
  const auto enabled = [&](const char* name) { return Main->Action(name)->isEnabled(); };
  QToolButton* sbChart = Main->ToolPanel()->sbChart;
  QToolButton* sbNote = Main->ToolPanel()->sbNote;
  QToolButton* sbNeben = Main->ToolPanel()->sbNeben;

  // A place horoscope has no time: no derived kind can be computed from it.
  auto place = Person("Ort", "Wien", true, 26);
  ASSERT_FALSE(place->IsTimeKnown());
  Main->UpdateMenuState(meCurrentHoroscope, place.get());
  EXPECT_FALSE(enabled("menSolar"));
  EXPECT_FALSE(enabled("menTransit"));
  auto radix = Person("Anna", "Radix");
  Main->UpdateMenuState(meCurrentHoroscope, radix.get());
  EXPECT_TRUE(enabled("menSolar"));
  EXPECT_TRUE(enabled("menGradDir"));
  Main->UpdateMenuState(meCurrentHoroscope, nullptr);
  EXPECT_FALSE(enabled("menLunation"));

  // Pair memories: combin needs place and time of both.
  EXPECT_FALSE(sbNeben->isEnabled());
  Main->HandOver().Store(gsPairA, Person("Anna", "A"));
  Main->UpdateMenuState(mePairMemoryA);
  EXPECT_FALSE(enabled("menComposit"));
  Main->HandOver().Store(gsPairB, Person("Ort", "B", true, 26));
  Main->UpdateMenuState(mePairMemoryB);
  EXPECT_TRUE(sbNeben->isEnabled());
  EXPECT_TRUE(enabled("menComposit"));
  EXPECT_TRUE(enabled("menSVH"));
  EXPECT_FALSE(enabled("menCombin"));
  Main->HandOver().Store(gsPairB, Person("Bert", "B"));
  Main->UpdateMenuState(mePairMemoryB);
  EXPECT_TRUE(enabled("menCombin"));

  // Events 0 and 6 change nothing but the side-by-side button.
  Main->Action("menSolar")->setEnabled(true);
  Main->Action("menSpeichern")->setEnabled(true);
  Main->HandOver().Store(gsPairB, nullptr);
  for (int event : {0, 6}) Main->UpdateMenuState(event, nullptr);
  EXPECT_TRUE(enabled("menSolar"));
  EXPECT_TRUE(enabled("menSpeichern"));
  EXPECT_FALSE(sbNeben->isEnabled());

  // Event 4: the chart's second horoscope.
  Main->UpdateMenuState(meSecondHoroscope, radix.get());
  EXPECT_TRUE(enabled("menDoppelBild"));
  Main->UpdateMenuState(meSecondHoroscope, nullptr);
  EXPECT_FALSE(enabled("menPaarAspekte"));

  // Event 5 with each kind of active child.
  auto* chart = Add<TFakeChart>();
  EXPECT_FALSE(sbChart->isEnabled()) << "the chart window is active";
  EXPECT_FALSE(enabled("menSpeichern"));
  EXPECT_TRUE(enabled("menHoroskop"));
  auto* file = Add<TFakeFile>();
  EXPECT_TRUE(sbChart->isEnabled());
  EXPECT_TRUE(enabled("menSpeichern"));
  EXPECT_TRUE(enabled("menPaarspeicherA"));
  EXPECT_TRUE(sbNote->isEnabled());
  Add<TFakeDetails>();
  EXPECT_FALSE(enabled("menNotizen"));
  EXPECT_FALSE(sbNote->isEnabled());
  EXPECT_TRUE(sbChart->isEnabled());
  Activate(chart);
  EXPECT_FALSE(sbChart->isEnabled());
  Activate(file);

  // Events 7 and 8: the file window closed and shown.
  Main->UpdateMenuState(meFileWindowClosed);
  EXPECT_FALSE(enabled("menStapeldruck"));
  EXPECT_FALSE(enabled("menXCombin"));
  Main->UpdateMenuState(meFileWindowShown);
  EXPECT_TRUE(enabled("menStapeldruck"));
  EXPECT_TRUE(enabled("menXComposit"));
}

TEST_F(MainFormTest, PairMemoriesAreFilledFromTheActiveFileWindowOnly)
{
  QLineEdit* edit1 = Main->ToolPanel()->Edit1;
  EXPECT_EQ(edit1->text(), "<leer>");
  EXPECT_EQ(Main->ToolPanel()->Edit2->text(), "<leer>");
  TFakeFile* file = FileWindowWith({"Erste", "Zweite"});
  file->Index = 1;
  Add<TFakeChart>();
  Main->PaarspeicherA1Click();
  EXPECT_EQ(Main->HandOver().Get(gsPairA), nullptr) << "a chart window is active";
  Activate(file);
  Main->PaarspeicherA1Click();
  ASSERT_NE(Main->HandOver().Get(gsPairA), nullptr);
  EXPECT_EQ(edit1->text(), "Anna Zweite  Radix");
  // A double click on the field does the same for pair memory B.
  file->Index = 0;
  QTest::mouseDClick(Main->ToolPanel()->Edit2, Qt::LeftButton);
  ASSERT_NE(Main->HandOver().Get(gsPairB), nullptr);
  EXPECT_EQ(Main->ToolPanel()->Edit2->text(), "Anna Erste  Radix");
  EXPECT_TRUE(Main->ToolPanel()->sbNeben->isEnabled());

  // A formula that fills pair memory B has its field refreshed.
  ASSERT_EQ(FormelMainWindow(), static_cast<IFormelMainWindow*>(Main.get()));
  Main->HandOver().Store(gsPairB, Person("Bert", "Formel"));
  FormelMainWindow()->ShowPairMemoryNames(2);
  EXPECT_EQ(Main->ToolPanel()->Edit2->text(), "Bert Formel  Radix");
  EXPECT_EQ(edit1->text(), "Anna Zweite  Radix");
}

TEST_F(MainFormTest, ToolPanelIsLaidOutAtThirtyThreePixelsWithTheHelpButtonRight)
{
  TToolPanel* bar = Main->ToolPanel();
  EXPECT_EQ(bar->height(), 33);
  for (QToolButton* b : {bar->sbNeu, bar->sbChart, bar->sbNeben, bar->sbHelp}) {
    EXPECT_EQ(b->geometry().top(), 3) << b->objectName().toStdString();
    EXPECT_EQ(b->size(), QSize(25, 25)) << b->objectName().toStdString();
  }
  EXPECT_EQ(bar->sbOpen->x(), 30) << "24 at design, times 33/26";
  EXPECT_LE(bar->Edit1->geometry().bottom(), 33);
  EXPECT_EQ(bar->sbHelp->x() + bar->sbHelp->width(), bar->width() - bar->sbNeu->x());

  // A panel of another window: a wide button keeps its proportion, and the
  // help button keeps the gap of the first two buttons from the others.
  QWidget panel;
  panel.resize(400, 26);
  auto button = [&](int left, int width, int tag) {
    auto* b = new QToolButton(&panel);
    b->setGeometry(left, 3, width, 20);
    b->setProperty("tag", tag);
    return b;
  };
  QToolButton* a = button(8, 20, 0);
  QToolButton* b = button(40, 20, 0);
  QToolButton* wide = button(70, 52, 0);
  QToolButton* help = button(300, 20, kHelpButtonTag);
  auto* other = new QLabel("x", &panel);
  other->setGeometry(100, 4, 30, 16);
  auto* marker = new QLabel("H", &panel);
  marker->setGeometry(200, 4, 20, 16);
  marker->setProperty("tag", kHeliocentricMarkerTag);
  panel.show();
  Main->ToolPanelResize(panel);
  EXPECT_EQ(panel.height(), 33);
  EXPECT_EQ(a->geometry(), QRect(10, 3, 25, 25));
  EXPECT_EQ(b->geometry(), QRect(51, 3, 25, 25));
  EXPECT_EQ(wide->geometry(), QRect(89, 3, 66, 25));
  EXPECT_EQ(other->geometry(), QRect(127, 5, 38, 20));
  // L = 10, the gap from the first button's right edge (35) to the next is 16.
  EXPECT_EQ(help->x(), 400 - 10 - 25);
  EXPECT_EQ(marker->x(), help->x() - marker->width() - 16);

  // Already 33 high: only the help button and the marker are placed again.
  panel.resize(140, 33);
  Main->ToolPanelResize(panel);
  EXPECT_EQ(a->geometry(), QRect(10, 3, 25, 25));
  EXPECT_EQ(help->x(), 155 + 16) << "never over the other buttons";
  // A hidden panel is left alone.
  panel.setFixedHeight(26);
  panel.hide();
  Main->ToolPanelResize(panel);
  EXPECT_EQ(panel.height(), 26);
}

// A window's panel that may wrap: too narrow for its buttons in one row,
// it takes them on rows 28 pixels apart, in their order, and keeps the first
// row's right end for the heliocentric marker and the help button; wide
// enough again, it is the one row of 33 pixels.
TEST_F(MainFormTest, AWrappingToolPanelTakesItsButtonsOnMoreRowsWhenNarrow)
{
  QWidget panel;
  SetToolPanelWraps(panel);
  panel.resize(300, 26);
  auto button = [&](int left, int width, int tag) {
    auto* b = new QToolButton(&panel);
    b->setGeometry(left, 3, width, 20);
    b->setProperty("tag", tag);
    return b;
  };
  // At design 26 high; times 33/26 they are 66, 66 and 99 wide from x = 33.
  QToolButton* a = button(26, 52, 0);
  QToolButton* b = button(78, 52, 0);
  QToolButton* c = button(130, 78, 0);
  QToolButton* help = button(230, 20, kHelpButtonTag);
  auto* marker = new QLabel("H", &panel);
  marker->setGeometry(200, 4, 26, 16);
  marker->setProperty("tag", kHeliocentricMarkerTag);
  panel.show();
  Main->ToolPanelResize(panel);

  // One row would need 33 + 264 + marker 33 + help 25 + 33 = 388 pixels.
  EXPECT_EQ(panel.height(), 61);
  EXPECT_EQ(a->geometry(), QRect(33, 3, 66, 25));
  EXPECT_EQ(b->geometry(), QRect(99, 3, 66, 25));
  EXPECT_EQ(c->geometry(), QRect(33, 31, 99, 25));
  EXPECT_EQ(help->geometry(), QRect(300 - 33 - 25, 3, 25, 25));
  EXPECT_EQ(marker->geometry(), QRect(242 - 33, 5, 33, 20));

  // Laid out again at the same size, nothing moves.
  Main->ToolPanelResize(panel);
  EXPECT_EQ(panel.height(), 61);
  EXPECT_EQ(c->geometry(), QRect(33, 31, 99, 25));

  panel.resize(400, panel.height());
  Main->ToolPanelResize(panel);
  EXPECT_EQ(panel.height(), 33);
  EXPECT_EQ(c->geometry(), QRect(165, 3, 99, 25));
  EXPECT_EQ(help->x(), 400 - 33 - 25);
  EXPECT_EQ(marker->x(), help->x() - 33);

  // Narrower than the first button beside the marker: the buttons start on
  // the second row, one below the other.
  panel.resize(150, panel.height());
  Main->ToolPanelResize(panel);
  EXPECT_EQ(panel.height(), 117);
  EXPECT_EQ(a->geometry(), QRect(33, 31, 66, 25));
  EXPECT_EQ(b->geometry(), QRect(33, 59, 66, 25));
  EXPECT_EQ(c->geometry(), QRect(33, 87, 99, 25));
  EXPECT_EQ(help->geometry(), QRect(150 - 33 - 25, 3, 25, 25));
}

TEST_F(MainFormTest, HotKeysOfTheMainWindowServeTheChildren)
{
  EXPECT_EQ(THotKeys::MainTable(), Main->HotKeyTable());
  for (QKeyCombination key : {QKeyCombination(Qt::Key_F3), QKeyCombination(Qt::ControlModifier, Qt::Key_F3),
                              QKeyCombination(Qt::AltModifier, Qt::Key_F2), QKeyCombination(Qt::Key_F2)})
    EXPECT_TRUE(Main->HotKeyTable()->Holds(key));
}

TEST_F(MainFormTest, ClosingTheLastChildDisablesTheCommandsThatNeedOne)
{
  auto* chart = Add<TFakeChart>();
  auto* details = Add<TFakeDetails>();
  EXPECT_TRUE(Main->Action("menHoroskop")->isEnabled());
  delete details;
  QApplication::processEvents();
  EXPECT_TRUE(Main->Action("menHoroskop")->isEnabled());
  EXPECT_EQ(Main->FindChildWindow(fcActiveOnly, ckAny), chart);
  EXPECT_FALSE(Main->ToolPanel()->sbChart->isEnabled()) << "the chart window is active again";
  // Closed by the user: the window goes by itself.
  QPointer<TFakeChart> going = chart;
  chart->close();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(going.isNull());
  EXPECT_FALSE(Main->Action("menHoroskop")->isEnabled());
  EXPECT_FALSE(Main->Action("menTransitliste")->isEnabled());
  EXPECT_TRUE(Main->ToolPanel()->sbChart->isEnabled());
}
