#pragma once
// Two birth-time rectifications of a radix.
//
// The Kündig cuts: within 1.5 hours before and after the birth time, the
// moments at which the MC passes one of the ten equal divisions (in right
// ascension) of the arc between the two rulers of the MC's sign axis.
//
// The conception balance: for 24 combinations (AC or DC at birth and at
// conception, 6 to 11 sidereal months) the moments at which the Moon at
// conception stands on the birth axis and the Moon at birth on the conception
// axis, with the birth time corrected accordingly.
//
// Both change the time object they are given; callers hand them copies.

#include "core/place_value.h"
#include "core/time_value.h"

#include <memory>
#include <string>
#include <vector>

// One Kündig cut.
struct TKuendig {
  int Cut = 0;             // 0 to 10
  double LocalHour = 0;    // clock hour of the moment, in [0, 24)
  std::string ZoneName;    // at most 5 characters
  double MC = 0;
  double AC = 0;
  double JulianDay = 0;    // UT
};

struct TKuendigLine {
  std::string Text;
  std::unique_ptr<TKuendig> Row;
};

// The rulers of the sign axis of an MC (the sign taken from m + 0.01 degrees):
// Venus/Mars, Moon/Saturn, Sun/Saturn or Mercury/Jupiter as point codes.
void KuendigRulers(double mc, int& first, int& second);

// Appends one line per cut found from 1.5 hours before to 1.5 hours after the
// time. The time ends at the moment of the last line (where the search left
// it when there is none). The search is bounded.
void BuildKuendigTable(CTime& time, const COrt& place, std::vector<TKuendigLine>& list);

// One row of the conception balance.
struct TDalvos {
  double LocalBirthHour = 0;  // UT hour minus the zone offset, not folded
  int Days = 0;               // conception to birth, rounded
  std::string ZoneName;
  char ConceptionAxis = 'A';  // 'A' AC or 'D' DC
  double ConceptionValue = 0;
  char BirthAxis = 'A';
  double BirthValue = 0;
  double BirthJulianDay = 0;
  double ConceptionJulianDay = 0;
};

// Days from conception to birth allowed for a birth kind: 0 "Normal-Geburt",
// 1 "Frügeburt", 2 "7-Monatskind".
void BalanceWindow(int birthKind, int& minDays, int& maxDays);

// Combination 0 to 23: bit 0 the birth axis (DC when set), bit 1 the
// conception axis, the rest the months above 6. A row only for a converged
// result within the window; the birth time keeps the last corrected moment.
// Every search is bounded: a Moon or an axis that cannot be computed, or a
// search that does not settle, gives no row.
std::unique_ptr<TDalvos> CalcBalanceRow(CTime& birthTime, const COrt& conceptionPlace, const COrt& birthPlace,
                                        int combination, int birthKind);
