/*
 * Bridges a string view to the error-flag form of ParseLengthCm, writing the output only after
 * success.
 */
#include "output/lengths.h"

#include "data/rtf_styles.h"

#include <string>

bool ParseLengthCm(std::string_view text, int defaultUnit, double& centimetres)
{
  bool error = false;
  const double value = ParseLengthCm(std::string(text), defaultUnit, error);
  if (error) return false;
  centimetres = value;
  return true;
}
