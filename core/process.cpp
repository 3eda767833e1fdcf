#include "core/process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace {

constexpr int kPollMs = 50;

}  // namespace

namespace {

int RunIn(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
          const CancelCheck& cancel) {
  if (program.empty()) return -1;
  QStringList qargs;
  for (const auto& a : args) qargs << QString::fromStdString(a);
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  if (!folder.empty()) process.setWorkingDirectory(QString::fromStdString(folder));
  process.start(QString::fromStdString(program), qargs);
  if (!process.waitForStarted(-1)) return -1;
  // Waits without a time limit, as long as nobody cancels.
  while (!process.waitForFinished(kPollMs)) {
    if (process.state() == QProcess::NotRunning) break;
    if (cancel && cancel()) {
      process.kill();
      process.waitForFinished(-1);
      return -1;
    }
  }
  if (process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

}  // namespace

int RunAndWait(const std::string& program, const std::vector<std::string>& args, int /*show*/,
               const CancelCheck& cancel) {
  return RunIn({}, program, args, cancel);
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> out;
  for (const QString& part : QProcess::splitCommand(QString::fromStdString(commandLine))) {
    out.push_back(part.toStdString());
  }
  return out;
}

int RunAndWait(const std::string& commandLine, int show, const CancelCheck& cancel) {
  std::vector<std::string> parts = SplitCommandLine(commandLine);
  if (parts.empty()) return -1;
  const std::string program = parts.front();
  parts.erase(parts.begin());
  return RunAndWait(program, parts, show, cancel);
}

int RunAndWaitIn(const std::string& folder, const std::string& commandLine, int /*show*/,
                 const CancelCheck& cancel) {
  std::vector<std::string> parts = SplitCommandLine(commandLine);
  if (parts.empty()) return -1;
  const std::string program = parts.front();
  parts.erase(parts.begin());
  return RunIn(folder, program, parts, cancel);
}

bool ShellOpen(const std::string& fileName) {
  const QString name = QString::fromStdString(fileName);
  const QFileInfo info(name);
  if (!info.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool DesktopHasApplication(const std::string& fileName) {
#ifdef Q_OS_WIN
  (void)fileName;
  return true;
#else
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (tool.isEmpty()) return true;
  const auto query = [&tool](const QStringList& args) {
    QProcess p;
    p.start(tool, QStringList{QStringLiteral("query")} + args);
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished(1000);
      return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  };
  const QString type =
      query({QStringLiteral("filetype"), QFileInfo(QString::fromStdString(fileName)).absoluteFilePath()});
  return !type.isEmpty() && !query({QStringLiteral("default"), type}).isEmpty();
#endif
}
