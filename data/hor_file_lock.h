#pragma once
// The lock of a horoscope file that is open for writing: a lock file beside
// it (the file's name with ".lock" added). Two programs on one file would
// overwrite each other's records, notes and deletions; the second one to
// open the file learns from the lock who has it and opens it write-protected.
// A lock left behind by a program that no longer runs on this computer is
// taken over. A lock from another computer is never taken over: whether that
// program still runs cannot be told from here.
//
// Within one program the file objects of one file share its lock, so that
// the program never finds itself in its own way.

#include <cstdint>
#include <memory>
#include <string>

class THorFileLock;

enum class TLockResult {
  Taken,        // this program holds the lock now
  HeldByOther,  // another program holds it
  NotPossible,  // no lock file can be made here (a folder without write access)
};

// Who holds a lock, as far as the lock file tells.
struct TLockOwner {
  int64_t Pid = 0;  // 0: not known
  std::string Host;
};

// Takes (or shares) the lock of the file. The lock goes when the last holder
// in this program lets go of it. Empty unless the result is Taken.
std::shared_ptr<THorFileLock> LockHorFile(const std::string& fileName, TLockResult& result, TLockOwner& owner);
