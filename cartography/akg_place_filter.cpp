/*
 * Shares one dialog through g_PlaceFilter and carries its values between the cartography settings,
 * the private fields and the edits. Typed text counts only after an exit check, which parses the
 * edit, takes the value over if the parse succeeds and writes the field back as text. accept()
 * runs these checks, stores the settings, calls OnSearch and only then closes. Closing ends in
 * done(), which schedules the deletion; the destructor clears the shared pointer and the closing
 * flag.
 */
#include "cartography/akg_place_filter.h"

#include "cartography/akg_lines.h"
#include "cartography/akg_settings.h"
#include "core/format.h"
#include "core/parse.h"
#include "core/ui/dialog_helpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

TdlgOrtsAuswahlAkg* g_PlaceFilter = nullptr;
// True from the start of closing until the destructor runs; in between g_PlaceFilter still points
// to the dialog.
bool g_PlaceFilterClosing = false;

}  // namespace

TdlgOrtsAuswahlAkg* AkgPlaceFilter() { return g_PlaceFilter; }
bool AkgPlaceFilterClosing() { return g_PlaceFilterClosing; }

TdlgOrtsAuswahlAkg* CreateAkgPlaceFilter(QWidget* parent)
{
  // The parent counts only when a dialog is made; an existing one is returned with its present
  // entries.
  if (!g_PlaceFilter) g_PlaceFilter = new TdlgOrtsAuswahlAkg(parent);
  return g_PlaceFilter;
}

void FreeAkgPlaceFilter() { delete g_PlaceFilter; }

TdlgOrtsAuswahlAkg::TdlgOrtsAuswahlAkg(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgOrtsAuswahlAkg");
  setWindowTitle("Orts-Auswahl für Astrokartografie");
  FitWidthToCaption(this);
  setModal(false);
  auto* grid = new QGridLayout(this);
  const auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    // Routes the edit's FocusOut through eventFilter(), which runs the matching exit check.
    e->installEventFilter(this);
    return e;
  };
  ckMindestgroesse = new QCheckBox("Orte mit Mindestgröße", this);
  ckMindestgroesse->setObjectName("ckMindestgroesse");
  edGroesse = edit("edGroesse");
  ckNearPosition = new QCheckBox("Orte bei Position", this);
  ckNearPosition->setObjectName("ckNearPosition");
  edLaenge = edit("edLaenge");
  edBreite = edit("edBreite");
  edRadius = edit("edRadius");
  ckNearLine = new QCheckBox("Orte an Kartographielinie", this);
  ckNearLine->setObjectName("ckNearLine");
  cbLinie = new QComboBox(this);
  cbLinie->setObjectName("cbLinie");
  edAbstand = edit("edAbstand");
  ckOrteEntfernen = new QCheckBox("eingezeichnete Orte entfernen", this);
  ckOrteEntfernen->setObjectName("ckOrteEntfernen");
  btOk = new QPushButton("Ok", this);
  btOk->setObjectName("btOk");
  btCancel = new QPushButton("Abbrechen", this);
  btCancel->setObjectName("btCancel");
  int r = 0;
  // Each check box keeps the width of its caption: a wider dialog would
  // otherwise leave a blank strip beside it that takes clicks and ticks nothing.
  grid->addWidget(ckMindestgroesse, r++, 0, 1, 2, Qt::AlignLeft);
  grid->addWidget(new QLabel("Einwohnerzahl: ", this), r, 0);
  grid->addWidget(edGroesse, r++, 1);
  grid->addWidget(ckNearPosition, r++, 0, 1, 2, Qt::AlignLeft);
  grid->addWidget(new QLabel("Länge:", this), r, 0);
  grid->addWidget(edLaenge, r++, 1);
  grid->addWidget(new QLabel("Breite:", this), r, 0);
  grid->addWidget(edBreite, r++, 1);
  grid->addWidget(new QLabel("Entfernung (km):", this), r, 0);
  grid->addWidget(edRadius, r++, 1);
  grid->addWidget(ckNearLine, r++, 0, 1, 2, Qt::AlignLeft);
  grid->addWidget(new QLabel("Linie: ", this), r, 0);
  grid->addWidget(cbLinie, r++, 1);
  grid->addWidget(new QLabel("Entfernung (km):", this), r, 0);
  grid->addWidget(edAbstand, r++, 1);
  grid->addWidget(ckOrteEntfernen, r++, 0, 1, 2, Qt::AlignLeft);
  grid->addWidget(btOk, r, 0);
  grid->addWidget(btCancel, r, 1);
  connect(btOk, &QPushButton::clicked, this, &TdlgOrtsAuswahlAkg::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QCheckBox* c : {ckMindestgroesse, ckNearPosition, ckNearLine, ckOrteEntfernen})
    connect(c, &QCheckBox::toggled, this, &TdlgOrtsAuswahlAkg::UpdateEnabling);

  const TCartographySettings& s = AkgSettings();
  // The fields must be loaded before the exit checks below, because a check whose text does not
  // parse falls back to its field.
  Size_ = s.PlaceSize;
  Radius_ = s.PlaceRadius;
  Distance_ = s.PlaceDistance;
  ckMindestgroesse->setChecked(s.PlaceFlags & 1);
  ckNearPosition->setChecked(s.PlaceFlags & 2);
  ckNearLine->setChecked(s.PlaceFlags & 4);
  GroesseExit();
  LaengeExit();
  BreiteExit();
  RadiusExit();
  AbstandExit();
  // setChecked() emits toggled only on a change, so with PlaceFlags 0 no signal has fired and the
  // edits would all still be enabled.
  UpdateEnabling();
}

TdlgOrtsAuswahlAkg::~TdlgOrtsAuswahlAkg()
{
  // A parent widget can delete the dialog too, so the pointer is cleared here rather than in
  // FreeAkgPlaceFilter().
  if (g_PlaceFilter == this) g_PlaceFilter = nullptr;
  g_PlaceFilterClosing = false;
}

// Disabling only blocks input: accept() still checks and stores the values of unticked filters.
void TdlgOrtsAuswahlAkg::UpdateEnabling()
{
  edGroesse->setEnabled(ckMindestgroesse->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(edLaenge), static_cast<QWidget*>(edBreite),
                     static_cast<QWidget*>(edRadius)})
    w->setEnabled(ckNearPosition->isChecked());
  cbLinie->setEnabled(ckNearLine->isChecked());
  edAbstand->setEnabled(ckNearLine->isChecked());
}

void TdlgOrtsAuswahlAkg::AddLine(TGlobeAkgObject* line)
{
  if (!line) return;
  // The entry carries the bare pointer as void*, which findData() can compare. The combo box does
  // not own the line, so the line must outlive its entry.
  cbLinie->addItem(QString::fromStdString(LabelText(*line, kLabelListLine)),
                   QVariant::fromValue(static_cast<void*>(line)));
}

void TdlgOrtsAuswahlAkg::SelectLine(TGlobeAkgObject* line)
{
  const int i = cbLinie->findData(QVariant::fromValue(static_cast<void*>(line)));
  if (i >= 0) cbLinie->setCurrentIndex(i);
}

TGlobeAkgObject* TdlgOrtsAuswahlAkg::SelectedLine() const
{
  if (cbLinie->currentIndex() < 0) return nullptr;
  return static_cast<TGlobeAkgObject*>(cbLinie->currentData().value<void*>());
}

// Takes the value without a range check. The next exit check reads it back from the text, so
// digits that the format drops are lost then.
void TdlgOrtsAuswahlAkg::SetLongitude(double degrees)
{
  Longitude_ = degrees;
  edLaenge->setText(QString::fromStdString(FormatLongitude(degrees)));
}

void TdlgOrtsAuswahlAkg::SetLatitude(double degrees)
{
  Latitude_ = degrees;
  edBreite->setText(QString::fromStdString(FormatLatitude(degrees)));
}

// Accepts 0 to 10000000. After a rejected entry the former number returns: with Size_ at 1000000
// the edit shows 1000000 again.
void TdlgOrtsAuswahlAkg::GroesseExit()
{
  int32_t error = 0;
  const int value = StrToIntRange(edGroesse->text().toStdString(), 0, 10000000, error);
  if (error == 0) Size_ = value;
  edGroesse->setText(QString::number(Size_));
}

void TdlgOrtsAuswahlAkg::LaengeExit()
{
  double value = 0;
  int32_t error = 0;
  ParseLongitudeText(edLaenge->text().toStdString(), value, error);
  if (error == 0) Longitude_ = value;
  edLaenge->setText(QString::fromStdString(FormatLongitude(Longitude_)));
}

void TdlgOrtsAuswahlAkg::BreiteExit()
{
  double value = 0;
  int32_t error = 0;
  ParseLatitudeText(edBreite->text().toStdString(), value, error);
  if (error == 0) Latitude_ = value;
  edBreite->setText(QString::fromStdString(FormatLatitude(Latitude_)));
}

void TdlgOrtsAuswahlAkg::RadiusExit()
{
  int32_t error = 0;
  const double value = StrToFloatChecked(edRadius->text().toStdString(), 0, error, 0, 10000);
  if (error == 0) Radius_ = value;
  edRadius->setText(QString::fromStdString(FormatFloatDot(0, 2, Radius_)));
}

void TdlgOrtsAuswahlAkg::AbstandExit()
{
  int32_t error = 0;
  const double value = StrToFloatChecked(edAbstand->text().toStdString(), 0, error, 0, 10000);
  if (error == 0) Distance_ = value;
  edAbstand->setText(QString::fromStdString(FormatFloatDot(0, 2, Distance_)));
}

bool TdlgOrtsAuswahlAkg::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut) {
    if (watched == edGroesse) GroesseExit();
    if (watched == edLaenge) LaengeExit();
    if (watched == edBreite) BreiteExit();
    if (watched == edRadius) RadiusExit();
    if (watched == edAbstand) AbstandExit();
  }
  return QDialog::eventFilter(watched, event);
}

void TdlgOrtsAuswahlAkg::accept()
{
  // The exit check of the edit being typed in runs first.
  for (QLineEdit* e : {edGroesse, edLaenge, edBreite, edRadius, edAbstand})
    if (e->hasFocus()) {
      btOk->setFocus();
      break;
    }
  GroesseExit();
  LaengeExit();
  BreiteExit();
  RadiusExit();
  AbstandExit();
  TCartographySettings& s = AkgSettings();
  s.PlaceSize = Size_;
  s.PlaceRadius = Radius_;
  s.PlaceDistance = Distance_;
  // The bits match those the constructor tests: size and line ticked give 1 + 4 = 5. The position
  // and ckOrteEntfernen are not stored.
  s.PlaceFlags = static_cast<uint8_t>((ckMindestgroesse->isChecked() ? 1 : 0) +
                                      (ckNearPosition->isChecked() ? 2 : 0) + (ckNearLine->isChecked() ? 4 : 0));
  // The search runs while the dialog is still open, so the handler can read the edits, the line
  // and ckOrteEntfernen; QDialog::accept() then leads to done().
  if (OnSearch) OnSearch(*this);
  QDialog::accept();
}

void TdlgOrtsAuswahlAkg::closeEvent(QCloseEvent* event)
{
  g_PlaceFilterClosing = true;
  QDialog::closeEvent(event);
}

// Both accept() and reject() end here. deleteLater() waits for the event loop, because a member
// function or a button's signal may still be running on this object.
void TdlgOrtsAuswahlAkg::done(int result)
{
  // Set before the base class hides the dialog and emits its signals, so that slots on them
  // already see the closing state.
  g_PlaceFilterClosing = true;
  QDialog::done(result);
  // Closing frees the dialog.
  deleteLater();
}
