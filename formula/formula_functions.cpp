// The functions of the formula language that reach out of the formula:
// horoscope data, the system values of a text run, the text functions and
// the prompts.

#include <cmath>

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_exchange.h"
#include "calc/kinds/kind_factory.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "core/text_services.h"
#include "data/aaf_place_lookup.h"
#include "formula/formel.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_host.h"
#include "formula/formula_state.h"
#include "formula/placeholders.h"

// Returned by reference, so what AssignSystemValue sets goes straight into the settings' clock.
// The static fallback keeps its moves between calls, but they are not carried over once a settings
// object exists.
CEphTime& FormelClock()
{
  if (CParameter* p = Parameter()) return p->ClockTime;
  static CEphTime clock;
  return clock;
}

namespace {

// Null without a settings object or without its display state; the rhythm assignments test for
// that and then leave everything as it is.
TDisplaySettings* DisplaySettings()
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  return state ? &state->Display : nullptr;
}

}  // namespace

// ------------------------------------------------------- horoscope data

void CFormel::ReadHoroscopeData(TFormelValue& r, uint8_t index, uint8_t horoscope)
{
  THorBasis0* h = NeedHoroscope(horoscope);
  switch (index) {
    case hdTag:
    case hdMonat:
    case hdJahr: {
      // Day, month and year share this check, so any of them raises error 11 when the time is
      // unknown. The call does not return, so the clock is read only for a known time.
      if (!h->IsTimeKnown()) FormelNumberedError(kFormelErrorNoTime);
      const CEphTime& time = h->GetTime();
      const int value = index == hdTag ? time.GetDay() : index == hdMonat ? time.GetMonth() : time.GetYear();
      // Mode 2 turns day 17 into a whole number with Integer 17. A negative year lies outside its
      // range and stays a real with Integer 0.
      SetFormelValue(r, value, 0, vtReal, 2);
      break;
    }
    case hdName:
      // The value carries only what NewText returns, narrowed to a signed byte, not the
      // characters. CombineTextFunction and WalkPrompt read such a value through TextOf and give
      // it back with ReleaseText.
      r.Text = static_cast<int8_t>(NewText(h->DisplayName()));
      r.Type = vtText;
      break;
    case hdOrt:
    case hdOrtLaenge:
    case hdOrtBreite:
      // The check stands before the split by index, so even asking for the mere name of an unknown
      // place raises error 12.
      if (!h->IsPlaceKnown()) FormelNumberedError(kFormelErrorNoPlace);
      if (index == hdOrt) {
        r.Text = static_cast<int8_t>(NewText(h->GetOrt().GetName()));
        r.Type = vtText;
      } else {
        SetFormelValue(r, index == hdOrtLaenge ? h->GetOrt().GetLongitude() : h->GetOrt().GetLatitude(), 0, vtReal, 0);
      }
      break;
    default: FormelPlainError();
  }
}

// ---------------------------------------------------------- system values

void CFormel::ReadSystemValue(TFormelValue& r, uint8_t index, uint8_t horoscope)
{
  CEphTime& clock = FormelClock();
  switch (index) {
    case svDatumAnfang: SetFormelValue(r, SearchStart, 0, vtReal, 0); break;
    case svDatumEnde: SetFormelValue(r, SearchEnd, 0, vtReal, 0); break;
    case svZeitschritt: SetFormelValue(r, TimeStep, 0, vtReal, 0); break;
    case svDatumEreignis:
      SetFormelValue(r, clock.GetJulianDay0h(), 0, vtReal, 0);
      // Reading the event date or the event time also runs ComputeFactorTable, so these two cases
      // are more than plain getters.
      ComputeFactorTable();
      break;
    case svZeitEreignis:
      SetFormelValue(r, clock.GetUTHour(), 0, vtReal, 0);
      ComputeFactorTable();
      break;
    case svAlter: {
      THorBasis0* h = NeedHoroscope(horoscope);
      // Age in years of 365.25 days: a clock 3652.5 days after birth gives 10, one before birth a
      // negative age. AssignSystemValue holds the inverse, and both must use the same year length.
      SetFormelValue(r, (clock.GetJulianDay() - h->GetBirthTime().GetJulianDay()) / 365.25, 0, vtReal, 0);
      break;
    }
    case svError: SetFormelBoolean(r, FormelGlobals().ErrorFlag); break;
    case svEventSort: SetFormelValue(r, EventSort, EventSort, vtWhole, 1); break;
    default:  // the rhythm values are assigned only
      r.Type = vtNoValue;
      r.Value = 0;
      break;
  }
}

// The target names the system value and v brings what is assigned. The error flag and the event
// sort write the stored form back into v, so the caller sees that instead of the raw input.
void CFormel::AssignSystemValue(TFormelValue& target, TFormelValue& v)
{
  CEphTime& clock = FormelClock();
  // Rounding to the nearest number keeps a selector held as 2.9999 from being cut down to 2.
  switch (static_cast<int>(std::lround(target.Aux2))) {
    case svDatumAnfang: SearchStart = v.Value; break;
    case svDatumEnde: SearchEnd = v.Value; break;
    case svZeitschritt: TimeStep = v.Value; break;
    case svDatumEreignis:
      clock.SetJulianDay0h(v.Value);
      ComputeFactorTable();
      break;
    case svAlter: {
      THorBasis0* h = NeedHoroscope(target.Horoscope);
      // Moves the clock instead of storing an age: assigning 30 sets it 10957.5 days after the
      // birth time.
      clock.SetJulianDay(h->GetBirthTime().GetJulianDay() + v.Value * 365.25);
      break;
    }
    case svZeitEreignis: clock.SetUTHour(v.Value); break;
    case svError:
      FormelGlobals().ErrorFlag = v.Integer != 0;
      SetFormelBoolean(v, FormelGlobals().ErrorFlag);
      break;
    case svEventSort: {
      // Zero and numbers above 4 fall back to 1, while 1 to 4 are kept; assigning 7 therefore
      // stores 1 and also hands 1 back in v.
      const int mode = v.Integer == 0 || v.Integer > 4 ? 1 : v.Integer;
      EventSort = static_cast<uint8_t>(mode);
      SetFormelValue(v, mode, mode, vtWhole, 1);
      break;
    }
    case svRhythmus:
      // Taken only within the bounds the settings file keeps it in.
      if (TDisplaySettings* d = DisplaySettings())
        if (v.Value >= 0.1 && v.Value <= kMaxRhythmUnits) d->RhythmNumber = v.Value;
      break;
    case svRhythmusEinheit:
      if (TDisplaySettings* d = DisplaySettings())
        if (std::isfinite(v.Value) && std::trunc(v.Value) >= 1 && std::trunc(v.Value) <= 7)
          d->RhythmUnit = static_cast<uint8_t>(std::trunc(v.Value));
      break;
    default: FormelPlainError();
  }
}

// --------------------------------------------------------- text functions

void CFormel::CombineTextFunction(uint8_t op, TFormelValue& r, TFormelValue& c)
{
  if (c.Type != vtText) FormelPlainError();
  const std::string text = TextOf(c);
  // Released up front, so no branch below, failing or not, has to give the argument back; the
  // local string stays usable.
  ReleaseText(c);
  bool ok = true;
  switch (op) {
    case fkText2Datum: {
      double jd = 0;
      int32_t error = 0;
      // The first letter alone decides: any text starting with A or a means today and never
      // reaches the date parser.
      if (!text.empty() && (text[0] == 'A' || text[0] == 'a')) jd = TodayJD();
      else DateTextToJD(text, jd, error);
      ok = error == 0;
      if (ok) SetFormelValue(r, jd, 0, vtReal, 0);
      break;
    }
    case fkText2Zahl: {
      int32_t error = 0;
      const double value = StrToFloatChecked(text, kCheckNoLowerBound | kCheckNoUpperBound, error, 0, 0);
      ok = error == 0 && std::isfinite(value);
      // Mode 2 makes "12" a whole number, while "12.5" stays a real whose Integer is 12, as halves
      // round to even.
      if (ok) SetFormelValue(r, value, 0, vtReal, 2);
      break;
    }
    case fkMakroStr:
      r.Text = static_cast<int8_t>(NewText(ExpandFormulaPlaceholders(text, Horoscopes_[0], Horoscopes_[1], Horoscopes_[2])));
      r.Type = vtText;
      break;
    case fkText2Horoskop:
      ok = FillHoroscopeFromText(text);
      // Success yields 0, not a truth value; a formula tells failure by the missing value or the
      // error flag.
      if (ok) SetFormelValue(r, 0, 0, vtReal, 2);
      break;
    case fkFillPaarspeicher:
      ok = FillPairMemory(text);
      if (ok) SetFormelValue(r, 0, 0, vtReal, 2);
      break;
    default: FormelPlainError();
  }
  // A text that can't be used does not abort the formula, unlike a wrong argument type. The flag
  // is only raised here, not cleared on success, so it stays up until something else resets it,
  // such as an assignment to svError.
  if (!ok) {
    FormelGlobals().ErrorFlag = true;
    r.Type = vtNoValue;
    r.Value = 0;
  }
}

// Fills the main horoscope from "surname,first name,-,date,time,place,
// country,note". What was filled before a fault stays.
bool CFormel::FillHoroscopeFromText(const std::string& text)
{
  auto* h = dynamic_cast<THorBasis*>(Horoscopes_[0]);
  // Left before Clear, so a missing or unsuitable main horoscope is not touched.
  if (h == nullptr) return false;
  h->Clear();
  std::string rest = text;
  // Cuts off the text up to the next comma. Without one it returns the whole rest, and each later
  // call returns an empty string. Commas can't be escaped.
  const auto field = [&rest]() {
    const size_t comma = rest.find(',');
    std::string f = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    return f;
  };
  h->SetNachname(field());
  h->SetVorname(field());
  // The third field is dropped, but it must be consumed or the date would be read from the wrong
  // place.
  field();
  double jd = 0;
  int32_t error = 0;
  DateTextToJD(field(), jd, error);
  if (error != 0) return false;
  h->GetTime().SetJulianDay0h(jd);
  if (!h->GetTime().SetTimeText(field())) return false;
  // The cut to 20 characters comes before the trimming, so leading blanks use up part of the 20.
  const std::string place = TrimBlanks(Utf8Left(field(), 20));
  const std::string country = TrimBlanks(field());
  // The look-up the program installed, else one of its own.
  std::unique_ptr<TAafPlaceLookup> own;
  IAafPlaceLookup* lookup = AafPlaceLookup();
  if (lookup == nullptr) {
    // The pointer own keeps this look-up alive until the function returns; lookup itself owns
    // nothing.
    own = std::make_unique<TAafPlaceLookup>();
    lookup = own.get();
  }
  // The look-up is handed the horoscope's time, so date and time must be set before this call.
  const TAafPlaceAnswer answer = lookup->LookUpPlace(place, country, h->GetTime());
  // A place the database does not know must not lend the coordinates of
  // its neighbour in the atlas.
  if (!answer.PlaceFound) return false;
  COrt& ort = h->GetOrt();
  ort.SetName(answer.Name);
  ort.SetLongitude(answer.Longitude);
  ort.SetLatitude(answer.Latitude);
  ort.CountryCode = answer.Country;
  // Name, coordinates and country code are already stored at this point; zone and note are not.
  if (answer.ZoneName.empty()) return false;
  h->GetTime().SetZoneName(answer.ZoneName);
  h->GetTime().SetZoneOffset(answer.ZoneOffset);
  // Seven fields have been taken, so rest is everything behind the seventh comma and the note may
  // itself contain commas.
  h->SetNotiz(rest);
  return true;
}

bool CFormel::FillPairMemory(const std::string& text)
{
  const std::string which = NormalizeText(text, kNormTrimLeft | kNormTrimRight | kNormUpper);
  // Blanks and case are gone by now, so " b " selects slot B. Zero stands for no slot, which
  // requires both slot constants to be nonzero.
  const int slot = which == "A" ? gsPairA : which == "B" ? gsPairB : 0;
  auto* main = dynamic_cast<THorBasis*>(Horoscopes_[0]);
  TGlobalData* global = GlobalData();
  if (slot == 0 || main == nullptr || global == nullptr) return false;
  // Created from the main horoscope's kind, then filled by Assign. Store receives ownership, so
  // the pair memory does not hold the main horoscope itself.
  std::unique_ptr<THorBasis> copy = MakeHoroscope(main->GetKind());
  if (!copy) return false;
  copy->Assign(*main);
  global->Store(slot, std::move(copy));
  if (IFormelMainWindow* window = FormelMainWindow()) window->ShowPairMemoryNames(slot);
  return true;
}

// ----------------------------------------------------------------- prompts

// The prompt functions take all their arguments before they act.
size_t CFormel::WalkPrompt(uint8_t op, size_t pos, TFormelValue& r, int depth)
{
  const auto* b = reinterpret_cast<const uint8_t*>(List_.data());
  struct TArgument {
    TFormelValue Value;
    std::string Text;
    bool IsText = false;
  };
  std::vector<TArgument> args;
  // Walk returns the position behind each argument. Arguments are evaluated here, so a prompt
  // nested in an argument appears before the outer one.
  while (b[pos] != fkClose) {
    TArgument a;
    pos = Walk(pos, a.Value, depth + 1);
    // Type and text are saved before ReleaseText gets the value; releasing at once means no
    // argument holds its text while the next is evaluated.
    a.IsText = a.Value.Type == vtText;
    a.Text = TextOf(a.Value);
    ReleaseText(a.Value);
    args.push_back(std::move(a));
  }
  ++pos;
  const auto whole = [&args](size_t i) {
    if (args[i].IsText) FormelPlainError();
    return static_cast<int>(args[i].Value.Integer);
  };
  // The reference points into args, which no longer grows after the loop. The index is not checked
  // here, so each case tests the argument count first.
  const auto text = [&args](size_t i) -> const std::string& {
    if (!args[i].IsText) FormelPlainError();
    return args[i].Text;
  };
  const auto variable = [&](size_t i) {
    const int n = whole(i);
    // The number is used directly as an index into TextVariables_, so this range check must come
    // first.
    if (n < 1 || n > kTextVariables) FormelPlainError();
    return n;
  };
  int result = 0;
  switch (op) {
    case fkDialog: {
      if (args.size() != 4) FormelPlainError();
      const std::string& second = text(3);
      // An empty fourth argument gives a single OK button; otherwise both captions go in one
      // string, parted by a tab, with Yes and No.
      const bool two = !second.empty();
      const int answer = MessageBoxWithCaption("DALVOS-Abfrage", text(0) + "\n" + text(1), mtCustom, 0,
                                               two ? text(2) + "\t" + second : text(2), 0,
                                               two ? static_cast<uint16_t>(mbYes | mbNo) : static_cast<uint16_t>(mbOK));
      // The first button yields 1, the second 2, cancelling 0; other answers pass through
      // unchanged.
      result = answer == mrOk || answer == mrYes ? 1 : answer == mrNo ? 2 : answer == mrCancel ? 0 : answer;
      break;
    }
    case fkTextInput: {
      if (args.size() != 3) FormelPlainError();
      const int n = variable(0);
      // The default goes behind "|", where the input dialog takes it from.
      const std::string prompt = text(1) + "|" + text(2);
      const std::string answer = ScriptPrompts() ? ScriptPrompts()->InputExecute(prompt) : std::string();
      // An empty answer is stored as a null pointer, and the function then returns length 0.
      TextVariables_[static_cast<size_t>(n)] = answer.empty() ? nullptr : std::make_unique<std::string>(answer);
      result = static_cast<int>(Utf8Length(answer));
      break;
    }
    case fkFillText: {
      if (args.size() != 2) FormelPlainError();
      const int n = variable(0);
      const int width = whole(1);
      std::string value = GetTextVariable(n);
      TextVariables_[static_cast<size_t>(n)].reset();
      // A width above 255 asks for trimming instead of padding.
      if (width > 255) {
        value = TrimBlanks(value);
      } else {
        // Centred; an odd remainder goes to the right.
        size_t length = Utf8Length(value);
        // Blanks go right and left in turn: "abc" at width 6 gets one on the right, one on the
        // left, then one more on the right. Text already longer than a positive width is not cut.
        while (length < static_cast<size_t>(width)) {
          value.push_back(' ');
          if (++length < static_cast<size_t>(width)) {
            value.insert(value.begin(), ' ');
            ++length;
          }
        }
      }
      if (!value.empty()) TextVariables_[static_cast<size_t>(n)] = std::make_unique<std::string>(value);
      result = static_cast<int>(Utf8Length(value));
      break;
    }
    case fkAuswahl: {
      if (args.size() < 2) FormelPlainError();
      const std::string& title = text(0);
      std::string packed;
      size_t length = Utf8Length(title);
      // The last argument is not offered: with four arguments, only numbers 1 and 2 become
      // choices.
      for (size_t k = 1; k + 1 < args.size(); ++k) {
        const std::string& choice = text(k);
        const size_t pieceLength = 4 + Utf8Length(choice);
        // The 4 counts the zero byte and the three number bytes around each choice. The first
        // choice that would bring the total to 255 ends the list, even if a later one would fit.
        // At 4 or more per piece, k stays below 64 and fits a char.
        if (length + pieceLength >= 255) break;
        const char n = static_cast<char>(k);
        packed += std::string{'\0', n, n} + choice + n;
        length += pieceLength;
      }
      packed.push_back('\0');
      result = ScriptPrompts() ? ScriptPrompts()->AuswahlExecuteDefault(title, packed) : 0;
      break;
    }
    default: FormelPlainError();
  }
  // A negative result stays in Value while Integer becomes 0.
  SetFormelValue(r, result, result < 0 ? 0 : result, vtWhole, 2);
  r.Opcode = op;
  return pos;
}
