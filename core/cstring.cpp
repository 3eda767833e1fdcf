/*
 * Keeps a growable UTF-8 text whose positions and lengths count characters, so most operations
 * first turn a character position into a byte offset and then edit text_. capacity_ is a limit in
 * characters kept beside the string's own storage, and hasBuffer_ tells a null text from an empty
 * one. Growing goes through Reserve, which discards the text, so Grow sets the text aside first.
 * CPasString shifts positions by one and leaves the work to the base methods.
 */
#include "core/cstring.h"

#include "core/codepage.h"
#include "core/exceptions.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>

namespace {

constexpr int kShortMax = 255;

}  // namespace

CString::~CString() { Clear(); }

int CString::GetLength() const { return static_cast<int>(Utf8Length(text_)); }

char32_t CString::GetChar(int pos) const {
  if (pos < 0) return 0;
  std::size_t off = Utf8Offset(text_, static_cast<std::size_t>(pos));
  if (off >= text_.size()) return 0;
  return Utf8Decode(text_, off);
}

void CString::SetChar(int pos, char32_t c) {
  if (pos < 0) return;
  const std::size_t off = Utf8Offset(text_, static_cast<std::size_t>(pos));
  if (off >= text_.size()) return;
  // Utf8Decode moves end past the old character, so the replaced range is that character's bytes.
  // The new one may be longer or shorter, and the text after it shifts.
  std::size_t end = off;
  Utf8Decode(text_, end);
  std::string enc;
  Utf8Append(enc, c);
  text_.replace(off, end - off, enc);
}

std::string CString::Copy(int pos, int count) const {
  if (pos < 0 || count <= 0) return {};
  const std::size_t off = Utf8Offset(text_, static_cast<std::size_t>(pos));
  if (off >= text_.size()) return {};
  const std::string_view rest = std::string_view(text_).substr(off);
  return Utf8Left(rest, static_cast<std::size_t>(std::min(count, kShortMax)));
}

void CString::Delete(int pos, int count) {
  // The part of the range before the text is cut off: pos -2 with count 5 becomes pos 0 with count
  // 3. CPasString relies on this too, as its position 0 arrives here as -1.
  if (pos < 0) {
    count += pos;
    pos = 0;
  }
  if (count <= 0) return;
  const std::size_t off = Utf8Offset(text_, static_cast<std::size_t>(pos));
  if (off >= text_.size()) return;
  const std::size_t end = off + Utf8Offset(std::string_view(text_).substr(off), static_cast<std::size_t>(count));
  text_.erase(off, end - off);
}

void CString::Insert(std::string_view text, int pos) {
  if (text.empty()) return;
  if (pos < 0) pos = 0;
  const int length = GetLength();
  if (pos >= length) {
    Append(text);
    return;
  }
  const std::string piece(text);  // text may point into this object
  Grow(length + static_cast<int>(Utf8Length(piece)));
  text_.insert(Utf8Offset(text_, static_cast<std::size_t>(pos)), piece);
}

int CString::Pos(std::string_view text) const {
  if (text.empty()) return -1;
  std::string_view hay(text_);
  // Without a character 0, find gives npos and substr keeps the whole text.
  hay = hay.substr(0, hay.find('\0'));
  const std::size_t off = hay.find(text);
  if (off == std::string_view::npos) return -1;
  return static_cast<int>(Utf8Length(hay.substr(0, off)));
}

void CString::Trim(int flags) {
  if (!(flags & 0x02)) return;
  const std::size_t last = text_.find_last_not_of(' ');
  text_.erase(last == std::string::npos ? 0 : last + 1);
}

std::string CString::ToShortString() const {
  if (!hasBuffer_) return {};
  return Utf8Left(text_, kShortMax);
}

void CString::Assign(std::string_view text) {
  // The copy comes first because text may view this object's own text_, which Reserve clears when
  // it has to grow. Assigning an empty text to a null object needs no capacity, so the object
  // stays null.
  const std::string copy(text);
  const int n = static_cast<int>(Utf8Length(copy));
  Reserve(n);
  if (capacity_ < n) return;  // the block could not be had
  text_ = copy;
}

void CString::AssignPChar(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }

void CString::AssignBuffer(const char* buffer, int n) {
  if (!buffer || n <= 0) {
    Assign({});
    return;
  }
  Assign(std::string_view(buffer, static_cast<std::size_t>(n)));
}

void CString::AssignCString(const CString* other) {
  if (other == this) return;
  Assign(other ? std::string_view(other->text_) : std::string_view());
}

void CString::Append(std::string_view text) {
  if (text.empty()) return;
  if (text_.empty()) {
    Assign(text);
    return;
  }
  const std::string piece(text);
  Grow(GetLength() + static_cast<int>(Utf8Length(piece)));
  text_ += piece;
}

void CString::AppendCString(const CString* other) {
  if (other) Append(std::string(other->text_));
}

void CString::InsertCString(const CString* other, int pos) {
  // The whole text of the source goes in, whatever positions its class uses.
  if (other) Insert(std::string(other->text_), pos);
}

// Does nothing while the capacity suffices, so the text survives only then. If memory runs out the
// object ends up null with capacity 0; callers detect that by comparing capacity_ with n, as
// Assign and Grow do.
void CString::Reserve(int n) {
  if (capacity_ >= n) return;
  Clear();
  try {
    text_.reserve(static_cast<std::size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    Clear();
    return;
  } catch (const std::length_error&) {
    Clear();
    return;
  }
  capacity_ = n;
  hasBuffer_ = true;
}

void CString::Grow(int n) {
  if (capacity_ >= n) return;
  // Reserve would clear the text, so it is moved out and put back once the larger capacity is
  // there.
  std::string saved = std::move(text_);
  Reserve(n);
  if (capacity_ >= n) text_ = std::move(saved);
}

void CString::SetLength(int n) {
  // A null text has no capacity to fill. Otherwise n is clamped, so with capacity 10 and a text of
  // 4 characters, n = 20 appends 6 zero characters, each one byte long in UTF-8.
  if (!hasBuffer_) return;
  n = std::clamp(n, 0, capacity_);
  const int length = GetLength();
  if (n <= length) {
    text_.erase(Utf8Offset(text_, static_cast<std::size_t>(n)));
  } else {
    text_.append(static_cast<std::size_t>(n - length), '\0');
  }
}

char* CString::SetSizeUninitialised(int n) {
  Clear();
  n = std::max(n, 0);
  Reserve(n);
  text_.assign(static_cast<std::size_t>(n), '\0');
  // Needed for n = 0, where Reserve returns early and leaves the flag unset. The returned pointer
  // holds only until the text is next changed.
  hasBuffer_ = true;
  return text_.data();
}

const char* CString::GetCStr() {
  // From here on the object counts as having a buffer, even if it was null before; its capacity
  // stays as it is.
  hasBuffer_ = true;
  return text_.c_str();
}

void CString::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  capacity_ = 0;
  hasBuffer_ = false;
}

void CString::ConvertToOem() { text_ = Utf8ToOem850(text_); }

void CString::ConvertFromOem() {
  text_ = Oem850ToUtf8(text_);
  // Keeps the capacity from falling below the new length, since SetLength clamps to it.
  capacity_ = std::max(capacity_, GetLength());
}

void CString::WriteToFile(std::ostream& out) const {
  const std::string bytes = Utf8ToWin1252(text_);
  // Windows-1252 uses one byte per character, so pieces of 255 bytes are pieces of 255 characters:
  // 600 bytes go out as 255, 255 and 90. An empty text writes nothing.
  for (std::size_t i = 0; i < bytes.size(); i += kShortMax) {
    const std::size_t n = std::min<std::size_t>(kShortMax, bytes.size() - i);
    out.write(bytes.data() + i, static_cast<std::streamsize>(n));
    // 101: the run time's number for a disk write error.
    if (!out) throw EInOutError("I/O error 101", 101);
  }
}

// 1-based positions: position 1 is the first character.

char32_t CPasString::GetChar(int pos) const { return CString::GetChar(pos - 1); }

void CPasString::SetChar(int pos, char32_t c) { CString::SetChar(pos - 1, c); }

std::string CPasString::Copy(int pos, int count) const { return CString::Copy(pos - 1, count); }

void CPasString::Delete(int pos, int count) { CString::Delete(pos - 1, count); }

void CPasString::Insert(std::string_view text, int pos) { CString::Insert(text, pos - 1); }

// The base returns -1 for an absent text, so adding one gives both the 1-based position and the 0
// for "absent".
int CPasString::Pos(std::string_view text) const { return CString::Pos(text) + 1; }

void CPasString::Trim(int flags) { CString::Trim(flags); }
