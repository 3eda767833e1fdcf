#pragma once
#include "core/values.h"

class QWidget;

// The place and size of a control in its parent; all 0 without one.
HRect HRectOf(const QWidget* widget);
