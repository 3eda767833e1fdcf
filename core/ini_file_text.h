#pragma once
// Text helpers shared by the two halves of the INI code (the file itself and
// the exchange calls). Not for use elsewhere.

#include "core/format.h"
#include "core/parse.h"
#include "core/text_services.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ini_text {

inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

inline std::string Trim(std::string_view s)
{
  size_t a = 0, b = s.size();
  while (a < b && IsBlankOrTab(s[a])) ++a;
  while (b > a && IsBlankOrTab(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

inline std::string TrimRightBlanks(std::string s)
{
  while (!s.empty() && IsBlankOrTab(s.back())) s.pop_back();
  return s;
}

// Every blank removed, a-z upper-cased: the form in which names are matched.
inline std::string NormalizeNames(std::string_view s) { return NormalizeText(s, 0x14); }
inline std::string RemoveBlanks(std::string_view s) { return NormalizeText(s, 0x04); }
inline std::string UpperAZ(const std::string& s) { return NormalizeText(s, 0x10); }

// A whole number in decimal, or "$" with up to eight hexadecimal digits
// (taken as the 32-bit pattern, so "$FFFFFFFF" is -1).
inline bool ParseInt32(std::string_view s, int32_t& out)
{
  if (s.empty()) return false;
  if (s[0] == '$') {
    if (s.size() < 2 || s.size() > 9) return false;
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  if (s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

inline bool ParseIntRange(std::string_view s, int32_t min, int32_t max, int32_t& out)
{
  int32_t v;
  if (!ParseInt32(s, v) || v < min || v > max) return false;
  out = v;
  return true;
}

inline bool ParseIntOrHex(std::string_view s, int32_t& out)
{
  int32_t error = 0;
  int32_t v = StrToIntOrHex(s, error);
  if (error != 0) return false;
  out = v;
  return true;
}

// A number with "." as decimal separator, whatever the locale.
inline bool ParseDouble(std::string_view s, double& out)
{
  int32_t error = 0;
  double v = ReadFloatText(Trim(s), error);
  if (error != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

inline bool ParseFraction(std::string_view s, double& out)
{
  int32_t error = 0;
  double v = 0;
  StrToFraction(s, v, error);
  if (error != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

inline std::string FormatEng(double value) { return FormatEngineering(value); }
inline std::string HexDollar(int32_t v) { return IntToHexDollar(v); }
inline std::string CutTok(std::string& text, std::string_view delims, int maxLen)
{
  return CutToken(text, delims, maxLen);
}

inline std::vector<std::string> SplitComma(const std::string& s)
{
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(',', start);
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

}  // namespace ini_text
