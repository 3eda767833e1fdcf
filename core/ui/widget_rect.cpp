/*
 * Copies a widget's geometry into an HRect, height before width.
 */
#include "core/ui/widget_rect.h"

#include <QWidget>

HRect HRectOf(const QWidget* widget)
{
  if (!widget) return HRect();
  QRect g = widget->geometry();
  return HRect(g.left(), g.top(), g.height(), g.width());
}
