#include "lists_fixture.h"

#include "core/dialogs.h"
#include "data/ui/event_list_window.h"
#include "data/ui/main_window.h"

#include <QCoreApplication>

#include <functional>
#include <random>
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

namespace {

// A kind whose steps can fail or ask something of the driver while they
// run, as a handler would that runs while a step waits for a dialog.
class TSequenceKind : public TEventListKind {
public:
  int Prepared = 0, Steps = 0, Formatted = 0;
  bool FailNext = false;
  std::function<void()> DuringNextStep;
  void Prepare(TEventListEngine&) override { ++Prepared; }
  void Next(TEventListEngine&, double) override
  {
    if (FailNext) {
      FailNext = false;
      throw std::runtime_error("Ephemeridendatei fehlt");
    }
    ++Steps;
    if (auto during = std::move(DuringNextStep)) {
      DuringNextStep = nullptr;
      during();
    }
  }
  // The lines shown: every step formatted so far.
  void Finish(TEventListEngine&) override { Formatted = Steps; }
  void Period(int& before, int& after) const override { before = 0, after = 18; }
};

}  // namespace

// Seeded sequences of what the window asks of the driver (start, pause,
// resume, stop, a start without list type or horoscope, a step that fails,
// a request while a step runs, a new period) against a plain model: a
// started list computes until it ends, fails or is stopped; a pause holds
// it and the resume after it goes on, a pause asked while idle leaves
// nothing to resume; a stop asked during a step ends the run after that
// step; a failed step shows its error box, ends the run, and the next start
// computes again from that step; the stop button, the running flag and the
// status bar follow; the lines shown never run ahead of the steps and are
// whole when the list ends.
TEST_F(EventEngineTest, SequencesAgainstAPlainModel)
{
  enum { kStart, kPause, kResume, kStop, kStopNow, kTick, kFail, kAsk, kNoType, kNoRadix, kNewPeriod, kActions };
  const char* const names[] = {"start", "pause", "resume", "stop", "stop now", "tick", "failing step",
                               "ask during a step", "start without type", "start without horoscope", "new period"};
  constexpr int kTotal = 20;  // steps of the period
  std::mt19937 random(75);
  std::discrete_distribution<int> pick({2, 2, 2, 1, 1, 8, 1, 2, 1, 1, 1});
  for (int sequence = 0; sequence < 40; ++sequence) {
    TEventListEngine engine;
    // One step a tick, or a whole run.
    const bool longSlice = sequence % 2 == 1;
    engine.SliceMs = longSlice ? 1000000 : 0;
    bool button = false;
    engine.OnRunState = [&](bool on) { button = on; };
    auto owned = std::make_unique<TSequenceKind>();
    TSequenceKind& kind = *owned;
    engine.SetKind(ltDirection, std::move(owned));
    engine.Radix = Radix(2460389.6);
    engine.ListType = ltDirection;
    engine.InitListPeriod(ltDirection, 2);
    Main_.StatusResets = 0;
    Dialogs_->Messages.clear();

    struct {
      bool Running = false, Paused = false, StopAsked = false, Remembered = false;
      int Steps = 0, Prepared = 0, Ends = 0, Errors = 0;
      std::vector<int> Asked;  // what the next step asks: modes, 5 for a stop at once
      bool FailNext = false;
    } m;
    auto end = [&] { m.Running = m.Paused = false, ++m.Ends; };
    auto start = [&](bool computable) {
      if (m.Running) end();
      m.StopAsked = false;
      if (!computable || m.Steps == kTotal) {
        ++m.Ends;  // shown running and ended at once
        return;
      }
      ++m.Prepared;
      m.Running = true;
    };
    auto stepRequest = [&](int mode) {
      switch (mode) {
        case 0: m.StopAsked = false, m.Paused = false; break;
        case 1:
        case 5: m.StopAsked = true; break;
        case 3: m.Paused = m.Remembered = true; break;
        case 4:
          if (m.Remembered) {
            m.Remembered = false;
            if (m.Paused && !m.StopAsked) m.Paused = false;
          }
          break;
      }
    };

    std::string done;
    for (int n = 0; n < 40; ++n) {
      const int action = pick(random);
      done += std::string(n ? ", " : "") + names[action];
      SCOPED_TRACE("sequence " + std::to_string(sequence) + ": " + done);
      switch (action) {
        case kStart:
          engine.RunListCalculation(0);
          start(true);
          break;
        case kPause:
          engine.RunListCalculation(3);
          m.Remembered = m.Running;
          if (m.Running) m.Paused = true;
          break;
        case kResume:
          engine.RunListCalculation(4);
          if (m.Remembered) {
            m.Remembered = false;
            if (!m.Running) {
              start(true);
            } else if (m.Paused && !m.StopAsked) {
              m.Paused = false;
            }
          }
          break;
        case kStop:
          engine.RunListCalculation(1);
          m.StopAsked = true;
          if (m.Running && m.Paused) end();
          break;
        case kStopNow:
          engine.StopNow();
          m.StopAsked = true;
          if (m.Running) end();
          break;
        case kTick:
          engine.Tick();
          // A tick steps on until its time is up: one step, or (the long
          // slice) until the list ends, fails, is stopped or paused.
          while (m.Running && !m.Paused) {
            if (m.StopAsked) {
              end();
              break;
            }
            if (m.FailNext) {
              m.FailNext = false;
              ++m.Errors;
              end();
              break;
            }
            ++m.Steps;
            for (const int mode : m.Asked) stepRequest(mode);
            m.Asked.clear();
            if (m.Steps == kTotal || m.StopAsked) {
              end();
              break;
            }
            if (!longSlice) break;
          }
          break;
        case kFail:
          kind.FailNext = m.FailNext = true;
          break;
        case kAsk: {
          // One request, or those of a handler that pauses around a dialog
          // and then resumes (print, font), stops and resumes, or starts
          // anew (the settings' OK).
          static const std::vector<int> requests[] = {{0}, {1}, {3}, {4}, {5}, {3, 4}, {3, 1, 4}, {3, 1, 0}};
          const std::vector<int>& asked = requests[std::uniform_int_distribution<int>(0, 7)(random)];
          for (const int mode : asked) done += " " + std::to_string(mode);
          m.Asked = asked;
          kind.DuringNextStep = [&engine, asked] {
            for (const int mode : asked) mode == 5 ? engine.StopNow() : engine.RunListCalculation(mode);
          };
          break;
        }
        case kNoType:
        case kNoRadix: {
          std::unique_ptr<THorBasis> radix;
          if (action == kNoType) engine.ListType = ltNone;
          else radix = std::move(engine.Radix);
          engine.RunListCalculation(0);
          start(false);
          engine.ListType = ltDirection;
          if (radix) engine.Radix = std::move(radix);
          break;
        }
        case kNewPeriod:
          // As the settings' OK does: stop, the period anew, start.
          engine.StopNow();
          m.StopAsked = true;
          if (m.Running) end();
          engine.InitListPeriod(ltDirection, 2);
          kind.Steps = kind.Formatted = 0;
          m.Steps = 0;
          engine.RunListCalculation(0);
          start(true);
          break;
      }
      EXPECT_EQ(engine.Running(), m.Running);
      if (m.Running) {
        EXPECT_EQ(engine.Paused(), m.Paused);
      }
      EXPECT_EQ(button, m.Running) << "the stop button";
      EXPECT_EQ(EventListCalculationRunning(), m.Running);
      EXPECT_EQ(kind.Steps, m.Steps);
      EXPECT_EQ(kind.Prepared, m.Prepared);
      EXPECT_EQ(Main_.StatusResets, m.Ends) << "the status bar back to its hint at every end";
      EXPECT_EQ(static_cast<int>(Dialogs_->Messages.size()), m.Errors) << "an error box per failed step";
      EXPECT_LE(kind.Formatted, kind.Steps);
      if (!m.Running && m.Steps == kTotal) {
        EXPECT_EQ(kind.Formatted, kTotal) << "the whole list shown";
      }
      if (HasFailure()) return;
    }
  }
}
