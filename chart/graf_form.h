#pragma once
// The chart window: an MDI child that owns one to three horoscopes and shows
// them as a chart drawn by the chart painter into a back-buffer picture.

#include "chart/hit_objects.h"
#include "chart/painter_state.h"
#include "core/tab_list.h"
#include "core/ui/ext_basis.h"
#include "data/ui/chart_window.h"
#include "data/ui/left_out_points.h"
#include "data/ui/undefined_houses.h"

#include <QImage>
#include <QMdiSubWindow>

#include <array>
#include <functional>
#include <vector>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QKeyEvent;
class QListWidget;
class QMenu;
class QStackedWidget;
class QToolButton;
class TMyCanvas;
class QWidget;
class TCanvas;
class THotKeys;

// The least margin around the chart square in the window's picture. The
// square's far edge (the outer circle at m + s) and the ends of the thick
// axis lines, one pixel past their radius, would be cut without it in a
// window without a frame (maximised, full screen).
inline constexpr int kChartMarginMinimum = 2;

class TGrafForm : public QMdiSubWindow, public IChartWindow, public IDefaultPlacement {
public:
  // The place of a method page's group box: this far from the page's top left.
  static constexpr int kMethodBoxMargin = 4;

  TGrafForm(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer, QWidget* parent = nullptr);
  ~TGrafForm() override;

  QMdiSubWindow* MdiWindow() override { return this; }
  THorBasis* GetChartHoroscope(int n) override;
  void SetChartHoroscope(int n, std::unique_ptr<THorBasis> horoscope) override;
  void SetChartHoroscopes(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer) override;
  void RefreshViews() override;
  void ShowHoroscopeWhile(std::unique_ptr<THorBasis> horoscope, const std::function<void()>& action) override;
  int HoroscopeCount() override;
  void DrawChart() override;
  bool HasRunningClock() override;
  void UpdateClockChart() override;
  void LeaveFullScreen() override;
  QMenu* WindowMenu() override { return menBearbeiten_; }
  bool SideBySide() override { return SideBySide_; }
  void SetSideBySide(bool on) override;

  // The shown horoscopes take the point selections of the settings again.
  void ReloadPlanetSelection() override;
  // The aspect lines drawn once more over the picture, which is not cleared
  // (after the orbs changed).
  void RedrawAspectLines();
  // First start: height 9/10 of the free area, centred, as wide as the chart
  // and its list need.
  void SetDefaultPlacement(const QRect& area) override;
  // Horoscopes 0 and 1 show each other's houses; the exchange of the house
  // objects is the caller's, the window names the other horoscope in a box.
  bool HouseExchange() const { return HouseExchange_; }
  void SetHouseExchange(bool on) { HouseExchange_ = on; }
  // Copied into every solar return the window shows (house rhythm cycles).
  bool SolarRhythm() const { return SolarRhythm_; }
  void SetSolarRhythm(bool on) { SolarRhythm_ = on; }
  // What the painter reported last: 0 a wheel, 1 a square chart; -1 none yet.
  int ChartType() const { return ChartType_; }

  // "Horoskop : " and the display names, see UpdateCaption.
  void UpdateCaption();
  // The back-buffer the paint box shows; square, the paint box's size.
  const QImage& Picture() const { return Picture_; }
  QWidget* PaintBox() const { return PaintBox_; }
  TGrafObjects& HitList() { return HitList_; }
  // The pixels between the window's frame and its client area (m), at least
  // kChartMarginMinimum, and the chart's edge (s) of the last drawing.
  int Margin() const;
  int ChartSize() const { return ChartSize_; }
  // Device rectangles of the wheels of the last drawing (one or two).
  const std::array<QRect, 2>& Wheels() const { return Wheels_; }
  // The time and title boxes of horoscopes 0 and 1 of the last drawing
  // (empty when not drawn).
  const std::array<QRect, 2>& TimeBoxes() const { return TimeBoxes_; }
  const std::array<QRect, 2>& TitleBoxes() const { return TitleBoxes_; }
  const std::array<QRect, 2>& HouseBoxes() const { return HouseBoxes_; }
  const QRect& RulerBox() const { return RulerBox_; }
  // The title box of horoscope 0 or 1 answers a click when it shows a
  // direction or progression.
  bool TitleBoxActive(int n) const { return n >= 0 && n < 2 && TitleBoxActive_[static_cast<size_t>(n)]; }

  // --- Position list (graf_form_positions.cpp) ---
  // Builds or updates the lines of the list beside the chart.
  void FillPositionList() override;
  QListWidget* PositionList() const { return lbPositionen_; }
  QWidget* PositionPanel() const { return pnPositionen_; }
  // Below the tool bars: the list, the splitter and the method panel.
  QWidget* GrabPanel() const { return pnGrab_; }
  QWidget* Splitter() const { return pnSplit_; }
  QWidget* MethodPanel() const { return pnMethode_; }
  std::vector<std::string> PositionLines() const;
  const TTabListe& PositionTabs() const { return PositionTabs_; }
  // "2.&Spalte" and its pop-up copy; the sender is a column item, the menu
  // being opened, or none.
  QMenu* ColumnMenu() const { return men2Spalte_; }
  QMenu* ColumnPopup() const { return popSpalte2_; }
  void SpalteClick(QAction* sender);
  // The column item of a bit (main menu or pop-up).
  QAction* ColumnItem(uint16_t bit, bool popup = false) const;

  // --- Derived charts, pairs, houses, display (graf_form_commands.cpp) ---
  QWidget* ToolBar() const { return pnToolGrafik_; }
  QWidget* IndianToolBar() const { return pnToolGrafikIndisch_; }
  // The derived-chart button of a kind (1, 2, 5, 6, 7, 9, 10, 32).
  QToolButton* DerivedButton(int kind) const;
  QToolButton* ToolButton(const char* name) const;
  void sbHor2Click(QToolButton* sender);
  // The hot keys of the derived charts: toggle the button, then as a click.
  void ToggleDerivedButton(int kind);
  void sbHor2DblClick(QToolButton* sender);
  void sbDoppelClick(QToolButton* sender);
  void sbTauschClick();
  void menHaeusertauschClick();
  QComboBox* IndianBox() const { return cbIndisch_; }
  void cbIndischChange();
  // House system of horoscope 0 or 1 ("&Häuser", "Häuser &2.Horoskop").
  void menHaussystClick(int horoscope, int system);
  QMenu* HouseMenu(int which) const { return which == 0 ? menHaeuser_ : which == 1 ? menHaeuser2Hor_ : menHaeusersystem2_; }
  void UpdateHouseMenuChecks(int which);
  void menHaussyst2Click(int system);
  void menEqualDefClick(int horoscope);
  // The direction pop-up of a derived horoscope's title box.
  QMenu* DirectionMenu() const { return popDirektion_; }
  void popDirektionPopup(THorBasis* horoscope);
  void SetDirection(THorBasis* horoscope, int direction);
  void Werkzeuge1Click(bool withSender);
  void Positionskasten1Click(bool withSender);
  void Planetenauswahl1Click();
  void HeliozentrischClick();
  void HarmonicClick();
  void RhythmusClick();
  void PlanetenHerrscherClick();
  void ToggleHypotheticalPoints();
  void NextChartClick(int step);
  QMenu* EditMenu() const { return menBearbeiten_; }
  void menBearbeitenClick();
  QAction* EditItem(const char* name) const;

  // --- Functions (graf_form_commands.cpp) ---
  void ChooseFunction(int function);
  void FktMethAspekteClick();
  void menFunktion1Click();

  // --- Full screen, export, print, keys (graf_form_export.cpp) ---
  bool FullScreen() const { return FullScreen_; }
  void menVollbildClick();
  void btCancelVollbildClick();
  // Draws the chart into a metafile of size units and saves it.
  bool WriteMetafile(const std::string& fileName, int size);
  void Kopieren1Click();
  void sbWordClick();
  void sbDruckClick();
  void Grafikdefinition1Click();
  QMenu* PopupMenu() const { return popGrafik_; }
  void popGrafikPopup();
  void menHoroskopspeichernClick(int n);
  THotKeys* HotKeys() const { return HotKeys_; }

  // --- Methods and mouse (graf_form_methods.cpp) ---
  void MethodeClick(int method);
  void SetMethodeItems();
  void SetupMethodPage();
  // The method page's date and age fields show the settings' clock time,
  // which another window or a settings command may have set.
  void ShowClockInMethodPage();
  QStackedWidget* MethodNotebook() const { return nbMethode_; }
  // Shares the panel below the tool bars between the list and the method
  // page: the page's group box keeps its needed height where it fits.
  void pnPositionenResize();
  // The splitter dragged: the list gets the height, the page the rest.
  void MoveSplitter(int listHeight);
  QWidget* MethodField(const char* name) const;
  QMenu* MethodMenu() const { return menMethode_; }
  void ctrlMethodeInit(const char* name);
  void ctrlMethodeChange(QObject* sender);
  // The help of the focused control of this window, else the window's own.
  void HelpButtonClick();
  void ApplyMethodChange(int code, int detail);
  int GetAspectGroup(int i, int j);
  // Alt+1, Alt+2, Alt+3: the orb buttons of the page or function shown;
  // the key is taken in every case.
  bool AltDigitKey(int digit);
  // The rhythm unit's spin button: +1 the next unit (down), -1 the previous.
  void RhythmusStep(int step);
  std::string GetAspectFileName(int i, int j);
  // The mouse handlers the method chose: 0 none, 1 drag, 2 point pick.
  int MouseMode() const { return MouseMode_; }
  bool Searching() const { return Searching_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  friend class TChartPaintBox;
  friend class TPositionDelegate;
  void BuildPositionPanel();
  void BuildMethodPages();
  THorBasis* FirstDerived() const;
  void WithPickCanvas(const std::function<void(TMyCanvas&)>& action);
  int32_t PickBackground() const;
  void DrawDragCopy(int mode);
  void MouseDown(const QPoint& p);
  void MouseMove(const QPoint& p);
  void MouseUp(const QPoint& p);
  void DragStart();
  void DragMove();
  void DragEnd();
  void AskDragTarget(const std::string& name, int method, double longitude);
  void PointPick();
  // The group box of the page shown that must stay visible; none with three
  // horoscopes and the aspect method.
  QWidget* MethodBox() const;
  void SetPanelShares(int listHeight, int splitHeight);
  // Enter in a date, age, point, orb or rhythm field applies it at once.
  bool MethodFieldKey(QKeyEvent& event);
  bool IsEnterField(const QObject* object) const;
  // Leaving the window applies a field that was typed into.
  void FormDeactivate();
  void LayoutChildren();
  void LayoutPanel();
  void BuildToolBars();
  void BuildMenus();
  void RegisterHotKeys();
  void UpdateToolButtons();
  void MeasurePositionTabs();
  int PanelWidth() const;
  void WriteLine(int index, const std::string& text);
  // Throws ESaveHorCancel when the user cancels the question.
  void AskSave(THorBasis* horoscope);
  // A derived horoscope of the kind, of the base's birth, as the derived
  // buttons make it.
  std::unique_ptr<THorBasis> MakeDerived(int kind, THorBasis* base);
  void ReleaseAll();
  // The boxes of one horoscope from the corner point: corner 0 right-down,
  // 1 right-up, 2 left-down, 3 left-up; the title box by its mode.
  void DrawBoxes(TCanvas& canvas, THorBasis& horoscope, int index, int x, int y, int corner, int titleMode,
                 int housesMode);
  void DrawRulerBox(TCanvas& canvas, THorBasis& horoscope, int x, int y);
  // The horoscope's own needs before the window shows it.
  void PrepareHoroscope(THorBasis& horoscope);
  // The point selection of ring n: the first for horoscope 0, the second
  // for horoscope 1.
  void ApplyRingSelection(int n, THorBasis& horoscope);
  // Puts the horoscope into its slot, with the save question for the one it
  // replaces, and gives it the selection of its ring; the views are the
  // caller's (HoroscopesArrived).
  void InstallHoroscope(int n, std::unique_ptr<THorBasis> horoscope);
  // After new horoscopes: the method page and every view; a window that
  // got one comes out from being minimised or hidden first.
  void HoroscopesArrived(bool arrived);
  // The painter's report of a wheel (0) or a square chart (1).
  void ChartTypeReported(int code);
  // Says once for each house system that it has no cusps at the place and
  // time of a horoscope shown, which the chart shows with its axes only.
  void ReportUndefinedHouses();
  // Leaves out of the horoscopes shown the points that cannot be computed
  // at their moments, and says once for each horoscope which they are and
  // why (the ephemeris's word).
  void LeaveOutUncomputablePoints(const std::string& why);
  void BringToFrontOverActiveChild();

  std::array<std::unique_ptr<THorBasis>, 3> Slots_;
  TGrafObjects HitList_;
  QImage Picture_;
  QWidget* PaintBox_ = nullptr;
  QMetaObject::Connection StateConnection_;
  bool SideBySide_ = false;
  bool HouseExchange_ = false;
  bool SolarRhythm_ = false;
  int ChartType_ = -1;
  int ChartSize_ = 0;
  std::array<QRect, 2> Wheels_;
  std::array<QRect, 2> TimeBoxes_;
  std::array<QRect, 2> TitleBoxes_;
  std::array<QRect, 2> HouseBoxes_;
  std::array<bool, 2> TitleBoxActive_{};
  QRect RulerBox_;
  // The painter's state after each wheel of the last drawing: the aspect
  // lines drawn again later need their wheel's rotation, not that of
  // whatever was painted since.
  std::array<TPainterState, 2> WheelStates_{};

  QWidget* pnPositionen_ = nullptr;
  QListWidget* lbPositionen_ = nullptr;
  QWidget* pnGrab_ = nullptr;
  QWidget* pnSplit_ = nullptr;
  QWidget* pnMethode_ = nullptr;
  TTabListe PositionTabs_;
  int PositionTabsFont_ = 0;
  int PositionLineCount_ = 0;
  // The list was not filled while the window was minimised.
  bool ListBehind_ = false;
  QMenu* men2Spalte_ = nullptr;
  QMenu* popSpalte2_ = nullptr;
  QWidget* pnToolGrafik_ = nullptr;
  QWidget* pnToolGrafikIndisch_ = nullptr;
  int ToolBarHeightTag_ = 0;
  QComboBox* cbIndisch_ = nullptr;
  QMenu* menBearbeiten_ = nullptr;
  QMenu* menHaeuser_ = nullptr;
  QMenu* menHaeuser2Hor_ = nullptr;
  QMenu* menHaeusersystem2_ = nullptr;
  QMenu* popDirektion_ = nullptr;
  THorBasis* DirectionTarget_ = nullptr;
  QMenu* popGrafik_ = nullptr;
  THotKeys* HotKeys_ = nullptr;
  QStackedWidget* nbMethode_ = nullptr;
  QMenu* menMethode_ = nullptr;
  int MouseMode_ = 0;
  int MouseState_ = 2;
  // A point picked with the mouse changed what the other windows draw.
  bool OthersStale_ = false;
  bool Searching_ = false;
  // An export shows its records in the window and lets events through.
  bool ShowingForExport_ = false;
  // The stored point formula whose error was last reported by a drawing.
  std::string FailedPointFormula_;
  // The house systems this window has said are not defined where its
  // horoscopes stand.
  TUndefinedHousesNotice UndefinedHouses_;
  // By slot: what was said of the points left out of its horoscope.
  std::array<TLeftOutPointsNotice, 3> LeftOutSaid_;
  // What was said of the layout file drawn last, left for a fault.
  std::string LayoutFaultSaid_;
  bool FullScreen_ = false;
  bool FullScreenBusy_ = false;
  Qt::WindowStates SavedMainState_{};
  Qt::WindowStates SavedOwnState_{};
  bool SavedStatusBarVisible_ = true;
};

// The edge of each wheel of a pair side by side in a chart square of edge
// size: the two wheels touch opposite corners and lie margin apart.
int SideBySideWheelSize(int margin, int size);

// Makes TGrafForm the chart window the main window opens.
void InstallChartWindow();
