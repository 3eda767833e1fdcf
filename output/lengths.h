#pragma once
// Lengths as the page setup and the RTF styles take them: a number with an
// optional unit, kept in centimetres, written in twips.

#include "data/rtf_styles.h"

#include <string_view>

// Default units of ParseLengthCm and units of LengthToTwips.
enum : int { luMillimetre = 0, luCentimetre = 1, luPoint = 2, luTwip = 3 };

// The text trimmed and upper-cased; trailing letters are the unit ("MM",
// "CM", "M", "PT"), none takes the default unit. False for any other unit
// or an unreadable number; centimetres then keeps its value.
bool ParseLengthCm(std::string_view text, int defaultUnit, double& centimetres);

// LengthToTwips(unit, value) with these units comes with the RTF styles
// (data/rtf_styles.h), as does the form of ParseLengthCm that reports errors.
