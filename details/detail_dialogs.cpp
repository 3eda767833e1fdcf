/*
 * Three modal option dialogs that edit settings blocks owned by the caller. A constructor builds
 * the controls, then loads them from the block it holds by reference. The OK button runs the
 * dialog's OkClick, which writes the block, and the value it returns closes the dialog; the Run
 * functions turn that result into true or false. In the details dialog the column precisions are
 * kept as numbers beside their text edits, while the other choices are read back from the
 * controls. Because the blocks are held by reference, they must outlive the dialogs.
 */
#include "details/detail_dialogs.h"

#include "core/dialogs.h"
#include "core/format.h"
#include "core/parse.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/spin_button.h"
#include "details/detail_lines.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The position in this array is the item index of the combo box, so the constructor and OkClick
// both translate through it. The codes match those IsCuspSystem accepts in
// details/detail_lines.cpp; a code added here alone would print its name without cusps.
const int kHouseSystems[7] = {1, 2, 5, 11, 12, 22, 23};

QString PrecisionText(int precision)
{
  switch (precision) {
  case 0: return QString::fromUtf8("°  ");
  case 1: return QString::fromUtf8("° '");
  case 2: return QString::fromUtf8("° ' \"");
  default: return "aus";
  }
}

// The precision edit: read-only, Up and Down step it and go no further.
class TPrecisionEdit : public QLineEdit {
public:
  // The edit holds no number of its own: the callback changes the dialog's value, which then
  // writes the new text back here.
  explicit TPrecisionEdit(std::function<void(int)> step) : Step_(std::move(step)) { setReadOnly(true); }

protected:
  void keyPressEvent(QKeyEvent* event) override
  {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
      Step_(event->key() == Qt::Key_Up ? 1 : -1);
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

private:
  std::function<void(int)> Step_;
};

// Wires OK to a callback whose return value becomes the dialog's result, so a dialog can close as
// rejected although OK was pressed, as the half-sum dialog does. The callback is copied into the
// connection; the dialog is captured by reference, and as the connection's context it ends the
// connection when it is destroyed.
QDialogButtonBox* Buttons(QDialog& dialog, std::function<int()> ok)
{
  QDialogButtonBox* box = OkCancelButtons();
  FitWidthToCaption(&dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog, ok] { dialog.done(ok()); });
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return box;
}

}  // namespace

// --- astronomical details ---------------------------------------------------------------

TdlgDetails::TdlgDetails(TAstronomicalDetailSettings& settings, QWidget* parent) : QDialog(parent), Settings_(settings)
{
  setWindowTitle("Einstellungen für astronomische Details");
  static const char* const kQuantities[8] = {"julianisches Datum", "Weltzeit", "Sternzeit", "Sternzeit um 0Uhr",
                                             "RAMC", "RAMC um 0Uhr", "Delta T", "Ekliptik"};
  static const char* const kColumns[14] = {"Länge", "Breite", "Dek.",   "W.A.R", "MD.MC",    "MD.IC",    "AD Phi",
                                           "SDA",   "SNA",    "AD phi", "AO/DO", "Polhöhe", "Horizont", "Azimut"};
  auto* layout = new QGridLayout(this);
  auto* left = new QGroupBox("Astronomische Daten");
  auto* leftLayout = new QVBoxLayout(left);
  ckCivil = new QCheckBox("bürgerliche Angaben");
  leftLayout->addWidget(ckCivil);
  scrlAstronomical = new QScrollArea;
  auto* quantities = new QWidget;
  // As wide as the box leaves beside a scroll bar, 20 high, 24 apart; a
  // larger font widens the box and spreads the rows, so that no caption is
  // cut: each box gets its caption's width and its text's line height.
  QSize box(200 - 8 - 30, 20);
  // First pass: create the boxes and find the largest size needed. Nothing can be placed yet,
  // because a later caption may still widen the common size.
  for (int i = 0; i < 8; ++i) {
    auto* check = new QCheckBox(kQuantities[i], quantities);
    const int indicator = check->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, check);
    box = box.expandedTo(QSize(check->sizeHint().width(), std::max(indicator, check->fontMetrics().height())));
    Quantities[static_cast<size_t>(i)] = check;
  }
  // At least four pixels stay free between rows: a box 20 high keeps the pitch 24, one 26 high
  // gives 30.
  const int pitch = std::max(24, box.height() + 4);
  for (int i = 0; i < 8; ++i) Quantities[static_cast<size_t>(i)]->setGeometry(8, 8 + pitch * i, box.width(), box.height());
  scrlAstronomical->setFixedSize(8 + box.width() + 30, 8 + pitch * 8 + 6);
  quantities->resize(scrlAstronomical->width() - 4, 8 + pitch * 8);
  scrlAstronomical->setWidget(quantities);
  leftLayout->addWidget(scrlAstronomical);
  auto* right = new QGroupBox("Planeten");
  auto* rightLayout = new QVBoxLayout(right);
  scrlPlaneten = new QScrollArea;
  auto* rows = new QWidget;
  int rowsWidth = 170;
  for (int i = 0; i < 14; ++i) {
    const int top = 8 + 24 * i;
    auto* edit = new TPrecisionEdit([this, i](int step) { StepPrecision(i, step); });
    edit->setParent(rows);
    QFont small = edit->font();
    small.setPointSize(7);
    edit->setFont(small);
    // 33 by 19 where the small font fits; its frame and text need no less.
    const QSize field = QSize(33, 19).expandedTo(edit->minimumSizeHint());
    edit->setGeometry(8, top, field.width(), field.height());
    auto* spin = new TSpinButton(rows);
    // right() is the last pixel inside the edit, so the spin button overlaps its frame by one: an
    // edit 33 wide at 8 ends at 40, and the button starts there.
    spin->setGeometry(edit->geometry().right(), top, 15, field.height());
    connect(spin, &TSpinButton::UpClick, this, [this, i] { StepPrecision(i, 1); });
    connect(spin, &TSpinButton::DownClick, this, [this, i] { StepPrecision(i, -1); });
    auto* label = new QLabel(kColumns[i], rows);
    label->move(spin->geometry().right() + 18, top + 2);
    rowsWidth = std::max(rowsWidth, label->x() + label->sizeHint().width() + 8);
    Precisions[static_cast<size_t>(i)] = edit;
    PrecisionSpins[static_cast<size_t>(i)] = spin;
  }
  rows->resize(rowsWidth, 8 + 24 * 14);
  scrlPlaneten->setWidget(rows);
  scrlPlaneten->setMinimumWidth(200);
  rightLayout->addWidget(scrlPlaneten);
  auto* houses = new QGroupBox;
  auto* houseLayout = new QVBoxLayout(houses);
  ckHaus = new QCheckBox("Häuserspitzen");
  ck12Cusps = new QCheckBox("12 Hausspitzen");
  rbDefault = new QRadioButton("Haussystem des Horoskops");
  rbHausWahl = new QRadioButton("Haussystem:");
  cbHaussystem = new QComboBox;
  for (int system : kHouseSystems) cbHaussystem->addItem(QString::fromStdString(HouseSystemName(system)));
  for (QWidget* w : std::initializer_list<QWidget*>{ckHaus, ck12Cusps, rbDefault, rbHausWahl, cbHaussystem})
    houseLayout->addWidget(w);
  layout->addWidget(left, 0, 0);
  layout->addWidget(houses, 1, 0);
  layout->addWidget(right, 0, 1, 2, 1);
  layout->addWidget(Buttons(*this, [this] { return OkClick(); }), 2, 0, 1, 2);
  // Connected before the values are loaded, so setChecked below may already run
  // UpdateHouseControls; the controls it touches exist by now.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ckHaus, rbDefault, rbHausWahl})
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateHouseControls(); });

  const TAstronomicalDetailSettings& s = Settings_;
  ckCivil->setChecked(s.SingleData & 1);
  // Bit 0 is the civil data, bits 1 to 8 the eight quantities: 2 << 0 is 2 for the Julian date, 2
  // << 7 is 256 for the ecliptic. OkClick and BuildAstroDetailLines use the same layout.
  for (int i = 0; i < 8; ++i) Quantities[static_cast<size_t>(i)]->setChecked(s.SingleData & (2 << i));
  for (int i = 0; i < 14; ++i) SetPrecision(i, ColumnPrecision(s, 1 << i));
  ckHaus->setChecked(s.HouseCusps);
  ck12Cusps->setChecked(s.TwelveCusps);
  rbDefault->setChecked(s.HouseSystem == 0);
  rbHausWahl->setChecked(s.HouseSystem != 0);
  int item = 0;
  for (int i = 0; i < 7; ++i)
    if (kHouseSystems[i] == s.HouseSystem) item = i;
  // The stored system 0 means the horoscope's own and leaves the combo box without a choice; a
  // code not in the table shows the first item.
  cbHaussystem->setCurrentIndex(s.HouseSystem ? item : -1);
  // toggled is not emitted when setChecked changes nothing, so the enabled states need this
  // explicit call.
  UpdateHouseControls();
  SetHelpContextAll(this, 609);
}

void TdlgDetails::SetPrecision(int column, int precision)
{
  const auto i = static_cast<size_t>(column);
  // The clamp turns a step beyond either end into no change: at seconds, 2 + 1 comes back to 2.
  Precision_[i] = std::clamp(precision, -1, 2);
  Precisions[i]->setText(PrecisionText(Precision_[i]));
}

void TdlgDetails::StepPrecision(int column, int step) { SetPrecision(column, Precision(column) + step); }

void TdlgDetails::UpdateHouseControls()
{
  for (QWidget* w : std::initializer_list<QWidget*>{ck12Cusps, rbDefault, rbHausWahl}) w->setEnabled(ckHaus->isChecked());
  const bool choose = ckHaus->isChecked() && rbHausWahl->isChecked();
  cbHaussystem->setEnabled(choose);
  // The combo box has no choice while the horoscope's own system was stored; once it can be used
  // it must show one.
  if (choose && cbHaussystem->currentIndex() < 0) cbHaussystem->setCurrentIndex(0);
}

int TdlgDetails::OkClick()
{
  TAstronomicalDetailSettings& s = Settings_;
  s.SingleData = ckCivil->isChecked() ? 1 : 0;
  for (int i = 0; i < 8; ++i)
    if (Quantities[static_cast<size_t>(i)]->isChecked()) s.SingleData |= static_cast<uint16_t>(2 << i);
  s.HouseCusps = ckHaus->isChecked();
  s.TwelveCusps = ck12Cusps->isChecked();
  const int item = cbHaussystem->currentIndex();
  // Item 0 and a missing choice (-1) both give code 1, the first table entry; item 3 gives 11.
  s.HouseSystem = rbDefault->isChecked() ? 0 : static_cast<uint8_t>(item >= 1 && item < 7 ? kHouseSystems[item] : 1);
  // The masks are cleared first, and each column then sets its bit in one mask, or in none for
  // "aus". MD.MC, column 4, at minutes sets the value 16 in Precision[1].
  s.Precision = {0, 0, 0};
  for (int i = 0; i < 14; ++i) {
    const int p = Precision_[static_cast<size_t>(i)];
    if (p >= 0) s.Precision[static_cast<size_t>(p)] |= static_cast<uint16_t>(1 << i);
  }
  return QDialog::Accepted;
}

// --- half-sums -------------------------------------------------------------------------

TdlgHalbsummen::TdlgHalbsummen(TMidpointSettings& settings, QWidget* parent) : QDialog(parent), Settings_(settings)
{
  setWindowTitle("Einstellung der Halbsummenliste");
  // Must come first: View is used below as an index into Forms and has to lie within 0 to 3.
  RepairHalfSumSettings(Settings_);
  auto* layout = new QGridLayout(this);
  auto* forms = new QGroupBox("Darstellung");
  auto* formLayout = new QVBoxLayout(forms);
  const char* const kForms[4] = {"&Bäumchen", "&Halbsummen (alle)", "&Differenzen", "&Summen"};
  for (int i = 0; i < 4; ++i) {
    Forms[static_cast<size_t>(i)] = new QRadioButton(kForms[i]);
    formLayout->addWidget(Forms[static_cast<size_t>(i)]);
  }
  auto* order = new QGroupBox("Sortierung");
  auto* orderLayout = new QVBoxLayout(order);
  rbPlanet = new QRadioButton("&Planet");
  rbGrad = new QRadioButton("&Grad");
  orderLayout->addWidget(rbPlanet);
  orderLayout->addWidget(rbGrad);
  auto* values = new QFormLayout;
  edTeiler = new QSpinBox;
  edTeiler->setRange(1, 360);
  edOrbis = new QLineEdit;
  values->addRow("Halb&achsen:", edTeiler);
  values->addRow("&Orbis:", edOrbis);
  layout->addWidget(forms, 0, 0);
  layout->addWidget(order, 0, 1);
  layout->addLayout(values, 1, 0, 1, 2);
  layout->addWidget(Buttons(*this, [this] { return OkClick(); }), 2, 0, 1, 2);

  Forms[Settings_.View]->setChecked(true);
  (Settings_.Sorted ? rbGrad : rbPlanet)->setChecked(true);
  // The spin box takes whole numbers, so a fractional stored value is rounded, and OK then stores
  // the rounded one.
  edTeiler->setValue(static_cast<int>(std::lround(HalfSumAxes(Settings_))));
  edOrbis->setText(QString::fromStdString(FormatEngineering(HalfSumOrb(Settings_))));
  SetHelpContextAll(this, 1319);
}

int TdlgHalbsummen::OkClick()
{
  TMidpointSettings& s = Settings_;
  bool changed = false;
  int32_t error = 0;
  // An orb that fails the check leaves the stored one in place; the other choices are still taken
  // and the dialog still closes. The edit is then rewritten with the orb in force.
  const double orb = StrToFloatChecked(edOrbis->text().toStdString(), kCheckNotZero | kCheckNotLo, error, 0, 30);
  if (error == 0 && orb != HalfSumOrb(s)) {
    s.Orb = orb;
    changed = true;
  }
  edOrbis->setText(QString::fromStdString(FormatEngineering(HalfSumOrb(s))));
  uint8_t view = 0;
  for (int i = 0; i < 4; ++i)
    if (Forms[static_cast<size_t>(i)]->isChecked()) view = static_cast<uint8_t>(i);
  const bool sorted = rbGrad->isChecked();
  const double axes = edTeiler->value();
  // Has to stand before the assignments below, or the comparison would see the new values.
  changed |= view != s.View || sorted != s.Sorted || axes != HalfSumAxes(s);
  s.View = view;
  s.Sorted = sorted;
  // Despite its name, AxisOrb holds the number of half axes that HalfSumAxes returns.
  s.AxisOrb = axes;
  return changed ? QDialog::Accepted : QDialog::Rejected;
}

// --- total list ------------------------------------------------------------------------

TdlgGesamtliste::TdlgGesamtliste(TOverallListSettings& settings, QWidget* parent) : QDialog(parent), Settings_(settings)
{
  setWindowTitle("Einstellungen für Gesamtliste");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edTeiler = new QSpinBox;
  edTeiler->setRange(1, 360);
  form->addRow("&Teiler:", edTeiler);
  layout->addLayout(form);
  const char* const kSources[7] = {"&Planeten",         "&Häuserspitzen",           "&Aspektstellen", "Hal&bsummen",
                                   "&sensitive Punkte", "&Gruppenschicksalspunkte", "&Fixsterne"};
  for (int i = 0; i < 7; ++i) {
    Sources[static_cast<size_t>(i)] = new QCheckBox(kSources[i]);
    layout->addWidget(Sources[static_cast<size_t>(i)]);
  }
  ckSort = new QCheckBox("&Nach Grad sortieren");
  layout->addWidget(ckSort);
  layout->addWidget(Buttons(*this, [this] { return OkClick(); }));
  edTeiler->setValue(std::clamp(Settings_.Divisor, 1, 360));
  for (int i = 0; i < 7; ++i) Sources[static_cast<size_t>(i)]->setChecked(Settings_.Show[static_cast<size_t>(i)]);
  ckSort->setChecked(Settings_.Sorted);
  SetHelpContextAll(this, 610);
}

// The boxes follow the order of kSources, so Show[0] is the planets and Show[6] the fixed stars,
// as BuildTotalListLines expects.
int TdlgGesamtliste::OkClick()
{
  Settings_.Divisor = edTeiler->value();
  for (int i = 0; i < 7; ++i) Settings_.Show[static_cast<size_t>(i)] = Sources[static_cast<size_t>(i)]->isChecked();
  Settings_.Sorted = ckSort->isChecked();
  return QDialog::Accepted;
}

bool RunDetailsDialog(TdlgDetails& dialog)
{
  return RunModalDialog("dlgDetails", &dialog, [&] { return dialog.exec(); }) == QDialog::Accepted;
}

// False can also mean OK without a change, because OkClick then returns Rejected.
bool RunHalfSumDialog(TdlgHalbsummen& dialog)
{
  return RunModalDialog("dlgHalbsummen", &dialog, [&] { return dialog.exec(); }) == QDialog::Accepted;
}

bool RunTotalListDialog(TdlgGesamtliste& dialog)
{
  return RunModalDialog("dlgGesamtliste", &dialog, [&] { return dialog.exec(); }) == QDialog::Accepted;
}
