/*
 * Cleans, splits, escapes and shortens texts. The character-based functions turn the UTF-8 input
 * into a WinText, one number per character, work on it by index and convert the result back.
 * NormalizeText runs its flagged steps in a fixed order, and the trim functions are calls to it
 * with preset flags. UnescapeBackslash reads its numeric codes through ParseRadixDigits, and
 * MenuCaptionFromText ends in OemLettersToAnsi, which works on the raw bytes because it must find
 * those that are not valid UTF-8. Nothing is remembered between calls: CutToken and ScanToken hand
 * their progress back through reference parameters.
 */
#include "core/text_services.h"

#include "core/codepage.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr uint32_t kBlank = ' ';
constexpr uint32_t kTab = '\t';

bool Contains(const WinText& set, uint32_t c) { return std::find(set.begin(), set.end(), c) != set.end(); }

// Accent fold of NormalizeText: Windows code -> replacement code (0 = keep).
constexpr std::array<uint8_t, 256> MakeFoldTable() {
  // The umlaut families fold to 196, 214 and 220 instead of a plain letter, because the later
  // spelling step turns these codes into two letters: 248 becomes 214, then "Oe", and "OE" after
  // upper-casing.
  std::array<uint8_t, 256> t{};
  auto set = [&t](std::initializer_list<int> codes, uint8_t to) {
    for (int c : codes) t[static_cast<std::size_t>(c)] = to;
  };
  auto range = [&t](int from, int to, uint8_t v) {
    for (int c = from; c <= to; ++c) t[static_cast<std::size_t>(c)] = v;
  };
  set({138, 154}, 'S');
  set({140, 156, 214, 216, 246, 248}, 214);
  set({159, 221, 253, 255}, 'Y');
  set({162, 169, 199, 231}, 'C');
  set({170, 197, 229}, 'A');
  range(192, 195, 'A');
  range(224, 227, 'A');
  set({174}, 'R');
  set({181}, 'M');
  set({196, 198, 228, 230}, 196);
  range(200, 203, 'E');
  range(232, 235, 'E');
  range(204, 207, 'I');
  range(236, 239, 'I');
  set({208}, 'D');
  set({209, 241}, 'N');
  range(210, 213, 'O');
  range(242, 245, 'O');
  range(217, 219, 'U');
  range(249, 251, 'U');
  set({220, 252}, 220);
  return t;
}
constexpr std::array<uint8_t, 256> kFold = MakeFoldTable();

// The German letters and the degree sign: (OEM code, Windows code).
constexpr std::array<std::array<uint8_t, 2>, 8> kOemAnsiPairs = {{
    {129, 252}, {132, 228}, {142, 196}, {148, 246}, {153, 214}, {154, 220}, {225, 223}, {248, 176},
}};

// Every spelling has exactly two characters, and NormalizeText copies s[0] and s[1] on that
// assumption. The lower-case codes are needed although the fold yields upper case, since the OEM
// step after it can bring them back.
const char* UmlautSpelling(uint32_t c) {
  switch (c) {
    case 228: return "ae";
    case 246: return "oe";
    case 252: return "ue";
    case 196: return "Ae";
    case 214: return "Oe";
    case 220: return "Ue";
    case 223: return "ss";
    default: return nullptr;
  }
}

// Accent table of FoldAccentsToAscii (case kept, "ß" kept).
const char* AsciiFold(uint32_t c) {
  switch (c) {
    case 138: return "S";
    case 154: return "s";
    case 140: case 214: case 216: return "Oe";
    case 156: case 246: case 248: return "oe";
    case 159: case 221: return "Y";
    case 253: case 255: return "y";
    case 162: case 169: case 199: return "C";
    case 231: return "c";
    case 170: case 224: case 225: case 226: case 227: case 229: return "a";
    case 192: case 193: case 194: case 195: case 197: return "A";
    case 196: case 198: return "Ae";
    case 228: case 230: return "ae";
    case 174: return "R";
    case 181: return "m";
    case 200: case 201: case 202: case 203: return "E";
    case 232: case 233: case 234: case 235: return "e";
    case 204: case 205: case 206: case 207: return "I";
    case 236: case 237: case 238: case 239: return "i";
    case 208: return "D";
    case 209: return "N";
    case 241: return "n";
    case 210: case 211: case 212: case 213: return "O";
    case 242: case 243: case 244: case 245: return "o";
    case 217: case 218: case 219: return "U";
    case 249: case 250: case 251: return "u";
    case 220: return "Ue";
    case 252: return "ue";
    default: return nullptr;
  }
}

WinText Slice(const WinText& t, std::size_t from, std::size_t count) {
  if (from >= t.size()) return {};
  count = std::min(count, t.size() - from);
  return WinText(t.begin() + static_cast<std::ptrdiff_t>(from),
                 t.begin() + static_cast<std::ptrdiff_t>(from + count));
}

}  // namespace

std::string NormalizeText(std::string_view text, uint16_t flags) {
  WinText t = ToWinView(text);
  // The spellings "Ae", "Oe", "Ue" and "ss" contain small letters, so folding needs the upper-case
  // step to finish its result.
  if (flags & kNormFoldAccents) flags |= kNormUpper;

  if (flags & kNormTrimLeft) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == kBlank || t[i] == kTab)) ++i;
    t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (flags & kNormTrimRight) {
    while (!t.empty() && (t.back() == kBlank || t.back() == kTab)) t.pop_back();
  }
  if (flags & kNormRemoveBlanks) {
    t.erase(std::remove(t.begin(), t.end(), kBlank), t.end());
  } else if (flags & kNormHalveBlanks) {
    WinText out;
    out.reserve(t.size());
    // The second blank of a pair is skipped and not looked at again, so five blanks become three,
    // not one.
    for (std::size_t i = 0; i < t.size(); ++i) {
      out.push_back(t[i]);
      if (t[i] == kBlank && i + 1 < t.size() && t[i + 1] == kBlank) ++i;
    }
    t.swap(out);
  }
  if (flags & kNormFoldAccents) {
    for (uint32_t& c : t) {
      // The range test comes first because characters outside the code page can have codes beyond
      // the table.
      if (c < 256 && kFold[c] != 0) c = kFold[c];
    }
  }
  if (flags & kNormOemToAnsi) {
    for (uint32_t& c : t) {
      for (const auto& p : kOemAnsiPairs) {
        if (c == p[0]) {
          c = p[1];
          break;
        }
      }
    }
  }
  if (flags & kNormAnsiToOem) {
    for (uint32_t& c : t) {
      for (const auto& p : kOemAnsiPairs) {
        if (c == p[1]) {
          c = p[0];
          break;
        }
      }
    }
  }
  // Runs after the code page steps, so umlauts that kNormOemToAnsi has just produced are spelt out
  // too: 132 becomes 228, then "ae", then "AE".
  if (flags & kNormFoldAccents) {
    WinText out;
    out.reserve(t.size() + 8);
    for (uint32_t c : t) {
      if (const char* s = UmlautSpelling(c)) {
        out.push_back(static_cast<unsigned char>(s[0]));
        out.push_back(static_cast<unsigned char>(s[1]));
      } else {
        out.push_back(c);
      }
    }
    t.swap(out);
  }
  if (flags & kNormUpper) {
    for (uint32_t& c : t) {
      if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    }
  }
  // Follows the upper-case step, so lower case wins when both are asked for: with kNormFoldAccents
  // and kNormLower, "Ä" ends as "ae".
  if (flags & kNormLower) {
    for (uint32_t& c : t) {
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    }
  }
  return FromWinView(t);
}

std::string TrimBlanks(std::string_view text) { return NormalizeText(text, kNormTrimLeft | kNormTrimRight); }
std::string TrimBlanksLeft(std::string_view text) { return NormalizeText(text, kNormTrimLeft); }
std::string TrimBlanksRight(std::string_view text) { return NormalizeText(text, kNormTrimRight); }

std::string CutToken(std::string& text, std::string_view delimiters, int maxLen) {
  const WinText t = ToWinView(text);
  const WinText delims = ToWinView(delimiters);
  if (t.empty()) return {};
  std::size_t i = 0;
  while (i < t.size() && Contains(delims, t[i])) ++i;
  const std::size_t start = i;
  while (i < t.size() && !Contains(delims, t[i])) ++i;
  const std::size_t runLen = i - start;
  // Limits only the returned token; the rest of the run is dropped, not left in text. Cutting
  // "abcdef ghi" at blanks with maxLen 3 returns "abc" and leaves "ghi". With maxLen 0 or less the
  // run is still consumed.
  const std::size_t take = maxLen <= 0 ? 0 : std::min<std::size_t>(runLen, static_cast<std::size_t>(maxLen));
  std::string token = FromWinView(Slice(t, start, take));
  while (i < t.size() && Contains(delims, t[i])) ++i;
  text = FromWinView(Slice(t, i, t.size() - i));
  return token;
}

// Call it repeatedly with the same position variable until endFlag is 1. With blank as separator
// and comma as delimiter, "ab , c" gives "ab" (position 3), "," (position 4) and "c" (position 6),
// and the fourth call reports the end. If only separators remain, the token is empty while endFlag
// is still 0.
void ScanToken(std::string_view text, std::string_view separators, std::string_view delimiters,
               std::string& token, int& endFlag, int& tokenStart, int& position) {
  const WinText t = ToWinView(text);
  const WinText seps = ToWinView(separators);
  const WinText delims = ToWinView(delimiters);
  token.clear();
  if (position < 0) position = 0;
  tokenStart = position;
  auto pos = static_cast<std::size_t>(position);
  if (pos >= t.size()) {
    endFlag = 1;
    return;
  }
  endFlag = 0;
  WinText tok;
  bool started = false;
  bool ended = false;
  bool atDelimiter = false;
  while (pos < t.size()) {
    const uint32_t c = t[pos];
    // Tested before the separators, so a character in both sets acts as a delimiter.
    if (Contains(delims, c)) {
      atDelimiter = true;
      break;
    }
    if (Contains(seps, c)) {
      // Separators behind the token are consumed as well, which lets the next call begin at a
      // token or delimiter.
      if (started) ended = true;
      ++pos;
      continue;
    }
    if (ended) break;
    if (!started) {
      started = true;
      tokenStart = static_cast<int>(pos);
    }
    tok.push_back(c);
    ++pos;
  }
  if (atDelimiter && !started) {
    tok.push_back(t[pos]);
    tokenStart = static_cast<int>(pos);
    ++pos;
  }
  token = FromWinView(tok);
  position = static_cast<int>(pos);
}

std::string FoldAccentsToAscii(std::string_view text) {
  const WinText t = ToWinView(text);
  std::string out;
  out.reserve(text.size());
  for (uint32_t c : t) {
    if (const char* s = AsciiFold(c)) {
      out += s;
    } else {
      AppendWinChar(out, c);
    }
  }
  return out;
}

std::string OemToAnsiStr(std::string_view oemBytes) { return Oem850ToUtf8(oemBytes); }

std::string AnsiToOemStr(std::string_view text) { return Utf8ToOem850(text); }

// Character 255 introduces each escape, so it has to be escaped itself, or a real 255 followed by
// "A" would be read back as character 0.
std::string EscapeNulFF(std::string_view text) {
  const WinText t = ToWinView(text);
  WinText out;
  out.reserve(t.size());
  for (uint32_t c : t) {
    if (c == 0 || c == 255) {
      out.push_back(255);
      out.push_back(c == 0 ? 'A' : 'B');
    } else {
      out.push_back(c);
    }
  }
  return FromWinView(out);
}

std::string UnescapeNulFF(std::string_view text) {
  const WinText t = ToWinView(text);
  WinText out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Both characters of a pair are consumed together, so 255, "B", "A" gives 255 and "A". A 255
    // without "A" or "B" behind it is copied unchanged.
    if (t[i] == 255 && i + 1 < t.size() && (t[i + 1] == 'A' || t[i + 1] == 'B')) {
      out.push_back(t[i + 1] == 'A' ? 0 : 255);
      ++i;
    } else {
      out.push_back(t[i]);
    }
  }
  return FromWinView(out);
}

void ParseRadixDigits(std::string_view text, int radix, int32_t& value, int& error, int& digitCount) {
  const WinText t = ToWinView(text);
  // Unsigned, so that too many digits wrap modulo 2^32 instead of overflowing a signed number. For
  // "1F", radix 16 gives 1 * 16 + 15 = 31, while radix 10 gives 1 with error 1. Empty text gives 0
  // with no error and a digitCount of 0.
  uint32_t v = 0;
  int count = 0;
  for (uint32_t c : t) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    int digit = -1;
    if (c >= '0' && c <= '7') {
      digit = static_cast<int>(c - '0');
    } else if ((c == '8' || c == '9') && (radix == 10 || radix == 16)) {
      digit = static_cast<int>(c - '0');
    } else if (c >= 'A' && c <= 'F' && radix == 16) {
      digit = static_cast<int>(c - 'A' + 10);
    }
    if (digit < 0) break;
    v = v * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
    ++count;
  }
  value = static_cast<int32_t>(v);
  digitCount = count;
  error = static_cast<std::size_t>(count) < t.size() ? 1 : 0;
}

std::string UnescapeBackslash(std::string_view text) {
  const WinText t = ToWinView(text);
  WinText out;
  out.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '\\') {
      out.push_back(t[i++]);
      continue;
    }
    if (i + 1 >= t.size()) break;  // a lone backslash at the end is dropped
    const uint32_t c = t[i + 1];
    i += 2;
    // Advances i only by the digits really read, so in "\x4G" the code is 4 and "G" stays as text.
    // Without any digit the result is character 0 and nothing more is consumed. At most three
    // digits are passed, so value cannot overflow.
    auto readDigits = [&](std::size_t maxDigits, int radix) -> uint32_t {
      const WinText run = Slice(t, i, maxDigits);
      int32_t value = 0;
      int error = 0;
      int count = 0;
      ParseRadixDigits(FromWinView(run), radix, value, error, count);
      i += static_cast<std::size_t>(count);
      return value > 255 ? 0u : static_cast<uint32_t>(value);
    };
    switch (c) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'r': out.push_back('\r'); break;
      case 'f': out.push_back('\f'); break;
      case 'a':
      case 'v': out.push_back(0); break;
      case 'd': out.push_back(readDigits(3, 10)); break;
      case 'x': out.push_back(readDigits(2, 16)); break;
      default:
        // The digit after the backslash only selects octal and is not part of the number: "\0101"
        // reads 101 and gives 65, the letter "A".
        if (c >= '0' && c <= '7') {
          out.push_back(readDigits(3, 8));
        } else {
          out.push_back(c);
        }
        break;
    }
  }
  return FromWinView(out);
}

// The result has n + 1 characters: "Nord-Ost" with 6 gives "Nord-O.". With n = 1 there is no
// character before the last kept one, so that case is tested first and gives "..".
std::string TruncateWithDots(std::string_view text, int n) {
  WinText t = ToWinView(text);
  if (n <= 0 || static_cast<std::size_t>(n) >= t.size()) return std::string(text);
  t.resize(static_cast<std::size_t>(n));
  t.push_back('.');
  // The last kept character becomes a dot too, unless the one before it is a
  // hyphen (Nord-Ost keeps its "O").
  if (n < 2 || t[static_cast<std::size_t>(n) - 2] != '-') t[static_cast<std::size_t>(n) - 1] = '.';
  return FromWinView(t);
}

std::string JoinShortened(std::string_view first, std::string_view separator, std::string_view second) {
  WinText a = ToWinView(first);
  WinText b = ToWinView(second);
  while (!a.empty() && a.back() == kBlank) a.pop_back();
  while (!b.empty() && b.back() == kBlank) b.pop_back();
  // One of the 20 places is set aside for the separator, whatever its real length.
  constexpr std::size_t kMax = 20;
  const std::size_t total = a.size() + b.size();
  if (total + 1 > kMax) {
    const double x = static_cast<double>(kMax) / static_cast<double>(total + 1);
    a.resize(std::min(a.size(), static_cast<std::size_t>(static_cast<double>(a.size()) * x)));
    // The added 1.0 rounds the second name up, which can overshoot by one; the loop below then
    // takes a character off. Names of 4 and 21 characters shrink to 3 and 17, and 3 + 17 + 1 = 21
    // cuts the second to 16.
    b.resize(std::min(b.size(), static_cast<std::size_t>(x * static_cast<double>(b.size()) + 1.0)));
  }
  while (!b.empty() && a.size() + b.size() + 1 > kMax) b.pop_back();
  return FromWinView(a) + std::string(separator) + FromWinView(b);
}

bool IsLocalTimeZoneName(std::string_view text) { return text == "LMT" || text == "MOZ" || text == "LT"; }

void MenuCaptionFromText(std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  // Going byte by byte is enough, because "@" never occurs inside a multi-byte UTF-8 character.
  for (char c : text) {
    if (c == '@') {
      if (first) out.push_back('&');
      first = false;
    } else {
      out.push_back(c);
    }
  }
  text = OemLettersToAnsi(out);
}

std::string OemLettersToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = Utf8Decode(text, pos);
    // A replacement character can also really stand in the text; its three bytes tell it apart
    // from a failed decoding, so it is copied and not taken for an OEM code.
    if (c != kReplacementChar || text.substr(start, pos - start) == "\xEF\xBF\xBD") {
      out.append(text.substr(start, pos - start));
      continue;
    }
    // A byte outside valid UTF-8: an OEM code.
    uint32_t code = static_cast<unsigned char>(text[start]);
    for (const auto& p : kOemAnsiPairs) {
      if (code == p[0]) {
        code = p[1];
        break;
      }
    }
    // A byte without a pair keeps its own value as Windows code; byte 129 arrives here as 252,
    // "ü".
    AppendWinChar(out, code);
  }
  return out;
}

std::string RemoveAcceleratorMarks(std::string_view storedText) {
  std::string out(storedText);
  out.erase(std::remove(out.begin(), out.end(), '@'), out.end());
  return out;
}
