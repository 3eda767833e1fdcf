/*
 * Lets the user edit the list of ayanamsa definitions and pick the default one. Execute reads the
 * list into Entries_, whose indexes match the rows of the list box, so both must be changed
 * together. Adding and changing go through Buffer_ in an edit mode: the first click on a button
 * fills the buffer and opens the fields, the second checks them and stores the result in Entries_.
 * The OK button writes Entries_ back to the settings, while btVorgabeClick writes at once.
 */
#include "shell/ayanamsa_dialog.h"

#include "core/dialogs.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/small_controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSectionDialogs = 416;
constexpr int kHelpContext = 1328;
constexpr int kRowHeight = 18;
const char* const kSection = "Ayanamsa";

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

}  // namespace

// Draws a list line at the dialog's tab stops.
class TAyanamsaRowDelegate : public QStyledItemDelegate {
public:
  TAyanamsaRowDelegate(TdlgAyanamsa& dialog) : QStyledItemDelegate(&dialog), Dialog_(dialog) {}

  // Splits the line at its tabs and starts each cell at the stop of the one before. With stops 80
  // and 120 the cells begin at 2, 82 and 122 from the row's left edge. A cell without a stop is
  // followed directly by the next, after its own text width.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const bool selected = o.state & QStyle::State_Selected;
    const QPalette& pal = o.palette;
    painter->save();
    painter->fillRect(o.rect, selected ? pal.highlight() : pal.base());
    painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
    const QStringList cells = index.data(Qt::DisplayRole).toString().split('\t');
    int x = o.rect.left() + 2;
    for (int i = 0; i < cells.size(); ++i) {
      const int stop = i < static_cast<int>(Dialog_.Tabs_.size()) ? Dialog_.Tabs_[i] : -1;
      painter->drawText(QRect(x, o.rect.top(), o.rect.right() - x, o.rect.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, cells[i]);
      x = stop >= 0 ? o.rect.left() + 2 + stop : x + o.fontMetrics.horizontalAdvance(cells[i]);
    }
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Grows with larger fonts, so the text is not cut off at the fixed row height.
    s.setHeight(std::max(kRowHeight, option.fontMetrics.height() + 2));
    return s;
  }

private:
  TdlgAyanamsa& Dialog_;
};

TdlgAyanamsa::TdlgAyanamsa(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgAyanamsa");
  setWindowTitle("Einstelldialog Ayanamsa");

  auto* srcLabel = new QLabel("Ayanamsa-Liste:", this);
  srcLabel->setObjectName("SrcLabel");
  lbAyanamsa = new TExtListBox(this);
  lbAyanamsa->setObjectName("lbAyanamsa");
  lbAyanamsa->setItemDelegate(new TAyanamsaRowDelegate(*this));
  lbAyanamsa->setMinimumSize(330, 170);
  // Shows the definition of whichever row becomes current.
  lbAyanamsa->OnChange = [this](QObject*) { lbAyanamsaChange(); };

  auto* stDefinition = new QLabel("Definition (", this);
  stDefinition->setObjectName("stDefinition");
  ckStandard = new QCheckBox("Standard):", this);
  ckStandard->setObjectName("ckStandard");
  connect(ckStandard, &QCheckBox::clicked, this, [this] { ckStandardClick(); });

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(panel);
  const auto edit = [&](const char* name, const char* caption, int row) {
    auto* e = new QLineEdit(panel);
    e->setObjectName(name);
    auto* label = new QLabel(QString::fromUtf8(caption), panel);
    // The buddy lets the letter marked with "&" in the label move the focus to the field.
    label->setBuddy(e);
    grid->addWidget(label, row, 0);
    grid->addWidget(e, row, 1);
    // Sends the field's focus changes through eventFilter, which runs the check belonging to that
    // field.
    e->installEventFilter(this);
    return e;
  };
  edName = edit("edName", "&Name:", 0);
  edJahr = edit("edJahr", "&Jahr:", 1);
  edGrad = edit("edGrad", "&Ayanamsa:", 2);
  edGradProJahr = edit("edGradProJahr", "&Fortschritt (Grad/Jahr):", 3);

  const auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Leaves the OK button as the only one that Enter presses by default.
    b->setAutoDefault(false);
    return b;
  };
  btNeu = button("btNeu", "Neu");
  btChange = button("btChange", QString::fromUtf8("Ändern >"));
  btDel = button("btDel", QString::fromUtf8("Löschen"));
  btVorgabe = button("btVorgabe", "&Vorgabe");
  btOk = button("btOk", "OK");
  btOk->setDefault(true);
  btCancel = button("btCancel", "Abbrechen");
  connect(btNeu, &QPushButton::clicked, this, [this] { btNeuClick(); });
  connect(btChange, &QPushButton::clicked, this, [this] { btChangeClick(); });
  connect(btDel, &QPushButton::clicked, this, [this] { btDelClick(); });
  connect(btVorgabe, &QPushButton::clicked, this, [this] { btVorgabeClick(); });
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* left = new QVBoxLayout;
  left->addWidget(srcLabel);
  left->addWidget(lbAyanamsa, 1);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(0);
  heading->addWidget(stDefinition);
  heading->addWidget(ckStandard);
  heading->addStretch();
  left->addLayout(heading);
  left->addWidget(panel);
  auto* right = new QVBoxLayout;
  for (QPushButton* b : {btNeu, btChange, btDel}) right->addWidget(b);
  right->addSpacing(12);
  right->addWidget(btVorgabe);
  right->addStretch();
  right->addWidget(btOk);
  right->addWidget(btCancel);
  auto* outer = new QHBoxLayout(this);
  outer->addLayout(left, 1);
  outer->addLayout(right);

  SetHelpContextAll(this, kHelpContext);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgAyanamsa", 0);
}

namespace {
// Set by Execute and cleared by the destructor, so it stays valid for as long as that dialog
// exists, even after it has closed.
TdlgAyanamsa* gShownAyanamsa = nullptr;
}  // namespace

TdlgAyanamsa* ShownAyanamsaDialog() { return gShownAyanamsa; }

TdlgAyanamsa::~TdlgAyanamsa()
{
  if (gShownAyanamsa == this) gShownAyanamsa = nullptr;
  ReleaseExtBasis(this);
}

// Reads the list anew at each call, so edits that were cancelled earlier do not come back.
int TdlgAyanamsa::Execute()
{
  gShownAyanamsa = this;
  LoadList();
  SetMode(false);
  return RunModalDialog("TdlgAyanamsa", this, [this] { return exec(); });
}

// Returns the first entry marked as default, or -1 if none is.
int TdlgAyanamsa::DefaultIndex() const
{
  for (size_t i = 0; i < Entries_.size(); ++i)
    if (Entries_[i]->DefaultFlag == 1) return static_cast<int>(i);
  return -1;
}

// Replaces Entries_ with the stored list and selects its default entry. Without parameters the
// list stays empty and nothing is selected.
void TdlgAyanamsa::LoadList()
{
  Entries_.clear();
  if (CParameter* p = Parameter()) p->ExchangeAyanamsas(kIniRead, kSection, &Entries_);
  RefillList(DefaultIndex());
}

// Works out where each column ends, from the widest cell in it. Needed after every change to a
// list line, because the delegate draws with these stops.
void TdlgAyanamsa::MeasureTabs()
{
  const QFontMetrics fm(lbAyanamsa->font());
  Tabs_.clear();
  std::vector<int> widths;
  for (const auto& a : Entries_) {
    const QStringList cells = Q(a->GetListLine()).split('\t');
    for (int i = 0; i < cells.size(); ++i) {
      if (static_cast<int>(widths.size()) <= i) widths.push_back(0);
      // The extra letter is measured only to leave a gap between columns.
      widths[i] = std::max(widths[i], fm.horizontalAdvance(cells[i] + "I"));
    }
  }
  int stop = 0;
  // Stops are running sums: widths 80, 40 and 60 give 80, 120 and 180.
  for (int w : widths) Tabs_.push_back(stop += w);
}

void TdlgAyanamsa::RefillList(int select)
{
  // Clearing and adding rows can change the current row; the flag keeps lbAyanamsaChange from
  // reacting to a half-built list.
  Loading_ = true;
  lbAyanamsa->clear();
  for (const auto& a : Entries_) lbAyanamsa->addItem(Q(a->GetListLine()));
  MeasureTabs();
  Loading_ = false;
  if (select >= 0 && select < EntryCount()) lbAyanamsa->SelectItem(select);
  else lbAyanamsa->setCurrentRow(-1);
  // New tab stops change the drawing of rows whose text stayed the same, so everything is
  // repainted.
  lbAyanamsa->viewport()->update();
}

void TdlgAyanamsa::lbAyanamsaChange()
{
  if (Loading_) return;
  const int i = lbAyanamsa->currentRow();
  // Without a selected row the fields keep what they show.
  if (i < 0 || i >= EntryCount()) return;
  const TAyanamsa& a = *Entries_[i];
  edName->setText(Q(a.GetName()));
  edJahr->setText(Q(a.GetEpochText()));
  edGrad->setText(Q(a.GetValueText()));
  edGradProJahr->setText(Q(a.GetRateText()));
  const QSignalBlocker block(ckStandard);
  ckStandard->setChecked(a.DefaultFlag == 1);
}

// Fills the fields from the buffer instead of the selected entry, at the start of an edit.
void TdlgAyanamsa::ShowBuffer()
{
  edName->setText(Q(Buffer_.GetName()));
  edJahr->setText(Q(Buffer_.GetEpochText()));
  edGrad->setText(Q(Buffer_.GetValueText()));
  edGradProJahr->setText(Q(Buffer_.GetRateText()));
  const QSignalBlocker block(ckStandard);
  ckStandard->setChecked(Buffer_.DefaultFlag == 1);
}

// Switches between browsing and editing. While editing, the list is locked, so the row that
// btChangeClick replaces at the end is the one the edit began with. OK, cancel and default are
// locked too, so an edit has to be stored or aborted first.
void TdlgAyanamsa::SetMode(bool edit, bool fromNew)
{
  EditMode_ = edit;
  lbAyanamsa->setEnabled(!edit);
  QPalette pal = lbAyanamsa->palette();
  pal.setColor(QPalette::Base, edit ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
  lbAyanamsa->setPalette(pal);
  btOk->setEnabled(!edit);
  btCancel->setEnabled(!edit);
  btVorgabe->setEnabled(!edit);
  btNeu->setText(edit ? "<< Neu" : "Neu");
  btChange->setText(QString::fromUtf8(edit ? "< Ändern" : "Ändern >"));
  // An edit begun as new has no entry to replace. The other way round is allowed: a changed copy
  // can be added as a new entry with btNeu.
  btChange->setEnabled(!(edit && fromNew));
  btDel->setText(QString::fromUtf8(edit ? "Abbruch" : "Löschen"));
  for (QLineEdit* e : {edName, edJahr, edGrad, edGradProJahr}) {
    e->setReadOnly(!edit);
    QPalette ep = e->palette();
    ep.setColor(QPalette::Base, edit ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    e->setPalette(ep);
  }
}

// Gives the default mark to one entry and takes it from all others. Only rows whose mark changes
// are rewritten, since their list line is built from the entry.
void TdlgAyanamsa::MakeDefault(int index)
{
  for (int i = 0; i < EntryCount(); ++i) {
    const uint8_t flag = i == index ? 1 : 0;
    if (Entries_[i]->DefaultFlag != flag) {
      Entries_[i]->DefaultFlag = flag;
      lbAyanamsa->item(i)->setText(Q(Entries_[i]->GetListLine()));
    }
  }
  MeasureTabs();
  lbAyanamsa->viewport()->update();
}

// Keeps the rule that a list with entries has a default: if none is marked, the first one is.
void TdlgAyanamsa::EnsureDefault()
{
  if (DefaultIndex() < 0 && !Entries_.empty()) MakeDefault(0);
}

void TdlgAyanamsa::ckStandardClick()
{
  if (EditMode_) {
    // During an edit only the buffer notes the choice; the other entries lose their mark when the
    // edit is stored.
    Buffer_.DefaultFlag = ckStandard->isChecked() ? 1 : 0;
    return;
  }
  const int i = lbAyanamsa->currentRow();
  if (i < 0 || i >= EntryCount()) return;
  // Unticking hands the default to entry 0: done on row 3, row 0 becomes both default and
  // selected.
  const int target = ckStandard->isChecked() ? i : 0;
  MakeDefault(target);
  lbAyanamsa->SelectItem(target);
  // Sets the box to the real state again. Unticking entry 0 changes nothing, so its tick has to
  // return.
  lbAyanamsaChange();
}

// Reads the fields into Buffer_ and makes its name unique. The parameter is the index of the entry
// to be replaced, which must not clash with itself, or -1 when an entry is added.
bool TdlgAyanamsa::TakeEdits(int except)
{
  // Joined in the order name=value,epoch,rate,default, the same form btNeuClick uses for its
  // starting definition.
  const std::string definition = S(edName->text()) + "=" + S(edGrad->text()) + "," + S(edJahr->text()) + "," +
                                 S(edGradProJahr->text()) + "," + (ckStandard->isChecked() ? "1" : "0");
  Buffer_.ParseDefinition(definition);
  const auto clashes = [this, except](const TAyanamsa& a) {
    for (int i = 0; i < EntryCount(); ++i)
      if (i != except && Entries_[i]->SameAs(&a)) return true;
    return false;
  };
  if (clashes(Buffer_)) {
    const std::string base = Buffer_.GetName();
    TAyanamsa probe;
    // Counts up until the name is free: if "Lahiri" and "Lahiri1" exist, a further "Lahiri"
    // becomes "Lahiri2".
    for (int n = 1;; ++n) {
      probe.SetName(base + std::to_string(n));
      if (!clashes(probe)) break;
    }
    Buffer_.SetName(probe.GetName());
  }
  return true;
}

// The first click prepares a new definition and opens the fields; the second adds it to the list.
void TdlgAyanamsa::btNeuClick()
{
  if (!EditMode_) {
    Buffer_.SetDefaults();
    std::string name;
    // Looks for the lowest free number: with "Ayanamsa1" and "Ayanamsa2" taken, the suggestion is
    // "Ayanamsa3".
    for (int n = 1;; ++n) {
      name = "Ayanamsa" + std::to_string(n);
      bool taken = false;
      for (const auto& a : Entries_) taken = taken || a->HasName(name);
      if (!taken) break;
    }
    Buffer_.ParseDefinition(name + "=22°22',1900,50.25\",0");
    ShowBuffer();
    SetMode(true, true);
    return;
  }
  // The checks must run before TakeEdits: they need the edit mode and the old buffer values to
  // replace invalid text.
  btNeu->setFocus();
  edNameExit();
  edJahrExit();
  edGradExit();
  edGradProJahrExit();
  TakeEdits(-1);
  Entries_.push_back(std::make_unique<TAyanamsa>(Buffer_));
  lbAyanamsa->addItem(Q(Entries_.back()->GetListLine()));
  const int added = EntryCount() - 1;
  // Takes the mark from the previous default, so that only one entry bears it.
  if (Entries_.back()->DefaultFlag == 1) MakeDefault(added);
  EnsureDefault();
  MeasureTabs();
  Buffer_ = TAyanamsa();
  SetMode(false);
  lbAyanamsa->SelectItem(added);
  // Shows the stored entry, whose name may have been numbered.
  lbAyanamsaChange();
}

// The first click copies the selected entry into the buffer, the second writes the buffer back
// over that entry. Until then the entry itself is untouched.
void TdlgAyanamsa::btChangeClick()
{
  const int i = lbAyanamsa->currentRow();
  if (!EditMode_) {
    if (i < 0 || i >= EntryCount()) return;
    Buffer_.Assign(*Entries_[i]);
    ShowBuffer();
    SetMode(true, false);
    return;
  }
  if (i < 0 || i >= EntryCount()) return;
  btChange->setFocus();
  edNameExit();
  edJahrExit();
  edGradExit();
  edGradProJahrExit();
  TakeEdits(i);
  Entries_[i]->Assign(Buffer_);
  lbAyanamsa->item(i)->setText(Q(Entries_[i]->GetListLine()));
  if (Entries_[i]->DefaultFlag == 1) MakeDefault(i);
  // If the edit unticked the only default, entry 0 takes over.
  EnsureDefault();
  MeasureTabs();
  SetMode(false);
  lbAyanamsa->SelectItem(i);
  lbAyanamsaChange();
}

void TdlgAyanamsa::btDelClick()
{
  if (EditMode_) {
    // Aborting needs no undo, because the edit has touched only the buffer and the fields.
    SetMode(false);
    return;
  }
  const int i = lbAyanamsa->currentRow();
  // The last remaining entry cannot be deleted.
  if (i < 0 || i >= EntryCount() || EntryCount() < 2) return;
  Entries_.erase(Entries_.begin() + i);
  EnsureDefault();
  // Selects the entry that moved up into the gap, or the new last one: deleting row 4 of five
  // selects row 3.
  RefillList(std::min(i, EntryCount() - 1));
  lbAyanamsaChange();
}

void TdlgAyanamsa::btVorgabeClick()
{
  CParameter* p = Parameter();
  if (!p) return;
  std::vector<std::unique_ptr<TAyanamsa>> none;
  // Stores an empty list, and LoadList then shows whatever reading it back gives. The file is
  // updated right away, so cancelling the dialog afterwards does not bring the former list back.
  p->ExchangeAyanamsas(kIniWrite, kSection, &none);
  LoadList();
  p->IniFile->UpdateFile();
  lbAyanamsaChange();
}

void TdlgAyanamsa::btOkClick()
{
  if (CParameter* p = Parameter()) {
    // Writes the edited list and the file, then reads the section once more. No list is passed for
    // that, so Entries_ stays as it is.
    p->ExchangeAyanamsas(kIniWrite, kSection, &Entries_);
    p->IniFile->UpdateFile();
    p->ExchangeAyanamsas(kIniRead, kSection, nullptr);
  }
  accept();
}

// Field checks when a field is left: an invalid text takes back the buffer's value.
void TdlgAyanamsa::edNameExit()
{
  // A name that an entry bears already is kept here: adding or replacing
  // numbers it ("Lahiri1"), so the user's choice is not silently lost.
  if (EditMode_ && !TAyanamsa::IsValidName(S(edName->text()))) edName->setText(Q(Buffer_.GetName()));
}

void TdlgAyanamsa::edJahrExit()
{
  // Outside an edit the fields show the selected entry, so a value from the buffer would be the
  // wrong one to put back.
  if (!EditMode_) return;
  int32_t error = 0;
  // Both range checks are switched off, so the two zeros are no limits and any readable number
  // passes.
  StrToFloatChecked(S(edJahr->text()), kCheckNoLowerBound | kCheckNoUpperBound, error, 0, 0);
  if (error != 0) edJahr->setText(Q(Buffer_.GetEpochText()));
}

void TdlgAyanamsa::edGradExit()
{
  if (!EditMode_) return;
  int32_t error = 0;
  double value = 0;
  // Only the error counts; the number is dropped, because TakeEdits parses the text again.
  ParseNumberText(S(edGrad->text()), value, error);
  if (error != 0) edGrad->setText(Q(Buffer_.GetValueText()));
}

void TdlgAyanamsa::edGradProJahrExit()
{
  if (!EditMode_) return;
  int32_t error = 0;
  double value = 0;
  ParseNumberText(S(edGradProJahr->text()), value, error);
  if (error != 0) edGradProJahr->setText(Q(Buffer_.GetRateText()));
}

bool TdlgAyanamsa::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut) {
    if (watched == edName) edNameExit();
    else if (watched == edJahr) edJahrExit();
    else if (watched == edGrad) edGradExit();
    else if (watched == edGradProJahr) edGradProJahrExit();
  }
  // The event is passed on, so the field still handles its own loss of focus.
  return QDialog::eventFilter(watched, event);
}

int ExecuteAyanamsaDialog(QWidget* parent)
{
  // Lives only for this call; its destructor clears the pointer behind ShownAyanamsaDialog.
  TdlgAyanamsa dialog(parent);
  return dialog.Execute();
}
