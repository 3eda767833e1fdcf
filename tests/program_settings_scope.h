#pragma once
// The program's settings as a test sees them: a private home folder, the
// settings object loaded from a fresh main INI (the shipped user files copied
// into the home's data folder, the shipped atlas and ephemeris read from the
// resources), the horoscope settings answered from it, and the system clock
// pinned to one moment.

#include "calc/parameter_settings.h"
#include "core/data_dirs.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "tests/core/temp_home.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

class TPinnedClock {
public:
  explicit TPinnedClock(const QDateTime& now) { SetSystemClock([now] { return now; }); }
  ~TPinnedClock() { SetSystemClock({}); }
  TPinnedClock(const TPinnedClock&) = delete;
  TPinnedClock& operator=(const TPinnedClock&) = delete;
};

// 10 March 2024, 10:00 UT: 12:00 on the clock of the default clock zone
// ("MES", two hours east of Greenwich).
inline QDateTime PinnedNow() { return QDateTime(QDate(2024, 3, 10), QTime(10, 0), Qt::UTC); }

class TProgramSettingsScope {
public:
  TProgramSettingsScope() : Clock(PinnedNow())
  {
    SetProgramArguments({});
    Parameter = std::make_unique<CParameter>();
    Parameter->Load();
    Adapter = std::make_unique<TParameterHoroscopeSettings>(*Parameter);
    SetHoroscopeSettings(Adapter.get());
  }
  ~TProgramSettingsScope()
  {
    SetHoroscopeSettings(nullptr);
    Adapter.reset();
    Parameter.reset();
    SetProgramArguments({});
  }
  TProgramSettingsScope(const TProgramSettingsScope&) = delete;
  TProgramSettingsScope& operator=(const TProgramSettingsScope&) = delete;

  TempHome Home;
  TPinnedClock Clock;
  std::unique_ptr<CParameter> Parameter;
  std::unique_ptr<TParameterHoroscopeSettings> Adapter;
};
