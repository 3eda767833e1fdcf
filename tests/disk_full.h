#pragma once
// A disk that runs full: for the life of the object, the program's writes
// find room for only so many more bytes, then fail with "no space".
#include "core/file_services.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class TDiskFull {
public:
  explicit TDiskFull(int64_t room) { SetDiskRoomForTests(room); }
  ~TDiskFull() { SetDiskRoomForTests(-1); }
  TDiskFull(const TDiskFull&) = delete;
  TDiskFull& operator=(const TDiskFull&) = delete;
};

// The room left at each try: nothing, a few bytes (a header, a torn line),
// and amounts inside and beyond the first 16 KiB that a file keeps in its
// buffer before it writes through.
inline const std::vector<int64_t>& DiskRooms()
{
  static const std::vector<int64_t> rooms = {0, 1, 17, 339, 341, 4096, 20000, 70000};
  return rooms;
}

// The words for a full disk, as a message shows them.
inline std::string NoSpaceText() { return "Der Datenträger ist voll"; }
