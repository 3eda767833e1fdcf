#include "shell/window_dialog_hooks.h"

#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "data/ui/main_window.h"
#include "data/ui/settings_dialogs.h"
#include "lists/list_hooks.h"
#include "shell/main_form.h"
#include "shell/planet_selection_dialog.h"

#include <QPointer>
#include <QWidget>

namespace {

TdlgPlanetenAuswahl* SelectionDialog()
{
  auto* main = dynamic_cast<TMainForm*>(&MainWindow());
  return main ? main->PlanetenAuswahlDialog() : nullptr;
}

// The point selection over a selection that belongs to the caller: the
// dialog stores a window's selection into the chart's display settings,
// which a list's own selection must leave alone.
bool SelectOwnPoints(std::vector<uint8_t>& selection)
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  if (!state || !SelectionDialog()) return false;
  const std::vector<uint8_t> kept1 = state->Display.Chart1Points;
  const std::vector<uint8_t> kept2 = state->Display.Chart2Points;
  TPlanetSelectionCall call;
  call.Target = TSelectionTarget::None;
  call.Selection1 = selection;
  const bool ok = ShowPlanetSelectionDialog(call) == mrOk;
  if (ok)
    if (const auto* chosen = SelectionDialog()->GetSelection(0)) selection = *chosen;
  state->Display.Chart1Points = kept1;
  state->Display.Chart2Points = kept2;
  return ok;
}

bool EditControlFont(QWidget* control)
{
  if (!control) return false;
  const QFont before = control->font();
  RunFontCommand(control);
  return control->font() != before;
}

void InstallEventListHooks()
{
  TEventListDialogHooks& hooks = EventListDialogHooks();
  // The list's pages are the aspect set's application groups.
  hooks.AspectOrbs = [](QWidget*, int page) { return ShowAspectOrbDialog(static_cast<uint8_t>(page)) == mrOk; };
  hooks.PlanetSelection = [](QWidget*, std::vector<uint8_t>& selection) { return SelectOwnPoints(selection); };
  hooks.EditFont = [](QWidget* control) { return EditControlFont(control); };
}

}  // namespace

void InstallWindowDialogHooks()
{
  InstallEventListHooks();
}
