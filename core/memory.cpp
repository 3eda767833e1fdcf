/*
 * Wraps the C heap for raw blocks: a size of 0 gives null and a failed allocation throws, so null
 * never means exhausted memory.
 */
#include "core/memory.h"

#include <cstdlib>
#include <new>

void* MemAlloc(int, size_t n)
{
  if (n == 0)
    return nullptr;
  void* p = std::calloc(1, n);
  if (!p)
    throw std::bad_alloc();
  return p;
}

void* MemRealloc(int, void* block, size_t n)
{
  if (n == 0) {
    std::free(block);
    return nullptr;
  }
  // If realloc fails, the old block stays allocated and still belongs to the caller.
  void* p = std::realloc(block, n);
  if (!p)
    throw std::bad_alloc();
  return p;
}

void* MemGet(int, void*& p, uint16_t n)
{
  p = nullptr;
  if (n == 0)
    return p;
  p = std::malloc(n);
  if (!p)
    throw std::bad_alloc();
  return p;
}

void MemFree(int, void* block, size_t)
{
  std::free(block);
}

void MemFreeRef(int tag, void*& p, size_t size)
{
  MemFree(tag, p, size);
}

void MemFreeNil(int tag, void*& p, size_t size)
{
  MemFree(tag, p, size);
  p = nullptr;
}
