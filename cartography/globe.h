#pragma once
// The globe control: the map of TGlobeCore in a scrolling widget. The map is
// drawn into a back-buffer image outside the paint event (RedrawMap, queued
// after every change); a paint only copies the image and draws the cursor
// over it. A rubber band drawn with the zoom button zooms into its rectangle.
// The map also goes to any painter (PrintTo), to a Windows metafile and to
// the clipboard (metafile, SVG and PNG).

#include "cartography/globe_core.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>

#include <functional>
#include <string>

class QMouseEvent;
class QPainter;
class QRubberBand;

enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TMouseZoomButton : uint8_t { mzbLeft, mzbRight, mzbMiddle, mzbNone };

class TGlobe : public QAbstractScrollArea, public TGlobeCore {
  Q_OBJECT
public:
  explicit TGlobe(QWidget* parent = nullptr);
  ~TGlobe() override;

  TScrollStyle ScrollBars() const { return ScrollBars_; }
  void SetScrollBars(TScrollStyle style);
  TMouseZoomButton MouseZoomButton = TMouseZoomButton::mzbRight;
  // The buttons and keys that must be down, exactly, to start a zoom rectangle.
  Qt::MouseButtons ZoomShiftButtons = Qt::RightButton;
  Qt::KeyboardModifiers ZoomShiftKeys = Qt::NoModifier;

  QSize ClientSize() const override;
  int ScreenResolution() const override;

  // Draws the map into the back buffer now when it needs it.
  void RedrawMap();
  const QImage& BackBuffer() const { return BackBuffer_; }
  bool IsPainting() const { return Busy_; }

  // The map into OutputRect at OutputScale (set them before) on the
  // painter's device; RenderTo does the same for a metafile.
  void PrintTo(QPainter& painter);
  void RenderTo(QPainter& painter);
  // A metafile of the control's size: the client rectangle at scale 1.
  QByteArray DrawToMetafile();
  bool SaveToMetafile(const std::string& fileName, std::string* error = nullptr);
  // The map as metafile, SVG and PNG.
  void CopyToClipboard();

  void SetSelectedObject(TGlobeObject* object) { SetSelected(object); }
  // For a caller that follows the mouse itself.
  void TrackPoint(int x, int y);
  // The zoom rectangle from the keyboard.
  void BeginZoomBand(int x, int y);
  void FinishZoomBand();
  void CancelZoomBand();
  bool ZoomBandShown() const;
  QRect ZoomBand() const { return Band_; }

  // The cross-hair of a derived control.
  virtual void HideCursor() {}
  virtual void MoveCursor(int /*x*/, int /*y*/, int /*dx*/, int /*dy*/) {}

  std::function<void(QMouseEvent&)> OnMouseDown, OnMouseMove, OnMouseUp;

  // The last point the cursor was moved to.
  QPoint CursorPoint;

protected:
  void Repaint() override;
  void ScrollRangesChanged() override;
  void ScrollPositionsChanged() override;
  // Painted over the copied back buffer.
  virtual void PaintOverlay(QPainter& /*painter*/) {}
  // Hooks of a derived control around the drawing passes.
  virtual void BeforeScreenDraw(TCanvas& /*canvas*/) {}
  virtual void BeforePrint(TCanvas& /*canvas*/) {}
  virtual void BeforeRender(TCanvas& /*canvas*/) {}

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int, int) override {}

private:
  void OutputTo(QPainter& painter, bool print, int fontResolution);
  void ScrollAction(Qt::Orientation orientation, int action);
  void ShowBand(const QRect& r);
  void RemoveBand();
  bool InsideClient(QPoint p) const;
  Qt::MouseButton ZoomButton() const;

  QImage BackBuffer_;
  TScrollStyle ScrollBars_ = TScrollStyle::ssBoth;
  QRubberBand* RubberBand_ = nullptr;
  QRect Band_;
  QPoint BandAnchor_;
  bool BandShown_ = false;
  bool ZoomPending_ = false;
  bool Pressed_ = false;
  bool Busy_ = false;
  bool RedrawQueued_ = false;
  bool Destroying_ = false;
};
