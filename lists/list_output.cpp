// Printing and exporting the lists of the event-list window: the print job,
// the RTF document of the shown lines, and the calendar's events as a
// horoscope file, a CSV table, a plot file or a picture.

#include "calc/horoscope.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/frame_lines.h"
#include "core/format.h"
#include "core/list_columns.h"
#include "core/markup_renderer.h"
#include "core/process.h"
#include "core/parameter.h"
#include "data/hor_file.h"
#include "data/hor_file_replace.h"
#include "data/ui/file_window.h"
#include "data/ui/main_window.h"
#include "lists/ausl_form.h"
#include "lists/events.h"
#include "lists/list_hooks.h"
#include "output/print_server.h"
#include "output/rtf_export.h"
#include "output/wmf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QPointer>

#include <cmath>
#include <memory>

namespace {

// The heading of a printed list: its kind, text and separator; kind -1
// prints none.
struct TPrintHeading {
  int Kind = -1;
  std::string Text;
  char Separator = 0;
};

// Transits and rhythms put a second part after a tab (the orb, or the settings text of the kind)
// and name that tab as the separator. Types without a case fall to the default heading with kind
// -1, which sbDruckClick skips.
TPrintHeading PrintHeadingOf(TEventListEngine& engine, int type)
{
  const std::string& period = engine.PeriodText;
  switch (type) {
    case ltTransit: {
      // Without loaded parameters the heading shows an orb of 0 rather than failing.
      const CParameter* p = Parameter();
      const double orb = p ? p->Main.Events.TransitOrb : 0;
      return {10, period + "\t" + FormatDegrees(1, orb), '\t'};
    }
    case ltDirection: return {11, period, '\t'};
    case ltCalendar: return {9, period, 0};
    case ltAxes: return {8, period, 0};
    case ltRhythm: {
      TEventListKind* kind = engine.Kind(ltRhythm);
      return {12, period + "\t" + (kind ? kind->SettingsText() : std::string()), '\t'};
    }
    case ltProgression: return {17, period, 0};
    case ltDasa: return {21, period, 0};
    default: return {};
  }
}

// Qt gives a point size of -1 for a font that was set in pixels, so the size is then worked out
// from the screen's resolution: 16 pixels at 96 dpi are 16 * 72 / 96 = 12 points. The lower bound
// of 1 keeps a reported resolution of 0 from dividing by zero.
int PointSizeOf(const QWidget& w)
{
  const QFont f = w.font();
  if (f.pointSizeF() > 0) return static_cast<int>(std::lround(f.pointSizeF()));
  return static_cast<int>(std::lround(f.pixelSize() * 72.0 / std::max(1, w.logicalDpiY())));
}

// Only the first %s is replaced, so a %s inside the value itself stays as it is. A mask without
// the placeholder comes back unchanged.
std::string Fill(std::string mask, const std::string& value)
{
  if (const size_t at = mask.find("%s"); at != std::string::npos) mask.replace(at, 2, value);
  return mask;
}

// Both names are made absolute first, so a relative and a full spelling of one file match; the
// file need not exist.
bool SameFile(const std::string& a, const std::string& b)
{
  const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
  return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// The extension upper-cased and cut to four characters (".WMF").
std::string ExportExtension(const std::string& fileName)
{
  // Only the part after the last dot counts, and the cut includes the dot: "liste.2.html" gives
  // ".HTM". A name without extension gives an empty string, which matches no format in
  // SaveCalendarAs.
  const QString suffix = QFileInfo(QString::fromStdString(fileName)).suffix();
  if (suffix.isEmpty()) return {};
  return ("." + suffix.toUpper()).left(4).toStdString();
}

// A text export written line by line; a failed write raises a file error.
// A new file takes its name only once it is whole, so the older file of the
// name stays when the disk runs full; lines appended to an existing file are
// cut off again when one of them fails.
class TTextExport {
public:
  TTextExport(const std::string& fileName, bool append) : Name_(fileName)
  {
    // Exactly one of New_ and Old_ is set from here on, and WriteLine and Close choose their path
    // by it.
    if (!append) {
      New_ = std::make_unique<TAtomicFile>(fileName);
      if (!New_->Open()) Fail(New_->Error());
      return;
    }
    // Unbuffered, so that the cut really cuts: no line is left in a buffer.
    Old_ = std::make_unique<QFile>(QString::fromStdString(fileName));
    if (!Old_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
      Fail(Old_->errorString().toStdString());
    // Taken before the first new line, so a failure at a later line removes every line this object
    // has appended, not just the last one.
    OldSize_ = Old_->size();
  }
  void WriteLine(const std::string& utf8)
  {
    // The files are written in Windows-1252 with CR LF, whatever the platform. The line end is
    // added here, so callers pass the text without one.
    const std::string bytes = Utf8ToWin1252(utf8) + "\r\n";
    if (New_ && !New_->Write(bytes)) Fail(New_->Error());
    if (Old_ && !WriteToFile(*Old_, bytes)) {
      // The reason is read before the file is cut and closed, because both calls can reset the
      // error state of the file.
      const std::string why = FileErrorText(*Old_);
      Old_->resize(OldSize_);
      Old_->close();
      Fail(why);
    }
  }
  // A new file gets its name only through this call, so an export that leaves early by an
  // exception has not replaced the older file. Committing can fail as well and then raises the
  // same error as a line.
  void Close()
  {
    if (New_ && !New_->Commit()) Fail(New_->Error());
    if (Old_) Old_->close();
  }

private:
  [[noreturn]] void Fail(const std::string& why) { throw EInOutError("Schreiben " + Name_ + ": " + why); }

  std::string Name_;
  std::unique_ptr<TAtomicFile> New_;
  std::unique_ptr<QFile> Old_;
  qint64 OldSize_ = 0;
};

// The first two modes store whole horoscopes through a CHorDatei, the last two write lines through
// TTextExport.
enum : int { kExportAaf = 0, kExportHorFile = 1, kExportCsv = 4, kExportPlot = 5 };

std::string HourText(double jd)
{
  // A Julian day begins at noon, so half a day is added to make the fraction count from midnight:
  // 2451545.25 becomes 2451545.75, and 0.75 * 24 gives 18 hours.
  const double day = jd + 0.5;
  return FormatAngle(1, 2050, (day - std::floor(day)) * 24);
}

// The fields follow the heading line that SaveCalendarAs writes: name, date, time and position,
// then the longitudes 1 to 11 for the columns So to Ra. A change of the loop needs the same change
// there.
std::string CsvLine(THorBasis& chart, const TEvent& e)
{
  const double jd = chart.GetTime().GetJulianDay();
  std::string line = chart.DisplayName() + "," + DatumStr(6, jd) + "," + HourText(jd) + "," + FormatFloatDot(7, 3, e.Pos1);
  for (int i = 1; i <= 11; ++i) line += "," + FormatFloatDot(7, 3, chart.PlanetLongitude(i));
  return line;
}

std::string PlotLine(const TEvent& e)
{
  return HourText(e.Time) + " " + DatumStr(6, e.Time) + " \"" + EventTextKey(e) + "\"";
}

}  // namespace

void TAuslForm::sbDruckClick()
{
  const int type = Engine.ListType;
  if (type == ltNone) return;
  // The call with 3 is paired with one with 4 on each way out, as long as the form still exists.
  // The QPointer turns null when the form is destroyed during the job, and the members must not be
  // touched after that.
  Engine.RunListCalculation(3);
  QPointer<TAuslForm> alive(this);
  {
    TPrintServer job;
    if (type != ltCalendar && type != ltAxes) job.SetHoroscopes(Engine.Radix.get(), nullptr);
    if (!job.BeginJob()) {
      if (alive) Engine.RunListCalculation(4);
      return;
    }
    if (!alive) return;
    if (CurrentListBox) {
      job.Font().SetName(CurrentListBox->font().family().toStdString());
      job.Font().SetSize(PointSizeOf(*CurrentListBox));
      job.RefreshFont();
    }
    const TPrintHeading heading = PrintHeadingOf(Engine, type);
    if (heading.Kind >= 0) job.PrintHeading(heading.Kind, heading.Text, heading.Separator);
    // The period line is repeated on top of every printed column.
    TListLayout layout;
    layout.LineCount = LinesShown;
    layout.RepeatLine = 0;
    // The closing brace below destroys the job before the list calculation gets its call with 4.
    if (alive) job.PrintLines(Engine.Result(type), &layout);
  }
  if (alive) Engine.RunListCalculation(4);
}

void TAuslForm::sbSaveAsClick()
{
  if (Engine.ListType != ltCalendar) return;
  const auto& ask = EventListDialogHooks().SaveListFileName;
  std::string name;
  // A missing hook, a cancelled dialog and an empty name all end here without a message.
  if (!ask || !ask(this, name) || name.empty()) return;
  SaveCalendarAs(name);
}

// The extension alone picks the format; an unknown one ends the call silently. Pictures and RTF
// texts leave early for their own writers, so the question about an existing file below covers
// only the other formats.
void TAuslForm::SaveCalendarAs(const std::string& fileName)
{
  const std::string ext = ExportExtension(fileName);
  int mode;
  if (ext == ".WMF") {
    SaveListPicture(fileName);
    return;
  } else if (ext == ".RTF") {
    WriteCalendarRtf(fileName);
    return;
  } else if (ext == ".DAT") {
    mode = kExportHorFile;
  } else if (ext == ".AAF") {
    mode = kExportAaf;
  } else if (ext == ".CSV" || ext == ".TXT") {
    mode = kExportCsv;
  } else if (ext == ".PLT") {
    mode = kExportPlot;
  } else {
    return;
  }

  // The file window's open file takes horoscopes directly.
  CHorDatei* openFile = nullptr;
  // A file already open in the window is used through that same object, without the question about
  // overwriting. It belongs to the window and is therefore not closed here.
  if (mode == kExportAaf || mode == kExportHorFile)
    if (auto* window = dynamic_cast<IFileWindow*>(MainWindow().FindChildWindow(fcActiveOrLast, ckFile)))
      if (CHorDatei* f = window->Datei(); f && SameFile(f->GetFileName(), fileName)) openFile = f;

  const QString qName = QString::fromStdString(fileName);
  bool append = false;
  if (!openFile && QFileInfo::exists(qName)) {
    // A plot file can only be replaced, while the other formats also offer appending: Yes appends,
    // No replaces, and any other answer leaves the file alone.
    if (mode == kExportPlot) {
      if (ConfirmBox(Fill("%s existiert !", fileName), mtConfirmation, mbOK | mbCancel, 0, "&Überschreiben") != mrOk)
        return;
    } else {
      const int answer = ConfirmBox(Fill("%s existiert !", fileName), mtConfirmation, mbYes | mbNo | mbCancel, 0,
                                    "&Anhängen\t&Löschen");
      if (answer != mrYes && answer != mrNo) return;
      append = answer == mrYes;
    }
    // A text export replaces the older file only once it is whole, and so
    // does a horoscope file, together with its notes (unless another
    // program has it open).
  }

  try {
    // Locals are destroyed in reverse order, so ownFile, which may be the scratch file, goes
    // before the replacement that opened it.
    std::unique_ptr<THorFileReplace> replace;
    std::unique_ptr<CHorDatei> ownFile;
    std::unique_ptr<TTextExport> text;
    CHorDatei* target = openFile;
    if (mode == kExportCsv) {
      text = std::make_unique<TTextExport>(fileName, append);
      // When appending, the heading is left out, so that it does not turn up again among the data
      // lines.
      if (!append) text->WriteLine("Name,Datum,GMT,Position,So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra");
    } else if (mode == kExportPlot) {
      text = std::make_unique<TTextExport>(fileName, false);
      text->WriteLine("#Typ:=1");
    } else if (!target && !append) {
      // Also taken when no file of the name exists yet. The charts go into a scratch file, which
      // CommitFile puts in place at the end.
      replace = std::make_unique<THorFileReplace>(fileName, HorFileKindOf(fileName), THorFileReplace::rmWhole);
      if (!replace->Begin()) return;
      ownFile = replace->OpenScratch();
      if (!ownFile) return;
      target = ownFile.get();
    } else if (!target) {
      ownFile = OpenHorDateiToWrite(fileName);
      if (!ownFile) {
        // A refusal the user has already been told about is not reported twice.
        if (!OpenRefusalShown())
          ShowMessageForm("", Fill("%s kann nicht geöffnet werden.", fileName), mtError, false, 0, "", 0, mbOK);
        return;
      }
      ownFile->SetNamed(true);
      target = ownFile.get();
    }
    TObjectList& lines = Engine.Result(ltCalendar);
    TStoreLosses losses;
    for (int i = 0; i < lines.GetCount(); ++i) {
      const auto* e = dynamic_cast<const TEvent*>(lines.GetObject(i));
      // Entries of the list that are not events, and events that yield no chart, are left out of
      // every format.
      if (!e) continue;
      std::unique_ptr<THorBasis> chart = EventChart(*e);
      if (!chart) continue;
      if (mode == kExportCsv) {
        text->WriteLine(CsvLine(*chart, *e));
      } else if (mode == kExportPlot) {
        text->WriteLine(PlotLine(*e));
      } else {
        // The zodiac position goes into the surname of the chart made for this event, so the
        // stored horoscope shows it. A store that returns false ends the loop, but the file is
        // still completed with what it holds so far.
        chart->SetNachname(chart->GetNachname() + " (" + FormatZodiacPos(0, 0, e->Pos1) + ")");
        if (!losses.Store(*target, *chart, [&] { return target->Append(*chart); })) break;
      }
      THorBasis0::SetStoredSafe(chart.get(), 1);
    }
    if (text) text->Close();
    bool written = true;
    if (replace)
      written = replace->CommitFile(*ownFile, false);
    else if (ownFile)
      ownFile->Close(false);
    // Reported only after the file is complete; a replacement that could not be committed gives no
    // report of losses.
    if (written) losses.Report(TitleOf(fileName));
  } catch (const EInOutError& error) {
    ShowMessageForm("", error.what(), mtError, false, 0, "", 0, mbOK);
  }
}

// False means that the file could not be opened, and sbWord6Click then opens no document. The
// title gets the horoscope's name only when there is a radix.
bool TAuslForm::WriteListRtf(const std::string& fileName)
{
  const int type = Engine.ListType;
  std::string title = EventListTitleOf(type);
  if (Engine.Radix) title += " für " + Engine.Radix->DisplayName();
  TRtfExportFile file;
  if (!RtfExportOpen(file, fileName, title)) return false;
  // Only the lines shown: events not formatted yet stay out.
  TObjectList& lines = Engine.Result(type);
  TTabListe tabs;
  RtfExportTabs(lines, tabs);
  for (int i = 0; i < LinesShown && i < lines.GetCount(); ++i) RtfExportLine(file, lines.Get(i), &tabs);
  RtfExportClose(file);
  return true;
}

// The whole calendar is handed over here, whereas WriteListRtf stops at the lines shown.
void TAuslForm::WriteCalendarRtf(const std::string& fileName)
{
  TObjectList& lines = Engine.Result(ltCalendar);
  TTabListe tabs;
  RtfExportTabs(lines, tabs);
  RtfExportList(fileName, EventListTitleOf(ltCalendar), lines, &tabs);
}

void TAuslForm::sbSaveAs5Click()
{
  if (Engine.ListType == ltNone) return;
  const auto& ask = EventListDialogHooks().SaveRtfFileName;
  // Checked before the calculation call with 3, so this exit owes no call with 4.
  if (!ask) return;
  Engine.RunListCalculation(3);
  QPointer<TAuslForm> alive(this);
  std::string name;
  try {
    // The form is checked again after the file dialog, which may outlast it. A write error is
    // caught below, so that the call with 4 still follows.
    if (ask(this, name) && !name.empty() && alive) WriteListRtf(name);
  } catch (const EInOutError& error) {
    ShowMessageForm("", error.what(), mtError, false, 0, "", 0, mbOK);
  }
  if (alive) Engine.RunListCalculation(4);
}

void TAuslForm::sbWord6Click()
{
  if (Engine.ListType == ltNone) return;
  Engine.RunListCalculation(3);
  QPointer<TAuslForm> alive(this);
  try {
    const std::string name = MakeTempFileName("DVS", ".RTF", 0, kTempRetryWhileExists | kTempDeleteOlderSameExt);
    // The fresh file goes again, so that no overwrite question comes.
    QFile::remove(QString::fromStdString(name));
    if (WriteListRtf(name)) OpenDocumentOrTell(name);
  } catch (const EInOutError& error) {
    ShowMessageForm("", error.what(), mtError, false, 0, "", 0, mbOK);
  }
  if (alive) Engine.RunListCalculation(4);
}

bool TAuslForm::SaveListPicture(const std::string& fileName)
{
  const int type = Engine.ListType;
  if (type == ltNone || !CurrentListBox) return false;
  // The picture is 24 units larger than the list each way: 40 lines of height 16 give a height of
  // 664.
  TWMF picture(ListWidth + 24, LineHeight * LinesShown + 24);
  picture.Prepare();
  TCanvas& canvas = picture.Canvas();
  canvas.SetFont(ListCanvasFont(*CurrentListBox));
  // Emptied before and after the drawing, so that elements gathered for the list and for the
  // picture do not mix.
  if (MarkupLineElements) MarkupLineElements->Clear();
  // Measured on the screen's list, so that the picture's layout is the list's.
  TCanvas screen(*CurrentListBox->viewport(), TCanvas::kMeasureOnly);
  screen.SetFont(ListCanvasFont(*CurrentListBox));
  // Points to a local canvas, so it has to be null again before this method is left, also when the
  // drawing throws.
  MeasureCanvas = &screen;
  TListLayout layout;
  layout.LineCount = LinesShown;
  layout.RowHeight = LineHeight;
  layout.ColumnWidth = ListWidth;
  try {
    DrawListToMetafile(Engine.Result(type), canvas, Engine.Tabs(type), layout);
  } catch (...) {
    MeasureCanvas = nullptr;
    throw;
  }
  MeasureCanvas = nullptr;
  if (MarkupLineElements) MarkupLineElements->Clear();
  if (picture.SaveToFile(fileName)) return true;
  ShowMessageForm("", picture.LastError(), mtError, false, 0, "", 0, mbOK);
  return false;
}
