#pragma once
// The desktop as a test sets it up: a program for RTF documents or none, in
// folders of the test's own, the machine's own associations out of sight,
// for as long as the object lives.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

class TRtfDesktop {
public:
  explicit TRtfDesktop(bool withProgram)
  {
    for (const char* name : kNames) Saved_.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    const QString root = Dir_.path();
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_DIRS", (root + "/system").toUtf8());
    qputenv("XDG_CONFIG_DIRS", (root + "/system").toUtf8());
    if (!withProgram) return;
    QDir().mkpath(root + "/data/applications");
    QFile entry(root + "/data/applications/dalvos-test-rtf.desktop");
    EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=RTF\nExec=true %f\nMimeType=text/rtf;application/rtf;\n");
  }
  ~TRtfDesktop()
  {
    for (size_t i = 0; i < Saved_.size(); ++i)
      if (Saved_[i]) qputenv(kNames[i], *Saved_[i]);
      else qunsetenv(kNames[i]);
  }

private:
  static constexpr const char* kNames[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
  QTemporaryDir Dir_;
  std::vector<std::optional<QByteArray>> Saved_;
};

