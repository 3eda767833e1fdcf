#pragma once
// The compiled text file and the event index file: binary files of linked
// records. Every record begins with the same six bytes (its type letter, a
// zero byte, its own length and the length of the record that follows it),
// so a reader always knows how many bytes its next read must take.
//
// The text compiler writes these files through TTextRecordWriter, the text
// evaluator reads them through TTextRecordReader. Both files are outside
// input: a reader checks every length against the file and its own field,
// knows the record types, follows block chains without cycles and checks the
// compiled lists they carry; a file that fails is damaged and must be
// compiled anew.
//
// Integers are little-endian, int16 unsigned, int32 signed. Names and texts
// of the source are stored in the OEM code page; this interface takes and
// gives program text (UTF-8).

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QFile;

// Record types.
enum : uint8_t {
  rtFiller = 'D',
  rtEventFactors = 'E',
  rtFormula = 'F',
  rtHeader = 'I',
  rtEnd = 'L',
  rtMainFactors = 'P',
  rtMapping = 'R',
  rtDirective = 'S',
  rtText = 'T',
  rtIndexHead = 't',
  rtIndexFormula = 'f',
  rtIndexCall = 's',
};

inline constexpr int kRecordHeadLength = 6;
inline constexpr int kHeaderRecordLength = 56;
inline constexpr int kFactorBlockLength = 136;
inline constexpr int kMappingBlockLength = 172;
inline constexpr int kTextRecordLength = 24;
inline constexpr int kEndRecordLength = 8;
inline constexpr int kFillerRecordLength = 6;
inline constexpr int kFormulaRecordHead = 16;
inline constexpr int kDirectiveRecordHead = 13;
inline constexpr int kIndexFormulaHead = 20;
inline constexpr int kIndexCallLength = 20;
inline constexpr int kCodesPerBlock = 38;
// The main factor table's first block follows the header.
inline constexpr int32_t kFirstMainBlockOffset = 56;
// Where the search for event blocks begins: behind that first block.
inline constexpr int32_t kFirstSourceRecordOffset = 192;
// Payload length of an event-block start directive.
inline constexpr int kEventStartPayload = 19;

// --- fields of a record (bytes as stored) ---------------------------------
uint16_t RecordWord(std::string_view record, size_t at);
int32_t RecordLong(std::string_view record, size_t at);
void PutRecordWord(std::string& record, size_t at, uint16_t value);
void PutRecordLong(std::string& record, size_t at, int32_t value);
inline uint8_t RecordType(std::string_view record) { return record.empty() ? 0 : static_cast<uint8_t>(record[0]); }
inline uint16_t RecordLength(std::string_view record) { return RecordWord(record, 2); }
inline uint16_t NextRecordLength(std::string_view record) { return RecordWord(record, 4); }
// A zero-filled record of the type and length.
std::string MakeRecord(uint8_t type, size_t length);
// The types of the compiled file, or of the index file.
bool IsCompiledRecordType(uint8_t type);
bool IsIndexRecordType(uint8_t type);

// --- header ------------------------------------------------------------------
struct TCompiledHeader {
  std::string SourceName;  // without folder, upper case, at most 12 characters
  std::string IndexName;   // at most 12 characters
  uint32_t SourceDate = 0;  // file-system date-and-time stamp of the source
  uint32_t SourceSize = 0;
  uint32_t FileDate = 0;    // of this file when it was finished
  uint32_t FileSize = 0;
  bool HasEventBlocks = false;
  bool HasEventCalls = false;  // call directives inside event blocks
  bool HasCalls = false;       // call or chain directives
  bool NoRecompile = false;
  bool Complete = false;
};
std::string MakeHeaderRecord(const TCompiledHeader& header);
// The constants that make a file a compiled text file: type "I", length 56
// and the length 136 of the first main factor block.
bool IsCompiledHeader(std::string_view first56);
bool ParseHeaderRecord(std::string_view record, TCompiledHeader& header);

// --- factor and mapping blocks -----------------------------------------------
using TFactorCode = std::array<uint8_t, 3>;
struct TFactorBlock {
  uint8_t Type = rtMainFactors;  // "P", "E" or "R"
  // The first block of a chain counts the whole chain, every later one its
  // own entries.
  uint16_t Count = 0;
  int32_t Previous = 0;
  int32_t Own = 0;
  int32_t Next = 0;
  std::vector<TFactorCode> Codes;  // "P" and "E": at most 38
  std::vector<int32_t> Numbers;    // "R": at most 38
  // Entries that stand in this block: all of a later block's count, at most
  // 38 of a first block's.
  int Held() const;
};
std::string MakeFactorBlock(const TFactorBlock& block);
// False for a record of another type or length; the codes or numbers read
// are the ones the block holds (Held()).
bool ParseFactorBlock(std::string_view record, TFactorBlock& block);

// The entries of a chain from its first block, which the caller has read:
// codes of "P"/"E" chains, numbers of "R" chains. Later blocks are read from
// the file, which is opened only when the first block does not hold them
// all. False for a first block that is none (a previous-block offset), and
// for a damaged chain: a block of another type or at another offset than it
// says, a cycle, or fewer entries than the first block announces.
bool ReadFactorChain(const std::string& fileName, std::string_view firstBlock, std::vector<TFactorCode>* codes,
                     std::vector<int32_t>* numbers);

// --- text, formula, directive and end records -------------------------------
struct TTextRecord {
  uint8_t Kind = 'T';  // "T" text, "*" star text, "#" formula line, "W" event text
  int32_t FirstLine = 0;
  uint16_t LineCount = 0;
  int32_t Start = 0;   // source offset of the first character
  int32_t End = 0;     // source offset of the last byte of the last line
};
std::string MakeTextRecord(const TTextRecord& text);
bool ParseTextRecord(std::string_view record, TTextRecord& text);

// A compiled list whose reference numbers are factor numbers.
std::string MakeFormulaRecord(std::string_view list);
// The list of a formula record; false when the record is no formula record
// or its length field does not match.
bool FormulaRecordList(std::string_view record, std::string& list);

struct TDirectiveRecord {
  uint8_t Letter = 0;  // or the codes 1, 2, 3
  int32_t Line = 0;
  std::string Payload;  // at most 255 bytes, stored as they are
};
std::string MakeDirectiveRecord(const TDirectiveRecord& directive);
bool ParseDirectiveRecord(std::string_view record, TDirectiveRecord& directive);

// The payload of an event-block start ("E", 19 bytes); its four fields stay
// 0 until the event index file is built.
struct TEventBlockStart {
  int32_t FirstFormula = 0;
  int32_t LastFormula = 0;
  int32_t IndexOffset = 0;   // of the block's first entry in the index file
  int32_t AfterEnd = 0;      // offset of the record after the block's end record
};
std::string MakeEventStartPayload(const TEventBlockStart& start);
bool IsEventStartRecord(std::string_view record);
bool IsEventEndRecord(std::string_view record);
bool ParseEventStart(std::string_view record, TEventBlockStart& start);

// The end record, with the length of the record before it.
std::string MakeEndRecord(uint16_t previousLength);
std::string MakeFillerRecord();

// --- event index file --------------------------------------------------------
std::string MakeIndexHeadRecord();
struct TIndexFormula {
  int32_t CallOffset = 0;  // the call record in the main file; 0 for the main source
  int32_t TextOffset = 0;  // the record after the formula record, in its own file
  std::string List;
};
std::string MakeIndexFormulaRecord(const TIndexFormula& entry);
bool ParseIndexFormulaRecord(std::string_view record, TIndexFormula& entry);
struct TIndexCall {
  int32_t After = 0;         // index offset of the first record after the call's entries
  int32_t FirstFormula = 0;
  int32_t LastFormula = 0;   // FirstFormula - 1 when it has none
};
std::string MakeIndexCallRecord(const TIndexCall& entry);
bool ParseIndexCallRecord(std::string_view record, TIndexCall& entry);

// --- writer ------------------------------------------------------------------
// Writes a record file with the delay of one record: a record is written
// when its successor is handed over, so that its length-of-next field can be
// filled in. File errors raise EInOutError.
class TTextRecordWriter {
 public:
  TTextRecordWriter();
  ~TTextRecordWriter();
  TTextRecordWriter(const TTextRecordWriter&) = delete;
  TTextRecordWriter& operator=(const TTextRecordWriter&) = delete;

  // A new, empty file.
  void Create(const std::string& path);
  // A finished file, to rewrite records in place or insert before its end.
  void Open(const std::string& path);
  bool IsOpen() const;
  // Hands over the next record; returns the offset at which it stands.
  int32_t Put(std::string record);
  // Rewrites a record handed over before, of the same length, keeping its
  // length-of-next field. A record still waiting to be written is first
  // followed by a "D" filler, which writes it.
  void Rewrite(int32_t offset, std::string record);
  // Inserts a record directly before the end record ("L"), which moves
  // behind it; the record before it learns its length. Returns its offset.
  int32_t InsertBeforeEnd(std::string record);
  // The bytes the file holds at an offset, the waiting record included.
  std::string Read(int32_t offset, int length);
  // Writes the waiting record with length-of-next 0.
  void Flush();
  void Close();
  // The length of the record handed over last, while it waits.
  int PendingLength() const { return PendingOffset_ >= 0 ? static_cast<int>(Pending_.size()) : 0; }
  // Where the next record handed over will stand.
  int32_t Position() const { return End_; }

 private:
  void WriteAt(int64_t offset, std::string_view bytes);
  std::unique_ptr<QFile> File_;
  std::string Pending_;
  int32_t PendingOffset_ = -1;
  int32_t End_ = 0;
};

// Finishes a compiled file: its size and date stamp, the flags (only when it
// was compiled in this run) and the completion byte go into the header; the
// file's date stamp is then set back to the stored one, so that stored date
// and size equal the file's own. Raises EInOutError.
void FinishCompiledHeader(const std::string& path, const TCompiledHeader& flags, bool compiledNow);
// Sets a file's modification time from a date-and-time stamp (FileDateOf).
bool SetFileDateStamp(const std::string& path, uint32_t stamp);

// --- reader ------------------------------------------------------------------
// Reads a record file record by record, following the length-of-next
// fields. Every record must lie inside the file, be at least six bytes long,
// carry the length it was read with and a type of its file.
class TTextRecordReader {
 public:
  TTextRecordReader();
  ~TTextRecordReader();
  TTextRecordReader(const TTextRecordReader&) = delete;
  TTextRecordReader& operator=(const TTextRecordReader&) = delete;

  // indexFile: the record types of the event index file instead.
  bool Open(const std::string& path, bool indexFile = false);
  void Close();
  int64_t Size() const { return Size_; }
  // Reads the record at an offset; a length of 0 takes the record's own
  // length field. False when it is damaged.
  bool ReadAt(int64_t offset, int length, std::string& record);
  // The walk: the first record (56 bytes of a compiled file, 6 of an index
  // file) and then the record each length-of-next announces. False after
  // the record whose field is 0, or at a damaged record (Damaged()).
  bool Next(std::string& record);
  int64_t Offset() const { return Offset_; }
  bool Damaged() const { return Damaged_; }

 private:
  std::unique_ptr<QFile> File_;
  bool Index_ = false;
  int64_t Size_ = 0;
  int64_t Offset_ = -1;
  int64_t NextOffset_ = 0;
  int NextLength_ = 0;
  bool Damaged_ = false;
  bool Ended_ = false;
};

// The whole file checked as a reader relies on it: the header constants,
// the record chain up to the end record that closes the file, the lengths of
// each record type, valid compiled lists, block chains that start at a first
// block, stay within their type, name their own offsets, hold what their
// first block counts and never loop, event blocks that open and close in
// turn, and offsets that name records. why (when given) says what failed.
bool CheckCompiledTextFile(const std::string& path, std::string* why = nullptr);
bool CheckEventIndexFile(const std::string& path, std::string* why = nullptr);
