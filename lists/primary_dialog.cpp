/*
 * Builds the settings dialog of the primary list and keeps it in step with the shared
 * PrimaryParameters(). FormShow loads the stored settings into those parameters and then into the
 * controls, with signals blocked. From then on a change in a check list or a connected radio
 * button runs Event, which copies the controls back and shows the new estimate. OKBtnClick writes
 * to the stored settings, and only while the estimate is within the limit; the period is read from
 * its box at that moment.
 */
#include "lists/primary_dialog.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/period_box.h"
#include "lists/list_dialog_parts.h"
#include "lists/primary_list.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The order of items matters: callers use the row number as the index into the parameter arrays,
// so entries can't be reordered on their own.
QListWidget* CheckList(QWidget* parent, const char* name, const QStringList& items, bool columns)
{
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  // Top-to-bottom flow with wrapping yields several columns, and Adjust lays them out again when
  // the list is resized.
  if (columns) {
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
  }
  for (const QString& text : items) {
    auto* item = new QListWidgetItem(text, list);
    // These flags replace the defaults, so an item can be ticked but neither selected nor edited.
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // Qt draws no check box until an item has a check state, so it is set even for unticked items.
    item->setCheckState(Qt::Unchecked);
  }
  return list;
}

// Adding the content to the layout also makes the box its parent, whatever parent it was created
// with.
QGroupBox* Group(QWidget* parent, const QString& title, QWidget* content)
{
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(content);
  return box;
}

// Rows past the end read as unticked, and Check ignores them. Negative rows are not caught, so
// callers must start at 0.
bool Checked(QListWidget* list, int row) { return row < list->count() && list->item(row)->checkState() == Qt::Checked; }
void Check(QListWidget* list, int row, bool on)
{
  if (row < list->count()) list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

TdlgPrimaerParameter::TdlgPrimaerParameter(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgPrimaerParameter"));
  setWindowTitle(QStringLiteral("Einstellung für Primärliste"));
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
  generalLayout->addStretch(1);
  tabBook->addTab(general, QStringLiteral("Allgemein"));

  auto* calc = new QWidget;
  auto* calcLayout = new QGridLayout(calc);
  // Row i is Systems[i]. The computation numbers the systems from 1, so row 0 is system 1 there.
  cklbCalc = CheckList(calc, "cklbCalc",
                       {"Placidus", "Kühr", "Topozentrisch", "Regiomontanus", "Goldmayer (Reg)", "Porphyrius (Ekl)",
                        "Alcabitius (RA)", "GOH/Koch (OA)", "Azimut-System"},
                       false);
  // Row 4 is key 5 in the computation, the one key whose rate depends on the arc and which is
  // handled apart.
  cklbKey = CheckList(calc, "cklbKey", {"Ptolemäus", "Naibod", "diei motu", "Kündig", "Wahre Zeit", "Sonnenlänge", "Cardano", "Wöllner"},
                      false);
  // S and P give the latitude flags of significator and promissor; rows 0, 1 and 2 are
  // Latitudes[0], [1] and [2].
  cklbBreite = CheckList(calc, "cklbBreite",
                         {"(S1,P1) bei Signifikator und Promisor", "(S1,P0) nur bei Signifikator ",
                          "(S0,P0) weder bei Signifikator noch bei Promisor"},
                         false);
  calcLayout->addWidget(Group(calc, QStringLiteral("Mundanberechnung"), cklbCalc), 0, 0);
  calcLayout->addWidget(Group(calc, QStringLiteral("Direktionsschlüssel"), cklbKey), 0, 1);
  calcLayout->addWidget(Group(calc, QStringLiteral("Berücksichtigung der Breite"), cklbBreite), 1, 0);
  auto* direction = new QGroupBox(QStringLiteral("Richtung"), calc);
  auto* directionLayout = new QVBoxLayout(direction);
  rbDirekt = new QRadioButton(QStringLiteral("Direkt"), direction);
  rbConvers = new QRadioButton(QStringLiteral("Convers"), direction);
  rbBoth = new QRadioButton(QStringLiteral("Direkt/Conv"), direction);
  // Radio buttons exclude each other within one parent, so the direction needs its own group box,
  // as do the choices on the aspects page.
  for (QRadioButton* b : {rbDirekt, rbConvers, rbBoth}) directionLayout->addWidget(b);
  calcLayout->addWidget(direction, 1, 1);
  tabBook->addTab(calc, QStringLiteral("Primärberechnung"));

  QStringList names;
  const auto& table = Parameter()->PlanetTable;
  // Table index p runs from 1 to 39 and lands in row p - 1; the same names fill both lists.
  for (int p = 1; p < 40; ++p) names << QString::fromStdString(PlanetName(table[static_cast<size_t>(p)]));
  auto* sets = new QWidget;
  auto* setsLayout = new QVBoxLayout(sets);
  cklbSignifikator = CheckList(sets, "cklbSignifikator", names, true);
  cklbPromissor = CheckList(sets, "cklbPromissor", names, true);
  setsLayout->addWidget(Group(sets, QStringLiteral("Signifikatoren"), cklbSignifikator));
  setsLayout->addWidget(Group(sets, QStringLiteral("Promisoren"), cklbPromissor));
  ckMondEigenbewegung = new QCheckBox(QStringLiteral("Eigenbewegung des Mondes berücksichtigen"), sets);
  // Although disabled, the box carries the stored value: FormShow sets it and Event reads it back
  // unchanged.
  ckMondEigenbewegung->setEnabled(false);
  setsLayout->addWidget(ckMondEigenbewegung);
  tabBook->addTab(sets, QStringLiteral("Planetensätze"));

  auto* aspects = new QWidget;
  auto* aspectsLayout = new QVBoxLayout(aspects);
  QStringList aspectNames;
  for (int a = 1; a <= GetAspectCount(); ++a) aspectNames << QString::fromStdString(GetAspectName(a));
  cklbAspekte = CheckList(aspects, "cklbAspekte", aspectNames, true);
  aspectsLayout->addWidget(Group(aspects, QStringLiteral("Aspekte"), cklbAspekte));
  auto* latitude = new QGroupBox(aspects);
  auto* latitudeLayout = new QVBoxLayout(latitude);
  rbAspekte_oBreite = new QRadioButton(QStringLiteral("Promisor-Aspekte ohne Breite"), latitude);
  rbAspekteBianchini = new QRadioButton(QStringLiteral("Aspekte mit Breite nach Bianchini"), latitude);
  rbAspekteMorin = new QRadioButton(QStringLiteral("Aspekte mit Breite nach Morin"), latitude);
  // The user can't pick this button, but a stored AspectLatitude of 2 still checks it and is read
  // back as 2.
  rbAspekteMorin->setEnabled(false);
  for (QRadioButton* b : {rbAspekte_oBreite, rbAspekteBianchini, rbAspekteMorin}) latitudeLayout->addWidget(b);
  aspectsLayout->addWidget(latitude);
  auto* kind = new QGroupBox(aspects);
  auto* kindLayout = new QVBoxLayout(kind);
  rbAspZodiakal = new QRadioButton(QStringLiteral("Primär-Aspekte in der Ekliptik (zodiakal)"), kind);
  rbAspMundan = new QRadioButton(QStringLiteral("Primär-Aspekte im Häusersystem (mundan)"), kind);
  rbAspZodiakal->setChecked(true);
  rbAspZodiakal->setEnabled(false);
  rbAspMundan->setEnabled(false);
  kindLayout->addWidget(rbAspZodiakal);
  kindLayout->addWidget(rbAspMundan);
  aspectsLayout->addWidget(kind);
  tabBook->addTab(aspects, QStringLiteral("Aspekte"));

  auto* bottom = new QHBoxLayout;
  stStatic = new QLabel(this);
  stStatic->setObjectName(QStringLiteral("stStatic"));
  stAnzahl = new QLabel(this);
  stAnzahl->setObjectName(QStringLiteral("stAnzahl"));
  bottom->addWidget(stStatic);
  bottom->addWidget(stAnzahl);
  bottom->addStretch(1);
  layout->addLayout(bottom);

  auto* buttons = new QDialogButtonBox(this);
  OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole)->setObjectName(QStringLiteral("HelpBtn"));
  layout->addWidget(buttons);
  // The dialog closes only when OKBtnClick agrees; a refusal leaves it open with the selections
  // intact.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    if (OKBtnClick()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected only after all controls exist, since Event reads every one of these lists and
  // buttons and would meet null pointers earlier.
  for (QListWidget* list : {cklbCalc, cklbKey, cklbBreite, cklbSignifikator, cklbPromissor, cklbAspekte})
    connect(list, &QListWidget::itemChanged, this, [this] { Event(); });
  // One choice toggles two buttons, the old one off and the new one on, so Event runs twice; the
  // last run sees the final state.
  for (QRadioButton* b : {rbDirekt, rbConvers, rbBoth, rbAspekte_oBreite, rbAspekteBianchini, rbAspekteMorin})
    connect(b, &QRadioButton::toggled, this, [this] { Event(); });
  KeepDialogSize(this);
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgPrimaerParameter", 0);
}

TdlgPrimaerParameter::~TdlgPrimaerParameter() { ReleaseExtBasis(this); }

void TdlgPrimaerParameter::showEvent(QShowEvent* event)
{
  // Fills the controls on the first show only, so hiding and showing the same dialog keeps what
  // the user entered.
  if (!Filled_) FormShow();
  QDialog::showEvent(event);
}

void TdlgPrimaerParameter::FormShow()
{
  Filled_ = true;
  // Event changes the shared parameters even if the dialog is cancelled later. Reloading the
  // stored settings drops such leftovers before the controls are filled.
  PreparePrimaryParameters();
  const TPrimaryListSettings& s = Parameter()->Main.Primary;
  const TPrimaerParameter& par = PrimaryParameters();
  // Ages need a radix that allows them; without one the period box works with dates alone.
  const bool ages = Radix_ && Radix_->AllowsAge();
  zgbZeitraum->SetAgeEnabled(ages);
  if (ages) zgbZeitraum->SetBirthDate(Radix_->GetBirthDateJulianDay());
  const double today = TodayJD();
  // The period is stored as distances from today, so it moves along with the calendar: 30 days
  // before means today - 30.
  zgbZeitraum->SetStartDate(today - s.DaysBefore);
  zgbZeitraum->SetEndDate(today + s.DaysAfter);
  tabBook->setCurrentIndex(0);
  // Without the blockers the first changed tick would run Event, which would copy the half-filled
  // controls over par while the remaining values are still to be read from it.
  const QSignalBlocker b1(cklbSignifikator), b2(cklbPromissor), b3(cklbAspekte), b4(cklbCalc), b5(cklbKey), b6(cklbBreite);
  for (int i = 1; i < 40; ++i) {
    Check(cklbSignifikator, i - 1, par.Significators[static_cast<size_t>(i)]);
    Check(cklbPromissor, i - 1, par.Promissors[static_cast<size_t>(i)]);
  }
  // par.Aspects has an unused index 0, and the size check leaves rows without a stored value
  // unticked.
  for (int a = 1; a <= cklbAspekte->count(); ++a)
    Check(cklbAspekte, a - 1, static_cast<size_t>(a) < par.Aspects.size() && par.Aspects[static_cast<size_t>(a)]);
  for (int i = 0; i < 9; ++i) Check(cklbCalc, i, par.Systems[static_cast<size_t>(i)]);
  for (int i = 0; i < 8; ++i) Check(cklbKey, i, par.Keys[static_cast<size_t>(i)]);
  for (int i = 0; i < 3; ++i) Check(cklbBreite, i, par.Latitudes[static_cast<size_t>(i)]);
  {
    const QSignalBlocker r1(rbDirekt), r2(rbConvers), r3(rbBoth);
    // With neither direction set the choice falls to direct, and the Event call below then puts
    // {true, false} into the parameters.
    if (par.Directions[0] && par.Directions[1])
      rbBoth->setChecked(true);
    else if (par.Directions[1])
      rbConvers->setChecked(true);
    else
      rbDirekt->setChecked(true);
  }
  {
    const QSignalBlocker r1(rbAspekte_oBreite), r2(rbAspekteBianchini), r3(rbAspekteMorin);
    (par.AspectLatitude == 1 ? rbAspekteBianchini : par.AspectLatitude == 2 ? rbAspekteMorin : rbAspekte_oBreite)->setChecked(true);
  }
  ckMondEigenbewegung->setChecked(par.MoonOwnMotion);
  // Signals were blocked while filling, so the estimate has to be brought up to date by hand.
  Event();
  stStatic->setText(QStringLiteral("Anzahl von Primärpaaren (max. ") + QString::number(kPrimaryEstimateLimit) + QStringLiteral("):"));
}

long TdlgPrimaerParameter::Event()
{
  TPrimaerParameter& par = PrimaryParameters();
  for (int i = 1; i < 40; ++i) {
    par.Significators[static_cast<size_t>(i)] = Checked(cklbSignifikator, i - 1);
    par.Promissors[static_cast<size_t>(i)] = Checked(cklbPromissor, i - 1);
  }
  // Sized afresh from the list, with index 0 left unused, so that aspect a sits at index a.
  par.Aspects.assign(static_cast<size_t>(cklbAspekte->count() + 1), false);
  for (int a = 1; a <= cklbAspekte->count(); ++a) par.Aspects[static_cast<size_t>(a)] = Checked(cklbAspekte, a - 1);
  for (int i = 0; i < 9; ++i) par.Systems[static_cast<size_t>(i)] = Checked(cklbCalc, i);
  for (int i = 0; i < 8; ++i) par.Keys[static_cast<size_t>(i)] = Checked(cklbKey, i);
  for (int i = 0; i < 3; ++i) par.Latitudes[static_cast<size_t>(i)] = Checked(cklbBreite, i);
  par.Directions[0] = rbBoth->isChecked() || rbDirekt->isChecked();
  par.Directions[1] = rbBoth->isChecked() || rbConvers->isChecked();
  // Gives 0, 1 or 2, the same coding FormShow uses to pick the button.
  par.AspectLatitude = (rbAspekteBianchini->isChecked() ? 1 : 0) + (rbAspekteMorin->isChecked() ? 2 : 0);
  par.MoonOwnMotion = ckMondEigenbewegung->isChecked();
  const long estimate = par.Estimate();
  ShowEstimate(estimate);
  return estimate;
}

void TdlgPrimaerParameter::ShowEstimate(long estimate)
{
  stAnzahl->setText(QString::number(estimate));
  // An estimate equal to the limit is still accepted, here as well as in OKBtnClick.
  const bool over = estimate > kPrimaryEstimateLimit;
  QPalette palette = stAnzahl->palette();
  palette.setColor(QPalette::WindowText, over ? Qt::red : Qt::darkGreen);
  stAnzahl->setPalette(palette);
  QFont font = stAnzahl->font();
  font.setBold(over);
  stAnzahl->setFont(font);
}

bool TdlgPrimaerParameter::OKBtnClick()
{
  // Moving the focus makes a field still being edited lose it, so whatever is bound to leaving
  // that field runs before the dates are read.
  OKBtn->setFocus();
  // The estimate is checked before anything is stored: a refused OK leaves
  // the settings as they were, so Cancel afterwards keeps them.
  if (Event() > kPrimaryEstimateLimit) return false;
  TPrimaryListSettings& s = Parameter()->Main.Primary;
  const double today = TodayJD();
  // Either distance may be negative: a period from today + 10 to today + 40 is stored as -10 and
  // 40.
  s.DaysBefore = static_cast<int32_t>(std::lround(today - zgbZeitraum->GetStartDate()));
  s.DaysAfter = static_cast<int32_t>(std::lround(zgbZeitraum->GetEndDate() - today));
  // Event has just refreshed these parameters, so they match the controls.
  PrimaryParameters().ToSettings(s);
  return true;
}
