/*
 * Supplies the calculation kinds with display names, the properties that say which key and
 * direction inputs apply, and the texts of their key lists. A TBerechnungsProp derives its flags
 * once, in the constructor, and its methods then answer from the kind and those flags. Two small
 * functions convert between a Multi key and its place in the list filled here.
 */
#include "calc/calculation_kinds.h"

#include "core/format.h"

namespace {

// Indexed by the kind code, so the order must follow the codes; moving an entry renames a kind.
const char* const kNames[kCalculationKindCount] = {
    "Transit",        "Sekundär", "Sonnenbogen", "Mondbogen",          "Grad-Direktion",
    "Tertiär",        "Primär-Kühr", "Solar",     "Lunar",              "Multi",
    "Kepler",         "Naibod",   "Lichterachsenbogen", "Paarspeicher A", "Paarspeicher B",
    "Combin",         "Primär-Regiomontan", "Primär-Placidus", "Primär-Campanus", "Primär-Alcabitius",
};

bool IsPrimary(uint8_t kind) { return kind == bkPrimaryKuehr || (kind >= 16 && kind <= 19); }

}  // namespace

void GetBerechnungsName(uint8_t kind, std::string& name)
{
  kind &= 0x7F;
  if (kind < kCalculationKindCount) name = kNames[kind];
}

std::string BerechnungsName(uint8_t kind)
{
  std::string name;
  GetBerechnungsName(kind, name);
  return name;
}

TBerechnungsProp::TBerechnungsProp(uint8_t kind) : Typ(kind)
{
  HasGradKey = kind == bkDegree || kind == bkMulti || kind == bkNaibod || kind == bkLightAxis;
  HasFixedKey = kind == bkNaibod || kind == bkLightAxis;
  if (kind == bkNaibod) FixedKey = 0.98556;
  if (kind == bkLightAxis) FixedKey = 7.083333333;
  HasKeyList = kind == bkSolarArc || kind == bkLunarArc || kind == bkTertiary || kind == bkMulti || IsPrimary(kind);
  HasRichtung = kind <= 6 || (kind >= 9 && kind <= 12) || (kind >= 16 && kind <= 19);
}

std::string TBerechnungsProp::GetKeyText(const std::string& multiText, double gradKey) const
{
  // Multi has HasGradKey set as well, so it must be tested first or its free text would never
  // appear.
  if (Typ == bkMulti) return multiText;
  if (HasGradKey) return FormatDegrees(2, gradKey);
  return {};
}

void TBerechnungsProp::FillKeyList(std::vector<std::string>& list) const
{
  switch (Typ) {
  case bkSolarArc:
    list.insert(list.end(), {"sekundär", "Radix-Sonne"});
    break;
  case bkLunarArc:
    list.insert(list.end(), {"sekundär", "Radix-Mond"});
    break;
  case bkTertiary:
    list.insert(list.end(), {"Tertiär 1 (1M=1T)", "Tertiär 2 (1J=1M)", "TD2 (1M=2T)", "TD4 (1M=4T)", "TD12 (1M=12T)",
                             "TD24 (1M=24T)"});
    break;
  case bkMulti:
    // This order must agree with MultiKeyToListPosition: key 4 at position 0, key 5 at 1, then
    // keys 1 to 3.
    list.insert(list.end(), {"O:Multi 0 Ost", "W:Multi 0 West", "1:Multi 1", "2:Multi 2", "3:Multi 3"});
    break;
  default:
    if (IsPrimary(Typ)) list.insert(list.end(), {"naibod", "1 Grad pro Jahr"});
  }
}

// For keys 1 to 5: key 4 gives 5 % 5 = 0, key 1 gives 2.
int MultiKeyToListPosition(int key) { return (key + 1) % 5; }

// The inverse for positions 0 to 4: position 0 gives 3 % 5 + 1 = 4.
int MultiListPositionToKey(int position) { return ((position + 3) % 5) + 1; }

std::string RichtungName(int code)
{
  static const char* const names[] = {"vorwärts", "rückwärts", "vor- u. rückwärts"};
  return code >= 0 && code <= 2 ? names[code] : "";
}
