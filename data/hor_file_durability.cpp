#include "data/hor_file_durability.h"

#include "core/file_services.h"
#include "data/hor_file_replace.h"

#include <algorithm>
#include <cerrno>

void THorFileDurability::Wrote(const std::string& path, bool made)
{
  for (TWritten& w : written_)
    if (w.Path == path) {
      w.Made = w.Made || made;
      return;
    }
  written_.push_back({path, made});
}

bool THorFileDurability::MakeDurable(std::string& why)
{
  // The bytes first, then the names: a name that reaches the disk before
  // its file's bytes can stand on an empty file.
  for (const TWritten& w : written_)
    // A file that went meanwhile has nothing left to wait for.
    if (!DiskSteps().SyncFile(w.Path) && errno != ENOENT) {
      why = w.Path + ": " + ErrnoText(errno);
      return false;
    }
  for (const TWritten& w : written_)
    if (w.Made && !DiskSteps().SyncFolderOf(w.Path)) {
      why = w.Path + ": " + ErrnoText(errno);
      return false;
    }
  written_.clear();
  return true;
}
