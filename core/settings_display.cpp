/*
 * Ties a display state to a settings object through hooks that exchange it with the ini files.
 * Loading the symbol font, or a planet-colour or display exchange that is not a write, creates the
 * state on first need. Lookups go through one weak pointer, so only the state made last can be
 * found.
 */
#include "core/settings_display.h"

#include "core/data_dirs.h"
#include "core/notice_once.h"
#include "core/parameter.h"

namespace {

// The state lives as long as the settings object: its symbol-font slot owns
// it and points at the map inside it.
std::weak_ptr<TDisplayState> CurrentState;

TDisplayState* Ensure(CParameter& p)
{
  if (TDisplayState* s = DisplayStateOf(p)) return s;
  auto state = std::make_shared<TDisplayState>();
  // This pointer shares ownership of the whole state but holds the map's address, which
  // DisplayStateOf compares.
  p.SymbolFont = std::shared_ptr<void>(state, &state->SymbolFont);
  CurrentState = state;
  return state.get();
}

TPlanetTable TableOf(const CParameter& p)
{
  TPlanetTable t;
  t.Codes = p.PlanetTable;
  return t;
}

}  // namespace

TDisplayState* DisplayStateOf(const CParameter& p)
{
  std::shared_ptr<TDisplayState> s = CurrentState.lock();
  // A live state may belong to another settings object; the address shows whether it is p's.
  return s && p.SymbolFont.get() == &s->SymbolFont ? s.get() : nullptr;
}

CAstroFont* SymbolFontOf(const CParameter& p)
{
  TDisplayState* s = DisplayStateOf(p);
  return s ? &s->SymbolFont : nullptr;
}

const std::vector<uint8_t>* ChartPointSelection(int n)
{
  const CParameter* p = Parameter();
  const TDisplayState* s = p ? DisplayStateOf(*p) : nullptr;
  if (!s) return nullptr;
  // Any n but 0 gives the second selection; the pointer is valid only while the state lives.
  return n == 0 ? &s->Display.Chart1Points : &s->Display.Chart2Points;
}

void InstallDisplaySettingsHooks()
{
  TParameterHooks& h = CParameter::Hooks();
  h.LoadSymbolFont = [](CParameter& p, const std::string& fontIni) {
    TDisplayState* s = Ensure(p);
    s->SymbolFont.GrafikIniPath = DataFilePath(441);
    s->SymbolFont.SymbolFontFilePath = DataFilePath(453);
    s->SymbolFont.LoadSymbolFont(fontIni);
  };
  h.PlanetColours = [](CParameter& p, uint8_t mode) {
    // A write creates no state, so settings without one write nothing here.
    TDisplayState* s = mode == kIniWrite ? DisplayStateOf(p) : Ensure(p);
    if (!s || !p.IniFile) return;
    TPlanetTable table = TableOf(p);
    {
      TMyIniFile grafik(DataFilePath(441), mode);
      ExchangePlanetColours(grafik, *p.IniFile, mode, true, table, s->Colours, s->Weights);
      NoticeSetAside(grafik);
    }
    // The exchange worked on a copy of the codes.
    p.PlanetTable = table.Codes;
  };
  h.DisplaySettings = [](CParameter& p, uint8_t mode) {
    TDisplayState* s = mode == kIniWrite ? DisplayStateOf(p) : Ensure(p);
    if (!s) return;
    TMyIniFile grafik(DataFilePath(441), mode);
    ExchangeDisplaySettings(grafik, mode, TableOf(p), s->Colours, s->Display, {});
    NoticeSetAside(grafik);
    if (mode == kIniRead) p.XorColours = s->Display.XorColours;
  };
  h.AspectColours = [](CParameter& p, uint8_t mode) {
    if (TDisplayState* s = DisplayStateOf(p)) s->SymbolFont.ExchangeAspectColours(mode);
  };
}
