#pragma once
// What the formula language asks of the layers above it: the script prompts
// (formula/ui installs them) and the main window's pair-memory fields (the
// shell installs them). Until an implementation is installed, and in tests
// that install none, a prompt answers as if the user had cancelled and the
// main window hears nothing.

#include <string>

class IScriptPrompts {
 public:
  virtual ~IScriptPrompts() = default;
  // The query screen: one line written to it (not shown yet), the answer
  // after showing it modally (0 when no screen exists), forgetting it while
  // it stays with the application, and freeing it.
  virtual void AbfrageShow(const std::string& text) = 0;
  virtual int AbfrageWait() = 0;
  virtual void AbfrageDetach() = 0;
  // Whether the query screen is on view (the text evaluator detaches it
  // before it writes a line).
  virtual bool AbfrageShowing() { return false; }
  virtual void AbfrageFree() = 0;
  // The choice dialog: the number of the chosen item from 1, 0 when
  // cancelled. packed holds the items as "0 n x text n" runs, with one byte
  // 0 after the last (formula/script_prompt_text.h).
  virtual int AuswahlExecute(const std::string& title, const std::string& packed, const std::string& okCaption,
                             const std::string& cancelCaption) = 0;
  virtual int AuswahlExecuteDefault(const std::string& title, const std::string& packed) = 0;
  // The input dialog: a prompt "label|default"; the text entered, empty when
  // cancelled.
  virtual std::string InputExecute(const std::string& prompt) = 0;
};

// The installed prompts; null while none is installed. The caller keeps
// ownership and installs null before it frees its object.
IScriptPrompts* ScriptPrompts();
void SetScriptPrompts(IScriptPrompts* prompts);

class IFormelMainWindow {
 public:
  virtual ~IFormelMainWindow() = default;
  // A pair memory (1 A, 2 B) was filled: the tool bar shows its name.
  virtual void ShowPairMemoryNames(int memory) = 0;
};

IFormelMainWindow* FormelMainWindow();
void SetFormelMainWindow(IFormelMainWindow* window);
