/*
 * Runs other programs to their end and hands documents to the desktop. The run functions all end
 * in RunIn; the forms that take a command line split it first, start its first part and pass the
 * rest as arguments. OpenDocumentOrTell asks DesktopHasApplication before it calls ShellOpen and
 * shows a message when either says no. No state is kept between calls, and the calling thread
 * blocks until the program or query is done.
 */
#include "core/process.h"

#include "core/dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace {

// The cancel check is asked once per slice of this length, so a cancel takes effect after about 50
// ms at the latest.
constexpr int kPollMs = 50;

#ifndef Q_OS_WIN
// One answer of the desktop's "xdg-mime query"; empty when it gives none.
std::string XdgMimeQuery(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, QStringList{QStringLiteral("query")} + args);
  // A tool that hangs for 10 seconds is killed and counts as having given no answer.
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(1000);
    return {};
  }
  return p.exitCode() == 0 ? QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().toStdString() : std::string();
}
#endif

}  // namespace

namespace {

int RunIn(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
          const CancelCheck& cancel) {
  if (program.empty()) return -1;
  QStringList qargs;
  for (const auto& a : args) qargs << QString::fromStdString(a);
  QProcess process;
  // The program shares our own output and input, so nothing it writes piles up in memory here.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  if (!folder.empty()) process.setWorkingDirectory(QString::fromStdString(folder));
  process.start(QString::fromStdString(program), qargs);
  if (!process.waitForStarted(-1)) return -1;
  // Waits without a time limit, as long as nobody cancels.
  while (!process.waitForFinished(kPollMs)) {
    // waitForFinished also returns false for a process that has already ended; without this test
    // the loop would never stop.
    if (process.state() == QProcess::NotRunning) break;
    if (cancel && cancel()) {
      process.kill();
      // kill only asks for the end; this waits until the process is really gone.
      process.waitForFinished(-1);
      return -1;
    }
  }
  // After a crash the exit code has no meaning.
  if (process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

}  // namespace

int RunAndWait(const std::string& program, const std::vector<std::string>& args, int /*show*/,
               const CancelCheck& cancel) {
  return RunIn({}, program, args, cancel);
}

// For example, edit "my file.txt" -r gives three parts: edit, my file.txt and -r.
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
  // A file URL knows no current folder, so a relative name is made absolute first.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

std::string DesktopApplicationForType(const std::string& mimeType) {
#ifdef Q_OS_WIN
  (void)mimeType;
  return {};
#else
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  return tool.isEmpty() ? std::string() : XdgMimeQuery(tool, {QStringLiteral("default"), QString::fromStdString(mimeType)});
#endif
}

bool DesktopHasApplication(const std::string& fileName) {
#ifdef Q_OS_WIN
  (void)fileName;
  return true;
#else
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (tool.isEmpty()) return true;
  const std::string type =
      XdgMimeQuery(tool, {QStringLiteral("filetype"), QFileInfo(QString::fromStdString(fileName)).absoluteFilePath()});
  // The tool ran but named no type, which counts as a no, unlike the missing tool above.
  if (type.empty()) return false;
  // Desktops file RTF programs under either name of the type.
  std::vector<std::string> types = {type};
  if (type == "text/rtf") types.push_back("application/rtf");
  else if (type == "application/rtf") types.push_back("text/rtf");
  for (const std::string& t : types)
    if (!DesktopApplicationForType(t).empty()) return true;
  return false;
#endif
}

bool OpenDocumentOrTell(const std::string& fileName) {
  if (DesktopHasApplication(fileName) && ShellOpen(fileName)) return true;
  // A name ending in .rtf gives "RTF-Dateien"; one without a suffix gives "diese Dateien".
  std::string kind = QFileInfo(QString::fromStdString(fileName)).suffix().toUpper().toStdString();
  kind = kind.empty() ? "diese Dateien" : kind + "-Dateien";
  ShowMessageForm("", "Das Dokument konnte nicht geöffnet werden: für " + kind + " ist kein Programm eingerichtet.\r\n"
                  "Es wurde geschrieben in\r\n" + fileName,
                  mtInformation, false, 0, "", 0, mbOK);
  return false;
}
