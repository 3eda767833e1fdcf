// The settings dialog of the map and the editor of its extra lines.
#include "cartography/akg_dialogs.h"
#include "core/format.h"
#include "tests/cartography/map_window_fixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Checks how the settings dialog, the editor of extra lines and the settings behind them work
// together. A test sets the shared AkgSettings(), then either calls a dialog's methods directly or
// lets Execute() or a button of the map run it. In the second case a function stored in
// Dialogs->DialogHandlers under the dialog's class name plays the user, and its return value is
// the dialog's result, 1 for OK and 2 for Cancel. Such a function must therefore be stored before
// the dialog is opened. What was stored is read back from the settings, the list's items or the
// redrawn map.
class MapDialogsTest : public MapWindowTest {};

}  // namespace

TEST_F(MapDialogsTest, RepairBringsMethodProjectionAndBoxIntoRange)
{
  // Each row holds a stored box, method and projection, followed by what the repair must leave of
  // them.
  struct TCase {
    double LMin, LMax, BMin, BMax;
    int Kind, Projection;
    double WantLMin, WantLMax, WantBMin, WantBMax;
    int WantKind, WantProjection;
  };
  // The first row expects a start of 200 to be cut to 175, not 180, and then swapped with the
  // smaller end, which gives 100..175. In the third row the end of -200 becomes -175 in the same
  // way, so a repaired box keeps some width. Methods 0 and 7 fall back to 1 while 3 and 6 stay;
  // projection 5 falls back to 1 while 0 stays. A start that is not a number becomes -180.
  const TCase cases[] = {
      {200, 100, -90, 90, 0, 1, 100, 175, -90, 90, 1, 1},
      {-200, 300, -100, 100, 7, 5, -180, 180, -90, 90, 1, 1},
      {10, -200, 95, -95, 6, 0, -175, 10, -85, 85, 6, 0},
      {std::nan(""), 20, 0, 10, 3, 0, -180, 20, 0, 10, 3, 0},
  };
  for (const TCase& c : cases) {
    // This is a copy, so no row sees the repairs of the row before it and the shared settings stay
    // as they were.
    TCartographySettings s = AkgSettings();
    s.LongitudeMin = c.LMin;
    s.LongitudeMax = c.LMax;
    s.LatitudeMin = c.BMin;
    s.LatitudeMax = c.BMax;
    s.Kind = static_cast<uint16_t>(c.Kind);
    s.Projection = static_cast<uint8_t>(c.Projection);
    RepairAkgSettings(s);
    EXPECT_EQ(s.LongitudeMin, c.WantLMin) << c.LMin << ".." << c.LMax;
    EXPECT_EQ(s.LongitudeMax, c.WantLMax) << c.LMin << ".." << c.LMax;
    EXPECT_EQ(s.LatitudeMin, c.WantBMin);
    EXPECT_EQ(s.LatitudeMax, c.WantBMax);
    EXPECT_EQ(s.Kind, c.WantKind);
    EXPECT_EQ(s.Projection, c.WantProjection);
  }
}

TEST_F(MapDialogsTest, PresetAndTypedBoxAndWhatOkAndCancelWrite)
{
  // A reference, unlike the copy in the test above: what the dialogs store is seen through s
  // without reading the settings again.
  TCartographySettings& s = AkgSettings();
  // The preset and the box contradict each other on purpose, so that the values loaded below show
  // which of the two was used.
  s.Detail = 3;
  s.LongitudeMin = -100;
  s.LongitudeMax = 100;
  {
    TdlgAkg dialog;
    dialog.LoadFromSettings();
    // A stored preset wins over the stored box.
    EXPECT_EQ(dialog.LonMin, 5);
    EXPECT_EQ(dialog.LonMax, 15);
    EXPECT_EQ(dialog.LatMin, 47);
    EXPECT_EQ(dialog.LatMax, 55);
    EXPECT_EQ(dialog.rgAusschnitt->checkedId(), 3);
    EXPECT_EQ(dialog.edLmin->text(), QString::fromStdString(FormatAngle(2, kFmtLongitude | kFmtSignAtEnd, 5)));
    EXPECT_EQ(dialog.edBmax->text().right(1), "N");
    // Ten and a half degrees east typed into the longitude's end.
    dialog.edLmax->setText("10°30'O");
    // The argument picks the edit, 0 for the western and 1 for the eastern end. 10°30' is 10 +
    // 30/60 = 10.5, which a double holds exactly, so comparing with EXPECT_EQ works. A typed box
    // belongs to no preset, hence the -1 and no checked button.
    EXPECT_TRUE(dialog.BoxEditExit(1));
    EXPECT_EQ(dialog.LonMax, 10.5);
    EXPECT_EQ(dialog.Preset, -1);
    EXPECT_EQ(dialog.rgAusschnitt->checkedId(), -1);
    EXPECT_EQ(dialog.edLmax->text(), QString::fromStdString(FormatAngle(2, kFmtLongitude | kFmtSignAtEnd, 10.5)));
    // A text that is no longitude restores the edits.
    dialog.edLmin->setText("Berlin");
    EXPECT_FALSE(dialog.BoxEditExit(0));
    EXPECT_EQ(dialog.LonMin, 5);
    EXPECT_EQ(dialog.edLmin->text(), QString::fromStdString(FormatAngle(2, kFmtLongitude | kFmtSignAtEnd, 5)));
  }
  EXPECT_EQ(s.Detail, 3) << "nothing stored before OK";

  // Cancel after a preset: nothing changes, "Ausschnitt" neither.
  const TCartographySettings before = s;
  // The orientation is kept apart from TCartographySettings, so the copy in before does not cover
  // it. It is saved here and put back at the end of the test.
  const int32_t orientation = AkgPrintOrientation();
  Dialogs->DialogHandlers["TdlgAkg"] = [](QObject* d) {
    auto* dialog = static_cast<TdlgAkg*>(d);
    dialog->rgAusschnitt->button(1)->click();
    dialog->rgBerechnungsart->button(4)->click();
    dialog->ckDrawGrid->setChecked(!dialog->ckDrawGrid->isChecked());
    return 2;
  };
  {
    TdlgAkg dialog;
    EXPECT_EQ(dialog.Execute(), 2);
  }
  EXPECT_EQ(s.Detail, before.Detail);
  EXPECT_EQ(s.LongitudeMin, before.LongitudeMin);
  EXPECT_EQ(s.Kind, before.Kind);
  EXPECT_EQ(s.Grid, before.Grid);
  EXPECT_EQ(s.ExtraLines, before.ExtraLines);

  // OK writes every key of the dialog.
  Dialogs->DialogHandlers["TdlgAkg"] = [](QObject* d) {
    auto* dialog = static_cast<TdlgAkg*>(d);
    dialog->rgAusschnitt->button(4)->click();
    dialog->rgBerechnungsart->button(5)->click();
    dialog->rgProjektion->button(0)->click();
    dialog->rgInfoZeile->button(3)->click();
    dialog->rgAusdruck->button(0)->click();
    dialog->ckDrawGrid->setChecked(false);
    dialog->ckDrawMC->setChecked(false);
    dialog->cklbLinien->item(0)->setCheckState(Qt::Checked);
    // The list starts with five entries, so row 4 is the last. Deleting it must move the selection
    // to row 3, not leave it on a row that is gone.
    dialog->cklbLinien->setCurrentRow(4);
    dialog->DeleteLine();
    EXPECT_EQ(dialog->cklbLinien->currentRow(), 3) << "the new last item";
    return 1;
  };
  {
    TdlgAkg dialog;
    EXPECT_EQ(dialog.Execute(), 1);
  }
  EXPECT_EQ(s.Detail, 4);
  EXPECT_EQ(s.LongitudeMin, -123);
  EXPECT_EQ(s.LongitudeMax, -67);
  EXPECT_EQ(s.LatitudeMin, 21);
  EXPECT_EQ(s.LatitudeMax, 55);
  EXPECT_EQ(s.Kind, 6);
  EXPECT_EQ(s.Projection, 0);
  EXPECT_EQ(s.InfoLine, 3);
  EXPECT_EQ(AkgPrintOrientation(), 1);
  EXPECT_FALSE(s.Grid);
  EXPECT_FALSE(s.McLines);
  ASSERT_EQ(s.ExtraLines.size(), 4u);
  // An entry reads state, title, formula. The leading 1 is the check mark set on item 0 above;
  // entry 3 has a 0 because it is unchecked.
  EXPECT_EQ(s.ExtraLines[0], "1,<pl{so}> <asp(4)>,so+120");
  EXPECT_EQ(s.ExtraLines[3], "0,15°<Tkz(7)>,15Waa");
  AkgPrintOrientation() = orientation;
}

TEST_F(MapDialogsTest, OptionsOfTheMapWindowRebuildItAfterOk)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  Dialogs->DialogHandlers["TdlgAkg"] = [](QObject* d) {
    auto* dialog = static_cast<TdlgAkg*>(d);
    dialog->rgBerechnungsart->button(2)->click();  // relocation lines
    dialog->rgAusschnitt->button(1)->click();      // Europe
    dialog->rgInfoZeile->button(1)->click();
    return 1;
  };
  form->sbOptionenClick();
  EXPECT_EQ(Lines(*form).size(), 13u) << "one relocation line a point";
  EXPECT_TRUE(form->pnInfo->isVisibleTo(form));
  double lonMin = 0, latMin = 0, latMax = 0, lonMax = 0;
  // Mind the order of the results: both latitudes stand between the two longitudes.
  form->Globe->GetViewBounds(lonMin, latMin, latMax, lonMax);
  // The section stored is the box that the view shows whole.
  EXPECT_LE(lonMin, -11 + 0.1);
  EXPECT_GE(lonMax, 31 - 0.1);
  EXPECT_LE(latMin, 35.5 + 0.1);
  EXPECT_GE(latMax, 71 - 0.1);
  // The view may be wider than the box because the window has other proportions. Europe spans 42
  // degrees, so a width below 100 still proves that the map was zoomed in.
  EXPECT_LT(lonMax - lonMin, 100);
  EXPECT_EQ(AkgSettings().Detail, 1);
  form->Globe->RedrawMap();
  const QImage map = form->Globe->BackBuffer();
  SaveMapPicture(map, "map_window_europe.png");
  // Where the atlas's towns are drawn: the flat view fits the box of
  // Europe, 11 W to 31 E and 35.5 N to 71 N (2520 by 2130 arc minutes),
  // into the map at the smaller scale of the two, centred in the map.
  const double zoom = std::min(map.width() / 2520.0, map.height() / 2130.0);
  const double left = (map.width() - 2520 * zoom) / 2, top = (map.height() - 2130 * zoom) / 2;
  struct TTown {
    const char* Name;
    double Longitude, Latitude;
  };
  const TTown towns[] = {{"Madrid", -3.70, 40.42}, {"Lissabon", -9.14, 38.72}, {"Dublin", -6.26, 53.35},
                         {"Oslo", 10.75, 59.91},   {"Kiev", 30.52, 50.45},     {"Moskau", 37.62, 55.76}};
  for (const TTown& t : towns) {
    // Arc minutes from the box's north-west corner: 660 is 11 degrees west and 4260 is 71 degrees
    // north, with y growing downwards. Madrid lies at -3.70 * 60 + 660 = 438 and 4260 - 40.42 * 60
    // = 1834.8, before scaling.
    const QPoint at(static_cast<int>(left + (t.Longitude * 60 + 660) * zoom),
                    static_cast<int>(top + (4260 - t.Latitude * 60) * zoom));
    // Moskau lies east of the box, at 2917 of 2520 minutes, so it is on the map only if the margin
    // beside the box is wide enough. The check stops the test before pixels outside the picture
    // are judged.
    ASSERT_TRUE(map.rect().contains(at)) << t.Name;
    // The town's mark: a white box about its place.
    int white = 0;
    // The square of 7 by 7 pixels absorbs rounding of the position, and valid() skips pixels
    // beyond the edge.
    for (int y = at.y() - 3; y <= at.y() + 3; ++y)
      for (int x = at.x() - 3; x <= at.x() + 3; ++x)
        if (map.valid(x, y) && qRed(map.pixel(x, y)) > 230 && qGreen(map.pixel(x, y)) > 230 && qBlue(map.pixel(x, y)) > 230)
          ++white;
    EXPECT_GT(white, 2) << t.Name << " at " << at.x() << "," << at.y();
  }
  // Moving the view away forgets the preset.
  form->sbLClick();
  form->CheckSectionChanged();
  EXPECT_EQ(AkgSettings().Detail, -1);
}

TEST_F(MapDialogsTest, LineEditorTrimsTheFormulaAndFillsAnEmptyTitle)
{
  TdlgAkgLinie editor;
  editor.show();
  QApplication::processEvents();
  ASSERT_TRUE(editor.isVisible());
  editor.edFormel->setText("  So  +  120 ");
  // setText does not move the focus, so the test calls the exit handler itself. Blanks at both
  // ends go and each inner run shrinks to one.
  editor.FormelExit();
  EXPECT_EQ(editor.edFormel->text(), "So + 120");
  EXPECT_TRUE(editor.FormulaAccepted());
  EXPECT_FALSE(editor.edTitel->text().isEmpty()) << "filled from the formula";

  // The title must be cleared first, since the formula before has filled it; otherwise the check
  // for an empty title below would say nothing.
  editor.edTitel->clear();
  editor.edFormel->setText("   ");
  editor.FormelExit();
  EXPECT_EQ(editor.edFormel->text(), "0");
  EXPECT_TRUE(editor.FormulaAccepted());
  EXPECT_TRUE(editor.edTitel->text().isEmpty()) << "\"0\" is taken as it is";

  editor.edFormel->setText("So +");
  editor.FormelExit();
  EXPECT_FALSE(editor.FormulaAccepted());
  editor.accept();
  // Rejected is also the result of a dialog that was not closed yet, so the check of isVisible is
  // the one that shows that accept() refused.
  EXPECT_EQ(editor.result(), QDialog::Rejected);
  EXPECT_TRUE(editor.isVisible()) << "stays open on a bad formula";

  // A comma typed into the title becomes a blank at once.
  editor.edTitel->clear();
  editor.edTitel->setFocus();
  // Typed key by key, because the comma has to be replaced while the user types. A comma in the
  // title would shift the borders of the stored entry, whose fields are separated by commas.
  QTest::keyClicks(editor.edTitel, "a,b");
  EXPECT_EQ(editor.edTitel->text(), "a b");

  // OK with an empty title fills it and stays open; the second OK closes.
  editor.edTitel->clear();
  editor.edFormel->setText("Mo+90");
  editor.accept();
  EXPECT_TRUE(editor.isVisible());
  EXPECT_FALSE(editor.edTitel->text().isEmpty());
  EXPECT_FALSE(editor.edTitel->text().contains(','));
  editor.accept();
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(editor.result(), QDialog::Accepted);
}

// A formula the editor refuses says why: Tab and OK keep the field with its
// text marked and show the formula, the position and the reason; a valid
// formula then goes through.
TEST_F(MapDialogsTest, ARefusedFormulaNamesItsErrorAndItsPosition)
{
  std::vector<std::string> focusAfterTab;
  Dialogs->DialogHandlers["TdlgAkgLinie"] = [&](QObject* d) {
    auto* editor = static_cast<TdlgAkgLinie*>(d);
    editor->show();
    // Without an active window no widget has the focus, and the Tab below would have no target.
    editor->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    EXPECT_EQ(QApplication::focusWidget(), editor->edFormel);
    QTest::keyClicks(editor->edFormel, "SO + (MO");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    focusAfterTab.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    focusAfterTab.push_back(editor->edFormel->selectedText().toStdString());
    // The formula is still the refused one, so this click must give the second message and leave
    // the dialog open.
    QTest::mouseClick(editor->OKBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(editor->isVisible()) << "OK keeps the dialog open";
    // Selecting the text first makes the typed formula replace the refused one instead of being
    // added to it.
    editor->edFormel->selectAll();
    QTest::keyClicks(editor->edFormel, "SO + (MO)");
    editor->edTitel->setText("Mitte");
    QTest::mouseClick(editor->OKBtn, Qt::LeftButton);
    return editor->result() == QDialog::Accepted ? 1 : 2;
  };
  TdlgAkg dialog;
  dialog.LoadFromSettings();
  const int n = dialog.cklbLinien->count();
  dialog.btNeu->click();
  ASSERT_EQ(focusAfterTab.size(), 2u);
  EXPECT_EQ(focusAfterTab[0], "edFormel") << "the refused field keeps the focus";
  EXPECT_EQ(focusAfterTab[1], "SO + (MO") << "and shows its text marked";
  ASSERT_EQ(Dialogs->Messages.size(), 2u) << "once for Tab, once for OK";
  for (const TMessageLayout& m : Dialogs->Messages) {
    EXPECT_EQ(m.Type, mtError);
    // The bracket that is never closed stands sixth.
    EXPECT_EQ(m.Message.rfind("Fehler in Formel \"SO + (MO\" bei Position 6", 0), 0u) << m.Message;
  }
  ASSERT_EQ(dialog.cklbLinien->count(), n + 1);
  EXPECT_EQ(dialog.cklbLinien->item(n)->data(Qt::UserRole).toString(), "1,Mitte,SO + (MO)");
}

TEST_F(MapDialogsTest, NewAndEditedLinesComeFromTheEditor)
{
  // Returns 1 without calling accept(), so the editor's own checks do not run here; NewLine and
  // EditLine take the texts from the two edits.
  Dialogs->DialogHandlers["TdlgAkgLinie"] = [](QObject* d) {
    auto* editor = static_cast<TdlgAkgLinie*>(d);
    editor->edFormel->setText("Ma+90");
    editor->edTitel->setText("Mars Quadrat");
    return 1;
  };
  TdlgAkg dialog;
  dialog.LoadFromSettings();
  const int n = dialog.cklbLinien->count();
  dialog.NewLine();
  ASSERT_EQ(dialog.cklbLinien->count(), n + 1);
  EXPECT_EQ(dialog.cklbLinien->item(n)->data(Qt::UserRole).toString(), "1,Mars Quadrat,Ma+90");
  EXPECT_EQ(dialog.cklbLinien->item(n)->checkState(), Qt::Checked);
  dialog.cklbLinien->setCurrentRow(2);
  dialog.EditLine();
  EXPECT_EQ(dialog.cklbLinien->item(2)->data(Qt::UserRole).toString(), "1,Mars Quadrat,Ma+90");
  // The text under UserRole begins with 1 although the item is unchecked, so the state of a line
  // has to be read from checkState.
  EXPECT_EQ(dialog.cklbLinien->item(2)->checkState(), Qt::Unchecked) << "the check mark stays";
  dialog.tabBook->setCurrentIndex(2);
  dialog.resize(520, 320);
  dialog.show();
  QApplication::processEvents();
  SaveMapPicture(dialog.grab().toImage(), "map_settings_lines.png");
}

TEST_F(MapDialogsTest, ExtraLineEntriesAreReadAndNormalised)
{
  struct TCase {
    const char* Entry;
    int State;
    const char* Title;
    const char* Formula;
    const char* Normal;
  };
  // Title and formula come back as written, blanks included; normalising tidies them. An empty
  // Normal means that the entry is refused: for a state other than 0 or 1, a missing second comma,
  // an empty title or a formula that does not parse. The formula is all that follows the second
  // comma, "b,c" in the last row.
  const TCase cases[] = {
      {"1,test,So+120", 1, "test", "So+120", "1,test,So+120"},
      {"  0,  a  b ,  So  ", 0, "  a  b ", "  So  ", "0,a b,So"},
      {"2,x,So", -1, "x", "So", ""},
      {"1,nur Titel", 1, "", "", ""},
      {"1,,So", 1, "", "So", ""},
      {"1,kaputt,So+", 1, "kaputt", "So+", ""},
      {"1,a,b,c", 1, "a", "b,c", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ExtraLineStateOf(c.Entry), c.State) << c.Entry;
    EXPECT_EQ(ExtraLineTitleOf(c.Entry), c.Title) << c.Entry;
    EXPECT_EQ(ExtraLineFormulaOf(c.Entry), c.Formula) << c.Entry;
    EXPECT_EQ(NormalizeExtraLineText(c.Entry), c.Normal) << c.Entry;
  }
  TCartographySettings& s = AkgSettings();
  s.ExtraLines = {"1,test,So+120", "x,weg,So", "0,  b ,Mo"};
  // Indexes count from 0. A state that cannot be read and an index outside the list both give -1,
  // so callers cannot tell them apart.
  EXPECT_EQ(ExtraLineState(1), -1);
  EXPECT_EQ(ExtraLineState(3), -1) << "outside the list";
  EXPECT_EQ(ExtraLineTitle(2), "  b ");
  EXPECT_EQ(NormalizeExtraLine(2), "0,b,Mo");
  // The map window drops the entries that do not normalise.
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  // Opening the map has rewritten the stored list itself. The entry that was at index 2 is now at
  // 1, so indexes taken before OpenMap no longer fit.
  EXPECT_EQ(s.ExtraLines, (std::vector<std::string>{"1,test,So+120", "0,b,Mo"}));
}
