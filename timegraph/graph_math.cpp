/*
 * Takes a time graph from data to drawing with stateless functions. For one line, RepeatIndices
 * gives the copies to draw, WrapPieces folds the points of one copy through WrapValue, and
 * TGraphMapping turns the values into pixels. On the x axis a tick type, given or chosen by
 * ChooseDateTickType, decides the interval, the text format and how DateTicks walks the calendar.
 * Moments are Julian days, which start at noon, so a shift of 0.5 leads to midnight.
 */
#include "timegraph/graph_math.h"

#include "core/format.h"
#include "core/julian.h"
#include "core/markup.h"
#include "core/parse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Lengths in days, indexed by tick type. From index 12 on they are nominal and serve the choice of
// a type, while DateTicks steps those types by calendar months and years.
constexpr std::array<double, 21> kTickIntervals = {
    1.0 / 1440, 1.0 / 720, 1.0 / 288, 1.0 / 96, 1.0 / 48, 1.0 / 24, 0.125, 0.25, 1, 2, 7,
    14,         30,        61,        91,       365,      730,      1825,  3654, 9125, 36540};

double Frac(double v) { return v - std::floor(v); }

// Ties to even, as the period commands and the arc-minute rounding want.
double RoundEven(double v) { return std::nearbyint(v); }

}  // namespace

double TGraphMapping::XToPixel(double x) const
{
  if (XMax == XMin) return Left;
  return Left + (x - XMin) / (XMax - XMin) * (Right - Left);
}

// Pixel rows grow downwards, so the value is taken off Bottom: with Top 0, Bottom 100 and a range
// of 0 to 30, 10 lands at 66.7.
double TGraphMapping::YToPixel(double y) const
{
  if (YMax == YMin) return Bottom;
  return Bottom - (y - YMin) / (YMax - YMin) * (Bottom - Top);
}

double TGraphMapping::PixelToX(double px) const
{
  if (Right == Left) return XMin;
  return XMin + (px - Left) / (Right - Left) * (XMax - XMin);
}

double TGraphMapping::PixelToY(double py) const
{
  if (Bottom == Top) return YMin;
  return YMin + (Bottom - py) / (Bottom - Top) * (YMax - YMin);
}

std::vector<int> RepeatIndices(double period, double repeat, bool allowRepeat)
{
  if (!allowRepeat || repeat == 0 || period == 0 || !std::isfinite(repeat)) return {0};
  const double copies = std::trunc(std::fabs(period) / std::fabs(repeat));
  // A tiny offset would ask for millions of copies; the graph cannot show
  // more lines than it has pixel rows anyway.
  if (copies < 1 || copies > 360) return {0};
  const int n = static_cast<int>(copies);
  std::vector<int> q;
  // Gives n consecutive indices that include 0: n = 4 runs from -1 to 2, n = 3 from -1 to 1.
  for (int i = n / 2 - n + 1; i <= n / 2; ++i) q.push_back(i);
  return q;
}

double WrapValue(double v, double period, double repeat, int q)
{
  // The offset comes before the mirroring: 350 with repeat 30, q = 1 and period 360 becomes 380
  // and wraps to 20; with period -360 it becomes -20 and wraps to 340.
  v += q * repeat;
  if (period == 0) return v;
  const double p = std::fabs(period);
  if (period < 0) v = p - v;
  v = std::fmod(v, p);
  if (v < 0) v += p;
  // Adding p to a tiny negative remainder can round to p itself, which lies outside the half-open
  // range.
  if (v >= p) v = 0;
  return v;
}

std::vector<TGraphPiece> WrapPieces(const std::vector<TGraphPoint>& points, double period, double repeat, int q)
{
  std::vector<TGraphPiece> pieces;
  TGraphPiece current;
  const double p = std::fabs(period);
  bool havePrev = false;
  TGraphPoint prev;
  for (const TGraphPoint& pt : points) {
    // A non-finite point is a gap: it ends the piece, and the next point starts afresh without a
    // wrap test.
    if (!std::isfinite(pt.X) || !std::isfinite(pt.Y)) {
      if (!current.empty()) pieces.push_back(std::move(current));
      current.clear();
      havePrev = false;
      continue;
    }
    const TGraphPoint w{pt.X, WrapValue(pt.Y, period, repeat, q)};
    // For p = 360, 350 followed by 10 jumps by 340, more than 270: the old piece ends at 370 and
    // the new one starts at -10, so both draw the crossing segment.
    if (havePrev && period != 0 && std::fabs(w.Y - prev.Y) > 0.75 * p) {
      // Continue the value across the edge: up when it wrapped from the top to the bottom.
      const double shift = w.Y < prev.Y ? p : -p;
      current.push_back({w.X, w.Y + shift});
      pieces.push_back(std::move(current));
      current = {{prev.X, prev.Y - shift}};
    }
    current.push_back(w);
    prev = w;
    havePrev = true;
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

double DateTickInterval(int type)
{
  if (type < 0 || type >= static_cast<int>(kTickIntervals.size())) return 0;
  return kTickIntervals[static_cast<size_t>(type)];
}

int ChooseDateTickType(double range)
{
  // The types ascend in length, so the first with fewer than 15 intervals is the finest that fits:
  // 30 days give 15 at type 9, too many, and 4.3 at type 10.
  for (int t = 0; t <= 20; ++t)
    if (range / DateTickInterval(t) < 15) return t;
  int last = kDateTickCustom;
  for (int t = 0; t <= 20; ++t)
    if (range / DateTickInterval(t) > 4) last = t;
  return last;
}

std::string DateTickFormat(int type, const std::string& current)
{
  if (type >= 0 && type <= 7) return "h:nn";
  if (type >= 8 && type <= 11) return "d.m.yy";
  if (type >= 12 && type <= 14) return "mmm.yy";
  if (type >= 15 && type <= 20) return "d.m.yy";
  return current;
}

std::vector<double> DateTicks(double xMin, double xMax, int type)
{
  std::vector<double> ticks;
  if (!(xMin < xMax) || !std::isfinite(xMin) || !std::isfinite(xMax)) return ticks;
  if (type < 0 || type > 20) type = ChooseDateTickType(xMax - xMin);
  if (type > 20) return ticks;
  const double interval = DateTickInterval(type);
  int d, m, y;
  if (type <= 11) {
    // Hours and days count from 0h UT, weeks from the day itself.
    const double step = interval;
    // Counts steps from midnight and rounds up: 100.7 at a step of 0.25 gives 400.8, then 401,
    // then 100.75. The small allowance keeps a tick that rounding errors put just past a whole
    // step.
    const double first = std::ceil((xMin - 0.5) / step - 1e-6) * step + 0.5;
    for (int k = 0; k < 1000; ++k) {
      const double t = first + k * step;
      if (t > xMax + 1e-6 * step) break;
      ticks.push_back(t);
    }
    return ticks;
  }
  // Months and years fall on the first of a month.
  if (!JDToDateAuto(xMin, d, m, y)) return ticks;
  const int months = type == 12 ? 1 : type == 13 ? 2 : type == 14 ? 3 : 0;
  const int years = type == 15 ? 1 : type == 16 ? 2 : type == 17 ? 5 : type == 18 ? 10 : type == 19 ? 25 : 100;
  if (months) {
    // Goes back to the start of the month group, so May becomes April for quarters; the test
    // against xMin below then drops a tick before the range.
    m = ((m - 1) / months) * months + 1;
    for (int guard = 0; guard < 1000; ++guard) {
      const double t = DateToJD(1, m, y, CalendarOfDate(1, m, y));
      if (t > xMax) break;
      if (t >= xMin) ticks.push_back(t);
      m += months;
      while (m > 12) { m -= 12; ++y; }
    }
  } else {
    // Floor division keeps years before zero going backwards: -3 in steps of 5 starts at -5, where
    // integer division would start at 0.
    y = static_cast<int>(std::floor(static_cast<double>(y) / years)) * years;
    for (int guard = 0; guard < 1000; ++guard) {
      const double t = DateToJD(1, 1, y, CalendarOfDate(1, 1, y));
      if (t > xMax) break;
      if (t >= xMin) ticks.push_back(t);
      y += years;
    }
  }
  return ticks;
}

std::string FormatTickDate(double jd, const std::string& format)
{
  static const std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  int d = 0, m = 0, y = 0;
  const double day0 = jd - Frac(jd - 0.5);
  JDToDateAuto(day0, d, m, y);
  const int yy = ((y % 100) + 100) % 100;
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (format == "h:nn") {
    // Rounding can reach 1440 in the last half minute of a day, which is shown as 0:00.
    int minutes = static_cast<int>(std::lround(Frac(jd - 0.5) * 1440));
    if (minutes >= 1440) minutes -= 1440;
    return std::to_string(minutes / 60) + ":" + two(minutes % 60);
  }
  if (format == "mmm.yy") return std::string(kMonths[static_cast<size_t>(std::clamp(m, 1, 12) - 1)]) + "." + two(yy);
  return std::to_string(d) + "." + std::to_string(m) + "." + two(yy);
}

double NiceStep(double range, int minSteps)
{
  range = std::fabs(range);
  if (!(range > 0) || !std::isfinite(range)) return 1;
  minSteps = std::max(1, minSteps);
  const double raw = range / minSteps;
  // Takes the largest candidate not above raw: 360 in at least 8 steps gives raw 45, power 10 and
  // a step of 30.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double best = power;
  for (double f : {1.0, 1.5, 2.0, 3.0, 5.0, 10.0}) {
    const double step = f * power;
    if (step <= raw + 1e-12 * raw) best = step;
  }
  return best;
}

std::vector<double> StepValues(double min, double max, double step)
{
  std::vector<double> values;
  if (!(step > 0) || !(min < max) || !std::isfinite(min) || !std::isfinite(max)) return values;
  // The value max itself is left out, the count is capped at 2000, and a value within rounding
  // error of zero becomes exactly 0.
  for (double v = std::ceil(min / step - 1e-9) * step; v < max - 1e-9 * step && values.size() < 2000; v += step)
    values.push_back(std::fabs(v) < 1e-9 * step ? 0.0 : v);
  return values;
}

std::string YAxisLabelText(double value, int divisor)
{
  const int t = divisor == 0 ? 1 : divisor;
  const int absT = std::abs(t);
  double v = value;
  if (t < 0) v = 360.0 / absT - v;
  // Rounding to whole minutes comes first, so that with divisor 1 a value of 29.9999 counts as 30
  // and gets the glyph of the second sign; 360 would be sign 13 and gets no label.
  v = RoundEven(60 * v) / 60;
  if (v < 0) v = 0;
  if (absT == 1 && Frac(v / 30) * 30 < 1.0 / 60) {
    const int sign = static_cast<int>(std::trunc(v / 30)) + 1;
    if (sign > 12) return {};
    return std::string{static_cast<char>(kMarkupSign), static_cast<char>(sign)};
  }
  const uint8_t precision = Frac(v) < 1.0 / 60 ? 0 : 1;
  return FormatAngle(precision, absT == 1 ? 0x1005u : 0x0801u, v);
}

std::string ReadoutText(double x, double y, double y2, double xRange, double yRange, int divisor,
                        bool secondAxisShown)
{
  std::string time = FormatClockTime(24 * Frac(x - 0.5));
  if (xRange > 1 && time.size() >= 3) time.resize(time.size() - 3);
  const uint8_t precision = yRange >= 40 ? 1 : 2;
  // A mirrored axis counts from the top: the read-out says what its labels say.
  if (divisor < 0) y = 360.0 / -divisor - y;
  const std::string angle = std::abs(divisor) == 1 ? FormatZodiacPos(precision, 1, y) : FormatDegrees(precision, y);
  std::string text = time + ";  " + angle;
  if (secondAxisShown) text += ";  " + FormatFloatDot(1, 1, y2);
  const double day = x - Frac(x - 0.5);
  return WeekdayAbbrev(day) + " " + FormatDateDMY(day) + ";  " + text;
}

void ApplyPeriodCommand(TPeriodCommand command, int32_t& daysBefore, int32_t& daysAfter)
{
  const double length = static_cast<double>(daysBefore) + daysAfter;
  // Half the span, so enlarging doubles it and the other two commands shift it at equal length: 30
  // and 30 become 60 and 60, or 60 and 0 for earlier.
  const auto h = static_cast<int32_t>(RoundEven(length / 2));
  switch (command) {
    case pcEnlarge: daysBefore += h; daysAfter += h; break;
    case pcEarlier: daysBefore += h; daysAfter -= h; break;
    case pcLater: daysBefore -= h; daysAfter += h; break;
  }
}

bool ParseRepeatText(const std::string& text, double& value)
{
  std::string t = text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.erase(t.begin());
  if (t == "keine") {
    value = 0;
    return true;
  }
  // The items and the shown value carry a degree mark.
  static const std::string kDegree = "\xC2\xB0";
  if (t.size() >= kDegree.size() && t.compare(t.size() - kDegree.size(), kDegree.size(), kDegree) == 0)
    t.resize(t.size() - kDegree.size());
  if (t.empty()) return false;
  int32_t error = 0;
  double v = ReadFloatText(t, error);
  // The shown value is in degrees and minutes ("45°30'").
  if (error != 0) {
    error = 0;
    ParseAngleText(text, v, kAngleNumber, error);
  }
  if (error != 0 || !std::isfinite(v) || v < 0 || v > 360) return false;
  value = v;
  return true;
}

std::string RepeatText(double value)
{
  return value == 0 ? std::string("keine") : FormatDegrees(2, value);
}

int LabelsPerCurve(int curveCount)
{
  const int m = curveCount <= 0 ? 1 : 18 / curveCount;
  return std::clamp(m, 1, 2);
}

void LabelAnchorPlan(double xMin, double xMax, int curveCount, int sequence, double& first, double& second)
{
  const int n = std::max(0, curveCount);
  const int m = LabelsPerCurve(n);
  const double r = xMax - xMin;
  // The first labels fill the slots in sequence order and the second ones follow: two curves over
  // 0 to 60 get 10 and 20, then 30 and 40.
  first = xMin + r * (sequence + 1) / (m * (n + 1.0));
  second = m == 2 ? xMin + r * (sequence + 1 + n) / (2 * (n + 1.0)) : std::numeric_limits<double>::quiet_NaN();
}

std::string TLabelBox::Key() const
{
  return std::to_string(X) + "-" + std::to_string(Y) + "-" + std::to_string(Colour) + "-" + Text;
}

int PlaceRadixLabel(const std::vector<TLabelBox>& queue, int x, int y, int w, int h)
{
  // One pass in queue order can move a label onto one it had already
  // passed; further passes until nothing moves (each move goes left, so
  // this ends).
  for (size_t pass = 0; pass <= queue.size(); ++pass) {
    bool moved = false;
    for (const TLabelBox& other : queue)
      if (std::abs(other.X - x) < 1.2 * w && std::abs(other.Y - y) < 1.5 * h) {
        // Only x changes, and the new label's own width sets the distance: w = 10 beside a label
        // at 100 moves to 88.
        x = static_cast<int>(std::lround(other.X - 1.2 * w));
        moved = true;
      }
    if (!moved) break;
  }
  return x;
}
