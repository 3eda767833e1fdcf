#include "calc/horoscope_watcher.h"

namespace {

// A plain pointer: it needs no destructor, so it stays usable to the end.
THoroscopeWatcher* gFirstWatcher = nullptr;

}  // namespace

THoroscopeWatcher::THoroscopeWatcher() : next_(gFirstWatcher) {
  if (next_ != nullptr) next_->previous_ = this;
  gFirstWatcher = this;
}

THoroscopeWatcher::~THoroscopeWatcher() {
  if (previous_ != nullptr) previous_->next_ = next_;
  else gFirstWatcher = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
}

void THoroscopeWatcher::NotifyGone(const THorBasis0* horoscope) {
  for (THoroscopeWatcher* w = gFirstWatcher; w != nullptr;) {
    // A watcher only forgets; the next one is read first all the same.
    THoroscopeWatcher* next = w->next_;
    w->HoroscopeGone(horoscope);
    w = next;
  }
}
