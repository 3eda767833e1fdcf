#include "app/program.h"

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

// True once the process catches SIGTERM: from then on a terminate request is
// handled by the program instead of killing it (read from /proc, Linux only).
bool CatchesTerminate(qint64 pid)
{
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return false;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) {
      const qulonglong mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
      return (mask >> (15 - 1)) & 1u;
    }
  }
  return false;
}

}  // namespace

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
  // Loading the libraries may take a while on a busy machine; the program
  // catches the signal from the first line of main on.
  QElapsedTimer t;
  t.start();
  while (!CatchesTerminate(p.processId()) && p.state() == QProcess::Running && t.elapsed() < 30000)
    QThread::msleep(20);
  ASSERT_TRUE(CatchesTerminate(p.processId()));
  // Still running after a while: the window came up and the loop runs.
  EXPECT_FALSE(p.waitForFinished(1500));
  ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
