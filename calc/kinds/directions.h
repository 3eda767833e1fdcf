#pragma once
// Directions keep the birth chart and move its points by an arc that grows
// with the time since birth. The uniform kinds (degree, solar-arc and
// lunar-arc direction) move every point, axis and cusp by one arc; the
// primary directions move each point by an arc of a time key, under its own
// pole (kind 7) or in the sense of a house system (kinds 33 to 36). Every
// point is computed for the birth and then moved.

#include <cstdint>
#include <memory>

#include "calc/astro/mundane_directions.h"
#include "calc/kinds/derived.h"

class CPlanBasis;

class THorGradDirBasis : public THorErgBasis {
 public:
  explicit THorGradDirBasis(int kind);

  // The birth time: all points are computed for the birth.
  CEphTime& GetCalcTime() override { return GetBirthTime(); }
  // direction x rate / 365.25, the same for every point.
  double GetDailyRate(int listPosition) override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  void ComputeAll(int houseArgument, bool restrict) override;
  void ComputePoint(CPlanBasis& point) override;

  // A radix longitude moved by the arc of the last computation.
  double DirectLongitude(double longitude) const;
  double GetArc() const { return arc_; }
  double GetRate() const { return rate_; }

 protected:
  // Computes every point for the birth and moves points, axes and cusps by
  // the arc, which the kind has set before.
  void ComputeDirected(int houseArgument, bool restrict);
  // Years of life, signed by the direction.
  double DirectedYears();

  double arc_ = 0.0;
  double rate_ = 1.0;
  // Set while the pass of the base class runs: the houses then hold the
  // birth's axes and cusps, not yet moved.
  bool inPass_ = false;
};

// Kind 9: a configurable rate in degrees per year.
class THorGradDir : public THorGradDirBasis {
 public:
  explicit THorGradDir(int kind = 9);

  // The record keeps the rate times 10 in a signed three-byte angle code, so
  // only rates from -18 up to (not including) 18 degrees per year can be
  // stored. SetRate refuses any other value (and anything not finite) with
  // false and leaves the rate unchanged.
  bool SetRate(double degreesPerYear);
  static bool RateFitsRecord(double degreesPerYear);

  std::string GetKindTitle(int width) const override;
  void Clear() override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void ComputeAll(int houseArgument, bool restrict) override;
  void TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) override;
  void TakeOverChoices(const THorErgBasis& other) override;

 protected:
  void ReadAafKindValues(TChunkHead& head) override;
  void WriteAafKindValues(TChunkHead& head) override;
  // A rate from the settings, a planet set or an AAF record: a negative
  // value turns the direction (settings and planet sets only), 0 and values
  // the record cannot hold give 1.0.
  void TakeRateSetting(double value, bool signTurnsDirection);
};

// Kind 5: key 1 the Sun's progress in the secondary progression, key 2 the
// Sun's daily motion at the birth per year.
class THorSonnenbogen : public THorGradDirBasis {
 public:
  explicit THorSonnenbogen(int kind = 5);
  void Clear() override;
  void ComputeAll(int houseArgument, bool restrict) override;
  void TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) override;
};

// Kind 11: the same with the Moon.
class THorMondbogen : public THorGradDirBasis {
 public:
  explicit THorMondbogen(int kind = 11);
  void Clear() override;
  void ComputeAll(int houseArgument, bool restrict) override;
  void TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) override;
};

class THorPrimaerBasis : public THorErgBasis {
 public:
  explicit THorPrimaerBasis(int kind);

  CEphTime& GetCalcTime() override { return GetBirthTime(); }
  // direction x (0.985647222 for key 1, 1.0 otherwise) / 365.25.
  double GetDailyRate(int listPosition) override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  void ComputeAll(int houseArgument, bool restrict) override;
  void ComputePoint(CPlanBasis& point) override;
  void TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) override;

  // The directed longitude of a point (its present longitude and latitude),
  // or, without a point, of axis 12 (AC) or 13 (MC), or of cusp 1 to 6 of
  // the house object. The base answers 0.
  virtual double DirectedLongitude(CPlanBasis* point, int axisCode, int cusp);
  double GetArc() const { return arc_; }
  // Degrees of arc per year of life for a key.
  static double KeyRate(std::uint32_t key);

 protected:
  // The vertex (code 27) or the codescendent (28) of the directed meridian;
  // a vertex that does not exist marks the point as not available.
  double DirectedMeridianPoint(CPlanBasis& point, double directedRamc);
  // The rule of a house system: every point, axis and cusp goes to the
  // ecliptic degree at its own position in the system's sense (its latitude
  // counts; axes and cusps have none), the MC (and IC) by the arc in right
  // ascension, the vertex and the codescendent with the directed meridian.
  double DirectedInSystem(TMundaneMeasure measure, CPlanBasis* point, int axisCode, int cusp);

  double arc_ = 0.0;
  bool inPass_ = false;
};

// Kind 7: primary direction under each body's own pole.
class THorPrimaer : public THorPrimaerBasis {
 public:
  explicit THorPrimaer(int kind = 7);
  double DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) override;
};

// Kind 33: each point stays on its circle of position (the great circle
// through the north and south points of the horizon).
class THorPrimaerRegiomontan : public THorPrimaerBasis {
 public:
  explicit THorPrimaerRegiomontan(int kind = 33);
  double DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) override;
};

// Kind 34: each point keeps its share of its diurnal or nocturnal semi-arc.
class THorPrimaerPlacidus : public THorPrimaerBasis {
 public:
  explicit THorPrimaerPlacidus(int kind = 34);
  double DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) override;
};

// Kind 35: the circles of position as kind 33; the Campanus cusps lie on
// such circles too, so they differ from kind 33 only where the houses do.
class THorPrimaerCampanus : public THorPrimaerBasis {
 public:
  explicit THorPrimaerCampanus(int kind = 35);
  double DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) override;
};

// Kind 36: each point keeps its hour circle, a direction in right ascension.
class THorPrimaerAlcabitius : public THorPrimaerBasis {
 public:
  explicit THorPrimaerAlcabitius(int kind = 36);
  double DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) override;
};
