/*
 * Keeps one program-wide painter state, created at the first call.
 */
#include "chart/painter_state.h"

TPainterState& PainterState()
{
  static TPainterState state;
  return state;
}
