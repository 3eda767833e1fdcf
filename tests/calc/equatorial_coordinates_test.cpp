// Right ascension, declination, azimuth and altitude of every body and of the
// axes, read first thing on a fresh horoscope (computed, and read back from a
// file record as the file window gives it), against the reference ephemeris
// turned into equatorial and horizon coordinates by the textbook formulas.

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "calc/astro/ephemeris.h"
#include "calc/horoscope_record.h"
#include "calc/points.h"
#include "tests/calc/astro/reference_positions.h"
#include "tests/calc/astro/sphere_reference.h"
#include "tests/calc/horoscope_fixture.h"

namespace {

// The place of an ecliptic point in the equator's and the horizon's frame,
// by vectors.
struct TEquatorial {
  double ra, decl;
};
struct THorizon {
  double az, alt;  // azimuth from the south through the west
};
struct TSeen {
  TEquatorial q;
  THorizon z;
};
TSeen Seen(double lon, double lat, double e, double lst, double phi) {
  const sphere::Vec v = sphere::Ecliptic(lon, e, lat);
  const sphere::Sky sky(lst, phi);
  return {{sphere::RightAscension(v), sphere::Declination(v)}, {sphere::Azimuth(v, sky), sphere::Altitude(v, sky)}};
}

struct TExpected {
  int code;
  TEquatorial q;
  THorizon z;
  double extra;  // for what the chart gives less closely: nodes, asteroids, axes
};

// Selectors of CPlanBasis::GetValue / THorBasis::GetPointValue.
constexpr int kRa = 3, kDecl = 4, kAz = 5, kAlt = 6;

class EquatorialCoordinates : public HoroscopeTest {
 protected:
  void SetUp() override {
    HoroscopeTest::SetUp();
    for (const TReferencePosition& r : LoadReferencePositions())
      if (r.frame == 'G') moments_[r.jdTT].push_back(r);
  }

  // What a user must see for each body of the reference at the moment and
  // place, and for AC and MC.
  static std::vector<TExpected> Expected(const std::vector<TReferencePosition>& bodies, double jdTT, double jdUt,
                                         double lon, double phi) {
    std::vector<TExpected> out;
    const double e = sphere::TrueObliquity(jdTT);
    const double lst = sphere::Fold(sphere::MeanSiderealTime(jdUt) + lon);
    for (const TReferencePosition& r : bodies) {
      const TSeen seen = Seen(r.longitude, r.latitude, e, lst, phi);
      // The nodes and the asteroids are given less closely by the ephemeris.
      const double extra = (r.code == 11 || r.code == 15 || (r.code >= 20 && r.code <= 23)) ? 0.005 : 0.0;
      out.push_back({r.code, seen.q, seen.z, extra});
    }
    const double em = sphere::MeanObliquity(jdUt);
    for (auto [code, x] : {std::pair{12, sphere::Ascendant(lst, phi, em)}, std::pair{13, sphere::Mc(lst, em)}}) {
      const TSeen seen = Seen(x, 0, e, lst, phi);
      out.push_back({code, seen.q, seen.z, 0.005});
    }
    return out;
  }

  // The chart's own positions agree with the reference within 0.003 degrees
  // (the nodes and asteroids 0.008); its sidereal time, linear in the days,
  // drifts from the quadratic one by some arc seconds over the centuries of
  // the reference, which the horizon coordinates and the axes take over.
  static void Compare(double seen, double expected, int selector, const TExpected& x, const std::string& where) {
    const double tolerance = (selector == kRa || selector == kDecl ? 0.01 : 0.015) + x.extra;
    double gap = selector == kRa || selector == kAz ? sphere::Separation(seen, expected) : std::fabs(seen - expected);
    // Near the pole of its circle an angle along it says little.
    if (selector == kRa) gap *= std::cos(sphere::Rad(x.q.decl));
    if (selector == kAz) gap *= std::cos(sphere::Rad(x.z.alt));
    const char* names[] = {"", "", "", "RA", "decl", "azimuth", "altitude"};
    EXPECT_LE(gap, tolerance) << where << " code " << x.code << " " << names[selector] << " seen " << seen
                              << " expected " << expected;
  }

  std::map<double, std::vector<TReferencePosition>> moments_;
};

// For each seeded birth and each coordinate, a fresh horoscope is asked for
// that coordinate of every body before anything else: once computed from the
// birth data, once read from the file record the computed one writes.
TEST_F(EquatorialCoordinates, EveryCoordinateOfEveryBodyIsRightWhenReadFirst) {
  std::mt19937 random(75);
  std::vector<double> jds;
  for (const auto& m : moments_) jds.push_back(m.first);
  std::shuffle(jds.begin(), jds.end(), random);
  std::uniform_real_distribution<double> longitude(-180.0, 180.0), latitude(-66.0, 66.0);
  std::map<int, int> positionOfCode;
  for (int p = 0; p < 40; ++p) positionOfCode[settings_.PointTable[p]] = p;

  int births = 0, compared = 0;
  std::set<int> codes;
  for (size_t i = 0; i < 120 && i < jds.size(); ++i, ++births) {
    const double jdTT = jds[i];
    const double jdUt = EtToUt(jdTT - kEphemerisDayZero);
    const double lon = longitude(random), phi = latitude(random);
    const std::vector<TExpected> expected = Expected(moments_[jdTT], jdTT, jdUt, lon, phi);
    for (int selector : {kRa, kDecl, kAz, kAlt}) {
      for (bool fromRecord : {false, true}) {
        std::unique_ptr<THorBasis> h = Radix(jdUt, lon, phi);
        if (fromRecord) {
          TARec rec{};
          h->StoreToArec(rec);
          h = std::make_unique<THorBasis>(0);
          h->Clear();
          h->InitFromArec(rec);
          h->SetStored(1);
        }
        std::ostringstream where;
        where.precision(10);
        where << (fromRecord ? "record" : "computed") << " JD(UT) " << jdUt << " at " << lon << " E " << phi
              << " N";
        for (const TExpected& x : expected) {
          ASSERT_TRUE(positionOfCode.count(x.code)) << x.code;
          // By table position as the details page reads it, and by code as a
          // formula reads it.
          CPlanBasis* point = h->PlanetObject(positionOfCode[x.code]);
          const double seen = point->GetValue(selector);
          // The asteroid file ends in 2102: later, a chart shows no asteroids.
          if (!point->IsAvailable()) {
            EXPECT_TRUE(x.code >= 20 && x.code <= 23 && jdTT > 2489000) << where.str() << " code " << x.code;
            continue;
          }
          const double byCode = h->GetPointValue(x.code, selector);
          const double want = selector == kRa     ? x.q.ra
                              : selector == kDecl ? x.q.decl
                              : selector == kAz   ? x.z.az
                                                  : x.z.alt;
          Compare(seen, want, selector, x, where.str());
          Compare(byCode, want, selector, x, where.str() + " by code");
          codes.insert(x.code);
          ++compared;
        }
        if (HasFailure()) return;
      }
    }
  }
  EXPECT_GE(births, 100);
  EXPECT_GE(codes.size(), 19u) << "every body of the reference and both axes";
  EXPECT_GT(compared, 100 * 4 * 2 * 19);
}

}  // namespace
