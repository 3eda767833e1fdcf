#include "app/program.h"

#include "calc/horoscope_services.h"
#include "calc/parameter_settings.h"
#include "core/parameter.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ProgramSettings, HoroscopesReadTheSettingsObjectWhileTheMainWindowLives)
{
  auto w = std::make_unique<TStartWindow>();
  ASSERT_NE(w->Settings(), nullptr);
  EXPECT_NE(dynamic_cast<const TParameterHoroscopeSettings*>(&HoroscopeSettings()), nullptr);
  EXPECT_EQ(&HoroscopeSettings().ClockPlace(), &w->Settings()->ClockPlace);
  w.reset();
  // Nothing points into the freed settings object any more.
  EXPECT_EQ(dynamic_cast<const TParameterHoroscopeSettings*>(&HoroscopeSettings()), nullptr);
}
