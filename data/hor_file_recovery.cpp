#include "data/hor_file_recovery.h"

#include "calc/horoscope_list.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "data/dat_file.h"
#include "data/hor_file.h"
#include "data/hor_file_lock.h"
#include "data/hor_file_replace.h"

#include <QDateTime>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr char kMagic[8] = {'D', 'L', 'V', 'W', 'D', 'H', '0', '2'};
constexpr size_t kHeadSize = sizeof(kMagic) + 1 + 8 + 8 + 8 + 8 + 8;
// Where the checksum of the file's content stands in the head.
constexpr size_t kHeadHashAt = kHeadSize - 8;
// An entry larger than this is a torn length, not an entry.
constexpr uint32_t kMaxEntry = 256u * 1024u * 1024u;
enum : uint8_t { kHasOrder = 1, kHasNotes = 2, kSavedAs = 4 };
// The first and last moment an entry can be made at (2000 to 2100): a
// damaged journal is searched for whole entries behind the damage by it.
constexpr int64_t kEarliestEntry = 946684800000;
constexpr int64_t kLatestEntry = 4102444800000;

// The checksum of an entry: it tells a torn or half-written entry from a
// whole one (it guards against no one), eight bytes at a time, so that the
// order of 16,000 records costs next to nothing.
uint32_t Checksum(std::string_view bytes)
{
  constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0xCBF29CE484222325ull ^ bytes.size();
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * kPrime;
    h ^= h >> 29;
  }
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * kPrime;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

template <class T>
void Put(std::string& out, T value)
{
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

void PutIds(std::string& out, const std::vector<int32_t>& ids)
{
  Put<uint32_t>(out, static_cast<uint32_t>(ids.size()));
  if (!ids.empty()) out.append(reinterpret_cast<const char*>(ids.data()), ids.size() * sizeof(int32_t));
}

// Reads values from an entry; Ok turns false at the first value past its end.
struct TReader {
  std::string_view Bytes;
  size_t At = 0;
  bool Ok = true;
  template <class T>
  T Get()
  {
    T value{};
    if (!Ok || Bytes.size() - At < sizeof(T)) {
      Ok = false;
      return value;
    }
    std::memcpy(&value, Bytes.data() + At, sizeof(T));
    At += sizeof(T);
    return value;
  }
  std::string GetBytes(uint32_t n)
  {
    if (!Ok || Bytes.size() - At < n) {
      Ok = false;
      return {};
    }
    std::string s(Bytes.substr(At, n));
    At += n;
    return s;
  }
  std::vector<int32_t> GetIds()
  {
    const uint32_t n = Get<uint32_t>();
    if (!Ok || (Bytes.size() - At) / sizeof(int32_t) < n) {
      Ok = false;
      return {};
    }
    std::vector<int32_t> ids(n);
    if (n > 0) std::memcpy(ids.data(), Bytes.data() + At, n * sizeof(int32_t));
    At += n * sizeof(int32_t);
    return ids;
  }
};

std::string Head(int kind, const TSavedIdentity& id, uint64_t contentHash)
{
  std::string head(kMagic, sizeof(kMagic));
  Put<uint8_t>(head, static_cast<uint8_t>(kind));
  Put<int64_t>(head, id.Size);
  Put<int64_t>(head, id.ModifiedNs);
  Put<uint64_t>(head, id.Inode);
  Put<int64_t>(head, id.ChangedNs);
  Put<uint64_t>(head, contentHash);
  return head;
}

std::string Encode(const TRecoveryState& e)
{
  std::string payload;
  Put<int64_t>(payload, e.Time);
  Put<int32_t>(payload, e.LastId);
  Put<uint8_t>(payload, static_cast<uint8_t>((e.HasOrder ? kHasOrder : 0) | (e.HasNotes ? kHasNotes : 0) |
                                             (e.SavedSize >= 0 ? kSavedAs : 0)));
  Put<uint32_t>(payload, static_cast<uint32_t>(e.Puts.size()));
  for (const auto& [id, bytes] : e.Puts) {
    Put<int32_t>(payload, id);
    Put<uint32_t>(payload, static_cast<uint32_t>(bytes.size()));
    payload += bytes;
    Put<uint8_t>(payload, e.NoteChanged.count(id) ? 1 : 0);
  }
  PutIds(payload, std::vector<int32_t>(e.Deleted.begin(), e.Deleted.end()));
  if (e.HasOrder) PutIds(payload, e.Order);
  if (e.HasNotes) {
    PutIds(payload, e.NewSections);
    PutIds(payload, e.DroppedSections);
  }
  if (e.SavedSize >= 0) {
    Put<int64_t>(payload, e.SavedSize);
    Put<uint64_t>(payload, e.SavedHash);
  }
  std::string entry;
  Put<uint32_t>(entry, static_cast<uint32_t>(payload.size()));
  Put<uint32_t>(entry, Checksum(payload));
  return entry + payload;
}

bool Decode(std::string_view payload, TRecoveryState& e)
{
  TReader r{payload};
  e.Time = r.Get<int64_t>();
  e.LastId = r.Get<int32_t>();
  const uint8_t flags = r.Get<uint8_t>();
  const uint32_t puts = r.Get<uint32_t>();
  for (uint32_t i = 0; i < puts && r.Ok; ++i) {
    const int32_t id = r.Get<int32_t>();
    const uint32_t n = r.Get<uint32_t>();
    e.Puts[id] = r.GetBytes(n);
    if (r.Get<uint8_t>() != 0) e.NoteChanged.insert(id);
  }
  for (int32_t id : r.GetIds()) e.Deleted.insert(id);
  e.HasOrder = flags & kHasOrder;
  if (e.HasOrder) e.Order = r.GetIds();
  e.HasNotes = flags & kHasNotes;
  if (e.HasNotes) {
    e.NewSections = r.GetIds();
    e.DroppedSections = r.GetIds();
  }
  if (flags & kSavedAs) {
    e.SavedSize = r.Get<int64_t>();
    e.SavedHash = r.Get<uint64_t>();
  }
  return r.Ok && r.At == payload.size();
}

// Flushed to the disk itself, so that a power cut keeps what was written.
bool FlushToDisk(QFile& f)
{
  if (!FlushFile(f)) return false;
  return ::fdatasync(f.handle()) == 0;
}

std::string Cause(const QFile& f) { return CauseForUser(FileErrorText(f)); }

}  // namespace

void TRecoveryState::Merge(TRecoveryState&& later)
{
  // A later change makes the file a save put in place an old one.
  SavedSize = later.SavedSize;
  SavedHash = later.SavedHash;
  // The entry of a save changes nothing.
  if (later.SavedSize >= 0 && later.Empty()) return;
  Time = later.Time;
  LastId = later.LastId;
  for (auto& [id, bytes] : later.Puts) {
    Puts[id] = std::move(bytes);
    if (later.NoteChanged.count(id)) NoteChanged.insert(id);
    else NoteChanged.erase(id);
  }
  Deleted.merge(later.Deleted);
  if (later.HasOrder) {
    HasOrder = true;
    Order = std::move(later.Order);
  }
  if (later.HasNotes) {
    HasNotes = true;
    NewSections = std::move(later.NewSections);
    DroppedSections = std::move(later.DroppedSections);
  }
}

TSavedIdentity SavedIdentityOf(const std::string& file)
{
  TSavedIdentity id;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return id;
  id.Size = st.st_size;
  id.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.Inode = st.st_ino;
  id.ChangedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

void TContentHash::Add(const char* data, size_t n)
{
  constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  size_ += static_cast<int64_t>(n);
  const auto word = [this](uint64_t w) {
    h_ = (h_ ^ w) * kPrime;
    h_ ^= h_ >> 29;
  };
  while (pendingCount_ > 0 && pendingCount_ < 8 && n > 0) {
    pending_[pendingCount_++] = *data++;
    --n;
  }
  if (pendingCount_ == 8) {
    uint64_t w;
    std::memcpy(&w, pending_, 8);
    word(w);
    pendingCount_ = 0;
  }
  for (; n >= 8; n -= 8, data += 8) {
    uint64_t w;
    std::memcpy(&w, data, 8);
    word(w);
  }
  std::memcpy(pending_, data, n);
  pendingCount_ = n;
}

uint64_t TContentHash::Value() const
{
  constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  uint64_t h = h_ ^ static_cast<uint64_t>(size_);
  for (size_t i = 0; i < pendingCount_; ++i) h = (h ^ static_cast<unsigned char>(pending_[i])) * kPrime;
  h ^= h >> 32;
  return h * kPrime;
}

bool ContentHashOf(const std::string& file, TContentStamp& stamp, uint64_t& hash)
{
  const TSavedIdentity now = SavedIdentityOf(file);
  if (stamp.Known && stamp.Of == now) {
    hash = stamp.Hash;
    return true;
  }
  // A file not yet made has the content of none.
  if (now.Size < 0) {
    hash = 0;
    return true;
  }
  QFile f(Q(file));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  TContentHash content;
  std::vector<char> block(1 << 20);
  for (;;) {
    const qint64 got = f.read(block.data(), static_cast<qint64>(block.size()));
    if (got < 0) return false;
    if (got == 0) break;
    content.Add(block.data(), static_cast<size_t>(got));
  }
  // Changed while it was read: what was read is no content the file had.
  if (!(SavedIdentityOf(file) == now)) return false;
  stamp = {now, content.Value(), true};
  hash = stamp.Hash;
  return true;
}

std::string TRecoveryJournal::NameOf(const std::string& file) { return file + ".ungespeichert"; }

namespace {

// Whether a whole entry stands anywhere in the bytes from `from` on.
bool WholeEntryFollows(std::string_view bytes, size_t from)
{
  constexpr size_t kSmallest = 8 + 4 + 1 + 4 + 4;
  for (size_t at = from; at + 8 + kSmallest <= bytes.size(); ++at) {
    TReader r{bytes.substr(at, 16)};
    const uint32_t n = r.Get<uint32_t>();
    const uint32_t crc = r.Get<uint32_t>();
    const int64_t time = r.Get<int64_t>();
    if (n < kSmallest || n > bytes.size() - at - 8 || time < kEarliestEntry || time > kLatestEntry) continue;
    TRecoveryState entry;
    const std::string_view payload = bytes.substr(at + 8, n);
    if (Checksum(payload) == crc && Decode(payload, entry)) return true;
  }
  return false;
}

// Merges the whole entries after the head; the length of the head and
// them. damaged tells that the bytes after them are no cut-off last entry:
// an entry that fails its checksum where whole entries follow, or one that
// ends before the journal does with more than zeros after it.
size_t ReadEntries(std::string_view bytes, TRecoveryState& state, bool& damaged)
{
  size_t at = kHeadSize;
  damaged = false;
  while (bytes.size() - at >= 8) {
    TReader r{bytes.substr(at, 8)};
    const uint32_t n = r.Get<uint32_t>();
    const uint32_t crc = r.Get<uint32_t>();
    const bool fits = n <= kMaxEntry && bytes.size() - at - 8 >= n;
    const std::string_view payload = fits ? bytes.substr(at + 8, n) : std::string_view();
    TRecoveryState entry;
    if (!fits || Checksum(payload) != crc || !Decode(payload, entry)) {
      const size_t end = fits ? at + 8 + n : bytes.size();
      damaged = std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end(), [](char c) { return c != 0; }) ||
                WholeEntryFollows(bytes, at + 1);
      break;
    }
    state.Merge(std::move(entry));
    at += 8 + n;
  }
  return at;
}

}  // namespace

TJournalFound TRecoveryJournal::Inspect(const std::string& file, int kind, TContentStamp& stamp)
{
  TJournalFound found;
  QFile f(Q(NameOf(file)));
  if (!f.exists()) return found;
  found.Kind = TJournalFound::jfUnreadable;
  if (!f.open(QIODevice::ReadOnly)) {
    found.Why = FileErrorText(f);
    return found;
  }
  const QByteArray all = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    found.Why = FileErrorText(f);
    return found;
  }
  const std::string_view bytes(all.constData(), static_cast<size_t>(all.size()));
  found.Size = static_cast<int64_t>(bytes.size());
  if (bytes.size() < kHeadSize) {
    found.Kind = TJournalFound::jfNothing;
    return found;
  }
  if (bytes.substr(0, sizeof(kMagic)) != std::string_view(kMagic, sizeof(kMagic))) {
    found.Kind = TJournalFound::jfForeign;
    found.State.Time = QFileInfo(f).lastModified().toMSecsSinceEpoch();
    return found;
  }
  found.Length = static_cast<int64_t>(ReadEntries(bytes, found.State, found.Damaged));
  if (found.State.Time == 0) found.State.Time = QFileInfo(f).lastModified().toMSecsSinceEpoch();
  uint64_t made = 0;
  std::memcpy(&made, bytes.data() + kHeadHashAt, sizeof(made));
  const TSavedIdentity now = SavedIdentityOf(file);
  uint64_t hash = 0;
  // The head names the file as it stood; where the system's own marks of
  // it have changed, its content decides.
  const std::string_view head = bytes.substr(0, kHeadHashAt);
  if (head == std::string_view(Head(kind, now, 0)).substr(0, kHeadHashAt) ||
      (head.substr(0, sizeof(kMagic) + 1 + 8) == std::string_view(Head(kind, now, 0)).substr(0, sizeof(kMagic) + 1 + 8) &&
       ContentHashOf(file, stamp, hash) && hash == made)) {
    found.Kind = TJournalFound::jfFits;
    return found;
  }
  found.Kind = TJournalFound::jfOtherState;
  if (found.State.SavedSize >= 0 && found.State.SavedSize == now.Size && ContentHashOf(file, stamp, hash) &&
      hash == found.State.SavedHash)
    found.Kind = TJournalFound::jfSaved;
  return found;
}

std::string TRecoveryJournal::SetAside(const std::string& file, const std::string& why, int64_t time)
{
  const std::string base =
      NameOf(file) + "-" + why + "-" +
      QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyyMMdd-hhmmss")).toStdString();
  std::string aside = base;
  for (int i = 2; QFileInfo::exists(Q(aside)) || QFileInfo(Q(aside)).isSymLink(); ++i) {
    if (i > 99) return {};
    aside = base + "-" + std::to_string(i);
  }
  if (!DiskSteps().Rename(NameOf(file), aside)) return {};
  return aside;
}

void TRecoveryJournal::Remove(const std::string& file) { DiskSteps().Remove(NameOf(file)); }

TRecoveryJournal::TRecoveryJournal(std::string file, int kind) : dataFile_(std::move(file)), kind_(kind) {}

TRecoveryJournal::~TRecoveryJournal() = default;

bool TRecoveryJournal::Resume(int64_t length, std::string& why)
{
  file_.close();
  file_.setFileName(Q(NameOf(dataFile_)));
  if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
    why = Cause(file_);
    return false;
  }
  if (file_.size() != length && (!file_.resize(length) || !FlushToDisk(file_))) {
    why = Cause(file_);
    file_.close();
    return false;
  }
  length_ = length;
  return file_.seek(length_);
}

bool TRecoveryJournal::Append(const TRecoveryState& entry, std::string& why)
{
  if (!file_.isOpen() || !file_.seek(length_)) {
    why = Cause(file_);
    return false;
  }
  const std::string bytes = Encode(entry);
  if (!WriteToFile(file_, bytes) || !FlushToDisk(file_)) {
    why = Cause(file_);
    // What part of the entry reached the disk goes again; left there, it
    // would hide every entry after it.
    file_.resize(length_);
    return false;
  }
  length_ += static_cast<int64_t>(bytes.size());
  return true;
}

bool TRecoveryJournal::Rewrite(const TRecoveryState& whole, uint64_t contentHash, std::string& why)
{
  file_.close();
  const std::string name = NameOf(dataFile_);
  const std::string ready = name + ".neu";
  QFile out(Q(ready));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    why = Cause(out);
    return false;
  }
  const std::string bytes = Head(kind_, SavedIdentityOf(dataFile_), contentHash) + Encode(whole);
  if (!WriteToFile(out, bytes) || !FlushToDisk(out)) {
    why = Cause(out);
    out.close();
    QFile::remove(Q(ready));
    return false;
  }
  out.close();
  if (!DiskSteps().Rename(ready, name)) {
    why = ErrnoText(errno);
    QFile::remove(Q(ready));
    return false;
  }
  // The name, too, outlives a power cut: the journal it replaces may be of
  // another saved content.
  DiskSteps().SyncFolderOf(name);
  length_ = static_cast<int64_t>(bytes.size());
  file_.setFileName(Q(name));
  if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
    why = Cause(file_);
    return false;
  }
  return true;
}

// --- the file's side: what goes into the journal, and what comes back ---------------------

CHorDatei::TChangeBatch::TChangeBatch(CHorDatei& file) : file_(file) { ++file_.recoveryDepth_; }

CHorDatei::TChangeBatch::~TChangeBatch()
{
  if (--file_.recoveryDepth_ == 0 && file_.recoveryPending_) file_.FlushRecovery();
}

bool CHorDatei::RecoveryWanted() const
{
  // A new file that has no name yet is kept safe as well: its empty file
  // and its lock stand in the horoscope folder, and the next start looks
  // there for its journal.
  return keepChanges_ && open_ && !saving_ && !readOnly_ && !lockedByOther_ && !noLock_ && lock_ &&
         !journalKept_ && !fileName_.empty();
}

void CHorDatei::MarkRecoveryPut(int32_t id)
{
  if (!keepChanges_) return;
  recoveryPuts_.insert(id);
  recoveryPending_ = true;
  if (recoveryDepth_ == 0) FlushRecovery();
}

void CHorDatei::MarkRecoveryDelete(int32_t id)
{
  if (!keepChanges_) return;
  recoveryDeletes_.insert(id);
  recoveryPending_ = true;
  if (recoveryDepth_ == 0) FlushRecovery();
}

void CHorDatei::MarkRecoveryOrder()
{
  if (!keepChanges_) return;
  recoveryOrder_ = true;
  recoveryPending_ = true;
  if (recoveryDepth_ == 0) FlushRecovery();
}

void CHorDatei::MarkRecoveryNotes()
{
  if (!keepChanges_) return;
  recoveryPending_ = true;
  if (recoveryDepth_ == 0) FlushRecovery();
}

void CHorDatei::FlushRecovery()
{
  std::set<int32_t> puts;
  std::set<int32_t> deletes;
  puts.swap(recoveryPuts_);
  deletes.swap(recoveryDeletes_);
  bool order = recoveryOrder_;
  recoveryOrder_ = false;
  recoveryPending_ = false;
  if (!RecoveryWanted()) return;
  TRecoveryState entry;
  // The first entry after a save, and the one after a failed write, hold
  // every change there is.
  const bool whole = !recovery_ || recoveryBroken_;
  if (whole) {
    for (int32_t id = 0; id <= lastRecordId_; ++id) {
      const int slot = SlotOfId(id);
      if (slot < 0) continue;
      const uint8_t state = StateAt(slot);
      if (state & hsDeleted) entry.Deleted.insert(id);
      else if ((state & hsChanged) || id >= savedCount_) puts.insert(id);
    }
    order = true;
  } else {
    entry.Deleted = deletes;
  }
  for (int32_t id : puts) {
    const int slot = SlotOfId(id);
    if (slot < 0 || (StateAt(slot) & hsDeleted)) continue;
    std::string bytes;
    if (!RecordForRecovery(id, bytes)) continue;
    if (NoteDiffersFromSaved(id, bytes)) entry.NoteChanged.insert(id);
    entry.Puts[id] = std::move(bytes);
  }
  if (order) {
    entry.Order.resize(static_cast<size_t>(lastRecordId_ + 1));
    bool moved = false;
    for (int32_t s = 0; s <= lastRecordId_; ++s) {
      entry.Order[static_cast<size_t>(s)] = IdAt(s);
      moved = moved || IdAt(s) != s;
    }
    // The whole journal names an order only where there is one; an entry
    // of a sort names it always (it may put the file's order back).
    entry.HasOrder = moved || !whole;
    if (!entry.HasOrder) entry.Order.clear();
  }
  NotesForRecovery(entry);
  entry.LastId = lastRecordId_;
  entry.Time = QDateTime::currentMSecsSinceEpoch();
  std::string why;
  bool written = false;
  if (whole) {
    if (!recovery_) recovery_ = std::make_unique<TRecoveryJournal>(fileName_, cache_.Kind);
    uint64_t hash = 0;
    if (ContentHashOf(fileName_, *savedStamp_, hash))
      written = recovery_->Rewrite(entry, hash, why);
    else
      why = "die Datei kann nicht gelesen werden";
  } else {
    written = recovery_->Append(entry, why);
  }
  if (written) {
    recoveryBroken_ = false;
    recoveryTold_ = false;
    return;
  }
  recoveryBroken_ = true;
  if (recoveryTold_) return;
  recoveryTold_ = true;
  ConfirmBox("Die Änderungen an " + GetFileTitle() + " seit dem letzten Speichern können nicht neben der Datei (in " +
                 TRecoveryJournal::NameOf(GetFileTitle()) + ") gesichert werden (" + why +
                 "). Sie bleiben erhalten, solange das Programm läuft; speichern Sie die Datei, sobald es möglich "
                 "ist.",
             mtWarning, mbOK);
}

void CHorDatei::DiscardRecovery()
{
  recoveryPuts_.clear();
  recoveryDeletes_.clear();
  recoveryOrder_ = false;
  recoveryPending_ = false;
  recoveryBroken_ = false;
  recoveryTold_ = false;
  if (!recovery_) return;
  recovery_.reset();
  TRecoveryJournal::Remove(fileName_);
}

bool CHorDatei::RecoveryFits(const TRecoveryState& state) const
{
  const int32_t last = state.LastId;
  if (last < savedCount_ - 1 || last >= kMaxRecords) return false;
  const auto within = [last](int32_t id) { return id >= 0 && id <= last; };
  for (const auto& [id, bytes] : state.Puts)
    if (!within(id)) return false;
  for (int32_t id : state.Deleted)
    if (!within(id)) return false;
  // Every record the disk does not hold comes from the journal.
  for (int32_t id = savedCount_; id <= last; ++id)
    if (!state.Puts.count(id) && !state.Deleted.count(id)) return false;
  if (state.HasOrder) {
    if (state.Order.size() > static_cast<size_t>(last) + 1) return false;
    std::vector<uint8_t> seen(state.Order.size(), 0);
    for (int32_t id : state.Order) {
      if (id < 0 || static_cast<size_t>(id) >= seen.size() || seen[static_cast<size_t>(id)]) return false;
      seen[static_cast<size_t>(id)] = 1;
    }
  }
  return true;
}

std::string CHorDatei::RecoveryQuestion(const TRecoveryState& state, const std::string& damage)
{
  int fresh = 0;
  int changed = 0;
  int deleted = 0;
  for (int32_t id = savedCount_; id <= state.LastId; ++id)
    if (!state.Deleted.count(id)) ++fresh;
  for (const auto& [id, bytes] : state.Puts)
    if (id < savedCount_ && !state.Deleted.count(id)) ++changed;
  for (int32_t id : state.Deleted)
    if (id < savedCount_) ++deleted;
  // A new order: the records that stay, by their places, no longer in the
  // order of the file.
  std::vector<uint8_t> gone(static_cast<size_t>(state.LastId) + 1, 0);
  for (int32_t id : state.Deleted) gone[static_cast<size_t>(id)] = 1;
  bool reordered = false;
  int32_t previous = -1;
  for (size_t s = 0; s < state.Order.size() && !reordered; ++s) {
    const int32_t id = state.Order[s];
    if (gone[static_cast<size_t>(id)]) continue;
    reordered = id < previous;
    previous = id;
  }
  int notes = 0;
  for (int32_t id : state.NoteChanged)
    if (!state.Deleted.count(id)) ++notes;
  std::vector<std::string> parts;
  const auto horoscopes = [](int k) { return std::to_string(k) + (k == 1 ? " Horoskop" : " Horoskope"); };
  if (fresh + changed > 0) {
    std::string detail;
    if (fresh > 0) detail = std::to_string(fresh) + " neu";
    if (changed > 0) detail += (detail.empty() ? "" : ", ") + std::to_string(changed) + " geändert";
    parts.push_back(horoscopes(fresh + changed) + " gespeichert (" + detail + ")");
  }
  if (deleted > 0) parts.push_back(horoscopes(deleted) + " gelöscht");
  if (notes > 0) parts.push_back(std::to_string(notes) + (notes == 1 ? " Notiz" : " Notizen"));
  if (reordered) parts.push_back("eine neue Reihenfolge");
  if (parts.empty()) return {};
  std::string list;
  for (size_t i = 0; i < parts.size(); ++i) list += (i == 0 ? "" : i + 1 == parts.size() ? " und " : ", ") + parts[i];
  const std::string when = QDateTime::fromMSecsSinceEpoch(state.Time)
                               .toString(QStringLiteral("dd.MM.yyyy 'um' hh:mm"))
                               .toStdString();
  return "Für " + GetFileTitle() + " gibt es Änderungen vom " + when +
         ", die nicht gespeichert wurden, weil das Programm nicht ordnungsgemäß beendet wurde: " + list + ". " +
         (damage.empty() ? std::string() : damage + " ") + "Sollen sie wiederhergestellt werden? Mit \"Nein\" werden sie verworfen, und die Datei bleibt, wie sie "
         "zuletzt gespeichert wurde.";
}

void CHorDatei::ApplyRecovery(const TRecoveryState& state)
{
  const int32_t saved = savedCount_;
  for (int32_t id = lastRecordId_ + 1; id <= state.LastId; ++id) {
    RegisterId(id);
    lastRecordId_ = id;
    ++lastPosition_;
  }
  for (size_t s = 0; s < state.Order.size(); ++s) {
    const int32_t id = state.Order[s];
    const int slot = static_cast<int>(s);
    buckets_[slot / kBucketSize]->Ids[slot % kBucketSize] = id;
    slotOfId_[static_cast<size_t>(id)] = slot;
  }
  for (const auto& [id, bytes] : state.Puts) {
    if (state.Deleted.count(id) || !RestoreRecord(id, bytes)) continue;
    uint8_t& s = StateAt(SlotOfId(id));
    if (!(s & hsChanged)) ++changedCount_;
    s |= hsCached | hsChanged;
  }
  for (int32_t id : state.Deleted) {
    const int slot = SlotOfId(id);
    uint8_t& s = StateAt(slot);
    if (s & hsDeleted) continue;
    if (s & hsChanged) --changedCount_;
    s = static_cast<uint8_t>((s & ~(hsMarked | hsChanged)) | hsDeleted);
    ++buckets_[slot / kBucketSize]->Hidden;
    --lastPosition_;
  }
  RestoreNotes(state);
  if (state.LastId >= saved || !state.Deleted.empty() || state.HasOrder) structureChanged_ = true;
  // Horoscopes taken from the file before follow their records.
  if (Horoskope().Count() == 0) return;
  std::vector<int32_t> newPosition(static_cast<size_t>(saved), -1);
  int32_t position = 0;
  for (int32_t slot = 0; slot <= lastRecordId_; ++slot) {
    if (StateAt(slot) & hsDeleted) continue;
    const int32_t id = IdAt(slot);
    if (id < saved) newPosition[static_cast<size_t>(id)] = position;
    ++position;
  }
  Horoskope().RecordsMoved(fileName_, newPosition);
  // A saved record that holds another person now is no longer the record of
  // the horoscopes taken from it.
  for (const auto& [id, bytes] : state.Puts) {
    if (id >= saved || state.Deleted.count(id)) continue;
    if (const int n = PositionOfId(id); n >= 0) Horoskope().RecordHolds(fileName_, n, GetVorname(n), GetName(n));
  }
}

void CHorDatei::SetRecoveryAside(const TJournalFound& found)
{
  const std::string aside = TRecoveryJournal::SetAside(fileName_, "veraltet", found.State.Time);
  if (aside.empty()) journalKept_ = true;
  const std::string when =
      QDateTime::fromMSecsSinceEpoch(found.State.Time).toString(QStringLiteral("dd.MM.yyyy 'um' hh:mm")).toStdString();
  const std::string kept = aside.empty() ? TRecoveryJournal::NameOf(GetFileTitle())
                                         : QFileInfo(Q(aside)).fileName().toStdString();
  ConfirmBox("Die nicht gespeicherten Änderungen an " + GetFileTitle() + " vom " + when +
                 " können nicht übernommen werden, weil die Datei seitdem verändert wurde. Sie werden neben der "
                 "Datei in " + kept + " aufbewahrt.",
             mtWarning, mbOK);
}

void CHorDatei::ReportUnreadableRecovery(const std::string& why, int64_t time)
{
  const std::string aside = TRecoveryJournal::SetAside(
      fileName_, "unlesbar", time != 0 ? time : QDateTime::currentMSecsSinceEpoch());
  // Left under its name, it must not be written over by this object's own.
  if (aside.empty()) journalKept_ = true;
  const std::string kept = aside.empty() ? TRecoveryJournal::NameOf(GetFileTitle())
                                         : QFileInfo(Q(aside)).fileName().toStdString();
  ConfirmBox("Die nicht gespeicherten Änderungen an " + GetFileTitle() + " können nicht gelesen werden (" + why +
                 "). Sie werden neben der Datei in " + kept + " aufbewahrt.",
             mtWarning, mbOK);
}

bool CHorDatei::OfferRecovery()
{
  // Only an object that may write the file, and the only one of this
  // program that has it open: another one's journal is its own.
  if (!named_ || !open_ || saving_ || readOnly_ || lockedByOther_ || noLock_ || !lock_ || lock_.use_count() > 1 ||
      fileName_.empty() || IsWriteProtected() || recovery_)
    return false;
  TJournalFound found = TRecoveryJournal::Inspect(fileName_, cache_.Kind, *savedStamp_);
  TRecoveryState& state = found.State;
  switch (found.Kind) {
  case TJournalFound::jfNone:
    return false;
  // A journal cut before its first entry holds nothing, and one whose
  // changes a save put in place before the program died holds nothing new.
  case TJournalFound::jfNothing:
  case TJournalFound::jfSaved:
    TRecoveryJournal::Remove(fileName_);
    return false;
  case TJournalFound::jfUnreadable:
    ReportUnreadableRecovery(found.Why, 0);
    return false;
  case TJournalFound::jfForeign:
  case TJournalFound::jfOtherState:
    // A journal of another content of the file (changed since by something
    // else) is never applied, nor lost: the user hears of it, and it is
    // kept aside.
    if (found.Kind == TJournalFound::jfOtherState && state.Empty() && !found.Damaged) {
      TRecoveryJournal::Remove(fileName_);
      return false;
    }
    SetRecoveryAside(found);
    return false;
  case TJournalFound::jfFits:
    break;
  }
  if (found.Damaged && state.Empty()) {
    ReportUnreadableRecovery("die Aufzeichnung ist beschädigt", state.Time);
    return false;
  }
  if (!RecoveryFits(state)) {
    SetRecoveryAside(found);
    return false;
  }
  // A damaged journal goes aside whole before anything is asked: what
  // cannot be read now is never cut off.
  std::string damage;
  if (found.Damaged) {
    const std::string aside = TRecoveryJournal::SetAside(fileName_, "beschaedigt", state.Time);
    if (aside.empty()) {
      ReportUnreadableRecovery("die Aufzeichnung ist beschädigt", state.Time);
      return false;
    }
    damage = "Ihre Aufzeichnung ist beschädigt: nur die ersten " + std::to_string(found.Length) + " von " +
             std::to_string(found.Size) + " Bytes sind lesbar, die Änderungen danach nicht. Sie bleibt ganz neben der "
             "Datei in " + QFileInfo(Q(aside)).fileName().toStdString() + " erhalten.";
  }
  const std::string question = RecoveryQuestion(state, damage);
  // One that changes nothing goes without a word.
  if (question.empty()) {
    TRecoveryJournal::Remove(fileName_);
    return false;
  }
  if (ConfirmBox(question, mtConfirmation, mbYes | mbNo) != mrYes) {
    DropRecoveredNotes(state);
    if (!found.Damaged) TRecoveryJournal::Remove(fileName_);
    return false;
  }
  ApplyRecovery(state);
  recovery_ = std::make_unique<TRecoveryJournal>(fileName_, cache_.Kind);
  std::string why;
  // Where it cannot go on (and where it went aside), the next entry writes
  // it anew and whole.
  if (found.Damaged || !recovery_->Resume(found.Length, why)) recoveryBroken_ = true;
  if (!keepChanges_) {
    // Written through, the object saves the changes at once, before it
    // writes anything of its own; the save's pass keeps them in memory
    // until the new version takes the name. Where the save fails, the
    // object closes and the journal stays for the next try.
    keepChanges_ = true;
    const bool saved = Save();
    keepChanges_ = false;
    if (saved) return true;
    recovery_.reset();
    Close(false);
    return false;
  }
  // The changes taken are kept safe again at once.
  if (recoveryBroken_) {
    recoveryPending_ = true;
    FlushRecovery();
  }
  if (FileWindow) FileWindow->RepaintList();
  return true;
}

// --- a journal opened as a file ------------------------------------------------------------

bool IsRecoveryJournal(const std::string& name)
{
  QFile f(Q(name));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray start = f.read(sizeof(kMagic));
  return start.size() == sizeof(kMagic) && std::memcmp(start.constData(), kMagic, sizeof(kMagic)) == 0;
}

std::unique_ptr<CHorDatei> OpenJournalAsFile(const std::string& journal)
{
  QFile f(Q(journal));
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray all = f.readAll();
  const std::string_view bytes(all.constData(), static_cast<size_t>(all.size()));
  if (bytes.size() < kHeadSize) return nullptr;
  const int kind = static_cast<uint8_t>(bytes[sizeof(kMagic)]);
  if (kind != 1 && kind != 2) return nullptr;
  TRecoveryState state;
  bool damaged = false;
  ReadEntries(bytes, state, damaged);
  // The records it stores, in the order it names; those it deleted are not
  // among them.
  std::vector<int32_t> ids;
  if (state.HasOrder) ids = state.Order;
  for (int32_t id = static_cast<int32_t>(ids.size()); id <= state.LastId; ++id) ids.push_back(id);
  std::string records;
  for (int32_t id : ids) {
    const auto put = state.Puts.find(id);
    if (put != state.Puts.end() && !state.Deleted.count(id)) records += put->second;
  }
  // A file of its own in the private folder, named after the journal; a
  // data file's records name their notes in the notes of the file the
  // journal was kept for, which go beside it.
  const std::string folder = PrivateTempDir();
  if (folder.empty()) return nullptr;
  const std::string title = QFileInfo(Q(journal)).fileName().toStdString();
  const std::string view = AdjustPathBackslash(folder, 0) + title + (kind == 1 ? ".DAT" : ".AAF");
  std::string why;
  if (!WriteFileAtomic(view, records, &why)) return nullptr;
  if (kind == 1) {
    const std::string source = journal.substr(0, journal.rfind(".ungespeichert"));
    const std::string notes = NotesOfReplacedFile(source, false);
    const std::string viewNotes = NotesFileName(view);
    QFile::remove(Q(viewNotes));
    if (QFileInfo::exists(Q(notes))) QFile::copy(Q(notes), Q(viewNotes));
  }
  std::unique_ptr<CHorDatei> file = NewHorDatei(kind);
  if (!file || !file->Open(view, omReadOnly)) return nullptr;
  return file;
}
