// The planet menu from its commands: its pages, its rules of entry and what
// OK carries to the settings, FONT.INI and the open windows.
#include "calc/horoscope.h"
#include "calc/points.h"
#include "calc/ui/direction_box.h"
#include "chart/chart_fixture.h"
#include "chart/graf_form.h"
#include "core/astro_font.h"
#include "core/ini_file.h"
#include "core/markup.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "shell/planet_menu_dialog.h"
#include "tests/shell/chart_window_fixture.h"
#include "tests/widget_checks.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// A file that cannot be opened yields an empty array, so a missing file and an empty one compare
// equal.
QByteArray FileBytes(const std::string& path)
{
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A pair window that counts what the main window asks of it.
class TCountingPair : public TFakeWindow<IPairWindow> {
public:
  // The window owns both horoscopes, and tests that need one later keep only the raw pointer from
  // get(). That pointer stays good until the window goes or the setter replaces the horoscope.
  std::unique_ptr<THorBasis> A, B;
  // Counts the calls of ApplyPlanetSelection over the whole life of this window object, so a new
  // window starts at 0 again.
  int Selections = 0;
  // Both horoscopes go through ReleaseOwned here instead of being left to the destructors of the
  // two members.
  ~TCountingPair() override
  {
    ReleaseOwned(A);
    ReleaseOwned(B);
  }
  THorBasis* HoroscopeA() override { return A.get(); }
  THorBasis* HoroscopeB() override { return B.get(); }
  void SetHoroskopA(std::unique_ptr<THorBasis> h) override { A = std::move(h); }
  void SetHoroskopB(std::unique_ptr<THorBasis> h) override { B = std::move(h); }
  void ShowPage(int) override {}
  void ApplyPlanetSelection() override { ++Selections; }
  void UpdateAspectPage() override {}
};

// Finds a choice by the object name of its group box and the "caption" property of the button. The
// visible text is no use as a key, since it holds the glyph that is drawn and not the caption
// character. Gives nullptr when the group or the caption does not exist.
QRadioButton* SymbolButton(TdlgPlanetenmenu& d, const QString& group, char caption)
{
  for (QGroupBox* box : d.SymbolGroups)
    if (box->objectName() == group)
      for (QRadioButton* rb : box->findChildren<QRadioButton*>())
        if (rb->property("caption").toString() == QString(QChar(caption))) return rb;
  return nullptr;
}

// The tests act on the menu from inside its dialog handler: Run installs the handler, then fires
// the command that opens the dialog. Row r of the point grid stands for position 14 + r of the
// planet table, and ordinal n of the pool for point code 14 + n. Both numberings start at 14, so a
// position and a code are easily mistaken for each other.
class PlanetMenuTest : public MainFormTest {
protected:
  CParameter& P() { return *Main->Settings(); }
  TDisplaySettings& Display() { return DisplayStateOf(P())->Display; }
  // The handler has to be in place before the trigger runs, because the command opens the dialog
  // at once. What act returns is passed on as the dialog's result. A later Run replaces the
  // handler under the same key.
  void Run(const std::function<int(TdlgPlanetenmenu&)>& act, const std::function<void()>& trigger)
  {
    Dialogs->DialogHandlers["TdlgPlanetenmenu"] = [act](QObject* o) {
      return act(*qobject_cast<TdlgPlanetenmenu*>(o));
    };
    trigger();
  }
  void RunFromMenu(const std::function<int(TdlgPlanetenmenu&)>& act)
  {
    Run(act, [this] { Main->Action("menPlanetenAuswahl")->trigger(); });
  }
  // Writes the cell and then calls the grid's click slot directly, which takes the entry or puts
  // the old one back. This needs neither a shown dialog nor an open cell editor; the way through
  // real keys and clicks has its own test below.
  static void TypeOrdinal(TdlgPlanetenmenu& d, int row, const QString& text)
  {
    d.sgVarFaktoren->item(row, 0)->setText(text);
    d.sgVarFaktorenClick();
  }
  // Runs the OK slot and hands back the result the dialog has set itself, so what the caller sees
  // is the slot's own decision and not an assumed mrOk.
  static int Ok(TdlgPlanetenmenu& d)
  {
    d.btOkClick();
    return d.result();
  }
  // Puts a point that no row shows into the first row; its code.
  static PointCode NewPointInFirstRow(TdlgPlanetenmenu& d)
  {
    // The search takes the lowest ordinal not in use. If 0 to 4 are taken, free ends at 5 and the
    // code returned is 19. An ordinal used by another row would be refused, so the search must
    // come before the entry.
    int free = 0;
    while (d.PoolInUse(free)) ++free;
    TypeOrdinal(d, 0, QString::number(free));
    return static_cast<PointCode>(14 + free);
  }
};

TEST_F(PlanetMenuTest, EachCommandOpensItsPageAndCancelStoresNothing)
{
  // Copies, not references: they must keep the state from before the four dialogs, to be compared
  // once after the last of them.
  const auto table = P().PlanetTable;
  const auto formulas = Display().Formulas;
  // Each command is paired with the page index it must open. No command in this list leads to page
  // 3.
  const std::pair<std::function<void()>, int> cases[] = {
      {[this] { Main->Action("menPlanetenAuswahl")->trigger(); }, 0},
      {[] { MainWindow().PlanetMenuFormulaPage(); }, 1},
      {[this] { Main->Action("menPlanetensaetze")->trigger(); }, 2},
      {[this] { Main->Action("menSymbol")->trigger(); }, 4},
  };
  for (const auto& [trigger, page] : cases) {
    // Stays -1 if the command opens no dialog, which then fails the page check below.
    int shown = -1;
    Run(
        [&shown](TdlgPlanetenmenu& d) {
          shown = d.tbPages->currentIndex();
          // Both edits are made on whichever page is current, so that Cancel has a changed point
          // and a changed formula to throw away in each round.
          TypeOrdinal(d, 0, "100");
          d.sgFormeln->item(3, 1)->setText("AC+MC");
          d.sgFormelnClick();
          return int(mrCancel);
        },
        trigger);
    EXPECT_EQ(shown, page);
  }
  EXPECT_EQ(P().PlanetTable, table);
  EXPECT_EQ(Display().Formulas, formulas);
}

TEST_F(PlanetMenuTest, OrdinalEntryAndPoolRules)
{
  RunFromMenu([](TdlgPlanetenmenu& d) {
    // Read before any entry, because the refused entries below must bring back exactly row0, and
    // row1 serves as the ordinal that is already taken.
    const int row0 = d.RowOrdinal(0), row1 = d.RowOrdinal(1);
    // Another row's ordinal, one beyond the pool, and no number: restored.
    for (const QString& text : {QString::number(row1), QString("124"), QString("x")}) {
      // 124 is the first number outside the pool: the ordinals run from 0 to 123, which are the
      // codes 14 to 137. The dialog's own value and the visible cell text are checked separately,
      // since a refusal has to restore both.
      TypeOrdinal(d, 0, text);
      EXPECT_EQ(d.RowOrdinal(0), row0) << text.toStdString();
      EXPECT_EQ(d.sgVarFaktoren->item(0, 0)->text(), QString::number(row0));
    }
    // Blanks between the digits are ignored; find a free two-digit ordinal.
    int free = 10;
    while (d.PoolInUse(free)) ++free;
    // The search starts at 10 so that there is a second digit to part from the first: 17 becomes
    // "1 7" and must still be read as 17.
    QString spaced = QString::number(free);
    spaced.insert(1, ' ');
    TypeOrdinal(d, 0, spaced);
    EXPECT_EQ(d.RowOrdinal(0), free);
    EXPECT_TRUE(d.PoolInUse(free));
    // Taking a new ordinal releases the old one. The later step relies on this, as it gives row0
    // to another row.
    EXPECT_FALSE(d.PoolInUse(row0));
    // A pool entry in use disables "&<", and a double click does nothing.
    d.lstPool->setCurrentRow(row1);
    // row1 still belongs to the second row, so its pool entry is in use and cannot be chosen
    // again.
    EXPECT_FALSE(d.btSelect->isEnabled());
    // Row 2 becomes the target of the pool choice, and its ordinal is noted so that a double click
    // without effect can be told from one that changed it.
    d.sgVarFaktoren->setCurrentCell(2, 0);
    const int row2 = d.RowOrdinal(2);
    d.lstPoolDblClick();
    EXPECT_EQ(d.RowOrdinal(2), row2);
    // A free entry goes to the row, and the grid moves on.
    d.lstPool->setCurrentRow(row0);
    // row0 became free when the first row took the spaced number, so the same button is now
    // available.
    EXPECT_TRUE(d.btSelect->isEnabled());
    d.btSelectClick();
    EXPECT_EQ(d.RowOrdinal(2), row0);
    // The choice went into row 2, and the current row is then 3, ready for the next choice from
    // the pool.
    EXPECT_EQ(d.sgVarFaktoren->currentRow(), 3);
    return int(mrCancel);
  });
}

// An ordinal typed into the shown grid is taken at the first Enter and when
// a click moves on to another row: the row names the new point at once and
// the pool marks it.
TEST_F(PlanetMenuTest, ATypedOrdinalIsTakenAtEnterAndAtAClickIntoAnotherRow)
{
  RunFromMenu([](TdlgPlanetenmenu& d) {
    // Here the dialog is really shown and its events are run, because mouse clicks and cell
    // editors need a laid out grid.
    d.show();
    QApplication::processEvents();
    QTableWidget* grid = d.sgVarFaktoren;
    // The open cell editor (a closed one waits hidden for its deletion).
    auto Editor = [&]() -> QLineEdit* {
      for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
      return nullptr;
    };
    // Works as a user does: a click makes the cell current, F2 opens its editor, and selecting the
    // whole text lets the typed digits replace the old number instead of joining it. The editor is
    // left open, since the way it is closed is what the cases differ in.
    auto type = [&](int row, int ordinal) {
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
      QTest::keyClick(grid, Qt::Key_F2);
      QLineEdit* editor = Editor();
      EXPECT_NE(editor, nullptr) << "an editor for row " << row;
      if (!editor) return;
      editor->selectAll();
      QTest::keyClicks(editor, QString::number(ordinal));
    };
    // A pool entry reads "ordinal:name", as in "17:" followed by the name. Everything after the
    // first colon is taken, so a name with a colon of its own stays whole.
    auto poolName = [&](int ordinal) { return d.lstPool->item(ordinal)->text().section(':', 1); };
    struct TCase {
      const char* How;
      int Row;
      std::function<void()> Finish;
    };
    // Finish is a function so that Editor() is looked up when the case runs; no editor is open yet
    // while this table is built. The second case clicks into row 4, which is neither of the two
    // edited rows.
    const TCase cases[] = {
        {"Enter", 0, [&] { QTest::keyClick(Editor(), Qt::Key_Return); }},
        {"a click into another row", 1,
         [&] {
           QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(4, 0)).center());
         }},
    };
    for (const TCase& c : cases) {
      int free = 0;
      while (d.PoolInUse(free)) ++free;
      // The old ordinal has to be read before typing, as it is gone from the row once the entry is
      // taken.
      const int old = d.RowOrdinal(c.Row);
      type(c.Row, free);
      c.Finish();
      QApplication::processEvents();
      EXPECT_EQ(d.RowOrdinal(c.Row), free) << c.How;
      EXPECT_EQ(grid->item(c.Row, 0)->text(), QString::number(free)) << c.How;
      EXPECT_EQ(grid->item(c.Row, 1)->text(), poolName(free)) << c.How;
      EXPECT_TRUE(d.PoolInUse(free)) << c.How;
      // The pool must have given up the old ordinal as well as marked the new one, otherwise the
      // old point could not be chosen again.
      EXPECT_FALSE(d.PoolInUse(old)) << c.How;
    }
    // Pictures are saved only when the environment variable names a folder; the checks do not
    // depend on them.
    if (const char* dir = getenv("DALVOS_PICTURES")) d.grab().save(QDir(dir).filePath("planet_menu_ordinal.png"));
    d.hide();
    return int(mrCancel);
  });
}

TEST_F(PlanetMenuTest, OkStoresPositionsFormulasSetsAndParsChoice)
{
  // A formula point that is not in the planet table.
  int formulaRow = 0;
  while (P().PlanetListPosition(static_cast<PointCode>(71 + formulaRow)) != 0) ++formulaRow;
  Display().PlanetSets[0].Kind = 3;  // no kind of the box
  // Neither 3 nor 12 is offered by the box, so both sets must show type 0. After OK both are
  // stored as kind 10, which is the kind that type 0 stands for.
  Display().PlanetSets[1].Kind = 12;
  Display().FortFutu = 0;
  // Filled inside the handler, because the dialog object is only at hand there, while the checks
  // on the stored settings come after it has closed.
  uint32_t mask = 0;
  std::vector<uint8_t> changed;
  RunFromMenu([&](TdlgPlanetenmenu& d) {
    EXPECT_EQ(d.dgbPlanetenSatz1->GetTyp(), 0);  // Transit
    EXPECT_EQ(d.dgbPlanetenSatz2->GetTyp(), 0);
    // A formula row r belongs to point code 71 + r, the same sum the search above used. The row
    // found is therefore a formula whose point has no position in the table.
    d.sgFormeln->item(formulaRow, 1)->setText("AC+MC");
    d.sgFormelnClick();
    d.sgFormeln->item(formulaRow + 1, 1)->setText("AC+(");  // wrong: the old text returns
    d.sgFormelnClick();
    // Only the Fortuna button is clicked. The matching Futurorum button must follow by itself, as
    // one stored value, FortFutu, serves both groups.
    d.rbFortuna[1]->click();
    EXPECT_TRUE(d.rbFuturorum[1]->isChecked());
    EXPECT_EQ(d.rbFuturorum[1]->text(), QString::fromUtf8("nur Tag-Formel (AC+So-Mo)"));
    const int r = Ok(d);
    // The mask and the changed positions are read after OK has run, since they describe what OK
    // carried over.
    mask = d.ChangeMask();
    changed = d.ChangedPositions();
    return r;
  });
  EXPECT_EQ(Display().Formulas[static_cast<size_t>(formulaRow)], "AC+MC");
  // The row after the good formula got an unclosed bracket; that text must not reach the settings
  // even though the dialog was left with OK.
  EXPECT_NE(Display().Formulas[static_cast<size_t>(formulaRow + 1)], "AC+(");
  EXPECT_EQ(mask & TdlgPlanetenmenu::kFormulasChanged, TdlgPlanetenmenu::kFormulasChanged);
  // A changed formula alone is no change of the planet table, so the flag for positions must stay
  // clear.
  EXPECT_EQ(mask & TdlgPlanetenmenu::kPositionsChanged, 0u);
  // PlanetListPosition gives 0 for a point without a place in the table, and entry 0 is the one
  // marked for this formula.
  EXPECT_EQ(changed[0], 1);
  // Merely opening the dialog and pressing OK replaces a kind the box does not know.
  EXPECT_EQ(Display().PlanetSets[0].Kind, 10);
  EXPECT_EQ(Display().PlanetSets[1].Kind, 10);
  EXPECT_EQ(Display().FortFutu, 1);
}

TEST_F(PlanetMenuTest, OkCarriesANewPointToTheWindowsAndTheHooks)
{
  auto* chart = Add<TFakeChart>("Grafik");
  chart->Slots[0] = Person("Anna", "Muster");
  THorBasis* h = chart->Slots[0].get();
  // The grid's first row is position 14, so the horoscope is asked for its point there before the
  // menu changes that very position.
  h->PlanetObject(14);
  const PointCode before = P().PlanetTable[14];
  int free = 0;
  // One entry for each of the 40 positions, as in the stored selections; the test sets single
  // entries to ask whether a change concerns them.
  std::vector<uint8_t> selection(40, 0);
  RunFromMenu([&](TdlgPlanetenmenu& d) {
    while (d.PoolInUse(free)) ++free;
    TypeOrdinal(d, 0, QString::number(free));
    return Ok(d);
  });
  const PointCode code = static_cast<PointCode>(14 + free);
  // Guards the test itself: with equal codes the checks that follow would pass without any change
  // having been carried over.
  EXPECT_NE(before, code);
  EXPECT_EQ(P().PlanetTable[14], code);
  ASSERT_NE(h->PointAt(14), nullptr);
  // The horoscope in the open window must hold the new point too, not just the table in the
  // settings.
  EXPECT_EQ(h->PointAt(14)->GetCode(), code);
  EXPECT_GE(chart->Draws, 1);
  selection[14] = 1;
  // With position 14 selected the change matters to the window. With only position 15 selected it
  // does not, because the second row was left alone.
  EXPECT_TRUE(LastPlanetMenuChange().HasChangedSlots(selection));
  selection[14] = 0;
  selection[15] = 1;
  EXPECT_FALSE(LastPlanetMenuChange().HasChangedSlots(selection));
  EXPECT_EQ(LastPlanetMenuChange().Mask & TdlgPlanetenmenu::kPositionsChanged, TdlgPlanetenmenu::kPositionsChanged);
}

TEST_F(PlanetMenuTest, SymbolPageWritesOnlyAChangedChoice)
{
  // The font file is compared byte by byte, so even a rewrite that altered nothing but its layout
  // would show.
  const std::string fontIni = DataFilePath(429);
  const QByteArray before = FileBytes(fontIni);
  // OK without touching a button must leave the file as it was.
  Run([](TdlgPlanetenmenu& d) { return Ok(d); }, [this] { Main->Action("menSymbol")->trigger(); });
  EXPECT_EQ(FileBytes(fontIni), before);

  CAstroFont& font = *SymbolFontOf(P());
  // Taken before the dialog opens, since the same font object is asked again afterwards and must
  // then answer with the new glyph.
  const TGlyph old = font.GlyphFor(26, 10);
  Run(
      [](TdlgPlanetenmenu& d) {
        if (const char* dir = getenv("DALVOS_PICTURES")) {
          d.show();
          QApplication::processEvents();
          // Goes through the pages so that each has been laid out before its picture is taken;
          // without the variable the dialog is not shown at all.
          for (int page : {0, 1, 2, 3, 4}) {
            d.tbPages->setCurrentIndex(page);
            QApplication::processEvents();
            d.grab().save(QDir(dir).filePath(QString("planet_menu_%1.png").arg(page)));
          }
        }
        for (QGroupBox* box : d.SymbolGroups)
          if (box->objectName() == "gbPluto")
            for (QRadioButton* rb : box->findChildren<QRadioButton*>())
              if (rb->property("caption").toString() == "s") rb->setChecked(true);
        return Ok(d);
      },
      [this] { Main->Action("menSymbol")->trigger(); });
  const TGlyph now = font.GlyphFor(26, 10);
  EXPECT_NE(now, old);
  // The font object in use must already give the new glyph after OK; nothing here reloads it from
  // the file.
  EXPECT_EQ(GlyphChar(now), LegacySymbolChar("DALVOS-Astro2", 's'));
  EXPECT_NE(FileBytes(fontIni), before);
}

TEST_F(PlanetMenuTest, ThePairWindowIsToldOnceWhenASelectedPointOfEitherHoroscopeChanges)
{
  // Told is the number of calls expected from one OK. The first case matters most: with the point
  // selected in both horoscopes the window is still told once, not twice.
  const struct {
    bool SelectedInA, SelectedInB;
    int Told;
  } cases[] = {{true, true, 1}, {false, true, 1}, {true, false, 1}, {false, false, 0}};
  for (const auto& c : cases) {
    auto* pair = Add<TCountingPair>("Paarvergleich");
    pair->A = Person("Anna", "Muster");
    pair->B = Person("Bert", "Beispiel");
    // The pairs hold plain pointers, so the window keeps its horoscopes. Position 14 is selected
    // or cleared in each because the next step replaces the point of exactly that position.
    for (auto [h, selected] : {std::pair{pair->A.get(), c.SelectedInA}, std::pair{pair->B.get(), c.SelectedInB}}) {
      h->PlanetObject(14);
      THorBasis0::SetPointSelected(h, 14, selected);
    }
    // The planet table keeps the point from the round before, so a free ordinal is searched anew
    // each time and each round makes a real change.
    RunFromMenu([](TdlgPlanetenmenu& d) {
      NewPointInFirstRow(d);
      return Ok(d);
    });
    EXPECT_EQ(pair->Selections, c.Told) << c.SelectedInA << c.SelectedInB;
    // The window is closed and the waiting events are run before the next round adds another pair
    // window under the same name.
    pair->close();
    QApplication::processEvents();
  }
}

TEST_F(PlanetMenuTest, APointKeepsItsColourWhenItMovesToAnotherPosition)
{
  // The colours are kept by position, not by point. When a point moves, its colour therefore has
  // to be moved along in this array.
  TPlanetColours& colours = DisplayStateOf(P())->Colours;
  const int32_t first = MakeColorValue(1, 2, 3), second = MakeColorValue(4, 5, 6);
  colours.Points[14] = first;
  colours.Points[15] = second;
  const PointCode moved = P().PlanetTable[14];
  RunFromMenu([](TdlgPlanetenmenu& d) {
    const int ordinal = d.RowOrdinal(0);
    // The order matters: as long as the first row holds the ordinal, the second row would be
    // refused it. Row 0 first gets a free point, and only then can its old one go to row 1.
    NewPointInFirstRow(d);
    TypeOrdinal(d, 1, QString::number(ordinal));
    return Ok(d);
  });
  ASSERT_EQ(P().PlanetTable[15], moved);
  // The moved point brings its colour from position 14 to 15. Position 14 now holds another point
  // and must not keep the colour of the one that left.
  EXPECT_EQ(colours.Points[15], first);
  EXPECT_NE(colours.Points[14], first);
}

TEST_F(PlanetMenuTest, AChartWindowListsTheNewPointAfterOk)
{
  // A real chart window is opened here instead of a fake one, because its list of positions is
  // what the test reads.
  Main->ShowChartWindow(Person("Anna", "Muster"), nullptr);
  QApplication::processEvents();
  auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  THorBasis* h = chart->GetChartHoroscope(0);
  ASSERT_NE(h, nullptr);
  THorBasis0::SetPointSelected(h, 14, true);
  // The list is filled by hand after the selection was changed directly in the horoscope, so that
  // the old point is listed to begin with.
  chart->FillPositionList();
  const PointCode old = P().PlanetTable[14];
  std::vector<int> listed = ListedPoints(*chart);
  // Without this the last check, that the old point has gone, would prove nothing.
  ASSERT_NE(std::find(listed.begin(), listed.end(), old), listed.end());
  PointCode added = 0;
  RunFromMenu([&added](TdlgPlanetenmenu& d) {
    added = NewPointInFirstRow(d);
    return Ok(d);
  });
  // The test does not fill the list a second time: the window must have been brought up to date by
  // OK.
  listed = ListedPoints(*chart);
  EXPECT_NE(std::find(listed.begin(), listed.end(), added), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), old), listed.end());
  ASSERT_NE(h->PointAt(14), nullptr);
  EXPECT_EQ(h->PointAt(14)->GetCode(), added);
}

// Each choice shows the glyph its character stands for: a glyph of its own
// group's symbol, the one in use checked; a new choice reaches FONT.INI and
// the chart draws it.
TEST_F(PlanetMenuTest, SymbolButtonsShowTheirGroupsGlyphsAndAChoiceReachesTheChart)
{
  // Captions holds one character for each button of the group, with the usual choice first: in
  // "Jstu" J is checked at a fresh start and s, t and u are not. Kind and Index name the symbol
  // that each glyph of the group must stand for.
  const struct {
    const char* Group;
    TSymbolKind Kind;
    int Index;
    const char* Captions;
  } groups[] = {{"gbMond", kSymbolPoint, 2, "Bp"},       {"gbUranus", kSymbolPoint, 8, "Hq"},
                {"gbNeptun", kSymbolPoint, 9, "Ir"},     {"gbVesta", kSymbolPoint, 23, "Uv"},
                {"gbPluto", kSymbolPoint, 10, "Jstu"},   {"gbSteinbock", kSymbolSign, 10, "*-"}};
  RunFromMenu([&groups](TdlgPlanetenmenu& d) {
    d.SetPage(4);
    if (const char* dir = getenv("DALVOS_PICTURES")) {
      d.show();
      QApplication::processEvents();
      d.grab().save(QDir(dir).filePath("planet_menu_symbols.png"));
    }
    for (const auto& g : groups) {
      const QString group = QString::fromLatin1(g.Group);
      // Collects text and font family together, as the same character in two families counts as
      // two different pictures.
      std::set<std::pair<QString, QString>> shown;
      for (const char* c = g.Captions; *c; ++c) {
        QRadioButton* rb = SymbolButton(d, group, *c);
        if (!rb) {
          ADD_FAILURE() << "no button " << *c << " in " << g.Group;
          continue;
        }
        // The caption is a character of the old symbol font, whose places are not Unicode. It is
        // translated to the code point before the symbol table can be searched for it.
        const char32_t cp = LegacySymbolChar("DALVOS-Astro2", static_cast<uint8_t>(*c));
        bool ofGroup = false;
        // The whole table is searched because the code point alone is not enough: the entry must
        // also be of the group's kind and index.
        for (const TSymbolEntry& e : SymbolTable())
          ofGroup = ofGroup || (e.CodePoint == cp && e.Kind == g.Kind && e.Index == g.Index);
        EXPECT_TRUE(ofGroup) << g.Group << " " << *c;
        // Gives the character and the family the program draws this code point with; the button
        // has to use the same two, or it would promise another glyph than the chart shows.
        const TResolvedGlyph drawn = ResolveSymbolChar(cp);
        EXPECT_EQ(rb->text(), QString::fromUcs4(&drawn.Char, 1)) << g.Group << " " << *c;
        EXPECT_EQ(rb->font().family(), drawn.Family) << g.Group << " " << *c;
        // The insertion fails if the group already has a button with this look, so no two choices
        // of a group may appear the same.
        EXPECT_TRUE(shown.insert({rb->text(), rb->font().family()}).second) << g.Group << " " << *c;
        // A fresh start shows every symbol's usual glyph: its first choice.
        EXPECT_EQ(rb->isChecked(), c == g.Captions) << g.Group << " " << *c;
      }
    }
    return int(mrCancel);
  });

  const std::string fontIni = DataFilePath(429);
  CAstroFont& font = *SymbolFontOf(P());
  RunFromMenu([](TdlgPlanetenmenu& d) {
    SymbolButton(d, "gbPluto", 'u')->setChecked(true);
    SymbolButton(d, "gbSteinbock", '-')->setChecked(true);
    return Ok(d);
  });
  // Opened after the dialog has closed, so that it reads what OK has written.
  TIniFile ini(fontIni);
  // An entry is the caption, a comma and the number of the font: "u,3" gives "3". The number is
  // taken from the file instead of being fixed here, and the same number must appear in the other
  // entry and in the name of the font's key.
  const std::string number = ini.ReadString("Horoskoppunkte", "Pluto", "").substr(2);
  EXPECT_EQ(ini.ReadString("Horoskoppunkte", "Pluto", ""), "u," + number);
  EXPECT_EQ(ini.ReadString("TierkreisZeichen", "Steinbock", ""), "-," + number);
  EXPECT_EQ(ini.ReadString("FontInfo", "FontName-" + number, ""), "DALVOS-Astro2");
  EXPECT_EQ(GlyphChar(font.GlyphFor(26, 10)), 0x2BD5u);

  // The chart draws the chosen glyphs.
  TChartRecordingDevice device;
  {
    // The inner block ends both canvases before the recorded calls are read from the device.
    TCanvas canvas(device);
    TMyCanvas chart(canvas);
    // Source and target are the same 4800 by 4800 square, so the coordinates pass unscaled and
    // both glyphs lie well inside it.
    chart.SetMapping(0, 0, 4800, 4800, 0, 0, 4800, 4800);
    chart.DrawGlyph(10, gkPoint, 2400, 2400, 0, nullptr);
    chart.DrawGlyph(10, gkSign, 1200, 1200, 0, nullptr);
  }
  const std::vector<TChartCall> texts = device.Engine.Of(TChartCall::TextCall);
  // Stops the test unless there are exactly two texts, since the lines below index them in the
  // order they were drawn: the point first, then the sign.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Text, QString::fromUcs4(U"\U00002BD5", 1));
  EXPECT_EQ(texts[0].Font.family(), SymbolFontFamily(kNotoSymbols2));
  EXPECT_EQ(texts[1].Text, QString(QChar(0x2651)));
  // The two glyphs come from different font families, so the family has to be chosen for each
  // glyph and not once for the chart.
  EXPECT_EQ(texts[1].Font.family(), SymbolFontFamily(kNotoSymbols));

  // The dialog opens with the stored choices checked.
  RunFromMenu([](TdlgPlanetenmenu& d) {
    EXPECT_TRUE(SymbolButton(d, "gbPluto", 'u')->isChecked());
    EXPECT_TRUE(SymbolButton(d, "gbSteinbock", '-')->isChecked());
    EXPECT_TRUE(SymbolButton(d, "gbMond", 'B')->isChecked());
    return int(mrCancel);
  });
}

TEST_F(PlanetMenuTest, TheDialogIsKnownProgramWideOnlyWhileShown)
{
  EXPECT_EQ(ShownPlanetMenu(), nullptr);
  // Kept after the dialog has closed only to be compared with nullptr; it must not be followed
  // there.
  TdlgPlanetenmenu* seen = nullptr;
  RunFromMenu([&seen](TdlgPlanetenmenu& d) {
    seen = ShownPlanetMenu();
    EXPECT_EQ(seen, &d);
    return int(mrCancel);
  });
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(ShownPlanetMenu(), nullptr);
}

}  // namespace

// The grids draw their own cells: labels as button faces that never take the
// cursor, entries as edit fields, and in the point grid the current row's
// entry in the highlight colours.
TEST_F(PlanetMenuTest, GridsPaintLabelEntryAndCurrentRowInTheirColours)
{
  RunFromMenu([](TdlgPlanetenmenu& d) {
    d.show();
    // Each page is made current once with its events run, so that both grids have their layout
    // before cells are measured.
    for (int page : {0, 1}) {
      d.tbPages->setCurrentIndex(page);
      QApplication::processEvents();
    }
    d.tbPages->setCurrentIndex(0);
    // Column 1 is the label in the point grid and column 0 in the formula grid, so each call aims
    // at a label and must end in the entry beside it.
    d.sgVarFaktoren->setCurrentCell(3, 1);
    EXPECT_EQ(d.sgVarFaktoren->currentColumn(), 0);
    d.sgFormeln->setCurrentCell(2, 0);
    EXPECT_EQ(d.sgFormeln->currentColumn(), 1);
    QApplication::processEvents();
    if (const char* dir = getenv("DALVOS_PICTURES")) {
      d.grab().save(QDir(dir).filePath("planet_menu_grid.png"));
      d.tbPages->setCurrentIndex(1);
      QApplication::processEvents();
      d.grab().save(QDir(dir).filePath("planet_menu_formula_grid.png"));
      d.tbPages->setCurrentIndex(0);
      QApplication::processEvents();
    }
    EXPECT_EQ(d.sgVarFaktoren->font().family(), "Arial");
    EXPECT_EQ(d.sgVarFaktoren->font().pointSize(), 9);

    struct TCell {
      QTableWidget* Grid;
      int Row, Column;
      QPalette::ColorRole Role;
    };
    // Row 3 is current in the point grid and its entry is highlighted, while its label keeps the
    // button colour. Row 2 is current in the formula grid, yet its entry stays in the plain edit
    // colour.
    const TCell cells[] = {
        {d.sgVarFaktoren, 0, 0, QPalette::Base},      {d.sgVarFaktoren, 0, 1, QPalette::Button},
        {d.sgVarFaktoren, 3, 0, QPalette::Highlight}, {d.sgVarFaktoren, 3, 1, QPalette::Button},
        {d.sgFormeln, 0, 0, QPalette::Button},        {d.sgFormeln, 0, 1, QPalette::Base},
        {d.sgFormeln, 2, 0, QPalette::Button},        {d.sgFormeln, 2, 1, QPalette::Base},
    };
    for (const TCell& c : cells) {
      SCOPED_TRACE(c.Grid->objectName().toStdString() + " " + std::to_string(c.Row) + "," + std::to_string(c.Column));
      const QImage image = c.Grid->viewport()->grab().toImage();
      // The rectangle is in viewport coordinates, which is why the picture is taken of the
      // viewport and not of the whole grid.
      const QRect r = c.Grid->visualRect(c.Grid->model()->index(c.Row, c.Column));
      // A corner inside the grid lines, clear of the text.
      const QColor seen = image.pixelColor(r.right() - 3, r.top() + 2);
      EXPECT_EQ(seen.rgb(), c.Grid->palette().color(c.Role).rgb());
    }
    // The highlight moves with the current row.
    d.sgVarFaktoren->setCurrentCell(5, 0);
    // A fresh picture is needed after the move: row 3 must have gone back to the edit colour and
    // row 5 must have taken the highlight.
    const QImage image = d.sgVarFaktoren->viewport()->grab().toImage();
    const QRect was = d.sgVarFaktoren->visualRect(d.sgVarFaktoren->model()->index(3, 0));
    const QRect now = d.sgVarFaktoren->visualRect(d.sgVarFaktoren->model()->index(5, 0));
    EXPECT_EQ(image.pixelColor(was.right() - 3, was.top() + 2).rgb(), d.sgVarFaktoren->palette().color(QPalette::Base).rgb());
    EXPECT_EQ(image.pixelColor(now.right() - 3, now.top() + 2).rgb(),
              d.sgVarFaktoren->palette().color(QPalette::Highlight).rgb());
    return int(mrCancel);
  });
}

// Each pool entry holds a point object of its own code and kind; the entry
// and the grid show that point's name.
TEST_F(PlanetMenuTest, PoolEntriesHoldPointObjectsOfTheirCodes)
{
  RunFromMenu([](TdlgPlanetenmenu& d) {
    for (int i = 0; i < TdlgPlanetenmenu::kPoolSize; ++i) {
      // Ordinal i is code 14 + i: entry 0 holds code 14 and the last one, 123, holds code 137.
      const CPlanBasis* point = d.PoolPoint(i);
      EXPECT_NE(point, nullptr) << i;
      if (point) { EXPECT_EQ(point->GetCode(), 14 + i); }
      EXPECT_EQ(d.lstPool->item(i)->text(),
                QString::number(i) + ":" + QString::fromStdString(PlanetName(static_cast<PointCode>(14 + i))));
    }
    // The kinds that know more than a name: an axis knows its opposite, a
    // cusp its house, a linked horoscope's point is of its own class.
    struct TKind {
      int Code;
      bool Axis, Cusp, Linked;
    };
    // One code is picked for each combination of kinds. The cusps are axes as well, so both casts
    // must succeed for 40 and 60, and 137 must be none of the three.
    for (const TKind& k : {TKind{14, true, false, false}, TKind{40, true, true, false}, TKind{60, true, true, false},
                           TKind{100, false, false, true}, TKind{137, false, false, false}}) {
      SCOPED_TRACE(k.Code);
      const CPlanBasis* point = d.PoolPoint(k.Code - 14);
      EXPECT_EQ(dynamic_cast<const CPlanAchse*>(point) != nullptr, k.Axis);
      EXPECT_EQ(dynamic_cast<const CPlanHaus*>(point) != nullptr, k.Cusp);
      EXPECT_EQ(dynamic_cast<const CPlanDeriv*>(point) != nullptr, k.Linked);
    }
    // The static cast rests on the loop above, which has checked that entry 0, code 14, is an
    // axis.
    EXPECT_EQ(static_cast<const CPlanAchse*>(d.PoolPoint(0))->GetOppositeCode(), 11);
    EXPECT_EQ(d.sgVarFaktoren->item(0, 1)->text(),
              QString::fromStdString(d.PoolPoint(d.RowOrdinal(0))->GetName()));
    return int(mrCancel);
  });
}

// A user with 12 pt fonts reads every choosable point whole, none running
// into the next, and the framed note beside them to its last letter.
TEST_F(PlanetMenuTest, AtTwelvePointTheChoosablePointsAndTheNoteStandWhole)
{
  // Must stand before the menu is opened, so that the dialog is built with the larger fonts. It
  // lasts to the end of the test.
  TPointSizeScope larger(12);
  // The checks live inside the handler; if the dialog never opened they would be skipped
  // unnoticed, and this flag makes that a failure.
  bool seen = false;
  RunFromMenu([&seen](TdlgPlanetenmenu& d) {
    seen = true;
    d.show();
    QApplication::processEvents();
    QListWidget* pool = d.lstPool;
    std::vector<QRect> places;
    for (int i = 0; i < pool->count(); ++i) {
      const QListWidgetItem* item = pool->item(i);
      const QRect place = pool->visualItemRect(item);
      const QFontMetrics metrics(item->font());
      EXPECT_GE(place.height(), metrics.height()) << item->text().toStdString();
      EXPECT_GE(place.width(), metrics.horizontalAdvance(item->text())) << item->text().toStdString();
      // Each entry is compared with those placed before it, which in the end covers every pair.
      for (const QRect& other : places)
        EXPECT_FALSE(other.intersects(place)) << item->text().toStdString();
      places.push_back(place);
    }
    // The label is found by how its text begins.
    QLabel* note = nullptr;
    for (QLabel* label : d.findChildren<QLabel*>())
      if (label->text().startsWith("Auswahl mit Doppelclick")) note = label;
    EXPECT_NE(note, nullptr);
    if (note) {
      int longest = 0;
      // Text is wrapped between words, so the widest single word sets the least width the label
      // needs. The height is then checked against what the wrapped text takes at the label's
      // actual width.
      for (const QString& word : note->text().split(' ', Qt::SkipEmptyParts))
        longest = std::max(longest, note->fontMetrics().horizontalAdvance(word));
      EXPECT_GE(note->contentsRect().width(), longest);
      EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    }
    if (const char* dir = getenv("DALVOS_PICTURES")) d.grab().save(QDir(dir).filePath("planet_menu_12pt.png"));
    return static_cast<int>(mrCancel);
  });
  EXPECT_TRUE(seen);
}
