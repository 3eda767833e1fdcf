#pragma once
// Pieces of the printed chart page that callers and tests use on their own.

#include "output/page_geometry.h"

#include <cstdint>
#include <string>

class THorBasis;

// The date line of the title box: date D.M.YYYY, two blanks, time and zone.
std::string DateLineOfTitleBox(THorBasis& h);
// The position-column word without the columns the horoscope cannot fill
// (no birth time, no place or axes, no motion). The caller's copy changes,
// never the setting.
uint16_t TrimPositionColumns(THorBasis& h, uint16_t columns);
// The first extra column of the word in the page's order, with its heading.
uint16_t SecondColumnOf(uint16_t columns, std::string& heading);
// Whether the corner lies in the largest circle standing at the frame's top
// left; when not, the frame's chart centre moves up to the lowest centre
// that leaves the corner outside.
bool CornerInChartCircle(int x, int y, PageFrame& frame);
