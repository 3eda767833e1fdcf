#pragma once
// The list of live horoscopes with the file and record each came from. It
// refers to the horoscopes and never owns them; the file names are shared
// slots whose indexes stay valid while any entry refers to them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class THorBasis;

// The position of a horoscope whose record went from its file (deleted, or
// the file changed under it in a way that is not known here): it knows its
// file but no record, and is stored as a new one.
inline constexpr std::int32_t kRecordGone = -2;

struct THoroskop {
  const THorBasis* Horoscope = nullptr;
  std::int32_t Position = -1;   // record position, -1 unknown, kRecordGone
  std::int32_t NameIndex = -1;  // index into the name list, -1 none
  // The position of its record in the file as it stands on the disk (last
  // saved), where the horoscope finds its person again when the unsaved
  // changes of the file are dropped; -1 when the file there holds none.
  std::int32_t Saved = -1;
  // The record whose notes the horoscope carries while it has no record of
  // its own: a horoscope of another kind made from a person's record (a
  // transit, a return) carries that person's notes. Kept like the position.
  std::int32_t NotesPosition = -1;
  std::int32_t NotesNameIndex = -1;
};

class THoroskope {
 public:
  void Register(const THorBasis* horoscope);
  void Unregister(const THorBasis* horoscope);
  THoroskop* FindEntry(const THorBasis* horoscope);
  void GetFilePosition(const THorBasis* horoscope, std::int32_t& position, std::string& fileName) const;
  // A null file name makes both the name and the position unknown. The
  // record on the disk stays the horoscope's while the file stays the same.
  void SetFilePosition(const THorBasis* horoscope, const std::string* fileName, std::int32_t position);
  // Where the horoscope's record stands in the file on the disk (-1: there
  // is none there), as the file tells.
  void SetSavedPosition(const THorBasis* horoscope, std::int32_t saved);
  // The target takes the file, position and record on the disk of the
  // source, and the record whose notes it carries.
  void CopyFilePosition(const THorBasis* target, const THorBasis* source);
  // The target, made from the source as a horoscope of another kind, carries
  // the notes of the source's record (or of the record whose notes the
  // source carries); a source of no record gives it none.
  void CopyNotesOrigin(const THorBasis* target, const THorBasis* source);
  // The record whose notes the horoscope carries: -1 and no name when none,
  // kRecordGone when that record went.
  void GetNotesOrigin(const THorBasis* horoscope, std::int32_t& position, std::string& fileName) const;
  bool HasFile(const THorBasis* horoscope) const;
  // Taken from a record that the held horoscope does not have: another
  // file, or another record of it. False for a horoscope of no file.
  bool OfAnotherRecord(const THorBasis* taken, const THorBasis* held) const;
  void PruneFileNames();

  // What a file tells of its records, so that every live horoscope of the
  // file keeps to its own record: record n was deleted (the ones after it
  // move up by one); the records moved, the one at position i to newPosition[i]
  // (a sort; a negative entry: that record went); every record of the file
  // may now hold another person (the file was made anew). A horoscope
  // whose record went keeps its file with the position kRecordGone.
  void RecordDeleted(const std::string& fileName, std::int32_t n);
  void RecordsMoved(const std::string& fileName, const std::vector<std::int32_t>& newPosition);
  void RecordsGone(const std::string& fileName);
  // The file was saved: each horoscope's record stands on the disk where
  // the list has it.
  void FileSaved(const std::string& fileName);
  // The unsaved changes of the file were dropped: each horoscope of it has
  // the record it has on the disk again, or none.
  void ChangesDropped(const std::string& fileName);
  // A horoscope was stored over record n: the horoscopes of another person
  // taken from that record no longer have it (those of the same name are
  // that person, changed).
  void RecordReplaced(const std::string& fileName, std::int32_t n, const THorBasis& by);
  // Record n holds this person now (changes taken back from a journal): the
  // horoscopes of another person taken from it no longer have it.
  void RecordHolds(const std::string& fileName, std::int32_t n, const std::string& first, const std::string& surname);
  // The file was saved under another name and is worked on there: its
  // horoscopes are of the new name, with the records they had, which stand
  // on the disk there.
  void FileRenamed(const std::string& oldName, const std::string& newName);

  std::size_t Count() const { return entries_.size(); }
  const std::vector<std::string>& FileNames() const { return names_; }

 private:
  const THoroskop* Find(const THorBasis* horoscope) const;
  const std::string* NameOf(const THoroskop& entry) const;
  const std::string* NotesNameOf(const THoroskop& entry) const;
  std::int32_t NameIndexOf(const std::string& fileName);
  // Runs the change on the position of every horoscope of the file that
  // knows its record.
  void MovePositions(const std::string& fileName, const std::function<std::int32_t(std::int32_t)>& change);
  void ForEntriesOf(const std::string& fileName, const std::function<void(THoroskop&)>& change);
  void ForNotesOf(const std::string& fileName, const std::function<void(THoroskop&)>& change);
  // RecordHolds, passing over the horoscope that was stored there.
  void RecordNowHolds(const std::string& fileName, std::int32_t n, const std::string& first,
                      const std::string& surname, const THorBasis* stored);

  std::vector<std::unique_ptr<THoroskop>> entries_;
  std::vector<std::string> names_;
};

// The one list of the program.
THoroskope& Horoskope();
