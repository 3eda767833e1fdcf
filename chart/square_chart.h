#pragma once
// The Indian square chart: twelve fixed sign cells around an empty centre,
// between an inner square of half-width a and an outer one of half-width b
// (the layout's circles marked "Quadrat"). Sign 12 is the top-left corner,
// signs 1 to 3 run along the top, 4 to 6 down the right side, 7 to 9 back
// along the bottom and 10, 11 up the left side. A zodiac ring, a planet ring
// and an axis set of the layout marked "Indisch1" draw the walls with the
// sign glyphs, the points listed in their sign's cell, and the diagonal of
// the ascendant's cell.

class CAchsenDef;
class CPlanetDef;
class CTierkreisDef;
class THorBasis;
class TMyCanvas;

// One cell in logical units (y downward): its edges, the corner of the wall
// the square zodiac draws for it, and the direction from that corner into
// the cell.
struct TSquareCell {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int CornerX = 0, CornerY = 0;
  int Dx = 0, Dy = 0;
};
// Sign 1..12 for half-widths a < b; an empty cell for another sign.
TSquareCell SquareCell(int sign, int a, int b);

// The slots a cell of this size gives its points: the slot side e (also the
// step between symbols) and the symbol height in thousandths of the chart
// width. Normal slots are 55 symbol sizes; a cell with more points than
// those hold (one slot less when a square is kept for the sign glyph) gets
// smaller ones, never below 1 unit, so that a flat or crowded cell never
// divides by nothing; points that still do not fit overlap.
struct TCellSlots {
  int Slot = 0;
  int SymbolHeight = 0;
};
TCellSlots SquareCellSlots(int width, int height, int count, bool keepsGlyphSquare, double symbolSize);

void PaintSquareZodiac(TMyCanvas& canvas, const CTierkreisDef& zodiac, THorBasis* h);
void PaintSquarePlanetCells(TMyCanvas& canvas, const CPlanetDef& ring, THorBasis* h);
// The diagonal of the ascendant's cell, lower left to upper right.
void PaintSquareAscendant(TMyCanvas& canvas, const CAchsenDef& axes, THorBasis* h);
