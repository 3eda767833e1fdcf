#include "window_manager_checks.h"

#include "window_manager_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Skip(const std::string& why) { GTEST_SKIP() << why; }

// Runs the current test alone in a process of its own that starts the
// window manager, and reports its result as this test's.
void RunApart()
{
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromStdString(std::string(test->test_suite_name()) + "." + test->name());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(dalvos_test::kWindowManagerVariable), QStringLiteral("1"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name});
  const bool ended = child.waitForFinished(280000);
  const QByteArray output = child.readAll();
  std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stdout);
  std::fflush(stdout);
  if (!ended) {
    child.kill();
    child.waitForFinished(5000);
    ADD_FAILURE() << "the run under its window manager did not end: " << name.toStdString();
  } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    ADD_FAILURE() << "the run under its window manager failed (its output above): " << name.toStdString();
  } else if (output.contains("[  SKIPPED ]")) {
    // The reason the run gave, as "Skipped: ..." (gtest's own lines say
    // "SKIPPED").
    const int at = output.indexOf("Skipped: ");
    Skip(at < 0 ? std::string("skipped under its window manager")
                : output.mid(at, output.indexOf('\n', at) - at).toStdString());
  }
}

xcb_connection_t* Connection()
{
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The outermost window of the window's tree below the root: the window
// manager's frame (the window itself while it has none).
xcb_window_t FrameWindow(xcb_connection_t* c, xcb_window_t w)
{
  for (;;) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr), &std::free);
    if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return w;
    w = tree->parent;
  }
}

void Pump(int ms)
{
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qSleep(2);
  } while (t.elapsed() < ms);
}

}  // namespace

bool UnderOwnWindowManager()
{
  if (dalvos_test::WindowManagerRunning() && QGuiApplication::platformName() == QLatin1String("xcb")) return true;
  if (qEnvironmentVariable(dalvos_test::kWindowManagerVariable) == QLatin1String("1"))
    Skip("Skipped: no window manager to run under: " + dalvos_test::WindowManagerFault());
  else
    RunApart();
  return false;
}

QRect ServerFrame(QWidget& window)
{
  xcb_connection_t* c = Connection();
  if (!c || !window.windowHandle()) return {};
  const xcb_window_t frame = FrameWindow(c, static_cast<xcb_window_t>(window.winId()));
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr), &std::free);
  if (!g) return {};
  return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

namespace {

// Where the window's client area stands on the screen as the X server has it.
QPoint ServerClientCorner(QWidget& window)
{
  xcb_connection_t* c = Connection();
  if (!c || !window.windowHandle()) return {};
  const xcb_window_t w = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  Reply<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr), &std::free);
  return at ? QPoint(at->dst_x, at->dst_y) : QPoint(-1, -1);
}

}  // namespace

bool WaitFramed(QWidget& window)
{
  // Generous limits: a loaded machine running many window managers at once
  // may take seconds; a window that is framed ends the wait at once.
  constexpr int kLimit = 15000;
  if (!QTest::qWaitForWindowExposed(&window, kLimit)) return false;
  // The window manager frames a window before it shows it, and moves it
  // when asked after; the place holds once it has stood still a while and
  // the program has heard of it.
  QElapsedTimer t;
  t.start();
  QRect last;
  int still = 0;
  while (t.elapsed() < kLimit) {
    Pump(10);
    const QRect now = ServerFrame(window);
    // Asked of the X server, not of Qt: Qt's frame margins are read anew
    // when asked for, and a test that asks would hide from the program a
    // margin it does not know yet.
    const bool framed = now.isValid() && now != window.geometry() &&
                        ServerClientCorner(window) == window.windowHandle()->geometry().topLeft();
    still = framed && now == last ? still + 1 : 0;
    last = now;
    if (still >= 5) return true;
  }
  return false;
}

namespace {

// Drags with the mouse from `from` by `by` and waits until the window stands
// still.
bool Drag(QWidget& window, QPoint from, QPoint by)
{
  QStringList args{"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
  // In steps, as a hand moves: the window manager starts the move once the
  // mouse has left its threshold.
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    const QPoint at = from + by * i / steps;
    args << "sleep" << "0.02" << "mousemove" << "--sync" << QString::number(at.x()) << QString::number(at.y());
  }
  // The pointer then out of the way, in the screen's far corner.
  const QRect screen = window.screen()->geometry();
  args << "sleep" << "0.02" << "mouseup" << "1" << "mousemove" << QString::number(screen.right())
       << QString::number(screen.bottom());
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), args);
  if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0) {
    ADD_FAILURE() << "xdotool could not drag (is the package xdotool installed?) "
                  << xdotool.readAllStandardError().toStdString();
    return false;
  }
  return WaitFramed(window);
}

}  // namespace

bool DragByCaption(QWidget& window, QPoint by)
{
  const QRect frame = ServerFrame(window);
  const QRect client = window.geometry();
  // The middle of the caption: above the client area, clear of the
  // window manager's buttons at its ends.
  return Drag(window, QPoint(frame.left() + frame.width() / 2, frame.top() + (client.top() - frame.top()) / 2), by);
}

bool DragCorner(QWidget& window, QPoint by)
{
  // The grip in the frame's bottom right corner.
  const QRect frame = ServerFrame(window);
  return Drag(window, frame.bottomRight() - QPoint(2, 1), by);
}

bool ClickOnScreen(QPoint at)
{
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                                            "click", "1", "sleep", "0.05", "mousemove", QString::number(screen.right()),
                                            QString::number(screen.bottom())});
  if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0) {
    ADD_FAILURE() << "xdotool could not click (is the package xdotool installed?) "
                  << xdotool.readAllStandardError().toStdString();
    return false;
  }
  Pump(100);
  return true;
}

bool ServerViewable(QWidget& window)
{
  xcb_connection_t* c = Connection();
  if (!c || !window.windowHandle() || !window.testAttribute(Qt::WA_WState_Created)) return false;
  Reply<xcb_get_window_attributes_reply_t> a(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window.winId())), nullptr),
      &std::free);
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

QImage ScreenShot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

QRect OnScreen(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

double ShownShare(QWidget& widget)
{
  // Drawn by its window, with the background it stands on.
  QWidget* window = widget.window();
  const QImage own =
      window->grab(QRect(widget.mapTo(window, QPoint(0, 0)), widget.size())).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage shown = ScreenShot().copy(OnScreen(widget)).convertToFormat(QImage::Format_RGB32);
  if (own.size() != shown.size() || own.isNull()) return 0;
  qint64 same = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) same += own.pixel(x, y) == shown.pixel(x, y);
  return double(same) / (double(own.width()) * own.height());
}

TBusyMachine::TBusyMachine()
{
  const long spinners = 2 * std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  for (long i = 0; i < spinners; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Spins until killed, and dies with the test should it end first.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      volatile unsigned long n = 0;
      for (;;) n = n + 1;
    }
    if (pid > 0) Children_.push_back(pid);
  }
}

TBusyMachine::~TBusyMachine()
{
  for (const pid_t pid : Children_) kill(pid, SIGKILL);
  for (const pid_t pid : Children_) waitpid(pid, nullptr, 0);
}
