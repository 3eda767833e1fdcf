#pragma once
// The main window's status bar: the hint panel with the progress gauge at
// its right end, and the clock panel at the right end of the bar, whose
// width follows the clock text (0 while the clock is off).

#include <QLabel>
#include <QWidget>

#include <string>

class QProgressBar;

// The clock's paint box: draws its markup text with the symbols in their
// configured colours.
class TClockPaintBox : public QWidget {
  Q_OBJECT
public:
  explicit TClockPaintBox(QWidget* parent);
  void SetText(const std::string& markup);
  const std::string& Text() const { return Text_; }
  // The width of a markup text as the box draws it.
  int MeasureText(const std::string& markup) const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::string Text_;
};

class TStatusBar : public QWidget {
  Q_OBJECT
public:
  explicit TStatusBar(QWidget* parent);

  QLabel* pnHint;
  QProgressBar* Gauge;
  QWidget* Panel3;
  TClockPaintBox* PaintBox1;

  int ClockWidth() const { return ClockWidth_; }
  void SetClockWidth(int width);
  // Places the gauge at the hint panel's right end.
  void PlaceGauge();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Layout();
  int ClockWidth_ = 0;
};
