#pragma once
// Connects the display settings of GRAFIK.INI, the planet colours with the
// element weights, and the symbol-font map to the settings object, through
// the settings object's hooks.

#include "core/astro_font.h"
#include "core/display_settings.h"

class CParameter;

struct TDisplayState {
  TPlanetColours Colours;
  TElementWeights Weights;
  TDisplaySettings Display;
  CAstroFont SymbolFont;
};

// Fills the hooks of CParameter; call once at start, before the settings
// object is loaded.
void InstallDisplaySettingsHooks();
// The display state and symbol-font map of a loaded settings object; null
// before it is loaded.
TDisplayState* DisplayStateOf(const CParameter& p);
CAstroFont* SymbolFontOf(const CParameter& p);
// The charts' point selections "Horoskop1" (n = 0, the inner horoscope) and
// "Horoskop2" (n = 1, the outer one) of the settings object, which the
// details and pair windows show as well; null while no settings are loaded.
const std::vector<uint8_t>* ChartPointSelection(int n);
