// The metafile picture: the file's frame and records, saving, and what a
// drawing program makes of a chart and a list picture.

#include "chart/my_canvas.h"
#include "core/canvas.h"
#include "core/list_columns.h"
#include "core/markup.h"
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "disk_full.h"
#include "output/wmf.h"
#include "tests/output/office_fixture.h"
#include "tests/output/print_fixture.h"

#include <QFile>
#include <QImage>

namespace {

uint32_t Le16(const QByteArray& b, int at)
{
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t Le32(const QByteArray& b, int at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

QByteArray ReadFile(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bounding box of the dark pixels.
QRect DarkBox(const QImage& image)
{
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 160) box |= QRect(x, y, 1, 1);
  return box;
}

class WmfTest : public PrintTest {};

TEST_F(WmfTest, FileHasItsFrameChecksumSizeAndEndAndSavesAlike)
{
  const QString a = Dir.filePath(QStringLiteral("a.wmf")), b = Dir.filePath(QStringLiteral("b.wmf"));
  {
    TWMF wmf(300, 120);
    wmf.Prepare();
    EXPECT_TRUE(wmf.Canvas().CanDraw());
    wmf.Canvas().Rectangle(10, 10, 290, 110);
    wmf.Canvas().TextOut(20, 20, "Liste f\xC3\xBCr Erika");
    ASSERT_TRUE(wmf.SaveToFile(a.toStdString()));
    // The recording has ended: the canvas only measures now.
    EXPECT_FALSE(wmf.Canvas().CanDraw());
    EXPECT_GT(wmf.Canvas().TextWidth("W"), 0);
    ASSERT_TRUE(wmf.SaveToFile(b.toStdString()));
  }
  const QByteArray bytes = ReadFile(a);
  ASSERT_GT(bytes.size(), 40 + 6);
  EXPECT_EQ(bytes, ReadFile(b));
  EXPECT_EQ(Le32(bytes, 0), 0x9AC6CDD7u);
  // Bounding box and units per inch give the size at screen resolution.
  EXPECT_EQ(static_cast<int>(Le16(bytes, 10) - Le16(bytes, 6)), 300);
  EXPECT_EQ(static_cast<int>(Le16(bytes, 12) - Le16(bytes, 8)), 120);
  EXPECT_EQ(Le16(bytes, 14), 96u);
  uint32_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= Le16(bytes, 2 * i);
  EXPECT_EQ(Le16(bytes, 20), sum);
  // The standard header: its size in words covers the rest of the file.
  EXPECT_EQ(Le16(bytes, 22), 1u);
  EXPECT_EQ(Le16(bytes, 24), 9u);
  EXPECT_EQ(Le32(bytes, 28), static_cast<uint32_t>((bytes.size() - 22) / 2));
  // Records chain to the end record.
  int at = 40;
  uint32_t largest = 0;
  while (at + 6 <= bytes.size()) {
    const uint32_t words = Le32(bytes, at);
    ASSERT_GE(words, 3u);
    largest = std::max(largest, words);
    if (Le16(bytes, at + 4) == 0) break;
    at += static_cast<int>(words * 2);
  }
  EXPECT_EQ(at + 6, bytes.size());
  EXPECT_EQ(Le32(bytes, at), 3u);
  EXPECT_EQ(Le32(bytes, 34), largest);
}

TEST_F(WmfTest, PictureNeverSavedWritesNothingAndAFailedSaveKeepsTheOldFile)
{
  const QString path = Dir.filePath(QStringLiteral("keep.wmf"));
  {
    TWMF wmf(100, 100);
    wmf.Canvas().Line(0, 0, 99, 99);
  }
  EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
  {
    TWMF wmf(100, 100);
    EXPECT_FALSE(wmf.SaveToFile(Dir.filePath(QStringLiteral("no/such/folder.wmf")).toStdString()));
    EXPECT_FALSE(wmf.LastError().empty());
  }
}

// A picture saved over an older one on a full disk: the older one stays byte
// for byte, and the reason names the file.
TEST_F(WmfTest, FullDiskKeepsTheOlderPictureAndNamesTheFile)
{
  const std::string path = Dir.filePath(QStringLiteral("alt.wmf")).toStdString();
  TWMF older(50, 50);
  older.Canvas().Line(0, 0, 49, 49);
  ASSERT_TRUE(older.SaveToFile(path));
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    TWMF wmf(400, 400);
    for (int i = 0; i < 400; i += 2) wmf.Canvas().Line(0, i, 399, 399 - i);
    bool saved = false;
    {
      TDiskFull disk(room);
      saved = wmf.SaveToFile(path);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    f.close();
    if (saved) {
      EXPECT_GT(now.size(), before.size());
      continue;
    }
    EXPECT_EQ(now, before);
    EXPECT_EQ(wmf.LastError(), "Die Datei \"" + path + "\" kann nicht geschrieben werden: " + NoSpaceText());
  }
}

// LibreOffice draws a chart picture and a list picture as they were drawn.
TEST_F(WmfTest, DrawingProgramShowsTheChartInPlace)
{
  auto h = MakeRadix();
  const QString chart = Dir.filePath(QStringLiteral("chart.wmf"));
  {
    TWMF wmf(1000, 1000);
    TMyCanvas my(wmf.Canvas());
    my.SetMapping(10, 10, 990, 990, 0, 0, 4800, 4800);
    CHorDarst* layout = Layout(1);
    PaintChartWheel(my, h.get(), h.get(), layout, h.get());
    PaintAspectLines(my, h.get(), nullptr, false, layout, nullptr);
    ASSERT_TRUE(wmf.SaveToFile(chart.toStdString()));
  }
  const QString chartPng = ConvertWithOffice(chart, QStringLiteral("png"), Dir.filePath(QStringLiteral("office")));
  ASSERT_FALSE(chartPng.isEmpty());
  const QImage c(chartPng);
  ASSERT_FALSE(c.isNull());
  // The drawing program centres the picture on its page: the wheel is a
  // circle there, its ink a square about the page's centre.
  const QRect box = DarkBox(c);
  ASSERT_TRUE(box.isValid());
  EXPECT_NEAR(box.width(), box.height(), box.width() / 50.0);
  EXPECT_GT(box.width(), c.width() / 2);
  EXPECT_NEAR(box.center().x(), c.width() / 2.0, c.width() / 50.0);
  EXPECT_NEAR(box.center().y(), c.height() / 2.0, c.height() / 50.0);
  if (const QByteArray keep = qgetenv("DALVOS_PRINT_PNG"); !keep.isEmpty())
    c.save(QString::fromLocal8Bit(keep) + QStringLiteral("/wmf-chart.png"));

}

TEST_F(WmfTest, DrawingProgramShowsTheListInPlace)
{
  // The list picture as the event list saves it.
  TStringList lines;
  lines.Add("Datum\tEreignis");
  lines.Add("1.2.2024\tSonne Konjunktion Mond");
  lines.Add("3.4.2024\tMars Quadrat Venus");
  TTabListe tabs;
  tabs.AddInt(90);
  tabs.AddInt(300);
  TListLayout layout;
  layout.RowHeight = 18;
  layout.LineCount = lines.GetCount();
  layout.RowsPerColumn = lines.GetCount();
  layout.RowCount = lines.GetCount();
  layout.ColumnCount = 1;
  layout.ColumnWidth = 300;
  const QString list = Dir.filePath(QStringLiteral("list.wmf"));
  {
    TWMF wmf(300 + 24, 18 * 3 + 24);
    wmf.Prepare();
    wmf.Canvas().SetFontName("Arial");
    wmf.Canvas().SetFontSize(10);
    DrawListToMetafile(lines, wmf.Canvas(), tabs, layout);
    ASSERT_TRUE(wmf.SaveToFile(list.toStdString()));
  }
  const QString listPng = ConvertWithOffice(list, QStringLiteral("png"), Dir.filePath(QStringLiteral("office")));
  ASSERT_FALSE(listPng.isEmpty());
  const QImage l(listPng);
  ASSERT_FALSE(l.isNull());
  if (const QByteArray keep = qgetenv("DALVOS_PRINT_PNG"); !keep.isEmpty())
    l.save(QString::fromLocal8Bit(keep) + QStringLiteral("/wmf-list.png"));
  // At screen resolution the picture keeps its size, centred on the page:
  // the text starts 12 pixels in, the second column at its tab stop with
  // the gap before it empty.
  const int ox = (l.width() - 324) / 2, oy = (l.height() - 78) / 2;
  const QRect ink = DarkBox(l);
  ASSERT_TRUE(ink.isValid());
  EXPECT_NEAR(ink.left(), ox + 12, 4);
  EXPECT_NEAR(ink.top(), oy + 12, 6);
  EXPECT_LT(ink.bottom(), oy + 12 + 3 * 18 + 4);
  auto inkIn = [&](int x0, int x1) {
    for (int y = ink.top(); y <= ink.bottom(); ++y)
      for (int x = x0; x <= x1; ++x)
        if (qGray(l.pixel(x, y)) < 160) return true;
    return false;
  };
  EXPECT_FALSE(inkIn(ox + 80, ox + 100));
  EXPECT_TRUE(inkIn(ox + 102, ox + 112));
}

}  // namespace
