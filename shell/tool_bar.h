#pragma once
// The main window's tool bar: speed buttons at their design places on a
// 26-pixel panel, which LayoutToolPanel lays out at 33 pixels, the two
// read-only pair-memory fields and the help button at the right end.

#include <QWidget>

class QLineEdit;
class QToolButton;

// Tags of the tool panels' controls ("tag" property).
enum : int { kHelpButtonTag = -1000, kHeliocentricMarkerTag = -900 };

class TToolPanel : public QWidget {
  Q_OBJECT
public:
  explicit TToolPanel(QWidget* parent);

  QToolButton* sbNeu;
  QToolButton* sbOpen;
  QToolButton* sbSave;
  QToolButton* sbNewHor;
  QToolButton* sbChart;
  QToolButton* sbClock;
  QToolButton* sbNote;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QToolButton* sbNeben;
  QToolButton* sbHelp;

signals:
  void Edit1DoubleClicked();
  void Edit2DoubleClicked();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The speed buttons of a visible panel at least 1 pixel high: a panel not
// 33 pixels high is scaled to 33 (speed buttons 25 high at top 3, square ones
// 25 wide); a field whose font needs more than that makes the bar as much
// taller and stands in its middle; then the help button (tag -1000) goes to the right end, as far
// from it as the leftmost button is from the left, but not over the other
// buttons, and the heliocentric marker (the last label, tag -900) before it.
// A panel marked to wrap (SetToolPanelWraps) that is too narrow for its
// buttons in one row takes them on further rows, 28 pixels apart, and grows
// to hold them; the marker and the help button stay at the first row's end.
void LayoutToolPanel(QWidget& panel);
