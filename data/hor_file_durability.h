#pragma once
// The order in which what a horoscope file writes reaches the disk. A power
// cut keeps of a file only what the system was told to put on the disk, and
// of a folder only the names it was told to keep; everything else may be
// there, cut, or gone. So whatever a later step relies on is made durable
// before that step: the notes a record names before the journal entry that
// holds the record, and before a save puts the records that name them in
// place and removes the journal. Every file that a horoscope file writes
// beside its records (its notes) reports here what it wrote; the journal
// and the save ask for it all to be made durable, in one place, so that no
// kind of file can be left out of the order.
#include <string>
#include <vector>

class THorFileDurability {
public:
  // A file was written; made tells that the write created it, so that its
  // name must reach the disk as well.
  void Wrote(const std::string& path, bool made);
  // Everything written since the last call reaches the disk: each file's
  // bytes, then the folder of each file made. False (why says why) when the
  // system refused; what it refused is kept to be tried again.
  bool MakeDurable(std::string& why);
  bool Pending() const { return !written_.empty(); }

private:
  struct TWritten {
    std::string Path;
    bool Made = false;
  };
  std::vector<TWritten> written_;
};
