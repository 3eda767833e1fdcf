/*
 * Moves the chart display settings between two INI files and plain structs; the mode set on the
 * INI object decides whether values are read, written or reset to defaults, so one list of keys
 * serves all three. ExchangePlanetColours comes first because it can fill the planet table, whose
 * point names serve as keys for colours and element weights; ExchangeDisplaySettings then uses
 * that table for the chart selections. The current section is state kept in the INI object, so
 * each helper that exchanges keys sets it before its first key. Several fields have two keys,
 * which makes the order of the helpers matter.
 */
#include "core/display_settings.h"

#include "core/color_value.h"
#include "core/settings_exchange.h"
#include "core/text_services.h"

#include <algorithm>
#include <cmath>

// Codes 1..13 need no search because their positions are fixed. The others are searched in the
// configurable part: with the default table code 19 is found at position 17. The result 0 is also
// a valid index, the one of code 0, so a caller must test for it before using it as a hit.
int TPlanetTable::PositionOf(PointCode code) const
{
  if (code >= 1 && code <= 13) return code;
  for (int p = 14; p < kPlanetTableSize; ++p)
    if (Codes[p] == code) return p;
  return 0;
}

// Folds the layout numbers onto ten storage slots. Layouts 8 and 14 share slot 7, and a number
// without a case, such as 1 or 5, uses slot 0, so the result can index the per-layout arrays
// unchecked.
int GetLayoutSettingsIndex(int layout)
{
  switch (layout) {
  case 2: return 1;
  case 3: return 2;
  case 4: return 5;
  case 6: return 4;
  case 7: return 6;
  case 8:
  case 14: return 7;
  case 9: return 3;
  case 10: return 8;
  case 11: return 9;
  default: return 0;
  }
}

double HarmonicOfLayout(const TDisplaySettings& settings, int layout)
{
  constexpr int kHarmonic = 4, kHarmonicPair = 11;
  if (layout != kHarmonic && layout != kHarmonicPair) return 1;
  // A settings object that was never exchanged still holds 0 here, so 0 and non-finite values fall
  // back to the neutral factor 1.
  const double h = settings.HarmonicDivisor;
  return h != 0 && std::isfinite(h) ? h : 1;
}

std::string PlanetTableShort(const TPlanetTable& table, int position)
{
  // Positions outside the table give an empty name instead of an access beyond the array.
  if (position < 0 || position >= kPlanetTableSize) return {};
  return PlanetShort(table.Codes[position]);
}

namespace {

// The configurable positions 14..39 by their long names. Each code stands
// at one position only: a later duplicate gives way to the first default
// code that no position uses.
void ExchangePlanetTable(TMyIniFile& grafik, TPlanetTable& table)
{
  grafik.Section = "Planeten";
  // The fixed positions are set again in every mode, writing included, so that PositionOf can rely
  // on them.
  for (int p = 0; p < 14; ++p) table.Codes[p] = static_cast<PointCode>(p);
  for (int p = 14; p < kPlanetTableSize; ++p) {
    std::string def = PlanetName(kDefaultPlanetTable[p]);
    std::string name = grafik.ExchangeString("Faktor" + std::to_string(p),
                                             PlanetName(table.Codes[p]), def, 255);
    // Writing only stores the names; the codes in memory stay as they are.
    if (grafik.Mode == kIniWrite) continue;
    PointCode code = kDefaultPlanetTable[p];
    // The stored name is turned back into a code by comparing it with the names of codes 14..137;
    // the lowest match wins. An unknown name leaves the default code of this position. Starting at
    // 14 keeps the fixed points 1..13 from appearing a second time.
    for (int c = 14; c <= 137; ++c)
      if (PlanetName(static_cast<PointCode>(c)) == name) {
        code = static_cast<PointCode>(c);
        break;
      }
    table.Codes[p] = code;
  }
  if (grafik.Mode == kIniWrite) return;
  // The pool starts with the 26 default codes of the configurable positions and loses each one
  // that is in use. It cannot run short: every code kept removes at most one entry, so at least as
  // many remain as there are cleared positions. If positions 14 and 15 both read as code 14 and
  // the rest are defaults, 15 is cleared, the pool shrinks to code 15, and position 15 receives
  // it.
  std::vector<PointCode> pool(kDefaultPlanetTable.begin() + 14, kDefaultPlanetTable.end());
  for (int p = 14; p < kPlanetTableSize; ++p) {
    PointCode c = table.Codes[p];
    if (c == 0) continue;
    pool.erase(std::remove(pool.begin(), pool.end(), c), pool.end());
    for (int q = p + 1; q < kPlanetTableSize; ++q)
      if (table.Codes[q] == c) table.Codes[q] = 0;
  }
  for (int p = 14; p < kPlanetTableSize; ++p)
    if (table.Codes[p] == 0 && !pool.empty()) {
      table.Codes[p] = pool.front();
      pool.erase(pool.begin());
    }
}

// A weight of the element table, as its dialog takes it; the table adds up
// the weights of every point.
constexpr int32_t kMaxWeight = 2000;

// Red is in the lowest byte, green in the second and blue in the third, so yellow is 0x00FFFF.
constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x008000, kYellow = 0x00FFFF;

void ExchangeElementWeights(TMyIniFile& ini, const TPlanetTable& table, TElementWeights& w)
{
  ini.Section = "Elemente";
  // Pairs of two zeros are not written below. Without erasing the section first, the old key of
  // such a point would survive and bring its former weight back at the next reading.
  if (ini.Mode == kIniWrite) ini.EraseSectionChecked(ini.Section);
  bool absent = false;
  if (ini.Mode != kIniWrite) {
    // Read twice with opposite defaults: only a missing (or unreadable) key
    // gives both defaults back.
    bool first = ini.Mode == kIniRead ? ini.ReadBool(ini.Section, "ZeigePunkteInTkz", true) : true;
    bool second = ini.Mode == kIniRead ? ini.ReadBool(ini.Section, "ZeigePunkteInTkz", false) : false;
    // A stored true gives true twice and a stored false gives false twice, so neither counts as
    // absent. In defaults mode the two constants make this true, which loads the built-in weights
    // below.
    absent = first && !second;
    // The pairs are cleared first because the loop further down passes their current values as
    // defaults. In an existing section a point without a key therefore weighs 0, while the
    // built-in weights apply only when the section counts as absent.
    for (auto& pair : w.Pairs) pair = {0, 0};
    if (absent) {
      static const int32_t kFirst[11] = {21, 21, 8, 8, 10, 4, 4, 2, 2, 2, 4};
      static const int32_t kSecond[13] = {16, 16, 7, 7, 8, 3, 3, 1, 1, 1, 3, 16, 8};
      for (int p = 1; p <= 11; ++p) w.Pairs[p][0] = kFirst[p - 1];
      for (int p = 1; p <= 13; ++p) w.Pairs[p][1] = kSecond[p - 1];
    }
  }
  ini.ExchangeBool("ZeigePunkteInTkz", w.PointsInSigns, true);
  ini.ExchangeBool("ZeigePunkteInHaus", w.PointsInHouses, false);
  ini.ExchangeBool("ZeigeKreuze", w.Crosses, false);
  ini.ExchangeBool("ZeigeElemente", w.Elements, true);
  ini.ExchangeBool("ZeigeQualitäten", w.Qualities, true);
  for (int p = 1; p < kPlanetTableSize; ++p) {
    auto& pair = w.Pairs[p];
    if (ini.Mode == kIniWrite && pair[0] == 0 && pair[1] == 0) continue;
    if (ini.Mode == kIniDefaults) continue;  // the pairs set above are the defaults
    ini.ExchangeIntPair(PlanetName(table.Codes[p]), pair[0], pair[1], pair[0], pair[1], 0, kMaxWeight);
  }
  ini.ExchangeIntPair("HerrVonAC", w.RulerOfAc[0], w.RulerOfAc[1], 7, 5, 0, kMaxWeight);
  ini.ExchangeIntPair("HerrVonSo", w.RulerOfSun[0], w.RulerOfSun[1], 0, 0, 0, kMaxWeight);
  ini.ExchangeIntPair("TkzHerrVonSo", w.SignRulerOfSun[0], w.SignRulerOfSun[1], 7, 5, 0, kMaxWeight);
  ini.ExchangeIntPair("HerrVonMC", w.RulerOfMc[0], w.RulerOfMc[1], 0, 0, 0, kMaxWeight);
  struct Share {
    const char* key;
    std::array<int32_t, 4>& v;
  };
  // Share holds references, so the loop works directly on the arrays of the weights although it
  // copies the entries.
  for (Share s : {Share{"AnteilPl", w.SharePluto}, Share{"AnteilUr", w.ShareUranus},
                  Share{"AnteilNe", w.ShareNeptune}}) {
    if (ini.Mode == kIniDefaults) {
      s.v[0] = s.v[1] = 60;
    } else {
      ini.ExchangePercentPairInt(s.key, s.v[0], s.v[1], 60, 60);
    }
    // The complements are not stored but derived again in every mode: a share of 60 gives 40.
    s.v[2] = 100 - s.v[0];
    s.v[3] = 100 - s.v[1];
  }
}

}  // namespace

// The table has to be settled before the colours, because colour and weight keys are the names of
// the codes in it. A point that moves to another position thus keeps its colour. Without
// withPlanetTable the codes passed in by the caller name the keys.
void ExchangePlanetColours(TMyIniFile& grafik, TMyIniFile& mainIni, uint8_t mode,
                           bool withPlanetTable, TPlanetTable& table, TPlanetColours& colours,
                           TElementWeights& weights)
{
  grafik.Mode = mode;
  mainIni.Mode = mode;
  if (withPlanetTable) ExchangePlanetTable(grafik, table);
  grafik.Section = "Farben";
  grafik.ExchangeColor("0Wid", colours.Points[0], 0);
  for (int p = 1; p < kPlanetTableSize; ++p)
    grafik.ExchangeColor(PlanetShort(table.Codes[p]), colours.Points[p],
                         p == 1 ? kRed : p == 2 ? kBlue : 0);
  grafik.ExchangeBool("Herrscherfarben", colours.RulerColours, false);
  ExchangeElementWeights(mainIni, table, weights);
}

namespace {

void ExchangePlanetSets(TMyIniFile& ini, TDisplaySettings& s)
{
  ini.Section = "Planetensätze";
  for (int i = 0; i < 2; ++i) {
    TPlanetSetDefaults& d = s.PlanetSets[i];
    // The keys count from 1 while the array counts from 0, so PlanetSets[0] is stored under names
    // such as "Satz1.HorTyp".
    std::string p = "Satz" + std::to_string(i + 1) + ".";
    ExchangeRange(ini, p + "HorTyp", d.Kind, 0, 255, 10);
    ExchangeRange(ini, p + "KeySonnenbogen", d.SolarArcKey, 1, 2, 1);
    ExchangeRange(ini, p + "KeyPrimaer", d.PrimaryKey, 1, 2, 1);
    ini.ExchangeDouble(p + "KeyGradDir", d.DegreeKey, 1, -kMaxDegreeKey, kMaxDegreeKey);
    ExchangeRange(ini, p + "KeyMondbogen", d.LunarArcKey, 1, 2, 1);
    ExchangeRange(ini, p + "KeyTertiaer", d.TertiaryKey, 1, 6, 1);
    ExchangeRange(ini, p + "KeyMulti", d.MultiKey, 1, 5, 1);
    ExchangeTextMax(ini, p + "GradMulti", d.MultiDegree, "AC", 20);
    ExchangeRange(ini, p + "Richtung", d.Direction, -1, 1, 1);
  }
  ExchangeRange(ini, "FortFutu", s.FortFutu, 0, 2, 0);
}

void ExchangeLayoutValues(TMyIniFile& ini, TDisplaySettings& s)
{
  ini.Section = "Darstellung";
  // Slots 2, 5, 8 and 9, which belong to layouts 3, 4, 10 and 11, have their own defaults. The
  // number in the key is the slot and not the layout: "w0-7" serves layouts 8 and 14.
  static const int32_t kW[10] = {-1, -1, 0, -1, -1, 0, -1, -1, 0, 0};
  static const uint8_t kB[10] = {0, 0, 7, 0, 0, 7, 0, 0, 7, 7};
  for (int i = 0; i < 10; ++i) {
    std::string n = std::to_string(i);
    ExchangeRange(ini, "w0-" + n, s.LayoutW[i], kMinRotationMode, 360, kW[i]);
    ini.ExchangeByte("b0-" + n, s.LayoutB[i], kB[i]);
    ini.ExchangeDouble("PlanSize-" + n, s.SymbolSize[i], 5, kMinSymbolSize, kMaxSymbolSize);
  }
  ExchangeRange(ini, "Opp-Darst", s.OppositionView, 0, 2, 0);
}

// Custom colours are stored without repeats and without gaps: each later
// duplicate becomes white (an empty slot) and the others move to the front.
void CompactCustomColours(TPlanetColours& c)
{
  // White marks an empty slot and is therefore never kept. The first occurrence decides the order:
  // red, white, red, blue becomes red, blue and then white up to the end.
  std::vector<int32_t> kept;
  for (int i = kColourSlotCustom; i < kColourSlotCustom + 16; ++i) {
    int32_t v = c.Slots[i];
    if (v != kColourWhite && std::find(kept.begin(), kept.end(), v) == kept.end()) kept.push_back(v);
  }
  for (int i = 0; i < 16; ++i)
    c.Slots[kColourSlotCustom + i] = i < static_cast<int>(kept.size()) ? kept[i] : kColourWhite;
}

void ExchangeColourSlots(TMyIniFile& ini, TPlanetColours& c)
{
  ini.Section = "Farben";
  static const int32_t kNamed[12] = {0,    0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xFFFF00, kBlue,
                                     kGreen, kRed,   kRed,     kBlue,    kGreen,   kYellow};
  for (int i = 0; i < 12; ++i)
    ini.ExchangeColor(GetStringFromRes(static_cast<uint16_t>(462 + i)),
                      c.Slots[kColourSlotNamed + i], kNamed[i]);
  static const int32_t kSigns[4] = {kRed, kGreen, kYellow, kBlue};
  // The four colours repeat through the signs, so sign 5 gets the default of sign 1, (5 - 1) % 4 =
  // 0.
  for (int sign = 1; sign <= 12; ++sign)
    ini.ExchangeColor(SignAbbrev3(sign), c.Slots[kColourSlotSigns + sign - 1], kSigns[(sign - 1) % 4]);
  // Compacting happens only before writing and changes the slots in memory too, so a custom colour
  // can have another slot number after saving.
  if (ini.Mode == kIniWrite) CompactCustomColours(c);
  for (int i = 0; i < 16; ++i)
    ini.ExchangeColor("Benutzerdefiniert" + std::to_string(i), c.Slots[kColourSlotCustom + i],
                      kColourWhite);
}

// Choices are numbered from 1, so the default 4 stands for "Tage" and 6 for "Minuten".
const char* const kUnits = "Jahre,Monate,Wochen,Tage,Stunden,Minuten,Sekunde";

void ExchangeFunctions(TMyIniFile& ini, TDisplaySettings& s)
{
  ini.Section = "Funktionen";
  // 0, as any value outside, becomes 1.
  ini.ExchangeDouble("TeilerG", s.HarmonicDivisor, 1, 1, kMaxDivisor);
  // Keeps the value of this key, because "Harmonic" in ExchangeOptions later overwrites
  // HarmonicDivisor.
  if (ModeSetsValues(ini)) s.HarmonicDivisorStart = s.HarmonicDivisor;
  ExchangeRange(ini, "HausSystem2", s.HouseSystem2, 0, 24, 0);
  ExchangeRange(ini, "StartHaus-Drehung", s.StartHouseRotation, 1, 12, 1);
  ExchangeRange(ini, "TeilerA", s.DegreeDivisor, 1, kMaxDivisor, 4);
  s.EventUnit = static_cast<uint8_t>(ini.ExchangeChoice("EinheitEreignis", s.EventUnit, 4, kUnits));
  ini.ExchangeDouble("SchrittEreignis", s.EventStep, 1, kMinTimeStep, kMaxTimeStep);
  s.CorrectionUnit =
      static_cast<uint8_t>(ini.ExchangeChoice("EinheitKorrektur", s.CorrectionUnit, 6, kUnits));
  ini.ExchangeDouble("SchrittKorrektur", s.CorrectionStep, 4, kMinTimeStep, kMaxTimeStep);
  ini.ExchangeByte("flagsHorAspekte", s.AspectFlags, 72);
  // The setting counts from 0 and the choice from 1, hence the shift by one both ways; the lower
  // bound keeps a result of 0 from becoming -1.
  int32_t ruler = ini.ExchangeChoice("Herrschersystem", s.RulerSystem + 1, 1, "modern,traditionell");
  if (ModeSetsValues(ini)) s.RulerSystem = std::max(ruler - 1, 0);
  ini.ExchangeByte("flagsHorPunktAspekt", s.PointAspectFlags, 72);
  ini.ExchangeByte("flagsHorHalbsummen", s.MidpointFlags, 72);
  s.RhythmUnit = static_cast<uint8_t>(ini.ExchangeChoice("EinheitRhythmus", s.RhythmUnit, 1, kUnits));
  ini.ExchangeDouble("RhythmusZahl", s.RhythmNumber, 7, 0.1, kMaxRhythmUnits);
  ExchangeRange(ini, "vorzRhythmus", s.RhythmSign, -1, 1, 1);
}

void ExchangeOptions(TMyIniFile& ini, TDisplaySettings& s, const TDisplayHooks& hooks)
{
  ini.Section = "Optionen";
  ini.ExchangeOrdinal<uint8_t>("Darstellung", s.Layout, 14, 1, 1);
  // The hook runs in every mode, writing included. An empty one is skipped, since calling an empty
  // std::function throws.
  if (hooks.SetCurrentLayout) hooks.SetCurrentLayout(s.Layout);
  ini.ExchangeOrdinal<uint8_t>("Funktion", s.Function, 5, 0, 0);
  ini.ExchangeOrdinal<uint8_t>("Methode", s.Method, 6, 0, 2);
  ini.ExchangeWord("Spalten", s.Columns, 0);
  ini.ExchangeBool("Heliozentrisch", s.Heliocentric, false);
  ini.ExchangeBool("Rx-Anzeigen", s.ShowRetrograde, false);
  ini.ExchangeBool("SaveDerived", s.SaveDerived, false);
  ini.ExchangeBool("AC/MC-Zeichnen", s.DrawAcMc, true);
  // Second keys of the two divisors of "Funktionen": on reading these win.
  ExchangeRange(ini, "XXGradTeiler", s.DegreeDivisor, 1, kMaxDivisor, 1);
  // Both keys of a divisor are written from the same field, so they agree after saving.
  ini.ExchangeDouble("Harmonic", s.HarmonicDivisor, 1, 1, kMaxDivisor);
  ExchangeRange(ini, "Rhythmus-Startzyklus", s.RhythmStartCycle, -kMaxRhythmCycles, kMaxRhythmCycles, 0);
  ini.ExchangeDouble("Rhythmus-Startdatum", s.RhythmStartDate, 0, kFirstJulianDay, kLastJulianDay);
  ExchangeRange(ini, "Rhythmusanzeige", s.RhythmDisplay, 0, 2, 0);
}

void ExchangeChartPoints(TMyIniFile& ini, TDisplaySettings& s)
{
  ini.Section = "PlanetenAnzeige";
  ExchangePlanetSelection(ini, "Horoskop1", s.Chart1Points, "So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra,Ch,Li");
  ExchangePlanetSelection(ini, "Horoskop2", s.Chart2Points,
                          "So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra,AC,MC,Ch,Li");
  ini.ExchangeBool("StundenHerrscher", s.HourRuler, false);
  ini.ExchangeBool("Wochentag-anzeigen", s.ShowWeekday, false);
  ini.ExchangeBool("Zeitzone-anzeigen", s.ShowZone, false);
  ini.ExchangeBool("StandardAspektLinien", s.StandardAspectLines, true);
}

void ReadXorColours(TMyIniFile& ini, TDisplaySettings& s)
{
  // The list is never written, and the other modes leave it untouched. Clearing it before reading
  // keeps a second read from appending the same entries again.
  if (ini.Mode != kIniRead) return;
  static const std::string kPrefix = "LINGRF-XOR-";
  s.XorColours.clear();
  for (const std::string& line : ini.ReadSectionValues("Farben")) {
    // The whole line is upper-cased so that the prefix matches in any spelling; the name kept is
    // upper case as well. "Lingrf-Xor-Axis=255" is stored as "AXIS=255".
    std::string up = NormalizeText(line, kNormUpper);
    if (up.compare(0, kPrefix.size(), kPrefix) == 0) s.XorColours.push_back(up.substr(kPrefix.size()));
  }
}

}  // namespace

void ExchangeDisplaySettings(TMyIniFile& grafik, uint8_t mode, const TPlanetTable& table,
                             TPlanetColours& colours, TDisplaySettings& s,
                             const TDisplayHooks& hooks)
{
  grafik.Mode = mode;
  grafik.Section = "Formeln";
  // Counts the pairs a < b of the points 1..7: 1/2 is number 0, 1/7 is 5, 2/3 is 6 and 6/7 is 20.
  // That is 6+5+4+3+2+1 = 21 pairs, exactly the size of Formulas; widening the range needs a
  // larger array.
  int n = 0;
  for (int a = 1; a <= 7; ++a)
    for (int b = a + 1; b <= 7; ++b, ++n)
      grafik.ExchangeText("Formel" + std::to_string(n), s.Formulas[n],
                          PlanetShort(static_cast<PointCode>(a)) + "/" +
                              PlanetShort(static_cast<PointCode>(b)));
  ExchangePlanetSets(grafik, s);
  ExchangeLayoutValues(grafik, s);
  ExchangeColourSlots(grafik, colours);
  // Must run before ExchangeOptions, whose second divisor keys are meant to win on reading.
  ExchangeFunctions(grafik, s);
  ExchangeOptions(grafik, s, hooks);
  {
    // The chart selections are kept over the positions of this table.
    auto saved = TMyIniFile::PlanetTableShortName;
    TMyIniFile::PlanetTableShortName = [&table](int p) { return PlanetTableShort(table, p); };
    ExchangeChartPoints(grafik, s);
    // The lambda refers to the caller's table, so it must not stay installed after this call, when
    // that table may be gone.
    TMyIniFile::PlanetTableShortName = saved;
  }
  ReadXorColours(grafik, s);
  if (hooks.ExchangeAyanamsas) hooks.ExchangeAyanamsas(mode);
}
