#pragma once
// The terms (bounds) of the signs after the Egyptian and the Chaldean
// tables: per sign the degrees of the sign that each of the five rulers
// holds. A degree ring shows them as arcs in the ruler's colour.

#include <array>
#include <cstdint>

struct TTermSpan {
  uint8_t First;  // degrees of the sign
  uint8_t Last;
};

// The rulers in the order they are drawn: Jupiter, Venus, Mercury, Mars,
// Saturn; their colours as colour values (red in the low byte): green,
// fuchsia, aqua, red, blue.
inline constexpr int kTermRulerCount = 5;
inline constexpr std::array<int32_t, kTermRulerCount> kTermColours = {0x008000, 0xFF00FF, 0xFFFF00, 0x0000FF,
                                                                      0xFF0000};

using TTermTable = std::array<std::array<TTermSpan, kTermRulerCount>, 12>;

inline constexpr TTermTable kEgyptianTerms = {{
    {{{0, 6}, {6, 12}, {12, 20}, {20, 25}, {25, 30}}},
    {{{14, 22}, {0, 8}, {8, 14}, {27, 30}, {22, 27}}},
    {{{6, 12}, {12, 17}, {0, 6}, {17, 24}, {24, 30}}},
    {{{19, 26}, {7, 13}, {13, 19}, {0, 7}, {26, 30}}},
    {{{0, 6}, {6, 11}, {18, 24}, {24, 30}, {11, 18}}},
    {{{17, 21}, {7, 17}, {0, 7}, {21, 28}, {28, 30}}},
    {{{14, 21}, {21, 28}, {6, 14}, {28, 30}, {0, 6}}},
    {{{19, 24}, {7, 11}, {11, 19}, {0, 7}, {24, 30}}},
    {{{0, 12}, {12, 17}, {17, 21}, {26, 30}, {21, 26}}},
    {{{7, 14}, {14, 22}, {0, 7}, {26, 30}, {22, 26}}},
    {{{13, 20}, {7, 13}, {0, 7}, {20, 25}, {25, 30}}},
    {{{12, 16}, {0, 12}, {16, 19}, {19, 28}, {28, 30}}},
}};

inline constexpr TTermTable kChaldeanTerms = {{
    {{{0, 6}, {6, 14}, {14, 21}, {21, 26}, {26, 30}}},
    {{{15, 22}, {0, 8}, {8, 15}, {26, 30}, {22, 26}}},
    {{{7, 14}, {14, 21}, {0, 7}, {25, 30}, {21, 25}}},
    {{{6, 13}, {20, 27}, {13, 20}, {0, 6}, {27, 30}}},
    {{{19, 25}, {13, 19}, {6, 13}, {25, 30}, {0, 6}}},
    {{{13, 18}, {7, 13}, {0, 7}, {24, 30}, {18, 24}}},
    {{{11, 19}, {6, 11}, {19, 24}, {24, 30}, {0, 6}}},
    {{{6, 14}, {14, 21}, {21, 27}, {0, 6}, {27, 30}}},
    {{{0, 8}, {8, 14}, {14, 19}, {25, 30}, {19, 25}}},
    {{{12, 19}, {0, 6}, {6, 12}, {19, 25}, {25, 30}}},
    {{{20, 25}, {12, 20}, {6, 12}, {25, 30}, {0, 6}}},
    {{{8, 14}, {0, 8}, {14, 20}, {20, 26}, {26, 30}}},
}};
