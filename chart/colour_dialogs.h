#pragma once
// "Farbeinstellung" (the colours of signs, points, aspects, further drawing
// elements and house rulers, and the aspect pens) and "Farben bearbeiten"
// (mixing a colour and keeping the sixteen user colours).

#include <QDialog>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QFrame;
class TExtListBox;
class TLinePropGroupBox;

// The sixteen basic colours, black to white.
const std::array<int32_t, 16>& BasicColours();

// A grid of colour swatches; a click makes a cell current.
class TColourGrid : public QWidget {
  Q_OBJECT
public:
  enum TMark : uint8_t { mkCross, mkRectangle };
  TColourGrid(int columns, int rows, TMark mark, QWidget* parent = nullptr);
  std::vector<int32_t> Colours;
  int Current = -1;  // -1: no cell marked
  int CellCount() const { return Columns_ * Rows_; }
  QRect CellRect(int index) const;
  // Clicking a cell: it becomes current, then the handler runs.
  std::function<void(int index)> OnSelect;
  void SelectCell(int index);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  int Columns_, Rows_;
  TMark Mark_;
};

class TdlgFarbPalette : public QDialog {
  Q_OBJECT
public:
  explicit TdlgFarbPalette(QWidget* parent = nullptr);
  ~TdlgFarbPalette() override;

  std::array<int32_t, 16> UserColours{};
  int32_t ChosenColour = 0;
  int CurrentColour() const { return Current_; }
  int InsertionPlace() const { return Insert_; }
  int32_t PreviewColour() const;

  // Index 0..15 basic, 16..31 user colours.
  void SelectColour(int index);
  void btAddColorClick();
  void btOkClick();
  int Execute();

  TColourGrid* grdGrund = nullptr;
  TColourGrid* grdUserDef = nullptr;
  QSpinBox* edRot = nullptr;
  QSpinBox* edGruen = nullptr;
  QSpinBox* edBlau = nullptr;
  QFrame* pnFarbe = nullptr;
  QPushButton* btAddColor = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;

private:
  void edRGBChange();
  void ShowCurrent();
  int Current_ = 0;
  int Insert_ = 0;
};

class TdlgFarbeinstellung : public QDialog {
  Q_OBJECT
public:
  enum TPage : uint8_t { pgSigns, pgPlanets, pgAspects, pgFurther, pgLines, pgRulers, kPageCount };
  explicit TdlgFarbeinstellung(QWidget* parent = nullptr);
  ~TdlgFarbeinstellung() override;

  // Fills from the settings and shows; OK stores.
  int Execute();
  void FormShow();
  void SelectPage(int page);
  int Page() const { return Page_; }
  void SelectEntry(int row);
  // The grid cell clicked: the selected entry takes its colour.
  void ColorGrid2Change(int cell);
  void ckStandardlinienClick();
  void btPaletteClick();
  void btOkClick();

  const std::vector<int32_t>& Values(int page) const { return Values_[page]; }
  int CurrentGridCell() const { return DrawGrid1->Current; }
  // The glyph colour a row of the page is drawn in.
  int32_t RowColour(int page, int row) const;
  QString RowName(int page, int row) const;

  QTabWidget* TabbedNotebook1 = nullptr;
  QGroupBox* gbElemente = nullptr;
  TExtListBox* ListBox2 = nullptr;
  QGroupBox* gbFarben = nullptr;
  TColourGrid* DrawGrid1 = nullptr;
  std::array<QPushButton*, 4> btPalette{};
  TLinePropGroupBox* pgbAspekte = nullptr;
  QComboBox* cbOpp = nullptr;
  QCheckBox* ckStandardlinien = nullptr;
  QCheckBox* cbHerrscher = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;

private:
  void FillList();
  void pgbAspekteChange();
  std::array<std::vector<int32_t>, kPageCount> Values_;
  int Page_ = 0;
  bool Filling_ = false;
  int FullListHeight_ = 0;
};

// The colour settings dialog while it is shown; null otherwise.
TdlgFarbeinstellung* ShownColourSettings();

// The main menu's "&Farbeinstellung...": on OK the windows take the new colours
// through repaint (and the map and time-line windows through their calls).
int ExecuteColourSettingsDialog(QWidget* parent);
