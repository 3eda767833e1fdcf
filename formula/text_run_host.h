#pragma once
// What the text compiler and the text evaluator ask of the window that runs
// interpretation texts: the status bar with its progress gauge, the abort
// flag of long operations, the stop button, the window caption and the
// status-bar clock. The interpretation window implements it on top of the
// main window; the defaults show nothing and never abort, which is what the
// headless tests and the benchmark use.
//
// Message boxes do not pass through here: the compiler and the evaluator ask
// through the dialog service (core/dialogs.h).

#include <string>

class ITextRunHost {
 public:
  virtual ~ITextRunHost() = default;
  // A new progress text (a part after "|" is the cancel question) with the
  // gauge at percent; an empty text moves only the gauge.
  virtual void ShowProgress(const std::string& /*text*/, double /*percent*/) {}
  // Hides the gauge; an empty text shows the standard hint.
  virtual void ShowStatusText(const std::string& /*text*/) {}
  virtual bool AbortRequested() { return false; }
  virtual void SetAbortFlag(bool /*on*/) {}
  // Lets pending events be handled between steps.
  virtual void ProcessMessages() {}
  // The stop button: enabled while texts are evaluated.
  virtual void SetStopEnabled(bool /*on*/) {}
  // A "@.CAPTION:" directive: the window caption, placeholders expanded.
  virtual void SetCaption(const std::string& /*caption*/) {}
  // Off while an event search moves the settings' clock; on again means "as
  // the setting of the status-bar clock says".
  virtual void SetStatusClock(bool /*on*/) {}
};

// The host that does nothing; used when a caller passes none.
ITextRunHost& SilentTextRunHost();
