#pragma once
// Line definitions of the time-line graph: "on,title,source,width,style,colour"
// kept in the four lists of section "Lineargrafik", the list upkeep that the
// settings call through their hooks, and the repair of the graph settings.

#include "core/settings_lists.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The fields of one line, trimmed; field 6 runs to the end of the line.
std::array<std::string, 6> LgfFields(const std::string& line);

// A view on a list of line definitions.
class TLgfStrings {
public:
  explicit TLgfStrings(std::vector<std::string>& lines) : Lines_(&lines) {}
  virtual ~TLgfStrings() = default;

  int Count() const { return static_cast<int>(Lines_->size()); }
  std::vector<std::string>& Lines() { return *Lines_; }
  const std::vector<std::string>& Lines() const { return *Lines_; }

  bool IsOn(int i) const;
  std::string GetTitle(int i) const;
  std::string GetSource(int i) const;
  int GetWidth(int i) const;
  int GetStyle(int i) const;
  int32_t GetColor(int i) const;
  void SetOn(int i, uint8_t on);
  void SetTitle(int i, const std::string& text);
  void SetSource(int i, const std::string& text);
  void SetWidth(int i, int width);
  void SetStyle(int i, uint8_t style);
  void SetColor(int i, int32_t colour);
  void DeleteEmptyLines();
  bool ListsEqual(const TLgfStrings& other) const;

protected:
  std::string Field(int i, int n) const;
  void SetField(int i, int n, const std::string& text);
  std::vector<std::string>* Lines_;
};

class TLgfPlStrings : public TLgfStrings {
public:
  using TLgfStrings::TLgfStrings;
  // Positions 1..39 (index 0 unused) set from the lines 0..38; the same
  // array every time.
  const std::vector<uint8_t>& GetActiveSet();
  bool HasOwnSettings(int i) const;
  void DeleteDefaultLines();
  void DeleteMissingFiles();
  // codes[p] is the point code at position p (1..39).
  void BuildFromPointTable(const std::array<uint8_t, 40>& codes);

private:
  std::vector<uint8_t> Active_;
};

// The hooks the settings call on "Dateien", "Linie", "Laufende" and "Radix".
TTimeGraphListHooks TimeGraphListHooks();

void RepairGraphSettings(TTimeGraphSettings& s);

// The plot-file path of a line as the file system wants it ("\" read as "/").
std::string PlotFilePath(const std::string& source);
// Two plot-file paths name the same file (by canonical path when both exist).
bool SamePlotFile(const std::string& a, const std::string& b);
