#pragma once
// The option dialogs of the details pages: astronomical details, half-sums
// and the total list. Each changes its settings block on OK only.

#include "core/settings_output.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class TSpinButton;
class QSpinBox;

// "Einstellungen für astronomische Details"
class TdlgDetails : public QDialog {
public:
  TdlgDetails(TAstronomicalDetailSettings& settings, QWidget* parent = nullptr);
  // OK: stores the choices; the dialog's result.
  int OkClick();
  void UpdateHouseControls();

  // The precision of a planet-table column: -1 "aus", 0 degrees, 1 minutes, 2 seconds.
  int Precision(int column) const { return Precision_[static_cast<size_t>(column)]; }
  void SetPrecision(int column, int precision);
  // One step up or down, within "aus" and seconds.
  void StepPrecision(int column, int step);

  QCheckBox* ckCivil = nullptr;
  QScrollArea* scrlAstronomical = nullptr;
  std::array<QCheckBox*, 8> Quantities{};
  QScrollArea* scrlPlaneten = nullptr;
  // Per column a read-only edit with the precision text and its spin button.
  std::array<QLineEdit*, 14> Precisions{};
  std::array<TSpinButton*, 14> PrecisionSpins{};
  QCheckBox* ckHaus = nullptr;
  QCheckBox* ck12Cusps = nullptr;
  QRadioButton* rbDefault = nullptr;
  QRadioButton* rbHausWahl = nullptr;
  QComboBox* cbHaussystem = nullptr;

private:
  TAstronomicalDetailSettings& Settings_;
  std::array<int, 14> Precision_{};
};

// "Einstellung der Halbsummenliste"
class TdlgHalbsummen : public QDialog {
public:
  TdlgHalbsummen(TMidpointSettings& settings, QWidget* parent = nullptr);
  // OK: stores form, order, half axes and orb; Cancel when nothing changed.
  int OkClick();

  std::array<QRadioButton*, 4> Forms{};
  QRadioButton* rbPlanet = nullptr;
  QRadioButton* rbGrad = nullptr;
  QSpinBox* edTeiler = nullptr;
  QLineEdit* edOrbis = nullptr;

private:
  TMidpointSettings& Settings_;
};

// "Einstellungen für Gesamtliste"
class TdlgGesamtliste : public QDialog {
public:
  TdlgGesamtliste(TOverallListSettings& settings, QWidget* parent = nullptr);
  int OkClick();

  QSpinBox* edTeiler = nullptr;
  std::array<QCheckBox*, 7> Sources{};
  QCheckBox* ckSort = nullptr;

private:
  TOverallListSettings& Settings_;
};

// Runs a dialog through the dialog service; true on OK.
bool RunDetailsDialog(TdlgDetails& dialog);
bool RunHalfSumDialog(TdlgHalbsummen& dialog);
bool RunTotalListDialog(TdlgGesamtliste& dialog);
