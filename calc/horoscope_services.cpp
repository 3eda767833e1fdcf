/*
 * Gives horoscopes their settings and outside services through three replaceable globals:
 * settings, environment and kind factory. HoroscopeSettings and HoroscopeEnvironment test their
 * pointer at each call and fall back to a function-local default object while it is null. The base
 * environment passes CreateHoroscope on to the installed factory and HandOverSlot to the global
 * data, and both give null while nothing stands behind them. Separately, a pair of functions
 * converts a direction setting to and from its fixed 48-byte record.
 */
#include "calc/horoscope_services.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"

#include <algorithm>
#include <cstring>

namespace {

// Default codes of the planet table, positions 0..39.
constexpr std::array<PointCode, 40> kDefaultPointTable = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 19, 20, 21,
    22, 23, 24, 27, 28, 70, 59, 60, 68, 69, 29, 30, 31, 32, 33, 34, 35, 36, 18, 17};

const TDefaultHoroscopeSettings& DefaultSettings() {
  static const TDefaultHoroscopeSettings defaults;
  return defaults;
}

const IHoroscopeSettings* g_settings = nullptr;

IHoroscopeEnvironment& DefaultEnvironment() {
  static IHoroscopeEnvironment stand_in;
  return stand_in;
}

IHoroscopeEnvironment* g_environment = nullptr;
THoroscopeFactory g_factory = nullptr;

}  // namespace

TDefaultHoroscopeSettings::TDefaultHoroscopeSettings() {
  PointTable = kDefaultPointTable;
  // Sun to MC.
  for (int p = 1; p <= 13; ++p) Selection[p] = true;
  // Formula n: the n-th pair of the codes 1..7, in the order (1,2) .. (1,7), (2,3) ..
  int n = 0;
  // Starting b at a + 1 gives 6+5+4+3+2+1 = 21 pairs, which exactly fills Formulas; (2,3) is the
  // seventh, at index 6.
  for (int a = 1; a <= 7; ++a)
    for (int b = a + 1; b <= 7; ++b) Formulas[n++] = PlanetShort(a) + "/" + PlanetShort(b);
  Set1.Kind = 10;
  Set2.Kind = 10;
}

PointCode TDefaultHoroscopeSettings::PointAtPosition(int position) const {
  return position >= 0 && position < 40 ? PointTable[position] : 0;
}

bool TDefaultHoroscopeSettings::DefaultPointSelected(int position) const {
  return position >= 0 && position < 40 && Selection[position];
}

// Code 71 reads index 0, the pair (1,2), and 91 reads index 20, the pair (6,7); other codes give
// an empty text.
std::string TDefaultHoroscopeSettings::FormulaText(PointCode code) const {
  return code >= 71 && code <= 91 ? Formulas[code - 71] : std::string();
}

// Installing null brings the defaults back at the next call, but a reference kept from an earlier
// call still points to the former object.
const IHoroscopeSettings& HoroscopeSettings() { return g_settings ? *g_settings : DefaultSettings(); }

void SetHoroscopeSettings(const IHoroscopeSettings* settings) { g_settings = settings; }

IHoroscopeEnvironment& HoroscopeEnvironment() { return g_environment ? *g_environment : DefaultEnvironment(); }

void SetHoroscopeEnvironment(IHoroscopeEnvironment* environment) { g_environment = environment; }

THorComputationCounters& HoroscopeComputationCounters() {
  static THorComputationCounters counters;
  return counters;
}

// Shifting fixes the byte order whatever the machine: kind 10 becomes 0A 00 00 00. Bytes 6 and 7
// are not written and stay zero from the initialiser.
TDirectionRecordBytes PackDirectionSetting(const TDirectionSetting& setting) {
  TDirectionRecordBytes bytes{};
  const auto kind = static_cast<std::uint32_t>(setting.Kind);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(kind >> (8 * i));
  bytes[4] = setting.KeySolarArc;
  bytes[5] = setting.KeyPrimary;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &setting.DegreesPerYear, 8);
  for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  bytes[16] = static_cast<std::uint8_t>(setting.Direction);
  bytes[17] = setting.KeyLunarArc;
  bytes[18] = setting.KeyTertiary;
  bytes[19] = setting.MultiVariant;
  // The text starts at byte 21 and 21 + 27 = 48, so a longer formula is cut to fit the record.
  const std::size_t length = std::min<std::size_t>(setting.MultiFormula.size(), 27);
  bytes[20] = static_cast<std::uint8_t>(length);
  std::memcpy(bytes.data() + 21, setting.MultiFormula.data(), length);
  return bytes;
}

TDirectionSetting UnpackDirectionSetting(const TDirectionRecordBytes& bytes) {
  TDirectionSetting setting;
  std::uint32_t kind = 0;
  for (int i = 0; i < 4; ++i) kind |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  setting.Kind = static_cast<std::int32_t>(kind);
  setting.KeySolarArc = bytes[4];
  setting.KeyPrimary = bytes[5];
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(bytes[8 + i]) << (8 * i);
  std::memcpy(&setting.DegreesPerYear, &bits, 8);
  setting.Direction = static_cast<std::int8_t>(bytes[16]);
  setting.KeyLunarArc = bytes[17];
  setting.KeyTertiary = bytes[18];
  setting.MultiVariant = bytes[19];
  // A stored length byte can hold up to 255; the cap keeps the read inside the 48 bytes.
  const std::size_t length = std::min<std::size_t>(bytes[20], 27);
  setting.MultiFormula.assign(reinterpret_cast<const char*>(bytes.data() + 21), length);
  return setting;
}

std::unique_ptr<THorBasis> IHoroscopeEnvironment::CreateHoroscope(int kind) {
  return g_factory != nullptr ? g_factory(kind) : nullptr;
}

void SetHoroscopeFactory(THoroscopeFactory factory) { g_factory = factory; }

THorBasis* IHoroscopeEnvironment::HandOverSlot(int slot) {
  const TGlobalData* data = GlobalData();
  return data != nullptr ? data->Get(slot) : nullptr;
}
