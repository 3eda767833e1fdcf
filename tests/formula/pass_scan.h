#pragma once
// An own scan for the moments at which a moving longitude passes a degree,
// to check the time search against: the miss (longitude minus degree,
// folded into [-180, 180)) is stepped from a start, never by more than the
// time the body needs at its greatest motion for the distance still left,
// so no pass lies between two steps; a pass found is the stretch of time in
// which the miss stays below the acceptance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "core/astro_math.h"

// Where the search counts as standing on the degree: 0.006 degrees, about
// 22 arc seconds, finer than a chart shows a position.
inline constexpr double kOnDegree = 0.006;

// A stretch of time in which the miss stays within kOnDegree: one pass over
// the degree, two close together at a station, or a touch at a station that
// comes near the degree without reaching it (not real).
struct TPassWindow {
  double From = 0;
  double To = 0;
  bool Real = true;
  bool Contains(double jd) const { return jd >= From - 1e-5 && jd <= To + 1e-5; }
};

class TPassScan {
 public:
  // miss(jd): longitude minus degree in [-180, 180); fastest: a bound of its
  // daily change, in degrees.
  TPassScan(std::function<double(double)> miss, double fastest) : Miss_(std::move(miss)), Fastest_(fastest) {}

  // The first pass from start in the direction dir (+1 later, -1 earlier),
  // within horizon days; with realOnly, touches that do not reach the
  // degree are passed over.
  std::optional<TPassWindow> FirstPass(double start, int dir, double horizon, bool realOnly = false) const
  {
    double t = start;
    double f = Miss_(t);
    while (std::fabs(t - start) <= horizon) {
      if (std::fabs(f) < kOnDegree) {
        TPassWindow w{Edge(t, -1), Edge(t, 1)};
        w.Real = ReachedIn(w);
        if (w.Real || !realOnly) return w;
        // On past the touch.
        t = (dir > 0 ? w.To : w.From) + dir * 1e-4;
        f = Miss_(t);
        continue;
      }
      const double dt = std::max(0.9 * std::fabs(f) / Fastest_, 1e-7);
      const double next = Miss_(t + dir * dt);
      // The bound holds, or the scan could step over a pass.
      EXPECT_LE(std::fabs(NormRange(next - f, -180, 180)), Fastest_ * dt + 1e-9) << "moves faster than assumed";
      t += dir * dt;
      f = next;
    }
    return std::nullopt;
  }

  // The passes a search from start may land on: the nearer of the first
  // ones on the two sides, or both where their distances differ by less
  // than a quarter (the search heads where the value shrinks, which need
  // not be the nearer side in time when the motion changes on the way).
  std::vector<TPassWindow> NearestPasses(double start, double horizon, bool realOnly = false) const
  {
    const std::optional<TPassWindow> later = FirstPass(start, 1, horizon, realOnly);
    const std::optional<TPassWindow> earlier = FirstPass(start, -1, horizon, realOnly);
    const double toLater = later ? std::max(0.0, later->From - start) : 1e12;
    const double toEarlier = earlier ? std::max(0.0, start - earlier->To) : 1e12;
    std::vector<TPassWindow> passes;
    if (later && (toLater <= toEarlier || toEarlier > 0.75 * toLater)) passes.push_back(*later);
    if (earlier && (toEarlier <= toLater || toLater > 0.75 * toEarlier)) passes.push_back(*earlier);
    return passes;
  }

  // The nearest passes, and where the nearest is a touch that does not
  // reach the degree, also the nearest that do: the search may take the
  // touch or pass over it.
  std::vector<TPassWindow> Expected(double start, double horizon) const
  {
    std::vector<TPassWindow> passes = NearestPasses(start, horizon);
    if (std::any_of(passes.begin(), passes.end(), [](const TPassWindow& w) { return !w.Real; }))
      for (const TPassWindow& w : NearestPasses(start, horizon, true)) passes.push_back(w);
    return passes;
  }

  double Miss(double jd) const { return Miss_(jd); }

 private:
  // The edge of the window that contains inside, towards dir: steps out
  // while the miss stays within kOnDegree, then halves the last step.
  double Edge(double inside, int dir) const
  {
    const double step = 0.5 * kOnDegree / Fastest_;
    double in = inside;
    double out = inside + dir * step;
    while (std::fabs(Miss_(out)) < kOnDegree) {
      in = out;
      out += dir * step;
    }
    for (int i = 0; i < 40; ++i) {
      const double m = (in + out) / 2;
      (std::fabs(Miss_(m)) < kOnDegree ? in : out) = m;
    }
    return in;
  }

  // Whether the degree is reached inside the window: the miss changes sign
  // between its edges, or its extreme inside (a station, found by the
  // golden section) lies on the other side of 0.
  bool ReachedIn(const TPassWindow& w) const
  {
    const double side = Miss_(w.From) < 0 ? -1 : 1;
    if (side * Miss_(w.To) <= 0) return true;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = w.From, b = w.To;
    for (int i = 0; i < 80; ++i) {
      const double x1 = b - g * (b - a), x2 = a + g * (b - a);
      if (side * Miss_(x1) < side * Miss_(x2)) b = x2;
      else a = x1;
    }
    return side * Miss_((a + b) / 2) <= 0;
  }

  std::function<double(double)> Miss_;
  double Fastest_;
};
