#include "core/layout_cache.h"

#include "core/codepage.h"
#include "core/display_settings.h"
#include "core/file_services.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <cmath>

namespace {

TLayoutFactory& Factory()
{
  static TLayoutFactory factory;
  return factory;
}

// Layouts 5 and 6, and 9 and 12, share one string.
constexpr const char* kDefaultHex[kChartLayoutCount] = {
    "01 00 01 c3 ee dc 50 50 00 00 01 ba c3 ad 00 00 01 46 c3 5c 00 01 00 c3 00 05 c3 c8 05 00 c8 cd 0a "
    "00 c3 c8 01 01 c8 cb 05 01 c8 cd 0a 01 06 ef ee c8 c3 71 46",
    "02 01 5d 64 01 c3 ee dc 50 50 00 00 01 c3 ba ad 02 00 01 64 c3 71 00 01 64 c3 00 05 c3 c8 05 00 c8 "
    "cd 0a 00 c3 c8 01 01 c8 cb 05 01 c8 cd 0a 01 06 ef ee c8 c3 7f 64",
    "10 01 be c8 00 00 01 cf d5 e4 02 00 01 0b c8 46 00 01 0b c8 00 00 03 cf 0b 00",
    "10 01 b9 c3 00 00 01 cf d5 e4 02 00 01 0b c8 46 00 01 0b c8 00 04 ca cf 01 00 ca cf 05 00 ca cf 01 "
    "01 ca cf 05 01 04 cf 0b 00 ca",
    "04 00 01 be ec d8 3c 3c 00 00 01 b6 be a7 00 00 01 1e be 00 00 01 00 be 00 04 be c4 05 00 be ca 0a "
    "00 be c4 05 01 be ca 0a 01 04 ec c4 be 1e",
    nullptr,
    "08 01 5d 64 01 c3 ee dc 50 50 00 00 01 c3 ba ad 02 00 01 64 c3 71 00 01 64 c3 00 05 c3 c8 05 00 c8 "
    "cd 0a 00 c3 c8 01 01 c8 cb 05 01 c8 cd 0a 01 06 ef ee c8 c3 7f 64",
    "40 01 4b 50 02 a6 c8 b7 50 50 00 c8 ea d9 50 50 02 00 01 a2 99 8c 02 00 01 50 a4 61 00 01 50 ef 00 "
    "0a a2 a6 05 00 ef ea 05 00 a6 aa 0a 00 e6 ea 0a 00 a2 a6 01 01 ef ea 01 01 a6 a8 05 01 ef ea 05 01 "
    "a6 aa 0a 01 e6 ea 0a 01 08 ef ee ea c8 a6 a2 71 50",
    "80 01 41 46 01 a0 c3 af 50 50 00 00 02 91 9b 87 00 c8 d2 dc 21 00 02 46 9b 00 00 c8 ef 00 20 02 46 "
    "a0 00 c8 ef 20 0a 9b a0 05 00 c8 c3 05 00 a0 a5 0a 00 be c3 0a 00 9b a0 01 01 c8 c3 01 01 a0 a3 05 "
    "01 c3 c0 05 01 a0 a5 0a 01 be c3 0a 01 07 ef ee c8 a0 9b 46 c3",
    "41 01 a6 a9 00 00 02 aa b0 be 02 aa d3 e4 22 00 01 0b aa 00 00 01 0b aa 00 00 04 cd aa 0b 00",
    "41 01 a1 a4 00 00 02 aa b0 be 02 aa d3 e4 22 00 01 0b aa 00 00 01 0b aa 00 04 aa a5 01 00 a5 aa 05 "
    "00 aa a5 01 01 a5 aa 05 01 05 cd aa 0b 00 a5",
    nullptr,
    "20 01 41 46 01 a0 c3 af 50 50 00 01 ef c8 00 03 03 24 02 91 9b 87 00 c8 d2 dc 22 00 01 46 9b 00 00 "
    "01 46 a0 00 0a 9b a0 05 00 c8 c3 05 00 a0 a5 0a 00 be c3 0a 00 9b a0 01 01 c8 c3 01 01 a0 a3 05 01 "
    "c3 c0 05 01 a0 a5 0a 01 be c3 0a 01 07 ef ee c8 a0 9b 46 c3",
    "3f 01 4b 50 01 a6 c8 b6 41 41 00 00 01 a2 99 8c 02 01 c8 ef c4 04 01 50 a4 61 00 01 50 ef 00 08 a2 "
    "a6 05 00 c8 cc 05 00 a6 aa 0a 00 a2 a6 01 01 c8 cc 01 01 a6 a8 05 01 c8 cc 05 01 a6 aa 0a 01 08 ef "
    "ee c8 cc a6 a2 71 50",
};

std::string FromHex(const char* hex)
{
  std::string bytes;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (const char* p = hex; p[0] && p[1]; p += (p[2] == ' ' ? 3 : 2))
    bytes.push_back(static_cast<char>(digit(p[0]) * 16 + digit(p[1])));
  return bytes;
}

// The rings of one horoscope slot.
void AssignSlot(const CHorDarst& d, int slot, TChartLayoutValues& v)
{
  const size_t s = static_cast<size_t>(slot - 1);
  for (auto& row : v.Rings) row[s] = 0;
  int32_t radius = 0;
  for (int e = 1; e <= d.PlanetRingCount; ++e) {
    if (!ServesSlot(d.GetElementValue(lkPlanetRing, e, kLayoutVariantFlags), slot)) continue;
    radius = d.GetPlanetRingValue(e, 3);
    if (radius != 0) {
      v.Rings[0][s] = static_cast<uint8_t>(e);
      break;
    }
  }
  if (v.Rings[0][s] == 0) return;
  bool flag4 = false;
  for (int j = 1; j <= d.HouseRingCount; ++j) {
    if (!ServesSlot(d.GetElementValue(lkHouseRing, j, kLayoutVariantFlags), slot)) continue;
    if (d.GetHouseRingValue(j, 4) & 4) flag4 = true;
    if (v.Rings[1][s] == 0 && d.GetHouseRingValue(j, 1) < radius && radius < d.GetHouseRingValue(j, 2))
      v.Rings[1][s] = static_cast<uint8_t>(j);
  }
  v.Rings[3][s] = flag4 ? 0 : 1;
  for (int k = 1; k <= d.AxisSetCount; ++k) {
    if (!ServesSlot(d.GetElementValue(lkAxisSet, k, kLayoutVariantFlags), slot)) continue;
    if (d.GetAxisSetValue(k, 1) < radius && radius < d.GetAxisSetValue(k, 2)) {
      v.Rings[2][s] = static_cast<uint8_t>(k);
      break;
    }
  }
}

}  // namespace

void SetLayoutFactory(TLayoutFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CHorDarst> CreateLayout() { return Factory() ? Factory()() : nullptr; }

std::string DefaultLayoutBytes(int n)
{
  if (n < 1 || n > kChartLayoutCount) return {};
  if (n == 6) n = 5;
  if (n == 12) n = 9;
  return FromHex(kDefaultHex[n - 1]);
}

std::uint8_t LayoutFamily(int n)
{
  switch (n) {
  case 3:
  case 4: return 2;
  case 6: return 3;
  case 10:
  case 11: return 4;
  default: return 1;
  }
}

bool ServesSlot(std::int32_t flags, int slot)
{
  const bool b20 = (flags & 0x20) != 0, b80 = (flags & 0x80) != 0;
  switch (slot) {
  case 1: return !b20 && !b80;
  case 2: return b20 && !b80;
  case 3: return b80 && !b20;
  default: return false;
  }
}

TChartLayoutValues& ChartLayoutValues()
{
  static TChartLayoutValues values;
  return values;
}

CHorDarst* SelectChartLayout(std::vector<std::unique_ptr<CHorDarst>>& cache,
                             std::unique_ptr<CHorDarst>& harmonic, const TLayoutRequest& r)
{
  const std::string name = Utf8Left(r.Name, 8);
  // Names in the settings and on disk may differ in case (the chooser lists
  // them in capitals).
  const std::string found = FindFileNoCase(r.Folder, name + ".gdf");
  const uint32_t stamp = found.empty() ? 0 : FileDateOf(found);
  CHorDarst* layout = nullptr;
  for (const auto& entry : cache)
    if (entry->Name == name && entry->FileDate == stamp) layout = entry.get();
  if (!layout) {
    std::unique_ptr<CHorDarst> fresh = CreateLayout();
    if (!fresh) return nullptr;
    // Stale entries of the same name stay until they age out.
    if (cache.size() >= static_cast<size_t>(kLayoutCacheLimit)) cache.erase(cache.begin());
    fresh->ReadLayoutFile(r.Folder, name, DefaultLayoutBytes(r.Number));
    fresh->Name = name;
    fresh->FileDate = stamp;
    layout = fresh.get();
    cache.push_back(std::move(fresh));
  }

  TChartLayoutValues& v = ChartLayoutValues();
  v.RingsValid = 1;
  v.SettingsIndex = GetLayoutSettingsIndex(r.Number);
  layout->ScaleLayout(kLayoutTargetRadius, static_cast<int32_t>(std::trunc(r.SymbolSize * 10)));
  v.Family = LayoutFamily(r.Number);

  harmonic.reset();
  if (r.HarmonicDivisor != 1) {
    // A harmonic chart has no houses; the cached layout keeps its rings for
    // the charts that follow.
    harmonic = layout->Clone();
    harmonic->HouseRingCount = 0;
    if (!harmonic->HasFlags(lkAxisSet, 0, 512)) harmonic->AxisSetCount = 0;
    layout = harmonic.get();
  }
  v.PainterFlag1 = 1;
  v.PainterFlag2 = 1;
  for (int slot = 1; slot <= 3; ++slot) AssignSlot(*layout, slot, v);
  return layout;
}

CHorDarst* CParameter::ChartLayout()
{
  TLayoutRequest r;
  r.Folder = Folders[dfGrafikdefinitionen];
  if (const TDisplayState* s = DisplayStateOf(*this)) {
    r.Number = s->Display.Layout;
    r.HarmonicDivisor = HarmonicOfLayout(s->Display, r.Number);
    r.SymbolSize = s->Display.SymbolSize[static_cast<size_t>(GetLayoutSettingsIndex(r.Number))];
  }
  if (r.Number >= 1 && r.Number <= kChartLayoutCount)
    r.Name = Main.Layouts.Files[static_cast<size_t>(r.Number - 1)];
  return SelectChartLayout(LayoutCache, HarmonicLayout, r);
}
