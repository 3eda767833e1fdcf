#include "chart/star_ring.h"

#include "calc/astro/fixed_stars.h"
#include "calc/horoscope.h"
#include "chart/layout_elements.h"
#include "chart/my_canvas.h"
#include "chart/painter_support.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The chart's own star list, a file of the star catalogue's format.
constexpr int16_t kChartStarsFileId = 452;
constexpr int kSeparationRounds = 20;

struct TBand {
  double Inner = 0, Outer = 0;
  double Middle() const { return (Inner + Outer) / 2; }
};

int Sign(double v) { return (v > 0) - (v < 0); }

// One line or two: a label goes on two lines where the one-line label is
// wider than the band at its height. A name of two words without a second
// name breaks at its blank where it would not fit: near the sides of the
// chart the band is narrower than most names.
void DecideLines(TMyCanvas& canvas, const TBand& band, const t_fix& entry, double lineHeight, TStarLabel& label)
{
  const std::string oneLine = entry.Name + entry.Blank + entry.AltName;
  const double c = std::fabs(label.Y);
  std::string first = entry.Name + entry.Dash, second = entry.AltName;
  if (second.empty()) {
    const size_t blank = entry.Name.rfind(' ');
    if (blank != std::string::npos && blank > 0 && blank + 1 < entry.Name.size()) {
      first = entry.Name.substr(0, blank);
      second = entry.Name.substr(blank + 1);
    }
  }
  label.TwoLines = false;
  if (band.Inner > c && !second.empty()) {
    const double room = std::cos(std::asin(c / band.Outer)) * band.Outer - std::cos(std::asin(c / band.Inner)) * band.Inner;
    label.TwoLines = canvas.TextWidthLogical(oneLine) > room;
  }
  if (label.TwoLines) {
    label.Line1 = first;
    label.Line2 = second;
    label.Width = std::max(canvas.TextWidthLogical(label.Line1), canvas.TextWidthLogical(label.Line2));
    label.Height = 2 * lineHeight;
  } else {
    label.Line1 = oneLine;
    label.Line2.clear();
    label.Width = canvas.TextWidthLogical(oneLine);
    label.Height = lineHeight;
  }
}

// A label wider than the band beside the chart's edge would be cut there:
// it moves in until it ends at the edge.
void KeepInsideChart(TStarLabel& label)
{
  const double x = std::max(0.0, kChartRadius - label.Width / 2);
  const double y = std::max(0.0, kChartRadius - label.Height / 2);
  label.X = std::clamp(label.X, -x, x);
  label.Y = std::clamp(label.Y, -y, y);
}

bool Overlap(const TStarLabel& p, const TStarLabel& q)
{
  return std::fabs(p.X - q.X) < (p.Width + q.Width) / 2 && std::fabs(p.Y - q.Y) < (p.Height + q.Height) / 2;
}

}  // namespace

std::vector<TStarLabel> PlaceStarLabels(TMyCanvas& canvas, const CFixDef& ring, THorBasis* h, int ringNumber,
                                        TFixsternListe& stars)
{
  std::vector<TStarLabel> labels;
  if (!h || stars.Count() == 0) return labels;
  const TBand band{static_cast<double>(std::min(ring.C, ring.D)), static_cast<double>(std::max(ring.C, ring.D))};
  const double lineHeight = RoundHalfEven(canvas.TextHeightLogical("W"));
  const double rotation = RingRotation(ringNumber);
  const double days = h->GetDateJulianDay() - kFixsternDayZero;
  std::vector<t_fix> entries;
  for (int i = 0; i < stars.Count(); ++i) {
    double longitude = 0, latitude = 0;
    PrecessFixstern(stars.Star(i), longitude, latitude, kPrecessEcliptic, days);
    if (MundaneLayout()) longitude = MundaneOf(h, longitude, latitude);
    const t_fix* entry = stars.GetDisplayEntry(i);
    entries.push_back(entry ? *entry : t_fix{});
    TStarLabel label;
    label.Angle = rotation - longitude;
    label.X = CosD(label.Angle) * band.Middle();
    label.Y = label.StartY = SinD(label.Angle) * band.Middle();
    DecideLines(canvas, band, entries.back(), lineHeight, label);
    KeepInsideChart(label);
    labels.push_back(label);
  }

  // A label moved off its neighbour is held inside the band and drawn
  // towards the middle circle at its new height.
  auto hold = [&](size_t i) {
    TStarLabel& l = labels[i];
    l.Y = std::clamp(l.Y, lineHeight / 2 - band.Outer, band.Outer - lineHeight / 2);
    if (std::fabs(l.Y) < band.Middle()) {
      const double c = std::fabs(std::cos(std::asin(2 * l.Y / (band.Inner + band.Outer)))) * band.Middle();
      l.X = l.X >= 0 ? (l.X + c) / 2 : (l.X - c) / 2;
    }
    DecideLines(canvas, band, entries[i], lineHeight, l);
    KeepInsideChart(l);
  };
  for (int round = 0; round < kSeparationRounds; ++round) {
    bool moved = false;
    for (size_t i = 0; i < labels.size(); ++i)
      for (size_t j = i + 1; j < labels.size(); ++j) {
        TStarLabel& p = labels[i];
        TStarLabel& q = labels[j];
        const bool sameOrder = Sign(p.Y - q.Y) == Sign(p.StartY - q.StartY);
        const bool apartSides = Sign(p.X) != Sign(q.X) || p.X == 0 || q.X == 0;
        if (!Overlap(p, q) && (sameOrder || apartSides)) continue;
        const double d = std::fabs((p.Y + p.Height / 2) - (q.Y - q.Height / 2)) / 2;
        if (p.StartY > q.StartY) {
          p.Y += d;
          q.Y -= d;
        } else {
          p.Y -= d;
          q.Y += d;
        }
        moved = true;
        hold(i);
        hold(j);
      }
    if (!moved) break;
  }
  return labels;
}

void PaintStarRing(TMyCanvas& canvas, const CFixDef& ring, THorBasis* h, int ringNumber, TFixsternListe& stars)
{
  if (!h || stars.Count() == 0) return;
  SetChartFont(canvas);
  const std::vector<TStarLabel> labels = PlaceStarLabels(canvas, ring, h, ringNumber, stars);
  for (const TStarLabel& l : labels) {
    const double x = ring.A * CosD(l.Angle), y = ring.A * SinD(l.Angle);
    // A label that covers its own tick point stands for the tick.
    if (std::fabs(x - l.X) <= l.Width / 2 && std::fabs(y - l.Y) <= l.Height / 2) continue;
    RadialLine(canvas, ring.A, ring.B, l.Angle);
    canvas.Line(ring.B * CosD(l.Angle), ring.B * SinD(l.Angle), l.X, l.Y);
  }
  canvas.SetTextAlign(1, 1);
  const double lineHeight = RoundHalfEven(canvas.TextHeightLogical("W"));
  for (const TStarLabel& l : labels) {
    const double x = RoundHalfEven(l.X);
    if (l.TwoLines) {
      canvas.TextOutStyled(0, l.Line1, x, RoundHalfEven(l.Y - lineHeight / 2));
      canvas.TextOutStyled(0, l.Line2, x, RoundHalfEven(l.Y + lineHeight / 2));
    } else {
      canvas.TextOutStyled(0, l.Line1, x, RoundHalfEven(l.Y));
    }
  }
  canvas.SetTextAlign(0, 2);
}

void PaintStarRing(TMyCanvas& canvas, const CFixDef& ring, THorBasis* h, int ringNumber)
{
  if (!h) return;
  TFixsternListe stars;
  try {
    stars.LoadFromFile(kChartStarsFileId);
  } catch (const std::exception&) {
    // No star list (or an empty one): the ring shows nothing.
    return;
  }
  PaintStarRing(canvas, ring, h, ringNumber, stars);
}
