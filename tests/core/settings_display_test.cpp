/*
 * Checks that loading a CParameter attaches the display state with its default values, and that
 * changes to that state survive into a second object. The fixture installs the display hooks for
 * each test and puts the earlier ones back. The ini file is read directly in between, which pins
 * its stored form too.
 */
#include "core/settings_display.h"

#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "temp_home.h"

#include <gtest/gtest.h>

namespace {

class SettingsDisplay : public ::testing::Test {
protected:
  SettingsDisplay() : Saved(CParameter::Hooks())
  {
    SetProgramArguments({});
    InstallDisplaySettingsHooks();
  }
  ~SettingsDisplay() override
  {
    CParameter::Hooks() = Saved;
    SetProgramArguments({});
  }
  // Declared first, so the folders already point into the temporary home when the constructor body
  // runs.
  TempHome Home;
  TParameterHooks Saved;
};

TEST_F(SettingsDisplay, SettingsObjectLoadsAndWritesGrafikIni)
{
  std::string grafik;
  {
    CParameter p;
    EXPECT_EQ(DisplayStateOf(p), nullptr);
    p.Load();
    TDisplayState* s = DisplayStateOf(p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SymbolFontOf(p), &s->SymbolFont);
    EXPECT_EQ(p.PlanetTable, kDefaultPlanetTable);
    EXPECT_EQ(s->Colours.Points[1], 0x0000FF);
    EXPECT_EQ(s->Display.Formulas[0], "So/Mo");
    EXPECT_EQ(s->SymbolFont.AspectName(1), "KONJUNKTION");
    EXPECT_EQ(p.PlanetListPosition(19), 17);
    s->Colours.Points[3] = 0x00ABCDEF;
    s->SymbolFont.SetAspectColour(1, 0x00FF00);
    grafik = DataFilePath(441);
  }
  TIniFile ini(grafik);
  // A point colour is stored in decimal, 0x0000FF as 255.
  EXPECT_EQ(ini.ReadString("Farben", "So", ""), "255");
  EXPECT_EQ(ini.ReadString("Planeten", "Faktor17", ""), "Chiron");
  EXPECT_EQ(ini.ReadString("Aspekte-Farben-Linien", "KONJUNKTION", ""), "$0000FF00,0,1");
  CParameter p;
  p.Load();
  EXPECT_EQ(DisplayStateOf(p)->Colours.Points[3], 0x00ABCDEF);
  EXPECT_EQ(SymbolFontOf(p)->GetAspectColour(1), 0x00FF00);
}

}  // namespace
