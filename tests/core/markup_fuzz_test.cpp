// Random markup, seeded and bounded: the renderer never fails, measures what
// it draws, and keeps its ink inside the width it reports; tabbed lines stay
// inside the width their measured columns give.
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "fuzz_budget.h"
#include "markup_fixture.h"

#include <chrono>
#include <random>

namespace {

// Stray bytes ask the font machinery for scripts no installed font shapes;
// its complaints about that are no finding here.
void QuietFontWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
  if (message.contains(QLatin1String("OpenType support missing"))) return;
  // qt_message_output hands the message to whichever handler is installed, so the default one must
  // be in place during that call; this filter then goes back in for the next message.
  qInstallMessageHandler(nullptr);
  qt_message_output(type, context, message);
  qInstallMessageHandler(QuietFontWarnings);
}

class MarkupFuzz : public MarkupTest {
protected:
  // The member's nullptr initialiser runs before this body, so the handler saved here survives
  // until the destructor puts it back.
  MarkupFuzz() { Previous_ = qInstallMessageHandler(QuietFontWarnings); }
  ~MarkupFuzz() override { qInstallMessageHandler(Previous_); }
  QtMessageHandler Previous_ = nullptr;
  // A fixed seed, and googletest builds a new fixture for each test, so both tests start at the
  // same point of the same sequence.
  std::mt19937 Random_{20240517};

  // Both ends of the distribution are inclusive, hence n - 1; n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random_); }

  // A text of codes, pieces, characters and stray bytes; pieces nest.
  std::string Text(int depth = 0)
  {
    std::string t;
    const int n = Pick(12);
    for (int i = 0; i < n; ++i) {
      switch (Pick(14)) {
      case 0: t += Colour(Pick(3) == 0 ? 1 : static_cast<int32_t>(Random_())); break;
      case 1: t += Style("FfKkUuLlNx"[Pick(10)]); break;
      case 2: t += Symbol(static_cast<uint8_t>(23 + Pick(4)), static_cast<uint8_t>(Pick(140))); break;
      case 3: {
        static const uint8_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 'H', 'I', 'K', 'k', 'L',
                                        'M', 'R', 'l', 'S', 'h', 's', 'Z'};
        const uint8_t kind = kinds[Pick(sizeof kinds)];
        // The depth limit ends the recursion: a piece made at depth 3 holds just "x", so pieces
        // stand at most four deep.
        std::string body = depth < 3 ? Text(depth + 1) : "x";
        if (kind == 'M' || kind == 'R' || kind == 'l') body = PrefixWidth(static_cast<uint16_t>(Pick(200)), body);
        // A line piece has a fixed body of nine bytes: one letter and two four-byte numbers.
        if (kind == 'L') body = std::string(1, "UORLTBx"[Pick(7)]) + IntToByteString(Pick(100)) + IntToByteString(Pick(100));
        if (kind >= 1 && kind <= 6) body = std::vector<std::string>{"5°", "-12°", "1. 2.", "*", "12:30", "", " 7"}[Pick(7)];
        std::string piece = MakeMarkupTag(kind, body);
        // Pick stays below the size, so at least one byte is lost: the length byte may then
        // promise more than follows, or the whole piece may vanish.
        if (Pick(8) == 0) piece.resize(static_cast<size_t>(Pick(static_cast<int>(piece.size()))));  // cut short
        t += piece;
        break;
      }
      case 4: t += "&"; break;
      case 5: t += "@"; break;
      case 6: t += "\\"; break;
      case 7: t += "\t"; break;
      case 8: t += "ä°☉"; break;
      case 9: t += static_cast<char>(Pick(256)); break;
      case 10: t += "#"; break;
      default: t += std::vector<std::string>{"Sonne", " ", "15", "Mars  ", "x"}[Pick(5)]; break;
      }
    }
    return t;
  }
};

TEST_F(MarkupFuzz, RandomMarkupMeasuresWhatItDraws)
{
  QImage image = MakeImage(1400, 90);
  const int x0 = 200, y0 = 20;
  dalvos_test::TFuzzBudget budget("markup drawn", 51, 400, std::chrono::seconds(3));
  int done = 0;
  for (; budget.More(done); ++done) {
    MarkupDrawFlags = static_cast<uint8_t>(Pick(16));
    StartupScreenActive = Pick(10) == 0;
    const std::string text = Text();
    SCOPED_TRACE(::testing::PrintToString(text));
    image.fill(Qt::white);
    int32_t measured = 0, drawn = 0;
    {
      TCanvas c(image);
      // The font is set anew before each pass, so that all three start alike whatever the codes in
      // the text left on the canvas.
      c.SetFont(PinnedFont());
      measured = DrawMarkupText(c, -1, -1, text);
      c.SetFont(PinnedFont());
      drawn = DrawMarkupText(c, x0, y0, text);
      c.SetFont(PinnedFont());
      // Measuring again after drawing shows that the drawing pass left nothing behind that changes
      // the width.
      ASSERT_EQ(DrawMarkupText(c, -1, -1, text), measured);
    }
    ASSERT_EQ(measured, drawn);
    // Ink stays left of the pen's end, give or take an overhanging glyph.
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      // A row is scanned from its right edge and only as far as the rightmost ink found so far,
      // since columns further left cannot raise the result.
      for (int x = image.width() - 1; x > right; --x)
        if (line[x] != qRgb(255, 255, 255)) right = x;
    }
    if (right >= 0) {
      // With 100 pixels drawn the limit is 200 + 100 + 24 = 324; a negative advance counts as 0.
      ASSERT_LE(right, x0 + std::max(drawn, 0) + 24) << "ink beyond the measured width";
    }
    MarkupLineElements.reset();
  }
  // These are globals, which would otherwise carry the last random values into the next test.
  MarkupDrawFlags = 0;
  StartupScreenActive = false;
  EXPECT_GT(done, 50);
}

TEST_F(MarkupFuzz, RandomTabbedLinesFitTheirMeasuredColumns)
{
  QImage image = MakeImage(10, 10);
  dalvos_test::TFuzzBudget budget("tabbed lines", 51, 400, std::chrono::seconds(2));
  int done = 0;
  for (; budget.More(done); ++done) {
    std::string line = Text();
    // Adds up to three more cells; Text can put in tabs of its own as well.
    for (int k = Pick(4); k > 0; --k) line += "\t" + Text();
    SCOPED_TRACE(::testing::PrintToString(line));
    TCanvas c(image, TCanvas::kMeasureOnly);
    TStringList lines;
    lines.Add(line);
    TTabListe tabs;
    c.SetFont(PinnedFont());
    // This fills the tab stops that the order check, FillAlignWidthsAll and DrawTabbedLine read,
    // so it has to come first.
    const int32_t total = MeasureColumns(c, tabs, lines);
    for (int i = 1; i < tabs.GetCount(); ++i) ASSERT_LE(tabs.Stop(i - 1), tabs.Stop(i));
    FillAlignWidthsAll(tabs, lines, kAlignCentre | kAlignRight);
    c.SetFont(PinnedFont());
    const int32_t width = DrawTabbedLine(c, 0, -1, tabs, line);
    ASSERT_LE(width, total);
    MarkupLineElements.reset();
  }
  // The checks in the loop prove little if it hardly runs, so at least 51 rounds are required.
  EXPECT_GT(done, 50);
}

}  // namespace
