#include "core/ui/tool_button_row.h"

#include <QToolButton>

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
