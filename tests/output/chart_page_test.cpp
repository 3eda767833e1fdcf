#include "output/chart_page.h"
#include "tests/output/print_fixture.h"

#include <cmath>

namespace {

class ChartPageTest : public PrintTest {
protected:
  ChartPageTest()
  {
    TPrintServer::MainWidgetOverride() = &MainWidget;
    Person = MakeRadix();
    Person->SetNames("Anna", "Muster");
    Person->GetOrt().SetName("München");
    Person->GetTime().SetZoneName("MEZ");
  }
  ~ChartPageTest() override
  {
    TPrintServer::MainWidgetOverride() = nullptr;
    Person.reset();
    Partner.reset();
  }

  // Prints the pages and keeps the job's last frame.
  void PrintPages(int pages, bool pair = false, bool separate = false)
  {
    TPrintServer job;
    if (pair) job.SetHoroscopes(Person.get(), Partner.get());
    else job.SetHoroscopes(Person.get(), nullptr);
    ASSERT_TRUE(job.BeginJob());
    for (int p = 0; p < pages; ++p) {
      if (p > 0) job.StartPage();
      if (pair) job.PrintDoubleChartPage(separate);
      else job.PrintChartPage();
    }
    Frame = job.Frame;
    JobText = job.JobText();
  }

  // Device pixels of the printer canvas to pixels of a picture at dpi.
  static int ToPicture(int px, int dpi) { return static_cast<int>(std::lround((px + 4 / 25.4 * 600) * dpi / 600.0)); }
  static double ToPoints(int px) { return px * 72.0 / 600 + 4 / 25.4 * 72; }

  QWidget MainWidget;
  std::unique_ptr<THorBasis> Person, Partner;
  PageFrame Frame;
  std::string JobText;
};

TEST_F(ChartPageTest, BareChartPageHoldsTheBorderAndTheLargestWheelCentredVertically)
{
  Page().Frame = 1;
  PrintPages(1);
  EXPECT_EQ(JobText, "Horoskop \"Anna Muster\"");
  const int dpi = 100;
  const QImage page = Picture(1, dpi, QStringLiteral("chart-bare.png"));
  ASSERT_FALSE(page.isNull());
  const int midY = page.height() / 2;
  int border = -1;
  for (int x = 0; x < page.width() && border < 0; ++x)
    if (Inked(page, x, midY)) border = x;
  EXPECT_NEAR(border, 2.5 / 2.54 * dpi, 1.0);
  // The wheel: first ink inside the border from above and below, in the
  // middle column of the frame.
  const int x = ToPicture((Frame.Left + Frame.Right) / 2, dpi);
  const int top = ToPicture(Frame.Top, dpi) + 3;
  const int bottom = ToPicture(Frame.Bottom, dpi) - 3;
  int wheelTop = -1, wheelBottom = -1;
  for (int y = top; y < bottom && wheelTop < 0; ++y)
    if (Inked(page, x, y)) wheelTop = y;
  for (int y = bottom; y > top && wheelBottom < 0; --y)
    if (Inked(page, x, y)) wheelBottom = y;
  ASSERT_GT(wheelTop, 0);
  const double side = (Frame.Right - Frame.Left) * dpi / 600.0;
  EXPECT_NEAR(wheelBottom - wheelTop, side, side * 0.05);
  EXPECT_NEAR((wheelTop + wheelBottom) / 2.0, (top + bottom) / 2.0, 2.5);
}

TEST_F(ChartPageTest, TitleBoxAndHeaderShowNameDatePlaceWhereTheyBelong)
{
  Page().HeaderBox = true;
  Page().Header = "<NAME><TAB><ORT><TAB><DATUM> <ZEIT:1>";
  PrintPages(1);
  QString text = Text();
  EXPECT_TRUE(text.contains(QStringLiteral("Anna Muster"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("24.4.1950 19:01 MEZ"))) << text.toStdString();
  const std::vector<TPdfWord> words = Words();
  // The header line: name at the left, place centred, time at the right margin.
  const int left = 2.5 / 2.54 * 600 - 4 / 25.4 * 600;
  const int right = (21 - 2.5) / 2.54 * 600 - 4 / 25.4 * 600;
  std::vector<TPdfWord> header;
  for (const TPdfWord& w : words)
    if (w.YMin < 1.5 / 2.54 * 72) header.push_back(w);
  ASSERT_GE(header.size(), 3u);
  std::sort(header.begin(), header.end(), [](const TPdfWord& a, const TPdfWord& b) { return a.XMin < b.XMin; });
  EXPECT_EQ(header.front().Text, QStringLiteral("Anna"));
  EXPECT_NEAR(header.front().XMin, ToPoints(left), 1.5);
  EXPECT_NEAR(header.back().XMax, ToPoints(right), 1.5);
  const auto place = std::find_if(header.begin(), header.end(), [](const TPdfWord& w) { return w.Text == QStringLiteral("München"); });
  ASSERT_NE(place, header.end());
  EXPECT_NEAR((place->XMin + place->XMax) / 2, (ToPoints(left) + ToPoints(right)) / 2, 1.5);
  Picture(1, 100, QStringLiteral("chart-title.png"));
}

TEST_F(ChartPageTest, HalfPagesShareASheetEachWithItsOwnFooterAndSmallerTexts)
{
  Page().HeaderBox = true;
  Page().Footer = "<TAB><TAB>Seite <SEITE>";
  Page().Header = "Kopfzeile";
  PrintPages(1);
  const auto fullName = Find(Words(), QStringLiteral("Anna"));
  ASSERT_FALSE(fullName.empty());
  const double fullHeight = fullName.front().YMax - fullName.front().YMin;

  Page().Orientation = 3;
  PrintPages(2);
  EXPECT_EQ(PageCount(), 1);
  const std::vector<TPdfWord> words = Words();
  const auto seite = Find(words, QStringLiteral("Seite"));
  ASSERT_EQ(seite.size(), 2u);
  const double middle = 29.7 / 2.54 * 72 / 2;
  EXPECT_LT(seite[0].XMax, middle);
  EXPECT_GT(seite[1].XMin, middle);
  const auto heads = Find(words, QStringLiteral("Kopfzeile"));
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_LT(heads[0].XMax, middle);
  EXPECT_GT(heads[1].XMin, middle);
  EXPECT_EQ(Find(words, QStringLiteral("1")).size() + Find(words, QStringLiteral("2")).size() >= 2, true);
  const auto halfName = Find(words, QStringLiteral("Anna"));
  ASSERT_GE(halfName.size(), 2u);
  EXPECT_LT(halfName[0].XMax, middle);
  EXPECT_GT(halfName[1].XMin, middle);
  EXPECT_NEAR((halfName[0].YMax - halfName[0].YMin) / fullHeight, 0.7071, 0.06);
  Picture(1, 60, QStringLiteral("chart-halves.png"));
}

TEST_F(ChartPageTest, SeparateDoublePageSetsTheFirstTopLeftAndTheSecondBottomRight)
{
  Partner = MakeRadix(2440000.5, 13.4, 52.5);
  Partner->SetNames("Bert", "Beispiel");
  PrintPages(1, true, true);
  EXPECT_EQ(JobText, "Doppel-Horoskop Anna Muster-Bert Beispiel");
  const int dpi = 50;
  const QImage page = Picture(1, dpi, QStringLiteral("chart-pair.png"));
  ASSERT_FALSE(page.isNull());
  const int l = ToPicture(Frame.Left, dpi) + 2;
  const int r = ToPicture(Frame.Right, dpi) - 2;
  const int cy = ToPicture(Frame.ChartCentreY, dpi);
  const int half = (r - l) / 2;
  const int cx = (l + r) / 2;
  auto ink = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Inked(page, x, y);
    return n;
  };
  const int topLeft = ink(l, cy - half, cx - half / 4, cy - half / 4);
  const int bottomRight = ink(cx + half / 4, cy + half / 4, r, cy + half);
  const int topRight = ink(cx + half / 4, cy - half, r, cy - half / 4);
  const int bottomLeft = ink(l, cy + half / 4, cx - half / 4, cy + half);
  EXPECT_GT(topLeft, 10 * (topRight + 1));
  EXPECT_GT(bottomRight, 10 * (bottomLeft + 1));
}

TEST_F(ChartPageTest, CombinedDoublePageHasBothTitleBoxesAndOneWheel)
{
  Partner = MakeRadix(2440000.5, 13.4, 52.5);
  Partner->SetNames("Bert", "Beispiel");
  Page().HeaderBox = true;
  Page().PositionBox = 2;
  PrintPages(1, true, false);
  const std::vector<TPdfWord> words = Words();
  const auto anna = Find(words, QStringLiteral("Anna"));
  const auto bert = Find(words, QStringLiteral("Bert"));
  ASSERT_FALSE(anna.empty());
  ASSERT_FALSE(bert.empty());
  // B's title box stands below A's, the trademark below B's.
  EXPECT_LT(anna.front().YMin, bert.front().YMin);
  const auto mark = Find(words, QStringLiteral("DALVOS"));
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_GT(mark.front().YMin, bert.front().YMax);
  // The wheel fills the square about the centre: ink left and right of it.
  const int dpi = 50;
  const QImage page = Picture(1, dpi, QStringLiteral("chart-pair-combined.png"));
  const int cy = ToPicture(Frame.ChartCentreY, dpi);
  const int l = ToPicture(Frame.Left, dpi);
  const int r = ToPicture(Frame.Right, dpi);
  int inkLeft = 0, inkRight = 0;
  for (int x = l + 3; x < (l + r) / 2 - 20; ++x) inkLeft += Inked(page, x, cy);
  for (int x = (l + r) / 2 + 20; x < r - 3; ++x) inkRight += Inked(page, x, cy);
  EXPECT_GT(inkLeft, 0);
  EXPECT_GT(inkRight, 0);
}

TEST_F(ChartPageTest, WithoutBirthTimeNoDateAndTheColumnSettingStays)
{
  Person->SetTimeKnown(false);
  Page().HeaderBox = true;
  const uint16_t columns = 8 | 32 | 256 | 128;
  for (int box : {1, 2}) {
    SCOPED_TRACE(box);
    Display().Display.Columns = columns;
    Page().PositionBox = static_cast<uint8_t>(box);
    PrintPages(1);
    const QString text = Text();
    EXPECT_FALSE(text.contains(QStringLiteral("1950"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Declin.")));
    EXPECT_EQ(Display().Display.Columns, columns);
  }
  // With the time known the declination column comes back.
  Person->SetTimeKnown(true);
  PrintPages(1);
  EXPECT_TRUE(Text().contains(QStringLiteral("Declin.")));
  EXPECT_EQ(Display().Display.Columns, columns);
}

TEST_F(ChartPageTest, FullChartPageWithStaircaseAndPositions)
{
  Page().HeaderBox = true;
  Page().TextLine = true;
  Page().PositionBox = 1;
  Page().Frame = 2;
  Person->SetNotiz("Geburt nach Angabe der Mutter");
  PrintPages(1);
  const QString text = Text();
  EXPECT_TRUE(text.contains(QStringLiteral("Geburt nach Angabe der Mutter")));
  EXPECT_TRUE(text.contains(QStringLiteral("DALVOS")));
  const QImage page = Picture(1, 100, QStringLiteral("chart-full.png"));
  ASSERT_FALSE(page.isNull());

  // Positions from mean orbital elements (and the low-precision solar
  // theory) for 24.4.1950 19:01 TT: Sun 34.02, Mercury 53.92, Venus 348.22,
  // Mars 172.50, Jupiter 331.65, Saturn 162.95, Uranus 91.86, Neptune
  // 195.49, Pluto 135.77 degrees.
  const QString positions[] = {QStringLiteral("4°01'♉"), QStringLiteral(":18°13'♓"), QStringLiteral("1°51'♋"),
                               QStringLiteral(":12°57'♍")};
  // The staircase: row symbols at the left, the aspect of rows and columns
  // of the points in their order (Sun 0, Moon 1, Mercury 2, ...) in the cell
  // whose centre lies (column + 1) cells right of the row symbols.
  // Mars - Mercury 118.6 and Uranus - Jupiter 120.2 are trines, Neptune -
  // Pluto 59.7 a sextile.
  std::vector<TPdfWord> words = Words();
  const auto rowSymbol = [&](const QString& symbol) {
    for (const TPdfWord& w : words)
      if (w.Text == symbol && w.XMin < 100 && w.YMin > Frame.ChartCentreY * 72.0 / 600) return w;
    return TPdfWord{};
  };
  struct TAspectCase {
    QString Row, Glyph;
    int Column;
  };
  const TAspectCase aspects[] = {{QStringLiteral("♂"), QStringLiteral("△"), 2},
                                 {QStringLiteral("♅"), QStringLiteral("△"), 5},
                                 {QStringLiteral("♇"), QStringLiteral("⚹"), 8}};
  std::vector<double> cells;
  for (const TAspectCase& a : aspects) {
    const TPdfWord row = rowSymbol(a.Row);
    ASSERT_FALSE(row.Text.isEmpty()) << a.Row.toStdString();
    const double middle = (row.YMin + row.YMax) / 2;
    const TPdfWord* glyph = nullptr;
    for (const TPdfWord& w : words)
      if (w.Text == a.Glyph && w.XMin > row.XMax && std::abs((w.YMin + w.YMax) / 2 - middle) < 4) glyph = &w;
    ASSERT_NE(glyph, nullptr) << "the aspect in the row of " << a.Row.toStdString();
    cells.push_back(((glyph->XMin + glyph->XMax) / 2 - (row.XMin + row.XMax) / 2) / (a.Column + 1));
  }
  EXPECT_GT(cells[0], 8.0) << "a cell is wider than a glyph";
  for (double cell : cells) EXPECT_NEAR(cell, cells[0], 1.0) << "each aspect in its own column";
  // The position box stands right of the staircase, each text beside its symbol.
  for (const QString& p : positions) {
    const auto found = Find(words, p);
    ASSERT_EQ(found.size(), 1u) << p.toStdString();
    EXPECT_GT(found[0].XMin, 400) << p.toStdString();
  }

  // The positions without the staircase: the box below the wheel, in
  // columns from the left margin, and no aspect glyphs.
  Page().PositionBox = 2;
  PrintPages(1);
  Picture(1, 100, QStringLiteral("chart-positions.png"));
  words = Words();
  EXPECT_TRUE(Find(words, QStringLiteral("△")).empty());
  EXPECT_TRUE(Find(words, QStringLiteral("⚹")).empty());
  const double wheelBottom = (Frame.ChartCentreY + (Frame.Right - Frame.Left) / 2) * 72.0 / 600;
  double left = 1e9;
  for (const QString& p : positions) {
    const auto found = Find(words, p);
    ASSERT_EQ(found.size(), 1u) << p.toStdString();
    EXPECT_GT(found[0].YMin, wheelBottom - 20) << p.toStdString();
    left = std::min(left, found[0].XMin);
  }
  EXPECT_LT(left, 200) << "the box starts at the left";
}

// A page of the mundane layout computes its staircase with the mundane
// aspects; the horoscope printed stays zodiacal for everything after: the
// positions beside the staircase and every later read of it.
TEST_F(ChartPageTest, MundaneStaircaseLeavesTheHoroscopeZodiacal)
{
  Page().PositionBox = 1;
  const double sun = Person->PlanetLongitude(1);
  Layout(7);
  PrintPages(1);
  EXPECT_EQ(Person->Mundane, 0);
  EXPECT_NEAR(Person->PlanetLongitude(1), sun, 1e-9);
  // The Sun at 4°01' Taurus and Venus at 18°13' Pisces (see above).
  const std::vector<TPdfWord> words = Words();
  for (const QString& p : {QStringLiteral("4°01'♉"), QStringLiteral(":18°13'♓")})
    EXPECT_EQ(Find(words, p).size(), 1u) << p.toStdString();
}

TEST(ChartPageParts, CornerTestMovesTheCentreUpUntilTheCornerIsOutside)
{
  PageFrame f;
  f.Left = 0;
  f.Top = 0;
  f.Right = 1000;
  f.Bottom = 1400;
  EXPECT_TRUE(CornerInChartCircle(500, 500, f));
  EXPECT_EQ(f.ChartCentreY, 0);
  EXPECT_FALSE(CornerInChartCircle(100, 1350, f));
  EXPECT_GT(f.ChartCentreY, 500);
  EXPECT_LE(f.ChartCentreY, 1000);
  // The circle about the new centre leaves the corner outside.
  EXPECT_GE(std::hypot(500 - 100, f.ChartCentreY - 1350), f.ChartCentreY - f.Top);
}

}  // namespace
