#pragma once
// The labels of the astro-cartography lines: one per drawn run, put where the
// run crosses its line's label row, else at the run's middle, and moved along
// the run when it would cover an earlier label.

#include "cartography/globe_projector.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class TGlobeAkgObject;

struct TAkgLabel {
  int Half = 1;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t X = -1;  // -1: not placed
  int32_t Y = 0;
  TGlobeAkgObject* Line = nullptr;
  // The box last drawn, held inside the drawn area.
  QRect Box;
};

class TAkgLabels {
public:
  void Clear() { Items.clear(); }
  // Appends the label of one run and places it.
  TAkgLabel& Place(TGlobeAkgObject& line, int half, int32_t width, int32_t height, int32_t row,
                   const std::vector<QPoint>& run, const TGlobeRect& drawRect);
  // How far the label keeps from the first count labels: negative when it
  // covers one, drawRect right when there is none.
  int32_t Overlap(const TAkgLabel& label, size_t count, const TGlobeRect& drawRect) const;

  std::vector<TAkgLabel> Items;
};
