// Printing the details pages and saving "Astr.Details" as RTF.
#include "core/settings_main.h"
#include "details/detail_dialogs.h"
#include "details/line_views.h"
#include "tests/details/details_fixture.h"
#include "tests/output/office_fixture.h"
#include "tests/output/rtf_lines.h"
#include "tests/test_paths.h"

#include <QCheckBox>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>

namespace {

class PageOutputTest : public DetailsTest {
protected:
  PageOutputTest()
  {
    Pdf = Dir.filePath("job.pdf");
    Dialogs->DialogHandlers["QPrintDialog"] = [this](QObject* dialog) {
      ++PrintDialogs;
      auto* d = qobject_cast<QPrintDialog*>(dialog);
      if (!d || CancelPrint) return int(mrCancel);
      d->printer()->setOutputFormat(QPrinter::PdfFormat);
      d->printer()->setOutputFileName(Pdf);
      d->printer()->setResolution(300);
      return int(mrOk);
    };
    SavedPage = Parameter()->Main.Page;
    SavedAspects = Parameter()->Main.AspectLists;
    SavedAstro = Parameter()->Main.AstronomicalDetails;
    Parameter()->Main.Page.NoteWithChart = false;
    Parameter()->Main.Page.Header.clear();
    Parameter()->Main.Page.Footer.clear();
  }
  ~PageOutputTest() override
  {
    Parameter()->Main.Page = SavedPage;
    Parameter()->Main.AspectLists = SavedAspects;
    Parameter()->Main.AstronomicalDetails = SavedAstro;
    DetailDialogHooks().SaveRtfFileName = nullptr;
  }
  TTextForm* OpenWithW(int page)
  {
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) {
      form->resize(1000, 700);
      form->SetHoroskop(W());
      form->ShowPage(page);
      QApplication::processEvents();
    }
    return form;
  }
  void KeepPdf(const QString& name)
  {
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty()) QFile::copy(Pdf, QString::fromUtf8(dir) + "/" + name);
  }
  // The printed text, with runs of blanks made one.
  QString PrintedText()
  {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
      ADD_FAILURE() << "poppler-utils missing";
      return {};
    }
    QProcess p;
    p.start("pdftotext", {"-layout", Pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
  }
  QTemporaryDir Dir;
  QString Pdf;
  int PrintDialogs = 0;
  bool CancelPrint = false;
  TPageSettings SavedPage;
  TAstronomicalDetailSettings SavedAstro;
  TAspectListSettings SavedAspects;
};

TEST(AstroDetailPrintGroups, BlocksTitlesAndUnderlines)
{
  const std::string r = MakeLineTag('R', 0, 80), l = MakeLineTag('L', 0, 80);
  const TLines lines = {"\001Name:\tW", "-", "\001Datum:\t1", "\001Zeit:\t2", "", "Astronomische Daten", "-",
                        "\002JD:\t3", "", "\003Häusersystem:\tPlacidus", "-", "\004AC:\t4", "Titel", "Titel 2"};
  const std::vector<TLines> expected = {{"Datum:\t1", "Zeit:\t2", ""},
                                        {r + "Astronomische Daten" + l},
                                        {"JD:\t3", ""},
                                        {r + "Häusersystem:\tPlacidus" + l},
                                        {"AC:\t4"},
                                        {"Titel"},
                                        {"Titel 2"}};
  EXPECT_EQ(AstroDetailPrintGroups(lines), expected);
  EXPECT_TRUE(AstroDetailPrintGroups({"\001Name:\tW", ""}).empty());
}

TEST_F(PageOutputTest, AstroDetailsPrintFromTheThirdLine)
{
  TTextForm* form = OpenWithW(dpAstro);
  ASSERT_NE(form, nullptr);
  form->PrintPage();
  ASSERT_TRUE(QFile::exists(Pdf));
  KeepPdf("details_print_2.pdf");
  const QString text = PrintedText();
  EXPECT_TRUE(text.contains("Astronomische Details für W")) << text.toStdString();
  EXPECT_TRUE(text.contains("Astronomische Daten"));
  EXPECT_TRUE(text.contains("Sternzeit"));
  // The name line is the screen's only.
  EXPECT_FALSE(text.contains("Name:"));
}

TEST_F(PageOutputTest, EveryPagePrintsItsHeadingAndContent)
{
  Parameter()->Main.AspectLists.Staircase = false;
  // A formula file of the user's with one sensitive point on the Sun.
  {
    const std::string folder = Parameter()->Folders[dfParameter];
    QFile formulas(QString::fromStdString(folder + "pars.ini"));
    ASSERT_TRUE(formulas.open(QIODevice::WriteOnly));
    formulas.write("[sensitive Punkte]\r\nSonnenpunkt=SO\r\n");
  }
  // W: 10.4.1987 19:21 UT at 77 03' 56" W, 38 55' 17" N. By hand: the Sun
  // (low-precision solar theory) at 20.388 = 20 deg 23' Aries; RAMC 51.672
  // and the obliquity 23.4409 give the AC at 149.216 = 29 deg 13' Leo.
  // Alpheratz (alpha And, J2000 RA 0h08m23.3s, Dec +29 05' 26") lies at
  // ecliptic 14.308, +25.680 in J2000, 14.131 = 14 deg 08' Aries of date
  // after 12.3 years of precession.
  struct Case {
    int Page;
    const char* Heading;
    std::vector<const char*> Content;  // texts of the page's lines
  };
  const Case cases[] = {
      {dpNotizen, "Notizen", {"Merkur im Widder", "Datum : 10. 4.1987", "Zeit : 19:21"}},
      {dpAspekte, "Aspekte für W", {"Aspektorben-Datei"}},
      {dpHalbsummen, "für W", {"Halbachsen", "☉ : 20°23'30\""}},
      {dpSensitive, "sensitive Punkte für W", {"Sonnenpunkt", "20°23'"}},
      // The points that aspect the Sun: its square falls on 20 deg 23'
      // Capricorn and Cancer, its trine on Sagittarius and Leo.
      {dpAspektliste, "Aspekte für W", {"☉ □ : 20°23'♑", "☉ □ : 20°23'♋", "☉ △ : 20°23'♐", "☉ △ : 20°23'♌"}},
      {dpFixsterne, "Fixstern-Liste für W", {"Alpheratz : alf and : 2.060 : 14°08'♈ : 25°41'N"}},
      {dpGesamtliste, "Gesamtliste für W", {"☉: 20♈23'", "Haus 1: 29♌13'"}},
  };
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  form->SetNotes("Merkur im Widder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Page);
    QFile::remove(Pdf);
    form->ShowPage(c.Page);
    QApplication::processEvents();
    form->PrintPage();
    ASSERT_TRUE(QFile::exists(Pdf));
    KeepPdf(QString("details_print_%1.pdf").arg(c.Page));
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.Heading))) << text.left(300).toStdString();
    for (const char* content : c.Content)
      EXPECT_TRUE(text.contains(QString::fromUtf8(content))) << content << "\n" << text.left(300).toStdString();
  }
  // The data page has nothing to print: no print dialog and no blank page.
  QFile::remove(Pdf);
  form->ShowPage(dpDaten);
  const int dialogs = PrintDialogs;
  form->PrintPage();
  QTest::keyClick(form->Notebook(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(PrintDialogs, dialogs);
  EXPECT_FALSE(QFile::exists(Pdf));
  // A cancelled print dialog makes no document.
  QFile::remove(Pdf);
  CancelPrint = true;
  form->ShowPage(dpAspekte);
  form->PrintPage();
  EXPECT_FALSE(QFile::exists(Pdf));
}

TEST_F(PageOutputTest, AspectStaircasePrintsItsRowsAndKeepsTheScreenLayout)
{
  Parameter()->Main.AspectLists.Staircase = true;
  TTextForm* form = OpenWithW(dpAspekte);
  ASSERT_NE(form, nullptr);
  TColumnView* view = form->ColumnPage(dpAspekte);
  const QSize before = view->PaintBox()->size();
  const int stops = view->Tabs().GetCount();
  form->PrintPage();
  ASSERT_TRUE(QFile::exists(Pdf));
  KeepPdf("details_print_staircase.pdf");
  EXPECT_TRUE(PrintedText().contains("Aspekte für W"));
  EXPECT_EQ(view->PaintBox()->size(), before);
  EXPECT_EQ(view->Tabs().GetCount(), stops);
}

TEST_F(PageOutputTest, PrintedStaircaseSymbolsKeepClearOfTheLeftFrameLine)
{
  Parameter()->Main.AspectLists.Staircase = true;
  Parameter()->Main.AspectLists.Positions = false;
  TTextForm* form = OpenWithW(dpAspekte);
  ASSERT_NE(form, nullptr);
  form->PrintPage();
  ASSERT_TRUE(QFile::exists(Pdf));
  // The page as the printer's 300 dots per inch show it.
  QProcess render;
  render.start("pdftoppm", {"-r", "300", "-png", "-f", "1", "-l", "1", "-singlefile", Pdf, Dir.filePath("page")});
  render.waitForFinished(60000);
  const QImage page(Dir.filePath("page.png"));
  ASSERT_FALSE(page.isNull());
  auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 140; };

  // The frame's left line: the longest dark vertical run in the left third.
  int lineX = -1, top = 0, bottom = 0;
  for (int x = 0; x < page.width() / 3; ++x)
    for (int y = 0; y < page.height();) {
      int end = y;
      while (end < page.height() && dark(x, end)) ++end;
      if (end - y > bottom - top) lineX = x, top = y, bottom = end;
      y = end + 1;
    }
  ASSERT_GT(bottom - top, 300) << "thirteen framed rows";

  // Along the line, the first ink to its right is either a horizontal frame
  // line (a long run) or a symbol, which keeps a gap.
  int lineEnd = page.width();
  for (int y = top; y < bottom; ++y) {
    int x = lineX;
    while (dark(x, y)) ++x;
    lineEnd = std::min(lineEnd, x);
  }
  int symbols = 0, narrowest = 1000;
  for (int y = top; y < bottom; ++y) {
    int x = lineEnd;
    while (x < lineEnd + 150 && !dark(x, y)) ++x;
    if (x >= lineEnd + 150) continue;
    int run = x;
    while (run < page.width() && dark(run, y)) ++run;
    if (x == lineEnd && run - x > 40) continue;  // a row's bottom line, wider than any glyph
    ++symbols;
    narrowest = std::min(narrowest, x - lineEnd);
  }
  EXPECT_GT(symbols, 100);
  EXPECT_GE(narrowest, 4) << "dots between the frame and a symbol";
}

TEST_F(PageOutputTest, NotesAfterTheChartPage)
{
  Parameter()->Main.Page.NoteWithChart = true;
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  form->SetNotes("Merkur im Widder");
  form->PrintPage();
  ASSERT_TRUE(QFile::exists(Pdf));
  const QString text = PrintedText();
  EXPECT_TRUE(text.contains("Merkur im Widder"));
  QProcess info;
  info.start("pdfinfo", {Pdf});
  info.waitForFinished(60000);
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+2")));
}

TEST_F(PageOutputTest, AstroDetailsRtfLeavesTheRulesOut)
{
  TTextForm* form = OpenWithW(dpAstro);
  ASSERT_NE(form, nullptr);
  const std::string file = Dir.filePath("astro.rtf").toStdString();
  int asked = 0;
  DetailDialogHooks().SaveRtfFileName = [&](QWidget*, std::string& name) {
    ++asked;
    name = file;
    return true;
  };
  form->SaveAstroDetailsRtf();
  EXPECT_EQ(asked, 1);
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray rtf = f.readAll();
  EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
  EXPECT_TRUE(rtf.contains("Astronomische Details f\\'fc{}r W"));
  EXPECT_TRUE(rtf.contains("{Sternzeit:}{}\\tab"));
  EXPECT_TRUE(rtf.contains("{\\ul {Astronomische Daten}{}}\\par"));
  // Every line but the rules is one paragraph.
  int rules = 0;
  for (const std::string& line : form->ListPage(dpAstro)->Lines()) rules += line == "-";
  EXPECT_GT(rules, 0);
  EXPECT_EQ(static_cast<size_t>(rtf.count("\\pard \\widctlpar")), form->ListPage(dpAstro)->Lines().size() - rules);

  // A declined name writes nothing.
  QFile::remove(QString::fromStdString(file));
  DetailDialogHooks().SaveRtfFileName = [](QWidget*, std::string&) { return false; };
  form->SaveAstroDetailsRtf();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

// "Astr.Details" saved with its save button, with the page's font from 8 to
// 18 pt, once as a fresh home shows it and once with every quantity, all
// twelve cusps and a wider table: every tab stop of the document stands
// inside its text width, and LibreOffice shows each paragraph on one line of
// the page, its cells in their columns.
TEST_F(PageOutputTest, AstroDetailsRtfShowsEachLineOnOneLine)
{
  TTextForm* form = OpenWithW(dpAstro);
  ASSERT_NE(form, nullptr);
  auto button = [form](const QString& name) {
    for (QToolButton* b : form->Notebook()->widget(dpAstro)->findChildren<QToolButton*>())
      if (b->objectName() == name || b->text() == name) return b;
    return static_cast<QToolButton*>(nullptr);
  };
  ASSERT_NE(button("sbSaveAs2"), nullptr);
  ASSERT_NE(button("sbOptionen2"), nullptr);
  ASSERT_NE(button("Font"), nullptr);
  std::string chosen;
  DetailDialogHooks().SaveRtfFileName = [&chosen](QWidget*, std::string& name) {
    name = chosen;
    return true;
  };
  QStringList documents, texts;
  for (const bool everything : {false, true}) {
    if (everything) {
      Dialogs->DialogHandlers["dlgDetails"] = [](QObject* o) {
        auto& d = *static_cast<TdlgDetails*>(o);
        d.ckCivil->setChecked(true);
        for (QCheckBox* c : d.Quantities) c->setChecked(true);
        d.ckHaus->setChecked(true);
        d.ck12Cusps->setChecked(true);
        // Longitude, latitude and declination to the second, right ascension
        // and azimuth to the minute.
        for (int column = 0; column < 14; ++column) d.SetPrecision(column, -1);
        for (int column : {0, 1, 2}) d.SetPrecision(column, 2);
        for (int column : {3, 13}) d.SetPrecision(column, 1);
        return d.OkClick();
      };
      button("sbOptionen2")->click();
    }
    for (const int points : {8, 12, 18}) {
      ChooseFontSize(points);
      button("Font")->click();
      QApplication::processEvents();
      chosen = Dir.filePath(QStringLiteral("astro_%1_%2pt.rtf").arg(everything ? "alles" : "start").arg(points)).toStdString();
      SCOPED_TRACE(chosen);
      button("sbSaveAs2")->click();
      QFile f(QString::fromStdString(chosen));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QString rtf = QString::fromLatin1(f.readAll());
      ASSERT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1")));
      const TRtfWidths widths = RtfWidths(rtf);
      ASSERT_GT(widths.Text, 0);
      EXPECT_GT(widths.WidestStop, 0) << "no tab stops";
      EXPECT_LE(widths.WidestStop, widths.Text) << "a tab stop beyond the text width";
      documents << QString::fromStdString(chosen);
      texts << rtf;
    }
  }
  const QStringList pdfs = ConvertAllWithOffice(documents, QStringLiteral("pdf"), Dir.filePath(QStringLiteral("office")));
  for (qsizetype i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i].toStdString());
    ASSERT_FALSE(pdfs[i].isEmpty());
    if (const QByteArray keep = qgetenv("DALVOS_PRINT_PNG"); !keep.isEmpty()) {
      QProcess png;
      png.start(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                             QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdfs[i],
                                             QString::fromLocal8Bit(keep) + QStringLiteral("/rtf_") + QFileInfo(pdfs[i]).completeBaseName()});
      png.waitForFinished(60000);
    }
    ExpectEachParagraphOnOneLine(texts[i], pdfs[i]);
  }
}

}  // namespace

namespace {

// A word of a printed page with its box in points from the sheet's top left.
struct TBoxWord {
  int Sheet = 0;  // from 1
  QString Text;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

std::vector<TBoxWord> BoxWords(const QString& pdf, const QString& folder)
{
  const QString out = QDir(folder).filePath("words.html");
  QFile::remove(out);
  QProcess p;
  p.start("pdftotext", {"-bbox", pdf, out});
  p.waitForFinished(60000);
  QFile f(out);
  std::vector<TBoxWord> words;
  if (!f.open(QIODevice::ReadOnly)) return words;
  static const QRegularExpression re(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  int sheet = 0;
  const QString html = QString::fromUtf8(f.readAll());
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith("<page")) {
      ++sheet;
      continue;
    }
    words.push_back({sheet, m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble()});
  }
  return words;
}

class PageFrameTest : public PageOutputTest {
protected:
  PageFrameTest()
  {
    // A4 with 4 mm the printer cannot reach on every side.
    Dialogs->DialogHandlers["QPrintDialog"] = [this](QObject* dialog) {
      auto* d = qobject_cast<QPrintDialog*>(dialog);
      if (!d) return int(mrCancel);
      d->printer()->setOutputFormat(QPrinter::PdfFormat);
      d->printer()->setOutputFileName(Pdf);
      d->printer()->setResolution(300);
      d->printer()->setPageSize(QPageSize(QPageSize::A4));
      d->printer()->setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
      return int(mrOk);
    };
    TPageSettings& page = Parameter()->Main.Page;
    page.Margins = {1.5, 2, 2.5, 2.5, 1.25, 1.25, 2};
    page.FontName = "Arial";
    page.Frame = 0;
  }
};

}  // namespace

// Every page of the details window printed with its Druck button at 8, 10
// and 12 pt, upright and "2-Spaltig": read back with pdftotext -bbox, every
// word lies inside the frame of its page, in "2-Spaltig" inside its half of
// the sheet; a sheet's right half is only begun once the left half is full;
// and the dignity table's column headings print whole.
TEST_F(PageFrameTest, EveryPageStaysInsideItsFrameAtEverySizeInBothModes)
{
  ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty()) << "poppler-utils missing";
  // A formula file of the user's with one sensitive point on the Sun.
  {
    QFile formulas(QString::fromStdString(Parameter()->Folders[dfParameter] + "pars.ini"));
    ASSERT_TRUE(formulas.open(QIODevice::WriteOnly));
    formulas.write("[sensitive Punkte]\r\nSonnenpunkt=SO\r\n");
  }
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  std::string notes;
  for (int i = 0; i < 12; ++i) notes += "Merkur im Widder, Venus in den Fischen und Mars im Steinbock stehen beisammen. ";
  form->SetNotes(notes);
  struct TPage {
    int Page;
    bool Staircase;
  };
  const TPage pages[] = {{dpNotizen, false},   {dpAstro, false},       {dpAspekte, false},  {dpAspekte, true},
                         {dpHalbsummen, false}, {dpElemente, false},   {dpTraditional, false}, {dpSensitive, false},
                         {dpAspektliste, false}, {dpFixsterne, false}, {dpGesamtliste, false}};
  // Points from the paper's edges: A4, the margins of the fixture.
  constexpr double kCm = 72 / 2.54, kA4Short = 210 / 25.4 * 72, kA4Long = 297 / 25.4 * 72;
  constexpr double kSlack = 1.0;
  const QStringList headings = {"Punkt", "Disp.", "Erhö.", "Trip.", "Termi", "Deka.", "Exil", "Fall", "Pkt.", "Antiscien", "Almutene"};
  for (const int mode : {1, 3})
    for (const int size : {8, 10, 12})
      for (const TPage& page : pages) {
        const QString name = QString("details_frame_%1_%2pt_%3%4.pdf")
                                 .arg(mode == 3 ? "2spaltig" : "hoch")
                                 .arg(size)
                                 .arg(page.Page)
                                 .arg(page.Staircase ? "_treppe" : "");
        SCOPED_TRACE(name.toStdString());
        Parameter()->Main.Page.Orientation = static_cast<uint8_t>(mode);
        Parameter()->Main.Page.FontSize = size;
        Parameter()->Main.AspectLists.Staircase = page.Staircase;
        QFile::remove(Pdf);
        form->ShowPage(page.Page);
        QApplication::processEvents();
        auto* print = form->findChild<QToolButton*>(QString("sbDruck%1").arg(page.Page));
        ASSERT_NE(print, nullptr);
        print->click();
        ASSERT_TRUE(QFile::exists(Pdf));
        KeepPdf(name);
        const std::vector<TBoxWord> words = BoxWords(Pdf, Dir.path());
        ASSERT_FALSE(words.empty());
        const double width = mode == 1 ? kA4Short : kA4Long, height = mode == 1 ? kA4Long : kA4Short;
        const double left = 2.5 * kCm, right = width - 2.5 * kCm, top = 1.5 * kCm, bottom = height - 2 * kCm;
        // In "2-Spaltig" the halves keep 2 cm between them.
        struct THalf {
          double Left, Right;
        };
        std::vector<THalf> halves;
        if (mode == 3) {
          const double half = (right - left - 2 * kCm) / 2;
          halves = {{left, left + half}, {right - half, right}};
        } else {
          halves = {{left, right}};
        }
        std::map<std::pair<int, int>, double> lowest;  // per sheet and half: the lowest word's bottom
        int outside = 0;
        for (const TBoxWord& w : words) {
          int in = -1;
          for (size_t h = 0; h < halves.size(); ++h)
            if (w.XMin >= halves[h].Left - kSlack && w.XMax <= halves[h].Right + kSlack) in = static_cast<int>(h);
          // Across, a word's box is its advance; up and down it is the font's
          // ascent and descent, which the symbol fonts draw far above and below
          // their ink: a line lies inside when its middle does.
          const double middle = (w.YMin + w.YMax) / 2;
          const bool inside = in >= 0 && middle >= top && middle <= bottom;
          if (!inside && ++outside <= 5)
            ADD_FAILURE() << "\"" << w.Text.toStdString() << "\" on sheet " << w.Sheet << " at " << w.XMin << ".."
                          << w.XMax << ", " << w.YMin << ".." << w.YMax << " lies outside the frame";
          if (in >= 0) lowest[{w.Sheet, in}] = std::max(lowest[{w.Sheet, in}], w.YMax);
        }
        EXPECT_EQ(outside, 0);
        // A right half in use follows a full left half: its lowest line
        // stands within three lines of the frame's bottom.
        const double line = size * 1.4 * 1.2;
        for (const auto& [at, y] : lowest) {
          if (at.second == 1 && y > 0) {
            EXPECT_GT((lowest[{at.first, 0}]), bottom - 3 * line) << "sheet " << at.first << ": the right half is used "
                                                               << "while the left half ends at " << lowest[{at.first, 0}];
          }
        }
        if (page.Page == dpTraditional)
          for (const QString& heading : headings) {
            int found = 0;
            for (const TBoxWord& w : words) found += w.Text == heading;
            EXPECT_EQ(found, 1) << "the heading " << heading.toStdString();
          }
      }
}
