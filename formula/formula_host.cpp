/*
 * Holds the two installed interface pointers behind plain getters and setters; both start null and
 * nothing here frees them.
 */
#include "formula/formula_host.h"

namespace {
IScriptPrompts* gPrompts = nullptr;
IFormelMainWindow* gMainWindow = nullptr;
}  // namespace

IScriptPrompts* ScriptPrompts() { return gPrompts; }
void SetScriptPrompts(IScriptPrompts* prompts) { gPrompts = prompts; }

IFormelMainWindow* FormelMainWindow() { return gMainWindow; }
void SetFormelMainWindow(IFormelMainWindow* window) { gMainWindow = window; }
