#pragma once
// What a user reads of a markup line: the visible text of its pieces and
// symbols, and its cells between the tabs.

#include "core/markup.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the reader shows what a user sees besides the text: the kind of a
// formatted field (its alignment and size), as {kind:text}, and the frame
// lines a piece draws, as [letter first second].
enum : unsigned { kShowFieldKinds = 1, kShowFrameLines = 2 };

// The visible text of markup: pieces give their text (aligned ones without
// their width prefix), symbols become <P n>, <A n>, <S n>, hidden keys,
// the marks of heading lines and style codes vanish.
inline std::string PlainText(std::string_view line, unsigned show = 0)
{
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const auto c = static_cast<uint8_t>(line[i]);
    if (c == kMarkupPiece) {
      TMarkupPiece piece;
      if (!ReadMarkupPiece(line, i, piece)) {
        ++i;
        continue;
      }
      std::string_view text = line.substr(piece.TextStart, piece.TextLength);
      if (piece.Kind == kPieceCentre || piece.Kind == kPieceRight) text.remove_prefix(std::min<size_t>(2, text.size()));
      if (piece.Kind == kPieceFrameLine && (show & kShowFrameLines) && text.size() >= 9)
        out += std::string("[") + text[0] + " " + std::to_string(ByteStringToInt(text.substr(1, 4))) + " " +
               std::to_string(ByteStringToInt(text.substr(5, 4))) + "]";
      else if (piece.Kind >= 1 && piece.Kind <= 10 && (show & kShowFieldKinds))
        out += "{" + std::to_string(piece.Kind) + ":" + PlainText(text, show) + "}";
      else if (piece.Kind != kPieceInfo && piece.Kind != kPieceFrameLine && piece.Kind != kPieceSpan &&
               piece.Kind != kPieceLineHeight && piece.Kind != kPieceHeader && piece.Kind != kPieceRepeatLine)
        out += PlainText(text, show);
      i = piece.End;
    } else if ((c == kMarkupPoint || c == kMarkupAspect || c == kMarkupSign) && i + 1 < line.size()) {
      out += std::string("<") + (c == kMarkupPoint ? "P" : c == kMarkupAspect ? "A" : "S") + " " +
             std::to_string(static_cast<uint8_t>(line[i + 1])) + ">";
      i += 2;
    } else if (c == kMarkupStyle || c == kMarkupExport) {
      i += 2;
    } else if (c == kMarkupColour) {
      i += 5;
    } else {
      out += line[i++];
    }
  }
  return out;
}

inline std::vector<std::string> Cells(const std::string& line, unsigned show = 0)
{
  std::vector<std::string> cells;
  std::string plain = PlainText(line, show);
  size_t start = 0;
  for (size_t p; (p = plain.find('\t', start)) != std::string::npos; start = p + 1) cells.push_back(plain.substr(start, p - start));
  cells.push_back(plain.substr(start));
  return cells;
}
