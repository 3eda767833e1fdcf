#pragma once
// The one print job through which every window prints. A window creates it,
// names the horoscope or pair the job is about, starts it (print dialog and
// abort window), calls printing operations (heading block, listings in one
// to three columns, tables, plain texts, chart pages, frames) and destroys
// it, which ends the document or discards it when the user aborted.
//
// The job keeps its own abort state: Qt's print engines cannot always take
// back a begun document, so every operation tests the state and stops, and
// a PDF is written to a temporary file that only a finished job moves to the
// chosen name. Positions are device units of the printer canvas.

#include "core/canvas.h"
#include "data/output_services.h"
#include "data/ui/left_out_points.h"
#include "output/page_geometry.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QTemporaryFile;
class QWidget;
class TMyCanvas;
class TStringList;
class TTabListe;
struct TListLayout;

// "Ausdruck": the job's text and a cancel button that aborts the job.
class TdlgPrintAbort : public QDialog {
  Q_OBJECT
public:
  explicit TdlgPrintAbort(std::function<void()> onAbort);
  QLabel* Label1 = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  std::function<void()> OnAbort_;
};

// Name and size of the listing font; a change calls the event.
class TDummyFont {
public:
  std::function<void(TDummyFont&)> OnChange;
  const std::string& Name() const { return Name_; }
  int Size() const { return Size_; }
  void SetName(const std::string& name);
  void SetSize(int size);

private:
  std::string Name_;
  int Size_ = 0;
};

class TPrintServer : public IPrintServer {
public:
  TPrintServer();
  ~TPrintServer() override;
  TPrintServer(const TPrintServer&) = delete;
  TPrintServer& operator=(const TPrintServer&) = delete;

  // IPrintServer
  void SetHoroscopes(THorBasis* first, THorBasis* second) override;
  bool BeginJob() override;
  void PrintChartPage() override;
  void PrintDoubleChartPage(bool separate) override;
  void StartPage(int mode = 0) override;

  // The print dialog with its "selection" range offered (the file window).
  bool BeginJob(bool offerSelection);
  bool SelectionOnly() const;

  void SetPair(THorBasis* a, THorBasis* b);
  void PrintHeading(int kind, const std::string& text, char separator);
  // Markup lines page by page in one to three columns; the layout gives the
  // number of lines and the line repeated on top of every column.
  void PrintLines(TStringList& list, const TListLayout* layout = nullptr);
  void PrintTable(TStringList& list, const TTabListe& tabs);
  // Lines wider than the frame (a column of it, when the column count is
  // fixed, unless they span the whole frame) are printed in a smaller
  // listing font: measure lays the caller's lines out on the canvas in the
  // current font and answers their width; it runs again after each change of
  // the font, so the caller's stops always belong to the font in force. The
  // font stays until RestoreListingFont.
  void FitListingFont(const std::function<int()>& measure, bool wholeFrame = false);
  void RestoreListingFont();
  // The widest drawn line of the list at the stops.
  int DrawnWidth(TStringList& list, const TTabListe& tabs, int count = -1);
  void PrintInColumns(TStringList& list);
  void PrintText(bool wrap, const std::string& text);
  void PrintTrademarkBox();
  void DrawDoubleFrame(int left, int top, int right, int bottom);

  int LinesLeft() const;
  int LineHeight() const;
  void SetColumns(int width);
  void SetJobText(const std::string& text);
  void RefreshFont();

  bool Aborted() const { return Aborted_; }
  void Abort();
  const std::string& JobText() const { return JobText_; }
  int PageCount() const { return PageCount_; }
  bool JobStarted() const { return JobStarted_; }

  QPrinter& Printer() { return *Printer_; }
  TCanvas* Canvas() { return Canvas_.get(); }
  TdlgPrintAbort* AbortWindow() { return AbortWindow_.get(); }
  TDummyFont& Font() { return Font_; }

  PageFrame Frame;
  int Y = 0;
  int FixedColumns = 0;
  int Columns = 1;
  int ColumnWidth = 0;
  PageMetrics Metrics;

  // Lets a caller without a main window print: the widget disabled while
  // the job runs (the main window's by default).
  static QWidget*& MainWidgetOverride();

private:
  void ProcessMessages();
  void SetColourFlagsForPage();
  void DrawCollectedFrameLines();
  void DrawColumnRules(int rows);
  int GetSeparatorColumnsX(int c) const;
  void DrawListLine(TStringList& list, int index, int x, int y, const TTabListe& tabs);
  // Chart pages.
  void LeaveOutUncomputablePoints(THorBasis& h);
  void LayoutChartPage(TMyCanvas& canvas, THorBasis& h);
  void LayoutDoubleChartPage(TMyCanvas& canvas, THorBasis& a, THorBasis& b);
  void DrawTitleBox(TMyCanvas& canvas, THorBasis& h, int pad);
  void DrawPairTitleBox(TMyCanvas& canvas, THorBasis& h, bool last, int pad);
  void DrawNoteLine(TCanvas& canvas, const std::string& left, const std::string& right, int pad);
  void DrawPositionBox(TCanvas& canvas, THorBasis& h, int baseBottom, int boxes, int box, int pad);
  // Returns x where the staircase ends.
  int DrawAspectStaircase(THorBasis& h, int pad);
  void DrawStaircasePositions(THorBasis& h, int staircaseEnd, int pad);
  void PaintWheel(TMyCanvas& canvas, THorBasis* a, THorBasis* b, THorBasis* c, int left, int top, int right,
                  int bottom);
  void ChartFont(int size, uint8_t style = 0);
  bool EndDocument();

  int PageCount_ = 0;
  // The listing font's height relative to the size asked for: below 1
  // while lines are fitted to the frame.
  double FitFactor_ = 1;
  std::string JobText_;
  std::unique_ptr<TdlgPrintAbort> AbortWindow_;
  int TmHeight_ = 0;
  int TmExternalLeading_ = 0;
  bool JobStarted_ = false;
  bool Aborted_ = false;
  bool DocumentBegun_ = false;
  THorBasis* Horoscope_ = nullptr;
  // What the job has said of the points its pages leave out.
  TLeftOutPointsNotice LeftOutSaid_;
  THorBasis* PairA_ = nullptr;
  THorBasis* PairB_ = nullptr;
  std::unique_ptr<QPrinter> Printer_;
  std::unique_ptr<QPainter> Painter_;
  std::unique_ptr<TCanvas> Canvas_;
  TDummyFont Font_;
  // The PDF being written and the name it gets once the job ends well.
  std::unique_ptr<QTemporaryFile> PdfTemp_;
  QString PdfTarget_;
  QPointer<QWidget> DisabledWidget_;
  std::string PrinterName_;
};

// The lines of a plain text: split at line breaks; with wrap every line is
// broken into pieces that fit the width, after a blank or a punctuation mark
// in the second half of a piece, or hard where there is none.
std::vector<std::string> BreakTextLines(TCanvas& canvas, int width, bool wrap, const std::string& text);
// The lines of a column table without their empty lines, with an empty line
// between neighbours whose first four characters differ.
std::vector<std::string> GroupColumnLines(const std::vector<std::string>& lines);

// Registers the print service, the page-setup dialog and the file window's
// list print job.
void InstallPrintService();
