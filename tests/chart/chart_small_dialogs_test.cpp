// The chart window's small dialogs: the fixed stars drawn in charts, the
// point aspect, the start house, the ruler system and the divisor prompt.
#include "chart/chart_small_dialogs.h"
#include "calc/aspects.h"
#include "calc/ui/fixed_star_dialogs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "tests/shell/main_form_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Fixture for the small chart dialogs. The star list tests write a star file, work on it through
// the dialog and read it back from disk; the prompt tests register handlers in Dialogs that fill
// in a dialog and return its result. What OK stored is then checked in the file, the aspect set or
// the display settings.
class ChartSmallDialogsTest : public MainFormTest {
protected:
  std::string StarFile(const std::vector<std::string>& names)
  {
    const std::string path = Home.File("fix_graf.dtx");
    // The vector gets its full size at once, because the pointers collected below would dangle if
    // it grew. The stars lie 10 degrees apart: 10, 20, 30 and so on.
    std::vector<TFixstern> stars(names.size());
    std::vector<const TFixstern*> pointers;
    for (size_t i = 0; i < names.size(); ++i) {
      stars[i].SetName(names[i]);
      stars[i].SetRectascension(10.0 * (i + 1));
      pointers.push_back(&stars[i]);
    }
    WriteFixsternFile(path, pointers);
    return path;
  }
  static std::vector<std::string> Names(const std::string& path)
  {
    std::vector<std::string> names;
    TFixsternListe list;
    // An empty or missing file has size 0 and is not loaded; the result is then an empty list of
    // names.
    if (QFile(QString::fromStdString(path)).size() > 0) list.LoadFromPath(path);
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Star(i).GetName());
    return names;
  }
  // The star editor answers OK with the name typed.
  void EditorNames(const std::string& name)
  {
    // The name is captured by value because the handler runs after this method has returned. A
    // further call replaces the handler, so the latest name applies to the next editor opened.
    Dialogs->DialogHandlers["dlgFixstern"] = [name](QObject* o) {
      auto& editor = *qobject_cast<TdlgFixstern*>(o);
      editor.edName->setText(QString::fromStdString(name));
      return editor.btOkClick() ? static_cast<int>(mrOk) : static_cast<int>(mrCancel);
    };
  }
  TDisplaySettings& Display() { return DisplayStateOf(*Main->Settings())->Display; }
};

TEST_F(ChartSmallDialogsTest, StarListWritesItsRowsButNoBlankStar)
{
  const std::string path = StarFile({"Aldebaran", "Regulus", "Spica"});
  TdlgFixsterneGrafik d(path);
  d.FormShow();
  ASSERT_EQ(d.RowCount(), 3);
  EXPECT_EQ(d.sgFixsterne->item(1, 1)->text(), "Regulus");
  EXPECT_EQ(d.sgFixsterne->item(2, 0)->text(), "3");

  // SetCurrentRow and StarOfRow count from 1, the table's items from 0. Row 2 is therefore
  // Regulus, and after its deletion Spica moves up and is renumbered from 3 to 2.
  d.SetCurrentRow(2);
  d.btDelClick();
  EXPECT_EQ(d.RowCount(), 2);
  EXPECT_EQ(d.sgFixsterne->item(1, 1)->text(), "Spica");
  EXPECT_EQ(d.sgFixsterne->item(1, 0)->text(), "2");

  // Editing row 1 turns Aldebaran into Alcyone. The new star is then inserted above the current
  // row, which gives Antares, Alcyone, Spica.
  EditorNames("Alcyone");
  d.SetCurrentRow(1);
  d.btEditClick();
  EditorNames("Antares");
  d.btNeuClick();
  ASSERT_EQ(d.RowCount(), 3);
  EXPECT_EQ(d.sgFixsterne->item(0, 1)->text(), "Antares");

  // A name typed into the last row opens the editor; its OK adds an empty row.
  EditorNames("Sirius  B");
  // Setting the item's text makes the table report a change, just as typing does. The name from
  // the editor replaces the typed one, and its double blank must survive saving and loading.
  d.sgFixsterne->item(2, 1)->setText("  Spica   Virginis ");
  EXPECT_EQ(d.RowCount(), 4) << "a new empty row below";
  EXPECT_EQ(d.StarOfRow(3)->GetName(), "Sirius  B") << "the editor's name";
  EXPECT_EQ(d.StarOfRow(4)->GetName(), "");

  ASSERT_TRUE(d.OKBtnClick());
  EXPECT_EQ(Names(path), (std::vector<std::string>{"Antares", "Alcyone", "Sirius  B"}))
      << "the empty last row is not written";
  if (const char* dir = getenv("DALVOS_PICTURES")) {
    d.show();
    QApplication::processEvents();
    d.grab().save(QDir(dir).filePath("chart_stars.png"));
  }
}

TEST_F(ChartSmallDialogsTest, DeletingTheOnlyStarKeepsAnEmptyRow)
{
  const std::string path = StarFile({"Wega"});
  TdlgFixsterneGrafik d(path);
  d.FormShow();
  d.SetCurrentRow(1);
  d.btDelClick();
  // A missing row would make item(0, 1) null, so the test stops here instead of dereferencing it.
  ASSERT_EQ(d.RowCount(), 1);
  EXPECT_EQ(d.sgFixsterne->item(0, 1)->text(), "");
  ASSERT_TRUE(d.OKBtnClick());
  EXPECT_TRUE(Names(path).empty());
  EXPECT_EQ(QFile(QString::fromStdString(path)).size(), 0) << "no nameless star at 0° Aries";
}

TEST_F(ChartSmallDialogsTest, StarListFileIsTheUsersOwn)
{
  const std::string path = DataFilePath(kFixGrafFileId);
  // Searching backwards from position 0 can match only at the start, so this tests that the path
  // begins with the user's parameter folder.
  EXPECT_EQ(path.rfind(Main->Settings()->Folders[dfParameter], 0), 0u) << path;
  EXPECT_EQ(path.find("resources"), std::string::npos);
}

TEST_F(ChartSmallDialogsTest, PointAspectReadsAnglesAndKeepsTheFreeFile)
{
  TdlgPunktAspekt d;
  d.FormShow();
  if (const char* dir = getenv("DALVOS_PICTURES")) {
    d.show();
    QApplication::processEvents();
    d.grab().save(QDir(dir).filePath("point_aspect.png"));
    TdlgRegSyst rulers;
    rulers.show();
    QApplication::processEvents();
    rulers.grab().save(QDir(dir).filePath("ruler_system.png"));
    TdlgHausWahl house;
    house.show();
    QApplication::processEvents();
    house.grab().save(QDir(dir).filePath("start_house.png"));
  }
  EXPECT_TRUE(d.rbDatei->isChecked());
  EXPECT_EQ(d.stOrbDatei->text(), "P_ASPEKT");
  struct TCase {
    QString Typed;
    double Angle;
  };
  // The rows build on one another: 45G30M is 45 + 30/60 = 45.5, the unreadable "abc" leaves that
  // angle standing, and 72.5 is read as a plain decimal.
  for (const TCase& c : std::vector<TCase>{{"45G30M", 45.5}, {"abc", 45.5}, {"72.5", 72.5}}) {
    d.edWinkel->setText(c.Typed);
    // Setting the text does not move the focus, so the handler for leaving the field is called by
    // hand.
    d.edWinkelExit();
    EXPECT_DOUBLE_EQ(d.Angle, c.Angle) << c.Typed.toStdString();
  }
  d.edWinkel->setText("45G30M");
  d.edWinkelExit();
  // The exact format is left open; what matters is that the dialog can read its own text back
  // without changing the angle.
  const QString shown = d.edWinkel->text();
  EXPECT_TRUE(shown.startsWith("45")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("30")) << shown.toStdString();
  d.edWinkel->setText(shown);
  d.edWinkelExit();
  EXPECT_DOUBLE_EQ(d.Angle, 45.5) << "the text shown reads back";

  d.rbFrei->setChecked(true);
  d.edWinkel->setText("72.5");
  d.edOrbis->setText("2");
  d.btOkClick();
  EXPECT_EQ(d.result(), mrOk);
  // Group numbers start at 1, hence the index minus one. The name #FREIASP marks the group as
  // using the free file instead of a named orb file.
  EXPECT_EQ(GlobalAspectSet()->GroupSetNames[agPunktAspekt - 1], "#FREIASP");
  QFile file(QString::fromStdString(FreeAspectFilePath()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Closed here because the dialog removes this file further down, and some platforms refuse to
  // delete an open file.
  file.close();
  EXPECT_TRUE(bytes.contains("Dummy=Dum,72.5")) << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("Anwendungsgruppen=[Punkt-Aspekt]")) << bytes.toStdString();

  // A second dialog object shows that the angle, the orb and the choice come from what was stored,
  // not from members of the first one.
  TdlgPunktAspekt again;
  again.FormShow();
  EXPECT_TRUE(again.rbFrei->isChecked());
  EXPECT_DOUBLE_EQ(again.Angle, 72.5);
  EXPECT_DOUBLE_EQ(again.Orb, 2);
  EXPECT_EQ(again.OrbFile, "P_ASPEKT") << "the orb file stored in the free file";

  again.rbDatei->setChecked(true);
  again.OrbFile = "P_ASPEKT";
  again.btOkClick();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(FreeAspectFilePath()))) << "the orb file removes the free one";
  EXPECT_EQ(GlobalAspectSet()->GroupSetNames[agPunktAspekt - 1], "P_ASPEKT");
}

TEST_F(ChartSmallDialogsTest, PromptsStoreOnOkOnly)
{
  int shown = -1;
  Dialogs->DialogHandlers["TdlgGetInteger"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgGetInteger*>(o);
    shown = d.seValue->value();
    EXPECT_EQ(d.windowTitle(), "Abfrage");
    EXPECT_EQ(d.stPrompt->text(), "&Teiler:");
    return static_cast<int>(mrOk);
  };
  // Zero lies below the spin edit's minimum, so it is shown as 1, and OK stores that 1 although
  // nothing was typed.
  int divisor = 0;
  EXPECT_TRUE(AskDivisor(divisor));
  EXPECT_EQ(shown, 1) << "the spin edit's lower limit";
  EXPECT_EQ(divisor, 1);
  // With no handler registered the prompt counts as not confirmed, and the divisor keeps its 7.
  Dialogs->DialogHandlers.erase("TdlgGetInteger");
  divisor = 7;
  EXPECT_FALSE(AskDivisor(divisor));
  EXPECT_EQ(divisor, 7);

  Display().StartHouseRotation = 3;
  // Checking for 3 first shows that the dialog starts from the stored house; 11 then has to arrive
  // in the settings through OK.
  Dialogs->DialogHandlers["TdlgHausWahl"] = [](QObject* o) {
    auto& d = *qobject_cast<TdlgHausWahl*>(o);
    EXPECT_EQ(d.seHaus->value(), 3);
    d.seHaus->setValue(11);
    return static_cast<int>(mrOk);
  };
  TdlgHausWahl house;
  house.Execute();
  EXPECT_EQ(Display().StartHouseRotation, 11);

  Display().RulerSystem = 0;
  // Both handlers choose the same button and differ only in their result, so the stored value can
  // depend only on OK or Cancel. The same dialog object is run twice, and the traditional system
  // is stored as 1.
  Dialogs->DialogHandlers["TdlgRegSyst"] = [](QObject* o) {
    qobject_cast<TdlgRegSyst*>(o)->rbTraditionell->setChecked(true);
    return static_cast<int>(mrCancel);
  };
  TdlgRegSyst rulers;
  rulers.Execute();
  EXPECT_EQ(Display().RulerSystem, 0) << "Cancel stores nothing";
  Dialogs->DialogHandlers["TdlgRegSyst"] = [](QObject* o) {
    qobject_cast<TdlgRegSyst*>(o)->rbTraditionell->setChecked(true);
    return static_cast<int>(mrOk);
  };
  rulers.Execute();
  EXPECT_EQ(Display().RulerSystem, 1);
}

}  // namespace
