// The lines of the details pages built for the chart W and checked against
// the worked examples of Meeus, Astronomical Algorithms (2nd ed.), 12.a,
// 12.b, 13.b and 22.a.
#include "calc/aspects.h"
#include "calc/global_data.h"
#include "calc/astro/fixed_stars.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "tests/details/details_fixture.h"

#include <algorithm>
#include <set>

namespace {

// The tests build the text lines of a details page for the chart W and read them back as a user
// would see them: FindLine picks a line by its beginning, Cells splits it at its tabs, PlainText
// and Sexagesimal turn markup and printed angles into comparable values. Control bytes such as
// \002 or \005 at the front of a title are part of the text searched for, so a line that changes
// its leading byte is no longer found.
class DetailLinesTest : public DetailsTest {
protected:
  // The baseline from which a test changes just the switch it is about. 255 leaves bit 256 clear,
  // so the "Ekliptik" line is absent until a test asks for it.
  static TAstronomicalDetailSettings Defaults()
  {
    TAstronomicalDetailSettings s;
    s.SingleData = 255;
    s.Precision = {15, 15, 15};
    s.HouseCusps = true;
    return s;
  }
  // Gives the second cell of the line with this title. A line that is not found yields a marker
  // text instead of a null dereference, so the failing comparison names the title; a line with a
  // single cell makes at(1) throw.
  static std::string Value(const TLines& lines, const std::string& title)
  {
    const std::string* line = FindLine(lines, title);
    if (!line) return "<missing " + title + ">";
    return Cells(*line).at(1);
  }
};

TEST_F(DetailLinesTest, AstronomicalDataOfWAgreeWithTheWorkedExamples)
{
  auto h = W();
  TAstronomicalDetailSettings s = Defaults();
  // 511 is 255 plus bit 256, which adds the "Ekliptik" line read below.
  s.SingleData = 511;
  // Or-ing keeps the column bits 15 that the planet table needs.
  s.Precision[2] |= 4096;  // Horizont to the second
  const TLines lines = BuildAstroDetailLines(*h, s);
  // The day number belongs to 0h UT of the date, not to the moment: 19:21 would add 0.80625 and
  // give 2446896.30625.
  EXPECT_EQ(Value(lines, "\002julianisches Datum:"), "2446895.5");
  EXPECT_EQ(Value(lines, "\002Weltzeit:"), "19:21:00");
  // Sidereal times are in hours, so 1/3600 is one second of time; for the angles further down the
  // same fraction is one arc second.
  EXPECT_NEAR(Sexagesimal(Value(lines, "\002Sternzeit:")), 3 + 26 / 60.0 + 41.4 / 3600, 1.0 / 3600);
  EXPECT_NEAR(Sexagesimal(Value(lines, "\002Sternzeit 0Uhr:")), 8 + 2 / 60.0 + 30.6 / 3600, 1.0 / 3600);
  // This agrees with the sidereal time above: 3:26:41.4 is 3.44483 hours, times 15 gives 51.6725
  // degrees or 51°40'21", inside the tolerance of 1.5 arc seconds.
  EXPECT_NEAR(Sexagesimal(Value(lines, "\002RAMC:")), 51 + 40 / 60.0 + 20 / 3600.0, 1.5 / 3600);
  EXPECT_NEAR(Sexagesimal(Value(lines, "\002Ekliptik:")), 23 + 26 / 60.0 + 27 / 3600.0, 1.5 / 3600);
  // The leading blank belongs to the expected text, as the hours are padded to two characters.
  EXPECT_EQ(Value(lines, "\002Delta T:"), " 0:00:55");

  // Venus in the planet table: right ascension, declination and altitude.
  const std::string* header = FindLine(lines, "\005Pl");
  ASSERT_NE(header, nullptr);
  const std::vector<std::string> columns = Cells(*header);
  const std::string* venus = FindLine(lines, "\005<P 4>");
  ASSERT_NE(venus, nullptr);
  const std::vector<std::string> cells = Cells(*venus);
  // Looks a value up by its column heading, so the test survives a change in the order of columns.
  // It relies on the heading line and the planet row having their cells in step; a row shorter
  // than its heading makes at() throw.
  auto column = [&](const std::string& name) {
    const auto it = std::find(columns.begin(), columns.end(), name);
    return it == columns.end() ? std::string("<no column>") : cells.at(static_cast<size_t>(it - columns.begin()));
  };
  EXPECT_NEAR(Sexagesimal(column("W.A.R")), 347 + 19 / 60.0 + 10 / 3600.0, 5.0 / 3600);
  // A southern declination reads back as a negative number, while the page itself marks it with
  // the letter S, which the next check looks for.
  EXPECT_NEAR(Sexagesimal(column("Dek.")), -(6 + 43 / 60.0 + 12 / 3600.0), 5.0 / 3600);
  EXPECT_NE(column("Dek.").find('S'), std::string::npos);
  // The expected 15°07'30" lies midway between two minutes, so without the seconds switched on
  // above the printed value would be about 30 arc seconds off, three times the tolerance.
  EXPECT_NEAR(Sexagesimal(column("Horizont")), 15 + 7 / 60.0 + 30 / 3600.0, 10.0 / 3600);
}

// DetailDeltaTHours takes a Julian day and returns hours, which is why its result can go straight
// to the clock formatter. 13.7 seconds round up to 14, and the value for W must equal the one its
// page prints under "Delta T".
TEST_F(DetailLinesTest, DeltaTIsTheOneThePositionsUse)
{
  // Table 10.A: 13.7 s on 1 January 1800, not the polynomial's minutes.
  EXPECT_EQ(FormatClockTime(DetailDeltaTHours(2378496.5)), " 0:00:14");
  EXPECT_EQ(FormatClockTime(DetailDeltaTHours(kJdW)), " 0:00:55");
}

TEST_F(DetailLinesTest, BlocksFollowTheSwitches)
{
  auto h = W();
  // The first three fields are the switches to set, the last four the blocks then expected on the
  // page.
  struct TCase {
    uint16_t SingleData;
    bool Houses;
    uint16_t Columns;
    bool Civil, Astro, HouseBlock, Table;
  };
  // The rows separate the switches from each other: 1 alone keeps the date but not the
  // astronomical block, all zero leaves the name line, and the last row drops the planet table by
  // its columns while everything else stays on.
  const TCase cases[] = {
      {255, true, 15, true, true, true, true},
      {1, false, 15, true, false, false, true},
      {0, false, 0, false, false, false, false},
      {511, true, 0, true, true, true, false},
  };
  for (const TCase& c : cases) {
    TAstronomicalDetailSettings s = Defaults();
    s.SingleData = c.SingleData;
    s.HouseCusps = c.Houses;
    // All three entries get the same bits, so the row with 0 leaves no columns in any of them.
    s.Precision = {c.Columns, c.Columns, c.Columns};
    const TLines lines = BuildAstroDetailLines(*h, s);
    SCOPED_TRACE(c.SingleData);
    EXPECT_EQ(PlainText(lines.at(0)), "\001Name:\t" + h->DisplayName());
    EXPECT_EQ(FindLine(lines, "\001Datum:") != nullptr, c.Civil);
    EXPECT_EQ(FindLine(lines, "Astronomische Daten") != nullptr, c.Astro);
    EXPECT_EQ(FindLine(lines, "\002Ekliptik:") != nullptr, (c.SingleData & 256) != 0);
    EXPECT_EQ(FindLine(lines, "\003Häusersystem:") != nullptr, c.HouseBlock);
    EXPECT_EQ(FindLine(lines, "\005Pl") != nullptr, c.Table);
    if (!c.Table) {
      // Without the table each printed block accounts for one "-" line: three for the row with
      // 511, none for the row with everything off.
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "-"), (c.Civil ? 1 : 0) + (c.Astro ? 1 : 0) + (c.HouseBlock ? 1 : 0));
    }
  }
}

// Cusps of a house system chosen in the settings must equal those of a chart that was itself made
// with that system. Three pages are compared: W as it is, W with system 5 chosen, and a second W
// built with 5.
TEST_F(DetailLinesTest, AChosenHouseSystemShowsItsOwnCusps)
{
  auto h = W();
  auto regio = W(5);
  TAstronomicalDetailSettings s = Defaults();
  s.TwelveCusps = true;
  const TLines own = BuildAstroDetailLines(*h, s);
  s.HouseSystem = 5;
  const TLines chosen = BuildAstroDetailLines(*h, s);
  // Back to 0 so that the reference shows the cusps the second chart holds. Left at 5, both sides
  // would go through the same choice and the comparison would prove little.
  s.HouseSystem = 0;
  const TLines reference = BuildAstroDetailLines(*regio, s);
  EXPECT_EQ(Cells(*FindLine(chosen, "\003Häusersystem:")).at(1), "Regiomontan");
  EXPECT_EQ(Cells(*FindLine(own, "\003Häusersystem:")).at(1), "Placidus");
  for (const char* row : {"\004AC:", "\004IC:", "\004DC:", "\004MC:"}) {
    SCOPED_TRACE(row);
    ASSERT_NE(FindLine(chosen, row), nullptr);
    EXPECT_EQ(PlainText(*FindLine(chosen, row)), PlainText(*FindLine(reference, row)));
  }
  // Each row names the cusps it shows: AC, 2 and 3; IC, 5 and 6; DC, 8 and
  // 9; MC, 11 and 12.
  const char* const rows[4] = {"AC", "IC", "DC", "MC"};
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(rows[r]);
    const std::string* line = FindLine(own, std::string("\004") + rows[r] + ":");
    ASSERT_NE(line, nullptr);
    auto cusp = [&](int n) { return PlainText(FormatZodiacPos(2, 1, h->HouseCusp(n))); };
    // Row r starts at cusp 3r + 1, which carries the axis name instead of a number. For IC, r is
    // 1: cusp 4 behind "IC:", then "5:" with cusp 5 and "6:" with cusp 6. The five blanks after
    // the first two positions are part of the cells, the third position has none.
    EXPECT_EQ(Cells(*line), (std::vector<std::string>{std::string("\004") + rows[r] + ":", cusp(3 * r + 1) + "     ",
                                                      std::to_string(3 * r + 2) + ":", cusp(3 * r + 2) + "     ",
                                                      std::to_string(3 * r + 3) + ":", cusp(3 * r + 3)}));
  }
  // Placidus and Regiomontanus differ on the intermediate cusps.
  EXPECT_NE(PlainText(*FindLine(own, "\004AC:")), PlainText(*FindLine(chosen, "\004AC:")));
  // Without twelve cusps only the AC and MC rows.
  s.TwelveCusps = false;
  const TLines two = BuildAstroDetailLines(*h, s);
  EXPECT_NE(FindLine(two, "\004AC:"), nullptr);
  EXPECT_NE(FindLine(two, "\004MC:"), nullptr);
  EXPECT_EQ(FindLine(two, "\004IC:"), nullptr);
}

TEST_F(DetailLinesTest, AspectListOfW)
{
  auto h = W();
  const TLines lines = BuildAspectListLines(*h, {false, true});
  ASSERT_FALSE(lines.empty());
  // The code of the trine is looked up by its angle rather than assumed. It stays 0 if no aspect
  // of 120 degrees is defined.
  int32_t trine = 0;
  for (int a = 1; a <= GetAspectCount(); ++a)
    if (GetAspectObject(a)->Angle == 120) trine = GetAspectObject(a)->Code;
  bool found = false;
  for (const std::string& line : lines) {
    const std::vector<std::string> cells = Cells(line);
    // The blanks after the symbols belong to the cells, one after the first point and two after
    // the second. The size check keeps gap lines and other short lines away from the indexing.
    if (cells.size() >= 4 && cells[0] == "<P 1> " && cells[2] == "<P 7>  ") {
      found = true;
      EXPECT_EQ(cells[1], PlainText(AspectSymbol(trine)) + " ");
      // The degree sign takes two bytes in UTF-8, hence the + 2: in "0.7°" it is found at 3 and
      // the cut is made after 5 bytes, leaving out whatever follows.
      EXPECT_EQ(cells[3].substr(0, cells[3].find("°") + 2), "0.7°") << PlainText(line);
    }
  }
  EXPECT_TRUE(found) << "Sun-Saturn listed";
  // On a miss the whole list is printed, so the log shows what was there instead.
  if (!found)
    for (const std::string& line : lines) ADD_FAILURE() << PlainText(line);
  EXPECT_FALSE(lines.back().empty()) << "no trailing gap";
  // No second point of an axis pair without "GegenAchse".
  Select(*h, [] {
    std::vector<int> all;
    for (int i = 1; i <= 39; ++i) all.push_back(i);
    return all;
  }());
  std::set<int> seconds;
  // The pair test takes the index in the table, whereas the lines show the point's code, so the
  // index is translated before it is stored.
  for (int i = 1; i <= 39; ++i)
    if (IsSecondOfAxisPair(i, h.get())) seconds.insert(Parameter()->PlanetTable[static_cast<size_t>(i)]);
  // With an empty set the count of 0 expected below would hold for any list.
  ASSERT_FALSE(seconds.empty()) << "the full selection holds DC or IC";
  // Counts matches of line and code, so a line naming two of the points counts twice. The closing
  // bracket in the search text keeps code 1 from matching "<P 12>".
  auto mentions = [&](const TLines& ls) {
    int n = 0;
    for (const std::string& line : ls)
      for (int code : seconds)
        if (PlainText(line).find("<P " + std::to_string(code) + ">") != std::string::npos) ++n;
    return n;
  };
  EXPECT_EQ(mentions(BuildAspectListLines(*h, {false, true})), 0);
  // The counter-check: with the flag on, the same points do turn up, so the 0 above comes from the
  // flag and not from a lack of aspects.
  EXPECT_GT(mentions(BuildAspectListLines(*h, {true, true})), 0);
}

TEST_F(DetailLinesTest, AnAspectWithAMirrorPointGivesTwoLines)
{
  auto h = W();
  // The aspect set is shared by the whole program, so a change to it outlives this test unless it
  // is undone.
  CAspekte* set = GlobalAspectSet();
  ASSERT_NE(set, nullptr);
  int mirror = 0;
  // Aspects count from 1, which leaves 0 free to mean that no mirror aspect was found.
  for (int k = 1; k <= set->Count(); ++k)
    if (set->Aspect(k)->Kind == akMirror) mirror = k;
  ASSERT_GT(mirror, 0);
  // A wide mirror orb: some pair of W holds both an aspect and the mirror point.
  const double saved = set->Aspect(mirror)->Orb;
  set->SetAspectOrb(mirror, 12);
  const TLines lines = BuildAspectListLines(*h, {false, false});
  // Restored before the checks, so a failing assertion cannot leave the wide orb to the tests that
  // follow.
  set->SetAspectOrb(mirror, saved);
  const std::string symbol = "<A " + std::to_string(GetAspectSymbol(acMirror)) + ">";
  int pairs = 0, mirrors = 0;
  // Starts at 1 because each line is compared with the one above it.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> here = Cells(lines[i]), above = Cells(lines[i - 1]);
    if (here.size() < 3 || here[1].find(symbol) == std::string::npos) continue;
    ++mirrors;
    if (above.size() < 3) continue;
    // Adds 1 when the line above names the same two points in the same order but carries another
    // symbol, that is when an aspect is followed directly by the mirror point of its pair.
    pairs += here[0] == above[0] && here[2] == above[2] && above[1].find(symbol) == std::string::npos;
  }
  EXPECT_GT(mirrors, 0);
  EXPECT_GT(pairs, 0) << "an aspect and the mirror point of one pair, one line each";
}

TEST_F(DetailLinesTest, AspectPlacesPerAspectAndOrder)
{
  auto h = W();
  // With one point selected, every place listed belongs to the sun and the lines can be counted
  // per aspect.
  Select(*h, {1});
  const double sun = h->PlanetLongitude(1);
  const TLines byPoint = BuildAspectPlaceLines(*h, 1);
  std::map<int, int> perAspect;
  for (int a = 1; a <= GetAspectCount(); ++a) {
    const CAspekt* asp = GetAspectObject(a);
    // Aspects with orb 0 are switched off and get no entry, so the at() calls below throw if one
    // of the three checked aspects is off.
    if (!asp || asp->Orb == 0) continue;
    int n = 0;
    for (const std::string& line : byPoint)
      if (PlainText(line).find(PlainText(AspectSymbol(asp->Code))) != std::string::npos) ++n;
    perAspect[static_cast<int>(asp->Angle)] = n;
  }
  // An aspect has the places sun + angle and sun - angle. At 0 and at 180 degrees the two fall
  // together and give one line, at 120 they are two.
  EXPECT_EQ(perAspect.at(0), 1) << "conjunction";
  EXPECT_EQ(perAspect.at(180), 1) << "opposition";
  EXPECT_EQ(perAspect.at(120), 2) << "trine";
  // The place below the sun can fall under 0 and must be brought back into the circle: a sun at 30
  // gives -90 and so 270.
  const std::string trineBelow = FormatZodiacPos(1, 1, Norm360(sun - 120));
  bool seen = false;
  for (const std::string& line : byPoint) seen |= PlainText(line).find(PlainText(trineBelow)) != std::string::npos;
  EXPECT_TRUE(seen);

  // By degree: ascending over every point and aspect.
  Select(*h, {1, 2, 3, 4, 5});
  const TLines byDegree = BuildAspectPlaceLines(*h, 3);
  ASSERT_GT(byDegree.size(), 10u);
  double last = -1;
  for (const std::string& line : byDegree) {
    const std::vector<std::string> cells = Cells(line);
    // "<S n>" sign and degrees: the sign counts 30 each.
    const std::string& text = cells.at(3);
    // The text has the degrees before the sign mark and the sign number inside it. "12°30'"
    // followed by "<S 4>" is (4 - 1) * 30 + 12.5 = 102.5 degrees.
    const int sign = std::stoi(text.substr(text.find("<S ") + 3));
    const double degree = (sign - 1) * 30 + Sexagesimal(text.substr(0, text.find("<S ")));
    // Equal places may follow each other; the small margin only absorbs rounding of the sums.
    EXPECT_GE(degree, last - 1e-9) << text;
    last = degree;
  }
}

TEST_F(DetailLinesTest, HalfSumTreeOfW)
{
  auto h = W();
  const std::vector<THalfSumHit> hits = FindHalfSumHits(*h, 4, 0.5);
  // The order of the two points matters: a hit stored as 1, 9 is not found as 9, 1. Since 0 is a
  // real level, a missing hit is reported as -1.
  auto level = [&](int s, int q, int r) {
    for (const THalfSumHit& hit : hits)
      if (hit.Point == s && hit.First == q && hit.Second == r) return hit.Level;
    return -1;
  };
  EXPECT_EQ(level(12, 1, 9), 1) << "AC = Sun/Neptune";
  EXPECT_EQ(level(6, 2, 10), 3) << "Jupiter = Moon/Pluto";
  EXPECT_EQ(level(11, 12, 13), 4) << "node = AC/MC";
  // Every point also has an entry with itself at level 0, below the levels 1 to 4 of real
  // contacts.
  for (int p = 1; p <= 13; ++p) EXPECT_EQ(level(p, p, p), 0);

  const TLines tree = BuildHalfSumTreeLines(*h, 4, 0.5);
  // The order is that of the line texts, so whatever stands at the front of a line decides its
  // place; each hit gives exactly one line.
  EXPECT_TRUE(std::is_sorted(tree.begin(), tree.end()));
  EXPECT_EQ(tree.size(), hits.size());
}

// The orb is divided into four equal bands and the sign of the deviation plays no part. With orb
// 0.5 a band is 0.125 wide: 0.1249 is level 1, 0.125 already level 2, and 0.3 / 0.125 = 2.4 falls
// in the third band. The orb itself would start a fifth band but stays at level 4.
TEST_F(DetailLinesTest, HalfSumLevelsFromTheDeviation)
{
  struct TCase {
    double Deviation;
    int Level;
  };
  const TCase cases[] = {{0, 1},     {0.1249, 1}, {-0.1249, 1}, {0.125, 2}, {0.3, 3},
                         {0.375, 4}, {0.49, 4},   {0.5, 4},     {-0.5, 4}};
  for (const TCase& c : cases) EXPECT_EQ(HalfSumLevel(c.Deviation, 0.5), c.Level) << c.Deviation;
}

TEST_F(DetailLinesTest, TreeLinesPutTheSymbolsBesideTheStemByLevel)
{
  // The two cells are counted from the left. With the stem in cell 4, level 1 gives 3 and 5, level
  // 4 gives 0 and 8.
  struct TCase {
    THalfSumHit Hit;
    int FirstCell, SecondCell;  // -1: not shown
  };
  // Cells 0..3 left of the stem, the stem in cell 4, the right part after
  // it: a symbol stands as many cells from the stem as its level.
  const TCase cases[] = {
      {{1, 2, 3, 0.1, 1}, 3, 5},
      {{1, 2, 3, -0.45, 4}, 0, 8},
      {{1, 2, 2, -0.2, 2}, 2, -1},  // direct contact: the side of the sign
      {{1, 2, 2, 0.2, 2}, -1, 6},
      {{1, 2, 2, 0.0, 1}, -1, 5},   // deviation 0 stands right
  };
  for (const TCase& c : cases) {
    // The comparison counts as 1 when both points of the hit are the same, so the last symbol is
    // then 2 instead of 3, matching the expected text below.
    const std::string line = HalfSumTreeLine(c.Hit, 0.5, 1, 2, 3 - (c.Hit.Second == 2));
    const std::vector<std::string> cells = Cells(line);
    SCOPED_TRACE(PlainText(line));
    ASSERT_EQ(cells.size(), 10u);
    // Cells 0 to 8 are compared, so those without a symbol, the stem's among them, must be empty.
    for (int i = 0; i < 9; ++i) {
      std::string expected;
      if (i == c.FirstCell) expected = "<P 2>";
      if (i == c.SecondCell) expected += c.Hit.Second == 2 ? "<P 2>" : "<P 3>";
      EXPECT_EQ(cells[static_cast<size_t>(i)], expected) << i;
    }
  }
}

TEST_F(DetailLinesTest, TreeGroupsStartANewColumnWhereAColumnEndWouldCutThem)
{
  // Lines of points by their sizes; R rows per column.
  auto tree = [](const std::vector<int>& sizes) {
    TLines lines;
    for (size_t p = 0; p < sizes.size(); ++p)
      for (int i = 0; i < sizes[p]; ++i)
        lines.push_back(HalfSumTreeLine({static_cast<int>(p + 1), 1, 2, 0.1 * i, 1}, 0.5, 1, 1, 2));
    return lines;
  };
  // Reduces the tree to one character per line: a dot for a blank line, otherwise the third
  // character of the line's key, here the point number. That works for single-digit points, which
  // is enough for two groups.
  auto shape = [](const TLines& lines) {
    std::string s;
    for (const std::string& line : lines) s += line.empty() ? "." : LineKey(line).substr(2, 1);
    return s;
  };
  struct TCase {
    std::vector<int> Sizes;
    int Rows;
    const char* Shape;
  };
  // With 4 rows, sizes 2 and 3 would put the second group after a gap at row 4 and cut it, so two
  // blanks push it to index 4, the top of the next column. Sizes 3 and 3 need just the usual gap
  // to get there. Six lines fit no column, so no extra blanks are spent on them.
  const TCase cases[] = {
      {{2, 2}, 10, "11.22"},           // a gap between the groups
      {{3, 3}, 4, "111.222"},          // both fit in their columns as they stand
      {{2, 3}, 4, "11..222"},          // the second group starts the next column
      {{2, 6}, 4, "11.222222"},        // a group longer than a column is cut
  };
  for (const TCase& c : cases) {
    // Grouping inserts the blank lines into the list it is given, so each case needs a fresh one.
    TLines lines = tree(c.Sizes);
    GroupHalfSumTree(lines, c.Rows);
    SCOPED_TRACE(c.Shape);
    EXPECT_EQ(shape(lines), c.Shape);
  }
}

TEST_F(DetailLinesTest, HalfSumListForms)
{
  auto h = W();
  Select(*h, {1, 2, 3});
  // Differences depend on the order of the points: three points give three pairs in two directions
  // each, plus three with themselves.
  const TLines differences = BuildHalfSumListLines(*h, 2, false, 4);
  EXPECT_EQ(differences.size(), 9u) << "p-i, i-p and p-p";
  const std::string* self = FindLine(differences, "<P 1>\t - <P 1>");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(Sexagesimal(Cells(*self).at(2)), 0);
  EXPECT_NE(FindLine(differences, "<P 2>\t - <P 1>"), nullptr);
  EXPECT_NE(FindLine(differences, "<P 1>\t - <P 2>"), nullptr);
  const TLines halfSums = BuildHalfSumListLines(*h, 1, true, 4);
  EXPECT_EQ(halfSums.size(), 6u);
  EXPECT_TRUE(std::is_sorted(halfSums.begin(), halfSums.end()));
}

TEST_F(DetailLinesTest, FixedStarLimits)
{
  struct TCase {
    double Beta, Magnitude, MaxLatitude, MinMagnitude;
    bool Listed;
  };
  // Latitude counts by its absolute value and a star exactly at a limit still passes. Smaller
  // magnitudes are brighter, so 2.1 fails a limit of 2 while -0.5 passes. A magnitude of 0 passes
  // even a limit of -1.
  const TCase cases[] = {
      {80, 5, 0, 0, true},       // no limits
      {-5.0, 3, 5, 0, true},     // at the latitude limit
      {-5.1, 3, 5, 0, false},    // beyond it
      {1, 2.0, 90, 2, true},     // magnitude limit reached
      {1, 2.1, 90, 2, false},    // fainter
      {1, -0.5, 90, 2, true},    // brighter, negative
      {1, 0, 90, 2, true},       // the brightest stars stored at 0
      {1, 0, 90, -1, true},
      {1, 7, 90, 11, true},      // no magnitude limit above 10
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FixedStarPasses(c.Beta, c.Magnitude, c.MaxLatitude, c.MinMagnitude), c.Listed)
        << c.Beta << " " << c.Magnitude << " " << c.MaxLatitude << " " << c.MinMagnitude;
}

TEST_F(DetailLinesTest, FixedStarsFromTheCatalogueByLongitude)
{
  auto h = W();
  TFixsternListe stars;
  ASSERT_TRUE(LoadStarCatalogue(stars));
  // Zero for both limits means no limit, so the list must have as many lines as the catalogue has
  // stars.
  const TLines all = BuildFixedStarLines(*h, stars, 0, 0);
  EXPECT_EQ(static_cast<int>(all.size()), stars.Count());
  const TLines bright = BuildFixedStarLines(*h, stars, 0, 1.5);
  EXPECT_LT(bright.size(), all.size());
  EXPECT_NE(FindLine(bright, "Sirius"), nullptr) << "the brightest star passes every limit";
  EXPECT_NE(FindLine(bright, "Canopus"), nullptr);
  // The catalogue holds stars only.
  for (const char* name : {"Test\t", "GCRS00", "Zero2000", "AA11_page_B73", "Sun Pole", "Gal.Pole", "Gal.Plane Pole"})
    EXPECT_EQ(FindLine(all, name), nullptr) << name;
  // Ordered by longitude from 0 degrees.
  double last = -1;
  for (const std::string& line : all) {
    const std::string text = Cells(line).at(3);
    const double degree = (std::stoi(text.substr(text.find("<S ") + 3)) - 1) * 30 + Sexagesimal(text.substr(0, text.find("<S ")));
    // The degree is read back from the printed text, so a step back of up to one arc minute is
    // tolerated.
    EXPECT_GE(degree, last - 1.0 / 60) << PlainText(line);
    last = degree;
  }
  // A missing catalogue: no stars.
  TFixsternListe missing;
  // Loading reports the failure by its result and leaves the list empty rather than half filled.
  EXPECT_FALSE(LoadStarCatalogue(missing, Home.File("none.dtx")));
  EXPECT_EQ(missing.Count(), 0);
}

TEST_F(DetailLinesTest, TotalListOfWPerSource)
{
  auto h = W();
  Select(*h, {1, 2, 3});
  TOverallListSettings s;
  s.Divisor = 1;
  s.Sorted = false;
  // Builds the list from a single source. All switches are cleared first, so the line counts below
  // belong to that source alone.
  auto only = [&](int source) {
    TOverallListSettings t = s;
    t.Show = {};
    t.Show[static_cast<size_t>(source)] = true;
    return BuildTotalListLines(*h, t, nullptr);
  };
  EXPECT_EQ(only(0).size(), 3u);
  EXPECT_EQ(only(1).size(), 12u);
  EXPECT_EQ(only(3).size(), 6u) << "each half-sum twice";
  // The half-sums stand on the nearer midpoint of the two points, by hand:
  // half the shorter arc on from the first.
  std::multiset<std::string> halfSums, nearer;
  for (const std::string& line : only(3)) halfSums.insert(Cells(line).at(1));
  for (int a : {1, 2, 3})
    for (int b : {1, 2, 3}) {
      if (a == b) continue;
      // A plain mean fails across 0 degrees: for 350 and 20 it gives 185, the far midpoint. Here
      // the arc of -330 becomes 30, half of it leads to 365, and that is brought back to 5.
      double arc = h->PlanetLongitude(b) - h->PlanetLongitude(a);
      while (arc > 180) arc -= 360;
      while (arc < -180) arc += 360;
      double m = h->PlanetLongitude(a) + arc / 2;
      if (m < 0) m += 360;
      if (m >= 360) m -= 360;
      // The expected value goes through the same formatting as the list, so both sides are rounded
      // alike and can be compared as text. The multisets ignore the order but keep the duplicates.
      nearer.insert(Cells(TotalListEntry("x", m, 1)).at(1));
    }
  EXPECT_EQ(halfSums, nearer);
  // Aspect places: count per aspect of the sun.
  const TLines places = only(2);
  int expected = 0;
  for (int a = 1; a <= GetAspectCount(); ++a) {
    const CAspekt* asp = GetAspectObject(a);
    // A conjunction adds nothing here, unlike in the list of aspect places, where it has a line of
    // its own; an opposition adds one place, any other aspect two.
    if (asp && asp->Orb != 0) expected += asp->Angle == 0 ? 0 : asp->Angle == 180 ? 1 : 2;
  }
  EXPECT_EQ(static_cast<int>(places.size()), 3 * expected);

  // The degree's piece kind by divisor.
  struct TCase {
    int Divisor;
    uint8_t Kind;
  };
  for (const TCase& c : {TCase{1, 3}, TCase{2, 4}, TCase{4, 3}}) {
    // The degree begins right after the tab with two bytes of markup, the marker and the piece
    // kind, which depends on the divisor.
    const std::string line = TotalListEntry("x", 200, c.Divisor);
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(line[tab + 1]), kMarkupPiece);
    EXPECT_EQ(static_cast<uint8_t>(line[tab + 2]), c.Kind) << c.Divisor;
  }
  EXPECT_EQ(Cells(TotalListEntry("x", 200, 1)).at(1), PlainText(FormatAngle(1, 0x1005, 200)));
  EXPECT_NE(PlainText(FormatAngle(1, 0x1005, 200)).find("20"), std::string::npos);
  // Divisor 4 folds the circle to 360 / 4 = 90 degrees: 200 - 2 * 90 = 20.
  EXPECT_EQ(Cells(TotalListEntry("x", 200, 4)).at(1), "20°00'");
}

TEST_F(DetailLinesTest, TheJumpFindsTheFirstEntryNotBelowTheDegree)
{
  TLines lines;
  // Entries at 0, 10 and so on to 190, so an entry's index is its degree divided by 10.
  for (int i = 0; i < 20; ++i) lines.push_back(TotalListEntry("p" + std::to_string(i), i * 10.0, 1));
  EXPECT_EQ(TotalListJumpIndex(lines, 95, 1), 10);
  EXPECT_EQ(TotalListJumpIndex(lines, 100, 1), 10);
  EXPECT_EQ(TotalListJumpIndex(lines, 0, 1), 0);
  // The result can equal the number of lines, which is no valid index, so it has to be checked
  // before a line is taken with it.
  EXPECT_EQ(TotalListJumpIndex(lines, 195, 1), 20) << "beyond the last entry";
}

// Letters become capitals, each run of other characters shrinks to one hyphen, and hyphens at the
// ends go: "--a--b--" gives "A-B". Umlauts count as other characters, and if nothing remains the
// suffix is "-". Different titles can share a suffix, as "Test 1" and "test-1" do.
TEST_F(DetailLinesTest, TickPresetSuffixes)
{
  const std::pair<const char*, const char*> cases[] = {
      {"Mein Test 1", "MEIN-TEST-1"}, {"Test 1", "TEST-1"}, {"test-1", "TEST-1"}, {"  ", "-"},
      {"äöü", "-"},                 {"--a--b--", "A-B"},  {"", "-"},
  };
  for (const auto& [title, suffix] : cases) EXPECT_EQ(TickPresetKeySuffix(title), suffix) << title;
}

}  // namespace
