#pragma once
// Keyboard shortcuts of a form, each bound to a handler, on top of the form's
// own key handling.
//
// One application event filter dispatches every key press in this order: the
// table of the form that has the focus (a modal dialog, else the active MDI
// child, else the main window), that form's own key handling (OnKeyDown),
// then the main window's table, then the menu shortcuts (QAction). The filter
// claims the shortcut-override of every key a table on that road holds, so a
// QAction with the same key cannot fire first: the active form wins, and the
// main window keeps its keys wherever no child claims them. The main window's
// table serves its MDI children and every form that has a table of its own.
//
// Keys that a desktop may take for itself (Alt+F2, Ctrl+F3) stay reachable
// through the menu commands they stand for.

#include <QKeyCombination>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

struct THotKey {
  QKeyCombination ShortCut;
  uint16_t Second = 0;  // kept, not used
  std::function<void(const THotKey& sender)> Handler;
  bool Disabled = false;
};

class THotKeys : public QObject {
  Q_OBJECT
public:
  // The table belongs to the form and goes with it.
  explicit THotKeys(QWidget* form);
  ~THotKeys() override;

  int AddKey(QKeyCombination shortCut, std::function<void(const THotKey&)> handler);
  int AddKeyEx(QKeyCombination shortCut, uint16_t second, bool disabled,
               std::function<void(const THotKey&)> handler);
  void Clear();
  int Count() const { return static_cast<int>(Keys_.size()); }
  THotKey& Entry(int index) { return Keys_.at(static_cast<size_t>(index)); }
  QWidget* Form() const;

  // The form's own key handling, asked after the table; true when it took the key.
  std::function<bool(QKeyEvent& event)> OnKeyDown;

  // The main window's table, the fall-back of the other forms.
  static void SetMainTable(THotKeys* table);
  static THotKeys* MainTable();

  // Runs the first enabled entry of the key; false when none holds it.
  bool Run(QKeyCombination key);
  bool Holds(QKeyCombination key) const;

private:
  std::vector<THotKey> Keys_;
};

// The key and its modifiers as the tables keep them.
QKeyCombination KeyOf(const QKeyEvent& event);
