// The ayanamsa list, the data folders, the user information and the about
// box, each opened from its menu command.
#include "chart/colour_dialogs.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/ui/small_controls.h"
#include "data/ui/settings_dialogs.h"
#include "shell/ayanamsa_dialog.h"
#include "shell/info_dialogs.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/widget_checks.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>

namespace {

// Does nothing unless DALVOS_PICTURES names a folder, so an ordinary run leaves no files behind.
// The result of save() is ignored, so a picture that can't be written doesn't fail a test.
void SavePicture(QWidget& w, const char* name)
{
  if (const char* dir = getenv("DALVOS_PICTURES")) {
    w.show();
    // Lets the pending show, layout and paint events run before the widget is grabbed.
    QApplication::processEvents();
    w.grab().save(QDir(dir).filePath(name));
  }
}

// A file that can't be opened yields the same empty array as an empty file.
QByteArray FileBytes(const std::string& path)
{
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// P() is the main form's live settings object, so a test can compare what the settings hold in
// memory with what AyanamsaOnDisk() reads back from the ini file.
class SmallSettingsDialogsTest : public MainFormTest {
protected:
  CParameter& P() { return *Main->Settings(); }
  std::string IniPath() { return P().IniFile->FileName(); }
  // The section as it stands on disk.
  std::vector<std::string> AyanamsaOnDisk()
  {
    // A separate TIniFile on the same path reads the file afresh instead of asking the settings'
    // own P().IniFile object.
    TIniFile file(IniPath());
    return file.ReadSectionValues("Ayanamsa");
  }
  void WriteAyanamsaSection(const std::vector<std::string>& lines)
  {
    // Entries left by an earlier case would otherwise stay beside the new ones and shift the list
    // indexes the tests use.
    P().IniFile->EraseSection("Ayanamsa");
    for (const std::string& l : lines) {
      // Splits at the first '=': "Eins=22°,1900,50\",1" becomes the key "Eins" and the value
      // "22°,1900,50\",1". Every line passed in needs an '='.
      const size_t eq = l.find('=');
      P().IniFile->WriteString("Ayanamsa", l.substr(0, eq), l.substr(eq + 1));
    }
    // Inside a helper, ASSERT_TRUE returns from the helper only. The calling test is marked as
    // failed but runs on.
    ASSERT_TRUE(P().IniFile->UpdateFile());
  }
  // Runs "&Ayanamsa..." with the handler acting on the dialog.
  void RunAyanamsa(const std::function<int(TdlgAyanamsa&)>& act)
  {
    // The handler is keyed by the dialog's class name and holds its own copy of act. It stays
    // registered after this call, so a test that wants the dialog without it has to erase it. The
    // int that act returns is handed back as the handler's result.
    Dialogs->DialogHandlers["TdlgAyanamsa"] = [act](QObject* o) { return act(*qobject_cast<TdlgAyanamsa*>(o)); };
    Main->Action("menAyanamsa1")->trigger();
  }
  // Returns the index of the first entry with exactly this name, or -1 if there is none.
  static int Find(const TdlgAyanamsa& d, const std::string& name)
  {
    for (int i = 0; i < d.EntryCount(); ++i)
      if (d.Entry(i).GetName() == name) return i;
    return -1;
  }
  // Collects the help contexts of the "no help file" messages in the order they were shown;
  // messages with other texts are skipped.
  std::vector<int> HelpShown()
  {
    std::vector<int> contexts;
    for (const TMessageLayout& m : Dialogs->Messages)
      if (m.Message == "Es ist keine Hilfedatei installiert.") contexts.push_back(m.HelpContext);
    return contexts;
  }
};

// The order matters, because the tests address entries by index: 1 is Raman, 3 is Standard and 4
// is Lahiri. The last field marks the default entry, and only Standard has a 1 there.
const std::vector<std::string> kBuiltIn = {
    "Daw Hla Than=22°22',1900,50.25\",0",       "Raman=21°42',1950,50.33\",0",
    "Bizemont=23°37'9\",1920,50.22\",0",        "Standard=23°21'14.4\",1901,50.22\",1",
    "Lahiri=23°9'34\",1950,50.22\",0",          "Krishnamurti=23°3'58\",1950,50.22\",0",
    "Houck=23°4'17\",1950,50.22\",0",           "Fagan-Bradley=24°2',1950,50.22\",0",
};

TEST_F(SmallSettingsDialogsTest, AyanamsaListRules)
{
  // Act and Check run one after the other on the same open dialog, so Check sees the list as
  // edited, before Cancel closes it.
  struct TCase {
    const char* What;
    std::vector<std::string> Section;  // empty: the built-in list
    std::function<void(TdlgAyanamsa&)> Act;
    std::function<void(TdlgAyanamsa&)> Check;
  };
  // btNeuClick() works as a pair: the first call opens the edit mode, the second takes the entry
  // over. setChecked() doesn't emit clicked(), so ckStandardClick() is called by hand.
  const auto add = [](TdlgAyanamsa& d, const char* name, bool standard) {
    d.btNeuClick();
    d.edName->setText(name);
    d.ckStandard->setChecked(standard);
    d.ckStandardClick();
    d.btNeuClick();
  };
  const std::vector<TCase> cases = {
      {"Neu proposes the smallest free number",
       {"Ayanamsa1=22°,1900,50\",1", "Ayanamsa3=22°,1900,50\",0"},
       [](TdlgAyanamsa& d) { d.btNeuClick(); },
       [](TdlgAyanamsa& d) {
         // Numbers 1 and 3 are taken in this section, so the gap at 2 is proposed rather than 4.
         EXPECT_TRUE(d.InEditMode());
         EXPECT_EQ(d.edName->text(), "Ayanamsa2");
         EXPECT_FALSE(d.btChange->isEnabled()) << "replace is off after Neu";
         EXPECT_FALSE(d.btOk->isEnabled());
         EXPECT_FALSE(d.btCancel->isEnabled());
         EXPECT_FALSE(d.lbAyanamsa->isEnabled());
         EXPECT_EQ(d.btNeu->text(), "<< Neu");
         EXPECT_EQ(d.btDel->text(), "Abbruch");
         // In edit mode this button is "Abbruch", so the click drops the new entry and deletes
         // nothing: the two entries remain.
         d.btDelClick();
         EXPECT_FALSE(d.InEditMode());
         EXPECT_EQ(d.EntryCount(), 2);
       }},
      {"a second Lahiri is numbered", {},
       [&](TdlgAyanamsa& d) { add(d, "Lahiri", false); },
       [](TdlgAyanamsa& d) {
         // The eight built-in entries plus the new one make nine. It is appended at index 8 and
         // becomes the selected row, and since "Lahiri" is taken it gets the suffix 1.
         EXPECT_EQ(d.EntryCount(), 9);
         EXPECT_EQ(d.Entry(8).GetName(), "Lahiri1");
         EXPECT_EQ(d.lbAyanamsa->currentRow(), 8);
       }},
      {"and a third one after Lahiri1", {"Lahiri=23°,1950,50\",1", "Lahiri1=23°,1950,50\",0"},
       [&](TdlgAyanamsa& d) { add(d, "Lahiri", false); },
       [](TdlgAyanamsa& d) { EXPECT_EQ(d.Entry(2).GetName(), "Lahiri2"); }},
      {"a new default entry is the only one", {},
       [&](TdlgAyanamsa& d) { add(d, "Neu", true); },
       [](TdlgAyanamsa& d) {
         EXPECT_EQ(d.DefaultIndex(), 8);
         // The first character of a row shows its state: ">" for the default entry, a tab for
         // another one.
         EXPECT_EQ(d.lbAyanamsa->item(8)->text().left(1), ">");
         EXPECT_EQ(d.lbAyanamsa->item(3)->text().left(1), "\t") << "Standard lost its mark";
       }},
      {"unticking the default makes the first entry it", {},
       [](TdlgAyanamsa& d) {
         d.lbAyanamsa->SelectItem(3);
         EXPECT_TRUE(d.ckStandard->isChecked());
         d.ckStandard->setChecked(false);
         d.ckStandardClick();
       },
       [](TdlgAyanamsa& d) {
         // The list keeps a default entry: with the mark removed from index 3 it passes to index
         // 0, and the selection moves there too.
         EXPECT_EQ(d.DefaultIndex(), 0);
         EXPECT_EQ(d.lbAyanamsa->currentRow(), 0);
         EXPECT_TRUE(d.ckStandard->isChecked());
       }},
      {"the only entry cannot be deleted", {"Eins=22°,1900,50\",1"},
       [](TdlgAyanamsa& d) {
         d.lbAyanamsa->SelectItem(0);
         d.btDelClick();
       },
       [](TdlgAyanamsa& d) { EXPECT_EQ(d.EntryCount(), 1); }},
      {"deleting the default makes the first entry it", {},
       [](TdlgAyanamsa& d) {
         d.lbAyanamsa->SelectItem(3);
         d.btDelClick();
       },
       [](TdlgAyanamsa& d) {
         // Index 3 was both selected and the default. The default falls back to index 0 while the
         // selection stays on row 3, where Lahiri has moved up from index 4.
         EXPECT_EQ(d.EntryCount(), 7);
         EXPECT_EQ(Find(d, "Standard"), -1);
         EXPECT_EQ(d.DefaultIndex(), 0);
         EXPECT_EQ(d.lbAyanamsa->currentRow(), 3) << "the same index";
       }},
      {"a year or a value that is no number is taken back", {},
       [](TdlgAyanamsa& d) {
         // Row 4 is Lahiri. As with Neu, the first btChangeClick() opens the edit mode and the
         // second one takes the fields over.
         d.lbAyanamsa->SelectItem(4);
         d.btChangeClick();
         d.edJahr->setText("neunzehn");
         d.edGrad->setText("x");
         d.edGradProJahr->setText("50.22\"");
         d.btChangeClick();
       },
       [](TdlgAyanamsa& d) {
         // The unreadable year and value fall back to what the entry held before, and the edit
         // mode ends all the same.
         const TAyanamsa& a = d.Entry(4);
         EXPECT_EQ(a.GetName(), "Lahiri");
         EXPECT_EQ(a.GetEpochText(), "1950");
         EXPECT_EQ(a.GetValueText(), "23°9'34\"");
         EXPECT_FALSE(d.InEditMode());
       }},
  };
  for (const TCase& c : cases) {
    WriteAyanamsaSection(c.Section.empty() ? kBuiltIn : c.Section);
    // Read back from the file rather than taken from c.Section, so the later comparison is between
    // two reads of the same kind.
    const std::vector<std::string> before = AyanamsaOnDisk();
    // The checks sit inside the handler, so a dialog that never opened would pass unnoticed
    // without this flag.
    bool ran = false;
    RunAyanamsa([&](TdlgAyanamsa& d) {
      c.Act(d);
      c.Check(d);
      ran = true;
      return static_cast<int>(mrCancel);
    });
    EXPECT_TRUE(ran) << c.What;
    EXPECT_EQ(AyanamsaOnDisk(), before) << c.What << ": Cancel writes nothing";
  }
}

TEST_F(SmallSettingsDialogsTest, AyanamsaOkWritesTheSectionAtOnce)
{
  WriteAyanamsaSection(kBuiltIn);
  RunAyanamsa([&](TdlgAyanamsa& d) {
    SavePicture(d, "ayanamsa.png");
    d.btNeuClick();
    d.edName->setText("Eigen");
    d.edGrad->setText("24°");
    d.edJahr->setText("2000");
    d.ckStandard->setChecked(true);
    d.ckStandardClick();
    d.btNeuClick();
    // Selects Raman, which is then deleted, so one OK has to store an added, a deleted and a
    // changed entry together.
    d.lbAyanamsa->SelectItem(1);
    d.btDelClick();
    d.btOkClick();
    return d.result();
  });
  std::vector<std::string> expected = kBuiltIn;
  expected.erase(expected.begin() + 1);
  // With Raman gone, Standard has moved from index 3 to 2. Its last field turns from 1 to 0
  // because Eigen took over the default.
  expected[2] = "Standard=23°21'14.4\",1901,50.22\",0";
  // The test never fills in edGradProJahr, so the 50.25" is the value the dialog itself put into
  // the new entry.
  expected.push_back("Eigen=24°,2000,50.25\",1");
  EXPECT_EQ(AyanamsaOnDisk(), expected);
  EXPECT_EQ(P().CurrentAyanamsa.GetName(), "Eigen");

  // The dasa dialog's button reaches the same dialog.
  Dialogs->Dialogs.clear();
  // Without a handler the call is still recorded in Dialogs->Dialogs and comes back as mrCancel.
  // The record was cleared first, so it holds this one opening only.
  Dialogs->DialogHandlers.erase("TdlgAyanamsa");
  EXPECT_EQ(ShowAyanamsaDialog(), mrCancel);
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"TdlgAyanamsa"});
}

TEST_F(SmallSettingsDialogsTest, AyanamsaVorgabeStaysAfterCancelButNotOnAReadOnlyFile)
{
  WriteAyanamsaSection({"Eins=22°,1900,50\",1"});
  RunAyanamsa([](TdlgAyanamsa& d) {
    // Replaces the single entry by the eight built-in ones, with Standard at index 3 as default.
    // This goes to the file at once, which is why the Cancel below doesn't undo it.
    d.btVorgabeClick();
    EXPECT_EQ(d.EntryCount(), 8);
    EXPECT_EQ(d.DefaultIndex(), 3);
    return static_cast<int>(mrCancel);
  });
  EXPECT_EQ(AyanamsaOnDisk(), BuiltInAyanamsaDefinitions());

  WriteAyanamsaSection({"Eins=22°,1900,50\",1"});
  const QByteArray before = FileBytes(IniPath());
  P().IniFile->ReadOnly = true;
  RunAyanamsa([](TdlgAyanamsa& d) {
    d.btVorgabeClick();
    // Two clicks add an entry with the proposed values, so OK has a change to store besides the
    // restored list.
    d.btNeuClick();
    d.btNeuClick();
    d.btOkClick();
    return d.result();
  });
  // Compares the whole file byte by byte, so a change outside the Ayanamsa section would show up
  // too.
  EXPECT_EQ(FileBytes(IniPath()), before);
  P().IniFile->ReadOnly = false;
}

TEST_F(SmallSettingsDialogsTest, DirectoryEditsCheckAndStoreFolders)
{
  // The folder is deleted when root goes out of scope, so it has to outlive both runs of the
  // dialog.
  QTemporaryDir root;
  ASSERT_TRUE(QDir(root.path()).mkpath("orben"));
  ASSERT_TRUE(QDir(root.path()).mkpath("texte"));
  const QString orbs = root.path() + "/orben";
  const QString texts = root.path() + "/texte";
  const std::string oldBackup = P().Folders[dfBackupDateien];
  const std::string oldHoroscopes = P().Folders[dfHoroskopDateien];

  Dialogs->DialogHandlers["TdlgVerzeichnisse"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgVerzeichnisse*>(o);
    d.show();
    QApplication::processEvents();
    // The edits are addressed by index: here 0 is the horoscope folder, 1 the backups, 4 the texts
    // and 5 the aspect orbs.
    EXPECT_EQ(d.Edit(0)->text().toStdString(), oldHoroscopes);
    // "&Deutungstexte:": a typed doubled separator at the end loses one, "\" is "/".
    QLineEdit* src = d.findChild<QLineEdit*>("edSrcPfad");
    src->clear();
    // The keys typed after the path are "\" and "/". The first is turned into "/", the second
    // would double it, and a single "/" is left.
    QTest::keyClicks(src, texts + "\\/");
    EXPECT_EQ(src->text(), texts + "/");
    EXPECT_EQ(d.StateOf(4), TdlgVerzeichnisse::psValid);
    EXPECT_EQ(d.TreeFolder(), texts) << "the tree follows a valid folder";
    // "&Sicherungskopien:": a missing folder is red.
    QLineEdit* bak = d.findChild<QLineEdit*>("edBakPfad");
    bak->clear();
    QTest::keyClicks(bak, root.path() + "/fehlt");
    EXPECT_EQ(d.StateOf(1), TdlgVerzeichnisse::psMissing);
    // A tree choice after entering "&Aspektorben:" fills that edit in green.
    d.edPfadEnter(5);
    d.DirectoryListBox1Enter();
    d.SetTreeFolder(orbs);
    EXPECT_EQ(d.Edit(5)->text(), orbs + "/");
    EXPECT_EQ(d.StateOf(5), TdlgVerzeichnisse::psTree);
    // The psTree state lasts only while the tree is in use; on leaving it the edit is an ordinary
    // valid one.
    d.DirectoryListBox1Exit();
    EXPECT_EQ(d.StateOf(5), TdlgVerzeichnisse::psValid);
    // Without the separator at the end it is added on OK.
    d.Edit(5)->setText(orbs);
    SavePicture(d, "directories.png");
    d.btOk->click();
    return d.result();
  };
  Main->Action("menVerzeichnisse")->trigger();
  EXPECT_EQ(P().Folders[dfTextDateien], texts.toStdString() + "/");
  EXPECT_EQ(P().Folders[dfAspektOrben], orbs.toStdString() + "/");
  // Edit 1 still holds the red path when OK is clicked. The other folders are stored and this one
  // keeps its old value.
  EXPECT_EQ(P().Folders[dfBackupDateien], oldBackup) << "a red folder is not stored";
  EXPECT_EQ(P().Folders[dfHoroskopDateien], oldHoroscopes);
  // Every later file access uses the new folder.
  EXPECT_EQ(DataFilePath(439).rfind(orbs.toStdString() + "/", 0), 0u) << DataFilePath(439);

  Dialogs->DialogHandlers["TdlgVerzeichnisse"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgVerzeichnisse*>(o);
    // This folder exists, so Cancel is the only reason why it isn't stored.
    d.Edit(5)->setText(texts);
    d.btCancel->click();
    return d.result();
  };
  Main->Action("menVerzeichnisse")->trigger();
  EXPECT_EQ(P().Folders[dfAspektOrben], orbs.toStdString() + "/");
}

TEST_F(SmallSettingsDialogsTest, UserInformationIsStoredOnOkOnly)
{
  P().Main.Page.User = "Alt";
  P().Main.Page.Address = "Gasse 1";
  const auto run = [&](bool ok) {
    // ok is captured by value because the handler stays registered after run() has returned and
    // its parameter is gone.
    Dialogs->DialogHandlers["TdlgBenutzerInformation"] = [&, ok](QObject* o) {
      auto& d = *qobject_cast<TdlgBenutzerInformation*>(o);
      EXPECT_EQ(d.windowTitle(), "Benutzer Information");
      // Holds in both runs: the second one still finds "Alt", since the cancelled first run stored
      // nothing.
      EXPECT_EQ(d.edUser->text(), QString::fromStdString(P().Main.Page.User));
      d.edUser->setText("Erika Muster");
      d.edAdress->setText("Hauptstraße 5, Wien");
      if (ok) SavePicture(d, "user_information.png");
      (ok ? d.btOk : d.btCancel)->click();
      return d.result();
    };
    Main->Action("menBenutzerInformation")->trigger();
  };
  // Cancel has to come first. After OK the settings would already hold the typed values, and a
  // Cancel that stored them would go unnoticed.
  run(false);
  EXPECT_EQ(P().Main.Page.User, "Alt");
  EXPECT_EQ(P().Main.Page.Address, "Gasse 1");
  run(true);
  EXPECT_EQ(P().Main.Page.User, "Erika Muster");
  EXPECT_EQ(P().Main.Page.Address, "Hauptstraße 5, Wien");
}

TEST_F(SmallSettingsDialogsTest, AboutShowsBuildAndAsksForHelp)
{
  int result = 0;
  Dialogs->DialogHandlers["TdlgAbout"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgAbout*>(o);
    EXPECT_EQ(d.windowTitle(), "Info");
    EXPECT_EQ(d.st1->text(), "DALVOS");
    EXPECT_TRUE(d.stBuild->text().startsWith("Build : ")) << d.stBuild->text().toStdString();
    // "Build : " is 8 characters long, so a greater length means that something follows the label.
    EXPECT_GT(d.stBuild->text().size(), 8);
    // The anchors make the whole text match, as "Datum : 05.03.2024" does.
    EXPECT_TRUE(d.stBuildDate->text().contains(QRegularExpression("^Datum : \\d\\d\\.\\d\\d\\.\\d{4}$")))
        << d.stBuildDate->text().toStdString();
    EXPECT_FALSE(d.Image1->pixmap().isNull());
    EXPECT_EQ(d.btHelp->text(), "&Hilfe");
    SavePicture(d, "about.png");
    // The help button also closes the dialog with mrOk, which the check after the trigger relies
    // on.
    d.btHelp->click();
    result = d.result();
    return result;
  };
  Main->Action("menAbout")->trigger();
  EXPECT_EQ(result, mrOk);
  // Exactly one help message is expected, with context 1.
  EXPECT_EQ(HelpShown(), std::vector<int>{1});
}

}  // namespace

// Other windows find these dialogs through a program-wide reference that
// holds only while the dialog is shown.
TEST_F(SmallSettingsDialogsTest, ShownDialogsAreReachableOnlyWhileShown)
{
  // The lambdas bring the four lookup functions to one signature, so that a single loop can
  // compare their results as QObject pointers.
  struct TCase {
    const char* Action;
    const char* Dialog;
    std::function<QObject*()> Shown;
  };
  const std::vector<TCase> cases = {
      {"menFarbeinstellung", "TdlgFarbeinstellung", [] { return ShownColourSettings(); }},
      {"menAyanamsa1", "TdlgAyanamsa", [] { return ShownAyanamsaDialog(); }},
      {"menBenutzerInformation", "TdlgBenutzerInformation", [] { return ShownUserInformation(); }},
      {"menVerzeichnisse", "TdlgVerzeichnisse", [] { return ShownDirectoryDialog(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dialog);
    QObject* seen = nullptr;
    QObject* dialog = nullptr;
    EXPECT_EQ(c.Shown(), nullptr);
    Dialogs->DialogHandlers[c.Dialog] = [&](QObject* o) {
      dialog = o;
      // Asked while the dialog is up; the same lookup must give null before the command is
      // triggered and again after it returns.
      seen = c.Shown();
      return static_cast<int>(mrCancel);
    };
    Main->Action(c.Action)->trigger();
    // Without this check a handler that never ran would leave both pointers null, and the
    // comparison below would pass.
    EXPECT_NE(dialog, nullptr);
    EXPECT_EQ(seen, dialog);
    EXPECT_EQ(c.Shown(), nullptr);
  }
}

// At 12 pt each row of the ayanamsa list is as high as its text.
TEST_F(SmallSettingsDialogsTest, AtTwelvePointTheAyanamsaRowsHoldTheirText)
{
  // Has to be in force before the dialog is created, and stays so until the end of the test.
  TPointSizeScope larger(12);
  bool seen = false;
  RunAyanamsa([&seen](TdlgAyanamsa& d) {
    seen = true;
    // The row rectangles are measured only after the dialog has been shown and its pending layout
    // events have run.
    d.show();
    QApplication::processEvents();
    QListWidget* list = d.lbAyanamsa;
    // With an empty list the loop below would check nothing.
    EXPECT_GT(list->count(), 0);
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < list->count(); ++row)
      EXPECT_GE(list->visualItemRect(list->item(row)).height(), metrics.height()) << row;
    return static_cast<int>(mrCancel);
  });
  EXPECT_TRUE(seen);
}
