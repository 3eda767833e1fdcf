/*
 * Keeps three rows of fields in step with a calculation kind, its key and its direction. The
 * allowed kinds and directions are bit sets whose set bits fill the lists in ascending order, so a
 * list row and a code are turned into each other by counting bits. A choice of kind, by the user
 * or by a caller, ends in KindChanged, which rebuilds the key and direction rows from
 * TBerechnungsProp. The group box around the form works out the positions in Place, which runs
 * again when a measure, caption, font or style changes.
 */
#include "calc/ui/direction_box.h"

#include "core/parse.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <bit>
#include <memory>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The kind or code of the (position + 1)-th set bit; -1 when there is none.
int NthBit(uint32_t set, int position)
{
  // With bits 1, 2 and 4 set, position 1 passes bit 1, which lowers position to 0, and returns 2.
  for (int n = 0; n < 32; ++n)
    if (set & (1u << n)) {
      if (position == 0) return n;
      --position;
    }
  return -1;
}

// The inverse of NthBit: the number of set bits below n is the list row of n. With bits 1, 2 and 4
// set, n = 4 gives the mask 15 and row 2. From n = 32 on the mask is all ones, which avoids a
// shift by the full width of the type.
int BitsBelow(uint32_t set, int n) { return std::popcount(set & ((n >= 32 ? 0u : (1u << n)) - 1u)); }

// countr_zero would answer 32 for an empty set, which callers could take for a code; -1 tells them
// to keep what they have.
int FirstBit(uint32_t set) { return set ? std::countr_zero(set) : -1; }

}  // namespace

TDirektionenForm::TDirektionenForm(QWidget* parent) : TCompoundForm(parent)
{
  resize(290, 110);
  stTyp1 = new QLabel("&Typ:", this);
  stKey1 = new QLabel("&Schlüssel:", this);
  stRichtung1 = new QLabel("&Richtung:", this);
  cbTyp1 = new QComboBox(this);
  cbRichtung1 = new QComboBox(this);
  edKey1 = new QLineEdit(this);
  cbKey1 = new QComboBox(this);
  cbTyp1->setMaxVisibleItems(3);
  cbRichtung1->setMaxVisibleItems(3);
  cbKey1->setMaxVisibleItems(2);
  cbTyp1->setObjectName("cbTyp1");
  cbRichtung1->setObjectName("cbRichtung1");
  cbKey1->setObjectName("cbKey1");
  edKey1->setObjectName("edKey1");
  stTyp1->setBuddy(cbTyp1);
  stRichtung1->setBuddy(cbRichtung1);
  stKey1->setBuddy(edKey1);
  edKey1->setEnabled(false);
  cbKey1->setEnabled(false);
  // activated is sent for choices of the user and not for setCurrentIndex, so the setters below
  // can move the lists without calling these handlers.
  connect(cbTyp1, &QComboBox::activated, this, &TDirektionenForm::TypChosen);
  connect(cbRichtung1, &QComboBox::activated, this, &TDirektionenForm::RichtungChosen);
  connect(cbKey1, &QComboBox::activated, this, &TDirektionenForm::KeyChosen);
  connect(edKey1, &QLineEdit::editingFinished, this, &TDirektionenForm::KeyEditLeft);
}

void TDirektionenForm::SetAllowedTypes(uint32_t set)
{
  // Typ stays as it is, even if the new set excludes it; SetTyp has to follow to bring the kind
  // and the rows into line.
  AllowedTypes = set;
  cbTyp1->clear();
  for (int n = 0; n < kCalculationKindCount; ++n)
    if (set & (1u << n)) cbTyp1->addItem(Q(BerechnungsName(static_cast<uint8_t>(n))));
  cbTyp1->setCurrentIndex(cbTyp1->count() > 0 ? 0 : -1);
}

void TDirektionenForm::SetAllowedRichtungen(uint32_t set)
{
  AllowedRichtungen = set;
  cbRichtung1->clear();
  for (int n = 0; n < 3; ++n)
    if (set & (1u << n)) cbRichtung1->addItem(Q(RichtungName(n)));
}

void TDirektionenForm::SetTyp(uint8_t kind)
{
  // The top bit is dropped, so 0x85 selects kind 5.
  kind &= 0x7F;
  // The mask keeps the shift below 32, but it also makes 33 test bit 1; the range check beside it
  // rejects such a kind. An empty set leaves the kind unchanged.
  if (!(AllowedTypes & (1u << (kind & 31))) || kind >= kCalculationKindCount) {
    const int first = FirstBit(AllowedTypes);
    if (first >= 0) kind = static_cast<uint8_t>(first);
  }
  Typ = kind;
  cbTyp1->setCurrentIndex(BitsBelow(AllowedTypes, kind));
  KindChanged(kind);
}

void TDirektionenForm::SetRichtung(uint8_t code)
{
  // The code is kept as given, top bit included; KindChanged masks it before using it as a shift
  // count.
  Richtung = code;
  const int index = code & 0x7F;
  cbRichtung1->setCurrentIndex(index < cbRichtung1->count() ? index : -1);
}

void TDirektionenForm::SetMultiKey(uint8_t key)
{
  MultiKey = key;
  // Key 3 alone opens the number edit. KindChanged disables the edit again and repeats this test
  // for Multi, so calling this before SetTyp is fine.
  edKey1->setEnabled(key == 3);
}

void TDirektionenForm::KindChanged(uint8_t kind)
{
  // Disabling the edit while it has the focus ends its editing and can call KeyEditLeft. The flag
  // makes that call return before it reads the previous kind's text under the new kind.
  updating_ = true;
  Typ = kind;
  const auto prop = std::make_unique<TBerechnungsProp>(kind);
  cbKey1->setEnabled(false);
  cbKey1->clear();
  edKey1->setEnabled(false);
  edKey1->clear();
  // Reads Typ, so it must come after the assignment above.
  ArrangeKeyRow();
  if (prop->HasGradKey) {
    // A fixed key is shown but locked, and GradKey takes its value, so the text and the stored key
    // agree.
    edKey1->setEnabled(!prop->HasFixedKey);
    if (prop->HasFixedKey) GradKey = prop->FixedKey;
    edKey1->setText(Q(prop->GetKeyText(MultiText, GradKey)));
    stKey1->setBuddy(edKey1);
  }
  if (prop->HasKeyList) {
    cbKey1->setEnabled(true);
    std::vector<std::string> keys;
    prop->FillKeyList(keys);
    for (const std::string& k : keys) cbKey1->addItem(Q(k));
    // Keys count from 1 and rows from 0, so key 1 selects row 0 and key 0 selects nothing. Multi
    // has its own order and goes through a mapping function instead.
    int index = -1;
    if (kind == bkSolarArc)
      index = SonnenbogenKey - 1;
    else if (kind == bkLunarArc)
      index = MondbogenKey - 1;
    else if (kind == bkTertiary)
      index = TertiaerKey - 1;
    else if (kind == bkMulti)
      index = MultiKeyToListPosition(MultiKey);
    else
      index = PrimaerKey - 1;
    cbKey1->setCurrentIndex(index >= 0 && index < cbKey1->count() ? index : -1);
    // When a kind has both an edit and a list, the list comes last and so gets the caption's
    // shortcut.
    stKey1->setBuddy(cbKey1);
  }
  // Overrides the state the number key step may have set: for Multi the chosen key decides about
  // the edit.
  if (kind == bkMulti) edKey1->setEnabled(MultiKey == 3);
  if (prop->HasRichtung) {
    cbRichtung1->setEnabled(true);
    // With directions 1 and 2 allowed (set 6), a stored 0 falls back to 1, which is row 0.
    if (!(AllowedRichtungen & (1u << (Richtung & 31)))) {
      const int first = FirstBit(AllowedRichtungen);
      if (first >= 0) Richtung = static_cast<uint8_t>(first);
    }
    cbRichtung1->setCurrentIndex(BitsBelow(AllowedRichtungen, Richtung & 31));
  } else {
    cbRichtung1->setEnabled(false);
    // Only the display is cleared. Richtung keeps its value and is shown again with the next kind
    // that has a direction.
    cbRichtung1->setCurrentIndex(-1);
  }
  updating_ = false;
}

void TDirektionenForm::ArrangeKeyRow()
{
  // The key row spans the kind list; a numeric key hides the key list left
  // of the box, Multi shows both side by side.
  const int w = cbTyp1->width(), x = cbTyp1->x();
  // Both fields first return to the full width, because an earlier call may have halved them or
  // moved the list away. The measures come from the kind list, which therefore has to be placed
  // before.
  cbKey1->setGeometry(x, cbKey1->y(), w, cbKey1->height());
  edKey1->setGeometry(x, edKey1->y(), w, edKey1->height());
  if (Typ == bkMulti) {
    // A width of 170 gives halves of 83 with the edit starting at x + 87, a gap of 4.
    const int half = w / 2 - 2;
    cbKey1->resize(half, cbKey1->height());
    edKey1->setGeometry(x + w - half, edKey1->y(), half, edKey1->height());
  } else if (TBerechnungsProp(Typ).HasGradKey) {
    // The list is moved past the left border instead of being hidden; at width 170 it starts at
    // -175 and ends at -5.
    cbKey1->move(-w - 5, cbKey1->y());
  }
}

void TDirektionenForm::TypChosen(int position)
{
  const int kind = NthBit(AllowedTypes, position);
  if (kind >= 0) KindChanged(static_cast<uint8_t>(kind));
}

void TDirektionenForm::RichtungChosen(int position)
{
  const int code = NthBit(AllowedRichtungen, position);
  if (code >= 0) SetRichtung(static_cast<uint8_t>(code));
}

void TDirektionenForm::KeyChosen(int position)
{
  if (position < 0) return;
  // Reverses the row choice of KindChanged: row 0 stores key 1. Multi maps the row and goes
  // through SetMultiKey, so the edit opens or closes at once.
  const auto key = static_cast<uint8_t>(position + 1);
  if (Typ == bkSolarArc)
    SonnenbogenKey = key;
  else if (Typ == bkLunarArc)
    MondbogenKey = key;
  else if (Typ == bkTertiary)
    TertiaerKey = key;
  else if (Typ == bkMulti)
    SetMultiKey(static_cast<uint8_t>(MultiListPositionToKey(position)));
  else if (Typ == bkPrimaryKuehr || (Typ >= 16 && Typ <= 19))
    PrimaerKey = key;
}

void TDirektionenForm::KeyEditLeft()
{
  if (updating_) return;
  if (Typ == bkMulti) {
    // The callback runs before the text is read, so what it writes into the edit is what MultiText
    // receives.
    if (OnGradMultiExit) OnGradMultiExit(edKey1);
    MultiText = edKey1->text().toStdString();
    return;
  }
  const TBerechnungsProp prop(Typ);
  if (!prop.HasGradKey) return;
  double value = 0;
  int32_t error = 0;
  ParseNumberText(edKey1->text().toStdString(), value, error);
  // Unreadable text, zero and negative numbers leave the old key; the next line then puts that key
  // back into the edit.
  if (error == 0 && value > 0) GradKey = value;
  edKey1->setText(Q(prop.GetKeyText(MultiText, GradKey)));
}

// ---------------------------------------------------------------------------

TDirektionenGroupBox::TDirektionenGroupBox(QWidget* parent) : TCompoundGroupBox(parent)
{
  auto form = std::make_unique<TDirektionenForm>();
  // The plain pointer is taken before ownership moves to the base class.
  form_ = form.get();
  SetForm(std::move(form));
  Place();
}

bool TDirektionenGroupBox::SetInt(int& field, int v)
{
  if (field == v) return false;
  field = v;
  Place();
  return true;
}

void TDirektionenGroupBox::Place()
{
  TDirektionenForm& f = *form_;
  QLabel* labels[] = {f.stTyp1, f.stKey1, f.stRichtung1};
  QWidget* rows[][2] = {{f.cbTyp1, nullptr}, {f.edKey1, f.cbKey1}, {f.cbRichtung1, nullptr}};
  // The places are the design at a small font. A larger font gets the room
  // it needs: the rows start below the title, the editors stand right of the
  // longest caption and grow to their least height, and the rows part when
  // the editors would touch. An edit of a fixed height counts with it. The
  // rows widen where an editor, or either half of Multi's key row, would be
  // cut.
  const int shift = std::max(0, TitleBottom() + kTitleGap - std::min(labelTop_, editTop_));
  // Works on copies, so the fields keep the design measures and a later smaller font can shrink
  // the rows again.
  int editLeft = editLeft_, editWidth = editWidth_, editHeight = editHeight_;
  for (QLabel* l : labels) {
    l->adjustSize();
    editLeft = std::max(editLeft, labelLeft_ + l->width() + kCaptionGap);
  }
  for (const auto& row : rows)
    for (QWidget* w : row)
      if (w) {
        const QSize least = w->minimumSizeHint();
        editWidth = std::max(editWidth, least.width());
        editHeight = std::max({editHeight, least.height(), w->minimumHeight()});
      }
  // Reverses the halving in ArrangeKeyRow: a half of 100 needs a width of 204, and 204 / 2 - 2 is
  // 100 again.
  const int keyHalf = std::max(f.edKey1->minimumSizeHint().width(), f.cbKey1->minimumSizeHint().width());
  editWidth = std::max(editWidth, 2 * (keyHalf + 2));
  const int distance = std::max(labelDistance_, editHeight + kRowGap);
  // Captions move down by half of what the editors grew, so they stay level with them: from 25 to
  // 33 they move by 4.
  const int grow = editHeight - editHeight_;
  for (int n = 0; n < 3; ++n) {
    labels[n]->move(labelLeft_, labelTop_ + shift + grow / 2 + n * distance);
    for (QWidget* w : rows[n])
      if (w) w->setGeometry(editLeft, editTop_ + shift + n * distance, editWidth, editHeight);
  }
  // Has to follow the loop, which gave both key fields the same full rectangle.
  f.ArrangeKeyRow();
  const int right = editLeft + editWidth + 10, bottom = editTop_ + shift + 2 * distance + editHeight + 10;
  setMinimumSize(right, bottom);
  // The box only grows here; a size larger than needed is left alone.
  if (width() < right || height() < bottom) resize(std::max(width(), right), std::max(height(), bottom));
  updateGeometry();
}

void TDirektionenGroupBox::SetLabelLeft(int v) { SetInt(labelLeft_, v); }
void TDirektionenGroupBox::SetLabelTop(int v) { SetInt(labelTop_, v); }
void TDirektionenGroupBox::SetLabelDistance(int v) { SetInt(labelDistance_, v); }
void TDirektionenGroupBox::SetEditLeft(int v) { SetInt(editLeft_, v); }
void TDirektionenGroupBox::SetEditTop(int v) { SetInt(editTop_, v); }
void TDirektionenGroupBox::SetEditWidth(int v) { SetInt(editWidth_, v); }
void TDirektionenGroupBox::SetEditHeight(int v) { SetInt(editHeight_, v); }
// A caption or font of another size moves the editors.
void TDirektionenGroupBox::SetLabelTypCaption(const QString& s)
{
  form_->stTyp1->setText(s);
  Place();
}

void TDirektionenGroupBox::SetLabelKeyCaption(const QString& s)
{
  form_->stKey1->setText(s);
  Place();
}

void TDirektionenGroupBox::SetLabelRichtungCaption(const QString& s)
{
  form_->stRichtung1->setText(s);
  Place();
}

void TDirektionenGroupBox::SetLabelFont(const QFont& f)
{
  // From now on a font change of the whole box passes the captions by.
  ownLabelFont_ = true;
  for (QLabel* l : {form_->stTyp1, form_->stKey1, form_->stRichtung1}) l->setFont(f);
  Place();
}

void TDirektionenGroupBox::SetEditFont(const QFont& f)
{
  ownEditFont_ = true;
  for (QWidget* w : std::initializer_list<QWidget*>{form_->cbTyp1, form_->edKey1, form_->cbKey1, form_->cbRichtung1})
    w->setFont(f);
  Place();
}

void TDirektionenGroupBox::changeEvent(QEvent* e)
{
  TCompoundGroupBox::changeEvent(e);
  if (e->type() != QEvent::FontChange) return;
  if (!ownLabelFont_)
    for (QLabel* l : {form_->stTyp1, form_->stKey1, form_->stRichtung1}) l->setFont(font());
  if (!ownEditFont_)
    for (QWidget* w :
         std::initializer_list<QWidget*>{form_->cbTyp1, form_->edKey1, form_->cbKey1, form_->cbRichtung1})
      w->setFont(font());
  Place();
}

bool TDirektionenGroupBox::event(QEvent* e)
{
  // The base class goes first, so Place measures fields that have already been polished or
  // restyled.
  const bool done = TCompoundGroupBox::event(e);
  // The title, the style and the fields' final heights are known for sure
  // once the box is polished.
  if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange) Place();
  return done;
}
