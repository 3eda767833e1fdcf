#pragma once
// A horoscope file as a list of numbered records with state bits: the
// common part of the program's own data files (dat_file.h) and the AAF
// exchange files. Callers see the records numbered from 0 in the order the
// user sees them; an index maps these list positions to the records' places
// in the file (the record ids), and a cache keeps the records used last.
//
// Saving rewrites the whole file into a scratch file of its own beside it;
// only when that file is complete does a copy of the previous version become
// the backup and the new one take the name in one rename, so the name always
// holds a whole file. A failure on the way is reported and leaves the file
// as it was. Every command that writes a whole file goes this way
// (hor_file_replace.h), a data file's notes along with it.
//
// Texts in and out are UTF-8.

#include "calc/horoscope_record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QFile;
class TChunkHead;
class TRecoveryJournal;
struct TRecoveryState;
struct TJournalContent;
struct TJournalFound;
struct TContentStamp;
class THorBasis;
class THorFileLock;
class THorFileDurability;

// Modes of Open and OpenHorDatei.
enum : int {
  omOpen = 0,      // open, or create when missing
  omCreate = 1,    // create anew
  omReadOnly = 2,  // read only: no lock is taken and nothing is ever written
};

// State bits of an index entry.
enum : uint8_t {
  hsMarked = 1,     // marked by the user
  hsMoveMark = 2,   // set and cleared within the file window's "marked to the top"
  hsChecked = 4,    // checked by its class since it was last read from the file
  hsCached = 8,     // in the record cache
  hsFaulty = 32,    // failed the checks; a placeholder stands in for it
  hsDeleted = 64,   // hidden from the list
  hsChanged = 128,  // the cached record differs from the file
};

// Modes of SetState.
enum : int { ssClear = 0, ssSet = 1, ssToggle = 2 };

// Types of the journal entries.
enum : int { jtNew = 0, jtReplace = 1, jtDelete = 2, jtOrder = 3, jtText = 4 };

// What the files ask of the main window: progress and abort of long loops,
// and the state byte that says whether more than one record is marked. The
// application shell installs its implementation; until then nothing is shown
// and nothing is ever aborted.
class IHorFileHost {
public:
  virtual ~IHorFileHost() = default;
  // Flag bit 0 with a text: show the text (a part after "|" is the abort
  // question) and the gauge; an empty text only moves the gauge; flag 0
  // hides the gauge.
  virtual void ShowProgress(int /*flags*/, const std::string& /*text*/, double /*percent*/) {}
  // An empty text shows the status bar's standard hint.
  virtual void ShowStatusText(const std::string& /*text*/) {}
  virtual void ProcessMessages() {}
  virtual bool AbortRequested() { return false; }
  virtual void SetStateFlag(int /*position*/, bool /*value*/) {}
};
IHorFileHost& HorFileHost();
// The caller keeps ownership; nullptr puts the stand-in back.
void SetHorFileHost(IHorFileHost* host);

// The window that shows a file.
class IHorFileWindow {
public:
  virtual ~IHorFileWindow() = default;
  virtual void AddEntry(int /*position*/) {}
  virtual void RepaintEntry(int /*position*/) {}
  virtual void RepaintList() {}
  // The file's unsaved changes may have come or gone (HasUnsavedChanges).
  virtual void UnsavedChanged() {}
};

// One cached record: a data-file record or a parsed AAF record.
struct TaRAM {
  int32_t Id = -1;
  TARec Rec;
  std::unique_ptr<TChunkHead> Chunk;
  TaRAM();
  ~TaRAM();
};

// The record cache; the entry at the front was used last.
struct TRamList {
  static constexpr int kMaxEntries = 257;
  uint8_t Kind = 0;  // 1 data file, 2 AAF file
  std::vector<std::unique_ptr<TaRAM>> Items;
  int Count() const { return static_cast<int>(Items.size()); }
  // The index of the entry holding the id; -1 when none.
  int Find(int32_t id) const;
  void MoveToFront(int i);
  void Clear() { Items.clear(); }
};

class CHorDatei {
public:
  static constexpr int kBucketSize = 128;
  static constexpr int kBucketCount = 128;
  static constexpr int kMaxRecords = kBucketSize * kBucketCount;  // 16384
  static constexpr int kMaxSortRecords = 101462217;

  CHorDatei();
  virtual ~CHorDatei();
  CHorDatei(const CHorDatei&) = delete;
  CHorDatei& operator=(const CHorDatei&) = delete;

  // --- virtual operations, in the order of the class's table ---
  virtual void Close(bool deleteIfUnnamed);
  virtual void DeleteIfUnnamed();
  virtual std::unique_ptr<THorBasis> GetHoroscope(int n) = 0;
  // False when the record could not be written.
  virtual bool PutHoroscope(int n, THorBasis& horoscope) = 0;
  virtual std::string GetFullName(int n) = 0;
  virtual void SetFullName(int n, const std::string& text) = 0;
  virtual std::string GetName(int n) = 0;
  virtual void SetName(int n, const std::string& surname) = 0;
  virtual std::string GetVorname(int n) = 0;
  virtual void SetVorname(int n, const std::string& first) = 0;
  virtual std::string GetQuelle(int n) = 0;
  virtual void SetQuelle(int n, const std::string& source) = 0;
  virtual std::string GetOrt(int n) = 0;
  // i = 1..6; i = 0 gives all six, each followed by a NUL character.
  virtual std::string GetIndexCode(int n, int i) = 0;
  virtual void SetIndexCode(int n, int i, const std::string& code) = 0;
  // Called before record n is deleted.
  virtual void NotifyDelete(int n);
  // Mode 0 opens (or creates) the file, mode 1 creates it anew, mode 2 reads
  // it only. A file that another program has open (its lock says so) is
  // opened write-protected after a message, and is not created anew. False
  // when the file could not be opened; the object is then closed.
  virtual bool Open(const std::string& name, int mode) = 0;
  // False when nothing was appended (write-protected file, full index,
  // failed write); the horoscope is marked stored only on success.
  virtual bool Append(THorBasis& horoscope);
  virtual bool Replace(THorBasis& horoscope, int n);
  virtual bool ReleaseMemory(int amount);
  // Writes record n in its stored form to the end of another open file.
  virtual bool WriteRecordTo(QFile& target, int n) = 0;
  // Writes cache entry i back to the file.
  virtual bool WriteBackCached(int i) = 0;
  // The full rewrite; false (after a message) when the file was not saved.
  virtual bool Save();
  // Kind 1 data file, 2 AAF. A new object holds the new file (created comes
  // back with it, this object stays open as it was): for a change of class
  // a horoscope that the new file cannot hold is left out, and all that
  // were left out are reported together; in the same class the records go
  // as they stand, notes and all. Either way the new file holds what this
  // object holds, unsaved changes included, while this file stays on the
  // disk as it was saved last. The new file is written beside the name and
  // replaces a file of that name only when whole; when the disk fails, one
  // message says why, created stays empty and the file of that name stays
  // as it was. Under this file's own name the file is saved. False when the
  // new file could not be made or is not complete.
  virtual bool SaveAsKind(const std::string& name, int kind, std::unique_ptr<CHorDatei>& created);
  virtual bool FlushModified();
  // The notes editor's text of record n.
  virtual void LoadNotes(int n, std::string& memo) = 0;
  virtual void StoreNotes(int n, const std::string& memo, const std::vector<std::string>* infoLines) = 0;
  virtual void LoadHoroscope(int n, std::unique_ptr<THorBasis>& variable);
  // Whether record n holds lines that its horoscope does not carry (those
  // of other programs in an exchange file), which a copy into the other
  // format cannot keep.
  virtual bool HoldsForeignLines(int /*n*/) { return false; }

  // --- naming ---
  const std::string& GetFileName() const { return fileName_; }
  std::string GetFilePath() const;
  std::string GetBaseName() const;
  std::string GetExtension() const;
  std::string GetFileTitle() const;
  std::string GetDescription() const;
  std::string GetSavedName() const;
  // Also true while another program has the file open, and for a file
  // opened to be read only.
  bool IsWriteProtected() const;
  bool IsLockedByOther() const { return lockedByOther_; }
  // The warning "... ist schreibgeschützt!" for a write-protected file; true
  // when it was given (the change is then refused).
  bool RefuseIfWriteProtected() const;
  bool IsOpen() const { return open_; }
  // The file the user works on (the file window's) keeps every change in
  // memory until it is saved: appends, stores and edits of records, and a
  // data file's notes go into new sections whose old ones go with the save.
  // So the file on the disk always stands as the user saved it last, and
  // changes that are dropped leave nothing behind. Other file objects (the
  // scratch files of a replace, a file a horoscope is stored into and saved
  // at once) write their records through as they are put.
  void KeepChangesUntilSave(bool keep) { keepChanges_ = keep; }
  bool KeepsChangesUntilSave() const { return keepChanges_; }
  // Such a file keeps its changes safe beside it as well, in a journal
  // that each change brings up to date (hor_file_recovery.h) and that the
  // save or a drop of the changes removes. The changes of one command go
  // into one entry: while a batch lives they wait, and the last batch to
  // end writes them.
  class TChangeBatch {
  public:
    explicit TChangeBatch(CHorDatei& file);
    ~TChangeBatch();
    TChangeBatch(const TChangeBatch&) = delete;
    TChangeBatch& operator=(const TChangeBatch&) = delete;

  private:
    CHorDatei& file_;
  };
  // Looks for the journal that a program which ended without saving left
  // for this file; when it holds changes, one message tells what they are
  // and offers them back: "Ja" makes them this object's unsaved changes,
  // "Nein" drops them, and the file stays as it was saved last. An object
  // that writes through saves the changes taken at once, before anything
  // of its own; where that save fails, it closes (IsOpen tells) and the
  // journal stays. Only an object that may write the file, holds its lock
  // and is the only one of this program on the file asks. A journal of
  // another state of the file (changed since by something else) is never
  // applied: one message says so, and it is kept aside under a name of its
  // own. True when changes were taken.
  bool OfferRecovery();
  bool IsNamed() const { return named_; }
  void SetNamed(bool named) { named_ = named; }
  const std::string& ClassExtension() const { return classExtension_; }

  // --- records and states (0 <= n <= LastPosition()) ---
  int LastPosition() const { return lastPosition_; }
  int Count() const { return lastPosition_ + 1; }
  int32_t LastRecordId() const { return lastRecordId_; }
  int MarkedCount() const { return markedCount_; }
  int ChangedCount() const { return changedCount_; }
  bool StructureChanged() const { return structureChanged_; }
  // Something changed since the file was last saved (or opened).
  bool HasUnsavedChanges() const { return structureChanged_ || changedCount_ > 0; }
  bool TestState(int n, uint8_t bits) const;
  void SetState(int n, uint8_t bits, int mode);
  int32_t GetRecordId(int n, bool compact = false) const;
  int PositionOfId(int32_t id) const;
  // The place of record n in the file on the disk: its record id while the
  // disk holds the record there with the same person, else -1.
  int32_t SavedPlaceOf(int n);
  std::unique_ptr<THorBasis> GetMarkedHoroscope(int k);

  // --- saving, sorting, journal ---
  // now: flush and save without asking. Else ask when something changed;
  // returns the answer (mrYes, mrNo, mrCancel), 1 when nothing was asked or
  // after a save without asking. A failed save answers mrCancel.
  int QuerySave(bool now);
  // False when the sort was refused or aborted (the order is then unchanged).
  bool Sort(int kind, bool foldCase, bool descending, int pointCode, double factor);
  std::string SortKey(int kind, int n, int pointCode, double factor);

  // While a list is given, horoscopes that cannot be written are added to
  // it (with the reason) instead of being reported one by one.
  void CollectFailures(std::vector<std::string>* list) { collectedFailures_ = list; }
  // The cause (in German) of the last put that failed on the disk itself;
  // empty while none has.
  const std::string& WriteFailure() const { return writeFailure_; }

  IHorFileWindow* FileWindow = nullptr;
  bool Bulk = false;
  // The note operations of the data files keep a decoded horoscope here.
  std::unique_ptr<THorBasis> CachedHoroscope;

protected:
  struct TBucket {
    int32_t Hidden = 0;
    int32_t Ids[kBucketSize] = {};
    uint8_t States[kBucketSize] = {};
  };

  // The common part of Open: the named flag or a generated "DATEN_" name,
  // the file's lock, an empty index and cache. Mode 1 deletes the file
  // first. False when the file is not to be opened (another program has the
  // file, or no lock can be made, and mode 1 would create it anew).
  bool OpenBase(const std::string& name, int mode);
  // Lets go of the file's lock; a save keeps it while it reopens the file.
  void ReleaseLock();
  // The lock of fileName_; false after a message when another program has
  // the file, or no lock can be made beside it, and mode 1 would create it
  // anew. Either makes a file that could be written write-protected for
  // this object, after a message.
  bool TakeLock(int mode);
  // A free generated name ("DATEN_n"), locked for this object.
  std::string TakeScratchName();
  // Registers the ids 0..count-1 of a freshly opened file; false (after a
  // message) when the file holds more records than the index can.
  bool RegisterAll(int32_t count);
  // Adds the entry for an id; false when the index is full.
  bool RegisterId(int32_t id);
  // The index slot (bucket * 128 + slot) of list position n.
  int Locate(int n) const;
  uint8_t& StateAt(int slot);
  uint8_t StateAt(int slot) const;
  int32_t IdAt(int slot) const;
  // The index slot holding an id; -1 when none.
  int SlotOfId(int32_t id) const;
  void ClearIndex();
  // Tells the window that shows the file that its unsaved changes may have
  // come or gone.
  void TellUnsaved()
  {
    if (FileWindow) FileWindow->UnsavedChanged();
  }
  // Journal entries of this file; a journal that cannot be written is logged.
  void WriteJournal(int type, THorBasis* horoscope, int position, const std::string& text);
  // Deletions of note sections wait until the records that refer to them
  // are gone from the file; the data files carry them out.
  virtual void AfterSave() {}
  // This file was written from the other one of its class, notes file and
  // all: the notes that only the other's saved records name go.
  virtual void DropNotesOnlySavedOf(const CHorDatei& /*source*/) {}
  // Writes the records in their order between what comes before and after
  // them, and flushes; with journal the order goes into the journal. False
  // when a write failed or the user stopped it (aborted).
  bool WriteWholeTo(QFile& out, bool journal, bool& aborted);
  // What the save pass writes before the first record and after the last
  // one (an exchange file keeps the lines that belong to no record).
  virtual bool WriteLeadTo(QFile& /*target*/) { return true; }
  virtual bool WriteTailTo(QFile& /*target*/) { return true; }
  // Reports a failed save and leaves the file as it was.
  void ReportSaveFailure(const std::string& why);
  // Reports a horoscope that could not be written, with the reason the put
  // gave; while failures are collected, it only adds it to the list.
  void ReportWriteFailure(THorBasis& horoscope);
  // A record that failed its checks keeps its bytes: a change of one of its
  // fields is refused with a message. True when refused.
  bool RefuseFaultyEdit(int n);
  // The full name of the record with the id as it stands on the disk
  // (empty when it cannot be read).
  virtual std::string StoredFullName(int32_t /*id*/) { return {}; }
  // The cache entry that may give its place to another record: the one used
  // least recently, but while changes are kept until the save, only one
  // that holds none (a deleted record's may go); -1 when none may.
  int ReusableCacheEntry() const;

  // --- the journal of unsaved changes ---
  // What changed, for the journal's next entry.
  void MarkRecoveryPut(int32_t id);
  void MarkRecoveryDelete(int32_t id);
  void MarkRecoveryOrder();
  void MarkRecoveryNotes();
  // Writes the entry of what changed; a journal that cannot be written is
  // told once (the changes stay in memory and can still be saved), and the
  // next entry writes the journal anew and whole.
  void FlushRecovery();
  // The changes are saved or dropped: the journal goes.
  void DiscardRecovery();
  // The changes are about to be saved into the file of that name, whose new
  // version (the scratch file, whole and on the disk) takes the name next:
  // the journal says so first, and a journal left by a program that dies
  // after the rename is then removed without an offer.
  void MarkRecoverySavedAs(const std::string& name, const std::string& scratch);
  bool RecoveryWanted() const;
  // The stored form of a changed record for the journal, and the way back
  // into the cache as a changed record; false when there is none, or the
  // journal's bytes are no record of this class.
  virtual bool RecordForRecovery(int32_t /*id*/, std::string& /*bytes*/) { return false; }
  virtual bool RestoreRecord(int32_t /*id*/, std::string_view /*bytes*/) { return false; }
  // A data file's note sections of its unsaved changes: into an entry, back
  // from a journal taken, and removed with a journal that is refused.
  virtual void NotesForRecovery(TRecoveryState& /*entry*/) {}
  virtual void RestoreNotes(const TJournalContent& /*state*/) {}
  virtual void DropRecoveredNotes(const TJournalContent& /*state*/) {}
  // Whether a record in its stored form carries a note other than the one
  // its saved record has (none for a record the file does not hold yet).
  virtual bool NoteDiffersFromSaved(int32_t /*id*/, const std::string& /*bytes*/) { return false; }
  bool RecoveryFits(const TJournalContent& state) const;
  // Makes the journal's changes this object's; its records stay in the
  // journal's bytes (state gives them up) until they are used.
  void ApplyRecovery(TJournalContent& state);
  // The index in the cache of the record with the id: a record of a journal
  // taken that is used for the first time goes into the cache. -1 when the
  // cache does not hold it.
  int CacheIndexOf(int32_t id);
  int TakeHeldRecord(int32_t id);
  void DropHeldRecords();
  // The journal that does not fit the file goes out of the way, with a
  // word.
  void SetRecoveryAside(const TJournalFound& found);
  // The journal that cannot be read goes out of the way, with a word.
  void ReportUnreadableRecovery(const std::string& why, int64_t time);
  // The question of OfferRecovery, with what is said of a damaged journal;
  // empty when the journal changes nothing.
  std::string RecoveryQuestion(const TJournalContent& state, const std::string& damage = {});

  // Why the last put refused its horoscope or failed to write it.
  std::string putProblem_;
  // Set when a put failed on the disk itself (full, gone, refused) rather
  // than on a horoscope the file cannot hold: the cause, in German.
  std::string writeFailure_;
  // While set, ReportWriteFailure adds to this list instead of asking.
  std::vector<std::string>* collectedFailures_ = nullptr;

  std::string fileName_;
  bool busy_ = false;
  bool open_ = false;
  int lastPosition_ = -1;
  int32_t lastRecordId_ = -1;
  int markedCount_ = 0;
  int changedCount_ = 0;
  std::unique_ptr<TBucket> buckets_[kBucketCount];
  TRamList cache_;
  bool named_ = false;
  // Saved by the user (a save question answered "Ja") while it had no name
  // of the user's: its generated name holds the user's records now.
  bool savedUnnamed_ = false;
  std::string classExtension_;
  bool structureChanged_ = false;
  // Set while Save closes and reopens the file.
  bool saving_ = false;
  bool keepChanges_ = false;
  // The number of records the file on the disk holds (ids below it stand there).
  int32_t savedCount_ = 0;
  // The lock of the open file (none for a file read only or where no lock
  // can be made), and whether another program holds it instead.
  std::shared_ptr<THorFileLock> lock_;
  std::string lockedName_;
  bool lockedByOther_ = false;
  bool noLock_ = false;  // no lock can be made beside the file: write-protected
  bool readOnly_ = false;
  // Index slot of each record id (kept beside the buckets, so that cache
  // entries and ids find their state without a walk).
  std::vector<int32_t> slotOfId_;
  // The journal of the unsaved changes and what waits for its next entry.
  std::unique_ptr<TRecoveryJournal> recovery_;
  int recoveryDepth_ = 0;
  bool recoveryPending_ = false;
  std::set<int32_t> recoveryPuts_;
  std::set<int32_t> recoveryDeletes_;
  bool recoveryOrder_ = false;
  // The journal lacks changes (a write failed): the next entry writes it whole.
  bool recoveryBroken_ = false;
  // The user was told that the journal cannot be written.
  bool recoveryTold_ = false;
  // A journal that could not be read nor set aside stays under its name:
  // none of this object's is written over it.
  bool journalKept_ = false;
  // What this file wrote beside its records (its notes), which reaches the
  // disk before the journal or a save relies on it.
  std::unique_ptr<THorFileDurability> durability_;
  // The checksum of the saved file's content, which ties the journal to it.
  std::unique_ptr<TContentStamp> savedStamp_;
  // The changed records of a journal taken that have not been used yet, in
  // the journal's bytes as they were read when it was offered (a change of
  // the journal on the disk since does not reach them), and how many.
  std::unique_ptr<TJournalContent> held_;
  int heldLeft_ = 0;
};

// The file object for a name: "AAF" or "TXT" makes an AAF file (through the
// factory that the AAF class installs), anything else a data file, the
// latter only when its size is a multiple of 340 or mode is 1. Empty when the
// file cannot be opened or has the wrong size.
// A folder or a name that is not a plain file (a pipe, a device) is refused
// with a message. With mode 0, a missing name whose backup or a file of a
// stopped save is there is reported and the backup offered.
std::unique_ptr<CHorDatei> OpenHorDatei(const std::string& name, int mode);
// The file object for a name that is written through at once, as
// OpenHorDatei with mode 0 opens it (a store into a file that the file
// window does not show, copies appended to it): unsaved changes that a
// killed program left for the file are offered first (OfferRecovery) and,
// taken, saved into it before anything else is written. Empty when the
// file cannot be opened, or the changes taken cannot be saved.
std::unique_ptr<CHorDatei> OpenHorDateiToWrite(const std::string& name);
// True when the last OpenHorDatei that gave nothing told the user why.
bool OpenRefusalShown();
// The AAF class registers its maker here.
using THorDateiMaker = std::unique_ptr<CHorDatei> (*)();
void SetAafDateiMaker(THorDateiMaker maker);
// The kind of file for a name, as OpenHorDatei chooses the class: 2 for an
// exchange file (".AAF", ".TXT"), else 1 for a data file.
int HorFileKindOf(const std::string& name);
// A new, closed file object of the kind (1 data file, 2 exchange file);
// empty when the exchange class is not installed.
std::unique_ptr<CHorDatei> NewHorDatei(int kind);

// The journal block of a change (only when the settings name a journal file).
void WriteJournalEntry(CHorDatei* file, int type, THorBasis* horoscope, int position,
                       const std::string& text);

// The new file (no name yet) of a program that ended without a save (a
// crash, a power cut) comes back: its empty file in the horoscope folder,
// its work in the journal beside it, which is offered (OfferRecovery). The
// first one taken comes back open, without a name again and its work as
// unsaved changes, for the file window; empty when none is taken. An empty
// new file that no program has open, whose journal holds nothing or was
// refused, goes on the way with its notes and its lock.
std::unique_ptr<CHorDatei> OpenNewFileLeftUnsaved();

// The smallest position m <= n such that every record from m to n - 1 equals
// the horoscope in own time, kind, place and house system.
int FindStartOfEqualRun(CHorDatei& file, int n, THorBasis& horoscope);

// Stores a horoscope (and the rest of its series) into a file: over record
// `position`, or appended for a negative position. With an open file of the
// same name it stores there without saving; otherwise the file is opened,
// stored into and saved, and its actual name comes back in fileName. False
// when the horoscope could not be stored; it is then not marked stored.
bool SaveHoroscopeToFile(THorBasis& horoscope, std::string& fileName, int position,
                         CHorDatei* openFile, bool keepNotes);

// Copies the marked records of a file, with their notes, to the end of
// another file and saves that file, in a copy of it that takes its place
// (its notes with it) only when whole; without append, the copies with
// their notes replace the file and its notes whole. False when any record could
// not be copied or the target not be saved: a move then keeps its
// originals. With failure given, a replace that fails, or a failing disk
// that stops the copy, tells its cause there instead of in a message of its
// own.
bool WriteMarkedTo(CHorDatei& source, const std::string& targetName, bool append,
                   std::string* failure = nullptr);

// What horoscopes lose on their way into a file that cannot hold all of
// them: a pair's partners' birth data, the end of long names, letters the
// file's code page lacks, commas an exchange file cannot keep. Gathered
// while they go in, told after, one message for each kind.
class TStoreLosses {
public:
  // Runs store, which puts the horoscope into target, and notes what the
  // target kept of it when it did; store's answer.
  bool Store(CHorDatei& target, THorBasis& horoscope, const std::function<bool()>& store);
  // Appends the horoscope to target; false, with the horoscope named in
  // leftOut, when the target did not take it (a date beyond the ephemeris).
  bool Append(CHorDatei& target, THorBasis& horoscope, std::vector<std::string>& leftOut);
  // The messages, for a target of this title.
  void Report(const std::string& title) const;

private:
  std::vector<std::string> partners_, cut_, letters_, semicolons_;
};

// Gives a horoscope the notes that its record in the file it came from
// holds now (a data file's notes as their text); one whose record is no
// longer there loses the notes it carried. A horoscope of no file keeps its own.
void LoadNotesOf(THorBasis& horoscope);

// Fault injection for tests: called before each step of a save or of any
// other replace of a whole file; a step for which it answers true fails as
// if the system had refused it. svCreated (the scratch file exists) and
// svReplaced (the new version has the name) only report the step; what the
// hook answers there is not used. The steps of the notes come only where a
// data file's notes are replaced along with it (a conversion of an
// exchange file into a data file too): svBackupNotes (the backup of the old
// notes), svNotesReady (the new notes are marked ready beside the scratch
// file) and svNotesRename (the ready notes take the notes' name).
enum TSaveStep : int {
  svWriteTemp = 0,
  svBackup = 1,
  svRename = 2,
  svCreated = 3,
  svReplaced = 4,
  svBackupNotes = 5,
  svNotesReady = 6,
  svNotesRename = 7,
};
using TSaveFaultHook = std::function<bool(TSaveStep step)>;
void SetSaveFaultHook(TSaveFaultHook hook);
