#pragma once
// The direction list: a directed or progressed chart of the radix, sampled
// at a step that fits its speed, against the radix points; optionally the
// selected sensitive points take part as radix points, as directed points,
// or both. Two samples of one aspect within two steps merge into its exact
// moment.

#include "lists/event_engine.h"
#include "lists/events.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class THorBasis;
class TSensitiverPunkt;

// The additional point codes of the sensitive points: 138 + index.
inline constexpr int kFirstSensitiveCode = 138;
inline constexpr int kMaxSensitivePoints = 20;

// Brings the stored direction settings into range: the period, the stored
// chart kind and the direction.
void RepairDirectionSettings();

// The chart kinds the direction list stores, and the kind of the direction
// box that shows each; 1 (secondary) for a stored kind without a box kind.
// ToStoredDirectionKind answers -1 for a box kind the list does not store.
int ToBoxDirectionKind(int storedKind);
int ToStoredDirectionKind(int boxKind);

class TDirectionList : public TEventListKind {
public:
  TDirectionList();
  ~TDirectionList() override;

  void RepairSettings() override { RepairDirectionSettings(); }
  void Prepare(TEventListEngine& engine) override;
  void Next(TEventListEngine& engine, double t) override;
  void Finish(TEventListEngine& engine) override;
  void Period(int& before, int& after) const override;
  void Reset() override;

  // The state of the last prepare, for the window and the tests.
  double DirectionOrb() const { return orb_; }
  THorBasis* DirectedChart() const { return chart_.get(); }
  int SensitiveCount() const { return static_cast<int>(sensitive_.size()); }
  // The longitude of a point in the radix (side 0) or the directed chart
  // (side 1); the sensitive points from their own tables.
  double EventPointPosition(int code, int side) const;

private:
  void FreeCharts();
  void Step(TEventListEngine& engine, double t, uint8_t direction);
  void SetDirection(uint8_t direction);
  void MoveChart(double t);
  void DirectSensitive();
  void Add(TEventListEngine& engine, int code1, int code2, uint8_t direction, double t, int32_t flags);
  std::string PointText(int code) const;
  std::string DisplayLine(const TEvent& e, bool& repeat) const;

  std::unique_ptr<THorBasis> chart_;
  THorBasis* radix_ = nullptr;
  int storedKind_ = 0;
  double orb_ = 1.5;
  std::array<double, 40> window_{};
  std::vector<int> aspects_;
  std::vector<std::unique_ptr<TSensitiverPunkt>> sensitive_;
  std::array<double, kMaxSensitivePoints> radixSens_{}, directedSens_{};
  bool sensRadix_ = false, sensDirected_ = false;
  std::map<std::pair<int, int>, int32_t> radixAspects_;
  std::string kindTitle_;
  std::string settingText_;
};
