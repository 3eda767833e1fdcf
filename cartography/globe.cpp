/*
 * Shows the map in a scroll area from a back buffer and sends the same map to printers, metafiles
 * and the clipboard. While GlobeRedrawNeeded is set, Repaint queues one RedrawMap, which draws
 * into BackBuffer_, and paintEvent only copies that buffer and lays the overlay on top. Scroll bar
 * actions pass through ScrollAction to the view and back to the bars, and mouse events drive the
 * cursor and the zoom band.
 */
#include "cartography/globe.h"

#include "chart/wmf_device.h"
#include "core/file_services.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSvgGenerator>

#include <cmath>

TGlobe::TGlobe(QWidget* parent) : QAbstractScrollArea(parent)
{
  viewport()->setMouseTracking(true);
  // Qt then skips erasing the background, so paintEvent has to cover the whole viewport itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // actionTriggered comes with the slider already moved but the value not yet taken over, so
  // ScrollAction can read the position the user asked for.
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { ScrollAction(Qt::Horizontal, action); });
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { ScrollAction(Qt::Vertical, action); });
  SetScrollBars(TScrollStyle::ssBoth);
  resize(150, 150);
  GlobeRedrawNeeded = true;
}

TGlobe::~TGlobe() { Destroying_ = true; }

void TGlobe::SetScrollBars(TScrollStyle style)
{
  ScrollBars_ = style;
  const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
  const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
  setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  ScrollRangesChanged();
  ScrollPositionsChanged();
}

QSize TGlobe::ClientSize() const { return viewport()->size(); }

int TGlobe::ScreenResolution() const
{
  const int dpi = logicalDpiY();
  return dpi > 0 ? dpi : 96;
}

void TGlobe::ScrollRangesChanged()
{
  const bool flat = !View.Spherical();
  if (ScrollBars_ == TScrollStyle::ssHorizontal || ScrollBars_ == TScrollStyle::ssBoth) {
    const QSignalBlocker b(horizontalScrollBar());
    horizontalScrollBar()->setRange(flat ? -10800 : -6874, flat ? 10800 : 6874);
  }
  if (ScrollBars_ == TScrollStyle::ssVertical || ScrollBars_ == TScrollStyle::ssBoth) {
    const QSignalBlocker b(verticalScrollBar());
    verticalScrollBar()->setRange(flat ? -5400 : -6874, flat ? 5400 : 6874);
  }
}

void TGlobe::ScrollPositionsChanged()
{
  // Signals stay blocked because setSliderPosition on a tracking bar triggers a slider action,
  // which would come back into ScrollAction.
  const auto set = [](QScrollBar* bar, int pos) {
    const QSignalBlocker b(bar);
    bar->setSliderPosition(pos);
    bar->setValue(pos);
  };
  set(horizontalScrollBar(), View.ScrollPosX());
  set(verticalScrollBar(), View.ScrollPosY());
}

void TGlobe::ScrollAction(Qt::Orientation orientation, int action)
{
  const bool horizontal = orientation == Qt::Horizontal;
  QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
  const TGlobeRect& v = View.ViewRect;
  const int extent = horizontal ? v.Right - v.Left : v.Bottom - v.Top;
  // A step is a twentieth of the visible extent, at least 1: an extent of 400 gives 20, while one
  // of 10 would give 0 and not move.
  const int step = std::max(1, extent / 20);
  int amount = 0;
  switch (action) {
  case QAbstractSlider::SliderSingleStepSub: amount = -step; break;
  case QAbstractSlider::SliderSingleStepAdd: amount = step; break;
  case QAbstractSlider::SliderPageStepSub: amount = -(extent / 2); break;
  case QAbstractSlider::SliderPageStepAdd: amount = extent / 2; break;
  case QAbstractSlider::SliderMove:
    amount = bar->sliderPosition() - (horizontal ? View.ScrollPosX() : View.ScrollPosY());
    break;
  default: break;
  }
  if (horizontal)
    ScrollView(amount, 0);
  else
    ScrollView(0, amount);
  // The bars take whatever position the view ended at, even if it is not the one asked for.
  ScrollPositionsChanged();
}

void TGlobe::Repaint()
{
  // Many calls in a row end in one redraw from the event loop, since RedrawQueued_ stays set until
  // that redraw starts.
  if (GlobeRedrawNeeded && !RedrawQueued_ && !Destroying_) {
    RedrawQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before the drawing, so that a change made during it can queue another redraw.
          RedrawQueued_ = false;
          RedrawMap();
          viewport()->update();
        },
        Qt::QueuedConnection);
  }
  viewport()->update();
}

void TGlobe::RedrawMap()
{
  // Keeps a call that arrives during the drawing from starting a second one on the same buffer.
  if (Busy_) return;
  const QSize size = ClientSize();
  if (BackBuffer_.size() != size) {
    BackBuffer_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    BackBuffer_.fill(Qt::white);
    GlobeRedrawNeeded = true;
  }
  if (!GlobeRedrawNeeded) return;
  Busy_ = true;
  // Resets Busy_ on every way out, an exception included; left set, it would stop all later
  // redraws.
  struct TDone {
    bool& Busy;
    ~TDone() { Busy = false; }
  } done{Busy_};
  TCanvas canvas(BackBuffer_);
  // GlobeRedrawNeeded has to be cleared in the course of the drawing, because while it is set each
  // paintEvent queues another redraw.
  BeforeScreenDraw(canvas);
  DrawScreen(canvas);
}

void TGlobe::paintEvent(QPaintEvent*)
{
  QPainter p(viewport());
  if (BackBuffer_.isNull())
    p.fillRect(viewport()->rect(), CanvasColour(Color()));
  else
    p.drawImage(0, 0, BackBuffer_);
  PaintOverlay(p);
  if (GlobeRedrawNeeded && !RedrawQueued_) Repaint();
  if (OnPaint) OnPaint();
}

void TGlobe::resizeEvent(QResizeEvent* event)
{
  QAbstractScrollArea::resizeEvent(event);
  const QSize size = ClientSize();
  // Replaced at once, so a paint before the redraw shows plain background rather than the old
  // picture in the wrong size.
  BackBuffer_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  BackBuffer_.fill(CanvasColour(Color()));
  SetView(View.FitRect);
}

// ---------------------------------------------------------------- output

void TGlobe::OutputTo(QPainter& painter, bool print, int fontResolution)
{
  TCanvas canvas(painter);
  if (print)
    BeforePrint(canvas);
  else
    BeforeRender(canvas);
  DrawOutput(canvas, print, fontResolution);
}

void TGlobe::PrintTo(QPainter& painter)
{
  // For a device that is not a printer, a 96 dpi screen gives 172.8, rounded to 173.
  QPaintDevice* device = painter.device();
  // Fonts keep their point sizes: on a printer at its resolution, elsewhere
  // at 1.8 times the screen's, the scale at which the program prints.
  const int res = device && device->devType() == QInternal::Printer
                      ? device->logicalDpiY()
                      : static_cast<int>(std::nearbyint(ScreenResolution() * 1.8));
  OutputTo(painter, true, res);
}

void TGlobe::RenderTo(QPainter& painter)
{
  QPaintDevice* device = painter.device();
  OutputTo(painter, false, device ? device->logicalDpiY() : ScreenResolution());
}

QByteArray TGlobe::DrawToMetafile()
{
  const QSize size = ClientSize();
  // The output fields of View are borrowed for this drawing, at scale 1 from the origin, and put
  // back afterwards, so an output setup made earlier survives.
  const TGlobeRect savedRect = View.OutputRect;
  const double savedScale = View.OutputScale;
  const QPoint savedOrigin = View.OutputOrigin;
  View.OutputRect = {0, 0, size.width(), size.height()};
  View.OutputScale = 1.0;
  View.OutputOrigin = QPoint(0, 0);
  TWmfDevice device(size.width(), size.height());
  {
    // The painter has to end before Bytes() is read, hence the block.
    QPainter painter(&device);
    RenderTo(painter);
  }
  View.OutputRect = savedRect;
  View.OutputScale = savedScale;
  View.OutputOrigin = savedOrigin;
  return device.Bytes();
}

bool TGlobe::SaveToMetafile(const std::string& fileName, std::string* error)
{
  const QByteArray bytes = DrawToMetafile();
  std::string why;
  if (WriteFileAtomic(fileName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &why))
    return true;
  if (error) *error = "Die Datei \"" + fileName + "\" kann nicht geschrieben werden: " + why;
  return false;
}

void TGlobe::CopyToClipboard()
{
  const QSize size = ClientSize();
  const TGlobeRect savedRect = View.OutputRect;
  const double savedScale = View.OutputScale;
  const QPoint savedOrigin = View.OutputOrigin;
  // Offers the map in three forms, metafile, SVG and bitmap, so the receiving program can take one
  // it understands.
  auto mime = std::make_unique<QMimeData>();
  mime->setData(QStringLiteral("image/x-wmf"), DrawToMetafile());
  View.OutputRect = {0, 0, size.width(), size.height()};
  View.OutputScale = 1.0;
  View.OutputOrigin = QPoint(0, 0);
  QByteArray svg;
  {
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(ScreenResolution());
    QPainter painter(&generator);
    RenderTo(painter);
  }
  mime->setData(QStringLiteral("image/svg+xml"), svg);
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    RenderTo(painter);
  }
  mime->setImageData(image);
  View.OutputRect = savedRect;
  View.OutputScale = savedScale;
  View.OutputOrigin = savedOrigin;
  QApplication::clipboard()->setMimeData(mime.release());
}

// ---------------------------------------------------------------- mouse

Qt::MouseButton TGlobe::ZoomButton() const
{
  switch (MouseZoomButton) {
  case TMouseZoomButton::mzbLeft: return Qt::LeftButton;
  case TMouseZoomButton::mzbRight: return Qt::RightButton;
  case TMouseZoomButton::mzbMiddle: return Qt::MiddleButton;
  // A press comes with a real button, so NoButton never matches and the mouse cannot start a zoom.
  default: return Qt::NoButton;
  }
}

bool TGlobe::InsideClient(QPoint p) const { return viewport()->rect().contains(p); }

bool TGlobe::ZoomBandShown() const { return BandShown_; }

void TGlobe::ShowBand(const QRect& r)
{
  Band_ = r;
  BandShown_ = true;
  if (!RubberBand_) RubberBand_ = new QRubberBand(QRubberBand::Rectangle, viewport());
  RubberBand_->setGeometry(r);
  RubberBand_->show();
}

void TGlobe::RemoveBand()
{
  if (!BandShown_) return;
  BandShown_ = false;
  ZoomPending_ = false;
  HideCursor();
  if (RubberBand_) RubberBand_->hide();
  MoveCursor(CursorPoint.x(), CursorPoint.y(), 0, 0);
}

void TGlobe::BeginZoomBand(int x, int y)
{
  BandAnchor_ = QPoint(x, y);
  ShowBand(QRect(x, y, 1, 1));
}

void TGlobe::FinishZoomBand()
{
  if (!BandShown_) return;
  const QRect r = Band_;
  RemoveBand();
  // A band of 10 pixels or less either way counts as a click and only disappears; 11 by 11 zooms.
  if (r.width() > 10 && r.height() > 10) ZoomToScreenRect(r);
}

void TGlobe::CancelZoomBand() { RemoveBand(); }

namespace {

// The rectangle between the fixed corner and the moving point, with the
// right and bottom edge outside as the old rectangles had them.
QRect Stretch(QPoint anchor, QPoint p)
{
  // Works for a drag in any direction: from 50, 40 to 20, 90 gives a rectangle at 20, 40 of 30 by
  // 50.
  const int l = std::min(anchor.x(), p.x()), r = std::max(anchor.x(), p.x());
  const int t = std::min(anchor.y(), p.y()), b = std::max(anchor.y(), p.y());
  return QRect(l, t, std::max(1, r - l), std::max(1, b - t));
}

}  // namespace

void TGlobe::TrackPoint(int x, int y)
{
  // A band begun by a mouse press is still pending; the call then ends the band instead of
  // tracking the point.
  if (ZoomPending_) {
    ZoomPending_ = false;
    FinishZoomBand();
    return;
  }
  if (!InsideClient(QPoint(x, y))) return;
  HideCursor();
  if (BandShown_) ShowBand(Stretch(BandAnchor_, QPoint(x, y)));
  MoveCursor(x, y, 0, 0);
}

void TGlobe::mousePressEvent(QMouseEvent* event)
{
  // A press while a band is showing only cancels it: OnMouseDown is not called and Pressed_ stays
  // as it was.
  if (BandShown_) {
    CancelZoomBand();
    return;
  }
  if (OnMouseDown) OnMouseDown(*event);
  const QPoint p = event->position().toPoint();
  if (InsideClient(p)) MoveCursor(p.x(), p.y(), 0, 0);
  // Buttons and modifiers must match exactly, so an extra key prevents the zoom. buttons() already
  // includes the button just pressed, so ZoomShiftButtons has to contain it.
  if (event->button() == ZoomButton() && event->buttons() == ZoomShiftButtons &&
      event->modifiers() == ZoomShiftKeys) {
    BeginZoomBand(p.x(), p.y());
    ZoomPending_ = true;
  }
  Pressed_ = true;
}

void TGlobe::mouseMoveEvent(QMouseEvent* event)
{
  // Mouse tracking also delivers moves without a button; these go to OnMouseMove alone.
  if (Pressed_) {
    const QPoint p = event->position().toPoint();
    if (InsideClient(p)) {
      HideCursor();
      if (BandShown_) ShowBand(Stretch(BandAnchor_, p));
      MoveCursor(p.x(), p.y(), 0, 0);
    }
  }
  if (OnMouseMove) OnMouseMove(*event);
}

void TGlobe::mouseReleaseEvent(QMouseEvent* event)
{
  // Comes before OnMouseUp, so the handler finds the band gone and the zoom already requested.
  if (BandShown_) FinishZoomBand();
  Pressed_ = false;
  ZoomPending_ = false;
  if (OnMouseUp) OnMouseUp(*event);
}
