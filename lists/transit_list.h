#pragma once
// The transit list: a transit chart sampled once a day against the radix;
// every sample within orb of an aspect is recorded, and the formatter merges
// the samples of one transit into exact lines and spans with their passes.

#include "lists/event_engine.h"
#include "lists/events.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TTransitList : public TEventListKind {
public:
  void RepairSettings() override;
  void Prepare(TEventListEngine& engine) override;
  void Next(TEventListEngine& engine, double t) override;
  void Finish(TEventListEngine& engine) override;
  void Period(int& before, int& after) const override;
  void Reset() override;

  // Off: the running chart is always a transit chart of the kind factory,
  // even where the fast chart could serve (tests compare both).
  bool AllowFastChart = true;
  // Set when the last prepare chose the fast chart.
  bool UsesFastChart() const { return fast_; }

private:
  using TLongitudes = std::array<double, 40>;
  // The computed longitude of a running position at a moment.
  double Sample(TEventListEngine& engine, double t, int position);
  std::unique_ptr<THorBasis0> MakeChart(TEventListEngine& engine, bool fast);
  TFourSamples RunningSamples(TEventListEngine& engine, int position, double t0, double t1);
  bool RefinedPass(TEventListEngine& engine, const TEvent& k, const TEvent& m, double& time, double& pos2);
  std::string DisplayLine(const TEvent& e, bool& repeat, bool& exact) const;

  // Frees an event of the list, forgetting its display line.
  void Free(TEvent* e);

  struct TShownLine {
    std::string Text;
    bool Repeat = false, Exact = false;
  };
  std::unordered_map<const TEvent*, TShownLine> shown_;
  // The events after the last formatter pass in group order, and in the
  // order of the list's lines.
  std::vector<TEvent*> grouped_, listed_;
  // Per span, the last sample time whose pair was searched for a pass.
  std::unordered_map<const TEvent*, double> spanDone_;
  struct TSample {
    TLongitudes L{};
    uint64_t Valid = 0;  // bit per position
  };
  std::map<int64_t, TSample> samples_;
  std::array<std::unique_ptr<THorBasis0>, 40> probes_;
  std::map<std::pair<int, int>, int32_t> radixAspects_;
  std::string kindTitle_;
  bool fast_ = false;
};

// Splits an aspect-test result into events appended to the current list as
// raw samples (code 4096, 1024, 2048 and the rest each on its own).
void RecordAspectHit(TEventListEngine& engine, uint8_t point1, uint8_t point2, uint8_t direction,
                     THorBasis0& chart, double time, int32_t flags, uint8_t chartKind);
