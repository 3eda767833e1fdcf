/*
 * Draws on small in-memory images and reads the pixels back, or measures text on a canvas opened
 * with kMeasureOnly. The drawing tests keep the canvas in an inner block, so that it is gone
 * before the image is examined. Text is judged by the box around its ink, compared with the box
 * that the canvas's own width, height and ascent predict; shapes and arcs are judged by single
 * pixels or by regions. The images must start out white, since whatever is not white counts as
 * ink.
 */
#include "core/canvas.h"

#include "markup_fixture.h"

#include <QImage>

namespace {

// Box around the inked pixels, with all four edges inclusive. It starts inside out, so the first
// pixel sets each edge; Right stays at -1 only when no pixel was found.
struct TInk {
  int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1;
  bool Empty() const { return Right < 0; }
};

// Only opaque pure white is background, so the grey rim of a smoothed glyph counts as ink too.
TInk InkOf(const QImage& image)
{
  TInk r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) {
        // One pixel can be an edge on both sides, so the minimum and the maximum are both updated
        // each time.
        r.Left = std::min(r.Left, x);
        r.Right = std::max(r.Right, x);
        r.Top = std::min(r.Top, y);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

QImage ImageAt(int w, int h, int dpi)
{
  QImage image = MakeImage(w, h);
  // QImage holds whole dots per metre: 96 / 0.0254 = 3779.5 is stored as 3780, which reads back as
  // 96.01 dpi. The canvas therefore has to round to report 96.
  image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
  return image;
}

TEST(Canvas, PointSizesAndPixelHeightsFollowTheResolution)
{
  struct TCase {
    int Dpi, Points;
    int32_t Height;
  };
  // The height is points * dpi / 72, rounded and negated: 10 pt at 96 dpi is 13.3, so -13; 8 pt at
  // 600 dpi is 66.7, so -67.
  const std::vector<TCase> cases = {{96, 12, -16}, {96, 10, -13}, {96, 9, -12}, {300, 12, -50}, {600, 8, -67}};
  for (const TCase& c : cases) {
    QImage image = ImageAt(4, 4, c.Dpi);
    TCanvas canvas(image, TCanvas::kMeasureOnly);
    EXPECT_EQ(canvas.PixelsPerInch(), c.Dpi);
    canvas.SetFontSize(c.Points);
    EXPECT_EQ(canvas.FontHeight(), c.Height) << c.Points << " pt at " << c.Dpi;
    // The way back has to round as well: 13 * 72 / 96 = 9.75 must give 10 points again.
    EXPECT_EQ(canvas.FontSize(), c.Points);
  }
  // A positive height asks for the cell height.
  QImage image = ImageAt(4, 4, 96);
  TCanvas canvas(image, TCanvas::kMeasureOnly);
  for (int32_t h : {13, 20, 37}) {
    canvas.SetFontHeight(h);
    EXPECT_NEAR(canvas.TextHeight("W"), h, 1) << h;
  }
}

TEST(Canvas, WidthsFollowTheFont)
{
  QImage image = ImageAt(4, 4, 96);
  TCanvas canvas(image, TCanvas::kMeasureOnly);
  canvas.SetFont(PinnedFont());
  const int regular = canvas.TextWidth("Sonne");
  EXPECT_GT(regular, 0);
  EXPECT_EQ(canvas.TextWidth(""), 0);
  canvas.SetFontStyle(kFontBold);
  const int bold = canvas.TextWidth("Sonne");
  EXPECT_GT(bold, regular);
  // The bold style has to survive the change of height. The four pixels leave room for the
  // rounding of glyph widths.
  canvas.SetFontHeight(-32);
  EXPECT_GT(canvas.TextWidth("Sonne"), 2 * bold - 4);
  // Setting the whole font again must undo both the bold style and the height, so a width kept
  // from the earlier state would show here.
  canvas.SetFont(PinnedFont());
  EXPECT_EQ(canvas.TextWidth("Sonne"), regular);
  canvas.SetFontName("DejaVu Sans");
  EXPECT_NE(canvas.TextWidth("Sonne"), regular);
  // Another device of the same resolution measures alike.
  QImage other = ImageAt(400, 40, 96);
  TCanvas drawing(other);
  drawing.SetFont(PinnedFont());
  EXPECT_EQ(drawing.TextWidth("Sonne"), regular);
}

TEST(Canvas, TextLiesWhereItsAlignmentPutsIt)
{
  struct TCase {
    const char* Name;
    THorzAlign H;
    TVertAlign V;
  };
  const std::vector<TCase> cases = {{"top left", THorzAlign::Left, TVertAlign::Top},
                                    {"centre, base line", THorzAlign::Centre, TVertAlign::Baseline},
                                    {"bottom right", THorzAlign::Right, TVertAlign::Bottom}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage image = MakeImage(300, 100);
    // Taken while the canvas lives, needed after it is gone.
    int w = 0, h = 0, ascent = 0;
    {
      TCanvas canvas(image);
      canvas.SetFont(PinnedFont());
      canvas.SetTextAlign(c.H, c.V);
      canvas.TextOut(150, 50, "Mond");
      w = canvas.TextWidth("Mond");
      h = canvas.TextHeight("Mond");
      ascent = canvas.Ascent();
    }
    // The box expected around the point (150, 50). With w = 41, centred text starts at 150 - 20 =
    // 130 and right-aligned text at 150 - 41 = 109.
    const int left = c.H == THorzAlign::Left ? 150 : c.H == THorzAlign::Centre ? 150 - w / 2 : 150 - w;
    const int top = c.V == TVertAlign::Top ? 50 : c.V == TVertAlign::Baseline ? 50 - ascent : 50 - h;
    const TInk ink = InkOf(image);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.Left, left);
    EXPECT_LE(ink.Right, left + w);
    EXPECT_GE(ink.Top, top);
    EXPECT_LE(ink.Bottom, top + ascent);  // "Mond" has no descender
    // The checks above only keep the ink inside the box; these two also keep it close to the left
    // edge and the base line, so text shifted within the box fails.
    EXPECT_LE(ink.Left - left, 3);
    EXPECT_LE(top + ascent - ink.Bottom, 2);
  }
  // Turned by 90 degrees the text runs upward from the point.
  QImage turned = MakeImage(100, 200);
  {
    TCanvas canvas(turned);
    canvas.SetFont(PinnedFont());
    // The angle is in tenths of a degree, counter-clockwise.
    canvas.SetFontEscapement(900);
    canvas.TextOut(40, 150, "Mond");
  }
  const TInk ink = InkOf(turned);
  // The turn takes the text's downward direction to the right, so the glyphs lie right of x = 40
  // and above y = 150.
  EXPECT_GE(ink.Left, 40);
  EXPECT_LE(ink.Bottom, 150);
  EXPECT_GT(ink.Bottom - ink.Top, ink.Right - ink.Left);
}

TEST(Canvas, ShapesKeepThePixelRules)
{
  QImage image = MakeImage(60, 60);
  {
    TCanvas canvas(image);
    canvas.SetPen({kColourBlack, 1, TPenStyle::Solid});
    // The low byte of a canvas colour is red, the reverse of Qt's order: 0x0000FF is compared with
    // QColor(255, 0, 0) below.
    canvas.SetBrush({0x0000FF, TBrushStyle::Solid});
    canvas.Rectangle(20, 15, 10, 10);  // corners in any order
    canvas.Line(30, 40, 40, 40);
    canvas.SetBrush({0x00FF00, TBrushStyle::Solid});
    // FillRect uses the brush alone. The black pen is still set, yet the corner pixel must come
    // out green.
    canvas.FillRect(45, 45, 50, 48);
  }
  const QColor black(Qt::black), red(255, 0, 0), green(0, 255, 0), white(Qt::white);
  // Rectangle: outline on 10..19 x 10..14, inside in the brush.
  EXPECT_EQ(image.pixelColor(10, 10), black);
  EXPECT_EQ(image.pixelColor(19, 14), black);
  EXPECT_EQ(image.pixelColor(20, 12), white);
  EXPECT_EQ(image.pixelColor(15, 15), white);
  EXPECT_EQ(image.pixelColor(15, 12), red);
  // Line: both end points.
  EXPECT_EQ(image.pixelColor(30, 40), black);
  EXPECT_EQ(image.pixelColor(40, 40), black);
  EXPECT_EQ(image.pixelColor(41, 40), white);
  // FillRect: 45..49 x 45..47.
  EXPECT_EQ(image.pixelColor(45, 45), green);
  EXPECT_EQ(image.pixelColor(49, 47), green);
  EXPECT_EQ(image.pixelColor(50, 47), white);
  EXPECT_EQ(image.pixelColor(49, 48), white);

  // A clear brush fills nothing, a clear pen draws no outline.
  QImage clear = MakeImage(30, 30);
  {
    TCanvas canvas(clear);
    canvas.SetBrush({0x0000FF, TBrushStyle::Clear});
    // No pen has been set on this canvas, so the black outline checked below comes from its
    // default pen.
    canvas.Rectangle(5, 5, 20, 20);
    canvas.SetPen({kColourBlack, 1, TPenStyle::Clear});
    canvas.SetBrush({0x00FF00, TBrushStyle::Solid});
    canvas.Rectangle(22, 22, 28, 28);
  }
  EXPECT_EQ(clear.pixelColor(12, 12), white);
  EXPECT_EQ(clear.pixelColor(5, 12), black);
  // Without an outline the brush also covers the edge pixels.
  EXPECT_EQ(clear.pixelColor(22, 22), green);
}

TEST(Canvas, ArcsRunCounterClockwise)
{
  // From the ray to the east to the ray to the north: the upper right
  // quarter only; the other way round the other three quarters.
  struct TCase {
    // The two points only give directions from the centre, about (50, 50); they need not lie on
    // the curve.
    int Xs, Ys, Xe, Ye;
    bool UpperRight, LowerLeft;
  };
  for (const TCase& c : {TCase{90, 50, 50, 10, true, false}, TCase{50, 10, 90, 50, false, true}}) {
    QImage image = MakeImage(101, 101);
    {
      TCanvas canvas(image);
      canvas.Arc(10, 10, 91, 91, c.Xs, c.Ys, c.Xe, c.Ye);
    }
    int upperRight = 0, lowerLeft = 0;
    for (int y = 0; y < 101; ++y)
      for (int x = 0; x < 101; ++x)
        if (image.pixelColor(x, y) == QColor(Qt::black)) {
          // The five pixels left free on each side of the axes keep the arc's ends, which lie on
          // them, from counting for a neighbouring quarter.
          if (x > 55 && y < 45) ++upperRight;
          if (x < 45 && y > 55) ++lowerLeft;
        }
    EXPECT_EQ(upperRight > 0, c.UpperRight);
    EXPECT_EQ(lowerLeft > 0, c.LowerLeft);
  }
}

TEST(Canvas, MeasuringCanvasDrawsNothing)
{
  QImage image = MakeImage(100, 40);
  TCanvas canvas(image, TCanvas::kMeasureOnly);
  EXPECT_FALSE(canvas.CanDraw());
  canvas.SetFont(PinnedFont());
  // Drawing calls are allowed on a measuring canvas and simply leave the image as it was.
  canvas.TextOut(5, 5, "Sonne");
  canvas.Line(0, 0, 50, 30);
  canvas.Rectangle(0, 0, 50, 30);
  EXPECT_TRUE(InkOf(image).Empty());
  EXPECT_GT(canvas.TextWidth("Sonne"), 0);
}

}  // namespace
