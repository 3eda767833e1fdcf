#pragma once
// A text file read and edited through a window of at most 32765 bytes,
// however large the file: reading byte by byte and line by line with
// absolute byte offsets, replacing, deleting and inserting byte ranges.
//
// Every access opens the file, does its work and closes it again; no handle
// stays open between calls. The bytes are kept exactly as they stand on
// disk (no code-page conversion here: the AAF and notes files convert their
// own texts).
//
// A change costs what it changes: an append is one write at the end; an edit
// writes the bytes from the change to the end of the file, and nothing before
// it. Before an edit touches the file, the bytes it will overwrite go into an
// undo file beside it ("<name>~undo"); a crash or a full disk in the middle of
// the edit is rolled back from there, at once or, after a crash, by the next
// object that opens the file. An append that fails is cut off again. Input
// and output errors throw EInOutError (core/exceptions.h); the file on disk is
// then as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TSectionFile
{
public:
  static constexpr int64_t kWindowSize = 32765;
  // Delivered by NextChar at the end of the file; never stored.
  static constexpr unsigned char kEndChar = 26;

  // Binds the name; takes the size when the file exists (0 when it does not).
  // An edit that a crash interrupted is rolled back first.
  explicit TSectionFile(std::string fileName);
  virtual ~TSectionFile();
  TSectionFile(const TSectionFile&) = delete;
  TSectionFile& operator=(const TSectionFile&) = delete;

  // True when the file is empty or missing. The AAF and notes files
  // override it (no record, no section).
  virtual bool IsEmpty() const;

  const std::string& GetFileName() const { return m_fileName; }
  int64_t FileSize() const { return m_fileSize; }
  int64_t WindowStart() const { return m_windowStart; }
  int64_t WindowLength() const { return static_cast<int64_t>(m_window.size()); }
  // Offset of the byte last delivered by NextChar (-1 before the first one).
  int64_t ReadPosition() const { return m_readPos; }

  // Reads min(size - offset, 32765) bytes from offset into the window;
  // nothing for an empty file. The read position goes to offset - 1.
  void LoadWindow(int64_t offset);
  // The bytes of the window buffer (after LoadWindow, or as set for writing).
  const std::string& Window() const { return m_window; }
  void SetWindow(std::string_view bytes) { m_window.assign(bytes); }

  // Writes the window buffer over the bytes at offset (the file grows as
  // needed; bytes past the old end and before offset are zero). The file is
  // created when missing.
  void WriteBuffer(int64_t offset);
  // Cuts the file at offset.
  void Truncate(int64_t offset);
  // Adds the text at the end; creates the file when missing.
  void Append(std::string_view text);
  // Replaces the bytes from..to (inclusive) by the text, whatever its length.
  void ReplaceRange(std::string_view text, int64_t from, int64_t to);
  // Removes the bytes from..to (inclusive).
  void DeleteRange(int64_t from, int64_t to);
  // Moves the bytes from offset to the end up by n; the n bytes of the gap
  // keep what stood there before (zero past the old end).
  void OpenGap(int64_t offset, int64_t n);

  // Prepares reading from `from` (with NextChar or ReadLine) up to `to`.
  void SeekRange(int64_t from, int64_t to);
  // The bytes from..to, however many windows the range spans; cut at the end
  // of the file.
  std::string GetRangeText(int64_t from, int64_t to);

  // True when the read position has reached the last byte.
  bool AtEnd() const { return m_readPos >= m_fileSize - 1; }
  // The next byte of the file; 26 at the end (the read position stays).
  unsigned char NextChar();
  // The next line (without its terminator) and the offsets of its first and
  // last byte (an empty line has end = start - 1). Returns the terminator:
  // 0, 10 (LF), 13 (CR) or 26 (end of file). A CR followed by LF is one line
  // end; a lone CR ends the line without taking the byte after it.
  int ReadLine(std::string& line, int64_t& start, int64_t& end);

  // The undo file of an edit of fileName.
  static std::string UndoFileName(const std::string& fileName);

protected:
  // Re-reads the size of the file (0 when it does not exist).
  void RefreshSize();

private:
  // The file from offset on becomes `head`, then the old bytes from resumeAt
  // to the end (resumeAt >= offset; resumeAt past the end adds nothing).
  // Bytes past the old end and before offset are zero.
  void Patch(int64_t offset, std::string_view head, int64_t resumeAt);
  void AppendBytes(std::string_view bytes);
  void ReadInto(std::string& out, int64_t offset, int64_t n) const;

  std::string m_fileName;
  int64_t m_fileSize = 0;
  int64_t m_windowStart = 0;
  int64_t m_readPos = -1;
  std::string m_window;
};

// Fault injection for tests: called in the middle of an append (step 0) and
// in the middle of an edit's write (step 1), after part of the bytes reached
// the file; true makes that write fail there as if the disk were full.
enum TSectionFileStep : int { sfAppend = 0, sfEdit = 1 };
using TSectionFileFaultHook = std::function<bool(TSectionFileStep step)>;
void SetSectionFileFaultHook(TSectionFileFaultHook hook);
