/*
 * Edits the transit part of the shared event settings: the period around today, the orb, the
 * position column and the two point sets. The constructor only builds and wires the controls; the
 * first show fills them from the settings. From then on edits live in the controls and in the last
 * accepted orb, and only OK writes them back. The radix has to be handed over before the filling,
 * since it decides whether ages are offered and which running points can be chosen.
 */
#include "lists/transit_dialog.h"

#include "calc/horoscope.h"
#include "calc/points.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/texts.h"
#include "core/shell_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/page_book.h"
#include "core/ui/period_box.h"

#include <QCheckBox>
#include <QDialogButtonBox>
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

TEventSettings& Settings() { return Parameter()->Main.Events; }

// Top-to-bottom flow with wrapping makes the rows run on in further columns, laid out anew when
// the list is resized.
QListWidget* PointList(QWidget* parent, const char* name)
{
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setMinimumSize(420, 250);
  return list;
}

}  // namespace

TdlgTransitParameter::TdlgTransitParameter(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgTransitParameter"));
  setWindowTitle(QStringLiteral("Einstellung für Transitliste"));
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
  auto* transit = new QGroupBox(QStringLiteral("Transit"), general);
  auto* transitLayout = new QHBoxLayout(transit);
  auto* orbLabel = new QLabel(QStringLiteral("Transit-&Orbis:"), transit);
  edOrbis = new QLineEdit(transit);
  edOrbis->setObjectName(QStringLiteral("edOrbis"));
  orbLabel->setBuddy(edOrbis);
  ckPositionen = new QCheckBox(QStringLiteral("Anzeige der Positionen"), transit);
  ckPositionen->setObjectName(QStringLiteral("ckPositionen"));
  transitLayout->addWidget(orbLabel);
  transitLayout->addWidget(edOrbis);
  transitLayout->addWidget(ckPositionen);
  generalLayout->addWidget(transit);
  generalLayout->addStretch(1);
  tabBook->addTab(general, QStringLiteral("Allgemein"));

  auto* sets = new QWidget;
  auto* setsLayout = new QVBoxLayout(sets);
  setsLayout->addWidget(new QLabel(QStringLiteral("Radix-Punkte"), sets));
  cklbRadixPunkte = PointList(sets, "cklbRadixPunkte");
  setsLayout->addWidget(cklbRadixPunkte);
  setsLayout->addWidget(new QLabel(QStringLiteral("Laufende Punkte"), sets));
  cklbLaufende = PointList(sets, "cklbLaufende");
  setsLayout->addWidget(cklbLaufende);
  tabBook->addTab(sets, QStringLiteral("Planetensätze"));
  FitBookToPage(tabBook, true);

  auto* buttons = new QDialogButtonBox(this);
  OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  QPushButton* help = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("HelpBtn"));
  layout->addWidget(buttons);
  // The settings are stored before the dialog closes, so a caller that sees it accepted already
  // finds the new values.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    OKBtnClick();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { ShellServices().ShowContextHelp(HelpContextOf(this)); });
  connect(edOrbis, &QLineEdit::editingFinished, this, &TdlgTransitParameter::edOrbisExit);

  // The dialog's help is the transit list's topic.
  setProperty("helpContext", 404);
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgTransitParameter", 0);
}

TdlgTransitParameter::~TdlgTransitParameter() { ReleaseExtBasis(this); }

void TdlgTransitParameter::showEvent(QShowEvent* event)
{
  // Filled once only: hiding and showing the dialog again keeps unsaved edits, and a direct call
  // of FormShow before the first show is not repeated.
  if (!Filled_) FormShow();
  QDialog::showEvent(event);
}

void TdlgTransitParameter::FormShow()
{
  Filled_ = true;
  TEventSettings& s = Settings();
  // Only a negative sum means that the end lies before the start. One negative value is valid: -10
  // before and 25 after run from 10 to 25 days after today. The repair goes straight into the
  // settings, so it stays even after a cancel.
  if (s.TransitDaysBefore + s.TransitDaysAfter < 0) {
    s.TransitDaysBefore = 5;
    s.TransitDaysAfter = 25;
  }
  if (s.TransitOrb < 0) s.TransitOrb = 1;
  // Without a radix, ages are off and no birth date is read.
  const bool ages = Radix_ && Radix_->AllowsAge();
  zgbZeitraum->SetAgeEnabled(ages);
  if (ages) zgbZeitraum->SetBirthDate(Radix_->GetBirthTime().GetJulianDay());
  const double today = TodayJD();
  zgbZeitraum->SetStartDate(today - s.TransitDaysBefore);
  zgbZeitraum->SetEndDate(today + s.TransitDaysAfter);
  Orb_ = s.TransitOrb;
  edOrbis->setText(QString::fromStdString(FormatDegrees(2, Orb_)));
  ckPositionen->setChecked(s.TransitPositions);
  const auto& table = Parameter()->PlanetTable;
  // Row p - 1 stands for list position p, as position 0 has no row; the storing on OK relies on
  // this order. Positions beyond the end of a short set count as off.
  auto fill = [&](QListWidget* list, const TPlanetSelection& set, bool running) {
    list->clear();
    for (int p = 1; p < 40; ++p) {
      const PointCode code = table[static_cast<size_t>(p)];
      auto* item = new QListWidgetItem(QString::fromStdString(PlanetName(code)), list);
      const bool on = static_cast<size_t>(p) < set.size() && set[static_cast<size_t>(p)];
      bool allowed = true;
      if (running) {
        CPlanBasis* point = Radix_ ? Radix_->PlanetObject(p) : nullptr;
        // A running point must typically move less than 20 degrees a day in either direction and
        // be no time point; without a radix only the motion is tested.
        allowed = std::fabs(TypicalDailyMotion(code)) < 20 && !(point && point->IsTimePoint());
      }
      // A point that is not allowed is greyed and unchecked, so OK also removes it from a stored
      // set that had it.
      item->setFlags(allowed ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemIsUserCheckable);
      item->setCheckState(on && allowed ? Qt::Checked : Qt::Unchecked);
    }
  };
  fill(cklbRadixPunkte, s.TransitRadix, false);
  fill(cklbLaufende, s.TransitRunning, true);
  tabBook->setCurrentIndex(0);
}

// Unreadable, negative or infinite input leaves the last accepted orb in force, and the field is
// rewritten from it.
void TdlgTransitParameter::edOrbisExit()
{
  double value = 0;
  int32_t error = 0;
  ParseNumberText(edOrbis->text().toStdString(), value, error);
  if (error == 0 && value >= 0 && std::isfinite(value)) Orb_ = value;
  edOrbis->setText(QString::fromStdString(FormatDegrees(2, Orb_)));
}

void TdlgTransitParameter::OKBtnClick()
{
  OKBtn->setFocus();
  // Takes over the typed orb even when no loss of focus has ended the editing.
  edOrbisExit();
  TEventSettings& s = Settings();
  const double today = TodayJD();
  // Dates become whole-day distances from today, read anew here: a start 5 days ago gives 5, one 3
  // days ahead gives -3.
  s.TransitDaysBefore = static_cast<int32_t>(std::lround(today - zgbZeitraum->GetStartDate()));
  s.TransitDaysAfter = static_cast<int32_t>(std::lround(zgbZeitraum->GetEndDate() - today));
  s.TransitOrb = Orb_;
  s.TransitPositions = ckPositionen->isChecked();
  // Replaces the whole set with 40 entries; row i goes to entry i + 1, and entry 0 stays 0.
  auto store = [](QListWidget* list, TPlanetSelection& set) {
    set.assign(40, 0);
    for (int i = 0; i < list->count(); ++i)
      set[static_cast<size_t>(i + 1)] = list->item(i)->checkState() == Qt::Checked ? 1 : 0;
  };
  store(cklbRadixPunkte, s.TransitRadix);
  store(cklbLaufende, s.TransitRunning);
}
