#pragma once
// The settings dialogs of the main window as the windows reach them
// (data/ui/settings_dialogs.h).

#include <memory>

class ISettingsDialogs;
class TMainForm;

std::unique_ptr<ISettingsDialogs> MakeMainSettingsDialogs(TMainForm& form);
