/*
 * Keeps fixed stars as raw catalogue records and computes their positions for a date. A TFixstern
 * has no state besides its Record: getters decode from it and setters encode into it, so loading
 * and saving move the bytes unchanged. Ecliptic positions come from PrecessFixstern, which starts
 * from the catalogue co-ordinates and their equinox on each call. TFixsternListe holds the loaded
 * stars, a cache of display entries and a separate copy as the current star; access by index needs
 * a load first, while FindInFile reads the file itself. The editor field classes turn typed text
 * into setter calls and stored values back into text.
 */
#include "calc/astro/fixed_stars.h"

#include "calc/astro/real48.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/parse.h"
#include "core/text_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

namespace {

// Each text offset points at the length byte, with the characters from offset + 1. The fields join
// without gaps: 0 + 1 + 30 = 31, 31 + 1 + 20 = 52, three reals of 6 bytes reach 70, the year ends
// at 72, and 72 + 1 + 15 = 88. Changing one width moves what follows and breaks existing files.
constexpr size_t kNameAt = 0, kNameMax = 30;
constexpr size_t kWissAt = 31, kWissMax = 20;
constexpr size_t kRaAt = 52, kDeclAt = 58, kMagAt = 64, kEquinoxAt = 70;
constexpr size_t kZuordAt = 72, kZuordMax = 15;

// Trim both sides, halve blank pairs, upper-case a to z.
constexpr uint16_t kSearchNorm = kNormTrimLeft | kNormTrimRight | kNormHalveBlanks | kNormUpper;
// Trim both sides, halve blank pairs.
constexpr uint16_t kTrimNorm = kNormTrimLeft | kNormTrimRight | kNormHalveBlanks;

std::string GetShort(const TFixstern::TRecord& r, size_t at, size_t max)
{
  // The length byte comes from the file, so it is capped: a value of 200 in the name field still
  // reads 30 bytes and stays out of the next field.
  size_t len = std::min<size_t>(r[at], max);
  return std::string(reinterpret_cast<const char*>(&r[at + 1]), len);
}

void SetShort(TFixstern::TRecord& r, size_t at, size_t max, std::string_view oem)
{
  size_t len = std::min(oem.size(), max);
  // Clears the length byte and the full width first, so a shorter text leaves no remains of the
  // longer one before it in the record.
  std::fill(r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(at + 1 + max), 0);
  r[at] = static_cast<uint8_t>(len);
  std::memcpy(&r[at + 1], oem.data(), len);
}

double GetReal(const TFixstern::TRecord& r, size_t at)
{
  Real48 b;
  std::memcpy(b.data(), &r[at], 6);
  return Real48ToDouble(b);
}

void SetReal(TFixstern::TRecord& r, size_t at, double value)
{
  // The 6-byte real has fewer mantissa bits than a double, so a value read back can differ
  // slightly from the one set.
  Real48 b = DoubleToReal48(value);
  std::memcpy(&r[at], b.data(), 6);
}

// Cut a UTF-8 text to a number of characters.
std::string CutChars(const std::string& utf8, size_t chars)
{
  size_t i = 0, n = 0;
  while (i < utf8.size() && n < chars) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length of the character, so the cut never splits a letter: "Fär" cut
    // to 2 characters advances 1 + 2 = 3 bytes.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++n;
  }
  // A sequence broken off at the end of the text can carry i past the size, hence the bound.
  return utf8.substr(0, std::min(i, utf8.size()));
}

}  // namespace

TFixstern::TFixstern()
{
  // The zeroed record would read as magnitude 0, which the editor field shows as a real value; a
  // negative one is shown blank.
  SetMagnitude(-1);
  SetEquinox(2000);
}

std::string TFixstern::GetName() const { return Oem850ToUtf8(GetShort(Record, kNameAt, kNameMax)); }
void TFixstern::SetName(std::string_view text) { SetShort(Record, kNameAt, kNameMax, Utf8ToOem850(text)); }
std::string TFixstern::GetWissName() const { return Oem850ToUtf8(GetShort(Record, kWissAt, kWissMax)); }
void TFixstern::SetWissName(std::string_view text) { SetShort(Record, kWissAt, kWissMax, Utf8ToOem850(text)); }
std::string TFixstern::GetZuordnung() const { return Oem850ToUtf8(GetShort(Record, kZuordAt, kZuordMax)); }
void TFixstern::SetZuordnung(std::string_view text)
{
  SetShort(Record, kZuordAt, kZuordMax, Utf8ToOem850(text));
}

double TFixstern::GetRectascension() const { return GetReal(Record, kRaAt); }
void TFixstern::SetRectascension(double degrees) { SetReal(Record, kRaAt, degrees); }
double TFixstern::GetDeclination() const { return GetReal(Record, kDeclAt); }
void TFixstern::SetDeclination(double degrees) { SetReal(Record, kDeclAt, degrees); }
double TFixstern::GetMagnitude() const { return GetReal(Record, kMagAt); }
void TFixstern::SetMagnitude(double value) { SetReal(Record, kMagAt, value); }

int16_t TFixstern::GetEquinox() const
{
  // Joins the bytes by hand, independent of the machine's byte order: 0xD0 and 0x07 give 208 + 7 *
  // 256 = 2000. The cast brings back the sign of a negative year.
  return static_cast<int16_t>(Record[kEquinoxAt] | (Record[kEquinoxAt + 1] << 8));
}

void TFixstern::SetEquinox(int16_t year)
{
  uint16_t u = static_cast<uint16_t>(year);
  Record[kEquinoxAt] = static_cast<uint8_t>(u & 0xFF);
  Record[kEquinoxAt + 1] = static_cast<uint8_t>(u >> 8);
}

std::string TFixstern::GetMagnitudeText() const
{
  double m = GetMagnitude();
  return m > 0 ? FormatFloatDot(0, 3, m) : std::string();
}

double TFixstern::GetLongitudeAt(double julianDay) const
{
  double lon = 0, lat = 0;
  // Both co-ordinates are computed and one is dropped; a caller that needs the pair saves work by
  // calling PrecessFixstern once.
  PrecessFixstern(*this, lon, lat, kPrecessEcliptic, julianDay - kFixsternDayZero);
  return lon;
}

double TFixstern::GetLatitudeAt(double julianDay) const
{
  double lon = 0, lat = 0;
  PrecessFixstern(*this, lon, lat, kPrecessEcliptic, julianDay - kFixsternDayZero);
  return lat;
}

void TFixstern::ReadRecord(std::istream& in)
{
  // Reads into a local record, so a short read throws before the star's own data is touched.
  TRecord r{};
  in.read(reinterpret_cast<char*>(r.data()), kFixsternRecordSize);
  if (in.gcount() != kFixsternRecordSize) throw EInOutError("Read beyond end of file", 100);
  Record = r;
}

void TFixstern::WriteRecord(std::ostream& out) const
{
  out.write(reinterpret_cast<const char*>(Record.data()), kFixsternRecordSize);
  if (!out) throw EInOutError("Disk write error", 101);
}

void PrecessFixstern(const TFixstern& star, double& out1, double& out2, int mode, double d)
{
  const double E = star.GetEquinox();
  // Years from the star's equinox to the date: with equinox 2000 and d = 0 this is 1950 - 2000 =
  // -50, so the star is carried backward.
  const double t = d / 365.25 + 1950.0 - E;
  const double c = (E - 1900.0) / 100.0;
  // m and n are rates in degrees per year, adjusted by the centuries c since 1900. They are
  // multiplied by t and added to degrees below, and are held constant over the whole span.
  const double m = 0.012801388889 + 7.75e-6 * c;
  const double n = 0.0055686111111 - 2.3611111111e-6 * c * c;
  const double a = star.GetRectascension();
  const double d0 = star.GetDeclination();
  const double a1 = a + (m + n * SinDeg(a) * TanDeg(d0)) * t;
  const double d1 = d0 + n * CosDeg(a) * t;

  double x, y, z;
  PolarToCartesian(1.0, d1, a1, x, y, z);
  // The last argument is in centuries of 36525 days, counted from d = 18262, about fifty years
  // after day zero; d = 0 gives about -0.5.
  EquatorialToEcliptic(x, y, z, (d - 18262.0) / 36525.0);
  double r, lat, lon;
  CartesianToPolar(x, y, z, r, lat, lon);
  // The defaults are set first and the modes replace only out1, so out2 is the latitude in every
  // mode and an unknown mode acts like kPrecessEcliptic.
  out1 = lon;
  out2 = lat;
  switch (mode) {
  case kPrecessLatitude:
  case 10: out1 = lat; break;
  case kPrecessRectascension: out1 = a1; break;
  case kPrecessDeclination: out1 = d1; break;
  default: break;
  }
}

t_fix MakeDisplayEntry(const std::string& name)
{
  t_fix e;
  size_t bs = name.find('\\');
  e.Name = CutChars(name.substr(0, bs), 20);
  if (bs != std::string::npos) {
    // Skips the backslash and the mark behind it: "A\-B" has bs = 1, so the second name starts at
    // 3 and is "B". The size test covers a name ending in the backslash, where substr would throw.
    e.AltName = bs + 2 <= name.size() ? CutChars(name.substr(bs + 2), 20) : std::string();
    if (name.find("\\ ") != std::string::npos) e.Blank = " ";
    if (name.find("\\-") != std::string::npos) e.Dash = "-";
  }
  return e;
}

void TFixsternListe::LoadFromFile(int16_t fileId) { LoadFromPath(DataFilePath(fileId)); }

void TFixsternListe::LoadFromPath(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("File not found: " + path, 2);
  // Cleared only once the file is open, so a missing file keeps the old list. A broken record
  // later on throws with the stars before it already loaded. Display_ must go too, as its entries
  // match Stars_ by index.
  Stars_.clear();
  Display_.clear();
  // The first record is read before the end is tested, so an empty
  // catalogue is an error as well.
  do {
    auto star = std::make_unique<TFixstern>();
    star->ReadRecord(in);
    Stars_.push_back(std::move(star));
  } while (in.peek() != std::char_traits<char>::eof());
}

bool TFixsternListe::SelectStar(int index)
{
  if (index < 0 || index >= Count()) return false;
  // Copies the record, so later changes to the star in the list do not reach the current star.
  Current_.Assign(Star(index));
  return true;
}

bool TFixsternListe::FindInFile(std::string_view text)
{
  try {
    std::string path = SearchPath_.empty() ? DataFilePath(kFixsternFileId) : SearchPath_;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Not cut like the catalogue names below, so a text longer than 30 characters matches nothing.
    const std::string wanted = NormalizeText(text, kSearchNorm);
    TFixstern star;
    while (in.peek() != std::char_traits<char>::eof()) {
      star.ReadRecord(in);
      std::string name = CutChars(NormalizeText(star.GetName(), kSearchNorm), 30);
      std::string wiss = CutChars(NormalizeText(star.GetWissName(), kSearchNorm), 20);
      // The empty tests keep an empty search text from matching a star without a name. The first
      // match in file order wins; without one, Current_ stays as it was.
      if ((!name.empty() && name == wanted) || (!wiss.empty() && wiss == wanted)) {
        star.SetName(name);
        star.SetWissName(wiss);
        Current_.Assign(star);
        return true;
      }
    }
  } catch (const std::exception&) {
    // A broken catalogue finds nothing.
  }
  return false;
}

const t_fix* TFixsternListe::GetDisplayEntry(int index)
{
  if (index < 0 || index >= Count()) return nullptr;
  // Fills the cache in order up to the index: with 2 entries cached, index 4 builds 2, 3 and 4.
  // Growth may move the vector, so an earlier pointer holds only until a later call adds entries
  // or a file is loaded. Cached entries do not follow a changed star name.
  while (static_cast<int>(Display_.size()) <= index)
    Display_.push_back(MakeDisplayEntry(Star(static_cast<int>(Display_.size())).GetName()));
  return &Display_[static_cast<size_t>(index)];
}

void WriteFixsternFile(const std::string& path, const std::vector<const TFixstern*>& stars)
{
  std::ostringstream out;
  // The whole catalogue is built in memory first, so a failing record throws before the file is
  // touched. The pointers must not be null.
  for (const TFixstern* s : stars) s->WriteRecord(out);
  std::string error;
  if (!WriteFileAtomic(path, out.str(), &error))
    throw EInOutError("Die Datei \"" + path + "\" kann nicht geschrieben werden: " + error, 101);
}

// --- Fields of the star editor ---------------------------------------------------

std::string CFixNameField::Hint() const { return " - maximal 40 Buchstaben"; }
std::string CFixNameField::Show(const TFixstern& star) const { return star.GetName(); }
bool CFixNameField::Store(TFixstern& star, std::string_view text) const
{
  // Longer text is cut silently rather than refused, so this Store never returns false.
  star.SetName(CutChars(std::string(text), kNameMax));
  return true;
}

std::string CFixWissNameField::Hint() const
{
  return "Wissenschaftlicher Name (z.B. alf leo); maximal 20 Buchstaben";
}
std::string CFixWissNameField::Show(const TFixstern& star) const { return star.GetWissName(); }
bool CFixWissNameField::Store(TFixstern& star, std::string_view text) const
{
  star.SetWissName(CutChars(std::string(text), kWissMax));
  return true;
}

std::string CFixZuordnungField::Hint() const
{
  return "Astrologische Färbung (z.B. Ma/Sa) des Fixsternes; maximal 15 Buchstaben";
}
std::string CFixZuordnungField::Show(const TFixstern& star) const { return star.GetZuordnung(); }
bool CFixZuordnungField::Store(TFixstern& star, std::string_view text) const
{
  star.SetZuordnung(CutChars(std::string(text), kZuordMax));
  return true;
}

std::string CFixRectascionField::Hint() const { return "Rectascension des Fixsternes"; }
std::string CFixRectascionField::Show(const TFixstern& star) const
{
  return FormatLongitude(star.GetRectascension());
}
bool CFixRectascionField::Store(TFixstern& star, std::string_view text) const
{
  double v = 0;
  int32_t error = 0;
  ParseLongitudeText(text, v, error);
  // Checked before the setter because the 6-byte real has no form for infinity or NaN.
  if (error != 0 || !std::isfinite(v)) return false;
  star.SetRectascension(v);
  return true;
}

std::string CFixDeclinationField::Hint() const { return "Deklination des Fixsternes"; }
std::string CFixDeclinationField::Show(const TFixstern& star) const
{
  return FormatLatitude(star.GetDeclination());
}
bool CFixDeclinationField::Store(TFixstern& star, std::string_view text) const
{
  double v = 0;
  int32_t error = 0;
  ParseLatitudeText(text, v, error);
  if (error != 0 || !std::isfinite(v)) return false;
  star.SetDeclination(v);
  return true;
}

std::string CFixGroesseField::Hint() const { return "Helligkeitswert des Fixsternes"; }
std::string CFixGroesseField::Show(const TFixstern& star) const
{
  double m = star.GetMagnitude();
  return m >= 0 ? FormatFloatDot(0, 3, m) : std::string();
}
bool CFixGroesseField::Store(TFixstern& star, std::string_view text) const
{
  std::string t = NormalizeText(text, kNormTrimLeft | kNormTrimRight);
  if (t.empty()) {
    // Blank text means unknown, the counterpart of Show, which leaves a negative magnitude blank.
    star.SetMagnitude(-1);
    return true;
  }
  int32_t error = 0;
  double v = StrToFloatChecked(t, 0, error, 0, 10);
  if (error != 0) return false;
  star.SetMagnitude(v);
  return true;
}

std::string CFixEquinoxField::Hint() const { return "Equinox (Jahr) der angegebenen Werte"; }
std::string CFixEquinoxField::Show(const TFixstern& star) const { return std::to_string(star.GetEquinox()); }
bool CFixEquinoxField::Store(TFixstern& star, std::string_view text) const
{
  int32_t error = 0;
  int32_t y = StrToIntRange(NormalizeText(text, kNormTrimLeft | kNormTrimRight), 0, 2200, error);
  if (error != 0) return false;
  // The bounds 0 and 2200 lie within int16_t, so the cast loses nothing.
  star.SetEquinox(static_cast<int16_t>(y));
  return true;
}
