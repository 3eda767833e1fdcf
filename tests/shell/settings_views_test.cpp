// Each settings command of the main window, run through its menu item with
// a change made in its dialog, reaches every open window it concerns: the
// chart, details, pair, map and time-line graph windows then show what a
// window opened afresh for the same horoscopes shows.
#include "calc/aspects.h"
#include "cartography/akg_form.h"
#include "cartography/akg_side_window.h"
#include "chart/chart_settings_dialog.h"
#include "chart/colour_dialogs.h"
#include "core/data_dirs.h"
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
#include "shell/planet_selection_dialog.h"
#include "tests/shell/sample_file_fixture.h"
#include "tests/window_views.h"
#include "timegraph/lgf_side_window.h"
#include "timegraph/lingrf_form.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {

constexpr int kClara = 2;
constexpr int kDavid = 3;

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

  // The chart window's views against those of a chart window opened afresh
  // for its horoscopes, which take the point selections of the settings as
  // every horoscope handed to a window does.
  TViews FreshChart(TGrafForm& like)
  {
    std::unique_ptr<THorBasis> inner = Copy(like.GetChartHoroscope(0));
    std::unique_ptr<THorBasis> outer = like.HoroscopeCount() > 1 ? Copy(like.GetChartHoroscope(1)) : nullptr;
    inner->ApplyPointSelection(Display().Chart1Points);
    if (outer) outer->ApplyPointSelection(Display().Chart2Points);
    return FreshViews(like, std::move(inner), std::move(outer));
  }

  // Every open window against one opened afresh after it closed; `seen`
  // gets what they showed, the chart first.
  void ExpectAllFresh(const std::string& path, std::vector<TShown>* seen = nullptr)
  {
    const TViews chart = Views(*Chart);
    if (seen) {
      // The chart's controls: its button, its method page and its list.
      std::string controls = std::string(chart.AspectButton ? "Aspekte down|" : "Aspekte up|") +
                             chart.Method.join('|').toStdString();
      for (const std::string& line : chart.List) controls += "\n" + line;
      *seen = {{chart.Title.toStdString(), chart.Picture, QImage(), controls}};
    }
    const TViews fresh = FreshChart(*Chart);
    ExpectSame(chart, fresh, path + ", chart");
    EXPECT_EQ(chart.AspectButton, fresh.AspectButton) << path << ", chart: its button \"Aspekte\"";
    if (!(chart.Picture == fresh.Picture))
      if (const char* dir = getenv("DALVOS_PICTURES")) {
        chart.Picture.save(QDir(dir).filePath(QString::fromStdString(path + "_chart_shown.png")));
        fresh.Picture.save(QDir(dir).filePath(QString::fromStdString(path + "_chart_fresh.png")));
      }
    for (const TWindowKind& k : Kinds()) {
      IChildWindow* window = k.Find();
      ASSERT_NE(window, nullptr) << k.Name;
      Activate(window->MdiWindow());
      const TShown shown = ShownBy(*window);
      if (seen) seen->push_back(shown);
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
      EXPECT_EQ(shown.Controls, again.Controls) << path << ", " << k.Name << ": the side window's buttons";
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
  // The event's date typed into the chart's method page: the clock time
  // stands on another day than today, which "Uhrparameter" sets it to.
  Activate(Chart);
  auto* date = qobject_cast<QLineEdit*>(Chart->MethodField("edDatum0"));
  ASSERT_NE(date, nullptr);
  date->setFocus();
  date->selectAll();
  QTest::keyClicks(date, QStringLiteral("1.3.2000"));
  QTest::keyClick(date, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(date->text(), QStringLiteral(" 1. 3.2000"));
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

namespace {

// A visible tool button of a window by its name or its text.
QToolButton* WindowButton(QWidget* window, const QString& name)
{
  for (QToolButton* b : window->findChildren<QToolButton*>())
    if (b->isVisibleTo(window) && (b->objectName().startsWith(name) || b->text() == name)) return b;
  return nullptr;
}

// A button of a window that writes a setting other windows draw: how it is
// clicked, given the number of the run.
struct TWindowButton {
  const char* Name;
  int Runs;
  std::function<void(int run)> Click;
  // Changes nothing a single chart draws: a chart of one horoscope shows
  // what it showed before.
  bool KeepsSingleChart = false;
};

}  // namespace

class WindowButtonsViewsTest : public SettingsViewsTest {
protected:
  IChildWindow* Window(int kind) { return Kinds()[static_cast<size_t>(kind)].Find(); }
  enum { kDetails, kPair, kMap, kGraph };

  // The conjunction's orb of the group shown narrow when it is wide, and wide
  // when it is narrow.
  void AnswerOrbs(int)
  {
    Dialogs->DialogHandlers["TdlgAspektOrben"] = [](QObject* o) {
      auto& d = *qobject_cast<TdlgAspektOrben*>(o);
      const double orb = d.sgAspektOrben->item(0, 1)->text().replace(',', '.').toDouble();
      d.sgAspektOrben->item(0, 1)->setText(orb > 5 ? "2" : "11");
      d.sgAspektOrben->setCurrentCell(0, 1);
      d.sgAspektOrben->setCurrentCell(1, 1);
      d.btOk->click();
      return d.result();
    };
  }
  // The Moon off and on again in the first selection (and Mercury in the
  // second one where the dialog shows it); the second run tries it with
  // "&Test" and leaves with Cancel.
  void AnswerPoints(int run)
  {
    Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [run](QObject* o) {
      auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
      d.Toggle(2)->click();
      if (d.TabbedNotebook1->count() > 1) {
        d.TabbedNotebook1->setCurrentIndex(1);
        d.Toggle(3)->click();
      }
      if (run == 0) {
        d.btOkClick();
      } else {
        d.btTestClick();
        d.btCancel->click();
      }
      return d.result();
    };
  }
  void AnswerLayout()
  {
    Dialogs->DialogHandlers["TdlgGrafdefinition"] = [](QObject* o) {
      auto& d = *qobject_cast<TdlgGrafdefinition*>(o);
      for (QAbstractButton* b : d.Buttons->buttons())
        if (!b->isChecked()) {
          b->click();
          break;
        }
      return static_cast<int>(mrOk);
    };
  }
  // Clicks a button of the window of a kind, with the window active.
  std::function<void(int)> Click(int kind, const char* button, std::function<void(int)> answer = nullptr)
  {
    return [this, kind, button, answer](int run) {
      IChildWindow* w = Window(kind);
      ASSERT_NE(w, nullptr) << button;
      Activate(w->MdiWindow());
      if (answer) answer(run);
      QToolButton* b = WindowButton(w->MdiWindow(), button);
      ASSERT_NE(b, nullptr) << button;
      b->click();
      QApplication::processEvents();
    };
  }
  // Clicks a button of a side window, with its window active.
  template <class TSide>
  std::function<void(int)> ClickSide(int kind, TSide* (*side)(), QToolButton* TSide::*button,
                                     std::function<void(int)> answer = nullptr)
  {
    return [this, kind, side, button, answer](int run) {
      IChildWindow* w = Window(kind);
      ASSERT_NE(w, nullptr);
      Activate(w->MdiWindow());
      ASSERT_NE(side(), nullptr);
      ASSERT_TRUE(side()->isVisible());
      if (answer) answer(run);
      (side()->*button)->click();
      QApplication::processEvents();
    };
  }
  std::function<void(int)> ClickChart(const char* button, std::function<void(int)> answer = nullptr)
  {
    return [this, button, answer](int run) {
      Activate(Chart);
      if (answer) answer(run);
      QAbstractButton* b = Chart->ToolButton(button);
      if (!b) b = Chart->findChild<QAbstractButton*>(button);
      ASSERT_NE(b, nullptr) << button;
      ASSERT_TRUE(b->isVisible()) << button;
      b->click();
      QApplication::processEvents();
    };
  }
  std::function<void(int)> ChartItem(const char* item)
  {
    return [this, item](int) {
      Activate(Chart);
      Dialogs->DialogHandlers["TdlgRegSyst"] = [](QObject*) { return static_cast<int>(mrOk); };
      Dialogs->DialogHandlers["TdlgHausWahl"] = [](QObject*) { return static_cast<int>(mrOk); };
      ASSERT_NE(Chart->EditItem(item), nullptr) << item;
      Chart->EditItem(item)->trigger();
      QApplication::processEvents();
    };
  }

  std::vector<TWindowButton> Buttons(bool pair)
  {
    using TMapSide = TdlgAkgZusatz;
    using TGraphSide = TdlgLingrfZusatz;
    auto answerOrbs = [this](int run) { AnswerOrbs(run); };
    auto answerPoints = [this](int run) { AnswerPoints(run); };
    auto answerLayout = [this](int) { AnswerLayout(); };
    std::vector<TWindowButton> buttons = {
        // The chart's tool bar.
        {"Grafik Aspekte", 2, ClickChart("sbAspekte")},
        {"Grafik Orben", 2, ClickChart("sbAspOrb", answerOrbs)},
        {"Grafik Planeten", 2, ClickChart("sbPlaneten", answerPoints)},
        // Its functions, and the aspect lines of its method page.
        {"Grafik Punkt-Aspekt", 1, ChartItem("menPunktAspektF")},
        {"Grafik Dominanten-Verkettung", 1, ChartItem("menDominantenVerkettungF")},
        {"Grafik Haus-Drehung", 1, ChartItem("menHausDrehungF")},
        {"Grafik keine Funktion", 1, ChartItem("menKeineFunktionF")},
        {"Grafik Aspekte (Funktion)", 1, ChartItem("menAspekteF")},
        {"Grafik Methode Aspekte", 1, ChartItem("menAspekt")},
        // The map's side window.
        {"Karte Asp", 2, ClickSide<TMapSide>(kMap, &AkgSideWindow, &TMapSide::sbAspekte)},
        {"Karte Orb", 2, ClickSide<TMapSide>(kMap, &AkgSideWindow, &TMapSide::sbAspOrb, answerOrbs)},
        {"Karte Graf", 2, ClickSide<TMapSide>(kMap, &AkgSideWindow, &TMapSide::sbOptionen, answerLayout)},
        {"Karte Plan", 1, ClickSide<TMapSide>(kMap, &AkgSideWindow, &TMapSide::sbPlaneten, answerPoints)},
        // The graph's side window.
        {"Lineargrafik M", 2, ClickSide<TGraphSide>(kGraph, &TGraphSide::Instance, &TGraphSide::sbAspekteM), true},
        {"Lineargrafik A", 2, ClickSide<TGraphSide>(kGraph, &TGraphSide::Instance, &TGraphSide::sbAspekteA), true},
        {"Lineargrafik Graf", 2, ClickSide<TGraphSide>(kGraph, &TGraphSide::Instance, &TGraphSide::sbOptionen, answerLayout),
         true},
        {"Lineargrafik Plan", 2, ClickSide<TGraphSide>(kGraph, &TGraphSide::Instance, &TGraphSide::sbPlaneten, answerPoints)},
        // The details and the pair window.
        {"Details Planeten", 1, Click(kDetails, "sbPlaneten", answerPoints)},
        {"Details Orben", 1, Click(kDetails, "sbAspektOrben", answerOrbs)},
        {"Paar Planeten", 1, Click(kPair, "Planeten", answerPoints)},
        {"Paar Orben", 1, Click(kPair, "Orben", answerOrbs)},
    };
    // The check boxes of the aspect lines on the method page.
    const std::vector<const char*> boxes =
        pair ? std::vector<const char*>{"ckbxAsp51", "ckbxAsp52", "ckbxAsp53"} : std::vector<const char*>{"ckbxAsp41"};
    for (const char* box : boxes) buttons.push_back({box, 2, ClickChart(box)});
    return buttons;
  }

  // With every window open and the chart showing a radix alone or with a
  // transit, each button run: every window shows what a window opened
  // afresh shows, and something has changed.
  void Sweep(bool pair)
  {
    WriteTwoChartLayouts();
    OpenAll();
    if (pair) {
      Activate(Chart);
      Chart->DerivedButton(10)->click();
      QApplication::processEvents();
      ASSERT_EQ(Chart->HoroscopeCount(), 2);
    }
    std::vector<TShown> before;
    ExpectAllFresh("before", &before);
    for (const TWindowButton& b : Buttons(pair))
      for (int run = 0; run < b.Runs; ++run) {
        const std::string path = std::string(pair ? "transit, " : "radix, ") + b.Name + " " + std::to_string(run + 1);
        b.Click(run);
        if (HasFatalFailure()) return;
        ASSERT_EQ(ChartWindow(), Chart) << path;
        std::vector<TShown> after;
        ExpectAllFresh(path, &after);
        EXPECT_NE(after, before) << path << ": nothing changed";
        if (b.KeepsSingleChart && !pair) {
          EXPECT_TRUE(after[0].Picture == before[0].Picture) << path << ": the single chart changed";
        }
        before = after;
      }
  }
};

// Each button of a window that writes a setting the others draw (the
// chart's tool bar, functions and aspect lines, the side windows of the map
// and the graph, the details and the pair window), clicked with the chart,
// details, pair, map and graph windows open: every window then shows what
// a window opened afresh shows.
TEST_F(WindowButtonsViewsTest, EveryButtonOfARadixChartsWindowsReachesEveryOpenWindow) { Sweep(false); }

TEST_F(WindowButtonsViewsTest, EveryButtonOfATransitChartsWindowsReachesEveryOpenWindow) { Sweep(true); }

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
