#pragma once
// The interpretation window (at most one, kind ckInterpretation) as the main
// window finds it; the interpretation subsystem registers the factory and
// adds what the text commands hand it.

#include "data/ui/main_window.h"

#include <functional>

class QMdiArea;
class THorBasis;

class IInterpretationWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckInterpretation; }
  THorBasis* WindowHoroscope() override { return GetHoroscope(0); }

  // Horoscopes 0 to 2; none when empty.
  virtual THorBasis* GetHoroscope(int n) = 0;
};

using TInterpretationWindowFactory = std::function<IInterpretationWindow*(QMdiArea& area)>;
inline TInterpretationWindowFactory& InterpretationWindowFactory()
{
  static TInterpretationWindowFactory factory;
  return factory;
}
