// The chart canvas: its integer mapping, pens, arcs, glyphs, markup texts and
// lines with gaps, checked as pixels on a 96-dpi image or as the calls a
// recording device receives.
#include "chart_fixture.h"

#include "core/color_value.h"
#include "formula/formula_services.h"

#include <map>

namespace {

// A canvas over the recording device, logical units one to one.
class RecordedCanvasTest : public ChartCanvasTest {
protected:
  RecordedCanvasTest()
  {
    RecCanvas_ = std::make_unique<TCanvas>(Device_);
    Rec_ = std::make_unique<TMyCanvas>(*RecCanvas_);
    Rec_->SetMapping(0, 0, 4800, 4800, 0, 0, 4800, 4800);
  }
  ~RecordedCanvasTest() override
  {
    Rec_.reset();
    RecCanvas_.reset();
  }
  std::vector<TChartCall> Lines() const { return Device_.Engine.Of(TChartCall::LineCall); }
  std::vector<TChartCall> Texts() const { return Device_.Engine.Of(TChartCall::TextCall); }
  QString GlyphOf(int kind, int index)
  {
    const TResolvedGlyph g = Symbols().ResolveGlyph(Symbols().GlyphFor(static_cast<uint8_t>(kind + 23), static_cast<uint8_t>(index)));
    return QString::fromUcs4(&g.Char, 1);
  }

  TChartRecordingDevice Device_;
  std::unique_ptr<TCanvas> RecCanvas_;
  std::unique_ptr<TMyCanvas> Rec_;
};

}  // namespace

TEST_F(ChartCanvasTest, PointsAreCutTowardZeroAndLengthsRoundHalfToEven)
{
  int x = 2400, y = 2400;
  My_->ToDevice(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(248, 248));
  My_->ToLogical(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(2400, 2400));
  struct Lengths {
    int W, H, DeviceW, DeviceH;
  };
  for (const Lengths& l : {Lengths{25, 35, 2, 4}, Lengths{15, 45, 2, 4}, Lengths{24, 26, 2, 3}, Lengths{4800, 0, 480, 0}}) {
    int w = l.W, h = l.H;
    My_->LengthToDevice(w, h);
    EXPECT_EQ(w, l.DeviceW) << l.W;
    EXPECT_EQ(h, l.DeviceH) << l.H;
  }
  int w = 2, h = 4;
  My_->LengthToLogical(w, h);
  EXPECT_EQ(QPoint(w, h), QPoint(20, 40));

  // Toward zero, not downward: -0.5 and -1.5 pixels are 0 and -1.
  My_->SetMapping(0, 0, 480, 480, 0, 0, 4800, 4800);
  x = -5, y = -15;
  My_->ToDevice(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(0, -1));

  // The origin shift lasts until the next mapping.
  My_->SetMapping(8, 8, 488, 488, 0, 0, 4800, 4800);
  My_->SetOrigin(2400, 2400);
  x = 0, y = 0;
  My_->ToDevice(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(248, 248));
  x = -1000, y = 1000;
  My_->ToDevice(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(148, 348));
  x = 148, y = 348;
  My_->ToLogical(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(-1000, 1000));
  My_->SetMapping(8, 8, 488, 488, 0, 0, 4800, 4800);
  x = 0, y = 0;
  My_->ToDevice(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(8, 8));
}

TEST_F(ChartCanvasTest, ConversionsBackBeforeAnyMappingLeaveTheValues)
{
  // A click on a chart that was never painted: no division by a zero scale.
  TMyCanvas fresh(*Canvas_);
  int x = 123, y = -45;
  fresh.ToLogical(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(123, -45));
  int w = 7, h = 9;
  fresh.LengthToLogical(w, h);
  EXPECT_EQ(QPoint(w, h), QPoint(7, 9));
  EXPECT_FALSE(fresh.HasMapping());
}

TEST_F(RecordedCanvasTest, PenWidthsGrowWithThePenFactorAndStylesMapToQt)
{
  struct Case {
    double Factor, Offset;
    int Width, Expected;
  };
  const Case cases[] = {{0, 0, 0, 1},   {0, 0, 3, 3},    {600, 0, 1, 10}, {200, 0, 3, 10},
                        {600, 0, 0, 1}, {600, 30, 1, 10}, {600, 90, 1, 12}, {200, 0, -4, 1}};
  for (const Case& c : cases) {
    Rec_->PenScaleFactor = c.Factor;
    Rec_->PenScaleOffset = c.Offset;
    Rec_->SetPen(0, c.Width);
    EXPECT_EQ(RecCanvas_->Pen().Width, c.Expected) << c.Factor << " " << c.Offset << " " << c.Width;
  }
  Rec_->PenScaleFactor = 0;
  Rec_->PenScaleOffset = 0;
  const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
  for (int s = 0; s < 5; ++s) {
    Rec_->SetPen(s, 1);
    Rec_->Line(100, 100 * s, 200, 100 * s);
  }
  ASSERT_EQ(Lines().size(), 5u);
  for (int s = 0; s < 5; ++s) EXPECT_EQ(Lines()[static_cast<size_t>(s)].Pen.style(), styles[s]) << s;
}

TEST_F(ChartCanvasTest, PenOfWidthZeroDrawsOnePixel)
{
  My_->SetPen(0, 0);
  My_->SetColor(0);
  My_->Line(1000, 2400, 3000, 2400);
  const QImage image = Snapshot();
  int thick = 0;
  for (int y = 240; y < 256; ++y) thick += image.pixel(200, y) != qRgb(255, 255, 255);
  EXPECT_EQ(thick, 1);
}

TEST_F(ChartCanvasTest, ArcsRunCounterClockwiseAndAFullTurnIsAnOutline)
{
  const QPoint centre(248, 248);
  struct Case {
    double A1, A2;
    std::vector<double> Drawn, Empty;
  };
  const Case cases[] = {
      {-10, 350, {0, 45, 90, 135, 180, 225, 270, 315}, {}},
      {0, 360, {0, 45, 90, 135, 180, 225, 270, 315}, {}},
      // From the ray to the right up over the top and round to the ray
      // downward: the lower right quarter stays empty.
      {0, 90, {135, 180, 225, 270, 315}, {20, 45, 70}},
      {-90, 0, {90, 135, 180, 225}, {300, 315, 330}},
      // Far below zero: whole turns up in one step, not one by one.
      {-360010, -359650, {0, 45, 90, 135, 180, 225, 270, 315}, {}},
  };
  for (const Case& c : cases) {
    Image_.fill(Qt::white);
    Canvas_->SetBrush({MakeColorValue(255, 0, 0), TBrushStyle::Solid});
    My_->SetPen(0, 1);
    My_->SetColor(0);
    My_->Arc(2400, 2400, 1000, 1000, c.A1, c.A2);
    const QImage image = Snapshot();
    for (double a : c.Drawn) EXPECT_TRUE(InkNear(image, Polar(centre, 100, a))) << c.A1 << "," << c.A2 << " at " << a;
    for (double a : c.Empty) EXPECT_FALSE(InkNear(image, Polar(centre, 100, a))) << c.A1 << "," << c.A2 << " at " << a;
    // Never filled, even with a solid brush, and the brush stays as it was.
    EXPECT_EQ(InkPixels(image.copy(QRect(198, 198, 100, 100))).size(), 0u) << c.A1;
    EXPECT_EQ(Canvas_->Brush().Style, TBrushStyle::Solid);
  }
}

TEST_F(ChartCanvasTest, GlyphsFillTheirBoxAtTheirAngleInTheirSignColour)
{
  DistinctSignColours();
  MarkupDrawFlags = kDrawSignColours;
  My_->SetSymbolSize(50, 50);  // a box of 240 units, 24 pixels
  const double centre = 248;
  for (int sign = 1; sign <= 12; ++sign)
    for (double angle : {0.0, 45.0, 90.0}) {
      SCOPED_TRACE(::testing::Message() << "sign " << sign << " at " << angle);
      Image_.fill(Qt::white);
      My_->SetColor(0);
      My_->DrawGlyph(sign, gkSign, 2400, 2400, angle, nullptr);
      const std::vector<QPoint> ink = InkPixels(Snapshot());
      ASSERT_GT(ink.size(), 20u);
      const double c = std::cos(angle * kPi / 180), s = std::sin(angle * kPi / 180);
      double minU = 1e9, maxU = -1e9, minV = 1e9, maxV = -1e9;
      const QImage image = Snapshot();
      const QRgb colour = ColorValueToQColor(SignColour(sign)).rgb();
      int full = 0;
      for (const QPoint& p : ink) {
        EXPECT_TRUE(IsShadeOf(image.pixel(p), colour)) << p.x() << "," << p.y();
        full += image.pixel(p) == colour;
        // The pixel in the glyph's own frame, turned back by its angle.
        const double dx = p.x() + 0.5 - centre, dy = p.y() + 0.5 - centre;
        const double u = dx * c + dy * s, v = -dx * s + dy * c;
        minU = std::min(minU, u), maxU = std::max(maxU, u), minV = std::min(minV, v), maxV = std::max(maxV, v);
      }
      EXPECT_GT(full, 0);
      EXPECT_GE(minU, -13.5);
      EXPECT_LE(maxU, 13.5);
      EXPECT_GE(minV, -13.5);
      EXPECT_LE(maxV, 13.5);
      // Centred on the point: the ink reaches out alike on both sides.
      EXPECT_NEAR((minU + maxU) / 2, 0, 4);
      EXPECT_NEAR((minV + maxV) / 2, 0, 4);
      EXPECT_EQ(Canvas_->Pen().Colour, kPenColour);
      EXPECT_EQ(Canvas_->FontColour(), kPenColour);
      EXPECT_NE(GlyphRatios().Signs[static_cast<size_t>(sign)], 0);
    }
}

TEST_F(ChartCanvasTest, GlyphsKeepTheCurrentColourWithoutColourMode)
{
  DistinctSignColours();
  My_->SetSymbolSize(50, 50);
  const int32_t blue = MakeColorValue(0, 0, 255);
  struct Case {
    uint8_t Mode;
    int Kind, Code;
    int32_t Ink, After;
  };
  // Signs take their colour only with bit 2; the retrograde mark keeps the
  // colour it was drawn in afterwards.
  const Case cases[] = {{0, gkSign, 3, blue, kPenColour},
                        {kDrawPointColours, gkSign, 3, blue, kPenColour},
                        {kDrawSignColours, gkSign, 3, SignColour(3), kPenColour},
                        {kDrawSignColours, gkRetrograde, 1, blue, blue}};
  for (const Case& c : cases) {
    Image_.fill(Qt::white);
    MarkupDrawFlags = c.Mode;
    My_->SetColor(blue);
    My_->DrawGlyph(c.Code, c.Kind, 2400, 2400, 0, nullptr);
    const QImage image = Snapshot();
    const std::vector<QPoint> ink = InkPixels(image);
    ASSERT_FALSE(ink.empty()) << int(c.Mode) << " " << c.Kind;
    const QRgb colour = ColorValueToQColor(c.Ink).rgb();
    EXPECT_TRUE(std::all_of(ink.begin(), ink.end(), [&](QPoint p) { return IsShadeOf(image.pixel(p), colour); }))
        << int(c.Mode) << " " << c.Kind;
    EXPECT_EQ(Canvas_->Pen().Colour, c.After) << int(c.Mode) << " " << c.Kind;
  }
}

TEST_F(ChartCanvasTest, GlyphsKeepTheirShapeWhateverTheirFontsTextCell)
{
  // The Sun and the ascendant come from fonts whose text cells are far
  // taller than their glyphs; in a square box a round glyph stays round
  // and fills most of the box's height.
  My_->SetSymbolSize(100, 100);  // 48 pixels
  for (int point : {1, 12, 13}) {
    Image_.fill(Qt::white);
    My_->SetColor(0);
    My_->DrawGlyph(point, gkPoint, 2400, 2400, 0, nullptr);
    const std::vector<QPoint> ink = InkPixels(Snapshot());
    ASSERT_FALSE(ink.empty()) << point;
    QRect box(ink.front(), ink.front());
    for (const QPoint& p : ink) box |= QRect(p, p);
    EXPECT_NEAR(static_cast<double>(box.width()) / box.height(), 1.0, 0.15) << point;
    EXPECT_GE(box.height(), 30) << point;
    EXPECT_LE(box.height(), 49) << point;
    EXPECT_NEAR(box.center().x(), 248, 2) << point;
    EXPECT_NEAR(box.center().y(), 248, 2) << point;
  }
}

TEST_F(ChartCanvasTest, FirstGlyphOfASignMeasuresItsRatioOnce)
{
  My_->SetSymbolSize(50, 0);  // proportional: the ratio sets the width
  EXPECT_EQ(GlyphRatios().Signs[7], 0);
  My_->DrawGlyph(7, gkSign, 2400, 2400, 0, nullptr);
  const double ratio = GlyphRatios().Signs[7];
  EXPECT_GT(ratio, 0);
  GlyphRatios().Signs[7] = ratio * 2;  // a later glyph takes the cache as it stands
  My_->DrawGlyph(7, gkSign, 2400, 2400, 0, nullptr);
  EXPECT_EQ(GlyphRatios().Signs[7], ratio * 2);
  EXPECT_EQ(GlyphRatios().Signs[8], 0);
}

TEST_F(RecordedCanvasTest, MarkupTextsDrawRunByRun)
{
  const int32_t c1 = MakeColorValue(0, 0, 200), c2 = MakeColorValue(200, 0, 0);
  const QColor q1 = ColorValueToQColor(c1), q2 = ColorValueToQColor(c2);
  struct Case {
    std::string Text;
    std::vector<QString> Runs;
    std::vector<QColor> Colours;
  };
  const std::vector<Case> cases = {
      {std::string("\x18\x05", 2), {GlyphOf(gkSign, 5)}, {q1}},
      {"Ab\x16x", {"Ab"}, {q1}},
      {"Ab\x17", {"Ab"}, {q1}},
      {"A\x15LB\x15lC", {"A", "B", "C"}, {q1, q1, q1}},
      {"A@B@C", {"A", "B", "C"}, {q1, q2, q1}},
      {"X\x13Y~Z", {"XYZ"}, {q1}},
      {"\x15Xq", {"Xq"}, {q1}},
      {"A\x1a\x01" "B", {"A", GlyphOf(gkPoint, 1), "B"}, {q1, q1, q1}},
      {"M\x19\x01", {"M", GlyphOf(gkAspect, 1)}, {q1, q1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Text));
    Device_.Engine.Calls.clear();
    Rec_->OutTextXYC_(1000, 2000, c1, c2, c.Text);
    const std::vector<TChartCall> texts = Texts();
    ASSERT_EQ(texts.size(), c.Runs.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].Text, c.Runs[i]) << i;
      EXPECT_EQ(texts[i].Pen.color(), c.Colours[i]) << i;
      if (i > 0) {
        EXPECT_GT(texts[i].A.x(), texts[i - 1].A.x()) << i;
      }
    }
    EXPECT_EQ(RecCanvas_->FontColour(), c1);
  }
  // The lowered run sits a third of the height of "A" lower.
  Device_.Engine.Calls.clear();
  Rec_->OutTextXYC_(1000, 2000, c1, c2, "A\x15LB");
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1].A.y() - Texts()[0].A.y(), RecCanvas_->TextHeight("A") / 3);
}

TEST_F(RecordedCanvasTest, LinesWithGapsLeaveOneOpeningFromTheFirstGapToTheLast)
{
  struct Case {
    const char* What;
    std::vector<QPoint> Gaps;
    std::vector<std::pair<int, int>> Pieces;  // x from, x to, on y = 2000
  };
  const Case cases[] = {
      {"no gap point", {}, {{1000, 3000}}},
      {"a gap off the line", {{2000, 2300}, {500, 2000}}, {{1000, 3000}}},
      {"a gap over the start", {{1000, 2050}}, {{1086, 3000}}},
      {"a gap over the end", {{3000, 2000}}, {{1000, 2900}}},
      {"two gaps", {{1500, 2000}, {2500, 2000}}, {{1000, 1400}, {2600, 3000}}},
      {"two gaps given backwards", {{2500, 2000}, {1500, 2000}}, {{1000, 1400}, {2600, 3000}}},
      {"gaps over both ends", {{1000, 2000}, {3000, 2000}}, {}},
  };
  Rec_->GapRadius = 100;
  for (const Case& c : cases) {
    Device_.Engine.Calls.clear();
    Rec_->ClearGapPoints();
    for (const QPoint& p : c.Gaps) Rec_->AddGapPoint(p.x(), p.y());
    Rec_->LineWithGaps(1000, 2000, 3000, 2000);
    const std::vector<TChartCall> lines = Lines();
    ASSERT_EQ(lines.size(), c.Pieces.size()) << c.What;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].A.toPoint(), QPoint(c.Pieces[i].first, 2000)) << c.What;
      EXPECT_EQ(lines[i].B.toPoint(), QPoint(c.Pieces[i].second, 2000)) << c.What;
    }
  }
}

TEST_F(RecordedCanvasTest, MarkLinesThickenTheMiddleOfALine)
{
  struct Case {
    double Factor;
    int Width;
    QPoint From, To;
    int Inset;  // device units of the thick part from each end; -1 none
    int ThickWidth;
  };
  // v = 3 widths on screen, 5 on paper; the thick part keeps 2.5 v from each
  // end, or v / 2 on a line shorter than 5 v.
  const Case cases[] = {{0, 2, {1000, 1000}, {2000, 1000}, 15, 6},
                        {0, 2, {1000, 1000}, {1020, 1000}, 3, 6},
                        {600, 1, {1000, 1000}, {2000, 1000}, 125, 30},
                        {0, 2, {1000, 1000}, {1000, 1000}, -1, 0}};
  for (const Case& c : cases) {
    Device_.Engine.Calls.clear();
    Rec_->PenScaleFactor = c.Factor;
    Rec_->SetPen(0, c.Width);
    const int width = RecCanvas_->Pen().Width;
    Rec_->SetMarkLines(true);
    Rec_->Line(c.From.x(), c.From.y(), c.To.x(), c.To.y());
    const std::vector<TChartCall> lines = Lines();
    ASSERT_EQ(lines.size(), c.Inset < 0 ? 1u : 2u) << c.Factor << " " << c.To.x();
    EXPECT_EQ(lines[0].Pen.width(), width);
    if (c.Inset >= 0) {
      EXPECT_EQ(lines[1].A.toPoint(), c.From + QPoint(c.Inset, 0));
      EXPECT_EQ(lines[1].B.toPoint(), c.To - QPoint(c.Inset, 0));
      EXPECT_EQ(lines[1].Pen.width(), c.ThickWidth);
    }
    EXPECT_EQ(RecCanvas_->Pen().Width, width);
  }
  // SetPen ends mark-lines.
  Device_.Engine.Calls.clear();
  Rec_->SetPen(0, 1);
  Rec_->Line(1000, 1000, 2000, 1000);
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(RecordedCanvasTest, ShapesKeepThePenAndCloseTheirOutlines)
{
  Rec_->SetPen(2, 3);
  Rec_->FillEllipse(2400, 2400, 100, 50);
  const std::vector<TChartCall> ellipses = Device_.Engine.Of(TChartCall::EllipseCall);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0].Pen.style(), Qt::NoPen);
  EXPECT_EQ(ellipses[0].Box.toRect(), QRect(2300, 2350, 199, 99));
  EXPECT_EQ(RecCanvas_->Pen().Style, TPenStyle::Dot);
  EXPECT_EQ(RecCanvas_->Pen().Width, 3);

  Device_.Engine.Calls.clear();
  Rec_->FrameRect(100, 200, 300, 400);
  const std::vector<TChartCall> outline = Device_.Engine.Of(TChartCall::PolygonCall);
  ASSERT_EQ(outline.size(), 1u);
  const QPolygonF p = outline[0].Shape.toFillPolygon();
  ASSERT_GE(p.size(), 5);
  EXPECT_EQ(p.first(), QPointF(100, 200));
  EXPECT_TRUE(p.contains(QPointF(300, 200)) && p.contains(QPointF(300, 400)) && p.contains(QPointF(100, 400)));
}

TEST_F(ChartCanvasTest, ChartFontsKeepTheirShareOfTheChart)
{
  // Size 10 is 100 logical units (at 96 dpi): 10 points on a 480-pixel
  // chart, 100 points where the chart is 4800 pixels wide.
  My_->SetFont("Arial", 10);
  EXPECT_EQ(Canvas_->FontHeight(), -13);
  EXPECT_EQ(Canvas_->FontName(), "Arial");
  My_->SetMapping(0, 0, 4800, 4800, 0, 0, 4800, 4800);
  My_->SetFont("Arial", 10);
  EXPECT_EQ(Canvas_->FontHeight(), -133);
}

TEST_F(RecordedCanvasTest, FormulaPointsShowingAFractionDrawTwoGlyphsAndABar)
{
  Display().Display.Formulas[0] = "SO/MO";
  Display().Display.Formulas[1] = "SO+MO";
  int asked = 0;
  Rec_->SetSymbolSize(50, 50);
  // Until the formula language is there, a formula point is one glyph.
  Rec_->DrawSymbol(71, gkPoint, 2400, 2400, 0, nullptr);
  EXPECT_EQ(Texts().size(), 1u);
  SetFormulaDisplayHook([&](const std::string& formula) {
    ++asked;
    return formula == "SO/MO" ? std::string("\x1a\x01/\x1a\x02") : std::string("\x1a\x01+\x1a\x02");
  });
  Device_.Engine.Calls.clear();
  Rec_->DrawSymbol(71, gkPoint, 2400, 2400, 0, nullptr);
  const std::vector<TChartCall> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Text, GlyphOf(gkPoint, 1));
  EXPECT_EQ(texts[1].Text, GlyphOf(gkPoint, 2));
  // The numerator above left of the point, the denominator below right,
  // and the bar rising from lower left to upper right between them.
  ASSERT_EQ(Lines().size(), 1u);
  const TChartCall bar = Lines()[0];
  EXPECT_EQ(bar.Pen.width(), 2);
  EXPECT_LT(bar.A.x(), 2400);
  EXPECT_GT(bar.A.y(), 2400);
  EXPECT_GT(bar.B.x(), 2400);
  EXPECT_LT(bar.B.y(), 2400);
  EXPECT_LT(texts[0].A.x(), texts[1].A.x());
  EXPECT_LT(texts[0].A.y(), texts[1].A.y());
  EXPECT_EQ(Rec_->SymbolHeight(), 50);
  EXPECT_EQ(RecCanvas_->Pen().Width, 1);
  EXPECT_EQ(asked, 1);
  // A formula without "/" is not asked; one whose form is no fraction is one glyph.
  Device_.Engine.Calls.clear();
  Rec_->DrawSymbol(72, gkPoint, 2400, 2400, 0, nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Texts().size(), 1u);
  Display().Display.Formulas[1] = "SO/ MO + 1";
  Device_.Engine.Calls.clear();
  Rec_->DrawSymbol(72, gkPoint, 2400, 2400, 0, nullptr);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(RecordedCanvasTest, FormulaPointsTakeTheirFractionFromTheFormulaLanguage)
{
  Display().Display.Formulas[0] = "SO/MA";
  Display().Display.Formulas[1] = "SO/ MO + 1";
  Rec_->SetSymbolSize(50, 50);
  SetFormulaDisplayHook(FormelDisplayMarkup);
  Rec_->DrawSymbol(71, gkPoint, 2400, 2400, 0, nullptr);
  const std::vector<TChartCall> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Text, GlyphOf(gkPoint, 1));
  EXPECT_EQ(texts[1].Text, GlyphOf(gkPoint, 5));
  EXPECT_EQ(Lines().size(), 1u);
  Device_.Engine.Calls.clear();
  Rec_->DrawSymbol(72, gkPoint, 2400, 2400, 0, nullptr);
  EXPECT_EQ(Texts().size(), 1u);
}
