/*
 * Reads binary data files in two ways: one class loads a whole file into memory and hands out
 * bounds-checked pointers into it, the other reads and writes fixed-size records on disk by
 * zero-based number. A file that is missing or cannot be opened yields false, while a failed read
 * or write or a position out of range throws EInOutError. The integer helpers convert
 * little-endian fields in byte buffers, whatever the machine's byte order.
 */
#include "data/atlas_files.h"

#include "core/exceptions.h"
#include "core/file_services.h"

#include <filesystem>

bool FileExists(const std::string& path)
{
  // With the error code, a path that cannot be queried counts as absent instead of throwing; a
  // directory gives false too.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool TAtlasFile::Load(const std::string& path)
{
  m_path = path;
  // Cleared before the first check, so a load that returns false leaves no bytes of an earlier
  // file.
  m_bytes.clear();
  m_exists = false;
  if (!FileExists(path))
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0)
    return false;
  in.seekg(0);
  m_bytes.resize(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(m_bytes.data()), size))
    throw EInOutError("Lesefehler in " + path);
  m_exists = true;
  return true;
}

// The pointer leads into m_bytes and holds only until the next Load.
const uint8_t* TAtlasFile::At(int64_t offset, int64_t length) const
{
  if (offset < 0 || length < 0 || offset + length > Size())
    throw EInOutError("Lesen hinter dem Dateiende von " + m_path);
  return m_bytes.data() + offset;
}

bool TRecordFile::Open(const std::string& path, bool writable)
{
  Close();
  m_path = path;
  if (!FileExists(path))
    return false;
  m_file.setFileName(QString::fromStdString(path));
  // Unbuffered when written: a record that did not reach the disk is not
  // left in a buffer to reach it later, after the file was cut back.
  return m_file.open(writable ? QIODevice::ReadWrite | QIODevice::Unbuffered : QIODevice::ReadOnly);
}

bool TRecordFile::Create(const std::string& path)
{
  Close();
  m_path = path;
  m_file.setFileName(QString::fromStdString(path));
  return m_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered);
}

void TRecordFile::Close()
{
  if (m_file.isOpen())
    m_file.close();
}

int64_t TRecordFile::RecordCount() const
{
  std::error_code ec;
  const auto size = std::filesystem::file_size(m_path, ec);
  if (ec || m_recordSize <= 0)
    return 0;
  // Division drops an incomplete last record: 250 bytes at 100 per record count as 2.
  return static_cast<int64_t>(size) / m_recordSize;
}

void TRecordFile::Flush()
{
  if (m_file.isOpen())
    FlushFile(m_file);
}

void TRecordFile::Read(int64_t n, uint8_t* buffer)
{
  if (!m_file.isOpen())
    throw EInOutError("Datei nicht offen: " + m_path);
  if (n < 0 || n >= RecordCount())
    throw EInOutError("Satz " + std::to_string(n) + " liegt nicht in " + m_path);
  if (!m_file.seek(n * m_recordSize) ||
      m_file.read(reinterpret_cast<char*>(buffer), m_recordSize) != m_recordSize)
    throw EInOutError("Lesefehler in " + m_path);
}

void TRecordFile::Write(int64_t n, const uint8_t* buffer)
{
  if (!m_file.isOpen())
    throw EInOutError("Datei nicht offen: " + m_path);
  // Taken before writing: n equal to the count appends, a larger n would leave a gap, and the
  // cut-back below needs the old length.
  const int64_t count = RecordCount();
  if (n < 0 || n > count)
    throw EInOutError("Satz " + std::to_string(n) + " liegt nicht in " + m_path);
  const std::string_view bytes(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(m_recordSize));
  if (!m_file.seek(n * m_recordSize) || !WriteToFile(m_file, bytes) || !FlushFile(m_file))
  {
    // Fetched before resize, which can reset the file's error.
    const std::string why = FileErrorText(m_file);
    // A record appended in part is cut off again: the file keeps whole records.
    if (n == count)
      m_file.resize(count * m_recordSize);
    throw EInOutError("Schreibfehler in " + m_path + ": " + why);
  }
}

int16_t GetInt16(const uint8_t* p)
{
  // The bytes FE FF give 0xFFFE, which is -2.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int32_t GetInt32(const uint8_t* p)
{
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

void PutInt16(uint8_t* p, int16_t v)
{
  const auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u & 0xFF);
  p[1] = static_cast<uint8_t>(u >> 8);
}

void PutInt32(uint8_t* p, int32_t v)
{
  const auto u = static_cast<uint32_t>(v);
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}
