// Astro-cartography lines checked against the test's own astronomy: the
// meridian and horizon of each point, the birthplace lines, the nearest
// line, the labels and the flat map's runs.
#include "globe_fixture.h"

#include "core/codepage.h"
#include "core/markup.h"
#include "core/place_value.h"
#include "core/time_value.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kJ2000 = 2451545.0;
// IAU 1976 mean obliquity and IAU 1982 Greenwich mean sidereal time at J2000.
constexpr double kObliquityJ2000 = 23.0 + 26.0 / 60 + 21.448 / 3600;
double GmstIau1982(double jd)
{
  const double t = (jd - kJ2000) / 36525;
  return Norm360(280.46061837 + 360.98564736629 * (jd - kJ2000) + t * t * (0.000387933 - t / 38710000));
}

struct TEquatorial {
  double Ra, Decl;
};

TEquatorial ToEquatorial(double lambda, double beta)
{
  const double e = kObliquityJ2000 * M_PI / 180, l = lambda * M_PI / 180, b = beta * M_PI / 180;
  const double x = std::cos(b) * std::cos(l);
  const double y = std::cos(b) * std::sin(l) * std::cos(e) - std::sin(b) * std::sin(e);
  const double z = std::cos(b) * std::sin(l) * std::sin(e) + std::sin(b) * std::cos(e);
  return {Norm360(std::atan2(y, x) * 180 / M_PI), std::asin(z) * 180 / M_PI};
}

double Apart(double a, double b) { return std::abs(NormRange(a - b, -180, 180)); }

// Ecliptic positions with declinations between 10 and 28 degrees either side.
const struct {
  double Lambda, Beta;
} kPoints[] = {{45, 5}, {100, -3}, {140, 1.5}, {215, -6}, {250, 2}, {280.5, -7}, {320, 4.5}, {75, 0.2}};

CTime TimeAt(double jd)
{
  CTime t;
  t.SetJulianDay(jd);
  return t;
}

}  // namespace

TEST_F(GlobeTest, MeridianAndHorizonLinesLieWhereThePointCulminatesRisesAndSets)
{
  const CTime time = TimeAt(kJ2000);
  const double gmst = GmstIau1982(kJ2000);
  COrt place;
  for (const int method : {kAkgSchwickert, kAkgLewis}) {
    for (const auto& p : kPoints) {
      SCOPED_TRACE(testing::Message() << "method " << method << " at " << p.Lambda << "/" << p.Beta);
      TGlobeCore globe;
      TLinePoint point{1, "So", 0xFF, p.Lambda, p.Beta};
      LineSetOfPoint(globe, point, time.GetObliquity(), 0, place, time, method, true);
      const TGlobeOverlay& lines = *globe.Overlay(kLineOverlay);
      ASSERT_EQ(lines.ObjectCount(), 2);
      // Method 1 takes the point on the ecliptic.
      const TEquatorial q = ToEquatorial(p.Lambda, method == kAkgSchwickert ? 0 : p.Beta);
      ASSERT_GE(std::abs(q.Decl), 10);
      const double zenith = q.Ra - gmst;
      int meridianSamples = 0, horizonSamples = 0, halves[3] = {};
      for (int i = 0; i < lines.ObjectCount(); ++i) {
        auto* line = dynamic_cast<TGlobeAkgObject*>(lines.Object(i));
        ASSERT_NE(line, nullptr);
        const bool meridian = dynamic_cast<TGlobeMCICBaseObject*>(line) != nullptr;
        EXPECT_EQ(meridian ? line->HalfLetters : std::string("AD"), line->HalfLetters);
        // From either start: the globe's and the flat map's.
        for (const double start : {-1.0, FlatStartParameter(line->GetPoleLatitude(), line->GetPoleLongitude())}) {
          for (const TTraceSample& s : TraceSamples(*line, start)) {
            ++halves[s.Half];
            if (meridian) {
              EXPECT_LE(Apart(s.Longitude, zenith + (s.Half == 1 ? 0 : 180)), 0.05)
                  << (s.Half == 1 ? "M" : "I") << " at latitude " << s.Latitude;
              ++meridianSamples;
              continue;
            }
            const double k = -TanDeg(s.Latitude) * TanDeg(q.Decl);
            if (std::abs(k) > 0.7) continue;
            const double h0 = std::acos(k) * 180 / M_PI;
            EXPECT_LE(Apart(s.Longitude, zenith + (s.Half == 1 ? -h0 : h0)), 0.05)
                << (s.Half == 1 ? "A" : "D") << " at latitude " << s.Latitude;
            ++horizonSamples;
          }
        }
      }
      EXPECT_EQ(meridianSamples, 2 * kTraceSampleCount);
      EXPECT_GT(horizonSamples, 60);
      EXPECT_GT(halves[1], 40);
      EXPECT_GT(halves[2], 40);
    }
  }
  // Without "MC-Linien" method 1 draws the horizon alone; method 2 always both.
  TGlobeCore globe;
  LineSetOfPoint(globe, {1, "So", 0, 280, 0}, time.GetObliquity(), 0, place, time, kAkgSchwickert, false);
  ASSERT_EQ(globe.Overlay(kLineOverlay)->ObjectCount(), 1);
  EXPECT_NE(dynamic_cast<TGlobeACDC0Object*>(globe.Overlay(kLineOverlay)->Object(0)), nullptr);
  LineSetOfPoint(globe, {1, "So", 0, 280, 0}, time.GetObliquity(), 0, place, time, kAkgLewis, false);
  EXPECT_EQ(globe.Overlay(kLineOverlay)->ObjectCount(), 3);
}

TEST_F(GlobeTest, BirthLinesRunThroughTheBirthplace)
{
  auto g = ShippedGlobe(400, 400, TGlobeProjection::gpSpherical);
  // At 45 degrees the pole of the meridian case once came out as a null
  // vector; the equator and the south are there for the signs.
  for (const double b : {52.52, 45.0, 0.0, -33.9}) {
    for (const double l : {13.41, -122.4}) {
      SCOPED_TRACE(testing::Message() << "birthplace " << b << "/" << l);
      g->SetBirthPlace(b, l);
      ClearLines(*g);
      // A point on the MC gives the birthplace meridian; 90 degrees before
      // it, the prime vertical; every line goes through the birthplace.
      const double mc = 123.4;
      for (const double lambda : {mc, mc - 90, mc - 37}) {
        AddRelocationLine(*g, 1, "So", mc - lambda, 0);
      }
      const TGlobeOverlay& lines = *g->Overlay(kLineOverlay);
      ASSERT_EQ(lines.ObjectCount(), 3);
      for (int i = 0; i < 3; ++i) {
        const auto& line = *static_cast<TGlobeAkgObject*>(lines.Object(i));
        const double pLat = line.GetPoleLatitude(), pLon = line.GetPoleLongitude();
        const double toBirthplace =
            SinDeg(pLat) * SinDeg(b) + CosDeg(pLat) * CosDeg(b) * CosDeg(l - pLon);
        EXPECT_NEAR(toBirthplace, 0, 1e-9) << "line " << i;
      }
      const auto& meridian = *static_cast<TGlobeAkgObject*>(lines.Object(0));
      for (const TTraceSample& s : TraceSamples(meridian, -1))
        EXPECT_TRUE(Apart(s.Longitude, l) < 0.01 || Apart(s.Longitude, l + 180) < 0.01) << s.Longitude;
      const auto& vertical = *static_cast<TGlobeAkgObject*>(lines.Object(1));
      // The prime vertical's pole lies on the birthplace meridian, 90
      // degrees from the birthplace.
      EXPECT_NEAR(std::abs(vertical.GetPoleLatitude()), 90 - std::abs(b), 1e-6);
      if (b != 0) {
        EXPECT_LT(std::min(Apart(vertical.GetPoleLongitude(), l), Apart(vertical.GetPoleLongitude(), l + 180)), 1e-6);
      }
      EXPECT_EQ(meridian.HalfLetters, "RR");
    }
  }
  // The same through the line set of a point on the MC.
  auto h = BerlinRadix();
  g->SetBirthPlace(h->GetOrt().GetLatitude(), h->GetOrt().GetLongitude());
  ClearLines(*g);
  const double mc = h->PlanetLongitude(13);
  LineSetOfPoint(*g, {13, "MC", 0, mc, 0}, h->GetObliquity(), mc, h->GetOrt(), h->GetTime(), kAkgRelocation, false);
  ASSERT_EQ(g->Overlay(kLineOverlay)->ObjectCount(), 1);
  for (const TTraceSample& s : TraceSamples(*static_cast<TGlobeAkgObject*>(g->Overlay(kLineOverlay)->Object(0)), -1))
    EXPECT_TRUE(Apart(s.Longitude, 13.41) < 0.01 || Apart(s.Longitude, 193.41) < 0.01) << s.Longitude;
  // The geogram of the MC, the point on the birthplace meridian, is that
  // meridian: its pole lies on the equator, 90 degrees east or west.
  for (const int method : {kAkgGeogram, kAkgGeogram0}) {
    ClearLines(*g);
    LineSetOfPoint(*g, {13, "MC", 0, mc, 0}, h->GetObliquity(), mc, h->GetOrt(), h->GetTime(), method, false);
    ASSERT_EQ(g->Overlay(kLineOverlay)->ObjectCount(), 1);
    const auto& geogram = *static_cast<TGlobeAkgObject*>(g->Overlay(kLineOverlay)->Object(0));
    EXPECT_EQ(geogram.HalfLetters, "GG");
    EXPECT_NEAR(geogram.GetPoleLatitude(), 0, 0.02) << "method " << method;
    EXPECT_NEAR(Apart(geogram.GetPoleLongitude(), 13.41), 90, 0.02) << "method " << method;
  }
  // A local-space line joins the birthplace and the point's zenith.
  ClearLines(*g);
  auto* ls = AddLocalSpaceLine(*g, 1, "So", 100, -20, 0);
  ASSERT_NE(ls, nullptr);
  const double pLat = ls->GetPoleLatitude(), pLon = ls->GetPoleLongitude();
  EXPECT_NEAR(SinDeg(pLat) * SinDeg(52.52) + CosDeg(pLat) * CosDeg(52.52) * CosDeg(13.41 - pLon), 0, 1e-9);
  EXPECT_NEAR(SinDeg(pLat) * SinDeg(-20) + CosDeg(pLat) * CosDeg(-20) * CosDeg(100 - pLon), 0, 1e-9);
  EXPECT_EQ(ls->HalfLetters, "LL");
}

TEST_F(GlobeTest, FlatMapRunsNeverCrossTheMap)
{
  auto g = ShippedGlobe(1000, 500, TGlobeProjection::gpMercator);
  auto h = BerlinRadix();
  g->SetBirthPlace(52.52, 13.41);
  for (int method = kAkgSchwickert; method <= kAkgLocalSpace; ++method) AddPlanetLines(*g, *h, method);
  // Poles of every kind, from the equator to the poles, north and south.
  for (const double lat : {0.0, 0.5, -0.5, 10.0, -45.0, 66.6, -89.9, 89.9})
    for (const double lon : {-180.0, -179.5, -90.0, 0.0, 45.0, 179.9}) AddACDCLine(*g, 1, "So", lon, lat, 0);
  AddMCICLine(*g, 1, "So", 179.99, 0, 0);
  const TGlobeOverlay& lines = *g->Overlay(kLineOverlay);
  ASSERT_GT(lines.ObjectCount(), 100);
  int runs = 0;
  for (int i = 0; i < lines.ObjectCount(); ++i) {
    auto& line = *static_cast<TGlobeAkgObject*>(lines.Object(i));
    const double start = FlatStartParameter(line.GetPoleLatitude(), line.GetPoleLongitude());
    if (line.GetPoleLatitude() == 0) {
      EXPECT_EQ(start, 91);
    }
    for (const TTraceRun& run : TraceRuns(TraceSamples(line, start), g->View, g->DrawRect)) {
      ++runs;
      for (size_t k = 1; k < run.Points.size(); ++k)
        ASSERT_LT(std::abs(run.Points[k].x() - run.Points[k - 1].x()), 500)
            << "line " << i << " pole " << line.GetPoleLatitude() << "/" << line.GetPoleLongitude();
    }
  }
  EXPECT_GT(runs, 150);
  // Drawing fixes each line's start once.
  g->RedrawMap();
  for (int i = 0; i < lines.ObjectCount(); ++i) {
    auto& line = *static_cast<TGlobeAkgObject*>(lines.Object(i));
    EXPECT_NE(line.StartParameter, -1.0);
    EXPECT_EQ(line.StartParameter, FlatStartParameter(line.GetPoleLatitude(), line.GetPoleLongitude()));
  }
}

// Whether the segment from a to b meets the rectangle (edges included):
// clipped by its parameter against each of the four sides.
bool SegmentMeetsRect(QPoint a, QPoint b, const TGlobeRect& r)
{
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(a.x() - r.Left), double(r.Right - a.x()), double(a.y() - r.Top), double(r.Bottom - a.y())};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

bool Inside(QPoint p, const TGlobeRect& r) { return p.x() >= r.Left && p.x() <= r.Right && p.y() >= r.Top && p.y() <= r.Bottom; }

// Whether both ends lie beyond the same edge of the rectangle.
bool BeyondOneEdge(QPoint a, QPoint b, const TGlobeRect& r)
{
  return (a.x() < r.Left && b.x() < r.Left) || (a.x() > r.Right && b.x() > r.Right) ||
         (a.y() < r.Top && b.y() < r.Top) || (a.y() > r.Bottom && b.y() > r.Bottom);
}

struct TPieceCounts {
  int Inside = 0, Exits = 0, Returns = 0;
};

// The runs TraceRuns makes of a line's samples for a view: every piece
// between two samples of which one lies in the view is drawn, and nothing
// is drawn wholly beyond one edge.
TPieceCounts CheckDrawnPieces(const std::array<TTraceSample, kTraceSampleCount>& samples, const TGlobeProjector& projector,
                              const TGlobeRect& view)
{
  TPieceCounts counts;
  const bool flat = !projector.Spherical();
  std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> drawn;
  for (const TTraceRun& run : TraceRuns(samples, projector, view))
    for (size_t k = 1; k < run.Points.size(); ++k) {
      const QPoint a = run.Points[k - 1], b = run.Points[k];
      drawn.insert({{a.x(), a.y()}, {b.x(), b.y()}});
      EXPECT_FALSE(BeyondOneEdge(a, b, view))
          << "drawn beyond the view: (" << a.x() << "," << a.y() << ")-(" << b.x() << "," << b.y() << ")";
    }
  for (size_t k = 1; k < samples.size(); ++k) {
    const TTraceSample &s0 = samples[k - 1], &s1 = samples[k];
    // Where the flat map's date line cuts the circle nothing joins.
    if (flat && std::abs(NormRange(s0.Longitude - s1.Longitude, -180, 180)) > 179) continue;
    const TProjected p0 = projector.ProjectGeo({RoundInt(s0.Longitude * 60), RoundInt(s0.Latitude * 60)});
    const TProjected p1 = projector.ProjectGeo({RoundInt(s1.Longitude * 60), RoundInt(s1.Latitude * 60)});
    if (!p0.Facing || !p1.Facing || p0.Pos == p1.Pos || !SegmentMeetsRect(p0.Pos, p1.Pos, view)) continue;
    const bool in0 = Inside(p0.Pos, view), in1 = Inside(p1.Pos, view);
    counts.Inside += in0 && in1;
    counts.Exits += in0 && !in1;
    counts.Returns += !in0 && in1;
    if (!in0 && !in1) continue;
    EXPECT_EQ(drawn.count({{p0.Pos.x(), p0.Pos.y()}, {p1.Pos.x(), p1.Pos.y()}}), 1u)
        << (in0 && in1 ? "within" : in0 ? "leaving" : "coming back") << ": sample " << k << " (" << p0.Pos.x()
        << "," << p0.Pos.y() << ")-(" << p1.Pos.x() << "," << p1.Pos.y() << ")";
  }
  return counts;
}

std::array<TTraceSample, kTraceSampleCount> SamplesAsDrawn(const TGlobeAkgObject& line, const TGlobeProjector& projector)
{
  return TraceSamples(line, projector.Spherical() ? -1 : FlatStartParameter(line.GetPoleLatitude(), line.GetPoleLongitude()));
}

// Sections of the map through which the lines of a Berlin radix pass, leave
// and come back (the globe turned, a zoomed box of Europe, the flat map
// whose lines run beyond its top and bottom, and boxes drawn at random on
// both maps): every piece of a line between two samples in the view is
// drawn, and so is the piece on which it leaves the view for the edge and
// the one on which it comes back from it.
TEST_F(GlobeTest, LineThatLeavesTheViewAndComesBackIsDrawnToTheEdgeAndOnFromIt)
{
  auto h = BerlinRadix();
  struct TCase {
    std::string Name;
    TGlobeProjection Projection;
    int Width, Height;
    TGlobeRect Box;  // arc minutes; empty for the whole map
  };
  std::vector<TCase> cases = {{"europe", TGlobeProjection::gpSpherical, 800, 600, {-10 * 60, 35 * 60, 45 * 60, 62 * 60}},
                              {"europe-flat", TGlobeProjection::gpMercator, 800, 600, {-10 * 60, 35 * 60, 45 * 60, 62 * 60}},
                              {"tropics", TGlobeProjection::gpSpherical, 600, 600, {60 * 60, -30 * 60, 130 * 60, 20 * 60}},
                              {"flat", TGlobeProjection::gpMercator, 1000, 500, {}}};
  std::mt19937 random(8424);
  std::uniform_int_distribution<int> west(-170, 150), south(-70, 55), size(6, 40);
  for (int i = 0; i < 12; ++i) {
    const int w = west(random), s = south(random), wide = size(random), high = size(random);
    cases.push_back({"random " + std::to_string(i), i % 2 ? TGlobeProjection::gpMercator : TGlobeProjection::gpSpherical,
                     600, 500, {w * 60, s * 60, std::min(w + wide, 179) * 60, std::min(s + high, 80) * 60}});
  }
  TPieceCounts total;
  for (const TCase& c : cases) {
    auto g = ShippedGlobe(c.Width, c.Height, c.Projection);
    g->SetBirthPlace(52.52, 13.41);
    if (c.Box.Right != c.Box.Left) g->SetViewRect(c.Box);
    for (int method = kAkgSchwickert; method <= kAkgLocalSpace; ++method) AddPlanetLines(*g, *h, method);
    g->RedrawMap();
    const TGlobeOverlay& lines = *g->Overlay(kLineOverlay);
    for (int i = 0; i < lines.ObjectCount(); ++i) {
      auto& line = *static_cast<TGlobeAkgObject*>(lines.Object(i));
      SCOPED_TRACE(testing::Message() << c.Name << ", line " << i << " " << LabelText(line, kLabelListLine));
      const TPieceCounts n = CheckDrawnPieces(SamplesAsDrawn(line, g->View), g->View, g->DrawRect);
      total.Inside += n.Inside;
      total.Exits += n.Exits;
      total.Returns += n.Returns;
    }
  }
  EXPECT_GT(total.Inside, 500);
  EXPECT_GT(total.Exits, 40);
  EXPECT_GT(total.Returns, 40);
}

// On the flat map each line of a Berlin radix, with the top of the view put
// just below its northernmost sample or two: the line leaves the view over
// the top for one sample or for two and comes back; both pieces beside the
// excursion are drawn, the one out to the edge and the one back from it.
TEST_F(GlobeTest, LineThatPeeksOverTheTopForASampleOrTwoIsDrawnOnBothSides)
{
  auto h = BerlinRadix();
  auto g = ShippedGlobe(1000, 500, TGlobeProjection::gpMercator);
  g->SetBirthPlace(52.52, 13.41);
  for (int method = kAkgSchwickert; method <= kAkgLocalSpace; ++method) AddPlanetLines(*g, *h, method);
  g->RedrawMap();
  const TGlobeOverlay& lines = *g->Overlay(kLineOverlay);
  int peeks[3] = {0, 0, 0};
  for (int i = 0; i < lines.ObjectCount(); ++i) {
    auto& line = *static_cast<TGlobeAkgObject*>(lines.Object(i));
    const auto samples = SamplesAsDrawn(line, g->View);
    std::vector<int> y;
    for (const TTraceSample& s : samples) y.push_back(g->View.ProjectGeo({RoundInt(s.Longitude * 60), RoundInt(s.Latitude * 60)}).Pos.y());
    const size_t top = static_cast<size_t>(std::min_element(y.begin() + 3, y.end() - 3) - y.begin());
    if (y[top] > y[top - 1] || y[top] > y[top + 1]) continue;
    for (const int out : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "line " << i << " " << LabelText(line, kLabelListLine) << ", " << out
                                      << " sample(s) over the top");
      // The view's top at the y of the first sample that is to stay in.
      std::vector<int> near(y.begin() + static_cast<long>(top) - 3, y.begin() + static_cast<long>(top) + 4);
      std::sort(near.begin(), near.end());
      if (near[static_cast<size_t>(out) - 1] == near[static_cast<size_t>(out)]) continue;
      TGlobeRect view = g->DrawRect;
      view.Top = near[static_cast<size_t>(out)];
      const TPieceCounts n = CheckDrawnPieces(samples, g->View, view);
      EXPECT_GE(n.Returns, 1);
      if (n.Returns >= 1) ++peeks[out];
    }
  }
  EXPECT_GE(peeks[1], 4);
  EXPECT_GE(peeks[2], 4);
}

// A local-space line of a point whose zenith is the birthplace itself, or
// the place opposite it, has no circle through both: it is drawn as the
// birthplace meridian.
TEST_F(GlobeTest, LocalSpaceLineOfAPointAboveTheBirthplaceIsItsMeridian)
{
  auto host = ShippedGlobe(200, 200, TGlobeProjection::gpSpherical);
  for (const double lat : {52.5, -33.9, 0.0})
    for (const double lon : {13.4, -122.5, 180.0}) {
      for (const bool opposite : {false, true}) {
        SCOPED_TRACE(testing::Message() << "birthplace " << lat << "/" << lon << (opposite ? ", opposite" : ""));
        host->SetBirthPlace(lat, lon);
        ClearLines(*host);
        TGlobeAkgObject* line =
            AddLocalSpaceLine(*host, 1, "So", opposite ? lon + 180 : lon, opposite ? -lat : lat, 0);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->GetPoleLatitude(), 0, 1e-9);
        EXPECT_NEAR(Apart(line->GetPoleLongitude(), lon), 90, 1e-9);
        for (const TTraceSample& s : TraceSamples(*line, -1))
          EXPECT_TRUE(Apart(s.Longitude, lon) < 0.01 || Apart(s.Longitude, lon + 180) < 0.01 || std::abs(s.Latitude) > 89.99)
              << s.Longitude << "/" << s.Latitude;
      }
    }
}

TEST(GlobeLines, StartSearchEndsForEveryPole)
{
  // Circles through the poles, and poles no circle can be traced from,
  // start where a meridian would.
  EXPECT_EQ(FlatStartParameter(0, 30), 91);
  EXPECT_EQ(FlatStartParameter(std::nan(""), 30), 91);
  EXPECT_EQ(FlatStartParameter(30, std::numeric_limits<double>::infinity()), 91);
  // Any other circle starts on the date line, for a pole in the north and in
  // the south alike.
  for (const double lat : {1e-9, 0.01, 23.4, 60.0, 89.999, -1e-9, -5.0, -70.0})
    for (const double lon : {-180.0, -100.0, 0.0, 77.7, 179.99}) {
      const double t = FlatStartParameter(lat, lon);
      ASSERT_TRUE(t >= 0 && t < 360) << lat << "/" << lon;
      // The starting point lies on the date line: how far it is from it on
      // the sphere (a circle that passes a pole turns its longitude there
      // faster than the search can follow).
      const double tt = NormRange(t, -180, 180);
      const double l = TraceLongitude(lat, lon, tt);
      const double b = std::asin(std::clamp(SinDeg(tt) * CosDeg(lat), -1.0, 1.0)) * 180 / M_PI;
      EXPECT_LT(std::asin(std::abs(CosDeg(b) * SinDeg(l))) * 180 / M_PI, 0.05) << lat << "/" << lon << " starts at " << l;
      EXPECT_LE(CosDeg(b) * CosDeg(l), 1e-3);
    }
}

TEST_F(GlobeTest, NearestLineMeasuresFromTheCircle)
{
  TGlobeCore globe;
  double distance = -1;
  EXPECT_EQ(NearestLine(globe, 52.5, 13.4, distance), nullptr);
  EXPECT_EQ(distance, 0);

  TGlobeAkgObject* horizon = AddACDCLine(globe, 1, "So", 30, 20, 0xFF);
  TGlobeAkgObject* meridian = AddMCICLine(globe, 2, "Mo", -60, -10, 0xFF00);
  ASSERT_NE(horizon, nullptr);
  ASSERT_NE(meridian, nullptr);
  // On a line: 0 km; at its pole (the point's zenith): a quarter of the
  // earth's circumference.
  for (const TTraceSample& s : TraceSamples(*horizon, -1)) {
    EXPECT_EQ(NearestLine(globe, s.Latitude, s.Longitude, distance), horizon);
    EXPECT_LT(distance, 1.0);
  }
  // The Sun's zenith lies 70 degrees from the Moon's meridians.
  EXPECT_EQ(NearestLine(globe, 20, 30, distance), meridian);
  EXPECT_NEAR(distance, 40000.0 * 70 / 360, 1e-3);
  EXPECT_EQ(NearestLine(globe, 50, -60, distance), meridian);
  EXPECT_NEAR(distance, 0, 1e-3);
  // Where both lines pass, the first wins.
  EXPECT_EQ(NearestLine(globe, 0, -60, distance), horizon);
  ClearLines(globe);
  AddACDCLine(globe, 1, "So", 30, 20, 0xFF);
  EXPECT_NE(NearestLine(globe, 20, 30, distance), nullptr);
  EXPECT_NEAR(distance, 10000, 1e-3);
  // Rounding cannot push the cosine past 1 at the pole or its antipode.
  EXPECT_NE(NearestLine(globe, -20, -150, distance), nullptr);
  EXPECT_NEAR(distance, 10000, 1e-3);
}

TEST_F(GlobeTest, AddersKeepWhatTheyAreGiven)
{
  TGlobeCore globe;
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(AddACDCLine(globe, 1, "So", nan, 0, 0), nullptr);
  EXPECT_EQ(AddMCICLine(globe, 1, "So", 0, inf, 0), nullptr);
  EXPECT_EQ(AddRelocationLine(globe, 1, "So", -inf, 0), nullptr);
  EXPECT_EQ(AddPlace(globe, "Nirgends", nan, 0), nullptr);
  LineSetOfPoint(globe, {1, "So", 0, nan, 0}, 23.4, 0, COrt(), TimeAt(kJ2000), kAkgLewis, true);
  EXPECT_EQ(globe.Overlay(kLineOverlay)->ObjectCount(), 0);
  EXPECT_EQ(globe.Overlay(kPlaceOverlay)->ObjectCount(), 0);

  // Names are cut to 32 characters; anchors are folded and rounded to the
  // minute; equal colours share one attribute.
  const std::string longName = "Äußerst langer Name einer Zusatzlinie";
  TGlobeAkgObject* a = AddACDCLine(globe, 0, longName, 190.25, 10.004, 0x123456);
  TGlobeAkgObject* b = AddGeogramLine(globe, 5, "Ma", -200, 0x123456);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Name, Utf8Left(longName, 32));
  EXPECT_EQ(a->Anchor, (TMapPoint{-10185, 600}));
  EXPECT_EQ(b->Anchor, (TMapPoint{9600, 0}));
  EXPECT_EQ(a->AttributeIndex, b->AttributeIndex);
  EXPECT_EQ(globe.Overlay(kLineOverlay)->AttributeCount(), 1);
  EXPECT_EQ(globe.Overlay(kLineOverlay)->Attribute(0)->PenColour, 0x123456);
  EXPECT_EQ(a->GroupType, kGroupPlaces);
  EXPECT_EQ(a->DrawKind, kDrawAkgLine);
  EXPECT_EQ(b->HalfLetters, "GG");

  TGlobeObject* place = AddPlace(globe, "Wien", 16.37, 48.21);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->Kind, kKindPlaceDot);
  EXPECT_EQ(place->DrawKind, kDrawPlace);
  EXPECT_EQ(globe.Overlay(kPlaceOverlay)->Attribute(0)->FillColour, 255);
  EXPECT_EQ(globe.HitTest(982, 2893), place);
}

TEST_F(GlobeTest, LabelTextsNameTheLine)
{
  TGlobeCore globe;
  TGlobeAkgObject* horizon = AddACDCLine(globe, 1, "So", 0, 0, 0);
  TGlobeAkgObject* meridian = AddMCIC0Line(globe, 2, "Mo", 0, 0, 0);
  TGlobeAkgObject* extra = AddACDC0Line(globe, 0, "Test", 0, 0, 0);
  const std::string sun{static_cast<char>(kMarkupPoint), '\x01'};
  EXPECT_EQ(LabelText(*horizon, kLabelListLine), "So: AC-/DC-Linie");
  EXPECT_EQ(LabelText(*meridian, kLabelListLine), "Mo: MC-/IC-Linie");
  EXPECT_EQ(LabelText(*horizon, kLabelFirstHalf), "A:" + sun);
  EXPECT_EQ(LabelText(*horizon, kLabelSecondHalf), "D:" + sun);
  EXPECT_EQ(LabelText(*meridian, kLabelSecondHalf), std::string("I:") + static_cast<char>(kMarkupPoint) + '\x02');
  EXPECT_EQ(LabelText(*horizon, kLabelName), "So");
  EXPECT_EQ(LabelText(*extra, kLabelSymbol), "");
  EXPECT_EQ(LabelText(*extra, kLabelSymbolText), "Test");
  EXPECT_EQ(LabelText(*extra, kLabelFirstHalf), "A:Test");
}

TEST(GlobeLabels, RowsSpreadThePointsAboveAndBelowTheMiddle)
{
  TGlobeCore globe;
  AddACDCLine(globe, 1, "So", 0, 0, 0);
  AddMCICLine(globe, 1, "So", 0, 0, 0);
  AddACDCLine(globe, 2, "Mo", 0, 0, 0);
  AddACDCLine(globe, 3, "Me", 0, 0, 0);
  AddACDCLine(globe, 0, "X", 0, 0, 0);
  AddACDCLine(globe, 0, "Y", 0, 0, 0);
  TGlobeOverlay& lines = *globe.Overlay(kLineOverlay);
  ComputeLabelRows(lines, 100, 600);
  const auto row = [&](int i) { return static_cast<TGlobeAkgObject*>(lines.Object(i))->LabelRow; };
  EXPECT_EQ(row(0), row(1));            // one row per point
  EXPECT_LT(row(0), 400);               // first point above the middle
  EXPECT_GT(row(2), 400);               // second below
  EXPECT_LT(row(3), row(0));            // third further above
  EXPECT_NE(row(4), row(5));
  for (int i = 0; i < 6; ++i) {
    EXPECT_GE(row(i), 100);
    EXPECT_LE(row(i), 700);
  }
  // Extra lines lie outside the points' rows.
  EXPECT_TRUE(row(4) > row(2) || row(4) < row(3));
  EXPECT_TRUE(row(5) > row(2) || row(5) < row(3));
}

TEST(GlobeLabels, LabelsKeepClearOfEachOtherWhereTheRunAllows)
{
  TGlobeAkgObject line;
  const TGlobeRect area{0, 0, 500, 400};
  TAkgLabels labels;
  // A slanting run crosses row 200 at x 200, after a point of another x.
  const std::vector<QPoint> slant{{100, 50}, {150, 100}, {200, 200}, {300, 300}, {400, 380}};
  const TAkgLabel first = labels.Place(line, 1, 40, 16, 200, slant, area);
  EXPECT_EQ(first.X, 200);
  EXPECT_EQ(first.Y, 200);
  // The same crossing again moves along the run to a corner clear of it.
  const TAkgLabel second = labels.Place(line, 2, 40, 16, 200, slant, area);
  EXPECT_EQ(second.X, 100);
  EXPECT_EQ(second.Y, 50);
  EXPECT_GT(labels.Overlap(second, 1, area), 0);
  // A vertical run keeps its crossing even where it covers another label.
  const std::vector<QPoint> vertical{{205, 0}, {205, 150}, {205, 300}};
  const TAkgLabel third = labels.Place(line, 1, 40, 16, 200, vertical, area);
  EXPECT_EQ(third.X, 205);
  EXPECT_EQ(third.Y, 200);
  EXPECT_LT(labels.Overlap(third, 2, area), 0);
  // A crossing whose label would end beyond the right edge goes to the
  // run's middle point.
  const std::vector<QPoint> edge{{480, 100}, {480, 250}, {490, 390}};
  const TAkgLabel fourth = labels.Place(line, 1, 40, 16, 200, edge, area);
  EXPECT_EQ(fourth.X, 480);
  EXPECT_EQ(fourth.Y, 250);
  // A run that never meets its row: the middle point.
  const TAkgLabel fifth = labels.Place(line, 1, 40, 16, 390, {{10, 10}, {20, 20}, {30, 30}}, area);
  EXPECT_EQ(fifth.X, 20);
  EXPECT_EQ(fifth.Y, 20);
  EXPECT_EQ(labels.Items.size(), 5u);
}

TEST_F(GlobeTest, DrawnMapShowsTheLinesAndTheirLabels)
{
  auto g = ShippedGlobe(1000, 500, TGlobeProjection::gpMercator);
  g->SetBirthPlace(52.52, 13.41);
  auto h = BerlinRadix();
  AddPlanetLines(*g, *h, kAkgLewis);
  // Text in the labels' font, 17 pixels high.
  g->RedrawMap();
  const QImage& image = g->BackBuffer();
  SavePicture(image, "globe-lines.png");
  // The Sun's meridian: its colour on every row where no label covers it.
  const TEquatorial sun = ToEquatorial(h->PlanetLongitude(1), h->GetLatitude(1));
  const double x = (NormRange(sun.Ra - h->GetTime().LocalSiderealTime(0), -180, 180) + 180) / 360 * 1000;
  int rows = 0, found = 0;
  for (int y = 20; y < 480; y += 10) {
    ++rows;
    for (int dx = -1; dx <= 1; ++dx)
      if ((image.pixel(static_cast<int>(x) + dx, y) & 0xFFFFFF) == (qRgb(0xC0, 0, 0) & 0xFFFFFF)) {
        ++found;
        break;
      }
  }
  EXPECT_GE(found, rows - 6);
  // Every drawn run has its label inside the map, and the labels name
  // both halves of the lines.
  const TAkgLabels& labels = g->Labels();
  EXPECT_GE(labels.Items.size(), 40u);
  int first = 0, second = 0;
  for (const TAkgLabel& l : labels.Items) {
    EXPECT_TRUE(QRect(0, 0, 1001, 501).contains(QPoint(l.X, l.Y))) << l.X << "," << l.Y;
    EXPECT_GT(l.Width, 0);
    EXPECT_EQ(l.Height, g->LabelTextHeight());
    (l.Half == 1 ? first : second)++;
  }
  EXPECT_GT(first, 10);
  EXPECT_GT(second, 10);
  // A label box is the light grey of the labels, left of its text and
  // below its corner mark; it ends where its text ends.
  for (const TAkgLabel& l : labels.Items) {
    EXPECT_EQ(image.pixel(l.Box.left() + 1, l.Box.bottom()) & 0xFFFFFF, qRgb(230, 230, 230) & 0xFFFFFF);
    bool ink = false;
    for (int y = l.Box.top(); y <= l.Box.bottom(); ++y)
      for (int x = l.Box.right() - 8; x <= l.Box.right(); ++x) ink |= qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(ink) << "the text of " << LabelText(*l.Line, kLabelName) << " ends short of its box";
  }
}

TEST_F(GlobeTest, CrossHairStaysOnTheGlobeAndInvertsWhatItCovers)
{
  auto g = ShippedGlobe(400, 400, TGlobeProjection::gpSpherical);
  g->RedrawMap();
  g->MoveCursor(200, 150, 0, 0);
  EXPECT_TRUE(g->CursorShown());
  EXPECT_EQ(g->CursorPoint, QPoint(200, 150));
  // Moved off the globe, it stops at the rim.
  g->MoveCursor(0, 0, 0, 0);
  const QPoint rim = g->CursorPoint;
  TMapPoint m;
  EXPECT_TRUE(g->ScreenToGeo(rim.x(), rim.y(), m));
  EXPECT_NEAR(std::hypot(rim.x() - g->View.OffsetX, rim.y() - g->View.OffsetY), g->View.Zoom * kSphereRadius, 2);
  EXPECT_LT(rim.x(), 200);
  EXPECT_LT(rim.y(), 150);
  // Moved by steps from there.
  g->MoveCursor(0, 0, 10, 10);
  EXPECT_EQ(g->CursorPoint, rim + QPoint(10, 10));
  // The cross is painted over the map, inverting it; hidden, it is gone.
  g->MoveCursor(200, 200, 0, 0);
  const auto inverted = [&](const QImage& shown) {
    int n = 0;
    for (int y = 190; y <= 210; ++y)
      for (int x = 190; x <= 210; ++x) {
        const QRgb under = g->BackBuffer().pixel(x, y) & 0xFFFFFF, now = shown.pixel(x, y) & 0xFFFFFF;
        if (now == (~under & 0xFFFFFF)) ++n;
        else EXPECT_EQ(now, under) << x << "," << y;
      }
    return n;
  };
  EXPECT_GT(inverted(g->viewport()->grab().toImage()), 12);
  g->HideCursor();
  EXPECT_FALSE(g->CursorShown());
  EXPECT_EQ(inverted(g->viewport()->grab().toImage()), 0);
}

TEST_F(GlobeTest, LabelsStayInsideTheMapInEveryViewAndMethod)
{
  // Runs that end at the map's edge put their labels at their middle; the
  // boxes must still lie wholly on the map, whole globe, flat map and a
  // section of Europe alike.
  auto h = BerlinRadix();
  const TGlobeRect europe{-10 * 60, 35 * 60, 45 * 60, 62 * 60};
  struct TCase {
    const char* Name;
    TGlobeProjection Projection;
    int Width, Height;
    bool Europe;
  } const cases[] = {{"sphere", TGlobeProjection::gpSpherical, 1000, 1000, false},
                     {"flat", TGlobeProjection::gpMercator, 1000, 500, false},
                     {"europe", TGlobeProjection::gpSpherical, 1000, 800, true},
                     {"europe-flat", TGlobeProjection::gpMercator, 1000, 800, true}};
  for (const TCase& c : cases) {
    for (int method = kAkgSchwickert; method <= kAkgLocalSpace; ++method) {
      SCOPED_TRACE(testing::Message() << c.Name << " method " << method);
      auto g = ShippedGlobe(c.Width, c.Height, c.Projection);
      g->SetBirthPlace(52.52, 13.41);
      g->SetDrawGrid(TDrawGrid::dgBehind);
      if (c.Projection == TGlobeProjection::gpSpherical && !c.Europe) {
        g->SetXRotation(50);
        g->SetYRotation(-10);
      }
      if (c.Europe) g->SetViewRect(europe);
      AddPlanetLines(*g, *h, method);
      g->RedrawMap();
      SavePicture(g->BackBuffer(), (std::string("lines-") + c.Name + "-" + std::to_string(method) + ".png").c_str());
      const QRect map(0, 0, c.Width, c.Height);
      ASSERT_FALSE(g->Labels().Items.empty());
      for (const TAkgLabel& l : g->Labels().Items) {
        EXPECT_FALSE(l.Box.isEmpty());
        EXPECT_TRUE(map.contains(l.Box)) << LabelText(*l.Line, kLabelName) << " at " << l.Box.x() << ","
                                         << l.Box.y() << " " << l.Box.width() << "x" << l.Box.height();
      }
    }
  }
}
