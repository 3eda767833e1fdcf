/*
 * Decides whether stored bytes are well formed enough to be walked, without computing any formula
 * value. IsValidCompiledList starts TListCheck at the root element; the check calls itself for
 * each child and carries one position along through the bytes. Within an element the operand
 * length is settled first, then the operand values, then the number of children. The reference
 * table has a separate check that shares nothing with this walk.
 */
#include "formula/compiled_list.h"

#include <cstring>

#include "formula/formula_scanner.h"

namespace {

// Puts the bytes together lowest first, so neither the machine's byte order nor the alignment of p
// matters. The caller must have made sure of eight bytes: 00 00 00 00 00 00 F0 3F reads as 1.0.
double ReadDouble(const uint8_t* p)
{
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct TChildRange {
  int Min = 0;
  int Max = 0;
};
constexpr int kMany = 1 << 30;

// The children each opcode takes; Min < 0 marks an opcode the evaluator has
// no meaning for.
TChildRange ChildRange(uint8_t op, uint8_t aspect)
{
  switch (op) {
    case fkRangeMark: return {0, 0};
    case fkAspect: return aspect == 0 ? TChildRange{4, 4} : TChildRange{3, 3};
    case fkOr:
    case fkXor:
    case fkAnd:
    case fkPlus:
    case fkTimes:
    case fkSlash: return {1, kMany};
    case fkNot:
    case fkMod:
    case fkMinus:
    case fkPercent:
    case fkRx:
    case fkMem:
    case fkIx:
    case fkString:
    case fkText2Datum:
    case fkText2Zahl:
    case fkMakroStr:
    case fkText2Horoskop:
    case fkFillPaarspeicher: return {1, 1};
    case fkIn: return {2, 3};
    case fkHerr:
    case fkNebenherr:
    case fkHerrA:
    case fkNebenherrA:
    case fkDispositor:
    case fkDispositorA:
    case fkHaus:
    case fkZeichen:
    case fkLess:
    case fkGreater:
    case fkEqual:
    case fkExactEqual:
    case fkAssign:
    case fkFillText: return {2, 2};
    case fkCusp:
    case fkSign:
    case fkPoint:
    case fkFalse:
    case fkTrue:
    case fkReal:
    case fkAngle:
    case fkZodiacPos:
    case fkFix:
    case fkInteger:
    case fkHorData:
    case fkText:
    case fkDatumAktuell:
    case fkZeitAktuell:
    case fkSystemValue:
    case fkReadKey:
    case fkNamedVar:
    case fkDefine: return {0, 0};
    case fkDialog: return {4, 4};
    case fkTextInput: return {3, 3};
    case fkAuswahl: return {3, kMany};
    default: return {-1, -1};
  }
}

class TListCheck {
 public:
  TListCheck(std::string_view list, int maxReference)
      : B_(reinterpret_cast<const uint8_t*>(list.data())), N_(list.size()), MaxReference_(maxReference)
  {
  }

  // Moves pos behind the closing byte on success. After false it may stand anywhere inside the
  // element, so callers must give up rather than go on from it.
  bool Element(size_t& pos, int depth)
  {
    if (depth > kMaxListDepth || pos >= N_ || B_[pos] != fkOpen) return false;
    ++pos;
    if (pos >= N_) return false;
    if (B_[pos] == fkClose) {  // an empty element is skipped by the walk
      ++pos;
      return true;
    }
    const uint8_t op = B_[pos++];
    const int length = CompiledOperandLength(op, B_ + pos, N_ - pos);
    // The length test has to come first, as Operands reads its bytes without looking at how many
    // are left.
    if (length < 0 || !Operands(op, B_ + pos)) return false;
    const TChildRange range = ChildRange(op, length > 0 ? B_[pos] : 0);
    if (range.Min < 0) return false;
    pos += static_cast<size_t>(length);
    int children = 0;
    while (pos < N_ && B_[pos] != fkClose) {
      if (!Element(pos, depth + 1)) return false;
      // An empty element counts as a child too, so 28 fkNot 28 32 32 passes with one.
      ++children;
    }
    if (pos >= N_) return false;
    ++pos;
    return children >= range.Min && children <= range.Max;
  }

  size_t Size() const { return N_; }

 private:
  bool Operands(uint8_t op, const uint8_t* p) const
  {
    switch (op) {
      case fkSign: return p[0] >= 1 && p[0] <= 12;
      case fkCusp:
      case fkPoint: {
        // Low byte first: the bytes 2 and 1 name factor 2 + 256 = 258. With a MaxReference_ of 0
        // no reference passes.
        const int reference = p[0] | (p[1] << 8);
        return MaxReference_ < 0 || (reference >= 1 && reference <= MaxReference_);
      }
      case fkHorData: return p[0] >= 1 && p[0] <= 7 && p[1] <= 3;
      case fkFix: {
        // A star's place as a catalogue record can hold it.
        const double rightAscension = ReadDouble(p + 1);
        const double declination = ReadDouble(p + 9);
        // A damaged number that reads as NaN fails these comparisons and is refused as well.
        return rightAscension >= 0 && rightAscension <= 360 && declination >= -90 && declination <= 90;
      }
      case fkSystemValue: return p[0] >= 1 && p[0] <= 10 && p[1] <= 3;
      case fkHerr:
      case fkNebenherr:
      case fkHerrA:
      case fkNebenherrA:
      case fkDispositor:
      case fkDispositorA:
      case fkHaus:
      case fkZeichen: return p[0] <= 3;
      default: return true;
    }
  }

  const uint8_t* B_;
  size_t N_;
  int MaxReference_;
};

}  // namespace

int CompiledOperandLength(uint8_t op, const uint8_t* p, size_t available)
{
  int length = 0;
  switch (op) {
    case fkAspect:
    case fkSign: length = 1; break;
    case fkCusp:
    case fkPoint:
    case fkHerr:
    case fkNebenherr:
    case fkHerrA:
    case fkNebenherrA:
    case fkDispositor:
    case fkDispositorA:
    case fkHaus:
    case fkZeichen:
    case fkInteger:
    case fkHorData:
    case fkSystemValue: length = 2; break;
    case fkReal:
    case fkAngle:
    case fkZodiacPos: length = 8; break;
    case fkFix: length = 19; break;
    case fkText:
    case fkNamedVar:
      if (available < 1) return -1;
      length = 1 + p[0];
      break;
    case fkDefine:
      if (available < 2 || p[0] != fkText) return -1;
      // A definition wraps a text: its marker, a count and the bytes, so a count of 5 gives 7.
      length = 2 + p[1];
      break;
    default: break;
  }
  return static_cast<size_t>(length) <= available ? length : -1;
}

bool IsValidCompiledList(std::string_view list, int maxReference)
{
  TListCheck check(list, maxReference);
  size_t pos = 0;
  // The root must end exactly at the last byte, so bytes left over make the list invalid; an empty
  // list already fails in Element.
  return check.Element(pos, 0) && pos == check.Size();
}

bool IsValidReferenceTable(std::string_view references)
{
  if (references.size() % 5 != 0) return false;
  for (size_t i = 0; i < references.size(); i += 5) {
    const auto code = static_cast<uint8_t>(references[i + 2]);
    const bool cusp = (static_cast<uint8_t>(references[i + 3]) & 1) != 0;
    // Code 13 is refused when bit 0 of the flags makes it a house, but passes as a point. A table
    // without entries is valid.
    if (cusp ? (code < 1 || code > 12) : code > 137) return false;
  }
  return true;
}
