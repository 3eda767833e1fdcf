#include "core/file_services.h"

#include "core/exceptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariant>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string S(const QString& s) { return s.toStdString(); }

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string AsciiUpper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Folder part and name part of a path ("" folder for a bare name).
void SplitPath(std::string_view path, std::string& dir, std::string& name) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    dir.clear();
    name = std::string(path);
  } else {
    dir = std::string(path.substr(0, slash == 0 ? 1 : slash));
    name = std::string(path.substr(slash + 1));
  }
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.toLocal8Bit().constData(), &sa) != 0) return false;
  if (::stat(b.toLocal8Bit().constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool SameFileSystem(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.toLocal8Bit().constData(), &sa) != 0) return false;
  if (::stat(b.toLocal8Bit().constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev;
}

[[noreturn]] void ThrowIo(const std::string& message, int code = 0) { throw EInOutError(message, code); }

}  // namespace

// --- Paths -----------------------------------------------------------------

std::string PathFromStored(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  if (out.size() >= 2 && IsAsciiLetter(out[0]) && out[1] == ':') out.erase(0, 2);
  return out;
}

std::string AdjustPathBackslash(std::string_view path, int mode) {
  std::string out = PathFromStored(path);
  if (out.empty()) return out;
  switch (mode) {
    case 0:
      if (out.back() != '/') out.push_back('/');
      break;
    case 1:
      if (out.back() == '/') out.pop_back();
      break;
    case 2:
      if (out.back() == '/' && out.size() > 1) out.pop_back();
      break;
    default:
      break;
  }
  return out;
}

bool DirExists(std::string_view path) {
  const std::string p = AdjustPathBackslash(path, 2);
  if (p.empty()) return false;
  return QFileInfo(Q(p)).isDir();
}

std::string FindFileNoCase(std::string_view dir, std::string_view name) {
  if (name.empty()) return {};
  const QString qdir = dir.empty() ? QStringLiteral(".") : Q(dir);
  const QString qname = Q(name);
  if (QFileInfo::exists(QDir(qdir).filePath(qname))) return JoinPath(dir, name);
  const QStringList entries =
      QDir(qdir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& e : entries) {
    if (e.compare(qname, Qt::CaseInsensitive) == 0) return JoinPath(dir, S(e));
  }
  return {};
}

std::string PathNoCase(std::string_view dir, std::string_view name) {
  std::string found = FindFileNoCase(dir, name);
  return found.empty() ? JoinPath(dir, name) : found;
}

std::string ShortName83(std::string_view name, int n) {
  auto strip = [](std::string_view s) {
    std::string out;
    for (char c : s) {
      if (c != ' ' && c != '.') out.push_back(c);
    }
    return out;
  };
  std::string base;
  std::string ext;
  bool hasExt = false;
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    hasExt = true;
    ext = strip(name.substr(dot + 1)).substr(0, 3);
    base = strip(name.substr(0, dot));
  } else {
    base = strip(name);
  }
  if (n <= 0) {
    base = base.substr(0, 8);
  } else if (n <= 9) {
    base = base.substr(0, 6) + "~" + std::to_string(n);
  } else {
    base = base.substr(0, 5) + "~" + std::to_string(n);
  }
  return hasExt ? base + "." + ext : base;
}

std::string LongPathToShort83(std::string_view path) {
  const std::string p = PathFromStored(path);
  std::string done;
  std::size_t pos = 0;
  if (!p.empty() && p[0] == '/') {
    done = "/";
    pos = 1;
  }
  while (pos < p.size()) {
    auto slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    const std::string part = p.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    const std::string prefix = done.empty() ? std::string() : done;
    std::string candidate = prefix + part;
    if (!QFileInfo::exists(Q(candidate))) {
      if (ShortName83(part, 0) == part) return std::string(path);
      bool found = false;
      for (int i = 1; i <= 99 && !found; ++i) {
        const std::string variant = prefix + ShortName83(part, i);
        if (QFileInfo::exists(Q(variant))) {
          candidate = variant;
          found = true;
        }
      }
      if (!found) return std::string(path);
    }
    done = candidate;
    if (slash < p.size()) done.push_back('/');
  }
  return done;
}

// --- File names --------------------------------------------------------------

std::string BackupName(std::string_view backupDir, std::string_view fileName) {
  const std::string file = PathFromStored(fileName);
  std::string dir;
  std::string name;
  SplitPath(file, dir, name);
  std::string base = name;
  std::string oldExt;
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) {
    base = name.substr(0, dot);
    oldExt = name.substr(dot + 1);
  }
  const std::string newName = base + ".~" + oldExt.substr(0, 2);

  // The save renames the file to its backup name, which only works within
  // one file system; elsewhere the backup stays beside the file.
  const std::string bdir = AdjustPathBackslash(backupDir, 2);
  const QString fileFolder = dir.empty() ? QStringLiteral(".") : Q(dir);
  std::string result;
  if (!bdir.empty() && QFileInfo(Q(bdir)).isDir() && SameFileSystem(Q(bdir), fileFolder)) {
    result = JoinPath(bdir, newName);
  } else {
    result = dir.empty() ? newName : JoinPath(dir, newName);
  }
  if (result == file) result = (dir.empty() ? base : JoinPath(dir, base)) + ".BAK";
  return result;
}

namespace {

// Six letters or digits for a name of its own.
std::string RandomTag() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag;
  for (int i = 0; i < 6; ++i) tag.push_back(kChars[QRandomGenerator::global()->bounded(62)]);
  return tag;
}

// The name without its extension, and the extension with its dot.
void SplitExtension(const std::string& name, std::string& base, std::string& ext) {
  const auto dot = name.rfind('.');
  base = dot == std::string::npos ? name : name.substr(0, dot);
  ext = dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

bool IsSameFile(std::string_view a, std::string_view b) { return SameFile(Q(a), Q(b)); }

namespace {

// The access rights of a file that takes target's place: the target's own,
// or those of a file the user creates, not the owner-only ones of a
// scratch file.
void GiveRightsOf(const std::string& target, int fd) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    (void)::fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
  }
}

// Creates a scratch file of the program's own beside target (see
// TempFileBeside) and opens it for writing; -1 with *error when none can be
// made.
int CreateScratchBeside(const std::string& target, bool keepExtension, std::string& made, std::string* error) {
  std::string dir;
  std::string name;
  SplitPath(target, dir, name);
  std::string base = name;
  std::string ext;
  if (keepExtension) SplitExtension(name, base, ext);
  int code = EEXIST;
  for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
    const std::string hidden = "." + base + ".~" + RandomTag() + ext;
    const std::string candidate = dir.empty() ? hidden : JoinPath(dir, hidden);
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      GiveRightsOf(target, fd);
      made = candidate;
      return fd;
    }
    code = errno;
  }
  if (error) *error = ErrnoText(code);
  return -1;
}

}  // namespace

std::string TempFileBeside(std::string_view target, bool keepExtension, std::string* error) {
  std::string made;
  const int fd = CreateScratchBeside(PathFromStored(target), keepExtension, made, error);
  if (fd < 0) return {};
  ::close(fd);
  return made;
}

namespace {

// ".~" and six letters or digits: the tag TempFileBeside puts in a name.
bool IsScratchTag(std::string_view s) {
  if (s.size() != 8 || s[0] != '.' || s[1] != '~') return false;
  return std::all_of(s.begin() + 2, s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// entry is "." + stem + tag + tail.
bool IsScratchName(std::string_view entry, std::string_view stem, std::string_view tail) {
  if (entry.size() != 1 + stem.size() + 8 + tail.size() || entry[0] != '.') return false;
  entry.remove_prefix(1);
  if (entry.substr(0, stem.size()) != stem) return false;
  entry.remove_prefix(stem.size());
  return IsScratchTag(entry.substr(0, 8)) && entry.substr(8) == tail;
}

}  // namespace

std::vector<std::string> LeftoverTempsOf(std::string_view target) {
  const std::string t = PathFromStored(target);
  std::string dir;
  std::string name;
  SplitPath(t, dir, name);
  std::string base;
  std::string ext;
  SplitExtension(name, base, ext);
  std::vector<std::string> found;
  // Opened on every file's opening: one pass over the folder's names, and a
  // look at a file's kind only for the few names that match.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return found;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry(e->d_name);
    if (entry.empty() || entry[0] != '.') continue;
    if (!IsScratchName(entry, name, {}) && (ext.empty() || !IsScratchName(entry, base, ext))) continue;
    std::string path = dir.empty() ? std::string(entry) : JoinPath(dir, std::string(entry));
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_DIR) continue;
    if (type == DT_LNK) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    }
    found.push_back(std::move(path));
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

int RemoveStaleTempsOf(std::string_view target) {
  int removed = 0;
  for (const std::string& name : LeftoverTempsOf(target)) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat now {};
    // A save that still runs holds its file locked; the lock of a program
    // that ended is gone with it.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(name.c_str(), &now) == 0 && now.st_ino == held.st_ino && now.st_dev == held.st_dev &&
        ::unlink(name.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

bool MakeBackupCopy(const std::string& file, const std::string& backup, std::string* why) {
  // A link under a name of its own, then one rename over the older backup:
  // the file keeps its name all along, and the backup is always whole.
  std::string link;
  int code = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = backup + "." + RandomTag();
    if (::link(file.c_str(), candidate.c_str()) == 0) {
      link = candidate;
      break;
    }
    code = errno;
    if (code != EEXIST) break;
  }
  if (link.empty()) {
    if (code == EACCES || code == EROFS || code == ENOSPC || code == EDQUOT || code == ENOENT) {
      if (why) *why = ErrnoText(code);
      return false;
    }
    // A file system without links, or the backup on another one: a copy.
    try {
      CopyFileChecked(file, backup);
      return true;
    } catch (const EInOutError& e) {
      if (why) *why = e.what();
      return false;
    }
  }
  if (::rename(link.c_str(), backup.c_str()) != 0) {
    code = errno;
    ::unlink(link.c_str());
    if (why) *why = ErrnoText(code);
    return false;
  }
  // A backup that already was this very file (a save stopped before its
  // last step) leaves the link in place: rename does nothing then.
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0) ::unlink(link.c_str());
  return true;
}

std::string FindFreeNumberedFile(std::string_view mask) {
  // The mask holds a folder from the settings: only its first "%d" is filled
  // in, any other "%" is a plain character (never a format for printf).
  const std::string m(mask);
  const auto slot = m.find("%d");
  if (slot == std::string::npos) return {};
  for (int i = 1; i <= 99; ++i) {
    const std::string name = m.substr(0, slot) + std::to_string(i) + m.substr(slot + 2);
    const QFileInfo info(Q(name));
    if (!info.exists() && !info.isSymLink()) return name;
    if (info.isFile() && info.size() == 0 && QFile::remove(Q(name))) return name;
  }
  return {};
}

// --- Temporary files ---------------------------------------------------------

std::string PrivateTempDir() {
  // The runtime folder is the user's own (Qt checks its owner and mode);
  // without one, the user's cache folder.
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (base.isEmpty()) return {};
  const QString dir = base + QStringLiteral("/DALVOS-tmp");
  const QByteArray native = dir.toLocal8Bit();
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    if (!QDir().mkpath(dir)) return {};
  }
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) return {};
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) return {};
  return S(dir);
}

bool IsValidTempExt(std::string_view ext) {
  return !ext.empty() && ext[0] == '.' && ext.size() <= 4 && AsciiUpper(std::string(ext)) != ".TMP";
}

std::string MakeTempFileName(std::string_view prefix, std::string_view ext, uint16_t unique,
                             uint32_t flags) {
  const std::string dir = PrivateTempDir();
  if (dir.empty()) ThrowIo("No private temporary folder");
  // The prefix only ever names files inside the private folder.
  std::string pre;
  for (char c : prefix) {
    if (pre.size() == 3) break;
    if (c != '/' && c != '\\' && c != '*' && c != '?' && c != '[' && c != '\0') pre.push_back(c);
  }
  const bool validExt = IsValidTempExt(ext);
  const std::string useExt = validExt ? std::string(ext) : std::string(".TMP");

  if (flags & (kTempDeleteOlderAnyExt | kTempDeleteOlderSameExt)) {
    const std::string maskExt = (flags & kTempDeleteOlderAnyExt) ? std::string(".*") : useExt;
    DeleteFilesByMask(JoinPath(dir, pre + "*" + maskExt));
  }
  if (flags & kTempNoNewFile) return {};

  uint32_t number = unique;
  // Bounded: every number of the 16-bit space once at most.
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    const uint32_t n = unique != 0 ? number : QRandomGenerator::global()->bounded(1u, 0x10000u);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", n & 0xFFFF);
    const std::string name = JoinPath(dir, pre + hex + useExt);
    QFile file(Q(name));
    const bool exists = file.exists() || QFileInfo(Q(name)).isSymLink();
    if (exists && (unique == 0 || (flags & kTempRetryWhileExists))) {
      if (unique != 0) number = number == 0xFFFF ? 1 : number + 1;
      continue;
    }
    if (exists && !file.remove()) ThrowIo("Cannot create " + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) ThrowIo("Cannot create " + name);
    file.close();
    return name;
  }
  ThrowIo("No free temporary file name for " + pre);
}

int DeleteFilesByMask(std::string_view pathWithWildcard) {
  const std::string p = PathFromStored(pathWithWildcard);
  std::string dir;
  std::string mask;
  SplitPath(p, dir, mask);
  if (mask.empty()) return 0;
  QDir qdir(dir.empty() ? QStringLiteral(".") : Q(dir));
  qdir.setNameFilters({Q(mask)});
  qdir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
  int count = 0;
  for (const QString& e : qdir.entryList()) {
    if (qdir.remove(e)) ++count;
  }
  return count;
}

// --- Files -------------------------------------------------------------------

uint32_t FileDateOf(std::string_view fileName) {
  const QString q = Q(fileName);
  QFile file(q);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QDateTime t = QFileInfo(q).lastModified();
  if (!t.isValid()) return 0;
  const QDate d = t.date();
  const QTime tm = t.time();
  if (d.year() < 1980 || d.year() > 2107) return 0;
  const uint32_t date = (uint32_t(d.year() - 1980) << 9) | (uint32_t(d.month()) << 5) | uint32_t(d.day());
  const uint32_t time = (uint32_t(tm.hour()) << 11) | (uint32_t(tm.minute()) << 5) | uint32_t(tm.second() / 2);
  return (date << 16) | time;
}

bool FileExistsOrCreatable(std::string_view fileName) {
  if (fileName.empty()) return false;
  const QString q = Q(fileName);
  if (QFileInfo::exists(q)) return true;
  QFile file(q);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  file.close();
  file.remove();
  return true;
}

void CopyFileChecked(std::string_view source, std::string_view target, const CopyProgress& progress) {
  const QString src = Q(source);
  const QString dst = Q(target);
  if (src == dst || SameFile(src, dst)) ThrowIo("File cannot be copied onto itself");
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly))
    ThrowIo("Die Datei " + std::string(source) + " kann nicht geöffnet werden: " + FileErrorText(in));
  const int64_t size = in.size();
  QSaveFile out(dst);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly))
    ThrowIo("Die Datei " + std::string(target) + " kann nicht angelegt werden: " + FileErrorText(out));
  constexpr qint64 kBlock = 32768;
  std::vector<char> buf(kBlock);
  int64_t copied = 0;
  for (;;) {
    const qint64 got = in.read(buf.data(), kBlock);
    if (got < 0) {
      out.cancelWriting();
      ThrowIo("Lesefehler in " + std::string(source) + ": " + FileErrorText(in));
    }
    if (got > 0 && !WriteToFile(out, std::string_view(buf.data(), static_cast<size_t>(got)))) {
      const std::string why = FileErrorText(out);
      out.cancelWriting();
      ThrowIo("Schreibfehler in " + std::string(target) + ": " + why);
    }
    copied += got;
    if (progress) progress(copied, size);
    if (got < kBlock) break;
  }
  in.close();
  // Stamp the temporary file before it replaces the target; nothing is
  // written after the flush, so the time stays.
  if (!FlushFile(out)) {
    const std::string why = FileErrorText(out);
    out.cancelWriting();
    ThrowIo("Schreibfehler in " + std::string(target) + ": " + why);
  }
  out.setFileTime(QFileInfo(src).lastModified(), QFileDevice::FileModificationTime);
  if (!out.commit()) ThrowIo("Schreibfehler in " + std::string(target) + ": " + GermanErrorText(S(out.errorString())));
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  TAtomicFile file(path);
  if (file.Open() && file.Write(bytes) && file.Commit()) return true;
  if (error) *error = file.Error();
  return false;
}

// --- Writing -----------------------------------------------------------------

namespace {

// Room left on the disk of the test seam; negative: no limit.
int64_t g_diskRoom = -1;
// The test seam that makes single writes fail.
std::function<bool()> g_writeFault;
// Marks of the seam on a file: bytes it could not hold that a flush has yet
// to report, and a last failure that was a full disk.
constexpr char kDiskFullPending[] = "dalvosDiskFullPending";
constexpr char kDiskFullLast[] = "dalvosDiskFullLast";

bool Marked(const QFileDevice& file, const char* mark) { return file.property(mark).toBool(); }
void Mark(QFileDevice& file, const char* mark, bool on) { file.setProperty(mark, on ? QVariant(true) : QVariant()); }

}  // namespace

void SetDiskRoomForTests(int64_t bytes) { g_diskRoom = bytes < 0 ? -1 : bytes; }

void SetWriteFaultForTests(std::function<bool()> fault) { g_writeFault = std::move(fault); }

bool WriteToFile(QFileDevice& file, std::string_view bytes) {
  const auto n = static_cast<int64_t>(bytes.size());
  int64_t fits = n;
  int64_t grows = 0;
  if (g_writeFault && n > 0 && g_writeFault()) {
    if (file.openMode() & QIODevice::Unbuffered) {
      Mark(file, kDiskFullLast, true);
      return false;
    }
    Mark(file, kDiskFullPending, true);
    return true;
  }
  if (g_diskRoom >= 0) {
    Mark(file, kDiskFullLast, false);
    // As on a disk that allocates in place: bytes over the file's own take
    // no room, only those past its end do.
    const int64_t pos = file.pos();
    const int64_t end = std::max<int64_t>(file.size(), pos);
    fits = std::min(n, end - pos + g_diskRoom);
    grows = std::max<int64_t>(pos + fits - end, 0);
  }
  int64_t done = 0;
  while (done < fits) {
    const qint64 w = file.write(bytes.data() + done, fits - done);
    if (w <= 0) return false;
    done += w;
  }
  if (g_diskRoom < 0) return true;
  g_diskRoom -= grows;
  if (fits == n) return true;
  if (file.openMode() & QIODevice::Unbuffered) {
    Mark(file, kDiskFullLast, true);
    return false;
  }
  // A buffered file takes the rest into its buffer; the flush fails.
  Mark(file, kDiskFullPending, true);
  return true;
}

bool FlushFile(QFileDevice& file) {
  if (!file.flush()) return false;
  if (!Marked(file, kDiskFullPending)) return true;
  Mark(file, kDiskFullPending, false);
  Mark(file, kDiskFullLast, true);
  return false;
}

std::string FileErrorText(const QFileDevice& file) {
  if (Marked(file, kDiskFullLast) || Marked(file, kDiskFullPending)) return ErrnoText(ENOSPC);
  if (file.error() == QFileDevice::NoError) return "Schreibfehler";
  return GermanErrorText(S(file.errorString()));
}

namespace {

struct TErrnoWords {
  int Code;
  const char* Words;
};

constexpr TErrnoWords kErrnoWords[] = {
    {ENOSPC, "Der Datenträger ist voll"},
    {EDQUOT, "Der zugeteilte Speicherplatz ist erschöpft"},
    {EACCES, "Keine Zugriffsberechtigung"},
    {EPERM, "Keine Zugriffsberechtigung"},
    {EROFS, "Der Datenträger ist schreibgeschützt"},
    {EISDIR, "Der Name bezeichnet einen Ordner, keine Datei"},
    {ENOTDIR, "Ein Teil des Pfads ist kein Ordner"},
    {ENOENT, "Die Datei oder ihr Ordner fehlt"},
    {EBUSY, "Die Datei ist in Gebrauch"},
    {ETXTBSY, "Die Datei ist in Gebrauch"},
    {ENAMETOOLONG, "Der Name ist zu lang"},
    {EMFILE, "Zu viele offene Dateien"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
};

}  // namespace

std::string ErrnoText(int code) {
  for (const TErrnoWords& w : kErrnoWords)
    if (w.Code == code) return w.Words;
  return S(QString::fromLocal8Bit(std::strerror(code)));
}

std::string GermanErrorText(const std::string& systemText) {
  // Qt words the system's errors as the C library does, and has a few texts
  // of its own.
  const QString text = Q(systemText).trimmed();
  for (const TErrnoWords& w : kErrnoWords)
    if (text.compare(QString::fromLocal8Bit(std::strerror(w.Code)), Qt::CaseInsensitive) == 0) return w.Words;
  if (text == QLatin1String("Filename refers to a directory") || text == QLatin1String("file to open is a directory"))
    return ErrnoText(EISDIR);
  if (text.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0 || text.isEmpty())
    return "Unbekannter Fehler";
  return systemText;
}

std::string NotAPlainFileReason(std::string_view path) {
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return ErrnoText(EISDIR);
  return "Der Name bezeichnet keine gewöhnliche Datei, sondern z. B. eine Pipe oder ein Gerät";
}

TAtomicFile::TAtomicFile(const std::string& path) : Path_(path) {}

TAtomicFile::~TAtomicFile() { Cancel(); }

bool TAtomicFile::Fail() {
  if (Error_.empty()) Error_ = File_ ? FileErrorText(*File_) : "Schreibfehler";
  Failed_ = true;
  Cancel();
  return false;
}

bool TAtomicFile::Open() {
  Cancel();
  Error_.clear();
  Failed_ = false;
  // Through a link the file it names is written; the link stays.
  Target_ = PathFromStored(Path_);
  const QFileInfo info(Q(Target_));
  if (info.isSymLink()) {
    const QString canonical = info.canonicalFilePath();
    Target_ = S(canonical.isEmpty() ? info.symLinkTarget() : canonical);
  }
  if (const std::string why = NotAPlainFileReason(Target_); !why.empty()) {
    Error_ = why;
    Failed_ = true;
    return false;
  }
  // The scratch file is held locked from before it can be taken for one a
  // crash left behind until its name goes: a later program start or save
  // removes only the files of saves that no longer run. One that another
  // program took for such a file meanwhile is given up for a new one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string made;
    const int fd = CreateScratchBeside(Target_, false, made, &Error_);
    if (fd < 0) {
      Failed_ = true;
      return false;
    }
    struct stat mine {};
    struct stat named {};
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (locked || errno != EWOULDBLOCK) {
      // Without locks in the file system nobody removes it either.
      if (!locked || (::fstat(fd, &mine) == 0 && ::lstat(made.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
                      mine.st_ino == named.st_ino)) {
        Fd_ = fd;
        Temp_ = made;
        break;
      }
    }
    ::close(fd);
  }
  if (Fd_ < 0) {
    Error_ = ErrnoText(EEXIST);
    Failed_ = true;
    return false;
  }
  File_ = std::make_unique<QFile>();
  if (!File_->open(Fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) return Fail();
  return true;
}

bool TAtomicFile::Write(std::string_view bytes) {
  if (Failed_ || !File_ || !File_->isOpen()) return false;
  return WriteToFile(*File_, bytes) || Fail();
}

bool TAtomicFile::Commit() {
  if (Failed_ || !File_ || !File_->isOpen()) return false;
  // Every byte on the disk before the name goes over: a crash after the
  // rename finds the whole new file.
  if (!FlushFile(*File_) || File_->error() != QFileDevice::NoError) return Fail();
  if (::fsync(Fd_) != 0 && errno != EINVAL && errno != EROFS) {
    Error_ = ErrnoText(errno);
    return Fail();
  }
  File_->close();
  if (::rename(Temp_.c_str(), Target_.c_str()) != 0) {
    Error_ = ErrnoText(errno);
    return Fail();
  }
  Temp_.clear();
  ::close(Fd_);
  Fd_ = -1;
  File_.reset();
  return true;
}

void TAtomicFile::Cancel() {
  if (File_) File_->close();
  File_.reset();
  if (Fd_ < 0) return;
  // The scratch file goes while it is held, so no other program's file of
  // that name can be taken for it.
  if (!Temp_.empty()) ::unlink(Temp_.c_str());
  Temp_.clear();
  ::close(Fd_);
  Fd_ = -1;
}

TFileTurn::TFileTurn(const std::string& path) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The turn is on the file that has the name now; one that another
      // program replaced meanwhile has had its turn.
      struct stat named {};
      if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        Fd_ = fd;
        return;
      }
      ::close(fd);
      continue;
    }
    const int code = errno;
    ::close(fd);
    if (code != EWOULDBLOCK || std::chrono::steady_clock::now() > until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TFileTurn::~TFileTurn() {
  if (Fd_ >= 0) ::close(Fd_);
}

bool IsFileRecOpen(const QFileDevice& file) { return file.isOpen(); }

std::string GetFileRecName(const QFileDevice& file) { return S(file.fileName()); }
