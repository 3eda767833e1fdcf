#pragma once
// Factor tables: every point or house cusp a formula reads is a factor, a
// factor code (point code and two flag bytes, as in a reference-table entry)
// whose value is computed from the right horoscope before the formula is
// walked. The evaluator reads factors by number (from 1) and never asks a
// horoscope while it walks a formula.
//
// Factor code, byte 1: bit 0 a house cusp, bits 1-2 the horoscope (0 main,
// 1 to 3 A to C), bits 3-7 the coordinate of a point or the house system of
// a cusp (0 its own); byte 2: bits 0-3 the derived kind (0 none), bits 4-6
// its variant, bit 7 the direction (1 minus).

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

// Factor numbers above this read the event table while event mode is on.
inline constexpr int kEventFactorBase = 16384;

// A value above this counts as not yet computed.
inline constexpr double kFactorNotComputed = 999.0;
inline constexpr double kFactorPending = 1000.0;
inline constexpr double kFactorLoaded = -1.0;
// A cusp the house system does not have at the horoscope's latitude and
// moment: reading it is an error, as reading an unknown place's data.
inline constexpr double kFactorMissing = std::numeric_limits<double>::quiet_NaN();
// A point the horoscope cannot give for its moment (a body beyond the
// ephemeris files): reading it is an error, as reading an unknown time's data.
inline constexpr double kFactorUncomputable = -std::numeric_limits<double>::infinity();
// Slots: no horoscope assigned yet, read from a base horoscope; any other
// value is the index of a derived horoscope of the formula object.
inline constexpr uint8_t kFactorSlotNone = 255;
inline constexpr uint8_t kFactorSlotBase = 254;

struct TFactorEntry {
  double Value = kFactorLoaded;
  std::array<uint8_t, 3> Code{};
  uint8_t Slot = kFactorSlotNone;

  uint8_t PointCode() const { return Code[0]; }
  bool IsCusp() const { return (Code[1] & 1) != 0; }
  uint8_t Horoscope() const { return static_cast<uint8_t>((Code[1] >> 1) & 3); }
  // The coordinate of a point, the house system of a cusp.
  uint8_t Selector() const { return static_cast<uint8_t>(Code[1] >> 3); }
  uint8_t DerivedKind() const { return static_cast<uint8_t>(Code[2] & 0x0F); }
  uint8_t Variant() const { return static_cast<uint8_t>((Code[2] >> 4) & 7); }
  bool DirectionMinus() const { return (Code[2] & 0x80) != 0; }
};

class TFactorTable {
 public:
  // count entries of value -1 and no slot; the storage only grows.
  void Reset(int count);
  int Count() const { return static_cast<int>(Entries_.size()); }
  // Factor number n from 1; null for 0 and beyond the count.
  TFactorEntry* Entry(int n);
  std::vector<TFactorEntry>& Entries() { return Entries_; }

  // The table of a reference table (5-byte entries, bytes 2 to 4 the factor
  // code). False, with the table unchanged, for a length that is not a
  // multiple of 5.
  bool BuildFromReferences(std::string_view references);

 private:
  std::vector<TFactorEntry> Entries_;
};

// The translation of a called text's factor numbers into those of the main
// file: entry n (from 1) is the main file's number of the called text's
// factor n. Position is the call record it was loaded for, 0 for none.
struct TFactorMapping {
  int32_t Position = 0;
  std::vector<int32_t> Numbers;
};
