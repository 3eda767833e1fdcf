// The status-bar clock's text: the phase word and, at a pinned moment, the
// four positions a radix of that moment and place has.
#include "shell/status_clock.h"

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_factory.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/place_value.h"
#include "core/time_value.h"

#include <gtest/gtest.h>

TEST(StatusClock, PhaseWordChangesEveryFortyFiveDegrees)
{
  struct TCase {
    double Elongation;
    const char* Word;
  } cases[] = {{0, "Neu"},        {44.9, "Neu"},      {45, "\xC2\xBC"}, {134.9, "\xC2\xBC"},
               {135, "Voll"},     {180, "Voll"},      {224.9, "Voll"},  {225, "\xC2\xBE"},
               {314.9, "\xC2\xBE"}, {315, "Neu"},     {359.99, "Neu"}};
  for (const TCase& c : cases) EXPECT_EQ(MoonPhaseWord(c.Elongation), c.Word) << c.Elongation;
}

TEST(StatusClock, TextHoldsAcMcSunAndMoonOfTheMomentAtTheClockPlace)
{
  InstallHoroscopeKinds();
  COrt munich;
  munich.SetName("München");
  munich.SetLongitude(11.5833);
  munich.SetLatitude(48.15);
  CTime moment;
  moment.SetJulianDay(2460406.1234);  // 5 April 2024, 14:57:42 UT

  std::unique_ptr<THorBasis> radix = MakeHoroscope(0);
  radix->GetOrt().Assign(munich);
  radix->GetTime().SetJulianDay(moment.GetJulianDay());
  radix->SetHouseSystem(1);
  radix->SetStored(1);

  int handled = 0;
  const std::string text = StatusClockText(moment, munich, [&] { ++handled; });
  EXPECT_EQ(handled, 2);

  std::string expected;
  for (int code : {12, 13, 1, 2}) {
    expected += static_cast<char>(kMarkupPoint);
    expected += static_cast<char>(code);
    expected += " : " + FormatZodiacPos(1, 1, radix->PlanetLongitude(code)) + " ; ";
  }
  const double elongation = Norm360(radix->PlanetLongitude(2) - radix->PlanetLongitude(1));
  expected += "Mondphase : " + MoonPhaseWord(elongation) + "(" + FormatFloatDot(0, 0, elongation) + "\xC2\xB0)";
  EXPECT_EQ(text, expected);
  // Two days before new moon the phase reads "Neu" with a large elongation.
  EXPECT_NE(text.find("Mondphase : Neu(3"), std::string::npos) << text;
}
