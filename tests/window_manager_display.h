#pragma once
// A private X server with a window manager for the tests that look at where
// windows open and what stands above what: Xvfb on a free display and
// openbox on it, the way a user's desktop frames, places and stacks windows.
//
// A test process asks for it with DALVOS_TEST_WINDOW_MANAGER=1 in its
// environment; the shared test main then starts both before the application
// object and runs the process on Qt's xcb platform. Where they cannot start,
// the process runs offscreen and the tests that need them skip, saying why.

#include <string>

namespace dalvos_test {

// Name of the environment variable that asks for the window manager.
inline constexpr const char* kWindowManagerVariable = "DALVOS_TEST_WINDOW_MANAGER";
// The screen Xvfb gives: the laptop screen on which the dialogs have the
// least room.
inline constexpr int kWindowManagerScreenWidth = 1366;
inline constexpr int kWindowManagerScreenHeight = 768;

// Starts Xvfb and openbox, waits until openbox manages the screen, and sets
// DISPLAY and QT_QPA_PLATFORM for the application object. On failure leaves
// the platform offscreen and keeps the reason. `workFolder` receives the
// window manager's signal file and log.
void StartWindowManagerDisplay(const std::string& workFolder);
// Ends both (the application object must be gone).
void StopWindowManagerDisplay();

// True while the process runs under the window manager.
bool WindowManagerRunning();
// Why it does not: not asked for, or the fault of the start.
std::string WindowManagerFault();

}  // namespace dalvos_test
