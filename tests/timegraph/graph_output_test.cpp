// The time-line graph printed (to a PDF through the print dialog) and shown
// in full screen.
#include "tests/timegraph/graph_window_fixture.h"

#include "core/dialogs.h"
#include "core/parameter.h"
#include "shell/status_bar.h"
#include "shell/tool_bar.h"

#include <QImage>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// findExecutable gives an empty string when the program is not on the PATH, so empty means
// missing.
bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// Blocks for up to 60 seconds and hands back standard output alone. A tool that does not start or
// fails early shows up only as missing or short output, so callers check the content they get.
QByteArray RunTool(const QString& program, const QStringList& args)
{
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return p.readAllStandardOutput();
}

}  // namespace

// Ctrl+P prints through a handler that answers the print dialog and sends the output to a PDF. The
// PDF is then read three ways: as plain text, as word boxes for the sizes, and as a picture for
// orientation and colour.
TEST_F(GraphWindowTest, PrintingPutsTheHeadingAndTheCurvesOnTheSheet)
{
  if (!HaveTool("pdftotext") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("graph.pdf");
  int printDialogs = 0;
  // Answers in place of the user and sets up the dialog's own printer. With another kind of object
  // it cancels, and the check for the PDF further down fails.
  Dialogs->DialogHandlers["QPrintDialog"] = [&](QObject* object) {
    ++printDialogs;
    auto* d = qobject_cast<QPrintDialog*>(object);
    if (!d) return int(mrCancel);
    QPrinter& printer = *d->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
    return int(mrOk);
  };
  CParameter* p = Parameter();
  // The two orientations differ on purpose: a landscape sheet can then only come from the graph's
  // own setting, and the page's 1 must still be there afterwards.
  p->Main.Page.Orientation = 1;
  p->Main.Page.TimeGraphOrientation = 2;
  QTest::keyClick(form->Graph(), Qt::Key_P, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(printDialogs, 1);
  EXPECT_EQ(p->Main.Page.Orientation, 1) << "the page's own orientation is given back";
  ASSERT_TRUE(QFile::exists(pdf));

  const QString text = QString::fromUtf8(RunTool("pdftotext", {"-layout", pdf, "-"}));
  EXPECT_TRUE(text.contains(QStringLiteral("Anna"))) << text.toStdString();
  // Runs of blanks are collapsed on both sides because -layout pads the text with spaces. Only the
  // first 12 characters must match, so the rest of the heading may wrap.
  const QString heading = QString::fromStdString(form->DescribeCalculation()).simplified();
  EXPECT_TRUE(text.simplified().contains(heading.left(12))) << "the heading names the calculation";

  // The sign labels of the degree axis are as readable on paper as the dates.
  const QString boxes = QString::fromUtf8(RunTool("pdftotext", {"-bbox", pdf, "-"}));
  // Captures the top, the bottom and the text of each word; the difference of the first two is its
  // height.
  const QRegularExpression word(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  int signs = 0;
  for (const QRegularExpressionMatch& w : word.globalMatch(boxes)) {
    const QString t = w.captured(3);
    // U+2648 to U+2653 are the twelve zodiac signs; only a sign standing alone as a word counts.
    if (t.size() != 1 || t[0].unicode() < 0x2648 || t[0].unicode() > 0x2653) continue;
    ++signs;
    EXPECT_GT(w.captured(2).toDouble() - w.captured(1).toDouble(), 6.0) << "a sign label in points";
  }
  EXPECT_GE(signs, 6) << "the degree axis is labelled";
  // pdftoppm adds the page number to the prefix, hence page-1.png. At 40 dpi a landscape A4 sheet
  // is about 468 by 331 pixels.
  RunTool("pdftoppm", {"-r", "40", "-png", "-f", "1", "-l", "1", pdf, dir.filePath("page")});
  QImage page(dir.filePath("page-1.png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(page.width(), page.height()) << "the graph's own orientation: landscape";
  // The curves are drawn in colour; the lower half of the sheet holds them.
  int coloured = 0;
  for (int y = page.height() / 3; y < page.height() * 9 / 10; ++y)
    for (int x = page.width() / 10; x < page.width() * 9 / 10; ++x) {
      const QColor c = page.pixelColor(x, y);
      // Grey and black have nearly equal channels and drop out, whereas (200, 40, 40) has a spread
      // of 160 and counts.
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++coloured;
    }
  EXPECT_GT(coloured, 50) << "coloured curves on the sheet";
  if (const QByteArray out = qgetenv("DALVOS_PICTURES"); !out.isEmpty()) {
    RunTool("pdftoppm", {"-r", "100", "-png", "-f", "1", "-l", "1", pdf, dir.filePath("large")});
    QImage(dir.filePath("large-1.png")).save(QDir(QString::fromLocal8Bit(out)).filePath("time_graph_print.png"));
  }
}

TEST_F(GraphWindowTest, FullScreenHidesTheMainWindowsBarsAndGivesThemBack)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  // Hidden beforehand, so that leaving full screen must restore the earlier state and not simply
  // show every bar.
  Main->StatusPanel()->hide();
  QToolButton* button = form->findChild<QToolButton*>("sbVollbild");
  ASSERT_NE(button, nullptr);
  const Qt::WindowStates mainBefore = Main->windowState();
  ASSERT_FALSE(mainBefore & Qt::WindowMaximized);
  const QRect placeBefore = form->geometry();
  // Called directly rather than by a click, so the checked button below shows that the handler
  // sets it.
  form->sbVollbildClick();
  EXPECT_TRUE(Main->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(form->FullScreen());
  EXPECT_TRUE(button->isChecked());
  EXPECT_TRUE(Main->menuBar()->isHidden());
  EXPECT_TRUE(Main->ToolPanel()->isHidden());
  EXPECT_TRUE(Main->StatusPanel()->isHidden());
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form->isMaximized());
  // Escape leaves full screen when nothing is computed or zoomed.
  QTest::keyClick(form->Graph(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(form->FullScreen());
  EXPECT_FALSE(button->isChecked());
  EXPECT_FALSE(Main->menuBar()->isHidden());
  EXPECT_FALSE(Main->ToolPanel()->isHidden());
  EXPECT_TRUE(Main->StatusPanel()->isHidden()) << "as it was before";
  EXPECT_FALSE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(form->isMaximized());
  EXPECT_EQ(Main->windowState(), mainBefore) << "the main window's state comes back";
  EXPECT_EQ(form->geometry(), placeBefore) << "the graph comes back to its place";
  // Closing in full screen gives the bars back too.
  Main->StatusPanel()->show();
  // The second round starts with the status panel visible, so this time it has to come back shown.
  form->sbVollbildClick();
  ASSERT_TRUE(form->FullScreen());
  form->close();
  QApplication::processEvents();
  EXPECT_FALSE(Main->menuBar()->isHidden());
  EXPECT_FALSE(Main->StatusPanel()->isHidden());
}
