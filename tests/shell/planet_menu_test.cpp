// The planet menu from its commands: its pages, its rules of entry and what
// OK carries to the settings, FONT.INI and the open windows.
#include "calc/horoscope.h"
#include "calc/ui/direction_box.h"
#include "core/astro_font.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "shell/planet_menu_dialog.h"
#include "tests/shell/main_form_fixture.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

namespace {

QByteArray FileBytes(const std::string& path)
{
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PlanetMenuTest : public MainFormTest {
protected:
  CParameter& P() { return *Main->Settings(); }
  TDisplaySettings& Display() { return DisplayStateOf(P())->Display; }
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
  static void TypeOrdinal(TdlgPlanetenmenu& d, int row, const QString& text)
  {
    d.sgVarFaktoren->item(row, 0)->setText(text);
    d.sgVarFaktorenClick();
  }
  static int Ok(TdlgPlanetenmenu& d)
  {
    d.btOkClick();
    return d.result();
  }
};

TEST_F(PlanetMenuTest, EachCommandOpensItsPageAndCancelStoresNothing)
{
  const auto table = P().PlanetTable;
  const auto formulas = Display().Formulas;
  const std::pair<std::function<void()>, int> cases[] = {
      {[this] { Main->Action("menPlanetenAuswahl")->trigger(); }, 0},
      {[] { MainWindow().PlanetMenuFormulaPage(); }, 1},
      {[this] { Main->Action("menPlanetensaetze")->trigger(); }, 2},
      {[this] { Main->Action("menSymbol")->trigger(); }, 4},
  };
  for (const auto& [trigger, page] : cases) {
    int shown = -1;
    Run(
        [&shown](TdlgPlanetenmenu& d) {
          shown = d.tbPages->currentIndex();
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
    const int row0 = d.RowOrdinal(0), row1 = d.RowOrdinal(1);
    // Another row's ordinal, one beyond the pool, and no number: restored.
    for (const QString& text : {QString::number(row1), QString("124"), QString("x")}) {
      TypeOrdinal(d, 0, text);
      EXPECT_EQ(d.RowOrdinal(0), row0) << text.toStdString();
      EXPECT_EQ(d.sgVarFaktoren->item(0, 0)->text(), QString::number(row0));
    }
    // Blanks between the digits are ignored; find a free two-digit ordinal.
    int free = 10;
    while (d.PoolInUse(free)) ++free;
    QString spaced = QString::number(free);
    spaced.insert(1, ' ');
    TypeOrdinal(d, 0, spaced);
    EXPECT_EQ(d.RowOrdinal(0), free);
    EXPECT_TRUE(d.PoolInUse(free));
    EXPECT_FALSE(d.PoolInUse(row0));
    // A pool entry in use disables "&<", and a double click does nothing.
    d.lstPool->setCurrentRow(row1);
    EXPECT_FALSE(d.btSelect->isEnabled());
    d.sgVarFaktoren->setCurrentCell(2, 0);
    const int row2 = d.RowOrdinal(2);
    d.lstPoolDblClick();
    EXPECT_EQ(d.RowOrdinal(2), row2);
    // A free entry goes to the row, and the grid moves on.
    d.lstPool->setCurrentRow(row0);
    EXPECT_TRUE(d.btSelect->isEnabled());
    d.btSelectClick();
    EXPECT_EQ(d.RowOrdinal(2), row0);
    EXPECT_EQ(d.sgVarFaktoren->currentRow(), 3);
    return int(mrCancel);
  });
}

TEST_F(PlanetMenuTest, OkStoresPositionsFormulasSetsAndParsChoice)
{
  // A formula point that is not in the planet table.
  int formulaRow = 0;
  while (P().PlanetListPosition(static_cast<PointCode>(71 + formulaRow)) != 0) ++formulaRow;
  Display().PlanetSets[0].Kind = 3;  // no kind of the box
  Display().PlanetSets[1].Kind = 12;
  Display().FortFutu = 0;
  uint32_t mask = 0;
  std::vector<uint8_t> changed;
  RunFromMenu([&](TdlgPlanetenmenu& d) {
    EXPECT_EQ(d.dgbPlanetenSatz1->GetTyp(), 0);  // Transit
    EXPECT_EQ(d.dgbPlanetenSatz2->GetTyp(), 0);
    d.sgFormeln->item(formulaRow, 1)->setText("AC+MC");
    d.sgFormelnClick();
    d.sgFormeln->item(formulaRow + 1, 1)->setText("AC+(");  // wrong: the old text returns
    d.sgFormelnClick();
    d.rbFortuna[1]->click();
    EXPECT_TRUE(d.rbFuturorum[1]->isChecked());
    EXPECT_EQ(d.rbFuturorum[1]->text(), QString::fromUtf8("nur Tag-Formel (AC+So-Mo)"));
    const int r = Ok(d);
    mask = d.ChangeMask();
    changed = d.ChangedPositions();
    return r;
  });
  EXPECT_EQ(Display().Formulas[static_cast<size_t>(formulaRow)], "AC+MC");
  EXPECT_NE(Display().Formulas[static_cast<size_t>(formulaRow + 1)], "AC+(");
  EXPECT_EQ(mask & TdlgPlanetenmenu::kFormulasChanged, TdlgPlanetenmenu::kFormulasChanged);
  EXPECT_EQ(mask & TdlgPlanetenmenu::kPositionsChanged, 0u);
  EXPECT_EQ(changed[0], 1);
  EXPECT_EQ(Display().PlanetSets[0].Kind, 10);
  EXPECT_EQ(Display().PlanetSets[1].Kind, 10);
  EXPECT_EQ(Display().FortFutu, 1);
}

TEST_F(PlanetMenuTest, OkCarriesANewPointToTheWindowsAndTheHooks)
{
  auto* chart = Add<TFakeChart>("Grafik");
  chart->Slots[0] = Person("Anna", "Muster");
  THorBasis* h = chart->Slots[0].get();
  h->PlanetObject(14);
  const PointCode before = P().PlanetTable[14];
  int free = 0;
  std::vector<uint8_t> selection(40, 0);
  RunFromMenu([&](TdlgPlanetenmenu& d) {
    while (d.PoolInUse(free)) ++free;
    TypeOrdinal(d, 0, QString::number(free));
    return Ok(d);
  });
  const PointCode code = static_cast<PointCode>(14 + free);
  EXPECT_NE(before, code);
  EXPECT_EQ(P().PlanetTable[14], code);
  ASSERT_NE(h->PointAt(14), nullptr);
  EXPECT_EQ(h->PointAt(14)->GetCode(), code);
  EXPECT_GE(chart->Draws, 1);
  selection[14] = 1;
  EXPECT_TRUE(LastPlanetMenuChange().HasChangedSlots(selection));
  selection[14] = 0;
  selection[15] = 1;
  EXPECT_FALSE(LastPlanetMenuChange().HasChangedSlots(selection));
  EXPECT_EQ(LastPlanetMenuChange().Mask & TdlgPlanetenmenu::kPositionsChanged, TdlgPlanetenmenu::kPositionsChanged);
}

TEST_F(PlanetMenuTest, SymbolPageWritesOnlyAChangedChoice)
{
  const std::string fontIni = DataFilePath(429);
  const QByteArray before = FileBytes(fontIni);
  Run([](TdlgPlanetenmenu& d) { return Ok(d); }, [this] { Main->Action("menSymbol")->trigger(); });
  EXPECT_EQ(FileBytes(fontIni), before);

  CAstroFont& font = *SymbolFontOf(P());
  const TGlyph old = font.GlyphFor(26, 10);
  Run(
      [](TdlgPlanetenmenu& d) {
        if (const char* dir = getenv("DALVOS_PICTURES")) {
          d.show();
          QApplication::processEvents();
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
  EXPECT_EQ(GlyphChar(now), LegacySymbolChar("DALVOS-Astro2", 's'));
  EXPECT_NE(FileBytes(fontIni), before);
}

}  // namespace
