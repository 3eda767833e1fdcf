#pragma once
// Internal helpers of the readers and writers (not for use outside core/parse*, core/format*).

#include <string>
#include <string_view>

// TEMPORARY stand-ins until the shared text, code-page and math services land on main.
namespace parse_detail {

inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace parse_detail

inline std::string TrimBlanksTabsLeft(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && parse_detail::IsBlankOrTab(t[i])) ++i;
  return std::string(t.substr(i));
}

inline std::string TrimBlanksTabs(std::string_view t) {
  std::string s = TrimBlanksTabsLeft(t);
  while (!s.empty() && parse_detail::IsBlankOrTab(s.back())) s.pop_back();
  return s;
}
