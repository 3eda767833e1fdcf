/*
 * Tests the chart of kind 127, which carries the clock settings in the form of a horoscope. A new
 * THorUhrParam fills itself from the program settings, ApplyToSettings writes its values back, and
 * releasing the settings object saves them to the ini file. The fixture installs program settings
 * and an environment that counts save questions, which shows that clock parameters are freed
 * without one.
 */
#include "calc/kinds/clock_parameters.h"

#include "calc/kinds/kind_factory.h"
#include "calc/global_data.h"
#include "core/ini_file.h"
#include "core/texts.h"
#include "tests/program_settings_scope.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

class TSaveQuestions : public IHoroscopeEnvironment {
public:
  int Asked = 0;
  void AskSaveHoroscope(THorBasis&, bool) override { ++Asked; }
};

// The environment is registered globally as a bare pointer. The destructor body runs before Env is
// destroyed, so the pointer is withdrawn while its target still exists.
class ClockParameters : public ::testing::Test {
protected:
  ClockParameters() { SetHoroscopeEnvironment(&Env); }
  ~ClockParameters() override { SetHoroscopeEnvironment(nullptr); }

  TProgramSettingsScope Settings;
  TSaveQuestions Env;
};

}  // namespace

TEST_F(ClockParameters, NewOneHoldsTheTemplateTheClockPlaceThePresentAndTheSwitches)
{
  std::unique_ptr<THorBasis> made = MakeHoroscope(127);
  ASSERT_NE(made, nullptr);
  // Checks the exact type, which the static_cast below relies on.
  EXPECT_EQ(typeid(*made), typeid(THorUhrParam));
  EXPECT_EQ(made->GetKind(), 127);
  EXPECT_EQ(GetKindName(made->GetKind()), "Uhr-Parameter");
  auto& clock = static_cast<THorUhrParam&>(*made);
  EXPECT_EQ(clock.GetNachname(), "Uhr <Datum:2> <Zeit:1>");
  EXPECT_EQ(clock.GetOrt().GetName(), "München");
  EXPECT_NEAR(clock.GetOrt().GetLongitude(), 11.65, 1e-4);
  EXPECT_NEAR(clock.GetOrt().GetLatitude(), 48.138889, 1e-4);
  // 10:00 UT is noon on the clock zone's wall clock.
  EXPECT_EQ(clock.GetTime().GetDay(), 10);
  EXPECT_EQ(clock.GetTime().GetMonth(), 3);
  EXPECT_EQ(clock.GetTime().GetYear(), 2024);
  EXPECT_NEAR(clock.GetTime().GetLocalHour(), 12.0, 1e-9);
  EXPECT_EQ(clock.GetTime().GetZoneName(), "MES");
  EXPECT_TRUE(clock.StatusBarClock);
  EXPECT_FALSE(clock.TransitZone);
  EXPECT_EQ(clock.Interval, 10);

  // The settings' values, not fixed defaults.
  TClockSettings& s = Settings.Parameter->Main.Clock;
  s.Name = "Stundenhoroskop";
  s.StatusBarClock = false;
  s.TransitsUseClockZone = true;
  s.WaitSeconds = 45;
  Settings.Parameter->ClockPlace.SetName("Wien");
  THorUhrParam other;
  EXPECT_EQ(other.GetNachname(), "Stundenhoroskop");
  EXPECT_EQ(other.GetOrt().GetName(), "Wien");
  EXPECT_FALSE(other.StatusBarClock);
  EXPECT_TRUE(other.TransitZone);
  EXPECT_EQ(other.Interval, 45);
}

TEST_F(ClockParameters, ApplyCutsTheNameTo40AndTheZoneTo20Characters)
{
  THorUhrParam clock;
  // 30 + 10 + 5 characters; the cut at 40 removes just the digits. The ten accented letters take
  // two bytes each in UTF-8, so counting bytes would cut earlier.
  clock.SetNachname(std::string(30, 'N') + "äöüßÄÖÜéèê12345");  // 45 characters
  clock.GetTime().SetZoneName("Mitteleuropäische-Zeit");      // 22 characters
  clock.ApplyToSettings(*Settings.Parameter);
  const TClockSettings& s = Settings.Parameter->Main.Clock;
  EXPECT_EQ(s.Name, std::string(30, 'N') + "äöüßÄÖÜéèê");
  EXPECT_EQ(s.ZoneName, "Mitteleuropäische-Ze");
}

TEST_F(ClockParameters, AppliedValuesAreWrittenToSectionUhrparameter)
{
  // Fetched now because the settings object that knows the path is released before the file is
  // read.
  const std::string ini = Settings.Parameter->IniFile->FileName();
  {
    THorUhrParam clock;
    clock.SetNachname("Uhr <Zeit:1>");
    clock.GetOrt().SetName("New York");
    clock.GetOrt().CountryCode = "USA";
    clock.GetOrt().SetLongitude(-74.006);
    clock.GetOrt().SetLatitude(40.714);
    clock.GetTime().SetZoneName("EST");
    clock.GetTime().SetZoneOffset(5);
    clock.SetHouseSystem(2);
    clock.StatusBarClock = false;
    clock.TransitZone = true;
    // 65566 modulo 65536 is 30, the value expected in the file and after loading.
    clock.Interval = 65536 + 30;  // only the low 16 bits are kept
    clock.ApplyToSettings(*Settings.Parameter);
    EXPECT_EQ(Settings.Parameter->ClockPlace.GetName(), "New York");
  }
  // The global pointer to the settings goes first, then the adapter, then the settings object
  // itself, so that nothing registered refers to a released object. The clock chart is already
  // gone with its block.
  SetHoroscopeSettings(nullptr);
  Settings.Adapter.reset();
  Settings.Parameter.reset();  // writes the settings back

  TIniFile file(ini);
  const std::string section = "Uhrparameter";
  EXPECT_EQ(file.ReadString(section, "Name", ""), "Uhr <Zeit:1>");
  EXPECT_EQ(file.ReadString(section, "Ort", ""), "New York");
  EXPECT_EQ(file.ReadString(section, "Land", ""), "USA");
  EXPECT_EQ(file.ReadString(section, "ZonenName", ""), "EST");
  EXPECT_EQ(file.ReadString(section, "Haussystem", ""), HouseSystemName(2));
  EXPECT_FALSE(file.ReadBool(section, "StatuszeilenUhr", true));
  EXPECT_TRUE(file.ReadBool(section, "TransitMitUhrZone", false));
  EXPECT_EQ(file.ReadInteger(section, "Wartezeit", 0), 30);

  CParameter again;
  again.Load();
  const TClockSettings& s = again.Main.Clock;
  EXPECT_NEAR(again.ClockPlace.GetLongitude(), -74.006, 1e-3);
  EXPECT_NEAR(again.ClockPlace.GetLatitude(), 40.714, 1e-3);
  EXPECT_EQ(s.ZoneOffset, 5.0);
  EXPECT_EQ(s.HouseSystem, 2);
  EXPECT_EQ(s.WaitSeconds, 30);
}

// Both halves do the same: change the place, mark the chart unsaved and let CreateHoroscope
// replace it. The count stays 0 for the clock parameters and becomes 1 for the radix, so the
// difference comes from the kind.
TEST_F(ClockParameters, FreeingAChangedOneAsksNothingUnlikeARadix)
{
  std::unique_ptr<THorBasis> variable;
  CreateHoroscope(variable, 127);
  ASSERT_NE(variable, nullptr);
  variable->GetOrt().SetLongitude(13.4);
  variable->SetNachname("Geändert");
  variable->SetStored(0);
  CreateHoroscope(variable, 0);
  EXPECT_EQ(Env.Asked, 0);

  variable->GetOrt().SetLongitude(13.4);
  variable->SetStored(0);
  CreateHoroscope(variable, 127);
  EXPECT_EQ(Env.Asked, 1);  // the radix was unsaved
}

TEST_F(ClockParameters, AssignCopiesTheSwitchesOnlyFromClockParameters)
{
  THorUhrParam source;
  source.Interval = 99;
  source.StatusBarClock = false;
  source.TransitZone = true;
  source.SetNachname("Uhr");
  THorUhrParam copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Interval, 99);
  EXPECT_FALSE(copy.StatusBarClock);
  EXPECT_TRUE(copy.TransitZone);
  EXPECT_EQ(copy.GetNachname(), "Uhr");

  std::unique_ptr<THorBasis> radix = MakeHoroscope(0);
  radix->SetNachname("Radix");
  THorUhrParam target;
  // Differs from the 10 of the settings, so the check can tell a reset from a value left alone.
  target.Interval = 99;
  target.Assign(*radix);
  EXPECT_EQ(target.GetNachname(), "Radix");  // the common part is copied
  EXPECT_EQ(target.Interval, 10);            // cleared to the settings' value, not copied
}
