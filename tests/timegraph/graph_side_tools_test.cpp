// The tools of the graph's side window as a user meets them: each button
// opens its dialog or switches its aspects, and the chart shows the result;
// the graph's own tool bar shows pictures, keeps its texts as hints and
// asks for the graph's help.
#include "tests/timegraph/graph_window_fixture.h"

#include "chart/chart_layouts.h"
#include "chart/chart_settings_dialog.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/settings_display.h"
#include "core/shell_services.h"
#include "shell/planet_selection_dialog.h"
#include "timegraph/lgf_tool_icons.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <map>

namespace {

class GraphSideToolsTest : public GraphWindowTest {
protected:
  // The side window beside the graph, wide enough for its table and wheel,
  // or at the size it opens with.
  TdlgLingrfZusatz* OpenSide(bool asOpened = false)
  {
    TLingrfForm* form = OpenGraph();
    if (!form) return nullptr;
    TdlgLingrfZusatz* side = ClickSideButton(form);
    if (!side) return nullptr;
    if (!asOpened) side->resize(640, 420);
    QApplication::processEvents();
    side->SetDate(form->CursorDate());
    return side;
  }
  TDisplaySettings& Display() { return DisplayStateOf(*Parameter())->Display; }
  static QImage Chart(TdlgLingrfZusatz& side)
  {
    side.ChartBox()->repaint();
    return side.ChartBox()->grab().toImage();
  }
};

bool HasInk(const QIcon& icon)
{
  const QImage image = icon.pixmap(kLgfIconSize, kLgfIconSize).toImage();
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
  return opaque > 30;
}

TEST_F(GraphSideToolsTest, AspectButtonsShowTheModeAndSetOnlyItsTwoBits)
{
  // Inner aspects (1) and the aspects of a single chart (64) on, mixed
  // aspects off; the chart windows draw no function.
  Display().AspectFlags = 1 | 2 | 64;
  Display().Function = 0;
  Display().Layout = 1;
  TdlgLingrfZusatz* side = OpenSide();
  ASSERT_NE(side, nullptr);
  EXPECT_FALSE(side->sbAspekteM->isChecked());
  EXPECT_TRUE(side->sbAspekteA->isChecked());
  ASSERT_TRUE(side->WheelDrawn);
  EXPECT_EQ(Display().Function, 0) << "the side window's aspects are its own drawing's";
  EXPECT_EQ(Display().Layout, 1) << "the side window's wheel of two is its own drawing's";

  // Each button sets or clears its own bit, 8 mixed, 2 outer; the bits of
  // the chart windows stay.
  struct TStep {
    QToolButton* Button;
    int Mode;
  };
  const TStep steps[] = {{side->sbAspekteM, 1 | 2 | 8 | 64}, {side->sbAspekteA, 1 | 8 | 64}, {side->sbAspekteM, 1 | 64},
                         {side->sbAspekteA, 1 | 2 | 64}};
  for (const TStep& step : steps) {
    step.Button->click();
    EXPECT_EQ(Display().AspectFlags, step.Mode) << step.Button->objectName().toStdString();
    EXPECT_EQ(Display().Function, 0);
  }

  // The mixed aspects are lines that the chart shows.
  side->sbAspekteA->click();
  ASSERT_EQ(Display().AspectFlags, 1 | 64);
  const QImage without = Chart(*side);
  // The wheel shows the lines of its buttons alone.
  Display().AspectFlags = 0;
  EXPECT_EQ(Chart(*side), without) << "lines of the chart windows' bits drawn";
  Display().AspectFlags = 1 | 64;
  side->sbAspekteM->click();
  ASSERT_EQ(Display().AspectFlags, 1 | 8 | 64);
  const QImage mixed = Chart(*side);
  EXPECT_NE(without, mixed) << "mixed aspect lines drawn";
  SaveGraphPicture(side->grab().toImage(), "lingrf_side_tools.png");

  // Shown again, the buttons follow the stored mode.
  side->hide();
  Display().AspectFlags = 8;
  side->show();
  QApplication::processEvents();
  EXPECT_TRUE(side->sbAspekteM->isChecked());
  EXPECT_FALSE(side->sbAspekteA->isChecked());
}

TEST_F(GraphSideToolsTest, PlanetButtonAndAltF2SelectTheInnerAndOuterPoints)
{
  TdlgLingrfZusatz* side = OpenSide();
  ASSERT_NE(side, nullptr);
  ASSERT_NE(side->SideChart(), nullptr);
  Display().Chart1Points.assign(40, 1);
  Display().Chart2Points.assign(40, 1);
  side->ApplyPlanetSelection();
  ASSERT_TRUE(side->SideRadix()->IsPointSelected(1));
  ASSERT_TRUE(side->SideChart()->IsPointSelected(2));
  Chart(*side);
  const int rowsBefore = side->TableRows;

  int shown = 0;
  QStringList pages;
  bool innerOffAfterTest = false;
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
    ++shown;
    for (int i = 0; i < d.TabbedNotebook1->count(); ++i) pages << d.TabbedNotebook1->tabText(i);
    d.Toggle(1)->click();  // the Sun of the radix
    d.btTestClick();
    innerOffAfterTest = !side->SideRadix()->IsPointSelected(1);
    d.TabbedNotebook1->setCurrentIndex(1);
    d.Toggle(2)->click();  // the Moon of the derived chart
    d.btOkClick();
    return d.result();
  };
  side->sbPlaneten->click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(pages, (QStringList{"Innen-Horoskop", QString::fromUtf8("Außen-Horoskop")}));
  EXPECT_TRUE(innerOffAfterTest) << "\"&Test\" applies the inner selection at once";
  EXPECT_EQ(Display().Chart1Points[1], 0);
  EXPECT_EQ(Display().Chart2Points[2], 0);
  EXPECT_FALSE(side->SideRadix()->IsPointSelected(1));
  EXPECT_TRUE(side->SideChart()->IsPointSelected(1));
  EXPECT_FALSE(side->SideChart()->IsPointSelected(2));
  EXPECT_TRUE(side->SideRadix()->IsPointSelected(2));
  Chart(*side);
  EXPECT_EQ(side->TableRows, rowsBefore) << "a point selected in either chart keeps its row";

  // Alt+F2 in the side window opens the same dialog; Cancel changes nothing.
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    ++shown;
    qobject_cast<TdlgPlanetenAuswahl*>(o)->Toggle(3)->click();
    return static_cast<int>(mrCancel);
  };
  side->activateWindow();
  QApplication::processEvents();
  QTest::keyClick(side->ChartBox(), Qt::Key_F2, Qt::AltModifier);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Display().Chart1Points[3], 1);
  EXPECT_TRUE(side->SideRadix()->IsPointSelected(3));
}

TEST_F(GraphSideToolsTest, LayoutButtonStoresTheChosenFileOfThePictureTypeOnOk)
{
  // The chart windows draw "Klassik"; the side window its wheel of two,
  // "Doppel" (9).
  Display().Layout = 1;
  TdlgLingrfZusatz* side = OpenSide();
  ASSERT_NE(side, nullptr);
  Chart(*side);
  const int type = 9;
  // Two layout files that serve every picture type.
  const QString folder = QString::fromStdString(Parameter()->Folders[dfGrafikdefinitionen]);
  QDir().mkpath(folder);
  for (const char* name : {"seite1.gdf", "seite2.gdf"}) {
    QFile f(QDir(folder).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Global]\r\nAttribute=[Klassik,Aspekt,Klein,Mundan,Teiler,Modern,XXGrad,Ayanamsa,Doppel,Teiler_Dop,"
            "Modern_Dop,Fixstern]\r\n");
  }
  std::vector<std::string> present;
  int index = -1;
  ListLayoutFiles(type, "", present, index);
  ASSERT_GE(present.size(), 2u) << type;
  std::string& file = Parameter()->Main.Layouts.Files[static_cast<size_t>(type - 1)];
  const std::string kept = file;
  for (const int answer : {mrCancel, mrOk}) {
    int shownType = 0;
    std::string picked;
    Dialogs->DialogHandlers["TdlgGrafdefinition"] = [&](QObject* o) {
      auto& d = *qobject_cast<TdlgGrafdefinition*>(o);
      shownType = d.Layout;
      for (QAbstractButton* b : d.Buttons->buttons())
        if (!b->isChecked()) {
          b->click();
          break;
        }
      picked = d.Chosen();
      return answer;
    };
    const int paints = side->Paints;
    side->sbOptionen->click();
    QApplication::processEvents();
    EXPECT_EQ(shownType, type) << "the picture type the side window draws";
    EXPECT_EQ(Display().Layout, 1) << "the chart windows' picture type";
    ASSERT_FALSE(picked.empty());
    EXPECT_NE(picked, kept);
    EXPECT_EQ(file, answer == mrOk ? picked : kept);
    if (answer == mrOk) {
      EXPECT_GT(side->Paints, paints) << "the chart is drawn again";
    }
  }
}

TEST_F(GraphSideToolsTest, ChartBoxNeverLowerThan240WhileTheWindowIsSmall)
{
  TdlgLingrfZusatz* side = OpenSide();
  ASSERT_NE(side, nullptr);
  struct TCase {
    int W, H, BoxHeight;
    bool Table, Wheel;
    int ToolX;
  };
  const TCase cases[] = {
      {300, 250, 250, true, false, 193},  // d = 210: texts and table only
      {300, 200, 240, true, false, 193},  // lower than 240: the box keeps 240
      {200, 300, 240, false, false, 93},  // narrow: 240 high and no table
      {640, 420, 420, true, true, 420},   // room enough: right of the square
      {500, 500, 500, false, true, 393},
  };
  for (const TCase& c : cases) {
    side->resize(c.W, c.H);
    QApplication::processEvents();
    Chart(*side);
    const QString where = QStringLiteral("%1 x %2").arg(c.W).arg(c.H);
    EXPECT_EQ(side->ChartBox()->height(), c.BoxHeight) << where.toStdString();
    EXPECT_EQ(side->ChartBox()->width(), c.W) << where.toStdString();
    EXPECT_EQ(side->TableDrawn, c.Table) << where.toStdString();
    EXPECT_EQ(side->WheelDrawn, c.Wheel) << where.toStdString();
    EXPECT_EQ(side->pnTool->x(), c.ToolX) << where.toStdString();
    SaveGraphPicture(side->grab().toImage(), QStringLiteral("lingrf_side_%1x%2.png").arg(c.W).arg(c.H).toUtf8());
  }
}

// The rightmost column of ink in the table right of the square, below the
// tools; the two lines across the whole table do not count.
int TableInkRight(const QImage& chart, int tableLeft, int top)
{
  const QRgb background = chart.pixel(chart.width() - 1, chart.height() - 1);
  int right = -1;
  for (int y = top; y < chart.height(); ++y) {
    int rowRight = -1;
    for (int x = tableLeft; x < chart.width(); ++x)
      if (chart.pixel(x, y) != background) rowRight = x;
    if (rowRight < chart.width() - 4) right = std::max(right, rowRight);
  }
  return right;
}

TEST_F(GraphSideToolsTest, DefaultSizeShowsEveryColumnOfTheTable)
{
  TdlgLingrfZusatz* side = OpenSide(true);
  ASSERT_NE(side, nullptr);
  QApplication::processEvents();
  const QSize opened = side->size();
  const QImage atDefault = Chart(*side);
  SaveGraphPicture(side->grab().toImage(), "lingrf_side_default.png");
  ASSERT_TRUE(side->TableDrawn) << "a window as wide as high shows no table";
  const int below = side->pnTool->geometry().bottom() + 2;
  // The same rows with all the room they could want: the font follows the
  // height, which stays.
  side->resize(opened.width() + 400, opened.height());
  QApplication::processEvents();
  const QImage wide = Chart(*side);
  const int needed = TableInkRight(wide, side->ChartBox()->height(), below);
  ASSERT_GT(needed, side->ChartBox()->height()) << "the table shows no text";
  EXPECT_LT(needed, opened.width() - 1) << "the default size " << opened.width() << "x" << opened.height()
                                        << " cuts the table's right columns";
  EXPECT_EQ(TableInkRight(atDefault, opened.height(), below), needed) << "the table at the default size";
}

TEST_F(GraphSideToolsTest, ToolButtonsStayWithinTheWindowAndOffTheDateTexts)
{
  TdlgLingrfZusatz* side = OpenSide();
  ASSERT_NE(side, nullptr);
  struct TCase {
    int W, H;
    bool BesideSquare;  // the room right of the square holds the tools
  };
  const TCase cases[] = {{412, 350, false}, {400, 400, false}, {350, 450, false}, {640, 420, true}};
  for (const TCase& c : cases) {
    side->resize(c.W, c.H);
    QApplication::processEvents();
    const QString where = QStringLiteral("%1 x %2").arg(c.W).arg(c.H);
    const QImage picture = Chart(*side);
    ASSERT_FALSE(side->DateTexts.isEmpty()) << where.toStdString();
    EXPECT_TRUE(side->pnTool->isVisible()) << where.toStdString();
    EXPECT_EQ(side->pnTool->x() == side->ChartBox()->height(), c.BesideSquare) << where.toStdString();
    for (QToolButton* b : {side->sbAspekteM, side->sbAspekteA, side->sbOptionen, side->sbPlaneten}) {
      const QRect inWindow(b->mapTo(side, QPoint(0, 0)), b->size());
      const QRect inPanel(b->mapTo(side->pnTool, QPoint(0, 0)), b->size());
      const std::string what = where.toStdString() + " " + b->objectName().toStdString();
      EXPECT_TRUE(side->rect().contains(inWindow)) << what;
      EXPECT_TRUE(side->pnTool->rect().contains(inPanel)) << what << ": not cut off by its panel";
      const QRect inBox(side->ChartBox()->mapFrom(side, inWindow.topLeft()), b->size());
      EXPECT_FALSE(inBox.intersects(side->DateTexts)) << what << " covers the date texts";
    }
    // The chart's date is drawn where it was measured: ink left of the tools.
    const QRect texts = side->DateTexts;
    int ink = 0;
    const QRgb background = picture.pixel(0, 0);
    for (int y = texts.top(); y <= texts.bottom(); ++y)
      for (int x = std::max(texts.left(), side->pnTool->x() - 40); x < side->pnTool->x(); ++x)
        ink += picture.pixel(x, y) != background;
    EXPECT_GT(ink, 20) << where.toStdString() << ": the chart's date ends just left of the tools";
    SaveGraphPicture(side->grab().toImage(), QStringLiteral("lingrf_side_tools_%1x%2.png").arg(c.W).arg(c.H).toUtf8());
  }
}

TEST_F(GraphSideToolsTest, ToolButtonsShowPicturesWithTheirTextsAsHints)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TdlgLingrfZusatz* side = ClickSideButton(form);
  ASSERT_NE(side, nullptr);
  const std::pair<QWidget*, std::vector<std::pair<const char*, const char*>>> windows[] = {
      {form,
       {{"sbDruck", "Druck - Strg+P"},
        {"sbSave", "Grafik in WMF-Format speichern"},
        {"sbCopy", "Grafik in Zwischenablage kopieren"},
        {"sbOptionen", "Optionen - Alt+Enter"},
        {"sbMethode", "Zusatzfenster"},
        {"sbPlaneten", "Planetenauswahl - Alt+F2"},
        {"sbStop", "Berechnung abbrechen"},
        {"sbHelp", "Hilfe - F1"},
        {"sbVollbild", "Vollbild"}}},
      {side,
       {{"sbAspekteM", "Misch-Aspekte (innen-außen)"},
        {"sbAspekteA", "Aspekte-Außenkreis"},
        {"sbOptionen", "Grafikeigenschaften"},
        {"sbPlaneten", "Planetenauswahl - Alt+F2"}}},
  };
  std::map<QString, QImage> pictures;
  for (const auto& [window, buttons] : windows)
    for (const auto& [name, hint] : buttons) {
      auto* b = window->findChild<QToolButton*>(name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint)) << name;
      EXPECT_TRUE(b->text().isEmpty()) << name << ": a picture, no caption";
      EXPECT_TRUE(HasInk(b->icon())) << name;
      const QImage picture = b->icon().pixmap(kLgfIconSize, kLgfIconSize).toImage();
      // One picture for one meaning: the planet selection looks alike in both windows.
      for (const auto& [otherHint, other] : pictures)
        EXPECT_EQ(picture == other, otherHint == b->toolTip()) << name << " and " << otherHint.toStdString();
      pictures[b->toolTip()] = picture;
    }
  SaveGraphPicture(form->grab().toImage(), "lingrf_window.png");
}

TEST_F(GraphSideToolsTest, HelpButtonAsksForTheGraphsHelp)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  form->Graph()->setFocus();
  QApplication::processEvents();
  TFakeShellServices shell;
  SetShellServices(&shell);
  form->findChild<QToolButton*>("sbHelp")->click();
  SetShellServices(Main.get());
  EXPECT_EQ(shell.HelpRequests, std::vector<int>{1701});
}

}  // namespace
