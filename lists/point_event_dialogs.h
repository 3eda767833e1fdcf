#pragma once
// The settings dialogs of the calendar ("Einstellung für Mundanliste"), the
// axis contacts ("Einstellung für Achsen-Kontakte") and the progressions
// ("Einstellungen für Progressionsliste").

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class THorBasis;
class TZeitspanneGroupBox;

// A date edit that takes "a" for today and keeps its last valid date.
class TDateEdit {
public:
  TDateEdit(QLineEdit* edit, double jd) : Edit(edit), Jd(jd) {}
  // Shows the date.
  void Show();
  // "a" or "A" becomes today; true when the text was replaced.
  bool Change();
  // Reads the text; false when it is not a date (the previous one shows
  // again) or unchanged.
  bool Exit();
  QLineEdit* Edit;
  double Jd;
};

class TdlgMundan : public QDialog {
  Q_OBJECT
public:
  explicit TdlgMundan(QWidget* parent = nullptr);
  ~TdlgMundan() override;

  // The window's radix gives the points' properties; none is needed.
  void FormClick(THorBasis* radix) { Radix_ = radix; }
  void FormShow();
  void OKBtnClick();
  void ckHelioClick();
  void ckRetroClick();
  void edDatumChange(QLineEdit* edit);
  void edDatumExit(QLineEdit* edit);

  QLineEdit* edAnfDatum = nullptr;
  QLineEdit* edEndDatum = nullptr;
  QCheckBox* ckIngress = nullptr;
  QCheckBox* ckRetro = nullptr;
  QCheckBox* ckHelio = nullptr;
  QCheckBox* ckEclipse = nullptr;
  QListWidget* cklbLaufende = nullptr;
  QListWidget* cklbAspektplaneten = nullptr;
  QListWidget* cklbAspekte = nullptr;
  QTabWidget* tabBook = nullptr;
  QPushButton* OKBtn = nullptr;

  double StartDate() const { return start_.Jd; }
  double EndDate() const { return end_.Jd; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  THorBasis* Points();
  THorBasis* Radix_ = nullptr;
  std::unique_ptr<THorBasis> ownPoints_;
  TDateEdit start_{nullptr, 0}, end_{nullptr, 0};
  bool Filled_ = false;
};

class TdlgAchsen : public QDialog {
  Q_OBJECT
public:
  explicit TdlgAchsen(QWidget* parent = nullptr);
  ~TdlgAchsen() override;

  void FormClick(THorBasis* radix) { Radix_ = radix; }
  void FormShow();
  void OKBtnClick();
  void edDatumChange();
  void edDatumExit();
  void edZeitExit(QLineEdit* edit);

  QLineEdit* edDatum = nullptr;
  QLineEdit* edAnfZeit = nullptr;
  QLineEdit* edEndZeit = nullptr;
  QCheckBox* ckACMC = nullptr;
  QCheckBox* ckDCIC = nullptr;
  QCheckBox* ckHaeuser = nullptr;
  QCheckBox* ckZodiak = nullptr;
  QListWidget* cklbAspektplaneten = nullptr;
  QListWidget* cklbAspekte = nullptr;
  QLineEdit* edOrt = nullptr;
  QLineEdit* edLaenge = nullptr;
  QLineEdit* edBreite = nullptr;
  QLineEdit* edLand = nullptr;
  QLineEdit* edZeitzone = nullptr;
  QLineEdit* edHaussystem = nullptr;
  QTabWidget* tabBook = nullptr;
  QPushButton* OKBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  THorBasis* Radix_ = nullptr;
  TDateEdit date_{nullptr, 0};
  double startHour_ = 0, stopHour_ = 24;
  bool Filled_ = false;
};

class TdlgProgressParameter : public QDialog {
  Q_OBJECT
public:
  explicit TdlgProgressParameter(QWidget* parent = nullptr);
  ~TdlgProgressParameter() override;

  void FormClick(THorBasis* radix) { Radix_ = radix; }
  void FormShow();
  void OKBtnClick();

  TZeitspanneGroupBox* zgbZeitraum = nullptr;
  QCheckBox* ckIngress = nullptr;
  QCheckBox* ckRetro = nullptr;
  QCheckBox* ckEclipse = nullptr;
  QCheckBox* ckHaeuser = nullptr;
  QListWidget* cklbAspektplaneten = nullptr;
  QListWidget* cklbAspekte = nullptr;
  QTabWidget* tabBook = nullptr;
  QPushButton* OKBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  THorBasis* Radix_ = nullptr;
  bool Filled_ = false;
};

// The settings repairs of the three lists.
void RepairCalendarSettings();
void RepairAxisContactSettings();
void RepairProgressionSettings();
