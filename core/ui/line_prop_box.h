#pragma once
// The line-property editor: pen style (0 solid .. 4 dash-dot-dot), colour (a
// colour value with red in the low byte) and width (1..10) of a line, each in
// a row that can be hidden. The style list shows each style drawn in the
// chosen colour and width; the colour list shows the colours as fields.
// Choosing in the box fires OnChange with the box as sender; setting a value
// from the program does not.

#include "core/ui/compound_box.h"

#include <QComboBox>

#include <cstdint>
#include <functional>

class QLabel;
class QSpinBox;
class TLinePropGroupBox;

// A combo box whose items and current field are drawn by DrawItem.
class TOwnerDrawComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TOwnerDrawComboBox(QWidget* parent = nullptr);
  std::function<void(QPainter& painter, const QRect& rect, int index)> DrawItem;

protected:
  void paintEvent(QPaintEvent* event) override;
};

class TLinePropForm : public TCompoundForm {
  Q_OBJECT
public:
  explicit TLinePropForm(QWidget* parent = nullptr);

  QLabel* stLinestyle;
  QLabel* stColor;
  QLabel* stWidth;
  TOwnerDrawComboBox* cbLinestyle;
  TOwnerDrawComboBox* cbColor;
  QSpinBox* edWidth;

  uint8_t LineStyle = 0;
  int32_t LineColor = 0;
  uint8_t LineWidth = 1;
  TLinePropGroupBox* Box = nullptr;

  // Values from the program; a combo box without a selection gets item 0 first.
  void SetLineStyle(uint8_t style);
  void SetLineColor(int32_t colour);
  void SetLineWidth(uint8_t width);

private:
  void SelectFirstWhereNone();
  void Changed();
  void DrawStyle(QPainter& p, const QRect& r, int index) const;
  void DrawColour(QPainter& p, const QRect& r, int index) const;
};

class TLinePropGroupBox : public TCompoundRowsBox {
  Q_OBJECT
public:
  explicit TLinePropGroupBox(QWidget* parent = nullptr);

  uint8_t GetLineStyle() const;
  void SetLineStyle(uint8_t style);
  int32_t GetLineColor() const;
  void SetLineColor(int32_t colour);
  uint8_t GetLineWidth() const;
  void SetLineWidth(uint8_t width);
  bool GetEditEnabled() const;
  void SetEditEnabled(bool enabled);
  bool GetShowStyle() const { return ShowStyle_; }
  bool GetShowColor() const { return ShowColor_; }
  bool GetShowWidth() const { return ShowWidth_; }
  void SetShowStyle(bool show);
  void SetShowColor(bool show);
  void SetShowWidth(bool show);

  void SetLabelStyleCaption(const QString& s);
  void SetLabelColorCaption(const QString& s);
  void SetLabelWidthCaption(const QString& s);

  std::function<void(QObject* sender)> OnChange;

  TLinePropForm* Lines() const;

protected:
  bool IsEditor(const QWidget* w) const override;
  bool CountsHiddenRows() const override { return false; }

private:
  void ShowRow(QWidget* label, QWidget* editor, bool& flag, bool show);
  bool ShowStyle_ = true, ShowColor_ = true, ShowWidth_ = true;
};
