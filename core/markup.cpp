#include "core/markup.h"

#include <algorithm>

uint8_t MarkupDrawFlags = 0;

std::string IntToByteString(int32_t value)
{
  uint32_t v = static_cast<uint32_t>(value);
  std::string r(4, '\0');
  for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return r;
}

int32_t ByteStringToInt(std::string_view text)
{
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < text.size(); ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

std::string IntToBytes(int32_t value) { return IntToByteString(value); }

std::string BytesToText(const void* buffer, size_t n)
{
  if (!buffer) return {};
  return std::string(static_cast<const char*>(buffer), std::min<size_t>(n, 20));
}

std::string MakeMarkupTag(uint8_t kind, std::string_view text)
{
  std::string r;
  r.reserve(text.size() + 7);
  r.push_back(static_cast<char>(kMarkupPiece));
  r.push_back(static_cast<char>(kind));
  if (text.size() < kMarkupLongLength) {
    r.push_back(static_cast<char>(text.size()));
  } else {
    // A one-byte length would wrap and let the rest of the text spill out as
    // markup; such texts carry their length in four bytes.
    r.push_back(static_cast<char>(kMarkupLongLength));
    r += IntToByteString(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
  }
  r.append(text.substr(0, std::min<size_t>(text.size(), INT32_MAX)));
  return r;
}

std::string PrefixWidth(uint16_t width, std::string_view text)
{
  std::string r;
  r.reserve(text.size() + 2);
  r.push_back(static_cast<char>(width & 0xFF));
  r.push_back(static_cast<char>(width >> 8));
  r.append(text);
  return r;
}

std::string MakeAlignTag(uint8_t kind, std::string_view text)
{
  if (text.empty()) return {};
  return MakeMarkupTag(kind, PrefixWidth(0, text));
}

std::string MakeAlignTagWidth(uint8_t kind, uint16_t width, std::string_view text)
{
  return MakeMarkupTag(kind, PrefixWidth(width, text));
}

std::string MakeLineTag(char letter, int32_t first, int32_t second)
{
  std::string body(1, letter);
  body += IntToByteString(first);
  body += IntToByteString(second);
  return MakeMarkupTag(kPieceFrameLine, body);
}

bool ReadMarkupPiece(std::string_view text, size_t pos, TMarkupPiece& piece)
{
  if (pos + 2 >= text.size() || static_cast<uint8_t>(text[pos]) != kMarkupPiece) return false;
  uint8_t lengthByte = static_cast<uint8_t>(text[pos + 2]);
  size_t start = pos + 3;
  size_t length = lengthByte;
  if (lengthByte == kMarkupLongLength) {
    if (start + 4 > text.size()) return false;
    int32_t n = ByteStringToInt(text.substr(start, 4));
    if (n < static_cast<int32_t>(kMarkupLongLength)) return false;
    length = static_cast<size_t>(n);
    start += 4;
  }
  if (length > text.size() - start) return false;
  piece.Kind = static_cast<uint8_t>(text[pos + 1]);
  piece.TextStart = start;
  piece.TextLength = length;
  piece.End = start + length;
  return true;
}

std::string StripInfoPieces(std::string_view text)
{
  size_t pos = 0;
  TMarkupPiece p;
  while (ReadMarkupPiece(text, pos, p) && p.Kind == kPieceInfo) pos = p.End;
  return std::string(text.substr(pos));
}

int GetLineHeightPercent(std::string_view line)
{
  if (line.size() >= 4 && static_cast<uint8_t>(line[0]) == kMarkupPiece &&
      static_cast<uint8_t>(line[1]) == kPieceLineHeight && static_cast<uint8_t>(line[2]) == 1)
    return static_cast<uint8_t>(line[3]);
  return 100;
}
