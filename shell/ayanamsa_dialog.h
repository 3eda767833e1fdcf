#pragma once
// "Einstelldialog Ayanamsa": the named ayanamsa definitions of the main INI
// section "Ayanamsa" and which of them is the default.

#include "core/ayanamsa.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TExtListBox;

class TdlgAyanamsa : public QDialog {
  Q_OBJECT
public:
  explicit TdlgAyanamsa(QWidget* parent = nullptr);
  ~TdlgAyanamsa() override;

  // Loads the list, shows the dialog in browse mode; OK writes the section.
  int Execute();

  bool InEditMode() const { return EditMode_; }
  int EntryCount() const { return static_cast<int>(Entries_.size()); }
  const TAyanamsa& Entry(int i) const { return *Entries_[i]; }
  // The index of the default entry; -1 without one.
  int DefaultIndex() const;

  void btNeuClick();
  void btChangeClick();
  void btDelClick();
  void btVorgabeClick();
  void btOkClick();
  void ckStandardClick();

  TExtListBox* lbAyanamsa = nullptr;
  QCheckBox* ckStandard = nullptr;
  QLineEdit* edName = nullptr;
  QLineEdit* edJahr = nullptr;
  QLineEdit* edGrad = nullptr;
  QLineEdit* edGradProJahr = nullptr;
  QPushButton* btNeu = nullptr;
  QPushButton* btChange = nullptr;
  QPushButton* btDel = nullptr;
  QPushButton* btVorgabe = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void LoadList();
  void RefillList(int select);
  void SetMode(bool edit, bool fromNew = false);
  void ShowBuffer();
  void lbAyanamsaChange();
  void MakeDefault(int index);
  void EnsureDefault();
  // The buffer parsed from the edits with a name no entry but `except` bears.
  bool TakeEdits(int except);
  void edNameExit();
  void edJahrExit();
  void edGradExit();
  void edGradProJahrExit();
  void MeasureTabs();

  std::vector<std::unique_ptr<TAyanamsa>> Entries_;
  TAyanamsa Buffer_;
  std::vector<int> Tabs_;
  bool EditMode_ = false;
  bool Loading_ = false;
  friend class TAyanamsaRowDelegate;
};

// The ayanamsa dialog while it is shown; null otherwise.
TdlgAyanamsa* ShownAyanamsaDialog();

// Creates the dialog, runs it and frees it.
int ExecuteAyanamsaDialog(QWidget* parent);
