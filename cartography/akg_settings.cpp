#include "cartography/akg_settings.h"

#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/text_services.h"
#include "formula/formula_entry.h"

#include <cmath>
#include <utility>

namespace {

struct TStandIn {
  TCartographySettings Map;
  int32_t MapOrientation = 2;
  int32_t Orientation = 1;
  TStandIn()
  {
    TMyIniFile ini("", kIniDefaults);
    ExchangeCartographySettings(ini, Map);
  }
};

TStandIn& StandIn()
{
  // Built on first use and kept to the end of the program. Changes made here do not move to the
  // parameter object once that exists, so fetch the reference anew instead of keeping it.
  static TStandIn s;
  return s;
}

std::string Trimmed(const std::string& text)
{
  return NormalizeText(text, kNormTrimLeft | kNormTrimRight | kNormHalveBlanks);
}

}  // namespace

TCartographySettings& AkgSettings()
{
  if (CParameter* p = Parameter()) return p->Main.Cartography;
  return StandIn().Map;
}

int32_t& AkgPrintOrientation()
{
  if (CParameter* p = Parameter()) return p->Main.Page.MapOrientation;
  return StandIn().MapOrientation;
}

int32_t& PrintOrientation()
{
  if (CParameter* p = Parameter()) return p->Main.Page.Orientation;
  return StandIn().Orientation;
}

int ExtraLineStateOf(const std::string& entry)
{
  const std::string s = NormalizeText(entry, kNormTrimLeft);
  if (s.empty()) return -1;
  return s[0] == '1' ? 1 : s[0] == '0' ? 0 : -1;
}

std::string ExtraLineTitleOf(const std::string& entry)
{
  const size_t first = entry.find(',');
  if (first == std::string::npos) return {};
  const size_t second = entry.find(',', first + 1);
  if (second == std::string::npos) return {};
  // In "1,Sun/Moon,a,b" the commas at 1 and 10 give 10 - 1 - 1 = 8 characters, "Sun/Moon"; the
  // formula is then "a,b", since later commas belong to it.
  return entry.substr(first + 1, second - first - 1);
}

std::string ExtraLineFormulaOf(const std::string& entry)
{
  const size_t first = entry.find(',');
  if (first == std::string::npos) return {};
  const size_t second = entry.find(',', first + 1);
  if (second == std::string::npos) return {};
  return entry.substr(second + 1);
}

std::string NormalizeExtraLineText(const std::string& entry)
{
  const int state = ExtraLineStateOf(entry);
  if (state == -1) return {};
  const std::string title = Trimmed(ExtraLineTitleOf(entry));
  const std::string formula = Trimmed(ExtraLineFormulaOf(entry));
  if (title.empty() || formula.empty()) return {};
  if (CheckFormel(formula) != 0) return {};
  // The title holds no comma, as it was cut between two, so the rebuilt entry splits into the same
  // parts again.
  return std::to_string(state) + "," + title + "," + formula;
}

namespace {

// The pointer leads into the settings' own list and holds only until that list changes.
const std::string* Entry(int index)
{
  const auto& lines = AkgSettings().ExtraLines;
  if (index < 0 || index >= static_cast<int>(lines.size())) return nullptr;
  return &lines[static_cast<size_t>(index)];
}

}  // namespace

int ExtraLineState(int index)
{
  const std::string* e = Entry(index);
  return e ? ExtraLineStateOf(*e) : -1;
}

std::string ExtraLineTitle(int index)
{
  const std::string* e = Entry(index);
  return e ? ExtraLineTitleOf(*e) : std::string();
}

std::string ExtraLineFormula(int index)
{
  const std::string* e = Entry(index);
  return e ? ExtraLineFormulaOf(*e) : std::string();
}

std::string NormalizeExtraLine(int index)
{
  const std::string* e = Entry(index);
  return e ? NormalizeExtraLineText(*e) : std::string();
}

void NormalizeExtraLines(TCartographySettings& s)
{
  std::vector<std::string> kept;
  for (const std::string& e : s.ExtraLines)
    if (std::string n = NormalizeExtraLineText(e); !n.empty()) kept.push_back(std::move(n));
  s.ExtraLines = std::move(kept);
}

void RepairAkgSettings(TCartographySettings& s)
{
  if (s.Kind == 0 || s.Kind > 6) s.Kind = 1;
  if (s.Projection > 1) s.Projection = 1;
  if (s.LongitudeMax > 180) s.LongitudeMax = 180;
  // The negated comparison also catches NaN, which the test for too large a value lets through.
  if (!(s.LongitudeMin >= -180)) s.LongitudeMin = -180;
  if (s.LatitudeMax > 90) s.LatitudeMax = 90;
  if (!(s.LatitudeMin >= -90)) s.LatitudeMin = -90;
  // A maximum of -200 becomes -175 and a minimum of -200 becomes -180, which leaves a box 5
  // degrees wide.
  if (!(s.LongitudeMax >= -180)) s.LongitudeMax = -175;
  if (s.LongitudeMin > 180) s.LongitudeMin = 175;
  if (!(s.LatitudeMax >= -90)) s.LatitudeMax = -85;
  if (s.LatitudeMin > 90) s.LatitudeMin = 85;
  // Swapping comes last, on values already in range: 170 to -170 becomes -170 to 170, so the box
  // does not cross the date line.
  if (s.LongitudeMin > s.LongitudeMax) std::swap(s.LongitudeMin, s.LongitudeMax);
  if (s.LatitudeMin > s.LatitudeMax) std::swap(s.LatitudeMin, s.LatitudeMax);
}

std::string AkgMethodHeading(int method)
{
  if (method < 1 || method > 6) method = 1;
  std::string text = kAkgMethodCaptions[static_cast<size_t>(method - 1)];
  if (method == 2) text += " (Methode Lewis)";
  if (method == 6) text += " (Methode Local Space)";
  return text;
}

// Without a parameter object or its display state the fixed colours below apply. With both, slot
// indexes the table directly, so pass one of the kAkgColour values.
int32_t AkgColour(int slot)
{
  if (CParameter* p = Parameter())
    if (const TDisplayState* d = DisplayStateOf(*p)) return d->Colours.Slots[static_cast<size_t>(slot)];
  switch (slot) {
    case kAkgColourBackground: return 0xFFFFFF;
    case kAkgColourGlobe: return 0xF0C080;
    case kAkgColourWater: return 0xF0C080;
    case kAkgColourCountries: return 0x80C0C0;
    case kAkgColourPlaces: return 0x0000FF;
    default: return 0;
  }
}
