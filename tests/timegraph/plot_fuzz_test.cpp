/*
 * Throws randomly damaged texts at the plot reader, the scanner and the line list. Each round
 * mutates one seed and passes the result to all three, so plot text also reaches the line parser
 * and a line definition the plot reader. The texts are handed over in memory, without a file.
 */
#include "formula/formel.h"
#include "timegraph/lgf_strings.h"
#include "timegraph/plot_file.h"
#include "tests/fuzz_budget.h"
#include "tests/timegraph/plot_series_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>

namespace {

const char* const kSeeds[] = {
    "#y0:=100\r\n#y360:=200\r\n1.1.2004 150\r\n2.1.2004 120\r\n",
    "#Typ:=1\r\n1.3.2004 \"Umzug\"\r\n2.3.2004 5 \"x\"\r\n",
    "#TYP:=4\r\n1.1.2004 10 40 4 20\r\n",
    "#Typ:=2\r\n1.1.2004 rot\r\n5.1.2004 \"\"\r\n",
    "12:30 5.1.2004 8\r\n#Zeit:=1e300\r\n%c\r\n",
    "1,<Pl{So}>,Sonne,2,0,255",
};

std::string Mutate(std::string s, std::mt19937& rng)
{
  static const std::string kAlphabet = "0123456789.,;: \t\r\n\"#%:=-+eE()[]MYyTtZz\xFC\x80";
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    // The position may be one past the end, which is valid for an insert; the erase and the
    // overwrite below check for it.
    const size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    const char c = kAlphabet[rng() % kAlphabet.size()];
    switch (rng() % 4) {
      case 0: s.insert(pos, 1, c); break;
      case 1: if (pos < s.size()) s.erase(pos, 1); break;
      case 2: if (pos < s.size()) s[pos] = c; break;
      default: if (!s.empty()) s.insert(pos, s.substr(rng() % s.size(), 1 + rng() % 12)); break;
    }
  }
  return s;
}

}  // namespace

// Seeded mutations of small plot files and line definitions: nothing may
// crash or hang, and no point may be non-finite.
TEST(PlotFileFuzz, MutatedInputsGiveFinitePointsOnly)
{
  // The fixed seed repeats the same sequence of texts in each run, so a failing text can be met
  // again.
  std::mt19937 rng(41);
  dalvos_test::TFuzzBudget budget("plot files", 1000, 3000, std::chrono::seconds(5));
  for (int round = 0; budget.More(round); ++round) {
    const std::string text = Mutate(kSeeds[rng() % std::size(kSeeds)], rng);
    TPlotRecorder series;
    const TPlotRange range = ReadPlotText(text, series, 1, 0, {});
    for (const auto& [x, y] : series.Points) {
      ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << text;
    }
    ASSERT_TRUE(std::isfinite(range.Y0) && std::isfinite(range.Y360));
    const TPlotScan scan = ScanPlotText("f", text);
    FormatPlotScan(scan);
    std::vector<std::string> lines = {text};
    TLgfStrings list(lines);
    list.GetWidth(0);
    list.GetColor(0);
    // The style is read back through a second list on the same vector, which shows that the write
    // left a line that parses, whatever stood there before.
    list.SetStyle(0, 3);
    ASSERT_EQ(TLgfStrings(lines).GetStyle(0), 3) << text;
  }
  FreeSharedFormel();
}
