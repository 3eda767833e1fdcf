/*
 * Walks a markup text byte by byte and turns it into RTF body text or plain UTF-8. Both walks step
 * alike: a style, export or symbol code takes its argument byte with it, a colour code four bytes,
 * a tagged piece all up to its end. A symbol goes from kind and index through the current
 * symbol-font map to a code point and, for RTF, on to the font that draws it. The font numbers
 * written with symbols refer to the entries of RtfSymbolFontTable, so a document needs both.
 */
#include "core/markup_rtf.h"

#include "core/astro_font.h"
#include "core/codepage.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <algorithm>
#include <cstdint>

namespace {

// Null while no settings object exists; SymbolCodePoint then falls back to the symbol table.
const CAstroFont* SymbolMap()
{
  CParameter* p = Parameter();
  return p ? SymbolFontOf(*p) : nullptr;
}

TSymbolKind KindOfMarkup(unsigned char kind)
{
  switch (kind) {
  case kMarkupSign: return kSymbolSign;
  case kMarkupAspect: return kSymbolAspect;
  case kMarkupRetrograde: return kSymbolRetrograde;
  default: return kSymbolPoint;
  }
}

// The code point the symbol map shows for a glyph; without a map the usual
// symbol of the table.
char32_t SymbolCodePoint(unsigned char kind, unsigned char index)
{
  if (const CAstroFont* map = SymbolMap()) return GlyphChar(map->GlyphFor(kind, index));
  // Aspects have no fallback without a map: 0 tells the callers to write no symbol.
  if (kind == kMarkupAspect) return 0;
  const TSymbolEntry* e = FindSymbol(KindOfMarkup(kind), index);
  return e ? e->CodePoint : 0;
}

// Writes the high half of the byte first: 0xFC gives \'fc, 0xE9 gives \'E9.
void AppendHex(std::string& out, unsigned char b)
{
  // The German letters keep the small digits the documents always had.
  const bool german = b == 0xFC || b == 0xE4 || b == 0xC4 || b == 0xF6 || b == 0xD6 || b == 0xDC || b == 0xDF;
  const char* kHex = german ? "0123456789abcdef" : "0123456789ABCDEF";
  out += "\\'";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// A character beyond ASCII: its Windows code page byte, or a Unicode escape
// (RTF counts in signed 16-bit units, so higher planes take a surrogate pair).
void AppendNonAscii(std::string& out, char32_t cp)
{
  // The single-byte form is tried first; a negative result means that the code page lacks the
  // character.
  if (const int b = UnicodeToWin1252(cp); b >= 0) {
    AppendHex(out, static_cast<unsigned char>(b));
    out += "{}";
    return;
  }
  auto unit = [&out](uint32_t u) {
    out += "\\u" + std::to_string(u > 32767 ? static_cast<int32_t>(u) - 65536 : static_cast<int32_t>(u)) + "?";
  };
  // For U+1F600, v is 0xF600: its upper bits 0x3D give the unit 0xD83D and its lower ten bits
  // 0x200 give 0xDE00.
  if (cp > 0xFFFF) {
    const uint32_t v = cp - 0x10000;
    unit(0xD800 + (v >> 10));
    unit(0xDC00 + (v & 0x3FF));
  } else {
    unit(cp);
  }
}

}  // namespace

std::string RtfSymbolFontTable()
{
  std::string table;
  for (int f = 0; f < kSymbolFontFileCount; ++f)
    table += "{\\f" + std::to_string(kRtfSymbolFontNumber + f) + "\\fswiss\\fcharset0\\fprq2 " +
             SymbolFontFamily(static_cast<TSymbolFontFile>(f)) + ";}";
  return table;
}

std::string SymbolRtf(unsigned char kind, unsigned char index)
{
  const char32_t cp = SymbolCodePoint(kind, index);
  if (cp == 0) return {};
  // The font that draws the symbol on the screen, its second design included.
  const QString family = ResolveSymbolChar(cp).Family;
  // The index found is added to kRtfSymbolFontNumber, so entry 2 is written as f36. A family that
  // matches no entry keeps DejaVu Sans.
  int font = kDejaVuSans;
  for (int f = 0; f < kSymbolFontFileCount; ++f)
    if (family == QLatin1String(SymbolFontFamily(static_cast<TSymbolFontFile>(f)))) font = f;
  std::string out = "{\\f" + std::to_string(kRtfSymbolFontNumber + font) + " ";
  const char32_t ch = SymbolTextChar(cp);
  // The character may be one that RTF reads as syntax; a bare brace would open or close a group.
  if (ch == '\\' || ch == '{' || ch == '}') out += '\\';
  if (ch >= 32 && ch < 128)
    out += static_cast<char>(ch);
  else
    AppendNonAscii(out, ch);
  return out + "}";
}

std::string MarkupToRtf(std::string_view text, int fontNumber)
{
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  const size_t n = text.size();
  size_t pos = 0;
  // Two-byte codes move pos by 2 even when the text ends before their argument. Then pos lands
  // past n and the loop ends, so "last" only has to guard the reading of the argument.
  while (pos < n) {
    const auto b = static_cast<unsigned char>(text[pos]);
    const bool last = pos + 1 >= n;
    switch (b) {
    case '\t':
      out += "\\tab{}";
      ++pos;
      continue;
    case kMarkupExport:
      if (!last) {
        switch (text[pos + 1]) {
        case '-': out += "\\-{}"; break;
        case 'L': out += "\\line{}"; break;
        case 'P': out += "{\\field{\\*\\fldinst { PAGE }}}"; break;
        default: break;
        }
      }
      pos += 2;
      continue;
    case kMarkupStyle:
      if (!last) {
        switch (text[pos + 1]) {
        case 'F': out += "\\b{}"; break;
        case 'K': out += "\\i{}"; break;
        case 'U': out += "\\ul{}"; break;
        case 'f': out += "\\b0{}"; break;
        case 'k': out += "\\i0{}"; break;
        case 'u': out += "\\ul0{}"; break;
        // One "{}" is enough for the three words, since each backslash ends the word before it.
        case 'N': out += "\\b0\\ul0\\i0{}"; break;
        default: break;
        }
      }
      pos += 2;
      continue;
    case kMarkupPiece: {
      TMarkupPiece piece;
      // If no piece can be read, only the marker byte is skipped and the bytes after it are read
      // on as usual.
      pos = ReadMarkupPiece(text, pos, piece) ? piece.End : pos + 1;
      continue;
    }
    case kMarkupColour:
      // The four bytes of the colour value are no text.
      pos = std::min(n, pos + 5);
      continue;
    case kMarkupRetrograde:
      pos += 2;
      continue;
    case kMarkupSign:
    case kMarkupAspect:
    case kMarkupPoint:
      if (!last) {
        const auto index = static_cast<unsigned char>(text[pos + 1]);
        out += SymbolRtf(b, index);
        // Written after the symbol's group has closed, so that it holds for the text that follows;
        // font 2 gives \f2{}.
        if (fontNumber > 0) out += "\\f" + std::to_string(fontNumber) + "{}";
      }
      pos += 2;
      continue;
    case ';':
      out += "\\'3b{}";
      ++pos;
      continue;
    case '\\':
    case '{':
    case '}':
      out += '\\';
      out += static_cast<char>(b);
      ++pos;
      continue;
    default: break;
    }
    // Has to come after the switch, which handles the tab and the markup codes; control bytes
    // without a case there are dropped.
    if (b < 32) {
      ++pos;
      continue;
    }
    if (b < 128) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    // Utf8Decode moves pos past the whole sequence itself, so there is no step here.
    AppendNonAscii(out, Utf8Decode(text, pos));
  }
  return out;
}

// Braces, backslashes and semicolons pass through unescaped here, and a symbol without a code
// point leaves nothing behind.
std::string MarkupToPlainText(std::string_view text)
{
  std::string out;
  const size_t n = text.size();
  size_t pos = 0;
  while (pos < n) {
    const auto b = static_cast<unsigned char>(text[pos]);
    const bool last = pos + 1 >= n;
    switch (b) {
    case kMarkupExport:
      if (!last && text[pos + 1] == 'L') out += '\n';
      pos += 2;
      continue;
    case kMarkupStyle:
    case kMarkupRetrograde:
      pos += 2;
      continue;
    case kMarkupPiece: {
      TMarkupPiece piece;
      pos = ReadMarkupPiece(text, pos, piece) ? piece.End : pos + 1;
      continue;
    }
    case kMarkupColour:
      // The marker and its four value bytes, cut at the end of the text.
      pos = std::min(n, pos + 5);
      continue;
    case kMarkupSign:
    case kMarkupAspect:
    case kMarkupPoint:
      if (!last)
        if (const char32_t cp = SymbolCodePoint(b, static_cast<unsigned char>(text[pos + 1])); cp != 0)
          Utf8Append(out, SymbolTextChar(cp));
      pos += 2;
      continue;
    default: break;
    }
    if (b < 32 && b != '\t') {
      ++pos;
      continue;
    }
    if (b < 128) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    Utf8Append(out, Utf8Decode(text, pos));
  }
  return out;
}
