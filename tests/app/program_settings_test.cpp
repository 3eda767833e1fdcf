#include "app/program.h"
#include "shell/main_form.h"

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "core/parameter.h"
#include "core/dialogs.h"
#include "core/julian.h"
#include "core/temp_home.h"
#include "data/ui/chart_window.h"
#include "data/ui/main_window.h"
#include "shell/program_run.h"

#include <QApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

TEST(ProgramSettings, HoroscopesReadTheSettingsObjectWhileTheMainWindowLives)
{
  auto w = std::make_unique<TMainForm>();
  ASSERT_NE(w->Settings(), nullptr);
  EXPECT_NE(dynamic_cast<const TParameterHoroscopeSettings*>(&HoroscopeSettings()), nullptr);
  EXPECT_EQ(&HoroscopeSettings().ClockPlace(), &w->Settings()->ClockPlace);
  w.reset();
  // Nothing points into the freed settings object any more.
  EXPECT_EQ(dynamic_cast<const TParameterHoroscopeSettings*>(&HoroscopeSettings()), nullptr);
}

// A user who moves the clock chart to Berlin finds it there after a restart,
// and a horoscope set to now is the present moment at that place.
TEST(ProgramSettings, ClockPlaceChangedInOneRunIsWhereTheNextRunsNowChartStands)
{
  TempHome home;
  {
    auto w = std::make_unique<TMainForm>();
    EXPECT_EQ(HoroscopeSettings().ClockPlace().GetName(), "München");
    COrt& place = w->Settings()->ClockPlace;
    place.SetName("Berlin");
    place.SetLongitude(13.4);
    place.SetLatitude(52.5167);
  }
  auto w = std::make_unique<TMainForm>();
  EXPECT_EQ(HoroscopeSettings().ClockPlace().GetName(), "Berlin");
  std::unique_ptr<THorBasis> h;
  CreateHoroscope(h, 0);
  ASSERT_NE(h, nullptr);
  h->SetToNow();
  EXPECT_EQ(h->GetOrt().GetName(), "Berlin");
  EXPECT_NEAR(h->GetOrt().GetLongitude(), 13.4, 1e-4);
  const double now = 2440587.5 + static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
  EXPECT_NEAR(h->GetTime().GetJulianDay(), now, 2.0 / 86400);
  EXPECT_EQ(h->GetTime().GetZoneName(), w->Settings()->Main.Clock.ZoneName);
}

// On a fresh install the clock chart shows the zone in force in Munich on its
// date: 15 December 2026 22:57:26 UT is 23:57:26 MEZ (UT + 1 h), 15 July 2026
// 10:00 UT is 12:00 summer time (UT + 2 h). A zone the user stored stays.
TEST(ProgramSettings, ClockTakesWinterAndSummerTimeOfItsPlaceUnlessTheUserFixedAZone)
{
  struct TCase {
    const char* Name;
    QDateTime Now;
    const char* StoredZone;  // lines the user's choice left in section "Uhrparameter", or none
    int Date;                // as the chart shows it
    double Hour;
    double Offset;
  };
  const QDateTime december(QDate(2026, 12, 15), QTime(22, 57, 26), Qt::UTC);
  const QDateTime july(QDate(2026, 7, 15), QTime(10, 0), Qt::UTC);
  const TCase cases[] = {
      {"December", december, nullptr, 20261215, 23 + 57 / 60.0 + 26 / 3600.0, -1},
      {"July", july, nullptr, 20260715, 12, -2},
      {"December, summer time fixed", december, "ZonenName=MES\nZonenZeit=-2\n", 20261216,
       57 / 60.0 + 26 / 3600.0, -2},
      {"July, GMT fixed", july, "ZonenName=GMT\nZonenZeit=0\n", 20260715, 10, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempHome home;
    TScriptedDialogScope dialogs;
    SetSystemClock([now = c.Now] { return now; });
    std::string iniFile;
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      {
        TProgramRun program(StartOptionsFrom({"--no-splash"}));
        TMainForm& main = program.MainForm();
        iniFile = main.Settings()->IniFile->FileName();
        if (run == 1 || !c.StoredZone) {
          main.Action("menUhr")->trigger();
          QApplication::processEvents();
          auto* chart = dynamic_cast<IChartWindow*>(main.FindChildWindow(fcActiveOrLast, ckChart));
          ASSERT_NE(chart, nullptr);
          THorBasis* clock = chart->GetChartHoroscope(0);
          ASSERT_NE(clock, nullptr);
          const CEphTime& t = clock->GetTime();
          EXPECT_EQ(t.GetDateCode(), c.Date);
          EXPECT_NEAR(t.GetLocalHour(), c.Hour, 1.0 / 3600);
          EXPECT_DOUBLE_EQ(t.GetZoneOffset(), c.Offset);
          EXPECT_NEAR(t.GetJulianDay(), 2440587.5 + c.Now.toMSecsSinceEpoch() / 86400000.0, 1.0 / 86400)
              << "the moment itself never changes";
          EXPECT_EQ(main.Settings()->Main.Clock.ZoneName, t.GetZoneName());
          if (!c.StoredZone) { EXPECT_NE(t.GetZoneName(), "MES"); }
        }
      }
      if (run == 0 && c.StoredZone) {
        // The user's choice as an earlier run wrote it.
        std::string ini = ReadBytes(iniFile);
        const size_t section = ini.find("[Uhrparameter]");
        ASSERT_NE(section, std::string::npos) << ini;
        ini.insert(ini.find('\n', section) + 1, c.StoredZone);
        WriteBytes(iniFile, ini);
      }
    }
    const std::string ini = ReadBytes(iniFile);
    EXPECT_EQ(ini.find("ZonenName") != std::string::npos, c.StoredZone != nullptr)
        << "a zone followed from the atlas is not stored as the user's choice:\n" << ini;
  }
  SetSystemClock(nullptr);
}
