/*
 * Three dialogs edit the settings of the calendar, axis-contact and progression lists. Each
 * constructor builds the controls and connects the signals it needs; the first showEvent runs
 * FormShow, which repairs the stored settings and copies them into the controls, and OKBtnClick
 * copies them back into the shared parameters. Edits therefore reach the settings only through OK,
 * while the repairs stay even if the dialog is cancelled. Dates are stored as whole days relative
 * to today, so a saved period moves along with the calendar. A radix has to be set before the
 * first show, because the points are filled and filtered then.
 */
#include "lists/point_event_dialogs.h"

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/points.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/place_value.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/page_book.h"
#include "core/ui/period_box.h"
#include "lists/list_dialog_parts.h"
#include "lists/point_event_list.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These three return references into the shared parameters, so an assignment through them changes
// the settings at once. Parameter() is not checked here and must already be available.
TCalendarListSettings& Calendar() { return Parameter()->Main.Calendar; }
TAxisContactSettings& Axes() { return Parameter()->Main.AxisContacts; }
TProgressionListSettings& Progressions() { return Parameter()->Main.Progressions; }

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* Edit(QWidget* parent, const char* name)
{
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text)
{
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// The page is created without a parent; addTab hands it to the tab book, which then owns it.
QWidget* Page(QTabWidget* book, const char* caption)
{
  auto* page = new QWidget;
  book->addTab(page, QString::fromUtf8(caption));
  return page;
}

QTabWidget* Book(QDialog* dialog, QVBoxLayout* layout)
{
  auto* book = new QTabWidget(dialog);
  book->setObjectName(QStringLiteral("tabBook"));
  layout->addWidget(book);
  FitBookToPage(book, true);
  return book;
}

// The points a list can follow: slow enough, and not one that moves with
// the clock.
bool MovesSlowly(THorBasis* points, int position)
{
  // The position is an index into the planet table and must lie within it. The speed counts by its
  // amount, so a backward motion is treated like a forward one: 13 degrees a day pass, 360 do not.
  // Without a horoscope, or without an object at this position, the speed alone decides.
  const PointCode code = Parameter()->PlanetTable[static_cast<size_t>(position)];
  if (std::fabs(TypicalDailyMotion(code)) >= 20) return false;
  CPlanBasis* point = points ? points->PlanetObject(position) : nullptr;
  return !(point && point->IsTimePoint());
}

}  // namespace

void RepairCalendarSettings()
{
  TCalendarListSettings& s = Calendar();
  // A negative sum means that the end lies before the start: -10 and 5 would run from today + 10
  // to today + 5. A single negative value is allowed, as -10 and 20 give a period that lies wholly
  // in the future.
  if (s.DaysBefore + s.DaysAfter < 0) {
    s.DaysBefore = 5;
    s.DaysAfter = 180;
  }
  // Stations win when both are set. In TdlgMundan each of the two boxes disables the other, so
  // with both checked neither could be unchecked again.
  if (s.Stations) s.Heliocentric = false;
}

void RepairAxisContactSettings()
{
  TAxisContactSettings& s = Axes();
  // Each hour is first brought into 0 to 24 on its own, and only then is the order checked. A
  // start of 20 with a stop of 6 is not read as running past midnight but becomes the whole day.
  if (s.StartHour < 0 || s.StartHour > 24) s.StartHour = 0;
  if (s.StopHour < 0 || s.StopHour > 24) s.StopHour = 24;
  if (s.StartHour > s.StopHour) {
    s.StartHour = 0;
    s.StopHour = 24;
  }
}

// The same rule for the period as in RepairCalendarSettings, so FormShow gets a start that is not
// after the end.
void RepairProgressionSettings()
{
  TProgressionListSettings& s = Progressions();
  if (s.DaysBefore + s.DaysAfter < 0) {
    s.DaysBefore = 5;
    s.DaysAfter = 180;
  }
}

// --- TDateEdit ---------------------------------------------------------------------------

void TDateEdit::Show() { Edit->setText(Q(FormatDateDMY(Jd))); }

// Typing a single "a" puts in today's date and moves on to the next field. Jd is not touched here:
// leaving the field leads to Exit, which reads the new text. The setText below triggers this
// method once more through textChanged, but the text is then no "a" and the inner call returns at
// once.
bool TDateEdit::Change()
{
  const QString text = Edit->text();
  if (text != "a" && text != "A") return false;
  int day = 0, month = 0, year = 0;
  JDToDateAuto(TodayJD(), day, month, year);
  Edit->setText(QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year));
  if (QWidget* next = Edit->nextInFocusChain()) next->setFocus(Qt::TabFocusReason);
  return true;
}

// True means that a new date was taken. Text that still matches Jd is not parsed, so Jd keeps its
// exact value and a second call for the same text changes nothing.
bool TDateEdit::Exit()
{
  const std::string text = Edit->text().toStdString();
  if (text == FormatDateDMY(Jd)) return false;
  double jd = 0;
  int32_t error = 0;
  DateTextToJD(text, jd, error);
  const bool ok = error == 0 && std::isfinite(jd);
  if (ok) Jd = jd;
  // Unreadable text gives way to the last good date, and a readable one is shown in the standard
  // form.
  Show();
  return ok;
}

// --- TdlgMundan --------------------------------------------------------------------------

TdlgMundan::TdlgMundan(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgMundan"));
  setWindowTitle(QStringLiteral("Einstellung für Mundanliste"));
  auto* layout = new QVBoxLayout(this);
  tabBook = Book(this, layout);

  QWidget* general = Page(tabBook, "Allgemein");
  auto* generalLayout = new QVBoxLayout(general);
  auto* period = new QGroupBox(QStringLiteral("Zeitraum"), general);
  auto* periodLayout = new QFormLayout(period);
  edAnfDatum = Edit(period, "edAnfDatum");
  edEndDatum = Edit(period, "edEndDatum");
  periodLayout->addRow(QStringLiteral("Start-Datum:"), edAnfDatum);
  periodLayout->addRow(QStringLiteral("End-Datum:"), edEndDatum);
  generalLayout->addWidget(period);
  auto* options = new QGroupBox(QStringLiteral("Optionen"), general);
  auto* optionsLayout = new QVBoxLayout(options);
  ckIngress = Check(options, "ckIngress", "Ingresse");
  ckRetro = Check(options, "ckRetro", "Rück- und Direktläufigkeit");
  ckHelio = Check(options, "ckHelio", "Heliozentrisch");
  ckEclipse = Check(options, "ckEclipse", "Finsternisse");
  for (QCheckBox* c : {ckIngress, ckRetro, ckHelio, ckEclipse}) optionsLayout->addWidget(c);
  generalLayout->addWidget(options);
  generalLayout->addStretch(1);

  QWidget* planets = Page(tabBook, "Planeten");
  auto* planetsLayout = new QVBoxLayout(planets);
  planetsLayout->addWidget(new QLabel(QStringLiteral("Laufende Punkte"), planets));
  cklbLaufende = MakeCheckList(planets, "cklbLaufende");
  planetsLayout->addWidget(cklbLaufende);

  QWidget* aspects = Page(tabBook, "Aspekte");
  auto* aspectsLayout = new QVBoxLayout(aspects);
  aspectsLayout->addWidget(new QLabel(QStringLiteral("Aspektplaneten"), aspects));
  cklbAspektplaneten = MakeCheckList(aspects, "cklbAspektplaneten");
  aspectsLayout->addWidget(cklbAspektplaneten);
  aspectsLayout->addWidget(new QLabel(QStringLiteral("Aspekte"), aspects));
  cklbAspekte = MakeCheckList(aspects, "cklbAspekte");
  cklbAspekte->setMinimumHeight(120);
  aspectsLayout->addWidget(cklbAspekte);

  OKBtn = AddDialogButtons(this, layout, [this] { OKBtnClick(); });
  // The dates are only bound to their fields here; FormShow sets the real values before the dialog
  // appears.
  start_ = {edAnfDatum, 0};
  end_ = {edEndDatum, 0};
  // The clicked signal is not sent by setChecked, so FormShow has to call both handlers itself
  // after setting the boxes.
  connect(ckHelio, &QCheckBox::clicked, this, &TdlgMundan::ckHelioClick);
  connect(ckRetro, &QCheckBox::clicked, this, &TdlgMundan::ckRetroClick);
  for (QLineEdit* e : {edAnfDatum, edEndDatum}) {
    // Unlike clicked, textChanged also fires when the program sets the text, so edDatumChange runs
    // for each Show of a date as well.
    connect(e, &QLineEdit::textChanged, this, [this, e] { edDatumChange(e); });
    connect(e, &QLineEdit::editingFinished, this, [this, e] { edDatumExit(e); });
  }
  // Connected after the pages were added, since adding the first page already changes the current
  // one.
  connect(tabBook, &QTabWidget::currentChanged, this, [this](int page) { SetHelpContextAll(tabBook->widget(page), 1321); });
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgMundan", 0);
}

// Only the horoscope made by Points belongs to the dialog; Radix_ is left alone here.
TdlgMundan::~TdlgMundan()
{
  ReleaseExtBasis(this);
  THorBasis0::SetStoredSafe(ownPoints_.get(), 1);
}

void TdlgMundan::showEvent(QShowEvent* event)
{
  // Filled once per dialog object, so that hiding and showing it again keeps what the user has
  // entered. The other two dialogs do the same.
  if (!Filled_) FormShow();
  QDialog::showEvent(event);
}

// The substitute is made at the first call and kept in ownPoints_. Callers get a plain pointer and
// must not delete it.
THorBasis* TdlgMundan::Points()
{
  if (Radix_) return Radix_;
  // The calendar needs no horoscope; a radix of its own tells the points'
  // properties.
  if (!ownPoints_) ownPoints_ = MakeHoroscope(0);
  return ownPoints_.get();
}

void TdlgMundan::FormShow()
{
  Filled_ = true;
  RepairCalendarSettings();
  const TCalendarListSettings& s = Calendar();
  const double today = TodayJD();
  // With 5 days before and 180 after, the fields show today - 5 and today + 180.
  start_.Jd = today - s.DaysBefore;
  end_.Jd = today + s.DaysAfter;
  start_.Show();
  end_.Show();
  tabBook->setCurrentIndex(0);
  edAnfDatum->setFocus();
  FillPointChecks(cklbLaufende, s.RunningPoints);
  FillPointChecks(cklbAspektplaneten, s.AspectPlanets);
  std::vector<bool> selected = AspectsFromText(s.Aspects);
  FillAspectChecks(cklbAspekte, selected);
  ckIngress->setChecked(s.Ingresses);
  ckRetro->setChecked(s.Stations);
  ckHelio->setChecked(s.Heliocentric);
  ckEclipse->setChecked(s.Eclipses);
  // Both handlers need the boxes set and the lists filled, because they read the first and
  // restrict the second.
  ckHelioClick();
  ckRetroClick();
}

// Both point lists are restricted again at each click. A heliocentric list needs a point object
// that has such a position, so a point without an object drops out there, while in the geocentric
// list it can stay.
void TdlgMundan::ckHelioClick()
{
  const bool helio = ckHelio->isChecked();
  ckRetro->setEnabled(!helio);
  THorBasis* points = Points();
  auto allowed = [points, helio](int p) {
    if (!MovesSlowly(points, p)) return false;
    CPlanBasis* point = points ? points->PlanetObject(p) : nullptr;
    return !helio || (point && point->HasHelioPosition());
  };
  RestrictPointChecks(cklbLaufende, allowed);
  RestrictPointChecks(cklbAspektplaneten, allowed);
}

// The counterpart of the line in ckHelioClick that disables ckRetro: stations and the heliocentric
// view exclude each other.
void TdlgMundan::ckRetroClick() { ckHelio->setEnabled(!ckRetro->isChecked()); }

void TdlgMundan::edDatumChange(QLineEdit* edit) { (edit == edAnfDatum ? start_ : end_).Change(); }

void TdlgMundan::edDatumExit(QLineEdit* edit)
{
  const bool isStart = edit == edAnfDatum;
  // Nothing new was taken, so the other end needs no adjustment either.
  if (!(isStart ? start_ : end_).Exit()) return;
  // The period never runs backwards: the other end follows.
  if (isStart && start_.Jd > end_.Jd) {
    // If the end is 1 March and the start is set to 10 March, the end becomes 10 March too.
    end_.Jd = start_.Jd;
    end_.Show();
  } else if (!isStart && end_.Jd < start_.Jd) {
    start_.Jd = end_.Jd;
    start_.Show();
  }
}

void TdlgMundan::OKBtnClick()
{
  // Taking the focus away makes a field still being edited send editingFinished. The two calls
  // below repeat the step for both fields and change nothing where the text has been taken
  // already.
  OKBtn->setFocus();
  edDatumExit(edAnfDatum);
  edDatumExit(edEndDatum);
  TCalendarListSettings& s = Calendar();
  const double today = TodayJD();
  // The inverse of FormShow, rounded to whole days. A start three days ahead is stored as -3,
  // which RepairCalendarSettings accepts as long as the end is not earlier.
  s.DaysBefore = static_cast<int32_t>(std::lround(today - start_.Jd));
  s.DaysAfter = static_cast<int32_t>(std::lround(end_.Jd - today));
  s.Ingresses = ckIngress->isChecked();
  s.Stations = ckRetro->isChecked();
  s.Heliocentric = ckHelio->isChecked();
  s.Eclipses = ckEclipse->isChecked();
  StorePointChecks(cklbLaufende, s.RunningPoints);
  StorePointChecks(cklbAspektplaneten, s.AspectPlanets);
  s.Aspects = AspectsToText(StoreAspectChecks(cklbAspekte));
}

// --- TdlgAchsen --------------------------------------------------------------------------

TdlgAchsen::TdlgAchsen(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgAchsen"));
  setWindowTitle(QStringLiteral("Einstellung für Achsen-Kontakte"));
  auto* layout = new QVBoxLayout(this);
  tabBook = Book(this, layout);

  QWidget* general = Page(tabBook, "Allgemein");
  auto* generalLayout = new QVBoxLayout(general);
  auto* period = new QGroupBox(QStringLiteral("Zeitraum"), general);
  auto* periodLayout = new QFormLayout(period);
  edDatum = Edit(period, "edDatum");
  edAnfZeit = Edit(period, "edAnfZeit");
  edEndZeit = Edit(period, "edEndZeit");
  periodLayout->addRow(QStringLiteral("Datum:"), edDatum);
  periodLayout->addRow(QStringLiteral("Start-Zeit:"), edAnfZeit);
  periodLayout->addRow(QStringLiteral("Stop-Zeit:"), edEndZeit);
  generalLayout->addWidget(period);
  auto* options = new QGroupBox(QStringLiteral("Optionen"), general);
  auto* optionsLayout = new QVBoxLayout(options);
  ckACMC = Check(options, "ckACMC", "AC-MC-Kontakte");
  ckDCIC = Check(options, "ckDCIC", "DC-IC-Kontakte");
  ckHaeuser = Check(options, "ckHaeuser", "Kontakte zu Häuser-Spitzen");
  ckZodiak = Check(options, "ckZodiak", "Zeichenwechsel");
  // These two boxes stay disabled: FormShow clears them, and nothing in this dialog enables them.
  ckDCIC->setEnabled(false);
  ckHaeuser->setEnabled(false);
  for (QCheckBox* c : {ckACMC, ckDCIC, ckHaeuser, ckZodiak}) optionsLayout->addWidget(c);
  generalLayout->addWidget(options);
  generalLayout->addStretch(1);

  QWidget* sets = Page(tabBook, "Planeten/Aspekte");
  auto* setsLayout = new QVBoxLayout(sets);
  setsLayout->addWidget(new QLabel(QStringLiteral("Aspektplaneten"), sets));
  cklbAspektplaneten = MakeCheckList(sets, "cklbAspektplaneten");
  setsLayout->addWidget(cklbAspektplaneten);
  setsLayout->addWidget(new QLabel(QStringLiteral("Aspekte"), sets));
  cklbAspekte = MakeCheckList(sets, "cklbAspekte");
  cklbAspekte->setMinimumHeight(120);
  setsLayout->addWidget(cklbAspekte);

  QWidget* clock = Page(tabBook, "Uhrparameter");
  auto* clockLayout = new QFormLayout(clock);
  edOrt = Edit(clock, "edOrt");
  edLaenge = Edit(clock, "edLaenge");
  edBreite = Edit(clock, "edBreite");
  edLand = Edit(clock, "edLand");
  edZeitzone = Edit(clock, "edZeitzone");
  edHaussystem = Edit(clock, "edHaussystem");
  clockLayout->addRow(QStringLiteral("&Ort"), edOrt);
  clockLayout->addRow(QStringLiteral("&Länge"), edLaenge);
  clockLayout->addRow(QStringLiteral("&Breite:"), edBreite);
  clockLayout->addRow(QStringLiteral("Land"), edLand);
  clockLayout->addRow(QStringLiteral("Zeitzone"), edZeitzone);
  clockLayout->addRow(QStringLiteral("Haussystem"), edHaussystem);
  // This page only displays the clock settings; OKBtnClick writes none of these fields back.
  for (QLineEdit* e : {edOrt, edLaenge, edBreite, edLand, edZeitzone, edHaussystem}) e->setReadOnly(true);

  OKBtn = AddDialogButtons(this, layout, [this] { OKBtnClick(); });
  date_ = {edDatum, 0};
  connect(edDatum, &QLineEdit::textChanged, this, &TdlgAchsen::edDatumChange);
  connect(edDatum, &QLineEdit::editingFinished, this, &TdlgAchsen::edDatumExit);
  // The times are read only when a field is left, as there is no shortcut to watch for while
  // typing.
  for (QLineEdit* e : {edAnfZeit, edEndZeit})
    connect(e, &QLineEdit::editingFinished, this, [this, e] { edZeitExit(e); });
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgAchsen", 0);
}

TdlgAchsen::~TdlgAchsen() { ReleaseExtBasis(this); }

void TdlgAchsen::showEvent(QShowEvent* event)
{
  if (!Filled_) FormShow();
  QDialog::showEvent(event);
}

void TdlgAchsen::FormShow()
{
  Filled_ = true;
  RepairAxisContactSettings();
  const TAxisContactSettings& s = Axes();
  // The day is kept relative to today: 0 means today, 1 tomorrow.
  date_.Jd = TodayJD() + s.Date;
  date_.Show();
  // These members hold the last valid hours. The fields show them only as formatted text, and
  // edZeitExit falls back on them.
  startHour_ = s.StartHour;
  stopHour_ = s.StopHour;
  edAnfZeit->setText(Q(FormatClockTime(startHour_)));
  edEndZeit->setText(Q(FormatClockTime(stopHour_)));
  tabBook->setCurrentIndex(0);
  edDatum->setFocus();
  THorBasis* radix = Radix_;
  // Only slow points are offered as aspect planets. The horoscope may be null here, since
  // MovesSlowly then goes by the speed alone.
  FillPointChecks(cklbAspektplaneten, s.AspectPlanets, [radix](int p) { return MovesSlowly(radix, p); });
  FillAspectChecks(cklbAspekte, AspectsFromText(s.Aspects));
  ckACMC->setChecked(s.AcMc);
  ckZodiak->setChecked(s.SignChanges);
  // The contacts of DC and IC and of the cusps are not offered.
  ckDCIC->setChecked(false);
  ckHaeuser->setChecked(false);
  const TClockSettings& clock = Parameter()->Main.Clock;
  edHaussystem->setText(Q(HouseSystemName(clock.HouseSystem)));
  edOrt->setText(Q(clock.Place.GetName()));
  edLaenge->setText(Q(FormatLongitude(clock.Place.GetLongitude())));
  edBreite->setText(Q(FormatLatitude(clock.Place.GetLatitude())));
  edZeitzone->setText(Q(clock.ZoneName));
  edLand->setText(Q(clock.Place.CountryCode));
}

void TdlgAchsen::edDatumChange() { date_.Change(); }

void TdlgAchsen::edDatumExit() { date_.Exit(); }

// A time on the wrong side of the other one goes to the edge of the day instead of moving the
// other end, as the dates in TdlgMundan do. With 8 to 12 set, a start of 14 becomes 0 and a stop
// of 6 becomes 24.
void TdlgAchsen::edZeitExit(QLineEdit* edit)
{
  const bool isStart = edit == edAnfZeit;
  double& kept = isStart ? startHour_ : stopHour_;
  double hours = 0;
  int32_t error = 0;
  ParseTimeText(edit->text().toStdString(), hours, error);
  if (error == 0 && std::isfinite(hours) && hours != kept) {
    if (isStart && hours > stopHour_) hours = 0;
    if (!isStart && hours < startHour_) hours = 24;
    kept = hours;
  }
  // Also run after unreadable input, which is thereby replaced by the last valid time.
  edit->setText(Q(FormatClockTime(kept)));
}

void TdlgAchsen::OKBtnClick()
{
  // As in TdlgMundan, pending edits are taken first, so the members read below match what the
  // fields show.
  OKBtn->setFocus();
  edDatumExit();
  edZeitExit(edAnfZeit);
  edZeitExit(edEndZeit);
  TAxisContactSettings& s = Axes();
  s.Date = static_cast<int32_t>(std::lround(date_.Jd - TodayJD()));
  s.StartHour = startHour_;
  s.StopHour = stopHour_;
  s.AcMc = ckACMC->isChecked();
  // Both boxes were cleared in FormShow and cannot be clicked, so OK stores false for these two
  // settings whatever they held before.
  s.DcIc = ckDCIC->isChecked();
  s.Houses = ckHaeuser->isChecked();
  s.SignChanges = ckZodiak->isChecked();
  StorePointChecks(cklbAspektplaneten, s.AspectPlanets);
  s.Aspects = AspectsToText(StoreAspectChecks(cklbAspekte));
}

// --- TdlgProgressParameter ---------------------------------------------------------------

TdlgProgressParameter::TdlgProgressParameter(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgProgressParameter"));
  setWindowTitle(QStringLiteral("Einstellungen für Progressionsliste"));
  auto* layout = new QVBoxLayout(this);
  tabBook = Book(this, layout);

  QWidget* general = Page(tabBook, "Allgemein");
  auto* generalLayout = new QVBoxLayout(general);
  // The group box holds both ends of the period itself, so this dialog needs no TDateEdit and no
  // handlers for dates.
  zgbZeitraum = new TZeitspanneGroupBox(general);
  zgbZeitraum->setObjectName(QStringLiteral("zgbZeitraum"));
  zgbZeitraum->setTitle(QStringLiteral("Zeitraum"));
  generalLayout->addWidget(zgbZeitraum);
  auto* options = new QGroupBox(QStringLiteral("Optionen"), general);
  auto* optionsLayout = new QVBoxLayout(options);
  ckIngress = Check(options, "ckIngress", "Ingresse");
  ckRetro = Check(options, "ckRetro", "Rück- und Direktläufigkeit");
  ckEclipse = Check(options, "ckEclipse", "Lunarphasen und Finsternisse");
  ckHaeuser = Check(options, "ckHaeuser", "Häuserwechsel");
  for (QCheckBox* c : {ckIngress, ckRetro, ckEclipse, ckHaeuser}) optionsLayout->addWidget(c);
  generalLayout->addWidget(options);
  generalLayout->addStretch(1);

  QWidget* aspects = Page(tabBook, "Aspekte");
  auto* aspectsLayout = new QVBoxLayout(aspects);
  aspectsLayout->addWidget(new QLabel(QStringLiteral("Aspektplaneten"), aspects));
  cklbAspektplaneten = MakeCheckList(aspects, "cklbAspektplaneten");
  aspectsLayout->addWidget(cklbAspektplaneten);
  aspectsLayout->addWidget(new QLabel(QStringLiteral("Aspekte"), aspects));
  cklbAspekte = MakeCheckList(aspects, "cklbAspekte");
  cklbAspekte->setMinimumHeight(120);
  aspectsLayout->addWidget(cklbAspekte);

  OKBtn = AddDialogButtons(this, layout, [this] { OKBtnClick(); });
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgProgressParameter", 0);
}

TdlgProgressParameter::~TdlgProgressParameter() { ReleaseExtBasis(this); }

void TdlgProgressParameter::showEvent(QShowEvent* event)
{
  if (!Filled_) FormShow();
  QDialog::showEvent(event);
}

void TdlgProgressParameter::FormShow()
{
  Filled_ = true;
  RepairProgressionSettings();
  const TProgressionListSettings& s = Progressions();
  // Ages need a horoscope that allows them. The birth date is passed on only in that case, and
  // before the two ends of the period are set.
  const bool ages = Radix_ && Radix_->AllowsAge();
  zgbZeitraum->SetAgeEnabled(ages);
  if (ages) zgbZeitraum->SetBirthDate(Radix_->GetBirthTime().GetJulianDay());
  const double today = TodayJD();
  zgbZeitraum->SetStartDate(today - s.DaysBefore);
  zgbZeitraum->SetEndDate(today + s.DaysAfter);
  tabBook->setCurrentIndex(0);
  THorBasis* radix = Radix_;
  // Only points that move with the clock are left out; there is no speed limit as in MovesSlowly.
  // The list works on RunningPoints although the control is named after the aspect planets, so
  // FormShow and OKBtnClick must keep using the same setting.
  FillPointChecks(cklbAspektplaneten, s.RunningPoints, [radix](int p) {
    CPlanBasis* point = radix ? radix->PlanetObject(p) : nullptr;
    return !(point && point->IsTimePoint());
  });
  FillAspectChecks(cklbAspekte, AspectsFromText(s.Aspects));
  ckIngress->setChecked(s.Ingresses);
  ckRetro->setChecked(s.Stations);
  ckEclipse->setChecked(s.Eclipses);
  ckHaeuser->setChecked(s.Houses);
}

void TdlgProgressParameter::OKBtnClick()
{
  // Moving the focus ends an edit still open in the period box before its dates are read.
  OKBtn->setFocus();
  TProgressionListSettings& s = Progressions();
  const double today = TodayJD();
  // A start before today gives a positive number and one after today a negative number; for
  // DaysAfter it is the other way round.
  s.DaysBefore = static_cast<int32_t>(std::lround(today - zgbZeitraum->GetStartDate()));
  s.DaysAfter = static_cast<int32_t>(std::lround(zgbZeitraum->GetEndDate() - today));
  s.Ingresses = ckIngress->isChecked();
  s.Stations = ckRetro->isChecked();
  s.Eclipses = ckEclipse->isChecked();
  s.Houses = ckHaeuser->isChecked();
  StorePointChecks(cklbAspektplaneten, s.RunningPoints);
  s.Aspects = AspectsToText(StoreAspectChecks(cklbAspekte));
}
