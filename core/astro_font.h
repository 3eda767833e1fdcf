#pragma once
// The symbol-font map: which character of which font shows each astrological
// symbol (the signs, the chart points, the aspects and the retrograde mark).
//
// FONT.INI names the fonts by number (section "FontInfo") and gives each
// symbol as "character,font number". The symbols are drawn with free fonts
// (DejaVu Sans, Noto Sans Symbols and Symbols2): a character given in one of
// the old 8-bit symbol fonts ("DALVOS-Astro2", "Wingdings") is mapped to its
// Unicode code point through the symbol table; a character beyond 8 bits is
// written as "U+" and its hexadecimal code point.
//
// The map also keeps the pen of each aspect (colour, line style, width),
// exchanged with section "Aspekte-Farben-Linien" of GRAFIK.INI.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// A glyph: the font number in the high byte, the character (a Unicode code
// point) in the low 24 bits. Font number 0 means no font.
using TGlyph = uint32_t;
constexpr TGlyph MakeGlyph(char32_t ch, uint8_t font)
{
  return (static_cast<uint32_t>(font) << 24) | (static_cast<uint32_t>(ch) & 0xFFFFFF);
}
constexpr char32_t GlyphChar(TGlyph g) { return static_cast<char32_t>(g & 0xFFFFFF); }
constexpr uint8_t GlyphFont(TGlyph g) { return static_cast<uint8_t>(g >> 24); }

// The old symbol font has a second design of some symbols that Unicode
// encodes only once (Vesta, Capricorn). Such a glyph carries the symbol's
// code point plus this mark, above every Unicode code point, and is drawn
// from another font; SymbolTextChar gives the character for text.
constexpr char32_t kSecondForm = 0x200000;
constexpr char32_t SymbolTextChar(char32_t ch) { return ch & ~kSecondForm; }

// The free fonts the symbols are drawn with.
enum TSymbolFontFile : uint8_t { kDejaVuSans, kNotoSymbols, kNotoSymbols2, kSymbolFontFileCount };
const char* SymbolFontFamily(TSymbolFontFile f);
// The font file as Debian installs it.
const char* SymbolFontPath(TSymbolFontFile f);

enum TSymbolKind : uint8_t { kSymbolSign = 1, kSymbolAspect = 2, kSymbolPoint = 3, kSymbolRetrograde = 4 };

// One row of the symbol table.
struct TSymbolEntry {
  TSymbolKind Kind;
  uint8_t Index;          // sign 1..12, point code 0..137, 1 for the retrograde mark
  char32_t CodePoint;
  TSymbolFontFile Font;   // a shipped font that holds the code point
  uint8_t LegacyChar;     // its character in the old "DALVOS-Astro2" layout
  bool Alternative;       // an alternative glyph offered beside the usual one
};
// Aspects are known by name (upper case, as FONT.INI and the aspect sets name them).
struct TAspectSymbol {
  const char* Name;
  char32_t CodePoint;
  TSymbolFontFile Font;
  uint8_t LegacyChar;
};

const std::vector<TSymbolEntry>& SymbolTable();
const std::vector<TAspectSymbol>& AspectSymbolTable();
// The usual entry of a sign, point or the retrograde mark; null when none.
const TSymbolEntry* FindSymbol(TSymbolKind kind, int index);
const TAspectSymbol* FindAspectSymbol(const std::string& upperName);
// The code point of an 8-bit character of an old symbol font; 0 when the
// face is no such font or the character has no mapping.
char32_t LegacySymbolChar(const std::string& face, uint8_t ch);
bool IsLegacySymbolFace(const std::string& face);

// What the renderer draws for a glyph.
struct TResolvedGlyph {
  QString Family;
  char32_t Char = 0;
};
// The shipped font and character that draw a code point of the symbol table
// (a second form included).
TResolvedGlyph ResolveSymbolChar(char32_t cp);

class CAstroFont {
public:
  struct TAspectRecord {
    char32_t Char = U'a';
    uint8_t Font = 1;
    int32_t Colour = 0;
    uint8_t Width = 1;  // 0..10
    uint8_t Style = 0;  // 0..4
  };

  CAstroFont() = default;

  // GRAFIK.INI, where the aspect pens live; set by the owner before loading.
  std::string GrafikIniPath;
  // The program's own symbol-font file, added when present; may stay empty.
  std::string SymbolFontFilePath;

  void LoadSymbolFont(const std::string& fontIniPath);
  // kind 23 retrograde (index 1), 24 sign (1..12), 25 aspect, 26 point (0..137).
  TGlyph GlyphFor(uint8_t kind, uint8_t index) const;
  std::string GetFontName(uint8_t font) const;
  // Family and code point to draw a glyph with.
  TResolvedGlyph ResolveGlyph(TGlyph glyph) const;

  // Stores a symbol choice in FONT.INI: kind 1 sign, 2 aspect (by the name
  // that aspectName gives for the index), 3 point.
  void SetSymbol(int kind, int index, char32_t ch, const std::string& face,
                 const std::string& aspectName = {});
  void PlaceAspect(const std::string& name, int index);
  void SetAspectCount(int count);
  int AspectCount() const { return static_cast<int>(AspectNames_.size()); }
  const std::string& AspectName(int index) const;
  TAspectRecord GetAspectRecord(int index) const;
  void SetAspectRecord(int index, const TAspectRecord& record);
  TGlyph GetAspectGlyph(int index) const;
  // 0 read, 1 write.
  void ExchangeAspectColours(uint8_t mode);

  // The aspect pens through the settings object; index 1-based.
  int32_t GetAspectColour(int index) const { return GetAspectRecord(index).Colour; }
  uint8_t GetAspectLineStyle(int index) const { return GetAspectRecord(index).Style; }
  uint8_t GetAspectLineWidth(int index) const { return GetAspectRecord(index).Width; }
  uint16_t GetAspectPen(int index) const;
  void SetAspectColour(int index, int32_t colour);
  void SetAspectLineStyle(int index, uint8_t style);
  void SetAspectLineWidth(int index, uint8_t width);
  void SetAspectPen(int index, uint16_t pen);

  // Adds the shipped symbol fonts (and the program's own font file) to the
  // application's fonts when their families are not known yet.
  static void EnsureSymbolFontsLoaded(const std::string& ownFontFile = {});

private:
  struct TFontEntry {
    int Number;
    std::string Face;
  };
  bool ValidFont(int n) const;
  // Parses "c,n" (or "U+hhhh,n"); false when the character cannot be taken.
  bool ParseGlyphText(const std::string& text, char32_t& ch, int& font, bool& fontValid) const;
  void ReadGlyph(const std::string& value, const std::string& def, TSymbolKind kind, int index,
                 TGlyph& glyph);
  char32_t MapChar(char32_t ch, int font, TSymbolKind kind, int index,
                   const std::string& aspectName) const;

  std::string FontIniPath_;
  std::vector<TFontEntry> Fonts_;
  // The number of the old symbol font ("Wingdings") in the font list; the
  // symbols of the table are drawn under it. 0 before loading.
  int SymbolFontNumber_ = 0;
  TGlyph Retrograde_ = 0;
  TGlyph Signs_[13] = {};
  TGlyph Points_[138] = {};
  std::vector<std::string> AspectNames_;
  std::vector<TAspectRecord> AspectRecords_;
};

// Escapes a glyph character for FONT.INI: characters below 32, the
// apostrophe and those from 127 to 255 as "\d" and the decimal code,
// characters beyond 8 bits as "U+" and the hexadecimal code point.
std::string EscapeGlyphChar(char32_t ch);
