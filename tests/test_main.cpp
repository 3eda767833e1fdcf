// Shared main of every test program. Each test process gets a fresh, private
// home folder (configuration, data, cache and runtime folders below it), so no
// test reads or writes the real user's settings and tests cannot see each
// other's files. The program's application object exists for the whole run,
// so that tests of widgets, fonts and painters can use it (offscreen) and
// events reach the windows as they do in the program.
#include "core/log.h"
#include "core/ui/guarded_application.h"
#include "window_manager_display.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

int main(int argc, char** argv)
{
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/dalvos-test-XXXXXX"));
  if (!home.isValid())
    return 2;
  const QByteArray root = QFile::encodeName(home.path());
  const auto setHome = [&](const char* var, const char* sub) {
    const QByteArray dir = root + sub;
    QDir().mkpath(QFile::decodeName(dir));
    ::setenv(var, dir.constData(), 1);
  };
  setHome("HOME", "");
  setHome("XDG_CONFIG_HOME", "/.config");
  setHome("XDG_DATA_HOME", "/.local/share");
  setHome("XDG_CACHE_HOME", "/.cache");
  setHome("XDG_RUNTIME_DIR", "/run");
  QFile::setPermissions(QFile::decodeName(root + "/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Tests that look at a window manager's frames run on their own X server;
  // it outlives the application object.
  struct TDisplayEnd {
    ~TDisplayEnd() { dalvos_test::StopWindowManagerDisplay(); }
  } displayEnd;
  if (qEnvironmentVariable(dalvos_test::kWindowManagerVariable) == QLatin1String("1"))
    dalvos_test::StartWindowManagerDisplay(root.toStdString());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Fonts measure the same on every machine, and in the program a test starts.
  ::setenv("QT_FONT_DPI", "96", 1);
  // Tests fork children that go on as a program killed half-way. A thread
  // starting or ending with GLib's event loop holds GLib's allocator lock
  // for a moment; forked in that moment, a child would wait for it for
  // ever as it starts a thread of its own. Qt's own event loop takes none.
  ::setenv("QT_NO_GLIB", "1", 1);

  TGuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The application object logs an exception that an event handler lets out
  // and runs on; a test that does not read the log itself fails on it.
  SetLogSink([](std::string_view text) {
    if (text.rfind("Ausnahme bei Ereignis", 0) == 0) ADD_FAILURE() << text;
  });
  return RUN_ALL_TESTS();
}
