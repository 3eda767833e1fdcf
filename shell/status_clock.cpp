/*
 * Computes AC and MC from the local sidereal time, then the longitudes of Sun and Moon, and joins
 * them into one markup line that ends with the phase word and the elongation.
 */
#include "shell/status_clock.h"

#include "calc/astro/event_searches.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/place_value.h"
#include "core/texts.h"
#include "core/time_value.h"

#include <cmath>

std::string MoonPhaseWord(double elongation)
{
  // 100 degrees gives 2.2, cut to 2, a quarter; 350 gives 7, which counts as new just like 0, so
  // "Neu" lies on both sides of the conjunction.
  switch (static_cast<int>(std::trunc(Norm360(elongation) / 45.0))) {
  case 0:
  case 7: return "Neu";
  case 1:
  case 2: return "\xC2\xBC";
  case 3:
  case 4: return "Voll";
  default: return "\xC2\xBE";
  }
}

std::string StatusClockText(const CTime& moment, const COrt& place, const std::function<void()>& processMessages)
{
  const double jd = moment.GetJulianDay();
  const double obliquity = moment.GetObliquity();
  const double siderealTime = moment.LocalSiderealTime(place.GetLongitude());
  double sun = 0;
  double speed = 0;
  GetSunPosition(jd, sun, speed);
  const double mc = RaToLongitude(siderealTime, obliquity);
  if (processMessages) processMessages();
  double moon = 0;
  GetMoonPosition(jd, moon, speed);
  const double ac = AscendantFromRamc(siderealTime, place.GetLatitude(), obliquity);
  if (processMessages) processMessages();

  std::string text;
  const struct {
    PointCode Code;
    double Longitude;
  } entries[] = {{12, ac}, {13, mc}, {1, sun}, {2, moon}};
  for (const auto& e : entries) {
    // A marker byte followed by the point's code stands for its symbol in the markup.
    text += static_cast<char>(kMarkupPoint);
    text += static_cast<char>(e.Code);
    text += " : " + FormatZodiacPos(1, 1, e.Longitude) + " ; ";
  }
  // The plain difference can be negative: Moon 10 and Sun 350 give -340, normalised to 20.
  const double elongation = Norm360(moon - sun);
  text += "Mondphase : " + MoonPhaseWord(elongation) + "(" + FormatFloatDot(0, 0, elongation) + "\xC2\xB0)";
  return text;
}
