/*
 * Shows one month as a hand-painted grid and lets keys, clicks and drags choose a day for the date
 * field. The constructor sizes and places the window and takes the start date from the field's
 * text. After that Shown_ holds the date and Selected_ its cell; keys, arrow buttons and drags
 * change both through MoveSelection, and Accept hands Shown_ to the field. Cells are numbered 1 to
 * 42 row by row, and 0 or -1 stands for no cell. Hit testing and painting both work from W_ and
 * H_, so CellRect, CellAt, mousePressEvent and paintEvent must change together.
 */
#include "data/ui/calendar_popup.h"

#include "core/julian.h"
#include "core/parse.h"
#include "data/ui/date_edit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

enum TCellStyle { csPlain, csSelected, csHovered };

constexpr int kMinRowHeight = 17;

// The Gregorian rule: 1900 has no leap day because it is divisible by 100 but not by 400, while
// 2000 has one.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month has to be 1 to 12, as it indexes the table unchecked; PreviousMonth therefore turns
// month 0 into 12 before calling.
int MonthLength(int year, int month)
{
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

// A raised (or sunken) frame: light on top and left, shadow right and bottom.
void Frame3D(QPainter& p, const QRect& r, bool raised, const QColor& shadow)
{
  const QColor topLeft = raised ? QColor(Qt::white) : shadow;
  const QColor bottomRight = raised ? shadow : QColor(Qt::white);
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(bottomRight);
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

// A filled black triangle with a grey outline, pointing left or right.
void Triangle(QPainter& p, int cx, int cy, bool left)
{
  // The sign mirrors the shape. With cx 10 and left set, the tip lies at x 8 and the base at x 12.
  const int d = left ? -1 : 1;
  const QPoint pts[3] = {{cx + 2 * d, cy}, {cx - 2 * d, cy - 4}, {cx - 2 * d, cy + 4}};
  p.setPen(Qt::gray);
  p.setBrush(Qt::black);
  p.drawPolygon(pts, 3);
  p.setBrush(Qt::NoBrush);
}

}  // namespace

TfrmCalPop::TfrmCalPop(TDateEdit97* edit)
    : QDialog(edit, Qt::Dialog | Qt::FramelessWindowHint), Edit_(edit)
{
  setObjectName("frmCalPop");
  setMouseTracking(true);
  QFont f(edit->window()->font().family());
  f.setPointSize(6);
  setFont(f);
  const QFontMetrics fm(f);
  // W_ is a third of a cell's width. An average character width of 5 gives W_ 8 and cells 24
  // pixels wide.
  W_ = static_cast<int>(std::lround(1.6 * fm.averageCharWidth()));
  // The month and year buttons are 16 pixels high from y = 2: the weekday
  // row below them (from h + 2) needs h of at least 17, which a six-point
  // font alone would not give.
  H_ = std::max(kMinRowHeight, static_cast<int>(std::lround(4.0 / 3.0 * fm.height())));
  // Seven columns of three W_ plus a margin of 4 on each side; eight rows are the header, the
  // weekdays and six weeks. W_ 8 and H_ 17 give 176 by 140.
  const int width = 21 * W_ + 8, height = 8 * H_ + 4;
  setFixedSize(width, height);

  // Below the field, or above it when the screen ends first.
  const QPoint topLeft = edit->mapToGlobal(QPoint(0, 0));
  const QRect screen = (edit->screen() ? edit->screen() : QGuiApplication::primaryScreen())->geometry();
  int left = topLeft.x() + 1;
  if (screen.width() < left + width + 1) left = screen.width() - width - 1;
  int top = topLeft.y() + edit->height() + 1;
  if (screen.height() < top + height) top = topLeft.y() - height;
  move(left, top);

  // Today is the fallback and stays unless the field's text yields a date the grid can show.
  Shown_ = SystemNow().date();
  int day = 0, month = 0, year = 0;
  uint8_t calendar = 0;
  int32_t error = 0;
  bool twoDigits = false, gregorian = false;
  ParseDateText(edit->text().toStdString(), day, month, year, calendar, error, twoDigits, gregorian);
  if (error == 0) {
    // The text is written back in full from its Julian day; a year from 10 to
    // 99 keeps two leading zeros so that it is not read as a year of a
    // century, and a year of one digit is shown as that year.
    const double jd = DateToJD(day, month, year, calendar);
    int d = 0, m = 0, y = 0;
    if (JDToDateAuto(jd, d, m, y)) {
      const QString yearText =
          y >= 10 && y <= 99 ? QStringLiteral("%1").arg(y, 4, 10, QChar('0')) : QString::number(y);
      edit->setText(QStringLiteral("%1.%2.%3").arg(d).arg(m).arg(yearText));
      // Read back as a calendar date: a year outside 1 to 9999, or a Julian
      // leap day that the Gregorian grid lacks (29.2.1500), shows today.
      const QDate readBack = y >= 1 && y <= 9999 ? QDate(y, m, d) : QDate();
      if (readBack.isValid()) Shown_ = readBack;
    }
  }
  // Cells run on day by day, so a month that begins in cell 3 has its 10th in cell 12.
  Selected_ = FirstCell() + Shown_.day() - 1;
  Hovered_ = PrevSelected_ = 0;
  FillGrid();
  Drag_ = false;
}

int TfrmCalPop::FirstCell() const
{
  const QDate first(Shown_.year(), Shown_.month(), 1);
  // StartOfWeek counts like dayOfWeek, 1 for Monday. A month beginning on Wednesday starts in cell
  // 3 with weeks from Monday and in cell 4 with weeks from Sunday: (3 - 7 + 7) % 7 + 1. Adding 7
  // keeps the dividend from going negative.
  return (first.dayOfWeek() - Edit_->StartOfWeek() + 7) % 7 + 1;
}

void TfrmCalPop::FillGrid()
{
  const int first = FirstCell();
  const int last = first + MonthLength(Shown_.year(), Shown_.month()) - 1;
  // Six rows are enough: a month of 31 days that begins in cell 7 ends in cell 37.
  for (int i = 1; i <= 42; ++i)
    Cells_[i - 1] = i >= first && i <= last ? QString::number(i - first + 1) : QStringLiteral("  ");
}

QString TfrmCalPop::CellText(int cell) const
{
  return cell >= 1 && cell <= 42 ? Cells_[cell - 1] : QString();
}

// Numbers outside the grid give false, so callers can pass CellAt's -1 or a Hovered_ of 0 without
// a check of their own.
bool TfrmCalPop::HoldsDay(int cell) const { return cell >= 1 && cell <= 42 && Cells_[cell - 1].trimmed() != ""; }

QRect TfrmCalPop::CellRect(int cell) const
{
  const int r = (cell - 1) / 7 + 1, k = (cell - 1) % 7 + 1;
  // QRect takes both corners as inside, hence the -1. With W_ 8 and H_ 17, cell 10 is row 2,
  // column 3 and covers x 52 to 75 and y 53 to 69.
  return QRect(QPoint(4 + 3 * W_ * (k - 1), (r + 1) * H_ + 2), QPoint(4 + 3 * W_ * k - 1, (r + 2) * H_ + 2 - 1));
}

QPoint TfrmCalPop::CellCentre(int cell) const { return CellRect(cell).center(); }

int TfrmCalPop::CellAt(int x, int y) const
{
  if (!(x > 4 && x < 21 * W_ + 4 && y > 2 * H_ + 2 && y < 8 * H_ + 2)) return -1;
  // Takes off the top margin, the header and the weekday row. With H_ 17, y 60 gives 58 / 17 - 1 =
  // 2.41, so row 2; the bounds above keep the result within 1 to 6.
  const int r = static_cast<int>(std::trunc(static_cast<double>(y - 2) / H_ - 1));
  for (int k = 1; k <= 7; ++k)
    if (x >= 4 + 3 * W_ * (k - 1) && x <= 4 + 3 * W_ * k) return 7 * (r - 1) + k;
  return -1;
}

void TfrmCalPop::MoveSelection(int days)
{
  // The cell just left becomes the hovered one, so after a key or a click it is drawn raised until
  // the mouse moves or the selection changes again.
  PrevSelected_ = Hovered_ = Selected_;
  const int year = Shown_.year(), month = Shown_.month();
  Shown_ = Shown_.addDays(days);
  // FirstCell reads Shown_, so the date has to be moved before the cell is worked out.
  Selected_ = FirstCell() + Shown_.day() - 1;
  if (Shown_.month() != month || Shown_.year() != year) FillGrid();
  update();
}

void TfrmCalPop::PreviousMonth()
{
  const int month = Shown_.month() == 1 ? 12 : Shown_.month() - 1;
  // Stepping back by the length of the month before keeps the day number if that month has it: 15
  // March 2023 less 28 days is 15 February.
  MoveSelection(-MonthLength(month == 12 ? Shown_.year() - 1 : Shown_.year(), month));
}

void TfrmCalPop::NextMonth() { MoveSelection(MonthLength(Shown_.year(), Shown_.month())); }

void TfrmCalPop::PreviousYear()
{
  // A year back is 366 days when it crosses a 29 February. From 10 March 2024 the extra day goes
  // first, then 365 lead to 10 March 2023; from 10 January 2025 the 365 lead to 11 January 2024
  // and the last line takes the extra day.
  if (IsLeapYear(Shown_.year()) && Shown_.month() >= 3) MoveSelection(-1);
  MoveSelection(-365);
  if (IsLeapYear(Shown_.year()) && Shown_.month() <= 2) MoveSelection(-1);
}

void TfrmCalPop::NextYear()
{
  // The mirror of PreviousYear: 10 January 2024 plus 1 plus 365 days is 10 January 2025. From 29
  // February 2024 the steps lead to 1 March 2025.
  if (IsLeapYear(Shown_.year()) && Shown_.month() <= 2) MoveSelection(1);
  MoveSelection(365);
  if (IsLeapYear(Shown_.year()) && Shown_.month() >= 3) MoveSelection(1);
}

void TfrmCalPop::Accept()
{
  Edit_->SetDate(DateValueOf(Shown_));
  done(QDialog::Accepted);
}

void TfrmCalPop::FormCancel()
{
  // With the drag ended, the mouse release that follows a press on the close button cannot accept
  // the date.
  Drag_ = false;
  done(QDialog::Rejected);
}

void TfrmCalPop::keyPressEvent(QKeyEvent* event)
{
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter: Accept(); break;
  case Qt::Key_Escape: FormCancel(); break;
  case Qt::Key_PageUp: PreviousMonth(); break;
  case Qt::Key_PageDown: NextMonth(); break;
  case Qt::Key_End: PreviousYear(); break;
  case Qt::Key_Home: NextYear(); break;
  case Qt::Key_Left: MoveSelection(-1); break;
  case Qt::Key_Right: MoveSelection(1); break;
  case Qt::Key_Up: MoveSelection(-7); break;
  case Qt::Key_Down: MoveSelection(7); break;
  default: break;
  }
  // Keys without a meaning here are accepted too, so they do not travel on to the parent, and
  // QDialog's own handling of Enter and Escape is not used.
  event->accept();
}

void TfrmCalPop::mousePressEvent(QMouseEvent* event)
{
  const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
  const int right = 21 * W_;
  auto within = [x, y](int x1, int x2, int y1, int y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; };
  // Edges belong to both buttons that share them.
  if (within(20, 36, 2, 18)) PreviousMonth();
  if (within(right - 28, right - 12, 2, 18)) NextMonth();
  if (within(4, 20, 2, 18)) PreviousYear();
  if (within(right - 12, right + 4, 2, 18)) NextYear();
  // The close button overlaps the end of the last week row; without the return the same press
  // would go on to select the day beneath it.
  if (within(right - 12, right + 4, height() - 18, height() - 2)) {
    FormCancel();
    return;
  }
  if (x > 4 && x < right + 4 && y > 2 * H_ + 2 && y < 8 * H_ + 2) {
    // A press on a blank cell ends the drag at once, so its release does not close the window. On
    // a day, the difference of two cell numbers is the difference in days.
    Drag_ = true;
    const int cell = CellAt(x, y);
    if (HoldsDay(cell))
      MoveSelection(cell - Selected_);
    else
      Drag_ = false;
  }
}

void TfrmCalPop::mouseMoveEvent(QMouseEvent* event)
{
  const int cell = CellAt(event->position().toPoint().x(), event->position().toPoint().y());
  if (HoldsDay(cell) && cell != Selected_) {
    if (Drag_) {
      MoveSelection(cell - Selected_);
      // MoveSelection has just made the old cell the hovered one; clearing it keeps a drag from
      // leaving a raised cell behind.
      Hovered_ = 0;
    } else if (cell != Hovered_) {
      Hovered_ = cell;
    }
  } else {
    Hovered_ = 0;
  }
  update();
}

void TfrmCalPop::mouseReleaseEvent(QMouseEvent*)
{
  // Drag_ stays set when the pointer leaves the grid, so a release outside accepts the last day
  // the drag reached.
  if (!Drag_) return;
  Drag_ = false;
  Accept();
}

void TfrmCalPop::DrawCell(QPainter& p, int cell, int style) const
{
  const QRect r = CellRect(cell);
  const QColor face = palette().color(QPalette::Button);
  const QColor shadow = palette().color(QPalette::Dark);
  p.fillRect(r, face);
  // A blank cell's text converts to 0; raising it to 1 keeps the date valid, and HoldsDay below
  // keeps the cell from being marked.
  const QDate day(Shown_.year(), Shown_.month(), std::max(1, CellText(cell).trimmed().toInt()));
  const bool marked = HoldsDay(cell) && Edit_->IsMarkedDate(DateValueOf(day));
  QFont f = font();
  f.setBold(style != csPlain);
  p.setFont(f);
  p.setPen(marked ? Edit_->ValidDateColor : QColor(Qt::black));
  p.drawText(r, Qt::AlignCenter, CellText(cell));
  if (style != csPlain) Frame3D(p, r, style == csHovered, shadow);
}

void TfrmCalPop::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const QColor face = palette().color(QPalette::Button);
  const QColor shadow = palette().color(QPalette::Dark);
  const QRect client = rect();
  const int right = 21 * W_;

  p.fillRect(client, face);
  p.setPen(Qt::black);
  // A one-pixel pen draws the right and bottom edges just outside the rectangle's size, so the
  // frame is taken in by one.
  p.drawRect(client.adjusted(0, 0, -1, -1));
  Frame3D(p, client.adjusted(1, 1, -2, -2), true, shadow);

  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(QColor(0, 0, 128));
  const QRect header(QPoint(36, 2), QPoint(client.width() - 36 - 1, H_ - 1));
  p.fillRect(header, face);
  const TMonthName months = Edit_->GetMonthNames();
  p.drawText(header, Qt::AlignCenter,
             QString::fromStdString(months[static_cast<size_t>(Shown_.month() - 1)]) + " " +
                 QString::number(Shown_.year()));

  const TDayName days = Edit_->GetDayNames();
  for (int k = 1; k <= 7; ++k) {
    // Turns column k into a weekday from 1, Monday. With weeks from Sunday, column 1 gives (1 + 7
    // - 2) % 7 + 1 = 7 and column 2 gives 1.
    const int weekday = (k + Edit_->StartOfWeek() - 2) % 7 + 1;
    const QRect cell(QPoint(4 + 3 * W_ * (k - 1), H_ + 2), QPoint(4 + 3 * W_ * k - 1, 2 * H_ + 2 - 1));
    p.drawText(cell, Qt::AlignCenter, QString::fromStdString(days[static_cast<size_t>(weekday - 1)]));
  }
  p.setPen(shadow);
  p.drawLine(4, 2 * H_ - 1, right + 4, 2 * H_ - 1);
  p.setPen(Qt::white);
  p.drawLine(4, 2 * H_, right + 4, 2 * H_);

  for (int cell = 1; cell <= 42; ++cell) DrawCell(p, cell, csPlain);

  // The five buttons.
  const QRect prevYear(QPoint(4, 2), QPoint(20, 18)), prevMonth(QPoint(20, 2), QPoint(36, 18));
  const QRect nextMonth(QPoint(right - 28, 2), QPoint(right - 12, 18));
  const QRect nextYear(QPoint(right - 12, 2), QPoint(right + 4, 18));
  const QRect close(QPoint(right - 12, client.height() - 18), QPoint(right + 4, client.height() - 2));
  for (const QRect& b : {prevYear, prevMonth, nextMonth, nextYear, close}) {
    p.fillRect(b.adjusted(1, 1, -1, -1), face);
    Frame3D(p, b, true, shadow);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  Triangle(p, prevMonth.center().x(), prevMonth.center().y(), true);
  Triangle(p, nextMonth.center().x(), nextMonth.center().y(), false);
  Triangle(p, prevYear.center().x() - 2, prevYear.center().y(), true);
  Triangle(p, prevYear.center().x() + 3, prevYear.center().y(), true);
  Triangle(p, nextYear.center().x() - 3, nextYear.center().y(), false);
  Triangle(p, nextYear.center().x() + 2, nextYear.center().y(), false);
  const QColor maroon(128, 0, 0);
  const QRect cross = close.adjusted(4, 4, -4, -4);
  p.setPen(QPen(maroon, 2));
  p.drawLine(cross.topLeft(), cross.bottomRight());
  p.setPen(QPen(maroon, 3));
  p.drawLine(cross.topRight(), cross.bottomLeft());

  // Both cells are painted again over the plain grid, because DrawCell fills its background first;
  // the selected one comes last.
  if (HoldsDay(Hovered_) && Hovered_ != Selected_) DrawCell(p, Hovered_, csHovered);
  if (HoldsDay(Selected_)) DrawCell(p, Selected_, csSelected);
}
