/*
 * Serves stored daily longitudes by turning a moment into a day number, the day into a decade file
 * and a record offset, and the record into an angle. The reader keeps one open file and the last
 * record, so further points of the same day need no file access. A missing file or day yields
 * false, while a failed read throws.
 */
#include "calc/astro/daily_positions.h"

#include "core/astro_math.h"
#include "core/data_dirs.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/parse.h"

#include <cmath>

// Adding 0.5 turns the day number back into the Julian day of 0h UT; a day in 1994 gives "199".
std::string DailyFileStem(int32_t dayNumber) { return DatumStr(9, dayNumber + 0.5).substr(0, 3); }

std::string DailyFileName(const std::string& pattern, const std::string& stem)
{
  std::string name = pattern;
  size_t at = name.find("%s");
  if (at != std::string::npos) name.replace(at, 2, stem);
  return name;
}

namespace {

int32_t DayOfDateText(const std::string& text)
{
  double jd = 0;
  int32_t error = 0;
  DateTextToJD(text, jd, error);
  if (error != 0) throw EInOutError("Invalid decade: " + text);
  return static_cast<int32_t>(std::trunc(jd));
}

}  // namespace

// Stem "199" becomes "1.1.1990" here and "31.12.1999" below.
int32_t DailyFirstDay(const std::string& stem) { return DayOfDateText("1.1." + stem + "0"); }
int32_t DailyLastDay(const std::string& stem) { return DayOfDateText("31.12." + stem + "9"); }

double DailyRecordLongitude(const TDailyRecord& record, int code)
{
  // The code is not checked here and must be 1 to 11; code 11 reads the last three bytes, from
  // offset 30.
  return UnpackAngle24(&record[static_cast<size_t>(3 * (code - 1))]);
}

TTransit::TTransit(std::string pattern) : Pattern_(std::move(pattern)) {}

bool TTransit::GetPosition(uint8_t code, double& longitude, double julianDay)
{
  // On a false return the caller's longitude is left untouched.
  if (code == 0 || code > kDailyPointCount) return false;
  // Only moments at most 24 seconds after 0h UT are served from the file.
  if (std::fabs(FracPart(julianDay - 0.5)) > 1.0 / 3600) return false;
  const int32_t d = static_cast<int32_t>(std::trunc(julianDay - 0.5));
  if (d != LoadedDay_ && !LoadDay(d)) return false;
  longitude = DailyRecordLongitude(Record_, code);
  return true;
}

bool TTransit::LoadDay(int32_t dayNumber)
{
  // Another decade needs another file. The record in memory stays valid for its own day even if
  // the next open fails.
  if (File_.is_open() && (dayNumber < FirstDay_ || dayNumber > LastDay_)) File_.close();
  if (!File_.is_open()) {
    // A missing file is not remembered: the next request looks again.
    const std::string stem = DailyFileStem(dayNumber);
    const std::string pattern = Pattern_.empty() ? DataFilePath(kDailyFileId) : Pattern_;
    const std::string name = DailyFileName(pattern, stem);
    std::ifstream probe(name, std::ios::binary);
    if (!probe) return false;
    FirstDay_ = DailyFirstDay(stem);
    LastDay_ = DailyLastDay(stem);
    File_ = std::move(probe);
    LoadedDay_ = INT32_MIN;
  }
  // An earlier short read leaves error flags that would make the seeks fail.
  File_.clear();
  File_.seekg(0, std::ios::end);
  const std::streamoff size = File_.tellg();
  const std::streamoff at = static_cast<std::streamoff>(dayNumber - FirstDay_) * kDailyRecordSize;
  if (size < 0) throw EInOutError("Seek error in daily-position file", 25);
  // The second day starts at byte 33 and needs a file of at least 66 bytes.
  if (at + kDailyRecordSize > size) return false;
  File_.seekg(at);
  File_.read(reinterpret_cast<char*>(Record_.data()), kDailyRecordSize);
  if (File_.gcount() != kDailyRecordSize) {
    // The failed read may have overwritten part of the record, so it must no longer count as
    // loaded.
    LoadedDay_ = INT32_MIN;
    throw EInOutError("Read error in daily-position file", 100);
  }
  LoadedDay_ = dayNumber;
  return true;
}
