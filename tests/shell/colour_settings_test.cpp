// "&Farbeinstellung..." and its palette, opened from the main menu.
#include "calc/aspects.h"
#include "chart/colour_dialogs.h"
#include "chart/graf_form.h"
#include "core/astro_font.h"
#include "core/color_value.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/line_prop_box.h"
#include "core/ui/small_controls.h"
#include "core/ui/tab_rows.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/widget_checks.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QStyle>
#include <QTabWidget>

#include <functional>

namespace {

// Drives the colour settings dialog the way a user would and checks what its buttons leave behind.
// A test sets colours, pens and options in the main window's settings, then triggers the menu
// action; a handler registered under the dialog's class name receives the open dialog, works its
// controls and returns its result. The dialog edits values of its own, so the tests look at these
// inside the handler and at the settings after it has returned. Two child windows that count their
// redraw calls show whether OK reaches the open windows.
class TCountingMap : public TFakeMap {
public:
  int Builds = 0;
  void BuildMap() override { ++Builds; }
};

// Counts the calls that hand new colours to a time graph; the override does nothing else.
class TCountingTimeGraph : public TFakeTimeGraph {
public:
  int ColourCalls = 0;
  void ApplyColors() override { ++ColourCalls; }
};

constexpr int32_t kRed = MakeColorValue(255, 0, 0);

class ColourSettingsTest : public MainFormTest {
protected:
  // Refers to the live settings of the main window, so a change made before Run is what the dialog
  // opens with, and a read after Run sees what it stored.
  TDisplayState& State() { return *DisplayStateOf(*Main->Settings()); }
  CAstroFont& Font() { return State().SymbolFont; }
  // Opens the dialog through its menu action, with act playing the user; the value act returns is
  // handed back as the dialog's result. The handler holds its own copy of act and stays
  // registered, so a second Run in the same test simply replaces it.
  void Run(const std::function<int(TdlgFarbeinstellung&)>& act)
  {
    Dialogs->DialogHandlers["TdlgFarbeinstellung"] = [act](QObject* o) {
      auto& d = *qobject_cast<TdlgFarbeinstellung*>(o);
      d.show();
      QApplication::processEvents();
      return act(d);
    };
    Main->Action("menFarbeinstellung")->trigger();
  }
  // Writes a picture only if DALVOS_PICTURES names a directory. The result of save is ignored, so
  // a directory that does not exist fails no test.
  static void Save(QWidget& w, const char* name)
  {
    if (const char* dir = getenv("DALVOS_PICTURES")) w.grab().save(QDir(dir).filePath(name));
  }
};

TEST_F(ColourSettingsTest, GridMarksListRowsAndBoldLines)
{
  // With the option on, a pen that is not thin and solid, like the one set below, would bring up
  // the question as soon as the dialog opens.
  State().Display.StandardAspectLines = false;
  State().Colours.Slots[0] = MakeColorValue(18, 52, 86);  // none of the 32
  State().Colours.Slots[1] = kColourBlack;
  State().Colours.Slots[2] = kColourWhite;
  ASSERT_GE(GetAspectCount(), 3);
  // Aspects count from 1 but list rows from 0: aspect 2 is row 1 of the lines page and aspect 3 is
  // row 2.
  Font().SetAspectColour(2, kRed);
  // A pen holds the line style in its low byte and the width above it: 2 | (3 << 8) = 770 is style
  // 2, 3 pixels wide.
  Font().SetAspectPen(3, 2 | (3 << 8));
  Run([&](TdlgFarbeinstellung& d) {
    EXPECT_EQ(d.gbElemente->title(), "&Tierkreiszeichen");
    EXPECT_EQ(d.ListBox2->count(), 12);
    EXPECT_EQ(d.CurrentGridCell(), -1) << "a foreign colour marks no cell";
    Save(d, "colours_signs.png");

    // The cross is white on a dark colour and black on a light one.
    struct TCross {
      int Row;
      int Cell;
      QColor Cross;
    };
    for (const TCross& c : {TCross{1, 0, Qt::white}, TCross{2, 15, Qt::black}}) {
      d.ListBox2->SelectItem(c.Row);
      EXPECT_EQ(d.CurrentGridCell(), c.Cell);
      // The cross is checked in the drawn pixels: the cell's centre lies on it, while one pixel in
      // from the corner is light grey for the black and the white cell alike.
      const QImage image = d.DrawGrid1->grab().toImage();
      const QPoint centre = d.DrawGrid1->CellRect(c.Cell).center();
      EXPECT_EQ(image.pixelColor(centre), c.Cross) << c.Row;
      EXPECT_EQ(image.pixelColor(d.DrawGrid1->CellRect(c.Cell).topLeft() + QPoint(1, 1)), QColor(192, 192, 192));
    }

    // "Aspektlinien": no grid; the rows take their colours from "Aspekte".
    d.TabbedNotebook1->setCurrentIndex(TdlgFarbeinstellung::pgLines);
    EXPECT_FALSE(d.gbFarben->isVisible());
    EXPECT_EQ(d.RowColour(TdlgFarbeinstellung::pgLines, 1), kRed);
    d.ListBox2->SelectItem(2);
    EXPECT_EQ(d.pgbAspekte->GetLineStyle(), 2);
    EXPECT_EQ(d.pgbAspekte->GetLineWidth(), 3);
    Save(d, "colours_lines.png");

    // The bold-lines option: asked once; Cancel leaves option and pens.
    Dialogs->Answers = {mrCancel};
    d.ckStandardlinien->click();
    EXPECT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_FALSE(d.ckStandardlinien->isChecked());
    EXPECT_EQ(d.Values(TdlgFarbeinstellung::pgLines)[2], 2 | (3 << 8));
    Dialogs->Answers = {mrOk};
    d.ckStandardlinien->click();
    EXPECT_EQ(Dialogs->Messages.size(), 2u);
    EXPECT_EQ(Dialogs->Messages.back().Message, "Bei dieser Option sind nur durchgezogene Aspektlinien möglich!");
    EXPECT_TRUE(d.ckStandardlinien->isChecked());
    // After OK each pen in the dialog is 0, solid and without a width of its own, and the pen box
    // is locked.
    for (int32_t pen : d.Values(TdlgFarbeinstellung::pgLines)) EXPECT_EQ(pen, 0);
    EXPECT_FALSE(d.pgbAspekte->GetEditEnabled());
    // The pens were cleared only in the dialog's own values; leaving by Cancel must keep the 770
    // of aspect 3 in the settings.
    d.btCancel->click();
    return d.result();
  });
  EXPECT_EQ(Font().GetAspectPen(3), 2 | (3 << 8)) << "Cancel stores nothing";
  EXPECT_FALSE(State().Display.StandardAspectLines);
}

// A fresh install has bold lines on and every aspect drawn solid and thin:
// the dialog opens without a question, and Cancel leaves the option on.
TEST_F(ColourSettingsTest, FactorySettingsOpenWithoutAQuestion)
{
  ASSERT_TRUE(State().Display.StandardAspectLines);
  for (int a = 1; a <= GetAspectCount(); ++a) {
    EXPECT_EQ(Font().GetAspectLineStyle(a), 0) << a;
    EXPECT_EQ(Font().GetAspectLineWidth(a), 1) << a;
  }
  Run([&](TdlgFarbeinstellung& d) {
    // front() is evaluated only when the expectation fails, and then there is a message to show.
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
    EXPECT_TRUE(d.ckStandardlinien->isChecked());
    d.TabbedNotebook1->setCurrentIndex(TdlgFarbeinstellung::pgLines);
    EXPECT_FALSE(d.pgbAspekte->GetEditEnabled()) << "the option draws every line solid";
    Save(d, "colours_lines_factory.png");
    // Off and on again: the solid thin lines need no question either.
    d.ckStandardlinien->click();
    EXPECT_TRUE(d.pgbAspekte->GetEditEnabled());
    d.ckStandardlinien->click();
    EXPECT_TRUE(Dialogs->Messages.empty());
    EXPECT_TRUE(d.ckStandardlinien->isChecked());
    d.btCancel->click();
    return d.result();
  });
  EXPECT_TRUE(State().Display.StandardAspectLines);
  // A thick solid line is no solid thin line: ticking the option asks.
  Font().SetAspectPen(2, 0 | (3 << 8));
  Run([&](TdlgFarbeinstellung& d) {
    EXPECT_EQ(Dialogs->Messages.size(), 1u) << "the option is on and a line is thick";
    d.btCancel->click();
    return d.result();
  });
}

// Changes one entry on each colour page and two options, presses OK once, and follows each value
// to its place in the settings and to the open windows.
TEST_F(ColourSettingsTest, OkStoresEveryTableAndTheWindowsFollow)
{
  TGrafForm* chart = nullptr;
  Main->ShowChartWindow(Person("Anna", "Muster"), nullptr);
  QApplication::processEvents();
  // The cast makes sure that this is the real chart window, whose picture is examined at the end.
  chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  auto* map = Add<TCountingMap>("Karte");
  auto* graph = Add<TCountingTimeGraph>("Zeitgrafik");
  const int32_t oldBackground = State().Colours.Slots[41];
  const int32_t navy = MakeColorValue(0, 0, 128);
  // If the background were navy already, the checks after OK would prove nothing.
  ASSERT_NE(oldBackground, navy);

  Run([&](TdlgFarbeinstellung& d) {
    // A sign, a point, an aspect, the chart background and a ruler colour.
    const auto pick = [&](int page, int row, int cell) {
      // The order matters: the rows belong to the page, and a cell colours the row selected at
      // that moment.
      d.TabbedNotebook1->setCurrentIndex(page);
      d.ListBox2->SelectItem(row);
      d.DrawGrid1->SelectCell(cell);
      EXPECT_EQ(d.CurrentGridCell(), cell);
    };
    // Cell 9 is red and goes to slot 0, the first sign. Likewise cell 4, navy, chosen for row 1 of
    // the further colours, ends in slot 41, and cell 13 for ruler row 3 in slot 51.
    pick(TdlgFarbeinstellung::pgSigns, 0, 9);
    EXPECT_EQ(d.gbFarben->title(), "&Farbe von \"Widder\"");
    pick(TdlgFarbeinstellung::pgPlanets, 1, 10);
    pick(TdlgFarbeinstellung::pgAspects, 0, 12);
    pick(TdlgFarbeinstellung::pgFurther, 1, 4);  // "Horoskop-Hintergrund"
    pick(TdlgFarbeinstellung::pgRulers, 3, 13);
    d.cbHerrscher->setChecked(true);
    d.TabbedNotebook1->setCurrentIndex(TdlgFarbeinstellung::pgLines);
    d.cbOpp->setCurrentIndex(2);
    d.btOk->click();
    return d.result();
  });
  EXPECT_EQ(State().Colours.Slots[0], kRed);
  EXPECT_EQ(State().Colours.Points[1], MakeColorValue(0, 255, 0));
  EXPECT_EQ(Font().GetAspectColour(1), MakeColorValue(0, 0, 255));
  EXPECT_EQ(State().Colours.Slots[41], navy);
  EXPECT_EQ(State().Colours.Slots[51], MakeColorValue(255, 0, 255));
  EXPECT_TRUE(State().Colours.RulerColours);
  EXPECT_EQ(State().Display.OppositionView, 2);
  // One OK redraws each window exactly once, however many entries were changed.
  EXPECT_EQ(map->Builds, 1);
  EXPECT_EQ(graph->ColourCalls, 1);
  QApplication::processEvents();
  if (const char* dir = getenv("DALVOS_PICTURES")) chart->Picture().save(QDir(dir).filePath("colours_chart.png"));
  const QImage& picture = chart->Picture();
  // Three pixels in from the lower right corner, the picture is expected to show bare background.
  EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() - 3), QColor(0, 0, 128)) << "the chart's background";
}

TEST_F(ColourSettingsTest, PaletteFillsUserColoursInTurnAndKeepsThemAfterCancel)
{
  // Must be registered before Run, because the palette opens from inside the colour dialog's
  // handler.
  Dialogs->DialogHandlers["TdlgFarbPalette"] = [&](QObject* o) {
    auto& p = *qobject_cast<TdlgFarbPalette*>(o);
    p.show();
    QApplication::processEvents();
    // There are 16 places for user colours. The last pass, i = 16, stores red 160 in place 0
    // again, and the next insertion place is 1.
    for (int i = 0; i < 17; ++i) {
      p.edRot->setValue(i * 10);
      p.edGruen->setValue(1);
      p.edBlau->setValue(2);
      p.btAddColorClick();
    }
    EXPECT_EQ(p.UserColours[0], MakeColorValue(160, 1, 2)) << "the seventeenth overwrites the first";
    EXPECT_EQ(p.UserColours[1], MakeColorValue(10, 1, 2));
    EXPECT_EQ(p.UserColours[15], MakeColorValue(150, 1, 2));
    EXPECT_EQ(p.InsertionPlace(), 1);
    p.grdGrund->SelectCell(4);
    EXPECT_EQ(p.edBlau->value(), 128);
    EXPECT_EQ(p.PreviewColour(), MakeColorValue(0, 0, 128));
    Save(p, "colour_palette.png");
    p.btOk->click();
    return p.result();
  };
  Run([&](TdlgFarbeinstellung& d) {
    // The palette runs to its end within this click; its OK gives the chosen navy to the selected
    // row, the first sign.
    d.btPalette[0]->click();
    EXPECT_EQ(d.Values(TdlgFarbeinstellung::pgSigns)[0], MakeColorValue(0, 0, 128));
    d.btCancel->click();
    return d.result();
  });
  // User colours 0 to 15 lie in slots 24 to 39. They outlast the Cancel of the colour dialog,
  // unlike the sign's colour.
  EXPECT_EQ(State().Colours.Slots[24], MakeColorValue(160, 1, 2));
  EXPECT_EQ(State().Colours.Slots[39], MakeColorValue(150, 1, 2));
  EXPECT_NE(State().Colours.Slots[0], MakeColorValue(0, 0, 128)) << "the entry's colour was cancelled";
}

}  // namespace

// The pen box of "Aspektlinien", chosen by its tab, shows its two rows whole.
TEST_F(ColourSettingsTest, LinesPageShowsThePenRowsWhole)
{
  State().Display.StandardAspectLines = false;
  // Shows that the handler ran; if the dialog never opened, none of the checks inside would be
  // made and the test would pass.
  bool seen = false;
  Run([&](TdlgFarbeinstellung& d) {
    seen = true;
    auto* tabs = dynamic_cast<TTabRows*>(d.findChild<QWidget*>("TabbedNotebook1Tabs"));
    EXPECT_NE(tabs, nullptr);
    // An ASSERT cannot be used in a lambda that returns a value, so a missing tab row ends the
    // handler here. The casts give all its returns the same type, int.
    if (!tabs) return static_cast<int>(mrCancel);
    // A real click on the tab, not setCurrentIndex, so that the way from tab to page is tested
    // too.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->TabRect(TdlgFarbeinstellung::pgLines).center());
    QApplication::processEvents();
    EXPECT_EQ(d.TabbedNotebook1->currentIndex(), TdlgFarbeinstellung::pgLines);
    EXPECT_TRUE(d.pgbAspekte->Lines()->cbLinestyle->isVisible());
    EXPECT_TRUE(d.pgbAspekte->Lines()->edWidth->isVisible());
    // Each fault found becomes a failure of its own; an empty list passes.
    for (const std::string& fault : HiddenControlFaults(d.pgbAspekte, &d)) ADD_FAILURE() << fault;
    Save(d, "colours_lines_pens.png");
    return static_cast<int>(mrCancel);
  });
  EXPECT_TRUE(seen);
}

// At 12 pt the zodiac list shows every sign whole: its rows are as high as
// the font, so no descender of "Zwilling", "Jungfrau" or "Waage" is cut.
TEST_F(ColourSettingsTest, AtTwelvePointTheListRowsHoldTheirNames)
{
  // Stands before Run so that the dialog is built at the larger size, and lasts to the end of the
  // test.
  TPointSizeScope larger(12);
  bool seen = false;
  Run([&](TdlgFarbeinstellung& d) {
    seen = true;
    EXPECT_EQ(d.TabbedNotebook1->currentIndex(), TdlgFarbeinstellung::pgSigns);
    QListWidget* list = d.ListBox2;
    EXPECT_EQ(list->count(), 12);
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < list->count(); ++row) {
      const QRect place = list->visualItemRect(list->item(row));
      EXPECT_GE(place.height(), metrics.height()) << list->item(row)->text().toStdString();
    }
    // Six pages, five to a row: every name whole.
    auto* tabs = dynamic_cast<TTabRows*>(d.findChild<QWidget*>("TabbedNotebook1Tabs"));
    EXPECT_NE(tabs, nullptr);
    if (tabs) {
      EXPECT_EQ(tabs->RowCount(), 2);
      const QFontMetrics tabMetrics(tabs->font());
      for (int page = 0; page < d.TabbedNotebook1->count(); ++page) {
        const QString name = d.TabbedNotebook1->tabText(page);
        // The room Qt's own tab bar gives a tab's text.
        EXPECT_GE(tabs->TabRect(page).width(), tabMetrics.horizontalAdvance(name) + tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace)) << name.toStdString();
        // A tab that is wide enough could still stick out of the tab rows and be cut there.
        EXPECT_TRUE(tabs->rect().contains(tabs->TabRect(page))) << name.toStdString();
      }
    }
    Save(d, "colours_signs_12pt.png");
    return static_cast<int>(mrCancel);
  });
  EXPECT_TRUE(seen);
}
