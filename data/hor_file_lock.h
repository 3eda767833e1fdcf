#pragma once
// The lock of a horoscope file that is open for writing: a lock file beside
// it (the file's name with ".lock" added), held locked by the system for as
// long as the program has the file open. Two programs on one file would
// overwrite each other's records, notes and deletions; the second one to
// open the file learns from the lock who has it and opens it write-protected.
//
// A lock file that no running program holds is taken over, whatever it
// holds: the lock of a program that crashed, and also an empty or
// half-written one (a program killed while it made its lock, a power cut).
// The system lets go of a program's lock when the program ends, however it
// ends, and gives it to one program only: of two programs taking over one
// stale lock, one gets it. A lock written by another computer is never
// taken over: whether that program still runs cannot be told from here.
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

// Who holds a lock, as far as the lock file tells, and where it lies.
struct TLockOwner {
  int64_t Pid = 0;  // 0: not known
  std::string Host;
  bool OtherComputer = false;  // written on another computer
  std::string LockFile;        // the lock file's full name
  std::string Reason;          // NotPossible: why no lock can be made
};

// Takes (or shares) the lock of the file. The lock goes when the last holder
// in this program lets go of it. Empty unless the result is Taken.
std::shared_ptr<THorFileLock> LockHorFile(const std::string& fileName, TLockResult& result, TLockOwner& owner);
