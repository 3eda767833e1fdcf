#pragma once
// Ayanamsas: the offset between the tropical and the sidereal zodiac, each
// defined by its value at an epoch. Sidereal charts subtract the value of the
// chart's day.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMyIniFile;

class TAyanamsa {
public:
  TAyanamsa() { SetDefaults(); }
  // The defaults, then the definition (left as defaults when it is invalid).
  static TAyanamsa CreateFromText(const std::string& definition);

  void SetDefaults();
  void Assign(const TAyanamsa& other);
  // name=value,epoch,rate[,flag]; true and the entry replaced on success,
  // false and the entry unchanged otherwise.
  bool ParseDefinition(const std::string& text);
  // value,epoch,rate,flag (without the name).
  std::string GetDefinitionText() const;

  const std::string& GetName() const { return Name_; }
  // Blanks trimmed and double blanks collapsed.
  void SetName(const std::string& name);
  static bool IsValidName(const std::string& name);
  bool HasName(const std::string& name) const;
  bool SameAs(const TAyanamsa* other) const;

  double GetValueAtEpoch() const { return ValueAtEpoch_; }
  void SetValueAtEpoch(double degrees);
  double GetEpoch() const { return Epoch_; }
  void SetEpoch(double year);
  // Degrees per year; kept, shown and stored, but not used by the computation.
  double AnnualRate = 0;
  uint8_t DefaultFlag = 0;

  std::string GetEpochText() const;
  std::string GetValueText() const;
  std::string GetRateText() const;
  // The list-box line: ">" and a tab for the default entry, else a tab; then
  // name, blank, tab, value, blank, tab, epoch.
  std::string GetListLine() const;

  // The ayanamsa of a day in degrees [0, 360).
  double GetValueAt(double jd) const;
  std::string GetValueTextAt(double jd) const;
  std::string FormatValueAt(uint8_t precision, double jd) const;

private:
  double ValueAtEpoch_ = 0;
  double Epoch_ = 0;
  std::string Name_;
  mutable double CacheJD_ = 0;  // 0: empty
  mutable double CacheValue_ = 0;
};

// Degrees, minutes, seconds and hundredths with their marks: precision 0
// degrees only (rounded), 1 with minutes, 2 with seconds, 3 with hundredths.
std::string FormatDegreesDMS(uint8_t precision, double degrees);

// The definitions written to an empty section "Ayanamsa", one "name=definition"
// each; "Standard" carries the default flag.
const std::vector<std::string>& BuiltInAyanamsaDefinitions();

// Reads or writes the ayanamsa list of an INI section. Read mode: the first
// valid entry flagged as default (else the first entry) is copied into
// current; a section without any valid entry gets the built-in definitions.
// With a list, read mode fills it (file order, no two of one name) and write
// mode stores it in place of the section; without a list nothing is written.
void ExchangeAyanamsaList(TMyIniFile& ini, uint8_t mode, const std::string& section,
                          TAyanamsa& current, std::vector<std::unique_ptr<TAyanamsa>>* list);
