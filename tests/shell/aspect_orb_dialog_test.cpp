// The aspect-orb dialog as the main window's "Aspekt-&Orben..." and the
// windows open it: cells, layout, new files, the close rules.
#include "calc/aspects.h"
#include "core/data_dirs.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/text_services.h"
#include "data/ui/settings_dialogs.h"
#include "formula/ui/script_prompts.h"
#include "shell/aspect_orb_dialog.h"
#include "chart/graf_form.h"
#include "chart/chart_small_dialogs.h"
#include "tests/shell/main_form_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QStackedWidget>
#include <algorithm>
#include <functional>
#include <random>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

class AspectOrbDialogTest : public MainFormTest {
protected:
  AspectOrbDialogTest() { InstallScriptPrompts(); }
  ~AspectOrbDialogTest() override { SetScriptPrompts(nullptr); }

  TdlgAspektOrben& Dialog() { return *Main->AspektOrbenDialog(); }
  CAspekte& Set() { return *GlobalAspectSet(); }
  std::string OrbFolder() { return Main->Settings()->Folders[dfAspektOrben]; }
  QString OrbFile(const QString& name) { return QDir(QString::fromStdString(OrbFolder())).filePath(name + ".INI"); }
  std::string OrbFiles()
  {
    return QDir(QString::fromStdString(OrbFolder())).entryList({"*.INI"}, QDir::Files, QDir::Name).join(" ").toStdString();
  }
  static QByteArray Bytes(const QString& path)
  {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Each "Aspekt-&Orben..." from here on chooses the radix group once and
  // keeps the cells its dialog shows: the orbs, then the first weights.
  void ReadOrbDialogCells(std::vector<std::string>& orbs, std::vector<std::string>& weights)
  {
    Dialogs->DialogHandlers["TdlgAuswahl"] = [round = 0](QObject* d) mutable {
      if (round++ > 0) return static_cast<int>(mrCancel);
      qobject_cast<TdlgAuswahl*>(d)->Select(1);
      return static_cast<int>(mrOk);
    };
    Dialogs->DialogHandlers["TdlgAspektOrben"] = [this, &orbs, &weights](QObject* o) {
      auto& d = *qobject_cast<TdlgAspektOrben*>(o);
      Show(d);
      for (int r = 0; r < d.sgAspektOrben->rowCount(); ++r) orbs.push_back(d.sgAspektOrben->item(r, 1)->text().toStdString());
      for (int r = 0; r < 39; ++r) weights.push_back(d.sgGewicht1->item(r, 1)->text().toStdString());
      d.btClose->click();
      return d.result();
    };
  }

  // The dialog shown without its own event loop, as a user sees it.
  void Show(TdlgAspektOrben& d)
  {
    d.show();
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();
  }
  // Types text into the value cell of a row through the cell editor; the
  // edit stays open.
  static void Type(TOrbGrid* grid, int row, const QString& text)
  {
    grid->setFocus();
    QApplication::processEvents();
    grid->setCurrentCell(row, 1);
    if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) grid->editItem(grid->item(row, 1));
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "a cell editor is open";
    editor->selectAll();
    QTest::keyClicks(editor, text);
  }
  // Types and leaves the cell for the next row, which commits it.
  static QString Enter(TOrbGrid* grid, int row, const QString& text)
  {
    Type(grid, row, text);
    grid->setCurrentCell(row + 1, 1);
    QApplication::processEvents();
    return grid->item(row, 1)->text();
  }
};

TEST_F(AspectOrbDialogTest, MenuOpensTheChosenGroupAndShowsTheNewAssignment)
{
  std::vector<QStringList> choices;
  int round = 0;
  Dialogs->DialogHandlers["TdlgAuswahl"] = [&](QObject* d) {
    auto* choice = qobject_cast<TdlgAuswahl*>(d);
    QStringList items;
    for (QRadioButton* r : choice->rgAuswahl->findChildren<QRadioButton*>()) items << r->text();
    choices.push_back(items);
    EXPECT_EQ(choice->rgAuswahl->title(), "Zuordnung d.Orbdateien");
    EXPECT_EQ(choice->btOK->text(), QString::fromUtf8("Ä&ndern"));
    if (round++ > 0) return static_cast<int>(mrCancel);
    choice->Select(4);
    return static_cast<int>(mrOk);
  };
  int shownGroup = -1;
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [&](QObject* d) {
    auto& dlg = *qobject_cast<TdlgAspektOrben*>(d);
    shownGroup = dlg.Group();
    EXPECT_EQ(dlg.stAnwGruppe2->text(), "Partner");
    EXPECT_EQ(dlg.cbOrbDatei->currentText(), "PAAR_ASP");
    Show(dlg);
    dlg.BitBtn3->click();  // "Neu"
    EXPECT_TRUE(dlg.edOrbDatei->isVisible());
    QTest::keyClicks(dlg.edOrbDatei, "PaarNeu");
    dlg.btOk->click();
    return dlg.result();
  };
  Main->Action("menAspektOrben")->trigger();

  EXPECT_EQ(shownGroup, agPartner);
  ASSERT_EQ(choices.size(), 2u);
  ASSERT_EQ(choices[0].size(), 6);
  EXPECT_EQ(choices[0][0], "&A :Radix:KLASSIK");
  EXPECT_EQ(choices[0][3], "&D :Partner:PAAR_ASP");
  EXPECT_EQ(choices[1][3], "&D :Partner:PaarNeu") << "the choice shows the new file";
  EXPECT_TRUE(QFileInfo::exists(OrbFile("PaarNeu"))) << "Neu and OK write the file without any edited cell";
  EXPECT_EQ(Main->Settings()->Main.AspectOrbs.Names[agPartner - 1], "PaarNeu");
  EXPECT_EQ(Set().CurrentGroup, 0) << "the next use loads the group's file again";
  // The new file is a copy of the partner set: it serves the partner group.
  EXPECT_TRUE(Bytes(OrbFile("PaarNeu")).contains("Anwendungsgruppen=[Partner]"));
}

TEST_F(AspectOrbDialogTest, CellsTakeValidValuesAndRestoreTheOthers)
{
  TdlgAspektOrben& d = Dialog();
  d.SetPage("", agRadix, 0);
  Show(d);
  const QString sunWeight = d.sgGewicht1->item(0, 1)->text();
  const QString conjunctionOrb = d.sgAspektOrben->item(0, 1)->text();
  struct TCase {
    bool Orb;
    QString Typed;
    QString Shown;  // empty: the previous value
  };
  const std::vector<TCase> cases = {
      {false, "600", "600"}, {false, "601", ""},   {false, "-1", ""},    {false, "x", ""},
      {true, "30", "30"},    {true, "30.5", ""},   {true, "5°30'", "5.5"}, {true, "-0.5", ""},
  };
  for (const TCase& c : cases) {
    TOrbGrid* grid = c.Orb ? d.sgAspektOrben : d.sgGewicht1;
    const QString before = grid->item(0, 1)->text();
    EXPECT_EQ(Enter(grid, 0, c.Typed), c.Shown.isEmpty() ? before : c.Shown) << c.Typed.toStdString();
  }
  EXPECT_NE(sunWeight, "600");
  EXPECT_NE(conjunctionOrb, "5.5");
  EXPECT_TRUE(d.Changed());
  d.BitBtn2->click();  // "Übernehmen"
  EXPECT_DOUBLE_EQ(Set().Weight1[1], 6.0) << "600 % is stored as the factor 6";
  EXPECT_DOUBLE_EQ(Set().GetAspectOrb(1), 5.5);
  EXPECT_TRUE(Bytes(OrbFile("KLASSIK")).contains("Konjunktion=5.5"));
  d.btClose->click();
  EXPECT_EQ(d.result(), mrOk) << "Cancel after Übernehmen closes with OK";
}

TEST_F(AspectOrbDialogTest, OneSidedSetsHideTheSecondWeights)
{
  TdlgAspektOrben& d = Dialog();
  d.SetPage("", agRadix, 0);
  ASSERT_EQ(d.LayoutType(), 1);
  const int narrow = d.width();
  EXPECT_FALSE(d.sgGewicht2->isEnabled());
  EXPECT_LE(narrow, d.gbGewicht2->x() + d.pnButtons->width()) << "the second grid lies outside the window";
  // Nothing of it shows, not even its frame and caption behind the buttons.
  Show(d);
  EXPECT_FALSE(d.gbGewicht2->isVisibleTo(&d) && d.rect().intersects(d.gbGewicht2->geometry()));
  ASSERT_EQ(d.sgGewicht1->rowCount(), 40);
  EXPECT_EQ(d.sgGewicht1->item(39, 0)->text(), QString::fromUtf8("0°Widder:"));
  EXPECT_EQ(d.sgGewicht1->item(0, 0)->text(), "Sonne:");
  ASSERT_EQ(d.cbOrbDatei->count(), 1) << "only the files that serve the group";
  EXPECT_EQ(d.cbOrbDatei->itemText(0), "KLASSIK");

  d.SetPage("", agPartner, 0);
  EXPECT_EQ(d.LayoutType(), 2);
  EXPECT_GT(d.width(), narrow);
  EXPECT_TRUE(d.sgGewicht2->isEnabled());
  EXPECT_EQ(d.sgGewicht2->rowCount(), 40);
  Show(d);
  EXPECT_TRUE(d.gbGewicht2->isVisibleTo(&d));
  EXPECT_TRUE(d.rect().contains(d.gbGewicht2->geometry()));
  EXPECT_FALSE(d.pnButtons->geometry().intersects(d.gbGewicht2->geometry())) << "the buttons stand beside it";
  if (const char* dir = getenv("DALVOS_PICTURES")) d.grab().save(QDir(dir).filePath("aspect_orbs.png"));
  d.btClose->click();
  EXPECT_EQ(d.result(), mrCancel) << "nothing taken over";
}

TEST_F(AspectOrbDialogTest, AnExistingNameIsOnlyOverwrittenOnYes)
{
  TdlgAspektOrben& d = Dialog();
  d.SetPage("", agRadix, 0);
  Show(d);
  const QByteArray before = Bytes(OrbFile("UHR"));
  ASSERT_FALSE(before.isEmpty());
  d.BitBtn3->click();
  QTest::keyClicks(d.edOrbDatei, "uhr.ini");
  Dialogs->Answers = {mrNo};
  d.BitBtn2->click();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Datei \"uhr.ini\" existiert bereits! Soll die Datei überschrieben werden?");
  EXPECT_EQ(Bytes(OrbFile("UHR")), before) << "No leaves the file byte for byte";
  EXPECT_TRUE(d.edOrbDatei->isVisible()) << "the new-file edit stays open";
  EXPECT_TRUE(d.FileName().empty());

  // A name that leads out of the orb folder is no orb file.
  d.edOrbDatei->setText("../x");
  d.BitBtn2->click();
  ASSERT_EQ(Dialogs->Messages.size(), 2u);
  EXPECT_EQ(Dialogs->Messages[1].Message, "\"../x\" ist kein gültiger Name einer Vudo-Datei");
  Dialogs->Answers = {mrNo};
  d.btClose->click();
}

TEST_F(AspectOrbDialogTest, TypingANameMakesNoFileUntilItIsTakenOver)
{
  TdlgAspektOrben& d = Dialog();
  d.SetPage("", agRadix, 0);
  Show(d);
  const std::string before = OrbFiles();
  d.cbOrbDatei->setFocus();
  d.cbOrbDatei->lineEdit()->selectAll();
  QTest::keyClicks(d.cbOrbDatei->lineEdit(), "NEU");
  EXPECT_EQ(OrbFiles(), before) << "no N.INI, NE.INI or NEU.INI while typing";
  EXPECT_EQ(d.FileName(), "KLASSIK");
  QTest::keyClick(d.cbOrbDatei->lineEdit(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(d.FileName(), "NEU") << "the name counts once typing ends";
  EXPECT_EQ(OrbFiles(), before) << "a name without a file shows the set's values only";
  EXPECT_EQ(d.sgAspektOrben->rowCount(), GetAspectCount());
  d.btClose->click();
  EXPECT_EQ(OrbFiles(), before);
}

TEST_F(AspectOrbDialogTest, EnterInAGridCommitsTheEditedCellFirst)
{
  TdlgAspektOrben& d = Dialog();
  d.SetPage("", agRadix, 0);
  Show(d);
  Type(d.sgAspektOrben, 1, "7.25");
  Dialogs->Answers = {mrYes};  // the save question
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  QApplication::processEvents();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Daten wurde geändert! Sollen die Änderungen gesichert werden?");
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), mrOk);
  EXPECT_TRUE(Bytes(OrbFile("KLASSIK")).contains("Quadrat=7.25"));
}

TEST_F(AspectOrbDialogTest, AFailedWriteIsReportedAndKeepsTheChange)
{
  TdlgAspektOrben& d = Dialog();
  d.SetPage("", agRadix, 0);
  Show(d);
  Enter(d.sgAspektOrben, 0, "3");
  // An orb folder nobody may write in.
  Main->Settings()->Folders[dfAspektOrben] = "/proc/dalvos-none/";
  d.BitBtn2->click();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Type, mtError);
  EXPECT_NE(Dialogs->Messages[0].Message.find("KLASSIK"), std::string::npos) << Dialogs->Messages[0].Message;
  EXPECT_TRUE(d.Changed()) << "the edit is still there to be saved";
  Dialogs->Answers = {mrNo};
  d.btClose->click();
}

TEST_F(AspectOrbDialogTest, AChartWindowRedrawsItsAspectsAfterEachSave)
{
  auto* chart = Add<TFakeChart>("Horoskop : Test");
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgAspektOrben*>(o);
    Show(d);
    const int before = chart->Draws;
    d.BitBtn2->click();
    EXPECT_EQ(chart->Draws, before) << "nothing changed, nothing written";
    Enter(d.sgAspektOrben, 0, "4");
    d.BitBtn2->click();
    EXPECT_EQ(chart->Draws, before + 1);
    d.btClose->click();
    return d.result();
  };
  Set().SelectGroup(agRadix);
  EXPECT_EQ(ShowChartAspectOrbs(*chart), mrOk);
  EXPECT_EQ(Set().CurrentGroup, 0);
  EXPECT_FALSE(Dialog().CallerWindow) << "the caller is cleared after showing";
}

// The keys and values of a section of an INI file's text, in order.
std::vector<std::pair<std::string, std::string>> SectionOf(const QByteArray& text, const std::string& section)
{
  std::vector<std::pair<std::string, std::string>> values;
  bool inside = false;
  for (const QByteArray& raw : text.split('\n')) {
    const std::string line = raw.trimmed().toStdString();
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    const size_t eq = line.find('=');
    if (inside && eq != std::string::npos) values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return values;
}

// After a window used the group's set (a chart drew its aspects, the rhythm
// list tested its pairs), Einstellungen → Aspekt-Orben shows the orbs,
// weights and layout the set's file holds; OK without a change leaves the
// file byte for byte, and each changed cell changes its own line alone, edit
// after edit.
TEST_F(AspectOrbDialogTest, TheMenuShowsAndSavesTheFilesOwnValuesAfterTheSetWasUsed)
{
  // A chart with its aspect lines: the button "Aspekte" of its tool bar.
  Main->ShowChartWindow(Person("Anna", "Muster"), nullptr);
  QApplication::processEvents();
  auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  if (!chart->ToolButton("sbAspekte")->isChecked()) chart->ToolButton("sbAspekte")->click();
  ASSERT_TRUE(chart->ToolButton("sbAspekte")->isChecked());
  const auto drawAspects = [chart] { chart->RefreshViews(); };
  const auto rhythmList = [this] {
    Dialogs->DialogHandlers["dlgRhythmusParameter"] = [](QObject*) { return int(mrOk); };
    Main->Action("menRhythmusliste")->trigger();
    QApplication::processEvents();
    // Closed, the next use computes the list afresh.
    IChildWindow* list = Main->FindChildWindow(fcActiveOrLast, ckEventList);
    ASSERT_NE(list, nullptr);
    list->MdiWindow()->close();
    QApplication::processEvents();
  };
  struct TCase {
    const char* File;
    int Choice;  // in the orb-file choice
    const char* Group;
    std::function<void()> Use;
  };
  const std::vector<TCase> cases = {{"KLASSIK", 1, "Radix", drawAspects}, {"RHYTHMUS", 3, "Rhythmus", rhythmList}};

  for (const TCase& c : cases) {
    const QString path = OrbFile(c.File);
    const QByteArray shipped = Bytes(path);
    const auto global = SectionOf(shipped, "Global");
    const auto orbs = SectionOf(shipped, "AspektOrben");
    const auto weights = SectionOf(shipped, "Planetengewichtung");
    ASSERT_EQ(orbs.size(), 19u) << c.File;
    ASSERT_EQ(weights.size(), 39u) << c.File;
    ASSERT_NE(std::find(global.begin(), global.end(), std::make_pair(std::string("Typ"), std::string("Standard-1"))),
              global.end())
        << c.File;

    int round = 0;
    Dialogs->DialogHandlers["TdlgAuswahl"] = [&](QObject* d) {
      if (round++ % 2 == 1) return static_cast<int>(mrCancel);
      qobject_cast<TdlgAuswahl*>(d)->Select(c.Choice);
      return static_cast<int>(mrOk);
    };
    // Each showing: what the grids show, then the edit of the round and OK.
    std::vector<std::string> shownOrbs, shownWeights;
    bool secondWeights = true;
    std::pair<int, QString> edit;
    Dialogs->DialogHandlers["TdlgAspektOrben"] = [&](QObject* o) {
      auto& d = *qobject_cast<TdlgAspektOrben*>(o);
      EXPECT_EQ(d.stAnwGruppe2->text(), c.Group);
      Show(d);
      shownOrbs.clear();
      shownWeights.clear();
      for (int r = 0; r < d.sgAspektOrben->rowCount(); ++r)
        shownOrbs.push_back(d.sgAspektOrben->item(r, 1)->text().toStdString());
      for (int r = 0; r < 39; ++r) shownWeights.push_back(d.sgGewicht1->item(r, 1)->text().toStdString() + "%");
      secondWeights = d.gbGewicht2->isVisibleTo(&d) && d.rect().intersects(d.gbGewicht2->geometry());
      if (const char* dir = getenv("DALVOS_PICTURES"); dir && edit.first < 0)
        d.grab().save(QDir(dir).filePath(QString("aspect_orbs_after_use_%1.png").arg(c.File)));
      if (edit.first >= 0) Enter(d.sgAspektOrben, edit.first, edit.second);
      d.btOk->click();
      return d.result();
    };
    const auto run = [&](int row, const QString& typed) {
      edit = {row, typed};
      c.Use();
      Main->Action("menAspektOrben")->trigger();
      QApplication::processEvents();
    };

    run(-1, {});
    ASSERT_EQ(shownOrbs.size(), orbs.size()) << c.File;
    for (size_t i = 0; i < orbs.size(); ++i) EXPECT_EQ(shownOrbs[i], orbs[i].second) << c.File << " " << orbs[i].first;
    for (size_t i = 0; i < weights.size(); ++i)
      EXPECT_EQ(shownWeights[i], weights[i].second) << c.File << " " << weights[i].first;
    EXPECT_FALSE(secondWeights) << c.File << ": a one-sided set shows one weight grid";
    EXPECT_EQ(Bytes(path), shipped) << c.File << ": OK without a change leaves the file byte for byte";

    // One cell after the other: each changes its own line, the others stay.
    auto expected = orbs;
    const std::vector<std::pair<int, QString>> edits = {{1, "7"}, {3, "7.5"}, {0, "9"}};
    for (const auto& [row, typed] : edits) {
      run(row, typed);
      const std::string after = std::string(c.File) + " after " + typed.toStdString();
      expected[static_cast<size_t>(row)].second = typed.toStdString();
      const QByteArray text = Bytes(path);
      EXPECT_EQ(SectionOf(text, "AspektOrben"), expected) << after;
      EXPECT_EQ(SectionOf(text, "Planetengewichtung"), weights) << after;
      EXPECT_EQ(SectionOf(text, "Global"), global) << after;
    }
    run(-1, {});
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(shownOrbs[i], expected[i].second) << c.File << " " << expected[i].first;
    EXPECT_FALSE(secondWeights) << c.File;
  }
}

// A two-sided set ("Standard-2") whose second weights differ from the first,
// assigned to each group in turn: the dialog as shown lists the file's own
// pairs, also in the groups of one person (1 to 4), whose working weights
// are made equal, and after an orb is changed the file differs from before
// in that orb's line alone.
TEST_F(AspectOrbDialogTest, ATwoSidedSetShowsAndKeepsItsOwnSecondWeightsInEveryGroup)
{
  // The set: the shipped partner set serving every group, its second
  // weights Sonne 50 %, Mond 40 % and others at random.
  QByteArray text = Bytes(OrbFile("PAAR_ASP"));
  ASSERT_TRUE(text.contains("Anwendungsgruppen=[Partner]"));
  text.replace("Anwendungsgruppen=[Partner]", "Anwendungsgruppen=[Radix,Horary,Rhythmus,Punkt-Aspekt,Partner,Ereignis,Deutung]");
  std::mt19937 random(4083);
  QList<QByteArray> lines = text.split('\n');
  bool weights = false;
  for (QByteArray& line : lines) {
    if (line.startsWith('[')) weights = line.startsWith("[Planetengewichtung]");
    const qsizetype comma = line.indexOf(',');
    if (!weights || line.indexOf('=') < 0 || comma < 0) continue;
    int second = 10 * static_cast<int>(1 + random() % 20);
    if (line.startsWith("Sonne=")) second = 50;
    if (line.startsWith("Mond=")) second = 40;
    const QByteArray end = line.endsWith('\r') ? "\r" : "";
    line = line.left(comma + 1) + QByteArray::number(second) + "%" + end;
  }
  const QByteArray original = lines.join('\n');
  const QString path = OrbFile("ZWEI");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(original);
  }
  const auto pairs = SectionOf(original, "Planetengewichtung");
  ASSERT_EQ(pairs.size(), 39u);
  ASSERT_EQ(pairs[0], std::make_pair(std::string("Sonne"), std::string("100%,50%")));
  ASSERT_EQ(pairs[1], std::make_pair(std::string("Mond"), std::string("100%,40%")));
  const auto orbs = SectionOf(original, "AspektOrben");
  ASSERT_EQ(orbs.size(), 19u);

  // A chart drawing its aspects with the set of group 1, and its method page
  // with the orb button of the point aspect (group 4).
  Main->ShowChartWindow(Person("Anna", "Muster"), nullptr);
  QApplication::processEvents();
  auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  if (!chart->ToolButton("sbAspekte")->isChecked()) chart->ToolButton("sbAspekte")->click();

  // What the dialog showed, and the step of the round: choose the set, or
  // change an orb.
  std::vector<std::pair<std::string, std::string>> shown;
  int layout = 0;
  bool secondGrid = false;
  std::function<void(TdlgAspektOrben&)> step;
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgAspektOrben*>(o);
    Show(d);
    shown.clear();
    layout = d.LayoutType();
    secondGrid = d.gbGewicht2->isVisibleTo(&d) && d.rect().contains(d.gbGewicht2->geometry());
    for (int r = 0; r < 39 && d.sgGewicht2->rowCount() == 40; ++r)
      shown.emplace_back(d.sgGewicht1->item(r, 0)->text().chopped(1).toStdString(),
                         d.sgGewicht1->item(r, 1)->text().toStdString() + "%," + d.sgGewicht2->item(r, 1)->text().toStdString() + "%");
    if (const char* dir = getenv("DALVOS_PICTURES"))
      d.grab().save(QDir(dir).filePath(QString("aspect_orbs_two_sided_group%1.png").arg(d.Group())));
    step(d);
    d.btOk->click();
    return d.result();
  };
  // The dialog for a group, as a user reaches it: the menu's choice of
  // group, or for the point aspect the chart's point-aspect dialog.
  const auto open = [&](uint8_t group) {
    chart->RefreshViews();
    QApplication::processEvents();
    if (group == agPunktAspekt) {
      Dialogs->DialogHandlers["TdlgPunktAspekt"] = [](QObject* object) {
        auto* d = qobject_cast<TdlgPunktAspekt*>(object);
        d->show();
        QApplication::processEvents();
        QTest::mouseClick(d->rbDatei, Qt::LeftButton, {}, QPoint(6, d->rbDatei->height() / 2));
        d->btAspFileP->click();
        d->btCancel->click();
        d->hide();
        return d->result();
      };
      chart->MethodNotebook()->findChild<QAbstractButton*>("btAspFileP")->click();
    } else {
      static constexpr uint8_t kOffered[] = {agRadix, agHorary, agRhythmus, agPartner, agEreignis, agDeutung};
      const int choice = static_cast<int>(std::find(std::begin(kOffered), std::end(kOffered), group) - std::begin(kOffered)) + 1;
      int round = 0;
      Dialogs->DialogHandlers["TdlgAuswahl"] = [&round, choice](QObject* d) {
        if (round++ > 0) return static_cast<int>(mrCancel);
        qobject_cast<TdlgAuswahl*>(d)->Select(choice);
        return static_cast<int>(mrOk);
      };
      Main->Action("menAspektOrben")->trigger();
    }
    QApplication::processEvents();
  };

  QByteArray expected = original;
  for (uint8_t group = agRadix; group <= agDeutung; ++group) {
    const std::string what = "group " + std::to_string(group);
    // The set chosen from the group's list and taken over.
    step = [](TdlgAspektOrben& d) {
      d.cbOrbDatei->setFocus();
      d.cbOrbDatei->lineEdit()->selectAll();
      QTest::keyClicks(d.cbOrbDatei->lineEdit(), "ZWEI");
      QTest::keyClick(d.cbOrbDatei->lineEdit(), Qt::Key_Return);
      QApplication::processEvents();
    };
    open(group);
    ASSERT_EQ(Main->Settings()->Main.AspectOrbs.Names[group - 1u], "ZWEI") << what;
    EXPECT_EQ(Bytes(path), expected) << what << ": taken over unchanged, the file stays as it is";

    // Used, opened again: the file's pairs; one orb changed.
    const int row = static_cast<int>(random() % orbs.size());
    const QString typed = QString::number(1 + random() % 20) + (random() % 2 ? ".5" : "");
    step = [&](TdlgAspektOrben& d) { Enter(d.sgAspektOrben, row, typed); };
    open(group);
    EXPECT_EQ(layout, 2) << what;
    EXPECT_TRUE(secondGrid) << what << ": the second weights show";
    EXPECT_EQ(shown, pairs) << what << ": the weights as the file holds them";
    // The file as before, with the orb's line alone changed.
    const QByteArray key = QByteArray::fromStdString(orbs[static_cast<size_t>(row)].first) + "=";
    const qsizetype section = expected.indexOf("[AspektOrben]");
    const qsizetype at = expected.indexOf("\n" + key, section) + 1;
    ASSERT_GT(at, 0) << what;
    const qsizetype end = expected.indexOf('\n', at);
    const bool cr = expected[end - 1] == '\r';
    expected.replace(at, end - at, key + typed.toUtf8() + (cr ? "\r" : ""));
    EXPECT_EQ(Bytes(path), expected) << what << ": the orb of " << key.toStdString() << " set to " << typed.toStdString();

    // Once more: the pairs again, nothing written.
    step = [](TdlgAspektOrben&) {};
    open(group);
    EXPECT_EQ(shown, pairs) << what << ": after the save";
    EXPECT_EQ(Bytes(path), expected) << what;
    if (HasFailure()) break;
  }
}

}  // namespace

// An orb file edited by hand with values the orb dialog would refuse: each is
// named once (file, section, key) and taken at the dialog's nearest limit, 0
// to 30 degrees for an orb and 0 to 600 % for a weight, so a conjunction
// orb of 1000 degrees still finds the conjunctions; the dialog shows the
// limits, and the next uses of the set say nothing more.
TEST_F(AspectOrbDialogTest, ValuesBeyondWhatTheDialogTakesAreNamedOnceAndTakenAtItsLimit)
{
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Written;
    int Row;  // in the dialog's orb grid, or -1 - the row of the weight grid
    const char* Shown;
  };
  const TCase cases[] = {
      {"AspektOrben", "Konjunktion", "1000", 0, "30"},  {"AspektOrben", "Quadrat", "-5", 1, "0"},
      {"AspektOrben", "Trigon", "30.5", 3, "30"},       {"AspektOrben", "Sextil", "1e308", 4, "30"},
      {"Planetengewichtung", "Sonne", "1000%", -1, "600"}, {"Planetengewichtung", "Mond", "-10%", -2, "0"},
  };
  const QString path = OrbFile("KLASSIK");
  QByteArray text = Bytes(path);
  ASSERT_FALSE(text.isEmpty());
  for (const TCase& c : cases) {
    const QByteArray key = QByteArray("\n") + c.Key + "=";
    const qsizetype at = text.indexOf(key, text.indexOf(QByteArray("[") + c.Section + "]"));
    ASSERT_GE(at, 0) << c.Key;
    const qsizetype end = text.indexOf('\n', at + 1);
    text.replace(at + key.size(), end - at - key.size() - (text[end - 1] == '\r' ? 1 : 0), c.Written);
  }
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  const QByteArray written = Bytes(path);

  // A chart drawing its aspects, then the orb dialog of the radix group.
  Main->ShowChartWindow(Person("Anna", "Muster"), nullptr);
  QApplication::processEvents();
  auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  if (!chart->ToolButton("sbAspekte")->isChecked()) chart->ToolButton("sbAspekte")->click();
  Set().CurrentGroup = 0;  // as after the last use of the orb dialog: the next use reads the file
  chart->RefreshViews();
  QApplication::processEvents();
  std::vector<std::string> shownOrbs, shownWeights;
  ReadOrbDialogCells(shownOrbs, shownWeights);
  Main->Action("menAspektOrben")->trigger();
  QApplication::processEvents();
  chart->RefreshViews();
  Main->Action("menAspektOrben")->trigger();
  QApplication::processEvents();

  ASSERT_EQ(Dialogs->Messages.size(), 1u) << "one message for the file";
  const std::string& message = Dialogs->Messages[0].Message;
  EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
  for (const TCase& c : cases) {
    EXPECT_NE(message.find(std::string("[") + c.Section + "] " + c.Key), std::string::npos) << message;
    if (c.Row >= 0) {
      ASSERT_GT(shownOrbs.size(), static_cast<size_t>(c.Row));
      EXPECT_EQ(shownOrbs[static_cast<size_t>(c.Row)], c.Shown) << c.Key;
    } else {
      ASSERT_GT(shownWeights.size(), static_cast<size_t>(-1 - c.Row));
      EXPECT_EQ(shownWeights[static_cast<size_t>(-1 - c.Row)], c.Shown) << c.Key;
    }
  }
  EXPECT_DOUBLE_EQ(Set().GetSetOrb(1), 30) << "the conjunctions are found";
  EXPECT_EQ(Bytes(path), written) << "reading leaves the file as it is";
}

namespace {

// An orb file edited by hand whose values are no numbers the program reads:
// an orb typed with a German decimal comma is read as meant; text, NaN and a
// number beyond every double keep the value the shipped set gives, so no
// aspect is switched off, and each is named once (file, section, key). The
// chart draws the aspects as it does from a file with those values.
TEST_F(AspectOrbDialogTest, AnOrbOrWeightThatIsNoNumberKeepsTheShippedValueAndIsNamedOnce)
{
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Written;
    const char* Sound;  // the value the set takes, written as the file would hold it
    int Row;            // in the dialog's orb grid, or -1 - the row of the weight grid
    const char* Shown;
    bool Named;
  };
  const TCase cases[] = {
      {"AspektOrben", "Konjunktion", "10,5", "10.5", 0, "10.5", false},
      {"AspektOrben", "Quadrat", "NaN", "8", 1, "8", true},
      {"AspektOrben", "Opposition", "zehn", "10", 2, "10", true},
      {"AspektOrben", "Trigon", "1e999", "8", 3, "8", true},
      {"AspektOrben", "Sextil", " 6,5 ", "6.5", 4, "6.5", false},
      {"AspektOrben", "Quinkunx", "3 Grad", "3", 6, "3", true},
      {"Planetengewichtung", "Sonne", "abc%", "100%", -1, "100", true},
      {"Planetengewichtung", "Merkur", "9O%", "90%", -3, "90", true},
  };
  const QString path = OrbFile("KLASSIK");
  const QByteArray shipped = Bytes(path);
  ASSERT_FALSE(shipped.isEmpty());
  const auto with = [&](bool damaged) {
    QByteArray text = shipped;
    for (const TCase& c : cases) {
      const QByteArray key = QByteArray("\n") + c.Key + "=";
      const qsizetype at = text.indexOf(key, text.indexOf(QByteArray("[") + c.Section + "]"));
      EXPECT_GE(at, 0) << c.Key;
      const qsizetype end = text.indexOf('\n', at + 1);
      text.replace(at + key.size(), end - at - key.size() - (text[end - 1] == '\r' ? 1 : 0),
                   damaged ? c.Written : c.Sound);
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return text;
  };

  Main->ShowChartWindow(Person("Anna", "Muster"), nullptr);
  QApplication::processEvents();
  auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  if (!chart->ToolButton("sbAspekte")->isChecked()) chart->ToolButton("sbAspekte")->click();
  const auto drawn = [&] {
    Set().CurrentGroup = 0;  // the next use reads the file
    chart->RefreshViews();
    QApplication::processEvents();
    return chart->Picture();
  };
  with(false);
  const QImage sound = drawn();
  Dialogs->Messages.clear();
  const QByteArray written = with(true);
  const QImage damaged = drawn();
  EXPECT_TRUE(damaged == sound) << "the chart draws every aspect as from the sound file";

  std::vector<std::string> shownOrbs, shownWeights;
  ReadOrbDialogCells(shownOrbs, shownWeights);
  Main->Action("menAspektOrben")->trigger();
  QApplication::processEvents();
  drawn();
  QApplication::processEvents();

  ASSERT_EQ(Dialogs->Messages.size(), 1u) << "one message for the file, also after the next uses";
  const std::string& message = Dialogs->Messages[0].Message;
  EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + "=" + c.Written);
    const std::string line = std::string("[") + c.Section + "] " + c.Key + ": ";
    EXPECT_EQ(message.find(line) != std::string::npos, c.Named) << message;
    if (c.Named) {
      EXPECT_NE(message.find(line + TrimBlanks(c.Written) + " wird zu " + c.Shown), std::string::npos) << message;
    }
    if (c.Row >= 0) {
      ASSERT_GT(shownOrbs.size(), static_cast<size_t>(c.Row));
      EXPECT_EQ(shownOrbs[static_cast<size_t>(c.Row)], c.Shown);
    } else {
      ASSERT_GT(shownWeights.size(), static_cast<size_t>(-1 - c.Row));
      EXPECT_EQ(shownWeights[static_cast<size_t>(-1 - c.Row)], c.Shown);
    }
  }
  EXPECT_EQ(Bytes(path), written) << "reading leaves the file as it is";
}

}  // namespace
