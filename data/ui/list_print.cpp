/*
 * Prints a list of markup lines through Qt's print dialog, unless a registered factory supplies
 * another job. The calls build on each other: BeginJob lets the user set up the printer,
 * PrintHeading only keeps the title, and PrintLines then paints everything in one go. All three
 * share the one printer object, so the choices made in the dialog shape the pages.
 */
#include "data/ui/list_print.h"

#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/markup_renderer.h"
#include "core/string_lists.h"
#include "core/tab_list.h"

#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

class TPlainListPrintJob : public IListPrintJob {
public:
  explicit TPlainListPrintJob(QWidget* owner) : Owner_(owner) {}

  bool BeginJob(bool offerSelection) override
  {
    // Without a printer the job writes a PDF file; the dialog lets the user
    // choose its name.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
      // Set before the dialog is built on this printer, so that it starts from the PDF settings.
      Printer_.setOutputFormat(QPrinter::PdfFormat);
      Printer_.setOutputFileName(QDir::home().filePath(QStringLiteral("Horoskopliste.pdf")));
    }
    QPrintDialog dialog(&Printer_, Owner_);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, offerSelection);
    const int result = RunModalDialog("QPrintDialog", &dialog, [&dialog] { return dialog.exec(); });
    return result == QDialog::Accepted || result == mrOk;
  }

  bool SelectionOnly() const override { return Printer_.printRange() == QPrinter::Selection; }

  void PrintHeading(int /*kind*/, const std::string& title) override { Title_ = title; }

  void PrintLines(const std::vector<std::string>& lines) override
  {
    QPainter painter;
    if (!painter.begin(&Printer_)) return;
    TCanvas canvas(painter);
    TCanvasFont font;
    font.Name = "Arial";
    canvas.SetFont(font);
    canvas.SetFontSize(10);
    // Read after the dialog, since the paper and margins chosen there decide the size.
    const QRect page = Printer_.pageLayout().paintRectPixels(Printer_.resolution());
    // Measured at size 10, the size of the list lines. A fifth is added as spacing: a text height
    // of 50 pixels gives lines of 60.
    const int lineHeight = canvas.TextHeight("qÄB") + canvas.TextHeight("qÄB") / 5;
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    TTabListe tabs;
    // Measured once over all lines, so the columns stand alike on every page.
    MeasureColumns(canvas, tabs, list);

    // The lowest y at which a whole line still fits: 940 for a page height of 1000 and lines of
    // 60.
    const int bottom = page.height() - lineHeight;
    int y = 0;
    const auto heading = [&] {
      canvas.SetFontStyle(kFontBold);
      canvas.SetFontSize(12);
      canvas.TextOut(0, 0, Title_);
      // Taken while the font is still at size 12, so the list starts two heading heights down.
      y = canvas.TextHeight("qÄB") * 2;
      canvas.SetFontSize(10);
      canvas.SetFontStyle(0);
    };
    heading();
    for (const std::string& line : lines) {
      if (y > bottom) {
        Printer_.newPage();
        y = 0;
        heading();
      }
      DrawTabbedLine(canvas, 0, y, tabs, line);
      canvas.SetFontStyle(0);
      y += lineHeight;
    }
    painter.end();
  }

private:
  QWidget* Owner_;
  QPrinter Printer_{QPrinter::HighResolution};
  std::string Title_;
};

}  // namespace

std::unique_ptr<IListPrintJob> MakeListPrintJob(QWidget* owner)
{
  if (const TListPrintJobFactory& factory = ListPrintJobFactory()) {
    // A factory that returns null falls through to the plain job, so the caller always gets one.
    if (auto job = factory(owner)) return job;
  }
  return std::make_unique<TPlainListPrintJob>(owner);
}
