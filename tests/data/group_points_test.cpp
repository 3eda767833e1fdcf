// The group destiny point file: records by value, the OEM text, a damaged
// length byte, a failed write, and random bytes.
#include "data/group_points.h"

#include <gtest/gtest.h>

#include "calc/astro/real48.h"
#include "tests/temp_folder_fixture.h"

#include <QDir>

#include <cmath>

#include <random>
#include <string>

namespace {

std::string Record(double value, const std::string& oemText, uint8_t length)
{
  std::string r(kGroupRecordSize, 'x');
  const Real48 raw = DoubleToReal48(value);
  std::copy(raw.begin(), raw.end(), r.begin());
  r[6] = static_cast<char>(length);
  std::copy(oemText.begin(), oemText.end(), r.begin() + 7);
  return r;
}

}  // namespace

TEST(GroupPoints, RecordsReadAndWrittenByteExact)
{
  // "Ärger" in OEM 850 (0x8E for Ä); bytes past the length carry no meaning.
  std::string bytes = Record(12.5, "\x8Erger", 5) + Record(1e-16, "Null", 4) + Record(200, std::string(60, 'y'), 200);
  bytes += "tail";  // a partial record is ignored
  const auto points = ParseGroupPoints(bytes);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].Value, 12.5);
  EXPECT_EQ(points[0].Text, "Ärger");
  EXPECT_EQ(points[1].Value, 0.0);
  EXPECT_EQ(points[2].Text, std::string(60, 'y')) << "length byte clamped to 60";

  const std::string encoded = EncodeGroupPoints({{12.5, "Ärger   "}, {300.25, std::string(70, 'z')}});
  ASSERT_EQ(encoded.size(), 2u * kGroupRecordSize);
  EXPECT_EQ(static_cast<uint8_t>(encoded[6]), 5);
  EXPECT_EQ(static_cast<uint8_t>(encoded[7]), 0x8E);
  EXPECT_EQ(static_cast<uint8_t>(encoded[kGroupRecordSize + 6]), 60);
  EXPECT_EQ(ParseGroupPoints(encoded)[1].Value, 300.25);
}

class GroupPointFile : public TTempFolderTest {};

TEST_F(GroupPointFile, FailedWriteKeepsTheOldFileAndSaysSo)
{
  const std::string path = P("grup.dtx");
  std::string error;
  ASSERT_TRUE(WriteGroupPoints(path, {{1, "eins"}}, &error)) << error;
  const std::string old = Read(path);
  EXPECT_EQ(old.size(), static_cast<size_t>(kGroupRecordSize));
  // A folder that takes no new file: the save file cannot be made.
  QFile::setPermissions(tmp_.path(), QFile::ReadOwner | QFile::ExeOwner);
  const bool written = WriteGroupPoints(path, {{2, "zwei"}, {3, "drei"}}, &error);
  QFile::setPermissions(tmp_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!written) {
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(path), old);
  }
  // Rights do not bind every user: a target that cannot be replaced fails
  // for all, and what stands there stays.
  const std::string blocked = P("blocked");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(blocked)));
  Write(blocked + "/inside", "kept");
  error.clear();
  EXPECT_FALSE(WriteGroupPoints(blocked, {{2, "zwei"}}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Read(blocked + "/inside"), "kept");
  EXPECT_TRUE(ReadGroupPoints(P("missing.dtx")).empty());
}

TEST(GroupPoints, RandomBytesNeverCrashTheReader)
{
  std::mt19937 rng(34);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 400, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    const auto points = ParseGroupPoints(bytes);
    ASSERT_EQ(points.size(), bytes.size() / kGroupRecordSize);
    for (const auto& p : points) {
      EXPECT_LE(p.Text.size(), 3u * kGroupTextMax);
      EXPECT_TRUE(std::isfinite(p.Value));
    }
    // What was read is written back without loss of the readable values.
    const auto again = ParseGroupPoints(EncodeGroupPoints(points));
    ASSERT_EQ(again.size(), points.size());
  }
}
