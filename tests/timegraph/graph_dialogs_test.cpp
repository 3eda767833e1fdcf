#include "tests/timegraph/graph_window_fixture.h"

#include "calc/ui/direction_box.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/shell_services.h"
#include "core/ui/line_prop_box.h"
#include "core/ui/period_box.h"
#include "disk_full.h"
#include "tests/core/temp_home.h"
#include "timegraph/lgf_dialog.h"
#include "timegraph/plot_dialogs.h"
#include "timegraph/plot_file.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// Packs the seven flags into one string with a fixed place for each and a dash for one not set, so
// a single comparison covers them all and a failure shows which differ. "y----r-" means YRange and
// RadixLines and nothing else.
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

// Each case makes one change in a freshly filled dialog and presses OK. Turning the axis or
// changing the divisor must flag the radix lines along with the range, while the grids and the
// repeat value flag the range alone.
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
    // OK writes into S(), so each case starts again from the saved copy; otherwise a change would
    // carry over into the next dialog. The reset stands at the head of the loop, which leaves the
    // last case's result to be read after it.
    S() = saved;
    TdlgLingrf dialog;
    // The form has to be handed over before FormShow(), which sets up the calculation types on
    // offer; the "kind" case needs more of them than a dialog without a form has.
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
  // Setting the edit text alone does not stand for leaving the field, so the exit handler is
  // called by hand; it turns "120°" into 120.
  dialog.cbRepeatExit();
  EXPECT_DOUBLE_EQ(dialog.RepeatValue, 120);
}

TEST_F(GraphWindowTest, DialogWithoutRadixOffersTransitOnlyAndNoAges)
{
  TdlgLingrf dialog;
  dialog.FormShow();
  // AllowedTypes is a bit mask. 1 is bit 0 alone, the transit; with a form that has a radix, bits
  // 0, 1, 2, 4, 6 and 9 are set, which makes 599.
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

// Follows a list of plot files through adding, OK, a second dialog and deletion. The first name
// has capitals on purpose: a path whose case was changed on the way would no longer name its file
// where the file system tells case apart.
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
  // The same path twice in one call: the first goes into the list, the second is turned away with
  // a message, so one entry and one message are left.
  dialog.AddPlotFiles({files[0], files[0]});
  ASSERT_EQ(dialog.Files.size(), 1u);
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].Message, "Datei \"" + files[0].toStdString() + "\" ist bereits ausgewählt.");
  EXPECT_NE(dialog.Files[0].find("Kurs.PLT"), std::string::npos);
  // Three more files make four, which stay in one column; the fifth, added next, opens the second
  // column.
  dialog.AddPlotFiles(files.mid(1, 3));
  EXPECT_EQ(dialog.cklbDateien->Columns(), 1);
  dialog.AddPlotFiles(files.mid(4));
  EXPECT_EQ(dialog.cklbDateien->Columns(), 2);
  dialog.OKBtnClick();
  EXPECT_TRUE(dialog.Changes.PlotFiles);
  // At the next start the line is still there, under its own spelling.
  std::vector<std::string> stored = S().PlotFiles;
  // This works on a copy of the stored list. All five files exist, so none may be dropped.
  TimeGraphListHooks().DeleteMissingFiles(stored);
  EXPECT_EQ(stored.size(), 5u);
  TdlgLingrf again;
  again.FormShow();
  EXPECT_EQ(TLgfStrings(again.Files).GetSource(0), files[0].toStdString());
  again.show();
  again.SetPage(4);
  // Choosing a line fills the label and the preview beside it, so the dialog is shown on its files
  // page first and the events are let through before the texts are read.
  again.cklbDateien->setCurrentRow(0);
  QApplication::processEvents();
  // The selected file's preview, without its name, beside the pen rows.
  EXPECT_EQ(again.stDatei->text(), "\"Kurs.PLT\"");
  EXPECT_TRUE(again.Panel1->toPlainText().startsWith("Typ = ")) << again.Panel1->toPlainText().toStdString();
  EXPECT_TRUE(again.pgbDateien->isAncestorOf(again.Panel1));
  EXPECT_TRUE(again.pgbDateien->isEnabled());
  SaveGraphPicture(again.grab().toImage(), "lgf_dialog_files.png");
  // One of five lines goes, and the remaining four fit into one column again.
  again.btDelClick(again.cklbDateien);
  EXPECT_EQ(again.cklbDateien->Columns(), 1);
}

TEST_F(GraphWindowTest, OpenDialogPreviewsTheFirstOfTwoFiles)
{
  TempHome home;
  WriteBytes(home.File("a.plt"), "#TYP:=2\r\n1.1.2004 255\r\n");
  WriteBytes(home.File("b.plt"), "1.1.2004 1\r\n");
  // Bare line feeds instead of CR LF: the preview reports such a file as an error and switches its
  // edit button off.
  WriteBytes(home.File("u.plt"), "#y0:=1\n1.1.2004 5\n");
  TOpenPlotDialog dialog;
  // For several files the argument is the folder followed by the quoted names, here folder/"a.plt"
  // "b.plt", and the first name is the one shown. Its single data line gives dAnf, while dEnd
  // stays empty.
  dialog.Preview(QString::fromStdString(home.Path() + "/\"a.plt\" \"b.plt\""));
  EXPECT_EQ(dialog.Memo->toPlainText().toStdString(), "Name = a\nTyp = Farbbereiche\ndAnf = 1.1.2004\ndEnd = ");
  EXPECT_TRUE(dialog.PreviewButton->isEnabled());
  dialog.Preview(QString::fromStdString(home.File("u.plt")));
  EXPECT_EQ(dialog.Memo->toPlainText().toStdString(), "Name = u\nErr = UNIX-Datei");
  EXPECT_FALSE(dialog.PreviewButton->isEnabled());
  // A file that is not there must empty the memo, or the text of the file before it would seem to
  // belong to this one.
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
  // With Cancel as the answer reject() must neither save nor close; with Yes, further down, it
  // does both.
  dialogs->Answers = {mrCancel};
  editor.show();
  editor.reject();
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].Message, "Möchten Sie die Änderungen in k.plt speichern ?");
  EXPECT_TRUE(editor.isVisible());
  dialogs->Answers = {mrYes};
  editor.reject();
  EXPECT_FALSE(editor.isVisible());
  // The umlaut and the sharp s are saved as one byte each, FC and DF, and the last line gets the
  // line end it was typed without. The literal is split before the "e" because a hex escape takes
  // in all hex digits that follow, and "e" is one.
  EXPECT_EQ(ReadBytes(file), "#y0:=1\r\n1.1.2004 5\r\n% Gr\xFC\xDF" "e\r\n");
  EXPECT_TRUE(ScanPlotFile(file).ok);
  // Saved and closed again: no question.
  editor.show();
  editor.reject();
  EXPECT_EQ(dialogs->Messages.size(), 2u);
}

TEST_F(GraphWindowTest, EditorButtonsCutCopyAndPasteThroughTheClipboard)
{
  TempHome home;
  const std::string file = home.File("c.plt");
  WriteBytes(file, "Mond Sonne\r\n");
  TdlgEdit editor;
  editor.SetFileName(file);
  editor.LoadFile();
  editor.show();
  ASSERT_FALSE(editor.Modified());
  // The clipboard belongs to the whole application. Emptied here, it can hold "Mond" after the
  // first step only if the copy button put it there.
  QApplication::clipboard()->clear();
  auto* paste = editor.findChild<QToolButton*>("sbPaste");
  ASSERT_NE(paste, nullptr);
  // The first setPosition() moves cursor and anchor together, the second moves the cursor alone
  // and so spans the selection. Equal positions select nothing and just place the cursor, as the
  // paste steps need.
  const auto select = [&](int from, int to) {
    QTextCursor c = editor.HighEdit->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    editor.HighEdit->setTextCursor(c);
  };
  struct TStep {
    const char* Button;
    int From, To;
    const char* Text;
    const char* Clipboard;
    bool Modified;
  };
  // The steps build on each other, so their order counts. Cutting 5 to 10 from "Mond Sonne" leaves
  // "Mond "; pasting at 0 gives "SonneMond ", ten characters long, so position 10 in the last step
  // is its end.
  const TStep steps[] = {
      {"sbCopy", 0, 4, "Mond Sonne\n", "Mond", false},
      {"sbCut", 5, 10, "Mond \n", "Sonne", true},
      {"sbPaste", 0, 0, "SonneMond \n", "Sonne", true},
      {"sbPaste", 10, 10, "SonneMond Sonne\n", "Sonne", true},
  };
  for (const TStep& step : steps) {
    select(step.From, step.To);
    auto* b = editor.findChild<QToolButton*>(step.Button);
    ASSERT_NE(b, nullptr) << step.Button;
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(editor.HighEdit->toPlainText().toStdString(), step.Text) << step.Button;
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), step.Clipboard) << step.Button;
    EXPECT_EQ(editor.Modified(), step.Modified) << step.Button;
  }
  EXPECT_FALSE(paste->isChecked()) << "pasting leaves the button up";
  // hide() closes the editor without the question that reject() would ask about the changed text.
  editor.hide();
}

TEST_F(GraphWindowTest, FailedSaveIsReportedAndKeepsTheTextChanged)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  dialogs->Answers = {mrOk};
  TdlgEdit editor;
  // The folder "fehlt" is never made, so the file cannot be created and the save has to fail.
  editor.SetFileName(home.Path() + "/fehlt/x.plt");
  editor.HighEdit->setPlainText("1.1.2004 1");
  EXPECT_TRUE(editor.Modified());
  EXPECT_FALSE(editor.sbSaveClick());
  EXPECT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_TRUE(editor.Modified());
}

// Saving on a full disk: the plot file stays as it was byte for byte, the
// user is told and the text stays changed; with room it is saved whole.
TEST_F(GraphWindowTest, SavingOnAFullDiskKeepsThePlotFileAndTheChange)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  const std::string file = home.File("voll.plt");
  // The old file has 363 bytes: 8 for the first line, then 9 lines of 12 and 19 lines of 13 bytes.
  std::string old = "#y0:=1\r\n";
  for (int i = 1; i <= 28; ++i) old += std::to_string(i) + ".1.2004 " + std::to_string(i % 7) + "\r\n";
  std::string added;
  for (int i = 1; i <= 28; ++i) added += std::to_string(i) + ".2.2004 " + std::to_string(i % 5) + "\r\n";
  // These remarks add 10,090 bytes to the 355 of the February lines, so the text to be saved is
  // far longer than the old file and space can run out at many places in it.
  for (int i = 0; i < 600; ++i) added += "% Anmerkung " + std::to_string(i) + "\r\n";
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    WriteBytes(file, old);
    dialogs->Messages.clear();
    TdlgEdit editor;
    editor.SetFileName(file);
    // LoadFile() is not called here: showing the editor reads the file, as the saved result has to
    // begin with the old text.
    editor.show();
    editor.HighEdit->moveCursor(QTextCursor::End);
    // The editor's text separates lines by a line feed alone; the carriage returns come back on
    // saving, so the result can be compared with old + added byte for byte.
    editor.HighEdit->insertPlainText(QString::fromStdString(added).remove('\r'));
    auto* save = editor.findChild<QToolButton*>("sbSave");
    ASSERT_NE(save, nullptr);
    {
      // The block ends the disk object straight after the click, before the file is read back and
      // before the next round writes it anew.
      TDiskFull disk(room);
      QTest::mouseClick(save, Qt::LeftButton);
    }
    const std::string now = ReadBytes(file);
    // The whole text takes 363 + 355 + 10,090 = 10,808 bytes. With less room than that the save
    // must fail and the text stay marked as changed; with exactly that much it must succeed.
    EXPECT_EQ(editor.Modified(), room < static_cast<int64_t>((old + added).size()));
    if (!editor.Modified()) {
      // Compared inside EXPECT_TRUE so that a failure prints the size and not both texts of some
      // ten thousand characters.
      EXPECT_TRUE(now == old + added) << now.size() << " bytes";
      EXPECT_TRUE(dialogs->Messages.empty());
    } else {
      EXPECT_TRUE(now == old) << now.size() << " bytes";
      ASSERT_EQ(dialogs->Messages.size(), 1u);
      EXPECT_EQ(dialogs->Messages[0].Message,
                "Die Datei \"" + file + "\" kann nicht geschrieben werden:\n" + NoSpaceText());
    }
    EXPECT_TRUE(ScanPlotFile(file).ok);
    editor.hide();
  }
}

TEST_F(GraphWindowTest, EditorAndSettingsDialogKeepTheirPlaceAndShowTheirHelp)
{
  TFakeShellServices shell;
  SetShellServices(&shell);
  {
    // Each window lives in a block of its own. The second one is a new object, so it can know the
    // place only from what the first one stored.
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
    // A place from which its whole frame stands on the screen: a dialog
    // that would reach beyond it is moved inside.
    dialog.move(31, 73);
    dialog.show();
    QApplication::processEvents();
    dialog.findChild<QPushButton*>("HelpBtn")->click();
    dialog.hide();
  }
  {
    TdlgLingrf dialog;
    EXPECT_EQ(dialog.pos(), QPoint(31, 73)) << "the settings dialog opens where it was closed";
  }
  // The shell object is local to this test, so the global pointer to it is taken back before it
  // goes. This comes ahead of the ASSERT below, which would leave the function at once when it
  // fails.
  SetShellServices(nullptr);
  ASSERT_EQ(shell.HelpRequests.size(), 2u);
  EXPECT_EQ(shell.HelpRequests[0], 1719) << "the editor's own help";
  EXPECT_EQ(shell.HelpRequests[1], 1711) << "the help of the settings dialog's first page";
}

// Checks the layout of both lists at the opening width and 160 pixels wider, where the three
// columns have to grow with the box.
TEST_F(GraphWindowTest, PointListsFillThreeColumnsAsWideAsTheirBoxes)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TdlgLingrf dialog;
  dialog.FormClick(form);
  dialog.show();
  QApplication::processEvents();
  const int narrow = dialog.width();
  for (int widen : {0, 160}) {
    dialog.resize(narrow + widen, dialog.height());
    for (auto [page, list, box, picture] : {std::tuple{2, dialog.cklbLaufende, dialog.gbLaufende, "lgf_dialog_running.png"},
                                            std::tuple{5, dialog.cklbRadix, dialog.gbRadixPunkte, "lgf_dialog_radix.png"}}) {
      dialog.SetPage(page);
      QApplication::processEvents();
      TLinePropGroupBox* pens = page == 2 ? dialog.pgbLaufende : dialog.pgbRadix;
      EXPECT_GE(pens->height(), pens->sizeHint().height()) << "the pen box is not squeezed";
      SCOPED_TRACE(list->objectName().toStdString() + " widened by " + std::to_string(widen));
      ASSERT_EQ(list->count(), 39);
      EXPECT_EQ(list->Columns(), 3);
      ASSERT_EQ(list->parentWidget(), box);
      // The list takes its box's width.
      EXPECT_GE(list->width(), box->contentsRect().width() - 24);
      // Items run down the columns, so those at the left edge, counted from the first, give the
      // number of rows in a column. 39 points in three columns need at least 13.
      int rows = 0;
      while (rows < list->count() && list->visualItemRect(list->item(rows)).left() == 0) ++rows;
      ASSERT_GE(rows, 13) << "all 39 points fit into three columns";
      const int column = list->viewport()->width() / 3;
      struct Spot {
        // Checks the ends of the first column, the heads of the other two and the last item. With
        // 13 rows these are items 0, 12, 13, 26 and 38, the last in column 2, row 12; with 15 rows
        // item 38 would stand in row 8.
        int item, column, row;
      } spots[] = {{0, 0, 0}, {rows - 1, 0, rows - 1}, {rows, 1, 0}, {2 * rows, 2, 0}, {38, 38 / rows, 38 % rows}};
      for (const Spot& s : spots) {
        const QRect r = list->visualItemRect(list->item(s.item));
        EXPECT_EQ(r.left(), s.column * column) << "item " << s.item;
        EXPECT_EQ(r.top(), s.row * TCheckColumnList::kItemHeight) << "item " << s.item;
      }
      // Nothing reaches past the list's right edge.
      const QRect last = list->visualItemRect(list->item(38));
      EXPECT_LE(last.right(), list->viewport()->width());
      // Both widths share one file name, so the picture is taken at the opening width and not
      // overwritten by the wider one.
      if (widen == 0) SaveGraphPicture(dialog.grab().toImage(), picture);
    }
  }
  dialog.resize(narrow, dialog.height());
  for (int page : {0, 1, 3, 4}) {
    dialog.SetPage(page);
    QApplication::processEvents();
    if (page == 0) {
      // All four period rows in sight.
      QWidget* last = dialog.zgbZeitraum->findChild<QWidget*>("edEndAlter");
      ASSERT_NE(last, nullptr);
      // The lower edge of the last field, converted to the box's own coordinates, must not lie
      // below the box.
      EXPECT_LE(last->mapTo(dialog.zgbZeitraum, QPoint(0, last->height())).y(), dialog.zgbZeitraum->height());
    }
    SaveGraphPicture(dialog.grab().toImage(), ("lgf_dialog_page" + std::to_string(page) + ".png").c_str());
  }
}

TEST_F(GraphWindowTest, EditorSearchesGoesOnWithF3ReplacesAndUndoes)
{
  TempHome home;
  const std::string file = home.File("s.plt");
  WriteBytes(file, "#y0:=1\r\n1.1.2004 5\r\n2.1.2004 5\r\n1.2.2004 7\r\n");
  TScriptedDialogScope dialogs;
  TdlgEdit editor;
  editor.SetFileName(file);
  editor.show();
  QApplication::processEvents();
  QPlainTextEdit* edit = editor.HighEdit;
  edit->setFocus();
  // The three buttons exist but are hidden. click() works on a hidden button too, which is how
  // they are used further down.
  for (const char* name : {"sbUndo", "sbSearch", "sbReplace"})
    EXPECT_TRUE(editor.findChild<QToolButton*>(name)->isHidden()) << name;
  auto line = [edit] { return edit->textCursor().blockNumber(); };

  // F3 before any search asks for the text; Ctrl+F starts with what the dialog held.
  std::vector<QString> offered;
  // Runs in place of the modal search dialog. The search happens in the click on btNext, so
  // returning mrCancel merely ends the dialog and the match stays selected.
  dialogs->DialogHandlers["TdlgEditSearch"] = [&offered](QObject* d) {
    auto* s = static_cast<TdlgEditSearch*>(d);
    offered.push_back(s->edSearch->text());
    s->edSearch->setText("2004");
    s->btNext->click();
    return mrCancel;
  };
  QTest::keyClick(edit, Qt::Key_F3);
  EXPECT_EQ(edit->textCursor().selectedText(), "2004");
  EXPECT_EQ(line(), 1);
  QTest::keyClick(edit, Qt::Key_F3);
  EXPECT_EQ(line(), 2);
  editor.findChild<QToolButton*>("sbReplace")->click();  // "Weitersuchen"
  EXPECT_EQ(line(), 3);
  dialogs->Answers = {mrOk};
  QTest::keyClick(edit, Qt::Key_F3);
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].Message, "Der Text \"2004\" wurde nicht gefunden.");
  EXPECT_EQ(line(), 3) << "the last place stays selected";
  edit->moveCursor(QTextCursor::Start);
  QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], "");
  EXPECT_EQ(offered[1], "2004");
  // One dialog for the first F3 and one for Ctrl+F: the searches between them went on with the
  // known text and opened none.
  EXPECT_EQ(dialogs->Dialogs.size(), 2u);
  EXPECT_FALSE(editor.Modified());

  // Case: "Y0" finds "y0" unless case counts.
  struct CaseRow {
    bool caseSensitive;
    bool found;
  } rows[] = {{false, true}, {true, false}};
  for (const CaseRow& r : rows) {
    edit->moveCursor(QTextCursor::Start);
    // The search fields are set directly, past the dialog. The last row leaves case sensitivity
    // on, which does not matter to the searches below, as their texts hold no letters.
    editor.SearchText = "Y0";
    editor.CaseSensitive = r.caseSensitive;
    dialogs->Answers = {mrOk};
    EXPECT_EQ(editor.FindNext(), r.found) << "case sensitive " << r.caseSensitive;
  }

  // Replace one place, then all: each is one step to undo.
  edit->moveCursor(QTextCursor::Start);
  dialogs->DialogHandlers["TdlgEditSearch"] = [](QObject* d) {
    auto* s = static_cast<TdlgEditSearch*>(d);
    s->edSearch->setText(" 5");
    s->edReplace->setText(" 6");
    s->btReplace->click();  // finds the first place
    s->btReplace->click();  // replaces it and finds the next
    return mrCancel;
  };
  QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
  const QString original = "#y0:=1\n1.1.2004 5\n2.1.2004 5\n1.2.2004 7\n";
  const QString one = "#y0:=1\n1.1.2004 6\n2.1.2004 5\n1.2.2004 7\n";
  EXPECT_EQ(edit->toPlainText(), one);
  EXPECT_EQ(line(), 2);
  EXPECT_TRUE(editor.Modified());
  dialogs->DialogHandlers["TdlgEditSearch"] = [](QObject* d) {
    auto* s = static_cast<TdlgEditSearch*>(d);
    s->edSearch->setText("2004");
    s->edReplace->setText("12004");  // holds the searched text: each place once
    s->adjustSize();
    SaveGraphPicture(s->grab().toImage(), "lgf_edit_search.png");
    s->btReplaceAll->click();
    return mrCancel;
  };
  QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(edit->toPlainText(), "#y0:=1\n1.1.12004 6\n2.1.12004 5\n1.2.12004 7\n");
  // One undo takes back all three replacements together; the next, by the hidden button, takes
  // back the single one before them.
  QTest::keyClick(edit, Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(edit->toPlainText(), one);
  editor.findChild<QToolButton*>("sbUndo")->click();
  EXPECT_EQ(edit->toPlainText(), original);

  // Ctrl+S saves; closing then asks nothing.
  edit->moveCursor(QTextCursor::End);
  edit->insertPlainText("% neu");
  // Earlier searches have left messages in the list, so the count is noted here and must be the
  // same after closing.
  const size_t asked = dialogs->Messages.size();
  QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(ReadBytes(file), "#y0:=1\r\n1.1.2004 5\r\n2.1.2004 5\r\n1.2.2004 7\r\n% neu\r\n");
  SaveGraphPicture(editor.grab().toImage(), "lgf_editor.png");
  editor.reject();
  EXPECT_EQ(dialogs->Messages.size(), asked);
  EXPECT_FALSE(editor.isVisible());
}

TEST_F(GraphWindowTest, OpenDialogsMemoOpensTheEditorOnDoubleClick)
{
  TempHome home;
  WriteBytes(home.File("a.plt"), "1.1.2004 1\r\n");
  TScriptedDialogScope dialogs;
  std::vector<std::string> edited;
  // Stands in for the editor and notes the file it was opened with. Comparing the whole list then
  // shows both the right name and that it opened once.
  dialogs->DialogHandlers["TdlgEdit"] = [&edited](QObject* d) {
    edited.push_back(static_cast<TdlgEdit*>(d)->FileName());
    return mrCancel;
  };
  TOpenPlotDialog dialog;
  EXPECT_FALSE(dialog.PreviewButton->icon().isNull());
  EXPECT_TRUE(dialog.PreviewButton->text().isEmpty());
  dialog.show();
  QApplication::processEvents();
  struct Row {
    std::string file;
    // A missing file and a folder must not open the editor; an existing file must.
    bool opens;
  } rows[] = {{home.File("a.plt"), true}, {home.File("weg.plt"), false}, {home.Path(), false}};
  for (const Row& r : rows) {
    edited.clear();
    dialog.Preview(QString::fromStdString(r.file));
    // The memo is a scrolling widget and receives its mouse events through the viewport, so the
    // double click is sent there.
    QTest::mouseDClick(dialog.Memo->viewport(), Qt::LeftButton);
    EXPECT_EQ(edited, r.opens ? std::vector<std::string>{r.file} : std::vector<std::string>{}) << r.file;
  }
  dialog.Preview(QString::fromStdString(home.File("a.plt")));
  SaveGraphPicture(dialog.grab().toImage(), "lgf_open_dialog.png");
  // The glyph is 16 pixels wide and is enlarged eight times, so that its normal and disabled forms
  // can be judged by eye.
  SaveGraphPicture(dialog.PreviewButton->icon().pixmap(16, 16).toImage().scaled(128, 128), "lgf_edit_glyph.png");
  SaveGraphPicture(dialog.PreviewButton->icon().pixmap(16, 16, QIcon::Disabled).toImage().scaled(128, 128),
                   "lgf_edit_glyph_off.png");
}
