// Every way a user hands a chart window horoscopes or settings: afterwards
// its wheel, position list, caption and the boxes on the chart show the same
// as a window opened afresh for those horoscopes. Driven through the file
// window of the shipped sample, the menus, the entry dialog, the planet
// selection and the exports.
#include "data/hor_file.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/file_window.h"
#include "data/ui/save_horoscope_dialog.h"
#include "formula/position_columns.h"
#include "output/web_page.h"
#include "shell/file_dialog.h"
#include "shell/planet_selection_dialog.h"
#include "tests/calc/astro/sphere_reference.h"
#include "tests/output/office_fixture.h"
#include "tests/shell/sample_file_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QGroupBox>
#include <QStackedWidget>
#include <QFile>
#include <QListView>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>

namespace {

// Rows of the sample file.
constexpr int kAnna = 0;
constexpr int kBernd = 1;
constexpr int kClara = 2;
constexpr int kDavid = 3;

// The longitude cell of a point line: degrees, minutes, the sign's glyph.
std::string Longitude(int degrees, int minutes, int sign)
{
  return std::to_string(degrees) + "\xC2\xB0" + (minutes < 10 ? "0" : "") + std::to_string(minutes) + "'\x18" +
         static_cast<char>(sign);
}

class ChartViewsTest : public SampleFileTest {
protected:
  ChartViewsTest()
  {
    // The entry dialog answers "Grafik" with what it was given.
    Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject* object) {
      auto* d = qobject_cast<TdlgEingabe*>(object);
      d->btGrafikClick();
      return d->result();
    };
  }

  // The list line of a point, or empty.
  static std::string PointLine(TGrafForm& chart, int code)
  {
    for (const std::string& line : chart.PositionLines())
      if (line.size() >= 2 && line[0] == '\x1a' && static_cast<uint8_t>(line[1]) == code) return line;
    return {};
  }
  // Horoskop → Solar… with the entry dialog's "Grafik": the window shows the
  // radix with its solar return around it.
  void AddSolar(TGrafForm* chart)
  {
    Trigger(chart, "menSolar");
    ASSERT_EQ(ChartWindow(), chart);
    ASSERT_EQ(chart->HoroscopeCount(), 2);
  }
  // An export item with the save dialog answered by a file of the home and
  // the question to open the document answered No.
  std::string Export(const char* item, const std::string& name)
  {
    const std::string target = Home.File(name);
    Dialogs->DialogHandlers["HorSaveDialog"] = [target](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      fd->Files = {QString::fromStdString(target)};
      fd->FileName = fd->Files[0];
      return int(mrOk);
    };
    Dialogs->Answers = {mrNo};
    Main->Action(item)->trigger();
    QApplication::processEvents();
    return target;
  }
  void SaveWindow(TGrafForm* chart, const char* name)
  {
    Save(chart->grab().toImage(), name);
  }
};

// The picture groups of an RTF document, in order.
std::vector<std::string> RtfPictures(const std::string& path)
{
  QFile f(QString::fromStdString(path));
  const std::string doc = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  std::vector<std::string> pictures;
  for (size_t at = doc.find("{\\pict"); at != std::string::npos; at = doc.find("{\\pict", at + 1))
    pictures.push_back(doc.substr(at, doc.find('}', at) - at));
  return pictures;
}

}  // namespace

// A double-click in the file window and F9 with another person chosen reuse
// the open chart window: all of it changes to the new person.
TEST_F(ChartViewsTest, AnotherPersonFromTheFileWindowFillsEveryView)
{
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kBernd);
  ASSERT_NE(chart, nullptr);
  // 1955-11-02 21:40 UT: mean longitude 280.460 + 0.9856474 n and anomaly
  // 357.528 + 0.9856003 n for n = -16129.597 days from J2000, with the
  // equation of centre and the aberration and nutation, give 219.689°.
  EXPECT_NE(PointLine(*chart, 1).find(Longitude(9, 41, 8)), std::string::npos) << "Bernd's Sun 9°41' Scorpio";

  DoubleClickRow(file, kClara);
  ASSERT_EQ(ChartWindow(), chart) << "the open window is reused";
  EXPECT_EQ(chart->windowTitle(), QString::fromStdString("Horoskop : " + Record(file, kClara)->DisplayName()));
  EXPECT_NE(PointLine(*chart, 1).find(Longitude(29, 43, 3)), std::string::npos)
      << "Clara's Sun 29°43' Gemini: " << PointLine(*chart, 1);
  SaveWindow(chart, "chart_views_double_click.png");
  ExpectShows(*chart, Record(file, kClara), nullptr, "double-click");

  ClickRow(file, kDavid);
  Trigger(nullptr, "menHoroskop");
  ASSERT_EQ(ChartWindow(), chart);
  ExpectShows(*chart, Record(file, kDavid), nullptr, "F9");
}

// Horoskop → Radix… on the open chart, another time, "Grafik".
TEST_F(ChartViewsTest, TheEntryDialogsChartWithAnotherTimeFillsEveryView)
{
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kClara);
  ASSERT_NE(chart, nullptr);
  const std::string sunBefore = PointLine(*chart, 1);
  std::string time;
  Dialogs->DialogHandlers["TdlgEingabe"] = [&time](QObject* object) {
    auto* d = qobject_cast<TdlgEingabe*>(object);
    time = d->edZeit->text().toStdString();
    // Twelve hours on: the Sun goes half a degree, the Moon six.
    const int hour = std::stoi(time.substr(0, time.find(':')));
    d->edZeit->setText(QString::fromStdString(std::to_string((hour + 12) % 24) + time.substr(time.find(':'))));
    d->btGrafikClick();
    return d->result();
  };
  Trigger(chart, "menRadix");
  ASSERT_FALSE(time.empty());
  ASSERT_EQ(ChartWindow(), chart);
  EXPECT_NE(PointLine(*chart, 1), sunBefore) << "the entered time is shown";
  ExpectShows(*chart, Copy(chart->GetChartHoroscope(0)), nullptr, "Radix… Grafik");
}

// A window reused for charts of other kinds: a solar return beside the
// radix, then a composite (the solar discarded), a combin, and F9 on the
// radix again.
TEST_F(ChartViewsTest, ChartsOfOtherKindsInTheSameWindowFillEveryView)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  ClickRow(file, kBernd);
  Trigger(nullptr, "menPaarspeicherB");
  ClickRow(file, kClara);
  Trigger(nullptr, "menPaarspeicherA");
  DoubleClickRow(file, kClara);
  TGrafForm* chart = ChartWindow();
  ASSERT_NE(chart, nullptr);

  AddSolar(chart);
  ExpectShows(*chart, Record(file, kClara), Copy(chart->GetChartHoroscope(1)), "Solar…");

  // The unsaved solar gets the save question: "Verwerfen".
  const std::string solar = chart->GetChartHoroscope(1)->DisplayName();
  SaveLog.Answer = mrNo;
  Trigger(chart, "menComposit");
  ASSERT_FALSE(SaveLog.Asked.empty());
  EXPECT_EQ(SaveLog.Asked.back(), solar);
  ASSERT_EQ(ChartWindow(), chart);
  ASSERT_EQ(chart->HoroscopeCount(), 1);
  EXPECT_EQ(chart->GetChartHoroscope(0)->GetKind(), 3);
  SaveWindow(chart, "chart_views_composite.png");
  ExpectShows(*chart, Copy(chart->GetChartHoroscope(0)), nullptr, "Composit…");

  Trigger(chart, "menCombin");
  ASSERT_EQ(chart->HoroscopeCount(), 1);
  EXPECT_EQ(chart->GetChartHoroscope(0)->GetKind(), 4);
  ExpectShows(*chart, Copy(chart->GetChartHoroscope(0)), nullptr, "Combin…");

  ClickRow(file, kClara);
  Trigger(nullptr, "menHoroskop");
  ASSERT_EQ(ChartWindow(), chart);
  ExpectShows(*chart, Record(file, kClara), nullptr, "F9 on the radix");
}

// "Planeten" → the Sun off → OK, or "&Test" while the dialog stays: the
// wheel and the list both drop it.
TEST_F(ChartViewsTest, APointSwitchedOffInThePlanetSelectionLeavesEveryView)
{
  const std::vector<uint8_t> selection = Display().Chart1Points;
  ASSERT_NE(selection[1], 0) << "the Sun is shown at the start";
  for (const bool test : {false, true}) {
    const std::string path = test ? "Test" : "OK";
    Display().Chart1Points = selection;
    TGrafForm* chart = Open(Person("Anna", "Muster"));
    ASSERT_NE(chart, nullptr);
    ASSERT_FALSE(PointLine(*chart, 1).empty());
    std::vector<int> listedAtTest;
    Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
      auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
      d.Toggle(1)->click();
      if (!test) {
        d.btOkClick();
        return d.result();
      }
      d.btTest->click();
      listedAtTest = ListedPoints(*chart);
      d.btCancel->click();
      return d.result();
    };
    chart->ToolButton("sbPlaneten")->click();
    QApplication::processEvents();
    EXPECT_EQ(Display().Chart1Points[1], 0) << path;
    if (test) {
      EXPECT_EQ(std::count(listedAtTest.begin(), listedAtTest.end(), 1), 0) << "the list while the dialog stays";
    }
    EXPECT_TRUE(PointLine(*chart, 1).empty()) << path;
    ExpectShows(*chart, Person("Anna", "Muster"), nullptr, path);
    delete chart;
  }
  Display().Chart1Points = selection;
}

// "Export Rtf mit Horoskopen" with a radix and its solar open: each person's
// chart in the document is the one the export draws without any window open,
// and the window shows afterwards what it showed before.
TEST_F(ChartViewsTest, RtfExportDrawsEachPersonsOwnChartAndLeavesTheWindowAsItWas)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(ChartWindow(), nullptr);
  const std::vector<std::string> own = RtfPictures(Export("menExportRtfGrafik", "ohne_fenster.rtf"));
  ASSERT_EQ(own.size(), 8u);
  ASSERT_EQ(ChartWindow(), nullptr) << "the window the export opened is closed";

  DoubleClickRow(file, kClara);
  TGrafForm* chart = ChartWindow();
  ASSERT_NE(chart, nullptr);
  AddSolar(chart);
  const TViews before = Views(*chart);
  // The window shown beside the file window, or minimised.
  for (const bool minimised : {false, true}) {
    const std::string path = minimised ? "minimised" : "shown";
    if (minimised) chart->showMinimized();
    Activate(file->MdiWindow());
    const std::string document = Export("menExportRtfGrafik", "mit_solar_" + path + ".rtf");
    const std::vector<std::string> withSolar = RtfPictures(document);
    ASSERT_EQ(withSolar.size(), 8u);
    for (size_t n = 0; n < own.size(); ++n) EXPECT_TRUE(withSolar[n] == own[n]) << path << ": record " << n;
    ASSERT_EQ(ChartWindow(), chart);
    if (minimised) chart->showNormal();
    SaveWindow(chart, "chart_views_after_rtf_export.png");
    // The document's first page as a word processor shows it.
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty() && !minimised) {
      const QString pdf =
          ConvertWithOffice(QString::fromStdString(document), "pdf", QString::fromStdString(Home.File("office")));
      QProcess::execute("pdftoppm", {"-r", "50", "-f", "1", "-l", "1", "-png", "-singlefile", pdf,
                                     QDir(QString::fromLocal8Bit(dir)).filePath("chart_views_rtf_page")});
    }
    ExpectSame(Views(*chart), before, "after the RTF export, " + path);
  }
}

// The web page's pictures: each person's own chart whatever the window
// shows, and the window keeps its views.
TEST_F(ChartViewsTest, WebPagePicturesAreEachPersonsOwnAndTheWindowKeepsItsViews)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  const std::string folder = QFileInfo(QString::fromStdString(file->Datei()->GetFileName())).absolutePath().toStdString();
  auto exportPictures = [&](const char* prefix) {
    Dialogs->DialogHandlers["TdlgHtmlKonfig"] = [prefix](QObject* d) {
      auto* dialog = qobject_cast<TdlgHtmlKonfig*>(d);
      dialog->ckGifCreate->setChecked(true);
      dialog->edGifName->setText(prefix);
      return int(mrOk);
    };
    Activate(file->MdiWindow());
    Main->Action("MakeHtm1")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Dialogs->Messages.empty());
    std::vector<QImage> pictures;
    for (int n = 0; n < 8; ++n) pictures.emplace_back(QString::fromStdString(folder + "/" + prefix + std::to_string(n) + ".gif"));
    return pictures;
  };

  DoubleClickRow(file, kAnna);
  TGrafForm* chart = ChartWindow();
  ASSERT_NE(chart, nullptr);
  const std::vector<QImage> plain = exportPictures("a");
  ASSERT_FALSE(plain[0].isNull());

  DoubleClickRow(file, kClara);
  ASSERT_EQ(ChartWindow(), chart);
  AddSolar(chart);
  const TViews before = Views(*chart);
  const std::vector<QImage> withSolar = exportPictures("b");
  for (size_t n = 0; n < plain.size(); ++n) EXPECT_TRUE(withSolar[n] == plain[n]) << "record " << n;
  ExpectSame(Views(*chart), before, "after the web page");
}

// A running clock that moved on while its window was minimised: restored,
// the window shows the clock's new time in every view.
TEST_F(ChartViewsTest, AClockThatMovedWhileMinimisedShowsItsTimeInEveryViewOnceRestored)
{
  std::unique_ptr<THorBasis> clock = Person("Uhr", "Jetzt");
  const QDateTime before = QDateTime::currentDateTime().addSecs(-2 * 3600);
  clock->GetTime().SetTodayFrom(before);
  clock->GetTime().SetTimeNowFrom(before);
  clock->RunningClock = true;
  TGrafForm* chart = Open(std::move(clock));
  ASSERT_NE(chart, nullptr);
  const std::vector<std::string> listed = chart->PositionLines();
  chart->showMinimized();
  QApplication::processEvents();
  chart->UpdateClockChart();
  chart->showNormal();
  QApplication::processEvents();
  EXPECT_NE(chart->PositionLines(), listed) << "two hours on, the AC has moved on";
  ExpectShows(*chart, Copy(chart->GetChartHoroscope(0)), nullptr, "restored");
  Main->SetTimerJob(tjClockChart, false);
}

// Ctrl+Right and Ctrl+Left with a derived chart on, the chart now and then
// given another time through Horoskop → Radix… "Grafik", and the save
// question answered at random: the file window, the chart and the details
// window always show the person a plain model says, the chart's derived
// chart is that person's, and "Abbruch" leaves everything where it was.
TEST_F(ChartViewsTest, PagingThroughTheFileShowsEachPersonWithHerOwnDerivedChart)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  // "Horoskop sichern" as the user sees it: "Speichern" over the record it
  // suggests, "Verwerfen" or "Abbruch".
  SaveHoroscopeDialogFactory() = [](QWidget* owner) -> std::unique_ptr<ISaveHoroscopeDialog> {
    return std::make_unique<TdlgHoroskopSpeichern>(owner);
  };
  int answer = mrNo;
  std::vector<std::string> asked;
  Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [&](QObject* object) {
    auto* d = qobject_cast<TdlgHoroskopSpeichern*>(object);
    asked.push_back(d->stHoroskop->text().toStdString());
    EXPECT_TRUE(d->btCancel->isEnabled()) << "Abbruch is offered";
    if (answer == mrYes) {
      d->rbFilePos->click();
      d->btYes->click();
    } else {
      (answer == mrNo ? d->btNo : d->btCancel)->click();
    }
    return d->result();
  };
  // The moment the derived buttons compute for: 15 May 2024, 12:00 UT,
  // weeks from every birthday of the sample.
  const double clock = 2460446.0;
  Main->Settings()->ClockTime.SetJulianDay(clock);
  // Birth dates of the sample's persons (UT), and their completed years at
  // that moment, counted from the calendar.
  struct TPerson {
    int Year, Month, Day;
  };
  const TPerson born[8] = {{1962, 3, 14}, {1955, 11, 2}, {1978, 6, 21}, {1984, 1, 9},
                           {1949, 8, 30}, {1990, 12, 24}, {1971, 4, 1}, {2001, 9, 17}};
  const auto completedYears = [&](int n) {
    const TPerson& p = born[n];
    return 2024 - p.Year - ((5 < p.Month || (5 == p.Month && 15 < p.Day)) ? 1 : 0);
  };

  struct TModel {
    int Row = 0;
    std::vector<double> Records;  // birth moment of each record
    double Shown = 0;            // what the chart shows
    bool Unsaved = false;
  };
  const auto moment = [](THorBasis* h) { return h ? h->GetTime().GetJulianDay() : 0.0; };

  struct TKind {
    int Kind;
    const char* Button;
  };
  const TKind kinds[] = {{1, "sbSolar"}, {10, "sbTransit"}, {6, "sbSekundaer"}, {5, "sbSonnenbogen"}};
  int seed = 0;
  for (const TKind& kind : kinds) {
    std::mt19937 random(static_cast<unsigned>(740 + seed++));
    TModel model;
    for (int n = 0; n < 8; ++n) model.Records.push_back(moment(Record(file, n).get()));
    model.Row = static_cast<int>(random() % 8);
    DoubleClickRow(file, model.Row);
    TGrafForm* chart = ChartWindow();
    ASSERT_NE(chart, nullptr);
    model.Shown = model.Records[static_cast<size_t>(model.Row)];
    // The details window beside it, opened from the file window.
    Activate(file->MdiWindow());
    Main->Action("menElemente")->trigger();
    QApplication::processEvents();
    auto* details = dynamic_cast<IDetailsWindow*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    ASSERT_NE(details, nullptr);
    const auto derivedOn = [&] {
      Activate(chart);
      if (!chart->ToolButton(kind.Button)->isChecked()) chart->ToolButton(kind.Button)->click();
      QApplication::processEvents();
    };
    derivedOn();

    for (int step = 0; step < 24; ++step) {
      const int what = static_cast<int>(random() % 10);
      std::string path = std::string(kind.Button) + " step " + std::to_string(step);
      if (what < 2 && !model.Unsaved) {
        // Another birth time for the person shown: the chart's horoscope is unsaved.
        Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject* object) {
          auto* d = qobject_cast<TdlgEingabe*>(object);
          const std::string time = d->edZeit->text().toStdString();
          const int hour = std::stoi(time.substr(0, time.find(':')));
          d->edZeit->setText(QString::fromStdString(std::to_string((hour + 5) % 24) + time.substr(time.find(':'))));
          d->btGrafikClick();
          return d->result();
        };
        Trigger(chart, "menRadix");
        ASSERT_EQ(ChartWindow(), chart);
        model.Shown = moment(chart->GetChartHoroscope(0));
        ASSERT_NE(model.Shown, model.Records[static_cast<size_t>(model.Row)]) << path;
        model.Unsaved = true;
        derivedOn();
        path += " (another time)";
      } else {
        const int direction = what < 6 ? 1 : -1;
        const int target = model.Row + direction;
        const int answers[] = {mrYes, mrNo, mrCancel};
        answer = answers[random() % 3];
        asked.clear();
        Activate(chart);
        Key(chart, direction > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier);
        path += direction > 0 ? " Ctrl+Right" : " Ctrl+Left";
        const bool moves = target >= 0 && target < 8;
        if (moves && model.Unsaved) {
          ASSERT_EQ(asked.size(), 1u) << path << ": the save question";
          path += answer == mrYes ? " Speichern" : answer == mrNo ? " Verwerfen" : " Abbruch";
          if (answer == mrYes) model.Records[static_cast<size_t>(model.Row)] = model.Shown;
        } else {
          EXPECT_TRUE(asked.empty()) << path << ": no save question";
        }
        if (moves && !(model.Unsaved && answer == mrCancel)) {
          model.Row = target;
          model.Shown = model.Records[static_cast<size_t>(target)];
          model.Unsaved = false;
        }
      }
      ASSERT_EQ(ChartWindow(), chart) << path;
      const std::string person = Record(file, model.Row)->DisplayName();
      EXPECT_EQ(file->GetItemIndex(), model.Row) << path << ": the file window";
      THorBasis* inner = chart->GetChartHoroscope(0);
      ASSERT_NE(inner, nullptr) << path;
      EXPECT_EQ(inner->DisplayName(), person) << path << ": the chart";
      EXPECT_DOUBLE_EQ(moment(inner), model.Shown) << path << ": the chart";
      ASSERT_NE(details->Horoscope(), nullptr) << path;
      EXPECT_EQ(details->Horoscope()->DisplayName(), person) << path << ": the details window";
      EXPECT_DOUBLE_EQ(moment(details->Horoscope()), model.Shown) << path << ": the details window";
      EXPECT_EQ(details->MdiWindow()->windowTitle().toStdString(), "Details : " + person) << path;
      for (int n = 0; n < 8; ++n)
        EXPECT_DOUBLE_EQ(moment(Record(file, n).get()), model.Records[static_cast<size_t>(n)]) << path << ": record " << n;

      // The derived chart: the kind asked for, of this person's birth, for the clock's moment.
      ASSERT_EQ(chart->HoroscopeCount(), 2) << path;
      THorBasis* derived = chart->GetChartHoroscope(1);
      EXPECT_EQ(derived->GetKind(), kind.Kind) << path;
      EXPECT_EQ(derived->DisplayName(), person) << path << ": the derived chart";
      EXPECT_DOUBLE_EQ(derived->GetBirthTime().GetJulianDay(), model.Shown) << path << ": the derived chart's birth";
      const double event = moment(derived);
      switch (kind.Kind) {
      case 1: {
        // The return of the Sun: the completed years after the birth in tropical years.
        const double expected = model.Shown + completedYears(model.Row) * 365.24219;
        EXPECT_NEAR(event, expected, 0.1) << path << ": the solar after " << completedYears(model.Row) << " years";
        break;
      }
      case 6:
        // The progression is read at the clock's day and the birth's hour.
        EXPECT_NEAR(event, std::floor(clock - 0.5) + 0.5 + std::fmod(model.Shown - 0.5, 1.0), 1e-6) << path;
        break;
      default: EXPECT_NEAR(event, clock, 1e-6) << path; break;
      }
      EXPECT_TRUE(chart->ToolButton(kind.Button)->isChecked()) << path;
      if (HasFailure()) break;
    }
    // The window and the unsaved horoscope go without a question.
    for (int n = 0; n < chart->HoroscopeCount(); ++n) chart->GetChartHoroscope(n)->SetStored(1);
    chart->close();
    details->MdiWindow()->close();
    QApplication::processEvents();
    if (HasFailure()) break;
  }
}

// The position list's declination column for the persons of the sample, read
// as the list shows it ("19N50"), against the declination of the positions
// their records keep, turned into the equator's frame by vectors with the
// obliquity of the date.
TEST_F(ChartViewsTest, TheDeclinationColumnShowsEachBodyOnItsSideOfTheEquator)
{
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kAnna);
  ASSERT_NE(chart, nullptr);
  // The user turns the column on in the chart's own menu.
  if (!(Display().Columns & pcDeclination)) chart->ColumnItem(pcDeclination)->trigger();
  QApplication::processEvents();
  ASSERT_NE(Display().Columns & pcDeclination, 0);
  for (int row = 0; row < 8; ++row) {
    DoubleClickRow(file, row);
    ASSERT_EQ(ChartWindow(), chart);
    const std::unique_ptr<THorBasis> record = Record(file, row);
    record->SetStored(1);
    SCOPED_TRACE(record->DisplayName());
    const double e = sphere::TrueObliquity(record->GetTime().GetJulianDay());
    for (int code = 1; code <= 11; ++code) {
      const std::string line = PointLine(*chart, code);
      const double l = record->GetPointValue(code, 0), b = record->GetPointValue(code, 2);
      const double want = sphere::Declination(sphere::Ecliptic(l, e, b));
      std::smatch m;
      ASSERT_TRUE(std::regex_search(line, m, std::regex(R"((\d+)([NS])(\d\d))"))) << "point " << code << ": " << line;
      const double shown = (std::stoi(m[1]) + std::stoi(m[3]) / 60.0) * (m[2] == "S" ? -1 : 1);
      EXPECT_NEAR(shown, want, 1.5 / 60) << "point " << code << ": " << line;
    }
  }
}
