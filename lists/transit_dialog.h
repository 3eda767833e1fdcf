#pragma once
// "Einstellung für Transitliste": the period, the extra orb, the position
// column and the two point sets of the transit list.

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QPushButton;
class THorBasis;
class TZeitspanneGroupBox;

class TdlgTransitParameter : public QDialog {
  Q_OBJECT
public:
  explicit TdlgTransitParameter(QWidget* parent = nullptr);
  ~TdlgTransitParameter() override;

  // The window that opens the dialog; its radix gives the base of ages and
  // the points that follow the clock.
  void FormClick(THorBasis* radix) { Radix_ = radix; }
  // Fills the controls from the settings (also run when shown).
  void FormShow();
  void edOrbisExit();
  void OKBtnClick();

  TZeitspanneGroupBox* zgbZeitraum = nullptr;
  QLineEdit* edOrbis = nullptr;
  QCheckBox* ckPositionen = nullptr;
  QListWidget* cklbRadixPunkte = nullptr;
  QListWidget* cklbLaufende = nullptr;
  QTabWidget* tabBook = nullptr;
  QPushButton* OKBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  THorBasis* Radix_ = nullptr;
  double Orb_ = 1;
  bool Filled_ = false;
};
