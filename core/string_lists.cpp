/*
 * Implements a list of text lines with object slots and three lists built on it. Insertion, lookup
 * and sorting all go through CompareStrings, so a sorted list stays searchable only while its
 * order agrees with the current letter-case setting. The base list never frees the objects in its
 * slots; the owning lists do so before they drop lines. The long-line list moves a text between
 * the plain string and a CString in the slot according to its length. The dictionary keeps a
 * second list of bare names, whose positions are the ids.
 */
#include "core/string_lists.h"

#include "core/codepage.h"
#include "core/exceptions.h"

#include <QString>

#include <algorithm>

namespace {

constexpr int kShortMax = 255;
constexpr int kLongMin = 256;

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Takes ownership for the length of the call, so the object is deleted on return; null is fine.
void Free(TObject* object) { std::unique_ptr<TObject> owned(object); }

}  // namespace

// --- TStringList ---------------------------------------------------------------

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount()) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
}

// The reference points into the list and holds only until the line is changed or lines are added
// or removed.
const std::string& TStringList::Get(int index) const {
  CheckIndex(index);
  return lines_[static_cast<std::size_t>(index)].text;
}

void TStringList::Put(int index, std::string_view text) {
  CheckIndex(index);
  // Replacing a text in place could break the order that Find relies on. PutObject has no such
  // check because objects play no part in the order.
  if (sorted_) throw Exception("Operation not allowed on sorted list");
  lines_[static_cast<std::size_t>(index)].text = std::string(text);
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return lines_[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  lines_[static_cast<std::size_t>(index)].object = object;
}

int TStringList::Add(std::string_view text) { return AddObject(text, nullptr); }

int TStringList::AddObject(std::string_view text, TObject* object) {
  int index = GetCount();
  // In a sorted list Find overwrites index with the place for the line, even when it returns
  // false; an unsorted list keeps the count and so appends.
  if (sorted_ && Find(text, index)) {
    // The object passed in is not stored in this case, so it remains the caller's to free.
    if (duplicates_ == Duplicates::Ignore) return index;
    if (duplicates_ == Duplicates::Error) throw Exception("String list does not allow duplicates");
  }
  lines_.insert(lines_.begin() + index, Line{std::string(text), object});
  return index;
}

void TStringList::Insert(int index, std::string_view text) { InsertObject(index, text, nullptr); }

void TStringList::InsertObject(int index, std::string_view text, TObject* object) {
  if (sorted_) throw Exception("Operation not allowed on sorted list");
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetCount()) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  lines_.insert(lines_.begin() + index, Line{std::string(text), object});
}

void TStringList::AddStrings(const TStringList& other) {
  // Adding the list to itself would grow lines_ while the loop below walks through it.
  if (&other == this) return;
  for (const auto& line : other.lines_) AddObject(line.text, line.object);
}

void TStringList::Assign(const TStringList& other) {
  // Without this check Clear would empty the source before it is copied.
  if (&other == this) return;
  Clear();
  AddStrings(other);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  lines_.erase(lines_.begin() + index);
}

// Drops the slots without freeing their objects; owning lists offer FreeAndClear for that.
void TStringList::Clear() { lines_.clear(); }

void TStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(lines_[static_cast<std::size_t>(a)], lines_[static_cast<std::size_t>(b)]);
}

// The target is the index the line has afterwards: moving 0 to 2 in A, B, C, D first leaves B, C,
// D and then gives B, C, A, D.
void TStringList::Move(int from, int to) {
  if (from == to) return;
  CheckIndex(from);
  CheckIndex(to);
  Line line = std::move(lines_[static_cast<std::size_t>(from)]);
  lines_.erase(lines_.begin() + from);
  lines_.insert(lines_.begin() + to, std::move(line));
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  // Comparing as QString rather than by bytes lets case-insensitive mode match letters beyond
  // ASCII, such as "Ä" and "ä".
  return Q(a).compare(Q(b), caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TStringList::IndexOf(std::string_view text) const {
  if (sorted_) {
    int index = 0;
    return Find(text, index) ? index : -1;
  }
  for (int i = 0; i < GetCount(); ++i) {
    if (CompareStrings(lines_[static_cast<std::size_t>(i)].text, text) == 0) return i;
  }
  return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (lines_[static_cast<std::size_t>(i)].object == object) return i;
  }
  return -1;
}

std::string TStringList::GetName(int index) const {
  const std::string& line = Get(index);
  const auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStringList::GetValueFromIndex(int index) const {
  const std::string& line = Get(index);
  const auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// Searches from the start even in a sorted list, since the order covers whole lines and not names.
// Lines without "=" are skipped, and a name that itself contains "=" cannot match.
int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < GetCount(); ++i) {
    const std::string& line = lines_[static_cast<std::size_t>(i)].text;
    const auto eq = line.find('=');
    if (eq != std::string::npos && CompareStrings(std::string_view(line).substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::GetValue(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : GetValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const std::string line = std::string(name) + "=" + std::string(value);
  if (i < 0) {
    Add(line);
  } else if (sorted_) {
    // A new value can change the sorted place of the line, so it is removed and added again
    // instead of being overwritten.
    Delete(i);
    Add(line);
  } else {
    lines_[static_cast<std::size_t>(i)].text = line;
  }
}

std::string TStringList::GetText() const {
  std::string out;
  for (const auto& line : lines_) {
    out += line.text;
    out += "\r\n";
  }
  return out;
}

// Line ends close a line rather than separate two, so a final one adds no empty line: "a", CR LF,
// LF, "b" gives "a", "" and "b", while "a", CR LF gives just "a".
void TStringList::SetText(std::string_view text) {
  Clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      Add(text.substr(pos));
      break;
    }
    Add(text.substr(pos, end - pos));
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
}

// Switching sorting on orders the existing lines but keeps duplicates already there; switching it
// off leaves the lines in their present order.
void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) {
    sorted_ = true;
    Sort();
  }
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  // The order depends on the case setting, so binary search would miss lines without a new sort.
  if (sorted_) Sort();
}

void TStringList::Sort() {
  // A stable sort keeps lines that compare equal in their earlier order, together with their
  // objects.
  std::stable_sort(lines_.begin(), lines_.end(),
                   [this](const Line& a, const Line& b) { return CompareStrings(a.text, b.text) < 0; });
}

// The lines must already be in CompareStrings order. Searching "d" in "a", "c", "e" tests "c",
// then "e", and returns false with index 2.
bool TStringList::Find(std::string_view text, int& index) const {
  int lo = 0;
  int hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(lines_[static_cast<std::size_t>(mid)].text, text);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Setting lo above hi ends the search at this match. With Accept the search goes on to the
        // left instead, so index becomes the first of several equal lines.
        if (duplicates_ != Duplicates::Accept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

// --- TObjectList ---------------------------------------------------------------

TObjectList::~TObjectList() { FreeAndClear(); }

// Each object may sit in one line only, because every slot is freed in turn. The destructor needs
// this call, as the base class leaves objects alone.
void TObjectList::FreeAndClear() {
  for (int i = 0; i < GetCount(); ++i) {
    Free(GetObject(i));
    PutObject(i, nullptr);
  }
  Clear();
}

// --- TMegaStringList -----------------------------------------------------------

TMegaStringList::~TMegaStringList() { FreeAndClear(); }

// Gives null for an empty slot and also for an object of another type, so such a line counts as
// plain.
CString* TMegaStringList::LongOf(int index) const { return dynamic_cast<CString*>(GetObject(index)); }

std::string TMegaStringList::GetLine(int index) const {
  if (const CString* s = LongOf(index)) return s->ToShortString();
  return Get(index);
}

CString* TMegaStringList::GetLongLine(int index) {
  auto line = std::make_unique<CString>();
  if (const CString* s = LongOf(index)) {
    line->AssignCString(s);
  } else {
    line->Assign(Get(index));
  }
  // The result is a copy: changes made to it do not reach the list, and the next call deletes it.
  scratch_ = std::move(line);
  return scratch_.get();
}

void TMegaStringList::SetLine(int index, std::string_view text, const CString* longText) {
  if (index < 0) return;
  while (GetCount() <= index) Add("");
  if (longText) {
    SetLongLine(index, longText);
  } else {
    SetShortLine(index, text);
  }
}

void TMegaStringList::SetShortLine(int index, std::string_view text) {
  // Put comes first because it throws on a bad index or a sorted list, before the object has been
  // freed.
  Put(index, text);
  Free(GetObject(index));
  PutObject(index, nullptr);
}

void TMegaStringList::SetLongLine(int index, const CString* text) {
  // Copied before anything changes, since the text may be the line's own CString, which is cleared
  // below. Null counts as an empty text.
  const std::string whole = text ? text->Str() : std::string();
  // The limit is in characters, not bytes: 255 stay in the plain line, 256 go to the CString.
  if (static_cast<int>(Utf8Length(whole)) >= kLongMin) {
    CString* s = LongOf(index);
    if (!s) {
      Free(GetObject(index));
      auto fresh = std::make_unique<CString>();
      s = fresh.get();
      PutObject(index, fresh.release());
    }
    s->Clear();
    s->Assign(whole);
    Put(index, "");
  } else {
    SetShortLine(index, Utf8Left(whole, kShortMax));
  }
}

void TMegaStringList::AppendToLine(int index, std::string_view text) {
  CString* s = LongOf(index);
  const std::string& plain = Get(index);
  // The joined length decides: 200 plus 55 characters stay plain, 200 plus 56 move to a CString. A
  // line that is already long stays long.
  if (s || static_cast<int>(Utf8Length(plain) + Utf8Length(text)) >= kLongMin) {
    if (!s) {
      Free(GetObject(index));
      auto fresh = std::make_unique<CString>();
      // Has to happen before Put empties the line, because plain is a reference to that same text.
      fresh->Assign(plain);
      s = fresh.get();
      PutObject(index, fresh.release());
      Put(index, "");
    }
    s->Append(text);
  } else {
    Put(index, plain + std::string(text));
  }
}

// Delete alone would drop the slot and leak its object.
void TMegaStringList::DeleteLine(int index) {
  Free(GetObject(index));
  PutObject(index, nullptr);
  Delete(index);
}

void TMegaStringList::FreeAndClear() {
  for (int i = 0; i < GetCount(); ++i) {
    Free(GetObject(i));
    PutObject(i, nullptr);
  }
  Clear();
}

// --- TDictionary ---------------------------------------------------------------

TDictionary::~TDictionary() = default;

// The position in names_ is the id, so that list must stay unsorted and only grow at its end. A
// first "Sun" gets 0, "Moon" gets 1, and "sun" finds 0 again, as names_ keeps the default of
// ignoring case.
int TDictionary::GetId(std::string_view name) {
  if (!names_) names_ = std::make_unique<TStringList>();
  // The names themselves are looked up, not the name=id lines: a name that
  // holds "=" would never be found there and would get a new id each time.
  const int known = names_->IndexOf(name);
  if (known >= 0) return known;
  const int id = names_->GetCount();
  Add(std::string(name) + "=" + std::to_string(id));
  names_->Add(name);
  return id;
}

// Reads names_ instead of cutting the line at "=", so a name that contains "=" comes back whole.
std::string TDictionary::GetName(int id) const {
  if (!names_ || id < 0 || id >= GetCount() || id >= names_->GetCount()) return {};
  return names_->Get(id);
}
