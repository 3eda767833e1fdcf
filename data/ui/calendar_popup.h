#pragma once
// The popup calendar of the date field: a borderless modal window below the
// field that shows one month as six rows of seven days. Keys and the mouse
// move through days, months and years; Enter, or releasing the mouse after a
// press on a day, writes the date into the field and closes with OK; Escape
// and the close button close with Cancel and leave the date alone.
//
// It starts from the field's text. A text that is a date is written back in
// full ("1.1.85" becomes "1.1.1985"; dates before 15 October 1582 are Julian)
// and opens that month; the grid itself always follows the Gregorian rules,
// taking day, month and year of a Julian date as they are. A text that is no
// date, or a year outside 1 to 9999, opens today's month.

#include <QDate>
#include <QDialog>

#include <array>
#include <string>

class TDateEdit97;

class TfrmCalPop : public QDialog {
  Q_OBJECT
public:
  explicit TfrmCalPop(TDateEdit97* edit);

  QDate Shown() const { return Shown_; }
  int SelectedCell() const { return Selected_; }
  int HoveredCell() const { return Hovered_; }
  // Cell texts 1..42: the day number, or two blanks.
  QString CellText(int cell) const;
  int FirstCell() const;
  int CellWidth() const { return W_; }
  int RowHeight() const { return H_; }
  // The cell under a point of the grid area, -1 outside it.
  int CellAt(int x, int y) const;
  // The centre of a cell, for pointing at it.
  QPoint CellCentre(int cell) const;
  // Esc and the close button: Cancel.
  void FormCancel();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void FillGrid();
  void MoveSelection(int days);
  void PreviousMonth();
  void NextMonth();
  void PreviousYear();
  void NextYear();
  void Accept();
  QRect CellRect(int cell) const;
  bool HoldsDay(int cell) const;
  void DrawCell(class QPainter& p, int cell, int style) const;

  TDateEdit97* Edit_;
  QDate Shown_;
  std::array<QString, 42> Cells_;
  int Selected_ = 0;
  int Hovered_ = 0;
  int PrevSelected_ = 0;
  bool Drag_ = false;
  int W_ = 0;
  int H_ = 0;
};
