/*
 * Draws connecting lines, shaded lines and bars into small images and checks them pixel by pixel.
 * A line end is a position plus a text of one letter and two encoded integers; TLineElements
 * collects such ends, and its Draw pairs them, marks the pairs as Joined and paints the lines
 * between. Pixel tests let the TCanvas go out of scope before they look at the image. The palette,
 * MarkupDrawFlags and MarkupLineElements outlive a single draw call, so the tests set them up and
 * partly reset them around their drawing.
 */
#include "core/frame_lines.h"

#include "markup_fixture.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>
#include <set>

namespace {

// The letter comes first, then the two values in the order in which they are compared when ends
// are paired. Tests lengthen or cut this text to get malformed ends.
std::string LineText(char letter, int32_t first, int32_t second)
{
  return letter + IntToByteString(first) + IntToByteString(second);
}

// The palette belongs to the whole application, so the fixture has to put it back, or later tests
// would draw in these colours.
class FrameLines : public MarkupTest {
protected:
  // The old palette is copied in the initialiser list, before the body replaces it; the destructor
  // depends on that copy.
  FrameLines() : SavedPalette_(QGuiApplication::palette())
  {
    // Pure colours, so that shadow and highlight pixels can be told apart.
    QPalette p = SavedPalette_;
    p.setColor(QPalette::Dark, QColor(255, 0, 0));
    p.setColor(QPalette::Light, QColor(0, 0, 255));
    // Button is the front colour of a bar whose letter has no base colour; Light and Dark then
    // colour its top and side.
    p.setColor(QPalette::Button, QColor(0, 255, 0));
    QGuiApplication::setPalette(p);
  }
  ~FrameLines() override { QGuiApplication::setPalette(SavedPalette_); }

  // The pixels of one colour in an image, as (x, y) pairs.
  static std::set<std::pair<int, int>> PixelsOf(const QImage& image, QColor colour)
  {
    // Comparing whole sets makes a stray pixel fail a test just as a missing one does. The colour
    // must match exactly, so a blended shade would not be counted.
    std::set<std::pair<int, int>> r;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour) r.emplace(x, y);
    return r;
  }
  static std::set<std::pair<int, int>> Segment(int x1, int y1, int x2, int y2)
  {
    // Both ends are included: Segment(50, 40, 50, 100) holds 61 pixels. Coordinates must be given
    // in ascending order, otherwise the set is empty.
    std::set<std::pair<int, int>> r;
    for (int x = x1; x <= x2; ++x)
      for (int y = y1; y <= y2; ++y) r.emplace(x, y);
    return r;
  }

  QPalette SavedPalette_;
};

// The start "U" at y 40 takes the nearer "O" below it in its column, at y 100. The one at 140 is
// left over, and the one at x 70 has no start in its column.
TEST_F(FrameLines, VerticalEndsJoinOnlyWithTheirPartner)
{
  TLineElements list;
  list.RowFactor = 1;
  list.LineWidth = 1;
  list.Add(50, 40, LineText('U', 0, 0));   // row 2 at 20 pixels a row
  list.Add(50, 100, LineText('O', 0, 0));  // row 5
  list.Add(50, 140, LineText('O', 0, 0));  // a second end below
  list.Add(70, 60, LineText('O', 0, 0));   // another column
  QImage image = MakeImage(100, 160);
  {
    TCanvas c(image);
    c.SetFont(PinnedFont());
    list.Draw(c, 1);
  }
  EXPECT_TRUE(list[0].Joined);
  EXPECT_TRUE(list[1].Joined);
  EXPECT_FALSE(list[2].Joined);
  EXPECT_FALSE(list[3].Joined);
  EXPECT_EQ(PixelsOf(image, Qt::black), Segment(50, 40, 50, 100));
}

TEST_F(FrameLines, EndsMeetAtTheirAnchors)
{
  // An end "O" above its start does not join it; "O" then "U" above it does.
  // The values move the anchors by percent of a cell: left by the first,
  // down by the second.
  TLineElements list;
  list.RowFactor = 1.25;
  list.LineWidth = 1;
  list.Add(60, 100, LineText('O', 50, 0));
  // The second value 100 moves this start down by a whole cell, so the line begins at 40 + ch,
  // while the "O" with second value 0 stays at y 100.
  list.Add(60, 40, LineText('U', 50, 100));
  list.Add(60, 20, LineText('O', 0, 0));  // another first value
  QImage image = MakeImage(100, 160);
  int cw = 0, ch = 0;
  {
    TCanvas c(image);
    c.SetFont(PinnedFont());
    cw = c.TextWidth("W");
    // A cell is the text height times RowFactor, rounded. The expected pixels must use the same
    // rounding as the drawing.
    ch = static_cast<int>(std::nearbyint(c.TextHeight("W") * 1.25));
    list.Draw(c, 1);
  }
  EXPECT_TRUE(list[0].Joined && list[1].Joined);
  EXPECT_FALSE(list[2].Joined);
  // nearbyint rounds halves to the even number in the default mode: a width of 9 gives 4.5 and so
  // 4, where std::round would give 5.
  const int x = 60 - static_cast<int>(std::nearbyint(cw * 0.5));
  EXPECT_EQ(PixelsOf(image, Qt::black), Segment(x, 40 + ch, x, 100));
}

// The "L" at x 100 joins the "R" at 10, not the closer one at 40, which stays unjoined although
// the line runs across it. The "L" at 120 differs in its second value and finds no partner.
TEST_F(FrameLines, HorizontalEndJoinsTheFirstStart)
{
  TLineElements list;
  list.RowFactor = 1;
  list.LineWidth = 1;
  list.Add(10, 50, LineText('R', 0, 0));
  list.Add(40, 50, LineText('R', 0, 0));
  list.Add(100, 50, LineText('L', 0, 0));
  list.Add(120, 50, LineText('L', 0, 7));  // another second value
  QImage image = MakeImage(140, 80);
  {
    TCanvas c(image);
    c.SetFont(PinnedFont());
    list.Draw(c, 1);
  }
  EXPECT_TRUE(list[0].Joined);
  EXPECT_FALSE(list[1].Joined);
  EXPECT_TRUE(list[2].Joined);
  EXPECT_FALSE(list[3].Joined);
  EXPECT_EQ(PixelsOf(image, Qt::black), Segment(10, 50, 100, 50));
  // Mode 0 joins without drawing.
  QImage blank = MakeImage(140, 80);
  {
    TCanvas c(blank);
    list.Draw(c, 0);
  }
  EXPECT_TRUE(PixelsOf(blank, Qt::black).empty());
  EXPECT_TRUE(list[0].Joined);
}

// Width 4 at x 20 covers columns 19 to 22, width 5 covers 18 to 21; in both, the first two columns
// are shadow and the last two highlight. Horizontal lines do the same with rows. The last case
// expects the same pixels as the first, so the order of the ends must not matter.
TEST_F(FrameLines, ShadedLinesFollowThePixelTable)
{
  struct TSegment {
    int X1, Y1, X2, Y2;
  };
  struct TCase {
    const char* Name;
    int X1, Y1, X2, Y2, D;
    std::vector<TSegment> Shadow, Highlight;
  };
  const std::vector<TCase> cases = {
      {"vertical 4", 20, 10, 20, 40, 4, {{19, 13, 19, 40}, {20, 12, 20, 41}}, {{21, 11, 21, 38}, {22, 12, 22, 37}}},
      {"vertical 5", 20, 10, 20, 40, 5, {{18, 12, 18, 38}, {19, 11, 19, 39}}, {{20, 10, 20, 40}, {21, 11, 21, 39}}},
      {"horizontal 4", 10, 20, 40, 20, 4, {{12, 19, 38, 19}, {11, 20, 39, 20}}, {{12, 21, 40, 21}, {13, 22, 39, 22}}},
      {"horizontal 5", 10, 20, 40, 20, 5, {{13, 18, 37, 18}, {12, 19, 38, 19}}, {{11, 20, 39, 20}, {12, 21, 38, 21}}},
      {"vertical 4, ends swapped", 20, 40, 20, 10, 4, {{19, 13, 19, 40}, {20, 12, 20, 41}},
       {{21, 11, 21, 38}, {22, 12, 22, 37}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage image = MakeImage(60, 60);
    {
      TCanvas canvas(image);
      DrawFrameLine(canvas, c.X1, c.Y1, c.X2, c.Y2, c.D);
    }
    std::set<std::pair<int, int>> shadow, highlight;
    // merge moves the nodes out of the temporary set; pixels shared by two segments are simply
    // kept once.
    for (const TSegment& s : c.Shadow) shadow.merge(Segment(s.X1, s.Y1, s.X2, s.Y2));
    for (const TSegment& s : c.Highlight) highlight.merge(Segment(s.X1, s.Y1, s.X2, s.Y2));
    EXPECT_EQ(PixelsOf(image, QColor(255, 0, 0)), shadow);
    EXPECT_EQ(PixelsOf(image, QColor(0, 0, 255)), highlight);
  }
  // Slanted lines are drawn only one pixel wide.
  QImage image = MakeImage(60, 60);
  {
    TCanvas canvas(image);
    DrawFrameLine(canvas, 10, 10, 30, 30, 4);
    DrawFrameLine(canvas, 40, 10, 50, 30, 1);
  }
  // Width 4 on a slanted line must leave no shadow colour behind. The second line checks that both
  // of its end points are painted.
  EXPECT_TRUE(PixelsOf(image, QColor(255, 0, 0)).empty());
  EXPECT_TRUE(PixelsOf(image, Qt::black).count({40, 10}) && PixelsOf(image, Qt::black).count({50, 30}));
}

// Light is halfway from the face to white and Dark is half the face, both rounded down where
// shown: 150 gives (150 + 255) / 2 = 202 and 75. Rows with Flags 0 expect grey faces.
TEST_F(FrameLines, BarsShowTheirColourLetter)
{
  struct TCase {
    const char* Name;
    int32_t Letter;
    uint8_t Flags;
    QColor Face, Light, Dark;
  };
  const std::vector<TCase> cases = {
      {"E in colour", 'E', 7, QColor(0, 128, 0), QColor(127, 191, 127), QColor(0, 64, 0)},
      {"E in grey", 'E', 0, QColor(150, 150, 150), QColor(202, 202, 202), QColor(75, 75, 75)},
      {"F in grey", 'F', 0, QColor(76, 76, 76), QColor(165, 165, 165), QColor(38, 38, 38)},
      {"W in colour", 'W', 1, QColor(0, 0, 255), QColor(127, 127, 255), QColor(0, 0, 127)},
      {"k in grey", 'k', 0, QColor(128, 128, 128), QColor(191, 191, 191), QColor(64, 64, 64)},
      {"no base colour", 'x', 7, QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MarkupDrawFlags = c.Flags;
    QImage image = MakeImage(100, 120);
    {
      TCanvas canvas(image);
      DrawBar(canvas, 50, 60, 100, c.Letter, 10);  // s = 5
      // The front reaches from x 45 to 55, and top and side lie up and to the right of it. The
      // brush must be white again afterwards, whatever the bar was filled with.
      EXPECT_EQ(canvas.Brush().Colour, kColourWhite);
    }
    // Reset inside the loop, so that neither the next case nor a later test inherits the flags.
    MarkupDrawFlags = 0;
    EXPECT_EQ(image.pixelColor(50, 80), c.Face);   // front
    EXPECT_EQ(image.pixelColor(52, 57), c.Light);  // top
    EXPECT_EQ(image.pixelColor(57, 80), c.Dark);   // side
    // The front's outline is black, its right and bottom edge excluded.
    EXPECT_EQ(image.pixelColor(45, 80), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(55, 80), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(50, 100), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(56, 80), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(50, 101), QColor(Qt::white));
  }
}

// An end of 90 above the top at 100 is treated like an end of 100. What remains at x 50 is the top
// face, whose depth of 5 limits it to rows 95 to 100.
TEST_F(FrameLines, BarEndingAboveItsTopIsFlat)
{
  QImage upward = MakeImage(100, 120), flat = MakeImage(100, 120);
  {
    TCanvas a(upward), b(flat);
    DrawBar(a, 50, 100, 90, 'E', 10);
    DrawBar(b, 50, 100, 100, 'E', 10);
  }
  EXPECT_EQ(upward, flat);
  for (int y = 0; y < 120; ++y) {
    if (y < 95 || y > 100) {
      EXPECT_EQ(upward.pixelColor(50, y), QColor(Qt::white)) << y;
    }
  }
}

// A draw at a negative position must add no end even with the flag set; the list may then be
// missing or empty.
TEST_F(FrameLines, EndsAreCollectedOnlyWhileDrawing)
{
  QImage image = MakeImage(200, 40);
  TCanvas c(image);
  c.SetFont(PinnedFont());
  const std::string line = "ab" + MakeLineTag('u', 3, 4);
  MarkupDrawFlags = kDrawCollectFrameLines;
  DrawMarkupText(c, -1, -1, line);
  EXPECT_TRUE(!MarkupLineElements || MarkupLineElements->Count() == 0);
  c.SetFont(PinnedFont());
  DrawMarkupText(c, 5, 7, line);
  // Assert rather than expect, because the following lines dereference the list and its first
  // element.
  ASSERT_TRUE(MarkupLineElements);
  ASSERT_EQ(MarkupLineElements->Count(), 1);
  const TLineElement& e = (*MarkupLineElements)[0];
  // The end sits behind the text drawn before the tag. The lower-case tag letter arrives in upper
  // case.
  EXPECT_EQ(e.X, 5 + c.TextWidth("ab"));
  EXPECT_EQ(e.Y, 7);
  EXPECT_EQ(e.Letter, 'U');
  EXPECT_EQ(e.First, 3);
  EXPECT_EQ(e.Second, 4);
  MarkupDrawFlags = kDrawPointColours;
  DrawMarkupText(c, 5, 7, line);
  EXPECT_EQ(MarkupLineElements->Count(), 1) << "without the flag nothing is collected";
}

// Of six calls only the first is kept: its letter is raised to "R", and position 0, 0 is valid.
// The others fail by an unknown letter, a negative x, a negative y, one byte too many and a text
// cut short.
TEST_F(FrameLines, AddTakesOnlyWellFormedEnds)
{
  TLineElements list;
  list.Add(0, 0, LineText('r', 1, 2));
  list.Add(1, 1, LineText('X', 1, 2));
  list.Add(-1, 1, LineText('R', 1, 2));
  list.Add(1, -1, LineText('R', 1, 2));
  list.Add(1, 1, LineText('R', 1, 2) + "x");
  list.Add(1, 1, LineText('R', 1, 2).substr(0, 8));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].Letter, 'R');
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
