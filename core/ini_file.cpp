#include "core/ini_file.h"

#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/ini_file_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace ini_text;

// Case folding for section and key names: the Windows profile functions
// compare without regard to case, umlauts and accented letters included.
std::string FoldName(std::string_view s)
{
  std::string r;
  r.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t c = Utf8Decode(s, pos);
    if (c >= U'a' && c <= U'z') c -= 0x20;
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;
    else if (c == 0xFF) c = 0x178;
    else if (c == 0x161 || c == 0x153 || c == 0x17E) c -= 1;
    Utf8Append(r, c);
  }
  return r;
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// Every character has a Windows-1252 byte (and the text is valid UTF-8).
bool FitsWin1252(std::string_view text)
{
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = Utf8Decode(text, pos);
    if (c == kReplacementChar || UnicodeToWin1252(c) < 0) return false;
  }
  return true;
}

}  // namespace

// A file is written in Windows-1252, as the program always wrote it, while
// every character fits; otherwise whole in UTF-8 behind the byte-order mark,
// so that a Polish or Cyrillic folder name never becomes "?".
std::string EncodeIniText(std::string_view text)
{
  if (FitsWin1252(text)) return Utf8ToWin1252(text);
  return kUtf8Mark + std::string(text);
}

// A file that begins with the byte-order mark is UTF-8, any other Windows-1252.
// A byte that is no valid UTF-8 in a marked file is read as its Windows-1252
// character, so the text inside is always sound UTF-8.
std::string DecodeIniBytes(std::string_view bytes)
{
  if (bytes.substr(0, kUtf8Mark.size()) != kUtf8Mark) return Win1252ToUtf8(bytes);
  bytes.remove_prefix(kUtf8Mark.size());
  std::string text;
  text.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t start = pos;
    const char32_t c = Utf8Decode(bytes, pos);
    if (c == kReplacementChar && bytes.substr(start, pos - start) != "\xEF\xBF\xBD")
      Utf8Append(text, Win1252ToUnicode(static_cast<unsigned char>(bytes[start])));
    else
      text.append(bytes.substr(start, pos - start));
  }
  return text;
}

namespace {

// A value or name must stay on its own line; a line break in it would make
// new keys or sections of the rest.
std::string OneLine(std::string s)
{
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(std::string fileName) : FileName_(std::move(fileName)) { Load(); }

TIniFile::~TIniFile()
{
  // Changes nobody wrote are written now; when the disk refuses them, the
  // user hears of it here, for the file stays as it was.
  if (!UpdateFile())
    ConfirmBox("Die Datei \"" + FileName_ + "\" kann nicht geschrieben werden:\n" + LastError_, mtError, mbOK);
}

TIniFile::Stamp TIniFile::CurrentStamp() const
{
  Stamp st;
  struct stat sb {};
  if (::stat(FileName_.c_str(), &sb) != 0) return st;
  st.Exists = true;
  st.Size = sb.st_size;
  st.MTimeNs = static_cast<int64_t>(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
  st.Inode = sb.st_ino;
  return st;
}

TIniFile::Line TIniFile::ParseLine(std::string text)
{
  Line l;
  l.Text = std::move(text);
  std::string t = Trim(l.Text);
  if (t.empty() || t[0] == ';') return l;
  if (t[0] == '[') {
    size_t e = t.find(']');
    l.Type = Line::Section;
    l.Folded = FoldName(Trim(t.substr(1, e == std::string::npos ? std::string::npos : e - 1)));
    return l;
  }
  size_t eq = t.find('=');
  if (eq == std::string::npos) return l;
  std::string key = Trim(t.substr(0, eq));
  if (key.empty()) return l;
  l.Type = Line::Key;
  l.Folded = FoldName(key);
  l.Value = Trim(t.substr(eq + 1));
  return l;
}

void TIniFile::Load()
{
  Lines_.clear();
  Loaded_ = CurrentStamp();
  Eol_ = "\n";
  std::ifstream in(FileName_, std::ios::binary);
  if (!in) return;
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string text = DecodeIniBytes(ss.str());
  // CR LF, a lone LF and a lone CR each end a line, as in the section file.
  // Every line keeps its own line end, so lines we do not touch are written
  // back byte for byte; new lines take the first line end of the file.
  bool eolSeen = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t p = text.find_first_of("\r\n", start);
    Line l = ParseLine(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) {
      Lines_.push_back(std::move(l));
      break;
    }
    size_t next = p + 1;
    if (text[p] == '\r' && next < text.size() && text[next] == '\n') ++next;
    l.Eol = text.substr(p, next - p);
    if (!eolSeen) {
      Eol_ = l.Eol;
      eolSeen = true;
    }
    Lines_.push_back(std::move(l));
    start = next;
  }
}

void TIniFile::Refresh()
{
  if (CurrentStamp() == Loaded_) return;
  Load();
  for (const Change& c : Journal_) Apply(c);
}

void TIniFile::Apply(const Change& c)
{
  switch (c.Type) {
  case Change::Write: ApplyWrite(c.Section, c.Key, c.Value); break;
  case Change::Erase: ApplyErase(c.Section); break;
  case Change::Delete: ApplyDelete(c.Section, c.Key); break;
  }
}

const TIniFile::Line* TIniFile::FindKey(const std::string& section, const std::string& key) const
{
  std::string fs = FoldName(section), fk = FoldName(key);
  bool in = false;
  for (const Line& l : Lines_) {
    if (l.Type == Line::Section) in = l.Folded == fs;
    else if (in && l.Type == Line::Key && l.Folded == fk) return &l;
  }
  return nullptr;
}

void TIniFile::ApplyWrite(const std::string& section, const std::string& key,
                          const std::string& value)
{
  std::string fs = FoldName(section), fk = FoldName(key);
  bool in = false, inFirst = false;
  size_t firstSection = SIZE_MAX, insertAfter = SIZE_MAX;
  for (size_t i = 0; i < Lines_.size(); ++i) {
    Line& l = Lines_[i];
    if (l.Type == Line::Section) {
      in = l.Folded == fs;
      // A section that stands twice is read as one; new keys go to its first block.
      inFirst = in && firstSection == SIZE_MAX;
      if (inFirst) firstSection = insertAfter = i;
      continue;
    }
    if (!in) continue;
    if (l.Type == Line::Key && l.Folded == fk) {
      l.Text = l.Text.substr(0, l.Text.find('=')) + "=" + value;
      l.Value = Trim(value);
      return;
    }
    if (inFirst && !Trim(l.Text).empty()) insertAfter = i;
  }
  std::string text = key + "=" + value;
  if (firstSection != SIZE_MAX) {
    Lines_.insert(Lines_.begin() + static_cast<ptrdiff_t>(insertAfter + 1), ParseLine(text));
    return;
  }
  if (!Lines_.empty() && !Trim(Lines_.back().Text).empty()) Lines_.push_back(ParseLine(""));
  Lines_.push_back(ParseLine("[" + section + "]"));
  Lines_.push_back(ParseLine(text));
}

void TIniFile::ApplyErase(const std::string& section)
{
  std::string fs = FoldName(section);
  bool in = false;
  std::vector<Line> kept;
  kept.reserve(Lines_.size());
  for (Line& l : Lines_) {
    if (l.Type == Line::Section) in = l.Folded == fs;
    if (!in) kept.push_back(std::move(l));
  }
  Lines_ = std::move(kept);
}

void TIniFile::ApplyDelete(const std::string& section, const std::string& key)
{
  std::string fs = FoldName(section), fk = FoldName(key);
  bool in = false;
  for (size_t i = 0; i < Lines_.size(); ++i) {
    const Line& l = Lines_[i];
    if (l.Type == Line::Section) in = l.Folded == fs;
    else if (in && l.Type == Line::Key && l.Folded == fk) {
      Lines_.erase(Lines_.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
  }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def)
{
  Refresh();
  const Line* l = FindKey(section, key);
  return l ? l->Value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value)
{
  Refresh();
  Change c{Change::Write, OneLine(section), OneLine(key), OneLine(value)};
  const Line* l = FindKey(c.Section, c.Key);
  if (l && l->Value == c.Value) return;
  Apply(c);
  Journal_.push_back(std::move(c));
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def)
{
  int32_t v;
  return ParseInt32(ReadString(section, key, ""), v) ? v : def;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
  WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def)
{
  int32_t v;
  return ParseInt32(ReadString(section, key, ""), v) ? v != 0 : def;
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section)
{
  Refresh();
  std::vector<std::string> keys;
  std::string fs = FoldName(section);
  bool in = false;
  for (const Line& l : Lines_) {
    if (l.Type == Line::Section) in = l.Folded == fs;
    else if (in && l.Type == Line::Key) keys.push_back(Trim(l.Text.substr(0, l.Text.find('='))));
  }
  return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section)
{
  Refresh();
  std::vector<std::string> lines;
  std::string fs = FoldName(section);
  bool in = false;
  for (const Line& l : Lines_) {
    if (l.Type == Line::Section) in = l.Folded == fs;
    else if (in && l.Type == Line::Key)
      lines.push_back(Trim(l.Text.substr(0, l.Text.find('='))) + "=" + l.Value);
  }
  return lines;
}

std::vector<std::string> TIniFile::ReadSections()
{
  Refresh();
  std::vector<std::string> names;
  std::vector<std::string> seen;
  for (const Line& l : Lines_) {
    if (l.Type != Line::Section || std::find(seen.begin(), seen.end(), l.Folded) != seen.end())
      continue;
    seen.push_back(l.Folded);
    std::string t = Trim(l.Text);
    size_t e = t.find(']');
    names.push_back(Trim(t.substr(1, e == std::string::npos ? std::string::npos : e - 1)));
  }
  return names;
}

bool TIniFile::SectionExists(const std::string& section)
{
  Refresh();
  std::string fs = FoldName(section);
  return std::any_of(Lines_.begin(), Lines_.end(),
                     [&](const Line& l) { return l.Type == Line::Section && l.Folded == fs; });
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key)
{
  Refresh();
  return FindKey(section, key) != nullptr;
}

void TIniFile::EraseSection(const std::string& section)
{
  Refresh();
  if (!SectionExists(section)) return;
  Change c{Change::Erase, section, {}, {}};
  Apply(c);
  Journal_.push_back(std::move(c));
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
  Refresh();
  if (!FindKey(section, key)) return;
  Change c{Change::Delete, section, key, {}};
  Apply(c);
  Journal_.push_back(std::move(c));
}

bool TIniFile::UpdateFile()
{
  if (Journal_.empty()) return true;
  // Another program's save between this one's reading and writing would be
  // written over: the changes go onto the file as it is in this turn.
  const TFileTurn turn(FileName_);
  Refresh();
  std::string text;
  for (const Line& l : Lines_) {
    text += l.Text;
    text += l.Eol.empty() ? Eol_ : l.Eol;
  }
  // What a stopped save of this file left behind goes with the next one.
  RemoveStaleTempsOf(FileName_);
  if (!WriteFileAtomic(FileName_, EncodeIniText(text), &LastError_)) return false;
  LastError_.clear();
  Journal_.clear();
  Loaded_ = CurrentStamp();
  return true;
}

bool TIniFile::UpdateFileOrDiscard()
{
  if (UpdateFile()) return true;
  Journal_.clear();
  return false;
}

// ---------------------------------------------------------------------------
// THistoryList

void THistoryList::AddRecent(const std::string& text)
{
  Lines.insert(Lines.begin(), text);
  Lines.erase(std::remove(Lines.begin() + 1, Lines.end(), text), Lines.end());
  while (static_cast<int64_t>(Lines.size()) > std::max<int32_t>(Limit, 0)) Lines.pop_back();
}

