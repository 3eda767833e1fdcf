#include "core/color_value.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct SystemColour {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// The system colour numbers of the old format and the palette roles that
// play their part here.
SystemColour SystemColourRole(int n)
{
  using P = QPalette;
  switch (n) {
  case 0: return {P::Active, P::Mid};                 // scroll bar
  case 1: return {P::Active, P::Window};              // desktop
  case 2: return {P::Active, P::Highlight};           // active caption
  case 3: return {P::Inactive, P::Highlight};         // inactive caption
  case 4: return {P::Active, P::Window};              // menu
  case 5: return {P::Active, P::Base};                // window
  case 6: return {P::Active, P::Shadow};              // window frame
  case 7: return {P::Active, P::WindowText};          // menu text
  case 8: return {P::Active, P::Text};                // window text
  case 9: return {P::Active, P::HighlightedText};     // caption text
  case 10: return {P::Active, P::Button};             // active border
  case 11: return {P::Inactive, P::Button};           // inactive border
  case 12: return {P::Active, P::Dark};               // application workspace
  case 13: return {P::Active, P::Highlight};          // highlight
  case 14: return {P::Active, P::HighlightedText};    // highlighted text
  case 15: return {P::Active, P::Button};             // button face
  case 16: return {P::Active, P::Dark};               // button shadow
  case 17: return {P::Disabled, P::Text};             // grey text
  case 18: return {P::Active, P::ButtonText};         // button text
  case 19: return {P::Inactive, P::HighlightedText};  // inactive caption text
  case 20: return {P::Active, P::Light};              // button highlight
  case 21: return {P::Active, P::Shadow};             // 3-D dark shadow
  case 22: return {P::Active, P::Midlight};           // 3-D light
  case 23: return {P::Active, P::ToolTipText};        // tool-tip text
  case 24: return {P::Active, P::ToolTipBase};        // tool-tip background
  default: return {P::Active, P::Link};               // hot-track colour
  }
}

}  // namespace

QColor ColorValueToQColor(int32_t value)
{
  if (value < 0) {
    SystemColour s = SystemColourRole(value < -25 ? 25 : -value);
    return QGuiApplication::palette().color(s.Group, s.Role);
  }
  uint32_t v = static_cast<uint32_t>(value);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

int32_t QColorToColorValue(const QColor& colour)
{
  QColor c = colour.toRgb();
  return MakeColorValue(c.red(), c.green(), c.blue());
}
