#include "data/dat_file.h"

#include "calc/horoscope.h"
#include "calc/horoscope_list.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_factory.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/log.h"
#include "core/parameter.h"
#include "data/hor_file_durability.h"
#include "data/hor_file_recovery.h"
#include "data/hor_file_replace.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <unistd.h>

namespace {

// Characters of the short note that a record holds.
constexpr std::size_t kShortNoteChars = 38;

TRecordWriteFaultHook g_writeFault;

// Counts the writes of every data file of this program: records read ahead
// before the last write are read again.
std::atomic<uint64_t> g_dataFileWrites{0};

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr size_t kCodeStride = 4;
constexpr size_t kMaxCodeChars = 3;
constexpr size_t kRotatedBytes = 330;

std::string NotesJournal()
{
  if (CParameter* p = Parameter())
    if (p->Main.Notes.HasJournal) return p->Main.Notes.JournalFile;
  return {};
}

// The notes are stored, but the journal lacks their block: the user learns
// that the log is no longer complete.
void ReportNotesJournalFailure(const ENotesJournalError& e)
{
  ConfirmBox("Die Notizen sind gespeichert, aber das Notizprotokoll konnte nicht ergänzt werden.\n" +
                 std::string(e.what()),
             mtWarning, mbOK);
}

// A single-text name as the record's short string at byte 0.
std::string SingleTextName(const TARec& rec) { return ArecGetString(rec, kArecName1, 20); }

}  // namespace

void SetRecordWriteFaultHook(TRecordWriteFaultHook hook) { g_writeFault = std::move(hook); }

std::string ChangeExtension(const std::string& fileName, const std::string& extension)
{
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + extension;
  return fileName.substr(0, dot) + extension;
}

namespace {

// The extension of a file name, without its dot; empty when there is none.
std::string ExtensionOf(const std::string& fileName)
{
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

std::string NotesFileName(const std::string& dataFile)
{
  const std::string ext = ExtensionOf(dataFile);
  std::string notes = "NTZ";
  // Past the end of a short extension the case of its last letter goes on.
  for (size_t i = 0; i < notes.size() && !ext.empty(); ++i)
    if (IsLowerLetter(ext[std::min(i, ext.size() - 1)])) notes[i] = static_cast<char>(notes[i] - 'A' + 'a');
  return ChangeExtension(dataFile, "." + notes);
}

std::string FormerNotesFileName(const std::string& dataFile)
{
  const std::string former = ChangeExtension(dataFile, ".NTZ");
  const std::string own = NotesFileName(dataFile);
  if (own == former || QFileInfo::exists(Q(own)) || !QFileInfo(Q(former)).isFile()) return {};
  std::string capitals = ExtensionOf(dataFile);
  for (char& c : capitals)
    if (IsLowerLetter(c)) c = static_cast<char>(c - 'a' + 'A');
  if (QFileInfo::exists(Q(ChangeExtension(dataFile, "." + capitals)))) return {};
  return former;
}

std::unique_ptr<THorBasis> HoroscopeFromArec(const TARec& rec, bool* understood)
{
  std::unique_ptr<THorBasis> h;
  const bool ok = SetHorFromArec(h, rec);
  if (understood) *understood = ok;
  return h;
}

TARec FaultyRecordPlaceholder()
{
  TARec rec;
  ArecSetString(rec, kArecName1, 20, "FEHLERHAFTER DATENSA");
  rec[kArecLocalDay] = 1;
  rec[kArecLocalMonth] = 1;
  ArecSetInt16(rec, kArecLocalYear, 1900);
  ArecSetReal48(rec, kArecDay, 2400000.5);
  ArecSetReal48(rec, kArecBirthDay, 2400000.5);
  return rec;
}

CDatDatei::CDatDatei()
{
  classExtension_ = "DAT";
  cache_.Kind = 1;
}

CDatDatei::~CDatDatei()
{
  if (open_) Close(true);
}

// --- opening and closing --------------------------------------------------------

bool CDatDatei::Open(const std::string& name, int mode)
{
  if (open_) Close(true);
  notes_.reset();
  if (!saving_) pendingNoteDeletions_.clear();
  unsavedSections_.clear();
  if (!OpenBase(name, mode) || fileName_.empty()) return false;
  if (mode == omCreate && !name.empty() && !IsLockedByOther()) QFile::remove(Q(NotesFileName(name)));

  file_.setFileName(Q(fileName_));
  const bool exists = QFileInfo::exists(Q(fileName_));
  writeProtected_ = IsWriteProtected();
  const bool mayWrite = !writeProtected_ && lock_ && !IsLockedByOther();
  // Another program that holds the lock may write records in place.
  keepRecordsRead_ = lock_ && !IsLockedByOther();
  readAhead_ = {};
  lastReadId_ = -2;
  const std::string ownNotes = NotesFileName(fileName_);
  // A replace of this file that stopped after its records took the name
  // left their notes ready beside the old ones: an open that may write puts
  // them in place, one that may not reads them from there. Where they
  // cannot be put in place, nothing may be written: a save would part the
  // records from them. Notes still under the name every notes file once
  // had are handled alike.
  std::string notesWhy;
  const std::string former = exists && mode != omCreate ? FormerNotesFileName(fileName_) : std::string();
  std::string notesName;
  if (!former.empty() && !mayWrite)
    notesName = former;
  else if (!former.empty() && !QFile::rename(Q(former), Q(ownNotes))) {
    notesWhy = "sie können nicht umbenannt werden";
    notesName = former;
  } else {
    notesName = NotesOfReplacedFile(fileName_, mayWrite, &notesWhy);
  }
  if (notesName != ownNotes && !writeProtected_) {
    ConfirmBox("Die Notizen konnten nicht nach " + ownNotes + " übernommen werden (" +
                   notesWhy + "); sie stehen in " + notesName + ". Die Datei " + GetFileTitle() +
                   " wird schreibgeschützt geöffnet.",
               mtError, mbOK);
    readOnly_ = true;
    writeProtected_ = true;
  }
  // Unbuffered: a record that fails to reach the disk leaves nothing in a
  // buffer that could still land behind the cut-back end of the file.
  const QIODevice::OpenMode access =
      (writeProtected_ ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::Unbuffered;
  if (exists) {
    // An existing file that cannot be opened is never created anew: that
    // would empty it.
    if (!file_.open(access)) return false;
  } else if (writeProtected_ || !file_.open(access)) {
    return false;
  }
  if (const qint64 tail = file_.size() % static_cast<qint64>(kARecSize); tail != 0) {
    // Part of a record at the end (an append broken off by a crash): the
    // whole records before it are read, the part is passed over and goes
    // when the next record or the next save writes over it.
    ConfirmBox("Die Datei " + GetFileTitle() + " endet mit einem unvollständigen Datensatz (" +
                   std::to_string(tail) + " Bytes). Er wird übergangen; die vollständigen Datensätze sind lesbar.",
               mtWarning, mbOK);
  }
  try {
    notes_ = std::make_unique<TNotizFile>(notesName, writeProtected_);
  } catch (const EInOutError& e) {
    ConfirmBox(e.what(), mtError, mbOK);
    file_.close();
    return false;
  }
  notes_->SetJournalFile(NotesJournal());
  notes_->ReportWritesTo(durability_.get());
  notes_->SetNumbersInUse([this](int32_t n) { return SectionNamed(n); });
  namedKnown_ = false;
  if (!RegisterAll(static_cast<int32_t>(file_.size() / static_cast<qint64>(kARecSize)))) {
    file_.close();
    ClearIndex();
    return false;
  }
  open_ = true;
  return true;
}

void CDatDatei::Close(bool deleteIfUnnamed)
{
  // Notes written for changes that are dropped belong to no record on the
  // disk.
  if (open_ && !saving_ && keepChanges_) {
    std::vector<int32_t> unsaved(unsavedSections_.begin(), unsavedSections_.end());
    unsavedSections_.clear();
    DeleteSections(unsaved);
  }
  CHorDatei::Close(false);
  file_.close();
  readAhead_ = {};
  if (deleteIfUnnamed) DeleteIfUnnamed();
  ReleaseLock();
  if (!saving_) pendingNoteDeletions_.clear();
  if (CParameter* p = Parameter()) p->Main.FileList.FileType = 1;
}

void CDatDatei::DeleteIfUnnamed()
{
  if (fileName_.empty()) return;
  const bool unnamed = GetSavedName().empty() || (!named_ && !savedUnnamed_);
  CHorDatei::DeleteIfUnnamed();
  if (unnamed) QFile::remove(Q(NotesFileName(fileName_)));
}

// --- stored records --------------------------------------------------------------

size_t CDatDatei::ReadStoredBytes(int32_t id, char* bytes, size_t length)
{
  // Positioned reads: no seek before each, and each call into the system
  // counts when a search runs through every record.
  const int fd = file_.isOpen() ? file_.handle() : -1;
  if (fd < 0 || id < 0) return 0;
  const off_t at = static_cast<off_t>(id) * static_cast<off_t>(kARecSize);
  size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, bytes + got, length - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool CDatDatei::ReadStoredRecord(int32_t id, TARec& rec)
{
  TARec stored;
  auto* bytes = reinterpret_cast<char*>(stored.Bytes.data());
  const uint64_t writes = g_dataFileWrites.load(std::memory_order_relaxed);
  const bool ahead = readAhead_.Holds(id, writes);
  if (!ahead && keepRecordsRead_ && id == lastReadId_ + 1) {
    // A run through the file (a search, the list being painted): the next
    // records come with this one. Only this program writes the file while
    // it holds its lock, and every write of it drops what was read ahead.
    readAhead_.Bytes.resize(TReadAhead::kRecords * kARecSize);
    const size_t got = ReadStoredBytes(id, readAhead_.Bytes.data(), readAhead_.Bytes.size());
    readAhead_.First = id;
    readAhead_.Count = static_cast<int32_t>(got / kARecSize);
    readAhead_.Writes = writes;
  }
  lastReadId_ = id;
  if (readAhead_.Holds(id, writes)) {
    const auto at = static_cast<size_t>(id - readAhead_.First) * kARecSize;
    std::copy_n(readAhead_.Bytes.data() + at, kARecSize, bytes);
  } else if (ReadStoredBytes(id, bytes, kARecSize) != kARecSize) {
    return false;
  }
  rec = stored[kArecRotation] >= 2 ? UnrotateRecordFromFile(stored) : stored;
  if (ArecGetInt16(rec, kArecKind) == 0) rec[kArecKindByte] = 0;
  return true;
}

std::string CDatDatei::StoredFullName(int32_t id)
{
  TARec rec;
  if (!ReadStoredRecord(id, rec)) return {};
  const TRecordName name = SplitRecordName(rec);
  return name.First.empty() ? name.Surname : name.First + " " + name.Surname;
}

bool CDatDatei::WriteStoredRecord(int32_t id, const TARec& rec)
{
  if (writeProtected_) return true;
  g_dataFileWrites.fetch_add(1, std::memory_order_relaxed);
  if (g_writeFault && g_writeFault(id)) return false;
  const TARec stored = rec[kArecRotation] >= 2 ? RotateRecordForFile(rec) : rec;
  if (!file_.isOpen() || !file_.seek(static_cast<qint64>(id) * static_cast<qint64>(kARecSize))) return false;
  if (!WriteToFile(file_, std::string_view(reinterpret_cast<const char*>(stored.Bytes.data()), kARecSize)))
    return false;
  return FlushFile(file_);
}

void CDatDatei::CheckRecord(TARec& rec, int n, int slot)
{
  if (n < 0) return;
  StateAt(slot) |= hsChecked;
  if (IsRecordWellFormed(rec)) return;
  const uint8_t k = rec[kArecRotation];
  if (k >= 2) {
    // Perhaps a plain record with a stray byte at 331: the bytes as they
    // stand in the file, without the rotation and the tail.
    TARec plain = RotateRecordForFile(rec);
    std::fill(plain.Bytes.begin() + kRotatedBytes, plain.Bytes.end(), 0);
    if (IsRecordWellFormed(plain)) {
      rec = plain;
      // Written straight to its place: the repair writes this one record
      // and no other (a put would make room in the cache and write the
      // record it pushes out).
      WriteStoredRecord(IdAt(slot), rec);
      SetState(n, hsChanged, ssSet);
      // The file on the disk is another now: a journal of unsaved changes
      // is written anew for it, else it would never be offered.
      if (recovery_) {
        recoveryBroken_ = true;
        MarkRecoveryNotes();
      }
      return;
    }
  }
  rec = FaultyRecordPlaceholder();
  StateAt(slot) |= hsFaulty;
}

bool CDatDatei::AccessRecord(int n, bool put, TARec& record)
{
  // A put reaches the journal once the record stands in the cache.
  TChangeBatch batch(*this);
  if (lastPosition_ < 0 || n < 0 || n > lastPosition_) return false;
  if (put && namedKnown_) namedSections_.insert(ArecGetUInt16(record, kArecNoteNumber));
  const int slot = Locate(n);
  const int32_t id = IdAt(slot);
  if (StateAt(slot) & hsCached) {
    const int i = CacheIndexOf(id);
    if (i >= 0) {
      if (put) {
        cache_.Items[i]->Rec = record;
        StateAt(slot) &= static_cast<uint8_t>(~hsFaulty);
        if (!(StateAt(slot) & hsChanged)) SetState(n, hsChanged, ssSet);
        MarkRecoveryPut(id);
      } else {
        record = cache_.Items[i]->Rec;
      }
      return true;
    }
    // A cached mark without its entry: the record is read from the file again.
    StateAt(slot) &= static_cast<uint8_t>(~hsCached);
  }
  const bool writeThrough = put && !keepChanges_;
  if (writeThrough) {
    if (!WriteStoredRecord(id, record)) return false;
    StateAt(slot) &= static_cast<uint8_t>(~hsFaulty);
    if (StateAt(slot) & hsChanged) SetState(n, hsChanged, ssClear);
  } else if (put) {
    // Kept in memory until the save.
    StateAt(slot) &= static_cast<uint8_t>(~hsFaulty);
    if (!(StateAt(slot) & hsChanged)) SetState(n, hsChanged, ssSet);
    MarkRecoveryPut(id);
  } else {
    if (!ReadStoredRecord(id, record)) return false;
    StateAt(slot) &= static_cast<uint8_t>(~hsChecked);
  }
  if (!(StateAt(slot) & hsChecked)) CheckRecord(record, n, slot);
  // Where another program may have written the record since, it is read
  // from the disk again the next time it is asked for.
  if (!put && !keepRecordsRead_) return true;

  // A record written through takes the place of the entry used least
  // recently; so does any record while the cache is full.
  const int reuse = cache_.Count() >= TRamList::kMaxEntries || writeThrough ? ReusableCacheEntry() : -1;
  if (writeThrough && reuse < 0) return true;
  if (reuse >= 0) {
    TaRAM& entry = *cache_.Items[reuse];
    const int eslot = SlotOfId(entry.Id);
    if (eslot >= 0) {
      uint8_t& estate = StateAt(eslot);
      if (!(estate & hsDeleted) && (estate & hsChanged)) {
        // A changed record that cannot be written stays in the cache; a
        // placeholder never reaches the file.
        if (!(estate & hsFaulty) && !WriteStoredRecord(entry.Id, entry.Rec)) return true;
        --changedCount_;
      }
      estate &= static_cast<uint8_t>(~(hsCached | hsChanged));
    }
    cache_.MoveToFront(reuse);
  } else {
    cache_.Items.insert(cache_.Items.begin(), std::make_unique<TaRAM>());
  }
  cache_.Items.front()->Rec = record;
  cache_.Items.front()->Id = id;
  StateAt(slot) |= hsCached;
  return true;
}

bool CDatDatei::WriteRecordTo(QFile& target, int n)
{
  const int slot = Locate(n);
  TARec out;
  if (StateAt(slot) & hsFaulty) {
    // A record that failed its checks goes into the new file as it stands
    // in the old one; only the user's own change replaces it.
    const int32_t id = IdAt(slot);
    if (!file_.seek(static_cast<qint64>(id) * static_cast<qint64>(kARecSize)) ||
        file_.read(reinterpret_cast<char*>(out.Bytes.data()), kARecSize) != static_cast<qint64>(kARecSize))
      return false;
  } else {
    if (!AccessRecord(n, false, buffer_)) return false;
    out = buffer_;
    out[kArecRotation] &= 254;
    if (out[kArecRotation] >= 2) out = RotateRecordForFile(out);
  }
  return WriteToFile(target, std::string_view(reinterpret_cast<const char*>(out.Bytes.data()), kARecSize));
}

bool CDatDatei::WriteBackCached(int i)
{
  if (i < 0 || i >= cache_.Count()) return false;
  const int slot = SlotOfId(cache_.Items[i]->Id);
  if (slot >= 0 && (StateAt(slot) & hsFaulty)) return true;  // a placeholder never reaches the file
  buffer_ = cache_.Items[i]->Rec;
  return WriteStoredRecord(cache_.Items[i]->Id, buffer_);
}

// --- horoscopes -------------------------------------------------------------------

std::unique_ptr<THorBasis> CDatDatei::GetHoroscope(int n)
{
  if (!AccessRecord(n, false, buffer_)) return nullptr;
  return HoroscopeFromArec(buffer_);
}

bool CDatDatei::PutHoroscope(int n, THorBasis& horoscope)
{
  buffer_ = TARec{};
  horoscope.StoreToArec(buffer_);
  // A record that would fail its own check when read again (a date beyond
  // what a record holds) is not written.
  if (!IsRecordWellFormed(buffer_)) {
    putProblem_ = "Sein Datum liegt außerhalb dessen, was ein Datensatz fassen kann.";
    return false;
  }
  if (AccessRecord(n, true, buffer_)) return true;
  putProblem_ = FileErrorText(file_);
  writeFailure_ = putProblem_;
  return false;
}

void CDatDatei::FileNotesOf(THorBasis& horoscope, int32_t ownNote)
{
  if (!notes_) return;
  std::string text = horoscope.LongNote;
  // A short note longer than the record's field (the members of a multiple
  // pair) is kept whole in the notes file, not cut by the record.
  if (text.empty() && horoscope.NoteNumber == 0 && Utf8Length(horoscope.GetNotiz()) > kShortNoteChars)
    text = horoscope.GetNotiz();
  if (text.empty() && horoscope.NoteNumber != 0) {
    int32_t position = -1;
    std::string from;
    Horoskope().GetFilePosition(&horoscope, position, from);
    if (horoscope.NoteNumber == ownNote && from == fileName_) return;  // the record keeps its own note
    // A note number names a section of the notes file the horoscope came
    // from: here it would name another horoscope's note (or none). A note
    // of this very file is copied, so that no two records share a section.
    if (from == fileName_) {
      int32_t number = horoscope.NoteNumber;
      notes_->ReadNote(number, text);
    }
    horoscope.NoteNumber = 0;
  }
  if (text.empty()) return;
  horoscope.NoteNumber = 0;
  std::vector<std::string> lines;
  horoscope.AddInfoLines(lines);
  int32_t number = 0;
  try {
    notes_->StoreNote(number, lines, text);
  } catch (const ENotesJournalError&) {
    // The note is filed; only its journal block is missing.
    horoscope.NoteNumber = static_cast<uint16_t>(number);
    if (number > 0 && keepChanges_) unsavedSections_.insert(number);
    throw;
  }
  horoscope.NoteNumber = static_cast<uint16_t>(number);
  if (number > 0 && keepChanges_) unsavedSections_.insert(number);
}

void CDatDatei::DropNote(int32_t number, bool afterSave)
{
  if (number <= 0 || !notes_) return;
  // While changes are kept, no section goes before the save (or the drop
  // of the changes): the file on the disk refers to some, and the journal
  // of the unsaved changes to others until its next entry.
  if (keepChanges_) afterSave = true;
  if (afterSave) {
    pendingNoteDeletions_.push_back(number);
  } else {
    notes_->DeleteSection(number);
    unsavedSections_.erase(number);
  }
}

void CDatDatei::DeleteSections(std::vector<int32_t> numbers)
{
  for (int32_t number : numbers) {
    if (!notes_) return;
    try {
      notes_->DeleteSection(number);
    } catch (const EInOutError& e) {
      // No record names the note: it stays behind as a section of its own,
      // and the notes file itself is whole.
      LogMsg(1, e.what());
    }
  }
}

void CDatDatei::AfterSave()
{
  // The saved file names neither the notes of its deleted records nor the
  // old notes of changed ones; the notes written since are its own now.
  std::vector<int32_t> pending;
  pending.swap(pendingNoteDeletions_);
  unsavedSections_.clear();
  DeleteSections(pending);
}

void CDatDatei::DropNotesOnlySavedOf(const CHorDatei& source)
{
  if (const auto* dat = dynamic_cast<const CDatDatei*>(&source)) DeleteSections(dat->pendingNoteDeletions_);
}

bool CDatDatei::Append(THorBasis& horoscope)
{
  if (RefuseIfWriteProtected()) return false;
  const uint16_t before = horoscope.NoteNumber;
  if (!FileNotesOrReport(horoscope, 0)) return false;
  bool appended = false;
  try {
    appended = CHorDatei::Append(horoscope);
  } catch (...) {
    // The note filed for it goes with the record that did not come.
    TakeBackFiledNote(horoscope, before);
    throw;
  }
  if (appended) return true;
  // A write that broke off must not leave part of a record at the end.
  const qint64 whole = static_cast<qint64>(lastRecordId_ + 1) * static_cast<qint64>(kARecSize);
  if (file_.isOpen() && !writeProtected_ && file_.size() > whole) {
    g_dataFileWrites.fetch_add(1, std::memory_order_relaxed);
    file_.resize(whole);
  }
  TakeBackFiledNote(horoscope, before);
  return false;
}

bool CDatDatei::FileNotesOrReport(THorBasis& horoscope, int32_t ownNote)
{
  const uint16_t before = horoscope.NoteNumber;
  try {
    FileNotesOf(horoscope, ownNote);
    return true;
  } catch (const ENotesJournalError& e) {
    ReportNotesJournalFailure(e);
    return true;
  } catch (const EInOutError& e) {
    // The notes file rolled its change back: neither the note nor the
    // record is written.
    horoscope.NoteNumber = before;
    putProblem_ = CauseForUser(e.what());
    writeFailure_ = putProblem_;
    ReportWriteFailure(horoscope);
    return false;
  }
}

void CDatDatei::TakeBackFiledNote(THorBasis& horoscope, uint16_t before)
{
  if (horoscope.NoteNumber != before && horoscope.NoteNumber != 0 && notes_) {
    int32_t filed = horoscope.NoteNumber;
    unsavedSections_.erase(filed);
    // No record names it: it was free when the note was filed.
    namedSections_.erase(filed);
    try {
      notes_->DeleteSection(filed);
    } catch (const EInOutError& e) {
      // The note stays behind as a section no record names; the notes file
      // itself is whole.
      LogMsg(1, e.what());
    }
  }
  horoscope.NoteNumber = before;
}

bool CDatDatei::Replace(THorBasis& horoscope, int n)
{
  if (n > lastPosition_) return Append(horoscope);
  if (RefuseIfWriteProtected()) return false;
  TARec old;
  int32_t oldNote = 0;
  bool wasCached = false;
  if (AccessRecord(n, false, old)) {
    oldNote = ArecGetUInt16(old, kArecNoteNumber);
    wasCached = TestState(n, hsCached);
  }
  const uint16_t before = horoscope.NoteNumber;
  if (!FileNotesOrReport(horoscope, oldNote)) return false;
  bool replaced = false;
  try {
    replaced = CHorDatei::Replace(horoscope, n);
  } catch (...) {
    TakeBackFiledNote(horoscope, before);
    throw;
  }
  if (!replaced) {
    TakeBackFiledNote(horoscope, before);
    return false;
  }
  // The old note goes once no record of the file refers to it: at once
  // when the record was written through, else with the next save.
  if (oldNote != 0 && oldNote != horoscope.NoteNumber) DropNote(oldNote, wasCached);
  return true;
}

void CDatDatei::NotifyDelete(int n)
{
  CHorDatei::NotifyDelete(n);
  TARec rec;
  if (AccessRecord(n, false, rec)) DropNote(ArecGetUInt16(rec, kArecNoteNumber), true);
}

void CDatDatei::StoreNoteText(int n, const std::string& text)
{
  // The long note of an old record stays in its field.
  if (writeProtected_) return;
  bool understood = false;
  TARec rec;
  if (!AccessRecord(n, false, rec)) return;
  std::unique_ptr<THorBasis> h = HoroscopeFromArec(rec, &understood);
  // A record of a kind without class is kept as it is: rewriting it from
  // the fallback horoscope would lose it.
  if (!understood) return;
  h->NoteNumber = 0;
  h->LongNote = text;
  Replace(*h, n);
  h->SetStored(1);
}

void CDatDatei::LoadHoroscope(int n, std::unique_ptr<THorBasis>& variable)
{
  CHorDatei::LoadHoroscope(n, variable);
  if (n < 0 || n > lastPosition_) return;
  if (!AccessRecord(n, false, buffer_)) return;
  if (ArecGetUInt16(buffer_, kArecNoteNumber) == 0 && buffer_[kArecVersion] < kArecCurrentVersion &&
      buffer_[kArecNote] > TNotizFile::kShortNoteLength) {
    StoreNoteText(n, ArecGetString(buffer_, kArecNote, 79));
    if (!AccessRecord(n, false, buffer_)) return;
  }
  variable = HoroscopeFromArec(buffer_);
  Horoskope().SetFilePosition(variable.get(), &fileName_, n);
  Horoskope().SetSavedPosition(variable.get(), SavedPlaceOf(n));
  // The note number as the record holds it, whatever the kind makes of it.
  if (Bulk && ArecGetUInt16(buffer_, kArecNoteNumber) != 0 && notes_) {
    int32_t number = ArecGetUInt16(buffer_, kArecNoteNumber);
    std::string text;
    notes_->ReadNote(number, text);
    variable->LongNote = text;
    variable->NoteNumber = static_cast<uint16_t>(number);
  }
}

// --- notes of a record ---------------------------------------------------------------

std::vector<std::string> CDatDatei::InfoLinesOf(const TARec& rec)
{
  CachedHoroscope = HoroscopeFromArec(rec);
  CachedHoroscope->SetStored(1);
  std::vector<std::string> lines;
  CachedHoroscope->AddInfoLines(lines);
  return lines;
}

void CDatDatei::LoadNotes(int n, std::string& memo)
{
  memo.clear();
  TARec rec;
  if (!AccessRecord(n, false, rec)) return;
  const std::string note = ArecGetString(rec, kArecNote, 70);
  int32_t number = ArecGetUInt16(rec, kArecNoteNumber);
  if (number == 0 || !notes_) {
    memo = note;
    return;
  }
  // A note number that names no section shows as no note; the record keeps
  // it until the user stores the notes or the horoscope (reading never
  // writes a record).
  std::string shortNote = ArecGetString(rec, kArecNote, TNotizFile::kShortNoteLength);
  notes_->LoadIntoMemo(number, memo, shortNote);
}

void CDatDatei::StoreNotes(int n, const std::string& memo, const std::vector<std::string>* infoLines)
{
  if (n < 0 || !notes_ || RefuseIfWriteProtected()) return;
  TARec rec;
  if (!AccessRecord(n, false, rec)) return;
  const std::vector<std::string> lines = infoLines ? *infoLines : InfoLinesOf(rec);
  const int32_t before = ArecGetUInt16(rec, kArecNoteNumber);
  const std::string shortBefore = ArecGetString(rec, kArecNote, TNotizFile::kShortNoteLength);
  int32_t number = before;
  std::string shortNote;
  if (TestState(n, hsFaulty)) {
    // The placeholder keeps no note: only a typed one is refused.
    if (!SplitMemoLines(memo).empty()) RefuseFaultyEdit(n);
    return;
  }
  // A section that the record on the disk or the journal of the unsaved
  // changes refers to stays as it is until the save: the notes go into a
  // new one.
  TChangeBatch batch(*this);
  const bool fresh = keepChanges_ && before > 0;
  if (fresh) number = 0;
  try {
    notes_->StoreFromMemo(number, memo, shortNote, lines);
  } catch (const ENotesJournalError& e) {
    // The change is in the notes file, and the record follows it.
    ReportNotesJournalFailure(e);
  } catch (const EInOutError& e) {
    // The notes file rolled its change back; the record keeps its note.
    ConfirmBox("Die Notizen konnten nicht gespeichert werden.\n" + CauseForUser(e.what()), mtError, mbOK);
    return;
  }
  if (number > 0 && keepChanges_) unsavedSections_.insert(number);
  if (number != before) {
    if (fresh) pendingNoteDeletions_.push_back(before);
    else unsavedSections_.erase(before);
  }
  if (number == before && shortNote == shortBefore) return;
  ArecSetUInt16(rec, kArecNoteNumber, static_cast<uint16_t>(number));
  ArecSetString(rec, kArecNote, TNotizFile::kShortNoteLength, shortNote);
  if (AccessRecord(n, true, rec)) SetState(n, hsChanged, ssSet);
}

void CDatDatei::MoveCutNote(int n, const std::string& cutNote)
{
  if (!cutNote.empty()) StoreNoteText(n, cutNote);
}

// --- fields -----------------------------------------------------------------------

std::string CDatDatei::GetFullName(int n)
{
  if (!AccessRecord(n, false, buffer_)) return {};
  const TRecordName name = SplitRecordName(buffer_);
  return name.First.empty() ? name.Surname : name.First + " " + name.Surname;
}

void CDatDatei::SetFullName(int n, const std::string& text)
{
  TChangeBatch batch(*this);
  if (!AccessRecord(n, false, buffer_)) return;
  const bool singleText = buffer_[kArecName1] >= 1 && buffer_[kArecName1] <= 20;
  if (singleText && SingleTextName(buffer_) == text) return;
  if (!singleText && GetFullName(n) == text) return;
  if (RefuseFaultyEdit(n)) return;
  // The single-text form as the record keeps a first name without surname:
  // an empty name leaves nothing of the one before, and a long one goes on
  // in the second part of the name area.
  const std::string cut = StoreRecordName(buffer_, text, "");
  if (!AccessRecord(n, true, buffer_)) return;
  MoveCutNote(n, cut);
  SetState(n, hsChanged, ssSet);
}

std::string CDatDatei::GetName(int n)
{
  if (!AccessRecord(n, false, buffer_)) return {};
  return SplitRecordName(buffer_).Surname;
}

std::string CDatDatei::GetVorname(int n)
{
  if (!AccessRecord(n, false, buffer_)) return {};
  return SplitRecordName(buffer_).First;
}

void CDatDatei::SetName(int n, const std::string& surname)
{
  TChangeBatch batch(*this);
  if (!AccessRecord(n, false, buffer_)) return;
  const TRecordName name = SplitRecordName(buffer_);
  if (name.Surname == surname) return;
  if (RefuseFaultyEdit(n)) return;
  const std::string cut = StoreRecordName(buffer_, name.First, surname);
  if (!AccessRecord(n, true, buffer_)) return;
  MoveCutNote(n, cut);
  SetState(n, hsChanged, ssSet);
}

void CDatDatei::SetVorname(int n, const std::string& first)
{
  TChangeBatch batch(*this);
  if (!AccessRecord(n, false, buffer_)) return;
  const TRecordName name = SplitRecordName(buffer_);
  if (name.First == first) return;
  if (RefuseFaultyEdit(n)) return;
  const std::string cut = StoreRecordName(buffer_, first, name.Surname);
  if (!AccessRecord(n, true, buffer_)) return;
  MoveCutNote(n, cut);
  SetState(n, hsChanged, ssSet);
}

std::string CDatDatei::GetQuelle(int n)
{
  if (!AccessRecord(n, false, buffer_)) return {};
  return ArecGetString(buffer_, kArecSource, 20);
}

void CDatDatei::SetQuelle(int n, const std::string& source)
{
  TChangeBatch batch(*this);
  if (!AccessRecord(n, false, buffer_)) return;
  if (ArecGetString(buffer_, kArecSource, 20) == source) return;
  if (RefuseFaultyEdit(n)) return;
  const std::string cut = SetRecordSource(buffer_, source);
  if (!AccessRecord(n, true, buffer_)) return;
  MoveCutNote(n, cut);
  SetState(n, hsChanged, ssSet);
}

std::string CDatDatei::GetOrt(int n)
{
  if (!AccessRecord(n, false, buffer_)) return {};
  return ArecGetString(buffer_, kArecPlace, 20);
}

std::string CDatDatei::GetIndexCode(int n, int i)
{
  if (i < 0 || i > 6 || !AccessRecord(n, false, buffer_)) return {};
  if (i > 0) return ArecGetString(buffer_, kArecCode1 + kCodeStride * (i - 1), kMaxCodeChars);
  std::string all;
  for (int k = 0; k < 6; ++k) {
    all += ArecGetString(buffer_, kArecCode1 + kCodeStride * k, kMaxCodeChars);
    all += '\0';
  }
  return all;
}

void CDatDatei::SetIndexCode(int n, int i, const std::string& code)
{
  TChangeBatch batch(*this);
  if (i >= 1 && i <= 6) {
    if (!AccessRecord(n, false, buffer_)) return;
    const size_t offset = kArecCode1 + kCodeStride * (i - 1);
    if (ArecGetString(buffer_, offset, kMaxCodeChars) == code) return;
    if (RefuseFaultyEdit(n)) return;
    ArecSetString(buffer_, offset, kMaxCodeChars, code);
    if (!AccessRecord(n, true, buffer_)) return;
  } else if (TestState(n, hsFaulty)) {
    return;  // a placeholder is never marked for writing
  }
  SetState(n, hsChanged, ssSet);
}

// --- the journal of unsaved changes --------------------------------------------------

bool CDatDatei::RecordForRecovery(int32_t id, std::string& bytes)
{
  const int i = CacheIndexOf(id);
  if (i < 0) return false;
  const TARec& rec = cache_.Items[i]->Rec;
  bytes.assign(reinterpret_cast<const char*>(rec.Bytes.data()), kARecSize);
  return true;
}

bool CDatDatei::RestoreRecord(int32_t id, std::string_view bytes)
{
  const int slot = SlotOfId(id);
  if (slot < 0 || bytes.size() != kARecSize) return false;
  TARec rec;
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(rec.Bytes.data()));
  if (!IsRecordWellFormed(rec)) return false;
  // A record of the file that no one has read yet is not in the cache: a
  // journal of a thousand records takes them without a search each.
  int i = (StateAt(slot) & hsCached) ? cache_.Find(id) : -1;
  if (i < 0) {
    cache_.Items.push_back(std::make_unique<TaRAM>());
    i = cache_.Count() - 1;
  }
  cache_.Items[i]->Id = id;
  cache_.Items[i]->Rec = rec;
  StateAt(slot) = static_cast<uint8_t>((StateAt(slot) & ~hsFaulty) | hsChecked);
  return true;
}

void CDatDatei::NotesForRecovery(TRecoveryState& entry)
{
  entry.HasNotes = true;
  entry.NewSections.assign(unsavedSections_.begin(), unsavedSections_.end());
  entry.DroppedSections = pendingNoteDeletions_;
}

bool CDatDatei::SectionNamed(int32_t number)
{
  if (!namedKnown_) {
    namedSections_.clear();
    TARec rec;
    for (int32_t id = 0; id < savedCount_; ++id)
      if (ReadStoredRecord(id, rec)) namedSections_.insert(ArecGetUInt16(rec, kArecNoteNumber));
    for (const auto& item : cache_.Items) namedSections_.insert(ArecGetUInt16(item->Rec, kArecNoteNumber));
    if (held_)
      for (const TJournalRecord& put : held_->Puts) {
        const std::string_view bytes = held_->BytesOf(put);
        if (put.Taken || bytes.size() != kARecSize) continue;
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(rec.Bytes.data()));
        namedSections_.insert(ArecGetUInt16(rec, kArecNoteNumber));
      }
    namedSections_.insert(unsavedSections_.begin(), unsavedSections_.end());
    namedSections_.insert(pendingNoteDeletions_.begin(), pendingNoteDeletions_.end());
    namedKnown_ = true;
  }
  return number > 0 && namedSections_.count(number) != 0;
}

void CDatDatei::RestoreNotes(const TJournalContent& state)
{
  namedKnown_ = false;
  unsavedSections_ = std::set<int32_t>(state.NewSections.begin(), state.NewSections.end());
  pendingNoteDeletions_ = state.DroppedSections;
}

void CDatDatei::DropRecoveredNotes(const TJournalContent& state)
{
  // Only sections that no saved record names: a journal never deletes a
  // note of the file as it was saved.
  std::set<int32_t> saved;
  TARec rec;
  for (int32_t id = 0; id < savedCount_; ++id)
    if (ReadStoredRecord(id, rec)) saved.insert(ArecGetUInt16(rec, kArecNoteNumber));
  std::vector<int32_t> orphans;
  for (int32_t number : state.NewSections)
    if (number > 0 && !saved.count(number)) orphans.push_back(number);
  DeleteSections(orphans);
}

std::string CDatDatei::NoteTextOf(const TARec& rec)
{
  int32_t number = ArecGetUInt16(rec, kArecNoteNumber);
  if (number == 0 || !notes_) return ArecGetString(rec, kArecNote, 70);
  std::string memo;
  std::string shortNote = ArecGetString(rec, kArecNote, TNotizFile::kShortNoteLength);
  notes_->LoadIntoMemo(number, memo, shortNote);
  return memo;
}

bool CDatDatei::NoteDiffersFromSaved(int32_t id, const std::string& bytes)
{
  if (bytes.size() != kARecSize) return false;
  TARec rec;
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(rec.Bytes.data()));
  TARec old;
  const std::string before = id < savedCount_ && ReadStoredRecord(id, old) ? NoteTextOf(old) : std::string();
  return NoteTextOf(rec) != before;
}
