#pragma once
// The time-line graph window as the main window and the dialogs use it. It
// has no kind number of FindChildWindow; it is found by its class. The
// time-line subsystem registers the factory at start.

#include "data/ui/main_window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMdiArea;
class THorBasis;

class ITimeGraphWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckTimeGraph; }
  THorBasis* WindowHoroscope() override { return Horoscope(); }

  // The radix horoscope.
  virtual THorBasis* Horoscope() = 0;
  // The window takes the horoscope over as its radix.
  virtual void SetHoroskop(std::unique_ptr<THorBasis> horoscope) = 0;
  // Called when another child window becomes active.
  virtual void HideSideWindows() = 0;
  virtual void ApplyPlanetChanges(bool radixSetChanged, bool runningSetChanged) = 0;
  // The planet menu's change record (as THorBasis::ApplyPointSetChanges takes
  // it) for the window's horoscopes; hasChangedSlots tells whether a changed
  // position lies in a point selection.
  virtual void ApplyPlanetMenu(uint32_t /*changeMask*/,
                               const std::function<bool(const std::vector<uint8_t>&)>& /*hasChangedSlots*/) {}
  // The background from colour slot 42.
  virtual void ApplyColors() = 0;
  // The side window applies the first and second point selections and redraws.
  virtual void ApplySideWindowPlanetSelection() = 0;
  // Repaints the chart of the side window (after the aspect orbs changed).
  virtual void RepaintSideChart() = 0;
  // After settings changed that the graph or its side window draw (colours,
  // symbols, layout, aspects, the clock's zone): the graph drawn again, the
  // side window's charts made anew.
  virtual void RefreshViews()
  {
    ApplyColors();
    RepaintSideChart();
  }
};

using TTimeGraphWindowFactory = std::function<ITimeGraphWindow*(QMdiArea& area)>;
inline TTimeGraphWindowFactory& TimeGraphWindowFactory()
{
  static TTimeGraphWindowFactory factory;
  return factory;
}
