#include "app/program.h"
#include "shell/main_form.h"

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "core/parameter.h"
#include "core/temp_home.h"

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
