/*
 * Tests the text helpers, mostly with tables that pair an input with the exact result, and prints
 * the input when a row fails. The helpers cover normalising by flag bits, cutting and scanning
 * tokens, code page conversion, escapes, shortening of names and menu captions. Inputs are UTF-8
 * unless a row spells out raw OEM bytes, and lengths count characters, not bytes. Functions that
 * change their argument or carry a position from call to call get a fresh copy or a reset position
 * where a case starts over.
 */
#include "core/text_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NormCase {
  std::string in;
  uint16_t flags;
  std::string out;
};

TEST(NormalizeTextTest, AppliesStepsInOrder) {
  // The bits seen here: 0x01 and 0x02 trim the left and right end, 0x04 removes blanks, 0x08
  // halves runs of them, 0x10 and 0x20 make capitals, and 0x80 makes small letters. They combine:
  // 0x0B trims both ends first, leaving two blanks in the middle, and then turns these into one.
  const NormCase cases[] = {
      {"  a  b  ", 0x03, "a  b"},
      {"  a  b  ", 0x0B, "a b"},
      {"  a  b  ", 0x04, "ab"},
      {"  a  b  ", 0x0C, "ab"},          // removing wins over halving
      {"a    b", 0x08, "a  b"},          // one pass: four blanks become two
      {"a   b", 0x08, "a  b"},
      {"\t x \t", 0x01, "x \t"},
      {"\t x \t", 0x02, "\t x"},
      {"Müller", 0x20, "MUELLER"},
      {"Straße", 0x20, "STRASSE"},
      {"Çédille", 0x20, "CEDILLE"},
      {"Ærø Œuvre", 0x20, "AEROE OEUVRE"},  // ø folds to Ö, then spelt out
      {"ýÿÝŸ šŠ", 0x20, "YYYY SS"},
      {"abc", 0x90, "abc"},              // upper, then lower
      {"abcäÄ", 0x10, "ABCäÄ"},          // only a-z
      {"ABCÄä", 0x80, "abcÄä"},          // only A-Z
      {"Ω ω", 0x30, "Ω ω"},              // outside the code page: untouched
      {"", 0xFF, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeText(c.in, c.flags), c.out) << c.in << " " << c.flags;
}

TEST(NormalizeTextTest, ConvertsGermanLettersBetweenOemAndWindowsCodes) {
  // The OEM codes read as Windows-1252: 0x81 (kept as U+0081), „ Ž ” ™ š á ø.
  const std::string oemView = "\xC2\x81\xE2\x80\x9E\xC5\xBD\xE2\x80\x9D\xE2\x84\xA2\xC5\xA1\xC3\xA1\xC3\xB8";
  EXPECT_EQ(NormalizeText(oemView, 0x40), "üäÄöÖÜß°");
  EXPECT_EQ(NormalizeText("üäÄöÖÜß°", 0x100), oemView);
  // Both directions are asked for at once, but this letter is not among the converted ones and
  // stays.
  EXPECT_EQ(NormalizeText("é", 0x140), "é");
  // Raw OEM bytes that never were UTF-8 come out right as well.
  EXPECT_EQ(NormalizeText("M\x81ller", 0x40), "Müller");
}

TEST(TrimTest, TrimsBlanksAndTabs) {
  EXPECT_EQ(TrimBlanks(" \tx y\t "), "x y");
  EXPECT_EQ(TrimBlanksLeft("  x  "), "x  ");
  EXPECT_EQ(TrimBlanksRight("  x  "), "  x");
  EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(TokenTest, CutsTokensOffTheFront) {
  // Delimiters at the front are skipped, and the one that ends the token is consumed. A token
  // longer than max loses its tail: with 2, "abc" gives "ab", the "c" is dropped and the rest is
  // still "def". Three characters of "Größe" are "Grö", which is four bytes.
  const struct {
    std::string text;
    std::string delims;
    int max;
    std::string token;
    std::string rest;
  } cases[] = {
      {",,abc,def", ",", 255, "abc", "def"},
      {",,abc,def", ",", 2, "ab", "def"},
      {"abc", ",", 255, "abc", ""},
      {"", ",", 255, "", ""},
      {",,,", ",", 255, "", ""},
      {"[Sonne,Mond]", "[,]", 255, "Sonne", "Mond]"},
      {"Größe;Höhe", ";", 3, "Grö", "Höhe"},
  };
  for (const auto& c : cases) {
    // CutToken shortens the text it is given, so it works on a copy.
    std::string text = c.text;
    EXPECT_EQ(CutToken(text, c.delims, c.max), c.token) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

// Calls ScanToken until the end flag is 1, letting position carry the place from one call to the
// next. The flag of the last call is handed back to the caller.
std::vector<std::string> ScanAll(const std::string& text, int& lastEndFlag) {
  std::vector<std::string> tokens;
  int position = 0;
  // The bound keeps a scan that never reports its end from hanging the test; the flag would then
  // not be 1.
  for (int guard = 0; guard < 20; ++guard) {
    std::string token;
    int start = -1;
    ScanToken(text, " ", "-", token, lastEndFlag, start, position);
    if (lastEndFlag == 1) break;
    tokens.push_back(token);
  }
  return tokens;
}

TEST(TokenTest, ScansRangesWithSeparatorsAndDelimiters) {
  int endFlag = 0;
  // Blanks separate tokens and vanish, while a "-" ends a token and is also returned as one
  // itself.
  EXPECT_EQ(ScanAll("3-6", endFlag), (std::vector<std::string>{"3", "-", "6"}));
  EXPECT_EQ(endFlag, 1);
  EXPECT_EQ(ScanAll("  3  -  6  ", endFlag), (std::vector<std::string>{"3", "-", "6"}));
  EXPECT_EQ(ScanAll("3 6 7", endFlag), (std::vector<std::string>{"3", "6", "7"}));
  EXPECT_EQ(ScanAll("--", endFlag), (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(ScanAll("", endFlag), std::vector<std::string>{});
}

TEST(TokenTest, ScanReportsTokenStartAndStopsBeforeTheNextToken) {
  std::string token;
  int endFlag = -1;
  int start = -1;
  int position = 0;
  ScanToken("  ab  cd", " ", "-", token, endFlag, start, position);
  EXPECT_EQ(token, "ab");
  EXPECT_EQ(start, 2);
  // The two blanks after "ab" are skipped as well, from 4 to 6.
  EXPECT_EQ(position, 6);  // on the "c"
  EXPECT_EQ(endFlag, 0);
  // The assignment sets position back to 0 and passes that same variable on, so the call can still
  // update it.
  ScanToken("ab-", " ", "-", token, endFlag, start, position = 0);
  EXPECT_EQ(position, 2);  // the delimiter is the next token
  ScanToken("ab-", " ", "-", token, endFlag, start, position);
  EXPECT_EQ(token, "-");
  EXPECT_EQ(start, 2);
  EXPECT_EQ(position, 3);
  // A position past the end of the text counts as the end and empties the token left from the last
  // call.
  position = 99;
  ScanToken("ab", " ", "-", token, endFlag, start, position);
  EXPECT_EQ(endFlag, 1);
  EXPECT_EQ(token, "");
}

TEST(FoldTest, FoldsAccentsToAsciiKeepingCase) {
  // Umlauts and ligatures become two letters, with just the first one large for a capital, and
  // other accents are dropped. The ß stays, unlike under flag 0x20 above, where it becomes SS.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Müller", "Mueller"},
      {"ÄÖÜäöü", "AeOeUeaeoeue"},
      {"Straße", "Straße"},
      {"Çédille", "Cedille"},
      {"Œuvre œ Ø ø", "Oeuvre oe Oe oe"},
      {"Æ æ Å å", "Ae ae A a"},
      {"Ñuñez Šš Ÿ ý ÿ", "Nunez Ss Y y y"},
      {"© ® ª µ", "C R a m"},
      {"Ð Í ì Ó õ Ú û", "D I i O o U u"},
      {"plain 123", "plain 123"},
      {"Ω", "Ω"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldAccentsToAscii(c.in), c.out) << c.in;
}

TEST(CodePageTextTest, ConvertsRecordTextsBothWays) {
  EXPECT_EQ(OemToAnsiStr("M\x81nchen 5\xF8"), "München 5°");
  EXPECT_EQ(AnsiToOemStr("München 5°"), "M\x81nchen 5\xF8");
  // The euro sign has no OEM code and comes out as a question mark.
  EXPECT_EQ(AnsiToOemStr("5 €"), "5 ?");
}

TEST(EscapeTest, EscapesNulAndFFAndBack) {
  // The length is given because a plain literal would end at the NUL. NUL is written as "ÿA" and ÿ
  // itself as "ÿB", so neither stands alone in the result.
  const std::string raw = std::string("a\0b", 3) + "ÿc";
  const std::string escaped = EscapeNulFF(raw);
  EXPECT_EQ(escaped, "aÿAbÿBc");
  EXPECT_EQ(UnescapeNulFF(escaped), raw);
  // A ÿ at the end, or before a letter other than A or B, is no escape and stays as it is.
  EXPECT_EQ(UnescapeNulFF("xÿ"), "xÿ");
  EXPECT_EQ(UnescapeNulFF("ÿC"), "ÿC");
}

TEST(EscapeTest, DecodesBackslashEscapes) {
  // Decimal escapes read at most three digits: "\d1766" is character 176, the degree sign,
  // followed by a plain 6. A value above 255, such as 300, gives NUL, and so does a missing
  // number. A lone backslash at the end is dropped.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"\\d65", "A"},
      {"\\x41", "A"},
      {"\\q", "q"},
      {"\\0101", "A"},  // the digit after the backslash is consumed, not read
      {"\\d300", std::string(1, '\0')},
      {"\\n\\t\\r\\b\\f", "\n\t\r\b\f"},
      {"\\a\\v", std::string(2, '\0')},
      {"ab\\", "ab"},
      {"\\\\", "\\"},
      {"\\d1766", "°6"},
      {"\\x4142", "A42"},  // two hex digits at most
      {"\\xG1", std::string(1, '\0') + "G1"},
      {"\\d", std::string(1, '\0')},
      {"\\d176,7", "°,7"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeBackslash(c.in), c.out) << c.in;
}

TEST(EscapeTest, ParsesDigitRunsOfARadix) {
  // Reading stops at the first character that is no digit of the radix, sets the error and keeps
  // what came before: "1AZ" in radix 16 gives 0x1A = 26 from two digits. Empty text is 0 without
  // an error.
  const struct {
    std::string text;
    int radix;
    int32_t value;
    int error;
    int count;
  } cases[] = {
      {"777", 8, 511, 0, 3},    {"78", 8, 7, 1, 1},     {"19", 10, 19, 0, 2},
      {"ff", 16, 255, 0, 2},    {"1AZ", 16, 26, 1, 2},  {"A", 10, 0, 1, 0},
      {"", 10, 0, 0, 0},        {"G1", 16, 0, 1, 0},
  };
  for (const auto& c : cases) {
    // Starts at -1, which no row expects, so a result that is not written shows up.
    int32_t value = -1;
    int error = -1;
    int count = -1;
    ParseRadixDigits(c.text, c.radix, value, error, count);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
}

TEST(DisplayNameTest, TruncatesWithDots) {
  // A shortened text, dots included, is one character longer than n in these rows. Text of at most
  // n characters comes back whole, and so does any text when n is zero or negative.
  const struct {
    std::string text;
    int n;
    std::string out;
  } cases[] = {
      {"Wassermann", 5, "Wass.."},   {"Nord-Ost", 6, "Nord-O."},  {"Wassermann", 20, "Wassermann"},
      {"Wassermann", 0, "Wassermann"}, {"Wassermann", -3, "Wassermann"}, {"Wassermann", 10, "Wassermann"},
      {"Wassermann", 1, ".."},       {"Zwölfer", 4, "Zwö.."},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncateWithDots(c.text, c.n), c.out) << c.text << " " << c.n;
}

TEST(DisplayNameTest, JoinsTwoNamesIntoTwentyCharacters) {
  const std::string joined = JoinShortened("Wassermann Steinbock", "/", "Jungfrau Skorpion");
  // Ten characters, the separator and nine more make twenty; the blank after "Jungfrau" is the
  // ninth.
  EXPECT_EQ(joined, "Wassermann/Jungfrau ");
  EXPECT_EQ(JoinShortened("Anna  ", "+", "Otto "), "Anna+Otto");
  EXPECT_EQ(JoinShortened("", "/", ""), "/");
  EXPECT_EQ(JoinShortened("   ", "-", "Berlin"), "-Berlin");
  // With an empty second name the first may use 19 characters.
  EXPECT_EQ(JoinShortened("Ein sehr langer Ortsname mit Zusatz", "-", ""), "Ein sehr langer Ort-");
  const std::string umlauts = JoinShortened("Müller-Lüdenscheidt", "/", "Hößlinger-Übermaß");
  int chars = 0;
  // Skips UTF-8 continuation bytes, which have 10 as their top bits, and so counts characters.
  for (unsigned char ch : umlauts) chars += (ch & 0xC0) != 0x80;
  EXPECT_LE(chars, 20);
  EXPECT_EQ(umlauts, "Müller-Lüd/Hößlinger");
}

TEST(MiscTextTest, RecognisesLocalMeanTimeNames) {
  for (const char* name : {"LMT", "MOZ", "LT"}) EXPECT_TRUE(IsLocalTimeZoneName(name)) << name;
  // The comparison is exact: small letters or a trailing blank make it another name.
  for (const char* name : {"MEZ", "lmt", "LMT ", ""}) EXPECT_FALSE(IsLocalTimeZoneName(name)) << name;
}

TEST(MiscTextTest, MakesMenuCaptions) {
  // The first @ becomes the & and later ones are dropped. Some literals are split after a hex
  // escape because a following "e" or "b" would be read as another hex digit.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"@Datei", "&Datei"},
      {"Ho@roskop @neu", "Ho&roskop neu"},
      {"ohne", "ohne"},
      {"@@x", "&x"},
      {"@Gr\x94\xE1" "e", "&Größe"},  // raw OEM codes of ö and ß
      {"@Málaga.DAT", "&Málaga.DAT"},   // UTF-8 text is never OEM
      {"K\xC3\xB8" "benhavn", "København"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    MenuCaptionFromText(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(MiscTextTest, OnlyBytesOutsideUtf8AreReadAsOemLetters) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"M\x81ller 5\xF8", "Müller 5°"},                // raw OEM bytes
      {"Gr\x94\xE1" "e", "Größe"},                      // 0xE1 starts no valid sequence here
      {"M\xC3\xA1laga K\xC3\xB8" "benhavn", "Málaga København"},  // á and ø are no OEM ß and °
      {"\xE2\x80\x9E\xE2\x84\xA2", "„™"},             // nor are „ and ™ OEM ä and Ö
      {"caf\xE9", "café"},                              // another raw byte: its Windows letter
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                 // a real replacement character stays
      {"Łódź-Гороскопы", "Łódź-Гороскопы"},
  };
  for (const auto& c : cases) EXPECT_EQ(OemLettersToAnsi(c.in), c.out) << c.in;
  // Here each @ is dropped and no & takes its place, unlike in a menu caption.
  EXPECT_EQ(RemoveAcceleratorMarks("Ho@roskop @neu"), "Horoskop neu");
}

}  // namespace
