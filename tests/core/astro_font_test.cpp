#include "core/astro_font.h"

#include "core/codepage.h"
#include "core/ini_file.h"
#include "temp_home.h"

#include <QRawFont>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace {

bool FontHas(TSymbolFontFile f, char32_t cp)
{
  QRawFont raw(QString::fromLatin1(SymbolFontPath(f)), 12);
  return raw.isValid() && raw.supportsCharacter(static_cast<uint>(cp));
}

TSymbolFontFile FileOfFamily(const QString& family)
{
  for (int f = 0; f < kSymbolFontFileCount; ++f)
    if (family == SymbolFontFamily(static_cast<TSymbolFontFile>(f)))
      return static_cast<TSymbolFontFile>(f);
  return kSymbolFontFileCount;
}

TEST(SymbolTable, EverySymbolIsInTheFontItNames)
{
  for (const TSymbolEntry& e : SymbolTable())
    EXPECT_TRUE(FontHas(e.Font, SymbolTextChar(e.CodePoint)))
        << "kind " << int(e.Kind) << " index " << int(e.Index) << " U+" << std::hex << uint32_t(e.CodePoint);
  for (const TAspectSymbol& a : AspectSymbolTable())
    EXPECT_TRUE(FontHas(a.Font, a.CodePoint)) << a.Name;
}

TEST(SymbolTable, EverySignPointAndTheRetrogradeMarkHasAGlyph)
{
  for (int s = 1; s <= 12; ++s) EXPECT_NE(FindSymbol(kSymbolSign, s), nullptr) << s;
  for (int c = 0; c <= 137; ++c) EXPECT_NE(FindSymbol(kSymbolPoint, c), nullptr) << c;
  EXPECT_NE(FindSymbol(kSymbolRetrograde, 1), nullptr);
  // Copies of the points served by linked horoscopes look like their originals.
  EXPECT_EQ(FindSymbol(kSymbolPoint, 97)->CodePoint, FindSymbol(kSymbolPoint, 1)->CodePoint);
  EXPECT_EQ(FindSymbol(kSymbolPoint, 135)->CodePoint, FindSymbol(kSymbolPoint, 13)->CodePoint);
}

TEST(SymbolTable, OldLayoutCharactersMapToDistinctSymbols)
{
  // Within the old symbol-font layout one character names one code point.
  for (const TSymbolEntry& e : SymbolTable()) {
    char32_t cp = LegacySymbolChar("DALVOS-Astro2", e.LegacyChar);
    if (!e.Alternative) {
      EXPECT_EQ(cp, e.CodePoint) << int(e.Kind) << "/" << int(e.Index);
    }
  }
  for (const TAspectSymbol& a : AspectSymbolTable())
    EXPECT_EQ(LegacySymbolChar("dalvos-astro2", a.LegacyChar), a.CodePoint) << a.Name;
  // One character, one code point: a reader and a writer of the old layout agree.
  std::map<uint8_t, char32_t> byChar;
  for (const TSymbolEntry& e : SymbolTable()) {
    auto [it, added] = byChar.emplace(e.LegacyChar, e.CodePoint);
    EXPECT_EQ(it->second, e.CodePoint) << "character " << int(e.LegacyChar);
  }
  for (const TAspectSymbol& a : AspectSymbolTable()) {
    auto [it, added] = byChar.emplace(a.LegacyChar, a.CodePoint);
    EXPECT_EQ(it->second, a.CodePoint) << a.Name;
  }
  EXPECT_EQ(LegacySymbolChar("Wingdings", 94), 0x2648u);
  EXPECT_EQ(LegacySymbolChar("Wingdings", 105), 0x2653u);
  EXPECT_EQ(LegacySymbolChar("Arial", 94), 0u);
}

// The symbol choice names its glyphs by characters of the old symbol font:
// the first character of a group is the usual glyph of its symbol, the others
// are alternative glyphs of the same symbol, each a glyph of its own.
TEST(SymbolTable, SymbolChoiceCharactersNameTheirSymbols)
{
  const struct {
    TSymbolKind Kind;
    int Index;
    const char* Chars;
  } groups[] = {{kSymbolPoint, 2, "Bp"},   {kSymbolPoint, 8, "Hq"},     {kSymbolPoint, 9, "Ir"},
                {kSymbolPoint, 23, "Uv"},  {kSymbolPoint, 10, "Jstu"}, {kSymbolSign, 10, "*-"}};
  for (const auto& g : groups) {
    std::set<std::pair<QString, char32_t>> drawn;
    for (const char* c = g.Chars; *c; ++c) {
      const char32_t cp = LegacySymbolChar("DALVOS-Astro2", static_cast<uint8_t>(*c));
      const TSymbolEntry* entry = nullptr;
      for (const TSymbolEntry& e : SymbolTable())
        if (e.LegacyChar == static_cast<uint8_t>(*c) && !entry) entry = &e;
      ASSERT_NE(entry, nullptr) << *c;
      EXPECT_EQ(entry->Kind, g.Kind) << *c;
      EXPECT_EQ(entry->Index, g.Index) << *c;
      EXPECT_EQ(entry->CodePoint, cp) << *c;
      EXPECT_EQ(entry->Alternative, c != g.Chars) << *c;
      if (c == g.Chars) { EXPECT_EQ(cp, FindSymbol(g.Kind, g.Index)->CodePoint) << *c; }
      const TResolvedGlyph r = ResolveSymbolChar(cp);
      EXPECT_TRUE(FontHas(FileOfFamily(r.Family), r.Char)) << *c;
      EXPECT_TRUE(drawn.insert({r.Family, r.Char}).second) << *c << " looks like another choice";
    }
  }
  // The letters run from the Sun.
  const std::pair<char, int> points[] = {{'A', 1}, {'E', 5}, {'J', 10}, {'K', 11}, {'Q', 19}, {'V', 24}};
  for (const auto& [c, code] : points)
    EXPECT_EQ(LegacySymbolChar("DALVOS-Astro2", static_cast<uint8_t>(c)), FindSymbol(kSymbolPoint, code)->CodePoint) << c;
  EXPECT_EQ(LegacySymbolChar("DALVOS-Astro2", '!'), FindSymbol(kSymbolSign, 1)->CodePoint);
}

class AstroFont : public ::testing::Test {
protected:
  void SetUp() override { Font.GrafikIniPath = Home.File("GRAFIK.INI"); }
  void WriteFile(const std::string& name, const std::string& text)
  {
    std::ofstream(Home.File(name), std::ios::binary) << Utf8ToWin1252(text);
  }
  std::string Value(const std::string& file, const std::string& section, const std::string& key)
  {
    TIniFile ini(Home.File(file));
    return ini.ReadString(section, key, "<missing>");
  }
  TempHome Home;
  CAstroFont Font;
};

TEST_F(AstroFont, DefaultsUseTheFirstFreeFontNumbers)
{
  WriteFile("FONT.INI", "[FontInfo]\nFontName-1=Times\nFontName-2=Courier\n");
  Font.LoadSymbolFont(Home.File("FONT.INI"));
  EXPECT_EQ(Font.GetFontName(3), "Wingdings");
  EXPECT_EQ(Font.GetFontName(4), "Arial");
  EXPECT_EQ(Font.GetFontName(5), "");
  EXPECT_EQ(Font.GlyphFor(24, 1), MakeGlyph(0x2648, 3));   // Aries
  EXPECT_EQ(Font.GlyphFor(24, 12), MakeGlyph(0x2653, 3));  // Pisces
  EXPECT_EQ(Font.GlyphFor(23, 1), MakeGlyph('R', 4));
  // Points FONT.INI does not set show their own symbols, not the circled
  // digits the old symbol font has at c + 127.
  EXPECT_EQ(Font.GlyphFor(26, 1), MakeGlyph(0x2609, 3));  // Sun
  EXPECT_EQ(Font.GlyphFor(26, 2), MakeGlyph(0x263D, 3));  // Moon
  EXPECT_EQ(Font.GlyphFor(24, 13), 0u);
  EXPECT_EQ(Font.GlyphFor(24, 0), 0u);
  EXPECT_EQ(Font.GlyphFor(23, 2), 0u);
  EXPECT_EQ(Font.GlyphFor(27, 1), 0u);
  EXPECT_EQ(Font.GlyphFor(25, 200), MakeGlyph('a', 1));
  // The five default aspects, with their default pens.
  ASSERT_EQ(Font.AspectCount(), 6);
  EXPECT_EQ(Font.AspectName(0), "DUMMY");
  EXPECT_EQ(Font.AspectName(1), "KONJUNKTION");
  EXPECT_EQ(Font.AspectName(2), "QUADRAT");
  EXPECT_EQ(Font.GetAspectColour(2), 0x0000FF);
  EXPECT_EQ(Font.GetAspectColour(3), 0x000080);
  EXPECT_EQ(Font.GetAspectColour(5), 0xFF0000);
  EXPECT_EQ(Font.GetAspectColour(1), 0);
  EXPECT_EQ(Font.GetAspectLineWidth(99), 1);
}

// No FONT.INI is shipped: a fresh start draws every point and every aspect of
// the aspect sets with its own symbol, in a shipped font that holds it.
TEST_F(AstroFont, FreshStartShowsEveryPointAndAspectWithItsOwnSymbol)
{
  Font.LoadSymbolFont(Home.File("FONT.INI"));  // there is none
  const struct {
    int code;
    char32_t symbol;
  } points[] = {{0, U'♈'}, {1, U'☉'}, {2, U'☽'}, {3, U'☿'}, {4, U'♀'}, {5, U'♂'}, {6, U'♃'},
                {7, U'♄'}, {8, U'♅'}, {9, U'♆'}, {10, U'♇'}, {11, U'☊'}, {12, U'Ⓐ'}, {13, U'Ⓜ'},
                {14, U'☋'}, {19, U'⚷'}, {20, U'⚳'}, {24, U'⚸'}, {29, U'⯠'}, {40, U'Ⓓ'}};
  for (const auto& p : points)
    EXPECT_EQ(GlyphChar(Font.GlyphFor(26, static_cast<uint8_t>(p.code))), p.symbol) << p.code;
  for (int c = 0; c <= 137; ++c) {
    const TGlyph g = Font.GlyphFor(26, static_cast<uint8_t>(c));
    EXPECT_EQ(GlyphChar(g), FindSymbol(kSymbolPoint, c)->CodePoint) << c;
    EXPECT_EQ(Font.GetFontName(GlyphFont(g)), "Wingdings") << c;
  }
  // The aspect set places its aspects by name, in its own order.
  const struct {
    const char* name;
    char32_t symbol;
  } aspects[] = {{"Konjunktion", U'☌'}, {"Quadrat", U'□'}, {"Opposition", U'☍'}, {"Trigon", U'△'},
                 {"Sextil", U'⚹'}, {"Semisextil", U'⚺'}, {"Quinkunx", U'⚻'}, {"Semiquadrat", U'∠'},
                 {"Sesquiquadrat", U'⚼'}, {"Quintil", U'Q'}, {"Biquintil", U'⯎'}, {"Septil", U'S'},
                 {"BiSeptil", U's'}, {"TriSeptil", U't'}, {"Nonil", U'N'}, {"BiNonil", U'n'},
                 {"Decil", U'⊥'}, {"TriDecil", U'T'}, {"Spiegelpunkt", U'⯌'}};
  int i = 0;
  for (const auto& a : aspects) Font.PlaceAspect(a.name, ++i);
  i = 0;
  for (const auto& a : aspects) {
    const TGlyph g = Font.GetAspectGlyph(++i);
    EXPECT_EQ(GlyphChar(g), a.symbol) << a.name;
    const TResolvedGlyph r = Font.ResolveGlyph(g);
    const TSymbolFontFile f = FileOfFamily(r.Family);
    ASSERT_NE(f, kSymbolFontFileCount) << a.name;
    EXPECT_TRUE(FontHas(f, r.Char)) << a.name;
  }
}

TEST_F(AstroFont, ReadsTheOldLayoutThroughTheSymbolTable)
{
  WriteFile("FONT.INI",
            "[FontInfo]\nFontName-1=DALVOS-Astro2\nFontName-2=Times\n"
            "[General]\nRückläufig=_,1\n"
            "[TierkreisZeichen]\nWidder=!,1\nFische=\\d44,1\nStier=R,7\nZwilling=\\d39,2\n"
            "Steinbock=-,1\n"
            "[Horoskoppunkte]\nSonne=A,1\nPluto=U+2BD3,1\nMond=\\d240,1\nVesta=v,1\nUranus=q,1\n"
            "[AspektSymbole]\nKonjunktion=a,1\n sextil =e,1\nQuintil=kaputt\n");
  Font.LoadSymbolFont(Home.File("FONT.INI"));
  EXPECT_EQ(Font.GlyphFor(23, 1), MakeGlyph(0x211E, 1));
  EXPECT_EQ(Font.GlyphFor(24, 1), MakeGlyph(0x2648, 1));
  EXPECT_EQ(Font.GlyphFor(24, 12), MakeGlyph(0x2653, 1));
  // Font 7 names no font: the character is kept, the font is not taken.
  EXPECT_EQ(Font.GlyphFor(24, 2), MakeGlyph('R', 0));
  EXPECT_EQ(Font.GlyphFor(24, 3), MakeGlyph('\'', 2));
  EXPECT_EQ(Font.GlyphFor(26, 1), MakeGlyph(0x2609, 1));
  EXPECT_EQ(Font.GlyphFor(26, 10), MakeGlyph(0x2BD3, 1));
  EXPECT_EQ(Font.GlyphFor(26, 8), MakeGlyph(0x26E2, 1));
  // The other designs of Vesta and Capricorn: their symbols, from another font.
  EXPECT_EQ(Font.GlyphFor(26, 23), MakeGlyph(0x26B6 | kSecondForm, 1));
  EXPECT_EQ(Font.GlyphFor(24, 10), MakeGlyph(0x2651 | kSecondForm, 1));
  for (uint8_t kind : {24, 26}) {
    const uint8_t index = kind == 24 ? 10 : 23;
    const TResolvedGlyph second = Font.ResolveGlyph(Font.GlyphFor(kind, index));
    const TResolvedGlyph usual = ResolveSymbolChar(FindSymbol(kind == 24 ? kSymbolSign : kSymbolPoint, index)->CodePoint);
    EXPECT_EQ(second.Char, usual.Char);
    EXPECT_NE(second.Family, usual.Family);
    EXPECT_TRUE(FontHas(FileOfFamily(second.Family), second.Char));
  }
  // A character the old layout does not tell shows the point's own symbol.
  EXPECT_EQ(Font.GlyphFor(26, 2), MakeGlyph(0x263D, 1));
  EXPECT_EQ(Font.AspectName(2), "SEXTIL");
  EXPECT_EQ(Font.GetAspectGlyph(1), MakeGlyph(0x260C, 1));
  EXPECT_EQ(Font.GetAspectGlyph(2), MakeGlyph(0x26B9, 1));
  // An unusable value shows the aspect's own symbol, not the fallback digit.
  EXPECT_EQ(Font.GetAspectGlyph(3), MakeGlyph('Q', 3));
  // Each glyph is drawn with a shipped font that holds it.
  for (TGlyph g : {Font.GlyphFor(24, 1), Font.GlyphFor(26, 10), Font.GetAspectGlyph(2), Font.GlyphFor(26, 1)}) {
    TResolvedGlyph r = Font.ResolveGlyph(g);
    TSymbolFontFile f = FileOfFamily(r.Family);
    ASSERT_NE(f, kSymbolFontFileCount) << r.Family.toStdString();
    EXPECT_TRUE(FontHas(f, r.Char)) << std::hex << uint32_t(r.Char);
  }
  EXPECT_EQ(Font.ResolveGlyph(Font.GlyphFor(24, 3)).Family, "Times");
}

TEST_F(AstroFont, ChosenSymbolsAreStoredAndNewFontNumbersNeverCollide)
{
  WriteFile("FONT.INI", "[FontInfo]\nFontName-1=Times\nFontName-5=Courier\n");
  Font.LoadSymbolFont(Home.File("FONT.INI"));
  EXPECT_EQ(Font.GetFontName(2), "Wingdings");
  Font.SetSymbol(1, 1, 0x2648, "DejaVu Sans");
  EXPECT_EQ(Value("FONT.INI", "FontInfo", "FontName-4"), "DejaVu Sans");
  EXPECT_EQ(Value("FONT.INI", "TierkreisZeichen", "Widder"), "U+2648,4");
  EXPECT_EQ(Font.GlyphFor(24, 1), MakeGlyph(0x2648, 4));
  // The same face again, in another case and with blanks, is found.
  Font.SetSymbol(3, 1, '\'', "  dejavu SANS ");
  EXPECT_EQ(Value("FONT.INI", "Horoskoppunkte", "Sonne"), "\\d39,4");
  Font.SetSymbol(3, 2, U'é', "Noto Sans Symbols");
  EXPECT_EQ(Value("FONT.INI", "FontInfo", "FontName-6"), "Noto Sans Symbols");
  EXPECT_EQ(Value("FONT.INI", "Horoskoppunkte", "Mond"), "\\d233,6");
  Font.SetSymbol(9, 1, 'x', "Arial");  // no such kind: nothing happens
  // A second form goes to the file as its character of the old symbol font.
  Font.SetSymbol(1, 10, 0x2651 | kSecondForm, "DALVOS-Astro2");
  EXPECT_EQ(Value("FONT.INI", "FontInfo", "FontName-7"), "DALVOS-Astro2");
  EXPECT_EQ(Value("FONT.INI", "TierkreisZeichen", "Steinbock"), "-,7");
  // Everything reads back after the next start.
  CAstroFont again;
  again.LoadSymbolFont(Home.File("FONT.INI"));
  EXPECT_EQ(again.GlyphFor(24, 1), MakeGlyph(0x2648, 4));
  EXPECT_EQ(again.GlyphFor(26, 1), MakeGlyph('\'', 4));
  EXPECT_EQ(again.GlyphFor(26, 2), MakeGlyph(U'é', 6));
  EXPECT_EQ(again.GlyphFor(24, 10), MakeGlyph(0x2651 | kSecondForm, 7));
  EXPECT_EQ(again.GetFontName(2), "Wingdings");
}

TEST_F(AstroFont, AspectPensSkipDefaultsAndFollowTheirAspects)
{
  WriteFile("FONT.INI", "");
  Font.LoadSymbolFont(Home.File("FONT.INI"));
  Font.SetAspectColour(1, 0x00FF00);
  Font.SetAspectColour(2, 0);  // a plain pen at a place whose default is red
  Font.SetAspectPen(4, 0x0302);
  EXPECT_EQ(Font.GetAspectLineWidth(4), 3);
  EXPECT_EQ(Font.GetAspectLineStyle(4), 2);
  Font.SetAspectPen(4, 0xFF09);  // out of range: kept readable
  EXPECT_EQ(Font.GetAspectPen(4), 0x0A04);
  Font.ExchangeAspectColours(kIniWrite);
  EXPECT_EQ(Value("GRAFIK.INI", "Aspekte-Farben-Linien", "KONJUNKTION"), "$0000FF00,0,1");
  EXPECT_EQ(Value("GRAFIK.INI", "Aspekte-Farben-Linien", "QUADRAT"), "<missing>");
  EXPECT_EQ(Value("GRAFIK.INI", "Aspekte-Farben-Linien", "DUMMY"), "<missing>");
  // Aspect sets put their aspects in their own order; the pens go along.
  Font.PlaceAspect("Trigon", 1);
  EXPECT_EQ(Font.AspectName(1), "TRIGON");
  EXPECT_EQ(Font.AspectName(4), "KONJUNKTION");
  EXPECT_EQ(Font.GetAspectColour(4), 0x00FF00);
  Font.PlaceAspect("Quintil", 8);
  EXPECT_EQ(Font.AspectCount(), 10);
  EXPECT_EQ(Font.AspectName(8), "QUINTIL");
  EXPECT_EQ(Font.GetAspectGlyph(8), MakeGlyph('Q', 1));  // its letter, not the new-record "a"
  Font.SetAspectColour(0, 0x123456);  // index 0 is never an aspect
  EXPECT_EQ(Font.GetAspectColour(0), 0);
}

TEST(GlyphEscape, EscapesWhatAnIniLineCannotHold)
{
  struct Case {
    char32_t ch;
    const char* text;
  };
  const Case cases[] = {{'a', "a"}, {'~', "~"}, {'\'', "\\d39"}, {9, "\\d9"}, {127, "\\d127"},
                        {U'é', "\\d233"}, {U'€', "U+20AC"}, {0x2648, "U+2648"}, {0x1F728, "U+1F728"}};
  for (const Case& c : cases) EXPECT_EQ(EscapeGlyphChar(c.ch), c.text) << std::hex << uint32_t(c.ch);
}

}  // namespace
