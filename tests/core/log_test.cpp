/*
 * Checks which log calls reach the sink, and that the default sink leaves no trace. The fixture
 * swaps in a sink that collects texts and puts the former one back afterwards; the last test works
 * with the default sink instead. Sink and file tracing are process-wide, so each test has to
 * restore them.
 */
#include "core/log.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects what would reach the sink while a test runs.
class LogCapture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The sink gets only a view of the text, so a copy is stored.
    m_previous = SetLogSink([this](std::string_view t) { lines.emplace_back(t); });
  }
  void TearDown() override
  {
    // The collecting sink refers to this fixture and must be gone before the fixture is destroyed.
    SetLogSink(m_previous);
    SetLogFileOpTracing(false);
  }
  std::vector<std::string> lines;

private:
  TLogSink m_previous;
};

} // namespace

TEST_F(LogCapture, QuietLevelAndSuppressFlagKeepTextsAway)
{
  LogMsg(1, "level one");
  LogMsgIf(1, false, "level one");
  // True suppresses the text even at level 2, which otherwise passes.
  LogMsgIf(2, true, "suppressed");
  EXPECT_TRUE(lines.empty());
  LogMsg(2, "^^^^^ Start ^^^^^");
  LogMsgIf(3, false, "vvvvv Stop vvvvv");
  EXPECT_EQ(lines, (std::vector<std::string>{"^^^^^ Start ^^^^^", "vvvvv Stop vvvvv"}));
}

TEST_F(LogCapture, FileOperationsAreTracedOnlyWhileTracingIsOn)
{
  LogFileOp(2, {7, "/tmp/a.dat"}, 1, 3);
  EXPECT_TRUE(lines.empty());

  SetLogFileOpTracing(true);
  EXPECT_TRUE(LogFileOpTracing());
  LogFileOp(2, {7, "/tmp/a.dat"}, 1, 3);
  LogFileOp(2, {7, "/tmp/a.dat"}, 2, 4);
  LogFileOp(2, {7, "/tmp/a.dat"}, 3, 5);
  // Operation 0 has no name and yields no line; the next call is dropped for its level 1, although
  // tracing is on.
  LogFileOp(2, {7, "/tmp/a.dat"}, 0, 6);
  LogFileOp(1, {7, "/tmp/a.dat"}, 1, 7);
  EXPECT_EQ(lines, (std::vector<std::string>{"reset   3 7 /tmp/a.dat", "rewrite 4 7 /tmp/a.dat",
                                             "close   5 7 /tmp/a.dat"}));
}

TEST_F(LogCapture, TraceCallsWriteNothing)
{
  // The first argument comes back unchanged.
  EXPECT_EQ(TraceEnter(4, 1, "TMainForm.FormCreate"), 4);
  TraceFormEvent(2, this, 3, nullptr);
  LogNote(2, 1, "Zeichen fehlt");
  ConstsShutdownHook();
  EXPECT_TRUE(lines.empty());
}

// The program writes no log: with the default sink nothing reaches the
// console, the home folder or the working folder, at any level.
TEST(Log, DefaultSinkWritesNothingAnywhere)
{
  TempHome home;
  const auto entries = [](const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  };
  const QStringList workBefore = entries(QDir::currentPath());

  // A sink installed for a while goes again, and the default one is back.
  std::vector<std::string> seen;
  TLogSink original = SetLogSink([&](std::string_view t) { seen.emplace_back(t); });
  LogMsg(2, "gesehen");
  SetLogSink(original);

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Without tracing the file operations would stop before the sink and prove nothing.
  SetLogFileOpTracing(true);
  // The counter is an int because a uint8_t would wrap to 0 after 255 and never end the loop.
  for (int level = 0; level < 256; ++level) {
    const auto l = static_cast<uint8_t>(level);
    LogMsg(l, "x");
    LogMsgIf(l, false, "x");
    LogFileOp(l, {3, "/tmp/a.dat"}, 2, 1);
    LogNote(l, 0, "x");
  }
  SetLogFileOpTracing(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(seen, std::vector<std::string>{"gesehen"});
  EXPECT_TRUE(entries(QString::fromStdString(home.Path())).isEmpty());
  // The working folder may hold files already, so it is compared with its earlier listing, whereas
  // the temporary home must be empty.
  EXPECT_EQ(entries(QDir::currentPath()), workBefore);
}
