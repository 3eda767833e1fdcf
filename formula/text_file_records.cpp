/*
 * Turns the records of compiled text files and their event index files into byte strings and back,
 * and writes, reads and checks whole files of them. Records lie end to end, and a record's head
 * holds its type, its own length and the length of its successor, so a file is walked as a chain
 * that ends at a next length of 0. The Make functions leave the next length at 0, the header
 * apart; the writer fills it in by holding back the newest record until the following one is
 * known. The reader follows those lengths from a fixed first length and stops at the first record
 * that does not fit. FinishCompiledHeader comes last, once the writer is closed, because it stores
 * the file's final size and date in the header.
 */
#include "formula/text_file_records.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

#include "core/codepage.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "formula/compiled_list.h"

// ------------------------------------------------------------------ fields

uint16_t RecordWord(std::string_view record, size_t at)
{
  // A field that reaches past the end reads as 0, so the predicates can test short or empty
  // records without checking the size first.
  if (at + 2 > record.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(record[at]) | (static_cast<uint8_t>(record[at + 1]) << 8));
}

int32_t RecordLong(std::string_view record, size_t at)
{
  if (at + 4 > record.size()) return 0;
  uint32_t v = 0;
  // Low byte first whatever the machine's byte order; the unsigned sum is cast at the end, so four
  // bytes of 0xFF give -1.
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(record[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

// Grows the record with zeros when the field lies past its end; InsertBeforeEnd relies on this to
// build a bare two-byte field from an empty string. 312 (0x0138) is stored as 0x38, 0x01.
void PutRecordWord(std::string& record, size_t at, uint16_t value)
{
  if (record.size() < at + 2) record.resize(at + 2, '\0');
  record[at] = static_cast<char>(value & 0xFF);
  record[at + 1] = static_cast<char>(value >> 8);
}

void PutRecordLong(std::string& record, size_t at, int32_t value)
{
  if (record.size() < at + 4) record.resize(at + 4, '\0');
  const auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) record[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The length goes into a 16-bit field, so it has to fit one. Byte 1 stays 0, which HasHead and
// ReadAt demand, and the next length at 4 stays 0 until the writer knows it.
std::string MakeRecord(uint8_t type, size_t length)
{
  std::string r(length, '\0');
  r[0] = static_cast<char>(type);
  PutRecordWord(r, 2, static_cast<uint16_t>(length));
  return r;
}

// ReadAt refuses a record whose type is not listed here and Next then marks the file as damaged,
// so a new record type has to be added here as well as in CheckCompiledRecord.
bool IsCompiledRecordType(uint8_t type)
{
  switch (type) {
    case rtFiller:
    case rtEventFactors:
    case rtFormula:
    case rtHeader:
    case rtEnd:
    case rtMainFactors:
    case rtMapping:
    case rtDirective:
    case rtText: return true;
    default: return false;
  }
}

bool IsIndexRecordType(uint8_t type) { return type == rtIndexHead || type == rtIndexFormula || type == rtIndexCall; }

namespace {

// A short string of at most max characters, stored in the OEM code page.
void PutShortString(std::string& record, size_t at, const std::string& utf8, size_t max)
{
  // Converted before it is cut, so that the limit counts characters: an umlaut takes two bytes in
  // UTF-8 but one in the OEM code page, and a cut can't split it. The record must already be long
  // enough, since nothing here grows it.
  std::string oem = Utf8ToOem850(utf8);
  if (oem.size() > max) oem.resize(max);
  record[at] = static_cast<char>(oem.size());
  std::copy(oem.begin(), oem.end(), record.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

std::string ShortStringAt(std::string_view record, size_t at, size_t max)
{
  if (at >= record.size()) return {};
  // A length byte above max is cut to max, so a damaged name cannot run into the field behind it.
  const size_t n = std::min<size_t>(static_cast<uint8_t>(record[at]), max);
  if (at + 1 + n > record.size()) return {};
  return Oem850ToUtf8(record.substr(at + 1, n));
}

// Checks the length twice, against the bytes at hand and against the record's own length field;
// the size comes first, which makes the access to byte 1 valid.
bool HasHead(std::string_view record, uint8_t type, size_t length)
{
  return record.size() == length && RecordType(record) == type && record[1] == '\0' && RecordLength(record) == length;
}

}  // namespace

// ------------------------------------------------------------------ header

std::string MakeHeaderRecord(const TCompiledHeader& h)
{
  std::string r = MakeRecord(rtHeader, kHeaderRecordLength);
  // The first main factor block directly follows the header, so its length is known in advance;
  // IsCompiledHeader uses this value as part of the file's signature.
  PutRecordWord(r, 4, kFactorBlockLength);
  PutShortString(r, 6, h.SourceName, 12);
  // A name of 12 characters and its length byte take 13 bytes: the first name fills 6 to 18, the
  // second 19 to 31, and the four numbers start at 32.
  PutShortString(r, 19, h.IndexName, 12);
  PutRecordLong(r, 32, static_cast<int32_t>(h.SourceDate));
  PutRecordLong(r, 36, static_cast<int32_t>(h.SourceSize));
  PutRecordLong(r, 40, static_cast<int32_t>(h.FileDate));
  PutRecordLong(r, 44, static_cast<int32_t>(h.FileSize));
  r[48] = h.HasEventBlocks ? 1 : 0;
  r[49] = h.HasEventCalls ? 1 : 0;
  r[50] = h.HasCalls ? 1 : 0;
  r[51] = h.NoRecompile ? 1 : 0;
  r[52] = h.Complete ? 1 : 0;
  return r;
}

// Accepts more bytes than the header needs, so the beginning of a file can be tested as it was
// read; ParseHeaderRecord insists on the exact length.
bool IsCompiledHeader(std::string_view first56)
{
  return first56.size() >= static_cast<size_t>(kHeaderRecordLength) && RecordType(first56) == rtHeader &&
         RecordLength(first56) == kHeaderRecordLength && NextRecordLength(first56) == kFactorBlockLength;
}

bool ParseHeaderRecord(std::string_view r, TCompiledHeader& h)
{
  if (!IsCompiledHeader(r) || r.size() != static_cast<size_t>(kHeaderRecordLength)) return false;
  h.SourceName = ShortStringAt(r, 6, 12);
  h.IndexName = ShortStringAt(r, 19, 12);
  // Stored through a signed field and cast back, so a stamp with its top bit set (years from 2044
  // on) comes back unchanged.
  h.SourceDate = static_cast<uint32_t>(RecordLong(r, 32));
  h.SourceSize = static_cast<uint32_t>(RecordLong(r, 36));
  h.FileDate = static_cast<uint32_t>(RecordLong(r, 40));
  h.FileSize = static_cast<uint32_t>(RecordLong(r, 44));
  h.HasEventBlocks = r[48] != 0;
  h.HasEventCalls = r[49] != 0;
  h.HasCalls = r[50] != 0;
  h.NoRecompile = r[51] != 0;
  // Only the value 1 counts as complete, while the other flags accept any nonzero byte.
  // FinishCompiledHeader sets this byte.
  h.Complete = r[52] == 1;
  return true;
}

// ------------------------------------------------------------ factor blocks

int TFactorBlock::Held() const
{
  // Count has two meanings. In the first block of a chain (Previous is 0) it is the total of the
  // whole chain, in a later block the number held there. For kCodesPerBlock + 5 entries the first
  // block says kCodesPerBlock + 5 but holds kCodesPerBlock, and the second says 5.
  if (Previous == 0) return std::min<int>(Count, kCodesPerBlock);
  return Count;
}

// Count is written as the caller gives it, not taken from the vectors, because a first block
// announces more than it holds. Entries beyond kCodesPerBlock are dropped and unused slots stay
// zero. Entry 2 starts at byte 26 as a three-byte code and at byte 28 as a four-byte number.
std::string MakeFactorBlock(const TFactorBlock& b)
{
  const bool mapping = b.Type == rtMapping;
  std::string r = MakeRecord(b.Type, mapping ? kMappingBlockLength : kFactorBlockLength);
  PutRecordWord(r, 6, b.Count);
  PutRecordLong(r, 8, b.Previous);
  PutRecordLong(r, 12, b.Own);
  PutRecordLong(r, 16, b.Next);
  if (mapping) {
    for (size_t i = 0; i < b.Numbers.size() && i < static_cast<size_t>(kCodesPerBlock); ++i)
      PutRecordLong(r, 20 + 4 * i, b.Numbers[i]);
  } else {
    for (size_t i = 0; i < b.Codes.size() && i < static_cast<size_t>(kCodesPerBlock); ++i)
      for (size_t k = 0; k < 3; ++k) r[20 + 3 * i + k] = static_cast<char>(b.Codes[i][k]);
  }
  return r;
}

bool ParseFactorBlock(std::string_view r, TFactorBlock& b)
{
  const uint8_t type = RecordType(r);
  const bool mapping = type == rtMapping;
  if (type != rtMainFactors && type != rtEventFactors && !mapping) return false;
  if (!HasHead(r, type, mapping ? kMappingBlockLength : kFactorBlockLength)) return false;
  b.Type = type;
  b.Count = RecordWord(r, 6);
  b.Previous = RecordLong(r, 8);
  b.Own = RecordLong(r, 12);
  b.Next = RecordLong(r, 16);
  b.Codes.clear();
  b.Numbers.clear();
  const int held = b.Held();
  // Catches a later block whose Count exceeds its room, before the loop would read past the slots;
  // a first block is already limited by Held.
  if (held > kCodesPerBlock) return false;
  for (int i = 0; i < held; ++i) {
    if (mapping) {
      b.Numbers.push_back(RecordLong(r, 20 + 4 * static_cast<size_t>(i)));
    } else {
      TFactorCode c{};
      for (size_t k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>(r[20 + 3 * static_cast<size_t>(i) + k]);
      b.Codes.push_back(c);
    }
  }
  return true;
}

// Collects the entries of a whole chain from its first block, which the caller has already read. A
// broken chain gives false and leaves the outputs untouched; a file that can't be opened throws.
// The vector that does not match the block type comes back empty.
bool ReadFactorChain(const std::string& fileName, std::string_view firstBlock, std::vector<TFactorCode>* codes,
                     std::vector<int32_t>* numbers)
{
  TFactorBlock block;
  if (!ParseFactorBlock(firstBlock, block) || block.Previous != 0) return false;
  const uint8_t type = block.Type;
  const size_t total = block.Count;
  std::vector<TFactorCode> c;
  std::vector<int32_t> n;
  const auto take = [&](const TFactorBlock& b) {
    c.insert(c.end(), b.Codes.begin(), b.Codes.end());
    n.insert(n.end(), b.Numbers.begin(), b.Numbers.end());
  };
  take(block);
  const auto held = [&]() { return type == rtMapping ? n.size() : c.size(); };
  TTextRecordReader reader;
  bool opened = false;
  std::set<int32_t> visited{block.Own};
  while (held() < total) {
    // The file is opened only when the first block does not hold everything, so a short table
    // needs no file access.
    if (!opened) {
      if (!reader.Open(fileName)) throw EInOutError("Datei " + fileName + " kann nicht geöffnet werden", 2);
      opened = true;
    }
    const int32_t previous = block.Own;
    const int32_t next = block.Next;
    // A next offset of 0 or below means the chain ends too early, and one already visited means it
    // runs in a circle, which could otherwise go on without end.
    if (next <= 0 || !visited.insert(next).second) return false;
    std::string record;
    if (!reader.ReadAt(next, type == rtMapping ? kMappingBlockLength : kFactorBlockLength, record)) return false;
    // The link is checked from both sides: the block must know its own offset and name the block
    // just left as its predecessor. An empty block is refused because it would bring the total no
    // nearer.
    if (!ParseFactorBlock(record, block) || block.Type != type || block.Own != next || block.Previous != previous ||
        block.Count == 0)
      return false;
    take(block);
  }
  // A chain never holds more than its first block announces.
  if (held() != total) return false;
  if (codes) *codes = std::move(c);
  if (numbers) *numbers = std::move(n);
  return true;
}

// --------------------------------------------------- text, formula, directive

std::string MakeTextRecord(const TTextRecord& t)
{
  std::string r = MakeRecord(rtText, kTextRecordLength);
  r[6] = static_cast<char>(t.Kind);
  PutRecordLong(r, 8, t.FirstLine);
  PutRecordWord(r, 12, t.LineCount);
  PutRecordLong(r, 16, t.Start);
  PutRecordLong(r, 20, t.End);
  return r;
}

bool ParseTextRecord(std::string_view r, TTextRecord& t)
{
  if (!HasHead(r, rtText, kTextRecordLength)) return false;
  t.Kind = static_cast<uint8_t>(r[6]);
  t.FirstLine = RecordLong(r, 8);
  t.LineCount = RecordWord(r, 12);
  t.Start = RecordLong(r, 16);
  t.End = RecordLong(r, 20);
  return true;
}

std::string MakeFormulaRecord(std::string_view list)
{
  std::string r = MakeRecord(rtFormula, kFormulaRecordHead + list.size());
  // The list length repeats what the record length implies, and FormulaRecordList accepts the
  // record only when both agree.
  PutRecordWord(r, 12, static_cast<uint16_t>(list.size()));
  std::copy(list.begin(), list.end(), r.begin() + kFormulaRecordHead);
  return r;
}

bool FormulaRecordList(std::string_view r, std::string& list)
{
  if (r.size() < static_cast<size_t>(kFormulaRecordHead) || RecordType(r) != rtFormula) return false;
  const size_t n = RecordWord(r, 12);
  if (RecordLength(r) != r.size() || kFormulaRecordHead + n != r.size()) return false;
  list.assign(r.substr(kFormulaRecordHead, n));
  return true;
}

std::string MakeDirectiveRecord(const TDirectiveRecord& d)
{
  // The payload length is a single byte, so anything beyond 255 bytes is cut off.
  const size_t m = std::min<size_t>(d.Payload.size(), 255);
  std::string r = MakeRecord(rtDirective, kDirectiveRecordHead + m);
  r[6] = static_cast<char>(d.Letter);
  PutRecordLong(r, 8, d.Line);
  r[12] = static_cast<char>(m);
  std::copy(d.Payload.begin(), d.Payload.begin() + static_cast<std::ptrdiff_t>(m), r.begin() + kDirectiveRecordHead);
  return r;
}

bool ParseDirectiveRecord(std::string_view r, TDirectiveRecord& d)
{
  if (r.size() < static_cast<size_t>(kDirectiveRecordHead) || RecordType(r) != rtDirective) return false;
  const size_t m = static_cast<uint8_t>(r[12]);
  if (RecordLength(r) != r.size() || kDirectiveRecordHead + m != r.size()) return false;
  d.Letter = static_cast<uint8_t>(r[6]);
  d.Line = RecordLong(r, 8);
  d.Payload.assign(r.substr(kDirectiveRecordHead, m));
  return true;
}

std::string MakeEventStartPayload(const TEventBlockStart& s)
{
  std::string p(kEventStartPayload, '\0');
  p[0] = 1;
  // The odd payload offsets come from the 13 bytes before the payload: offset 3 becomes 16 in the
  // finished record, and the four numbers lie at 16, 20, 24 and 28, where ParseEventStart reads
  // them.
  PutRecordLong(p, 3, s.FirstFormula);
  PutRecordLong(p, 7, s.LastFormula);
  PutRecordLong(p, 11, s.IndexOffset);
  PutRecordLong(p, 15, s.AfterEnd);
  return p;
}

// Start and end of an event block are both directives with the letter E; the first payload byte
// tells them apart, 1 for the start and 0 for the end.
bool IsEventStartRecord(std::string_view r)
{
  return r.size() == kDirectiveRecordHead + kEventStartPayload && RecordType(r) == rtDirective && r[6] == 'E' &&
         static_cast<uint8_t>(r[12]) == kEventStartPayload && r[13] == 1;
}

bool IsEventEndRecord(std::string_view r)
{
  return r.size() == kDirectiveRecordHead + 1 && RecordType(r) == rtDirective && r[6] == 'E' && r[12] == 1 &&
         r[13] == 0;
}

bool ParseEventStart(std::string_view r, TEventBlockStart& s)
{
  if (!IsEventStartRecord(r) || RecordLength(r) != r.size()) return false;
  s.FirstFormula = RecordLong(r, 16);
  s.LastFormula = RecordLong(r, 20);
  s.IndexOffset = RecordLong(r, 24);
  s.AfterEnd = RecordLong(r, 28);
  return true;
}

// Records can only be followed forwards, so the end record keeps the length of its predecessor;
// InsertBeforeEnd needs it to find the record whose next length must change.
std::string MakeEndRecord(uint16_t previousLength)
{
  std::string r = MakeRecord(rtEnd, kEndRecordLength);
  PutRecordWord(r, 6, previousLength);
  return r;
}

std::string MakeFillerRecord() { return MakeRecord(rtFiller, kFillerRecordLength); }

// -------------------------------------------------------------- index file

std::string MakeIndexHeadRecord() { return MakeRecord(rtIndexHead, kRecordHeadLength); }

std::string MakeIndexFormulaRecord(const TIndexFormula& e)
{
  std::string r = MakeRecord(rtIndexFormula, kIndexFormulaHead + e.List.size());
  PutRecordLong(r, 8, e.CallOffset);
  PutRecordLong(r, 12, e.TextOffset);
  PutRecordWord(r, 18, static_cast<uint16_t>(e.List.size()));
  std::copy(e.List.begin(), e.List.end(), r.begin() + kIndexFormulaHead);
  return r;
}

bool ParseIndexFormulaRecord(std::string_view r, TIndexFormula& e)
{
  if (r.size() < static_cast<size_t>(kIndexFormulaHead) || RecordType(r) != rtIndexFormula) return false;
  const size_t n = RecordWord(r, 18);
  if (RecordLength(r) != r.size() || kIndexFormulaHead + n != r.size()) return false;
  e.CallOffset = RecordLong(r, 8);
  e.TextOffset = RecordLong(r, 12);
  e.List.assign(r.substr(kIndexFormulaHead, n));
  return true;
}

// The formula numbers count the index file's formula entries from 0, and LastFormula is included.
// A call that brings no formulas therefore has LastFormula one below FirstFormula.
std::string MakeIndexCallRecord(const TIndexCall& e)
{
  std::string r = MakeRecord(rtIndexCall, kIndexCallLength);
  PutRecordLong(r, 8, e.After);
  PutRecordLong(r, 12, e.FirstFormula);
  PutRecordLong(r, 16, e.LastFormula);
  return r;
}

bool ParseIndexCallRecord(std::string_view r, TIndexCall& e)
{
  if (!HasHead(r, rtIndexCall, kIndexCallLength)) return false;
  e.After = RecordLong(r, 8);
  e.FirstFormula = RecordLong(r, 12);
  e.LastFormula = RecordLong(r, 16);
  return true;
}

// ------------------------------------------------------------------ writer

namespace {

[[noreturn]] void ThrowFile(const QFile& file, const std::string& what)
{
  throw EInOutError(what + " " + file.fileName().toStdString() + ": " + file.errorString().toStdString(),
                    static_cast<int>(file.error()));
}

}  // namespace

TTextRecordWriter::TTextRecordWriter() = default;

// Closing here writes out the record still held back, but any failure is lost, so code that must
// know whether the file is whole calls Close itself.
TTextRecordWriter::~TTextRecordWriter()
{
  try {
    Close();
  } catch (const EInOutError&) {
    // A destructor raises nothing; whoever needed the file closed called Close.
  }
}

// Closes a file still open first, so that its held record is written to it and not to the new one.
// Opened for reading too, since Rewrite and InsertBeforeEnd read back what is there.
void TTextRecordWriter::Create(const std::string& path)
{
  Close();
  File_ = std::make_unique<QFile>(QString::fromStdString(path));
  if (!File_->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
    File_.reset();
    throw EInOutError("Datei " + path + " kann nicht erstellt werden", 0);
  }
  End_ = 0;
}

void TTextRecordWriter::Open(const std::string& path)
{
  Close();
  File_ = std::make_unique<QFile>(QString::fromStdString(path));
  if (!File_->open(QIODevice::ReadWrite)) {
    File_.reset();
    throw EInOutError("Datei " + path + " kann nicht geöffnet werden", 0);
  }
  // New records go behind the existing ones, but Put does not link them to the old last record;
  // InsertBeforeEnd is the way to extend a finished chain.
  End_ = static_cast<int32_t>(File_->size());
}

bool TTextRecordWriter::IsOpen() const { return File_ != nullptr; }

void TTextRecordWriter::WriteAt(int64_t offset, std::string_view bytes)
{
  if (!File_) throw EInOutError("Datei nicht geöffnet", 103);
  if (!File_->seek(offset) || File_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                                  static_cast<qint64>(bytes.size()))
    ThrowFile(*File_, "Schreiben");
}

// Writes the previous record, now that its next length is known, and holds back the new one;
// returns the offset the new one will have. In an empty file, a record of 20 bytes returns 0 and
// writes nothing; one of 30 bytes then writes the first with next length 30, returns 20 and moves
// End_ to 50.
int32_t TTextRecordWriter::Put(std::string record)
{
  if (!File_) throw EInOutError("Datei nicht geöffnet", 103);
  if (PendingOffset_ >= 0) {
    PutRecordWord(Pending_, 4, static_cast<uint16_t>(record.size()));
    WriteAt(PendingOffset_, Pending_);
  }
  PutRecordWord(record, 4, 0);
  Pending_ = std::move(record);
  PendingOffset_ = End_;
  End_ += static_cast<int32_t>(Pending_.size());
  return PendingOffset_;
}

// Replaces a record in place by one of the same length; any other length would shift the records
// behind it and make the stored offsets and the predecessor's next length wrong.
void TTextRecordWriter::Rewrite(int32_t offset, std::string record)
{
  // The held record is not in the file yet, and a later Put would write its old bytes over the
  // replacement. Putting a filler behind it forces it out with a valid next length, at the price
  // of one more record.
  if (offset == PendingOffset_) Put(MakeFillerRecord());
  const std::string old = Read(offset, kRecordHeadLength);
  if (old.size() != static_cast<size_t>(kRecordHeadLength) || RecordLength(old) != record.size())
    throw EInOutError("Satz an Position " + std::to_string(offset) + " hat eine andere Länge", 0);
  PutRecordWord(record, 4, NextRecordLength(old));
  WriteAt(offset, record);
}

// Puts the record where the end record stood, writes a new end record behind it and returns the
// record's offset; earlier records do not move. With the end at 500 and a previous length of 40, a
// record of 30 bytes sets the next length at 464 to 30, lands at 500 and pushes the end to 530.
int32_t TTextRecordWriter::InsertBeforeEnd(std::string record)
{
  // The end record may still be held back and has to be in the file before its neighbours are
  // patched.
  Flush();
  const int32_t endOffset = End_ - kEndRecordLength;
  const std::string end = Read(endOffset, kEndRecordLength);
  if (RecordType(end) != rtEnd || RecordLength(end) != kEndRecordLength)
    throw EInOutError("Dateiende fehlt in " + File_->fileName().toStdString(), 0);
  const int32_t before = endOffset - RecordWord(end, 6);
  std::string length;
  PutRecordWord(length, 0, static_cast<uint16_t>(record.size()));
  WriteAt(before + 4, length);
  PutRecordWord(record, 4, kEndRecordLength);
  WriteAt(endOffset, record);
  const int32_t size = static_cast<int32_t>(record.size());
  WriteAt(endOffset + size, MakeEndRecord(static_cast<uint16_t>(size)));
  End_ = endOffset + size + kEndRecordLength;
  return endOffset;
}

std::string TTextRecordWriter::Read(int32_t offset, int length)
{
  if (!File_) throw EInOutError("Datei nicht geöffnet", 103);
  // The held record exists only in memory, so it is served from there. Either way the result can
  // be shorter than asked for, which is why callers check what they get.
  if (PendingOffset_ >= 0 && offset >= PendingOffset_ && offset < End_) {
    const size_t at = static_cast<size_t>(offset - PendingOffset_);
    return Pending_.substr(at, static_cast<size_t>(length));
  }
  if (!File_->seek(offset)) ThrowFile(*File_, "Lesen");
  const QByteArray bytes = File_->read(length);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TTextRecordWriter::Flush()
{
  if (PendingOffset_ < 0) return;
  // With no successor the next length is 0, which ends the chain for a reader. A record put after
  // this is not linked to the one flushed, so a flush belongs at the end of a chain.
  PutRecordWord(Pending_, 4, 0);
  WriteAt(PendingOffset_, Pending_);
  Pending_.clear();
  PendingOffset_ = -1;
}

void TTextRecordWriter::Close()
{
  if (!File_) return;
  Flush();
  if (!File_->flush()) ThrowFile(*File_, "Schreiben");
  File_->close();
  File_.reset();
}

// Takes the packed DOS date and time: from the top, 7 bits of years since 1980, 4 of month, 5 of
// day, 5 of hour, 6 of minute and 5 of seconds halved. A low half of 0x6C8F is 13:36:30. A stamp
// of 0 has month 0 and gives false.
bool SetFileDateStamp(const std::string& path, uint32_t stamp)
{
  const int year = 1980 + static_cast<int>(stamp >> 25);
  const int month = static_cast<int>((stamp >> 21) & 15);
  const int day = static_cast<int>((stamp >> 16) & 31);
  const int hour = static_cast<int>((stamp >> 11) & 31);
  const int minute = static_cast<int>((stamp >> 5) & 63);
  const int second = static_cast<int>(stamp & 31) * 2;
  const QDateTime when(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
  if (!when.isValid()) return false;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadWrite)) return false;
  return file.setFileTime(when, QFileDevice::FileModificationTime);
}

void FinishCompiledHeader(const std::string& path, const TCompiledHeader& flags, bool compiledNow)
{
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadWrite)) ThrowFile(file, "Öffnen");
  // Taken before anything is written, because the write below changes the modification time.
  const uint32_t stamp = FileDateOf(path);
  const auto size = static_cast<int32_t>(file.size());
  QByteArray head = file.read(kHeaderRecordLength);
  std::string header(head.constData(), static_cast<size_t>(head.size()));
  if (!IsCompiledHeader(header)) throw EInOutError("Keine übersetzte Textdatei: " + path, 0);
  PutRecordLong(header, 40, static_cast<int32_t>(stamp));
  PutRecordLong(header, 44, size);
  // Without a fresh compilation the four flags stay as they are in the file, and only date, size
  // and the complete mark are renewed.
  if (compiledNow) {
    header[48] = flags.HasEventBlocks ? 1 : 0;
    header[49] = flags.HasEventCalls ? 1 : 0;
    header[50] = flags.HasCalls ? 1 : 0;
    header[51] = flags.NoRecompile ? 1 : 0;
  }
  header[52] = 1;
  // Bytes 40 to 52 only: date, size, four flags and the complete mark. The names and the source's
  // date and size before them are not touched.
  if (!file.seek(40) || file.write(header.data() + 40, 13) != 13 || !file.flush()) ThrowFile(file, "Schreiben");
  file.close();
  // Sets the modification time back to the stamp just stored, so that header and file agree. The
  // file is closed first because the call opens it again by name.
  if (stamp != 0) SetFileDateStamp(path, stamp);
}

// ------------------------------------------------------------------ reader

TTextRecordReader::TTextRecordReader() = default;
TTextRecordReader::~TTextRecordReader() = default;

bool TTextRecordReader::Open(const std::string& path, bool indexFile)
{
  Close();
  File_ = std::make_unique<QFile>(QString::fromStdString(path));
  if (!File_->open(QIODevice::ReadOnly)) {
    File_.reset();
    return false;
  }
  Index_ = indexFile;
  Size_ = File_->size();
  NextOffset_ = 0;
  // No record precedes the first one to give its length, so the fixed head length of the file kind
  // starts the walk.
  NextLength_ = indexFile ? kRecordHeadLength : kHeaderRecordLength;
  Offset_ = -1;
  Damaged_ = false;
  Ended_ = false;
  return true;
}

void TTextRecordReader::Close()
{
  File_.reset();
  Size_ = 0;
}

// Reads one record at any offset without moving the position of Next. A length of 0 takes the
// length from the record itself; any other must match it. The contents of record count only when
// the result is true.
bool TTextRecordReader::ReadAt(int64_t offset, int length, std::string& record)
{
  record.clear();
  if (!File_ || offset < 0 || offset + kRecordHeadLength > Size_) return false;
  if (length == 0) {
    if (!File_->seek(offset)) return false;
    const QByteArray head = File_->read(kRecordHeadLength);
    length = RecordWord(std::string_view(head.constData(), static_cast<size_t>(head.size())), 2);
  }
  if (length < kRecordHeadLength || offset + length > Size_) return false;
  if (!File_->seek(offset)) return false;
  const QByteArray bytes = File_->read(length);
  if (bytes.size() != length) return false;
  record.assign(bytes.constData(), static_cast<size_t>(length));
  const uint8_t type = RecordType(record);
  if (record[1] != '\0' || RecordLength(record) != length) return false;
  return Index_ ? IsIndexRecordType(type) : IsCompiledRecordType(type);
}

bool TTextRecordReader::Next(std::string& record)
{
  record.clear();
  if (Ended_ || Damaged_ || !File_) return false;
  if (!ReadAt(NextOffset_, NextLength_, record)) {
    // Damage is final: further calls give false until the file is opened again. Offset_ stays at
    // the last good record, so messages name that place, or -1 if there was none.
    Damaged_ = true;
    return false;
  }
  Offset_ = NextOffset_;
  NextOffset_ += NextLength_;
  NextLength_ = NextRecordLength(record);
  // This record is still delivered; only the next call gives false. That keeps a regular end apart
  // from damage, which the callers ask for after their loop.
  if (NextLength_ == 0) Ended_ = true;
  return true;
}

// ------------------------------------------------------------ whole files

namespace {

bool Fail(std::string* why, const std::string& text)
{
  if (why) *why = text;
  return false;
}

std::string At(int64_t offset) { return " bei " + std::to_string(offset); }

// The lengths of a compiled file's record types.
bool CheckCompiledRecord(const std::string& r, bool& inBlock, std::string* why, int64_t offset)
{
  switch (RecordType(r)) {
    case rtHeader: return Fail(why, "zweiter Kopfsatz" + At(offset));
    case rtFiller:
      if (r.size() != static_cast<size_t>(kFillerRecordLength)) return Fail(why, "Füllsatz" + At(offset));
      return true;
    case rtEnd:
      if (r.size() != static_cast<size_t>(kEndRecordLength)) return Fail(why, "Endesatz" + At(offset));
      return true;
    case rtText: {
      TTextRecord t;
      if (!ParseTextRecord(r, t)) return Fail(why, "Textsatz" + At(offset));
      return true;
    }
    case rtMainFactors:
    case rtEventFactors:
    case rtMapping: {
      TFactorBlock b;
      if (!ParseFactorBlock(r, b)) return Fail(why, "Tabellenblock" + At(offset));
      // A factor block stores its own offset, so a block that was moved or copied without
      // adjustment is noticed here.
      if (b.Own != offset) return Fail(why, "Tabellenblock an falscher Stelle" + At(offset));
      return true;
    }
    case rtFormula: {
      std::string list;
      if (!FormulaRecordList(r, list) || !IsValidCompiledList(list, -1)) return Fail(why, "Formelsatz" + At(offset));
      return true;
    }
    case rtDirective: {
      TDirectiveRecord d;
      if (!ParseDirectiveRecord(r, d)) return Fail(why, "Anweisung" + At(offset));
      if (d.Letter == 'E' && d.Payload.size() == static_cast<size_t>(kEventStartPayload) && d.Payload[0] == 1) {
        // inBlock lives in the caller and carries over from record to record; event blocks cannot
        // be nested, so one flag is enough.
        if (inBlock) return Fail(why, "Ereignisblock im Ereignisblock" + At(offset));
        inBlock = true;
      } else if (d.Letter == 'E' && d.Payload.size() == 1 && d.Payload[0] == 0) {
        if (!inBlock) return Fail(why, "Blockende ohne Block" + At(offset));
        inBlock = false;
      } else if (d.Letter == 'C' && inBlock) {
        // Two short strings of one size: the called name and the slot for
        // the compiled name.
        const size_t n = d.Payload.empty() ? 0 : static_cast<uint8_t>(d.Payload[0]);
        // A called name of 8 characters gives 2 * 9 = 18 payload bytes, and the length byte of the
        // second string, at index 9, may be 0 to 8.
        if (d.Payload.size() != 2 * (n + 1) || static_cast<uint8_t>(d.Payload[n + 1]) > n)
          return Fail(why, "Aufruf" + At(offset));
      }
      return true;
    }
    default: return Fail(why, "unbekannter Satz" + At(offset));
  }
}

// Follows each chain from its first block and then makes sure that no block was left out. Each
// pass of the inner loop reaches a new block or fails, so it ends even on damaged links.
bool CheckChains(std::map<int64_t, TFactorBlock>& blocks, std::string* why)
{
  std::set<int64_t> reached;
  for (auto& [offset, first] : blocks) {
    if (first.Previous != 0) continue;
    reached.insert(offset);
    size_t held = static_cast<size_t>(first.Held());
    const TFactorBlock* block = &first;
    while (held < first.Count) {
      const int64_t next = block->Next;
      const auto it = blocks.find(next);
      if (it == blocks.end() || it->second.Type != first.Type || it->second.Previous != block->Own ||
          it->second.Count == 0)
        return Fail(why, "Tabellenkette" + At(offset));
      if (!reached.insert(next).second) return Fail(why, "Tabellenkette im Kreis" + At(offset));
      block = &it->second;
      held += static_cast<size_t>(block->Held());
    }
    // The blocks must add up to exactly the announced total and the last one must have no
    // successor; a surplus block is an error too.
    if (held != first.Count || block->Next != 0) return Fail(why, "Tabellenkette zählt falsch" + At(offset));
  }
  for (const auto& [offset, block] : blocks)
    if (!reached.count(offset)) return Fail(why, "Tabellenblock ohne Kette" + At(offset));
  return true;
}

}  // namespace

bool CheckCompiledTextFile(const std::string& path, std::string* why)
{
  TTextRecordReader reader;
  if (!reader.Open(path)) return Fail(why, "nicht lesbar");
  std::string record;
  if (!reader.Next(record) || !IsCompiledHeader(record)) return Fail(why, "kein Kopfsatz");
  std::map<int64_t, TFactorBlock> blocks;
  std::set<int64_t> offsets;
  std::vector<std::pair<int64_t, int32_t>> jumps;
  bool inBlock = false;
  size_t previousLength = record.size();
  bool first = true;
  while (reader.Next(record)) {
    const int64_t offset = reader.Offset();
    offsets.insert(offset);
    // The header promises this block as its successor, so it must be the first record and lie at
    // the fixed offset.
    if (first && (RecordType(record) != rtMainFactors || offset != kFirstMainBlockOffset))
      return Fail(why, "erster Tabellenblock fehlt");
    first = false;
    if (!CheckCompiledRecord(record, inBlock, why, offset)) return false;
    const uint8_t type = RecordType(record);
    // The result needs no test, since CheckCompiledRecord has just accepted the same record.
    if (type == rtMainFactors || type == rtEventFactors || type == rtMapping) ParseFactorBlock(record, blocks[offset]);
    if (type == rtEnd) {
      // A wrong length here would make InsertBeforeEnd patch the middle of another record.
      if (RecordWord(record, 6) != previousLength) return Fail(why, "Endesatz kennt seinen Vorgänger nicht");
      if (NextRecordLength(record) != 0 || offset + kEndRecordLength != reader.Size())
        return Fail(why, "Endesatz ist nicht der letzte Satz");
    } else if (NextRecordLength(record) == 0) {
      return Fail(why, "Satzkette endet ohne Endesatz" + At(offset));
    }
    TEventBlockStart start;
    // Jump targets usually lie further on in the file, so they are kept until all offsets are
    // known. An AfterEnd of 0 is not treated as a jump.
    if (ParseEventStart(record, start) && start.AfterEnd != 0) jumps.emplace_back(offset, start.AfterEnd);
    previousLength = record.size();
  }
  // The loop also ends on damage, so without this test a file cut off in the middle could pass as
  // finished.
  if (reader.Damaged()) return Fail(why, "beschädigter Satz" + At(reader.Offset()));
  if (first) return Fail(why, "erster Tabellenblock fehlt");
  if (inBlock) return Fail(why, "Ereignisblock endet nicht");
  for (const auto& [from, to] : jumps)
    if (!offsets.count(to)) return Fail(why, "Sprungziel ist kein Satz" + At(from));
  return CheckChains(blocks, why);
}

bool CheckEventIndexFile(const std::string& path, std::string* why)
{
  TTextRecordReader reader;
  if (!reader.Open(path, true)) return Fail(why, "nicht lesbar");
  std::string record;
  if (!reader.Next(record) || RecordType(record) != rtIndexHead || record.size() != kRecordHeadLength)
    return Fail(why, "kein Kopfsatz");
  // A head alone is a valid index with no events, provided that nothing follows it.
  if (NextRecordLength(record) == 0) {
    if (reader.Size() != kRecordHeadLength) return Fail(why, "Daten hinter dem Ende");
    return true;
  }
  std::set<int64_t> offsets;
  std::vector<std::pair<int64_t, TIndexCall>> calls;
  int32_t formulas = 0;
  // Formula numbers before each record offset, to check the calls' ranges.
  std::map<int64_t, int32_t> numberAt;
  while (reader.Next(record)) {
    const int64_t offset = reader.Offset();
    offsets.insert(offset);
    numberAt[offset] = formulas;
    switch (RecordType(record)) {
      case rtIndexFormula: {
        TIndexFormula f;
        if (!ParseIndexFormulaRecord(record, f) || !IsValidCompiledList(f.List, -1))
          return Fail(why, "Formeleintrag" + At(offset));
        ++formulas;
        break;
      }
      case rtIndexCall: {
        TIndexCall c;
        if (!ParseIndexCallRecord(record, c)) return Fail(why, "Aufrufeintrag" + At(offset));
        calls.emplace_back(offset, c);
        break;
      }
      default: return Fail(why, "unbekannter Satz" + At(offset));
    }
    if (NextRecordLength(record) == 0 && offset + static_cast<int64_t>(record.size()) != reader.Size())
      return Fail(why, "Daten hinter dem Ende");
  }
  if (reader.Damaged()) return Fail(why, "beschädigter Satz" + At(reader.Offset()));
  // A call at the end of the index points just behind the last record, so the file's end counts as
  // a valid target with the full number of formulas.
  numberAt[reader.Size()] = formulas;
  offsets.insert(reader.Size());
  for (const auto& [offset, c] : calls) {
    if (c.After <= offset || !offsets.count(c.After)) return Fail(why, "Aufrufeintrag zeigt ins Leere" + At(offset));
    // With two formulas before a call and three between it and After, numberAt is 2 and 5, so the
    // entry has to say 2 to 4.
    if (c.FirstFormula != numberAt[offset] || c.LastFormula != numberAt[c.After] - 1)
      return Fail(why, "Aufrufeintrag zählt falsch" + At(offset));
  }
  return true;
}
