#pragma once
// Colour values as the settings files keep them: 32-bit numbers with red in
// the low byte, green in the second and blue in the third ($00BBGGRR). The
// high byte of a positive value (palette marks of the old format) is
// ignored. A negative value -n names system colour n (window text, button
// face and so on), which is taken from the application palette when drawn.

#include <QColor>

#include <cstdint>

// Default colour (-1 and 1 in markup texts mean "the colour the text began with").
inline constexpr int32_t kColourWhite = 0x00FFFFFF;
inline constexpr int32_t kColourBlack = 0;

// The colour to draw with; system colours come from the application palette.
QColor ColorValueToQColor(int32_t value);
// The stored value of a colour: always a plain RGB value.
int32_t QColorToColorValue(const QColor& colour);
// Composes a colour value from its parts.
constexpr int32_t MakeColorValue(int red, int green, int blue)
{
  return static_cast<int32_t>((static_cast<uint32_t>(blue & 0xFF) << 16) |
                              (static_cast<uint32_t>(green & 0xFF) << 8) |
                              static_cast<uint32_t>(red & 0xFF));
}
