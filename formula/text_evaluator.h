#pragma once
// Running interpretation texts: a run compiles each text source it enters
// (formula/text_compiler.h), walks the records of its compiled file once,
// evaluates every formula record as the current condition, executes the
// directives while the condition holds and copies the text passages whose
// conditions hold from the source into an RTF document (data/output_services.h
// IRtfFile). A chain directive leaves one source for the next; a call pushes
// the current place onto the call stack and returns to it when the called
// source ends. Event blocks search a period of time for the days on which
// their formulas hold and write their texts once per hit
// (formula/text_events.h).
//
// TTextRun holds the state of the interpretation window that runs texts;
// the window owns one, sets its horoscopes, writer and source, and calls
// PrepareRun and RunLoop. Questions and messages go through the dialog
// service: "Text-Auswertung abbrechen?" while the abort flag is set (No
// clears the flag and goes on), "Ereignis-Untersuchung abbrechen?" during an
// event search, the factor and formula errors, the missing horoscopes of
// pair memories, and the confirmation before a "@.D:" command runs.
//
// User-interface thread only; the shared formula object (SharedFormel) is
// used throughout a run.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/text_events.h"

class IRtfFile;
class ITextRunHost;
class THorBasis0;
class TTextRecordReader;

// A current source name of the tab character alone: return from a call.
inline constexpr const char* kTextReturnMarker = "\t";

// One call waiting for its called source to end.
struct TTextCallFrame {
  std::string SourceName;
  std::string CompiledName;
  std::string IndexName;     // the caller's event index file name
  int64_t Position = 0;      // in the caller's compiled file, after the call record
  uint16_t NextLength = 0;   // the length of the record after the call record
};

class TTextCallStack {
 public:
  void Clear() { Frames_.clear(); }
  bool NotEmpty() const { return !Frames_.empty(); }
  int Count() const { return static_cast<int>(Frames_.size()); }
  void Push(TTextCallFrame frame) { Frames_.push_back(std::move(frame)); }
  // The last frame, removed; an empty frame when there is none.
  TTextCallFrame Pop();

 private:
  std::vector<TTextCallFrame> Frames_;
};

class TTextRun {
 public:
  // host: the window's status bar, stop button and abort flag; none for a
  // silent run.
  explicit TTextRun(ITextRunHost* host = nullptr);
  ~TTextRun();
  TTextRun(const TTextRun&) = delete;
  TTextRun& operator=(const TTextRun&) = delete;

  // --- what the window sets
  // The three horoscopes (first always present); not owned.
  void SetHoroscopes(THorBasis0* first, THorBasis0* second = nullptr, THorBasis0* third = nullptr);
  THorBasis0* Horoscope(int index) const;
  // The document the passages go to; not owned, open for the whole run.
  void SetRtfFile(IRtfFile* rtf) { Rtf_ = rtf; }
  // The source of the next run (or the return marker while returning).
  std::string SourceName;
  std::string CompiledName;
  std::string BaseDirectory;  // the directory of the current source
  std::string TextPath;       // set by "@.P:"

  // --- a run
  // Resets the run state before a run: the formula error value, sort mode 1,
  // condition 1, the text variables, the call stack, the base directory (the
  // current source's), output level 3 in memory cell 0, the aspect group of
  // interpretations; computes the horoscopes and gives them to the shared
  // formula object.
  void PrepareRun();
  // Runs the current source and everything it chains to or calls, until the
  // chain ends, the user cancels or a source cannot be compiled or found.
  void RunLoop();
  bool Running() const { return Running_; }
  // Evaluates the current compiled file (SourceName, CompiledName); returns
  // the source to run next: empty for none, else a chain or call target.
  std::string EvaluateTextFile();

  // --- state the window and the placeholders read
  TTextCallStack& Stack() { return Stack_; }
  TEventHitList& Hits() { return Hits_; }
  const TEventHitList& Hits() const { return Hits_; }
  bool EventTextMode() const { return EventTexts_; }
  // The Julian day behind "DATUMANF" (start, not first), "DATUMEND",
  // "DATUMANF1" (start, first) and "DATUMEND1"; 0 for none.
  double InterpretationDate(bool start, bool firstOccurrence) const;
  // The text of those dates as the placeholders want it (which 0 to 3,
  // formula/placeholders.h); empty for none.
  std::string InterpretationDateText(int which, int layout) const;
  // The condition of the last formula record (1 at the start of a run).
  bool Condition() const { return Condition_ != 0; }

 private:
  struct TOpenFiles;
  bool OpenCurrentFiles();
  void CloseFiles();
  bool ReadNextRecord(std::string& record);
  bool ReadPlain(std::string& record, bool progress);
  bool ReadAtOffset(int64_t offset, std::string& record);
  void RunCommand(const std::string& command);
  const std::string& MainCompiledOrCurrent() const;
  bool ActOnRecord(const std::string& record, std::string& nextName);
  void Directive(const std::string& record, std::string& nextName);
  void WriteTextRecord(const std::string& record);
  bool LoadMainFactors(const std::string& firstBlock);
  bool ConfirmStop(int question, const std::string& fileName);
  void SetBusy(bool busy, const std::string& text);
  // event blocks
  bool RunEventBlock(const std::string& startRecord);
  bool NextEventRecord(std::string& record);
  bool GoToHit(std::string& record);

  ITextRunHost* Host_;
  IRtfFile* Rtf_ = nullptr;
  std::array<THorBasis0*, 3> Horoscopes_{};
  TTextCallStack Stack_;
  TEventHitList Hits_;
  std::unique_ptr<TOpenFiles> Files_;
  std::string IndexName_;
  std::string MainSourceName_;
  std::string MainCompiledName_;
  uint16_t NextLength_ = 0;
  int64_t BlockStart_ = 0;  // of the event block being run
  uint8_t Condition_ = 1;
  char LastKind_ = 0;
  bool CancelRequest_ = false;
  bool EventTexts_ = false;
  bool Running_ = false;
  bool EndFile_ = false;
};
