/*
 * Turns formula text into tokens, one per call. SetSource converts the text into 32-bit character
 * units and refreshes the aspect names; NextToken then has ReadToken cut out a token, with names
 * going on to ClassifyName, and CheckModes refuse it if the current modes forbid it. Texts that
 * fit nothing and tokens that are forbidden end in an EParseError. The vocabulary and the aspect
 * table are static and shared by all scanners, so SetSource must run before names are read.
 * FormelDisplayForm drives a scanner of its own over a whole formula to build the text with symbol
 * tags.
 */
#include "formula/formula_scanner.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/points.h"
#include "core/exceptions.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "core/values.h"
#include "formula/formula_state.h"

namespace {

// ------------------------------------------------------------ characters

// Kinds of the one-character tokens: ( < [ { ) > ] } + - , * % / = : \ and
// the double quote give 28 to 45.
constexpr std::array<uint8_t, 128> MakeOneCharKinds()
{
  // Entries left at 0 mean that the character is no one-character token; ReadToken relies on that
  // to let names run on.
  std::array<uint8_t, 128> t{};
  const char* list = "(<[{)>]}+-,*%/=:\\\"";
  // The order of the list fixes the kinds: the comma is the eleventh character, i = 10, and so
  // gets 38. Moving a character changes the kind that ReadToken puts into the token.
  for (int i = 0; list[i] != 0; ++i) t[static_cast<unsigned char>(list[i])] = static_cast<uint8_t>(28 + i);
  return t;
}
constexpr std::array<uint8_t, 128> kOneCharKinds = MakeOneCharKinds();

// The bound keeps units of 128 and above out of the 128-entry table.
uint8_t OneCharKind(uint32_t c) { return c < 128 ? kOneCharKinds[c] : 0; }

// One character of a name in its folded form; 0 for a character outside
// Windows-1252, which no name contains.
char FoldChar(uint32_t c)
{
  if (c & (kForeignChar | kGroupByte)) return 0;
  switch (c) {  // OEM codes of the German letters
    case 0x81: c = 0xFC; break;
    case 0x84: c = 0xE4; break;
    case 0x8E: c = 0xC4; break;
    case 0x94: c = 0xF6; break;
    case 0x99: c = 0xD6; break;
    case 0x9A: c = 0xDC; break;
    case 0xE1: c = 0xDF; break;
    default: break;
  }
  // In Windows-1252 a capital lies 32 below its small letter. 0xF7 is the division sign and is
  // left alone. An OEM 0x81 has become 0xFC above and becomes 0xDC here, the same as a typed 0xFC.
  if (c >= 'a' && c <= 'z') c -= 32;
  else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 32;
  return static_cast<char>(c);
}

// Gives one byte per unit, so without dropped blanks an offset in the key is also an offset in the
// source. A foreign character leaves a 0 byte, which keeps the key from matching a vocabulary
// word.
std::string FoldView(const uint32_t* first, const uint32_t* last, bool dropBlanks)
{
  std::string key;
  key.reserve(static_cast<size_t>(last - first));
  for (const uint32_t* p = first; p != last; ++p) {
    if (dropBlanks && *p == ' ') continue;
    key.push_back(FoldChar(*p));
  }
  return key;
}

// Vocabulary words take the same folding as the source text, so that both sides can be compared
// byte by byte.
std::string FoldText(std::string_view utf8, bool dropBlanks)
{
  WinText w = ToWinView(utf8);
  return FoldView(w.data(), w.data() + w.size(), dropBlanks);
}

// The first argument is the possibly shortened word from the formula, the second the full one. An
// empty prefix fits everything, so callers test a minimum length first.
bool IsPrefixOf(const std::string& prefix, std::string_view word)
{
  return prefix.size() <= word.size() && word.compare(0, prefix.size(), prefix) == 0;
}

// -------------------------------------------------------------- vocabulary

struct TWord {
  uint8_t Kind = 0;
  uint8_t Index = 0;
  uint8_t Type = 0;
  bool NoRecompile = false;
};

struct TSuffixWord {
  std::string Word;  // accents folded, upper case, no blanks
  int Value = 0;
};

struct TVocabulary {
  std::unordered_map<std::string, TWord> Keywords;   // tried before aspects, signs and numbers
  std::unordered_map<std::string, TWord> Functions;  // tried after numbers
  std::unordered_map<std::string, int> SignAbbrevs;
  // Signs count from 1; slot 0 stays empty.
  std::array<std::string, 13> SignNames;
  std::unordered_map<std::string, int> PointShort;
  std::unordered_map<std::string, int> PointPrefix;  // every prefix of 3 and more of a long name
  std::array<uint8_t, 138> PointClass{};             // 0 plain, 1 house cusp, 2 derived point
  std::vector<TSuffixWord> DerivedKinds;
  std::vector<TSuffixWord> HouseSystems;
};

// Both the vocabulary's suffix words and the suffixes cut from a formula pass through here, so
// they compare equal whatever their accents or blanks.
std::string SuffixWord(std::string_view text) { return NormalizeText(text, kNormFoldAccents | kNormRemoveBlanks); }

// Built on the first call and kept until the program ends; names of signs, points or house systems
// that change later are not picked up.
const TVocabulary& Vocabulary()
{
  static const TVocabulary v = [] {
    TVocabulary v;
    auto key = [&v](const char* word, uint8_t kind, uint8_t type, uint8_t index = 0, bool noRecompile = false) {
      v.Keywords[word] = {kind, index, type, noRecompile};
    };
    key("IX", fkIx, vtText);
    key("M", fkMem, vtMemory);
    key("STRING", fkString, vtText);
    key("MAKROSTR", fkMakroStr, vtText);
    key("ORD", fkOrd, 0);
    key("RX", fkRx, vtBoolean);
    key(".T.", fkTrue, vtBoolean);
    key(".F.", fkFalse, vtBoolean);
    key("OR", fkOr, vtBoolean);
    key("XOR", fkXor, vtBoolean);
    key("AND", fkAnd, vtBoolean);
    key("NOT", fkNot, vtBoolean);
    key("IN", fkIn, vtBoolean);
    key("MOD", fkMod, vtReal);
    key("TEXT2DATUM", fkText2Datum, vtReal);
    key("TEXT2HOROSKOP", fkText2Horoskop, vtReal);
    key("FILLPAARSPEICHER", fkFillPaarspeicher, vtReal);
    key("TEXT2ZAHL", fkText2Zahl, vtReal);
    key("DATUMAKTUELL", fkDatumAktuell, vtReal);
    key("ZEITAKTUELL", fkZeitAktuell, vtReal);
    key("READKEY", fkReadKey, vtReal);
    // The place in the list is the index, from 1, so ALTER gets 5. The order must agree with the
    // sv constants, which the type choice below and CheckModes compare with.
    const char* systemValues[] = {"DATUMANFANG", "DATUMENDE", "DATUMEREIGNIS", "ZEITSCHRITT", "ALTER",
                                  "ZEITEREIGNIS", "ERROR", "EVENTSORT", "RHYTHMUS", "RHYTHMUSEINHEIT"};
    for (int i = 0; i < 10; ++i) {
      const uint8_t index = static_cast<uint8_t>(i + 1);
      const uint8_t type = index == svError ? vtBoolean : index == svEventSort ? vtWhole : vtReal;
      key(systemValues[i], fkSystemValue, type, index);
    }
    // Reads as the constant false; its effect lies in the flag, which ClassifyName copies to the
    // token and to the formula globals.
    key("NORECOMPILE", fkFalse, vtBoolean, 0, true);

    v.Functions["DEFINE"] = {fkDefine, 0, vtWhole, false};
    v.Functions["DIALOG"] = {fkDialog, 0, vtWhole, false};
    v.Functions["TEXTINPUT"] = {fkTextInput, 0, vtWhole, false};
    v.Functions["AUSWAHL"] = {fkAuswahl, 0, vtWhole, false};
    v.Functions["FILLTEXT"] = {fkFillText, 0, vtWhole, false};

    for (int s = 1; s <= 12; ++s) {
      v.SignAbbrevs.emplace(FoldText(SignAbbrev3(s), true), s);
      v.SignNames[static_cast<size_t>(s)] = FoldText(SignName(s), true);
    }
    // A further spelling for sign 5; emplace leaves an entry that already exists as it is.
    v.SignAbbrevs.emplace("LOE", 5);

    for (int code = 137; code >= 1; --code) {  // from the top, so the lowest code wins
      const PointCode c = static_cast<PointCode>(code);
      v.PointShort[FoldText(PlanetShort(c), false)] = code;
      const std::string name = FoldText(PlanetName(c), false);
      // Storing the prefixes makes a shortened name a single lookup: a name of seven letters adds
      // five keys, of lengths 3 to 7. Assignment overwrites, which is why the loop runs downwards.
      for (size_t n = 3; n <= name.size(); ++n) v.PointPrefix[name.substr(0, n)] = code;
      const std::uint32_t flags = PointCodeFlags(code);
      // The point object decides the class where one can be created; the code's flags stand in
      // where CreatePoint returns null. A cusp counts as cusp even if it is derived as well.
      std::unique_ptr<CPlanBasis> point = CreatePoint(c, nullptr);
      const bool cusp = point ? point->IsCuspPoint() : (flags & pfCusp) != 0;
      const bool derived = point ? point->IsDerived() : (flags & pfDerived) != 0;
      v.PointClass[static_cast<size_t>(code)] = cusp ? 1 : derived ? 2 : 0;
    }

    // Pairs the code that GetKindName knows with the number kept in the msDerivedKind slot. The
    // order matters too: TakeSuffixes stops at the first kind that a shortened suffix fits.
    const std::pair<int, int> kinds[] = {{10, 1}, {6, 2}, {1, 12}, {7, 3},  {33, 8}, {34, 9},
                                         {35, 10}, {36, 11}, {8, 4}, {5, 5}, {11, 6}, {14, 7}};
    for (const auto& [code, value] : kinds) v.DerivedKinds.push_back({SuffixWord(GetKindName(code)), value});
    for (int h = 1; h <= 24; ++h) v.HouseSystems.push_back({SuffixWord(HouseSystemName(h)), h});
    return v;
  }();
  return v;
}

// ---------------------------------------------------------------- suffixes

// The suffix text: everything from the first "." on, with one "." appended.
class TSuffixText {
 public:
  // With the appended dot each word stands between two dots, as in ".A.RA.", so a search for ".A."
  // cannot hit the middle of a word. Once all words are taken off, a single "." is left.
  explicit TSuffixText(std::string text) : Text_(std::move(text)) {}
  // Text left besides the appended ".".
  bool HasMore() const { return Text_.size() > 1; }
  // Finds the word at any place in the text and removes it with the dot after it: ".B.RA." without
  // RA becomes ".B.". A word may itself contain a dot and then spans two segments.
  bool Exact(const std::string& word)
  {
    const size_t at = Text_.find("." + word + ".");
    if (at == std::string::npos) return false;
    Text_.erase(at + 1, word.size() + 1);
    return true;
  }
  // Accepts a shortened word, but looks at the first remaining segment alone. For NAIBOD with
  // minimum 4, ".NAIB." has the segment NAIB, which is long enough and a prefix, and "." remains.
  bool Leading(const std::string& word, size_t minimum)
  {
    const size_t end = Text_.find('.', 1);
    if (end == std::string::npos) return false;
    const std::string segment = Text_.substr(1, end - 1);
    if (segment.size() < minimum || !IsPrefixOf(segment, word)) return false;
    Text_.erase(1, segment.size() + 1);
    return true;
  }
  // A word longer than the minimum may be shortened but must stand first among what is left; a
  // word no longer than the minimum must be written in full but may stand anywhere.
  bool Match(const std::string& word, size_t minimum)
  {
    return word.size() > minimum ? Leading(word, minimum) : Exact(word);
  }

 private:
  std::string Text_;
};

// Takes the suffixes off into the slots; false when some are left over.
bool TakeSuffixes(TSuffixText& text, std::array<uint8_t, 6>& slots)
{
  // The groups are tried in a fixed order: horoscope, derived kind, variant, direction,
  // coordinate, house system. Each takes at most one word, so a second word of the same group is
  // left over and the result is false.
  const TVocabulary& v = Vocabulary();
  if (!text.HasMore()) return true;
  for (const char* word : {"A", "B", "C"}) {
    if (text.Exact(word)) {
      slots[msHoroscope] = static_cast<uint8_t>(word[0] - 'A' + 1);
      break;
    }
  }
  if (!text.HasMore()) return true;
  for (const TSuffixWord& w : v.DerivedKinds) {
    if (text.Match(w.Word, 3)) {
      slots[msDerivedKind] = static_cast<uint8_t>(w.Value);
      break;
    }
  }
  const int kind = slots[msDerivedKind];
  // These kinds have a variant even when none is written: 1, the same as NAIBOD. A slot that is
  // not 0 also makes OnlySlots see it.
  if (kind == 3 || (kind >= 8 && kind <= 11)) {
    slots[msVariant] = 1;
    if (text.HasMore()) {
      if (text.Match("NAIBOD", 4)) slots[msVariant] = 1;
      else if (text.Exact("1GRAD")) slots[msVariant] = 2;
    }
  } else if (kind >= 4 && kind <= 7) {
    // The row is the kind minus 4: kind 7 with the suffix 0W reads the last row and stores 5.
    // Exact compares whole words, so "1" does not match inside another word.
    static const std::vector<TSuffixWord> kVariants[4] = {
        {{"1", 1}, {"TD2", 2}, {"TD4", 3}, {"TD12", 4}, {"TD24", 5}, {"2", 6}},
        {{"SEK", 1}, {"MITTL", 2}},
        {{"SEK", 1}, {"MITTL", 2}},
        {{"1", 1}, {"2", 2}, {"0O", 4}, {"0W", 5}}};
    slots[msVariant] = 1;
    for (const TSuffixWord& w : kVariants[kind - 4]) {
      if (!text.HasMore()) break;
      if (text.Exact(w.Word)) {
        slots[msVariant] = static_cast<uint8_t>(w.Value);
        break;
      }
    }
  }
  if (!text.HasMore()) return true;
  // PLUS stores 0, the same as no direction at all; the match still matters because it takes the
  // word off the text.
  if (text.Exact("PLUS")) slots[msDirection] = 0;
  else if (text.Exact("MINUS")) slots[msDirection] = 1;
  if (!text.HasMore()) return true;
  // HELIOZ.BREITE has to come before its two parts. Otherwise BREITE would match first, the loop
  // would stop, and HELIOZ would be left over.
  static const TSuffixWord kCoordinates[] = {{"HELIOZ.BREITE", 10}, {"BREITE", 2}, {"RA", 3},     {"DECL", 4},
                                             {"AZIMUT", 5},        {"HOEHE", 6},  {"VEL", 8},    {"HELIOZ", 9},
                                             {"LAENGE", 22}};
  for (const TSuffixWord& w : kCoordinates) {
    if (text.Exact(w.Word)) {
      slots[msCoordinate] = static_cast<uint8_t>(w.Value);
      break;
    }
  }
  if (!text.HasMore()) return true;
  for (const TSuffixWord& w : v.HouseSystems) {
    if (text.Match(w.Word, 4)) {
      slots[msHouseSystem] = static_cast<uint8_t>(w.Value);
      break;
    }
  }
  return !text.HasMore();
}

// True when every slot outside the list is 0. An empty list therefore asks for no suffix values,
// though PLUS still passes because it stores 0.
bool OnlySlots(const std::array<uint8_t, 6>& slots, std::initializer_list<int> allowed)
{
  for (int i = 0; i < 6; ++i)
    if (slots[static_cast<size_t>(i)] != 0 && std::find(allowed.begin(), allowed.end(), i) == allowed.end())
      return false;
  return true;
}

// The aspects of the current set as names are matched against them.
struct TAspectName {
  std::string Abbrev;
  std::string Name;
  int Index = 0;
};

std::vector<TAspectName> CurrentAspectNames()
{
  std::vector<TAspectName> list;
  const int count = GetAspectCount();
  for (int i = 1; i <= count; ++i) {
    // Aspects of another kind cannot be named, but they keep their place in the count, so Index
    // remains the number within the whole set.
    if (GetAspectKind(i) != 0) continue;
    list.push_back({FoldText(GetAspectAbbrev(i), true), FoldText(GetAspectName(i), true), i});
  }
  return list;
}

// Every text that names an aspect of the current set, with the number of
// the first aspect it names. Built when the set's names change, which is
// looked at once per formula.
const std::unordered_map<std::string, int>& AspectKeys(bool refresh)
{
  // The names as last seen, including those of aspects that get no key; they serve to detect a
  // change.
  static std::vector<std::pair<std::string, std::string>> raw;
  static std::unordered_map<std::string, int> keys;
  if (!refresh) return keys;
  const int count = GetAspectCount();
  // A different count settles the matter before a name is compared, and it also keeps the index
  // into raw within bounds.
  bool same = static_cast<int>(raw.size()) == count;
  for (int i = 1; same && i <= count; ++i)
    same = raw[static_cast<size_t>(i - 1)].first == GetAspectAbbrev(i) &&
           raw[static_cast<size_t>(i - 1)].second == GetAspectName(i);
  if (same) return keys;
  raw.clear();
  for (int i = 1; i <= count; ++i) raw.emplace_back(GetAspectAbbrev(i), GetAspectName(i));
  keys.clear();
  const std::vector<TAspectName> names = CurrentAspectNames();
  // From the last aspect to the first, so that the first one that matches
  // keeps the key.
  for (auto a = names.rbegin(); a != names.rend(); ++a) {
    // A word shorter than the minimum adds nothing. Existing keys are overwritten, so an aspect
    // earlier in the set takes a key from a later one, even when that key is the later one's
    // abbreviation.
    const auto prefixes = [&](const std::string& word, size_t minimum) {
      for (size_t n = minimum; n <= word.size(); ++n) keys[word.substr(0, n)] = a->Index;
    };
    prefixes(a->Name, 2);
    if (a->Abbrev == "HSEX") {
      prefixes("SEMSEXTIL", 3);
      prefixes("HSEXTIL", 3);
    } else if (a->Abbrev == "HQUA") {
      prefixes("HQUADRAT", 3);
    } else if (a->Abbrev == "AHQU") {
      prefixes("AHQUADRAT", 3);
    } else if (a->Abbrev == "QUKX") {
      keys["QUX"] = a->Index;
      keys["QCX"] = a->Index;
    }
    if (!a->Abbrev.empty()) keys[a->Abbrev] = a->Index;
  }
  return keys;
}

// Returns the aspect's number, from 1, or -1. It reads the table as the latest SetSource left it,
// so no names are compared again for each token.
int MatchAspect(const std::string& key)
{
  const auto& keys = AspectKeys(false);
  const auto it = keys.find(key);
  return it == keys.end() ? -1 : it->second;
}

}  // namespace

// ------------------------------------------------------------------- modes

TFormelModes TFormelModes::ForMode(int mode)
{
  // Modes 1 and 3 forbid texts, assignments, dialogs and run-time values, and 3 forbids booleans
  // as well. Mode 4 forbids dialogs and run-time values alone. With other numbers these five flags
  // stay off.
  TFormelModes m;
  m.NoBooleans = mode == 3;
  m.NoText = mode == 1 || mode == 3;
  m.NoAssignment = mode == 1 || mode == 3;
  m.NoDialogs = mode == 1 || mode == 3 || mode == 4;
  m.NoRunTimeValues = mode == 1 || mode == 3 || mode == 4;
  return m;
}

std::string FoldFormelName(std::string_view utf8) { return FoldText(utf8, false); }

// Codes 1 to 13 are their own position. For others the positions 14 to 39 are searched in the
// settings; the first that holds the code wins, and 0 means it has none.
int FormelPlanetPosition(int code)
{
  if (code >= 1 && code <= 13) return code;
  const IHoroscopeSettings& settings = HoroscopeSettings();
  for (int p = 14; p < 40; ++p)
    if (settings.PointAtPosition(p) == code) return p;
  return 0;
}

// ----------------------------------------------------------------- scanner

void CFormelScanner::SetSource(std::string_view utf8)
{
  // The one place that refreshes the aspect keys; ClassifyName later reads them unchecked. Modes,
  // Memory, the quote characters and AssignAllowed are not reset here.
  AspectKeys(true);
  Source_ = ToWinView(utf8);
  Positions.clear();
  GroupOffset = 0;
  SetRange(0, static_cast<int>(Source_.size()));
  Token_ = TFormelToken{};
}

void CFormelScanner::SetRange(int first, int last)
{
  // Clamps the range to the text, so Source_ must be set before. A range whose start is not below
  // its end gives fkEnd at once.
  Pos_ = std::max(0, first);
  Last_ = std::min(last, static_cast<int>(Source_.size()));
}

// Takes a half-open range in source units and leaves out group bytes, which are not characters.
std::string CFormelScanner::TextOf(int first, int last) const
{
  std::string out;
  for (int i = std::max(0, first); i < last && i < static_cast<int>(Source_.size()); ++i)
    if (!(Source_[static_cast<size_t>(i)] & kGroupByte)) AppendWinChar(out, Source_[static_cast<size_t>(i)]);
  return out;
}

void CFormelScanner::RecordPosition(int start)
{
  // Keeps Current strictly rising, so a token read again after a step back adds no second entry.
  if (!Positions.empty() && start <= Positions.back().Current) return;
  // The first number counts from 1 without the group offset: start 7 with an offset of 4 gives 4.
  Positions.push_back({start - GroupOffset + 1, start, false});
}

// Reads a token only when none has been read yet. After a failure it keeps returning false,
// because the kind stays fkFailed once the exception has been caught.
bool CFormelScanner::CurrentToken()
{
  if (Token_.Kind == fkNoToken) NextToken();
  return Token_.Kind != fkFailed;
}

void CFormelScanner::NextToken()
{
  // The modes are checked after the token has been read in full, so the position already lies
  // behind a token that is refused.
  ReadToken();
  CheckModes();
}

// The kind is set before the throw so that CurrentToken reports the failure later. Code 0 sets
// this error apart from those of CheckModes, which start at 1.
void CFormelScanner::FailToken(const std::string& text)
{
  Token_.Kind = fkFailed;
  throw EParseError(FormatMessageArgs("Token kann nicht verarbeitet werden : \"%s\"", {text}), 0);
}

void CFormelScanner::ReadToken()
{
  Token_.Kind = fkFailed;
  Token_.Type = 0;
  Token_.Index = 0;
  Token_.Value = 0;
  Token_.Text.clear();
  Token_.Slots = {};
  Token_.NoRecompile = false;
  // Goes round again only after a backslash, which leaves a position entry but gives no token.
  for (;;) {
    while (Pos_ < Last_ && Source_[static_cast<size_t>(Pos_)] == ' ') ++Pos_;
    Token_.Start = Token_.End = Pos_;
    if (Pos_ >= Last_) {
      Token_.Kind = fkEnd;
      return;
    }
    const uint32_t c = Source_[static_cast<size_t>(Pos_)];
    // Must come before the one-character test: while the quotes are set to round brackets, "(" has
    // to open a text and not count as a bracket.
    if (c == OpenQuote) {
      int close = Pos_ + 1;
      while (close < Last_ && Source_[static_cast<size_t>(close)] != CloseQuote) ++close;
      // With no closing quote the position moves to the end before the throw, so a further read
      // meets fkEnd and not the same text again.
      if (close >= Last_) {
        const int start = Pos_;
        Pos_ = Last_;
        FailToken(TextOf(start, Last_));
      }
      Token_.Kind = fkText;
      Token_.Type = vtText;
      Token_.Text = TextOf(Pos_ + 1, close);
      Pos_ = close + 1;
      Token_.End = Pos_;
      AssignAllowed = false;
      return;
    }
    if (c & kGroupByte) {
      // Marker, value type and 16-bit length, written by the compiler.
      const auto byteAt = [this](int i) {
        return i < Last_ ? static_cast<int>(Source_[static_cast<size_t>(i)] & 0xFF) : 0;
      };
      // The low byte comes first: 0x2C and 0x01 give 0x12C = 300. The content then starts at Pos_
      // + 4, kept in Index, and the next token at Pos_ + 304. Bytes beyond the range read as 0.
      const int length = byteAt(Pos_ + 2) | (byteAt(Pos_ + 3) << 8);
      Token_.Kind = (c & 0xFF) == 3 ? fkGroupSquare : fkGroupRound;
      Token_.Type = static_cast<uint8_t>(byteAt(Pos_ + 1));
      Token_.Index = static_cast<uint16_t>(Pos_ + 4);
      Token_.Value = length;
      Pos_ = std::min(Last_, Pos_ + 4 + length);
      Token_.End = Pos_;
      return;
    }
    if (const uint8_t one = OneCharKind(c)) {
      ++Pos_;
      const bool nextIsEqual = Pos_ < Last_ && Source_[static_cast<size_t>(Pos_)] == '=';
      // Without AssignAllowed, ":=" comes out as two tokens. Names, texts and one-character tokens
      // clear the flag, so it has to be set again before a token that may be an assignment.
      if (c == ':' && AssignAllowed && nextIsEqual) {
        ++Pos_;
        Token_.Kind = fkAssign;
        Token_.Text = ":=";
        Token_.End = Pos_;
        return;
      }
      AssignAllowed = false;
      if (c == '=' && nextIsEqual) {
        ++Pos_;
        Token_.Kind = fkExactEqual;
        Token_.Type = vtBoolean;
        Token_.Text = "==";
        Token_.End = Pos_;
        return;
      }
      if (c == '\\') {
        // Pos_ already stands behind the backslash, hence the minus 1. The entry is marked true,
        // unlike those of RecordPosition, and follows the same rising order.
        const int at = Pos_ - 1;
        if (Positions.empty() || at > Positions.back().Current)
          Positions.push_back({at - GroupOffset + 1, at, true});
        continue;
      }
      // A double quote that does not open a text stands only where the
      // quotes are brackets, and there it can be nothing.
      if (c == '"') FailToken("\"");
      Token_.Kind = one;
      Token_.Text = std::string(1, static_cast<char>(c));
      Token_.End = Pos_;
      return;
    }
    const int first = Pos_;
    // A dot is no one-character token, so a name keeps its suffixes and 12.5 stays in one piece,
    // while a sign, a bracket or a double quote ends the name.
    while (Pos_ < Last_) {
      const uint32_t d = Source_[static_cast<size_t>(Pos_)];
      if (d == ' ' || (d & kGroupByte) || OneCharKind(d) != 0) break;
      ++Pos_;
    }
    AssignAllowed = false;
    Token_.End = Pos_;
    ClassifyName(first, Pos_);
    return;
  }
}

void CFormelScanner::ClassifyName(int first, int last)
{
  // The order of the tests decides what a name means: keywords, aspects, signs, numbers,
  // functions, horoscope data, houses, points, and last the memory cells. A cell whose name fits
  // something earlier is not reached.
  const uint32_t* b = Source_.data() + first;
  const uint32_t* e = Source_.data() + last;
  const std::string key = FoldView(b, e, false);
  // The token text: upper case of a-z only, as the memory cells key names.
  std::string original;
  Token_.Text.clear();
  bool digits = false;
  for (const uint32_t* p = b; p != e; ++p) {
    AppendWinChar(original, *p);
    AppendWinChar(Token_.Text, *p >= 'a' && *p <= 'z' ? *p - 32 : *p);
    digits = digits || (*p >= '0' && *p <= '9');
  }
  TFormelToken& t = Token_;
  const TVocabulary& v = Vocabulary();
  auto take = [&t](uint8_t kind, uint8_t type, uint16_t index) {
    t.Kind = kind;
    t.Type = type;
    t.Index = index;
  };

  if (auto it = v.Keywords.find(key); it != v.Keywords.end()) {
    take(it->second.Kind, it->second.Type, it->second.Index);
    if (it->second.NoRecompile) {
      t.NoRecompile = true;
      FormelGlobals().NoRecompile = true;
    }
    return;
  }
  if (const int aspect = MatchAspect(key); aspect >= 0) return take(fkAspect, vtBoolean, static_cast<uint16_t>(aspect));
  // ASP up to ASPEKT stand for an aspect in general, with index 0; the aspects of the set count
  // from 1.
  if (key.size() >= 3 && IsPrefixOf(key, "ASPEKT")) return take(fkAspect, vtBoolean, 0);
  if (auto it = v.SignAbbrevs.find(key); it != v.SignAbbrevs.end())
    return take(fkSign, vtSign, static_cast<uint16_t>(it->second));
  if (key.size() >= 3)
    for (int s = 1; s <= 12; ++s)
      if (IsPrefixOf(key, v.SignNames[static_cast<size_t>(s)])) return take(fkSign, vtSign, static_cast<uint16_t>(s));

  // Every way of writing a number has a digit in it.
  if (digits) {
    int32_t error = 0;
    // Index repeats the value, which FormelDisplayForm uses to pick out 60, 90, 120 and 180. A
    // text that is no whole number from 0 to 513 goes on to the readers below.
    const int whole = StrToIntRange(original, 0, 513, error);
    if (error == 0) {
      take(fkInteger, vtWhole, static_cast<uint16_t>(whole));
      t.Value = whole;
      return;
    }
    // The readers go from the plain number to the angle to the zodiac position, and the first that
    // succeeds sets the kind. An infinite or undefined result counts as not read.
    double value = ReadFloatText(original, error);
    if (error == 0 && std::isfinite(value)) {
      take(fkReal, vtReal, 0);
      t.Value = value;
      return;
    }
    ParseNumberText(original, value, error);
    if (error == 0 && std::isfinite(value)) {
      take(fkAngle, vtReal, 0);
      t.Value = value;
      return;
    }
    ParseZodiacPosText(original, value, error);
    if (error == 0 && std::isfinite(value)) {
      take(fkZodiacPos, vtReal, 0);
      t.Value = value;
      return;
    }
  }
  if (auto it = v.Functions.find(key); it != v.Functions.end())
    return take(it->second.Kind, it->second.Type, it->second.Index);

  std::string name = key;
  bool leftOver = false;
  if (const size_t dot = key.find('.'); dot != std::string::npos) {
    name = key.substr(0, dot);
    // The dot is searched for again because the key has one byte per character while this text may
    // need more, so the two offsets can differ.
    const size_t dotInText = original.find('.');
    TSuffixText suffixes(SuffixWord(original.substr(dotInText)) + ".");
    // Words left over rule out all built-in names below; the whole text can then still be a memory
    // cell whose name contains dots.
    leftOver = !TakeSuffixes(suffixes, t.Slots);
  }
  const auto& slots = t.Slots;
  if (!leftOver) {
    if (OnlySlots(slots, {msHoroscope})) {
      static const std::pair<const char*, uint8_t> kData[] = {
          {"TAG", hdTag}, {"MONAT", hdMonat}, {"JAHR", hdJahr}, {"NAME", hdName}, {"ORT", hdOrt}};
      // The type test leans on hdName and hdOrt being numbered after the day, month and year
      // values.
      for (const auto& [word, index] : kData)
        if (name == word) return take(fkHorData, index >= hdName ? vtText : vtWhole, index);
      // Plain ALTER has already been taken as a keyword, so this is reached with a suffix, such as
      // ALTER.B.
      if (name == "ALTER") return take(fkSystemValue, vtReal, svAlter);
    }
    // ORT alone was returned above as a text; with LAENGE (22) or BREITE (2) it is a number.
    if (name == "ORT" && OnlySlots(slots, {msHoroscope, msCoordinate}) &&
        (slots[msCoordinate] == 22 || slots[msCoordinate] == 2))
      return take(fkHorData, vtReal, slots[msCoordinate] == 22 ? hdOrtLaenge : hdOrtBreite);
    if (OnlySlots(slots, {})) {
      if (name == "ZEICHEN") return take(fkZeichen, vtSign, 0);
      if (name == "DISPOSITOR") return take(fkDispositor, vtPoint, 0);
      if (name == "DISPOSITOR_A") return take(fkDispositorA, vtPoint, 0);
    }
    if (OnlySlots(slots, {msHoroscope, msHouseSystem})) {
      if (name == "HERR") return take(fkHerr, vtPoint, 0);
      if (name == "NEBENHERR") return take(fkNebenherr, vtPoint, 0);
      if (name == "HERR_A") return take(fkHerrA, vtPoint, 0);
      if (name == "NEBENHERR_A") return take(fkNebenherrA, vtPoint, 0);
      if (name == "HAUS") return take(fkHaus, vtHouse, 0);
    }
    int house = 0;
    if (name == "IC") house = 4;
    else if (name == "DC") house = 7;
    else if (name.size() >= 2 && name.size() <= 3 && name[0] == 'H') {
      int32_t houseError = 0;
      house = StrToIntRange(name.substr(1), 1, 12, houseError);
      // Refuses a leading zero or plus sign, so H5 is a house but H05 is not; such a name goes on
      // to the points.
      if (houseError != 0 || name[1] == '0' || name[1] == '+') house = 0;
    }
    if (house != 0) {
      if (slots[msCoordinate] != 0) FailToken(t.Text);
      return take(fkCusp, vtHouse, static_cast<uint16_t>(house));
    }
    // A point's own short name reads as that point, though it may begin the
    // long name of a point before it (KeT and Ketu, JuP and Jupiter); the
    // long names are tried only where no short name matches.
    int code = 0;
    if (auto it = v.PointShort.find(name); it != v.PointShort.end()) code = it->second;
    if (code == 0 && name.size() >= 3)
      if (auto it = v.PointPrefix.find(name); it != v.PointPrefix.end()) code = it->second;
    if (code != 0) {
      const uint8_t cls = v.PointClass[static_cast<size_t>(code)];
      if (cls == 1) {
        if (slots[msCoordinate] != 0) FailToken(t.Text);
        // Code 58 becomes house 1 and 69 house 12, so a cusp written by its point name gives the
        // same token as H1 or H12.
        return take(fkCusp, vtHouse, static_cast<uint16_t>(code - 57));
      }
      // A derived point accepts a horoscope suffix and nothing else; other slots fail here, before
      // the memory cells are tried.
      if (cls == 2 && !OnlySlots(slots, {msHoroscope})) FailToken(t.Text);
      return take(fkPoint, vtPoint, static_cast<uint16_t>(code));
    }
    if (name == "FIX" && OnlySlots(slots, {msCoordinate})) return take(fkFix, vtStar, 0);
  }
  // Looks up the text as written, not the folded key. The slots are cleared because a dot here
  // belongs to the cell's name and is no suffix.
  if (Memory != nullptr && Memory->Exists(original)) {
    t.Slots = {};
    return take(fkNamedVar, vtReal, 0);
  }
  FailToken(t.Text);
}

void CFormelScanner::CheckModes()
{
  // Stays -1 while the token is permitted; otherwise it is the number given in the message and in
  // the exception.
  int error = -1;
  switch (Token_.Kind) {
    case fkOr:
    case fkXor:
    case fkAnd:
    case fkNot:
    case fkIn:
    case fkTrue:
    case fkFalse:
    case fkRx:
      // NORECOMPILE arrives as fkFalse. Mode 3 refuses it as a boolean with 4; modes 1 and 4 let
      // booleans pass and refuse it with 1.
      if (Modes.NoBooleans) error = 4;
      else if (Token_.NoRecompile && Modes.NoRunTimeValues) error = 1;
      break;
    case fkIx:
    case fkString:
    case fkText:
    case fkFillText:
      if (Modes.NoText && !TextCheckSuspended) error = 3;
      break;
    case fkAssign:
      if (Modes.NoAssignment) error = 2;
      break;
    case fkDialog:
    case fkTextInput:
    case fkAuswahl:
      if (Modes.NoDialogs) error = 6;
      break;
    case fkText2Datum:
    case fkText2Zahl:
    case fkMakroStr:
    case fkText2Horoskop:
    case fkFillPaarspeicher:
      if (Modes.NoRunTimeValues) error = 1;
      break;
    case fkSystemValue:
      // The other system values, ALTER among them, pass in all modes.
      if (Modes.NoRunTimeValues &&
          (Token_.Index == svDatumAnfang || Token_.Index == svDatumEnde || Token_.Index == svZeitschritt ||
           Token_.Index == svError || Token_.Index == svEventSort))
        error = 1;
      break;
    default: break;
  }
  if (error < 0) return;
  Token_.Kind = fkFailed;
  throw EParseError(FormatMessageArgs("Token \"%s\" verursacht Fehler %d", {Token_.Text, error}), error);
}

// ------------------------------------------------------------ display form

TFormelDisplay FormelDisplayForm(std::string_view utf8, TMemArray* memory)
{
  // Uses a scanner of its own and catches nothing, so a parse error reaches the caller instead of
  // a partial result.
  CFormelScanner scanner;
  scanner.SetSource(utf8);
  scanner.Memory = memory;
  TFormelDisplay d;
  for (;;) {
    scanner.NextToken();
    TFormelToken& t = scanner.Token();
    if (t.Kind == fkEnd) break;
    if (t.Kind <= 2) {
      d.Error = -1;
      break;
    }
    ++d.TokenCount;
    switch (t.Kind) {
      case fkAspect:
        d.Text += "<Asp{" + GetAspectAbbrev(t.Index) + "}>";
        d.ItemKind = 25;
        d.ItemIndex = t.Index;
        break;
      case fkCusp:
        // Adds back the 57 that ClassifyName took off: house 4 is point code 61.
        d.Text += "<Pl{" + PlanetShort(static_cast<PointCode>(57 + t.Index)) + "}>";
        d.ItemKind = 26;
        d.ItemIndex = 57 + t.Index;
        break;
      case fkSign:
        d.Text += "<Tkz{" + SignAbbrev3(t.Index) + "}>";
        d.ItemKind = 24;
        d.ItemIndex = t.Index;
        break;
      case fkPoint:
        d.Text += "<Pl{" + PlanetShort(static_cast<PointCode>(t.Index)) + "}>";
        d.ItemKind = 26;
        d.ItemIndex = t.Index;
        break;
      case fkZodiacPos: {
        std::string text = t.Text;
        while (!text.empty() && (text.back() == ' ' || std::isalpha(static_cast<unsigned char>(text.back())))) text.pop_back();
        // Each sign covers 30 degrees: 95.5 / 30 is cut to 3, which gives sign 4. The letters at
        // the end of the text were removed above, since the tag replaces them.
        const int sign = static_cast<int>(std::trunc(t.Value / 30.0)) + 1;
        d.Text += text + "<Tkz{" + SignAbbrev3(sign) + "}>";
        d.ItemIndex = sign;
        break;
      }
      case fkInteger:
        switch (t.Index) {
          case 60: d.Text += "<Asp{Sext}>"; break;
          case 90: d.Text += "<Asp{Qua}>"; break;
          case 120: d.Text += "<Asp{Tri}>"; break;
          case 180: d.Text += "<Asp{Opp}>"; break;
          default: d.Text += t.Text; break;
        }
        break;
      case fkFix: {
        // The star name is read as the compiler reads it: a name in round
        // brackets, which as a name of its own would match nothing.
        d.Text += t.Text;
        // With these quotes ReadToken returns the bracketed name as one text. The usual quotes are
        // put back before the result is looked at, and if no text followed, the position returns
        // so that the token is read again normally.
        scanner.OpenQuote = '(';
        scanner.CloseQuote = ')';
        const int before = scanner.Position();
        scanner.NextToken();
        scanner.OpenQuote = scanner.CloseQuote = '"';
        if (scanner.Token().Kind == fkText) d.Text += "(" + scanner.Token().Text + ")";
        else scanner.SetPosition(before);
        break;
      }
      default: d.Text += t.Text; break;
    }
  }
  // The item fields describe a formula of a single token; with several they would hold whatever
  // the last symbol left. The star name after FIX is not counted, so FIX with its name is one
  // token.
  if (d.TokenCount != 1) d.ItemKind = d.ItemIndex = 0;
  return d;
}
