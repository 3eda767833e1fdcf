#include "data/hor_file_recovery.h"

#include "core/file_services.h"
#include "data/hor_file_replace.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr char kMagic[8] = {'D', 'L', 'V', 'W', 'D', 'H', '0', '1'};
constexpr size_t kHeadSize = sizeof(kMagic) + 1 + 8 + 8 + 8;
// An entry larger than this is a torn length, not an entry.
constexpr uint32_t kMaxEntry = 256u * 1024u * 1024u;
enum : uint8_t { kHasOrder = 1, kHasNotes = 2 };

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
  out.append(reinterpret_cast<const char*>(ids.data()), ids.size() * sizeof(int32_t));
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
    std::memcpy(ids.data(), Bytes.data() + At, n * sizeof(int32_t));
    At += n * sizeof(int32_t);
    return ids;
  }
};

std::string Head(int kind, const TSavedIdentity& id)
{
  std::string head(kMagic, sizeof(kMagic));
  Put<uint8_t>(head, static_cast<uint8_t>(kind));
  Put<int64_t>(head, id.Size);
  Put<int64_t>(head, id.ModifiedNs);
  Put<uint64_t>(head, id.Inode);
  return head;
}

std::string Encode(const TRecoveryState& e)
{
  std::string payload;
  Put<int64_t>(payload, e.Time);
  Put<int32_t>(payload, e.LastId);
  Put<uint8_t>(payload, static_cast<uint8_t>((e.HasOrder ? kHasOrder : 0) | (e.HasNotes ? kHasNotes : 0)));
  Put<uint32_t>(payload, static_cast<uint32_t>(e.Puts.size()));
  for (const auto& [id, bytes] : e.Puts) {
    Put<int32_t>(payload, id);
    Put<uint32_t>(payload, static_cast<uint32_t>(bytes.size()));
    payload += bytes;
  }
  PutIds(payload, std::vector<int32_t>(e.Deleted.begin(), e.Deleted.end()));
  if (e.HasOrder) PutIds(payload, e.Order);
  if (e.HasNotes) {
    PutIds(payload, e.NewSections);
    PutIds(payload, e.DroppedSections);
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
  }
  for (int32_t id : r.GetIds()) e.Deleted.insert(id);
  e.HasOrder = flags & kHasOrder;
  if (e.HasOrder) e.Order = r.GetIds();
  e.HasNotes = flags & kHasNotes;
  if (e.HasNotes) {
    e.NewSections = r.GetIds();
    e.DroppedSections = r.GetIds();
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
  Time = later.Time;
  LastId = later.LastId;
  for (auto& [id, bytes] : later.Puts) Puts[id] = std::move(bytes);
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
  return id;
}

std::string TRecoveryJournal::NameOf(const std::string& file) { return file + ".ungespeichert"; }

bool TRecoveryJournal::Read(const std::string& file, int kind, TRecoveryState& state, int64_t* length)
{
  state = {};
  QFile f(Q(NameOf(file)));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray all = f.readAll();
  const std::string_view bytes(all.constData(), static_cast<size_t>(all.size()));
  if (bytes.size() < kHeadSize || bytes.substr(0, kHeadSize) != Head(kind, SavedIdentityOf(file))) return false;
  size_t at = kHeadSize;
  while (bytes.size() - at >= 8) {
    TReader r{bytes.substr(at, 8)};
    const uint32_t n = r.Get<uint32_t>();
    const uint32_t crc = r.Get<uint32_t>();
    if (n > kMaxEntry || bytes.size() - at - 8 < n) break;
    const std::string_view payload = bytes.substr(at + 8, n);
    TRecoveryState entry;
    if (Checksum(payload) != crc || !Decode(payload, entry)) break;
    state.Merge(std::move(entry));
    at += 8 + n;
  }
  if (length) *length = static_cast<int64_t>(at);
  return true;
}

void TRecoveryJournal::Remove(const std::string& file) { QFile::remove(Q(NameOf(file))); }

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

bool TRecoveryJournal::Rewrite(const TRecoveryState& whole, std::string& why)
{
  file_.close();
  const std::string name = NameOf(dataFile_);
  const std::string ready = name + ".neu";
  QFile out(Q(ready));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    why = Cause(out);
    return false;
  }
  const std::string bytes = Head(kind_, SavedIdentityOf(dataFile_)) + Encode(whole);
  if (!WriteToFile(out, bytes) || !FlushToDisk(out)) {
    why = Cause(out);
    out.close();
    QFile::remove(Q(ready));
    return false;
  }
  out.close();
  if (::rename(ready.c_str(), name.c_str()) != 0) {
    why = ErrnoText(errno);
    QFile::remove(Q(ready));
    return false;
  }
  length_ = static_cast<int64_t>(bytes.size());
  file_.setFileName(Q(name));
  if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
    why = Cause(file_);
    return false;
  }
  return true;
}
