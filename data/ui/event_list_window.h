#pragma once
// The event-list window (one window with a page per list, kind ckEventList)
// and the shared control of direction and progression kinds, as the main
// window and the planet-menu dialog use them; the event-list subsystem
// registers the factories and the title function at start.

#include "data/ui/main_window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMdiArea;
class QWidget;
class THorBasis;

// List type of the calendar list, which no horoscope change recomputes.
inline constexpr uint8_t kCalendarListType = 3;

class IEventListWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckEventList; }
  THorBasis* WindowHoroscope() override { return Horoscope(); }

  virtual uint8_t ListType() const = 0;
  virtual THorBasis* Horoscope() = 0;
  // The window takes the horoscope over.
  virtual void SetHoroskop(std::unique_ptr<THorBasis> horoscope) = 0;
  virtual void SetPageRequest(bool on) = 0;
  virtual int CurrentPage() const = 0;
  // Pages 0 to 7; switching runs the page-change handling as the notebook does.
  virtual void ShowPage(int page) = 0;
  virtual void TabbedNotebook1Change(int page, bool& allowChange) = 0;
  virtual void ApplyPlanetMenu() = 0;
  // The window's font command.
  virtual void FontCommand() = 0;
};

using TEventListWindowFactory = std::function<IEventListWindow*(QMdiArea& area)>;
inline TEventListWindowFactory& EventListWindowFactory()
{
  static TEventListWindowFactory factory;
  return factory;
}

// The title of an event list by its type; empty until registered.
using TEventListTitleFunction = std::function<std::string(int listType)>;
inline TEventListTitleFunction& EventListTitleFunction()
{
  static TEventListTitleFunction function;
  return function;
}
inline std::string EventListTitle(int listType)
{
  return EventListTitleFunction() ? EventListTitleFunction()(listType) : std::string();
}

// Set while an event list is being calculated.
inline bool& EventListCalculationRunning()
{
  static bool running = false;
  return running;
}

// The group box of a calculation kind 0..19 (Transit, Sekundär, ...), its key
// and its direction.
class IDirectionKindBox {
public:
  virtual ~IDirectionKindBox() = default;
  virtual QWidget* Widget() = 0;
  virtual void SetAllowedTypes(uint32_t kinds) = 0;       // bit n: kind n
  virtual void SetAllowedRichtungen(uint8_t directions) = 0;
  virtual void SetTyp(int kind) = 0;
  virtual int GetTyp() const = 0;
  virtual void SetRichtung(int direction) = 0;            // 0 forward, 1 backward
  virtual int GetRichtung() const = 0;
  virtual void SetGradKey(double degreesPerYear) = 0;
  virtual double GetGradKey() const = 0;
  virtual void SetSonnenbogenKey(int key) = 0;            // 1 or 2
  virtual int GetSonnenbogenKey() const = 0;
  virtual void SetPrimaerKey(int key) = 0;                // 1 or 2
  virtual int GetPrimaerKey() const = 0;
  virtual void SetMondbogenKey(int key) = 0;              // 1 or 2
  virtual int GetMondbogenKey() const = 0;
  virtual void SetTertiaerKey(int key) = 0;               // 1 to 6
  virtual int GetTertiaerKey() const = 0;
  virtual void SetMultiKey(int key) = 0;                  // 1 to 5
  virtual int GetMultiKey() const = 0;
  virtual void SetMultiText(const std::string& formula) = 0;
  virtual std::string GetMultiText() const = 0;
};

// Makes the box as a child of the parent widget, which owns it.
using TDirectionKindBoxFactory = std::function<IDirectionKindBox*(QWidget* parent)>;
inline TDirectionKindBoxFactory& DirectionKindBoxFactory()
{
  static TDirectionKindBoxFactory factory;
  return factory;
}
