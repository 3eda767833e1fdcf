#include "formula/formula_host.h"

namespace {
IScriptPrompts* gPrompts = nullptr;
IFormelMainWindow* gMainWindow = nullptr;
TFormelPlaceholderExpander& Expander()
{
  static TFormelPlaceholderExpander expander;
  return expander;
}
}  // namespace

IScriptPrompts* ScriptPrompts() { return gPrompts; }
void SetScriptPrompts(IScriptPrompts* prompts) { gPrompts = prompts; }

IFormelMainWindow* FormelMainWindow() { return gMainWindow; }
void SetFormelMainWindow(IFormelMainWindow* window) { gMainWindow = window; }

void SetFormelPlaceholderExpander(TFormelPlaceholderExpander expander) { Expander() = std::move(expander); }

std::string ExpandFormulaPlaceholders(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b)
{
  return Expander() ? Expander()(text, main, a, b) : text;
}
