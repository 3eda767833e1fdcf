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

  // On: the fast chart of the daily-position files samples the days where it
  // can serve (tests compare both). Off, as the list runs: the transit chart
  // of the kind factory, whose computed positions the exact moments need
  // anyway; reading the files and computing those apart takes longer.
  bool AllowFastChart = false;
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
  // DatumStr of a day (0h UT), kept.
  const std::string& Date(uint16_t layout, double day) const;
  mutable std::unordered_map<int64_t, std::string> dates_;

  // Frees an event of the list, forgetting its display line.
  void Free(TEvent* e);

  struct TShownLine {
    std::string Text;
    bool Repeat = false, Exact = false;
  };
  std::unordered_map<const TEvent*, TShownLine> shown_;
  // A formatter pass works on what can still change, so that its time does
  // not grow with the list: the raw samples, the Moon's samples and the
  // spans that samples to come can still reach, in merging order. Exact
  // lines and settled spans only stand in the order shown, which new lines
  // join near its end.
  std::vector<TEvent*> active_;
  std::vector<TEvent*> shownOrder_;
  std::unordered_map<const TEvent*, size_t> shownIndex_;
  bool anyRepeat_ = false, anyExact_ = false;
  // The lines of the list after the last pass, and the object of its last.
  int listedCount_ = 0;
  const TObject* lastListed_ = nullptr;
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
