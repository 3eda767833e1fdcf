#pragma once
// The calendar list: the sky events of a period without a birth chart. A
// transit chart is sampled once a day at 0h UT into a ring of four samples;
// sign ingresses, stations, eclipses and exact aspects between the running
// points are found between the last two samples.

#include "lists/event_engine.h"
#include "lists/events.h"
#include "lists/point_event_list.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The search interval of the eclipses of the step at x: the step before x,
// like every other event of the step (the first step only fills the ring).
void EclipseInterval(double x, double step, double& from, double& to);

class TCalendarList : public TPointEventKind {
public:
  TCalendarList() : TPointEventKind(ltCalendar) {}
  void RepairSettings() override;
  void Prepare(TEventListEngine& engine) override;
  void Next(TEventListEngine& engine, double t) override;
  void Period(int& before, int& after) const override;
  void Reset() override;

  // Sorting by point after a run: false with the error text when a run is
  // on. Each aspect line then stands under both of its points.
  bool SortByPoint(TEventListEngine& engine, std::string& error);

  const std::vector<bool>& Aspects() const { return aspects_; }
  bool UsesAspects() const { return usesAspects_; }

  // Work done, for the benchmark.
  long ChartEvaluations = 0;
  long EclipseSearches = 0;
  long RateEvaluations = 0;

private:
  using TRing = std::array<std::array<double, 40>, 4>;
  void Fill(TEventListEngine& engine, double x);
  double RateAt(double t, int position);
  double ComputedRate(double t, int position);
  std::string DisplayLine(const TEvent& e) const override;
  std::string Heading() const override;

  std::vector<bool> aspects_;
  bool usesAspects_ = false;
  TRing ring_{};
  std::array<double, 40> stationState_{};
  std::array<double, 40> motion_{};
  std::array<bool, 40> running_{}, partners_{};
  std::array<std::unique_ptr<THorBasis>, 40> probes_;
  std::unordered_map<int64_t, double> rates_;
};
