#pragma once
// "Grafikeinstellung", the chart window's settings dialog (picture type,
// divisor, layout file, rotation, symbol size and display options, tried
// with "&Test" and taken back by Cancel), and "Grafik-Auswahl", the plain
// chooser of a layout file for one layout number.

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IChartWindow;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The settings the dialog edits, as a block.
struct TChartSettingsValues {
  int Layout = 1;
  int Function = 0;
  int32_t DegreeDivisor = 1;
  double Harmonic = 1;
  std::array<std::string, 14> Files;
  std::array<int32_t, 10> Rotation{};
  std::array<double, 10> SymbolSize{};
  bool Heliocentric = false;
  bool operator==(const TChartSettingsValues&) const = default;
};

class TdlgGrafikParams : public QDialog {
  Q_OBJECT
public:
  explicit TdlgGrafikParams(IChartWindow* owner, QWidget* parent = nullptr);
  ~TdlgGrafikParams() override;

  void FormShow();
  // Reads what the controls show into the working values.
  void ReadControls();
  void TestBtnClick();
  void OKBtnClick();
  void CancelBtnClick();
  void btFixsternClick();
  int Execute();

  const TChartSettingsValues& Working() const { return Work_; }
  bool ChangedFlag() const { return Changed_; }

  QTabWidget* Notebook = nullptr;
  QGroupBox* rgHorDarst = nullptr;
  QButtonGroup* HorDarstButtons = nullptr;
  QLineEdit* edTeiler = nullptr;
  QGroupBox* rgGrafDef = nullptr;
  QButtonGroup* GrafDefButtons = nullptr;
  QComboBox* cbHorizont = nullptr;
  QLineEdit* edPlanetSize = nullptr;
  QCheckBox* ckHelio = nullptr;
  QCheckBox* ckStundenherr = nullptr;
  QCheckBox* ckRx = nullptr;
  QCheckBox* ckSpeicher = nullptr;
  QCheckBox* ckAcMc = nullptr;
  QPushButton* btFixstern = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* TestBtn = nullptr;

  // The layout number of each item of the list shown; the list's captions.
  const std::vector<int>& ItemLayouts() const { return *Table_; }
  QStringList ItemCaptions() const;
  int SelectedItem() const;
  QStringList LayoutFileCaptions() const;
  int LayoutFileColumns() const { return FileColumns_; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  void FillPictureTypes();
  void FillDivisor();
  void FillLayoutFiles();
  void FillFurtherPage();
  void ApplyToChart();
  void RestoreAndApply();
  void SetItem(int item);
  int SettingsIndex() const;
  void StoreValues(const TChartSettingsValues& values);

  IChartWindow* Owner_;
  TChartSettingsValues Work_, Saved_;
  const std::vector<int>* Table_ = nullptr;
  int ShownItem_ = -1;
  QString ShownDivisor_;
  QString ShownFile_;
  int FileColumns_ = 1;
  bool Changed_ = false;
  bool Active_ = false;
};

class TdlgGrafdefinition : public QDialog {
  Q_OBJECT
public:
  explicit TdlgGrafdefinition(QWidget* parent = nullptr);
  ~TdlgGrafdefinition() override;
  int Layout = 1;  // set before showing
  void FormShow();
  int Execute();
  // The chosen file's name (empty without one).
  std::string Chosen() const;
  QGroupBox* rgGrafDef = nullptr;
  QButtonGroup* Buttons = nullptr;
  int Columns() const { return Columns_; }

private:
  std::vector<std::string> Names_;
  int Columns_ = 1;
};

// Fills a radio group with names: one column below six entries, two from six on.
int FillRadioColumns(QGroupBox* group, QButtonGroup* buttons, const std::vector<std::string>& names, int selected);

// The chart window's "&Grafikdefinition...".
int ShowChartSettingsDialog(IChartWindow& chart);
