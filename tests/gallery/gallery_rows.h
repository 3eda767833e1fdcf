#pragma once
// The gallery's rows: every menu path that opens a window or a dialog, and
// how a row's items are clicked the way a user clicks them.

#include <QString>
#include <QStringList>

#include <span>

class QAction;
class TGalleryDialogs;
class TGalleryProgram;

// Where a row starts. Every row starts from the file window with the first
// entry of the sample chosen and builds on it.
enum TFrom {
  frStart,  // the windows as the program's start opened them
  frFile,   // the file window
  frChart,  // the chart of the first entry ("&Horoskop")
  frPair,   // the first entry in pair memory A, the second in B
  frEmpty,  // no child window at all
};

// What a row shows besides its dialogs.
enum TShows {
  shWindow,   // the active child window, with content
  shBare,     // the active child window, which has nothing to show yet
  shDialogs,  // the dialogs it asked
  shAnswer,   // some answer: a dialog, a message, or the item disabled
  shSide,     // a window of its own beside the main window
};

struct TRow {
  const char* Menu;  // the test case of the row
  const char* Path;  // what the user clicks, as the menus read; names the pictures
  TFrom From;
  // The items clicked, separated by "|"; only the last is the row's own,
  // those before it bring the window it is clicked in. An item is a
  // main-menu item by name, "chart:" an item of the chart window's menu,
  // "button:" a button of the active window, "entry:n" the entry n of the
  // file window's list, "activate:chart" the chart window clicked on.
  const char* Items;
  // The button pressed in each dialog, "dialog=Caption;...", a dialog shown
  // more than once "dialog=First,Second"; any other dialog is closed with
  // Escape.
  const char* Answers;
  TShows Shows;
  // The message the item is meant to show; any other is a fault.
  const char* Message;
};

// Every row, grouped by the menu it belongs to.
std::span<const TRow> GalleryRows();
// The menus of the rows, in order.
std::span<const char* const> GalleryMenus();

// Clicks one item of a row; false when there was none to click. What keeps
// the click from happening goes to `faults`.
bool ClickGalleryItem(TGalleryProgram& program, const QString& item, bool disabledIsAnAnswer, QStringList& faults);
// Triggers a menu item the way its menu does: the menus on its way are
// opened first (their opening handlers set check marks and enable items).
bool TriggerMenuItem(QAction& item, bool disabledIsAnAnswer, QStringList& faults);
// Brings the program to where the row starts.
void PrepareGalleryRow(TGalleryProgram& program, TFrom from, QStringList& faults);
// Scripts the buttons the row's dialogs are answered with.
void ScriptGalleryAnswers(TGalleryDialogs& dialogs, const TRow& row);
