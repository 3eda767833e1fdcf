#pragma once

// The speculum of a point by the textbook: meridian distances, semi-arcs,
// the Placidus share of the ascensional difference, the oblique ascension
// or descension under the point's own pole and that pole, from its right
// ascension and declination, the RAMC and the latitude.

#include "tests/calc/astro/sphere_reference.h"

#include <cmath>

namespace sphere {

// The hour angle H runs west from the upper meridian; a point with
// 0 < H < 180 has passed it and sets next (descension), one with H < 0
// rises next (ascension).
struct TSpeculum {
  double Md = 0;       // |H|
  double MdIc = 0;     // 180 - |H|
  double Ad = 0;       // ascensional difference, asin(tan phi tan delta)
  double Sda = 0;      // diurnal semi-arc, 90 + AD
  double Sna = 0;      // nocturnal semi-arc, 90 - AD
  double AdPole = 0;   // the ascensional difference under the point's pole
  double Oblique = 0;  // oblique ascension or descension under that pole
  bool Descension = false;
  double Pole = 0;     // the Placidus pole
  double Hour = 0;     // H, signed
  double TanProduct = 0;
};

inline TSpeculum Textbook(double ra, double decl, double ramc, double phi)
{
  TSpeculum s;
  s.Hour = std::remainder(ramc - ra, 360.0);
  s.Md = std::fabs(s.Hour);
  s.MdIc = 180 - s.Md;
  s.TanProduct = std::tan(Rad(phi)) * std::tan(Rad(decl));
  // A point that never rises or never sets has no ascensional difference:
  // the page shows 0 for it.
  s.Ad = std::fabs(s.TanProduct) <= 1 ? Deg(std::asin(s.TanProduct)) : 0.0;
  s.Sda = 90 + s.Ad;
  s.Sna = 90 - s.Ad;
  // Placidus: a point stands at the same fraction of its semi-arc as the
  // house circle through it; above the horizon of the diurnal one, counted
  // from the upper meridian, below it of the nocturnal one, counted from the
  // lower meridian. Its own ascensional difference is that fraction of AD.
  const double fraction = s.Md <= s.Sda ? s.Md / s.Sda : s.MdIc / s.Sna;
  s.AdPole = fraction * s.Ad;
  // The pole whose horizon gives the point that ascensional difference:
  // sin ADp = tan delta tan pole.
  s.Pole = Deg(std::atan(std::sin(Rad(s.AdPole)) / std::tan(Rad(decl))));
  // Rising side: OA = RA - ADp; setting side: OD = RA + ADp.
  s.Descension = s.Hour > 0;
  s.Oblique = Fold(s.Descension ? ra + s.AdPole : ra - s.AdPole);
  return s;
}

}  // namespace sphere
