#pragma once
// The one interpreter of markup texts (core/markup.h): draws a text on a
// canvas, or only measures it, and returns how far the pen moved. Lists,
// tables, chart legends, the data-entry helps and printing all draw through
// it; the tab-list services call it per cell.
//
// Runs between control bytes are UTF-8 and are drawn with one output call
// each; symbols are drawn one by one in the font the symbol-font map gives.

#include "core/astro_font.h"
#include "core/canvas.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class THorBasis0;

// The interpreted state of one markup text: what StepMarkupCode reads and
// changes. The RTF export drives StepMarkupCode with a state of its own to
// split a text into style runs.
struct TMarkupState {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Lowered = false;
  int32_t DefaultColour = 0;  // the colour the text started with
  int32_t Colour = 0;
  std::string Run;            // text not yet drawn
  int UnderlineNext = 0;      // the "&" counter
  bool Flush = false;         // the style or colour changed: the run ends here
  bool Symbol = false;        // a symbol stands at the position just stepped over
  TGlyph Glyph = 0;
  bool Piece = false;         // a tagged piece stands there
  uint8_t PieceKind = 0;
  std::string_view PieceText;

  // A state that starts with the canvas font's style and colour.
  static TMarkupState FromFont(const TCanvasFont& font);
};

// Interprets the code or character at pos (0-based) and moves pos past what
// it consumed. Appends ordinary characters (a whole UTF-8 sequence) to the
// run; sets Flush where the run must end, Symbol and Piece for the caller to
// draw. The step that ends the underline of the character after "&" consumes
// nothing, so that the character after it starts a run of its own.
void StepMarkupCode(TMarkupState& state, std::string_view text, size_t& pos);

// Draws the text with its top left at (x, y) and returns the pen's advance.
// A negative x or y only measures: the result is the text's width. The
// canvas font keeps the style, size and colour of the last run.
int32_t DrawMarkupText(TCanvas& canvas, int x, int y, std::string_view text);
// One tagged piece of the given kind at x; a negative y measures.
int32_t DrawFormattedField(TCanvas& canvas, uint8_t kind, int x, std::string_view text, int y);

int32_t MeasureTextWidth(TCanvas& canvas, std::string_view text);
int32_t MeasureTextHeight(TCanvas& canvas, std::string_view text);
// Aligns a number under a mask ("99:", "99.", "99p", "999p", "-"): blanks go
// in front until the text matches, and x moves right by the width of the
// mask characters they took instead.
void PadToMask(TCanvas& canvas, std::string& text, std::string_view mask, int& x);
bool HasNonBlank(std::string_view text);

// When set, every width and height is measured on this canvas in the drawing
// canvas's font (the metafile export measures on the screen's paint box so
// that the exported layout matches the screen).
extern TCanvas* MeasureCanvas;
// The main window's canvas: measures again a non-empty text that a canvas
// measured 0 pixels wide.
extern TCanvas* SpareCanvas;
// The span count of the last "S" piece drawn; the tab-list services read and
// clear it.
extern int32_t MarkupSkipStops;
// Set by the application shell while its start-up screen shows: symbols then
// advance the pen by nothing.
extern bool StartupScreenActive;

// The colour of a planet-table position (0..39) for a horoscope or none. The
// formula layer installs the full rule (ruler colours); until then the
// settings' planet colour is taken.
using TPlanetColourHook = std::function<int32_t(int position, const THorBasis0* horoscope)>;
void SetPlanetColourHook(TPlanetColourHook hook);
int32_t GetPlanetColour(int position, const THorBasis0* horoscope);
// Set by drawing code just before it draws a list with planet symbols and
// back to null after; point symbols take their colours for it.
extern const THorBasis0* ColourHoroscope;
