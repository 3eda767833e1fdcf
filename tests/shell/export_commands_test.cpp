// The horoscope file's RTF export with and without charts, driven through the
// real main window and chart window with scripted dialogs.
#include "core/codepage.h"
#include "core/file_services.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/date_edit.h"
#include "data/ui/file_window_form.h"
#include "data/ui/save_horoscope_dialog.h"
#include "shell/file_dialog.h"
#include "tests/calc/astro/sphere_reference.h"
#include "tests/disk_full.h"
#include "tests/output/office_fixture.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/shell/opened_urls.h"
#include "tests/shell/year300_reference.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

class ExportCommandsTest : public MainFormTest {
protected:
  ExportCommandsTest()
  {
    QDesktopServices::setUrlHandler("file", &Opened, "open");
    File = FileWindowWith({"Eins", "Zwei", "Drei"});
    File->File->StoreNotes(1, "Notiz {zwei}", nullptr);
    PicturesBefore_ = Pictures();
  }
  ~ExportCommandsTest() override { QDesktopServices::unsetUrlHandler("file"); }

  // The save dialog answers with the file name; the question to open the
  // document with answer.
  std::string Export(const char* item, const std::string& name, int answer)
  {
    const std::string target = Home.File(name);
    Dialogs->DialogHandlers["HorSaveDialog"] = [this, target](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      Titles.push_back(fd->Title);
      Presets.push_back(fd->FileName);
      fd->Files = {QString::fromStdString(target)};
      fd->FileName = fd->Files[0];
      return int(mrOk);
    };
    Dialogs->Answers = {answer};
    Main->Action(item)->trigger();
    QApplication::processEvents();
    return target;
  }
  static std::string ReadAll(const std::string& path)
  {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }
  static std::vector<size_t> Positions(const std::string& text, const std::string& what)
  {
    std::vector<size_t> at;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) at.push_back(p);
    return at;
  }
  IChildWindow* Chart() { return Main->FindChildWindow(fcActiveOrLast, ckChart); }
  // The pictures in the private temporary folder that were not there when
  // the test began; the folder is the whole test program's.
  QStringList PicturesLeft() const
  {
    QStringList left;
    for (const QString& name : Pictures())
      if (!PicturesBefore_.contains(name)) left << name;
    return left;
  }
  QList<QMdiSubWindow*> Windows() { return Area().subWindowList(); }
  static std::string FilesIn(const std::string& folder)
  {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
  }

  TFakeFile* File = nullptr;
  OpenedUrls Opened;
  QStringList Titles, Presets;

private:
  static QStringList Pictures()
  {
    return QDir(QString::fromStdString(PrivateTempDir())).entryList({"*.wmf", "*.WMF"}, QDir::Files);
  }
  QStringList PicturesBefore_;
};

}  // namespace

TEST_F(ExportCommandsTest, WithoutChartsEveryRecordGetsItsDataBlockAndSeparator)
{
  const std::string target = Export("menExportRtf", "ohne.rtf", mrNo);
  ASSERT_EQ(Titles.size(), 1u);
  EXPECT_EQ(Titles[0], "Dateiname für Word-Datei auswählen");
  EXPECT_EQ(QFileInfo(Presets[0]).fileName(), "test.rtf") << "the file's name with .rtf";
  const std::string doc = ReadAll(target);
  EXPECT_TRUE(RtfBracesBalanced(doc));
  EXPECT_EQ(doc.find("\\pict"), std::string::npos);
  const std::vector<size_t> separators = Positions(doc, "\\brdrt\\brdrs");
  ASSERT_EQ(separators.size(), 3u);
  size_t from = 0;
  for (int n = 0; n < 3; ++n) {
    const std::string name = std::string("Anna ") + (n == 0 ? "Eins" : n == 1 ? "Zwei" : "Drei");
    const size_t at = doc.find("\\par " + name + "\\par", from);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_LT(at, separators[n]) << name << " before its separator";
    if (n > 0) { EXPECT_GT(at, separators[n - 1]); }
    from = at;
  }
  EXPECT_NE(doc.find("Notiz \\{zwei\\}"), std::string::npos) << "the notes are loaded";
  EXPECT_EQ(Chart(), nullptr) << "no chart window without charts";

  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Datei " + target + " öffnen?");
  EXPECT_TRUE(Opened.Urls.empty()) << "No opens nothing";

  // Yes opens the document; a second export replaces the first one.
  Export("menExportRtf", "ohne.rtf", mrYes);
  ASSERT_EQ(Opened.Urls.size(), 1u);
  EXPECT_EQ(Opened.Urls[0].toLocalFile().toStdString(), target);
  EXPECT_EQ(ReadAll(target), doc);
  EXPECT_EQ(Dialogs->Unanswered, 0);

  // Without a file window nothing happens.
  File->close();
  QApplication::processEvents();
  Titles.clear();
  Export("menExportRtf", "nichts.rtf", mrNo);
  EXPECT_TRUE(Titles.empty());
}

TEST_F(ExportCommandsTest, WithChartsEachBlockFollowsItsOwnChartAndTheUsersFilesStay)
{
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(Home.Path()));
  {
    QFile mine(QString::fromStdString(Home.File("x.wmf")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("meins");
  }
  ASSERT_EQ(Chart(), nullptr);
  const std::string target = Export("menExportRtfGrafik", "x.rtf", mrNo);
  QDir::setCurrent(previous);
  EXPECT_EQ(ReadAll(Home.File("x.wmf")), "meins") << "a file of the chosen name's picture survives";
  EXPECT_TRUE(PicturesLeft().isEmpty()) << PicturesLeft().join(' ').toStdString();
  EXPECT_EQ(Chart(), nullptr) << "the chart window opened for the export is closed";

  const std::string doc = ReadAll(target);
  EXPECT_TRUE(RtfBracesBalanced(doc));
  const std::vector<size_t> pictures = Positions(doc, "\\pict");
  const std::vector<size_t> separators = Positions(doc, "\\brdrt\\brdrs");
  ASSERT_EQ(pictures.size(), 3u);
  ASSERT_EQ(separators.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    const std::string name = std::string("Anna ") + (n == 0 ? "Eins" : n == 1 ? "Zwei" : "Drei");
    const size_t at = doc.find("\\par " + name + "\\par");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_LT(pictures[n], at) << name << " after its chart";
    EXPECT_LT(at, separators[n]);
    if (n > 0) { EXPECT_GT(pictures[n], separators[n - 1]); }
  }
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_TRUE(Opened.Urls.empty());

  // An open chart window is used and stays; afterwards it shows its own
  // horoscope again.
  auto shown = Person("Anna", "Vorher");
  Main->ShowChartWindow(std::move(shown), nullptr);
  QApplication::processEvents();
  auto* chart = dynamic_cast<IChartWindow*>(Chart());
  ASSERT_NE(chart, nullptr);
  Export("menExportRtfGrafik", "y.rtf", mrNo);
  ASSERT_EQ(dynamic_cast<IChartWindow*>(Chart()), chart);
  ASSERT_NE(chart->GetChartHoroscope(0), nullptr);
  EXPECT_EQ(chart->GetChartHoroscope(0)->DisplayName(), "Anna Vorher");
  EXPECT_EQ(Positions(ReadAll(Home.File("y.rtf")), "\\pict").size(), 3u);
  EXPECT_TRUE(PicturesLeft().isEmpty());
}

// An export that cannot be written whole (the disk runs full at any point)
// leaves the user's earlier document as it was and says why; one that fits
// replaces it whole. The save dialog asked about the existing file already.
TEST_F(ExportCommandsTest, AFailedExportKeepsTheEarlierDocument)
{
  const std::string target = Home.File("alt.rtf");
  const std::string old = "{\\rtf1 die fr\xFChere Ausgabe\\par }";
  ASSERT_TRUE(WriteFileAtomic(target, old));
  const std::string folderBefore = FilesIn(Home.Path());
  size_t written = 0;
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    Dialogs->Messages.clear();
    {
      TDiskFull disk(room);
      Export("menExportRtf", "alt.rtf", mrNo);
    }
    const std::string now = ReadAll(target);
    EXPECT_EQ(FilesIn(Home.Path()), folderBefore) << "no half-written file beside it";
    ASSERT_EQ(Dialogs->Messages.size(), 1u) << "no overwrite question";
    const std::string& message = Dialogs->Messages[0].Message;
    if (message == "Datei " + target + " öffnen?") {
      EXPECT_EQ(Positions(now, "\\brdrt\\brdrs").size(), 3u);
      EXPECT_TRUE(QByteArray::fromStdString(now).endsWith("\\par \\par }\r\n")) << "whole";
      ASSERT_TRUE(WriteFileAtomic(target, old));
      ++written;
      continue;
    }
    EXPECT_EQ(message, "Datei " + target + " konnte nicht geschrieben werden: " + NoSpaceText());
    EXPECT_TRUE(now == old) << now.size() << " bytes";
    EXPECT_TRUE(Opened.Urls.empty());
  }
  EXPECT_GT(written, 0u) << "the larger rooms take the document";
  EXPECT_LT(written, DiskRooms().size());
}

// Cancel in the save dialog, or a document that cannot be written, ends the
// export with charts with the windows as they were: the chart window it
// opened for the pictures goes again.
TEST_F(ExportCommandsTest, AnExportThatEndsUnwrittenLeavesTheWindowsAsTheyWere)
{
  struct TCase {
    const char* Name;
    bool Cancel;
  } const cases[] = {{"cancelled in the save dialog", true}, {"the disk is full", false}};
  const std::string target = Home.File("nie.rtf");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QList<QMdiSubWindow*> before = Windows();
    ASSERT_EQ(Area().activeSubWindow(), File);
    ASSERT_EQ(Chart(), nullptr);
    if (c.Cancel) {
      Dialogs->DialogHandlers["HorSaveDialog"] = [](QObject*) { return int(mrCancel); };
      Main->Action("menExportRtfGrafik")->trigger();
      QApplication::processEvents();
    } else {
      TDiskFull disk(0);
      Export("menExportRtfGrafik", "nie.rtf", mrNo);
    }
    EXPECT_EQ(Chart(), nullptr);
    EXPECT_EQ(Windows(), before);
    EXPECT_EQ(Area().activeSubWindow(), File);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
    EXPECT_TRUE(PicturesLeft().isEmpty()) << PicturesLeft().join(' ').toStdString();
    EXPECT_TRUE(Opened.Urls.empty());
    Dialogs->Messages.clear();
  }
}

// The record's notes reach the document whether the export opened the chart
// window on the first record or the window showed that record already.
TEST_F(ExportCommandsTest, WithChartsTheFirstRecordKeepsItsNotes)
{
  File->File->StoreNotes(0, "Notiz eins", nullptr);
  struct TCase {
    const char* Name;
    bool ChartShowsFirst;
  } const cases[] = {{"no chart window", false}, {"chart window on the first record", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.ChartShowsFirst) {
      std::unique_ptr<THorBasis> first;
      File->File->LoadHoroscope(0, first);
      ASSERT_NE(first, nullptr);
      ASSERT_TRUE(first->LongNote.empty()) << "the record as a chart window loads it, without its notes";
      Main->ShowChartWindow(std::move(first), nullptr);
      QApplication::processEvents();
      ASSERT_NE(Chart(), nullptr);
    }
    const std::string name = std::string("notizen-") + (c.ChartShowsFirst ? "b" : "a") + ".rtf";
    const std::string doc = ReadAll(Export("menExportRtfGrafik", name, mrNo));
    const std::vector<size_t> separators = Positions(doc, "\\brdrt\\brdrs");
    ASSERT_EQ(separators.size(), 3u);
    const size_t notes = doc.find("Notiz eins");
    ASSERT_NE(notes, std::string::npos) << "the first record's notes";
    EXPECT_GT(notes, doc.find("\\par Anna Eins\\par"));
    EXPECT_LT(notes, separators[0]) << "in the first record's block";
    const size_t second = doc.find("Notiz \\{zwei\\}");
    ASSERT_NE(second, std::string::npos);
    EXPECT_GT(second, separators[0]);
    EXPECT_LT(second, separators[1]);
    Dialogs->Messages.clear();
  }
}

// A word processor reads the document with charts: the names as text and the
// wheel's strokes above the first name.
TEST_F(ExportCommandsTest, WordProcessorShowsTheNamesAndTheCharts)
{
  const std::string target = Export("menExportRtfGrafik", "buero.rtf", mrNo);
  const QString dir = QString::fromStdString(Home.File("office"));
  const QString pdf = ConvertWithOffice(QString::fromStdString(target), "pdf", dir);
  ASSERT_FALSE(pdf.isEmpty());
  QProcess text;
  text.start("pdftotext", {"-bbox", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(60000));
  const QString html = QString::fromUtf8(text.readAllStandardOutput());
  for (const char* name : {"Eins", "Zwei", "Drei"}) EXPECT_TRUE(html.contains(name)) << name;
  // The first page's first "Anna" and the ink above it.
  const QRegularExpression word(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">Anna</word>)re");
  const QRegularExpressionMatch first = word.match(html);
  ASSERT_TRUE(first.hasMatch()) << html.left(2000).toStdString();
  ASSERT_LT(html.indexOf("<page"), first.capturedStart());
  ASSERT_EQ(html.indexOf("<page", html.indexOf("<page") + 1) < 0 ||
                html.indexOf("<page", html.indexOf("<page") + 1) > first.capturedStart(),
            true)
      << "the first name is on the first page";
  const double nameTop = first.captured(1).toDouble();
  EXPECT_GT(nameTop, 150.0) << "a picture stands above the first name";
  QProcess render;
  render.start("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, dir + "/seite"});
  ASSERT_TRUE(render.waitForFinished(60000));
  const QImage page(dir + "/seite.png");
  ASSERT_FALSE(page.isNull());
  int dark = 0;
  for (int y = 0; y < static_cast<int>(nameTop) - 5 && y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 300) << "the wheel above the name";
}

namespace {

// The sample file in the program's own file window, a birth of unknown time
// entered into it as a user does, and the text table written of it.
class TextTableTest : public MainFormTest {
protected:
  TextTableTest()
  {
    SaveHoroscopeDialogFactory() = nullptr;
    InstallFileWindow();
  }

  // Horoskop -> Radix... on the file window: a new person with the date and
  // time typed ("*": unknown), Speichern, and "Sichern" in "Horoskop
  // sichern", which appends the horoscope to the open file.
  void EnterAndStore(IFileWindow* file, const char* surname, const char* date, const char* time)
  {
    Activate(file->MdiWindow());
    Dialogs->DialogHandlers["TdlgEingabe"] = [=](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      d->edVorname->setText("Ohne");
      d->edNachname->setText(surname);
      d->edDatum->setText(date);
      d->edZeit->setFocus();
      d->edZeit->selectAll();
      QTest::keyClicks(d->edZeit, time);
      d->btSpeichernClick();
      return d->result();
    };
    Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [](QObject* o) {
      auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
      d->show();
      EXPECT_TRUE(d->rbAppend->isChecked());
      QTest::mouseClick(d->btYes, Qt::LeftButton);
      const int r = d->result();
      d->hide();
      return r;
    };
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
  }

  // Datei -> Export -> Text-Tabelle into the home folder; its lines.
  std::vector<std::string> WriteTable(IFileWindow* file)
  {
    const std::string target = Home.File("tabelle.txt");
    Dialogs->DialogHandlers["HorSaveDialog"] = [target](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      fd->Files = {QString::fromStdString(target)};
      fd->FileName = fd->Files[0];
      return int(mrOk);
    };
    Activate(file->MdiWindow());
    Main->Action("menExportData")->trigger();
    QApplication::processEvents();
    QFile f(QString::fromStdString(target));
    std::vector<std::string> lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (!line.isEmpty()) lines.push_back(Win1252ToUtf8(line.chopped(line.endsWith('\r') ? 1 : 0).toStdString()));
    return lines;
  }
};

// A table field of a longitude ("12°34' Sti"), in degrees.
double TableLongitude(const std::string& field)
{
  static const std::vector<std::string> signs = {"Wid", "Sti", "Zwi", "Kre", "Löw", "Jun",
                                                 "Waa", "Sko", "Sch", "Ste", "Was", "Fis"};
  const size_t degree = field.find("°");
  const size_t minute = field.find('\'');
  if (degree == std::string::npos || minute == std::string::npos) return -1;
  const std::string sign = field.substr(field.find_first_not_of(' ', minute + 1));
  const auto at = std::find(signs.begin(), signs.end(), sign);
  if (at == signs.end()) return -1;
  return (at - signs.begin()) * 30.0 + std::stoi(field.substr(0, degree)) +
         std::stoi(field.substr(degree + 2, minute - degree - 2)) / 60.0;
}

// Splits a table line at its commas, the name's quotes taken off.
std::vector<std::string> TableFields(const std::string& line)
{
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

}  // namespace

// Births of unknown time entered into the sample file have neither AC nor MC
// in the table: their fields stay empty, as their time and zone do. Every
// other birth's AC and MC are those of its moment and place, by the textbook
// sidereal time and the sphere.
TEST_F(TextTableTest, UnknownTimeLeavesAscendantAndMidheavenEmpty)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  const struct {
    const char* Surname;
    const char* Date;
  } unknown[] = {{"Zeit", "12.05.1961"}, {"Uhr", "03.11.1922"}, {"Stunde", "29.02.2000"}};
  for (const auto& u : unknown) EnterAndStore(file, u.Surname, u.Date, "*");
  CHorDatei& dat = *file->Datei();
  ASSERT_EQ(dat.Count(), 11);

  const std::vector<std::string> lines = WriteTable(file);
  ASSERT_EQ(lines.size(), 12u) << "header and eleven births";
  for (int n = 0; n < 11; ++n) {
    const std::vector<std::string> fields = TableFields(lines[n + 1]);
    ASSERT_EQ(fields.size(), 17u) << lines[n + 1];
    std::unique_ptr<THorBasis> h = dat.GetHoroscope(n);
    ASSERT_NE(h, nullptr);
    SCOPED_TRACE(h->DisplayName());
    EXPECT_EQ(fields[0], h->DisplayName());
    if (n >= 8) {
      EXPECT_TRUE(h->GetTime().GetTimeUnknown()) << "the entry dialog took \"*\"";
      EXPECT_EQ(fields[2].substr(0, 1), "*") << "the time unknown";
      EXPECT_EQ(fields[15], "") << "no AC";
      EXPECT_EQ(fields[16], "") << "no MC";
      EXPECT_GE(TableLongitude(fields[4]), 0.0) << "the Sun is known: " << fields[4];
    } else {
      const double jd = h->GetTime().GetJulianDay();
      const double ramc = sphere::Fold(sphere::MeanSiderealTime(jd) + h->GetOrt().GetLongitude());
      const double eps = sphere::TrueObliquity(jd);
      EXPECT_LT(sphere::Separation(TableLongitude(fields[15]), sphere::Ascendant(ramc, h->GetOrt().GetLatitude(), eps)),
                2.0 / 60)
          << "AC " << fields[15];
      EXPECT_LT(sphere::Separation(TableLongitude(fields[16]), sphere::Mc(ramc, eps)), 2.0 / 60) << "MC " << fields[16];
    }
    THorBasis0::SetStoredSafe(h.get(), 1);
  }
}

// A birth before the ephemeris files of the outer planets, in an exchange
// file of another program and entered into the sample file: its line of the
// table leaves the fields of Jupiter to Pluto empty, as its chart leaves
// those points out, not at 0° Aries; Sun to Mars and the node stand where
// an independent ephemeris puts them.
TEST_F(TextTableTest, ABirthBeyondTheEphemerisFilesLeavesTheFieldsOfItsLeftOutPointsEmpty)
{
  const auto write = [&](IFileWindow* file) {
    std::vector<std::string> lines;
    try {
      lines = WriteTable(file);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the command let out: " << e.what();
    }
    return lines;
  };
  const auto expectEarlyLine = [](const std::vector<std::string>& fields) {
    ASSERT_EQ(fields.size(), 17u);
    EXPECT_EQ(fields[0], "Ohne Frueh");
    for (int p = 1; p <= 5; ++p) EXPECT_GE(TableLongitude(fields[3 + p]), 0.0) << PlanetName(p) << " " << fields[3 + p];
    for (int p = 6; p <= 10; ++p) EXPECT_EQ(fields[3 + p], "") << PlanetName(p);
    for (int n = 14; n <= 16; ++n) EXPECT_GE(TableLongitude(fields[n]), 0.0) << "node, AC and MC: " << fields[n];
  };

  // The birth entered into the sample file, a data file.
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  EnterAndStore(file, "Frueh", "1.7.300", "12:00");
  ASSERT_EQ(file->Datei()->Count(), 9);
  std::vector<std::string> lines = write(file);
  ASSERT_EQ(lines.size(), 10u);
  expectEarlyLine(TableFields(lines[9]));
  // The other births keep all their fields.
  for (size_t n = 1; n < 9; ++n)
    for (const std::string& field : TableFields(lines[n])) EXPECT_FALSE(field.empty()) << lines[n];

  // The birth in Rome at noon Universal Time.
  const std::string exchange = Home.File("frueh.aaf");
  WriteBytes(exchange, "#A93:Frueh,Ohne,*,1.7.300,12:00,Roma,I\r\n#B93:*,41n54,12e29,0hE00,0\r\n\r\n");
  Dialogs->Answers = {mrNo};  // the changed sample file is not saved
  IFileWindow* other = OpenFile(exchange);
  ASSERT_TRUE(other && other->Datei() && other->Datei()->Count() == 1);
  lines = write(other);
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<std::string> fields = TableFields(lines[1]);
  expectEarlyLine(fields);
  ASSERT_EQ(fields.size(), 17u);
  for (const TReferencePoint& p : kYear300) {
    const std::string& field = fields[p.code == 11 ? 14 : 3 + p.code];
    // To the minute; the theories agree to half a minute.
    EXPECT_LT(sphere::Separation(TableLongitude(field), p.longitude), 1.5 / 60) << PlanetName(p.code) << " " << field;
  }
}
