#pragma once
// The element table of a horoscope: how its points, each weighted with a
// score, spread over the elements, qualities, signs, houses and quadrants,
// as markup rows of five tables. Built without widgets; the details window
// lays the rows out and draws them.
//
// Tables: 1 points over the signs, 2 over the houses, 3 the seasons and
// quadrant crosses, 4 the element bars, 5 the quality bars. Scores and
// switches come from the element weights of the display settings.

#include "core/display_settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class THorBasis;

// One element, quality or quadrant: its points and their summed score. In a
// cross the third value is the half-sum instead of the bar.
struct TElemRecord {
  int Count = 0;
  int Score = 0;
  int Bar = 0;
  std::vector<int> Points;  // positions, in position order
};

// Traditional sign rulers (point codes) of the signs 1..12, index 0 unused.
inline constexpr std::array<int, 13> kElemSignRulers = {0, 5, 4, 3, 2, 1, 3, 4, 5, 6, 7, 7, 6};

class TElem {
public:
  // Reads the switches and scores of the settings object; must be called
  // before any row is asked for.
  void Prepare(THorBasis& h);
  // The same with the given weights and planet table (codes by position).
  void Prepare(THorBasis& h, const TElementWeights& weights, const std::array<PointCode, 40>& table);

  int GetRowCount(int table) const;
  // column 2 signs (table 1), 1 houses (table 2); rows 1..12.
  std::string GetDistributionRow(int column, int row);
  std::string GetCrossRow(int row);
  std::string GetElementRow(int row);
  std::string GetQualityRow(int row);

  // Variants 1, 3, 5 count by sign, 2, 4, 6 by house; 5 and 6 always take
  // the axes.
  bool CountsPoint(int variant, int position) const;
  // column 1 houses, 2 signs.
  void ComputeRulerBonus(int column);
  void ComputeDistribution(int variant);
  // 1 seasons cross by sign, 2 quadrant cross by house.
  void ComputeCross(int cross);

  const std::array<TElemRecord, 4>& Elements() const { return Elements_; }
  const std::array<TElemRecord, 3>& Qualities() const { return Qualities_; }
  int RulerBonus(int code) const { return code >= 1 && code <= 10 ? Bonus_[static_cast<size_t>(code)] : 0; }
  int Sign(int position) const { return Signs_[static_cast<size_t>(position)]; }
  int House(int position) const { return Houses_[static_cast<size_t>(position)]; }
  // 1 AC's sign, 2 sign on the cusp of the Sun's house, 3 the Sun's sign, 4 MC's sign.
  int ExtraSign(int k) const { return Extra_[static_cast<size_t>(k)]; }
  bool CuspsKnown() const { return Cusps_; }
  int MaxElementBar() const { return MaxElementBar_; }
  int MaxQualityBar() const { return MaxQualityBar_; }
  // The score of a position in column 1 (houses) or 2 (signs).
  int Score(int column, int position) const;

private:
  int Code(int position) const { return position >= 1 && position < 40 ? Table_[static_cast<size_t>(position)] : 0; }
  int PlaceOf(int variant, int position) const;
  int ExtraScore(int k, int column) const;
  int ShareOf(int sign, int column) const;
  std::string Block(int quadrant, int line) const;
  std::string ElementRowText(int column, int element) const;
  std::string PlaceLabel(int column, int place) const;
  std::string PointList(int column, int place) const;
  int PlaceScore(int column, int place) const;
  std::string CrossPart(int cross, int row);
  std::string BarPart(int variant, int row, bool quality, bool house);
  void ComputeMaxima();

  TElementWeights W_;
  std::array<PointCode, 40> Table_{};
  std::array<bool, 6> Shown_{};
  std::array<int, 6> Rows_{};
  std::array<TElemRecord, 4> Elements_;
  std::array<TElemRecord, 3> Qualities_;
  int MaxElementCount_ = 0, MaxElementScore_ = 0, MaxElementBar_ = 0;
  int MaxQualityCount_ = 0, MaxQualityScore_ = 0, MaxQualityBar_ = 0;
  std::array<int, 40> Signs_{};
  std::array<int, 40> Houses_{};
  // Positions whose point the horoscope cannot give (a moment beyond the
  // ephemeris files): they are counted nowhere.
  std::array<bool, 40> Absent_{};
  std::array<int, 5> Extra_{};
  std::array<int, 11> Bonus_{};
  bool Helio_ = false, Axes_ = false, Cusps_ = false;
};
