/*
 * Keeps a date both as the text of a one-line edit and as a stored day count, with a clear and a
 * calendar button laid over the right end of the edit. SetDate writes count and text together and
 * ClearDate empties both, whereas typing alters the text alone, so the count can differ from what
 * is shown. Key presses are sifted in keyPressEvent before the base edit sees them. Both buttons
 * report through OnClick before they act.
 */
#include "data/ui/date_edit.h"

#include "core/dialogs.h"
#include "data/ui/calendar_popup.h"

#include <QDate>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

const QDate kDayZero(1899, 12, 30);

QIcon ClearGlyph()
{
  QPixmap pm(10, 10);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.6));
  p.drawLine(QPointF(2, 2), QPointF(8, 8));
  p.drawLine(QPointF(8, 2), QPointF(2, 8));
  return QIcon(pm);
}

QIcon PopupGlyph()
{
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 10, 9);
  p.fillRect(1, 2, 11, 3, Qt::darkBlue);
  for (int x = 3; x <= 9; x += 3)
    for (int y = 6; y <= 9; y += 3) p.drawPoint(x, y);
  return QIcon(pm);
}

bool IsDateCharacter(QChar c)
{
  // isDigit accepts the digits of other scripts too; the limit of 128 leaves 0 to 9.
  if (c.isDigit()) return c.unicode() < 128;
  switch (c.toUpper().unicode()) {
  case ' ':
  case '#':
  case '-':
  case '/':
  case 'A':
  case 'G':
  case 'J': return true;
  default: return false;
  }
}

}  // namespace

// An invalid date gives 0, the same as 30.12.1899, because daysTo returns 0 for it.
double DateValueOf(const QDate& date) { return static_cast<double>(kDayZero.daysTo(date)); }

// Rounds down rather than towards zero, so that -0.25 falls on 29.12.1899 (day -1) and 1.75 on
// 31.12.1899 (day 1).
QDate DateOfValue(double value) { return kDayZero.addDays(static_cast<qint64>(std::floor(value))); }

// --- Calendar button ---------------------------------------------------------

TDateButton::TDateButton(TDateEdit97* edit) : QToolButton(edit), Edit_(edit)
{
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setIcon(PopupGlyph());
  connect(this, &QToolButton::clicked, this, &TDateButton::Click);
}

void TDateButton::Click()
{
  if (Edit_->OnClick) Edit_->OnClick(Edit_);
  TfrmCalPop popup(Edit_);
  RunModalDialog("frmCalPop", &popup, [&popup] { return popup.exec() == QDialog::Accepted ? mrOk : mrCancel; });
}

// --- Date edit ---------------------------------------------------------------

TDateEdit97::TDateEdit97(QWidget* parent) : QLineEdit(parent)
{
  const QLocale locale;
  // QLocale numbers the days from 1, Monday, so index 0 is Monday. The name is cut before the
  // conversion to UTF-8 and can thus have more bytes than characters.
  for (int d = 0; d < 7; ++d) DayNames[d] = locale.dayName(d + 1, QLocale::ShortFormat).left(2).toStdString();
  for (int m = 0; m < 12; ++m) MonthNames[m] = locale.monthName(m + 1, QLocale::LongFormat).left(15).toStdString();
  ClearButton_ = new QToolButton(this);
  ClearButton_->setFocusPolicy(Qt::NoFocus);
  ClearButton_->setCursor(Qt::ArrowCursor);
  ClearButton_->setIcon(ClearGlyph());
  connect(ClearButton_, &QToolButton::clicked, this, &TDateEdit97::ClearDate);
  CalendarButton_ = new TDateButton(this);
  LayoutButtons();
}

void TDateEdit97::SetDate(double date)
{
  if (Date_ && *Date_ == date) return;
  Date_ = date;
  setText(DateOfValue(date).toString(QStringLiteral("d.M.yyyy")));
  // setText clears the modified flag, so it has to be set afterwards.
  setModified(true);
  if (OnDateChange) OnDateChange(this);
}

void TDateEdit97::ClearDate()
{
  if (OnClick) OnClick(this);
  // With the stored day gone, SetDate accepts the same date again.
  Date_.reset();
  clear();
}

bool TDateEdit97::IsMarkedDate(double date) const
{
  return std::find(MarkedDates.begin(), MarkedDates.end(), date) != MarkedDates.end();
}

void TDateEdit97::SetCanClear(bool canClear)
{
  if (canClear == CanClear_) return;
  CanClear_ = canClear;
  ClearButton_->setVisible(canClear);
  LayoutButtons();
}

void TDateEdit97::SetStartOfWeek(int day) { StartOfWeek_ = std::clamp(day, 1, 7); }

void TDateEdit97::resizeEvent(QResizeEvent* event)
{
  QLineEdit::resizeEvent(event);
  LayoutButtons();
}

void TDateEdit97::LayoutButtons()
{
  // Two squares of the edit's height at its right end; the text keeps clear
  // of the buttons shown.
  const int side = height();
  // An edit 100 wide and 20 high has the calendar button at x 80, the clear button at x 60 and a
  // text margin of 40, or 20 without the clear button.
  CalendarButton_->setGeometry(width() - side, 0, side, side);
  ClearButton_->setGeometry(width() - 2 * side, 0, side, side);
  setTextMargins(0, 0, (CanClear_ ? 2 : 1) * side, 0);
  ClearButton_->update();
  CalendarButton_->update();
}

void TDateEdit97::keyPressEvent(QKeyEvent* event)
{
  const QString text = event->text();
  if (text.size() != 1) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QChar c = text.at(0);
  const int key = event->key();
  // Keys the form handles (Enter, Escape, Tab) and the platform's editing
  // commands are no typed characters.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
      key == Qt::Key_Backtab || key == Qt::Key_Delete || c == QChar('\b') || event->matches(QKeySequence::Copy) ||
      event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
      event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
      event->matches(QKeySequence::SelectAll)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (c == QChar('.')) {  // the separator reaches the edit without the key-press event
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (!IsDateCharacter(c)) {
    // Accepting the event without passing it on drops the character and keeps it from going to the
    // parent widget.
    event->accept();
    return;
  }
  if (OnKeyPress) {
    OnKeyPress(c);
    if (c.isNull()) {
      event->accept();
      return;
    }
  }
  if (c == text.at(0)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // The event's text cannot be changed in place, so a copy carries the handler's character, which
  // is not checked against IsDateCharacter again.
  QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(c), event->isAutoRepeat(),
                    static_cast<ushort>(event->count()));
  QLineEdit::keyPressEvent(&changed);
}
