// The evaluator: walks a compiled list against the formula's horoscopes
// into a value record. Children are walked from left to right and combined
// into their element's record one by one.

#include <cmath>
#include <cstring>

#include "calc/aspects.h"
#include "calc/astro/fixed_stars.h"
#include "calc/horoscope_base.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/julian.h"
#include "formula/compiled_list.h"
#include "formula/formel.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_host.h"
#include "formula/formula_state.h"

// ------------------------------------------------------------------ errors

void FormelPlainError() { throw EFunkError("Fehler beim Berechnen der Formel"); }

// The number goes in twice: once to fill the message text, once beside it, so that code catching
// the error can read it without parsing the message.
void FormelNumberedError(int number)
{
  throw EFormelError::CreateFmtPos<EFunkError>("Fehler %d beim Berechnen der Formel", {number}, number);
}

// The message shows the code 15 for each missing horoscope; which one was missing travels only in
// the last argument, not in the text.
void FormelMissingHoroscope(int horoscope)
{
  throw EFunkError::CreateFmtCode("Fehler %d beim Berechnen der Formel", {15}, 15, horoscope);
}

// Fills a record from a number, an integer code or both; mode says which is derived from the
// other. Value2 is cleared here, so a caller with a second value must set it afterwards. Text,
// Horoscope, Opcode, Aux1 and Aux2 stay as they were.
void SetFormelValue(TFormelValue& r, double value, int integer, uint8_t type, int mode)
{
  r.Value = value;
  r.Integer = static_cast<uint16_t>(integer);
  r.Type = type;
  r.Value2 = 0;
  switch (mode) {
    case 1: r.Value = r.Integer; break;
    case 2:
      // 12.0 becomes vtWhole with Integer 12; 12.6 keeps its type and gets Integer 13. A negative
      // or larger value keeps the type and integer handed in.
      if (value >= 0 && value < 32767) {
        r.Integer = static_cast<uint16_t>(std::nearbyint(value));
        if (value == std::trunc(value)) r.Type = vtWhole;
      }
      break;
    // The start of the sign: sign 1 gives 0, sign 5 gives 120 degrees.
    case 3: r.Value = (r.Integer - 1) * 30.0; break;
    default: break;
  }
}

void SetFormelBoolean(TFormelValue& r, bool value)
{
  r.Type = vtBoolean;
  r.Integer = value ? 1 : 0;
  r.Value = r.Integer;
  r.Value2 = 0;
}

namespace {

// Puts the bytes together lowest first, so the result depends neither on the machine's byte order
// nor on the alignment of p.
double ReadDouble(const uint8_t* p)
{
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// a MOD m: into [0, m), exact for whole numbers (370 MOD 360 is 10, not
// 10.000000000000002).
double WrapModulus(double x, double m)
{
  // fmod takes the sign of x: -30 MOD 360 leaves -30, and adding m gives 330. A negative m gives a
  // result in (m, 0].
  double r = std::fmod(x, m);
  if (m > 0 ? r < 0 : r > 0) r += m;
  // A tiny negative remainder plus m can round to m itself, which lies outside the range; it
  // counts as 0.
  if (m > 0 ? r >= m : r <= m) r = 0;
  return r;
}

// The number of a memory cell, text variable or code from low to high. A
// number's own value counts: its whole-number part is kept only below 32767,
// so a larger index would read as another one.
int IndexOf(const TFormelValue& v, int low, int high)
{
  if (v.Type == vtText) FormelPlainError();
  // Signs, houses and points count by their code in Integer, plain numbers by their rounded Value.
  double index = v.Integer;
  if (v.Type == vtReal || v.Type == vtWhole) index = std::nearbyint(v.Value);
  // Written as a negated range test so that a NaN, for which both comparisons are false, is
  // refused before the cast.
  if (!(index >= low && index <= high)) FormelPlainError();
  return static_cast<int>(index);
}

// Two bytes, low one first, the top bit of the second being the sign: 05 80 (hex) reads as -5. The
// range is -32767 to 32767.
int ReadSignMagnitude(const uint8_t* p)
{
  const int magnitude = p[0] | ((p[1] & 0x7F) << 8);
  return (p[1] & 0x80) ? -magnitude : magnitude;
}

}  // namespace

// ------------------------------------------------------------- evaluation

double CFormel::EvalNumber()
{
  Evaluate();
  return Result_.Value;
}

bool CFormel::EvalBoolean(bool& error)
{
  Evaluate();
  error = ErrorFlag_;
  // A result of another type reads as false, even a number other than 0.
  return Result_.Type == vtBoolean && Result_.Integer != 0;
}

// Must pass before a list is walked: Walk reads opcodes and looks for fkClose without testing the
// end of the list itself. A list that has passed is not checked again while ListChecked_ stays
// set.
void CFormel::CheckList()
{
  if (ListChecked_) return;
  // The numbers of a list from a compiled text file name factors of the
  // loaded tables; one beyond them reads 0.
  const int maxReference = UsesLoadedFactors_ ? -1 : static_cast<int>(References_.size() / 5);
  if (!IsValidReferenceTable(References_) || !IsValidCompiledList(List_, maxReference)) FormelPlainError();
  ListChecked_ = true;
}

void CFormel::Evaluate()
{
  // Declared first, so that it is destroyed last, also when an error leaves the function.
  TFormelBusy busy(*this);
  // An evaluation that ended in an error may have left cells marked as used; without this they
  // would be missing from the pool now.
  PoolUsed_.fill(false);
  ErrorFlag_ = false;
  CheckList();
  try {
    const TFormelGlobals& globals = FormelGlobals();
    // The factor table is shared by the whole program, so it is rebuilt not only for changed
    // references but also when another object built it last. Factors loaded from outside are never
    // rebuilt here.
    if (!UsesLoadedFactors_ && (ReferencesChanged_ || !globals.MainFactors || globals.MainFactorsOwner != this)) {
      BuildMainFactorTable();
      ComputeFactorTable();
      // Cleared only after both steps: if one of them throws, a flag that was set stays set and
      // the next evaluation builds the table again.
      ReferencesChanged_ = false;
    }
    TFormelValue record;
    Walk(0, record, 0);
    Result_ = record;
    // Copied out of the pool, because the next evaluation frees all cells and may overwrite this
    // one.
    ResultText_ = record.Text >= 0 ? Pool_[static_cast<size_t>(record.Text)] : std::string();
  } catch (const EMathError&) {
    // A value that is no finite number (an overflow, a sine of infinity).
    FormelPlainError();
  }
}

THorBasis0* CFormel::NeedHoroscope(int index) const
{
  THorBasis0* h = Horoscope(index);
  if (h == nullptr) FormelMissingHoroscope(index);
  return h;
}

// ------------------------------------------------------------- text pool

int CFormel::NewText(std::string text)
{
  // Takes the first free cell. The caller owns it through the record's Text index until
  // ReleaseText or until another record takes the index over; when no cell is free, the evaluation
  // fails with error 13.
  for (int i = 0; i < kPoolCells; ++i) {
    if (PoolUsed_[static_cast<size_t>(i)]) continue;
    PoolUsed_[static_cast<size_t>(i)] = true;
    Pool_[static_cast<size_t>(i)] = std::move(text);
    return i;
  }
  FormelNumberedError(13);
  return -1;
}

void CFormel::ReleaseText(TFormelValue& value)
{
  // Only the mark is cleared, the string stays until the cell is reused. Setting Text to -1 makes
  // a second release of the same record do nothing, but a copy of the record would still hold the
  // index.
  if (value.Text >= 0 && value.Text < kPoolCells) PoolUsed_[static_cast<size_t>(value.Text)] = false;
  value.Text = -1;
}

// The reference points into the pool: use it before the cell is released and given out again.
const std::string& CFormel::TextOf(const TFormelValue& value) const
{
  static const std::string empty;
  return value.Text >= 0 && value.Text < kPoolCells ? Pool_[static_cast<size_t>(value.Text)] : empty;
}

// ------------------------------------------------------------------- walk

size_t CFormel::Walk(size_t pos, TFormelValue& record, int depth)
{
  // On entry pos stands on the element's opening byte; the opcode, its operands and the child
  // elements follow up to fkClose. The position after fkClose is returned, where the next sibling
  // or the parent's own fkClose stands.
  const auto* b = reinterpret_cast<const uint8_t*>(List_.data());
  record = TFormelValue{};
  record.Value2 = 100;  // not set
  ++pos;
  if (b[pos] == fkClose) {
    record.Value2 = 0;
    return pos + 1;
  }
  // Each nesting level is one recursive call, so the limit also bounds the use of the stack.
  if (depth > kMaxListDepth) FormelPlainError();
  const uint8_t op = b[pos++];
  if (op == fkDialog || op == fkTextInput || op == fkFillText || op == fkAuswahl)
    return WalkPrompt(op, pos, record, depth);
  // A named aspect has no angle child: its orb is counted as child 3.
  const bool namedAspect = op == fkAspect && b[pos] != 0;
  // Moves pos past the operands, so that the loop starts at the first child or at fkClose.
  InitLeaf(op, pos, record);
  int number = 0;
  // Each child is evaluated and combined before the next one is walked, so an assignment in one
  // child is seen by those after it. Nothing is skipped: an AND that is already false still walks
  // its remaining children.
  while (b[pos] != fkClose) {
    TFormelValue child;
    pos = Walk(pos, child, depth + 1);
    ++number;
    // A named variable carries its name in a text cell, which only the target of an assignment
    // needs later. In other places the cell is given back at once, as the pool is small and the
    // name must not pass for a text value.
    if (child.Opcode == fkNamedVar && !(op == fkAssign && number == 1)) ReleaseText(child);
    int counted = number;
    // The three children of a named aspect count as 1, 3 and 4: left operand, orb, right operand.
    if (namedAspect && number >= 2) ++counted;
    Combine(op, record, child, counted);
    // A second value, such as a star's, belongs to a leaf alone; once an element has combined a
    // child it has none.
    record.Value2 = 0;
  }
  if (record.Value2 == 100) record.Value2 = 0;
  // An overflow is no value: it would travel on as a longitude or a time
  // step, or be stored in a memory cell.
  if (!std::isfinite(record.Value)) FormelPlainError();
  // Set only after the last child: until then an operator that copied its first child holds that
  // child's opcode, by which CombineIn and CombineAssignment tell what they were given.
  record.Opcode = op;
  return pos + 1;
}

// Gives a leaf its finished value and an operator the value it starts from, chosen so that the
// first child can be combined like the later ones: false for OR, true for AND, 1 for a product.
void CFormel::InitLeaf(uint8_t op, size_t& pos, TFormelValue& r)
{
  const auto* b = reinterpret_cast<const uint8_t*>(List_.data());
  const uint8_t* p = b + pos;
  pos += static_cast<size_t>(CompiledOperandLength(op, p, List_.size() - pos));
  r.Opcode = op;
  switch (op) {
    case fkAspect:
      r.Type = vtBoolean;
      r.Integer = p[0];
      break;
    case fkOr: SetFormelBoolean(r, false); break;
    case fkAnd: SetFormelBoolean(r, true); break;
    case fkMinus: r.Type = vtWhole; break;
    case fkMod:
    case fkTimes:
    case fkPercent:
      r.Value = 1;
      r.Integer = 1;
      r.Type = vtWhole;
      break;
    case fkCusp:
    case fkPoint: ReadFactor(static_cast<uint16_t>(p[0] | (p[1] << 8)), r, op == fkCusp); break;
    case fkSign: SetFormelValue(r, 0, p[0], vtSign, 3); break;
    case fkFalse: SetFormelBoolean(r, false); break;
    case fkTrue: SetFormelBoolean(r, true); break;
    case fkReal:
    case fkAngle:
    case fkZodiacPos: SetFormelValue(r, ReadDouble(p), 0, vtReal, 2); break;
    // The operands are one byte handed on to PrecessFixstern, eight bytes each for right ascension
    // and declination, and two for the equinox. The star is precessed to the date of horoscope 0,
    // so the formula fails without one.
    case fkFix: {
      TFixstern star;
      star.SetRectascension(ReadDouble(p + 1));
      star.SetDeclination(ReadDouble(p + 9));
      star.SetEquinox(static_cast<int16_t>(ReadSignMagnitude(p + 17)));
      double value = 0;
      double second = 0;
      PrecessFixstern(star, value, second, p[0], NeedHoroscope(0)->GetDateJulianDay() - kFixsternDayZero);
      SetFormelValue(r, value, 0, vtStar, 0);
      // Has to follow SetFormelValue, which sets Value2 to 0.
      r.Value2 = second;
      break;
    }
    case fkHerr:
    case fkNebenherr:
    case fkHerrA:
    case fkNebenherrA:
    case fkDispositor:
    case fkDispositorA:
      r.Type = vtPoint;
      r.Horoscope = p[0];
      break;
    case fkHaus:
      r.Type = vtHouse;
      r.Horoscope = p[0];
      break;
    case fkZeichen:
      r.Type = vtSign;
      r.Horoscope = p[0];
      break;
    case fkInteger: {
      const int value = ReadSignMagnitude(p);
      SetFormelValue(r, value, value < 0 ? 0 : value, vtWhole, 1);
      // Integer is unsigned and holds 0 for a negative number, from which mode 1 has just derived
      // Value; for -5 the value is put back here.
      r.Value = value;
      break;
    }
    case fkHorData: ReadHoroscopeData(r, p[0], p[1]); break;
    case fkText:
      r.Text = static_cast<int8_t>(NewText(DecodeText(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]))));
      r.Type = vtText;
      break;
    case fkDatumAktuell: SetFormelValue(r, TodayJD(), 0, vtReal, 0); break;
    case fkZeitAktuell: SetFormelValue(r, CurrentTimeHours(), 0, vtReal, 0); break;
    case fkSystemValue:
      r.Horoscope = p[1];
      ReadSystemValue(r, p[0], p[1]);
      r.Aux2 = p[0];
      break;
    case fkReadKey: {
      // Without a prompt host there is nobody to ask, and the key reads 0.
      const int key = ScriptPrompts() ? ScriptPrompts()->AbfrageWait() : 0;
      SetFormelValue(r, key, key, vtWhole, 2);
      break;
    }
    case fkNamedVar: {
      const std::string name = DecodeText(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]));
      const TMem& cell = Memory_->GetCellByName(name);
      r.Value = cell.Value;
      r.Type = cell.Attribute2;
      r.Integer = cell.Attribute1;
      r.Horoscope = cell.Attribute3;
      // Text holds the variable's name here, not a value, while Type is that of the stored value.
      // CombineAssignment finds the cell to write by this name.
      r.Text = static_cast<int8_t>(NewText(name));
      break;
    }
    case fkDefine:
      Memory_->GetCellByName(DecodeText(std::string_view(reinterpret_cast<const char*>(p + 2), p[1])));
      r.Type = vtNoValue;
      break;
    default:
      // A sum starts here too: with no type yet, its first child decides whether it adds numbers
      // or joins texts.
      r.Type = vtNoValue;
      r.Value = 0;
      break;
  }
}

// --------------------------------------------------------------- operators

void CFormel::Combine(uint8_t op, TFormelValue& r, TFormelValue& child, int number)
{
  const bool text = child.Type == vtText;
  switch (op) {
    case fkOr:
    case fkAnd:
    case fkXor:
    case fkNot: {
      if (text) FormelPlainError();
      // Truth is read from Integer, not from Value: a real 0.4 has Integer 0 and counts as false,
      // 0.6 has 1 and counts as true.
      const bool c = child.Integer != 0;
      uint16_t result = 0;
      if (op == fkOr) result = (r.Integer != 0 || c) ? 1 : 0;
      else if (op == fkAnd) result = (r.Integer != 0 && c) ? 1 : 0;
      else if (op == fkNot) result = c ? 0 : 1;
      else if (number == 1) result = child.Integer;
      else result = ((r.Integer == 0) != !c) ? 1 : 0;
      r.Type = vtBoolean;
      r.Integer = result;
      r.Value = result;
      break;
    }
    case fkPlus:
      if ((r.Type == vtText || r.Type == vtNoValue) && text) {
        if (r.Text < 0) {
          // The sum takes over the child's cell instead of copying it; the child's index is
          // cleared so that the cell has one owner.
          r.Text = child.Text;
          child.Text = -1;
        } else {
          Pool_[static_cast<size_t>(r.Text)] += TextOf(child);
          ReleaseText(child);
        }
        r.Type = vtText;
      } else if (r.Type == vtText || text) {
        FormelPlainError();
      } else {
        SetFormelValue(r, r.Value + child.Value, 0, vtReal, 2);
      }
      break;
    case fkMinus:
      if (text) FormelPlainError();
      // Negates its child and ignores what r held, so a difference is a sum with a negated part: 7
      // - 3 is 7 + (-3).
      SetFormelValue(r, -child.Value, 0, vtReal, 2);
      break;
    case fkTimes:
      if (text) FormelPlainError();
      // fkMod only marks its value as a modulus; it is applied here to the product so far. For 370
      // MOD 360 the record holds 1 * 370 and then becomes 10. A modulus of 0 or one that is not
      // finite leaves the product unchanged.
      if (child.Type == vtModulus) {
        const double m = child.Value;
        SetFormelValue(r, m == 0 || !std::isfinite(m) ? r.Value : WrapModulus(r.Value, m), 0, vtReal, 2);
      } else {
        SetFormelValue(r, r.Value * child.Value, 0, vtReal, 2);
      }
      break;
    case fkMod:
      if (text) FormelPlainError();
      r.Value = child.Value;
      r.Type = vtModulus;
      break;
    case fkPercent:
      if (text) FormelPlainError();
      // Gives the reciprocal, so a quotient is a product: 8 / 4 is 8 * 0.25. A divisor of
      // practically 0 gives 0, not an error.
      SetFormelValue(r, std::fabs(child.Value) <= 1e-12 ? 0.0 : 1.0 / child.Value, 0, vtReal, 0);
      break;
    case fkSlash: {
      if (text) FormelPlainError();
      const double v = child.Value;
      if (number == 1) {
        r.Value = v;
        // During a midpoint Integer counts the points taken in, while Aux1 and Aux2 sum their
        // sines and cosines.
        r.Integer = 1;
        r.Aux1 = SinDeg(v);
        r.Aux2 = CosDeg(v);
        r.Type = vtReal;
        break;
      }
      int n = r.Integer;
      // The plain mean of n longitudes is only one of n candidates lying 360/n apart, since each
      // longitude could as well be counted a full turn higher. The loop below picks the one
      // nearest to the points' common direction.
      double m = (n * r.Value + v) / (n + 1);
      ++n;
      r.Aux1 += SinDeg(v);
      r.Aux2 += CosDeg(v);
      // Points that cancel each other out (two exact opposites) have no
      // direction; it counts as 0.
      const double c = std::hypot(r.Aux1, r.Aux2) < 1e-9 ? 0.0 : ArcTan2Deg(r.Aux1, r.Aux2);
      // For 350 and 20 the mean is 185 but the direction is 5: they lie 180 apart, more than
      // 180/2, so m goes back by 360/2 to 5 and the loop ends. The bound on k stops it when
      // rounding keeps the test true.
      for (int k = 0; k <= n && std::fabs(NormRange(c - m, -180, 180)) > 180.0 / n; ++k)
        m = Norm360(m - 360.0 / n);
      r.Value = m;
      r.Integer = static_cast<uint16_t>(n);
      r.Type = vtReal;
      break;
    }
    case fkLess:
    case fkGreater:
      if (text) FormelPlainError();
      if (number == 1) {
        r = child;
      } else {
        // Compares plain numbers, not places on the circle: 350 is greater than 10.
        const bool result = op == fkLess ? r.Value < child.Value : r.Value > child.Value;
        SetFormelBoolean(r, result);
      }
      break;
    case fkEqual:
    case fkExactEqual: CombineEqual(op, r, child, number); break;
    case fkRx:
      if (child.Type != vtPoint) FormelPlainError();
      SetFormelBoolean(r, child.Value < 0);
      break;
    case fkAspect: CombineAspect(r, child, number); break;
    case fkIn: CombineIn(r, child, number); break;
    case fkHerr:
    case fkNebenherr:
    case fkHerrA:
    case fkNebenherrA:
    case fkDispositor:
    case fkDispositorA:
    case fkHaus:
    case fkZeichen: CombineRuler(op, r, child, number); break;
    case fkMem: {
      const int index = IndexOf(child, 0, kMemoryCells - 1);
      const TMem& cell = Memory_->GetCell(index);
      r.Value = cell.Value;
      r.Type = cell.Attribute2;
      r.Integer = cell.Attribute1;
      r.Horoscope = cell.Attribute3;
      // Keeps the cell number for CombineAssignment, which may get this record as its target.
      r.Aux2 = index;
      break;
    }
    case fkIx: {
      const int index = IndexOf(child, 0, 6);
      THorBasis0* main = NeedHoroscope(0);
      std::string codes;
      if (index == 0)
        for (int i = 1; i <= 6; ++i) codes += main->GetCode(i);
      else
        codes = main->GetCode(index);
      r.Text = static_cast<int8_t>(NewText(std::move(codes)));
      r.Type = vtText;
      break;
    }
    case fkString: {
      const int index = IndexOf(child, 1, kTextVariables);
      r.Text = static_cast<int8_t>(NewText(GetTextVariable(index)));
      r.Type = vtText;
      r.Aux2 = index;
      break;
    }
    case fkAssign:
      if (number == 1) r = child;
      else CombineAssignment(r, child);
      break;
    case fkText2Datum:
    case fkText2Zahl:
    case fkMakroStr:
    case fkText2Horoskop:
    case fkFillPaarspeicher: CombineTextFunction(op, r, child); break;
    default: FormelPlainError();
  }
}

void CFormel::CombineEqual(uint8_t op, TFormelValue& r, TFormelValue& c, int number)
{
  if (number == 1) {
    r = c;
    return;
  }
  // r holds the left side whole, with its opcode, type and text cell; equality takes exactly two
  // operands.
  if (number != 2) FormelPlainError();
  const TFormelValue& l = r;
  const bool lText = l.Type == vtText;
  const bool cText = c.Type == vtText;
  if (lText != cText) FormelPlainError();
  const auto whole = [](const TFormelValue& v) { return v.Type == vtWhole || v.Type == vtBoolean; };
  const auto houseOrWhole = [](const TFormelValue& v) {
    return (v.Type == vtHouse || v.Type == vtWhole) && v.Integer >= 1 && v.Integer <= 12;
  };
  const auto outsideCodes = [](const TFormelValue& v) {
    return v.Type == vtReal && v.Value == std::trunc(v.Value) && (v.Value < 0 || v.Value > 512);
  };
  bool result = false;
  // Within one horoscope, points and houses are compared by code. The same point in two horoscopes
  // passes on to the comparison of longitudes below.
  if (l.Type == c.Type && (l.Type == vtHouse || l.Type == vtPoint) && l.Horoscope == c.Horoscope) {
    result = l.Integer == c.Integer;
  } else if (l.Type == vtSign && c.Type == vtSign) {
    result = l.Integer == c.Integer;
  } else if (whole(l) && whole(c)) {
    result = l.Integer == c.Integer;
  } else if (houseOrWhole(l) && houseOrWhole(c)) {
    result = l.Integer == c.Integer;
  } else if ((whole(c) && outsideCodes(l)) || (whole(l) && outsideCodes(c))) {
    // A difference such as -3 stays vtReal. Without this case, -3 = 357 would go on to the
    // comparison on the circle and hold, as the two lie a full turn apart.
    result = false;
  } else if (lText) {
    // Trailing blanks and the case of a to z do not count; leading blanks and other letters, such
    // as umlauts, do.
    const auto fold = [](const std::string& s) {
      std::string t = s;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      for (char& ch : t)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      return t;
    };
    result = fold(TextOf(l)) == fold(TextOf(c));
  } else if (op == fkEqual) {
    // Measured the short way round the circle, so 359 and 1 are 2 degrees apart; the exact
    // comparison below knows no such turn and keeps 0 and 360 apart.
    result = std::fabs(NormRange(c.Value - l.Value, -180, 180)) <= GetAspectOrbByCode(1);
  } else {
    result = c.Value == l.Value;
  }
  // l refers to r, so the cells may go and the record be overwritten only now that the result is
  // known.
  ReleaseText(r);
  ReleaseText(c);
  SetFormelBoolean(r, result);
}

double CFormel::AspectWeight(const TFormelValue& operand, bool left) const
{
  const CAspekte* set = GlobalAspectSet();
  if (set == nullptr) return 1.0;
  const auto& weights = left ? set->Weight1 : set->Weight2;
  // Position 0 means none: plain numbers, signs and houses other than 1 and 10 keep it and get the
  // weight 1.
  int position = 0;
  if (operand.Type == vtPoint) position = FormelPlanetPosition(operand.Integer);
  else if (operand.Type == vtHouse && operand.Integer == 1) position = 12;
  else if (operand.Type == vtHouse && operand.Integer == 10) position = 13;
  // Weights belong to the positions 1..39 of the planet table; a point the
  // table does not hold has none and takes the full orb.
  if (position < 1 || position >= static_cast<int>(weights.size())) return 1.0;
  return weights[static_cast<size_t>(position)];
}

// The record carries the left operand's value, the angle in Aux1 and the
// orb in Aux2; a negative orb is a given one, which is not weighted.
void CFormel::CombineAspect(TFormelValue& r, TFormelValue& c, int& number)
{
  if (c.Type == vtText) FormelPlainError();
  switch (number) {
    case 1: {
      double angle = 0;
      double orb = 0;
      // Integer still holds the aspect code from InitLeaf and must be read before the operand
      // overwrites it. With code 0 the angle and the orb come from children 2 and 3.
      if (r.Integer != 0) {
        if (const CAspekt* aspect = GetAspectObject(r.Integer)) {
          angle = aspect->Angle;
          orb = aspect->Orb;
        }
      }
      r.Value = c.Value;
      r.Type = c.Type;
      r.Integer = c.Integer;
      r.Aux1 = angle;
      r.Aux2 = orb * AspectWeight(c, true);
      break;
    }
    case 2: r.Aux1 = c.Value; break;
    case 3:
      // An orb of 0 keeps the one already in the record.
      if (c.Value != 0) r.Aux2 = -c.Value;
      break;
    case 4: {
      double orb = r.Aux2;
      if (orb > 0) orb *= AspectWeight(c, false);
      orb = std::fabs(orb);
      // Example: a named aspect of angle 90 and orb 6 with weights 1 and 0.5 has an orb of 3.
      // Operands at 10 and 102 are 92 apart, 2 off the angle, so it holds. An angle of 270 is
      // folded to 90.
      const double distance = std::fabs(NormRange(c.Value - r.Value, -180, 180));
      const double angle = std::fabs(NormRange(r.Aux1, -180, 180));
      SetFormelBoolean(r, std::fabs(distance - angle) <= orb);
      break;
    }
    default: FormelPlainError();
  }
}

void CFormel::CombineIn(TFormelValue& r, TFormelValue& c, int number)
{
  switch (number) {
    case 1: r = c; break;
    case 2:
      if (c.Type == vtText) {
        if (r.Type != vtText) FormelPlainError();
        const auto upper = [](std::string s) {
          for (char& ch : s)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
          return s;
        };
        // True when the left text occurs somewhere in the right one, whatever the case of a to z.
        const bool found = upper(TextOf(c)).find(upper(TextOf(r))) != std::string::npos;
        ReleaseText(r);
        ReleaseText(c);
        SetFormelBoolean(r, found);
      } else {
        if (r.Type == vtText) FormelPlainError();
        // The tested value moves to Aux1 and the second operand becomes the record, so that its
        // opcode is at hand if child 3 is a range mark.
        const double x = r.Value;
        r = c;
        r.Aux1 = x;
      }
      break;
    case 3: {
      // A boolean here is, for one, the finished result of a text search, which takes no third
      // operand.
      if (c.Type == vtText || r.Type == vtBoolean) FormelPlainError();
      const double a = r.Value;
      double b = c.Value;
      // The mark stands for an end to be derived from the start: a sign ends 30 degrees on, a
      // house at the next cusp, where house 12 goes on to house 1.
      if (c.Opcode == fkRangeMark) {
        if (r.Opcode == fkSign) {
          b = Norm360(a + 30);
        } else if (r.Opcode == fkCusp) {
          THorBasis0* h = NeedHoroscope(r.Horoscope);
          if (THorBasis0::HousesUndefinedHere(h)) FormelNumberedError(kFormelErrorNoPlace);
          b = h->HouseCusp(Wrap1To12(r.Integer + 1));
        } else {
          FormelPlainError();
        }
      }
      // Both arcs run forward from a, so a range may cross 0: from 350 to 20 the arc is 30, and 5
      // lies 15 into it. The start belongs to the range, the end does not; with a equal to b
      // nothing is inside.
      SetFormelBoolean(r, Norm360(b - a) > Norm360(r.Aux1 - a));
      break;
    }
    default: FormelPlainError();
  }
}

void CFormel::CombineRuler(uint8_t op, TFormelValue& r, TFormelValue& c, int number)
{
  if (c.Type == vtText) FormelPlainError();
  if (number == 1) {
    // The argument replaces the whole record, so its Horoscope decides below which horoscope is
    // asked.
    r = c;
    return;
  }
  if (number != 2) FormelPlainError();
  THorBasis0* h = NeedHoroscope(r.Horoscope);
  // The house functions divide the zodiac by the cusps: where the system has
  // only its axes, the house and its ruler are missing values.
  if (op != fkDispositor && op != fkDispositorA && op != fkZeichen && THorBasis0::HousesUndefinedHere(h))
    FormelNumberedError(kFormelErrorNoPlace);
  // The offset counts in whole steps; a negative one steps back.
  const double offsetValue = std::isfinite(c.Value) ? std::fmod(std::nearbyint(c.Value), 12.0) : 0.0;
  // Reduced to -11..11 before the cast, so that a huge offset cannot overflow the int; whole
  // rounds of twelve change nothing.
  const int offset = static_cast<int>(offsetValue);
  // A house is used by its number; anything else is a longitude, and the house it falls in is
  // looked up.
  const auto houseOfArgument = [&]() { return r.Type == vtHouse ? static_cast<int>(r.Integer) : h->HouseOf(r.Value); };
  switch (op) {
    case fkHerr:
    case fkNebenherr:
    case fkHerrA:
    case fkNebenherrA:
    case fkDispositor:
    case fkDispositorA: {
      PointCode ruler = 0;
      if (op == fkDispositor || op == fkDispositorA) {
        ruler = SignRuler(op == fkDispositor ? 19 : 21, r.Value);
      } else {
        const int house = houseOfArgument();
        ruler = house >= 1 && house <= 12 ? h->GetHouseRuler(house, op) : 0;
      }
      // Ruler 0 means none was found, for instance for a house number outside 1 to 12; the
      // longitude is then 0.
      const double longitude = ruler != 0 ? h->PlanetLongitude(ruler) : 0.0;
      const uint8_t horoscope = r.Horoscope;
      SetFormelValue(r, longitude, ruler, vtPoint, 0);
      r.Horoscope = horoscope;
      break;
    }
    case fkHaus: {
      // House 11 with offset 3 gives 14, which wraps to house 2.
      const int house = Wrap1To12(houseOfArgument() + offset);
      const uint8_t horoscope = r.Horoscope;
      SetFormelValue(r, h->HouseCusp(house), house, vtHouse, 0);
      r.Horoscope = horoscope;
      break;
    }
    case fkZeichen: {
      // A longitude of 95 lies in the fourth sign: 95 / 30 is cut to 3, and 1 is added as signs
      // count from 1.
      const int sign = r.Type == vtSign ? Wrap1To12(r.Integer + offset)
                                        : Wrap1To12(static_cast<int>(std::trunc(Norm360(r.Value) / 30.0)) + offset + 1);
      SetFormelValue(r, 0, sign, vtSign, 3);
      break;
    }
    default: FormelPlainError();
  }
}

// r is the target as its own leaf or element left it, so its opcode tells where to store.
// Afterwards r becomes the assigned value, which makes an assignment usable as an operand.
void CFormel::CombineAssignment(TFormelValue& r, TFormelValue& v)
{
  const bool text = v.Type == vtText;
  switch (r.Opcode) {
    case fkString: {
      if (!text) FormelPlainError();
      const long n = std::lround(r.Aux2);
      if (n < 1 || n > kTextVariables) FormelPlainError();
      // A reference into the pool: the variable gets its own copy before any cell is released. r
      // then takes over the cell of v.
      const std::string& value = TextOf(v);
      TextVariables_[static_cast<size_t>(n)] = value.empty() ? nullptr : std::make_unique<std::string>(value);
      ReleaseText(r);
      r = v;
      r.Type = vtText;
      return;
    }
    case fkMem: {
      if (text) FormelPlainError();
      TMem& cell = Memory_->GetCell(static_cast<int32_t>(std::lround(r.Aux2)));
      // The same fields that fkMem and fkNamedVar read back: type, code and horoscope go along
      // with the number, so a stored point is still a point when read.
      cell.Value = v.Value;
      cell.Attribute2 = v.Type;
      cell.Attribute1 = v.Integer;
      cell.Attribute3 = v.Horoscope;
      r = v;
      return;
    }
    case fkNamedVar: {
      if (text) FormelPlainError();
      TMem& cell = Memory_->GetCellByName(TextOf(r));
      cell.Value = v.Value;
      cell.Attribute2 = v.Type;
      cell.Attribute1 = v.Integer;
      cell.Attribute3 = v.Horoscope;
      // Only after the look-up, which needs the name in this cell.
      ReleaseText(r);
      r = v;
      return;
    }
    case fkSystemValue:
      if (text) FormelPlainError();
      // Called before r is overwritten, while it still describes the target.
      AssignSystemValue(r, v);
      r = v;
      return;
    default: FormelPlainError();
  }
}
