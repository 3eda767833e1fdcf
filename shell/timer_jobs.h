#pragma once
// The jobs of the main window's one timer, kept in one job word: its
// absolute value is the set of jobs (tjStartUp, tjBusy, tjClockChart,
// tjSpare, tjStatusClock of data/ui/main_window.h), its sign the timer's
// state (negative: running). The interval is the period of the fastest job
// that is set; a tick serves every job whose period boundary it crossed.
// The timer itself (a QTimer) follows through the Timer handler.

#include <cstdint>
#include <functional>

class TTimerJobs {
public:
  struct THandlers {
    std::function<void()> StartUp;
    // Advances every running clock chart; false when none is running.
    std::function<bool()> AdvanceClockCharts;
    std::function<void()> DrawStatusClock;
    std::function<void()> HideStatusClock;
    // The timer runs with the interval, or stops.
    std::function<void(bool running, int interval)> Timer;
  };
  THandlers Handlers;
  // "Wartezeit", the seconds between two steps of a running clock chart.
  std::function<int()> WaitSeconds = [] { return 10; };

  int32_t JobWord() const { return JobWord_; }
  // The create handler's -1: the start-up job pending, the timer to run.
  void SetJobWord(int32_t word) { JobWord_ = word; }
  bool Running() const { return JobWord_ < 0; }
  int32_t TickCounter() const { return TickCounter_; }
  void SetTickCounter(int32_t ticks) { TickCounter_ = ticks; }
  int32_t LastRunTick() const { return LastRunTick_; }
  int Interval() const { return Interval_; }

  void SetTimerJob(int job, bool on);
  bool TimerJobDue(int job) const;
  // The shortest period of the jobs in the set; 65534 when none has one.
  int TimerJobInterval(int jobs) const;
  // The period of one job in milliseconds; 0 for the busy bit.
  int JobPeriod(int job) const;
  // One tick of the timer. A tick that comes while one is being served is
  // skipped; a job that throws leaves the busy bit clear and the error goes on.
  void Tick();

private:
  int32_t JobWord_ = 0;
  int32_t TickCounter_ = 0;
  int32_t LastRunTick_ = 0;
  int Interval_ = 0;
};
