// Settings files holding numbers no part of the program can use: the program
// starts on them, opens the sample file, and the chart window shows the chart
// of its entry, also after being resized. A freeze here would end the test
// by the test timeout.
#include "chart/graf_form.h"
#include "core/parameter.h"
#include "core/log.h"
#include "core/settings_display.h"
#include "tests/shell/main_form_fixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

enum TFile { kMain, kGrafik };

struct TValue {
  TFile File;
  const char* Section;
  const char* Key;
  const char* Text;
  // A number its key cannot take as written, which the start names; a switch
  // beside it that chooses what is drawn is sound.
  bool SetAside = false;
};
constexpr bool kNamed = true;

struct TCase {
  const char* Name;
  std::vector<TValue> Values;
};

const std::vector<TCase>& Cases()
{
  static const std::vector<TCase> cases = {
      {"rhythm ring of two billion units a house",
       {{kGrafik, "Funktionen", "RhythmusZahl", "2114695808", kNamed}, {kGrafik, "Optionen", "Rhythmusanzeige", "1"}}},
      {"rhythm ring with dates of a cycle far away",
       {{kGrafik, "Funktionen", "RhythmusZahl", "1e300", kNamed},
        {kGrafik, "Optionen", "Rhythmusanzeige", "2"},
        {kGrafik, "Optionen", "Rhythmus-Startzyklus", "32767", kNamed}}},
      {"rhythm ring with dates from a start beyond every calendar",
       {{kGrafik, "Optionen", "Rhythmusanzeige", "2"}, {kGrafik, "Optionen", "Rhythmus-Startdatum", "1e300", kNamed}}},
      {"symbol size of a billion", {{kGrafik, "Darstellung", "PlanSize-0", "1e9", kNamed}}},
      {"negative symbol size", {{kGrafik, "Darstellung", "PlanSize-0", "-1e9", kNamed}}},
      {"clock zone of two billion hours", {{kMain, "Uhrparameter", "ZonenZeit", "2100115012", kNamed}}},
      {"harmonic of minus 1e308", {{kGrafik, "Optionen", "Harmonic", "-1e308", kNamed}}},
      {"harmonic of 1e308 in both keys",
       {{kGrafik, "Funktionen", "TeilerG", "1e308", kNamed}, {kGrafik, "Optionen", "Harmonic", "1e308", kNamed}}},
      {"rotation of two billion degrees", {{kGrafik, "Darstellung", "w0-0", "2114695808", kNamed}}},
      {"chart fonts of 32767 points",
       {{kMain, "Fonts", "Größe1", "32767", kNamed}, {kMain, "Fonts", "Größe2", "32767", kNamed}}},
      {"dial of 32767 parts",
       {{kGrafik, "Optionen", "Darstellung", "13"}, {kGrafik, "Optionen", "XXGradTeiler", "32767", kNamed}}},
      {"midpoint tree of two billion axes",
       {{kGrafik, "Optionen", "Funktion", "2"}, {kMain, "Halbsummen", "Achsen", "2114695808", kNamed}}},
      {"midpoint tree of 1e308 axes",
       {{kGrafik, "Optionen", "Funktion", "2"}, {kMain, "Halbsummen", "Achsen", "1e308", kNamed}}},
      // A window place is fitted to the screen, not set aside.
      {"chart window two billion pixels wide", {{kMain, "Fenster", "GrafikPosition", "0,0,2000000000,2000000000"}}},
      {"texts for numbers",
       {{kGrafik, "Funktionen", "RhythmusZahl", "sieben", kNamed},
        {kGrafik, "Optionen", "Rhythmusanzeige", "nan", kNamed},
        {kGrafik, "Optionen", "Harmonic", "inf", kNamed},
        {kGrafik, "Darstellung", "PlanSize-0", "-inf", kNamed},
        {kMain, "Uhrparameter", "ZonenZeit", "nan", kNamed}}},
  };
  return cases;
}

class HostileSettingsChart : public ::testing::TestWithParam<size_t> {};

// The values written into a fresh home's settings files, before the start.
void WriteSettings(const TempHome& home, const std::vector<TValue>& values)
{
  SetProgramArguments({});
  const std::string mainIni = home.Path() + "/config/DALVOS/DALVOS.ini";
  const std::string grafik = home.Path() + "/data/DALVOS/WPARAM/GRAFIK.INI";
  for (const std::string& f : {mainIni, grafik}) QDir().mkpath(QFileInfo(QString::fromStdString(f)).absolutePath());
  TIniFile main(mainIni), graphics(grafik);
  for (const TValue& v : values) (v.File == kMain ? main : graphics).WriteString(v.Section, v.Key, v.Text);
}

// Pixels of a picture that are not the chart background.
int Drawn(const QImage& picture, QRgb background)
{
  int n = 0;
  for (int y = 0; y < picture.height(); y += 2)
    for (int x = 0; x < picture.width(); x += 2)
      if ((picture.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++n;
  return n;
}

// The main window as the program starts it: the start-up job opens the
// sample file, the menu shows the chart of its entry.
TGrafForm* OpenSampleChart(TMainForm& form)
{
  const int32_t startJobs = form.TimerJobs().JobWord();
  form.show();
  (void)QTest::qWaitForWindowActive(&form);
  form.TimerJobs().SetJobWord(startJobs);
  form.Timer1Timer();
  QApplication::processEvents();
  if (!form.FindChildWindow(fcActiveOrLast, ckFile)) return nullptr;
  form.Action("menHoroskop")->trigger();
  QApplication::processEvents();
  return dynamic_cast<TGrafForm*>(form.FindChildWindow(fcActiveOrLast, ckChart));
}

TEST_P(HostileSettingsChart, TheSampleChartIsDrawnAndRedrawnAfterAResize)
{
  const TCase& c = Cases()[GetParam()];
  SCOPED_TRACE(c.Name);
  TempHome home;
  WriteSettings(home, c.Values);
  TScriptedDialogScope dialogs;
  auto form = std::make_unique<TMainForm>();
  TGrafForm* chart = OpenSampleChart(*form);
  ASSERT_NE(chart, nullptr);
  const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
  EXPECT_LE(chart->width(), screen.width());
  EXPECT_LE(chart->height(), screen.height());

  const QRgb background = QColor(0xC0, 0xC0, 0xC0).rgb();
  for (const QSize size : {QSize(900, 560), QSize(760, 620)}) {
    chart->showNormal();
    chart->resize(size);
    QApplication::processEvents();
    ASSERT_FALSE(chart->Picture().isNull());
    const int all = (chart->Picture().width() / 2) * (chart->Picture().height() / 2);
    EXPECT_GT(Drawn(chart->Picture(), background), all / 20) << "a chart, not an empty picture";
    EXPECT_GT(chart->HitList().Count(), 10) << "the planet symbols are there";
  }
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
    chart->Picture().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("hostile-%1.png").arg(GetParam())));
  // Each value its key cannot take is named once, in the message of its own
  // file, also after the resizes; nothing else is said.
  for (const TValue& v : c.Values) {
    if (!v.SetAside) continue;
    const std::string line = std::string("\n[") + v.Section + "] " + v.Key + ": " + v.Text + " wird zu ";
    int found = 0;
    for (const auto& m : dialogs->Messages)
      if (m.Message.find(line) != std::string::npos) {
        ++found;
        EXPECT_NE(m.Message.find(v.File == kMain ? "/DALVOS.ini\"" : "/GRAFIK.INI\""), std::string::npos) << m.Message;
      }
    EXPECT_EQ(found, 1) << line;
  }
  for (const auto& m : dialogs->Messages) {
    EXPECT_EQ(m.Message.rfind("Die Einstellungsdatei \"", 0), 0u) << m.Message;
    const QStringList lines = QString::fromStdString(m.Message).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
      bool ofTheCase = false;
      for (const TValue& v : c.Values)
        ofTheCase |= lines[i].startsWith(QString::fromStdString(std::string("[") + v.Section + "] " + v.Key + ": " + v.Text));
      EXPECT_TRUE(ofTheCase) << lines[i].toStdString();
    }
  }
  form.reset();
}

// Values of the settings files that their keys cannot take as written (no
// number, or outside what the key allows) were replaced without a word: each
// is named once at the start, in one message per file, with the value that
// took its place; the chart is drawn with those.
TEST(HostileSettingsStart, EachValueSetAsideIsNamedOnceWithWhatTookItsPlace)
{
  struct TRow {
    TFile File;
    const char* Section;
    const char* Key;
    const char* Text;
    const char* Used;
  };
  const TRow rows[] = {
      {kGrafik, "Optionen", "Harmonic", "0", "1"},
      {kGrafik, "Optionen", "XXGradTeiler", "100000", "1"},
      {kGrafik, "Darstellung", "PlanSize-0", "99999", "5"},
      {kGrafik, "Darstellung", "w0-2", "abc", "0"},
      {kGrafik, "Darstellung", "b0-1", "256", "0"},
      {kGrafik, "Funktionen", "RhythmusZahl", "zehn", "7"},
      {kGrafik, "Funktionen", "SchrittEreignis", "1,5", "1"},
      {kGrafik, "Farben", "Wid", "rot", "255"},
      {kMain, "Fonts", "Größe1", "99999", "10"},
      {kMain, "Fonts", "Größe2", "8pt", "8"},
      {kMain, "Uhrparameter", "StatuszeilenUhr", "ja", "1"},  // a switch is 0 or 1
  };
  TempHome home;
  std::vector<TValue> values;
  for (const TRow& r : rows) values.push_back({r.File, r.Section, r.Key, r.Text});
  WriteSettings(home, values);
  TScriptedDialogScope dialogs;
  auto form = std::make_unique<TMainForm>();
  TGrafForm* chart = OpenSampleChart(*form);
  ASSERT_NE(chart, nullptr);
  chart->resize(800, 600);
  QApplication::processEvents();
  EXPECT_GT(chart->HitList().Count(), 10) << "the chart is drawn";

  ASSERT_EQ(dialogs->Messages.size(), 2u) << "one message per file";
  for (const TRow& r : rows) {
    const std::string line = std::string("\n[") + r.Section + "] " + r.Key + ": " + r.Text + " wird zu " + r.Used;
    int found = 0;
    for (const auto& m : dialogs->Messages)
      if (m.Message.find(line) != std::string::npos) {
        ++found;
        EXPECT_NE(m.Message.find(r.File == kMain ? "DALVOS.ini" : "GRAFIK.INI"), std::string::npos) << m.Message;
        EXPECT_EQ(m.Type, mtWarning);
      }
    EXPECT_EQ(found, 1) << line;
  }
  const TDisplaySettings& display = DisplayStateOf(*Parameter())->Display;
  EXPECT_EQ(display.HarmonicDivisor, 1);
  EXPECT_EQ(display.DegreeDivisor, 1);
  EXPECT_EQ(display.SymbolSize[0], 5);
  form.reset();

  // The settings are stored as they were used, so the next start has
  // nothing to say.
  TIniFile main(home.Path() + "/config/DALVOS/DALVOS.ini"), graphics(home.Path() + "/data/DALVOS/WPARAM/GRAFIK.INI");
  for (const TRow& r : rows)
    EXPECT_EQ((r.File == kMain ? main : graphics).ReadString(r.Section, r.Key, ""), r.Used) << r.Key;
}

// A chart whose painting fails (here a harmonic chart of a divisor no
// settings file can give any more) keeps its last picture when resized, the
// failure goes to the log, and the window draws again once the value is sound.
TEST(HostileSettingsChartPaint, AResizeWhosePaintingFailsKeepsTheWindowAndItsLastPicture)
{
  TempHome home;
  SetProgramArguments({});
  TScriptedDialogScope dialogs;
  std::vector<std::string> log;
  const TLogSink old = SetLogSink([&log](std::string_view text) { log.emplace_back(text); });
  auto form = std::make_unique<TMainForm>();
  TGrafForm* chart = OpenSampleChart(*form);
  ASSERT_NE(chart, nullptr);
  chart->showNormal();
  chart->resize(900, 500);
  QApplication::processEvents();
  const QImage before = chart->Picture();
  ASSERT_FALSE(before.isNull());

  TDisplaySettings& display = DisplayStateOf(*Parameter())->Display;
  display.HarmonicDivisor = -1e308;
  display.Layout = 4;  // the harmonic chart, which alone divides by it
  chart->resize(900, 540);
  QApplication::processEvents();
  EXPECT_EQ(chart->size(), QSize(900, 540));
  EXPECT_EQ(chart->Picture(), before) << "the last whole picture stays";
  bool logged = false;
  for (const std::string& line : log) logged |= line.find("Ungültige Gleitkommaoperation") != std::string::npos;
  EXPECT_TRUE(logged);

  display.HarmonicDivisor = 1;
  chart->resize(900, 580);
  QApplication::processEvents();
  EXPECT_NE(chart->Picture().size(), before.size());
  EXPECT_GT(chart->HitList().Count(), 10);
  SetLogSink(old);
  form.reset();
}

INSTANTIATE_TEST_SUITE_P(Values, HostileSettingsChart, ::testing::Range<size_t>(0, Cases().size()));

}  // namespace
