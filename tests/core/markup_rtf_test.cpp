// Markup text to RTF body text: control bytes, symbols, escapes and
// characters beyond ASCII.
#include "core/markup_rtf.h"

#include "core/astro_font.h"
#include "core/codepage.h"
#include "core/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string B(std::initializer_list<int> bytes)
{
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(MarkupToRtfTest, ConvertsControlBytesAndCharacters)
{
  struct Case {
    std::string In;
    int Font;
    std::string Out;
  } const cases[] = {
      {"", 4, ""},
      {"M\xC3\xBCo;", 0, "M\\'fc{}o\\'3b{}"},
      {"\xC3\xA4\xC3\x84\xC3\xB6\xC3\x96\xC3\x9C\xC3\x9F", 0, "\\'e4{}\\'c4{}\\'f6{}\\'d6{}\\'dc{}\\'df{}"},
      // Every character is itself: an a with acute accent stays one.
      {"\xC3\xA1\xE2\x82\xAC", 0, "\\'E1{}\\'80{}"},
      {"\xCE\xA9", 0, "\\u937?"},
      {"\xC5\x82\xC3\xA9", 0, "\\u322?\\'E9{}"},
      {"\xF0\x9F\x98\x80", 0, "\\u-10179?\\u-8704?"},
      {B({21, 'F'}) + "x" + B({21, 'f'}), 0, "\\b{}x\\b0{}"},
      {B({21, 'K', 21, 'k', 21, 'U', 21, 'u', 21, 'N', 21, 'Z'}), 0, "\\i{}\\i0{}\\ul{}\\ul0{}\\b0\\ul0\\i0{}"},
      {"a\tb" + B({20, '-', 20, 'L', 20, 'P', 20, 'Q'}), 0,
       "a\\tab{}b\\-{}\\line{}{\\field{\\*\\fldinst { PAGE }}}"},
      {"{x}\\y", 0, "\\{x\\}\\\\y"},
      {"A" + B({22, 'M', 3}) + "xyzB", 0, "AB"},
      {"A" + B({19, 0x41, 0x42, 0x43, 0}) + "B", 0, "AB"},
      {"A" + B({23, 1}) + "\r\nB" + B({19}), 0, "AB"},
      {"x" + B({21}), 0, "x"},
      {"x" + B({24}), 4, "x"},
      {"~" + B({127}), 0, "~\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkupToRtf(c.In, c.Font), c.Out) << c.In;
}

TEST(MarkupToRtfTest, SymbolsAreUnicodeCharactersOfTheFreeFonts)
{
  // Each symbol in the font that holds it: DejaVu Sans f34, Noto Sans
  // Symbols f35, Noto Sans Symbols2 f36; then the paragraph's font again.
  const struct {
    uint8_t Kind;
    uint8_t Index;
    std::string Group;
  } symbols[] = {
      {kMarkupSign, 1, "{\\f34 \\u9800?}"},    // Aries U+2648
      {kMarkupPoint, 1, "{\\f34 \\u9737?}"},   // Sun U+2609
      {kMarkupSign, 12, "{\\f34 \\u9811?}"},   // Pisces U+2653
      {kMarkupPoint, 12, "{\\f35 \\u9398?}"},  // AC, circled A U+24B6
      {kMarkupPoint, 29, "{\\f36 \\u11232?}"}, // U+2BE0
  };
  for (const auto& s : symbols) EXPECT_EQ(MarkupToRtf(B({s.Kind, s.Index}), 4), s.Group + "\\f4{}");
  // Without a font to return to, the group stands alone.
  EXPECT_EQ(MarkupToRtf(B({kMarkupSign, 1}) + "x", 0), "{\\f34 \\u9800?}x");
  EXPECT_EQ(RtfSymbolFontTable(),
            "{\\f34\\fswiss\\fcharset0\\fprq2 DejaVu Sans;}{\\f35\\fswiss\\fcharset0\\fprq2 Noto Sans Symbols;}"
            "{\\f36\\fswiss\\fcharset0\\fprq2 Noto Sans Symbols2;}");
}

TEST(MarkupToRtfTest, PlainTextKeepsTheWordsAndSymbols)
{
  EXPECT_EQ(MarkupToPlainText(B({21, 'F'}) + "K\xC3\xA4se" + B({21, 'f', 20, '-', 20, 'L'}) + "x" +
                              B({22, 'M', 2}) + "zz"),
            "K\xC3\xA4se\nx");
  std::string sun;
  Utf8Append(sun, FindSymbol(kSymbolPoint, 1)->CodePoint);
  EXPECT_EQ(MarkupToPlainText("So " + B({26, 1})), "So " + sun);
}

}  // namespace
