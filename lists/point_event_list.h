#pragma once
// The part shared by the list kinds whose every line is one exact point
// event (calendar, progressions): events found by a step wait until the next
// formatter pass, which appends only them, in time order, under the period
// line and the column heading.

#include "lists/event_engine.h"
#include "lists/events.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Per aspect 1..count of the global set (index 0 unused): selected when its
// abbreviation occurs in the comma-separated text (case ignored).
std::vector<bool> AspectsFromText(const std::string& text);
// The text of the selected aspects' abbreviations, each followed by ",".
std::string AspectsToText(const std::vector<bool>& selected);

// Eclipse texts of the codes -8 .. -13 ("" for other codes).
std::string EclipseKindText(int32_t code);

// The station cells (retrograde, direct) and the aspect cells of a line,
// each column present when its option is on and empty for other events.
void AppendStationAndAspectCells(std::string& line, const TEvent& e, bool stations, bool aspects);

class TPointEventKind : public TEventListKind {
public:
  void Finish(TEventListEngine& engine) override;
  void Reset() override;

protected:
  explicit TPointEventKind(uint8_t type) : type_(type) {}
  void Record(int32_t code, uint8_t p1, uint8_t p2, double pos1, double pos2, double time);
  virtual std::string DisplayLine(const TEvent& e) const = 0;
  virtual std::string Heading() const = 0;
  // The period line and the period text; by default the first day and the
  // last day listed.
  virtual void PeriodTexts(const TEventListEngine& engine, std::string& line, std::string& text) const;
  void ForgetOrder();
  // After the lines were reordered (by point), the next pass orders them
  // anew by time.
  void ReorderNextPass() { lastKey_ = INT64_MAX; }

private:
  void Headers(TEventListEngine& engine);

  uint8_t type_;
  // Events found since the last formatter pass; the list owns the others.
  std::vector<std::unique_ptr<TEvent>> pending_;
  int64_t lastKey_ = INT64_MIN;
  int lastPoint_ = 0;
};
