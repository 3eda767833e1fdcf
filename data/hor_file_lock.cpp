#include "data/hor_file_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include <map>

class THorFileLock {
public:
  explicit THorFileLock(const QString& key) : Key(key), Lock(key + QStringLiteral(".lock"))
  {
    // A program may keep a file open for days: a lock is stale only when
    // its program no longer runs, never because it is old.
    Lock.setStaleLockTime(0);
  }
  ~THorFileLock();
  THorFileLock(const THorFileLock&) = delete;
  THorFileLock& operator=(const THorFileLock&) = delete;

  const QString Key;
  QLockFile Lock;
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

}  // namespace

THorFileLock::~THorFileLock()
{
  Lock.unlock();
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
  auto lock = std::make_shared<THorFileLock>(key);
  if (lock->Lock.tryLock(0)) {
    held[key] = THeld{lock, self};
    result = TLockResult::Taken;
    return lock;
  }
  if (lock->Lock.error() != QLockFile::LockFailedError) {
    result = TLockResult::NotPossible;
    return nullptr;
  }
  result = TLockResult::HeldByOther;
  qint64 pid = 0;
  QString host;
  QString application;
  if (lock->Lock.getLockInfo(&pid, &host, &application)) {
    owner.Pid = pid;
    owner.Host = host.toStdString();
  }
  return nullptr;
}
