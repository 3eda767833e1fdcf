// A window whose paint or resize handler fails (a value it cannot compute)
// keeps what it drew, the failure goes to the log, and the program runs on.
// The test programs run on the program's own application object.
#include "core/exceptions.h"
#include "core/log.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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
