/*
 * Checks the comma-separated line definitions of a time graph, the lists made of them, and the
 * repair, loading and storing of the graph settings. A list object works on the caller's vector of
 * strings, so the tests change lines through a list and then look at the vector itself. The last
 * groups also let CParameter load an ini file, edit its lists and read back what was stored.
 */
#include "timegraph/lgf_strings.h"

#include "core/data_dirs.h"
#include "core/display_settings.h"
#include "core/parameter.h"
#include "tests/core/temp_home.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

// The fields are on, title, source, width, style and colour. Width falls back to 1 and style to 0
// when empty or out of range: widths 12 and 0 give 1 while 10 is kept, and styles 7 and -1 give 0
// while 4 is kept. A negative colour such as -5 is accepted.
TEST(LineDefinition, ReadsFieldsWithTheirFallbacks)
{
  struct Case {
    const char* line;
    bool on;
    const char* title;
    const char* source;
    int width, style;
    int32_t colour;
  } cases[] = {
      {"1,<Pl{Me}>,Merkur,,,", true, "<Pl{Me}>", "Merkur", 1, 0, 0},
      {"1,<Pl{So}>,Sonne,2,0,255", true, "<Pl{So}>", "Sonne", 2, 0, 255},
      {"0,a,b,12,7,rot", false, "a", "b", 1, 0, 0},          // out of range, no number
      {" \t1 , T , So+Mo , 10 , 4 , 16711680 \t", true, "T", "So+Mo", 10, 4, 16711680},
      {"1", true, "", "", 1, 0, 0},                            // missing fields are empty
      {"11,x,y,0,-1,-5", false, "x", "y", 1, 0, -5},           // only exactly "1" is on
      {"1,t,f,3,2,1,2", true, "t", "f", 3, 2, 0},              // the last field runs to the end
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {c.line};
    TLgfStrings s(lines);
    EXPECT_EQ(s.IsOn(0), c.on) << c.line;
    EXPECT_EQ(s.GetTitle(0), c.title) << c.line;
    EXPECT_EQ(s.GetSource(0), c.source) << c.line;
    EXPECT_EQ(s.GetWidth(0), c.width) << c.line;
    EXPECT_EQ(s.GetStyle(0), c.style) << c.line;
    EXPECT_EQ(s.GetColor(0), c.colour) << c.line;
  }
  // Beyond the list: the default line.
  std::vector<std::string> none;
  TLgfStrings empty(none);
  EXPECT_FALSE(empty.IsOn(3));
  EXPECT_EQ(empty.GetTitle(3), "So");
  EXPECT_EQ(empty.GetSource(-1), "So");
}

TEST(LineDefinition, WritingAFieldRebuildsTheLineTrimmed)
{
  std::vector<std::string> lines = {" 1 , <Pl{Me}> ,Merkur,,,"};
  TLgfStrings s(lines);
  // One write trims the blanks around the other fields too, but leaves the empty width and style
  // empty instead of filling in their fallbacks 1 and 0.
  s.SetColor(0, 255);
  EXPECT_EQ(lines[0], "1,<Pl{Me}>,Merkur,,,255");
  s.SetOn(0, 0);
  s.SetWidth(0, 3);
  s.SetStyle(0, 2);
  s.SetTitle(0, "T");
  s.SetSource(0, "So+Mo");
  EXPECT_EQ(lines[0], "0,T,So+Mo,3,2,255");
  s.SetColor(5, 1);  // beyond the list: nothing
  EXPECT_EQ(lines.size(), 1u);
}

TEST(LineLists, UpkeepRemovesEmptyDefaultAndMissingLines)
{
  // The source field decides: lines one and three go because theirs is empty or blank, whether the
  // line is on or off.
  std::vector<std::string> formulas = {"1,a,,1,0,0", "1,b,So,1,0,0", "0,c, ,1,0,0"};
  TLgfStrings(formulas).DeleteEmptyLines();
  EXPECT_EQ(formulas, (std::vector<std::string>{"1,b,So,1,0,0"}));

  // A default line is off with width, style and colour at their fallbacks, left empty as for Sonne
  // or written out as for Jupiter. Mond stays for being on, Merkur for width 2, Venus for style 3
  // and Mars for colour 7, so four of six remain.
  std::vector<std::string> planets = {"0,<Pl{So}>,Sonne,,,", "1,<Pl{Mo}>,Mond,,,", "0,x,Merkur,2,,",
                                      "0,x,Venus,,3,", "0,x,Mars,,,7", "0,x,Jupiter,1,0,0"};
  TLgfPlStrings(planets).DeleteDefaultLines();
  EXPECT_EQ(planets.size(), 4u);
  EXPECT_EQ(TLgfPlStrings(planets).GetSource(0), "Mond");

  TempHome home;
  const std::string file = home.File("Kurs.plt");
  WriteBytes(file, "1.1.2004 1\r\n");
  std::vector<std::string> files = {"1,Kurs," + file + ",0,0,1", "1,Weg," + home.File("weg.plt") + ",0,0,1"};
  TLgfPlStrings(files).DeleteMissingFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find("Kurs.plt"), std::string::npos);

  std::vector<std::string> a = {"1,x,y,,,"}, b = {"1,x,Y,,,"};
  EXPECT_FALSE(TLgfStrings(a).ListsEqual(TLgfStrings(b)));
  b[0] = a[0];
  EXPECT_TRUE(TLgfStrings(a).ListsEqual(TLgfStrings(b)));
}

TEST(LineLists, BuildFromPointTableKeepsStoredLinesInTableOrder)
{
  std::array<uint8_t, 40> codes{};
  std::copy(kDefaultPlanetTable.begin(), kDefaultPlanetTable.end(), codes.begin());
  // Mars twice (the earlier wins), the Moon, and a point the table does not hold.
  std::vector<std::string> lines = {"1,<Pl{Ma}>,Mars,3,,", "1,<Pl{Mo}>,Mond,,,", "1,zz,Gibtsnicht,,,",
                                    "0,<Pl{Ma}>,Mars,5,,"};
  TLgfPlStrings list(lines);
  // Rebuilds the vector to 39 lines in table order. A stored line moves to its point's place, and
  // a point without one gets an off line whose trailing fields are left out.
  list.BuildFromPointTable(codes);
  ASSERT_EQ(lines.size(), 39u);
  EXPECT_EQ(lines[0], "0,<Pl{So}>,Sonne,");
  EXPECT_EQ(lines[1], "1,<Pl{Mo}>,Mond,,,");
  EXPECT_EQ(list.GetSource(4), "Mars");
  EXPECT_EQ(list.GetWidth(4), 3);
  for (const std::string& l : lines) EXPECT_EQ(l.find("Gibtsnicht"), std::string::npos);
  const std::vector<uint8_t>& active = list.GetActiveSet();
  EXPECT_EQ(&active, &list.GetActiveSet());
  EXPECT_EQ(active[2], 1);  // Moon at position 2
  EXPECT_EQ(active[5], 1);  // Mars
  EXPECT_EQ(active[1], 0);
}

TEST(GraphSettings, RepairCases)
{
  // The members with a leading e hold the values expected after the repair. Repetition has to fit
  // into 360 / Divisor: 360 / 12 = 30 is below 45 and resets it to 0, while 360 / 4 = 90 leaves 30
  // alone. One negative day count replaces both.
  struct Case {
    int32_t before, after, divisor;
    double repeat;
    int32_t kind;
    uint8_t direction;
    int32_t eBefore, eAfter, eDivisor;
    double eRepeat;
    int32_t eKind;
    uint8_t eDirection;
  } cases[] = {
      {5, 180, 0, 0, 10, 0, 5, 180, 1, 0, 10, 0},      // Teiler 0
      {5, 180, -400, 0, 10, 0, 5, 180, 1, 0, 10, 0},   // Teiler beyond 360
      {5, 180, 12, 45, 10, 0, 5, 180, 12, 0, 10, 0},   // y range 30 below 45
      {5, 180, 4, 30, 10, 0, 5, 180, 4, 30, 10, 0},    // kept
      {-10, 3, 1, 0, 8, 2, 5, 730, 1, 0, 10, 0},       // negative period, unknown kind, direction 2
      {0, 0, -1, 0, 35, 1, 0, 0, -1, 0, 35, 1},        // a period of 0 stays, as the window handles it
  };
  for (const Case& c : cases) {
    TTimeGraphSettings s;
    s.DaysBefore = c.before;
    s.DaysAfter = c.after;
    s.Divisor = c.divisor;
    s.Repetition = c.repeat;
    s.Calculation = c.kind;
    s.Direction = c.direction;
    RepairGraphSettings(s);
    EXPECT_EQ(s.DaysBefore, c.eBefore);
    EXPECT_EQ(s.DaysAfter, c.eAfter);
    EXPECT_EQ(s.Divisor, c.eDivisor);
    EXPECT_EQ(s.Repetition, c.eRepeat);
    EXPECT_EQ(s.Calculation, c.eKind);
    EXPECT_EQ(s.Direction, c.eDirection);
  }
}

TEST(GraphSettings, ProgramStartBuildsListsAndStoresOnlyOwnLines)
{
  TempHome home;
  SetProgramArguments({});
  const std::string plot = home.File("Kurs.plt");
  WriteBytes(plot, "1.1.2004 1\r\n");
  QDir().mkpath(QFileInfo(QString::fromStdString(MainIniFileName())).path());
  WriteBytes(MainIniFileName(), "[Lineargrafik]\r\nLaufende0=1,<Pl{Pl}>,Pluto,3,,\r\nLaufende1=1,x,Nirgends,,,\r\n"
                                "Dateien0=1,Kurs," + plot + ",0,0,1\r\nDateien1=1,Weg,/gibt/es/nicht.plt,0,0,1\r\n"
                                "Linie0=1,T,,1,0,0\r\nLinie1=1,T,So+Mo,1,0,0\r\n");
  {
    // The block ends the life of p before the ini file is read below; the test calls no save, so
    // the edits must have reached the file by then.
    CParameter p;
    p.Services.TimeGraph = TimeGraphListHooks();
    p.Load();
    TTimeGraphSettings& s = p.Main.TimeGraph;
    ASSERT_EQ(s.RunningLines.size(), 39u);
    ASSERT_EQ(s.RadixLines.size(), 39u);
    TLgfPlStrings running(s.RunningLines), radix(s.RadixLines);
    int onRunning = 0, onRadix = 0;
    for (int i = 0; i < 39; ++i) {
      onRunning += running.IsOn(i);
      onRadix += radix.IsOn(i);
    }
    EXPECT_EQ(onRunning, 1);  // only the stored Pluto; the defaults are not merged in
    EXPECT_EQ(running.GetSource(9), "Pluto");
    EXPECT_EQ(running.GetWidth(9), 3);
    EXPECT_EQ(onRadix, 5);    // the default radix points
    EXPECT_TRUE(radix.IsOn(1));
    EXPECT_EQ(s.PlotFiles.size(), 1u);
    EXPECT_EQ(s.FormulaLines, (std::vector<std::string>{"1,T,So+Mo,1,0,0"}));
    // These write into the settings' own vectors. Pluto is now off but keeps width 3, so it still
    // differs from a default line and has to be stored.
    running.SetOn(9, 0);
    running.SetOn(0, 1);
  }
  const std::string ini = ReadBytes(MainIniFileName());
  // Stored lines are numbered without gaps, not by list position: the Sun from place 0 and Pluto
  // from place 9 become 0 and 1, and the 37 default lines are left out.
  EXPECT_NE(ini.find("Laufende0=1,<Pl{So}>,Sonne"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Laufende1=0,<Pl{Pl}>,Pluto,3"), std::string::npos);
  EXPECT_EQ(ini.find("Laufende2="), std::string::npos);
  EXPECT_NE(ini.find("Radix4=1,<Pl{Ma}>,Mars"), std::string::npos);
  EXPECT_EQ(ini.find("Radix5="), std::string::npos);
}

TEST(GraphSettings, PlotFilePathsKeepTheirCase)
{
  TempHome home;
  const std::string upper = home.File("Kurs.PLT");
  WriteBytes(upper, "x");
  EXPECT_EQ(PlotFilePath(upper), upper);
  // The /./ is resolved before comparing, but a difference in case makes it another file.
  EXPECT_TRUE(SamePlotFile(upper, home.Path() + "/./Kurs.PLT"));
  EXPECT_FALSE(SamePlotFile(upper, home.File("kurs.plt")));
}
