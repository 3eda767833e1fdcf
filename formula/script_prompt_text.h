#pragma once
// The texts of the script prompts, taken apart without any widget: a line
// of the query screen becomes its runs (colours, bold, the marked words
// that answer a click), and a packed choice string becomes its items.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kAbfrageColumns = 80;
inline constexpr int kAbfrageLines = 21;

// Colour codes 0 to 15 of the query screen.
struct TAbfrageRgb {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
};
TAbfrageRgb AbfrageColor(int code);

// One run of a line: a label at a column.
struct TAbfrageRun {
  int Column = 0;        // from 0
  std::string Text;      // cut so that it ends by column 80
  int Tag = 0;           // the answer when it is clicked; 0 none
  int FontColour = -1;   // colour code; -1 the default colours
  int BackColour = -1;
  bool Bold = true;
};

// A line of the query screen. Character 22 and an attribute byte set the
// colours (low four bits the text, high four the background), "@" switches
// bold and returns to the default colours, "~word~K" is a marked word that
// answers with the code of K (plus 1000 when K ends the line; a "~" right
// behind K goes with it), and the box-drawing characters of the OEM code
// page become "|", "-" and "+".
std::vector<TAbfrageRun> ParseAbfrageLine(std::string_view text);

// Items of a packed choice string: item n begins three bytes after the
// first bytes 0 and n and ends before the bytes n and 0 that follow; the
// items end at the first n for which either pair is missing.
std::vector<std::string> ParseAuswahlItems(std::string_view packed);
