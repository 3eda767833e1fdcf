// Damaged RTF: randomly mutated pieces of what the program's writers produce.
// Reading must end in a document or in ERtfError, never in a crash, a hang or
// another exception; a document must be insertable into the rich-text
// control. The mutations are seeded, so a failure repeats.
#include "core/rtf_reader.h"
#include "core/ui/high_edit.h"

#include "fuzz_budget.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The test takes these in turn by round number. The first has a framed table row, the second a
// field and a picture, the third a style sheet, document information and a page header, so that
// damage also falls into groups that are not body text.
const std::vector<std::string> kSeeds = {
    "{\\rtf1\\ansi{\\fonttbl{\\f4\\froman Times New Roman;}{\\f5\\fswiss Arial;}"
    "{\\f11\\fmodern Courier New;}{\\f33\\fswiss DALVOS-Astro2;}}{\\colortbl;\\red0\\green0\\blue0;"
    "\\red0\\green0\\blue255;}\\pard\\plain \\trowd\\trleft-80\\clbrdrt\\brdrs\\brdrw15\\clbrdrl"
    "\\brdrs\\brdrw15\\clshdng2000\\cellx9150\\li80\\ri80\\intbl\\f5\\fs24\\fs2\\par{"
    "\\b{}fett\\b0{} {\\f33 a}\\'e4\\u8364?\\tab x\\par}\\cell\\pard\\intbl\\row\\pard\\plain \\par}",
    "{\\rtf1\\ansi\\ansicpg1252\\uc1 \\deff0\\deflang1033\\deflangfe1031\r\n{\\fonttbl {\\f1\\fswiss"
    "\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}\r\n{\\f33\\fnil\\fcharset2\\fprq2 "
    "DALVOS-Astro2;}}\r\n\\pard \\widctlpar\\tx1800 \\tx3600 \\adjustright {}{\\b Sonne}{}\\tab "
    "{\\sub 12}{\\f33 \\'5a}\\tab \\par\r\n{\\field{\\*\\fldinst { INCLUDEPICTURE \"a\\\\\\\\b\" "
    "\\\\* MERGEFORMAT \\\\d }}{\\fldrslt {}}}\r\n\\brdrt\\brdrs\\brdrw15\\brsp20 \\par \\pard\r\n"
    "{\\lang1024 {\\pict\\wmetafile8\\picw6640\\pich6640 0100090000030a00}}\\par \\par }",
    "{\\rtf1\\ansi \\deff4\\deflang1033{\\stylesheet{\\s1\\sa60\\sb240\\b\\f5\\fs28\\sbasedon0"
    "\\snext0 heading 1;}}{\\info{\\author x}{\\creatim\\yr2024\\mo1\\dy2}{\\version1}}"
    "{\\header \\pard\\plain\\tqc\\tx4535 \\tqr\\tx9070 Kopf\\par}\\pard\\plain \\s1\\qc\\fi-283"
    "\\li567 Titel\\par\\page{\\fs6\\sa0\\sb0\\par}\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b"
    "\\cell\\row\\par}",
};

// Pieces that strain the parser: numbers too large or negative, escapes without their digits,
// halves of a surrogate pair, and a \bin length beyond the end of the text. The NUL is built with
// an explicit length, because a literal "\0" would convert to an empty string.
const std::vector<std::string> kTokens = {
    "{", "}", "\\", "\\par", "\\pard", "\\plain", "\\cell", "\\row", "\\trowd", "\\intbl",
    "\\cellx999999999999", "\\cellx-5", "\\u-1", "\\u55357", "\\u56832", "\\uc9", "\\uc-3",
    "\\'", "\\'g", "\\'ff", "\\*", "\\bin", "\\bin999999", "\\bin3 ", "\\f33", "\\fs0",
    "\\fs99999", "\\cf999", "\\fonttbl", "\\colortbl", "\\red300", ";", "\\page", "\\tx-99",
    "\\tqdec", "\\li-40000", "\\line", "\\tab", "\\fcharset2", std::string(1, '\0'), "\xff",
    "\\clbrdrt", "\\brdrdb", "\\brdrw0", "\\clshdng-1", "\\shading99999", "\r\n", "\\\r\n",
};

// Applies one to four random changes to its own copy of a seed. The generator is passed by
// reference and runs on from round to round, so an added or removed draw changes all later inputs.
std::string Mutate(std::mt19937& rng, std::string s)
{
  // Gives an index from 0 to n - 1. For n == 0 the upper bound n - 1 would wrap to the largest
  // size_t, so 0 is returned without a draw.
  auto pick = [&](size_t n) {
    return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng);
  };
  const int steps = 1 + static_cast<int>(pick(4));
  for (int i = 0; i < steps; ++i) {
    switch (pick(6)) {
    case 0:
      if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
      break;
    case 1: s.insert(pick(s.size() + 1), kTokens[pick(kTokens.size())]); break;
    case 2:
      // The count of 1 to 40 may reach past the end; erase stops at the last byte. The same holds
      // for substr below.
      if (!s.empty()) s.erase(pick(s.size()), pick(40) + 1);
      break;
    case 3:
      if (!s.empty()) {
        const std::string part = s.substr(pick(s.size()), pick(120) + 1);
        s.insert(pick(s.size() + 1), part);
      }
      break;
    case 4: s.resize(pick(s.size() + 1)); break;
    case 5: {
      // Keep the braces balanced, so that the reader gets past its first check.
      const std::string t = kTokens[pick(kTokens.size())];
      // At least 1, so the group goes in behind the first character, normally the opening brace.
      // For a single character pick(0) gives 0 and the group lands at the end.
      const size_t at = s.empty() ? 0 : 1 + pick(s.size() - 1);
      s.insert(at, "{" + t + "}");
      break;
    }
    }
  }
  return s;
}

TEST(RtfReaderFuzz, DamagedTextEndsInADocumentOrAReportedError)
{
  std::mt19937 rng(20240518);
  THighEditPro edit;
  dalvos_test::TFuzzBudget budget("damaged RTF", 2000, 20000, std::chrono::seconds(3));
  int read = 0, refused = 0;
  for (int i = 0; budget.More(i); ++i) {
    const std::string text = Mutate(rng, kSeeds[static_cast<size_t>(i) % kSeeds.size()]);
    try {
      auto doc = ReadRtfDocument(text);
      ASSERT_NE(doc, nullptr);
      ++read;
      // Sixteen is not a multiple of three, so the sampled rounds still visit each seed in turn:
      // rounds 0, 16 and 32 use seeds 0, 1 and 2.
      if (i % 16 == 0) {
        edit.clear();
        edit.InsertRtf(text);
      }
    } catch (const ERtfError&) {
      ++refused;
    }
  }
  // Both outcomes were reached, so the mutations went past the first check.
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
