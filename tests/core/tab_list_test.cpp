/*
 * Tests how tab separated lines are laid out in columns. A tab list holds the right edge of each
 * column as a running total; measuring fills it from the cell widths, drawing places cells at its
 * stops, and aligned pieces get the width of the columns their cell covers. Expected pixels are
 * computed from text widths in the same pinned font, so the numbers don't depend on that font's
 * metrics. Measuring has to come before filling or drawing whenever the stops are derived from the
 * lines.
 */
#include "core/tab_list.h"

#include "core/cstring.h"
#include "core/string_lists.h"
#include "markup_fixture.h"

namespace {

class TabList : public MarkupTest {
protected:
  TabList() { Canvas_.SetFont(PinnedFont()); }
  // Measures on a canvas of its own, so nothing done to Canvas_ can change the expected widths.
  int W(std::string_view text)
  {
    TCanvas c(Image_, TCanvas::kMeasureOnly);
    c.SetFont(PinnedFont());
    return c.TextWidth(text);
  }
  static std::vector<int32_t> Stops(const TTabListe& t)
  {
    std::vector<int32_t> r;
    for (int i = 0; i < t.GetCount(); ++i) r.push_back(t.Stop(i));
    return r;
  }
  static TTabListe Tabs(std::initializer_list<int32_t> stops)
  {
    TTabListe t;
    for (int32_t s : stops) t.AddInt(s);
    return t;
  }
  static void Fill(TStringList& lines, std::initializer_list<std::string> texts)
  {
    for (const std::string& t : texts) lines.Add(t);
  }
  // The x of every text drawn for the line, and its returned width.
  std::vector<std::pair<std::string, int>> Draw(const TTabListe& tabs, const std::string& line, int32_t& width)
  {
    // Records the text calls instead of painting, which gives the x of each piece.
    TRecordingDevice device;
    TCanvas c(device);
    c.SetFont(PinnedFont());
    width = DrawTabbedLine(c, 0, 0, tabs, line);
    std::vector<std::pair<std::string, int>> r;
    for (const TDrawCall& call : device.Texts()) r.emplace_back(call.Utf8(), static_cast<int>(call.At.x()));
    return r;
  }
  // The widths in the "M" and "R" pieces of a line, in order.
  static std::vector<int> Widths(const std::string& line)
  {
    std::vector<int> r;
    // Steps over whole markup codes, so a byte inside one is not mistaken for the start of a
    // piece.
    for (size_t p = 0; p < line.size(); p += MarkupCodeLength(line, p)) {
      TMarkupPiece piece;
      // The first two text bytes of such a piece hold its width, low byte first: 0x64 0x00 is 100.
      if (static_cast<uint8_t>(line[p]) == kMarkupPiece && ReadMarkupPiece(line, p, piece) &&
          (piece.Kind == 'M' || piece.Kind == 'R'))
        r.push_back(static_cast<uint8_t>(line[piece.TextStart]) | static_cast<uint8_t>(line[piece.TextStart + 1]) << 8);
    }
    return r;
  }

  // Has to stay above Canvas_, whose initialiser uses it.
  QImage Image_ = MakeImage(10, 10);
  TCanvas Canvas_{Image_, TCanvas::kMeasureOnly};
};

// Put before a cell, this makes it cover one column more than its own.
const std::string kSpanOne = MakeMarkupTag('S', "\x01");

TEST_F(TabList, SpansBetweenStops)
{
  const TTabListe tabs = Tabs({10, 30, 60});
  struct TCase {
    int A, B;
    int32_t Span;
  };
  // A span runs from stop A to stop B. A negative A counts from 0 and a B past the end uses the
  // last stop, so 0..9 gives 60 - 10 = 50. Equal or reversed ends give 0.
  const std::vector<TCase> cases = {{-5, 0, 10}, {-1, 2, 60}, {0, 2, 50}, {2, 1, 0},
                                    {1, 1, 0},   {0, 9, 50},  {3, 4, 0},  {2, 2, 0}};
  for (const TCase& c : cases) EXPECT_EQ(tabs.GetSpan(c.A, c.B), c.Span) << c.A << ".." << c.B;
  EXPECT_EQ(TTabListe().GetSpan(-1, 0), 0);
  // The columns are 10, 20 and 30 wide, the differences between neighbouring stops.
  EXPECT_EQ(tabs.GetMaxColumnWidth(0, 2), 30);
  EXPECT_EQ(tabs.GetMaxColumnWidth(2, 1), 0);
}

TEST_F(TabList, ColumnWidthsGrowAndAppendStops)
{
  TTabListe tabs = Tabs({10, 30});
  // Columns 2 and 3 don't exist yet; they are added with no width at 30, and column 4 then ends at
  // 30 + 25 = 55.
  tabs.SetMinColumnWidth(4, 25);
  EXPECT_EQ(Stops(tabs), (std::vector<int32_t>{10, 30, 30, 30, 55}));
  EXPECT_EQ(tabs.GetSpan(3, 4), 25);
  tabs.SetMinColumnWidth(1, 5);  // already wider
  tabs.SetMinColumnWidth(-1, 50);
  tabs.SetMinColumnWidth(0, 0);
  EXPECT_EQ(Stops(tabs), (std::vector<int32_t>{10, 30, 30, 30, 55}));
  // Column 1 shrinks from 20 to 5, so its stop and all later ones move left by 15.
  tabs.SetColumnWidth(1, 5);  // later columns keep their widths
  EXPECT_EQ(Stops(tabs), (std::vector<int32_t>{10, 15, 15, 15, 40}));
  // Both columns become 20 wide, ending at 20 and 40; the last one keeps its 25 and ends at 65.
  tabs.SetColumnWidths(0, 1, 20);
  EXPECT_EQ(Stops(tabs), (std::vector<int32_t>{20, 40, 40, 40, 65}));
  TTabListe empty;
  empty.Widen(1, 7);
  EXPECT_EQ(Stops(empty), (std::vector<int32_t>{0, 7}));
  // Widening by nothing must neither move nor append a stop.
  empty.Widen(0, 0);
  EXPECT_EQ(Stops(empty), (std::vector<int32_t>{0, 7}));
}

TEST_F(TabList, MeasuringMakesEveryColumnAsWideAsItsWidestCell)
{
  TStringList lines;
  Fill(lines, {"a\tbbb", "aaaa\tb"});
  TTabListe tabs;
  const int32_t total = MeasureColumns(Canvas_, tabs, lines);
  // Each column is its widest cell plus two pixels, and the second stop adds to the first.
  const int32_t first = W("aaaa") + 2;
  EXPECT_EQ(Stops(tabs), (std::vector<int32_t>{first, first + W("bbb") + 2}));
  EXPECT_EQ(total, first + W("bbb") + 2);

  // The padded measures append a letter instead of the two pixels.
  struct TCase {
    int32_t (*Measure)(TCanvas&, TTabListe&, TStringList&);
    const char* Pad;
  };
  for (const TCase& c : {TCase{MeasureColumnsWide, "W"}, TCase{MeasureColumnsNarrow, "I"}}) {
    TTabListe padded;
    c.Measure(Canvas_, padded, lines);
    EXPECT_EQ(Stops(padded), (std::vector<int32_t>{W(std::string("aaaa") + c.Pad),
                                                   W(std::string("aaaa") + c.Pad) + W(std::string("bbb") + c.Pad)}))
        << c.Pad;
  }
}

TEST_F(TabList, SpanningCellWidensOnlyItsLastColumn)
{
  TStringList lines;
  Fill(lines, {"a\tb\tc", kSpanOne + "ein langer Text\tz"});
  TTabListe tabs;
  MeasureColumns(Canvas_, tabs, lines);
  const int32_t wide = W("ein langer Text") + 2;
  // Makes sure the long text really is wider than the two columns it spans; otherwise the widening
  // would not be tested.
  ASSERT_GT(wide, W("a") + W("b") + 4);
  // Column 0 keeps the width of "a", and column 1 takes up the remainder until its stop reaches
  // the full width of the spanning text.
  EXPECT_EQ(Stops(tabs), (std::vector<int32_t>{W("a") + 2, wide, wide + std::max(W("c"), W("z")) + 2}));

  // Drawn, the cell after the span starts at the stop after the spanned columns.
  int32_t width = 0;
  const auto drawn = Draw(tabs, kSpanOne + "ein langer Text\tz", width);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1], std::make_pair(std::string("z"), static_cast<int>(wide)));
}

TEST_F(TabList, LineEndingInsideACodeCountsItsRestBeyondTheColumns)
{
  TStringList lines;
  // The line stops in the middle of a code, so "c" gets no stop; its bare width, without the two
  // pixels, is added to the total only.
  Fill(lines, {"a\tb\tc\x13\x01"});
  TTabListe tabs;
  const int32_t total = MeasureColumns(Canvas_, tabs, lines);
  EXPECT_EQ(tabs.GetCount(), 2);
  EXPECT_EQ(total, tabs.Stop(1) + W("c"));
  // A later line with more columns leaves no rest.
  lines.Add("x\ty\tz");
  // Starts from an empty list again, so the stops of the first measure play no part.
  tabs.Clear();
  const int32_t longer = MeasureColumns(Canvas_, tabs, lines);
  EXPECT_EQ(longer, tabs.Stop(2));
}

TEST_F(TabList, ExtraCellsFollowOneAnotherAtTheirNaturalWidths)
{
  int32_t width = 0;
  // There is one stop, so "b" starts at 50 and each later cell starts where the text before it
  // ends.
  const auto drawn = Draw(Tabs({50}), "a\tb\tc\td", width);
  const std::vector<std::pair<std::string, int>> expected = {
      {"a", 0}, {"b", 50}, {"c", 50 + W("b")}, {"d", 50 + W("b") + W("c")}};
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(width, 50 + W("b") + W("c") + W("d"));
}

TEST_F(TabList, WideCellPushesTheWidthButNotTheNextCell)
{
  int32_t width = 0;
  const auto drawn = Draw(Tabs({20, 100}), "ein breiter Text\tb", width);
  // The first cell must reach beyond the end of "b", or the returned width would not show which of
  // the two counts.
  ASSERT_GT(W("ein breiter Text"), 20 + W("b"));
  const std::vector<std::pair<std::string, int>> expected = {{"ein breiter Text", 0}, {"b", 20}};
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(width, W("ein breiter Text"));
}

TEST_F(TabList, LineHeightPieceScalesTheAdvance)
{
  struct TCase {
    int Percent;  // 0: no height piece
    int Height;
    int Advance;
  };
  // Halves go to the even number: 50% of 25 is 12.5 and gives 12, while 50% of 27 is 13.5 and
  // gives 14.
  const std::vector<TCase> cases = {{0, 20, 20}, {150, 20, 30}, {50, 25, 12}, {50, 27, 14}, {100, 21, 21}};
  for (const TCase& c : cases) {
    const std::string line =
        (c.Percent ? MakeMarkupTag('H', std::string(1, static_cast<char>(c.Percent))) : std::string()) + "a\tb";
    int y = 100;
    DrawTabbedLineAdvance(Canvas_, 0, y, Tabs({30}), line, c.Height);
    EXPECT_EQ(y, 100 + c.Advance) << c.Percent << "% of " << c.Height;
  }
}

TEST_F(TabList, AlignedPiecesTakeTheWidthOfTheColumnsTheirCellCovers)
{
  // These stops make columns 40, 60 and 30 wide.
  const TTabListe tabs = Tabs({40, 100, 130});
  TStringList lines;
  Fill(lines, {
                  kSpanOne + MakeAlignTag('R', "x") + "\t" + MakeAlignTag('R', "y"),
                  "a\t" + MakeAlignTag('M', "m") + "\t" + MakeAlignTag('R', "r"),
                  "a\tb\tc\t" + MakeAlignTag('R', "z"),
                  MakeAlignTag('R', "1") + "\\\t" + MakeAlignTag('R', "2"),
              });
  // The spanning cell in the first line covers columns 0 and 1, so its piece gets 40 + 60 = 100.
  FillAlignWidthsAll(tabs, lines, kAlignCentre | kAlignRight);
  // After the spanning cell the count goes on at column 2 (30 wide), as the
  // line is drawn.
  EXPECT_EQ(Widths(lines.Get(0)), (std::vector<int>{100, 30}));
  EXPECT_EQ(Widths(lines.Get(1)), (std::vector<int>{60, 30}));
  // Beyond the stops a piece gets the width of column 0.
  EXPECT_EQ(Widths(lines.Get(2)), (std::vector<int>{40}));
  // A quoted tab ends no cell.
  EXPECT_EQ(Widths(lines.Get(3)), (std::vector<int>{40, 40}));

  // Flags choose the kinds; first and last bound the lines.
  TStringList some;
  Fill(some, {"a\t" + MakeAlignTag('M', "m") + "\t" + MakeAlignTag('R', "r"), "x\t" + MakeAlignTag('R', "r")});
  // The first line -3 counts from the start, and 0 is the last line to fill. Only right aligned
  // pieces are chosen, so the centred one keeps 0, as does the whole second line.
  FillAlignWidths(tabs, some, -3, kAlignRight, 0);
  EXPECT_EQ(Widths(some.Get(0)), (std::vector<int>{0, 30}));
  EXPECT_EQ(Widths(some.Get(1)), (std::vector<int>{0}));
}

TEST_F(TabList, LongLinesAreMeasuredAndFilledWhole)
{
  TMegaStringList lines;
  const std::string text(300, 'a');
  CString longLine;
  // Over 255 characters, so the text sits in the line's object and the plain line string can't
  // supply it.
  longLine.Assign(text + "\t" + MakeAlignTag('R', "r"));
  lines.SetLine(0, {}, &longLine);
  TTabListe tabs;
  MeasureColumns(Canvas_, tabs, lines);
  ASSERT_EQ(tabs.GetCount(), 2);
  EXPECT_EQ(tabs.Stop(0), W(text) + 2);
  FillAlignWidthsAll(tabs, lines, kAlignRight);
  // The width has to be written into the long text itself, and the piece lies after the 300
  // letters.
  EXPECT_EQ(Widths(lines.GetLongLine(0)->Str()), (std::vector<int>{tabs.Stop(1) - tabs.Stop(0)}));
}

}  // namespace
