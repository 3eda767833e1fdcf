/*
 * Counts how the points of a horoscope spread over signs, houses, elements, qualities and
 * quadrants, and turns the sums into tab-separated markup rows. Prepare takes a snapshot of
 * weights, point table, places and row counts, so it has to run first, and again after a change of
 * horoscope or settings. The row methods then recount before they build text: ComputeDistribution
 * or ComputeCross refills the shared Elements_ records and Bonus_, and the const text helpers read
 * them. Both counts write into Elements_, so its contents belong to whichever ran last.
 */
#include "details/element_table.h"

#include "calc/horoscope.h"
#include "calc/points.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "details/detail_lines.h"

#include <algorithm>
#include <cmath>

namespace {

// kDc and kIc lie past the last table position, 39, and serve here to fetch axis symbols, whereas
// the first three steer the counting rules.
constexpr int kAc = 12, kMc = 13, kKetu = 14, kDc = 40, kIc = 41;

// Under the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// n must not be negative: the cast would turn -1 into an enormous length.
std::string Tabs(int n) { return std::string(static_cast<size_t>(n), '\t'); }
std::string R(const std::string& text) { return MakeAlignTag(kPieceRight, text); }
std::string M(const std::string& text) { return MakeAlignTag(kPieceCentre, text); }
// The percentage travels as one raw byte, so it has to stay within 0 to 255; the rows here use 20
// to 200.
std::string Height(int percent) { return MakeMarkupTag(kPieceLineHeight, std::string(1, static_cast<char>(percent))); }
std::string Line(char letter, int first = 50, int second = 0) { return MakeLineTag(letter, first, second); }
std::string Lines(const std::string& letters)
{
  std::string r;
  for (char c : letters) r += Line(c);
  return r;
}
std::string SignSymbol(int sign)
{
  return std::string(1, static_cast<char>(kMarkupSign)) + static_cast<char>(static_cast<uint8_t>(sign));
}

// A frame row: the height piece, then the seven cells separated by 1, 3, 3,
// 3, 1 and 1 tabs.
std::string FrameRow(int percent, const std::array<const char*, 7>& cells)
{
  // The gaps put the cells at tab columns 0, 1, 4, 7, 10, 11 and 12. In the rows of ElementRowText
  // these are the name, the three place groups, the element total, the pair column and the row's
  // end, so a change to either tab count pulls the frame off the text.
  static const int kGaps[6] = {1, 3, 3, 3, 1, 1};
  std::string r = Height(percent);
  for (int i = 0; i < 7; ++i) {
    r += Lines(cells[static_cast<size_t>(i)]);
    if (i < 6) r += Tabs(kGaps[i]);
  }
  return r;
}

// Block width of a quadrant's points.
int BlockWidth(int n)
{
  if (n <= 1) return 1;
  if (n <= 4) return 2;
  if (n <= 9) return 3;
  if (n <= 16) return 4;
  if (n <= 25) return 5;
  return 6;
}

}  // namespace

// Without a settings object the default weights and the default planet table apply; with one that
// has no display state, its planet table is still used, but with default weights.
void TElem::Prepare(THorBasis& h)
{
  std::array<PointCode, 40> table{};
  TElementWeights weights;
  if (CParameter* p = Parameter()) {
    for (size_t i = 0; i < 40; ++i) table[i] = p->PlanetTable[i];
    if (TDisplayState* d = DisplayStateOf(*p)) weights = d->Weights;
  } else {
    for (size_t i = 0; i < 40; ++i) table[i] = kDefaultPlanetTable[i];
  }
  Prepare(h, weights, table);
}

void TElem::Prepare(THorBasis& h, const TElementWeights& weights, const std::array<PointCode, 40>& table)
{
  W_ = weights;
  Table_ = table;
  Helio_ = h.IsHeliocentric();
  h.HouseCusp(1);  // computes the houses when they are out of date
  Axes_ = h.Houses().HasAxes();
  Cusps_ = h.Houses().HasCusps();
  Signs_.fill(0);
  Houses_.fill(0);
  // CountsPoint reads Absent_, Axes_ and Helio_, so all three must be set before the next loop
  // calls it.
  for (int p = 1; p < 40; ++p) {
    CPlanBasis* point = h.PlanetObject(p);
    Absent_[static_cast<size_t>(p)] = point == nullptr || !point->IsAvailable();
  }
  for (int p = 1; p < 40; ++p) {
    // Variants 5 and 6 take whatever the other four take, plus the axes, so this test covers each
    // point that a later count can ask for. Skipped positions keep place 0, which the counts
    // reject.
    if (!CountsPoint(5, p) && !CountsPoint(6, p)) continue;
    const double x = h.PlanetLongitude(p);
    // Longitude 95 gives 95 / 30 = 3, plus 1, hence sign 4.
    Signs_[static_cast<size_t>(p)] = static_cast<int>(x / 30) + 1;
    Houses_[static_cast<size_t>(p)] = Cusps_ ? h.HouseOf(x) : 0;
  }
  Extra_.fill(0);
  // The Sun's sign needs no houses. The other three entries stay 0 without cusps, and
  // ComputeRulerBonus passes over a 0.
  Extra_[3] = static_cast<int>(h.PlanetLongitude(1) / 30) + 1;
  if (Cusps_) {
    Extra_[1] = static_cast<int>(h.PlanetLongitude(kAc) / 30) + 1;
    const int sunHouse = h.HouseOf(h.PlanetLongitude(1));
    if (sunHouse >= 1) Extra_[2] = static_cast<int>(h.HouseCusp(sunHouse) / 30) + 1;
    Extra_[4] = static_cast<int>(h.PlanetLongitude(kMc) / 30) + 1;
  }
  // Index 0 is a dummy, so that the table numbers 1 to 5 index Shown_ and Rows_ directly.
  Shown_ = {false, W_.PointsInSigns, W_.PointsInHouses, W_.Crosses, W_.Elements, W_.Qualities};
  Rows_.fill(0);
  if (Shown_[1]) Rows_[1] = 12;
  if (Shown_[2]) Rows_[2] = Cusps_ ? 12 : 0;
  if (Shown_[3]) Rows_[3] = 14;
  if (Shown_[4]) {
    // Signs and houses stand side by side, so the taller half sets the height: its largest bar
    // plus the title, letter, bar and score rows. A positive top score makes the largest bar 3 and
    // the table 7 rows high; a top score of 0 leaves 4 rows.
    ComputeDistribution(3);
    int m = MaxElementBar_;
    ComputeDistribution(4);
    m = std::max(m, MaxElementBar_);
    Rows_[4] = m + 4;
  }
  if (Shown_[5]) {
    ComputeDistribution(1);
    int m = MaxElementBar_;
    ComputeDistribution(2);
    m = std::max(m, MaxElementBar_);
    Rows_[5] = m + 4;
  }
}

// Tables that are switched off and table numbers outside 1 to 5 have 0 rows.
int TElem::GetRowCount(int table) const { return table >= 1 && table <= 5 ? Rows_[static_cast<size_t>(table)] : 0; }

int TElem::Score(int column, int position) const
{
  if (position < 1 || position >= 40 || (column != 1 && column != 2)) return 0;
  return W_.Pairs[static_cast<size_t>(position)][static_cast<size_t>(column - 1)];
}

// Codes 1 to 10 count even with a score of 0, other codes need a positive score in the variant's
// column. The axis and heliocentric exclusions come last, so they overrule both the score and the
// forced axes of variants 5 and 6.
bool TElem::CountsPoint(int variant, int position) const
{
  const int code = Code(position);
  if (code == 0 || variant < 1 || variant > 6 || Absent_[static_cast<size_t>(position)]) return false;
  bool counted = code >= 1 && code <= 10;
  if (!counted) counted = Score(variant % 2 == 1 ? 2 : 1, position) > 0;
  if ((variant == 5 || variant == 6) && (code == kAc || code == kMc)) counted = true;
  if ((code == kAc || code == kMc) && !Axes_) counted = false;
  if (Helio_ && (code == 2 || code == 11 || code == kKetu)) counted = false;
  return counted;
}

// column has to be 1 or 2, as it indexes the weight pair without a check.
int TElem::ExtraScore(int k, int column) const
{
  const size_t c = static_cast<size_t>(column - 1);
  switch (k) {
  case 1: return W_.RulerOfAc[c];
  case 2: return W_.RulerOfSun[c];
  case 3: return W_.SignRulerOfSun[c];
  case 4: return W_.RulerOfMc[c];
  default: return 0;
  }
}

// Percentage of a sign's bonus that stays with its traditional ruler; the modern ruler gets the
// rest. Signs with a single ruler yield 100.
int TElem::ShareOf(int sign, int column) const
{
  const size_t c = static_cast<size_t>(column - 1);
  switch (sign) {
  case 8: return W_.SharePluto[c];
  case 11: return W_.ShareUranus[c];
  case 12: return W_.ShareNeptune[c];
  default: return 100;
  }
}

void TElem::ComputeRulerBonus(int column)
{
  Bonus_.fill(0);
  for (int k = 1; k <= 4; ++k) {
    const int a = ExtraScore(k, column);
    const int s = Extra_[static_cast<size_t>(k)];
    // Sign 0 means the place could not be determined, for example the AC without cusps, and earns
    // no bonus.
    if (a == 0 || s < 1 || s > 12) continue;
    auto shared = [&](int traditional, int modern) {
      // Only the first part is rounded and the second is the remainder, so the two still add up to
      // a. With a = 5 and a share of 50, 2.5 rounds to 2 for the traditional ruler and 3 goes to
      // the modern one.
      const int d = RoundEven(a * ShareOf(s, column) / 100.0);
      Bonus_[static_cast<size_t>(traditional)] += d;
      Bonus_[static_cast<size_t>(modern)] += a - d;
    };
    if (s == 8) shared(5, 10);
    else if (s == 11) shared(7, 8);
    else if (s == 12) shared(6, 9);
    else Bonus_[static_cast<size_t>(kElemSignRulers[static_cast<size_t>(s)])] += a;
  }
}

int TElem::PlaceOf(int variant, int position) const
{
  return variant % 2 == 1 ? Signs_[static_cast<size_t>(position)] : Houses_[static_cast<size_t>(position)];
}

// Odd variants count by sign with score column 2, even ones by house with column 1. The bonus has
// to be computed for the same column before the loop adds it to the scores.
void TElem::ComputeDistribution(int variant)
{
  for (TElemRecord& r : Elements_) r = TElemRecord();
  for (TElemRecord& r : Qualities_) r = TElemRecord();
  const int column = variant % 2 == 1 ? 2 : 1;
  ComputeRulerBonus(column);
  for (int p = 1; p < 40; ++p) {
    if (!CountsPoint(variant, p)) continue;
    const int place = PlaceOf(variant, p);
    if (place < 1 || place > 12) continue;
    const int score = Score(column, p) + (p <= 10 ? RulerBonus(p) : 0);
    // One place feeds two records. Place 8 gives 7 % 4 = 3, the fourth element (water), and 7 % 3
    // = 1, the second quality (fixed).
    for (TElemRecord* r : {&Elements_[static_cast<size_t>((place - 1) % 4)], &Qualities_[static_cast<size_t>((place - 1) % 3)]}) {
      ++r->Count;
      r->Score += score;
      r->Points.push_back(p);
    }
  }
  ComputeMaxima();
}

void TElem::ComputeMaxima()
{
  auto group = [](auto& records, int& maxCount, int& maxScore, int& maxBar) {
    maxCount = maxScore = maxBar = 0;
    for (const TElemRecord& r : records) {
      maxCount = std::max(maxCount, r.Count);
      maxScore = std::max(maxScore, r.Score);
    }
    for (TElemRecord& r : records) {
      // Bars run from 0 to 3 relative to the group's top score, which is why the maxima need a
      // pass of their own first. With a top score of 10, a score of 4 gives 1.2 and a bar of 1.
      r.Bar = maxScore > 0 ? RoundEven(r.Score * 3.0 / maxScore) : 0;
      maxBar = std::max(maxBar, r.Bar);
    }
  };
  group(Elements_, MaxElementCount_, MaxElementScore_, MaxElementBar_);
  group(Qualities_, MaxQualityCount_, MaxQualityScore_, MaxQualityBar_);
}

// Collects three successive places per quadrant, so place 8 falls into index 7 / 3 = 2, the third.
// The element maxima are not refreshed here and still describe the last distribution.
void TElem::ComputeCross(int cross)
{
  for (TElemRecord& r : Elements_) r = TElemRecord();
  const int column = cross == 1 ? 2 : 1;
  // The bonus is computed afresh, so that the crosses and the element
  // tables of one column add up to the same total.
  ComputeRulerBonus(column);
  for (int p = 1; p < 40; ++p) {
    if (!CountsPoint(cross, p)) continue;
    const int place = PlaceOf(cross, p);
    if (place < 1 || place > 12) continue;
    TElemRecord& r = Elements_[static_cast<size_t>((place - 1) / 3)];
    ++r.Count;
    r.Score += Score(column, p) + (p <= 10 ? RulerBonus(p) : 0);
    r.Points.push_back(p);
  }
  // Adds the preceding quadrant, wrapping round: the first takes the fourth, the second takes the
  // first. It needs all four scores, hence the separate loop.
  for (int q = 0; q < 4; ++q) Elements_[static_cast<size_t>(q)].Bar = Elements_[static_cast<size_t>(q)].Score + Elements_[static_cast<size_t>((q + 3) % 4)].Score;
}

// --- distribution tables -----------------------------------------------------------------

std::string TElem::PlaceLabel(int column, int place) const
{
  if (column == 2) return SignSymbol(place) + ":";
  switch (place) {
  case 1: return PointSymbol(kAc) + ":";
  case 4: return PointSymbol(kIc) + ":";
  case 7: return PointSymbol(kDc) + ":";
  case 10: return PointSymbol(kMc) + ":";
  default: return std::to_string(place) + ":";
  }
}

// Stops before the text would exceed 80 bytes, markup and separators included. PlaceScore still
// adds up the points left out of the list.
std::string TElem::PointList(int column, int place) const
{
  const int variant = column == 2 ? 1 : 2;
  std::string list;
  for (int p = 1; p < 40; ++p) {
    if (!CountsPoint(variant, p) || PlaceOf(variant, p) != place) continue;
    const std::string piece = (list.empty() ? "" : ", ") + PointSymbol(Code(p));
    if (list.size() + piece.size() > 80) break;
    list += piece;
  }
  return list;
}

// Uses Bonus_ as it stands, so ComputeDistribution must have run for the same column, as
// GetDistributionRow sees to.
int TElem::PlaceScore(int column, int place) const
{
  const int variant = column == 2 ? 1 : 2;
  int sum = 0;
  for (int p = 1; p < 40; ++p)
    if (CountsPoint(variant, p) && PlaceOf(variant, p) == place) sum += Score(column, p) + (p <= 10 ? RulerBonus(p) : 0);
  return sum;
}

std::string TElem::ElementRowText(int column, int element) const
{
  static const char* const kNames[4] = {"Feuer", "Erde", "Luft", "Wasser"};
  std::string r = std::string(kNames[element]) + "\t";
  // The element's places in the order cardinal, fixed, mutable.
  std::array<int, 3> places{};
  // As 4 and 3 share no divisor, exactly one of the twelve places fits each pair of element and
  // quality. Earth (index 1) yields 10, 2, 6.
  for (int q = 0; q < 3; ++q)
    for (int n = 1; n <= 12; ++n)
      if ((n - 1) % 4 == element && (n - 1) % 3 == q) places[static_cast<size_t>(q)] = n;
  for (int n : places)
    r += R(PlaceLabel(column, n)) + "\t" + PointList(column, n) + "\t" + R(std::to_string(PlaceScore(column, n))) + "\t";
  return r + R(std::to_string(Elements_[static_cast<size_t>(element)].Score)) + "\t";
}

// Recounts for each row, since a call for another table may have overwritten the shared records in
// between.
std::string TElem::GetDistributionRow(int column, int row)
{
  const int variant = column == 2 ? 1 : 2;
  ComputeDistribution(variant);
  auto score = [this](int e) { return Elements_[static_cast<size_t>(e)].Score; };
  switch (row) {
  case 1: return column == 2 ? "Zeichenbesetzung" : "Häuserbesetzung";
  case 2: return FrameRow(20, {"", "RU", "U", "U", "LU", "", ""});
  case 3: return "\tKardinal\t\t\tFix\t\t\tBeweglich";
  case 4: return FrameRow(20, {"RU", "", "", "", "", "U", "LU"});
  case 5: return ElementRowText(column, 0) + "m: \t";
  // Elements 0 and 2 stand together and so do 3 and 1; the second row of each pair carries their
  // joint score beside the label in the row above.
  case 6: return ElementRowText(column, 2) + R(std::to_string(score(0) + score(2))) + "\t";
  case 7: return FrameRow(20, {"R", "", "", "", "", "", "L"});
  case 8: return ElementRowText(column, 3) + "w: \t";
  case 9: return ElementRowText(column, 1) + R(std::to_string(score(1) + score(3))) + "\t";
  case 10: return FrameRow(20, {"RO", "", "", "", "", "O", "LO"});
  case 11:
    // Three tabs per group set the quality sums under the score cells, at tab columns 3, 6 and 9.
    return "\t\t\t" + R(std::to_string(Qualities_[0].Score)) + "\t\t\t" + R(std::to_string(Qualities_[1].Score)) +
           "\t\t\t" + R(std::to_string(Qualities_[2].Score));
  case 12: return FrameRow(120, {"", "RO", "O", "O", "LO", "", ""});
  default: return {};
  }
}

// --- crosses -----------------------------------------------------------------------------

std::string TElem::Block(int quadrant, int line) const
{
  const TElemRecord& r = Elements_[static_cast<size_t>(quadrant - 1)];
  const int width = BlockWidth(r.Count);
  std::string text;
  for (int i = width * (line - 1); i < width * line && i < static_cast<int>(r.Points.size()); ++i)
    text += (text.empty() ? "" : " ") + PointSymbol(Code(r.Points[static_cast<size_t>(i)]));
  return text;
}

// Each row holds six tabs whatever its content, so that the second cross, which GetCrossRow
// appends after one more tab, starts at the same column throughout.
std::string TElem::CrossPart(int cross, int row)
{
  ComputeCross(cross);
  auto q = [this](int n) -> const TElemRecord& { return Elements_[static_cast<size_t>(n - 1)]; };
  auto score = [&](int n) { return std::to_string(q(n).Score); };
  auto half = [&](int n) { return std::to_string(q(n).Bar); };
  auto axis = [cross](int n) {
    // Quadrant n begins at sign 3n - 2, that is 1, 4, 7 and 10, or at the matching axis when
    // counting by house.
    static const int kAxes[5] = {0, kAc, kIc, kDc, kMc};
    return cross == 1 ? SignSymbol(3 * n - 2) : PointSymbol(kAxes[n]);
  };
  // Height pieces only where the part starts the line.
  auto height = [&](int percent) { return cross == 1 ? Height(percent) : std::string(); };
  switch (row) {
  case 1: return std::string(cross == 1 ? "Jahreszeitenkreuz" : "Quadrantenkreuz") + Tabs(6);
  case 2: return "\t\t\t" + M(half(4)) + "\t\t\t";
  case 3: return height(20) + "\t" + Lines("RU") + Tabs(5) + Lines("LU");
  case 4:
    return "\t" + score(4) + "\t" + R(Block(4, 4)) + "\t" + M(axis(4)) + "\t" + Block(3, 4) + "\t" + R(score(3)) + "\t";
  case 5: return "\t\t" + R(Block(4, 3)) + "\t" + M(Line('U', 0, -20)) + "\t" + Block(3, 3) + "\t\t";
  case 6: return "\t\t" + R(Block(4, 2)) + "\t\t" + Block(3, 2) + "\t\t";
  case 7: return height(70) + "\t\t" + R(Block(4, 1)) + "\t\t" + Block(3, 1) + "\t\t";
  case 8:
    return height(50) + R(half(1)) + "\t" + axis(1) + "\t" + Line('R', 0, 30) + "\t\t\t" + Line('L', 0, 30) +
           R(axis(3)) + "\t" + half(3);
  case 9:
  case 10: {
    const int k = row - 8;
    return "\t\t" + R(Block(1, k)) + "\t\t" + Block(2, k) + "\t\t";
  }
  case 11: return "\t\t" + R(Block(1, 3)) + "\t" + M(Line('O', 0, 80)) + "\t" + Block(2, 3) + "\t\t";
  case 12:
    return "\t" + score(1) + "\t" + R(Block(1, 4)) + "\t" + M(axis(2)) + "\t" + Block(2, 4) + "\t" + R(score(2)) + "\t";
  case 13: return height(20) + "\t" + Lines("RO") + Tabs(5) + Lines("LO");
  case 14: return height(200) + "\t\t\t" + M(half(2)) + "\t\t\t";
  default: return {};
  }
}

// The house cross needs cusps; without them the row ends after the seasons cross.
std::string TElem::GetCrossRow(int row)
{
  std::string r = CrossPart(1, row);
  if (Cusps_) r += "\t" + CrossPart(2, row);
  return r;
}

// --- bar tables --------------------------------------------------------------------------

std::string TElem::BarPart(int variant, int row, bool quality, bool house)
{
  ComputeDistribution(variant);
  const int n = quality ? 3 : 4;
  // Undoes the + 4 from Prepare, leaving the number of empty rows between the letters and the
  // bars.
  const int m = Rows_[quality ? 5 : 4] - 4;
  static const char* const kElementLetters[4] = {"F", "E", "L", "W"};
  static const char* const kQualityLetters[3] = {"k", "f", "b"};
  static const char* const kQualityHeads[3] = {"Kard.", "Fix", "Bew."};
  auto record = [&](int i) -> const TElemRecord& {
    return quality ? Qualities_[static_cast<size_t>(i)] : Elements_[static_cast<size_t>(i)];
  };
  const int largest = quality ? MaxQualityScore_ : MaxElementScore_;
  std::string r;
  if (row == 1) {
    r = std::string(quality ? "Qualitäten" : "Elemente") + "-" + (house ? "Häuser" : "Zeichen") + Tabs(n - 1);
  } else if (row == 2) {
    for (int i = 0; i < n; ++i) r += (i ? "\t" : "") + M(quality ? kQualityHeads[i] : kElementLetters[i]);
  } else if (row >= 3 && row <= m + 2) {
    r = Tabs(n - 1);
  } else if (row == m + 3) {
    for (int i = 0; i < n; ++i) {
      const char letter = (quality ? kQualityLetters[i] : kElementLetters[i])[0];
      // The bar runs from 50 to a top value up to 300 lower. Half the largest score gives 50 - 150
      // = -100. When no score is positive, top stays 50 and the bar has no length.
      const int top = 50 - (largest > 0 ? RoundEven(record(i).Score * 300.0 / largest) : 0);
      r += (i ? "\t" : "") + M(Line('T', letter, top) + Line('B', letter, 50));
    }
  } else if (row == m + 4) {
    // The height piece belongs at the start of a line, and the house half comes second.
    if (!house) r = Height(200);
    for (int i = 0; i < n; ++i) r += (i ? "\t" : "") + M(std::to_string(record(i).Score));
  }
  if (house) r += "\t";
  return r;
}

std::string TElem::GetElementRow(int row)
{
  if (row < 1 || row > Rows_[4]) return {};
  std::string r = BarPart(1, row, false, false);
  if (Cusps_) r += "\t" + BarPart(2, row, false, true);
  return r;
}

// Each BarPart call recounts for its own variant, so the sign half has to be finished as text
// before the house half starts.
std::string TElem::GetQualityRow(int row)
{
  if (row < 1 || row > Rows_[5]) return {};
  std::string r = BarPart(1, row, true, false);
  if (Cusps_) r += "\t" + BarPart(2, row, true, true);
  return r;
}
