/*
 * Edits a line's style, colour and width in three rows, with both lists drawn as samples instead
 * of text. TLinePropForm owns the editors and the three values; TLinePropGroupBox wraps it, passes
 * values through and hides or disables rows. A user's change runs from the editor's signal into
 * the value and through Changed to the box's OnChange. Values set from code take the setters,
 * which update editor and value without calling OnChange. The style samples depend on colour and
 * width too, so a change of either repaints the style list.
 */
#include "core/ui/line_prop_box.h"

#include "core/color_value.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

constexpr const char* kStyleNames[] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot"};
constexpr int32_t kColours[] = {0,        128,      32768,    32896,    8388608,  8388736,
                                8421376,  12632256, 8421504,  255,      65280,    65535,
                                16711680, 16711935, 16776960, 16777215, 32895};
// In the order of kStyleNames: the list index is at once the stored style and the index here, so
// both arrays must change together.
constexpr Qt::PenStyle kPenStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                       Qt::DashDotDotLine};

// Draws the items of the drop-down list through the box's DrawItem.
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
  // The box is also the delegate's Qt parent, since setItemDelegate takes no ownership; the
  // delegate thus goes with the box that Box_ points to.
  explicit TOwnerDrawDelegate(TOwnerDrawComboBox* box) : QStyledItemDelegate(box), Box_(box) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    o.text.clear();
    // The selection background only; the item's text is no picture.
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : Box_->style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, view);
    if (Box_->DrawItem) {
      // DrawItem sets pen and brush as it likes; without the restore they would carry over into
      // the next item the view paints.
      p->save();
      Box_->DrawItem(*p, option.rect, index.row());
      p->restore();
    }
  }

private:
  TOwnerDrawComboBox* Box_;
};

}  // namespace

TOwnerDrawComboBox::TOwnerDrawComboBox(QWidget* parent) : QComboBox(parent)
{
  setItemDelegate(new TOwnerDrawDelegate(this));
}

// Draws the closed box with frame and arrow but no text, then the current item through the same
// DrawItem as the drop-down list, so both look alike. With no current item the field stays empty.
void TOwnerDrawComboBox::paintEvent(QPaintEvent*)
{
  QStylePainter p(this);
  QStyleOptionComboBox o;
  initStyleOption(&o);
  o.currentText.clear();
  o.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, o);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, this);
  if (DrawItem && currentIndex() >= 0) DrawItem(p, field, currentIndex());
}

// ---------------------------------------------------------------------------

TLinePropForm::TLinePropForm(QWidget* parent) : TCompoundForm(parent)
{
  resize(280, 115);
  stLinestyle = new QLabel(QString::fromUtf8("&Stil:"), this);
  stLinestyle->setObjectName("stLinestyle");
  cbLinestyle = new TOwnerDrawComboBox(this);
  cbLinestyle->setObjectName("cbLinestyle");
  stColor = new QLabel(QString::fromUtf8("&Farbe:"), this);
  stColor->setObjectName("stColor");
  cbColor = new TOwnerDrawComboBox(this);
  cbColor->setObjectName("cbColor");
  stWidth = new QLabel(QString::fromUtf8("S&trichstärke:"), this);
  stWidth->setObjectName("stWidth");
  edWidth = new QSpinBox(this);
  edWidth->setObjectName("edWidth");
  int k = 0;
  for (auto [label, editor] : {std::pair<QLabel*, QWidget*>{stLinestyle, cbLinestyle},
                               {stColor, cbColor}, {stWidth, edWidth}}) {
    // Rows are 30 pixels apart: the third label lands at y = 84 and its editor at 82, ending at
    // 107 within the form's 115.
    label->move(8, 24 + k * 30);
    editor->setGeometry(100, 22 + k * 30, 170, 25);
    // The buddy makes the letter after "&" in the caption move the focus to the editor.
    label->setBuddy(editor);
    ++k;
  }

  for (const char* name : kStyleNames) cbLinestyle->addItem(QString::fromLatin1(name));
  cbLinestyle->setMaxVisibleItems(4);
  // The colour is read back from the item's data; the number as text is not drawn.
  for (int32_t c : kColours) cbColor->addItem(QString::number(c), c);
  cbColor->setMaxVisibleItems(5);
  edWidth->setRange(1, 10);
  // Set before valueChanged is connected below, so building the form reports no change.
  edWidth->setValue(1);
  // The palette command of the colour list does nothing yet.
  cbColor->setContextMenuPolicy(Qt::ActionsContextMenu);
  cbColor->addAction(new QAction(QStringLiteral("Farbpalette"), cbColor));

  cbLinestyle->DrawItem = [this](QPainter& p, const QRect& r, int i) { DrawStyle(p, r, i); };
  cbColor->DrawItem = [this](QPainter& p, const QRect& r, int i) { DrawColour(p, r, i); };

  // The activated signal comes only from the user, not from setCurrentIndex, so the setters need
  // no blocking here. It also comes when the same entry is picked again, so OnChange may run with
  // an unchanged value.
  connect(cbLinestyle, &QComboBox::activated, this, [this](int i) {
    LineStyle = static_cast<uint8_t>(std::max(0, i));
    Changed();
  });
  connect(cbColor, &QComboBox::activated, this, [this](int i) {
    LineColor = cbColor->itemData(i).toInt();
    cbLinestyle->update();
    Changed();
  });
  // Unlike activated, valueChanged also answers setValue from code, which is why SetLineWidth
  // blocks it. The range of 1 to 10 fits the cast.
  connect(edWidth, &QSpinBox::valueChanged, this, [this](int v) {
    LineWidth = static_cast<uint8_t>(v);
    cbLinestyle->update();
    Changed();
  });
}

void TLinePropForm::Changed()
{
  // Box is null for a form that stands alone, and OnChange may be unset; in both cases the new
  // value is kept without a report.
  if (Box && Box->OnChange) Box->OnChange(Box);
}

void TLinePropForm::DrawStyle(QPainter& p, const QRect& r, int index) const
{
  QPen pen(ColorValueToQColor(LineColor));
  // Taken from the spin box rather than LineWidth, so the sample is drawn between 1 and 10 wide
  // whatever was set.
  pen.setWidth(edWidth->value());
  pen.setStyle(index >= 0 && index < 5 ? kPenStyles[index] : Qt::SolidLine);
  p.setPen(pen);
  const int y = r.top() + r.height() / 2;
  p.drawLine(r.left() + 6, y, r.right() - 6, y);
}

void TLinePropForm::DrawColour(QPainter& p, const QRect& r, int index) const
{
  p.setPen(Qt::black);
  p.setBrush(ColorValueToQColor(cbColor->itemData(index).toInt()));
  p.drawRect(r.adjusted(6, 3, -6, -3));
}

void TLinePropForm::SelectFirstWhereNone()
{
  for (QComboBox* c : {static_cast<QComboBox*>(cbLinestyle), static_cast<QComboBox*>(cbColor)})
    if (c->currentIndex() < 0 && c->count() > 0) c->setCurrentIndex(0);
}

void TLinePropForm::SetLineStyle(uint8_t style)
{
  SelectFirstWhereNone();
  // A style beyond the list becomes 0, and that is also what gets stored: after SetLineStyle(7)
  // the value is 0, not 7.
  const int index = style < cbLinestyle->count() ? style : 0;
  cbLinestyle->setCurrentIndex(index);
  LineStyle = static_cast<uint8_t>(index);
}

void TLinePropForm::SetLineColor(int32_t colour)
{
  SelectFirstWhereNone();
  int index = cbColor->findData(colour);
  // A colour not in the list is appended rather than replaced by a near one: the first such colour
  // gets index 17 behind the 17 fixed entries. Setting it again finds that entry, so no duplicates
  // arise.
  if (index < 0) {
    cbColor->addItem(QString::number(colour), colour);
    index = cbColor->count() - 1;
  }
  cbColor->setCurrentIndex(index);
  LineColor = colour;
  cbLinestyle->update();
}

void TLinePropForm::SetLineWidth(uint8_t width)
{
  SelectFirstWhereNone();
  // Keeps the width as given, while the spin box limits what it shows: 20 stays 20 here and
  // appears as 10. The blocker matters, as the signal would otherwise overwrite LineWidth with the
  // limited value and call OnChange.
  LineWidth = width;
  const QSignalBlocker quiet(edWidth);
  edWidth->setValue(width);
  cbLinestyle->update();
}

// ---------------------------------------------------------------------------

TLinePropGroupBox::TLinePropGroupBox(QWidget* parent) : TCompoundRowsBox(parent)
{
  auto form = std::make_unique<TLinePropForm>();
  form->Box = this;
  // The form is handed over before the captions are set, because the caption setters reach their
  // labels through Lines().
  SetForm(std::move(form));
  SetLabelStyleCaption(QStringLiteral("&Stil:"));
  SetLabelWidthCaption(QString::fromUtf8("S&trichstärke:"));
  SetLabelColorCaption(QStringLiteral("&Farbe:"));
  ApplyRows();
}

// The cast is unchecked and rests on the constructor having set a TLinePropForm; a form of another
// type must not be put in its place.
TLinePropForm* TLinePropGroupBox::Lines() const { return static_cast<TLinePropForm*>(Form()); }

// Whatever is not a label counts as an editor, here the two lists and the spin box.
bool TLinePropGroupBox::IsEditor(const QWidget* w) const { return !qobject_cast<const QLabel*>(w); }

uint8_t TLinePropGroupBox::GetLineStyle() const { return Lines()->LineStyle; }
void TLinePropGroupBox::SetLineStyle(uint8_t style) { Lines()->SetLineStyle(style); }
int32_t TLinePropGroupBox::GetLineColor() const { return Lines()->LineColor; }
void TLinePropGroupBox::SetLineColor(int32_t colour) { Lines()->SetLineColor(colour); }
uint8_t TLinePropGroupBox::GetLineWidth() const { return Lines()->LineWidth; }
void TLinePropGroupBox::SetLineWidth(uint8_t width) { Lines()->SetLineWidth(width); }
// The width editor answers for all three, which SetEditEnabled switches together. Qt also reports
// it as disabled while a parent is disabled.
bool TLinePropGroupBox::GetEditEnabled() const { return Lines()->edWidth->isEnabled(); }

void TLinePropGroupBox::SetEditEnabled(bool enabled)
{
  Lines()->cbLinestyle->setEnabled(enabled);
  Lines()->cbColor->setEnabled(enabled);
  Lines()->edWidth->setEnabled(enabled);
}

void TLinePropGroupBox::ShowRow(QWidget* label, QWidget* editor, bool& flag, bool show)
{
  // The wish is kept in a flag of its own, since isVisible() would also be false for a shown row
  // as long as its window is hidden. The flag and both widgets are up to date before the rows are
  // applied.
  flag = show;
  label->setVisible(show);
  editor->setVisible(show);
  ApplyRows();
}

void TLinePropGroupBox::SetShowStyle(bool show)
{
  ShowRow(Lines()->stLinestyle, Lines()->cbLinestyle, ShowStyle_, show);
}
void TLinePropGroupBox::SetShowColor(bool show)
{
  ShowRow(Lines()->stColor, Lines()->cbColor, ShowColor_, show);
}
void TLinePropGroupBox::SetShowWidth(bool show)
{
  ShowRow(Lines()->stWidth, Lines()->edWidth, ShowWidth_, show);
}

void TLinePropGroupBox::SetLabelStyleCaption(const QString& s)
{
  Lines()->stLinestyle->setText(s);
  ApplyRows();
}
void TLinePropGroupBox::SetLabelColorCaption(const QString& s)
{
  Lines()->stColor->setText(s);
  ApplyRows();
}
void TLinePropGroupBox::SetLabelWidthCaption(const QString& s)
{
  Lines()->stWidth->setText(s);
  ApplyRows();
}
