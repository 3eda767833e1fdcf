#pragma once
// The tokenizer of the formula language: how a formula text is cut into
// tokens, the vocabulary (operators, keywords, point, sign and aspect names,
// numbers, the suffixes that pick a horoscope, a derived horoscope, a
// coordinate or a house system), and the display form of a formula.
//
// The token kinds double as the opcodes of the compiled list form, which
// other parts of the program store in files: every number below is fixed.
//
// The source is held as its Windows-1252 view (one entry per character,
// core/codepage.h): positions and error columns count characters, and names
// are matched on that view. Compiled groups that the compiler writes into
// the source carry kGroupByte, so that no character a user types can pass
// for one.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/codepage.h"

class TMemArray;

// Token kinds and opcodes.
enum TFormelKind : uint8_t {
  fkFailed = 0,     // left behind by a token that raised
  fkRangeMark = 1,  // opcode only: the range marker of IN; as a kind: no current token
  fkNoToken = 1,
  fkEnd = 3,
  fkAspect = 4,
  fkOr = 5,
  fkXor = 6,
  fkAnd = 7,
  fkNot = 8,
  fkIn = 9,
  fkCusp = 10,
  fkSign = 11,
  fkPoint = 12,
  fkFalse = 13,
  fkTrue = 14,
  fkReal = 15,
  fkAngle = 16,
  fkZodiacPos = 17,
  fkFix = 18,
  fkHerr = 19,
  fkNebenherr = 20,
  fkHerrA = 21,
  fkNebenherrA = 22,
  fkDispositor = 23,
  fkDispositorA = 24,
  fkHaus = 25,
  fkZeichen = 26,
  fkMod = 27,
  fkOpen = 28,         // "(" and the first byte of every element
  fkLess = 29,
  fkOpenSquare = 30,
  fkOpenBrace = 31,
  fkClose = 32,        // ")" and the last byte of every element
  fkGreater = 33,
  fkCloseSquare = 34,
  fkCloseBrace = 35,
  fkPlus = 36,
  fkMinus = 37,
  fkComma = 38,        // also the list opcode
  fkTimes = 39,
  fkPercent = 40,
  fkSlash = 41,
  fkEqual = 42,
  fkColon = 43,
  fkBackslash = 44,
  fkGroupRound = 45,
  fkGroupSquare = 46,
  fkAssign = 47,
  fkMem = 48,
  fkInteger = 49,
  fkRx = 50,
  fkOrd = 51,
  fkIx = 52,
  fkHorData = 53,
  fkString = 54,
  fkText = 55,
  fkDialog = 56,
  fkTextInput = 57,
  fkFillText = 58,
  fkText2Datum = 59,
  fkDatumAktuell = 60,
  fkZeitAktuell = 61,
  fkSystemValue = 62,
  fkText2Zahl = 63,
  fkAuswahl = 64,
  fkReadKey = 66,
  fkExactEqual = 67,
  fkMakroStr = 68,
  fkText2Horoskop = 69,
  fkFillPaarspeicher = 70,
  fkNamedVar = 72,
  fkDefine = 73,
};

// Value types of tokens, compiled constructs and evaluated values.
enum : uint8_t {
  vtReal = 1,
  vtSign = 2,
  vtHouse = 3,
  vtPoint = 4,
  vtMemory = 8,
  vtWhole = 9,
  vtStar = 11,
  vtList = 14,
  vtModulus = 15,
  vtText = 64,
  vtBoolean = 128,
  vtNoValue = 255,
};

// Indexes of the horoscope data (kind 53) and the system values (kind 62).
enum : uint8_t { hdTag = 1, hdMonat = 2, hdJahr = 3, hdName = 4, hdOrt = 5, hdOrtLaenge = 6, hdOrtBreite = 7 };
enum : uint8_t {
  svDatumAnfang = 1,
  svDatumEnde = 2,
  svDatumEreignis = 3,
  svZeitschritt = 4,
  svAlter = 5,
  svZeitEreignis = 6,
  svError = 7,
  svEventSort = 8,
  svRhythmus = 9,
  svRhythmusEinheit = 10,
};

// The six modifier slots a name's suffixes set.
enum : int { msHoroscope = 0, msDerivedKind = 1, msVariant = 2, msDirection = 3, msCoordinate = 4, msHouseSystem = 5 };

// Marks the entries of a compiled group in the source.
inline constexpr uint32_t kGroupByte = 0x40000000u;
inline constexpr int kMaxFormulaLength = 32767;

struct TFormelToken {
  uint8_t Kind = fkNoToken;
  uint8_t Type = 0;
  uint16_t Index = 0;
  double Value = 0;
  std::string Text;  // program text; names upper-cased (a-z), a text literal without quotes
  int Start = 0;     // first character, counted from 0 in the current source
  int End = 0;       // behind the token
  std::array<uint8_t, 6> Slots{};
  bool NoRecompile = false;  // the ".F." was written "NORECOMPILE"
};

// Groups of tokens a compilation refuses, with the error each raises.
struct TFormelModes {
  bool NoBooleans = false;     // error 4
  bool NoText = false;         // error 3
  bool NoAssignment = false;   // error 2
  bool NoDialogs = false;      // error 6
  bool NoRunTimeValues = false;  // error 1
  static TFormelModes ForMode(int mode);
};

// One entry of the position table: where a token stands in the formula as
// written (from 1) and in the current, rewritten source (from 0).
struct TPositionEntry {
  int Written = 0;
  int Current = 0;
  bool LineBreak = false;
};

class CFormelScanner {
 public:
  // A new source: the whole text becomes the scan range; positions,
  // compiled-group offsets and the current token are cleared.
  void SetSource(std::string_view utf8);
  WinText& Source() { return Source_; }
  const WinText& Source() const { return Source_; }
  // The scan range [first, last) of the current source; the scan starts at first.
  void SetRange(int first, int last);
  int Position() const { return Pos_; }
  void SetPosition(int pos) { Pos_ = pos; }
  int RangeEnd() const { return Last_; }

  // Reads the next token into Token() and runs the mode checks on it.
  // Raises EParseError for a name that matches nothing and for a token the
  // modes refuse.
  void NextToken();
  // Reads a token when there is no current one; true when its kind is not 0.
  bool CurrentToken();
  // Marks the current token as used, so that the next request reads on.
  void Consume() { Token_.Kind = fkNoToken; }
  TFormelToken& Token() { return Token_; }

  // The program text of part of the source (compiled groups left out).
  std::string TextOf(int first, int last) const;

  // Quote pair of text literals; the compiler reads the star name after
  // "FIX" with round brackets.
  uint32_t OpenQuote = '"';
  uint32_t CloseQuote = '"';
  bool AssignAllowed = false;
  // Set by the compiler's scan for groups when it meets "RX".
  bool RxSeen = false;
  TFormelModes Modes;
  bool TextCheckSuspended = false;
  // Named memory cells (kind 72); none: no named variable is known.
  TMemArray* Memory = nullptr;

  // Position table of the compiler. A line break is entered the first time
  // the scan passes it; GroupOffset is the total growth of the source by
  // the compiled groups so far.
  std::vector<TPositionEntry> Positions;
  int GroupOffset = 0;
  // Enters a token start in the position table unless it lies at or before
  // the last entry.
  void RecordPosition(int start);

 private:
  void ReadToken();
  void ClassifyName(int first, int last);
  void CheckModes();
  [[noreturn]] void FailToken(const std::string& text);

  WinText Source_;
  int Pos_ = 0;
  int Last_ = 0;
  TFormelToken Token_;
};

// Display form of a formula: every token in a readable form, points, signs
// and aspects as symbol markups ("<Pl{So}>", "<Tkz{Wid}>", "<Asp{Qua}>").
// Runs on a tokenizer of its own. A name that matches nothing raises
// EParseError.
struct TFormelDisplay {
  std::string Text;
  int TokenCount = 0;
  int Error = 0;      // -1 when the scan met a failed token
  int ItemKind = 0;   // for a formula of one token: 24 sign, 25 aspect, 26 point or cusp
  int ItemIndex = 0;
};
TFormelDisplay FormelDisplayForm(std::string_view utf8, TMemArray* memory = nullptr);

// The planet-table position a point reference marks and an aspect weighs:
// codes 1 to 13 their own position, others the first of the positions 14 to
// 39 that holds the code; 0 when none does.
int FormelPlanetPosition(int code);

// The folded form in which names are compared: a-z and the accented
// Windows-1252 letters upper-cased, the OEM codes of the umlauts and of
// "ß" read as their Windows letters; a character outside Windows-1252
// matches nothing.
std::string FoldFormelName(std::string_view utf8);
