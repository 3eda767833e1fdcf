/*
 * Keeps named points that a formula defines, with a day and an optional night version, and stores
 * them ready compiled in a cache file. LoadPoints either reads the cache or has RebuildPointCache
 * parse the settings lines, compile them and write a new cache. A point compiles lazily: the
 * setters mark a formula as pending in State_, and the active-value getters, Evaluate and
 * WriteToCache call CompileFormulas before they use a result. Texts are held as UTF-8 in memory
 * and in the Windows code page on disk. The active-value getters and Evaluate give results only
 * once Horoscope is set.
 */
#include "formula/sensitive_points.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "calc/geo_points.h"
#include "calc/horoscope_base.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/ini_file.h"
#include "core/markup.h"
#include "core/text_services.h"
#include "formula/compiled_list.h"
#include "formula/formula_entry.h"
#include "formula/placeholders.h"

namespace {

// A stored string has one length byte in front, which limits it to 255 bytes.
constexpr size_t kShortStringMax = 255;
constexpr const char* kSection = "sensitive Punkte";

// Texts are stored in the Windows code page.
std::string TextToCache(const std::string& text) { return Utf8ToWin1252(text); }
std::string TextFromCache(std::string_view bytes) { return Win1252ToUtf8(bytes); }

// Markup keeps the bytes that follow its codes as they are; the text between
// them is stored in the Windows code page.
std::string MarkupToCache(std::string_view markup)
{
  std::string out;
  size_t i = 0;
  while (i < markup.size()) {
    const auto c = static_cast<uint8_t>(markup[i]);
    size_t raw = 0;
    // raw is the number of argument bytes behind the code. They are copied untouched, because
    // decoding them as UTF-8 could change them or swallow the text behind.
    if (c >= kMarkupExport && c <= kMarkupPoint && c != kMarkupPiece) raw = 1;
    else if (c == kMarkupColour) raw = 4;
    if (raw > 0) {
      const size_t n = std::min(raw + 1, markup.size() - i);
      out.append(markup.substr(i, n));
      i += n;
      continue;
    }
    const char32_t cp = Utf8Decode(markup, i);
    const int win = UnicodeToWin1252(cp);
    out.push_back(static_cast<char>(win < 0 ? '?' : win));
  }
  return out;
}

std::string MarkupFromCache(std::string_view bytes)
{
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    size_t raw = 0;
    if (c >= kMarkupExport && c <= kMarkupPoint && c != kMarkupPiece) raw = 1;
    else if (c == kMarkupColour) raw = 4;
    if (raw > 0) {
      const size_t n = std::min(raw + 1, bytes.size() - i);
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    Utf8Append(out, Win1252ToUnicode(c));
    ++i;
  }
  return out;
}

// A markup cut to what a short string holds, never inside a code.
std::string CutMarkup(const std::string& markup)
{
  std::string cached = MarkupToCache(markup);
  if (cached.size() <= kShortStringMax) return markup;
  size_t keep = 0;
  size_t i = 0;
  while (i < cached.size()) {
    const auto c = static_cast<uint8_t>(cached[i]);
    size_t n = 1;
    if (c >= kMarkupExport && c <= kMarkupPoint && c != kMarkupPiece) n = 2;
    else if (c == kMarkupColour) n = 5;
    // With 253 bytes kept, a colour code of 5 bytes would end at 258, so the cut falls in front of
    // it.
    if (i + n > kShortStringMax) break;
    i += n;
    keep = i;
  }
  return MarkupFromCache(std::string_view(cached).substr(0, keep));
}

// A name or formula as the cache holds it: at most 255 bytes, and no
// control character, which the cache refuses when it is read back.
std::string CutText(const std::string& text)
{
  std::string cached = TextToCache(text);
  bool changed = cached.size() > kShortStringMax;
  if (changed) cached.resize(kShortStringMax);
  for (char& c : cached) {
    if (static_cast<uint8_t>(c) >= 32) continue;
    c = ' ';
    changed = true;
  }
  // An unchanged text skips the way back through the code page and keeps its characters as given.
  return changed ? TextFromCache(cached) : text;
}

std::string CutBytes(const std::string& bytes) { return bytes.substr(0, std::min(bytes.size(), kShortStringMax)); }

bool HasControlCharacter(std::string_view bytes)
{
  for (char c : bytes)
    if (static_cast<uint8_t>(c) < 32) return true;
  return false;
}

void PutLong(std::string& out, size_t at, uint32_t value)
{
  // Low byte first whatever the machine's order: 258 is stored as 2, 1, 0, 0.
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetLong(std::string_view data, size_t at)
{
  uint32_t v = 0;
  // The cast to uint8_t comes first because a char of 0x80 or more may be negative and would fill
  // the upper bits.
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])) << (8 * i);
  return v;
}

// Reads count short strings whose stored lengths (+1) are given; false when
// the data ends early or a length byte disagrees with its field.
bool ReadShortStrings(std::string_view data, size_t& pos, const uint32_t* lengths, int count,
                      std::vector<std::string>& out)
{
  size_t total = 0;
  for (int i = 0; i < count; ++i) {
    // A length counts its length byte, so 1 is an empty string and 256 a full one.
    if (lengths[i] < 1 || lengths[i] > kShortStringMax + 1) return false;
    total += lengths[i];
  }
  // pos must not lie behind the end, or this subtraction wraps round.
  if (data.size() - pos < total) return false;
  for (int i = 0; i < count; ++i) {
    const std::string_view s = data.substr(pos, lengths[i]);
    // A mismatch can come after some strings were added and pos was moved, so callers pass a
    // position and a vector they can throw away.
    if (static_cast<uint8_t>(s[0]) != lengths[i] - 1) return false;
    out.emplace_back(s.substr(1));
    pos += lengths[i];
  }
  return true;
}

bool FileExists(const std::string& path)
{
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool ValidCompiled(const std::string& lisp, const std::string& item)
{
  return IsValidReferenceTable(item) && IsValidCompiledList(lisp, static_cast<int>(item.size() / 5));
}

}  // namespace

// ------------------------------------------------------------- properties

void TSensitiverPunkt::SetName(const std::string& text) { Name_ = CutText(text); }

void TSensitiverPunkt::SetTagFormel(const std::string& text)
{
  TagFormel_ = CutText(text);
  // Marks the day formula as pending and keeps a pending night formula pending. From spDayAndNight
  // the state becomes spCompileDay, so the night result is not compiled again.
  State_ = State_ == spCompileBoth || State_ == spCompileNight ? spCompileBoth : spCompileDay;
}

void TSensitiverPunkt::SetNachtFormel(const std::string& text)
{
  NachtFormel_ = CutText(text);
  // An empty text counts as a change too: the next successful compile then finds no night formula
  // and ends in spDayOnly.
  State_ = State_ == spCompileBoth || State_ == spCompileDay ? spCompileBoth : spCompileNight;
}

void TSensitiverPunkt::SetTagLisp(const std::string& bytes) { TagLisp_ = CutBytes(bytes); }
void TSensitiverPunkt::SetTagItem(const std::string& bytes) { TagItem_ = CutBytes(bytes); }
void TSensitiverPunkt::SetTagDarst(const std::string& markup) { TagDarst_ = CutMarkup(markup); }
void TSensitiverPunkt::SetNachtLisp(const std::string& bytes) { NachtLisp_ = CutBytes(bytes); }
void TSensitiverPunkt::SetNachtItem(const std::string& bytes) { NachtItem_ = CutBytes(bytes); }
void TSensitiverPunkt::SetNachtDarst(const std::string& markup) { NachtDarst_ = CutMarkup(markup); }

// ------------------------------------------------------------- definition

bool TSensitiverPunkt::ParseDefinition(const std::string& source)
{
  const std::string line = NormalizeText(source, kNormTrimLeft | kNormTrimRight | kNormHalveBlanks);
  if (line.empty() || line[0] == '[' || line[0] == ';') return false;
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  SetName(TrimBlanks(line.substr(0, eq)));
  // The settings file gives values trimmed; a line written with blanks
  // round its "=" reads the same.
  std::string value = TrimBlanksLeft(line.substr(eq + 1));
  Selected_ = 0;
  if (value.compare(0, 2, "*,") == 0) {
    Selected_ = 1;
    value.erase(0, 2);
  }
  // The split comma: the first from the second character on without a
  // backslash before it; none: just behind the end.
  long split = static_cast<long>(value.size());
  // Starting at 1 leaves a leading comma out of the search and gives value[i - 1] a character to
  // read.
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] == ',' && value[i - 1] != '\\') {
      split = static_cast<long>(i);
      break;
    }
  }
  // Each comma removed in front moves the split one place to the left. In ",,b" the split itself
  // is removed and ends at -1, which gives an empty day formula and "b" for the night.
  while (!value.empty() && value[0] == ',') {
    value.erase(0, 1);
    --split;
  }
  for (size_t i = 0; i + 1 < value.size(); ++i) {
    if (value[i] != '\\' || value[i + 1] != ',') continue;
    value.erase(i, 1);
    // For "a\,b,c" the split moves from 4 to 3, so the day formula is "a,b" and the night formula
    // "c".
    if (static_cast<long>(i) < split) --split;
  }
  const std::string day = split > 0 ? value.substr(0, static_cast<size_t>(split)) : std::string();
  const size_t nightStart = static_cast<size_t>(std::max(0L, split + 1));
  const std::string night = nightStart < value.size() ? Utf8Left(value.substr(nightStart), 255) : std::string();
  SetTagFormel(TrimBlanks(day));
  const std::string nightFormula = TrimBlanks(night);
  // A night formula equal to the day formula is stored empty, so the point counts as day only. The
  // day formula must be set first, because the comparison uses its cut form.
  SetNachtFormel(nightFormula != TagFormel_ ? nightFormula : std::string());
  State_ = spCompileBoth;
  return true;
}

// ------------------------------------------------------------ compilation

bool TSensitiverPunkt::CompileOne(const std::string& formula, std::string& lisp, std::string& item,
                                  std::string& darst)
{
  int kind = 0;
  int index = 0;
  int error = 0;
  std::string display;
  try {
    GetFormelDisplayText(formula, kind, index, error, display);
  } catch (const EFormelError&) {
    error = -1;
  }
  darst = CutMarkup(ExpandGeneralPlaceholders(display));
  std::string compiled;
  std::string references;
  if (error == 0) error = CompileNumericFormel(formula, compiled, references);
  // A compiled form longer than a short string would be stored cut, as a
  // list that no longer reads.
  if (error == 0 && (compiled.size() > kShortStringMax || references.size() > kShortStringMax)) error = -1;
  if (error != 0) {
    darst.clear();
    return false;
  }
  // lisp and item are assigned on success alone; after a failure they keep their former bytes, and
  // spFailed keeps the getters from returning them.
  lisp = compiled;
  item = references;
  return true;
}

// Does the pending work and returns true when results can be used. In a finished or failed state
// it compiles nothing, so getters may call it each time; a failure lasts until a formula is set or
// a cached record is read.
bool TSensitiverPunkt::CompileFormulas()
{
  if (State_ == spCompileBoth || State_ == spCompileDay) {
    // A day failure sets spFailed, which also makes the night test below miss.
    if (!CompileOne(TagFormel_, TagLisp_, TagItem_, TagDarst_)) State_ = spFailed;
  }
  const bool hasNight = !NachtFormel_.empty() && NachtFormel_ != TagFormel_;
  if (hasNight && (State_ == spCompileBoth || State_ == spCompileNight)) {
    if (!CompileOne(NachtFormel_, NachtLisp_, NachtItem_, NachtDarst_)) State_ = spFailed;
  }
  if (State_ == spCompileBoth || State_ == spCompileDay || State_ == spCompileNight)
    State_ = hasNight ? spDayAndNight : spDayOnly;
  return State_ == spDayAndNight || State_ == spDayOnly;
}

// Callers check Horoscope and compile first; in the state spDayAndNight the pointer is used
// without a test.
bool TSensitiverPunkt::DayIsActive() { return State_ == spDayOnly || Horoscope->IsDayChart() == 1; }

std::string TSensitiverPunkt::GetActiveFormel()
{
  if (Horoscope == nullptr || !CompileFormulas()) return {};
  return DayIsActive() ? TagFormel_ : NachtFormel_;
}

std::string TSensitiverPunkt::GetActiveDarst()
{
  if (Horoscope == nullptr || !CompileFormulas()) return {};
  return DayIsActive() ? TagDarst_ : NachtDarst_;
}

std::string TSensitiverPunkt::GetActiveLisp()
{
  if (Horoscope == nullptr || !CompileFormulas()) return {};
  return DayIsActive() ? TagLisp_ : NachtLisp_;
}

std::string TSensitiverPunkt::GetActiveItem()
{
  if (Horoscope == nullptr || !CompileFormulas()) return {};
  return DayIsActive() ? TagItem_ : NachtItem_;
}

double TSensitiverPunkt::Evaluate()
{
  if (Horoscope == nullptr || !CompileFormulas()) return -1;
  const bool day = DayIsActive();
  double result = 0;
  int error = 0;
  try {
    EvalCompiledFormel(day ? TagLisp_ : NachtLisp_, day ? TagItem_ : NachtItem_, Horoscope, nullptr, nullptr, nullptr,
                       result, error);
  } catch (const EFormelError&) {
    return -1;
  }
  if (error != 0 || !std::isfinite(result)) return -1;
  // A negative result is brought into the circle, so -10 returns 350 and cannot be mistaken for
  // the -1 that reports a failure.
  return Norm360(result);
}

std::string TSensitiverPunkt::GetValueText()
{
  const double value = Evaluate();
  return value >= 0 ? FormatZodiacPos(2, 1, value) : std::string();
}

// ------------------------------------------------------------------ cache

void TSensitiverPunkt::WriteToCache(std::string& out)
{
  // Settles pending formulas first, so that the state and the compiled bytes written below belong
  // together.
  CompileFormulas();
  const std::string strings[9] = {TextToCache(Name_),        TextToCache(TagFormel_),   TagLisp_,
                                  TagItem_,                  MarkupToCache(TagDarst_),  TextToCache(NachtFormel_),
                                  NachtLisp_,                NachtItem_,                MarkupToCache(NachtDarst_)};
  // The state is at byte 4, the selection at 5 and nine lengths of four bytes from 8 on: the head
  // must hold at least 44 bytes, and the rest stays zero.
  std::string head(kSensitiveHeadLength, '\0');
  head[4] = static_cast<char>(State_);
  head[5] = static_cast<char>(Selected_);
  for (size_t i = 0; i < 9; ++i) {
    const size_t n = std::min(strings[i].size(), kShortStringMax);
    PutLong(head, 8 + 4 * i, static_cast<uint32_t>(n + 1));
  }
  out += head;
  // The head lists nine lengths even when five strings follow; the reader tells the cases apart by
  // the length of the night formula.
  const size_t count = NachtFormel_.empty() ? 5 : 9;
  for (size_t i = 0; i < count; ++i) {
    const size_t n = std::min(strings[i].size(), kShortStringMax);
    out.push_back(static_cast<char>(n));
    out.append(strings[i], 0, n);
  }
}

bool TSensitiverPunkt::ReadFromCache(std::string_view data, size_t& pos)
{
  if (pos > data.size() || data.size() - pos < static_cast<size_t>(kSensitiveHeadLength)) return false;
  const std::string_view head = data.substr(pos, kSensitiveHeadLength);
  uint32_t lengths[9];
  for (size_t i = 0; i < 9; ++i) lengths[i] = GetLong(head, 8 + 4 * i);
  const auto state = static_cast<uint8_t>(head[4]);
  const auto selected = static_cast<uint8_t>(head[5]);
  if (state > spDayOnly || selected > 1) return false;
  // Reading goes through the copy at, and the members are set after the last test, so a refused
  // record leaves the point and pos as they were.
  size_t at = pos + kSensitiveHeadLength;
  std::vector<std::string> s;
  if (!ReadShortStrings(data, at, lengths, 5, s)) return false;
  if (HasControlCharacter(s[0]) || HasControlCharacter(s[1])) return false;
  // Length 2 is one character plus the length byte; 1 is an empty night formula, with no night
  // strings behind the day ones.
  const bool night = lengths[5] >= 2;
  if (night) {
    if (!ReadShortStrings(data, at, lengths + 5, 4, s)) return false;
    if (HasControlCharacter(s[5])) return false;
  } else {
    s.resize(9);
  }
  // Lists that are evaluated as they stand must read as lists.
  if ((state == spDayAndNight || state == spDayOnly) && !ValidCompiled(s[2], s[3])) return false;
  if (state == spDayAndNight && (!night || !ValidCompiled(s[6], s[7]))) return false;
  Name_ = TextFromCache(s[0]);
  TagFormel_ = TextFromCache(s[1]);
  TagLisp_ = s[2];
  TagItem_ = s[3];
  TagDarst_ = MarkupFromCache(s[4]);
  NachtFormel_ = TextFromCache(s[5]);
  NachtLisp_ = s[6];
  NachtItem_ = s[7];
  NachtDarst_ = MarkupFromCache(s[8]);
  State_ = state;
  Selected_ = selected;
  pos = at;
  return true;
}

// ------------------------------------------------------------------- list

TSensitiverPunkt* TSensitivePunkteListe::GetPoint(int index) const
{
  return index >= 0 && index < Count() ? Points_[static_cast<size_t>(index)].get() : nullptr;
}

const std::string& TSensitivePunkteListe::Line(int index) const
{
  static const std::string empty;
  return index >= 0 && index < Count() ? Lines_[static_cast<size_t>(index)] : empty;
}

std::vector<std::unique_ptr<TSensitiverPunkt>> TSensitivePunkteListe::TakePoints()
{
  // Lines_ goes too, because both vectors share one index.
  Lines_.clear();
  return std::move(Points_);
}

void WriteSensitivePointCache(const std::vector<TSensitiverPunkt*>& points)
{
  std::string bytes;
  // The records are joined in memory before the file is touched; writing one may compile its
  // point, which is why the pointers are not const.
  for (TSensitiverPunkt* p : points) p->WriteToCache(bytes);
  const std::string path = DataFilePath(kParsCacheId);
  std::string error;
  if (path.empty() || !WriteFileAtomic(path, bytes, &error))
    throw EInOutError("Die Datei \"" + path + "\" kann nicht geschrieben werden: " + error, 5);
}

void TSensitivePunkteListe::SaveCache()
{
  // Writes what Points_ holds now; after LoadPoints(false) that is the selected points.
  std::vector<TSensitiverPunkt*> points;
  for (auto& p : Points_) points.push_back(p.get());
  WriteSensitivePointCache(points);
}

void TSensitivePunkteListe::RebuildPointCache(const std::string& iniPath)
{
  Lines_.clear();
  Points_.clear();
  std::vector<std::string> lines;
  if (FileExists(iniPath)) {
    TIniFile ini(iniPath);
    lines = ini.ReadSectionValues(kSection);
  }
  // One slot for each line; comments and lines that are no definition leave theirs null.
  std::vector<std::unique_ptr<TSensitiverPunkt>> points(lines.size());
  for (size_t i = lines.size(); i-- > 0;) {
    auto point = std::make_unique<TSensitiverPunkt>();
    if (!point->ParseDefinition(lines[i])) continue;
    // The result is not tested: a point with a failed formula stays in the list and the cache,
    // marked by its state.
    point->CompileFormulas();
    points[i] = std::move(point);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!points[i]) continue;
    Lines_.push_back(lines[i]);
    Points_.push_back(std::move(points[i]));
  }
  SaveCache();
  Rebuilt_ = true;
}

void TSensitivePunkteListe::LoadPoints(bool all)
{
  Lines_.clear();
  Points_.clear();
  Rebuilt_ = false;
  const std::string iniPath = DataFilePath(kParsIniId);
  const std::string cachePath = DataFilePath(kParsCacheId);
  const bool iniExists = FileExists(iniPath);
  const bool cacheExists = FileExists(cachePath);
  // No points defined anywhere: nothing to read and nothing to build.
  if (!iniExists && !cacheExists) return;
  if (iniExists && GeoNeedsRebuild(cachePath, iniPath)) {
    RebuildPointCache(iniPath);
  } else {
    std::ifstream in(cachePath, std::ios::binary);
    if (!in.is_open()) throw EInOutError("Die Datei \"" + cachePath + "\" kann nicht geöffnet werden", 2);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    bool damaged = false;
    while (pos < data.size()) {
      auto point = std::make_unique<TSensitiverPunkt>();
      if (!point->ReadFromCache(data, pos)) {
        // One bad record drops the points read before it as well, since the rebuild clears the
        // list and starts from the settings file.
        damaged = true;
        break;
      }
      // The cache holds no settings lines, so an empty one keeps the indexes of Lines_ and Points_
      // equal.
      Lines_.emplace_back();
      Points_.push_back(std::move(point));
    }
    if (damaged) RebuildPointCache(iniPath);
  }
  if (all) return;
  // Only the selected points, after a rebuild as after reading the cache.
  std::vector<std::string> lines;
  std::vector<std::unique_ptr<TSensitiverPunkt>> points;
  for (size_t i = 0; i < Points_.size(); ++i) {
    // A rebuild wrote the cache before this filter, so the file holds the unselected points too.
    if (!Points_[i]->IsSelected()) continue;
    lines.push_back(Lines_[i]);
    points.push_back(std::move(Points_[i]));
  }
  Lines_ = std::move(lines);
  Points_ = std::move(points);
}
