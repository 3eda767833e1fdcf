// The job word of the main window's timer: periods, the interval of the jobs
// that are set, which tick serves which job, and the busy bit.
#include "shell/timer_jobs.h"

#include "data/ui/main_window.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A timer whose jobs count how often they ran; the QTimer's state is kept.
struct TCountingTimer {
  TTimerJobs Jobs;
  int StartUps = 0;
  int ChartSteps = 0;
  int ClockDraws = 0;
  int ClockHidden = 0;
  bool ChartRunning = true;
  bool TimerRunning = false;
  int TimerInterval = 0;
  // Read through the lambda at each query, so a test may change it after construction; 10 seconds
  // gives the clock charts a period of 10000 ms.
  int WaitSeconds = 10;

  // The handlers capture this, so a copied object would hold lambdas that still count in the
  // original; each test keeps its own local instance.
  TCountingTimer()
  {
    Jobs.WaitSeconds = [this] { return WaitSeconds; };
    Jobs.Handlers.StartUp = [this] { ++StartUps; };
    // The result tells the timer whether a chart still runs a clock; false ends the clock chart
    // job.
    Jobs.Handlers.AdvanceClockCharts = [this] {
      ++ChartSteps;
      return ChartRunning;
    };
    Jobs.Handlers.DrawStatusClock = [this] { ++ClockDraws; };
    Jobs.Handlers.HideStatusClock = [this] { ++ClockHidden; };
    Jobs.Handlers.Timer = [this](bool running, int interval) {
      TimerRunning = running;
      TimerInterval = interval;
    };
  }
};

}  // namespace

TEST(TimerJobs, ClockChartPeriodFollowsTheWaitingTimeWithinSixteenBits)
{
  struct TCase {
    int Seconds;
    // Seconds times 1000, held between 1 and 65534: 0 becomes 1, 65 gives 65000, and 66 would give
    // 66000 and is capped.
    int Period;
  } cases[] = {{0, 1}, {1, 1000}, {10, 10000}, {65, 65000}, {66, 65534}, {600, 65534}};
  TCountingTimer t;
  for (const TCase& c : cases) {
    t.WaitSeconds = c.Seconds;
    EXPECT_EQ(t.Jobs.JobPeriod(tjClockChart), c.Period) << c.Seconds;
    EXPECT_EQ(t.Jobs.TimerJobInterval(tjClockChart), c.Period) << c.Seconds;
  }
  EXPECT_EQ(t.Jobs.TimerJobInterval(tjBusy), 65534) << "the busy bit has no period";
  // With several jobs set the shortest period wins: the clock alone asks for 1000 ms, the spare
  // job brings it down to 100.
  EXPECT_EQ(t.Jobs.TimerJobInterval(tjSpare | tjStatusClock), 100);
}

TEST(TimerJobs, StartUpRunsOnceAtThreeHundredMillisecondsThenTheClockEverySecond)
{
  TCountingTimer t;
  // The job word is the negated sum of the job bits, so a set job shows as a negative number.
  t.Jobs.SetJobWord(-tjStartUp);
  t.Jobs.SetTimerJob(tjStatusClock, true);
  EXPECT_EQ(t.Jobs.JobWord(), -(tjStartUp | tjStatusClock));
  EXPECT_TRUE(t.TimerRunning);
  EXPECT_EQ(t.TimerInterval, 300);
  EXPECT_EQ(t.ClockDraws, 1) << "switching the clock on draws it at once";

  t.Jobs.Tick();
  EXPECT_EQ(t.StartUps, 1);
  EXPECT_EQ(t.ClockDraws, 1) << "the start-up tick serves nothing else";
  EXPECT_EQ(t.TimerInterval, 1000);
  EXPECT_EQ(t.Jobs.JobWord(), -tjStatusClock);
  for (int i = 0; i < 5; ++i) {
    t.Jobs.Tick();
    EXPECT_EQ(t.Jobs.TickCounter(), 0) << "the clock alone resets the counter at every tick";
  }
  EXPECT_EQ(t.StartUps, 1);
  // One draw at switching on plus five ticks; the start-up tick added none.
  EXPECT_EQ(t.ClockDraws, 6);
}

TEST(TimerJobs, WithoutTheStatusClockTheTimerStopsAfterStartUp)
{
  TCountingTimer t;
  t.Jobs.SetJobWord(-tjStartUp);
  t.Jobs.SetTimerJob(tjStatusClock, false);
  // The hide handler runs although the clock's bit was never set, while the word itself stays as
  // it was.
  EXPECT_EQ(t.ClockHidden, 1) << "the clock panel has no width from the start";
  EXPECT_EQ(t.Jobs.JobWord(), -tjStartUp);
  EXPECT_TRUE(t.TimerRunning);
  t.Jobs.Tick();
  EXPECT_EQ(t.StartUps, 1);
  EXPECT_EQ(t.Jobs.JobWord(), 0);
  EXPECT_FALSE(t.TimerRunning);
}

TEST(TimerJobs, ClockChartAdvancesOnEveryTenthTickBesideTheClockAlsoAfterWeeks)
{
  // At 1000 ms a tick, 2147480 ticks are almost 25 days. Four ticks later the elapsed
  // milliseconds, 2147484000, exceed a signed 32-bit integer, so the loop below crosses that
  // limit.
  for (int32_t start : {0, 2147480}) {
    TCountingTimer t;
    t.Jobs.SetTimerJob(tjStatusClock, true);
    t.Jobs.SetTimerJob(tjClockChart, true);
    EXPECT_EQ(t.TimerInterval, 1000);
    t.Jobs.SetTickCounter(start);
    t.Jobs.Tick();
    // Counting starts after one tick, because any 30 successive ticks hold exactly three tenth
    // ones, whatever the start; 31 could hold four.
    const int stepsBefore = t.ChartSteps;
    for (int i = 0; i < 30; ++i) t.Jobs.Tick();
    EXPECT_EQ(t.ChartSteps - stepsBefore, 3) << "from tick " << start;
    // One draw at switching on, one for the first tick and 30 in the loop.
    EXPECT_EQ(t.ClockDraws, 32) << "from tick " << start;
  }
}

TEST(TimerJobs, ClockChartJobStopsWhenNoChartRunsAClock)
{
  TCountingTimer t;
  // One second makes the job due at the very first tick.
  t.WaitSeconds = 1;
  t.Jobs.SetTimerJob(tjClockChart, true);
  t.ChartRunning = false;
  t.Jobs.Tick();
  EXPECT_EQ(t.ChartSteps, 1);
  EXPECT_EQ(t.Jobs.JobWord(), 0);
  EXPECT_FALSE(t.TimerRunning);
}

TEST(TimerJobs, StoppingTheClockClearsItsPanelAlsoWhenTheTimerStops)
{
  TCountingTimer t;
  t.Jobs.SetTimerJob(tjStatusClock, true);
  t.Jobs.SetTimerJob(tjStatusClock, false);
  EXPECT_FALSE(t.TimerRunning);
  EXPECT_EQ(t.ClockHidden, 1);
}

TEST(TimerJobs, ATickDuringABusyOneIsSkippedAndAThrowingJobLeavesTheBusyBitClear)
{
  TCountingTimer t;
  t.Jobs.SetJobWord(-tjStartUp);
  t.Jobs.SetTimerJob(tjStatusClock, true);
  int nested = 0;
  t.Jobs.Handlers.StartUp = [&] {
    ++t.StartUps;
    // The start-up job lets events through: a tick arriving meanwhile.
    t.Jobs.Tick();
    ++nested;
    // The skipped inner tick must leave the bit to the outer one still running. The word is
    // negative, hence std::abs before masking.
    EXPECT_NE(std::abs(t.Jobs.JobWord()) & tjBusy, 0);
  };
  t.Jobs.Tick();
  EXPECT_EQ(t.StartUps, 1);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(t.ClockDraws, 1) << "the skipped tick drew nothing";
  EXPECT_EQ(std::abs(t.Jobs.JobWord()) & tjBusy, 0);

  t.Jobs.Handlers.DrawStatusClock = [] { throw std::runtime_error("clock"); };
  EXPECT_THROW(t.Jobs.Tick(), std::runtime_error);
  EXPECT_EQ(t.Jobs.JobWord(), -tjStatusClock) << "busy bit cleared, the timer runs on";
  EXPECT_EQ(t.Jobs.LastRunTick(), 1);
  t.Jobs.Handlers.DrawStatusClock = [&] { ++t.ClockDraws; };
  t.Jobs.Tick();
  // The draw at switching on and this one; a busy bit left over from the exception would have made
  // this tick a skipped one.
  EXPECT_EQ(t.ClockDraws, 2);
}

TEST(TimerJobs, SwitchingAJobTwiceOrOffAnAbsentOneChangesNothing)
{
  TCountingTimer t;
  t.Jobs.SetTimerJob(tjSpare, true);
  t.Jobs.SetTimerJob(tjSpare, true);
  // Adding the bit a second time instead of merging it would give twice tjSpare, the value of
  // another bit.
  EXPECT_EQ(t.Jobs.JobWord(), -tjSpare);
  t.Jobs.SetTimerJob(tjClockChart, false);
  EXPECT_EQ(t.Jobs.JobWord(), -tjSpare);
  EXPECT_FALSE(t.Jobs.TimerJobDue(tjClockChart));
  EXPECT_TRUE(t.Jobs.TimerJobDue(tjSpare));
}
