/*
 * Sends key clicks to a main window, its MDI children and a dialog, and checks who answers. A key
 * is offered to the table of the focused window, then to that table's OnKeyDown, then to the main
 * table, and after that to menu shortcuts and the focused widget. Handlers append their name to
 * Log, so its content shows both who ran and in which order.
 */
#include "core/ui/hot_keys.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A main window with the four keys of the program's main window in its table
// and menu commands with shortcuts of their own.
class HotKeysTest : public ::testing::Test {
protected:
  HotKeysTest()
  {
    Main.resize(800, 600);
    Area = new QMdiArea;
    Main.setCentralWidget(Area);
    MainKeys = new THotKeys(&Main);
    // Only the first element spells out its type; the list takes its element type from there. The
    // loop variables are gone when a key is pressed, so each handler carries its own copy of the
    // name.
    for (auto [key, name] : {std::pair{QKeyCombination(Qt::Key_F3), "Open1"},
                             {QKeyCombination(Qt::ControlModifier, Qt::Key_F3), "Open2"},
                             {QKeyCombination(Qt::AltModifier, Qt::Key_F2), "Speichern1"},
                             {QKeyCombination(Qt::Key_F2), "EditToFront"},
                             {QKeyCombination(Qt::ControlModifier, Qt::Key_S), "MainCtrlS"}})
      MainKeys->AddKey(key, [this, n = std::string(name)](const THotKey&) { Log.push_back(n); });
    THotKeys::SetMainTable(MainKeys);
    QMenu* file = Main.menuBar()->addMenu("&Datei");
    // Ctrl+S stands both here and in the main table, so that a test can see which of them wins.
    // Ctrl+N exists only as a menu command.
    for (auto [key, name] : {std::pair{QKeySequence(Qt::ControlModifier | Qt::Key_S), "ActionCtrlS"},
                             {QKeySequence(Qt::ControlModifier | Qt::Key_N), "ActionCtrlN"}}) {
      QAction* a = file->addAction(name);
      a->setShortcut(key);
      QObject::connect(a, &QAction::triggered, [this, n = std::string(name)] { Log.push_back(n); });
    }
    Main.show();
    Main.activateWindow();
    // Focus and shortcuts need an active window, so the tests must not start sending keys earlier.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Main));
  }
  // The main table is registered statically and would outlast the fixture. This body runs before
  // the member Main is destroyed, so the registration never points to a table of a window that is
  // gone.
  ~HotKeysTest() override { THotKeys::SetMainTable(nullptr); }

  // A child window with a focused edit; with a table when asked.
  QLineEdit* OpenChild(THotKeys** table = nullptr)
  {
    // The subwindow takes over the content widget, and the edit is its child, so deleting the
    // subwindow removes both.
    auto* content = new QWidget;
    auto* edit = new QLineEdit(content);
    QMdiSubWindow* sub = Area->addSubWindow(content);
    sub->show();
    Area->setActiveSubWindow(sub);
    if (table) *table = new THotKeys(content);
    edit->setFocus();
    EXPECT_TRUE(edit->hasFocus());
    return edit;
  }

  QMainWindow Main;
  QMdiArea* Area;
  THotKeys* MainKeys;
  std::vector<std::string> Log;
};

using Calls = std::vector<std::string>;

// The child without a table answers F2 and Ctrl+F3 through the main table. The one with a table
// finds F9 in its own and falls back for F2 and F3.
TEST_F(HotKeysTest, KeysOfTheMainTableWorkInChildWindows)
{
  QLineEdit* bare = OpenChild();
  QTest::keyClick(bare, Qt::Key_F2);
  QTest::keyClick(bare, Qt::Key_F3, Qt::ControlModifier);
  THotKeys* table = nullptr;
  QLineEdit* withTable = OpenChild(&table);
  table->AddKey(QKeyCombination(Qt::Key_F9), [this](const THotKey&) { Log.push_back("ChildF9"); });
  QTest::keyClick(withTable, Qt::Key_F2);
  QTest::keyClick(withTable, Qt::Key_F9);
  QTest::keyClick(withTable, Qt::Key_F3);
  EXPECT_EQ(Log, (Calls{"EditToFront", "Open2", "EditToFront", "ChildF9", "Open1"}));
  // Keys no table holds go to the edit as ever.
  QTest::keyClicks(withTable, "Sonne");
  EXPECT_EQ(withTable->text(), "Sonne");
}

TEST_F(HotKeysTest, DisabledEntryNeverFiresALaterOneDoes)
{
  THotKeys* table = nullptr;
  QLineEdit* edit = OpenChild(&table);
  // The third argument disables the entry. The search passes over it to the next one with the same
  // key and stops at the first enabled one, so "third" is never logged.
  table->AddKeyEx(QKeyCombination(Qt::Key_F5), 0, true, [this](const THotKey&) { Log.push_back("off"); });
  table->AddKey(QKeyCombination(Qt::Key_F5), [this](const THotKey& sender) {
    EXPECT_EQ(sender.ShortCut, QKeyCombination(Qt::Key_F5));
    Log.push_back("on");
  });
  table->AddKey(QKeyCombination(Qt::Key_F5), [this](const THotKey&) { Log.push_back("third"); });
  QTest::keyClick(edit, Qt::Key_F5);
  EXPECT_EQ(Log, (Calls{"on"}));
  // Disabled in the child: the main window's entry answers.
  table->AddKeyEx(QKeyCombination(Qt::Key_F2), 0, true, [this](const THotKey&) { Log.push_back("off"); });
  QTest::keyClick(edit, Qt::Key_F2);
  EXPECT_EQ(Log, (Calls{"on", "EditToFront"}));
}

// Ctrl+S is claimed three times: by the child's table, the main table and the menu. Exactly one of
// them may answer each press.
TEST_F(HotKeysTest, ChildsKeyBeatsTheMainTableAndTheMenu)
{
  THotKeys* table = nullptr;
  QLineEdit* edit = OpenChild(&table);
  table->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_S),
                [this](const THotKey&) { Log.push_back("ChildCtrlS"); });
  QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Log, (Calls{"ChildCtrlS"}));
  // The main window keeps its keys where no child claims them: its table
  // wins over its own menu command, an unclaimed key runs the command.
  Log.clear();
  // Moves the focus out of the child's edit, so that the child's table no longer takes part.
  Main.setFocus();
  Area->setFocus();
  QTest::keyClick(Area, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(Area, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Log, (Calls{"MainCtrlS", "ActionCtrlN", "ActionCtrlN"}));
}

TEST_F(HotKeysTest, FormsOwnKeyHandlingComesBetweenItsTableAndTheMainTable)
{
  THotKeys* table = nullptr;
  QLineEdit* edit = OpenChild(&table);
  table->AddKey(QKeyCombination(Qt::Key_F3), [this](const THotKey&) { Log.push_back("ChildF3"); });
  // Returning true ends the handling, false passes the key on. F3 never gets here because the
  // table has it; F2 is logged and swallowed, so "EditToFront" is missing; Ctrl+F3 is logged and
  // still reaches "Open2".
  table->OnKeyDown = [this](QKeyEvent& e) {
    if (e.key() == Qt::Key_Control) return false;  // the modifier's own press
    // toString uses the portable form by default, so the expected "Ctrl+F3" does not depend on the
    // language.
    Log.push_back("own " + QKeySequence(KeyOf(e)).toString().toStdString());
    return e.key() == Qt::Key_F2;
  };
  QTest::keyClick(edit, Qt::Key_F3);
  QTest::keyClick(edit, Qt::Key_F2);
  QTest::keyClick(edit, Qt::Key_F3, Qt::ControlModifier);
  EXPECT_EQ(Log, (Calls{"ChildF3", "own F2", "own Ctrl+F3", "Open2"}));
}

TEST_F(HotKeysTest, ModalDialogsKeyBeatsTheMainWindows)
{
  QDialog dlg(&Main);
  auto* edit = new QLineEdit(&dlg);
  auto* keys = new THotKeys(&dlg);
  keys->AddKey(QKeyCombination(Qt::AltModifier, Qt::Key_F2), [this](const THotKey&) { Log.push_back("DlgAltF2"); });
  // Modal but opened with show, because exec would block the test until the dialog closes.
  dlg.setModal(true);
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F2, Qt::AltModifier);
  // A dialog with a table of its own falls back to the main window's.
  QTest::keyClick(edit, Qt::Key_F3);
  EXPECT_EQ(Log, (Calls{"DlgAltF2", "Open1"}));
  // A dialog without a table leaves the main window's keys alone.
  Log.clear();
  // With its table gone the dialog no longer passes keys on, although the main table is still
  // registered: neither F3 nor Alt+F2 may log anything.
  delete keys;
  QTest::keyClick(edit, Qt::Key_F3);
  QTest::keyClick(edit, Qt::Key_F2, Qt::AltModifier);
  EXPECT_TRUE(Log.empty());
}

TEST_F(HotKeysTest, AHandlerMayCloseItsWindow)
{
  THotKeys* table = nullptr;
  QLineEdit* edit = OpenChild(&table);
  QMdiSubWindow* sub = Area->activeSubWindow();
  // The handler destroys the window whose key is being handled, including the edit that received
  // it. Nothing after the delete may touch them, neither here nor in the code that called the
  // handler.
  table->AddKey(QKeyCombination(Qt::Key_Escape), [sub](const THotKey&) { delete sub; });
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_TRUE(Area->subWindowList().isEmpty());
  // The edit no longer exists, so the key goes to the MDI area; it shows that the main table still
  // works afterwards.
  QTest::keyClick(Area, Qt::Key_F2);
  EXPECT_EQ(Log, (Calls{"EditToFront"}));
}

}  // namespace
