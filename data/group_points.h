#pragma once
// The group destiny points of "grup.dtx": fixed records of 67 bytes, no
// header, ascending by value. Offset 0: the value in degrees as a 6-byte
// real; offset 6: the text length (0..60); offset 7: 60 bytes of OEM text.
// Plain functions without widgets: the rhythm list, its settings dialog and
// the details window read the same file.

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kGroupRecordSize = 67;
inline constexpr int kGroupTextMax = 60;

struct TGroupPoint {
  double Value = 0;  // degrees
  std::string Text;  // UTF-8, trailing blanks removed
};

// The path of the file (data file 444).
std::string GroupPointFilePath();

// The records of a file's bytes; a trailing partial record is ignored, a
// length byte above 60 is taken as 60, a value below 1e-15 in magnitude as 0.
std::vector<TGroupPoint> ParseGroupPoints(std::string_view bytes);
// The records of a file; a missing or unreadable file has none.
std::vector<TGroupPoint> ReadGroupPoints(const std::string& path);
std::vector<TGroupPoint> ReadGroupPoints();

// The file's bytes for the points in the given order (text to OEM, cut to 60
// bytes, trailing blanks removed). A value the record cannot hold is stored
// as 0.
std::string EncodeGroupPoints(const std::vector<TGroupPoint>& points);
// Writes the file anew through a save file: on failure the old file stays
// and the reason is in error.
bool WriteGroupPoints(const std::string& path, const std::vector<TGroupPoint>& points, std::string* error);

// The table's order: each value truncated to whole arc seconds, the rows
// sorted by that value and then by text (rows of equal value keep the order
// of their texts); the values come back as the truncated seconds / 3600.
std::vector<TGroupPoint> SortGroupPoints(const std::vector<TGroupPoint>& rows);
