#pragma once
// Keeping chart symbols apart. CAusgleich takes the desired positions of
// symbols on a circle (degrees) or a line and moves those that lie closer than
// a minimum distance until every pair keeps it, each pair moving
// symmetrically and as little as the rule allows. CAusgleichItem is the record
// of one drawn point symbol of a planet ring, which the ring painter fills and
// the symbol's hit object keeps a copy of.

#include <cstdint>
#include <vector>

class CAusgleich {
public:
  explicit CAusgleich(int count);

  // Set directly after construction.
  double MinDistance = 0;
  // Margins from the ends of a line: the first attempt keeps the half
  // margin, a second one the third margin.
  double HalfMargin = 0;
  double ThirdMargin = 0;
  double Lower = 0;
  double Upper = 360;
  bool Circular = true;

  int Count() const { return static_cast<int>(Desired_.size()); }
  void SetDesired(int index, double value);
  double GetResult(int index) const;

  // All results from the desired positions.
  void Spread();
  // One spreading in [low, high) (circular) or [low, high] (clamped), from
  // the desired positions, in rounds over all pairs; true when it gave up
  // after 50 rounds that still moved something.
  bool SpreadSymbols(bool circular, double low, double high);

  static constexpr int kMaxRounds = 50;

private:
  std::vector<double> Desired_;
  std::vector<double> Result_;
  std::vector<bool> Active_;
};

// One drawn point symbol.
class CAusgleichItem {
public:
  CAusgleichItem() = default;
  // Angle and longitude take the longitude normalised to [0, 360); the spread
  // angle starts as the latitude.
  CAusgleichItem(uint8_t pointIndex, uint8_t retrograde, double latitude, double longitude);
  void Assign(const CAusgleichItem& source) { *this = source; }

  uint8_t PointIndex = 0;   // list position 0..39 in its horoscope
  double X = 0, Y = 0;      // centre of the symbol, logical units from the chart centre
  double Angle = 0;         // desired position, degrees
  double SpreadAngle = 0;   // where the symbol is drawn after spreading
  double Longitude = 0;
  uint8_t Retrograde = 0;   // the retrograde mark is drawn
};
