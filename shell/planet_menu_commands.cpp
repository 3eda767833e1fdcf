// The planet menu's commands: the dialog on a page, and its result carried
// to every stored horoscope and open window.
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "core/data_dirs.h"
#include "core/display_settings.h"
#include "core/dialogs.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "data/ui/chart_window.h"
#include "data/ui/detail_windows.h"
#include "data/ui/event_list_window.h"
#include "data/ui/map_window.h"
#include "data/ui/time_graph_window.h"
#include "shell/main_form.h"
#include "shell/planet_menu_dialog.h"

#include <QMdiSubWindow>

namespace {

// The point colours and element weights are keyed by point name: written
// under the old names before the dialog and read under the new ones after,
// they stay with their points when positions change.
void ExchangeColoursByName(uint8_t mode)
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  if (!state || !p->IniFile) return;
  const uint8_t mainMode = p->IniFile->Mode;
  TPlanetTable table;
  table.Codes = p->PlanetTable;
  {
    TMyIniFile grafik(DataFilePath(441), mode);
    ExchangePlanetColours(grafik, *p->IniFile, mode, false, table, state->Colours, state->Weights);
  }
  p->IniFile->Mode = mainMode;
}

bool Apply(THorBasis* horoscope, uint32_t mask)
{
  return horoscope != nullptr && horoscope->ApplyPointSetChanges(mask);
}

}  // namespace

void TMainForm::PlanetMenuFormulaPage() { RunPlanetMenu(1); }

void TMainForm::RunPlanetMenu(int page)
{
  TdlgPlanetenmenu dialog(this);
  dialog.SetPage(page);
  ExchangeColoursByName(kIniWrite);
  if (dialog.Execute() != mrOk) return;
  ExchangeColoursByName(kIniRead);
  TPlanetMenuChange& change = LastPlanetMenuChange();
  change.Mask = dialog.ChangeMask();
  change.Positions = dialog.ChangedPositions();
  const uint32_t mask = change.Mask;
  for (int slot : {gsPairA, gsPairB, gsNew}) Apply(GlobalData_->Get(slot), mask);
  const auto hasChanged = [&change](const std::vector<uint8_t>& selection) {
    return change.HasChangedSlots(selection);
  };
  for (QMdiSubWindow* w : ChildList()) {
    IChildWindow* child = ChildWindowOf(w);
    if (auto* chart = dynamic_cast<IChartWindow*>(child)) {
      for (int n = 0; n < 3; ++n) Apply(chart->GetChartHoroscope(n), mask);
      chart->RefreshViews();
    } else if (auto* details = dynamic_cast<IDetailsWindow*>(child)) {
      if (Apply(details->Horoscope(), mask)) details->ApplyPlanetSelection();
    } else if (auto* map = dynamic_cast<IMapWindow*>(child)) {
      if (Apply(map->Horoscope(), mask)) map->BuildMap();
    } else if (auto* pair = dynamic_cast<IPairWindow*>(child)) {
      const bool a = Apply(pair->HoroscopeA(), mask);
      const bool b = Apply(pair->HoroscopeB(), mask);
      if (a || b) pair->ApplyPlanetSelection();
    } else if (auto* graph = dynamic_cast<ITimeGraphWindow*>(child)) {
      graph->ApplyPlanetMenu(mask, hasChanged);
    } else if (auto* list = dynamic_cast<IEventListWindow*>(child)) {
      list->ApplyPlanetMenu();
    }
  }
  // Other symbols: every window draws its glyphs anew.
  if (dialog.SymbolsChanged()) RefreshOpenWindows();
}
