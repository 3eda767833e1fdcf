// Under a real window manager (tests/window_manager_display.h): the buttons
// of the side windows and of the chart's tool bar, clicked with the mouse
// (the side window, a window of its own, takes the activation from the
// main window as it does for a user), change settings the other windows
// draw. Every open window then shows what a window opened afresh shows; the
// chart also what "&Horoskop" (F9) shows after it.
#include "gallery_program.h"
#include "gallery_rows.h"
#include "window_manager_checks.h"

#include "chart/chart_settings_dialog.h"
#include "chart/graf_form.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "data/ui/detail_windows.h"
#include "data/ui/map_window.h"
#include "data/ui/time_graph_window.h"
#include "shell/aspect_orb_dialog.h"
#include "shell/main_form.h"
#include "shell/planet_selection_dialog.h"
#include "tests/window_views.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr bool kNoSplash = false;

// A change in each dialog a button opens, made before it is answered "OK".
void ChangeInDialog(const std::string& name, QWidget& dialog)
{
  if (auto* orbs = qobject_cast<TdlgAspektOrben*>(&dialog)) {
    // The conjunction's orb narrow when it is wide, and wide when it is narrow.
    QTableWidgetItem* conjunction = orbs->sgAspektOrben->item(0, 1);
    conjunction->setText(conjunction->text().replace(',', '.').toDouble() > 5 ? "2" : "11");
    orbs->sgAspektOrben->setCurrentCell(0, 1);
    orbs->sgAspektOrben->setCurrentCell(1, 1);
  } else if (auto* points = qobject_cast<TdlgPlanetenAuswahl*>(&dialog)) {
    // The Moon, and Mercury of a second selection.
    points->Toggle(2)->click();
    if (points->TabbedNotebook1->count() > 1) {
      points->TabbedNotebook1->setCurrentIndex(1);
      points->Toggle(3)->click();
    }
  } else if (auto* layouts = qobject_cast<TdlgGrafdefinition*>(&dialog)) {
    for (QAbstractButton* b : layouts->Buttons->buttons())
      if (!b->isChecked()) {
        b->click();
        break;
      }
  } else {
    ADD_FAILURE() << "no change made in " << name;
  }
}

class UnderWindowManagerViews : public ::testing::Test {
protected:
  // One kind of window beside the chart: how it is found and opened again.
  struct TKind {
    const char* Name;
    const char* Item;
    const char* From;  // "activate:..." of the window it is opened from
  };
  static constexpr TKind kKinds[] = {
      {"details", "menAspekte", "activate:chart"},
      {"pair", "menPaarAspekte", "activate:file"},
      {"map", "menAkg", "activate:chart"},
      {"graph", "menLineargrafik", "activate:chart"},
  };

  IChildWindow* Find(const TKind& k)
  {
    for (QMdiSubWindow* w : Program->Children()) {
      IChildWindow* c = ChildWindowOf(w);
      const std::string name = k.Name;
      if ((name == "details" && dynamic_cast<IDetailsWindow*>(c)) || (name == "pair" && dynamic_cast<IPairWindow*>(c)) ||
          (name == "map" && dynamic_cast<IMapWindow*>(c)) || (name == "graph" && dynamic_cast<ITimeGraphWindow*>(c)))
        return c;
    }
    return nullptr;
  }
  TGrafForm* Chart() { return dynamic_cast<TGrafForm*>(Program->Main().FindChildWindow(fcActiveOrLast, ckChart)); }
  void Click(const QString& item)
  {
    ClickGalleryItem(*Program, item, false, Faults);
    Program->Settle();
  }
  void Activate(QMdiSubWindow* w)
  {
    Program->Main().MdiArea()->setActiveSubWindow(w);
    Program->Settle();
  }
  void Open(const TKind& k)
  {
    Click(k.From);
    Click(k.Item);
    // The side windows show their charts.
    if (std::string(k.Name) == "map" && !AkgSideWindow()) Click("button:sbMethode");
    if (std::string(k.Name) == "graph" && !TdlgLingrfZusatz::Instance()) Click("button:sbMethode");
    if (std::string(k.Name) == "map" && AkgSideWindow()) AkgSideWindow()->tabBook->setCurrentIndex(1);
    Program->Settle();
  }

  // The chart as it shows, with its button "Aspekte".
  std::pair<QImage, bool> ChartShows()
  {
    TGrafForm* chart = Chart();
    Activate(chart);
    return {chart->Picture(), chart->ToolButton("sbAspekte")->isChecked()};
  }

  // Every window against one opened afresh: the chart against itself after
  // F9, the others closed and opened again through the menus.
  // `seen` gets what they showed, the chart first.
  void ExpectAllFresh(const std::string& path, std::vector<TShown>& seen)
  {
    const auto [picture, button] = ChartShows();
    seen = {{"chart", picture, QImage(), button ? "Aspekte down" : "Aspekte up"}};
    Click("menHoroskop");
    const auto [again, buttonAgain] = ChartShows();
    EXPECT_TRUE(picture == again) << path << ", chart: other than after F9";
    EXPECT_EQ(button, buttonAgain) << path << ", chart: its button \"Aspekte\" other than after F9";
    for (const TKind& k : kKinds) {
      IChildWindow* w = Find(k);
      ASSERT_NE(w, nullptr) << path << ", " << k.Name;
      Activate(w->MdiWindow());
      const TShown shown = ShownBy(*w);
      seen.push_back(shown);
      w->MdiWindow()->close();
      Program->Settle();
      Open(k);
      IChildWindow* fresh = Find(k);
      ASSERT_NE(fresh, nullptr) << path << ", " << k.Name;
      Activate(fresh->MdiWindow());
      const TShown anew = ShownBy(*fresh);
      EXPECT_EQ(shown.Title, anew.Title) << path << ", " << k.Name;
      EXPECT_TRUE(shown.Picture == anew.Picture) << path << ", " << k.Name << ": the picture";
      EXPECT_TRUE(shown.Side == anew.Side) << path << ", " << k.Name << ": the side window's chart";
      EXPECT_EQ(shown.Controls, anew.Controls) << path << ", " << k.Name << ": the side window's buttons";
    }
  }

  // Clicks a button of a side window with the mouse, its window active.
  void ClickSide(const char* kind, const std::function<QWidget*()>& side, const std::function<QWidget*()>& button)
  {
    for (const TKind& k : kKinds)
      if (std::string(k.Name) == kind) Activate(Find(k)->MdiWindow());
    QWidget* window = side();
    ASSERT_NE(window, nullptr) << kind;
    ASSERT_TRUE(WaitFramed(*window)) << kind;
    QWidget* b = button();
    ASSERT_TRUE(ClickOnScreen(b->mapToGlobal(b->rect().center()))) << kind;
    Program->Settle();
  }
  void ClickChart(const char* button)
  {
    TGrafForm* chart = Chart();
    Activate(chart);
    QWidget* b = chart->ToolButton(button);
    ASSERT_TRUE(ClickOnScreen(b->mapToGlobal(b->rect().center()))) << button;
    Program->Settle();
  }

  void SetUp() override
  {
    // Elsewhere the test has run in a process of its own, or is skipped.
    if (!UnderOwnWindowManager()) return;
    Program = std::make_unique<TGalleryProgram>(0, nullptr, kNoSplash);
    ASSERT_TRUE(Program->Started()) << Program->StartFault().toStdString();
    TGalleryDialogs& dialogs = Program->Dialogs();
    dialogs.ShowModal = true;
    dialogs.OnShown = [](const std::string& name, QWidget& dialog) {
      if (WaitFramed(dialog)) ChangeInDialog(name, dialog);
    };
    WriteTwoChartLayouts();
    PrepareGalleryRow(*Program, frPair, Faults);
    Click("menHoroskop");
    ASSERT_NE(Chart(), nullptr);
    // The chart draws its aspect lines.
    if (!Chart()->ToolButton("sbAspekte")->isChecked()) Chart()->ToolButton("sbAspekte")->click();
    for (const TKind& k : kKinds) {
      Open(k);
      ASSERT_NE(Find(k), nullptr) << k.Name;
    }
  }
  void TearDown() override
  {
    for (const QString& f : Faults) ADD_FAILURE() << f.toStdString();
    if (Program) Program->Dialogs().OnShown = nullptr;
    Program.reset();
  }
  // Each button answers its dialog "OK".
  void AnswerOk()
  {
    for (const char* d : {"TdlgAspektOrben", "TdlgPlanetenAuswahl", "TdlgGrafdefinition"})
      Program->Dialogs().Buttons[d] = {"OK"};
  }

  std::unique_ptr<TGalleryProgram> Program;
  QStringList Faults;
};

// The side windows' buttons and the chart's, each clicked with the mouse
// and its dialog answered "OK" after a change: something changes, and
// every window shows what a window opened afresh shows.
class UnderWindowManagerButtons : public UnderWindowManagerViews {
protected:
  struct TButton {
    const char* Name;
    std::function<void()> Click;
    bool Dialog;  // opens a dialog
  };
  void Sweep(const std::vector<TButton>& buttons)
  {
    std::vector<TShown> before;
    ExpectAllFresh("before", before);
    for (const TButton& b : buttons) {
      AnswerOk();
      const size_t dialogs = Program->Dialogs().Dialogs.size();
      b.Click();
      if (HasFatalFailure()) return;
      EXPECT_EQ(Program->Dialogs().Dialogs.size(), dialogs + (b.Dialog ? 1 : 0)) << b.Name << ": the click did not land";
      std::vector<TShown> after;
      ExpectAllFresh(b.Name, after);
      EXPECT_NE(after, before) << b.Name << ": nothing changed";
      before = after;
    }
  }
  QWidget* MapSide() { return AkgSideWindow(); }
  QWidget* GraphSide() { return TdlgLingrfZusatz::Instance(); }
  TButton Map(const char* name, QToolButton* TdlgAkgZusatz::*button, bool dialog)
  {
    return {name, [this, button] { ClickSide("map", [this] { return MapSide(); }, [button] { return AkgSideWindow()->*button; }); },
            dialog};
  }
  TButton Graph(const char* name, QToolButton* TdlgLingrfZusatz::*button, bool dialog)
  {
    return {name,
            [this, button] {
              ClickSide("graph", [this] { return GraphSide(); }, [button] { return TdlgLingrfZusatz::Instance()->*button; });
            },
            dialog};
  }
};

TEST_F(UnderWindowManagerButtons, TheMapSideWindowsButtonsReachEveryOpenWindow)
{
  if (!Program) return;
  Sweep({Map("Karte Asp", &TdlgAkgZusatz::sbAspekte, false), Map("Karte Asp", &TdlgAkgZusatz::sbAspekte, false),
         Map("Karte Orb", &TdlgAkgZusatz::sbAspOrb, true), Map("Karte Graf", &TdlgAkgZusatz::sbOptionen, true),
         Map("Karte Plan", &TdlgAkgZusatz::sbPlaneten, true)});
}

TEST_F(UnderWindowManagerButtons, TheGraphSideWindowsAndTheChartsButtonsReachEveryOpenWindow)
{
  if (!Program) return;
  Sweep({Graph("Lineargrafik M", &TdlgLingrfZusatz::sbAspekteM, false),
         Graph("Lineargrafik A", &TdlgLingrfZusatz::sbAspekteA, false),
         Graph("Lineargrafik Graf", &TdlgLingrfZusatz::sbOptionen, true),
         Graph("Lineargrafik Plan", &TdlgLingrfZusatz::sbPlaneten, true),
         {"Grafik Aspekte", [this] { ClickChart("sbAspekte"); }, false},
         {"Grafik Orben", [this] { ClickChart("sbAspOrb"); }, true},
         {"Grafik Planeten", [this] { ClickChart("sbPlaneten"); }, true}});
}

}  // namespace
