#include "core/ui/compound_box.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <vector>

namespace {

// The space the controls keep from the frame on the right and below, as the
// rows keep it on the left.
constexpr int kControlsMargin = 8;

}  // namespace

TCompoundForm::TCompoundForm(QWidget* parent) : QWidget(parent) {}

TCompoundGroupBox::TCompoundGroupBox(QWidget* parent) : QGroupBox(parent) {}

TCompoundGroupBox::~TCompoundGroupBox()
{
  if (Form_ && Form_->OnClose) Form_->OnClose(this);
  // The form goes first: its logic is connected to the adopted controls
  // through the form, so nothing of it runs while they are destroyed.
  Form_.reset();
}

void TCompoundGroupBox::SetForm(std::unique_ptr<TCompoundForm> form)
{
  Form_ = std::move(form);
  if (!Form_) return;
  resize(Form_->size());
  const QObjectList children = Form_->children();
  for (QObject* o : children) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    const bool hidden = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
    const QRect place = w->geometry();
    w->setParent(this);
    w->setGeometry(place);
    w->setVisible(!hidden);
    w->installEventFilter(this);
  }
  updateGeometry();
}

QRect TCompoundGroupBox::PlacesOfControls(const QWidget* except) const
{
  QRect r;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && w != except && !w->isHidden() && !w->isWindow()) r |= w->geometry();
  }
  return r;
}

int TCompoundGroupBox::TitleBottom() const
{
  if (title().isEmpty()) return 0;
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this).bottom() + 1;
}

QSize TCompoundGroupBox::minimumSizeHint() const
{
  const QSize title = QGroupBox::minimumSizeHint();
  const QRect controls = ControlsRect();
  if (controls.isEmpty()) return title;
  return {std::max(title.width(), controls.right() + 1 + kControlsMargin),
          std::max(title.height(), controls.bottom() + 1 + kControlsMargin)};
}

QSize TCompoundGroupBox::sizeHint() const { return minimumSizeHint(); }

bool TCompoundGroupBox::eventFilter(QObject* watched, QEvent* event)
{
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      updateGeometry();
      break;
    default:
      break;
  }
  return QGroupBox::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

TCompoundRowsBox::TCompoundRowsBox(QWidget* parent)
    : TCompoundGroupBox(parent), LabelFont_(font()), EditFont_(font())
{
}

void TCompoundRowsBox::SetInt(int& field, int v)
{
  if (field == v) return;
  field = v;
  ApplyRows();
}

void TCompoundRowsBox::SetLabelLeft(int v) { SetInt(LabelLeft_, v); }
void TCompoundRowsBox::SetLabelTop(int v) { SetInt(LabelTop_, v); }
void TCompoundRowsBox::SetLabelDistance(int v) { SetInt(LabelDistance_, v); }
void TCompoundRowsBox::SetEditLeft(int v) { SetInt(EditLeft_, v); }
void TCompoundRowsBox::SetEditTop(int v) { SetInt(EditTop_, v); }
void TCompoundRowsBox::SetEditWidth(int v) { SetInt(EditWidth_, v); }
void TCompoundRowsBox::SetEditHeight(int v) { SetInt(EditHeight_, v); }

void TCompoundRowsBox::SetLabelFont(const QFont& f)
{
  if (LabelFont_ == f) return;
  LabelFont_ = f;
  ApplyRows();
}

void TCompoundRowsBox::SetEditFont(const QFont& f)
{
  if (EditFont_ == f) return;
  EditFont_ = f;
  ApplyRows();
}

void TCompoundRowsBox::ApplyRows()
{
  std::vector<QWidget*> labels, editors;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    if (qobject_cast<QLabel*>(w)) {
      w->setFont(LabelFont_);
      w->adjustSize();
      labels.push_back(w);
    } else if (IsEditor(w)) {
      w->setFont(EditFont_);
      editors.push_back(w);
    }
  }
  // The places are the design at a small font. A larger font gets the room
  // it needs: the rows start below the title, the editors stand right of the
  // longest caption and grow to their least height, and the rows part when
  // the editors would touch.
  const int shift = std::max(0, TitleBottom() + kTitleGap - std::min(LabelTop_, EditTop_));
  int editLeft = EditLeft_, editHeight = EditHeight_;
  for (QWidget* w : labels) editLeft = std::max(editLeft, LabelLeft_ + w->width() + kCaptionGap);
  for (QWidget* w : editors) editHeight = std::max(editHeight, w->minimumSizeHint().height());
  const int grow = editHeight - EditHeight_;
  const int distance = std::max(LabelDistance_, editHeight + kRowGap);

  int label = 0, editor = 0;
  for (QWidget* w : labels) {
    w->move(LabelLeft_, LabelTop_ + shift + grow / 2 + label * distance);
    if (CountsHiddenRows() || !w->isHidden()) ++label;
  }
  for (QWidget* w : editors) {
    const int height = std::max(EditHeight_, w->minimumSizeHint().height());
    w->setGeometry(editLeft, EditTop_ + shift + editor * distance, EditWidth_, height);
    if (CountsHiddenRows() || !w->isHidden()) ++editor;
  }
  updateGeometry();
}

bool TCompoundRowsBox::event(QEvent* e)
{
  const bool done = TCompoundGroupBox::event(e);
  // The title and the style are known for sure once the box is polished.
  if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange) ApplyRows();
  return done;
}
