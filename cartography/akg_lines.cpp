/*
 * Draws lines as great circles, each known by its pole, and builds the line objects from positions
 * of points in the sky. The classes derive the pole from the anchor, some also from the birthplace
 * that the host holds. Draw walks round the circle with TraceSamples, lets TraceRuns cut the walk
 * into visible polylines and hands each run to the host for a label. LineSetOfPoint turns an
 * ecliptic position into the anchor for the chosen method and stores the lines in the line overlay
 * through AddLine. ComputeLabelRows has to run before drawing, since PlaceLabel reads LabelRow.
 */
#include "cartography/akg_lines.h"

#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/markup.h"
#include "core/place_value.h"
#include "core/texts.h"
#include "core/time_value.h"
#include "formula/placeholders.h"

#include <algorithm>
#include <cmath>

namespace {

bool Finite(double v) { return std::isfinite(v); }

// Arc sine and cosine of a value that rounding may have carried a hair
// beyond [-1, 1].
double SafeArcSin(double x) { return ArcSinDeg(std::clamp(x, -1.0, 1.0)); }
double SafeArcCos(double x) { return ArcCosDeg(std::clamp(x, -1.0, 1.0)); }

// The vector's length is dropped, so a cross product can be passed in without scaling it to 1.
TLinePole PoleOf(const TVector& v)
{
  double r, lat, lon;
  CartesianToPolar(v.x, v.y, v.z, r, lat, lon);
  return {lat, lon};
}

// z points to the north pole and x to latitude 0, longitude 0; latitude 0, longitude 90 gives (0,
// 1, 0).
TVector UnitVector(double latitude, double longitude)
{
  return {CosDeg(latitude) * CosDeg(longitude), CosDeg(latitude) * SinDeg(longitude), SinDeg(latitude)};
}

enum : uint8_t { kOutLeft = 1, kOutRight = 2, kOutTop = 4, kOutBottom = 8 };

// A point on an edge counts as inside. When the codes of two points share a bit, both lie beyond
// the same edge and the straight stroke between them cannot enter the rectangle.
uint8_t OutCode(QPoint p, const TGlobeRect& r)
{
  uint8_t c = 0;
  if (p.x() < r.Left) c |= kOutLeft;
  if (p.x() > r.Right) c |= kOutRight;
  if (p.y() < r.Top) c |= kOutTop;
  if (p.y() > r.Bottom) c |= kOutBottom;
  return c;
}

}  // namespace

// ---------------------------------------------------------------- classes

TGlobeAkgObject::TGlobeAkgObject()
{
  GroupType = kGroupPlaces;
  Kind = kKindAkgLine;
  DrawKind = kDrawAkgLine;
}

// Null when the line's globe does not implement TAkgLineHost: Draw then skips the labels, and
// poles that need a birthplace take latitude 0, longitude 0.
TAkgLineHost* TGlobeAkgObject::Host() const { return dynamic_cast<TAkgLineHost*>(Globe()); }

double TGlobeAkgObject::GetPoleLatitude() const { return AnchorLatitude(); }
double TGlobeAkgObject::GetPoleLongitude() const { return AnchorLongitude(); }
int TGlobeAkgObject::GetLineHalf(double, double) const { return 1; }

// Half 2 lies east of the pole and half 1 west of it. With the pole at 10, longitude 50 gives 40
// and half 2, longitude -30 gives -40 and half 1.
int TGlobeACDCBaseObject::GetLineHalf(double longitude, double) const
{
  return NormRange(longitude - GetPoleLongitude(), -180, 180) >= 0 ? 2 : 1;
}

// A quarter turn east of the anchor: an anchor at 120 gives 210, wrapped to -150.
double TGlobeMCICBaseObject::GetPoleLongitude() const { return NormRange(AnchorLongitude() + 90, -180, 180); }

// The anchor's own side is half 1. With the anchor at 30 the pole is at 120: longitude 30 gives
// -90, wrapped to 270, so half 1; longitude -150 gives -270, wrapped to 90, so half 2. Both are 90
// degrees from the switch, so rounding does not flip them.
int TGlobeMCICBaseObject::GetLineHalf(double longitude, double) const
{
  return Norm360(longitude - GetPoleLongitude()) >= 180 ? 1 : 2;
}

// The pole is worked out from the host's birthplace at each call, so it follows a change of
// birthplace while the anchor stays as it is. The anchor's longitude serves as an angle at the
// birthplace here.
double TGlobeBirthLineBaseObject::GetPoleLatitude() const
{
  const TAkgLineHost* h = Host();
  return BirthLinePole(h ? h->BirthLatitude() : 0, h ? h->BirthLongitude() : 0, AnchorLongitude()).Latitude;
}

double TGlobeBirthLineBaseObject::GetPoleLongitude() const
{
  const TAkgLineHost* h = Host();
  return BirthLinePole(h ? h->BirthLatitude() : 0, h ? h->BirthLongitude() : 0, AnchorLongitude()).Longitude;
}

// The pole of the great circle through the birthplace and the anchor, again taken from the host's
// current birthplace.
double TGlobeLocalSpaceObject::GetPoleLatitude() const
{
  const TAkgLineHost* h = Host();
  return LocalSpacePole(h ? h->BirthLatitude() : 0, h ? h->BirthLongitude() : 0, AnchorLatitude(),
                        AnchorLongitude())
      .Latitude;
}

double TGlobeLocalSpaceObject::GetPoleLongitude() const
{
  const TAkgLineHost* h = Host();
  return LocalSpacePole(h ? h->BirthLatitude() : 0, h ? h->BirthLongitude() : 0, AnchorLatitude(),
                        AnchorLongitude())
      .Longitude;
}

// ---------------------------------------------------------------- geometry

TLinePole BirthLinePole(double b, double birthLongitude, double anchorLongitude)
{
  const double p = -anchorLongitude;
  // w is the birthplace, v the direction of the circle there: p turns it
  // from north (the meridian) toward east (the prime vertical).
  const TVector w{CosDeg(b), 0, SinDeg(b)};
  // With b = 0 and p = 90, w is (1, 0, 0) and v is (0, 1, 0): their cross product lies on the z
  // axis, so the circle is the equator. The birthplace is taken at longitude 0 up to here, which
  // is why its longitude is added to the pole afterwards. The sum may pass 180, and users of the
  // pole wrap it.
  const TVector v{-CosDeg(p) * SinDeg(b), SinDeg(p), CosDeg(p) * CosDeg(b)};
  TVector c;
  CrossProduct(w, v, c);
  TLinePole pole = PoleOf(c);
  pole.Longitude += birthLongitude;
  return pole;
}

TLinePole LocalSpacePole(double birthLatitude, double birthLongitude, double anchorLatitude, double anchorLongitude)
{
  const TVector a = UnitVector(birthLatitude, birthLongitude);
  const TVector b = UnitVector(anchorLatitude, anchorLongitude);
  TVector v;
  CrossProduct(a, b, v);
  // The length is the sine of the angle between the two places. Near 0 they coincide or are
  // opposite each other, and no single circle is given; the pole chosen then yields the meridian
  // of the birthplace.
  if (VectorLength(v) < 1e-7) return {0, birthLongitude + 90};
  return PoleOf(v);
}

// The longitude at angle t along the circle, counted from its crossing of the equator 90 degrees
// east of the pole. For a pole at latitude 30, longitude 0, t = 90 gives 0 + 90 + 90 = 180, the
// circle's northernmost point, opposite the pole.
double TraceLongitude(double poleLatitude, double poleLongitude, double t)
{
  const double s = SinDeg(poleLatitude);
  double lon;
  if (t == 90 || t == -90) {
    // The limit of the formula below from either side.
    lon = poleLongitude + 90 + (s == 0 ? 0 : (s > 0) == (t > 0) ? 90 : -90);
  } else {
    lon = poleLongitude + 90 + ArcTanDeg(s * TanDeg(t));
    // The arc tangent covers half a turn only; the other half of the circle lies 180 degrees
    // further.
    if (t >= 90 || t < -90) lon += 180;
  }
  return NormRange(lon, -180, 180);
}

std::array<TTraceSample, kTraceSampleCount> TraceSamples(const TGlobeAkgObject& line, double start)
{
  const double poleLat = line.GetPoleLatitude(), poleLon = line.GetPoleLongitude();
  const double cosPole = CosDeg(poleLat);
  const int sgn = SinDeg(poleLat) >= 0 ? 1 : -1;
  std::array<TTraceSample, kTraceSampleCount> r;
  for (int i = 0; i < kTraceSampleCount; ++i) {
    // Samples are 4 degrees apart along the circle, not in longitude, and t wraps so that the walk
    // may start anywhere.
    const double t = NormRange(start + 4.0 * i, -180, 180);
    TTraceSample& s = r[static_cast<size_t>(i)];
    s.Latitude = std::clamp(SafeArcSin(SinDeg(t) * cosPole), -90.0, 90.0);
    s.Longitude = TraceLongitude(poleLat, poleLon, t);
    // With a northern pole the longitude grows along the walk, with a southern one it falls. A
    // walk that starts on the date line must start at the map edge it moves away from and end at
    // the other: a first longitude of 179.995 becomes -180. Otherwise the flat map would get a
    // stroke across its whole width, since TraceRuns wraps the difference and sees only a small
    // step.
    if (i == 0 && sgn * s.Longitude > 179.99) s.Longitude = sgn * -180.0;
    if (i == kTraceSampleCount - 1 && sgn * s.Longitude < -179.99) s.Longitude = sgn * 180.0;
    s.Half = line.GetLineHalf(s.Longitude, s.Latitude);
  }
  return r;
}

// Finds the t at which the circle crosses the date line, so that a flat map can draw it from edge
// to edge. The result is in the range 0 to 360 and so cannot be mistaken for the -1 that Draw
// takes as not yet computed.
double FlatStartParameter(double poleLatitude, double poleLongitude)
{
  // Just past t = 90, where the longitude of a meridian jumps by 180: from there each of its
  // halves is traced in one piece.
  constexpr double kNoStart = 91;
  if (poleLatitude == 0 || !Finite(poleLatitude) || !Finite(poleLongitude)) return kNoStart;
  const int sgn = SinDeg(poleLatitude) >= 0 ? 1 : -1;
  // The distance past the date line in the direction of the walk: negative before the crossing,
  // positive after it. It also jumps from plus to minus at longitude 0, so the bracket has to go
  // from negative to positive.
  const auto f = [&](double t) { return sgn * NormRange(TraceLongitude(poleLatitude, poleLongitude, t) + 180, -180, 180); };
  // The brackets tried run from 95 to -170, then to -75, to 20 and so on, in steps of 95.
  double a = 95, b = NormRange(190, -180, 180);
  // The bracket walks once round the circle at most; a circle that never
  // crosses the date line that way starts where a meridian would.
  int steps = 0;
  while (!(f(a) < 0 && f(b) > 0)) {
    if (++steps > 4) return kNoStart;
    a = b;
    b = NormRange(b + 95, -180, 180);
  }
  double m = a;
  for (int halvings = 0; halvings < 60; ++halvings) {
    // The bracket may span the wrap at 180, so a is first brought within half a turn of b. For a =
    // 95 and b = -170, a1 is -265 and the middle is 95 + 95 / 2 = 142.5.
    const double a1 = NormRange(a, b - 180, b + 180);
    m = NormRange(a + (b - a1) / 2, -180, 180);
    const double fm = f(m);
    // An exact 0 moves both ends to m, the width becomes 0 and the search ends below.
    if (fm <= 0) a = m;
    if (fm >= 0) b = m;
    if (b - NormRange(a, b - 180, b + 180) < 0.0001) return NormRange(m, 0, 360);
  }
  return kNoStart;
}

// Cuts the samples into polylines that each belong to one half and stay on the visible side. A run
// may keep one point beyond the edge at either end, so that its stroke reaches the edge.
std::vector<TTraceRun> TraceRuns(const std::array<TTraceSample, kTraceSampleCount>& samples,
                                 const TGlobeProjector& view, const TGlobeRect& drawRect)
{
  std::vector<TTraceRun> runs;
  std::vector<QPoint> buffer;
  int half = 1;
  const auto close = [&] {
    // A single point draws nothing and would only bring a label without a line, so it is dropped.
    if (buffer.size() >= 2) runs.push_back({half, buffer});
    buffer.clear();
  };
  const bool flat = !view.Spherical();
  for (size_t i = 0; i < samples.size(); ++i) {
    const TTraceSample& s = samples[i];
    if (i > 0) {
      const TTraceSample& prev = samples[i - 1];
      if (s.Half != prev.Half && !buffer.empty()) {
        // The last point opens the next run too, or a gap would show where the halves meet. The
        // old half is still in force when close stores the run, so half must be set after this
        // block.
        const QPoint carry = buffer.back();
        close();
        buffer.push_back(carry);
      }
      // A line through a geographic pole changes its longitude by 180 there. On the flat map that
      // would be a stroke across the map; on the globe the two points are close together. This
      // follows the change of half so that a carried point is cleared as well.
      if (flat && std::abs(NormRange(prev.Longitude - s.Longitude, -180, 180)) > 179) close();
    }
    half = s.Half;
    // Projection works in whole arc minutes: 12.5 degrees become 750.
    const TProjected p = view.ProjectGeo({RoundInt(s.Longitude * 60), RoundInt(s.Latitude * 60)});
    if (!p.Facing) {
      close();
      continue;
    }
    buffer.push_back(p.Pos);
    const size_t n = buffer.size();
    if (n == 2) {
      const uint8_t c0 = OutCode(buffer[0], drawRect), c1 = OutCode(buffer[1], drawRect);
      // The first stroke would lie wholly beyond one edge, so only the newer point is kept as a
      // possible start.
      if (c0 != 0 && (c0 & c1) != 0) buffer.erase(buffer.begin());
    } else if (n > 2) {
      const uint8_t cs = OutCode(buffer[n - 2], drawRect), cn = OutCode(buffer[n - 1], drawRect);
      if (cs != 0 && (cs & cn) != 0) {
        // Both beyond the same edge: the run ends at the last point, and the
        // next one may start from the new one, toward the view again.
        const QPoint last = buffer.back();
        buffer.pop_back();
        close();
        buffer.push_back(last);
      }
    }
  }
  close();
  return runs;
}

// ---------------------------------------------------------------- drawing

void TGlobeAkgObject::Draw(TGlobeCore& dc)
{
  if (!dc.Canvas) return;
  // The start is computed once per line and then kept. On the globe no map edge cuts the circle,
  // so the walk can begin at any t, even at -1.
  if (!dc.View.Spherical() && StartParameter == -1.0)
    StartParameter = FlatStartParameter(GetPoleLatitude(), GetPoleLongitude());
  const auto samples = TraceSamples(*this, StartParameter);
  TAkgLineHost* host = Host();
  for (const TTraceRun& run : TraceRuns(samples, dc.View, dc.DrawRect)) {
    SelectDrawingTools(dc, kDrawAkgLine);
    QPolygon poly;
    for (const QPoint& p : run.Points) poly << p;
    dc.Canvas->Polyline(poly);
    // The label is only measured and stored by TAKGGlobe::PlaceLabel; its DrawExtras paints it.
    if (host) host->PlaceLabel(*this, run.Half, run.Points);
  }
  if (DrawsAnchorDot() && PointCode != 0) {
    const TProjected a = dc.View.ProjectGeo(Anchor);
    if (a.Facing && dc.ClipRect.contains(a.Pos)) {
      // The dot grows with the drawn area, so it keeps its proportion on large output: a height of
      // 1000 gives at least 3 * 1000 / 500 = 6.
      const int r = std::max({3, dc.PlaceTextSize / 2,
                              RoundInt(3.0 * (dc.DrawRect.Bottom - dc.DrawRect.Top) / 500.0)});
      SelectDrawingTools(dc, kDrawAkgLine);
      dc.Canvas->Ellipse(a.Pos.x() - r, a.Pos.y() - r, a.Pos.x() + r, a.Pos.y() + r);
    }
  }
}

// ---------------------------------------------------------------- adders

TGlobeAkgObject* AddLine(TGlobeCore& globe, std::unique_ptr<TGlobeAkgObject> line, uint8_t pointCode,
                         const std::string& name, int attributeIndex, double longitude, double latitude)
{
  // The line is owned by this function until Append takes it, so a refused one is destroyed here.
  // Callers have to expect null.
  if (!Finite(longitude) || !Finite(latitude)) return nullptr;
  line->PointCode = pointCode;
  line->Name = Utf8Left(name, kGlobeNameMax);
  line->GroupType = kGroupPlaces;
  line->Kind = kKindAkgLine;
  line->DrawKind = kDrawAkgLine;
  line->PointCount = 0;
  line->AttributeIndex = static_cast<int16_t>(attributeIndex);
  line->Anchor = {RoundInt(NormRange(longitude, -180, 180) * 60), RoundInt(NormRange(latitude, -90, 90) * 60)};
  auto* added = static_cast<TGlobeAkgObject*>(globe.Overlay(kLineOverlay)->Append(std::move(line)));
  // Only the flag is raised here, whereas AddPlace calls MapChanged itself.
  globe.GlobeRedrawNeeded = true;
  return added;
}

int LineAttribute(TGlobeCore& globe, int32_t colour)
{
  // Each call adds an attribute, even for a colour already present, so lines do not share one.
  auto a = std::make_unique<TGlobeAttribute>();
  a->FillColour = kGlobeWhite;
  a->PenColour = colour;
  return globe.Overlay(kLineOverlay)->AddAttribute(std::move(a))->Index();
}

namespace {

template <class T>
TGlobeAkgObject* AddOf(TGlobeCore& globe, uint8_t code, const std::string& name, double longitude, double latitude,
                       int32_t colour)
{
  // Tested before LineAttribute runs, which would otherwise leave an attribute in the overlay that
  // no line uses.
  if (!Finite(longitude) || !Finite(latitude)) return nullptr;
  return AddLine(globe, std::make_unique<T>(), code, name, LineAttribute(globe, colour), longitude, latitude);
}

}  // namespace

TGlobeAkgObject* AddMCICLine(TGlobeCore& g, uint8_t code, const std::string& name, double lon, double lat,
                             int32_t colour)
{
  return AddOf<TGlobeMCICObject>(g, code, name, lon, lat, colour);
}
TGlobeAkgObject* AddACDCLine(TGlobeCore& g, uint8_t code, const std::string& name, double lon, double lat,
                             int32_t colour)
{
  return AddOf<TGlobeACDCObject>(g, code, name, lon, lat, colour);
}
TGlobeAkgObject* AddMCIC0Line(TGlobeCore& g, uint8_t code, const std::string& name, double lon, double lat,
                              int32_t colour)
{
  return AddOf<TGlobeMCIC0Object>(g, code, name, lon, lat, colour);
}
TGlobeAkgObject* AddACDC0Line(TGlobeCore& g, uint8_t code, const std::string& name, double lon, double lat,
                              int32_t colour)
{
  return AddOf<TGlobeACDC0Object>(g, code, name, lon, lat, colour);
}
TGlobeAkgObject* AddLocalSpaceLine(TGlobeCore& g, uint8_t code, const std::string& name, double lon, double lat,
                                   int32_t colour)
{
  return AddOf<TGlobeLocalSpaceObject>(g, code, name, lon, lat, colour);
}
TGlobeAkgObject* AddRelocationLine(TGlobeCore& g, uint8_t code, const std::string& name, double lon, int32_t colour)
{
  // This line has no latitude of its own and is anchored at 0. LineSetOfPoint passes an angle as
  // lon, as it does for the two geogram adders.
  return AddOf<TGlobeRelocationObject>(g, code, name, lon, 0, colour);
}
TGlobeAkgObject* AddGeogramLine(TGlobeCore& g, uint8_t code, const std::string& name, double lon, int32_t colour)
{
  return AddOf<TGlobeGeogramObject>(g, code, name, lon, 0, colour);
}
TGlobeAkgObject* AddGeogram0Line(TGlobeCore& g, uint8_t code, const std::string& name, double lon, int32_t colour)
{
  return AddOf<TGlobeGeogram0Object>(g, code, name, lon, 0, colour);
}

void ClearLines(TGlobeCore& globe)
{
  // Objects go from the last to the first. The loop ends only because Remove takes the object out
  // of the overlay and so lowers ObjectCount.
  TGlobeOverlay* lines = globe.Overlay(kLineOverlay);
  while (lines->ObjectCount() > 0) lines->Object(lines->ObjectCount() - 1)->Remove();
}

TGlobeObject* AddPlace(TGlobeCore& globe, const std::string& name, double longitude, double latitude)
{
  if (!Finite(longitude) || !Finite(latitude)) return nullptr;
  TGlobeOverlay* places = globe.Overlay(kPlaceOverlay);
  auto o = std::make_unique<TGlobeObject>();
  o->Name = Utf8Left(name, kGlobeNameMax);
  o->GroupType = kGroupPlaces;
  o->Kind = kKindPlaceDot;
  o->DrawKind = kDrawPlace;
  o->AttributeIndex = 0;
  o->Anchor = {RoundInt(NormRange(longitude, -180, 180) * 60), RoundInt(NormRange(latitude, -90, 90) * 60)};
  // All places added here use attribute 0, which the first of them creates; one that already
  // exists is kept as it is.
  if (places->AttributeCount() == 0) {
    auto a = std::make_unique<TGlobeAttribute>();
    a->FillColour = 255;
    a->PenColour = kGlobeWhite;
    places->AddAttribute(std::move(a));
  }
  TGlobeObject* added = places->Append(std::move(o));
  added->CalcBounds();
  globe.MapChanged();
  return added;
}

// Measures to the whole great circle, whether or not that part is drawn. The distance is 0 both on
// a line and when there is none, so test the returned pointer first. Of equally near lines the
// first in the overlay wins.
TGlobeAkgObject* NearestLine(const TGlobeCore& globe, double latitude, double longitude, double& distance)
{
  distance = 0;
  const TGlobeOverlay* lines = globe.Overlay(kLineOverlay);
  TGlobeAkgObject* best = nullptr;
  // The distance in degrees is at most 90, so the first line with a valid one is taken.
  double bestD = 91;
  for (int i = 0; i < lines->ObjectCount(); ++i) {
    auto* line = dynamic_cast<TGlobeAkgObject*>(lines->Object(i));
    if (!line) continue;
    const double pLat = line->GetPoleLatitude(), pLon = line->GetPoleLongitude();
    // The cosine of the angle between the place and the pole. The line runs 90 degrees from its
    // pole, so an angle of 80 means 10 degrees from the line, and abs makes 100 give the same.
    const double c = SinDeg(pLat) * SinDeg(latitude) + CosDeg(pLat) * CosDeg(latitude) * CosDeg(longitude - pLon);
    const double d = 90 - SafeArcCos(std::abs(c));
    if (d < bestD) {
      bestD = d;
      best = line;
    }
  }
  // 40000 stands for the full circle: 10 degrees give about 1111.
  if (best) distance = bestD / 360 * 40000;
  return best;
}

std::string LabelText(const TGlobeAkgObject& line, int form)
{
  // A missing letter becomes a blank, so the prefix of the two half forms keeps its two
  // characters. TAKGGlobe::DrawExtras relies on this when it splits the text after the second one
  // for output.
  const auto letter = [&](size_t i) { return std::string(1, i < line.HalfLetters.size() ? line.HalfLetters[i] : ' '); };
  switch (form) {
  case kLabelFirstHalf: return letter(0) + ":" + LabelText(line, kLabelSymbolText);
  case kLabelSecondHalf: return letter(1) + ":" + LabelText(line, kLabelSymbolText);
  case kLabelName: return line.Name;
  case kLabelSymbol:
    if (line.PointCode == 0) return {};
    // The marker and the code belong together as two bytes. A code of 0 means that the line has no
    // symbol, and kLabelSymbolText then falls back to the expanded name.
    return std::string{static_cast<char>(kMarkupPoint), static_cast<char>(line.PointCode)};
  case kLabelSymbolText:
    if (line.PointCode != 0) return LabelText(line, kLabelSymbol);
    return ExpandHoroscopePlaceholders(line.Name, nullptr);
  case kLabelListLine:
    // Letters A and D give "AC-/DC-Linie".
    return PlanetShort(line.PointCode) + ": " + letter(0) + "C-/" + letter(1) + "C-Linie";
  default: return {};
  }
}

// ---------------------------------------------------------------- line sets

void LineSetOfPoint(TGlobeCore& globe, const TLinePoint& point, double obliquity, double mc, const COrt& place,
                    const CTime& time, int method, bool mcLines)
{
  double lambda = point.Longitude, beta = point.Latitude;
  // One value that is not finite stops every method, even those that do not use it.
  if (!Finite(lambda) || !Finite(beta) || !Finite(obliquity) || !Finite(mc)) return;
  const uint8_t code = point.PointCode;
  switch (method) {
  case kAkgSchwickert:
  case kAkgLewis:
  case kAkgLocalSpace: {
    if (method == kAkgSchwickert) beta = 0;
    const double cl = CosDeg(lambda), sl = SinDeg(lambda), cb = CosDeg(beta), sb = SinDeg(beta);
    const double ce = CosDeg(obliquity), se = SinDeg(obliquity);
    double r, decl, ra;
    // Turns the ecliptic position about the x axis by the obliquity. For lambda 90 and beta 0 the
    // vector is (0, ce, se), so the right ascension is 90 and the declination equals the
    // obliquity.
    CartesianToPolar(cl * cb, sl * cb * ce - sb * se, sl * cb * se + sb * ce, r, decl, ra);
    // The longitude at which the point stands overhead: right ascension 100 and sidereal time 40
    // at longitude 0 give 60 east. The difference may leave the range of -180 to 180, and AddLine
    // wraps it.
    const double zenith = ra - time.LocalSiderealTime(0);
    if (method == kAkgSchwickert) {
      // mcLines counts for this method alone.
      if (mcLines) AddMCIC0Line(globe, code, point.Name, zenith, decl, point.Colour);
      AddACDC0Line(globe, code, point.Name, zenith, decl, point.Colour);
    } else if (method == kAkgLewis) {
      AddMCICLine(globe, code, point.Name, zenith, decl, point.Colour);
      AddACDCLine(globe, code, point.Name, zenith, decl, point.Colour);
    } else {
      AddLocalSpaceLine(globe, code, point.Name, zenith, decl, point.Colour);
    }
    break;
  }
  // Needs only the ecliptic longitudes; the point's latitude and the sidereal time play no part.
  case kAkgRelocation: AddRelocationLine(globe, code, point.Name, mc - lambda, point.Colour); break;
  case kAkgGeogram:
  case kAkgGeogram0: {
    if (method == kAkgGeogram0) beta = 0;
    double x, y, z, r, decl, ra;
    PolarToCartesian(1, beta, lambda, x, y, z);
    EclipticToEquatorial(x, y, z, 0);
    CartesianToPolar(x, y, z, r, decl, ra);
    // The hour angle at the given place: sidereal time 100 and right ascension 70 give 30, the
    // point being past the meridian.
    const double md = NormRange(time.LocalSiderealTime(place.GetLongitude()) - ra, -180, 180);
    if (method == kAkgGeogram)
      AddGeogramLine(globe, code, point.Name, md, point.Colour);
    else
      AddGeogram0Line(globe, code, point.Name, md, point.Colour);
    break;
  }
  default: break;
  }
}

void ComputeLabelRows(TGlobeOverlay& lines, int32_t top, int32_t height)
{
  // The totals have to be known before a row can be set, hence two passes. Lines with the same
  // code share a row; lines without a code get one each.
  std::vector<uint8_t> codes;
  int coded = 0, extra = 0;
  for (int i = 0; i < lines.ObjectCount(); ++i) {
    const auto* line = dynamic_cast<const TGlobeAkgObject*>(lines.Object(i));
    if (!line) continue;
    if (line->PointCode == 0) {
      ++extra;
      continue;
    }
    ++coded;
    if (codes.size() < 40 && std::find(codes.begin(), codes.end(), line->PointCode) == codes.end())
      codes.push_back(line->PointCode);
  }
  const double h = height;
  // The 2 keeps the divisor above zero in an empty overlay and the outermost rows inside the
  // height.
  const double slotCount = extra / 2 + coded + 2;
  const auto row = [&](bool odd, double position) {
    // Odd positions go above the middle and even ones below, further out as they grow. With ten
    // coded lines, no others and a height of 600 a slot is 50: positions 1, 2 and 3 lie at 275,
    // 350 and 225 from the top.
    return odd ? top + RoundInt(h / 2 - h / slotCount * position / 2) : top + RoundInt(h / slotCount * position / 2 + h / 2);
  };
  int e = extra;
  for (int i = 0; i < lines.ObjectCount(); ++i) {
    auto* line = dynamic_cast<TGlobeAkgObject*>(lines.Object(i));
    if (!line) continue;
    if (line->PointCode != 0) {
      const auto it = std::find(codes.begin(), codes.end(), line->PointCode);
      // Codes that found no room among the 40 get position 0, the middle row.
      const int c = it == codes.end() ? 0 : static_cast<int>(it - codes.begin()) + 1;
      line->LabelRow = row(c % 2 == 1, c);
    } else {
      // Lines without a code start beyond the positions of the coded ones. As e counts down, they
      // alternate between above and below and move inward.
      line->LabelRow = row(e % 2 == 1, coded + e / 2.0);
      --e;
    }
  }
}
