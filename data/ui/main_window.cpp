#include "data/ui/main_window.h"

#include "calc/global_data.h"
#include "data/ui/chart_window.h"
#include "calc/horoscope.h"

#include <QMdiSubWindow>

namespace {

IMainWindow* g_mainWindow = nullptr;

IMainWindow& StandIn()
{
  static IMainWindow standIn;
  return standIn;
}

}  // namespace

IChildWindow* ChildWindowOf(QMdiSubWindow* window)
{
  if (!window) return nullptr;
  // The MDI window itself is tried first, then the widget it shows; an MDI window without a widget
  // gives null.
  if (auto* child = dynamic_cast<IChildWindow*>(window)) return child;
  return dynamic_cast<IChildWindow*>(window->widget());
}

THorBasis* IMainWindow::CurrentHoroscope(IChildWindow*& /*source*/) { return nullptr; }

std::unique_ptr<THorBasis> IMainWindow::CurrentHoroscopeCopy(IChildWindow*& /*source*/) { return nullptr; }

void IMainWindow::ShowChartWindow(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer)
{
  // Nobody shows them: they go as any owner lets them go.
  FreeOwnedHoroscope(inner);
  FreeOwnedHoroscope(outer);
}

void IChartWindow::SetChartHoroscopes(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer)
{
  SetChartHoroscope(0, std::move(inner));
  SetChartHoroscope(1, std::move(outer));
  // Refreshed once both slots are set, so the views meet the new pair.
  RefreshViews();
}

void IChartWindow::ShowHoroscopeWhile(std::unique_ptr<THorBasis> horoscope, const std::function<void()>& action)
{
  SetChartHoroscope(0, std::move(horoscope));
  // The second slot is emptied first, so the action finds this horoscope alone.
  SetChartHoroscope(1, nullptr);
  action();
}

IMainWindow& MainWindow() { return g_mainWindow ? *g_mainWindow : StandIn(); }

// Only the pointer is kept: put nullptr here before the window is destroyed, because MainWindow()
// dereferences it.
void SetMainWindow(IMainWindow* window) { g_mainWindow = window; }
