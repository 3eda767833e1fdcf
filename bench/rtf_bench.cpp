// RTF output: a 20,000-line event list through the direct export, and a
// 300-page styled document through the document writer (headings, framed
// paragraphs, header and footer lines, symbols, umlauts), each from open to
// the closed file.
#include <benchmark/benchmark.h>

#include "core/data_dirs.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "data/rtf_file.h"
#include "output/rtf_export.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

// Set in main before the benchmarks run; both build their output paths from it.
QString Folder;

// The braces build the string from two characters, not from a C string, so an index of 0 stays in
// it: Sym(kMarkupPoint, 0) is two bytes long.
std::string Sym(uint8_t code, uint8_t index) { return {static_cast<char>(code), static_cast<char>(index)}; }

void BM_DirectExportOfTwentyThousandLines(benchmark::State& state)
{
  TStringList lines;
  const char* names[] = {"Sonne", "Mond", "Merkur", "Venus", "Mars", "Jupiter", "Saturn", "Uranus"};
  // The literals are split behind \x15 because a hex escape takes in every hex digit that follows,
  // and F, D and f are such digits.
  lines.Add("\x15" "FDatum\tZeit\tEreignis\tOrt\x15" "f");
  // Counting starts at 1 because the heading above is the first of the 20,000 lines. The
  // remainders of i pick date, time, name and symbols: i = 33 gives 6.10.2024 and 9:43.
  for (int i = 1; i < 20000; ++i)
    lines.Add(MakeMarkupTag(kPieceInfo, std::to_string(100000 + i)) + std::to_string(1 + i % 28) + "." +
              std::to_string(1 + i % 12) + ".2024\t" + std::to_string(i % 24) + ":" + std::to_string(10 + i % 50) +
              "\t" + Sym(kMarkupPoint, static_cast<uint8_t>(i % 10)) + " " + names[i % 8] + " " +
              Sym(kMarkupAspect, static_cast<uint8_t>(1 + i % 5)) + " " + Sym(kMarkupSign, static_cast<uint8_t>(1 + i % 12)) +
              "\tK\xC3\xB6ln {Nord} \\\\ " + std::to_string(i));
  TTabListe tabs;
  for (int s : {60, 110, 260, 380}) tabs.AddInt(s);
  const std::string path = (Folder + QStringLiteral("/list.rtf")).toStdString();
  for (auto _ : state) {
    // Each round starts without the file of the round before; the removal counts in the measured
    // time.
    std::remove(path.c_str());
    TRtfExportFile f;
    RtfExportOpen(f, path, "Transite f\xC3\xBCr Erika");
    for (int i = 0; i < lines.GetCount(); ++i) RtfExportLine(f, lines.Get(i), &tabs, false);
    RtfExportClose(f);
  }
}
BENCHMARK(BM_DirectExportOfTwentyThousandLines)->Unit(benchmark::kMillisecond);

void BM_StyledDocumentOfThreeHundredPages(benchmark::State& state)
{
  const std::string path = (Folder + QStringLiteral("/doc.rtf")).toStdString();
  const std::string passage =
      "Die Sonne " + Sym(kMarkupPoint, 0) + " im Zeichen " + Sym(kMarkupSign, 5) +
      " steht f\xC3\xBCr Lebenskraft und Selbstausdruck; \x15" "Fbetont\x15" "f wird das {Ich} des Menschen, "
      "seine W\xC3\xBCnsche und seine Gestaltungskraft, die sich in vielen Bereichen des Lebens zeigt.";
  for (auto _ : state) {
    TRtfFile f;
    f.SetPlainTextCopy(true);
    f.Open(path);
    // No split is needed here, as P is no hex digit and ends the escape.
    f.AddHeaderLine("Deutung f\xC3\xBCr Erika\t\tSeite \x14P");
    f.AddFooterLine("DALVOS");
    // The style is defined before the pages, each of which selects it by name for its last
    // paragraph.
    f.DefineStyle("NAME=Kasten;FRAME=SINGLE;SHADE=10%;SB=6pt;SA=6pt;BASE=Normal;NEXT=Normal");
    for (int page = 0; page < 300; ++page) {
      f.SetStyle("heading 1");
      f.WriteText("Kapitel " + std::to_string(page + 1));
      f.EndParagraph();
      for (int p = 0; p < 8; ++p) {
        f.WriteText(passage);
        f.WriteText(passage);
        f.EndParagraph();
      }
      f.SetStyle("Kasten");
      f.WriteText("Zusammenfassung: " + passage);
      f.EndParagraph();
      f.NewPage();
    }
    f.Close();
  }
}
BENCHMARK(BM_StyledDocumentOfThreeHundredPages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  QTemporaryDir home;
  // setenv copies the value, so the temporary byte array may go at once. The variables have to
  // stand before Qt and the settings start, which could otherwise use the real home.
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, home.path().toUtf8().constData(), 1);
  // A platform chosen by the caller stays; otherwise no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  SetProgramArguments({});
  InstallDisplaySettingsHooks();
  CParameter settings;
  settings.Load();
  QTemporaryDir out;
  Folder = out.path();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
