/*
 * Places tool buttons by a running left edge, keeps a panel's wrap mark as a dynamic property, and
 * paints the help picture.
 */
#include "core/ui/tool_button_row.h"

#include <QPainter>
#include <QToolButton>
#include <QVariant>

#include <algorithm>

QToolButton* TToolButtonRow::Add(const char* objectName, const QString& text, const QString& hint)
{
  auto* b = new QToolButton(Panel_);
  b->setObjectName(QString::fromLatin1(objectName));
  b->setText(text);
  b->setToolTip(hint);
  const int width = std::max(25, b->sizeHint().width());
  b->setGeometry(Left_, 3, width, 25);
  Left_ += width;
  return b;
}

namespace {
constexpr char kWrapsProperty[] = "toolPanelWraps";
}

void SetToolPanelWraps(QWidget& panel) { panel.setProperty(kWrapsProperty, true); }

// An unmarked panel has no such property; the invalid QVariant reads as false.
bool ToolPanelWraps(const QWidget& panel) { return panel.property(kWrapsProperty).toBool(); }

// Leaves the painter's pen, brush and font changed; a caller that paints on should save them
// first.
void PaintHelpPicture(QPainter& p)
{
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 90, 170));
  p.drawEllipse(QPointF(10, 10), 8.5, 8.5);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(14);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, "?");
}
