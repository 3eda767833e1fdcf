#pragma once
// Heliocentric positions of Jupiter to Pluto and Chiron from the tabulated
// ephemeris files "LRZ5_<block>" and "CHI_<block>": one record every 80 days,
// interpolated with Everett's formula. Positions are geometric, in the mean
// ecliptic and equinox of date; dates are in ephemeris time.

#include <array>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>

#include "core/exceptions.h"

// Maps a data-file id (423 "LRZ5_", 424 "CHI_", 440 "asteroid.dtx") to its
// path, the way the data-file table does. Until the settings object installs
// its own, the shipped folder of the ephemeris files is used.
using EphemerisPathResolver = std::function<std::string(int fileId)>;

inline constexpr int kLrzFileId = 423;
inline constexpr int kChironFileId = 424;
inline constexpr int kAsteroidFileId = 440;

// Installs the resolver (an empty one restores the shipped folder) and
// forgets every open file and cached window, so that the next call reads
// from the new place.
void SetEphemerisPathResolver(EphemerisPathResolver resolver);
std::string EphemerisDataFilePath(int fileId);

// One open block file of a kind ("LRZ5_" or "CHI_").
struct EphemerisBlockFile {
  std::FILE* handle = nullptr;
  int block = -10000;  // -10000: none open
  std::string name;
  EphemerisBlockFile() = default;
  EphemerisBlockFile(const EphemerisBlockFile&) = delete;
  EphemerisBlockFile& operator=(const EphemerisBlockFile&) = delete;
  ~EphemerisBlockFile();
  void Close();
};

// Positions the file on the record of the grid date (a Julian day, ephemeris
// time), opening the file of that date's block first. Raises
// EEphemerisError (375/376 for "LRZ5_", 377/378 for "CHI_") on failure.
// Reading a record beyond the end of a short file raises EInOutError.
int lrz_file_posit(EphemerisBlockFile& file, double julianDay);
int chi_file_posit(EphemerisBlockFile& file, double julianDay);

// Heliocentric longitude (degrees, not folded), distance and z (AU), and
// their daily rates, of the codes 6 to 10 and 19 at the ephemeris day
// number t (days since JD 2433282.0, ephemeris time). -1 for other codes.
int ReadOuterPlanets(int code, double t, double& longitude, double& distance, double& z,
                     double& longitudeRate, double& distanceRate, double& zRate);

// Everett's interpolation between f[2] and f[3] of six values 1 grid step
// apart, to second (order 3) or fourth (order 5) differences. Differences
// are folded into [-180, 180] so that longitudes stay continuous across
// 0 Aries. The derivative is per grid step.
void EverettInterpolate(int order, const std::array<double, 6>& f, double p, double& value,
                        double& derivative);

// The file name of a block: the prefix, then the block number, or "M" and
// its magnitude for a negative block ("LRZ5_M1").
std::string EphemerisBlockName(const std::string& prefix, int block);
