#pragma once
// The twenty ways a second chart is derived from the radix (transit,
// progressions, arc directions, primary directions, returns, pair memories)
// as the direction box offers them, with their keys and directions.

#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"

inline constexpr int kCalculationKindCount = 20;

// Kind codes with a meaning of their own in callers.
enum : uint8_t {
  bkTransit = 0,
  bkSecondary = 1,
  bkSolarArc = 2,
  bkLunarArc = 3,
  bkDegree = 4,
  bkTertiary = 5,
  bkPrimaryKuehr = 6,
  bkSolar = 7,
  bkLunar = 8,
  bkMulti = 9,
  bkKepler = 10,
  bkNaibod = 11,
  bkLightAxis = 12,
  bkPrimaryRegiomontanus = 16,
  bkPrimaryAlcabitius = 19,
};

// The display name of a kind (high bit cleared); a code above 19 leaves the
// text as it was.
void GetBerechnungsName(uint8_t kind, std::string& name);
std::string BerechnungsName(uint8_t kind);

class TBerechnungsProp : public TObject {
public:
  explicit TBerechnungsProp(uint8_t kind);

  uint8_t Typ = 0;
  bool HasGradKey = false;
  bool HasFixedKey = false;
  double FixedKey = 0;
  bool HasKeyList = false;
  bool HasRichtung = false;

  // Multi shows its free text; the kinds with a numeric key their degrees.
  std::string GetKeyText(const std::string& multiText, double gradKey) const;
  void FillKeyList(std::vector<std::string>& list) const;
};

// The Multi key list shows key 4 and 5 first, then 1, 2, 3.
int MultiKeyToListPosition(int key);
int MultiListPositionToKey(int position);

// Texts of the direction codes 0, 1, 2.
std::string RichtungName(int code);
