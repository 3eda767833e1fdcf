// Each settings command of the main window, run through its menu item with
// a change made in its dialog, reaches every open window it concerns: the
// chart, details, pair, map and time-line graph windows then show what a
// window opened afresh for the same horoscopes shows.
#include "calc/aspects.h"
#include "cartography/akg_form.h"
#include "cartography/akg_side_window.h"
#include "chart/colour_dialogs.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/detail_windows.h"
#include "data/ui/map_window.h"
#include "data/ui/time_graph_window.h"
#include "formula/position_columns.h"
#include "formula/ui/script_prompts.h"
#include "shell/aspect_orb_dialog.h"
#include "shell/ayanamsa_dialog.h"
#include "shell/info_dialogs.h"
#include "shell/planet_menu_dialog.h"
#include "tests/shell/sample_file_fixture.h"
#include "timegraph/lgf_side_window.h"
#include "timegraph/lingrf_form.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {

constexpr int kClara = 2;
constexpr int kDavid = 3;

// What a window shows: its caption, the picture of what it draws and the
// chart of its side window.
struct TShown {
  std::string Title;
  QImage Picture;
  QImage Side;
};

// The Sun's sidereal column in a chart window's list, in minutes of arc
// from 0° Aries; -1 without it.
int SiderealSunMinutes(TGrafForm& chart)
{
  for (const std::string& line : chart.PositionLines()) {
    if (line.size() < 2 || line[0] != '\x1a' || line[1] != 1) continue;
    // The last cell: the angle tag, the degrees, the sign's glyph, the minutes.
    const std::string cell = line.substr(line.rfind('\t') + 4);
    const size_t sign = cell.find('\x18');
    if (sign == std::string::npos || sign + 2 >= cell.size()) return -1;
    return (static_cast<unsigned char>(cell[sign + 1]) - 1) * 1800 + std::stoi(cell.substr(0, sign)) * 60 +
           std::stoi(cell.substr(sign + 2));
  }
  return -1;
}

class SettingsViewsTest : public SampleFileTest {
protected:
  SettingsViewsTest() { Main->resize(1400, 1000); }

  // A menu item whose dialog act changes and ends, given the number of the run.
  template <class TDialog>
  std::function<void(int)> DialogCommand(const char* item, const char* dialog, std::function<void(TDialog&, int)> act)
  {
    return [this, item, dialog, act](int run) {
      Dialogs->DialogHandlers[dialog] = [act, run](QObject* o) {
        auto& d = *qobject_cast<TDialog*>(o);
        act(d, run);
        return d.result();
      };
      Main->Action(item)->trigger();
      QApplication::processEvents();
    };
  }

  // One kind of open window: how it is opened from the menus, and found.
  struct TWindowKind {
    const char* Name;
    std::function<void()> Open;
    std::function<IChildWindow*()> Find;
  };

  IFileWindow* File = nullptr;
  TGrafForm* Chart = nullptr;

  std::vector<TWindowKind> Kinds()
  {
    const auto fromChart = [this](const char* item) {
      return [this, item] {
        Activate(Chart);
        Main->Action(item)->trigger();
        QApplication::processEvents();
      };
    };
    const auto found = [this](int kind) { return [this, kind] { return Main->FindChildWindow(fcActiveOrLast, kind); }; };
    return {
        {"details", fromChart("menAspekte"), found(ckDetails)},
        {"pair",
         [this] {
           Activate(File->MdiWindow());
           Main->Action("menPaarAspekte")->trigger();
           QApplication::processEvents();
         },
         found(ckPair)},
        {"map", fromChart("menAkg"), found(ckMap)},
        {"graph", fromChart("menLineargrafik"),
         [this]() -> IChildWindow* {
           for (QMdiSubWindow* w : Area().subWindowList())
             if (auto* g = dynamic_cast<ITimeGraphWindow*>(ChildWindowOf(w))) return g;
           return nullptr;
         }},
    };
  }

  // What a window shows: its caption and the picture of what it draws (the
  // largest visible scroll area of a page, the map, the graph), without the
  // tool bars.
  static TShown ShownBy(IChildWindow& window)
  {
    QApplication::processEvents();
    QMdiSubWindow* w = window.MdiWindow();
    QWidget* content = nullptr;
    if (auto* map = dynamic_cast<TAkgForm*>(&window)) content = map->Globe;
    else if (auto* graph = dynamic_cast<TLingrfForm*>(&window)) content = graph->Graph();
    else
      for (QAbstractScrollArea* area : w->findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && (!content || area->width() * area->height() > content->width() * content->height()))
          content = area;
    QWidget* side = nullptr;
    if (dynamic_cast<TAkgForm*>(&window) && AkgSideWindow()) side = AkgSideWindow()->ChartBox();
    if (dynamic_cast<TLingrfForm*>(&window) && TdlgLingrfZusatz::Instance()) side = TdlgLingrfZusatz::Instance()->ChartBox();
    return {w->windowTitle().toStdString(), content ? content->grab().toImage() : QImage(),
            side ? side->grab().toImage() : QImage()};
  }

  // The sample, Clara's chart, pair memories Clara and David, and every other window.
  void OpenAll()
  {
    File = SampleFile();
    ASSERT_NE(File, nullptr);
    ClickRow(File, kClara);
    Trigger(nullptr, "menPaarspeicherA");
    ClickRow(File, kDavid);
    Trigger(nullptr, "menPaarspeicherB");
    DoubleClickRow(File, kClara);
    Chart = ChartWindow();
    ASSERT_NE(Chart, nullptr);
    // The chart draws its aspects and lists the sidereal positions.
    Activate(Chart);
    if (!Chart->ToolButton("sbAspekte")->isChecked()) Chart->ToolButton("sbAspekte")->click();
    ASSERT_TRUE(Chart->ToolButton("sbAspekte")->isChecked());
    // "2.Spalte" → "A&yanamsa" of the position list's pop-up menu.
    ASSERT_FALSE(Display().Columns & pcSidereal);
    Chart->ColumnItem(pcSidereal, true)->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(Display().Columns & pcSidereal);
    ASSERT_NE(SiderealSunMinutes(*Chart), -1);
    for (const TWindowKind& k : Kinds()) {
      k.Open();
      ASSERT_NE(k.Find(), nullptr) << k.Name;
    }
    // The side windows of the map (its page "Horoskop") and of the graph.
    auto* map = dynamic_cast<TAkgForm*>(Kinds()[2].Find());
    Activate(map);
    map->sbMethode->click();
    ASSERT_NE(AkgSideWindow(), nullptr);
    AkgSideWindow()->tabBook->setCurrentIndex(1);
    auto* graph = dynamic_cast<TLingrfForm*>(Kinds()[3].Find());
    Activate(graph);
    graph->SideButton()->click();
    ASSERT_NE(TdlgLingrfZusatz::Instance(), nullptr);
    QApplication::processEvents();
  }

  // Every open window against one opened afresh after it closed.
  void ExpectAllFresh(const std::string& path)
  {
    ExpectShows(*Chart, Copy(Chart->GetChartHoroscope(0)),
                Chart->HoroscopeCount() > 1 ? Copy(Chart->GetChartHoroscope(1)) : nullptr, path + ", chart");
    for (const TWindowKind& k : Kinds()) {
      IChildWindow* window = k.Find();
      ASSERT_NE(window, nullptr) << k.Name;
      Activate(window->MdiWindow());
      const TShown shown = ShownBy(*window);
      window->MdiWindow()->close();
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_EQ(k.Find(), nullptr) << k.Name;
      k.Open();
      IChildWindow* fresh = k.Find();
      ASSERT_NE(fresh, nullptr) << k.Name;
      const TShown again = ShownBy(*fresh);
      EXPECT_EQ(shown.Title, again.Title) << path << ", " << k.Name;
      EXPECT_EQ(shown.Picture.size(), again.Picture.size()) << path << ", " << k.Name;
      EXPECT_TRUE(shown.Picture == again.Picture) << path << ", " << k.Name << ": the picture";
      EXPECT_EQ(shown.Side.isNull(), again.Side.isNull()) << path << ", " << k.Name << ": the side window";
      EXPECT_TRUE(shown.Side == again.Side) << path << ", " << k.Name << ": the side window's chart";
      if (!(shown.Side == again.Side))
        if (const char* dir = getenv("DALVOS_PICTURES")) {
          shown.Side.save(QDir(dir).filePath(QString::fromStdString(path + "_" + k.Name + "_side_shown.png")));
          again.Side.save(QDir(dir).filePath(QString::fromStdString(path + "_" + k.Name + "_side_fresh.png")));
        }
      if (!(shown.Picture == again.Picture))
        if (const char* dir = getenv("DALVOS_PICTURES")) {
          shown.Picture.save(QDir(dir).filePath(QString::fromStdString(path + "_" + k.Name + "_shown.png")));
          again.Picture.save(QDir(dir).filePath(QString::fromStdString(path + "_" + k.Name + "_fresh.png")));
        }
    }
  }
};


// The radio button of a symbol group whose caption is the character.
QRadioButton* SymbolChoice(TdlgPlanetenmenu& d, const char* group, char caption)
{
  for (QGroupBox* box : d.SymbolGroups)
    if (box->objectName() == group)
      for (QRadioButton* button : box->findChildren<QRadioButton*>())
        if (button->property("caption").toString() == QString(QChar(caption))) return button;
  return nullptr;
}

struct TCommand {
  const char* Name;
  // The windows it is run from, each time with another change: 0 the file
  // window, 1 the chart, then details, pair, map and graph.
  std::vector<int> From;
  // Runs the command through its menu item, changing something in its dialog.
  std::function<void(int run)> Run;
};

}  // namespace

// Each command of "&Einstellungen" and each layout item of "&Grafik", run
// with the chart (aspect lines, sidereal column), details, pair, map and
// graph windows open and one of them active: every window then shows what a
// window opened afresh shows. The side windows of the map and the graph
// show while their window is active, the commands run from there too.
TEST_F(SettingsViewsTest, EverySettingsCommandReachesEveryOpenWindow)
{
  OpenAll();
  ExpectAllFresh("before");

  QTemporaryDir empty;
  const auto menu = [this](const char* item) {
    return [this, item](int) {
      Main->Action(item)->trigger();
      QApplication::processEvents();
    };
  };
  enum { kFile, kChart, kDetails, kPair, kMap, kGraph };
  const std::vector<TCommand> commands = {
      {"Aspekt-Orben", {kFile, kMap, kGraph},
       [this](int run) {
         // Radix, Partner and Ereignis, each with another conjunction.
         const std::vector<int> groups = {1, 4, 5};
         size_t round = 0;
         Dialogs->DialogHandlers["TdlgAuswahl"] = [&](QObject* d) {
           if (round >= groups.size()) return static_cast<int>(mrCancel);
           qobject_cast<TdlgAuswahl*>(d)->Select(groups[round++]);
           return static_cast<int>(mrOk);
         };
         Dialogs->DialogHandlers["TdlgAspektOrben"] = [run](QObject* o) {
           auto& d = *qobject_cast<TdlgAspektOrben*>(o);
           d.sgAspektOrben->item(0, 1)->setText(QString::number(run + 1));
           d.sgAspektOrben->setCurrentCell(0, 1);
           d.sgAspektOrben->setCurrentCell(1, 1);
           d.btOk->click();
           return d.result();
         };
         Main->Action("menAspektOrben")->trigger();
         QApplication::processEvents();
       }},
      {"Planetenauswahl", {kFile, kMap},
       DialogCommand<TdlgPlanetenmenu>("menPlanetenAuswahl", "TdlgPlanetenmenu",
                                       [](TdlgPlanetenmenu& d, int run) {
                                         int free = 0;
                                         while (d.PoolInUse(free)) ++free;
                                         d.sgVarFaktoren->item(run, 0)->setText(QString::number(free));
                                         d.sgVarFaktorenClick();
                                         d.btOkClick();
                                       })},
      {"Symbol-Auswahl", {kFile, kGraph},
       DialogCommand<TdlgPlanetenmenu>("menSymbol", "TdlgPlanetenmenu",
                                       [](TdlgPlanetenmenu& d, int run) {
                                         SymbolChoice(d, "gbPluto", run == 0 ? 'u' : 'J')->setChecked(true);
                                         SymbolChoice(d, "gbSteinbock", run == 0 ? '-' : '*')->setChecked(true);
                                         d.btOkClick();
                                       })},
      {"Ayanamsa", {kPair, kMap},
       DialogCommand<TdlgAyanamsa>("menAyanamsa1", "TdlgAyanamsa",
                                   [](TdlgAyanamsa& d, int run) {
                                     for (int i = 0; i < d.EntryCount(); ++i)
                                       if (d.Entry(i).GetName() == (run == 0 ? "Raman" : "Lahiri"))
                                         d.lbAyanamsa->setCurrentRow(i);
                                     d.ckStandard->setChecked(true);
                                     d.ckStandardClick();
                                     d.btOkClick();
                                   })},
      {"Farbeinstellung", {kMap, kGraph},
       DialogCommand<TdlgFarbeinstellung>("menFarbeinstellung", "TdlgFarbeinstellung",
                                          [](TdlgFarbeinstellung& d, int run) {
                                            d.show();
                                            QApplication::processEvents();
                                            d.TabbedNotebook1->setCurrentIndex(TdlgFarbeinstellung::pgPlanets);
                                            d.ListBox2->SelectItem(1);
                                            d.DrawGrid1->SelectCell(10 + run);
                                            d.btOk->click();
                                          })},
      // The clock's zone, in which the transits of the graph's side window show.
      {"Uhrparameter", {kGraph, kFile},
       DialogCommand<TdlgEingabe>("menUhrparameter", "TdlgEingabe",
                                  [](TdlgEingabe& d, int run) {
                                    d.show();
                                    QApplication::processEvents();
                                    d.edZeitzone->setFocus();
                                    d.edZeitzone->lineEdit()->selectAll();
                                    QTest::keyClicks(d.edZeitzone->lineEdit(), run == 0 ? "GMT" : "MEZ");
                                    d.btSpeichernClick();
                                  })},
      {"Benutzer-Information", {kDetails},
       DialogCommand<TdlgBenutzerInformation>("menBenutzerInformation", "TdlgBenutzerInformation",
                                              [](TdlgBenutzerInformation& d, int) {
                                                d.edUser->setText("Erika Muster");
                                                d.btOk->click();
                                              })},
      // The parameters and the chart layouts from an empty folder.
      {"Verzeichnisse", {kChart},
       DialogCommand<TdlgVerzeichnisse>("menVerzeichnisse", "TdlgVerzeichnisse",
                                        [&empty](TdlgVerzeichnisse& d, int) {
                                          d.Edit(2)->setText(empty.path());
                                          d.Edit(3)->setText(empty.path());
                                          d.btOk->click();
                                        })},
      {"Mundan", {kMap}, menu("menMundan")},
      {"Siderisch", {kGraph}, menu("menAyanamsa")},
      {"Fixsterne", {kDetails}, menu("menFixsterne")},
      {"90-Kreis", {kPair}, menu("men90Kreis")},
      {"30-Kreis", {kChart}, menu("men30Kreis")},
      {"Hamburger Schule", {kFile}, menu("menHamburger")},
      {"Klassisch", {kMap}, menu("menKlassik")},
  };
  for (const TCommand& c : commands)
    for (size_t run = 0; run < c.From.size(); ++run) {
      std::vector<QMdiSubWindow*> windows = {File->MdiWindow(), Chart};
      for (const TWindowKind& k : Kinds()) windows.push_back(k.Find()->MdiWindow());
      QMdiSubWindow* from = windows[static_cast<size_t>(c.From[run])];
      Activate(from);
      c.Run(static_cast<int>(run));
      ASSERT_EQ(ChartWindow(), Chart) << c.Name;
      if (c.Name == std::string("Ayanamsa")) {
        // Raman: 21°42' in 1950 and 50.33" a year; Lahiri: 23°9'34" and 50.22".
        THorBasis* h = Chart->GetChartHoroscope(0);
        const double years = (h->GetTime().GetJulianDay() - 2433282.5) / 365.25;
        const double ayanamsa =
            run == 0 ? 21 + 42 / 60.0 + 50.33 * years / 3600 : 23 + 9 / 60.0 + 34 / 3600.0 + 50.22 * years / 3600;
        const double expected = std::fmod(h->PlanetLongitude(1) - ayanamsa + 360, 360) * 60;
        EXPECT_NEAR(SiderealSunMinutes(*Chart), expected, 1.5) << c.Name << " " << run << ": the Sun's sidereal column";
      }
      Save(Chart->grab().toImage(), ("settings_views_" + std::string(c.Name) + ".png").c_str());
      ExpectAllFresh(c.Name + std::string(" from ") + from->windowTitle().toStdString());
    }
}

// The graph's side window draws its own wheel of two charts with their
// aspects; the chart windows keep their layout and function: a sidereal
// chart stays sidereal and without aspect lines when a setting reaches it
// afterwards, and so does a chart opened afresh.
TEST_F(SettingsViewsTest, GraphSideWindowLeavesTheChartsLayoutAndFunction)
{
  IFileWindow* file = nullptr;
  Chart = ChartFromSample(file, kClara);
  ASSERT_NE(Chart, nullptr);
  File = file;
  Trigger(Chart, "menAyanamsa");
  ASSERT_EQ(ChartWindow(), Chart);
  ASSERT_FALSE(Chart->ToolButton("sbAspekte")->isChecked());
  const TViews sidereal = Views(*Chart);
  Save(sidereal.Picture, "side_sidereal_before.png");

  Activate(Chart);
  Main->Action("menLineargrafik")->trigger();
  QApplication::processEvents();
  auto* graph = dynamic_cast<TLingrfForm*>(Kinds()[3].Find());
  ASSERT_NE(graph, nullptr);
  Activate(graph);
  if (!TdlgLingrfZusatz::Instance() || !TdlgLingrfZusatz::Instance()->isVisible()) graph->SideButton()->click();
  TdlgLingrfZusatz* side = TdlgLingrfZusatz::Instance();
  ASSERT_NE(side, nullptr);
  ASSERT_TRUE(side->isVisible());
  Save(side->grab().toImage(), "side_sidereal_graph_side.png");
  ASSERT_TRUE(side->WheelDrawn);

  // Einstellungen → Ayanamsa → OK.
  DialogCommand<TdlgAyanamsa>("menAyanamsa1", "TdlgAyanamsa", [](TdlgAyanamsa& d, int) { d.btOkClick(); })(0);
  Activate(Chart);
  const TViews after = Views(*Chart);
  Save(after.Picture, "side_sidereal_after.png");
  EXPECT_TRUE(after.Picture == sidereal.Picture) << "the chart lost its sidereal ring or gained aspect lines";
  EXPECT_FALSE(Chart->ToolButton("sbAspekte")->isChecked());
  const TViews fresh = FreshViews(*Chart, Record(File, kClara));
  EXPECT_TRUE(fresh.Picture == sidereal.Picture) << "a chart opened afresh is not sidereal";
}
