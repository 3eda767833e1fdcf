// The exchange calls: one routine per settings block reads, writes or
// resets each of its keys, by the mode of the INI object.
#include "core/ini_file.h"

#include "core/codepage.h"
#include "core/ini_file_text.h"
#include "core/texts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace ini_text;

// ---------------------------------------------------------------------------
// TMyIniFile

std::function<std::string(int)> TMyIniFile::PlanetTableShortName;

namespace {

// Makes the missing folders and then an empty file. False means that the folder or the file could
// not be made, and the constructor then treats the settings as read-only.
bool EnsureFileExists(const std::string& name)
{
  QFileInfo fi(QString::fromStdString(name));
  if (fi.exists()) return true;
  if (!QDir().mkpath(fi.absolutePath())) return false;
  // Append mode creates the file but leaves its content alone, should another program have written
  // it since the check above.
  std::ofstream out(name, std::ios::binary | std::ios::app);
  return static_cast<bool>(out);
}

// A file or folder without any write permission bit is read-only even for a
// user who could override that (the read-only attribute of the file systems
// the settings files come from).
bool Writable(const std::string& path)
{
  // A path that cannot be examined counts as not writable. The mask 0222 covers the write bits of
  // owner, group and others, so mode 0444 fails here even where access alone would succeed.
  struct stat sb {};
  return ::stat(path.c_str(), &sb) == 0 && (sb.st_mode & 0222) != 0 &&
         ::access(path.c_str(), W_OK) == 0;
}

bool CanWrite(const std::string& name)
{
  QFileInfo fi(QString::fromStdString(name));
  // The file is replaced by renaming a new one over it, so its folder must be
  // writable as well.
  return Writable(name) && Writable(fi.absolutePath().toStdString());
}

}  // namespace

// The base class loads before the file is created here. A new file therefore differs from the
// remembered stamp, and the next read or write simply loads it again.
TMyIniFile::TMyIniFile(const std::string& fileName, uint8_t mode)
    : TIniFile(fileName), Mode(mode)
{
  bool created = EnsureFileExists(fileName);
  ReadOnly = !created || !CanWrite(fileName);
}

// Looks the written text up again under the current Section, so it must be called before Section
// changes. A missing or blank value is not noted, because taking the default loses nothing there.
void TMyIniFile::NoteSetAside(const std::string& key, const std::string& used)
{
  if (Mode != kIniRead) return;
  const std::string written = Trim(ReadString(Section, key, ""));
  if (written.empty()) return;
  // A file read again and again (window states) notes each value once.
  for (const TSetAside& v : SetAside)
    if (v.Section == Section && v.Key == key && v.Written == written) return;
  SetAside.push_back({Section, key, written, used});
}

// Each entry begins with a line break, so the result can be appended directly to a heading. An
// empty list gives an empty string.
std::string TMyIniFile::SetAsideLines(const std::vector<TSetAside>& values)
{
  std::string lines;
  for (const TSetAside& v : values)
    lines += "\n[" + v.Section + "] " + v.Key + ": " + v.Written + " wird zu " + v.Used;
  return lines;
}

// Asking has a side effect: a refusal in write mode is remembered in WriteWasBlocked_. Outside
// write mode the answer is false without that mark.
bool TMyIniFile::WriteAllowed()
{
  if (Mode != kIniWrite) return false;
  if (ReadOnly) {
    WriteWasBlocked_ = true;
    return false;
  }
  return true;
}

// A refused erase leaves the section as it is and sets the same mark as a refused write.
void TMyIniFile::EraseSectionChecked(const std::string& section)
{
  if (IsWriteBlocked()) {
    WriteWasBlocked_ = true;
    return;
  }
  EraseSection(section);
}

// The caller stores the result, which in write mode is its own value unchanged, even when writing
// was blocked. On reading, def stands in for a missing key only; a key that is present but empty
// gives an empty string.
std::string TMyIniFile::ExchangeString(const std::string& key, const std::string& value,
                                       const std::string& def, int maxLength)
{
  switch (Mode) {
  case kIniRead:
    // A negative limit must become 0 before the cast, since as size_t it would turn into a huge
    // number and cut nothing.
    return Utf8Left(ReadString(Section, key, def), static_cast<size_t>(std::max(maxLength, 0)));
  case kIniWrite:
    if (WriteAllowed()) WriteString(Section, key, value);
    return value;
  default:
    return def;
  }
}

void TMyIniFile::ExchangeText(const std::string& key, std::string& text, const std::string& def)
{
  text = ExchangeString(key, text, def, 255);
}

// Differs from ExchangeString in reading only: a key that is present but blank also takes the
// default.
std::string TMyIniFile::ExchangeTrimmedString(const std::string& key, const std::string& value,
                                              const std::string& def, int maxLength)
{
  size_t max = static_cast<size_t>(std::max(maxLength, 0));
  if (Mode == kIniRead) {
    std::string r = TrimRightBlanks(ReadString(Section, key, def));
    return Utf8Left(r.empty() ? def : r, max);
  }
  return ExchangeString(key, value, def, maxLength);
}

void TMyIniFile::ExchangeTrimmedText(const std::string& key, std::string& text,
                                     const std::string& def)
{
  text = ExchangeTrimmedString(key, text, def, 255);
}

// Any number other than 0 reads as true, so 2 and -1 both switch on. A missing or empty value
// takes the default without being noted.
void TMyIniFile::ExchangeBool(const std::string& key, bool& flag, bool def)
{
  switch (Mode) {
  case kIniRead: {
    // A switch is written as a number; any other text takes the default
    // and is named with the values set aside.
    const std::string text = ReadString(Section, key, "");
    int32_t v = 0;
    if (text.empty()) {
      flag = def;
    } else if (ParseInt32(text, v)) {
      flag = v != 0;
    } else {
      flag = def;
      NoteSetAside(key, def ? "1" : "0");
    }
    break;
  }
  case kIniWrite:
    if (WriteAllowed()) WriteBool(Section, key, flag);
    break;
  default: flag = def;
  }
}

// Works through a bool copy. In write mode the byte is left alone: a flag of 2 is written as 1 but
// stays 2 in memory, while the other modes store 0 or 1.
void TMyIniFile::ExchangeBool(const std::string& key, uint8_t& flag, bool def)
{
  bool b = flag != 0;
  ExchangeBool(key, b, def);
  if (Mode != kIniWrite) flag = b ? 1 : 0;
}

// A number out of range is replaced by def, not moved to the nearest limit: with 0 to 255 and a
// default of 10, a stored 300 gives 10 and is noted. Neither def nor a value being written is
// checked against the range.
int32_t TMyIniFile::ExchangeInteger(const std::string& key, int32_t value, int32_t min,
                                    int32_t max, int32_t def)
{
  switch (Mode) {
  case kIniRead: {
    int32_t v;
    if (ParseIntRange(ReadString(Section, key, ""), min, max, v)) return v;
    NoteSetAside(key, std::to_string(def));
    return def;
  }
  case kIniWrite:
    if (WriteAllowed()) WriteInteger(Section, key, value);
    return value;
  default:
    return def;
  }
}

void TMyIniFile::ExchangeSmallInt(const std::string& key, int32_t& value, int32_t def)
{
  value = ExchangeInteger(key, value, -32768, 32767, def);
}

// The limits are those of the 16-bit type, so the cast back loses nothing. The short and byte
// variants below rely on the same match between range and type.
void TMyIniFile::ExchangeWord(const std::string& key, uint16_t& value, uint16_t def)
{
  value = static_cast<uint16_t>(ExchangeInteger(key, value, 0, 65535, def));
}

void TMyIniFile::ExchangeShortInt(const std::string& key, int8_t& value, int8_t def)
{
  value = static_cast<int8_t>(ExchangeInteger(key, value, -128, 127, def));
}

void TMyIniFile::ExchangeByte(const std::string& key, uint8_t& value, uint8_t def)
{
  value = static_cast<uint8_t>(ExchangeInteger(key, value, 0, 255, def));
}

// The range lets through negative numbers down to -25; ResolvesToBlack below treats negative
// colours as system colours.
void TMyIniFile::ExchangeColor(const std::string& key, int32_t& value, int32_t def)
{
  value = ExchangeInteger(key, value, -25, 50331647, def);
}

void TMyIniFile::ExchangeLongInt(const std::string& key, int32_t& value, int32_t def)
{
  value = ExchangeInteger(key, value, INT32_MIN, INT32_MAX, def);
}

void TMyIniFile::ExchangeTriState(const std::string& key, uint8_t& value)
{
  value = static_cast<uint8_t>(ExchangeInteger(key, value, 0, 2, 0));
}

// Has no range check; the overload with min and max adds one on top of this routine.
void TMyIniFile::ExchangeDouble(const std::string& key, double& value, double def)
{
  switch (Mode) {
  case kIniRead: {
    double v;
    if (ParseDouble(ReadString(Section, key, ""), v)) {
      value = v;
    } else {
      value = def;
      NoteSetAside(key, FormatEng(def));
    }
    break;
  }
  case kIniWrite:
    if (WriteAllowed()) WriteString(Section, key, FormatEng(value));
    break;
  default: value = def;
  }
}

void TMyIniFile::ExchangeDouble(const std::string& key, double& value, double def, double min,
                                double max)
{
  ExchangeDouble(key, value, def);
  // The condition is written as a negated "inside the range" so that a NaN, which fails every
  // comparison, also takes the default. If the text was already noted by the call above,
  // NoteSetAside drops the repetition.
  if (Mode == kIniRead && !(value >= min && value <= max)) {
    value = def;
    NoteSetAside(key, FormatEng(def));
  }
}

namespace {
// Memory holds fractions and the file holds percent: 0.25 is written as 25 with a percent sign.
std::string PercentText(double fraction) { return FormatEng(fraction * 100) + "%"; }
}  // namespace

void TMyIniFile::ExchangePercent(const std::string& key, double& value, double def)
{
  switch (Mode) {
  case kIniRead: {
    // A missing key gives the default itself: offered as a plain number, a
    // default of 1 (100 %) would read back as 1 %.
    if (!ValueExists(Section, key)) {
      value = def;
      break;
    }
    double v;
    if (ParseFraction(ReadString(Section, key, ""), v)) {
      value = v;
    } else {
      value = def;
      NoteSetAside(key, PercentText(def));
    }
    break;
  }
  case kIniWrite:
    if (WriteAllowed()) WriteString(Section, key, PercentText(value));
    break;
  default: value = def;
  }
}

// The pair is taken whole or not at all. Both halves are parsed into x and y first, so a good
// first half beside an unreadable second one still gives both defaults, and the text is noted
// once.
void TMyIniFile::ExchangePercentPair(const std::string& key, double& a, double& b, double defA,
                                     double defB)
{
  switch (Mode) {
  case kIniRead: {
    a = defA;
    b = defB;
    if (!ValueExists(Section, key)) break;
    std::string t = ReadString(Section, key, "");
    size_t comma = t.find(',');
    double x, y;
    if (comma != std::string::npos && ParseFraction(t.substr(0, comma), x) &&
        ParseFraction(t.substr(comma + 1), y)) {
      a = x;
      b = y;
    } else {
      NoteSetAside(key, PercentText(defA) + "," + PercentText(defB));
    }
    break;
  }
  case kIniWrite:
    if (WriteAllowed()) WriteString(Section, key, PercentText(a) + "," + PercentText(b));
    break;
  default:
    a = defA;
    b = defB;
  }
}

// Converts whole percents to fractions for ExchangePercentPair and back again. In defaults mode it
// returns at once and leaves a and b as the caller set them.
void TMyIniFile::ExchangePercentPairInt(const std::string& key, int32_t& a, int32_t& b,
                                        int32_t defA, int32_t defB)
{
  if (Mode == kIniDefaults) return;
  double x = a / 100.0, y = b / 100.0;
  ExchangePercentPair(key, x, y, defA / 100.0, defB / 100.0);
  auto toInt = [](double f) {
    // Rounding is needed because the fraction is inexact: 0.29 * 100 comes out just below 29 and a
    // plain cast would give 28. The clamp then keeps the result within 0 to 100.
    double r = std::nearbyint(f * 100);
    return static_cast<int32_t>(std::clamp(r, 0.0, 100.0));
  };
  a = toInt(x);
  b = toInt(y);
}

void TMyIniFile::ExchangeIntPair(const std::string& key, int32_t& a, int32_t& b, int32_t defA,
                                 int32_t defB)
{
  ExchangeIntPair(key, a, b, defA, defB, INT32_MIN, INT32_MAX);
}

// The first number decides. With defaults 5,7 and a range of 0 to 100, "x,3" gives 5,7 because an
// unreadable first part discards the second too; "12" gives 12,7 silently; "12,x" gives 12,7 and
// is noted.
void TMyIniFile::ExchangeIntPair(const std::string& key, int32_t& a, int32_t& b, int32_t defA,
                                 int32_t defB, int32_t min, int32_t max)
{
  switch (Mode) {
  case kIniRead: {
    std::string t = RemoveBlanks(ReadString(Section, key, ""));
    size_t comma = t.find(',');
    int32_t x, y;
    // Without a comma the position is npos and substr returns the whole text, so a single number
    // passes as the first part. A missing key fails here as well, but NoteSetAside ignores it.
    if (!ParseIntRange(t.substr(0, comma), min, max, x)) {
      a = defA;
      b = defB;
      NoteSetAside(key, std::to_string(defA) + "," + std::to_string(defB));
      break;
    }
    a = x;
    // The second part may be left out; one written must be a number in range.
    const std::string second = comma == std::string::npos ? std::string() : t.substr(comma + 1);
    if (second.empty() || !ParseIntRange(second, min, max, y)) {
      b = defB;
      if (!second.empty()) NoteSetAside(key, std::to_string(a) + "," + std::to_string(defB));
    } else {
      b = y;
    }
    break;
  }
  case kIniWrite:
    if (WriteAllowed()) WriteString(Section, key, std::to_string(a) + "," + std::to_string(b));
    break;
  default:
    a = defA;
    b = defB;
  }
}

namespace {
// Up to n comma-separated numbers; a missing or invalid part is -1.
std::vector<int32_t> ReadNumberRow(const std::string& text, size_t n)
{
  // Starting from -1 everywhere keeps the positions fixed: for n = 4, "10,x,30" gives 10, -1, 30,
  // -1. Parts beyond n are ignored.
  std::vector<int32_t> r(n, -1);
  std::vector<std::string> parts = SplitComma(RemoveBlanks(text));
  for (size_t i = 0; i < n && i < parts.size(); ++i) {
    int32_t v;
    if (ParseInt32(parts[i], v)) r[i] = v;
  }
  return r;
}
}  // namespace

// Each side is read on its own, without a range check or a note of values set aside, so a caller
// must expect -1 in single fields.
void TMyIniFile::ExchangeRect(const std::string& key, TIniRect& r)
{
  switch (Mode) {
  case kIniRead: {
    std::vector<int32_t> v = ReadNumberRow(ReadString(Section, key, "-1,-1,-1,-1"), 4);
    r = TIniRect{v[0], v[1], v[2], v[3]};
    break;
  }
  case kIniWrite:
    if (WriteAllowed())
      WriteString(Section, key,
                  std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                      std::to_string(r.Right) + "," + std::to_string(r.Bottom));
    break;
  default: r = TIniRect{};
  }
}

// A half-readable point keeps its good half: "120,abc" gives 120 and -1.
void TMyIniFile::ExchangePoint(const std::string& key, int32_t& x, int32_t& y)
{
  switch (Mode) {
  case kIniRead: {
    std::vector<int32_t> v = ReadNumberRow(ReadString(Section, key, "-1,-1"), 2);
    x = v[0];
    y = v[1];
    break;
  }
  case kIniWrite:
    if (WriteAllowed()) WriteString(Section, key, std::to_string(x) + "," + std::to_string(y));
    break;
  default:
    x = -1;
    y = -1;
  }
}

// Only reads. As a bit mask it returns one bit per name found, otherwise the position of the first
// known name counted from 1. A missing key gives def, while a present key without any known name
// gives 0.
uint16_t TMyIniFile::ExchangeSet(const std::string& key, const std::string& names, bool asBitMask,
                                 uint16_t def)
{
  // Serves as the default text that tells a missing key from an empty one.
  static const std::string kMarker = "][";
  std::string raw = ReadString(Section, key, kMarker);
  if (raw == kMarker) return def;
  std::string value = NormalizeNames(raw);
  // Commas at both ends let every name, the first and last included, be found as a whole word
  // between two commas, so a name that is part of a longer one does not match.
  std::string list = "," + NormalizeNames(names) + ",";
  uint16_t result = 0;
  // The guard ends the loop after 1024 passes, whatever CutTok leaves in value.
  for (int guard = 0; guard < 1024; ++guard) {
    std::string token = CutTok(value, "[,]", 255);
    if (token.empty()) break;
    size_t p = list.find("," + token + ",");
    if (p == std::string::npos) continue;
    // The commas before the match give the index. In ",A,B,C," the text ",B," is found at 2 with
    // one comma before it, so n is 1: bit value 2 in a mask, or choice 2.
    int n = static_cast<int>(std::count(list.begin(), list.begin() + static_cast<ptrdiff_t>(p), ','));
    if (asBitMask) {
      // The result has 16 bits, so names from the seventeenth on have no bit and are skipped.
      if (n < 16) result |= static_cast<uint16_t>(1u << n);
    } else {
      return static_cast<uint16_t>(n + 1);
    }
  }
  return result;
}

// The counterpart of ExchangeSet. It does not ask WriteAllowed itself; ExchangeFlags and
// ExchangeChoice do so before calling. For three names, mask 5 takes the counters 1 and 4 and
// writes the first and third name in brackets; choice 2 writes the second name alone.
void TMyIniFile::WriteSet(const std::string& key, const std::string& names, bool asBitMask,
                          uint16_t value)
{
  std::string joined;
  // Wider than value on purpose: after bit 32768 the counter becomes 65536, which exceeds any
  // value and ends the loop, where 16 bits would wrap to 0.
  uint32_t counter = 1;
  for (const std::string& name : SplitComma(names)) {
    if (counter > value) break;
    bool take = asBitMask ? (value & counter) != 0 : counter == value;
    if (take) joined += (joined.empty() ? "" : ",") + name;
    counter = asBitMask ? counter * 2 : counter + 1;
  }
  WriteString(Section, key, asBitMask ? "[" + joined + "]" : joined);
}

void TMyIniFile::ExchangeFlags(const std::string& key, uint16_t& bits, const std::string& names,
                               uint16_t def)
{
  switch (Mode) {
  case kIniRead: bits = ExchangeSet(key, names, true, def); break;
  case kIniWrite:
    if (WriteAllowed()) WriteSet(key, names, true, bits);
    break;
  default: bits = def;
  }
}

// Choices count from 1 in the order of names, so reordering names changes the meaning of stored
// numbers in memory. Unknown text reads as 0, not as def, and value and def pass through 16 bits.
int32_t TMyIniFile::ExchangeChoice(const std::string& key, int32_t value, int32_t def,
                                   const std::string& names)
{
  switch (Mode) {
  case kIniRead: return ExchangeSet(key, names, false, static_cast<uint16_t>(def));
  case kIniWrite:
    if (WriteAllowed()) WriteSet(key, names, false, static_cast<uint16_t>(value));
    return value;
  default: return def;
  }
}

// Merges the selection with the stored list instead of replacing it, so names the table does not
// know survive a save. For that reason writing also starts by reading the old value, or the
// default names if there is none. In defaults mode the selection stays as it is.
void TMyIniFile::ExchangePlanetSet(const std::string& key, std::vector<uint8_t>& selection,
                                   const std::string& defaultNames)
{
  if (Mode == kIniDefaults) return;
  if (Mode == kIniWrite && !WriteAllowed()) return;
  std::string raw = ReadString(Section, key, "");
  if (NormalizeNames(raw).empty()) raw = defaultNames;
  // The stored names as tokens; names that match no table position stay.
  std::vector<std::string> tokens;
  for (const std::string& part : SplitComma(raw)) {
    std::string t = Trim(part);
    if (!NormalizeNames(t).empty()) tokens.push_back(t);
  }
  // Expects a name already normalised; only the tokens are folded here, which keeps their stored
  // spelling for writing back.
  auto listed = [&](const std::string& folded) {
    return std::find_if(tokens.begin(), tokens.end(), [&](const std::string& t) {
      return NormalizeNames(t) == folded;
    });
  };
  // Only grows the vector. Entries beyond the table are never touched.
  if (selection.size() < kPlanetTableSize) selection.resize(kPlanetTableSize, 0);
  for (int pos = 0; pos < kPlanetTableSize; ++pos) {
    std::string name = PlanetTableShortName ? PlanetTableShortName(pos) : std::string();
    std::string folded = NormalizeNames(Utf8Left(name, 20));
    // A table position without a name is cleared on reading and passed over on writing. Without
    // the name callback that holds for every position, and writing then returns the tokens as they
    // were.
    if (folded.empty()) {
      if (Mode == kIniRead) selection[pos] = 0;
      continue;
    }
    if (Mode == kIniRead) {
      selection[pos] = listed(folded) != tokens.end() ? 1 : 0;
      continue;
    }
    bool isListed = listed(folded) != tokens.end();
    // A newly selected name goes to the end, so the stored order stays. Deselecting removes every
    // token that folds to the name, repeated ones and other spellings included.
    if (selection[pos] && !isListed) tokens.push_back(Utf8Left(name, 20));
    else if (!selection[pos] && isListed)
      tokens.erase(std::remove_if(tokens.begin(), tokens.end(),
                                  [&](const std::string& t) { return NormalizeNames(t) == folded; }),
                   tokens.end());
  }
  if (Mode != kIniWrite) return;
  std::string text;
  for (const std::string& t : tokens) text += (text.empty() ? "" : ",") + t;
  // An empty selection is written as "," so that it stays distinct from a
  // missing key, which means the default names.
  WriteString(Section, key, text.empty() ? "," : text);
}

namespace {
// The text colours of the classic system colour scheme are black.
bool ResolvesToBlack(int32_t colour)
{
  // Only the low 24 bits decide for a plain colour, so 0x02000000 counts as black too.
  if (colour >= 0) return (colour & 0xFFFFFF) == 0;
  switch (-colour) {
  case 7:   // menu text
  case 8:   // window text
  case 9:   // caption text
  case 18:  // button text
  case 21:  // 3-D dark shadow
  case 23:  // tool-tip text
    return true;
  default: return false;
  }
}
}  // namespace

// A null font is passed over. A styleDefault of 0 or 1 gives the default face name, and 1 also
// makes bold the default style; other values default to an empty name.
void TMyIniFile::ExchangeFont(const std::string& prefix, TIniFont* font, int styleDefault)
{
  if (!font) return;
  std::string nameDef = (styleDefault == 0 || styleDefault == 1) ? "Arial" : "";
  font->Name = ExchangeString(prefix + "Name", font->Name, nameDef, INT_MAX);
  // Reading accepts sizes from 1 up, so a negative size is written without its sign. On writing,
  // the positive number also goes back into the font.
  font->Size = ExchangeInteger(prefix + "Size", std::abs(font->Size), 1, kMaxFontSize, 10);
  // A colour that already shows as black is its own default, so a system colour such as -8 is not
  // replaced by a fixed 0 when the key is missing.
  ExchangeLongInt(prefix + "Farbe", font->Color, ResolvesToBlack(font->Color) ? font->Color : 0);
  // The bits must follow the order of the names in the next call, because ExchangeSet and WriteSet
  // number bits by position: bold 1, italic 2, underlined 4, struck out 8.
  uint16_t style = (font->Bold ? 1 : 0) | (font->Italic ? 2 : 0) | (font->Underline ? 4 : 0) |
                   (font->StrikeOut ? 8 : 0);
  ExchangeFlags(prefix + "Style", style, "Fett,Kursiv,Unterstrichen,Durchgestrichen",
                styleDefault == 1 ? 1 : 0);
  font->Bold = style & 1;
  font->Italic = style & 2;
  font->Underline = style & 4;
  font->StrikeOut = style & 8;
}

namespace {
using CoordinateParser = void (*)(std::string_view, double&, int32_t&);
}

// Shared by longitude and latitude, which differ only in the parser and formatter passed in. In
// defaults mode neither branch runs and degrees keeps its value.
static void ExchangeCoordinate(TMyIniFile& ini, bool allowed, const std::string& key,
                               double& degrees, double def, CoordinateParser parse,
                               std::string (*format)(double))
{
  if (ini.Mode == kIniRead) {
    std::string text = ini.ReadString(ini.Section, key, "");
    // Starts as an error so that empty text, which is never parsed, ends at the default. A parsed
    // value that is not finite is refused as well.
    int32_t error = 1;
    double v = 0;
    if (!text.empty()) parse(text, v, error);
    degrees = error == 0 && std::isfinite(v) ? v : def;
  } else if (ini.Mode == kIniWrite && allowed) {
    ini.WriteString(ini.Section, key, Utf8Left(format(degrees), 20));
  }
}

void TMyIniFile::ExchangeLongitude(const std::string& key, double& degrees, double def)
{
  bool allowed = Mode == kIniWrite && WriteAllowed();
  ExchangeCoordinate(*this, allowed, key, degrees, def, &ParseLongitudeText, &FormatLongitude);
}

void TMyIniFile::ExchangeLatitude(const std::string& key, double& degrees, double def)
{
  bool allowed = Mode == kIniWrite && WriteAllowed();
  ExchangeCoordinate(*this, allowed, key, degrees, def, &ParseLatitudeText, &FormatLatitude);
}

// The file holds the name, not the number. Reading compares folded names of systems 1 to 24 and
// takes the first match; an unknown name gives 0 so the caller can tell. For a missing key the
// name of def is looked up the same way.
void TMyIniFile::ExchangeHouseSystem(const std::string& key, uint8_t& number, uint8_t def)
{
  auto fold = [](const std::string& t) { return NormalizeText(FoldAccentsToAscii(t), 0x14); };
  if (Mode == kIniRead) {
    std::string text = fold(ReadString(Section, key, HouseSystemName(def)));
    number = 0;
    if (text.empty()) return;
    for (int n = 1; n <= 24; ++n)
      if (fold(HouseSystemName(n)) == text) {
        number = static_cast<uint8_t>(n);
        return;
      }
  } else if (Mode == kIniWrite && WriteAllowed()) {
    WriteString(Section, key, Utf8Left(HouseSystemName(number), 40));
  }
}

// Keeps 0 out of the result. The first line ensures that a real system is written, the second
// replaces a name not recognised on reading, and the last covers a def that is itself 0.
void TMyIniFile::ExchangeHouseSystemDefault(const std::string& key, uint8_t& number, uint8_t def)
{
  if (number == 0) number = def;
  ExchangeHouseSystem(key, number, def);
  if (number == 0) number = def;
  if (number == 0) number = 1;
}

// One number in the file carries either an angle or a kind, told apart by its sign: zero and above
// is an angle, below zero a kind.
void TMyIniFile::ExchangeAspectDef(const std::string& key, TIniAspectDef& d)
{
  // A kind takes the place of the angle, so the default text built for reading carries it too.
  if (d.Kind != 0) d.Angle = d.Kind;
  if (Mode == kIniRead) {
    std::string t = RemoveBlanks(ReadString(Section, key, d.Abbrev + "," + FormatEng(d.Angle)));
    size_t comma = t.find(',');
    double v;
    // Text without a comma or without a readable number leaves abbreviation, angle and kind as
    // they stand.
    if (comma == std::string::npos || !ParseDouble(t.substr(comma + 1), v)) return;
    d.Abbrev = Utf8Left(t.substr(0, comma), 4);
    d.Angle = v;
    // "Qua,90" gives angle 90 and kind 0; "Kon,-3" gives angle -3 and kind -3. The lower bound
    // keeps a very large negative number within int32_t before the cast.
    d.Kind = v >= 0 ? 0 : static_cast<int32_t>(std::nearbyint(std::max(v, -2147483648.0)));
  } else if (Mode == kIniWrite && WriteAllowed()) {
    // The kind is written with a minus sign whatever its sign in memory, since reading recognises
    // it by that: 3 goes out as -3 and returns as -3.
    WriteString(Section, key,
                d.Abbrev + "," + (d.Kind != 0 ? std::to_string(-std::abs(d.Kind)) : FormatEng(d.Angle)));
  }
}

// The file order is colour, style, width, while the parameters run colour, width, style. All three
// parts must be valid, or all three defaults apply; further parts are ignored.
void TMyIniFile::ExchangeColourLine(const std::string& key, int32_t& colour, int32_t& width,
                                    int32_t& style, int32_t defColour, int32_t defWidth,
                                    int32_t defStyle)
{
  switch (Mode) {
  case kIniRead: {
    std::vector<std::string> parts = SplitComma(RemoveBlanks(ReadString(Section, key, "")));
    int32_t c, s, w;
    if (parts.size() >= 3 && ParseIntOrHex(parts[0], c) && ParseIntRange(parts[1], 0, 4, s) &&
        ParseIntRange(parts[2], 0, 10, w)) {
      colour = c;
      style = s;
      width = w;
    } else {
      colour = defColour;
      width = defWidth;
      style = defStyle;
    }
    break;
  }
  case kIniWrite:
    if (WriteAllowed())
      WriteString(Section, key,
                  HexDollar(colour) + "," + std::to_string(style) + "," + std::to_string(width));
    break;
  default:
    colour = defColour;
    width = defWidth;
    style = defStyle;
  }
}

// The highest number found sets the length, and gaps become empty strings: keys 0 and 3 give four
// entries. The defaults apply only when no numbered key exists.
void TMyIniFile::ExchangeNumberedList(const std::string& prefix, std::vector<std::string>& list,
                                      std::vector<std::string>& defaults)
{
  if (Mode == kIniRead) {
    int highest = -1;
    for (const std::string& k : ReadSection(Section)) {
      int32_t n;
      // The prefix is compared with regard to case here. The digit test at the end rejects a
      // suffix with a sign or other characters, whatever ParseIntRange would accept.
      if (k.size() > prefix.size() && k.compare(0, prefix.size(), prefix) == 0 &&
          ParseIntRange(k.substr(prefix.size()), 0, 255, n) &&
          k.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        highest = std::max<int>(highest, n);
    }
    if (highest < 0) {
      list = defaults;
      return;
    }
    list.assign(static_cast<size_t>(highest + 1), std::string());
    for (int n = 0; n <= highest; ++n)
      list[static_cast<size_t>(n)] = ReadString(Section, prefix + std::to_string(n), "");
  } else if (Mode == kIniWrite && WriteAllowed()) {
    // At most 256 entries are written. Beyond the list, old entries are blanked up to the first
    // one already empty or missing: going from five entries to three blanks 3 and 4 and stops at
    // 5. The blanked keys remain, so they read back as empty strings at the end.
    for (size_t n = 0; n <= 255; ++n) {
      std::string k = prefix + std::to_string(n);
      if (n < list.size()) {
        WriteString(Section, k, list[n]);
        continue;
      }
      if (ReadString(Section, k, "").empty()) break;
      WriteString(Section, k, "");
    }
  }
}

// Takes the entries in file order; the text after the prefix plays no part in sorting. Empty
// values are skipped, and with nothing left the defaults apply, so a list saved empty reads back
// as the defaults.
void TMyIniFile::ExchangeValueList(const std::string& prefix, std::vector<std::string>& list,
                                   const std::vector<std::string>& defaults)
{
  std::string up = UpperAZ(prefix);
  auto split = [](const std::string& line, std::string& k, std::string& v) {
    // Splits at the first equals sign only, so a value may contain further ones.
    size_t eq = line.find('=');
    k = line.substr(0, eq);
    v = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  };
  if (Mode == kIniRead) {
    list.clear();
    for (const std::string& line : ReadSectionValues(Section)) {
      std::string k, v;
      split(line, k, v);
      if (UpperAZ(k).compare(0, up.size(), up) == 0 && !v.empty()) list.push_back(v);
    }
    if (list.empty()) list = defaults;
  } else if (Mode == kIniWrite && WriteAllowed()) {
    // The old entries go; other keys of the section keep their places.
    for (const std::string& line : ReadSectionValues(Section)) {
      // ReadSectionValues returned a copy, so deleting keys inside this loop does not disturb it.
      // DeleteKey removes one line at a time, hence the inner loop for a key that stands more than
      // once.
      std::string k, v;
      split(line, k, v);
      if (UpperAZ(k).compare(0, up.size(), up) == 0 && !v.empty())
        while (ValueExists(Section, k)) DeleteKey(Section, k);
    }
    for (size_t i = 0; i < list.size(); ++i) {
      char num[24];
      // Numbers below 10 are padded with a blank to two places, so the blank is part of the key.
      // The buffer holds the longest 64-bit number.
      std::snprintf(num, sizeof num, "%2zu", i);
      WriteString(Section, prefix + num, list[i]);
    }
  }
}
