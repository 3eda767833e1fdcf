/*
 * Edits the settings of the direction list on three pages: period and direction kind, the two
 * point sets, and the sensitive points. FormShow fills the pages from the shared parameters on the
 * first show, and OKBtnClick writes them back. The chosen kind governs the other pages: dgbExit
 * restricts the running points and the sensitive points option to what that kind allows. Moving a
 * sensitive point between the two lists changes its flag in Points_ at once, but only OK calls
 * SaveCache.
 */
#include "lists/direction_dialog.h"

#include "calc/calculation_kinds.h"
#include "calc/horoscope.h"
#include "calc/ui/direction_box.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/page_book.h"
#include "core/ui/period_box.h"
#include "formula/formula_entry.h"
#include "lists/direction_list.h"
#include "lists/list_dialog_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

TEventSettings& Settings() { return Parameter()->Main.Events; }

// The kinds the dialog offers: secondary, solar and lunar arc, degree
// direction, primary, Multi, Kepler, Naibod and the light-axis arc.
constexpr uint32_t kOfferedKinds = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 6) | (1u << 9) |
                                   (1u << 10) | (1u << 11) | (1u << 12);

// Kinds whose directed chart cannot take a sensitive point along.
bool KeepsSensitiveStill(int kind) { return kind == 1 || kind == 6 || kind == 9 || kind == 10 || (kind >= 16 && kind <= 19); }

// Item data role holding the point's index in Points_. The row cannot serve for this, because
// SrcList sorts itself and items change lists.
constexpr int kPointRole = Qt::UserRole + 1;

}  // namespace

// Builds the pages and connects the controls without reading any settings. The order of the addTab
// calls matters, since tabBookChange knows the sensitive points page by its index 2.
TdlgDirektionsParameter::TdlgDirektionsParameter(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgDirektionsParameter"));
  setWindowTitle(QStringLiteral("Einstellung für Direktionsliste"));
  auto* layout = new QVBoxLayout(this);
  tabBook = new QTabWidget(this);
  tabBook->setObjectName(QStringLiteral("tabBook"));
  layout->addWidget(tabBook);

  auto* general = new QWidget;
  auto* generalLayout = new QVBoxLayout(general);
  zgbZeitraum = new TZeitspanneGroupBox(general);
  zgbZeitraum->setObjectName(QStringLiteral("zgbZeitraum"));
  zgbZeitraum->setTitle(QStringLiteral("Zeitraum"));
  generalLayout->addWidget(zgbZeitraum);
  dgb = new TDirektionenGroupBox(general);
  dgb->setObjectName(QStringLiteral("dgb"));
  dgb->setTitle(QStringLiteral("Direktion"));
  dgb->SetEditWidth(190);
  dgb->SetLabelDistance(30);
  generalLayout->addWidget(dgb);
  generalLayout->addStretch(1);
  tabBook->addTab(general, QStringLiteral("Allgemein"));

  auto* sets = new QWidget;
  auto* setsLayout = new QVBoxLayout(sets);
  setsLayout->addWidget(new QLabel(QStringLiteral("Radix-Punkte"), sets));
  cklbRadixPunkte = MakeCheckList(sets, "cklbRadixPunkte");
  setsLayout->addWidget(cklbRadixPunkte);
  setsLayout->addWidget(new QLabel(QStringLiteral("Laufende Punkte"), sets));
  cklbLaufende = MakeCheckList(sets, "cklbLaufende");
  setsLayout->addWidget(cklbLaufende);
  tabBook->addTab(sets, QStringLiteral("Planetensätze"));

  auto* sens = new QWidget;
  auto* sensLayout = new QGridLayout(sens);
  sensLayout->addWidget(new QLabel(QStringLiteral("Quell-Liste:"), sens), 0, 0);
  sensLayout->addWidget(new QLabel(QStringLiteral("Zielliste:"), sens), 0, 2);
  SrcList = new QListWidget(sens);
  SrcList->setObjectName(QStringLiteral("SrcList"));
  // Only the source list sorts: a point moved back finds its place by name, while the target list
  // keeps the order in which points were added.
  SrcList->setSortingEnabled(true);
  SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DstList = new QListWidget(sens);
  DstList->setObjectName(QStringLiteral("DstList"));
  DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sensLayout->addWidget(SrcList, 1, 0);
  sensLayout->addWidget(DstList, 1, 2);
  auto* moves = new QVBoxLayout;
  IncludeBtn = new QPushButton(QStringLiteral(">"), sens);
  IncludeBtn->setObjectName(QStringLiteral("IncludeBtn"));
  ExcludeBtn = new QPushButton(QStringLiteral("<"), sens);
  ExcludeBtn->setObjectName(QStringLiteral("ExcludeBtn"));
  ExAllBtn = new QPushButton(QStringLiteral("<<"), sens);
  ExAllBtn->setObjectName(QStringLiteral("ExAllBtn"));
  moves->addStretch(1);
  moves->addWidget(IncludeBtn);
  moves->addWidget(ExcludeBtn);
  moves->addWidget(ExAllBtn);
  moves->addStretch(1);
  sensLayout->addLayout(moves, 1, 1);
  ckSensPktRadix = new QCheckBox(QStringLiteral("sensitive Punkte als Radix-Punkte berücksichtigen"), sens);
  ckSensPktRadix->setObjectName(QStringLiteral("ckSensPktRadix"));
  ckSensPktLaufend = new QCheckBox(QStringLiteral("sensitive Punkte als laufende Punkte berücksichtigen"), sens);
  ckSensPktLaufend->setObjectName(QStringLiteral("ckSensPktLaufend"));
  sensLayout->addWidget(ckSensPktRadix, 2, 0, 1, 3);
  sensLayout->addWidget(ckSensPktLaufend, 3, 0, 1, 3);
  tabBook->addTab(sens, QStringLiteral("Sensitive Punkte"));
  FitBookToPage(tabBook, true);

  OKBtn = AddDialogButtons(this, layout, [this] { OKBtnClick(); });
  connect(tabBook, &QTabWidget::currentChanged, this, &TdlgDirektionsParameter::tabBookChange);
  connect(IncludeBtn, &QPushButton::clicked, this, &TdlgDirektionsParameter::IncludeBtnClick);
  connect(ExcludeBtn, &QPushButton::clicked, this, &TdlgDirektionsParameter::ExcludeBtnClick);
  connect(ExAllBtn, &QPushButton::clicked, this, &TdlgDirektionsParameter::ExcAllBtnClick);
  // A kind chosen in the box decides at once what the other pages offer.
  connect(dgb->Form().cbTyp1, &QComboBox::activated, this, [this] { dgbExit(); });
  // Called with the edit as sender, so that a faulty formula can be replaced there.
  dgb->SetOnGradMultiExit([this](QObject* sender) { dgbGradMultiExit(sender); });

  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgDirektionsParameter", 0);
}

// Counterpart of the AttachExtBasis call that ends the constructor.
TdlgDirektionsParameter::~TdlgDirektionsParameter() { ReleaseExtBasis(this); }

void TdlgDirektionsParameter::showEvent(QShowEvent* event)
{
  // A repeated show must not refill the pages, or changed entries would be lost.
  if (!Filled_) FormShow();
  QDialog::showEvent(event);
}

// Loads everything the pages show. The chart is optional; without one that allows ages, the period
// box offers dates only.
void TdlgDirektionsParameter::FormShow()
{
  Filled_ = true;
  // Comes before the first read, so the boxes start from repaired values.
  RepairDirectionSettings();
  const TEventSettings& s = Settings();
  const TFileListSettings& shared = Parameter()->Main.FileList;
  const TEntryDefaults& keys = Parameter()->Main.Entry;
  const bool ages = Radix_ && Radix_->AllowsAge();
  zgbZeitraum->SetAgeEnabled(ages);
  // The time of birth is cut off, so ages count from 0h of the birth day.
  if (ages) zgbZeitraum->SetBirthDate(JDAt0h(Radix_->GetBirthTime().GetJulianDay()));
  const double today = TodayJD();
  zgbZeitraum->SetStartDate(today - s.DirectionDaysBefore);
  zgbZeitraum->SetEndDate(today + s.DirectionDaysAfter);

  dgb->SetAllowedTypes(kOfferedKinds);
  dgb->SetAllowedRichtungen(0b111);
  // A stored sense above 2 leaves the box as it is; OKBtnClick applies the same bound when
  // storing.
  if (shared.DirectionSense <= 2) dgb->SetRichtung(shared.DirectionSense);
  // The keys of all kinds are loaded, not just that of the current one, so switching the kind in
  // the box shows its stored key.
  dgb->SetGradKey(keys.DegreeDirectionKey);
  dgb->SetSonnenbogenKey(keys.SolarArcKey);
  dgb->SetMondbogenKey(keys.LunarArcKey);
  dgb->SetPrimaerKey(keys.PrimaryKey);
  dgb->SetMultiKey(keys.MultiKey);
  dgb->SetMultiText(keys.MultiStart);
  // A stored kind the box does not offer shows as its first kind.
  dgb->SetTyp(static_cast<uint8_t>(ToBoxDirectionKind(s.Direction)));
  tabBook->setCurrentIndex(0);

  FillPointChecks(cklbRadixPunkte, s.DirectionRadix);
  FillPointChecks(cklbLaufende, s.DirectionRunning);
  ckSensPktRadix->setChecked(shared.DirectSensitiveRadix);
  ckSensPktLaufend->setChecked(shared.DirectSensitiveRunning);

  SrcList->clear();
  DstList->clear();
  // A failed load does not keep the dialog from opening; the lists then show whatever points
  // Points_ holds.
  try {
    Points_.LoadAllPoints();
  } catch (const EInOutError&) {
  }
  for (int i = 0; i < Points_.Count(); ++i) {
    TSensitiverPunkt* point = Points_.GetPoint(i);
    // Failed points are left out of the lists but still count in i, so the index kept with each
    // item stays valid for GetPoint.
    if (!point || point->State() == spFailed) continue;
    auto* item = new QListWidgetItem(QString::fromStdString(point->GetName()));
    item->setData(kPointRole, i);
    (point->IsSelected() ? DstList : SrcList)->addItem(item);
  }
  // Has to follow the filling of the check lists and boxes, because it takes back what the current
  // kind does not allow.
  dgbExit();
  SetButtons();
}

// Goes by the kind now shown in the box, not by the stored one, so it also answers for a choice
// not yet confirmed.
bool TdlgDirektionsParameter::SensitiveDirectedAllowed() const { return !KeepsSensitiveStill(dgb->GetTyp()); }

// Fits the other pages to the kind in the box. Runs at the end of FormShow and whenever a kind is
// picked.
void TdlgDirektionsParameter::dgbExit()
{
  // A Kepler chart offers only the first two positions and 11 to 13.
  const bool kepler = dgb->GetTyp() == bkKepler;
  // With Kepler, positions 2, 11 and 13 stay on offer, while 3 and 10 do not.
  RestrictPointChecks(cklbLaufende, [kepler](int p) { return !kepler || p <= 2 || (p >= 11 && p <= 13); });
  const bool allowed = SensitiveDirectedAllowed();
  ckSensPktLaufend->setEnabled(allowed);
  // Disabling alone would not do: OKBtnClick stores the check mark whether or not the box is
  // enabled.
  if (!allowed) ckSensPktLaufend->setChecked(false);
}

void TdlgDirektionsParameter::tabBookChange(int page)
{
  SetHelpContextAll(tabBook->widget(page), 1010);
  // Page 2 is the sensitive points page.
  if (page == 2 && !SensitiveDirectedAllowed()) ckSensPktLaufend->setChecked(false);
}

// Checks the multi formula when its field is left. A formula with an error is replaced by the one
// in the parameters, which stays unchanged until OK; a sender that is not a line edit is ignored.
void TdlgDirektionsParameter::dgbGradMultiExit(QObject* sender)
{
  auto* edit = qobject_cast<QLineEdit*>(sender);
  if (!edit) return;
  int error = 0;
  CheckFormel(edit->text().toStdString(), error);
  if (error != 0) edit->setText(QString::fromStdString(Parameter()->Main.Entry.MultiStart));
}

// Returns the topmost selected row, or -1 without a selection. The callers keep it to place the
// selection again after a move.
int TdlgDirektionsParameter::GetFirstSelection(const QListWidget* list)
{
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) return i;
  return -1;
}

// Moves the selected items and flips the flag of each one's point. Several items moved at once
// arrive bottom row first, which shows in the unsorted target list.
void TdlgDirektionsParameter::MoveSelected(QListWidget* from, QListWidget* to)
{
  // Runs backwards because takeItem shifts the rows below: with rows 1 and 3 selected, 3 goes
  // first and 1 keeps its number.
  for (int i = from->count() - 1; i >= 0; --i) {
    if (!from->item(i)->isSelected()) continue;
    // takeItem gives up ownership of the item; addItem passes it to the other list.
    QListWidgetItem* item = from->takeItem(i);
    // The flag is flipped regardless of the direction of the move, so it must match the list the
    // item comes from.
    if (TSensitiverPunkt* point = Points_.GetPoint(item->data(kPointRole).toInt()))
      point->SetSelected(point->IsSelected() ? 0 : 1);
    item->setSelected(false);
    to->addItem(item);
  }
}

// Selects one row after a move, limited to the rows left: if row 4 was taken from a list of five,
// row 3 is selected. An index of -1 selects the first row, and an empty list only gets the focus.
void TdlgDirektionsParameter::SetItem(QListWidget* list, int index)
{
  list->setFocus();
  list->clearSelection();
  if (list->count() == 0) return;
  if (index < 0) index = 0;
  if (index >= list->count()) index = list->count() - 1;
  list->setCurrentRow(index);
  list->item(index)->setSelected(true);
}

// Goes by the number of items, not by the selection. A click without a selection therefore moves
// nothing and just selects the first row.
void TdlgDirektionsParameter::SetButtons()
{
  IncludeBtn->setEnabled(SrcList->count() > 0);
  ExcludeBtn->setEnabled(DstList->count() > 0);
  ExAllBtn->setEnabled(DstList->count() > 0);
}

void TdlgDirektionsParameter::IncludeBtnClick()
{
  // The limit holds before a move: one move may take the list past it.
  if (DstList->count() >= kMaxSensitivePoints) {
    ShowMessageForm("", "Zielliste enthält bereits 20 sensitive Punkte. Die Aktion kann nicht ausgeführt werden.",
                    mtError, false, 0, "", 0, mbOK);
    return;
  }
  // Read before the move, which takes the selected rows out of the list.
  const int first = GetFirstSelection(SrcList);
  MoveSelected(SrcList, DstList);
  SetItem(SrcList, first);
  SetButtons();
}

// Mirror of IncludeBtnClick without a limit, as the source list may hold any number of points.
void TdlgDirektionsParameter::ExcludeBtnClick()
{
  const int first = GetFirstSelection(DstList);
  MoveSelected(DstList, SrcList);
  SetItem(DstList, first);
  SetButtons();
}

void TdlgDirektionsParameter::ExcAllBtnClick()
{
  // MoveSelected takes selected rows only, so all of them are selected first.
  DstList->selectAll();
  for (int i = 0; i < DstList->count(); ++i) {
    // Every point goes back deselected.
    if (TSensitiverPunkt* point = Points_.GetPoint(DstList->item(i)->data(kPointRole).toInt())) point->SetSelected(1);
  }
  MoveSelected(DstList, SrcList);
  // The list is empty by now, so this only sets the focus.
  SetItem(DstList, 0);
  SetButtons();
}

// Writes the pages back to the parameters and then saves the points. The kind is stored first,
// because the switch below decides by it which key to take over.
void TdlgDirektionsParameter::OKBtnClick()
{
  // Makes a field still being edited lose the focus before its value is read.
  OKBtn->setFocus();
  TEventSettings& s = Settings();
  TFileListSettings& shared = Parameter()->Main.FileList;
  TEntryDefaults& keys = Parameter()->Main.Entry;
  const double today = TodayJD();
  // Rounded to whole days around today, the reverse of what FormShow does.
  s.DirectionDaysBefore = static_cast<int32_t>(std::lround(today - zgbZeitraum->GetStartDate()));
  s.DirectionDaysAfter = static_cast<int32_t>(std::lround(zgbZeitraum->GetEndDate() - today));
  // A negative result means the box kind has no stored counterpart; the previous kind then stays.
  if (const int stored = ToStoredDirectionKind(dgb->GetTyp()); stored >= 0) s.Direction = stored;
  if (dgb->GetRichtung() <= 2) shared.DirectionSense = dgb->GetRichtung();
  // The case numbers are stored kinds, not those of the box. Only the key of the chosen kind is
  // taken over, so changes to the keys of other kinds are dropped.
  switch (s.Direction) {
  case 5: keys.SolarArcKey = dgb->GetSonnenbogenKey(); break;
  case 7: case 33: case 34: case 35: case 36: keys.PrimaryKey = dgb->GetPrimaerKey(); break;
  case 9: case 22: case 23: keys.DegreeDirectionKey = dgb->GetGradKey(); break;
  case 11: keys.LunarArcKey = dgb->GetMondbogenKey(); break;
  case 14:
    keys.MultiKey = dgb->GetMultiKey();
    keys.MultiStart = dgb->GetMultiText();
    break;
  default: break;
  }
  StorePointChecks(cklbRadixPunkte, s.DirectionRadix);
  StorePointChecks(cklbLaufende, s.DirectionRunning);
  // Repeated here so that the stored flag fits the kind at the moment of OK, however that kind was
  // set.
  if (!SensitiveDirectedAllowed()) ckSensPktLaufend->setChecked(false);
  shared.DirectSensitiveRadix = ckSensPktRadix->isChecked();
  shared.DirectSensitiveRunning = ckSensPktLaufend->isChecked();
  // Without points, for instance after a load that brought none, the cache is not written.
  if (Points_.Count() == 0) return;
  try {
    // A failed save is only reported; the settings above have already been taken over.
    Points_.SaveCache();
  } catch (const EInOutError& e) {
    ShowMessageForm("", e.what(), mtError, false, 0, "", 0, mbOK);
  }
}
