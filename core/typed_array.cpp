/*
 * Keeps elements of one run-time size in a flat byte vector and copies them in and out with
 * memcpy, so typed access does not depend on alignment. Writes past the end and appends grow
 * through SetCount, which zeroes the elements it exposes. The block stays capacity_ * elementSize_
 * bytes long, while count_ marks the part in use. Assign can change the element size, so typed and
 * keyed access check it first.
 */
#include "core/typed_array.h"

#include <algorithm>
#include <cstring>

// Frees only the bytes; objects held as pointers stay alive unless FreeWithObjects is used.
CTypArray::~CTypArray() { Clear(); }

template <typename T>
T CTypArray::Read(int index) const {
  if (index < 0 || index >= count_ || static_cast<int>(sizeof(T)) > elementSize_) return T{};
  T value;
  std::memcpy(&value, block_.data() + static_cast<std::size_t>(index) * elementSize_, sizeof(T));
  return value;
}

template <typename T>
void CTypArray::Write(int index, T value) {
  if (index < 0 || static_cast<int>(sizeof(T)) > elementSize_) return;
  if (index >= count_) SetCount(index + 1);
  std::memcpy(block_.data() + static_cast<std::size_t>(index) * elementSize_, &value, sizeof(T));
}

// The header's inline accessors call these templates, whose bodies are only here, so a new element
// type needs its own pair or fails to link.
template TObject* CTypArray::Read<TObject*>(int) const;
template uint8_t CTypArray::Read<uint8_t>(int) const;
template int32_t CTypArray::Read<int32_t>(int) const;
template double CTypArray::Read<double>(int) const;
template void CTypArray::Write<TObject*>(int, TObject*);
template void CTypArray::Write<uint8_t>(int, uint8_t);
template void CTypArray::Write<int32_t>(int, int32_t);
template void CTypArray::Write<double>(int, double);

void CTypArray::SetCount(int n, int growBy) {
  if (growBy > 0) growBy_ = growBy;
  n = std::max(n, 0);
  const auto es = static_cast<std::size_t>(elementSize_);
  if (block_.empty()) {
    block_.assign(static_cast<std::size_t>(n) * es, 0);
    capacity_ = n;
  } else if (capacity_ >= n) {
    // Shrinking leaves old bytes in place: going from 5 to 2 to 4 must zero elements 2 and 3
    // again.
    if (n > count_) {
      std::fill(block_.begin() + static_cast<std::ptrdiff_t>(count_ * es),
                block_.begin() + static_cast<std::ptrdiff_t>(n * es), 0);
    }
  } else {
    // With capacity 10 and step 16, asking for 11 gives 26; with step 0 it gives 11.
    const int newCapacity = std::max(capacity_ + growBy_, n);
    // The tail past the old count may hold stale bytes of a shrink; the new
    // elements must read 0.
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(std::min(count_, n) * es), block_.end(), 0);
    block_.resize(static_cast<std::size_t>(newCapacity) * es, 0);
    capacity_ = newCapacity;
  }
  count_ = n;
}

void CTypArray::DeleteRange(int index, int n) {
  if (index < 0) {
    n += index;
    index = 0;
  }
  if (n <= 0) return;
  const auto es = static_cast<std::size_t>(elementSize_);
  // Count 10, index 3, n 4 moves the last 3 elements down and leaves 7; a range reaching the end
  // just cuts the count to index. 64 bits keep a huge n from overflowing.
  if (int64_t{count_} - n - index > 0) {
    std::memmove(block_.data() + index * es, block_.data() + (index + n) * es,
                 static_cast<std::size_t>(count_ - n - index) * es);
    count_ -= n;
  } else if (index < count_) {
    count_ = index;
  }
  std::fill(block_.begin() + static_cast<std::ptrdiff_t>(count_ * es), block_.end(), 0);
}

void CTypArray::Clear() {
  block_.clear();
  block_.shrink_to_fit();
  count_ = 0;
  capacity_ = 0;
  growBy_ = 0;
}

void CTypArray::Assign(const TObject* other) {
  const auto* src = dynamic_cast<const CTypArray*>(other);
  // Must precede Clear, or assigning an array to itself would empty it.
  if (src == this) return;
  Clear();
  if (!src) return;
  elementSize_ = src->elementSize_;
  growBy_ = src->growBy_;
  count_ = src->count_;
  capacity_ = src->count_;
  // Pointer elements are copied as pointers, so only one of the two arrays may free the objects.
  block_.assign(src->block_.begin(),
                src->block_.begin() + static_cast<std::ptrdiff_t>(src->count_) * src->elementSize_);
}

void CTypArray::FreeWithObjects(std::unique_ptr<CTypArray>& array) {
  if (!array) return;
  if (array->elementSize_ == static_cast<int>(sizeof(TObject*))) {
    for (int i = 0; i < array->count_; ++i) {
      std::unique_ptr<TObject> owned(array->GetObject(i));
      // The slot is emptied before owned deletes the object at the end of the pass.
      array->SetObject(i, nullptr);
    }
  }
  array.reset();
}

std::unique_ptr<CBoolArray> CBoolArray::CreateSized(int n) {
  auto a = std::make_unique<CBoolArray>();
  a->SetCount(std::max(n, 0) + 1);
  // Set directly to keep the block: n = 4 leaves room for five appends without growth.
  a->count_ = 0;
  return a;
}

int32_t* C3IntegerArray::FindValue(int32_t key1, int32_t key2) {
  if (elementSize_ != 12) return nullptr;
  int32_t* found = nullptr;
  for (int i = 0; i < count_; ++i) {
    auto* e = reinterpret_cast<int32_t*>(block_.data() + static_cast<std::size_t>(i) * 12);
    int32_t k[2];
    std::memcpy(k, e, sizeof k);
    // No early exit, so the last duplicate wins. The pointer leads into block_ and is invalid once
    // the array reallocates.
    if (k[0] == key1 && k[1] == key2) found = e + 2;
  }
  return found;
}

int32_t C3IntegerArray::GetValue(int32_t key1, int32_t key2) const {
  int32_t* cell = const_cast<C3IntegerArray*>(this)->FindValue(key1, key2);
  if (!cell) return 0;
  int32_t v;
  std::memcpy(&v, cell, sizeof v);
  return v;
}

void C3IntegerArray::SetValue(int32_t key1, int32_t key2, int32_t value) {
  if (int32_t* cell = FindValue(key1, key2)) {
    std::memcpy(cell, &value, sizeof value);
  } else {
    AppendEntry(key1, key2, value);
  }
}

void C3IntegerArray::AppendEntry(int32_t key1, int32_t key2, int32_t value) {
  if (elementSize_ != 12) return;
  SetCount(count_ + 1);
  const int32_t e[3] = {key1, key2, value};
  std::memcpy(block_.data() + static_cast<std::size_t>(count_ - 1) * 12, e, sizeof e);
}

C3IntegerArray::Entry C3IntegerArray::GetEntry(int index) const {
  Entry e;
  if (index < 0 || index >= count_ || elementSize_ != 12) return e;
  int32_t v[3];
  std::memcpy(v, block_.data() + static_cast<std::size_t>(index) * 12, sizeof v);
  e.key1 = v[0];
  e.key2 = v[1];
  e.value = v[2];
  return e;
}
