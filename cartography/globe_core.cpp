/*
 * Keeps the map's display state and eleven overlays, and draws them on a canvas handed in by the
 * caller. Setters store a value and mostly end in MapChanged, which marks the map stale and calls
 * the Repaint hook; a derived control then calls DrawScreen, which clears the mark. View changes
 * run through SetView and ScrollView, so scroll positions and listeners follow. DrawScreen and
 * DrawOutput prepare the shared pass state (Canvas, ClipRect, DrawRect, fonts) that objects read
 * while drawing, then share DrawContents. Colour and visibility properties have no fields here:
 * they are read from and written to overlay 0.
 */
#include "cartography/globe_core.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TGlobeCore::TGlobeCore()
{
  for (int i = 0; i < kGlobeOverlayCount; ++i) Overlays_[static_cast<size_t>(i)] = std::make_unique<TGlobeOverlay>(this, i);
  PointBuffer.reserve(kPointBufferSize);
  View.Zoom = 1.0;
  View.RebuildMatrix();
}

TGlobeCore::~TGlobeCore()
{
  // The objects go first, while the overlays they point to still exist.
  Selected_ = nullptr;
  for (auto& o : Overlays_) o.reset();
}

// ---------------------------------------------------------------- properties

namespace {

// Visits the whole overlay with no way to stop early, which is why CountryColor, needing only the
// first match, has its own loop.
template <class F>
void ForEachObject(TGlobeOverlay* overlay, F f)
{
  for (int i = 0; i < overlay->ObjectCount(); ++i) f(*overlay->Object(i));
}

}  // namespace

// The first country area whose attribute can be found decides; objects without one are passed
// over, and the default is returned when none is left.
int32_t TGlobeCore::CountryColor() const
{
  TGlobeOverlay* o = Overlay(0);
  for (int i = 0; i < o->ObjectCount(); ++i) {
    const TGlobeObject& g = *o->Object(i);
    if (g.GroupType == kGroupCountries && g.Kind == kKindArea)
      if (const TGlobeAttribute* a = o->Attribute(g.AttributeIndex)) return a->FillColour;
  }
  return kDefaultCountryColor;
}

void TGlobeCore::SetCountryColor(int32_t colour)
{
  TGlobeOverlay* o = Overlay(0);
  // The colour is written into the overlay's attributes, not into the objects, so nothing is
  // stored when overlay 0 holds no country areas.
  ForEachObject(o, [&](TGlobeObject& g) {
    if (g.GroupType == kGroupCountries && g.Kind == kKindArea)
      if (TGlobeAttribute* a = o->Attribute(g.AttributeIndex)) a->FillColour = colour;
  });
  MapChanged();
}

int32_t TGlobeCore::WaterColor() const
{
  int32_t colour = kDefaultWaterColor;
  TGlobeOverlay* o = Overlay(0);
  // Each match overwrites the previous one, so the last lake or river with an attribute decides,
  // unlike CountryColor. The pen colour is read because rivers and lakes both get it in
  // SetWaterColor.
  ForEachObject(o, [&](TGlobeObject& g) {
    if (g.GroupType == kGroupLakes || g.GroupType == kGroupRivers)
      if (const TGlobeAttribute* a = o->Attribute(g.AttributeIndex)) colour = a->PenColour;
  });
  return colour;
}

void TGlobeCore::SetWaterColor(int32_t colour)
{
  TGlobeOverlay* o = Overlay(0);
  ForEachObject(o, [&](TGlobeObject& g) {
    if (g.GroupType == kGroupLakes || g.GroupType == kGroupRivers)
      if (TGlobeAttribute* a = o->Attribute(g.AttributeIndex)) a->FillColour = a->PenColour = colour;
  });
  MapChanged();
}

bool TGlobeCore::ShowCountry() const { return Overlay(0)->ShowType(kGroupCountries); }
void TGlobeCore::SetShowCountry(bool show) { Overlay(0)->SetShowType(kGroupCountries, show); }
// Rivers stand for all water here; SetShowWater keeps lakes and rivers in step.
bool TGlobeCore::ShowWater() const { return Overlay(0)->ShowType(kGroupRivers); }
void TGlobeCore::SetShowWater(bool show)
{
  Overlay(0)->SetShowType(kGroupLakes, show);
  Overlay(0)->SetShowType(kGroupRivers, show);
}
bool TGlobeCore::ShowCity() const { return Overlay(0)->ShowType(kGroupPlaces); }
void TGlobeCore::SetShowCity(bool show) { Overlay(0)->SetShowType(kGroupPlaces, show); }

const std::string& TGlobeCore::GlobeFile() const { return Overlay(0)->FileName; }
void TGlobeCore::SetGlobeFile(const std::string& name) { Overlay(0)->LoadFromFile(name); }

void TGlobeCore::SetGlobeColor(int32_t colour)
{
  GlobeColor_ = colour;
  MapChanged();
}

void TGlobeCore::SetColor(int32_t colour)
{
  Color_ = colour;
  MapChanged();
}

void TGlobeCore::SetLongitudeStep(int degrees)
{
  // Values out of range are ignored and the old step stays. 0 is accepted and switches the grid
  // off, because PaintGrid draws nothing when either step is below 1.
  if (degrees < 0 || degrees > 359) return;
  LongitudeStep_ = degrees;
  MapChanged();
}

void TGlobeCore::SetLatitudeStep(int degrees)
{
  if (degrees < 0 || degrees > 359) return;
  LatitudeStep_ = degrees;
  MapChanged();
}

void TGlobeCore::SetDrawGrid(TDrawGrid grid)
{
  DrawGrid_ = grid;
  MapChanged();
}

void TGlobeCore::SetDetailLevel(int level)
{
  if (level <= 0) return;
  DetailLevel_ = level;
  MapChanged();
}

void TGlobeCore::SetXRotation(int degrees)
{
  // The remainder keeps its sign: 370 becomes 10 and -370 becomes -10. The matrix must be rebuilt
  // before MapChanged, or a repaint would still use the old rotation.
  View.XRotation = degrees % 360;
  View.RebuildMatrix();
  MapChanged();
}

void TGlobeCore::SetYRotation(int degrees)
{
  View.YRotation = degrees % 360;
  View.RebuildMatrix();
  MapChanged();
}

void TGlobeCore::SetProjection(TGlobeProjection projection)
{
  // Dropped first, so that PopView cannot bring back a view stored under the previous projection.
  ClearViewHistory();
  View.Projection = projection;
  ScrollRangesChanged();
  SetView({});
  RecalcBounds();
  View.RebuildMatrix();
  // SetView has already asked for a repaint through ScrollView; this asks again now that bounds
  // and matrix fit the new projection.
  MapChanged();
}

void TGlobeCore::SetMinTextHeight(int points)
{
  MinTextHeight_ = points;
  Repaint();
}

void TGlobeCore::SetMaxTextHeight(int points)
{
  MaxTextHeight_ = points;
  Repaint();
}

void TGlobeCore::SetFont(const TGlobeFont& font)
{
  Font_ = font;
  MapChanged();
}

// ---------------------------------------------------------------- contents

TGlobeOverlay* TGlobeCore::Overlay(int index) const
{
  return index >= 0 && index < kGlobeOverlayCount ? Overlays_[static_cast<size_t>(index)].get() : nullptr;
}

void TGlobeCore::SetSelected(TGlobeObject* object)
{
  if (object == Selected_) return;
  Selected_ = object;
  MapChanged();
}

void TGlobeCore::ObjectRemoved(const TGlobeObject* object)
{
  // Only the address is compared, so the object is not read while it leaves. Without this,
  // Selected_ would go on pointing to an object that is gone from its overlay.
  if (object && object == Selected_) Selected_ = nullptr;
  GlobeRedrawNeeded = true;
}

void TGlobeCore::MapChanged()
{
  GlobeRedrawNeeded = true;
  Repaint();
}

void TGlobeCore::Changed() { MapChanged(); }

void TGlobeCore::Clear()
{
  for (auto& o : Overlays_) o->Clear();
  Selected_ = nullptr;
  // Also triggers the redraw, since SetView ends in ScrollView and so in MapChanged.
  SetView({});
}

TGlobeObject* TGlobeCore::HitTest(int32_t x, int32_t y) const
{
  for (const auto& o : Overlays_) {
    if (!o->Visible) continue;
    if (TGlobeObject* hit = o->ObjectAt(x, y)) return hit;
  }
  return nullptr;
}

TGlobeObject* TGlobeCore::ObjectAtScreen(int x, int y) const
{
  TMapPoint p;
  ScreenToGeo(x, y, p);
  return HitTest(p.Lon, p.Lat);
}

void TGlobeCore::RecalcBounds()
{
  for (const auto& o : Overlays_)
    for (int i = 0; i < o->ObjectCount(); ++i) {
      TGlobeObject* g = o->Object(i);
      // Emptied first, so that no 3D points from the former projection remain when the bounds are
      // computed anew.
      g->Points3D.clear();
      g->CalcBounds();
    }
}

// ---------------------------------------------------------------- view

void TGlobeCore::SetView(TGlobeRect rect) { SetView(rect, ClientSize().width(), ClientSize().height()); }

void TGlobeCore::SetView(TGlobeRect rect, int width, int height)
{
  GlobeRedrawNeeded = true;
  if (View.SetView(rect, width, height) && OnZoomed) OnZoomed();
  // A zero scroll updates the scroll positions and marks the map changed without firing
  // OnViewChanged. DrawRect is read afterwards, so it matches the view as ScrollView leaves it.
  ScrollView(0, 0);
  DrawRect = View.ScreenDrawRect();
}

void TGlobeCore::ScrollView(int dx, int dy)
{
  View.ScrollView(dx, dy);
  ScrollPositionsChanged();
  MapChanged();
  if ((dx != 0 || dy != 0) && OnViewChanged) OnViewChanged();
}

void TGlobeCore::ZoomToScreenRect(const QRect& pixels)
{
  // The current view must be pushed before SetView replaces it, so that PopView can return to it.
  PushView();
  SetView(View.ZoomTarget(pixels));
}

bool TGlobeCore::PopView()
{
  TGlobeRect e;
  if (!View.PopView(e)) return false;
  // The history mixes two kinds of entry. A rotation entry carries the X rotation in Left and the
  // Y rotation in Top, and only an axis that differs is set, which saves a redraw; other entries
  // are view rectangles.
  if (TGlobeProjector::IsRotationEntry(e)) {
    if (e.Left != View.XRotation) SetXRotation(e.Left);
    if (e.Top != View.YRotation) SetYRotation(e.Top);
  } else {
    SetView(e);
  }
  return true;
}

// ---------------------------------------------------------------- drawing

int TGlobeCore::FontPixels(int points) const { return RoundInt(points * static_cast<double>(FontResolution) / 72.0); }

void TGlobeCore::DrawInfo(const std::string& text)
{
  // With no handler InfoText keeps its old value. Otherwise the text is stored before the call,
  // because the handler takes no argument and reads it from there.
  if (!OnDrawInfo) return;
  InfoText = text;
  OnDrawInfo();
}

namespace {

TCanvasFont PlaceFontOf(const TGlobeFont& f, const TGlobeCore& g)
{
  TCanvasFont font;
  font.Name = f.Name;
  // FontPixels uses FontResolution, so a pass must set that before building PlaceFont. 16 points
  // at 96 dpi are 21.33 pixels, giving a height of -21.
  font.Height = -g.FontPixels(f.Size);
  font.Colour = f.Colour;
  font.Style = f.Style;
  return font;
}

}  // namespace

void TGlobeCore::DrawScreen(TCanvas& canvas)
{
  // The destructor does the clean-up, so it also runs when an overlay or a handler throws.
  struct TEnd {
    TGlobeCore* Self;
    ~TEnd()
    {
      Self->Canvas = nullptr;
      Self->GlobeRedrawNeeded = false;
    }
  } end{this};
  Canvas = &canvas;
  View.OutputMode = false;
  FontResolution = ScreenResolution();
  const QSize client = ClientSize();
  GlobeCentre = Project({0, 0, 0}).Pos;
  GlobeRadius = View.Zoom * kSphereRadius;
  // The clip area reaches past the client area by a margin that grows with the zoom. At zoom 0.5
  // the margin is 150, so a client width of 150 gives a clip from -150 with width 450.
  const int grow = static_cast<int>(std::trunc(300 * View.Zoom));
  ClipRect = QRect(-grow, -grow, client.width() + 2 * grow, client.height() + 2 * grow);
  DrawRect = View.ScreenDrawRect();
  canvas.SetPen({kGlobeSilver, 1, TPenStyle::Solid});
  canvas.SetBrush({Color_, TBrushStyle::Solid});
  canvas.FillRect(0, 0, client.width(), client.height());
  canvas.SetBrush({kGlobeWhite, TBrushStyle::Solid});
  PlaceFont = PlaceFontOf(Font_, *this);
  // With equal colours neither the fill nor the silver outline of the globe is drawn.
  if (GlobeColor_ != Color_) {
    canvas.SetBrush({GlobeColor_, TBrushStyle::Solid});
    const double z = View.Zoom;
    if (View.Spherical()) {
      const int r = static_cast<int>(std::trunc(kSphereRadius * z));
      canvas.Ellipse(View.OffsetX - r, View.OffsetY - r, View.OffsetX + r, View.OffsetY + r);
    } else {
      // Half the map's width and height in arc minutes, 180 * 60 and 90 * 60, times the zoom: at
      // zoom 0.125 they are 1350 and 675 pixels. The rectangle is then cut to the client area.
      const int w = static_cast<int>(std::trunc(10800 * z)), h = static_cast<int>(std::trunc(5400 * z));
      canvas.Rectangle(std::max(0, View.OffsetX - w), std::max(0, View.OffsetY - h),
                       std::min(client.width(), View.OffsetX + w), std::min(client.height(), View.OffsetY + h));
    }
  }
  DrawContents(canvas);
  DrawInfo("");
}

void TGlobeCore::DrawOutput(TCanvas& canvas, bool print, int fontResolution)
{
  const int32_t screenColor = Color_;
  const int32_t screenFontColour = Font_.Colour;
  struct TEnd {
    TGlobeCore* Self;
    TCanvas& C;
    int32_t Colour, FontColour;
    ~TEnd()
    {
      if (QPainter* p = C.Painter()) p->setClipping(false);
      // The screen keeps its own colours: printing leaves them as they were.
      Self->Color_ = Colour;
      Self->Font_.Colour = FontColour;
      Self->FontResolution = Self->ScreenResolution();
      // The pens, brushes and fonts remembered here belong to the output canvas; forgetting them
      // makes the next pass set its own.
      Self->CachedAttribute = -2;
      Self->LastSizeKey = 0;
      Self->DrawRect = Self->View.ScreenDrawRect();
      Self->Canvas = nullptr;
      Self->View.OutputMode = false;
    }
  } end{this, canvas, screenColor, screenFontColour};

  // Set before the first Project call, so that GlobeCentre is computed for the output and not for
  // the screen.
  View.OutputMode = true;
  Canvas = &canvas;
  // The fields are written directly, because the setters would mark the screen map changed and
  // repaint it. The font colour must be black before PlaceFontOf copies it.
  Color_ = kGlobeWhite;
  Font_.Colour = kGlobeBlack;
  const double s = View.OutputScale;
  GlobeCentre = Project({0, 0, 0}).Pos;
  GlobeRadius = View.Zoom * kSphereRadius * s;
  canvas.SetPen({kGlobeSilver, 1, TPenStyle::Solid});
  canvas.SetBrush({kGlobeWhite, TBrushStyle::Solid});
  const TGlobeRect& out = View.OutputRect;
  const QRect outRect(out.Left, out.Top, out.Right - out.Left, out.Bottom - out.Top);
  // A canvas may have no painter; then no clipping is set, and the destructor skips its reset as
  // well.
  if (QPainter* p = canvas.Painter()) p->setClipRect(outRect);
  DrawRect = out;
  const int grow = static_cast<int>(std::trunc(300 * View.Zoom));
  ClipRect = outRect.adjusted(-grow, -grow, grow, grow);
  FontResolution = fontResolution > 0 ? fontResolution : ScreenResolution();
  PlaceFont = PlaceFontOf(Font_, *this);
  if (print) {
    canvas.SetBrush({Color_, TBrushStyle::Solid});
    canvas.FillRect(out.Left, out.Top, out.Right, out.Bottom);
    // The globe disc or the map rectangle, in the output's own units.
    canvas.SetBrush({kGlobeSilver, TBrushStyle::Solid});
    const double z = View.Zoom * s;
    if (View.Spherical()) {
      const int r = static_cast<int>(std::trunc(kSphereRadius * z));
      canvas.Ellipse(GlobeCentre.x() - r, GlobeCentre.y() - r, GlobeCentre.x() + r, GlobeCentre.y() + r);
    } else {
      const int w = static_cast<int>(std::trunc(10800 * z)), h = static_cast<int>(std::trunc(5400 * z));
      canvas.Rectangle(std::max(out.Left, GlobeCentre.x() - w), std::max(out.Top, GlobeCentre.y() - h),
                       std::min(out.Right, GlobeCentre.x() + w), std::min(out.Bottom, GlobeCentre.y() + h));
    }
    canvas.SetBrush({kGlobeWhite, TBrushStyle::Solid});
  }
  DrawContents(canvas);
  DrawInfo("");
}

void TGlobeCore::DrawContents(TCanvas& canvas)
{
  // Forgets the size left by the previous pass. Overlays are then drawn in index order, so a
  // higher one covers a lower one, and DrawExtras lies on top of everything.
  PlaceTextSize = 0;
  if (DrawGrid_ == TDrawGrid::dgBehind) PaintGrid(canvas);
  for (auto& o : Overlays_) o->Draw(*this);
  if (DrawGrid_ == TDrawGrid::dgInFront) PaintGrid(canvas);
  DrawExtras(canvas);
}

void TGlobeCore::PaintGrid(TCanvas& canvas)
{
  DrawInfo("Zeichnen der Längen- und Breitengrade");
  if (OutputMode())
    canvas.SetPen({kGlobeBlack, 1, TPenStyle::Dot});
  else
    canvas.SetPen({kGlobeSilver, 1, TPenStyle::Solid});
  // The pen was just changed behind the attribute cache, so the next object must not take its own
  // pen as still set.
  CachedAttribute = -2;
  const int lonStep = LongitudeStep_, latStep = LatitudeStep_;
  if (lonStep < 1 || latStep < 1) return;

  QPolygon run;
  // Draws the points gathered so far and starts afresh; a lone point makes no line and is dropped.
  const auto flush = [&] {
    if (run.size() >= 2) canvas.Polyline(run);
    run.clear();
  };
  const auto sample = [&](int lonDeg, int latDeg) {
    const TProjected p = View.ProjectGeo({lonDeg * 60, latDeg * 60});
    // A point on the far side ends the current run, so a line that passes behind the globe is
    // split instead of being joined across the disc.
    if (p.Facing)
      run << p.Pos;
    else
      flush();
  };
  const auto segment = [&](TMapPoint a, TMapPoint b) {
    canvas.Polyline(QPolygon({View.ProjectGeo(a).Pos, View.ProjectGeo(b).Pos}));
  };

  std::vector<int> parallels;
  // A step of 15 gives -75 to 75; the lines at -85 and 85 are added separately, as the outermost
  // parallels.
  for (int lat = latStep - 90; lat < 86; lat += latStep) parallels.push_back(lat);
  parallels.push_back(-85);
  parallels.push_back(85);

  if (View.Spherical()) {
    for (int lon = -180; lon <= 180; lon += lonStep) {
      // Meridians are bent, so they are sampled at every latitude step, and a smaller step also
      // makes them smoother. The clamp turns -90 and 90 into -85 and 85, so they end at the
      // outermost parallels.
      for (int lat = -90; lat <= 90; lat += latStep) sample(lon, std::clamp(lat, -85, 85));
      flush();
    }
    for (int lat : parallels) {
      for (int lon = -180; lon <= 180; lon += lonStep) sample(lon, lat);
      flush();
    }
    return;
  }
  const TGlobeRect& v = View.ViewRect;
  // The view rectangle counts downwards while latitude counts upwards, hence the sign change: a
  // Top of -3000 is 50 degrees north.
  const int32_t north = -v.Top, south = -v.Bottom;
  for (int lon = -180; lon <= 180; lon += lonStep) {
    if (lon * 60 <= v.Left || lon * 60 >= v.Right) continue;
    // Straight lines need only two ends, cut to the view and to 85 degrees: with north at 6000 the
    // line stops at 5100, with north at 3000 it stops there.
    segment({lon * 60, std::min(85 * 60, north)}, {lon * 60, std::max(-85 * 60, south)});
  }
  for (int lat : parallels) {
    if (lat * 60 >= north || lat * 60 <= south) continue;
    segment({std::max(v.Left, -10800), lat * 60}, {std::min(v.Right, 10800), lat * 60});
  }
}
