/*
 * Lets the user maintain a list of fixed stars with two limits, and edit one star in a dialog of
 * its own. The list dialog owns its stars in Rows_, where index and grid row always correspond;
 * cell edits go straight into these stars, while the star editor gets a copy and hands it back on
 * OK. The editor's fields work through validators on one shared working star, so its own star
 * changes only after every field was accepted. The catalogue file and the two limits are written
 * when the list is confirmed, the file first, so a failed write leaves the limits untouched.
 */
#include "calc/ui/fixed_star_dialogs.h"

#include "calc/ui/fixed_star_validators.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/validate_support.h"

#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/parse.h"
#include "core/text_services.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

void ShowRefusal(const std::string& message) { ConfirmBox(message, mtError, mbOK); }

// These index the grid columns and also the header labels, the widths and the texts in PutRow; a
// new column has to be added at the same place in all of them.
enum : int { kColNumber = 0, kColName, kColWiss, kColZuordnung, kColumnCount };

}  // namespace

// --- One star ----------------------------------------------------------------------

namespace {

// The refusal message names the field by its label.
const char* FieldLabel(const TdlgFixstern& d, const QWidget* control)
{
  // Right ascension and declination, like magnitude and equinox, share one caption on the form, so
  // the message needs separate names from this table.
  const std::pair<const QWidget*, const char*> labels[] = {
      {d.edName, "Name"},           {d.edWissName, "wiss. Name"},     {d.edZuordnung, "Zuordnung"},
      {d.edRectascion, "Rectascension"}, {d.edDeclination, "Deklination"}, {d.edGroesse, "Größe"},
      {d.edEquinox, "Equinox"}};
  for (const auto& [edit, label] : labels)
    if (edit == control) return label;
  // A null or unknown control gives an empty name, so a refusal without a validator still produces
  // a message.
  return "";
}

}  // namespace

TdlgFixstern::TdlgFixstern(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgFixstern");
  setWindowTitle("Fixstern");
  resize(430, 202);
  auto* grid = new QGridLayout;
  auto makeEdit = [this](const char* name, int maxLength) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
  };
  edName = makeEdit("edName", 30);
  edWissName = makeEdit("edWissName", 20);
  edZuordnung = makeEdit("edZuordnung", 15);
  edRectascion = makeEdit("edRectascion", 20);
  edDeclination = makeEdit("edDeclination", 9);
  edGroesse = makeEdit("edGroesse", 20);
  edEquinox = makeEdit("edEquinox", 0);

  // With two fields in a row the caption's shortcut leads to the first; a single field spans both
  // columns.
  auto addRow = [&](int row, const char* label, QLineEdit* a, QLineEdit* b) {
    auto* l = new QLabel(QString::fromUtf8(label), this);
    l->setBuddy(a);
    grid->addWidget(l, row, 0);
    if (b) {
      grid->addWidget(a, row, 1);
      grid->addWidget(b, row, 2);
    } else {
      grid->addWidget(a, row, 1, 1, 2);
    }
  };
  addRow(0, "&Name:", edName, nullptr);
  addRow(1, "&wiss. Name:", edWissName, nullptr);
  addRow(2, "&Zuordnung:", edZuordnung, nullptr);
  addRow(3, "&Rect/ Decl:", edRectascion, edDeclination);
  addRow(4, "&Größe/Equin.:", edGroesse, edEquinox);

  gbHint = new QGroupBox("Eingabehilfe", this);
  lbHint = new THintLabel(QString(), gbHint);
  lbHint->setWordWrap(true);
  lbHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* helpLayout = new QVBoxLayout(gbHint);
  helpLayout->addWidget(lbHint);

  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Abbrechen", this);
  // OK is not wired to accept, because btOkClick closes the dialog only when every field was
  // taken.
  connect(ok, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* top = new QHBoxLayout;
  top->addLayout(grid, 3);
  top->addWidget(gbHint, 2);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addLayout(buttons);

  Support_ = new CValidateSupport(this);
  Support_->OnHint = [this](CValidBasis& v) { ShowFieldHint(v.GetHint()); };
}

TdlgFixstern::~TdlgFixstern() = default;

void TdlgFixstern::ShowFieldHint(const std::string& hint)
{
  // Hint controls come in two kinds whose clicked signals belong to different classes, so each is
  // connected by its type. Both lead to the same handler, with the control itself telling which
  // hint was chosen.
  ShowHintInBox(hint, HintControls_, lbHint, [this](QWidget* item) {
    auto click = [this, item] { Support_->HintItemClicked(item); };
    if (auto* label = qobject_cast<THintLabel*>(item)) connect(label, &THintLabel::clicked, this, click);
    else if (auto* button = qobject_cast<QAbstractButton*>(item)) connect(button, &QAbstractButton::clicked, this, click);
  });
}

void TdlgFixstern::PrepareEdit()
{
  // The working star is shared and the validators are given just their edit, so it must hold this
  // dialog's star before anything is loaded. A second editor prepared meanwhile would replace its
  // content.
  FixsternWorkingStar() = Star_;
  // Clears the support object before the fields are registered, as PrepareEdit can run more than
  // once on the same dialog.
  Support_->Reset();
  for (QLineEdit* e : {edName, edWissName, edZuordnung, edRectascion, edDeclination, edGroesse, edEquinox})
    e->setReadOnly(false);
  // The name field has the name validator's hint alone; the dialog shows and
  // takes the name itself.
  Support_->Register(std::make_unique<CValidName>(edName));
  Support_->Register(std::make_unique<CValidWissName>(edWissName));
  Support_->Register(std::make_unique<CValidZuordnung>(edZuordnung));
  Support_->Register(std::make_unique<CValidRectascion>(edRectascion));
  Support_->Register(std::make_unique<CValidDeclination>(edDeclination));
  Support_->Register(std::make_unique<CValidFixGroesse>(edGroesse));
  Support_->Register(std::make_unique<CValidEquinox>(edEquinox));
  edName->setText(Q(FixsternWorkingStar().GetName()));
  Support_->FirstFocus = edName;
  Support_->LoadAll();
}

void TdlgFixstern::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Old hint controls and text go before the steps below, so a hint set during activation is not
  // wiped.
  RetireHintControls(HintControls_);
  lbHint->clear();
  PrepareDialog(this);
  Support_->Activate();
  SortTabOrderByPosition(this, gbHint);
}

bool TdlgFixstern::btOkClick()
{
  if (!Support_->StoreAll()) {
    // The refusal may carry no validator; the message then has neither field name nor hint.
    CValidBasis* refused = Support_->LastRefusal;
    const std::string hint = refused ? refused->GetHint() : "";
    ShowRefusal(std::string("Ungültiger Wert im Feld \"") + FieldLabel(*this, refused ? refused->Control : nullptr) +
                "\".\n" + hint);
    return false;
  }
  // The name is stored by hand because its validator serves the hint alone. This waits until
  // StoreAll has succeeded.
  CFixNameField().Store(FixsternWorkingStar(), S(edName->text()));
  // The only place where the editor changes its star, so Star() still answers the former one after
  // a refusal or a cancel.
  Star_ = FixsternWorkingStar();
  accept();
  return true;
}

int TdlgFixstern::Execute()
{
  // Copies the star, so SetStar must be called before Execute.
  PrepareEdit();
  return RunModalDialog("dlgFixstern", this, [this] { return exec() == QDialog::Accepted ? mrOk : mrCancel; });
}

// --- The catalogue -----------------------------------------------------------------

TdlgFixsterne::TdlgFixsterne(double& maxLatitude, double& minMagnitude, std::string cataloguePath,
                             QWidget* parent)
    : QDialog(parent), MaxLatitude_(maxLatitude), MinMagnitude_(minMagnitude), Path_(std::move(cataloguePath))
{
  setObjectName("dlgFixsterne");
  setWindowTitle(QString::fromUtf8("Einstellung für Fixsterne"));
  resize(498, 278);
  tabBook = new QTabWidget(this);

  auto* general = new QWidget;
  auto* g = new QGridLayout(general);
  edBreite = new QLineEdit(general);
  edBreite->setObjectName("edBreite");
  edGroesse = new QLineEdit(general);
  edGroesse->setObjectName("edGroesse");
  auto* lb1 = new QLabel("Maximale &Breite : ", general);
  lb1->setBuddy(edBreite);
  auto* lb2 = new QLabel(QString::fromUtf8("&Mindestgröße:"), general);
  lb2->setBuddy(edGroesse);
  g->addWidget(lb1, 0, 0);
  g->addWidget(edBreite, 0, 1);
  g->addWidget(lb2, 1, 0);
  g->addWidget(edGroesse, 1, 1);
  g->setRowStretch(2, 1);
  tabBook->addTab(general, "Allgemein");

  auto* stars = new QWidget;
  auto* s = new QHBoxLayout(stars);
  sgFixsterne = new QTableWidget(0, kColumnCount, stars);
  sgFixsterne->setObjectName("sgFixsterne");
  sgFixsterne->setHorizontalHeaderLabels({"Nr.", "Name", "wiss.Name", "Zuordnung"});
  sgFixsterne->verticalHeader()->hide();
  sgFixsterne->setSelectionMode(QAbstractItemView::SingleSelection);
  const int widths[kColumnCount] = {22, 120, 100, 105};
  for (int c = 0; c < kColumnCount; ++c) sgFixsterne->setColumnWidth(c, widths[c]);
  // itemChanged also fires when the code fills a cell. Without the flag, PutRow would call
  // CommitCell, which calls PutRow again.
  connect(sgFixsterne, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!Filling_) CommitCell(item->row(), item->column());
  });
  auto* side = new QVBoxLayout;
  btNeu = new QPushButton("&Neu", stars);
  btEdit = new QPushButton("&Edit", stars);
  btDel = new QPushButton(QString::fromUtf8("Löschen"), stars);
  connect(btNeu, &QPushButton::clicked, this, &TdlgFixsterne::btNeuClick);
  connect(btEdit, &QPushButton::clicked, this, &TdlgFixsterne::btEditClick);
  connect(btDel, &QPushButton::clicked, this, &TdlgFixsterne::btDelClick);
  side->addWidget(btNeu);
  side->addWidget(btEdit);
  side->addWidget(btDel);
  side->addStretch();
  s->addWidget(sgFixsterne);
  s->addLayout(side);
  tabBook->addTab(stars, "Fixsterne");

  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Abbrechen", this);
  connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(tabBook);
  outer->addLayout(buttons);
}

TdlgFixsterne::~TdlgFixsterne() = default;

TFixstern* TdlgFixsterne::StarOfRow(int row)
{
  // A row outside the list gives null. The pointer stays valid when other rows are inserted or
  // removed, since only the owning pointers move; it ends with its own row or with the next
  // FormShow.
  if (row < 0 || row >= StarCount()) return nullptr;
  return Rows_[static_cast<size_t>(row)].get();
}

void TdlgFixsterne::PutRow(int row)
{
  TFixstern* star = StarOfRow(row);
  if (!star) return;
  Filling_ = true;
  // The number shown is the row plus one and is not stored in the star, so every row behind an
  // insertion or removal must be put again.
  const std::string texts[kColumnCount] = {std::to_string(row + 1), star->GetName(), star->GetWissName(),
                                           star->GetZuordnung()};
  for (int c = 0; c < kColumnCount; ++c) {
    // The table takes the new item and deletes the one it replaces, so a caller must not use a
    // cell's old item after PutRow.
    auto* item = new QTableWidgetItem(Q(texts[c]));
    if (c == kColNumber) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    sgFixsterne->setItem(row, c, item);
  }
  Filling_ = false;
}

bool TdlgFixsterne::FormShow()
{
  edBreite->setText(Q(FormatFloatDot(0, 2, MaxLatitude_)));
  edGroesse->setText(Q(FormatFloatDot(0, 2, MinMagnitude_)));
  const std::string path = Path_.empty() ? DataFilePath(kFixsternFileId) : Path_;
  // Emptied before loading, so a second call does not append to the earlier stars.
  Rows_.clear();
  const QFileInfo info(Q(path));
  // A missing or empty catalogue starts empty, so the first star can be
  // added; a catalogue that cannot be read is never overwritten from here.
  if (info.exists() && info.size() > 0) {
    TFixsternListe list;
    try {
      list.LoadFromPath(path);
    } catch (const std::exception& e) {
      ShowRefusal(e.what());
      return false;
    }
    // The list is local to this block, hence a separate copy of each star for the grid.
    for (int i = 0; i < list.Count(); ++i) Rows_.push_back(std::make_unique<TFixstern>(list.Star(i)));
  }
  // The rows must exist before PutRow sets their items.
  sgFixsterne->setRowCount(StarCount());
  for (int r = 0; r < StarCount(); ++r) PutRow(r);
  tabBook->setCurrentIndex(0);
  return true;
}

int TdlgFixsterne::SelectedRow() const
{
  // The table answers -1 when no cell is current, which is passed on; callers test for a negative
  // row.
  const int row = sgFixsterne->currentRow();
  return row >= 0 && row < StarCount() ? row : -1;
}

void TdlgFixsterne::CommitCell(int row, int column)
{
  TFixstern* star = StarOfRow(row);
  QTableWidgetItem* item = sgFixsterne->item(row, column);
  // The number column is not part of a star, so a change there is ignored.
  if (!star || !item || column == kColNumber) return;
  const std::string text = NormalizeText(S(item->text()), kNormTrimLeft | kNormTrimRight | kNormHalveBlanks);
  switch (column) {
  case kColName: star->SetName(text); break;
  case kColWiss: star->SetWissName(text); break;
  case kColZuordnung: star->SetZuordnung(text); break;
  default: return;
  }
  // Shows what the star now holds, which can differ from what was typed after the normalizing.
  // PutRow sets the flag that keeps this from coming back here.
  PutRow(row);
}

void TdlgFixsterne::btNeuClick()
{
  // With no star yet, the new star becomes the first row.
  int row = SelectedRow();
  if (row < 0) {
    // With stars present but none selected there is no place to insert, so nothing happens.
    if (StarCount() > 0) return;
    row = 0;
  }
  TdlgFixstern editor(this);
  editor.SetStar(TFixstern());
  if (editor.Execute() != mrOk) return;
  // The new star goes before the selected one: with row 2 selected it becomes row 2 and the old
  // star moves to row 3. List and grid are changed at the same index to stay parallel.
  Rows_.insert(Rows_.begin() + row, std::make_unique<TFixstern>(editor.Star()));
  sgFixsterne->insertRow(row);
  for (int r = row; r < StarCount(); ++r) PutRow(r);
  // Selects the new star, so a following edit or deletion applies to it.
  sgFixsterne->setCurrentCell(row, kColName);
}

void TdlgFixsterne::btEditClick()
{
  const int row = SelectedRow();
  if (row < 0) return;
  TdlgFixstern editor(this);
  editor.SetStar(*StarOfRow(row));
  if (editor.Execute() != mrOk) return;
  // The values are copied into the existing object, so the row keeps its star and pointers to it
  // stay valid.
  StarOfRow(row)->Assign(editor.Star());
  PutRow(row);
}

void TdlgFixsterne::btDelClick()
{
  // Every star, the only one included, leaves the catalogue with its row.
  const int row = SelectedRow();
  if (row < 0) return;
  Rows_.erase(Rows_.begin() + row);
  sgFixsterne->removeRow(row);
  // Renumbers the rows that moved up: after deleting row 1 of 4, rows 1 and 2 are put again and
  // show 2 and 3.
  for (int r = row; r < StarCount(); ++r) PutRow(r);
}

bool TdlgFixsterne::OKBtnClick()
{
  // Ends an edit in progress, so the cell reaches its star.
  if (QWidget* w = focusWidget()) w->clearFocus();
  // Leaves the focus on the dialog itself; a refusal below moves it to the field concerned.
  setFocus();
  int32_t error = 0;
  const double breite = StrToFloatChecked(NormalizeText(S(edBreite->text()), kNormTrimLeft | kNormTrimRight), 0,
                                          error, 0, 90);
  if (error != 0) {
    // The two limits are on the first page, which must be in front before the field can take the
    // focus.
    tabBook->setCurrentIndex(0);
    ShowRefusal("Maximale Breite: bitte eine Zahl von 0 bis 90 eingeben.");
    edBreite->setFocus();
    return false;
  }
  const double groesse = StrToFloatChecked(NormalizeText(S(edGroesse->text()), kNormTrimLeft | kNormTrimRight),
                                           0, error, 0, 10);
  if (error != 0) {
    tabBook->setCurrentIndex(0);
    ShowRefusal("Mindestgröße: bitte eine Zahl von 0 bis 10 eingeben.");
    edGroesse->setFocus();
    return false;
  }
  // Borrowed pointers for the duration of the write; the stars stay with Rows_. Their order is
  // that of the grid.
  std::vector<const TFixstern*> stars;
  for (const auto& s : Rows_) stars.push_back(s.get());
  try {
    WriteFixsternFile(Path_.empty() ? DataFilePath(kFixsternFileId) : Path_, stars);
  } catch (const std::exception& e) {
    // A failed write keeps the dialog open with all stars, so the user can try again or cancel.
    ShowRefusal(e.what());
    return false;
  }
  // These are references to the caller's variables, which must outlive the dialog. They change
  // only after both numbers were accepted and the file was written.
  MaxLatitude_ = breite;
  MinMagnitude_ = groesse;
  accept();
  return true;
}

int TdlgFixsterne::Execute()
{
  // An unreadable catalogue counts as a cancel, and the dialog is never run.
  if (!FormShow()) return mrCancel;
  return RunModalDialog("dlgFixsterne", this, [this] { return exec() == QDialog::Accepted ? mrOk : mrCancel; });
}
