// The tools of the side window's chart page: each opens its dialog, OK
// changes the chart or the setting, Cancel leaves both alone.
#include "calc/aspects.h"
#include "chart/chart_layouts.h"
#include "chart/chart_settings_dialog.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/dialog_helpers.h"
#include "cartography/akg_dialogs.h"
#include "shell/aspect_orb_dialog.h"
#include "shell/planet_selection_dialog.h"
#include "tests/cartography/map_window_fixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

// These tests press the tool buttons beside the side window's chart and check what the dialogs
// behind them leave in the settings and in the picture. A test first calls OpenChartPage, then
// puts the display settings into a known state and draws the chart. Dialogs are answered by
// handlers registered under the dialog's class name, which work its controls and return the modal
// result. Grabs of the chart box before and after show whether the chart was really drawn anew.
class MapSideToolsTest : public MapWindowTest {
protected:
  // The side window on its chart page, wide enough for the point column.
  TdlgAkgZusatz* OpenChartPage()
  {
    TAkgForm* form = OpenMap();
    // A null return stands for failure here because ASSERT macros need a void function; the tests
    // therefore check the pointer before using it.
    if (!form || !form->ShowSideWindow(1)) return nullptr;
    TdlgAkgZusatz* side = AkgSideWindow();
    side->resize(560, 400);
    // Lets the layout take up the new size, so that ShowChart finds the chart box at its final
    // width.
    QApplication::processEvents();
    side->SetCursor(13.41, 52.52);
    side->ShowChart();
    return side;
  }
  // A reference to the live settings: the tests write their starting state through it and read
  // back what a button changed. Writing alone draws nothing, so ShowChart has to follow.
  TDisplaySettings& Display() { return DisplayStateOf(*Main->Settings())->Display; }
  // Grabs the chart box alone, so a button that changes its look elsewhere in the window cannot
  // make two pictures differ.
  static QImage ChartPicture(TdlgAkgZusatz& side) { return side.ChartBox()->grab().toImage(); }
};

TEST_F(MapSideToolsTest, AspectSwitchTurnsTheWheelLayoutIntoTheAspectLayoutAndBack)
{
  TdlgAkgZusatz* side = OpenChartPage();
  ASSERT_NE(side, nullptr);
  ASSERT_TRUE(side->ChartDrawn());
  EXPECT_TRUE(side->pnTool->isVisible());
  EXPECT_GT(side->pnTool->width(), 0);
  SaveMapPicture(side->grab().toImage(), "map_side_tools.png");
  struct TCase {
    int Layout, Function, NewLayout, NewFunction;
  };
  // Layout 1 without aspects becomes layout 2 with them, and 2/1 goes back to 1/0. Layout 5 keeps
  // its number and only flips Function. The last case, 2/0, already has the aspect layout, so just
  // Function changes and the result is 2/1.
  const TCase cases[] = {{1, 0, 2, 1}, {2, 1, 1, 0}, {5, 0, 5, 1}, {5, 1, 5, 0}, {2, 0, 2, 1}};
  for (const TCase& c : cases) {
    Display().Layout = static_cast<uint8_t>(c.Layout);
    Display().Function = static_cast<uint8_t>(c.Function);
    // Draws the case's starting state; without it the picture taken next would still show the
    // result of the previous case.
    side->ShowChart();
    const QImage before = ChartPicture(*side);
    side->sbAspekte->click();
    EXPECT_EQ(Display().Layout, c.NewLayout) << c.Layout << "/" << c.Function;
    EXPECT_EQ(Display().Function, c.NewFunction) << c.Layout << "/" << c.Function;
    EXPECT_EQ(side->sbAspekte->isChecked(), c.NewFunction != 0);
    EXPECT_TRUE(side->ChartDrawn());
    // A different picture is demanded only where the layout number changes, which is in the first
    // two cases.
    if (c.Layout != c.NewLayout) { EXPECT_NE(ChartPicture(*side), before) << "the chart is drawn anew"; }
  }
}

TEST_F(MapSideToolsTest, PointSelectionShowsTheInnerSelectionAndOkAppliesItToTheChart)
{
  TdlgAkgZusatz* side = OpenChartPage();
  ASSERT_NE(side, nullptr);
  ASSERT_GE(Display().Chart1Points.size(), 2u);
  Display().Chart1Points[1] = 1;
  // Hands the horoscope over again after the selection was edited, so that the side window's copy
  // has point 1 selected; the assertion below confirms this before any click.
  side->SetHoroskop(AkgForm()->Horoscope());
  side->ShowChart();
  ASSERT_TRUE(side->Copy()->IsPointSelected(1));
  const std::vector<uint8_t> kept = Display().Chart1Points;
  const QImage before = ChartPicture(*side);

  bool shownChecked = false;
  // Cancel goes first because it must leave everything as it was. After OK point 1 is off, and a
  // later pass would no longer find its box checked.
  for (const int answer : {mrCancel, mrOk}) {
    Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
      auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
      // Read before the click, which flips the box.
      shownChecked = d.Toggle(1)->isChecked();
      d.Toggle(1)->click();  // the Sun off
      (answer == mrOk ? d.btOk : d.btCancel)->click();
      // The dialog's own button was clicked, so the result returned is the one the dialog set
      // itself.
      return d.result();
    };
    side->sbPlaneten->click();
    EXPECT_TRUE(shownChecked) << "tab 0 holds the inner selection";
    if (answer == mrCancel) {
      EXPECT_EQ(Display().Chart1Points, kept);
      EXPECT_TRUE(side->Copy()->IsPointSelected(1));
      EXPECT_EQ(ChartPicture(*side), before);
    } else {
      EXPECT_EQ(Display().Chart1Points[1], 0);
      EXPECT_FALSE(side->Copy()->IsPointSelected(1));
      EXPECT_NE(ChartPicture(*side), before) << "the Sun left the chart";
    }
  }
}

TEST_F(MapSideToolsTest, AspectOrbsOpenOnTheGroupOfTheCopyAndRepaintAfterASave)
{
  TdlgAkgZusatz* side = OpenChartPage();
  ASSERT_NE(side, nullptr);
  Display().Layout = 1;
  Display().Function = 0;
  side->ShowChart();
  const QImage before = ChartPicture(*side);
  int shownGroup = -1;
  QImage afterSave;
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgAspektOrben*>(o);
    shownGroup = d.Group();
    // A save while shown has the chart drawn anew.
    EXPECT_TRUE(static_cast<bool>(d.CallerWindow));
    // Changes the layout behind the window's back, so that a repaint through CallerWindow shows as
    // a different picture; with the layout unchanged, a missing repaint would go unnoticed.
    Display().Layout = 2;
    if (d.CallerWindow) d.CallerWindow();
    afterSave = ChartPicture(*side);
    // Puts the layout back without drawing. The chart box still shows layout 2 now, so the
    // comparison after the dialog holds only if the side window draws once more.
    Display().Layout = 1;
    return static_cast<int>(mrCancel);
  };
  side->sbAspOrb->click();
  // The start value -1 would remain if the handler had never run.
  EXPECT_EQ(shownGroup, AspectGroupFor(side->Copy(), nullptr, false));
  EXPECT_NE(afterSave, before);
  EXPECT_EQ(ChartPicture(*side), before) << "drawn again after the dialog";
  ASSERT_NE(GlobalAspectSet(), nullptr);
  EXPECT_EQ(GlobalAspectSet()->CurrentGroup, 0);
}

TEST_F(MapSideToolsTest, LayoutChoiceStoresTheChosenFileOnlyOnOk)
{
  TdlgAkgZusatz* side = OpenChartPage();
  ASSERT_NE(side, nullptr);
  Display().Layout = 1;
  // Two files of the layout at least to choose from.
  std::vector<std::string> present;
  int index = -1;
  ListLayoutFiles(1, "", present, index);
  // The handler below picks a file that is not checked, so with a single file it would have
  // nothing to click. The file is closed at the end of this block, before the dialog opens.
  if (present.size() < 2) {
    const QString folder = QString::fromStdString(Main->Settings()->Folders[dfGrafikdefinitionen]);
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath("radwahl.gdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Global]\r\nAttribute=[Klassik]\r\n");
  }
  // A reference, so it follows what the dialog's caller stores, while kept is a copy of the old
  // name. Layout 1 has its file at index 0.
  std::string& file = Main->Settings()->Main.Layouts.Files[0];
  const std::string kept = file;
  for (const int answer : {mrCancel, mrOk}) {
    int shownLayout = 0;
    std::string picked;
    Dialogs->DialogHandlers["TdlgGrafdefinition"] = [&](QObject* o) {
      auto& d = *qobject_cast<TdlgGrafdefinition*>(o);
      shownLayout = d.Layout;
      const QList<QAbstractButton*> buttons = d.Buttons->buttons();
      // Clicks the first button that is not checked and stops, which gives a choice other than the
      // current one.
      for (QAbstractButton* b : buttons)
        if (!b->isChecked()) {
          b->click();
          break;
        }
      picked = d.Chosen();
      // Returns the code without pressing OK or Cancel in the dialog, so storing the file has to
      // depend on the modal result.
      return answer;
    };
    side->sbOptionen->click();
    EXPECT_EQ(shownLayout, 1);
    ASSERT_FALSE(picked.empty());
    EXPECT_NE(picked, kept);
    EXPECT_EQ(file, answer == mrOk ? picked : kept);
  }
  EXPECT_TRUE(side->isVisible());
}

TEST_F(MapSideToolsTest, MapWindowsAndTheirPagesCarryTheirHelpContexts)
{
  TdlgAkgZusatz* side = OpenChartPage();
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(HelpContextOf(AkgForm()->Globe), 1604);
  // Each page is asked through one control: page 0 gives 1609, page 1 gives 1610 and page 2 gives
  // 1611.
  const std::pair<int, QWidget*> pages[] = {{0, side->tabBook}, {1, side->sbAspOrb}, {2, side->lbParane}};
  for (const auto& [page, control] : pages) {
    side->SetPage(page);
    EXPECT_EQ(HelpContextOf(control), 1609 + page) << page;
  }
  TdlgAkg settings(AkgForm());
  for (int page = 0; page < settings.tabBook->count(); ++page) {
    // The context is asked of a widget inside the page, not of the page itself, as it would be for
    // a focused control.
    QWidget* child = settings.tabBook->widget(page)->findChild<QWidget*>();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(HelpContextOf(child), 1605 + page) << page;
  }
  TdlgAkgLinie line(&settings);
  // The same number that the loop above expects for page 2, 1605 + 2.
  EXPECT_EQ(HelpContextOf(line.edFormel), 1607);
}

}  // namespace
