#include "app/program.h"

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

TEST(ProgramStart, MainWindowIsTitledDalvos)
{
  QMainWindow* w = CreateStartWindow();
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("DALVOS"));
  EXPECT_TRUE(w->isVisible());
  w->close();  // deletes itself
}

TEST(ProgramStart, ProgramComesUpAndQuitsCleanlyOnTerminate)
{
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(DALVOS_BINARY), {});
  ASSERT_TRUE(p.waitForStarted(20000));
  // Still running after a while: the window came up and the loop runs. A
  // terminate sent earlier is not lost either: the handler is installed first.
  EXPECT_FALSE(p.waitForFinished(1500));
  ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
