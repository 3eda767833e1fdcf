/*
 * Stacks two arrow buttons and passes their clicks on as its own signals, repeated while a button
 * is held.
 */
#include "core/ui/spin_button.h"

#include <QToolButton>

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent)
{
  setFocusPolicy(Qt::NoFocus);
  auto make = [this](Qt::ArrowType arrow) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    return b;
  };
  Up_ = make(Qt::UpArrow);
  Down_ = make(Qt::DownArrow);
  connect(Up_, &QToolButton::clicked, this, &TSpinButton::UpClick);
  connect(Down_, &QToolButton::clicked, this, &TSpinButton::DownClick);
  resize(19, 22);
}

void TSpinButton::resizeEvent(QResizeEvent*)
{
  // The lower button takes the odd pixel: a height of 23 gives 11 and 12.
  const int half = height() / 2;
  Up_->setGeometry(0, 0, width(), half);
  Down_->setGeometry(0, half, width(), height() - half);
}
