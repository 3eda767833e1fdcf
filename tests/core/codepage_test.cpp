/*
 * Checks the conversions between UTF-8, Windows-1252 and OEM code page 850, for single bytes and
 * for strings. Loops over all 256 bytes show that each table can be reversed, but a table with two
 * entries swapped would pass them, so a list of known characters ties the tables to the real code
 * pages. The remaining tests fix what happens to characters a page lacks and to malformed UTF-8,
 * and that lengths and cuts count characters.
 */
#include "core/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Built with a count, so that byte 0 gives a string of length one and not an empty one.
std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

std::string Utf8Of(char32_t cp) {
  std::string s;
  Utf8Append(s, cp);
  return s;
}

TEST(CodePageTest, EveryWin1252ByteSurvivesTheRoundTrip) {
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = Win1252ToUtf8(Byte(b));
    // Counts characters, not bytes: 0x80 becomes the euro sign, three bytes of UTF-8 but one
    // character.
    EXPECT_EQ(Utf8Length(utf8), 1u) << b;
    EXPECT_EQ(Utf8ToWin1252(utf8), Byte(b)) << "byte " << b;
  }
}

TEST(CodePageTest, EveryOem850ByteSurvivesTheRoundTrip) {
  // Byte 0 and the control bytes are included, so the string functions may not stop at a NUL.
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = Oem850ToUtf8(Byte(b));
    EXPECT_EQ(Utf8Length(utf8), 1u) << b;
    EXPECT_EQ(Utf8ToOem850(utf8), Byte(b)) << "byte " << b;
  }
}

TEST(CodePageTest, DecodedCharactersAreDistinct) {
  // A table with a duplicate would lose a byte on the way back; the round-trip
  // tests catch that too, this names the culprit.
  for (int a = 0; a < 256; ++a) {
    // Starting at a + 1 compares each pair once and no byte with itself.
    for (int b = a + 1; b < 256; ++b) {
      EXPECT_NE(Win1252ToUnicode(a), Win1252ToUnicode(b)) << a << " " << b;
      EXPECT_NE(Oem850ToUnicode(a), Oem850ToUnicode(b)) << a << " " << b;
    }
  }
}

// One byte and what it means in each of the two pages.
struct KnownChar {
  int byte;
  char32_t win1252;
  char32_t oem850;
};

TEST(CodePageTest, KnownCharactersDecode) {
  const KnownChar cases[] = {
      {0x41, U'A', U'A'},
      {0x80, U'€', U'Ç'},
      {0x81, 0x0081, U'ü'},  // undefined in 1252: kept as the C1 control
      {0x84, U'„', U'ä'},
      {0x8D, 0x008D, U'ì'},
      {0x8E, U'Ž', U'Ä'},
      {0x8F, 0x008F, U'Å'},
      {0x90, 0x0090, U'É'},
      {0x94, U'”', U'ö'},
      {0x99, U'™', U'Ö'},
      {0x9A, U'š', U'Ü'},
      {0x9D, 0x009D, U'Ø'},
      {0xB0, U'°', U'░'},
      {0xC4, U'Ä', U'─'},
      {0xD5, U'Õ', U'ı'},
      {0xDF, U'ß', U'▀'},
      {0xE1, U'á', U'ß'},
      {0xF8, U'ø', U'°'},
      {0xFC, U'ü', U'³'},
      {0xFF, U'ÿ', 0x00A0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Win1252ToUnicode(c.byte), c.win1252) << c.byte;
    EXPECT_EQ(Oem850ToUnicode(c.byte), c.oem850) << c.byte;
    // The string functions must agree with the single-byte ones.
    EXPECT_EQ(Win1252ToUtf8(Byte(c.byte)), Utf8Of(c.win1252)) << c.byte;
    EXPECT_EQ(Oem850ToUtf8(Byte(c.byte)), Utf8Of(c.oem850)) << c.byte;
  }
}

TEST(CodePageTest, GermanTextConvertsBothWays) {
  const std::string text = "Müller, Straße 5°, Öl & Äther";
  // The literals are split after \xDF and \xE1 because a hex escape takes in all hex digits that
  // follow, here the "e" of "Straße".
  EXPECT_EQ(Utf8ToWin1252(text), "M\xFCller, Stra\xDF" "e 5\xB0, \xD6l & \xC4ther");
  EXPECT_EQ(Utf8ToOem850(text), "M\x81ller, Stra\xE1" "e 5\xF8, \x99l & \x8Ether");
  EXPECT_EQ(Win1252ToUtf8(Utf8ToWin1252(text)), text);
  EXPECT_EQ(Oem850ToUtf8(Utf8ToOem850(text)), text);
}

TEST(CodePageTest, CharactersThePageLacksBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToWin1252("a\xE2\x94\x80" "b"), "a?b");           // box drawing
  EXPECT_EQ(Utf8ToWin1252("\xCE\xA9"), "?");                      // Greek Omega
  EXPECT_EQ(Utf8ToWin1252("\xC2\x80"), "?");                      // U+0080: 0x80 is the euro sign
  EXPECT_EQ(Utf8ToOem850("€ 5"), "? 5");
  EXPECT_EQ(Utf8ToOem850("„x“"), "?x?");
  EXPECT_EQ(Utf8ToOem850("\xF0\x9F\x98\x80"), "?");               // one character, one "?"
}

TEST(CodePageTest, MalformedUtf8BecomesOneQuestionMarkPerByte) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\xFC" "b", "a?b"},             // a Windows-1252 byte passed by mistake
      {"\x80", "?"},                    // stray continuation byte
      {"\xC3", "?"},                    // cut off at the end
      {"\xC0\x80", "??"},               // overlong NUL
      {"\xED\xA0\x80", "???"},          // surrogate
      {"\xE2\x82", "??"},               // cut-off three-byte form
      {"\xC3\xA4\xC3", "\xE4?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWin1252(c.in), c.out) << c.in;
    // Windows-1252 has one byte per character, so the size of the output is the character count.
    // Counting and converting must therefore split bad input alike: "\xC3\xA4\xC3" is one ä and
    // one stray byte, two in both.
    EXPECT_EQ(Utf8Length(c.in), c.out.size()) << c.in;
  }
}

TEST(CodePageTest, DirectOemAnsiConversionGoesThroughUnicode) {
  const struct {
    int oem;
    int ansi;
  } pairs[] = {
      {0x81, 0xFC}, {0x84, 0xE4}, {0x8E, 0xC4}, {0x94, 0xF6}, {0x99, 0xD6},
      {0x9A, 0xDC}, {0xE1, 0xDF}, {0xF8, 0xB0}, {0x82, 0xE9}, {0x41, 0x41},
  };
  for (const auto& p : pairs) {
    // For example 0x81 is ü in the OEM page, and ü is 0xFC in Windows-1252.
    EXPECT_EQ(OemToAnsiChar(p.oem), p.ansi) << p.oem;
    EXPECT_EQ(AnsiToOemChar(p.ansi), p.oem) << p.ansi;
  }
  // Unmappable bytes: box drawing, dotless i, the euro sign, typographic quotes
  // and the undefined Windows bytes all become "?".
  for (int oem : {0xB0, 0xC4, 0xD5, 0xDB, 0xF2, 0xFE}) EXPECT_EQ(OemToAnsiChar(oem), '?') << oem;
  for (int ansi : {0x80, 0x81, 0x84, 0x8A, 0x93, 0x99, 0x9D}) EXPECT_EQ(AnsiToOemChar(ansi), '?') << ansi;
  EXPECT_EQ(Oem850ToWin1252("M\x81ller \xB0"), "M\xFCller ?");
  EXPECT_EQ(Win1252ToOem850("M\xFCller \x80"), "M\x81ller ?");
}

TEST(CodePageTest, EveryMappableByteConvertsBackBetweenThePages) {
  for (int b = 0; b < 256; ++b) {
    const unsigned char ansi = OemToAnsiChar(b);
    // A "?" means that the character was lost, except for the byte of "?" itself, which has to
    // convert to itself.
    if (ansi != '?' || b == '?') {
      EXPECT_EQ(AnsiToOemChar(ansi), b) << b;
    }
  }
}

TEST(CodePageTest, CountsAndCutsCharactersNotBytes) {
  const std::string text = "Çédille €";
  // Ç and é take two bytes each, the euro sign three and the other six characters one: 4 + 3 + 6 =
  // 13.
  EXPECT_EQ(text.size(), 13u);
  EXPECT_EQ(Utf8Length(text), 9u);
  EXPECT_EQ(Utf8Left(text, 2), "Çé");
  // A count beyond the end gives the whole text.
  EXPECT_EQ(Utf8Left(text, 100), text);
  // The second character starts at byte 2, behind the two bytes of Ç.
  EXPECT_EQ(Utf8Offset(text, 1), 2u);
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("\xF0\x9F\x98\x80x"), 2u);
}

}  // namespace
