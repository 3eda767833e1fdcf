#pragma once
// Frame lines: "L" pieces of a markup line (MakeLineTag) mark the ends of
// horizontal and vertical lines and of shaded bars. While a list is drawn
// with kDrawCollectFrameLines the renderer collects them where they fall;
// TLineElements::Draw then joins matching ends and draws boxes and bars
// around the cells of a table.
//
// Letters: "U" starts a vertical line downward and "O" ends one from above;
// "R" starts a horizontal line to the right and "L" ends one from the left;
// "T" and "B" are the two ends of a shaded vertical bar. For "O", "U", "L"
// and "R" the first value moves the anchor left by that many percent of a
// cell width ("W") and the second moves it down by that many percent of a
// cell height. For "T" and "B" the first value is a colour letter and the
// anchor is x itself; the second value moves it down as above.

#include <QPolygon>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TCanvas;

struct TLineElement {
  int32_t X = 0;
  int32_t Y = 0;
  char Letter = 0;  // upper case
  int32_t First = 0;
  int32_t Second = 0;
  bool Joined = false;
};

class TLineElements {
public:
  // The row height divided by the height of "W"; the painter sets it before
  // each drawing.
  double RowFactor = 0;
  // Width of the frame lines: 1 draws black lines, more draws shaded lines.
  int32_t LineWidth = 4;

  // Takes a frame-line piece's text drawn at (x, y): the letter and the two
  // values, 9 bytes. Anything else, and a negative place, is passed over.
  void Add(int32_t x, int32_t y, std::string_view text);
  void Clear() { Elements_.clear(); }
  // Joins the ends; mode 1 also draws the lines and bars.
  void Draw(TCanvas& canvas, int mode);

  int Count() const { return static_cast<int>(Elements_.size()); }
  const TLineElement& operator[](int i) const { return Elements_[static_cast<size_t>(i)]; }

private:
  std::vector<TLineElement> Elements_;
};

// The shared list the renderer collects into; made when first needed, kept
// to the end of the program. Painters clear it per column.
extern std::unique_ptr<TLineElements> MarkupLineElements;

// A shaded bar of width b from y1 down to y2 at x, its faces in the colours
// of the colour letter.
void DrawBar(TCanvas& canvas, int x, int y1, int y2, int32_t colourLetter, int b);
// A frame line of width d: a black line for 1, shaded horizontal or
// vertical lines beyond.
void DrawFrameLine(TCanvas& canvas, int x1, int y1, int x2, int y2, int d);

// The button colours the shaded frames and bars are drawn in.
int32_t ButtonFaceColour();
int32_t ButtonHighlightColour();
int32_t ButtonShadowColour();
