#pragma once
// LibreOffice in the tests: one headless conversion per call, bounded in time
// and serialised across test processes by a lock file (two instances starting
// at once on a loaded machine are slow and can fail). A missing soffice fails
// the test. Under CTest the conversions go to the one LibreOffice the run
// keeps open (office_server.sh, ended by the run's last step); a test run on
// its own starts LibreOffice with a profile of its own.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <signal.h>

// The profile of the LibreOffice this run keeps open, started here when it
// does not run yet; empty outside such a run (CTest names its folder in
// DALVOS_OFFICE_DIR). Called under the conversion lock.
inline QString SharedOfficeProfile()
{
  const QString dir = qEnvironmentVariable("DALVOS_OFFICE_DIR");
  if (dir.isEmpty()) return {};
  const QString server = QString::fromLocal8Bit(DALVOS_TEST_SOURCE_DIR) + QStringLiteral("/output/office_server.sh");
  QFile pid(dir + QStringLiteral("/pid"));
  const int group = pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toInt() : 0;
  if (group <= 0 || ::kill(-group, 0) != 0) {
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedChannels);
    start.start(QStringLiteral("sh"), {server, QStringLiteral("start"), dir});
    if (!start.waitForFinished(600000)) start.kill();
    start.waitForFinished(5000);
  }
  return dir + QStringLiteral("/profile");
}

// Converts the files into outDir with the filter ("pdf", "png",
// "txt:Text (encoded):UTF8") in one run of LibreOffice; answers the converted
// files' paths in the order of the inputs, each empty when nothing came out.
inline QStringList ConvertAllWithOffice(const QStringList& inputs, const QString& filter, const QString& outDir)
{
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  EXPECT_FALSE(soffice.isEmpty()) << "soffice is not installed (libreoffice-writer-nogui, libreoffice-draw-nogui)";
  if (soffice.isEmpty() || inputs.isEmpty()) return QStringList(inputs.size(), QString());
  QLockFile lock(QDir::tempPath() + QStringLiteral("/dalvos-office-tests.lock"));
  lock.setStaleLockTime(0);
  lock.lock();
  QDir().mkpath(outDir);
  const QString shared = SharedOfficeProfile();
  const QString profile = shared.isEmpty() ? outDir + QStringLiteral("/lo-profile") : shared;
  QProcess p;
  p.setWorkingDirectory(outDir);
  p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                               QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
                               QStringLiteral("--outdir"), outDir} +
                       inputs);
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished(5000);
    ADD_FAILURE() << "soffice did not finish";
    return QStringList(inputs.size(), QString());
  }
  const QString ext = filter.section(QLatin1Char(':'), 0, 0);
  QStringList outputs;
  for (const QString& input : inputs) {
    const QString out = outDir + QLatin1Char('/') + QFileInfo(input).completeBaseName() + QLatin1Char('.') + ext;
    if (!QFileInfo::exists(out)) {
      ADD_FAILURE() << "no " << ext.toStdString() << " of " << input.toStdString()
                    << " from soffice: " << p.readAllStandardError().toStdString();
      outputs << QString();
    } else {
      outputs << out;
    }
  }
  return outputs;
}

// Converts the file into outDir with the filter; answers the converted
// file's path, empty when nothing came out.
inline QString ConvertWithOffice(const QString& input, const QString& filter, const QString& outDir)
{
  return ConvertAllWithOffice({input}, filter, outDir).value(0);
}

// Braces of an RTF text balance (escaped ones not counted) and never close
// more than they opened.
inline bool RtfBracesBalanced(std::string_view rtf)
{
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return false;
  }
  return depth == 0;
}
