// Numbers in the settings files that no part of the program can use (too
// large for its integers, not a number, beyond what its dialogs accept) fall
// back to the key's default when the settings are loaded; numbers within the
// range stay as they are.
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "temp_home.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Selects which of the two ini files Load writes a row's text to.
enum TFile { kMain, kGrafik };

// One key with its limits, used by three tests: hostile texts and Extra must give Default, Kept
// must give KeptValue. Section and Key together have to be unique within a file, because the rows
// of one load share it and a repeated key would overwrite the earlier text.
struct TBound {
  TFile File;
  const char* Section;
  const char* Key;
  // Returns double for integer fields as well, so one comparison fits them all. The getter reads
  // the settings after loading and therefore sees the value in use, not the text from the file.
  std::function<double(const CParameter&)> Read;
  double Default;            // the key's default, or what the key's own rule makes of a bad value
  const char* Kept;          // a value in range, read as it stands
  double KeptValue;
  // Has an empty list as its default, so rows can leave it out. Such a row is still covered by the
  // texts in kHostile.
  std::vector<const char*> Extra = {};  // further values out of range for this key only
};

// Both shortcuts dereference the display state without a check. Load asserts that it exists before
// it hands the settings to a test, so getters should run only inside that callback. The references
// belong to the settings object and end with it.
const TDisplaySettings& D(const CParameter& p) { return DisplayStateOf(p)->Display; }
const TElementWeights& W(const CParameter& p) { return DisplayStateOf(p)->Weights; }

// Defaults as the settings tables give them.
const std::vector<TBound>& Bounds()
{
  // The vector is static because the tests use the addresses of its rows as map keys, so it must
  // be neither copied nor changed after it is built. Kept and Extra often sit on both sides of a
  // limit: for HausSystem2 24 is kept and 25 is not. In a pair only the bad part is replaced:
  // "2001,3" gives the first weight of Sonne its default 21, and "4,-1" gives the second weight of
  // Mond its default 16.
  static const std::vector<TBound> rows = {
      // GRAFIK.INI
      {kGrafik, "Planetensätze", "Satz1.HorTyp", [](auto& p) { return D(p).PlanetSets[0].Kind; }, 10, "14", 14},
      {kGrafik, "Planetensätze", "Satz2.KeyGradDir", [](auto& p) { return D(p).PlanetSets[1].DegreeKey; }, 1,
       "0.9856", 0.9856, {"361", "-400"}},
      {kGrafik, "Planetensätze", "Satz1.Richtung", [](auto& p) { return D(p).PlanetSets[0].Direction; }, 1, "-1",
       -1, {"2", "-5"}},
      {kGrafik, "Darstellung", "w0-0", [](auto& p) { return D(p).LayoutW[0]; }, -1, "90", 90, {"361", "-11"}},
      {kGrafik, "Darstellung", "w0-2", [](auto& p) { return D(p).LayoutW[2]; }, 0, "-10", -10, {"30000"}},
      {kGrafik, "Darstellung", "PlanSize-0", [](auto& p) { return D(p).SymbolSize[0]; }, 5, "7.5", 7.5,
       {"0", "0.5", "9", "-5"}},
      {kGrafik, "Darstellung", "PlanSize-9", [](auto& p) { return D(p).SymbolSize[9]; }, 5, "1", 1, {"8.01"}},
      {kGrafik, "Funktionen", "TeilerG", [](auto& p) { return D(p).HarmonicDivisorStart; }, 1, "7", 7,
       {"0", "-3", "361"}},
      {kGrafik, "Funktionen", "HausSystem2", [](auto& p) { return D(p).HouseSystem2; }, 0, "24", 24, {"25"}},
      {kGrafik, "Funktionen", "StartHaus-Drehung", [](auto& p) { return D(p).StartHouseRotation; }, 1, "12", 12,
       {"0", "13"}},
      {kGrafik, "Funktionen", "SchrittEreignis", [](auto& p) { return D(p).EventStep; }, 1, "2.5", 2.5,
       {"0", "-1", "100000"}},
      {kGrafik, "Funktionen", "SchrittKorrektur", [](auto& p) { return D(p).CorrectionStep; }, 4, "0.5", 0.5,
       {"0.01", "1e6"}},
      {kGrafik, "Funktionen", "RhythmusZahl", [](auto& p) { return D(p).RhythmNumber; }, 7, "84", 84,
       {"0.05", "-7", "10001"}},
      {kGrafik, "Funktionen", "vorzRhythmus", [](auto& p) { return D(p).RhythmSign; }, 1, "-1", -1, {"100"}},
      {kGrafik, "Optionen", "XXGradTeiler", [](auto& p) { return D(p).DegreeDivisor; }, 1, "12", 12,
       {"0", "-4", "361"}},
      {kGrafik, "Optionen", "Harmonic", [](auto& p) { return D(p).HarmonicDivisor; }, 1, "5", 5,
       {"0", "-1", "0.5", "361"}},
      {kGrafik, "Optionen", "Rhythmus-Startzyklus", [](auto& p) { return D(p).RhythmStartCycle; }, 0, "-3", -3,
       {"101", "-32768"}},
      {kGrafik, "Optionen", "Rhythmus-Startdatum", [](auto& p) { return D(p).RhythmStartDate; }, 0, "2451545",
       2451545, {"1e12", "-1e9"}},
      {kGrafik, "Optionen", "Rhythmusanzeige", [](auto& p) { return D(p).RhythmDisplay; }, 0, "2", 2, {"3", "-1"}},
      // Main INI
      {kMain, "Uhrparameter", "ZonenZeit", [](auto& p) { return p.Main.Clock.ZoneOffset; }, -2, "5.5", 5.5,
       {"25", "-24.5"}},
      {kMain, "Fenster", "DateiPosition", [](auto& p) { return p.Main.Windows.LastFilePosition; }, 0, "7", 7,
       {"-1"}},
      {kMain, "Fenster", "FileMenuMax", [](auto& p) { return p.Main.Windows.RecentFilesMax; }, 4, "9", 9,
       {"0", "-2", "256"}},
      {kMain, "Fonts", "Größe0", [](auto& p) { return p.Main.Fonts.Sizes[0]; }, 12, "14", 14, {"0", "-12", "201"}},
      {kMain, "Fonts", "Größe1", [](auto& p) { return p.Main.Fonts.Sizes[1]; }, 10, "9", 9, {"32767"}},
      {kMain, "Fonts", "Größe2", [](auto& p) { return p.Main.Fonts.Sizes[2]; }, 8, "72", 72, {"0"}},
      {kMain, "Fonts", "FixMinGroesse", [](auto& p) { return p.Main.Fonts.FixedStarMinMagnitude; }, 0, "-1.5",
       -1.5, {"31"}},
      {kMain, "Fonts", "FixMaxBreite", [](auto& p) { return p.Main.Fonts.FixedStarMaxLatitude; }, 90, "5", 5,
       {"-1", "91"}},
      // Its rule makes the default 0 a 1.
      {kMain, "Eingabe-Maske", "GradDir-Schlüssel", [](auto& p) { return p.Main.Entry.DegreeDirectionKey; }, 1,
       "-0.5", -0.5, {"361"}},
      {kMain, "Kartografie", "LMin", [](auto& p) { return p.Main.Cartography.LongitudeMin; }, -180, "-10", -10,
       {"-181"}},
      {kMain, "Kartografie", "LMax", [](auto& p) { return p.Main.Cartography.LongitudeMax; }, 180, "40", 40,
       {"181"}},
      {kMain, "Kartografie", "BMin", [](auto& p) { return p.Main.Cartography.LatitudeMin; }, -90, "30", 30,
       {"-91"}},
      {kMain, "Kartografie", "BMax", [](auto& p) { return p.Main.Cartography.LatitudeMax; }, 90, "60", 60, {"91"}},
      {kMain, "Kartografie", "OrtsRadius", [](auto& p) { return p.Main.Cartography.PlaceRadius; }, 20, "150", 150,
       {"-1", "10001"}},
      {kMain, "Kartografie", "OrtsAbstand", [](auto& p) { return p.Main.Cartography.PlaceDistance; }, 20, "5", 5,
       {"-5"}},
      {kMain, "Kartografie", "OrtsGroesse", [](auto& p) { return p.Main.Cartography.PlaceSize; }, 1000000, "5000",
       5000, {"-1"}},
      {kMain, "Kartografie", "Projektion", [](auto& p) { return p.Main.Cartography.Projection; }, 1, "0", 0,
       {"2"}},
      {kMain, "Horoskop-Liste", "SortTeiler", [](auto& p) { return p.Main.FileList.SortDivisor; }, 1, "12", 12,
       {"361", "-1000"}},
      {kMain, "Horoskop-Liste", "AAF-LPOS-Länge", [](auto& p) { return p.Main.FileList.AafPlaceLength; }, 20, "10",
       10, {"0", "41"}},
      {kMain, "Traditional", "Triplicität", [](auto& p) { return p.Main.Tradition.Triplicity; }, 0, "2", 2, {"3"}},
      {kMain, "Traditional", "Terms", [](auto& p) { return p.Main.Tradition.Terms; }, 0, "1", 1, {"2"}},
      {kMain, "Auslösungen", "Transit-Tage-Vorher", [](auto& p) { return p.Main.Events.TransitDaysBefore; }, 5,
       "-30", -30, {"365251"}},
      {kMain, "Auslösungen", "Transit-Tage-Nachher", [](auto& p) { return p.Main.Events.TransitDaysAfter; }, 180,
       "3650", 3650, {"-365251"}},
      {kMain, "Auslösungen", "Transitorbis", [](auto& p) { return p.Main.Events.TransitOrb; }, 1, "2.5", 2.5,
       {"-1", "181"}},
      {kMain, "Auslösungen", "Direktion-Tage-Vorher", [](auto& p) { return p.Main.Events.DirectionDaysBefore; }, 5,
       "100", 100},
      {kMain, "Auslösungen", "Direktion-Tage-Nachher", [](auto& p) { return p.Main.Events.DirectionDaysAfter; },
       180, "36525", 36525},
      {kMain, "Auslösungen", "Rhythmus-Tage-Vorher", [](auto& p) { return p.Main.Events.RhythmDaysBefore; }, 5,
       "0", 0},
      {kMain, "Auslösungen", "Rhythmus-Tage-Nachher", [](auto& p) { return p.Main.Events.RhythmDaysAfter; }, 180,
       "365250", 365250},
      // Read again in "Auslösungen", where the value in use comes from.
      {kMain, "Auslösungen", "DirektionsRichtung", [](auto& p) { return p.Main.FileList.DirectionSense; }, 0, "2",
       2, {"3"}},
      {kMain, "Lineargrafik", "Tage-Vorher", [](auto& p) { return p.Main.TimeGraph.DaysBefore; }, 5, "365", 365},
      {kMain, "Lineargrafik", "Tage-Nachher", [](auto& p) { return p.Main.TimeGraph.DaysAfter; }, 180, "730", 730},
      {kMain, "Lineargrafik", "Richtung", [](auto& p) { return p.Main.TimeGraph.Direction; }, 0, "1", 1, {"2"}},
      {kMain, "Lineargrafik", "Teiler", [](auto& p) { return p.Main.TimeGraph.Divisor; }, 1, "-4", -4,
       {"361", "-361"}},
      {kMain, "Lineargrafik", "Wiederholung", [](auto& p) { return p.Main.TimeGraph.Repetition; }, 0, "45", 45,
       {"-1", "361"}},
      {kMain, "Kalenderliste", "Tage-Vorher", [](auto& p) { return p.Main.Calendar.DaysBefore; }, 5, "10", 10},
      {kMain, "Kalenderliste", "Tage-Nachher", [](auto& p) { return p.Main.Calendar.DaysAfter; }, 180, "400", 400},
      {kMain, "Progressionsliste", "Tage-Vorher", [](auto& p) { return p.Main.Progressions.DaysBefore; }, 5, "1",
       1},
      {kMain, "Progressionsliste", "Tage-Nachher", [](auto& p) { return p.Main.Progressions.DaysAfter; }, 180, "2",
       2},
      {kMain, "Primärliste", "Tage-Vorher", [](auto& p) { return p.Main.Primary.DaysBefore; }, 0, "3", 3},
      {kMain, "Primärliste", "Tage-Nachher", [](auto& p) { return p.Main.Primary.DaysAfter; }, 3650, "4", 4},
      {kMain, "Dasa-Liste", "Tage-Vorher", [](auto& p) { return p.Main.Dasa.DaysBefore; }, 5, "6", 6},
      {kMain, "Dasa-Liste", "Tage-Nachher", [](auto& p) { return p.Main.Dasa.DaysAfter; }, 180, "7", 7},
      {kMain, "Achsen-Kontakte", "Datum", [](auto& p) { return p.Main.AxisContacts.Date; }, 0, "-7", -7},
      {kMain, "Achsen-Kontakte", "Start-Zeit", [](auto& p) { return p.Main.AxisContacts.StartHour; }, 0, "6", 6,
       {"-1", "25"}},
      {kMain, "Achsen-Kontakte", "Stop-Zeit", [](auto& p) { return p.Main.AxisContacts.StopHour; }, 24, "18", 18,
       {"24.5"}},
      // The rules of these two make 0 their default.
      {kMain, "Halbsummen", "Achsen", [](auto& p) { return p.Main.Midpoints.AxisOrb; }, 4, "16", 16,
       {"0", "-8", "361"}},
      {kMain, "Halbsummen", "Orbis", [](auto& p) { return p.Main.Midpoints.Orb; }, 0.5, "1.5", 1.5,
       {"0", "-1", "31"}},
      {kMain, "Seiteneinstellung", "RandOben", [](auto& p) { return p.Main.Page.Margins[0]; }, 1.5, "3", 3,
       {"-1", "51"}},
      {kMain, "Seiteneinstellung", "RandUnten", [](auto& p) { return p.Main.Page.Margins[1]; }, 2, "0", 0},
      {kMain, "Seiteneinstellung", "RandLinks", [](auto& p) { return p.Main.Page.Margins[2]; }, 2.5, "1", 1},
      {kMain, "Seiteneinstellung", "RandRechts", [](auto& p) { return p.Main.Page.Margins[3]; }, 2.5, "1.75", 1.75},
      {kMain, "Seiteneinstellung", "AbstandKopf", [](auto& p) { return p.Main.Page.Margins[4]; }, 1.25, "0.5", 0.5},
      {kMain, "Seiteneinstellung", "AbstandFuss", [](auto& p) { return p.Main.Page.Margins[5]; }, 1.25, "2", 2},
      {kMain, "Seiteneinstellung", "SpaltenAbstand", [](auto& p) { return p.Main.Page.Margins[6]; }, 2, "1", 1},
      {kMain, "Seiteneinstellung", "FontGröße", [](auto& p) { return p.Main.Page.FontSize; }, 10, "12", 12,
       {"0", "-10", "201"}},
      // A pair of weights: a part that is out of range counts as no number.
      {kMain, "Elemente", "Sonne", [](auto& p) { return W(p).Pairs[1][0]; }, 21, "30,20", 30, {"2001,3", "-1,3"}},
      {kMain, "Elemente", "Mond", [](auto& p) { return W(p).Pairs[2][1]; }, 16, "4,6", 6, {"4,2001", "4,-1"}},
      {kMain, "Elemente", "HerrVonAC", [](auto& p) { return W(p).RulerOfAc[1]; }, 5, "3,2", 2, {"3,2114695808"}},
  };
  return rows;
}

// Texts that no number key can use.
const char* const kHostile[] = {"2114695808", "-2114695808", "1e9",  "-1e308", "1e308",
                                "nan",        "inf",         "-inf", "zwölf",  "4e"};

// The parameter hooks and the program arguments belong to the whole process, not to a CParameter.
// The fixture therefore puts them into a known state for each test and restores the hooks
// afterwards.
class SettingsBounds : public ::testing::Test {
protected:
  // The copy is taken in the initialiser list, before the body installs other hooks; taken later,
  // it would hold the replacements and the destructor would restore nothing.
  SettingsBounds() : Saved(CParameter::Hooks())
  {
    SetProgramArguments({});
    InstallDisplaySettingsHooks();
  }
  ~SettingsBounds() override
  {
    // Hooks gives access to the shared object itself, so assigning to the result puts the earlier
    // hooks back for tests that follow in the same program.
    CParameter::Hooks() = Saved;
    SetProgramArguments({});
  }

  // Each key with its text, in a fresh home, then loaded by the settings
  // object; `check` sees the loaded settings.
  static void Load(const std::map<const TBound*, std::string>& texts,
                   const std::function<void(const CParameter&)>& check)
  {
    // Must live until the callback has returned, because both the ini files and the loaded
    // settings depend on this home. A new one for each call means that keys written by an earlier
    // load cannot be found again.
    TempHome home;
    // These two paths have to be the places where CParameter::Load looks. If they were wrong, the
    // two tests for defaults would still pass, since unread files give defaults as well; only the
    // test with values in range would fail.
    const std::string main = home.Path() + "/config/DALVOS/DALVOS.ini";
    const std::string grafik = home.Path() + "/data/DALVOS/WPARAM/GRAFIK.INI";
    // The folders do not exist in a new home, and they must be there before the ini objects write
    // their files.
    QDir().mkpath(QFileInfo(QString::fromStdString(main)).absolutePath());
    QDir().mkpath(QFileInfo(QString::fromStdString(grafik)).absolutePath());
    {
      // The scope closes both ini objects before the settings are loaded, so all texts are on disk
      // by then. A key that is not in the map is left out of the files and takes its default.
      TIniFile mainIni(main), grafikIni(grafik);
      for (const auto& [row, text] : texts)
        (row->File == kMain ? mainIni : grafikIni).WriteString(row->Section, row->Key, text);
    }
    CParameter p;
    p.Load();
    // On failure this leaves only Load, so the callback is skipped and getters never follow a null
    // pointer. The calling test is marked as failed but goes on with its next load.
    ASSERT_NE(DisplayStateOf(p), nullptr);
    check(p);
  }
  TParameterHooks Saved;
};

// Gives all rows the same text at once, so ten texts need only ten loads. The list mixes numbers
// beyond the limits, such as 1e9, with texts that are not finite numbers or not numbers at all,
// such as "nan" and "4e". For the weight pairs these texts also lack the second part, which must
// then take its default too.
TEST_F(SettingsBounds, ANumberThatNoPartCanUseTakesTheKeysDefault)
{
  for (const char* text : kHostile) {
    std::map<const TBound*, std::string> texts;
    for (const TBound& row : Bounds()) texts[&row] = text;
    Load(texts, [text](const CParameter& p) {
      // The exact comparison works because the defaults are whole numbers or fractions such as 0.5
      // and 1.25, which a double holds without rounding. The section, key and text in the message
      // are needed, since one load covers all rows.
      for (const TBound& row : Bounds())
        EXPECT_EQ(row.Read(p), row.Default) << row.Section << " " << row.Key << "=" << text;
    });
  }
}

TEST_F(SettingsBounds, ANumberBeyondTheKeysOwnRangeTakesTheKeysDefault)
{
  // Rows share a load where they have a value of this kind.
  for (size_t n = 0;; ++n) {
    std::map<const TBound*, std::string> texts;
    for (const TBound& row : Bounds())
      if (n < row.Extra.size()) texts[&row] = row.Extra[n];
    if (texts.empty()) break;
    Load(texts, [&texts](const CParameter& p) {
      // Goes through the map and not through all rows, because only the keys written in this round
      // are being tested.
      for (const auto& [row, text] : texts)
        EXPECT_EQ(row->Read(p), row->Default) << row->Section << " " << row->Key << "=" << text;
    });
  }
}

// Also vouches for the other two tests: in each row Kept differs from Default, so a misspelt key
// or a file in the wrong place fails here, while a test that expects defaults would not notice. A
// new row should keep that difference.
TEST_F(SettingsBounds, ANumberInRangeIsReadAsItStands)
{
  std::map<const TBound*, std::string> texts;
  // All values are loaded together, so they also have to suit each other: the map limits, for
  // example, run from -10 to 40 and from 30 to 60, with each minimum below its maximum.
  for (const TBound& row : Bounds()) texts[&row] = row.Kept;
  Load(texts, [](const CParameter& p) {
    for (const TBound& row : Bounds())
      EXPECT_DOUBLE_EQ(row.Read(p), row.KeptValue) << row.Section << " " << row.Key << "=" << row.Kept;
  });
}

}  // namespace
