#pragma once
// The records of the event lists and the numeric helpers that turn sampled
// longitudes into exact moments.
//
// The list kinds sample their moving points at equal steps. Four samples of
// a point stand at Current - 2 step, Current - step, Current and
// Current + step (indices -1, 0, 1, 2); an event between samples 0 and 1 is
// found as a fraction f of a step from sample 0.

#include "core/object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CHaus;
class THorBasis;
class THorBasis0;

// Negative codes of TEvent: point events.
enum : int32_t {
  ecStationRetrograde = -1,
  ecStationDirect = -2,
  ecSignForward = -3,
  ecSignBackward = -4,
  ecHouseForward = -5,
  ecHouseBackward = -6,
};

// Values of TEvent::State.
enum : uint8_t {
  esRaw = 0,
  esExactMoon = 1,
  esExactDirection = 2,
  esExactTwoSamples = 3,
  esSpan = 5,
};

class TEvent : public TObject {
public:
  double Time = 0;       // Julian day (UT); a raw sample's sample time
  int32_t Code = 0;      // aspect code (>= 0) or point event (< 0)
  uint8_t Direction = 0; // 1 transit / forward, 255 converse, 0 point event
  uint8_t Point1 = 0;    // radix point, or the moving point of a point event
  uint8_t Point2 = 0;    // running point, or sign / house number
  double Pos1 = 0;       // longitude of Point1; an exact transit keeps its UT hour here
  double Pos2 = 0;       // longitude of Point2
  uint8_t ChartKind = 0; // 0 transit, 1 forward, 2 converse direction, 3 point event
  uint8_t State = esRaw;

  virtual bool IsSpan() const { return false; }
};

class TEventSpan : public TEvent {
public:
  uint8_t Changed = 0;
  double LastDay = 0;  // 0h UT of the span's last day
  double Exact1 = 0, Exact2 = 0, Exact3 = 0;

  bool IsSpan() const override { return true; }
};

// Four samples of one point, index 0 standing for sample -1.
using TFourSamples = std::array<double, 4>;

struct TExactResult {
  bool Found = false;
  double Fraction = 0;
  double PosA = 0, PosB = 0;
};

// The step fraction at which A and B (at the start and end of one step) form
// the aspect; tries the negative angle when the positive one lies outside the
// step.
bool ExactFraction(int32_t code, double a0, double a1, double b0, double b1, double& fraction);

// The exact fraction on the cubic through four samples of each point,
// started at the linear fraction.
TExactResult RefineExactTime(int32_t code, const TFourSamples& a, const TFourSamples& b);

struct TStationResult {
  bool Found = false;
  double Fraction = 0;  // relative to Current (the step of sample 1)
  int32_t Kind = 0;     // ecStationRetrograde or ecStationDirect
  double Position = 0;
};

// The rate of a point's longitude at a trial moment, as the step fraction
// relative to Current; FindStation bisects on its sign.
using TRateAt = double (*)(void* context, double fraction);

// A station around sample 0 from samples -1, 0 and 1. state carries a
// plateau (equal samples) from call to call; 0 normally. With a rate
// function the parabola's vertex is refined by bisection on the sign of the
// longitude's rate.
TStationResult FindStation(double& state, double y0, double y1, double y2, TRateAt rate = nullptr,
                           void* context = nullptr);

struct TChangeResult {
  bool Found = false;
  double Fraction = 0;  // relative to Current
  int32_t Kind = 0;
  double Boundary = 0;
  int House = 0;
};

TChangeResult FindSignChange(const TFourSamples& y);
TChangeResult FindHouseChange(const CHaus& houses, const TFourSamples& y);

// Signed deviation of two longitudes from the aspect of the code.
double AspectDeviation(int32_t code, double running, double radix);

// Either sample within the orb of exactness, or the deviation changing sign
// between them; either may be null.
bool IsNearOrCrossing(const TEvent* a, const TEvent* b, double orb);

void InitSpanFromEvent(TEventSpan& span, const TEvent& event);
void ExtendSpan(TEventSpan& span, const TEvent& event);
void AddSpanExactTime(TEventSpan& span, double time);

// Key of the interpretation texts for an event.
std::string EventTextKey(const TEvent& event);
// A chart of a point event's moment (kind 3 events only; null otherwise).
std::unique_ptr<THorBasis> EventChart(const TEvent& event);
// The list titles; the window registers it as the main window's EventListTitle.
std::string EventListTitleOf(int listType);

// An age in years with one decimal and "J"; an age that rounds to zero reads
// "0.0J" also before the birth.
std::string AgeText(double years);

// The running chart goes to the moment t (date only: to t's date, keeping
// its hour) and recomputes.
void SetRunningChartTime(bool dateOnly, THorBasis0& chart, double t);
