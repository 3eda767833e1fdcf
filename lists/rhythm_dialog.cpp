/*
 * Edits the settings of the rhythm list and its table of group points. FormShow loads the
 * settings, the point file and the radix data into the fields; the handlers then keep Interval_,
 * LastSolar_ and the validity label in step with what is typed, and OKBtnClick writes everything
 * back. Until then changes live in the widgets, so cancelling drops them. The smaller dialog edits
 * one point and hands back its value, with mirror points if wanted, in Values and Count, which
 * btNeuClick and btEditClick copy into the table.
 */
#include "lists/rhythm_dialog.h"

#include "calc/horoscope.h"
#include "core/astro_math.h"
#include "core/dialogs.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/period_box.h"
#include "data/group_points.h"
#include "lists/event_engine.h"
#include "lists/list_dialog_parts.h"
#include "lists/rhythm_list.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace {

TEventSettings& Events() { return Parameter()->Main.Events; }

// Null when there are no parameters or no display state, so callers need a fallback for interval,
// unit and direction.
TDisplaySettings* Display()
{
  TDisplayState* state = Parameter() ? DisplayStateOf(*Parameter()) : nullptr;
  return state ? &state->Display : nullptr;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Zodiac(double value) { return Q(FormatZodiacPos(2, 0, value)); }

// The interval counts years, months or days: a plain decimal number, its
// decimal separator a comma or a point, above 0.1 and up to the most the
// settings keep. An angle reader would take "7,5" for 7°05' and "3600" for
// 36°00'.
std::optional<double> ReadInterval(const QString& typed)
{
  const std::string text = QString(typed).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
  if (text.empty()) return std::nullopt;
  int32_t error = 0;
  const double value = ReadFloatText(text, error);
  // The lower bound is exclusive, the upper one inclusive. Empty text, unreadable text and
  // infinite values also give no result, and the caller then keeps the last good interval.
  if (error != 0 || !std::isfinite(value) || value <= 0.1 || value > kMaxRhythmUnits) return std::nullopt;
  return value;
}

// The shortest decimal text that reads back as the very same value.
QString IntervalText(double value)
{
  char text[64];
  // to_chars writes no terminating zero, so the length comes from the end pointer. If the text
  // does not fit the buffer, the default interval 7 is shown.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return end.ec == std::errc() ? QString::fromLatin1(text, static_cast<int>(end.ptr - text)) : QStringLiteral("7");
}

// Cancel is connected here, but OK is not: the returned button has to be connected by the caller,
// which can check the input before it closes the dialog. The widgets belong to the dialog.
QPushButton* AddButtons(QDialog* dialog, QVBoxLayout* layout, bool help)
{
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OKBtn"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  if (help) buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole)->setObjectName(QStringLiteral("HelpBtn"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return ok;
}

}  // namespace

void RepairRhythmSettings()
{
  TEventSettings& ev = Events();
  // The sum is the length of the period in days; a negative one would end before it starts and is
  // replaced by 5 days back and 730 ahead.
  if (ev.RhythmDaysBefore + ev.RhythmDaysAfter < 0) ev.RhythmDaysBefore = 5, ev.RhythmDaysAfter = 730;
}

// ---------------------------------------------------------------------------

TdlgGruppenEdit::TdlgGruppenEdit(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgGruppenEdit"));
  setWindowTitle(QStringLiteral("Eingabe Gruppenschicksalspunkte"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edWert = new QLineEdit(this);
  edWert->setObjectName(QStringLiteral("edWert"));
  edText = new QLineEdit(this);
  edText->setObjectName(QStringLiteral("edText"));
  edText->setMaxLength(25);
  cbSpiegel = new QComboBox(this);
  cbSpiegel->setObjectName(QStringLiteral("cbSpiegel"));
  cbSpiegel->addItems({QStringLiteral("ohne Spiegelpunkte"), QStringLiteral("0Wid-0Waa-Achse"), QStringLiteral("Kardinalachsen"),
                       QStringLiteral("Nebenachsen")});
  form->addRow(QStringLiteral("&Wert:"), edWert);
  form->addRow(QStringLiteral("&Text:"), edText);
  form->addRow(QStringLiteral("&Spiegelpunkte:"), cbSpiegel);
  layout->addLayout(form);
  btOk = AddButtons(this, layout, false);
  // The dialog stays open until the value can be read.
  connect(btOk, &QPushButton::clicked, this, [this] {
    if (btOkClick()) accept();
  });
  connect(edWert, &QLineEdit::editingFinished, this, [this] { edWertExit(); });
  SetHelpContextAll(this, 1311);
  PrepareDialog(this);
}

// Value_ remembers the last valid value, which edWertExit puts back after unreadable input.
void TdlgGruppenEdit::SetValue(double value)
{
  Value_ = value;
  edWert->setText(Zodiac(value));
}

// A new point starts without mirror points. When an existing point is edited the box is disabled
// and left as it is.
void TdlgGruppenEdit::FormShow()
{
  if (cbSpiegel->isEnabled()) cbSpiegel->setCurrentIndex(0);
}

// An empty field may be left without complaint. Readable text is rewritten in the standard
// notation; anything else is replaced by the last valid value and the focus returns to the field.
bool TdlgGruppenEdit::edWertExit()
{
  const std::string text = edWert->text().trimmed().toStdString();
  if (text.empty()) return true;
  double value = 0;
  int32_t error = 0;
  ParseZodiacPosText(text, value, error);
  if (error != 0 || !std::isfinite(value)) {
    edWert->setText(Zodiac(Value_));
    edWert->setFocus();
    return false;
  }
  SetValue(value);
  return true;
}

// The text is read again here, as OK may come before the field was left. On failure Values and
// Count stay untouched and the dialog remains open.
bool TdlgGruppenEdit::btOkClick()
{
  double value = 0;
  int32_t error = 0;
  ParseZodiacPosText(edWert->text().trimmed().toStdString(), value, error);
  if (error != 0 || !std::isfinite(value)) {
    edWert->setFocus();
    return false;
  }
  Value_ = value;
  const int choice = cbSpiegel->isEnabled() ? cbSpiegel->currentIndex() : 0;
  // n is the number of mirror pairs to build. A disabled box means one plain value, whatever it
  // shows.
  const int n = choice == 1 ? 1 : choice == 2 ? 2 : choice == 3 ? 4 : 0;
  Values.fill(0);
  Values[0] = value;
  // Each round reflects the last value about the 0 degree axis, then reflects the result back,
  // turned by 360 / n. For 10 degrees, n = 1 gives 10 and 350; n = 2 gives 10, 350, 190 and 170; n
  // = 4 gives eight points, with 100, 260, 280 and 80 added.
  for (int i = 0; i < n; ++i) {
    Values[static_cast<size_t>(2 * i + 1)] = Norm360(360 - Values[static_cast<size_t>(2 * i)]);
    Values[static_cast<size_t>(2 * i + 2)] = Norm360(360 - Values[static_cast<size_t>(2 * i + 1)] + 360.0 / n);
  }
  // The final round writes one value more, which comes back to the starting point and is not
  // counted. With n = 4 that is index 8, so Values needs at least nine places.
  Count = n == 0 ? 1 : 2 * n;
  return true;
}

// ---------------------------------------------------------------------------

TdlgRhythmusParameter::TdlgRhythmusParameter(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgRhythmusParameter"));
  setWindowTitle(QStringLiteral("Einstellung für Rhythmusliste"));
  auto* layout = new QVBoxLayout(this);
  tabBook = new QTabWidget(this);
  tabBook->setObjectName(QStringLiteral("tabBook"));
  layout->addWidget(tabBook);

  auto* general = new QWidget;
  auto* generalLayout = new QVBoxLayout(general);
  zgbZeitraum = new TZeitspanneGroupBox(general);
  zgbZeitraum->setObjectName(QStringLiteral("zgbZeitraum"));
  zgbZeitraum->setTitle(QStringLiteral("Zeitspanne"));
  generalLayout->addWidget(zgbZeitraum);
  auto* kindRow = new QFormLayout;
  cbHoroskopart = new QComboBox(general);
  cbHoroskopart->setObjectName(QStringLiteral("cbHoroskopart"));
  // The order of these entries is fixed: OKBtnClick maps their index to the chart kind, and index
  // 1 is treated as the solar in RecalcJdRad.
  cbHoroskopart->addItems({QStringLiteral("Radix"), QStringLiteral("Solar"), QStringLiteral("Mundan")});
  edSolarnummer = new QSpinBox(general);
  edSolarnummer->setObjectName(QStringLiteral("edSolarnummer"));
  // The range includes -1 and 0, which a spin box cannot leave out; edSolarnummerChange skips over
  // them.
  edSolarnummer->setRange(-999, 999);
  edSolarnummer->setValue(1);
  edSolarnummer->setToolTip(QStringLiteral("Solarnummer"));
  edSolarnummer->setEnabled(false);
  auto* kindLine = new QHBoxLayout;
  kindLine->addWidget(cbHoroskopart);
  kindLine->addWidget(edSolarnummer);
  // A row of two fields gets no buddy from the form layout by itself.
  auto* kindCaption = new QLabel(QStringLiteral("&Horoskopart:"), general);
  kindCaption->setBuddy(cbHoroskopart);
  kindRow->addRow(kindCaption, kindLine);
  edStarthaus = new QSpinBox(general);
  edStarthaus->setObjectName(QStringLiteral("edStarthaus"));
  edStarthaus->setRange(1, 12);
  edStarthaus->setValue(1);
  kindRow->addRow(QStringLiteral("&Starthaus:"), edStarthaus);
  stGueltig = new QLabel(general);
  stGueltig->setObjectName(QStringLiteral("stGueltig"));
  stGueltig->setToolTip(QStringLiteral("Gültigkeit"));
  kindRow->addRow(stGueltig);
  generalLayout->addLayout(kindRow);
  generalLayout->addStretch(1);
  tabBook->addTab(general, QStringLiteral("Allgemein"));

  auto* rhythm = new QWidget;
  auto* rhythmLayout = new QHBoxLayout(rhythm);
  auto* points = new QGroupBox(QStringLiteral("Punkte"), rhythm);
  auto* pointsLayout = new QVBoxLayout(points);
  cklbRadixPunkte = new QListWidget(points);
  cklbRadixPunkte->setObjectName(QStringLiteral("cklbRadixPunkte"));
  // FormShow and OKBtnClick address these four entries by index, so the order must match the flags
  // there.
  for (const char* text : {"Planet in rhythm. Auslösung", "Gruppenschicksalspunkte", "rhythm.Pkt.in Aspekt zu Plan",
                           "alle Phasen-Auslösungen"}) {
    auto* item = new QListWidgetItem(QString::fromUtf8(text), cklbRadixPunkte);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
  }
  pointsLayout->addWidget(cklbRadixPunkte);
  rhythmLayout->addWidget(points);
  auto* pace = new QGroupBox(QStringLiteral("Rhythmus"), rhythm);
  auto* paceLayout = new QFormLayout(pace);
  edWert = new QLineEdit(pace);
  edWert->setObjectName(QStringLiteral("edWert"));
  cbEinheit = new QComboBox(pace);
  cbEinheit->setObjectName(QStringLiteral("cbEinheit"));
  // All seven units, so that a stored unit of minutes or seconds is shown
  // and kept.
  for (int t = 332; t <= 338; ++t) cbEinheit->addItem(Q(GetStringFromRes(static_cast<uint16_t>(t))));
  // Index 0 stands for sign -1 and index 1 for sign 1 in the stored settings.
  cbRichtung = new QComboBox(pace);
  cbRichtung->setObjectName(QStringLiteral("cbRichtung"));
  cbRichtung->addItems({QStringLiteral("R - im Uhrzeigersinn"), QStringLiteral("L - gegen Uhrzeigersinn")});
  paceLayout->addRow(QStringLiteral("&Intervall:"), edWert);
  paceLayout->addRow(QStringLiteral("&Einheit:"), cbEinheit);
  paceLayout->addRow(QStringLiteral("&Richtung:"), cbRichtung);
  rhythmLayout->addWidget(pace);
  tabBook->addTab(rhythm, QStringLiteral("Rhythmus"));

  auto* group = new QWidget;
  auto* groupLayout = new QVBoxLayout(group);
  sgGrp = new QTableWidget(1, 3, group);
  sgGrp->setObjectName(QStringLiteral("sgGrp"));
  sgGrp->setHorizontalHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Grad"), QStringLiteral("Text")});
  sgGrp->setColumnWidth(0, 35);
  sgGrp->setColumnWidth(1, 77);
  sgGrp->setColumnWidth(2, 232);
  sgGrp->verticalHeader()->hide();
  // Cells are not edited in place. Each value passes through the point dialog, which checks it and
  // brings it into the notation that OKBtnClick reads back.
  sgGrp->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgGrp->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgGrp->setMinimumWidth(370);
  groupLayout->addWidget(sgGrp);
  auto* groupButtons = new QHBoxLayout;
  btNeu = new QPushButton(QStringLiteral("&Neu"), group);
  btNeu->setObjectName(QStringLiteral("btNeu"));
  btEdit = new QPushButton(QStringLiteral("&Edit"), group);
  btEdit->setObjectName(QStringLiteral("btEdit"));
  btDel = new QPushButton(QStringLiteral("Löschen"), group);
  btDel->setObjectName(QStringLiteral("btDel"));
  groupButtons->addWidget(btNeu);
  groupButtons->addWidget(btEdit);
  groupButtons->addWidget(btDel);
  groupLayout->addLayout(groupButtons);
  tabBook->addTab(group, QStringLiteral("Gruppenschicksalspunkte"));

  OKBtn = AddButtons(this, layout, true);
  // The dialog closes in any case once the values are stored, even if the point file could not be
  // written.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    OKBtnClick();
    accept();
  });
  connect(edWert, &QLineEdit::editingFinished, this, &TdlgRhythmusParameter::edWertExit);
  // Qt sends activated for a choice by the user alone, so FormShow has to call this handler
  // itself. valueChanged and currentIndexChanged below also fire for changes made in code, which
  // is why FormShow blocks them while filling.
  connect(cbHoroskopart, &QComboBox::activated, this, &TdlgRhythmusParameter::cbHoroskopartChange);
  connect(edSolarnummer, &QSpinBox::valueChanged, this, &TdlgRhythmusParameter::edSolarnummerChange);
  connect(cbEinheit, &QComboBox::currentIndexChanged, this, &TdlgRhythmusParameter::RecalcJdRad);
  connect(btNeu, &QPushButton::clicked, this, &TdlgRhythmusParameter::btNeuClick);
  connect(btEdit, &QPushButton::clicked, this, &TdlgRhythmusParameter::btEditClick);
  connect(btDel, &QPushButton::clicked, this, &TdlgRhythmusParameter::btDelClick);
  connect(tabBook, &QTabWidget::currentChanged, this, [this](int page) {
    if (page >= 0 && page < 3) SetHelpContextAll(this, 1311);
  });
  KeepDialogSize(this);
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgRhythmusParameter", 0);
}

// Pairs with the AttachExtBasis call at the end of the constructor.
TdlgRhythmusParameter::~TdlgRhythmusParameter() { ReleaseExtBasis(this); }

// The fields are filled before the first display and not again, so hiding and showing the dialog
// keeps what was typed.
void TdlgRhythmusParameter::showEvent(QShowEvent* event)
{
  if (!Filled_) FormShow();
  QDialog::showEvent(event);
}

// The row must exist already. The table owns its items and deletes the ones replaced here.
void TdlgRhythmusParameter::SetRow(int row, double value, const QString& text)
{
  sgGrp->setItem(row, 0, new QTableWidgetItem(QString::number(row)));
  sgGrp->setItem(row, 1, new QTableWidgetItem(Zodiac(value)));
  sgGrp->setItem(row, 2, new QTableWidgetItem(text));
}

void TdlgRhythmusParameter::FormShow()
{
  Filled_ = true;
  RepairRhythmSettings();
  const TEventSettings& ev = Events();
  const bool ages = Radix_ && Radix_->AllowsAge();
  zgbZeitraum->SetAgeEnabled(ages);
  if (ages) {
    zgbZeitraum->SetBirthDate(Radix_->GetBirthDateJulianDay());
    const QSignalBlocker block(cbHoroskopart);
    cbHoroskopart->clear();
    cbHoroskopart->addItems({QStringLiteral("Radix"), QStringLiteral("Solar"), QStringLiteral("Mundan")});
    // A radix that is itself a solar preselects the solar entry.
    cbHoroskopart->setCurrentIndex(Radix_->GetKind() == 1 ? 1 : 0);
  }
  const double today = TodayJD();
  // The settings store distances from today, not dates, so the period moves along with the
  // calendar: 5 and 730 run from five days ago to two years ahead.
  zgbZeitraum->SetStartDate(today - ev.RhythmDaysBefore);
  zgbZeitraum->SetEndDate(today + ev.RhythmDaysAfter);
  const bool sources[4] = {ev.PlanetEvents, ev.GroupDestinyPoints, ev.AspectEvents, ev.AllPhases};
  for (int i = 0; i < 4; ++i) cklbRadixPunkte->item(i)->setCheckState(sources[i] ? Qt::Checked : Qt::Unchecked);
  const TDisplaySettings* d = Display();
  // A missing display state or a stored number below 0.1 falls back to 7.
  Interval_ = d && d->RhythmNumber >= 0.1 ? d->RhythmNumber : 7;
  edWert->setText(IntervalText(Interval_));
  {
    const QSignalBlocker block(cbEinheit);
    // Units are stored as 1 to 7 and shown at index 0 to 6; a value outside that range selects the
    // first entry.
    const int unit = d ? d->RhythmUnit : 1;
    cbEinheit->setCurrentIndex(unit >= 1 && unit <= 7 ? unit - 1 : 0);
  }
  cbRichtung->setCurrentIndex(d && d->RhythmSign < 0 ? 0 : 1);

  // The grid's head row is its header: data row r shows number r.
  sgGrp->clearContents();
  const std::vector<TGroupPoint> points = ReadGroupPoints();
  // At least one row remains even without points; btNeuClick recognises it by its empty value cell
  // and fills it first.
  sgGrp->setRowCount(std::max<int>(1, static_cast<int>(points.size())));
  for (size_t i = 0; i < points.size(); ++i) SetRow(static_cast<int>(i), points[i].Value, Q(points[i].Text));

  {
    const QSignalBlocker block(edStarthaus);
    edStarthaus->setValue(1);
  }
  {
    const QSignalBlocker block(edSolarnummer);
    edSolarnummer->setValue(1);
  }
  // The spin box was set with its signals blocked, so the remembered number has to be set by hand.
  LastSolar_ = 1;
  cbHoroskopartChange();
  TableChanged = false;
  // Selecting the current page again sends no signal. Going to page 1 and back makes sure
  // currentChanged fires for page 0.
  tabBook->setCurrentIndex(1);
  tabBook->setCurrentIndex(0);
  RecalcJdRad();
}

// Unreadable input brings back the last good interval. The validity label depends on the interval,
// so it is worked out anew.
void TdlgRhythmusParameter::edWertExit()
{
  if (const std::optional<double> value = ReadInterval(edWert->text())) Interval_ = *value;
  edWert->setText(IntervalText(Interval_));
  RecalcJdRad();
}

void TdlgRhythmusParameter::cbHoroskopartChange()
{
  const bool radix = cbHoroskopart->currentIndex() == 0;
  // A radix has no return number, so the field goes back to 1 and is locked. The blocked signal
  // avoids a second calculation, since RecalcJdRad follows below.
  if (radix) {
    const QSignalBlocker block(edSolarnummer);
    edSolarnummer->setValue(1);
    LastSolar_ = 1;
  }
  edSolarnummer->setEnabled(!radix);
  QPalette palette = edSolarnummer->palette();
  palette.setColor(QPalette::Base, palette.color(radix ? QPalette::Button : QPalette::Window));
  edSolarnummer->setPalette(palette);
  // RecalcJdRad returns early when ages are not available, and an old validity text would
  // otherwise stay visible.
  stGueltig->clear();
  RecalcJdRad();
}

void TdlgRhythmusParameter::edSolarnummerChange()
{
  const int v = edSolarnummer->value();
  // The numbers run ..., -3, -2, 1, 2, 3, ...: -1 and 0 name no return.
  int fixed = v;
  // The direction of travel decides the replacement: stepping down from 1 meets 0 and goes to -2,
  // stepping up from -2 meets -1 and goes to 1.
  if (v == 0) fixed = LastSolar_ > 0 ? -2 : 1;
  if (v == -1) fixed = LastSolar_ < -1 ? 1 : -2;
  if (fixed != v) {
    const QSignalBlocker block(edSolarnummer);
    edSolarnummer->setValue(fixed);
  }
  LastSolar_ = fixed;
  RecalcJdRad();
}

// Works out the moment from which ages are counted, and the span it is valid for. Without a radix
// that allows ages, nothing changes.
void TdlgRhythmusParameter::RecalcJdRad()
{
  if (!zgbZeitraum->GetAgeEnabled() || !Radix_) return;
  const int solar = edSolarnummer->value();
  const double unitDays = RhythmUnitDays(cbEinheit->currentIndex() + 1);
  double base = Radix_->GetBirthDateJulianDay();
  // The plain birth date serves the radix and the Mundan entry with number 1. Otherwise the base
  // is the date of the chart, moved by whole cycles of twelve intervals.
  if (cbHoroskopart->currentIndex() == 1 || solar < -1 || solar > 1) {
    // Numbers 1, 2 and 3 give 0, 1 and 2; -2 and -3 give -1 and -2, closing the gap at -1 and 0.
    // With an interval of 7 units a cycle is 84 units, so number 3 puts the base 168 units back.
    const int offset = solar < 0 ? solar + 1 : solar - 1;
    base = Radix_->GetDateJulianDay() - unitDays * (offset * 12 * Interval_);
  }
  // The period is read before the birth date changes and set again afterwards, so that the dates
  // chosen by the user stay as they were.
  const double start = zgbZeitraum->GetStartDate(), end = zgbZeitraum->GetEndDate();
  zgbZeitraum->SetBirthDate(base);
  zgbZeitraum->SetStartDate(start);
  zgbZeitraum->SetEndDate(end);
  stGueltig->setText(Q(DatumStr(5, base)) + QStringLiteral(" - ") + Q(DatumStr(5, base + unitDays * Interval_ * 12)));
}

// FormShow runs before exec, so a caller has to enable or disable the mirror box beforehand. True
// means that the point was accepted.
bool TdlgRhythmusParameter::RunEditor(TdlgGruppenEdit& editor)
{
  return RunModalDialog("dlgGruppenEdit", &editor, [&editor] {
           editor.FormShow();
           return editor.exec() == QDialog::Accepted ? mrOk : mrCancel;
         }) == mrOk;
}

void TdlgRhythmusParameter::btNeuClick()
{
  TdlgGruppenEdit editor(this);
  if (!RunEditor(editor)) return;
  TableChanged = true;
  // The empty row the grid always keeps is filled first.
  int row = sgGrp->rowCount();
  // Without this test the first point would go below the empty row. Four mirror points fill rows 0
  // to 3 of an empty table, but rows 5 to 8 of one holding five.
  if (row == 1 && (!sgGrp->item(0, 1) || sgGrp->item(0, 1)->text().isEmpty())) row = 0;
  const int first = row;
  // All points of one entry get the same text; the table grows as needed.
  for (int i = 0; i < editor.Count; ++i, ++row) {
    if (row >= sgGrp->rowCount()) sgGrp->setRowCount(row + 1);
    SetRow(row, editor.Values[static_cast<size_t>(i)], editor.edText->text());
  }
  sgGrp->setCurrentCell(first, 1);
}

void TdlgRhythmusParameter::btEditClick()
{
  // The current row is -1 when nothing is selected, and the handler then does nothing.
  const int row = sgGrp->currentRow();
  if (row < 0 || row >= sgGrp->rowCount()) return;
  TdlgGruppenEdit editor(this);
  double value = 0;
  int32_t error = 0;
  if (sgGrp->item(row, 1)) ParseZodiacPosText(sgGrp->item(row, 1)->text().toStdString(), value, error);
  // An empty or unreadable cell opens the editor at 0 degrees.
  editor.SetValue(error == 0 ? value : 0);
  if (sgGrp->item(row, 2)) editor.edText->setText(sgGrp->item(row, 2)->text());
  // Editing replaces exactly one row, so there is no place for mirror points. Disabled, the box
  // also makes btOkClick return a single value.
  editor.cbSpiegel->setEnabled(false);
  if (!RunEditor(editor)) return;
  TableChanged = true;
  SetRow(row, editor.Values[0], editor.edText->text());
}

void TdlgRhythmusParameter::btDelClick()
{
  const int row = sgGrp->currentRow();
  if (row < 0 || row >= sgGrp->rowCount()) return;
  TableChanged = true;
  // The last remaining row is emptied rather than removed, as the table keeps one row.
  if (sgGrp->rowCount() > 1) {
    sgGrp->removeRow(row);
  } else {
    sgGrp->clearContents();
  }
  // The first column shows the row index, so the rows below the removed one need new numbers.
  // Afterwards the row that moved up is selected, or the new last one.
  for (int r = 0; r < sgGrp->rowCount(); ++r)
    if (sgGrp->item(r, 0)) sgGrp->item(r, 0)->setText(QString::number(r));
  sgGrp->setCurrentCell(std::min(row, sgGrp->rowCount() - 1), 1);
}

void TdlgRhythmusParameter::OKBtnClick()
{
  // Taking the focus away lets a field still being edited finish before its value is read.
  OKBtn->setFocus();
  // What was typed counts even when the field never lost the focus.
  if (edWert->text() != IntervalText(Interval_)) edWertExit();
  // The computed list rests on the settings about to change, so it is released before they are
  // written.
  if (Engine_) FreeRhythmList(*Engine_);
  TEventSettings& ev = Events();
  const double today = TodayJD();
  // A start after today is stored as a negative number of days before.
  ev.RhythmDaysBefore = static_cast<int32_t>(std::lround(today - zgbZeitraum->GetStartDate()));
  ev.RhythmDaysAfter = static_cast<int32_t>(std::lround(zgbZeitraum->GetEndDate() - today));
  auto checked = [this](int i) { return cklbRadixPunkte->item(i)->checkState() == Qt::Checked; };
  ev.PlanetEvents = checked(0);
  ev.GroupDestinyPoints = checked(1);
  ev.AspectEvents = checked(2);
  ev.AllPhases = checked(3);
  // Without a display state the interval, unit and direction are not stored; the other settings
  // still are.
  if (TDisplaySettings* d = Display()) {
    d->RhythmNumber = Interval_;
    d->RhythmUnit = static_cast<uint8_t>(cbEinheit->currentIndex() + 1);
    d->RhythmSign = cbRichtung->currentIndex() == 1 ? 1 : -1;
  }
  const int kinds[3] = {0, 1, 18};
  // The clamp turns an index of -1, an empty selection, into the radix entry.
  RhythmRunSettings().Kind = kinds[std::clamp(cbHoroskopart->currentIndex(), 0, 2)];
  RhythmRunSettings().SolarNumber = edSolarnummer->value();
  Parameter()->RhythmStartHouse = static_cast<uint8_t>(edStarthaus->value());
  // The point file is rewritten just when a point was added, edited or deleted.
  if (!TableChanged) return;
  std::vector<TGroupPoint> rows;
  for (int r = 0; r < sgGrp->rowCount(); ++r) {
    const QTableWidgetItem* value = sgGrp->item(r, 1);
    // The empty row that the table keeps is no point, so deleting the last point writes an empty
    // list.
    if (!value || value->text().isEmpty()) continue;
    double x = 0;
    int32_t error = 0;
    // The value comes from the displayed text, so a point is saved with the precision of that
    // notation. A cell that cannot be read is left out.
    ParseZodiacPosText(value->text().toStdString(), x, error);
    if (error != 0) continue;
    const QTableWidgetItem* text = sgGrp->item(r, 2);
    rows.push_back({x, text ? text->text().toStdString() : std::string()});
  }
  std::string message;
  // A failed write is reported, but the settings above are already stored by then and stay so.
  if (!WriteGroupPoints(GroupPointFilePath(), SortGroupPoints(rows), &message))
    ShowMessageForm("", "Die Gruppenschicksalspunkte konnten nicht gespeichert werden: " + message, mtError, false, 0, "",
                    0, mbOK);
}
