/*
 * Feeds small plot texts to the reader and the scanner. The reader tests write a text to a
 * temporary file, pass it through ReadPlotFile into a TPlotRecorder and compare the recorded
 * points, texts and kind, with Day giving the expected x of a date. The scanner test goes from
 * ScanPlotFile to FormatPlotScan and compares the finished preview.
 */
#include "timegraph/plot_file.h"

#include "core/julian.h"
#include "formula/formel.h"
#include "tests/temp_folder_fixture.h"
#include "tests/timegraph/plot_series_recorder.h"

#include <gtest/gtest.h>

namespace {

double Day(int d, int m, int y) { return DateToJD(d, m, y, CalendarOfDate(d, m, y)); }

class PlotFiles : public TTempFolderTest {
protected:
  // The reader runs its statements on the program's formula object, which
  // the main window frees at the end; so does each test.
  ~PlotFiles() override { FreeSharedFormel(); }
  TPlotRange ReadFile(const std::string& text, TPlotRecorder& series, const TPlotReadHooks& hooks = {})
  {
    Write(P("f.plt"), text);
    return ReadPlotFile(P("f.plt"), series, 0, 0, hooks);
  }
};

}  // namespace

TEST_F(PlotFiles, ScalesValuesBetweenY0AndY360)
{
  TPlotRecorder s;
  // A value v becomes (v - Y0) / (Y360 - Y0) * 360, so 150 between 100 and 200 gives 180, and 100
  // gives 0. Y may be written in either case, and a semicolon separates as well as a blank.
  const TPlotRange r = ReadFile("% Kurs\r\n#y0:=100\r\n#Y360 := 200\r\n1.1.2004 150\r\n2.1.2004;100\r\n", s);
  EXPECT_EQ(r.Y0, 100);
  EXPECT_EQ(r.Y360, 200);
  ASSERT_EQ(s.Points.size(), 2u);
  EXPECT_DOUBLE_EQ(s.Points.at(Day(1, 1, 2004)), 180);
  EXPECT_DOUBLE_EQ(s.Points.at(Day(2, 1, 2004)), 0);
  EXPECT_EQ(s.Kind, 0);
}

TEST_F(PlotFiles, UnscaledWithoutBothLimitsAndHoursShiftValues)
{
  TPlotRecorder s;
  // Zeit counts in hours: 6 / 24 moves the point by 0.25 day. Neither statement sets Y0 or Y360,
  // so 150 stays unscaled.
  const TPlotRange r = ReadFile("#M[1]:=100\r\n#Zeit:=6\r\n1.1.2004 150\r\n", s);
  EXPECT_EQ(r.Y0, 0);
  EXPECT_EQ(r.Y360, 0);
  ASSERT_EQ(s.Points.size(), 1u);
  EXPECT_DOUBLE_EQ(s.Points.begin()->first, Day(1, 1, 2004) + 0.25);
  EXPECT_DOUBLE_EQ(s.Points.begin()->second, 150);
}

TEST_F(PlotFiles, EventsGiveTextsInCapitalsWithoutQuotes)
{
  TPlotRecorder s;
  // The y of a text is the index AddEventText returned for it, 0 and then 1; the line with a
  // number alone keeps its 7.
  ReadFile("#Typ:=1\r\n1.3.2004 \"Umzug nach Bern\"\r\n2.3.2004 5 \"Heirat\"\r\n3.3.2004 7\r\n", s);
  EXPECT_EQ(s.Kind, 1);
  EXPECT_TRUE(s.LabelCallback);
  EXPECT_EQ(s.Texts, (std::vector<std::string>{"UMZUG NACH BERN", "HEIRAT"}));
  EXPECT_DOUBLE_EQ(s.Points.at(Day(1, 3, 2004)), 0);
  EXPECT_DOUBLE_EQ(s.Points.at(Day(2, 3, 2004)), 1);  // the text's point replaces the value
  EXPECT_DOUBLE_EQ(s.Points.at(Day(3, 3, 2004)), 7);
}

TEST_F(PlotFiles, CandlesStandAtQuarterDays)
{
  TPlotRecorder s;
  // With the limits 0 and 720 each number is halved, so 10, 40, 4 and 20 become 5, 20, 2 and 10, a
  // quarter day apart.
  ReadFile("#TYP:=4\r\n#y0:=0\r\n#y360:=720\r\n1.1.2004 10 40 4 20\r\n2.1.2004 1 2 3\r\n", s);
  EXPECT_EQ(s.Kind, 4);
  ASSERT_EQ(s.Points.size(), 4u);  // the line of three numbers is skipped
  const double d = Day(1, 1, 2004);
  EXPECT_DOUBLE_EQ(s.Points.at(d), 5);
  EXPECT_DOUBLE_EQ(s.Points.at(d + 0.25), 20);
  EXPECT_DOUBLE_EQ(s.Points.at(d + 0.5), 2);
  EXPECT_DOUBLE_EQ(s.Points.at(d + 0.75), 10);
}

TEST_F(PlotFiles, SkipsLinesItCannotRead)
{
  TPlotRecorder s;
  // 1e999 is beyond the range of a double. The broken statement for y0 must not end the reading,
  // since the one good line follows it.
  ReadFile("1.1.2004\r\nkein Datum 5\r\n3.1.2004 Otto\r\n4.1.2004 1e999\r\n#y0:=(\r\n12:30 5.1.2004 8\r\n", s);
  ASSERT_EQ(s.Points.size(), 1u);  // only the line with time and date
  EXPECT_DOUBLE_EQ(s.Points.at(Day(5, 1, 2004)), 8);
}

TEST_F(PlotFiles, ColourBandsTakeNamedXorColours)
{
  TPlotRecorder s;
  TPlotReadHooks hooks;
  hooks.ColourNames = {"ROT=255", "BLAU=16711680"};
  // Names are matched without regard to case. The quoted text gives 1, and gruen, which has no
  // entry, gives no point.
  ReadFile("#Typ:=2\r\n1.1.2004 rot\r\n5.1.2004 Blau\r\n9.1.2004 \"Ende\"\r\n10.1.2004 gruen\r\n", s, hooks);
  EXPECT_EQ(s.Kind, 2);
  EXPECT_TRUE(s.LabelCallback);
  ASSERT_EQ(s.Points.size(), 3u);
  EXPECT_DOUBLE_EQ(s.Points.at(Day(1, 1, 2004)), 255);
  EXPECT_DOUBLE_EQ(s.Points.at(Day(5, 1, 2004)), 16711680);
  EXPECT_DOUBLE_EQ(s.Points.at(Day(9, 1, 2004)), 1);
}

TEST_F(PlotFiles, MissingFileAndStopAddNothingMore)
{
  TPlotRecorder s;
  EXPECT_EQ(ReadPlotFile(P("weg.plt"), s, 1, 0, {}).Y360, 0);
  EXPECT_TRUE(s.Points.empty());
  TPlotReadHooks hooks;
  std::vector<double> progress;
  hooks.Progress = [&](double p) { progress.push_back(p); };
  // Both hooks share the progress vector, so the stop takes effect after the second report and
  // only two of the four lines are added.
  hooks.Stopped = [&] { return progress.size() >= 2; };
  Write(P("f.plt"), "1.1.2004 1\r\n2.1.2004 2\r\n3.1.2004 3\r\n4.1.2004 4\r\n");
  ReadPlotFile(P("f.plt"), s, 2, 1, hooks);
  EXPECT_EQ(s.Points.size(), 2u);
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_GT(progress[0], 50);  // the second of two files
  EXPECT_LT(progress[1], 100);
}

TEST_F(PlotFiles, ScannerReportsTypeRangeAndDates)
{
  // In the previews rMin and rMax are values as written, before scaling. A file with one dated
  // line leaves dEnd empty, and the candle counts with its fourth number, 1.5.
  struct Case {
    const char* text;
    const char* preview;
  } cases[] = {
      {"#y0:=100\r\n#y360:=200\r\n1.1.2004 150\r\n2.1.2004 120\r\n\r\n",
       "Name = f\r\nTyp = Werte\r\ndAnf = 1.1.2004\r\ndEnd = 2.1.2004\r\ny0 = 100\r\nrMin = 120\r\ny360 = 200\r\nrMax = 150"},
      {"# TYP := 2\r\n1.1.2004 255\r\n",
       "Name = f\r\nTyp = Farbbereiche\r\ndAnf = 1.1.2004\r\ndEnd = "},
      {"#Typ:=1\r\n12:30 1.3.2004 \"A\"\r\n",
       "Name = f\r\nTyp = Ereignisse\r\ndAnf = 1.3.2004 12:30\r\ndEnd = "},
      {"#y0:=1\n1.1.2004 5\n", "Name = f\r\nErr = UNIX-Datei"},
      {"#TYP:=4\r\n1.1.2004 1;2;0.5;1.5\r\n", "Name = f\r\nTyp = Candle-Sticks\r\ndAnf = 1.1.2004\r\ndEnd = \r\n"
                                              "y0 = 0\r\nrMin = 1.5\r\ny360 = 360\r\nrMax = 1.5"},
  };
  for (const Case& c : cases) {
    Write(P("f.plt"), c.text);
    EXPECT_EQ(FormatPlotScan(ScanPlotFile(P("f.plt"))), c.preview) << c.text;
  }
  Write(P("g.PLT"), "1.1.2004 1\r\n");
  EXPECT_TRUE(ScanPlotFile(P("g.PLT")).ok);
  Write(P("g.txt"), "1.1.2004 1\r\n");
  EXPECT_FALSE(ScanPlotFile(P("g.txt")).ok);
  EXPECT_FALSE(ScanPlotFile(P("weg.plt")).ok);
  std::vector<std::string> lines;
  FormatPlotScan(ScanPlotFile(P("g.PLT")), &lines);
  EXPECT_EQ(lines.size(), 8u);
  EXPECT_EQ(ShortestGeneral(0.1), "0.1");
  EXPECT_EQ(ShortestGeneral(-500000000), "-500000000");
  EXPECT_EQ(ShortestGeneral(1e20), "1E20");
}

TEST_F(PlotFiles, ReadsWindows1252Texts)
{
  TPlotRecorder s;
  // The literal is split because the e after \xDF would be read as another hex digit. Each of the
  // two Windows-1252 bytes comes out as two bytes of UTF-8.
  ReadFile("#Typ:=1\r\n1.1.2004 \"Gr\xFC\xDF" "e\"\r\n", s);
  ASSERT_EQ(s.Texts.size(), 1u);
  EXPECT_EQ(s.Texts[0], "GR\xC3\xBC\xC3\x9F" "E");  // umlauts stay as they are
}
