#include "formula/formula_entry.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "calc/horoscope.h"
#include "core/astro_math.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/parse.h"
#include "formula/formel.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_state.h"

namespace {

// A formula call that arrives while a formula object is busy gets an object
// of its own; the program-wide factor tables and modes of the running
// formula are put aside meanwhile and come back afterwards.
class TFormelSlot {
 public:
  TFormelSlot()
  {
    // Besides the shared object, one of a window's own (the file search's)
    // holds the factor tables while it reads a formula point.
    TFormelGlobals& g = FormelGlobals();
    const bool busy = (SharedFormelExists() && SharedFormel().IsBusy()) ||
                      (g.MainFactorsOwner != nullptr && g.MainFactorsOwner->IsBusy()) ||
                      (g.EventFactorsOwner != nullptr && g.EventFactorsOwner->IsBusy());
    if (!busy) return;
    Main_ = std::move(g.MainFactors);
    MainOwner_ = g.MainFactorsOwner;
    Event_ = std::move(g.EventFactors);
    EventOwner_ = g.EventFactorsOwner;
    Mapping_ = std::move(g.Mapping);
    EventMode_ = g.EventMode;
    MappingMode_ = g.MappingMode;
    g.MainFactorsOwner = g.EventFactorsOwner = nullptr;
    g.EventMode = g.MappingMode = false;
    Own_ = std::make_unique<CFormel>();
  }
  ~TFormelSlot()
  {
    if (!Own_) return;
    Own_.reset();
    TFormelGlobals& g = FormelGlobals();
    g.MainFactors = std::move(Main_);
    g.MainFactorsOwner = MainOwner_;
    g.EventFactors = std::move(Event_);
    g.EventFactorsOwner = EventOwner_;
    g.Mapping = std::move(Mapping_);
    g.EventMode = EventMode_;
    g.MappingMode = MappingMode_;
  }
  TFormelSlot(const TFormelSlot&) = delete;
  TFormelSlot& operator=(const TFormelSlot&) = delete;

  CFormel& operator*() { return Own_ ? *Own_ : SharedFormel(); }
  CFormel* operator->() { return &**this; }

 private:
  std::unique_ptr<CFormel> Own_;
  std::unique_ptr<TFactorTable> Main_;
  const CFormel* MainOwner_ = nullptr;
  std::unique_ptr<TFactorTable> Event_;
  const CFormel* EventOwner_ = nullptr;
  std::unique_ptr<TFactorMapping> Mapping_;
  bool EventMode_ = false;
  bool MappingMode_ = false;
};

// A compile error never reads as success, whatever column it names.
int CompileError(const CFormel& f)
{
  if (!f.HasError()) return 0;
  return f.ErrorColumn() != 0 ? f.ErrorColumn() : -1;
}

}  // namespace

void EvalFormel(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c,
                double& result, int& error)
{
  double latitude = 0;
  bool evaluated = false;
  EvalFormelWithLatitude(text, main, a, b, c, result, error, latitude, evaluated);
}

std::string EvalFormelCaught(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c,
                             double& result, int& error)
{
  try {
    EvalFormel(text, main, a, b, c, result, error);
  } catch (const std::exception& e) {
    // Besides the formula's own errors, a point the formula reads may fail
    // to be computed (at a time beyond the ephemeris).
    result = 0;
    error = -1;
    return e.what();
  }
  return {};
}

void EvalFormelReported(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c,
                        double& result, int& error)
{
  const std::string message = EvalFormelCaught(text, main, a, b, c, result, error);
  if (!message.empty()) ConfirmBox(message, mtError, mbOK);
}

void EvalFormelWithLatitude(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c,
                            double& result, int& error, double& latitude, bool& evaluated)
{
  evaluated = false;
  latitude = 0;
  double position = 0;
  int32_t positionError = 0;
  ParseZodiacPosText(text, position, positionError);
  if (positionError == 0) {
    result = position;
    error = 0;
    return;
  }
  TFormelSlot f;
  f->Reset();
  f->SetSource(text);
  f->SetHoroscopes(main, a, b, c);
  f->CompileNumeric();
  error = CompileError(*f);
  if (main == nullptr && a == nullptr && b == nullptr && c == nullptr) return;
  result = 0;
  if (error != 0) return;
  result = f->EvalNumber();
  latitude = f->Result().Value2;
  evaluated = true;
}

void CheckFormel(const std::string& text, int& error)
{
  double unused = 0;
  EvalFormel(text, nullptr, nullptr, nullptr, nullptr, unused, error);
}

int CheckFormel(const std::string& text)
{
  int error = 0;
  CheckFormel(text, error);
  return error;
}

int CheckFormelReported(const std::string& text)
{
  double position = 0;
  int32_t positionError = 0;
  ParseZodiacPosText(text, position, positionError);
  if (positionError == 0) return 0;
  TFormelSlot f;
  f->Reset();
  f->SetSource(text);
  f->CompileNumeric();
  const int error = CompileError(*f);
  if (error == 0) return 0;
  ConfirmBox(FormelErrorMessage(text, error, f->ErrorMessage()), mtError, mbOK);
  return error;
}

std::string FormelErrorMessage(const std::string& text, int error, const std::string& reason)
{
  std::string message = "Fehler in Formel \"" + text + "\" bei Position " + std::to_string(error);
  if (!reason.empty()) message += ":\n" + reason;
  return message;
}

int CompileNumericFormel(const std::string& text, std::string& list, std::string& references)
{
  TFormelSlot f;
  f->Reset();
  f->SetSource(text);
  f->CompileNumeric();
  list = f->CompiledList();
  references = f->ReferenceTable();
  return CompileError(*f);
}

void CheckBoolFormel(const std::string& text, int& error)
{
  std::string reason;
  CheckBoolFormel(text, error, reason);
}

void CheckBoolFormel(const std::string& text, int& error, std::string& reason)
{
  TFormelSlot f;
  f->Reset();
  f->SetSource(text);
  f->CompileBoolean();
  error = CompileError(*f);
  reason = error != 0 ? f->ErrorMessage() : std::string();
}

void EvalCompiledFormel(const std::string& list, const std::string& references, THorBasis0* main, THorBasis0* a,
                        THorBasis0* b, THorBasis0* c, double& result, int& error)
{
  TFormelSlot f;
  f->Reset();
  f->SetCompiled(list, references);
  f->SetHoroscopes(main, a, b, c);
  f->MarkReferencesChanged();
  error = 0;
  if (main == nullptr && a == nullptr && b == nullptr && c == nullptr) return;
  result = 0;
  result = f->EvalNumber();
}

void GetFormelDisplayText(const std::string& text, int& itemKind, int& index, int& errorFlag, std::string& display)
{
  // Named memory cells of the shared object are read, never changed.
  TMemArray* memory = SharedFormelExists() ? &SharedFormel().Memory() : nullptr;
  const TFormelDisplay d = FormelDisplayForm(text, memory);
  display = d.Text;
  errorFlag = d.Error;
  itemKind = d.ItemKind;
  index = d.ItemIndex;
}

// ------------------------------------------------------------ time search

namespace {

int gLastEvaluations = 0;

constexpr double kMaxStep = 36500.0;
constexpr double kMinuteStep = 1.0 / 1440.0;
// A pass counts as arrived within this many degrees of 0.
constexpr double kArrived = 0.006;
// A step of the walk to the pass covers at most this share of the distance
// left to 0 at the greatest rate the value has shown, and at most twice the
// step before, from a minute: to pass over two zeros (a planet's station
// just beyond its degree) within one step, the value would have to change
// more than twice as fast as ever before; a planet that starts from a
// station and speeds up is followed step by step.
constexpr double kWalkShare = 0.5;
// The walk's smallest step: a second.
constexpr double kMinWalkStep = 1.0 / 86400.0;
// A pass is closed in on until the value lies this near 0, or comes no nearer.
constexpr double kPolishGoal = 1e-7;
// A side of the walk that has swung through this many degrees back and forth
// without coming round once gives up: a value that only swings never
// returns. The slowest bodies loop once a year, so that on their way round
// they swing through up to six times what they advance.
constexpr double kMaxSwing = 10 * 360.0;

class TTimeSearch {
 public:
  TTimeSearch(THorBasis0* first, THorBasis0* second, const std::string& text, int mode,
              const TFormelProgress& progress)
      : First_(first), Second_(second), Text_(text), Mode_(mode), Progress_(progress)
  {
    if (Mode_ != 1) Start_ = FormelClock().GetJulianDay();
    else if (First_ != nullptr) Start_ = First_->GetBirthTime().GetJulianDay();
    else if (Second_ != nullptr) Start_ = Second_->GetBirthTime().GetJulianDay();
  }

  // An evaluation error on the way, or a time at which the horoscopes
  // cannot be computed (beyond the ephemeris), ends the search as failed,
  // back at the start.
  bool Search()
  {
    try {
      return Run();
    } catch (const std::exception&) {
      return GiveUp();
    }
  }
  int Evaluations() const { return Evaluations_; }

 private:
  // One side of the walk from the start to the nearest pass.
  struct TWalk {
    int Direction = 1;  // +1 later, -1 earlier
    double At = 0;      // offset from the start, days
    double Value = 0;   // the value there
    double Last = 0;    // the last step, days
    std::optional<double> Pass;
    bool Done = false;
    double Advance = 0;  // the change of the value on the way, unfolded
    double Swing = 0;    // the sum of its changes' sizes
  };

  bool Run();
  void Step(double d);
  double Value();
  // Moves to an offset from the origin of the current phase.
  void MoveTo(double offset) { Step(offset - (Moved_ - Origin_)); }
  double ValueAt(double offset)
  {
    MoveTo(offset);
    return Value();
  }
  void Report(double value)
  {
    if (Progress_) Progress_(0, Text_ + " = " + FormatDegrees(1, std::fabs(value)));
  }
  bool GiveUp()
  {
    Step(-Moved_);
    return false;
  }
  void WalkStep(TWalk& w);
  std::optional<double> Halve(double a, double fa, double b, double fb);
  double Polish(double near, double fNear, double other, double fOther);

  THorBasis0* First_;
  THorBasis0* Second_;
  std::string Text_;
  int Mode_;
  TFormelProgress Progress_;
  double Start_ = 0;   // the Julian day the search moves from
  double Moved_ = 0;   // total move from the start, in days
  double Origin_ = 0;  // the origin of the bracket phase
  int Steps_ = 0;
  int Evaluations_ = 0;
  double Rate_ = 0;  // the greatest rate of the value seen, degrees a day
};

void TTimeSearch::Step(double d)
{
  // Each time is set from the start, not from the last one: the rounding of
  // thousands of steps of a long walk would otherwise leave the time moved
  // back to the start beside it.
  const double to = Start_ + (Moved_ + d);
  CEphTime& clock = FormelClock();
  if (Mode_ == 1) {
    if (First_ != nullptr) {
      CEphTime& birth = First_->GetBirthTime();
      const double t = birth.GetJulianDay();
      if (Second_ != nullptr && std::fabs(Second_->GetBirthTime().GetJulianDay() - t) < 1e-5)
        Second_->GetBirthTime().SetJulianDay(to);
      birth.SetJulianDay(to);
    } else if (Second_ != nullptr) {
      Second_->GetBirthTime().SetJulianDay(to);
    }
  } else {
    clock.SetJulianDay(to);
  }
  // The move counts before the horoscopes follow it: one that cannot be
  // computed at the new time is still moved back to the start.
  Moved_ += d;
  ++Steps_;
  if (Mode_ == 1) {
    if (First_ != nullptr) First_->RecomputePlanets(cwOwnTime);
  } else {
    for (THorBasis0* h : {First_, Second_}) {
      if (h == nullptr) continue;
      const auto* full = dynamic_cast<THorBasis*>(h);
      if (full != nullptr && full->DerivedKind != 0) {
        h->SetTime(clock);
      } else {
        h->PassTimeToLinked(clock);
        h->RecomputePlanets(cwAuxiliaryTime);
      }
    }
  }
  for (THorBasis0* h : {First_, Second_})
    if (h != nullptr) h->PlanetLongitude(1);
}

double TTimeSearch::Value()
{
  double result = 0;
  int error = 0;
  ++Evaluations_;
  EvalFormel(Text_, First_, Second_, nullptr, Second_, result, error);
  return NormRange(result, -180, 180);
}

bool TTimeSearch::Run()
{
  // A formula that cannot be compiled or evaluated would read 0 at every
  // step and pass for found at once.
  {
    double result = 0;
    int error = 0;
    try {
      EvalFormel(Text_, First_, Second_, nullptr, Second_, result, error);
    } catch (const EFormelError&) {
      return false;
    }
    if (error != 0 || !std::isfinite(result)) return false;
  }

  // Phase A: the scale of a step.
  Step(0);
  const double u = Value();
  if (u == 0) return true;
  double s = kMinuteStep;
  double previous = s;
  double fm = 0;
  double fp = 0;
  const auto aroundU = [u](double x) { return NormRange(x, u - 180, u + 180); };
  for (;;) {
    // A step past a century ends the search before it reads the far times,
    // but only once a step of a whole century has been read: the bodies
    // that take centuries to come round change enough only over so long.
    if (s > kMaxStep) {
      if (previous >= kMaxStep) return GiveUp();
      s = kMaxStep;
    }
    fm = aroundU(ValueAt(-s));
    fp = aroundU(ValueAt(s));
    previous = s;
    if (std::fabs(u) < 10 * std::fabs(fp - u) || std::fabs(u) < 10 * std::fabs(fm - u)) break;
    const double rate = std::max(std::fabs(fm - u), std::fabs(fp - u)) / s;
    if (rate != 0) s = 0.2 * std::fabs(u) / rate;
    s = std::min(s, 128 * previous);
    s = std::max(s, 2 * previous);
  }
  // The rate over the scale found: not 0, as the value changed by a tenth.
  const double startRate = std::max(std::fabs(fm - u), std::fabs(fp - u)) / previous;
  const double f = std::fabs(u) < 10 * std::fabs(fp - u) ? fp : fm;
  s = std::min(0.1 * std::fabs(u) * s / std::fabs(f - u), 128 * previous);
  const int direction =
      std::fabs(NormRange(fm, -180, 180)) >= std::fabs(NormRange(fp, -180, 180)) ? 1 : -1;
  MoveTo(0);

  // Phase B: approach.
  double v = u;
  for (int round = 0; round < 15 && std::fabs(v) > 60; ++round) {
    Step(direction * s);
    v = Value();
    Report(v);
  }

  // Phase C: bracket the zero around the point reached. A body that takes
  // centuries to come round may have no change of sign within a step of a
  // century; the walk from the start below decides whether a pass lies
  // within its return.
  Origin_ = Moved_;
  for (;;) {
    if (s > kMaxStep) break;
    fm = ValueAt(-s);
    fp = ValueAt(s);
    previous = s;
    if (fp * v < 0 || fm * v < 0) break;
    const double rate = std::max(std::fabs(fm - v), std::fabs(fp - v)) / s;
    if (rate != 0) s = 1.1 * std::fabs(v) / rate;
    s = std::min(s, 8 * previous);
    s = std::max(s, 2 * previous);
  }
  if (v == 0) {
    MoveTo(0);
    return true;
  }

  // Phase D: the bracket shows a change of sign, which may be a zero or the
  // jump of the value half a turn away from it. The value may cross 0 more
  // than once (a planet passes its degree three times over a loop, or twice
  // within days at a station), and the bracket need not lie near the pass
  // nearest to the start, so that pass is walked to from the start, on both
  // sides, the side that has come less far first, each as far as the body
  // takes to come round to where it started.
  Origin_ = 0;
  Rate_ = startRate;
  TWalk later{1, 0, u, kMinuteStep, std::nullopt, false, 0, 0};
  TWalk earlier{-1, 0, u, kMinuteStep, std::nullopt, false, 0, 0};
  for (;;) {
    // A pass found on one side ends the other one's walk at its distance.
    for (TWalk* w : {&later, &earlier}) {
      const TWalk& other = w == &later ? earlier : later;
      if (!w->Done && other.Pass && std::fabs(w->At) >= std::fabs(*other.Pass)) w->Done = true;
    }
    if (later.Done && earlier.Done) break;
    TWalk& w = earlier.Done || (!later.Done && std::fabs(later.At) <= std::fabs(earlier.At)) ? later : earlier;
    try {
      WalkStep(w);
    } catch (const std::exception&) {
      // Beyond the ephemeris this side ends; the other may still find a pass.
      w.Done = true;
    }
  }
  std::optional<double> pass = later.Pass;
  if (earlier.Pass && (!pass || std::fabs(*earlier.Pass) < std::fabs(*pass))) pass = earlier.Pass;
  if (pass && std::fabs(ValueAt(*pass)) < kArrived) return true;
  return GiveUp();
}

// One step of a side of the walk: at most the share of the distance left to
// 0 at the greatest rate seen, at most twice the last step. The side ends
// where the value arrives near 0 or changes sign (closed in on); where it has
// come round a full turn without either, it passed 0 only by a jump and has
// no pass to come, as where it swings to and fro without coming round.
void TTimeSearch::WalkStep(TWalk& w)
{
  if (std::fabs(w.Advance) >= 360 || w.Swing >= kMaxSwing) {
    w.Done = true;
    return;
  }
  const double dt = std::max(std::min(kWalkShare * std::fabs(w.Value) / Rate_, 2 * w.Last), kMinWalkStep);
  const double at = w.At + w.Direction * dt;
  const double f = ValueAt(at);
  Report(f);
  const double change = NormRange(f - w.Value, -180, 180);
  Rate_ = std::max(Rate_, std::fabs(change) / dt);
  w.Advance += change;
  w.Swing += std::fabs(change);
  if (std::fabs(f) < kArrived) {
    w.Pass = Polish(at, f, w.At, w.Value);
  } else if (f * w.Value < 0 && std::fabs(f - w.Value) < 180) {
    w.Pass = Halve(w.At, w.Value, at, f);
  }
  w.Last = dt;
  w.At = at;
  w.Value = f;
  if (w.Pass) w.Done = true;
}

// Secant steps from the point near 0 (offset near, value fNear), the other
// point giving the slope; the offset nearest to 0 they reach.
double TTimeSearch::Polish(double near, double fNear, double other, double fOther)
{
  for (int round = 0; round < 8 && std::fabs(fNear) > kPolishGoal && fNear != fOther; ++round) {
    const double next = near - fNear * (near - other) / (fNear - fOther);
    const double f = ValueAt(next);
    if (std::fabs(f) >= std::fabs(fNear)) break;
    other = near;
    fOther = fNear;
    near = next;
    fNear = f;
  }
  return near;
}

// Halves the bracket from offset a (value fa) to offset b (value fb) of
// opposite signs until the value arrives near 0, then closes in on it. None
// where the change of sign is a jump rather than a zero.
std::optional<double> TTimeSearch::Halve(double a, double fa, double b, double fb)
{
  for (int round = 0; round < 80; ++round) {
    const double m = (a + b) / 2;
    const double fm = ValueAt(m);
    Report(fm);
    if (std::fabs(fm) < kArrived) return Polish(m, fm, fa * fm < 0 ? a : b, fa * fm < 0 ? fa : fb);
    if (fa * fm < 0) {
      b = m;
      fb = fm;
    } else {
      a = m;
      fa = fm;
    }
  }
  return std::nullopt;
}

}  // namespace

bool SearchFormelTime(THorBasis0* first, THorBasis0* second, const std::string& text, int mode,
                      const TFormelProgress& progress)
{
  TTimeSearch search(first, second, text, mode, progress);
  bool found = false;
  try {
    found = search.Search();
  } catch (...) {
    gLastEvaluations = search.Evaluations();
    throw;
  }
  gLastEvaluations = search.Evaluations();
  return found;
}

int LastSearchEvaluations() { return gLastEvaluations; }
