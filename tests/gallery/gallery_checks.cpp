#include "gallery_checks.h"

#include "core/ui/tab_rows.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <typeinfo>

namespace {

// A pixel or two of overlap is how frames meet, not a fault.
constexpr int kSlack = 1;

bool IsQtPart(const QWidget& w) { return w.objectName().startsWith(QLatin1String("qt_")); }

// Widgets whose inner parts Qt lays out itself.
bool IsCompound(const QWidget& w)
{
  return qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QComboBox*>(&w) ||
         qobject_cast<const QAbstractItemView*>(&w) || qobject_cast<const QScrollBar*>(&w) ||
         qobject_cast<const QTabBar*>(&w) || qobject_cast<const QMenuBar*>(&w) ||
         qobject_cast<const QTextEdit*>(&w) || qobject_cast<const QPlainTextEdit*>(&w);
}

// What a user types into or clicks.
bool IsField(const QWidget& w)
{
  if (qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
      qobject_cast<const QComboBox*>(&w) || qobject_cast<const QAbstractButton*>(&w))
    return true;
  if (const auto* t = qobject_cast<const QTextEdit*>(&w)) return !t->isReadOnly();
  if (const auto* t = qobject_cast<const QPlainTextEdit*>(&w)) return !t->isReadOnly();
  return false;
}

// The widget sits in a scrolled area: it may lie beyond the part shown.
bool IsScrolled(const QWidget& w)
{
  const QWidget* parent = w.parentWidget();
  return parent && parent->parentWidget() && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
         parent == static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport();
}

QString Geometry(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

QString Size(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// The widgets of the window a user can see, window first.
void VisibleWidgets(QWidget& window, QWidget& w, std::vector<QWidget*>& out)
{
  for (QObject* child : w.children()) {
    auto* c = qobject_cast<QWidget*>(child);
    if (!c || c->isWindow() || !c->isVisibleTo(&window)) continue;
    out.push_back(c);
    // A child window inside the window is a window of its own.
    if (!IsCompound(*c) && !qobject_cast<QMdiSubWindow*>(c)) VisibleWidgets(window, *c, out);
  }
}

QString Caption(const QAbstractButton& b)
{
  QString text = b.text();
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text;
}

// A field shown with less than its minimum size hint cuts its text or its
// frame. Buttons are held to what their caption needs: the style's floor of
// 80 pixels for a push button and the line height of a symbol font are a
// matter of taste; the ink of the caption must fit. A check box needs its
// caption's width and the height of its text or its indicator; a tool
// button without a caption room for its arrow or its icon.
QSize NeededSize(const QWidget& w)
{
  const QSize hint = w.minimumSizeHint();
  if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w)) {
    const int indicator = w.style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &w);
    return {hint.width(), std::max(indicator, w.fontMetrics().height())};
  }
  const auto* b = qobject_cast<const QAbstractButton*>(&w);
  if (!b) return hint;
  const QString text = Caption(*b);
  if (const auto* t = qobject_cast<const QToolButton*>(&w); t && text.isEmpty()) {
    const QSize glyph = t->arrowType() != Qt::NoArrow ? QSize(8, 6) : t->icon().isNull() ? QSize(8, 8) : t->iconSize();
    return hint.boundedTo(glyph + QSize(2, 2));
  }
  if (text.isEmpty()) return hint;
  const QFontMetrics fm = b->fontMetrics();
  const QRect ink = fm.tightBoundingRect(text);
  if (qobject_cast<const QToolButton*>(&w)) return hint.boundedTo(ink.size());
  return hint.boundedTo(QSize(fm.horizontalAdvance(text) + 2 * fm.averageCharWidth(), ink.height() + 6));
}

// The colour that fills most of an image region, and its share.
double DominantShare(const QImage& image, const QRect& r)
{
  std::map<QRgb, int> counts;
  int total = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      ++counts[image.pixel(x, y)];
      ++total;
    }
  int most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  return total ? static_cast<double>(most) / total : 1.0;
}

}  // namespace

bool IsOwnClass(const QWidget& w)
{
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(w).name(), nullptr, nullptr, &status);
  const bool own = status == 0 && name && name[0] != 'Q';
  std::free(name);
  return own;
}


QString WidgetPath(const QWidget& w, const QWidget* top)
{
  QStringList parts;
  for (const QWidget* p = &w; p && p != top && !p->isWindow(); p = p->parentWidget()) {
    if (IsQtPart(*p)) continue;
    parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
  }
  QString text = parts.join('/');
  if (const auto* b = qobject_cast<const QAbstractButton*>(&w); b && !b->text().isEmpty())
    text += " \"" + b->text() + "\"";
  if (const auto* l = qobject_cast<const QLabel*>(&w); l && !l->text().isEmpty()) text += " \"" + l->text() + "\"";
  return text;
}

QStringList LayoutFaults(QWidget& window)
{
  QStringList faults;
  std::vector<QWidget*> widgets;
  VisibleWidgets(window, window, widgets);
  for (QWidget* w : widgets) {
    QWidget* parent = w->parentWidget();
    // A widget parked left of or above its parent is meant to be out of sight.
    const bool parked = w->geometry().right() < 0 || w->geometry().bottom() < 0;
    if (!IsQtPart(*w) && !IsScrolled(*w) && !parked && !w->geometry().isEmpty() && !parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(w->geometry()))
      faults << QStringLiteral("%1 at %2 lies outside %3 (%4)")
                    .arg(WidgetPath(*w, &window), Geometry(w->geometry()), WidgetPath(*parent, &window), Size(parent->size()));
    if (!IsField(*w) || parked) continue;
    const QSize needed = NeededSize(*w);
    if (w->width() + kSlack < needed.width() || w->height() + kSlack < needed.height())
      faults << QStringLiteral("%1 is %2, needs %3").arg(WidgetPath(*w, &window), Size(w->size()), Size(needed));
    // Siblings made later lie above it, unless raised or lowered since:
    // the order of the children is the order on screen. A disabled field
    // under another one is out of reach anyway.
    if (!w->isEnabled()) continue;
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
      auto* s = qobject_cast<QWidget*>(siblings[i]);
      if (!s || s->isWindow() || !s->isVisibleTo(&window) || IsQtPart(*s)) continue;
      const QRect overlap = s->geometry() & w->geometry();
      if (overlap.width() > kSlack && overlap.height() > kSlack)
        faults << QStringLiteral("%1 at %2 is covered by %3 at %4")
                      .arg(WidgetPath(*w, &window), Geometry(w->geometry()), WidgetPath(*s, &window), Geometry(s->geometry()));
    }
  }
  return faults;
}

QStringList BareBands(const QImage& picture)
{
  QStringList bare;
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const int third = image.height() / 3;
  if (third < 1 || image.width() < 1) return {QStringLiteral("no picture")};
  const char* names[] = {"top", "middle", "bottom"};
  for (int band = 0; band < 3; ++band) {
    const QRect r(0, band * third, image.width(), band == 2 ? image.height() - 2 * third : third);
    if (DominantShare(image, r) > 0.998) bare << QString::fromLatin1(names[band]);
  }
  return bare;
}

QStringList EmptyContent(QWidget& window, int& checked)
{
  QStringList empty;
  checked = 0;
  std::vector<QWidget*> widgets;
  VisibleWidgets(window, window, widgets);
  std::vector<QWidget*> done;
  const auto inside = [&done](const QWidget* w) {
    for (const QWidget* d : done)
      if (d->isAncestorOf(w)) return true;
    return false;
  };
  for (QWidget* w : widgets) {
    if (w->width() < 60 || w->height() < 30 || inside(w)) continue;
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      ++checked;
      if (!view->model() || view->model()->rowCount(view->rootIndex()) == 0) empty << WidgetPath(*w, &window) + " has no lines";
      continue;
    }
    if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
      const QTextDocument* document = qobject_cast<QTextEdit*>(w) ? static_cast<QTextEdit*>(w)->document()
                                                                  : static_cast<QPlainTextEdit*>(w)->document();
      const bool typedInto = IsField(*w);
      // A field the user types into is the content, empty or not (the notes
      // of a person who has none yet); a disabled one shows nothing to judge.
      if (typedInto && !w->isEnabled()) continue;
      ++checked;
      if (!typedInto && document->isEmpty()) empty << WidgetPath(*w, &window) + " has no text";
      continue;
    }
    if (!IsOwnClass(*w)) continue;
    // A view of the program's own that scrolls lines or tables shows
    // something somewhere; a drawing of its own fills its area.
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      ++checked;
      done.push_back(w);
      if (BareBands(area->viewport()->grab().toImage()).size() == 3) empty << WidgetPath(*w, &window) + " shows nothing";
      continue;
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      ++checked;
      done.push_back(w);
      const QStringList bare = BareBands(area->viewport()->grab().toImage());
      if (!bare.isEmpty()) empty << WidgetPath(*w, &window) + " draws nothing in its " + bare.join(", ") + " part";
      continue;
    }
    if (IsField(*w) || qobject_cast<QLabel*>(w) || !w->findChildren<QWidget*>().isEmpty() || w->width() < 100 ||
        w->height() < 80)
      continue;
    ++checked;
    const QStringList bare = BareBands(w->grab().toImage());
    if (!bare.isEmpty()) empty << WidgetPath(*w, &window) + " draws nothing in its " + bare.join(", ") + " part";
  }
  return empty;
}

QStringList CaptionFaults(QWidget& window)
{
  const QString caption = window.windowTitle();
  if (caption.isEmpty()) return {};
  QFont bold = window.font();
  bold.setBold(true);
  const double points = bold.pointSizeF() > 0 ? bold.pointSizeF() : bold.pixelSize() * 72.0 / 96;
  const int beside = static_cast<int>(std::ceil((32 + 3 * 46) * points / 9));
  const int needed = QFontMetrics(bold).horizontalAdvance(caption) + beside;
  if (window.width() >= needed) return {};
  return {QStringLiteral("the caption \"%1\" needs %2 pixels, the window is %3 wide").arg(caption).arg(needed).arg(window.width())};
}

QStringList BlankCaptionFaults(QWidget& window)
{
  const QString caption = window.windowTitle().trimmed();
  if (caption.isEmpty()) return {QStringLiteral("has no caption")};
  if (caption == QLatin1String("Dialog")) return {QStringLiteral("is captioned \"Dialog\"")};
  return {};
}

QStringList EnglishButtons(QWidget& window)
{
  static const QStringList english = {"Cancel", "Yes", "No", "Apply", "Close", "Help", "Open", "Save", "Print",
                                      "Reset", "Discard", "Abort", "Retry", "Ignore", "Options >>", "Yes to All",
                                      "No to All", "Restore Defaults", "Save All", "Don't Save"};
  QStringList faults;
  for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
    if (b->isVisibleTo(&window) && english.contains(Caption(*b)))
      faults << QStringLiteral("%1 reads \"%2\"").arg(WidgetPath(*b, &window), b->text());
  return faults;
}

QStringList HiddenTabs(QWidget& window)
{
  QStringList faults;
  for (QTabWidget* pages : window.findChildren<QTabWidget*>()) {
    if (!pages->isVisibleTo(&window)) continue;
    const QString name = pages->objectName().isEmpty() ? QStringLiteral("notebook") : pages->objectName();
    QTabBar* bar = pages->tabBar();
    if (bar->isVisibleTo(&window)) {
      for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        if (arrow->isVisibleTo(&window)) {
          faults << name + ": tabs behind scroll arrows, the bar " + QString::number(bar->width()) + " wide";
          break;
        }
      for (int i = 0; i < pages->count(); ++i)
        if (!bar->rect().contains(bar->tabRect(i))) faults << name + ": the tab \"" + pages->tabText(i) + "\" is cut off";
      continue;
    }
    // The tabs in rows above the pages.
    auto* rows = dynamic_cast<TTabRows*>(window.findChild<QWidget*>(pages->objectName() + QStringLiteral("Tabs")));
    if (!rows || !rows->isVisibleTo(&window)) {
      faults << name + ": no tabs to click";
      continue;
    }
    for (int i = 0; i < pages->count(); ++i) {
      const QRect tab = rows->TabRect(i);
      const QString text = pages->tabText(i).remove('&');
      if (!rows->rect().contains(tab) || rows->fontMetrics().horizontalAdvance(text) > tab.width())
        faults << name + ": the tab \"" + text + "\" is cut off";
    }
  }
  return faults;
}
