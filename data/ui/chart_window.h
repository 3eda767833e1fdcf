#pragma once
// The chart window as the main window uses it. Several may be open (kind
// ckChart); the chart subsystem registers the factory at start.

#include "data/ui/main_window.h"

#include <functional>
#include <memory>

class QMdiArea;
class QMenu;
class THorBasis;

class IChartWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckChart; }
  THorBasis* WindowHoroscope() override { return GetChartHoroscope(0); }

  // Horoscope 0 inner, 1 outer, 2 third; none when the slot is empty.
  virtual THorBasis* GetChartHoroscope(int n) = 0;
  // The window takes the horoscope over (none empties the slot); an unsaved
  // horoscope it replaces gets the save question first. Every view derived
  // from the horoscopes follows: wheel, position list, caption, the boxes
  // drawn on the chart and the method page.
  virtual void SetChartHoroscope(int n, std::unique_ptr<THorBasis> horoscope) = 0;
  // Inner and outer horoscope at once (outer none: a single chart), the views
  // refreshed once, as by SetChartHoroscope.
  virtual void SetChartHoroscopes(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer);
  // After settings changed that the horoscopes or their views depend on:
  // every view is made anew from them.
  virtual void RefreshViews()
  {
    DrawChart();
    FillPositionList();
  }
  // Shows the horoscope alone as a single chart while the action runs (an
  // export saves each record's own chart so); then the window's own
  // horoscopes come back, every view shows them again, and the horoscope is
  // freed. A window that cannot give its horoscopes back keeps showing it.
  virtual void ShowHoroscopeWhile(std::unique_ptr<THorBasis> horoscope, const std::function<void()>& action);
  // How many horoscopes the window shows (1 to 3).
  virtual int HoroscopeCount() = 0;
  // The chart alone drawn again; RefreshViews for every view.
  virtual void DrawChart() = 0;
  // A running clock chart advances on the timer job tjClockChart.
  virtual bool HasRunningClock() = 0;
  virtual void UpdateClockChart() = 0;
  virtual void LeaveFullScreen() = 0;
  // The pair of a two-horoscope chart drawn side by side instead of in one wheel.
  virtual bool SideBySide() { return false; }
  virtual void SetSideBySide(bool /*on*/) {}
  // After the aspect orbs or the point selections changed; a window that
  // can do less than a full redraw overrides these.
  virtual void RedrawAspectLines() { DrawChart(); }
  // Selection "Horoskop1" to horoscope 0 and, with two or more horoscopes,
  // "Horoskop2" to horoscope 1; then every view is made anew.
  virtual void ReloadPlanetSelection();
  // The list of positions beside the chart, filled again after the points changed.
  virtual void FillPositionList() {}
  // The window's own menu, merged into the main menu while it is active.
  virtual QMenu* WindowMenu() { return nullptr; }
};

// Set by the main window's side-by-side button: the next chart drawn with
// exactly two horoscopes switches side by side on and clears it.
inline bool& SideBySideRequest()
{
  static bool request = false;
  return request;
}

// Makes a chart window in the MDI area showing inner and outer (outer may be none).
using TChartWindowFactory =
    std::function<IChartWindow*(QMdiArea& area, std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer)>;
inline TChartWindowFactory& ChartWindowFactory()
{
  static TChartWindowFactory factory;
  return factory;
}
