/*
 * Builds the settings once per test, then lets the test alter them, pin the clock, make a chart
 * and run the engine on it. Settings and clock pin live in the fixture and last for one test,
 * while the engine belongs to the test. Changes to settings or clock belong before the run, whose
 * results are then read back from the engine's own list.
 */
#pragma once
// The settings as the program start makes them (aspect set and horoscope
// kinds installed before they load), a radix of a given UT moment in
// Berlin, and an engine on the transit list with today pinned.

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/julian.h"
#include "lists/event_engine.h"
#include "lists/events.h"
#include "lists/transit_list.h"
#include "tests/program_settings_scope.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

class ListsTest : public ::testing::Test {
protected:
  ListsTest()
  {
    InstallAspectSetHooks();
    InstallHoroscopeKinds();
    Scope_.emplace();
  }
  ~ListsTest() override
  {
    // Released in reverse order of creation: the clock pin goes while the settings still exist.
    Pin_.reset();
    Scope_.reset();
  }

  CParameter& Settings() { return *Scope_->Parameter; }
  TEventSettings& Events() { return Settings().Main.Events; }

  void PinToday(int day, int month, int year)
  {
    Pin_.reset();
    Pin_.emplace(QDateTime(QDate(year, month, day), QTime(10, 0), Qt::UTC));
  }

  static double Jd(int day, int month, int year, double hours = 0)
  {
    // The hours become a fraction of a day, so 18 adds 0.75.
    return DateToJD(day, month, year, 2) + hours / 24;
  }

  std::unique_ptr<THorBasis> Radix(double jdUt)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->Clear();
    h->GetOrt().SetLongitude(13.4);
    h->GetOrt().SetLatitude(52.5);
    h->GetTime().SetJulianDay(jdUt);
    h->SetHouseSystem(1);
    h->SetStored(1);
    return h;
  }

  // Runs the transit list of the radix to its end.
  void RunTransits(TEventListEngine& engine, double radixJd, bool fast = false)
  {
    engine.Radix = Radix(radixJd);
    engine.ListType = ltTransit;
    // Set on each run, so a fast run does not carry over to the next one on the same engine.
    static_cast<TTransitList*>(engine.Kind(ltTransit))->AllowFastChart = fast;
    engine.InitListPeriod(ltTransit, 2);
    engine.RunListCalculation(0);
    engine.RunToEnd();
  }

  // The pointers lead into the engine's result list and are not copies; raw events and objects of
  // other types are left out.
  static std::vector<TEvent*> Shown(TEventListEngine& engine)
  {
    std::vector<TEvent*> events;
    TObjectList& list = engine.Result(ltTransit);
    for (int i = 0; i < list.GetCount(); ++i)
      if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i)))
        if (e->State != esRaw) events.push_back(e);
    return events;
  }

  // With several matches the first in list order wins; null if none is shown.
  static TEvent* Find(TEventListEngine& engine, uint8_t radixPoint, uint8_t runningPoint, int32_t code)
  {
    for (TEvent* e : Shown(engine))
      if (e->Point1 == radixPoint && e->Point2 == runningPoint && e->Code == code) return e;
    return nullptr;
  }

  std::optional<TProgramSettingsScope> Scope_;
  std::optional<TPinnedClock> Pin_;
};

inline double Minutes(double days) { return days * 1440; }
