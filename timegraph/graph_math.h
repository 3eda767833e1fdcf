#pragma once
// The arithmetic of the time-line graph that needs no window: mapping data
// to pixels, cutting a line into drawable pieces under the wrap period and
// repeat offset of the y axis, the date ticks of the x axis, the y steps and
// the texts of the axes and the read-out line.

#include <cstdint>
#include <string>
#include <vector>

struct TGraphPoint {
  double X = 0, Y = 0;
};
using TGraphPiece = std::vector<TGraphPoint>;

// Data range onto a pixel rectangle (left/top inclusive, right/bottom the far edge).
struct TGraphMapping {
  int Left = 0, Top = 0, Right = 1, Bottom = 1;
  double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
  double XToPixel(double x) const;
  double YToPixel(double y) const;
  double PixelToX(double px) const;
  double PixelToY(double py) const;
  bool Consistent() const { return XMin < XMax && YMin < YMax; }
};

// The repeat indices of a line: n = trunc(|P| / R) copies around the line
// itself, or just 0 when repetition is off or not allowed.
std::vector<int> RepeatIndices(double period, double repeat, bool allowRepeat);
// A y value under the period P (0 = none) for repeat index q: shifted by
// q * R, mirrored to |P| - v for a negative P, wrapped into [0, |P|).
double WrapValue(double v, double period, double repeat, int q);
// The pieces that draw one line for one repeat index. Where two neighbours
// jump by more than three quarters of |P|, the line leaves through one edge
// and re-enters through the other: the value is continued beyond the edge
// and the painter's clip does the rest.
std::vector<TGraphPiece> WrapPieces(const std::vector<TGraphPoint>& points, double period, double repeat,
                                    int q);

// Date ticks of the x axis: 0 dt_minute .. 20 dt_century, 21 dt_custom.
inline constexpr int kDateTickCustom = 21;
double DateTickInterval(int type);
int ChooseDateTickType(double range);
// The date format of a tick type ("h:nn", "d.m.yy", "mmm.yy"); the current
// format for dt_custom.
std::string DateTickFormat(int type, const std::string& current);
// The Julian days of the ticks within [xMin, xMax] for a tick type.
std::vector<double> DateTicks(double xMin, double xMax, int type);
// A Julian day in a tick format.
std::string FormatTickDate(double jd, const std::string& format);

// A step of 1, 2 or 5 times a power of ten (15 and 30 too for degrees)
// that divides the range into at least minSteps steps.
double NiceStep(double range, int minSteps);
// The values from the first multiple of step at or above min, below max.
std::vector<double> StepValues(double min, double max, double step);

// Label of a y value for the divisor T ("Teiler").
std::string YAxisLabelText(double value, int divisor);
// The read-out line for the cursor at x, y (y2 on the second axis).
std::string ReadoutText(double x, double y, double y2, double xRange, double yRange, int divisor,
                        bool secondAxisShown);

// Period commands: 0 enlarge, 1 earlier, 2 later.
enum TPeriodCommand { pcEnlarge = 0, pcEarlier = 1, pcLater = 2 };
void ApplyPeriodCommand(TPeriodCommand command, int32_t& daysBefore, int32_t& daysAfter);

// The repeat offset read from the combo box text: its items "keine" and
// "180°" .. "30°" and plain numbers 0..360. False when the text reads as
// nothing; value then stays.
bool ParseRepeatText(const std::string& text, double& value);
std::string RepeatText(double value);

// Curve labels: labels per curve for N curves (two up to nine curves).
int LabelsPerCurve(int curveCount);
// The planned x of the first and second label of the curve with sequence
// number s; the second is NaN when there is none.
void LabelAnchorPlan(double xMin, double xMax, int curveCount, int sequence, double& first, double& second);

// A queued label: centre, size and text.
struct TLabelBox {
  int X = 0, Y = 0, W = 0, H = 0;
  int32_t Colour = 0;
  std::string Text;
  std::string Key() const;
};
// The centre x of a new radix label of width w and height h at x, y after
// it moved left past every queued label it would touch.
int PlaceRadixLabel(const std::vector<TLabelBox>& queue, int x, int y, int w, int h);
