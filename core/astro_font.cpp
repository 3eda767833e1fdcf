/*
 * Maps characters of the old symbol fonts to Unicode glyphs and keeps which glyph in which font
 * stands for a sign, point or aspect. LoadSymbolFont comes first: it reads the font list, then
 * turns the entries of FONT.INI into stored pairs of character and font number. ResolveGlyph later
 * makes a character and a font family for drawing from such a pair. A number that names an old
 * symbol font marks a character to be looked up in the shipped fonts. SetSymbol writes a new
 * choice back to the file. Aspect names and aspect records are parallel lists, counted from 1.
 */
#include "core/astro_font.h"

#include "core/codepage.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/text_services.h"
#include "core/texts.h"

#include <QFile>
#include <QFontDatabase>

#include <algorithm>
#include <set>

namespace {

// The characters of the old symbol font: the signs from '!' (Aries, so
// Capricorn is '*'), the points Sun to Pluto from 'A', then the nodes, the
// Pars points, the asteroids from 'Q' (Vesta 'U'), AC, MC and 0° Aries, the
// further points from '0' and from 160, and the alternative glyphs from 'p'.
// A point served by a linked horoscope shares the character of its original.
const std::vector<TSymbolEntry> kSymbols = {
    {kSymbolSign, 1, 0x2648, kDejaVuSans, '!', false},
    {kSymbolSign, 2, 0x2649, kDejaVuSans, '"', false},
    {kSymbolSign, 3, 0x264A, kDejaVuSans, '#', false},
    {kSymbolSign, 4, 0x264B, kDejaVuSans, '$', false},
    {kSymbolSign, 5, 0x264C, kDejaVuSans, '%', false},
    {kSymbolSign, 6, 0x264D, kDejaVuSans, '&', false},
    {kSymbolSign, 7, 0x264E, kDejaVuSans, 39, false},
    {kSymbolSign, 8, 0x264F, kDejaVuSans, '(', false},
    {kSymbolSign, 9, 0x2650, kDejaVuSans, ')', false},
    {kSymbolSign, 10, 0x2651, kDejaVuSans, '*', false},
    {kSymbolSign, 11, 0x2652, kDejaVuSans, '+', false},
    {kSymbolSign, 12, 0x2653, kDejaVuSans, ',', false},
    {kSymbolRetrograde, 1, 0x211E, kDejaVuSans, '_', false},
    {kSymbolPoint, 0, 0x2648, kDejaVuSans, 'Y', false},
    {kSymbolPoint, 1, 0x2609, kDejaVuSans, 'A', false},
    {kSymbolPoint, 2, 0x263D, kDejaVuSans, 'B', false},
    {kSymbolPoint, 3, 0x263F, kDejaVuSans, 'C', false},
    {kSymbolPoint, 4, 0x2640, kDejaVuSans, 'D', false},
    {kSymbolPoint, 5, 0x2642, kDejaVuSans, 'E', false},
    {kSymbolPoint, 6, 0x2643, kDejaVuSans, 'F', false},
    {kSymbolPoint, 7, 0x2644, kDejaVuSans, 'G', false},
    {kSymbolPoint, 8, 0x2645, kDejaVuSans, 'H', false},
    {kSymbolPoint, 9, 0x2646, kDejaVuSans, 'I', false},
    {kSymbolPoint, 10, 0x2647, kDejaVuSans, 'J', false},
    {kSymbolPoint, 11, 0x260A, kDejaVuSans, 'K', false},
    {kSymbolPoint, 12, 0x24B6, kNotoSymbols, 'W', false},
    {kSymbolPoint, 13, 0x24C2, kNotoSymbols, 'X', false},
    {kSymbolPoint, 14, 0x260B, kDejaVuSans, 'L', false},
    {kSymbolPoint, 15, 0x260A, kDejaVuSans, 'M', false},
    {kSymbolPoint, 16, 0x260B, kDejaVuSans, 'N', false},
    {kSymbolPoint, 17, 0x2299, kDejaVuSans, 'O', false},
    {kSymbolPoint, 18, 0x2297, kDejaVuSans, 'P', false},
    {kSymbolPoint, 19, 0x26B7, kDejaVuSans, 'Q', false},
    {kSymbolPoint, 20, 0x26B3, kDejaVuSans, 'R', false},
    {kSymbolPoint, 21, 0x26B4, kDejaVuSans, 'S', false},
    {kSymbolPoint, 22, 0x26B5, kDejaVuSans, 'T', false},
    {kSymbolPoint, 23, 0x26B6, kDejaVuSans, 'U', false},
    {kSymbolPoint, 24, 0x26B8, kDejaVuSans, 'V', false},
    {kSymbolPoint, 25, 0x2625, kDejaVuSans, '0', false},
    {kSymbolPoint, 26, 0x26B2, kDejaVuSans, '1', false},
    {kSymbolPoint, 27, 0x24E5, kNotoSymbols, '2', false},
    {kSymbolPoint, 28, 0x24D2, kNotoSymbols, '3', false},
    {kSymbolPoint, 29, 0x2BE0, kNotoSymbols2, '4', false},
    {kSymbolPoint, 30, 0x2BE1, kNotoSymbols2, '5', false},
    {kSymbolPoint, 31, 0x2BE2, kNotoSymbols2, '6', false},
    {kSymbolPoint, 32, 0x2BE3, kNotoSymbols2, '7', false},
    {kSymbolPoint, 33, 0x2BE4, kNotoSymbols2, '8', false},
    {kSymbolPoint, 34, 0x2BE5, kNotoSymbols2, '9', false},
    {kSymbolPoint, 35, 0x2BE6, kNotoSymbols2, ':', false},
    {kSymbolPoint, 36, 0x2BE7, kNotoSymbols2, ';', false},
    {kSymbolPoint, 37, 0x25C1, kDejaVuSans, 160, false},
    {kSymbolPoint, 38, 0x25B7, kDejaVuSans, 161, false},
    {kSymbolPoint, 39, 0x25C6, kDejaVuSans, 162, false},
    {kSymbolPoint, 40, 0x24B9, kNotoSymbols, 163, false},
    {kSymbolPoint, 41, 0x24BE, kNotoSymbols, 164, false},
    {kSymbolPoint, 42, 0x260A, kDejaVuSans, 165, false},
    {kSymbolPoint, 43, 0x260A, kDejaVuSans, 166, false},
    {kSymbolPoint, 44, 0x260A, kDejaVuSans, 167, false},
    {kSymbolPoint, 45, 0x260A, kDejaVuSans, 168, false},
    {kSymbolPoint, 46, 0x260A, kDejaVuSans, 169, false},
    {kSymbolPoint, 47, 0x260A, kDejaVuSans, 170, false},
    {kSymbolPoint, 48, 0x260A, kDejaVuSans, 171, false},
    {kSymbolPoint, 49, 0x260A, kDejaVuSans, 172, false},
    {kSymbolPoint, 50, 0x260B, kDejaVuSans, 173, false},
    {kSymbolPoint, 51, 0x260B, kDejaVuSans, 174, false},
    {kSymbolPoint, 52, 0x260B, kDejaVuSans, 175, false},
    {kSymbolPoint, 53, 0x260B, kDejaVuSans, 176, false},
    {kSymbolPoint, 54, 0x260B, kDejaVuSans, 177, false},
    {kSymbolPoint, 55, 0x260B, kDejaVuSans, 178, false},
    {kSymbolPoint, 56, 0x260B, kDejaVuSans, 179, false},
    {kSymbolPoint, 57, 0x260B, kDejaVuSans, 180, false},
    {kSymbolPoint, 58, 0x2460, kDejaVuSans, 181, false},
    {kSymbolPoint, 59, 0x2461, kDejaVuSans, 182, false},
    {kSymbolPoint, 60, 0x2462, kDejaVuSans, 183, false},
    {kSymbolPoint, 61, 0x2463, kDejaVuSans, 184, false},
    {kSymbolPoint, 62, 0x2464, kDejaVuSans, 185, false},
    {kSymbolPoint, 63, 0x2465, kDejaVuSans, 186, false},
    {kSymbolPoint, 64, 0x2466, kDejaVuSans, 187, false},
    {kSymbolPoint, 65, 0x2467, kDejaVuSans, 188, false},
    {kSymbolPoint, 66, 0x2468, kDejaVuSans, 189, false},
    {kSymbolPoint, 67, 0x2469, kDejaVuSans, 190, false},
    {kSymbolPoint, 68, 0x246A, kNotoSymbols, 191, false},
    {kSymbolPoint, 69, 0x246B, kNotoSymbols, 192, false},
    {kSymbolPoint, 70, 0x2641, kDejaVuSans, 'Z', false},
    {kSymbolPoint, 71, 0x24D0, kNotoSymbols, 193, false},
    {kSymbolPoint, 72, 0x24D1, kNotoSymbols, 194, false},
    {kSymbolPoint, 73, 0x24D2, kNotoSymbols, 195, false},
    {kSymbolPoint, 74, 0x24D3, kNotoSymbols, 196, false},
    {kSymbolPoint, 75, 0x24D4, kNotoSymbols, 197, false},
    {kSymbolPoint, 76, 0x24D5, kNotoSymbols, 198, false},
    {kSymbolPoint, 77, 0x24D6, kNotoSymbols, 199, false},
    {kSymbolPoint, 78, 0x24D7, kNotoSymbols, 200, false},
    {kSymbolPoint, 79, 0x24D8, kNotoSymbols, 201, false},
    {kSymbolPoint, 80, 0x24D9, kNotoSymbols, 202, false},
    {kSymbolPoint, 81, 0x24DA, kNotoSymbols, 203, false},
    {kSymbolPoint, 82, 0x24DB, kNotoSymbols, 204, false},
    {kSymbolPoint, 83, 0x24DC, kNotoSymbols, 205, false},
    {kSymbolPoint, 84, 0x24DD, kNotoSymbols, 206, false},
    {kSymbolPoint, 85, 0x24DE, kNotoSymbols, 207, false},
    {kSymbolPoint, 86, 0x24DF, kNotoSymbols, 208, false},
    {kSymbolPoint, 87, 0x24E0, kNotoSymbols, 209, false},
    {kSymbolPoint, 88, 0x24E1, kNotoSymbols, 210, false},
    {kSymbolPoint, 89, 0x24E2, kNotoSymbols, 211, false},
    {kSymbolPoint, 90, 0x24E3, kNotoSymbols, 212, false},
    {kSymbolPoint, 91, 0x24E4, kNotoSymbols, 213, false},
    {kSymbolPoint, 92, 0x24DB, kNotoSymbols, 214, false},
    {kSymbolPoint, 93, 0x24B6, kNotoSymbols, 215, false},
    {kSymbolPoint, 94, 0x24C2, kNotoSymbols, 216, false},
    {kSymbolPoint, 95, 0x24C2, kNotoSymbols, 217, false},
    {kSymbolPoint, 96, 0x24B6, kNotoSymbols, 218, false},
    {kSymbolPoint, 97, 0x2609, kDejaVuSans, 'A', false},
    {kSymbolPoint, 98, 0x263D, kDejaVuSans, 'B', false},
    {kSymbolPoint, 99, 0x263F, kDejaVuSans, 'C', false},
    {kSymbolPoint, 100, 0x2640, kDejaVuSans, 'D', false},
    {kSymbolPoint, 101, 0x2642, kDejaVuSans, 'E', false},
    {kSymbolPoint, 102, 0x2643, kDejaVuSans, 'F', false},
    {kSymbolPoint, 103, 0x2644, kDejaVuSans, 'G', false},
    {kSymbolPoint, 104, 0x2645, kDejaVuSans, 'H', false},
    {kSymbolPoint, 105, 0x2646, kDejaVuSans, 'I', false},
    {kSymbolPoint, 106, 0x2647, kDejaVuSans, 'J', false},
    {kSymbolPoint, 107, 0x260A, kDejaVuSans, 'K', false},
    {kSymbolPoint, 108, 0x24B6, kNotoSymbols, 'W', false},
    {kSymbolPoint, 109, 0x24C2, kNotoSymbols, 'X', false},
    {kSymbolPoint, 110, 0x2609, kDejaVuSans, 'A', false},
    {kSymbolPoint, 111, 0x263D, kDejaVuSans, 'B', false},
    {kSymbolPoint, 112, 0x263F, kDejaVuSans, 'C', false},
    {kSymbolPoint, 113, 0x2640, kDejaVuSans, 'D', false},
    {kSymbolPoint, 114, 0x2642, kDejaVuSans, 'E', false},
    {kSymbolPoint, 115, 0x2643, kDejaVuSans, 'F', false},
    {kSymbolPoint, 116, 0x2644, kDejaVuSans, 'G', false},
    {kSymbolPoint, 117, 0x2645, kDejaVuSans, 'H', false},
    {kSymbolPoint, 118, 0x2646, kDejaVuSans, 'I', false},
    {kSymbolPoint, 119, 0x2647, kDejaVuSans, 'J', false},
    {kSymbolPoint, 120, 0x260A, kDejaVuSans, 'K', false},
    {kSymbolPoint, 121, 0x24B6, kNotoSymbols, 'W', false},
    {kSymbolPoint, 122, 0x24C2, kNotoSymbols, 'X', false},
    {kSymbolPoint, 123, 0x2609, kDejaVuSans, 'A', false},
    {kSymbolPoint, 124, 0x263D, kDejaVuSans, 'B', false},
    {kSymbolPoint, 125, 0x263F, kDejaVuSans, 'C', false},
    {kSymbolPoint, 126, 0x2640, kDejaVuSans, 'D', false},
    {kSymbolPoint, 127, 0x2642, kDejaVuSans, 'E', false},
    {kSymbolPoint, 128, 0x2643, kDejaVuSans, 'F', false},
    {kSymbolPoint, 129, 0x2644, kDejaVuSans, 'G', false},
    {kSymbolPoint, 130, 0x2645, kDejaVuSans, 'H', false},
    {kSymbolPoint, 131, 0x2646, kDejaVuSans, 'I', false},
    {kSymbolPoint, 132, 0x2647, kDejaVuSans, 'J', false},
    {kSymbolPoint, 133, 0x260A, kDejaVuSans, 'K', false},
    {kSymbolPoint, 134, 0x24B6, kNotoSymbols, 'W', false},
    {kSymbolPoint, 135, 0x24C2, kNotoSymbols, 'X', false},
    {kSymbolPoint, 136, 0x2BD2, kNotoSymbols2, 219, false},
    {kSymbolPoint, 137, 0x2BD1, kNotoSymbols2, 220, false},
    // Alternative glyphs offered by the symbol choice.
    {kSymbolPoint, 2, 0x263E, kDejaVuSans, 'p', true},                  // waning moon
    {kSymbolPoint, 8, 0x26E2, kDejaVuSans, 'q', true},                  // astronomical Uranus
    {kSymbolPoint, 9, 0x2BC9, kNotoSymbols2, 'r', true},                // Neptune, second form
    {kSymbolPoint, 10, 0x2BD3, kNotoSymbols2, 's', true},               // Pluto, second form
    {kSymbolPoint, 10, 0x2BD4, kNotoSymbols2, 't', true},               // Pluto, third form
    {kSymbolPoint, 10, 0x2BD5, kNotoSymbols2, 'u', true},               // Pluto, fourth form
    {kSymbolPoint, 23, 0x26B6 | kSecondForm, kNotoSymbols, 'v', true},  // Vesta, other design
    {kSymbolSign, 10, 0x2651 | kSecondForm, kNotoSymbols, '-', true},   // Capricorn, other design
    {kSymbolPoint, 24, 0x2BDE, kNotoSymbols2, 225, true},               // Black Moon, diamond on cross
    {kSymbolPoint, 70, 0x2295, kDejaVuSans, 226, true},                 // Earth, circled plus
    // The letter R as retrograde mark: a character of its own, as 'R' is Ceres.
    {kSymbolRetrograde, 1, 'R', kDejaVuSans, '^', true},
};

// Aspects by the names of the aspect sets. Where no astrological glyph is in
// common use (the quintile, septile and novile families) a plain letter
// stands for the aspect: capital for the first member of a family, small for
// its multiples. The older spellings that a FONT.INI may use follow the set
// names and share their glyphs.
const std::vector<TAspectSymbol> kAspects = {
    {"KONJUNKTION", 0x260C, kDejaVuSans, 'a'},
    {"QUADRAT", 0x25A1, kDejaVuSans, 'c'},
    {"OPPOSITION", 0x260D, kDejaVuSans, 'b'},
    {"TRIGON", 0x25B3, kDejaVuSans, 'd'},
    {"SEXTIL", 0x26B9, kNotoSymbols, 'e'},
    {"SEMISEXTIL", 0x26BA, kNotoSymbols, 'f'},
    {"QUINKUNX", 0x26BB, kNotoSymbols, 'g'},
    {"SEMIQUADRAT", 0x2220, kDejaVuSans, 'w'},
    {"SESQUIQUADRAT", 0x26BC, kNotoSymbols, 'x'},
    {"QUINTIL", 'Q', kDejaVuSans, 'y'},
    {"BIQUINTIL", 0x2BCE, kNotoSymbols2, 'z'},
    {"SEPTIL", 'S', kDejaVuSans, '{'},
    {"BISEPTIL", 's', kDejaVuSans, 229},
    {"TRISEPTIL", 't', kDejaVuSans, 230},
    {"NONIL", 'N', kDejaVuSans, '|'},
    {"BINONIL", 'n', kDejaVuSans, 231},
    {"DECIL", 0x22A5, kDejaVuSans, '}'},
    {"TRIDECIL", 'T', kDejaVuSans, 227},
    {"SPIEGELPUNKT", 0x2BCC, kNotoSymbols2, 228},
    {"HALBSEXTIL", 0x26BA, kNotoSymbols, 'f'},
    {"QUINCUNX", 0x26BB, kNotoSymbols, 'g'},
    {"HALBQUADRAT", 0x2220, kDejaVuSans, 'w'},
    {"ANDERTHALBQUADRAT", 0x26BC, kNotoSymbols, 'x'},
    {"NOVIL", 'N', kDejaVuSans, '|'},
    {"DEZIL", 0x22A5, kDejaVuSans, '}'},
    {"TRIDEZIL", 'T', kDejaVuSans, 227},
};

// Face names, keys and aspect names pass through here before they are compared, so case and
// surrounding blanks do not matter.
std::string Upper(const std::string& s)
{
  return NormalizeText(s, kNormTrimLeft | kNormTrimRight | kNormUpper);
}

// The first UTF-8 character of a text as a code point; 0 for an empty text.
char32_t FirstChar(const std::string& s, size_t& length)
{
  length = 0;
  if (s.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(s[0]);
  // The leading bits tell the length: 110 starts two bytes, 1110 three, 11110 four. A stray
  // continuation byte, or a character cut off by the end of the text, is taken as one byte with
  // its own value, so nothing is read past the end.
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (static_cast<size_t>(n) > s.size()) n = 1;
  // The mask keeps the data bits of the first byte, five of them for a two-byte character. For
  // "ü", the bytes C3 BC, 3 shifted by six is 192, and 60 from the second byte makes 252.
  char32_t cp = n == 1 ? c : c & (0x7F >> n);
  for (int i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  length = static_cast<size_t>(n);
  return cp;
}

// The reverse of FirstChar: 0x2648 falls into the three-byte range and gives E2 99 88.
std::string Utf8Of(char32_t cp)
{
  std::string r;
  if (cp < 0x80) {
    r += static_cast<char>(cp);
  } else if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (cp >> 18));
    r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return r;
}

// The Windows-1252 byte of a character; -1 when it has none.
int Win1252Byte(char32_t cp)
{
  if (cp < 0x80) return static_cast<int>(cp);
  std::string b = Utf8ToWin1252(Utf8Of(cp));
  // The way back has to yield the same character. If the conversion puts a substitute for
  // something it cannot express, the substitute would otherwise pass as a real byte.
  if (b.size() != 1 || Win1252ToUtf8(b) != Utf8Of(cp)) return -1;
  return static_cast<unsigned char>(b[0]);
}

// Writes a byte as a decimal escape such as \d94, the form used for the defaults and for
// characters that are not written plainly to FONT.INI.
std::string ByteText(int byte) { return "\\d" + std::to_string(byte); }

void Note(std::string_view text) { LogNote(1, 0, text); }

}  // namespace

// The names have to be spelled as the font database lists them: EnsureSymbolFontsLoaded looks for
// them among the installed families, and ResolveSymbolChar hands them out for drawing.
const char* SymbolFontFamily(TSymbolFontFile f)
{
  switch (f) {
  case kNotoSymbols: return "Noto Sans Symbols";
  case kNotoSymbols2: return "Noto Sans Symbols2";
  default: return "DejaVu Sans";
  }
}

// A path that does not exist on a system is no error, as EnsureSymbolFontsLoaded passes over it.
const char* SymbolFontPath(TSymbolFontFile f)
{
  switch (f) {
  case kNotoSymbols: return "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf";
  case kNotoSymbols2: return "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf";
  default: return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  }
}

const std::vector<TSymbolEntry>& SymbolTable() { return kSymbols; }
const std::vector<TAspectSymbol>& AspectSymbolTable() { return kAspects; }

// Skips the alternatives, so point 10 gives 0x2647 and none of its three other forms. The pointer
// leads into the constant table and stays valid; null means that the table has no such symbol.
const TSymbolEntry* FindSymbol(TSymbolKind kind, int index)
{
  for (const TSymbolEntry& e : kSymbols)
    if (e.Kind == kind && e.Index == index && !e.Alternative) return &e;
  return nullptr;
}

// The name is compared as it stands, so the caller has to bring it through Upper first. Older
// spellings are rows of their own: HALBSEXTIL and SEMISEXTIL both lead to 0x26BA.
const TAspectSymbol* FindAspectSymbol(const std::string& upperName)
{
  for (const TAspectSymbol& a : kAspects)
    if (upperName == a.Name) return &a;
  return nullptr;
}

// Decides how a stored character is read: with one of these faces it is drawn from the shipped
// fonts, with another named face it is drawn in that face as it is.
bool IsLegacySymbolFace(const std::string& face)
{
  std::string f = Upper(face);
  return f == "DALVOS-ASTRO2" || f == "WINGDINGS";
}

char32_t LegacySymbolChar(const std::string& face, uint8_t ch)
{
  std::string f = Upper(face);
  // Within a range the offset is enough: 94 gives 0x2648, 105 gives 0x2653 and 138 gives 0x2469.
  // The result 0 tells MapChar that the byte has no counterpart.
  if (f == "WINGDINGS") {
    // The zodiac and the circled numbers of the classic Wingdings layout.
    if (ch >= 94 && ch <= 105) return 0x2648 + (ch - 94);
    if (ch == 128) return 0x24EA;
    if (ch >= 129 && ch <= 138) return 0x2460 + (ch - 129);
    if (ch == 139) return 0x24FF;
    if (ch >= 140 && ch <= 149) return 0x2776 + (ch - 140);
    return 0;
  }
  if (f == "DALVOS-ASTRO2") {
    // Alternatives count here, unlike in FindSymbol: 'p' gives the waning moon. Linked points
    // repeat both the character and the code point of their original, so it makes no difference
    // that the first row wins.
    for (const TSymbolEntry& e : kSymbols)
      if (e.LegacyChar == ch) return e.CodePoint;
    for (const TAspectSymbol& a : kAspects)
      if (a.LegacyChar == ch) return a.CodePoint;
  }
  return 0;
}

std::string EscapeGlyphChar(char32_t ch)
{
  if (ch > 255) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
    return buf;
  }
  // Plain characters are written as themselves. The apostrophe, control characters and characters
  // above 126 are escaped, so 39 becomes \d39.
  if (ch < 32 || ch == 39 || ch > 126) {
    // Below 256 the character stands for its Windows-1252 byte.
    int b = ch < 128 ? static_cast<int>(ch) : Win1252Byte(ch);
    // Without a Windows-1252 byte there is no number for the escape, so the code point form that
    // ParseGlyphText also reads is used.
    if (b < 0) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
      return buf;
    }
    return ByteText(b);
  }
  return std::string(1, static_cast<char>(ch));
}

void CAstroFont::EnsureSymbolFontsLoaded(const std::string& ownFontFile)
{
  // Fonts are registered for the whole application, so this set is shared by all objects and
  // outlives them; loading FONT.INI again adds no file twice.
  static std::set<std::string> added;
  // The font database needs an existing QGuiApplication, so this method, and with it
  // LoadSymbolFont, cannot run before there is one.
  const QStringList families = QFontDatabase::families();
  auto add = [&](const std::string& path, const QString& family) {
    if (path.empty() || added.count(path)) return;
    // A family the system already offers is left alone. The caller's own font file comes with an
    // empty family name, so it is loaded whatever is installed.
    if (!family.isEmpty() && families.contains(family)) return;
    if (!QFile::exists(QString::fromStdString(path))) return;
    // Only success is remembered; a file that could not be loaded is tried again at the next call.
    if (QFontDatabase::addApplicationFont(QString::fromStdString(path)) >= 0) added.insert(path);
  };
  for (int f = 0; f < kSymbolFontFileCount; ++f)
    add(SymbolFontPath(static_cast<TSymbolFontFile>(f)),
        SymbolFontFamily(static_cast<TSymbolFontFile>(f)));
  add(ownFontFile, QString());
}

bool CAstroFont::ValidFont(int n) const
{
  // 0 stands for no font, and 255 is the largest number that fits the single byte a glyph has for
  // its font.
  if (n < 1 || n > 255) return false;
  for (const TFontEntry& e : Fonts_)
    if (e.Number == n && !e.Face.empty()) return true;
  return false;
}

std::string CAstroFont::GetFontName(uint8_t font) const
{
  for (const TFontEntry& e : Fonts_)
    if (e.Number == font) return e.Face;
  return {};
}

// Reads an entry such as "U+2648,3", "\d94,3" or "q,3". The result only tells whether a character
// was found: a missing or unknown font number still returns true, with fontValid false, so the
// caller can keep the character and choose the font. After false, ch may have been changed
// already.
bool CAstroFont::ParseGlyphText(const std::string& text, char32_t& ch, int& font,
                                bool& fontValid) const
{
  std::string t = NormalizeText(text, kNormRemoveBlanks);
  size_t rest;
  // Asking for the plus sign keeps the letter U usable as a symbol: "U,3" goes to the other
  // branch.
  if (t.size() > 2 && (t[0] == 'U' || t[0] == 'u') && t[1] == '+') {
    // A code point beyond the 8-bit characters.
    size_t comma = t.find(',');
    if (comma == std::string::npos || comma == 2) return false;
    std::string hex = t.substr(2, comma - 2);
    // At most six digits, and hexadecimal ones only, so that stoul cannot throw. The range is
    // tested afterwards, since six digits reach beyond the last Unicode code point.
    if (hex.size() > 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    ch = static_cast<char32_t>(std::stoul(hex, nullptr, 16));
    if (ch == 0 || ch > 0x10FFFF) return false;
    rest = comma;
  } else {
    t = UnescapeBackslash(t);
    size_t n;
    ch = FirstChar(t, n);
    // The comma must follow the first character directly and is not searched for, so a comma can
    // itself be the symbol: ",,3" is ',' in font 3, while "ab,3" is refused.
    if (n == 0 || t.size() <= n || t[n] != ',') return false;
    rest = n;
  }
  std::string number = t.substr(rest + 1);
  fontValid = false;
  font = 0;
  // Three digits cannot overflow stoi. A number such as 300 gets into font but fails the test
  // against 256, so font counts only when fontValid is true.
  if (!number.empty() && number.size() <= 3 &&
      number.find_first_not_of("0123456789") == std::string::npos) {
    font = std::stoi(number);
    fontValid = font < 256 && ValidFont(font);
  }
  return true;
}

char32_t CAstroFont::MapChar(char32_t ch, int font, TSymbolKind kind, int index,
                             const std::string& aspectName) const
{
  std::string face = GetFontName(static_cast<uint8_t>(font));
  // In an ordinary font the character is meant literally, so it is not translated.
  if (!IsLegacySymbolFace(face)) return ch;
  int byte = Win1252Byte(ch);
  // The byte is tried first because some characters above 255 have one: the euro sign U+20AC is
  // byte 128, which Wingdings turns into 0x24EA. A character without a byte, such as 0x2648,
  // passes as a finished code point.
  if (byte >= 0) {
    if (char32_t mapped = LegacySymbolChar(face, static_cast<uint8_t>(byte))) return mapped;
  } else if (ch > 255) {
    return ch;  // already a code point
  }
  // A character the old font layout does not tell: the symbol's own glyph.
  if (kind == kSymbolAspect) {
    // Byte 113, 'q', lies in none of the Wingdings ranges, so an aspect named QUADRAT with that
    // character gets its own 0x25A1. If the table does not know the symbol either, the character
    // stays as it was read.
    if (const TAspectSymbol* a = FindAspectSymbol(aspectName)) return a->CodePoint;
  } else if (const TSymbolEntry* e = FindSymbol(kind, index)) {
    return e->CodePoint;
  }
  return ch;
}

void CAstroFont::ReadGlyph(const std::string& value, const std::string& def, TSymbolKind kind,
                           int index, TGlyph& glyph)
{
  char32_t ch = 0;
  int font = 0;
  bool valid = false;
  std::string used = value;
  if (!ParseGlyphText(value, ch, font, valid)) {
    used = def;
    // When neither the entry nor the default can be read, glyph keeps its former value.
    if (!ParseGlyphText(def, ch, font, valid)) return;
  }
  // The default character of a point (c + 127 of the old symbol font) is a
  // circled digit in the fonts that stand in for it: a point FONT.INI does
  // not set shows its own symbol.
  const TSymbolEntry* own = kind == kSymbolPoint ? FindSymbol(kind, index) : nullptr;
  // Comparing the texts also catches an entry that is present but spelled exactly like the
  // default; it is treated as not set.
  if (own && used == def) {
    glyph = MakeGlyph(own->CodePoint, static_cast<uint8_t>(valid ? font : GlyphFont(glyph)));
    Note("kein gültiger Fonteintrag");
    return;
  }
  // A font number that names no font keeps the glyph's previous font.
  int keep = valid ? font : GlyphFont(glyph);
  glyph = MakeGlyph(MapChar(ch, keep, kind, index, {}), static_cast<uint8_t>(keep));
  if (used == def) Note("kein gültiger Fonteintrag");
}

// Keeps a fixed order. The fonts come first, because ParseGlyphText accepts only known font
// numbers and MapChar asks for their names. The retrograde mark, the signs and the points follow.
// The aspects are read last and their names must be complete before the pens are fetched, since
// GRAFIK.INI stores the pens by name. A further call starts the font and aspect lists afresh.
void CAstroFont::LoadSymbolFont(const std::string& fontIniPath)
{
  FontIniPath_ = fontIniPath;
  Fonts_.clear();
  TIniFile ini(fontIniPath);
  static const std::string kPrefix = "FONTNAME-";
  for (const std::string& line : ini.ReadSectionValues("FontInfo")) {
    size_t eq = line.find('=');
    std::string key = Upper(line.substr(0, eq));
    if (eq == std::string::npos || key.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    std::string num = key.substr(kPrefix.size());
    // Three digits allow numbers up to 999 into the list, but ValidFont accepts none above 255.
    if (num.empty() || num.size() > 3 || num.find_first_not_of("0123456789") != std::string::npos)
      continue;
    Fonts_.push_back({std::stoi(num), TrimBlanks(line.substr(eq + 1))});
  }
  if (Fonts_.empty()) Note("Keine FontInfo");
  // Looks for the first number without a face: with fonts 1 and 2 in the file, Wingdings becomes 3
  // and Arial 4. Stopping at 254 leaves 255 for Arial, which still fits one byte.
  int first = 1;
  while (first < 255 && ValidFont(first)) ++first;
  if (first >= 255) {
    Note("Zu viele Fontnamen");
    first = 254;
  }
  // Entries with the same number are removed first, because GetFontName stops at the first match
  // and would go on returning the old name.
  auto put = [&](int n, const char* face) {
    Fonts_.erase(std::remove_if(Fonts_.begin(), Fonts_.end(),
                                [n](const TFontEntry& e) { return e.Number == n; }),
                 Fonts_.end());
    Fonts_.push_back({n, face});
  };
  const int wingdings = first, arial = first + 1;
  SymbolFontNumber_ = wingdings;
  put(wingdings, "Wingdings");
  put(arial, "Arial");
  EnsureSymbolFontsLoaded(SymbolFontFilePath);

  const std::string w = "," + std::to_string(wingdings);
  std::string def = "R," + std::to_string(arial);
  ReadGlyph(ini.ReadString("General", "Rückläufig", def), def, kSymbolRetrograde, 1, Retrograde_);
  for (int s = 1; s <= 12; ++s) {
    // The signs start at byte 94 in Wingdings, so sign 1 has the default \d94, which MapChar turns
    // into 0x2648, and sign 12 has \d105.
    def = ByteText(93 + s) + w;
    ReadGlyph(ini.ReadString("TierkreisZeichen", SignName(s), def), def, kSymbolSign, s, Signs_[s]);
  }
  for (int c = 0; c <= 137; ++c) {
    // This default works as a mark for "not set": the table holds a symbol for each point from 0
    // to 137, and ReadGlyph takes that instead. The clamp keeps the byte between 128 and 248, so
    // points 0 and 1 share 128, and from 121 on it is 248.
    def = ByteText(std::clamp(c + 127, 128, 248)) + w;
    ReadGlyph(ini.ReadString("Horoskoppunkte", PlanetName(static_cast<PointCode>(c)), def), def,
              kSymbolPoint, c, Points_[c]);
  }
  std::vector<std::string> lines = ini.ReadSectionValues("AspektSymbole");
  const bool defaultAspects = lines.empty();
  if (defaultAspects)
    lines = {"Konjunktion=q,1", "Quadrat=t,1", "Opposition=p,1", "Trigon=u,1", "Sextil=r,1"};
  // Emptying both lists makes the records start from their default values and not from those of a
  // file read before.
  AspectNames_.clear();
  AspectRecords_.clear();
  // One place more than there are lines, because index 0 is not used for an aspect.
  SetAspectCount(static_cast<int>(lines.size()) + 1);
  for (size_t i = 1; i <= lines.size(); ++i) {
    const std::string& line = lines[i - 1];
    size_t eq = line.find('=');
    std::string name = Upper(line.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    def = ByteText(std::clamp(static_cast<int>(i) + 127, 128, 248)) + w;
    char32_t ch = 0;
    int font = 0;
    bool valid = false;
    std::string used = value;
    if (!ParseGlyphText(value, ch, font, valid)) {
      used = def;
      ParseGlyphText(def, ch, font, valid);
    }
    if (used == def) Note("kein gültiger Fonteintrag");
    TAspectRecord& r = AspectRecords_[i];
    const TAspectSymbol* own = FindAspectSymbol(name);
    // With the built-in list the aspect's own symbol wins, so "Konjunktion=q,1" ends as 0x260C. An
    // entry from the file comes here only when it cannot be read or equals the fallback.
    if (own && (defaultAspects || used == def)) {
      // The built-in letters name characters of the old symbol font, and
      // the fallback i + 127 a circled digit: an aspect the file does not
      // set shows its own symbol.
      r.Char = own->CodePoint;
      r.Font = static_cast<uint8_t>(SymbolFontNumber_);
    } else {
      // A name outside the table keeps the fallback when its entry cannot be read: the third line
      // then has byte 130, the circled 2. With an unknown font number the record keeps the font it
      // started with.
      if (valid) r.Font = static_cast<uint8_t>(font);
      r.Char = MapChar(ch, r.Font, kSymbolAspect, 0, name);
    }
    AspectNames_[i] = name;
  }
  // This place only makes the aspects count from 1; GetAspectRecord and SetAspectRecord refuse it.
  AspectNames_[0] = "DUMMY";
  ExchangeAspectColours(kIniRead);
}

// Returns 0, no glyph, for an unknown kind and for a sign, point or retrograde index out of range.
// An aspect index beyond the list gives the glyph of a default record instead.
TGlyph CAstroFont::GlyphFor(uint8_t kind, uint8_t index) const
{
  switch (kind) {
  case 23: return index == 1 ? Retrograde_ : 0;
  case 24: return index >= 1 && index <= 12 ? Signs_[index] : 0;
  case 25: return index != 0 ? GetAspectGlyph(index) : 0;
  case 26: return index <= 137 ? Points_[index] : 0;
  default: return 0;
  }
}

TResolvedGlyph ResolveSymbolChar(char32_t cp)
{
  TResolvedGlyph r;
  r.Char = SymbolTextChar(cp);
  TSymbolFontFile f = kDejaVuSans;
  // The whole value is compared, the mark of a second form included: 0x2651 leads to DejaVu Sans,
  // the same with kSecondForm to Noto Sans Symbols. A code point in neither table, such as 0x2776,
  // stays with DejaVu Sans.
  for (const TSymbolEntry& e : kSymbols)
    if (e.CodePoint == cp) {
      f = e.Font;
      break;
    }
  // Runs after the symbols and without a break, so for a code point in both tables the font of the
  // aspect counts.
  for (const TAspectSymbol& a : kAspects)
    if (a.CodePoint == cp) f = a.Font;
  if (cp == 0x24EA || cp == 0x24FF) f = kNotoSymbols;  // Wingdings zeros
  r.Family = SymbolFontFamily(f);
  return r;
}

TResolvedGlyph CAstroFont::ResolveGlyph(TGlyph glyph) const
{
  std::string face = GetFontName(GlyphFont(glyph));
  // A font number without an entry gives an empty face; such a glyph goes the same way as one of
  // the old symbol fonts.
  if (!face.empty() && !IsLegacySymbolFace(face)) {
    TResolvedGlyph r;
    r.Char = SymbolTextChar(GlyphChar(glyph));
    r.Family = QString::fromStdString(face);
    return r;
  }
  // A symbol of the old symbol fonts: the shipped font that holds it.
  return ResolveSymbolChar(GlyphChar(glyph));
}

// Stores a newly chosen symbol. Here kind is a plain number, 1 for signs, 2 for aspects and 3 for
// points; others are ignored. Signs and points change in the file and in memory, while the
// character of an aspect goes to the file alone.
void CAstroFont::SetSymbol(int kind, int index, char32_t ch, const std::string& face,
                           const std::string& aspectName)
{
  std::string section, key;
  switch (kind) {
  case 1:
    section = "TierkreisZeichen";
    key = SignName(index);
    break;
  case 2:
    section = "AspektSymbole";
    key = aspectName;
    break;
  case 3:
    section = "Horoskoppunkte";
    key = index >= 0 && index <= 137 ? PlanetName(static_cast<PointCode>(index)) : std::string();
    break;
  default: return;
  }
  // Without a key or a file there is nowhere to write, and memory stays unchanged too.
  if (key.empty() || FontIniPath_.empty()) return;
  // For example, 0x26B6 with the mark becomes 'v'; with DALVOS-ASTRO2, MapChar turns that 'v' back
  // into the marked code point.
  if ((ch & kSecondForm) != 0 && IsLegacySymbolFace(face)) {
    // A second form is no character of any file: its character of the old font.
    for (const TSymbolEntry& e : kSymbols)
      if (e.CodePoint == ch) {
        ch = e.LegacyChar;
        break;
      }
  }
  std::string wanted = Upper(face);
  int number = 0;
  // A face that is already listed keeps its number, whatever its case, so choosing it again uses
  // up no further number.
  for (const TFontEntry& e : Fonts_)
    if (Upper(e.Face) == wanted && (e.Number & 0xFF) != 0) {
      number = e.Number;
      break;
    }
  TIniFile ini(FontIniPath_);
  if (number == 0) {
    // The smallest number no entry uses, so that a gap in the numbering
    // never hands out a number that is taken.
    number = 1;
    while (number < 255 && std::any_of(Fonts_.begin(), Fonts_.end(),
                                       [number](const TFontEntry& e) { return e.Number == number; }))
      ++number;
    // Reached when 1 to 254 are all taken; the method then ends before anything is written or
    // changed.
    if (number >= 255) {
      Note("Zu viele Fontnamen");
      return;
    }
    ini.WriteString("FontInfo", "FontName-" + std::to_string(number), TrimBlanks(face));
    // The list in memory has to follow at once, because MapChar below looks the face up by this
    // number and the next call should find it.
    Fonts_.push_back({number, TrimBlanks(face)});
  }
  ini.WriteString(section, key, EscapeGlyphChar(ch) + "," + std::to_string(number));
  // A failed write is only logged; the sign or point changes in memory all the same.
  if (!ini.UpdateFile()) Note("FONT.INI: " + ini.LastError());
  if (kind == 1 && index >= 1 && index <= 12)
    Signs_[index] = MakeGlyph(MapChar(ch, number, kSymbolSign, index, {}), static_cast<uint8_t>(number));
  if (kind == 3 && index >= 0 && index <= 137)
    Points_[index] = MakeGlyph(MapChar(ch, number, kSymbolPoint, index, {}), static_cast<uint8_t>(number));
  // Reading replaces the colours, styles and widths in memory by those in GRAFIK.INI, so pen
  // changes that are to last must be written with kIniWrite before this method is called.
  ExchangeAspectColours(kIniRead);
}

// The reference leads into AspectNames_, so copy the name if PlaceAspect or SetAspectCount may run
// while it is in use. An index out of range gives a static empty text.
const std::string& CAstroFont::AspectName(int index) const
{
  static const std::string kNone;
  return index >= 0 && index < AspectCount() ? AspectNames_[index] : kNone;
}

// Both lists get the same length, so a name and its record keep a common index. New places have an
// empty name and a default record; a smaller count drops the last aspects, and a negative one
// counts as 0.
void CAstroFont::SetAspectCount(int count)
{
  count = std::max(count, 0);
  if (count == AspectCount()) return;
  AspectNames_.resize(static_cast<size_t>(count));
  AspectRecords_.resize(static_cast<size_t>(count));
}

// Moves an aspect to a given index by exchanging it with the one there. With DUMMY, A, B, placing
// QUINTIL at 1 first appends it as 3 and ends as DUMMY, QUINTIL, B, A. Nothing is overwritten, but
// the displaced aspect has a new index, so indices remembered elsewhere may no longer fit.
void CAstroFont::PlaceAspect(const std::string& name, int index)
{
  if (index < 1) return;
  std::string n = Upper(name);
  int pos = -1;
  for (int i = 1; i < AspectCount(); ++i)
    if (AspectNames_[i] == n) {
      pos = i;
      break;
    }
  if (pos == index) return;
  // Places between the old end and index remain without a name, and ExchangeAspectColours skips
  // those.
  if (index >= AspectCount()) SetAspectCount(index + 1);
  if (pos < 0) {
    // An aspect FONT.INI does not know: a new last place that carries its
    // name and its own symbol, so that the swap below brings both to the index.
    SetAspectCount(AspectCount() + 1);
    pos = AspectCount() - 1;
    AspectNames_[pos] = n;
    if (const TAspectSymbol* own = FindAspectSymbol(n)) {
      AspectRecords_[pos].Char = own->CodePoint;
      AspectRecords_[pos].Font = static_cast<uint8_t>(SymbolFontNumber_);
    }
  }
  // The record holds the pen as well as the glyph, so colour, width and style move along with the
  // name.
  std::swap(AspectNames_[pos], AspectNames_[index]);
  std::swap(AspectRecords_[pos], AspectRecords_[index]);
}

// Returns a copy, which takes effect only through SetAspectRecord. For 0 or an index beyond the
// end it is a default record, and SetAspectRecord ignores the same indices; the setters built on
// the two therefore do nothing there.
CAstroFont::TAspectRecord CAstroFont::GetAspectRecord(int index) const
{
  if (index >= 1 && index < AspectCount()) return AspectRecords_[index];
  return TAspectRecord{};
}

void CAstroFont::SetAspectRecord(int index, const TAspectRecord& record)
{
  if (index >= 1 && index < AspectCount()) AspectRecords_[index] = record;
}

TGlyph CAstroFont::GetAspectGlyph(int index) const
{
  TAspectRecord r = GetAspectRecord(index);
  return MakeGlyph(r.Char, r.Font);
}

// The width goes into the high byte and the style into the low one: width 2 with style 1 gives
// 0x0201.
uint16_t CAstroFont::GetAspectPen(int index) const
{
  TAspectRecord r = GetAspectRecord(index);
  return static_cast<uint16_t>((r.Width << 8) | r.Style);
}

void CAstroFont::SetAspectColour(int index, int32_t colour)
{
  TAspectRecord r = GetAspectRecord(index);
  r.Colour = colour;
  SetAspectRecord(index, r);
}

// Styles beyond 4 and widths beyond 10 could not be read back from
// GRAFIK.INI (the whole pen would fall back to its default): they are kept
// in range here.
void CAstroFont::SetAspectLineStyle(int index, uint8_t style)
{
  TAspectRecord r = GetAspectRecord(index);
  r.Style = std::min<uint8_t>(style, 4);
  SetAspectRecord(index, r);
}

void CAstroFont::SetAspectLineWidth(int index, uint8_t width)
{
  TAspectRecord r = GetAspectRecord(index);
  r.Width = std::min<uint8_t>(width, 10);
  SetAspectRecord(index, r);
}

// The reverse of GetAspectPen, with the limits of the two setters above: 0x0C07 asks for width 12
// and style 7 and is stored as 10 and 4.
void CAstroFont::SetAspectPen(int index, uint16_t pen)
{
  TAspectRecord r = GetAspectRecord(index);
  r.Style = std::min<uint8_t>(static_cast<uint8_t>(pen & 0xFF), 4);
  r.Width = std::min<uint8_t>(static_cast<uint8_t>(pen >> 8), 10);
  SetAspectRecord(index, r);
}

// Reading and writing share one loop; the mode given to the ini object decides in which direction
// ExchangeColourLine moves the values. Without a path for GRAFIK.INI the pens in memory stay as
// they are.
void CAstroFont::ExchangeAspectColours(uint8_t mode)
{
  if (GrafikIniPath.empty()) return;
  TMyIniFile ini(GrafikIniPath, mode);
  ini.Section = "Aspekte-Farben-Linien";
  // The loop only touches aspects in the list, so entries of aspects that have left it would stay
  // in the file if the section were not emptied first.
  if (mode == kIniWrite) ini.EraseSectionChecked(ini.Section);
  // The default colour belongs to the place in the list and not to the name: place 2 has 0x0000FF,
  // and places from 6 on have 0. The default width is 1 and the default style 0.
  static const int32_t kColours[6] = {0, 0, 0x0000FF, 0x000080, 0x008000, 0xFF0000};
  for (int i = 0; i < AspectCount(); ++i) {
    TAspectRecord& r = AspectRecords_[i];
    if (AspectNames_[i].empty()) continue;
    if (mode == kIniWrite && r.Colour == 0 && r.Style == 0 && r.Width == 1) continue;
    // ExchangeColourLine changes 32-bit values in place, while the record keeps width and style as
    // bytes, so they pass through local variables.
    int32_t colour = r.Colour, width = r.Width, style = r.Style;
    ini.ExchangeColourLine(AspectNames_[i], colour, width, style, i < 6 ? kColours[i] : 0, 1, 0);
    r.Colour = colour;
    r.Width = static_cast<uint8_t>(width);
    r.Style = static_cast<uint8_t>(style);
  }
  if (mode == kIniWrite && !ini.UpdateFile()) Note("GRAFIK.INI: " + ini.LastError());
}
