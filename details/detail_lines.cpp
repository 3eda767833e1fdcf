/*
 * Turns a horoscope and a settings block into tab-separated text lines for the details pages. Many
 * lines begin with a hidden key whose fixed-width numbers let a plain text sort put them in
 * numeric order. The half-sum tree passes through stages: FindHalfSumHits computes,
 * BuildHalfSumTreeLines writes and sorts, then AddHalfSumTreeLines and GroupHalfSumTree read the
 * keys back to draw branches and fill pages. The aspect functions share one global aspect set,
 * whose matrix must be computed for the horoscope before it is read. Tick presets stand apart and
 * live in an INI file.
 */
#include "details/detail_lines.h"

#include "calc/aspects.h"
#include "calc/astro/delta_t.h"
#include "calc/astro/fixed_stars.h"
#include "calc/horoscope.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/ini_file.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "formula/sensitive_points.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kLastPosition = 39;

// The settings' planet-table code of a list position; the point's own code
// without settings.
int TableCode(THorBasis& h, int position)
{
  if (CParameter* p = Parameter()) {
    const int code = p->PlanetTable[static_cast<size_t>(position)];
    if (code) return code;
  }
  CPlanBasis* point = h.PlanetObject(position);
  return point ? point->GetCode() : position;
}

// Reverse order of TableCode: the point's own code wins, and the table serves only when the
// position has no object.
int OwnCode(THorBasis& h, int position)
{
  CPlanBasis* point = h.PlanetObject(position);
  return point ? point->GetCode() : TableCode(h, position);
}

// Positions that are selected and have an object, in ascending order. Callers rely on the object
// check: PlanetColumnValue uses PlanetObject without testing it.
std::vector<int> SelectedPositions(THorBasis& h, int first, int last)
{
  std::vector<int> r;
  for (int i = first; i <= last; ++i)
    if (h.IsPointSelected(i) && h.PlanetObject(i)) r.push_back(i);
  return r;
}

void RemoveTrailingEmpty(TLines& lines)
{
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
}

bool IsCuspSystem(int s) { return s == 1 || s == 2 || s == 5 || s == 11 || s == 12 || s == 22 || s == 23; }

}  // namespace

std::string PointSymbol(int code)
{
  return std::string(1, static_cast<char>(kMarkupPoint)) + static_cast<char>(static_cast<uint8_t>(code));
}

std::string AspectSymbol(int code)
{
  return std::string(1, static_cast<char>(kMarkupAspect)) +
         static_cast<char>(static_cast<uint8_t>(GetAspectSymbol(code)));
}

// Puts a sort key at the front of a line, where plain string comparison meets it first; LineKey
// reads it back.
std::string HiddenKey(const std::string& key) { return MakeMarkupTag(kPieceInfo, key); }

std::string LineKey(const std::string& line)
{
  TMarkupPiece piece;
  if (line.empty() || static_cast<uint8_t>(line[0]) != kMarkupPiece || !ReadMarkupPiece(line, 0, piece) ||
      piece.Kind != kPieceInfo)
    return {};
  return line.substr(piece.TextStart, piece.TextLength);
}

// --- astronomical details --------------------------------------------------------------

double DetailDeltaTHours(double julianDayUt) { return DeltaT(julianDayUt - 2433282.0) * 24.0; }

// Searches from seconds down to degrees, so the finest precision wins if a column bit stands in
// several masks; -1 means the column is off.
int ColumnPrecision(const TAstronomicalDetailSettings& s, int bit)
{
  for (int p = 2; p >= 0; --p)
    if (s.Precision[static_cast<size_t>(p)] & bit) return p;
  return -1;
}

namespace {

// bit is 1 << column in the order of the headers. The caller passes only columns that are on: a
// precision of -1 would turn into 255 in the cast below.
std::string PlanetColumnValue(THorBasis& h, int position, int bit, int precision)
{
  CPlanBasis* point = h.PlanetObject(position);
  const auto prec = static_cast<uint8_t>(precision);
  const uint32_t latitude = 0x2444, signedDegrees = 0x0841;
  switch (bit) {
  case 1:
    return MakeMarkupTag(3, FormatZodiacPos(prec, 1, h.PlanetLongitude(position)));
  case 2:
    return MakeMarkupTag(3, FormatAngle(prec, latitude, h.GetLatitude(position)));
  case 4:
    return MakeMarkupTag(3, FormatAngle(prec, latitude, point->GetDeclination()));
  case 8:
    return MakeMarkupTag(4, FormatAngle(prec, signedDegrees, point->GetRightAscension()));
  case 1024: {
    const double v = point->GetValue(20);
    return MakeMarkupTag(4, FormatAngle(prec, latitude, std::fabs(v)) + (v >= 0 ? "D" : "A"));
  }
  case 4096:
    return MakeMarkupTag(5, FormatAngle(prec, signedDegrees, point->GetAltitude()));
  case 8192:
    return MakeMarkupTag(4, FormatAngle(prec, signedDegrees, point->GetAzimuth()));
  default:
    break;
  }
  // MD.MC, MD.IC, AD Phi, SDA, SNA, AD phi, -, Polhöhe: selectors 14..21.
  int selector = 14;
  // Counts one selector up for each doubling from 16: SDA, bit 128, passes 16, 32 and 64 and
  // arrives at 17.
  for (int b = 16; b < bit; b <<= 1) ++selector;
  const uint8_t kind = (bit == 64 || bit == 512) ? 5 : 4;
  return MakeMarkupTag(kind, FormatAngle(prec, signedDegrees, point->GetValue(selector)));
}

}  // namespace

// Gives the code of the system that has axes only here, or 0 when cusps are not wanted, are not
// listed for this system, or are defined. BuildAstroDetailLines sets its dashes by this result.
int AstroDetailsAxesOnlySystem(THorBasis& h, const TAstronomicalDetailSettings& s)
{
  const int own = h.GetHouseSystem();
  const int system = s.HouseSystem ? s.HouseSystem : own;
  if (!s.HouseCusps || !IsCuspSystem(system)) return 0;
  return THorBasis0::HousesUndefinedHere(&h, system == own ? 0 : system) ? system : 0;
}

TLines BuildAstroDetailLines(THorBasis& h, const TAstronomicalDetailSettings& s)
{
  static const char* const kHeaders[14] = {"Länge", "Breite", "Dek.",   "W.A.R", "MD.MC",    "MD.IC",    "AD Phi",
                                           "SDA",   "SNA",    "AD phi", "AO/DO", "Polhöhe", "Horizont", "Azimut"};
  TLines lines;
  CTime& time = h.GetTime();
  COrt& place = h.GetOrt();
  // A leading byte from 1 to 5 names the block a line belongs to; AstroDetailPrintGroups splits on
  // it and takes it off. A lone "-" is a separator, an empty line a gap.
  lines.push_back("\001Name:\t" + h.DisplayName());
  if (s.SingleData & 1) {
    lines.push_back("-");
    lines.push_back("\001Datum:\t" + time.GetDateText(4) + " " + time.GetCalendarText());
    lines.push_back("\001Zeit:\t" + time.GetTimeText(2));
    lines.push_back("\001Zone:\t" + FormatZoneHours(time.GetZoneOffset()) + " (" + time.GetZoneName() + ")");
    lines.push_back("\001Ort:\t" + place.GetName());
    lines.push_back("\001geogr.Länge:\t" + MakeMarkupTag(4, FormatLongitude(place.GetLongitude())));
    lines.push_back("\001geogr.Breite:\t" + MakeMarkupTag(4, FormatLatitude(place.GetLatitude())));
  }
  lines.emplace_back();
  if ((s.SingleData & ~1u) && h.IsTimeKnown()) {
    const double l = place.GetLongitude();
    lines.push_back("Astronomische Daten");
    lines.push_back("-");
    const uint16_t d = s.SingleData;
    if (d & 2) lines.push_back("\002julianisches Datum:\t" + FormatFloatDot(0, 1, time.GetJulianDay0h()));
    if (d & 4) lines.push_back("\002Weltzeit:\t" + MakeMarkupTag(1, FormatClockTime(time.GetUTHour())));
    // Sidereal time comes as an angle: divided by 15 it gives hours, 90° being 6 h, while RAMC
    // below prints the same angle in degrees.
    if (d & 8) lines.push_back("\002Sternzeit:\t" + MakeMarkupTag(1, FormatClockTime(time.LocalSiderealTime(l) / 15)));
    if (d & 16)
      lines.push_back("\002Sternzeit 0Uhr:\t" + MakeMarkupTag(1, FormatClockTime(time.SiderealTime0h(l) / 15)));
    if (d & 32) lines.push_back("\002RAMC:\t" + MakeMarkupTag(4, FormatDegrees(2, time.LocalSiderealTime(l))));
    if (d & 64) lines.push_back("\002RAMC 0Uhr:\t" + MakeMarkupTag(4, FormatDegrees(2, time.SiderealTime0h(l))));
    if (d & 128)
      lines.push_back("\002Delta T:\t" + MakeMarkupTag(1, FormatClockTime(DetailDeltaTHours(time.GetJulianDay()))));
    if (d & 256) lines.push_back("\002Ekliptik:\t" + FormatDegrees(2, time.GetObliquity()));
    lines.emplace_back();
  }
  if (s.HouseCusps) {
    const int own = h.GetHouseSystem();
    const int system = s.HouseSystem ? s.HouseSystem : own;
    lines.push_back("\003Häusersystem:\t" + HouseSystemName(system));
    if (IsCuspSystem(system)) {
      lines.push_back("-");
      // Where the system has no cusps at this latitude and moment only the
      // axes stand; the other cusps show a dash, never a number.
      const bool axesOnly = AstroDetailsAxesOnlySystem(h, s) != 0;
      auto cusp = [&](int n) {
        // Remainder 1 picks cusps 1, 4, 7 and 10, the axes.
        if (axesOnly && n % 3 != 1) return std::string("-");
        const double v = system == own ? h.HouseCusp(n) : THorBasis0::GetCuspInSystem(&h, n, system);
        return MakeMarkupTag(3, FormatZodiacPos(2, 1, v));
      };
      static const char kLetters[4] = {'A', 'I', 'D', 'M'};
      for (int r = 0; r < 4; ++r) {
        // Row r holds cusps 3r + 1 to 3r + 3. Without the twelve cusps the rows A and M remain,
        // that is cusps 1 to 3 and 10 to 12.
        if (!s.TwelveCusps && r != 0 && r != 3) continue;
        const int b = 3 * r;
        lines.push_back(std::string("\004") + kLetters[r] + "C:\t" + cusp(b + 1) + "     \t" + std::to_string(b + 2) +
                        ":\t" + cusp(b + 2) + "     \t" + std::to_string(b + 3) + ":\t" + cusp(b + 3));
      }
    }
    lines.emplace_back();
  }
  std::vector<int> columns;
  for (int i = 0; i < 14; ++i)
    if (ColumnPrecision(s, 1 << i) >= 0) columns.push_back(i);
  const std::vector<int> points = SelectedPositions(h, 1, kLastPosition);
  if (!columns.empty() && !points.empty()) {
    std::string header = "\005Pl";
    for (int c : columns) header += std::string("\t") + kHeaders[c];
    lines.push_back(header);
    lines.push_back("-");
    for (int r : points) {
      std::string line = "\005" + PointSymbol(OwnCode(h, r));
      for (int c : columns) line += "\t" + PlanetColumnValue(h, r, 1 << c, ColumnPrecision(s, 1 << c));
      lines.push_back(line);
    }
    lines.emplace_back();
  }
  return lines;
}

// Collects neighbouring lines of the same block into one group and strips the block byte. Empty
// lines stay with the group before them, and a line without a block byte starts a new group.
std::vector<TLines> AstroDetailPrintGroups(const TLines& lines)
{
  std::vector<TLines> groups;
  TLines group;
  int current = -1;
  auto flush = [&] {
    if (!group.empty()) groups.push_back(std::move(group));
    group.clear();
  };
  // Skips the name line and the line after it, which is "-" with civil data and empty without.
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) {
      group.emplace_back();
      continue;
    }
    if (line == "-") {
      if (!group.empty()) group.back() = MakeLineTag('R', 0, 80) + group.back() + MakeLineTag('L', 0, 80);
      continue;
    }
    const int byte = static_cast<unsigned char>(line[0]);
    const int block = byte >= 1 && byte <= 5 ? byte : 0;
    if (block != current || block == 0) {
      flush();
      current = block;
    }
    group.push_back(block ? line.substr(1) : line);
  }
  flush();
  return groups;
}

// --- aspects ---------------------------------------------------------------------------

void AppendStaircaseOrbTable(THorBasis& h, bool oppositeAxis, int prefix, bool withOrbs, TLines& lines)
{
  CAspekte* set = GlobalAspectSet();
  if (!set) return;
  std::vector<int> points;
  for (int i = 1; i <= kLastPosition; ++i)
    if (h.IsPointSelected(i) && (oppositeAxis || !IsSecondOfAxisPair(i, &h))) points.push_back(i);
  std::vector<const CAspekt*> orbs;
  for (int k = 0; k <= set->Count(); ++k)
    if (const CAspekt* asp = set->Aspect(k); asp && asp->Orb > 0) orbs.push_back(asp);
  if (points.empty() || orbs.empty()) return;
  const std::string p(static_cast<size_t>(prefix), '\t');
  const auto centred = [](const std::string& text) { return MakeAlignTag(kPieceCentre, text); };
  lines.emplace_back();
  std::string header = MakeLineTag('R', 0, 85) + p + "\t" + MakeLineTag('U', 0, 0);
  for (int r : points) header += centred(PointSymbol(TableCode(h, r))) + "\t" + MakeLineTag('U', 0, 0);
  lines.push_back(header + MakeLineTag('L', 0, 85));
  for (size_t n = 0; n < orbs.size(); ++n) {
    const bool last = n + 1 == orbs.size();
    std::string line = MakeLineTag('R', 0, 85) + AspectSymbol(orbs[n]->Code) + p + "\t";
    if (last) line += MakeLineTag('O', 0, 85);
    for (int r : points) {
      // The orb of the aspect is scaled by the weight of the point: 8 at weight 0.5 gives 4.
      // withOrbs only switches between one decimal and none; the number is printed either way.
      line += centred(FormatFloatDot(1, withOrbs ? 1 : 0, orbs[n]->Orb * set->Weight1[static_cast<size_t>(r)])) + "\t";
      if (last) line += MakeLineTag('O', 0, 85);
    }
    lines.push_back(line + MakeLineTag('L', 0, 85));
  }
}

TLines BuildAspectListLines(THorBasis& h, const TAspectPageOptions& o)
{
  TLines lines;
  CAspekte* set = GlobalAspectSet();
  if (!set) return lines;
  // Fills the global set for this horoscope. GetAspect below reads that matrix, so it must not be
  // recalculated for another horoscope during the loop.
  set->CalcAspectMatrix(&h, nullptr, 0);
  auto shown = [&](int i) {
    return h.IsPointSelected(i) && h.PlanetObject(i) && (o.OppositeAxis || !IsSecondOfAxisPair(i, &h));
  };
  for (int i = 1; i < kLastPosition; ++i) {
    if (!shown(i)) continue;
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    for (int j = i + 1; j <= kLastPosition; ++j) {
      if (!shown(j)) continue;
      // One matrix value can hold several aspects of a pair. Each code found is subtracted and the
      // rest is read again until no code above 0 is left.
      int32_t e = set->GetAspect(i, j);
      int32_t a = StripAspectFlags(e);
      while (a > 0) {
        std::string line = PointSymbol(TableCode(h, i)) + " \t" + AspectSymbol(a) + " \t" + PointSymbol(TableCode(h, j));
        if (o.WithOrbs) {
          const double deviation = set->GetAspectDeviation(&h, &h, a, j, i);
          line += "  \t" + FormatFloatDot(1, 1, deviation) + "°  " +
                  GetApplicationWord(set->GetApplicationState(&h, &h, j, i), 2);
        }
        lines.push_back(line + "\t");
        e -= a;
        a = StripAspectFlags(e);
      }
    }
  }
  RemoveTrailingEmpty(lines);
  return lines;
}

// sort 1 goes by point and then aspect, other values by aspect and then point; 3 then reorders by
// longitude.
TLines BuildAspectPlaceLines(THorBasis& h, int sort)
{
  TLines lines;
  CAspekte* set = GlobalAspectSet();
  if (!set) return lines;
  set->CalcAspectMatrix(&h, nullptr, 0);
  const std::vector<int> points = SelectedPositions(h, 1, kLastPosition);
  std::vector<int> aspects;
  for (int a = 1; a <= GetAspectCount(); ++a)
    if (const CAspekt* asp = GetAspectObject(a); asp && asp->Orb != 0) aspects.push_back(a);
  auto add = [&](int i, int a) {
    const CAspekt* asp = GetAspectObject(a);
    const std::string name = PointSymbol(TableCode(h, i)) + " \t" + AspectSymbol(asp->Code) + "\t : ";
    const double l = h.PlanetLongitude(i);
    // An aspect can be met on both sides of the point: 60° from 10° gives 310° and 70°. For 0° and
    // 180° both places coincide, so one is enough.
    std::vector<double> places{Norm360(l - asp->Angle)};
    if (asp->Angle != 0 && asp->Angle != 180) places.push_back(Norm360(l + asp->Angle));
    for (double p : places) {
      std::string line = name + "\t" + MakeMarkupTag(3, FormatZodiacPos(1, 1, p)) + "\t";
      // Adding 1000 gives every longitude four digits, so text order is numeric order: 70° becomes
      // "1070.000". These eight characters are cut off again after the sort, so width and erase
      // must agree.
      if (sort == 3) line = FormatFloatDot(8, 3, p + 1000) + line;
      lines.push_back(line);
    }
  };
  if (sort == 1) {
    for (int i : points)
      for (int a : aspects) add(i, a);
  } else {
    for (int a : aspects)
      for (int i : points) add(i, a);
  }
  if (sort == 3) {
    std::stable_sort(lines.begin(), lines.end());
    for (std::string& line : lines) line.erase(0, 8);
  }
  RemoveTrailingEmpty(lines);
  return lines;
}

// --- half-sums -------------------------------------------------------------------------

int HalfSumLevel(double deviation, double orb)
{
  // Quarter of the orb the deviation lies in, 1 for the closest: 1.2 at orb 2 gives 0.6 * 4 = 2.4,
  // so level 3. A deviation equal to the orb would give 5 and is held at 4. The orb must not be 0;
  // FindHalfSumHits returns early in that case.
  const int p = static_cast<int>(std::trunc(std::fabs(deviation / orb) * 4)) + 1;
  return std::min(p, 4);
}

// Tests every selected point against the midpoint of every pair on a circle multiplied by n. A
// pair may be a point with itself, which gives the direct contacts between two points.
std::vector<THalfSumHit> FindHalfSumHits(THorBasis& h, double n, double orb)
{
  std::vector<THalfSumHit> hits;
  const std::vector<int> points = SelectedPositions(h, 1, kLastPosition);
  if (orb * n == 0) return hits;
  for (size_t a = 0; a < points.size(); ++a) {
    const int q = points[a];
    const double xq = h.PlanetLongitude(q);
    for (size_t b = a; b < points.size(); ++b) {
      const int r = points[b];
      // Moves r to within 180° of q, so that the mean falls on the shorter arc: 350° and 10°
      // become 350° and 370°, mean 360°, not 180°.
      const double e = NormRange(h.PlanetLongitude(r), xq - 180, xq + 180);
      const double m = Norm360((e + xq) / 2 * n);
      for (int s : points) {
        const double o = NormRange(m - Norm360(h.PlanetLongitude(s) * n), -180, 180);
        // Deviations are n times larger on the multiplied circle, so the orb is too: with n 4 and
        // orb 0.5 the limit is 2°. Dividing by n below leads back to real degrees.
        if (std::fabs(o) > orb * n) continue;
        THalfSumHit hit{s, q, r, o / n, 0};
        // Level 0 is kept for a point on its own position; that line becomes the centre of its
        // tree.
        if (!(s == q && q == r)) hit.Level = HalfSumLevel(hit.Deviation, orb);
        hits.push_back(hit);
      }
    }
  }
  return hits;
}

std::string HalfSumTreeLine(const THalfSumHit& hit, double orb, int pointCode, int firstCode, int secondCode)
{
  // Maps the deviation to whole numbers without a sign: -orb gives 0, exact contact 1000, +orb
  // 2000. Sorted as text, each tree then runs from the most negative deviation to the most
  // positive.
  const int k = static_cast<int>(std::lround((hit.Deviation + orb) / orb * 1000));
  // Field widths 3, 4, 3 and 3 make 13 characters; ReadTreeKey cuts at the same offsets, so both
  // must change together.
  const std::string key = FormatFloatDot(3, 0, hit.Point) + FormatFloatDot(4, 0, k) + FormatFloatDot(3, 0, hit.First) +
                          FormatFloatDot(3, 0, hit.Second);
  std::string line = HiddenKey(key);
  if (hit.Level == 0) return line + "\t\t\t\t" + MakeAlignTag(kPieceCentre, PointSymbol(pointCode)) + "\t";
  const int p = hit.Level;
  const bool direct = hit.First == hit.Second;
  // A direct contact at deviation 0 stands right of the stem.
  const bool left = !direct || hit.Deviation < 0;
  const bool right = !direct || hit.Deviation >= 0;
  std::string leftPart;
  // Closer contacts stand nearer the stem: level 1 uses the fourth column on the left and the
  // first on the right, level 4 the outermost ones.
  for (int t = 1; t <= 4; ++t) {
    if (left && t == 5 - p) leftPart += PointSymbol(firstCode);
    leftPart += "\t";
  }
  std::string rightPart;
  for (int t = 1; t <= 4; ++t) {
    rightPart += "\t";
    if (right && t == p) rightPart += MakeAlignTag(kPieceRight, PointSymbol(secondCode));
  }
  // The "." piece holds the place of the stem until AddHalfSumTreeLines replaces it with line
  // tags.
  return line + leftPart + MakeMarkupTag(kPieceInfo, ".") + rightPart + "\t" +
         MakeMarkupTag(5, FormatDegrees(2, hit.Deviation));
}

TLines BuildHalfSumTreeLines(THorBasis& h, double n, double orb)
{
  TLines lines;
  for (const THalfSumHit& hit : FindHalfSumHits(h, n, orb))
    lines.push_back(HalfSumTreeLine(hit, orb, TableCode(h, hit.Point), TableCode(h, hit.First), TableCode(h, hit.Second)));
  std::stable_sort(lines.begin(), lines.end());
  return lines;
}

namespace {

// The sort key of a tree line as numbers. Deviation is the scaled value from 0 to 2000, with 1000
// for exact contact, not degrees.
struct TTreeKey {
  int Point = 0, Deviation = 0, First = 0, Second = 0;
  bool Valid = false;
};

TTreeKey ReadTreeKey(const std::string& line)
{
  const std::string key = LineKey(line);
  TTreeKey k;
  if (key.size() < 13) return k;
  try {
    k.Point = std::stoi(key.substr(0, 3));
    k.Deviation = std::stoi(key.substr(3, 4));
    k.First = std::stoi(key.substr(7, 3));
    k.Second = std::stoi(key.substr(10, 3));
    k.Valid = true;
  } catch (const std::exception&) {
  }
  return k;
}

bool IsCentreLine(const TTreeKey& k) { return k.Valid && k.First == k.Point && k.Second == k.Point; }

}  // namespace

// Draws the branches into the finished tree. The lines must still be sorted, because neighbours
// with the same point decide which vertical pieces a line gets.
void AddHalfSumTreeLines(TLines& lines, int32_t branchLength, int32_t wWidth)
{
  const int n = static_cast<int>(lines.size());
  std::vector<TTreeKey> keys;
  for (const std::string& line : lines) keys.push_back(ReadTreeKey(line));
  const std::string dot = MakeMarkupTag(kPieceInfo, ".");
  int centre = n;
  for (int i = 0; i < n; ++i) {
    const TTreeKey& k = keys[static_cast<size_t>(i)];
    const bool prevSame = i > 0 && keys[static_cast<size_t>(i - 1)].Point == k.Point;
    const bool nextSame = i + 1 < n && keys[static_cast<size_t>(i + 1)].Point == k.Point;
    if (!prevSame) centre = n;
    if (!k.Valid || IsCentreLine(k)) continue;
    if (nextSame && IsCentreLine(keys[static_cast<size_t>(i + 1)])) centre = i + 1;
    std::string pieces;
    if (i == centre + 1) pieces += MakeLineTag('U', 0, -30);
    if (nextSame) pieces += MakeLineTag('U', 0, 30);
    if (prevSame) pieces += MakeLineTag('O', 0, 30);
    if (centre == i + 1) pieces += MakeLineTag('O', 0, 90);
    const int l = k.Deviation - 1000;
    // Branch length as a percentage of the width, with the sign of the deviation: branchLength
    // 100, wWidth 400 and l 400 give 0.25 * 40 = 10. A width of 0 gives no branch and avoids the
    // division.
    const int g = wWidth > 0 ? static_cast<int>(std::lround(static_cast<double>(branchLength) / wWidth * l / 10.0)) : 0;
    const bool direct = k.First == k.Second;
    if (g != 0) {
      if (!direct || g > 0) {
        if (direct) pieces += MakeLineTag('R', 0, 30);
        pieces += MakeLineTag('L', -std::abs(g), 30);
      }
      if (!direct || g < 0) {
        pieces += MakeLineTag('R', std::abs(g), 30);
        if (direct) pieces += MakeLineTag('L', 0, 30);
      }
    }
    std::string& line = lines[static_cast<size_t>(i)];
    // Starts at 1 to pass the hidden key at the front. Lines without the placeholder stay as they
    // are.
    const size_t at = line.find(dot, 1);
    if (at != std::string::npos) line.replace(at, dot.size(), MakeAlignTag(kPieceCentre, pieces));
  }
}

// Separates the trees by a blank line and, with rows lines to a page, moves a tree that would
// cross a page end to the next page.
void GroupHalfSumTree(TLines& lines, int rows)
{
  lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
  if (rows < 1) return;
  auto point = [&](size_t i) { return ReadTreeKey(lines[i]).Point; };
  size_t j = 1;
  while (j < lines.size()) {
    if ((!lines[j - 1].empty() && !lines[j].empty() && point(j - 1) == point(j)) || j % static_cast<size_t>(rows) == 0) {
      ++j;
      continue;
    }
    lines.insert(lines.begin() + static_cast<long>(j), std::string());
    size_t k = j + 1;
    size_t l = k;
    while (l + 1 < lines.size() && !lines[l + 1].empty() && point(l + 1) == point(k)) ++l;
    // k and l are the first and last line of the next tree, so l - j is its length. A tree longer
    // than a page cannot be kept whole, and one lying on a single page needs no move.
    if (l - j > static_cast<size_t>(rows) || k / static_cast<size_t>(rows) == l / static_cast<size_t>(rows)) {
      j = k >= l ? j + 2 : l + 1;
      continue;
    }
    // With 10 rows, a tree from index 8 to 11 gets two blank lines and starts at 10.
    while (k % static_cast<size_t>(rows) != 0) {
      lines.insert(lines.begin() + static_cast<long>(k), std::string());
      ++k;
    }
    j = k + 1;
  }
}

// form 1 lists midpoints, 2 differences, other values sums; the results are brought back to a
// circle of 360 / n degrees.
TLines BuildHalfSumListLines(THorBasis& h, int form, bool byDegree, double n)
{
  TLines lines;
  const char* sign = form == 1 ? "/" : form == 2 ? "-" : "+";
  const std::vector<int> points = SelectedPositions(h, 1, kLastPosition);
  for (int p : points) {
    for (int i : points) {
      if (form != 2 && i < p) continue;
      double a = h.PlanetLongitude(p), b = h.PlanetLongitude(i), value;
      if (form == 1) {
        const double f = NormRange(b, a, a + 360);
        double g = (f + a) / 2;
        // Picks the midpoint on the shorter arc: 10° and 350° first give 180°, which is 170° from
        // a, so the opposite point, 0°, is taken.
        if (g - a > 90) g += 180;
        value = Norm360(g * n);
      } else {
        a = Norm360(a * n);
        b = Norm360(b * n);
        value = form == 2 ? Norm360(a - b) : Norm360(a + b);
      }
      value /= n;
      // By degree the key is whole arc seconds on the multiplied circle, which fit seven digits.
      // Otherwise it is the pair of positions, where 0 puts a point paired with itself before its
      // other partners.
      const std::string key = byDegree ? FormatFloatDot(7, 0, std::floor(value * n * 3600))
                                       : FormatFloatDot(3, 0, p) + FormatFloatDot(3, 0, i == p ? 0 : i);
      std::string line = HiddenKey(key);
      if (form == 1 && i == p)
        line += PointSymbol(TableCode(h, p)) + "\t\t : ";
      else
        line += PointSymbol(TableCode(h, p)) + "\t " + sign + " " + PointSymbol(TableCode(h, i)) + "\t : ";
      if (n == 1)
        line += MakeMarkupTag(3, FormatZodiacPos(1, 1, value));
      else
        line += MakeMarkupTag(n < 3.6 ? 4 : 3, FormatDegrees(2, value));
      lines.push_back(line);
    }
  }
  std::stable_sort(lines.begin(), lines.end());
  return lines;
}

void RepairHalfSumSettings(TMidpointSettings& s)
{
  if (s.View > 3) s.View = 0;
  // Written as a negation so that NaN, which fails the comparison, becomes 1 as well.
  if (!(s.AxisOrb >= 1)) s.AxisOrb = 1;
  if (s.AxisOrb > 360) s.AxisOrb = 360;
  s.Orb = std::fabs(s.Orb);
  if (s.Orb > 30) s.Orb = 30;
}

// A value near 0 counts as not set and gives 4; HalfSumOrb below does the same with 0.5. Results
// are thus above 0 and can be divided by.
double HalfSumAxes(const TMidpointSettings& s) { return s.AxisOrb > 0.001 ? s.AxisOrb : 4; }
double HalfSumOrb(const TMidpointSettings& s) { return s.Orb > 0.001 ? s.Orb : 0.5; }

// --- sensitive points and fixed stars --------------------------------------------------

TLines BuildSensitivePointLines(THorBasis& h, int sort)
{
  TLines lines;
  TSensitivePunkteListe list;
  try {
    list.LoadAllPoints();
  } catch (const EInOutError&) {
    return lines;
  }
  struct TEntry {
    std::string Key;
    TSensitiverPunkt* Point;
  };
  std::vector<TEntry> entries;
  for (int i = 0; i < list.Count(); ++i) {
    TSensitiverPunkt* point = list.GetPoint(i);
    std::string key;
    // sort 1 keeps the order of the list and needs no key. A formula that does not compile leaves
    // an empty key; such a point sorts to the front and is dropped in the output loop.
    if (sort != 1) {
      point->Horoscope = &h;
      if (point->CompileFormulas()) {
        if (sort == 2) key = NormalizeText(point->GetName(), kNormUpper);
        else if (sort == 3) key = FormatFloatDot(6, 2, point->Evaluate() + 100);
        else key = NormalizeText(point->GetActiveFormel(), kNormUpper);
      }
    }
    entries.push_back({key, point});
  }
  if (sort != 1)
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
  for (const TEntry& e : entries) {
    e.Point->Horoscope = &h;
    if (!e.Point->CompileFormulas()) continue;
    lines.push_back(e.Point->GetName() + "\t= " + e.Point->GetActiveDarst() + "\t= " + e.Point->GetValueText());
  }
  return lines;
}

// A latitude limit of 0 means no limit, and so does a magnitude limit of 0 or above 10. Greater
// magnitude is fainter: with limit 3 a star of 2.5 passes and one of 3.5 does not.
bool FixedStarPasses(double beta, double m, double maxLatitude, double minMagnitude)
{
  if (maxLatitude != 0 && std::fabs(beta) > maxLatitude) return false;
  if (minMagnitude == 0 || minMagnitude > 10) return true;
  // The catalogue holds the brightest stars (magnitude below zero) at 0:
  // they pass every limit.
  return m == 0 || m <= minMagnitude;
}

TLines BuildFixedStarLines(THorBasis& h, const TFixsternListe& stars, double maxLatitude, double minMagnitude)
{
  const double jd = h.GetTime().GetJulianDay();
  std::vector<std::pair<double, const TFixstern*>> shown;
  for (int i = 0; i < stars.Count(); ++i) {
    const TFixstern& star = stars.Star(i);
    if (!FixedStarPasses(star.GetLatitudeAt(jd), star.GetMagnitude(), maxLatitude, minMagnitude)) continue;
    shown.emplace_back(star.GetLongitudeAt(jd), &star);
  }
  // Compares the rounded text, so stars equal to a thousandth of a degree count as equal and keep
  // their catalogue order.
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return FormatFloatDot(8, 3, a.first + 1000) < FormatFloatDot(8, 3, b.first + 1000);
  });
  TLines lines;
  for (const auto& [longitude, star] : shown) {
    lines.push_back(star->GetName() + "\t: " + star->GetWissName() + "\t: " + star->GetMagnitudeText() + "\t: " +
                    FormatZodiacPos(1, 1, longitude) + "\t: " + FormatAngle(1, 0x2024, star->GetLatitudeAt(jd)) +
                    "\t: " + star->GetZuordnung());
  }
  return lines;
}

// An empty path leaves the choice of file to LoadFromFile. On EInOutError stars is emptied, so a
// half-read catalogue is not used; error may be null.
bool LoadStarCatalogue(TFixsternListe& stars, const std::string& path, std::string* error)
{
  try {
    if (path.empty()) stars.LoadFromFile();
    else stars.LoadFromPath(path);
    return true;
  } catch (const EInOutError& e) {
    stars = TFixsternListe();
    if (error) *error = e.what();
    return false;
  }
}

// --- total list ------------------------------------------------------------------------

std::string TotalListEntry(const std::string& name, double longitude, int divisor)
{
  // Folds the longitude into one section of the circle: 200° with divisor 4 gives 20°. The divisor
  // must be at least 1.
  const double v = NormRange(longitude, 0, 360.0 / divisor);
  std::string degree;
  if (divisor == 1)
    degree = MakeMarkupTag(3, FormatAngle(1, 0x1005, v));
  else
    degree = MakeMarkupTag(divisor == 2 || divisor == 3 ? 4 : 3, FormatAngle(1, 0, v));
  return HiddenKey(FormatFloatDot(6, 2, v)) + name + ":\t" + degree;
}

int TotalListAxesOnlySystem(THorBasis& h, const TOverallListSettings& s)
{
  const int own = h.GetHouseSystem();
  return s.Show[1] && IsCuspSystem(own) && THorBasis0::HousesUndefinedHere(&h) ? own : 0;
}

TLines BuildTotalListLines(THorBasis& h, const TOverallListSettings& s, const TFixsternListe* stars,
                           const std::vector<TGroupPoint>& groups)
{
  TLines lines;
  const int d = std::clamp(s.Divisor, 1, 360);
  const std::vector<int> points = SelectedPositions(h, 1, kLastPosition);
  if (s.Show[0])
    for (int r : points) lines.push_back(TotalListEntry(PointSymbol(OwnCode(h, r)), h.PlanetLongitude(r), d));
  if (s.Show[1] && IsCuspSystem(h.GetHouseSystem())) {
    // A system without cusps at this latitude and moment keeps its axes.
    const bool axesOnly = TotalListAxesOnlySystem(h, s) != 0;
    for (int r = 1; r <= 12; ++r)
      if (!axesOnly || r % 3 == 1) lines.push_back(TotalListEntry("Haus " + std::to_string(r), h.HouseCusp(r), d));
  }
  if (s.Show[2]) {
    if (CAspekte* set = GlobalAspectSet()) set->CalcAspectMatrix(&h, nullptr, 0);
    for (int r : points) {
      const double l = h.PlanetLongitude(r);
      for (int a = 1; a <= GetAspectCount(); ++a) {
        const CAspekt* asp = GetAspectObject(a);
        if (!asp || asp->Orb == 0 || asp->Angle == 0) continue;
        const std::string sym = PointSymbol(TableCode(h, r));
        if (asp->Angle == 180) {
          lines.push_back(TotalListEntry(sym + " " + AspectSymbol(asp->Code), l - 180, d));
        } else {
          lines.push_back(TotalListEntry(sym + "\u2013" + AspectSymbol(asp->Code), l - asp->Angle, d));
          lines.push_back(TotalListEntry(sym + "+" + AspectSymbol(asp->Code), l + asp->Angle, d));
        }
      }
    }
  }
  if (s.Show[3]) {
    for (int r : points) {
      for (int i : points) {
        // Both orders of a pair are listed, so a midpoint can be found under either point.
        if (i == r) continue;
        const double x = h.PlanetLongitude(r);
        const double f = NormRange(h.PlanetLongitude(i), x, x + 360);
        double m = (f + x) / 2;
        if (std::fabs(NormRange(m - x, -180, 180)) > 90) m += 180;
        lines.push_back(TotalListEntry(PointSymbol(TableCode(h, r)) + "/" + PointSymbol(TableCode(h, i)), m, d));
      }
    }
  }
  if (s.Show[4]) {
    TSensitivePunkteListe list;
    try {
      list.LoadAllPoints();
    } catch (const EInOutError&) {
    }
    for (int i = 0; i < list.Count(); ++i) {
      TSensitiverPunkt* point = list.GetPoint(i);
      point->Horoscope = &h;
      if (point->CompileFormulas()) lines.push_back(TotalListEntry(point->GetName().substr(0, 12), point->Evaluate(), d));
    }
  }
  if (s.Show[5])
    for (const TGroupPoint& g : groups) lines.push_back(TotalListEntry("Grup", g.Value, d));
  if (s.Show[6] && stars) {
    const double jd = h.GetTime().GetJulianDay();
    for (int i = 0; i < stars->Count(); ++i) {
      const TFixstern& star = stars->Star(i);
      const std::string name = star.GetName().empty() ? star.GetWissName() : star.GetName();
      lines.push_back(TotalListEntry(name.substr(0, 12), star.GetLongitudeAt(jd), d));
    }
  }
  // Each line starts with its folded degree, so this sorts by degree and then by the text that
  // follows. Unsorted, the sections keep the order above.
  if (s.Sorted) std::stable_sort(lines.begin(), lines.end());
  return lines;
}

int TotalListJumpIndex(const TLines& lines, double degree, int divisor)
{
  // Needs a sorted list. The bare key is compared as text with whole lines: a line of the same
  // degree is longer and so not less, and the first such line is found. Past the last entry the
  // result is the line count.
  const std::string key = HiddenKey(FormatFloatDot(6, 2, NormRange(degree, 0, 360.0 / divisor)));
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] >= key) return static_cast<int>(i);
  return static_cast<int>(lines.size());
}

// --- tick presets ----------------------------------------------------------------------

std::string TickPresetKeySuffix(const std::string& title)
{
  // ASCII letters become upper case, digits stay, other characters become one dash each, and
  // dashes are merged and trimmed: "Äpfel 2!" becomes "-PFEL-2-" and then "PFEL-2". Titles that
  // differ only in case share a key and thus one preset.
  std::string s;
  for (unsigned char c : title) {
    if (c >= 'a' && c <= 'z') s += static_cast<char>(c - 32);
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) s += static_cast<char>(c);
    else if ((c & 0xC0) == 0x80) continue;  // a UTF-8 letter counts once
    else s += '-';
  }
  for (size_t p; (p = s.find("--")) != std::string::npos;) s.erase(p, 1);
  if (!s.empty() && s.front() == '-') s.erase(0, 1);
  if (!s.empty() && s.back() == '-') s.pop_back();
  return s.empty() ? "-" : s;
}

namespace {
const char* const kTickSection = "Tickliste";
const char* const kTickKeys[6] = {"savTickTitel", "savStartGrad", "savStartTick",
                                  "savSlopeGrad", "savSlopeTick", "savVibration"};
}  // namespace

bool TTickPresets::Save(const TTickPreset& p)
{
  TIniFile ini(Path_);
  const std::string s = TickPresetKeySuffix(p.Title);
  ini.WriteString(kTickSection, kTickKeys[0] + s, p.Title);
  ini.WriteString(kTickSection, kTickKeys[1] + s, p.StartGrad);
  ini.WriteInteger(kTickSection, kTickKeys[2] + s, p.StartTick);
  ini.WriteString(kTickSection, kTickKeys[3] + s, p.SlopeGrad);
  ini.WriteInteger(kTickSection, kTickKeys[4] + s, p.SlopeTick);
  ini.WriteInteger(kTickSection, kTickKeys[5] + s, p.Vibration);
  return ini.UpdateFileOrDiscard();
}

bool TTickPresets::Load(const std::string& title, TTickPreset& p) const
{
  TIniFile ini(Path_);
  const std::string s = TickPresetKeySuffix(title);
  // "#" stands for a missing title entry, and p is then left untouched.
  const std::string stored = ini.ReadString(kTickSection, kTickKeys[0] + s, "#");
  if (stored == "#") return false;
  p.Title = stored;
  p.StartGrad = ini.ReadString(kTickSection, kTickKeys[1] + s, "");
  // A missing or negative number keeps what p already held, unlike the two texts, which become
  // empty when missing.
  if (const int v = ini.ReadInteger(kTickSection, kTickKeys[2] + s, -1); v >= 0) p.StartTick = v;
  p.SlopeGrad = ini.ReadString(kTickSection, kTickKeys[3] + s, "");
  if (const int v = ini.ReadInteger(kTickSection, kTickKeys[4] + s, -1); v >= 0) p.SlopeTick = v;
  if (const int v = ini.ReadInteger(kTickSection, kTickKeys[5] + s, -1); v == 0 || v == 1) p.Vibration = v;
  return true;
}

bool TTickPresets::Delete(const std::string& title)
{
  TIniFile ini(Path_);
  const std::string s = TickPresetKeySuffix(title);
  for (const char* key : kTickKeys) ini.DeleteKey(kTickSection, key + s);
  return ini.UpdateFileOrDiscard();
}

std::vector<std::string> TTickPresets::Titles() const
{
  TIniFile ini(Path_);
  std::vector<std::string> titles;
  for (const std::string& line : ini.ReadSectionValues(kTickSection)) {
    const size_t eq = line.find('=');
    // 12 is the length of the prefix savTickTitel and must follow it. The title begins after the
    // first =, so it may contain = itself.
    if (eq != std::string::npos && line.compare(0, 12, kTickKeys[0]) == 0) titles.push_back(line.substr(eq + 1));
  }
  std::sort(titles.begin(), titles.end());
  return titles;
}

std::string ProgramIniPath()
{
  // The folder is joined without a separator, so IniFolder has to end with one. Without parameters
  // the path is relative to the working directory.
  CParameter* p = Parameter();
  return (p ? p->IniFolder : std::string()) + "program.ini";
}
