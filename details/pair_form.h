#pragma once
// "Paar-Details": the comparison of two horoscopes A (inner) and B (outer)
// on the pages "Paar-Aspekte" (list or grid of the cross aspects) and
// "Paar-Halbsummen" (cross half-sums or sums on a dial). The main window
// keeps at most one.

#include "core/string_lists.h"
#include "core/tab_list.h"
#include "data/ui/detail_windows.h"
#include "data/ui/left_out_points.h"
#include "details/pair_lines.h"

#include <QMdiSubWindow>
#include <QScrollArea>

#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class QTabWidget;
class TCanvas;
class TColumnView;

// The dialogs other parts of the program provide; unset, the command does nothing.
struct TPairDialogHooks {
  std::function<bool(QWidget* owner)> PlanetSelection;
  std::function<bool(QWidget* owner, int aspectGroup)> AspectOrbs;
};
TPairDialogHooks& PairDialogHooks();

// The aspect grid: its lines with equal grid columns.
class TPairGridView : public QScrollArea {
public:
  explicit TPairGridView(QWidget* parent = nullptr);
  // Lays the lines out on the canvas (a printer canvas when printing).
  void Build(TCanvas& canvas, const TLines& lines, const TPairAspectOptions& o, int columns);
  void BuildOnScreen(const TLines& lines, const TPairAspectOptions& o, int columns);
  TMegaStringList& Lines() { return Lines_; }
  const TTabListe& Tabs() const { return Tabs_; }
  int FirstColumnX() const { return X0_; }
  int ColumnWidth() const { return D_; }
  int LineHeight() const { return LineHeight_; }
  QWidget* PaintBox() const { return Box_; }
  bool Printing = false;

private:
  friend class TPairGridBox;
  QWidget* Box_ = nullptr;
  TMegaStringList Lines_;
  TTabListe Tabs_;
  int X0_ = 0, D_ = 0, LineHeight_ = 0;
};

class TPaarForm : public QMdiSubWindow, public IPairWindow {
public:
  explicit TPaarForm(QWidget* parent = nullptr, int firstPage = 0);
  ~TPaarForm() override;

  // IPairWindow
  QMdiSubWindow* MdiWindow() override { return this; }
  THorBasis* HoroscopeA() override { return A_.get(); }
  THorBasis* HoroscopeB() override { return B_.get(); }
  void SetHoroskopA(std::unique_ptr<THorBasis> horoscope) override;
  void SetHoroskopB(std::unique_ptr<THorBasis> horoscope) override;
  void ShowPage(int page) override;
  void ApplyPlanetSelection() override;
  void UpdateAspectPage() override;

  int CurrentPage() const;
  void NextPage(int step);
  void UpdateCaption();
  const TPairTitles& Titles() const { return Titles_; }
  // The lines of the aspect list or the half-sums (as laid out).
  TColumnView* ListView() const { return List_; }
  TColumnView* HalfSumView() const { return HalfSums_; }
  TPairGridView* GridView() const { return Grid_; }
  bool GridShown() const;
  QTabWidget* Notebook() const { return Tabs_; }
  QLabel* HelioLabel(int page) const { return page ? stHelioz1_ : stHelioz0_; }

  // Commands of the tools and the popup.
  void SetGrid(bool on);
  // 1 "Positionen", 2 "Ist-Orben", 3 "Orben".
  void ToggleOption(int which);
  void HeliocentricCommand();
  void OptionsCommand();
  void PlanetSelectionCommand();
  void AspectOrbCommand();
  void PrintPage();
  void BuildHalfSums();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void PageChanged(int page);
  void ShowHelioLabels(bool on);
  void TakeOver(std::unique_ptr<THorBasis>& slot, std::unique_ptr<THorBasis> horoscope);
  void BuildAspects();
  TPairAspectOptions AspectOptions() const;

  std::unique_ptr<THorBasis> A_, B_;
  // What the window has said of the points it leaves out of its pair.
  TLeftOutPointsNotice LeftOutSaid_;
  TPairTitles Titles_;
  QTabWidget* Tabs_ = nullptr;
  QStackedWidget* AspectStack_ = nullptr;
  TColumnView* List_ = nullptr;
  TPairGridView* Grid_ = nullptr;
  TColumnView* HalfSums_ = nullptr;
  QLabel* stHelioz0_ = nullptr;
  QLabel* stHelioz1_ = nullptr;
  QMetaObject::Connection StateConnection_;
};

// Makes TPaarForm the pair window of the main window.
void InstallPairWindow();
