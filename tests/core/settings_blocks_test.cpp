/*
 * Runs one settings structure through ExchangeMainSettings against small ini files and checks what
 * arrives in memory and on disk. A test puts ini text into its temporary home, reads it into a
 * TMainSettings, and often writes that back to compare bytes or single keys. The same exchange
 * call serves reading, writing and resetting, chosen by its mode argument, so many tests set one
 * direction against another. Values are compared as short strings that helpers build from several
 * fields at once. Services carries the folders and hooks, and a hook has to be set there before
 * the read or write that should use it.
 */
#include "core/settings_main.h"

#include "core/codepage.h"
#include "core/texts.h"
#include "core/texts_menu.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// The default planet table: positions 0..13 the codes 0..13, then the
// configurable positions.
const PointCode kTable[40] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                              14, 15, 16, 19, 20, 21, 22, 23, 24, 27, 28, 70, 59, 60,
                              68, 69, 29, 30, 31, 32, 33, 34, 35, 36, 18, 17};

// GoogleTest builds a new fixture object for each test, so hooks and files from one test do not
// reach the next through Home or Services. The planet name hook is different: it is a static
// member and has to be set and cleared by hand.
class SettingsBlocks : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The lambda indexes kTable without a check, so positions must stay within 0..39. Sel uses the
    // same table, which is why names expected by the tests and names used by the ini code agree.
    TMyIniFile::PlanetTableShortName = [](int pos) { return PlanetShort(kTable[pos]); };
    // Only the text folder is created. The horoscope folder is just a name here, and the default
    // for the last file is still expected to point into it, so that default does not depend on the
    // folder being there.
    QDir().mkpath(QString::fromStdString(Home.File("texte")));
    Services.ProgramFolder = Home.Path() + "/";
    // The folder strings end in a slash because file names are appended to them directly, as in
    // HoroscopeFolder + "BEISPIEL.DAT". Without it the name would run into the folder name.
    Services.HoroscopeFolder = Home.File("daten/");
    Services.TextFolder = Home.File("texte/");
  }
  // The hook outlives the fixture object, so it is cleared here; otherwise later tests in the same
  // program would still get names from this file's table.
  void TearDown() override { TMyIniFile::PlanetTableShortName = nullptr; }

  // The text comes in as UTF-8 from the source, so keys such as "Größe1" must be converted before
  // they can match on disk. Binary mode keeps the line ends as given. The stream is a temporary
  // that closes at the end of the statement, so a Read right after it sees the whole file.
  void WriteFile(const std::string& name, const std::string& text)
  {
    // Settings files are in the Windows code page on disk.
    std::ofstream(Home.File(name), std::ios::binary) << Utf8ToWin1252(text);
  }
  // Starts from a newly built TMainSettings, so nothing carries over from an earlier read. The
  // file need not exist: a missing one yields the defaults, which the first two tests rely on.
  TMainSettings Read(const std::string& name)
  {
    TMainSettings s;
    TMyIniFile ini(Home.File(name), kIniRead);
    ExchangeMainSettings(ini, kIniRead, s, Services);
    return s;
  }
  // The settings are taken by non-const reference because the exchange function uses one signature
  // for both directions. A caller can therefore check afterwards that writing left its structure
  // as it was, as the time graph test does.
  std::string Write(TMainSettings& s, const std::string& name)
  {
    {
      // The inner scope ends the life of the ini object before the bytes are read back, so the
      // returned text is the finished file. UpdateFile must report success, which makes this
      // helper unfit for the read-only case.
      TMyIniFile ini(Home.File(name), kIniWrite);
      ExchangeMainSettings(ini, kIniWrite, s, Services);
      EXPECT_TRUE(ini.UpdateFile());
    }
    return ReadBytes(Home.File(name));
  }
  // The marker tells an absent key from one stored with an empty value, which ReadString with an
  // empty default could not do. The last-file test expects "", the time graph test expects
  // "<missing>".
  std::string Value(const std::string& file, const std::string& section, const std::string& key)
  {
    TIniFile ini(Home.File(file));
    return ini.ReadString(section, key, "<missing>");
  }

  TempHome Home;
  TSettingsServices Services;
};

// One getter may join several fields into one string, so a row can cover a group of settings of
// different types. The label is printed on failure, since the joined text alone does not show
// which fields it came from.
struct Check {
  const char* what;
  std::function<std::string(const TMainSettings&)> get;
  std::string expected;
};

// Uses the default stream format of six significant digits: 1000000 becomes "1e+06" and 2.5 stays
// "2.5". Flags come out as 1 or 0. Expected strings have to follow this format, and a difference
// beyond the sixth digit goes unseen.
std::string Str(double v)
{
  std::ostringstream o;
  o << v;
  return o.str();
}
// Turns the selected positions into names in table order, not in the order an ini file listed
// them. The selection must not be longer than kTable, because the index is not checked.
std::string Sel(const TPlanetSelection& s)
{
  std::string r;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i]) r += (r.empty() ? "" : ",") + PlanetShort(kTable[i]);
  return r;
}
// The bar follows each entry instead of separating them, so empty entries remain visible. The
// default notes header starts with "|" because its first line is empty, and an empty list gives an
// empty string.
std::string Join(const std::vector<std::string>& v)
{
  std::string r;
  for (const std::string& s : v) r += s + "|";
  return r;
}

// Shared by the tests for an empty file and for a reset, so both are held to the same
// expectations. Values that depend on the temporary home cannot go in here, since the table is
// built once and then reused.
const std::vector<Check>& DefaultChecks()
{
  // Fields are mostly joined without separators, so read an expected string along its getter.
  // "13111" is one digit for each of five window fields, with FileWindowView as the 3. "450" means
  // 4 running lines, 5 radix lines and no plot files. "122.52Arial10" is orientation 1, map
  // orientation 2, margins 2.5 and 2, then the font and its size.
  static const std::vector<Check> checks = {
      {"clock name", [](const TMainSettings& s) { return s.Clock.Name; }, "Uhr <Datum:2> <Zeit:1>"},
      {"clock place", [](const TMainSettings& s) { return s.Clock.Place.GetName() + "/" + s.Clock.Place.CountryCode; }, "München/D"},
      {"clock longitude", [](const TMainSettings& s) { return Str(s.Clock.Place.GetLongitude()); }, "11.65"},
      {"clock latitude", [](const TMainSettings& s) { return Str(std::round(s.Clock.Place.GetLatitude() * 1e4) / 1e4); }, "48.1389"},
      {"clock zone", [](const TMainSettings& s) { return s.Clock.ZoneName + Str(s.Clock.ZoneOffset); }, "MES-2"},
      {"clock houses", [](const TMainSettings& s) { return Str(s.Clock.HouseSystem); }, "1"},
      {"clock wait", [](const TMainSettings& s) { return Str(s.Clock.WaitSeconds) + Str(s.Clock.StatusBarClock) + Str(s.Clock.TransitsUseClockZone); }, "1010"},
      {"search formulas", [](const TMainSettings& s) { return Join(s.Search.Formulas.Lines); }, "Herr(H1) in H1|So in H1|So in H1|So in WID|So Kon Mo|"},
      {"window switches", [](const TMainSettings& s) { return Str(s.Windows.DetailsWithChart) + Str(s.Windows.FileWindowView) + Str(s.Windows.DetailsPage) + Str(s.Windows.ReopenLastFile) + Str(s.Windows.ToolBar); }, "13111"},
      {"recent files", [](const TMainSettings& s) { return Str(s.Windows.RecentFilesMax); }, "4"},
      {"notes header", [](const TMainSettings& s) { return Join(s.Notes.HeaderLines); }, "|Name :\t<Name>|Datum :\t<Datum:0>|Zeit :\t<Zeit:1> <Zone>|Ort :\t<Ort>|Quelle :\t<Quelle>|"},
      {"notes wrap", [](const TMainSettings& s) { return Str(s.Notes.WordWrap) + Str(s.Notes.HasJournal); }, "10"},
      {"fonts", [](const TMainSettings& s) { return s.Fonts.Names[0] + Str(s.Fonts.Sizes[0]) + s.Fonts.Names[2] + Str(s.Fonts.Sizes[1]) + Str(s.Fonts.Sizes[2]); }, "Arial12Arial108"},
      {"font options", [](const TMainSettings& s) { return Str(s.Fonts.SensitivePointSort) + Str(s.Fonts.AspectPositionSort) + Str(s.Fonts.FixedStarMaxLatitude); }, "2190"},
      {"layouts", [](const TMainSettings& s) { return s.Layouts.Files[0] + s.Layouts.Files[11] + s.Layouts.Files[13]; }, "klassik0doppelfixstern"},
      {"entry keys", [](const TMainSettings& s) { return Str(s.Entry.SolarArcKey) + Str(s.Entry.TertiaryKey) + Str(s.Entry.SvhFixedAxis) + Str(s.Entry.MultiDirection); }, "1111"},
      {"degree key replaces its 0", [](const TMainSettings& s) { return Str(s.Entry.DegreeDirectionKey); }, "1"},
      {"entry texts", [](const TMainSettings& s) { return s.Entry.EqualAscendant + s.Entry.MultiStart; }, "AC0Wid"},
      {"map lines", [](const TMainSettings& s) { return Sel(s.Cartography.Lines); }, "So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra,AC,MC"},
      {"map kind and window", [](const TMainSettings& s) { return Str(s.Cartography.Kind) + Str(s.Cartography.SideWindow) + Str(s.Cartography.InfoWindow.Bottom); }, "1-1-1"},
      {"map extra lines", [](const TMainSettings& s) { return Str(s.Cartography.ExtraLines.size()) + s.Cartography.ExtraLines[3]; }, "50,15°<Tkz(7)>,15Waa"},
      {"map places", [](const TMainSettings& s) { return Str(s.Cartography.PlaceSize) + "/" + Str(s.Cartography.PlaceFlags); }, "1e+06/1"},
      {"file list", [](const TMainSettings& s) { return Str(s.FileList.FileType) + Str(s.FileList.SortDivisor) + Str(s.FileList.AafPlaceLength); }, "1120"},
      {"tradition", [](const TMainSettings& s) { return Sel(s.Tradition.Planets) + Str(s.Tradition.NewRulers) + Str(s.Tradition.Almutens); }, "So,Mo,Me,Ve,Ma,Ju,Sa,Ra,AC,MC01"},
      {"transits", [](const TMainSettings& s) { return Str(s.Events.TransitDaysBefore) + "/" + Str(s.Events.TransitDaysAfter) + "/" + Sel(s.Events.TransitRunning); }, "5/180/So,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra"},
      {"time graph lines", [](const TMainSettings& s) { return Str(s.TimeGraph.RunningLines.size()) + Str(s.TimeGraph.RadixLines.size()) + Str(s.TimeGraph.PlotFiles.size()); }, "450"},
      {"time graph folder", [](const TMainSettings& s) { return Str(s.TimeGraph.Calculation) + Str(s.TimeGraph.Fresh) + Str(s.TimeGraph.ShowYGrid); }, "1011"},
      {"calendar", [](const TMainSettings& s) { return s.Calendar.Aspects + Str(s.Calendar.Ingresses) + Str(s.Calendar.Eclipses); }, "Konj,Opp,Quad,Trig,Sext10"},
      {"primary days", [](const TMainSettings& s) { return Str(s.Primary.DaysBefore) + "/" + Str(s.Primary.DaysAfter); }, "0/3650"},
      {"primary flags", [](const TMainSettings& s) {
         // Writes each group as a row of digits with a bar between groups: nine methods, eight
         // keys, three latitudes and two directions. The default has the first method, the first
         // key, the last latitude and both directions switched on. A new entry in a group changes
         // the length of its row and so the expected text.
         std::string r;
         for (bool b : s.Primary.Methods) r += b ? "1" : "0";
         r += "|";
         for (bool b : s.Primary.Keys) r += b ? "1" : "0";
         r += "|";
         for (bool b : s.Primary.Latitudes) r += b ? "1" : "0";
         r += "|";
         for (bool b : s.Primary.Directions) r += b ? "1" : "0";
         return r;
       }, "100000000|10000000|001|11"},
      {"axis contacts", [](const TMainSettings& s) { return Str(s.AxisContacts.StopHour) + s.AxisContacts.Aspects + Str(s.AxisContacts.AcMc); }, "24Konj,Opp,Quad1"},
      {"midpoints", [](const TMainSettings& s) { return Str(s.Midpoints.AxisOrb) + "/" + Str(s.Midpoints.Orb) + s.Midpoints.Formula; }, "4/0.5So"},
      {"overall list", [](const TMainSettings& s) {
         // The last digit is not a flag: "11100001" is seven flags, 1110000, followed by the
         // divisor 1.
         std::string r;
         for (bool b : s.OverallList.Show) r += b ? "1" : "0";
         return r + Str(s.OverallList.Divisor);
       }, "11100001"},
      {"page", [](const TMainSettings& s) { return Str(s.Page.Orientation) + Str(s.Page.MapOrientation) + Str(s.Page.Margins[2]) + Str(s.Page.Margins[6]) + s.Page.FontName + Str(s.Page.FontSize); }, "122.52Arial10"},
      {"astronomical details", [](const TMainSettings& s) { return Str(s.AstronomicalDetails.Precision[1]) + "/" + Str(s.AstronomicalDetails.SingleData) + "/" + Str(s.AstronomicalDetails.HouseSystem); }, "15/255/0"},
      {"aspect lists", [](const TMainSettings& s) { return Str(s.AspectLists.Staircase) + Str(s.AspectLists.OppositeAxis) + Str(s.AspectLists.WithOrbs); }, "101"},
      {"orb sets", [](const TMainSettings& s) { return s.AspectOrbs.Names[0] + "," + s.AspectOrbs.Names[3] + "," + s.AspectOrbs.Names[6]; }, "KLASSIK,P_ASPEKT,DEUTUNG"},
  };
  return checks;
}

// The file is never created, so each value has to come from the defaults alone. EXPECT is used in
// the loop so that one wrong default does not hide the others.
TEST_F(SettingsBlocks, EmptyIniGivesEveryDefault)
{
  TMainSettings s = Read("empty.ini");
  for (const Check& c : DefaultChecks()) EXPECT_EQ(c.get(s), c.expected) << c.what;
  // The last file defaults to the example file in the horoscope folder.
  EXPECT_EQ(s.Windows.LastFile, Services.HoroscopeFolder + "BEISPIEL.DAT");
  // Compared here and not in the shared table because the path contains the temporary home, which
  // differs between fixtures.
  EXPECT_EQ(s.TimeGraph.PlotFolder, Services.TextFolder);
}

TEST_F(SettingsBlocks, ResetGivesTheSameAsReadingAnEmptyIni)
{
  TMainSettings read = Read("empty.ini");
  TMainSettings reset;
  {
    // The ini object is needed only because the exchange function takes one. In the defaults mode
    // the values must match those of an empty file without anything having been stored.
    TMyIniFile ini(Home.File("unused.ini"), kIniDefaults);
    ExchangeMainSettings(ini, kIniDefaults, reset, Services);
  }
  for (const Check& c : DefaultChecks()) EXPECT_EQ(c.get(reset), c.expected) << c.what;
  // Comparing the written bytes extends the test beyond the table: a field that is stored but has
  // no row there still shows up if the two ways of getting defaults disagree.
  EXPECT_EQ(Write(read, "a.ini"), Write(reset, "b.ini"));
}

TEST_F(SettingsBlocks, WrittenSettingsReadBackUnchanged)
{
  // The values are picked to differ from the defaults, so a key that is not picked up shows as a
  // failure. Key names have to match letter for letter: "EditorDarstelung" with one l is the key
  // that turns FileWindowView from 3 into 1. The single Linie0 under Kartografie replaces the
  // whole default list of 50 lines instead of being added to it.
  WriteFile("in.ini",
            "[Uhrparameter]\nName=Jetzt\nOrt=Wien\nLand=A\nLaenge=16°22'O\nBreite=48°12'N\n"
            "ZonenName=MEZ\nZonenZeit=-1\nHaussystem=Campanus\nWartezeit=30\n"
            "[Recherche]\nSuchtext=Müller\nSuchfeldNr=3\nFormel 0=Ma in H10\n"
            "[Fenster]\nEditorDarstelung=1\nDetailSeite=7\nLetzteDatei=/x/Y.DAT\nDateiPosition=12\n"
            "FileMenuMax=9\n"
            "[Notizen]\nZeile0=Kopf\nZeile1=---\nZeile2=A-\nUmbruch=0\n"
            "[Fonts]\nName1=Courier\nGröße1=14\nspSort=4\nFixMinGroesse=2.5\n"
            "[Grafikdefinitionen]\nMundan=eigen\n"
            "[Eingabe-Maske]\nSobo-Richtung=-1\nMulti-Schlüssel=5\nMulti-3-Start=15Wid\n"
            "[Kartografie]\nLinien=So,Mo,Pl\nTyp=Geogram\nWndInfo=1,2,3,4\nLinie0=0,x,So\n"
            "[Horoskop-Liste]\nSortReverse=1\nAAF-LPOS=3\n"
            "[Auslösungen]\nTransitorbis=0.5\nDirektionsRichtung=1\n"
            "[Lineargrafik]\nTeiler=3\nLinie0=1,So+Mo\n"
            "[Primärliste]\nCalcRegiomontanus=1\nKeyNaibod=1\nRichtungConvers=0\n"
            "[Achsen-Kontakte]\nStop-Zeit=12\nAspekte=Konj\n"
            "[Halbsummen]\nOrbis=1.5\n[Gesamtliste]\nShowFixsterne=1\nTeiler=90\n"
            "[Seiteneinstellung]\nAusrichtung=2Spalten\nRandOben=3\nUser=Frau Astro\n"
            "[Astronomische Details]\nGrad-genau=[Länge,Azimut]\nHaussystem=Placidus\n"
            "[Aspekte]\nTreppe=0\n[Aspektorben]\nPartner=MEIN\n");
  TMainSettings s = Read("in.ini");
  // Some results need working out. 16°22' is 16 + 22/60 = 16.3667 after rounding, and 48°12' is
  // 48.2. The list "[Länge,Azimut]" becomes 8193, which is 8192 + 1, one bit for each name.
  // "2Spalten" becomes orientation 3, and the second 3 in that row is the top margin.
  // "MEINRAD_ERG" is the changed set followed by its neighbour, which keeps its default.
  const std::vector<Check> checks = {
      {"clock", [](const TMainSettings& t) { return t.Clock.Name + t.Clock.Place.GetName() + t.Clock.Place.CountryCode + t.Clock.ZoneName + Str(t.Clock.ZoneOffset) + Str(t.Clock.WaitSeconds); }, "JetztWienAMEZ-130"},
      {"clock coordinates", [](const TMainSettings& t) { return Str(std::round(t.Clock.Place.GetLongitude() * 1e4) / 1e4) + "/" + Str(t.Clock.Place.GetLatitude()); }, "16.3667/48.2"},
      {"clock houses by name", [](const TMainSettings& t) { return HouseSystemName(t.Clock.HouseSystem); }, "Campanus"},
      {"search", [](const TMainSettings& t) { return t.Search.Text + Str(t.Search.FieldNo) + Join(t.Search.Formulas.Lines); }, "Müller3Ma in H10|"},
      {"windows", [](const TMainSettings& t) { return Str(t.Windows.FileWindowView) + Str(t.Windows.DetailsPage) + t.Windows.LastFile + Str(t.Windows.LastFilePosition) + Str(t.Windows.RecentFilesMax); }, "17/x/Y.DAT129"},
      {"notes header without the dash line", [](const TMainSettings& t) { return Join(t.Notes.HeaderLines) + Str(t.Notes.WordWrap); }, "Kopf|A-|0"},
      {"fonts", [](const TMainSettings& t) { return t.Fonts.Names[1] + Str(t.Fonts.Sizes[1]) + Str(t.Fonts.SensitivePointSort) + Str(t.Fonts.FixedStarMinMagnitude); }, "Courier1442.5"},
      {"layout", [](const TMainSettings& t) { return t.Layouts.Files[6]; }, "eigen"},
      {"entry", [](const TMainSettings& t) { return Str(t.Entry.SolarArcDirection) + Str(t.Entry.MultiKey) + t.Entry.MultiStart; }, "-1515Wid"},
      {"map", [](const TMainSettings& t) { return Sel(t.Cartography.Lines) + Str(t.Cartography.Kind) + Str(t.Cartography.InfoWindow.Right) + Join(t.Cartography.ExtraLines); }, "So,Mo,Pl430,x,So|"},
      {"file list", [](const TMainSettings& t) { return Str(t.FileList.SortReverse) + Str(t.FileList.AafPlacePosition) + Str(t.FileList.DirectionSense); }, "131"},
      {"events", [](const TMainSettings& t) { return Str(t.Events.TransitOrb); }, "0.5"},
      {"time graph", [](const TMainSettings& t) { return Str(t.TimeGraph.Divisor) + Join(t.TimeGraph.FormulaLines); }, "31,So+Mo|"},
      {"primary", [](const TMainSettings& t) { return Str(t.Primary.Methods[0]) + Str(t.Primary.Methods[3]) + Str(t.Primary.Keys[1]) + Str(t.Primary.Directions[1]); }, "1110"},
      {"axis", [](const TMainSettings& t) { return Str(t.AxisContacts.StopHour) + t.AxisContacts.Aspects; }, "12Konj"},
      {"midpoints", [](const TMainSettings& t) { return Str(t.Midpoints.Orb); }, "1.5"},
      {"overall", [](const TMainSettings& t) { return Str(t.OverallList.Show[6]) + Str(t.OverallList.Divisor); }, "190"},
      {"page", [](const TMainSettings& t) { return Str(t.Page.Orientation) + Str(t.Page.Margins[0]) + t.Page.User; }, "33Frau Astro"},
      {"details", [](const TMainSettings& t) { return Str(t.AstronomicalDetails.Precision[0]) + HouseSystemName(t.AstronomicalDetails.HouseSystem); }, "8193Placidus"},
      {"aspects", [](const TMainSettings& t) { return Str(t.AspectLists.Staircase); }, "0"},
      {"orb sets", [](const TMainSettings& t) { return t.AspectOrbs.Names[4] + t.AspectOrbs.Names[5]; }, "MEINRAD_ERG"},
  };
  for (const Check& c : checks) EXPECT_EQ(c.get(s), c.expected) << "read: " << c.what;
  std::string first = Write(s, "out.ini");
  TMainSettings again = Read("out.ini");
  for (const Check& c : checks) EXPECT_EQ(c.get(again), c.expected) << "read back: " << c.what;
  // Writing what was just read back must give identical bytes. This catches a stored field that
  // shifts on each round trip even if no row in checks looks at it.
  EXPECT_EQ(Write(again, "out2.ini"), first);
  // Keys are written as they are spelt, umlauts included.
  EXPECT_EQ(Value("out.ini", "Eingabe-Maske", "Sobo-Richtung"), "-1");
  EXPECT_EQ(Value("out.ini", "Fonts", "Größe1"), "14");
  // Orientation and house system are held as numbers in memory but stored by name, so these two
  // lines fail if a number reaches the file.
  EXPECT_EQ(Value("out.ini", "Seiteneinstellung", "Ausrichtung"), "2Spalten");
  EXPECT_EQ(Value("out.ini", "Uhrparameter", "Haussystem"), "Campanus");
}

// Holds each key to its own repair rule, with neighbouring values on both sides of a limit where
// there is one. A bad value is normally replaced by the default and not moved to the nearest
// limit: a Tertiär-Schlüssel of 7 becomes 1, while 6 is kept.
TEST_F(SettingsBlocks, OutOfRangeValuesAreRepairedOnReading)
{
  struct Case {
    const char* section;
    const char* key;
    const char* stored;
    std::function<std::string(const TMainSettings&)> get;
    std::string expected;
  };
  // A few rules are not plain ranges. For GradDir-Schlüssel 0.0005 counts as zero and becomes 1,
  // yet -0.5 is kept, so the sign is allowed and only the size near zero matters. An orb set name
  // is cut to eight characters, "VIEL_ZU_LANG" to "VIEL_ZU_", while a blank one falls back to
  // KLASSIK. A plot folder that does not exist gives way to the text folder.
  const std::vector<Case> cases = {
      {"Eingabe-Maske", "Sobo-Schlüssel", "3", [](const TMainSettings& s) { return Str(s.Entry.SolarArcKey); }, "1"},
      {"Eingabe-Maske", "Sobo-Schlüssel", "2", [](const TMainSettings& s) { return Str(s.Entry.SolarArcKey); }, "2"},
      {"Eingabe-Maske", "Mobo-Schlüssel", "0", [](const TMainSettings& s) { return Str(s.Entry.LunarArcKey); }, "1"},
      {"Eingabe-Maske", "Primär-Richtung", "0", [](const TMainSettings& s) { return Str(s.Entry.PrimaryDirection); }, "1"},
      {"Eingabe-Maske", "Sekundär-Richtung", "-1", [](const TMainSettings& s) { return Str(s.Entry.SecondaryDirection); }, "-1"},
      {"Eingabe-Maske", "Tertiär-Schlüssel", "7", [](const TMainSettings& s) { return Str(s.Entry.TertiaryKey); }, "1"},
      {"Eingabe-Maske", "Tertiär-Schlüssel", "6", [](const TMainSettings& s) { return Str(s.Entry.TertiaryKey); }, "6"},
      {"Eingabe-Maske", "Tertiär-Art", "2", [](const TMainSettings& s) { return Str(s.Entry.TertiaryKind); }, "0"},
      {"Eingabe-Maske", "GradDir-Schlüssel", "0.0005", [](const TMainSettings& s) { return Str(s.Entry.DegreeDirectionKey); }, "1"},
      {"Eingabe-Maske", "GradDir-Schlüssel", "-0.5", [](const TMainSettings& s) { return Str(s.Entry.DegreeDirectionKey); }, "-0.5"},
      {"Eingabe-Maske", "SVH-FixAchse", "10", [](const TMainSettings& s) { return Str(s.Entry.SvhFixedAxis); }, "10"},
      {"Eingabe-Maske", "SVH-FixAchse", "5", [](const TMainSettings& s) { return Str(s.Entry.SvhFixedAxis); }, "1"},
      {"Eingabe-Maske", "Multi-Schlüssel", "6", [](const TMainSettings& s) { return Str(s.Entry.MultiKey); }, "1"},
      {"Eingabe-Maske", "Multi-3-Start", "So + (", [](const TMainSettings& s) { return s.Entry.MultiStart; }, "0Wid"},
      {"Fonts", "Name1", "", [](const TMainSettings& s) { return s.Fonts.Names[1]; }, "Arial"},
      {"Fonts", "Größe2", "0", [](const TMainSettings& s) { return Str(s.Fonts.Sizes[2]); }, "8"},
      {"Fonts", "spSort", "5", [](const TMainSettings& s) { return Str(s.Fonts.SensitivePointSort); }, "2"},
      {"Recherche", "SuchenIn", "4", [](const TMainSettings& s) { return Str(s.Search.SearchIn); }, "0"},
      {"Fenster", "DetailSeite", "12", [](const TMainSettings& s) { return Str(s.Windows.DetailsPage); }, "1"},
      {"Fenster", "FileMenuMax", "0", [](const TMainSettings& s) { return Str(s.Windows.RecentFilesMax); }, "4"},
      {"Uhrparameter", "Haussystem", "gibt es nicht", [](const TMainSettings& s) { return Str(s.Clock.HouseSystem); }, "1"},
      {"Uhrparameter", "Laenge", "Ost", [](const TMainSettings& s) { return Str(s.Clock.Place.GetLongitude()); }, "11.65"},
      {"Halbsummen", "Achsen", "0.001", [](const TMainSettings& s) { return Str(s.Midpoints.AxisOrb); }, "4"},
      {"Halbsummen", "Orbis", "0", [](const TMainSettings& s) { return Str(s.Midpoints.Orb); }, "0.5"},
      {"Gesamtliste", "Teiler", "361", [](const TMainSettings& s) { return Str(s.OverallList.Divisor); }, "1"},
      {"Seiteneinstellung", "Ausrichtung", "", [](const TMainSettings& s) { return Str(s.Page.Orientation); }, "1"},
      {"Seiteneinstellung", "AkgAusrichtung", "Hoch", [](const TMainSettings& s) { return Str(s.Page.MapOrientation); }, "1"},
      {"Seiteneinstellung", "LgfAusrichtung", "Schräg", [](const TMainSettings& s) { return Str(s.Page.TimeGraphOrientation); }, "2"},
      {"Seiteneinstellung", "Umrahmung", "3", [](const TMainSettings& s) { return Str(s.Page.Frame); }, "0"},
      {"Seiteneinstellung", "Positionskasten", "3", [](const TMainSettings& s) { return Str(s.Page.PositionBox); }, "1"},
      {"Seiteneinstellung", "Positionskasten", "2", [](const TMainSettings& s) { return Str(s.Page.PositionBox); }, "2"},
      {"Aspektorben", "Radix", "  ", [](const TMainSettings& s) { return s.AspectOrbs.Names[0]; }, "KLASSIK"},
      {"Aspektorben", "Radix", "VIEL_ZU_LANG", [](const TMainSettings& s) { return s.AspectOrbs.Names[0]; }, "VIEL_ZU_"},
      {"Primärliste", "AspektBreite", "3", [](const TMainSettings& s) { return Str(s.Primary.AspectLatitude); }, "0"},
      {"Lineargrafik", "PlotVerzeichnis", "/gibt/es/nicht", [](const TMainSettings& s) { return Str(s.TimeGraph.PlotFolder.find("/texte/") != std::string::npos); }, "1"},
  };
  // Stands in for the formula checker: a result other than 0 marks a formula as faulty. An opening
  // bracket is enough here, so "So + (" is rejected and the start falls back to "0Wid". It must be
  // set before the loop, because the check happens while reading.
  Services.CheckFormula = [](const std::string& f) { return f.find('(') != std::string::npos ? 1 : 0; };
  int n = 0;
  for (const Case& c : cases) {
    // A file of its own for each case keeps a single key in play. The same key occurs in several
    // cases, so a shared file would mix their values.
    std::string name = "fix" + std::to_string(n++) + ".ini";
    WriteFile(name, std::string("[") + c.section + "]\n" + c.key + "=" + c.stored + "\n");
    EXPECT_EQ(c.get(Read(name)), c.expected) << c.section << "/" << c.key << "=" << c.stored;
  }
}

TEST_F(SettingsBlocks, DirectionSenseOfTheEventsSectionWinsAndIsWrittenToBoth)
{
  // The two sections disagree on purpose: 1 in the list section, 0 in the events section. The
  // result 0 shows which one counts, although the value is held in FileList.
  WriteFile("d.ini", "[Horoskop-Liste]\nDirektionsRichtung=1\n[Auslösungen]\nDirektionsRichtung=0\n");
  TMainSettings s = Read("d.ini");
  EXPECT_EQ(s.FileList.DirectionSense, 0);
  // Changing the value before writing makes both entries differ from what the events section held,
  // so neither can pass by being left over from the input.
  s.FileList.DirectionSense = 1;
  Write(s, "d2.ini");
  EXPECT_EQ(Value("d2.ini", "Horoskop-Liste", "DirektionsRichtung"), "1");
  EXPECT_EQ(Value("d2.ini", "Auslösungen", "DirektionsRichtung"), "1");
}

TEST_F(SettingsBlocks, LastFileIsForgottenWithoutTheReopenOption)
{
  WriteFile("w.ini", "[Fenster]\nAutoDateiÖffnen=0\nLetzteDatei=/a/B.DAT\n");
  TMainSettings s = Read("w.ini");
  // Set after reading, so an empty entry in the output can only come from the writing side. The
  // key itself is still written, with an empty value.
  s.Windows.LastFile = "/c/D.DAT";
  Write(s, "w2.ini");
  EXPECT_EQ(Value("w2.ini", "Fenster", "LetzteDatei"), "");
}

TEST_F(SettingsBlocks, NotesJournalIsAskedForOnlyWhenWantedAndMissing)
{
  int asked = 0;
  // Counts the questions and supplies an answer. The lambda refers to the local counter, so it
  // must not be called once the test body has ended.
  Services.AskNotesJournalFile = [&] {
    ++asked;
    return Home.File("journal.txt");
  };
  // Three cases follow. Wanted but unusable: the question is asked and its answer is taken. Not
  // wanted and unusable: no question, and the name is emptied. Wanted, with a file that does not
  // exist yet in a folder that does: the name is kept without a question.
  WriteFile("n1.ini", "[Notizen]\nHatNotizProtokoll=1\nNotizProtokoll=/gibt/es/nicht/j.txt\n");
  TMainSettings s = Read("n1.ini");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(s.Notes.JournalFile, Home.File("journal.txt"));
  WriteFile("n2.ini", "[Notizen]\nHatNotizProtokoll=0\nNotizProtokoll=/gibt/es/nicht/j.txt\n");
  s = Read("n2.ini");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(s.Notes.JournalFile, "");  // neither exists nor can be created
  WriteFile("n3.ini", "[Notizen]\nHatNotizProtokoll=1\nNotizProtokoll=" + Home.File("j.txt") + "\n");
  s = Read("n3.ini");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(s.Notes.JournalFile, Home.File("j.txt"));
}

TEST_F(SettingsBlocks, NotesHeaderKeepsAtMostElevenLines)
{
  std::string text = "[Notizen]\n";
  // Writes fourteen lines, L0 to L13, so three are beyond the limit. The lines kept are the first
  // ones, which is why the last of them is L10.
  for (int i = 0; i <= 13; ++i) text += "Zeile" + std::to_string(i) + "=L" + std::to_string(i) + "\n";
  WriteFile("h.ini", text);
  TMainSettings s = Read("h.ini");
  // ASSERT stops the test here, because the next line indexes entry 10 and a shorter list would be
  // read past its end.
  ASSERT_EQ(s.Notes.HeaderLines.size(), 11u);
  EXPECT_EQ(s.Notes.HeaderLines[10], "L10");
}

TEST_F(SettingsBlocks, TimeGraphStoresOnlyOwnPlanetLinesAndKeepsThemInMemory)
{
  TTimeGraphListHooks& h = Services.TimeGraph;
  int built = 0;
  // Simple replacements for the real list hooks: a line containing ",,," counts as a default line
  // and is removed, and the builder only counts its calls. A single read is expected to call the
  // builder twice.
  h.DeleteDefaultLines = [](std::vector<std::string>& l) {
    l.erase(std::remove_if(l.begin(), l.end(), [](const std::string& x) { return x.find(",,,") != std::string::npos; }), l.end());
  };
  h.BuildFromPointTable = [&](std::vector<std::string>&) { ++built; };
  h.DeleteEmptyLines = [](std::vector<std::string>& l) {
    l.erase(std::remove_if(l.begin(), l.end(), [](const std::string& x) { return x.empty(); }), l.end());
  };
  WriteFile("t.ini", "[Lineargrafik]\nLinie0=a\nLinie1=\nLinie2=b\n");
  TMainSettings s = Read("t.ini");
  EXPECT_EQ(built, 2);
  EXPECT_EQ(Join(s.TimeGraph.FormulaLines), "a|b|");
  Write(s, "t2.ini");
  // Writing filters the lines for the file only. Laufende1 is absent on disk, yet the four running
  // lines must still be in memory, or a save would empty the list the user is working with.
  EXPECT_EQ(s.TimeGraph.RunningLines.size(), 4u);
  EXPECT_EQ(Value("t2.ini", "Lineargrafik", "Laufende0"), "1,<Pl{So}>,Sonne,2,0,255");
  EXPECT_EQ(Value("t2.ini", "Lineargrafik", "Laufende1"), "<missing>");
  EXPECT_EQ(Value("t2.ini", "Lineargrafik", "Radix1"), "1,<Pl{Mo}>,Mond,2,0,16711680");
}

// Collects the calls in one string, so a comparison covers the number of items, their order, their
// positions and both texts at once.
class RecordingMenu : public TTextsMenuHost {
public:
  void InsertTextItem(int position, const std::string& caption, const std::string& hint) override
  {
    Items += std::to_string(position) + ":" + caption + "=" + hint + "|";
  }
  std::string Items;
};

TEST_F(SettingsBlocks, TextsMenuGetsAnItemOnlyForExistingNormalisedFiles)
{
  // The files have to be there before the read, since the menu is filled during it. They carry the
  // normalised names: "deu tung.txt" loses its space and is put in capitals before the lookup.
  std::ofstream(Services.TextFolder + "DEUTUNG.TXT") << "x";
  std::ofstream(Services.TextFolder + "KARMA.TXT") << "x";
  WriteFile("m.ini",
            "[Texte]\nRadix-Deutung=deu tung.txt\nFehlt=fehlt.txt\nKarma=Karma.TXT\n");
  RecordingMenu menu;
  Services.TextsMenu = &menu;
  TMainSettings s = Read("m.ini");
  // The entry without a file uses up no position: the first item gets 2 and the next gets 3, with
  // no gap for "Fehlt".
  EXPECT_EQ(menu.Items, "2:Radix-Deutung=DEUTUNG.TXT|3:Karma=KARMA.TXT|");
  menu.Items.clear();
  // The menu host is still set during this write, so the empty log shows that items are added on
  // reading only. Writing to the same file also shows that its entries survive as they were spelt.
  Write(s, "m.ini");
  EXPECT_EQ(menu.Items, "");
  EXPECT_EQ(Value("m.ini", "Texte", "Fehlt"), "fehlt.txt");  // never written over
}

TEST_F(SettingsBlocks, ReadOnlyIniIsNeverWritten)
{
  WriteFile("ro.ini", "[Uhrparameter]\nWartezeit=30\n");
  ASSERT_EQ(chmod(Home.File("ro.ini").c_str(), 0444), 0);
  TMainSettings s = Read("ro.ini");
  s.Clock.WaitSeconds = 99;
  {
    // The steps are spelt out because Write expects UpdateFile to succeed. WriteWasBlocked has to
    // be asked while the ini object still exists, and the file is compared only after that object
    // is gone, so a late write from its destructor would be noticed too.
    TMyIniFile ini(Home.File("ro.ini"), kIniWrite);
    ExchangeMainSettings(ini, kIniWrite, s, Services);
    EXPECT_TRUE(ini.WriteWasBlocked());
  }
  EXPECT_EQ(ReadBytes(Home.File("ro.ini")), "[Uhrparameter]\nWartezeit=30\n");
  // A blocked write must not undo the change in memory: 99 stays in use although the file still
  // says 30.
  EXPECT_EQ(s.Clock.WaitSeconds, 99);
}

}  // namespace
