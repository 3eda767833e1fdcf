#include "data/ui/settings_dialogs.h"

#include "core/dialogs.h"

namespace {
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
