#pragma once
// Pieces the settings dialogs of the event lists share: the check lists of
// the 39 points of the planet table in three columns, and the button row.

#include "core/settings_lists.h"

#include <QString>

#include <functional>
#include <vector>

class QBoxLayout;
class QDialog;
class QListWidget;
class QPushButton;
class QWidget;

// A check list of points (or aspects) in columns.
QListWidget* MakeCheckList(QWidget* parent, const char* name);
// One entry per planet-table position 1..39, the point's long name, checked
// from the set; an entry the predicate refuses is disabled and unchecked.
void FillPointChecks(QListWidget* list, const TPlanetSelection& set,
                     const std::function<bool(int position)>& allowed = {});
// Disables and unchecks the entries the predicate refuses, enables the others.
void RestrictPointChecks(QListWidget* list, const std::function<bool(int position)>& allowed);
// The check marks as a set over positions 0..39.
void StorePointChecks(const QListWidget* list, TPlanetSelection& set);
// The aspects 1..count of the global set by name, checked from the flags.
void FillAspectChecks(QListWidget* list, const std::vector<bool>& selected);
std::vector<bool> StoreAspectChecks(const QListWidget* list);
// OK, Cancel and Help under the layout; OK runs the handler, then accepts.
QPushButton* AddDialogButtons(QDialog* dialog, QBoxLayout* layout, std::function<void()> onOk);
// The dialog takes the size its layout asks for and keeps it: nothing in a
// settings dialog grows with the window, and a window manager draws no
// resize bar under a window the user cannot resize. Called before the
// dialog is prepared, which settles the size with the caption's width. (A
// dialog whose book fits each page gets its sizes from FitBookToPage.)
void KeepDialogSize(QDialog* dialog);
