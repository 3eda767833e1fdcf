#include "formula/text_events.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace {

// Two steps of a search meet when one ends where the next begins; the clock
// keeps its Julian day in date and hour, so the sum may differ in its last
// bits from the step it stands for.
bool SameDay(double a, double b) { return std::fabs(a - b) < 1e-6; }

bool ByDates(const TEventHit& a, const TEventHit& b)
{
  if (a.Start != b.Start) return a.Start < b.Start;
  return a.End < b.End;
}

}  // namespace

void TEventHitList::Clear()
{
  Hits_.clear();
  Current = -1;
  Repeat = false;
}

void TEventHitList::Record(int32_t formula, int32_t entryOffset, double t, double step)
{
  for (TEventHit& h : Hits_) {
    if (h.Formula == formula && SameDay(h.End, t - step)) {
      h.End = t;
      return;
    }
  }
  TEventHit h;
  h.Start = h.End = t;
  h.Formula = formula;
  h.EntryOffset = entryOffset;
  Hits_.push_back(h);
}

void TEventHitList::Sort(int mode)
{
  switch (mode) {
    case 1:
      std::stable_sort(Hits_.begin(), Hits_.end(), ByDates);
      for (TEventHit& h : Hits_) h.Repeats = -1;
      break;
    case 2: {
      std::stable_sort(Hits_.begin(), Hits_.end(), ByDates);
      // Each formula's earliest hit, by its position in date order.
      std::map<int32_t, int32_t> first;
      for (size_t i = 0; i < Hits_.size(); ++i) {
        const auto it = first.find(Hits_[i].Formula);
        if (it == first.end()) {
          first.emplace(Hits_[i].Formula, static_cast<int32_t>(i));
          Hits_[i].Repeats = -1;
        } else {
          Hits_[i].Repeats = it->second;
        }
      }
      break;
    }
    case 3: {
      std::stable_sort(Hits_.begin(), Hits_.end(), ByDates);
      // The groups follow the date rank of their earliest hit.
      std::map<int32_t, size_t> rank;
      for (size_t i = 0; i < Hits_.size(); ++i) rank.emplace(Hits_[i].Formula, i);
      std::stable_sort(Hits_.begin(), Hits_.end(), [&](const TEventHit& a, const TEventHit& b) {
        const size_t ra = rank[a.Formula];
        const size_t rb = rank[b.Formula];
        if (ra != rb) return ra < rb;
        return a.Start < b.Start;
      });
      int32_t group = -1;
      for (size_t i = 0; i < Hits_.size(); ++i) {
        if (i > 0 && Hits_[i].Formula == Hits_[i - 1].Formula) {
          Hits_[i].Repeats = group;
        } else {
          Hits_[i].Repeats = -1;
          group = static_cast<int32_t>(i);
        }
      }
      break;
    }
    case 4:
      for (TEventHit& h : Hits_) h.Repeats = -1;
      break;
    default:
      for (TEventHit& h : Hits_) h.Repeats = 0;
      break;
  }
}
