// The element table and the dignity table of W, worked by hand from the
// default scores and the ruler tables.
#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "core/canvas.h"
#include "core/settings_display.h"
#include "details/element_table.h"
#include "details/tradition_table.h"
#include "tests/details/details_fixture.h"

#include <QImage>

namespace {

// Checks what TElem computes for W against numbers fixed in the tests. A test prepares a TElem
// from a horoscope, calls a Compute method for one view and then reads the shared results.
// ComputeDistribution and ComputeCross both write to Elements(), so results must be read before
// the next call. The helpers supply the weights and the planet table for the longer form of
// Prepare.
class ElementTableTest : public DetailsTest {
protected:
  // Returns a copy, so a test can change weights without touching the display state.
  static TElementWeights Defaults()
  {
    TElementWeights w = DisplayStateOf(*Parameter())->Weights;
    return w;
  }
  static std::array<PointCode, 40> Table()
  {
    std::array<PointCode, 40> t{};
    for (size_t i = 0; i < 40; ++i) t[i] = Parameter()->PlanetTable[i];
    return t;
  }
  static std::vector<int> Scores(const std::array<TElemRecord, 4>& r) { return {r[0].Score, r[1].Score, r[2].Score, r[3].Score}; }
  static std::vector<int> Scores(const std::array<TElemRecord, 3>& r) { return {r[0].Score, r[1].Score, r[2].Score}; }
};

TEST_F(ElementTableTest, DefaultScoresAreTheOnesTheTablesWereWorkedWith)
{
  // In a pair, the first number counts for houses and the second for signs. The AC's {0, 16} thus
  // adds 16 to the element of its sign and nothing to the houses.
  const TElementWeights w = Defaults();
  EXPECT_EQ(w.Pairs[1], (std::array<int32_t, 2>{21, 16}));
  EXPECT_EQ(w.Pairs[12], (std::array<int32_t, 2>{0, 16}));
  EXPECT_EQ(w.RulerOfAc, (std::array<int32_t, 2>{7, 5}));
  EXPECT_EQ(w.SignRulerOfSun, (std::array<int32_t, 2>{7, 5}));
  EXPECT_EQ(w.RulerOfSun, (std::array<int32_t, 2>{0, 0}));
  // TraditionTest relies on this entry too: Saturn's exaltation ruler there is point 14.
  EXPECT_EQ(Parameter()->PlanetTable[14], 14) << "Ketu";
}

TEST_F(ElementTableTest, ElementsQualitiesAndCrossesOfW)
{
  auto h = W();
  TElem e;
  e.Prepare(*h);
  // Places as the chart shows them.
  EXPECT_EQ(e.Sign(1), 1);
  EXPECT_EQ(e.House(1), 8);
  EXPECT_EQ(e.Sign(2), 6);
  EXPECT_EQ(e.House(2), 1);
  EXPECT_EQ(e.Sign(12), 5);
  EXPECT_EQ(e.Sign(13), 2);
  EXPECT_EQ(e.ExtraSign(1), 5);
  EXPECT_EQ(e.ExtraSign(3), 1);

  // Here 2 picks the second number of the pairs (signs, 5) and 1 the first (houses, 7). The second
  // call replaces the bonus: the Sun ends with 7, not 12.
  e.ComputeRulerBonus(2);
  EXPECT_EQ(e.RulerBonus(1), 5) << "Sun rules the AC's sign";
  EXPECT_EQ(e.RulerBonus(5), 5) << "Mars rules the Sun's sign";
  e.ComputeRulerBonus(1);
  EXPECT_EQ(e.RulerBonus(1), 7);
  EXPECT_EQ(e.RulerBonus(5), 7);

  // For ComputeDistribution, 1 means signs and 2 means houses, the reverse of ComputeRulerBonus.
  // The order is Feuer, Erde, Luft, Wasser, and the four scores add up to 100, as do the three
  // qualities.
  e.ComputeDistribution(1);
  EXPECT_EQ(Scores(e.Elements()), (std::vector<int>{47, 25, 13, 15}));
  EXPECT_EQ((std::vector<int>{e.Elements()[0].Bar, e.Elements()[1].Bar, e.Elements()[2].Bar, e.Elements()[3].Bar}),
            (std::vector<int>{3, 2, 1, 1}));
  EXPECT_EQ(Scores(e.Qualities()), (std::vector<int>{28, 25, 47}));
  e.ComputeDistribution(2);
  EXPECT_EQ(Scores(e.Elements()), (std::vector<int>{23, 17, 10, 50}));
  EXPECT_EQ(Scores(e.Qualities()), (std::vector<int>{52, 46, 2}));

  e.ComputeCross(1);
  EXPECT_EQ(Scores(e.Elements()), (std::vector<int>{48, 32, 5, 15}));
  // After ComputeCross, Bar holds a quarter's score plus that of the quarter before it, going
  // round: 48 + 15 = 63, 32 + 48 = 80, 5 + 32 = 37, 15 + 5 = 20.
  EXPECT_EQ((std::vector<int>{e.Elements()[0].Bar, e.Elements()[1].Bar, e.Elements()[2].Bar, e.Elements()[3].Bar}),
            (std::vector<int>{63, 80, 37, 20}))
      << "half-sums";
  e.ComputeCross(2);
  EXPECT_EQ(Scores(e.Elements()), (std::vector<int>{23, 8, 52, 17}));

  // The sign table: masculine and feminine sums, and Widder with its points.
  const std::string fire = e.GetDistributionRow(2, 5);
  std::vector<std::string> cells = Cells(fire);
  ASSERT_GE(cells.size(), 12u);
  EXPECT_EQ(cells[0], "Feuer");
  EXPECT_EQ(cells[1], "<S 1>:");
  EXPECT_EQ(cells[2], "<P 1>, <P 6>, <P 11>");
  EXPECT_EQ(cells[3], "27");
  EXPECT_EQ(cells[10], "47");
  // Masculine is Feuer plus Luft, 47 + 13 = 60; feminine is Erde plus Wasser, 25 + 15 = 40. Row 11
  // puts the quality sums under the score columns, cells 3, 6 and 9.
  EXPECT_EQ(Cells(e.GetDistributionRow(2, 6))[11], "60");
  EXPECT_EQ(Cells(e.GetDistributionRow(2, 9))[11], "40");
  EXPECT_EQ(Cells(e.GetDistributionRow(2, 11)), (std::vector<std::string>{"", "", "", "28", "", "", "25", "", "", "47"}));
  // House labels: AC, IC, DC, MC glyphs and numbers.
  EXPECT_EQ(Cells(e.GetDistributionRow(1, 5))[1], "<P 12>:");
  EXPECT_EQ(Cells(e.GetDistributionRow(1, 8))[1], "<P 41>:");
  // Row 5 is the fire row, so house 5 follows house 1 in it. House 5 has no axis and is labelled
  // with its number.
  EXPECT_EQ(Cells(e.GetDistributionRow(1, 5))[4], "5:");

  EXPECT_EQ(e.GetRowCount(1), 12);
  EXPECT_EQ(e.GetRowCount(2), 0) << "off by default";
  EXPECT_EQ(e.GetRowCount(3), 0);
  // These 7 rows fit four fixed rows plus three bar steps, the largest Bar being 3. With no scores
  // at all only the four remain, as the zero-score test below shows.
  EXPECT_EQ(e.GetRowCount(4), 7);
  EXPECT_EQ(e.GetRowCount(5), 7);
}

TEST_F(ElementTableTest, BarRowsCarryTheScaledBarsAndTheScores)
{
  auto h = W();
  TElem e;
  e.Prepare(*h);
  // Row m + 3 = 6 holds the bars: a top end 50 - score x 300 / largest, the bottom at 50.
  const std::string bars = e.GetElementRow(6);
  std::vector<int32_t> tops;
  // The search result is assigned to i inside the condition, so ++i resumes one byte after the
  // last marker found. Without that step the same piece would be found again.
  for (size_t i = 0; (i = bars.find(std::string{static_cast<char>(kMarkupPiece), 'L'}, i)) != std::string::npos; ++i) {
    TMarkupPiece piece;
    ASSERT_TRUE(ReadMarkupPiece(bars, i, piece));
    const std::string text = bars.substr(piece.TextStart, piece.TextLength);
    // A bar has pieces for its top and its bottom; just those starting with T are collected, with
    // the number read from the sixth character on.
    if (text[0] == 'T') tops.push_back(ByteStringToInt(std::string_view(text).substr(5)));
  }
  ASSERT_EQ(tops.size(), 8u) << "four signs, four houses";
  EXPECT_EQ(tops[0], 50 - 300);
  // Wasser has 15 against the largest score 47: 15 x 300 / 47 = 95.7, rounded to 96. The largest
  // bar has the full 300.
  EXPECT_EQ(tops[3], 50 - 96);
  EXPECT_EQ(Cells(e.GetElementRow(7)), (std::vector<std::string>{"47", "25", "13", "15", "23", "17", "10", "50", ""}));
  EXPECT_EQ(GetLineHeightPercent(e.GetElementRow(7)), 200);
  EXPECT_EQ(Cells(e.GetQualityRow(7)), (std::vector<std::string>{"28", "25", "47", "52", "46", "2", ""}));
  EXPECT_EQ(Cells(e.GetElementRow(1))[4], "Elemente-Häuser");
}

TEST_F(ElementTableTest, SharedRulersSplitTheBonusHalvesToEven)
{
  // An hour whose AC stands in Skorpion.
  auto h = W();
  // Steps through a day by the hour until the AC's longitude is from 210° to below 240°: 210 / 30
  // + 1 = 8. If no hour fits, the loop ends at 24 and the assertion stops the test.
  int hour = 0;
  for (; hour < 24; ++hour) {
    h->GetTime().SetJulianDay(kJdW + hour / 24.0);
    if (static_cast<int>(h->PlanetLongitude(12) / 30) + 1 == 8) break;
  }
  ASSERT_LT(hour, 24);
  struct TCase {
    int Share, Mars, Pluto;
  };
  for (const TCase c : {TCase{60, 3, 2}, TCase{50, 2, 3}, TCase{100, 5, 0}}) {
    TElementWeights w = Defaults();
    w.RulerOfAc = {0, 5};
    // The Sun's sign is Widder, which Mars rules as well. Its bonus is set to 0 so that Mars's
    // figure comes from the AC alone.
    w.SignRulerOfSun = {0, 0};
    // Entries 1 and 3 are the percentages of Mars and Pluto used for signs. At 50 percent, 5 x 0.5
    // = 2.5 goes to the even 2 for Mars, and Pluto gets 3, so the two still add up to 5.
    w.SharePluto = {60, c.Share, 40, 100 - c.Share};
    TElem e;
    e.Prepare(*h, w, Table());
    e.ComputeRulerBonus(2);
    EXPECT_EQ(e.RulerBonus(5), c.Mars) << c.Share;
    EXPECT_EQ(e.RulerBonus(10), c.Pluto) << c.Share;
  }
}

TEST_F(ElementTableTest, HeliocentricNoCuspsAndZeroScores)
{
  {
    auto h = W();
    h->SetHeliocentric(true);
    TElem e;
    e.Prepare(*h);
    for (int v : {1, 2}) {
      e.ComputeDistribution(v);
      // A heliocentric chart has no Moon and no lunar nodes, so these positions must not be
      // counted in either view.
      for (const TElemRecord& r : e.Elements())
        for (int p : r.Points) EXPECT_TRUE(p != 2 && p != 11 && p != 14) << "position " << p;
    }
  }
  {
    auto h = W(17);  // no houses, no axes
    TElementWeights w = Defaults();
    // Both parts are switched on here, so the row count of 0 below comes from the missing houses
    // and not from the default setting.
    w.PointsInHouses = true;
    w.Crosses = true;
    TElem e;
    e.Prepare(*h, w, Table());
    EXPECT_EQ(e.GetRowCount(2), 0);
    // Sign 0 stands for "no such place", as real signs start at 1.
    EXPECT_EQ(e.ExtraSign(1), 0);
    EXPECT_EQ(e.ExtraSign(2), 0);
    EXPECT_EQ(e.ExtraSign(4), 0);
    e.ComputeRulerBonus(2);
    EXPECT_EQ(e.RulerBonus(1), 0);
    EXPECT_EQ(e.RulerBonus(5), 5) << "only the ruler of the Sun's sign";
    EXPECT_EQ(Cells(e.GetCrossRow(1)).size(), 7u) << "the seasons cross alone";
    EXPECT_EQ(Cells(e.GetElementRow(1)).size(), 4u) << "the sign part alone";
    e.ComputeDistribution(1);
    // 47 - 16 - 5 = 26: scores are plain sums and are not scaled back up to 100 when points drop
    // out.
    EXPECT_EQ(e.Elements()[0].Score, 47 - 16 - 5) << "no AC and no bonus for its ruler";
  }
  {
    auto h = W();
    TElementWeights w = Defaults();
    // With all scores and bonuses at 0 there is no largest score to scale by, and the bars must
    // come out as 0.
    for (auto& pair : w.Pairs) pair = {0, 0};
    w.RulerOfAc = w.SignRulerOfSun = {0, 0};
    TElem e;
    e.Prepare(*h, w, Table());
    e.ComputeDistribution(1);
    for (const TElemRecord& r : e.Elements()) EXPECT_EQ(r.Bar, 0);
    EXPECT_EQ(e.GetRowCount(4), 4);
    EXPECT_EQ(e.GetRowCount(5), 4);
  }
}

// --- dignities ---------------------------------------------------------------------------

TEST(DignityRulerTest, TablesAtTheirEdges)
{
  // The defaults describe a day chart with the older rulers; the other three option sets differ
  // from it in one field apiece.
  TDignityOptions day;
  TDignityOptions night;
  night.DayChart = false;
  TDignityOptions egyptian;
  egyptian.Terms = 1;
  TDignityOptions modern;
  modern.NewRulers = true;
  struct TCase {
    int Kind;
    double Longitude;
    const TDignityOptions* Options;
    int Ruler;
  };
  // A term includes its upper end but not its lower one, so 30° still counts as Widder and 0°
  // falls in no term. Decans are ten degrees wide: 335° is 5° Fische, the first decan (Saturn),
  // and 355° is 25° Fische, the third (Mars).
  const TCase cases[] = {
      {dkTerm, 0, &day, 0},            // 0° Widder has no term
      {dkTerm, 6, &day, 6},            // Jupiter 0-6
      {dkTerm, 6.01, &day, 4},         // Venus 6-14
      {dkTerm, 30, &day, 7},           // a boundary belongs to the sign before: Widder's Saturn
      {dkTerm, 250, &day, 4},          // Schütze 10°: Venus 8-14
      {dkTerm, 250, &egyptian, 6},     // Egyptian: Jupiter 0-12
      {dkTerm, 359, &egyptian, 7},     // Fische 29°: Saturn 28-30
      {dkDecan, 5, &day, 5},           // Widder: Mars, Sun, Venus
      {dkDecan, 355, &day, 5},         // Fische: Saturn, Jupiter, Mars
      {dkDecan, 335, &day, 7},
      {dkTriplicity, 10, &day, 1},     // Feuer by day: Sun
      {dkTriplicity, 10, &night, 6},   // by night: Jupiter
      {dkDomicile, 220, &day, 5},      // Skorpion: Mars
      {dkDomicile, 220, &modern, 10},  // modern: Pluto
      {dkDetriment, 10, &day, 4},      // Widder's opposite Waage: Venus
      {dkExaltation, 245, &day, 14},   // Schütze: Ketu
      {dkFall, 65, &day, 14},          // Zwillinge: Ketu
      {dkExaltation, 130, &day, 0},    // Löwe: none
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DignityRuler(c.Kind, c.Longitude, *c.Options).Ruler, c.Ruler) << c.Kind << " at " << c.Longitude;
  // A kind outside the known ones yields ruler 0, the same answer as a place without a ruler.
  EXPECT_EQ(DignityRuler(7, 10, day).Ruler, 0);
  EXPECT_EQ(DignityRuler(dkFall, 0, day).Score, -4);
  EXPECT_EQ(DignityRuler(dkDetriment, 0, day).Highest, 10);
}

// Rebuilds a TTradition for a horoscope and reads its lines back as cells. The table needs
// settings, a horoscope and a canvas before Rebuild succeeds.
class TraditionTest : public DetailsTest {
protected:
  TraditionTest() : Image(400, 300, QImage::Format_ARGB32), Canvas(Image)
  {
    // A copy, so that a test can switch options without changing the program's settings.
    Settings = Parameter()->Main.Tradition;
  }
  // The cells of the line of a point code.
  std::vector<std::string> Row(TTradition& t, int code)
  {
    for (int i = 1; i < t.Lines().GetCount(); ++i) {
      std::vector<std::string> cells = Cells(t.Lines().Get(i));
      if (cells[0] == "<P " + std::to_string(code) + ">") return cells;
    }
    return {};
  }
  // Image must stay declared before Canvas: members are built in this order, and Canvas is
  // constructed from Image.
  QImage Image;
  TCanvas Canvas;
  TTraditionSettings Settings;
};

// Cells: 0 glyph, 1 position, then ruler and mark of Disp., Erhö., Trip., Termi, Deka., Exil, Fall, then the
// score, the antiscion and the almuten.
TEST_F(TraditionTest, DignitiesOfW)
{
  auto h = W();
  TTradition t;
  t.SetSettings(&Settings);
  // The table gets a bare pointer; h is declared before t and therefore outlives it.
  t.SetHoroskop(h.get());
  t.SetCanvas(&Canvas);
  ASSERT_TRUE(t.Rebuild());
  EXPECT_GT(t.GetWidth(), 0);
  EXPECT_EQ(t.Lines().GetCount(), 11) << "header and the ten default points";
  const std::vector<std::string> sun = Row(t, 1);
  // Glyph and position, seven pairs of ruler and mark, score, antiscion, almuten and an empty last
  // cell: 2 + 14 + 3 + 1 = 20. Pair k, from 0, starts at cell 2 + 2k.
  ASSERT_EQ(sun.size(), 20u);
  EXPECT_EQ(sun[4], "<P 1>");
  EXPECT_EQ(sun[5], "+") << "exaltation";
  EXPECT_EQ(sun[7], "+") << "triplicity by day";
  EXPECT_EQ(sun[16], "7");
  EXPECT_EQ(Row(t, 4)[16], "7") << "Venus";
  const std::vector<std::string> mercury = Row(t, 3);
  EXPECT_EQ(mercury[13], "+") << "Exil";
  EXPECT_EQ(mercury[15], "+") << "Fall";
  // The fall gives -4, as DignityRuler reports, and the exile the other -5.
  EXPECT_EQ(mercury[16], "-9");
  const std::vector<std::string> saturn = Row(t, 7);
  EXPECT_EQ(saturn[9], "+") << "Termi";
  EXPECT_EQ(saturn[11], "+") << "Deka.";
  EXPECT_EQ(saturn[16], "3");
  EXPECT_EQ(saturn[4], "<P 14>");
  EXPECT_EQ(saturn[5], "m") << "Ketu in Waage is exalted by Saturn";
  // Mutual reception has to show on both sides, so Jupiter's row and Mars's row carry the same
  // mark.
  EXPECT_EQ(Row(t, 6)[11], "m") << "Jupiter's decan ruler Mars";
  EXPECT_EQ(Row(t, 5)[11], "m") << "Mars's decan ruler Jupiter";
  const std::vector<std::string> moon = Row(t, 2);
  EXPECT_EQ(moon[18], "<P 3>") << "almuten";
  // An antiscion mirrors a longitude about 0° Krebs, giving 180° minus the longitude. A Moon
  // between 160°20' and 160°21', in Jungfrau, lands at 19°39' Widder.
  EXPECT_NE(moon[17].find("19°39'"), std::string::npos) << moon[17];
  EXPECT_NE(moon[17].find("<S 1>"), std::string::npos) << moon[17];

  // A ruler missing from the planet table has no partner.
  const PointCode ketu = Parameter()->PlanetTable[14];
  Parameter()->PlanetTable[14] = 0;
  // The change is in the shared planet table, not in anything set on t, so the table is told that
  // its lines are out of date. The entry is put back before the check, so later code sees the
  // usual table.
  t.MarkForRebuild();
  t.Rebuild();
  Parameter()->PlanetTable[14] = ketu;
  EXPECT_EQ(Row(t, 7)[5], "");

  // Without "Qualitäten" the score column stays empty.
  Settings.Qualities = false;
  t.SetSettings(&Settings);
  t.Rebuild();
  EXPECT_EQ(Cells(t.Lines().Get(0)), (std::vector<std::string>{"Punkt", "Pkt.", "Antiscien", "Almutene", ""}));
  const std::vector<std::string> plain = Row(t, 1);
  // The seven pairs are gone: glyph, position, empty score, antiscion, almuten and the empty last
  // cell remain.
  ASSERT_EQ(plain.size(), 6u);
  EXPECT_EQ(plain[2], "");
}

TEST_F(TraditionTest, NightChartTakesTheNightRulers)
{
  auto p = W();
  p->GetOrt().SetLongitude(0);
  p->GetOrt().SetLatitude(51 + 28 / 60.0);
  // Julian days begin at noon, so .5 is midnight. At longitude 0 the Sun is then below the
  // horizon, which the next assertion confirms.
  p->GetTime().SetJulianDay(2451628.5);  // 25 March 2000, 0:00 UT
  ASSERT_FALSE(IsDayChartOf(*p));
  TTradition t;
  t.SetSettings(&Settings);
  t.SetHoroskop(p.get());
  t.SetCanvas(&Canvas);
  ASSERT_TRUE(t.Rebuild());
  const std::vector<std::string> venus = Row(t, 4);
  ASSERT_EQ(venus.size(), 20u);
  EXPECT_EQ(venus[2], "<P 6>");
  EXPECT_EQ(venus[3], "m") << "Jupiter in Stier";
  EXPECT_EQ(venus[4], "<P 4>");
  EXPECT_EQ(venus[5], "+");
  EXPECT_EQ(Row(t, 1)[6], "<P 6>") << "the Sun's triplicity ruler by night";
}

TEST_F(TraditionTest, NothingWithoutCanvasOrHoroscope)
{
  TTradition t;
  EXPECT_FALSE(t.Rebuild());
  EXPECT_EQ(t.GetWidth(), 0);
  // Painting a table without canvas or horoscope must simply return.
  t.Paint(0, 0);
  auto h = W();
  t.SetHoroskop(h.get());
  // A horoscope alone is not enough; the canvas is still missing.
  EXPECT_FALSE(t.Rebuild());
}

}  // namespace
