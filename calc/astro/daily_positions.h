#pragma once
// Daily-position files "eph-<stem>.dtx": one file per decade (stem 199 holds
// 1 January 1990 to 31 December 1999), no header, one 33-byte record per
// day from the decade's first day on. A record holds eleven three-byte angle
// codes (UnpackAngle24): the geocentric longitudes at 0h UT of the point
// codes 1 to 11 (Sun to Pluto and the mean lunar node), field k at offset
// 3 (k - 1). A file may end before its decade does.
//
// Day number: the Julian day of 0h UT minus 0.5, so Trunc(JD - 0.5) for any
// moment of the day.

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

inline constexpr int kDailyRecordSize = 33;
inline constexpr int kDailyPointCount = 11;
inline constexpr int16_t kDailyFileId = 447;

using TDailyRecord = std::array<uint8_t, kDailyRecordSize>;

// The decade stem of a day number: the first three characters of its year
// written with four digits.
std::string DailyFileStem(int32_t dayNumber);
// The file name pattern with its "%s" filled in.
std::string DailyFileName(const std::string& pattern, const std::string& stem);
// Day numbers of 1 January of the stem's first year and of 31 December of
// its last year.
int32_t DailyFirstDay(const std::string& stem);
int32_t DailyLastDay(const std::string& stem);

// Answers single requests for the longitude of a point code at a moment from
// the daily-position files, for any horoscope. One file is open at a time.
class TTransit {
public:
  // pattern: the file path with "%s" for the stem; empty means the path of
  // the data-file table (DataFilePath(kDailyFileId)).
  explicit TTransit(std::string pattern = {});

  // True with the longitude when the code is 1 to 11, the moment lies at
  // most 1/3600 day after 0h UT and the file holds the day. An input-output
  // failure on a record inside the file throws EInOutError.
  bool GetPosition(uint8_t code, double& longitude, double julianDay);
  bool LoadDay(int32_t dayNumber);

  int32_t LoadedDay() const { return LoadedDay_; }
  bool IsOpen() const { return File_.is_open(); }

private:
  std::string Pattern_;
  std::ifstream File_;
  TDailyRecord Record_{};
  int32_t FirstDay_ = 0;
  int32_t LastDay_ = -1;
  int32_t LoadedDay_ = INT32_MIN;
};

// The longitude of point code k (1 to 11) in a day record.
double DailyRecordLongitude(const TDailyRecord& record, int code);
