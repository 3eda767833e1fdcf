/*
 * Interpolates the 80-day tables of Jupiter to Pluto and of Chiron to a position with daily rates.
 * ReadOuterPlanets finds the grid date at or before the moment, loads six records around it
 * through ReadRecord and FilePosit, and passes each co-ordinate to EverettInterpolate. Open files
 * and decoded windows are kept in one shared state, so further calls within the same 80 days read
 * nothing. A new path resolver discards that state. File failures leave as exceptions; -1 means an
 * unserved code.
 */
#include "calc/astro/ephemeris_files.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "calc/astro/minor_bodies.h"
#include "core/log.h"
#include "core/texts.h"

namespace {

EphemerisPathResolver& Resolver() {
  static EphemerisPathResolver resolver;
  return resolver;
}

// The first two paths are prefixes that EphemerisBlockName completes with a block number; the
// asteroid path is already a full file name.
std::string ShippedPath(int fileId) {
  const std::string folder = std::string(DALVOS_RESOURCE_DIR) + "/ephemeris/";
  switch (fileId) {
    case kLrzFileId: return folder + "LRZ5_";
    case kChironFileId: return folder + "CHI_";
    case kAsteroidFileId: return folder + "asteroid.dtx";
    default: return "";
  }
}

// Julian day 2433282.0 (1949 December 31.5) is day 0 of the ephemeris day number.
constexpr double kEphemerisEpoch = 2433282.0;
constexpr double kGridStep = 80.0;
constexpr double kEmptyKey = 1.6e38;
constexpr int kWindow = 6;
constexpr int kOuterBodies = 5;  // Jupiter, Saturn, Uranus, Neptune, Pluto

// recordSize is 12 bytes per stored body: 60 for five, 12 for one. The N of ReadRecord must agree
// with it, and the raw buffer there must be able to hold it.
struct BlockKind {
  int fileId;
  int missingText;
  int seekText;
  long recordSize;
};
constexpr BlockKind kLrzKind{kLrzFileId, 375, 376, 60};
constexpr BlockKind kChiKind{kChironFileId, 377, 378, 12};

// Longitude, distance and z of one body in one record.
using BodyRecord = std::array<double, 3>;

struct OuterState {
  EphemerisBlockFile lrzFile;
  EphemerisBlockFile chiFile;
  double lrzKey = kEmptyKey;
  double chiKey = kEmptyKey;
  std::array<std::array<BodyRecord, kOuterBodies>, kWindow> lrzWindow{};
  std::array<BodyRecord, kWindow> chiWindow{};
};

OuterState& State() {
  static OuterState state;
  return state;
}

[[noreturn]] void Raise(const std::string& message) {
  LogMsg(1, message);
  throw EEphemerisError(message);
}

[[noreturn]] void RaiseSeekError(const BlockKind& kind, const std::string& name, long offset) {
  // The text carries a tab before the offset.
  Raise(EphemerisFileError(kind.seekText, name) + "\t" + std::to_string(offset));
}

int FilePosit(const BlockKind& kind, EphemerisBlockFile& file, double julianDay) {
  // Dates beyond a few million years cannot name a block.
  if (!std::isfinite(julianDay) || std::fabs(julianDay) > 1e9) {
    RaiseSeekError(kind, EphemerisDataFilePath(kind.fileId), -1);
  }
  const auto day = static_cast<std::int64_t>(std::floor(julianDay));
  // Division rounds toward zero, so negative days need the correction below to keep the remainder
  // from going negative. Day -80 gives block -1, remainder 99920 and record 1249, the last of a
  // block. Day 2433280 gives block 24, remainder 33280 and record 416, at byte 24960 with 60-byte
  // records.
  std::int64_t block = day / 100000;
  if (day < 0 && day % 100000 != 0) --block;
  const long offset = static_cast<long>((day - block * 100000) / 80) * kind.recordSize;

  // A failed open leaves the handle null, so the next call tries again. Close comes before the new
  // name is set because it logs the old one.
  if (file.handle == nullptr || block != file.block) {
    file.Close();
    file.name = EphemerisBlockName(EphemerisDataFilePath(kind.fileId), static_cast<int>(block));
    file.handle = std::fopen(file.name.c_str(), "rb");
    if (file.handle == nullptr) Raise(EphemerisFileError(kind.missingText, file.name));
    LogFileOp(1, {reinterpret_cast<intptr_t>(file.handle), file.name}, 1, 0);
    // Unbuffered: the window of six decoded records is the reader's buffer,
    // and every read sees the file as it is now.
    std::setvbuf(file.handle, nullptr, _IONBF, 0);
    file.block = static_cast<int>(block);
  }
  if (std::fseek(file.handle, offset, SEEK_SET) != 0) {
    RaiseSeekError(kind, file.name, offset);
  }
  return 0;
}

std::int32_t BigEndianInt32(const unsigned char* p) {
  // Bytes are widened to unsigned before shifting, so a high top byte cannot overflow a signed int
  // and the result does not depend on the machine's byte order.
  const std::uint32_t u = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                          (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
  return static_cast<std::int32_t>(u);
}

// Reads the record at the grid date and decodes its bodies. A record
// without a position (distance not positive, as in the records before the
// first tabulated day of Chiron) is refused like a failed positioning.
template <std::size_t N>
void ReadRecord(const BlockKind& kind, EphemerisBlockFile& file, double gridDate,
                std::array<BodyRecord, N>& out) {
  FilePosit(kind, file, gridDate);
  const long offset = std::ftell(file.handle);
  unsigned char raw[60];
  if (std::fread(raw, 1, static_cast<std::size_t>(kind.recordSize), file.handle) !=
      static_cast<std::size_t>(kind.recordSize)) {
    const std::string message = "Lesen über Dateiende hinaus: " + file.name + "\t" + std::to_string(offset);
    LogMsg(1, message);
    throw EInOutError(message);
  }
  for (std::size_t b = 0; b < N; ++b) {
    const unsigned char* p = raw + 12 * b;
    const std::int32_t distance = BigEndianInt32(p + 4);
    // One body without a position rejects the whole record, and with it the window for all five
    // planets.
    if (distance <= 0) RaiseSeekError(kind, file.name, offset);
    out[b] = {BigEndianInt32(p) / 3600000.0, distance / 10000000.0, BigEndianInt32(p + 8) / 10000000.0};
  }
}

}  // namespace

EphemerisBlockFile::~EphemerisBlockFile() { Close(); }

void EphemerisBlockFile::Close() {
  if (handle != nullptr) {
    LogFileOp(1, {reinterpret_cast<intptr_t>(handle), name}, 3, 0);
    std::fclose(handle);
  }
  handle = nullptr;
  block = -10000;
}

// Both steps are needed: FilePosit keeps an open file while the block stays the same, and an
// unchanged grid date would still be answered from the old window.
void SetEphemerisPathResolver(EphemerisPathResolver resolver) {
  Resolver() = std::move(resolver);
  OuterState& s = State();
  s.lrzFile.Close();
  s.chiFile.Close();
  s.lrzKey = kEmptyKey;
  s.chiKey = kEmptyKey;
  ForgetAsteroidWindow();
}

std::string EphemerisDataFilePath(int fileId) {
  const EphemerisPathResolver& resolver = Resolver();
  return resolver ? resolver(fileId) : ShippedPath(fileId);
}

std::string EphemerisBlockName(const std::string& prefix, int block) {
  return block >= 0 ? prefix + std::to_string(block) : prefix + "M" + std::to_string(-block);
}

int lrz_file_posit(EphemerisBlockFile& file, double julianDay) {
  return FilePosit(kLrzKind, file, julianDay);
}

int chi_file_posit(EphemerisBlockFile& file, double julianDay) {
  return FilePosit(kChiKind, file, julianDay);
}

// The moment lies between f[2] and f[3], at fraction p. The difference terms vanish at p = 0 and p
// = 1, so tabulated values are reproduced there. The derivative is per grid step, not per day.
void EverettInterpolate(int order, const std::array<double, 6>& f, double p, double& value,
                        double& derivative) {
  auto fold = [](double x) {
    if (x > 180.0) return x - 360.0;
    if (x < -180.0) return x + 360.0;
    return x;
  };
  std::array<double, 5> d{};
  for (int k = 0; k < 5; ++k) d[k] = fold(f[k + 1] - f[k]);

  // Keeps a longitude from running backwards through the circle: 359 and 1 become -1 and 1, so the
  // middle is near 0 and not 180. The result can therefore fall outside 0 to 360, and the caller
  // must fold it.
  double f0 = f[2];
  const double f1 = f[3];
  if (f1 - f0 > 180.0) {
    f0 += 360.0;
  } else if (f1 - f0 < -180.0) {
    f0 -= 360.0;
  }
  const double q = 1.0 - p;
  const double s0 = d[2] - d[1];
  const double s1 = d[3] - d[2];
  auto e2 = [](double x) { return x * (x + 1.0) * (x - 1.0) / 6.0; };
  value = q * f0 + p * f1 + e2(q) * s0 + e2(p) * s1;
  derivative = d[2] + s1 * (3.0 * p * p - 1.0) / 6.0 - s0 * (3.0 * q * q - 1.0) / 6.0;
  if (order == 5) {
    const double u0 = s1 - 2.0 * s0 + (d[1] - d[0]);
    const double u1 = (d[4] - d[3]) - 2.0 * s1 + s0;
    auto e4 = [&](double x) { return e2(x) * (x + 2.0) * (x - 2.0) / 20.0; };
    value += e4(p) * u1 + e4(q) * u0;
    const double p2 = p * p;
    const double q2 = q * q;
    derivative += u1 * (5.0 * p2 * p2 - 15.0 * p2 + 4.0) / 120.0 -
                  u0 * (5.0 * q2 * q2 - 15.0 * q2 + 4.0) / 120.0;
  }
}

int ReadOuterPlanets(int code, double t, double& longitude, double& distance, double& z,
                     double& longitudeRate, double& distanceRate, double& zRate) {
  const bool chiron = code == 19;
  if (!chiron && (code < 6 || code > 10)) return -1;

  const double jd = t + kEphemerisEpoch;
  // Grid dates are multiples of 80 plus 0.5. Julian day 2433282.0 gives 2433280.5 and p = 0.01875.
  // The window spans grid - 160 to grid + 240 days, which puts the grid date at index 2.
  const double grid = std::floor((jd - 0.5) / kGridStep) * kGridStep + 0.5;
  const double p = (jd - grid) / kGridStep;

  OuterState& s = State();
  std::array<BodyRecord, kWindow> series{};
  if (chiron) {
    if (grid != s.chiKey) {
      s.chiKey = kEmptyKey;  // stays empty if a read below fails
      for (int i = 0; i < kWindow; ++i) {
        std::array<BodyRecord, 1> rec{};
        ReadRecord(kChiKind, s.chiFile, grid + kGridStep * i - 2 * kGridStep, rec);
        s.chiWindow[i] = rec[0];
      }
      s.chiKey = grid;
    }
    series = s.chiWindow;
  } else {
    // The window holds all five planets, so asking for another one at the same moment needs no
    // reading.
    if (grid != s.lrzKey) {
      s.lrzKey = kEmptyKey;
      for (int i = 0; i < kWindow; ++i) {
        ReadRecord(kLrzKind, s.lrzFile, grid + kGridStep * i - 2 * kGridStep, s.lrzWindow[i]);
      }
      s.lrzKey = grid;
    }
    for (int i = 0; i < kWindow; ++i) series[i] = s.lrzWindow[i][code - 6];
  }

  // Jupiter and Saturn move fast enough to need the fourth differences.
  const int order = (code == 6 || code == 7) ? 5 : 3;
  double* values[3] = {&longitude, &distance, &z};
  double* rates[3] = {&longitudeRate, &distanceRate, &zRate};
  for (int c = 0; c < 3; ++c) {
    std::array<double, 6> f{};
    for (int i = 0; i < kWindow; ++i) f[i] = series[i][c];
    double derivative = 0.0;
    // Results are written only once the window is complete, so a failed read leaves the caller's
    // variables untouched.
    EverettInterpolate(order, f, p, *values[c], derivative);
    *rates[c] = derivative / kGridStep;
  }
  return 0;
}
