#pragma once
// The three prompts that formulas, interpretation texts and a few windows
// show while they run: the query screen "Abfrage-Bildschirm" (a text screen
// of 80 columns and 21 lines answered by clicking a marked word or pressing
// a key), the choice dialog "Auswahl" and the input dialog "DALVOS". Each
// runs modally through the dialog service under its class name, so tests
// answer it with TScriptedDialogs.

#include <QDialog>

#include <string>
#include <vector>

#include "formula/formula_host.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TdlgAbfrage : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgAbfrage(QWidget* parent = nullptr);

  // Writes one line below the last; the 22nd line scrolls the screen up.
  void AddLine(const std::string& text);
  int Result() const { return Result_; }
  int LineCount() const { return Lines_; }
  bool Showing() const { return Showing_; }
  // The labels of the lines, top to bottom and left to right.
  const std::vector<QLabel*>& Labels() const { return Labels_; }
  int ColumnWidth() const { return ColumnWidth_; }
  int LineHeight() const { return LineHeight_; }
  // What hiding does: the lines go.
  void ClearLines();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitToLines();

  int Lines_ = 0;
  int Result_ = 0;
  bool Showing_ = false;
  int ColumnWidth_ = 0;
  int LineHeight_ = 0;
  std::vector<QLabel*> Labels_;
};

class TdlgAuswahl : public QDialog {
  Q_OBJECT
 public:
  // title and items as shown ("&" marks the accelerator).
  TdlgAuswahl(const std::string& title, const std::vector<std::string>& items, QWidget* parent = nullptr);
  // The chosen item from 1.
  int Selected() const;
  void Select(int item);

  QGroupBox* rgAuswahl;
  QPushButton* btOK;
  QPushButton* btCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QButtonGroup* Group_;
};

class TdlgInput : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgInput(QWidget* parent = nullptr);

  QLabel* stPrompt;
  QLineEdit* edInput;
  QPushButton* btOK;
  QPushButton* btCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The query screen of the program: created by the first line written.
void AbfrageShow(const std::string& text);
int AbfrageWait();
void AbfrageDetach();
void AbfrageFree();
// The screen lines are written to; null while there is none.
TdlgAbfrage* AbfrageScreen();

int AuswahlExecute(const std::string& title, const std::string& packed, const std::string& okCaption,
                   const std::string& cancelCaption);
int AuswahlExecuteDefault(const std::string& title, const std::string& packed);
std::string InputExecute(const std::string& prompt);

// Installs these prompts for the formula language.
void InstallScriptPrompts();
void UninstallScriptPrompts();
