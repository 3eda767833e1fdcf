#pragma once
// A chart that a window draws for a view of its own beside the chart
// windows (the side windows of the map and of the time-line graph). The
// painter reads the layout number, the chart function and the aspect lines
// from the display settings that the chart windows share; while a drawing
// lives, those hold the drawing's own values, and afterwards the chart
// windows find them, and the painter's memory of their last chart, as they
// were. No chart window changes because a side window drew.

#include "chart/painter_state.h"
#include "core/layout_cache.h"

#include <cstdint>

class CHorDarst;
struct TDisplaySettings;

// The layout drawn (after MapChartLayout), the chart function and the
// aspect lines ("flagsHorAspekte" bits) of a drawing.
struct TOwnChart {
  int Layout = 1;
  int Function = 0;
  uint8_t AspectFlags = 0;
};

class TOwnChartDrawing {
public:
  explicit TOwnChartDrawing(const TOwnChart& chart);
  ~TOwnChartDrawing();
  TOwnChartDrawing(const TOwnChartDrawing&) = delete;
  TOwnChartDrawing& operator=(const TOwnChartDrawing&) = delete;

  // The definition of the drawing's layout; null without settings.
  CHorDarst* Layout() const { return Layout_; }

private:
  TDisplaySettings* Display_ = nullptr;
  uint8_t Layout0_ = 0, Function0_ = 0, AspectFlags0_ = 0;
  TPainterState Painter0_;
  TChartLayoutValues Values0_;
  CHorDarst* Layout_ = nullptr;
};
