/*
 * Places labels one after another, testing each against those already in Items. Place appends the
 * new label, looks for a spot on its run and asks Overlap how it stands to the earlier entries
 * alone. The order of calls therefore decides which label gives way: one already placed is not
 * moved for a later one.
 */
#include "cartography/akg_labels.h"

#include <algorithm>
#include <cstdlib>

int32_t TAkgLabels::Overlap(const TAkgLabel& label, size_t count, const TGlobeRect& drawRect) const
{
  if (count == 0) return drawRect.Right;
  int32_t best = 0;
  for (size_t i = 0; i < count && i < Items.size(); ++i) {
    const TAkgLabel& o = Items[i];
    // Gaps along each axis, negative where the boxes overlap. One clear axis is enough: heights of
    // 12 at Y 50 and 70 give dy = 20 - 12 = 8, which replaces a dx of -30, so the result is 8.
    int32_t dy = std::abs(label.Y - o.Y) - (label.Height + o.Height) / 2;
    int32_t dx = std::abs(label.X - o.X) - (label.Width + o.Width) / 2;
    if (dy > 0 && dx < dy) dx = dy;
    if (dx > 0 && dy < dx) dy = dx;
    const int32_t m = std::min(dx, dy);
    best = i == 0 ? m : std::min(best, m);
  }
  return best;
}

// The returned reference points into Items and may dangle after the next call, whose push_back can
// move the entries.
TAkgLabel& TAkgLabels::Place(TGlobeAkgObject& line, int half, int32_t width, int32_t height, int32_t row,
                             const std::vector<QPoint>& run, const TGlobeRect& drawRect)
{
  Items.push_back({half, width, height, -1, row, &line, {}});
  const size_t earlier = Items.size() - 1;
  TAkgLabel& label = Items.back();
  if (run.empty()) return label;

  // Where the run crosses the label's row.
  bool sameX = true;
  for (size_t i = 0; i + 1 < run.size(); ++i) {
    const QPoint a = run[i], b = run[i + 1];
    if (a.x() != run[0].x()) sameX = false;
    int32_t x = -1;
    bool found = false;
    if (a.y() == row) {
      x = a.x();
      found = true;
    } else if ((a.y() < row && row <= b.y()) || (a.y() > row && row >= b.y())) {
      // From (100, 40) to (140, 60) with row 45: 100 + 5 * 40 / 20 = 110.
      x = a.x() + RoundInt(static_cast<double>(row - a.y()) * (b.x() - a.x()) / (b.y() - a.y()));
      found = true;
    }
    if (!found) continue;
    label.X = x + width > drawRect.Right ? -1 : x;
    break;
  }
  const QPoint middle = run[(run.size() - 1) / 2];
  if (label.X == -1) {
    label.X = middle.x();
    label.Y = middle.y();
  }
  if (sameX || Overlap(label, earlier, drawRect) >= 0) return label;

  // Along the run: the first corner clear of every earlier label, else the
  // one that covers least.
  TAkgLabel trial = label;
  bool taken = false;
  int32_t bestOverlap = -5000;
  QPoint best(-1, -1);
  bool haveBest = false;
  for (size_t i = 0; i + 1 < run.size() && !taken; ++i) {
    trial.X = run[i].x();
    trial.Y = run[i].y();
    if (trial.X + width > drawRect.Right || trial.Y + height > drawRect.Bottom) continue;
    const int32_t o = Overlap(trial, earlier, drawRect);
    if (o > 0) {
      best = run[i];
      haveBest = taken = true;
    } else if (o > bestOverlap) {
      bestOverlap = o;
      best = run[i];
      haveBest = true;
    }
  }
  const QPoint at = haveBest ? best : middle;
  label.X = at.x();
  label.Y = at.y();
  return label;
}
