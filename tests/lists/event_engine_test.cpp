#include "lists_fixture.h"

#include "core/dialogs.h"
#include "data/ui/event_list_window.h"
#include "data/ui/main_window.h"

#include <QCoreApplication>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what the driver shows in the status bar.
class TRecordingMain : public IMainWindow {
public:
  std::vector<double> Percentages;
  std::vector<std::string> Texts;
  int StatusResets = 0;
  void ShowProgress(int, const std::string& text, double percent) override
  {
    Texts.push_back(text);
    Percentages.push_back(percent);
  }
  void ShowStatusText(const std::string& text) override { StatusResets += text.empty(); }
};

// A kind that counts its steps and can fail at one of them.
class TCountingKind : public TEventListKind {
public:
  int Prepared = 0, Steps = 0, Finished = 0;
  int FailAt = -1;
  int Before = 0, After = 0;
  void Prepare(TEventListEngine&) override { ++Prepared; }
  void Next(TEventListEngine&, double) override
  {
    if (Steps++ == FailAt) throw std::runtime_error("Schritt fehlgeschlagen");
  }
  void Finish(TEventListEngine&) override { ++Finished; }
  void Period(int& before, int& after) const override { before = Before, after = After; }
};

class EventEngineTest : public ListsTest {
protected:
  EventEngineTest() { SetMainWindow(&Main_); }
  ~EventEngineTest() override { SetMainWindow(nullptr); }

  TCountingKind* Start(TEventListEngine& engine, int before, int after, int failAt = -1)
  {
    auto kind = std::make_unique<TCountingKind>();
    kind->Before = before, kind->After = after, kind->FailAt = failAt;
    TCountingKind* k = kind.get();
    engine.SetKind(ltDirection, std::move(kind));
    engine.Radix = Radix(2460389.6);
    engine.ListType = ltDirection;
    engine.InitListPeriod(ltDirection, 2);
    engine.SliceMs = 0;
    engine.RunListCalculation(0);
    return k;
  }

  TRecordingMain Main_;
  TScriptedDialogScope Dialogs_;
};

}  // namespace

// 25 days take 26 daily steps, the last at the end of the last day: the
// formatter every ten steps and once at the end, the progress text and
// percentages on the way, the hint at the end.
TEST_F(EventEngineTest, StepsFormatsEveryTenStepsAndShowsProgress)
{
  TEventListEngine engine;
  TCountingKind* kind = Start(engine, 0, 24);
  EXPECT_TRUE(engine.Running());
  EXPECT_TRUE(EventListCalculationRunning());
  engine.RunToEnd();
  EXPECT_EQ(kind->Prepared, 1);
  EXPECT_EQ(kind->Steps, 26);
  EXPECT_EQ(kind->Finished, 3);
  EXPECT_FALSE(engine.Running());
  EXPECT_FALSE(EventListCalculationRunning());
  ASSERT_FALSE(Main_.Percentages.empty());
  EXPECT_EQ(Main_.Texts.front(), "Berechnen der Direktionsliste");
  EXPECT_DOUBLE_EQ(Main_.Percentages.back(), 100);
  EXPECT_EQ(Main_.StatusResets, 1);
  // A finished list is not computed again.
  engine.RunListCalculation(0);
  engine.RunToEnd();
  EXPECT_EQ(kind->Steps, 26);
}

TEST_F(EventEngineTest, PeriodWithoutLengthShowsNoPercentage)
{
  TEventListEngine engine;
  TCountingKind* kind = Start(engine, 0, -1);
  engine.RunToEnd();
  EXPECT_EQ(kind->Steps, 0);
  EXPECT_TRUE(Main_.Percentages.empty());
}

TEST_F(EventEngineTest, FailingStepEndsTheRunWithAnErrorBox)
{
  TEventListEngine engine;
  TCountingKind* kind = Start(engine, 0, 30, 4);
  engine.RunToEnd();
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(kind->Steps, 5);
  ASSERT_EQ(Dialogs_->Messages.size(), 1u);
  EXPECT_EQ(Dialogs_->Messages[0].Message, "Schritt fehlgeschlagen");
  EXPECT_EQ(Dialogs_->Messages[0].Type, mtError);
  EXPECT_EQ(Main_.StatusResets, 1);
}

// Pausing keeps the run and its place; a stop while paused ends it; resuming
// after a stop starts a new run from where the list stands.
TEST_F(EventEngineTest, PauseResumeAndStop)
{
  TEventListEngine engine;
  TCountingKind* kind = Start(engine, 0, 30);
  engine.Tick();
  engine.Tick();
  EXPECT_EQ(kind->Steps, 2);
  engine.RunListCalculation(3);
  EXPECT_TRUE(engine.Paused());
  engine.Tick();
  EXPECT_EQ(kind->Steps, 2) << "no step while paused";
  engine.RunListCalculation(4);
  engine.Tick();
  EXPECT_EQ(kind->Steps, 3);
  EXPECT_EQ(kind->Prepared, 1);
  engine.RunListCalculation(3);
  engine.RunListCalculation(1);
  EXPECT_FALSE(engine.Running());
  engine.RunListCalculation(4);
  EXPECT_TRUE(engine.Running());
  EXPECT_EQ(kind->Prepared, 2);
  engine.RunToEnd();
  EXPECT_EQ(kind->Steps, 32);
}

// The start message and the settings request are queued calls.
TEST_F(EventEngineTest, OptionsAreRequestedAfterThePreparedRun)
{
  TEventListEngine engine;
  int requests = 0;
  engine.OnOptionsRequested = [&] { ++requests; };
  auto kind = std::make_unique<TCountingKind>();
  kind->After = 10;
  TCountingKind* k = kind.get();
  engine.SetKind(ltDirection, std::move(kind));
  engine.Radix = Radix(2460389.6);
  engine.ListType = ltDirection;
  engine.InitListPeriod(ltDirection, 2);
  engine.OpenOptionsAfterRun = 1;
  engine.PostStart();
  EXPECT_FALSE(engine.Running());
  QCoreApplication::processEvents();
  EXPECT_EQ(k->Prepared, 1);
  EXPECT_EQ(k->Steps, 0) << "prepared, not computed";
  QCoreApplication::processEvents();
  EXPECT_EQ(requests, 1);
}

// The stop command between two steps ends the run at the next tick, without
// another step; a new run then shows its first block after ten steps of its
// own, whatever the stopped run had counted.
TEST_F(EventEngineTest, StopEndsTheRunAndTheNextRunCountsItsOwnSteps)
{
  TEventListEngine engine;
  TCountingKind* kind = Start(engine, 0, 30);
  for (int i = 0; i < 3; ++i) engine.Tick();
  ASSERT_EQ(kind->Steps, 3);
  engine.RunListCalculation(1);
  engine.Tick();
  EXPECT_EQ(kind->Steps, 3);
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(kind->Finished, 0);

  engine.RunListCalculation(0);
  ASSERT_TRUE(engine.Running());
  for (int i = 0; i < 9; ++i) engine.Tick();
  EXPECT_EQ(kind->Steps, 12);
  EXPECT_EQ(kind->Finished, 0);
  engine.Tick();
  EXPECT_EQ(kind->Finished, 1);
}

// A pause asked for while nothing runs forgets an earlier pause: the resume
// after it starts nothing.
TEST_F(EventEngineTest, PauseWhileNothingRunsLeavesNothingToResume)
{
  TEventListEngine engine;
  TCountingKind* kind = Start(engine, 0, 30);
  engine.Tick();
  engine.RunListCalculation(3);
  engine.RunListCalculation(1);
  ASSERT_FALSE(engine.Running());
  engine.RunListCalculation(3);
  engine.RunListCalculation(4);
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(kind->Prepared, 1);
  EXPECT_EQ(kind->Steps, 1);
}
