#pragma once
// The date field of the data-entry form: a one-line edit that lets through
// only the characters of a date text and carries two small buttons at its
// right end, a clear button and a calendar button. The calendar button opens
// the popup calendar (calendar_popup.h); accepting there writes the date
// into the field as "d.m.yyyy". The field's text stays the authority: the
// validators read the text, and the popup starts from it.
//
// A date here is a count of days since 30 December 1899 (the day value of
// the calendar). "No date" is a state of its own, so that the day 0 itself,
// 30.12.1899, is a date like any other.

#include <QColor>
#include <QLineEdit>
#include <QToolButton>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDate;
class TDateEdit97;

// Seven weekday names (Monday first, at most 2 characters each) and twelve
// month names (at most 15 characters each).
using TDayName = std::array<std::string, 7>;
using TMonthName = std::array<std::string, 12>;

// The day value of a calendar date (proleptic Gregorian) and back.
double DateValueOf(const QDate& date);
QDate DateOfValue(double value);

// The calendar button: opens the popup through the dialog service.
class TDateButton : public QToolButton {
  Q_OBJECT
public:
  explicit TDateButton(TDateEdit97* edit);
  // The edit's click event, then the popup, shown modally and freed.
  void Click();

private:
  TDateEdit97* Edit_;
};

class TDateEdit97 : public QLineEdit {
  Q_OBJECT
public:
  explicit TDateEdit97(QWidget* parent = nullptr);

  // Stores the date and shows it as "d.m.yyyy", then OnDateChange; nothing
  // happens when it is the stored date already, also when the text was
  // typed over meanwhile.
  void SetDate(double date);
  // The clear button: the edit's click event, no date, an empty text.
  void ClearDate();
  std::optional<double> Date() const { return Date_; }
  bool IsMarkedDate(double date) const;

  bool CanClear() const { return CanClear_; }
  void SetCanClear(bool canClear);
  int StartOfWeek() const { return StartOfWeek_; }
  // 1 Monday to 7 Sunday: the weekday of the calendar's first column.
  void SetStartOfWeek(int day);
  TDayName GetDayNames() const { return DayNames; }
  TMonthName GetMonthNames() const { return MonthNames; }

  QToolButton* ClearButton() const { return ClearButton_; }
  TDateButton* CalendarButton() const { return CalendarButton_; }

  // The locale's names until the form sets its own.
  TDayName DayNames;
  TMonthName MonthNames;
  QColor ValidDateColor = Qt::blue;
  // Marked dates are drawn in ValidDateColor; nothing adds any yet.
  std::vector<double> MarkedDates;

  std::function<void(QObject* sender)> OnDateChange;
  std::function<void(QObject* sender)> OnClick;
  // The key-press event of the edit; it may change the character or clear it
  // (a null character). The separator does not pass through it.
  std::function<void(QChar& key)> OnKeyPress;

protected:
  void resizeEvent(QResizeEvent* event) override;
  // Lets through blank, "#", "-", "/", digits, A, G, J, the full stop and
  // backspace; every other typed character is dropped. Keys without a
  // character and the editing commands of the platform (copy, paste, ...)
  // work as in any edit.
  void keyPressEvent(QKeyEvent* event) override;

private:
  void LayoutButtons();

  std::optional<double> Date_;
  bool CanClear_ = true;
  int StartOfWeek_ = 1;
  QToolButton* ClearButton_;
  TDateButton* CalendarButton_;
};
