#pragma once
// The fixed-star catalogue "fixstern.dtx": fixed 88-byte records without a
// header, one star each, texts in OEM 850.
//
//   0  name (length byte + 30; "\" separates a main from an alternative name)
//  31  scientific name (length byte + 20, e.g. "alf leo")
//  52  right ascension, 58 declination (degrees), 64 magnitude (-1 unknown),
//      all as 6-byte reals
//  70  equinox year of the co-ordinates, int16 little-endian
//  72  colouring (length byte + 15 planet natures, e.g. "Ma/Sa")

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kFixsternRecordSize = 88;
inline constexpr int16_t kFixsternFileId = 442;
// Star positions are precessed by the days since this Julian day (1950.0).
inline constexpr double kFixsternDayZero = 2433281.5;

class TFixstern {
public:
  using TRecord = std::array<uint8_t, kFixsternRecordSize>;

  // A new star: empty texts, co-ordinates 0, unknown magnitude, equinox 2000.
  TFixstern();

  TRecord Record{};

  std::string GetName() const;
  void SetName(std::string_view text);  // cut to 30 characters
  std::string GetWissName() const;
  void SetWissName(std::string_view text);  // cut to 20
  std::string GetZuordnung() const;
  void SetZuordnung(std::string_view text);  // cut to 15

  double GetRectascension() const;
  void SetRectascension(double degrees);
  double GetDeclination() const;
  void SetDeclination(double degrees);
  double GetMagnitude() const;
  void SetMagnitude(double value);
  int16_t GetEquinox() const;
  void SetEquinox(int16_t year);

  // Three decimals when above 0, else empty.
  std::string GetMagnitudeText() const;

  double GetLongitudeAt(double julianDay) const;
  double GetLatitudeAt(double julianDay) const;

  // 88 bytes; a short read or a write failure throws EInOutError.
  void ReadRecord(std::istream& in);
  void WriteRecord(std::ostream& out) const;

  void Assign(const TFixstern& other) { Record = other.Record; }
};

// Modes of PrecessFixstern (what out1 receives besides the default longitude).
enum : int {
  kPrecessEcliptic = 0,      // out1 longitude, out2 latitude
  kPrecessLatitude = 2,      // out1 and out2 the latitude (also mode 10)
  kPrecessRectascension = 3, // out1 the precessed right ascension
  kPrecessDeclination = 4,   // out1 the precessed declination
};

// Carries the catalogue position forward to d days after kFixsternDayZero by
// the simple annual precession, then turns it to the ecliptic of the date.
void PrecessFixstern(const TFixstern& star, double& out1, double& out2, int mode, double d);

// Display entry of the chart: names before and after "\" with their marks.
struct t_fix {
  std::string Name;     // at most 20 characters
  std::string AltName;  // at most 20 characters
  std::string Blank;    // " " when the name holds "\ "
  std::string Dash;     // "-" when the name holds "\-"
};
t_fix MakeDisplayEntry(const std::string& name);

class TFixsternListe {
public:
  // Reads every record of the file of the id (DataFilePath); a missing or
  // empty file throws EInOutError.
  void LoadFromFile(int16_t fileId = kFixsternFileId);
  void LoadFromPath(const std::string& path);

  int Count() const { return static_cast<int>(Stars_.size()); }
  TFixstern& Star(int index) { return *Stars_.at(static_cast<size_t>(index)); }
  const TFixstern& Star(int index) const { return *Stars_.at(static_cast<size_t>(index)); }

  // False outside 0..Count()-1; else the star becomes the current star.
  bool SelectStar(int index);
  // True when a catalogue star's name or scientific name equals the text,
  // both trimmed, blanks halved and upper-cased; that star (names
  // normalised) becomes the current star. Never throws.
  bool FindInFile(std::string_view text);
  // The file FindInFile searches; empty: DataFilePath(kFixsternFileId).
  void SetSearchPath(const std::string& path) { SearchPath_ = path; }

  const TFixstern& Current() const { return Current_; }

  // Null outside 0..Count()-1.
  const t_fix* GetDisplayEntry(int index);

private:
  std::vector<std::unique_ptr<TFixstern>> Stars_;
  std::vector<t_fix> Display_;
  std::string SearchPath_;
  TFixstern Current_;
};

// Writes the stars as a whole new catalogue; the old file is replaced only
// once the new one is complete. Throws EInOutError on failure.
void WriteFixsternFile(const std::string& path, const std::vector<const TFixstern*>& stars);

// The rules of the star editor's fields, which its field validators
// (calc/ui/fixed_star_validators.h) apply: the hint, the text shown for the
// working star, and Store, which takes the text into the star. Store returns
// false for a number it cannot read or that is out of range; the star then
// keeps its value.
class CFixsternField {
public:
  virtual ~CFixsternField() = default;
  virtual std::string Hint() const = 0;
  virtual std::string Show(const TFixstern& star) const = 0;
  virtual bool Store(TFixstern& star, std::string_view text) const = 0;
};

class CFixNameField : public CFixsternField {
public:
  std::string Hint() const override;
  std::string Show(const TFixstern& star) const override;
  bool Store(TFixstern& star, std::string_view text) const override;
};
class CFixWissNameField : public CFixsternField {
public:
  std::string Hint() const override;
  std::string Show(const TFixstern& star) const override;
  bool Store(TFixstern& star, std::string_view text) const override;
};
class CFixZuordnungField : public CFixsternField {
public:
  std::string Hint() const override;
  std::string Show(const TFixstern& star) const override;
  bool Store(TFixstern& star, std::string_view text) const override;
};
class CFixRectascionField : public CFixsternField {
public:
  std::string Hint() const override;
  std::string Show(const TFixstern& star) const override;
  bool Store(TFixstern& star, std::string_view text) const override;
};
class CFixDeclinationField : public CFixsternField {
public:
  std::string Hint() const override;
  std::string Show(const TFixstern& star) const override;
  bool Store(TFixstern& star, std::string_view text) const override;
};
class CFixGroesseField : public CFixsternField {
public:
  std::string Hint() const override;
  std::string Show(const TFixstern& star) const override;
  bool Store(TFixstern& star, std::string_view text) const override;
};
class CFixEquinoxField : public CFixsternField {
public:
  std::string Hint() const override;
  std::string Show(const TFixstern& star) const override;
  bool Store(TFixstern& star, std::string_view text) const override;
};
