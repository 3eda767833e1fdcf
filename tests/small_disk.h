#pragma once
// A disk that is really full: a small file system of its own (tmpfs),
// filled to the last byte before a write. Mounting needs the right to; where
// the machine does not give it, Mounted() is false and the test skips.
#include <QDir>
#include <QFile>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

class TSmallDisk {
public:
  // Mounted in a new folder "klein" below the given folder.
  explicit TSmallDisk(const std::string& below) : Path_(below + "/klein")
  {
    if (!QDir().mkpath(QString::fromStdString(Path_)))
      Why_ = "no folder " + Path_;
    else if (::mount("tmpfs", Path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
      Why_ = std::strerror(errno);
    else
      Mounted_ = true;
  }
  ~TSmallDisk()
  {
    if (Mounted_) ::umount2(Path_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Mounted() const { return Mounted_; }
  // Why it is not mounted.
  const std::string& Why() const { return Why_; }
  const std::string& Path() const { return Path_; }
  std::string File(const std::string& name) const { return Path_ + "/" + name; }

  // Takes every byte the file system has left; false when the filler could
  // not even be made.
  bool Fill() const
  {
    QFile filler(QString::fromStdString(File(kFiller)));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<qint64>(block.size())) == static_cast<qint64>(block.size())) {
    }
    while (filler.write("f", 1) == 1) {
    }
    return true;
  }
  // Gives the room back, but for the files of the test.
  void Unfill() const { QFile::remove(QString::fromStdString(File(kFiller))); }

private:
  static constexpr const char* kFiller = "fuellung";
  std::string Path_;
  std::string Why_;
  bool Mounted_ = false;
};
