#pragma once
// Bounded access to the fixed-record files of the place database: the
// read-only atlas files are read whole; the user place file is read and
// written record by record. Every read checks that the bytes lie inside the
// file, so a damaged file gives an input/output error instead of garbage.

#include <QFile>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A read-only file held in memory.
class TAtlasFile
{
public:
  // Loads the file when it exists; false (and empty) when it does not.
  bool Load(const std::string& path);
  bool Exists() const { return m_exists; }
  int64_t Size() const { return static_cast<int64_t>(m_bytes.size()); }
  // Records of the given size that the file holds completely.
  int64_t RecordCount(int recordSize) const { return Size() / recordSize; }
  // Pointer to bytes [offset, offset + length); throws EInOutError when they
  // do not all lie inside the file.
  const uint8_t* At(int64_t offset, int64_t length) const;

private:
  std::string m_path;
  std::vector<uint8_t> m_bytes;
  bool m_exists = false;
};

// A file of records that is read and written in place.
class TRecordFile
{
public:
  explicit TRecordFile(int recordSize) : m_recordSize(recordSize) {}
  ~TRecordFile() { Close(); }
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;

  bool Open(const std::string& path, bool writable);
  // Creates (truncates) the file for writing and reading.
  bool Create(const std::string& path);
  void Close();
  bool IsOpen() const { return m_file.isOpen(); }
  const std::string& Path() const { return m_path; }
  int64_t RecordCount() const;
  // Reads record n; throws EInOutError when it does not lie inside the file.
  void Read(int64_t n, uint8_t* buffer);
  // Writes record n (n may be the record count: appends); throws EInOutError.
  void Write(int64_t n, const uint8_t* buffer);
  void Flush();

private:
  QFile m_file;
  std::string m_path;
  int m_recordSize = 0;
};

int16_t GetInt16(const uint8_t* p);
int32_t GetInt32(const uint8_t* p);
void PutInt16(uint8_t* p, int16_t v);
void PutInt32(uint8_t* p, int32_t v);
bool FileExists(const std::string& path);
