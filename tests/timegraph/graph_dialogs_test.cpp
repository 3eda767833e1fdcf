#include "tests/timegraph/graph_window_fixture.h"

#include "calc/ui/direction_box.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/shell_services.h"
#include "core/ui/period_box.h"
#include "tests/core/temp_home.h"
#include "timegraph/lgf_dialog.h"
#include "timegraph/plot_dialogs.h"
#include "timegraph/plot_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QSpinBox>
#include <QToolButton>

namespace {

std::string Flags(const TLingrfForm::TChangeFlags& f)
{
  std::string s;
  s += f.YRange ? "y" : "-";
  s += f.PlotFiles ? "p" : "-";
  s += f.Period ? "t" : "-";
  s += f.Formulas ? "f" : "-";
  s += f.Running ? "l" : "-";
  s += f.RadixLines ? "r" : "-";
  s += f.Kind ? "k" : "-";
  return s;
}

}  // namespace

TEST_F(GraphWindowTest, DialogSetsOnlyTheFlagsOfWhatChanged)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  struct Case {
    const char* what;
    std::function<void(TdlgLingrf&)> change;
    const char* flags;
  } cases[] = {
      {"nothing", [](TdlgLingrf&) {}, "-------"},
      {"grids only", [](TdlgLingrf& d) { d.ckXGrid->setChecked(!d.ckXGrid->isChecked()); }, "y------"},
      {"von oben", [](TdlgLingrf& d) { d.cbYRichtung->setCurrentIndex(1); }, "y----r-"},
      {"divisor", [](TdlgLingrf& d) { d.edTeiler->setValue(12); }, "y----r-"},
      {"repeat item", [](TdlgLingrf& d) { d.cbRepeat->setEditText(QString::fromUtf8("180°")); }, "y------"},
      {"running point", [](TdlgLingrf& d) { d.cklbLaufende->item(5)->setCheckState(Qt::Checked); }, "----l--"},
      {"radix point", [](TdlgLingrf& d) { d.cklbRadix->item(0)->setCheckState(Qt::Unchecked); }, "-----r-"},
      {"period", [](TdlgLingrf& d) { d.zgbZeitraum->SetEndDate(d.zgbZeitraum->GetEndDate() + 10); }, "--t----"},
      {"kind", [](TdlgLingrf& d) { d.dgbBerechnung->SetTyp(1); }, "------k"},
  };
  const TTimeGraphSettings saved = S();
  for (const Case& c : cases) {
    S() = saved;
    TdlgLingrf dialog;
    dialog.FormClick(form);
    dialog.FormShow();
    c.change(dialog);
    dialog.OKBtnClick();
    EXPECT_EQ(Flags(dialog.Changes), c.flags) << c.what;
  }
  EXPECT_EQ(S().Calculation, 6);  // the last case stored Sekundär
  S() = saved;
  // The repeat box reads its own items.
  TdlgLingrf dialog;
  dialog.FormShow();
  dialog.cbRepeat->setEditText(QString::fromUtf8("120°"));
  dialog.cbRepeatExit();
  EXPECT_DOUBLE_EQ(dialog.RepeatValue, 120);
}

TEST_F(GraphWindowTest, DialogWithoutRadixOffersTransitOnlyAndNoAges)
{
  TdlgLingrf dialog;
  dialog.FormShow();
  EXPECT_EQ(dialog.dgbBerechnung->Form().AllowedTypes, 1u);
  EXPECT_FALSE(dialog.zgbZeitraum->GetAgeEnabled());
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TdlgLingrf withRadix;
  withRadix.FormClick(form);
  withRadix.FormShow();
  EXPECT_EQ(withRadix.dgbBerechnung->Form().AllowedTypes, (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 6) | (1u << 9));
  EXPECT_TRUE(withRadix.zgbZeitraum->GetAgeEnabled());
}

TEST_F(GraphWindowTest, PlotFilesKeepTheirCaseAndAreAddedOnce)
{
  TempHome home;
  QStringList files;
  for (const char* name : {"Kurs.PLT", "b.plt", "c.plt", "d.plt", "e.plt"}) {
    WriteBytes(home.File(name), "1.1.2004 1\r\n");
    files << QString::fromStdString(home.File(name));
  }
  TScriptedDialogScope dialogs;
  dialogs->Answers = {mrOk};
  TdlgLingrf dialog;
  dialog.FormShow();
  dialog.AddPlotFiles({files[0], files[0]});
  ASSERT_EQ(dialog.Files.size(), 1u);
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].Message, "Datei \"" + files[0].toStdString() + "\" ist bereits ausgewählt.");
  EXPECT_NE(dialog.Files[0].find("Kurs.PLT"), std::string::npos);
  dialog.AddPlotFiles(files.mid(1, 3));
  EXPECT_EQ(dialog.cklbDateien->property("columns").toInt(), 1);
  dialog.AddPlotFiles(files.mid(4));
  EXPECT_EQ(dialog.cklbDateien->property("columns").toInt(), 2);
  dialog.OKBtnClick();
  EXPECT_TRUE(dialog.Changes.PlotFiles);
  // At the next start the line is still there, under its own spelling.
  std::vector<std::string> stored = S().PlotFiles;
  TimeGraphListHooks().DeleteMissingFiles(stored);
  EXPECT_EQ(stored.size(), 5u);
  TdlgLingrf again;
  again.FormShow();
  EXPECT_EQ(TLgfStrings(again.Files).GetSource(0), files[0].toStdString());
  again.cklbDateien->setCurrentRow(0);
  again.btDelClick(again.cklbDateien);
  EXPECT_EQ(again.cklbDateien->property("columns").toInt(), 1);
}

TEST_F(GraphWindowTest, OpenDialogPreviewsTheFirstOfTwoFiles)
{
  TempHome home;
  WriteBytes(home.File("a.plt"), "#TYP:=2\r\n1.1.2004 255\r\n");
  WriteBytes(home.File("b.plt"), "1.1.2004 1\r\n");
  WriteBytes(home.File("u.plt"), "#y0:=1\n1.1.2004 5\n");
  TOpenPlotDialog dialog;
  dialog.Preview(QString::fromStdString(home.Path() + "/\"a.plt\" \"b.plt\""));
  EXPECT_EQ(dialog.Memo->toPlainText().toStdString(), "Name = a\nTyp = Farbbereiche\ndAnf = 1.1.2004\ndEnd = ");
  EXPECT_TRUE(dialog.PreviewButton->isEnabled());
  dialog.Preview(QString::fromStdString(home.File("u.plt")));
  EXPECT_EQ(dialog.Memo->toPlainText().toStdString(), "Name = u\nErr = UNIX-Datei");
  EXPECT_FALSE(dialog.PreviewButton->isEnabled());
  dialog.Preview(QString::fromStdString(home.File("weg.plt")));
  EXPECT_TRUE(dialog.Memo->toPlainText().isEmpty());
}

TEST_F(GraphWindowTest, EditorAsksBeforeClosingAndSavesWithCrLf)
{
  TempHome home;
  const std::string file = home.File("k.plt");
  WriteBytes(file, "#y0:=1\r\n1.1.2004 5\r\n");
  TScriptedDialogScope dialogs;
  TdlgEdit editor;
  editor.SetFileName(file);
  editor.LoadFile();
  EXPECT_EQ(editor.windowTitle().toStdString(), "Edit : k.plt");
  editor.HighEdit->moveCursor(QTextCursor::End);
  editor.HighEdit->insertPlainText(QString::fromUtf8("% Grüße"));
  EXPECT_TRUE(editor.Modified());
  dialogs->Answers = {mrCancel};
  editor.show();
  editor.reject();
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].Message, "Möchten Sie die Änderungen in k.plt speichern ?");
  EXPECT_TRUE(editor.isVisible());
  dialogs->Answers = {mrYes};
  editor.reject();
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(ReadBytes(file), "#y0:=1\r\n1.1.2004 5\r\n% Gr\xFC\xDF" "e\r\n");
  EXPECT_TRUE(ScanPlotFile(file).ok);
  // Saved and closed again: no question.
  editor.show();
  editor.reject();
  EXPECT_EQ(dialogs->Messages.size(), 2u);
}

TEST_F(GraphWindowTest, FailedSaveIsReportedAndKeepsTheTextChanged)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  dialogs->Answers = {mrOk};
  TdlgEdit editor;
  editor.SetFileName(home.Path() + "/fehlt/x.plt");
  editor.HighEdit->setPlainText("1.1.2004 1");
  EXPECT_TRUE(editor.Modified());
  EXPECT_FALSE(editor.sbSaveClick());
  EXPECT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_TRUE(editor.Modified());
}

TEST_F(GraphWindowTest, EditorAndSettingsDialogKeepTheirPlaceAndShowTheirHelp)
{
  TFakeShellServices shell;
  SetShellServices(&shell);
  {
    TdlgEdit editor;
    editor.move(137, 91);
    editor.show();
    QApplication::processEvents();
    editor.findChild<QToolButton*>("sbHelp")->click();
    editor.hide();
  }
  {
    TdlgEdit editor;
    EXPECT_EQ(editor.pos(), QPoint(137, 91)) << "the editor opens where it was closed";
  }
  {
    TdlgLingrf dialog;
    dialog.move(211, 73);
    dialog.show();
    QApplication::processEvents();
    dialog.findChild<QPushButton*>("HelpBtn")->click();
    dialog.hide();
  }
  {
    TdlgLingrf dialog;
    EXPECT_EQ(dialog.pos(), QPoint(211, 73)) << "the settings dialog opens where it was closed";
  }
  SetShellServices(nullptr);
  ASSERT_EQ(shell.HelpRequests.size(), 2u);
  EXPECT_EQ(shell.HelpRequests[0], 1719) << "the editor's own help";
  EXPECT_EQ(shell.HelpRequests[1], 1711) << "the help of the settings dialog's first page";
}
