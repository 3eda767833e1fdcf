#pragma once
// The x-y graph of the time-line window, painted with QPainter: a time axis
// of Julian days, a y axis with wrap period and repeat offset, a second y
// axis for the scale of plot files, series by identifier, horizontal marks,
// a cursor with read-out, zooming by the right mouse button and a cross-hair.
// The same painting serves the screen, pictures, the printer and metafiles.

#include "timegraph/graph_math.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QPainter;

// A Windows RGB value (red in the low byte) as a colour.
QColor ColourFromRgbValue(int32_t value);

struct TGraphAxis {
  double Min = 0, Max = 1;
  double Step = 0;       // 0: the graph chooses
  int MinSteps = 5;
  bool Grid = false;
  bool Shown = true;
};

// Code of the paint callback before and after a series is drawn.
inline constexpr int kPaintBefore = -1;
inline constexpr int kPaintAfter = -2;
inline constexpr int kPaintPoint = 0;

struct TGraphSeries {
  int32_t Colour = 0;
  int Width = 1;
  int Style = 0;  // 0 solid .. 4 dash-dot-dot
  bool Markers = true;
  int Kind = 0;   // 0 line, 1 events, 2 colour bands, 3 edge bars, 4 candles
  bool AllowRepeat = true;
  int YAxis = 1;
  int Sequence = 0;
  std::map<double, double> Points;
  std::vector<std::string> Texts;  // the event texts of kind 1
  // code -1 before and -2 after the series; 0 for each point drawn in the
  // unrepeated pass, with its pixel position and its x value.
  std::function<void(int id, int code, int px, int py, double x)> Paint;

  void AddPoint(double x, double y) { Points[x] = y; }
};

struct TGraphMark {
  double Y = 0;
  int32_t Colour = 0;
  int Width = 1;
  int Style = 0;
  std::string Label;
};

class TXYGraph : public QWidget {
  Q_OBJECT
public:
  explicit TXYGraph(QWidget* parent = nullptr);

  TGraphAxis XAxis, YAxis, Y2Axis;
  int DateTickType = kDateTickCustom;
  std::string DateFormat = "d.m.yy";
  double WrapPeriod = 0;    // P: 0 off, negative mirrors
  double RepeatOffset = 0;  // R: 0 off
  int LeftMargin = 25, RightMargin = 15, TopMargin = 15, BottomMargin = 25;
  QColor Background = QColor(192, 192, 192);
  QColor MarginColour = QColor(192, 192, 192);
  std::string ErrorCaption = "MAX/MIN VALUES INCONSISTENT";

  // Series, ascending by identifier.
  TGraphSeries& Series(int id) { return Series_[id]; }
  bool HasSeries(int id) const { return Series_.count(id) != 0; }
  void FreeSeries(int id) { Series_.erase(id); }
  void FreeSeriesRange(int first, int last);
  const std::map<int, TGraphSeries>& AllSeries() const { return Series_; }
  void SetMark(int id, const TGraphMark& mark) { Marks_[id] = mark; }
  void RemoveMarks() { Marks_.clear(); }
  const std::map<int, TGraphMark>& Marks() const { return Marks_; }

  // Painting switch: switching it on with consistent axes fires OnRescale,
  // repaints and fires OnPostRescale.
  void SetPlotting(bool on);
  bool Plotting() const { return Plotting_ && !NotPlotting_; }
  bool PaintingOn() const { return Plotting_; }
  // Makes the graph report itself as not plotting (while axes are set).
  void SetReportNotPlotting(bool on) { NotPlotting_ = on; }

  TGraphMapping Mapping() const { return MappingFor(rect()); }
  TGraphMapping MappingFor(const QRect& area) const;
  double XToPixel(double x) const { return Mapping().XToPixel(x); }
  double YToPixel(double y) const { return Mapping().YToPixel(y); }

  // The cursor in data units and pixels.
  double CursorX() const { return CursorX_; }
  double CursorY() const { return CursorY_; }
  QPoint CursorPixel() const;
  void PlaceCursorAtPixel(const QPoint& p);
  bool ZoomOpen() const { return ZoomOpen_; }
  void StartZoom(const QPoint& p);
  void CancelZoom();
  // Ends an open zoom rectangle at p: the axes take the rectangle.
  void FinishZoom(const QPoint& p);
  bool OrientationAid = false;

  // Draws the whole graph into area; printer: labels on white.
  void Render(QPainter& painter, const QRect& area, bool printer);

  std::function<void(double x, double y, double y2)> OnPosition;
  std::function<void()> OnPreRescale, OnRescale, OnPostRescale;
  // The label of a y value, ending at px and centred on py.
  std::function<void(QPainter&, int px, int py, double value)> DrawYAxisLabel;
  // A mark's label at its pixel position; the window queues it.
  std::function<void(QPainter&, int px, int py, const std::string& text)> DrawYMarkLabel;
  // Labels of the curves: when the plot's labels are painted and at the end.
  std::function<void(QPainter&, bool printer, bool end)> DrawLabels;
  // The painter the callbacks paint on while a render runs.
  QPainter* CurrentPainter() const { return CurrentPainter_; }
  const TGraphMapping& CurrentMapping() const { return CurrentMapping_; }
  QFont CaptionFont;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  void DrawAxes(QPainter& p, const TGraphMapping& m, bool printer);
  void DrawSeries(QPainter& p, const TGraphMapping& m, int id, TGraphSeries& s, bool printer);
  void ReportPosition();

  std::map<int, TGraphSeries> Series_;
  std::map<int, TGraphMark> Marks_;
  bool Plotting_ = false;
  bool NotPlotting_ = false;
  double CursorX_ = 0, CursorY_ = 0;
  bool ZoomOpen_ = false;
  QPoint ZoomStart_, ZoomEnd_;
  QPainter* CurrentPainter_ = nullptr;
  TGraphMapping CurrentMapping_;
};
