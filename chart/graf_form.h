#pragma once
// The chart window: an MDI child that owns one to three horoscopes and shows
// them as a chart drawn by the chart painter into a back-buffer picture.

#include "chart/hit_objects.h"
#include "chart/painter_state.h"
#include "core/ui/ext_basis.h"
#include "data/ui/chart_window.h"

#include <QImage>
#include <QMdiSubWindow>

#include <array>
#include <memory>
#include <string>

class QWidget;
class TCanvas;

class TGrafForm : public QMdiSubWindow, public IChartWindow, public IDefaultPlacement {
public:
  TGrafForm(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer, QWidget* parent = nullptr);
  ~TGrafForm() override;

  QMdiSubWindow* MdiWindow() override { return this; }
  THorBasis* GetChartHoroscope(int n) override;
  void SetChartHoroscope(int n, std::unique_ptr<THorBasis> horoscope) override;
  int HoroscopeCount() override;
  void DrawChart() override;
  bool HasRunningClock() override;
  void UpdateClockChart() override;
  void LeaveFullScreen() override {}
  bool SideBySide() override { return SideBySide_; }
  void SetSideBySide(bool on) override;

  // The shown horoscopes take the point selections of the settings again.
  void ReloadPlanetSelection();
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
  // The pixels between the window's frame and its client area (m), and the
  // chart's edge (s) of the last drawing.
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

protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  friend class TChartPaintBox;
  // Throws ESaveHorCancel when the user cancels the question.
  void AskSave(THorBasis* horoscope);
  void ReleaseAll();
  // The boxes of one horoscope from the corner point: corner 0 right-down,
  // 1 right-up, 2 left-down, 3 left-up; the title box by its mode.
  void DrawBoxes(TCanvas& canvas, THorBasis& horoscope, int index, int x, int y, int corner, int titleMode,
                 int housesMode);
  void DrawRulerBox(TCanvas& canvas, THorBasis& horoscope, int x, int y);
  // The horoscope's own needs before the window shows it.
  void PrepareHoroscope(THorBasis& horoscope);
  // The painter's report of a wheel (0) or a square chart (1).
  void ChartTypeReported(int code);
  void BringToFrontOverActiveChild();

  std::array<std::unique_ptr<THorBasis>, 3> Slots_;
  TGrafObjects HitList_;
  QImage Picture_;
  QWidget* PaintBox_ = nullptr;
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
};

// The edge of each wheel of a pair side by side in a chart square of edge
// size: the two wheels touch opposite corners and lie margin apart.
int SideBySideWheelSize(int margin, int size);

// Makes TGrafForm the chart window the main window opens.
void InstallChartWindow();
