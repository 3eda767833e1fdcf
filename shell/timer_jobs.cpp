/*
 * Shares one timer among several jobs by counting ticks, with no clock of its own: elapsed time is
 * the tick count times the interval. SetTimerJob changes the job set, picks the new interval and
 * passes it to the Timer handler. Tick raises the busy bit, runs the jobs that TimerJobDue
 * reports, and notes the tick as served before it clears the bit.
 */
#include "shell/timer_jobs.h"

#include "data/ui/main_window.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kLongestInterval = 65534;

bool SingleBit(int32_t jobs) { return jobs > 0 && (jobs & (jobs - 1)) == 0; }

}  // namespace

int TTimerJobs::JobPeriod(int job) const
{
  switch (job) {
  case tjStartUp: return 300;
  case tjClockChart: {
    // 65 seconds give 65000 ms, 66 are cut to 65534, and 0 or less becomes 1 ms.
    const int64_t ms = static_cast<int64_t>(WaitSeconds ? WaitSeconds() : 10) * 1000;
    if (ms <= 0) return 1;
    return ms >= 65535 ? kLongestInterval : static_cast<int>(ms);
  }
  case tjSpare: return 100;
  case tjStatusClock: return 1000;
  default: return 0;
  }
}

int TTimerJobs::TimerJobInterval(int jobs) const
{
  int interval = kLongestInterval;
  for (int job : {tjStartUp, tjClockChart, tjSpare, tjStatusClock})
    if (jobs & job) interval = std::min(interval, JobPeriod(job));
  return interval;
}

void TTimerJobs::SetTimerJob(int job, bool on)
{
  // Setting the bit first makes the subtraction below exact even if the job was not set: clearing
  // 1 from 5 or from 4 leaves 4. Clearing the last job leaves 0, which counts as stopped.
  const int32_t jobs = std::abs(JobWord_) | job;
  JobWord_ = on ? -jobs : -(jobs - job);
  if (Running()) {
    // A lone job's period is the interval itself, so TimerJobDue needs no count for it.
    if (SingleBit(-JobWord_)) TickCounter_ = 0;
    Interval_ = TimerJobInterval(-JobWord_);
    if (Handlers.Timer) Handlers.Timer(true, Interval_);
    if (job == tjStatusClock && on && Handlers.DrawStatusClock) Handlers.DrawStatusClock();
  } else {
    TickCounter_ = 0;
    if (Handlers.Timer) Handlers.Timer(false, Interval_);
  }
  // A stopped clock must not go on showing its last time, also when no other
  // job keeps the timer running.
  if (job == tjStatusClock && !on && Handlers.HideStatusClock) Handlers.HideStatusClock();
}

bool TTimerJobs::TimerJobDue(int job) const
{
  if ((std::abs(JobWord_) & job) == 0) return false;
  const int64_t period = JobPeriod(job);
  if (period <= 0) return false;
  if (Interval_ >= period) return true;
  // In 64 bits: a clock chart kept open for weeks passes 2^31 ms.
  const int64_t now = static_cast<int64_t>(TickCounter_) * Interval_;
  const int64_t last = static_cast<int64_t>(LastRunTick_) * Interval_;
  // Rounds down to the last period boundary. With a 1000 ms interval and a 10000 ms period, tick
  // 10 is due (10000 > 9000) and tick 11 is not (10000 > 10000).
  return now / period * period > last;
}

void TTimerJobs::Tick()
{
  // Unsigned arithmetic lets the counter wrap without signed overflow.
  TickCounter_ = static_cast<int32_t>(static_cast<uint32_t>(TickCounter_) + 1);
  if (std::abs(JobWord_) & tjBusy) return;
  SetTimerJob(tjBusy, true);
  try {
    if (TimerJobDue(tjStartUp)) {
      // Cleared before the handler runs, so a start-up that throws is not repeated.
      SetTimerJob(tjStartUp, false);
      if (Handlers.StartUp) Handlers.StartUp();
    } else {
      if (TimerJobDue(tjClockChart)) {
        const bool running = Handlers.AdvanceClockCharts && Handlers.AdvanceClockCharts();
        if (!running) SetTimerJob(tjClockChart, false);
      }
      if (TimerJobDue(tjStatusClock) && Handlers.DrawStatusClock) Handlers.DrawStatusClock();
    }
    LastRunTick_ = TickCounter_;
  } catch (...) {
    LastRunTick_ = TickCounter_;
    SetTimerJob(tjBusy, false);
    throw;
  }
  SetTimerJob(tjBusy, false);
}
