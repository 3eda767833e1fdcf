/*
 * Fills the hooks through which the event list, pair, details and map windows open dialogs that
 * they do not call directly. Most selection hooks build a TPlanetSelectionCall with a target, a
 * copy of the present selection and a callback that refreshes the window, and return true when the
 * dialog ends with OK. The hooks look up the main window, the settings and the map when they run,
 * not when they are installed. State that a dialog changes on the way is read back from the dialog
 * or the main form afterwards.
 */
#include "shell/window_dialog_hooks.h"

#include "calc/ui/fixed_star_dialogs.h"
#include "cartography/akg_form.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "data/ui/main_window.h"
#include "data/ui/settings_dialogs.h"
#include "details/pair_form.h"
#include "details/text_form.h"
#include "formula/ui/sensitive_points_dialog.h"
#include "lists/dasa_dialog.h"
#include "lists/list_hooks.h"
#include "output/print_server.h"
#include "shell/file_dialog.h"
#include "shell/main_form.h"
#include "shell/planet_menu_dialog.h"
#include "shell/planet_selection_dialog.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

// Null when the main window is not a TMainForm, so callers must test the result.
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
  // Full copies, because the dialog may overwrite both vectors. They are written back after OK and
  // after cancel alike, once the caller's selection has been taken from the dialog.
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

// Tells a change by comparing the control's font before and after the command. Choosing the font
// already in use therefore returns false, just like a cancel.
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
  // The last change is fetched at the time of the call, so the list must ask after the menu dialog
  // has run.
  hooks.PlanetMenuChangeMask = [] { return LastPlanetMenuChange().Mask; };
  hooks.PlanetMenuHasChangedSlots = [](const std::vector<uint8_t>& selection) {
    return LastPlanetMenuChange().HasChangedSlots(selection);
  };
  AyanamsaDialogHook() = [](QWidget*) { ShowAyanamsaDialog(); };
  // The main window's save dialogs leave the chosen name in its open dialog.
  auto chosen = [](bool (TMainForm::*execute)(), std::string& fileName) {
    auto* main = dynamic_cast<TMainForm*>(&MainWindow());
    // The member pointer lets both save hooks share this path. A cancelled dialog leaves fileName
    // as it was.
    if (!main || !(main->*execute)()) return false;
    fileName = main->OpenDialog()->FileName.toStdString();
    // An empty name counts as no choice, though fileName has already been overwritten by then.
    return !fileName.empty();
  };
  // The helper is captured by copy because the hook outlives this function; a reference to the
  // local would dangle.
  hooks.SaveRtfFileName = [chosen](QWidget*, std::string& fileName) {
    return chosen(&TMainForm::ExecuteSaveRtfOnlyDialog, fileName);
  };
  hooks.SaveListFileName = [chosen](QWidget*, std::string& fileName) {
    return chosen(&TMainForm::ExecuteSaveListDialog, fileName);
  };
}

// The details window shows the charts' first selection, which the dialog
// stores on OK and on "&Test".
bool SelectDetailPoints(QWidget* owner)
{
  const std::vector<uint8_t>* inner = ChartPointSelection(0);
  // With no chart selection to start from, the dialog is not opened and the caller sees the same
  // false as after a cancel.
  if (!inner) return false;
  TPlanetSelectionCall call;
  call.Target = TSelectionTarget::Details;
  call.Selection1 = *inner;
  // The callback holds a QPointer, which turns null if the window is destroyed while the dialog is
  // open. The dynamic_cast then gives null too, and the refresh is skipped instead of reaching a
  // dead window.
  QPointer<QWidget> window(owner);
  call.ApplyToWindow = [window] {
    if (auto* form = dynamic_cast<TTextForm*>(window.data())) form->ApplyPlanetSelection();
  };
  return ShowPlanetSelectionDialog(call) == mrOk;
}

// The pair window's selections: the charts' inner one for A, the outer one for B.
bool SelectPairPoints(QWidget* owner)
{
  const std::vector<uint8_t>* inner = ChartPointSelection(0);
  const std::vector<uint8_t>* outer = ChartPointSelection(1);
  // Both selections are needed; if either one is missing, no dialog is shown.
  if (!inner || !outer) return false;
  TPlanetSelectionCall call;
  call.Target = TSelectionTarget::Pair;
  call.Selection1 = *inner;
  call.Selection2 = *outer;
  QPointer<QWidget> window(owner);
  call.ApplyToWindow = [window] {
    if (auto* form = dynamic_cast<TPaarForm*>(window.data())) form->ApplyPlanetSelection();
  };
  return ShowPlanetSelectionDialog(call) == mrOk;
}

void InstallDetailHooks()
{
  TPairDialogHooks& pair = PairDialogHooks();
  pair.PlanetSelection = [](QWidget* owner) { return SelectPairPoints(owner); };
  pair.AspectOrbs = [](QWidget* owner, int group) {
    QPointer<QWidget> window(owner);
    // The callback lets the dialog refresh the pair window's aspect page, while the hook's own
    // result depends on OK alone.
    return ShowAspectOrbDialog(static_cast<uint8_t>(group), [window] {
             if (auto* form = dynamic_cast<TPaarForm*>(window.data())) form->UpdateAspectPage();
           }) == mrOk;
  };
  TDetailDialogHooks& hooks = DetailDialogHooks();
  hooks.PlanetSelection = [](QWidget* owner) { return SelectDetailPoints(owner); };
  hooks.AspectOrbs = [](QWidget* owner, int group) {
    QPointer<QWidget> window(owner);
    return ShowAspectOrbDialog(static_cast<uint8_t>(group), [window] {
             if (auto* form = dynamic_cast<TTextForm*>(window.data())) form->RefreshAspectPages();
           }) == mrOk;
  };
  hooks.SensitivePoints = [](QWidget* owner) { return ExecuteSensitivePointsDialog(owner); };
  hooks.FixedStars = [](QWidget* owner) {
    // The dialog starts from the latitude and magnitude limits in the settings, so without
    // settings it cannot be built and the hook returns false.
    CParameter* p = Parameter();
    if (!p) return false;
    TdlgFixsterne dialog(p->Main.Fonts.FixedStarMaxLatitude, p->Main.Fonts.FixedStarMinMagnitude, {}, owner);
    return dialog.Execute() == mrOk;
  };
}

void InstallMapHooks()
{
  AkgPointSelectionHook() = [](TPlanetSelection& selection) {
    TPlanetSelectionCall call;
    call.Target = TSelectionTarget::Map;
    call.Selection1 = selection;
    call.ApplyToWindow = [] {
      // The map window is looked up again for each refresh, so nothing is rebuilt when there is
      // none.
      if (TAkgForm* map = AkgForm()) map->BuildMap();
    };
    // Anything but OK leaves the caller's selection untouched.
    if (ShowPlanetSelectionDialog(call) != mrOk) return false;
    // The dialog stores into the map's settings; a selection kept
    // elsewhere takes the result as well.
    if (TdlgPlanetenAuswahl* dialog = SelectionDialog())
      if (const auto* chosen = dialog->GetSelection(0)) selection = *chosen;
    return true;
  };
  // The map prints below a heading of the report kind of the map.
  AkgPrintHook() = [](const TAkgPrintRequest& request) {
    constexpr int kMapReport = 14;
    TPrintServer server;
    server.SetHoroscopes(request.Horoscope, nullptr);
    // Without a started job and a canvas there is nothing to draw on, so the request ends here.
    if (!server.BeginJob() || server.Aborted() || !server.Canvas()) return;
    // Taken before PrintHeading, which moves Y down. If Y goes from 100 to 180, Draw receives 180
    // as the start of the map and 80 as the height used by the heading.
    const int headingTop = server.Y;
    server.PrintHeading(kMapReport, request.Heading, 0);
    // Tested again because the job may have been aborted, or the canvas lost, while the heading
    // was printed.
    if (server.Aborted() || !server.Canvas() || !request.Draw) return;
    const PageFrame& f = server.Frame;
    // A QRect built from two points includes both corners: Left 0 and Right 99 give a width of
    // 100.
    const QRect area(QPoint(f.Left, f.Top), QPoint(f.Right, f.Bottom));
    request.Draw(*server.Canvas()->Painter(), area, server.Y, server.Y - headingTop);
  };
}

}  // namespace

// Must run before a window uses one of these hooks. A second call assigns the same functions
// again.
void InstallWindowDialogHooks()
{
  InstallEventListHooks();
  InstallDetailHooks();
  InstallMapHooks();
}
