#include "output/lengths.h"

#include "core/parse.h"

#include <cctype>
#include <cmath>
#include <string>

bool ParseLengthCm(std::string_view text, int defaultUnit, double& centimetres)
{
  std::string s;
  for (char c : text) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) s.clear();
  else s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  size_t unitStart = s.size();
  while (unitStart > 0 && s[unitStart - 1] >= 'A' && s[unitStart - 1] <= 'Z') --unitStart;
  const std::string unit = s.substr(unitStart, 3);
  s.erase(unitStart);
  double factor = 1;
  switch (defaultUnit) {
    case luMillimetre: factor = 0.1; break;
    case luPoint: factor = 1 / 28.35; break;
    case luTwip: factor = 1.0 / 567; break;
    default: factor = 1; break;
  }
  if (!unit.empty()) {
    if (unit == "MM") factor = 0.1;
    else if (unit == "CM") factor = 1;
    else if (unit == "M") factor = 100;
    else if (unit == "PT") factor = 1 / 28.35;
    else return false;
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) s = "0";
  int32_t error = 0;
  const double number = StrToFloatChecked(s, kCheckNoLowerBound | kCheckNoUpperBound, error, 0, 0);
  if (error != 0) return false;
  centimetres = number * factor;
  return true;
}

int LengthToTwips(int unit, double value)
{
  double twips = value * 567;
  if (unit == luMillimetre) twips = value * 56.7;
  else if (unit == luPoint) twips = value * 20;
  return static_cast<int>(std::nearbyint(twips));
}
