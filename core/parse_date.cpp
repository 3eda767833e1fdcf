// The date reader and the conversion of date texts to Julian days.

#include <string>

#include "core/julian.h"
#include "core/parse.h"
#include "core/text_services.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes up to max leading characters that satisfy pred, then drops blanks and tabs.
template <typename Pred>
std::string TakeWhile(std::string_view& t, size_t max, Pred pred) {
  size_t i = 0;
  while (i < t.size() && i < max && pred(t[i])) ++i;
  std::string taken(t.substr(0, i));
  t.remove_prefix(i);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  return taken;
}

// The separator is optional, which lets a packed 311299 through. At most one is taken, so a
// doubled point as in 1..2.99 ends in a Text fault.
void DropSeparator(std::string_view& t) {
  if (!t.empty() && (t.front() == '.' || t.front() == '/')) {
    t.remove_prefix(1);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  }
}

// The date reader with the fault that stopped it. The outputs are written only when it
// accepts.
TDateFault ReadDate(std::string_view text, TTextOrigin origin, int& day, int& month, int& year,
                    uint8_t& calendar, bool& twoDigitYear, bool& gregorianChosen) {
  const std::string trimmed = TrimBlanksLeft(text);
  // A view into trimmed, which must outlive it.
  std::string_view t = trimmed;
  const std::string dayText = TakeWhile(t, 2, IsDigit);
  DropSeparator(t);
  const std::string monthText = TakeWhile(t, 2, IsDigit);
  DropSeparator(t);
  // Five characters are enough for -5251. A misplaced minus, as in 19-9, passes here and is
  // refused by StrToIntRange below.
  std::string yearText =
      TakeWhile(t, 5, [](char c) { return c == '-' || IsDigit(c); });
  uint8_t letter = 0;
  if (!t.empty()) {
    const char c = t.front();
    if (c == 'G' || c == 'g') letter = kCalendarGregorian;
    if (c == 'J' || c == 'j') letter = kCalendarJulian;
    // Removes the letter and the blanks after it; whatever is still left makes the text a Text
    // fault.
    if (letter != 0) TakeWhile(t, 1, [](char) { return true; });
  }
  if (!t.empty() || dayText.empty() || monthText.empty() || yearText.empty())
    return TDateFault::Text;

  int32_t e = 0;
  // The checks run day, month, year, so 40.13.1999 is reported as a Day fault.
  const int d = StrToIntRange(dayText, 1, 31, e);
  if (e != 0) return TDateFault::Day;
  const int m = StrToIntRange(monthText, 1, 12, e);
  if (e != 0) return TDateFault::Month;
  // Two-digit years belong to the twentieth century: "85" is 1985, "5" stays year 5.
  const bool twoDigits = yearText.size() == 2 && yearText.front() != '-';
  // -5 also has two characters, but its minus keeps it year -5.
  if (twoDigits) yearText = "19" + yearText;
  // The wide bounds hold any five-character number, so a failure here means bad syntax; the real
  // limits follow as a Year fault.
  const int y = StrToIntRange(yearText, -100000, 100000, e);
  if (e != 0) return TDateFault::Text;
  if (y < kFirstDateYear || y > kLastDateYear) return TDateFault::Year;
  // A letter overrides the calendar that the date itself would give. This must be settled before
  // the day check, because month lengths depend on it: 29.2.1900 exists in the Julian calendar but
  // not in the Gregorian.
  const uint8_t cal = letter != 0 ? letter : CalendarOfDate(d, m, y);
  if (origin == kTypedText && d > DaysInMonth(m, y, cal)) return TDateFault::DayOfMonth;
  day = d;
  month = m;
  year = y;
  calendar = cal;
  twoDigitYear = twoDigits;
  gregorianChosen = letter == 0 && twoDigits && cal == kCalendarGregorian;
  return TDateFault::None;
}

}  // namespace

void ParseDateText(std::string_view text, int& day, int& month, int& year, uint8_t& calendar,
                   int32_t& error, bool& twoDigitYear, bool& gregorianChosen, TTextOrigin origin) {
  // Cleared first so that the two flags are defined on failure; the other outputs then keep the
  // caller's values.
  twoDigitYear = false;
  gregorianChosen = false;
  switch (ReadDate(text, origin, day, month, year, calendar, twoDigitYear, gregorianChosen)) {
    case TDateFault::None: error = 0; break;
    case TDateFault::Year: error = 2; break;
    case TDateFault::DayOfMonth: error = 3; break;
    // Text, Day and Month share 1; DateTextFault tells them apart.
    default: error = 1; break;
  }
}

TDateFault DateTextFault(std::string_view text) {
  int d = 0, m = 0, y = 0;
  uint8_t calendar = 0;
  bool twoDigits = false, gregorian = false;
  // Runs the full typed check and drops the date it read.
  return ReadDate(text, kTypedText, d, m, y, calendar, twoDigits, gregorian);
}

void DateTextToJDCal(std::string_view text, double& jd, uint8_t& calendar, int32_t& error,
                     bool& twoDigitYear, bool& gregorianChosen, TTextOrigin origin) {
  int d = 0, m = 0, y = 0;
  ParseDateText(text, d, m, y, calendar, error, twoDigitYear, gregorianChosen, origin);
  // jd keeps its old value on failure, so error must be tested first.
  if (error == 0) jd = DateToJD(d, m, y, calendar);
}

void DateTextToJD(std::string_view text, double& jd, int32_t& error, TTextOrigin origin) {
  uint8_t calendar = 0;
  bool twoDigits = false, gregorian = false;
  DateTextToJDCal(text, jd, calendar, error, twoDigits, gregorian, origin);
}
