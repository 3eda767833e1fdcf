#pragma once
// Tabbed markup lines: cells separated by tabs, drawn at the column stops of
// a tab list. Lists measure their lines once after building them (every
// column as wide as its widest cell), write the column widths into their
// aligned pieces, then draw line by line. A cell spans further columns
// through an "S" piece.

#include "core/typed_array.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TCanvas;
class TStringList;

// The column stops: pixel positions from the start of the line, one per
// column and not decreasing; stop i is the right edge of column i, column 0
// starting at 0. While measuring it also keeps the widths of spanning cells.
class TTabListe : public CIntArray {
public:
  int32_t Stop(int i) const { return GetInt(i); }
  // Removes the stops and the spans.
  void Clear();
  // Distance from stop a to stop b; a below 0 stands for the line's start.
  // 0 when a is not below b or lies beyond the last stop; b beyond the last
  // stop counts as the last stop.
  int32_t GetSpan(int a, int b) const;
  // Stop i and every later stop grow by w; stops equal to the last one are
  // appended first when i lies beyond it.
  void Widen(int i, int32_t w);
  // Column i becomes exactly w wide; later columns keep their widths.
  void SetColumnWidth(int i, int32_t w);
  void SetMinColumnWidth(int i, int32_t w);
  void SetColumnWidths(int a, int b, int32_t w);
  int32_t GetMaxColumnWidth(int a, int b) const;
  // A cell from stop a to stop b needs width w (the larger one is kept).
  void AddSpan(int a, int b, int32_t w);
  // Widens the stops so that every span fits, from left to right, each span
  // widening only its last column; then forgets the spans.
  void ApplySpans();

private:
  std::unique_ptr<C3IntegerArray> Spans_;
};

// Bytes of the code or character at pos as the cell scanning steps over
// them: a colour code with its 4 bytes, a piece whole, a symbol code with its
// index, "\" and "#" with the byte after them.
size_t MarkupCodeLength(std::string_view line, size_t pos);
// The end of the cell that starts at pos: the offset of the tab that ends
// it, or the line's length. Codes, pieces and the byte after "\" or "#" never
// end a cell. complete is false when the line ends inside a code.
size_t ScanMarkupCell(std::string_view line, size_t pos, bool& complete);

// Draws the cells of the line at the stops from x; returns the line's width
// (a cell wider than its column pushes it to the cell's right end).
int32_t DrawTabbedLine(TCanvas& canvas, int x, int y, const TTabListe& tabs, std::string_view line);
inline int32_t DrawTabbedText(TCanvas& canvas, int x, int y, const TTabListe& tabs, std::string_view text)
{
  return DrawTabbedLine(canvas, x, y, tabs, text);
}
// Draws the line at y and moves y down by the line height, scaled by the
// line's own height piece.
int32_t DrawTabbedLineAdvance(TCanvas& canvas, int x, int& y, const TTabListe& tabs, std::string_view line,
                              int lineHeight);

// Stops for the lines (adding to those already there); the result is the
// total width. Every cell is measured with a "W" appended, alone plus 2
// pixels, or with an "I" appended.
int32_t MeasureColumnsWide(TCanvas& canvas, TTabListe& tabs, TStringList& lines);
int32_t MeasureColumns(TCanvas& canvas, TTabListe& tabs, TStringList& lines);
int32_t MeasureColumnsNarrow(TCanvas& canvas, TTabListe& tabs, TStringList& lines);

// Flags of FillAlignWidths.
enum : uint8_t { kAlignCentre = 1, kAlignRight = 2 };
// Writes into the "M" (flag 1) and "R" (flag 2) pieces of lines first..last
// the width of the columns their cell covers.
void FillAlignWidths(const TTabListe& tabs, TStringList& lines, int first, uint8_t flags, int last);
void FillAlignWidthsAll(const TTabListe& tabs, TStringList& lines, uint8_t flags);

// The whole text of a line; a long line of a TMegaStringList included.
std::string ListLineText(TStringList& lines, int index);
