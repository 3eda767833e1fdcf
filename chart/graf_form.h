#pragma once
// The chart window: an MDI child that owns one to three horoscopes and shows
// them as a chart drawn by the chart painter into a back-buffer picture.

#include "chart/hit_objects.h"
#include "data/ui/chart_window.h"

#include <QImage>
#include <QMdiSubWindow>

#include <array>
#include <memory>
#include <string>

class QWidget;
class TCanvas;

class TGrafForm : public QMdiSubWindow, public IChartWindow {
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
  void DrawBoxes(TCanvas& canvas, THorBasis& horoscope, int index, int x, int y, int corner, int titleMode);

  std::array<std::unique_ptr<THorBasis>, 3> Slots_;
  TGrafObjects HitList_;
  QImage Picture_;
  QWidget* PaintBox_ = nullptr;
  bool SideBySide_ = false;
  bool HouseExchange_ = false;
  int ChartSize_ = 0;
  std::array<QRect, 2> Wheels_;
  std::array<QRect, 2> TimeBoxes_;
  std::array<QRect, 2> TitleBoxes_;
};

// The edge of each wheel of a pair side by side in a chart square of edge
// size: the two wheels touch opposite corners and lie margin apart.
int SideBySideWheelSize(int margin, int size);

// Makes TGrafForm the chart window the main window opens.
void InstallChartWindow();
