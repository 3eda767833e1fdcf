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
class QSpinBox;

// "Einstellungen für astronomische Details"
class TdlgDetails : public QDialog {
public:
  TdlgDetails(TAstronomicalDetailSettings& settings, QWidget* parent = nullptr);
  // OK: stores the choices; the dialog's result.
  int OkClick();
  void UpdateHouseControls();

  QCheckBox* ckCivil = nullptr;
  std::array<QCheckBox*, 8> Quantities{};
  std::array<QSpinBox*, 14> Precisions{};  // -1 "aus", 0 degrees, 1 minutes, 2 seconds
  QCheckBox* ckHaus = nullptr;
  QCheckBox* ck12Cusps = nullptr;
  QRadioButton* rbDefault = nullptr;
  QRadioButton* rbHausWahl = nullptr;
  QComboBox* cbHaussystem = nullptr;

private:
  TAstronomicalDetailSettings& Settings_;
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
