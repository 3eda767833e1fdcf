/*
 * Finds the planet that rules a longitude under seven kinds of dignity, and lays the results out
 * as a table with one row per chosen point of a horoscope. The rulers come from constant tables at
 * the top, which DignityRuler reads according to the options. The setters of the table only mark
 * it dirty; GetWidth, GetHeight and Paint then call Rebuild, which takes the options once, writes
 * the rows and measures them. DignityCell also adds to Scores_ as it writes, so a row's dignity
 * cells have to come before its score. PaintOn draws the rows as last built.
 */
#include "details/tradition_table.h"

#include "calc/horoscope.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/canvas.h"
#include "core/format.h"
#include "core/frame_lines.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "details/detail_lines.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSun = 1, kMoon = 2, kMercury = 3, kVenus = 4, kMars = 5, kJupiter = 6, kSaturn = 7;

// Score is what a point gets for being the ruler of its own place. Highest is the largest planet
// code for which DignityCell looks for a mutual partner; it must not be below the largest code in
// the kind's ruler tables, or exchanges would go unmarked.
struct TKindInfo {
  const char* Caption;
  int Score;
  int Highest;
};
// DignityRuler indexes this with the kind, so the order has to follow the dk constants. The
// columns on screen have another order: there "Exil" stands before "Fall".
constexpr std::array<TKindInfo, 7> kKinds = {{{"Disp.", 5, 10},
                                              {"Erhö.", 4, 14},
                                              {"Trip.", 3, 7},
                                              {"Termi", 2, 7},
                                              {"Deka.", 1, 7},
                                              {"Fall", -4, 14},
                                              {"Exil", -5, 10}}};

// By sign 1..12 (index 0 unused).
constexpr std::array<int, 13> kTraditional = {0, 5, 4, 3, 2, 1, 3, 4, 5, 6, 7, 7, 6};
// Differs from kTraditional in signs 8, 11 and 12, which have rulers 10, 8 and 9 here. Detriment
// reads the same table half a circle further on, so a change here changes both kinds.
constexpr std::array<int, 13> kModern = {0, 5, 4, 3, 2, 1, 3, 4, 10, 6, 7, 8, 9};
// A 0 means that the sign has no ruler of this kind; DignityCell then shows "-".
constexpr std::array<int, 13> kExaltation = {0, 1, 2, 11, 6, 0, 3, 7, 0, 14, 5, 0, 4};
// Each entry is the exaltation ruler of the opposite sign, so the two tables must be changed
// together. Sign 1 has 7 here because kExaltation has 7 at sign 7.
constexpr std::array<int, 13> kFall = {0, 7, 0, 14, 5, 0, 4, 1, 2, 11, 6, 0, 3};

// Chaldean order of the decans from 0° Widder on.
constexpr std::array<int, 7> kDecanOrder = {kMars, kSun, kVenus, kMercury, kMoon, kSaturn, kJupiter};

// Triplicity rulers per scheme row and element (Feuer, Erde, Luft, Wasser):
// rows 0/1 Ptolemy day/night, 2 Ptolemy, 3/4 Lilly day/night.
constexpr std::array<std::array<int, 4>, 5> kTriplicity = {{{kSun, kVenus, kSaturn, kVenus},
                                                            {kJupiter, kMoon, kMercury, kMoon},
                                                            {kMars, kSaturn, kJupiter, kMars},
                                                            {kSun, kVenus, kSaturn, kMars},
                                                            {kJupiter, kMoon, kMercury, kMars}}};

// Term ends per table, planet (Jupiter, Venus, Mercury, Mars, Saturn) and
// sign: the (start, end] degrees of the planet's term in that sign.
struct TTerm {
  int8_t Start, End;
};
using TTermTable = std::array<std::array<TTerm, 12>, 5>;
// The place of a planet in this list is the first index of a TTermTable. ByPlanet writes and
// TermRuler reads by it.
constexpr std::array<int, 5> kTermPlanets = {kJupiter, kVenus, kMercury, kMars, kSaturn};

// Written sign by sign as in the tables ((planet, start, end) x 5) and
// regrouped by planet at compile time.
struct TTermEntry {
  int Planet;
  int8_t Start, End;
};
using TSignTerms = std::array<std::array<TTermEntry, 5>, 12>;

constexpr TSignTerms kChaldean = {{
    {{{kJupiter, 0, 6}, {kVenus, 6, 14}, {kMercury, 14, 21}, {kMars, 21, 26}, {kSaturn, 26, 30}}},
    {{{kVenus, 0, 8}, {kMercury, 8, 15}, {kJupiter, 15, 22}, {kSaturn, 22, 26}, {kMars, 26, 30}}},
    {{{kMercury, 0, 7}, {kJupiter, 7, 14}, {kVenus, 14, 21}, {kSaturn, 21, 25}, {kMars, 25, 30}}},
    {{{kMars, 0, 6}, {kJupiter, 6, 13}, {kMercury, 13, 20}, {kVenus, 20, 27}, {kSaturn, 27, 30}}},
    {{{kSaturn, 0, 6}, {kMercury, 6, 13}, {kVenus, 13, 19}, {kJupiter, 19, 25}, {kMars, 25, 30}}},
    {{{kMercury, 0, 7}, {kVenus, 7, 13}, {kJupiter, 13, 18}, {kSaturn, 18, 24}, {kMars, 24, 30}}},
    {{{kSaturn, 0, 6}, {kVenus, 6, 11}, {kJupiter, 11, 19}, {kMercury, 19, 24}, {kMars, 24, 30}}},
    {{{kMars, 0, 6}, {kJupiter, 6, 14}, {kVenus, 14, 21}, {kMercury, 21, 27}, {kSaturn, 27, 30}}},
    {{{kJupiter, 0, 8}, {kVenus, 8, 14}, {kMercury, 14, 19}, {kSaturn, 19, 25}, {kMars, 25, 30}}},
    {{{kVenus, 0, 6}, {kMercury, 6, 12}, {kJupiter, 12, 19}, {kMars, 19, 25}, {kSaturn, 25, 30}}},
    {{{kSaturn, 0, 6}, {kMercury, 6, 12}, {kVenus, 12, 20}, {kJupiter, 20, 25}, {kMars, 25, 30}}},
    {{{kVenus, 0, 8}, {kJupiter, 8, 14}, {kMercury, 14, 20}, {kMars, 20, 26}, {kSaturn, 26, 30}}},
}};

constexpr TSignTerms kEgyptian = {{
    {{{kJupiter, 0, 6}, {kVenus, 6, 12}, {kMercury, 12, 20}, {kMars, 20, 25}, {kSaturn, 25, 30}}},
    {{{kVenus, 0, 8}, {kMercury, 8, 14}, {kJupiter, 14, 22}, {kSaturn, 22, 27}, {kMars, 27, 30}}},
    {{{kMercury, 0, 6}, {kJupiter, 6, 12}, {kVenus, 12, 17}, {kMars, 17, 24}, {kSaturn, 24, 30}}},
    {{{kMars, 0, 7}, {kVenus, 7, 13}, {kMercury, 13, 19}, {kJupiter, 19, 26}, {kSaturn, 26, 30}}},
    {{{kJupiter, 0, 6}, {kVenus, 6, 11}, {kSaturn, 11, 18}, {kMercury, 18, 24}, {kMars, 24, 30}}},
    {{{kMercury, 0, 7}, {kVenus, 7, 17}, {kJupiter, 17, 21}, {kMars, 21, 28}, {kSaturn, 28, 30}}},
    {{{kSaturn, 0, 6}, {kMercury, 6, 14}, {kJupiter, 14, 21}, {kVenus, 21, 28}, {kMars, 28, 30}}},
    {{{kMars, 0, 7}, {kVenus, 7, 11}, {kMercury, 11, 19}, {kJupiter, 19, 24}, {kSaturn, 24, 30}}},
    {{{kJupiter, 0, 12}, {kVenus, 12, 17}, {kMercury, 17, 21}, {kSaturn, 21, 26}, {kMars, 26, 30}}},
    {{{kMercury, 0, 7}, {kJupiter, 7, 14}, {kVenus, 14, 22}, {kSaturn, 22, 26}, {kMars, 26, 30}}},
    {{{kMercury, 0, 7}, {kVenus, 7, 13}, {kJupiter, 13, 20}, {kMars, 20, 25}, {kSaturn, 25, 30}}},
    {{{kVenus, 0, 12}, {kJupiter, 12, 16}, {kMercury, 16, 19}, {kMars, 19, 28}, {kSaturn, 28, 30}}},
}};

// Each planet should stand once in a sign: a second entry would overwrite the first, and a planet
// left out would keep the empty interval 0 to 0, which matches no longitude.
constexpr TTermTable ByPlanet(const TSignTerms& signs)
{
  TTermTable t{};
  for (size_t p = 0; p < 5; ++p)
    for (size_t s = 0; s < 12; ++s)
      for (const TTermEntry& e : signs[s])
        if (e.Planet == kTermPlanets[p]) t[p][s] = {e.Start, e.End};
  return t;
}

constexpr std::array<TTermTable, 2> kTerms = {ByPlanet(kChaldean), ByPlanet(kEgyptian)};

// Every sign's terms cover 0..30 without gaps, in either table.
constexpr bool TermsComplete(const TSignTerms& signs)
{
  for (const auto& sign : signs) {
    // The end of one term must be the start of the next. A term that starts at 7 after one ending
    // at 6 makes the result false and stops the build at the static_assert.
    int at = 0;
    for (const TTermEntry& e : sign) {
      if (e.Start != at || e.End <= e.Start) return false;
      at = e.End;
    }
    if (at != 30) return false;
  }
  return true;
}
static_assert(TermsComplete(kChaldean) && TermsComplete(kEgyptian));

// Signs count from 1, so 95 degrees gives 3 + 1 = 4. The clamp keeps the result a valid table
// index even if rounding brings the normalized angle to 360.
int SignOf(double x) { return std::clamp(static_cast<int>(Norm360(x) / 30) + 1, 1, 12); }

std::string Position(double x) { return MakeMarkupTag(3, FormatZodiacPos(1, 1, x)); }

}  // namespace

// Any table number but 1 means the Chaldean terms. The result is a planet code, or 0 when no
// interval holds the longitude.
int TermRuler(double longitude, int table)
{
  const TTermTable& t = kTerms[static_cast<size_t>(table == 1 ? 1 : 0)];
  const double x = Norm360(longitude);
  for (size_t p = 0; p < 5; ++p)
    for (size_t s = 0; s < 12; ++s) {
      const double start = 30.0 * static_cast<double>(s);
      // The start is excluded and the end included: by the Chaldean table exactly 6 degrees still
      // belongs to Jupiter, and anything just above it to Venus.
      if (start + t[p][s].Start < x && x <= start + t[p][s].End) return kTermPlanets[p];
    }
  return 0;
}

// An unknown kind gives an empty result, and option values out of range fall back to the first
// scheme or table. Score and Highest are filled in even when the ruler is 0, so callers have to
// test the ruler.
TDignityRuler DignityRuler(int kind, double longitude, const TDignityOptions& o)
{
  if (kind < 0 || kind > 6) return {};
  const TKindInfo& info = kKinds[static_cast<size_t>(kind)];
  const int sign = SignOf(longitude);
  const auto& rulers = o.NewRulers ? kModern : kTraditional;
  int ruler = 0;
  switch (kind) {
  case dkDomicile: ruler = rulers[static_cast<size_t>(sign)]; break;
  case dkExaltation: ruler = kExaltation[static_cast<size_t>(sign)]; break;
  case dkTriplicity: {
    const int scheme = o.Triplicity >= 0 && o.Triplicity <= 2 ? o.Triplicity : 0;
    // Schemes 0 and 2 have separate rows for day and night; scheme 1 uses row 2 for both. The
    // column is the element, which repeats every four signs: sign 6 gives 5 % 4 = 1, Erde.
    const size_t row = scheme == 0 ? (o.DayChart ? 0 : 1) : scheme == 1 ? 2 : (o.DayChart ? 3 : 4);
    ruler = kTriplicity[row][static_cast<size_t>((sign - 1) % 4)];
    break;
  }
  case dkTerm: ruler = TermRuler(longitude, o.Terms == 1 ? 1 : 0); break;
  // The seven rulers repeat over the 36 decans. 125 degrees lies in decan 12 counted from 0, and
  // 12 % 7 = 5 gives Saturn.
  case dkDecan: ruler = kDecanOrder[static_cast<size_t>(static_cast<int>(Norm360(longitude) / 10) % 36 % 7)]; break;
  case dkFall: ruler = kFall[static_cast<size_t>(sign)]; break;
  // Takes the domicile ruler of the opposite point: 10 degrees leads to 190, sign 7, ruler 4.
  case dkDetriment: ruler = rulers[static_cast<size_t>(SignOf(longitude + 180))]; break;
  default: break;
  }
  return {ruler, info.Score, info.Highest};
}

// Measures how far position 1 lies ahead of position 12 in the zodiac. With 200 and 10 degrees the
// distance is 190, a day chart; with 100 and 10 it is 90, a night chart. Exactly 180 counts as
// night.
bool IsDayChartOf(THorBasis& h) { return Norm360(h.PlanetLongitude(1) - h.PlanetLongitude(12)) > 180; }

// --- the table ---------------------------------------------------------------------------

void TTradition::SetHoroskop(THorBasis* h)
{
  H_ = h;
  Dirty_ = true;
}

void TTradition::SetCanvas(TCanvas* canvas)
{
  Canvas_ = canvas;
  Dirty_ = true;
}

void TTradition::SetSettings(const TTraditionSettings* s)
{
  Settings_ = s;
  Dirty_ = true;
}

// Settings given to the table go before those of the program. The static default keeps the
// returned reference valid when there are neither.
const TTraditionSettings& TTradition::Settings() const
{
  if (Settings_) return *Settings_;
  if (CParameter* p = Parameter()) return p->Main.Tradition;
  static const TTraditionSettings kNone;
  return kNone;
}

TDignityOptions TTradition::Options() const
{
  const TTraditionSettings& s = Settings();
  TDignityOptions o;
  o.NewRulers = s.NewRulers;
  o.Triplicity = s.Triplicity <= 2 ? s.Triplicity : 0;
  o.Terms = s.Terms <= 1 ? s.Terms : 0;
  // Without a horoscope the day rulers apply.
  o.DayChart = H_ ? IsDayChartOf(*H_) : true;
  return o;
}

// Needs H_ to be set; Rebuild checks that before any row is made.
bool TTradition::Computable(int position) const
{
  CPlanBasis* point = H_->PlanetObject(position);
  return point != nullptr && point->IsAvailable();
}

// Turns a position in the horoscope into the planet code that the ruler tables use. Without
// program parameters, positions below 14 are their own codes and higher ones give 0.
int TTradition::CodeAt(int position) const
{
  if (CParameter* p = Parameter()) return p->PlanetTable[static_cast<size_t>(position)];
  return position < 14 ? position : 0;
}

// Returns two columns, the ruler and its mark, and leaves the closing tab to the caller. The mark
// is "+" when the point rules its own place, which also adds the score, and "m" when the two
// exchange places, which adds nothing.
std::string TTradition::DignityCell(int kind, int position)
{
  const double x = H_->PlanetLongitude(position);
  const TDignityRuler d = DignityRuler(kind, x, Options_);
  if (d.Ruler == 0) return "-\t";
  const int p = CodeAt(position);
  int partner = 0;
  // The partner is the ruler, by the same kind, of the place where this point's ruler stands. With
  // traditional rulers, planet 2 in sign 8 has ruler 5; if 5 stands in sign 4, its ruler is 2
  // again, and the cell gets "m".
  if (d.Ruler != p && p <= d.Highest) {
    // A ruler that the planet table lacks has no place, hence no partner.
    // Nor has a ruler whose place cannot be computed (a moment beyond the
    // ephemeris files).
    const int at = Parameter() ? Parameter()->PlanetListPosition(d.Ruler) : (d.Ruler < 14 ? d.Ruler : 0);
    if (at > 0 && Computable(at)) partner = DignityRuler(kind, H_->PlanetLongitude(at), Options_).Ruler;
  }
  std::string cell = PointSymbol(d.Ruler) + "\t";
  if (d.Ruler == p) {
    cell += "+";
    Scores_[static_cast<size_t>(position)] += d.Score;
  } else if (partner == p) {
    cell += "m";
  }
  return cell;
}

// Adds up the scores of the five positive kinds for each ruler of the place and returns the
// symbols of all that share the highest sum. At 5 degrees, by day with traditional rulers,
// Ptolemy's triplicity and Chaldean terms, the Sun has 4 + 3 = 7, Mars 5 + 1 = 6 and Jupiter 2, so
// the Sun is shown.
std::string TTradition::AlmutenCell(int position)
{
  const double x = H_->PlanetLongitude(position);
  std::array<int, 19> totals{};
  for (int kind = dkDomicile; kind <= dkDecan; ++kind) {
    const TDignityRuler d = DignityRuler(kind, x, Options_);
    if (d.Ruler >= 1 && d.Ruler <= 18) totals[static_cast<size_t>(d.Ruler)] += d.Score;
  }
  // Each sign has a domicile ruler, so the best sum is at least 5 and codes without points are not
  // listed.
  const int best = *std::max_element(totals.begin() + 1, totals.end());
  std::string cell;
  for (int code = 1; code <= 18; ++code)
    if (totals[static_cast<size_t>(code)] == best) cell += PointSymbol(code);
  return cell;
}

bool TTradition::Rebuild()
{
  // Dirty_ stays set here, so the next request tries again once both are there.
  if (!H_ || !Canvas_) return false;
  const TTraditionSettings& s = Settings();
  // DignityCell adds to the scores, so without this reset each rebuild would count them twice.
  Scores_.fill(0);
  Lines_.Clear();
  Tabs_.Clear();
  Options_ = Options();
  // The span mark lets one caption stand over two columns: the symbol and position of a point, or
  // a ruler and its mark. A header cell with it therefore has one tab where the rows have two.
  const std::string span = MakeMarkupTag(kPieceSpan, std::string(1, '\1'));
  std::string header = "Punkt";
  header += s.Position ? span + "\t" : "\t";
  if (s.Qualities)
    for (const char* caption : {"Disp.", "Erhö.", "Trip.", "Termi", "Deka.", "Exil", "Fall"})
      header += std::string(caption) + span + "\t";
  if (s.Scores) header += "Pkt.\t";
  if (s.Antiscia) header += "Antiscien\t";
  if (s.Almutens) header += "Almutene\t";
  Lines_.Add(header);
  for (int position = 1; position < 40; ++position) {
    if (position >= static_cast<int>(s.Planets.size()) || !s.Planets[static_cast<size_t>(position)]) continue;
    if (!Computable(position)) continue;
    const double x = H_->PlanetLongitude(position);
    std::string line = PointSymbol(CodeAt(position)) + "\t";
    if (s.Position) line += Position(x) + "\t";
    // The kinds must come in the order of the captions in the header. These calls also fill the
    // scores that the next column shows.
    if (s.Qualities)
      for (int kind : {dkDomicile, dkExaltation, dkTriplicity, dkTerm, dkDecan, dkDetriment, dkFall})
        line += DignityCell(kind, position) + "\t";
    if (s.Scores) {
      // A sum of 0 leaves the cell blank, but its tab is still written so that later columns stay
      // in place.
      if (const int score = Scores_[static_cast<size_t>(position)]; score != 0) line += std::to_string(score);
      line += "\t";
    }
    // The antiscion mirrors the longitude at the axis from 90 to 270 degrees: 10 becomes 170, and
    // 200 becomes -20, that is 340.
    if (s.Antiscia) line += Position(Norm360(180 - x)) + "\t";
    if (s.Almutens) line += AlmutenCell(position) + "\t";
    Lines_.Add(line);
  }
  Width_ = MeasureColumnsWide(*Canvas_, Tabs_, Lines_);
  // The factor is the same as the RowFactor in PaintOn; the two must agree for the frame lines to
  // fit the rows. A text height of 15 gives rows of 21.
  LineHeight_ = static_cast<int>(std::lround(1.4 * MeasureTextHeight(*Canvas_, "W")));
  Height_ = Lines_.GetCount() * LineHeight_;
  Dirty_ = false;
  return true;
}

int TTradition::GetWidth()
{
  // If the rebuild is not possible, the width of the last successful one is returned.
  if (Dirty_) Rebuild();
  return Width_;
}

int TTradition::GetHeight()
{
  if (Dirty_) Rebuild();
  return Height_;
}

void TTradition::Paint(int x, int y)
{
  if (Dirty_ && !Rebuild()) return;
  if (Canvas_) PaintOn(*Canvas_, x, y);
}

// Takes the rows, tabs and line height as Rebuild left them, measured on Canvas_, so the table has
// to be built before this is called with another canvas.
void TTradition::PaintOn(TCanvas& canvas, int x, int y)
{
  if (!MarkupLineElements) MarkupLineElements = std::make_unique<TLineElements>();
  // The collector is shared by all markup drawing. It is emptied before the rows, so that no
  // foreign lines are drawn with them, and again at the end, so that none are left for the next
  // user.
  MarkupLineElements->Clear();
  const uint8_t flags = MarkupDrawFlags;
  MarkupDrawFlags = static_cast<uint8_t>(flags | kDrawCollectFrameLines);
  for (int i = 0; i < Lines_.GetCount(); ++i) DrawTabbedLine(canvas, x, y + i * LineHeight_, Tabs_, ListLineText(Lines_, i));
  // The flags are global too. They go back to their former value once the rows are drawn, and the
  // lines collected meanwhile are then drawn in one go.
  MarkupDrawFlags = flags;
  MarkupLineElements->RowFactor = 1.4;
  MarkupLineElements->Draw(canvas, 1);
  MarkupLineElements->Clear();
}
