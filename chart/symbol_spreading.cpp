/*
 * Spreads symbols on a circle or a line by repeated rounds that push close pairs apart until a
 * round moves nothing or the round limit is reached. The desired positions stay as SetDesired
 * stored them, while Spread works on a separate set of results that GetResult reads. The distance,
 * the bounds and all positions must therefore be in place before Spread runs. An index out of
 * range is ignored on writing and reads as 0.
 */
#include "chart/symbol_spreading.h"

#include "core/astro_math.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDistanceTolerance = 1e-9;

}  // namespace

CAusgleich::CAusgleich(int count)
    : Desired_(static_cast<size_t>(std::max(count, 0)), 0.0),
      Result_(Desired_.size(), 0.0),
      Active_(Desired_.size(), true)
{
}

void CAusgleich::SetDesired(int index, double value)
{
  if (index >= 0 && index < Count()) Desired_[static_cast<size_t>(index)] = value;
}

double CAusgleich::GetResult(int index) const
{
  return index >= 0 && index < Count() ? Result_[static_cast<size_t>(index)] : 0;
}

bool CAusgleich::SpreadSymbols(bool circular, double low, double high)
{
  const double span = high - low;
  const size_t n = Desired_.size();
  for (size_t i = 0; i < n; ++i)
    if (Active_[i]) Result_[i] = Desired_[i];
  for (int round = 1; round <= kMaxRounds; ++round) {
    bool moved = false;
    for (size_t j = 0; j < n; ++j) {
      if (!Active_[j]) continue;
      double rj = Result_[j];
      const double dj = Desired_[j];
      for (size_t k = j + 1; k < n; ++k) {
        if (!Active_[k]) continue;
        double dist = std::fabs(rj - Result_[k]);
        // Takes the shorter way round: on a full circle, symbols at 359 and 1 differ by 358, which
        // becomes 2.
        if (circular) dist = std::fabs(NormRange(dist, -span / 2, span / 2));
        // A pair set apart lies the minimum apart up to the last bits of a
        // double; that is kept, or a settled cluster would count as moving.
        if (dist >= MinDistance - kDistanceTolerance) continue;
        moved = true;
        // The side comes from the desired positions, not the current ones, so a pair that has
        // crossed is put back in order. With equal positions the second symbol goes to the lower
        // side.
        double delta = Desired_[k] - dj;
        if (circular) delta = NormRange(delta, -span / 2, span / 2);
        double a, b;
        // The pair ends exactly the minimum apart, about the point half way
        // between them, each on the side where it belongs.
        if (delta > 0) {
          // With results 10 and 12 and a minimum of 6, dist is 2, a becomes 10 + 1 - 3 = 8 and b
          // becomes 14.
          a = rj + dist / 2 - MinDistance / 2;
          b = a + MinDistance;
        } else {
          a = rj - dist / 2 + MinDistance / 2;
          b = a - MinDistance;
        }
        if (circular) {
          a = NormRange(a, low, high);
          b = NormRange(b, low, high);
        } else {
          a = std::clamp(a, std::min(low, high), std::max(low, high));
          b = std::clamp(b, std::min(low, high), std::max(low, high));
        }
        Result_[j] = rj = a;
        Result_[k] = b;
      }
    }
    if (!moved) return false;
  }
  return true;
}

void CAusgleich::Spread()
{
  std::fill(Active_.begin(), Active_.end(), true);
  Result_ = Desired_;
  if (Circular) {
    SpreadSymbols(true, Lower, Upper);
    return;
  }
  const bool gaveUp = SpreadSymbols(false, Lower + HalfMargin, Upper - HalfMargin);
  if (!gaveUp && HalfMargin > ThirdMargin) SpreadSymbols(false, Lower + ThirdMargin, Upper - ThirdMargin);
}

CAusgleichItem::CAusgleichItem(uint8_t pointIndex, uint8_t retrograde, double latitude, double longitude)
    : PointIndex(pointIndex),
      Angle(Norm360(longitude)),
      SpreadAngle(latitude),
      Longitude(Norm360(longitude)),
      Retrograde(retrograde)
{
}
