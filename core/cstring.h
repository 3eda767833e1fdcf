#pragma once
// Heap texts for what outgrows the 255-character strings of the records.
//
// A CString holds UTF-8 text; its positions, counts, lengths and capacity
// count characters. It may hold no buffer at all ("null" text), which reads
// as empty. The 65534-character limit of the old block size does not apply.
// CPasString is the same text with 1-based positions.

#include "core/object.h"

#include <iosfwd>
#include <string>
#include <string_view>

class CString : public TObject {
 public:
  CString() = default;
  ~CString() override;

  int GetLength() const;
  static int GetLength(const CString* s) { return s ? s->GetLength() : 0; }
  bool IsEmpty() const { return text_.empty(); }
  static bool IsEmpty(const CString* s) { return !s || s->IsEmpty(); }
  int GetCapacity() const { return capacity_; }
  bool HasBuffer() const { return hasBuffer_; }

  // Character at pos; 0 outside the text.
  virtual char32_t GetChar(int pos) const;
  // Ignored outside the text.
  virtual void SetChar(int pos, char32_t c);
  // Up to count (at most 255) characters from pos; empty when pos lies outside.
  virtual std::string Copy(int pos, int count) const;
  // A negative pos shortens the count and starts at 0; a range reaching the
  // end cuts the text at pos.
  virtual void Delete(int pos, int count);
  // A negative pos counts as 0; at or past the end appends.
  virtual void Insert(std::string_view text, int pos);
  // First occurrence of text, -1 when absent; the search ends at a character 0.
  virtual int Pos(std::string_view text) const;
  // With flag bit 0x02: the trailing blanks go.
  virtual void Trim(int flags);

  // The first 255 characters; empty without a buffer.
  std::string ToShortString() const;
  // The whole text.
  const std::string& Str() const { return text_; }

  void Assign(std::string_view text);
  void AssignPChar(const char* text);
  // n bytes of a buffer.
  void AssignBuffer(const char* buffer, int n);
  void AssignCString(const CString* other);
  void Append(std::string_view text);
  void AppendCString(const CString* other);
  // Inserts the whole text of another CString at pos.
  void InsertCString(const CString* other, int pos);

  // Capacity at least n; when it must grow the text is discarded.
  void Reserve(int n);
  // Capacity at least n, keeping the text.
  void Grow(int n);
  // Length := n (cut, or padded with character 0), within the capacity.
  void SetLength(int n);
  // Discards the text and returns a buffer of n bytes (zeroed) for the
  // caller to fill; the text is what the caller leaves there.
  char* SetSizeUninitialised(int n);
  // The zero-terminated text; never null.
  const char* GetCStr();
  // Frees the buffer.
  void Clear();

  // In place between program text and the OEM code page of the data files:
  // after ConvertToOem the object holds OEM bytes, not UTF-8.
  void ConvertToOem();
  void ConvertFromOem();

  // Writes the text to a text file in its Windows code page, without a line
  // end, in pieces of 255 characters; a write error raises EInOutError.
  void WriteToFile(std::ostream& out) const;

 private:
  std::string text_;
  int capacity_ = 0;
  bool hasBuffer_ = false;
};

class CPasString : public CString {
 public:
  char32_t GetChar(int pos) const override;
  void SetChar(int pos, char32_t c) override;
  std::string Copy(int pos, int count) const override;
  void Delete(int pos, int count) override;
  void Insert(std::string_view text, int pos) override;
  // 0 when absent.
  int Pos(std::string_view text) const override;
  void Trim(int flags) override;
};
