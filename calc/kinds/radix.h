#pragma once
// The kinds that stand on their own data instead of on a birth chart: the
// radix (and the heliocentric radix), the place horoscope computed from a
// geographic reference file, and the TSH chart of the moment a planet
// reaches a whole degree.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "calc/horoscope.h"

// The birth chart, kind 0. Built for kind 27 it is a heliocentric radix: it
// stores kind 0, starts with the place unknown and switches heliocentric
// mode on whenever it is set to now or shown.
class THorRadix : public THorBasis {
 public:
  explicit THorRadix(int kind);
  void Clear() override;
};

// The place horoscope, kind 26: a chart without a moment whose points come
// from a geographic reference file (geo_points.h). Its own time is a fixed
// 1.1.1900 GMT; it knows its place only.
class THorOrt : public THorBasis {
 public:
  explicit THorOrt(int kind);

  void TakeOverBase(THorBasis0& source) override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void InitFromAaf(TChunkHead& head) override;
  void StoreToAaf(std::unique_ptr<TChunkHead>& chunk) override;
  double GetRamc() override;
  double GetObliquity() override;
  void ComputeAll(int houseArgument, bool restrict) override;

  // The reference file: its name without folder and extension.
  std::string GeoName;

 private:
  void SetPlaceFlags();
};

// Sets the longitudes of list positions 0 to 39 of a place horoscope from
// its reference file; a point without an entry, or without a bearing from
// the horoscope's place, is not available. A missing or unreadable file
// leaves every point unavailable.
void GeoCalcPositions(THorOrt& horoscope);

// The outcome of the last search of a TSH chart.
enum class TTshSearch : std::uint8_t {
  None,      // no search ran since the chart was cleared
  Found,     // the own time is the moment the planet stands on the degree
  NotFound,  // no moment found: the own time is back where the search began
  Station,   // the planet stands still (no daily motion): no next degree
};

// Longitude and daily motion of a body at a Julian day (UT); false when they
// cannot be computed.
using TPlanetMotion = std::function<bool(double julianDay, double& longitude, double& speed)>;

// The whole degree a TSH degree search aims at: the degree itself for 0 to
// 359; for -1 the next whole degree in the direction of motion.
int TshSearchTarget(int degree, double longitude, double speed);

// From a moment at which the body stands on a whole degree, Newton steps to
// the moment it reaches the next whole degree in its direction of motion
// (one further when it turns on the way). At most 31 steps; a body without
// motion, or a step that cannot be computed, is a station. The Julian day is
// moved only when the degree was found.
TTshSearch SearchNextWholeDegree(const TPlanetMotion& motion, double& julianDay);

// TSH, kind 29: the chart of the moment at which a planet reaches a whole
// degree, and the series of the moments of the following whole degrees.
class THorTSH : public THorBasis {
 public:
  explicit THorTSH(int kind);

  CEphTime& GetCalcTime() override;
  std::string GetKindTitle(int width) const override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  bool StepNext() override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void InitFromAaf(TChunkHead& head) override;
  void StoreToAaf(std::unique_ptr<TChunkHead>& chunk) override;

  // Move the own time to the moment the planet stands on degree 0..359, or
  // (-1) on the next whole degree in its direction of motion. True when found.
  bool FindDegreeByFormula(int degree);
  // Move the own time on to the next whole degree of the series. True when found.
  bool FindNextWholeDegree();
  void UpdateSurname();

  // The outcome of the last search; anything but Found means the own time
  // is not a TSH moment and must not be shown as one.
  TTshSearch SearchResult() const { return search_; }

  // Point code 1 to 11 (Sun to Pluto, mean node).
  std::uint8_t TshPlanet = 1;
  // -3 nothing pending, -1 the next whole degree, 0..359 that degree; a
  // pending search runs when the calculation time is next asked for.
  std::int32_t TshDegree = -3;

 private:
  TTshSearch search_ = TTshSearch::None;
};
