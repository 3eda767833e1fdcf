/*
 * Turns short texts into numbers: decimals, integers, ranged values, shares, a logarithmic size
 * code and decimal-or-hex integers. ScanNumber decides by syntax alone how far a text is a number;
 * ReadFloatText and ReadIntText convert only what it accepted in full and report a failure as a
 * position through CharPosition. The other readers build on these two and add their own range,
 * unit or fallback. No state is kept between calls, and a returned 0 or bound means nothing until
 * the error has been tested.
 */
#include "core/parse.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/text_services.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses the validated characters of a decimal number (no leading "+").
bool CharsToDouble(std::string_view s, double& value) {
  // from_chars accepts a minus but no plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // from_chars does not take a mantissa that begins with the point.
  std::string buf;
  if (!s.empty() && s.front() == '.') {
    buf = "0" + std::string(s);
  } else if (s.size() > 1 && s[0] == '-' && s[1] == '.') {
    buf = "-0" + std::string(s.substr(1));
  } else {
    buf = std::string(s);
  }
  double v = 0;
  const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v);
  if (res.ec != std::errc() || res.ptr != buf.data() + buf.size() || !std::isfinite(v)) {
    return false;
  }
  value = v;
  return true;
}

// The decimal syntax of the readers. Returns the index of the first character that
// breaks it, or text.size() when the whole text is a number; allowFraction false
// reads an integer. start receives the index after the leading blanks.
size_t ScanNumber(std::string_view t, bool allowFraction, size_t& start) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  start = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (allowFraction && i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // size() + 1 for a text that ends too early keeps the result different from size(), which would
  // mean success. "+" gives 2, which CharPosition reports as position 2, just past the end.
  if (digits == 0) return i < t.size() ? i : t.size() + 1;
  if (allowFraction && i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return i < t.size() ? i : t.size() + 1;
  }
  return i;
}

// 1-based character position of the byte index i of a UTF-8 text.
int32_t CharPosition(std::string_view t, size_t i) {
  int32_t pos = 1;
  // Continuation bytes (10xxxxxx) are not counted, so a two-byte letter is one position. The
  // second bound keeps the size() + 1 of ScanNumber from reading past the text.
  for (size_t k = 0; k < i && k < t.size(); ++k) {
    if ((static_cast<unsigned char>(t[k]) & 0xC0) != 0x80) ++pos;
  }
  return pos;
}

}  // namespace

std::optional<double> ReadDecimalText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::string point(text);
  for (char& c : point)
    if (c == ',') c = '.';
  int32_t error = 0;
  // ScanNumber allows one point, so 1,234.5 becomes 1.234.5 and is refused rather than read as a
  // thousand.
  const double value = ReadFloatText(point, error);
  if (error != 0 || !std::isfinite(value)) return std::nullopt;
  return value;
}

double ReadFloatText(std::string_view text, int32_t& error) {
  size_t start = 0;
  const size_t end = ScanNumber(text, true, start);
  if (end != text.size()) {
    error = CharPosition(text, end);
    return 0;
  }
  double v = 0;
  if (!CharsToDouble(text.substr(start), v)) {
    error = CharPosition(text, start);
    return 0;
  }
  error = 0;
  return v;
}

int32_t ReadIntText(std::string_view text, int32_t& error) {
  size_t start = 0;
  const size_t end = ScanNumber(text, false, start);
  if (end != text.size()) {
    error = CharPosition(text, end);
    return 0;
  }
  std::string_view s = text.substr(start);
  // front() is valid because ScanNumber accepts only texts with at least one digit.
  if (s.front() == '+') s.remove_prefix(1);
  int32_t v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // 2147483648 passes the syntax but not the 32 bits, so the error points at the start of the
  // number.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    error = CharPosition(text, start);
    return 0;
  }
  error = 0;
  return v;
}

int32_t StrToIntRange(std::string_view text, int32_t min, int32_t max, int32_t& error) {
  int32_t e = 0;
  const int32_t v = ReadIntText(text, e);
  if (e != 0 || v < min || v > max) {
    error = 1;
    return 0;
  }
  error = 0;
  return v;
}

bool HasAllBits(uint8_t flags, uint8_t mask) { return (flags & mask) == mask; }

double StrToFloatChecked(std::string_view text, uint8_t flags, int32_t& error, double lo,
                         double hi) {
  const double v = ReadFloatText(text, error);
  if (error == 0) {
    // Both ends are allowed unless their flag excludes them. A refused value comes back as lo or
    // hi, which look like valid results, so callers must test error.
    const bool refused = (HasAllBits(flags, kCheckNotZero) && v == 0) ||
                         (HasAllBits(flags, kCheckNotLo) && v == lo) ||
                         (HasAllBits(flags, kCheckNotHi) && v == hi) ||
                         (!HasAllBits(flags, kCheckNoLowerBound) && v < lo) ||
                         (!HasAllBits(flags, kCheckNoUpperBound) && v > hi);
    if (!refused) return v;
    error = 1;
  }
  return HasAllBits(flags, kCheckFailToHi) ? hi : lo;
}

void StrToFraction(std::string_view text, double& value, int32_t& error) {
  double v = ReadFloatText(text, error);
  if (error == 0) {
    // 50 becomes 0.5 and 1 becomes 0.01, while 0.99 is taken as a share already.
    value = (v >= 1 && v <= 100) ? v / 100 : v;
    return;
  }
  const std::string t = TrimBlanks(text);
  if (t.empty() || t.back() != '%') return;
  // 150% gives 1.5. A blank before the percent sign still fails, since ReadFloatText allows
  // nothing after the number.
  v = ReadFloatText(std::string_view(t).substr(0, t.size() - 1), error);
  if (error == 0) value = v / 100;
}

void StrToLogCode(std::string_view text, uint8_t& code, int32_t& error) {
  const std::string t = TrimBlanksLeft(text);
  if (t.empty()) {
    code = 255;
    error = 0;
    return;
  }
  const int32_t v = ReadIntText(t, error);
  // ReadIntText also returns 0 on failure, so a bad text gets 255 as well, with error left set.
  if (v == 0) {
    code = 255;
    return;
  }
  if (error != 0) return;
  if (v < 0) {
    error = 1;
    return;
  }
  // 1000 gives 60, and the largest 32-bit value gives 187, so no size collides with 255.
  code = static_cast<uint8_t>(std::nearbyint(20 * std::log10(static_cast<double>(v))));
}

int32_t StrToIntOrHex(std::string_view text, int32_t& error) {
  const std::string t = NormalizeText(text, kNormRemoveBlanks | kNormUpper);
  const int32_t v = StrToIntRange(t, 0, 0x2FFFFFF, error);
  if (error == 0) return v;
  error = 1;
  if (t.size() < 2 || t[0] != '$') return 0;
  uint32_t h = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    const char c = t[i];
    uint32_t digit;
    if (IsDigit(c)) {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return 0;
    }
    h = h * 16 + digit;  // 32 bits, as colour values are stored
  }
  error = 0;
  // $FFFFFFFF comes back as -1, so a negative result can be valid.
  return static_cast<int32_t>(h);
}
