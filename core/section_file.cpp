#include "core/section_file.h"

#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

TSectionFileFaultHook g_fault;

bool Faulted(TSectionFileStep step) { return g_fault && g_fault(step); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

[[noreturn]] void ThrowIo(const std::string& what, const QFileDevice& file)
{
  throw EInOutError(what + ": " + GermanErrorText(file.errorString().toStdString()), static_cast<int>(file.error()));
}

// The undo file: this mark, the file's old size, the offset of the bytes it
// keeps and their number (each 8 bytes, little-endian), then those bytes.
constexpr char kUndoMark[8] = {'D', 'L', 'V', 'S', 'U', 'N', 'D', 'O'};
constexpr int64_t kUndoHeader = 32;

void PutInt64(char* p, int64_t v)
{
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}

int64_t GetInt64(const char* p)
{
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return static_cast<int64_t>(v);
}

bool WriteAll(QFileDevice& f, const char* data, int64_t n)
{
  return WriteToFile(f, std::string_view(data, static_cast<size_t>(n)));
}

// Flushes the file and asks the system to put it on the disk: the order of
// undo file and edit must survive a power cut, not only a crash.
bool SyncToDisk(QFile& f)
{
  if (!FlushFile(f)) return false;
  return ::fsync(f.handle()) == 0;
}

// Copies n bytes from one open file (at its position) to another.
bool CopyBytes(QFileDevice& from, QFileDevice& to, int64_t n, std::string& chunk)
{
  chunk.resize(static_cast<size_t>(TSectionFile::kWindowSize));
  while (n > 0) {
    const int64_t k = std::min(n, TSectionFile::kWindowSize);
    if (from.read(chunk.data(), k) != k) return false;
    if (!WriteAll(to, chunk.data(), k)) return false;
    n -= k;
  }
  return true;
}

// Puts the bytes an undo file keeps back into its file and cuts the file to
// its old size. False when that failed; the undo file then stays.
bool RollBack(const std::string& fileName, const std::string& undoName)
{
  QFile undo(Q(undoName));
  if (!undo.open(QIODevice::ReadOnly)) return false;
  char header[kUndoHeader];
  const bool sound = undo.read(header, kUndoHeader) == kUndoHeader &&
                     std::equal(std::begin(kUndoMark), std::end(kUndoMark), header);
  const int64_t oldSize = sound ? GetInt64(header + 8) : -1;
  const int64_t offset = sound ? GetInt64(header + 16) : -1;
  const int64_t length = sound ? GetInt64(header + 24) : -1;
  if (!sound || offset < 0 || length < 0 || offset + length > oldSize ||
      undo.size() != kUndoHeader + length) {
    // Never completed: the undo file is renamed into place only when it is
    // whole, so the edit it would have guarded never began.
    undo.close();
    return QFile::remove(Q(undoName));
  }
  QFile file(Q(fileName));
  std::string chunk;
  if (!file.open(QIODevice::ReadWrite) || !file.seek(offset) || !CopyBytes(undo, file, length, chunk) ||
      !file.resize(oldSize) || !SyncToDisk(file))
    return false;
  file.close();
  undo.close();
  return QFile::remove(Q(undoName));
}

}  // namespace

void SetSectionFileFaultHook(TSectionFileFaultHook hook) { g_fault = std::move(hook); }

std::string TSectionFile::UndoFileName(const std::string& fileName) { return fileName + "~undo"; }

TSectionFile::TSectionFile(std::string fileName) : m_fileName(std::move(fileName))
{
  const std::string undo = UndoFileName(m_fileName);
  if (QFileInfo::exists(Q(undo))) {
    // An edit broke off in the middle (a crash, a power cut): the file goes
    // back to what it was before that edit.
    if (!RollBack(m_fileName, undo))
      throw EInOutError("Die unterbrochene Änderung von " + m_fileName + " kann nicht zurückgenommen werden (" +
                        undo + ")");
    LogMsg(0, "Unterbrochene Änderung zurückgenommen: " + m_fileName);
  }
  RefreshSize();
}

TSectionFile::~TSectionFile() = default;

bool TSectionFile::IsEmpty() const { return m_fileSize == 0; }

void TSectionFile::RefreshSize()
{
  const QFileInfo info(Q(m_fileName));
  m_fileSize = info.exists() && info.isFile() ? info.size() : 0;
}

void TSectionFile::ReadInto(std::string& out, int64_t offset, int64_t n) const
{
  out.clear();
  if (n <= 0) return;
  QFile file(Q(m_fileName));
  if (!file.open(QIODevice::ReadOnly)) ThrowIo("Lesen " + m_fileName, file);
  if (!file.seek(offset)) ThrowIo("Lesen " + m_fileName, file);
  out.resize(static_cast<size_t>(n));
  const qint64 got = file.read(out.data(), n);
  if (got != n) {
    out.clear();
    if (got < 0) ThrowIo("Lesen " + m_fileName, file);
    throw EInOutError("Lesen " + m_fileName + ": Datei zu kurz", 100);
  }
}

void TSectionFile::LoadWindow(int64_t offset)
{
  if (m_fileSize == 0) return;
  offset = std::clamp<int64_t>(offset, 0, m_fileSize);
  ReadInto(m_window, offset, std::min(m_fileSize - offset, kWindowSize));
  m_windowStart = offset;
  m_readPos = offset - 1;
}

void TSectionFile::AppendBytes(std::string_view bytes)
{
  QFile file(Q(m_fileName));
  const bool existed = file.exists();
  // A file that vanished under the object is not made anew from the bytes
  // that were meant for its end.
  if (!existed && m_fileSize > 0) throw EInOutError("Schreiben " + m_fileName + ": die Datei fehlt", 2);
  // Unbuffered, so that cutting a failed append off really cuts it: a buffer
  // would still hold bytes that reach the file after the cut.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
    ThrowIo("Schreiben " + m_fileName, file);
  const int64_t old = file.size();
  const int64_t half = static_cast<int64_t>(bytes.size()) / 2;
  bool ok = WriteAll(file, bytes.data(), half) && FlushFile(file) && !Faulted(sfAppend) &&
            WriteAll(file, bytes.data() + half, static_cast<int64_t>(bytes.size()) - half) && FlushFile(file);
  if (!ok) {
    // Nothing half-written stays at the end of the file.
    const std::string why = FileErrorText(file);
    file.resize(old);
    file.close();
    if (!existed) QFile::remove(Q(m_fileName));
    RefreshSize();
    throw EInOutError("Schreiben " + m_fileName + ": " + why, static_cast<int>(file.error()));
  }
  file.close();
  m_fileSize = old + static_cast<int64_t>(bytes.size());
}

void TSectionFile::Patch(int64_t offset, std::string_view head, int64_t resumeAt)
{
  const QFileInfo info(Q(m_fileName));
  if (!info.exists() && m_fileSize > 0) throw EInOutError("Schreiben " + m_fileName + ": die Datei fehlt", 2);
  m_fileSize = info.exists() ? info.size() : 0;
  const int64_t size = m_fileSize;
  offset = std::max<int64_t>(offset, 0);
  resumeAt = std::max(resumeAt, offset);
  if (offset >= size) {
    // Only new bytes at the end.
    std::string bytes(static_cast<size_t>(offset - size), '\0');
    bytes.append(head);
    if (!bytes.empty()) AppendBytes(bytes);
    return;
  }
  const int64_t headLen = static_cast<int64_t>(head.size());
  const int64_t tail = std::max<int64_t>(size - resumeAt, 0);
  const int64_t newEnd = offset + headLen + tail;
  // A tail that lands where it stands is not moved at all.
  const bool tailStays = tail == 0 || offset + headLen == resumeAt;
  const int64_t kept = tailStays ? std::min(resumeAt, size) - offset : size - offset;
  if (kept == 0 && headLen == 0 && newEnd == size) return;
  if (headLen == 0 && tail == 0) {
    // Only the end is cut off: one step that the system does whole or not
    // at all, and that needs no room, so it needs no undo file either (a
    // note taken back on a full disk is such a cut).
    QFile file(Q(m_fileName));
    if (!file.resize(offset)) ThrowIo("Schreiben " + m_fileName, file);
    m_fileSize = offset;
    return;
  }

  // First the bytes that the edit overwrites go into the undo file, which
  // takes its name only once all of it is on the disk: an undo file cut
  // short by a full disk never names an edit, so the edit must not begin.
  const std::string undoName = UndoFileName(m_fileName);
  std::string chunk;
  {
    TAtomicFile undo(undoName);
    QFile in(Q(m_fileName));
    char header[kUndoHeader];
    std::copy(std::begin(kUndoMark), std::end(kUndoMark), header);
    PutInt64(header + 8, size);
    PutInt64(header + 16, offset);
    PutInt64(header + 24, kept);
    if (!undo.Open()) throw EInOutError("Schreiben " + undoName + ": " + undo.Error());
    if (!in.open(QIODevice::ReadOnly) || !in.seek(offset)) ThrowIo("Lesen " + m_fileName, in);
    bool written = undo.Write(std::string_view(header, kUndoHeader));
    chunk.resize(static_cast<size_t>(kWindowSize));
    for (int64_t left = kept; written && left > 0;) {
      const int64_t k = std::min(left, kWindowSize);
      if (in.read(chunk.data(), k) != k) ThrowIo("Lesen " + m_fileName, in);
      written = undo.Write(std::string_view(chunk.data(), static_cast<size_t>(k)));
      left -= k;
    }
    if (!written || !undo.Commit()) throw EInOutError("Schreiben " + undoName + ": " + undo.Error());
  }

  // Then the edit itself: the new bytes, and the old tail taken back from
  // the undo file to its new place.
  QFile file(Q(m_fileName));
  QFile undo(Q(undoName));
  // Unbuffered: no byte is left in a buffer to reach the file after the
  // edit was taken back.
  const bool opened = file.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
  bool ok = opened;
  std::string why = file.errorString().toStdString();
  if (opened) {
    ok = file.seek(offset) && WriteAll(file, head.data(), headLen) && FlushFile(file) && !Faulted(sfEdit);
    if (ok && !tailStays)
      ok = undo.open(QIODevice::ReadOnly) && undo.seek(kUndoHeader + (resumeAt - offset)) &&
           CopyBytes(undo, file, tail, chunk);
    if (ok && newEnd != size) ok = file.resize(newEnd);
    if (ok) ok = SyncToDisk(file);
    if (!ok) why = FileErrorText(file);
    file.close();
  }
  undo.close();
  if (!ok) {
    // What reached the file is taken back; when even that fails, the undo
    // file stays for the next opening.
    if (!opened)
      QFile::remove(Q(undoName));
    else
      RollBack(m_fileName, undoName);
    RefreshSize();
    throw EInOutError("Schreiben " + m_fileName + ": " + why, static_cast<int>(file.error()));
  }
  QFile::remove(Q(undoName));
  m_fileSize = newEnd;
}

void TSectionFile::WriteBuffer(int64_t offset)
{
  offset = std::max<int64_t>(offset, 0);
  const std::string buffer = m_window;
  Patch(offset, buffer, offset + static_cast<int64_t>(buffer.size()));
  m_windowStart = offset;
}

void TSectionFile::Truncate(int64_t offset)
{
  offset = std::clamp<int64_t>(offset, 0, m_fileSize);
  Patch(offset, {}, m_fileSize);
  m_window.clear();
  m_windowStart = 0;
  m_readPos = std::min(m_readPos, m_fileSize - 1);
}

void TSectionFile::Append(std::string_view text)
{
  m_window.assign(text);
  if (QFileInfo::exists(Q(m_fileName))) RefreshSize();
  const int64_t at = m_fileSize;
  AppendBytes(text);
  m_windowStart = at;
}

void TSectionFile::ReplaceRange(std::string_view text, int64_t from, int64_t to)
{
  from = std::clamp<int64_t>(from, 0, m_fileSize);
  to = std::clamp<int64_t>(to, from - 1, m_fileSize - 1);
  Patch(from, text, to + 1);
  m_window.assign(text);
  m_windowStart = from;
  m_readPos = from - 1;
}

void TSectionFile::DeleteRange(int64_t from, int64_t to)
{
  from = std::max<int64_t>(from, 0);
  if (to < from || from >= m_fileSize) return;
  ReplaceRange({}, from, to);
  m_window.clear();
  m_windowStart = 0;
}

void TSectionFile::OpenGap(int64_t offset, int64_t n)
{
  offset = std::clamp<int64_t>(offset, 0, m_fileSize);
  if (n <= 0) return;
  std::string gap;
  ReadInto(gap, offset, std::min(n, m_fileSize - offset));
  gap.resize(static_cast<size_t>(n), '\0');
  Patch(offset, gap, offset);
  m_window.clear();
  m_windowStart = 0;
}

void TSectionFile::SeekRange(int64_t from, int64_t to)
{
  from = std::max<int64_t>(from, 0);
  if (m_window.empty() || from != m_windowStart) {
    if (m_window.empty() || from < m_windowStart || to >= m_windowStart + WindowLength()) LoadWindow(from);
  }
  m_readPos = from - 1;
}

std::string TSectionFile::GetRangeText(int64_t from, int64_t to)
{
  // Taken straight from the file, not from one window: a range longer than
  // a window (a long AAF record) comes back whole.
  from = std::max<int64_t>(from, 0);
  to = std::min(to, m_fileSize - 1);
  std::string text;
  if (to >= from) ReadInto(text, from, to - from + 1);
  SeekRange(from, to);
  return text;
}

unsigned char TSectionFile::NextChar()
{
  if (AtEnd()) return kEndChar;
  if (m_window.empty() || m_readPos + 1 < m_windowStart) LoadWindow(std::max<int64_t>(m_readPos + 1, 0));
  if (m_readPos + 1 >= m_windowStart + WindowLength()) {
    const int64_t next = m_readPos + 1;
    LoadWindow(next);
    m_readPos = next - 1;
    if (m_window.empty()) return kEndChar;
  }
  ++m_readPos;
  return static_cast<unsigned char>(m_window[static_cast<size_t>(m_readPos - m_windowStart)]);
}

int TSectionFile::ReadLine(std::string& line, int64_t& start, int64_t& end)
{
  start = m_readPos + 1;
  line.clear();
  int term = kEndChar;
  for (;;) {
    const bool atEnd = AtEnd();
    const unsigned char c = NextChar();
    if (atEnd) {
      term = kEndChar;
      break;
    }
    if (c == 0 || c == 10 || c == 13 || c == kEndChar) {
      term = c;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  end = start + static_cast<int64_t>(line.size()) - 1;
  if (term == 13 && !AtEnd()) {
    // CR LF is one line end. A lone CR also ends the line, but the byte
    // after it is the first of the next line and must not be swallowed.
    const int64_t keep = m_readPos;
    if (NextChar() != 10) m_readPos = keep;
  }
  return term;
}
