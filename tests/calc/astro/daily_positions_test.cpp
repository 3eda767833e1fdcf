/*
 * Checks the lookup of daily longitudes in decade files at three levels: the arithmetic from day
 * to file name, the three-byte field code, and TTransit, which uses both to answer for a moment.
 * The lookup tests write small files into a temporary folder, filled so that a longitude read back
 * tells which record or field it came from. The last test reads the shipped files instead and
 * compares them with CalcPlanet. Day numbers are whole, so each request adds 0.5 to get the Julian
 * date of 0h UT.
 */
#include "calc/astro/daily_positions.h"

#include "calc/astro/ephemeris.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Day number of 1 January 1990 (JD 2447892.5 at 0h UT).
constexpr int32_t k1990 = 2447892;
constexpr int32_t k2000 = 2451544;

// A decade file whose record n holds n in field 1 (as 1/43200 degrees) and
// the field number k in field k.
void WriteFixture(const std::string& path, int records)
{
  std::ofstream out(path, std::ios::binary);
  for (int n = 0; n < records; ++n) {
    TDailyRecord r{};
    // Field 1 takes n in its two lower bytes, so record 3651 (0x0E43) is stored as 0x43, 0x0E.
    // From 65536 records on the numbers would repeat.
    r[0] = static_cast<uint8_t>(n & 0xFF);
    r[1] = static_cast<uint8_t>((n >> 8) & 0xFF);
    // k goes into the highest of the field's three bytes, so field 11 holds 11 * 65536 units and
    // reads as about 16.69 degrees.
    for (int k = 2; k <= kDailyPointCount; ++k) r[static_cast<size_t>(3 * (k - 1) + 2)] = static_cast<uint8_t>(k);
    out.write(reinterpret_cast<const char*>(r.data()), kDailyRecordSize);
  }
}

// Rounds instead of truncating, because the division by 43200 may leave a product slightly below
// the whole number.
int RecordOf(double longitude) { return static_cast<int>(std::lround(longitude * 43200)); }

}  // namespace

TEST(DailyPositions, DecadeStemsAndDayRanges)
{
  struct Case {
    int32_t Day;
    const char* Stem;
  };
  const Case cases[] = {
      {k1990, "199"},
      {k2000 - 1, "199"},  // 31 December 1999
      {k2000, "200"},
      {2415020, "190"},   // 1 January 1900 (day number of JD 2415020.5)
      {2488068, "209"},   // 31 December 2099
  };
  for (const Case& c : cases) EXPECT_EQ(DailyFileStem(c.Day), c.Stem) << c.Day;
  EXPECT_EQ(DailyFirstDay("199"), k1990);
  EXPECT_EQ(DailyLastDay("199"), k2000 - 1);
  // Ten years of 365 days plus the leap days of 1992 and 1996; a complete file for this decade
  // needs as many records.
  EXPECT_EQ(DailyLastDay("199") - DailyFirstDay("199") + 1, 3652);
  EXPECT_EQ(DailyFirstDay("200"), k2000);
  EXPECT_EQ(DailyFileName("/x/eph-%s.dtx", "199"), "/x/eph-199.dtx");
}

TEST(DailyPositions, FieldCodeIsLittleEndianInUnitsOf43200thDegree)
{
  TDailyRecord r{};
  // Field 5 starts at byte 12. The bytes form 0x0A8C00 = 691200 units, and 691200 / 43200 = 16
  // degrees. The empty field 4 beside it would show an offset that is wrong by one field.
  r[3 * 4 + 0] = 0x00;
  r[3 * 4 + 1] = 0x8C;
  r[3 * 4 + 2] = 0x0A;
  EXPECT_DOUBLE_EQ(DailyRecordLongitude(r, 5), 16.0);
  EXPECT_DOUBLE_EQ(DailyRecordLongitude(r, 4), 0.0);
}

TEST(DailyPositions, ReadsTheRecordOfTheDayAcrossDecades)
{
  QTemporaryDir dir;
  const std::string pattern = dir.filePath("eph-%s.dtx").toStdString();
  WriteFixture(DailyFileName(pattern, "199"), 3652);
  WriteFixture(DailyFileName(pattern, "200"), 10);
  TTransit t(pattern);
  double lon = -1;
  ASSERT_TRUE(t.GetPosition(1, lon, k2000 - 1 + 0.5));  // 31.12.1999 0h UT
  EXPECT_EQ(RecordOf(lon), 3651);
  ASSERT_TRUE(t.GetPosition(1, lon, k2000 + 0.5));
  EXPECT_EQ(RecordOf(lon), 0);
  ASSERT_TRUE(t.GetPosition(11, lon, k2000 + 3 + 0.5));
  EXPECT_DOUBLE_EQ(lon, 11 * 65536 / 43200.0);
  // Returns to the earlier decade after the later one was read, so the reader has to change files
  // in both directions.
  ASSERT_TRUE(t.GetPosition(1, lon, k1990 + 0.5));
  EXPECT_EQ(RecordOf(lon), 0);
}

TEST(DailyPositions, RefusesOtherCodesAndMomentsAwayFromMidnight)
{
  QTemporaryDir dir;
  const std::string pattern = dir.filePath("eph-%s.dtx").toStdString();
  WriteFixture(DailyFileName(pattern, "200"), 100);
  TTransit t(pattern);
  struct Case {
    int Code;
    double Seconds;
    bool Served;
  };
  // Codes 0 and 12 lie just outside the served range. A moment 20 seconds after midnight still
  // counts as midnight, while 30 seconds on either side does not.
  const Case cases[] = {{0, 0, false}, {12, 0, false}, {1, 30, false},
                        {1, 20, true}, {3, 0, true},   {1, -30, false}};
  for (const Case& c : cases) {
    double lon = -1;
    EXPECT_EQ(t.GetPosition(static_cast<uint8_t>(c.Code), lon, k2000 + 10 + 0.5 + c.Seconds / 86400), c.Served)
        << c.Code << " " << c.Seconds;
  }
  // A refused moment does not touch the loaded day.
  double lon;
  ASSERT_TRUE(t.GetPosition(1, lon, k2000 + 5 + 0.5));
  // This moment is 0.1 day, or 2.4 hours, past the midnight of day 6, so day 5 must remain loaded.
  EXPECT_FALSE(t.GetPosition(1, lon, k2000 + 6 + 0.6));
  EXPECT_EQ(t.LoadedDay(), k2000 + 5);
}

TEST(DailyPositions, DaysBeyondAShortFileOrWithoutFileAreNotServed)
{
  QTemporaryDir dir;
  const std::string pattern = dir.filePath("eph-%s.dtx").toStdString();
  WriteFixture(DailyFileName(pattern, "200"), 10);
  TTransit t(pattern);
  double lon;
  // Ten records cover the offsets 0 to 9 from the first day of the decade; offset 10 is the first
  // one past the end.
  EXPECT_TRUE(t.GetPosition(1, lon, k2000 + 9 + 0.5));
  EXPECT_FALSE(t.GetPosition(1, lon, k2000 + 10 + 0.5));
  EXPECT_FALSE(t.GetPosition(1, lon, k1990 + 0.5));  // no file for the 1990s
  // A missing file is looked for again at the next request.
  WriteFixture(DailyFileName(pattern, "199"), 5);
  EXPECT_TRUE(t.GetPosition(1, lon, k1990 + 4 + 0.5));
  EXPECT_EQ(RecordOf(lon), 4);
}

// The shipped files hold what the ephemeris gives at 0h UT, to the
// resolution of the file (1/43200 degree, rounded).
TEST(DailyPositions, ShippedRecordsDecodeToTheEphemerisAtMidnight)
{
  const std::string pattern = std::string(DALVOS_RESOURCE_DIR) + "/ephemeris/eph-%s.dtx";
  TTransit t(pattern);
  // Takes in the first day of 1900, the last day of 2099 and both sides of the change of decade at
  // 2000.
  const int32_t days[] = {2415020, 2433282, k1990, k2000 - 1, k2000, 2460000, 2470123, 2488068};
  for (int32_t d : days) {
    ASSERT_TRUE(std::filesystem::exists(DailyFileName(pattern, DailyFileStem(d)))) << d;
    for (int code = 1; code <= kDailyPointCount; ++code) {
      double fromFile = -1, lon, speed, lat, dist;
      ASSERT_TRUE(t.GetPosition(static_cast<uint8_t>(code), fromFile, d + 0.5)) << d << " " << code;
      ASSERT_EQ(CalcPlanet(code, 0, d + 0.5, lon, speed, lat, dist), 0);
      double diff = std::fabs(fromFile - lon);
      // Takes the shorter way round the circle: 359.99999 and 0.00001 are 0.00002 degrees apart,
      // not almost 360.
      diff = std::min(diff, 360 - diff);
      // Half a unit is about 0.0000116 degrees, the largest error that rounding can leave; the
      // small addend allows for floating-point noise.
      EXPECT_LE(diff, 0.5 / 43200 + 1e-9) << "day " << d << " code " << code;
    }
  }
}
