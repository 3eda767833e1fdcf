#pragma once
// The period editor: start and end of a period, each as a date and as an age
// counted from a base date (the birth). Dates are Julian days at 0h.
//
// Typing "a" alone into a date edit puts today there. Leaving a date edit
// reads the date (an unreadable one gives the previous date back); a start
// after the end moves the end with it, an end before the start the start.
// Leaving an age edit sets its date to base + age * 365.25 days, at 0h, unless
// that start would fall after the end or that end before the start.

#include "core/ui/compound_box.h"

#include <string>

class QLabel;
class QLineEdit;

class TZeitspanneForm : public TCompoundForm {
  Q_OBJECT
public:
  explicit TZeitspanneForm(QWidget* parent = nullptr);

  QLabel* stAnfDatum;
  QLabel* stAnfAlter;
  QLabel* stEndDatum;
  QLabel* stEndAlter;
  QLineEdit* edAnfDatum;
  QLineEdit* edAnfAlter;
  QLineEdit* edEndDatum;
  QLineEdit* edEndAlter;

  double StartDate, EndDate, BaseDate;
  bool AgesEnabled = true;

  void SetDate(bool start, double jd);
  void SetAgeEnabled(bool enabled);

private:
  void DateTyped(QLineEdit* edit, const QString& text);
  void LeaveDate(bool start);
  void LeaveAge(bool start);
  // Stores a date (0h) and shows it, keeping start <= end.
  void CommitDate(bool start, double jd);
  void ShowAge(bool start);
};

class TZeitspanneGroupBox : public TCompoundRowsBox {
  Q_OBJECT
public:
  explicit TZeitspanneGroupBox(QWidget* parent = nullptr);

  double GetStartDate() const;
  double GetEndDate() const;
  void SetStartDate(double jd);
  void SetEndDate(double jd);
  // The base of the ages; start and end are set anew, so the ages follow.
  void SetBirthDate(double jd);
  bool GetAgeEnabled() const;
  void SetAgeEnabled(bool enabled);

  void SetLabelAnfDatumCaption(const QString& s);
  void SetLabelAnfAlterCaption(const QString& s);
  void SetLabelEndDatumCaption(const QString& s);
  void SetLabelEndAlterCaption(const QString& s);

  TZeitspanneForm* Period() const;

protected:
  bool IsEditor(const QWidget* w) const override;
};

// Julian day at 0h of the day a moment falls on.
double JDAt0h(double jd);
