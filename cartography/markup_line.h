#pragma once
// A one-line display of markup text, drawn in its font at a small inset on
// the base colour: the map's info line and the fields of its side window.

#include "core/canvas.h"

#include <QWidget>

#include <string>

class TMarkupLine : public QWidget {
public:
  TMarkupLine(QWidget* parent, const TCanvasFont& font, int inset);
  void SetText(const std::string& text);
  const std::string& Text() const { return Text_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  TCanvasFont Font_;
  int Inset_ = 0;
  std::string Text_;
};
