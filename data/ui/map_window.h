#pragma once
// The astro-cartography map window (at most one, kind ckMap) as the main
// window and the dialogs use it; the cartography subsystem registers the
// factory at start.

#include "data/ui/main_window.h"

#include <functional>
#include <memory>

class QMdiArea;
class THorBasis;

class IMapWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckMap; }
  THorBasis* WindowHoroscope() override { return Horoscope(); }

  virtual THorBasis* Horoscope() = 0;
  // The window takes the horoscope over.
  virtual void SetHoroskop(std::unique_ptr<THorBasis> horoscope) = 0;
  // Called when another child window becomes active.
  virtual void HideSideWindows() = 0;
  // Rebuilds the lines with the map's point selection and colour slots 43 to 47.
  virtual void BuildMap() = 0;
  // Repaints the chart of the side window (after the aspect orbs changed).
  virtual void RepaintSideChart() = 0;
  // After settings changed that the map or its side window draw: the lines
  // and the side window's chart made anew.
  virtual void RefreshViews()
  {
    BuildMap();
    RepaintSideChart();
  }
};

using TMapWindowFactory = std::function<IMapWindow*(QMdiArea& area)>;
inline TMapWindowFactory& MapWindowFactory()
{
  static TMapWindowFactory factory;
  return factory;
}
