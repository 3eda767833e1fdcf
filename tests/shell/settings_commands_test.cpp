// The commands of "&Einstellungen" and "&Hilfe": clock parameters, the font
// command of the windows and the routing of help requests.
#include "calc/global_data.h"
#include "core/parameter.h"
#include "core/ui/ext_basis.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/settings_dialogs.h"
#include "data/ui/file_commands.h"
#include "shell/main_file_commands.h"
#include "shell/status_bar.h"
#include "shell/tool_bar.h"
#include "tests/program_settings_scope.h"
#include "tests/shell/main_form_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Runs the settings, help and font commands through the main window's menu items and buttons and
// reads the effect back from the settings, the widgets and the recorded messages. Handlers
// registered under a dialog's name play the user, so each must be set before the command that
// opens the dialog, and a later one under the same name replaces it. Help requests are recognised
// by the message that no help file is installed, which carries the requested context. Child
// windows added along the way stay open, and the newest one is made active.
class SettingsCommandsTest : public MainFormTest {
protected:
  // A child window whose client is one edit with a help context.
  QLineEdit* ChildWithEdit(int childContext, int editContext)
  {
    auto* w = Add<TFakeChart>("Horoskop : Test");
    auto* edit = new QLineEdit;
    edit->setProperty("helpContext", editContext);
    w->setWidget(edit);
    w->setProperty("helpContext", childContext);
    // Qt gives keyboard focus only within the active window, so the main window and then the child
    // are activated before setFocus. The pass through the event loop lets pending activation and
    // focus events arrive before a test relies on them.
    Main->activateWindow();
    QApplication::setActiveWindow(Main.get());
    Activate(w);
    edit->setFocus();
    QApplication::processEvents();
    return edit;
  }
  // Collects the contexts in the order of the requests and ignores other messages. The message
  // list keeps growing, so callers clear it before a request they want to see alone.
  std::vector<int> HelpShown()
  {
    std::vector<int> contexts;
    for (const TMessageLayout& m : Dialogs->Messages)
      if (m.Message == "Es ist keine Hilfedatei installiert.") contexts.push_back(m.HelpContext);
    return contexts;
  }
};

TEST_F(SettingsCommandsTest, MenusHoldTheirItemsInOrder)
{
  auto* settings = Main->menuBar()->findChild<QMenu*>("menEinstellungen");
  auto* help = Main->menuBar()->findChild<QMenu*>("menHelp");
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(help, nullptr);
  QStringList captions;
  // Separators are listed as "-", so the comparison also checks where the groups of the menu begin
  // and end.
  for (QAction* a : settings->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions, (QStringList{"&Uhrparameter...", "Aspekt-&Orben...", "Planetenauswahl...",
                                   QString::fromUtf8("Planeten&sätze..."), "&Ayanamsa...", "-", "S&ymbol-Auswahl...",
                                   "&Farbeinstellung...", "-", "&Benutzer-Information...", "&Verzeichnisse...", "-",
                                   "Funktions&leiste", QString::fromUtf8("A&nschluß")}));
  captions.clear();
  for (QAction* a : help->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions, (QStringList{"&Inhalt", "&Suchen...", "-", "Inf&o..."}));
}

// A click on a switch item moves its check mark once and the setting with it.
TEST_F(SettingsCommandsTest, SwitchItemsTurnTheirSettingOnAndOffAgain)
{
  TWindowSettings& windows = Main->Settings()->Main.Windows;
  struct TCase {
    const char* Item;
    // A pointer to member lets each case name the flag it expects to change; windows.*c.Setting
    // reads it from the live settings.
    bool TWindowSettings::*Setting;
    bool ToolBar;  // the tool bar shows while the item is checked
  };
  const TCase cases[] = {{"menFunktionsleiste", &TWindowSettings::ToolBar, true},
                         {"menAnschlu", &TWindowSettings::ReopenLastFile, false}};
  for (const TCase& c : cases) {
    QAction* item = Main->Action(c.Item);
    const bool start = item->isChecked();
    // Two triggers, away from the start value and back to it: an item that starts checked must
    // read false, then true. A trigger that toggled twice would fail in the first round, and the
    // settings end as they began.
    for (bool expected : {!start, start}) {
      item->trigger();
      EXPECT_EQ(item->isChecked(), expected) << c.Item;
      EXPECT_EQ(windows.*c.Setting, expected) << c.Item;
      if (c.ToolBar) { EXPECT_EQ(Main->ToolPanel()->isHidden(), !expected) << c.Item; }
    }
  }
}

// The clock parameters show the zone the atlas gives for the clock's place
// and moment; keeping it leaves the clock following winter and summer time,
// another zone chosen there stays and is written for the next start.
TEST_F(SettingsCommandsTest, AZoneChosenInTheClockParametersStaysWhileTheAtlasZoneFollowsThePlace)
{
  // Fixes the current time at 10:00 UTC on a summer day, so that both the zone shown and the local
  // hour below are predictable.
  TPinnedClock july(QDateTime(QDate(2026, 7, 15), QTime(10, 0), Qt::UTC));
  CParameter& p = *Main->Settings();
  ASSERT_FALSE(p.Main.Clock.ZoneFixed) << "a fresh install follows its place";
  std::string shown;
  std::string typed;
  // One handler serves both runs. While typed is empty it only notes the zone shown and saves;
  // afterwards it first types the new zone. It refers to locals of this test, so it must not run
  // after they are gone.
  Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgEingabe*>(o);
    d.show();
    QApplication::processEvents();
    shown = d.edZeitzone->currentText().toStdString();
    if (!typed.empty()) {
      d.edZeitzone->setFocus();
      // Selecting everything first makes the typed zone replace the one shown instead of being
      // added to it.
      d.edZeitzone->lineEdit()->selectAll();
      QTest::keyClicks(d.edZeitzone->lineEdit(), QString::fromStdString(typed));
    }
    d.btSpeichernClick();
    return d.result();
  };
  Main->Action("menUhrparameter")->trigger();
  EXPECT_EQ(shown, "MESZ") << "Munich keeps summer time in July";
  EXPECT_FALSE(p.Main.Clock.ZoneFixed);

  typed = "GMT";
  Main->Action("menUhrparameter")->trigger();
  EXPECT_TRUE(p.Main.Clock.ZoneFixed);
  EXPECT_EQ(p.Main.Clock.ZoneName, "GMT");
  EXPECT_EQ(p.Main.Clock.ZoneOffset, 0);
  CTime now;
  // The time is taken after the dialog was saved, so it has to use the zone just fixed. With GMT
  // the pinned 10:00 UTC stays hour 10; summer time (MESZ, two hours ahead) would give 12.
  now.SetNow();
  EXPECT_EQ(now.GetZoneName(), "GMT");
  EXPECT_NEAR(now.GetLocalHour(), 10, 1e-6);
}

TEST_F(SettingsCommandsTest, ClockParametersFillTheSettingsAndFreeTheSlot)
{
  CParameter& p = *Main->Settings();
  // The clock has to be on at first, or unchecking it in the dialog would prove nothing.
  ASSERT_TRUE(p.Main.Clock.StatusBarClock);
  const std::string zone = p.Main.Clock.ZoneName;
  Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgEingabe*>(o);
    d.show();
    QApplication::processEvents();
    d.cbName->setEditText("Meine Uhr");
    d.edZeit->setText("30");
    d.ckEgm->setChecked(false);
    d.btSpeichernClick();
    return d.result();
  };
  Main->Action("menUhrparameter")->trigger();
  EXPECT_EQ(p.Main.Clock.Name, "Meine Uhr");
  EXPECT_EQ(p.Main.Clock.WaitSeconds, 30);
  EXPECT_FALSE(p.Main.Clock.StatusBarClock);
  EXPECT_EQ(p.Main.Clock.ZoneName, zone) << "the zone the dialog showed";
  EXPECT_EQ(Main->StatusPanel()->ClockWidth(), 0) << "the status-bar clock is hidden";
  // The slot must be empty once the command returns, after saving as well as after Cancel below.
  EXPECT_EQ(Main->HandOver().Get(gsNew), nullptr);

  // Cancel changes nothing and still frees the dialog's horoscope.
  Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgEingabe*>(o);
    // The name is edited before Cancel, so the unchanged setting shows that the edit was
    // discarded.
    d.cbName->setEditText("Andere Uhr");
    d.btCancelClick();
    return d.result();
  };
  Main->Action("menUhrparameter")->trigger();
  EXPECT_EQ(p.Main.Clock.Name, "Meine Uhr");
  EXPECT_EQ(Main->HandOver().Get(gsNew), nullptr);
}

TEST_F(SettingsCommandsTest, HelpRequestsGoToTheFocusedControlFirst)
{
  struct TCase {
    const char* What;
    int Data;
    int ChildContext, EditContext;
    // The value expected in callHelp after routing: false when the request was answered with a
    // context here, true when it is to go on.
    bool CallHelp;
    std::vector<int> Shown;
  };
  const std::vector<TCase> cases = {
      {"context request, control with context", 0, 0, 815, false, {815}},
      {"context request, control without context", 0, 815, 0, true, {}},
      {"request with data goes on unchanged", 42, 0, 815, true, {}},
  };
  for (const TCase& c : cases) {
    Dialogs->Messages.clear();
    ChildWithEdit(c.ChildContext, c.EditContext);
    // Starts as the opposite of the expected value, so a routing that leaves the flag untouched
    // fails. The first case expects false and therefore starts with true.
    bool callHelp = !c.CallHelp;
    EXPECT_TRUE(Main->RouteHelpRequest(1, c.Data, callHelp));
    EXPECT_EQ(callHelp, c.CallHelp) << c.What;
    EXPECT_EQ(HelpShown(), c.Shown) << c.What;
  }

  struct TButtonCase {
    const char* What;
    int ChildContext, EditContext;
    bool MainButton;
    std::vector<int> Shown;
  };
  const std::vector<TButtonCase> buttons = {
      {"the focused control's context", 12, 815, false, {815}},
      {"else the child's own", 12, 0, false, {12}},
      {"nothing without any", 0, 0, false, {}},
      {"the main window's button", 12, 815, true, {3005}},
  };
  for (const TButtonCase& c : buttons) {
    Dialogs->Messages.clear();
    ChildWithEdit(c.ChildContext, c.EditContext);
    // The tool bar's button leads to context 3005 although the focused edit has 815 and the child
    // 12. The call with a null sender looks at the focused control first and then at the child.
    if (c.MainButton) Main->ToolPanel()->sbHelp->click();
    else Main->HelpButtonClick(nullptr);
    EXPECT_EQ(HelpShown(), c.Shown) << c.What;
  }

  Dialogs->Messages.clear();
  Main->Action("menInhalt")->trigger();
  // The contents item asks for context 1 even though the child windows of the loops above are
  // still open with contexts of their own.
  EXPECT_EQ(HelpShown(), std::vector<int>{1});
}

TEST_F(SettingsCommandsTest, FontCommandEditsOnlyAFontTheHelperKeeps)
{
  Dialogs->DialogHandlers["FontDialog1"] = [](QObject* o) {
    auto& d = *qobject_cast<QFontDialog*>(o);
    // Starting from the dialog's current font changes the size alone and keeps the family the
    // command passed in.
    QFont f = d.currentFont();
    f.setPointSize(21);
    d.setCurrentFont(f);
    return static_cast<int>(QDialog::Accepted);
  };
  // Without child windows nothing happens.
  RunFontCommand(nullptr);
  EXPECT_TRUE(Dialogs->Dialogs.empty());

  QLineEdit* plain = ChildWithEdit(0, 0);
  RunFontCommand(plain);
  EXPECT_TRUE(Dialogs->Dialogs.empty()) << "no helper, no font dialog";

  QLineEdit* kept = ChildWithEdit(0, 0);
  kept->setObjectName("edKept");
  // The attached helper is what makes the edit eligible for the font command; the plain edit above
  // has none. It is released at the end of the test while the edit still exists.
  AttachExtBasis(kept, 0, 412, "FontTest", kEbFont);
  RunFontCommand(kept);
  // The list of opened dialogs is not cleared in this test, so exactly one entry also confirms
  // that the two earlier calls opened none.
  ASSERT_EQ(Dialogs->Dialogs, std::vector<std::string>{"FontDialog1"});
  EXPECT_EQ(kept->font().pointSize(), 21);

  // A menu item edits the focused control of the active child.
  kept->font().pointSize();
  Dialogs->DialogHandlers["FontDialog1"] = [](QObject* o) {
    auto& d = *qobject_cast<QFontDialog*>(o);
    QFont f = d.currentFont();
    f.setPointSize(9);
    d.setCurrentFont(f);
    return static_cast<int>(QDialog::Accepted);
  };
  // The item knows nothing of the edit, so the command can find it only through the focus set
  // next. Size 9 differs from the 21 left by the previous run, which makes the change visible.
  QAction item("Schriftart", nullptr);
  kept->setFocus();
  Main->Schriftart1Click(&item);
  EXPECT_EQ(kept->font().pointSize(), 9);
  ReleaseExtBasis(kept);
}

// Settings name fonts as Windows knows them; a desktop that only substitutes
// such a family must not replace it when the user confirms without a change,
// and a family chosen from the dialog is kept without its foundry.
TEST_F(SettingsCommandsTest, FontDialogsKeepASubstitutedFamilyUntilTheUserChoosesAnother)
{
  const QString stored = QStringLiteral("Arial");
  ASSERT_FALSE(QFontDatabase::families().contains(stored)) << "the system has the family itself";
  // QFont reports the family asked for, QFontInfo the one really used. The test needs them to
  // differ; where the system has the stored family there is no substitution to check, and the
  // assertions end the test.
  ASSERT_NE(QFontInfo(QFont(stored)).family(), stored);
  Dialogs->DialogHandlers["FontDialog1"] = [](QObject*) { return static_cast<int>(QDialog::Accepted); };
  // The same answer, OK without a change, is needed under both names: RunFontCommand opens
  // "FontDialog1", the file commands' FontCommand opens "FontDialog".
  Dialogs->DialogHandlers["FontDialog"] = Dialogs->DialogHandlers["FontDialog1"];

  QLineEdit* kept = ChildWithEdit(0, 0);
  kept->setObjectName("edKept");
  AttachExtBasis(kept, 0, 412, "FontTest", kEbFont);
  kept->setFont(QFont(stored, 11));
  RunFontCommand(kept);
  EXPECT_EQ(kept->font().family(), stored);
  EXPECT_EQ(kept->font().pointSize(), 11);

  // The second route to a font dialog works on a family name and a size instead of a control. Both
  // arguments are input and output: they preset the dialog and receive the choice.
  const std::unique_ptr<IFileCommands> commands = MakeMainFileCommands(*Main);
  std::string family = stored.toStdString();
  int points = 10;
  ASSERT_TRUE(commands->FontCommand(family, points));
  EXPECT_EQ(family, stored.toStdString());
  EXPECT_EQ(points, 10);

  // Another size keeps the family; another family is stored as its name alone.
  QString tagged;
  // Qt adds the foundry in brackets, as in "Name [Foundry]", when several foundries supply a
  // family of the same name. Without such a family tagged stays empty and the last check is
  // skipped.
  for (const QString& f : QFontDatabase::families())
    if (f.endsWith(QLatin1Char(']'))) tagged = f;
  Dialogs->DialogHandlers["FontDialog"] = [tagged](QObject* o) {
    auto& d = *qobject_cast<QFontDialog*>(o);
    QFont f = d.currentFont();
    // Only the size changes, from 10 to 14. The family must come back as stored, even though the
    // dialog can display only its substitute.
    f.setPointSize(14);
    d.setCurrentFont(f);
    return static_cast<int>(QDialog::Accepted);
  };
  ASSERT_TRUE(commands->FontCommand(family, points));
  EXPECT_EQ(family, stored.toStdString());
  EXPECT_EQ(points, 14);
  if (!tagged.isEmpty()) {
    Dialogs->DialogHandlers["FontDialog"] = [tagged](QObject* o) {
      auto& d = *qobject_cast<QFontDialog*>(o);
      d.setCurrentFont(QFont(tagged, 12));
      return static_cast<int>(QDialog::Accepted);
    };
    ASSERT_TRUE(commands->FontCommand(family, points));
    EXPECT_FALSE(QString::fromStdString(family).contains(QLatin1Char('['))) << family;
    // The stored name must be the beginning of the tagged one: "Name [Foundry]" is kept as "Name".
    EXPECT_TRUE(tagged.startsWith(QString::fromStdString(family))) << family;
  }
  ReleaseExtBasis(kept);
}

}  // namespace
