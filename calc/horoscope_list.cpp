/*
 * Keeps an entry for each registered horoscope, found by its address, that ties it to a file name
 * slot and a record number. Lookups go through Find and NameOf, and names enter through
 * NameIndexOf, which lets entries of one file share a slot. News about a file (a deletion, a sort,
 * a save, a rename) reaches the entries through ForEntriesOf and ForNotesOf, which pick them by
 * file name. The list holds bare pointers and RecordNowHolds asks the horoscopes for their names,
 * so a horoscope must be unregistered before it is destroyed.
 */
#include "calc/horoscope_list.h"

#include "calc/horoscope.h"

#include "core/file_services.h"

#include <algorithm>

namespace {

// Names of one file: the same spelling, or two spellings (a link, "..",
// another case of the letters on a disk that ignores it) of one file on the
// disk. Names that differ only in case are two files where the disk tells
// them apart.
bool SameFileName(const std::string& a, const std::string& b) { return a == b || IsSameFile(a, b); }

}  // namespace

THoroskope& Horoskope() {
  static THoroskope list;
  return list;
}

const THoroskop* THoroskope::Find(const THorBasis* horoscope) const {
  if (!horoscope) return nullptr;
  for (const auto& e : entries_)
    if (e->Horoscope == horoscope) return e.get();
  return nullptr;
}

// The entry is a separate heap object, so the pointer stays good while the list grows and ends
// with Unregister of that horoscope.
THoroskop* THoroskope::FindEntry(const THorBasis* horoscope) { return const_cast<THoroskop*>(Find(horoscope)); }

// Registering a listed horoscope again changes nothing: its entry keeps the file and record it
// has.
void THoroskope::Register(const THorBasis* horoscope) {
  if (!horoscope || Find(horoscope)) return;
  auto entry = std::make_unique<THoroskop>();
  entry->Horoscope = horoscope;
  entries_.push_back(std::move(entry));
}

void THoroskope::Unregister(const THorBasis* horoscope) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const auto& e) { return e->Horoscope == horoscope; });
  if (it == entries_.end()) return;
  entries_.erase(it);
  // Comes after the erase, so that a name used by the erased entry alone frees its slot.
  PruneFileNames();
}

namespace {

// An index to an emptied slot answers like -1: no name.
const std::string* NameAt(const std::vector<std::string>& names, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return nullptr;
  const std::string& name = names[static_cast<std::size_t>(index)];
  return name.empty() ? nullptr : &name;
}

}  // namespace

const std::string* THoroskope::NameOf(const THoroskop& entry) const { return NameAt(names_, entry.NameIndex); }

const std::string* THoroskope::NotesNameOf(const THoroskop& entry) const {
  return NameAt(names_, entry.NotesNameIndex);
}

// Two passes are needed. With the slots "" and "A", asking for "A" must give 1; a single pass that
// took the first empty slot would put a second "A" at 0. A file already listed keeps the spelling
// it was first stored with.
std::int32_t THoroskope::NameIndexOf(const std::string& fileName) {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!names_[i].empty() && SameFileName(names_[i], fileName)) return static_cast<std::int32_t>(i);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].empty()) {
      names_[i] = fileName;
      return static_cast<std::int32_t>(i);
    }
  }
  names_.push_back(fileName);
  return static_cast<std::int32_t>(names_.size() - 1);
}

void THoroskope::GetFilePosition(const THorBasis* horoscope, std::int32_t& position, std::string& fileName) const {
  position = -1;
  fileName.clear();
  const THoroskop* entry = Find(horoscope);
  if (!entry) return;
  if (const std::string* name = NameOf(*entry)) {
    fileName = *name;
    position = entry->Position;
  }
}

bool THoroskope::HasFile(const THorBasis* horoscope) const {
  const THoroskop* entry = Find(horoscope);
  return entry && NameOf(*entry);
}

// With the taken one at record 3 of a file, a held one at record 5 of it gives true, and one at
// record 3 gives false. A held horoscope without a file counts as another record.
bool THoroskope::OfAnotherRecord(const THorBasis* taken, const THorBasis* held) const {
  const THoroskop* t = Find(taken);
  const std::string* file = t ? NameOf(*t) : nullptr;
  if (!file) return false;
  const THoroskop* h = Find(held);
  const std::string* heldFile = h ? NameOf(*h) : nullptr;
  return !heldFile || !SameFileName(*heldFile, *file) || h->Position != t->Position;
}

void THoroskope::SetFilePosition(const THorBasis* horoscope, const std::string* fileName, std::int32_t position) {
  if (!horoscope) return;
  THoroskop* entry = FindEntry(horoscope);
  if (!entry) {
    Register(horoscope);
    entry = FindEntry(horoscope);
  }
  // Losing the file also drops the saved record and the notes origin, so CopyFilePosition has to
  // put the notes origin back afterwards.
  if (!fileName || fileName->empty()) {
    entry->NameIndex = -1;
    entry->Position = -1;
    entry->Saved = -1;
    entry->NotesNameIndex = -1;
    entry->NotesPosition = -1;
    return;
  }
  // Compared while NameIndex still points to the former file. A saved record number means nothing
  // in another file, so it goes; within the same file it stays.
  const std::string* before = NameOf(*entry);
  if (!before || !SameFileName(*before, *fileName)) entry->Saved = -1;
  entry->Position = position;
  entry->NameIndex = NameIndexOf(*fileName);
}

// Does nothing for a horoscope that is unlisted or has no file. Negative values become -1, so
// kRecordGone does not get into Saved.
void THoroskope::SetSavedPosition(const THorBasis* horoscope, std::int32_t saved) {
  if (THoroskop* entry = FindEntry(horoscope); entry && NameOf(*entry)) entry->Saved = saved < 0 ? -1 : saved;
}

void THoroskope::CopyFilePosition(const THorBasis* target, const THorBasis* source) {
  if (!target || target == source) return;
  const THoroskop* from = Find(source);
  const std::string* name = from ? NameOf(*from) : nullptr;
  if (!name) {
    SetFilePosition(target, nullptr, -1);
    // A source without a file may still carry the notes of a record, and SetFilePosition has just
    // cleared that origin in the target.
    if (from && NotesNameOf(*from)) {
      THoroskop* entry = FindEntry(target);
      entry->NotesNameIndex = from->NotesNameIndex;
      entry->NotesPosition = from->NotesPosition;
    }
    return;
  }
  // Copies are taken first because the name points into names_, which SetFilePosition may change.
  const std::string fileName = *name;
  const std::int32_t position = from->Position;
  const std::int32_t saved = from->Saved;
  const std::int32_t notesIndex = from->NotesNameIndex;
  const std::int32_t notesPosition = from->NotesPosition;
  SetFilePosition(target, &fileName, position);
  THoroskop* entry = FindEntry(target);
  // Set after SetFilePosition, which resets Saved to -1 when the target came from another file.
  entry->Saved = saved;
  entry->NotesNameIndex = notesIndex;
  entry->NotesPosition = notesPosition;
}

void THoroskope::CopyNotesOrigin(const THorBasis* target, const THorBasis* source) {
  if (!target || target == source) return;
  const THoroskop* from = Find(source);
  std::int32_t index = -1;
  std::int32_t position = -1;
  // The source's own record comes first, then the one whose notes it carries. So a horoscope made
  // from one that was itself made from record 3 still leads back to record 3.
  if (from && NameOf(*from) && from->Position >= 0) {
    index = from->NameIndex;
    position = from->Position;
  } else if (from && NotesNameOf(*from)) {
    index = from->NotesNameIndex;
    position = from->NotesPosition;
  }
  // Only a horoscope the list holds: one it does not hold (made where no
  // list is kept) would stay in it after its end.
  THoroskop* entry = FindEntry(target);
  if (!entry) return;
  entry->NotesNameIndex = index;
  entry->NotesPosition = index < 0 ? -1 : position;
  // The target may have held the last reference to the name of its former notes origin.
  PruneFileNames();
}

void THoroskope::GetNotesOrigin(const THorBasis* horoscope, std::int32_t& position, std::string& fileName) const {
  position = -1;
  fileName.clear();
  const THoroskop* entry = Find(horoscope);
  if (!entry) return;
  if (const std::string* name = NotesNameOf(*entry)) {
    fileName = *name;
    position = entry->NotesPosition;
  }
}

// Slots are emptied and not erased, because entries refer to them by index. If "A" in slot 0 falls
// out of use, "B" stays at 1 and NameIndexOf can fill slot 0 again.
void THoroskope::PruneFileNames() {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const bool used = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
      return e->NameIndex == static_cast<std::int32_t>(i) || e->NotesNameIndex == static_cast<std::int32_t>(i);
    });
    if (!used) names_[i].clear();
  }
}

// The change is given real record numbers only; -1 and kRecordGone stay as they are. Saved is left
// alone, since it describes the file on the disk.
void THoroskope::MovePositions(const std::string& fileName, const std::function<std::int32_t(std::int32_t)>& change) {
  ForEntriesOf(fileName, [&](THoroskop& e) {
    if (e.Position >= 0) e.Position = change(e.Position);
  });
  ForNotesOf(fileName, [&](THoroskop& e) {
    if (e.NotesPosition >= 0) e.NotesPosition = change(e.NotesPosition);
  });
}

void THoroskope::RecordDeleted(const std::string& fileName, std::int32_t n) {
  // With n = 4, position 3 stays, 4 becomes kRecordGone and 5 becomes 4.
  MovePositions(fileName, [n](std::int32_t p) { return p == n ? kRecordGone : p > n ? p - 1 : p; });
}

void THoroskope::RecordsMoved(const std::string& fileName, const std::vector<std::int32_t>& newPosition) {
  MovePositions(fileName, [&](std::int32_t p) {
    // With newPosition {2, 0, -1}, position 0 becomes 2, 1 becomes 0, 2 is gone, and 3, past the
    // end, is gone too.
    if (static_cast<std::size_t>(p) >= newPosition.size()) return kRecordGone;
    const std::int32_t q = newPosition[static_cast<std::size_t>(p)];
    return q < 0 ? kRecordGone : q;
  });
}

void THoroskope::RecordsGone(const std::string& fileName) {
  MovePositions(fileName, [](std::int32_t) { return kRecordGone; });
  // Without this, ChangesDropped would give a horoscope its former record number back.
  ForEntriesOf(fileName, [](THoroskop& e) { e.Saved = -1; });
}

void THoroskope::FileSaved(const std::string& fileName) {
  ForEntriesOf(fileName, [](THoroskop& e) {
    // An unknown position (-1) says nothing about the disk, so Saved stays. A record that went is
    // no longer in the saved file, so Saved becomes -1.
    if (e.Position != -1) e.Saved = e.Position >= 0 ? e.Position : -1;
  });
}

void THoroskope::ChangesDropped(const std::string& fileName) {
  ForEntriesOf(fileName, [](THoroskop& e) {
    // A horoscope with Saved 4 whose record was deleted without saving stands at kRecordGone and
    // gets 4 back here. One added since the last save has Saved -1 and becomes kRecordGone.
    if (e.Position != -1) e.Position = e.Saved >= 0 ? e.Saved : kRecordGone;
  });
  // Where the person stands in the file on the disk is not known here: the
  // notes of another person must not take the place of theirs.
  ForNotesOf(fileName, [](THoroskop& e) { e.NotesPosition = kRecordGone; });
}

void THoroskope::FileRenamed(const std::string& oldName, const std::string& newName) {
  if (oldName.empty() || newName.empty()) return;
  ForNotesOf(oldName, [&](THoroskop& e) { e.NotesNameIndex = NameIndexOf(newName); });
  for (const auto& e : entries_) {
    const std::string* name = NameOf(*e);
    if (name && SameFileName(*name, oldName)) {
      // The horoscope is already listed, so this adds no entry while the loop runs over entries_.
      // It resets Saved when the new name is another file, which is why Saved is set after it.
      SetFilePosition(e->Horoscope, &newName, e->Position);
      if (e->Position != -1) e->Saved = e->Position >= 0 ? e->Position : -1;
    }
  }
  PruneFileNames();
}

// The change may add names, as the name pointer is not used after the call, but it must not add or
// remove entries during the loop.
void THoroskope::ForEntriesOf(const std::string& fileName, const std::function<void(THoroskop&)>& change) {
  if (fileName.empty()) return;
  for (const auto& e : entries_) {
    const std::string* name = NameOf(*e);
    if (name && SameFileName(*name, fileName)) change(*e);
  }
}

void THoroskope::ForNotesOf(const std::string& fileName, const std::function<void(THoroskop&)>& change) {
  if (fileName.empty()) return;
  for (const auto& e : entries_) {
    const std::string* name = NotesNameOf(*e);
    if (name && SameFileName(*name, fileName)) change(*e);
  }
}

void THoroskope::RecordReplaced(const std::string& fileName, std::int32_t n, const THorBasis& by) {
  RecordNowHolds(fileName, n, by.GetVorname(), by.GetNachname(), &by);
}

void THoroskope::RecordHolds(const std::string& fileName, std::int32_t n, const std::string& first,
                             const std::string& surname) {
  RecordNowHolds(fileName, n, first, surname, nullptr);
}

void THoroskope::RecordNowHolds(const std::string& fileName, std::int32_t n, const std::string& first,
                                const std::string& surname, const THorBasis* stored) {
  if (fileName.empty()) return;
  // An entry is the same person when it is the stored horoscope itself or when both names match. A
  // null stored matches no entry, because Register refuses null.
  const auto another = [&](const THoroskop& e) {
    return e.Horoscope != stored && (e.Horoscope->GetVorname() != first || e.Horoscope->GetNachname() != surname);
  };
  ForNotesOf(fileName, [&](THoroskop& e) {
    if (e.NotesPosition == n && another(e)) e.NotesPosition = kRecordGone;
  });
  for (const auto& e : entries_) {
    const std::string* name = NameOf(*e);
    if (e->Position != n || !name || !SameFileName(*name, fileName)) continue;
    if (another(*e)) e->Position = kRecordGone;
  }
}
