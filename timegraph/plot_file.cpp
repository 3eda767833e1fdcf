/*
 * Turns the bytes of a plot file into points of a graph series and, separately, sums up a file for
 * the preview. ReadPlotText runs '#' statements in the shared formula memory; the first line that
 * is neither blank, comment nor statement fixes kind, hour offset and scaling from what they left
 * there, and dated lines become points through IPlotSeries. ScanPlotText runs no formulas: it
 * recognises plain assignments, then collects dates and extremes, which FormatPlotScan writes as
 * text. Both split the bytes with SplitPlotLines and so agree on line ends.
 */
#include "timegraph/plot_file.h"

#include "core/codepage.h"
#include "core/file_services.h"
#include "core/parse.h"
#include "core/values.h"
#include "formula/formel.h"
#include "formula/formula_scanner.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Names a file's statements can assign in the formula memory, as in "#TYP:=4". They are in
// capitals because ReadPlotText raises a line to capitals before compiling it.
const char* const kVarType = "TYP";
const char* const kVarHours = "ZEIT";
const char* const kVarY0 = "Y0";
const char* const kVarY360 = "Y360";

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// With controls set, characters below 32 are stripped as well. The cast to unsigned is needed
// there: the bytes of a UTF-8 umlaut are negative as signed char and would count as control
// characters.
std::string Trim(const std::string& s, bool controls)
{
  auto skip = [controls](char c) {
    return IsBlankOrTab(c) || (controls && static_cast<unsigned char>(c) < 32);
  };
  size_t a = 0, b = s.size();
  while (a < b && skip(s[a])) ++a;
  while (b > a && skip(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// One pass: each pair of blanks becomes one blank.
std::string HalvePairs(const std::string& s)
{
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // Skips the partner of a copied blank, so two blanks become one, but three or four become two.
    // CollapseBlanks, in contrast, reduces a run of any length to one.
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
  }
  return out;
}

std::string CollapseBlanks(const std::string& s)
{
  std::string out;
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// Changes ASCII letters only, so the bytes of UTF-8 umlauts stay intact.
std::string UpperAZ(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Separators(std::string s)
{
  for (char& c : s)
    if (c == ',' || c == ';' || c == '\t') c = ' ';
  return s;
}

// Empty text, a reading error and a value that is not finite give the same nullopt, so callers
// need a single test.
std::optional<double> Number(const std::string& token)
{
  if (token.empty()) return std::nullopt;
  int32_t error = 0;
  const double v = ReadFloatText(token, error);
  if (error != 0 || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Looks at the first 12 characters at most. Use jd only when the result is true.
bool ReadDate(const std::string& token, double& jd)
{
  int32_t error = 0;
  DateTextToJD(token.substr(0, 12), jd, error, kStoredText);
  return error == 0 && std::isfinite(jd);
}

// The colon or point is required first, so that a plain number is not taken for a time. Only the
// form is tested; the hours go no further.
bool ReadTime(const std::string& token)
{
  if (token.find(':') == std::string::npos && token.find('.') == std::string::npos) return false;
  int32_t error = 0;
  double hours = 0;
  ParseTimeText(token, hours, error, kStoredText);
  return error == 0;
}

// Entries have the form name=value and are compared without regard to ASCII case: with "Rot=255"
// the token "ROT" gives 255. The first matching name decides, even if its value is no number; an
// entry without '=' is passed over.
std::optional<double> ColourByName(const std::string& name, const std::vector<std::string>& names)
{
  const std::string up = UpperAZ(name);
  for (const std::string& entry : names) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || UpperAZ(entry.substr(0, eq)) != up) continue;
    return Number(Trim(entry.substr(eq + 1), false));
  }
  return std::nullopt;
}

// "Not set" is held in the attribute and not in the value, so a variable that a file sets to 0
// still counts as set.
bool IsSet(TMemArray& memory, const char* name) { return memory.GetAttributeByName(name, 2) != vtNoValue; }
bool IsSet(TMemArray& memory, int cell) { return memory.GetAttribute(cell, 2) != vtNoValue; }

void Unset(TMemArray& memory, const char* name)
{
  memory.SetValueByName(name, 0);
  memory.SetAttributeByName(name, 2, vtNoValue);
}

void Unset(TMemArray& memory, int cell)
{
  memory.SetValue(cell, 0);
  memory.SetAttribute(cell, 2, vtNoValue);
}

// Cuts at the last point only: "a.b.plt" gives "a.b".
std::string FileStem(const std::string& fileName)
{
  return QFileInfo(QString::fromStdString(fileName)).completeBaseName().toStdString();
}

bool ReadWholeFile(const std::string& fileName, std::string& bytes)
{
  QFile file(QString::fromStdString(PathFromStored(fileName)));
  if (!file.open(QIODevice::ReadOnly)) return false;
  bytes = file.readAll().toStdString();
  return true;
}

}  // namespace

// A line ends at CR, and an LF right behind it belongs to that end: "a\r\nb\r" gives "a" and "b".
// A lone LF stays inside its line, which is what ScanPlotText reports as a UNIX file. The last
// line needs no CR, but an empty rest adds no line.
std::vector<std::string> SplitPlotLines(const std::string& bytes)
{
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      lines.push_back(Win1252ToUtf8(current));
      current.clear();
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += bytes[i];
    }
  }
  if (!current.empty()) lines.push_back(Win1252ToUtf8(current));
  return lines;
}

// An empty name or an unreadable file gives a default range and adds no points.
TPlotRange ReadPlotFile(const std::string& fileName, IPlotSeries& series, int fileCount, int fileNumber,
                        const TPlotReadHooks& hooks)
{
  std::string bytes;
  if (fileName.empty() || !ReadWholeFile(fileName, bytes)) return {};
  return ReadPlotText(bytes, series, fileCount, fileNumber, hooks);
}

TPlotRange ReadPlotText(const std::string& bytes, IPlotSeries& series, int fileCount, int fileNumber,
                        const TPlotReadHooks& hooks)
{
  TPlotRange range;
  CFormel& formel = SharedFormel();
  TMemArray& memory = formel.Memory();
  // The formula memory is shared, so values left by an earlier file would otherwise pass for this
  // file's header.
  Unset(memory, 1);
  Unset(memory, 2);
  for (const char* name : {kVarType, kVarHours, kVarY0, kVarY360}) Unset(memory, name);

  const double size = static_cast<double>(bytes.size());
  double read = 0;
  bool firstData = true;
  int kind = pkValues;
  double hourOffset = 0;
  bool scale = false;
  double y0 = 0, y360 = 0;
  // Maps y0 to 0 and y360 to 360: with y0 = 10 and y360 = 20, the value 15 becomes 360 / 10 * 5 =
  // 180. The captures are by reference, because the limits are set later, at the first data line.
  auto scaled = [&](double v) { return scale ? 360.0 / (y360 - y0) * (v - y0) : v; };
  auto add = [&](double x, double y) {
    // A value that overflows its scaling leaves a gap rather than a spike.
    if (std::isfinite(x) && std::isfinite(y)) series.AddPoint(x, y);
  };

  for (const std::string& raw : SplitPlotLines(bytes)) {
    // Progress counts bytes of the file, so the line is turned back into Windows-1252, where an
    // umlaut is one byte; the 2 stands for CR LF.
    read += static_cast<double>(Utf8ToWin1252(raw).size()) + 2;
    const std::string line = HalvePairs(UpperAZ(Trim(raw, false)));
    if (line.empty() || line[0] == '%') continue;
    // Evaluated for the assignments it makes in the memory; the result is not used. At most 100
    // characters are compiled. A statement below the first data line still runs, but kind, hour
    // offset and scaling are no longer read from the memory.
    if (line[0] == '#') {
      formel.Reset();
      formel.SetSource(Utf8Left(std::string_view(line).substr(1), 100));
      try {
        formel.Compile(2);
        bool error = false;
        if (!formel.HasError()) formel.EvalBoolean(error);
      } catch (...) {
        // A statement that fails is ignored, as one with a syntax error.
      }
      continue;
    }
    std::string data = Separators(line);
    while (!data.empty() && data.back() == ' ') data.pop_back();
    // A second pass is needed because separators have just become blanks: "1.1.2000; 5" now holds
    // two in a row.
    data = HalvePairs(data);

    // Runs once, before the line is checked for a valid date, so even a line that is dropped
    // further down ends the header.
    if (firstData) {
      firstData = false;
      // The named variables overwrite cells 1 and 2, so Y0 and Y360 win over M[1] and M[2] when a
      // file sets both.
      if (IsSet(memory, kVarY0)) {
        memory.SetValue(1, memory.GetValueByName(kVarY0));
        memory.SetAttribute(1, 2, vtReal);
      }
      if (IsSet(memory, kVarY360)) {
        memory.SetValue(2, memory.GetValueByName(kVarY360));
        memory.SetAttribute(2, 2, vtReal);
      }
      if (IsSet(memory, kVarType)) {
        const double t = std::round(memory.GetValueByName(kVarType));
        // Limits the value before the cast, which is undefined for numbers an int cannot hold;
        // anything not finite or of 1000 and more becomes -1.
        kind = std::isfinite(t) && std::fabs(t) < 1000 ? static_cast<int>(t) : -1;
        series.SetKind(kind);
        if (kind == pkEvents || kind == pkColourBands) series.UseLabelCallback();
      }
      hourOffset = IsSet(memory, kVarHours) ? memory.GetValueByName(kVarHours) : 0;
      if (!std::isfinite(hourOffset)) hourOffset = 0;
      // Both limits must be set and finite. They are returned as the range even if they do not
      // ascend, but scaling needs y0 < y360 and a finite factor, which rules out a division by
      // zero.
      if (IsSet(memory, 1) && IsSet(memory, 2) && std::isfinite(memory.GetValue(1)) &&
          std::isfinite(memory.GetValue(2))) {
        y0 = memory.GetValue(1);
        y360 = memory.GetValue(2);
        range = {y0, y360};
        scale = y0 < y360 && std::isfinite(360.0 / (y360 - y0));
      }
    }

    // Date, or time and date, followed by a blank.
    size_t blank = data.find(' ');
    // Without a blank there is nothing behind the date, so the line is dropped.
    if (blank == std::string::npos) continue;
    double day = 0;
    std::string first = data.substr(0, blank);
    if (!ReadDate(first, day)) {
      if (!ReadTime(first)) continue;
      const size_t next = data.find(' ', blank + 1);
      if (next == std::string::npos) continue;
      if (!ReadDate(data.substr(blank + 1, next - blank - 1), day)) continue;
      // Moves on to the blank behind the date, so that rest begins with the value in both forms,
      // "date value" and "time date value".
      blank = next;
    }
    const std::string rest = data.substr(blank + 1);
    bool keep = true;

    if (kind == pkCandles) {
      std::vector<double> values;
      size_t pos = 0;
      while (pos < rest.size() && values.size() < 4) {
        size_t end = rest.find(' ', pos);
        if (end == std::string::npos) end = rest.size();
        const std::optional<double> v = Number(rest.substr(pos, end - pos));
        // A token that is no number ends the reading, and fewer than four values drop the whole
        // line; further values are ignored.
        if (!v) break;
        values.push_back(*v);
        pos = end + 1;
      }
      if (values.size() < 4) continue;
      // The four values become four points a quarter of a day apart, at day, day + 0.25, day + 0.5
      // and day + 0.75.
      for (size_t k = 0; k < 4; ++k) add(day + 0.25 * static_cast<double>(k), scaled(values[k]));
    } else {
      // -1 stands for "no value given", as on a line that has just a quoted text. A written -1 is
      // therefore treated alike: an event gets no value point, a colour band gets 1.
      double value = -1;
      std::string text;
      if (!rest.empty() && rest[0] == '"') {
        text = rest;
      } else {
        size_t end = rest.find(' ');
        const std::string token = rest.substr(0, std::min(end, rest.size())).substr(0, 12);
        std::optional<double> v = Number(token);
        // A token that is no number may be a colour name; if it is neither, the line is dropped.
        if (!v) v = ColourByName(token, hooks.ColourNames);
        if (!v) keep = false;
        else value = *v;
        if (end != std::string::npos) text = rest.substr(end + 1);
      }
      if (!keep) continue;
      if (kind == pkValues) {
        // ZEIT is in hours and x in days, so 6 shifts the point by 0.25. The other kinds are not
        // shifted.
        add(day + hourOffset / 24, scaled(value));
      } else if (kind == pkEvents || kind == pkColourBands) {
        if (value != -1) add(day, value);
        else if (kind == pkColourBands) add(day, 1);
        if (kind == pkEvents && !text.empty()) {
          if (text[0] == '"') text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
          // The text itself is kept by the series; the point carries the number AddEventText
          // returns for it, on the same day as the value point.
          add(day, series.AddEventText(text));
        }
      }
    }

    // fileNumber counts from 0: half of the second of two files gives (0.5 + 1) / 2 * 100 = 75.
    // Lines left by a continue above pass neither this nor the stop test.
    if (fileCount != 0 && size != 0 && hooks.Progress)
      hooks.Progress((read / size + fileNumber) / fileCount * 100);
    // Stopping keeps the points added so far, and the range is still returned.
    if (hooks.Stopped && hooks.Stopped()) break;
  }
  return range;
}

// A result that is not ok and has no error means "not a readable .plt file";
// TOpenPlotDialog::Preview relies on this to try the text as a list of names.
TPlotScan ScanPlotFile(const std::string& fileName)
{
  TPlotScan scan;
  if (fileName.empty()) return scan;
  const QFileInfo info(QString::fromStdString(PathFromStored(fileName)));
  if (!info.isFile() || info.suffix().toUpper() != "PLT") return scan;
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return scan;
  return ScanPlotText(FileStem(fileName), bytes);
}

TPlotScan ScanPlotText(const std::string& name, const std::string& bytes)
{
  TPlotScan scan;
  scan.Name = name;
  const size_t cr = bytes.find('\r');
  // Takes what stands before the first CR, at most 100 bytes. In a CR LF file the LF comes behind
  // that CR and is not seen; an LF found here means lines without CR.
  const std::string firstLine = bytes.substr(0, std::min<size_t>(cr == std::string::npos ? bytes.size() : cr, 100));
  if (firstLine.find('\n') != std::string::npos) {
    scan.Error = "UNIX-Datei";
    return scan;
  }
  scan.TypeName = "Werte";
  const std::vector<std::string> lines = SplitPlotLines(bytes);
  // Shared by both loops: the first stops at a line beginning with a digit, and the second starts
  // with that same line.
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i], true);
    if (line.empty() || line[0] == '%') continue;
    if (line[0] >= '0' && line[0] <= '9') break;
    if (line[0] != '#' || line.find(":=") == std::string::npos) continue;
    std::string s;
    // "# typ := 4" becomes "TYP:=4", which gives the key "TYP" and the value 4. An expression on
    // the right is no number and is passed over.
    for (char c : UpperAZ(line.substr(1)))
      if (c != ' ') s += c;
    const size_t at = s.find(":=");
    const std::string key = s.substr(0, at);
    const std::optional<double> v = Number(s.substr(at + 2));
    if (!v) continue;
    if (key == "TYP") {
      // The limit comes before the cast to int, and a fraction such as 1.5 is not accepted as a
      // type.
      if (std::fabs(*v) > 1e9 || *v != std::trunc(*v)) continue;
      scan.Type = static_cast<int>(*v);
      if (scan.Type == 1) scan.TypeName = "Ereignisse";
      else if (scan.Type == 2 || scan.Type == 3) scan.TypeName = "Farbbereiche";
      else if (scan.Type == 4) scan.TypeName = "Candle-Sticks";
    } else if (key == "Y0" || key == "M[1]") {
      scan.Y0 = *v;
    } else if (key == "Y360" || key == "M[2]") {
      scan.Y360 = *v;
    }
  }
  bool first = true;
  for (; i < lines.size(); ++i) {
    const std::string line = Trim(CollapseBlanks(Separators(lines[i])), true);
    if (line.empty()) continue;
    std::vector<std::string> tokens;
    size_t pos = 0;
    // The line is trimmed and has single blanks, so there is at least one token and none is empty.
    // The last one sets pos to size + 1, which ends the loop.
    while (pos <= line.size()) {
      size_t end = line.find(' ', pos);
      if (end == std::string::npos) end = line.size();
      tokens.push_back(line.substr(pos, end - pos));
      pos = end + 1;
    }
    std::string date = tokens[0];
    // Puts the date first for display: "12:30 1.1.2000 5" shows as "1.1.2000 12:30".
    if (date.find(':') != std::string::npos) date = (tokens.size() > 1 ? tokens[1] : std::string()) + " " + tokens[0];
    if (first) scan.FirstDate = date;
    else scan.LastDate = date;
    first = false;
    if (scan.Type == 0 || scan.Type == 4)
      if (const std::optional<double> v = Number(tokens.back())) {
        scan.Min = std::min(scan.Min, *v);
        scan.Max = std::max(scan.Max, *v);
      }
  }
  scan.ok = true;
  return scan;
}

// Finds the fewest significant digits that read back as the same double; 17 are enough for any. So
// 0.1 gives "0.1" and not its long binary expansion. Negative zero gives "0".
std::string ShortestGeneral(double value)
{
  if (!std::isfinite(value)) return value != value ? "NAN" : value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buffer[64];
  int precision = 1;
  for (; precision < 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*E", precision - 1, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  // Needed when the loop ran out without a match: the buffer then still holds 16 digits while
  // precision is 17.
  std::snprintf(buffer, sizeof buffer, "%.*E", precision - 1, value);
  const std::string e = buffer;
  const int exponent = std::atoi(e.c_str() + e.find('E') + 1);
  // Plain digits within the usual range, the exponent form beyond it.
  if (exponent >= -5 && exponent < 15) {
    // The digits behind the point are those the exponent leaves over: 1234.5 needs 5 digits and
    // has exponent 3, so 5 - 1 - 3 = 1. For 1500 the sum is negative, and max makes it 0.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, precision - 1 - exponent), value);
    std::string s = buffer;
    // Zeros are cut only behind a point; otherwise 1500 would become 15.
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s;
  }
  std::string mantissa = e.substr(0, e.find('E'));
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + "E" + std::to_string(exponent);
}

// A scan with an error gives just the name and the error. Limits and extremes appear for types 0
// and 4, the ones ScanPlotText collects extremes for. If lines is given, the rows are appended to
// what it already holds; the text has CR LF between rows and none at the end.
std::string FormatPlotScan(const TPlotScan& scan, std::vector<std::string>* lines)
{
  std::vector<std::string> out;
  out.push_back("Name = " + scan.Name);
  if (!scan.Error.empty()) out.push_back("Err = " + scan.Error);
  if (scan.ok) {
    out.push_back("Typ = " + scan.TypeName);
    out.push_back("dAnf = " + scan.FirstDate);
    out.push_back("dEnd = " + scan.LastDate);
    if (scan.Type == 0 || scan.Type == 4) {
      out.push_back("y0 = " + ShortestGeneral(scan.Y0));
      out.push_back("rMin = " + ShortestGeneral(scan.Min));
      out.push_back("y360 = " + ShortestGeneral(scan.Y360));
      out.push_back("rMax = " + ShortestGeneral(scan.Max));
    }
  }
  std::string text;
  for (const std::string& l : out) {
    if (!text.empty()) text += "\r\n";
    text += l;
    if (lines) lines->push_back(l);
  }
  return text;
}
