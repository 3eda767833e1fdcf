/*
 * Carries the clock settings through a horoscope object and back. Clear loads them from the
 * installed settings, with the present moment as time; ApplyToSettings later writes the edited
 * values into the settings object and marks the horoscope stored.
 */
#include "calc/kinds/clock_parameters.h"

#include "calc/kinds/kind_groups.h"
#include "core/codepage.h"
#include "core/log.h"
#include "core/parameter.h"

// The base constructor cannot reach this override, so it runs here, once the fields exist.
THorUhrParam::THorUhrParam(int kind) : THorBasis(kind) { THorUhrParam::Clear(); }

// The argument is ignored: a call with 0 still leaves the mark at 1.
void THorUhrParam::SetStored(std::uint8_t) { THorBasis::SetStored(1); }

void THorUhrParam::Clear() {
  THorBasis::Clear();
  const IHoroscopeSettings& settings = HoroscopeSettings();
  const TClockSettings clock = settings.ClockSettings();
  SetNachname(Utf8Left(clock.Name, 40));
  GetOrt().Assign(settings.ClockPlace());
  GetTime().SetNow();
  TransitZone = clock.TransitsUseClockZone;
  StatusBarClock = clock.StatusBarClock;
  Interval = clock.WaitSeconds;
}

// The base part is copied before the type check, so a source of another type still hands that
// over; only the three own fields then keep their values.
void THorUhrParam::Assign(THorBasis0& source) {
  THorBasis::Assign(source);
  auto* clock = dynamic_cast<THorUhrParam*>(&source);
  if (!clock) {
    LogMsg(1, "THorUhrParam.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  Interval = clock->Interval;
  StatusBarClock = clock->StatusBarClock;
  TransitZone = clock->TransitZone;
}

void THorUhrParam::ApplyToSettings(CParameter& settings) {
  TClockSettings& clock = settings.Main.Clock;
  clock.Name = Utf8Left(GetNachname(), 40);
  settings.ClockPlace.Assign(GetOrt());
  clock.ZoneName = Utf8Left(GetTime().GetZoneName(), 20);
  clock.ZoneOffset = GetTime().GetZoneOffset();
  // The zone the atlas gives for the place and moment is no choice of the
  // user's: the clock goes on following the place through summer and winter.
  std::string atlasZone;
  double atlasOffset = 0;
  // Compares with the name and offset written just above, so those must come first. No atlas
  // answer, or a difference in either one, makes the zone fixed.
  clock.ZoneFixed = !(settings.AtlasClockZone(GetTime().GetJulianDay(), atlasZone, atlasOffset) &&
                      atlasZone == clock.ZoneName && atlasOffset == clock.ZoneOffset);
  clock.HouseSystem = static_cast<std::uint8_t>(GetHouseSystem());
  clock.StatusBarClock = StatusBarClock;
  clock.TransitsUseClockZone = TransitZone;
  clock.WaitSeconds = static_cast<std::uint16_t>(Interval & 0xFFFF);
  SetStoredSafe(1);
}

std::unique_ptr<THorBasis> CreateClockKind(int kind) {
  if (kind != hkUhrParameter) return nullptr;
  return std::make_unique<THorUhrParam>(kind);
}
