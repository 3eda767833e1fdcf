#pragma once
// The stay-on-top side window of the time-line graph: the radix inside and
// the derived chart of the calculation kind outside for the date under the
// graph's cursor, with a table of axes, cusps and positions.

#include <QRect>
#include <QWidget>

#include <memory>

class QPainter;
class QToolButton;
class THorBasis;
class THorBasis0;
class TLingrfForm;

class TdlgLingrfZusatz : public QWidget {
  Q_OBJECT
public:
  explicit TdlgLingrfZusatz(TLingrfForm* graph);
  ~TdlgLingrfZusatz() override;

  static TdlgLingrfZusatz* Instance();
  // Set while the window closes: the graph then neither shows nor hides it.
  static bool Closing();

  void SetRadix(THorBasis* horoscope);
  void RecreateChart(int kind);
  void SetDate(double x);
  void Refresh(int flag);
  void ApplyPlanetSelection();

  THorBasis* SideRadix() const { return SideRadix_.get(); }
  THorBasis0* SideChart() const { return SideChart_.get(); }
  double SideDate() const { return SideDate_; }
  double SideHour() const { return SideHour_; }
  QWidget* ChartBox() const { return imgChart1; }
  // Facts of the last paint, for the tests.
  int Paints = 0;
  bool WheelDrawn = false;
  bool TableDrawn = false;
  int TableRows = 0;
  QRect DateTexts;  // the dates and times of both charts

  void sbAspekteClick();
  void sbOptionenClick();
  void sbPlanetenClick();
  void imgChartPaint(QPainter& painter);

  QWidget* pnTool = nullptr;
  QToolButton *sbAspekteM = nullptr, *sbAspekteA = nullptr, *sbOptionen = nullptr, *sbPlaneten = nullptr;

protected:
  void closeEvent(QCloseEvent*) override;
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  TLingrfForm* Graph_;
  QWidget* imgChart1 = nullptr;
  std::unique_ptr<THorBasis> SideRadix_;
  std::unique_ptr<THorBasis0> SideChart_;
  double SideDate_ = 0, SideHour_ = 0;
  bool PlaceKnown_ = false;
};
