#pragma once
// The pictures of the time-line graph's tool buttons and of its side
// window's buttons, drawn at 20 x 20 pixels; the buttons' texts are their
// tool tips.

#include <QIcon>

enum class TLgfIcon {
  Print,
  SaveMetafile,
  Copy,
  Options,
  SideWindow,
  Planets,
  Stop,
  Help,
  FullScreen,
  MixedAspects,
  OuterAspects,
  ChartLayout,
};

inline constexpr int kLgfIconSize = 20;

QIcon LgfToolIcon(TLgfIcon kind);
