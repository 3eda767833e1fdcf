#pragma once
// Keyboard scrolling of the details pages that paint on a paint box: an
// invisible widget holds the focus for them and hands the scrolling keys on
// to the scroll box of the page that shows, which has no focus of its own.

#include <QWidget>

#include <functional>

class QScrollArea;
struct TListLayout;

// Scrolls the box for one key: PageUp and PageDown step by columns when the
// paint box is laid out in newspaper columns (columns may be null) and the
// list is wider than the view, else by pageHeight vertically; the arrows move
// their bar by its single step. False for a key it does not take.
bool ScrollPageByKey(QScrollArea& box, int key, int pageHeight, const TListLayout* columns);

// Takes the focus without showing anything; its keys go to OnKey, which
// answers whether it took the key.
// Runs the action whenever the widget gets an event of the type (the event
// goes on to the widget).
void OnWidgetEvent(QWidget* widget, int type, std::function<void(QEvent&)> action);

class TScrollKeyTarget : public QWidget {
public:
  explicit TScrollKeyTarget(QWidget* parent = nullptr);
  std::function<bool(int key)> OnKey;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
