#pragma once
// Replacing a horoscope file whole: the one way in which every command that
// writes a whole file puts its new version in place (the save, "Speichern
// unter" in either format, "Markierte kopieren" with "Überschreiben" and
// with "Anhängen", the calendar export and the search hits with "Löschen").
//
// The new version is written beside the name into a scratch file of its
// own, and a data file's new notes into a scratch notes file beside that.
// Only when they are whole does a copy (or link) of the old file, and of
// its notes, become the backup, and the new files take the names. A data
// file and its notes cannot change names in one step, so they do it in this
// order:
//   1. the new notes are marked ready: they take the name
//      "<notes>.neu-<number>-<time>", the scratch data file's number on the
//      disk and the time it was written, which its rename keeps (an empty
//      file when the new version has no notes);
//   2. the scratch data file takes the name: from here on the new version
//      is the file;
//   3. the ready notes take the notes' name (or, empty, remove the notes).
// Ready notes that carry the number and time of the data file now under
// the name belong to it: every open of the file that may write, and every
// later replace, finishes step 3 first; an open that may not reads the
// notes from the ready file. Ready notes of any other file never took
// effect; the next replace of the file removes them.
// So after a program is killed at any point the file opens with the old
// records and the old notes, or with the new ones and theirs. A failure
// before step 2 leaves the old pair as it was and is told in one message
// that names the cause.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CHorDatei;
class THorFileLock;
struct TLockOwner;
enum TSaveStep : int;

// The backup name of a file in the backup folder of the settings (beside the
// file without settings).
std::string HorBackupNameOf(const std::string& file);

// Tells that another program has the file open, naming it as far as its
// lock tells, and what becomes of this program's wish: overwrite (the file
// is not overwritten) or open (it opens write-protected).
void ReportHorFileInUse(const std::string& title, const TLockOwner& owner, bool overwrite);
// Why a file another program holds cannot be written ("die Datei wird von
// einem anderen Programm benutzt (Rechner …, Prozess …)"), for a message
// that says what did not happen.
std::string HorFileInUseCause(const TLockOwner& owner);
// Removes the scratch files a save or a copy into the file left when it
// was cut before its rename (".NAME.~XXXXXX", with its notes), and the
// unfinished new journal of the file. Only for a caller that holds the
// file's lock alone: no other program, nor another object of this one,
// can be writing them then.
void RemoveScratchLeftBeside(const std::string& file);
// Tells that no lock can be made beside the file, and why: without one,
// another program could write into the file at the same time. With
// overwrite the file is not written (not made, when it does not exist);
// else it opens write-protected.
void ReportHorFileNoLock(const std::string& title, const std::string& reason, bool overwrite, bool exists);

// The cause of a failed write as the user is told it: one that names a file
// of the program's own (the scratch file of a replace or its notes, the undo
// file of an edit in place) keeps only what befell it, for the message names
// the user's file.
std::string CauseForUser(const std::string& why);

// The name of a file without its folder, as messages name it.
std::string TitleOf(const std::string& name);

// One message for every horoscope that a copy into another file left out.
void ReportHoroscopesLeftOut(const std::vector<std::string>& names, const std::string& target);

// The save-step hook of hor_file.h asked for one step; true when the step
// is to fail.
bool SaveStepFaulted(TSaveStep step);

// The notes file a data file is to be read with: the notes' name, or ready
// notes made for the data file now under the name (a replace that stopped
// between its steps 2 and 3). With mayWrite such notes are put in place
// first; while they cannot be, their name comes back, and why says why.
std::string NotesOfReplacedFile(const std::string& dat, bool mayWrite, std::string* why = nullptr);

// The steps that decide what a power cut leaves of a file put in place: a
// file's bytes forced onto the disk, a rename, a folder's list of names
// forced onto the disk, a file removed. A system may keep a renamed file's
// bytes in memory for seconds after the rename: without the first step a
// power cut can leave the name on an empty file, and without the third the
// rename itself may be undone. Every replace and the journal of unsaved
// changes take these steps from here; a test puts a recorder in between.
class IDiskSteps {
public:
  virtual ~IDiskSteps() = default;
  virtual bool SyncFile(const std::string& path);
  // The same for a file held open (the journal), by its handle.
  virtual bool SyncOpenFile(int fd, const std::string& path);
  virtual bool SyncFolderOf(const std::string& path);
  virtual bool Rename(const std::string& from, const std::string& to);
  // True when the file is gone (or was not there).
  virtual bool Remove(const std::string& path);
};
IDiskSteps& DiskSteps();
// The caller keeps ownership; nullptr puts the system's own steps back.
void SetDiskSteps(IDiskSteps* steps);

class THorFileReplace {
public:
  // What becomes of a data file's notes: the save writes the records alone
  // and changes the notes in place (rmSave); the other commands make the
  // whole file anew, its notes with it (rmWhole), or add to a copy of the
  // file and its notes, whose records stay where they were (rmAppend:
  // horoscopes taken from them keep their records). An exchange file keeps
  // its notes in itself.
  enum TMode { rmSave, rmWhole, rmAppend };

  // kind 1 data file, 2 exchange file.
  THorFileReplace(std::string name, int kind, TMode mode);
  // The scratch files of a replace that was not put in place go.
  ~THorFileReplace();
  THorFileReplace(const THorFileReplace&) = delete;
  THorFileReplace& operator=(const THorFileReplace&) = delete;

  // Takes the file's lock, finishes a replace that a killed program left
  // half-done and makes the scratch file. False after one message: another
  // program has the file open, or no scratch file can be made.
  bool Begin();

  const std::string& Name() const { return name_; }
  // The scratch file; empty before Begin and when it could not be made.
  const std::string& Scratch() const { return scratch_; }

  // The scratch files take a copy of a file of the same kind (and, for a
  // data file, of its notes). False after the message.
  bool CopyFrom(const std::string& file);

  // A new file object of the kind on the scratch file, which the caller
  // fills. Horoscopes that it cannot take are collected in LeftOut, not
  // reported one by one. Empty after the message when it cannot be opened.
  std::unique_ptr<CHorDatei> OpenScratch();
  // Closes the filled object, puts its file in place and, with reopen,
  // opens the object again under the name; then tells of the horoscopes
  // left out. False after the message when the object could not write its
  // file whole or the file could not be put in place.
  bool CommitFile(CHorDatei& file, bool reopen);

  // Puts the scratch files in place (the steps above). False after the
  // message; the old file and its notes then stand as they were.
  bool Commit();
  // Gives the replace up: the scratch files go and the user is told why.
  // Always false.
  bool Fail(const std::string& why);

  // The message of a failure, given the cause; by default "Die Datei ...
  // konnte nicht geschrieben werden (...)". A caller that tells the user in
  // its own words replaces it.
  std::function<void(const std::string& why)> Report;
  // Called with the scratch file, whole and on the disk, just before it
  // takes the name (a journal of unsaved changes is marked with the file
  // its changes are about to be in).
  std::function<void(const std::string& scratch)> BeforeRename;
  // What the command did before the replace, told after its failure by the
  // default message (a sentence; empty: nothing).
  std::string AlsoDone;
  // The horoscopes that the file object could not take, with the reason.
  std::vector<std::string> LeftOut;

private:
  bool WithNotes() const { return kind_ == 1 && mode_ != rmSave; }
  std::string ScratchNotes() const;
  void Drop();

  std::string name_;
  int kind_;
  TMode mode_;
  bool existed_;
  std::shared_ptr<THorFileLock> lock_;
  std::string scratch_;
  // The access rights the new file is to have (those of the old one).
  int permissions_ = 0;
  std::string ready_;
  bool committed_ = false;
};
