// The formula compiler: a formula text becomes the compiled list form and
// the reference table.
//
// Bracket groups are compiled first, innermost first and left to right; each
// is replaced in the source by its compiled bytes behind a marker (1 round,
// 3 square brackets), its value type and its 16-bit length, and is then read
// as one token. The grammar levels below therefore never nest deeper than
// one formula without brackets. Every level emits the content of one element
// (opcode, operands, framed children) without the frame of its own; the
// caller frames it.

#include <algorithm>
#include <cstring>
#include <vector>

#include "calc/astro/fixed_stars.h"
#include "core/codepage.h"
#include "core/exceptions.h"
#include "formula/formel.h"

namespace {

// The bytes are one framed child: 28 opens it, 49 is the integer opcode, two zero bytes are its
// 16-bit value and 32 closes it. It must be built from a list of bytes, because a string literal
// would end at the first zero.
const std::string kDefaultOffset = std::string{28, 49, 0, 0, 32};

bool IsText(uint8_t type) { return type == vtText; }
// This is wider than "is a number": points, signs, houses and memory values pass too. A list type
// would also pass, but CompilePrimary refuses list groups, so the levels that ask this question
// never see one.
bool IsNumeric(uint8_t type) { return type != vtText && type != vtBoolean; }

// Integers of opcode 49 and the equinox of opcode 18: bit 15 the sign.
uint16_t SignMagnitude(int value)
{
  // For example, 5 gives 0x0005 and -5 gives 0x8005, not the two's complement 0xFFFB. Only 15 bits
  // are left for the magnitude, so 32767 is the largest that survives.
  return value < 0 ? static_cast<uint16_t>(0x8000 | ((-value) & 0x7FFF)) : static_cast<uint16_t>(value & 0x7FFF);
}

}  // namespace

// ------------------------------------------------------------------ errors

void CFormel::Fail(int number) { FailAt(number, Scanner_.Token().Start, Scanner_.Token().Text); }

// The token's start is moved to the failing operand before the throw, because SetErrorFields later
// derives line and column from it. Callers pass a saved start and text when the type error shows
// only after the operand has been read.
void CFormel::FailAt(int number, int start, const std::string& text)
{
  Scanner_.Token().Start = start;
  if (number == 0) throw EParseError(FormatMessageArgs("Token kann nicht verarbeitet werden : \"%s\"", {text}), 0);
  throw EParseError(FormatMessageArgs("Token \"%s\" verursacht Fehler %d", {text, number}), number);
}

// The column is that of the last recorded token that starts at or before
// the failing token; line breaks before it count the lines. A token that
// fails while the groups are sought is not recorded yet: its own column is
// known all the same, since every group lies before it.
void CFormel::SetErrorFields(int number, const std::string& message)
{
  ErrorFlag_ = true;
  ErrorNumber_ = number;
  ErrorMessage_ = message;
  ErrorLine_ = 1;
  int column = 0;
  const int start = Scanner_.Token().Start;
  const std::vector<TPositionEntry>& positions = Scanner_.Positions;
  for (const TPositionEntry& e : positions) {
    // The walk relies on the entries being in ascending order of Current. A start of -1, used for
    // a formula that is too long, stops it at the first entry, so the column stays 0 and is
    // reported as -1.
    if (e.Current > start) break;
    if (e.LineBreak) {
      ++ErrorLine_;
      continue;
    }
    column = e.Written;
    if (e.Current == start) break;
  }
  // GroupOffset is the total growth of the source through replaced groups, so subtracting it leads
  // back to the written text. If a 3-character group became 7 elements, the offset is 4, and a
  // failing token at 8 is reported as column 8 - 4 + 1 = 5.
  if (Scanner_.Token().Kind == fkFailed && start >= 0 && (positions.empty() || start > positions.back().Current))
    column = start - Scanner_.GroupOffset + 1;
  ErrorColumn_ = column <= 0 ? -1 : column;
}

// ----------------------------------------------------------------- output

void CFormel::Emit(uint8_t byte)
{
  // The limit is tested before the byte is stored, so the list never grows past kMaxListBytes;
  // error 7 stands for too long, here as for the source.
  if (List_.size() >= static_cast<size_t>(kMaxListBytes)) Fail(7);
  List_.push_back(static_cast<char>(byte));
}

void CFormel::Emit(std::string_view bytes)
{
  if (List_.size() + bytes.size() > static_cast<size_t>(kMaxListBytes)) Fail(7);
  List_.append(bytes);
}

void CFormel::EmitDouble(double value)
{
  // The bit pattern is written lowest byte first by shifting, so the stored order does not depend
  // on the byte order of the machine.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) Emit(static_cast<uint8_t>(bits >> (8 * i)));
}

void CFormel::EmitWord(uint16_t value)
{
  Emit(static_cast<uint8_t>(value & 0xFF));
  Emit(static_cast<uint8_t>(value >> 8));
}

// Turns the content emitted from start into the first child of a new
// element whose opcode and operands are head: head, 28, content, 32.
void CFormel::Wrap(size_t start, std::string_view head)
{
  // Operators are recognised only after their left operand has been emitted, hence the insertion
  // in front of it. With content 49 5 0 and head fkPlus the list becomes fkPlus 28 49 5 0 32.
  // Everything from start on moves, so a saved offset behind start is no longer valid after this
  // call.
  if (List_.size() + head.size() + 2 > static_cast<size_t>(kMaxListBytes)) Fail(7);
  std::string prefix(head);
  prefix.push_back(static_cast<char>(fkOpen));
  List_.insert(start, prefix);
  List_.push_back(static_cast<char>(fkClose));
}

std::string CFormel::GroupBytes(const TFormelToken& group) const
{
  // For a group token, Index is the place of the first content byte in the source and Value the
  // number of bytes. The mask strips the kGroupByte mark that CompileGroup put on each element.
  std::string bytes;
  const WinText& source = Scanner_.Source();
  const size_t first = group.Index;
  const size_t length = static_cast<size_t>(group.Value);
  bytes.reserve(length);
  for (size_t i = first; i < first + length && i < source.size(); ++i)
    bytes.push_back(static_cast<char>(source[i] & 0xFF));
  return bytes;
}

// Each entry takes five bytes, so the size divided by 5 is the number of the newest entry, counted
// from 1. Equal references are not merged: each occurrence gets its own entry, which lets
// CompilePrimary change one for "RX" without touching another.
void CFormel::AddReference(uint8_t code, uint8_t flags1, uint8_t flags2)
{
  References_.push_back(static_cast<char>(255));
  References_.push_back(static_cast<char>(255));
  References_.push_back(static_cast<char>(code));
  References_.push_back(static_cast<char>(flags1));
  References_.push_back(static_cast<char>(flags2));
  ReferencesChanged_ = true;
}

// ------------------------------------------------------------ compilation

void CFormel::ResetCompileState()
{
  // This runs before each group and again before the main pass. References_ and Used_ must not be
  // cleared here: the groups' compiled bytes already hold entry numbers, and the main pass copies
  // those bytes without compiling them again.
  List_.clear();
  Scanner_.OpenQuote = Scanner_.CloseQuote = '"';
  Scanner_.TextCheckSuspended = false;
  Scanner_.Consume();
}

// Parse errors do not leave this method; they end up in the error fields. After a failure List_
// still holds what was emitted so far and ResultType_ may already be set, so ErrorFlag_ has to be
// looked at first.
void CFormel::Compile(int mode)
{
  Scanner_.Modes = TFormelModes::ForMode(mode);
  Scanner_.SetSource(Source_);
  Scanner_.Memory = Memory_.get();
  Scanner_.RxSeen = false;
  Scanner_.AssignAllowed = false;
  Used_.fill(false);
  References_.clear();
  ReferencesChanged_ = true;
  ListChecked_ = false;
  UsesLoadedFactors_ = false;
  ResultType_ = 0;
  ResultItem_ = 0;
  ErrorFlag_ = false;
  ErrorNumber_ = ErrorLine_ = ErrorColumn_ = 0;
  ErrorMessage_.clear();
  ResetCompileState();
  try {
    // No token has been read yet, so the start is -1 and the first 20 characters of the formula
    // stand in for the token text.
    if (Scanner_.Source().size() > static_cast<size_t>(kMaxFormulaLength)) FailAt(7, -1, Utf8Left(Source_, 20));
    PrecompileGroups();
    // The last group scan has left a token behind, and the source has a new length by now. Both
    // the token and the range must be set afresh, or the main pass would begin in the wrong place.
    ResetCompileState();
    Scanner_.SetRange(0, static_cast<int>(Scanner_.Source().size()));
    Emit(fkOpen);
    const uint8_t type = CompileList();
    Scanner_.CurrentToken();
    // A list belongs only into the brackets of a function.
    if (Scanner_.Token().Kind != fkEnd || type == vtList) Fail(0);
    Emit(fkClose);
    ResultType_ = type;
    // Mode 1 accepts only a boolean result and mode 3 any but a boolean one. The test comes last,
    // so an error inside the formula is reported in preference to the wrong kind of result.
    if (mode == 1 && type != vtBoolean) Fail(9);
    if (mode == 3 && type == vtBoolean) Fail(10);
  } catch (const EParseError& e) {
    SetErrorFields(e.Position(), e.Message());
  }
  // The rewritten source goes; the object keeps the formula as written.
  Scanner_.TextCheckSuspended = false;
  Scanner_.OpenQuote = Scanner_.CloseQuote = '"';
}

namespace {
// Reads the star name after "FIX" with round brackets as quotes and text
// allowed whatever the mode.
class TStarNameQuotes {
 public:
  explicit TStarNameQuotes(CFormelScanner& s) : S_(s)
  {
    S_.OpenQuote = '(';
    S_.CloseQuote = ')';
    S_.TextCheckSuspended = true;
  }
  // The destructor also runs when NextToken throws, so the changed quotes cannot leak into the
  // scan of later tokens.
  ~TStarNameQuotes()
  {
    S_.OpenQuote = S_.CloseQuote = '"';
    S_.TextCheckSuspended = false;
  }

 private:
  CFormelScanner& S_;
};
}  // namespace

// The scan keeps a stack of open brackets. At a closing bracket the nearest open group is compiled
// and replaced, and the scan resumes at its start. In "((1)+2)" the inner group at 1 goes first;
// the outer bracket at 0 stays on the stack, and its position remains valid because it lies before
// the replaced part.
void CFormel::PrecompileGroups()
{
  struct TOpen {
    int Pos;
    bool InRange;  // the "[" after "IN", which is no group
  };
  std::vector<TOpen> open;
  Scanner_.SetRange(0, static_cast<int>(Scanner_.Source().size()));
  // Set when the token after "FIX" or "IN" has been read but not dealt with; the next round then
  // handles it instead of reading on, so that a bracket found there is not lost.
  bool pending = false;
  for (;;) {
    if (!pending) Scanner_.NextToken();
    pending = false;
    // A reference to the scanner's own token: each NextToken below changes what t shows.
    TFormelToken& t = Scanner_.Token();
    if (t.Kind == fkEnd) return;
    Scanner_.RecordPosition(t.Start);
    switch (t.Kind) {
      case fkRx: Scanner_.RxSeen = true; break;
      case fkFix: {
        {
          // The brackets around a star name serve as quotes here, so the name is read as one text
          // and its brackets never reach the stack as a group.
          TStarNameQuotes quotes(Scanner_);
          Scanner_.NextToken();
        }
        if (t.Kind == fkText) Scanner_.RecordPosition(t.Start);
        else pending = true;
        break;
      }
      case fkIn:
        Scanner_.NextToken();
        if (t.Kind == fkOpenSquare) {
          Scanner_.RecordPosition(t.Start);
          // The range brackets have to stay in the source, since CompileRelation reads them
          // itself. They are still put on the stack so that their "]" is not taken for the end of
          // an enclosing group. In "IN [MEM[1]:5]" the first "]" closes the index group and the
          // second one the range.
          open.push_back({t.Start, true});
        } else {
          pending = true;
        }
        break;
      case fkOpen:
      case fkOpenSquare: open.push_back({t.Start, false}); break;
      case fkClose:
      case fkCloseSquare: {
        if (!open.empty() && open.back().InRange && t.Kind == fkCloseSquare) {
          open.pop_back();
          break;
        }
        int candidate = static_cast<int>(open.size()) - 1;
        while (candidate >= 0 && open[static_cast<size_t>(candidate)].InRange) --candidate;
        // A closing bracket without an opening one: the main pass reports it.
        if (candidate < 0) return;
        const int start = open[static_cast<size_t>(candidate)].Pos;
        // This drops the group's bracket together with any range brackets above it that were never
        // closed. Such a range still fails, because CompileRelation misses its "]" within the
        // group.
        open.resize(static_cast<size_t>(candidate));
        CompileGroup(start, t.Start, t.Kind == fkCloseSquare);
        // The tokens before the group read the same again: the scan goes on
        // at the group, which is now one token.
        Scanner_.SetRange(start, static_cast<int>(Scanner_.Source().size()));
        break;
      }
      default: break;
    }
  }
}

// open and close are the places of the two brackets in the current source. The source is rewritten
// only after the content has compiled, so a token failing inside still has a position that agrees
// with the position table.
void CFormel::CompileGroup(int open, int close, bool square)
{
  ResetCompileState();
  Scanner_.SetRange(open + 1, close);
  const uint8_t type = CompileList();
  Scanner_.CurrentToken();
  // Whatever is left over before the closing bracket is an error. An empty group fails earlier, as
  // CompilePrimary finds no operand.
  if (Scanner_.Token().Kind != fkEnd) Fail(0);
  WinText& source = Scanner_.Source();
  const int oldLength = close - open + 1;
  // Four elements of header and the content. "(5)" compiles to 49 5 0, so 3 characters become 4 +
  // 3 = 7 elements and delta is 4.
  const int newLength = 4 + static_cast<int>(List_.size());
  if (static_cast<int>(source.size()) - oldLength + newLength > kMaxFormulaLength) Fail(7);
  WinText group;
  group.reserve(static_cast<size_t>(newLength));
  group.push_back(kGroupByte | (square ? 3u : 1u));
  group.push_back(kGroupByte | type);
  group.push_back(kGroupByte | static_cast<uint32_t>(List_.size() & 0xFF));
  group.push_back(kGroupByte | static_cast<uint32_t>((List_.size() >> 8) & 0xFF));
  for (char c : List_) group.push_back(kGroupByte | static_cast<unsigned char>(c));
  source.erase(source.begin() + open, source.begin() + close + 1);
  source.insert(source.begin() + open, group.begin(), group.end());
  const int delta = newLength - oldLength;
  // Entries inside the group are pulled to its start and later ones are moved by delta, while
  // Written keeps the original column. This keeps the table ascending, and error columns still
  // refer to the formula as typed.
  for (TPositionEntry& e : Scanner_.Positions) {
    if (e.Current > open && e.Current <= close) e.Current = open;
    else if (e.Current > close) e.Current += delta;
  }
  Scanner_.GroupOffset += delta;
  List_.clear();
}

// ---------------------------------------------------------------- grammar

uint8_t CFormel::CompileList()
{
  // A single element is returned bare with its own type. With a comma the list becomes fkComma,
  // count, one type byte per element, then the framed elements: "1,2" gives fkComma 2 vtWhole
  // vtWhole 28 49 1 0 32 28 49 2 0 32. CompileRulerArguments and CompileFunctionArguments depend
  // on this layout.
  const size_t start = List_.size();
  const uint8_t first = CompileAssignment();
  Scanner_.CurrentToken();
  if (Scanner_.Token().Kind != fkComma) return first;
  std::vector<uint8_t> types{first};
  Wrap(start, "");  // frames the first element
  while (Scanner_.CurrentToken() && Scanner_.Token().Kind == fkComma) {
    Scanner_.Consume();
    Emit(fkOpen);
    types.push_back(CompileAssignment());
    Emit(fkClose);
  }
  std::string head;
  head.push_back(static_cast<char>(fkComma));
  // The count and the type bytes stop at 10, while all elements are emitted. For eleven elements
  // the head says 10, so the count byte is no measure of how many frames follow.
  const size_t counted = std::min<size_t>(types.size(), 10);
  head.push_back(static_cast<char>(counted));
  for (size_t i = 0; i < counted; ++i) head.push_back(static_cast<char>(types[i]));
  if (List_.size() + head.size() > static_cast<size_t>(kMaxListBytes)) Fail(7);
  // The head can be inserted only now, when all the types are known; it goes in front of the first
  // element's frame.
  List_.insert(start, head);
  return vtList;
}

uint8_t CFormel::CompileAssignment()
{
  Scanner_.CurrentToken();
  const uint8_t kind = Scanner_.Token().Kind;
  // The scanner is told before the left side is read whether an assignment may follow. It depends
  // only on the first token: a memory cell, a string cell, a system value or a named variable.
  Scanner_.AssignAllowed = kind == fkMem || kind == fkString || kind == fkSystemValue || kind == fkNamedVar;
  const size_t start = List_.size();
  const uint8_t target = CompileLogic(fkOr);
  Scanner_.CurrentToken();
  if (Scanner_.Token().Kind != fkAssign) return target;
  Scanner_.Consume();
  Wrap(start, std::string(1, static_cast<char>(fkAssign)));
  Scanner_.CurrentToken();
  // Start and text are copied because compiling the operand overwrites the scanner's token. The
  // other levels save them for the same reason.
  const int at = Scanner_.Token().Start;
  const std::string atText = Scanner_.Token().Text;
  Emit(fkOpen);
  // The value is read by CompileLogic, not by this method, so assignments do not chain. The
  // element has two children, target and value, and both must be text or neither.
  const uint8_t value = CompileLogic(fkOr);
  Emit(fkClose);
  if (IsText(target) != IsText(value)) FailAt(0, at, atText);
  return value;
}

// One method serves three levels: OR takes XOR operands, XOR takes AND operands, and AND takes
// those of CompileNot, so AND binds tightest. Without its operator a level adds no opcode and
// passes the type through. A chain stays flat: "a OR b OR c" is one fkOr with three children.
uint8_t CFormel::CompileLogic(uint8_t op)
{
  auto operand = [this, op]() -> uint8_t {
    if (op == fkOr) return CompileLogic(fkXor);
    if (op == fkXor) return CompileLogic(fkAnd);
    return CompileNot();
  };
  const size_t start = List_.size();
  const uint8_t first = operand();
  Scanner_.CurrentToken();
  if (Scanner_.Token().Kind != op) return first;
  Wrap(start, std::string(1, static_cast<char>(op)));
  while (Scanner_.CurrentToken() && Scanner_.Token().Kind == op) {
    Scanner_.Consume();
    Emit(fkOpen);
    operand();
    Emit(fkClose);
  }
  return vtBoolean;
}

uint8_t CFormel::CompileNot()
{
  Scanner_.CurrentToken();
  if (Scanner_.Token().Kind != fkNot) return CompileRelation();
  Scanner_.Consume();
  Emit(fkNot);
  Emit(fkOpen);
  Scanner_.CurrentToken();
  // A doubled NOT is refused, but "NOT (NOT x)" compiles, since the bracket group arrives as a
  // single token. NOT covers a whole relation: "NOT a < b" negates the comparison.
  if (Scanner_.Token().Kind == fkNot) Fail(0);
  CompileRelation();
  Emit(fkClose);
  return vtBoolean;
}

uint8_t CFormel::CompileRelation()
{
  // One operand at the sum level, framed as a child; numeric: neither text
  // nor boolean.
  auto operand = [this](bool numeric) -> uint8_t {
    Scanner_.CurrentToken();
    const int at = Scanner_.Token().Start;
    const std::string atText = Scanner_.Token().Text;
    Emit(fkOpen);
    const uint8_t type = CompileSum();
    Emit(fkClose);
    if (numeric && !IsNumeric(type)) FailAt(0, at, atText);
    return type;
  };
  const size_t start = List_.size();
  const uint8_t left = CompileSum();
  Scanner_.CurrentToken();
  // t refers to the live token and shows the next one after Consume. That is why kind, and later
  // aspect, are copied first, while the comparison branch reads t.Start on purpose after moving
  // on.
  const TFormelToken& t = Scanner_.Token();
  const uint8_t kind = t.Kind;
  switch (kind) {
    case fkLess:
    case fkGreater:
    case fkEqual:
    case fkExactEqual: {
      // Only one comparison is read per relation. In "a < b < c" the second sign is left to the
      // callers, which do not expect it and fail.
      Scanner_.Consume();
      Wrap(start, std::string(1, static_cast<char>(kind)));
      Scanner_.CurrentToken();
      const int at = t.Start;
      const std::string atText = t.Text;
      const uint8_t right = operand(false);
      if (IsText(left) != IsText(right)) FailAt(0, at, atText);
      return vtBoolean;
    }
    // "RX" stands behind its operand and takes no right side, so the element has a single child,
    // which must be a point.
    case fkRx:
      if (left != vtPoint) Fail(0);
      Scanner_.Consume();
      Wrap(start, std::string(1, static_cast<char>(fkRx)));
      return vtBoolean;
    case fkAspect: {
      if (!IsNumeric(left)) Fail(0);
      const uint8_t aspect = static_cast<uint8_t>(t.Index);
      Scanner_.Consume();
      Wrap(start, std::string{static_cast<char>(fkAspect), static_cast<char>(aspect)});
      // Aspect 0 needs an extra operand behind a colon. The next colon operand is optional for
      // every aspect and gets a default, 1.0 for aspect 0 and 0.0 otherwise, so the number of
      // children is fixed: four for aspect 0, three for the rest.
      if (aspect == 0) {
        Scanner_.CurrentToken();
        if (Scanner_.Token().Kind != fkColon) Fail(0);
        Scanner_.Consume();
        operand(true);
      }
      Scanner_.CurrentToken();
      if (Scanner_.Token().Kind == fkColon) {
        Scanner_.Consume();
        operand(true);
      } else {
        Emit(fkOpen);
        Emit(fkReal);
        EmitDouble(aspect == 0 ? 1.0 : 0.0);
        Emit(fkClose);
      }
      operand(true);
      return vtBoolean;
    }
    case fkIn: {
      if (left == vtBoolean) Fail(0);
      Scanner_.Consume();
      Wrap(start, std::string(1, static_cast<char>(fkIn)));
      Scanner_.CurrentToken();
      const int at = Scanner_.Token().Start;
      const std::string atText = Scanner_.Token().Text;
      if (IsText(left)) {
        if (!IsText(operand(false))) FailAt(0, at, atText);
        return vtBoolean;
      }
      if (Scanner_.Token().Kind == fkOpenSquare) {
        Scanner_.Consume();
        operand(true);
        Scanner_.CurrentToken();
        if (Scanner_.Token().Kind != fkColon) Fail(0);
        Scanner_.Consume();
        operand(true);
        Scanner_.CurrentToken();
        if (Scanner_.Token().Kind != fkCloseSquare) Fail(0);
        Scanner_.Consume();
        return vtBoolean;
      }
      // Without square brackets the right side must be a sign or a house. The fkRangeMark child
      // fills the place of the second bound, so that a non-text "IN" has three children in both
      // forms; between texts it has two.
      const uint8_t range = operand(false);
      if (range != vtSign && range != vtHouse) FailAt(0, at, atText);
      Emit(std::string{static_cast<char>(fkOpen), static_cast<char>(fkRangeMark), static_cast<char>(fkClose)});
      return vtBoolean;
    }
    default: return left;
  }
}

// There is no opcode for subtraction: "a - b" becomes fkPlus with the children a and fkMinus 28 b
// 32. The chain is thus one flat element however the signs are mixed.
uint8_t CFormel::CompileSum()
{
  Scanner_.CurrentToken();
  uint8_t sign = Scanner_.Token().Kind;
  if (sign == fkPlus || sign == fkMinus) Scanner_.Consume();
  else sign = 0;
  // Taken after the sign, which emits nothing itself. A minus is wrapped around the first product
  // only, so "-a + b" is the sum of -a and b.
  const size_t start = List_.size();
  Scanner_.CurrentToken();
  int at = Scanner_.Token().Start;
  std::string atText = Scanner_.Token().Text;
  const uint8_t first = CompileProduct();
  if (sign == fkMinus) {
    if (IsText(first)) FailAt(0, at, atText);
    Wrap(start, std::string(1, static_cast<char>(fkMinus)));
  }
  Scanner_.CurrentToken();
  uint8_t kind = Scanner_.Token().Kind;
  // A leading sign makes a number of whatever follows.
  if (kind != fkPlus && kind != fkMinus) return sign == 0 ? first : static_cast<uint8_t>(vtReal);
  const bool text = IsText(first);
  Wrap(start, std::string(1, static_cast<char>(fkPlus)));
  // kind is assigned within the condition, so the body knows which of the two signs led to this
  // operand.
  while (Scanner_.CurrentToken() && ((kind = Scanner_.Token().Kind) == fkPlus || kind == fkMinus)) {
    // Texts are joined, never taken apart.
    if (kind == fkMinus && text) Fail(0);
    Scanner_.Consume();
    Scanner_.CurrentToken();
    at = Scanner_.Token().Start;
    atText = Scanner_.Token().Text;
    Emit(fkOpen);
    if (kind == fkMinus) {
      Emit(fkMinus);
      Emit(fkOpen);
    }
    const uint8_t type = CompileProduct();
    if (kind == fkMinus) Emit(fkClose);
    Emit(fkClose);
    if (text && !IsText(type)) FailAt(0, at, atText);
  }
  return static_cast<uint8_t>(text && sign == 0 ? vtText : vtReal);
}

// Built like CompileSum: one flat fkTimes, in which an operand after fkPercent or fkMod is put
// inside an element of that opcode. "a * b" followed by fkMod and c gives three children, a, b and
// fkMod 28 c 32. Only text operands are refused; booleans pass here.
uint8_t CFormel::CompileProduct()
{
  const size_t start = List_.size();
  Scanner_.CurrentToken();
  int at = Scanner_.Token().Start;
  std::string atText = Scanner_.Token().Text;
  const uint8_t first = CompileMidpoint();
  Scanner_.CurrentToken();
  uint8_t kind = Scanner_.Token().Kind;
  if (kind != fkTimes && kind != fkPercent && kind != fkMod) return first;
  if (IsText(first)) FailAt(0, at, atText);
  Wrap(start, std::string(1, static_cast<char>(fkTimes)));
  while (Scanner_.CurrentToken() &&
         ((kind = Scanner_.Token().Kind) == fkTimes || kind == fkPercent || kind == fkMod)) {
    Scanner_.Consume();
    Scanner_.CurrentToken();
    at = Scanner_.Token().Start;
    atText = Scanner_.Token().Text;
    Emit(fkOpen);
    if (kind != fkTimes) {
      Emit(kind);
      Emit(fkOpen);
    }
    const uint8_t type = CompileMidpoint();
    if (kind != fkTimes) Emit(fkClose);
    Emit(fkClose);
    if (IsText(type)) FailAt(0, at, atText);
  }
  return vtReal;
}

// The slash binds tighter than the operators of CompileProduct and collects its operands in one
// flat fkSlash element. It is stricter about types than they are: a boolean is refused as well as
// text.
uint8_t CFormel::CompileMidpoint()
{
  const size_t start = List_.size();
  Scanner_.CurrentToken();
  int at = Scanner_.Token().Start;
  std::string atText = Scanner_.Token().Text;
  const uint8_t first = CompilePrimary();
  Scanner_.CurrentToken();
  if (Scanner_.Token().Kind != fkSlash) return first;
  if (!IsNumeric(first)) FailAt(0, at, atText);
  Wrap(start, std::string(1, static_cast<char>(fkSlash)));
  while (Scanner_.CurrentToken() && Scanner_.Token().Kind == fkSlash) {
    Scanner_.Consume();
    Scanner_.CurrentToken();
    at = Scanner_.Token().Start;
    atText = Scanner_.Token().Text;
    Emit(fkOpen);
    const uint8_t type = CompilePrimary();
    Emit(fkClose);
    if (!IsNumeric(type)) FailAt(0, at, atText);
  }
  return vtReal;
}

uint8_t CFormel::CompilePrimary()
{
  Scanner_.CurrentToken();
  // This is a copy, unlike the references elsewhere, because the branches go on using its kind and
  // slots after Consume and after further tokens have been read.
  const TFormelToken t = Scanner_.Token();
  const auto& slots = t.Slots;
  // The second flag byte packs three slots: derived kind from bit 0, variant from bit 4, direction
  // in bit 7. The values 2, 1 and 1 give 2 + 16 + 128 = 146.
  const uint8_t flags2 = static_cast<uint8_t>(slots[msDerivedKind] + slots[msVariant] * 16 + slots[msDirection] * 128);
  switch (t.Kind) {
    case fkCusp: {
      // Bit 0 of the first flag byte tells a cusp from a point, whose flags are always even.
      // Horoscope 1 with house system 2 gives 2 + 16 + 1 = 19.
      AddReference(static_cast<uint8_t>(t.Index),
                   static_cast<uint8_t>(slots[msHoroscope] * 2 + slots[msHouseSystem] * 8 + 1), flags2);
      Emit(fkCusp);
      EmitWord(static_cast<uint16_t>(References_.size() / 5));
      Scanner_.Consume();
      return vtHouse;
    }
    case fkPoint: {
      const uint8_t code = static_cast<uint8_t>(t.Index);
      AddReference(code, static_cast<uint8_t>(slots[msHoroscope] * 2 + slots[msCoordinate] * 8), flags2);
      const size_t entry = References_.size() - 5;
      Emit(fkPoint);
      // The list holds only the entry's number, counted from 1. Groups are compiled first, so in
      // "A + (B)" the point B gets entry 1 and A entry 2.
      EmitWord(static_cast<uint16_t>(References_.size() / 5));
      const int position = FormelPlanetPosition(code);
      // A code for which FormelPlanetPosition yields 0 is marked in slot 40.
      Used_[static_cast<size_t>(position != 0 ? position : 40)] = true;
      // Each later point or sign overwrites this, so it ends up as the one compiled last, with
      // groups coming before the main pass.
      ResultItem_ = code;
      Scanner_.Consume();
      // A point directly followed by "RX" reads its speed.
      if (Scanner_.RxSeen && Scanner_.CurrentToken() && Scanner_.Token().Kind == fkRx)
        References_[entry + 3] = static_cast<char>(slots[msHoroscope] * 2 + 8 * 8);
      return vtPoint;
    }
    case fkSign:
      Emit(fkSign);
      Emit(static_cast<uint8_t>(t.Index));
      ResultItem_ = static_cast<uint8_t>(t.Index);
      Scanner_.Consume();
      return vtSign;
    case fkTrue:
    case fkFalse:
      Emit(t.Kind);
      Scanner_.Consume();
      return vtBoolean;
    case fkDatumAktuell:
    case fkZeitAktuell:
    case fkReadKey:
      Emit(t.Kind);
      Scanner_.Consume();
      return vtReal;
    case fkReal:
    case fkAngle:
    case fkZodiacPos:
      Emit(t.Kind);
      EmitDouble(t.Value);
      Scanner_.Consume();
      return vtReal;
    case fkInteger:
      Emit(fkInteger);
      EmitWord(SignMagnitude(t.Index));
      Scanner_.Consume();
      return vtWhole;
    case fkFix: {
      Scanner_.Consume();
      {
        // Consume must come first and NextToken must run under the changed quotes, otherwise the
        // name would be read as a bracket group.
        TStarNameQuotes quotes(Scanner_);
        Scanner_.NextToken();
      }
      if (Scanner_.Token().Kind != fkText) Fail(0);
      TFixsternListe& stars = StarCatalogue();
      if (!stars.FindInFile(Scanner_.Token().Text)) Fail(0);
      const TFixstern& star = stars.Current();
      // The star's coordinates and equinox are copied into the list, so the compiled formula does
      // not need the catalogue for them. The element is always 20 bytes long: opcode, coordinate
      // slot, two doubles and one word.
      Emit(fkFix);
      Emit(slots[msCoordinate]);
      EmitDouble(star.GetRectascension());
      EmitDouble(star.GetDeclination());
      EmitWord(SignMagnitude(star.GetEquinox()));
      Scanner_.Consume();
      return vtReal;
    }
    case fkHerr:
    case fkNebenherr:
    case fkHerrA:
    case fkNebenherrA:
    case fkDispositor:
    case fkDispositorA:
    case fkHaus:
    case fkZeichen:
      Emit(t.Kind);
      Emit(slots[msHoroscope]);
      Emit(slots[msHouseSystem]);
      Scanner_.Consume();
      CompileRulerArguments();
      return t.Kind == fkHaus ? vtHouse : t.Kind == fkZeichen ? vtSign : vtPoint;
    case fkGroupRound:
    case fkGroupSquare:
      if (t.Type == vtList) Fail(0);
      // The content goes in without a frame, as with any operand, so redundant brackets leave no
      // trace in the list: "((5))" compiles to the same bytes as "5".
      Emit(GroupBytes(t));
      Scanner_.Consume();
      return t.Type;
    case fkMem:
    case fkIx:
    case fkString: {
      Emit(t.Kind);
      Scanner_.Consume();
      Scanner_.CurrentToken();
      const TFormelToken& index = Scanner_.Token();
      if (index.Kind == fkGroupSquare) {
        const uint8_t type = index.Type;
        if (type != vtReal && type != vtSign && type != vtHouse && type != vtMemory && type != vtWhole &&
            type != vtBoolean)
          Fail(0);
        Emit(fkOpen);
        Emit(GroupBytes(index));
        Emit(fkClose);
        Scanner_.Consume();
      } else if (t.Kind == fkIx) {
        // A missing index is allowed for fkIx only. The token just looked at is not consumed here,
        // as it belongs to the rest of the formula.
        Emit(kDefaultOffset);
      } else {
        Fail(0);
      }
      return t.Kind == fkMem ? vtMemory : vtText;
    }
    case fkOrd: {
      Scanner_.Consume();
      Scanner_.CurrentToken();
      const TFormelToken& group = Scanner_.Token();
      if (group.Kind != fkGroupRound || group.Type == vtText || group.Type == vtList) Fail(0);
      const uint8_t type = group.Type;
      // No opcode of its own is emitted: the group's bytes and type are passed on as they are. The
      // effect is only that text and lists are refused.
      Emit(GroupBytes(group));
      Scanner_.Consume();
      return type;
    }
    case fkHorData:
    case fkSystemValue:
      Emit(t.Kind);
      Emit(static_cast<uint8_t>(t.Index));
      Emit(slots[msHoroscope]);
      Scanner_.Consume();
      return t.Type;
    case fkText:
    case fkNamedVar: {
      const std::string bytes = EncodeText(t.Text);
      // The length is stored in one byte, so the limit of 255 applies to the encoded bytes, not to
      // the characters of the token.
      if (bytes.size() > 255) Fail(0);
      Emit(t.Kind);
      Emit(static_cast<uint8_t>(bytes.size()));
      Emit(bytes);
      Scanner_.Consume();
      return t.Kind == fkText ? vtText : vtReal;
    }
    case fkText2Datum:
    case fkText2Zahl:
    case fkMakroStr:
    case fkText2Horoskop:
    case fkFillPaarspeicher: {
      Emit(t.Kind);
      Scanner_.Consume();
      Scanner_.CurrentToken();
      const TFormelToken& group = Scanner_.Token();
      if (group.Kind != fkGroupRound || group.Type != vtText) Fail(0);
      Emit(fkOpen);
      Emit(GroupBytes(group));
      Emit(fkClose);
      Scanner_.Consume();
      return t.Kind == fkMakroStr ? vtText : vtReal;
    }
    case fkDialog:
    case fkTextInput:
    case fkFillText:
    case fkAuswahl:
    case fkDefine:
      Emit(t.Kind);
      Scanner_.Consume();
      CompileFunctionArguments(t.Kind);
      return vtWhole;
    // This also catches a missing operand at the end of the range and any bracket that
    // PrecompileGroups left without a partner.
    default: Fail(0);
  }
}

// The bracket group behind a ruler, house or sign function: one argument,
// to which the offset 0 is added, or a list of the argument and the offset.
void CFormel::CompileRulerArguments()
{
  Scanner_.CurrentToken();
  const TFormelToken& group = Scanner_.Token();
  if (group.Kind != fkGroupRound) Fail(0);
  const std::string bytes = GroupBytes(group);
  if (group.Type == vtList) {
    // In a list of two, byte 1 is the count, bytes 2 and 3 are the types and the framed children
    // begin at 4. They are copied with their frames, so both branches emit exactly two children.
    if (bytes.size() < 4 || static_cast<uint8_t>(bytes[1]) != 2 || static_cast<uint8_t>(bytes[3]) == vtText) Fail(0);
    Emit(std::string_view(bytes).substr(4));
  } else {
    Emit(fkOpen);
    Emit(bytes);
    Emit(fkClose);
    Emit(kDefaultOffset);
  }
  Scanner_.Consume();
}

void CFormel::CompileFunctionArguments(uint8_t op)
{
  Scanner_.CurrentToken();
  const TFormelToken& group = Scanner_.Token();
  if (group.Kind != fkGroupRound) Fail(0);
  const std::string bytes = GroupBytes(group);
  // Reading past the end yields 0, so the tests below need no length check of their own.
  const auto byte = [&bytes](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; };
  if (op == fkDefine) {
    // Exactly one text literal: its name is emitted as it stands.
    if (group.Type != vtText || byte(0) != fkText || bytes.size() != 2u + byte(1)) Fail(0);
    Emit(bytes);
    // Memory_ is used at compile time here, so it must be set before a formula with fkDefine is
    // compiled.
    Memory_->GetCellByName(DecodeText(std::string_view(bytes).substr(2)));
    Scanner_.Consume();
    return;
  }
  if (group.Type != vtList || byte(0) != fkComma) Fail(0);
  const size_t count = byte(1);
  if (bytes.size() < 2 + count) Fail(0);
  std::vector<uint8_t> types(bytes.begin() + 2, bytes.begin() + 2 + static_cast<std::ptrdiff_t>(count));
  const auto all = [&types](uint8_t type) {
    return std::all_of(types.begin(), types.end(), [type](uint8_t t) { return t == type; });
  };
  bool fits = false;
  // Types are compared exactly. A sum or product has type vtReal, so it does not fit where vtWhole
  // is asked for, even if its value is whole.
  switch (op) {
    case fkDialog: fits = count == 4 && all(vtText); break;
    case fkTextInput: fits = types == std::vector<uint8_t>{vtWhole, vtText, vtText}; break;
    case fkFillText: fits = types == std::vector<uint8_t>{vtWhole, vtWhole}; break;
    case fkAuswahl: fits = count >= 2 && all(vtText); break;
    default: break;
  }
  if (!fits) Fail(0);
  // The list head is dropped and only the framed arguments remain. For fkAuswahl, whose number of
  // texts varies, a framed fkTrue follows as the last child.
  Emit(std::string_view(bytes).substr(2 + count));
  if (op == fkAuswahl)
    Emit(std::string{static_cast<char>(fkOpen), static_cast<char>(fkTrue), static_cast<char>(fkClose)});
  Scanner_.Consume();
}
