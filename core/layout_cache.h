#pragma once
// Choosing the chart layout of the current layout number and keeping the
// layouts read from their files, at most nine, so that each file is read
// once while it is unchanged. Along with the layout the values the chart
// painter needs to place up to three horoscopes on its rings are prepared.

#include "core/chart_layout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kChartLayoutCount = 14;
inline constexpr int kLayoutCacheLimit = 9;
inline constexpr std::int32_t kLayoutTargetRadius = 2400;

// The built-in default of a layout number 1..14 (the bytes the layout reader
// takes what a file lacks from); empty for other numbers.
std::string DefaultLayoutBytes(int layoutNumber);
// 2 for layouts 3 and 4, 3 for 6, 4 for 10 and 11, 1 for all others.
std::uint8_t LayoutFamily(int layoutNumber);
// Whether a ring element with these variant flags serves horoscope slot 1..3
// of a chart: slot 1 without bits 0x20 and 0x80, slot 2 with 0x20 only,
// slot 3 with 0x80 only.
bool ServesSlot(std::int32_t variantFlags, int slot);

// Values prepared for the chart painter. Ring rows: 0 the planet ring of the
// slot, 1 the house ring that contains it, 2 the axis set that contains it,
// 3 a flag that is 1 when no house ring of the slot carries variant flag 4.
struct TChartLayoutValues {
  int SettingsIndex = 0;
  std::uint8_t Family = 1;
  std::array<std::array<std::uint8_t, 3>, 4> Rings{};
  std::uint8_t RingsValid = 0;
  std::uint8_t PainterFlag1 = 0;
  std::uint8_t PainterFlag2 = 0;
};
TChartLayoutValues& ChartLayoutValues();

struct TLayoutRequest {
  int Number = 1;               // 1..14
  std::string Name;             // file base name
  std::string Folder;           // folder of "Grafikdefinitionen", with "/"
  double SymbolSize = 5;        // "PlanSize-" of the layout's settings index
  double HarmonicDivisor = 1;
};

// The layout of a request, from the cache or read into it (the oldest entry
// goes when nine are held). A harmonic chart gets a copy without house rings
// (and without axis sets unless the layout keeps them) in `harmonic`, so the
// cached layout stays whole for the charts after it. Null when no layout
// class is installed.
CHorDarst* SelectChartLayout(std::vector<std::unique_ptr<CHorDarst>>& cache,
                             std::unique_ptr<CHorDarst>& harmonic, const TLayoutRequest& request);
