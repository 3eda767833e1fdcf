#pragma once
// The axis-contact list: one day at the clock place, sampled in small steps;
// the moments at which AC and MC (optionally DC, IC and the intermediate
// house cusps) form the selected aspects to the running planets, and when the
// axes change sign.

#include "lists/point_event_list.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TAxisList : public TPointEventKind {
public:
  TAxisList() : TPointEventKind(ltAxes) {}
  void RepairSettings() override;
  void Prepare(TEventListEngine& engine) override;
  void Next(TEventListEngine& engine, double t) override;
  void Reset() override;

  // The day (0h UT) and the period of a run: one hour before the start hour
  // and two after the stop hour, in local time of the clock zone.
  static void PeriodOf(double& day, double& start, double& end, double& step);

  const std::vector<int>& ContactPoints() const { return points_; }

private:
  void Fill(TEventListEngine& engine, double x);
  std::string DisplayLine(const TEvent& e) const override;
  std::string Heading() const override;
  void PeriodTexts(const TEventListEngine& engine, std::string& line, std::string& text) const override;
  int IndexOf(int code) const;

  std::vector<bool> aspects_, dcIcAspects_, cuspAspects_;
  std::vector<int> points_;  // contact-point codes
  std::vector<std::array<double, 4>> ring_;
  double day_ = 0;
};
