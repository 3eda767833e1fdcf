#pragma once
// Paths, files and temporary files.
//
// Paths are UTF-8 with "/" as separator. Paths read from settings or data
// files may still carry the backslashes and drive letters of the files'
// Windows past; PathFromStored turns them into paths of this system.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QFileDevice;
class QFile;

// --- Paths -----------------------------------------------------------------

// "\" becomes "/"; a leading drive letter ("C:") is dropped, it has no meaning here.
std::string PathFromStored(std::string_view path);

// Mode 0 ensures a trailing "/", mode 1 removes one, mode 2 removes one except
// from the root "/". An empty path stays empty in every mode (it stands for the
// current folder, and must not turn into the root).
std::string AdjustPathBackslash(std::string_view path, int mode);

// True when the path names an existing folder; false for an empty path.
bool DirExists(std::string_view path);

// The existing entry of folder dir whose name equals name without regard to
// letter case (an exact match wins); the empty text when there is none. Used
// for the names the program spells in upper case (GRAFIK.INI, "%s.INI"...).
std::string FindFileNoCase(std::string_view dir, std::string_view name);

// dir + "/" + the name of the existing entry as FindFileNoCase finds it, else
// dir + "/" + name as given (the spelling a new file is created with).
std::string PathNoCase(std::string_view dir, std::string_view name);

// 8.3 form of a name: base without blanks and dots cut to 8 characters (n = 0),
// to 6 + "~n" (n = 1..9) or to 5 + "~n" (n >= 10); extension cut to 3.
std::string ShortName83(std::string_view name, int n);

// The path with every missing part replaced by its first existing 8.3 variant
// ("~1".."~99"); the path unchanged when a part can be found in neither form.
std::string LongPathToShort83(std::string_view path);

// --- File names --------------------------------------------------------------

// The backup name of a file: the base name with the extension "." + "~" + the
// first two characters of the old extension (".dat" gives ".~da"), in the
// backup folder when that lies on the file's own file system, else beside the
// file; ".BAK" when that would name the file itself.
std::string BackupName(std::string_view backupDir, std::string_view fileName);

// True when both names reach one existing file (also through a link or
// another spelling of the path).
bool IsSameFile(std::string_view a, std::string_view b);

// A new empty file of this save's own beside target: "." + target + ".~"
// + six random letters or digits, or with keepExtension "." + base + ".~" +
// six characters + the target's extension (so that files named after it,
// like the notes of a data file, can go beside it). Hidden and marked, so
// that no file of the user's ever has such a name and no file dialog or
// search lists it. Created exclusively, so no other program's file is ever
// taken or removed. Empty, with *error, when none can be made.
std::string TempFileBeside(std::string_view target, bool keepExtension = false, std::string* error = nullptr);

// The scratch files of target (named as TempFileBeside names them), e.g.
// of a save stopped by a crash. Only names the program makes are found.
std::vector<std::string> LeftoverTempsOf(std::string_view target);

// Removes the files of LeftoverTempsOf(target) that no running save holds
// (the atomic files below hold theirs locked while they write). Returns the
// number removed.
int RemoveStaleTempsOf(std::string_view target);

// Makes backup a copy of file (a hard link where the file system has them),
// replacing an older backup in one step; file itself stays untouched. False
// with *why when no backup could be made; an older backup then stays.
bool MakeBackupCopy(const std::string& file, const std::string& backup, std::string* why);

// The first name of mask with its "%d" replaced by i = 1..99 that does not
// exist, or exists empty and could be deleted; empty when all 99 are taken
// or the mask has no "%d".
std::string FindFreeNumberedFile(std::string_view mask);

// --- Temporary files ---------------------------------------------------------

// Flags of MakeTempFileName.
enum : uint32_t {
  kTempRetryWhileExists = 0x1,
  kTempDeleteOlderAnyExt = 0x2,
  kTempDeleteOlderSameExt = 0x4,
  kTempNoNewFile = 0x8,
};

// The private temporary folder of this user: created on first use with access
// for the owner only, and checked to be a real folder of ours. Empty when no
// such folder can be had.
std::string PrivateTempDir();

// True when ext starts with ".", has at most 4 characters and is not ".TMP"
// in any letter case.
bool IsValidTempExt(std::string_view ext);

// A new empty file prefix (its first three characters) + four hex digits +
// ext (".TMP" when ext is not valid) in PrivateTempDir; unique = 0 picks the
// number at random. See the flags above. Returns the name, or the empty text
// with kTempNoNewFile. Throws EInOutError when the file cannot be
// created. Deleting only ever touches PrivateTempDir.
std::string MakeTempFileName(std::string_view prefix, std::string_view ext, uint16_t unique,
                             uint32_t flags);

// Deletes every file matching the wildcard ("*", "?") of the last part of
// the path, in that one folder; the folder part takes no wildcards. Returns
// the number deleted.
int DeleteFilesByMask(std::string_view pathWithWildcard);

// --- Files -------------------------------------------------------------------

// The file's modification time as a DOS date-time stamp (date in the high
// word, two-second resolution, local time); 0 when the file cannot be read.
uint32_t FileDateOf(std::string_view fileName);

// True when the file exists, or can be created (it is created and removed again).
bool FileExistsOrCreatable(std::string_view fileName);

// Copies source to target in blocks of 32768 bytes, calling progress(copied,
// size) after each, and gives the target the source's modification time. The
// target is written under a temporary name and renamed over at the end, so an
// error leaves an existing target as it was. Throws EInOutError on
// an I/O error, and with "File cannot be copied onto itself" when both name
// the same file (by any spelling).
using CopyProgress = std::function<void(int64_t copied, int64_t size)>;
void CopyFileChecked(std::string_view source, std::string_view target,
                     const CopyProgress& progress = nullptr);

// Replaces the file's content: the bytes go to a temporary file in the same
// folder, which is renamed over the file once complete, so a crash never
// leaves a half-written file. On failure the old file is untouched, false is
// returned and *error (when given) says why.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// --- Writing -----------------------------------------------------------------
//
// The program's writes go through these. A buffered file keeps small writes
// in memory, so a full disk shows only when they are flushed; every writer
// therefore checks the flush as well as each write.

// Writes the bytes to an open file; false on an error. A buffered file may
// only take them into its buffer, and a full disk then shows at FlushFile.
bool WriteToFile(QFileDevice& file, std::string_view bytes);
// Hands the buffered bytes to the system; false when not all of them went.
bool FlushFile(QFileDevice& file);
// Why the last write or flush of the file failed: in German where the cause
// is known (full disk, no permission, not a file, in use), else in the
// system's words.
std::string FileErrorText(const QFileDevice& file);
// The German words for a system error number or one of Qt's error texts;
// the text as given when the cause has no German words here.
std::string ErrnoText(int code);
std::string GermanErrorText(const std::string& systemText);

// Why a file cannot be opened as a horoscope file, in German: it is a
// folder, or not a plain file (a pipe, a device). Empty for a plain file
// and for a name that does not exist.
std::string NotAPlainFileReason(std::string_view path);

// A file written whole or not at all, for content made piece by piece: the
// bytes go to a temporary file in the target's folder, which takes the name
// only once every byte is on the disk. Until then, and whenever anything
// fails, an existing file of that name stays as it was.
class TAtomicFile {
public:
  explicit TAtomicFile(const std::string& path);
  // A file not committed is given up.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool Open();
  // False once any write failed; later writes then do nothing.
  bool Write(std::string_view bytes);
  // Flushes, checks and renames over the target. False when any step or
  // earlier write failed: the temporary file is gone, the target untouched.
  bool Commit();
  void Cancel();
  // Why Open, Write or Commit failed.
  const std::string& Error() const { return Error_; }

private:
  bool Fail();

  std::string Path_;
  std::string Target_;  // the file the path names (through a link)
  std::string Temp_;    // the scratch file beside it while it is written
  int Fd_ = -1;
  std::unique_ptr<QFile> File_;
  std::string Error_;
  bool Failed_ = false;
};

// Programs that each read a file, change it and write it whole (a new file
// renamed over the old one) take turns: each holds the system's lock on the
// file that has the name from before its reading until its own new file has
// the name, so that no program's change is written over by another's older
// copy. Without a turn (the file is missing, the file system knows no locks,
// another program kept its turn for ten seconds) it goes on all the same.
class TFileTurn {
public:
  explicit TFileTurn(const std::string& path);
  ~TFileTurn();
  TFileTurn(const TFileTurn&) = delete;
  TFileTurn& operator=(const TFileTurn&) = delete;

private:
  int Fd_ = -1;
};

// Test seam: the disk has room for `bytes` more bytes of what goes through
// WriteToFile. The write that passes the room puts in what fits; the rest
// fails with "no space" as on a full disk: at once for an unbuffered file,
// at the flush for a buffered one. A negative number lifts the limit.
void SetDiskRoomForTests(int64_t bytes);
// Test seam: asked before each write through WriteToFile; a write it
// answers true for puts in nothing and fails with "no space" as above, and
// the writes after it find room again. Empty: no write fails.
void SetWriteFaultForTests(std::function<bool()> fault);

// The open state and name of a file object.
bool IsFileRecOpen(const QFileDevice& file);
std::string GetFileRecName(const QFileDevice& file);
