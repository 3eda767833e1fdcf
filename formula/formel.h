#pragma once
// CFormel: one formula of the formula language, compiled and evaluated
// against up to four horoscopes (the main horoscope and A, B, C).
//
// A formula text (UTF-8) compiles into two byte strings that other parts of
// the program store: the compiled list, a prefix tree of elements
// "28 opcode operands children 32", and the reference table, one 5-byte
// entry "255 255 code flags1 flags2" per point or cusp token. Points are not
// read while a formula is walked: they come from the program-wide main
// factor table (formula/factor_table.h), which is built from the reference
// table and computed before the first evaluation after a compilation or a
// change of horoscopes.
//
// Compile errors are kept on the object (ErrorNumber, ErrorLine,
// ErrorColumn: the position as written, counted from the first character of
// the formula, -1 when unknown). Evaluation errors are EFunkError
// exceptions that pass to the caller: the plain error (number 0) for a
// fault of types or ranges, 11 and 12 for date or place data a horoscope
// lacks, 13 when more than five texts are needed at once, 14 for a factor
// of a derived horoscope, 15 with the horoscope number (Code()) for a
// missing horoscope. Text functions never raise: they set the formula error
// flag ("ERROR", formula/formula_state.h).
//
// Not re-entrant: whatever a formula calls while it runs (dialogs,
// placeholder expansion) must leave the object alone. The program shares one
// object (SharedFormel); each user resets it before use and takes what it
// needs before the next formula call.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calc/horoscope_watcher.h"
#include "core/values.h"
#include "formula/formula_scanner.h"

class THorBasis0;
class TFixsternListe;
class TFactorTable;

// The code page in which text literals and names are stored in a compiled
// list: the Windows code page, or OEM 850 for lists compiled from the
// interpretation text sources.
enum class TFormelCodePage : uint8_t { Windows1252, Oem850 };

// The two factor tables that interpretation texts load from their compiled
// files.
enum class TFactorTableKind : uint8_t { Main, Event };

// The value record of an evaluation.
struct TFormelValue {
  uint8_t Opcode = 0;     // the opcode of the element that produced it
  double Value = 0;       // a sign's start longitude, a house's cusp, a point's value
  double Value2 = 0;      // the second coordinate of a fixed star
  double Aux1 = 0;
  double Aux2 = 0;        // the number of a memory cell, text variable or system value
  int8_t Text = -1;       // string-pool cell of a text, -1 none
  uint8_t Horoscope = 0;  // 0 main, 1 to 3 A to C
  uint8_t Type = vtWhole;
  uint16_t Integer = 0;   // boolean, whole number, point code, house, sign, aspect, count
};

class CFormel : private THoroscopeWatcher {
 public:
  static constexpr int kTextVariables = 10;
  // Memory cells by number: 0 (the output level of texts) to 512.
  static constexpr int kMemoryCells = 513;
  static constexpr int kPoolCells = 5;
  static constexpr int kMaxListBytes = 32767;

  CFormel();
  ~CFormel();
  CFormel(const CFormel&) = delete;
  CFormel& operator=(const CFormel&) = delete;

  // Empties the compiled list, the reference table and the compile state.
  // Source, horoscopes, memory cells, text variables and run values stay.
  void Reset();

  // --- source and horoscopes
  void SetSource(std::string_view utf8);
  const std::string& GetSource() const { return Source_; }
  // Horoscopes are not owned; any may be null. Setting them marks the
  // factor table for recomputation. They stay after a formula until others
  // are set; one that is destroyed meanwhile is forgotten (null) and marks
  // the table too, so a later formula never reads a horoscope that is gone.
  void SetHoroscopes(THorBasis0* main, THorBasis0* a = nullptr, THorBasis0* b = nullptr, THorBasis0* c = nullptr);
  THorBasis0* Horoscope(int index) const;
  void SetCodePage(TFormelCodePage page) { CodePage_ = page; }
  TFormelCodePage CodePage() const { return CodePage_; }

  // --- compilation
  // Modes: 1 conditions (no text, assignment, dialog or run-time value; a
  // boolean result), 3 numbers (the same, no booleans either, a result that
  // is not boolean), 4 no dialogs or run-time values, 2 (and 0) everything.
  void Compile(int mode);
  void CompileBoolean() { Compile(1); }
  void CompileNumeric() { Compile(3); }
  bool HasError() const { return ErrorFlag_; }
  int ErrorNumber() const { return ErrorNumber_; }
  int ErrorLine() const { return ErrorLine_; }
  int ErrorColumn() const { return ErrorColumn_; }
  const std::string& ErrorMessage() const { return ErrorMessage_; }
  // The value type of the compiled formula and the sign number or point
  // code of its last sign or point token (0 for none).
  uint8_t ResultType() const { return ResultType_; }
  uint8_t ResultItem() const { return ResultItem_; }
  const std::string& CompiledList() const { return List_; }
  const std::string& ReferenceTable() const { return References_; }
  // A stored compiled list and reference table, to be evaluated as they
  // are; they are checked before the first walk.
  void SetCompiled(std::string list, std::string references);
  // Planet-table positions 0 to 40 that the formula's points use (40: a
  // point outside the table).
  const std::array<bool, 41>& UsedPositions() const { return Used_; }
  // The display form of the object's source (formula_scanner.h).
  TFormelDisplay DisplayForm();

  // --- evaluation
  double EvalNumber();
  // True when the result is a boolean that holds; error gives the compile
  // error flag.
  bool EvalBoolean(bool& error);
  const TFormelValue& Result() const { return Result_; }
  // True while the object evaluates or computes factors: whatever that
  // calls must leave it and the factor tables alone.
  bool IsBusy() const { return Busy_ > 0; }
  const std::string& ResultText() const { return ResultText_; }
  // Makes the next evaluation build and compute the main factor table anew.
  void MarkReferencesChanged() { ReferencesChanged_ = true; }
  // The main factor table from the formula's horoscopes; raises EFunkError
  // 15 for a horoscope a factor needs that is missing.
  bool ComputeFactorTable();

  // --- factor tables of interpretation texts
  // Loads a table from the first block of its chain, which the caller has
  // read; later blocks are read from the file (opened only when the first
  // block does not hold the whole chain). False for a block that is not the
  // first of a chain and for a damaged chain; a file that cannot be opened
  // raises EInOutError.
  bool LoadFactorTable(const std::string& fileName, TFactorTableKind table, std::string_view firstBlock);
  // The mapping of the call record at a position of the compiled file, or
  // no translation for position 0. False, with no translation, for a
  // damaged file.
  bool LoadFactorMapping(const std::string& fileName, int32_t callPosition);
  bool ComputeEventFactorTable();
  // A compiled list of a compiled text file: its numbers name factors of
  // the loaded tables, which the evaluation reads as they stand.
  void SetFactorList(std::string list);
  // The derived horoscopes made for factors, in the order of their slots.
  int DerivedCount() const { return static_cast<int>(Derived_.size()); }
  THorBasis0* DerivedHoroscope(int slot) const;

  // --- run state kept across formulas
  std::string GetTextVariable(int n) const;
  void ClearTextVariables();
  TMemArray& Memory() { return *Memory_; }
  double SearchStart = 0;  // "DATUMANFANG"
  double SearchEnd = 0;    // "DATUMENDE"
  double TimeStep = 0;     // "ZEITSCHRITT"
  uint8_t EventSort = 1;   // "EVENTSORT"
  // The star catalogue that "FIX" searches, created on first use.
  TFixsternListe& StarCatalogue();

 private:
  // compiler (formula_compiler.cpp)
  void ResetCompileState();
  void PrecompileGroups();
  void CompileGroup(int open, int close, bool square);
  uint8_t CompileList();
  uint8_t CompileAssignment();
  uint8_t CompileLogic(uint8_t op);
  uint8_t CompileNot();
  uint8_t CompileRelation();
  uint8_t CompileSum();
  uint8_t CompileProduct();
  uint8_t CompileMidpoint();
  uint8_t CompilePrimary();
  void CompileFunctionArguments(uint8_t op);
  void CompileRulerArguments();
  void Emit(uint8_t byte);
  void Emit(std::string_view bytes);
  void EmitDouble(double value);
  void EmitWord(uint16_t value);
  void Wrap(size_t start, std::string_view head);
  std::string GroupBytes(const TFormelToken& group) const;
  void AddReference(uint8_t code, uint8_t flags1, uint8_t flags2);
  std::string EncodeText(const std::string& utf8) const;
  std::string DecodeText(std::string_view bytes) const;
  [[noreturn]] void Fail(int number);
  [[noreturn]] void FailAt(int number, int start, const std::string& text);
  void SetErrorFields(int number, const std::string& message);

  // A horoscope of the formula is destroyed: it is forgotten.
  void HoroscopeGone(const THorBasis0* horoscope) override;

  // evaluator (formula_evaluator.cpp, formula_functions.cpp)
  void Evaluate();
  void CheckList();
  void BuildMainFactorTable();
  void CommonFactorPass(TFactorTable& table);
  void BuildDerivedList();
  size_t Walk(size_t pos, TFormelValue& record, int depth);
  void Combine(uint8_t op, TFormelValue& record, TFormelValue& child, int number);
  void InitLeaf(uint8_t op, size_t& pos, TFormelValue& record);
  void ReadFactor(uint16_t reference, TFormelValue& record, bool cusp);
  void CombineAspect(TFormelValue& record, TFormelValue& child, int& number);
  void CombineEqual(uint8_t op, TFormelValue& record, TFormelValue& child, int number);
  void CombineIn(TFormelValue& record, TFormelValue& child, int number);
  void CombineRuler(uint8_t op, TFormelValue& record, TFormelValue& child, int number);
  void CombineAssignment(TFormelValue& record, TFormelValue& child);
  void CombineTextFunction(uint8_t op, TFormelValue& record, TFormelValue& child);
  size_t WalkPrompt(uint8_t op, size_t pos, TFormelValue& record, int depth);
  void ReadHoroscopeData(TFormelValue& record, uint8_t index, uint8_t horoscope);
  void ReadSystemValue(TFormelValue& record, uint8_t index, uint8_t horoscope);
  void AssignSystemValue(TFormelValue& record, TFormelValue& value);
  bool FillHoroscopeFromText(const std::string& text);
  bool FillPairMemory(const std::string& text);
  THorBasis0* NeedHoroscope(int index) const;
  double AspectWeight(const TFormelValue& operand, bool left) const;
  int NewText(std::string text);
  void ReleaseText(TFormelValue& value);
  const std::string& TextOf(const TFormelValue& value) const;

  // horoscopes and derived horoscopes
  std::array<THorBasis0*, 4> Horoscopes_{};
  std::vector<std::unique_ptr<THorBasis0>> Derived_;
  // text variables 1 to 10 (index 0 unused)
  std::array<std::unique_ptr<std::string>, kTextVariables + 1> TextVariables_;
  std::string References_;
  std::string List_;
  bool ReferencesChanged_ = true;
  bool ListChecked_ = false;
  bool UsesLoadedFactors_ = false;
  int Busy_ = 0;
  friend class TFormelBusy;
  TFormelValue Result_;
  std::string ResultText_;
  uint8_t ResultType_ = 0;
  uint8_t ResultItem_ = 0;
  std::string Source_;
  std::unique_ptr<TMemArray> Memory_;
  std::array<bool, 41> Used_{};
  std::unique_ptr<TFixsternListe> Stars_;
  CFormelScanner Scanner_;
  TFormelCodePage CodePage_ = TFormelCodePage::Windows1252;
  std::array<std::string, kPoolCells> Pool_;
  std::array<bool, kPoolCells> PoolUsed_{};
  // error state
  bool ErrorFlag_ = false;
  int ErrorNumber_ = 0;
  int ErrorLine_ = 0;
  int ErrorColumn_ = 0;
  std::string ErrorMessage_;
};

// The formula object of the program, created on first use; FreeSharedFormel
// (the main window at the end) frees it.
CFormel& SharedFormel();
bool SharedFormelExists();
void FreeSharedFormel();
