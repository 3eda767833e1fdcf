#pragma once
// The interpretation window (at most one, kind ckInterpretation) as the main
// window finds it; the interpretation subsystem registers the factory and
// adds what the text commands hand it.

#include "data/ui/main_window.h"

#include <functional>
#include <memory>
#include <string>

class QMdiArea;
class CHorDatei;
class THorBasis;

class IInterpretationWindow : public IChildWindow {
public:
  int ChildKind() const override { return ckInterpretation; }
  THorBasis* WindowHoroscope() override { return GetHoroscope(0); }

  // Horoscopes 0 to 2; none when empty.
  virtual THorBasis* GetHoroscope(int n) = 0;
  // The window takes the horoscope over into slot 0 to 2 (none empties it).
  virtual void SetHoroscope(int /*n*/, std::unique_ptr<THorBasis> /*horoscope*/) {}
  // The open horoscope file that texts may refer to; none clears it.
  virtual void SetHoroscopeFile(CHorDatei* /*file*/) {}
  // The source of the interpretation texts.
  virtual void SetSourceFileName(const std::string& /*fileName*/) {}
  // Starts the evaluation once the events at hand are handled.
  virtual void PostStartEvaluation() {}
};

using TInterpretationWindowFactory = std::function<IInterpretationWindow*(QMdiArea& area)>;
inline TInterpretationWindowFactory& InterpretationWindowFactory()
{
  static TInterpretationWindowFactory factory;
  return factory;
}
