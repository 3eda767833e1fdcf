/*
 * Reads and rewrites single fields of the comma-separated graph lines, tidies whole lists of them
 * and brings unusable graph settings back into range. The getters go through Field and LgfFields
 * and turn a bad number into a default, while the setters go through SetField, which puts the line
 * together anew. A view holds a pointer to the caller's vector, so edits land there at once and
 * the vector must outlive the view.
 */
#include "timegraph/lgf_strings.h"

#include "core/display_settings.h"
#include "core/file_services.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/texts.h"

#include <QFileInfo>

#include <cmath>

namespace {

// Read in place of a line whose index is out of range: switched off, width 1, style 0, colour 0.
const char* const kDefaultLine = "0,So,So,1,0,0";

std::string TrimBlanksTabs(std::string s)
{
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// Leaves value untouched and returns false for empty or unreadable text, so the callers keep their
// default.
bool ReadInt(const std::string& text, int32_t& value)
{
  if (text.empty()) return false;
  int32_t error = 0;
  const int32_t v = ReadIntText(text, error);
  if (error != 0) return false;
  value = v;
  return true;
}

}  // namespace

std::array<std::string, 6> LgfFields(const std::string& line)
{
  std::array<std::string, 6> f;
  const std::string s = TrimBlanksTabs(line);
  size_t start = 0;
  for (int n = 0; n < 6; ++n) {
    if (start > s.size()) break;
    size_t end = n == 5 ? std::string::npos : s.find(',', start);
    if (end == std::string::npos) {
      f[static_cast<size_t>(n)] = TrimBlanksTabs(s.substr(start));
      start = s.size() + 1;
    } else {
      f[static_cast<size_t>(n)] = TrimBlanksTabs(s.substr(start, end - start));
      start = end + 1;
    }
  }
  return f;
}

// n counts from 1, so the six fields are 1 to 6.
std::string TLgfStrings::Field(int i, int n) const
{
  const std::string& line = i >= 0 && i < Count() ? (*Lines_)[static_cast<size_t>(i)] : std::string(kDefaultLine);
  return LgfFields(line)[static_cast<size_t>(n - 1)];
}

// An index outside the list is ignored. The line is written back with six fields, so "1,a,b"
// becomes "1,a,b,2,," once its width is set to 2.
void TLgfStrings::SetField(int i, int n, const std::string& text)
{
  if (i < 0 || i >= Count()) return;
  std::string& line = (*Lines_)[static_cast<size_t>(i)];
  std::array<std::string, 6> f = LgfFields(line);
  f[static_cast<size_t>(n - 1)] = text;
  line = f[0];
  for (size_t k = 1; k < 6; ++k) line += "," + f[k];
}

bool TLgfStrings::IsOn(int i) const { return Field(i, 1) == "1"; }
std::string TLgfStrings::GetTitle(int i) const { return Field(i, 2); }
std::string TLgfStrings::GetSource(int i) const { return Field(i, 3); }

// A number outside 1 to 10 is replaced and not clamped: 12 gives 1.
int TLgfStrings::GetWidth(int i) const
{
  int32_t v = 0;
  return ReadInt(Field(i, 4), v) && v >= 1 && v <= 10 ? v : 1;
}

int TLgfStrings::GetStyle(int i) const
{
  int32_t v = 0;
  return ReadInt(Field(i, 5), v) && v >= 0 && v <= 4 ? v : 0;
}

int32_t TLgfStrings::GetColor(int i) const
{
  int32_t v = 0;
  return ReadInt(Field(i, 6), v) ? v : 0;
}

void TLgfStrings::SetOn(int i, uint8_t on) { SetField(i, 1, std::to_string(on)); }
void TLgfStrings::SetTitle(int i, const std::string& text) { SetField(i, 2, text); }
void TLgfStrings::SetSource(int i, const std::string& text) { SetField(i, 3, text); }
void TLgfStrings::SetWidth(int i, int width) { SetField(i, 4, std::to_string(width)); }
void TLgfStrings::SetStyle(int i, uint8_t style) { SetField(i, 5, std::to_string(style)); }
void TLgfStrings::SetColor(int i, int32_t colour) { SetField(i, 6, std::to_string(colour)); }

// Runs from the end so that an erased line does not shift the ones still to be checked.
void TLgfStrings::DeleteEmptyLines()
{
  for (int i = Count() - 1; i >= 0; --i)
    if (GetSource(i).empty()) Lines_->erase(Lines_->begin() + i);
}

bool TLgfStrings::ListsEqual(const TLgfStrings& other) const { return *Lines_ == *other.Lines_; }

// Positions past the end of a short list read as off. The reference points into this object, and
// its content changes with the next call.
const std::vector<uint8_t>& TLgfPlStrings::GetActiveSet()
{
  Active_.assign(40, 0);
  for (int p = 1; p <= 39; ++p) Active_[static_cast<size_t>(p)] = IsOn(p - 1) ? 1 : 0;
  return Active_;
}

bool TLgfPlStrings::HasOwnSettings(int i) const
{
  return IsOn(i) || GetWidth(i) != 1 || GetColor(i) != 0 || GetStyle(i) != 0;
}

void TLgfPlStrings::DeleteDefaultLines()
{
  for (int i = Count() - 1; i >= 0; --i)
    if (!HasOwnSettings(i)) Lines_->erase(Lines_->begin() + i);
}

void TLgfPlStrings::DeleteMissingFiles()
{
  for (int i = Count() - 1; i >= 0; --i) {
    const std::string path = PlotFilePath(GetSource(i));
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile()) Lines_->erase(Lines_->begin() + i);
  }
}

// Appends 39 switched-off lines in table order, then lets each older line replace the first later
// line with the same source. Four stored lines give 43, and four rounds bring the list back to 39;
// a stored line without a match is dropped.
void TLgfPlStrings::BuildFromPointTable(const std::array<uint8_t, 40>& codes)
{
  std::vector<std::string>& lines = *Lines_;
  for (int p = 1; p <= 39; ++p) {
    const PointCode code = codes[static_cast<size_t>(p)];
    lines.push_back("0,<Pl{" + PlanetShort(code) + "}>," + PlanetName(code) + ",");
  }
  while (lines.size() >= 40) {
    const std::string first = lines.front();
    const std::string source = LgfFields(first)[2];
    for (size_t k = 1; k < lines.size(); ++k)
      if (LgfFields(lines[k])[2] == source) {
        lines[k] = first;
        break;
      }
    lines.erase(lines.begin());
  }
}

TTimeGraphListHooks TimeGraphListHooks()
{
  TTimeGraphListHooks hooks;
  hooks.DeleteMissingFiles = [](std::vector<std::string>& lines) { TLgfPlStrings(lines).DeleteMissingFiles(); };
  hooks.DeleteEmptyLines = [](std::vector<std::string>& lines) { TLgfStrings(lines).DeleteEmptyLines(); };
  hooks.DeleteDefaultLines = [](std::vector<std::string>& lines) { TLgfPlStrings(lines).DeleteDefaultLines(); };
  hooks.BuildFromPointTable = [](std::vector<std::string>& lines) {
    std::array<uint8_t, 40> codes{};
    if (CParameter* p = Parameter())
      codes = p->PlanetTable;
    else
      codes = kDefaultPlanetTable;
    TLgfPlStrings(lines).BuildFromPointTable(codes);
  };
  return hooks;
}

void RepairGraphSettings(TTimeGraphSettings& s)
{
  // Summed in 64 bits so that two large day counts cannot overflow. One of them may be negative:
  // -10 before and 20 after run from the tenth to the twentieth day from today.
  if (static_cast<int64_t>(s.DaysBefore) + s.DaysAfter < 0) {
    s.DaysBefore = 5;
    s.DaysAfter = 730;
  }
  if (s.Divisor == 0 || std::abs(s.Divisor) > 360) s.Divisor = 1;
  // Needs the divisor repaired just above, as it divides by it. With divisor 4 the limit is 90, so
  // a repetition of 100 becomes 0.
  if (360.0 / std::abs(s.Divisor) < s.Repetition || !std::isfinite(s.Repetition)) s.Repetition = 0;
  switch (s.Calculation) {
    case 5: case 6: case 7: case 9: case 10: case 14: case 33: case 34: case 35: case 36: break;
    default: s.Calculation = 10;
  }
  if (s.Direction > 1) s.Direction = 0;
}

std::string PlotFilePath(const std::string& source) { return PathFromStored(source); }

bool SamePlotFile(const std::string& a, const std::string& b)
{
  const QFileInfo fa(QString::fromStdString(PlotFilePath(a))), fb(QString::fromStdString(PlotFilePath(b)));
  // Qt returns an empty canonical path for a missing file, so without this test two missing files
  // would count as the same one.
  if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
  return fa.absoluteFilePath() == fb.absoluteFilePath();
}
