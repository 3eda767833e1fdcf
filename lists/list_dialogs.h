#pragma once
// The settings dialog of a list type, made for one showing, with the name
// under which the dialog service knows it.

#include <QDialog>

#include <memory>
#include <string>

class TEventListEngine;

struct TListDialog {
  std::unique_ptr<QDialog> Dialog;
  std::string Name;
};

// Empty for a type without a settings dialog here.
TListDialog MakeListSettingsDialog(int type, QWidget* parent, TEventListEngine& engine);
