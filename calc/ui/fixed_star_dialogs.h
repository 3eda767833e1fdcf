#pragma once
// The two dialogs that maintain the fixed-star catalogue: the list of every
// catalogue star with the two star settings ("Einstellung für Fixsterne"),
// and the editor of one star ("Fixstern").

#include "calc/astro/fixed_stars.h"
#include "core/ui/hint_panel.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class CValidateSupport;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

class TdlgFixstern : public QDialog {
  Q_OBJECT
public:
  explicit TdlgFixstern(QWidget* parent = nullptr);
  ~TdlgFixstern() override;

  // The star to edit; the editor works on a copy until OK.
  void SetStar(const TFixstern& star) { Star_ = star; }
  const TFixstern& Star() const { return Star_; }

  // The working star becomes a copy of the star; the fields are enabled,
  // bound to their validators and show it.
  void PrepareEdit();
  // Stores every field into the working star. A field with a number that
  // cannot be read or is out of range is refused with a message naming it,
  // and the dialog stays open with the focus and the hint on it; else the
  // star takes the working star and the dialog closes with OK. Returns
  // whether it closed.
  bool btOkClick();
  CValidateSupport& Support() { return *Support_; }
  // PrepareEdit, then runs the dialog through the dialog service.
  int Execute();

  QLineEdit* edName;
  QLineEdit* edWissName;
  QLineEdit* edZuordnung;
  QLineEdit* edRectascion;
  QLineEdit* edDeclination;
  QLineEdit* edGroesse;
  QLineEdit* edEquinox;
  QGroupBox* gbHint;
  QLabel* lbHint;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ShowFieldHint(const std::string& hint);

  CValidateSupport* Support_;
  THintControls HintControls_;
  TFixstern Star_;
};

class TdlgFixsterne : public QDialog {
  Q_OBJECT
public:
  // maxLatitude and minMagnitude: the two star settings, changed on OK.
  // cataloguePath: the catalogue file; empty means the data-file table's.
  TdlgFixsterne(double& maxLatitude, double& minMagnitude, std::string cataloguePath = {},
                QWidget* parent = nullptr);
  ~TdlgFixsterne() override;

  // Fills the fields and the grid from the settings and the catalogue. A
  // missing catalogue gives an empty grid; a catalogue that cannot be read
  // shows the error and answers false (the dialog is not shown then, so OK
  // cannot overwrite it).
  bool FormShow();
  // Takes the settings and writes the catalogue anew; an invalid setting is
  // refused with a message and the dialog stays open. Returns whether it
  // closed.
  bool OKBtnClick();
  void btNeuClick();
  void btEditClick();
  void btDelClick();
  // FormShow, then runs the dialog through the dialog service.
  int Execute();

  int StarCount() const { return static_cast<int>(Rows_.size()); }
  TFixstern* StarOfRow(int row);

  QTabWidget* tabBook;
  QLineEdit* edBreite;
  QLineEdit* edGroesse;
  QTableWidget* sgFixsterne;
  QPushButton* btNeu;
  QPushButton* btEdit;
  QPushButton* btDel;

private:
  void PutRow(int row);
  void CommitCell(int row, int column);
  int SelectedRow() const;

  double& MaxLatitude_;
  double& MinMagnitude_;
  std::string Path_;
  std::vector<std::unique_ptr<TFixstern>> Rows_;
  bool Filling_ = false;
};
