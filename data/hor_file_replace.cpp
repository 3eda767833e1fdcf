#include "data/hor_file_replace.h"

#include "calc/horoscope_list.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/log.h"
#include "core/parameter.h"
#include "core/section_file.h"
#include "data/dat_file.h"
#include "data/hor_file.h"
#include "data/hor_file_lock.h"
#include "data/hor_file_recovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

TSaveFaultHook g_saveFault;

IDiskSteps g_systemSteps;
IDiskSteps* g_diskSteps = &g_systemSteps;

// fsync of what the name opens; a file system that cannot sync (EINVAL) or
// is read only has nothing waiting.
bool SyncPath(const std::string& path, int flags)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return synced;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string NotesNameOf(const std::string& dat) { return NotesFileName(dat); }

// The file's number on its disk and the time it was last written, which a
// rename keeps: together they tell one version of a file from every other.
// Empty when there is no such file.
std::string FileStamp(const std::string& path)
{
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  const long long nanoseconds = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return std::to_string(static_cast<unsigned long long>(st.st_ino)) + "-" + std::to_string(nanoseconds);
}

constexpr char kReadyTag[] = ".neu-";

// The ready notes beside a notes file (see the header).
std::vector<std::string> ReadyNotesOf(const std::string& notes)
{
  const auto slash = notes.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : notes.substr(0, slash + 1);
  const std::string prefix = (slash == std::string::npos ? notes : notes.substr(slash + 1)) + kReadyTag;
  std::vector<std::string> found;
  const QDir dir(folder.empty() ? QStringLiteral(".") : Q(folder));
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    const std::string name = entry.toStdString();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string stamp = name.substr(prefix.size());
    const auto dash = stamp.find('-');
    const auto digits = [](const std::string& t) {
      return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash != std::string::npos && digits(stamp.substr(0, dash)) && digits(stamp.substr(dash + 1)))
      found.push_back(folder + name);
  }
  return found;
}

// Ready notes take the notes' name; empty ready notes stand for no notes.
bool PutReadyNotes(const std::string& ready, const std::string& notes, std::string* why)
{
  if (SaveStepFaulted(svNotesRename)) {
    *why = "die neuen Notizen können nicht umbenannt werden";
    return false;
  }
  if (QFileInfo(Q(ready)).size() == 0) {
    if (QFileInfo::exists(Q(notes)) && !QFile::remove(Q(notes))) {
      *why = "die alten Notizen können nicht gelöscht werden";
      return false;
    }
    QFile::remove(Q(ready));
    return true;
  }
  if (!DiskSteps().Rename(ready, notes)) {
    *why = ErrnoText(errno);
    return false;
  }
  DiskSteps().SyncFolderOf(notes);
  return true;
}

// Copies a file's bytes into another, which is cut to them first.
bool CopyInto(const std::string& source, const std::string& target, std::string* why)
{
  QFile in(Q(source));
  if (!in.open(QIODevice::ReadOnly)) {
    *why = "Die Datei " + source + " kann nicht gelesen werden: " + FileErrorText(in);
    return false;
  }
  QFile out(Q(target));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    *why = FileErrorText(out);
    return false;
  }
  std::vector<char> block(32768);
  for (;;) {
    const qint64 got = in.read(block.data(), static_cast<qint64>(block.size()));
    if (got < 0) {
      *why = "Lesefehler in " + source + ": " + FileErrorText(in);
      return false;
    }
    if (got == 0) break;
    if (!WriteToFile(out, std::string_view(block.data(), static_cast<size_t>(got)))) {
      *why = FileErrorText(out);
      return false;
    }
  }
  if (!FlushFile(out)) {
    *why = FileErrorText(out);
    return false;
  }
  return true;
}

// A backup made: its bytes and its name on the disk.
bool MakeDurable(const std::string& file, std::string* why)
{
  if (DiskSteps().SyncFile(file) && DiskSteps().SyncFolderOf(file)) return true;
  *why = ErrnoText(errno);
  return false;
}

}  // namespace

std::string CauseForUser(const std::string& why)
{
  // "Schreiben <file>: <cause>", as the file routines raise it.
  static const QRegularExpression named(QStringLiteral("^(?:Schreiben|Lesen) (.+?): (.+)$"),
                                        QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression own(QStringLiteral("(^|/)\\.[^/]*\\.~[A-Za-z0-9]{6}[^/]*$|~undo$"));
  const QRegularExpressionMatch m = named.match(Q(why));
  if (!m.hasMatch() || !own.match(m.captured(1)).hasMatch()) return why;
  return m.captured(2).toStdString();
}

std::string TitleOf(const std::string& name) { return QFileInfo(Q(name)).fileName().toStdString(); }

void ReportHoroscopesLeftOut(const std::vector<std::string>& names, const std::string& target)
{
  if (names.empty()) return;
  std::string list;
  const size_t shown = std::min<size_t>(names.size(), 20);
  for (size_t i = 0; i < shown; ++i) list += "\n" + names[i];
  if (names.size() > shown) list += "\n...";
  for (const std::string& name : names) LogMsg(0, "Nicht übernommen nach " + target + ": " + name);
  ConfirmBox(std::to_string(names.size()) + (names.size() == 1 ? " Horoskop konnte" : " Horoskope konnten") +
                 " nicht nach " + target + " übernommen werden:" + list,
             mtError, mbOK);
}

bool IDiskSteps::SyncFile(const std::string& path) { return SyncPath(path, 0); }

bool IDiskSteps::SyncOpenFile(int fd, const std::string& /*path*/)
{
  return ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool IDiskSteps::SyncFolderOf(const std::string& path)
{
  const auto slash = path.find_last_of('/');
  return SyncPath(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash),
                  O_DIRECTORY);
}

bool IDiskSteps::Rename(const std::string& from, const std::string& to)
{
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool IDiskSteps::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

IDiskSteps& DiskSteps() { return *g_diskSteps; }

void SetDiskSteps(IDiskSteps* steps) { g_diskSteps = steps ? steps : &g_systemSteps; }

void SetSaveFaultHook(TSaveFaultHook hook) { g_saveFault = std::move(hook); }

bool SaveStepFaulted(TSaveStep step) { return g_saveFault && g_saveFault(step); }

std::string HorBackupNameOf(const std::string& file)
{
  // Without a settings object (tools, tests) backups stay beside the file.
  const CParameter* p = Parameter();
  return BackupName(p ? p->Folders[dfBackupDateien] : std::string(), file);
}

namespace {

// "Rechner …, Prozess …", as far as the lock file names its holder.
std::string LockHolder(const TLockOwner& owner)
{
  std::string who;
  if (!owner.Host.empty()) who = "Rechner " + owner.Host;
  if (owner.Pid > 0) who += (who.empty() ? "" : ", ") + std::string("Prozess ") + std::to_string(owner.Pid);
  return who;
}

}  // namespace

void ReportHorFileInUse(const std::string& title, const TLockOwner& owner, bool overwrite)
{
  const std::string who = LockHolder(owner);
  std::string text = "Die Datei " + title + " wird von einem anderen Programm benutzt" +
                     (who.empty() ? std::string() : " (" + who + ")") +
                     (overwrite ? ". Sie wird nicht überschrieben." : ". Sie wird schreibgeschützt geöffnet.");
  // Whether a program on another computer still runs cannot be told from
  // here: the user, who can, may remove its lock.
  if (owner.OtherComputer)
    text += " Läuft dort kein DALVOS mehr, kann die Sperrdatei " + owner.LockFile + " gelöscht werden.";
  else if (!overwrite)
    text += " Hat das andere Programm sie geschlossen, öffnen Sie sie erneut, um sie zu bearbeiten.";
  ConfirmBox(text, mtWarning, mbOK);
}

std::string HorFileInUseCause(const TLockOwner& owner)
{
  const std::string who = LockHolder(owner);
  return "die Datei wird von einem anderen Programm benutzt" + (who.empty() ? std::string() : " (" + who + ")");
}

void RemoveScratchLeftBeside(const std::string& file)
{
  const auto removeWithUndo = [](const std::string& name) {
    QFile::remove(Q(name));
    QFile::remove(Q(TSectionFile::UndoFileName(name)));
  };
  for (const std::string& left : LeftoverTempsOf(file)) QFile::remove(Q(left));
  // The notes a replace made beside its scratch file (".NAME.~XXXXXX.NTZ").
  if (HorFileKindOf(file) == 1)
    for (const std::string& left : LeftoverTempsOf(NotesNameOf(file))) removeWithUndo(left);
  QFile::remove(Q(TRecoveryJournal::NameOf(file) + ".neu"));
}

void ReportHorFileNoLock(const std::string& title, const std::string& reason, bool overwrite, bool exists)
{
  ConfirmBox("Für die Datei " + title + " kann keine Sperrdatei angelegt werden (" + reason + "). " +
                 (!overwrite ? "Sie wird schreibgeschützt geöffnet, denn ein anderes Programm könnte sie zugleich "
                               "bearbeiten."
                  : exists   ? "Sie wird nicht überschrieben."
                             : "Sie wird nicht angelegt."),
             mtWarning, mbOK);
}

std::string NotesOfReplacedFile(const std::string& dat, bool mayWrite, std::string* why)
{
  const std::string notes = NotesNameOf(dat);
  const std::string stamp = FileStamp(dat);
  if (stamp.empty()) return notes;
  // Only ready notes made for this very version of the file count; their
  // name says so.
  const std::string pending = notes + kReadyTag + stamp;
  if (!QFileInfo(Q(pending)).isFile()) return notes;
  if (!mayWrite) return pending;
  std::string failure;
  if (PutReadyNotes(pending, notes, &failure)) {
    LogMsg(0, "Die Notizen von " + dat + " aus einem unterbrochenen Speichern übernommen: " + pending);
    return notes;
  }
  if (why) *why = failure;
  return pending;
}

THorFileReplace::THorFileReplace(std::string name, int kind, TMode mode)
    : name_(std::move(name)), kind_(kind), mode_(mode), existed_(QFileInfo::exists(Q(name_)))
{
  Report = [this](const std::string& why) {
    ConfirmBox("Die Datei " + name_ + " konnte nicht geschrieben werden (" + why + "). " +
                   (existed_ ? "Die vorhandene Datei bleibt, wie sie war." : "Sie wurde nicht angelegt.") +
                   (AlsoDone.empty() ? std::string() : " " + AlsoDone),
               mtError, mbOK);
  };
}

THorFileReplace::~THorFileReplace()
{
  if (!committed_) Drop();
}

std::string THorFileReplace::ScratchNotes() const { return NotesNameOf(scratch_); }

bool THorFileReplace::Begin()
{
  // A file that another program has open stays its own. The lock is held
  // until this object goes, so that no other program opens the file while
  // it is being replaced, nor in the moment before the caller opens it.
  TLockResult result = TLockResult::NotPossible;
  TLockOwner owner;
  lock_ = LockHorFile(name_, result, owner);
  if (result == TLockResult::HeldByOther) {
    ReportHorFileInUse(TitleOf(name_), owner, true);
    return false;
  }
  // Where no lock can be made beside a file that could be written, another
  // program could have it open for writing unseen: it is not replaced. One
  // that cannot be written anyway fails below with the cause.
  if (!lock_) {
    const QFileInfo info(Q(name_));
    if (info.exists() ? info.isWritable() : FileExistsOrCreatable(name_)) {
      ReportHorFileNoLock(TitleOf(name_), owner.Reason, true, info.exists());
      return false;
    }
  }
  // The notes of an earlier replace that stopped half-way belong to the
  // records under the name: they are put in place before this replace
  // makes its backup of the pair. Ready notes of a replace that never took
  // effect are left over from a killed program and go.
  if (kind_ == 1) {
    std::string why;
    if (NotesOfReplacedFile(name_, true, &why) != NotesNameOf(name_))
      return Fail("die Notizen eines unterbrochenen Speicherns können nicht übernommen werden: " + why);
    for (const std::string& stale : ReadyNotesOf(NotesNameOf(name_))) QFile::remove(Q(stale));
  }
  // A data file that gets new notes is made under a name that keeps its
  // extension, so that its notes can go beside it.
  std::string why;
  // A name without extension gives the scratch file one, lest its notes
  // take a name of their own that is not the scratch file's.
  const bool bare = TitleOf(name_).find('.') == std::string::npos;
  scratch_ = TempFileBeside(WithNotes() && bare ? name_ + ".DAT" : name_, mode_ != rmSave, &why);
  if (scratch_.empty()) return Fail(why);
  if (QFileInfo(Q(name_)).isFile()) QFile::setPermissions(Q(scratch_), QFileInfo(Q(name_)).permissions());
  permissions_ = static_cast<int>(QFileInfo(Q(scratch_)).permissions());
  QFile::setPermissions(Q(scratch_), QFileDevice::Permissions(permissions_) | QFileDevice::ReadOwner |
                                         QFileDevice::WriteOwner);
  if (WithNotes()) QFile::remove(Q(ScratchNotes()));
  SaveStepFaulted(svCreated);
  return true;
}

bool THorFileReplace::CopyFrom(const std::string& file)
{
  std::string why;
  if (!CopyInto(file, scratch_, &why)) return Fail(why);
  if (!WithNotes()) return true;
  // The notes as the file's open reads them.
  const std::string notes = NotesOfReplacedFile(file, false);
  if (QFileInfo(Q(notes)).size() > 0 && !CopyInto(notes, ScratchNotes(), &why)) return Fail(why);
  return true;
}

std::unique_ptr<CHorDatei> THorFileReplace::OpenScratch()
{
  std::unique_ptr<CHorDatei> file = NewHorDatei(kind_);
  if (!file || !file->Open(scratch_, omOpen)) {
    if (file) file->Close(false);
    Fail("die neue Datei kann nicht angelegt werden");
    return nullptr;
  }
  file->CollectFailures(&LeftOut);
  return file;
}

bool THorFileReplace::CommitFile(CHorDatei& file, bool reopen)
{
  file.CollectFailures(nullptr);
  std::string failure = file.WriteFailure();
  if (failure.empty() && !file.FlushModified())
    failure = file.WriteFailure().empty() ? "Schreibfehler" : file.WriteFailure();
  file.Close(false);
  if (!failure.empty()) return Fail(failure);
  if (!Commit()) return false;
  if (reopen && !file.Open(name_, omOpen)) return false;
  ReportHoroscopesLeftOut(LeftOut, TitleOf(name_));
  return true;
}

bool THorFileReplace::Commit()
{
  if (scratch_.empty()) return false;
  if (SaveStepFaulted(svWriteTemp)) return Fail("die neue Fassung kann nicht geschrieben werden");
  // Everything that is to take a name is on the disk before it does: a
  // power cut after a rename must not find the name on a file the system
  // had not yet written.
  if (!DiskSteps().SyncFile(scratch_))
    return Fail("die neue Fassung kann nicht auf die Platte geschrieben werden: " + ErrnoText(errno));
  const std::string notes = NotesNameOf(name_);
  std::string why;
  // The backup is a copy (or a link) of the file: the file keeps its name
  // until the new version takes it.
  if (QFileInfo::exists(Q(name_))) {
    const std::string backup = HorBackupNameOf(name_);
    if (SaveStepFaulted(svBackup) || !MakeBackupCopy(name_, backup, &why) || !MakeDurable(backup, &why))
      return Fail("die Sicherungskopie " + backup + " kann nicht angelegt werden" + (why.empty() ? "" : ": " + why));
  }
  if (WithNotes()) {
    const std::string backupNotes = HorBackupNameOf(notes);
    // An edit of the old notes that a crash broke off is undone now: its
    // undo file would otherwise be applied to the new notes.
    if (QFileInfo::exists(Q(TSectionFile::UndoFileName(notes)))) {
      try {
        TSectionFile undone(notes);
      } catch (const EInOutError& e) {
        return Fail(e.what());
      }
    }
    if (QFileInfo(Q(notes)).size() > 0) {
      if (SaveStepFaulted(svBackupNotes) || !MakeBackupCopy(notes, backupNotes, &why) || !MakeDurable(backupNotes, &why))
        return Fail("die Sicherungskopie " + backupNotes + " kann nicht angelegt werden" +
                    (why.empty() ? "" : ": " + why));
    } else {
      // The backup of a file without notes has none either.
      QFile::remove(Q(backupNotes));
    }
    // Step 1: the new notes are marked ready for the scratch file, which is
    // written to the end now.
    const std::string stamp = FileStamp(scratch_);
    if (stamp.empty()) return Fail("die neue Fassung fehlt");
    if (SaveStepFaulted(svNotesReady)) return Fail("die neuen Notizen können nicht bereitgelegt werden");
    ready_ = notes + kReadyTag + stamp;
    const std::string scratchNotes = ScratchNotes();
    if (QFileInfo::exists(Q(scratchNotes))) {
      if (!DiskSteps().SyncFile(scratchNotes))
        return Fail("die neuen Notizen können nicht auf die Platte geschrieben werden: " + ErrnoText(errno));
      if (!DiskSteps().Rename(scratchNotes, ready_))
        return Fail("die neuen Notizen können nicht bereitgelegt werden: " + ErrnoText(errno));
    } else {
      QFile none(Q(ready_));
      if (!none.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Fail("die neuen Notizen können nicht bereitgelegt werden: " + FileErrorText(none));
    }
    if (QFileInfo::exists(Q(notes))) QFile::setPermissions(Q(ready_), QFileInfo(Q(notes)).permissions());
    // The ready notes' name reaches the disk before the data file's rename
    // does: the new records must never stand under the name without them.
    if (!DiskSteps().SyncFolderOf(ready_))
      return Fail("die neuen Notizen können nicht bereitgelegt werden: " + ErrnoText(errno));
  }
  // Step 2: the new version takes the name in one rename.
  QFile::setPermissions(Q(scratch_), QFileDevice::Permissions(permissions_));
  if (SaveStepFaulted(svRename)) return Fail("die neue Datei kann nicht umbenannt werden");
  if (BeforeRename) BeforeRename(scratch_);
  if (!DiskSteps().Rename(scratch_, name_))
    return Fail("die neue Datei kann nicht umbenannt werden: " + ErrnoText(errno));
  committed_ = true;
  // The new name itself reaches the disk before anything that the old
  // version kept (the journal of its unsaved changes) goes.
  if (!DiskSteps().SyncFolderOf(name_))
    LogMsg(1, "Der Ordner von " + name_ + " konnte nicht auf die Platte geschrieben werden (" + ErrnoText(errno) + ").");
  // A file made anew holds none of the records that horoscopes were taken
  // from under its name; a save keeps each record where those follow it.
  if (mode_ == rmWhole) Horoskope().RecordsGone(name_);
  // Unsaved changes that a killed program left for the old file go with
  // it: the user chose to replace it whole. (Those of an object of this
  // program that has the file open are its own.)
  if (mode_ == rmWhole && lock_ && lock_.use_count() == 1) TRecoveryJournal::Remove(name_);
  SaveStepFaulted(svReplaced);
  // Step 3. Ready notes that cannot take their name yet stand for the
  // file's notes all the same; the next open puts them in place.
  if (WithNotes() && !PutReadyNotes(ready_, notes, &why))
    LogMsg(1, "Die Notizen " + ready_ + " konnten nicht nach " + notes + " übernommen werden (" + why + ").");
  return true;
}

bool THorFileReplace::Fail(const std::string& why)
{
  Drop();
  if (Report) Report(CauseForUser(why));
  return false;
}

void THorFileReplace::Drop()
{
  if (!ready_.empty()) QFile::remove(Q(ready_));
  ready_.clear();
  if (scratch_.empty()) return;
  if (WithNotes()) {
    QFile::remove(Q(ScratchNotes()));
    QFile::remove(Q(TSectionFile::UndoFileName(ScratchNotes())));
  }
  QFile::remove(Q(scratch_));
}
