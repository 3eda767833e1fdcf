#pragma once
// The lines of the pair window as markup text, built without widgets: the
// cross aspects of horoscopes A and B as a list or a grid, and their cross
// half-sums or sums on a dial.

#include "details/detail_lines.h"

#include <string>

class THorBasis;

// Caption and the two short headers of a pair.
struct TPairTitles {
  std::string Caption;
  std::string HeaderA = "1", HeaderB = "2";
  bool MovingA = false, MovingB = false;
};
// memoryA and memoryB are the pair memories of the hand-over object (or none).
TPairTitles PairTitles(THorBasis& a, THorBasis& b, THorBasis* memoryA, THorBasis* memoryB);
// Whether the horoscope moves against a radix (application words make sense).
bool IsMovingKind(const THorBasis& h);

struct TPairAspectOptions {
  bool OppositeAxis = false;  // "GegenAchse"
  bool WithOrbs = true;       // "IstOrben"
  bool Positions = true;      // grid only
  bool OrbTable = false;      // grid only: "Orben"
};

// The list: one line per aspect of a point of A to a point of B, an empty
// line between A's points; every line ends in a tab.
TLines BuildPairAspectListLines(THorBasis& a, THorBasis& b, const TPairTitles& t, const TPairAspectOptions& o);

// The grid lines before measuring; columns is the number of B's points.
TLines BuildPairAspectGridLines(THorBasis& a, THorBasis& b, const TPairTitles& t, const TPairAspectOptions& o,
                                int& columns);
// The line that measures the widest cell of a grid column.
std::string PairGridMeasureLine(const TPairAspectOptions& o, int columns);

// The dial position of a pair: half-sum (mode 1) or sum (mode 3) of two
// longitudes on the dial of divisor d.
double PairDialPosition(double a, double b, double d, int mode);
// mode 1 half-sums, 3 sums; sorted by degree or by point; d the divisor.
TLines BuildPairHalfSumLines(THorBasis& a, THorBasis& b, const TPairTitles& t, int mode, bool byDegree, double d);
