#pragma once
// The map's block "Kartografie" of the settings object: the extra lines
// ("state,title,formula"), the repair of the method, projection and box, the
// preset boxes, the print orientation of maps and the colour slots of the
// map. Without a settings object (tests of single parts) a block of its own
// with the defaults stands in.

#include "core/settings_lists.h"

#include <array>
#include <string>

TCartographySettings& AkgSettings();
// "AkgAusrichtung" of "Seiteneinstellung": 1 portrait, 2 landscape.
int32_t& AkgPrintOrientation();
// "Ausrichtung" of "Seiteneinstellung", which a map print replaces for its job.
int32_t& PrintOrientation();

// ---- extra lines

// 1 on, 0 off, -1 for an entry that starts with anything else.
int ExtraLineStateOf(const std::string& entry);
// The text between the first and the second comma (empty without a second comma).
std::string ExtraLineTitleOf(const std::string& entry);
// Everything after the second comma.
std::string ExtraLineFormulaOf(const std::string& entry);
// The entry with title and formula trimmed and pairs of blanks made single,
// empty when its state is invalid, title or formula is empty, or the formula
// does not compile.
std::string NormalizeExtraLineText(const std::string& entry);

// The same over the list of the settings; outside the list the state is -1
// and the texts are empty.
int ExtraLineState(int index);
std::string ExtraLineTitle(int index);
std::string ExtraLineFormula(int index);
std::string NormalizeExtraLine(int index);
// Normalises every entry and deletes those that come out empty.
void NormalizeExtraLines(TCartographySettings& s);

// ---- method, projection and box

void RepairAkgSettings(TCartographySettings& s);

struct TMapPreset {
  const char* Caption;
  double LonMin, LonMax, LatMin, LatMax;
};
inline constexpr std::array<TMapPreset, 6> kMapPresets = {{
    {"&Weltkarte", -180, 180, -90, 90},
    {"&Europa", -11, 31, 35.5, 71},
    {"&Mitteleuropa", -9, 27, 42, 58},
    {"&Deutschland", 5, 15, 47, 55},
    {"&USA", -123, -67, 21, 55},
    {"&Naher Osten", 17, 69, 14, 46},
}};

// The method captions of the settings dialog and the printed heading.
inline constexpr std::array<const char*, 6> kAkgMethodCaptions = {
    "Konjunktion AC/DC (ohne Breite, ekliptikal)", "Auf-/Untergangs-Linien (mit Breite)",
    "Relokationslinien (eklipt. Abstand vom MC)",  "Geogramm mit Breite(MDMC/MDIC)",
    "Geogramm ohne Breite(MDMC/MDIC)",             "Linien in Geburtsort-Planeten-Richtung"};
// The printed heading of a method 1..6, with the author of methods 2 and 6.
std::string AkgMethodHeading(int method);

// ---- colours of the map (colour slots 43 to 47)

enum : int {
  kAkgColourBackground = 43,
  kAkgColourGlobe = 44,
  kAkgColourWater = 45,
  kAkgColourCountries = 46,
  kAkgColourPlaces = 47,
};
int32_t AkgColour(int slot);
