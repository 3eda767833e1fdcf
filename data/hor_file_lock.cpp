#include "data/hor_file_lock.h"

#include "core/file_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

// A lock is the system's lock on the open lock file: it goes with the
// program that holds it, however the program ends. The file's lines name
// the holder for the message of another program (process number, program
// and computer, as Qt's lock files do).
class THorFileLock {
public:
  THorFileLock(const QString& key, QByteArray path, int fd)
      : Key(key), Path(std::move(path)), Fd(fd), Pid(::getpid())
  {
  }
  ~THorFileLock();
  THorFileLock(const THorFileLock&) = delete;
  THorFileLock& operator=(const THorFileLock&) = delete;

  const QString Key;
  const QByteArray Path;
  const int Fd;
  const pid_t Pid;
};

namespace {

// The locks this program holds. A process started as a copy of this one
// (fork) is another program: it inherits the table, but not the locks.
struct THeld {
  std::weak_ptr<THorFileLock> Lock;
  qint64 Pid = 0;
};

std::map<QString, THeld>& HeldLocks()
{
  // Never destroyed: a file object may let go of its lock at the very end.
  static auto* held = new std::map<QString, THeld>;
  return *held;
}

// One file reached by several names (a link, a relative name) has one lock:
// the lock goes beside the file itself.
QString KeyOf(const std::string& fileName)
{
  const QFileInfo info(QString::fromStdString(fileName));
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Who the lock file names. A file that cannot be read names nobody.
void ReadOwner(int fd, TLockOwner& owner)
{
  char text[1024];
  const ssize_t n = ::pread(fd, text, sizeof text, 0);
  if (n <= 0) return;
  const QList<QByteArray> lines = QByteArray(text, static_cast<qsizetype>(n)).split('\n');
  bool number = false;
  const qint64 pid = lines.value(0).trimmed().toLongLong(&number);
  if (number && pid > 0) owner.Pid = pid;
  // Only a whole line names a computer: a line cut short by a crash is no name.
  if (lines.size() > 3) owner.Host = QString::fromUtf8(lines[2].trimmed()).toStdString();
  owner.OtherComputer = !owner.Host.empty() && QString::fromStdString(owner.Host) != QSysInfo::machineHostName();
}

void WriteOwner(int fd)
{
  const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                          QCoreApplication::applicationName().toUtf8() + '\n' +
                          QSysInfo::machineHostName().toUtf8() + '\n';
  // A lock file without its lines still locks: the lines only name the holder.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.constData(), static_cast<size_t>(text.size()), 0);
}

std::string Reason(const QString& lockName, const std::string& why)
{
  return QFileInfo(lockName).fileName().toStdString() + ": " + why;
}

}  // namespace

THorFileLock::~THorFileLock()
{
  // Only the program that took the lock gives it up; a copy of it (fork)
  // shares the open file, but not the lock. The name goes while the lock
  // still holds, and only when it is still this lock's file.
  if (::getpid() == Pid) {
    struct stat mine {};
    struct stat named {};
    if (::fstat(Fd, &mine) == 0 && ::lstat(Path.constData(), &named) == 0 && SameFile(mine, named))
      ::unlink(Path.constData());
  }
  ::close(Fd);
  auto& held = HeldLocks();
  const auto it = held.find(Key);
  if (it != held.end() && it->second.Lock.expired()) held.erase(it);
}

std::shared_ptr<THorFileLock> LockHorFile(const std::string& fileName, TLockResult& result, TLockOwner& owner)
{
  owner = TLockOwner{};
  const QString key = KeyOf(fileName);
  auto& held = HeldLocks();
  const qint64 self = QCoreApplication::applicationPid();
  if (const auto it = held.find(key); it != held.end() && it->second.Pid == self) {
    if (std::shared_ptr<THorFileLock> shared = it->second.Lock.lock()) {
      result = TLockResult::Taken;
      return shared;
    }
  }
  const QString lockName = key + QStringLiteral(".lock");
  const QByteArray path = QFile::encodeName(lockName);
  owner.LockFile = lockName.toStdString();
  result = TLockResult::NotPossible;
  // A few rounds at most: a round starts again only when the lock file went
  // or was made anew while this program took hold of it.
  for (int round = 0; round < 16; ++round) {
    // Never through a link: the lock file is emptied and written.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int code = errno;
      // A lock file that this program may not write may still be held by
      // the program that made it.
      const int reader = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (reader >= 0) {
        struct stat st {};
        const bool held = ::fstat(reader, &st) == 0 && S_ISREG(st.st_mode) &&
                          ::flock(reader, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (held) ReadOwner(reader, owner);
        ::close(reader);
        if (held) {
          result = TLockResult::HeldByOther;
          return nullptr;
        }
      }
      owner.Reason = Reason(lockName, code == ELOOP ? "Die Sperrdatei ist eine Verknüpfung" : ErrnoText(code));
      return nullptr;
    }
    struct stat mine {};
    if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
      ::close(fd);
      owner.Reason = Reason(lockName, NotAPlainFileReason(path.toStdString()));
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      if (code == EWOULDBLOCK) {
        ReadOwner(fd, owner);
        ::close(fd);
        result = TLockResult::HeldByOther;
        return nullptr;
      }
      ::close(fd);
      owner.Reason = Reason(lockName, "Das Dateisystem kennt keine Sperren");
      return nullptr;
    }
    // The lock's former holder may have removed its file between this
    // program's open and its lock, and a third program made a new one.
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || !SameFile(mine, named)) {
      ::close(fd);
      continue;
    }
    TLockOwner before;
    ReadOwner(fd, before);
    if (before.OtherComputer) {
      ::close(fd);
      owner.Pid = before.Pid;
      owner.Host = before.Host;
      owner.OtherComputer = true;
      result = TLockResult::HeldByOther;
      return nullptr;
    }
    WriteOwner(fd);
    auto lock = std::make_shared<THorFileLock>(key, path, fd);
    held[key] = THeld{lock, self};
    result = TLockResult::Taken;
    return lock;
  }
  owner.Reason = Reason(lockName, "Die Sperrdatei wird fortwährend neu angelegt");
  return nullptr;
}
