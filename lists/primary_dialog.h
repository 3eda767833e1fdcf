#pragma once
// "Einstellung für Primärliste": period, systems, keys, latitude options,
// direction, significators, promissors, aspects, and the estimate of pairs.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QTabWidget;
class THorBasis;
class TZeitspanneGroupBox;

class TdlgPrimaerParameter : public QDialog {
  Q_OBJECT
public:
  explicit TdlgPrimaerParameter(QWidget* parent = nullptr);
  ~TdlgPrimaerParameter() override;
  void FormClick(THorBasis* radix) { Radix_ = radix; }
  void FormShow();
  // Reads the controls into the global parameters and shows the estimate.
  long Event();
  void ShowEstimate(long estimate);
  // Stores the settings; false (nothing stored) while the estimate is above
  // the limit.
  bool OKBtnClick();

  TZeitspanneGroupBox* zgbZeitraum = nullptr;
  QListWidget* cklbCalc = nullptr;
  QListWidget* cklbKey = nullptr;
  QListWidget* cklbBreite = nullptr;
  QRadioButton* rbDirekt = nullptr;
  QRadioButton* rbConvers = nullptr;
  QRadioButton* rbBoth = nullptr;
  QListWidget* cklbSignifikator = nullptr;
  QListWidget* cklbPromissor = nullptr;
  QCheckBox* ckMondEigenbewegung = nullptr;
  QListWidget* cklbAspekte = nullptr;
  QRadioButton* rbAspekte_oBreite = nullptr;
  QRadioButton* rbAspekteBianchini = nullptr;
  QRadioButton* rbAspekteMorin = nullptr;
  QRadioButton* rbAspZodiakal = nullptr;
  QRadioButton* rbAspMundan = nullptr;
  QLabel* stStatic = nullptr;
  QLabel* stAnzahl = nullptr;
  QTabWidget* tabBook = nullptr;
  QPushButton* OKBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  THorBasis* Radix_ = nullptr;
  bool Filled_ = false;
};
