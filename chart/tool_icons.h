#pragma once
// The small pictures of the chart window's tool buttons, drawn by the program
// itself: the astrological glyphs come from the symbol-font map, so a button
// for the Sun shows the Sun as the chart does.

#include <QIcon>
#include <QString>

// The picture of a tool button by its object name ("sbSolar", "sbDruck1",
// "btAspFile41", ...); a null icon for a button without one.
QIcon ChartToolIcon(const QString& buttonName);
// The edge of the pictures in pixels.
constexpr int kToolIconSize = 24;
