/*
 * Paints the horoscopes of a chart window into a square picture and turns such a picture into an
 * interlaced GIF. The dialog's Convert runs the second half: Compose lays label, logo and credit
 * over the chart, ReduceToGifColours makes an indexed image, and WriteInterlacedGif encodes it in
 * memory before it touches the disk. Both stages stay in the dialog as Picture_ and Reduced_.
 * BaseName and CreditName must be set before Convert, and progress runs on one scale from 0 to
 * 1000 shared by Convert and the writer.
 */
#include "output/gif_export.h"

#include "calc/horoscope.h"
#include "chart/chart_functions.h"
#include "chart/chart_painter.h"
#include "chart/graf_form.h"
#include "chart/my_canvas.h"
#include "core/canvas.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "data/ui/chart_window.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QSvgRenderer>

#include <gif_lib.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kColourSlotBackground = 41;
constexpr int kLogoSize = 32;
constexpr int kGaugeMax = 1000;
// The chart's edge as in a metafile of RTF size: 65 of 6640 units.
constexpr double kChartMarginShare = 65.0 / 6640.0;
const char* const kDefaultCredit = "DALVOS Astrologie";

// White stands in when there are no settings or no display state.
int32_t BackgroundColour()
{
  CParameter* settings = Parameter();
  const TDisplayState* state = settings ? DisplayStateOf(*settings) : nullptr;
  return state ? state->Colours.Slots[kColourSlotBackground] : 0xFFFFFF;
}

// Red sits in the low byte, the reverse of QRgb: 0x0000FF becomes pure red, not blue.
QColor Rgb(int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// The colour table of an image of at most 256 colours in the order the
// colours first appear; empty when there are more.
std::vector<QRgb> ExactColours(const QImage& rgb)
{
  std::unordered_map<QRgb, int> seen;
  std::vector<QRgb> table;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      // The top byte of an RGB32 pixel carries no colour, so it is forced to opaque; otherwise
      // equal colours could count as different. Indexed applies the same mask, so its lookups
      // match this table.
      const QRgb c = line[x] | 0xFF000000u;
      if (seen.emplace(c, static_cast<int>(table.size())).second) {
        table.push_back(c);
        // The 257th colour ends the scan at once, and the empty result sends the caller to the
        // quantizer.
        if (table.size() > 256) return {};
      }
    }
  }
  return table;
}

// The table must hold every colour of the picture, because index.at throws for a missing one. It
// may have at most 256 entries, since each pixel becomes one byte.
QImage Indexed(const QImage& rgb, const std::vector<QRgb>& table)
{
  std::unordered_map<QRgb, int> index;
  for (size_t i = 0; i < table.size(); ++i) index.emplace(table[i], static_cast<int>(i));
  QImage out(rgb.size(), QImage::Format_Indexed8);
  out.setColorTable(QList<QRgb>(table.begin(), table.end()));
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* line = out.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) line[x] = static_cast<uchar>(index.at(in[x] | 0xFF000000u));
  }
  return out;
}

struct TByteSink {
  QByteArray Bytes;
};

// Output callback for giflib, which hands back the sink through UserData. It must return the full
// length, as giflib takes a smaller count for a write error.
int PutBytes(GifFileType* gif, const GifByteType* data, int length)
{
  static_cast<TByteSink*>(gif->UserData)->Bytes.append(reinterpret_cast<const char*>(data), length);
  return length;
}

}  // namespace

// Without settings, a chart layout or a first horoscope the result is the plain background square,
// not a null image.
QImage DrawChartPicture(IChartWindow& chart, int size)
{
  const int32_t background = BackgroundColour();
  QImage picture(size, size, QImage::Format_RGB32);
  picture.fill(Rgb(background));
  CParameter* settings = Parameter();
  CHorDarst* layout = settings ? settings->ChartLayout() : nullptr;
  THorBasis* h0 = chart.GetChartHoroscope(0);
  if (!layout || !h0) return picture;
  // For size 250 the margin is 2.447 + 0.5, cut to 2, which leaves b = 246 for the chart. The
  // lower bound of 1 keeps an edge on very small pictures.
  const int a = std::max(1, static_cast<int>(size * kChartMarginShare + 0.5));
  const int b = size - 2 * a;
  MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
  TCanvas canvas(picture);
  canvas.SetBrush({background, TBrushStyle::Solid});
  TMyCanvas my(canvas);
  my.BackgroundColour = background;
  THorBasis* h1 = chart.GetChartHoroscope(1);
  if (chart.SideBySide() && h1) {
    // Two wheels of side k share the inner square, the first in its top left corner and the second
    // in its bottom right. Both are painted in the same 0 to 4800 coordinates; only the mapping
    // moves between them.
    const int k = SideBySideWheelSize(a, b);
    my.SetMapping(a, a, a + k, a + k, 0, 0, 4800, 4800);
    PaintChartWheel(my, h0, h0, layout, h0);
    // The background brush is set again before each painting call, so that none depends on the
    // brush the previous one left on the shared canvas.
    canvas.SetBrush({background, TBrushStyle::Solid});
    PaintAspectLines(my, h0, nullptr, false, layout, nullptr);
    my.SetMapping(a + b - k, a + b - k, a + b, a + b, 0, 0, 4800, 4800);
    canvas.SetBrush({background, TBrushStyle::Solid});
    PaintChartWheel(my, h1, h1, layout, h1);
    canvas.SetBrush({background, TBrushStyle::Solid});
    PaintAspectLines(my, h1, nullptr, false, layout, nullptr);
  } else {
    THorBasis* h2 = chart.GetChartHoroscope(2);
    my.SetMapping(a, a, a + b, a + b, 0, 0, 4800, 4800);
    // Missing horoscopes are replaced for the wheel: with h0 alone it gets h0 three times, with
    // two h1 also serves as the last. PaintAspectLines gets the null pointers as they are. A
    // side-by-side window without a second horoscope comes here too.
    PaintChartWheel(my, h0, h1 ? h1 : h0, layout, h2 ? h2 : h1 ? h1 : h0);
    canvas.SetBrush({background, TBrushStyle::Solid});
    PaintAspectLines(my, h0, h1, false, layout, h2);
  }
  return picture;
}

QImage ReduceToGifColours(const QImage& picture)
{
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  std::vector<QRgb> table = ExactColours(rgb);
  if (!table.empty()) return Indexed(rgb, table);

  const int w = rgb.width();
  const int h = rgb.height();
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  // The quantizer wants one plane per channel, with rows packed end to end. At width 250, pixel x
  // = 3 of row 2 lands at 503.
  std::vector<GifByteType> red(n), green(n), blue(n), index(n);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      red[at] = static_cast<GifByteType>(qRed(line[x]));
      green[at] = static_cast<GifByteType>(qGreen(line[x]));
      blue[at] = static_cast<GifByteType>(qBlue(line[x]));
    }
  }
  // In and out: 256 entries are offered, and giflib puts back the number it really made, which
  // sizes the loops below.
  int mapSize = 256;
  std::vector<GifColorType> map(256);
  if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &mapSize, red.data(), green.data(),
                        blue.data(), index.data(), map.data()) == GIF_ERROR)
    return rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);

  // The cut works on five bits a channel: each entry becomes the true colour
  // most of its pixels have, so white stays white.
  std::vector<std::unordered_map<QRgb, int>> counts(static_cast<size_t>(mapSize));
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < w; ++x)
      ++counts[index[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]][line[x] | 0xFF000000u];
  }
  QList<QRgb> colours;
  for (int i = 0; i < mapSize; ++i) {
    const auto& c = counts[static_cast<size_t>(i)];
    // On equal counts the smaller colour value wins. The iteration order of an unordered_map is
    // unspecified, so without this rule the same picture could give different tables.
    const auto best = std::max_element(c.begin(), c.end(), [](const auto& l, const auto& r) {
      return l.second < r.second || (l.second == r.second && l.first > r.first);
    });
    // An entry that no pixel uses has no true colour to take and keeps the quantizer's own.
    colours.append(best != c.end() ? best->first : qRgb(map[static_cast<size_t>(i)].Red, map[static_cast<size_t>(i)].Green,
                                                         map[static_cast<size_t>(i)].Blue));
  }
  QImage out(w, h, QImage::Format_Indexed8);
  out.setColorTable(colours);
  for (int y = 0; y < h; ++y) {
    uchar* line = out.scanLine(y);
    // Rows are copied one at a time because QImage pads each scan line to four bytes: 250 pixels
    // occupy 252 bytes, while index has no gaps.
    std::copy_n(index.begin() + static_cast<std::ptrdiff_t>(y) * w, w, line);
  }
  return out;
}

bool WriteInterlacedGif(const QImage& indexed, const std::string& fileName, std::string& error,
                        const std::function<void(int)>& progress)
{
  const auto report = [&](int position) {
    if (progress) progress(position);
  };
  if (indexed.format() != QImage::Format_Indexed8 || indexed.isNull() || indexed.colorCount() > 256) {
    error = "Kein Bild mit höchstens 256 Farben";
    return false;
  }
  const int w = indexed.width();
  const int h = indexed.height();
  // A GIF colour table has a power of two entries.
  int bits = 1;
  while ((1 << bits) < indexed.colorCount()) ++bits;
  // Five colours need bits = 3 and so 8 entries; a single colour still gets 2. The unused entries
  // are filled with black below.
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (!map) {
    error = "Kein Speicher für die Farbtabelle";
    return false;
  }
  for (int i = 0; i < map->ColorCount; ++i) {
    const QRgb c = i < indexed.colorCount() ? indexed.color(i) : qRgb(0, 0, 0);
    map->Colors[i] = {static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                      static_cast<GifByteType>(qBlue(c))};
  }
  TByteSink sink;
  int code = 0;
  GifFileType* gif = EGifOpen(&sink, PutBytes, &code);
  // From here ok guards each step, so after the first failure no further encoder call but the
  // close is made and the first error is the one reported.
  bool ok = gif != nullptr;
  ok = ok && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
  // The null colour map makes the image use the screen's global table.
  ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, true, nullptr) == GIF_OK;
  // giflib keeps its own copy of the map, so it is freed here whether or not the calls succeeded.
  GifFreeMapObject(map);
  // An interlaced image is stored in four passes: every 8th row from 0,
  // every 8th from 4, every 4th from 2, every 2nd from 1.
  static constexpr int kOffsets[4] = {0, 4, 2, 1};
  static constexpr int kJumps[4] = {8, 8, 4, 2};
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  int written = 0;
  // The interlace flag only marks the image; giflib expects the rows already in pass order. For a
  // height of 10 that is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  for (int pass = 0; ok && pass < 4; ++pass)
    for (int y = kOffsets[pass]; ok && y < h; y += kJumps[pass]) {
      std::copy_n(indexed.constScanLine(y), w, row.begin());
      ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
      // Rows fill the range from 400 to 900: at height 250 the first report, after 32 rows, is 464
      // and the last, after 224, is 848.
      if (++written % 32 == 0) report(400 + 500 * written / h);
    }
  if (gif) {
    // The error must be read before EGifCloseFile, which frees gif. Closing also writes the GIF's
    // end, so its failure counts as well, unless an earlier error is already held.
    if (!ok) code = gif->Error;
    int closeCode = 0;
    if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
      ok = false;
      code = closeCode;
    }
  }
  if (!ok) {
    error = std::string("GIF-Fehler: ") + (GifErrorString(code) ? GifErrorString(code) : "unbekannt");
    return false;
  }
  report(900);
  std::string why;
  // The disk is first touched here, with the complete encoded file; an encoder error above leaves
  // an existing file as it was.
  if (!WriteFileAtomic(fileName, std::string_view(sink.Bytes.constData(), static_cast<size_t>(sink.Bytes.size())),
                       &why)) {
    error = "Datei " + fileName + " konnte nicht geschrieben werden: " + why;
    return false;
  }
  report(kGaugeMax);
  return true;
}

std::string GifCreditLine(const std::string& creditName)
{
  // The two escapes are the UTF-8 bytes of the sign, matching the fromStdString call in Compose.
  return "\xC2\xA9 " + (creditName.empty() ? std::string(kDefaultCredit) : creditName);
}

TdlgWmf2Gif::TdlgWmf2Gif(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
  setObjectName("dlgWmf2Gif");
  setWindowTitle("WMF 2 GIF");
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, kGifPictureSize, kGifPictureSize);
  Image1->setScaledContents(true);
  Image2 = new QLabel(this);
  Image2->setObjectName("Image2");
  Image2->setGeometry(257, 0, kGifPictureSize, kGifPictureSize);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  Gauge1 = new QProgressBar(panel);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setRange(0, kGaugeMax);
  Gauge1->setValue(0);
  Gauge1->setTextVisible(false);
  btCancel = new QPushButton(panel);
  btCancel->setObjectName("btCancel");
  btCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  // A click only records the result; it neither closes the dialog nor interrupts Convert.
  connect(btCancel, &QPushButton::clicked, this, [this] { ModalResult = mrCancel; });

  const int gauge = Gauge1->sizeHint().height();
  const int panelHeight = gauge * 3 / 2;
  setFixedSize(510, kGifPictureSize + panelHeight);
  panel->setGeometry(0, kGifPictureSize, 510, panelHeight);
  // With a gauge height of 20 the panel is 30 high, the button 60 wide at x = 446, and the gauge
  // runs from 4 to 438, 8 pixels short of the button.
  btCancel->setGeometry(510 - 4 - panelHeight * 2, 0, panelHeight * 2, panelHeight);
  Gauge1->setGeometry(4, (panelHeight - gauge) / 2, btCancel->x() - 12, gauge);

  QSvgRenderer logo(QString::fromStdString(FindResourceFile("logo.svg")));
  Logo_ = QImage(kLogoSize, kLogoSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels. Cleared first, the logo stays fully transparent when the
  // SVG cannot be loaded, and Compose then draws nothing visible.
  Logo_.fill(Qt::transparent);
  if (logo.isValid()) {
    QPainter p(&Logo_);
    logo.render(&p, QRectF(0, 0, kLogoSize, kLogoSize));
  }
}

void TdlgWmf2Gif::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  FormShow();
}

void TdlgWmf2Gif::FormShow()
{
  ModalResult = mrNone;
  Gauge1->setValue(0);
}

// Convert runs in the event loop's thread, so events are processed here to repaint the gauge and
// deliver a Cancel click. Other pending events run as well, in the middle of a conversion.
void TdlgWmf2Gif::Step(int position)
{
  Gauge1->setValue(position);
  QApplication::processEvents();
}

QImage TdlgWmf2Gif::Compose(const QImage& chart) const
{
  QImage picture = chart.size() == QSize(kGifPictureSize, kGifPictureSize)
                       ? chart.convertToFormat(QImage::Format_RGB32)
                       : chart.scaled(kGifPictureSize, kGifPictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
  QPainter p(&picture);
  // The logo starts at 250 - 2 - 32 = 216, and the label's measured width ends at 214, so both
  // keep gaps of 2 pixels.
  const int logoLeft = kGifPictureSize - 2 - kLogoSize;
  p.drawImage(logoLeft, 2, Logo_);
  p.setPen(Qt::black);
  QFont label(QStringLiteral("Arial"));
  label.setBold(true);
  label.setPixelSize(16);
  p.setFont(label);
  const QFontMetrics labelMetrics(label);
  const QString product = QStringLiteral("DALVOS");
  p.drawText(QRect(logoLeft - 2 - labelMetrics.horizontalAdvance(product), 2, labelMetrics.horizontalAdvance(product),
                   labelMetrics.height()),
             Qt::AlignLeft | Qt::AlignTop, product);
  // Six points at the 96 dots per inch of the picture.
  QFont credit(QStringLiteral("Arial"));
  credit.setPixelSize(8);
  p.setFont(credit);
  p.drawText(QRect(2, 240, kGifPictureSize - 4, kGifPictureSize - 240), Qt::AlignRight | Qt::AlignTop,
             QString::fromStdString(GifCreditLine(CreditName)));
  return picture;
}

// Picture_ and Reduced_ are replaced before the file is written, so they hold this chart even when
// the write fails and EInOutError is thrown. ModalResult is not looked at here.
void TdlgWmf2Gif::Convert(const QImage& chart)
{
  Step(0);
  Picture_ = Compose(chart);
  Image1->setPixmap(QPixmap::fromImage(Picture_));
  Step(100);
  Reduced_ = ReduceToGifColours(Picture_);
  Image2->setPixmap(QPixmap::fromImage(Reduced_));
  Step(400);
  std::string error;
  if (!WriteInterlacedGif(Reduced_, BaseName + ".gif", error, [this](int position) { Step(position); }))
    throw EInOutError(error);
}
