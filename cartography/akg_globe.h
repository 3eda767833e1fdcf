#pragma once
// The globe of the astro-cartography map: it carries the birthplace of the
// horoscope, labels every drawn run of a line with its letter and the point's
// symbol, shows a cross-hair cursor and maps a box of longitudes and
// latitudes to a view and back.

#include "cartography/akg_labels.h"
#include "cartography/akg_lines.h"
#include "cartography/globe.h"

class TAKGGlobe : public TGlobe, public TAkgLineHost {
  Q_OBJECT
public:
  explicit TAKGGlobe(QWidget* parent = nullptr);

  void SetBirthPlace(double latitude, double longitude);
  double BirthLatitude() const override { return BirthLatitude_; }
  double BirthLongitude() const override { return BirthLongitude_; }

  bool ShowCursor() const { return ShowCursor_; }
  void SetShowCursor(bool show);
  bool CursorShown() const { return CursorShown_; }

  // The cross-hair: at (x, y), or moved by (dx, dy) from the last point when
  // either is not 0; a point off the globe is drawn on its rim.
  void MoveCursor(int x, int y, int dx, int dy) override;
  void HideCursor() override;

  // Shows a box of longitudes and latitudes (left, bottom, right, top in arc
  // minutes: longitude min, latitude min, longitude max, latitude max) whole
  // and centred; false when it equals the view rectangle and nothing changed.
  bool SetViewRect(const TGlobeRect& box);
  // The box of longitudes and latitudes that the view was set to show, in
  // degrees: the box itself while the view shows it, else the extent of
  // the section on the map. Shown again, it gives the same view.
  void GetViewBounds(double& lonMin, double& latMin, double& latMax, double& lonMax) const;

  // Set once the user has put the cursor somewhere; until then it stays in
  // the middle of the window.
  bool CursorPlaced = false;

  const TAkgLabels& Labels() const { return Labels_; }
  int LabelTextHeight() const { return LabelTextHeight_; }

  void PlaceLabel(TGlobeAkgObject& line, int half, const std::vector<QPoint>& run) override;

protected:
  void DrawExtras(TCanvas& canvas) override;
  void BeforeScreenDraw(TCanvas& canvas) override;
  void BeforePrint(TCanvas& canvas) override;
  void BeforeRender(TCanvas& canvas) override;
  void PaintOverlay(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void PrepareLabels(TCanvas& canvas, int fontHeight);
  void CursorChanged();

  double BirthLatitude_ = 0;
  double BirthLongitude_ = 0;
  bool ShowCursor_ = true;
  bool CursorShown_ = false;
  bool PaintedShown_ = false;
  QPoint PaintedPoint_;
  TAkgLabels Labels_;
  int LabelTextHeight_ = 0;
  TCanvasFont LabelFont_;
  // The last box shown and the view it gave.
  struct TShownBox {
    TGlobeRect Box, Fit;
    int XRotation = 0, YRotation = 0;
    TGlobeProjection Projection = TGlobeProjection::gpSpherical;
    bool Valid = false;
  } Shown_;
};
