/*
 * Checks how a printed page is laid out in device pixels, how the page font and border follow from
 * it, and how lengths typed with units are read. The geometry tests follow one path:
 * ReadPageMetrics takes paper size and offsets from a printer, ApplyPageOrientation turns them for
 * the page mode, and ComputePageFrame derives the frame from the result, so the three calls keep
 * that order. The page settings behind Page() are shared with the calculation, which is why some
 * tests set the orientation there as well as passing the mode. Font size and border are tested on
 * images, without a printer.
 */
#include "chart/my_canvas.h"
#include "output/lengths.h"
#include "output/page_geometry.h"
#include "tests/output/print_fixture.h"

#include <cmath>

namespace {

class PageGeometryTest : public PrintTest {
protected:
  QPrinter Printer{QPrinter::HighResolution};
  PageGeometryTest() { ConfigureTestPrinter(Printer, Dir.filePath(QStringLiteral("unused.pdf"))); }
  // An inch is 2.54 cm, so at 600 dots per inch a centimetre is about 236 pixels.
  double PxPerCm() const { return Printer.resolution() / 2.54; }
};

TEST_F(PageGeometryTest, FramesOfThePageModesStandOnThePaperAsTheMarginsSay)
{
  // Pairs a page mode with the printer orientation that already suits it, so none of these cases
  // needs a swap.
  struct Case {
    int Mode;
    QPageLayout::Orientation Printer;
    int Part;
    double LeftCm;  // from the paper's left edge; < 0: not checked
    double TopCm;
  };
  const Case cases[] = {
      {1, QPageLayout::Portrait, 1, 2.5, 1.5},
      {2, QPageLayout::Landscape, 1, 2.5, 1.5},
      {3, QPageLayout::Landscape, 1, 2.5, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mode);
    Page().Orientation = c.Mode;
    Printer.setPageOrientation(c.Printer);
    PageMetrics m;
    ReadPageMetrics(Printer, m);
    // The device reports its printable size in whole millimetres.
    EXPECT_NEAR(m.LeftOffset, 0.4, 0.02);
    EXPECT_NEAR(m.TopOffset, 0.4, 0.02);
    ApplyPageOrientation(Printer, m, c.Mode);
    EXPECT_FALSE(m.Swapped);
    PageFrame f;
    ComputePageFrame(c.Part, m, f, c.Mode);
    const QRect page = Printer.pageRect(QPrinter::DevicePixel).toRect();
    const QRect paper = Printer.paperRect(QPrinter::DevicePixel).toRect();
    // The canvas's origin is the printable area: add its offset to measure on the paper.
    EXPECT_NEAR(f.Left + page.left() - paper.left(), c.LeftCm * PxPerCm(), 3);
    EXPECT_NEAR(f.Top + page.top() - paper.top(), c.TopCm * PxPerCm(), 3);
    // The footer line is measured from the bottom edge of the paper, 1.25 cm up. Three pixels of
    // tolerance absorb the rounding of offsets and margins.
    EXPECT_NEAR(f.FooterLine + page.top() - paper.top(), paper.height() - 1.25 * PxPerCm(), 3);
  }
}

TEST_F(PageGeometryTest, ModeThreeHalvesEndOneCentimetreEitherSideOfTheMiddle)
{
  Page().Orientation = 3;
  Printer.setPageOrientation(QPageLayout::Landscape);
  PageMetrics m;
  ReadPageMetrics(Printer, m);
  ApplyPageOrientation(Printer, m, 3);
  PageFrame whole, left, right;
  ComputePageFrame(0, m, whole, 3);
  ComputePageFrame(1, m, left, 3);
  ComputePageFrame(2, m, right, 3);
  // The middle is that of the frame between the margins, not of the paper. Each half stops one
  // centimetre short of it, which leaves a gap of two centimetres between them.
  const double middle = (whole.Left + whole.Right) / 2.0;
  EXPECT_NEAR(left.Right, middle - m.UnitsPerCm, 2);
  EXPECT_NEAR(right.Left, middle + m.UnitsPerCm, 2);
  EXPECT_EQ(left.Left, whole.Left);
  EXPECT_EQ(right.Right, whole.Right);
  EXPECT_EQ(left.HeaderLine, right.HeaderLine);
  EXPECT_EQ(left.FooterLine, right.FooterLine);
  // Outside mode 3 both parts are the whole page.
  PageFrame p1;
  ComputePageFrame(1, m, p1, 2);
  EXPECT_EQ(p1.Right, whole.Right);
}

TEST_F(PageGeometryTest, PortraitPrinterInLandscapeModeIsSwappedAndReadAgainOnTheNextCall)
{
  Printer.setPageOrientation(QPageLayout::Portrait);
  // Four different margins, so that an offset taken from the wrong side shows up in the
  // comparisons below.
  Printer.setPageMargins(QMarginsF(3, 5, 7, 9), QPageLayout::Millimeter);
  PageMetrics read;
  ReadPageMetrics(Printer, read);
  PageMetrics m = read;
  ApplyPageOrientation(Printer, m, 2);
  EXPECT_TRUE(m.Swapped);
  EXPECT_DOUBLE_EQ(m.PaperWidth, read.PaperHeight);
  EXPECT_DOUBLE_EQ(m.PaperHeight, read.PaperWidth);
  // Turning the page exchanges left with top and right with bottom, along with width and height.
  EXPECT_DOUBLE_EQ(m.LeftOffset, read.TopOffset);
  EXPECT_DOUBLE_EQ(m.TopOffset, read.LeftOffset);
  EXPECT_DOUBLE_EQ(m.RightOffset, read.BottomOffset);
  EXPECT_DOUBLE_EQ(m.BottomOffset, read.RightOffset);
  // A second call starts from the printer again, so it does not swap back.
  ApplyPageOrientation(Printer, m, 2);
  EXPECT_TRUE(m.Swapped);
  EXPECT_DOUBLE_EQ(m.PaperWidth, read.PaperHeight);
  EXPECT_DOUBLE_EQ(m.LeftOffset, read.TopOffset);
  // Portrait mode on a portrait printer leaves everything.
  PageMetrics p = read;
  ApplyPageOrientation(Printer, p, 1);
  EXPECT_FALSE(p.Swapped);
  EXPECT_DOUBLE_EQ(p.PaperWidth, read.PaperWidth);
}

TEST_F(PageGeometryTest, PageFontSizeInDevicePixelsAndShrunkOnHalfPages)
{
  QImage image(100, 100, QImage::Format_RGB32);
  // Images store their resolution in dots per metre: 600 / 0.0254 rounds to 23622, which the
  // canvas must read back as 600 per inch.
  image.setDotsPerMeterX(qRound(600 / 0.0254));
  image.setDotsPerMeterY(qRound(600 / 0.0254));
  TCanvas canvas(image);
  ASSERT_EQ(canvas.PixelsPerInch(), 600);
  struct Case {
    int Size;
    double Factor;
    int Mode;
    int Height;
  };
  // 10 pt at 600 dots per inch is 10 * 600 / 72 = 83 pixels. A factor of 0 leaves the shrinking to
  // the mode, which gives 59 in mode 3, about 0.71 of the full height; an explicit factor of 1.0
  // keeps 83 even there.
  for (const Case& c : {Case{10, 0, 1, 83}, Case{10, 0, 3, 59}, Case{10, 1.0, 3, 83}, Case{12, 0, 2, 100}}) {
    SetPageFontSize(canvas, c.Size, c.Factor, c.Mode);
    EXPECT_EQ(canvas.FontHeight(), c.Height) << c.Size << " pt, mode " << c.Mode;
  }
}

TEST_F(PageGeometryTest, DoubleBorderMovesTheFrameInByTheGap)
{
  QImage image(400, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(image);
  TMyCanvas my(canvas);
  for (int border : {0, 1, 2}) {
    PageFrame f;
    f.Left = 20;
    f.Top = 30;
    f.Right = 380;
    f.Bottom = 370;
    DrawPageBorder(my, f, 7, border);
    // DrawPageBorder changes the frame it is given. With border 2 each side moves in by the gap of
    // 7, so width and height both lose 14, as in 360 to 346.
    const int shrink = border == 2 ? 14 : 0;
    EXPECT_EQ(f.Right - f.Left, 360 - shrink) << border;
    EXPECT_EQ(f.Bottom - f.Top, 340 - shrink) << border;
  }
  // The outer rectangle of the last border is on the picture.
  EXPECT_LT(qGray(image.pixel(20, 200)), 128);
  // The inner rectangle of the double border: its left side stands at 20 + 7.
  EXPECT_LT(qGray(image.pixel(27, 200)), 128);
}

TEST(LengthTest, LengthsWithAndWithoutUnits)
{
  struct Case {
    const char* Text;
    int Unit;
    bool Ok;
    double Cm;
  };
  // A unit in the text wins over the default one, so "2cm" is 2 cm even where millimetres are
  // expected. Empty text counts as a valid zero, while a failed parse leaves the -1 that cm held
  // before the call.
  const Case cases[] = {
      {"15 mm", luCentimetre, true, 1.5}, {"1.5", luCentimetre, true, 1.5}, {"2cm", luMillimetre, true, 2},
      {"1 pt", luCentimetre, true, 1 / 28.35}, {"0.01m", luCentimetre, true, 1}, {"  3.5 CM ", luCentimetre, true, 3.5},
      {"12", luMillimetre, true, 1.2}, {"567", luTwip, true, 1}, {"", luCentimetre, true, 0},
      {"2 km", luCentimetre, false, -1}, {"abc", luCentimetre, false, -1},
  };
  for (const Case& c : cases) {
    double cm = -1;
    EXPECT_EQ(ParseLengthCm(c.Text, c.Unit, cm), c.Ok) << c.Text;
    EXPECT_NEAR(cm, c.Cm, 1e-9) << c.Text;
  }
  // A centimetre is 567 twips and a point is 20, hence 2 * 567 = 1134 and 12 * 20 = 240.
  EXPECT_EQ(LengthToTwips(luCentimetre, 2), 1134);
  EXPECT_EQ(LengthToTwips(luPoint, 12), 240);
  EXPECT_EQ(LengthToTwips(luMillimetre, 10), 567);
}

}  // namespace
