/*
 * Runs one print job from the print dialog to the finished document and lays out headings,
 * listings, tables and text on its pages. BeginJob sets up printer, painter and canvas and opens
 * the first page; until then there is no Canvas_ and the printing methods return at once. They
 * draw at Y, move it down and call StartPage when the frame has no room left. Font changes go
 * through RefreshFont, whose measurements feed LineHeight and with it the line, column and page
 * arithmetic. A click in the abort window only raises Aborted_, which the loops test between
 * steps. The destructor ends the document and enables the main window again.
 */
#include "output/print_server.h"

#include "calc/horoscope.h"
#include "chart/my_canvas.h"
#include "core/dialogs.h"
#include "core/frame_lines.h"
#include "core/list_columns.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_main.h"
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "data/ui/main_window.h"
#include "formula/placeholders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const std::string kBoldOn = std::string(1, static_cast<char>(kMarkupStyle)) + "F";
const std::string kBoldOff = std::string(1, static_cast<char>(kMarkupStyle)) + "f";

std::string Bold(const std::string& text) { return kBoldOn + text + kBoldOff; }

// The number of stops travels as one raw byte in the tag, not as digits: SkipPiece(3) passes a
// one-character string whose value is 3.
std::string SkipPiece(int stops) { return MakeMarkupTag(kPieceSpan, std::string(1, static_cast<char>(stops))); }

// nearbyint follows the current rounding mode, by default halves to the even number: 2.5 gives 2
// and 3.5 gives 4.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

QString ShownText(const std::string& text)
{
  QString s = QString::fromStdString(text);
  // The pairs must go first; a lone pass over the carriage returns would turn each pair into two
  // line breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// Parameters cut at the separator; empty parameters are skipped.
std::vector<std::string> CutParameters(const std::string& text, char separator)
{
  std::vector<std::string> result;
  // Without a separator the whole text is parameter 0, even when it is empty, and the length limit
  // below does not apply.
  if (separator == 0) {
    result.push_back(text);
    return result;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == separator) ++pos;
    if (pos >= text.size()) break;
    size_t end = text.find(separator, pos);
    if (end == std::string::npos) end = text.size();
    // A parameter keeps at most 255 bytes; the rest is dropped, since pos moves on to the
    // separator. As empty pieces leave no entry, later ones move up: "a;;b" cut at ";" gives a as
    // 0 and b as 1.
    result.push_back(text.substr(pos, std::min<size_t>(end - pos, 255)));
    pos = end;
  }
  return result;
}

// The next listing starts in the user's size again.
struct TListingFontRestore {
  TPrintServer& Job;
  // Being a destructor, this runs on every way out of a print method, including the early returns
  // after an abort.
  ~TListingFontRestore() { Job.RestoreListingFont(); }
};

}  // namespace

// --- abort window -----------------------------------------------------------------------------

TdlgPrintAbort::TdlgPrintAbort(std::function<void()> onAbort) : OnAbort_(std::move(onAbort))
{
  setObjectName(QStringLiteral("dlgPrintAbort"));
  setWindowTitle(QStringLiteral("Ausdruck"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
  setFixedSize(288, 148);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::StyledPanel);
  bevel->setGeometry(8, 8, 272, 96);
  Label1 = new QLabel(bevel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  Label1->setGeometry(5, 8, 261, 79);
  CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(106, 112, 75, 25);
  CancelBtn->setDefault(true);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
  // The window's own centre is taken off the screen's: on a 1920 x 1080 screen at the origin the
  // top left corner lands at 959 - 143 = 816 and 539 - 73 = 466.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

// The button and the title bar both end here. QDialog::closeEvent may call reject() in turn, so
// the callback can run twice for one click; it must stay harmless when repeated, as Abort is by
// only setting a flag.
void TdlgPrintAbort::closeEvent(QCloseEvent* event)
{
  if (OnAbort_) OnAbort_();
  QDialog::closeEvent(event);
}

// Escape reaches a dialog through reject() without a close event, so the callback is needed here
// too.
void TdlgPrintAbort::reject()
{
  if (OnAbort_) OnAbort_();
  QDialog::reject();
}

// --- font -------------------------------------------------------------------------------------

void TDummyFont::SetName(const std::string& name)
{
  // An empty or unchanged name is ignored, so OnChange, which makes the job measure its font
  // again, runs only on a real change.
  if (name.empty() || name == Name_) return;
  Name_ = name;
  if (OnChange) OnChange(*this);
}

void TDummyFont::SetSize(int size)
{
  if (size <= 0 || size == Size_) return;
  Size_ = size;
  if (OnChange) OnChange(*this);
}

// --- job --------------------------------------------------------------------------------------

QWidget*& TPrintServer::MainWidgetOverride()
{
  // Handed out by reference so that a caller can assign to it. While it is null, BeginJob takes
  // the window that holds the MDI area.
  static QWidget* widget = nullptr;
  return widget;
}

TPrintServer::TPrintServer() : Printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
  // A change of Font_ reaches the canvas at once. Before BeginJob has made a canvas, RefreshFont
  // returns without effect and the values wait in Font_.
  Font_.OnChange = [this](TDummyFont&) { RefreshFont(); };
}

TPrintServer::~TPrintServer()
{
  try {
    // JobStarted_ tells that the dialog was accepted, not that a painter exists; EndDocument copes
    // with a missing one.
    if (JobStarted_) {
      if (!EndDocument()) Aborted_ = true;
      if (AbortWindow_) AbortWindow_->hide();
      AbortWindow_.reset();
    }
  } catch (...) {
    // Destruction goes on: the main window must come back.
  }
  // The canvas draws through the painter and the painter on the printer, so they go in this order.
  // After a normal EndDocument both are already gone.
  Canvas_.reset();
  Painter_.reset();
  PdfTemp_.reset();
  if (DisabledWidget_) DisabledWidget_->setEnabled(true);
  try {
    MainWindow().InstallAppDeActivate();
  } catch (...) {
  }
  CurrentPrintPage = 0;
}

// Closes the document and tells whether it was completed. A second call finds no painter and
// answers from Aborted_ alone. An aborted PDF never reaches its target name when a temporary file
// is in use: that file is removed with PdfTemp_.
bool TPrintServer::EndDocument()
{
  if (!Painter_) return !Aborted_;
  Canvas_.reset();
  if (Aborted_) {
    // Only a native print job is cancelled at the printer, and that has to happen before the
    // painter ends, as ending it would finish the job.
    if (Printer_->outputFormat() == QPrinter::NativeFormat) Printer_->abort();
    Painter_->end();
    Painter_.reset();
    return false;
  }
  const bool ended = Painter_->end();
  Painter_.reset();
  if (PdfTemp_ && ended) {
    QFile::remove(PdfTarget_);
    // Once renamed, the file is the finished PDF. Auto-removal must be off then, or it would be
    // deleted together with PdfTemp_.
    if (PdfTemp_->rename(PdfTarget_)) PdfTemp_->setAutoRemove(false);
  }
  return ended;
}

// Two horoscopes become the pair and clear Horoscope_, which makes PrintHeading name the pair in
// the job text. A single one sets Horoscope_ and leaves the pair as it was. Only the pointers are
// stored, so the objects must outlive their use in headings and page headers.
void TPrintServer::SetHoroscopes(THorBasis* first, THorBasis* second)
{
  if (second) {
    PairA_ = first;
    PairB_ = second;
    Horoscope_ = nullptr;
  } else {
    Horoscope_ = first;
  }
}

void TPrintServer::SetPair(THorBasis* a, THorBasis* b)
{
  PairA_ = a;
  PairB_ = b;
}

void TPrintServer::Abort()
{
  // Nothing is torn down here, because the call comes from event handling in the middle of a print
  // loop. The loops see the flag and return, and EndDocument then discards the job.
  Aborted_ = true;
}

// Printing runs in the GUI thread, so a click on the abort button is delivered only when the loops
// call this.
void TPrintServer::ProcessMessages() { QCoreApplication::processEvents(); }

bool TPrintServer::BeginJob() { return BeginJob(false); }

bool TPrintServer::SelectionOnly() const { return Printer_->printRange() == QPrinter::Selection; }

// Returns false only when the dialog was not accepted. True does not promise a printable page:
// after an early abort or a painter that could not begin, the result is also true, with Aborted_
// set.
bool TPrintServer::BeginJob(bool offerSelection)
{
  Printer_->setDocName(QStringLiteral("DALVOS"));
  // Without a printer the job writes a PDF; the dialog asks for its name.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    Printer_->setOutputFormat(QPrinter::PdfFormat);
    if (Printer_->outputFileName().isEmpty())
      Printer_->setOutputFileName(QDir::home().filePath(QStringLiteral("Ausdruck.pdf")));
  }
  QWidget* main = MainWidgetOverride();
  if (!main)
    if (QMdiArea* area = MainWindow().MdiArea()) main = area->window();
  {
    QPrintDialog dialog(Printer_.get(), main);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, offerSelection);
    const int result = RunModalDialog("QPrintDialog", &dialog, [&dialog] { return dialog.exec(); });
    JobStarted_ = result == QDialog::Accepted || result == mrOk;
  }
  if (!JobStarted_) return false;

  if (main) {
    DisabledWidget_ = main;
    main->setEnabled(false);
  }
  AbortWindow_ = std::make_unique<TdlgPrintAbort>([this] { Abort(); });
  SetJobText(JobText_);
  AbortWindow_->show();
  if (main) main->setEnabled(false);
  // Gives the abort window a chance to paint and already takes a click, hence the test that
  // follows.
  ProcessMessages();
  if (Aborted_) return true;

  const int mode = CurrentPageMode();
  // Set before the painter begins, so that the first page already has it: upright for page mode 1,
  // landscape for the other modes.
  Printer_->setPageOrientation(mode == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
  if (Printer_->outputFormat() == QPrinter::PdfFormat && !Printer_->outputFileName().isEmpty()) {
    PdfTarget_ = Printer_->outputFileName();
    // The PDF grows under a temporary name in the target's own folder, so a later rename stays
    // within one file system. PdfTarget_ keeps the real name for that rename and for the abort
    // window. If the temporary file cannot be opened, the printer writes to the target directly.
    PdfTemp_ = std::make_unique<QTemporaryFile>(PdfTarget_ + QStringLiteral(".XXXXXX"));
    if (PdfTemp_->open()) {
      // Only the unique name is wanted; the printer opens the file by that name itself.
      PdfTemp_->close();
      Printer_->setOutputFileName(PdfTemp_->fileName());
    } else {
      PdfTemp_.reset();
    }
  }
  Painter_ = std::make_unique<QPainter>();
  if (!Painter_->begin(Printer_.get())) {
    Painter_.reset();
    // A painter that cannot begin counts as an abort, so later print calls do nothing and
    // EndDocument returns false.
    Aborted_ = true;
    return true;
  }
  DocumentBegun_ = true;
  Canvas_ = std::make_unique<TCanvas>(*Painter_);
  Canvas_->SetFontColour(0);

  SetJobText(JobText_);
  ProcessMessages();
  if (Aborted_) return true;
  PageCount_ = 0;
  // The metrics must be read and turned for the page mode before StartPage, which computes the
  // frame from them.
  ReadPageMetrics(*Printer_, Metrics);
  if (Aborted_) return true;
  ApplyPageOrientation(*Printer_, Metrics, mode);
  StartPage();
  RefreshFont();
  return true;
}

// Opens the next logical page: counts it, computes its frame, draws header and footer and puts Y
// at the top of the frame. Callers test Aborted_ afterwards, since no page is opened once it is
// set.
void TPrintServer::StartPage(int)
{
  // An aborted job starts no page: the page count stays where the user stopped.
  if (!Canvas_ || Aborted_) return;
  ++PageCount_;
  CurrentPrintPage = PageCount_;
  const int mode = CurrentPageMode();
  ComputePageFrame(0, Metrics, Frame, mode);
  if (Aborted_) return;
  // In page mode 3 two logical pages share a sheet: pages 1 and 2 are the left and right half of
  // the first, and page 3 calls newPage. In other modes each page is a sheet of its own. Page 1
  // needs no newPage, because beginning the painter has opened it.
  if (PageCount_ % 2 == 1 || mode != 3) {
    if (PageCount_ != 1) Printer_->newPage();
    ComputePageFrame(1, Metrics, Frame, mode);
  } else {
    ComputePageFrame(2, Metrics, Frame, mode);
  }
  // Header and footer are drawn with the flags at 0; the value the caller had set comes back
  // afterwards.
  const uint8_t flags = MarkupDrawFlags;
  MarkupDrawFlags = 0;
  DrawHeaderFooter(*Canvas_, Frame, Horoscope_, PairA_, PairB_);
  MarkupDrawFlags = flags;
  // Header and footer use the same canvas, so the listing font is set again, including a reduction
  // still in force from FitListingFont.
  RefreshFont();
  Y = Frame.Top;
  SetJobText(JobText_);
}

void TPrintServer::SetJobText(const std::string& text)
{
  JobText_ = text;
  if (!AbortWindow_) return;
  std::string label = "Drucke\r\n" + text + "\r\nauf\r\n";
  QString device = Printer_->printerName();
  // Without a printer name the label shows a file name, and the target's rather than that of the
  // temporary file.
  if (device.isEmpty()) device = QFileInfo(PdfTarget_.isEmpty() ? Printer_->outputFileName() : PdfTarget_).fileName();
  label += device.toStdString();
  // The page number appears from the second page on; ShownText turns the lone carriage return into
  // a line break.
  if (PageCount_ >= 2) label += "\rSeite " + std::to_string(PageCount_);
  AbortWindow_->Label1->setText(ShownText(label));
}

// Applies the listing font and measures it anew. Name and size are chosen separately: Font_ first,
// then the page settings, then Arial and 10. Everything based on LineHeight is out of date after
// this call, so step, gap and column values must be computed later.
void TPrintServer::RefreshFont()
{
  if (!Canvas_) return;
  const TPageSettings& s = PageSettings();
  const std::string name = !Font_.Name().empty() ? Font_.Name() : !s.FontName.empty() ? s.FontName : "Arial";
  const int size = Font_.Size() > 0 ? Font_.Size() : s.FontSize > 0 ? s.FontSize : 10;
  Canvas_->SetFontName(name);
  Canvas_->SetFontStyle(0);
  SetPageFontSize(*Canvas_, size, 1.0, CurrentPageMode());
  // The reduction works on the height that SetPageFontSize has just set: a height of 100 with a
  // factor of 0.8 becomes 80, and never less than 1.
  if (FitFactor_ < 1) Canvas_->SetFontHeight(std::max(1, Round(Canvas_->FontHeight() * FitFactor_)));
  TmHeight_ = Canvas_->TextHeight("W");
  // Measured against the printer, so the leading is in the same units as the text height; a
  // negative leading counts as 0.
  TmExternalLeading_ = std::max(0, QFontMetrics(Canvas_->QtFont(), Printer_.get()).leading());
}

// Shrinks the font until the width returned by measure fits. The callback has to rebuild its tab
// stops on each call, because it runs again after every change of font; its last run leaves the
// caller's tabs and columns matching the final size. The caller must then have the font restored
// when its listing ends.
void TPrintServer::FitListingFont(const std::function<int()>& measure, bool wholeFrame)
{
  if (!Canvas_) return;
  // Text too small to read helps nobody: below this the lines may run over.
  constexpr double kSmallest = 0.4;
  int width = measure();
  for (int tries = 0; tries < 8; ++tries) {
    const int gap = LineHeight() / 2;
    const int available = Frame.Right - Frame.Left;
    // With a fixed number of columns the text has to fit one of them: a frame of 2000, a gap of 20
    // and three columns leave (2000 - 40) / 3 = 653.
    const int room =
        FixedColumns > 1 && !wholeFrame ? (available - (FixedColumns - 1) * gap) / FixedColumns : available;
    if (width <= room || room <= 0 || FitFactor_ <= kSmallest) return;
    // Widths grow with the font nearly in proportion; the rounding of each
    // cell takes a little more.
    FitFactor_ = std::max(kSmallest, FitFactor_ * room / width * 0.99);
    RefreshFont();
    width = measure();
  }
}

void TPrintServer::RestoreListingFont()
{
  if (FitFactor_ == 1) return;
  FitFactor_ = 1;
  RefreshFont();
}

int TPrintServer::DrawnWidth(TStringList& list, const TTabListe& tabs, int count)
{
  if (!Canvas_) return 0;
  // A negative count takes the whole list, and one beyond its end is cut to the list's length.
  const int n = count < 0 ? list.GetCount() : std::min(count, list.GetCount());
  int widest = 0;
  for (int k = 0; k < n; ++k) widest = std::max(widest, DrawTabbedText(*Canvas_, 0, -1, tabs, ListLineText(list, k)));
  // Markup in the last line may have left a style switched on.
  Canvas_->SetFontStyle(0);
  return widest;
}

// Text height plus leading, spaced by 1.4: 50 becomes 70. It is at least 1 because LinesLeft and
// others divide by it.
int TPrintServer::LineHeight() const { return std::max(1, Round((TmHeight_ + TmExternalLeading_) * 1.4)); }

// Counts whole lines only. Once Y has passed the bottom the result is 0 or negative, so callers
// clamp it or compare it with a minimum.
int TPrintServer::LinesLeft() const { return (Frame.Bottom - Y) / LineHeight(); }

// Takes the largest number of columns, up to three, that hold the given width. In a frame of 2000
// with a gap of 20, a width up to 653 gives three columns, up to 990 two, and more gives one. A
// FixedColumns of 1 or more overrides the choice; ColumnWidth follows from the final number.
void TPrintServer::SetColumns(int width)
{
  const int gap = LineHeight() / 2;
  const int available = Frame.Right - Frame.Left;
  if (width <= (available - 2 * gap) / 3) Columns = 3;
  else if (width <= (available - gap) / 2) Columns = 2;
  else Columns = 1;
  if (FixedColumns >= 1) Columns = FixedColumns;
  ColumnWidth = (available - (Columns - 1) * gap) / Columns;
}

// Call before drawing a block of lines: it empties MarkupLineElements, which
// DrawCollectedFrameLines draws and empties again after the block.
void TPrintServer::SetColourFlagsForPage()
{
  MarkupDrawFlags = PageSettings().ColourPrint ? 15 : 8;
  if (!MarkupLineElements) MarkupLineElements = std::make_unique<TLineElements>();
  MarkupLineElements->Clear();
}

void TPrintServer::DrawCollectedFrameLines()
{
  if (!MarkupLineElements || !Canvas_) return;
  const int w = std::max(1, Canvas_->TextHeight("W"));
  // The ratio of row spacing to text height, for example 70 / 50 = 1.4, fits the collected lines
  // to the spacing of the printed rows.
  MarkupLineElements->RowFactor = static_cast<double>(LineHeight()) / w;
  MarkupLineElements->LineWidth = 1;
  MarkupLineElements->Draw(*Canvas_, 1);
  MarkupLineElements->LineWidth = 4;
  MarkupLineElements->Clear();
}

// The middle of the gap before column c. With a left edge of 100, columns of 653 and a gap of 20,
// column 0 ends at 753, column 1 begins at 773 and the rule for c = 1 stands at 763.
int TPrintServer::GetSeparatorColumnsX(int c) const
{
  const int gap = LineHeight() / 2;
  return Frame.Left + c * (ColumnWidth + gap) - gap / 2;
}

// Y must still be the top of the block, so callers draw the rules before moving Y. A single column
// gets none.
void TPrintServer::DrawColumnRules(int rows)
{
  Canvas_->SetPen({0, 1, TPenStyle::Solid});
  for (int c = 1; c < Columns; ++c) {
    const int x = GetSeparatorColumnsX(c);
    Canvas_->Line(x, Y, x, Y + rows * LineHeight());
  }
}

void TPrintServer::DrawListLine(TStringList& list, int index, int x, int y, const TTabListe& tabs)
{
  DrawTabbedText(*Canvas_, x, y, tabs, ListLineText(list, index));
  // Markup in a line may leave style or colour changed; without the reset it would run on into the
  // next line.
  Canvas_->SetFontStyle(0);
  Canvas_->SetFontColour(0);
}

// Prints the boxed heading of a listing and sets the job text. The kind picks the title and the
// wording of the lines, and what the parameters mean depends on it. The box is as wide as its
// text, shrunk if needed to stay in the frame, and Y ends below it.
void TPrintServer::PrintHeading(int kind, const std::string& text, char separator)
{
  if (Aborted_ || !Canvas_) return;
  const std::vector<std::string> p = CutParameters(text, separator);
  // A parameter that was not given reads as empty, so the cases below need no check of the count.
  auto param = [&p](size_t i) { return i < p.size() ? p[i] : std::string(); };
  const std::string n = Horoscope_ ? Horoscope_->DisplayName() : std::string();
  const std::string a = PairA_ ? PairA_->DisplayName() : std::string();
  const std::string b = PairB_ ? PairB_->DisplayName() : std::string();
  const std::string kindTitle = Horoscope_ ? Horoscope_->GetFullKindTitle(0) : std::string();

  static const char* const kTitles[23] = {"Datei",
                                          "Notizen",
                                          "Astronomische Details",
                                          "Aspekte",
                                          "Elemente",
                                          "Halbsummen",
                                          "Synastrieaspekte",
                                          "Halbsummen",
                                          "Achsenkontakte",
                                          "Mundanliste",
                                          "Transitliste",
                                          "Direktionsliste",
                                          "Rhythmusliste",
                                          "Paranliste",
                                          "Astrokartografie",
                                          "Lineargrafik",
                                          "Traditionelle Würden",
                                          "Progressions-Liste",
                                          "Fixstern-Liste",
                                          "Gesamtliste",
                                          "Tickliste",
                                          "Dasa-Liste",
                                          "sensitive Punkte"};
  const std::string title = kind >= 0 && kind <= 22 ? kTitles[kind] : std::string();
  const std::string vom = Bold(title) + " vom " + param(0);
  const std::string fuer = Bold(title) + " für " + n;
  const std::string pair = Bold(title) + ": " + a + " - " + b;

  // Job text.
  std::string job = title;
  try {
    if (kind == 0) {
      job += " " + param(0);
    } else if (kind == 6 || kind == 7 || !Horoscope_) {
      if (PairA_ && PairB_) job += " " + a + " - " + b;
    } else {
      job += " für \"" + n + "\"";
    }
  } catch (...) {
  }
  SetJobText(job);

  std::string dateAndPlace;
  if (Horoscope_) {
    // Date, time and zone appear only when the time is known; the place is added independently of
    // that.
    if (Horoscope_->IsTimeKnown()) {
      const CEphTime& t = Horoscope_->GetTime();
      dateAndPlace = t.GetDateText(4) + " " + t.GetTimeText(1) + " " + t.GetZoneName() + " ";
    }
    if (Horoscope_->IsPlaceKnown()) dateAndPlace += Horoscope_->GetOrt().GetName();
  }

  std::vector<std::string> lines;
  switch (kind) {
    case 0: lines = {"Horoskopliste der Datei " + Bold(param(0)) + "  "}; break;
    case 1:
      lines = {"Notizen" + SkipPiece(3) + "\t"};
      if (Horoscope_) Horoscope_->AddInfoLines(lines);
      break;
    case 3: lines = {fuer, "Aspektorben-Datei : " + param(0)}; break;
    case 5:
      // The number of parameters decides their meaning: with two, the second is the half axes;
      // with three, the second is the orb and the third the half axes. "A;1;90" cut at ";" thus
      // prints 90 as half axes and 1 as orb.
      if (p.size() == 2) lines = {Bold(param(0)) + " für " + n + ";  Halbachsen : " + param(1)};
      else lines = {Bold(param(0)) + " für " + n, "Halbachsen : " + param(2) + ";  Orbis : " + param(1)};
      break;
    case 6: lines = {pair, "Aspektorben-Datei : " + param(0)}; break;
    case 7: lines = {Bold(param(0)) + ": " + a + " - " + b, "Teiler : " + param(2)}; break;
    case 8:
    case 9:
    case 17:
    case 21: lines = {vom}; break;
    case 10:
      lines = {vom, "für " + n + (kindTitle.empty() ? "" : " " + kindTitle) + "\tOrbis:" + param(1)};
      if (!dateAndPlace.empty()) lines.push_back(dateAndPlace + SkipPiece(1) + "\t");
      break;
    case 11: {
      std::string line = "für " + n + (kindTitle.empty() ? "" : "(" + kindTitle + ")");
      if (Horoscope_ && Horoscope_->IsTimeKnown()) {
        const CEphTime& t = Horoscope_->GetTime();
        line += ", " + t.GetDateText(4) + " " + t.GetTimeText(1) + " " + t.GetZoneName() + " ";
      }
      if (Horoscope_ && Horoscope_->IsPlaceKnown()) line += ", " + Horoscope_->GetOrt().GetName();
      lines = {vom, param(1), line};
      break;
    }
    case 12:
      lines = {vom, "für " + n + (kindTitle.empty() ? "" : " " + kindTitle) + ";   \tRhythmus: " + param(1)};
      if (!dateAndPlace.empty()) lines.push_back(dateAndPlace + SkipPiece(1) + "\t");
      break;
    case 13:
    case 14:
    case 15: lines = {fuer, param(0)}; break;
    case 2:
    case 4:
    case 16:
    case 18:
    case 19:
    case 20:
    case 22: lines = {fuer}; break;
    default: break;
  }

  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  TTabListe tabs;
  int w = 0;
  // Takes the factor 1.4 out of LineHeight and spaces the heading by 1.2: 70 becomes 60. It is a
  // function because the fitting below changes LineHeight between calls.
  auto stepOf = [this] { return Round(LineHeight() / 1.4 * 1.2); };
  // The box stands inside the frame, as the lines below it do: in page mode
  // 3 the left page's frame ends where the right page begins.
  FitListingFont(
      [&] {
        tabs.Clear();
        w = lines.empty() ? 0 : MeasureColumnsWide(*Canvas_, tabs, list);
        // The padding on both sides belongs to the box and has to fit as well.
        return w + 2 * (stepOf() / 3);
      },
      true);
  const TListingFontRestore restore{*this};
  const int count = static_cast<int>(lines.size());
  // The heading needs its own lines and three more, so that it does not stand alone at the foot of
  // a page.
  if (LinesLeft() < count + 3) StartPage();
  if (Aborted_) return;
  // Computed after the fitting and a possible page change, so that text and box use the final
  // font.
  const int step = stepOf();
  const int pad = step / 3;
  // Kind 14 puts its box above the current position. With a pad of 20, a step of 60 and two lines,
  // Y goes from 500 to 320, and the advance at the end, 120 + 80 - 20, brings it back to 500,
  // unless it was stopped at 0 here.
  if (kind == 14) Y = std::max(0, Y - 3 * pad - count * step);
  for (int i = 0; i < count; ++i) DrawListLine(list, i, Frame.Left + pad, Y + pad + i * step, tabs);
  SetScaledPen(*Canvas_, 0, 1, 0, Metrics.UnitsPerCm);
  Canvas_->SetBrushStyle(TBrushStyle::Clear);
  DrawBoxSides(*Canvas_, Frame.Left, Y, Frame.Left + w + 2 * pad, Y + count * step + 2 * pad, 15);
  Canvas_->SetBrushStyle(TBrushStyle::Solid);
  Y += count * step + 4 * pad - (kind == 14 ? pad : 0);
  ProcessMessages();
}

// Prints a list in as many columns as its width allows, filling each column downwards before the
// next. A layout may limit the number of lines and name a line to be repeated at the head of later
// columns. Y ends below the tallest column.
void TPrintServer::PrintLines(TStringList& list, const TListLayout* layout)
{
  if (list.GetCount() == 0 || !Canvas_) return;
  ProcessMessages();
  if (Aborted_) return;
  const int count = layout ? std::min(layout->LineCount, list.GetCount()) : list.GetCount();
  const int repeat = layout ? layout->RepeatLine : -1;
  if (count <= 0) return;

  TTabListe tabs;
  FitListingFont([&] {
    tabs.Clear();
    MeasureColumnsNarrow(*Canvas_, tabs, list);
    FillAlignWidthsAll(tabs, list, 3);
    const int widest = DrawnWidth(list, tabs, count);
    // Set inside the measurement, so that the number of columns belongs to the font size finally
    // chosen.
    SetColumns(widest);
    return widest;
  });
  const TListingFontRestore restore{*this};

  // Printing begins with the repeat line itself; lines ahead of it are not printed here.
  int i = std::max(0, repeat);
  bool first = true;
  const int gap = LineHeight() / 2;
  for (;;) {
    ProcessMessages();
    if (Aborted_) return;
    // A column whose first row repeats the repeat line needs a second row to move on.
    const int minimal = repeat >= 0 && i != 0 && i != repeat ? 2 : 1;
    if (LinesLeft() < minimal) {
      // Not even a fresh page holds the lines (a font taller than the frame).
      if (Y == Frame.Top) return;
      StartPage();
      continue;
    }
    SetColourFlagsForPage();
    int rows = count - i;
    if (repeat >= 0) {
      rows += Columns;
      if (first) rows -= 1;
    }
    rows = (rows + Columns - 1) / Columns;
    rows = std::max(0, std::min(rows, LinesLeft()));
    bool complete = false;
    for (int c = 0; c < Columns; ++c) {
      const int x = Frame.Left + c * (ColumnWidth + gap);
      for (int r = 0; r < rows; ++r) {
        int index;
        // A repeated head uses up a row but does not advance i, so no list line is lost to it.
        if (r == 0 && repeat >= 0 && i != 0 && i != repeat) {
          index = repeat;
        } else {
          index = i;
          ++i;
        }
        // In the last block i runs on past the end while the remaining rows are counted off, so
        // the index needs this check.
        if (index < count) DrawListLine(list, index, x, Y + r * LineHeight(), tabs);
        if (i >= count) complete = true;
      }
    }
    first = false;
    if (i >= count) complete = true;
    DrawCollectedFrameLines();
    MarkupDrawFlags = 0;
    ProcessMessages();
    if (Aborted_) return;
    DrawColumnRules(rows);
    if (complete) {
      Y += rows * LineHeight();
      return;
    }
    StartPage();
    if (Aborted_) return;
  }
}

// Prints a list in one column with the caller's tab stops, without fitting the font. FixedColumns
// stays at 1 afterwards.
void TPrintServer::PrintTable(TStringList& list, const TTabListe& tabs)
{
  if (list.GetCount() == 0 || Aborted_ || !Canvas_) return;
  FixedColumns = 1;
  SetColumns(1);
  const int n = list.GetCount();
  const int wholeFrame = (Frame.Bottom - Frame.Top) / LineHeight();
  // A table that does not fit the rest of the page moves to a new one only if a whole frame is
  // clearly larger than it. With 20 rows and room for 10, a frame of 40 lines starts a new page,
  // as 40 > 30; with a frame of 28 the table begins here and is split.
  if (n > LinesLeft() && wholeFrame > 1.5 * n) StartPage();
  int i = 0;
  for (;;) {
    if (Aborted_) return;
    const int rows = std::max(0, std::min(n - i, LinesLeft()));
    // Not a single row fits on a fresh page; without this exit the loop would open pages forever.
    if (rows == 0 && Y == Frame.Top) return;
    SetColourFlagsForPage();
    for (int r = 0; r < rows; ++r, ++i) DrawListLine(list, i, Frame.Left, Y + r * LineHeight(), tabs);
    DrawCollectedFrameLines();
    MarkupDrawFlags = 0;
    if (Aborted_) return;
    if (i >= n) {
      Y += rows * LineHeight();
      return;
    }
    StartPage();
  }
}

// Prints lines whose tab columns lie symmetrically around column 4, grouped by their beginning and
// spread over several page columns. The tab widths are evened out before the number of page
// columns is chosen.
void TPrintServer::PrintInColumns(TStringList& source)
{
  if (source.GetCount() == 0 || !Canvas_) return;
  std::vector<std::string> lines;
  for (int k = 0; k < source.GetCount(); ++k) lines.push_back(ListLineText(source, k));
  TStringList list;
  for (const std::string& line : GroupColumnLines(lines)) list.Add(line);
  if (list.GetCount() == 0) return;

  TTabListe tabs;
  FitListingFont([&] {
    tabs.Clear();
    const int total = MeasureColumns(*Canvas_, tabs, list);
    const int stop8 = tabs.Stop(8);
    int m = 0;
    int big = 0;
    // Looks outwards from the middle for the widest span, m, and the outermost one in use, big. A
    // left span of 30 at k = 1 and a right span of 50 at k = 2 give m = 50 and big = 2, so columns
    // 2, 3, 5 and 6 become 50 wide and column 4 becomes 100.
    for (int k = 1; k <= 4; ++k) {
      const int left = tabs.GetSpan(3 - k, 4 - k);
      const int right = tabs.GetSpan(3 + k, 4 + k);
      m = std::max({m, left, right});
      if (left > 0 || right > 0) big = k;
    }
    for (int k = 1; k <= big; ++k) {
      tabs.SetColumnWidth(4 - k, m);
      tabs.SetColumnWidth(4 + k, m);
    }
    if (m != 0) tabs.SetColumnWidth(4, 2 * m);
    FillAlignWidthsAll(tabs, list, 3);
    tabs.Widen(8, Canvas_->TextWidth("W"));
    // The total was measured before the widths changed, so the shift of stop 8 is added: a total
    // of 400 with the stop moving from 380 to 430 gives 450.
    const int width = total + (tabs.Stop(8) - stop8);
    SetColumns(width);
    return width;
  });
  const TListingFontRestore restore{*this};

  const int n = list.GetCount();
  const int gap = LineHeight() / 2;
  int i = 0;
  // Every operation stops on abort: the tables of the details window may be long.
  for (;;) {
    ProcessMessages();
    if (Aborted_) return;
    const int rows = std::max(0, std::min((n - i + Columns - 1) / Columns, LinesLeft()));
    if (rows == 0 && Y == Frame.Top) return;
    SetColourFlagsForPage();
    for (int c = 0; c < Columns; ++c) {
      const int x = Frame.Left + c * (ColumnWidth + gap);
      for (int r = 0; r < rows && i < n; ++r, ++i) DrawListLine(list, i, x, Y + r * LineHeight(), tabs);
      // Each column draws its own collected lines and the next one starts with an empty
      // collection.
      DrawCollectedFrameLines();
      SetColourFlagsForPage();
    }
    MarkupDrawFlags = 0;
    DrawColumnRules(rows);
    if (i >= n) {
      Y += rows * LineHeight();
      return;
    }
    StartPage();
    if (Aborted_) return;
  }
}

// Cuts text into lines at any line ending and, if asked, wraps them to the width in the canvas's
// current font. Empty lines are kept and empty text gives one empty line, but a line ending at the
// very end adds none.
std::vector<std::string> BreakTextLines(TCanvas& canvas, int width, bool wrap, const std::string& text)
{
  std::vector<std::string> raw;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      raw.push_back(text.substr(pos));
      break;
    }
    raw.push_back(text.substr(pos, end - pos));
    // A carriage return with its line feed is one break, so "a\r\n\r\nb" gives a, an empty line
    // and b.
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    if (pos == text.size()) break;
  }
  if (!wrap) return raw;
  std::vector<std::string> result;
  for (const std::string& line : raw) {
    if (line.empty()) {
      result.push_back(line);
      continue;
    }
    size_t at = 0;
    while (at < line.size()) {
      size_t len = std::min<size_t>(255, line.size() - at);
      // Pieces end on whole UTF-8 characters.
      const auto whole = [&] {
        while (len > 1 && at + len < line.size() && (static_cast<unsigned char>(line[at + len]) & 0xC0) == 0x80) --len;
      };
      whole();
      // Shortens the piece until it fits but stops at about five bytes, so even a very narrow
      // width makes progress and the outer loop ends.
      while (len > 5 && canvas.TextWidth(line.substr(at, len)) > width) {
        --len;
        whole();
      }
      if (at + len < line.size()) {
        // A space right at the cut stays with this piece; otherwise the next line would begin with
        // it.
        if (line[at + len] == ' ') {
          ++len;
        } else {
          // Searches backwards for a space or punctuation mark to break after, but no further than
          // half the piece: for 20 bytes, from 20 down to 10. If there is none, the word is cut
          // where the width ends.
          for (size_t k = len; k >= std::max<size_t>(1, len / 2); --k) {
            if (std::string_view(" ,-.:;").find(line[at + k - 1]) != std::string_view::npos) {
              len = k;
              break;
            }
          }
        }
      }
      result.push_back(line.substr(at, len));
      at += len;
    }
  }
  return result;
}

// Drops the empty lines of the input and puts one wherever the first four bytes change. "AB1 x",
// "AB1 y", "CD2 z" thus get an empty line before the third. Shorter lines are compared by what
// they have.
std::vector<std::string> GroupColumnLines(const std::vector<std::string>& lines)
{
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (!line.empty()) kept.push_back(line);
  std::vector<std::string> result;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k > 0 && kept[k].substr(0, 4) != kept[k - 1].substr(0, 4)) result.emplace_back();
    result.push_back(kept[k]);
  }
  return result;
}

void TPrintServer::PrintText(bool wrap, const std::string& text)
{
  if (!Canvas_) return;
  TStringList list;
  // Wrapped to the full frame width at the present font; PrintLines then measures the result
  // itself and may still choose several columns.
  for (const std::string& line : BreakTextLines(*Canvas_, Frame.Right - Frame.Left, wrap, text)) list.Add(line);
  PrintLines(list);
}

void TPrintServer::PrintTrademarkBox()
{
  if (Aborted_ || !Canvas_) return;
  const int t = Canvas_->TextHeight("W");
  // A square of three text heights in the top right corner of the frame: with a height of 50 it is
  // 150 wide and high. Y is left alone.
  DrawTrademarkBox(*Canvas_, Frame.Right - 3 * t, Frame.Top, Frame.Right, Frame.Top + 3 * t);
}

void TPrintServer::DrawDoubleFrame(int left, int top, int right, int bottom)
{
  if (Aborted_ || !Canvas_) return;
  // With a filled brush the rectangles would cover what is already drawn inside them; the solid
  // brush is put back for later drawing.
  Canvas_->SetBrushStyle(TBrushStyle::Clear);
  Canvas_->SetPen({0, 1, TPenStyle::Solid});
  Canvas_->Rectangle(left, top, right, bottom);
  Canvas_->Rectangle(left + 2, top + 2, right - 2, bottom - 2);
  Canvas_->SetBrushStyle(TBrushStyle::Solid);
}
