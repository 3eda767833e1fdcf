#pragma once
// The horoscope file class for AAF exchange files, and the record rules it
// applies: the check of every record read, the placeholders that stand in
// memory for deleted and faulty records, and the stored form of a record.
//
// A record is only ever rewritten from its chunks when the user changed it.
// A record that was merely looked at, a deleted or faulty record and a
// record with keys of other programs are written back exactly as they stand
// in the file, and so are the lines that belong to no record (a header
// before the first record, an end key and what follows it), so opening and
// saving an exchange file never loses what another program put there.

#include "calc/aaf_format.h"
#include "data/hor_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTemporaryFile;

// What the check of a record as read found.
enum class TAafRecordCheck : uint8_t { Sound, Deleted, Faulty };

// Checks a record as parsed, before its record tree is built (the structure
// check thus covers the head and the B93 line after it). A deleted record
// (its head's value text begins with "#") or a faulty one is cleared to the
// single A93 chunk of its placeholder.
TAafRecordCheck CheckAafRecordContent(TChunkHead& record);

// Whether a record chain, written to a file as the program writes it and
// read back, passes every check of the reader (its record tree included),
// keeps every value whole and, for a kind of 0 or more, reads back as a
// horoscope of that kind. Otherwise why tells the user what stands in the
// way.
bool AafRecordReadsBack(TChunkHead& record, std::string& why, int kind = -1);

// The text of a record as the save pass stores it: blanks, tabs, CR and LF
// removed from the end, then CR LF CR LF.
std::string AafStoredRecordText(std::string_view text);

// The busy flag of a file object for the length of one operation. An
// operation that begins while another one of the same object runs (a message
// handler called from the progress display of the first) does not enter:
// waiting for the first to finish could never end, because the first resumes
// only after the second has returned.
class TBusyScope
{
public:
  explicit TBusyScope(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
  ~TBusyScope()
  {
    if (m_entered) m_flag = false;
  }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;
  // False when another operation already held the flag.
  bool Entered() const { return m_entered; }

private:
  bool& m_flag;
  bool m_entered;
};

// Makes OpenHorDatei open ".AAF" and ".TXT" names as AAF files. Runs by
// itself wherever this file's code is linked in; the program calls it at
// start so that it never depends on that.
void InstallAafFileClass();

// An AAF exchange file (also opened for names ending in ".TXT"). The record
// ids are the record numbers of the file; the notes of a horoscope are the
// comment (COM) of its record.
//
// Every record is reached through AccessRecord, guarded by the busy flag. A
// record read is checked once; a deleted or faulty one shows as its
// placeholder and gets state bit 32. Placeholders are never written: a
// change of their fields or notes is refused with a message, and the save
// copies the record's own bytes. Only a whole horoscope stored over the
// entry replaces the record. No record is written that its reader would
// reject or that the length limit would cut.
class CAafDatei : public CHorDatei
{
public:
  // The longest comment the notes editor stores.
  static constexpr size_t kMaxCommentLength = 31767;

  CAafDatei();
  ~CAafDatei() override;

  void Close(bool deleteIfUnnamed) override;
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
  // EAafOverSizeError (too many records) passes on; other failures answer
  // false after a message.
  bool Open(const std::string& name, int mode) override;
  bool Replace(THorBasis& horoscope, int n) override;
  // A save started from a message handler while this file is being opened
  // or saved is refused: it would write the half-built list over the file.
  bool Save() override;
  bool WriteRecordTo(QFile& target, int n) override;
  bool WriteBackCached(int i) override;
  void LoadNotes(int n, std::string& memo) override;
  void StoreNotes(int n, const std::string& memo, const std::vector<std::string>* infoLines) override;
  void LoadHoroscope(int n, std::unique_ptr<THorBasis>& variable) override;
  bool HoldsForeignLines(int n) override;

  // The one road to the records. A get answers the record of position n,
  // which stays in the cache (the caller may change it in place, never frees
  // it). A put hands the record over to the cache and, when n is not cached
  // and the file keeps no changes until its save, writes it to the file at
  // once. nullptr when the list is empty, n lies
  // outside it, another access is running (busy), or the record could not
  // be read or written.
  TChunkHead* AccessRecord(int n, bool put, std::unique_ptr<TChunkHead> record = nullptr);

  TAafFile* File() { return file_.get(); }

protected:
  // The lines before the first record, and the lines after deleted records,
  // which belong to no record and so are kept as they stand.
  bool WriteLeadTo(QFile& target) override;
  bool WriteTailTo(QFile& target) override;
  std::string StoredFullName(int32_t id) override;
  bool RecordForRecovery(int32_t id, std::string& bytes) override;
  bool RestoreRecord(int32_t id, std::string_view bytes) override;
  bool NoteDiffersFromSaved(int32_t id, const std::string& bytes) override;

private:
  void CloseFile(bool deleteIfUnnamed);
  // Changes a field of record n through change (which answers whether it
  // changed anything). A placeholder is not changed; a record that the change
  // would take past the length limit is given back as it was, with a
  // message. The record is marked changed otherwise.
  template <class TChange>
  void EditRecord(int n, TChange change);
  // True while a save runs, except for its own closing and reopening.
  bool NestedInSave() const { return saveRunning_ && !saving_; }
  void CheckAafRecord(TChunkHead& record, int n);
  void MarkChanged(int n);
  // Writes the record as record id of the file; false (after a message when
  // report is set) when that failed. Nothing is written to a write-protected
  // file.
  bool WriteToFile(int32_t id, TChunkHead& record, bool report = true);

  std::unique_ptr<TAafFile> file_;
  // A file in UTF-16 or UTF-32 is read from this copy in UTF-8 and never
  // written.
  std::unique_ptr<QTemporaryFile> wideCopy_;
  std::string textBuffer_;
  bool writeProtected_ = false;
  bool saveRunning_ = false;
  // Set while a horoscope is stored over a record of the file (not appended).
  bool replacing_ = false;
};
