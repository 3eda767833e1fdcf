/*
 * Puts a drawing's own layout, function and aspect flags into the shared display settings for as
 * long as the object lives. The constructor copies the painter state and layout values before
 * changing anything, and the destructor writes all saved values back, so nested drawings must end
 * in reverse order.
 */
#include "chart/own_chart_drawing.h"

#include "core/display_settings.h"
#include "core/parameter.h"
#include "core/settings_display.h"

TOwnChartDrawing::TOwnChartDrawing(const TOwnChart& chart)
    : Painter0_(PainterState()), Values0_(ChartLayoutValues())
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  if (!state) return;
  Display_ = &state->Display;
  Layout0_ = Display_->Layout;
  Function0_ = Display_->Function;
  AspectFlags0_ = Display_->AspectFlags;
  Display_->Layout = static_cast<uint8_t>(chart.Layout);
  Display_->Function = static_cast<uint8_t>(chart.Function);
  Display_->AspectFlags = chart.AspectFlags;
  PainterState().Layout = chart.Layout;
  Layout_ = p->ChartLayout();
}

TOwnChartDrawing::~TOwnChartDrawing()
{
  // Null when no settings were found; the painter state and layout values are put back even then.
  if (Display_) {
    Display_->Layout = Layout0_;
    Display_->Function = Function0_;
    Display_->AspectFlags = AspectFlags0_;
  }
  PainterState() = Painter0_;
  ChartLayoutValues() = Values0_;
}
