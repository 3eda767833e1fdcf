#pragma once
// The editor of one formula line (title and formula; the time-line graph
// uses it too) and the settings dialog of the map.

#include <QDialog>

#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

// "Dialog": a formula ("So+120") and its display title with placeholders.
class TdlgAkgLinie : public QDialog {
  Q_OBJECT
public:
  explicit TdlgAkgLinie(QWidget* parent = nullptr);
  // Modal through the dialog service ("TdlgAkgLinie"); 1 OK, 2 Cancel.
  int Execute();

  // Leaving the formula edit: normalises and checks the formula.
  void FormelExit();
  // Fills an empty title from the formula; true when it did.
  bool FillTitle();
  bool FormulaAccepted() const { return Accepted_; }
  void accept() override;

  QLineEdit* edFormel;
  QLineEdit* edTitel;
  QWidget* imgVorschau;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  bool Accepted_ = false;
  bool TitleFilled_ = false;
  bool InExit_ = false;
};

// "Einstellung Astrokartographie": method, section, extra lines, options.
class TdlgAkg : public QDialog {
  Q_OBJECT
public:
  explicit TdlgAkg(QWidget* parent = nullptr);
  // Repairs the settings, fills the controls and shows the dialog modally
  // through the dialog service ("TdlgAkg"); 1 OK (settings written), 2 Cancel.
  int Execute();
  // Fills the controls from the settings (the first part of Execute).
  void LoadFromSettings();
  // Writes every control into the settings and repairs them.
  void StoreToSettings();

  void ShowBox();
  // Leaving box edit 0..3 (edLmin, edLmax, edBmin, edBmax); false on an error.
  bool BoxEditExit(int index);
  void SelectPreset(int index);
  void NewLine();
  void EditLine();
  void DeleteLine();

  // The box of the dialog, degrees.
  double LonMin = -180, LonMax = 180, LatMin = -90, LatMax = 90;
  // The preset the dialog shows; -1 for a free box.
  int Preset = -1;

  QTabWidget* tabBook;
  QButtonGroup* rgBerechnungsart;
  QButtonGroup* rgAusschnitt;
  QButtonGroup* rgProjektion;
  QButtonGroup* rgInfoZeile;
  QButtonGroup* rgAusdruck;
  QLineEdit* edLmin;
  QLineEdit* edLmax;
  QLineEdit* edBmin;
  QLineEdit* edBmax;
  QCheckBox* ckDrawGrid;
  QCheckBox* ckDrawMC;
  QListWidget* cklbLinien;
  QPushButton* btNeu;
  QPushButton* btEdit;
  QPushButton* btDel;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLineEdit* BoxEdit(int index) const;
  // Runs the editor on a title and a formula; true after OK.
  bool RunEditor(std::string& title, std::string& formula);
  bool Loading_ = false;
};
