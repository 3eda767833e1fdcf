/*
 * Turns a pair of horoscopes into lines of markup text: a list of cross aspects, a grid of them,
 * and a sorted list of half-sums or sums. Tabs separate the cells, so lines of one table must
 * agree in their number of leading tabs or the columns no longer match. The aspect builders share
 * the global aspect set and compute its matrix for the pair before they read from it. The half-sum
 * builder needs no aspects; it puts a hidden key in front of each line and sorts the finished
 * text.
 */
#include "details/pair_lines.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"

#include <algorithm>
#include <cmath>

namespace {

// Point positions run from 1 to 39; the half-sum keys rely on this bound too.
constexpr int kLast = 39;

// A non-zero entry in the planet table wins, then the code of the point object, and last the
// position itself.
int CodeAt(THorBasis& h, int position)
{
  if (CParameter* p = Parameter())
    if (const int code = p->PlanetTable[static_cast<size_t>(position)]) return code;
  CPlanBasis* point = h.PlanetObject(position);
  return point ? point->GetCode() : position;
}

// A selected point still drops out when the horoscope has no object for it, so callers may read
// its longitude. The second point of an axis pair comes only on request.
std::vector<int> Shown(THorBasis& h, bool oppositeAxis)
{
  std::vector<int> r;
  for (int i = 1; i <= kLast; ++i)
    if (h.IsPointSelected(i) && h.PlanetObject(i) && (oppositeAxis || !IsSecondOfAxisPair(i, &h))) r.push_back(i);
  return r;
}

std::string Sub(const std::string& header) { return MakeMarkupTag(9, " " + header); }
std::string Glyph(THorBasis& h, int position, const std::string& header)
{
  return PointSymbol(CodeAt(h, position)) + Sub(header);
}
std::string L(char letter, int first, int second) { return MakeLineTag(letter, first, second); }
std::string M(const std::string& text) { return MakeAlignTag(kPieceCentre, text); }
std::string R(const std::string& text) { return MakeAlignTag(kPieceRight, text); }

}  // namespace

bool IsMovingKind(const THorBasis& h) { return h.DerivedKind != 0; }

// Two charts on the same birth data are told apart by their kind, others by name. The letters A
// and B appear only if both horoscopes match the remembered pair, in either order; when just one
// matches, no letters are set.
TPairTitles PairTitles(THorBasis& a, THorBasis& b, THorBasis* memoryA, THorBasis* memoryB)
{
  TPairTitles t;
  if (a.SameBirthData(&b)) {
    t.Caption = "Vergleich " + a.DisplayName() + " : " + a.GetFullKindTitle(255) + " - " + b.GetFullKindTitle(255);
    t.HeaderA = a.GetFullKindTitle(-1).substr(0, 5);
    t.HeaderB = b.GetFullKindTitle(-1).substr(0, 5);
    t.MovingA = IsMovingKind(a);
    t.MovingB = IsMovingKind(b);
  } else {
    t.Caption = "Vergleich : " + a.DisplayName() + " - " + b.DisplayName();
    auto same = [](THorBasis& h, THorBasis* memory) { return memory && (&h == memory || h.IsSameHoroscope(memory)); };
    if (same(a, memoryA) && same(b, memoryB)) {
      t.HeaderA = "A";
      t.HeaderB = "B";
    } else if (same(a, memoryB) && same(b, memoryA)) {
      t.HeaderA = "B";
      t.HeaderB = "A";
    }
  }
  return t;
}

TLines BuildPairAspectListLines(THorBasis& a, THorBasis& b, const TPairTitles& t, const TPairAspectOptions& o)
{
  TLines lines;
  CAspekte* set = GlobalAspectSet();
  if (!set) return lines;
  // The set is shared, so its matrix is computed anew for this pair before any aspect is read.
  set->CalcAspectMatrix(&a, &b, 0);
  const std::vector<int> columns = Shown(b, o.OppositeAxis);
  for (int i : Shown(a, o.OppositeAxis)) {
    // A blank line parts the groups of A's points. A point without aspects leaves the blank line
    // last, and the test then prevents a second one.
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    for (int j : columns) {
      int32_t e = set->GetAspect(i, j);
      int32_t code = StripAspectFlags(e);
      // One entry can hold several aspects as a sum of codes. Each pass takes one code, writes its
      // line and subtracts it, until no positive code is left.
      while (code > 0) {
        std::string line = Glyph(a, i, t.HeaderA) + " \t" + AspectSymbol(code) + " \t" + Glyph(b, j, t.HeaderB);
        if (o.WithOrbs) {
          // The deviation takes B's point before A's, the other way round from GetAspect.
          line += "  \t" + FormatFloatDot(1, 1, set->GetAspectDeviation(&a, &b, code, j, i)) + "°";
          if (t.MovingA || t.MovingB)
            line += "  " + GetApplicationWord(set->GetApplicationStateByRate(&a, &b, j, i), 2);
        }
        lines.push_back(line + "\t");
        e -= code;
        code = StripAspectFlags(e);
      }
    }
  }
  // The last points may have had no aspects, which leaves a blank line at the end.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TLines BuildPairAspectGridLines(THorBasis& a, THorBasis& b, const TPairTitles& t, const TPairAspectOptions& o,
                                int& columnCount)
{
  TLines lines;
  CAspekte* set = GlobalAspectSet();
  // Set before the early return, so the caller gets 0 along with the empty lines.
  columnCount = 0;
  if (!set) return lines;
  set->CalcAspectMatrix(&a, &b, 0);
  // A's points become the rows and B's the columns.
  const std::vector<int> rows = Shown(a, o.OppositeAxis);
  const std::vector<int> columns = Shown(b, o.OppositeAxis);
  columnCount = static_cast<int>(columns.size());
  std::vector<int> orbs;
  if (o.OrbTable)
    for (int k = 0; k <= set->Count(); ++k)
      if (const CAspekt* asp = set->Aspect(k); asp && asp->Orb > 0) orbs.push_back(k);
  const std::string s = o.Positions ? "\t" : "";
  // Column headers.
  std::string header = o.Positions ? s : L('R', 0, 80);
  for (int j : columns) header += "\t" + L('U', 0, 0) + M(Glyph(b, j, t.HeaderB));
  header += "\t" + L('U', 0, 0);
  if (o.Positions) {
    lines.push_back(header);
    std::string positions = L('R', 0, 80) + "\t";
    for (int j : columns) positions += "\t" + M(FormatZodiacPos(0, 1, b.PlanetLongitude(j)));
    // One more cell after the last column carries the closing frame line.
    positions += "\t" + L('L', 0, 80);
    lines.push_back(positions);
  } else {
    lines.push_back(header + L('L', 0, 80));
  }
  // One row per point of A.
  for (size_t r = 0; r < rows.size(); ++r) {
    const int i = rows[r];
    const bool last = r + 1 == rows.size();
    std::string line = L('R', 0, 80) + R(Glyph(a, i, t.HeaderA + " "));
    if (o.Positions) line += "\t" + MakeMarkupTag(3, FormatZodiacPos(1, 1, a.PlanetLongitude(i)));
    for (int j : columns) {
      line += "\t";
      if (last) line += L('O', 0, 80);
      const int32_t code = set->GetAspectCode(i, j);
      // An empty cell keeps its tab, so the following columns stay in place.
      if (set->FindAspectByCode(code) > 0) {
        std::string cell = AspectSymbol(code);
        if (o.WithOrbs) cell += MakeMarkupTag(7, " " + FormatFloatDot(1, 1, set->GetAspectDeviation(&a, &b, code, j, i)));
        line += M(cell);
      }
    }
    line += "\t" + L('L', 0, 80);
    if (last) line += L('O', 0, 80);
    lines.push_back(line);
  }
  // The orb table under the grid.
  if (o.OrbTable && !orbs.empty()) {
    lines.emplace_back();
    // With positions the header starts with a bare tab and needs its left line here; without them
    // it already has one.
    lines.push_back(o.Positions ? L('R', 0, 80) + header + L('L', 0, 80) : header + L('L', 0, 80));
    for (size_t n = 0; n < orbs.size(); ++n) {
      const CAspekt* asp = set->Aspect(orbs[n]);
      const bool last = n + 1 == orbs.size();
      std::string line = L('R', 0, 80) + s + AspectSymbol(asp->Code);
      for (int j : columns) {
        line += "\t";
        if (last) line += L('O', 0, 80);
        // The orb is weighted for B's point: an orb of 6 and a weight of 0.5 give 3.
        line += M(FormatFloatDot(1, 1, asp->Orb * set->Weight2[static_cast<size_t>(j)]));
      }
      line += "\t" + L('L', 0, 80);
      if (last) line += L('O', 0, 80);
      lines.push_back(line);
    }
  }
  return lines;
}

std::string PairGridMeasureLine(const TPairAspectOptions& o, int columns)
{
  // With positions one more tab leads, as in the grid lines.
  std::string line = (o.Positions ? "\t" : "") + std::string("\t ");
  if (o.WithOrbs)
    for (int j = 0; j < columns; ++j) line += "\t  " + MakeMarkupTag(7, "0.0");
  return line;
}

// --- half-sums ---------------------------------------------------------------------------

double PairDialPosition(double x, double y, double d, int mode)
{
  // Both places are multiplied first: 100 and 300 with d = 4 become 40 and 120, and their sum 160
  // divided by 4 gives 40.
  if (mode == 3) return Norm360(Norm360(x * d) + Norm360(y * d)) / d;
  // The nearer midpoint is chosen on the zodiac, before the dial multiplies:
  // the two midpoints of a pair lie 180 degrees apart, which a divisor turns
  // into 180 / D on the dial, so after the multiplication the nearer one can
  // no longer be told from the other.
  const double a = Norm360(x);
  // Puts y at or after x, so the midpoint lies 0 to 180 degrees past x.
  const double b = NormRange(Norm360(y), a, a + 360);
  double m = (a + b) / 2;
  // More than 90 degrees from x means the far midpoint. For 10 and 350, m is 180 and becomes 360,
  // which is 0; for 350 and 20, b is 380 and m is 365, which is 5.
  if (m - a > 90) m += 180;
  return Norm360(Norm360(m) * d) / d;
}

namespace {

std::string DialText(double v, double d)
{
  if (d == 1) return MakeMarkupTag(3, FormatZodiacPos(1, 1, v));
  // Below 3.6 the dial is longer than 100 degrees, so values can have three digits before the
  // point.
  if (d < 3.6) return MakeMarkupTag(4, FormatDegrees(2, v));
  return MakeMarkupTag(3, FormatDegrees(2, v));
}

std::string Key(bool byDegree, double v, double d, int first, int second)
{
  // v * d stays within 360 degrees, so the key is at most 1296000 and fits seven places.
  if (byDegree) return HiddenKey(FormatFloatDot(7, 0, v * d * 3600));
  auto three = [](int n) {
    std::string s = std::to_string(n);
    // Zeros in front make text order equal number order: points 12 and 5 give 012005.
    return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
  };
  return HiddenKey(three(first) + three(second));
}

}  // namespace

TLines BuildPairHalfSumLines(THorBasis& a, THorBasis& b, const TPairTitles& t, int mode, bool byDegree, double d)
{
  TLines lines;
  // Written as a negation so that a NaN also becomes 1.
  if (!(d >= 1)) d = 1;
  const bool sums = mode == 3;
  const std::string separator = sums ? "+" : "/";
  std::vector<int> pa, pb;
  for (int p = 1; p <= kLast; ++p) {
    if (a.IsPointSelected(p) && a.PlanetObject(p)) pa.push_back(p);
    if (b.IsPointSelected(p) && b.PlanetObject(p)) pb.push_back(p);
  }
  // Folds a longitude into 0 to 360 / d: 200 with d = 4 gives 800, then 80, then 20.
  auto dial = [d](double x) { return Norm360(x * d) / d; };
  if (!sums)
    for (int p : pa) {
      const double v = dial(a.PlanetLongitude(p));
      lines.push_back(Key(byDegree, v, d, 0, p) + Glyph(a, p, t.HeaderA) + "\t \t : " + DialText(v, d));
    }
  for (int i : pb) {
    const double v = dial(b.PlanetLongitude(i));
    // B's single points take 40 to 78, after A's 1 to 39. With 0 as the first number both sort
    // ahead of the pairs when the order is by point.
    lines.push_back(Key(byDegree, v, d, 0, i + 39) + "\t   " + Glyph(b, i, t.HeaderB) + "\t : " + DialText(v, d));
  }
  for (int p : pa)
    for (int i : pb) {
      const double v = PairDialPosition(a.PlanetLongitude(p), b.PlanetLongitude(i), d, sums ? 3 : 1);
      lines.push_back(Key(byDegree, v, d, p, i) + Glyph(a, p, t.HeaderA) + "\t " + separator + " " +
                      Glyph(b, i, t.HeaderB) + "\t : " + DialText(v, d));
    }
  // Plain text comparison works because the key opens each line; equal keys fall back on the rest
  // of the line.
  std::stable_sort(lines.begin(), lines.end());
  return lines;
}
