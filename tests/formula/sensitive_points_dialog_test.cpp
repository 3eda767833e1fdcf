// The sensitive-points dialog, driven as a user drives it: typing into the
// grid, the buttons, OK and Cancel, offscreen.

#include "formula/ui/sensitive_points_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/dialogs.h"
#include "core/parameter.h"
#include "formula/sensitive_points.h"
#include "formula_fixture.h"

namespace {

// Drives the sensitive-points dialog against a real pars.x32 in the fixture's folder and checks
// the grid, the file and the sort option. SetUp fills the cache with three points, one of them
// with a formula that does not compile, and keeps the bytes in Cache for comparison. A test
// creates the dialog and calls Open before it uses Type, because typing needs the shown grid page.
// Rows count from 1 in Type, Cell and RowCount, where the header is row 0, but from 0 in calls to
// the QTableWidget itself.
class SensitivePointsDialogTest : public FormulaTest {
 protected:
  void SetUp() override
  {
    FormulaTest::SetUp();
    Params = std::make_unique<CParameter>();
    Params->Folders[dfParameter] = Dir.path().toStdString() + "/";
    Params->Main.Fonts.SensitivePointSort = 2;
    // The vector points owns the objects while raw only lends their addresses to
    // WriteSensitivePointCache, so points has to live until that call has returned.
    std::vector<std::unique_ptr<TSensitiverPunkt>> points;
    std::vector<TSensitiverPunkt*> raw;
    for (const char* line : {"Eins=*,SO", "Zwei=SO+", "Drei=MO,SA"}) {
      points.push_back(std::make_unique<TSensitiverPunkt>());
      ASSERT_TRUE(points.back()->ParseDefinition(line));
      raw.push_back(points.back().get());
    }
    WriteSensitivePointCache(raw);
    Cache = ReadCache();
  }
  void TearDown() override
  {
    Params.reset();
    FreeSharedFormel();
    FormulaTest::TearDown();
  }

  std::string ReadCache() const
  {
    QFile f(Dir.filePath("pars.x32"));
    // A file that cannot be opened gives the marker text, so it can't be mistaken for an empty
    // cache.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
  }
  // The points of the cache file, "name|day|night|state" each.
  std::vector<std::string> CachedPoints() const
  {
    // A fresh list reads the file again, so the result shows what was stored and not what a dialog
    // holds in memory. In the expected texts state 5 is a day formula alone, 4 is day and night,
    // and 3 is a formula that failed.
    TSensitivePunkteListe list;
    list.LoadAllPoints();
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
      const TSensitiverPunkt* p = list.GetPoint(i);
      out.push_back(p->GetName() + "|" + p->TagFormel() + "|" + p->NachtFormel() + "|" + std::to_string(p->State()));
    }
    return out;
  }

  // Shows the dialog with the points of the cache; every idle check done.
  void Open(TdlgSensitivePunkte& d)
  {
    ASSERT_TRUE(d.FormShow());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.tabBook->setCurrentIndex(1);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  // Types a text into a cell through its editor and presses Enter.
  static void Type(TdlgSensitivePunkte& d, int row, int column, const QString& text)
  {
    QTableWidget* grid = d.sgSensitivePunkte;
    // The grid opens its editor as soon as a cell becomes current.
    grid->setCurrentCell(row - 1, column);
    QApplication::processEvents();
    const auto openEditor = [grid]() -> QLineEdit* {
      // Cell editors are children of the viewport. A closed one can linger there until the event
      // loop deletes it, hence the test for visibility.
      for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
      return nullptr;
    };
    QLineEdit* editor = openEditor();
    // Making a cell current that already is current changes nothing, so no editor opens by itself
    // and the item is edited explicitly.
    if (editor == nullptr) {
      grid->editItem(grid->item(row - 1, column));
      editor = openEditor();
    }
    // A failing ASSERT leaves this helper alone; the calling test goes on with its next statement.
    ASSERT_NE(editor, nullptr);
    // With the old content selected, the first key replaces it. An empty text has no keys to send,
    // so Backspace deletes the selection instead.
    editor->selectAll();
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Backspace);
    else QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  static std::vector<QString> Column(const TdlgSensitivePunkte& d, int column)
  {
    std::vector<QString> out;
    // The empty row at the end is part of the result, which is why the expected lists close with
    // an empty text.
    for (int row = 1; row < d.RowCount(); ++row) out.push_back(d.Cell(column, row));
    return out;
  }

  std::unique_ptr<CParameter> Params;
  std::string Cache;
  TScriptedDialogScope Script;
};

using Texts = std::vector<QString>;

TEST_F(SensitivePointsDialogTest, ShowsEveryPointWithItsNumberOrErr)
{
  TdlgSensitivePunkte d;
  Open(d);
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Einstellung für sensitive Punkte"));
  EXPECT_TRUE(d.rbName->isChecked());
  // The header, three points and the empty row for a new point make five.
  EXPECT_EQ(d.RowCount(), 5);
  // Column 0 holds the position of the point counted from 0, or err where the formula does not
  // compile. Zwei still uses up its position, so Drei shows 2 and not 1.
  EXPECT_EQ(Column(d, 0), (Texts{"0", "err", "2", ""}));
  EXPECT_EQ(Column(d, 1), (Texts{"Eins", "Zwei", "Drei", ""}));
  EXPECT_EQ(Column(d, 3), (Texts{"", "", "SA", ""}));
  EXPECT_EQ(d.sgSensitivePunkte->horizontalHeaderItem(3)->text(), "Nacht-Formel");
  // Pictures of both pages are saved when the environment variable names a folder; otherwise this
  // part is skipped.
  const QString shot = qEnvironmentVariable("DALVOS_SHOT_DIR");
  if (!shot.isEmpty()) {
    d.grab().save(shot + "/sensitive_points_dialog.png");
    d.tabBook->setCurrentIndex(0);
    d.grab().save(shot + "/sensitive_points_sort.png");
  }
}

TEST_F(SensitivePointsDialogTest, TypingIntoTheLastRowAddsARowAndClearingItRemovesIt)
{
  TdlgSensitivePunkte d;
  Open(d);
  Type(d, 4, 1, "Neu");
  // The text in the last row turned it into a point, and a new empty row followed: 5 + 1 = 6.
  EXPECT_EQ(d.RowCount(), 6);
  EXPECT_EQ(d.Cell(0, 4), "err");  // a name without formula
  Type(d, 4, 2, "  JU  +  1 ");
  // Blanks at the ends are dropped and runs inside shrink to one.
  EXPECT_EQ(d.Cell(2, 4), "JU + 1");
  EXPECT_EQ(d.Cell(0, 4), "3");
  // The row goes away once both name and formula are empty, so both cells have to be cleared.
  Type(d, 4, 1, "");
  Type(d, 4, 2, "");
  EXPECT_EQ(d.RowCount(), 5);
  EXPECT_EQ(d.Cell(0, 4), "");
  // Neu on the empty last row does nothing.
  d.sgSensitivePunkte->setCurrentCell(3, 1);
  d.btNeu->click();
  EXPECT_EQ(d.RowCount(), 5);
}

TEST_F(SensitivePointsDialogTest, ClearedMiddleRowStaysAndIsWrittenWithEmptyTexts)
{
  TdlgSensitivePunkte d;
  Open(d);
  Type(d, 2, 1, "");
  Type(d, 2, 2, "");
  EXPECT_EQ(d.RowCount(), 5);
  // An emptied row in the middle shows neither number nor err, yet it keeps its position, so Drei
  // stays 2.
  EXPECT_EQ(Column(d, 0), (Texts{"0", "", "2", ""}));
  ASSERT_TRUE(d.OKBtnClick());
  // The empty point is stored with state 3, the same as a formula that failed.
  EXPECT_EQ(CachedPoints(), (std::vector<std::string>{"Eins|SO||5", "|||3", "Drei|MO|SA|4"}));
}

TEST_F(SensitivePointsDialogTest, DeletingTheFirstPointRenumbersTheOthersAndKeepsErr)
{
  TdlgSensitivePunkte d;
  Open(d);
  d.sgSensitivePunkte->setCurrentCell(0, 1);
  d.btDel->click();
  // Drei moves from 2 to 1, while err belongs to the formula of Zwei and moves up with it.
  EXPECT_EQ(Column(d, 0), (Texts{"err", "1", ""}));
  EXPECT_EQ(Column(d, 1), (Texts{"Zwei", "Drei", ""}));
  ASSERT_TRUE(d.OKBtnClick());
  EXPECT_EQ(CachedPoints(), (std::vector<std::string>{"Zwei|SO+||3", "Drei|MO|SA|4"}));
}

TEST_F(SensitivePointsDialogTest, OkWritesTheRowsInOrderAndCancelNothing)
{
  {
    TdlgSensitivePunkte d;
    Open(d);
    // Grid row 2 is Drei. Neu inserts above the current row, so the new row becomes row 3 in the
    // count of Type and Drei moves on to number 3.
    d.sgSensitivePunkte->setCurrentCell(2, 1);
    d.btNeu->click();
    EXPECT_EQ(d.RowCount(), 6);
    EXPECT_EQ(Column(d, 0), (Texts{"0", "err", "", "3", ""}));
    Type(d, 3, 1, "Vor Drei");
    Type(d, 3, 2, "ME");
    d.CancelBtn->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
  }
  // Equal bytes show that Cancel left the file alone, although a row had been added and filled.
  EXPECT_EQ(ReadCache(), Cache);

  TdlgSensitivePunkte d;
  // The handler is found by the class name and plays the user while Execute runs; its return value
  // stands for the result of the dialog. It has to show the window and let events run itself, as
  // Open does for the other tests.
  Script->DialogHandlers["TdlgSensitivePunkte"] = [this](QObject* dialog) {
    auto& dlg = *static_cast<TdlgSensitivePunkte*>(dialog);
    dlg.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.tabBook->setCurrentIndex(1);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    dlg.sgSensitivePunkte->setCurrentCell(2, 1);
    dlg.btNeu->click();
    Type(dlg, 3, 1, "Vor Drei");
    Type(dlg, 3, 2, "ME");
    dlg.OKBtn->click();
    return dlg.result() == QDialog::Accepted ? mrOk : mrCancel;
  };
  EXPECT_EQ(d.Execute(), mrOk);
  EXPECT_EQ(CachedPoints(),
            (std::vector<std::string>{"Eins|SO||5", "Zwei|SO+||3", "Vor Drei|ME||5", "Drei|MO|SA|4"}));
  // The selection byte of a point survives the dialog.
  TSensitivePunkteListe selected;
  selected.LoadSelectedPoints();
  // Eins is the one definition in SetUp with the asterisk that selects a point.
  ASSERT_EQ(selected.Count(), 1);
  EXPECT_EQ(selected.GetPoint(0)->GetName(), "Eins");
}

TEST_F(SensitivePointsDialogTest, OnlyTheSortOptionChangedRewritesTheSamePoints)
{
  TdlgSensitivePunkte d;
  Open(d);
  d.tabBook->setCurrentIndex(0);
  d.rbWert->setChecked(true);
  // With the file gone, the comparison below can only succeed if OK writes the cache even though
  // no point was changed.
  QFile::remove(Dir.filePath("pars.x32"));
  ASSERT_TRUE(d.OKBtnClick());
  EXPECT_EQ(ReadCache(), Cache);
  EXPECT_EQ(Params->Main.Fonts.SensitivePointSort, 3);
}

TEST_F(SensitivePointsDialogTest, CacheThatCannotBeWrittenIsReportedAndTheDialogStaysOpen)
{
  TdlgSensitivePunkte d;
  Open(d);
  d.rbFormel->setChecked(true);
  // The subfolder does not exist, so writing the cache fails.
  Params->Folders[dfParameter] = Dir.path().toStdString() + "/fehlt/";
  // The scripted answer closes the error message that OK brings up.
  Script->Answers = {mrOk};
  EXPECT_FALSE(d.OKBtnClick());
  ASSERT_EQ(Script->Messages.size(), 1u);
  EXPECT_NE(Script->Messages[0].Message.find("nicht gespeichert"), std::string::npos);
  EXPECT_TRUE(d.isVisible());
  EXPECT_NE(d.result(), QDialog::Accepted);
  // The sort option keeps its old value when the points could not be saved.
  EXPECT_EQ(Params->Main.Fonts.SensitivePointSort, 2);
  Params->Folders[dfParameter] = Dir.path().toStdString() + "/";
  EXPECT_EQ(ReadCache(), Cache);
}

}  // namespace
