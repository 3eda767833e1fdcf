#include "core/section_file.h"

#include "core/exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

[[noreturn]] void ThrowIo(const std::string& what, const QFileDevice& file)
{
  throw EInOutError(what + ": " + file.errorString().toStdString(), static_cast<int>(file.error()));
}

}  // namespace

TSectionFile::TSectionFile(std::string fileName) : m_fileName(std::move(fileName))
{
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

void TSectionFile::Rewrite(int64_t keepTo, std::string_view middle, int64_t resumeAt)
{
  keepTo = std::max<int64_t>(keepTo, 0);
  resumeAt = std::max<int64_t>(resumeAt, 0);
  QSaveFile out(Q(m_fileName));
  // Never fall back to writing over the file itself: the point is that the
  // old file stays whole until the new one is complete.
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) ThrowIo("Schreiben " + m_fileName, out);

  std::string chunk;
  auto copy = [&](int64_t from, int64_t to) {
    QFile in(Q(m_fileName));
    if (from >= to) return;
    if (!in.open(QIODevice::ReadOnly) || !in.seek(from)) {
      out.cancelWriting();
      ThrowIo("Lesen " + m_fileName, in);
    }
    chunk.resize(static_cast<size_t>(kWindowSize));
    for (int64_t pos = from; pos < to;) {
      const int64_t n = std::min(to - pos, kWindowSize);
      if (in.read(chunk.data(), n) != n) {
        out.cancelWriting();
        ThrowIo("Lesen " + m_fileName, in);
      }
      if (out.write(chunk.data(), n) != n) {
        out.cancelWriting();
        ThrowIo("Schreiben " + m_fileName, out);
      }
      pos += n;
    }
  };

  copy(0, std::min(keepTo, m_fileSize));
  if (keepTo > m_fileSize) {
    const std::string zeros(static_cast<size_t>(keepTo - m_fileSize), '\0');
    if (out.write(zeros.data(), static_cast<qint64>(zeros.size())) != static_cast<qint64>(zeros.size())) {
      out.cancelWriting();
      ThrowIo("Schreiben " + m_fileName, out);
    }
  }
  if (!middle.empty() &&
      out.write(middle.data(), static_cast<qint64>(middle.size())) != static_cast<qint64>(middle.size())) {
    out.cancelWriting();
    ThrowIo("Schreiben " + m_fileName, out);
  }
  copy(resumeAt, m_fileSize);
  if (!out.commit()) ThrowIo("Schreiben " + m_fileName, out);
  RefreshSize();
}

void TSectionFile::WriteBuffer(int64_t offset)
{
  offset = std::max<int64_t>(offset, 0);
  const std::string buffer = m_window;
  Rewrite(offset, buffer, offset + static_cast<int64_t>(buffer.size()));
  m_windowStart = offset;
}

void TSectionFile::Truncate(int64_t offset)
{
  offset = std::clamp<int64_t>(offset, 0, m_fileSize);
  Rewrite(offset, {}, m_fileSize);
  m_window.clear();
  m_windowStart = 0;
  m_readPos = std::min(m_readPos, m_fileSize - 1);
}

void TSectionFile::Append(std::string_view text)
{
  m_window.assign(text);
  WriteBuffer(m_fileSize);
}

void TSectionFile::ReplaceRange(std::string_view text, int64_t from, int64_t to)
{
  from = std::clamp<int64_t>(from, 0, m_fileSize);
  to = std::clamp<int64_t>(to, from - 1, m_fileSize - 1);
  // One pass through a scratch file does what moving the rest of the file
  // window by window would do, without a moment of a half-moved file.
  Rewrite(from, text, to + 1);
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
  Rewrite(offset, gap, offset);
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
