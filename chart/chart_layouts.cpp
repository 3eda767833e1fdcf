/*
 * Turns a layout file, or a string of built-in default bytes, into a list of ring elements, scales
 * them and answers questions about them by kind, number and attribute. ReadLayoutFile has
 * ReadElements take file values and default bytes in one fixed order; any fault throws the result
 * away and reads the defaults alone. Copies of the elements as read stay in Read_, from which
 * ScaleLayout starts again each time. The free functions at the end choose a layout number for a
 * display and list the files that fit a layout.
 */
#include "chart/chart_layouts.h"

#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/file_services.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/text_services.h"
#include "core/texts.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// Words of the layout files in the numbered texts.
enum : uint16_t {
  txGlobal = 379,
  txAttribute = 380,
  txLayoutFlags = 381,
  txFontSizeXY = 382,
  txZodiacFlags = 383,
  txLabelKey = 384,
  txAnzMinMax = 385,
  txDegreeFlags = 386,
  txPlanetFlags = 388,
  txStarFlags = 389,
  txHouseFlags = 390,
  txAxisFlags = 391,
  txAbstand = 392,
  txTickFlags = 393,
  txLabelFlags = 394,
  txKreis = 395,
  txAnzahl = 396,
  txStriche = 397,
  txSymbol = 398,
  txFunktionen = 400,
  txPosition = 401,
  txOrientierung = 402,
  txTierKreise = 403,
  txGradKreise = 404,
  txPlanetenSaetze = 405,
  txFixsternKreise = 406,
  txHaeuserSysteme = 407,
  txAchsenSaetze = 408,
  txGradStrichKreise = 409,
  txKreise = 410,
  txBeschriftung = 411,
  txCircleFlags = 418,
  txTextFlags = 419,
  txText = 420,
  txTexte = 421,
};

std::string T(uint16_t n) { return GetStringFromRes(n); }

// Only a to z change; the bytes of umlauts in UTF-8 pass as they are.
std::string UpperAscii(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// What a layout file gives for a key, or the default: the file may be
// missing, and then everything is a default.
class TLayoutReader {
public:
  // Defaults are held as a view, so the string must outlive the reader. Ini may be null.
  TLayoutReader(TMyIniFile* ini, std::string_view defaults) : Ini_(ini), Defaults_(defaults) {}

  // The next default byte; 0 once the string is used up.
  int32_t Next() { return Pos_ < Defaults_.size() ? static_cast<uint8_t>(Defaults_[Pos_++]) : 0; }
  // The next default byte while it applies, else 0.
  int32_t NextIf(bool applies) { return applies ? Next() : 0; }

  void Section(uint16_t text)
  {
    if (Ini_) Ini_->Section = T(text);
  }
  // The range of a measure: radii, pen widths and symbol sizes from 0, text
  // positions either side of the centre; the file's other numbers are small
  // integers or bytes.
  struct TRange {
    int32_t Low, High;
  };
  static constexpr TRange kSizes{0, kLayoutMeasureMax}, kPositions{-kLayoutMeasureMax, kLayoutMeasureMax},
      kSmall{-32768, 32767}, kByte{0, 255};

  // A single number of an element.
  int32_t Small(const std::string& key, int32_t def, TRange range = kSmall)
  {
    // Without a file the default comes back unchecked, so reading built-in bytes can never produce
    // a fault.
    if (!Ini_) return def;
    // SetAside collects the values that were no numbers. Its size before the call tells which
    // entries this key added.
    const size_t before = Ini_->SetAside.size();
    // The widest bounds are passed so that a number out of range arrives here as written and Check
    // can report it.
    const int32_t v = Ini_->ExchangeInteger(key, def, INT32_MIN, INT32_MAX, def);
    Unreadable(before);
    Check(key, v, range);
    return v;
  }
  // A single radius.
  int32_t Radius(const std::string& key, int32_t def) { return Small(key, def, kSizes); }
  // The count of a section, not part of an element: a fault of its own.
  int32_t Count(const std::string& key, int32_t def)
  {
    const int32_t v = Small(key, def, kByte);
    // Moves a fault of the count to Faults at once; left in Noted_, it would be judged with the
    // section's first element.
    Made(true, false);
    // A count such as 70000 is reported and replaced, which also keeps the element loop short.
    return v >= kByte.Low && v <= kByte.High ? v : def;
  }
  void Pair(const std::string& key, int32_t& a, int32_t& b, int32_t defA, int32_t defB, TRange range = kSmall)
  {
    a = defA;
    b = defB;
    if (!Ini_) return;
    const size_t before = Ini_->SetAside.size();
    Ini_->ExchangeIntPair(key, a, b, defA, defB);
    Unreadable(before);
    Check(key, a, range);
    Check(key, b, range);
  }
  // A pair of measures.
  void Measures(const std::string& key, int32_t& a, int32_t& b, int32_t defA, int32_t defB, TRange range = kSizes)
  {
    Pair(key, a, b, defA, defB, range);
  }
  uint16_t Flags(const std::string& key, uint16_t names, int32_t def)
  {
    uint16_t bits = static_cast<uint16_t>(def);
    if (Ini_) Ini_->ExchangeFlags(key, bits, T(names), static_cast<uint16_t>(def));
    return bits;
  }
  std::string Text(const std::string& key, int maxLength)
  {
    return Ini_ ? Ini_->ExchangeString(key, {}, {}, maxLength) : std::string();
  }
  // Whether the element just read is made. A value of an element the file
  // counts that is no number or outside its range is the file's fault, also
  // where it would leave the element out (a radius of -1 beside a pen of 1
  // adds up to nothing); the keys of elements beyond the count are not read
  // as the file's.
  bool Made(bool counted, bool made)
  {
    // To be called once after the last key of each element. Noted_ is emptied in either case, so
    // that no note passes to the next element.
    if (counted) Faults.insert(Faults.end(), Noted_.begin(), Noted_.end());
    Noted_.clear();
    return made;
  }
  void Fault(const std::string& text) { Faults.push_back(text); }

  // The file's faults, one line each, in reading order.
  std::vector<std::string> Faults;

private:
  std::string Where(const std::string& key) const { return key + " im Abschnitt [" + Ini_->Section + "]: "; }
  // Reads the entry again as text, so that the message shows what stands in the file.
  std::string Written(const std::string& key) const { return TrimBlanks(Ini_->ReadString(Ini_->Section, key, "")); }
  void Check(const std::string& key, int32_t v, TRange range)
  {
    if (!Ini_ || (v >= range.Low && v <= range.High)) return;
    const std::string line = Where(key) + Written(key) + " liegt außerhalb von " + std::to_string(range.Low) +
                             " bis " + std::to_string(range.High);
    // Both numbers of a pair share the key and the written text, so two bad ones give the same
    // line; it is noted once.
    if (std::find(Noted_.begin(), Noted_.end(), line) == Noted_.end()) Noted_.push_back(line);
  }
  // A value the settings file could not read as a whole number (text, or
  // beyond 32 bits).
  void Unreadable(size_t before)
  {
    for (size_t i = before; i < Ini_->SetAside.size(); ++i)
      Noted_.push_back(Where(Ini_->SetAside[i].Key) + Ini_->SetAside[i].Written + " ist keine ganze Zahl");
    // Cuts the list back to its old length, so that the next key does not report these entries
    // again.
    Ini_->SetAside.resize(before);
  }

  TMyIniFile* Ini_;
  std::string_view Defaults_;
  size_t Pos_ = 0;
  std::vector<std::string> Noted_;
};

// Sections that stand more than once in a layout file: only the keys of
// their first block would be read.
std::vector<std::string> DoubledSections(const std::string& path)
{
  // The file is read line by line here, apart from the settings class, to see every section
  // heading that stands in it.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> seen, doubled;
  std::string line;
  while (std::getline(in, line)) {
    const std::string t = TrimBlanks(line.substr(0, line.find('\r')));
    if (t.size() < 2 || t.front() != '[') continue;
    // The name starts at index 1, so its length is the bracket's index less one: for "[AB]" that
    // is 3 - 1 = 2. Without a closing bracket the rest of the line is the name.
    const std::string name = TrimBlanks(t.substr(1, t.find(']') == std::string::npos ? std::string::npos : t.find(']') - 1));
    // Headings are compared without regard to ASCII case, but reported as the repeated one is
    // spelt.
    const std::string folded = UpperAscii(name);
    if (std::find(seen.begin(), seen.end(), folded) == seen.end())
      seen.push_back(folded);
    else if (std::find(doubled.begin(), doubled.end(), name) == doubled.end())
      doubled.push_back(name);
  }
  return doubled;
}

// The file of a layout name, whatever the case of its letters; empty when none.
std::string LayoutPath(const std::string& folder, const std::string& name)
{
  if (name.empty()) return {};
  return FindFileNoCase(folder, name + ".gdf");
}

// Reads only the attribute of the global section, without building elements. No file gives 0, and
// faults are not passed on.
uint16_t ReadFlagsOfFile(const std::string& path)
{
  if (path.empty()) return 0;
  TMyIniFile ini(path, kIniRead);
  TLayoutReader r(&ini, {});
  r.Section(txGlobal);
  return r.Flags(T(txAttribute), txLayoutFlags, 0);
}

// Adds in 64 bits, since several radii near the 32-bit limit would overflow. The callers take a
// sum of 0 for an empty element and leave it out.
int64_t Sum(std::initializer_list<int64_t> values)
{
  int64_t s = 0;
  for (int64_t v : values) s += v;
  return s;
}

// A bound of a degree ring is a byte; one outside takes its default.
uint8_t Bound(int32_t value, int32_t def)
{
  if (value >= 0 && value <= 255) return static_cast<uint8_t>(value);
  return static_cast<uint8_t>(std::clamp(def, 0, 255));
}

// Two built-in flag bytes do not mean what the names of their bits say, as
// their charts show. The sidereal layout's outer zodiac ring carries the
// unnamed bit 1 where the ring is the sidereal one (Ayanamsa, 16): read so,
// it shows the signs shifted by the ayanamsa beside the tropical ones
// instead of the same ring twice. The dial's degree ring carries bit 2
// (Egypt) beside Horoskop2, but it marks the dial's divisions (0, 120 and
// 240 at the dial's scale), which the terms would replace; it shows them.
// Layout files name their flags and are read as written.
int32_t BuiltInZodiacFlags(int32_t bits)
{
  return bits & 0x02 ? (bits & ~0x02) | kVariantAyanamsa : bits;
}

int32_t BuiltInDegreeFlags(int32_t bits) { return bits & ~kVariantEgypt; }

// In the default bytes the centre-face bit stands for the sideways one and is exchanged; other
// bits pass unchanged. As with the two functions above, only defaults go through here.
int32_t BuiltInPlanetFlags(int32_t bits)
{
  return bits & kVariantCenterFace ? (bits & ~kVariantCenterFace) | kVariantSideWay : bits;
}

// The ring a label ring names in "Bezug": the kind's section word followed by
// its number, the run of digits at the end. 0 when it names none.
int ReferencedRing(const std::string& value, uint16_t sectionWord)
{
  size_t end = value.size();
  while (end > 0 && value[end - 1] == ' ') --end;
  // The number is the run of digits at the end, after trailing blanks: a value ending in "12"
  // names ring 12, one without digits names none.
  size_t digits = end;
  while (digits > 0 && value[digits - 1] >= '0' && value[digits - 1] <= '9') --digits;
  if (digits == end) return 0;
  std::string head = value.substr(0, digits);
  // For a head of blanks alone the search gives npos, which the minimum turns into erasing it all.
  head.erase(0, std::min(head.size(), head.find_first_not_of(' ')));
  if (UpperAscii(head) != UpperAscii(T(sectionWord))) return 0;
  int number = 0;
  // Held at 100000 so that a long run of digits cannot overflow. No section has that many rings,
  // so the callers' range tests refuse it.
  for (size_t i = digits; i < end; ++i) number = std::min(number * 10 + (value[i] - '0'), 100000);
  return number;
}

}  // namespace

// A deep copy: the elements and their unscaled originals are cloned, so that scaling one layout
// leaves the other as it was.
CGdfLayout::CGdfLayout(const CGdfLayout& other)
    : CHorDarst(other),
      Flags(other.Flags),
      InnerCircleRadius(other.InnerCircleRadius),
      Fault(other.Fault),
      ReadInnerCircle_(other.ReadInnerCircle_),
      Scaled_(other.Scaled_)
{
  for (const auto& e : other.Elements_) Elements_.push_back(e->Clone());
  for (const auto& e : other.Read_) Read_.push_back(e->Clone());
  std::copy(std::begin(other.Counts_), std::end(other.Counts_), Counts_);
}

std::unique_ptr<CHorDarst> CGdfLayout::Clone() const { return std::make_unique<CGdfLayout>(*this); }

void CGdfLayout::Clear()
{
  Elements_.clear();
  Read_.clear();
  std::fill(std::begin(Counts_), std::end(Counts_), 0);
  AxisSetCount = HouseRingCount = PlanetRingCount = 0;
  Flags = 0;
  InnerCircleRadius = ReadInnerCircle_ = 0;
  Fault.clear();
  Scaled_ = false;
  // The cursor is an index into the list just emptied and must not survive it.
  CursorKind_ = CursorCount_ = 0;
  CursorIndex_ = -1;
}

// Three kinds have counters of their own, the others share Counts_, indexed by kind. Kind 0, the
// layout itself, and unknown kinds count 0.
int CGdfLayout::Count(int kind) const
{
  switch (kind) {
  case lkAxisSet: return AxisSetCount;
  case lkHouseRing: return HouseRingCount;
  case lkPlanetRing: return PlanetRingCount;
  default: return kind >= 1 && kind <= 11 ? Counts_[kind] : 0;
  }
}

// The one way into the list while reading: GetElement relies on Count, so counter and list must
// grow together. The kind is read before the pointer is moved away.
void CGdfLayout::Append(std::unique_ptr<CBasisDef> element)
{
  switch (element->Kind) {
  case lkAxisSet: ++AxisSetCount; break;
  case lkHouseRing: ++HouseRingCount; break;
  case lkPlanetRing: ++PlanetRingCount; break;
  default: ++Counts_[element->Kind]; break;
  }
  Elements_.push_back(std::move(element));
}

// Returns true only when a file was found and used. With no file, or a faulty one, the layout is
// still complete, built from the default bytes; Fault tells the two cases apart.
bool CGdfLayout::ReadLayoutFile(const std::string& folder, const std::string& name, const std::string& defaultBytes)
{
  Clear();
  Name = Utf8Left(name, 8);
  const std::string path = LayoutPath(folder, Name);
  FileDate = path.empty() ? 0 : FileDateOf(path);
  std::unique_ptr<TMyIniFile> ini;
  if (!path.empty()) ini = std::make_unique<TMyIniFile>(path, kIniRead);
  std::vector<std::string> faults = ReadElements(ini.get(), defaultBytes);
  if (!path.empty())
    for (const std::string& section : DoubledSections(path))
      faults.push_back("der Abschnitt [" + section + "] steht mehrmals in der Datei; nur sein erster wird gelesen");
  if (!faults.empty()) {
    // A file edited by hand or damaged: it stays as it is, and the chart is
    // drawn after the built-in layout of the number.
    Clear();
    // Needs the list emptied first, as elements are appended. Fault is written only afterwards,
    // because Clear empties it too.
    ReadElements(nullptr, defaultBytes);
    Fault = "Die Grafikdefinition \"" + path + "\" ist fehlerhaft:";
    for (const std::string& f : faults) Fault += "\n" + f;
    Fault += "\nDie Datei wird nicht verwendet; die Grafik folgt der eingebauten Grafikdefinition.";
  }
  // The state before any scaling, taken in the order of the elements; ScaleLayout pairs the two
  // lists by index.
  ReadInnerCircle_ = InnerCircleRadius;
  for (const auto& e : Elements_) Read_.push_back(e->Clone());
  return ini != nullptr && Fault.empty();
}

// Reads every section in the order of the default bytes. Each byte is used by position alone, so
// moving, adding or dropping a read shifts the meaning of all the bytes after it.
std::vector<std::string> CGdfLayout::ReadElements(TMyIniFile* ini, const std::string& defaultBytes)
{
  TLayoutReader r(ini, defaultBytes);

  r.Section(txGlobal);
  Flags = r.Flags(T(txAttribute), txLayoutFlags, r.Next());
  int32_t defA = 0, defB = 0;
  // A byte of 0 means no default function area, and then no radii follow. Otherwise the next two
  // bytes are its radii: 1, 90, 100 gives 90 and 100.
  if (r.Next() != 0) {
    defA = r.Next();
    defB = r.Next();
  }
  {
    auto f = std::make_unique<CFunktionDef>();
    r.Measures(T(txFunktionen), f->A, f->B, defA, defB);
    if (r.Made(true, static_cast<int64_t>(f->A) + f->B != 0)) Append(std::move(f));
  }

  // Each section: its default count, then per element its keys; defaults
  // are consumed for the default elements even where the file has fewer.
  auto section = [&](uint16_t word, auto readElement) {
    r.Section(word);
    const int32_t d = r.Next();
    const int32_t f = r.Count(T(txAnzahl), d);
    // Runs to the larger count. With 3 defaults and 1 in the file, elements 2 and 3 only use up
    // their bytes; with 1 default and 3 in the file, they start from zeros.
    for (int32_t n = 1; n <= std::max(f, d); ++n) readElement(std::to_string(n), n <= d, n <= f);
  };
  const std::string attribute = T(txAttribute), striche = T(txStriche), symbol = T(txSymbol);

  section(txTierKreise, [&](const std::string& n, bool def, bool make) {
    auto e = std::make_unique<CTierkreisDef>();
    // Two bytes are drawn in a declaration, where left comes before right. As two arguments of one
    // call their order would be open in C++, and the radii could change places.
    const int32_t a = r.NextIf(def), b = r.NextIf(def);
    r.Measures(striche + n, e->A, e->B, a, b);
    e->C = r.Radius(symbol + n, r.NextIf(def));
    const int32_t dd = r.NextIf(def), ee = r.NextIf(def);
    r.Measures(T(txFontSizeXY) + n, e->D, e->E, dd, ee);
    e->Flags = r.Flags(attribute + n, txZodiacFlags, BuiltInZodiacFlags(r.NextIf(def)));
    if (r.Made(make, make && Sum({e->A, e->B, e->C, e->D, e->E, e->Flags}) != 0)) Append(std::move(e));
  });
  section(txGradKreise, [&](const std::string& n, bool def, bool make) {
    auto e = std::make_unique<CGradkreisDef>();
    const int32_t a = r.NextIf(def), b = r.NextIf(def);
    r.Measures(striche + n, e->A, e->B, a, b);
    e->C = r.Radius(T(txLabelKey) + n, r.NextIf(def));
    const int32_t lo = r.NextIf(def), hi = r.NextIf(def);
    int32_t x = lo, y = hi;
    r.Pair(T(txAnzMinMax) + n, x, y, lo, hi, TLayoutReader::kByte);
    const uint8_t bx = Bound(x, lo), by = Bound(y, hi);
    // The bounds may be written either way round: 20 and 5 are kept as 5 to 20.
    e->Lower = std::min(bx, by);
    e->Upper = std::max(bx, by);
    e->Flags = r.Flags(attribute + n, txDegreeFlags, BuiltInDegreeFlags(r.NextIf(def)));
    if (r.Made(make, make && Sum({e->A, e->B, e->C, e->Lower, e->Upper, e->Flags}) != 0)) Append(std::move(e));
  });
  section(txPlanetenSaetze, [&](const std::string& n, bool def, bool make) {
    auto e = std::make_unique<CPlanetDef>();
    const int32_t a = r.NextIf(def), b = r.NextIf(def);
    r.Measures(striche + n, e->A, e->B, a, b);
    e->C = r.Radius(symbol + n, r.NextIf(def));
    e->Flags = r.Flags(attribute + n, txPlanetFlags, BuiltInPlanetFlags(r.NextIf(def)));
    if (r.Made(make, make && Sum({e->A, e->B, e->C, e->Flags}) != 0)) Append(std::move(e));
  });
  section(txFixsternKreise, [&](const std::string& n, bool def, bool make) {
    auto e = std::make_unique<CFixDef>();
    const int32_t a = r.NextIf(def), b = r.NextIf(def);
    r.Measures(striche + n, e->A, e->B, a, b);
    // The second label radius has no byte of its own; it defaults to B as just read, so the pair
    // above must come first.
    r.Measures(T(txLabelKey) + n, e->C, e->D, r.NextIf(def), e->B);
    e->Flags = r.Flags(attribute + n, txStarFlags, r.NextIf(def));
    if (r.Made(make, make && Sum({e->A, e->B, e->C, e->D, e->Flags}) != 0)) Append(std::move(e));
  });
  section(txHaeuserSysteme, [&](const std::string& n, bool def, bool make) {
    auto e = std::make_unique<CHausDef>();
    const int32_t a = r.NextIf(def), b = r.NextIf(def);
    r.Measures(striche + n, e->A, e->B, a, b);
    e->C = r.Radius(T(txLabelKey) + n, r.NextIf(def));
    e->Flags = r.Flags(attribute + n, txHouseFlags, r.NextIf(def));
    if (r.Made(make, make && Sum({e->A, e->B, e->C, e->Flags}) != 0)) Append(std::move(e));
  });
  section(txAchsenSaetze, [&](const std::string& n, bool def, bool make) {
    auto e = std::make_unique<CAchsenDef>();
    const int32_t a = r.NextIf(def), b = r.NextIf(def);
    r.Measures(striche + n, e->A, e->B, a, b);
    e->Flags = r.Flags(attribute + n, txAxisFlags, r.NextIf(def));
    if (r.Made(make, make && Sum({e->A, e->B, e->Flags}) != 0)) Append(std::move(e));
  });
  section(txGradStrichKreise, [&](const std::string& n, bool def, bool make) {
    auto e = std::make_unique<CGradStrichDef>();
    const int32_t a = r.NextIf(def), b = r.NextIf(def);
    r.Measures(striche + n, e->A, e->B, a, b);
    e->C = r.Small(T(txAbstand) + n, r.NextIf(def));
    e->Flags = r.Flags(attribute + n, txTickFlags, r.NextIf(def));
    if (r.Made(make, make && Sum({e->A, e->B, e->C, e->Flags}) != 0)) Append(std::move(e));
  });
  section(txKreise, [&](const std::string& n, bool def, bool make) {
    auto e = std::make_unique<CKreisDef>();
    // One default byte per circle, the radius; the pen width defaults to 1. That width keeps the
    // sum above 0, so a counted circle without an entry is still made, with radius 0.
    r.Measures(T(txKreis) + n, e->A, e->B, r.NextIf(def), 1);
    e->Flags = r.Flags(attribute + n, txCircleFlags, 0);
    if (r.Made(make, make && Sum({e->A, e->B, e->Flags}) != 0)) Append(std::move(e));
  });
  // Label rings and texts take no default bytes beyond the count of their section; a missing key
  // gets the fixed values given here.
  section(txBeschriftung, [&](const std::string& n, bool, bool make) {
    auto e = std::make_unique<CBeschriftungDef>();
    e->A = r.Radius(T(txPosition) + n, 0);
    e->D = r.Small(T(txOrientierung) + n, -1);
    e->Flags = r.Flags(attribute + n, txLabelFlags, 0);
    const std::string link = r.Text("Bezug" + n, 40);
    make = r.Made(make, make && Sum({e->A, e->D, e->Flags}) != 0);
    // The ring named gets the number this label ring will have among the
    // label rings made, so a label ring left out moves no link.
    if (make) {
      // The rings named must already exist, so this section has to follow those of the planets and
      // houses. A number beyond the rings made links nothing.
      const int label = Count(lkLabels) + 1;
      if (const int p = ReferencedRing(link, txPlanetenSaetze); p >= 1 && p <= Count(lkPlanetRing))
        static_cast<CPlanetDef*>(GetElement(lkPlanetRing, p))->LabelRing = label;
      else if (const int h = ReferencedRing(link, txHaeuserSysteme); h >= 1 && h <= Count(lkHouseRing))
        static_cast<CHausDef*>(GetElement(lkHouseRing, h))->LabelRing = label;
      Append(std::move(e));
    }
  });
  section(txTexte, [&](const std::string& n, bool, bool make) {
    auto e = std::make_unique<CTextDef>();
    r.Measures(T(txPosition) + n, e->A, e->B, 0, 0, TLayoutReader::kPositions);
    e->Text = r.Text(T(txText) + n, 255);
    e->Flags = r.Flags(attribute + n, txTextFlags, 0);
    if (r.Made(make, make && Sum({e->A, e->B, e->Flags}) != 0)) Append(std::move(e));
  });

  // Takes the last circle if it lies inside the function's first radius, else the first circle,
  // else 0. With a radius of 900, circles 1000 and 400 give 400, 300 and 950 give 300. Circles
  // between first and last are not looked at.
  if (Count(lkCircle) > 0 && Count(lkFunction) > 0) {
    const int32_t f = GetElement(lkFunction, 1)->A;
    const int32_t last = GetCircleRadius(Count(lkCircle)), first = GetCircleRadius(1);
    InnerCircleRadius = last < f ? last : first < f ? first : 0;
  }
  return r.Faults;
}

// Sets name and flags only and leaves the elements as they are. It answers true also when no file
// is found; the flags are then 0.
bool CGdfLayout::ReadLayoutFlags(const std::string& folder, const std::string& name)
{
  Name = name;
  Flags = ReadFlagsOfFile(LayoutPath(folder, name));
  return true;
}

void CGdfLayout::ScaleLayout(int32_t targetRadius, int32_t fontSize)
{
  Size = fontSize;
  // From the second call on, the values as read are put back first. Scaling the scaled radii again
  // would multiply the factors and add up the rounding.
  if (Scaled_) {
    for (size_t i = 0; i < Elements_.size() && i < Read_.size(); ++i) Elements_[i]->Assign(*Read_[i]);
    InnerCircleRadius = ReadInnerCircle_;
  }
  Scaled_ = true;
  int32_t m = 0;
  for (const auto& e : Elements_) m = std::max(m, e->OuterRadius());
  // A second pass, since an element may need more room than its own radius, depending on font and
  // target size. m grows as it goes, so later elements see the larger value.
  for (const auto& e : Elements_) m = std::max(m, e->RequiredRadius(m, fontSize, targetRadius));
  if (m <= 0) return;
  // The outermost radius lands on the target: with m at 250 and a target of 2000 the factor is 8,
  // and an inner circle of 100 becomes 800.
  const double factor = static_cast<double>(targetRadius) / m;
  for (const auto& e : Elements_) e->ScaleRadii(factor);
  // The inner circle comes from the file as well: held at the integer range's edge like the radii.
  const double inner = std::trunc(static_cast<double>(targetRadius) * InnerCircleRadius / m);
  InnerCircleRadius = static_cast<int32_t>(std::clamp(inner, -2147483648.0, 2147483647.0));
}

// Finds the element by its number within its kind, from 1, in a list where kinds may be mixed. The
// last hit is kept as a cursor, so asking for 1, 2, 3 in turn does not start over. The cursor
// changes even in const calls, so two threads must not ask one layout at once.
CBasisDef* CGdfLayout::GetElement(int kind, int number) const
{
  if (kind == 0 && number == 0) return nullptr;
  if (number < 1 || number > Count(kind)) {
    CursorIndex_ = -1;
    return nullptr;
  }
  size_t i = 0;
  int count = 0;
  // Resumes at the last hit, with the count one lower because the loop counts that element again:
  // after number 2 at index 5, a search for 3 starts at index 5 with count 1.
  if (CursorIndex_ >= 0 && CursorKind_ == kind && CursorCount_ <= number) {
    i = static_cast<size_t>(CursorIndex_);
    count = CursorCount_ - 1;
  }
  for (; i < Elements_.size(); ++i) {
    // The count goes up only for elements of the kind asked for, since the first test ends the
    // condition for others.
    if (Elements_[i]->Kind != kind || ++count != number) continue;
    CursorKind_ = kind;
    CursorCount_ = count;
    CursorIndex_ = static_cast<int>(i);
    return Elements_[i].get();
  }
  CursorIndex_ = -1;
  return nullptr;
}

// True only when all bits of the mask are set. Kind 0 asks the layout's own flags, whatever the
// number.
bool CGdfLayout::HasFlags(int kind, int number, int32_t mask) const
{
  if (kind == 0) return (static_cast<int32_t>(Flags) & mask) == mask;
  const CBasisDef* e = GetElement(kind, number);
  return e && (static_cast<int32_t>(e->Flags) & mask) == mask;
}

// Answers -1 when the element is missing or has no such attribute. An orientation can itself be
// -1, its default, so there the answer alone does not show whether the ring exists.
int32_t CGdfLayout::GetElementValue(int kind, int number, int attribute) const
{
  const CBasisDef* e = GetElement(kind, number);
  if (!e) return -1;
  switch (attribute) {
  case laA: return e->A;
  case laB:
    if (const auto* f = dynamic_cast<const CFunktionDef*>(e)) return f->B;
    return -1;
  case laC:
    // Kinds below 3 answer -1, later ones without a C field answer 0.
    if (kind < 3) return -1;
    if (const auto* f = dynamic_cast<const CFontDef*>(e)) return f->C;
    if (const auto* t = dynamic_cast<const CGradStrichDef*>(e)) return t->C;
    if (const auto* l = dynamic_cast<const CBeschriftungDef*>(e)) return l->C;
    return 0;
  case laSymbolWidth:
  case laSymbolHeight:
    if (const auto* z = dynamic_cast<const CTierkreisDef*>(e)) return attribute == laSymbolWidth ? z->D : z->E;
    return -1;
  case laLower:
  case laUpper:
    if (const auto* g = dynamic_cast<const CGradkreisDef*>(e)) return attribute == laLower ? g->Lower : g->Upper;
    return -1;
  case laPosition: return kind == lkLabels ? e->A : -1;
  case laLabelC:
    if (const auto* t = dynamic_cast<const CGradStrichDef*>(e)) return t->C;
    if (const auto* l = dynamic_cast<const CBeschriftungDef*>(e)) return l->C;
    return -1;
  case laFlags: return e->Flags;
  case laOrientation:
    if (const auto* l = dynamic_cast<const CBeschriftungDef*>(e)) return l->D;
    return -1;
  case laPenWidth:
    if (const auto* k = dynamic_cast<const CKreisDef*>(e)) return k->B;
    return -1;
  case laLabelRing:
    if (const auto* p = dynamic_cast<const CPlanetDef*>(e)) return p->LabelRing;
    if (const auto* h = dynamic_cast<const CHausDef*>(e)) return h->LabelRing;
    return -1;
  default: return -1;
  }
}

int32_t CGdfLayout::GetPlanetRingValue(int ring, int attribute) const
{
  // Attributes count from 1, so entry 0 only fills the place. The house and axis tables below work
  // alike.
  static const int kMap[] = {0, laA, laB, laC, laFlags};
  return attribute >= 1 && attribute <= 4 ? GetElementValue(lkPlanetRing, ring, kMap[attribute]) : -1;
}

int32_t CGdfLayout::GetHouseRingValue(int ring, int attribute) const
{
  static const int kMap[] = {0, laA, laB, laC, laFlags};
  return attribute >= 1 && attribute <= 4 ? GetElementValue(lkHouseRing, ring, kMap[attribute]) : -1;
}

int32_t CGdfLayout::GetAxisSetValue(int set, int attribute) const
{
  static const int kMap[] = {0, laA, laB, laFlags};
  return attribute >= 1 && attribute <= 3 ? GetElementValue(lkAxisSet, set, kMap[attribute]) : -1;
}

int32_t CGdfLayout::GetZodiacValue(int ring, int attribute) const
{
  // A different order from the other tables: attribute 2 is the symbol height (E) and 3 the width
  // (D).
  static const int kMap[] = {0, laC, laSymbolHeight, laSymbolWidth, laFlags};
  return attribute >= 1 && attribute <= 4 ? GetElementValue(lkZodiac, ring, kMap[attribute]) : -1;
}

const CBeschriftungDef* CGdfLayout::GetLabelRing(int number) const
{
  return dynamic_cast<const CBeschriftungDef*>(GetElement(lkLabels, number));
}

int32_t CGdfLayout::GetCircleRadius(int number) const { return GetElementValue(lkCircle, number, laA); }

// Derives a rhythm ring for the variants in mask; the caller owns it. The first house ring with
// these variants and the rhythm one is copied as it is. Failing that, a place is worked out beside
// the first planet ring with the variants and two radii. Null when neither exists.
std::unique_ptr<CRhythmusDef> CGdfLayout::MakeRhythmDef(uint16_t mask) const
{
  for (int n = 1; n <= Count(lkHouseRing); ++n) {
    const auto* h = static_cast<const CHausDef*>(GetElement(lkHouseRing, n));
    if (!h || !h->HasVariant(mask) || !h->HasVariant(kVariantRhythm)) continue;
    auto r = std::make_unique<CRhythmusDef>();
    r->A = h->A;
    r->B = h->B;
    r->C = h->C;
    r->Flags = h->Flags;
    return r;
  }
  for (int n = 1; n <= Count(lkPlanetRing); ++n) {
    const auto* p = static_cast<const CPlanetDef*>(GetElement(lkPlanetRing, n));
    if (!p || !p->HasVariant(mask) || p->A == 0 || p->B == 0) continue;
    int32_t b = p->A;
    // Starts from A, or from B when A lies between B and C, so that the new ring keeps to the side
    // of the symbols.
    if ((p->B < p->A && p->A < p->C) || (p->C < p->A && p->A < p->B)) b = p->B;
    // The ring runs 35 to 70 units from there towards C. A 200, B 220, C 300 give 235 and 270; A
    // 200, B 150, C 300 start from 150 and give 185 and 220.
    const int64_t c = p->B < p->C ? 35 : -35;
    // Radii come from the layout file: a damaged one must not overflow.
    const auto clamp = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    auto r = std::make_unique<CRhythmusDef>();
    r->A = clamp(b + c);
    r->B = clamp(b + 2 * c);
    for (int z = 1; z <= Count(lkZodiac); ++z) {
      const CBasisDef* zodiac = GetElement(lkZodiac, z);
      // C comes from the first matching zodiac ring that is not the ayanamsa one and has a radius;
      // without such a ring it stays as constructed.
      if (zodiac && zodiac->HasVariant(mask) && !(zodiac->Flags & kVariantAyanamsa) && zodiac->A != 0) {
        r->C = zodiac->A;
        break;
      }
    }
    return r;
  }
  return nullptr;
}

const CGdfLayout* AsGdfLayout(const CHorDarst* layout) { return dynamic_cast<const CGdfLayout*>(layout); }

void InstallChartLayoutClass()
{
  SetLayoutFactory([] { return std::make_unique<CGdfLayout>(); });
}

// Translates a layout number for the way charts are shown; other display codes keep it. Layout 10
// becomes 3 for one chart and side by side, and layout 3 becomes 10 for a wheel.
int MapChartLayout(int layout, int displayCode)
{
  static const int kOne[14] = {1, 2, 3, 4, 5, 1, 7, 8, 1, 3, 4, 12, 13, 14};
  static const int kWheel[14] = {9, 9, 10, 11, 5, 9, 9, 9, 9, 10, 11, 12, 9, 9};
  static const int kPair[14] = {6, 6, 3, 4, 5, 6, 6, 6, 6, 3, 4, 12, 6, 6};
  // Comes before the lookups, which use the number less one as index; anything outside 1 to 14 is
  // treated as layout 1.
  if (layout < 1 || layout > 14) layout = 1;
  switch (displayCode) {
  case kDisplayOne: return kOne[layout - 1];
  case kDisplayWheel: return kWheel[layout - 1];
  case kDisplaySideBySide: return kPair[layout - 1];
  default: return layout;
  }
}

void ListLayoutFiles(const std::string& folder, int layout, const std::string& currentName,
                     std::vector<std::string>& list, int& index)
{
  static const uint16_t kMask[15] = {0,
                                     kLayoutKlassik,
                                     kLayoutAspekt,
                                     kLayoutModern,
                                     kLayoutTeiler,
                                     kLayoutKlein,
                                     kLayoutKlein,
                                     kLayoutMundan,
                                     kLayoutAyanamsa,
                                     kLayoutDoppel,
                                     kLayoutModernDop,
                                     kLayoutTeilerDop,
                                     kLayoutDoppel,
                                     kLayoutXXGrad,
                                     kLayoutFixstern};
  // A number outside the table gives the mask 0, which every file meets, so all layouts are
  // listed.
  const uint16_t mask = layout >= 1 && layout <= 14 ? kMask[layout] : 0;
  list.clear();
  const QDir dir(QString::fromStdString(folder.empty() ? std::string(".") : folder));
  const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& file : files) {
    if (!file.endsWith(QLatin1String(".gdf"), Qt::CaseInsensitive)) continue;
    const std::string name = file.toStdString();
    // The name shown ends at the first dot, is cut to 12 characters and put in capitals. The
    // current name is put in capitals too before it is looked up.
    const std::string base = UpperAscii(Utf8Left(name.substr(0, name.find('.')), 12));
    // The flags come from the file found, whatever its base name was cut to.
    const uint16_t flags = ReadFlagsOfFile(dir.filePath(file).toStdString());
    if ((flags & mask) == mask) list.push_back(base);
  }
  std::sort(list.begin(), list.end());
  const std::string current = UpperAscii(Utf8Left(currentName, 20));
  const auto it = std::find(list.begin(), list.end(), current);
  // Searched after sorting, so the index fits the list as returned. If the name is not in it,
  // index keeps the caller's value.
  if (it != list.end()) index = static_cast<int>(it - list.begin());
}

void ListLayoutFiles(int layout, const std::string& currentName, std::vector<std::string>& list, int& index)
{
  const CParameter* p = Parameter();
  // Without parameters the folder is empty, which the function above takes as the current
  // directory.
  ListLayoutFiles(p ? p->Folders[dfGrafikdefinitionen] : std::string(), layout, currentName, list, index);
}
