#pragma once
// Thin heap helpers for raw blocks. The tag argument is always 1 and is not
// used, nor are the size arguments of the free routines; both stay so that
// every call site reads the same. Exhausted memory raises std::bad_alloc.

#include <cstddef>
#include <cstdint>

// A zero-filled block of n bytes; null for n = 0.
void* MemAlloc(int tag, size_t n);
// The block resized to n bytes; the contents are kept, a new tail is not
// zeroed. n = 0 frees the block and gives null.
void* MemRealloc(int tag, void* block, size_t n);
// A block of n bytes, not zeroed, into p; also returned. The size is 16-bit:
// larger requests go through MemAlloc.
void* MemGet(int tag, void*& p, uint16_t n);
void MemFree(int tag, void* block, size_t size);
void MemFreeRef(int tag, void*& p, size_t size);
void MemFreeNil(int tag, void*& p, size_t size);

template <class T>
T* MemGet(int tag, T*& p, uint16_t n)
{
  void* v = nullptr;
  MemGet(tag, v, n);
  p = static_cast<T*>(v);
  return p;
}

template <class T>
void MemFreeRef(int tag, T*& p, size_t size)
{
  MemFree(tag, p, size);
}

template <class T>
void MemFreeNil(int tag, T*& p, size_t size)
{
  MemFree(tag, p, size);
  p = nullptr;
}
