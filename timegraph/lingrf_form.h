#pragma once
// The time-line graph window "Lineargrafik": the longitudes of the moving
// points of a chart derived from one radix (transits, progressions,
// directions), formula curves, plot files and radix lines against time.
// There is at most one; the main window raises it instead of making another.

#include "core/ui/small_controls.h"
#include "data/ui/time_graph_window.h"
#include "timegraph/graph_math.h"
#include "timegraph/xy_graph.h"

#include <QMdiSubWindow>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class THorBasis0;
class TdlgLingrfZusatz;
struct TTimeGraphSettings;

// The settings block the graph works on: the settings object's, or a
// stand-in with the defaults while there is none (tests of single parts).
TTimeGraphSettings& LgfSettings();
// The radix-lines switch: on at every reading of the settings, not stored.
bool& TimeGraphRadixLines();

struct TRealRect {
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  void Assign(double x0, double x1, double y0, double y1) { XMin = x0; XMax = x1; YMin = y0; YMax = y1; }
  bool Equals(double x0, double x1, double y0, double y1) const
  {
    return XMin == x0 && XMax == x1 && YMin == y0 && YMax == y1;
  }
};

using TGraphView = std::array<double, 6>;

// Identifier ranges of the graph's series.
inline constexpr int kRunningFirst = 1, kRunningLast = 39;
inline constexpr int kFormulaFirst = 100, kFormulaLast = 499;
inline constexpr int kPlotFirst = 500, kPlotLast = 1000;

class TLingrfForm : public QMdiSubWindow, public ITimeGraphWindow {
  Q_OBJECT
public:
  explicit TLingrfForm(QWidget* parent = nullptr);
  ~TLingrfForm() override;

  // ITimeGraphWindow
  QMdiSubWindow* MdiWindow() override { return this; }
  THorBasis* Horoscope() override;
  void SetHoroskop(std::unique_ptr<THorBasis> horoscope) override;
  void HideSideWindows() override;
  void ApplyPlanetChanges(bool radixSetChanged, bool runningSetChanged) override;
  void ApplyColors() override;
  void ApplySideWindowPlanetSelection() override;
  void ApplyPlanetMenu(uint32_t changeMask,
                       const std::function<bool(const std::vector<uint8_t>&)>& hasChangedSlots) override;
  void RepaintSideChart() override;
  void RefreshViews() override;

  // The change flags, set to 1 when a part must be rebuilt.
  struct TChangeFlags {
    bool YRange = true, PlotFiles = true, Period = true, Formulas = true, Running = true, RadixLines = true,
         Kind = true;
    bool Any() const { return YRange || PlotFiles || Period || Formulas || Running || RadixLines || Kind; }
  };
  TChangeFlags Changed;

  void Recompute();
  bool ShowSideWindow(int state);
  std::string DescribeCalculation() const;
  void PreviousView();
  void PeriodCommand(TPeriodCommand command);
  void menRadixLinienClick();
  void sbOptionenClick(int page = 0);
  void sbStopClick();
  void sbEscapeClick();
  void sbDruckClick();
  void sbSaveClick();
  void sbCopyClick();
  void sbVollbildClick();
  void sbWordClick();
  // The graph as a metafile of the plot's size.
  QByteArray MetafileBytes();
  // Draws the graph into an image of the given size (pictures and tests).
  QImage RenderImage(const QSize& size);

  TXYGraph* Graph() const { return xyGraph; }
  TGraphEdit* Readout() const { return stPosition; }
  int ReadoutPaints() const { return ReadoutPaints_; }
  QLabel* CalculationLabel() const { return Label1; }
  QToolButton* StopButton() const { return sbStop; }
  QToolButton* SideButton() const { return sbMethode; }
  // The row of tool buttons along the window's top.
  QWidget* ToolPanel() const { return pnToolLingrf; }
  QMenu* EditMenu() const { return MainMenu1; }
  THorBasis0* LineChart() const { return LineChart_.get(); }
  int ComputeState() const { return ComputeState_; }
  int CurveCount() const { return CurveCount_; }
  double SampleStep() const { return SampleStep_; }
  double CursorDate() const { return CursorDate_; }
  const std::vector<TGraphView>& Views() const { return Views_; }
  TdlgLingrfZusatz* SideWindow() const;
  const std::vector<TLabelBox>& LabelQueue() const { return Labels_; }
  // The labels drawn by the last paint, before the queue was emptied.
  const std::vector<TLabelBox>& DrawnLabels() const { return DrawnLabels_; }
  bool FullScreen() const { return FullScreen_; }
  // Runs after every sample of a computation (tests close or stop the window from here).
  std::function<void(int sample)> OnSample;

  // Curve labels (public for the label tests).
  std::string CurveLabelText(int id) const;
  void QueueLabel(int x, int y, const std::string& text, int32_t colour, int w, int h);

protected:
  void closeEvent(QCloseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent*) override;

private:
  void BuildControls();
  QAction* MenuItem(const QString& caption, const QKeySequence& key, const std::function<void()>& handler);
  void SetupLineChart();
  void SetSampleTime(double t);
  void ComputePlanetLines();
  void ComputeRadixLines();
  void LoadPlotFiles();
  void ProcessMessages();
  bool Stopped() const;
  void PushView();
  bool TopViewDiffers();
  TGraphView CurrentView() const;
  void xyGraphPreRescale();
  void xyGraphPostRescale();
  void xyGraphPosition(double x, double y, double y2);
  void FitLeftMargin();
  void FitRightMargin();
  void ChooseDateTicks();
  void CurvePaint(int id, int code, int px, int py, double x);
  void DrawYAxisLabel(QPainter& p, int px, int py, double value);
  void DrawYMarkLabel(QPainter& p, int px, int py, const std::string& text);
  void DrawLabels(QPainter& p, bool printer, bool end);
  void FinishComputation();

  QWidget* pnToolLingrf = nullptr;
  QToolButton *sbDruck = nullptr, *sbSave = nullptr, *sbCopy = nullptr, *sbOptionen = nullptr,
              *sbMethode = nullptr, *sbPlaneten = nullptr, *sbStop = nullptr, *sbHelp = nullptr,
              *sbVollbild = nullptr;
  QLabel* Label1 = nullptr;
  TGraphEdit* stPosition = nullptr;
  TXYGraph* xyGraph = nullptr;
  QMenu* MainMenu1 = nullptr;
  QAction *menVollbild = nullptr, *menZusatzfenster = nullptr, *menOrientierung = nullptr,
          *menRadixLinien = nullptr;

  std::unique_ptr<THorBasis> RadixHoroscope_;
  std::unique_ptr<THorBasis0> LineChart_;
  int ComputeState_ = 0;
  double SampleStep_ = 1;
  int CurveCount_ = 0;
  double CursorDate_ = 0;
  TRealRect SavedView_;
  std::vector<TGraphView> Views_;
  bool ViewRecording_ = false;
  std::vector<TLabelBox> Labels_;
  std::set<std::string> LabelKeys_;
  std::vector<TLabelBox> DrawnLabels_;
  // Anchors per series: pending column (negative), reached (positive), none (0).
  struct TAnchors {
    double FirstX = 0, FirstY = 0, SecondX = 0, SecondY = 0, FirstPlan = 0;
  };
  std::map<int, TAnchors> Anchors_;
  bool Printing_ = false;
  int ReadoutPaints_ = 0;
  uint16_t KeyStep_ = 1;
  bool FullScreen_ = false;
  bool FullScreenBusy_ = false;
  // What full screen changed, given back when it ends.
  Qt::WindowStates SavedMainState_ = Qt::WindowNoState;
  Qt::WindowStates SavedOwnState_ = Qt::WindowNoState;
  bool SavedStatusBarVisible_ = true;
};

void InstallTimeGraphWindow();
// The graph window while one exists.
TLingrfForm* LingrfForm();
