// A window whose paint or resize handler fails (a value it cannot compute)
// keeps what it drew, the failure goes to the log, and the program runs on.
// The test programs run on the program's own application object.
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "tests/core/keep_picture.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Paints its left half red, then meets a value it cannot compute.
class TFailingBox : public QWidget {
public:
  bool FailPaint = true;
  bool FailResize = false;
  int Paints = 0;
  int Resizes = 0;

protected:
  void paintEvent(QPaintEvent*) override
  {
    ++Paints;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(0, 0, width() / 2, height(), Qt::red);
    if (FailPaint) throw EMathError("Ungültige Gleitkommaoperation");
    painter.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::blue);
  }
  void resizeEvent(QResizeEvent*) override
  {
    ++Resizes;
    if (FailResize) throw std::runtime_error("Größe nicht berechenbar");
  }
};

class EventGuard : public ::testing::Test {
protected:
  EventGuard()
  {
    Old = SetLogSink([this](std::string_view text) { Log.emplace_back(text); });
  }
  ~EventGuard() override { SetLogSink(Old); }
  bool Logged(const std::string& part) const
  {
    for (const std::string& line : Log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Log;
  TLogSink Old;
};

TEST_F(EventGuard, APaintThatFailsKeepsWhatItDrewAndLogsTheFailure)
{
  TFailingBox box;
  box.resize(120, 60);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QApplication::processEvents();
  const QImage shot = box.grab().toImage();
  EXPECT_GE(box.Paints, 1);
  EXPECT_EQ(QColor(shot.pixel(10, 30)), QColor(Qt::red)) << "drawn before the failure";
  EXPECT_EQ(QColor(shot.pixel(110, 30)), QColor(Qt::white)) << "never drawn";
  EXPECT_TRUE(Logged("Ungültige Gleitkommaoperation"));

  // The window goes on: once the value can be computed, it paints whole.
  box.FailPaint = false;
  const QImage again = box.grab().toImage();
  EXPECT_EQ(QColor(again.pixel(110, 30)), QColor(Qt::blue));
}

TEST_F(EventGuard, AResizeThatFailsLeavesTheWindowAtItsNewSizeAndWorking)
{
  TFailingBox box;
  box.FailPaint = false;
  box.resize(120, 60);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.FailResize = true;
  box.resize(200, 100);
  QApplication::processEvents();
  EXPECT_EQ(box.size(), QSize(200, 100));
  EXPECT_GE(box.Resizes, 2);
  EXPECT_TRUE(Logged("Größe nicht berechenbar"));
  box.FailResize = false;
  box.resize(180, 90);
  const QImage shot = box.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(180, 90));
  EXPECT_EQ(QColor(shot.pixel(170, 45)), QColor(Qt::blue));
}

// An exception that crosses Qt's own event code skips the clean-ups of its
// frames, which are built without them: the copy of the mouse event that Qt
// makes for a click, and the guard it holds on the widget, stay behind. The
// program catches the exception above those frames and cannot free them;
// the leak checker is told so for the widget whose commands fail, from its
// making on.
class TQtFramesSkipped {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler Off_;
#endif
};

// A widget whose commands fail: a click, a key, and a menu command reached
// by its key.
class TFailingCommands : public QWidget {
public:
  TFailingCommands()
  {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    QObject::connect(action, &QAction::triggered, this,
                     [] { throw EEphemerisError("lrz_file_posit: file LRZ5_18 does not exist"); });
  }

protected:
  void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("Klick nicht ausführbar"); }
  void keyPressEvent(QKeyEvent* event) override
  {
    if (event->key() == Qt::Key_A) throw EInOutError("Datei nicht lesbar");
  }
};

// What a user's command lets out is shown to the user as an error, with the
// exception's text, and written to the log; the program runs on. The box
// comes once the event is over, and once for each command.
TEST_F(EventGuard, AFailingCommandIsShownToTheUserWithItsText)
{
  [[maybe_unused]] const TQtFramesSkipped skipped;
  TScriptedDialogScope dialogs;
  TFailingCommands box;
  box.resize(120, 60);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  const struct {
    const char* Command;
    std::function<void()> Do;
    const char* Text;
  } commands[] = {
      {"a click", [&] { QTest::mouseClick(&box, Qt::LeftButton); }, "Klick nicht ausführbar"},
      {"a key", [&] { QTest::keyClick(&box, Qt::Key_A); }, "Datei nicht lesbar"},
      {"a menu command by its key", [&] { QTest::keyClick(&box, Qt::Key_T, Qt::ControlModifier); },
       "lrz_file_posit: file LRZ5_18 does not exist"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.Command);
    dialogs->Messages.clear();
    Log.clear();
    c.Do();
    QApplication::processEvents();
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Message, c.Text);
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);
    EXPECT_TRUE(Logged(c.Text));
    KeepPicture(dialogs->Messages[0], QStringLiteral("failing_command_%1").arg(&c - commands));
  }
  EXPECT_TRUE(box.isVisible()) << "the program runs on";
}

// A paint, a resize and a timer that fail are written to the log only: a
// box over a window that fails to paint would bring the next paint, and the
// next box.
TEST_F(EventGuard, AFailingPaintResizeOrTimerIsOnlyLogged)
{
  TScriptedDialogScope dialogs;
  TFailingBox box;
  box.FailResize = true;
  box.resize(120, 60);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.resize(200, 100);
  QTimer::singleShot(0, &box, [] { throw std::runtime_error("Zeitgeber nicht ausführbar"); });
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(Logged("Ungültige Gleitkommaoperation"));
  EXPECT_TRUE(Logged("Größe nicht berechenbar"));
  EXPECT_TRUE(Logged("Zeitgeber nicht ausführbar"));
  EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Messages.front().Message;
}

// The test programs run on the program's application object, which lets a
// run go on past such an exception: a test that does not read the log itself
// still fails on it, as it did when the exception ended the run.
TEST(EventGuardInTests, AnExceptionOutOfAnEventHandlerFailsATestThatDoesNotLookForIt)
{
  EXPECT_NONFATAL_FAILURE(
      {
        TFailingBox box;
        box.FailResize = true;
        QResizeEvent resize(QSize(200, 100), QSize(120, 60));
        QApplication::sendEvent(&box, &resize);
      },
      "Größe nicht berechenbar");
}

}  // namespace
