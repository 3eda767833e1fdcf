#pragma once
// Paths, files and temporary files.
//
// Paths are UTF-8 with "/" as separator. Paths read from settings or data
// files may still carry the backslashes and drive letters of the files'
// Windows past; PathFromStored turns them into paths of this system.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QFileDevice;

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

// dir + "/$DALVOS$.TMP", the scratch file of a full rewrite of a data file;
// empty when such a file exists and cannot be deleted.
std::string TempNameIn(std::string_view dir);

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

// The open state and name of a file object.
bool IsFileRecOpen(const QFileDevice& file);
std::string GetFileRecName(const QFileDevice& file);
