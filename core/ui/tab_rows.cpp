/*
 * Draws a notebook's tabs in several rows and switches its pages by mouse. The notebook holds the
 * current page, the texts and the enabled flags; TabRect derives a tab's place from it, and both
 * painting and hit testing go through TabRect. A click sets the notebook's current page, whose
 * signal repaints the rows in their new order.
 */
#include "core/ui/tab_rows.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

// pages must not be null and is read on every paint, so it has to outlive this widget's use. At
// least one tab per row keeps the divisions by PerRow_ valid.
TTabRows::TTabRows(QTabWidget* pages, int perRow, QWidget* parent)
    : QWidget(parent), Pages_(pages), PerRow_(std::max(1, perRow))
{
  setObjectName(pages->objectName() + QStringLiteral("Tabs"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  Pages_->tabBar()->hide();
  connect(Pages_, &QTabWidget::currentChanged, this, [this] { update(); });
}

// Rounds up: 7 pages at 3 per row give (7 + 2) / 3 = 3 rows, and no pages give 0.
int TTabRows::RowCount() const { return (Pages_->count() + PerRow_ - 1) / PerRow_; }

int TTabRows::RowHeight() const
{
  // As Qt's own tab bar measures a tab: the text with the style's room
  // around it.
  QStyleOptionTab option;
  option.initFrom(this);
  const int room = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
  const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("Xg")), fontMetrics().height() + room);
  return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, text, this).height();
}

int TTabRows::TabNeeds() const
{
  int widest = 0;
  for (int i = 0; i < Pages_->count(); ++i)
    widest = std::max(widest, fontMetrics().horizontalAdvance(Pages_->tabText(i)));
  QStyleOptionTab option;
  option.initFrom(this);
  const int room = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
  return style()
      ->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(widest + room, fontMetrics().height()), this)
      .width();
}

int TTabRows::TabWidth() const { return width() / PerRow_; }

QRect TTabRows::TabRect(int page) const
{
  if (page < 0 || page >= Pages_->count()) return {};
  // The row of the current page comes last, next to the page; the rows
  // before it keep their order.
  const int rows = RowCount();
  const int currentRow = std::max(0, Pages_->currentIndex()) / PerRow_;
  const int row = page / PerRow_;
  // With 3 rows and row 1 current, rows 0, 1, 2 go to places 1, 2, 0. Adding 2 * rows keeps the
  // left side of % from being negative.
  const int shown = (row - currentRow - 1 + 2 * rows) % rows;
  const int h = RowHeight();
  return QRect((page % PerRow_) * TabWidth(), shown * h, TabWidth(), h);
}

int TTabRows::TabAt(const QPoint& point) const
{
  for (int i = 0; i < Pages_->count(); ++i)
    if (TabRect(i).contains(point)) return i;
  return -1;
}

QSize TTabRows::sizeHint() const { return QSize(TabNeeds() * PerRow_, RowHeight() * RowCount()); }

// The hint is also the minimum, so a layout does not squeeze the tabs below their widest text.
QSize TTabRows::minimumSizeHint() const { return sizeHint(); }

void TTabRows::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const int current = Pages_->currentIndex();
  for (int i = 0; i < Pages_->count(); ++i) {
    QStyleOptionTab option;
    option.initFrom(this);
    option.rect = TabRect(i);
    option.text = Pages_->tabText(i);
    option.shape = QTabBar::RoundedNorth;
    // The last row may be short: of 7 pages at 3 per row, page 6 is alone and is drawn as the only
    // tab.
    const int inRow = std::min(PerRow_, Pages_->count() - i / PerRow_ * PerRow_);
    const int column = i % PerRow_;
    option.position = inRow == 1             ? QStyleOptionTab::OnlyOneTab
                      : column == 0           ? QStyleOptionTab::Beginning
                      : column == inRow - 1   ? QStyleOptionTab::End
                                              : QStyleOptionTab::Middle;
    // initFrom gives the widget's focus state to every tab; only the current one may keep it.
    if (i == current) option.state |= QStyle::State_Selected;
    else option.state &= ~QStyle::State_HasFocus;
    if (!Pages_->isTabEnabled(i)) option.state &= ~QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
  }
}

void TTabRows::mousePressEvent(QMouseEvent* event)
{
  const int page = TabAt(event->position().toPoint());
  if (page >= 0 && Pages_->isTabEnabled(page)) Pages_->setCurrentIndex(page);
}

bool TTabRows::event(QEvent* event)
{
  // The pages as they stand when shown, or another font or style: the
  // rows take their new size.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::Show)
    updateGeometry();
  return QWidget::event(event);
}
