#pragma once
// The settings dialog of the time-line graph ("Einstellung für Lineargrafik"):
// period and grids, calculation kind, y divisor, direction and repeat, and
// the four line lists with their pens. It works on copies and writes them
// back on OK, noting which part of the graph must be rebuilt.

#include "timegraph/lingrf_form.h"

#include <QDialog>
#include <QListWidget>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TDirektionenGroupBox;
class TLgfStrings;
class TLinePropGroupBox;
class TZeitspanneGroupBox;

// A check list of fixed 15-pixel items that fills its columns top to bottom,
// each column a fair share of the list's width, as wide as the list is now.
class TCheckColumnList : public QListWidget {
  Q_OBJECT
public:
  explicit TCheckColumnList(QWidget* parent = nullptr);
  ~TCheckColumnList() override;
  void SetColumns(int columns);
  int Columns() const { return Columns_; }
  // A list of a fixed height that shows this many rows; 0: as tall as its place.
  void SetRows(int rows);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  static constexpr int kItemHeight = 15;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void FitGrid();
  int Columns_ = 1;
  int Rows_ = 0;
};

class TdlgLingrf : public QDialog {
  Q_OBJECT
public:
  explicit TdlgLingrf(QWidget* parent = nullptr);
  ~TdlgLingrf() override;

  void FormClick(QObject* sender);
  void SetPage(int page);
  // Fills the controls from the settings (on showing; tests call it directly).
  void FormShow();
  void OKBtnClick();
  void cklbChange(QListWidget* list);
  void btNeuClick();
  void btEditClick();
  void btDelClick(QListWidget* list);
  // Adds chosen plot files; a file already in the list is warned about once.
  void AddPlotFiles(const QStringList& files);
  void btNeu1Click();
  void btEdit1Click();
  void btSortClick();
  void cbRepeatExit();

  TLingrfForm::TChangeFlags Changes{false, false, false, false, false, false, false};

  QTabWidget* tabBook = nullptr;
  TZeitspanneGroupBox* zgbZeitraum = nullptr;
  QCheckBox *ckXGrid = nullptr, *ckYGrid = nullptr;
  TDirektionenGroupBox* dgbBerechnung = nullptr;
  QSpinBox* edTeiler = nullptr;
  QComboBox *cbYRichtung = nullptr, *cbRepeat = nullptr;
  QGroupBox *gbLaufende = nullptr, *gbRadixPunkte = nullptr;
  TCheckColumnList *cklbLaufende = nullptr, *cklbFormeln = nullptr, *cklbDateien = nullptr, *cklbRadix = nullptr;
  TLinePropGroupBox *pgbLaufende = nullptr, *pgbFormeln = nullptr, *pgbDateien = nullptr, *pgbRadix = nullptr;
  QLabel* stDatei = nullptr;
  QPlainTextEdit* Panel1 = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  std::vector<std::string> Running, Radix, Formulas, Files;
  double RepeatValue = 0;

protected:
  void showEvent(QShowEvent*) override;
  void accept() override;

private:
  std::vector<std::string>& LinesOf(QListWidget* list);
  TLinePropGroupBox* BoxOf(QListWidget* list);
  void FillList(QListWidget* list, const std::vector<std::string>& lines);
  void StoreChecks(QListWidget* list);
  void LineStyleChanged(QListWidget* list);
  TLingrfForm* Graph_ = nullptr;
  bool Shown_ = false;
};
