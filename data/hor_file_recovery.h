#pragma once
// The changes of a horoscope file that wait for its save, kept safe beside
// it: the file the user works on changes on the disk only when it is saved,
// and a program that dies before (a power cut, a kill) would lose every
// record stored since. So each change is appended at once to a file of its
// own beside the data file, "<name>.ungespeichert", and the next program
// that opens the file for writing finds it there and offers it back.
//
// The file starts with a head that names the saved state of the data file
// it applies to (its size, time and place on the disk); a save makes a new
// data file, and a journal of another state is never applied. After the
// head come entries, each with its length and a checksum, each written in
// one piece and flushed to the disk: an entry that a dying program left
// torn fails its checksum and is left out with everything behind it. An
// entry holds what one command changed: records in their stored form (by
// record id), deleted records, the new order of all records, and the note
// sections written since the save and those that go with it. Later entries
// overrule earlier ones record by record.
//
// The save and every road that drops the changes remove the file.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QFile>

// What the entries of a journal say, merged; also one entry as written.
struct TRecoveryState {
  int64_t Time = 0;         // milliseconds since 1970 of the last entry
  int32_t LastId = -1;      // the highest record id the file has
  std::map<int32_t, std::string> Puts;  // record id -> the record as stored
  std::set<int32_t> Deleted;
  bool HasOrder = false;
  std::vector<int32_t> Order;  // the record ids by their places in the index
  bool HasNotes = false;
  std::vector<int32_t> NewSections;      // note sections written since the save
  std::vector<int32_t> DroppedSections;  // note sections that go with the save

  bool Empty() const { return Puts.empty() && Deleted.empty() && !HasOrder && !HasNotes; }
  // Takes in a later entry.
  void Merge(TRecoveryState&& later);
};

// The state of the data file on the disk that a journal belongs to.
struct TSavedIdentity {
  int64_t Size = -1;
  int64_t ModifiedNs = 0;
  uint64_t Inode = 0;
  bool operator==(const TSavedIdentity&) const = default;
};
// The identity of the file as it stands now; Size -1 when it is missing.
TSavedIdentity SavedIdentityOf(const std::string& file);

class TRecoveryJournal {
public:
  // The journal's name beside the file.
  static std::string NameOf(const std::string& file);
  // Reads the journal of the file: false when there is none, its head is
  // not whole, or it belongs to another state of the file or another kind
  // of file. length gets the length of its whole entries.
  static bool Read(const std::string& file, int kind, TRecoveryState& state, int64_t* length = nullptr);
  // Reads the whole entries of the journal of the file whatever state of
  // the file its head names: false when there is none, or it is too short
  // to hold an entry. A file of that name that is no journal of this
  // program comes back with foreign set, no entries and the time it was
  // last written.
  static bool ReadAny(const std::string& file, TRecoveryState& state, bool& foreign);
  static void Remove(const std::string& file);
  // Moves the journal of the file out of the way under a name that says
  // that it no longer fits the file ("<name>.ungespeichert-veraltet-<time>",
  // the time of its last entry); the new name, or empty when it cannot be
  // renamed.
  static std::string SetAside(const std::string& file, int64_t time);

  TRecoveryJournal(std::string file, int kind);
  ~TRecoveryJournal();
  TRecoveryJournal(const TRecoveryJournal&) = delete;
  TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

  // Goes on with an existing journal of the file, whose whole entries end
  // at length (a torn entry after them is cut off).
  bool Resume(int64_t length, std::string& why);
  // Appends one entry; false (why tells the cause) when it could not be
  // written whole, the journal then ends with its entries before.
  bool Append(const TRecoveryState& entry, std::string& why);
  // Writes the journal anew with the whole state, for the saved file as it
  // stands now (beside it, then under the name).
  bool Rewrite(const TRecoveryState& whole, std::string& why);
  bool IsOpen() const { return file_.isOpen(); }

private:
  std::string dataFile_;
  int kind_;
  QFile file_;
  int64_t length_ = 0;
};
