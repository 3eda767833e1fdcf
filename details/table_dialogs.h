#pragma once
// The option dialogs of the element table, the dignity table and the pair
// half-sums. Each works on a copy and changes its settings on OK only.

#include "core/display_settings.h"
#include "core/settings_lists.h"
#include "core/settings_output.h"

#include <QDialog>

#include <array>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

// The value a percentage cell holds: 60, "60%" or a fraction below 1 (0.6);
// none when it is no number from 0 to 100.
std::optional<int> ParsePercentCell(const std::string& text);
// An integer from 0 to 2000; none otherwise.
std::optional<int> ParseScoreCell(const std::string& text);

// "Einstellung der Elementeliste"
class TdlgElementParam : public QDialog {
public:
  TdlgElementParam(TElementWeights& settings, const std::array<PointCode, 40>& table, QWidget* parent = nullptr);
  // Checks the cell of a grid (score grid or extra grid of page 1 signs,
  // 2 houses) and rewrites it and its partner; recomputes the page's sum.
  void CheckCell(QTableWidget* grid, int row);
  // "Standard" on the page shown.
  void StandardClick();
  int OkClick();

  QTabWidget* Notebook = nullptr;
  QListWidget* cklbAnzeige = nullptr;
  QTableWidget* sgTkzPunkte = nullptr;
  QTableWidget* sgTkzZusatz = nullptr;
  QTableWidget* sgHsPunkte = nullptr;
  QTableWidget* sgHsZusatz = nullptr;
  QLabel* stTkzSumme = nullptr;
  QLabel* stHsSumme = nullptr;
  QPushButton* btStandard = nullptr;

private:
  void FillExtras(QTableWidget* grid, int column);
  void UpdateSum(int column);
  int ExtraValue(int row, int column) const;
  void WriteCell(QTableWidget* grid, int row, const QString& text);
  TElementWeights& Settings_;
  bool Filling_ = false;
};

// "Einstellung traditionelle Astrologie"
class TdlgTradition : public QDialog {
public:
  TdlgTradition(TTraditionSettings& settings, const std::array<PointCode, 40>& table, QWidget* parent = nullptr);
  int OkClick();

  QTabWidget* TabbedNotebook1 = nullptr;
  QListWidget* cklbOptionen = nullptr;
  QListWidget* cklbPlaneten = nullptr;
  std::array<QRadioButton*, 3> rgTriplicity{};
  std::array<QRadioButton*, 2> rgTerms{};

private:
  TTraditionSettings& Settings_;
};

// "Einstellung der Halbsummenliste" of the pair window.
class TdlgHalbsumme2 : public QDialog {
public:
  TdlgHalbsumme2(TMidpointSettings& settings, QWidget* parent = nullptr);
  // Brings mode, divisor and orb into range.
  static void RepairSettings(TMidpointSettings& s);
  // Cancel when nothing changed.
  int OkClick();

  QRadioButton* rbHalbsummen = nullptr;
  QRadioButton* rbSummen = nullptr;
  QRadioButton* rbPlanet = nullptr;
  QRadioButton* rbGrad = nullptr;
  QSpinBox* edTeiler = nullptr;

private:
  TMidpointSettings& Settings_;
};

bool RunElementParamDialog(TdlgElementParam& dialog);
bool RunTraditionDialog(TdlgTradition& dialog);
bool RunHalfSum2Dialog(TdlgHalbsumme2& dialog);
