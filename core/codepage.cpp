/*
 * Converts text between UTF-8 and the two 8-bit code pages, and judges which of the two a file was
 * written in. One 128-entry table per page drives everything: decoding indexes it by byte,
 * encoding searches it through a reverse table built on first use, and the 8-bit conversions chain
 * the two through Unicode. Utf8Decode and Utf8Append do the UTF-8 work for whole texts, for
 * counting and cutting, and for the Windows view. The guess reads each line through both tables
 * and adds up two weights; its verdict is meant to be asked after the lines have been added.
 */
#include "core/codepage.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

// Upper halves (0x80-0xFF); the lower halves are ASCII in both pages.
constexpr std::array<char16_t, 128> kWin1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

constexpr std::array<char16_t, 128> kOem850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Gives the byte for a character, or -1 when the page lacks it. ASCII maps to itself because the
// table holds only the upper half, so index i stands for byte 0x80 + i.
int ReverseLookup(const std::array<char16_t, 128>& high, char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (std::size_t i = 0; i < high.size(); ++i) {
    if (high[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

// Reverse tables for the characters below U+0100 (the common case), built
// once; the rest falls back to a scan of the 128 upper entries.
struct ReverseTable {
  // 16 bits wide, because an entry must hold both the bytes up to 255 and the -1 of a missing
  // character.
  std::array<int16_t, 256> low{};
  explicit ReverseTable(const std::array<char16_t, 128>& high) {
    for (char32_t cp = 0; cp < 256; ++cp) low[cp] = static_cast<int16_t>(ReverseLookup(high, cp));
  }
  // Must be given the same table the object was built from, since low answers below U+0100 and the
  // scan of high answers the rest. For Windows-1252, U+00FC comes from low, while U+20AC is
  // scanned for and found at index 0, giving 0x80.
  int Find(const std::array<char16_t, 128>& high, char32_t cp) const {
    return cp < 256 ? low[cp] : ReverseLookup(high, cp);
  }
};

// The local static is built at the first call, so conversions also work while other global objects
// are still being initialised, and C++ guarantees a single construction even across threads.
const ReverseTable& Win1252Reverse() {
  static const ReverseTable table(kWin1252High);
  return table;
}

const ReverseTable& Oem850Reverse() {
  static const ReverseTable table(kOem850High);
  return table;
}

std::string Decode8Bit(std::string_view bytes, const std::array<char16_t, 128>& high) {
  // Most texts of a record are plain ASCII, which both pages share with UTF-8.
  std::size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  if (ascii == bytes.size()) return std::string(bytes);
  std::string out;
  // An upper byte grows to two or three bytes of UTF-8. The extra quarter is only a starting
  // capacity; the string still grows when a text needs more.
  out.reserve(bytes.size() + bytes.size() / 4);
  out.append(bytes.substr(0, ascii));
  for (char c : bytes.substr(ascii)) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      Utf8Append(out, high[b - 0x80]);
    }
  }
  return out;
}

// find takes a code point and returns a byte from 0 to 255, or a negative number for a character
// the page lacks. Each decoded character gives exactly one output byte, so the result is never
// longer than the input.
template <typename Find>
std::string Encode8Bit(std::string_view utf8, Find find) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // A malformed byte decodes to U+FFFD, which neither page has: "?".
    const char32_t cp = Utf8Decode(utf8, pos);
    const int b = find(cp);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

}  // namespace

char32_t Win1252ToUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t(byte) : char32_t(kWin1252High[byte - 0x80]);
}

int UnicodeToWin1252(char32_t cp) { return Win1252Reverse().Find(kWin1252High, cp); }

char32_t Oem850ToUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t(byte) : char32_t(kOem850High[byte - 0x80]);
}

int UnicodeToOem850(char32_t cp) { return Oem850Reverse().Find(kOem850High, cp); }

std::string Win1252ToUtf8(std::string_view bytes) { return Decode8Bit(bytes, kWin1252High); }

std::string Oem850ToUtf8(std::string_view bytes) { return Decode8Bit(bytes, kOem850High); }

std::string Utf8ToWin1252(std::string_view utf8) {
  return Encode8Bit(utf8, [](char32_t cp) { return UnicodeToWin1252(cp); });
}

std::string Utf8ToOem850(std::string_view utf8) {
  return Encode8Bit(utf8, [](char32_t cp) { return UnicodeToOem850(cp); });
}

// Goes from OEM byte to Unicode to Windows byte: 0x81 is U+00FC in the OEM table, which
// Windows-1252 holds at 0xFC.
unsigned char OemToAnsiChar(unsigned char oem) {
  const int b = UnicodeToWin1252(Oem850ToUnicode(oem));
  return b < 0 ? '?' : static_cast<unsigned char>(b);
}

unsigned char AnsiToOemChar(unsigned char ansi) {
  const int b = UnicodeToOem850(Win1252ToUnicode(ansi));
  return b < 0 ? '?' : static_cast<unsigned char>(b);
}

// One byte replaces one byte, so the length and all offsets into the text stay the same, as
// fixed-width fields need.
std::string Oem850ToWin1252(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(OemToAnsiChar(static_cast<unsigned char>(c)));
  return out;
}

std::string Win1252ToOem850(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(AnsiToOemChar(static_cast<unsigned char>(c)));
  return out;
}

// The lead byte gives the number of continuation bytes and the top bits; each continuation byte
// adds six more. For C3 BC, 0xC3 & 0x1F is 3, and 3 << 6 | 0x3C is 0xFC, the ü. pos moves by at
// least one on every path, which is what ends the callers' loops.
char32_t Utf8Decode(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3; cp = b0 & 0x07; min = 0x10000;
  } else {
    // Reached by a continuation byte with no lead before it, and by 0xF8 to 0xFF, which start no
    // sequence.
    ++pos;
    return kReplacementChar;
  }
  // The last byte needed is at pos + extra, so it must lie inside the text. Only the lead byte is
  // consumed here; the bytes after it are read again on their own.
  if (pos + extra >= s.size()) {
    ++pos;
    return kReplacementChar;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      // pos still stands on the lead byte, so an ordinary character behind a broken lead is not
      // swallowed: E9 61 62 gives U+FFFD, then "a" and "b".
      ++pos;
      return kReplacementChar;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // min is the smallest value that needs this length, so overlong forms fail here: C0 80 decodes
  // to 0, below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacementChar;
  }
  pos += extra + 1;
  return cp;
}

// Surrogates and values above U+10FFFF are written as U+FFFD, so the output stays valid UTF-8. For
// U+20AC the three-byte branch writes E2 82 AC.
void Utf8Append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Counts code points, not bytes; a malformed byte counts as one, in step with Utf8Offset.
std::size_t Utf8Length(std::string_view utf8) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    Utf8Decode(utf8, pos);
    ++n;
  }
  return n;
}

std::size_t Utf8Offset(std::string_view utf8, std::size_t n) {
  std::size_t pos = 0;
  while (n > 0 && pos < utf8.size()) {
    Utf8Decode(utf8, pos);
    --n;
  }
  return pos;
}

// The cut falls on a character boundary: the first 2 characters of "Zürich" are 3 bytes.
std::string Utf8Left(std::string_view utf8, std::size_t n) {
  return std::string(utf8.substr(0, Utf8Offset(utf8, n)));
}

WinText ToWinView(std::string_view utf8) {
  WinText out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t cp = Utf8Decode(utf8, pos);
    // A genuine U+FFFD in the text is three bytes long, so a step of one byte tells a malformed
    // byte from it. Without the length test a real U+FFFD would be taken for a stray 8-bit letter.
    if (cp == kReplacementChar && pos - start == 1) {
      out.push_back(static_cast<unsigned char>(utf8[start]));
      continue;
    }
    const int b = UnicodeToWin1252(cp);
    // Code points end at 0x10FFFF, so the flag in the top bit never collides with them and can be
    // masked off again in AppendWinChar.
    out.push_back(b < 0 ? (kForeignChar | cp) : static_cast<uint32_t>(b));
  }
  return out;
}

void AppendWinChar(std::string& out, uint32_t c) {
  if (c & kForeignChar) {
    Utf8Append(out, c & ~kForeignChar);
  } else {
    Utf8Append(out, Win1252ToUnicode(static_cast<unsigned char>(c & 0xFF)));
  }
}

// Undoes ToWinView for valid UTF-8. A stray byte comes back as proper UTF-8 instead: 0xE9 goes in
// alone and C3 A9 comes out.
std::string FromWinView(const WinText& text) {
  std::string out;
  out.reserve(text.size());
  for (uint32_t c : text) AppendWinChar(out, c);
  return out;
}

// --- the code page of a file --------------------------------------------------

namespace {

enum class TGlyph : uint8_t { Other, Letter, Apostrophe, Accent, Punctuation, Blank, Symbol, Control };

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Sorts a character into the class that WeighLine scores. Digits, spaces, hyphens and the plain
// ASCII apostrophe are Other, so they end a word.
TGlyph GlyphOf(char32_t c)
{
  if (c < 0x80) return IsAsciiLetter(c) ? TGlyph::Letter : TGlyph::Other;
  // U+0080 to U+009F come only from the bytes Windows-1252 leaves undefined.
  if (c < 0xA0) return TGlyph::Control;
  // U+00D7 and U+00F7 are the multiplication and division signs in the middle of the Latin-1
  // letters.
  if ((c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0x0131 || c == 0x0152 || c == 0x0153 ||
      c == 0x0160 || c == 0x0161 || c == 0x0178 || c == 0x017D || c == 0x017E)
    return TGlyph::Letter;
  switch (c) {
  case 0x2019: case 0x2018: return TGlyph::Apostrophe;
  case 0x00B4: return TGlyph::Accent;
  case 0x00A0: case 0x00AD: return TGlyph::Blank;
  case 0x201C: case 0x201D: case 0x201E: case 0x201A: case 0x2039: case 0x203A: case 0x00AB: case 0x00BB:
  case 0x2013: case 0x2014: case 0x2026: case 0x2022: case 0x00B7: case 0x00A1: case 0x00BF:
    return TGlyph::Punctuation;
  // Takes in the box-drawing characters, currency signs, fractions and superscripts.
  default: return TGlyph::Symbol;
  }
}

bool IsUpper(char32_t c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x0152 || c == 0x0160 ||
         c == 0x0178 || c == 0x017D;
}

// How often a letter occurs in European names and places: the letters of
// the large languages of Western and Northern Europe, the rarer ones of the
// south-west and the centre, and those hardly seen in a name at all. Of the
// capitals, those that begin names. left: the letter before it, if any.
int LetterWeight(char32_t c, char32_t left)
{
  if (c < 0x80) return 3;
  static constexpr std::u32string_view kCommon = U"àáâäåæçèéêëìíîïñòóôöøùúûüÄÖÜÉÅØÇÓÁÚ";
  static constexpr std::u32string_view kLessCommon = U"ãðšž";
  static constexpr std::u32string_view kVowels = U"aeiouyAEIOUYäöüÄÖÜ";
  // The German ß follows a vowel: the á of Windows-1252 after a consonant
  // (Málaga, Sánchez) is no ß of OEM.
  if (c == U'ß') return left != 0 && kVowels.find(left) != std::u32string_view::npos ? 3 : 1;
  if (kCommon.find(c) != std::u32string_view::npos) return 3;
  if (kLessCommon.find(c) != std::u32string_view::npos) return 2;
  return 1;
}

// Weights of the glyphs (see TCodePageGuess).
constexpr int kCapitalInsideWord = 4;   // taken off a capital after the start of a word with small letters
constexpr int kSmallAmongCapitals = 4;  // taken off a small letter in a word of capitals
constexpr int kApostropheInWord = 3;    // O’Brien, d’Artagnan
constexpr int kAccentInWord = 1;        // O´Brien
constexpr int kPunctuationInWord = 3;   // taken off a quote or dash between two letters
constexpr int kSymbolAtLetter = 3;      // taken off a symbol beside a letter
constexpr int kSymbolAlone = 1;
constexpr int kBlankInWord = 1;         // a no-break space or soft hyphen between two letters
// The lead one reading needs over the other before Windows-1252 is taken.
constexpr long kWin1252Lead = 2;

// The weight of every byte above 0x7F of a line read with the table; false
// when the reading meets a byte the table leaves undefined.
bool WeighLine(std::string_view line, const std::array<char16_t, 128>& high, long& weight)
{
  // Kept between calls to reuse its memory. It holds one character per byte, so an index into text
  // is also an index into line.
  thread_local std::u32string text;
  text.clear();
  for (char ch : line) {
    const auto b = static_cast<unsigned char>(ch);
    text.push_back(b < 0x80 ? char32_t(b) : char32_t(high[b - 0x80]));
  }
  const size_t n = text.size();
  const auto letterAt = [&](size_t i) { return i < n && GlyphOf(text[i]) == TGlyph::Letter; };
  for (size_t i = 0; i < n; ++i) {
    // ASCII bytes read the same in both pages and cannot tell them apart; they count only as
    // neighbours.
    if (static_cast<unsigned char>(line[i]) < 0x80) continue;
    const char32_t c = text[i];
    const bool before = i > 0 && letterAt(i - 1);
    const bool after = letterAt(i + 1);
    switch (GlyphOf(c)) {
    // The weight added so far on this line stays in the total. That does no harm, as Add then
    // settles the matter through oemProven_.
    case TGlyph::Control: return false;
    case TGlyph::Letter: {
      int w = LetterWeight(c, before ? text[i - 1] : 0);
      // The word around the letter.
      size_t from = i, to = i + 1;
      while (from > 0 && letterAt(from - 1)) --from;
      while (to < n && letterAt(to)) ++to;
      int capitals = 0, smalls = 0;
      for (size_t k = from; k < to; ++k) {
        // The letter itself is left out, so the case of the word is judged by its other letters
        // alone.
        if (k == i) continue;
        (IsUpper(text[k]) ? capitals : smalls) += 1;
      }
      // The deduction exceeds the highest letter weight of 3, so the result is negative. In "Andr"
      // followed by 0xE9, the OEM reading Ú gets 3 - 4 = -1, while the Windows reading é gets 3.
      if (IsUpper(c) && i > from && smalls > 0) w -= kCapitalInsideWord;
      // Two other capitals are required, since a single one, as in a two-letter word, is an
      // ordinary initial.
      if (!IsUpper(c) && smalls == 0 && capitals >= 2) w -= kSmallAmongCapitals;
      weight += w;
      break;
    }
    case TGlyph::Apostrophe:
    case TGlyph::Accent: {
      if (!before || !after) break;
      // Among capitals only it may as well stand for a capital letter.
      bool small = false;
      // Both loops walk outward from the mark to the ends of the letters on either side, looking
      // for one small letter. For "O", 0x92, "Brien" the Windows reading gains 3, while the OEM
      // reading Æ gets 1 - 4 = -3.
      for (size_t k = i; k > 0 && letterAt(k - 1); --k) small = small || !IsUpper(text[k - 1]);
      for (size_t k = i + 1; k < n && letterAt(k); ++k) small = small || !IsUpper(text[k]);
      if (small) weight += GlyphOf(c) == TGlyph::Apostrophe ? kApostropheInWord : kAccentInWord;
      break;
    }
    case TGlyph::Punctuation:
      if (before && after) weight -= kPunctuationInWord;
      break;
    case TGlyph::Symbol: weight -= before || after ? kSymbolAtLetter : kSymbolAlone; break;
    case TGlyph::Blank:
      if (before && after) weight -= kBlankInWord;
      break;
    case TGlyph::Other: break;
    }
  }
  return true;
}

}  // namespace

void TCodePageGuess::Add(std::string_view line)
{
  bool high = false;
  for (char ch : line) high = high || static_cast<unsigned char>(ch) >= 0x80;
  if (!high) return;
  // The result can be ignored: the OEM table has no entry from U+0080 to U+009F, so this reading
  // never meets an undefined byte.
  WeighLine(line, kOem850High, oemWeight_);
  // Once set, the proof holds for the rest of the file, whatever the weights become.
  if (!WeighLine(line, kWin1252High, winWeight_)) oemProven_ = true;
}

// A lead of 1 still means OEM, and so does a text of pure ASCII, where both weights are 0. "K",
// 0xD6, "LN" alone just suffices: Ö weighs 3 and the OEM reading Í weighs 1.
bool TCodePageGuess::IsWin1252() const { return !oemProven_ && winWeight_ - oemWeight_ >= kWin1252Lead; }

bool LooksLikeWin1252(std::string_view bytes)
{
  TCodePageGuess guess;
  size_t start = 0;
  // Runs one step past the last byte so that a final line without a line break is added too. The
  // empty line between "\r" and "\n" has no high byte and changes nothing.
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n') {
      guess.Add(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return guess.IsWin1252();
}
