#pragma once
// The calculation driver of the event lists and the per-list state, without
// widgets: the window, the tests and the benchmarks run the same engine.
//
// A list is computed step by step on the user-interface thread. No step runs
// inside another handler: a zero-interval timer runs steps for a short
// slice, formats the list every ten steps and at the end, and returns to the
// event loop, where buttons, dialogs, page changes and closing are handled.
// A handler stops the run (mode 1) or pauses it around its modal dialog and
// resumes it afterwards (modes 3 and 4), so nothing is freed under a step.

#include "core/string_lists.h"
#include "core/tab_list.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class THorBasis;
class THorBasis0;
class TEventListKind;

// List types.
enum : uint8_t {
  ltNone = 0,
  ltTransit = 1,
  ltDirection = 2,
  ltCalendar = 3,
  ltAxes = 4,
  ltRhythm = 5,
  ltPrimary = 6,
  ltProgression = 7,
  ltDasa = 8,
};
inline constexpr int kListTypeCount = 9;

// The name of a list type in progress and log texts ("Transit", ...).
std::string ListTypeName(int type);

// The period of a list runs from Start to End, 0h UT of the day after its
// last day. A step at a moment finds the events up to that moment, so the
// steps go on until one has reached End: every event of the last day is
// listed.
struct TListState {
  double Start = 0, End = 0, Current = 0;
  double Step = 1;  // days
  // Every event before this moment has been looked for.
  double Reached = 0;
  uint8_t AskOptions = 0;
  uint8_t Stopped = 0;
  bool Finished() const { return Reached >= End; }
  // The last day whose events are all listed: the period's last day once
  // the list is finished.
  double LastDay() const { return (Reached < End ? Reached : End) - 1; }
};

class TEventListEngine : public QObject {
  Q_OBJECT
public:
  TEventListEngine();
  ~TEventListEngine() override;

  uint8_t ListType = ltNone;
  std::unique_ptr<THorBasis> Radix;
  // The transit or calendar chart; the fast transit chart when it can serve.
  std::unique_ptr<THorBasis0> RunningChart;
  std::array<TListState, kListTypeCount> States;
  uint8_t StopRequested = 0;
  uint8_t ResumeRemembered = 0;
  uint8_t OpenOptionsAfterRun = 0;
  uint8_t LinesAdded = 0;
  std::string PeriodText;

  // How long a tick keeps stepping before it returns to the event loop; 0
  // runs one step per tick.
  int SliceMs = 25;

  // The window's side. Each is optional.
  std::function<void()> OnRelayout;                 // the list's lines changed
  std::function<void(bool running)> OnRunState;     // stop button
  std::function<void()> OnOptionsRequested;         // the queued "open settings"
  std::function<void(const std::string&)> OnError;  // a step failed

  TListState& State() { return States[ListType]; }
  TListState& State(int type) { return States[static_cast<size_t>(type)]; }
  // The result list of a type, created on first use.
  TObjectList& Result(int type);
  TTabListe& Tabs(int type);
  TEventListKind* Kind(int type);
  // Replaces the routines of a list kind.
  void SetKind(int type, std::unique_ptr<TEventListKind> kind);

  // Kinds 1 and 2 reset the list of the type (period from the settings,
  // lines freed); kind 0 only shows (the window's part).
  void InitListPeriod(int type, int kind);
  // 0 start or continue, 1 stop, 3 pause and remember, 4 resume.
  void RunListCalculation(int mode);
  bool Running() const { return Running_; }
  bool Paused() const { return Paused_; }
  // Posts a start (message 1027, 0) or the settings dialog (1027, 2).
  void PostStart();
  void PostOptions();
  // Stops and ends a run at once (outside a tick).
  void StopNow();
  // Runs the started calculation to its end without the event loop (tests,
  // benchmarks).
  void RunToEnd();
  // One tick of the timer; public for tests.
  void Tick();

  // Replaces the radix (the engine owns it); stops a run first.
  void ReplaceRadix(std::unique_ptr<THorBasis> radix);
  void FreeCharts();

  // Frees the objects of a result list and its lines.
  static void ClearResult(TObjectList& list);

private:
  void StartRun();
  void EndRun();
  void Step();
  void Finish();
  void Fail(const std::string& message);

  std::array<std::unique_ptr<TObjectList>, kListTypeCount> Results_;
  std::array<std::unique_ptr<TTabListe>, kListTypeCount> Tabs_;
  std::array<std::unique_ptr<TEventListKind>, kListTypeCount> Kinds_;
  QTimer Timer_;
  bool Running_ = false;
  bool Paused_ = false;
  bool InTick_ = false;
  bool OptionsPending_ = false;
  int Counter_ = 0;
};

// The routines of one list kind: prepare once per run, a step at Current,
// and the formatter, which runs every ten steps and at the end and so must
// be repeatable on a partly computed list.
class TEventListKind {
public:
  virtual ~TEventListKind() = default;
  virtual void RepairSettings() {}
  virtual void Prepare(TEventListEngine&) {}
  virtual void Next(TEventListEngine&, double /*t*/) {}
  // The moment up to which the step at t found every event: a sampled kind
  // finds the events up to its sample.
  virtual double Reach(double t, double /*step*/) const { return t; }
  virtual void Finish(TEventListEngine&) {}
  // Days before and after today of the period.
  virtual void Period(int& before, int& after) const { before = 0, after = 0; }
  // Drops what the kind keeps of a run (a new period or radix).
  virtual void Reset() {}
  // The kind's settings as the print heading shows them beside the period.
  virtual std::string SettingsText() const { return {}; }
};
