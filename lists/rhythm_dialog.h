#pragma once
// "Einstellung für Rhythmusliste" and its editor of group destiny points
// "Eingabe Gruppenschicksalspunkte".

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class THorBasis;
class TEventListEngine;
class TZeitspanneGroupBox;

void RepairRhythmSettings();

class TdlgGruppenEdit : public QDialog {
  Q_OBJECT
public:
  explicit TdlgGruppenEdit(QWidget* parent = nullptr);
  void FormShow();
  // False when the value is no zodiac position (the edit keeps the focus).
  bool edWertExit();
  // Reads the value again and makes the points; false keeps the dialog open.
  bool btOkClick();
  void SetValue(double value);

  QLineEdit* edWert = nullptr;
  QLineEdit* edText = nullptr;
  QComboBox* cbSpiegel = nullptr;
  QPushButton* btOk = nullptr;
  std::array<double, 9> Values{};
  int Count = 0;

private:
  double Value_ = 0;
};

class TdlgRhythmusParameter : public QDialog {
  Q_OBJECT
public:
  explicit TdlgRhythmusParameter(QWidget* parent = nullptr);
  ~TdlgRhythmusParameter() override;

  // The window: its radix gives the age base; its rhythm list is freed on OK.
  void FormClick(THorBasis* radix, TEventListEngine* engine)
  {
    Radix_ = radix;
    Engine_ = engine;
  }
  void FormShow();
  void OKBtnClick();
  void edWertExit();
  void cbHoroskopartChange();
  void edSolarnummerChange();
  void RecalcJdRad();
  void btNeuClick();
  void btEditClick();
  void btDelClick();
  // The editor of group points runs through this (tests answer it).
  bool RunEditor(TdlgGruppenEdit& editor);

  TZeitspanneGroupBox* zgbZeitraum = nullptr;
  QComboBox* cbHoroskopart = nullptr;
  QSpinBox* edSolarnummer = nullptr;
  QSpinBox* edStarthaus = nullptr;
  QLabel* stGueltig = nullptr;
  QListWidget* cklbRadixPunkte = nullptr;
  QLineEdit* edWert = nullptr;
  QComboBox* cbEinheit = nullptr;
  QComboBox* cbRichtung = nullptr;
  QTableWidget* sgGrp = nullptr;
  QPushButton* btNeu = nullptr;
  QPushButton* btEdit = nullptr;
  QPushButton* btDel = nullptr;
  QTabWidget* tabBook = nullptr;
  QPushButton* OKBtn = nullptr;
  bool TableChanged = false;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void SetRow(int row, double value, const QString& text);
  THorBasis* Radix_ = nullptr;
  TEventListEngine* Engine_ = nullptr;
  double Interval_ = 7;
  int LastSolar_ = 1;
  bool Filled_ = false;
};
