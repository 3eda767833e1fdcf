// Random markup and style definitions through the RTF converter, the direct
// export, the style list and the document writer: nothing crashes and every
// result keeps its braces balanced. Seeded; a fixed number of rounds, cut
// short only by a time cap on slow machines.

#include "core/markup.h"
#include "core/markup_rtf.h"
#include "core/tab_list.h"
#include "data/rtf_file.h"
#include "data/rtf_styles.h"
#include "output/rtf_export.h"
#include "tests/fuzz_budget.h"
#include "tests/output/office_fixture.h"
#include "tests/temp_folder_fixture.h"

#include <chrono>
#include <random>

namespace {

// Builds random markup and style definitions from one seeded generator and feeds them to the RTF
// code in two tests. Every draw goes through Pick, so adding, removing or reordering one changes
// all the input after it. Markup and Definition build the strings, and Rounds repeats a test's
// body until its budget ends or an assertion fails. One test gathers its lines in a single export
// file that is checked after closing, while the other writes and checks a document in each round.
class RtfFuzzTest : public TTempFolderTest {
protected:
  std::mt19937 Rng{20261215};

  // Yields 0 to n - 1, so n must be at least 1. The standard leaves the distribution's algorithm
  // open, so the same seed may give other input with another standard library.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng); }

  std::string Markup(int maxLength)
  {
    static const char* const kPieces[] = {"\t", "{", "}", "\\", ";", "@", "&", "#", " ", "a", "Z", "0",
                                          "\xC3\xBC", "\xE2\x82\xAC", "\xC5\x82", "\xF0\x9F\x98\x80", "\r\n"};
    std::string s;
    // The length is a target, not a limit: the loop tests the size before it appends, so the last
    // piece can run past it.
    const int n = Pick(maxLength + 1);
    while (static_cast<int>(s.size()) < n) {
      switch (Pick(8)) {
      case 0: s += static_cast<char>(19 + Pick(8)); break;  // a control byte, maybe cut off
      case 1: s += std::string{static_cast<char>(20 + Pick(2)), static_cast<char>("-LPFfKkUuNLl"[Pick(12)])}; break;
      // The braces build a string of exactly two bytes, so an index of 0 stays in it as a NUL
      // byte.
      case 2: s += std::string{static_cast<char>(24 + Pick(3)), static_cast<char>(Pick(140))}; break;
      case 3: {
        const char kinds[] = {'S', 'I', 'H', 'K', 'L', 'k', 'M', 'R', 'l', 7, 9, 3, 'h', 's'};
        // The nested call ends because its length is quartered: 300, 75, 18, 4, 1, 0, and a length
        // of 0 returns an empty string.
        s += MakeMarkupTag(static_cast<uint8_t>(kinds[Pick(sizeof kinds)]), Markup(maxLength / 4));
        break;
      }
      case 4: s += static_cast<char>(Pick(256)); break;  // any byte, valid UTF-8 or not
      default: s += kPieces[Pick(sizeof kPieces / sizeof *kPieces)]; break;
      }
    }
    return s;
  }

  std::string Definition()
  {
    static const char* const kKeys[] = {"NAME", "BASE", "NEXT", "FONT", "FONTSIZE", "ALIGN", "FRAME", "SHADE",
                                        "BOLD", "ITALIC", "UNDERLINE", "REGULAR", "REFORMAT", "FI", "LI", "RI",
                                        "SB", "SA", "TAB", "TABC", "TABR", "TABDEC", "FRAMEDIST", "LINEWIDTH", "X"};
    static const char* const kValues[] = {"", "Arial", "Courier", "12", "12pt", "2cm", "-5mm", "1km", "CENTER",
                                          "PRE", "SINGLE", "SHADOW", "20%", "Normal", "heading 1", "{\\TEMP}",
                                          "a{b}\\c", "x}}", "macro", "0", "99", "1e400", "x"};
    std::string d;
    // Counts down to 0 inclusive, which gives one to eight entries; the same key may come up more
    // than once.
    for (int i = Pick(8); i >= 0; --i) {
      d += kKeys[Pick(sizeof kKeys / sizeof *kKeys)];
      // About one key in three stays bare, without an equals sign, while an empty value still
      // writes one, as in NAME=;.
      if (Pick(3)) d += std::string("=") + kValues[Pick(sizeof kValues / sizeof *kValues)];
      d += ";";
    }
    return d;
  }

  template <typename Round>
  void Rounds(int minimum, Round round)
  {
    dalvos_test::TFuzzBudget budget(::testing::UnitTest::GetInstance()->current_test_info()->name(), minimum + 1,
                                    minimum * 10, std::chrono::seconds(3));
    for (int i = 0; budget.More(i); ++i) {
      round(i);
      // A failed ASSERT inside the lambda leaves only the lambda, so without this test the
      // remaining rounds would run on.
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(RtfFuzzTest, ConverterAndDirectExportKeepBracesBalanced)
{
  TTabListe tabs;
  for (int i = 1; i <= 6; ++i) tabs.AddInt(i * 15);
  TRtfExportFile file;
  ASSERT_TRUE(RtfExportOpen(file, P("fuzz.rtf"), Markup(40)));
  Rounds(400, [&](int) {
    const std::string m = Markup(300);
    // The second argument ranges from -1 to 4.
    ASSERT_TRUE(RtfBracesBalanced(MarkupToRtf(m, Pick(6) - 1))) << m;
    ASSERT_TRUE(RtfBracesBalanced(RtfExportConvert(file, m))) << m;
    RtfExportLine(file, m, Pick(2) ? &tabs : nullptr, Pick(4) == 0);
  });
  RtfExportClose(file);
  // Read only after closing, this covers the title and the lines of all rounds together.
  EXPECT_TRUE(RtfBracesBalanced(Read(P("fuzz.rtf"))));
}

TEST_F(RtfFuzzTest, StylesAndDocumentWriterKeepBracesBalanced)
{
  Rounds(60, [&](int round) {
    TRtfData d;
    for (int i = Pick(6); i >= 0; --i) d.DefineStyle(Pick(2) ? "" : "heading 1", Definition());
    // Defined in each round, so a style name that itself holds braces and a backslash always
    // reaches the checks below.
    d.DefineStyle("{\\TEMP}", Definition());
    for (size_t i = 0; i < d.Lines().size(); ++i) {
      ASSERT_LE(d.Lines()[i].size(), 255u);
      ASSERT_TRUE(RtfBracesBalanced("{" + d.StyleSheetEntry(i) + ";}")) << d.Lines()[i];
    }
    d.SelectStyle(Pick(2) ? "Normal" : "{\\TEMP}");

    TRtfFile f;
    // Three names take turns, so from the fourth round on a document is opened where an earlier
    // round has already written one.
    const std::string name = P("doc" + std::to_string(round % 3) + ".rtf");
    ASSERT_TRUE(f.Open(name));
    for (int i = Pick(40); i >= 0; --i) {
      // The calls come in any order, such as a page break before any text or a style change in the
      // middle of a paragraph; text takes two of the eight cases.
      switch (Pick(8)) {
      case 0: f.DefineStyle(Definition()); break;
      case 1: f.SetStyle(Pick(2) ? Definition() : std::string(Pick(2) ? "heading 2" : "macro")); break;
      case 2: f.EndParagraph(); break;
      case 3: f.NewPage(); break;
      case 4: f.AddHeaderLine(Markup(60)); break;
      case 5: f.AddFooterLine(Markup(60)); break;
      default: f.WriteText(Markup(200)); break;
      }
    }
    f.Close();
    const std::string doc = Read(RtfDocumentName(name));
    ASSERT_TRUE(RtfBracesBalanced(doc)) << doc;
  });
}

}  // namespace
