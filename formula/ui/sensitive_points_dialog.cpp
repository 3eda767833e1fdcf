/*
 * Lets the user edit the sensitive points in a table whose rows run parallel to a vector of point
 * objects. FormShow loads the points and fills both, and a zero-interval timer then compiles the
 * loaded formulas row by row. Edits and selection changes go through CommitCell, which tidies the
 * text, passes it to the row's point, compiles the formulas and adds or drops a row at the end.
 * OKBtnClick commits the selected cell, writes the points to the cache and then stores the sort
 * order. Code that changes the table itself sets Filling_, so that the table's signals do not lead
 * back into CommitCell.
 */
#include "formula/ui/sensitive_points_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/parameter.h"
#include "core/shell_services.h"
#include "core/text_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "formula/sensitive_points.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

constexpr int kHelpContext = 722;
constexpr int kColumns = 4;
constexpr int kSectionDialogs = 416;
const char* const kErr = "err";

}  // namespace

TdlgSensitivePunkte::TdlgSensitivePunkte(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgSensitivePunkte");
  setWindowTitle(QString::fromUtf8("Einstellung für sensitive Punkte"));
  QFont font("Arial");
  font.setPixelSize(14);
  setFont(font);

  tabBook = new QTabWidget(this);
  tabBook->setObjectName("tabBook");

  auto* sortPage = new QWidget;
  auto* sortLayout = new QVBoxLayout(sortPage);
  gbSortierung = new QGroupBox("Sortierung", sortPage);
  auto* radios = new QVBoxLayout(gbSortierung);
  rbUnsortiert = new QRadioButton("&Unsortiert", gbSortierung);
  rbName = new QRadioButton("&Name", gbSortierung);
  rbWert = new QRadioButton("&Wert", gbSortierung);
  rbFormel = new QRadioButton("&Formel", gbSortierung);
  for (QRadioButton* r : {rbUnsortiert, rbName, rbWert, rbFormel}) radios->addWidget(r);
  sortLayout->addWidget(gbSortierung);
  sortLayout->addStretch();
  tabBook->addTab(sortPage, "Sortierung");

  auto* pointsPage = new QWidget;
  auto* pointsLayout = new QHBoxLayout(pointsPage);
  sgSensitivePunkte = new QTableWidget(0, kColumns, pointsPage);
  sgSensitivePunkte->setObjectName("sgSensitivePunkte");
  sgSensitivePunkte->setHorizontalHeaderLabels({"Nr.", "Name", "Tag-Formel", "Nacht-Formel"});
  sgSensitivePunkte->verticalHeader()->hide();
  sgSensitivePunkte->verticalHeader()->setDefaultSectionSize(18);
  sgSensitivePunkte->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  sgSensitivePunkte->setSelectionMode(QAbstractItemView::SingleSelection);
  sgSensitivePunkte->setEditTriggers(QAbstractItemView::AllEditTriggers);
  const int widths[kColumns] = {22, 120, 100, 105};
  for (int c = 0; c < kColumns; ++c) sgSensitivePunkte->setColumnWidth(c, widths[c]);
  // The cell being left is committed first, while SelectedRow_ and SelectedColumn_ still name it;
  // only then is the new cell remembered with its present text. Table rows count from 0, so table
  // row 0 is stored as row 1, and "no current cell" (-1) becomes row 0, which CommitSelectedCell
  // ignores.
  connect(sgSensitivePunkte, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (Filling_) return;
    CommitSelectedCell();
    SelectedRow_ = row + 1;
    SelectedColumn_ = column;
    SelectedText_ = Cell(column, row + 1);
  });
  // An edited cell is compared with what its point holds.
  connect(sgSensitivePunkte, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Column 0 is left out because CommitCell writes it itself.
    if (Filling_ || item->column() == 0) return;
    const int row = item->row() + 1;
    CommitCell(item->column(), row, PointText(item->column(), row));
    // The remembered text follows the edit, so leaving the cell later finds no difference and does
    // not compile the formulas a second time.
    if (row == SelectedRow_ && item->column() == SelectedColumn_) SelectedText_ = Cell(item->column(), row);
  });
  auto* side = new QVBoxLayout;
  btNeu = new QPushButton("&Neu", pointsPage);
  btDel = new QPushButton(QString::fromUtf8("Löschen"), pointsPage);
  connect(btNeu, &QPushButton::clicked, this, &TdlgSensitivePunkte::btNeuClick);
  connect(btDel, &QPushButton::clicked, this, &TdlgSensitivePunkte::btDelClick);
  side->addWidget(btNeu);
  side->addWidget(btDel);
  side->addStretch();
  pointsLayout->addWidget(sgSensitivePunkte);
  pointsLayout->addLayout(side);
  tabBook->addTab(pointsPage, "Punkte bearbeiten");
  connect(tabBook, &QTabWidget::currentChanged, this, [this](int) { SetHelpContextAll(this, kHelpContext); });

  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Abbrechen", this);
  HelpBtn = new QPushButton("&Hilfe", this);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [] { ShellServices().ShowContextHelp(kHelpContext); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(tabBook);
  outer->addLayout(buttons);
  resize(520, 320);

  // With an interval of 0 the timer fires once the waiting window events are handled, so the
  // dialog stays usable while the formulas are compiled. FormShow starts it.
  IdleTimer_ = new QTimer(this);
  IdleTimer_->setInterval(0);
  connect(IdleTimer_, &QTimer::timeout, this, &TdlgSensitivePunkte::IdleStep);

  SetHelpContextAll(this, kHelpContext);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgSensitivePunkte", 0);
}

TdlgSensitivePunkte::~TdlgSensitivePunkte()
{
  ReleaseExtBasis(this);
  IdleTimer_->stop();
}

// Three table rows give 4: the last row is then RowCount() - 1 = 3 and the last row holding a
// point is RowCount() - 2 = 2.
int TdlgSensitivePunkte::RowCount() const { return sgSensitivePunkte->rowCount() + 1; }

QString TdlgSensitivePunkte::Cell(int column, int row) const
{
  // The header and rows outside the table read as empty, so callers may ask for a row that has
  // since been removed.
  if (row < 1 || row >= RowCount() || column < 0 || column >= kColumns) return {};
  const QTableWidgetItem* item = sgSensitivePunkte->item(row - 1, column);
  return item ? item->text() : QString();
}

void TdlgSensitivePunkte::SetCell(int column, int row, const QString& text)
{
  // The flag is put back to its former value instead of being cleared, because SetCell also runs
  // inside longer fills that must stay silent to the end.
  const bool filling = Filling_;
  Filling_ = true;
  QTableWidgetItem* item = sgSensitivePunkte->item(row - 1, column);
  if (item == nullptr) {
    item = new QTableWidgetItem(text);
    // The number is derived from the row and the compile result, so the user cannot type into it.
    // The flag is set once, when the item is made; setItem then hands the item to the table.
    if (column == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    sgSensitivePunkte->setItem(row - 1, column, item);
  } else {
    item->setText(text);
  }
  Filling_ = filling;
}

// Creates the point on demand, so the result is null only for row 0 and below. Growing the vector
// moves the unique_ptrs but not the points, so pointers handed out earlier stay valid until their
// own row is removed or gets a new point.
TSensitiverPunkt* TdlgSensitivePunkte::RowPoint(int row)
{
  if (row < 1) return nullptr;
  if (Points_.size() <= static_cast<size_t>(row)) Points_.resize(static_cast<size_t>(row) + 1);
  auto& point = Points_[static_cast<size_t>(row)];
  if (!point) point = std::make_unique<TSensitiverPunkt>();
  return point.get();
}

QString TdlgSensitivePunkte::PointText(int column, int row)
{
  const TSensitiverPunkt* point = RowPoint(row);
  if (point == nullptr) return {};
  if (column == 1) return Q(point->GetName());
  if (column == 2) return Q(point->TagFormel());
  if (column == 3) return Q(point->NachtFormel());
  return {};
}

void TdlgSensitivePunkte::AddRow()
{
  const bool filling = Filling_;
  Filling_ = true;
  // Taken before the insertion, RowCount() is the number of the row about to appear: with two
  // table rows it is 3, and insertRow(2) appends there.
  const int row = RowCount();
  sgSensitivePunkte->insertRow(row - 1);
  for (int c = 0; c < kColumns; ++c) SetCell(c, row, QString());
  if (Points_.size() <= static_cast<size_t>(row)) Points_.resize(static_cast<size_t>(row) + 1);
  Points_[static_cast<size_t>(row)] = std::make_unique<TSensitiverPunkt>();
  Filling_ = filling;
}

void TdlgSensitivePunkte::RemoveLastRow()
{
  const bool filling = Filling_;
  Filling_ = true;
  const int last = RowCount() - 1;
  sgSensitivePunkte->removeRow(last - 1);
  // Cuts the vector to match the table: if row 3 goes, the size becomes 3 and the indexes 0 to 2
  // remain.
  if (Points_.size() > static_cast<size_t>(last)) Points_.resize(static_cast<size_t>(last));
  Filling_ = filling;
}

void TdlgSensitivePunkte::Renumber(int row)
{
  const QString mark = Cell(0, row);
  // An empty number also marks a row whose formulas have not been compiled yet. Writing a number
  // here would make CommitCell skip the row when IdleStep reaches it.
  if (mark.isEmpty() || mark == kErr) return;
  SetCell(0, row, QString::number(row - 1));
}

bool TdlgSensitivePunkte::FormShow()
{
  SelectedColumn_ = SelectedRow_ = -1;
  SelectedText_.clear();
  const CParameter* p = Parameter();
  // Without settings the order is by name (2). A value other than 2, 3 or 4 selects "Unsortiert".
  const int sort = p ? p->Main.Fonts.SensitivePointSort : 2;
  QRadioButton* checked = sort == 2 ? rbName : sort == 3 ? rbWert : sort == 4 ? rbFormel : rbUnsortiert;
  checked->setChecked(true);

  TSensitivePunkteListe list;
  // Loading comes before the table is touched, so a failure leaves the old contents in place and
  // Execute returns without showing the dialog.
  try {
    list.LoadAllPoints();
  } catch (const EInOutError& e) {
    ConfirmBox(e.Message(), mtError, mbOK);
    return false;
  }
  Filling_ = true;
  sgSensitivePunkte->setRowCount(1);
  Points_.clear();
  // One table row needs two entries, the unused [0] and row 1. Each point then fills the last row
  // and AddRow appends the next: two points fill rows 1 and 2 and leave row 3 empty.
  Points_.resize(2);
  std::vector<std::unique_ptr<TSensitiverPunkt>> points = list.TakePoints();
  for (auto& point : points) {
    const int row = RowCount() - 1;
    // The number stays empty so that IdleStep compiles this row later.
    SetCell(0, row, QString());
    SetCell(1, row, Q(point->GetName()));
    SetCell(2, row, Q(point->TagFormel()));
    SetCell(3, row, Q(point->NachtFormel()));
    Points_[static_cast<size_t>(row)] = std::move(point);
    AddRow();
  }
  // Needed above all for an empty list: setRowCount(1) keeps the first row with any text from an
  // earlier call, and its entry in Points_ is still null.
  const int last = RowCount() - 1;
  for (int c = 0; c < kColumns; ++c) SetCell(c, last, QString());
  Points_[static_cast<size_t>(last)] = std::make_unique<TSensitiverPunkt>();
  Filling_ = false;

  tabBook->setCurrentIndex(0);
  Idle_ = 0;
  IdleTimer_->start();
  return true;
}

// Checks one row per timer tick; Idle_ counts from 0, the row from 1. With three points RowCount()
// is 5: the tick with c = 2 checks row 3, and 5 <= 2 + 3 stops the timer.
void TdlgSensitivePunkte::IdleStep()
{
  const int c = Idle_;
  CommitCell(-1, c + 1, QString());
  Idle_ = c + 1;
  // Every point row checked: the handler goes (also when there is none).
  if (RowCount() <= c + 3) IdleTimer_->stop();
}

void TdlgSensitivePunkte::CommitCell(int column, int row, const QString& oldText)
{
  if (column == 0 || row <= 0 || row >= RowCount()) return;
  // A check without an edit concerns only rows that have neither a number nor "err" yet.
  if (column < 0 && !Cell(0, row).isEmpty()) return;
  if (column > 0 && Cell(column, row) == oldText) return;
  TSensitiverPunkt* point = RowPoint(row);
  if (column > 0) {
    const QString text = Q(NormalizeText(S(Cell(column, row)), kNormTrimLeft | kNormTrimRight | kNormHalveBlanks));
    // The tidied text goes back into the cell, so the table shows what the point stores.
    if (text != Cell(column, row)) SetCell(column, row, text);
    // Compared again after tidying: if the point holds "abc" and "abc " was typed, the point keeps
    // its text.
    if (text != oldText) {
      if (column == 1) point->SetName(S(text));
      else if (column == 2) point->SetTagFormel(S(text));
      else if (column == 3) point->SetNachtFormel(S(text));
    }
  }
  const bool any = !Cell(1, row).isEmpty() || !Cell(2, row).isEmpty() || !Cell(3, row).isEmpty();
  if (any) {
    SetCell(0, row, point->CompileFormulas() ? QString::number(row - 1) : QString(kErr));
    // Text in the last row turns it into a point row, so a new empty row is added below it.
    if (row == RowCount() - 1) AddRow();
  } else {
    SetCell(0, row, QString());
    // An emptied row directly above the last one becomes the new empty end. With rows 1 to 3,
    // clearing row 2 gives 4 - 2 = 2, and row 3 goes. An emptied row further up stays where it is.
    if (row == RowCount() - 2) RemoveLastRow();
  }
}

void TdlgSensitivePunkte::CommitSelectedCell()
{
  if (SelectedColumn_ < 0 || SelectedRow_ < 1) return;
  CommitCell(SelectedColumn_, SelectedRow_, SelectedText_);
  // Reread because CommitCell may have tidied the text; a second call then finds nothing to do.
  SelectedText_ = Cell(SelectedColumn_, SelectedRow_);
}

void TdlgSensitivePunkte::btNeuClick()
{
  const int row = sgSensitivePunkte->currentRow() + 1;
  if (row < 1) return;
  // The empty last row already serves as the new row, so nothing is inserted above it.
  if (row == RowCount() - 1 && Cell(0, row).isEmpty()) return;
  Filling_ = true;
  // Table and vector must grow at the same place. If row 2 is current, insertRow(1) and begin() +
  // 2 both put the new entry at row 2, and the old row 2 becomes row 3.
  sgSensitivePunkte->insertRow(row - 1);
  Points_.insert(Points_.begin() + row, std::make_unique<TSensitiverPunkt>());
  for (int c = 0; c < kColumns; ++c) SetCell(c, row, QString());
  for (int r = row + 1; r < RowCount(); ++r) Renumber(r);
  sgSensitivePunkte->setCurrentCell(row - 1, 1);
  Filling_ = false;
  // The change of the current cell was ignored while Filling_ was set, so the remembered selection
  // is set by hand.
  SelectedRow_ = row;
  SelectedColumn_ = 1;
  SelectedText_.clear();
}

void TdlgSensitivePunkte::btDelClick()
{
  const int row = sgSensitivePunkte->currentRow() + 1;
  if (row < 1) return;
  Filling_ = true;
  const int last = RowCount() - 1;
  if (RowCount() > 2 && row < last) {
    // The rows below move up with their points; the last row goes.
    sgSensitivePunkte->removeRow(row - 1);
    Points_.erase(Points_.begin() + row);
    for (int r = row; r < RowCount(); ++r) Renumber(r);
  } else {
    // The last row has to remain, so it gets a fresh point and empty cells instead of being
    // removed.
    Points_[static_cast<size_t>(last)] = std::make_unique<TSensitiverPunkt>();
    for (int c = 0; c < kColumns; ++c) SetCell(c, last, QString());
  }
  Filling_ = false;
  // The remembered cell belonged to the deleted row. It is dropped uncommitted and read anew from
  // the table, or its text would be committed to the row that moved up.
  SelectedColumn_ = SelectedRow_ = -1;
  SelectedText_.clear();
  const int current = sgSensitivePunkte->currentRow() + 1;
  if (current >= 1) {
    SelectedRow_ = current;
    SelectedColumn_ = sgSensitivePunkte->currentColumn();
    SelectedText_ = Cell(SelectedColumn_, current);
  }
}

bool TdlgSensitivePunkte::OKBtnClick()
{
  // The cell being edited reaches its point as the focus leaves it.
  OKBtn->setFocus();
  CommitSelectedCell();
  std::vector<TSensitiverPunkt*> points;
  // Stops before the empty last row: with three points RowCount() is 5 and rows 1 to 3 are
  // written. Points_ keeps ownership; the list holds plain pointers.
  for (int row = 1; row <= RowCount() - 2; ++row) points.push_back(RowPoint(row));
  try {
    WriteSensitivePointCache(points);
  } catch (const EInOutError& e) {
    ConfirmBox("Die sensitiven Punkte konnten nicht gespeichert werden.\n" + e.Message(), mtError, mbOK);
    return false;
  }
  // Reached only after the cache was written, so a failed save leaves the sort order unchanged
  // too. The numbers are the ones FormShow reads, with 1 for "Unsortiert".
  if (CParameter* p = Parameter()) {
    p->Main.Fonts.SensitivePointSort =
        rbName->isChecked() ? 2 : rbWert->isChecked() ? 3 : rbFormel->isChecked() ? 4 : 1;
  }
  accept();
  return true;
}

int TdlgSensitivePunkte::Execute()
{
  if (!FormShow()) return mrCancel;
  const int result =
      RunModalDialog("TdlgSensitivePunkte", this, [this] { return exec() == QDialog::Accepted ? mrOk : mrCancel; });
  // The dialog may close before IdleStep has gone through the rows.
  IdleTimer_->stop();
  return result;
}

bool ExecuteSensitivePointsDialog(QWidget* parent)
{
  TdlgSensitivePunkte dialog(parent);
  return dialog.Execute() == mrOk;
}
