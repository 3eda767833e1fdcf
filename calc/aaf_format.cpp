/*
 * Reads, changes and writes records of a text format in which a line "#KEY:values" opens a chunk
 * and other lines continue it. ParseAafRecord builds a flat, doubly linked chain of chunks.
 * Analyse, run on first need, hangs the SUB heads below their parents and settles the record's
 * kind and the head whose values count; the getters and setters for name, source, note and the
 * like rest on it. WriteTo turns the tree back into lines. TAafFile finds the byte range of each
 * record, settles the code page, and shifts the ranges when a record is written.
 */
#include "calc/aaf_format.h"

#include "core/codepage.h"
#include "core/exceptions.h"
#include "core/parse.h"
#include "core/text_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool IsTrimChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string TrimAll(std::string_view s)
{
  size_t b = 0, e = s.size();
  while (b < e && IsTrimChar(s[b])) ++b;
  while (e > b && IsTrimChar(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// Blanks at the start are kept, unlike in TrimAll: they belong to the value text that WriteLine
// puts out.
std::string TrimEnd(std::string_view s)
{
  size_t e = s.size();
  while (e > 0 && IsTrimChar(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

// Changes ASCII letters alone; the bytes of UTF-8 letters such as "ü" pass through untouched.
std::string Upper(std::string_view s)
{
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// The key of a line: the text between the first "#" (after blanks and tabs)
// and the first ":"; false for a continuation line.
bool LineKey(std::string_view line, std::string& key, size_t& colon)
{
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '#') return false;
  colon = line.find(':', i + 1);
  if (colon == std::string_view::npos) return false;
  // The key is kept as written, blanks included. "#:" gives an empty key and still counts as a key
  // line; BuildIndex takes it as the end of a record.
  key.assign(line.substr(i + 1, colon - i - 1));
  return true;
}

// Positions of the commas of a text.
std::vector<size_t> Commas(std::string_view text)
{
  std::vector<size_t> c;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == ',') c.push_back(i);
  return c;
}

// The whole trimmed text must be a finite number: "1.5x", "nan" and an empty text are refused. v
// may have been written even then, so callers go by the result.
bool ParsePlainNumber(std::string_view text, double& v)
{
  const std::string s = TrimAll(text);
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(v);
}

}  // namespace

// --- TValues -------------------------------------------------------------------

void TValues::Clear()
{
  m_text.clear();
  // -1 marks the count as unknown; ValueCount then counts anew. Whatever changes m_text has to
  // reset it.
  m_count = -1;
}

void TValues::Assign(const TValues& other)
{
  m_text = other.m_text;
  m_count = other.m_count;
}

void TValues::SetText(std::string text)
{
  m_text = std::move(text);
  m_count = -1;
}

// One more than the commas, so an empty text counts as one value and "a,,b" as three. The count is
// kept until the text changes.
int TValues::ValueCount() const
{
  if (m_count < 0) m_count = static_cast<int>(std::count(m_text.begin(), m_text.end(), ',')) + 1;
  return m_count;
}

// Values are numbered from 1 and come trimmed. In "a, b,c" the commas stand at 1 and 4, so value 2
// is the slice from 2 up to 4, " b", returned as "b". A number out of range gives an empty text,
// just as an empty value does.
std::string TValues::GetValue(int n) const
{
  if (n < 1) return {};
  const std::vector<size_t> c = Commas(m_text);
  if (static_cast<size_t>(n) > c.size() + 1) return {};
  const size_t from = n == 1 ? 0 : c[static_cast<size_t>(n) - 2] + 1;
  const size_t to = static_cast<size_t>(n) <= c.size() ? c[static_cast<size_t>(n) - 1] : m_text.size();
  return TrimAll(std::string_view(m_text).substr(from, to - from));
}

// The text goes in as it is, so a comma within it makes further values.
void TValues::SetValue(int n, std::string_view text)
{
  if (n < 1) return;
  const std::vector<size_t> c = Commas(m_text);
  if (static_cast<size_t>(n) > c.size() + 1) {
    // Fills up with empty values as far as needed: setting value 4 of "a" to "x" adds three commas
    // and gives "a,,,x".
    m_text.append(static_cast<size_t>(n) - 1 - c.size(), ',');
    m_text.append(text);
  } else if (GetValue(n) != text) {
    // The slice between the commas is replaced together with its blanks. Where the trimmed value
    // already matches, this branch is not reached and the spacing in the text stays.
    const size_t from = n == 1 ? 0 : c[static_cast<size_t>(n) - 2] + 1;
    const size_t to = static_cast<size_t>(n) <= c.size() ? c[static_cast<size_t>(n) - 1] : m_text.size();
    m_text.replace(from, to - from, text);
  }
  m_count = -1;
}

std::string AafNormalizeName(std::string_view name) { return NormalizeText(name, kNormRemoveBlanks | kNormUpper); }

// Looks for a value of the form NAME=text and returns what follows its first "=". Blanks and case
// in the name do not matter: "helio" finds "Helio=1" and gives "1". The first match counts; no
// match gives an empty text.
std::string TValues::GetNamedValue(std::string_view name) const
{
  const std::string key = AafNormalizeName(name) + "=";
  for (int i = 1, n = ValueCount(); i <= n; ++i) {
    const std::string v = GetValue(i);
    if (AafNormalizeName(v).compare(0, key.size(), key) == 0) return v.substr(v.find('=') + 1);
  }
  return {};
}

// Replaces the first value of that name in place and writes the name in its normalised form.
void TValues::SetNamedValue(std::string_view name, std::string_view text)
{
  const std::string norm = AafNormalizeName(name);
  const std::string key = norm + "=";
  const std::string value = key + std::string(text);
  for (int i = 1, n = ValueCount(); i <= n; ++i) {
    if (AafNormalizeName(GetValue(i)).compare(0, key.size(), key) == 0) {
      SetValue(i, value);
      return;
    }
  }
  // A new pair is set off by an empty value: "Sub=1" with Helio set to 1 becomes "Sub=1,,HELIO=1".
  // A text of blanks alone is replaced as a whole.
  if (TrimAll(m_text).empty())
    m_text = value;
  else
    m_text += ",," + value;
  m_count = -1;
}

// --- TChunk ----------------------------------------------------------------------

TChunk::TChunk(uint8_t type, std::string key) : m_type(type), m_key(std::move(key)) {}

TChunk::~TChunk()
{
  // Long chains are freed one by one, not by a recursion as deep as the chain.
  std::unique_ptr<TChunk> n = std::move(m_next);
  while (n) {
    std::unique_ptr<TChunk> rest = std::move(n->m_next);
    n.reset();
    n = std::move(rest);
  }
}

// Frees all chunks behind this one but leaves its own type and key as they are.
void TChunk::Clear()
{
  TValues::Clear();
  std::unique_ptr<TChunk> rest = std::move(m_next);
  rest.reset();
  m_changed = false;
}

void TChunk::SetKey(uint8_t type, std::string key)
{
  m_type = type;
  m_key = std::move(key);
}

TChunk* TChunk::Last()
{
  TChunk* c = this;
  while (c->m_next) c = c->m_next.get();
  return c;
}

// Takes over a chunk together with whatever chain hangs on it and splices the whole between this
// chunk and its former successor. The chunk must not be null. Ownership runs forward through
// m_next; m_prev is a plain pointer back and has to be mended at both seams.
TChunk* TChunk::InsertAfter(std::unique_ptr<TChunk> chunk)
{
  TChunk* raw = chunk.get();
  TChunk* tail = raw->Last();
  tail->m_next = std::move(m_next);
  if (tail->m_next) tail->m_next->m_prev = tail;
  raw->m_prev = this;
  m_next = std::move(chunk);
  return raw;
}

// Hands the rest of the chain to the caller; whoever drops the result frees those chunks.
std::unique_ptr<TChunk> TChunk::CutAfter()
{
  std::unique_ptr<TChunk> rest = std::move(m_next);
  if (rest) rest->m_prev = nullptr;
  return rest;
}

TChunk* TChunk::AppendChunk(uint8_t type)
{
  std::unique_ptr<TChunk> c;
  // A SUB chunk must be a TChunkHead, because BuildTree and ChainClean cast a chunk that says
  // IsHead to that type.
  if (type == kAafSub)
    c = std::make_unique<TChunkHead>();
  else
    c = std::make_unique<TChunk>();
  c->SetKey(type, GetAafChunkKey(type));
  // The new chunk goes to the end of the chain, which keeps ownership; the caller gets a plain
  // pointer.
  return Last()->InsertAfter(std::move(c));
}

std::unique_ptr<TChunk> TChunk::CopyChain(const TChunk* from)
{
  std::unique_ptr<TChunk> first;
  TChunk* tail = nullptr;
  for (const TChunk* c = from; c; c = c->m_next.get()) {
    std::unique_ptr<TChunk> copy;
    if (c->IsHead()) {
      auto h = std::make_unique<TChunkHead>();
      h->Assign(*c);
      copy = std::move(h);
    } else {
      copy = std::make_unique<TChunk>();
      // The call is qualified on purpose: TChunk::Assign would copy the rest of the chain along
      // with each chunk, while this loop copies it link by link.
      copy->TValues::Assign(*c);
      copy->m_type = c->m_type;
      copy->m_key = c->m_key;
      copy->m_changed = c->m_changed;
    }
    TChunk* raw = copy.get();
    if (tail) {
      tail->m_next = std::move(copy);
      raw->m_prev = tail;
    } else {
      first = std::move(copy);
    }
    tail = raw;
    // A copied head brings its own chain along.
    while (tail->m_next) tail = tail->m_next.get();
    if (c->IsHead()) break;  // the head's Assign copied the rest of the chain
  }
  return first;
}

// Copies text, type, key and the chain behind the source. A source that is no chunk gives its text
// alone and leaves the present chain in place.
void TChunk::Assign(const TValues& other)
{
  TValues::Assign(other);
  const auto* o = dynamic_cast<const TChunk*>(&other);
  if (!o) return;
  m_type = o->m_type;
  m_key = o->m_key;
  m_changed = o->m_changed;
  // The old chain is freed before the copy is made, so the source must be neither this chunk nor
  // part of its chain.
  std::unique_ptr<TChunk> old = std::move(m_next);
  old.reset();
  if (o->m_next) {
    m_next = CopyChain(o->m_next.get());
    m_next->m_prev = this;
  }
}

// Keys may hold no control character; texts may hold tab, line feed and carriage return (9, 10,
// 13) but no other below 32. For heads further along the chain the sub-records are checked too;
// those of the first chunk are left to TChunkHead::IsClean.
bool TChunk::ChainClean() const
{
  for (const TChunk* c = this; c; c = c->m_next.get()) {
    for (unsigned char k : c->m_key)
      if (k < 32) return false;
    for (unsigned char v : c->m_text)
      if (v <= 8 || v == 11 || v == 12 || (v >= 14 && v <= 31)) return false;
    if (c != this && c->IsHead()) {
      const auto* h = static_cast<const TChunkHead*>(c);
      for (const TChunkHead* k = h->FirstChild(); k; k = k->NextSibling())
        if (!k->IsClean()) return false;
    }
  }
  return true;
}

bool TChunk::IsClean() const { return ChainClean(); }

namespace {

// A line of a value text that, written as it stands, would read as a key
// line: after any backslashes at its start, "#" (behind blanks and tabs)
// and a ":" later on.
bool ReadsAsKeyLine(std::string_view line)
{
  size_t i = 0;
  while (i < line.size() && line[i] == '\\') ++i;
  std::string key;
  size_t colon = 0;
  return LineKey(line.substr(i), key, colon);
}

// The value text with a backslash before every line after the first that
// would read as a key line; lines end where the section file ends them.
std::string EscapeContinuations(const std::string& value)
{
  std::string out;
  size_t i = 0;
  bool first = true;
  while (i <= value.size()) {
    size_t j = i;
    while (j < value.size() && value[j] != '\r' && value[j] != '\n') ++j;
    const std::string_view line = std::string_view(value).substr(i, j - i);
    // The first line follows "#KEY:" on the same line and cannot be mistaken. A later line "#b:c"
    // becomes "\#b:c", and one that already reads "\#b:c" gets a second backslash, so that taking
    // one off in ParseAafRecord restores either.
    if (!first && ReadsAsKeyLine(line)) out += '\\';
    out.append(line);
    if (j >= value.size()) break;
    size_t next = j + 1;
    // A CR LF pair counts as one line end, and line ends are copied as they were.
    if (value[j] == '\r' && next < value.size() && value[next] == '\n') ++next;
    out.append(value, j, next - j);
    i = next;
    first = false;
  }
  return out;
}

}  // namespace

// Writing changes the chunk: blanks and line ends at the end of its text go for good, and without
// overLimit the text itself is cut to what fits.
void TChunk::WriteLine(std::string& text, int level, bool* overLimit)
{
  m_text = TrimEnd(m_text);
  m_count = -1;
  // The room is counted in characters, not bytes, from what the record's text already holds; it
  // never falls below zero.
  const long room = std::max<long>(0, kAafMaxRecordText - static_cast<long>(Utf8Length(text)));
  std::string value = EscapeContinuations(m_text);
  if (static_cast<long>(Utf8Length(value)) > room) {
    // With overLimit the excess is just reported and the value is written in full, which lets
    // AafRecordFits test a record without cutting it.
    if (overLimit) {
      *overLimit = true;
    } else {
      // Cut so that the value as written, escapes included, fits.
      long keep = room;
      // Shortening can leave escapes that still take room, so the value is measured again after
      // each cut. With room for 10, ten characters plus one backslash make 11, and the next try
      // keeps 9. Each pass takes off at least one, and an empty text ends the loop.
      do {
        m_text = TrimEnd(Utf8Left(m_text, static_cast<size_t>(std::max<long>(keep, 0))));
        value = EscapeContinuations(m_text);
        keep -= std::max<long>(1, static_cast<long>(Utf8Length(value)) - room);
      } while (static_cast<long>(Utf8Length(value)) > room && !m_text.empty());
    }
  }
  // Two blanks for each level; LineKey skips blanks before "#", so the indentation does not
  // disturb reading.
  text.append(static_cast<size_t>(2 * level), ' ');
  text += "#" + m_key + ":" + value + "\r\n";
}

void TChunk::WriteTo(std::string& text, int level, bool* overLimit)
{
  for (TChunk* c = this; c; c = c->m_next.get()) c->WriteLine(text, level, overLimit);
}

// --- TChunkHead ---------------------------------------------------------------------

TChunkHead::TChunkHead()
{
  // A new head is an A93 until SetKey or Assign says otherwise.
  m_type = kAafA93;
  m_key = "A93";
}

// Siblings are unhooked and freed in a loop, so that a long row of them does not become a
// recursion as deep as the row.
TChunkHead::~TChunkHead()
{
  std::unique_ptr<TChunkHead> s = std::move(m_nextSibling);
  while (s) {
    std::unique_ptr<TChunkHead> rest = std::move(s->m_nextSibling);
    s.reset();
    s = std::move(rest);
  }
}

// Besides chain and sub-records this also frees the siblings that follow, so clearing a head that
// hangs in a tree shortens its parent's row.
void TChunkHead::Clear()
{
  TChunk::Clear();
  m_firstChild.reset();
  std::unique_ptr<TChunkHead> s = std::move(m_nextSibling);
  while (s) {
    std::unique_ptr<TChunkHead> rest = std::move(s->m_nextSibling);
    s.reset();
    s = std::move(rest);
  }
  // These pointers lead into the chunks just freed. With m_kind at -1 the next getter runs Analyse
  // again and finds them anew.
  m_com = m_src = m_ix = nullptr;
  m_kind = -1;
  m_effective = nullptr;
}

namespace {

void CopyChildren(TChunkHead* dst, const TChunkHead* src, std::unique_ptr<TChunkHead>& firstSlot)
{
  TChunkHead* prev = nullptr;
  for (const TChunkHead* k = src->FirstChild(); k; k = k->NextSibling()) {
    auto copy = std::make_unique<TChunkHead>();
    // Qualified so that just text and chain are copied here; TChunkHead::Assign would also analyse
    // the copy. The children of each copy follow through AdoptCopiedChildren, which comes back to
    // this function one level deeper.
    copy->TChunk::Assign(*k);
    copy->AdoptCopiedChildren(*k);
    copy->LinkAsChild(dst, prev);
    TChunkHead* raw = copy.get();
    if (prev)
      prev->TakeNextSibling(std::move(copy));
    else
      firstSlot = std::move(copy);
    prev = raw;
  }
}

}  // namespace

void TChunkHead::AdoptCopiedChildren(const TChunkHead& src) { CopyChildren(this, &src, m_firstChild); }

// Both are plain pointers back; ownership runs through the parent's first child and from sibling
// to sibling.
void TChunkHead::LinkAsChild(TChunkHead* parent, TChunkHead* prevSibling)
{
  m_parent = parent;
  m_prevSibling = prevSibling;
}

void TChunkHead::TakeNextSibling(std::unique_ptr<TChunkHead> s) { m_nextSibling = std::move(s); }

void TChunkHead::Assign(const TValues& other)
{
  Clear();
  TChunk::Assign(other);
  const auto* o = dynamic_cast<const TChunkHead*>(&other);
  if (!o) return;
  AdoptCopiedChildren(*o);
  // The pointers to note, source and index of the other head lead into its own chunks and cannot
  // be taken over. An analysed source is therefore analysed again in the copy.
  if (o->m_kind >= 0) Analyse();
}

bool TChunkHead::IsClean() const
{
  if (!ChainClean()) return false;
  for (const TChunkHead* k = FirstChild(); k; k = k->NextSibling())
    if (!k->IsClean()) return false;
  return true;
}

void TChunkHead::WriteTo(std::string& text, int level, bool* overLimit)
{
  // A head writes itself with its chain, then its sub-records one level
  // deeper; siblings follow at the same level. Siblings are walked in a
  // loop, nesting is bounded by the 300 levels.
  struct Writer {
    static void One(TChunkHead* h, std::string& text, int level, bool* overLimit)
    {
      // The qualified call writes the chain alone; the virtual one would come back to this method
      // and write the siblings a second time.
      h->TChunk::WriteTo(text, level, overLimit);
      for (TChunkHead* k = h->FirstChild(); k; k = k->NextSibling()) One(k, text, level + 1, overLimit);
    }
  };
  Writer::One(this, text, level, overLimit);
  for (TChunkHead* s = NextSibling(); s; s = s->NextSibling()) Writer::One(s, text, level, overLimit);
}

// The level stands in the key between "SUB" and "_": "SUB12_PR" is level 12. Heads that are no SUB
// are level 0. A missing number or underscore, other characters or a number outside 1 to 300 give
// kAafSubLevelUnreadable.
int TChunkHead::Level() const
{
  if (m_type != kAafSub) return 0;
  const std::string k = Upper(m_key);
  const size_t u = k.find('_');
  if (k.compare(0, 3, "SUB") != 0 || u == std::string::npos) return kAafSubLevelUnreadable;
  const std::string num = TrimAll(std::string_view(k).substr(3, u - 3));
  if (num.empty() || num.size() > 3 || !std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return kAafSubLevelUnreadable;
  const int n = std::atoi(num.c_str());
  return n >= 1 && n <= 300 ? n : kAafSubLevelUnreadable;
}

// Turns the flat chain into a tree. Each head one level below this one is cut off together with
// all that follows it and becomes the next child; deeper heads stay in that child's chain until
// its own turn below. From A93, SUB1, SUB2, SUB1 come two children, the first of which then takes
// SUB2 as its child.
void TChunkHead::BuildTree()
{
  const int own = Level();
  int last = own;
  TChunk* c = this;
  TChunkHead* lastChild = nullptr;
  while (c->Next()) {
    TChunk* n = c->Next();
    if (n->IsHead()) {
      auto* h = static_cast<TChunkHead*>(n);
      const int lv = h->Level();
      // A level may rise by one at most. SUB3 straight after SUB1 has no parent, so it is dropped
      // with all that follows.
      if (lv > last + 1) {
        c->CutAfter().reset();
        break;
      }
      if (lv == own + 1) {
        std::unique_ptr<TChunk> rest = c->CutAfter();
        std::unique_ptr<TChunkHead> child(static_cast<TChunkHead*>(rest.release()));
        child->m_parent = this;
        child->m_prevSibling = lastChild;
        TChunkHead* raw = child.get();
        if (lastChild)
          lastChild->m_nextSibling = std::move(child);
        else
          m_firstChild = std::move(child);
        lastChild = raw;
        last = lv;
        // The walk goes on inside the child's chain, since the chunks still to be looked at now
        // hang there.
        c = raw;
        continue;
      }
      last = lv;
    }
    c = n;
  }
  for (TChunkHead* k = FirstChild(); k; k = k->NextSibling()) k->BuildTree();
}

// Gives the class of a head, in the numbers of kWordClasses, from the word behind the underscore
// of a SUB key (s) and the third value (w).
int TChunkHead::Classify() const
{
  int w = ClassOfAafWord(GetValue(3));
  int s = 0;
  if (m_type == kAafSub) {
    const size_t u = m_key.find('_');
    s = ClassOfAafWord(u == std::string::npos ? std::string() : m_key.substr(u + 1));
  }
  // For RET the first value tells which return it is: "SO" is looked up as "#SO" and gives class
  // 7, "MO" as "#MO" and gives 8.
  if (s == 3) w = ClassOfAafWord("#" + GetValue(1));
  int r = 1;
  // The tests run in order and the last that fits decides: ALT, class 2, gets 6 here but ends as 8
  // below.
  if ((s == 0 && w < 2) || s == 2) r = 6;
  if (s == 0 && (w == 24 || w == 25)) r = w;
  if (s == 4) r = 4;
  if (s == 7 || (s == 3 && w == 7)) r = 7;
  if (s == 8 || s == 2 || (s == 3 && w == 8)) r = 8;
  if (s == 0 && w >= 9 && w <= 11) r = w;
  if (s == 5 || s == 15) r = 15;
  if ((s >= 12 && s <= 14) || (s >= 16 && s <= 23) || (s >= 26 && s <= 30)) r = s;
  return r;
}

namespace {

// Leads from a class to the kind with the same word in kKindWords: PR is class 13 and kind 7. A
// class without an entry gives -1, and Analyse then does not take the sub-record as the chart.
int KindOfClass(int c)
{
  switch (c) {
    case 7: return 1;
    case 8: return 2;
    case 12: return 6;
    case 13: return 7;
    case 14: return 9;
    case 15: return 10;
    case 16: return 5;
    case 17: return 11;
    case 18: return 12;
    case 19: return 14;
    case 20: return 8;
    case 21: return 28;
    case 22: return 13;
    case 23: return 25;
    case 26: return 32;
    case 27: return 33;
    case 28: return 34;
    case 29: return 35;
    case 30: return 36;
    default: return -1;
  }
}

}  // namespace

// Runs once for each head until Clear. m_kind leaves -1 before the work starts, which marks the
// head as analysed.
void TChunkHead::Analyse()
{
  if (m_kind >= 0) return;
  m_kind = 0;
  m_effective = this;
  // The tree has to stand before the children are counted and before the chain is searched, as
  // chunks of sub-records leave this chain with it.
  BuildTree();
  const int cls = Classify();
  int children = 0;
  for (TChunkHead* k = FirstChild(); k; k = k->NextSibling()) ++children;
  TChunk* info = nullptr;
  for (TChunk* c = this; c && !info; c = c->Next())
    if (c->Type() == kAafInfo) info = c;
  const bool sub = info && AafNormalizeName(info->GetNamedValue("Sub")) == "1";
  const int childClass = children == 1 ? FirstChild()->Classify() : -1;
  // A birth whose INFO chunk says Sub=1 and that has a single sub-record of a known kind stands
  // for that sub-record: kind and values are then taken from the child.
  if (cls == 6 && sub && children == 1 && KindOfClass(childClass) >= 0) {
    m_kind = KindOfClass(childClass);
    m_effective = FirstChild();
  } else if (cls == 9 || cls == 10 || cls == 11) {
    m_kind = cls == 9 ? 17 : cls == 10 ? 3 : 4;
    // Sub-records of class 4 are counted as partners. More than two turn kind 3 into 15 and kind 4
    // into 16; kind 17 stays as it is.
    int pairs = 0;
    for (TChunkHead* k = FirstChild(); k; k = k->NextSibling())
      if (k->Classify() == 4) ++pairs;
    if (pairs > 2 && cls == 10) m_kind = 15;
    if (pairs > 2 && cls == 11) m_kind = 16;
  } else {
    m_kind = cls == 24 ? 29 : cls == 25 ? 26 : 0;
    // A birth this program stored as a heliocentric chart.
    if (m_kind == 0 && info && AafNormalizeName(info->GetNamedValue("Helio")) == "1") m_kind = 27;
  }
  m_com = m_src = m_ix = nullptr;
  for (TChunk* c = m_effective; c; c = c->Next()) {
    // The first comment line; others that follow it belong to the same note.
    if (c->Type() == kAafCom && !m_com) m_com = c;
    // For source and index the last chunk of its type counts, unlike the note, where the first
    // does.
    if (c->Type() == kAafSrc) m_src = c;
    if (c->Type() == kAafIndex) m_ix = c;
  }
}

int TChunkHead::GetHorKind()
{
  Analyse();
  return m_kind;
}

TChunkHead* TChunkHead::EffectiveHead()
{
  Analyse();
  return m_effective;
}

// A value "^" means the same as in the parent, so the search climbs until it finds something else
// or the top, where "^" is returned as it stands. The guard of 400 lies above the 300 levels
// allowed.
std::string TChunkHead::HeadValue(int n)
{
  Analyse();
  TChunkHead* h = m_effective;
  std::string v = h->GetValue(n);
  for (int guard = 0; v == "^" && h->m_parent && guard < 400; ++guard) {
    h = h->m_parent;
    v = h->GetValue(n);
  }
  return v;
}

std::string TChunkHead::GetAafName() { return HeadValue(1); }
std::string TChunkHead::GetAafVorname() { return HeadValue(2); }
std::string TChunkHead::GetAafPlace() { return HeadValue(6); }
std::string TChunkHead::GetAafCountry() { return HeadValue(7); }

void TChunkHead::SetAafName(std::string_view v)
{
  Analyse();
  // The first value of a head must not begin with "#", which would mark the record as deleted;
  // AafFirstValueText puts a blank before it, and GetValue trims that off again.
  m_effective->SetValue(1, AafFirstValueText(v));
  m_effective->m_changed = true;
}

void TChunkHead::SetAafVorname(std::string_view v)
{
  Analyse();
  m_effective->SetValue(2, v);
  m_effective->m_changed = true;
}

TChunk* TChunkHead::FindChunk(uint8_t type)
{
  for (TChunk* c = this; c; c = c->Next())
    if (c->Type() == type) return c;
  return nullptr;
}

std::string TChunkHead::GetSource()
{
  Analyse();
  return m_src ? TrimAll(m_src->Text()) : std::string();
}

void TChunkHead::SetSource(std::string_view v)
{
  Analyse();
  // Emptying a source that does not exist adds no chunk; SetIndexCode and SetComment keep to the
  // same rule.
  if (!m_src && v.empty()) return;
  if (!m_src) m_src = m_effective->AppendChunk(kAafSrc);
  m_src->SetText(std::string(v));
  m_src->SetChanged(true);
}

std::string TChunkHead::GetIndexCode(int i)
{
  Analyse();
  return m_ix ? m_ix->GetValue(i) : std::string();
}

void TChunkHead::SetIndexCode(int i, std::string_view code)
{
  Analyse();
  if (!m_ix && code.empty()) return;
  if (!m_ix) m_ix = m_effective->AppendChunk(kAafIndex);
  m_ix->SetValue(i, code);
  m_ix->SetChanged(true);
}

bool TChunkHead::HasComment()
{
  Analyse();
  return m_com != nullptr;
}

std::string TChunkHead::GetCommentLine()
{
  Analyse();
  if (!m_com) return {};
  const std::string& t = m_com->Text();
  // The text up to the first carriage return, at most 255 characters; without a carriage return
  // the whole text is taken.
  return Utf8Left(t.substr(0, std::min(t.find('\r'), t.size())), 255);
}

std::string TChunkHead::GetComment()
{
  Analyse();
  // A record of another program may carry several comment lines: the note
  // is all of them, one after the other.
  std::string text;
  for (TChunk* c = m_com; c; c = c->Next()) {
    if (c->Type() != kAafCom) continue;
    if (c != m_com) text += "\r\n";
    text += c->Text();
  }
  return text;
}

void TChunkHead::SetComment(std::string_view text)
{
  Analyse();
  if (!m_com && text.empty()) return;
  if (!m_com) m_com = m_effective->AppendChunk(kAafCom);
  m_com->SetText(std::string(text));
  m_com->SetChanged(true);
  // The note as a whole now stands in the first comment line.
  for (TChunk* c = m_com->Next(); c;) {
    // The successor is noted first, because the chunk itself is freed at the end of the block
    // below.
    TChunk* next = c->Next();
    if (c->Type() == kAafCom) {
      TChunk* before = c->Prev();
      // Takes one chunk out of the middle: from COM, COM, SRC the second COM and SRC are cut off,
      // SRC is cut from it and hung behind the first COM again. The chunks are moved, not copied,
      // so m_src and m_ix stay valid.
      std::unique_ptr<TChunk> cut = before->CutAfter();
      std::unique_ptr<TChunk> rest = cut->CutAfter();
      if (rest) before->InsertAfter(std::move(rest));
    }
    c = next;
  }
}

// A ZNAM chunk goes first. Without one, an "L" as fifth value of the B93 chunk gives "LMT", and
// anything else an empty text.
std::string TChunkHead::GetZoneText()
{
  Analyse();
  for (TChunk* c = m_effective; c; c = c->Next())
    if (c->Type() == kAafZnam) return TrimAll(c->Text());
  for (TChunk* c = m_effective->Next(); c && !c->IsHead(); c = c->Next())
    if (c->Type() == kAafB93) return Upper(c->GetValue(5)) == "L" ? "LMT" : std::string();
  return {};
}

int TChunkHead::GetHouseSystem()
{
  Analyse();
  std::string abbrev;
  // The effective head is asked first, then the record's own. An HPOS chunk names the system in
  // its first value, a foreign one in its last; if neither is found, the empty abbreviation leads
  // to system 1.
  for (TChunkHead* h : {m_effective, this}) {
    if (TChunk* c = h->FindChunk(kAafHpos)) {
      abbrev = c->GetValue(1);
      break;
    }
    if (TChunk* f = h->FindChunk(kAafForeignHpos)) {
      abbrev = f->GetValue(f->ValueCount());
      break;
    }
  }
  return AafHouseFromAbbrev(Upper(abbrev.substr(0, 2)));
}

// Reads the second value of HPOS as a position in the zodiac. 0 is returned for a missing or
// unreadable one too, so it cannot be told from a true 0.
double TChunkHead::GetHouseValue()
{
  Analyse();
  TChunk* h = m_effective->FindChunk(kAafHpos);
  if (!h) h = FindChunk(kAafHpos);
  if (!h) return 0;
  double v = 0;
  int32_t err = 0;
  ParseZodiacPosTextEn(h->GetValue(2), v, err, kStoredText);
  return err == 0 ? v : 0;
}

// Searches this head's own chain, not that of the effective head, and does not run Analyse.
std::string TChunkHead::GetChunkNamedValue(uint8_t type, std::string_view name)
{
  TChunk* c = FindChunk(type);
  return c ? c->GetNamedValue(name) : std::string();
}

void TChunkHead::SetChunkNamedValue(uint8_t type, std::string_view name, std::string_view text)
{
  TChunk* c = FindChunk(type);
  if (!c) c = AppendChunk(type);
  c->SetNamedValue(name, text);
  c->SetChanged(true);
}

bool TChunkHead::IsDeletedRecord() const { return !m_text.empty() && m_text[0] == '#'; }

namespace {

bool ReadableOrUnknown(const TAafValue& v) { return !v.Unreadable && !v.Absent; }

// Checks a head and the sub-records below it: seven values, a date that can be read, and times and
// B93 fields that are present and readable. A "*" passes for the time, as unknown is not
// unreadable.
bool HeadStructureOk(TChunkHead* h)
{
  if (h->ValueCount() != 7) return false;
  const TAafValue date = GetAafB93Value(h, 7);
  if (!date.Ok()) return false;
  if (!ReadableOrUnknown(GetAafB93Value(h, 8))) return false;
  // The B93 chunk is checked just where it directly follows the head, and then it must hold five
  // values.
  if (h->Next() && h->Next()->Type() == kAafB93) {
    if (h->Next()->ValueCount() != 5) return false;
    for (int f = 9; f <= 13; ++f)
      if (!ReadableOrUnknown(GetAafB93Value(h, f))) return false;
  }
  for (TChunkHead* k = h->FirstChild(); k; k = k->NextSibling())
    if (!HeadStructureOk(k)) return false;
  return true;
}

}  // namespace

// The cast is needed because the getters used by the check are not const.
bool TChunkHead::PassesStructureCheck() const { return HeadStructureOk(const_cast<TChunkHead*>(this)); }

void TChunkHead::MakePlaceholder(std::string_view valueText)
{
  Clear();
  m_type = kAafA93;
  m_key = "A93";
  SetText(std::string(valueText));
}

// --- Values of a record -----------------------------------------------------------------

namespace {

// Stops at the next head, so a B93 chunk of a sub-record still in the chain is not taken for this
// one's.
TChunk* B93After(TChunkHead* h)
{
  for (TChunk* c = h ? h->Next() : nullptr; c && !c->IsHead(); c = c->Next())
    if (c->Type() == kAafB93) return c;
  return nullptr;
}

// Fields 2 to 6 are the values 1 to 5 of the B93 chunk. A missing chunk gives Absent, "*" gives
// Unknown except in field 6, and a text that cannot be parsed gives Unreadable.
TAafValue B93Field(TChunk* b93, int field)
{
  TAafValue r;
  if (!b93) {
    r.Absent = true;
    return r;
  }
  const std::string v = b93->GetValue(field - 1);
  int32_t err = 0;
  // Field 6 holds a letter or a number: "*", "M" and "L" leave the value at its default, "H" gives
  // 0.5, "W" gives 1.
  if (field == 6) {
    const std::string u = Upper(v);
    if (u == "*" || u == "M" || u == "L") return r;
    if (u == "H") {
      r.Value = 0.5;
      return r;
    }
    if (u == "W") {
      r.Value = 1;
      return r;
    }
    if (!ParsePlainNumber(u, r.Value)) r.Unreadable = true;
    return r;
  }
  if (v == "*") {
    r.Unknown = true;
    return r;
  }
  switch (field) {
    case 2: {
      if (!ParsePlainNumber(v, r.Value)) r.Unreadable = true;
      const std::string t = TrimAll(v);
      const size_t point = t.find('.');
      if (point != std::string::npos) {
        size_t digits = point + 1;
        while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
        // Half a unit of the last decimal written: "2451545.25" has two decimals, so the rounding
        // is 0.5 times 0.01, or 0.005. A number without a point leaves the default.
        r.Rounding = 0.5 * std::pow(10.0, -static_cast<double>(digits - point - 1));
      }
      return r;
    }
    case 3: ParseLatitudeText(v, r.Value, err, kStoredText); break;
    case 4: ParseLongitudeText(v, r.Value, err, kStoredText); break;
    case 5: ParseZoneText(v, r.Value, err, kStoredText); break;
    default: err = 1;
  }
  if (err != 0 || !std::isfinite(r.Value)) {
    r.Unreadable = true;
    r.Value = 0;
  }
  return r;
}

TAafValue TimeOf(TChunk* c)
{
  TAafValue r;
  if (!c) {
    r.Absent = true;
    return r;
  }
  const std::string v = c->GetValue(5);
  if (v == "*") {
    r.Unknown = true;
    return r;
  }
  int32_t err = 0;
  // A clock time never carries minutes or seconds over: "14:75" is no
  // quarter past three but a faulty record, as "25:10" is.
  ParseTimeText(v, r.Value, err, kTypedText);
  if (err != 0 || !std::isfinite(r.Value)) {
    r.Unreadable = true;
    r.Value = 0;
  }
  return r;
}

}  // namespace

// Fields 1 to 6 come from the effective head, field 1 being its time. Fields 7 and up come from
// the given head itself: 7 is the date, 8 the time, and 9 to 13 match fields 2 to 6. Other
// numbers, or no head, give Absent.
TAafValue GetAafB93Value(TChunkHead* head, int field)
{
  TAafValue r;
  if (!head) {
    r.Absent = true;
    return r;
  }
  if (field == 1) return TimeOf(head->EffectiveHead());
  if (field >= 2 && field <= 6) return B93Field(B93After(head->EffectiveHead()), field);
  if (field == 7) {
    const std::string v = head->GetValue(4);
    if (v == "*") {
      r.Unknown = true;
      return r;
    }
    int d = 0, m = 0, y = 0;
    uint8_t cal = 0;
    int32_t err = 0;
    bool two = false, greg = false;
    // The date is parsed just to see whether it can be read; the parts are not handed on in Value.
    ParseDateText(v, d, m, y, cal, err, two, greg, kStoredText);
    if (err != 0) r.Unreadable = true;
    return r;
  }
  if (field == 8) return TimeOf(head);
  if (field >= 9 && field <= 13) return B93Field(B93After(head), field - 7);
  r.Absent = true;
  return r;
}

// --- Tables ---------------------------------------------------------------------------------

std::string GetAafChunkKey(uint8_t type)
{
  switch (type) {
    case 0:
    case kAafA93: return "A93";
    case kAafB93: return "B93";
    case kAafZnam: return "ZNAM";
    case kAafCom: return "COM";
    case kAafSrc: return "SRC";
    // The bare "SUB" has neither level nor underscore, so Level calls it unreadable until a full
    // key such as "SUB1_LU" is set.
    case kAafSub: return "SUB";
    case kAafInfo: return "INFO_DALVOS";
    case kAafIndex: return "IX_DALVOS";
    case kAafHpos: return "HPOS";
    case kAafLpos: return "LPOS";
    case kAafEnd: return "";
    default: return ":";
  }
}

uint8_t GetAafChunkType(std::string_view key)
{
  const std::string k = Upper(key);
  if (k == "A93") return kAafA93;
  if (k == "B93") return kAafB93;
  if (k == "ZNAM") return kAafZnam;
  if (k == "COM") return kAafCom;
  if (k == "SRC") return kAafSrc;
  if (k.compare(0, 3, "SUB") == 0) return kAafSub;
  if (k == "INFO_DALVOS") return kAafInfo;
  if (k == "IX_DALVOS") return kAafIndex;
  if (k.compare(0, 4, "HPOS") == 0) return kAafHpos;
  if (k == "LPOS") return kAafLpos;
  // This test stands behind the one for HPOS, which would match here too.
  if (!k.empty() && k[0] == 'H' && k.find("POS") != std::string::npos) return kAafForeignHpos;
  if (k.empty()) return kAafEnd;
  return kAafOther;
}

std::string AafValueOrEmpty(std::string_view value) { return value == "*" ? std::string() : std::string(value); }

namespace {

struct KindWord {
  int kind;
  const char* word;
};
// Kinds without a word, such as 15, 16 and 27, have no entry, and GetAafKindAbbrev returns an
// empty text for them.
constexpr KindWord kKindWords[] = {
    {1, "SO"},  {2, "LU"},  {3, "CH"},  {4, "KO"},  {5, "SB"},   {6, "SD"},   {7, "PR"},
    {8, "TT"},  {9, "GD"},  {10, "TR"}, {11, "MB"}, {12, "PS"},  {13, "PN"},  {14, "MU"},
    {17, "CO"}, {25, "TH"}, {26, "OH"}, {28, "LN"}, {29, "TSH"}, {32, "TRSO"}, {33, "PR-Regiomontan"},
    {34, "PR-Placidus"}, {35, "PR-Campanus"}, {36, "PR-Alcabitius"}};

struct WordClass {
  const char* word;
  int cls;
};
// The words stand in capitals because ClassOfAafWord turns its text into capitals before it
// compares. "#SO" and "#MO" serve Classify, which forms them from the first value of a RET record.
constexpr WordClass kWordClasses[] = {
    {"*", 1},   {"ALT", 2},  {"RET", 3},  {"PA", 4},   {"EV", 5},    {"#SO", 7},   {"#MO", 8},
    {"SO", 7},  {"LU", 8},   {"CO", 9},   {"CH", 10},  {"KO", 11},   {"SD", 12},   {"PR", 13},
    {"GD", 14}, {"TR", 15},  {"SB", 16},  {"MB", 17},  {"PS", 18},   {"MU", 19},   {"TT", 20},
    {"LN", 21}, {"PN", 22},  {"TH", 23},  {"TSH", 24}, {"OH", 25},   {"TRSO", 26}, {"PR-REGIOMONTAN", 27},
    {"PR-PLACIDUS", 28}, {"PR-CAMPANUS", 29}, {"PR-ALCABITIUS", 30}};

constexpr const char* kPointAbbrevs[] = {
    nullptr, "So", "Mo", "Me", "Ve", "Ma", "Ju", "Sa", "Ur", "Ne", "Pl", "NN", "AC", "MC", nullptr, "TN",
    nullptr, nullptr, nullptr, "Ch", "Ce", "Pa", "Jo", "Vs", "LL", "Is", "Vc", "Vx", "Co", "Cu", "Ha",
    "Ze", "Kr", "Ap", "Ad", "Vu", "Po", nullptr, nullptr, nullptr, nullptr, nullptr, "NH", "NV", "NM",
    "NJ", "NS", "NU", "NT", "NP"};

// The place in the table is the number of the house system. "EM" stands at 4 and 7 and "EV" at 20
// and 21, so reading back gives the lower number: 7 is written as "EM" and read as 4.
constexpr const char* kHouseAbbrevs[] = {nullptr, "PL", "GO", "ZO", "EM", "RE", "EA", "EM", nullptr,
                                         nullptr, nullptr, nullptr, "TO", "MO", "ME", nullptr, nullptr,
                                         nullptr, nullptr, "ED", "EV", "EV", "AL", "PO", "AZ"};

}  // namespace

// Blanks and case do not count. 0 means an empty word, and 1 an unknown one as well as "*".
int ClassOfAafWord(std::string_view word)
{
  std::string w;
  for (char c : word)
    if (c != ' ') w.push_back(c);
  w = Upper(w);
  if (w.empty()) return 0;
  for (const WordClass& e : kWordClasses)
    if (w == e.word) return e.cls;
  return 1;
}

std::string GetAafKindAbbrev(int kind)
{
  for (const KindWord& e : kKindWords)
    if (e.kind == kind) return e.word;
  return {};
}

std::string GetAafPointAbbrev(int code)
{
  // These two codes lie far past the end of the table and are answered apart from it.
  if (code == 136) return "Mu";
  if (code == 137) return "Su";
  if (code < 0 || code >= static_cast<int>(std::size(kPointAbbrevs)) || !kPointAbbrevs[code]) return {};
  return kPointAbbrevs[code];
}

std::string GetAafHouseAbbrev(int code)
{
  if (code < 0 || code >= static_cast<int>(std::size(kHouseAbbrevs)) || !kHouseAbbrevs[code]) return {};
  return kHouseAbbrevs[code];
}

int AafHouseFromAbbrev(std::string_view abbrev)
{
  const std::string a = Upper(abbrev.substr(0, std::min<size_t>(2, abbrev.size())));
  for (int code = 1; code <= 24; ++code)
    if (kHouseAbbrevs[code] && a == kHouseAbbrevs[code]) return code;
  return 1;
}

// --- Parsing and writing a record --------------------------------------------------------

std::unique_ptr<TChunkHead> ParseAafRecord(const std::vector<std::string>& lines)
{
  auto head = std::make_unique<TChunkHead>();
  // kAafNone marks a head that has not met a key line yet. Lines before the first one are dropped,
  // and the first one names this head instead of adding a chunk.
  head->SetKey(kAafNone, {});
  TChunk* cur = head.get();
  std::string key;
  for (const std::string& line : lines) {
    size_t colon = 0;
    std::string_view rest = line;
    const bool keyLine = LineKey(line, key, colon);
    if (keyLine) {
      const uint8_t type = GetAafChunkType(key);
      if (cur->Type() != kAafNone) {
        std::unique_ptr<TChunk> c;
        if (type == kAafSub)
          c = std::make_unique<TChunkHead>();
        else
          c = std::make_unique<TChunk>();
        cur = cur->InsertAfter(std::move(c));
      }
      cur->SetKey(type, key);
      rest = std::string_view(line).substr(colon + 1);
    }
    if (cur->Type() != kAafNone) {
      std::string t = cur->Text();
      // Lines of one chunk are joined with CR LF: "#COM:one" followed by "two" gives "one\r\ntwo".
      // After an empty value the next line starts the text without a line break.
      if (!t.empty()) t += "\r\n";
      // A continuation line that the writer escaped loses its backslash.
      if (!keyLine && !rest.empty() && rest[0] == '\\' && ReadsAsKeyLine(rest))
        rest.remove_prefix(1);
      t.append(rest);
      cur->SetText(std::move(t));
    }
  }
  return head;
}

std::string AafRecordText(TChunkHead& head)
{
  std::string text;
  head.WriteTo(text, 0);
  // Whatever line ends the last chunk leaves, the record closes with one line end and one empty
  // line. A record that is too long has been cut by now, in head as well.
  return TrimEnd(text) + "\r\n\r\n";
}

// Writes into a text that is thrown away. No value is cut, but ends are trimmed as in any writing.
bool AafRecordFits(TChunkHead& head)
{
  std::string text;
  bool over = false;
  head.WriteTo(text, 0, &over);
  return !over;
}

std::string AafFirstValueText(std::string_view value)
{
  std::string v(value);
  if (!v.empty() && v[0] == '#') v.insert(0, 1, ' ');
  return v;
}

// --- TAafFile ---------------------------------------------------------------------------------

TAafFile::TAafFile(std::string fileName, TAafProgress progress)
    : TSectionFile(std::move(fileName)), m_progress(std::move(progress))
{
  // Asks the base class, as the own IsEmpty goes by the table, which is not filled yet.
  if (!TSectionFile::IsEmpty()) BuildIndex();
}

bool TAafFile::IsEmpty() const { return m_table.empty(); }

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool BeyondAscii(std::string_view bytes)
{
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// Whether the bytes are valid UTF-8 (ASCII alone is).
bool ValidUtf8(std::string_view bytes)
{
  for (size_t pos = 0; pos < bytes.size();) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const size_t at = pos;
    // The decoder reads a malformed byte as U+FFFD, one byte long; the
    // character itself is three.
    if (Utf8Decode(bytes, pos) == kReplacementChar && pos - at != 3) return false;
  }
  return true;
}

enum class TUtf8Class : uint8_t { NoText, Latin, OtherScript };

// The class of a character past ASCII, for Utf8TextLine.
TUtf8Class Utf8ClassOf(char32_t c)
{
  struct TRange {
    char32_t from, to;
    TUtf8Class kind;
  };
  static constexpr TRange kRanges[] = {
      // Latin letters and the signs of Western text; modifier letters
      // (the okina) and the accents of decomposed letters.
      {0x00A0, 0x024F, TUtf8Class::Latin},
      {0x02B0, 0x036F, TUtf8Class::Latin},
      {0x1E00, 0x1EFF, TUtf8Class::Latin},
      {0x2000, 0x206F, TUtf8Class::Latin},
      {0x20A0, 0x20CF, TUtf8Class::Latin},
      {0x2100, 0x214F, TUtf8Class::Latin},
      {0xFF00, 0xFFEF, TUtf8Class::Latin},
      {0xFFFD, 0xFFFD, TUtf8Class::Latin},
      // The letters of other scripts.
      {0x0370, 0x03FF, TUtf8Class::OtherScript},  // Greek
      {0x0400, 0x052F, TUtf8Class::OtherScript},  // Cyrillic
      {0x0531, 0x0587, TUtf8Class::OtherScript},  // Armenian
      {0x05D0, 0x05F2, TUtf8Class::OtherScript},  // Hebrew letters
      {0x0620, 0x06FF, TUtf8Class::OtherScript},  // Arabic
      {0x0900, 0x0DFF, TUtf8Class::OtherScript},  // the scripts of India and Sri Lanka
      {0x0E00, 0x0E7F, TUtf8Class::OtherScript},  // Thai
      {0x10A0, 0x10FF, TUtf8Class::OtherScript},  // Georgian
      {0x1F00, 0x1FFF, TUtf8Class::OtherScript},  // Greek with accents
      {0x3000, 0x30FF, TUtf8Class::OtherScript},  // CJK signs, kana
      {0x3400, 0x4DBF, TUtf8Class::OtherScript},
      {0x4E00, 0x9FFF, TUtf8Class::OtherScript},
      {0xAC00, 0xD7A3, TUtf8Class::OtherScript},  // Hangul
      {0x20000, 0x2FFFF, TUtf8Class::OtherScript},
  };
  for (const TRange& r : kRanges)
    if (c >= r.from && c <= r.to) return r.kind;
  // Characters outside the ranges, for instance U+0080 to U+009F or the Hebrew accents below
  // U+05D0, speak against text.
  return TUtf8Class::NoText;
}

// Whether a valid UTF-8 line reads as text: every character past ASCII of
// the scripts, marks and signs that names and notes are written in, and no
// letter of a script other than Latin right beside a Latin letter of ASCII.
// The bytes of a single-byte code page seldom form UTF-8, and where they do
// they read as no such text: the OEM "Íñigo" is 0xD6 0xA4 "igo", the Hebrew
// accent U+05A4 glued to "igo".
bool Utf8TextLine(std::string_view line)
{
  // Whether the character before was a Latin letter of ASCII, or a letter
  // of another script.
  bool asciiLetter = false, otherScript = false;
  for (size_t pos = 0; pos < line.size();) {
    const auto b = static_cast<unsigned char>(line[pos]);
    if (b < 0x80) {
      const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
      // The rule holds in both orders: here a Latin letter follows one of another script, below
      // the other way round. A blank, digit or sign in between clears both marks, so words of two
      // scripts may share a line.
      if (letter && otherScript) return false;
      asciiLetter = letter;
      otherScript = false;
      ++pos;
      continue;
    }
    const TUtf8Class kind = Utf8ClassOf(Utf8Decode(line, pos));
    if (kind == TUtf8Class::NoText || (kind == TUtf8Class::OtherScript && asciiLetter)) return false;
    otherScript = kind == TUtf8Class::OtherScript;
    asciiLetter = false;
  }
  return true;
}

// What a line of a file holds, for the code page it is read in.
enum TLineText : uint8_t {
  // The values are separate bits, so that BuildIndex can gather the kinds of all lines of a record
  // in one byte.
  ltAscii = 0,
  ltUtf8Text = 1,  // UTF-8 that reads as text
  ltUtf8 = 2,      // valid UTF-8 past ASCII that does not
  ltSingleByte = 4,
};

TLineText LineText(std::string_view line)
{
  if (!BeyondAscii(line)) return ltAscii;
  if (!ValidUtf8(line)) return ltSingleByte;
  return Utf8TextLine(line) ? ltUtf8Text : ltUtf8;
}

}  // namespace

bool TAafFile::ReadsAsUtf8(std::string_view line) const
{
  const TLineText kind = LineText(line);
  // In a UTF-8 file valid UTF-8 is enough; elsewhere the line must also read as text. ASCII lines
  // answer false and go through the code page.
  return kind == ltUtf8Text || (m_utf8 && kind == ltUtf8);
}

std::string TAafFile::ToFileText(std::string_view text) const
{
  if (m_utf8) return std::string(text);
  std::string bytes = m_win1252 ? Utf8ToWin1252(text) : Utf8ToOem850(text);
  if (!BeyondAscii(text)) return bytes;
  // The bytes are read back as a later reading would do it; if the same text comes out, they can
  // be stored.
  const std::string back = FromFileText(bytes);
  if (back == text) return bytes;
  // Where records already use the other encoding, UTF-8 is taken and no letter is lost.
  if (!m_otherCodePage.empty()) return std::string(text);
  // Letters of the code page whose bytes happen to form UTF-8 text would
  // read back as that text: such a record goes in UTF-8, as the records of
  // a mixed file do, with the letters the code page lacks as "?".
  const std::string ownPage = m_win1252 ? Win1252ToUtf8(bytes) : Oem850ToUtf8(bytes);
  // If back differs from the plain code page reading, some line was taken for UTF-8. The UTF-8
  // form is used just when it reads back as itself; otherwise the code page bytes go out.
  if (back != ownPage && FromFileText(ownPage) == ownPage) return ownPage;
  return bytes;
}

// Judges each line by itself, so one record may mix UTF-8 and code page lines. Line ends are
// copied as they are.
std::string TAafFile::FromFileText(std::string_view bytes) const
{
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    size_t j = i;
    while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n') ++j;
    const std::string_view line = bytes.substr(i, j - i);
    if (ReadsAsUtf8(line))
      out += line;
    else
      out += m_win1252 ? Win1252ToUtf8(line) : Oem850ToUtf8(line);
    while (j < bytes.size() && (bytes[j] == '\r' || bytes[j] == '\n')) out += bytes[j++];
    i = j;
  }
  return out;
}

void TAafFile::BuildIndex()
{
  m_table.clear();
  std::string base = GetFileName();
  const size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  LoadWindow(0);
  if (m_progress) m_progress(1, "Lesen " + base, 0);
  bool open = false, overflow = false;
  int percent = 0;
  std::string line, key;
  int64_t start = 0, end = 0;
  // The byte-order mark of a UTF-8 file belongs to no record: the first
  // line begins behind it.
  const bool marked = GetRangeText(0, static_cast<int64_t>(kUtf8Mark.size()) - 1) == kUtf8Mark;
  // The lines of each kind, and the kinds of line of each record. Which
  // single-byte code page a line is in is weighed over the lines that are
  // read in it: those not valid UTF-8, and in a file not written in UTF-8
  // also those that are valid UTF-8 but read as no text.
  long utf8Lines = 0, singleByteLines = 0;
  std::vector<uint8_t> recordLines;
  TCodePageGuess codePage, codePageWithUtf8;
  LoadWindow(0);
  while (!AtEnd()) {
    ReadLine(line, start, end);
    if (start == 0 && marked) {
      // The range of a record in the first line starts at byte 3; the mark itself then comes out
      // with GetLeadText.
      line.erase(0, kUtf8Mark.size());
      start += static_cast<int64_t>(kUtf8Mark.size());
    }
    const TLineText kind = LineText(line);
    if (kind == ltUtf8Text) ++utf8Lines;
    if (kind == ltSingleByte) {
      ++singleByteLines;
      codePage.Add(line);
    }
    if (kind == ltSingleByte || kind == ltUtf8) codePageWithUtf8.Add(line);
    size_t colon = 0;
    if (LineKey(line, key, colon)) {
      if (Upper(key) == "A93") {
        if (static_cast<int>(m_table.size()) >= kAafMaxRecords) {
          overflow = !AtEnd();
          break;
        }
        // The range starts out empty, with Last one before First, and grows below with each line
        // that belongs to the record.
        m_table.push_back({static_cast<int32_t>(m_table.size()), start, start - 1});
        open = true;
      } else if (key.empty()) {
        // The line with the empty key is no longer part of the record. What follows up to the next
        // A93 belongs to none and is returned by GetGapText.
        open = false;
      }
    }
    if (open) {
      m_table.back().Last = ReadPosition();
      // Kept in step with m_table, so that the place in it is the record's number.
      recordLines.resize(m_table.size());
      recordLines.back() |= kind;
    }
    if (m_progress && FileSize() > 0) {
      const int p = static_cast<int>(ReadPosition() * 100 / FileSize());
      if (p > percent) {
        percent = p;
        m_progress(2, {}, p);
      }
    }
  }
  // Where the lines come out even, UTF-8, which holds every letter.
  m_utf8 = marked || (utf8Lines > 0 && utf8Lines >= singleByteLines);
  m_win1252 = m_utf8 ? codePage.IsWin1252() : codePageWithUtf8.IsWin1252();
  m_otherCodePage.clear();
  // Notes the records that do not follow the file's encoding: those with single-byte lines in a
  // UTF-8 file, those with UTF-8 text in a code page file. ToFileText goes by whether there are
  // any.
  for (size_t n = 0; n < recordLines.size(); ++n)
    if (recordLines[n] & (m_utf8 ? ltSingleByte : ltUtf8Text)) m_otherCodePage.push_back(static_cast<int>(n));
  if (m_progress) m_progress(0, {}, 100);
  // Thrown after the loop, so that code page, index and the closing progress call are done first.
  if (overflow)
    throw EAafOverSizeError("Datei \"" + base + "\" enthält mehr als " + std::to_string(kAafMaxRecords - 1) +
                            " Horoskope");
}

// Returns null for a number out of range. Lines are decoded one by one and then parsed; the
// sub-records stay in the flat chain until Analyse.
std::unique_ptr<TChunkHead> TAafFile::ReadRecord(int n)
{
  if (n < 0 || n >= RecordCount()) return nullptr;
  const TAafIndex& r = m_table[static_cast<size_t>(n)];
  std::vector<std::string> lines;
  SeekRange(r.First, r.Last);
  std::string line;
  int64_t s = 0, e = 0;
  while (ReadPosition() < r.Last && !AtEnd()) {
    ReadLine(line, s, e);
    lines.push_back(FromFileText(line));
  }
  // Where AtEnd already holds after the seek, the loop reads nothing; the one line of the range is
  // fetched here.
  if (ReadPosition() < r.Last && AtEnd() && lines.empty()) {
    ReadLine(line, s, e);
    lines.push_back(FromFileText(line));
  }
  return ParseAafRecord(lines);
}

std::string TAafFile::GetRecordText(int n)
{
  if (n < 0 || n >= RecordCount()) return {};
  const TAafIndex& r = m_table[static_cast<size_t>(n)];
  // These are the bytes of the file, not converted to UTF-8.
  return GetRangeText(r.First, r.Last);
}

// Everything before the first record, or the whole file if there is none.
std::string TAafFile::GetLeadText()
{
  const int64_t end = m_table.empty() ? FileSize() : m_table.front().First;
  return end > 0 ? GetRangeText(0, end - 1) : std::string();
}

std::string TAafFile::GetGapText(int n)
{
  if (n < 0 || n >= RecordCount()) return {};
  const int64_t from = m_table[static_cast<size_t>(n)].Last + 1;
  const int64_t to = static_cast<size_t>(n) + 1 < m_table.size() ? m_table[static_cast<size_t>(n) + 1].First : FileSize();
  return to > from ? GetRangeText(from, to - 1) : std::string();
}

// Replaces record n, or appends when n equals the count; other numbers do nothing. Ranges are in
// bytes with Last included, so the length is taken after the conversion.
void TAafFile::WriteRecord(int n, TChunkHead& head)
{
  if (n < 0 || n > RecordCount()) return;
  const std::string text = ToFileText(AafRecordText(head));
  const int64_t len = static_cast<int64_t>(text.size());
  if (n == RecordCount()) {
    // The new record starts on a line of its own.
    std::string prefix;
    if (FileSize() > 0) {
      const std::string tail = GetRangeText(FileSize() - 1, FileSize() - 1);
      // After a last byte "\n" nothing is needed, a lone "\r" is completed by "\n", and anything
      // else gets both.
      if (tail != "\n") prefix = tail == "\r" ? "\n" : "\r\n";
    }
    const int64_t oldSize = FileSize();
    Append(prefix + text);
    // The added line end falls to the record before if that one reached the end of the file;
    // otherwise it becomes part of the gap.
    if (!m_table.empty() && m_table.back().Last == oldSize - 1)
      m_table.back().Last += static_cast<int64_t>(prefix.size());
    m_table.push_back({static_cast<int32_t>(n), oldSize + static_cast<int64_t>(prefix.size()), FileSize() - 1});
    return;
  }
  TAafIndex& r = m_table[static_cast<size_t>(n)];
  ReplaceRange(text, r.First, r.Last);
  // Worked out from the old range, before r.Last is changed. If 120 bytes replace 100, diff is 20
  // and all later records move by 20; without that their ranges would point into the wrong text.
  const int64_t diff = len - (r.Last - r.First + 1);
  r.Last = r.First + len - 1;
  for (size_t j = static_cast<size_t>(n) + 1; j < m_table.size(); ++j) {
    m_table[j].First += diff;
    m_table[j].Last += diff;
  }
}
