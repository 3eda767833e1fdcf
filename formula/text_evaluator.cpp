/*
 * Runs a compiled interpretation text record by record and writes the passages whose conditions
 * hold. RunLoop compiles the current source, lets EvaluateTextFile walk its records, and takes the
 * name handed back as the next source; a stack of frames brings a called text back to its caller.
 * An event block is first searched over a time range, which only collects hits; after that
 * ReadNextRecord delivers the hits' passages in place of the plain sequence until the text goes on
 * behind the block. The formula object, its globals and its clock are shared with the rest of the
 * program, so PrepareRun must have set them before a run, and the code puts the modes and the
 * clock back afterwards.
 */
#include "formula/text_evaluator.h"

#include <QFile>

#include <algorithm>

#include "calc/aspects.h"
#include "calc/horoscope_base.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/parameter.h"
#include "core/process.h"
#include "core/data_dirs.h"
#include "core/time_value.h"
#include "data/output_services.h"
#include "formula/formel.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_host.h"
#include "formula/formula_state.h"
#include "formula/placeholders.h"
#include "formula/text_compiler.h"
#include "formula/text_file_records.h"
#include "formula/text_run_host.h"

namespace {

constexpr const char* kEvaluating = "Datei \"%s\" wird ausgewertet|Auswertung abbrechen?";

std::string FileNameOf(const std::string& path)
{
  // Only '/' separates directories here; a name without one is returned whole.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Strips blanks and control characters at both ends. The comparison is unsigned because UTF-8
// bytes from 0x80 up would be negative as a signed char and would be cut off as blanks.
std::string Trim(std::string s)
{
  while (!s.empty() && static_cast<uint8_t>(s.back()) <= ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && static_cast<uint8_t>(s[i]) <= ' ') ++i;
  return s.substr(i);
}

// Unlike Trim this leaves the indentation at the line's start alone.
std::string RightTrim(std::string s)
{
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

bool IsEndOfHit(const std::string& record)
{
  // A hit's passage has no length of its own: it runs until the next formula, the end record, the
  // border of an event block or a call directive. The size check comes before byte 6, the
  // directive's letter, is read.
  const uint8_t type = RecordType(record);
  if (type == rtFormula || type == rtEnd) return true;
  if (type != rtDirective || record.size() < 7) return false;
  return IsEventStartRecord(record) || IsEventEndRecord(record) || record[6] == 'C';
}

// Missing pair memories end a text: error 15 carries the horoscope's number.
const char* MissingHoroscopeText(int code)
{
  switch (code) {
    case 1: return "Paarspeicher A ist nicht gefüllt. Deutung wird abgerbrochen. ";
    case 2: return "Paarspeicher B ist nicht gefüllt. Deutung wird abgerbrochen. ";
    default: return "Horoskop-Datensatz ist nicht gefüllt. Deutung wird abgerbrochen. ";
  }
}

}  // namespace

TTextCallFrame TTextCallStack::Pop()
{
  // An empty stack yields a default frame; RunLoop sets the return marker only while a frame is
  // waiting.
  if (Frames_.empty()) return {};
  TTextCallFrame f = std::move(Frames_.back());
  Frames_.pop_back();
  return f;
}

// The files of the source being evaluated.
struct TTextRun::TOpenFiles {
  QFile Source;
  TTextRecordReader Compiled;
  TTextRecordReader Index;
  int64_t Size = 0;
  int64_t Pos = 0;  // of the next record in the compiled file
};

// A null host is replaced by the silent one, so Host_ is used without a null check from here on.
TTextRun::TTextRun(ITextRunHost* host) : Host_(host ? host : &SilentTextRunHost()), Files_(std::make_unique<TOpenFiles>())
{
}

// Defined here because TOpenFiles is complete only in this file, and the unique_ptr needs the
// complete type to delete it.
TTextRun::~TTextRun() = default;

void TTextRun::SetHoroscopes(THorBasis0* first, THorBasis0* second, THorBasis0* third)
{
  // Only the pointers are kept, so the horoscopes must outlive the run. Each may be null;
  // PrepareRun then leaves it uncomputed.
  Horoscopes_ = {first, second, third};
}

THorBasis0* TTextRun::Horoscope(int index) const
{
  return index >= 0 && index < 3 ? Horoscopes_[static_cast<size_t>(index)] : nullptr;
}

// ------------------------------------------------------------------- run

void TTextRun::PrepareRun()
{
  // SourceName must be set before this, since the base directory is taken from it. Condition_
  // starts at 1 so that directives and texts standing before the first formula take effect.
  FormelGlobals().ErrorFlag = false;
  CFormel& f = SharedFormel();
  f.EventSort = 1;
  Condition_ = 1;
  f.ClearTextVariables();
  Stack_.Clear();
  BaseDirectory = TextFileDirectory(SourceName);
  f.Memory().SetValue(0, 3.0);
  // This attribute is the level WriteTextRecord reads. The value 3 lets both '#' texts (odd) and
  // '*' texts (2 or more) through until something changes it.
  f.Memory().SetAttribute(0, 1, 3);
  if (CAspekte* aspects = GlobalAspectSet()) aspects->SelectGroup(7);
  for (THorBasis0* h : Horoscopes_)
    if (h != nullptr) h->ComputeAll(0, false);
  f.SetHoroscopes(Horoscopes_[0], Horoscopes_[1], Horoscopes_[2], nullptr);
}

void TTextRun::RunLoop()
{
  Running_ = true;
  // Clears the running flag on leaving by exception too; EvaluateTextFile passes on formula errors
  // it does not handle.
  struct TEnd {
    bool& Flag;
    ~TEnd() { Flag = false; }
  } end{Running_};
  while (!SourceName.empty()) {
    Host_->SetStopEnabled(true);
    // The marker is no file name. EvaluateTextFile replaces it with the names from the popped
    // frame, whose source was compiled before the call.
    if (SourceName != kTextReturnMarker) {
      // A failed compilation ends the whole run, even when callers are still waiting on the stack.
      if (!CompileTextFile(SourceName, CompiledName, BaseDirectory, TextPath, Host_)) {
        SourceName.clear();
        break;
      }
    }
    const std::string next = EvaluateTextFile();
    // Cleared before the next name is looked up, so that a file that is not found does not start
    // the same text again; the run then falls back to a waiting caller or ends.
    SourceName.clear();
    if (!next.empty()) {
      const std::string found = FindTextFile(next, BaseDirectory, TextPath);
      if (found.empty()) {
        ConfirmBox(FormatMessageArgs("Datei \"%s\" konnte nicht gefunden werden!", {next}), mtConfirmation, mbOK);
      } else {
        SourceName = found;
        // Names in the next text are searched from that text's own directory first.
        BaseDirectory = TextFileDirectory(found);
      }
    }
    if (SourceName.empty() && Stack_.NotEmpty()) SourceName = std::string(kTextReturnMarker);
  }
}

// ----------------------------------------------------------- evaluation

void TTextRun::SetBusy(bool busy, const std::string& text)
{
  Host_->SetStopEnabled(busy);
  if (busy) Host_->ShowProgress(text, 0);
  else Host_->ShowStatusText(text);
}

bool TTextRun::ConfirmStop(int question, const std::string& fileName)
{
  // The two groups of questions differ in their buttons: for 1 and 2 Yes stops, for the error
  // questions OK stops and Cancel goes on.
  bool stop = false;
  switch (question) {
    case 1: stop = ConfirmBox("Text-Auswertung abbrechen?", mtConfirmation, mbYes | mbNo) == mrYes; break;
    case 2: stop = ConfirmBox("Ereignis-Untersuchung abbrechen?", mtConfirmation, mbYes | mbNo) == mrYes; break;
    case 3:
      stop = ConfirmBox(FormatMessageArgs("Fehler in Datei \"%s\" : Nicht alle Planetenfaktoren verfügbar", {fileName}),
                        mtConfirmation, mbOK | mbCancel) == mrOk;
      break;
    default:
      stop = ConfirmBox(FormatMessageArgs("Fehler in Datei \"%s\" : Formel kann nicht ausgewertet werden", {fileName}),
                        mtConfirmation, mbOK | mbCancel) == mrOk;
      break;
  }
  if (stop) SetBusy(false, "");
  return stop;
}

bool TTextRun::OpenCurrentFiles()
{
  // Either both files end up open or neither. The event index is left alone here and in
  // CloseFiles, because GoToHit changes files while it still reads hits from the index.
  CloseFiles();
  Files_->Source.setFileName(QString::fromStdString(SourceName));
  if (!Files_->Source.open(QIODevice::ReadOnly)) return false;
  if (!Files_->Compiled.Open(CompiledName)) {
    Files_->Source.close();
    return false;
  }
  Files_->Size = Files_->Compiled.Size();
  return true;
}

void TTextRun::CloseFiles()
{
  if (Files_->Source.isOpen()) Files_->Source.close();
  Files_->Compiled.Close();
}

bool TTextRun::ReadPlain(std::string& record, bool progress)
{
  // A record holds the length of the one after it, so reading in sequence needs both Pos and
  // NextLength_. Whoever moves Pos must set NextLength_ to match, as ReadAtOffset and the return
  // from a call do.
  if (!Files_->Compiled.ReadAt(Files_->Pos, NextLength_, record)) return false;
  Files_->Pos += static_cast<int64_t>(record.size());
  NextLength_ = NextRecordLength(record);
  if (progress && Files_->Size > 0)
    Host_->ShowProgress("", static_cast<double>(Files_->Pos - 1) / static_cast<double>(Files_->Size) * 100.0);
  return true;
}

// A record at an offset, its length taken from itself.
bool TTextRun::ReadAtOffset(int64_t offset, std::string& record)
{
  // Used for jumps, where no preceding record has told the length. Afterwards ReadPlain can carry
  // on from the record behind this one.
  Files_->Pos = offset;
  if (!Files_->Compiled.ReadAt(offset, 0, record)) return false;
  Files_->Pos += static_cast<int64_t>(record.size());
  NextLength_ = NextRecordLength(record);
  return true;
}

bool TTextRun::ReadNextRecord(std::string& record)
{
  if (EventTexts_) return NextEventRecord(record);
  return ReadPlain(record, true);
}

bool TTextRun::LoadMainFactors(const std::string& firstBlock)
{
  // Loading alone is not enough: the formulas need the computed values. Exceptions are left to the
  // caller, since a missing horoscope is treated differently from other errors.
  CFormel& f = SharedFormel();
  if (!f.LoadFactorTable(CompiledName, TFactorTableKind::Main, firstBlock)) return false;
  return f.ComputeFactorTable();
}

std::string TTextRun::EvaluateTextFile()
{
  Host_->ShowStatusText("");
  SetBusy(true, FormatMessageArgs(kEvaluating, {FileNameOf(SourceName)}));
  Host_->ProcessMessages();
  std::string next;
  LastKind_ = 0;
  CancelRequest_ = false;
  EndFile_ = false;
  EventTexts_ = false;
  // Must be determined before the frame overwrites SourceName with the caller's real name.
  const bool returning = SourceName == kTextReturnMarker;
  int64_t resume = 0;
  if (returning) {
    TTextCallFrame frame = Stack_.Pop();
    SourceName = frame.SourceName;
    CompiledName = frame.CompiledName;
    NextLength_ = frame.NextLength;
    resume = frame.Position;
    IndexName_ = frame.IndexName;
    SetBusy(true, FormatMessageArgs(kEvaluating, {SourceName}));
  }
  // Stands before the files are opened so that each way out, a failed opening and an exception
  // included, closes the files, resets the modes and ends the busy display.
  struct TClose {
    TTextRun& Run;
    ~TClose()
    {
      Run.CloseFiles();
      Run.Files_->Index.Close();
      Run.EventTexts_ = false;
      FormelGlobals().EventMode = false;
      FormelGlobals().MappingMode = false;
      Run.SetBusy(false, "");
      if (IScriptPrompts* prompts = ScriptPrompts()) prompts->AbfrageFree();
    }
  } close{*this};
  if (!OpenCurrentFiles()) return next;
  try {
    if (!returning) {
      Files_->Pos = 0;
      // The header has no predecessor to announce its length, so the fixed length starts the
      // chain.
      NextLength_ = kHeaderRecordLength;
    } else {
      // The called text has left its own factor table in the shared formula object, so the
      // caller's table is loaded again before its formulas go on. This read changes neither Pos
      // nor NextLength_.
      std::string block;
      if (Files_->Compiled.ReadAt(kFirstMainBlockOffset, kFactorBlockLength, block)) {
        try {
          LoadMainFactors(block);
        } catch (const EFunkError&) {
          // Reported where the caller's formulas need them.
        }
      }
      // Together with NextLength_ from the frame this continues with the record directly behind
      // the call directive.
      Files_->Pos = resume;
    }
    while (true) {
      Host_->ProcessMessages();
      // CancelRequest_ is set when an event search was cancelled, so that the user is then asked
      // whether the whole text shall stop as well. Yes also empties the stack, otherwise RunLoop
      // would return to the caller.
      if (CancelRequest_ || Host_->AbortRequested()) {
        CancelRequest_ = false;
        if (ConfirmStop(1, SourceName)) {
          Stack_.Clear();
          return {};
        }
        // No: the run goes on and the question waits for the next request.
        Host_->SetAbortFlag(false);
      }
      std::string record;
      if (!ReadNextRecord(record)) {
        ConfirmBox(FormatMessageArgs("Schwerer Fehler in der Datei \"%s\"", {CompiledName}), mtConfirmation, mbOK);
        return next;
      }
      ActOnRecord(record, next);
      // A following length of 0 ends the text; an 'E' directive without payload sets it to 0 for
      // the same effect.
      if (EndFile_ || NextLength_ == 0) break;
    }
  } catch (const EFunkError& e) {
    // Only position 15 is handled here. The empty result ends this text alone: the stack is
    // untouched, so a waiting caller still resumes.
    if (e.Position() != 15) throw;
    ConfirmBox(MissingHoroscopeText(e.Code()), mtConfirmation, mbOK);
    if (IScriptPrompts* prompts = ScriptPrompts()) prompts->AbfrageFree();
    return {};
  }
  return next;
}

bool TTextRun::ActOnRecord(const std::string& record, std::string& nextName)
{
  switch (RecordType(record)) {
    case rtHeader: {
      TCompiledHeader header;
      if (ParseHeaderRecord(record, header)) IndexName_ = header.IndexName;
      break;
    }
    case rtMainFactors: {
      TFactorBlock block;
      // Only the first block of a chain triggers loading; a block with a predecessor belongs to a
      // table already dealt with and is passed over.
      if (!ParseFactorBlock(record, block) || block.Previous != 0) break;
      bool ok = false;
      try {
        ok = LoadMainFactors(record);
      } catch (const EFunkError& e) {
        if (e.Position() == 15) throw;
      }
      if (!ok && ConfirmStop(3, SourceName)) EndFile_ = true;
      break;
    }
    case rtFormula: {
      std::string list;
      // The result decides over the directives and texts up to the next formula. When a formula
      // cannot be evaluated and the user goes on, the condition becomes 0 and its passages are
      // left out.
      bool failed = !FormulaRecordList(record, list);
      if (!failed) {
        CFormel& f = SharedFormel();
        f.SetFactorList(list);
        try {
          bool error = false;
          Condition_ = f.EvalBoolean(error) ? 1 : 0;
        } catch (const EFunkError& e) {
          if (e.Position() == 15) throw;
          failed = true;
        }
      }
      if (failed) {
        if (ConfirmStop(4, SourceName)) EndFile_ = true;
        else Condition_ = 0;
      }
      break;
    }
    case rtDirective:
      if (Condition_ != 0) Directive(record, nextName);
      break;
    case rtText: WriteTextRecord(record); break;
    default: break;
  }
  return true;
}

void TTextRun::Directive(const std::string& record, std::string& nextName)
{
  TDirectiveRecord d;
  if (!ParseDirectiveRecord(record, d)) return;
  // The converted text serves the directives that carry words. Those with flag bytes or lengths
  // read d.Payload, because the code page conversion could change such bytes.
  const std::string text = Oem850ToUtf8(d.Payload);
  const auto expanded = [&](const std::string& s) {
    return ExpandHoroscopePlaceholders(s, Horoscopes_[0], Horoscopes_[1], Horoscopes_[2]);
  };
  switch (d.Letter) {
    // These three letters are the byte values 1 to 3, not the digits.
    case 1:
      if (Rtf_) Rtf_->DefineStyle(text);
      break;
    case 2:
      if (Rtf_) Rtf_->SetStyle(text);
      break;
    case 3: Host_->SetCaption(expanded(text)); break;
    case '@':
      // Chains to another text without pushing a frame, so a caller already waiting is still
      // returned to when the chain ends. Without a name the stack is emptied and the whole run
      // ends.
      nextName = Trim(text);
      if (nextName.empty()) Stack_.Clear();
      EndFile_ = true;
      break;
    case 'A': {
      if (d.Payload.size() < 3 || !Rtf_) break;
      // Three flag bytes: 1, 0, 1 gives "BOLD;UNDERLINE;", and three zeros give "REGULAR".
      std::string style;
      if (d.Payload[0] != 0) style += "BOLD;";
      if (d.Payload[1] != 0) style += "ITALIC;";
      if (d.Payload[2] != 0) style += "UNDERLINE;";
      Rtf_->SetStyle(style.empty() ? "REGULAR" : style);
      break;
    }
    case 'B':
      if (Rtf_ && !d.Payload.empty()) Rtf_->SetStyle(d.Payload[0] == 1 ? "ALIGN=BLOCK" : "NORMAL");
      break;
    case 'C': {
      // Only the form outside event blocks: the name and the source offset.
      if (d.Payload.size() < 5) break;
      // The last four bytes are the offset and are not used here; the size check leaves at least
      // one byte of name. Blanks inside the name are removed too.
      std::string name = Oem850ToUtf8(d.Payload.substr(0, d.Payload.size() - 4));
      name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
      TTextCallFrame frame;
      frame.SourceName = SourceName;
      frame.CompiledName = CompiledName;
      frame.IndexName = IndexName_;
      // Pos and NextLength_ already stand behind this directive, so the return does not run the
      // call again.
      frame.Position = Files_->Pos;
      frame.NextLength = NextLength_;
      Stack_.Push(std::move(frame));
      nextName = name;
      EndFile_ = true;
      break;
    }
    case 'D': RunCommand(Trim(text)); break;
    case 'E':
      if (d.Payload.empty()) {
        // Three forms share the letter: without payload it ends the text, a start record runs the
        // search, and the remaining form ends the output of event texts.
        NextLength_ = 0;
      } else if (IsEventStartRecord(record)) {
        if (RunEventBlock(record)) CancelRequest_ = true;
      } else {
        EventTexts_ = false;
      }
      break;
    case 'F':
    case 'H': {
      const std::string line = text.find('<') != std::string::npos
                                   ? ExpandInterpretationPlaceholders(text, Horoscopes_[0], Horoscopes_[1], Horoscopes_[2])
                                   : text;
      if (Rtf_) {
        if (d.Letter == 'F') Rtf_->AddFooterLine(line);
        else Rtf_->AddHeaderLine(line);
      }
      break;
    }
    case 'O':
      if (IScriptPrompts* prompts = ScriptPrompts()) prompts->AbfrageShow(text);
      break;
    case 'P': {
      std::string path = text;
      size_t i = 0;
      while (i < path.size() && path[i] == ' ') ++i;
      // Takes effect for later searches, both for the next text and for the sources called by
      // event hits.
      TextPath = AdjustPathBackslash(path.substr(i), 0);
      break;
    }
    case 'S':
      if (Rtf_) Rtf_->NewPage();
      break;
    case 'T':
      if (Rtf_ && !d.Payload.empty()) Rtf_->SetStyle(d.Payload[0] == 1 ? "MACRO" : "NORMAL");
      break;
    default: break;
  }
}

void TTextRun::RunCommand(const std::string& command)
{
  if (command.empty()) return;
  // A text may come from anyone: its command runs only when the user agrees,
  // without a shell, in the text directory.
  const std::string question = "Die Deutung möchte ein Programm starten:\r\n" + command + "\r\nAusführen?";
  if (ConfirmBox(question, mtConfirmation, mbYes | mbNo, 0, "", 2) != mrYes) return;
  std::string folder;
  if (CParameter* p = Parameter()) folder = AdjustPathBackslash(p->Folders[dfTextDateien], 2);
  // A configured folder that does not exist is dropped rather than handed on as the working
  // directory.
  if (!folder.empty() && !DirExists(folder)) folder.clear();
  RunAndWaitIn(folder, command, 5);
}

void TTextRun::WriteTextRecord(const std::string& record)
{
  TTextRecord t;
  if (!ParseTextRecord(record, t)) return;
  bool write = Condition_ != 0;
  // Level 1 admits '#' but not '*', level 2 admits '*' but not '#', level 3 admits both. Other
  // kinds do not depend on the level.
  const int level = SharedFormel().Memory().GetAttribute(0, 1);
  if (t.Kind == '#' && (level & 1) == 0) write = false;
  if (t.Kind == '*' && level < 2) write = false;
  // A repeated hit writes only its 'W' passages, a first one only the others. Outside event texts
  // 'W' passages are not written at all.
  if (EventTexts_) {
    if (t.Kind == 'W') write = write && Hits_.Repeat;
    else write = write && !Hits_.Repeat;
  } else if (t.Kind == 'W') {
    write = false;
  }
  if (!write) return;
  // Successive 'W' passages run on in one paragraph; before any other passage an open paragraph is
  // closed.
  if (Rtf_ && !(LastKind_ == 'W' && t.Kind == 'W') && Rtf_->ParagraphOpen()) Rtf_->EndParagraph();
  LastKind_ = static_cast<char>(t.Kind);
  // The passage is read whole and split into its lines.
  const int64_t size = Files_->Source.size();
  if (t.Start < 0 || t.Start >= size || t.End < t.Start) return;
  // End is the offset of the last byte, inclusive: Start 100 and End 149 read 50 bytes. An End
  // beyond the file is cut to its size.
  const int64_t end = std::min<int64_t>(t.End + 1, size);
  if (!Files_->Source.seek(t.Start)) return;
  const QByteArray bytes = Files_->Source.read(end - t.Start);
  std::string passage(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (passage.empty() || (passage.back() != '\n' && passage.back() != '\r')) passage += "\r\n";
  size_t pos = 0;
  while (pos < passage.size()) {
    size_t stop = passage.find_first_of("\r\n", pos);
    if (stop == std::string::npos) stop = passage.size();
    std::string line = Oem850ToUtf8(passage.substr(pos, stop - pos));
    // CR LF counts as one line end, otherwise each line would be followed by an empty one, which
    // ends the paragraph below.
    if (stop < passage.size() && passage[stop] == '\r' && stop + 1 < passage.size() && passage[stop + 1] == '\n')
      ++stop;
    pos = stop + 1;
    if (line.find('<') != std::string::npos)
      line = ExpandHoroscopePlaceholders(line, Horoscopes_[0], Horoscopes_[1], Horoscopes_[2]);
    // Trimmed after the placeholders are expanded, so a line whose placeholders yield nothing
    // counts as empty and ends the paragraph.
    line = RightTrim(line);
    if (IScriptPrompts* prompts = ScriptPrompts())
      if (prompts->AbfrageShowing()) prompts->AbfrageDetach();
    if (!Rtf_) continue;
    if (line.empty()) Rtf_->EndParagraph();
    else Rtf_->WriteText(line);
  }
}

// --------------------------------------------------------------- events

bool TTextRun::RunEventBlock(const std::string& startRecord)
{
  // Steps the clock through the search range, evaluates the block's formulas from the index at
  // each step and records those that hold. No text is written here; the hits are sorted and
  // EventTexts_ makes the following reads deliver them. Returns true when the user cancelled.
  Host_->SetStatusClock(false);
  Host_->ProcessMessages();
  Host_->ShowStatusText("");
  SetBusy(true, "Ereignisauswertung|Auswertung abbrechen?");
  Host_->ProcessMessages();
  CFormel& f = SharedFormel();
  TFormelGlobals& g = FormelGlobals();
  CEphTime& clock = FormelClock();
  CEphTime saved;
  // The search moves the shared clock; the saved time is put back once the hits are sorted.
  saved.Assign(clock);
  clock.SetUTHour(0);
  Hits_.Clear();
  TEventBlockStart start;
  ParseEventStart(startRecord, start);
  Hits_.FirstFormula = start.FirstFormula;
  Hits_.LastFormula = start.LastFormula;
  Hits_.IndexOffset = start.IndexOffset;
  Hits_.AfterBlock = start.AfterEnd;
  // Pos stands behind the start record, so this is the record's own offset. GoToHit uses it to
  // refuse a continuation that would lead back into or before the block.
  BlockStart_ = Files_->Pos - static_cast<int64_t>(startRecord.size());
  bool cancelled = false;
  std::string table;
  // The event factor table must directly follow the start record. Without it nothing is searched
  // and the block yields no hits.
  bool loaded = ReadPlain(table, false) && RecordType(table) == rtEventFactors;
  try {
    loaded = loaded && f.LoadFactorTable(CompiledName, TFactorTableKind::Event, table);
  } catch (const EInOutError&) {
    loaded = false;
  }
  const std::string indexPath = EventSideFileName(SourceName, IndexName_);
  if (loaded && Files_->Index.Open(indexPath, true) && start.LastFormula >= start.FirstFormula) {
    g.EventMode = true;
    const double from = f.SearchStart;
    const double to = f.SearchEnd;
    // A step of 0 or less would never reach the end: one step is evaluated.
    const double step = f.TimeStep > 0 ? f.TimeStep : 0;
    const bool single = step <= 0;
    // The call whose mapping is loaded, or was last tried. Formulas of one call share it, so it is
    // read once per change of call and a failed load is not repeated for each formula.
    int32_t mappingCall = -1;
    bool mappingLoaded = false;
    try {
      // The loop adds a step before evaluating, so the clock starts one step early: from 100 with
      // step 1 it is set to 99 and the first evaluation is at 100.
      clock.SetJulianDay(from - step);
    } catch (const EMathError&) {
      cancelled = false;
    }
    while (true) {
      double t = 0;
      try {
        clock.SetJulianDay(clock.GetJulianDay() + step);
        t = clock.GetJulianDay();
      } catch (const EMathError&) {
        break;
      }
      if (to - from != 0)
        Host_->ShowProgress("", std::clamp((clock.GetJulianDay0h() - from) * 100.0 / (to - from), 0.0, 100.0));
      Host_->ProcessMessages();
      // A step whose points cannot be computed (a derived horoscope beyond
      // the ephemeris's years) finds nothing; the search goes on.
      bool computed = true;
      try {
        f.ComputeEventFactorTable();
      } catch (const std::exception&) {
        computed = false;
      }
      // Each step walks the index from its start again. previous begins as true, so a call
      // standing before any formula is open.
      int64_t pos = start.IndexOffset;
      int64_t skipLimit = 0;
      bool previous = true;
      bool enabled = true;
      TIndexFormula current;
      int32_t currentOffset = 0;
      for (int64_t n = start.FirstFormula; n <= start.LastFormula; ++n) {
        // After a call with formulas 5 to 7 was refused at n = 5, skipLimit is 8: 6 and 7 are
        // passed over here, and 8 reads its entry where the call's After points.
        if (n < skipLimit) continue;
        skipLimit = 0;
        bool haveFormula = false;
        // Call entries before formula n: a false condition passes the
        // called formulas over; a call without formulas leads on at once.
        while (!haveFormula) {
          std::string entry;
          if (!Files_->Index.ReadAt(pos, 0, entry)) break;
          const int64_t entryAt = pos;
          pos += static_cast<int64_t>(entry.size());
          if (RecordType(entry) == rtIndexCall) {
            TIndexCall call;
            // A damaged entry that leads back would never end the step; one
            // whose formulas are not counted from the formula it stands
            // before, up to at most the block's last, would pass over
            // formulas it does not hold.
            if (!ParseIndexCallRecord(entry, call) || call.After <= entryAt || call.FirstFormula != n ||
                call.LastFormula < n - 1 || call.LastFormula > start.LastFormula)
              break;
            // The condition of a call is the result of the formula evaluated before it. When true,
            // pos simply runs on into the called formulas.
            enabled = previous;
            if (!previous && call.LastFormula >= call.FirstFormula) {
              pos = call.After;
              skipLimit = static_cast<int64_t>(call.LastFormula) + 1;
              break;
            }
            // A refused call without formulas covers no numbers, so only pos moves and the entry
            // for the same n is read next.
            if (!previous) pos = call.After;
            continue;
          }
          if (!ParseIndexFormulaRecord(entry, current)) break;
          currentOffset = static_cast<int32_t>(entryAt);
          if (current.CallOffset == 0) enabled = true;
          haveFormula = true;
        }
        // A refused call leaves the inner loop without a formula; this must be told apart from an
        // unreadable index, which ends the step on the next line.
        if (n < skipLimit) continue;
        if (!haveFormula) break;
        bool result = false;
        if (computed) {
          try {
            if (current.CallOffset != 0 && mappingCall != current.CallOffset) {
              mappingLoaded = false;
              mappingCall = current.CallOffset;
              mappingLoaded = f.LoadFactorMapping(MainCompiledOrCurrent(), current.CallOffset);
            }
            // Without its mapping a called text's formula would read the main
            // file's factors under its own numbers, points it does not name:
            // it finds nothing.
            if (current.CallOffset == 0 || mappingLoaded) {
              // Mapping is switched on for this one evaluation and off again after the catch, so
              // that an exception cannot leave it on for a formula of the main file.
              g.MappingMode = current.CallOffset != 0;
              f.SetFactorList(current.List);
              bool error = false;
              result = f.EvalBoolean(error) && enabled;
            }
          } catch (const std::exception&) {
            result = false;
          }
        }
        g.MappingMode = false;
        previous = result;
        // The offset of the index entry is kept with the hit, because GoToHit reads the entry
        // again to find its texts.
        if (result) Hits_.Record(static_cast<int32_t>(n), currentOffset, t, step);
      }
      Host_->ProcessMessages();
      if (Host_->AbortRequested()) {
        if (ConfirmStop(2, SourceName)) cancelled = true;
        else Host_->SetAbortFlag(false);
      }
      // Tested after the evaluation, so that a step of 0 still gets its single pass.
      if (cancelled || single || clock.GetJulianDay0h() > to) break;
    }
  }
  g.Mapping.reset();
  g.MappingMode = false;
  g.EventMode = false;
  Hits_.Sort(f.EventSort);
  clock.Assign(saved);
  clock.Changed();
  if (g.EventFactors) g.EventFactors->Reset(0);
  if (!cancelled) SetBusy(false, "Ausgabe der Ereignis-Texte");
  Host_->SetStatusClock(true);
  // -1 tells NextEventRecord that the output has not begun. This is set after a cancelled search
  // too: if the user lets the text go on, the hits found so far are written.
  Hits_.Current = -1;
  EventTexts_ = true;
  return cancelled;
}

const std::string& TTextRun::MainCompiledOrCurrent() const
{
  return EventTexts_ && !MainCompiledName_.empty() ? MainCompiledName_ : CompiledName;
}

bool TTextRun::NextEventRecord(std::string& record)
{
  // The main names are remembered at the first read, because GoToHit replaces SourceName and
  // CompiledName while it outputs a called text.
  if (Hits_.Current < 0) {
    MainSourceName_ = SourceName;
    MainCompiledName_ = CompiledName;
    Hits_.Current = 0;
    return GoToHit(record);
  }
  if (!ReadPlain(record, false)) return false;
  // The record that ends a passage is not handed out; the first record of the next hit, or the one
  // behind the block, takes its place.
  if (!IsEndOfHit(record)) return true;
  ++Hits_.Current;
  return GoToHit(record);
}

bool TTextRun::GoToHit(std::string& record)
{
  while (true) {
    // Back to the main file before each hit: the call offset of an index entry and the
    // continuation behind the block both count in the main compiled file.
    if (SourceName != MainSourceName_ || CompiledName != MainCompiledName_) {
      SourceName = MainSourceName_;
      CompiledName = MainCompiledName_;
      if (!OpenCurrentFiles()) return false;
    }
    if (Hits_.Current >= Hits_.Count()) {
      EventTexts_ = false;
      Files_->Index.Close();
      // The text goes on behind the block, never before it.
      const bool ok = Hits_.AfterBlock > BlockStart_ && ReadAtOffset(Hits_.AfterBlock, record);
      SetBusy(true, FormatMessageArgs(kEvaluating, {FileNameOf(SourceName)}));
      Host_->ProcessMessages();
      return ok;
    }
    if (Hits_.Count() > 0) Host_->ShowProgress("", static_cast<double>(Hits_.Current) / Hits_.Count() * 100.0);
    Host_->ProcessMessages();
    const TEventHit& hit = Hits_[Hits_.Current];
    // Repeats is the index of an earlier occurrence among the hits, negative when there is none.
    Hits_.Repeat = hit.Repeats >= 0;
    std::string entry;
    TIndexFormula formula;
    bool ok = Files_->Index.ReadAt(hit.EntryOffset, 0, entry) && ParseIndexFormulaRecord(entry, formula);
    if (ok && formula.CallOffset != 0) {
      std::string call;
      TDirectiveRecord d;
      ok = Files_->Compiled.ReadAt(formula.CallOffset, 0, call) && ParseDirectiveRecord(call, d) &&
           !d.Payload.empty();
      if (ok) {
        const size_t n = static_cast<uint8_t>(d.Payload[0]);
        // The payload is two fields of equal width, each led by a length byte. With n = 12 it has
        // 26 bytes: the source name at 1 to 12, the second length at 13, the compiled name from
        // 14.
        ok = d.Payload.size() == 2 * (n + 1);
        if (ok) {
          const std::string name = Trim(Oem850ToUtf8(d.Payload.substr(1, n)));
          // The second name may be shorter than its field but is limited to the field's width.
          const size_t m = std::min<size_t>(static_cast<uint8_t>(d.Payload[n + 1]), n);
          const std::string compiled = Trim(Oem850ToUtf8(d.Payload.substr(n + 2, m)));
          const std::string found = FindTextFile(name, BaseDirectory, TextPath);
          ok = !found.empty() && !compiled.empty();
          if (ok) {
            SourceName = found;
            CompiledName = PlaceInDirectoryOf(compiled, found);
            ok = OpenCurrentFiles();
          }
        }
      }
    }
    // TextOffset counts in the file opened by now, the called one for a call entry and the main
    // one otherwise.
    if (ok) ok = ReadAtOffset(formula.TextOffset, record);
    if (ok && !IsEndOfHit(record)) return true;
    if (!ok) {
      ConfirmBox(FormatMessageArgs("Schwerer Fehler in der Datei \"%s\"", {CompiledName}), mtConfirmation, mbOK);
      // After an error the remaining hits are given up; the next turn restores the main file and
      // goes on behind the block.
      Hits_.Current = Hits_.Count();
      continue;
    }
    // A formula without texts: on to the next hit.
    ++Hits_.Current;
  }
}

// ---------------------------------------------------------- placeholders

double TTextRun::InterpretationDate(bool start, bool firstOccurrence) const
{
  // During a hit the dates are the hit's own, otherwise those of the search range. The first
  // occurrence exists only for a repeated hit; 0 stands for no date.
  const bool inHit = EventTexts_ && Hits_.Current >= 0 && Hits_.Current < Hits_.Count();
  if (!firstOccurrence) {
    if (inHit) {
      const TEventHit& h = Hits_[Hits_.Current];
      return start ? h.Start : h.End;
    }
    if (!SharedFormelExists()) return 0;
    return start ? SharedFormel().SearchStart : SharedFormel().SearchEnd;
  }
  if (inHit && Hits_.Repeat) {
    const int r = Hits_[Hits_.Current].Repeats;
    if (r >= 0 && r < Hits_.Count()) return start ? Hits_[r].Start : Hits_[r].End;
  }
  return 0;
}

std::string TTextRun::InterpretationDateText(int which, int layout) const
{
  // which selects the date: 0 start, 1 end, 2 start of the first occurrence, 3 its end.
  const double jd = InterpretationDate(which == 0 || which == 2, which >= 2);
  if (jd == 0) return {};
  CTime t;
  try {
    t.SetJulianDay(jd);
  } catch (const EMathError&) {
    // A day number the calendar cannot represent gives an empty text, as a missing date does.
    return {};
  }
  return t.GetDateText(layout);
}
