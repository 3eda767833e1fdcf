/*
 * Turns a text source into a compiled file of records and, when the source has event blocks, into
 * a separate index of their formulas. CompileTextFile drives the work: CompileOne compiles a
 * source unless FindCompiledFile reports its compiled file up to date, and TSourceCompiler writes
 * the header, the factor table and then text, formula and directive records in source order.
 * Sub-sources called inside event blocks are compiled on their own; MergeSubSource then maps their
 * factor numbers to those of the main file. BuildIndexFile runs last, because it reads the
 * finished records and writes formula numbers and offsets back into them.
 */
#include "formula/text_compiler.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <cstdio>
#include <set>

#include "calc/points.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/data_dirs.h"
#include "formula/compiled_list.h"
#include "formula/formel.h"
#include "formula/formula_scanner.h"
#include "formula/formula_state.h"
#include "formula/text_run_host.h"

ITextRunHost& SilentTextRunHost()
{
  // One shared instance stands in wherever a caller passes no host, so the compiler can call its
  // host without testing for null.
  static ITextRunHost host;
  return host;
}

namespace {

constexpr const char* kCompileProgress = "Compiliere Datei \"%s\"|Formel-Übersetzung abbrechen?";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Only ASCII letters change, so the bytes of multi-byte characters survive and the length stays
// the same.
std::string UpperAZ(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Removes trailing control characters as well as blanks. The cast to uint8_t matters: with a
// signed char, bytes from 0x80 up would compare as negative and be cut off too.
std::string RightTrim(std::string s)
{
  while (!s.empty() && static_cast<uint8_t>(s.back()) <= ' ') s.pop_back();
  return s;
}

std::string Trim(std::string s)
{
  s = RightTrim(std::move(s));
  size_t i = 0;
  while (i < s.size() && static_cast<uint8_t>(s[i]) <= ' ') ++i;
  return s.substr(i);
}

std::string FileNameOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension with its dot, "" for none.
std::string ExtensionOf(const std::string& fileName)
{
  const size_t dot = fileName.find_last_of('.');
  return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

// Only the last dot counts: "a.b.txt" gives "a.b".
std::string BaseNameOf(const std::string& fileName)
{
  const size_t dot = fileName.find_last_of('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// A directory of the same name does not count as a file.
bool IsFile(const std::string& path)
{
  if (path.empty()) return false;
  const QFileInfo info(Q(path));
  return info.exists() && !info.isDir();
}

// The existing file of a path, its last part compared without regard to
// letter case (texts from other systems name their files in any case).
std::string ExistingFile(const std::string& path)
{
  if (path.empty()) return {};
  if (IsFile(path)) return path;
  const std::string dir = TextFileDirectory(path);
  const std::string found = FindFileNoCase(AdjustPathBackslash(dir, 2), FileNameOf(path));
  return IsFile(found) ? found : std::string();
}

std::string Join(const std::string& dir, const std::string& name)
{
  if (dir.empty()) return name;
  return AdjustPathBackslash(dir, 0) + name;
}

std::string FormatCompileMessage(const char* format, std::initializer_list<TFmtArg> args)
{
  return FormatMessageArgs(format, args);
}

// --------------------------------------------------------------- lines

// The source, read whole, handed out line by line with the offsets of the
// bytes read: a line's first character and its line feed (for a last line
// without one, where it would stand).
class TSourceLines {
 public:
  bool Open(const std::string& path)
  {
    QFile file(Q(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    Bytes_.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    Pos_ = 0;
    Count_ = 0;
    return true;
  }
  bool AtEnd() const { return Pos_ >= Bytes_.size(); }
  // The next physical line without its CR LF or LF.
  bool Next(std::string& text, int32_t& start, int32_t& lineFeed)
  {
    if (AtEnd()) return false;
    start = static_cast<int32_t>(Pos_);
    // Example "ab CR LF cd": the first line is "ab" with start 0 and line feed 3; the second is
    // "cd" with start 4 and line feed 7, one past the 6 bytes read, because the line before it
    // ended in CR LF.
    size_t lf = Bytes_.find('\n', Pos_);
    size_t end = lf == std::string::npos ? Bytes_.size() : lf;
    const size_t textEnd = end > Pos_ && Bytes_[end - 1] == '\r' ? end - 1 : end;
    text.assign(Bytes_, Pos_, textEnd - Pos_);
    // A last line without its line feed ends where CR LF would follow.
    lineFeed = static_cast<int32_t>(lf == std::string::npos ? end + (CrLf_ ? 1 : 0) : lf);
    // Remembers the line ending of the latest complete line for the guess above; a file of one
    // unfinished line uses the initial value, CR LF.
    if (lf != std::string::npos) CrLf_ = textEnd != end;
    Pos_ = lf == std::string::npos ? Bytes_.size() : lf + 1;
    ++Count_;
    return true;
  }
  int Count() const { return Count_; }
  size_t Size() const { return Bytes_.size(); }

 private:
  std::string Bytes_;
  size_t Pos_ = 0;
  int Count_ = 0;
  bool CrLf_ = true;
};

// ----------------------------------------------------------- factor chains

bool IsTimeDependent(const TFactorCode& code)
{
  // Codes that pass this test go to the event table inside an event block, and their numbers are
  // raised by kEventFactorBase wherever they are stored.
  return code[2] != 0 || ((code[1] & 1) == 0 && IsTimePointCode(code[0]));
}

// A factor or mapping table of the compiled file, held whole while it grows.
struct TChain {
  // Selects the list in use: Numbers for a mapping, Codes for the other types. The other list
  // stays empty.
  uint8_t Type = rtMainFactors;
  std::vector<int32_t> Offsets;    // of its blocks
  std::vector<TFactorCode> Codes;  // "P", "E"
  std::vector<int32_t> Numbers;    // "R"

  size_t Entries() const { return Type == rtMapping ? Numbers.size() : Codes.size(); }
  std::string Block(size_t i) const
  {
    TFactorBlock b;
    b.Type = Type;
    b.Own = Offsets[i];
    // Offset 0 means no neighbour; the header record stands there, so no block can.
    b.Previous = i == 0 ? 0 : Offsets[i - 1];
    b.Next = i + 1 < Offsets.size() ? Offsets[i + 1] : 0;
    const size_t from = i * kCodesPerBlock;
    const size_t total = Entries();
    const size_t to = std::min(total, from + kCodesPerBlock);
    // The first block carries the total of the whole chain, later blocks their own count. With
    // kCodesPerBlock + 3 entries the first says kCodesPerBlock + 3 and the second says 3.
    // ReadChain relies on this.
    b.Count = static_cast<uint16_t>(i == 0 ? total : (to > from ? to - from : 0));
    if (Type == rtMapping) {
      for (size_t k = from; k < to; ++k) b.Numbers.push_back(Numbers[k]);
    } else {
      for (size_t k = from; k < to; ++k) b.Codes.push_back(Codes[k]);
    }
    return MakeFactorBlock(b);
  }
  // The number of a code (from 1, without the event offset), 0 when absent.
  int Find(const TFactorCode& code) const
  {
    for (size_t i = 0; i < Codes.size(); ++i)
      if (Codes[i] == code) return static_cast<int>(i) + 1;
    return 0;
  }
  // Each block already placed in the file has room for kCodesPerBlock entries; once they are used
  // up, a new offset must be added before the next entry.
  bool Full() const { return Entries() >= Offsets.size() * kCodesPerBlock; }
};

// The chain starting at a first block, read through the writer.
bool ReadChain(TTextRecordWriter& w, int32_t first, uint8_t type, TChain& chain)
{
  chain = TChain{};
  chain.Type = type;
  const int length = type == rtMapping ? kMappingBlockLength : kFactorBlockLength;
  int32_t at = first;
  size_t total = 0;
  std::set<int32_t> seen;
  // The set of visited offsets ends the walk even when the links of a damaged file form a circle.
  while (at > 0 && seen.insert(at).second) {
    TFactorBlock b;
    // Each block repeats its own offset, so a link that leads to the wrong place is noticed here.
    if (!ParseFactorBlock(w.Read(at, length), b) || b.Type != type || b.Own != at) return false;
    if (chain.Offsets.empty()) total = b.Count;
    chain.Offsets.push_back(at);
    chain.Codes.insert(chain.Codes.end(), b.Codes.begin(), b.Codes.end());
    chain.Numbers.insert(chain.Numbers.end(), b.Numbers.begin(), b.Numbers.end());
    at = b.Next;
  }
  // The total from the first block must equal the entries gathered, otherwise a link was cut short
  // or a count is wrong.
  return !chain.Offsets.empty() && chain.Entries() == total;
}

// ----------------------------------------------------------- compile error

struct TCompileError {
  // 1 is a missing continuation line, 2 a formula that is too long, 3 an invalid formula or
  // directive, 4 an event block still open at the end of the source. Thrown by Fail and turned
  // into a message by Report.
  int Number = 0;
  int Line = 0;
  int Column = 0;
};

// ------------------------------------------------------------- one source

class TSourceCompiler {
 public:
  // Info and host are kept as references and must outlive the compiler; names and header are
  // copies.
  TSourceCompiler(const std::string& source, const std::string& compiled, TCompiledHeader header,
                  TTextCompileInfo& info, ITextRunHost& host)
      : Source_(source), Compiled_(compiled), Header_(std::move(header)), Info_(info), Host_(host)
  {
  }

  bool Run();

 private:
  // Handles one logical line; a formula with continuation lines consumes several physical ones.
  void Line();
  void Formula(const std::string& text, int32_t start, int32_t lineFeed);
  void Directive(const std::string& text, int32_t start, int32_t lineFeed);
  void CloseText();
  void TextLine(char kind, int32_t start, int32_t lineFeed);
  void Resolve(std::string& list, const std::string& references);
  int Append(TChain& chain, const TFactorCode& code);
  void WriteChain(TChain& chain, bool all);
  // Never returns, so code behind a failed check may rely on the check.
  [[noreturn]] void Fail(int number, int line, int column = 0) { throw TCompileError{number, line, column}; }
  void Report(const TCompileError& e);

  std::string Source_;
  std::string Compiled_;
  TCompiledHeader Header_;
  TTextCompileInfo& Info_;
  ITextRunHost& Host_;
  TSourceLines Lines_;
  TTextRecordWriter Writer_;
  TChain Main_;
  // Meaningful only while InBlock_ is set; each "E+" directive starts a fresh chain.
  TChain Event_;
  bool InBlock_ = false;
  // These three flags carry over from one "A" directive to the next, and each such record stores
  // the resulting state of all three.
  bool Bold_ = false;
  bool Italic_ = false;
  bool Underline_ = false;
  // While set, Text_ is a run of lines still held in memory and not yet written.
  bool TextOpen_ = false;
  TTextRecord Text_;
  bool Aborted_ = false;
};

// Writes the file front to back with placeholders, then fills in the factor table and finally the
// header. On an error or a user abort the compiled file is removed and the result is false; only
// an error also fills the error fields of Info_.
bool TSourceCompiler::Run()
{
  if (!Lines_.Open(Source_)) return false;
  Info_.CompiledNow = true;
  Info_.HasEventBlocks = Info_.HasEventCalls = Info_.HasCalls = false;
  // Cleared before the first formula and read back after the last one, so that a value left by an
  // earlier source does not reach this header.
  FormelGlobals().NoRecompile = false;
  bool ok = false;
  try {
    Writer_.Create(Compiled_);
    // The header says incomplete until the very end, so a file left behind by an interrupted run
    // fails the check in FindCompiledFile and is compiled again.
    Header_.Complete = false;
    Header_.NoRecompile = false;
    Header_.HasEventBlocks = Header_.HasEventCalls = Header_.HasCalls = false;
    Writer_.Put(MakeHeaderRecord(Header_));
    Main_ = TChain{};
    Main_.Type = rtMainFactors;
    // The first main factor block directly follows the header; MergeSubSource later expects it at
    // kFirstMainBlockOffset. It is written empty now to reserve its place.
    Main_.Offsets.push_back(Writer_.Position());
    Writer_.Put(Main_.Block(0));
    while (!Lines_.AtEnd()) {
      // Lets the user interface react between lines, which is what makes an abort request
      // possible.
      Host_.ProcessMessages();
      if (Host_.AbortRequested()) {
        Aborted_ = true;
        break;
      }
      Line();
    }
    if (!Aborted_) {
      if (InBlock_) Fail(4, Lines_.Count());
      // The last run of text lines is still in memory and has to be written before the end record.
      CloseText();
      Writer_.Put(MakeEndRecord(static_cast<uint16_t>(Writer_.PendingLength())));
      // Codes have so far been collected mostly in memory; this puts the final counts, links and
      // codes into the blocks reserved earlier.
      WriteChain(Main_, true);
      Writer_.Close();
      ok = true;
    }
  } catch (const TCompileError& e) {
    Report(e);
  }
  if (!ok) {
    try {
      Writer_.Close();
    } catch (const EInOutError&) {
      // The file goes anyway.
    }
    QFile::remove(Q(Compiled_));
    Host_.ShowStatusText("");
    return false;
  }
  // The flags were gathered while the directives were read, so the header can only be completed
  // after the last line.
  Info_.IndexName = Header_.IndexName;
  TCompiledHeader flags = Header_;
  flags.HasEventBlocks = Info_.HasEventBlocks;
  flags.HasEventCalls = Info_.HasEventCalls;
  flags.HasCalls = Info_.HasCalls;
  flags.NoRecompile = FormelGlobals().NoRecompile;
  FinishCompiledHeader(Compiled_, flags, true);
  return true;
}

void TSourceCompiler::Report(const TCompileError& e)
{
  const std::string name = UpperAZ(Source_);
  std::string text;
  switch (e.Number) {
    case 1: text = FormatCompileMessage("Fehler : Fortsetzungszeile fehlt\r\n%s Zeile:%d", {name, e.Line}); break;
    case 2: text = FormatCompileMessage("Fehler in Datei %s Zeile: %d. Die Formel ist zu lang!", {name, e.Line}); break;
    case 3:
      text = FormatCompileMessage("Fehler in Datei %s Zeile: %d Spalte: %d", {name, e.Line, e.Column});
      break;
    default: text = FormatCompileMessage("In Datei %s fehlt das Ende des Ereignisblockes", {name}); break;
  }
  // The error is kept in Info_ as well as shown, so a caller can locate it without parsing the
  // message.
  Info_.Error = e.Number;
  Info_.ErrorLine = e.Line;
  Info_.ErrorColumn = e.Column;
  Info_.ErrorText = text;
  ConfirmBox(text, mtError, mbOK);
}

// The first character picks the kind of line. A line starting with "%" ends the current text run
// and leaves no record; an empty line counts as ordinary text.
void TSourceCompiler::Line()
{
  std::string text;
  int32_t start = 0;
  int32_t lineFeed = 0;
  Lines_.Next(text, start, lineFeed);
  // The cap at 100 is needed because the line feed offset of an unfinished last line may lie past
  // the end: 7 of 6 bytes would give about 117 percent.
  if (Lines_.Size() > 0)
    Host_.ShowProgress("", std::min(100.0, static_cast<double>(lineFeed) / static_cast<double>(Lines_.Size()) * 100.0));
  const char first = text.empty() ? '\0' : text[0];
  switch (first) {
    case '#': Formula(text, start, lineFeed); break;
    case '%': CloseText(); break;
    case '@': CloseText(); Directive(text, start, lineFeed); break;
    case '*': TextLine('*', start, lineFeed); break;
    default: TextLine('T', start, lineFeed); break;
  }
}

// Must run before any other record is written, otherwise the text would land behind records that
// follow it in the source. Does nothing when no run is open.
void TSourceCompiler::CloseText()
{
  if (!TextOpen_) return;
  Writer_.Put(MakeTextRecord(Text_));
  TextOpen_ = false;
}

void TSourceCompiler::TextLine(char kind, int32_t start, int32_t lineFeed)
{
  // Neighbouring lines of one kind share a record: three plain lines give one "T" record with
  // LineCount 3, from the first line's start to the third's line feed. The text itself stays in
  // the source; only offsets are stored.
  if (TextOpen_ && Text_.Kind == static_cast<uint8_t>(kind)) {
    ++Text_.LineCount;
    Text_.End = lineFeed;
    return;
  }
  CloseText();
  Text_ = TTextRecord{};
  Text_.Kind = static_cast<uint8_t>(kind);
  Text_.FirstLine = Lines_.Count();
  Text_.LineCount = 1;
  Text_.Start = start;
  Text_.End = lineFeed;
  TextOpen_ = true;
}

// Joins a formula with its continuation lines, compiles it and writes two records: the compiled
// list, then the place of its text in the source.
void TSourceCompiler::Formula(const std::string& line, int32_t start, int32_t lineFeed)
{
  CloseText();
  const int firstLine = Lines_.Count();
  TTextRecord own;
  own.Kind = '#';
  own.FirstLine = firstLine;
  own.LineCount = 1;
  own.Start = start;
  own.End = lineFeed;
  std::string text = line;
  // The "#" becomes a blank instead of being removed, so that columns in error messages match the
  // source line.
  text[0] = ' ';
  text = RightTrim(text);
  // A backslash at the end, ignoring trailing blanks, announces a continuation, and the next line
  // must itself begin with "#". The backslash stays in the joined text.
  while (!text.empty() && text.back() == '\\') {
    std::string next;
    int32_t nextStart = 0;
    int32_t nextFeed = 0;
    if (!Lines_.Next(next, nextStart, nextFeed)) Fail(1, Lines_.Count());
    if (next.empty() || next[0] != '#') Fail(1, Lines_.Count());
    next[0] = ' ';
    text += RightTrim(next);
    ++own.LineCount;
    own.End = nextFeed;
  }
  // The formula object is shared, so code page and source are set anew for each formula, and its
  // result is copied before the next use.
  CFormel& f = SharedFormel();
  f.SetCodePage(TFormelCodePage::Oem850);
  f.SetSource(Oem850ToUtf8(text));
  f.Compile(2);
  if (f.HasError()) {
    if (f.ErrorNumber() == 7) Fail(2, Lines_.Count());
    Fail(3, firstLine + std::max(1, f.ErrorLine()) - 1, std::max(0, f.ErrorColumn()));
  }
  // A copy, because Resolve changes the numbers inside it.
  std::string list = f.CompiledList();
  Resolve(list, f.ReferenceTable());
  // The order matters: the text record has to stand directly behind the formula record, since
  // BuildIndexFile computes its offset as the formula's offset plus its length.
  Writer_.Put(MakeFormulaRecord(list));
  Writer_.Put(MakeTextRecord(own));
}

// The positions of the reference numbers of a compiled list, found by
// walking its elements (never by matching bytes, which a literal may hold).
void CollectReferences(const std::string& list, size_t& pos, int depth,
                       std::vector<std::pair<size_t, int>>& out)
{
  const auto* b = reinterpret_cast<const uint8_t*>(list.data());
  const size_t n = list.size();
  if (depth > kMaxListDepth || pos >= n || b[pos] != fkOpen) {
    // Setting the position to the end stops all outer levels as well, so a malformed or too deeply
    // nested list ends the walk without reading past the data.
    pos = n;
    return;
  }
  ++pos;
  if (pos < n && b[pos] == fkClose) {
    ++pos;
    return;
  }
  if (pos >= n) return;
  const uint8_t op = b[pos++];
  // The operand has to be skipped by its proper length, as its bytes may look like an opening or
  // closing mark. A negative length ends the walk.
  const int length = CompiledOperandLength(op, b + pos, n - pos);
  if (length < 0) {
    pos = n;
    return;
  }
  // The position recorded is that of the low byte; the high byte follows it.
  if ((op == fkPoint || op == fkCusp) && length == 2) out.emplace_back(pos, b[pos] | (b[pos + 1] << 8));
  pos += static_cast<size_t>(length);
  while (pos < n && b[pos] != fkClose) CollectReferences(list, pos, depth + 1, out);
  if (pos < n) ++pos;
}

// Replaces the formula's own reference numbers by numbers of the file's factor tables. Codes that
// are not yet in the table concerned are added to it, so equal factors in different formulas share
// one number.
void TSourceCompiler::Resolve(std::string& list, const std::string& references)
{
  // All positions are collected before anything is replaced, so a new number can never be mistaken
  // for one of the formula's own.
  std::vector<std::pair<size_t, int>> found;
  size_t pos = 0;
  CollectReferences(list, pos, 0, found);
  // An entry of the reference table has 5 bytes, of which bytes 2 to 4 are the factor code.
  const size_t entries = references.size() / 5;
  struct TEntry {
    TFactorCode Code{};
    std::vector<size_t> Positions;
    bool Done = false;
  };
  std::vector<TEntry> table(entries);
  for (size_t i = 0; i < entries; ++i)
    for (size_t k = 0; k < 3; ++k) table[i].Code[k] = static_cast<uint8_t>(references[i * 5 + 2 + k]);
  // Numbers count from 1; one outside the table is left as it stands. A code used several times in
  // the formula gets several positions.
  for (const auto& [at, number] : found)
    if (number >= 1 && static_cast<size_t>(number) <= entries) table[static_cast<size_t>(number - 1)].Positions.push_back(at);
  const auto put = [&](TEntry& e, int number) {
    for (size_t at : e.Positions) {
      list[at] = static_cast<char>(number & 0xFF);
      list[at + 1] = static_cast<char>((number >> 8) & 0xFF);
    }
    e.Done = true;
  };
  // Entries already handled are skipped, so what the event table has taken does not appear in the
  // main table again.
  const auto pass = [&](TChain& chain, bool timeOnly) {
    for (TEntry& e : table) {
      if (e.Done || (timeOnly && !IsTimeDependent(e.Code))) continue;
      if (const int n = chain.Find(e.Code); n > 0) put(e, n + (IsTimeDependent(e.Code) ? kEventFactorBase : 0));
    }
    for (TEntry& e : table) {
      // The search is repeated here because an equal code earlier in the formula's table may just
      // have been appended.
      if (e.Done || (timeOnly && !IsTimeDependent(e.Code))) continue;
      int n = chain.Find(e.Code);
      if (n == 0) n = Append(chain, e.Code);
      // A time-dependent code in third place gets kEventFactorBase + 3, any other gets 3. This
      // also holds for time-dependent codes that end up in the main table outside a block.
      put(e, n + (IsTimeDependent(e.Code) ? kEventFactorBase : 0));
    }
  };
  // Inside a block the time-dependent factors go to the block's own table; the rest, and
  // everything outside a block, goes to the main table.
  if (InBlock_) pass(Event_, true);
  pass(Main_, false);
}

// Adds a code and returns its number, counted from 1. The code reaches the file only when its
// block fills up and gets a successor, or through WriteChain.
int TSourceCompiler::Append(TChain& chain, const TFactorCode& code)
{
  if (chain.Full()) {
    // The successor goes where the stream stands; the full block learns of it.
    chain.Offsets.push_back(Writer_.Position());
    // The offset is added before the code, so the new block is written empty and the full one is
    // rewritten with its link to it. This happens before the formula's record is written, so the
    // new block stands in front of that record.
    const size_t last = chain.Offsets.size() - 1;
    Writer_.Put(chain.Block(last));
    Writer_.Rewrite(chain.Offsets[last - 1], chain.Block(last - 1));
  }
  chain.Codes.push_back(code);
  return static_cast<int>(chain.Codes.size());
}

void TSourceCompiler::WriteChain(TChain& chain, bool all)
{
  // The current block, then the first with the chain's total.
  const size_t last = chain.Offsets.size() - 1;
  // Append wrote the first block while the chain was shorter, so its total is out of date as soon
  // as a second block exists.
  Writer_.Rewrite(chain.Offsets[last], chain.Block(last));
  if (last > 0) Writer_.Rewrite(chain.Offsets[0], chain.Block(0));
  if (all)
    for (size_t i = 1; i < last; ++i) Writer_.Rewrite(chain.Offsets[i], chain.Block(i));
}

// A pair "a,b" of integers 0..255; blanks removed, empty is 255,0, a missing
// second number is 0.
bool ParsePair(std::string arg, uint8_t& a, uint8_t& b)
{
  // "12, 7" gives 12 and 7, "5" gives 5 and 0. On failure a and b keep their values.
  arg.erase(std::remove(arg.begin(), arg.end(), ' '), arg.end());
  if (arg.empty()) arg = "255,0";
  if (arg.find(',') == std::string::npos) arg += ",0";
  const size_t comma = arg.find(',');
  int32_t e1 = 0;
  int32_t e2 = 0;
  const int32_t first = StrToIntRange(arg.substr(0, comma), 0, 255, e1);
  const int32_t second = StrToIntRange(arg.substr(comma + 1), 0, 255, e2);
  if (e1 != 0 || e2 != 0) return false;
  a = static_cast<uint8_t>(first);
  b = static_cast<uint8_t>(second);
  return true;
}

// Accepts "@.X:argument", "@.X+", "@.X-", the three long style and caption names, and "@name".
// What is allowed depends on whether an event block is open and whether this is a main source;
// anything else is error 3 at column 0.
void TSourceCompiler::Directive(const std::string& line, int32_t start, int32_t lineFeed)
{
  const int number = Lines_.Count();
  const auto invalid = [&]() { Fail(3, number, 0); };
  uint8_t letter = 0;
  std::string arg;
  if (line.size() >= 2 && line[1] == '.') {
    // The long names are tested first, since ".STYLE:" would otherwise be read as the letter S
    // with an invalid argument. They get the codes 1 to 3, which cannot collide with a letter.
    const std::string upper = UpperAZ(line);
    if (upper.compare(1, 10, ".STYLEDEF:") == 0) {
      letter = 1;
      arg = line.substr(11);
    } else if (upper.compare(1, 7, ".STYLE:") == 0) {
      letter = 2;
      arg = line.substr(8);
    } else if (upper.compare(1, 9, ".CAPTION:") == 0) {
      letter = 3;
      arg = line.substr(10);
    } else {
      if (line.size() < 3) invalid();
      letter = static_cast<uint8_t>(upper[2]);
      if (line.size() >= 4 && line[3] == ':') {
        arg = line.substr(4);
      } else {
        // Without a colon only a sign may follow the letter: "@.E+" is letter E with argument "+",
        // while "@.EX" is refused.
        arg = line.substr(3);
        if (!arg.empty() && arg[0] != '+' && arg[0] != '-') invalid();
      }
    }
    arg = RightTrim(arg);
  } else {
    letter = '@';
    arg = RightTrim(line.substr(1));
  }
  const bool main = Info_.MainSource;
  // Longer arguments are cut to 255 bytes without an error.
  const auto text = [&]() { return arg.substr(0, 255); };
  const auto flag = [&]() -> std::string {
    if (arg != "+" && arg != "-") invalid();
    return std::string(1, arg == "+" ? '\1' : '\0');
  };
  const auto put = [&](std::string payload) {
    TDirectiveRecord d;
    d.Letter = letter;
    d.Line = number;
    d.Payload = std::move(payload);
    return Writer_.Put(MakeDirectiveRecord(d));
  };
  switch (letter) {
    case 1:
    case 2:
    case 3:
    case 'D':
    case 'F':
    case 'H':
    case 'O':
    case 'P':
      // None of these directives may stand inside an event block.
      if (InBlock_) invalid();
      put(text());
      break;
    case '@':
      if (InBlock_ || !main) invalid();
      Info_.HasCalls = true;
      put(text());
      break;
    case 'A': {
      if (arg.empty()) invalid();
      // The effect adds up: F and then K stores 1, 1, 0, and N sets all three back to 0. Only the
      // first letter of the argument counts, in either case.
      switch (arg[0] >= 'a' && arg[0] <= 'z' ? arg[0] - 'a' + 'A' : arg[0]) {
        case 'N': Bold_ = Italic_ = Underline_ = false; break;
        case 'F': Bold_ = true; break;
        case 'K': Italic_ = true; break;
        case 'U': Underline_ = true; break;
        default: invalid();
      }
      put(std::string{static_cast<char>(Bold_), static_cast<char>(Italic_), static_cast<char>(Underline_)});
      break;
    }
    case 'B':
    case 'T': put(flag()); break;
    case 'C': {
      std::string name = Trim(arg);
      // The limit of 251 leaves room for the 4-byte offset appended below, which makes 255 bytes
      // at most.
      if (name.empty() || name.size() > 251 || !main) invalid();
      Info_.HasCalls = true;
      if (!InBlock_) {
        std::string payload = name;
        payload.resize(payload.size() + 4);
        // Behind the name stands the source offset of the line after the call.
        PutRecordLong(payload, name.size(), lineFeed + 1);
        put(payload);
        break;
      }
      Info_.HasEventCalls = true;
      // The name is brought to a fixed form with an extension of at least three characters: "teil"
      // becomes "TEIL.XRC", and a shorter extension is padded with blanks.
      name = UpperAZ(name);
      if (name.find('.') == std::string::npos) name += ".XRC";
      while (name.size() - name.find('.') - 1 < 3) name += ' ';
      if (name.size() > 126) invalid();
      // Two slots of equal size, each a length byte and the name. For "TEIL.XRC" that is 2 * 9 =
      // 18 bytes. The second slot starts as zeros and receives the compiled file's name in
      // CompileTextFile. The limit of 126 keeps both within 254 bytes.
      std::string payload(1, static_cast<char>(name.size()));
      payload += name;
      payload += std::string(name.size() + 1, '\0');
      put(payload);
      TChain mapping;
      mapping.Type = rtMapping;
      // The empty mapping must directly follow the call record, because MergeSubSource looks for
      // it at the call's offset plus its length.
      mapping.Offsets.push_back(Writer_.Position());
      Writer_.Put(mapping.Block(0));
      break;
    }
    case 'E':
      if (arg.empty()) {
        if (InBlock_) invalid();
        put(std::string());
      } else if (arg == "+") {
        if (InBlock_ || !main) invalid();
        // This formula, which consists only of the true element, stands before the start record.
        // BuildIndexFile begins behind that record and therefore does not count it among the
        // block's formulas.
        Writer_.Put(MakeFormulaRecord(std::string{static_cast<char>(fkOpen), static_cast<char>(fkTrue),
                                                  static_cast<char>(fkClose)}));
        // A placeholder payload; BuildIndexFile overwrites it in place once the formula numbers
        // and index offsets are known.
        put(MakeEventStartPayload(TEventBlockStart{}));
        Event_ = TChain{};
        Event_.Type = rtEventFactors;
        // The event table has to be the very next record after the start record, which FindBlocks
        // checks.
        Event_.Offsets.push_back(Writer_.Position());
        Writer_.Put(Event_.Block(0));
        InBlock_ = true;
        Info_.HasEventBlocks = true;
      } else if (arg == "-") {
        if (!InBlock_ || !main) invalid();
        // The payload is exactly one byte long; BuildIndexFile counts on that when it computes the
        // offset behind the block.
        put(std::string(1, '\0'));
        // The middle blocks need no rewriting here, as Append wrote each of them full and linked
        // when its successor was added.
        WriteChain(Event_, false);
        InBlock_ = false;
      } else {
        invalid();
      }
      break;
    case 'L':
    case 'S':
    case 'X': {
      uint8_t a = 0;
      uint8_t b = 0;
      if (!ParsePair(arg, a, b)) invalid();
      put(std::string{static_cast<char>(a), static_cast<char>(b)});
      break;
    }
    case 'W': {
      TTextRecord w;
      w.Kind = 'W';
      w.FirstLine = number;
      w.LineCount = 1;
      // Skips the four characters "@.W:", so for a line at offset 100 the text starts at 104.
      w.Start = start + 4;
      w.End = lineFeed;
      Writer_.Put(MakeTextRecord(w));
      break;
    }
    default: invalid();
  }
}

// ----------------------------------------------------- the compiled name

std::string CompiledExtension(const std::string& sourceName, int candidate)
{
  // Candidates from 1 up give numbered extensions, such as ".X07" for 7.
  if (candidate > 0) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, ".X%02d", candidate);
    return buffer;
  }
  // Candidate 0 keeps the last two letters of the source's extension: ".TXT" becomes ".XXT", and a
  // name without extension gets ".XXX". A source ending in ".XRC" yields its own name here, which
  // FindCompiledFile passes over because the file is no compiled one.
  std::string ext = UpperAZ(ExtensionOf(FileNameOf(sourceName)));
  if (ext.size() > 4) ext.resize(4);
  while (ext.size() < 4) ext += 'X';
  return ".X" + ext.substr(2);
}

// The result is shorter than n for a short file and empty when the file cannot be opened, so
// callers must check its length.
std::string ReadHead(const std::string& path, size_t n)
{
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.read(static_cast<qint64>(n));
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// ------------------------------------------------------- sub-source merge

struct TBlockCall {
  int32_t Offset = 0;  // of the call record
  uint16_t Length = 0;
  std::string Name;    // the first slot, as stored
  // The number of characters each slot can hold, without its length byte. The second name must be
  // cut to fit it.
  int SlotSize = 0;
};
struct TBlock {
  int32_t Start = 0;        // the start record
  int32_t EventTable = 0;   // its first event factor block
  int32_t End = 0;          // the end record
  std::vector<TBlockCall> Calls;
};

// The event blocks of a compiled main file with their calls.
bool FindBlocks(const std::string& compiled, std::vector<TBlock>& blocks)
{
  blocks.clear();
  TTextRecordReader reader;
  if (!reader.Open(compiled)) return false;
  std::string record;
  bool inBlock = false;
  bool expectTable = false;
  while (reader.Next(record)) {
    const int64_t at = reader.Offset();
    // The record right after a block start must be the block's event table, otherwise the file is
    // refused.
    if (expectTable) {
      if (RecordType(record) != rtEventFactors) return false;
      blocks.back().EventTable = static_cast<int32_t>(at);
      expectTable = false;
      continue;
    }
    if (IsEventStartRecord(record)) {
      blocks.push_back(TBlock{});
      blocks.back().Start = static_cast<int32_t>(at);
      inBlock = expectTable = true;
    } else if (IsEventEndRecord(record)) {
      if (!inBlock) return false;
      blocks.back().End = static_cast<int32_t>(at);
      inBlock = false;
    } else if (inBlock && RecordType(record) == rtDirective && record[6] == 'C') {
      TDirectiveRecord d;
      if (!ParseDirectiveRecord(record, d) || d.Payload.empty()) return false;
      const size_t n = static_cast<uint8_t>(d.Payload[0]);
      // Both slots together: a name of 8 bytes requires a payload of 18.
      if (d.Payload.size() != 2 * (n + 1)) return false;
      TBlockCall call;
      call.Offset = static_cast<int32_t>(at);
      call.Length = static_cast<uint16_t>(record.size());
      call.Name = d.Payload.substr(1, n);
      call.SlotSize = static_cast<int>(n);
      blocks.back().Calls.push_back(call);
    }
  }
  // A block without an end record makes the whole result invalid, even when all records could be
  // read.
  return !reader.Damaged() && !inBlock;
}

// Trimming removes the blanks with which the compiler padded a short extension.
std::string CallSourceName(const TBlockCall& call) { return Trim(Oem850ToUtf8(call.Name)); }

// The second slot of a call record: the sub-source's compiled name.
std::string CallCompiledName(TTextRecordWriter& w, const TBlockCall& call)
{
  const std::string r = w.Read(call.Offset, call.Length);
  const size_t at = kDirectiveRecordHead + 1 + static_cast<size_t>(call.SlotSize);
  if (r.size() <= at) return {};
  // The stored length is limited to the slot size, so a wrong length byte cannot reach beyond the
  // slot.
  const size_t n = std::min<size_t>(static_cast<uint8_t>(r[at]), static_cast<size_t>(call.SlotSize));
  return Trim(Oem850ToUtf8(r.substr(at + 1, n)));
}

// Appends an entry, inserting a new block before the end record when the
// chain is full.
void AppendInFile(TTextRecordWriter& w, TChain& chain, const TFactorCode* code, int32_t number)
{
  // Unlike Append, this works on a finished file, so a new block has to go in before the end
  // record.
  if (chain.Full()) {
    TChain single;
    single.Type = chain.Type;
    // The block is inserted with offset 0 because its place is known only afterwards. RewriteChain
    // must follow, to give it its real offset, links and entries.
    single.Offsets.push_back(0);
    chain.Offsets.push_back(w.InsertBeforeEnd(single.Block(0)));
  }
  if (code) chain.Codes.push_back(*code);
  else chain.Numbers.push_back(number);
}

void RewriteChain(TTextRecordWriter& w, const TChain& chain)
{
  for (size_t i = 0; i < chain.Offsets.size(); ++i) w.Rewrite(chain.Offsets[i], chain.Block(i));
}

// The sub-source's factors looked up in (or added to) the block's event
// table or the main table, and its mapping filled. The main file was just
// compiled, so the mapping is the empty block the compiler wrote.
bool MergeSubSource(TTextRecordWriter& w, const TBlock& block, const TBlockCall& call, const std::string& subCompiled)
{
  // Only the second record of the sub-source is needed, the first block of its main factor table;
  // ReadFactorChain follows the chain from there.
  TTextRecordReader sub;
  if (!sub.Open(subCompiled)) return false;
  std::string head;
  std::string first;
  if (!sub.Next(head) || !sub.Next(first)) return false;
  std::vector<TFactorCode> codes;
  if (!ReadFactorChain(subCompiled, first, &codes, nullptr)) return false;
  TChain main;
  TChain event;
  TChain mapping;
  // The mapping must still be empty. Filling it a second time would shift its entries against the
  // sub-source's numbers.
  if (!ReadChain(w, kFirstMainBlockOffset, rtMainFactors, main) ||
      !ReadChain(w, block.EventTable, rtEventFactors, event) ||
      !ReadChain(w, call.Offset + call.Length, rtMapping, mapping) || mapping.Offsets.size() != 1 ||
      !mapping.Numbers.empty())
    return false;
  // Entry k of the mapping belongs to factor k of the sub-source, so each code adds exactly one
  // entry, in order. If the first code is number 4 in the main table and the second is
  // time-dependent and new to an event table of two, the mapping receives 4 and kEventFactorBase +
  // 3.
  for (const TFactorCode& code : codes) {
    const bool time = IsTimeDependent(code);
    TChain& chain = time ? event : main;
    int n = chain.Find(code);
    if (n == 0) {
      AppendInFile(w, chain, &code, 0);
      n = static_cast<int>(chain.Codes.size());
    }
    AppendInFile(w, mapping, nullptr, n + (time ? kEventFactorBase : 0));
  }
  // The added codes exist only in memory up to this point; without the three rewrites the file
  // would hold empty or unlinked blocks.
  RewriteChain(w, main);
  RewriteChain(w, event);
  RewriteChain(w, mapping);
  return true;
}

// ----------------------------------------------------------- index file

bool BuildIndexFile(const std::string& compiled, const std::string& indexPath, const std::vector<TBlock>& blocks,
                    const std::vector<std::vector<std::string>>& subCompiled)
{
  // Lists the formulas of each event block in source order, numbered from 0 across all blocks. A
  // call appears as a call record followed by the formulas of its sub-source. subCompiled must be
  // arranged like the blocks and their calls.
  TTextRecordWriter index;
  index.Create(indexPath);
  index.Put(MakeIndexHeadRecord());
  TTextRecordWriter w;
  w.Open(compiled);
  TTextRecordReader reader;
  if (!reader.Open(compiled)) return false;
  int32_t number = 0;
  // Formula records of a file between two offsets (0, 0: the whole file).
  const auto formulas = [](TTextRecordReader& r, int64_t from, int64_t to, std::vector<TIndexFormula>& out) {
    std::string record;
    while (r.Next(record)) {
      const int64_t at = r.Offset();
      if (to > 0 && at >= to) break;
      if (at <= from || RecordType(record) != rtFormula) continue;
      TIndexFormula f;
      if (!FormulaRecordList(record, f.List)) return false;
      f.TextOffset = static_cast<int32_t>(at + static_cast<int64_t>(record.size()));
      out.push_back(std::move(f));
    }
    return !r.Damaged();
  };
  for (size_t b = 0; b < blocks.size(); ++b) {
    const TBlock& block = blocks[b];
    TEventBlockStart start;
    start.FirstFormula = number;
    // Taken before anything of the block is written, so it points to the block's first index
    // record.
    start.IndexOffset = index.Position();
    // The block's own records in order, calls in between.
    TTextRecordReader r;
    if (!r.Open(compiled)) return false;
    std::string record;
    size_t call = 0;
    while (r.Next(record)) {
      const int64_t at = r.Offset();
      if (at <= block.Start) continue;
      if (at >= block.End) break;
      if (RecordType(record) == rtFormula) {
        TIndexFormula f;
        if (!FormulaRecordList(record, f.List)) return false;
        // The offset directly behind the formula record, where the compiler put the record of its
        // text.
        f.TextOffset = static_cast<int32_t>(at + static_cast<int64_t>(record.size()));
        index.Put(MakeIndexFormulaRecord(f));
        ++number;
      } else if (call < block.Calls.size() && at == block.Calls[call].Offset) {
        std::vector<TIndexFormula> sub;
        TTextRecordReader subReader;
        if (!subReader.Open(subCompiled[b][call]) || !formulas(subReader, 0, 0, sub)) return false;
        const int32_t callAt = index.Position();
        TIndexCall entry;
        entry.FirstFormula = number;
        // With number 5 and three formulas in the sub-source the range is 5 to 7. A sub-source
        // without formulas gives a last number one below the first.
        entry.LastFormula = number + static_cast<int32_t>(sub.size()) - 1;
        // The call record precedes the formulas it covers, so the offset behind them is added up
        // beforehand from the record head and list length of each.
        int32_t after = callAt + kIndexCallLength;
        for (const TIndexFormula& f : sub) after += kIndexFormulaHead + static_cast<int32_t>(f.List.size());
        entry.After = after;
        index.Put(MakeIndexCallRecord(entry));
        for (TIndexFormula& f : sub) {
          // Ties the formula to its call in the main file; its text offset still counts within the
          // sub-source's compiled file.
          f.CallOffset = block.Calls[call].Offset;
          index.Put(MakeIndexFormulaRecord(f));
          ++number;
        }
        ++call;
      }
    }
    if (r.Damaged()) return false;
    // For a block without formulas this is one less than FirstFormula.
    start.LastFormula = number - 1;
    // The end record is a directive head plus one payload byte, so this is the offset of the
    // record after it.
    start.AfterEnd = block.End + kDirectiveRecordHead + 1;
    const std::string old = w.Read(block.Start, kDirectiveRecordHead + kEventStartPayload);
    TDirectiveRecord d;
    if (!ParseDirectiveRecord(old, d)) return false;
    // The new payload takes the place of the placeholder written by the compiler, while letter and
    // line number of the record are kept.
    d.Payload = MakeEventStartPayload(start);
    w.Rewrite(block.Start, MakeDirectiveRecord(d));
  }
  index.Close();
  w.Close();
  return true;
}

void ShowCompileProgress(ITextRunHost& host, const std::string& source)
{
  host.ShowProgress(FormatMessageArgs(kCompileProgress, {FileNameOf(source)}), 0);
  host.ProcessMessages();
}

// Returns true when a usable compiled file exists afterwards, with its name in compiledName. Force
// compiles even when the existing file is up to date.
bool CompileOne(const std::string& sourceName, std::string& compiledName, TTextCompileInfo& info, ITextRunHost& host,
                bool force)
{
  TCompiledHeader header;
  const bool upToDate = FindCompiledFile(sourceName, compiledName, header, info);
  if (compiledName.empty()) return false;
  if (upToDate && !force) {
    info.CompiledNow = false;
    return true;
  }
  // With force the header may be the one stored in the old file, so date and size are taken from
  // the source again.
  header.SourceDate = FileDateOf(sourceName);
  header.SourceSize = static_cast<uint32_t>(QFileInfo(Q(sourceName)).size());
  TSourceCompiler compiler(sourceName, compiledName, header, info, host);
  return compiler.Run();
}

}  // namespace

// ======================================================================= API

std::string TextFileDirectory(const std::string& fileName)
{
  // The result keeps its closing slash, so a file name can be appended directly; it is empty for a
  // bare name.
  const std::string path = PathFromStored(fileName);
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FindTextFile(const std::string& name, const std::string& baseDirectory, const std::string& textPath)
{
  const std::string n = PathFromStored(name);
  if (n.empty() || n.find('\0') != std::string::npos) return {};
  // An absolute name is looked up only where it points; the search directories do not apply.
  if (!n.empty() && n[0] == '/') return ExistingFile(n);
  const std::string path = PathFromStored(textPath);
  std::string texts;
  if (CParameter* p = Parameter()) texts = p->Folders[dfTextDateien];
  // Tried in this order: the base directory, the text path below it, the text path itself, the
  // text folder from the settings, the text path below that, and the bare name. The first existing
  // file wins, so a local text hides one of the same name in the text folder.
  std::vector<std::string> candidates;
  if (!baseDirectory.empty()) {
    candidates.push_back(Join(baseDirectory, n));
    // An absolute text path cannot be put below another directory, so only a relative one is
    // combined.
    if (!path.empty() && path[0] != '/') candidates.push_back(Join(Join(baseDirectory, AdjustPathBackslash(path, 0)), n));
  }
  if (!path.empty()) candidates.push_back(Join(path, n));
  if (!texts.empty()) {
    candidates.push_back(Join(texts, n));
    if (!path.empty() && path[0] != '/') candidates.push_back(Join(Join(texts, AdjustPathBackslash(path, 0)), n));
  }
  candidates.push_back(n);
  for (const std::string& c : candidates)
    if (std::string found = ExistingFile(c); !found.empty()) return found;
  return {};
}

std::string EventSideFileName(const std::string& sourceName, const std::string& sideName)
{
  return TextFileDirectory(sourceName) + sideName;
}

std::string PlaceInDirectoryOf(const std::string& name, const std::string& otherName)
{
  return TextFileDirectory(otherName) + FileNameOf(PathFromStored(name));
}

// There are three outcomes: true means the file is up to date and header and info are filled from
// it; false with a name means compile into that name; false with an empty name means the source
// cannot be read or no candidate is usable.
bool FindCompiledFile(const std::string& sourceName, std::string& compiledName, TCompiledHeader& header,
                      TTextCompileInfo& info)
{
  compiledName.clear();
  QFile source(Q(sourceName));
  if (!source.open(QIODevice::ReadOnly)) return false;
  const auto sourceSize = static_cast<uint32_t>(source.size());
  source.close();
  const uint32_t sourceDate = FileDateOf(sourceName);
  const std::string dir = TextFileDirectory(sourceName);
  const std::string fileName = UpperAZ(FileNameOf(sourceName));
  // Names are cut to 12 bytes here so that they compare equal with the name stored in a header.
  const std::string ownName = fileName.substr(0, 12);
  header = TCompiledHeader{};
  header.SourceName = ownName;
  const std::string base = BaseNameOf(fileName);
  // The index normally ends in ".EVX". A source that has this extension itself gets ".EVY", as the
  // index would otherwise overwrite it.
  header.IndexName = (base + (ExtensionOf(fileName) == ".EVX" ? ".EVY" : ".EVX")).substr(0, 12);
  header.SourceDate = sourceDate;
  header.SourceSize = sourceSize;
  for (int candidate = 0; candidate <= 97; ++candidate) {
    const std::string wanted = base + CompiledExtension(sourceName, candidate);
    const std::string name = PathNoCase(dir.empty() ? "." : AdjustPathBackslash(dir, 2), wanted);
    if (!IsFile(name)) {
      // The first free name is taken if a file can be created there.
      if (FileExistsOrCreatable(name)) {
        compiledName = name;
        return false;
      }
      continue;
    }
    // An existing file without a valid compiled header belongs to something else, so it is left
    // alone and the next candidate is tried.
    const std::string head = ReadHead(name, kHeaderRecordLength);
    TCompiledHeader stored;
    if (head.size() < static_cast<size_t>(kHeaderRecordLength) || !IsCompiledHeader(head) ||
        !ParseHeaderRecord(head, stored))
      continue;
    // Two sources can lead to one compiled name, for instance A.TXT and A.DXT, which both give
    // A.XXT. The file is taken over only when the source it names is gone from the directory.
    if (UpperAZ(stored.SourceName) != ownName) {
      if (FindFileNoCase(dir.empty() ? "." : AdjustPathBackslash(dir, 2), stored.SourceName).empty()) {
        compiledName = name;
        return false;
      }
      continue;
    }
    compiledName = name;
    bool upToDate = false;
    bool datePath = false;
    // With this flag neither the date nor the size of the source matters; the damage check below
    // still applies.
    if (stored.NoRecompile) {
      upToDate = true;
    } else {
      // The file's own date and size are compared as well, so one that was altered after its
      // completion is compiled again.
      const uint32_t ownDate = FileDateOf(name);
      const auto ownSize = static_cast<uint32_t>(QFileInfo(Q(name)).size());
      upToDate = datePath = stored.SourceDate == sourceDate && stored.SourceSize == sourceSize &&
                            stored.FileDate == ownDate && stored.FileSize == ownSize && stored.Complete;
    }
    // A damaged file is compiled anew, whatever its header says.
    if (upToDate && !CheckCompiledTextFile(name)) upToDate = false;
    if (!upToDate) return false;
    header = stored;
    info.HasEventBlocks = stored.HasEventBlocks;
    info.HasEventCalls = stored.HasEventCalls;
    info.HasCalls = stored.HasCalls;
    info.IndexName = stored.IndexName;
    // Left unset for a file accepted through NoRecompile, which then does not influence the age
    // check of the index.
    if (datePath) info.CompiledDate = stored.FileDate;
    return true;
  }
  return false;
}

// Compiles a single source without looking at sub-sources: calls in event blocks keep an empty
// mapping and no index is built.
bool CompileOneTextFile(const std::string& sourceName, std::string& compiledName, TTextCompileInfo& info,
                        ITextRunHost* host)
{
  ITextRunHost& h = host ? *host : SilentTextRunHost();
  return CompileOne(sourceName, compiledName, info, h, false);
}

// Compiles a main source with the sub-sources of its event blocks, merges their factors and brings
// the index up to date. Any failure along the way, including a missing sub-source, gives false.
bool CompileTextFile(const std::string& sourceName, std::string& compiledName, const std::string& baseDirectory,
                     const std::string& textPath, ITextRunHost* hostIn, TTextCompileInfo* infoOut)
{
  ITextRunHost& host = hostIn ? *hostIn : SilentTextRunHost();
  TTextCompileInfo local;
  TTextCompileInfo& info = infoOut ? *infoOut : local;
  info.MainSource = true;
  struct TClearStatus {
    ITextRunHost& H;
    // The destructor clears the status text on every way out, exceptions included.
    ~TClearStatus() { H.ShowStatusText(""); }
  } clearStatus{host};
  host.ShowStatusText("");
  // A sub-source compiled anew while its main file was up to date makes the
  // main file compile anew too, so that its mapping is built from scratch.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Flags of the first attempt must not survive into the second, and MainSource has to be set
    // again after the reset.
    info = TTextCompileInfo{};
    info.MainSource = true;
    ShowCompileProgress(host, sourceName);
    if (!CompileOne(sourceName, compiledName, info, host, attempt > 0)) return false;
    uint32_t newest = info.CompiledDate;
    bool anyNow = info.CompiledNow;
    // Without event blocks there is nothing to merge and no index to build.
    if (!info.HasEventBlocks) return true;
    std::vector<TBlock> blocks;
    if (!FindBlocks(compiledName, blocks)) return false;
    std::vector<std::vector<std::string>> subCompiled(blocks.size());
    bool restart = false;
    TTextRecordWriter w;
    w.Open(compiledName);
    for (size_t b = 0; b < blocks.size() && !restart; ++b) {
      for (const TBlockCall& call : blocks[b].Calls) {
        const std::string name = CallSourceName(call);
        const std::string found = FindTextFile(name, baseDirectory, textPath);
        ShowCompileProgress(host, found.empty() ? name : found);
        TTextCompileInfo sub;
        sub.MainSource = false;
        std::string subName;
        if (found.empty() || !CompileOne(found, subName, sub, host, false)) {
          w.Close();
          ConfirmBox(FormatMessageArgs("Datei \"%s\" konnte nicht übersetzt werden! Vorgang wird abgebrochen.",
                                       {found.empty() ? name : found}),
                     mtError, mbOK);
          return false;
        }
        newest = std::max(newest, sub.CompiledDate);
        // When compiled as a sub-source, a text with blocks or calls already fails in Directive.
        // These flags can still be set when its compiled file was made earlier with the text as a
        // main source.
        if (sub.HasEventBlocks || sub.HasCalls) {
          w.Close();
          ConfirmBox(FormatMessageArgs("Datei \"%s\" enhält Unterdateien ! Übersetzung wird abgebrochen.", {found}),
                     mtError, mbOK);
          return false;
        }
        // The main file's mapping is already filled, and MergeSubSource accepts only an empty one.
        // In the second attempt the main file is freshly compiled, so this condition cannot hold
        // again.
        if (sub.CompiledNow && !info.CompiledNow) {
          restart = true;
          break;
        }
        anyNow = anyNow || sub.CompiledNow;
        // An unchanged main file already holds the compiled names and mappings from its own
        // compilation, so both steps are skipped.
        if (info.CompiledNow) {
          // The slot keeps as many trailing characters as the name slot has.
          std::string r = w.Read(call.Offset, call.Length);
          std::string compiledFile = UpperAZ(Utf8ToOem850(FileNameOf(subName)));
          if (compiledFile.size() > static_cast<size_t>(call.SlotSize))
            compiledFile = compiledFile.substr(compiledFile.size() - static_cast<size_t>(call.SlotSize));
          const size_t at = kDirectiveRecordHead + 1 + static_cast<size_t>(call.SlotSize);
          r[at] = static_cast<char>(compiledFile.size());
          std::copy(compiledFile.begin(), compiledFile.end(), r.begin() + static_cast<std::ptrdiff_t>(at + 1));
          w.Rewrite(call.Offset, r);
          if (!MergeSubSource(w, blocks[b], call, subName)) {
            w.Close();
            return false;
          }
        }
        // Added once for each call in order, because BuildIndexFile finds the file by the same
        // block and call index.
        subCompiled[b].push_back(PlaceInDirectoryOf(CallCompiledName(w, call), found));
      }
    }
    // Closed before the main file is compiled again or opened by the index builder.
    w.Close();
    if (restart) continue;
    const std::string indexPath = EventSideFileName(compiledName, info.IndexName);
    const bool indexMissing = !IsFile(indexPath);
    // The index is built anew when anything was compiled, or when it is missing, older than the
    // newest compiled file or fails its check.
    if (anyNow || indexMissing || FileDateOf(indexPath) < newest || !CheckEventIndexFile(indexPath)) {
      if (!BuildIndexFile(compiledName, indexPath, blocks, subCompiled)) return false;
    }
    TCompiledHeader flags;
    // Merging and indexing change the compiled file after Run completed its header, while
    // FindCompiledFile compares the stored date and size with those of the file. The header is
    // therefore finished once more as the last step.
    FinishCompiledHeader(compiledName, flags, false);
    return true;
  }
  return false;
}
