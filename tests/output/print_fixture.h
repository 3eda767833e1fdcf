#pragma once
// What the print tests share: the program's settings and a known radix (the
// chart painter's fixture), scripted dialogs whose print dialog sends the job
// to a PDF on A4 at 600 dpi with 4 mm unprintable strips, and readers of the
// PDF through poppler-utils: the words with their boxes (pdftotext -bbox),
// the plain text, the page count and pages as pictures (pdftoppm).

#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/settings_main.h"
#include "output/print_server.h"
#include "tests/chart/chart_painter_fixture.h"
#include "tests/output/rtf_lines.h"

#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct TPdfWord {
  int Page = 0;  // from 1
  QString Text;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;  // points from the page's top left
};

inline void ConfigureTestPrinter(QPrinter& printer, const QString& file, int dpi = 600)
{
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setResolution(dpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
}

class PrintTest : public ChartPainterTest {
protected:
  PrintTest()
  {
    Pdf = Dir.filePath(QStringLiteral("job.pdf"));
    Dialogs->DialogHandlers["QPrintDialog"] = [this](QObject* dialog) {
      ++PrintDialogs;
      if (CancelPrintDialog) return int(mrCancel);
      auto* d = qobject_cast<QPrintDialog*>(dialog);
      if (!d) return int(mrCancel);
      ConfigureTestPrinter(*d->printer(), Pdf);
      if (PrintSelection) d->printer()->setPrintRange(QPrinter::Selection);
      return int(mrOk);
    };
    // The page as the tests expect it unless they say otherwise.
    TPageSettings& s = Page();
    s.Orientation = 1;
    s.Margins = {1.5, 2, 2.5, 2.5, 1.25, 1.25, 2};
    s.Header.clear();
    s.Footer.clear();
    s.FontName = "Arial";
    s.FontSize = 10;
    s.Frame = 0;
    s.HeaderBox = false;
    s.TextLine = false;
    s.PositionBox = 0;
    s.ColourPrint = false;
  }

  TPageSettings& Page() { return Settings_->Main.Page; }

  static bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

  static QByteArray Run(const QString& program, const QStringList& args)
  {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
  }

  // The words of the PDF with their boxes.
  std::vector<TPdfWord> Words(const QString& pdf = QString())
  {
    std::vector<TPdfWord> words;
    for (const TWord& w : PdfWords(pdf.isEmpty() ? Pdf : pdf))
      words.push_back({w.Page, w.Text, w.X, w.Y, w.X + w.Width, w.Y + w.Height});
    return words;
  }

  std::vector<TPdfWord> Find(const std::vector<TPdfWord>& words, const QString& text, int page = 0)
  {
    std::vector<TPdfWord> found;
    for (const TPdfWord& w : words)
      if (w.Text == text && (page == 0 || w.Page == page)) found.push_back(w);
    return found;
  }

  QString Text(const QString& pdf = QString())
  {
    EXPECT_TRUE(HaveTool("pdftotext")) << "poppler-utils missing";
    return QString::fromUtf8(Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf.isEmpty() ? Pdf : pdf,
                                                               QStringLiteral("-")}));
  }

  int PageCount(const QString& pdf = QString())
  {
    const QString info = QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {pdf.isEmpty() ? Pdf : pdf}));
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

  // One page as a picture at the resolution.
  QImage Picture(int page, int dpi, const QString& keepAs = QString())
  {
    EXPECT_TRUE(HaveTool("pdftoppm")) << "poppler-utils missing";
    const QString base = Dir.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-png"), QStringLiteral("-singlefile"), Pdf, base});
    QImage image(base + QStringLiteral(".png"));
    if (!keepAs.isEmpty()) {
      const QByteArray folder = qgetenv("DALVOS_PRINT_PNG");
      if (!folder.isEmpty()) image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + keepAs);
    }
    return image;
  }

  static bool Dark(const QImage& image, int x, int y)
  {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
    return qGray(image.pixel(x, y)) < 128;
  }

  // Hair lines of the printer are thinner than a pixel of the picture.
  static bool Inked(const QImage& image, int x, int y)
  {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
    return qGray(image.pixel(x, y)) < 235;
  }

  QTemporaryDir Dir;
  QString Pdf;
  TScriptedDialogScope Dialogs;
  int PrintDialogs = 0;
  bool CancelPrintDialog = false;
  bool PrintSelection = false;
};
