#pragma once
// Settings files in the INI format of the Windows profile functions, read and
// written by our own code.
//
// `TIniFile` holds the file's lines in memory (UTF-8 inside; on disk
// Windows-1252, or UTF-8 behind a byte-order mark when a character does not
// fit that code page). Sections and keys are found without regard to letter case, umlauts
// included; a key that is missing gives the caller's default. Lines we do not
// touch (comments, blank lines, keys of other programs) keep their place and
// their text. Changes are collected and written by `UpdateFile` (and by the
// destructor) to a temporary file that is renamed over the old one, so a crash
// leaves either the old or the new file, never half of one. When another
// object changed the same file on disk in the meantime, our changes are
// replayed on top of its version instead of overwriting it.
//
// `TMyIniFile` adds the exchange calls through which every settings block is
// read, written and reset by the same routine (`Mode`).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
  explicit TIniFile(std::string fileName);
  virtual ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return FileName_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def);
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Decimal or "$" with hexadecimal digits; anything else gives the default.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  // Any whole number but 0 is true; a text that is no number gives the default.
  bool ReadBool(const std::string& section, const std::string& key, bool def);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  // The key names of a section, in file order.
  std::vector<std::string> ReadSection(const std::string& section);
  // The lines key=value of a section, in file order.
  std::vector<std::string> ReadSectionValues(const std::string& section);
  std::vector<std::string> ReadSections();
  bool SectionExists(const std::string& section);
  bool ValueExists(const std::string& section, const std::string& key);
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // Writes pending changes. False when the file could not be written (the
  // changes then stay pending and the reason is in LastError).
  bool UpdateFile();
  bool HasPendingChanges() const { return !Journal_.empty(); }
  // UpdateFile for a caller that tells the user of a failure itself: the
  // changes that could not be written are then given up, so that nothing
  // more is said of them.
  bool UpdateFileOrDiscard();
  const std::string& LastError() const { return LastError_; }

private:
  struct Line {
    std::string Text;    // the line as it stands, without its line end
    std::string Folded;  // folded section name or key; empty for other lines
    enum Kind : uint8_t { Other, Section, Key } Type = Other;
    std::string Value;   // trimmed value of a key line
    std::string Eol;     // its line end as read ("\r\n", "\n" or "\r"); empty for new lines
  };
  struct Change {
    enum Kind : uint8_t { Write, Erase, Delete } Type;
    std::string Section, Key, Value;
  };
  struct Stamp {
    bool Exists = false;
    int64_t Size = -1;
    int64_t MTimeNs = -1;
    uint64_t Inode = 0;
    bool operator==(const Stamp&) const = default;
  };

  void Load();
  void Refresh();
  Stamp CurrentStamp() const;
  void Apply(const Change& c);
  void ApplyWrite(const std::string& section, const std::string& key, const std::string& value);
  void ApplyErase(const std::string& section);
  void ApplyDelete(const std::string& section, const std::string& key);
  const Line* FindKey(const std::string& section, const std::string& key) const;
  static Line ParseLine(std::string text);

  std::string FileName_;
  std::vector<Line> Lines_;
  std::vector<Change> Journal_;
  Stamp Loaded_;
  std::string Eol_ = "\n";  // the line end of new lines: the file's first one
  std::string LastError_;
};

// The bytes of a settings file from its text and back (see ini_file.cpp):
// Windows-1252 while every character fits, else UTF-8 with the byte-order mark.
std::string EncodeIniText(std::string_view text);
std::string DecodeIniBytes(std::string_view bytes);

// Rectangle of four signed numbers as the window states store them.
struct TIniRect {
  int32_t Left = -1, Top = -1, Right = -1, Bottom = -1;
};

// Font as the settings keep it: name, size, colour and the four styles.
struct TIniFont {
  std::string Name;
  int32_t Size = 10;
  int32_t Color = 0;  // RGB with red in the low byte; negative = system colour
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// One aspect of an aspect set as the INI files keep it.
struct TIniAspectDef {
  std::string Abbrev;  // at most 4 characters
  double Angle = 0;
  int32_t Kind = 0;    // 0 an ordinary aspect; a special kind is stored as a negative number
};

// A list of strings where the most recent entry stands first (search formulas).
class THistoryList {
public:
  THistoryList() = default;
  std::vector<std::string> Lines;
  int32_t Limit = 10;
  void AddRecent(const std::string& text);
};

enum : uint8_t { kIniRead = 0, kIniWrite = 1, kIniDefaults = 2 };

class TMyIniFile : public TIniFile {
public:
  TMyIniFile(const std::string& fileName, uint8_t mode);

  uint8_t Mode = kIniRead;
  // The file cannot be written by us (no write permission on the file or its
  // folder, or it could not be created); write mode then changes nothing.
  bool ReadOnly = false;
  std::string Section;

  bool IsWriteBlocked() const { return Mode == kIniWrite && ReadOnly; }

  // A value of the file that reading could not take as written (no number,
  // or outside what its key allows), with the value that took its place.
  struct TSetAside {
    std::string Section, Key, Written, Used;
  };
  // Read mode: every such value of the numeric exchange calls, in reading
  // order, for the owner of the file to name to the user; a missing or
  // empty key is no fault.
  std::vector<TSetAside> SetAside;
  // "[section] key: written wird zu used", one line each.
  static std::string SetAsideLines(const std::vector<TSetAside>& values);
  // True once a write-mode call was refused because the file is read-only, so
  // that the owner can tell the user that the settings were not saved.
  bool WriteWasBlocked() const { return WriteWasBlocked_; }
  void EraseSectionChecked(const std::string& section);

  std::string ExchangeString(const std::string& key, const std::string& value,
                             const std::string& def, int maxLength);
  void ExchangeText(const std::string& key, std::string& text, const std::string& def);
  std::string ExchangeTrimmedString(const std::string& key, const std::string& value,
                                    const std::string& def, int maxLength);
  void ExchangeTrimmedText(const std::string& key, std::string& text, const std::string& def);
  void ExchangeBool(const std::string& key, bool& flag, bool def);
  void ExchangeBool(const std::string& key, uint8_t& flag, bool def);
  int32_t ExchangeInteger(const std::string& key, int32_t value, int32_t min, int32_t max,
                          int32_t def);
  void ExchangeSmallInt(const std::string& key, int32_t& value, int32_t def);
  void ExchangeWord(const std::string& key, uint16_t& value, uint16_t def);
  void ExchangeShortInt(const std::string& key, int8_t& value, int8_t def);
  void ExchangeByte(const std::string& key, uint8_t& value, uint8_t def);
  void ExchangeColor(const std::string& key, int32_t& value, int32_t def);
  void ExchangeLongInt(const std::string& key, int32_t& value, int32_t def);
  // An enumeration or other ordinal kept in a byte or a 32-bit variable.
  template <typename T>
  void ExchangeOrdinal(const std::string& key, T& var, int32_t max, int32_t min, T def)
  {
    var = static_cast<T>(ExchangeInteger(key, static_cast<int32_t>(var), min, max,
                                         static_cast<int32_t>(def)));
  }
  void ExchangeTriState(const std::string& key, uint8_t& value);
  void ExchangeDouble(const std::string& key, double& value, double def);
  // The same, for a value the program can use only within min..max: read
  // like the whole numbers, a value outside yields the default.
  void ExchangeDouble(const std::string& key, double& value, double def, double min, double max);
  void ExchangePercent(const std::string& key, double& value, double def);
  void ExchangePercentPair(const std::string& key, double& a, double& b, double defA, double defB);
  void ExchangePercentPairInt(const std::string& key, int32_t& a, int32_t& b, int32_t defA,
                              int32_t defB);
  void ExchangeIntPair(const std::string& key, int32_t& a, int32_t& b, int32_t defA, int32_t defB);
  // The same with both parts in min..max; a part outside counts as no number.
  void ExchangeIntPair(const std::string& key, int32_t& a, int32_t& b, int32_t defA, int32_t defB,
                       int32_t min, int32_t max);
  void ExchangeRect(const std::string& key, TIniRect& r);
  void ExchangePoint(const std::string& key, int32_t& x, int32_t& y);
  void ExchangeFlags(const std::string& key, uint16_t& bits, const std::string& names,
                     uint16_t def);
  int32_t ExchangeChoice(const std::string& key, int32_t value, int32_t def,
                         const std::string& names);
  // `selection` is indexed by the positions of the planet table; the short
  // name of each position comes from PlanetTableShortName.
  void ExchangePlanetSet(const std::string& key, std::vector<uint8_t>& selection,
                         const std::string& defaultNames);
  // The size is read within 1..kMaxFontSize.
  void ExchangeFont(const std::string& prefix, TIniFont* font, int styleDefault);
  // A glyph of a larger size is taller than any screen.
  static constexpr int32_t kMaxFontSize = 200;
  // Geographic coordinates as formatted texts (at most 20 characters).
  void ExchangeLongitude(const std::string& key, double& degrees, double def);
  void ExchangeLatitude(const std::string& key, double& degrees, double def);
  // A house system 1..24 (0 none) stored by its name.
  void ExchangeHouseSystem(const std::string& key, uint8_t& number, uint8_t def);
  // The same, but never 0: an empty result takes the default, then 1.
  void ExchangeHouseSystemDefault(const std::string& key, uint8_t& number, uint8_t def);
  void ExchangeAspectDef(const std::string& key, TIniAspectDef& def);
  void ExchangeColourLine(const std::string& key, int32_t& colour, int32_t& width, int32_t& style,
                          int32_t defColour, int32_t defWidth, int32_t defStyle);
  // Folder settings; see data_dirs.cpp.
  void ExchangeDirectory(const std::string& key, std::string& folder, const std::string& def,
                         const std::string& base);
  void ExchangeNumberedList(const std::string& prefix, std::vector<std::string>& list,
                            std::vector<std::string>& defaults);
  void ExchangeValueList(const std::string& prefix, std::vector<std::string>& list,
                         const std::vector<std::string>& defaults);

  // A set (bit n = the n-th comma-separated name) or a choice (1 = first name).
  uint16_t ExchangeSet(const std::string& key, const std::string& names, bool asBitMask,
                       uint16_t def);
  void WriteSet(const std::string& key, const std::string& names, bool asBitMask, uint16_t value);

  // Short name of a position 0..39 of the planet table. The settings object
  // installs its table here; until then each position is its own point code.
  static std::function<std::string(int position)> PlanetTableShortName;
  static constexpr int kPlanetTableSize = 40;

private:
  bool WriteAllowed();
  // Read mode: notes the value of key when the file holds one.
  void NoteSetAside(const std::string& key, const std::string& used);
  bool WriteWasBlocked_ = false;
};
