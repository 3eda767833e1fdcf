#pragma once
// The small modal dialogs of the chart window: the fixed stars drawn in
// charts ("Fixsterne für Grafik"), the point aspect, the start house of the
// house rotation, the ruler system and the divisor prompt. Each is made by
// its caller, shown through the dialog service and freed.

#include "calc/astro/fixed_stars.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

// The data-file id of the chart's fixed-star list.
inline constexpr int16_t kFixGrafFileId = 452;

class TdlgFixsterneGrafik : public QDialog {
  Q_OBJECT
public:
  // path: the list file; empty means the data-file table's.
  explicit TdlgFixsterneGrafik(std::string path = {}, QWidget* parent = nullptr);
  ~TdlgFixsterneGrafik() override;

  // Loads the list and fills the grid; a missing file gives one empty row.
  void FormShow();
  void btNeuClick();
  void btEditClick();
  void btDelClick();
  // Writes the list; false (dialog stays open) when the file cannot be written.
  bool OKBtnClick();
  int Execute();

  int RowCount() const { return static_cast<int>(Rows_.size()); }
  TFixstern* StarOfRow(int row);  // rows from 1
  int CurrentRow() const;         // from 1; 0 without one
  void SetCurrentRow(int row);

  QTableWidget* sgFixsterne = nullptr;
  QPushButton* btNeu = nullptr;
  QPushButton* btEdit = nullptr;
  QPushButton* btDel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

private:
  void PutRow(int row);
  void CellEdited(int row, int column);
  void AppendEmptyRow();

  std::string Path_;
  std::vector<std::unique_ptr<TFixstern>> Rows_;
  bool Filling_ = false;
};

class TdlgPunktAspekt : public QDialog {
  Q_OBJECT
public:
  explicit TdlgPunktAspekt(QWidget* parent = nullptr);
  ~TdlgPunktAspekt() override;

  void FormShow();
  void edWinkelExit();
  void edOrbisExit();
  void btAspFilePClick();
  void btOkClick();
  int Execute();

  // Mode 0 read, 1 write, on the free point-aspect file.
  void ExchangeFreeAspect(uint8_t mode);

  double Angle = 0;
  double Orb = 0;
  std::string OrbFile;

  QRadioButton* rbFrei = nullptr;
  QRadioButton* rbDatei = nullptr;
  QLineEdit* edWinkel = nullptr;
  QLineEdit* edOrbis = nullptr;
  QPushButton* btAspFileP = nullptr;
  QLabel* stOrbDatei = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;

private:
  void UpdateEnabled();
};

// The name of the free point-aspect orb file.
inline constexpr const char* kFreeAspectName = "#FREIASP";
// Its path in the orb folder.
std::string FreeAspectFilePath();

class TdlgHausWahl : public QDialog {
  Q_OBJECT
public:
  explicit TdlgHausWahl(QWidget* parent = nullptr);
  ~TdlgHausWahl() override;
  // Shows "StartHaus-Drehung"; OK stores it.
  int Execute();
  QSpinBox* seHaus = nullptr;
};

class TdlgRegSyst : public QDialog {
  Q_OBJECT
public:
  explicit TdlgRegSyst(QWidget* parent = nullptr);
  ~TdlgRegSyst() override;
  // Shows "Herrschersystem"; OK stores the chosen index.
  int Execute();
  QRadioButton* rbModern = nullptr;
  QRadioButton* rbTraditionell = nullptr;
};

class TdlgGetInteger : public QDialog {
  Q_OBJECT
public:
  explicit TdlgGetInteger(QWidget* parent = nullptr);
  ~TdlgGetInteger() override;
  QLabel* stPrompt = nullptr;
  QSpinBox* seValue = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;
};

// "Abfrage" with "&Teiler:" and a spin edit 1..360 showing value; OK stores
// the spin edit's value. Answers whether OK was pressed.
bool AskDivisor(int& value);
