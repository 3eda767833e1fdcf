#pragma once
// The stay-on-top side window of the time-line graph: the radix inside and
// the derived chart of the calculation kind outside for the date under the
// graph's cursor, with a table of axes, cusps and positions.

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QToolButton;
class THorBasis;
class THorBasis0;
class TLingrfForm;
class TWindowPlacement;
struct TOwnChart;

class TdlgLingrfZusatz : public QWidget {
  Q_OBJECT
public:
  explicit TdlgLingrfZusatz(TLingrfForm* graph);
  ~TdlgLingrfZusatz() override;

  static TdlgLingrfZusatz* Instance();
  // Set while the window closes: the graph then neither shows nor hides it.
  static bool Closing();

  // A new radix or calculation kind: both charts are made anew and every
  // view of the window shows them.
  void TakeHoroscope(THorBasis* horoscope, int kind);
  void SetRadix(THorBasis* horoscope);
  void RecreateChart(int kind);
  void SetDate(double x);
  void Refresh(int flag);
  void ApplyPlanetSelection();
  // Changed settings (layout, colours, aspects; points the planet menu put
  // into the table, as its change mask): the views again.
  void ApplySettings(uint32_t pointSetChanges = 0);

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
  struct TDrawnRow {
    std::string Label;  // markup
    double Radix = 0, Chart = 0;
  };
  std::vector<TDrawnRow> DrawnRows;
  QRect DateTexts;  // the dates and times of both charts

  // What the wheel is drawn with: its own layout and aspect lines.
  TOwnChart OwnChart() const;

  void sbAspekteClick();
  void sbOptionenClick();
  void sbPlanetenClick();
  void imgChartPaint(QPainter& painter);

  QWidget* pnTool = nullptr;
  QToolButton *sbAspekteM = nullptr, *sbAspekteA = nullptr, *sbOptionen = nullptr, *sbPlaneten = nullptr;

protected:
  void closeEvent(QCloseEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  // Every change ends here: the charts are computed for what they now hold
  // (at once when asked), then the chart box shows them.
  void UpdateViews(bool now);
  // A radix without axes is shown with Placidus houses at its birth place.
  void RecalcRadixHouses();
  // The aspect buttons down by the bits of the aspect lines they stand for.
  void ShowAspectButtons();
  // Bits of "flagsHorAspekte": aspects between the two charts and within the outer one.
  static constexpr uint8_t kMixedAspects = 8, kOuterAspects = 2, kSideAspectBits = kMixedAspects | kOuterAspects;

  TLingrfForm* Graph_;
  QWidget* imgChart1 = nullptr;
  std::unique_ptr<THorBasis> SideRadix_;
  std::unique_ptr<THorBasis0> SideChart_;
  double SideDate_ = 0, SideHour_ = 0;
  bool PlaceKnown_ = false;
  // Writes its place into the settings.
  void StorePlace();
  TWindowPlacement* Placement_ = nullptr;
  // The stored place has been applied.
  bool PlaceOfItsOwn_ = false;
};
