#include "core/ui/compound_box.h"

#include <QLabel>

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
  }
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
  int label = 0, editor = 0;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    const bool counts = CountsHiddenRows() || !w->isHidden();
    if (qobject_cast<QLabel*>(w)) {
      w->setFont(LabelFont_);
      w->move(LabelLeft_, LabelTop_ + label * LabelDistance_);
      w->adjustSize();
      if (counts) ++label;
    } else if (IsEditor(w)) {
      w->setFont(EditFont_);
      w->setGeometry(EditLeft_, EditTop_ + editor * LabelDistance_, EditWidth_, EditHeight_);
      if (counts) ++editor;
    }
  }
}
