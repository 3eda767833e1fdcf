#pragma once
// A test fixture with a private temporary folder and byte-exact file helpers.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

class TTempFolderTest : public ::testing::Test {
protected:
  QTemporaryDir tmp_;
  std::string P(const std::string& name) const { return tmp_.path().toStdString() + "/" + name; }

  void Write(const std::string& path, const std::string& bytes) const
  {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  // The file's bytes, or "<missing>" when it cannot be read.
  std::string Read(const std::string& path) const
  {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }
};
