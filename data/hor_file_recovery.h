#pragma once
// The changes of a horoscope file that wait for its save, kept safe beside
// it: the file the user works on changes on the disk only when it is saved,
// and a program that dies before (a power cut, a kill) would lose every
// record stored since. So each change is appended at once to a file of its
// own beside the data file, "<name>.ungespeichert", and the next program
// that opens the file for writing finds it there and offers it back.
//
// The file starts with a head that names the saved content of the data file
// it applies to (a checksum of it, and its size, time and place on the
// disk); a save makes a new data file, and a journal of another content is
// never applied. After the head come entries, each with its length and a
// checksum, each written in one piece and flushed to the disk: an entry
// that a dying program left torn runs past the journal's end and is left
// out. An entry whose length fits but whose checksum fails, or one that
// runs past the end while whole entries follow it, is damage, not a cut:
// the journal is then kept as it is, and the user told. An
// entry holds what one command changed: records in their stored form (by
// record id), deleted records, the new order of all records, and the note
// sections written since the save and those that go with it. Later entries
// overrule earlier ones record by record. A save, just before its new file
// takes the name, appends a last entry that names the new file's content:
// a journal left by a program that died after that rename holds nothing
// that the file does not.
//
// The save and every road that drops the changes remove the file.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QFile>

// What an entry says beside its records and deletions, and what the
// entries of a journal say of it merged.
struct TJournalLists {
  int64_t Time = 0;     // milliseconds since 1970 of the last entry
  int32_t LastId = -1;  // the highest record id the file has
  bool HasOrder = false;
  std::vector<int32_t> Order;  // the record ids by their places in the index
  bool HasNotes = false;
  std::vector<int32_t> NewSections;      // note sections written since the save
  std::vector<int32_t> DroppedSections;  // note sections that go with the save
  // The content of the file a save put in place with every change before
  // (its size, -1 for none, and checksum), when that is the last entry.
  int64_t SavedSize = -1;
  uint64_t SavedHash = 0;
  // Not empty: that content is another file's, this one's changes saved
  // into it under its name.
  std::string SavedAs;
};

// One entry as it is written.
struct TRecoveryState : TJournalLists {
  std::map<int32_t, std::string> Puts;  // record id -> the record as stored
  // The records of Puts whose note is not the one the saved file gives
  // them, as judged when they were written (the saved records are not read
  // again when the journal is).
  std::set<int32_t> NoteChanged;
  std::set<int32_t> Deleted;

  bool Empty() const { return Puts.empty() && Deleted.empty() && !HasOrder && !HasNotes; }
};

// A record that a journal holds: where its stored form stands in the
// journal's bytes.
struct TJournalRecord {
  int32_t Id = -1;
  uint32_t Size = 0;
  uint64_t At = 0;
  // Its note is not the one the saved file gives it (as judged when it was
  // written).
  bool NoteChanged = false;
  // Taken out of the journal's bytes (or dropped) since.
  bool Taken = false;
};

// What the whole entries of a journal say, merged: later entries overrule
// earlier ones record by record. The records stay in the journal's bytes
// as they were read, and are decoded only where they are used: a journal of
// a long day's work is offered and taken without reading each of its
// records.
struct TJournalContent : TJournalLists {
  QByteArray Bytes;                  // the journal as it was read
  std::vector<TJournalRecord> Puts;  // the last record of each id, by id
  // A record id that no file can have (the journal fits none).
  bool IdOutOfRange = false;
  std::vector<int32_t> Deleted;  // by id, each once

  bool Empty() const { return Puts.empty() && Deleted.empty() && !HasOrder && !HasNotes; }
  bool IsDeleted(int32_t id) const;
  bool HasPut(int32_t id) const { return Find(id) != nullptr; }
  const TJournalRecord* Find(int32_t id) const;
  TJournalRecord* Find(int32_t id);
  // The record in its stored form.
  std::string_view BytesOf(const TJournalRecord& record) const;
};

// The state of the data file on the disk that a journal belongs to. The
// system sets the change time itself at every write, rename or change of
// rights, and no tool can put it back: while all of these stay, so does
// the content.
struct TSavedIdentity {
  int64_t Size = -1;
  int64_t ModifiedNs = 0;
  uint64_t Inode = 0;
  int64_t ChangedNs = 0;
  bool operator==(const TSavedIdentity&) const = default;
};
// The identity of the file as it stands now; Size -1 when it is missing.
TSavedIdentity SavedIdentityOf(const std::string& file);

// The checksum of a file's content, taken piece by piece as it is written.
class TContentHash {
public:
  void Add(const char* data, size_t n);
  uint64_t Value() const;
  int64_t Size() const { return size_; }

private:
  uint64_t h_ = 0x84222325CBF29CE4ull;
  char pending_[8] = {};
  size_t pendingCount_ = 0;
  int64_t size_ = 0;
};

// The checksum of a file's content as it stands now, and the identity it
// was taken for: it is read again only when that identity has changed.
struct TContentStamp {
  TSavedIdentity Of;
  uint64_t Hash = 0;
  bool Known = false;
};
// False when the file cannot be read.
bool ContentHashOf(const std::string& file, TContentStamp& stamp, uint64_t& hash);

// What a look at the journal of a file found.
struct TJournalFound {
  enum TKind {
    jfNone,        // no journal
    jfNothing,     // cut before its first entry: it holds nothing
    jfUnreadable,  // it cannot be read (Why says why)
    jfForeign,     // a file of that name that is no journal of this program
    jfOtherState,  // made for another content or kind of file
    jfSaved,       // its changes are the file's content now
    jfFits,
  };
  TKind Kind = jfNone;
  std::string Why;
  TJournalContent State;  // its whole entries, merged
  int64_t Length = 0;    // where the whole entries end
  int64_t Size = 0;      // the journal's own size
  bool Damaged = false;  // something readable follows an entry that is not
};

class TRecoveryJournal {
public:
  // The journal's name beside the file.
  static std::string NameOf(const std::string& file);
  // Reads the journal of the file of the kind; stamp keeps the checksum of
  // the file where it had to be read. A journal that is no journal of this
  // program comes back with the time it was last written.
  static TJournalFound Inspect(const std::string& file, int kind, TContentStamp& stamp);
  static void Remove(const std::string& file);
  // Moves the journal of the file out of the way under a name that says
  // why ("<name>.ungespeichert-<why>-<time>", the time of its last entry);
  // the new name, or empty when it cannot be renamed.
  static std::string SetAside(const std::string& file, const std::string& why, int64_t time);

  TRecoveryJournal(std::string file, int kind);
  ~TRecoveryJournal();
  TRecoveryJournal(const TRecoveryJournal&) = delete;
  TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

  // Goes on with an existing journal of the file, whose whole entries end
  // at length (a torn entry after them is cut off).
  bool Resume(int64_t length, std::string& why);
  // The same, done only when the next entry is written: a file opened and
  // read without a change leaves its journal as it found it.
  void ResumeLater(int64_t length) { resumeAt_ = length; }
  // Whether entries can be appended, resuming the journal where that is
  // still to be done; false (why tells the cause) when it cannot.
  bool ReadyToAppend(std::string& why);
  // Appends one entry; false (why tells the cause) when it could not be
  // written whole, the journal then ends with its entries before.
  bool Append(const TRecoveryState& entry, std::string& why);
  // Writes the journal anew with the whole state, for the saved file as it
  // stands now, whose content has the checksum (beside it, then under the
  // name).
  bool Rewrite(const TRecoveryState& whole, uint64_t contentHash, std::string& why);
  bool IsOpen() const { return file_.isOpen() || resumeAt_ >= 0; }

private:
  std::string dataFile_;
  int kind_;
  QFile file_;
  int64_t length_ = 0;
  int64_t resumeAt_ = -1;  // where a journal still to be resumed ends
};

class CHorDatei;

// Whether the file is a journal of this program (one set aside under a name
// of its own, say).
bool IsRecoveryJournal(const std::string& name);
// The records that a journal holds, as a file of their kind opened read
// only: a copy of them in the private temporary folder, named after the
// journal, with the notes of the file it was kept for. Empty when it
// cannot be read or the copy cannot be made.
std::unique_ptr<CHorDatei> OpenJournalAsFile(const std::string& journal);
