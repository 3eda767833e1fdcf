// The export commands of the main window that need no exporter of their own.
#include "shell/main_form.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/points.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/process.h"
#include "data/hor_file.h"
#include "data/ui/chart_window.h"
#include "data/ui/file_window.h"
#include "data/ui/left_out_points.h"
#include "output/rtf_export.h"
#include "output/web_page.h"
#include "shell/file_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>

#include <memory>

namespace {

constexpr int kTablePoints = 13;  // Sun to node, AC and MC
constexpr int kFirstAxis = 12;    // AC and MC close the row

// A field as a CSV reader expects it: in double quotes, with quotes doubled,
// when a comma or quote in it would otherwise shift the columns; other fields
// stay as they are, so tables without such texts keep their former bytes.
std::string CsvField(const std::string& text, bool alwaysQuoted = false)
{
  if (!alwaysQuoted && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string TextTableLine(THorBasis& horoscope)
{
  std::string line = CsvField(horoscope.DisplayName(), true) + "," + CsvField(horoscope.GetDateText()) + "," +
                     CsvField(horoscope.GetTimeText() + " " + horoscope.GetZoneText()) + "," +
                     CsvField(horoscope.GetPlaceText());
  // A birth of unknown time has no AC and no MC: the noon the time stands
  // for would give a rising sign the person need not have.
  const bool axes = !horoscope.GetTime().GetTimeUnknown();
  // A point the ephemeris cannot give for the moment (a date beyond its
  // files) stays empty as well, not at 0° Aries.
  horoscope.RecomputePointsLeftOutByTheRecord();
  try {
    horoscope.ComputeAll(0, true);
  } catch (const EEphemerisError&) {
    LeaveOutUncomputablePoints(horoscope);
  }
  for (int n = 1; n <= kTablePoints; ++n) {
    line += ",";
    CPlanBasis* point = horoscope.PlanetObject(n);
    if ((n < kFirstAxis || axes) && point && point->IsAvailable())
      line += CsvField(FormatZodiacPos(1, 0, horoscope.PlanetLongitude(n)));
  }
  return line;
}

}  // namespace

void TMainForm::menExportDataClick()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  if (!file) return;
  const QFileInfo source(QString::fromStdString(file->GetFileName()));
  const QString suggested = source.path() + "/" + source.completeBaseName() + ".txt";
  if (!ExecuteTextListDialog(suggested.toStdString())) return;
  const QString target = HorSaveDialog->FileName;
  std::string text = "Name,Datum,Zeit,Ort,So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra,AC,MC\r\n";
  for (int n = 0; n < file->Count(); ++n) {
    std::unique_ptr<THorBasis> horoscope;
    file->LoadHoroscope(n, horoscope);
    if (horoscope) text += TextTableLine(*horoscope) + "\r\n";
  }
  // Written whole or not at all: a failed write leaves an earlier table as it was.
  std::string why;
  if (!WriteFileAtomic(target.toStdString(), Utf8ToWin1252(text), &why))
    ConfirmBox("Ein-/Ausgabefehler beim Schreiben von " + target.toStdString() + ":\n" + why, mtError, mbOK);
}

void TMainForm::menExportRtfClick(bool withCharts)
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  if (!file) return;

  IChartWindow* chart = nullptr;
  bool chartOpenedHere = false;
  if (withCharts) {
    chart = dynamic_cast<IChartWindow*>(FindChildWindow(fcActiveOrLast, ckChart));
    if (!chart) {
      menGrafikClick();
      chart = dynamic_cast<IChartWindow*>(FindChildWindow(fcActiveOrLast, ckChart));
      if (!chart && file->Count() > 0) {
        // Without a current record the chart command opens nothing; the
        // export's first record stands in.
        std::unique_ptr<THorBasis> first;
        file->LoadHoroscope(0, first);
        if (first) ShowChartWindow(std::move(first), nullptr);
        chart = dynamic_cast<IChartWindow*>(FindChildWindow(fcActiveOrLast, ckChart));
      }
      chartOpenedHere = chart != nullptr;
      BringToFront(fileWindow);
    }
  }
  QMenu* chartMenu = chart ? chart->WindowMenu() : nullptr;
  QAction* saveChart = chartMenu ? chartMenu->findChild<QAction*>("menGrafikSpeichern") : nullptr;

  // An export that ends without its document leaves the windows as they were.
  auto closeOpenedChart = [&] {
    if (!chartOpenedHere) return;
    chart->MdiWindow()->close();
    QApplication::processEvents();
  };
  const QFileInfo source(QString::fromStdString(file->GetFileName()));
  const QString suggested = source.path() + "/" + source.completeBaseName() + ".rtf";
  if (!ExecuteWordFileDialog(suggested.toStdString())) {
    closeOpenedChart();
    return;
  }
  const std::string target = HorSaveDialog->FileName.toStdString();

  // The picture lives in the private temporary folder: a name beside the
  // document could be a file of the user's.
  std::string picture;
  TRtfExportFile rtf;
  bool written = false;
  try {
    if (saveChart) {
      picture = MakeTempFileName("DVS", ".wmf", 0, 0);
      QFile::remove(QString::fromStdString(picture));
    }
    // The save dialog asked about an existing file; the document replaces it
    // only once it is whole, so a failed export keeps the earlier one.
    if (RtfExportOpen(rtf, target, "", false)) {
      for (int n = 0; n < file->Count(); ++n) {
        std::unique_ptr<THorBasis> horoscope;
        file->LoadHoroscope(n, horoscope);
        if (!horoscope) continue;
        file->LoadNotes(n, horoscope->LongNote);
        if (saveChart) {
          // The record's own chart, whatever the window shows; the window
          // gets a copy of its own and shows its own horoscopes again
          // afterwards.
          std::unique_ptr<THorBasis> forChart;
          file->LoadHoroscope(n, forChart);
          if (forChart) {
            forChart->LongNote = horoscope->LongNote;
            chart->ShowHoroscopeWhile(std::move(forChart), [&] {
              SetMetafileExport(picture);
              saveChart->trigger();
              SetMetafileExport("");
            });
          }
        }
        RtfExportChart(rtf, *horoscope, picture);
        RtfExportSeparator(rtf);
        if (!picture.empty()) QFile::remove(QString::fromStdString(picture));
        FreeOwnedHoroscope(horoscope);
      }
      RtfExportClose(rtf);
      written = true;
    }
  } catch (const EInOutError& error) {
    SetMetafileExport("");
    if (!picture.empty()) QFile::remove(QString::fromStdString(picture));
    ConfirmBox(error.what(), mtError, mbOK);
  }
  closeOpenedChart();
  if (!written) return;
  if (ConfirmBox("Datei " + target + " öffnen?", mtConfirmation, mbYes | mbNo) == mrYes) ShellOpen(target);
}

bool TMainForm::ExecuteHtmlConfig()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  if (!file) return false;
  TdlgHtmlKonfig dialog(this);
  dialog.edDatei->setText(QString::fromStdString(file->GetBaseName()));
  dialog.FileFolder = QFileInfo(QString::fromStdString(file->GetFileName())).absolutePath().toStdString() + "/";
  dialog.ckGifCreate->setEnabled(FindChildWindow(fcActiveOrLast, ckChart) != nullptr);
  dialog.FormShow();
  if (RunModalDialog("TdlgHtmlKonfig", &dialog, [&dialog] { return dialog.exec(); }) != mrOk) return false;
  dialog.OKBtnClick();
  return true;
}

namespace {

// Runs one web export on the open file; a file error ends it with its
// message.
template <class TExport>
void RunWebExport(TMainForm& main, TExport&& run)
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(main.FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  if (!file || !main.ExecuteHtmlConfig()) return;
  TWebExportSettings& settings = WebSettings();
  const std::string folder = QFileInfo(QString::fromStdString(file->GetFileName())).absolutePath().toStdString() + "/";
  std::string& html = settings.HtmlName;
  for (char& c : html)
    if (c == '\\') c = '/';
  if (html.empty() || html[0] != '/') html = folder + html;
  auto* chart = settings.GifCreate ? dynamic_cast<IChartWindow*>(main.FindChildWindow(fcActiveOrLast, ckChart)) : nullptr;
  try {
    run(*file, chart);
  } catch (const EInOutError& error) {
    ConfirmBox(error.what(), mtError, mbOK);
  }
}

}  // namespace

void TMainForm::MakeHtm1Click() { RunWebExport(*this, WriteWebPage); }

void TMainForm::WebListe1Click() { RunWebExport(*this, WriteWebList); }
