#pragma once
// Markup text: display lines with embedded control bytes, shared by the
// lists, tables, chart legends, printed pages and the RTF export.
//
// Control bytes:
//   19 c1 c2 c3 c4   text colour (32-bit colour value, low byte first; -1 and 1
//                    restore the colour the text started with)
//   20 letter        export code ("-" optional hyphen, "L" line break, "P" page number)
//   21 letter        style switch (F/f bold, K/k italic, U/u underline, L/l lowered, N all off)
//   22 kind n text   tagged piece (see below)
//   23 1             retrograde mark of the symbol font
//   24 s, 25 a, 26 p sign, aspect and point symbols
//   "&" underlines the next character, "@" toggles bold, "\" quotes the next byte,
//   tab separates cells.
//
// A tagged piece is byte 22, its kind byte, a length byte n and n bytes of
// text. A piece text of 255 bytes or more cannot be counted in one byte: its
// length byte is then 255 and the true length follows in four bytes, low byte
// first. Pieces of up to 254 bytes keep the plain one-byte form, so every
// reader must go through ReadMarkupPiece rather than take the length byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum : uint8_t {
  kMarkupColour = 19,
  kMarkupExport = 20,
  kMarkupStyle = 21,
  kMarkupPiece = 22,
  kMarkupRetrograde = 23,
  kMarkupSign = 24,
  kMarkupAspect = 25,
  kMarkupPoint = 26,
};

// Length byte that announces a four-byte length.
inline constexpr uint8_t kMarkupLongLength = 255;

// Kinds of tagged pieces that are letters.
enum : uint8_t {
  kPieceLineHeight = 'H',
  kPieceInfo = 'I',
  kPieceHeader = 'K',
  kPieceRepeatLine = 'k',
  kPieceFrameLine = 'L',
  kPieceCentre = 'M',
  kPieceRight = 'R',
  kPieceAdvance = 'l',
  kPieceSpan = 'S',
  kPieceHidden = 'h',
  kPieceHalfBlank = 's',
};

// Drawing flags of the renderer, process-wide, 0 at start; callers set them
// just before they draw and back to 0 afterwards.
enum : uint8_t {
  kDrawAspectColours = 1,
  kDrawSignColours = 2,
  kDrawPointColours = 4,
  kDrawCollectFrameLines = 8,
};
extern uint8_t MarkupDrawFlags;

// Byte 22, the kind, the length and the text.
std::string MakeMarkupTag(uint8_t kind, std::string_view text);
// The width as two bytes, low byte first, followed by the text.
std::string PrefixWidth(uint16_t width, std::string_view text);
// Empty for an empty text; otherwise a piece whose text starts with width 0.
std::string MakeAlignTag(uint8_t kind, std::string_view text);
std::string MakeAlignTagWidth(uint8_t kind, uint16_t width, std::string_view text);
// Frame-line piece "L": the letter and the two values, 12 bytes in all.
std::string MakeLineTag(char letter, int32_t first, int32_t second);

std::string IntToByteString(int32_t value);
// The first four bytes, low byte first; missing bytes count as 0.
int32_t ByteStringToInt(std::string_view text);
std::string IntToBytes(int32_t value);
// The first n bytes of a buffer; n is at most 20.
std::string BytesToText(const void* buffer, size_t n);

// One tagged piece found in a markup text.
struct TMarkupPiece {
  uint8_t Kind = 0;
  size_t TextStart = 0;   // 0-based offset of the piece's text
  size_t TextLength = 0;
  size_t End = 0;         // offset just past the piece
};

// Reads the piece that starts at offset pos (where byte 22 stands). False
// when the bytes there are no piece lying wholly inside the text; the caller
// then drops byte 22 alone and treats what follows as ordinary text.
bool ReadMarkupPiece(std::string_view text, size_t pos, TMarkupPiece& piece);

// The text without its leading "I" pieces.
std::string StripInfoPieces(std::string_view text);
// The line height in percent of a line that starts with an "H" piece of one
// byte; 100 otherwise.
int GetLineHeightPercent(std::string_view line);
