#pragma once
// A fresh, empty home folder for one test: HOME and the XDG folders point into
// it while the object lives, so nothing a test writes reaches another test.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <fstream>
#include <iterator>
#include <string>

class TempHome {
public:
  TempHome()
      : Dir_(QDir(qEnvironmentVariable("HOME", QDir::tempPath())).filePath("home-XXXXXX"))
  {
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) Saved_[n_++] = qgetenv(v);
    qputenv("HOME", Dir_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (Dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (Dir_.path() + "/data").toUtf8());
  }
  ~TempHome()
  {
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    for (int i = 0; i < 3; ++i) qputenv(names[i], Saved_[i]);
  }
  std::string Path() const { return Dir_.path().toStdString(); }
  std::string File(const std::string& name) const { return Path() + "/" + name; }

private:
  QTemporaryDir Dir_;
  QByteArray Saved_[3];
  int n_ = 0;
};

inline std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
