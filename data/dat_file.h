#pragma once
// The program's own horoscope data files: 340-byte records without a
// header, the notes of the horoscopes in a notes file of the same name with
// the extension ".NTZ".
//
// Every record read is checked. A faulty record stored rotated is tried
// once more as plain bytes and written back when that repairs it; a record
// that stays faulty is shown as a placeholder, but the file keeps its bytes:
// the save copies such a record as it stands, and so it does a record of a
// kind the program has no class for.

#include "data/hor_file.h"
#include "data/notes_file.h"

#include <QFile>

#include <memory>
#include <set>
#include <string>
#include <vector>

// The name with its extension replaced (or added).
std::string ChangeExtension(const std::string& fileName, const std::string& extension);

// The notes file of a data file: its name with the extension ".NTZ", the
// letters of that extension in the case of the data file's own ("x.DAT" ->
// "x.NTZ", "x.dat" -> "x.ntz"), so that two data files whose names differ
// only in that case keep notes of their own.
std::string NotesFileName(const std::string& dataFile);
// The notes file that an older data file whose extension is not in capitals
// still has under ".NTZ" (the name every notes file had before); empty when
// its own notes file is there, when there is no such older one, or when
// that name belongs to the same name's data file in capitals beside it.
std::string FormerNotesFileName(const std::string& dataFile);

// A horoscope from a record through the kind factory. understood (when
// given) tells whether the record's kind has a class; a record of another
// kind becomes the fallback radix.
std::unique_ptr<THorBasis> HoroscopeFromArec(const TARec& rec, bool* understood = nullptr);

// The placeholder that stands in for a faulty record.
TARec FaultyRecordPlaceholder();

// Fault injection for tests: called before each record write to a data
// file; true makes that write fail as if the disk had refused it.
using TRecordWriteFaultHook = std::function<bool(int32_t id)>;
void SetRecordWriteFaultHook(TRecordWriteFaultHook hook);

class CDatDatei : public CHorDatei {
public:
  CDatDatei();
  ~CDatDatei() override;

  void Close(bool deleteIfUnnamed) override;
  void DeleteIfUnnamed() override;
  std::unique_ptr<THorBasis> GetHoroscope(int n) override;
  bool PutHoroscope(int n, THorBasis& horoscope) override;
  std::string GetFullName(int n) override;
  void SetFullName(int n, const std::string& text) override;
  std::string GetName(int n) override;
  void SetName(int n, const std::string& surname) override;
  std::string GetVorname(int n) override;
  void SetVorname(int n, const std::string& first) override;
  std::string GetQuelle(int n) override;
  void SetQuelle(int n, const std::string& source) override;
  std::string GetOrt(int n) override;
  std::string GetIndexCode(int n, int i) override;
  void SetIndexCode(int n, int i, const std::string& code) override;
  void NotifyDelete(int n) override;
  bool Open(const std::string& name, int mode) override;
  bool Append(THorBasis& horoscope) override;
  bool Replace(THorBasis& horoscope, int n) override;
  bool WriteRecordTo(QFile& target, int n) override;
  bool WriteBackCached(int i) override;
  void LoadNotes(int n, std::string& memo) override;
  void StoreNotes(int n, const std::string& memo, const std::vector<std::string>* infoLines) override;
  void LoadHoroscope(int n, std::unique_ptr<THorBasis>& variable) override;

  // The one road to the records: get or put record n.
  bool AccessRecord(int n, bool put, TARec& record);
  // Turns a text into the notes of record n.
  void StoreNoteText(int n, const std::string& text);

  TNotizFile* Notes() { return notes_.get(); }
  const TARec& RecordBuffer() const { return buffer_; }

protected:
  void AfterSave() override;
  void DropNotesOnlySavedOf(const CHorDatei& source) override;
  std::string StoredFullName(int32_t id) override;
  bool RecordForRecovery(int32_t id, std::string& bytes) override;
  bool RestoreRecord(int32_t id, std::string_view bytes) override;
  void NotesForRecovery(TRecoveryState& entry) override;
  void RestoreNotes(const TJournalContent& state) override;
  void DropRecoveredNotes(const TJournalContent& state) override;
  bool NoteDiffersFromSaved(int32_t id, const std::string& bytes) override;

private:
  bool ReadStoredRecord(int32_t id, TARec& rec);
  // The bytes from the start of record id on; how many could be read.
  size_t ReadStoredBytes(int32_t id, char* bytes, size_t length);
  bool WriteStoredRecord(int32_t id, const TARec& rec);
  // slot: where record n stands in the index (Locate).
  void CheckRecord(TARec& rec, int n, int slot);
  // The record's note section is to go: at once when nothing refers to it
  // any more, else after the next save.
  void DropNote(int32_t number, bool afterSave);
  void DeleteSections(std::vector<int32_t> numbers);
  // Files the horoscope's notes text as a new note of this file; ownNote is
  // the note of the record that the horoscope replaces (0 for none).
  void FileNotesOf(THorBasis& horoscope, int32_t ownNote);
  // FileNotesOf; false when the notes file could not take the note, which
  // is then reported as the horoscope's failed write.
  bool FileNotesOrReport(THorBasis& horoscope, int32_t ownNote);
  // Deletes the note filed for a horoscope whose record did not reach the
  // file, and gives the horoscope its note number back.
  void TakeBackFiledNote(THorBasis& horoscope, uint16_t before);
  void MoveCutNote(int n, const std::string& cutNote);
  std::vector<std::string> InfoLinesOf(const TARec& rec);
  // The notes of a record as the notes editor shows them.
  std::string NoteTextOf(const TARec& rec);

  std::unique_ptr<TNotizFile> notes_;
  QFile file_;
  TARec buffer_;
  bool writeProtected_ = false;
  // Records read from the file ahead of a run through it.
  struct TReadAhead {
    static constexpr int32_t kRecords = 32;
    int32_t First = -1;
    int32_t Count = 0;
    uint64_t Writes = 0;
    std::vector<char> Bytes;
    bool Holds(int32_t id, uint64_t writes) const
    {
      return Count > 0 && writes == Writes && id >= First && id - First < Count;
    }
  };
  TReadAhead readAhead_;
  // Whether records read are kept in memory (read ahead, or in the cache)
  // and given again from there: only while this program holds the file's
  // lock. Another program that holds it may write records in place.
  bool keepRecordsRead_ = false;
  int32_t lastReadId_ = -2;
  // Note sections of deleted records, deleted once the save has dropped the
  // records from the file.
  std::vector<int32_t> pendingNoteDeletions_;
  // Note sections written since the file was last saved (or opened): no
  // record on the disk refers to them.
  std::set<int32_t> unsavedSections_;
  // Whether a record (on the disk, in memory or in a journal taken) or the
  // journal names the note number: its section may be lost, but the number
  // stays theirs. Gathered at the first new section after an open, then
  // kept up to date by every record put.
  bool SectionNamed(int32_t number);
  std::set<int32_t> namedSections_;
  bool namedKnown_ = false;
};
