#pragma once
// The globe without its window: eleven object groups, the view geometry, the
// display properties and the drawing of the whole map on a canvas (screen
// back-buffer, printer, metafile). TGlobe puts it into a scrolling control;
// tests and tools can draw it alone.
//
// Group 0 holds the world map of the map file; the astro-cartography map
// puts its lines into group 1 and its places into group 2.

#include "cartography/globe_map.h"
#include "cartography/globe_projector.h"
#include "core/canvas.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TDrawGrid : uint8_t { dgNone, dgBehind, dgInFront };

// The control's font: the place names take it, scaled to the zoom.
struct TGlobeFont {
  std::string Name = "Arial";
  int Size = 16;              // points
  int32_t Colour = 0xFFFFFF;
  uint8_t Style = 0;          // kFontBold ...
};

// Colours of the drawing (Windows values).
inline constexpr int32_t kGlobeAqua = 0xFFFF00;
inline constexpr int32_t kGlobeSilver = 0xC0C0C0;
inline constexpr int32_t kGlobeWhite = 0xFFFFFF;
inline constexpr int32_t kGlobeRed = 0x0000FF;
inline constexpr int32_t kGlobeBlack = 0;
inline constexpr int32_t kDefaultCountryColor = 0x008000;
inline constexpr int32_t kDefaultWaterColor = 0xFF0000;

// Projected points of one object; larger objects are drawn in parts.
inline constexpr int kPointBufferSize = 10001;

class TGlobeCore {
public:
  TGlobeCore();
  virtual ~TGlobeCore();
  TGlobeCore(const TGlobeCore&) = delete;
  TGlobeCore& operator=(const TGlobeCore&) = delete;

  // ---- properties
  int32_t CityColor = 255;
  int32_t CountryColor() const;
  void SetCountryColor(int32_t colour);
  int32_t WaterColor() const;
  void SetWaterColor(int32_t colour);
  bool ShowCountry() const;
  void SetShowCountry(bool show);
  bool ShowWater() const;
  void SetShowWater(bool show);
  bool ShowCity() const;
  void SetShowCity(bool show);
  const std::string& GlobeFile() const;
  // Loads the map file into group 0; raises EGlobeException as the map file
  // reader does.
  void SetGlobeFile(const std::string& name);
  int32_t GlobeColor() const { return GlobeColor_; }
  void SetGlobeColor(int32_t colour);
  int32_t Color() const { return Color_; }
  void SetColor(int32_t colour);
  int LongitudeStep() const { return LongitudeStep_; }
  int LatitudeStep() const { return LatitudeStep_; }
  void SetLongitudeStep(int degrees);
  void SetLatitudeStep(int degrees);
  TDrawGrid DrawGrid() const { return DrawGrid_; }
  void SetDrawGrid(TDrawGrid grid);
  int DetailLevel() const { return DetailLevel_; }
  void SetDetailLevel(int level);
  int XRotation() const { return View.XRotation; }
  int YRotation() const { return View.YRotation; }
  void SetXRotation(int degrees);
  void SetYRotation(int degrees);
  TGlobeProjection Projection() const { return View.Projection; }
  void SetProjection(TGlobeProjection projection);
  int MinTextHeight() const { return MinTextHeight_; }
  int MaxTextHeight() const { return MaxTextHeight_; }
  void SetMinTextHeight(int points);
  void SetMaxTextHeight(int points);
  const TGlobeFont& Font() const { return Font_; }
  void SetFont(const TGlobeFont& font);

  std::function<void()> OnPaint, OnViewChanged, OnDrawInfo, OnZoomed;
  // What OnDrawInfo handlers read.
  std::string InfoText;

  // ---- contents
  TGlobeOverlay* Overlay(int index) const;
  TGlobeObject* SelectedObject() const { return Selected_; }
  void SetSelected(TGlobeObject* object);
  // Called by an object that leaves its overlay.
  void ObjectRemoved(const TGlobeObject* object);
  // Contents, colours or view changed: draw the map again.
  void MapChanged();
  // Empties every overlay, clears the selection and shows everything.
  void Clear();
  // The first object under a map point in overlays 0 to 10 whose visible
  // flag is set; ObjectAtScreen takes a client pixel.
  TGlobeObject* HitTest(int32_t x, int32_t y) const;
  TGlobeObject* ObjectAtScreen(int x, int y) const;

  // ---- view
  TGlobeProjector View;
  bool GlobeRedrawNeeded = true;
  void SetView(TGlobeRect rect);
  void SetView(TGlobeRect rect, int width, int height);
  void ScrollView(int dx, int dy);
  void ZoomToScreenRect(const QRect& pixels);
  bool ScreenToGeo(int x, int y, TMapPoint& point) const { return View.ScreenToGeo(x, y, point); }
  void PushRotation() { View.PushRotation(); }
  void PushView() { View.PushView(); }
  // True when an entry was restored.
  bool PopView();
  void ClearViewHistory() { View.ClearViewHistory(); }
  int HalfWidth() const { return View.HalfWidth(); }
  int HalfHeight() const { return View.HalfHeight(); }

  // The size of the area the map fills; a control gives its client area.
  virtual QSize ClientSize() const { return ClientSize_; }
  void SetClientSize(QSize size) { ClientSize_ = size; }
  // The screen's font resolution (dots per inch).
  virtual int ScreenResolution() const { return 96; }

  // ---- drawing
  // The map on screen: background, globe disc or map rectangle, grid,
  // overlays, DrawExtras; clears GlobeRedrawNeeded, also when drawing failed.
  void DrawScreen(TCanvas& canvas);
  // Output (printing, metafiles): into OutputRect at OutputScale. print also
  // fills the background and the globe; fontResolution is the dots per inch
  // the fonts take. The screen's colours and view come back afterwards.
  void DrawOutput(TCanvas& canvas, bool print, int fontResolution);

  // State of a drawing pass, read by the objects while they draw.
  TCanvas* Canvas = nullptr;
  QRect ClipRect;
  QPoint GlobeCentre;
  double GlobeRadius = 0;
  TGlobeRect DrawRect;
  std::vector<QPoint> PointBuffer;
  int CachedAttribute = -2;   // -2 none or the selected object, -1 place tools
  int LastSizeKey = 0;
  int PlaceTextSize = 0;      // the place text size in effect, points
  int FontResolution = 96;
  TCanvasFont PlaceFont;
  bool OutputMode() const { return View.OutputMode; }
  // Pixel height of a font of this many points at the resolution in effect.
  int FontPixels(int points) const;
  // The screen position of a sphere point: true when it faces the viewer.
  TProjected Project(TSpherePoint p) const { return View.ProjectPoint(p); }
  // Sets InfoText and tells OnDrawInfo.
  void DrawInfo(const std::string& text);

protected:
  // Hooks of the control.
  virtual void Repaint() {}
  virtual void DrawExtras(TCanvas& /*canvas*/) {}
  virtual void ScrollRangesChanged() {}
  virtual void ScrollPositionsChanged() {}
  void Changed();
  void PaintGrid(TCanvas& canvas);

private:
  void DrawContents(TCanvas& canvas);
  void RecalcBounds();

  std::array<std::unique_ptr<TGlobeOverlay>, kGlobeOverlayCount> Overlays_;
  TGlobeObject* Selected_ = nullptr;
  QSize ClientSize_{150, 150};
  int32_t GlobeColor_ = kGlobeWhite;
  int32_t Color_ = kGlobeAqua;
  int LongitudeStep_ = 15;
  int LatitudeStep_ = 15;
  TDrawGrid DrawGrid_ = TDrawGrid::dgBehind;
  int DetailLevel_ = 2;
  int MinTextHeight_ = 5;
  int MaxTextHeight_ = 20;
  TGlobeFont Font_;
};
