/*
 * Follows a geographic point from its text line to a longitude for a given place. GeoParseLine
 * packs a line into a fixed-size record and returns the planet's code, GeoDecodeRecord unpacks it,
 * and GeoPointLongitude turns the zodiac position by the bearing. The file tests run the same
 * steps through GeoLoadPoints, which converts a .geo source into a .gex cache and returns points
 * indexed by code. A Sense of 0 marks a code without an entry.
 */
#include "calc/geo_points.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>

#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/text_services.h"
#include "tests/core/temp_home.h"

namespace {

// Binary mode keeps the line ends as given, so a test can mix "\n" and "\r\n".
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

TGeoPoint ParseOk(const std::string& line, int& code) {
  TGeoRecordBytes rec{};
  // Reset so that a code left from an earlier line cannot pass for this one's.
  code = -1;
  EXPECT_TRUE(GeoParseLine(line, rec, code)) << line;
  return GeoDecodeRecord(rec);
}

TEST(GeoPoints, ReadsSunLineIntoItsRecord) {
  int code = -1;
  const TGeoPoint p = ParseOk("SO 0E00 51N29 0WID00 1", code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(p.Sense, 1);
  EXPECT_NEAR(p.Longitude, 0.0, 1e-9);
  EXPECT_NEAR(p.Latitude, 51.0 + 29.0 / 60.0, 1e-9);
  EXPECT_NEAR(p.ZodiacPos, 0.0, 1e-9);
  // West and south are negative: 8W15 is -(8 + 15/60) = -8.25. 15STI00 is 15 degrees into the
  // second sign, 30 + 15 = 45.
  const TGeoPoint west = ParseOk("MO 8W15 10S30 15STI00 -1", code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(west.Sense, -1);
  EXPECT_NEAR(west.Longitude, -8.25, 1e-9);
  EXPECT_NEAR(west.Latitude, -10.5, 1e-9);
  EXPECT_NEAR(west.ZodiacPos, 45.0, 1e-9);
}

TEST(GeoPoints, RejectsMalformedLines) {
  const char* lines[] = {
      "SO 0E00 51N29 0WID00 1 X",  // sixth field
      "SO 0E00 51N29 0WID00",      // four fields
      "SO 0E00 51N29 0WID00 2",    // sense 2
      "SO 0E00 51N29 0WID00 0",    // sense 0
      "WID 0E00 51N29 0WID00 1",   // a sign, not a planet
      "SO  0E00 51N29 0WID00 1",   // empty field from two blanks
      "SO XYZ 51N29 0WID00 1",     // longitude
      "SO 0E00 QQ 0WID00 1",       // latitude
      "SO 0E00 51N29 ZZZ 1",       // zodiac position
  };
  for (const char* line : lines) {
    TGeoRecordBytes rec{};
    int code = -1;
    EXPECT_FALSE(GeoParseLine(line, rec, code)) << line;
  }
  // Three blanks become two after normalising: still an empty field.
  const std::string norm =
      NormalizeText("so   0E00 51N29 0WID00 1", kNormTrimLeft | kNormTrimRight | kNormHalveBlanks | kNormUpper);
  TGeoRecordBytes rec{};
  int code = -1;
  EXPECT_FALSE(GeoParseLine(norm, rec, code));
}

// The bearing counts from north through west and is multiplied by the sense: west gives 100 + 90 =
// 190, or 100 - 90 = 10 with sense -1. East is 270, and 370 wraps to 10.
TEST(GeoPoints, BearingTurnsZodiacPosition) {
  // The point stands at 0E, 0N with zodiac position 100.
  TGeoPoint p{1, 0.0, 0.0, 100.0};
  const struct {
    const char* label;
    double lon, lat;
    int sense;
    double expected;
  } cases[] = {
      {"north", 0.0, 30.0, 1, 100.0},  {"west", -30.0, 0.0, 1, 190.0}, {"west back", -30.0, 0.0, -1, 10.0},
      {"south", 0.0, -30.0, 1, 280.0}, {"east", 30.0, 0.0, 1, 10.0},
  };
  for (const auto& c : cases) {
    p.Sense = c.sense;
    double lon = -1;
    ASSERT_TRUE(GeoPointLongitude(p, c.lon, c.lat, lon)) << c.label;
    EXPECT_NEAR(lon, c.expected, 1e-9) << c.label;
  }
}

// For a point at the north pole the place's longitude is added, 20 + 13.5 = 33.5; at the south
// pole the result is its mirror, 326.5. No bearing exists at the point itself or its antipode, so
// the call returns false there.
TEST(GeoPoints, PolesAndCoincidentPlaces) {
  double lon = 0;
  EXPECT_TRUE(GeoPointLongitude({1, 0.0, 90.0, 20.0}, 13.5, 48.0, lon));
  EXPECT_NEAR(lon, 33.5, 1e-9);
  EXPECT_TRUE(GeoPointLongitude({1, 0.0, -90.0, 20.0}, 13.5, 48.0, lon));
  EXPECT_NEAR(lon, 360.0 - 33.5, 1e-9);
  EXPECT_FALSE(GeoPointLongitude({1, 13.5, 48.0, 20.0}, 13.5, 48.0, lon));     // same place
  EXPECT_FALSE(GeoPointLongitude({1, 13.5, 48.0, 20.0}, -166.5, -48.0, lon));  // antipode
  EXPECT_FALSE(GeoPointLongitude({0, 13.5, 48.0, 20.0}, 0.0, 0.0, lon));       // no entry
}

class GeoFiles : public testing::Test {
 protected:
  GeoFiles() {
    SetProgramArguments({});
    Params.Load();
    Folder = DataFilePath(448);
    // Keeps the trailing slash, so file names can be appended directly.
    Folder = Folder.substr(0, Folder.rfind('/') + 1);
    QDir().mkpath(QString::fromStdString(Folder));
  }
  ~GeoFiles() override { SetProgramArguments({}); }
  // Declared before the others and so constructed first: the temporary home is in place before the
  // parameters load and paths are looked up.
  TempHome Home;
  CParameter Params;
  std::string Folder;
};

// The source mixes a comment, a blank line, lower case, indentation, a CRLF end and an unreadable
// line; none of them may stop the rest. MO appears twice and its second line must win.
TEST_F(GeoFiles, BuildsCacheAndLaterLineWins) {
  WriteText(GeoSourcePath("erde"),
            "# Kommentar\n"
            "\n"
            "  so 0E00 51N29 0WID00 1\n"
            "MO 10E00 0N00 5WID00 1\r\n"
            "MO 20E00 0N00 7WID00 -1\n"
            "XX kaputt\n");
  const auto points = GeoLoadPoints("erde");
  // One 20-byte record for each of the 256 codes, used or not: 5120 bytes.
  EXPECT_EQ(std::filesystem::file_size(GeoCachePath("erde")), 256u * 20u);
  EXPECT_EQ(points[1].Sense, 1);
  EXPECT_EQ(points[2].Sense, -1);
  EXPECT_NEAR(points[2].Longitude, 20.0, 1e-9);
  EXPECT_NEAR(points[2].ZodiacPos, 7.0, 1e-9);
  EXPECT_EQ(points[3].Sense, 0);
}

TEST_F(GeoFiles, RebuildsOnlyWhenSourceIsNewer) {
  const std::string source = GeoSourcePath("neu");
  const std::string cache = GeoCachePath("neu");
  WriteText(source, "SO 0E00 0N00 1WID00 1\n");
  EXPECT_TRUE(GeoNeedsRebuild(cache, source));  // no cache yet
  EXPECT_FALSE(std::filesystem::exists(cache));  // the probe left nothing behind
  GeoConvert(source, cache);
  const auto now = std::filesystem::file_time_type::clock::now();
  // File times are set explicitly, so the result does not depend on how fast the test runs or how
  // finely the file system keeps time.
  std::filesystem::last_write_time(source, now - std::chrono::hours(1));
  std::filesystem::last_write_time(cache, now);
  EXPECT_FALSE(GeoNeedsRebuild(cache, source));
  std::filesystem::last_write_time(source, now + std::chrono::seconds(5));
  EXPECT_TRUE(GeoNeedsRebuild(cache, source));
  // Without its source a cache is used as it stands.
  std::filesystem::remove(source);
  EXPECT_FALSE(GeoNeedsRebuild(cache, source));
  // The source is gone by now, so this point can only come from the cache.
  EXPECT_EQ(GeoLoadPoints("neu")[1].Sense, 1);
}

TEST_F(GeoFiles, MissingFilesGiveNoPoints) {
  const auto points = GeoLoadPoints("gibtesnicht");
  for (const auto& p : points) EXPECT_EQ(p.Sense, 0);
}

// Everything up to the last slash, backslash or drive colon is dropped. If nothing is left, as for
// "dir/", the path is empty and not a bare ".geo" in the folder.
TEST_F(GeoFiles, NameFromDataFileStaysInsideTheFolder) {
  EXPECT_EQ(GeoFileName("../../etc/passwd"), "passwd");
  EXPECT_EQ(GeoFileName("C:\\DALVOS\\PARAM\\erde"), "erde");
  EXPECT_EQ(GeoFileName("C:erde"), "erde");
  EXPECT_EQ(GeoSourcePath("../../x"), Folder + "x.geo");
  EXPECT_EQ(GeoCachePath("sub/y"), Folder + "y.gex");
  EXPECT_EQ(GeoSourcePath("dir/"), "");
}

}  // namespace
