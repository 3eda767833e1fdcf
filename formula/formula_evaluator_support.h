#pragma once
// Helpers shared by the files of the evaluator.

#include <cstdint>

#include "core/time_value.h"
#include "formula/formel.h"

struct TFormelValue;
class CFormel;

// Numbers of "Fehler %d beim Berechnen der Formel" for missing data: the
// time or the place of a horoscope is not known, or a house system has no
// cusps at its latitude and moment.
inline constexpr int kFormelErrorNoTime = 11;
inline constexpr int kFormelErrorNoPlace = 12;

// "Fehler beim Berechnen der Formel": a fault of types or ranges.
[[noreturn]] void FormelPlainError();
// "Fehler %d beim Berechnen der Formel" with the number.
[[noreturn]] void FormelNumberedError(int number);
// Error 15 carrying the number of the missing horoscope.
[[noreturn]] void FormelMissingHoroscope(int horoscope);

// Sets value, integer and type (second value cleared), then by mode:
// 1 value := integer; 2 a value in [0, 32767) gives the rounded integer
// (halves to even) and, without a fraction, the type whole number; 3 value
// := the start longitude of sign integer.
void SetFormelValue(TFormelValue& r, double value, int integer, uint8_t type, int mode);
void SetFormelBoolean(TFormelValue& r, bool value);

// The settings' clock, which formulas read and move; a clock of its own
// while no settings object exists.
CEphTime& FormelClock();

// Marks a formula object busy for a scope (CFormel::IsBusy).
class TFormelBusy {
 public:
  explicit TFormelBusy(CFormel& f) : F_(f) { ++F_.Busy_; }
  ~TFormelBusy() { --F_.Busy_; }
  TFormelBusy(const TFormelBusy&) = delete;
  TFormelBusy& operator=(const TFormelBusy&) = delete;

 private:
  CFormel& F_;
};
