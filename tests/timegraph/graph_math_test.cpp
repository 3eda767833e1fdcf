#include "timegraph/graph_math.h"

#include "core/format.h"
#include "core/julian.h"
#include "core/markup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string Sign(int s) { return std::string{static_cast<char>(kMarkupSign), static_cast<char>(s)}; }

std::vector<double> Ys(const TGraphPiece& piece)
{
  std::vector<double> ys;
  for (const TGraphPoint& p : piece) ys.push_back(p.Y);
  return ys;
}

}  // namespace

TEST(GraphWrap, MirrorsShiftsAndWrapsValues)
{
  struct Case {
    double v, period, repeat;
    int q;
    double expected;
  } cases[] = {
      {100, 360, 0, 0, 100},   // plain
      {370, 360, 0, 0, 10},    // wrapped
      {-10, 360, 0, 0, 350},   //
      {100, -360, 0, 0, 260},  // "von oben": 360 - v
      {0, -360, 0, 0, 0},      // 360 wraps to 0
      {100, 90, 30, -1, 70},   // Teiler 4, Wiederholung 30
      {100, 90, 30, 0, 10},
      {100, 90, 30, 1, 40},
      {100, 0, 0, 0, 100},     // no period: as it is
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(WrapValue(c.v, c.period, c.repeat, c.q), c.expected) << c.v << " " << c.period << " " << c.q;
}

TEST(GraphWrap, RepeatsAroundTheLineItself)
{
  EXPECT_EQ(RepeatIndices(90, 30, true), (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(RepeatIndices(360, 90, true), (std::vector<int>{-1, 0, 1, 2}));
  EXPECT_EQ(RepeatIndices(90, 30, false), (std::vector<int>{0}));  // plot files are not repeated
  EXPECT_EQ(RepeatIndices(360, 0, true), (std::vector<int>{0}));
  EXPECT_EQ(RepeatIndices(30, 45, true), (std::vector<int>{0}));
  EXPECT_EQ(RepeatIndices(360, 1e-9, true), (std::vector<int>{0}));  // no million copies
}

TEST(GraphWrap, SplitsALinePassing360AtTheEdges)
{
  const std::vector<TGraphPoint> line = {{0, 340}, {1, 355}, {2, 10}, {3, 25}};
  const std::vector<TGraphPiece> pieces = WrapPieces(line, 360, 0, 0);
  ASSERT_EQ(pieces.size(), 2u);
  // The first piece leaves through the top edge, the second comes in from below.
  EXPECT_EQ(Ys(pieces[0]), (std::vector<double>{340, 355, 370}));
  EXPECT_EQ(Ys(pieces[1]), (std::vector<double>{-5, 10, 25}));
  // Mirrored, the same line falls through the bottom edge.
  const std::vector<TGraphPiece> mirrored = WrapPieces(line, -360, 0, 0);
  ASSERT_EQ(mirrored.size(), 2u);
  EXPECT_EQ(Ys(mirrored[0]), (std::vector<double>{20, 5, -10}));
  EXPECT_EQ(Ys(mirrored[1]), (std::vector<double>{365, 350, 335}));
}

TEST(GraphWrap, NonFiniteValueLeavesAGap)
{
  const std::vector<TGraphPoint> line = {{0, 10}, {1, NAN}, {2, 30}, {3, INFINITY}, {4, 50}};
  const std::vector<TGraphPiece> pieces = WrapPieces(line, 360, 0, 0);
  ASSERT_EQ(pieces.size(), 3u);
  for (const TGraphPiece& p : pieces) EXPECT_EQ(p.size(), 1u);
}

TEST(GraphMapping, MapsBothWaysAndFlipsY)
{
  TGraphMapping m{25, 15, 1025, 615, 100, 200, 0, 360};
  EXPECT_DOUBLE_EQ(m.XToPixel(150), 525);
  EXPECT_DOUBLE_EQ(m.YToPixel(0), 615);
  EXPECT_DOUBLE_EQ(m.YToPixel(360), 15);
  EXPECT_DOUBLE_EQ(m.PixelToX(525), 150);
  EXPECT_DOUBLE_EQ(m.PixelToY(315), 180);
  EXPECT_FALSE((TGraphMapping{0, 0, 10, 10, 5, 5, 0, 1}).Consistent());
}

TEST(DateTicks, ChoosesTypeAndFormatByRange)
{
  struct Case {
    double range;
    int type;
    const char* format;
  } cases[] = {
      {365, 12, "mmm.yy"},   // dt_monthly: 365/14 is not below 15, 365/30 is
      {185, 11, "d.m.yy"},   // dt_2weekly, the default period
      {10, 8, "d.m.yy"},     // dt_daily
      {0.25, 4, "h:nn"},     // 6 hours: dt_halfhourly
      {3650, 15, "d.m.yy"},  // ten years: dt_annually
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseDateTickType(c.range), c.type) << c.range;
    EXPECT_EQ(DateTickFormat(c.type, "x"), c.format) << c.range;
  }
  EXPECT_EQ(ChooseDateTickType(1e7), 20);  // no type below 15 ticks: the last above 4
  EXPECT_EQ(DateTickFormat(kDateTickCustom, "dd"), "dd");
}

TEST(DateTicks, MonthlyTicksFallOnTheFirstAndAreLabelled)
{
  const double start = DateToJD(10, 3, 2024, CalendarOfDate(10, 3, 2024));
  const std::vector<double> ticks = DateTicks(start, start + 365, 12);
  ASSERT_EQ(ticks.size(), 12u);
  EXPECT_EQ(FormatTickDate(ticks[0], "mmm.yy"), "Apr.24");
  EXPECT_EQ(FormatTickDate(ticks[11], "mmm.yy"), "Mrz.25");
  EXPECT_EQ(FormatTickDate(ticks[0], "d.m.yy"), "1.4.24");
  const std::vector<double> hours = DateTicks(start, start + 0.25, 4);
  ASSERT_EQ(hours.size(), 13u);
  EXPECT_EQ(FormatTickDate(hours[1], "h:nn"), "0:30");
}

// Ticks of every month and year type over ranges that start inside a
// period: each falls on the first of its month, on the months (or years)
// that its step divides from January (or year 0), and none before the start.
TEST(DateTicks, MonthAndYearTicksFallOnTheFirstOfTheirPeriods)
{
  const auto jd = [](int d, int m, int y) { return DateToJD(d, m, y, CalendarOfDate(d, m, y)); };
  struct Case {
    int type;
    double from, to;
    std::vector<std::string> labels;
  } const cases[] = {
      {12, jd(10, 11, 2023), jd(20, 2, 2024), {"1.12.23", "1.1.24", "1.2.24"}},
      {13, jd(10, 3, 2024), jd(10, 3, 2025), {"1.5.24", "1.7.24", "1.9.24", "1.11.24", "1.1.25", "1.3.25"}},
      {13, jd(2, 12, 2023), jd(1, 6, 2024), {"1.1.24", "1.3.24", "1.5.24"}},
      {14, jd(10, 3, 2024), jd(10, 3, 2025), {"1.4.24", "1.7.24", "1.10.24", "1.1.25"}},
      {15, jd(2, 1, 2020), jd(1, 1, 2023), {"1.1.21", "1.1.22", "1.1.23"}},
      {16, jd(5, 5, 2019), jd(1, 1, 2026), {"1.1.20", "1.1.22", "1.1.24", "1.1.26"}},
      {17, jd(5, 5, 1993), jd(1, 1, 2011), {"1.1.95", "1.1.00", "1.1.05", "1.1.10"}},
      {18, jd(5, 5, 1975), jd(1, 1, 2011), {"1.1.80", "1.1.90", "1.1.00", "1.1.10"}},
      {19, jd(1, 6, 1930), jd(1, 1, 2030), {"1.1.50", "1.1.75", "1.1.00", "1.1.25"}},
      {20, jd(1, 6, 1750), jd(1, 1, 2030), {"1.1.00", "1.1.00", "1.1.00"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    for (double t : DateTicks(c.from, c.to, c.type)) labels.push_back(FormatTickDate(t, "d.m.yy"));
    EXPECT_EQ(labels, c.labels) << "type " << c.type;
  }
}

// An hour tick that the sum of its steps puts a hair before midnight is
// labelled 0:00, not 24:00; one a hair after is 0:00 too.
TEST(DateTicks, HourLabelNextToMidnightIsZeroHours)
{
  const double midnight = 2460000.5;
  for (double off : {-1e-9, -0.2 / 86400, 0.0, 0.2 / 86400}) EXPECT_EQ(FormatTickDate(midnight + off, "h:nn"), "0:00") << off;
  EXPECT_EQ(FormatTickDate(midnight - 40.0 / 86400, "h:nn"), "23:59");
  EXPECT_EQ(FormatTickDate(midnight + 0.75, "h:nn"), "18:00");
  // The ticks of a day in hours end on the next midnight, labelled 0:00.
  const std::vector<double> hours = DateTicks(midnight + 0.1, midnight + 1.02, 5);
  ASSERT_FALSE(hours.empty());
  EXPECT_EQ(FormatTickDate(hours.back(), "h:nn"), "0:00");
}

TEST(YSteps, NiceStepsDivideTheRange)
{
  EXPECT_DOUBLE_EQ(NiceStep(360, 10), 30);
  EXPECT_DOUBLE_EQ(NiceStep(30, 6), 5);
  EXPECT_DOUBLE_EQ(NiceStep(100, 5), 20);
  EXPECT_EQ(StepValues(0, 90, 30), (std::vector<double>{0, 30, 60}));
  EXPECT_TRUE(StepValues(0, 0, 30).empty());
}

TEST(AxisTexts, YLabelsBySignDegreesAndMirror)
{
  struct Case {
    double value;
    int divisor;
    std::string expected;
  } cases[] = {
      {90, 1, Sign(4)},                                 // symbol of the fourth sign
      {95.5, 1, FormatAngle(1, 0x1005, 95.5)},          // 5°30' in the fourth sign
      {360, 1, ""},                                     // beyond the twelfth sign
      {12.5, 12, FormatAngle(1, 0x0801, 12.5)},         // signed degrees and minutes
      {30, -1, Sign(12)},                               // mirrored: 330°
      {40, -1, FormatAngle(0, 0x1005, 320)},            // mirrored: 320° in zodiac form
      {-3, 1, Sign(1)},                                 // below 0: 0
  };
  for (const Case& c : cases) EXPECT_EQ(YAxisLabelText(c.value, c.divisor), c.expected) << c.value << " " << c.divisor;
  EXPECT_NE(FormatAngle(1, 0x1005, 95.5).find(static_cast<char>(kMarkupSign)), std::string::npos);
}

TEST(AxisTexts, ReadoutShowsDayTimeAndPosition)
{
  // 1.1.2004 was a Thursday, 5.4.2024 a Friday (JD 2460405.5 at 0h UT).
  const double newYear = 2453005.5;
  struct TCase {
    double X, Y, Y2, XRange, YRange;
    int Divisor;
    bool SecondAxis;
    std::string Expected;
  };
  const TCase cases[] = {
      // Over more than a day the seconds go; a y range of 40 degrees and
      // more shows minutes; divisor 1 shows the sign.
      {newYear + 0.5 / 24, 100, 0, 185, 360, 1, false, "Do  1. 1.2004;   0:30;  10\xC2\xB0" "00'\x18\x04"},
      // Within one day the seconds stay; a narrow y range shows seconds of
      // arc, other divisors plain degrees; the second axis adds its value.
      {newYear + 0.5 / 24, 10, 150, 0.5, 30, 12, true, "Do  1. 1.2004;   0:30:00;  10\xC2\xB0" "00'00\";  150.0"},
      // A mirrored axis (divisor -1) shows 45.5 as 360 - 45.5 = 314.5°, 14°30' Aquarius.
      {2460405.5 + 13.75 / 24, 45.5, 0, 60, 40, -1, false, "Fr  5. 4.2024;  13:45;  14\xC2\xB0" "30'\x18\x0B"},
      {2460405.5 + 13.75 / 24, 45.5, -2.5, 60, 39, 4, true, "Fr  5. 4.2024;  13:45;  45\xC2\xB0" "30'00\";  -2.5"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReadoutText(c.X, c.Y, c.Y2, c.XRange, c.YRange, c.Divisor, c.SecondAxis), c.Expected) << c.Expected;
}

TEST(AxisTexts, ReadoutOfAMirroredAxisShowsTheValueTheAxisShows)
{
  // "von oben" counts the axis from the top: the axis value v stands for
  // 360 / |T| - v, and the read-out says what the axis says there.
  const double x = DateToJD(1, 1, 2004, CalendarOfDate(1, 1, 2004)) + 0.5 / 24;
  const std::string degree = "\xc2\xb0";
  const struct Case {
    double y, yRange;
    int divisor;
    std::string angle;
  } cases[] = {
      {30, 360, -1, " 0" + degree + "00'\x18\x0c"},   // 330°: 0° Pisces, as the axis labels it
      {40, 360, -1, "20" + degree + "00'\x18\x0b"},   // 320°: 20° Aquarius
      {100, 360, 1, "10" + degree + "00'\x18\x04"},   // not mirrored: 10° Cancer
      {10, 30, -12, "20" + degree + "00'00\""},        // 30 - 10 degrees, with seconds on a short axis
  };
  for (const Case& c : cases) {
    const std::string text = ReadoutText(x, c.y, 0, 185, c.yRange, c.divisor, false);
    EXPECT_TRUE(text.ends_with(";  " + c.angle)) << c.y << " " << c.divisor << ": " << text;
  }
}

TEST(PeriodCommands, ChangeBothEndsByHalfTheLength)
{
  struct Case {
    TPeriodCommand command;
    int before, after, newBefore, newAfter;
  } cases[] = {
      {pcEnlarge, 5, 180, 97, 272},  // h = 92 (92.5 to even)
      {pcEarlier, 5, 180, 97, 88},
      {pcLater, 5, 180, -87, 272},
      {pcEnlarge, 0, 3, 2, 5},       // h = 2 (1.5 to even)
      {pcEnlarge, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t before = c.before, after = c.after;
    ApplyPeriodCommand(c.command, before, after);
    EXPECT_EQ(before, c.newBefore);
    EXPECT_EQ(after, c.newAfter);
  }
}

TEST(RepeatBox, ReadsItsOwnItemsAndPlainNumbers)
{
  struct Case {
    const char* text;
    bool reads;
    double value;
  } cases[] = {
      {"keine", true, 0}, {"180°", true, 180}, {"120°", true, 120}, {"90°", true, 90},
      {"60°", true, 60},  {"30°", true, 30},   {"45", true, 45},    {"22.5", true, 22.5},
      {"400", false, 7},  {"abc", false, 7},   {"", false, 7},      {"-5", false, 7},
  };
  for (const Case& c : cases) {
    double value = 7;
    EXPECT_EQ(ParseRepeatText(c.text, value), c.reads) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
  // What the box shows reads back as the same value.
  for (double v : {0.0, 30.0, 22.5}) {
    double back = -1;
    EXPECT_TRUE(ParseRepeatText(RepeatText(v), back)) << RepeatText(v);
    EXPECT_NEAR(back, v, 1e-6);
  }
}

TEST(CurveLabels, TwoLabelsUpToNineCurvesSpreadEvenly)
{
  EXPECT_EQ(LabelsPerCurve(9), 2);
  EXPECT_EQ(LabelsPerCurve(10), 1);
  EXPECT_EQ(LabelsPerCurve(0), 1);
  double first = 0, second = 0;
  LabelAnchorPlan(0, 100, 4, 0, first, second);
  EXPECT_DOUBLE_EQ(first, 10);
  EXPECT_DOUBLE_EQ(second, 50);
  LabelAnchorPlan(0, 110, 10, 9, first, second);
  EXPECT_DOUBLE_EQ(first, 100);
  EXPECT_TRUE(std::isnan(second));
}

TEST(CurveLabels, RadixLabelsLineUpLeftwards)
{
  std::vector<TLabelBox> queue;
  const int w = 10, h = 12;
  for (int i = 0; i < 3; ++i) {
    const int x = PlaceRadixLabel(queue, 30, 100 + i, w, h);
    queue.push_back({x, 100 + i, w, h, 0, std::to_string(i)});
  }
  EXPECT_EQ(queue[0].X, 30);
  EXPECT_EQ(queue[1].X, 18);
  EXPECT_EQ(queue[2].X, 6);
  // A label that a later one pushes back onto an earlier one moves on.
  const std::vector<TLabelBox> mixed = {{30, 100, w, h, 0, "S"}, {40, 100, w, h, 0, "K"}};
  const int x = PlaceRadixLabel(mixed, 30, 105, w, h);
  for (const TLabelBox& other : mixed) EXPECT_FALSE(std::abs(other.X - x) < 1.2 * w) << x;
  // A label far below keeps its place.
  EXPECT_EQ(PlaceRadixLabel(queue, 30, 200, w, h), 30);
  EXPECT_EQ((TLabelBox{120, 45, 0, 0, 255, "A"}).Key(), "120-45-255-A");
}
