/*
 * Edits a period through four line edits kept in step with three stored days: start, end and the
 * base of the ages. Input is taken when an edit is left: LeaveDate parses the text and hands the
 * day to CommitDate, while LeaveAge turns the age into a date text and goes on through LeaveDate.
 * Values set by the program come in through SetDate, which does not order start and end. The group
 * box hosts the form and forwards to it.
 */
#include "core/ui/period_box.h"

#include "core/format.h"
#include "core/julian.h"
#include "core/parse.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <cstdio>

namespace {

// Ages count mean years, so a whole age need not fall on the birthday: 30 * 365.25 = 10957.5,
// which JDAt0h cuts to 10957 days after the base.
constexpr double kDaysPerYear = 365.25;

QString Text(const std::string& s) { return QString::fromStdString(s); }

// One decimal is all an age edit shows. LeaveAge compares these texts, so another precision here
// also changes which entries count as edits.
std::string AgeText(double years)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", years);
  return buf;
}

}  // namespace

// Julian days begin at noon, so midnight has the fraction .5: 2451545.0 gives trunc(2451544.5) +
// 0.5 = 2451544.5. A positive value already at 0h comes back unchanged, which the equality tests
// in LeaveDate and LeaveAge build on.
double JDAt0h(double jd) { return std::trunc(jd - 0.5) + 0.5; }

TZeitspanneForm::TZeitspanneForm(QWidget* parent) : TCompoundForm(parent)
{
  resize(280, 150);
  const auto row = [this](QLabel*& label, QLineEdit*& edit, const char* caption, const char* labelName,
                          const char* editName, int k) {
    label = new QLabel(QString::fromUtf8(caption), this);
    label->setObjectName(labelName);
    label->move(8, 24 + k * 30);
    edit = new QLineEdit(this);
    edit->setObjectName(editName);
    edit->setGeometry(100, 22 + k * 30, 170, 25);
    label->setBuddy(edit);
  };
  row(stAnfDatum, edAnfDatum, "&Start-Datum:", "stAnfDatum", "edAnfDatum", 0);
  row(stAnfAlter, edAnfAlter, "Start-&Alter:", "stAnfAlter", "edAnfAlter", 1);
  row(stEndDatum, edEndDatum, "End-&Datum:", "stEndDatum", "edEndDatum", 2);
  row(stEndAlter, edEndAlter, "&End-Alter:", "stEndAlter", "edEndAlter", 3);

  StartDate = TodayJD();
  EndDate = StartDate + 2;
  BaseDate = StartDate;
  edAnfDatum->setText(Text(FormatDateDMY(StartDate)));
  edEndDatum->setText(Text(FormatDateDMY(EndDate)));
  ShowAge(true);
  ShowAge(false);

  // Connected through the form, so nothing runs once the form is gone.
  for (QLineEdit* e : {edAnfDatum, edEndDatum})
    connect(e, &QLineEdit::textEdited, this, [this, e](const QString& t) { DateTyped(e, t); });
  connect(edAnfDatum, &QLineEdit::editingFinished, this, [this] { LeaveDate(true); });
  connect(edEndDatum, &QLineEdit::editingFinished, this, [this] { LeaveDate(false); });
  connect(edAnfAlter, &QLineEdit::editingFinished, this, [this] { LeaveAge(true); });
  connect(edEndAlter, &QLineEdit::editingFinished, this, [this] { LeaveAge(false); });
}

void TZeitspanneForm::DateTyped(QLineEdit* edit, const QString& text)
{
  if (text != QLatin1String("a") && text != QLatin1String("A")) return;
  // setText does not emit textEdited, so this does not come back here. The focus then moves on,
  // and leaving the edit lets LeaveDate read the new text.
  edit->setText(Text(DatumStr(6, TodayJD())));
  for (QWidget* next = edit->nextInFocusChain(); next && next != edit; next = next->nextInFocusChain())
    if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(next->window())) {
      next->setFocus(Qt::TabFocusReason);
      break;
    }
}

void TZeitspanneForm::ShowAge(bool start)
{
  if (!AgesEnabled) return;
  const double date = start ? StartDate : EndDate;
  (start ? edAnfAlter : edEndAlter)->setText(Text(AgeText((date - BaseDate) / kDaysPerYear)));
}

void TZeitspanneForm::CommitDate(bool start, double jd)
{
  (start ? StartDate : EndDate) = jd;
  (start ? edAnfDatum : edEndDatum)->setText(Text(FormatDateDMY(jd)));
  ShowAge(start);
  // The other date follows by a second call, which ends there because both are then equal: start
  // 10 with end 5 makes the end 10.
  if (start && StartDate > EndDate) CommitDate(false, StartDate);
  if (!start && EndDate < StartDate) CommitDate(true, EndDate);
}

void TZeitspanneForm::LeaveDate(bool start)
{
  QLineEdit* edit = start ? edAnfDatum : edEndDatum;
  const double stored = start ? StartDate : EndDate;
  double jd = 0;
  int32_t error = 0;
  DateTextToJD(edit->text().toStdString(), jd, error);
  if (error != 0) {
    edit->setText(Text(FormatDateDMY(stored)));
    return;
  }
  jd = JDAt0h(jd);
  if (jd == stored) return;
  CommitDate(start, jd);
}

void TZeitspanneForm::LeaveAge(bool start)
{
  QLineEdit* edit = start ? edAnfAlter : edEndAlter;
  const double stored = start ? StartDate : EndDate;
  int32_t error = 0;
  const double age = ReadFloatText(edit->text().trimmed().toStdString(), error);
  // The shown age is rounded, so an edit left untouched must not be computed back: 30 days show as
  // 0.1, and 0.1 years would move the date to day 36.
  if (error == 0 && AgeText(age) == AgeText((stored - BaseDate) / kDaysPerYear)) return;
  double jd = error == 0 && std::isfinite(age) ? JDAt0h(BaseDate + age * kDaysPerYear) : stored;
  // Unlike a typed date, an age that would cross the other date is refused and does not push that
  // date along.
  if ((start && jd > EndDate) || (!start && jd < StartDate)) jd = stored;
  if (jd == stored) {
    // Nothing taken: the age shows the stored date's again.
    ShowAge(start);
    return;
  }
  (start ? edAnfDatum : edEndDatum)->setText(Text(FormatDateDMY(jd)));
  LeaveDate(start);
}

// Sets one date without moving the other, so a caller may set both in either order; start <= end
// is then up to the caller.
void TZeitspanneForm::SetDate(bool start, double jd)
{
  jd = JDAt0h(jd);
  (start ? StartDate : EndDate) = jd;
  (start ? edAnfDatum : edEndDatum)->setText(Text(FormatDateDMY(jd)));
  ShowAge(start);
}

void TZeitspanneForm::SetAgeEnabled(bool enabled)
{
  AgesEnabled = enabled;
  edAnfAlter->setEnabled(enabled);
  edEndAlter->setEnabled(enabled);
}

// ---------------------------------------------------------------------------

TZeitspanneGroupBox::TZeitspanneGroupBox(QWidget* parent) : TCompoundRowsBox(parent)
{
  // The form has to be in place first, since the caption setters reach it through Period().
  SetForm(std::make_unique<TZeitspanneForm>());
  SetLabelAnfDatumCaption(QStringLiteral("&Start-Datum:"));
  SetLabelAnfAlterCaption(QStringLiteral("&Start-&Alter:"));
  SetLabelEndDatumCaption(QStringLiteral("End-&Datum:"));
  SetLabelEndAlterCaption(QStringLiteral("&End-Alter:"));
  ApplyRows();
}

TZeitspanneForm* TZeitspanneGroupBox::Period() const
{
  return static_cast<TZeitspanneForm*>(Form());
}

bool TZeitspanneGroupBox::IsEditor(const QWidget* w) const
{
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w);
}

double TZeitspanneGroupBox::GetStartDate() const { return Period()->StartDate; }
double TZeitspanneGroupBox::GetEndDate() const { return Period()->EndDate; }
void TZeitspanneGroupBox::SetStartDate(double jd) { Period()->SetDate(true, jd); }
void TZeitspanneGroupBox::SetEndDate(double jd) { Period()->SetDate(false, jd); }

void TZeitspanneGroupBox::SetBirthDate(double jd)
{
  Period()->BaseDate = JDAt0h(jd);
  // Setting each date to its own value leaves the period alone and makes ShowAge count from the
  // new base.
  SetStartDate(Period()->StartDate);
  SetEndDate(Period()->EndDate);
}

bool TZeitspanneGroupBox::GetAgeEnabled() const { return Period()->AgesEnabled; }
void TZeitspanneGroupBox::SetAgeEnabled(bool enabled) { Period()->SetAgeEnabled(enabled); }

void TZeitspanneGroupBox::SetLabelAnfDatumCaption(const QString& s)
{
  Period()->stAnfDatum->setText(s);
  ApplyRows();
}
void TZeitspanneGroupBox::SetLabelAnfAlterCaption(const QString& s)
{
  Period()->stAnfAlter->setText(s);
  ApplyRows();
}
void TZeitspanneGroupBox::SetLabelEndDatumCaption(const QString& s)
{
  Period()->stEndDatum->setText(s);
  ApplyRows();
}
void TZeitspanneGroupBox::SetLabelEndAlterCaption(const QString& s)
{
  Period()->stEndAlter->setText(s);
  ApplyRows();
}
