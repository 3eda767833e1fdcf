#pragma once
// Two small controls of the dialogs.
//
// `TGraphEdit`: a painted display field. It fills itself with Color, draws a
// sunken 3-D frame (Ctl3d) and, inside it, a single frame in the window-text
// colour (BorderStyle single); then OnPaint draws the content, or the Text
// stands at (2, 2).
//
// `TExtListBox`: a list box that fires OnChange only when the user's click or
// key, or SelectItem, really changed the selected row.

#include <QListWidget>
#include <QWidget>

#include <functional>

class TGraphEdit : public QWidget {
  Q_OBJECT
public:
  enum TBorderStyle { bsNone, bsSingle };

  explicit TGraphEdit(QWidget* parent = nullptr);

  const QString& Text() const { return Text_; }
  // Repaints only when the text differs.
  void SetText(const QString& text);
  bool Ctl3d() const { return Ctl3d_; }
  void SetCtl3d(bool on);
  TBorderStyle BorderStyle() const { return BorderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  const QColor& Color() const { return Color_; }
  void SetColor(const QColor& colour);

  std::function<void(TGraphEdit& sender, QPainter& painter)> OnPaint;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString Text_;
  bool Ctl3d_ = true;
  TBorderStyle BorderStyle_ = bsSingle;
  QColor Color_;
};

class TExtListBox : public QListWidget {
  Q_OBJECT
public:
  explicit TExtListBox(QWidget* parent = nullptr);

  int GetItemIndex() const { return currentRow(); }
  // Selects the row when it differs; runs Change when the selection changed.
  // Returns the selected row.
  int SelectItem(int index);
  // Remembers the selected row and fires OnChange.
  virtual void Change();
  int LastIndex() const { return LastIndex_; }

  std::function<void(QObject* sender)> OnChange;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Click();
  int LastIndex_ = -1;
};
