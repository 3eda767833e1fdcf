#pragma once
// The buttons of a child window's tool panel, laid out left to right as the
// panel is built: at least 25 pixels wide, 25 high, 3 from the top. The
// main window places them again whenever the panel resizes.

#include <QString>

class QPainter;
class QToolButton;
class QWidget;

class TToolButtonRow {
public:
  explicit TToolButtonRow(QWidget* panel, int left = 3) : Panel_(panel), Left_(left) {}
  QToolButton* Add(const char* objectName, const QString& text, const QString& hint);
  // Leaves room for a control of another kind placed by the caller.
  int Skip(int width)
  {
    const int at = Left_;
    Left_ += width;
    return at;
  }
  int Left() const { return Left_; }

private:
  QWidget* Panel_;
  int Left_;
};

// A panel whose buttons go on to further rows when it is too narrow for
// them in one, for a window that stands narrower than its buttons; the main
// window's layout of the panel reads the mark.
void SetToolPanelWraps(QWidget& panel);
bool ToolPanelWraps(const QWidget& panel);

// The help button's picture, a white "?" on a blue disk, on a 20-pixel square;
// every tool bar shows the same one.
void PaintHelpPicture(QPainter& p);
