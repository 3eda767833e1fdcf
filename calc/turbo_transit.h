#pragma once
// The fast transit chart of the time-line graph: a lean horoscope without a
// point list of its own use that keeps the longitude of every selected list
// position. At 0h UT it reads positions 1 to 11 (Sun to Pluto and the mean
// node) from the daily-position file of the decade; every other selected
// position, and all of them off 0h UT or where no file covers the day, is
// computed point by point. A change of place or time only marks the
// longitudes stale; they are loaded again when read.
//
// List positions 1 to 11 of the planet table always hold the codes 1 to 11,
// so list position k and record field k name the same point.

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "calc/astro/daily_positions.h"
#include "calc/horoscope_base.h"
#include "calc/points.h"

class THorTurboTransit : public THorBasis0 {
 public:
  static constexpr int kPositions = 40;

  // pattern: the daily-position file path with "%s" for the decade stem;
  // empty takes the data-file table's.
  explicit THorTurboTransit(std::string pattern = {});
  ~THorTurboTransit() override;

  double PlanetLongitude(int listPosition) override;
  void SetPlanetLongitude(int listPosition, double longitude) override;
  void RestrictPointSelection() override;
  CPlanBasis* PlanetObject(int listPosition) override;
  double GetPointValue(int code, int selector) override;
  bool RecomputePlanets(std::uint32_t changeWord) override;

  void LoadDayPositions();
  void ComputePointDirect(CPlanBasis& point);

  // For tests: how often the longitudes were loaded, and whether a file is open.
  int LoadCount() const { return loads_; }
  bool IsFileOpen() const { return file_.is_open(); }

 private:
  CPlanBasis* EnsurePoint(int listPosition);
  void CloseFile();
  // Loads the longitudes when a change arrived since the last load.
  void LoadIfPending();

  std::string pattern_;
  std::ifstream file_;
  TDailyRecord record_{};
  std::int32_t firstDay_ = 0;
  std::int32_t lastDay_ = -1;
  std::array<double, kPositions> longitudes_{};
  std::array<std::unique_ptr<CPlanBasis>, kPositions> points_;
  std::uint32_t pendingChanges_ = 0;
  bool upperSelected_ = false;
  int loads_ = 0;
};

// True when no position 13 to 39 of the planet table holds a copy code
// (97 to 135): those need the links this chart does not build.
bool TurboTransitPossible();
