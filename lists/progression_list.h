#pragma once
// The progression list: the secondary progression of the radix sampled every
// 61 days into a ring of four samples; sign ingresses, stations, changes of
// radix house, aspects among the progressed points and the progressed lunar
// phases and eclipses, each at its date.

#include "lists/point_event_list.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class THorBasis;

// The progressed moment of a real moment and back (one day for a year,
// s the direction of the progression).
double ProgressedMoment(double birth, double t, int s);
double RealMoment(double birth, double progressed, int s);

class TProgressionList : public TPointEventKind {
public:
  TProgressionList() : TPointEventKind(ltProgression) {}
  ~TProgressionList() override;
  void RepairSettings() override;
  void Prepare(TEventListEngine& engine) override;
  void Next(TEventListEngine& engine, double t) override;
  void Period(int& before, int& after) const override;
  void Reset() override;

  const std::vector<bool>& Aspects() const { return aspects_; }

private:
  using TRing = std::array<std::array<double, 40>, 4>;
  void Fill(double x, double step);
  double RateAt(double t, int position);
  std::string DisplayLine(const TEvent& e) const override;
  std::string Heading() const override;
  void FreeCharts();

  std::vector<bool> aspects_;
  bool usesAspects_ = false;
  TRing ring_{};
  std::array<double, 40> stationState_{};
  std::array<double, 40> motion_{};
  std::array<bool, 40> running_{};
  std::unique_ptr<THorBasis> chart_;
  std::array<std::unique_ptr<THorBasis>, 40> probes_;
  THorBasis* radix_ = nullptr;
  double birth_ = 0;
  int direction_ = 1;
};
