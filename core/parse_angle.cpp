// The table-driven reader of angles, clock times, zone offsets, zodiac positions and
// geographic coordinates.

#include <array>
#include <cmath>
#include "core/texts.h"

#include <string>
#include <utility>
#include <vector>

#include "core/parse.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/text_services.h"

namespace {


constexpr char kDegreeSign = '\xB0';  // in the Windows-1252 view

// Classes that only arise while reading (hemisphere letters and signs by their place,
// mark letters glued to them, and what the first pass makes of signs).
enum : int {
  // The numbers matter: the first pass adds 15 to positive classes and 7 to negative ones, so that
  // both land on one unsigned class. Leading signs 3 and 11 become 18, a minute mark with a
  // hemisphere letter is 7 or 15 and becomes 22, and trailing letters 8 and 16 become 23.
  kTokSecondPos = 6,
  kTokMinutePos = 7,
  kTokTrailPos = 8,
  kTokSecondNeg = 14,
  kTokMinuteNeg = 15,
  kTokTrailNeg = 16,
  kTokLeadingSign = 18,
  kTokMinuteLast = 22,
  kTokTrailing = 23,
};
// A sign, three numbers and three marks fill it, as in -12°30'15".
constexpr size_t kMaxTokens = 7;

using TokenTable = std::vector<std::pair<uint8_t, std::string>>;

std::string UpperAZ(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Builds the words that one kind of text may contain. Lookup takes the first match, so the order
// decides where a word has two meanings; an unknown kind yields an empty table, in which no word
// is found.
TokenTable BuildTable(int kind) {
  TokenTable t;
  const bool hours = kind == kAngleTime || kind == kAngleZone;
  const bool plain = kind == kAngleNumber || kind == kAngleLongitude ||
                     kind == kAngleLatitude || kind == kAngleZodiac;
  if (plain || hours) {
    if (kind == kAngleLatitude) t.push_back({kTokHemiNeg, "S"});  // south before seconds
    t.push_back({kTokPlus, "+"});
    t.push_back({kTokMinus, "-"});
    t.push_back({kTokSeparator, " "});
    t.push_back({kTokSeparator, ","});
    t.push_back({kTokSeparator, ":"});
    if (hours) {
      t.push_back({kTokDegreeMark, "H"});
    } else {
      t.push_back({kTokDegreeMark, "G"});
      t.push_back({kTokDegreeMark, std::string(1, kDegreeSign)});
    }
    t.push_back({kTokMinuteMark, "M"});
    t.push_back({kTokMinuteMark, "'"});
    t.push_back({kTokSecondMark, "S"});
    t.push_back({kTokSecondMark, "\""});
  } else if (kind == kAngleZodiacEn) {
    t.push_back({kTokSeparator, " "});
    // The colon is a fixed minute mark here, not a separator, as the sign name already marks the
    // degrees: 12Ar30:15.
    t.push_back({kTokMinuteMark, ":"});
    t.push_back({kTokSecondMark, "S"});
    t.push_back({kTokSecondMark, "\""});
  }
  switch (kind) {
    case kAngleLongitude:
      t.push_back({kTokHemiPos, "O"});
      t.push_back({kTokHemiPos, "E"});
      t.push_back({kTokHemiNeg, "W"});
      break;
    case kAngleLatitude:
      t.push_back({kTokHemiPos, "N"});
      break;
    case kAngleZone:
      t.push_back({kTokDirPos, "HE"});
      t.push_back({kTokDirPos, "HO"});
      t.push_back({kTokDirNeg, "HW"});
      t.push_back({kTokHemiPos, "O"});
      t.push_back({kTokHemiPos, "E"});
      t.push_back({kTokHemiNeg, "W"});
      break;
    case kAngleZodiac:
      for (int n = 1; n <= 12; ++n) {
        // 32 + n gives kTokSign1 to kTokSign12. The abbreviation goes through the same
        // Windows-1252 conversion as the input, so that both compare byte by byte.
        t.push_back({static_cast<uint8_t>(32 + n), UpperAZ(Utf8ToWin1252(SignAbbrev3(n)))});
      }
      // The umlaut-free spelling of Leo.
      t.push_back({static_cast<uint8_t>(32 + 5), "LOE"});
      break;
    case kAngleZodiacEn:
      for (int n = 1; n <= 12; ++n) {
        t.push_back({static_cast<uint8_t>(32 + n), UpperAZ(SignAbbrevEn(n))});
      }
      break;
    default:
      break;
  }
  return t;
}

// Matches whole words; 0 means not found, so no class may be 0.
uint8_t Lookup(const TokenTable& table, std::string_view s) {
  for (const auto& [cls, text] : table) {
    if (text == s) return cls;
  }
  return 0;
}

bool IsSignClass(int c) { return c >= kTokSign1 && c <= kTokSign12; }

struct Token {
  int32_t pos = 0;  // 1-based start in the normalised text
  int cls = 0;
  double number = 0;
  // Set only for packed runs, where leading zeros count: 0830 must stay 08 and 30, not 830.
  std::string digits;
};

// Cuts the normalised text into tokens; returns 0 or the error position.
int32_t Tokenize(const std::string& t, const TokenTable& table, std::vector<Token>& tokens,
                 double& signOffset) {
  const size_t n = t.size();
  size_t p = 0;
  while (p < n) {
    if (tokens.size() == kMaxTokens) return static_cast<int32_t>(p + 1);
    Token tok;
    if ((t[p] >= '0' && t[p] <= '9') || t[p] == '.') {
      size_t q = p;
      size_t point = std::string::npos;
      int points = 0;
      while (q < n && ((t[q] >= '0' && t[q] <= '9') || t[q] == '.')) {
        if (t[q] == '.') {
          ++points;
          point = q - p;
        }
        ++q;
      }
      const std::string run = t.substr(p, q - p);
      const int32_t after = static_cast<int32_t>(q + 1);
      // Refuses a second point and a lone point; the position is that of the character after the
      // run.
      if (points > 1 || run.size() == static_cast<size_t>(points)) return after;
      int32_t e = 0;
      tok.number = ReadFloatText(run, e);
      if (e != 0) return after;
      if (points == 1) {
        // 5.5 and 12.5 are short and may take a minute or second mark; .5 and 123.4 are long and
        // may not.
        tok.cls = (point == 1 || point == 2) ? kTokDecimalShort : kTokDecimalLong;
      } else if (run.size() <= 2) {
        tok.cls = kTokInt2;
      } else if (run.size() == 3) {
        tok.cls = kTokInt3;
      } else if (run.size() <= 7) {
        tok.cls = kTokPacked4 + static_cast<int>(run.size()) - 4;
        tok.digits = run;
      } else {
        return after;
      }
      tok.pos = static_cast<int32_t>(p + 1);
      tokens.push_back(tok);
      p = q;
      continue;
    }

    // A word token: up to the next digit or point, ended early by a table hit after
    // any character that is not a letter, digit or "_".
    std::string word;
    size_t q = p;
    size_t start = p;
    uint8_t cls = 0;
    bool hit = false;
    while (q < n && !((t[q] >= '0' && t[q] <= '9') || t[q] == '.')) {
      const char c = t[q++];
      if (word.empty() && c == ' ') {
        // Leading blanks only move the start, so "12 , 30" reads like "12,30".
        start = q;
        continue;
      }
      word += c;
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                         (c >= 'a' && c <= 'z') || c == '_';
      if (!alnum) {
        // A mark such as ' ends the token at once, which leaves a letter after it as its own
        // token: 30'W is three tokens.
        cls = Lookup(table, word);
        if (cls != 0) {
          hit = true;
          break;
        }
      }
    }
    tok.pos = static_cast<int32_t>((word.empty() ? p : start) + 1);
    int prefix = 0;
    if (!hit) {
      std::string compact;
      for (char c : word) {
        if (c != ' ') compact += c;
      }
      if (compact.empty()) {
        // Only blanks before a number. After a number they separate like ",", where
        // the kind has the blank separator ("12 30"); after a sign or mark they
        // vanish, so that the blank-padded fields of the writers read back
        // ("- 0°30'00\"", "12° 30'").
        const int prev = tokens.empty() ? 0 : tokens.back().cls;
        if (prev < kTokInt2 || prev > kTokDecimalShort) {
          p = q;
          continue;
        }
        cls = Lookup(table, " ");
        if (cls == 0) return tok.pos;
      } else {
        cls = Lookup(table, compact);
        if (cls == 0) {
          if (compact.size() == 1) return tok.pos;
          // A mark letter glued to a hemisphere letter or sign: "GWID", "H30W".
          prefix = Lookup(table, compact.substr(0, 1));
          cls = Lookup(table, compact.substr(1));
          if (prefix == 0 || !(cls == kTokHemiPos || cls == kTokHemiNeg || IsSignClass(cls))) {
            return tok.pos;
          }
        }
      }
    }
    int c = cls;
    if (c == kTokHemiPos || c == kTokHemiNeg || IsSignClass(c)) {
      // The place decides the role: leading sign, trailing letter, or degree mark.
      if (IsSignClass(c)) signOffset = (c - kTokSign1) * 30.0;
      const bool positive = c != kTokHemiNeg;
      // W before the number or at the end only negates, while W between numbers also stands for
      // the degree mark: 12W30 is -12.5.
      if (tok.pos == 1) {
        c = positive ? kTokPlus : kTokMinus;
      } else if (q == n) {
        c = positive ? kTokTrailPos : kTokTrailNeg;
      } else {
        c = positive ? kTokDirPos : kTokDirNeg;
      }
    }
    if (prefix != 0) {
      const bool positive = c == kTokDirPos || c == kTokTrailPos;
      if (!(positive || c == kTokDirNeg || c == kTokTrailNeg)) return tok.pos;
      // 30MW ends in a negative minute mark and 15SW in a negative second mark. A glued degree
      // letter changes nothing, as the role chosen above is enough.
      if (prefix == kTokSecondMark) {
        c = positive ? kTokSecondPos : kTokSecondNeg;
      } else if (prefix == kTokMinuteMark) {
        c = positive ? kTokMinutePos : kTokMinuteNeg;
      } else if (prefix != kTokDegreeMark) {
        return tok.pos;
      }
    }
    tok.cls = c;
    tokens.push_back(tok);
    p = q;
  }
  return 0;
}

}  // namespace

// Reads in three steps: Tokenize classes the pieces, a first pass checks their order and settles
// the sign, and a second pass adds up the numbers. value is cleared at the start and set at the
// very end, so it is 0 after every failure.
void ParseAngleText(std::string_view text, double& value, int kind, int32_t& error, TTextOrigin origin) {
  value = 0;
  error = 0;
  const TokenTable table = BuildTable(kind);
  // The tokens are matched on the Windows-1252 view, one byte per character, so that
  // error positions count characters.
  const std::string t = Utf8ToWin1252(NormalizeText(text, kNormTrimLeft | kNormTrimRight | kNormUpper));
  if (t.empty()) {
    error = 1;
    return;
  }
  std::vector<Token> tokens;
  double signOffset = 0;
  error = Tokenize(t, table, tokens, signOffset);
  if (error != 0) return;

  // First pass: signs, order of marks, and separators turned into marks.
  int sign = 0;
  // Counts the units already closed: 1 after degrees, 2 after minutes, 3 after seconds.
  int u = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& tok = tokens[i];
    // Earlier classes have been rewritten by now, so a separator before this token already counts
    // as a mark, and 12,,30 fails at the second comma.
    const int prev = i == 0 ? 0 : tokens[i - 1].cls;
    const bool last = i + 1 == tokens.size();
    if (tok.cls >= 2 && tok.cls <= 16) {
      // One sign per text: -12W is refused at the W.
      if (sign != 0) {
        error = tok.pos;
        return;
      }
      if (tok.cls <= 8) {
        sign = 1;
        tok.cls += 15;
      } else {
        sign = -1;
        tok.cls += 7;
      }
    }
    const int c = tok.cls;
    const bool afterInt = prev == kTokInt2 || prev == kTokInt3;
    const bool afterAnyInt = prev >= kTokInt2 && prev <= kTokPacked7;
    bool ok = true;
    if (c == kTokSeparator) {
      // A separator needs a whole number of up to three digits before it, so "12.5 30" is refused.
      ok = afterInt;
    } else if (c == kTokLeadingSign) {
      ok = i == 0;
    } else if (c == kTokDegreeMark) {
      ok = afterAnyInt;
    } else if (c >= kTokMinuteMark && c <= kTokMinuteLast) {
      ok = prev == kTokInt2 || prev == kTokDecimalShort;
    } else if (c == kTokTrailing) {
      ok = (prev >= kTokDegreeMark && prev <= kTokSecondMark) ||
           (prev >= kTokInt2 && prev <= kTokDecimalShort);
    }
    if (!ok) {
      error = tok.pos;
      return;
    }
    if (c == kTokSeparator) {
      // A separator stands only for the degree or the minute mark.
      tok.cls = kTokDegreeMark + u;
      ++u;
      // 12:30:15 uses two separators; a third one, or one after a second mark, takes u past 2.
      ok = u <= 2;
    } else if (c >= kTokDegreeMark && c <= kTokSecondMark) {
      // Units may be skipped but not go back: 12°15" passes, 30'12° fails at the degree sign.
      ok = u <= c - kTokDegreeMark;
      u = c - kTokDegreeMark + 1;
    } else if (c == kTokMinuteLast) {
      // A minute mark joined to a hemisphere letter must end the text; it then turns into a plain
      // minute mark for the second pass.
      ok = last && u <= 1;
      tok.cls = kTokMinuteMark;
      u = 2;
    } else if (c == kTokTrailing) {
      ok = last;
    }
    if (!ok) {
      error = tok.pos;
      return;
    }
  }
  if (sign == 0) sign = 1;

  // Second pass: the numbers, each in the unit its mark or its place gives it.
  u = 0;
  double v = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& tok = tokens[i];
    const int next = i + 1 < tokens.size() ? tokens[i + 1].cls : 0;
    const bool nextIsMark = next >= kTokDegreeMark && next <= kTokSecondMark;
    // A typed minute or second stays below 60; stored texts carry it over.
    auto sixtiethOk = [&](double sixtieths) { return origin == kStoredText || sixtieths < 60; };
    auto addInUnit = [&]() {
      if (u == 1) {
        v = tok.number;
      } else if (u == 2) {
        v += tok.number / 60;
      } else {
        v += tok.number / 3600;
      }
      // The first unit has no limit of 60; its range is checked by ParseChecked for the kinds that
      // have one.
      return u == 1 || sixtiethOk(tok.number);
    };
    switch (tok.cls) {
      case kTokInt2:
      case kTokDecimalShort:
        if (u > 2) {
          error = tok.pos;
          return;
        }
        if (nextIsMark) {
          if (u > next - kTokDegreeMark) {
            error = tokens[i + 1].pos;
            return;
          }
          // The mark names the unit, so a lone 30' is 30 / 60 = 0.5.
          u = next - kTokDegreeMark + 1;
        } else {
          // Without a mark the number takes the next smaller unit: the 30 in 12°30 is minutes.
          ++u;
        }
        if (!addInUnit()) {
          error = tok.pos;
          return;
        }
        break;
      case kTokDecimalLong:
        if (u > 2) {
          error = tok.pos;
          return;
        }
        // 123.5 is degrees, but the .5 in 12°.5 is half a minute.
        ++u;
        if (!addInUnit()) {
          error = tok.pos;
          return;
        }
        u = 3;  // nothing may follow it
        break;
      case kTokInt3:
        if (u != 0) {
          error = tok.pos;
          return;
        }
        u = nextIsMark ? next - kTokDegreeMark + 1 : 1;
        // Three digits can only be degrees or hours, and only as the first number.
        if (u != 1) {
          error = tok.pos;
          return;
        }
        v = tok.number;
        break;
      case kTokPacked4:
      case kTokPacked4 + 1:
      case kTokPacked4 + 2:
      case kTokPacked7: {
        if (u != 0) {
          error = tok.pos;
          return;
        }
        // Packed degrees (two or three digits), minutes and seconds: 1230, 12301, 123015.
        const std::string& d = tok.digits;
        // An odd length means three-digit degrees: 12301 is 123 and 01, while 123015 is 12, 30 and
        // 15, or 12 + 30 / 60 + 15 / 3600, about 12.5042.
        const size_t w = (d.size() % 2 == 1) ? 3 : 2;
        const int minutes = std::stoi(d.substr(w, 2));
        const int seconds = d.size() >= w + 4 ? std::stoi(d.substr(w + 2, 2)) : 0;
        // 1275 is refused when typed and gives 13.25 when stored.
        if (!sixtiethOk(minutes) || !sixtiethOk(seconds)) {
          error = tok.pos;
          return;
        }
        v = std::stoi(d.substr(0, w)) + minutes / 60.0 + seconds / 3600.0;
        // The run covers all the units, so any number after it is refused.
        u = 3;
        break;
      }
      default:
        break;
    }
  }
  // The minus applies to the finished sum, so -0°30' keeps it and gives -0.5; the zodiac offset is
  // added after that.
  value = sign * v + signOffset;
}

namespace {

// Leaves value untouched on failure, unlike ParseAngleText, which clears it. A result out of range
// has no single faulty character, so error is just 1.
void ParseChecked(std::string_view text, int kind, double lo, double hi, double& value,
                  int32_t& error, TTextOrigin origin) {
  double v = 0;
  ParseAngleText(text, v, kind, error, origin);
  if (error != 0) return;
  if (v < lo || v > hi) {
    error = 1;
    return;
  }
  value = v;
}

}  // namespace

void ParseNumberText(std::string_view text, double& value, int32_t& error, TTextOrigin origin) {
  ParseAngleText(text, value, kAngleNumber, error, origin);
}

void ParseTimeText(std::string_view text, double& hours, int32_t& error, TTextOrigin origin) {
  std::string t(text);
  for (char& c : t) {
    // Turning the point into a separator makes 12.30 mean 12.5 hours instead of 12.3, and 12.5
    // mean five past twelve.
    if (c == '.') c = ':';
  }
  ParseChecked(t, kAngleTime, 0, 24, hours, error, origin);
}

void ParseLongitudeText(std::string_view text, double& degrees, int32_t& error, TTextOrigin origin) {
  double v = 0;
  // The local value keeps degrees unchanged on failure. An accepted 270 is folded to -90.
  ParseChecked(text, kAngleLongitude, -180, 360, v, error, origin);
  if (error == 0) degrees = NormRange(v, -180, 180);
}

void ParseLatitudeText(std::string_view text, double& degrees, int32_t& error, TTextOrigin origin) {
  // S between numbers means south: 33S52 is -(33 + 52 / 60), about -33.87.
  ParseChecked(text, kAngleLatitude, -90, 90, degrees, error, origin);
}

void ParseZoneText(std::string_view text, double& hours, int32_t& error, TTextOrigin origin) {
  // In 1HE30 the HE is hour mark and plus sign in one, giving 1 + 30 / 60 = 1.5.
  ParseChecked(text, kAngleZone, -24, 24, hours, error, origin);
}

void ParseZodiacPosText(std::string_view text, double& longitude, int32_t& error, TTextOrigin origin) {
  ParseChecked(text, kAngleZodiac, 0, 360, longitude, error, origin);
}

void ParseZodiacPosTextEn(std::string_view text, double& longitude, int32_t& error, TTextOrigin origin) {
  ParseChecked(text, kAngleZodiacEn, 0, 360, longitude, error, origin);
}

// The overloads from here on apply the typed rules; the fourth argument selects the full version,
// so none calls itself.
void ParseNumberText(std::string_view text, double& value, int32_t& error) {
  ParseNumberText(text, value, error, kTypedText);
}

void ParseTimeText(std::string_view text, double& hours, int32_t& error) {
  ParseTimeText(text, hours, error, kTypedText);
}

void ParseLongitudeText(std::string_view text, double& degrees, int32_t& error) {
  ParseLongitudeText(text, degrees, error, kTypedText);
}

void ParseLatitudeText(std::string_view text, double& degrees, int32_t& error) {
  ParseLatitudeText(text, degrees, error, kTypedText);
}

void ParseZoneText(std::string_view text, double& hours, int32_t& error) {
  ParseZoneText(text, hours, error, kTypedText);
}

void ParseZodiacPosText(std::string_view text, double& longitude, int32_t& error) {
  ParseZodiacPosText(text, longitude, error, kTypedText);
}

void ParseZodiacPosTextEn(std::string_view text, double& longitude, int32_t& error) {
  ParseZodiacPosTextEn(text, longitude, error, kTypedText);
}
