/*
 * Forwards each settings call to the one installed ISettingsDialogs object, or answers for it when
 * there is none. The chart functions build on these calls: they read the point selections from the
 * display settings, pass them on and hand over a callback through which the open dialog updates
 * the chart.
 */
#include "data/ui/settings_dialogs.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "data/ui/chart_window.h"

namespace {
// Not owned and not deleted here. Whoever installs an object must replace it or pass null before
// destroying it, or later calls reach a dead object.
ISettingsDialogs* g_settingsDialogs = nullptr;
}

ISettingsDialogs* SettingsDialogs() { return g_settingsDialogs; }

void SetSettingsDialogs(ISettingsDialogs* dialogs) { g_settingsDialogs = dialogs; }

int ShowAspectOrbDialog(uint8_t group, const std::function<void()>& afterSave)
{
  return g_settingsDialogs ? g_settingsDialogs->ShowAspectOrbs(group, afterSave) : mrCancel;
}

int ShowPlanetSelectionDialog(const TPlanetSelectionCall& call)
{
  return g_settingsDialogs ? g_settingsDialogs->ShowPlanetSelection(call) : mrCancel;
}

void RunFontCommand(QObject* control)
{
  if (g_settingsDialogs) g_settingsDialogs->FontCommand(control);
}

int ShowAyanamsaDialog() { return g_settingsDialogs ? g_settingsDialogs->ShowAyanamsa() : mrCancel; }

int ShowChartPlanetSelection(IChartWindow& chart)
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  if (!state) return mrCancel;
  TPlanetSelectionCall call;
  call.Target = TSelectionTarget::Chart;
  call.HoroscopeCount = chart.HoroscopeCount();
  call.Selection1 = state->Display.Chart1Points;
  if (call.HoroscopeCount >= 2) call.Selection2 = state->Display.Chart2Points;
  // The second and third horoscope share one stored selection.
  if (call.HoroscopeCount >= 3) call.Selection3 = state->Display.Chart2Points;
  // Captures the chart by reference, so it must outlive every use of the callback.
  call.ApplyToWindow = [&chart] { chart.ReloadPlanetSelection(); };
  return ShowPlanetSelectionDialog(call);
}

int ShowChartAspectOrbs(IChartWindow& chart)
{
  const int result = ShowAspectOrbDialog(0, [&chart] { chart.RedrawAspectLines(); });
  if (CAspekte* set = GlobalAspectSet()) set->CurrentGroup = 0;
  return result;
}

void IChartWindow::ReloadPlanetSelection()
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  if (state) {
    if (THorBasis* h = GetChartHoroscope(0)) h->ApplyPointSelection(state->Display.Chart1Points);
    if (THorBasis* h = GetChartHoroscope(1); h && HoroscopeCount() >= 2) h->ApplyPointSelection(state->Display.Chart2Points);
  }
  RefreshViews();
}
