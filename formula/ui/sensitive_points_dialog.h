#pragma once
// The dialog "Einstellung für sensitive Punkte": the sensitive points in a
// grid (number or "err", name, day formula, night formula; the last row is
// always empty for a new point) and the order in which the detail tables
// list them. OK writes the points into the cache pars.x32 (pars.ini is
// never written) and the order into the settings; a cache that cannot be
// written is reported and the dialog stays open. Cancel keeps everything.
//
// Rows are counted as the grid shows them with its header: row 0 is the
// header, row n (from 1) holds point number n - 1.

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class TSensitiverPunkt;

class TdlgSensitivePunkte : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgSensitivePunkte(QWidget* parent = nullptr);
  ~TdlgSensitivePunkte() override;

  // Loads the points and shows the dialog modally (through the dialog
  // service); mrOk after OK.
  int Execute();
  // Fills the dialog from pars.x32 (rebuilt from pars.ini when needed);
  // false when the points cannot be read.
  bool FormShow();

  // Rows with the header, as the grid counts them.
  int RowCount() const;
  QString Cell(int column, int row) const;
  TSensitiverPunkt* RowPoint(int row);

  // Takes a changed cell into its row's point (a negative column only
  // checks the row) and keeps the empty last row.
  void CommitCell(int column, int row, const QString& oldText);
  void btNeuClick();
  void btDelClick();
  bool OKBtnClick();

  QTabWidget* tabBook;
  QGroupBox* gbSortierung;
  QRadioButton* rbUnsortiert;
  QRadioButton* rbName;
  QRadioButton* rbWert;
  QRadioButton* rbFormel;
  QTableWidget* sgSensitivePunkte;
  QPushButton* btNeu;
  QPushButton* btDel;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

 private:
  void SetCell(int column, int row, const QString& text);
  QString PointText(int column, int row);
  void AddRow();
  void RemoveLastRow();
  // Column 0 of a row that moved: its new number, "err" and an empty cell
  // kept.
  void Renumber(int row);
  void IdleStep();
  void CommitSelectedCell();

  std::vector<std::unique_ptr<TSensitiverPunkt>> Points_;  // by row, [0] unused
  int SelectedColumn_ = -1;
  int SelectedRow_ = -1;
  QString SelectedText_;
  int Idle_ = 0;
  QTimer* IdleTimer_;
  bool Filling_ = false;
};

// Opens the dialog (the details window's options button of its
// sensitive-points page); true after OK, when the points may have changed.
bool ExecuteSensitivePointsDialog(QWidget* parent);
