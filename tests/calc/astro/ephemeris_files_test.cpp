/*
 * Tests the reader of the tabulated outer planets and Chiron, from block file names up to
 * interpolated positions and daily rates. Records lie 80 days apart in files of 100000 days each,
 * and a position needs six of them: two before the grid date, the grid date itself and three after
 * it. One fixture reads the shipped files and compares them with reference rows, while the other
 * redirects the reader to a private folder where files can be missing, cut or blanked. The
 * interpolation formula is also tested alone, on polynomials and on longitudes that cross zero.
 */
#include "calc/astro/ephemeris_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ReadOuterPlanets counts days from this Julian date, so Read subtracts it and the tests can keep
// to full Julian dates.
constexpr double kEpoch = 2433282.0;
const std::string kShipped = std::string(DALVOS_RESOURCE_DIR) + "/ephemeris/";

struct Row {
  int code;
  double jd;
  double longitude, distance, z;
};

// A line that does not parse is dropped, and a missing file gives an empty list. Callers therefore
// check the number of rows first, since a loop over no rows would pass without testing anything.
std::vector<Row> LoadRows(const std::string& file) {
  std::ifstream in(std::string(DALVOS_TEST_DATA) + "/" + file);
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Row r{};
    char comma = 0;
    s >> r.code >> comma >> r.jd >> comma >> r.longitude >> comma >> r.distance >> comma >> r.z;
    if (s) rows.push_back(r);
  }
  return rows;
}

struct Position {
  double longitude, distance, z, longitudeRate, distanceRate, zRate;
};

// Uses a non-fatal check because a function that returns a value cannot contain an ASSERT.
// Exceptions of the reader pass through to the caller, which ErrorOf relies on.
Position Read(int code, double jd) {
  Position p{};
  EXPECT_EQ(0, ReadOuterPlanets(code, jd - kEpoch, p.longitude, p.distance, p.z, p.longitudeRate,
                                p.distanceRate, p.zRate));
  return p;
}

double ArcsecondsApart(double a, double b) {
  // The remainder folds the difference into -180 to 180 degrees, so 359.9999 and 0.0001 come out
  // 0.72 arc seconds apart.
  return std::fabs(std::remainder(a - b, 360.0)) * 3600.0;
}

// Gives the message of an EEphemerisError, or an empty string when the read succeeds. Exceptions
// of unrelated types are not caught here.
std::string ErrorOf(int code, double jd) {
  try {
    Read(code, jd);
  } catch (const EEphemerisError& e) {
    return e.what();
  }
  return "";
}

// Points the reader at a private folder holding copies of some shipped files.
class EphemerisFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString() + "/";
    // The resolver returns a path prefix to which the reader adds the block number. It captures
    // this fixture, so TearDown must replace it before the object is destroyed.
    SetEphemerisPathResolver([this](int id) {
      switch (id) {
        case kLrzFileId: return folder_ + "LRZ5_";
        case kChironFileId: return folder_ + "CHI_";
        default: return std::string();
      }
    });
  }
  void TearDown() override { SetEphemerisPathResolver({}); }
  void Copy(const std::string& name) {
    std::filesystem::copy_file(kShipped + name, folder_ + name);
  }
  // Zeroes a file in place, so that a handle kept open reads the zeros too.
  void Blank(const std::string& name) {
    const auto size = std::filesystem::file_size(folder_ + name);
    // Opening for input as well as output keeps the file's length. With output alone it would be
    // cut to nothing first, and a later read would meet the end of the file instead of zeros.
    std::ofstream out(folder_ + name, std::ios::binary | std::ios::in | std::ios::out);
    out << std::string(size, '\0');
  }

  QTemporaryDir dir_;
  std::string folder_;
};

class ShippedFiles : public ::testing::Test {
 protected:
  // An empty resolver makes the reader use the shipped folder, whatever an earlier test had set.
  void SetUp() override { SetEphemerisPathResolver({}); }
};

TEST_F(ShippedFiles, ReadsTabulatedRecordsBackOnGridDates) {
  const std::vector<Row> rows = LoadRows("outer_planets_grid.csv");
  ASSERT_GT(rows.size(), 200u);
  int checked = 0;
  for (const Row& r : rows) {
    // Only records whose two neighbours on each side are shipped too.
    const bool chiron = r.code == 19;
    // The window reaches from 160 days before the row to 240 days after it, and all of it must lie
    // within the limits. For Chiron the earliest row that passes is JD 1967840.5.
    if (r.jd - 160 < (chiron ? 1967680.5 : 1900000.5) || r.jd + 240 > 2800000.0) continue;
    const Position p = Read(r.code, r.jd);
    SCOPED_TRACE("code " + std::to_string(r.code) + " JD " + std::to_string(r.jd));
    EXPECT_LT(ArcsecondsApart(p.longitude, r.longitude), 0.001);
    EXPECT_NEAR(p.distance, r.distance, 1e-7);
    EXPECT_NEAR(p.z, r.z, 1e-7);
    ++checked;
  }
  // Guards against the filter above skipping nearly every row and leaving the test without
  // substance.
  EXPECT_GT(checked, 150);
}

TEST_F(ShippedFiles, InterpolatesBetweenRecordsWithinAnArcsecond) {
  const std::vector<Row> rows = LoadRows("outer_planets_offgrid.csv");
  ASSERT_GT(rows.size(), 1000u);
  std::map<int, double> worst;
  std::map<int, double> worstDistance;
  for (const Row& r : rows) {
    const Position p = Read(r.code, r.jd);
    const double error = ArcsecondsApart(p.longitude, r.longitude);
    worst[r.code] = std::max(worst[r.code], error);
    worstDistance[r.code] = std::max(worstDistance[r.code], std::fabs(p.distance - r.distance));
    SCOPED_TRACE("code " + std::to_string(r.code) + " JD " + std::to_string(r.jd));
    EXPECT_LE(error, r.code == 19 ? 2.0 : 1.0);
    EXPECT_NEAR(p.distance, r.distance, 2e-5);
    EXPECT_NEAR(p.z, r.z, 2e-5);
  }
  for (const auto& [code, error] : worst) {
    // The largest errors go into the test report as properties, so the margin left under the
    // limits can be seen even when the test passes.
    RecordProperty("worst_arcsec_" + std::to_string(code), std::to_string(error));
    RecordProperty("worst_au_" + std::to_string(code), std::to_string(worstDistance[code]));
  }
}

TEST_F(ShippedFiles, DailyRatesMatchTheChangeOfPosition) {
  for (int code : {6, 7, 8, 9, 10, 19}) {
    // Two of these dates have a record between the moments half a day before and after: 2400000.5,
    // which is also the start of a block, and 2460000.7, just past the record at 2460000.5. There
    // the difference joins two separate windows.
    for (double jd : {2400000.5, 2415020.3, 2451545.0, 2451584.9, 2460000.7}) {
      const Position before = Read(code, jd - 0.5);
      const Position after = Read(code, jd + 0.5);
      const Position now = Read(code, jd);
      SCOPED_TRACE("code " + std::to_string(code) + " JD " + std::to_string(jd));
      EXPECT_NEAR(now.longitudeRate, std::remainder(after.longitude - before.longitude, 360.0), 2e-6);
      EXPECT_NEAR(now.distanceRate, after.distance - before.distance, 1e-7);
      EXPECT_NEAR(now.zRate, after.z - before.z, 1e-7);
    }
  }
}

TEST_F(ShippedFiles, LongitudeStaysContinuousAcrossZeroAries) {
  // Jupiter passes 0 Aries once in these three years. The unfolded value may
  // differ by 360 from one window to the next, never by anything else.
  double previous = Read(6, 2450500.0).longitude;
  int crossings = 0;
  for (double jd = 2450500.5; jd < 2451600.0; jd += 0.5) {
    const double lon = Read(6, jd).longitude;
    // Folding removes a change of 360 between windows. What remains is Jupiter's motion in half a
    // day, about 0.04 degrees, so a jump at a record would break the bounds below.
    const double step = std::remainder(lon - previous, 360.0);
    EXPECT_GT(step, 0.03) << "JD " << jd;
    EXPECT_LT(step, 0.05) << "JD " << jd;
    EXPECT_NEAR(0.0, std::remainder(lon - previous - step, 360.0), 1e-9) << "JD " << jd;
    // The double fmod brings negative longitudes into 0 to 360 too: -1 becomes 359. As Jupiter
    // only moves forward here, a smaller folded value means that it has passed zero.
    if (std::fmod(std::fmod(lon, 360.0) + 360.0, 360.0) < std::fmod(std::fmod(previous, 360.0) + 360.0, 360.0)) {
      ++crossings;
    }
    previous = lon;
  }
  EXPECT_EQ(1, crossings);
}

TEST_F(ShippedFiles, RefusesCodesOtherThanOuterPlanetsAndChiron) {
  double v[6] = {};
  for (int code : {0, 1, 5, 11, 18, 20, 25}) {
    EXPECT_EQ(-1, ReadOuterPlanets(code, 0.0, v[0], v[1], v[2], v[3], v[4], v[5])) << code;
  }
}

// JD 1967000.5 lies 67000 days into block 19, so its grid record is 837 and the window starts two
// earlier, at 835. With 12 bytes a record that gives the offset 10020 in the message.
TEST_F(ShippedFiles, RefusesChironBeforeItsFirstTabulatedDay) {
  // The window's first record, number 835 of the block, holds no position.
  EXPECT_EQ("chi_file_posit: fseek error " + kShipped + "CHI_19\t10020", ErrorOf(19, 1967000.5));
  // Here the grid record is 850 and the window starts at 848, where positions are already
  // tabulated.
  EXPECT_EQ("", ErrorOf(19, 1968000.5));
}

TEST(EphemerisBlockName, NamesNegativeBlocksWithM) {
  const struct {
    int block;
    const char* name;
  } cases[] = {{24, "LRZ5_24"}, {0, "LRZ5_0"}, {-1, "LRZ5_M1"}, {-12, "LRZ5_M12"}};
  for (const auto& c : cases) EXPECT_EQ(c.name, EphemerisBlockName("LRZ5_", c.block));
}

// The folder is empty, so each call fails and its message names the file that was chosen. The
// block is the date divided by 100000 and rounded down, not towards zero: -0.5 belongs to block
// -1.
TEST_F(EphemerisFolder, OpensTheBlockOfTheGridDate) {
  const struct {
    double jd;
    const char* file;
  } cases[] = {{2400000.5, "LRZ5_24"}, {2399999.5, "LRZ5_23"}, {0.5, "LRZ5_0"},
               {-0.5, "LRZ5_M1"},      {-100000.0, "LRZ5_M1"}, {-100000.5, "LRZ5_M2"}};
  for (const auto& c : cases) {
    EphemerisBlockFile file;
    try {
      lrz_file_posit(file, c.jd);
      ADD_FAILURE() << "no error for " << c.file;
    } catch (const EEphemerisError& e) {
      EXPECT_EQ("lrz_file_posit: file " + folder_ + c.file + " does not exist", std::string(e.what()));
    }
  }
}

TEST_F(EphemerisFolder, WindowAtTheBlockBoundaryReadsBothFiles) {
  Copy("LRZ5_24");
  // Records 80 and 160 days before 2.4 million lie in block 23.
  EXPECT_EQ("lrz_file_posit: file " + folder_ + "LRZ5_23 does not exist", ErrorOf(7, 2400050.0));
  Copy("LRZ5_23");
  // The same date succeeds once the file is there, so the failed attempt must leave nothing behind
  // that blocks a new one.
  EXPECT_EQ("", ErrorOf(7, 2400050.0));
  // The grid date is now 2399920.5 in block 23, and the three records after it come from block 24.
  EXPECT_EQ("", ErrorOf(7, 2399990.0));
}

TEST_F(EphemerisFolder, GridDateGivesTheRecordWithoutReadingAgain) {
  Copy("LRZ5_24");
  const Position onGrid = Read(9, 2440000.5);
  // The read above must come first, because it loads the window. From here on a correct answer can
  // only come from memory.
  Blank("LRZ5_24");
  // The window of the grid date serves every planet until the next record.
  for (int code : {6, 7, 8, 9, 10}) EXPECT_EQ("", ErrorOf(code, 2440079.9)) << code;
  EXPECT_EQ(onGrid.longitude, Read(9, 2440000.5).longitude);
  // The next record begins a new window, which has to be read from the zeroed file and is refused.
  EXPECT_NE("", ErrorOf(9, 2440080.5));
}

TEST_F(EphemerisFolder, MissingChironFileFailsOnlyForChiron) {
  Copy("LRZ5_24");
  for (int code : {6, 7, 8, 9, 10}) EXPECT_EQ("", ErrorOf(code, 2451545.0)) << code;
  EXPECT_EQ("chi_file_posit: file " + folder_ + "CHI_24 does not exist", ErrorOf(19, 2451545.0));
}

TEST_F(EphemerisFolder, ReadingBeyondTheEndOfAShortFileIsAnInputOutputError) {
  {
    std::ifstream whole(kShipped + "LRZ5_24", std::ios::binary);
    // A record takes 60 bytes, 12 for each of the five planets, so this keeps records 0 to 99. The
    // enclosing block closes the copy, and so writes it out, before the reader opens it.
    std::string head(60 * 100, '\0');
    whole.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream cut(folder_ + "LRZ5_24", std::ios::binary);
    cut << head;
  }
  // The file ends after record 99; the window of this date needs record 100.
  double v[6] = {};
  // The second attempt must fail like the first; a window left half filled by the error must not
  // be taken for a loaded one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      ReadOuterPlanets(6, 2407900.5 - kEpoch, v[0], v[1], v[2], v[3], v[4], v[5]);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(folder_ + "LRZ5_24\t6000"));
    }
  }
  // The grid record is 96 and the window covers 94 to 99, so it just fits into the shortened file.
  EXPECT_EQ("", ErrorOf(6, 2407740.5));
}

TEST(EverettInterpolate, ReproducesPolynomialsOfItsOrder) {
  // Third degree is exact with second differences, fifth with fourth.
  const struct {
    int order;
    double c[6];  // coefficients of x^0 .. x^5, x in grid steps from f[2]
  } cases[] = {{3, {2.0, -0.5, 0.25, 0.125, 0, 0}}, {5, {1.0, 0.3, -0.2, 0.05, 0.01, -0.004}}};
  for (const auto& c : cases) {
    auto poly = [&](double x) {
      double v = 0;
      for (int k = 5; k >= 0; --k) v = v * x + c.c[k];
      return v;
    };
    auto slope = [&](double x) {
      double v = 0;
      // Horner's scheme for the derivative, with k * c[k] as the coefficient of x^(k-1). The
      // result is per grid step, as is the derivative it is compared with.
      for (int k = 5; k >= 1; --k) v = v * x + k * c.c[k];
      return v;
    };
    std::array<double, 6> f{};
    // Puts x = 0 at f[2], so p runs from f[2] towards f[3]. The samples differ by only a few
    // units, far too little to be mistaken for a passage through 360.
    for (int i = 0; i < 6; ++i) f[i] = poly(i - 2.0);
    for (double p : {0.0, 0.25, 0.5, 0.9}) {
      double value = 0, derivative = 0;
      EverettInterpolate(c.order, f, p, value, derivative);
      EXPECT_NEAR(poly(p), value, 1e-12) << c.order << " " << p;
      EXPECT_NEAR(slope(p), derivative, 1e-12) << c.order << " " << p;
    }
  }
}

TEST(EverettInterpolate, KeepsLongitudesContinuousAcrossZero) {
  // Steady steps of 5 degrees, forward and backward, with the passage through zero inside the
  // window. Without unfolding, the second difference at f[2] of the first row would be 355 - 0 + 5
  // = 360 instead of 0.
  const std::array<double, 6> forward{350.0, 355.0, 0.0, 5.0, 10.0, 15.0};
  const std::array<double, 6> backward{10.5, 5.5, 0.5, 355.5, 350.5, 345.5};
  double value = 0, derivative = 0;
  EverettInterpolate(3, forward, 0.5, value, derivative);
  EXPECT_NEAR(2.5, value, 1e-12);
  EXPECT_NEAR(5.0, derivative, 1e-12);
  EverettInterpolate(5, backward, 0.5, value, derivative);
  // Halfway from 0.5 back to 355.5 is -2, given as 358; a plain average of the two would be 178.
  EXPECT_NEAR(358.0, value, 1e-12);
  EXPECT_NEAR(-5.0, derivative, 1e-12);
}

}  // namespace
