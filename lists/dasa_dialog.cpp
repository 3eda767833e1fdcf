/*
 * Edits the period of the dasa list as two day offsets around today, held in the shared
 * parameters. The first show fills the period box from them through FormShow, and OK turns the
 * dates back into offsets and sets Stored before the dialog closes. FormClick has to hand over the
 * chart before that first show, because the age entry depends on it.
 */
#include "lists/dasa_dialog.h"

#include "calc/horoscope.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/period_box.h"
#include "lists/dasa_list.h"
#include "lists/list_dialog_parts.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

std::function<void(QWidget*)>& AyanamsaDialogHook()
{
  // One function object for the whole program, created on the first call; callers assign to it
  // through the returned reference.
  static std::function<void(QWidget*)> hook;
  return hook;
}

TdlgDasaParameter::TdlgDasaParameter(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgDasaParameter"));
  setWindowTitle(QStringLiteral("Einstellungen für Dasa-Liste"));
  auto* layout = new QVBoxLayout(this);
  zgbZeitraum = new TZeitspanneGroupBox(this);
  zgbZeitraum->setObjectName(QStringLiteral("zgbZeitraum"));
  zgbZeitraum->setTitle(QStringLiteral("Zeitraum"));
  layout->addWidget(zgbZeitraum);
  auto* buttons = new QDialogButtonBox(this);
  btAyanamsa = buttons->addButton(QStringLiteral("A&yanamsa"), QDialogButtonBox::ActionRole);
  btAyanamsa->setObjectName(QStringLiteral("btAyanamsa"));
  OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  QPushButton* help = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("HelpBtn"));
  layout->addWidget(buttons);
  // The values are taken over before accept, so Stored is already right when a modal caller gets
  // control back.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    OKBtnClick();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btAyanamsa, &QPushButton::clicked, this, &TdlgDasaParameter::btAyanamsaClick);
  SetHelpContextAll(this, 1327);
  KeepDialogSize(this);
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgDasaParameter", 0);
}

TdlgDasaParameter::~TdlgDasaParameter() { ReleaseExtBasis(this); }

void TdlgDasaParameter::showEvent(QShowEvent* event)
{
  // Only the first show fills the box; showing the same dialog again keeps what was entered.
  if (!Filled_) FormShow();
  QDialog::showEvent(event);
}

void TdlgDasaParameter::FormShow()
{
  Filled_ = true;
  RepairDasaSettings();
  const TDasaListSettings& s = Parameter()->Main.Dasa;
  const bool ages = Radix_ && Radix_->AllowsAge();
  zgbZeitraum->SetAgeEnabled(ages);
  if (ages) zgbZeitraum->SetBirthDate(Radix_->GetBirthDateJulianDay());
  const double today = TodayJD();
  // Offsets rather than dates are kept, so the period moves along with the current day.
  zgbZeitraum->SetStartDate(today - s.DaysBefore);
  zgbZeitraum->SetEndDate(today + s.DaysAfter);
}

void TdlgDasaParameter::btAyanamsaClick()
{
  if (AyanamsaDialogHook()) AyanamsaDialogHook()(this);
}

void TdlgDasaParameter::OKBtnClick()
{
  // Moving the focus makes a date field still being edited lose it before the dates are read.
  OKBtn->setFocus();
  TDasaListSettings& s = Parameter()->Main.Dasa;
  const double today = TodayJD();
  // Rounding absorbs fractions from the date arithmetic, so 4.9999 days count as 5. A start after
  // today gives a negative offset.
  const auto before = static_cast<int32_t>(std::lround(today - zgbZeitraum->GetStartDate()));
  const auto after = static_cast<int32_t>(std::lround(zgbZeitraum->GetEndDate() - today));
  Stored = before != s.DaysBefore || after != s.DaysAfter;
  if (!Stored) return;
  s.DaysBefore = before;
  s.DaysAfter = after;
}
