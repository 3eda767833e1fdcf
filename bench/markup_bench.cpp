// Lists drawn from markup: measuring the columns of a long list with
// symbols and pieces, and painting one screen of it into the back-buffer.
// A screen must paint well within a frame (16 ms).
#include <benchmark/benchmark.h>

#include "core/canvas.h"
#include "core/data_dirs.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/string_lists.h"
#include "core/tab_list.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

// Times the two stages of showing a marked-up list: measuring its columns over 2000 lines, and
// painting sixty lines with widths already known. EventLines supplies the text for both, and
// Screen and ListFont give them the same image and font. The widths travel in a TTabListe that
// MeasureColumns fills and DrawTabbedLine reads, so measuring has to come first and with the font
// that is painted.
std::string Sym(uint8_t code, uint8_t index) { return {static_cast<char>(code), static_cast<char>(index)}; }

// An event list: point, position, sign, aspect, time, date, orb, place.
std::unique_ptr<TStringList> EventLines(int n)
{
  auto lines = std::make_unique<TStringList>();
  const char* names[] = {"Sonne", "Mond", "Merkur", "Venus", "Mars", "Jupiter", "Saturn", "Uranus"};
  for (int i = 0; i < n; ++i) {
    // The symbol runs through ten values and the name through eight, so they drift apart: i = 8
    // pairs symbol 9 with "Sonne". The lines are test matter, not real events.
    const auto p = static_cast<uint8_t>(1 + i % 10);
    std::string line = Sym(26, p) + " " + names[i % 8] + "\t";
    line += MakeMarkupTag(3, std::to_string(i % 30) + "°") + Sym(24, static_cast<uint8_t>(1 + i % 12)) +
            MakeMarkupTag(3, std::to_string(i % 60) + "'") + "\t";
    line += Sym(25, static_cast<uint8_t>(1 + i % 5)) + "\t";
    // Minutes run from 10 to 59 and so need no padding: i = 61 gives 13:21.
    line += MakeMarkupTag(1, std::to_string(i % 24) + ":" + std::to_string(10 + i % 50)) + "\t";
    line += MakeMarkupTag(2, std::to_string(1 + i % 28) + ". " + std::to_string(1 + i % 12) + ".") + "\t";
    // The remainder varies the number between one and three digits, 994 for i = 142 and 1 for i =
    // 143, so right alignment has differing widths to level.
    line += MakeAlignTag('R', std::to_string(i * 7 % 1000)) + "\t";
    line += std::string(1, '\x13') + IntToByteString(0x0000C0) + MakeMarkupTag(5, i % 2 ? "-3°" : "12°") +
            std::string(1, '\x13') + IntToByteString(1) + "\t";
    line += "@" + std::string(names[(i + 3) % 8]) + "@ " + (i % 3 ? "direkt" : "rückläufig");
    lines->Add(line);
  }
  return lines;
}

QImage Screen()
{
  QImage image(1400, 1100, QImage::Format_RGB32);
  // 3780 dots per metre are 96 dpi (3780 · 0.0254 = 96.01). Fixing it keeps the text size
  // independent of the machine's screen.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  return image;
}

TCanvasFont ListFont()
{
  TCanvasFont f;
  f.Name = "Arial";
  f.Height = -15;
  return f;
}

void BM_MeasureColumns(benchmark::State& state)
{
  auto lines = EventLines(2000);
  QImage image = Screen();
  TCanvas canvas(image, TCanvas::kMeasureOnly);
  TTabListe tabs;
  for (auto _ : state) {
    // Emptied so that widths from the pass before do not carry over into this one.
    tabs.Clear();
    canvas.SetFont(ListFont());
    benchmark::DoNotOptimize(MeasureColumns(canvas, tabs, *lines));
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_MeasureColumns)->Unit(benchmark::kMillisecond);

void BM_PaintScreenOfSixtyLines(benchmark::State& state)
{
  auto lines = EventLines(2000);
  QImage image = Screen();
  TTabListe tabs;
  {
    // The block ends the measuring canvas before the painting ones are opened on the same image,
    // and keeps measuring out of the timed loop.
    TCanvas measure(image, TCanvas::kMeasureOnly);
    measure.SetFont(ListFont());
    MeasureColumns(measure, tabs, *lines);
    FillAlignWidthsAll(tabs, *lines, kAlignCentre | kAlignRight);
  }
  int first = 0;
  for (auto _ : state) {
    image.fill(Qt::white);
    TCanvas canvas(image);
    canvas.SetFont(ListFont());
    // The flags are global, so they are set just for these lines and cleared again below.
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    // The last line starts at 12 + 18 · 59 = 1074, still inside the image's 1100 rows.
    for (int i = 0; i < 60; ++i) DrawTabbedLine(canvas, 12, 12 + 18 * i, tabs, lines->Get(first + i));
    MarkupDrawFlags = 0;
    // first stays below 1900, so the highest index read is at most 1899 + 59 = 1958 of the 2000
    // lines.
    first = (first + 60) % 1900;  // scroll on, as a user pages through
  }
}
BENCHMARK(BM_PaintScreenOfSixtyLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  // Settings of their own in a private home: the symbols and colours come
  // from them as in the program.
  QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  SetProgramArguments({});
  InstallDisplaySettingsHooks();
  CParameter settings;
  settings.Load();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
