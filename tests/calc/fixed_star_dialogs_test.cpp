/*
 * Tests the star editor and the catalogue dialog with a script in place of the user. The script's
 * Answers close message boxes, its DialogHandlers play a nested dialog, and Messages and Dialogs
 * record what was shown. The catalogue tests share one path: write a file into a temporary folder,
 * build the dialog on it, let FormShow load it, call the button handlers directly, then compare
 * the file after OK. The script scope must exist before a dialog can ask anything, so it is
 * created first.
 */
#include "calc/ui/fixed_star_dialogs.h"

#include "core/dialogs.h"
#include "disk_full.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>

namespace {

// Equinox keeps its default, which the focus test below sees as 2000. Magnitude is the same for
// every star, so a test that edits it can tell the new value from 1.5.
TFixstern Star(const std::string& name, double ra)
{
  TFixstern s;
  s.SetName(name);
  s.SetRectascension(ra);
  s.SetMagnitude(1.5);
  return s;
}

// The list holds pointers into the caller's stars, so these must live until the write is done. The
// file name is fixed: a second call for the same folder writes to the same path.
std::string WriteCatalogue(const QTemporaryDir& dir, const std::vector<TFixstern>& stars)
{
  std::string path = dir.filePath("fixstern.dtx").toStdString();
  std::vector<const TFixstern*> list;
  for (const TFixstern& s : stars) list.push_back(&s);
  WriteFixsternFile(path, list);
  return path;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray FileBytes(const std::string& path)
{
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The editor handler of the script: fill the fields, press OK.
std::function<int(QObject*)> FillEditor(const std::string& name, const std::string& magnitude)
{
  // Captured by value, because the handler runs only when the dialog opens, long after the
  // arguments are gone.
  return [name, magnitude](QObject* d) {
    // The cast holds only if this handler is registered for the star editor, under "dlgFixstern".
    auto* dlg = static_cast<TdlgFixstern*>(d);
    dlg->edName->setText(QString::fromStdString(name));
    dlg->edGroesse->setText(QString::fromStdString(magnitude));
    // A refused input ends the editor as cancelled, so the test then fails on its star count or
    // name.
    return dlg->btOkClick() ? mrOk : mrCancel;
  };
}

}  // namespace

TEST(FixedStarDialogs, EditorRefusesAnInvalidNumberWithAMessageAndKeepsTheStar)
{
  TScriptedDialogScope script;
  // Closes the message box that the refused equinox opens.
  script->Answers.push_back(mrOk);
  TdlgFixstern dlg;
  TFixstern s = Star("Spica", 201.3);
  // Differs from the default of 2000, so the restored text can only come from this star.
  s.SetEquinox(1950);
  dlg.SetStar(s);
  dlg.PrepareEdit();
  EXPECT_EQ(dlg.edEquinox->text(), "1950");
  dlg.edEquinox->setText("2201");
  EXPECT_FALSE(dlg.btOkClick());
  ASSERT_EQ(script->Messages.size(), 1u);
  EXPECT_NE(script->Messages[0].Message.find("Equinox"), std::string::npos);
  EXPECT_EQ(dlg.edEquinox->text(), "1950");  // the old value is shown again
  EXPECT_EQ(dlg.Star().GetEquinox(), 1950);

  // The C++ escape stands for a single backslash, which the name must keep unchanged.
  dlg.edName->setText("Spica\\ Azimech");
  dlg.edEquinox->setText("2000");
  // An empty magnitude is allowed and is stored as -1.
  dlg.edGroesse->setText("");
  EXPECT_TRUE(dlg.btOkClick());
  EXPECT_EQ(dlg.Star().GetName(), "Spica\\ Azimech");
  EXPECT_EQ(dlg.Star().GetEquinox(), 2000);
  EXPECT_EQ(dlg.Star().GetMagnitude(), -1);
}

// OK is pressed three times: a latitude that is no number, a magnitude of 11, then valid values.
// The caller's variables and the file must survive both refusals.
TEST(FixedStarDialogs, InvalidSettingIsRefusedAndNothingIsWritten)
{
  QTemporaryDir dir;
  const std::string path = WriteCatalogue(dir, {Star("Aldebaran", 69), Star("Regulus", 152)});
  const QByteArray before = FileBytes(path);
  double maxLat = 2.5, minMag = 3;
  TScriptedDialogScope script;
  script->Answers.push_back(mrOk);
  TdlgFixsterne dlg(maxLat, minMag, path);
  ASSERT_TRUE(dlg.FormShow());
  EXPECT_EQ(dlg.edBreite->text(), "2.50");
  dlg.edBreite->setText("abc");
  EXPECT_FALSE(dlg.OKBtnClick());
  EXPECT_EQ(script->Messages.size(), 1u);
  EXPECT_EQ(maxLat, 2.5);
  dlg.edBreite->setText("5");
  dlg.edGroesse->setText("11");
  // Each refusal opens one message and uses up one answer, so a second one is queued before the
  // next OK.
  script->Answers.push_back(mrOk);
  EXPECT_FALSE(dlg.OKBtnClick());
  EXPECT_EQ(script->Messages.size(), 2u);
  EXPECT_EQ(minMag, 3);
  EXPECT_EQ(FileBytes(path), before);
  // The latitude field still holds 5 from the refused attempt, so this correction alone makes the
  // input valid.
  dlg.edGroesse->setText("4.5");
  EXPECT_TRUE(dlg.OKBtnClick());
  EXPECT_EQ(maxLat, 5);
  EXPECT_EQ(minMag, 4.5);
}

TEST(FixedStarDialogs, FirstStarCanBeAddedToAnEmptyCatalogue)
{
  QTemporaryDir dir;
  const std::string path = dir.filePath("fixstern.dtx").toStdString();
  // Opening for writing creates the file; the temporary QFile closes it at the end of the
  // statement.
  QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly);  // empty file
  double maxLat = 1, minMag = 4;
  TScriptedDialogScope script;
  script->DialogHandlers["dlgFixstern"] = FillEditor("Regulus", "1.4");
  TdlgFixsterne dlg(maxLat, minMag, path);
  ASSERT_TRUE(dlg.FormShow());
  EXPECT_EQ(dlg.StarCount(), 0);
  dlg.btNeuClick();
  ASSERT_EQ(dlg.StarCount(), 1);
  ASSERT_TRUE(dlg.OKBtnClick());
  TFixsternListe list;
  list.LoadFromPath(path);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Star(0).GetName(), "Regulus");
  EXPECT_NEAR(list.Star(0).GetMagnitude(), 1.4, 1e-9);
}

TEST(FixedStarDialogs, NewStarTakesTheSelectedRowAndEditReplacesIt)
{
  QTemporaryDir dir;
  const std::string path = WriteCatalogue(dir, {Star("Aldebaran", 69), Star("Regulus", 152)});
  double maxLat = 1, minMag = 4;
  TScriptedDialogScope script;
  script->DialogHandlers["dlgFixstern"] = FillEditor("Algol", "2.1");
  TdlgFixsterne dlg(maxLat, minMag, path);
  ASSERT_TRUE(dlg.FormShow());
  // Selects Regulus in row 1. The new star takes that row and Regulus moves down to row 2.
  dlg.sgFixsterne->setCurrentCell(1, 1);
  dlg.btNeuClick();
  ASSERT_EQ(dlg.StarCount(), 3);
  EXPECT_EQ(dlg.sgFixsterne->item(1, 1)->text(), "Algol");
  // Column 0 counts from 1 while rows count from 0, so row 2 shows "3".
  EXPECT_EQ(dlg.sgFixsterne->item(2, 0)->text(), "3");
  script->DialogHandlers["dlgFixstern"] = FillEditor("Mirach", "2.0");
  dlg.sgFixsterne->setCurrentCell(0, 1);
  dlg.btEditClick();
  EXPECT_EQ(dlg.StarOfRow(0)->GetName(), "Mirach");
  // The handler fills only name and magnitude; 69 is Aldebaran's value and shows that the edit
  // started from the old star.
  EXPECT_DOUBLE_EQ(dlg.StarOfRow(0)->GetRectascension(), 69);  // other fields kept
  ASSERT_TRUE(dlg.OKBtnClick());
  TFixsternListe list;
  list.LoadFromPath(path);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Star(0).GetName(), "Mirach");
  EXPECT_EQ(list.Star(1).GetName(), "Algol");
  EXPECT_EQ(list.Star(2).GetName(), "Regulus");
}

TEST(FixedStarDialogs, DeletingTheOnlyStarEmptiesTheCatalogueOnOk)
{
  QTemporaryDir dir;
  const std::string path = WriteCatalogue(dir, {Star("Regulus", 152)});
  double maxLat = 1, minMag = 4;
  TScriptedDialogScope script;
  TdlgFixsterne dlg(maxLat, minMag, path);
  ASSERT_TRUE(dlg.FormShow());
  dlg.sgFixsterne->setCurrentCell(0, 1);
  dlg.btDelClick();
  EXPECT_EQ(dlg.StarCount(), 0);
  EXPECT_EQ(dlg.sgFixsterne->rowCount(), 0);
  ASSERT_TRUE(dlg.OKBtnClick());
  // A catalogue without stars is a file of zero bytes, the form that the test of the first star
  // starts from.
  EXPECT_TRUE(FileBytes(path).isEmpty());
}

TEST(FixedStarDialogs, DeletingAMiddleStarMovesTheFollowingRowsUp)
{
  QTemporaryDir dir;
  const std::string path = WriteCatalogue(dir, {Star("A", 1), Star("B", 2), Star("C", 3)});
  double maxLat = 1, minMag = 4;
  TScriptedDialogScope script;
  TdlgFixsterne dlg(maxLat, minMag, path);
  ASSERT_TRUE(dlg.FormShow());
  dlg.sgFixsterne->setCurrentCell(1, 1);
  dlg.btDelClick();
  ASSERT_EQ(dlg.StarCount(), 2);
  EXPECT_EQ(dlg.StarOfRow(1)->GetName(), "C");
  // C moved from row 2 to row 1, so its number must change from 3 to 2 as well.
  EXPECT_EQ(dlg.sgFixsterne->item(1, 0)->text(), "2");
}

TEST(FixedStarDialogs, EditedNameCellIsNormalisedIntoTheCatalogue)
{
  QTemporaryDir dir;
  const std::string path = WriteCatalogue(dir, {Star("Regulus", 152)});
  double maxLat = 1, minMag = 4;
  TScriptedDialogScope script;
  TdlgFixsterne dlg(maxLat, minMag, path);
  ASSERT_TRUE(dlg.FormShow());
  // Setting the text counts as a user's edit: the cell is normalised at once, before OK. Outer
  // blanks go and the double blank becomes one.
  dlg.sgFixsterne->item(0, 1)->setText("  Cor  Leonis ");
  EXPECT_EQ(dlg.sgFixsterne->item(0, 1)->text(), "Cor Leonis");
  ASSERT_TRUE(dlg.OKBtnClick());
  TFixsternListe list;
  list.LoadFromPath(path);
  EXPECT_EQ(list.Star(0).GetName(), "Cor Leonis");
}

TEST(FixedStarDialogs, CancelOrAnUnreadableCatalogueLeavesTheFileUnchanged)
{
  QTemporaryDir dir;
  const std::string path = dir.filePath("broken.dtx").toStdString();
  // Renaming frees the name fixstern.dtx, so the second catalogue further down does not overwrite
  // the broken one.
  ASSERT_TRUE(QFile::rename(QString::fromStdString(WriteCatalogue(dir, {Star("Regulus", 152)})),
                            QString::fromStdString(path)));
  {
    // The inner block closes the file, so the appended bytes are on disk before they are read
    // back.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("short");  // a broken last record
  }
  const QByteArray before = FileBytes(path);
  double maxLat = 1, minMag = 4;
  TScriptedDialogScope script;
  script->Answers.push_back(mrOk);
  TdlgFixsterne broken(maxLat, minMag, path);
  EXPECT_EQ(broken.Execute(), mrCancel);
  EXPECT_EQ(script->Messages.size(), 1u);
  // The load failure is reported by a message alone; the dialog itself is never opened.
  EXPECT_TRUE(script->Dialogs.empty());

  const std::string good = WriteCatalogue(dir, {Star("Regulus", 152)});
  const QByteArray goodBefore = FileBytes(good);
  TdlgFixsterne dlg(maxLat, minMag, good);
  EXPECT_EQ(dlg.Execute(), mrCancel);  // the script cancels the dialog
  EXPECT_EQ(FileBytes(good), goodBefore);
  EXPECT_EQ(FileBytes(path), before);
}

TEST(FixedStarDialogs, EditorShowsTheHintOfTheFocusedFieldAndTabsByPosition)
{
  TScriptedDialogScope script;
  TdlgFixstern dlg;
  TFixstern s = Star("Regulus", 152.1);
  dlg.SetStar(s);
  dlg.PrepareEdit();
  dlg.show();
  dlg.activateWindow();
  // Keyboard focus is only real in an active window; without this wait the hasFocus checks could
  // fail.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  EXPECT_TRUE(dlg.edName->hasFocus());
  EXPECT_EQ(dlg.lbHint->text(), " - maximal 40 Buchstaben");
  dlg.edWissName->setFocus();
  EXPECT_EQ(dlg.lbHint->text(), "Wissenschaftlicher Name (z.B. alf leo); maximal 20 Buchstaben");
  // Moving on stores the field: an invalid equinox is refused at once.
  dlg.edEquinox->setFocus();
  dlg.edEquinox->setText("3000");
  // Leaving the equinox field checks it: 3000 is refused, the old value returns and the focus goes
  // back.
  dlg.edGroesse->setFocus();
  EXPECT_TRUE(dlg.edEquinox->hasFocus());
  EXPECT_EQ(dlg.edEquinox->text(), "2000");
  EXPECT_EQ(dlg.lbHint->text(), "Equinox (Jahr) der angegebenen Werte");
  // Tab order: the fields from top to bottom, left to right.
  EXPECT_LT(dlg.edRectascion->property("tabOrder").toInt(), dlg.edDeclination->property("tabOrder").toInt());
  EXPECT_LT(dlg.edZuordnung->property("tabOrder").toInt(), dlg.edRectascion->property("tabOrder").toInt());
  // A picture of the editor is saved only if this variable names a folder; the checks do not
  // depend on it.
  const QByteArray dir = qgetenv("DALVOS_RENDER_DIR");
  if (!dir.isEmpty()) dlg.grab().save(QString::fromLocal8Bit(dir) + "/fixed_star_editor.png");
}

// OK on a full disk: the catalogue stays as it was, the dialog stays open and
// says which file could not be written and why.
TEST(FixedStarDialogs, FullDiskKeepsTheCatalogueAndSaysWhy)
{
  QTemporaryDir dir;
  std::vector<TFixstern> stars;
  for (int i = 0; i < 60; ++i) stars.push_back(Star("Stern" + std::to_string(i), i * 6));
  const std::string path = WriteCatalogue(dir, stars);
  const QByteArray before = FileBytes(path);
  // Guards the room values below: half of the file must be well above 17 bytes.
  ASSERT_GT(before.size(), 2000);
  // The write fails at once, after a few bytes, or halfway. Each round reuses the same file, which
  // works because a failed OK leaves it whole.
  for (const int64_t room : {int64_t{0}, int64_t{17}, int64_t{before.size() / 2}}) {
    SCOPED_TRACE(room);
    double maxLat = 1, minMag = 4;
    TScriptedDialogScope script;
    script->Answers.push_back(mrOk);
    TdlgFixsterne dlg(maxLat, minMag, path);
    ASSERT_TRUE(dlg.FormShow());
    dlg.sgFixsterne->setCurrentCell(0, 1);
    // Makes the new content differ from the old; otherwise a completed write could pass for an
    // untouched file.
    dlg.btDelClick();
    bool accepted = true;
    {
      // The limit ends with this block, so the checks below run with normal disk access.
      TDiskFull disk(room);
      accepted = dlg.OKBtnClick();
    }
    EXPECT_FALSE(accepted);
    EXPECT_EQ(FileBytes(path), before);
    ASSERT_EQ(script->Messages.size(), 1u);
    EXPECT_EQ(script->Messages[0].Message,
              "Die Datei \"" + path + "\" kann nicht geschrieben werden: " + NoSpaceText());
  }
}
