#include "data/hor_file_recovery.h"

#include "calc/horoscope_list.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/log.h"
#include "data/dat_file.h"
#include "data/hor_file.h"
#include "data/hor_file_durability.h"
#include "data/hor_file_lock.h"
#include "data/hor_file_replace.h"

#include <QDateTime>

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr char kMagic[8] = {'D', 'L', 'V', 'W', 'D', 'H', '0', '2'};
constexpr size_t kHeadSize = sizeof(kMagic) + 1 + 8 + 8 + 8 + 8 + 8;
// Where the checksum of the file's content stands in the head.
constexpr size_t kHeadHashAt = kHeadSize - 8;
// An entry larger than this is a torn length, not an entry.
constexpr uint32_t kMaxEntry = 256u * 1024u * 1024u;
enum : uint8_t { kHasOrder = 1, kHasNotes = 2, kSavedAs = 4, kSavedElsewhere = 8 };
// The first and last moment an entry can be made at (2000 to 2100): a
// damaged journal is searched for whole entries behind the damage by it.
constexpr int64_t kEarliestEntry = 946684800000;
constexpr int64_t kLatestEntry = 4102444800000;

// The checksum of an entry: it tells a torn or half-written entry from a
// whole one (it guards against no one), eight bytes at a time, so that the
// order of 16,000 records costs next to nothing.
constexpr uint64_t kChecksumPrime = 0x9E3779B97F4A7C15ull;

uint64_t ChecksumStart(size_t size) { return 0xCBF29CE484222325ull ^ size; }

void ChecksumWord(uint64_t& h, const char* at)
{
  uint64_t word;
  std::memcpy(&word, at, 8);
  h = (h ^ word) * kChecksumPrime;
  h ^= h >> 29;
}

// Goes on from byte `from` (a multiple of eight) to the end.
uint32_t ChecksumEnd(uint64_t h, std::string_view bytes, size_t from)
{
  size_t i = from;
  for (; i + 8 <= bytes.size(); i += 8) ChecksumWord(h, bytes.data() + i);
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * kChecksumPrime;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

uint32_t Checksum(std::string_view bytes) { return ChecksumEnd(ChecksumStart(bytes.size()), bytes, 0); }

// The checksums of four or eight entries at once: each is a chain of
// steps that wait for one another, and the processor works on the chains
// side by side (a journal of a thousand small entries is checked in a
// fraction of the time).
void Checksums8(const std::string_view* p, uint32_t* sums)
{
  uint64_t h[8];
  const char* at[8];
  size_t common = p[0].size();
  for (int k = 0; k < 8; ++k) {
    h[k] = ChecksumStart(p[k].size());
    at[k] = p[k].data();
    common = std::min(common, p[k].size());
  }
  common = common / 8 * 8;
  uint64_t h0 = h[0], h1 = h[1], h2 = h[2], h3 = h[3], h4 = h[4], h5 = h[5], h6 = h[6], h7 = h[7];
  for (size_t i = 0; i < common; i += 8) {
    ChecksumWord(h0, at[0] + i);
    ChecksumWord(h1, at[1] + i);
    ChecksumWord(h2, at[2] + i);
    ChecksumWord(h3, at[3] + i);
    ChecksumWord(h4, at[4] + i);
    ChecksumWord(h5, at[5] + i);
    ChecksumWord(h6, at[6] + i);
    ChecksumWord(h7, at[7] + i);
  }
  const uint64_t done[8] = {h0, h1, h2, h3, h4, h5, h6, h7};
  for (int k = 0; k < 8; ++k) sums[k] = ChecksumEnd(done[k], p[k], common);
}

void Checksums4(const std::string_view* p, uint32_t* sums)
{
  uint64_t h0 = ChecksumStart(p[0].size());
  uint64_t h1 = ChecksumStart(p[1].size());
  uint64_t h2 = ChecksumStart(p[2].size());
  uint64_t h3 = ChecksumStart(p[3].size());
  const size_t common = std::min({p[0].size(), p[1].size(), p[2].size(), p[3].size()}) / 8 * 8;
  const char* a = p[0].data();
  const char* b = p[1].data();
  const char* c = p[2].data();
  const char* d = p[3].data();
  for (size_t i = 0; i < common; i += 8) {
    ChecksumWord(h0, a + i);
    ChecksumWord(h1, b + i);
    ChecksumWord(h2, c + i);
    ChecksumWord(h3, d + i);
  }
  sums[0] = ChecksumEnd(h0, p[0], common);
  sums[1] = ChecksumEnd(h1, p[1], common);
  sums[2] = ChecksumEnd(h2, p[2], common);
  sums[3] = ChecksumEnd(h3, p[3], common);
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
  void Skip(uint32_t n)
  {
    if (!Ok || Bytes.size() - At < n) {
      Ok = false;
      return;
    }
    At += n;
  }
  // A list of ids: where it starts, and how many.
  std::pair<size_t, uint32_t> Ids()
  {
    const uint32_t n = Get<uint32_t>();
    if (!Ok || (Bytes.size() - At) / sizeof(int32_t) < n) {
      Ok = false;
      return {0, 0};
    }
    const size_t at = At;
    At += n * sizeof(int32_t);
    return {at, n};
  }
};

// The ids of a list that starts at `at` in the bytes.
std::vector<int32_t> IdsAt(std::string_view bytes, std::pair<size_t, uint32_t> list)
{
  std::vector<int32_t> ids(list.second);
  if (list.second > 0) std::memcpy(ids.data(), bytes.data() + list.first, list.second * sizeof(int32_t));
  return ids;
}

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
                                             (e.SavedSize >= 0 ? kSavedAs : 0) |
                                             (e.SavedSize >= 0 && !e.SavedAs.empty() ? kSavedElsewhere : 0)));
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
    if (!e.SavedAs.empty()) {
      Put<uint32_t>(payload, static_cast<uint32_t>(e.SavedAs.size()));
      payload += e.SavedAs;
    }
  }
  std::string entry;
  Put<uint32_t>(entry, static_cast<uint32_t>(payload.size()));
  Put<uint32_t>(entry, Checksum(payload));
  return entry + payload;
}

// An entry as it stands in the journal: its values, and where its records
// and lists are in the journal's bytes.
struct TEntryScan {
  int64_t Time = 0;
  int32_t LastId = -1;
  bool HasOrder = false;
  bool HasNotes = false;
  size_t PutCount = 0;
  std::pair<size_t, uint32_t> Deleted, Order, NewSections, DroppedSections;
  int64_t SavedSize = -1;
  uint64_t SavedHash = 0;
  std::string SavedAs;
  bool Empty() const { return PutCount == 0 && Deleted.second == 0 && !HasOrder && !HasNotes; }
};

// Reads the entry whose payload stands at `at` in the journal's bytes, its
// records onto the end of puts; false when it is no entry (puts is then as
// it was).
bool ScanEntry(std::string_view bytes, size_t at, size_t size, TEntryScan& e, std::vector<TJournalRecord>& puts)
{
  TReader r{bytes.substr(at, size)};
  e = TEntryScan{};
  e.Time = r.Get<int64_t>();
  e.LastId = r.Get<int32_t>();
  const uint8_t flags = r.Get<uint8_t>();
  const uint32_t count = r.Get<uint32_t>();
  const size_t before = puts.size();
  for (uint32_t i = 0; i < count && r.Ok; ++i) {
    TJournalRecord& put = puts.emplace_back();
    put.Id = r.Get<int32_t>();
    put.Size = r.Get<uint32_t>();
    put.At = at + r.At;
    r.Skip(put.Size);
    put.NoteChanged = r.Get<uint8_t>() != 0;
  }
  e.PutCount = puts.size() - before;
  e.Deleted = r.Ids();
  e.HasOrder = flags & kHasOrder;
  if (e.HasOrder) e.Order = r.Ids();
  e.HasNotes = flags & kHasNotes;
  if (e.HasNotes) {
    e.NewSections = r.Ids();
    e.DroppedSections = r.Ids();
  }
  if (flags & kSavedAs) {
    e.SavedSize = r.Get<int64_t>();
    e.SavedHash = r.Get<uint64_t>();
    if (flags & kSavedElsewhere) {
      const uint32_t n = r.Get<uint32_t>();
      const size_t from = r.At;
      r.Skip(n);
      if (r.Ok) e.SavedAs.assign(bytes.substr(at + from, n));
    }
  }
  // The lists where they stand in the journal.
  for (auto* list : {&e.Deleted, &e.Order, &e.NewSections, &e.DroppedSections}) list->first += at;
  if (r.Ok && r.At == size) return true;
  puts.resize(before);
  return false;
}

// Flushed to the disk itself, so that a power cut keeps what was written.
bool FlushToDisk(QFile& f)
{
  if (!FlushFile(f)) return false;
  return DiskSteps().SyncOpenFile(f.handle(), f.fileName().toStdString());
}

std::string Cause(const QFile& f) { return CauseForUser(FileErrorText(f)); }

// The local time of an entry as the messages give it ("17.12.2026 um
// 09:05"), from the system's zone as the rest of the program takes it.
std::string EntryTimeText(int64_t ms)
{
  // The times a journal can hold; the system's own conversion is the quick
  // one, the rest goes the long way.
  if (ms >= kEarliestEntry && ms <= kLatestEntry) {
    const time_t seconds = static_cast<time_t>(ms / 1000);
    struct tm local {};
    if (::localtime_r(&seconds, &local)) {
      const auto two = [](int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; };
      const int year = local.tm_year + 1900;
      return two(local.tm_mday) + "." + two(local.tm_mon + 1) + "." + two(year / 100) + two(year % 100) + " um " +
             two(local.tm_hour) + ":" + two(local.tm_min);
    }
  }
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd.MM.yyyy 'um' hh:mm")).toStdString();
}

}  // namespace

bool TJournalContent::IsDeleted(int32_t id) const { return std::binary_search(Deleted.begin(), Deleted.end(), id); }

const TJournalRecord* TJournalContent::Find(int32_t id) const
{
  const auto at = std::lower_bound(Puts.begin(), Puts.end(), id,
                                   [](const TJournalRecord& r, int32_t key) { return r.Id < key; });
  return at != Puts.end() && at->Id == id ? &*at : nullptr;
}

TJournalRecord* TJournalContent::Find(int32_t id)
{
  return const_cast<TJournalRecord*>(static_cast<const TJournalContent*>(this)->Find(id));
}

std::string_view TJournalContent::BytesOf(const TJournalRecord& record) const
{
  return std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())).substr(record.At, record.Size);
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

// Where the first whole entry stands in the bytes from `from` on; npos
// when none does.
size_t NextWholeEntry(std::string_view bytes, size_t from)
{
  constexpr size_t kSmallest = 8 + 4 + 1 + 4 + 4;
  TEntryScan entry;
  std::vector<TJournalRecord> puts;
  for (size_t at = from; at + 8 + kSmallest <= bytes.size(); ++at) {
    TReader r{bytes.substr(at, 16)};
    const uint32_t n = r.Get<uint32_t>();
    const uint32_t crc = r.Get<uint32_t>();
    const int64_t time = r.Get<int64_t>();
    if (n < kSmallest || n > bytes.size() - at - 8 || time < kEarliestEntry || time > kLatestEntry) continue;
    if (Checksum(bytes.substr(at + 8, n)) == crc && ScanEntry(bytes, at + 8, n, entry, puts)) return at;
  }
  return std::string_view::npos;
}

// An entry whose length fits the journal: where its payload stands, and
// the checksum written for it.
struct TEntrySpan {
  size_t At = 0;
  uint32_t Size = 0;
  uint32_t Checksum = 0;
};

// Merges the whole entries after the head; the length of the head and
// them. damaged tells that the bytes after them are no cut-off last entry:
// an entry whose length fits the journal but whose checksum fails, or one
// that runs past the journal's end where whole entries follow. Only an end
// cut short (or left as zeros) is a torn append, passed over in silence.
// An entry whose length alone was damaged is whole under the length its
// successor (or the journal's end) gives it: it is read as such, and the
// reading goes on behind it, still named damaged.
size_t ReadEntries(const QByteArray& journal, TJournalContent& content, bool& damaged)
{
  const std::string_view bytes(journal.constData(), static_cast<size_t>(journal.size()));
  content.Bytes = journal;
  damaged = false;
  // Every record each entry wrote, in the order written; the last one of an
  // id is the one that counts.
  std::vector<TJournalRecord> written;
  written.reserve(bytes.size() / 512);
  std::pair<size_t, uint32_t> order, newSections, droppedSections;
  TEntryScan entry;
  // What the whole entry just read says, merged.
  const auto take = [&] {
    // A later change makes the file a save put in place an old one.
    content.SavedSize = entry.SavedSize;
    content.SavedHash = entry.SavedHash;
    content.SavedAs = entry.SavedAs;
    // The entry of a save changes nothing.
    if (entry.SavedSize >= 0 && entry.Empty()) return;
    content.Time = entry.Time;
    content.LastId = entry.LastId;
    if (entry.Deleted.second > 0) {
      const std::vector<int32_t> deleted = IdsAt(bytes, entry.Deleted);
      content.Deleted.insert(content.Deleted.end(), deleted.begin(), deleted.end());
    }
    if (entry.HasOrder) {
      content.HasOrder = true;
      order = entry.Order;
    }
    if (entry.HasNotes) {
      content.HasNotes = true;
      newSections = entry.NewSections;
      droppedSections = entry.DroppedSections;
    }
  };
  size_t end = kHeadSize;
  for (;;) {
    // Eight entries at a time, by their lengths, then their checksums side
    // by side, then what they say, while their bytes are at hand.
    for (bool whole = true; whole;) {
      TEntrySpan spans[8];
      size_t count = 0;
      for (size_t at = end; count < 8 && bytes.size() - at >= 8; ++count) {
        TReader r{bytes.substr(at, 8)};
        const uint32_t n = r.Get<uint32_t>();
        const uint32_t crc = r.Get<uint32_t>();
        if (n > kMaxEntry || bytes.size() - at - 8 < n) break;
        spans[count] = {at + 8, n, crc};
        at += 8 + n;
      }
      uint32_t sums[8] = {};
      std::string_view payloads[8];
      for (size_t i = 0; i < count; ++i) payloads[i] = bytes.substr(spans[i].At, spans[i].Size);
      size_t summed = 0;
      if (count == 8) {
        Checksums8(payloads, sums);
        summed = 8;
      } else if (count >= 4) {
        Checksums4(payloads, sums);
        summed = 4;
      }
      for (size_t i = summed; i < count; ++i) sums[i] = Checksum(payloads[i]);
      whole = count == 8;
      for (size_t i = 0; i < count; ++i) {
        if (sums[i] != spans[i].Checksum || !ScanEntry(bytes, spans[i].At, spans[i].Size, entry, written)) {
          whole = false;
          break;
        }
        end = spans[i].At + spans[i].Size;
        take();
      }
    }
    // The entry at the end is not whole: cut short, or damaged.
    if (bytes.size() - end < 8 ||
        std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end(), [](char c) { return c == 0; }))
      break;
    TReader r{bytes.substr(end, 8)};
    const uint32_t n = r.Get<uint32_t>();
    const uint32_t crc = r.Get<uint32_t>();
    const bool fits = n <= kMaxEntry && bytes.size() - end - 8 >= n;
    const size_t next = NextWholeEntry(bytes, end + 8);
    const size_t size = (next == std::string_view::npos ? bytes.size() : next) - end - 8;
    if (size <= kMaxEntry && Checksum(bytes.substr(end + 8, size)) == crc &&
        ScanEntry(bytes, end + 8, size, entry, written)) {
      // Whole under the length its place gives it: only its length was hit.
      damaged = true;
      end += 8 + size;
      take();
      continue;
    }
    damaged = fits || next != std::string_view::npos;
    break;
  }

  // The last record of each id, by id: records written in the order of
  // their ids, each once, are that already.
  const auto byId = [](const TJournalRecord& a, const TJournalRecord& b) { return a.Id < b.Id; };
  const auto sameId = [](const TJournalRecord& a, const TJournalRecord& b) { return a.Id == b.Id; };
  if (std::adjacent_find(written.begin(), written.end(), [](const TJournalRecord& a, const TJournalRecord& b) {
        return a.Id >= b.Id;
      }) != written.end()) {
    std::stable_sort(written.begin(), written.end(), byId);
    // Of records of one id, the one written last stays.
    std::reverse(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end(), sameId), written.end());
    std::reverse(written.begin(), written.end());
  }
  for (const TJournalRecord& put : written)
    if (put.Id < 0 || put.Id >= CHorDatei::kMaxRecords) content.IdOutOfRange = true;
  content.Puts = std::move(written);
  std::sort(content.Deleted.begin(), content.Deleted.end());
  content.Deleted.erase(std::unique(content.Deleted.begin(), content.Deleted.end()), content.Deleted.end());
  content.Order = IdsAt(bytes, order);
  content.NewSections = IdsAt(bytes, newSections);
  content.DroppedSections = IdsAt(bytes, droppedSections);
  return end;
}

}  // namespace

namespace {

// The whole journal as it stands, read at once; false (why says why) when
// it cannot be read. A journal of a long day's work is read without a copy
// on the way (it changes only under the lock of its file, which the reader
// holds).
bool ReadJournal(const std::string& name, QByteArray& bytes, std::string& why)
{
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (read) {
      bytes = QByteArray(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
      qsizetype got = 0;
      while (read && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) read = false;
        else got += n;
      }
    }
    ::close(fd);
    if (read) return true;
  }
  // The system's own words for why it cannot be read.
  QFile f(Q(name));
  if (!f.open(QIODevice::ReadOnly)) {
    why = FileErrorText(f);
    return false;
  }
  bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    why = FileErrorText(f);
    return false;
  }
  return true;
}

}  // namespace

TJournalFound TRecoveryJournal::Inspect(const std::string& file, int kind, TContentStamp& stamp)
{
  TJournalFound found;
  const std::string name = NameOf(file);
  QFile f(Q(name));
  if (!f.exists()) return found;
  found.Kind = TJournalFound::jfUnreadable;
  QByteArray all;
  if (!ReadJournal(name, all, found.Why)) return found;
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
  found.Length = static_cast<int64_t>(ReadEntries(all, found.State, found.Damaged));
  if (found.State.Time == 0) found.State.Time = QFileInfo(f).lastModified().toMSecsSinceEpoch();
  uint64_t made = 0;
  std::memcpy(&made, bytes.data() + kHeadHashAt, sizeof(made));
  const TSavedIdentity now = SavedIdentityOf(file);
  uint64_t hash = 0;
  // Changes saved into another file (Speichern unter, the first save of a
  // new file) whose new version took its name before the program died:
  // they are that file's now, and offered again they would stand twice.
  if (!found.State.SavedAs.empty() && found.State.SavedSize >= 0) {
    TContentStamp other;
    if (SavedIdentityOf(found.State.SavedAs).Size == found.State.SavedSize &&
        ContentHashOf(found.State.SavedAs, other, hash) && hash == found.State.SavedHash) {
      found.Kind = TJournalFound::jfSaved;
      return found;
    }
  }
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
  if (found.State.SavedAs.empty() && found.State.SavedSize >= 0 && found.State.SavedSize == now.Size &&
      ContentHashOf(file, stamp, hash) &&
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
  resumeAt_ = -1;
  file_.close();
  const std::string name = NameOf(dataFile_);
  file_.setFileName(Q(name));
  // Opened by the system's call (a path the system takes as it is); where
  // that fails, the file's own open says why.
  // A journal that went meanwhile is not made anew here: the caller writes
  // a whole one.
  const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly;
  const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  bool opened = fd >= 0 && file_.open(fd, mode, QFileDevice::AutoCloseHandle);
  if (fd >= 0 && !opened) ::close(fd);
  if (!opened) opened = file_.open(mode);
  if (!opened) {
    why = Cause(file_);
    return false;
  }
  // Shorter than its whole entries: it is no longer the journal that was
  // read, and going on would leave a gap in it.
  if (file_.size() < length) {
    why = "die Aufzeichnung wurde verändert";
    file_.close();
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

bool TRecoveryJournal::ReadyToAppend(std::string& why)
{
  if (resumeAt_ >= 0) return Resume(resumeAt_, why);
  if (file_.isOpen()) return true;
  why = Cause(file_);
  return false;
}

bool TRecoveryJournal::Append(const TRecoveryState& entry, std::string& why)
{
  if (!ReadyToAppend(why)) return false;
  if (!file_.seek(length_)) {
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
  // A journal taken back at the open goes on at its first change; where it
  // cannot, it is written anew.
  std::string why;
  if (recovery_ && !recoveryBroken_ && !recovery_->ReadyToAppend(why)) recoveryBroken_ = true;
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
  why.clear();
  bool written = false;
  if (!durability_->MakeDurable(why)) {
    // No entry names a note that the disk may not hold: a power cut would
    // offer the note and give its header or nothing.
    why = "die Notizen können nicht auf die Platte geschrieben werden: " + why;
  } else if (whole) {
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

void CHorDatei::MarkRecoverySavedAs(const std::string& name, const std::string& scratch)
{
  if (!recovery_ || !recovery_->IsOpen() || recoveryBroken_) return;
  TContentStamp stamp;
  uint64_t hash = 0;
  const int64_t size = SavedIdentityOf(scratch).Size;
  if (size < 0 || !ContentHashOf(scratch, stamp, hash)) return;
  TRecoveryState mark;
  mark.Time = QDateTime::currentMSecsSinceEpoch();
  mark.LastId = lastRecordId_;
  mark.SavedSize = size;
  mark.SavedHash = hash;
  mark.SavedAs = name;
  std::string why;
  // Without the mark the journal is offered again after a power cut, as
  // it would be without this save.
  if (!recovery_->Append(mark, why)) LogMsg(1, "Aufzeichnung von " + GetFileTitle() + ": " + why);
}

bool CHorDatei::RecoveryFits(const TJournalContent& state) const
{
  const int32_t last = state.LastId;
  if (state.IdOutOfRange || last < savedCount_ - 1 || last >= kMaxRecords) return false;
  // Both lists go by id.
  const auto within = [last](int32_t id) { return id >= 0 && id <= last; };
  if (!state.Puts.empty() && (!within(state.Puts.front().Id) || !within(state.Puts.back().Id))) return false;
  if (!state.Deleted.empty() && (!within(state.Deleted.front()) || !within(state.Deleted.back()))) return false;
  // Every record the disk does not hold comes from the journal.
  auto put = std::lower_bound(state.Puts.begin(), state.Puts.end(), savedCount_,
                              [](const TJournalRecord& r, int32_t key) { return r.Id < key; });
  auto deleted = std::lower_bound(state.Deleted.begin(), state.Deleted.end(), savedCount_);
  for (int32_t id = savedCount_; id <= last; ++id) {
    const bool there = put != state.Puts.end() && put->Id == id;
    const bool gone = deleted != state.Deleted.end() && *deleted == id;
    if (!there && !gone) return false;
    if (there) ++put;
    if (gone) ++deleted;
  }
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

std::string CHorDatei::RecoveryQuestion(const TJournalContent& state, const std::string& damage)
{
  // The deleted ids below the saved count are the saved records deleted;
  // those from it on are new records that went again.
  const auto firstNew = std::lower_bound(state.Deleted.begin(), state.Deleted.end(), savedCount_);
  const int deleted = static_cast<int>(firstNew - state.Deleted.begin());
  const int fresh =
      state.LastId >= savedCount_ ? state.LastId - savedCount_ + 1 - static_cast<int>(state.Deleted.end() - firstNew) : 0;
  int changed = 0;
  int notes = 0;
  for (const TJournalRecord& put : state.Puts) {
    if (state.IsDeleted(put.Id)) continue;
    if (put.Id < savedCount_) ++changed;
    if (put.NoteChanged) ++notes;
  }
  // A new order: the records that stay, by their places, no longer in the
  // order of the file.
  bool reordered = false;
  if (!state.Order.empty()) {
    std::vector<uint8_t> gone(static_cast<size_t>(state.LastId) + 1, 0);
    for (int32_t id : state.Deleted) gone[static_cast<size_t>(id)] = 1;
    int32_t previous = -1;
    for (size_t s = 0; s < state.Order.size() && !reordered; ++s) {
      const int32_t id = state.Order[s];
      if (gone[static_cast<size_t>(id)]) continue;
      reordered = id < previous;
      previous = id;
    }
  }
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
  const std::string when = EntryTimeText(state.Time);
  return "Für " + GetFileTitle() + " gibt es Änderungen vom " + when +
         ", die nicht gespeichert wurden, weil das Programm nicht ordnungsgemäß beendet wurde: " + list + ". " +
         (damage.empty() ? std::string() : damage + " ") + "Sollen sie wiederhergestellt werden? Mit \"Nein\" werden sie verworfen, " +
         // A new file that never had a save goes with them.
         (GetSavedName().empty() ? "und mit ihnen die ganze Datei: sie wurde nie gespeichert."
                                 : "und die Datei bleibt, wie sie zuletzt gespeichert wurde.");
}

void CHorDatei::ApplyRecovery(TJournalContent& state)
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
  int held = 0;
  for (TJournalRecord& put : state.Puts) {
    if (state.IsDeleted(put.Id)) {
      put.Taken = true;
      continue;
    }
    uint8_t& s = StateAt(SlotOfId(put.Id));
    if (s & hsCached) {
      // Read before: the cache entry takes the journal's record at once.
      put.Taken = true;
      if (!RestoreRecord(put.Id, state.BytesOf(put))) continue;
    } else {
      // The record stays in the journal's bytes until it is used, standing
      // as one the cache holds, changed and checked.
      s = static_cast<uint8_t>((s & ~hsFaulty) | hsChecked);
      ++held;
    }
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
  const bool chartsHeld = Horoskope().Count() != 0;
  std::vector<int32_t> replaced;
  if (chartsHeld)
    for (const TJournalRecord& put : state.Puts)
      if (put.Id < saved && !state.IsDeleted(put.Id)) replaced.push_back(put.Id);
  if (held > 0) {
    held_ = std::make_unique<TJournalContent>();
    held_->Bytes = std::move(state.Bytes);
    held_->Puts = std::move(state.Puts);
    heldLeft_ = held;
  }
  // Horoscopes taken from the file before follow their records.
  if (!chartsHeld) return;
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
  for (int32_t id : replaced)
    if (const int n = PositionOfId(id); n >= 0) Horoskope().RecordHolds(fileName_, n, GetVorname(n), GetName(n));
}

int CHorDatei::TakeHeldRecord(int32_t id)
{
  TJournalRecord* put = held_ ? held_->Find(id) : nullptr;
  if (!put || put->Taken) return -1;
  put->Taken = true;
  int index = -1;
  const int slot = SlotOfId(id);
  if (slot >= 0 && !(StateAt(slot) & hsDeleted)) {
    uint8_t& s = StateAt(slot);
    // Not in the cache yet: the record goes in as a new entry.
    s &= static_cast<uint8_t>(~hsCached);
    if (RestoreRecord(id, held_->BytesOf(*put))) {
      s |= hsCached;
      // A new entry goes to the end of the cache.
      index = cache_.Count() - 1;
      if (index < 0 || cache_.Items[static_cast<size_t>(index)]->Id != id) index = cache_.Find(id);
    } else if (s & hsChanged) {
      // No record of this class: the saved one stands, as it does where the
      // journal is taken at once.
      s &= static_cast<uint8_t>(~(hsChanged | hsChecked));
      --changedCount_;
    }
  }
  if (--heldLeft_ == 0) held_.reset();
  return index;
}

int CHorDatei::CacheIndexOf(int32_t id)
{
  const int i = cache_.Find(id);
  return i >= 0 || !held_ ? i : TakeHeldRecord(id);
}

void CHorDatei::DropHeldRecords()
{
  held_.reset();
  heldLeft_ = 0;
}

void CHorDatei::SetRecoveryAside(const TJournalFound& found)
{
  const std::string aside = TRecoveryJournal::SetAside(fileName_, "veraltet", found.State.Time);
  if (aside.empty()) journalKept_ = true;
  const std::string when = EntryTimeText(found.State.Time);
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
  TJournalContent& state = found.State;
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
    const std::string keptAt = QFileInfo(Q(aside)).fileName().toStdString();
    damage = found.Length == found.Size
                 ? "Ihre Aufzeichnung war beschädigt, ließ sich aber ganz lesen. Sie bleibt, wie sie war, neben der "
                   "Datei in " + keptAt + " erhalten."
                 : "Ihre Aufzeichnung ist beschädigt: nur die ersten " + std::to_string(found.Length) + " von " +
                       std::to_string(found.Size) + " Bytes sind lesbar, die Änderungen danach nicht. Sie bleibt "
                       "ganz neben der Datei in " + keptAt + " erhalten.";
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
  // It goes on at the next change; where it went aside, the next entry
  // writes it anew and whole.
  if (found.Damaged) recoveryBroken_ = true;
  else recovery_->ResumeLater(found.Length);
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
  TJournalContent state;
  bool damaged = false;
  ReadEntries(all, state, damaged);
  // The records it stores, in the order it names; those it deleted are not
  // among them.
  std::vector<int32_t> ids;
  if (state.HasOrder) ids = state.Order;
  for (int32_t id = static_cast<int32_t>(ids.size()); id <= state.LastId; ++id) ids.push_back(id);
  std::string records;
  for (int32_t id : ids) {
    const TJournalRecord* put = state.Find(id);
    if (put && !state.IsDeleted(id)) records += state.BytesOf(*put);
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
