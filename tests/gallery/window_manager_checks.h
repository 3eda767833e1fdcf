#pragma once
// Helpers of the tests that run under a real window manager (openbox on
// Xvfb, tests/window_manager_display.h): whether this process runs there,
// waiting for the window manager to frame and place a window, reading
// places as the X server has them, and moving a window by its caption the
// way a user drags it.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <sys/types.h>

#include <vector>

class QWidget;

// True when the calling test runs under its window manager. Otherwise the
// test runs in a process of its own that starts one (when this process was
// not started for it), or it is skipped with the reason; the caller then
// returns at once.
bool UnderOwnWindowManager();

// Waits until the window is shown in its frame and the window manager has
// stopped moving it; false when that does not happen in a few seconds.
bool WaitFramed(QWidget& window);

// The window's frame on the screen as the X server has it: the window
// manager's frame around the window (its decoration included).
QRect ServerFrame(QWidget& window);

// Drags the window by its caption with the mouse by `by` (the window
// manager moves it) and waits until it stands still.
bool DragByCaption(QWidget& window, QPoint by);

// Drags the bottom right corner of the window's frame with the mouse by
// `by` (the window manager resizes the window, not below its smallest
// size) and waits until it stands still.
bool DragCorner(QWidget& window, QPoint by);

// Clicks the left mouse button at the point of the screen as a hand does
// (the window manager sees the click and activates the window under it),
// then moves the pointer out of the way.
bool ClickOnScreen(QPoint at);

// Whether the X server maps the window (with its frame) on the screen.
bool ServerViewable(QWidget& window);

// What the screen shows.
QImage ScreenShot();

// The share (0..1) of the widget's pixels that the screen shows as the
// widget draws itself: 1 when nothing covers it.
double ShownShare(QWidget& widget);

// The widget's rectangle on the screen.
QRect OnScreen(const QWidget& widget);

// Every core of the machine kept busy while it lives, as other programs keep
// a loaded machine: two spinning child processes a core, ended with it.
class TBusyMachine {
public:
  TBusyMachine();
  ~TBusyMachine();
  TBusyMachine(const TBusyMachine&) = delete;
  TBusyMachine& operator=(const TBusyMachine&) = delete;

private:
  std::vector<pid_t> Children_;
};
