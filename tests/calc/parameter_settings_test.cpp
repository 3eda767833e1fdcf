/*
 * Checks that TParameterHoroscopeSettings answers a horoscope's questions from a loaded
 * CParameter. The fixture lets a first run write the INI files into a temporary home and remembers
 * their names; a test may then change keys with Write, and must do so before it loads its own
 * CParameter. The answers are asked through IHoroscopeSettings, once directly after loading, once
 * after the parameter object has been altered, and once by way of a THorBasis that reads the
 * installed settings. Hooks, program arguments and the installed settings are global, so the
 * destructor resets them.
 */
#include "calc/parameter_settings.h"

#include "calc/horoscope.h"
#include "calc/points.h"
#include "core/data_dirs.h"
#include "core/ini_file.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "tests/core/temp_home.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct TIniValue {
  bool Grafik;  // GRAFIK.INI, else the main INI
  const char* Section;
  const char* Key;
  std::string Value;
};

// A settings object over INI files of the test's own: a first run writes
// every default, then the test changes a few keys before the settings are
// loaded again.
class ParameterSettings : public ::testing::Test {
 protected:
  // The hooks are copied in the initialiser list, before InstallDisplaySettingsHooks in the body
  // can change them. The local parameter object is gone afterwards; what stays is the pair of
  // files and their names.
  ParameterSettings() : SavedHooks(CParameter::Hooks()) {
    SetProgramArguments({});
    InstallDisplaySettingsHooks();
    CParameter first;
    first.Load();
    MainIni = first.IniFile->FileName();
    GrafikIni = DataFilePath(441);
  }
  // A test installs a settings object that is local to its body and no longer exists here, so the
  // global pointer is cleared even if the test left early.
  ~ParameterSettings() override {
    SetHoroscopeSettings(nullptr);
    CParameter::Hooks() = SavedHooks;
    SetProgramArguments({});
  }

  // Sections are erased before values are written, so an erased section ends up holding just the
  // given keys and none of the defaults. A failed assertion leaves Write but not the calling test.
  void Write(const std::vector<TIniValue>& values, const std::vector<std::pair<bool, const char*>>& erase) {
    TIniFile main(MainIni), grafik(GrafikIni);
    for (const auto& [inGrafik, section] : erase) (inGrafik ? grafik : main).EraseSection(section);
    for (const TIniValue& v : values) (v.Grafik ? grafik : main).WriteString(v.Section, v.Key, v.Value);
    ASSERT_TRUE(main.UpdateFile());
    ASSERT_TRUE(grafik.UpdateFile());
  }

  // Declared first, so the temporary home exists before the constructor body writes files, and is
  // destroyed after the other members.
  TempHome Home;
  TParameterHooks SavedHooks;
  std::string MainIni, GrafikIni;
};

// Settings of every group that a horoscope reads, with values unlike the
// defaults; "Faktor20" moves Hades to position 20, so the duplicate pass
// gives Hades' old position the free Juno.
const std::vector<TIniValue> kChangedValues = {
    {false, "Uhrparameter", "Haussystem", HouseSystemName(2)},
    {false, "Uhrparameter", "Ort", "Hamburg"},
    {false, "Uhrparameter", "ZonenName", "MEZ"},
    {false, "Uhrparameter", "ZonenZeit", "-1"},
    {false, "Notizen", "Zeile0", ""},
    {false, "Notizen", "Zeile1", "Kopf <Name>"},
    {false, "Notizen", "Zeile2", "---"},
    {false, "Horoskop-Liste", "AAF-LPOS", "2"},
    {false, "Horoskop-Liste", "AAF-LPOS-Länge", "12"},
    {false, "Eingabe-Maske", "Sobo-Richtung", "-1"},
    {false, "Eingabe-Maske", "Multi-Schlüssel", "4"},
    {false, "Eingabe-Maske", "Equaler-AC", "MC"},
    {false, "Ayanamsa", "Eigen", "10,2000,50.22\",1"},
    {true, "Planeten", "Faktor20", "Hades"},
    {true, "PlanetenAnzeige", "Horoskop1", "So,Mo,AC,Ha"},
    {true, "Formeln", "Formel0", "So+Mo-AC"},
    {true, "Planetensätze", "Satz2.HorTyp", "14"},
    {true, "Planetensätze", "Satz2.KeySonnenbogen", "2"},
    {true, "Planetensätze", "Satz2.KeyGradDir", "0.5"},
    {true, "Planetensätze", "Satz2.KeyMulti", "3"},
    {true, "Planetensätze", "Satz2.GradMulti", "MC+10"},
    {true, "Planetensätze", "Satz2.Richtung", "-1"},
    {true, "Planetensätze", "FortFutu", "2"},
    {true, "Funktionen", "EinheitRhythmus", "Tage"},
    {true, "Funktionen", "RhythmusZahl", "3.5"},
    {true, "Funktionen", "vorzRhythmus", "-1"},
    {true, "Optionen", "SaveDerived", "1"},
};

TEST_F(ParameterSettings, AnswersTheValuesOfTheSettingsFiles) {
  Write(kChangedValues, {{false, "Notizen"}, {false, "Ayanamsa"}});
  CParameter p;
  p.Load();
  p.RhythmStartHouse = 4;
  const TParameterHoroscopeSettings s(p);

  using TCheck = std::function<void(const IHoroscopeSettings&)>;
  const std::vector<std::pair<const char*, TCheck>> checks = {
      {"clock", [](const IHoroscopeSettings& s) {
         EXPECT_EQ(s.DefaultHouseSystem(), 2);
         EXPECT_EQ(s.ClockPlace().GetName(), "Hamburg");
         EXPECT_EQ(s.ClockSettings().ZoneName, "MEZ");
         EXPECT_EQ(s.ClockSettings().ZoneOffset, -1.0);
         EXPECT_EQ(s.ClockSettings().HouseSystem, 2);
         // The moment itself is given in GMT; the zone MEZ is handed over in ClockSettings.
         EXPECT_EQ(s.ClockTime().GetZoneName(), "GMT");
       }},
      {"planet table and selection", [](const IHoroscopeSettings& s) {
         EXPECT_EQ(s.PointAtPosition(12), 12);
         EXPECT_EQ(s.PointAtPosition(20), 30);
         EXPECT_EQ(s.PointAtPosition(31), 22);
         EXPECT_EQ(s.PointAtPosition(40), 0);
         // The names in the INI file select points, not places: Ha is found at its new position
         // 20, and 31 stays unselected.
         for (int position : {1, 2, 12, 20}) EXPECT_TRUE(s.DefaultPointSelected(position)) << position;
         for (int position : {0, 3, 13, 31, 40}) EXPECT_FALSE(s.DefaultPointSelected(position)) << position;
       }},
      {"formulas", [](const IHoroscopeSettings& s) {
         // Formel0 is asked for under code 71; 70, one below it, has no text. The formula of code
         // 91 was not changed and is a default.
         EXPECT_EQ(s.FormulaText(71), "So+Mo-AC");
         EXPECT_EQ(s.FormulaText(91), "Ju/Sa");
         EXPECT_EQ(s.FormulaText(70), "");
         EXPECT_EQ(s.FortFutu(), 2);
       }},
      {"planet sets", [](const IHoroscopeSettings& s) {
         const TDirectionSetting set1 = s.PlanetSet(1), set2 = s.PlanetSet(2);
         EXPECT_EQ(set1.Kind, 10);
         EXPECT_EQ(set1.Direction, 1);
         EXPECT_EQ(set2.Kind, 14);
         EXPECT_EQ(set2.KeySolarArc, 2);
         EXPECT_EQ(set2.KeyPrimary, 1);
         EXPECT_EQ(set2.DegreesPerYear, 0.5);
         EXPECT_EQ(set2.MultiVariant, 3);
         EXPECT_EQ(set2.MultiFormula, "MC+10");
         EXPECT_EQ(set2.Direction, -1);
       }},
      {"rhythm", [](const IHoroscopeSettings& s) {
         EXPECT_EQ(s.RhythmStartHouse(), 4);
         EXPECT_EQ(s.RhythmUnit(), 4);
         EXPECT_EQ(s.RhythmUnitsPerHouse(), 3.5);
         EXPECT_EQ(s.RhythmDirection(), -1);
       }},
      {"ayanamsa", [](const IHoroscopeSettings& s) {
         // The value of the epoch, moved on by the precession of a century.
         EXPECT_NEAR(s.AyanamsaAt(DateToJD(1, 1, 2000, kCalendarGregorian)), 10.0, 1e-9);
         // 50.22 seconds of arc a year make 5022 in a century, or 1.395 degrees, which together
         // with the 10 degrees of the year 2000 lies well within the tolerance.
         EXPECT_NEAR(s.AyanamsaAt(DateToJD(1, 1, 2100, kCalendarGregorian)), 11.397, 0.01);
       }},
      {"notes, hand-over, records", [](const IHoroscopeSettings& s) {
         // The empty Zeile0 is kept as a line, while the "---" of Zeile2 does not appear in the
         // answer.
         EXPECT_EQ(s.InfoLines(), (std::vector<std::string>{"", "Kopf <Name>"}));
         EXPECT_TRUE(s.SaveTemporaryHoroscopes());
         EXPECT_EQ(s.LunarNodeCode(), 11);
         EXPECT_EQ(s.AafPositions(), 2);
         EXPECT_EQ(s.AafPositionsPerChunk(), 12);
       }},
      {"data entry", [](const IHoroscopeSettings& s) {
         const TEntryDefaults d = s.EntryDefaults();
         EXPECT_EQ(d.SolarArcDirection, -1);
         EXPECT_EQ(d.LunarArcDirection, 1);
         EXPECT_EQ(d.MultiKey, 4);
         EXPECT_EQ(d.EqualAscendant, "MC");
         // The start formula of data entry is separate from GradMulti of a planet set, so MC+10
         // must not appear here.
         EXPECT_EQ(d.MultiStart, "0Wid");
       }},
  };
  for (const auto& [group, check] : checks) {
    SCOPED_TRACE(group);
    check(s);
  }
}

TEST_F(ParameterSettings, DialogChangesReachTheNextQuestion) {
  CParameter p;
  p.Load();
  // Made before the changes below, so the new answers show that the object refers to p and does
  // not keep a copy.
  const TParameterHoroscopeSettings s(p);
  EXPECT_EQ(s.DefaultHouseSystem(), 1);
  EXPECT_FALSE(s.SaveTemporaryHoroscopes());
  p.Main.Clock.HouseSystem = 7;
  p.PlanetTable[25] = 24;
  DisplayStateOf(p)->Display.SaveDerived = true;
  EXPECT_EQ(s.DefaultHouseSystem(), 7);
  EXPECT_EQ(s.PointAtPosition(25), 24);
  EXPECT_TRUE(s.SaveTemporaryHoroscopes());
}

TEST_F(ParameterSettings, HoroscopeTakesHouseSystemPlaceAndPointsFromTheSettings) {
  Write(kChangedValues, {{false, "Notizen"}, {false, "Ayanamsa"}});
  CParameter p;
  p.Load();
  const TParameterHoroscopeSettings s(p);
  SetHoroscopeSettings(&s);

  THorBasis h(0);
  h.Clear();
  h.SetToNow();
  EXPECT_EQ(h.GetHouseSystem(), 2);
  EXPECT_EQ(h.GetOrt().GetName(), "Hamburg");
  EXPECT_EQ(h.PlanetObject(20)->GetCode(), 30);
  EXPECT_EQ(h.PlanetObject(31)->GetCode(), 22);
  EXPECT_TRUE(h.IsPointSelected(20));
  EXPECT_FALSE(h.IsPointSelected(3));
  // The point at position 20 is Hades, computed for the chart's own time.
  EXPECT_DOUBLE_EQ(h.PlanetLongitude(20), h.GetPointValue(30, 0));
  EXPECT_NE(h.PlanetLongitude(20), h.PlanetLongitude(31));
  h.SetStored(1);
  SetHoroscopeSettings(nullptr);
}

}  // namespace
