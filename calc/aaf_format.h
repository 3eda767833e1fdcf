#pragma once
// AAF, the line-oriented text format for exchanging birth data between
// astrology programs: records of "#KEY:values" lines, parsed into chains of
// chunks and written back.
//
// Files are in the OEM code page 850; in memory every text is UTF-8. A
// record that is never parsed is copied byte for byte; keys of other
// programs are kept and written back unchanged.

#include "core/section_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Chunk types by key.
enum : uint8_t {
  kAafNone = 0,
  kAafA93 = 1,
  kAafB93 = 2,
  kAafZnam = 3,
  kAafCom = 4,
  kAafSrc = 5,
  kAafSub = 6,
  kAafInfo = 7,
  kAafIndex = 8,
  kAafHpos = 9,
  kAafLpos = 10,
  kAafForeignHpos = 11,
  kAafEnd = 12,
  kAafOther = 13,
};

constexpr int kAafMaxRecords = 16381;       // a 16382nd record raises EAafOverSizeError
constexpr int kAafMaxRecordText = 32367;    // characters of one written record
constexpr int kAafSubLevelUnreadable = 2000;

class TChunk;
class TChunkHead;

// A value text: values separated by ",".
class TValues
{
public:
  TValues() = default;
  virtual ~TValues() = default;
  virtual void Clear();
  virtual void Assign(const TValues& other);

  const std::string& Text() const { return m_text; }
  void SetText(std::string text);
  int ValueCount() const;  // commas + 1 (1 for an empty text)
  // Value n (from 1), trimmed of blanks, tabs, CR and LF; empty when missing.
  std::string GetValue(int n) const;
  void SetValue(int n, std::string_view text);
  std::string GetNamedValue(std::string_view name) const;
  void SetNamedValue(std::string_view name, std::string_view text);

protected:
  mutable int m_count = -1;
  std::string m_text;
};

class TChunk : public TValues
{
public:
  TChunk() = default;
  TChunk(uint8_t type, std::string key);
  ~TChunk() override;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // Empties the chunk and frees the rest of its chain (and, for heads, the
  // sub-records).
  void Clear() override;
  // Deep copy of the chain of other (heads stay heads).
  void Assign(const TValues& other) override;
  virtual bool IsClean() const;
  // Appends the chain's lines to text (two blanks per level before "#").
  // A value text that would take the record past its limit is cut; with
  // overLimit given, nothing is cut and *overLimit tells whether anything
  // would have been. A line of a value that would read as a key line is
  // written behind a backslash (see ParseAafRecord).
  virtual void WriteTo(std::string& text, int level, bool* overLimit = nullptr);

  uint8_t Type() const { return m_type; }
  const std::string& Key() const { return m_key; }
  void SetKey(uint8_t type, std::string key);
  bool Changed() const { return m_changed; }
  void SetChanged(bool c) { m_changed = c; }
  virtual bool IsHead() const { return false; }

  TChunk* Next() const { return m_next.get(); }
  TChunk* Prev() const { return m_prev; }
  // Links chunk after this one (taking over what followed as chunk's tail).
  TChunk* InsertAfter(std::unique_ptr<TChunk> chunk);
  // Cuts the chain after this chunk and gives the rest.
  std::unique_ptr<TChunk> CutAfter();
  // A new chunk of that type with its standard key, at the end of the chain.
  TChunk* AppendChunk(uint8_t type);
  TChunk* Last();
  // Writes the lines of this one chunk.
  void WriteLine(std::string& text, int level, bool* overLimit = nullptr);

protected:
  friend class TChunkHead;
  static std::unique_ptr<TChunk> CopyChain(const TChunk* from);
  bool ChainClean() const;

  std::unique_ptr<TChunk> m_next;
  TChunk* m_prev = nullptr;
  uint8_t m_type = kAafNone;
  std::string m_key;
  bool m_changed = false;
};

// One flag set of GetAafB93Value.
struct TAafValue {
  double Value = 0;
  bool Unknown = false;     // "*"
  bool Unreadable = false;  // a value that does not parse
  bool Absent = false;      // no such chunk
  // Of a day number: half its last decimal as the text gives it.
  double Rounding = 0.5;
  bool Ok() const { return !Unknown && !Unreadable && !Absent; }
};

// The head of a record or sub-record, with the record tree and the
// record's kind.
class TChunkHead : public TChunk
{
public:
  TChunkHead();
  ~TChunkHead() override;
  bool IsHead() const override { return true; }
  void Clear() override;
  void Assign(const TValues& other) override;
  bool IsClean() const override;
  void WriteTo(std::string& text, int level, bool* overLimit = nullptr) override;

  // Level of a sub-record key SUB<n>_<suffix> (0 for the record head).
  int Level() const;

  int GetHorKind();
  TChunkHead* EffectiveHead();
  TChunkHead* Parent() const { return m_parent; }
  TChunkHead* FirstChild() const { return m_firstChild.get(); }
  TChunkHead* NextSibling() const { return m_nextSibling.get(); }

  std::string GetAafName();
  std::string GetAafVorname();
  std::string GetAafPlace();
  std::string GetAafCountry();
  // A surname beginning with "#" is written behind a blank, so that the
  // record does not read as a deleted one.
  void SetAafName(std::string_view v);
  void SetAafVorname(std::string_view v);
  std::string GetSource();
  void SetSource(std::string_view v);
  std::string GetIndexCode(int i);
  void SetIndexCode(int i, std::string_view code);
  bool HasComment();
  std::string GetCommentLine();
  std::string GetComment();
  void SetComment(std::string_view text);
  std::string GetZoneText();
  // House-system code 1..24 (1 when nothing matches): from the effective
  // head's chain, where the derived kinds write it, else from the record
  // head's own.
  int GetHouseSystem();
  double GetHouseValue();
  std::string GetChunkNamedValue(uint8_t type, std::string_view name);
  void SetChunkNamedValue(uint8_t type, std::string_view name, std::string_view text);
  TChunk* FindChunk(uint8_t type);

  // Builds the tree and finds the kind; runs once, on first use of an accessor.
  void Analyse();
  bool Analysed() const { return m_kind >= 0; }

  // Copying of the record tree.
  void AdoptCopiedChildren(const TChunkHead& src);
  void LinkAsChild(TChunkHead* parent, TChunkHead* prevSibling);
  void TakeNextSibling(std::unique_ptr<TChunkHead> s);

  // The record checks.
  bool IsDeletedRecord() const;
  bool PassesStructureCheck() const;
  bool IsFaultyRecord() const { return !IsClean() || !PassesStructureCheck(); }
  // Clears the record to a single A93 chunk with that value text.
  void MakePlaceholder(std::string_view valueText);

private:
  friend class TChunk;
  void BuildTree();
  int Classify() const;
  std::string HeadValue(int n);
  TChunk* FindOrAppend(uint8_t type);

  TChunk* m_com = nullptr;
  TChunk* m_src = nullptr;
  TChunk* m_ix = nullptr;
  int m_kind = -1;
  TChunkHead* m_effective = nullptr;
  TChunkHead* m_parent = nullptr;
  std::unique_ptr<TChunkHead> m_firstChild;
  TChunkHead* m_prevSibling = nullptr;
  std::unique_ptr<TChunkHead> m_nextSibling;
};

inline constexpr const char* kAafDeletedPlaceholder = "#GELÖSCHTER DATENSATZ,,,1.1.1990,*,*,*";
inline constexpr const char* kAafFaultyPlaceholder = "FEHLERHAFTER DATENSATZ,,,1.1.1990,*,*,*";

// Fields of GetAafB93Value: 1 time (A93 value 5 of the effective head);
// 2 Julian day, 3 latitude, 4 longitude, 5 zone, 6 daylight-saving letter
// (the B93 after the effective head); 7 date, 8 time of the chunk itself;
// 9..13 as 2..6 for the B93 after the chunk itself.
TAafValue GetAafB93Value(TChunkHead* head, int field);

std::string GetAafChunkKey(uint8_t type);
uint8_t GetAafChunkType(std::string_view key);
std::string AafValueOrEmpty(std::string_view value);
int ClassOfAafWord(std::string_view word);
std::string GetAafKindAbbrev(int kind);
std::string GetAafPointAbbrev(int code);
std::string GetAafHouseAbbrev(int code);
int AafHouseFromAbbrev(std::string_view abbrev);
// Name of a named value as it is compared and written: a-z upper-cased, no blanks.
std::string AafNormalizeName(std::string_view name);

// Parses the lines of a record (UTF-8) into a chunk chain. A continuation
// line that begins with a backslash and would read as a key line without its
// backslashes loses one of them: the writer put it there (TChunk::WriteTo),
// so that a value line such as "#A93:x" in a comment never starts a chunk or
// a record of its own.
std::unique_ptr<TChunkHead> ParseAafRecord(const std::vector<std::string>& lines);
// The text of a record as written: lines, trimmed end, CR LF CR LF (UTF-8).
std::string AafRecordText(TChunkHead& head);
// True when the record is written whole: no value text passes the limit of
// a record's text.
bool AafRecordFits(TChunkHead& head);
// Value 1 of a data line as written: a text beginning with "#" gets a blank
// in front (the value reads back without it), so that the record is not
// taken for a deleted one.
std::string AafFirstValueText(std::string_view value);

struct TAafIndex {
  int32_t Number = 0;
  int64_t First = 0;
  int64_t Last = -1;  // last byte of the record, its line breaks included
};

// flag 1: start (with the text), 2: percentage, 0: end.
using TAafProgress = std::function<void(int flag, const std::string& text, int percent)>;

class TAafFile : public TSectionFile
{
public:
  // Reads the record table when the file is not empty. Raises
  // EAafOverSizeError for more than 16381 records. Opening never changes
  // the file.
  TAafFile(std::string fileName, TAafProgress progress = nullptr);
  bool IsEmpty() const override;

  int RecordCount() const { return static_cast<int>(m_table.size()); }
  const std::vector<TAafIndex>& Records() const { return m_table; }
  // A new parsed record; nullptr outside the table.
  std::unique_ptr<TChunkHead> ReadRecord(int n);
  // The record's bytes as they stand in the file, however long.
  std::string GetRecordText(int n);
  // The bytes that belong to no record: those before the first record (the
  // whole file when it holds none), and those after record n up to the next
  // record or the end of the file (an end key and what follows it).
  std::string GetLeadText();
  std::string GetGapText(int n);
  // Replaces record n, or appends it when n equals the record count.
  void WriteRecord(int n, TChunkHead& head);

  // Each line of the file is read in its own code page: a line in UTF-8 in
  // UTF-8, every other line in the single-byte code page that the file's
  // other such lines show, the OEM code page of the format or Windows-1252,
  // in which programs for Windows often write (TCodePageGuess).
  //
  // The file is written in UTF-8 when it begins with the UTF-8 byte-order
  // mark or holds at least as many lines in UTF-8 as in a single-byte code
  // page; otherwise in that code page, OEM for a new file or one of ASCII
  // alone. In a file of UTF-8 every line that is valid UTF-8 is read as
  // such; in a file of a single-byte code page only a line that reads as
  // UTF-8 text.
  bool IsUtf8() const { return m_utf8; }
  // The code page of the lines not read in UTF-8.
  bool IsWin1252() const { return m_win1252; }
  // The records (numbers from 0) that hold a line read in another code page
  // than the one the file is written in.
  const std::vector<int>& RecordsInOtherCodePage() const { return m_otherCodePage; }
  // Program text as the file stores it, and back (line by line). A file
  // that holds lines in UTF-8 among its single-byte ones takes a text its
  // code page cannot hold in UTF-8 as well.
  std::string ToFileText(std::string_view text) const;
  std::string FromFileText(std::string_view bytes) const;

private:
  void BuildIndex();
  // Whether a line is read in UTF-8.
  bool ReadsAsUtf8(std::string_view line) const;
  bool m_utf8 = false;
  bool m_win1252 = false;
  std::vector<int> m_otherCodePage;
  TAafProgress m_progress;
  std::vector<TAafIndex> m_table;
};
