/*
 * Checks the parsing behind the script prompts without opening a widget: a marked-up line becomes
 * a list of runs, a packed string becomes a list of choices, and a colour code becomes its red,
 * green and blue. Input and expected result are written out as literals, so the tests share no
 * state and may run in any order.
 */
#include "formula/script_prompt_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TLineCase {
  std::string Text;
  std::vector<TAbfrageRun> Runs;
};

TEST(ScriptPromptTextTest, LinesBecomeRunsWithColoursBoldAndKeys)
{
  // The byte after 0x16 holds both colours: 0x1E is 1 * 16 + 14, so back colour 1 and font colour
  // 14. The pair takes no column: "bunt" starts at column 1, right behind the "a".
  const std::string attribute = std::string("\x16") + "\x1E";  // yellow on blue
  // A run's braces hold column, text, key, font colour, back colour and bold; key 0 and colours of
  // -1 mean none was given. A key letter that ends the line has 1000 added, so 'W' gives 1087,
  // while 'J' with more text behind it stays 74.
  const TLineCase cases[] = {
      {"Hallo", {{0, "Hallo", 0, -1, -1, true}}},
      {"@leise@ laut", {{0, "leise", 0, -1, -1, false}, {5, " laut", 0, -1, -1, true}}},
      {"a" + attribute + "bunt@x", {{0, "a", 0, -1, -1, true}, {1, "bunt", 0, 14, 1, true}, {5, "x", 0, -1, -1, false}}},
      {"~Ja~J Nein", {{0, "Ja", 'J', -1, -1, true}, {2, " Nein", 0, -1, -1, true}}},
      {"Weiter ~W~W", {{0, "Weiter ", 0, -1, -1, true}, {7, "W", 'W' + 1000, -1, -1, true}}},
      {"~Ja~J~ x", {{0, "Ja", 'J', -1, -1, true}, {2, " x", 0, -1, -1, true}}},
      {"~~Ja~j", {{0, "Ja", 'j' + 1000, -1, -1, true}}},
      // A "~" without its closing one leaves the text plain.
      {"a~b", {{0, "a", 0, -1, -1, true}, {1, "b", 0, -1, -1, true}}},
      {"a~b~", {{0, "a", 0, -1, -1, true}, {1, "b", 0, -1, -1, true}}},
      // Box drawing of the OEM code page.
      {"\u2502\u2500\u253C\u2551\u2550\u255D", {{0, "|-+|-+", 0, -1, -1, true}}},
      {"Müller", {{0, "Müller", 0, -1, -1, true}}},
  };
  for (const TLineCase& c : cases) {
    const std::vector<TAbfrageRun> runs = ParseAbfrageLine(c.Text);
    ASSERT_EQ(runs.size(), c.Runs.size()) << c.Text;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].Column, c.Runs[i].Column) << c.Text << " run " << i;
      EXPECT_EQ(runs[i].Text, c.Runs[i].Text) << c.Text << " run " << i;
      EXPECT_EQ(runs[i].Tag, c.Runs[i].Tag) << c.Text << " run " << i;
      EXPECT_EQ(runs[i].FontColour, c.Runs[i].FontColour) << c.Text << " run " << i;
      EXPECT_EQ(runs[i].BackColour, c.Runs[i].BackColour) << c.Text << " run " << i;
      EXPECT_EQ(runs[i].Bold, c.Runs[i].Bold) << c.Text << " run " << i;
    }
  }
}

TEST(ScriptPromptTextTest, RunsEndByColumnEighty)
{
  const std::vector<TAbfrageRun> longLine = ParseAbfrageLine(std::string(100, 'x'));
  ASSERT_EQ(longLine.size(), 1u);
  EXPECT_EQ(longLine[0].Text, std::string(80, 'x'));
  // Columns 78 and 79 take "bc"; the "d" would stand at 80 and is cut.
  const std::vector<TAbfrageRun> two = ParseAbfrageLine(std::string(78, 'a') + "@bcd@efg");
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[1].Column, 78);
  EXPECT_EQ(two[1].Text, "bc");
  // A run that starts at column 80 stays, empty.
  EXPECT_EQ(two[2].Column, 80);
  EXPECT_EQ(two[2].Text, "");
  // The limit counts characters, not bytes: "ä" is two bytes in UTF-8 but fills just the eightieth
  // column.
  EXPECT_EQ(ParseAbfrageLine(std::string(79, 'a') + "äöü")[0].Text, std::string(79, 'a') + "ä");
}

TEST(ScriptPromptTextTest, PackedChoicesEndAtTheFirstMissingPair)
{
  using namespace std::string_literals;
  // Item n stands between the pair 0, n and the pair n, 0, and the character right after the
  // opening pair is dropped. The zero that closes one item may also open the next. The s suffix
  // keeps the zeros, at which a plain C string would end.
  EXPECT_EQ(ParseAuswahlItems("\0\1\1Eins\1\0\2\2Zwei\2\0"s), (std::vector<std::string>{"Eins", "Zwei"}));
  EXPECT_EQ(ParseAuswahlItems("\0\1\1Eins\1\0\2\2Zwei"s), (std::vector<std::string>{"Eins"}));
  EXPECT_EQ(ParseAuswahlItems("\0\1\1\1\0"s), (std::vector<std::string>{""}));
  EXPECT_EQ(ParseAuswahlItems("\0\1A&A :Klassik:KLASSIK\1\0\0\2B&B :Uhr:UHR\2\0"s),
            (std::vector<std::string>{"&A :Klassik:KLASSIK", "&B :Uhr:UHR"}));
  EXPECT_TRUE(ParseAuswahlItems("").empty());
  EXPECT_TRUE(ParseAuswahlItems("\0\1"s).empty());
}

TEST(ScriptPromptTextTest, ColourCodesGiveTheirColours)
{
  EXPECT_EQ(AbfrageColor(4).R, 255);
  EXPECT_EQ(AbfrageColor(4).G, 0);
  EXPECT_EQ(AbfrageColor(7).G, 192);
  EXPECT_EQ(AbfrageColor(14).B, 0);
  EXPECT_EQ(AbfrageColor(15).B, 255);
}

}  // namespace
