#pragma once
// The details window and the pair window as the main window uses them (at
// most one of each, kinds ckDetails and ckPair); the detail-table subsystem
// registers the factories at start.

#include "data/ui/main_window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMdiArea;
class QMenu;
class THorBasis;

class IDetailsWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckDetails; }
  THorBasis* WindowHoroscope() override { return Horoscope(); }

  virtual THorBasis* Horoscope() = 0;
  // The window takes the horoscope over; none shows no horoscope.
  virtual void SetHoroskop(std::unique_ptr<THorBasis> horoscope) = 0;
  virtual void ShowPage(int page) = 0;
  virtual void ApplyPlanetSelection() = 0;
  virtual void GotoGesamtlistePosition(double dial, double longitude) = 0;
  virtual void RefreshAspectPages() = 0;
  // After settings changed that the pages depend on (points, symbols,
  // colours, orbs, ayanamsa): the page shown is made anew.
  virtual void RefreshViews() { ApplyPlanetSelection(); }
  // The notes memo.
  virtual void ClearNotes() = 0;
  virtual void SetNotes(const std::string& text) = 0;
  virtual void SetNotesModified(bool modified) = 0;
  // What the file window reads before it stores the notes of an entry: the
  // memo's text, whether it was edited, and the header lines stored with it.
  virtual std::string NotesText() const { return {}; }
  virtual bool IsNotesModified() const { return false; }
  virtual std::vector<std::string> GetHeaderLines() const { return {}; }
  // The window's own menu, which the main menu takes in while the window is
  // active; none without one.
  virtual QMenu* WindowMenu() { return nullptr; }
};

// Makes the details window; it opens on the page of the setting "DetailSeite".
using TDetailsWindowFactory = std::function<IDetailsWindow*(QMdiArea& area)>;
inline TDetailsWindowFactory& DetailsWindowFactory()
{
  static TDetailsWindowFactory factory;
  return factory;
}

class IPairWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckPair; }
  THorBasis* WindowHoroscope() override { return HoroscopeA(); }

  virtual THorBasis* HoroscopeA() = 0;
  virtual THorBasis* HoroscopeB() = 0;
  // The window takes the horoscopes over.
  virtual void SetHoroskopA(std::unique_ptr<THorBasis> horoscope) = 0;
  virtual void SetHoroskopB(std::unique_ptr<THorBasis> horoscope) = 0;
  virtual void ShowPage(int page) = 0;
  virtual void ApplyPlanetSelection() = 0;
  virtual void UpdateAspectPage() = 0;
  // After settings changed that the pages depend on: the point selections
  // again and the page shown made anew.
  virtual void RefreshViews() { ApplyPlanetSelection(); }
};

// Makes the pair window opening on the page.
using TPairWindowFactory = std::function<IPairWindow*(QMdiArea& area, int firstPage)>;
inline TPairWindowFactory& PairWindowFactory()
{
  static TPairWindowFactory factory;
  return factory;
}
