// The print commands of the main window and the file window, printing
// through the print service to PDF.

#include "core/data_dirs.h"
#include "data/hor_file.h"
#include "output/page_setup_dialog.h"
#include "output/print_server.h"
#include "tests/data/ui/file_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Runs print commands without a user or a paper printer: the print dialog is answered by a handler
// that sends the job to a PDF in the test's home folder, and poppler's tools then read that file
// back as text, page count or word boxes. Each job writes to the same path, so a test that prints
// twice has to read the first result before starting the second.
class PrintCommandsTest : public FileWindowTest {
protected:
  PrintCommandsTest()
  {
    InstallPrintService();
    Pdf = QString::fromStdString(Home.File("druck.pdf"));
    // The handler reads Selection when the dialog opens, not when it is installed, so a test can
    // switch between the whole list and the marked entries from one print to the next.
    Dialogs->DialogHandlers["QPrintDialog"] = [this](QObject* o) {
      auto* d = static_cast<QPrintDialog*>(o);
      // Notes whether the command offered printing a selection at all, which the test of the list
      // checks afterwards.
      SelectionOffered = d->testOption(QAbstractPrintDialog::PrintSelection);
      d->printer()->setOutputFormat(QPrinter::PdfFormat);
      d->printer()->setOutputFileName(Pdf);
      // A fixed resolution, so that the layout does not hang on the default of the machine's
      // printer.
      d->printer()->setResolution(300);
      d->printer()->setPrintRange(Selection ? QPrinter::Selection : QPrinter::AllPages);
      return int(QDialog::Accepted);
    };
  }

  static QString Tool(const QString& program, const QStringList& args)
  {
    // A missing tool fails the test but does not stop it: the process then does not start, and the
    // result is an empty text.
    EXPECT_FALSE(QStandardPaths::findExecutable(program).isEmpty()) << "poppler-utils missing";
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // The layout option keeps words placed as on the page, and the final dash sends the text to
  // standard output instead of a file.
  QString PdfText() { return Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")}); }
  int PdfPages()
  {
    const QString info = Tool(QStringLiteral("pdfinfo"), {Pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Answers 0 when pdfinfo printed no page count, for example because no PDF was written.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

  // Every text the abort window showed while the job ran.
  void WatchAbortWindow()
  {
    // With an interval of 0 the timer fires each time the event loop has nothing else to do, so it
    // sees the abort window whenever the print job lets events run. The same text can be recorded
    // many times.
    Watch.setInterval(0);
    QObject::connect(&Watch, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("dlgPrintAbort") && w->isVisible())
          if (auto* label = w->findChild<QLabel*>(QStringLiteral("Label1"))) AbortTexts.push_back(label->text());
    });
    Watch.start();
  }

  QString Pdf;
  bool Selection = false;
  bool SelectionOffered = false;
  QTimer Watch;
  std::vector<QString> AbortTexts;
};

TEST_F(PrintCommandsTest, ChartPrintOfTheActiveChartWindow)
{
  auto* chart = Add<TFakeChart>("Grafik");
  chart->Slots[0] = Person("Clara", "Chart");
  Main->Horoskopdruck1Click();
  EXPECT_EQ(PdfPages(), 1);
  const QString text = PdfText();
  EXPECT_TRUE(text.contains(QStringLiteral("Clara Chart"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("1.1.2000"))) << text.toStdString();
  // The main window has to accept input again once the job is over.
  EXPECT_TRUE(Main->isEnabled());
  // The document's title, as a PDF viewer shows it.
  QProcess pdfinfo;
  pdfinfo.start(QStringLiteral("pdfinfo"), {Pdf});
  ASSERT_TRUE(pdfinfo.waitForFinished(30000));
  const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
  // With the multiline option the anchors match at the line ends within the output, so the title
  // is found wherever its line stands.
  const QRegularExpression title(QStringLiteral("^Title:\\s*(.*)$"), QRegularExpression::MultilineOption);
  EXPECT_EQ(title.match(info).captured(1).trimmed(), QStringLiteral("DALVOS")) << info.toStdString();
}

TEST_F(PrintCommandsTest, BatchPrintGivesOnePagePerMarkedHoroscopeAndNamesTheFirstThroughout)
{
  TFakeFile* file = FileWindowWith({"Eins", "Zwei", "Drei", "Vier"});
  // The third horoscope, "Drei", stays unmarked, so three pages are expected and its name must not
  // turn up.
  for (int n : {0, 1, 3}) file->File->SetState(n, hsMarked, ssSet);
  WatchAbortWindow();
  Main->menStapeldruckClick();
  Watch.stop();
  EXPECT_EQ(PdfPages(), 3);
  const QString text = PdfText();
  for (const char* name : {"Anna Eins", "Anna Zwei", "Anna Vier"}) EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
  EXPECT_FALSE(text.contains(QStringLiteral("Anna Drei")));
  ASSERT_FALSE(AbortTexts.empty());
  // Before the first page the job has no text yet; from then on it names the first horoscope.
  int named = 0;
  for (const QString& shown : AbortTexts) {
    // Two line breaks straight after "Drucke" mean that the name is still empty; such texts come
    // from before the first page and are passed over.
    if (shown.startsWith(QStringLiteral("Drucke\n\n"))) continue;
    ++named;
    EXPECT_TRUE(shown.contains(QStringLiteral("Horoskop \"Anna Eins\""))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Zwei")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Vier")));
  }
  // Without this the loop would also pass if no recorded text had ever carried a name.
  EXPECT_GT(named, 0);
  // The page number does move on to 3 while the name stays that of the first horoscope.
  EXPECT_TRUE(std::any_of(AbortTexts.begin(), AbortTexts.end(),
                          [](const QString& s) { return s.contains(QStringLiteral("Seite 3")); }));
}

TEST_F(PrintCommandsTest, BatchPrintWithoutMarksOnlyTells)
{
  FileWindowWith({"Eins"});
  Main->menStapeldruckClick();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Für den Stapeldruck muß mindestens\r\nein Horoskop markiert sein!");
  // The command has to stop before the print dialog opens, not merely print nothing.
  EXPECT_TRUE(std::find(Dialogs->Dialogs.begin(), Dialogs->Dialogs.end(), "QPrintDialog") == Dialogs->Dialogs.end());
  EXPECT_FALSE(QFile::exists(Pdf));
}

// A birth before the ephemeris files of the outer planets among the marked
// horoscopes: "Stapeldruck" prints a page for each, the early one without
// the points that cannot be computed, and says once which they are; so does
// "Horoskopdruck" of its chart.
TEST_F(PrintCommandsTest, PrintsOfABirthBeyondTheEphemerisFilesLeaveOutWhatCannotBeComputedAndSaySo)
{
  TFakeFile* file = FileWindowWith({"Eins"});
  std::unique_ptr<THorBasis> early = Person("Gaius", "Iulius");
  early->GetTime().SetJulianDay(1830815.0);  // in the year 300
  // The horoscope is appended by reference and early keeps its own, which the second half of the
  // test hands to a chart window.
  file->File->Append(*early);
  std::unique_ptr<THorBasis> late = Person("Anna", "Drei");
  file->File->Append(*late);
  // The early birth stands between two ordinary ones, so the test also shows that the job carries
  // on after it.
  for (int n : {0, 1, 2}) file->File->SetState(n, hsMarked, ssSet);
  const auto expectSaid = [this](const std::string& what) {
    // Lets events run first, so that a message shown with a delay is counted too.
    QApplication::processEvents();
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    const std::string& said = Dialogs->Messages[0].Message;
    // A search from the end that may start no later than position 0 is a test for the beginning of
    // the text; whatever follows the first line is left open.
    EXPECT_EQ(said.rfind("Jupiter, Saturn, Uranus, Neptun, Pluto und Chiron können für den Zeitpunkt dieses "
                         "Horoskops nicht berechnet werden; " + what + " zeigt sie nicht.\n", 0),
              0u)
        << said;
    // Emptied so that the next call can again expect exactly one message.
    Dialogs->Messages.clear();
  };
  try {
    Main->Action("menStapeldruck")->trigger();
  } catch (const std::exception& e) {
    // An exception from the command is turned into a failure that carries its text.
    FAIL() << "the command let out: " << e.what();
  }
  EXPECT_EQ(PdfPages(), 3);
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
    QFile::copy(Pdf, QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("batch_print_year300.pdf")));
  const QString text = PdfText();
  for (const char* name : {"Anna Eins", "Gaius Iulius", "Anna Drei"}) EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
  // The glyphs of the early page: the Sun, none of the points left out,
  // which the page before shows.
  const qsizetype from = text.indexOf(QStringLiteral("Gaius Iulius"));
  const QString before = text.left(from);
  // Cuts out the part from the early name up to the next one. This relies on the pages following
  // the order of the file.
  const QString page = text.mid(from, text.indexOf(QStringLiteral("Anna Drei")) - from);
  EXPECT_TRUE(page.contains(QStringLiteral("☉"))) << page.toStdString();
  for (const QString& glyph : {QStringLiteral("♃"), QStringLiteral("♄"), QStringLiteral("♅"), QStringLiteral("♆"),
                              QStringLiteral("♇"), QStringLiteral("⚷")}) {
    // The ordinary page must show each glyph. That proves the text extraction can find them, so
    // their absence on the early page means that the points were left out.
    EXPECT_TRUE(before.contains(glyph)) << glyph.toStdString();
    EXPECT_FALSE(page.contains(glyph)) << glyph.toStdString() << page.toStdString();
  }
  expectSaid("der Ausdruck");

  // Removes the first job's file, so that the page count below cannot come from it.
  QFile::remove(Pdf);
  Main->ShowChartWindow(std::move(early), nullptr);
  QApplication::processEvents();
  Dialogs->Messages.clear();  // the chart's own word
  try {
    Main->Action("menHoroskopdruck")->trigger();
  } catch (const std::exception& e) {
    FAIL() << "the command let out: " << e.what();
  }
  EXPECT_EQ(PdfPages(), 1);
  EXPECT_TRUE(PdfText().contains(QStringLiteral("Gaius Iulius")));
  expectSaid("der Ausdruck");
}

TEST_F(PrintCommandsTest, FileWindowListPrintsItsHeadingAndWithTheSelectionOnlyTheMarked)
{
  TEditForm* w = OpenWindow(MakeDat("kunden.DAT", Numbered(12)));
  // Ctrl+P prints from the file window itself; Selection is still false, so the whole list of
  // twelve goes out.
  Key(w, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(SelectionOffered);
  QString text = PdfText();
  EXPECT_TRUE(text.contains(QStringLiteral("Horoskopliste der Datei kunden.DAT"))) << text.toStdString();
  for (const char* name : {"Vorname0 Name0", "Vorname11 Name11"}) EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;

  // Marks the entry with index 4, "Name4". Among the numbers 0 to 11 no other name contains that
  // text, so finding it is proof enough.
  w->Datei()->SetState(4, hsMarked, ssSet);
  Selection = true;
  Key(w, Qt::Key_P, Qt::ControlModifier);
  text = PdfText();
  EXPECT_TRUE(text.contains(QStringLiteral("Horoskopliste der Datei kunden.DAT")));
  EXPECT_TRUE(text.contains(QStringLiteral("Name4")));
  EXPECT_FALSE(text.contains(QStringLiteral("Name5")));
  EXPECT_FALSE(text.contains(QStringLiteral("Name0")));
}

TEST_F(PrintCommandsTest, PageSetupFromTheMenuShowsThePaperAndTheSettings)
{
  QString format, top;
  // Reads the fields while the dialog is open and then cancels, so the settings stay as they are.
  Dialogs->DialogHandlers["dlgSeiteEinrichten"] = [&](QObject* o) {
    auto* d = static_cast<TdlgSeiteEinrichten*>(qobject_cast<QDialog*>(o));
    format = d->edFormat->text();
    top = d->edOben->text();
    return int(mrCancel);
  };
  Main->Seiteeinrichten1Click();
  EXPECT_TRUE(format.endsWith(QStringLiteral(" mm"))) << format.toStdString();
  EXPECT_EQ(top, QStringLiteral("1.5 cm"));
}

// The print font is named as Windows knows it; on a desktop that only
// substitutes it, the dialog shows the substitute, and OK without a change
// leaves the font of every later print as it was.
TEST_F(PrintCommandsTest, PageSetupConfirmedUnchangedKeepsThePrintFontInTheIni)
{
  // The rest of the test rests on this starting value, so it stops here if the default is another
  // font.
  ASSERT_EQ(Main->Settings()->Main.Page.FontName, "Arial");
  QString shown;
  QStringList listed;
  Dialogs->DialogHandlers["dlgSeiteEinrichten"] = [&](QObject* o) {
    auto* d = static_cast<TdlgSeiteEinrichten*>(qobject_cast<QDialog*>(o));
    shown = d->cbFontName->currentText();
    for (int i = 0; i < d->cbFontName->count(); ++i) listed << d->cbFontName->itemText(i);
    d->OKBtn->click();
    return d->result();
  };
  Main->Action(QStringLiteral("menSeiteeinrichten"))->trigger();
  // QFontInfo gives the family that is really used for a requested font. On a system with Arial
  // that is Arial itself, elsewhere its substitute.
  EXPECT_EQ(shown, QFontInfo(QFont(QStringLiteral("Arial"))).family());
  // Qt adds the foundry in square brackets to a family name that several foundries supply; such
  // entries should not be offered.
  for (const QString& family : listed) EXPECT_FALSE(family.endsWith(QLatin1Char(']'))) << family.toStdString();
  // The main window is taken down before the file is read, so that what it writes on the way out
  // is included.
  Main.reset();
  const QString ini = QString::fromLatin1(QByteArray::fromStdString(ReadBytes(MainIniFileName())));
  const qsizetype section = ini.indexOf(QStringLiteral("[Seiteneinstellung]"));
  ASSERT_GE(section, 0) << ini.toStdString();
  // The search starts at the section, as other sections may have a key of this name. The line
  // break in front keeps longer keys that merely end in "FontName" from matching.
  const qsizetype key = ini.indexOf(QStringLiteral("\nFontName="), section);
  ASSERT_GE(key, 0);
  // Takes the text from after the line break up to the next one; trimming drops a carriage return
  // at the end.
  EXPECT_EQ(ini.mid(key + 1, ini.indexOf(QLatin1Char('\n'), key + 1) - key - 1).trimmed(), QStringLiteral("FontName=Arial"));
}

// The header's pieces, left, centred and right, print at the size the page
// set-up gives, on a portrait page as on any other.
TEST_F(PrintCommandsTest, HeaderPiecesPrintAtTheSetSize)
{
  // A reference into the live settings, so the values set here are the ones the print command
  // uses.
  TPageSettings& page = Main->Settings()->Main.Page;
  page.Orientation = 1;
  page.FontSize = 10;
  page.Header = "<NAME><TAB><ORT><TAB><DATUM> <ZEIT:1>";
  auto* chart = Add<TFakeChart>("Grafik");
  chart->Slots[0] = Person("Clara", "Chart");
  Main->Horoskopdruck1Click();
  // This option lists each word with the corners of its box, measured in points from the top left
  // of the page.
  const QString html = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), Pdf, QStringLiteral("-")});
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  // The header line lies above the top margin of 1.5 cm.
  std::vector<std::pair<double, QString>> header;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    // 1.5 cm is 1.5 / 2.54 * 72 = 42.5 points, so words whose box starts above that belong to the
    // header. The height kept is yMax less yMin, the fourth capture less the second.
    if (m.captured(2).toDouble() < 1.5 / 2.54 * 72)
      header.emplace_back(m.captured(4).toDouble() - m.captured(2).toDouble(), m.captured(5));
  }
  ASSERT_GE(header.size(), 3u) << html.left(3000).toStdString();
  EXPECT_EQ(header.front().second, QStringLiteral("Clara"));
  // A word's box is the font's ascent and descent: for 10 points of the
  // print font, 10 times their sum per point of the font's size.
  QFont font(QStringLiteral("Arial"));
  // Measured at 1000 pixels to keep rounding small, then scaled down: if ascent and descent came
  // to 1150, a 10 point word would be 11.5 points high.
  font.setPixelSize(1000);
  const QFontMetricsF metrics(font);
  const double expected = 10 * (metrics.ascent() + metrics.descent()) / 1000;
  // Checks each header word, so a piece printed smaller than the other two would be noticed.
  for (const auto& [height, text] : header) EXPECT_NEAR(height, expected, 0.2) << text.toStdString();
}

}  // namespace
