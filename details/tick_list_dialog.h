#pragma once
// "Einstellung Tickliste": keeps named presets of the tick list (start
// degree and slope, in the zodiac and in ticks, and the vibration switch).
// Nothing computes a tick list yet: OK only closes the dialog.

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class TdlgTickliste : public QDialog {
public:
  // iniPath: the file that holds the presets; empty, the program's own INI.
  explicit TdlgTickliste(QWidget* parent = nullptr, std::string iniPath = {});
  ~TdlgTickliste() override;

  // The start degree read from its edit when valid, then shown again.
  void StartZodExit();
  // The slope read from its edit when valid, then shown again.
  void SlopeZodExit();
  // "Sichern": the preset of the title in the box; the titles reloaded.
  void SaveClick();
  // "Löschen": the preset of the title in the box goes; the first title is chosen.
  void DeleteClick();
  // The preset of the title in the box into the fields; nothing without one.
  void TitleChanged();
  // The stored titles, sorted, into the box.
  void LoadTitles();

  double StartDegree() const { return StartDegree_; }
  double Slope() const { return Slope_; }

  QComboBox* cbTitel = nullptr;
  QLineEdit* edStartZod = nullptr;
  QSpinBox* edStartTick = nullptr;
  QLineEdit* edSlopeZod = nullptr;
  QSpinBox* edSlopeTick = nullptr;
  QCheckBox* ckVibrations = nullptr;
  QPushButton* btSave = nullptr;
  QPushButton* btDel = nullptr;
  QListWidget* cklbPlaneten = nullptr;
  QListWidget* cklbAspekte = nullptr;

private:
  std::string Path_;
  double StartDegree_ = 0;
  double Slope_ = 0;
  // Set while the box is filled, so that its changes load nothing.
  bool Loading_ = false;
};

// Runs the dialog through the dialog service ("dlgTickliste"); true on OK.
bool RunTickListDialog(TdlgTickliste& dialog);
