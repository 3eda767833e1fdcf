#pragma once
// "Aspektorben": edits the orbs and point weights of the program's aspect
// set, chooses the orb file that serves an application group and creates new
// orb files. One instance lives for the whole run; every caller calls
// SetPage and then ShowModal.

#include <QDialog>
#include <QTableWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// A string grid of two columns whose cell editor hands Enter to the dialog
// after the typed text went into the cell.
class TOrbGrid : public QTableWidget {
  Q_OBJECT
public:
  explicit TOrbGrid(QWidget* parent);
  // Takes the text of an open cell editor into its cell.
  void CommitEditor();
  // Set by the cell editor's delegate when Enter ends an edit.
  bool EnterPending = false;

signals:
  void EnterPressed();
  void ShiftTabPressed();

protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
};

class TdlgAspektOrben : public QDialog {
  Q_OBJECT
public:
  explicit TdlgAspektOrben(QWidget* parent = nullptr);
  ~TdlgAspektOrben() override;

  // name: an orb file (callers pass it empty); group 0: the set's current
  // group; type 0: the type of the loaded set.
  void SetPage(const std::string& name, uint8_t group, uint8_t type);
  // OK when closed by OK, or by Cancel after something was taken over.
  int ShowModal();

  // Runs after each save of an orb file; callers set it before showing and
  // clear it afterwards.
  std::function<void()> CallerWindow;

  // Controls (names as the form has them).
  QLabel* stAnwGruppe = nullptr;
  QLabel* stAnwGruppe2 = nullptr;
  QLabel* stOrbDatei = nullptr;
  QComboBox* cbOrbDatei = nullptr;
  QLineEdit* edOrbDatei = nullptr;
  QGroupBox* gbGewicht1 = nullptr;
  TOrbGrid* sgGewicht1 = nullptr;
  QGroupBox* gbAspektOrben = nullptr;
  TOrbGrid* sgAspektOrben = nullptr;
  QGroupBox* gbGewicht2 = nullptr;
  TOrbGrid* sgGewicht2 = nullptr;
  QWidget* pnButtons = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "Übernehmen"
  QPushButton* btClose = nullptr;
  QPushButton* BitBtn3 = nullptr;  // "Neu"

  uint8_t Group() const { return Group_; }
  uint8_t LayoutType() const { return Type_; }
  const std::string& FileName() const { return FileName_; }
  bool Changed() const { return Changed_; }
  bool Applied() const { return Applied_; }

  void btOkClick();
  void btSpeichernClick();
  void btCancelClick();
  void btNeuClick();

protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildFileList(const std::string& wanted);
  void SetLayoutType(uint8_t type);
  void CopyFromSet();
  void FillGrids();
  void CommitCell();
  void EnterGrid(TOrbGrid* grid);
  // The save question; true when the action may go on.
  bool AskSave();
  void ChooseTypedFile();
  void FinishClose();
  void GridKey(TOrbGrid* grid);
  void OnFocusChanged(QWidget* old, QWidget* now);

  uint8_t Group_ = 0;
  uint8_t Type_ = 0;
  std::string FileName_;
  std::vector<double> Orbs_;  // index 1..n
  std::array<double, 40> Weights1_{};
  std::array<double, 40> Weights2_{};
  TOrbGrid* CurrentGrid_ = nullptr;
  int CurrentRow_ = -1;
  bool Changed_ = false;
  bool Applied_ = false;
  bool Filling_ = false;
};

// The instance of the run (created by the main window); null before.
TdlgAspektOrben* dlgAspektOrben();
void SetAspektOrbenInstance(TdlgAspektOrben* dialog);
