#pragma once
// A Windows metafile recorded from what is painted on it: a paint device
// whose engine turns the canvas's drawing calls into the records of a
// placeable WMF file (the form word processors and drawing programs import):
// pens, brushes and fonts (height, width, escapement) as objects; lines,
// polylines, polygons, rectangles, ellipses, arcs and text as records, in
// device units of the size given.
//
// Text whose characters all exist in Windows-1252 is written as text in its
// font. A metafile has no other way to carry characters, so a run holding
// others (the astrological symbols) is written as the filled outline of its
// glyphs, which every reader draws alike.
//
// Arcs reach a paint engine only as curves; TMyCanvas announces each arc just
// before it paints it, so that the metafile keeps it as an arc.

#include <QByteArray>
#include <QPaintDevice>
#include <QPoint>
#include <QRect>

#include <memory>
#include <string>

class TWmfEngine;

class TWmfDevice : public QPaintDevice {
public:
  // A metafile of width by height device units, unitsPerInch to the inch.
  TWmfDevice(int width, int height, int unitsPerInch = 96);
  ~TWmfDevice() override;
  TWmfDevice(const TWmfDevice&) = delete;
  TWmfDevice& operator=(const TWmfDevice&) = delete;

  QPaintEngine* paintEngine() const override;

  // The whole file as it stands: placeable header, metafile header, the
  // records drawn so far and the end record.
  QByteArray Bytes() const;
  // Writes Bytes() through a temporary file; false (and the reason) on failure.
  bool SaveToFile(const std::string& path, std::string* error = nullptr) const;

  // The next curve painted is the arc of this box from the ray through start
  // to the ray through end (device units).
  void AnnounceArc(const QRect& box, const QPoint& start, const QPoint& end) const;

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  int UnitsPerInch() const { return UnitsPerInch_; }

protected:
  int metric(PaintDeviceMetric metric) const override;

private:
  int Width_;
  int Height_;
  int UnitsPerInch_;
  std::unique_ptr<TWmfEngine> Engine_;
};

// Record functions of the metafile, for readers of its bytes.
enum : uint16_t {
  kWmfEof = 0x0000,
  kWmfSetBkMode = 0x0102,
  kWmfSetMapMode = 0x0103,
  kWmfSetPolyFillMode = 0x0106,
  kWmfSetTextColor = 0x0209,
  kWmfSetWindowOrg = 0x020B,
  kWmfSetWindowExt = 0x020C,
  kWmfLineTo = 0x0213,
  kWmfMoveTo = 0x0214,
  kWmfSelectObject = 0x012D,
  kWmfSetTextAlign = 0x012E,
  kWmfDeleteObject = 0x01F0,
  kWmfCreatePen = 0x02FA,
  kWmfCreateFont = 0x02FB,
  kWmfCreateBrush = 0x02FC,
  kWmfPolygon = 0x0324,
  kWmfPolyline = 0x0325,
  kWmfEllipse = 0x0418,
  kWmfRectangle = 0x041B,
  kWmfPolyPolygon = 0x0538,
  kWmfArc = 0x0817,
  kWmfExtTextOut = 0x0A32,
};

inline constexpr uint32_t kWmfPlaceableKey = 0x9AC6CDD7;
