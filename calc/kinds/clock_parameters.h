#pragma once
// The clock parameters, kind 127: the settings of the clock chart (section
// "Uhrparameter") edited as a horoscope in the data-entry form. The name
// template is the surname, the clock place the own place, zone name and
// offset are those of the own time, the house system that of the house
// object; the interval of the live clock chart and the two switches are
// fields of their own. ApplyToSettings writes them all back.
//
// A clock-parameter horoscope is never kept in a file: it always counts as
// stored, so that freeing it never asks to save it.

#include <cstdint>

#include "calc/horoscope.h"

class CParameter;

class THorUhrParam : public THorBasis {
 public:
  explicit THorUhrParam(int kind = hkUhrParameter);

  void SetStored(std::uint8_t stored) override;
  // The template of the settings' clock name (not expanded), the clock place,
  // the present moment and the three values of the settings. The house
  // system stays; SetToNow gives the default one.
  void Clear() override;
  // Copies the three values too when the source is a clock-parameter
  // horoscope.
  void Assign(THorBasis0& source) override;
  // Name (40 characters), place, zone name (20 characters) and offset, house
  // system, the switches and the interval into the settings object.
  void ApplyToSettings(CParameter& settings);

  std::int32_t Interval = 0;    // seconds between two updates of the live clock chart
  bool StatusBarClock = false;  // the running AC-MC clock in the status bar
  bool TransitZone = false;     // transits show their time in the clock's zone
};
