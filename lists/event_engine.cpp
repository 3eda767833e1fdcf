/*
 * Computes event lists in short slices on the event loop, so the window stays usable meanwhile. A
 * run goes from StartRun, which lets the kind of the chosen list prepare itself, through repeated
 * ticks that step over the period, to EndRun, which every way out passes. The kinds append events
 * to the result of their type and rework it in Finish. Running_, Paused_, InTick_ and
 * StopRequested together decide what a command may do at once and what must wait until the current
 * step returns.
 */
#include "lists/event_engine.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "core/dialogs.h"
#include "core/julian.h"
#include "core/log.h"
#include "data/ui/event_list_window.h"
#include "data/ui/main_window.h"
#include "lists/events.h"
#include "lists/axis_list.h"
#include "lists/calendar_list.h"
#include "lists/direction_list.h"
#include "lists/progression_list.h"
#include "lists/dasa_list.h"
#include "lists/rhythm_list.h"
#include "lists/primary_list.h"
#include "lists/transit_list.h"

#include <QElapsedTimer>

#include <algorithm>
#include <exception>

std::string ListTypeName(int type)
{
  static const char* const names[] = {"Leer",     "Transit", "Direktions",   "Kalender", "Achsen",
                                      "Rhythmus", "Primaer", "Progressions", "Dasa"};
  return type >= 0 && type < kListTypeCount ? names[type] : "";
}

namespace {

// The kinds not built yet keep their period and compute nothing.
class TDefaultKind : public TEventListKind {
public:
  void Period(int& before, int& after) const override { before = 5, after = 180; }
};

}  // namespace

TEventListEngine::TEventListEngine()
{
  Timer_.setInterval(0);
  connect(&Timer_, &QTimer::timeout, this, &TEventListEngine::Tick);
  Kinds_[ltTransit] = std::make_unique<TTransitList>();
  Kinds_[ltDirection] = std::make_unique<TDirectionList>();
  Kinds_[ltCalendar] = std::make_unique<TCalendarList>();
  Kinds_[ltProgression] = std::make_unique<TProgressionList>();
  Kinds_[ltAxes] = std::make_unique<TAxisList>();
  Kinds_[ltRhythm] = std::make_unique<TRhythmList>();
  Kinds_[ltDasa] = std::make_unique<TDasaList>();
  Kinds_[ltPrimary] = std::make_unique<TPrimaryList>();
  // Fills the slots left empty, ltNone among them, so that Kind gives a real object for each valid
  // type and callers need not test it.
  for (auto& k : Kinds_)
    if (!k) k = std::make_unique<TDefaultKind>();
}

TEventListEngine::~TEventListEngine()
{
  Timer_.stop();
  if (Running_) EventListCalculationRunning() = false;
  for (auto& r : Results_)
    if (r) ClearResult(*r);
  // The kinds drop their charts and their pointers to the radix here, so this has to come before
  // the radix is destroyed.
  FreeCharts();
  // The window's copies go without the save question.
  THorBasis0::SetStoredSafe(Radix.get(), 1);
  Radix.reset();
}

void TEventListEngine::ClearResult(TObjectList& list) { list.FreeAndClear(); }

// Created on first use. The type is not checked and must be a valid list type.
TObjectList& TEventListEngine::Result(int type)
{
  auto& r = Results_[static_cast<size_t>(type)];
  if (!r) r = std::make_unique<TObjectList>();
  return *r;
}

TTabListe& TEventListEngine::Tabs(int type)
{
  auto& t = Tabs_[static_cast<size_t>(type)];
  if (!t) t = std::make_unique<TTabListe>();
  return *t;
}

TEventListKind* TEventListEngine::Kind(int type)
{
  return type >= 0 && type < kListTypeCount ? Kinds_[static_cast<size_t>(type)].get() : nullptr;
}

// A null kind and the type ltNone are ignored, which keeps each slot filled.
void TEventListEngine::SetKind(int type, std::unique_ptr<TEventListKind> kind)
{
  if (type > ltNone && type < kListTypeCount && kind) Kinds_[static_cast<size_t>(type)] = std::move(kind);
}

void TEventListEngine::FreeCharts()
{
  THorBasis0::SetStoredSafe(RunningChart.get(), 1);
  RunningChart.reset();
  for (auto& k : Kinds_)
    if (k) k->Reset();
}

// Takes ownership of the new radix. The run is stopped first because it reads the old one.
void TEventListEngine::ReplaceRadix(std::unique_ptr<THorBasis> radix)
{
  StopNow();
  THorBasis0::SetStoredSafe(Radix.get(), 1);
  Radix.reset();
  Radix = std::move(radix);
}

void TEventListEngine::InitListPeriod(int type, int kind)
{
  if (type <= ltNone || type >= kListTypeCount) return;
  if (kind != 1 && kind != 2) return;
  Tabs(type).Clear();
  ClearResult(Result(type));
  TEventListKind* k = Kind(type);
  int before = 0, after = 0;
  k->Period(before, after);
  const double today = TodayJD();
  TListState& s = State(type);
  s.Start = today - before;
  // The extra day makes the last day count in full: 5 before and 730 after give 736 days, with End
  // as the first moment outside.
  s.End = today + after + 1;
  s.Current = s.Start;
  s.Reached = s.Start;
  k->Reset();
}

void TEventListEngine::PostStart()
{
  QMetaObject::invokeMethod(this, [this] { RunListCalculation(0); }, Qt::QueuedConnection);
}

// The pending flag is set at once, not when the queued call runs, so a start that comes in between
// ends without computing. The type is captured now because ListType may change before the call.
void TEventListEngine::PostOptions()
{
  OptionsPending_ = true;
  const uint8_t type = ListType;
  QMetaObject::invokeMethod(
      this,
      [this, type] {
        OptionsPending_ = false;
        // The request belongs to the list that asked; another page was
        // chosen meanwhile.
        if (ListType != type) return;
        if (OnOptionsRequested) OnOptionsRequested();
      },
      Qt::QueuedConnection);
}

// Mode 1 stops, 3 pauses, 4 resumes, and any other value starts. A stop during an active run only
// sets the flag; the next tick sees it and ends the run.
void TEventListEngine::RunListCalculation(int mode)
{
  switch (mode) {
  case 1:
    StopRequested = 1;
    // A paused run has no tick to come that would end it.
    if (Running_ && Paused_ && !InTick_) EndRun();
    return;
  case 3:
    if (Running_) {
      Timer_.stop();
      Paused_ = true;
      // Remembers that the pause interrupted something. Without a run there is nothing to resume,
      // and mode 4 then does nothing.
      ResumeRemembered = 1;
    } else {
      ResumeRemembered = 0;
    }
    return;
  case 4:
    if (!ResumeRemembered) return;
    ResumeRemembered = 0;
    if (Running_) {
      if (Paused_ && !StopRequested) {
        Paused_ = false;
        Timer_.start();
      }
      return;
    }
    // The run ended while it was to be paused, so resuming means starting anew.
    StartRun();
    return;
  default:
    if (Running_) {
      if (InTick_) {
        // A start asked while a step runs goes on with the run, also after
        // a pause asked before it: nothing else would resume it.
        StopRequested = 0;
        if (Paused_) {
          Paused_ = false;
          Timer_.start();
        }
        return;
      }
      EndRun();
    }
    StartRun();
  }
}

void TEventListEngine::StartRun()
{
  StopRequested = 0;
  // Set before the checks below, so that a start refused there still passes through EndRun as a
  // run and reports its end to OnRunState.
  Running_ = true;
  Paused_ = false;
  Counter_ = 0;
  EventListCalculationRunning() = true;
  if (OnRunState) OnRunState(true);
  // A start posted before the settings dialog that is still to come waits
  // for the dialog's OK.
  if (ListType == ltNone || (!Radix && ListType != ltCalendar && ListType != ltAxes) || State().Finished() || OptionsPending_) {
    // Calendar and axes are the only lists that start without a radix.
    EndRun();
    return;
  }
  try {
    Kind(ListType)->Prepare(*this);
  } catch (const std::exception& e) {
    // The options are asked first: the run after their OK says what fails,
    // once.
    if (OpenOptionsAfterRun) {
      StopRequested = 1;
      EndRun();
      return;
    }
    Fail(e.what());
    return;
  }
  if (OpenOptionsAfterRun) {
    EndRun();
    return;
  }
  Timer_.start();
}

void TEventListEngine::Step()
{
  TListState& s = State();
  TEventListKind* kind = Kind(ListType);
  kind->Next(*this, s.Current);
  // Reached never moves back, even if a kind reports less for this step than before.
  s.Reached = std::max(s.Reached, kind->Reach(s.Current, s.Step));
  s.Current += s.Step;
}

void TEventListEngine::Finish()
{
  Kind(ListType)->Finish(*this);
  if (OnRelayout) OnRelayout();
}

void TEventListEngine::Tick()
{
  if (!Running_ || Paused_ || InTick_) return;
  // A step may open a dialog with its own event loop, in which the timer fires again; the flag
  // keeps that tick from entering the same step twice.
  InTick_ = true;
  QElapsedTimer clock;
  clock.start();
  try {
    // A pause asked during a step (a handler waiting for a dialog) holds
    // the list after that step.
    while (!StopRequested && !Paused_ && !State().Finished()) {
      Step();
      // The result is reworked and shown after every tenth step, which lets the list grow visibly
      // without sorting it each time.
      if (++Counter_ == 10) {
        Counter_ = 0;
        if (!StopRequested) Finish();
      }
      if (clock.elapsed() >= SliceMs) break;
    }
    TListState& s = State();
    // An empty period would divide by zero. The last step usually passes the end, hence the cap at
    // 100 percent.
    if (s.End != s.Start && !StopRequested)
      MainWindow().ShowProgress(spNewText, "Berechnen der " + ListTypeName(ListType) + "liste",
                                std::min((s.Current - s.Start) / (s.End - s.Start), 1.0) * 100);
    if (StopRequested || s.Finished()) {
      // Only steps since the last Finish need another one; after a multiple of ten it has just
      // run. A stopped run is left as it stands.
      if (Counter_ != 0 && !StopRequested) Finish();
      // Cleared before EndRun, because its handlers may start a new run, and StopNow and Tick
      // would hold back while the flag is set.
      InTick_ = false;
      EndRun();
      return;
    }
  } catch (const std::exception& e) {
    InTick_ = false;
    Fail(e.what());
    return;
  }
  InTick_ = false;
}

// Inside a step this only leaves the request, and the tick ends the run after the step returns.
// Otherwise the run is over when this returns.
void TEventListEngine::StopNow()
{
  StopRequested = 1;
  if (Running_ && !InTick_) EndRun();
}

// Drives the ticks directly, without the event loop, until the run ends or is paused.
void TEventListEngine::RunToEnd()
{
  while (Running_ && !Paused_) Tick();
}

void TEventListEngine::EndRun()
{
  Timer_.stop();
  const bool wasRunning = Running_;
  Running_ = false;
  Paused_ = false;
  EventListCalculationRunning() = false;
  // A second call only resets the flags; the end of a run is reported once.
  if (!wasRunning) return;
  MainWindow().ShowStatusText("");
  if (OnRunState) OnRunState(false);
  if (OpenOptionsAfterRun) {
    // Cleared before the request is posted, otherwise the run after the dialog's OK would end at
    // once and ask again.
    OpenOptionsAfterRun = 0;
    State().AskOptions = 0;
    PostOptions();
  }
}

// The run is ended before the message appears, so no tick can fire while a message box is open.
void TEventListEngine::Fail(const std::string& message)
{
  StopRequested = 1;
  EndRun();
  if (OnError)
    OnError(message);
  else
    ShowMessageForm("", message, mtError, false, 0, "", 0, mbOK);
}
