// The chart wheel: rotation, the layout's rings, houses, axes, texts and the
// layouts as the user sees them, painted for a known birth.
#include "tests/chart/chart_painter_fixture.h"

#include <gtest/gtest.h>

namespace {

class WheelTest : public ChartPainterTest {};

// Every layout paints a chart for a known birth and nothing of it is cut at
// the edge of the paint box: the outermost pixels stay background.
TEST_F(WheelTest, EveryLayoutPaintsWithNothingCutAtTheEdge)
{
  Second_ = MakeRadix(2460000.5, 11.5755, 48.1372);
  WriteChartStars({"Algol", "Aldebaran", "Rigel", "Capella", "Betelgeuse", "Sirius", "Castor", "Pollux", "Regulus",
                   "Spica", "Arcturus", "Antares", "Vega", "Fomalhaut", "Deneb Algedi"},
                  {{"Alcyone\\ Plejaden", 56.9}});
  for (int number = 1; number <= 14; ++number) {
    SCOPED_TRACE(number);
    const bool two = number == 6 || number == 9 || number == 10 || number == 11 || number == 12 || number == 13;
    const QImage image = PaintLayout(number, &Radix(), two ? Second_.get() : nullptr, "layout" + std::to_string(number));
    int ink = 0, edge = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == Rgb(kBackground)) continue;
        ++ink;
        if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1) ++edge;
      }
    EXPECT_EQ(edge, 0);
    EXPECT_GT(ink, 5000);
  }
}

}  // namespace
