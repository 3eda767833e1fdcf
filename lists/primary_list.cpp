/*
 * Computes the primary directions of a horoscope and lists them by date. Each chosen point becomes
 * TSignifikator or TPromissor objects, which work out numbered values on demand and keep them;
 * TSigProm combines a pair into the arc of a house system. ComputePrimaryList runs through pairs,
 * keys, systems and directions, turns arcs into dates through the rate of the key and keeps those
 * inside the period. The selections come from the shared PrimaryParameters(), loaded from the
 * stored settings first. A value that can't be computed is NaN and travels through the formulas
 * until the event is dropped.
 */
#include "lists/primary_list.h"

#include "calc/aspects.h"
#include "calc/astro/mundane_directions.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/string_lists.h"
#include "core/texts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr double kRad = M_PI / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// All angles here are in degrees; these wrappers convert at the edge of the standard functions.
double Sin(double x) { return std::sin(x * kRad); }
double Cos(double x) { return std::cos(x * kRad); }
double Tan(double x) { return std::tan(x * kRad); }
double Atan(double x) { return std::atan(x) / kRad; }
// Beyond ±1 the arcsine and arccosine are not finite: the value gives no event.
double Asin(double x) { return std::fabs(x) > 1 ? kNaN : std::asin(x) / kRad; }
double Acos(double x) { return std::fabs(x) > 1 ? kNaN : std::acos(x) / kRad; }
double Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
// Non-finite values skip the normalisation and come out as NaN, which the later isfinite tests
// catch.
double N360(double x) { return std::isfinite(x) ? Norm360(x) : kNaN; }
double NR(double x, double lo, double hi) { return std::isfinite(x) ? NormRange(x, lo, hi) : kNaN; }

TPrimaryListSettings& Settings() { return Parameter()->Main.Primary; }

// Leads from the system number, the dialog row plus 1, to the arc number in TSigProm: system 5
// uses arc 15. The texts below follow the same numbering.
constexpr int kSystemArc[10] = {0, 2, 4, 6, 8, 15, 12, 13, 14, 17};
const char* const kSystemText[10] = {"", "Plac.", "Kühr", "Topo.", "Reg.", "Gold.", "Porph.", "RA", "GOH", "Azimut"};
const char* const kKeyText[9] = {"", "Ptolemäus", "Naibod", "DieiMotu", "Kündig", "wahreZeit", "Sonnenlänge", "Cardano", "Wöllner"};

std::string Upper(std::string s)
{
  // Changes only a to z; the bytes of umlauts stay as they are, so both sides of a comparison must
  // pass through here.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

int32_t AspectCodeOf(int index)
{
  const CAspekt* a = GetAspectObject(index);
  return a ? a->Code : 0;
}

uint8_t CodeAt(THorBasis& h, int position)
{
  CPlanBasis* p = h.PlanetObject(position);
  return p ? p->GetCode() : 0;
}

}  // namespace

// ---------------------------------------------------------------------------

TSignifikator::TSignifikator(THorBasis& h, int position, int latitudeFlag) : H(h), Position(position), Latitude(latitudeFlag)
{
  phi_ = h.GetOrt().GetLatitude();
  h.GetObliquityAndRamc(eps_, ramc_, T_);
}

// Computes a value on first request and then serves it from the cache. Formulas ask for other
// values through this method, so they may build on each other but must not form a circle: 7 needs
// 3 and 4, which need 1 and 2.
double TSignifikator::Value(int n)
{
  if (n < 1 || n > 23) return kNaN;
  if (!known_[static_cast<size_t>(n)]) {
    cache_[static_cast<size_t>(n)] = Compute(n);
    known_[static_cast<size_t>(n)] = true;
  }
  return cache_[static_cast<size_t>(n)];
}

double TSignifikator::Compute(int n)
{
  const double phi = phi_, ramc = ramc_;
  auto v = [this](int k) { return Value(k); };
  switch (n) {
  case 1: return H.PlanetLongitude(Position);
  // With a latitude flag of 0 the point is moved onto the ecliptic.
  case 2: return H.GetLatitude(Position) * Latitude;
  case 3:
  // One conversion yields right ascension and declination, so both are cached whichever was asked
  // for.
  case 4: {
    double ra = 0, decl = 0;
    EclipticToApparentRaDecl(v(1), v(2), 1, T_, ra, decl);
    cache_[3] = ra, cache_[4] = decl;
    known_[3] = known_[4] = true;
    return n == 3 ? ra : decl;
  }
  case 5: {
    const double x = Tan(v(4)) * Tan(phi);
    // Here an impossible arcsine gives 0 instead of NaN, so values built on it stay usable:
    // latitude 70 and declination 23 give about 1.17 and thus 0.
    return std::fabs(x) > 1 ? 0 : Asin(x);
  }
  // Multiplied by the cosines of latitude and declination this is the sine of the altitude, so
  // between the poles it is positive for a point above the horizon. Values 12 and 13 use that
  // sign.
  case 6: return Tan(phi) * Tan(v(4)) + Cos(v(3) - ramc);
  // The same position the primary directions under Placidus keep.
  case 7: return SemiArcPosition(v(3), v(4), phi, ramc);
  // Runs linearly between 1 and -1: position 45 gives 0.5, 225 gives -0.5 and 315 gives 0.5.
  case 8: return Norm360(v(7)) >= 180 ? v(7) / 90 - 3 : 1 - v(7) / 90;
  case 9: return -Cos(v(3) - ramc - v(7)) / Tan(v(4));
  case 10: return Tan(phi) * v(8);
  case 11: return Norm360(v(3) - ramc);
  case 12: {
    const double h = v(11);
    if (h == 270 || h == 90) return 270 - h;
    // The arctangent can't tell opposite positions apart, so the sign of v(6) picks the half: 40
    // stays 40 below the horizon and becomes 220 above it.
    return NR(Atan(-(Tan(phi) * Tan(v(4)) + Cos(h)) / Sin(h)), 0, 180) + (v(6) > 0 ? 180 : 0);
  }
  case 13: {
    const double h = v(11), d = v(4);
    if (h == 270 || h == 90) return 270 - h;
    return N360(NR(Atan(-(Cos(d) * Cos(phi) * Cos(h) + Sin(d) * Sin(phi)) / (Cos(d) * Sin(h))), 0, 180) + (v(6) > 0 ? 180 : 0));
  }
  case 14: return NR(Asin(Sin(phi) * Cos(v(13))), -90, 90);
  case 15: return ramc + N360(NR(Atan(Cos(phi) / Tan(v(13))), 90, 270) + (v(13) > 180 ? 180 : 0));
  case 17: return NR(Atan(Tan(v(1)) / Cos(eps_)), 0, 180) + (v(1) > 180 ? 180 : 0);
  // Only a sign: 1, -1 or 0. Values 20, 21 and 23 take their orientation from it.
  case 19: return Sign(Tan(phi) - Tan(eps_) * Sin(ramc));
  case 20: return (Tan(v(4)) / Tan(phi) - Cos(v(3) - ramc)) * v(19) * Sign(phi);
  case 21:
    return N360(NR(Atan((Cos(phi) * Tan(v(4)) - Sin(phi) * Cos(v(3) - ramc)) * v(19) / Sin(v(3) - ramc)), 0, 180) +
                (v(20) < 0 ? 180 : 0));
  case 22: return Asin(-Sign(phi) * Cos(v(21)) * Cos(phi));
  case 23: return N360(NR(Atan(-v(19) * Cos(v(21)) * Sin(phi)), -90, 90) + ramc + (v(21) < 180 ? 180 : 0));
  default: return kNaN;
  }
}

TPromissor::TPromissor(THorBasis& h, int position, int latitudeFlag, int aspect, int aspectLatitude)
    : TSignifikator(h, position, latitudeFlag), Aspect(aspect), aspectLatitude_(aspectLatitude)
{
}

double TPromissor::Value(int n)
{
  // Puts the aspect point in place of the body under 1 and 2, so the inherited formulas that read
  // these cached values work on the aspect point.
  if ((n == 1 || n == 2) && !known_[1]) {
    const double angle = GetGlobalAspectAngle(std::abs(Aspect));
    // The sign of Aspect picks the side: a planet at 350 with angle 90 gives 80 for a positive
    // index and 260 for a negative one.
    cache_[1] = Norm360(H.PlanetLongitude(Position) + Sign(Aspect) * angle);
    double beta = 0;
    // Latitude needs the flag, a point with motion of its own and, when aspectLatitude_ is 0,
    // aspect 1. It then shrinks with the cosine of the angle: full at 0, practically none at 90,
    // reversed at 180.
    if (Latitude != 0 && !(aspectLatitude_ == 0 && Aspect != 1) && HasOwnMotion(CodeAt(H, Position)))
      beta = Asin(Cos(angle) * Sin(H.GetLatitude(Position)));
    cache_[2] = beta;
    known_[1] = known_[2] = true;
  }
  return TSignifikator::Value(n);
}

double TSigProm::Arc(int n)
{
  if (n < 1 || n > 17) return kNaN;
  if (!known_[static_cast<size_t>(n)]) {
    const double a = Compute(n);
    // Arcs 11 and 16 are left unwrapped; they feed arcs 12 and 17, which are wrapped themselves.
    cache_[static_cast<size_t>(n)] = n == 11 || n == 16 ? a : N360(a);
    known_[static_cast<size_t>(n)] = true;
  }
  return cache_[static_cast<size_t>(n)];
}

double TSigProm::Compute(int n)
{
  TSignifikator& s = S;
  TPromissor& p = P;
  double phi = 0, ramc = 0;
  {
    double eps = 0, T = 0;
    s.H.GetObliquityAndRamc(eps, ramc, T);
    phi = s.H.GetOrt().GetLatitude();
  }
  // Most systems take two steps: the first arc gives a place on the equator, the next subtracts it
  // from the promissor's right ascension. With right ascension 10 and place 350 the difference is
  // -340, which Arc turns into 20.
  switch (n) {
  case 1: return ramc + s.Value(7) + s.Value(8) * Asin(Tan(phi) * Tan(p.Value(4))) - 270;
  case 2: return p.Value(3) - Arc(1);
  case 3: return s.Value(7) + ramc + NR(Acos(-Tan(p.Value(4)) * s.Value(9)), 0, 180);
  case 4: return p.Value(3) - Arc(3);
  case 5: return s.Value(7) + ramc + NR(Acos(-Tan(p.Value(4)) * s.Value(10)), 0, 180);
  case 6: return p.Value(3) - Arc(5);
  case 7: return ramc + s.Value(12) + NR(Acos(-Tan(p.Value(4)) * Tan(phi) * Cos(s.Value(12))), 0, 180);
  case 8: return p.Value(3) - Arc(7);
  case 9: return s.Value(15) + Asin(Tan(s.Value(14)) * Tan(p.Value(4)));
  case 10: return p.Value(3) - Arc(9);
  case 11: return s.Value(17) - p.Value(5);
  case 12: return p.Value(3) - Arc(11);
  case 13: return p.Value(3) - s.Value(3);
  case 14: return p.Value(3) - s.Value(3) + p.Value(5) - s.Value(5);
  case 15: return p.Value(12) - s.Value(12);
  // The arcsine of the product of the tangents.
  case 16: return s.Value(23) + NR(Asin(Tan(p.Value(4)) * Tan(s.Value(22))), -90, 90);
  case 17: return p.Value(3) - Arc(16);
  default: return kNaN;
  }
}

// ---------------------------------------------------------------------------

TPrimaerParameter& PrimaryParameters()
{
  // One object for the whole program, created on first use: what the dialog changes here is seen
  // by every other caller.
  static TPrimaerParameter parameters;
  return parameters;
}

void TPrimaerParameter::FromSettings(const TPrimaryListSettings& s)
{
  for (int i = 1; i < 40; ++i) {
    // The stored list may be shorter than 40 entries; missing ones count as not selected.
    Significators[static_cast<size_t>(i)] = static_cast<size_t>(i) < s.Significators.size() && s.Significators[static_cast<size_t>(i)];
    Promissors[static_cast<size_t>(i)] = static_cast<size_t>(i) < s.Promissors.size() && s.Promissors[static_cast<size_t>(i)];
  }
  const int n = GetAspectCount();
  Aspects.assign(static_cast<size_t>(n + 1), false);
  const std::string list = "," + Upper(s.Aspects) + ",";
  for (int a = 1; a <= n; ++a) Aspects[static_cast<size_t>(a)] = list.find("," + Upper(GetAspectAbbrev(a)) + ",") != std::string::npos;
  Systems = s.Methods;
  Keys = s.Keys;
  Latitudes = s.Latitudes;
  Directions = s.Directions;
  AspectLatitude = s.AspectLatitude;
  MoonOwnMotion = s.MoonOwnMotion;
}

void TPrimaerParameter::ToSettings(TPrimaryListSettings& s) const
{
  s.Significators.assign(40, 0);
  s.Promissors.assign(40, 0);
  for (int i = 1; i < 40; ++i) {
    s.Significators[static_cast<size_t>(i)] = Significators[static_cast<size_t>(i)] ? 1 : 0;
    s.Promissors[static_cast<size_t>(i)] = Promissors[static_cast<size_t>(i)] ? 1 : 0;
  }
  s.Aspects.clear();
  // Each abbreviation gets a trailing comma, a form FromSettings reads back because it searches
  // for whole entries between commas.
  for (size_t a = 1; a < Aspects.size(); ++a)
    if (Aspects[a]) s.Aspects += GetAspectAbbrev(static_cast<int>(a)) + ",";
  s.Methods = Systems;
  s.Keys = Keys;
  s.Latitudes = Latitudes;
  s.Directions = Directions;
  s.AspectLatitude = AspectLatitude;
  s.MoonOwnMotion = MoonOwnMotion;
}

// Counts combinations without computing any arc, which is fast enough to run on each change in the
// dialog.
long TPrimaerParameter::Estimate()
{
  C00 = C01 = C10 = C11 = 0;
  const int options = Latitudes[0] + Latitudes[1] + Latitudes[2];
  for (bool system : Systems)
    for (bool direction : Directions) {
      if (!system || !direction) continue;
      // Options that differ only in the latitude of a point without motion of its own fall
      // together. The first digit stands for the significator, the second for the promissor: with
      // all three options on, C11 grows by 3, C01 and C10 by 2 and C00 by 1 for each system and
      // direction.
      C11 += options;
      C01 += options - (Latitudes[1] && Latitudes[2] ? 1 : 0);
      C10 += options - (Latitudes[0] && Latitudes[1] ? 1 : 0);
      C00 += options > 0 ? 1 : 0;
    }
  long s0 = 0, s1 = 0, p0 = 0, p1 = 0;
  const auto& table = Parameter()->PlanetTable;
  for (int i = 1; i < 40; ++i) {
    const bool own = HasOwnMotion(table[static_cast<size_t>(i)]);
    if (Significators[static_cast<size_t>(i)]) (own ? s1 : s0)++;
    if (Promissors[static_cast<size_t>(i)]) (own ? p1 : p0)++;
  }
  long aspectPoints = 0;
  for (size_t a = 1; a < Aspects.size(); ++a) {
    if (!Aspects[a]) continue;
    const double angle = GetGlobalAspectAngle(static_cast<int>(a));
    // An aspect has a point on either side of the planet, but at 0 and 180 the two coincide:
    // angles 0, 90 and 180 make 4 points.
    aspectPoints += angle == 0 || angle == 180 ? 1 : 2;
  }
  const long keys = std::count(Keys.begin(), Keys.end(), true);
  // For example, 1 key, 4 aspect points, 10 significators and 10 promissors, all with own motion,
  // and C11 = 1 give 400.
  return keys * aspectPoints * (s0 * p0 * C00 + s0 * p1 * C01 + s1 * p0 * C10 + s1 * p1 * C11);
}

void PreparePrimaryParameters()
{
  TPrimaryListSettings& s = Settings();
  // A negative sum means the period ends before it starts, as with 10 and -20; it is replaced in
  // the stored settings. A single negative value, as in -10 and 40, is fine.
  if (s.DaysBefore + s.DaysAfter < 0) s.DaysBefore = 0, s.DaysAfter = 3650;
  PrimaryParameters().FromSettings(s);
}

// ---------------------------------------------------------------------------

namespace {

// The Sun's right ascension at a moment, on a copy of the horoscope.
class TSunRa {
public:
  explicit TSunRa(THorBasis& h) : h_(h) {}
  ~TSunRa()
  {
    if (copy_) copy_->SetStoredSafe(1);
  }
  double At(double jd)
  {
    // The copy is made on first use. Times are set on it alone, so the caller's horoscope keeps
    // its own moment.
    if (!copy_) {
      copy_ = MakeHoroscope(h_.GetKind());
      if (!copy_) copy_ = MakeHoroscope(0);
      copy_->Assign(h_);
      copy_->SetStoredSafe(1);
    }
    copy_->GetCalcTime().SetJulianDay(jd);
    CPlanBasis* sun = copy_->PlanetObject(1);
    return sun ? sun->GetRightAscension() : kNaN;
  }

private:
  THorBasis& h_;
  std::unique_ptr<THorBasis> copy_;
};

// The Sun's right ascension, unwrapped, at whole days around the birth:
// the true-time key inverts it for every arc without a search per arc.
class TSunRaTable {
public:
  // The Sun moves about one degree a day, so 420 days on either side reach somewhat beyond a full
  // circle.
  static constexpr int kDays = 420;
  explicit TSunRaTable(THorBasis& h) : sun_(h)
  {
    j0_ = h.GetCalcTime().GetJulianDay();
    ra_.resize(2 * kDays + 1);
    double last = 0;
    for (int i = 0; i <= 2 * kDays; ++i) {
      double x = sun_.At(j0_ + i - kDays);
      // Removes the jump at 360 so that the table keeps rising: 359.5 followed by 0.4 is stored as
      // 360.4. The binary search in Rate depends on this.
      if (i > 0) x = last + NormRange(x - last, -180, 180);
      ra_[static_cast<size_t>(i)] = last = x;
    }
    a0_ = ra_[kDays];
  }
  // Days per degree for an arc.
  double Rate(double arc)
  {
    // An arc of 0 would divide by zero below; since the arc is multiplied by the rate, 1 leads to
    // 0 years.
    if (arc == 0 || !std::isfinite(arc)) return 1;
    const double target = a0_ + arc;
    // Arcs outside the table have no rate, and the NaN keeps them out of the list.
    if (target <= ra_.front() || target >= ra_.back()) return kNaN;
    const auto it = std::upper_bound(ra_.begin(), ra_.end(), target);
    size_t i = static_cast<size_t>(it - ra_.begin()) - 1;
    // The cubic needs one sample before i and two after it, so i is kept away from both ends.
    i = std::clamp<size_t>(i, 1, ra_.size() - 3);
    // Newton on the cubic through four daily samples.
    const double y0 = ra_[i - 1], y1 = ra_[i], y2 = ra_[i + 1], y3 = ra_[i + 2];
    auto f = [&](double u) {
      return -y0 * u * (u - 1) * (u - 2) / 6 + y1 * (u + 1) * (u - 1) * (u - 2) / 2 - y2 * (u + 1) * u * (u - 2) / 2 +
             y3 * (u + 1) * u * (u - 1) / 6;
    };
    // Starts from the straight line between two samples, which is already close, so a few Newton
    // steps suffice.
    double u = (target - y1) / (y2 - y1);
    for (int k = 0; k < 6; ++k) {
      const double d = (f(u + 1e-6) - f(u - 1e-6)) / 2e-6;
      if (d == 0) break;
      const double step = (target - f(u)) / d;
      u += step;
      if (std::fabs(step) < 1e-12) break;
    }
    // Index kDays is the birth, so this counts days from it. An arc of 30 reached after 31 days
    // gives the rate 31 / 30.
    const double days = static_cast<double>(i) + u - kDays;
    return days / arc;
  }

private:
  TSunRa sun_;
  double j0_ = 0, a0_ = 0;
  std::vector<double> ra_;
};

}  // namespace

double PrimaryKeyRate(THorBasis& h, int key, double arc)
{
  if (key != 5) return h.GetPrimaryKeyRate(key, arc);
  // Builds the whole table of 841 days for a single arc; ComputePrimaryList therefore keeps a
  // table of its own for the loop.
  TSunRaTable table(h);
  return table.Rate(arc);
}

double PrimaryYears(int key, double arc, double rate)
{
  // For key 5 the rate is days per degree, a day standing for a year, so it multiplies; for the
  // others it divides. Arc 30 gives 60 years with rate 2 under key 5 and with rate 0.5 under
  // another key. PrimaryArc is the inverse and must change along with this.
  if (key == 5) return arc * rate;
  return rate != 0 ? arc / rate : kNaN;
}

double PrimaryArc(int key, double years, double rate)
{
  if (key == 5) return rate != 0 ? years / rate : kNaN;
  return years * rate;
}

namespace {

std::string Signed(double x) { return FormatAngle(3, kFmtSigned, x); }

std::string PointLine(TSignifikator& s)
{
  return PlanetName(CodeAt(s.H, s.Position)) + "\t" + Signed(s.Value(7)) + "\t" + Signed(s.Value(12)) + "\t" +
         Signed(s.Value(13));
}

std::string EventLine(TPrimaerEvent& e)
{
  char jd[32];
  std::snprintf(jd, sizeof jd, "%10.2f", e.Jd);
  // Julian days begin at noon, so midnight lies at .5: 2451545.25 is cut back to 2451544.5, the
  // start of its civil day.
  const double day = e.Jd - ((e.Jd - 0.5) - std::floor(e.Jd - 0.5));
  std::string line = MakeMarkupTag(kPieceInfo, jd) + AgeText(e.Horoscope->AgeInYears(e.Jd)) + " \t" +
                     MakeMarkupTag(2, DatumStr(4, day)) + " \t";
  line += std::string(1, static_cast<char>(kMarkupPoint)) + static_cast<char>(e.PromCode);
  line += MakeMarkupTag(9, std::string(" ") + (e.Dir == 1 ? "+" : "-") + "P" + std::to_string(e.PromLatitude)) + "\t";
  // The side of the aspect is dropped here, so both sides show the same symbol.
  line += std::string(1, static_cast<char>(kMarkupAspect)) + static_cast<char>(GetAspectSymbol(AspectCodeOf(std::abs(e.AspectIndex)))) + "\t";
  line += std::string(1, static_cast<char>(kMarkupPoint)) + static_cast<char>(e.SigCode);
  line += MakeMarkupTag(9, " S" + std::to_string(e.SigLatitude)) + "\t";
  line += std::string(kSystemText[e.System]) + "\t" + kKeyText[e.Key] + "\t" + Signed(e.ArcValue);
  return line;
}

}  // namespace

void ComputePrimaryList(TStringList& lines, THorBasis& h, double start, double end)
{
  // The list owns the points and events attached to its lines, so they are freed before the lines
  // go.
  for (int i = 0; i < lines.GetCount(); ++i) delete lines.GetObject(i);
  lines.Clear();
  // Loads the stored settings again, so selections from a cancelled dialog have no effect on the
  // list.
  PreparePrimaryParameters();
  const TPrimaerParameter& par = PrimaryParameters();
  const bool o1 = par.Latitudes[0], o2 = par.Latitudes[1], o3 = par.Latitudes[2];

  std::vector<TSignifikator*> sigs;
  std::vector<TPromissor*> proms;
  for (int i = 1; i < 40; ++i) {
    if (!par.Significators[static_cast<size_t>(i)] || !h.PlanetObject(i)) continue;
    const bool own = HasOwnMotion(CodeAt(h, i));
    // With all three latitude options on, a point with own motion enters twice, with latitude 1
    // and 0, and any other point once.
    if (o1 || o2) sigs.push_back(new TSignifikator(h, i, 1));
    // A point without motion of its own takes part once whenever an option
    // is on, with latitude 0 where no option gives it one.
    if (o3 && (own || !(o1 || o2))) sigs.push_back(new TSignifikator(h, i, 0));
  }
  const int n = GetAspectCount();
  for (int a = -n; a <= n; ++a) {
    if (a == 0 || static_cast<size_t>(std::abs(a)) >= par.Aspects.size() || !par.Aspects[static_cast<size_t>(std::abs(a))]) continue;
    const double angle = GetGlobalAspectAngle(std::abs(a));
    // At 0 and 180 the negative side would repeat the same point and double its events.
    if (a < 0 && (angle == 0 || angle == 180)) continue;
    for (int i = 1; i < 40; ++i) {
      if (!par.Promissors[static_cast<size_t>(i)] || !h.PlanetObject(i)) continue;
      const bool own = HasOwnMotion(CodeAt(h, i));
      if (o1) proms.push_back(new TPromissor(h, i, 1, a, par.AspectLatitude));
      if ((o2 || o3) && (own || !o1)) proms.push_back(new TPromissor(h, i, 0, a, par.AspectLatitude));
    }
  }
  // The list takes ownership here, while sigs and proms go on using the pointers. These lines
  // stand ahead of the dated events.
  for (TSignifikator* s : sigs) lines.AddObject(PointLine(*s), s);
  for (TPromissor* p : proms) lines.AddObject(PointLine(*p), p);

  const double birth = h.GetCalcTime().GetJulianDay();
  const double y1 = (start - birth) / kPrimaryYear, y2 = (end - birth) / kPrimaryYear;
  // Rates of the keys that do not depend on the arc, once per list.
  std::array<double, 9> fixedRate{};
  for (int k = 1; k <= 8; ++k)
    if (par.Keys[static_cast<size_t>(k - 1)] && k != 5) fixedRate[static_cast<size_t>(k)] = PrimaryKeyRate(h, k, 1);
  std::unique_ptr<TSunRaTable> trueTime;
  // Sampling the Sun over the whole table is costly, so it happens once per list and only when key
  // 5 is chosen.
  if (par.Keys[4]) trueTime = std::make_unique<TSunRaTable>(h);
  std::vector<std::pair<double, TPrimaerEvent*>> events;
  for (TSignifikator* s : sigs)
    for (TPromissor* p : proms) {
      // Lives across the loops over keys and directions, so each arc of the pair is computed once.
      TSigProm pair(*s, *p);
      for (int k = 1; k <= 8; ++k) {
        if (!par.Keys[static_cast<size_t>(k - 1)]) continue;
        for (int sys = 1; sys <= 9; ++sys) {
          if (!par.Systems[static_cast<size_t>(sys - 1)]) continue;
          const double a = pair.Arc(kSystemArc[sys]);
          if (!std::isfinite(a)) continue;
          for (int m = 1; m <= 2; ++m) {
            if (!par.Directions[static_cast<size_t>(m - 1)]) continue;
            // A converse direction uses the mirrored arc.
            const double g = m == 2 ? -1 : 1;
            auto rate = [&](double arc) { return k == 5 ? trueTime->Rate(arc) : fixedRate[static_cast<size_t>(k)]; };
            double r = rate(g * a);
            double a1 = PrimaryArc(k, y1, r), a2 = PrimaryArc(k, y2, r);
            // Under key 5 the rate depends on the arc being sought, so the period's limits are
            // refined by feeding each result back in three times.
            if (k == 5)
              for (int it = 0; it < 3; ++it) {
                a1 = PrimaryArc(k, y1, rate(g * a1));
                a2 = PrimaryArc(k, y2, rate(g * a2));
              }
            if (!std::isfinite(a1) || !std::isfinite(a2)) continue;
            // Picks the turn of the arc that lies at or after the start of the period: arc 350
            // with limits -20 and 5 becomes -10 and is listed. Each combination gives at most one
            // event.
            const double u = NormRange(g * a, a1, a1 + 360);
            if (u > a2) continue;
            // The rate so far belonged to the arc before it was shifted by whole turns.
            if (k == 5) r = rate(u);
            const double years = PrimaryYears(k, u, r);
            if (!std::isfinite(years)) continue;
            auto* e = new TPrimaerEvent;
            e->Jd = birth + years * kPrimaryYear;
            e->Time = e->Jd;
            e->AspectIndex = p->Aspect;
            e->Dir = m;
            e->SigCode = CodeAt(h, s->Position);
            e->PromCode = CodeAt(h, p->Position);
            e->System = sys;
            e->Key = k;
            e->SigLatitude = s->Latitude;
            e->PromLatitude = p->Latitude;
            e->Horoscope = &h;
            e->ArcValue = u;
            events.emplace_back(e->Jd, e);
          }
        }
      }
    }
  // Events with equal dates keep the order in which the loops found them.
  std::stable_sort(events.begin(), events.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (auto& [jd, e] : events) lines.AddObject(EventLine(*e), e);
}

void ComputePrimaryList(TStringList& lines, THorBasis& h)
{
  const TPrimaryListSettings& s = Settings();
  const double today = TodayJD();
  // The period ends with the end of its last day.
  ComputePrimaryList(lines, h, today - s.DaysBefore, today + s.DaysAfter + 1);
}

// ---------------------------------------------------------------------------

void TPrimaryList::RepairSettings()
{
  TPrimaryListSettings& s = Settings();
  // The same rule as in PreparePrimaryParameters; the two must stay alike.
  if (s.DaysBefore + s.DaysAfter < 0) s.DaysBefore = 0, s.DaysAfter = 3650;
}

void TPrimaryList::Period(int& before, int& after) const
{
  before = Settings().DaysBefore;
  after = Settings().DaysAfter;
}

void TPrimaryList::Prepare(TEventListEngine& engine)
{
  TListState& s = engine.State(ltPrimary);
  // The step is longer than the period, so a single step covers it; the real work waits for
  // Finish.
  s.Step = s.End - s.Start + 1;
}

void TPrimaryList::Finish(TEventListEngine& engine)
{
  const TListState& s = engine.State(ltPrimary);
  TObjectList& list = engine.Result(ltPrimary);
  // The list is rebuilt from nothing on each pass instead of being extended.
  TEventListEngine::ClearResult(list);
  ComputePrimaryList(list, *engine.Radix, s.Start, s.End);
  engine.PeriodText = DatumStr(4, s.Start) + "  -  " + DatumStr(4, s.LastDay());
}
