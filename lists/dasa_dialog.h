#pragma once
// "Einstellungen für Dasa-Liste": the period of the dasa list and the way to
// the ayanamsa dialog of the shell.

#include <QDialog>

#include <functional>

class QPushButton;
class THorBasis;
class TZeitspanneGroupBox;

// Shows the shell's ayanamsa dialog modally; the shell fills it (the dialog
// lives above the event lists). Empty: the button does nothing.
std::function<void(QWidget* parent)>& AyanamsaDialogHook();

class TdlgDasaParameter : public QDialog {
  Q_OBJECT
public:
  explicit TdlgDasaParameter(QWidget* parent = nullptr);
  ~TdlgDasaParameter() override;
  void FormClick(THorBasis* radix) { Radix_ = radix; }
  void FormShow();
  void OKBtnClick();
  void btAyanamsaClick();

  TZeitspanneGroupBox* zgbZeitraum = nullptr;
  QPushButton* btAyanamsa = nullptr;
  QPushButton* OKBtn = nullptr;
  // Whether the last OK stored a changed period.
  bool Stored = false;

protected:
  void showEvent(QShowEvent* event) override;

private:
  THorBasis* Radix_ = nullptr;
  bool Filled_ = false;
};
