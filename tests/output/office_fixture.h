#pragma once
// LibreOffice in the tests: one headless conversion per call, with a profile
// folder of its own, bounded in time and serialised across test processes by
// a lock file (two instances starting at once on a loaded machine are slow
// and can fail). A missing soffice fails the test.

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

// Converts the file into outDir with the filter ("pdf", "png",
// "txt:Text (encoded):UTF8"); answers the converted file's path, empty when
// nothing came out.
inline QString ConvertWithOffice(const QString& input, const QString& filter, const QString& outDir)
{
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  EXPECT_FALSE(soffice.isEmpty()) << "soffice is not installed (libreoffice-writer-nogui, libreoffice-draw-nogui)";
  if (soffice.isEmpty()) return {};
  QLockFile lock(QDir::tempPath() + QStringLiteral("/dalvos-office-tests.lock"));
  lock.setStaleLockTime(0);
  lock.lock();
  QDir().mkpath(outDir);
  const QString profile = outDir + QStringLiteral("/lo-profile");
  QProcess p;
  p.setWorkingDirectory(outDir);
  p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                    QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                    outDir, input});
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished(5000);
    ADD_FAILURE() << "soffice did not finish";
    return {};
  }
  const QString ext = filter.section(QLatin1Char(':'), 0, 0);
  const QString out = outDir + QLatin1Char('/') + QFileInfo(input).completeBaseName() + QLatin1Char('.') + ext;
  if (!QFileInfo::exists(out)) {
    ADD_FAILURE() << "no " << ext.toStdString() << " from soffice: " << p.readAllStandardError().toStdString();
    return {};
  }
  return out;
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
