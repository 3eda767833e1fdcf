#pragma once
// A pair of small arrow buttons, one above the other, that steps the value of
// the field beside it (the place field steps through the atlas with it). It
// takes no focus from the field.

#include <QWidget>

class QToolButton;

class TSpinButton : public QWidget {
  Q_OBJECT
public:
  explicit TSpinButton(QWidget* parent = nullptr);

  QToolButton* UpButton() const { return Up_; }
  QToolButton* DownButton() const { return Down_; }

signals:
  void UpClick();
  void DownClick();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QToolButton* Up_;
  QToolButton* Down_;
};
