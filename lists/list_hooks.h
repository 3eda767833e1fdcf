#pragma once
// The shared dialogs the event-list window calls but does not own: the
// aspect-orb dialog, the point-selection dialog, the font command and what
// the planet menu's last OK changed. Their subsystems fill the hooks at
// start; an empty hook does nothing (and answers "not changed").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

struct TEventListDialogHooks {
  // The aspect-orb dialog on a page (1 radix orbs, 3 rhythm, 6 orbs), shown
  // modally over the parent; true on OK.
  std::function<bool(QWidget* parent, int page)> AspectOrbs;
  // The point-selection dialog over a selection of 40 positions, which it
  // edits; true on OK.
  std::function<bool(QWidget* parent, std::vector<uint8_t>& selection)> PlanetSelection;
  // The font command on a control: edits the control's font (kept by its
  // window-state helper); true when the font changed.
  std::function<bool(QWidget* control)> EditFont;
  // What the planet menu's last OK changed: its change record as
  // THorBasis::ApplyPointSetChanges takes it, and whether a changed position
  // 14..39 lies in a selection over the planet-table positions.
  std::function<uint32_t()> PlanetMenuChangeMask;
  std::function<bool(const std::vector<uint8_t>& selection)> PlanetMenuHasChangedSlots;
  // The main window's save dialogs: for an RTF document, and for the
  // calendar's list formats (DAT, AAF, RTF, TXT, PLT, CSV, WMF). True with
  // the chosen name.
  std::function<bool(QWidget* parent, std::string& fileName)> SaveRtfFileName;
  std::function<bool(QWidget* parent, std::string& fileName)> SaveListFileName;
};

TEventListDialogHooks& EventListDialogHooks();
