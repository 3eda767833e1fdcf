#pragma once

// The cusps of every computed house system from its construction, found on
// the sphere by the vectors of sphere_reference.h: the points where the
// system's circles meet the ecliptic. Where the construction gives no set of
// cusps in zodiac order (beyond the polar circles) the system has none there.

#include <array>
#include <cmath>
#include <optional>

#include "calc/astro/house_systems.h"
#include "sphere_reference.h"

namespace house_reference {

using sphere::Fold;
using sphere::Vec;

// The sky of a horoscope: latitude, sidereal angle and obliquity, and the
// points that start the equal houses.
struct Sky {
  double phi = 48;
  double ramc = 30;
  double eps = 23.44;
  double sun = 0;
  double moon = 0;
  double node = 0;
};

using Cusps = std::array<double, 13>;  // index 1..12


// Cusps 10, 11, 12, 1, 2, 3 given, the rest opposite.
inline Cusps Complete(double c10, double c11, double c12, double c1, double c2, double c3) {
  Cusps c{};
  c[10] = c10;
  c[11] = c11;
  c[12] = c12;
  c[1] = c1;
  c[2] = c2;
  c[3] = c3;
  for (int n : {4, 5, 6}) c[n] = Fold(c[n + 6] + 180);
  for (int n : {7, 8, 9}) c[n] = Fold(c[n - 6] + 180);
  return c;
}

inline Cusps Equal(double start) {
  Cusps c{};
  for (int n = 1; n <= 12; ++n) c[n] = Fold(start + 30.0 * (n - 1));
  return c;
}

// Placidus: a cusp's meridian distance is its share of its own semi-arc.
inline double PlacidusReference(double ramc, double phi, double eps, double share, bool below) {
  const double mc = sphere::Mc(ramc, eps);
  const double ac = sphere::Ascendant(ramc, phi, eps);
  auto f = [&](double lon) {
    const Vec v = sphere::Ecliptic(lon, eps);
    const double dsa = sphere::Deg(
        std::acos(-std::tan(sphere::Rad(phi)) * std::tan(sphere::Rad(sphere::Declination(v)))));
    const double md = Fold(sphere::RightAscension(v) - ramc);
    return below ? md - (dsa + share * (180 - dsa)) : md - share * dsa;
  };
  if (below) return sphere::Root(f, ac + 0.01, ac + Fold(mc + 180 - ac) - 0.01);
  return sphere::Root(f, mc + 0.01, mc + Fold(ac - mc) - 0.01);
}

inline Cusps Reference(int code, const Sky& h) {
  const double ramc = h.ramc;
  const double phi = h.phi;
  const double eps = h.eps;
  const double mc = sphere::Mc(ramc, eps);
  const double ac = sphere::Ascendant(ramc, phi, eps);
  const sphere::Sky sky(ramc, phi);
  switch (code) {
    case hsPlacidus:
      return Complete(mc, PlacidusReference(ramc, phi, eps, 1.0 / 3, false),
                      PlacidusReference(ramc, phi, eps, 2.0 / 3, false), ac,
                      PlacidusReference(ramc, phi, eps, 1.0 / 3, true),
                      PlacidusReference(ramc, phi, eps, 2.0 / 3, true));
    case hsGOH: {
      // Ascendants of the moments that trisect the MC degree's semi-arc.
      const double decl = sphere::Declination(sphere::Ecliptic(mc, eps));
      const double dsa =
          sphere::Deg(std::acos(-std::tan(sphere::Rad(phi)) * std::tan(sphere::Rad(decl))));
      auto asc = [&](double part) { return sphere::Ascendant(ramc + part * dsa, phi, eps); };
      return Complete(mc, asc(-2.0 / 3), asc(-1.0 / 3), ac, asc(1.0 / 3), asc(2.0 / 3));
    }
    case hsRegiomontan: {
      // Circles through the north and south points and the equator's
      // thirty-degree divisions.
      auto cusp = [&](int k) {
        return sphere::EastOfMc(sphere::Cross(sky.north, sphere::EquatorPoint(ramc + 30.0 * k)), ramc, eps);
      };
      return Complete(mc, cusp(1), cusp(2), ac, cusp(4), cusp(5));
    }
    case hsCampanus: {
      // Circles through the north and south points and the prime vertical's
      // divisions.
      auto cusp = [&](int k) {
        const double t = sphere::Rad(30.0 * k);
        const Vec p = std::cos(t) * sky.zenith + std::sin(t) * sky.east;
        return sphere::EastOfMc(sphere::Cross(sky.north, p), ramc, eps);
      };
      return Complete(mc, cusp(1), cusp(2), ac, cusp(4), cusp(5));
    }
    case hsAzimuth: {
      // Vertical circles through the horizon's divisions, counted from the
      // horizon point below the MC towards the east. Within the obliquity of
      // the equator the MC may culminate on the far side of the zenith, and
      // that point is then the north point north of the equator, the south
      // point south of it.
      const Vec m = sphere::Ecliptic(mc, eps);
      const Vec below = sphere::Unit(m + (-sphere::Dot(m, sky.zenith)) * sky.zenith);
      auto cusp = [&](int k) {
        const double t = sphere::Rad(30.0 * k);
        const Vec p = std::cos(t) * below + std::sin(t) * sky.east;
        return sphere::EastOfMc(sphere::Cross(sky.zenith, p), ramc, eps);
      };
      return Complete(mc, cusp(1), cusp(2), sphere::Vertex(ramc, phi, eps, false), cusp(4), cusp(5));
    }
    case hsTopozentrisch: {
      // Ascendants under the topocentric poles.
      const double t = std::tan(sphere::Rad(phi));
      const double p1 = sphere::Deg(std::atan(t / 3));
      const double p2 = sphere::Deg(std::atan(2 * t / 3));
      auto cusp = [&](int k, double pole) { return sphere::Ascendant(ramc + 30.0 * k - 90, pole, eps); };
      return Complete(mc, cusp(1, p1), cusp(2, p2), ac, cusp(4, p2), cusp(5, p1));
    }
    case hsAlcabitius: {
      // The AC's semi-arcs in right ascension trisected on hour circles.
      const double ra = sphere::RightAscension(sphere::Ecliptic(ac, eps));
      const double day = Fold(ra - ramc);
      const double night = 180 - day;
      auto lon = [&](double r) { return sphere::LongitudeOfRa(r, eps); };
      return Complete(mc, lon(ramc + day / 3), lon(ramc + 2 * day / 3), ac, lon(ra + night / 3),
                      lon(ra + 2 * night / 3));
    }
    case hsPorphyrios: {
      const double upper = Fold(ac - mc);
      const double lower = Fold(mc + 180 - ac);
      return Complete(mc, mc + upper / 3, mc + 2 * upper / 3, ac, ac + lower / 3, ac + 2 * lower / 3);
    }
    case hsMorinus: {
      // The equator's divisions carried along circles of longitude: the
      // ecliptic longitude of the equator point itself.
      auto cusp = [&](int k) {
        const Vec p = sphere::EquatorPoint(ramc + 30.0 * k);
        const double e = sphere::Rad(eps);
        return Fold(sphere::Deg(std::atan2(p.y * std::cos(e) + p.z * std::sin(e), p.x)));
      };
      return Complete(cusp(0), cusp(1), cusp(2), cusp(3), cusp(4), cusp(5));
    }
    case hsMeridian: {
      auto cusp = [&](int k) { return sphere::LongitudeOfRa(ramc + 30.0 * k, eps); };
      return Complete(mc, cusp(1), cusp(2), cusp(3), cusp(4), cusp(5));
    }
    case hsZodiakal: return Equal(0);
    case hsEqualDefiniert: return Equal(mc);
    case hsACHaeuser: return Equal(ac);
    case hsMCHaeuser: return Equal(mc + 90);
    case hsSonnenHaeuser: return Equal(h.sun);
    case hsMondHaeuser: return Equal(h.moon);
    case hsKnotenHaeuser: return Equal(h.node);
    case hsErdhaeuser: return Equal(180);
    case hsVehlowAC: return Equal(ac - 15);
    case hsVehlowSo: return Equal(h.sun - 15);
    default: return Cusps{};
  }
}

// A set is in zodiac order when the twelve steps from each cusp to the next,
// counter-clockwise, go round the circle exactly once. Steps closer to zero
// than the margin (two cusps nearly on one point) leave the order open.
enum class Order { InOrder, OutOfOrder, Open };
inline Order OrderOf(const Cusps& c) {
  constexpr double kMargin = 1e-4;
  double round = 0;
  for (int n = 1; n <= 12; ++n) {
    if (!std::isfinite(c[n])) return Order::OutOfOrder;
    const double step = Fold(c[n % 12 + 1] - c[n]);
    if (step < kMargin || step > 360 - kMargin) return Order::Open;
    round += step;
  }
  return std::fabs(round - 360) < 1e-6 ? Order::InOrder : Order::OutOfOrder;
}

// Placidus divides the semi-arc of every degree between the angles; beyond
// the polar circles some degrees of each half of the ecliptic never rise or
// never set and have none.
inline bool EveryDegreeRisesAndSets(double phi, double eps) {
  return std::tan(sphere::Rad(std::fabs(phi))) * std::tan(sphere::Rad(eps)) < 1;
}

// Whether the system has its cusps in this sky; none when two of them fall
// so close together that the order is open.
inline std::optional<bool> CuspsDefined(int code, const Sky& sky) {
  if (code == hsPlacidus && !EveryDegreeRisesAndSets(sky.phi, sky.eps)) return false;
  const Order order = OrderOf(Reference(code, sky));
  if (order == Order::Open) return std::nullopt;
  return order == Order::InOrder;
}

// Every system that computes its cusps (int, not the code's byte type, so
// that a case prints as a number).
inline constexpr int kComputedSystems[] = {
    hsPlacidus, hsGOH, hsZodiakal, hsEqualDefiniert, hsRegiomontan, hsACHaeuser, hsMCHaeuser,
    hsSonnenHaeuser, hsMondHaeuser, hsKnotenHaeuser, hsCampanus, hsTopozentrisch, hsMorinus,
    hsMeridian, hsErdhaeuser, hsVehlowAC, hsVehlowSo, hsAlcabitius, hsPorphyrios, hsAzimuth,
};

// The sky of a birth as the textbooks give it: the mean sidereal time at
// the place and the true obliquity of the UT moment.
inline Sky SkyAtBirth(double jdUt, double latitude, double longitude) {
  Sky sky;
  sky.phi = latitude;
  sky.ramc = Fold(sphere::MeanSiderealTime(jdUt) + longitude);
  sky.eps = sphere::TrueObliquity(jdUt);
  return sky;
}

// Whether the system has cusps at a birth; none where the answer changes
// within the rounding of the sidereal time and the obliquity (a program may
// take the apparent ones), or where two cusps nearly meet.
inline std::optional<bool> CuspsDefinedAtBirth(int code, double jdUt, double latitude, double longitude) {
  const Sky birth = SkyAtBirth(jdUt, latitude, longitude);
  std::optional<bool> answer;
  for (const double dr : {-0.05, 0.0, 0.05}) {
    for (const double de : {-0.01, 0.0, 0.01}) {
      Sky sky = birth;
      sky.ramc = Fold(sky.ramc + dr);
      sky.eps += de;
      const std::optional<bool> here = CuspsDefined(code, sky);
      if (!here || (answer && *answer != *here)) return std::nullopt;
      answer = here;
    }
  }
  return answer;
}

}  // namespace house_reference
