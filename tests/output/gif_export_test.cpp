// The chart pictures of the web pages: drawn from a chart window's
// horoscope, reduced to a colour table and written as one interlaced GIF
// image, read back here with giflib.
#include "output/gif_export.h"

#include "core/dialogs.h"
#include "core/exceptions.h"
#include "data/ui/chart_window.h"
#include "disk_full.h"
#include "tests/chart/chart_painter_fixture.h"

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gif_lib.h>

#include <array>
#include <memory>
#include <set>

namespace {

// A chart window as far as the picture needs one: its horoscopes.
class TPictureChart : public IChartWindow {
public:
  // Plain pointers, not owned here. An empty slot stays null, and whoever fills one must keep the
  // horoscope alive as long as the chart is used.
  std::array<THorBasis*, 3> Slots{};
  QMdiSubWindow* MdiWindow() override { return nullptr; }
  // The range is checked before the cast, because -1 as a size_t would become a huge index. Out of
  // range and an empty slot both give null.
  THorBasis* GetChartHoroscope(int n) override { return n >= 0 && n < 3 ? Slots[static_cast<size_t>(n)] : nullptr; }
  // The horoscope handed over is destroyed when the call ends, and Slots stays as it was.
  void SetChartHoroscope(int, std::unique_ptr<THorBasis>) override {}
  int HoroscopeCount() override { return 1; }
  void DrawChart() override {}
  bool HasRunningClock() override { return false; }
  void UpdateClockChart() override {}
  void LeaveFullScreen() override {}
};

// A GIF file as giflib reads it back.
struct TReadGif {
  int Width = 0, Height = 0, Images = 0;
  bool Interlaced = false;
  // Indexes holds one entry of this table per pixel. Both stay empty if the file holds no image.
  std::vector<QRgb> Colours;
  std::vector<uint8_t> Indexes;  // rows top to bottom
  // Row-major lookup: in a picture 250 wide, (3, 3) is index 3 * 250 + 3 = 753. The two at() calls
  // throw if the index or the table entry does not exist.
  QRgb Pixel(int x, int y) const { return Colours.at(Indexes.at(static_cast<size_t>(y * Width + x))); }
};

// The checks in here are EXPECT because an ASSERT needs a function returning void. A file that
// cannot be opened therefore fails the test and comes back with zero images.
TReadGif ReadGif(const std::string& fileName)
{
  TReadGif result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(fileName.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (!gif) return result;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  // This is the size of the GIF's screen, while Indexes is sized by the image itself. Pixel() is
  // right only if the two widths agree, so the tests also check these sizes or the number of
  // indexes.
  result.Width = gif->SWidth;
  result.Height = gif->SHeight;
  result.Images = gif->ImageCount;
  if (gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    result.Interlaced = image.ImageDesc.Interlace;
    // An image's own colour table goes before the file's common one. With neither, Colours stays
    // empty.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int i = 0; map && i < map->ColorCount; ++i)
      result.Colours.push_back(qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    // DGifSlurp puts the rows of an interlaced image in their places.
    result.Indexes.assign(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
  }
  // Closing frees the images and tables of giflib, so everything needed must have been copied into
  // the result by now.
  DGifCloseFile(gif, &error);
  return result;
}

// Each test gets a new fixture and so an empty directory of its own, which is removed with its
// pictures afterwards. Slot 0 only points to the radix of the base fixture.
class GifExportTest : public ChartPainterTest {
protected:
  GifExportTest()
  {
    Layout(1);
    Chart.Slots[0] = &Radix();
  }
  // A path without creating anything there. The dialog takes it without an extension, and the
  // tests then read the same name with ".gif".
  std::string Base(const char* name) const { return Dir.filePath(name).toStdString(); }

  QTemporaryDir Dir;
  TPictureChart Chart;
};

// Ink: pixels clearly darker than the background.
int Ink(const QImage& image, const QRect& area)
{
  // bottom() and right() of a QRect are the last row and column inside it, hence <= in both loops:
  // QRect(0, 249, 250, 1) is exactly row 249.
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++n;
  return n;
}

}  // namespace

TEST_F(GifExportTest, WritesOneInterlacedImageWithTheReducedPixels)
{
  const QImage chart = DrawChartPicture(Chart);
  ASSERT_EQ(chart.size(), QSize(250, 250));
  // The pictures are saved for looking at only if the variable is set; no check depends on them.
  if (qEnvironmentVariableIsSet("DALVOS_CHART_PNG")) chart.save(qEnvironmentVariable("DALVOS_CHART_PNG") + "/gif-chart.png");
  EXPECT_EQ(chart.pixel(3, 3), Rgb(kBackground)) << "the chart's background colour in the corner";
  EXPECT_GT(Ink(chart, QRect(20, 20, 210, 210)), 500) << "the wheel is drawn";

  TdlgWmf2Gif dialog;
  dialog.BaseName = Base("p-x-0");
  dialog.CreditName = "Erika Muster";
  dialog.show();
  dialog.Convert(chart);
  if (qEnvironmentVariableIsSet("DALVOS_CHART_PNG")) dialog.grab().save(qEnvironmentVariable("DALVOS_CHART_PNG") + "/gif-dialog.png");
  dialog.hide();
  EXPECT_EQ(dialog.ModalResult, mrNone);
  EXPECT_EQ(dialog.Gauge1->value(), 1000);
  // Only the GIF may be left under the base name, no picture in another format.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Base("p-x-0.wmf"))));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Base("p-x-0.bmp"))));

  const QImage& reduced = dialog.Reduced();
  if (qEnvironmentVariableIsSet("DALVOS_CHART_PNG")) reduced.save(qEnvironmentVariable("DALVOS_CHART_PNG") + "/gif-reduced.png");
  ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
  const TReadGif gif = ReadGif(Base("p-x-0.gif"));
  EXPECT_EQ(gif.Images, 1);
  EXPECT_EQ(gif.Width, 250);
  EXPECT_EQ(gif.Height, 250);
  EXPECT_TRUE(gif.Interlaced);
  EXPECT_LE(gif.Colours.size(), 256u);
  ASSERT_EQ(gif.Indexes.size(), 250u * 250u);
  // Counting gives one message instead of up to 62500. The alpha byte is set on the reduced side
  // because Pixel() gives opaque colours, so only red, green and blue decide.
  int differing = 0;
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 250; ++x)
      if (gif.Pixel(x, y) != (reduced.pixel(x, y) | 0xFF000000u)) ++differing;
  EXPECT_EQ(differing, 0) << "every pixel as reduced, rows in their places";
  // The reduction keeps the large areas exact and the picture close.
  EXPECT_EQ(gif.Pixel(3, 3), Rgb(kBackground));
  // A pixel is far off if its three channel differences add up to more than 48; fewer than 625
  // pixels, one in a hundred, may be. The comparison is with the dialog's picture, not the chart,
  // since Convert lays the credit line and the logo over it.
  int far = 0;
  const QImage& picture = dialog.Picture();
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 250; ++x) {
      const QRgb a = picture.pixel(x, y), b = gif.Pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48) ++far;
    }
  EXPECT_LT(far, 250 * 250 / 100);
}

TEST_F(GifExportTest, ManyColoursAreCutToATableThatKeepsTheBackground)
{
  QImage picture(250, 250, QImage::Format_RGB32);
  picture.fill(qRgb(240, 240, 193));
  // Red is x and green is 2 * y, so these 25000 pixels all differ in colour, far more than a table
  // holds. Green stays below 200, so none of them has the background's colour.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 250; ++x) picture.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
  const QImage reduced = ReduceToGifColours(picture);
  ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
  EXPECT_LE(reduced.colorCount(), 256);
  EXPECT_EQ(reduced.pixel(10, 200), qRgb(240, 240, 193));

  // Few colours stay exactly as they are.
  QImage few(8, 8, QImage::Format_RGB32);
  few.fill(qRgb(1, 2, 3));
  few.setPixel(3, 4, qRgb(250, 0, 7));
  const QImage exact = ReduceToGifColours(few);
  EXPECT_EQ(exact.colorCount(), 2);
  EXPECT_EQ(exact.pixel(3, 4), qRgb(250, 0, 7));
  EXPECT_EQ(exact.pixel(0, 0), qRgb(1, 2, 3));

  // An odd height: every row of each pass reaches the file once.
  QImage odd(3, 13, QImage::Format_Indexed8);
  odd.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0)});
  // Neighbouring rows differ, so a row put one or two places off shows up. The four passes take
  // rows 0 and 8, then 4 and 12, then 2, 6 and 10, then the six odd ones: 13 in all. Three pixels
  // also leave a padding byte in each QImage row, which must not reach the file.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 3; ++x) odd.setPixel(x, y, static_cast<uint>((y + x) % 3));
  std::string error;
  ASSERT_TRUE(WriteInterlacedGif(odd, Base("odd.gif"), error)) << error;
  const TReadGif back = ReadGif(Base("odd.gif"));
  ASSERT_EQ(back.Height, 13);
  // Three colours need two bits, and a GIF table of two bits has four entries.
  EXPECT_EQ(back.Colours.size(), 4u) << "a table of a power of two";
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.Indexes[static_cast<size_t>(y * 3 + x)], (y + x) % 3) << x << "," << y;

  // The folder does not exist. At this level a failure is a false result with a text, while the
  // dialog throws.
  EXPECT_FALSE(WriteInterlacedGif(odd, Base("kein/ordner/odd.gif"), error));
  EXPECT_FALSE(error.empty());
}

TEST_F(GifExportTest, CreditLineAndLabelLieOverTheChart)
{
  EXPECT_EQ(GifCreditLine("Erika Muster"), "\xC2\xA9 Erika Muster");
  EXPECT_EQ(GifCreditLine(""), "\xC2\xA9 DALVOS Astrologie") << "the default credit";

  QImage blank(250, 250, QImage::Format_RGB32);
  blank.fill(Qt::white);
  TdlgWmf2Gif dialog;
  dialog.BaseName = Base("credit");
  dialog.CreditName = "Erika Muster";
  dialog.Convert(blank);
  // A copy, because the next Convert replaces the dialog's picture.
  const QImage named = dialog.Picture();
  dialog.CreditName = "";
  dialog.Convert(blank);
  const QImage unnamed = dialog.Picture();

  // The credit line: the bottom ten rows, right-aligned, differing by name.
  EXPECT_GT(Ink(named, QRect(150, 240, 98, 10)), 20);
  EXPECT_EQ(Ink(named, QRect(0, 240, 60, 10)), 0) << "right-aligned";
  EXPECT_EQ(Ink(named, QRect(0, 249, 250, 1)) + Ink(named, QRect(249, 0, 1, 250)), 0) << "inside the picture";
  EXPECT_NE(named.copy(0, 240, 250, 10), unnamed.copy(0, 240, 250, 10));
  EXPECT_EQ(named.copy(0, 0, 250, 238), unnamed.copy(0, 0, 250, 238)) << "the name changes only that line";
  // The label "DALVOS" left of the logo in the top right corner, the logo in it.
  EXPECT_GT(Ink(named, QRect(140, 2, 74, 18)), 30) << "the label";
  EXPECT_EQ(Ink(named, QRect(0, 0, 120, 230)), 0) << "nothing over the rest of the chart";
  // Every pixel that is not white counts here, since Ink() would miss the light colours of a logo.
  int logo = 0;
  for (int y = 2; y < 34; ++y)
    for (int x = 216; x < 248; ++x) logo += named.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(logo, 100) << "the logo";
}

TEST_F(GifExportTest, CancelEndsAfterThePictureInWork)
{
  TdlgWmf2Gif dialog;
  dialog.BaseName = Base("abbruch");
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "WMF 2 GIF");
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(dialog.btCancel->text().isEmpty());
  EXPECT_EQ(dialog.Gauge1->maximum(), 1000);
  EXPECT_EQ(dialog.width(), 510);
  // Pressed while the picture is converted: the picture is still finished.
  QTimer::singleShot(0, dialog.btCancel, &QPushButton::click);
  dialog.Convert(DrawChartPicture(Chart));
  dialog.hide();
  EXPECT_EQ(dialog.ModalResult, mrCancel);
  const TReadGif gif = ReadGif(Base("abbruch.gif"));
  EXPECT_EQ(gif.Images, 1);
  // The next show starts without the cancel.
  dialog.show();
  // The dialog is used for several pictures, so showing it must clear the result of the last run.
  EXPECT_EQ(dialog.ModalResult, mrNone);
  dialog.hide();

  // A picture that cannot be written is the export's input/output error.
  dialog.BaseName = Base("fehlt/abbruch");
  EXPECT_THROW(dialog.Convert(DrawChartPicture(Chart)), EInOutError);
}

// A picture written over an older one on a full disk: the export hears of it
// and the older picture stays as it was, still a picture.
TEST_F(GifExportTest, FullDiskKeepsTheOlderPicture)
{
  TdlgWmf2Gif dialog;
  dialog.BaseName = Base("voll");
  dialog.show();
  const QImage picture = DrawChartPicture(Chart);
  // Written with room enough, this file gives the bytes and the size against which each round
  // below is measured.
  dialog.Convert(picture);
  const std::string path = Base("voll.gif");
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();
  ASSERT_GT(whole.size(), 1000);
  // The older picture: a blank one.
  QImage other = picture;
  other.fill(Qt::white);
  dialog.BaseName = Base("alt");
  dialog.Convert(other);
  QFile o(QString::fromStdString(Base("alt.gif")));
  ASSERT_TRUE(o.open(QIODevice::ReadOnly));
  const QByteArray old = o.readAll();
  o.close();
  // QFile::copy does not overwrite, so the target has to be removed first, here and at the end of
  // each round.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(Base("alt.gif")), QString::fromStdString(path)));
  dialog.BaseName = Base("voll");
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    bool thrown = false;
    {
      // The object lives only in this block, so it is gone before the file is read and put back.
      TDiskFull disk(room);
      try {
        dialog.Convert(picture);
      } catch (const EInOutError& e) {
        thrown = true;
        EXPECT_EQ(std::string(e.what()), "Datei " + path + " konnte nicht geschrieben werden: " + NoSpaceText());
      }
    }
    // Room for exactly the whole file is enough: a file of 5000 bytes fails with 4999 and succeeds
    // with 5000.
    EXPECT_EQ(thrown, room < whole.size());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    f.close();
    // Either all of the old bytes or all of the new ones, never a mixture. EXPECT_TRUE keeps the
    // contents of both files out of the message.
    EXPECT_TRUE(now == (thrown ? old : whole)) << now.size() << " bytes";
    EXPECT_EQ(ReadGif(path).Images, 1);
    // After a success the new picture stands there, so the older one is put back for the next
    // round. After a failure it is still in place.
    if (!thrown) {
      QFile::remove(QString::fromStdString(path));
      QFile::copy(QString::fromStdString(Base("alt.gif")), QString::fromStdString(path));
    }
  }
  dialog.hide();
}
