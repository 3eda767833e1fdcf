/*
 * Checks how planet table, colours, element weights and display settings are read from, written to
 * and reset in INI files. Most tests prepare files with WriteFile, run Exchange in one mode, and
 * then look at the fixture's structures or at the stored text through Value. GoogleTest builds a
 * new fixture for each test, but within a test the structures keep their content from one Exchange
 * to the next, so several tests clear them on purpose. The last two tests need no files and cover
 * the layout index and the colour conversion.
 */
#include "core/display_settings.h"

#include "core/codepage.h"
#include "core/color_value.h"
#include "temp_home.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class DisplaySettings : public ::testing::Test {
protected:
  // Test texts are UTF-8 here but stored as Windows-1252. The temporary stream closes at the end
  // of the statement, so the file is complete before Exchange opens it.
  void WriteFile(const std::string& name, const std::string& text)
  {
    std::ofstream(Home.File(name), std::ios::binary) << Utf8ToWin1252(text);
  }
  // Exchanges both routines in one mode on GRAFIK.INI and the main INI.
  void Exchange(uint8_t mode, const std::string& grafik = "GRAFIK.INI",
                const std::string& main = "main.ini")
  {
    // Both files are local to this call and are closed before Value opens one of them again.
    TMyIniFile g(Home.File(grafik), mode), m(Home.File(main), mode);
    ExchangePlanetColours(g, m, mode, true, Table, Colours, Weights);
    ExchangeDisplaySettings(g, mode, Table, Colours, Display, Hooks);
  }
  // Reads the raw text with a separate INI object; the marker tells an absent key from one with an
  // empty value.
  std::string Value(const std::string& file, const std::string& section, const std::string& key)
  {
    TIniFile ini(Home.File(file));
    return ini.ReadString(section, key, "<missing>");
  }

  TempHome Home;
  TPlanetTable Table;
  TPlanetColours Colours;
  TElementWeights Weights;
  TDisplaySettings Display;
  TDisplayHooks Hooks;
};

TEST_F(DisplaySettings, FreshFilesGiveTheDefaults)
{
  int layout = 0;
  int ayanamsaCalls = 0;
  Hooks.SetCurrentLayout = [&](int l) { layout = l; };
  // Adds one only when the hook is called in read mode, so the count of 1 below proves both the
  // call and its mode.
  Hooks.ExchangeAyanamsas = [&](uint8_t mode) { ayanamsaCalls += mode == kIniRead; };
  // Clears the codes first, so that matching the default table proves that reading filled them in.
  Table.Codes.fill(0);
  Exchange(kIniRead);
  EXPECT_EQ(Table.Codes, kDefaultPlanetTable);
  // Stored colours keep red in the lowest byte and blue in the third, so 0x0000FF is red and
  // 0xFF0000 is blue.
  EXPECT_EQ(Colours.Points[1], 0x0000FF);  // Sun red
  EXPECT_EQ(Colours.Points[2], 0xFF0000);  // Moon blue
  for (int p : {0, 3, 10, 13, 39}) EXPECT_EQ(Colours.Points[p], 0) << p;
  EXPECT_EQ(Colours.Slots[41], 0xC0C0C0);
  EXPECT_EQ(Colours.Slots[51], 0x00FFFF);
  EXPECT_EQ(Colours.Slots[0], 0x0000FF);   // Aries red
  EXPECT_EQ(Colours.Slots[1], 0x008000);   // Taurus green
  EXPECT_EQ(Colours.Slots[11], 0xFF0000);  // Pisces blue
  // Slots 24 to 39 hold the sixteen custom colours, which are white until the user sets them.
  for (int i = 24; i < 40; ++i) EXPECT_EQ(Colours.Slots[i], kColourWhite);
  // Built-in weights when "Elemente" is missing.
  EXPECT_EQ(Weights.Pairs[1][0], 21);
  EXPECT_EQ(Weights.Pairs[11][0], 4);
  EXPECT_EQ(Weights.Pairs[12][0], 0);
  EXPECT_EQ(Weights.Pairs[12][1], 16);
  EXPECT_EQ(Weights.Pairs[13][1], 8);
  EXPECT_EQ(Weights.Pairs[14][1], 0);
  EXPECT_EQ(Weights.RulerOfAc[0], 7);
  EXPECT_EQ(Weights.SharePluto, (std::array<int32_t, 4>{60, 60, 40, 40}));
  EXPECT_EQ(Display.Formulas[0], "So/Mo");
  EXPECT_EQ(Display.Formulas[20], "Ju/Sa");
  EXPECT_EQ(Display.PlanetSets[1].Kind, 10);
  EXPECT_EQ(Display.PlanetSets[1].MultiDegree, "AC");
  EXPECT_EQ(Display.LayoutW, (std::array<int32_t, 10>{-1, -1, 0, -1, -1, 0, -1, -1, 0, 0}));
  EXPECT_EQ(Display.LayoutB[9], 7);
  EXPECT_EQ(Display.SymbolSize[4], 5);
  EXPECT_EQ(Display.HarmonicDivisor, 1);
  EXPECT_EQ(Display.EventUnit, 4);
  EXPECT_EQ(Display.CorrectionUnit, 6);
  EXPECT_EQ(Display.RulerSystem, 0);
  EXPECT_EQ(Display.RhythmNumber, 7);
  EXPECT_EQ(Display.Method, 2);
  EXPECT_EQ(layout, 1);
  EXPECT_EQ(ayanamsaCalls, 1);
  // The list is indexed by position in the planet table, not by code, so code 19 has to be looked
  // up first.
  EXPECT_EQ(Display.Chart1Points[Table.PositionOf(19)], 1);  // Chiron
  EXPECT_EQ(Display.Chart1Points[12], 0);                   // AC only in the second chart
  EXPECT_EQ(Display.Chart2Points[12], 1);
  EXPECT_TRUE(Display.StandardAspectLines);
}

TEST_F(DisplaySettings, ResetMatchesReadingFreshFiles)
{
  Exchange(kIniRead, "a.ini", "am.ini");
  TPlanetColours c = Colours;
  TElementWeights w = Weights;
  TDisplaySettings d = Display;
  // Emptied so that the comparison cannot succeed on values left from the first read. The second
  // exchange also uses file names of its own.
  Colours = {};
  Weights = {};
  Display = {};
  Exchange(kIniDefaults, "b.ini", "bm.ini");
  EXPECT_EQ(Colours.Points, c.Points);
  EXPECT_EQ(Colours.Slots, c.Slots);
  EXPECT_EQ(Weights.Pairs, w.Pairs);
  EXPECT_EQ(Weights.ShareNeptune, w.ShareNeptune);
  EXPECT_EQ(Display.Formulas, d.Formulas);
  EXPECT_EQ(Display.SymbolSize, d.SymbolSize);
  EXPECT_EQ(Display.RhythmNumber, d.RhythmNumber);
  EXPECT_EQ(Display.Chart2Points, d.Chart2Points);
}

TEST_F(DisplaySettings, PlanetTableKeepsEachCodeOnce)
{
  struct Case {
    std::string file;
    int position;
    PointCode expected;
  };
  // Each case checks one position, and the loop then checks the whole table for duplicates. Code
  // 25 in the last case belongs to no default position, so no other place has to give it up.
  const std::vector<Case> cases = {
      // Chiron at 20 as well as at its default 17: 20 takes the default code left over.
      {"[Planeten]\nFaktor20=Chiron\n", 20, 22},
      {"[Planeten]\nFaktor20=Chiron\n", 17, 19},
      // Chiron moved to 14: its default place 17 takes Ketu, the code set free.
      {"[Planeten]\nFaktor14=Chiron\n", 14, 19},
      {"[Planeten]\nFaktor14=Chiron\n", 17, 14},
      // An unknown name keeps the position's default code.
      {"[Planeten]\nFaktor30=Nibiru\n", 30, 29},
      // A point that is no default of the table.
      {"[Planeten]\nFaktor39=" + PlanetName(25) + "\n", 39, 25},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "g" + std::to_string(n++) + ".ini";
    WriteFile(name, c.file);
    // Starts every case from a new table, as codes moved by the previous case would otherwise
    // carry over.
    Table = TPlanetTable{};
    Exchange(kIniRead, name);
    EXPECT_EQ(Table.Codes[c.position], c.expected) << c.file << " position " << c.position;
    // Sorting a copy puts equal codes side by side, so adjacent_find reveals a duplicate wherever
    // it stood in the table.
    std::vector<PointCode> sorted(Table.Codes.begin(), Table.Codes.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << c.file;
  }
}

TEST_F(DisplaySettings, ValuesAreRepairedOnReading)
{
  // Values that cannot be used fall back to defaults: rhythm 0.05 becomes 7, divisor 0 becomes 1,
  // layout 15 becomes 1 and method 7 becomes 2. The degree divisor 9 is acceptable and stays.
  WriteFile("GRAFIK.INI",
            "[Funktionen]\nRhythmusZahl=0.05\nTeilerG=0\nHerrschersystem=traditionell\n"
            "[Optionen]\nDarstellung=15\nMethode=7\nXXGradTeiler=9\n"
            "[Farben]\nLingrf-Xor-Sonne=255\nSo=255\nlingrf-xor-mond=$FF\n");
  Exchange(kIniRead);
  EXPECT_EQ(Display.RhythmNumber, 7);
  EXPECT_EQ(Display.HarmonicDivisorStart, 1);
  EXPECT_EQ(Display.HarmonicDivisor, 1);
  EXPECT_EQ(Display.RulerSystem, 1);
  EXPECT_EQ(Display.Layout, 1);
  EXPECT_EQ(Display.Method, 2);
  EXPECT_EQ(Display.DegreeDivisor, 9);
  // Keys are picked by their "Lingrf-Xor-" prefix in any case, which excludes "So". The rest of
  // the key is put in capitals and the value is kept as text, "$FF" included.
  EXPECT_EQ(Display.XorColours, (std::vector<std::string>{"SONNE=255", "MOND=$FF"}));
  WriteFile("GRAFIK.INI", "[Funktionen]\nHerrschersystem=keins\nTeilerG=3\n[Optionen]\nHarmonic=5\n");
  Exchange(kIniRead);
  // The first read left 1 here, so 0 shows that an unknown name resets the value rather than
  // leaving the old one.
  EXPECT_EQ(Display.RulerSystem, 0);
  EXPECT_EQ(Display.HarmonicDivisorStart, 3);
  EXPECT_EQ(Display.HarmonicDivisor, 5);
}

TEST_F(DisplaySettings, ExistingElementsSectionKeepsMissingPairsAtZero)
{
  // Once the section exists, a pair it lacks means 0,0 and not the built-in weight, as the Moon
  // shows. The share list works differently: the two numbers given replace the first two, and 70
  // and 20 remain for the others.
  WriteFile("main.ini", "[Elemente]\nZeigePunkteInTkz=0\nSonne=5,6\nAnteilUr=30%,80%\n");
  Exchange(kIniRead);
  EXPECT_FALSE(Weights.PointsInSigns);
  EXPECT_EQ(Weights.Pairs[1], (std::array<int32_t, 2>{5, 6}));
  EXPECT_EQ(Weights.Pairs[2], (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(Weights.ShareUranus, (std::array<int32_t, 4>{30, 80, 70, 20}));
}

TEST_F(DisplaySettings, WrittenSettingsReadBack)
{
  // Fills every structure with defaults first, so the later write stores complete settings in
  // which only the values below differ.
  Exchange(kIniRead);
  Table.Codes[20] = 25;
  Colours.Points[5] = 0x123456;
  Colours.Slots[45] = 0x00FF00;
  Weights.Pairs[3] = {1, 2};
  // A pair of zeros is not written at all, yet it reads back as zeros because the section exists
  // by then.
  Weights.Pairs[4] = {0, 0};
  Display.Formulas[3] = "AC/MC";
  Display.SymbolSize[2] = 6.5;
  Display.RulerSystem = 1;
  Display.DegreeDivisor = 12;
  Display.HarmonicDivisor = 7;
  Display.Chart1Points.assign(40, 0);
  Display.Chart1Points[20] = 1;
  Exchange(kIniWrite);
  EXPECT_EQ(Value("main.ini", "Elemente", PlanetName(4)), "<missing>");  // 0,0 is left out
  EXPECT_EQ(Value("GRAFIK.INI", "Funktionen", "TeilerA"), "12");
  // The degree divisor is stored under two keys, and both must carry the same number.
  EXPECT_EQ(Value("GRAFIK.INI", "Optionen", "XXGradTeiler"), "12");
  EXPECT_EQ(Value("GRAFIK.INI", "Funktionen", "Herrschersystem"), "traditionell");
  // Chosen points are stored by short name. Position 20 was given code 25 above, so the name of 25
  // appears and not that of the position's default.
  EXPECT_EQ(Value("GRAFIK.INI", "PlanetenAnzeige", "Horoskop1"), PlanetShort(25));
  TPlanetTable table = Table;
  TPlanetColours colours = Colours;
  TElementWeights weights = Weights;
  TDisplaySettings display = Display;
  // Emptied after copying, so equality below can only come from the values read back.
  Table = {};
  Colours = {};
  Weights = {};
  Display = {};
  Exchange(kIniRead);
  EXPECT_EQ(Table.Codes, table.Codes);
  EXPECT_EQ(Colours.Points, colours.Points);
  EXPECT_EQ(Colours.Slots, colours.Slots);
  EXPECT_EQ(Weights.Pairs, weights.Pairs);
  EXPECT_EQ(Display.Formulas, display.Formulas);
  EXPECT_EQ(Display.SymbolSize, display.SymbolSize);
  EXPECT_EQ(Display.RulerSystem, 1);
  EXPECT_EQ(Display.DegreeDivisor, 12);
  EXPECT_EQ(Display.HarmonicDivisor, 7);
  EXPECT_EQ(Display.Chart1Points, display.Chart1Points);
}

TEST_F(DisplaySettings, CustomColoursAreWrittenWithoutRepeatsOrGaps)
{
  Exchange(kIniRead);
  // Gives the sixteen custom slots distinct values, so each stored number reveals the slot it came
  // from.
  for (int i = 0; i < 16; ++i) Colours.Slots[24 + i] = 0x10 + i;
  Colours.Slots[24 + 9] = 0x10 + 2;      // a repeat
  Colours.Slots[24 + 4] = kColourWhite;  // a gap
  Exchange(kIniWrite);
  std::vector<std::string> stored;
  for (int i = 0; i < 16; ++i)
    stored.push_back(Value("GRAFIK.INI", "Farben", "Benutzerdefiniert" + std::to_string(i)));
  EXPECT_EQ(stored[3], std::to_string(0x10 + 3));
  // Dropping slots 4 and 9 leaves fourteen colours that move up: the fifth place gets slot 5, the
  // fourteenth gets slot 15, and the last two are filled with white.
  EXPECT_EQ(stored[4], std::to_string(0x10 + 5));
  EXPECT_EQ(stored[13], std::to_string(0x10 + 15));
  EXPECT_EQ(stored[14], std::to_string(kColourWhite));
  EXPECT_EQ(stored[15], std::to_string(kColourWhite));
}

TEST(LayoutSettingsIndex, MapsLayoutNumbers)
{
  // The results run from 0 to 9, matching the ten entries of lists such as LayoutW. Numbers 0, 5,
  // 12, 13 and 15 share index 0 with layout 1, and 14 shares index 7 with 8.
  const int expected[16] = {0, 0, 1, 2, 5, 0, 4, 6, 7, 3, 8, 9, 0, 0, 7, 0};
  for (int layout = 0; layout < 16; ++layout)
    EXPECT_EQ(GetLayoutSettingsIndex(layout), expected[layout]) << layout;
}

TEST(ColourValue, ConvertsBetweenStoredValuesAndColours)
{
  struct Case {
    int32_t value;
    QColor colour;
  };
  // The last entry shows the byte order best: 0x123456 splits into blue 0x12, green 0x34 and red
  // 0x56.
  const std::vector<Case> cases = {{0x0000FF, Qt::red},
                                   {0xFF0000, Qt::blue},
                                   {0x008000, QColor(0, 128, 0)},
                                   {0x00C0C0C0, QColor(192, 192, 192)},
                                   {0x00123456, QColor(0x56, 0x34, 0x12)}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColorValueToQColor(c.value), c.colour) << c.value;
    EXPECT_EQ(QColorToColorValue(c.colour), c.value) << c.value;
  }
  // A palette mark in the high byte is not part of the colour.
  EXPECT_EQ(ColorValueToQColor(0x020000FF), QColor(Qt::red));
  EXPECT_EQ(MakeColorValue(1, 2, 3), 0x030201);
  // System colours come from the application palette.
  const QPalette pal = QGuiApplication::palette();
  // Negative values select a system colour rather than holding one, so the expected colour is
  // taken from the palette at run time.
  EXPECT_EQ(ColorValueToQColor(-8), pal.color(QPalette::Active, QPalette::Text));
  EXPECT_EQ(ColorValueToQColor(-15), pal.color(QPalette::Active, QPalette::Button));
  // The smallest integer has no positive counterpart, so a lookup that simply negated the value
  // would overflow. It must still give a valid colour.
  EXPECT_TRUE(ColorValueToQColor(INT32_MIN).isValid());
}

}  // namespace
