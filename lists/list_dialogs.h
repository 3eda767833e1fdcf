#pragma once
// The settings dialogs of the rhythm and dasa lists, opened by the window's
// settings button.

class QWidget;
class TEventListEngine;

bool HasListSettingsDialog(int type);
// Shows the settings dialog of the list type modally; mrOk or mrCancel.
int RunListSettingsDialog(QWidget* parent, int type, TEventListEngine& engine);
