/*
 * Keeps named sidereal offsets, converts them to and from definition text, and computes the offset
 * of a day by rotating the epoch's zero point into that day's ecliptic. On loading, section lines
 * pass through ParseDefinition, one entry is copied into the caller's current object, and repeated
 * names are dropped from the list; saving runs the other way through GetDefinitionText. Each
 * object caches one day and its result. Changing the value or the epoch must empty that cache,
 * which is why both go through setters.
 */
#include "core/ayanamsa.h"

#include "core/astro_math.h"
#include "core/format.h"
#include "core/ini_file.h"
#include "core/julian.h"
#include "core/parse.h"
#include "core/text_services.h"

#include <cmath>

// The figures equal the built-in Standard entry: 23°21'14.4" is 23.354 degrees and 50.22" a year
// is 0.01395. The flag differs, 0 here against 1 there.
void TAyanamsa::SetDefaults()
{
  Name_ = "Standard";
  ValueAtEpoch_ = 23.354;
  Epoch_ = 1901;
  AnnualRate = 0.01395;
  DefaultFlag = 0;
  CacheJD_ = 0;
  CacheValue_ = 0;
}

TAyanamsa TAyanamsa::CreateFromText(const std::string& definition)
{
  TAyanamsa a;
  a.ParseDefinition(definition);
  return a;
}

// Value and epoch go through the setters, so a cached day survives when both are unchanged. Name,
// rate and flag do not enter the computation and need no reset.
void TAyanamsa::Assign(const TAyanamsa& other)
{
  Name_ = other.Name_;
  SetValueAtEpoch(other.ValueAtEpoch_);
  SetEpoch(other.Epoch_);
  AnnualRate = other.AnnualRate;
  DefaultFlag = other.DefaultFlag;
}

void TAyanamsa::SetValueAtEpoch(double degrees)
{
  if (degrees != ValueAtEpoch_) CacheJD_ = 0;
  ValueAtEpoch_ = degrees;
}

void TAyanamsa::SetEpoch(double year)
{
  if (year != Epoch_) CacheJD_ = 0;
  Epoch_ = year;
}

// Stores the name without a validity check; ParseDefinition runs IsValidName before it calls this.
void TAyanamsa::SetName(const std::string& name) { Name_ = NormalizeText(name, 0x0B); }

// An equals sign ends the name in a definition line and a tab separates the columns of
// GetListLine, so neither may occur inside a name.
bool TAyanamsa::IsValidName(const std::string& name)
{
  std::string n = NormalizeText(name, 0x1B);
  return !n.empty() && n.find_first_of("=,\t") == std::string::npos;
}

// Name_ was normalized with another mask when it was stored, so both sides are normalized again
// with the mask that IsValidName uses.
bool TAyanamsa::HasName(const std::string& name) const
{
  return NormalizeText(Name_, 0x1B) == NormalizeText(name, 0x1B);
}

bool TAyanamsa::SameAs(const TAyanamsa* other) const { return other && HasName(other->Name_); }

// Splits at the first '=' and then at the commas. All fields are parsed into locals before the
// first member is set, which is what keeps the entry whole on failure.
bool TAyanamsa::ParseDefinition(const std::string& text)
{
  size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  std::string name = text.substr(0, eq);
  if (!IsValidName(name)) return false;
  std::string rest = text.substr(eq + 1);

  size_t c1 = rest.find(',');
  if (c1 == std::string::npos) return false;
  size_t c2 = rest.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  size_t c3 = rest.find(',', c2 + 1);
  std::string valueText = rest.substr(0, c1);
  std::string epochText = TrimBlanks(rest.substr(c1 + 1, c2 - c1 - 1));
  std::string rateText = rest.substr(c2 + 1, c3 == std::string::npos ? std::string::npos : c3 - c2 - 1);
  // Without a third comma there is no flag text, and that counts as 0, like a text other than "1".
  std::string flagText = c3 == std::string::npos ? "" : NormalizeText(rest.substr(c3 + 1), 0x04);

  int32_t error = 0;
  double value = 0, rate = 0;
  ParseNumberText(valueText, value, error);
  if (error != 0) return false;
  double epoch = ReadFloatText(epochText, error);
  // GetValueAt converts the epoch to an int year, which infinity or NaN would make undefined.
  if (error != 0 || !std::isfinite(epoch)) return false;
  ParseNumberText(rateText, rate, error);
  if (error != 0) return false;

  SetName(name);
  SetValueAtEpoch(value);
  SetEpoch(epoch);
  AnnualRate = rate;
  DefaultFlag = flagText == "1" ? 1 : 0;
  return true;
}

std::string TAyanamsa::GetDefinitionText() const
{
  return GetValueText() + "," + GetEpochText() + "," + GetRateText() + "," +
         (DefaultFlag == 1 ? "1" : "0");
}

std::string TAyanamsa::GetEpochText() const { return FormatFloatDot(0, 0, Epoch_); }
std::string TAyanamsa::GetValueText() const { return FormatDegreesDMS(3, ValueAtEpoch_); }
std::string TAyanamsa::GetRateText() const { return FormatDegreesDMS(3, AnnualRate); }

std::string TAyanamsa::GetListLine() const
{
  return std::string(DefaultFlag == 1 ? ">\t" : "\t") + Name_ + " \t" + GetValueText() + " \t" +
         GetEpochText();
}

double TAyanamsa::GetValueAt(double jd) const
{
  // Day 0 cannot be told from an empty cache, so it is computed again on each call.
  if (CacheJD_ != 0 && jd == CacheJD_) return CacheValue_;
  // Rigorous precession of the ecliptic (Lieske 1977, IAU 1976): rotate the
  // zero point of the epoch's ecliptic into the ecliptic of the day.
  const double year = std::nearbyint(Epoch_);
  // The epoch is 1 January of the rounded year; 1901 gives a T0 of about -0.99.
  const double T0 = JulianCenturies(DateToJD(1, 1, static_cast<int>(year), kCalendarGregorian));
  const double T = JulianCenturies(jd);
  const double t = T - T0;
  // Pi is the longitude of the line where the two ecliptics cross, p the precession in longitude
  // since the epoch and eta the tilt between the planes. The terms are arc seconds, hence the
  // division by 3600.
  const double Pi = 174.876383889 + (3289.4789 * T0 + 0.60622 * T0 * T0) / 3600 +
                    (-(869.8089 + 0.50491 * T0) * t + 0.03536 * t * t) / 3600;
  const double p = ((5029.0966 + 2.22226 * T0 - 0.000042 * T0 * T0) * t +
                    (1.11113 - 0.000042 * T0) * t * t - 0.000006 * t * t * t) / 3600;
  const double eta = ((47.0029 - 0.06603 * T0 + 0.000598 * T0 * T0) * t +
                      (-0.03302 + 0.000598 * T0) * t * t + 0.000060 * t * t * t) / 3600;
  const double rad = M_PI / 180;
  const double A = (Pi + p) * rad, P = Pi * rad, E = eta * rad;
  // On the epoch day t is 0, so p and eta vanish, A equals P and the vector is (1, 0, 0): the
  // longitude is 0 and ValueAtEpoch_ comes back. A century later the longitude has grown by about
  // 1.4 degrees.
  const double x = std::cos(A) * std::cos(P) + std::sin(A) * std::cos(E) * std::sin(P);
  const double y = std::cos(P) * std::sin(A) - std::sin(P) * std::cos(A) * std::cos(E);
  const double z = std::sin(P) * std::sin(E);
  double r = 0, lat = 0, lon = 0;
  CartesianToPolar(x, y, z, r, lat, lon);
  CacheValue_ = Norm360(lon + ValueAtEpoch_);
  CacheJD_ = jd;
  return CacheValue_;
}

std::string TAyanamsa::GetValueTextAt(double jd) const { return FormatDegreesDMS(3, GetValueAt(jd)); }

std::string TAyanamsa::FormatValueAt(uint8_t precision, double jd) const
{
  return FormatDegreesDMS(precision, GetValueAt(jd));
}

std::string FormatDegreesDMS(uint8_t p, double x)
{
  // One hundredth of an arc second and a little more, so that values that
  // were read from such a text give the same text back.
  x += 1.01 / 360000.0;
  // Example with precision 3: 23.354 gives d = 23, m = 21, s = 14 and a rest of 0.4101, so h is
  // 41. Taking off the hundredth added above leaves 40, and dropping its last zero gives
  // 23°21'14.4".
  double d = p == 0 ? std::nearbyint(x) : std::trunc(x);
  double rest = (x - d) * 60;
  double m = p == 1 ? std::nearbyint(rest) : std::trunc(rest);
  rest = (rest - m) * 60;
  double s = p == 2 ? std::nearbyint(rest) : std::trunc(rest);
  rest -= s;
  double h = std::trunc(rest * 100);
  if (h >= 1) h -= 1;
  auto num = [](double v) { return std::to_string(static_cast<long long>(v)); };
  std::string text;
  // Parts that are zero are left out; the marks still tell which part is which.
  if (d != 0) text += num(d) + "°";
  if (m != 0 && p > 0) text += num(m) + "'";
  if (p > 1 && (s != 0 || h != 0)) {
    text += num(s);
    if (p > 2 && h != 0) {
      std::string hh = FormatIntPadded(static_cast<int64_t>(h), 2, false);
      if (hh.size() == 2 && hh[1] == '0') hh.pop_back();
      text += "." + hh;
    }
    text += "\"";
  }
  return text.empty() ? "0" : text;
}

const std::vector<std::string>& BuiltInAyanamsaDefinitions()
{
  static const std::vector<std::string> defs = {
      "Daw Hla Than=22°22,1900,50.25\",0",
      "Raman=21°42',1950,50.33\",0",
      "Bizemont=23°37'9\",1920,50.22\",0",
      "Standard=23°21'14.4\",1901,50.22\",1",
      "Lahiri=23°09'34\",1950,50.22\",0",
      "Krishnamurti=23°03'58\",1950,50.22\",0",
      "Houck=23°04'17\",1950,50.22\",0",
      "Fagan-Bradley=24°02',1950,50.22\",0",
  };
  return defs;
}

namespace {

using AyanamsaList = std::vector<std::unique_ptr<TAyanamsa>>;

// The valid entries of definition lines, in order; the first flagged entry
// keeps its flag, later ones lose it.
AyanamsaList ParseEntries(const std::vector<std::string>& lines, bool& firstLineValid)
{
  AyanamsaList entries;
  bool flagSeen = false;
  firstLineValid = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto a = std::make_unique<TAyanamsa>();
    if (!a->ParseDefinition(lines[i])) continue;
    if (i == 0) firstLineValid = true;
    if (a->DefaultFlag == 1) {
      if (flagSeen) a->DefaultFlag = 0;
      flagSeen = true;
    }
    entries.push_back(std::move(a));
  }
  return entries;
}

std::vector<std::string> SectionLines(TMyIniFile& ini, const std::string& section)
{
  std::vector<std::string> lines;
  for (const std::string& key : ini.ReadSection(section))
    lines.push_back(key + "=" + ini.ReadString(section, key, ""));
  return lines;
}

}  // namespace

void ExchangeAyanamsaList(TMyIniFile& ini, uint8_t mode, const std::string& section,
                          TAyanamsa& current, AyanamsaList* list)
{
  ini.Mode = mode;
  if (mode == kIniWrite) {
    // This test comes before the erase, so a missing list leaves the stored section as it is.
    if (!list) return;
    if (ini.IsWriteBlocked()) {
      ini.EraseSectionChecked(section);  // records the refusal
      return;
    }
    // Erasing first removes entries that are no longer in the list; writing alone would leave
    // their keys behind.
    ini.EraseSection(section);
    for (const auto& a : *list)
      if (a) ini.WriteString(section, a->GetName(), a->GetDefinitionText());
    return;
  }
  if (mode != kIniRead) return;

  std::vector<std::string> lines = SectionLines(ini, section);
  bool firstLineValid = false;
  AyanamsaList entries = ParseEntries(lines, firstLineValid);
  if (entries.empty()) {
    lines = BuiltInAyanamsaDefinitions();
    // A read-only file is left alone and the built-in lines are parsed from memory. Otherwise they
    // are written and read back, so the entries follow what the section now holds.
    if (!ini.ReadOnly) {
      ini.EraseSection(section);
      for (const std::string& line : lines) {
        size_t eq = line.find('=');
        ini.WriteString(section, line.substr(0, eq), line.substr(eq + 1));
      }
      lines = SectionLines(ini, section);
    }
    entries = ParseEntries(lines, firstLineValid);
  }

  // The default must be copied before the list is filled, because filling moves the entries out
  // and leaves null pointers.
  bool found = false;
  for (const auto& a : entries)
    if (a->DefaultFlag == 1) {
      current.Assign(*a);
      found = true;
      break;
    }
  if (!found && firstLineValid && !entries.empty()) current.Assign(*entries.front());

  if (!list) return;
  // Destroys the objects the list held, so pointers to them end here. Of entries with the same
  // name the first one stays.
  list->clear();
  for (auto& a : entries) {
    bool seen = false;
    for (const auto& b : *list)
      if (b->SameAs(a.get())) seen = true;
    if (!seen) list->push_back(std::move(a));
  }
}
