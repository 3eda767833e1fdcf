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

// A formula call that arrives while the shared object is busy gets an
// object of its own; the program-wide factor tables and modes of the
// running formula are put aside meanwhile and come back afterwards.
class TFormelSlot {
 public:
  TFormelSlot()
  {
    if (!SharedFormelExists() || !SharedFormel().IsBusy()) return;
    TFormelGlobals& g = FormelGlobals();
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
  std::string message = "Fehler in Formel \"" + text + "\" bei Position " + std::to_string(error);
  if (!f->ErrorMessage().empty()) message += ":\n" + f->ErrorMessage();
  ConfirmBox(message, mtError, mbOK);
  return error;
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
  TFormelSlot f;
  f->Reset();
  f->SetSource(text);
  f->CompileBoolean();
  error = CompileError(*f);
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
// A refinement counts as arrived within this many degrees of 0.
constexpr double kArrived = 0.006;
// Halving stops here: the value is then as close to 0 as a refinement gets.
constexpr double kHalvingGoal = 0.002;

class TTimeSearch {
 public:
  TTimeSearch(THorBasis0* first, THorBasis0* second, const std::string& text, int mode,
              const TFormelProgress& progress)
      : First_(first), Second_(second), Text_(text), Mode_(mode), Progress_(progress)
  {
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
  double Here() const { return Moved_ - Origin_; }
  void Report(double value)
  {
    if (Progress_) Progress_(0, Text_ + " = " + FormatDegrees(1, std::fabs(value)));
  }
  bool GiveUp()
  {
    Step(-Moved_);
    return false;
  }
  std::optional<double> Refine(double far, double near, double h);
  std::optional<double> Extremum(double f, double n, double h);
  std::optional<double> Halve(double a, double fa, double b, double fb);
  bool Arrive(const std::optional<double>& left, const std::optional<double>& right, bool rightRefined);

  THorBasis0* First_;
  THorBasis0* Second_;
  std::string Text_;
  int Mode_;
  TFormelProgress Progress_;
  double Moved_ = 0;   // total move from the start, in days
  double Origin_ = 0;  // the origin of the bracket and refinement phases
  int Steps_ = 0;
  int Evaluations_ = 0;
};

void TTimeSearch::Step(double d)
{
  CEphTime& clock = FormelClock();
  if (Mode_ == 1) {
    if (First_ != nullptr) {
      CEphTime& birth = First_->GetBirthTime();
      const double t = birth.GetJulianDay();
      if (Second_ != nullptr && std::fabs(Second_->GetBirthTime().GetJulianDay() - t) < 1e-5)
        Second_->GetBirthTime().SetJulianDay(t + d);
      birth.SetJulianDay(t + d);
    } else if (Second_ != nullptr) {
      CEphTime& birth = Second_->GetBirthTime();
      birth.SetJulianDay(birth.GetJulianDay() + d);
    }
  } else {
    clock.SetJulianDay(clock.GetJulianDay() + d);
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
    // A step past a century ends the search before it reads the far times.
    if (s > kMaxStep) return GiveUp();
    fm = aroundU(ValueAt(-s));
    fp = aroundU(ValueAt(s));
    previous = s;
    if (std::fabs(u) < 10 * std::fabs(fp - u) || std::fabs(u) < 10 * std::fabs(fm - u)) break;
    const double rate = std::max(std::fabs(fm - u), std::fabs(fp - u)) / s;
    if (rate != 0) s = 0.2 * std::fabs(u) / rate;
    s = std::min(s, 128 * previous);
    s = std::max(s, 2 * previous);
  }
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

  // Phase C: bracket the zero around the point reached.
  Origin_ = Moved_;
  for (;;) {
    if (s > kMaxStep) return GiveUp();
    fm = ValueAt(-s);
    fp = ValueAt(s);
    previous = s;
    if (fp * v < 0 || fm * v < 0) break;
    const double rate = std::max(std::fabs(fm - v), std::fabs(fp - v)) / s;
    if (rate != 0) s = 1.1 * std::fabs(v) / rate;
    s = std::min(s, 8 * previous);
    s = std::max(s, 2 * previous);
  }

  // Phase D: refine on the side or sides with a sign change.
  const double h = previous;
  if (v == 0) {
    MoveTo(0);
    return true;
  }
  std::optional<double> left;
  std::optional<double> right;
  bool rightRefined = false;
  if (fm == 0) {
    left = -h;
  } else {
    MoveTo(-h);
    left = fm * v < 0 ? Refine(fm, v, h) : Extremum(fm, v, h);
  }
  if (fp == 0) {
    right = h;
  } else {
    MoveTo(0);
    if (v * fp < 0) {
      right = Refine(v, fp, h);
      rightRefined = true;
    } else {
      right = Extremum(v, fp, h);
    }
  }
  if (Arrive(left, right, rightRefined)) return true;
  // The secant steps can stall where the value turns inside the bracket (a
  // planet's station before its degree); halving a bracket whose ends
  // differ in sign still closes in on the zero.
  left.reset();
  right.reset();
  if (fm * v < 0) left = Halve(-h, fm, 0, v);
  if (v * fp < 0) right = Halve(0, v, h, fp);
  if (Arrive(left, right, false)) return true;
  return GiveUp();
}

// Moves to the better of the offsets reached and answers whether the
// formula stands at 0 there; without an offset nothing moves.
bool TTimeSearch::Arrive(const std::optional<double>& left, const std::optional<double>& right, bool rightRefined)
{
  if (!left && !right) return false;
  double best = 0;
  if (!left) {
    best = *right;
  } else if (!right) {
    best = *left;
  } else {
    best = *right;
    if (std::fabs(*left) < std::fabs(*right) || (std::fabs(*left) == std::fabs(*right) && rightRefined)) best = *left;
  }
  return std::fabs(ValueAt(best)) < kArrived;
}

// Halves the bracket from offset a (value fa) to offset b (value fb) of
// opposite signs. The result is the offset where the value comes within
// the goal, none where the change of sign is a jump (the value wrapping
// at 180 degrees) rather than a zero.
std::optional<double> TTimeSearch::Halve(double a, double fa, double b, double fb)
{
  for (int round = 0; round < 80; ++round) {
    const double m = (a + b) / 2;
    const double fm = ValueAt(m);
    Report(fm);
    if (std::fabs(fm) < kHalvingGoal) return m;
    if (fa * fm < 0) {
      b = m;
      fb = fm;
    } else {
      a = m;
      fa = fm;
    }
  }
  if (std::fabs(fa) < kArrived) return a;
  if (std::fabs(fb) < kArrived) return b;
  return std::nullopt;
}

// The search stands at the far point (value far); the near point (value
// near) lies h later. The result is an offset from the origin, none when the
// zero was not reached.
std::optional<double> TTimeSearch::Refine(double far, double near, double h)
{
  int direction = 1;
  int count = 0;
  double last = 180;
  double farTime = Here();
  double nearTime = Here() + h;
  double p = h;
  double tolerance = 1.0 / 14400.0;
  if (std::fabs(0.002 * h) < std::fabs((near - far) * tolerance)) tolerance = std::fabs(0.002 * h / (near - far)) / 2;
  double s = far;
  for (;;) {
    double d = std::fabs(far / (near - far)) * p;
    if (d > p) d /= 2;
    Step(direction >= 0 ? d : -(p - d));
    s = Value();
    Report(s);
    if (far * near > 0) break;
    if (far * s >= 0) {
      far = s;
      farTime = Here();
      direction = 1;
    } else {
      near = s;
      nearTime = Here();
      direction = -1;
    }
    p = std::fabs(nearTime - farTime);
    if (std::fabs(s - last) < 1.0 / 3600.0) ++count;
    if (s < 1) last = s;
    if (s > 1) {
      count = 0;
      last = 180;
    }
    if (std::fabs(s) < 0.002 || std::fabs(far - near) > 200 || count > 3 || p < tolerance) break;
  }
  if (std::fabs(near) < std::fabs(s) && std::fabs(near) < std::fabs(far)) MoveTo(nearTime);
  else if (std::fabs(far) < std::fabs(s) && std::fabs(far) < std::fabs(near)) MoveTo(farTime);
  if (std::fabs(s) < kArrived || count > 3) return Here();
  return std::nullopt;
}

// The search stands at a point (value f); the other point (value n) lies h
// away in the direction of the search. Halves towards the better end until
// a sign change shows, which is then refined.
std::optional<double> TTimeSearch::Extremum(double f, double n, double h)
{
  std::optional<double> result;
  int direction = 1;
  for (int round = 0; round < 5; ++round) {
    h /= 2;
    Step(direction * h);
    const double s = Value();
    Report(s);
    if ((n - s) * (s - f) > 0 || (std::fabs(s) > std::fabs(f) && std::fabs(s) > std::fabs(n))) break;
    if (s == 0) {
      result = Here();
      break;
    }
    if (f * s < 0) {
      if (Here() < 0) {
        f = s;
      } else {
        n = s;
        Step(-h);
        f = Value();
      }
      result = Refine(f, n, h);
      break;
    }
    if (std::fabs(f) >= std::fabs(n)) {
      f = s;
      direction = 1;
    } else {
      n = s;
      direction = -1;
    }
    if (std::fabs(s) < 0.01) break;
  }
  return result;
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
