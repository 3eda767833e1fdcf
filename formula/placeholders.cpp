/*
 * Replaces placeholders between "<" and ">" in one pass from left to right. An entry function
 * stores the mode and, except for previews, the horoscopes in the module state; the loop then cuts
 * out each candidate, has it parsed into key, number, format and horoscope suffix, and lets the
 * resolver look it up. A lookup ends in text, in empty text that removes the placeholder, or in
 * none, which leaves it as written. Keys are tried in a fixed order with the settings last, so a
 * setting cannot replace a built-in key.
 */
#include "formula/placeholders.h"

#include <algorithm>
#include <array>
#include <optional>

#include "calc/aspects.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "formula/formel.h"
#include "formula/formula_entry.h"

int32_t CurrentPrintPage = 0;

namespace {

enum class TMode { Normal, Interpretation, Formula, Sample };

// Mode and horoscopes belong to the last call and are overwritten by the next; the pointers are
// borrowed and not freed here. Dates stays until another source is set.
struct TState {
  std::array<THorBasis0*, 4> Horoscopes{};
  TMode Mode = TMode::Normal;
  TInterpretationDateText Dates;
};

TState& State()
{
  static TState state;
  return state;
}

// Julian day 0h UT of 1 January 1984, the date of the previews.
constexpr double kSampleJulianDay = 2445700.5;
// A quarter past twelve, in decimal hours.
constexpr double kSampleHours = 12.25;
// Glyph codes of the markup renderer.
constexpr char kGlyphSign = 24;
constexpr char kGlyphAspect = 25;
constexpr char kGlyphPoint = 26;
constexpr char kStyleCode = 21;
constexpr char kFieldCode = 20;

// The parsed placeholder.
struct TKey {
  std::string Key;
  // The number in brackets, the index of the item in braces, or the cell to read when Memory is
  // set.
  int Number = 0;
  bool Memory = false;
  bool Braces = false;
  bool Error = false;
  // Without a colon both format numbers stay 0, while a colon with nothing behind it sets F2 to 1,
  // so "<Zod(7)>" and "<Zod(7):>" differ.
  int F1 = 0;
  int F2 = 0;
  // Index into TState::Horoscopes: 0 without a suffix, 1 to 3 for A, B and C.
  int Horoscope = 0;
};

// Accepts 0 to 512 and refuses an empty text. The value may be overwritten on failure too, so a
// caller has to give up or reset it.
bool ReadNumber(const std::string& text, int& value)
{
  int32_t error = 0;
  value = StrToIntRange(text, 0, 512, error);
  return error == 0 && !text.empty();
}

// Reads the format numbers; false for a malformed format.
bool ReadFormat(std::string format, TKey& k)
{
  format = Utf8Left(format, 20);
  std::string read;
  for (char c : format)
    if (c != ' ') read.push_back(c);
  // The added colon makes the search below succeed for each input. "5:2" becomes "5:2:" and gives
  // 5 and 2; "5" becomes "5:" with an empty rest and gives F2 = 0; "5:" becomes "5::" and gives F2
  // = 1.
  read.push_back(':');
  const size_t colon = read.find(':');
  const std::string first = read.substr(0, colon);
  if (first.empty()) {
    // With no first number the rest of the format is not read.
    k.F1 = 0;
    k.F2 = 1;
    return true;
  }
  if (!ReadNumber(first, k.F1)) return false;
  const std::string rest = read.substr(colon + 1);
  if (rest.empty()) {
    k.F2 = 0;
  } else if (rest[0] == ':') {
    k.F2 = 1;
  } else if (!ReadNumber(rest.substr(0, rest.find(':')), k.F2)) {
    return false;
  }
  return true;
}

// Parses the text between "<" and ">"; false when the placeholder stays.
bool ParseKey(std::string key, TMode mode, TKey& k)
{
  // Braces are cut out before the key is normalised, so the item reaches the tokenizer with its
  // own case and blanks, and a colon or bracket inside it is not taken for part of the key.
  const size_t openBrace = key.find('{');
  const size_t closeBrace = openBrace == std::string::npos ? std::string::npos : key.find('}', openBrace + 1);
  if (closeBrace != std::string::npos) {
    const std::string item = key.substr(openBrace + 1, closeBrace - openBrace - 1);
    key.erase(openBrace, closeBrace - openBrace + 1);
    k.Braces = true;
    // In formula mode the item is skipped and Number stays 0, which Item() refuses, so "<Pl{So}>"
    // remains in the text.
    if (mode != TMode::Formula) {
      int kind = 0;
      int index = 0;
      int error = 0;
      std::string display;
      try {
        GetFormelDisplayText(item, kind, index, error, display);
      } catch (const EFormelError&) {
        // An item no name matches: the placeholder stays as written.
        return false;
      }
      k.Number = kind != 0 ? index : 0;
      k.Error = error != 0 && kind != 0;
    }
  }
  // From here on "Datum [3]" and "DATUM[3]" are the same key.
  key = NormalizeText(key, kNormRemoveBlanks | kNormUpper);
  if (!k.Braces) {
    // Square brackets are looked for first; round ones count only when there is no proper square
    // pair.
    size_t open = key.find('[');
    size_t close = key.find(']');
    if (open != std::string::npos && close != std::string::npos && open < close) {
      k.Memory = true;
    } else {
      open = key.find('(');
      close = key.find(')');
    }
    if (open != std::string::npos && close != std::string::npos && open < close) {
      // A number that cannot be read counts as 0, and the brackets go either way: "TKZ(7)" leaves
      // the key "TKZ" and the number 7.
      if (!ReadNumber(key.substr(open + 1, close - open - 1), k.Number)) k.Number = 0;
      key.erase(open, close - open + 1);
    }
  }
  const size_t colon = key.find(':');
  if (colon != std::string::npos) {
    const std::string format = Utf8Left(key.substr(colon + 1), 30);
    key.erase(colon, 1 + format.size());
    if (!ReadFormat(format, k)) return false;
  }
  // Runs after the format is cut off, so the suffix stands before the colon: "NAME.A:1" has become
  // "NAME.A" here. Another letter behind the dot is dropped as well and selects the first
  // horoscope.
  if (key.size() > 2 && key[key.size() - 2] == '.') {
    const char letter = key.back();
    k.Horoscope = letter == 'A' ? 1 : letter == 'B' ? 2 : letter == 'C' ? 3 : 0;
    key.resize(key.size() - 2);
  }
  k.Key = key;
  return true;
}

// Turns the first format number into a layout number of the date functions; 0 and unlisted numbers
// give layout 4.
int HoroscopeDateLayout(int f1)
{
  switch (f1) {
    case 1: return 3;
    case 2: return 7;
    case 4: return 6;
    default: return 4;
  }
}

int InterpretationDateLayout(int f1) { return f1 == 1 ? 3 : f1 == 2 ? 7 : 4; }

std::string JulianDayDate(int f1, double jd) { return Utf8Left(DatumStr(static_cast<uint16_t>(HoroscopeDateLayout(f1)), jd), 20); }

std::string TimeText(int f1, double hours)
{
  // 0 gives precision 2, 1 gives 1 and 2 gives 0; larger numbers fall back to 2 instead of going
  // negative.
  const int precision = f1 <= 2 ? 2 - f1 : 2;
  return Utf8Left(FormatAngle(static_cast<uint8_t>(precision), 0x0822, hours), 20);
}

// Callers have to handle null: numbers then read as 0, texts are empty, and a glyph taken from a
// memory cell stays unresolved.
CFormel* Shared() { return SharedFormelExists() ? &SharedFormel() : nullptr; }

// The value of a settings placeholder; none when it is missing or empty.
std::optional<std::string> SettingsValue(const std::string& key)
{
  const CParameter* p = Parameter();
  if (p == nullptr) return std::nullopt;
  for (const std::string& line : p->ChartPlaceholders) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (NormalizeText(line.substr(0, eq), kNormRemoveBlanks | kNormUpper) != key) continue;
    const std::string value = line.substr(eq + 1);
    // The first line with the key decides. An empty value leaves the placeholder in the text,
    // whereas the value "<>" removes it.
    if (value.empty()) return std::nullopt;
    if (value == "<>") return std::string();
    return value;
  }
  return std::nullopt;
}

class TResolver {
 public:
  TResolver(const TKey& k, const TState& s) : K_(k), S_(s) {}
  // The result; none when the placeholder stays.
  std::optional<std::string> Resolve();

 private:
  THorBasis0* Selected() const { return S_.Horoscopes[static_cast<size_t>(K_.Horoscope)]; }
  bool Sample() const { return S_.Mode == TMode::Sample; }
  double NumericValue(bool count) const
  {
    if (K_.Braces) return 0;
    if (K_.Memory) {
      CFormel* f = Shared();
      if (f == nullptr) return 0;
      // NUM asks for attribute 1 of the cell, the same one ItemIndex() uses; the other numeric
      // keys take the cell's value.
      return count ? f->Memory().GetAttribute(K_.Number, 1) : f->Memory().GetValue(K_.Number);
    }
    return K_.Number;
  }
  std::optional<int> ItemIndex() const
  {
    if (!K_.Memory) return K_.Number;
    CFormel* f = Shared();
    if (f == nullptr) return std::nullopt;
    return f->Memory().GetAttribute(K_.Number, 1);
  }
  std::optional<std::string> Item(char glyph, int count, std::string (*shortName)(int), std::string (*longName)(int));
  std::optional<std::string> HoroscopeKey(const std::string& key);

  // Only references are held, so the key and the state must outlive the resolver.
  const TKey& K_;
  const TState& S_;
};

std::string PointShortOf(int i) { return PlanetShort(static_cast<PointCode>(i)); }
std::string PointNameOf(int i) { return PlanetName(static_cast<PointCode>(i)); }

std::optional<std::string> TResolver::Item(char glyph, int count, std::string (*shortName)(int),
                                           std::string (*longName)(int))
{
  // The index can come from a memory cell and is unchecked until here; the range test also keeps
  // it fit for the single byte written below.
  const std::optional<int> index = ItemIndex();
  if (!index || *index < 1 || *index > count) return std::nullopt;
  switch (K_.F1) {
    // Two bytes, the glyph code and the index: "<Tkz(7)>" becomes 24 and 7. Format 1 gives the
    // short name instead, format 2 the long one.
    case 0: return std::string{glyph, static_cast<char>(*index)};
    case 1: return shortName(*index);
    case 2: return longName(*index);
    default: return std::nullopt;
  }
}

std::optional<std::string> TResolver::HoroscopeKey(const std::string& key)
{
  static const std::array<const char*, 15> kKeys = {"NAME", "VORNAME", "NACHNAME", "QUELLE", "NOTIZ",
                                                   "BREITE", "LAENGE", "ORT", "LAND", "AYANAMSA",
                                                   "ZEIT", "JD_GMT", "ZONENZEIT", "ZONE", "DATUM"};
  // None tells Resolve() to go on with its other keys; a key of this list always gets a text, if
  // only an empty one.
  if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) return std::nullopt;
  if (Sample()) {
    if (key == "NAME") return std::string(kSampleFirstName) + " " + kSampleSurname;
    if (key == "VORNAME") return std::string(kSampleFirstName);
    if (key == "NACHNAME") return std::string(kSampleSurname);
    if (key == "QUELLE" || key == "NOTIZ") return std::string(kSampleSource);
    if (key == "ORT" || key == "LAND") return std::string("München");
    if (key == "ZONE") return std::string("MEZ");
    if (key == "ZEIT") return TimeText(K_.F1, kSampleHours);
    if (key == "DATUM") return JulianDayDate(K_.F1, kSampleJulianDay);
    if (key == "AYANAMSA") {
      const CParameter* p = Parameter();
      return p ? p->CurrentAyanamsa.FormatValueAt(static_cast<uint8_t>(K_.F1), kSampleJulianDay) : std::string();
    }
    // Reached by BREITE, LAENGE, JD_GMT and ZONENZEIT, which have no sample value.
    return std::string("*");
  }
  THorBasis0* h = Selected();
  // A missing horoscope gives empty text, so "<Name.C>" vanishes instead of staying.
  if (h == nullptr) return std::string();
  // Names, source and note exist only on THorBasis; for a plain THorBasis0 these keys are empty.
  auto* full = dynamic_cast<THorBasis*>(h);
  const CEphTime& time = h->GetTime();
  if (key == "NAME") return h->DisplayName();
  if (key == "VORNAME") return full ? full->GetVorname() : std::string();
  if (key == "NACHNAME") return full ? full->GetNachname() : std::string();
  if (key == "QUELLE") return full ? full->GetSource() : std::string();
  if (key == "NOTIZ") return full ? full->GetNotiz() : std::string();
  if (key == "BREITE") return FormatAngle(1, 0x1404, h->GetOrt().GetLatitude());
  if (key == "LAENGE") return FormatAngle(1, 0x1403, h->GetOrt().GetLongitude());
  if (key == "ORT") return h->GetOrt().GetName();
  if (key == "LAND") return h->GetOrt().CountryCode;
  if (key == "AYANAMSA") {
    const CParameter* p = Parameter();
    return p ? p->CurrentAyanamsa.FormatValueAt(static_cast<uint8_t>(K_.F1), h->GetDateJulianDay()) : std::string();
  }
  if (key == "ZEIT") return TimeText(K_.F1, time.GetLocalHour());
  if (key == "JD_GMT") return FormatFloatDot(1, 5, time.GetJulianDay());
  if (key == "ZONENZEIT") return FormatAngle(1, 0x9406, time.GetZoneOffset());
  if (key == "ZONE") return time.GetZoneName();
  // Each other key has returned above. A key added to kKeys without its own branch would come out
  // as the date.
  return time.GetDateText(HoroscopeDateLayout(K_.F1));  // DATUM
}

std::optional<std::string> TResolver::Resolve()
{
  const std::string& key = K_.Key;
  if (key == "TAB") return std::string("\t");
  if (key == "#") return std::string("#");
  if (key == "F" || key == "U" || key == "K" || key == "N") return std::string{kStyleCode, key[0]};
  if (key == "PL") return Item(kGlyphPoint, 157, PointShortOf, PointNameOf);
  if (key == "TKZ") return Item(kGlyphSign, 12, SignAbbrev3, SignName);
  if (key == "ASP") return Item(kGlyphAspect, GetAspectCount(), GetAspectAbbrev, GetAspectName);
  const bool numeric = key == "ZOD" || key == "ZOD3" || key == "DEG" || key == "NUM" || key == "DEZ" || key == "DEZK";
  // A faulty item shows this text only for the numeric keys; the glyph keys above have already
  // returned.
  if (numeric && K_.Error) return std::string("#Fehler#");
  if (key == "ZOD" || key == "ZOD3") {
    // The value is brought into one circle first, so "<Zod(400)>" shows the position of 40
    // degrees.
    const std::string text =
        FormatZodiacPos(static_cast<uint8_t>(K_.F1), K_.F2 == 0 ? 1 : 0, Norm360(NumericValue(false)));
    if (text.empty()) return std::nullopt;
    return text;
  }
  if (key == "DEG") return FormatDegrees(static_cast<uint8_t>(K_.F1), NumericValue(false));
  if (key == "NUM") return FormatFloatDot(K_.F1, 0, NumericValue(true));
  if (key == "DEZ" || key == "DEZK") {
    // F2 can be as high as 512, so it is capped at 127 to fit the int8_t parameter.
    std::string text = FormatFloatDot(K_.F1, static_cast<int8_t>(std::min(K_.F2, 127)), NumericValue(false));
    if (key == "DEZK") {
      const size_t dot = text.find('.');
      if (dot != std::string::npos) text[dot] = ',';
    }
    return text;
  }
  if (key == "AYANAMSANAME") {
    const CParameter* p = Parameter();
    return p ? p->CurrentAyanamsa.GetName() : std::string();
  }
  // Must come before HoroscopeKey(), which would answer DATUM with the horoscope's date and ignore
  // the cell. The cell's value is read as a Julian day.
  if (key == "DATUM" && K_.Memory) {
    CFormel* f = Shared();
    if (f == nullptr) return std::string();
    return JulianDayDate(K_.F1, f->Memory().GetValue(K_.Number));
  }
  if (std::optional<std::string> value = HoroscopeKey(key)) return value;
  if (key == "SOLARDATUM") {
    if (Sample()) return JulianDayDate(K_.F1, kSampleJulianDay);
    const TGlobalData* data = GlobalData();
    return data ? data->Time.GetDateText(HoroscopeDateLayout(K_.F1)) : std::string();
  }
  // The current time and date come from the clock in previews too, unlike the sample values above.
  if (key == "AKTZEIT") return TimeText(K_.F1, CurrentTimeHours());
  if (key == "AKTDATUM") return JulianDayDate(K_.F1, TodayJD());
  if (key == "USER" || key == "ADRESS") {
    const CParameter* p = Parameter();
    if (p == nullptr) return std::string();
    return key == "USER" ? p->Main.Page.User : p->Main.Page.Address;
  }
  if (key == "SEITE") {
    // An interpretation text gets a field code in place of a number; the other modes insert the
    // page number at once.
    if (S_.Mode == TMode::Interpretation) return std::string{kFieldCode, 'P'};
    return std::to_string(CurrentPrintPage);
  }
  if (key == "-") return std::string{kFieldCode, '-'};
  if (key == "LINE") return std::string{kFieldCode, 'L'};
  if (key == "TEXT") {
    if (K_.Braces) return std::nullopt;
    CFormel* f = Shared();
    return f ? f->GetTextVariable(K_.Number) : std::string();
  }
  static const std::array<const char*, 4> kDates = {"DATUMANF", "DATUMEND", "DATUMANF1", "DATUMEND1"};
  for (size_t i = 0; i < kDates.size(); ++i) {
    if (key != kDates[i]) continue;
    if (!S_.Dates) return std::string();
    // The position in kDates is the number handed to the date source, so the order of the array is
    // part of that interface.
    return S_.Dates(static_cast<int>(i), InterpretationDateLayout(K_.F1));
  }
  return SettingsValue(key);
}

// Results inserted as they are: an empty one means unresolved.
bool InsertedAsIs(const std::string& key)
{
  // Trimming could damage these results: "<Pl(32)>" ends in the index byte 32, which is a blank.
  return key == "TAB" || key == "PL" || key == "TKZ" || key == "ASP" || key == "ZOD" || key == "ZOD3";
}

void ExpandPlaceholders(std::string& text)
{
  const TState& state = State();
  size_t position = 0;
  for (;;) {
    const size_t open = text.find('<', position);
    if (open == std::string::npos) return;
    // The backslash itself stays in the text.
    if (open > 0 && text[open - 1] == '\\') {
      position = open + 1;
      continue;
    }
    const size_t close = text.find('>', open + 1);
    if (close == std::string::npos) return;
    TKey k;
    std::optional<std::string> result;
    if (ParseKey(text.substr(open + 1, close - open - 1), state.Mode, k)) {
      result = TResolver(k, state).Resolve();
      if (result) {
        const bool asIs = InsertedAsIs(k.Key) || (k.Key == "SEITE" && state.Mode != TMode::Interpretation);
        if (asIs && result->empty()) result.reset();
        else if (!asIs) *result = NormalizeText(*result, kNormTrimRight);
      }
    }
    if (!result) {
      // Only the "<" is skipped, so a placeholder behind a stray one is still found: in "a <b
      // <Tab>" the first try reads "b <Tab" and fails, the second finds "Tab".
      position = open + 1;
      continue;
    }
    text.replace(open, close - open + 1, *result);
    // Goes on behind the inserted text, so results are not expanded again and a setting that
    // contains its own key cannot loop.
    position = open + result->size();
  }
}

std::string ExpandWith(const std::string& text, TMode mode, THorBasis0* first, THorBasis0* second, THorBasis0* third)
{
  TState& state = State();
  // The fourth entry stays null; it is the one suffix ".C" selects.
  state.Horoscopes = {first, second, third, nullptr};
  state.Mode = mode;
  std::string out = text;
  ExpandPlaceholders(out);
  return out;
}

}  // namespace

std::string ExpandHoroscopePlaceholders(const std::string& text, THorBasis0* first, THorBasis0* second,
                                        THorBasis0* third)
{
  return ExpandWith(text, TMode::Normal, first, second, third);
}

std::string ExpandInterpretationPlaceholders(const std::string& text, THorBasis0* first, THorBasis0* second,
                                             THorBasis0* third)
{
  return ExpandWith(text, TMode::Interpretation, first, second, third);
}

std::string ExpandFormulaPlaceholders(const std::string& text, THorBasis0* first, THorBasis0* second,
                                      THorBasis0* third)
{
  return ExpandWith(text, TMode::Formula, first, second, third);
}

std::string ExpandGeneralPlaceholders(const std::string& text)
{
  // Sets the mode alone. The stored horoscopes may be gone by now, so sample mode must return
  // before Selected() is used, as HoroscopeKey() does.
  State().Mode = TMode::Sample;
  std::string out = text;
  ExpandPlaceholders(out);
  return out;
}

void SetInterpretationDateText(TInterpretationDateText source) { State().Dates = std::move(source); }
