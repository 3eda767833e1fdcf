#pragma once
// The hint box of the entry forms: the hint of the focused field, either as
// plain text or built from hint markup into text lines, speed buttons, toggle
// buttons and radio buttons.
//
// Hint markup is a sequence of items "#<letter>#<text>": T a text line, S a
// speed button with a text beside it, C a toggle button with a text beside
// it (the first character of its text is the state: code 1 down), L an empty
// line, R a radio button; other letters are skipped and "\#" stands for a "#"
// inside a text. An item's command is 1000 + the code of the character after
// a "~" (both removed from the text), else the upper-cased character after
// the first "&" (which stays and underlines it), else 0. The command is the
// Tag of the item's controls.

#include <QIcon>
#include <QLabel>
#include <QPointer>

#include <string>
#include <vector>

struct THintItem {
  char Kind = 0;  // 'T', 'S', 'C', 'L' or 'R'
  std::string Text;
  int Command = 0;
  bool Down = false;  // a 'C' item that starts down
};

// A hint counts as markup when its first and third characters are "#".
bool IsHintMarkup(const std::string& hint);
std::vector<THintItem> ParseHintMarkup(const std::string& markup);

// The controls a hint box shows; the form owns them, the list only knows them.
using THintControls = std::vector<QPointer<QObject>>;

// The glyph of speed buttons and of toggle buttons that are down: a small
// pointer of our own.
QIcon LitlokGlyph();

// A label of the hint box: it underlines the character after "&" (without a
// buddy, so it grabs no shortcut), shows "\r\n" as a line break, and reports
// clicks.
class THintLabel : public QLabel {
  Q_OBJECT
public:
  explicit THintLabel(const QString& text, QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return wordWrap(); }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

signals:
  void clicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int DrawFlags() const;
  QString Shown() const;
};

// Builds the controls of a hint with markup below the top of the label,
// inside the label's parent, and appends them to the list. An item that would
// start below the bottom of the parent is not built, nor any after it.
// Retires the previous controls of the list first.
void BuildHintPanel(const std::string& markup, THintControls& list, QLabel* label);

// Hides the controls of the list at once and frees them when the event loop
// next runs, so that a hint may be rebuilt from the click handler of one of its
// own buttons; objects that are no controls stay in the list.
void RetireHintControls(THintControls& list);

// The hint handler of a form: retires the old controls, then shows the hint as
// a panel (calling onItem for every control built, to connect its click) or as
// plain text in the label.
void ShowHintInBox(const std::string& hint, THintControls& list, QLabel* label,
                   const std::function<void(QWidget* item)>& onItem);
