/*
 * Runs small system programs through RunAndWait and checks the number that comes back: the
 * program's exit code, or -1 when nothing could be started or the wait was cancelled. The function
 * is called with a program and its argument list, or with one command line that is split at
 * blanks. The last test catches what ShellOpen passes to the desktop, so no viewer starts.
 */
#include "core/process.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <string>
#include <vector>

namespace {

TEST(ProcessTest, ReturnsTheExitCodeOfTheProgram) {
  EXPECT_EQ(RunAndWait("/bin/sh", {"-c", "exit 3"}, 5), 3);
  EXPECT_EQ(RunAndWait("true", 5), 0);
  EXPECT_EQ(RunAndWait("false", 5), 1);
}

TEST(ProcessTest, ReportsAProgramThatCannotStart) {
  EXPECT_EQ(RunAndWait("/no/such/program", {}, 5), -1);
  EXPECT_EQ(RunAndWait("no-such-program-dalvos --x", 5), -1);
  EXPECT_EQ(RunAndWait("", 5), -1);
  EXPECT_EQ(RunAndWait("   ", 5), -1);
}

TEST(ProcessTest, CommandLineNeverReachesAShell) {
  QTemporaryDir dir;
  const std::string marker = dir.path().toStdString() + "/made";
  // Through a shell this would run "touch"; here ";" is part of a program name
  // that does not exist.
  EXPECT_EQ(RunAndWait("true; touch " + marker, 5), -1);
  // The words after "true" reach it as plain arguments, which it ignores, hence 0; the missing
  // marker proves that nothing expanded "$(...)".
  EXPECT_EQ(RunAndWait("true $(touch " + marker + ")", 5), 0);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(marker)));
}

TEST(ProcessTest, SplitsCommandLineAtBlanksWithQuotes) {
  EXPECT_EQ(SplitCommandLine("prog a  \"b c\" d"), (std::vector<std::string>{"prog", "a", "b c", "d"}));
  EXPECT_EQ(SplitCommandLine("  "), std::vector<std::string>{});
  // Arguments with blanks arrive whole.
  QTemporaryDir dir;
  const std::string target = dir.path().toStdString() + "/with blank";
  EXPECT_EQ(RunAndWait("touch \"" + target + "\"", 5), 0);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(target)));
}

TEST(ProcessTest, CancelEndsTheWaitAndTheProgram) {
  int polls = 0;
  // The third poll returns true and ends the wait; the exact count below shows that polling stops
  // there.
  EXPECT_EQ(RunAndWait("sleep", {"600"}, 5, [&] { return ++polls >= 3; }), -1);
  EXPECT_EQ(polls, 3);
}

// QDesktopServices calls the handler by its slot name, so this class needs Q_OBJECT and the moc
// include at the end.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls.push_back(url); }
};

TEST(ProcessTest, ShellOpenHandsTheFileToTheDesktop) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  QTemporaryDir dir;
  const QString name = dir.path() + "/out put.rtf";
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(ShellOpen(name.toStdString()));
  EXPECT_FALSE(ShellOpen((dir.path() + "/missing.rtf").toStdString()));
  QDesktopServices::unsetUrlHandler("file");
  // One URL for two calls: the missing file was refused without reaching the handler.
  ASSERT_EQ(catcher.urls.size(), 1u);
  EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(name));
}

}  // namespace

#include "process_test.moc"
