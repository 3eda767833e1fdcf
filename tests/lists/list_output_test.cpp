// Printing and exporting the lists of the event-list window: the print job
// to PDF, the calendar's events as CSV table, plot file and horoscope file,
// and what the overwrite questions leave of existing files.
#include "tests/lists/ausl_form_fixture.h"
#include "tests/core/rtf_desktop.h"
#include "tests/data/replace_steps.h"
#include "tests/data/second_program.h"
#include "tests/output/office_fixture.h"
#include "tests/output/rtf_lines.h"

#include "core/shell_services.h"
#include "core/ui/dialog_helpers.h"
#include "data/hor_file.h"
#include "child_process.h"
#include "disk_full.h"
#include "output/print_server.h"
#include "lists/rhythm_dialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QUrl>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {

class ListOutputTest : public AuslFormTest {
protected:
  ListOutputTest()
  {
    Pdf = QString::fromStdString(Home.File("liste.pdf"));
    Dialogs->DialogHandlers["QPrintDialog"] = [this](QObject* o) {
      ++PrintDialogs;
      // The run is paused while the dialog is open.
      if (TAuslForm* form = TAuslForm::Instance()) RunningDuringDialog = form->Engine.Running() && !form->Engine.Paused();
      if (RefusePrint) return int(mrCancel);
      auto* d = static_cast<QPrintDialog*>(o);
      d->printer()->setOutputFormat(QPrinter::PdfFormat);
      d->printer()->setOutputFileName(Pdf);
      d->printer()->setResolution(300);
      d->printer()->setPageSize(QPageSize(QPageSize::A4));
      return int(QDialog::Accepted);
    };
    EventListDialogHooks().SaveListFileName = [this](QWidget*, std::string& name) {
      ++SaveDialogs;
      name = SaveAs;
      return !SaveAs.empty();
    };
  }

  static QByteArray Tool(const QString& program, const QStringList& args)
  {
    EXPECT_FALSE(QStandardPaths::findExecutable(program).isEmpty()) << "poppler-utils missing";
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
  }

  std::vector<TWord> Words() { return PdfWords(Pdf); }

  // The calendar page computed over a short period.
  TAuslForm* CalendarList()
  {
    TCalendarListSettings& c = Parameter()->Main.Calendar;
    c.DaysBefore = 0;
    c.DaysAfter = 20;
    c.Ingresses = c.Stations = true;
    c.Aspects = "Konj,Opp";
    // The calendar page asks for its settings when it is first shown.
    Dialogs->DialogHandlers["dlgMundan"] = [](QObject*) { return static_cast<int>(mrOk); };
    TAuslForm* form = OpenList();
    Settle(form);
    form->ShowPage(TAuslForm::PageOfType(ltCalendar));
    Settle(form);
    EXPECT_EQ(form->ListType(), ltCalendar);
    return form;
  }

  // The rhythm's settings dialog, as it shows, set to two and a half months
  // a house, clockwise.
  void ChooseRhythmOfTwoAndAHalfMonths()
  {
    Dialogs->DialogHandlers["dlgRhythmusParameter"] = [](QObject* o) {
      auto* d = static_cast<TdlgRhythmusParameter*>(o);
      d->FormShow();
      d->edWert->setText(QStringLiteral("2.5"));
      d->edWertExit();
      d->cbEinheit->setCurrentIndex(d->cbEinheit->findText(QStringLiteral("Monat")));
      d->cbRichtung->setCurrentIndex(d->cbRichtung->findText(QStringLiteral("R - im Uhrzeigersinn")));
      d->OKBtn->click();
      return static_cast<int>(mrOk);
    };
  }

  // Short periods for every page, whose settings dialogs are confirmed as
  // they show.
  void ConfirmEveryPagesSettings()
  {
    TEventSettings& ev = Parameter()->Main.Events;
    ev.TransitDaysAfter = 10;
    ev.DirectionDaysBefore = 0, ev.DirectionDaysAfter = 10;
    ev.RhythmDaysBefore = 5, ev.RhythmDaysAfter = 180;
    TCalendarListSettings& c = Parameter()->Main.Calendar;
    c.DaysBefore = 0, c.DaysAfter = 20;
    c.Ingresses = c.Stations = true;
    c.Aspects = "Konj,Opp";
    Parameter()->Main.Dasa.DaysBefore = 3, Parameter()->Main.Dasa.DaysAfter = 365;
    for (const char* name : {"dlgDirektionsParameter", "dlgMundan", "dlgDasaParameter"})
      Dialogs->DialogHandlers[name] = [](QObject*) { return static_cast<int>(mrOk); };
    ChooseRhythmOfTwoAndAHalfMonths();
  }

  // The lists' font set to the size with the page's Font button, in the
  // font dialog it shows.
  void SetListFont(TAuslForm& form, int page, int points)
  {
    for (const char* name : {"FontDialog", "FontDialog1"})
      Dialogs->DialogHandlers[name] = [points](QObject* o) {
        auto& d = *qobject_cast<QFontDialog*>(o);
        QFont f = d.currentFont();
        f.setPointSize(points);
        d.setCurrentFont(f);
        return static_cast<int>(QDialog::Accepted);
      };
    form.findChild<QToolButton*>(QStringLiteral("sbFont%1").arg(page))->click();
    Settle(&form);
    ASSERT_EQ(form.CurrentListBox->font().pointSize(), points);
  }

  // Every page of the window in turn, with the lists' font set from 8 to
  // 12 pt on each.
  void ForEveryPageAndSize(const std::function<void(int type, int page, int points)>& body)
  {
    TAuslForm* form = OpenList();
    Settle(form);
    for (const int type : {ltTransit, ltDirection, ltCalendar, ltRhythm, ltDasa}) {
      const int n = TAuslForm::PageOfType(type);
      form->ShowPage(n);
      Settle(form);
      ASSERT_EQ(form->ListType(), type);
      for (int points = 8; points <= 12; ++points) {
        SetListFont(*form, n, points);
        body(type, n, points);
      }
    }
  }

  static std::vector<const TEvent*> CalendarEvents(TAuslForm& form)
  {
    std::vector<const TEvent*> events;
    TObjectList& lines = form.Engine.Result(ltCalendar);
    for (int i = 0; i < lines.GetCount(); ++i)
      if (auto* e = dynamic_cast<const TEvent*>(lines.GetObject(i)); e && e->ChartKind == 3) events.push_back(e);
    return events;
  }

  static QByteArray Read(const std::string& name)
  {
    QFile f(QString::fromStdString(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Write(const std::string& name, const QByteArray& bytes)
  {
    QFile f(QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QString Pdf;
  int PrintDialogs = 0;
  bool RefusePrint = false;
  bool RunningDuringDialog = true;
  int SaveDialogs = 0;
  std::string SaveAs;
};

}  // namespace

// The printed transit list: the heading with the period and the orb, then
// the lines in columns, each column headed by the period line.
TEST_F(ListOutputTest, PrintedListHasTheHeadingAndThePeriodLineOnTopOfEveryColumn)
{
  Parameter()->Main.Events.TransitDaysAfter = 60;
  TAuslForm* form = OpenList();
  Settle(form);
  ASSERT_GT(form->LinesShown, 20);
  form->sbDruckClick();
  EXPECT_EQ(PrintDialogs, 1);
  EXPECT_FALSE(RunningDuringDialog);
  ASSERT_TRUE(QFile::exists(Pdf));
  if (qEnvironmentVariableIsSet("KEEP_PDF")) QFile::copy(Pdf, qEnvironmentVariable("KEEP_PDF"));
  const std::vector<TWord> words = Words();
  ASSERT_FALSE(words.empty());

  auto has = [&](const QString& text) {
    return std::any_of(words.begin(), words.end(), [&](const TWord& w) { return w.Text == text; });
  };
  EXPECT_TRUE(has("Transitliste"));
  EXPECT_TRUE(has("Orbis:")) << "the orb in the heading";
  EXPECT_TRUE(has("Equi")) << "the radix's name";

  // Every page starts (below the heading on page 1) with the period line,
  // once per column; no other line repeats it. A transit within orb all the
  // period long is a span of the same two dates.
  auto squeeze = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
  const QString period = squeeze(QString::fromStdString(form->Engine.PeriodText));
  ASSERT_FALSE(period.isEmpty());
  const QStringList pages = QString::fromUtf8(Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf,
                                                                                QStringLiteral("-")}))
                                .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 1);
  EXPECT_TRUE(squeeze(pages[0]).contains(QStringLiteral("Orbis:1°00'"))) << "the orb in the heading";
  const TListState& state = form->Engine.State(ltTransit);
  int wholePeriodSpans = 0;
  TObjectList& result = form->Engine.Result(ltTransit);
  for (int i = 0; i < result.GetCount(); ++i)
    if (auto* span = dynamic_cast<const TEventSpan*>(result.GetObject(i)))
      wholePeriodSpans += std::floor(span->Time - 0.5) + 0.5 == state.Start && span->LastDay == state.End - 1;
  int columns = 0, repeated = 0;
  for (qsizetype p = 0; p < pages.size(); ++p) {
    QStringList lines = pages[p].split(QLatin1Char('\n'));
    // The heading box of page 1 ends with an empty line.
    if (p == 0) lines = lines.mid(lines.indexOf(QString()) + 1);
    lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
    if (lines.isEmpty()) continue;
    const QString top = squeeze(lines.front());
    const int n = static_cast<int>(top.count(period));
    EXPECT_GE(n, 1) << "page " << p + 1 << ": " << lines.front().toStdString();
    EXPECT_EQ(top.size(), n * period.size()) << lines.front().toStdString();
    columns += n;
    for (qsizetype i = 1; i < lines.size(); ++i) repeated += static_cast<int>(squeeze(lines[i]).count(period));
    if (p == 0) {
      EXPECT_TRUE(lines.value(1).contains(QStringLiteral("Datum"))) << "the column heading follows";
    }
  }
  EXPECT_GE(columns, 2) << "the list fills more than one column";
  EXPECT_EQ(repeated, wholePeriodSpans);
}

// Every page printed through its own print button: the heading box names
// the list, its period and, where the list has them, its settings (the
// transit orb, the rhythm as chosen in the rhythm's settings dialog).
TEST_F(ListOutputTest, PrintedHeadingNamesTheListItsPeriodAndItsSettings)
{
  TEventSettings& ev = Parameter()->Main.Events;
  ev.TransitOrb = 2.5;
  ev.DirectionDaysBefore = 0, ev.DirectionDaysAfter = 10;
  ev.RhythmDaysBefore = 5, ev.RhythmDaysAfter = 180;
  Parameter()->Main.Calendar.DaysBefore = 0, Parameter()->Main.Calendar.DaysAfter = 20;
  Parameter()->Main.Dasa.DaysBefore = 3, Parameter()->Main.Dasa.DaysAfter = 365;
  for (const char* name : {"dlgDirektionsParameter", "dlgMundan", "dlgDasaParameter"})
    Dialogs->DialogHandlers[name] = [](QObject*) { return static_cast<int>(mrOk); };
  ChooseRhythmOfTwoAndAHalfMonths();
  struct TCase {
    int Type;
    std::vector<QString> Heading;  // each found in the heading box, blanks aside
  } cases[] = {
      {ltTransit, {"Transitliste vom 5.3.2025 - 9.4.2025", "für Equi Noctium", "Orbis:2°30'"}},
      {ltDirection, {"Direktionsliste vom 10.3.2025 - 20.3.2025", "für Equi Noctium"}},
      {ltCalendar, {"Mundanliste vom 10.3.2025 - 30.3.2025"}},
      {ltRhythm, {"Rhythmusliste vom 5.3.2025 - 6.9.2025", "für Equi Noctium", "Rhythmus: 2.5 Monate R"}},
      {ltDasa, {"Dasa-Liste vom 7.3.2025 - 10.3.2026"}},
  };
  TAuslForm* form = OpenList();
  Settle(form);
  auto squeeze = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
  for (const TCase& c : cases) {
    SCOPED_TRACE(EventListTitleOf(c.Type));
    const int page = TAuslForm::PageOfType(c.Type);
    form->ShowPage(page);
    Settle(form);
    ASSERT_EQ(form->ListType(), c.Type);
    QFile::remove(Pdf);
    QToolButton* print = form->findChild<QToolButton*>(QStringLiteral("sbDruck%1").arg(page));
    ASSERT_NE(print, nullptr);
    print->click();
    ASSERT_TRUE(QFile::exists(Pdf));
    // The heading box: the first page's lines up to the first empty one.
    QStringList lines = QString::fromUtf8(Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")}))
                            .split(QLatin1Char('\n'));
    lines = lines.mid(0, lines.indexOf(QString()));
    const QString box = squeeze(lines.join(QString()));
    for (const QString& wanted : c.Heading) EXPECT_TRUE(box.contains(squeeze(wanted))) << wanted.toStdString() << " in\n" << lines.join(QLatin1Char('\n')).toStdString();
  }
}

// The heading box of every list, printed through its Druck button with the
// list's font set from 8 to 12 pt with its Font button, upright and
// "2-Spaltig": read from the printed sheet (pdftoppm), the box's rule and
// every word in it (pdftotext -bbox) stand inside the frame of the page, in
// "2-Spaltig" inside the sheet's left half, as the listing below it does.
TEST_F(ListOutputTest, PrintedHeadingBoxStaysInsideItsFrameAtEverySize)
{
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) << "poppler-utils missing";
  ConfirmEveryPagesSettings();
  // The page as the test measures it: margins in centimetres, no frame, no
  // header and footer, on A4 with 4 mm the printer cannot reach.
  TPageSettings& page = Parameter()->Main.Page;
  page.Margins = {1.5, 2, 2.5, 2.5, 1.25, 1.25, 2};
  page.Header.clear();
  page.Footer.clear();
  page.Frame = 0;
  page.FontName = "Arial";
  page.FontSize = 10;
  auto printer = Dialogs->DialogHandlers["QPrintDialog"];
  Dialogs->DialogHandlers["QPrintDialog"] = [printer](QObject* o) {
    const int answer = printer(o);
    static_cast<QPrintDialog*>(o)->printer()->setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
    return answer;
  };

  constexpr double kCm = 72 / 2.54, kA4Short = 210 / 25.4 * 72, kA4Long = 297 / 25.4 * 72;
  constexpr int kDpi = 150;
  constexpr double kPixel = 72.0 / kDpi;
  ForEveryPageAndSize([&](int type, int n, int points) {
    for (const int mode : {1, 3}) {
      const QString name = QStringLiteral("%1_%2pt_%3").arg(type).arg(points).arg(mode == 3 ? "2spaltig" : "hoch");
      SCOPED_TRACE(EventListTitleOf(type) + " " + name.toStdString());
      page.Orientation = mode;
      QFile::remove(Pdf);
      TAuslForm::Instance()->findChild<QToolButton*>(QStringLiteral("sbDruck%1").arg(n))->click();
      ASSERT_TRUE(QFile::exists(Pdf));
      // The frame of the first page in points from the sheet's top left; in
      // "2-Spaltig" the halves keep 2 cm between them.
      const double width = mode == 1 ? kA4Short : kA4Long;
      const double left = 2.5 * kCm, top = 1.5 * kCm;
      const double right = mode == 1 ? width - 2.5 * kCm : left + (width - 5 * kCm - 2 * kCm) / 2;
      const QString base = QString::fromStdString(Home.File("sheet"));
      Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                        QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                                        QStringLiteral("-singlefile"), Pdf, base});
      const QImage sheet(base + QStringLiteral(".png"));
      ASSERT_FALSE(sheet.isNull());
      if (const QByteArray keep = qgetenv("DALVOS_PRINT_PNG"); !keep.isEmpty())
        sheet.save(QString::fromLocal8Bit(keep) + QStringLiteral("/heading_") + name + QStringLiteral(".png"));
      auto inked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < sheet.width() && y < sheet.height() && qGray(sheet.pixel(x, y)) < 235;
      };
      // The box's top rule: the longest inked run from the frame's left
      // edge near the frame's top.
      const int x0 = static_cast<int>(std::lround(left / kPixel)), y0 = static_cast<int>(std::lround(top / kPixel));
      int ruleY = -1, ruleEnd = -1;
      for (int y = y0 - 4; y <= y0 + 4; ++y) {
        int x = x0 - 3;
        while (x <= x0 + 3 && !inked(x, y)) ++x;
        if (x > x0 + 3) continue;
        while (inked(x + 1, y) || inked(x + 2, y)) ++x;
        if (x > ruleEnd) ruleEnd = x, ruleY = y;
      }
      ASSERT_GE(ruleY, 0) << "no heading box at the frame's top left";
      // Its left rule down to the box's bottom.
      int bottom = ruleY;
      for (int x = x0 - 3; x <= x0 + 3; ++x) {
        int y = ruleY;
        while (inked(x, y + 1) || inked(x, y + 2)) ++y;
        bottom = std::max(bottom, y);
      }
      const double boxRight = (ruleEnd + 1) * kPixel, boxBottom = (bottom + 1) * kPixel;
      EXPECT_GT(boxBottom - ruleY * kPixel, points) << "the box holds no line";
      EXPECT_LE(boxRight, right + 1) << "the heading box ends at " << boxRight << " pt, the frame at " << right << " pt";
      int inBox = 0;
      for (const TWord& w : Words()) {
        // The right half's own lines begin 2 cm right of the left half.
        if (w.Page != 1 || w.Y > boxBottom || w.X > right + kCm) continue;
        ++inBox;
        // A word's box is its advance: its right end lies inside the box.
        const double end = w.X + w.Width;
        EXPECT_LE(end, boxRight + 1) << "\"" << w.Text.toStdString() << "\" runs out of the heading box";
        EXPECT_LE(end, right + 1) << "\"" << w.Text.toStdString() << "\" runs out of the frame";
      }
      EXPECT_GT(inBox, 1) << "no words in the heading box";
    }
  });
}

// A refused print dialog prints nothing and the interrupted run goes on.
TEST_F(ListOutputTest, RefusedPrintDialogResumesTheCalculation)
{
  Parameter()->Main.Events.TransitDaysAfter = 3650;
  TAuslForm* form = OpenList();
  form->Engine.SliceMs = 0;
  ASSERT_TRUE(form->Engine.Running());
  QApplication::processEvents();
  RefusePrint = true;
  form->sbDruckClick();
  EXPECT_EQ(PrintDialogs, 1);
  EXPECT_FALSE(RunningDuringDialog);
  EXPECT_FALSE(QFile::exists(Pdf));
  EXPECT_TRUE(form->Engine.Running());
  EXPECT_FALSE(form->Engine.Paused());
  const double before = form->Engine.State().Current;
  QApplication::processEvents();
  EXPECT_GT(form->Engine.State().Current, before);
  form->sbStopClick();
}

// ".TXT" writes the CSV form; a second export appends its lines without a
// second header; Cancel of the question leaves the file as it was.
TEST_F(ListOutputTest, CalendarAsCsvTableAppendsWithoutASecondHeader)
{
  TAuslForm* form = CalendarList();
  const std::vector<const TEvent*> events = CalendarEvents(*form);
  ASSERT_GT(events.size(), 3u);
  SaveAs = Home.File("kalender.txt");
  form->sbSaveAsClick();
  const QList<QByteArray> lines = Read(SaveAs).split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(events.size() + 2));  // header, lines, empty rest
  EXPECT_EQ(lines[0], "Name,Datum,GMT,Position,So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra\r");
  // One line per event: its name, date, UT hour, position and 11 longitudes.
  for (size_t i = 0; i < events.size(); ++i) {
    const QList<QByteArray> fields = lines[static_cast<qsizetype>(i + 1)].trimmed().split(',');
    ASSERT_EQ(fields.size(), 15) << lines[static_cast<qsizetype>(i + 1)].toStdString();
    EXPECT_EQ(fields[1].toStdString(), DatumStr(6, events[i]->Time));
    EXPECT_EQ(fields[3].trimmed().toDouble(), std::round(events[i]->Pos1 * 1000) / 1000);
  }
  // The Sun's ingress into Aries on 20.03.2025 at 09:01 UT.
  bool ingress = false;
  for (const QByteArray& line : lines)
    ingress = ingress || (line.startsWith("So ZW ") && line.contains(",20.3.2025,09:0"));
  EXPECT_TRUE(ingress) << Read(SaveAs).toStdString();

  // Again, appended.
  Dialogs->Answers = {mrYes};
  form->sbSaveAsClick();
  ASSERT_FALSE(Dialogs->Messages.empty());
  EXPECT_EQ(Dialogs->Messages.back().Message, SaveAs + " existiert !");
  const QByteArray twice = Read(SaveAs);
  EXPECT_EQ(twice.count("Name,Datum"), 1);
  EXPECT_EQ(twice.count('\n'), static_cast<qsizetype>(2 * events.size() + 1));

  // Cancel leaves it byte for byte; "&Löschen" starts it anew.
  Dialogs->Answers = {mrCancel};
  form->sbSaveAsClick();
  EXPECT_EQ(Read(SaveAs), twice);
  Dialogs->Answers = {mrNo};
  form->sbSaveAsClick();
  EXPECT_EQ(Read(SaveAs).count('\n'), static_cast<qsizetype>(events.size() + 1));
}

// The calendar exported over an older table or plot file, appended to it or
// replacing it, on a full disk: the older file stays byte for byte and the
// user is told why.
TEST_F(ListOutputTest, CalendarExportOnAFullDiskKeepsTheOlderFile)
{
  TAuslForm* form = CalendarList();
  struct TCase {
    const char* name;
    int answer;  // to "existiert !"
  };
  const TCase cases[] = {{"kalender.txt", mrYes}, {"kalender.txt", mrNo}, {"kalender.plt", mrOk}};
  const QByteArray old = QByteArray("Name,Datum,GMT,Position\r\n") + QByteArray(3000, 'a') + "\r\n";
  for (const TCase& c : cases) {
    SaveAs = Home.File(c.name);
    for (const int64_t room : DiskRooms()) {
      SCOPED_TRACE(std::string(c.name) + " answered " + std::to_string(c.answer) + ", room " + std::to_string(room));
      Write(SaveAs, old);
      Dialogs->Messages.clear();
      Dialogs->Answers = {c.answer};
      {
        TDiskFull disk(room);
        form->sbSaveAsClick();
      }
      const QByteArray now = Read(SaveAs);
      // Every export writes something.
      if (room == 0) { EXPECT_EQ(Dialogs->Messages.size(), 2u); }
      ASSERT_GE(Dialogs->Messages.size(), 1u);
      if (Dialogs->Messages.size() == 1) {
        // Written whole: the older lines kept before the new ones, or replaced.
        EXPECT_EQ(now.startsWith(old), c.answer == mrYes);
        EXPECT_TRUE(now.endsWith("\r\n"));
        continue;
      }
      EXPECT_TRUE(now == old) << now.size() << " bytes";
      ASSERT_EQ(Dialogs->Messages.size(), 2u);
      EXPECT_EQ(Dialogs->Messages[1].Message, "Schreiben " + SaveAs + ": " + NoSpaceText());
    }
  }
}

// A plot file: "#Typ:=1", then hour, date and text key per event; an
// existing one is overwritten only after the question.
TEST_F(ListOutputTest, CalendarAsPlotFileAsksBeforeOverwriting)
{
  TAuslForm* form = CalendarList();
  const std::vector<const TEvent*> events = CalendarEvents(*form);
  SaveAs = Home.File("kalender.plt");
  Write(SaveAs, "alt\r\n");
  Dialogs->Answers = {mrCancel};
  form->sbSaveAsClick();
  EXPECT_EQ(Dialogs->Messages.back().Message, SaveAs + " existiert !");
  EXPECT_EQ(Read(SaveAs), "alt\r\n");
  Dialogs->Answers = {mrOk};
  form->sbSaveAsClick();
  const QList<QByteArray> lines = Read(SaveAs).split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(events.size() + 2));
  EXPECT_EQ(lines[0], "#Typ:=1\r");
  const QByteArray first = lines[1].trimmed();
  EXPECT_TRUE(first.endsWith(("\"" + EventTextKey(*events[0]) + "\"").c_str())) << first.toStdString();
  EXPECT_TRUE(first.contains((" " + DatumStr(6, events[0]->Time) + " ").c_str())) << first.toStdString();
}

// ".DAT" of the file window's open file appends the events to that file;
// another name makes its own file; other extensions do nothing.
TEST_F(ListOutputTest, CalendarIntoTheOpenHoroscopeFile)
{
  TAuslForm* form = CalendarList();
  const std::vector<const TEvent*> events = CalendarEvents(*form);
  TFakeFile* window = FileWindowWith({"Eins", "Zwei"});
  SaveAs = window->File->GetFileName();
  const size_t asked = Dialogs->Messages.size();
  form->sbSaveAsClick();
  EXPECT_EQ(Dialogs->Messages.size(), asked) << "no question for the open file";
  ASSERT_EQ(window->File->LastPosition(), static_cast<int>(events.size()) + 2 - 1);
  const std::unique_ptr<THorBasis> h = window->File->GetHoroscope(2);
  ASSERT_NE(h, nullptr);
  std::unique_ptr<THorBasis> chart = EventChart(*events[0]);
  EXPECT_EQ(h->GetNachname(), chart->GetNachname() + " (" + FormatZodiacPos(0, 0, events[0]->Pos1) + ")");
  EXPECT_NEAR(h->GetTime().GetJulianDay(), events[0]->Time, 1.0 / 1440);

  SaveAs = Home.File("neu.dat");
  form->sbSaveAsClick();
  std::unique_ptr<CHorDatei> made = OpenHorDatei(SaveAs, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->LastPosition(), static_cast<int>(events.size()) - 1);

  SaveAs = Home.File("liste.xyz");
  form->sbSaveAsClick();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(SaveAs)));
}

// "Löschen" of a horoscope file that another program has open: the file
// stays its own, whole, and the user hears why once.
TEST_F(ListOutputTest, CalendarDoesNotReplaceAHoroscopeFileAnotherProgramHasOpen)
{
  TAuslForm* form = CalendarList();
  const std::vector<const TEvent*> events = CalendarEvents(*form);
  ASSERT_FALSE(events.empty());
  SaveAs = Home.File("fremd.DAT");
  {
    std::unique_ptr<CHorDatei> file = OpenHorDatei(SaveAs, omCreate);
    ASSERT_NE(file, nullptr);
    std::unique_ptr<THorBasis> chart = EventChart(*events[0]);
    ASSERT_TRUE(file->Append(*chart));
  }
  const QByteArray old = Read(SaveAs);
  ASSERT_EQ(old.size(), 340);
  TSecondProgram other;
  ASSERT_EQ(other.Hold(SaveAs), 'o');
  Dialogs->Messages.clear();
  Dialogs->Answers = {mrNo};
  form->sbSaveAsClick();
  EXPECT_EQ(Read(SaveAs), old);
  ASSERT_EQ(Dialogs->Messages.size(), 2u);
  EXPECT_EQ(Dialogs->Messages[0].Message, SaveAs + " existiert !");
  EXPECT_NE(Dialogs->Messages[1].Message.find("von einem anderen Programm benutzt"), std::string::npos)
      << Dialogs->Messages[1].Message;
  other.Stop();
}

// "Anhängen" to a ".DAT" name that is a folder: the user hears once that it
// cannot be opened, with the reason, and nothing is written.
TEST_F(ListOutputTest, CalendarAppendedToAFolderIsRefusedWithOneMessage)
{
  TAuslForm* form = CalendarList();
  SaveAs = Home.File("ordner.dat");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(SaveAs)));
  Dialogs->Messages.clear();
  Dialogs->Answers = {mrYes};
  form->sbSaveAsClick();
  ASSERT_EQ(Dialogs->Messages.size(), 2u);
  EXPECT_EQ(Dialogs->Messages[0].Message, SaveAs + " existiert !");
  EXPECT_EQ(Dialogs->Messages[1].Message.rfind("Die Datei " + SaveAs + " kann nicht geöffnet werden. ", 0), 0u)
      << Dialogs->Messages[1].Message;
  EXPECT_TRUE(QDir(QString::fromStdString(SaveAs)).isEmpty());
}

// The calendar exported over a horoscope file with notes, "Löschen" chosen:
// on a disk that runs full at every point the file and its notes stay byte
// for byte and one message names the cause, or the events take the file's
// place whole, without the old notes; killed at each step of the replace,
// the file opens with its old records and notes or with the events alone.
TEST_F(ListOutputTest, CalendarReplacingAHoroscopeFileKeepsItAndItsNotesOrReplacesThemWhole)
{
  TAuslForm* form = CalendarList();
  const std::vector<const TEvent*> events = CalendarEvents(*form);
  ASSERT_FALSE(events.empty());
  SaveAs = Home.File("kalender.DAT");
  const std::string notes = Home.File("kalender.NTZ");
  {
    std::unique_ptr<CHorDatei> file = OpenHorDatei(SaveAs, omCreate);
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 40; ++i) {
      std::unique_ptr<THorBasis> chart = EventChart(*events[i % events.size()]);
      chart->SetNachname("Alt" + std::to_string(i));
      ASSERT_TRUE(file->Append(*chart));
    }
    for (int n = 0; n < 40; n += 4) file->StoreNotes(n, "Alte Notiz " + std::to_string(n) + ", lang genug für die Notizdatei", nullptr);
    ASSERT_EQ(file->QuerySave(true), 1);
  }
  const QByteArray oldDat = Read(SaveAs);
  const QByteArray oldNotes = Read(notes);
  ASSERT_EQ(oldDat.size(), 40 * 340);
  ASSERT_FALSE(oldNotes.isEmpty());
  // The events alone, as an export without fault makes them.
  Dialogs->Answers = {mrNo};
  form->sbSaveAsClick();
  const QByteArray whole = Read(SaveAs);
  ASSERT_GT(whole.size(), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(notes)));

  int kept = 0;
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE("room " + std::to_string(room));
    Write(SaveAs, oldDat);
    Write(notes, oldNotes);
    Dialogs->Messages.clear();
    Dialogs->Answers = {mrNo};
    {
      TDiskFull disk(room);
      form->sbSaveAsClick();
    }
    ASSERT_GE(Dialogs->Messages.size(), 1u);
    EXPECT_EQ(Dialogs->Messages[0].Message, SaveAs + " existiert !");
    if (Read(SaveAs) == oldDat) {
      ++kept;
      EXPECT_TRUE(Read(notes) == oldNotes);
      ASSERT_EQ(Dialogs->Messages.size(), 2u);
      EXPECT_NE(Dialogs->Messages[1].Message.find(NoSpaceText()), std::string::npos) << Dialogs->Messages[1].Message;
      EXPECT_NE(Dialogs->Messages[1].Message.find("kalender.DAT"), std::string::npos) << Dialogs->Messages[1].Message;
      continue;
    }
    EXPECT_TRUE(Read(SaveAs) == whole);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(notes)));
    EXPECT_EQ(Dialogs->Messages.size(), 1u);
  }
  EXPECT_GT(kept, 0);

  for (const TReplaceStep& s : ReplaceSteps()) {
    SCOPED_TRACE("killed at step " + std::to_string(s.Step));
    Write(SaveAs, oldDat);
    Write(notes, oldNotes);
    const pid_t child = InChild([&] {
      Dialogs->Answers = {mrNo};
      DieAtReplaceStep(s.Step);
      form->sbSaveAsClick();
      return 0;
    });
    EXPECT_EQ(Reap(child), "signal 9");
    // An open as the user's makes it (it finishes what the killed program began).
    Dialogs->Messages.clear();
    std::unique_ptr<CHorDatei> file = OpenHorDatei(SaveAs, omOpen);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages[0].Message;
    std::string memo;
    file->LoadNotes(0, memo);
    file.reset();
    if (s.Replaced) {
      EXPECT_TRUE(Read(SaveAs) == whole);
      EXPECT_FALSE(QFile::exists(QString::fromStdString(notes)));
      EXPECT_EQ(memo, "");
    } else {
      EXPECT_TRUE(Read(SaveAs) == oldDat);
      EXPECT_TRUE(Read(notes) == oldNotes);
      EXPECT_EQ(memo, "Alte Notiz 0, lang genug für die Notizdatei");
    }
  }
}

// Ctrl+S saves only the calendar; the other pages have their RTF button.
TEST_F(ListOutputTest, ListSaveDialogOnlyForTheCalendar)
{
  TAuslForm* form = OpenList();
  Settle(form);
  SaveAs = Home.File("transit.txt");
  form->sbSaveAsClick();
  EXPECT_EQ(SaveDialogs, 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(SaveAs)));
  EXPECT_NE(form->findChild<QToolButton*>("sbSaveAs"), nullptr);
  EXPECT_NE(form->findChild<QToolButton*>("sbSaveAs0"), nullptr);
  EXPECT_EQ(form->findChild<QToolButton*>("sbSaveAs2"), nullptr);
}

// Each page sets its help context on the window; the help buttons show it.
TEST_F(ListOutputTest, HelpContextsFollowThePage)
{
  TAuslForm* form = OpenList();
  Settle(form);
  const std::pair<int, int> pages[] = {{ltTransit, 404}, {ltDirection, 1010}, {ltCalendar, 1321}, {ltRhythm, 1311},
                                       {ltDasa, 1327}};
  TFakeShellServices shell;
  SetShellServices(&shell);
  for (const auto& [type, context] : pages) {
    form->ShowPage(TAuslForm::PageOfType(type));
    Settle(form);
    EXPECT_EQ(HelpContextOf(form->ListBox(type)), context) << type;
    form->findChild<QToolButton*>(QStringLiteral("sbHelp%1").arg(TAuslForm::PageOfType(type)))->click();
    ASSERT_FALSE(shell.HelpRequests.empty());
    EXPECT_EQ(shell.HelpRequests.back(), context);
  }
  SetShellServices(Main.get());
}

namespace {

// The paragraphs of a direct RTF export after its title.
int ListParagraphs(const QByteArray& rtf) { return static_cast<int>(rtf.count("\\pard \\widctlpar")); }

// Catches what the desktop would open.
class TOpenedUrls : public QObject {
  Q_OBJECT
public:
  std::vector<QUrl> Urls;
public slots:
  void Open(const QUrl& url) { Urls.push_back(url); }
};

}  // namespace

// The RTF save and "Liste in RTF-Editor öffnen" write the lines shown: an
// event not formatted yet at the end of the list stays out. Cancel of the
// overwrite question leaves the file as it was.
TEST_F(ListOutputTest, RtfSaveAndRtfProgramWriteOnlyTheShownLines)
{
  TAuslForm* form = OpenList();
  Settle(form);
  // Samples the formatter has not turned into lines stay at the end.
  TObjectList& result = form->Engine.Result(ltTransit);
  ASSERT_LT(form->LinesShown, result.GetCount());
  EXPECT_EQ(result.Get(form->LinesShown), "2");

  std::string chosen = Home.File("transit.rtf");
  int asked = 0;
  EventListDialogHooks().SaveRtfFileName = [&](QWidget*, std::string& name) {
    ++asked;
    name = chosen;
    return true;
  };
  form->sbSaveAs5Click();
  EXPECT_EQ(asked, 1);
  const QByteArray saved = Read(chosen);
  ASSERT_TRUE(saved.startsWith("{\\rtf1"));
  EXPECT_TRUE(saved.contains("{\\b\\f1 Transitliste f\\'fc{}r Equi Noctium\\par \\par}")) << saved.left(800).toStdString();
  EXPECT_EQ(ListParagraphs(saved), form->LinesShown);
  EXPECT_TRUE(saved.contains("exakt")) << "the span lines";
  EXPECT_EQ(saved.count('{'), saved.count('}'));

  // Existing file, Cancel: untouched.
  Write(chosen, "vorher");
  Dialogs->Answers = {mrCancel};
  form->sbSaveAs5Click();
  EXPECT_EQ(Dialogs->Messages.back().Message, chosen + " existiert !");
  EXPECT_EQ(Read(chosen), "vorher");

  // Into a fresh temporary file, handed to the RTF program.
  TOpenedUrls opened;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
  const size_t messages = Dialogs->Messages.size();
  {
    const TRtfDesktop desktop(true);
    form->sbWord6Click();
  }
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  EXPECT_EQ(Dialogs->Messages.size(), messages) << "no question";
  ASSERT_EQ(opened.Urls.size(), 1u);
  const QFileInfo temp(opened.Urls[0].toLocalFile());
  EXPECT_TRUE(temp.fileName().startsWith(QStringLiteral("DVS")));
  EXPECT_TRUE(temp.fileName().endsWith(QStringLiteral(".RTF")));
  EXPECT_EQ(Read(temp.absoluteFilePath().toStdString()), saved);

  // A desktop without a program for RTF documents opens nothing: the user
  // is told so and where the list was written.
  opened.Urls.clear();
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
  {
    const TRtfDesktop desktop(false);
    form->sbWord6Click();
  }
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  EXPECT_TRUE(opened.Urls.empty());
  ASSERT_EQ(Dialogs->Messages.size(), messages + 1);
  const std::string told = Dialogs->Messages.back().Message;
  EXPECT_NE(told.find("kein Programm"), std::string::npos) << told;
  const size_t at = told.rfind('\n');
  ASSERT_NE(at, std::string::npos) << told;
  const std::string written = told.substr(at + 1);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(written)).fileName().startsWith(QStringLiteral("DVS"))) << told;
  EXPECT_EQ(Read(written), saved);
}

// The calendar as RTF (the whole list) and as a picture of the list.
TEST_F(ListOutputTest, CalendarAsRtfAndAsPicture)
{
  TAuslForm* form = CalendarList();
  SaveAs = Home.File("kalender.rtf");
  form->sbSaveAsClick();
  const QByteArray rtf = Read(SaveAs);
  ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
  EXPECT_TRUE(rtf.contains("{\\b\\f1 Mundanliste\\par \\par}"));
  EXPECT_EQ(ListParagraphs(rtf), form->Engine.Result(ltCalendar).GetCount());

  SaveAs = Home.File("kalender.wmf");
  form->sbSaveAsClick();
  const QByteArray wmf = Read(SaveAs);
  if (qEnvironmentVariableIsSet("KEEP_WMF")) Write(qEnvironmentVariable("KEEP_WMF").toStdString(), wmf);
  ASSERT_GT(wmf.size(), 22);
  auto word = [&](int at) { return static_cast<int>(static_cast<uint8_t>(wmf[at]) | static_cast<uint8_t>(wmf[at + 1]) << 8); };
  EXPECT_EQ(word(0), 0xCDD7);
  EXPECT_EQ(word(2), 0x9AC6);
  EXPECT_EQ(word(10), form->ListWidth + 24);
  EXPECT_EQ(word(12), form->LineHeight * form->LinesShown + 24);
  EXPECT_TRUE(wmf.contains("Datum")) << "the column heading is drawn";

  // Saved again: the same picture.
  const QByteArray before = wmf;
  form->sbSaveAsClick();
  EXPECT_EQ(Read(SaveAs), before);
}

// Every list saved as RTF with its save button (the calendar with its own,
// as ".RTF"), with the lists' font set from 8 to 12 pt: every tab stop of the
// document stands inside the text width its page gives, and LibreOffice
// shows each paragraph of the list on one line of the page, its cells in
// their columns: the line ends before the last tab stop its paragraph
// defines, which follows its last cell.
TEST_F(ListOutputTest, EveryListsRtfShowsEachLineOnOneLine)
{
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) << "poppler-utils missing";
  ConfirmEveryPagesSettings();
  // The calendar as a first start sets it, over half a year, and with the
  // eclipses too.
  TCalendarListSettings& calendar = Parameter()->Main.Calendar;
  calendar.DaysBefore = 5, calendar.DaysAfter = 180;
  calendar.Aspects = "Konj,Opp,Quad,Trig,Sext";
  calendar.Eclipses = true;
  std::string chosen;
  EventListDialogHooks().SaveRtfFileName = [&chosen](QWidget*, std::string& name) {
    name = chosen;
    return true;
  };
  QStringList documents, texts;
  ForEveryPageAndSize([&](int type, int n, int points) {
    chosen = Home.File(std::to_string(type) + "_" + std::to_string(points) + "pt.rtf");
    SCOPED_TRACE(chosen);
    if (type == ltCalendar) {
      SaveAs = chosen;
      TAuslForm::Instance()->findChild<QToolButton*>(QStringLiteral("sbSaveAs"))->click();
    } else {
      TAuslForm::Instance()->findChild<QToolButton*>(QStringLiteral("sbSaveAs%1").arg(n))->click();
    }
    const QString rtf = QString::fromLatin1(Read(chosen));
    ASSERT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1")));
    const TRtfWidths widths = RtfWidths(rtf);
    ASSERT_GT(widths.Text, 0);
    EXPECT_GT(widths.WidestStop, 0) << "no tab stops";
    EXPECT_LE(widths.WidestStop, widths.Text) << "a tab stop beyond the text width";
    EXPECT_GT(RtfListParagraphs(rtf).size(), 2u);
    documents << QString::fromStdString(chosen);
    texts << rtf;
  });
  const QStringList pdfs = ConvertAllWithOffice(documents, QStringLiteral("pdf"), QString::fromStdString(Home.File("office")));
  for (qsizetype i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i].toStdString());
    ASSERT_FALSE(pdfs[i].isEmpty());
    if (const QByteArray keep = qgetenv("DALVOS_PRINT_PNG"); !keep.isEmpty())
      Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                        QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"),
                                        QStringLiteral("-singlefile"), pdfs[i],
                                        QString::fromLocal8Bit(keep) + QStringLiteral("/rtf_") + QFileInfo(pdfs[i]).completeBaseName()});
    ExpectEachParagraphOnOneLine(texts[i], pdfs[i]);
  }
}

#include "list_output_test.moc"

// The calendar's charts stand at the clock's place. A place with letters
// the code page of a data file or of a new exchange file (OEM 850) lacks
// ("Łódź") is kept there with "?": the save into a new file, and the append
// to it, name every chart concerned (up to twenty, then "...").
TEST_F(ListOutputTest, CalendarChartsWhosePlaceTheFileCannotHoldAreNamed)
{
  Parameter()->ClockPlace.SetName("Łódź");
  TAuslForm* form = CalendarList();
  const std::vector<const TEvent*> events = CalendarEvents(*form);
  ASSERT_FALSE(events.empty());
  for (const std::string title : {"kalender.DAT", "kalender.aaf"}) {
    SCOPED_TRACE(title);
    const auto expectNamed = [&](const TMessageLayout& m) {
      const QStringList lines = QString::fromStdString(m.Message).split('\n');
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].toStdString(), "Die Datei " + title +
                                            " kann nicht alle Zeichen dieser Horoskope aufnehmen; an ihrer Stelle "
                                            "steht \"?\":");
      const qsizetype listed = std::min<qsizetype>(static_cast<qsizetype>(events.size()), 20);
      ASSERT_EQ(lines.size(), 1 + listed + (events.size() > 20 ? 1 : 0)) << m.Message;
      for (qsizetype i = 1; i <= listed; ++i) EXPECT_TRUE(lines[i].endsWith(" (Ort)")) << lines[i].toStdString();
      if (events.size() > 20) EXPECT_EQ(lines.back(), QStringLiteral("..."));
    };
    SaveAs = Home.File(title);
    Dialogs->Messages.clear();
    form->sbSaveAsClick();
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    expectNamed(Dialogs->Messages[0]);
    std::unique_ptr<CHorDatei> made = OpenHorDatei(SaveAs, omReadOnly);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->LastPosition(), static_cast<int>(events.size()) - 1);
    EXPECT_EQ(made->GetHoroscope(0)->GetOrt().GetName(), "?ód?");
    made.reset();

    Dialogs->Messages.clear();
    Dialogs->Answers = {mrYes};  // "Anhängen"
    form->sbSaveAsClick();
    ASSERT_EQ(Dialogs->Messages.size(), 2u);
    EXPECT_EQ(Dialogs->Messages[0].Message, SaveAs + " existiert !");
    expectNamed(Dialogs->Messages[1]);
  }
}
