// The web export's escaping and notes conversion.
#include "output/web_export.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The HTML is text and only these pieces of markup: a line break, a link with
// a quoted target free of markup characters, a link end, a whole comment.
bool OnlyAllowedMarkup(const std::string& html, std::string& why)
{
  // Skips each allowed piece where it stands and copies everything else here byte by byte. A piece
  // that fails its test is copied too, so its angle bracket is found at the end. Link starts and
  // ends are accepted one by one, without checking that they pair up.
  std::string text;  // the HTML without the allowed pieces
  for (size_t i = 0; i < html.size();) {
    const std::string_view rest = std::string_view(html).substr(i);
    if (rest.starts_with("<br>") || rest.starts_with("</a>")) {
      i += 4;
      continue;
    }
    if (rest.starts_with("<a href=\"")) {
      // The search starts at 9, the length of the opening up to and including its quote, so that
      // quote cannot be taken for the closing one.
      const size_t end = rest.find("\">", 9);
      if (end != std::string_view::npos && rest.substr(9, end - 9).find_first_of("<>\"") == std::string_view::npos) {
        i += end + 2;
        continue;
      }
    }
    if (rest.starts_with("<!--")) {
      // Starting behind the four opening characters keeps their dashes from counting as part of
      // the end: <!--> alone is not accepted, while <!----> is.
      const size_t end = rest.find("-->", 4);
      if (end != std::string_view::npos && IsWholeHtmlComment(rest.substr(0, end + 3))) {
        i += end + 3;
        continue;
      }
    }
    text += html[i++];
  }
  // Quotes count as well as angle brackets, since a bare one could end a link's target early;
  // ampersands are not checked.
  const size_t bad = text.find_first_of("<>\"");
  if (bad == std::string::npos) return true;
  why = text.substr(bad, 40);
  return false;
}

TEST(WebExportTest, EscapingNamesEveryCharacterOfTheTable)
{
  // Characters without a name in the table become decimal references, as ç does with &#231;, and
  // so does the control character 7F, while the tilde just before it stays as it is.
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"Eva \"Evi\" & Adam", "Eva &quot;Evi&quot; &amp; Adam"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"ÄÖÜäöüß", "&Auml;&Ouml;&Uuml;&auml;&ouml;&uuml;&szlig;"},
      {"àáâèéê", "&agrave;&aacute;&acirc;&egrave;&eacute;&ecirc;"},
      {"François", "Fran&#231;ois"},
      {"€ ł", "&#8364; &#322;"},
      {"\x7F~", "&#127;~"},
      {"a\\b'c", "a\\b'c"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlEscape(c.In), c.Out) << c.In;
}

TEST(WebExportTest, ReplacementIgnoresCase)
{
  EXPECT_EQ(ReplaceAllNoCase("<name>.htm,english\\<NAME>.htm", "<name>", "kunden"), "kunden.htm,english\\kunden.htm");
  EXPECT_EQ(ReplaceAllNoCase("aaa", "a", "aa"), "aaaaaa") << "replacements are not searched again";
  // An empty search text matches nowhere and leaves the input unchanged.
  EXPECT_EQ(ReplaceAllNoCase("abc", "", "x"), "abc");
  // Case is ignored beyond ASCII too, here for the two-byte letter Ü.
  EXPECT_EQ(ReplaceAllNoCase("Über über", "ÜBER", "x"), "x x");
}

TEST(WebExportTest, CommentLinesPassOnlyWhenTheyAreOneWholeComment)
{
  // Browsers already end a comment at <!--> or <!--->, so whatever follows these would be live
  // markup; that is why both are refused although a later --> seems to close them. Two dashes
  // inside the comment are refused too.
  const struct {
    const char* Line;
    bool Whole;
  } cases[] = {
      {"<!-- #IfDef german -->", true},
      {"<!-- #endif -->", true},
      {"<!---->", true},
      {"<!-->", false},
      {"<!--><img src=x onerror=alert(1)>-->", false},
      {"<!---><b>x</b>-->", false},
      {"<!-- a -- b -->", false},
      {"<!-- a ---->", false},
      {"<!-- a --> <script>", false},
      {"<!- a ->", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWholeHtmlComment(c.Line), c.Whole) << c.Line;
}

TEST(WebExportTest, NotesBecomeLinesWithLinks)
{
  const struct {
    const char* Notes;
    bool Expand;
    const char* Html;
  } cases[] = {
      {"Zeile 1\r\nZeile 2", true, "Zeile 1<br>\r\nZeile 2"},
      {"siehe http://example.org/a?b=1&c=2 und mehr", true,
       "siehe <a href=\"http://example.org/a?b=1&amp;c=2\">example.org/a?b=1&amp;c=2</a>\r\n und mehr"},
      {"am Ende http://x.de", true, "am Ende <a href=\"http://x.de\">x.de</a>\r\n"},
      {"ohne http://x.de", false, "ohne http://x.de"},
      {"http://x.de/\"><script>", true,
       "<a href=\"http://x.de/&quot;&gt;&lt;script&gt;\">x.de/&quot;&gt;&lt;script&gt;</a>\r\n"},
      {"<!-- #IfDef german -->\r\nDeutsch\r\n<!-- #endif -->", true,
       "<!-- #IfDef german -->\r\nDeutsch<br>\r\n<!-- #endif -->"},
      {"<!--><img src=x onerror=alert(1)>-->", true, "&lt;!--&gt;&lt;img src=x onerror=alert(1)&gt;--&gt;"},
      {"a\\<b\\>c \\\\", true, "a&lt;b&gt;c \\"},
      {"Café <b>", true, "Caf&eacute; &lt;b&gt;"},
  };
  for (const auto& c : cases) EXPECT_EQ(WebNotesHtml(c.Notes, c.Expand), c.Html) << c.Notes;

  // A line longer than 80 characters breaks at the first blank after them.
  const std::string longLine = std::string(85, 'x') + " y z";
  // The 85 letters hold no blank, so the first one after them turns into a plain line break
  // without <br>; the second blank, early in the new line, stays.
  EXPECT_EQ(WebNotesHtml(longLine, true), std::string(85, 'x') + "\r\ny z");
}

TEST(WebExportTest, RandomNotesMakeNoOtherMarkup)
{
  // The standard fixes this generator's output, and the draws below use plain remainders, so a
  // failing round comes back the same on every platform.
  std::mt19937 rng{20261215};
  // Comment openings and ends are also offered in fragments, so that neighbouring pieces can join
  // into one, such as <!- followed by a single dash.
  const char* pieces[] = {"<", ">", "<!-", "<!--", "-->", "--", "-", "\\", "\"", "&", "http://", "a", " ",
                          "\r\n", "\r", "\n", "é", "ç", "<script>", "<img src=x onerror=y>", "x"};
  const int count = static_cast<int>(std::size(pieces));
  for (int round = 0; round < 3000; ++round) {
    std::string notes;
    const int length = static_cast<int>(rng() % 40);
    for (int k = 0; k < length; ++k) notes += pieces[rng() % count];
    // A quarter of the notes begin with an unfinished comment opening, which a dash as the next
    // piece completes at the very start of a line, where random pieces alone would seldom put it.
    if (rng() % 4 == 0) notes = "<!-" + notes;
    // The same notes run with and without links, as the rule on markup holds for both.
    for (const bool expand : {true, false}) {
      const std::string html = WebNotesHtml(notes, expand);
      std::string why;
      ASSERT_TRUE(OnlyAllowedMarkup(html, why)) << why << "\nnotes: " << notes << "\nhtml: " << html;
    }
  }
}

}  // namespace
