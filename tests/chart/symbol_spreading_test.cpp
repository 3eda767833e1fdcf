// Symbols kept apart on a circle or a line, and the record of a drawn symbol.
#include "chart/symbol_spreading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double CircleDistance(double a, double b)
{
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

}  // namespace

TEST(SymbolSpreading, PairsEndTheMinimumApartOnTheSideTheyBelong)
{
  struct Case {
    std::vector<double> Desired;
    double Minimum;
    std::vector<double> Expected;
  };
  const Case cases[] = {
      // Equal positions: the lower index moves up, the higher down.
      {{100, 100}, 10, {105, 95}},
      // Two degrees apart across 0: entry 1 belongs after entry 0.
      {{359, 1}, 10, {355, 5}},
      {{1, 359}, 10, {5, 355}},
      {{40, 44}, 10, {37, 47}},
      // No minimum, nothing moves.
      {{10, 10, 10.5}, 0, {10, 10, 10.5}},
      // Far enough apart already.
      {{0, 90, 180}, 10, {0, 90, 180}},
  };
  for (const Case& c : cases) {
    CAusgleich a(static_cast<int>(c.Desired.size()));
    a.MinDistance = c.Minimum;
    for (size_t i = 0; i < c.Desired.size(); ++i) a.SetDesired(static_cast<int>(i), c.Desired[i]);
    a.Spread();
    for (size_t i = 0; i < c.Expected.size(); ++i)
      EXPECT_NEAR(a.GetResult(static_cast<int>(i)), c.Expected[i], 1e-9) << c.Desired[0] << " entry " << i;
  }
}

TEST(SymbolSpreading, ClustersSettleWithEveryPairApart)
{
  const std::vector<double> desired = {10, 12, 14, 15, 355, 200, 203};
  CAusgleich a(static_cast<int>(desired.size()));
  a.MinDistance = 6;
  for (size_t i = 0; i < desired.size(); ++i) a.SetDesired(static_cast<int>(i), desired[i]);
  EXPECT_FALSE(a.SpreadSymbols(true, 0, 360));
  for (int i = 0; i < a.Count(); ++i) {
    EXPECT_GE(a.GetResult(i), 0);
    EXPECT_LT(a.GetResult(i), 360);
    for (int k = i + 1; k < a.Count(); ++k)
      EXPECT_GE(CircleDistance(a.GetResult(i), a.GetResult(k)), 6 - 1e-9) << i << " " << k;
  }
}

TEST(SymbolSpreading, MoreThanTheCircleHoldsGivesUpAfterFiftyRounds)
{
  CAusgleich a(40);
  a.MinDistance = 10;  // 40 symbols need 400 degrees
  for (int i = 0; i < 40; ++i) a.SetDesired(i, 100 + i * 0.5);
  EXPECT_TRUE(a.SpreadSymbols(true, 0, 360));
  a.Spread();  // ends as well, with the last positions in range
  for (int i = 0; i < 40; ++i) {
    EXPECT_GE(a.GetResult(i), 0);
    EXPECT_LT(a.GetResult(i), 360);
  }
}

TEST(SymbolSpreading, OnALineMovedEntriesAreHeldInsideTheMargin)
{
  CAusgleich a(3);
  a.Circular = false;
  a.Lower = 0;
  a.Upper = 100;
  a.MinDistance = 10;
  a.HalfMargin = 8;
  a.ThirdMargin = 3;
  a.SetDesired(0, 1);
  a.SetDesired(1, 2);
  a.SetDesired(2, 99);
  a.Spread();
  // The pair pushed against the lower end stays at the margin and its
  // partner moves up to the minimum distance. The first attempt (margin 8)
  // settles, so the second, with the smaller margin, stands. An entry that
  // meets no other keeps its place.
  EXPECT_DOUBLE_EQ(a.GetResult(0), 3);
  EXPECT_NEAR(a.GetResult(1), 13, 1e-6);
  EXPECT_DOUBLE_EQ(a.GetResult(2), 99);
  // Indices outside are ignored and read 0.
  a.SetDesired(5, 50);
  EXPECT_EQ(a.GetResult(5), 0);
  EXPECT_EQ(a.GetResult(-1), 0);
}

TEST(SymbolSpreading, ItemNormalisesItsLongitude)
{
  const CAusgleichItem item(7, 1, -2.5, -10);
  EXPECT_EQ(item.PointIndex, 7);
  EXPECT_EQ(item.Retrograde, 1);
  EXPECT_DOUBLE_EQ(item.Angle, 350);
  EXPECT_DOUBLE_EQ(item.Longitude, 350);
  EXPECT_DOUBLE_EQ(item.SpreadAngle, -2.5);
  EXPECT_EQ(item.X, 0);
  CAusgleichItem copy;
  copy.Assign(CAusgleichItem(1, 0, 0, 725));
  EXPECT_NEAR(copy.Longitude, 5, 1e-9);
}
