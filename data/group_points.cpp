/*
 * Converts the group point table between its fixed-size records on disk and a vector in memory.
 * Reading takes the whole file into a string and decodes it record by record; writing encodes the
 * whole vector first and hands the bytes over in one piece. Neither direction sorts, so a caller
 * that wants ascending order runs the sort before writing.
 */
#include "data/group_points.h"

#include "calc/astro/real48.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/file_services.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <tuple>

namespace {

std::string TrimRight(std::string s)
{
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

std::string GroupPointFilePath() { return DataFilePath(444); }

std::vector<TGroupPoint> ParseGroupPoints(std::string_view bytes)
{
  std::vector<TGroupPoint> points;
  // Integer division drops the remainder: 150 bytes give 2 records and leave 16 unread.
  const size_t count = bytes.size() / kGroupRecordSize;
  points.reserve(count);
  for (size_t r = 0; r < count; ++r) {
    const std::string_view rec = bytes.substr(r * kGroupRecordSize, kGroupRecordSize);
    Real48 raw{};
    std::copy_n(reinterpret_cast<const uint8_t*>(rec.data()), 6, raw.begin());
    TGroupPoint p;
    p.Value = Real48ToDouble(raw);
    if (!std::isfinite(p.Value) || std::fabs(p.Value) < 1e-15) p.Value = 0;
    // A damaged length byte must not read past the record.
    const size_t length = std::min<size_t>(static_cast<uint8_t>(rec[6]), kGroupTextMax);
    p.Text = TrimRight(Oem850ToUtf8(rec.substr(7, length)));
    points.push_back(std::move(p));
  }
  return points;
}

std::vector<TGroupPoint> ReadGroupPoints(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  // The caller gets the same empty vector as for a file of zero bytes.
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseGroupPoints(bytes);
}

std::vector<TGroupPoint> ReadGroupPoints() { return ReadGroupPoints(GroupPointFilePath()); }

std::string EncodeGroupPoints(const std::vector<TGroupPoint>& points)
{
  std::string out;
  out.reserve(points.size() * kGroupRecordSize);
  for (const TGroupPoint& p : points) {
    Real48 raw{};
    // Caught per point, so one value out of range does not cost the other records.
    try {
      raw = DoubleToReal48(p.Value);
    } catch (const std::range_error&) {
      raw = Real48{};
    }
    std::string text = Utf8ToOem850(p.Text);
    // Cut after the conversion, where each character is one byte; cutting the UTF-8 text could
    // split a letter.
    if (text.size() > kGroupTextMax) text.resize(kGroupTextMax);
    // Trimmed after the cut, which may have exposed blanks, and before the length byte is taken.
    text = TrimRight(text);
    // The zero fill pads short texts, keeping every record at full size.
    std::string rec(kGroupRecordSize, '\0');
    std::copy(raw.begin(), raw.end(), rec.begin());
    rec[6] = static_cast<char>(text.size());
    std::copy(text.begin(), text.end(), rec.begin() + 7);
    out += rec;
  }
  return out;
}

bool WriteGroupPoints(const std::string& path, const std::vector<TGroupPoint>& points, std::string* error)
{
  return WriteFileAtomic(path, EncodeGroupPoints(points), error);
}

std::vector<TGroupPoint> SortGroupPoints(const std::vector<TGroupPoint>& rows)
{
  struct TKey {
    long long Seconds;
    std::string Text;
  };
  std::vector<TKey> keys;
  keys.reserve(rows.size());
  for (const TGroupPoint& r : rows) {
    // Truncation goes toward zero: 10.9999 degrees is 39599.64 seconds and becomes 39599.
    const double s = std::trunc(r.Value * 3600.0);
    keys.push_back({std::isfinite(s) ? static_cast<long long>(s) : 0, r.Text});
  }
  // Texts compare bytewise, so "Z" sorts before "a".
  std::stable_sort(keys.begin(), keys.end(),
                   [](const TKey& a, const TKey& b) { return std::tie(a.Seconds, a.Text) < std::tie(b.Seconds, b.Text); });
  std::vector<TGroupPoint> sorted;
  sorted.reserve(keys.size());
  for (TKey& k : keys) sorted.push_back({static_cast<double>(k.Seconds) / 3600.0, std::move(k.Text)});
  return sorted;
}
