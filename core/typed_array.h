#pragma once
// Growable arrays of fixed-size elements.
//
// One storage class, CTypArray, holds count elements of element-size bytes;
// the variants only set the element size and name their getters and setters.
// Reads outside 0..count-1 give 0, a setter past the end grows the array, a
// negative index is ignored. The static forms take a pointer and accept a
// null array, which callers use for an array not made yet.

#include "core/object.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTypArray : public TObject {
 public:
  CTypArray() = default;
  ~CTypArray() override;

  int GetCount() const { return count_; }
  static int GetCount(const CTypArray* a) { return a ? a->count_ : 0; }
  int GetCapacity() const { return capacity_; }
  int GetGrowBy() const { return growBy_; }
  int GetElementSize() const { return elementSize_; }

  // count := n; a growBy above 0 replaces the stored step. The first block is
  // exact; later growth adds the step (or exactly what is needed when more).
  void SetCount(int n, int growBy = 0);
  // Removes n elements at index; a negative index shortens n and starts at 0.
  void DeleteRange(int index, int n);
  // Frees the block; count, capacity and grow-by 0; the element size stays.
  void Clear();
  void RemoveAll() { Clear(); }

  // Becomes a copy of another CTypArray, element size included; anything
  // else (or null) only clears it.
  virtual void Assign(const TObject* other);

  // Element as an object reference (pointer-sized elements only).
  TObject* GetObject(int index) const { return Read<TObject*>(index); }
  static TObject* GetObject(const CTypArray* a, int index) { return a ? a->GetObject(index) : nullptr; }
  void SetObject(int index, TObject* object) { Write(index, object); }
  void AddObject(TObject* object) { Append(object); }

  // Frees every element as an object, then the array; nothing for a null array.
  static void FreeWithObjects(std::unique_ptr<CTypArray>& array);

 protected:
  explicit CTypArray(int elementSize) : elementSize_(elementSize) {}

  // An element is read and written with the variant's size. When an Assign
  // from another variant left a smaller element size, accesses of the larger
  // type are refused rather than reaching into the next element or past the
  // block.
  template <typename T>
  T Read(int index) const;
  template <typename T>
  void Write(int index, T value);
  template <typename T>
  void Append(T value) {
    SetCount(count_ + 1);
    Write(count_ - 1, value);
  }

  std::vector<uint8_t> block_;
  int count_ = 0;
  int capacity_ = 0;
  int growBy_ = 0;
  int elementSize_ = 0;
};

class CObArray : public CTypArray {
 public:
  CObArray() : CTypArray(static_cast<int>(sizeof(TObject*))) {}
};

// Bytes: flags or small numbers (planet selections).
class CBoolArray : public CTypArray {
 public:
  CBoolArray() : CTypArray(1) {}
  // Room for n + 1 zeroed elements, count 0.
  static std::unique_ptr<CBoolArray> CreateSized(int n);

  uint8_t GetByte(int index) const { return Read<uint8_t>(index); }
  static uint8_t GetByte(const CBoolArray* a, int index) { return a ? a->GetByte(index) : 0; }
  uint8_t GetByteUnchecked(int index) const { return GetByte(index); }
  void SetByte(int index, uint8_t value) { Write(index, value); }
  void AddByte(uint8_t value) { Append(value); }
};

class CIntArray : public CTypArray {
 public:
  CIntArray() : CTypArray(4) {}
  int32_t GetInt(int index) const { return Read<int32_t>(index); }
  static int32_t GetInt(const CIntArray* a, int index) { return a ? a->GetInt(index) : 0; }
  void SetInt(int index, int32_t value) { Write(index, value); }
  void AddInt(int32_t value) { Append(value); }
};

class CRealArray : public CTypArray {
 public:
  CRealArray() : CTypArray(8) {}
  double GetReal(int index) const { return Read<double>(index); }
  static double GetReal(const CRealArray* a, int index) { return a ? a->GetReal(index) : 0.0; }
  double ReadReal(int index) const { return GetReal(index); }
  void SetReal(int index, double value) { Write(index, value); }
  void AddReal(double value) { Append(value); }
};

// Entries of two integer keys and an integer value.
class C3IntegerArray : public CTypArray {
 public:
  struct Entry {
    int32_t key1 = 0;
    int32_t key2 = 0;
    int32_t value = 0;
  };

  C3IntegerArray() : CTypArray(12) {}
  // The value cell of the last entry with these keys; null when absent.
  int32_t* FindValue(int32_t key1, int32_t key2);
  int32_t GetValue(int32_t key1, int32_t key2) const;
  // Stores the value in that entry, or appends a new entry when absent.
  void SetValue(int32_t key1, int32_t key2, int32_t value);
  void AppendEntry(int32_t key1, int32_t key2, int32_t value);
  // All 0 for an index outside the array.
  Entry GetEntry(int index) const;
};
