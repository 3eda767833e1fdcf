/*
 * Turns painting calls into the 16-bit words of a placeable metafile and holds them in memory. The
 * painter first passes state changes, which are only remembered; a drawing call then maps its
 * points to device units, selects the objects it needs and appends its record. Pens, brushes and
 * fonts go through a cache and a table of index slots, so an object is written only when it
 * differs from the selected one. An arc has to be announced just before its path is drawn. Asking
 * for the bytes changes nothing, so painting can go on afterwards.
 */
#include "chart/wmf_device.h"

#include "core/codepage.h"
#include "core/file_services.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// GDI values the records carry.
enum : uint16_t {
  kPsSolid = 0,
  kPsDash = 1,
  kPsDot = 2,
  kPsDashDot = 3,
  kPsDashDotDot = 4,
  kPsNull = 5,
  kBsSolid = 0,
  kBsNull = 1,
  kMmAnisotropic = 8,
  kBkTransparent = 1,
  kTaBaseline = 24,
  kPolyFillWinding = 2,
};

// Records hold signed 16-bit values in unsigned words. Clamping comes first, so 40000 becomes
// 32767; a bare cast would wrap it to -25536, on the other side of the picture. A negative value
// keeps its bits: -16 is stored as 0xFFF0.
uint16_t Word(int v) { return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767))); }

int RoundCoord(double v)
{
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::lround(v), -32768L, 32767L));
}

uint32_t ColourRef(const QColor& c)
{
  // Red sits in the lowest byte: red 255, green 128 and blue 0 give 0x0080FF. Alpha has no place
  // in this form and is dropped.
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

void Put16(QByteArray& out, uint16_t v)
{
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

void Put32(QByteArray& out, uint32_t v)
{
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

struct TPenKey {
  uint16_t Style;
  int Width;
  uint32_t Colour;
  bool operator==(const TPenKey&) const = default;
};

struct TBrushKey {
  uint16_t Style;
  uint32_t Colour;
  bool operator==(const TBrushKey&) const = default;
};

struct TFontKey {
  int Height, Width, Escapement, Weight;
  bool Italic, Underline, StrikeOut;
  std::string Face;  // Windows-1252
  bool operator==(const TFontKey&) const = default;
};

// The Windows-1252 bytes of a text, or nothing when a character has none.
std::optional<std::string> Win1252Text(const QString& text)
{
  std::string out;
  for (char32_t c : text.toUcs4()) {
    const int b = UnicodeToWin1252(c);
    if (b < 0x20) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

}  // namespace

class TWmfEngine : public QPaintEngine {
public:
  // AllFeatures tells the painter to emulate nothing, so transforms and brushes arrive here as
  // they were set. The device must already know its size, since the size is recorded at once.
  explicit TWmfEngine(const TWmfDevice& device) : QPaintEngine(QPaintEngine::AllFeatures), Device_(device)
  {
    // These records have to stand before anything drawn. Single parameters are stored last one
    // first, so the extent is height, then width. With baseline alignment a text position means
    // the baseline, which is also what Qt passes to drawTextItem.
    Record(kWmfSetMapMode, {kMmAnisotropic});
    Record(kWmfSetWindowOrg, {0, 0});
    Record(kWmfSetWindowExt, {Word(device.Height()), Word(device.Width())});
    Record(kWmfSetBkMode, {kBkTransparent});
    Record(kWmfSetTextAlign, {kTaBaseline});
    Record(kWmfSetPolyFillMode, {kPolyFillWinding});
  }

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& s) override
  {
    // State is kept and not recorded here; the drawing calls turn it into objects, so a pen that
    // is set but never used leaves nothing in the file.
    if (s.state() & DirtyPen) Pen_ = s.pen();
    if (s.state() & DirtyBrush) Brush_ = s.brush();
    if (s.state() & DirtyTransform) Transform_ = s.transform();
  }

  void drawLines(const QLineF* lines, int n) override
  {
    // A shape other than a path cancels a waiting arc; otherwise the next path, however different,
    // would be written as that arc.
    ArcPending_ = false;
    SelectPen(PenKeyOf(Pen_));
    for (int i = 0; i < n; ++i) {
      const QPoint a = Map(lines[i].p1()), b = Map(lines[i].p2());
      Record(kWmfMoveTo, {Word(a.y()), Word(a.x())});
      Record(kWmfLineTo, {Word(b.y()), Word(b.x())});
    }
  }
  void drawLines(const QLine* lines, int n) override
  {
    for (int i = 0; i < n; ++i) {
      const QLineF l(lines[i]);
      drawLines(&l, 1);
    }
  }

  void drawRects(const QRectF* rects, int n) override
  {
    ArcPending_ = false;
    SelectPen(PenKeyOf(Pen_));
    SelectBrush(BrushKeyOf(Brush_));
    for (int i = 0; i < n; ++i) RecordBox(kWmfRectangle, Transform_.mapRect(rects[i]));
  }
  void drawRects(const QRect* rects, int n) override
  {
    for (int i = 0; i < n; ++i) {
      const QRectF r(rects[i]);
      drawRects(&r, 1);
    }
  }

  void drawEllipse(const QRectF& r) override
  {
    ArcPending_ = false;
    SelectPen(PenKeyOf(Pen_));
    SelectBrush(BrushKeyOf(Brush_));
    RecordBox(kWmfEllipse, Transform_.mapRect(r));
  }

  void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
  {
    ArcPending_ = false;
    // The record starts with the number of points, and each point is stored x before y, unlike the
    // reversed single parameters.
    std::vector<uint16_t> p{static_cast<uint16_t>(n)};
    for (int i = 0; i < n; ++i) {
      const QPoint q = Map(points[i]);
      p.push_back(Word(q.x()));
      p.push_back(Word(q.y()));
    }
    SelectPen(PenKeyOf(Pen_));
    if (mode == PolylineMode) {
      Record(kWmfPolyline, p);
      return;
    }
    SelectBrush(BrushKeyOf(Brush_));
    Record(kWmfPolygon, p);
  }
  void drawPolygon(const QPoint* points, int n, PolygonDrawMode mode) override
  {
    std::vector<QPointF> f(points, points + n);
    drawPolygon(f.data(), n, mode);
  }

  void drawPath(const QPainterPath& path) override
  {
    // The curve in path is ignored: the announced box and rays are written as they came, in device
    // units and without Transform_. The flag is cleared first, so one announcement serves one
    // path. An arc has no filling, so no brush is selected.
    if (ArcPending_) {
      ArcPending_ = false;
      SelectPen(PenKeyOf(Pen_));
      Record(kWmfArc, {Word(ArcEnd_.y()), Word(ArcEnd_.x()), Word(ArcStart_.y()), Word(ArcStart_.x()),
                       Word(ArcBox_.bottom()), Word(ArcBox_.right()), Word(ArcBox_.top()), Word(ArcBox_.left())});
      return;
    }
    // This flattens curves into line segments and applies Transform_ on the way, so the points
    // only need rounding; Map would transform them a second time.
    const QList<QPolygonF> polygons = path.toSubpathPolygons(Transform_);
    SelectPen(PenKeyOf(Pen_));
    // Without a brush the subpaths become open polylines, because a polygon record would add an
    // edge from the last point back to the first.
    if (Brush_.style() == Qt::NoBrush) {
      for (const QPolygonF& poly : polygons) {
        std::vector<uint16_t> p{static_cast<uint16_t>(poly.size())};
        for (const QPointF& q : poly) {
          p.push_back(Word(RoundCoord(q.x())));
          p.push_back(Word(RoundCoord(q.y())));
        }
        Record(kWmfPolyline, p);
      }
      return;
    }
    SelectBrush(BrushKeyOf(Brush_));
    RecordPolyPolygon(polygons);
  }

  void drawTextItem(const QPointF& p, const QTextItem& item) override
  {
    ArcPending_ = false;
    const QString text = item.text();
    if (text.isEmpty()) return;
    const QFont font = item.font();
    const QColor colour = Pen_.color();
    if (const std::optional<std::string> bytes = Win1252Text(text)) {
      SelectFont(FontKeyOf(font));
      SetTextColour(ColourRef(colour));
      const QPoint at = Map(p);
      // The length counts bytes, and the 0 behind it says that no rectangle precedes the
      // characters. They are packed two to a word, low byte first, with a zero filling an odd end:
      // "Sun" has length 3 and the words 0x7553 and 0x006E.
      std::vector<uint16_t> r{Word(at.y()), Word(at.x()), static_cast<uint16_t>(bytes->size()), 0};
      for (size_t i = 0; i < bytes->size(); i += 2) {
        const auto lo = static_cast<uint8_t>((*bytes)[i]);
        const auto hi = i + 1 < bytes->size() ? static_cast<uint8_t>((*bytes)[i + 1]) : 0;
        r.push_back(static_cast<uint16_t>(lo | (hi << 8)));
      }
      Record(kWmfExtTextOut, r);
      return;
    }
    // Characters a metafile cannot name: their outlines, filled in the text colour.
    QPainterPath outline;
    outline.addText(p, font, text);
    // The null pen keeps an edge from being drawn around the filling, which would thicken the
    // glyphs.
    SelectPen({kPsNull, 1, 0});
    SelectBrush({kBsSolid, ColourRef(colour)});
    RecordPolyPolygon(outline.toSubpathPolygons(Transform_));
  }

  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

  void Announce(const QRect& box, const QPoint& start, const QPoint& end)
  {
    ArcPending_ = true;
    ArcBox_ = box;
    ArcStart_ = start;
    ArcEnd_ = end;
  }

  QByteArray Bytes() const
  {
    // Counted in words: 9 for the metafile header, the records, and 3 for the end record. The 22
    // bytes of the placeable header do not belong to it.
    const uint32_t size = 9 + static_cast<uint32_t>(Words_.size()) + 3;
    QByteArray out;
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    std::vector<uint16_t> head{static_cast<uint16_t>(kWmfPlaceableKey & 0xFFFF),
                               static_cast<uint16_t>(kWmfPlaceableKey >> 16),
                               0,
                               0,
                               0,
                               Word(Device_.Width()),
                               Word(Device_.Height()),
                               static_cast<uint16_t>(Device_.UnitsPerInch()),
                               0,
                               0};
    uint16_t sum = 0;
    for (uint16_t w : head) {
      Put16(out, w);
      sum ^= w;
    }
    Put16(out, sum);
    // Metafile header: in memory, 9 words, version 3.
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, size);
    // Slots_ never shrinks, so its size is the largest number of objects alive at once, from which
    // a reader sizes its handle table. One pen, brush and font plus a successor created before the
    // old one goes make at most 4.
    Put16(out, static_cast<uint16_t>(Slots_.size()));
    Put32(out, std::max<uint32_t>(MaxRecord_, 3));
    Put16(out, 0);
    for (uint16_t w : Words_) Put16(out, w);
    Put32(out, 3);
    Put16(out, kWmfEof);
    return out;
  }

private:
  void Record(uint16_t function, const std::vector<uint16_t>& params)
  {
    // The two size words and the function word count too, so selecting an object takes 4 words.
    const uint32_t size = 3 + static_cast<uint32_t>(params.size());
    Words_.push_back(static_cast<uint16_t>(size & 0xFFFF));
    Words_.push_back(static_cast<uint16_t>(size >> 16));
    Words_.push_back(function);
    Words_.insert(Words_.end(), params.begin(), params.end());
    MaxRecord_ = std::max(MaxRecord_, size);
  }

  QPoint Map(const QPointF& p) const
  {
    const QPointF q = Transform_.map(p);
    return {RoundCoord(q.x()), RoundCoord(q.y())};
  }

  // Qt's outline of a box covers its right and bottom edge; the metafile's
  // box excludes them, as the canvas's own calls do.
  void RecordBox(uint16_t function, const QRectF& r)
  {
    const int left = RoundCoord(r.left()), top = RoundCoord(r.top());
    const int right = RoundCoord(r.right()) + 1, bottom = RoundCoord(r.bottom()) + 1;
    Record(function, {Word(bottom), Word(right), Word(top), Word(left)});
  }

  void RecordPolyPolygon(const QList<QPolygonF>& polygons)
  {
    // All point counts come first, then all points. The subpaths share one record because the hole
    // in a glyph stays open only when it is filled together with its rim.
    std::vector<uint16_t> p{static_cast<uint16_t>(polygons.size())};
    for (const QPolygonF& poly : polygons) p.push_back(static_cast<uint16_t>(poly.size()));
    for (const QPolygonF& poly : polygons)
      for (const QPointF& q : poly) {
        p.push_back(Word(RoundCoord(q.x())));
        p.push_back(Word(RoundCoord(q.y())));
      }
    if (!polygons.isEmpty()) Record(kWmfPolyPolygon, p);
  }

  static TPenKey PenKeyOf(const QPen& pen)
  {
    uint16_t style = kPsSolid;
    switch (pen.style()) {
    case Qt::NoPen: style = kPsNull; break;
    case Qt::DashLine: style = kPsDash; break;
    case Qt::DotLine: style = kPsDot; break;
    case Qt::DashDotLine: style = kPsDashDot; break;
    case Qt::DashDotDotLine: style = kPsDashDotDot; break;
    default: break;
    }
    return {style, std::max(1, static_cast<int>(std::lround(pen.widthF()))), ColourRef(pen.color())};
  }

  static TBrushKey BrushKeyOf(const QBrush& brush)
  {
    if (brush.style() == Qt::NoBrush) return {kBsNull, 0};
    return {kBsSolid, ColourRef(brush.color())};
  }

  TFontKey FontKeyOf(const QFont& font) const
  {
    TFontKey k{};
    int px = font.pixelSize();
    // A font sized in points has no pixel size: 12 points at 96 units per inch are 16. The
    // negative sign below tells GDI to match the character height, not the cell height.
    if (px <= 0) px = static_cast<int>(std::lround(font.pointSizeF() * Device_.UnitsPerInch() / 72.0));
    k.Height = -px;
    const int stretch = font.stretch();
    // Width 0 leaves a font its natural proportions, so only a stretched font gets one. The
    // stretch is removed before measuring, or it would be counted twice.
    if (stretch > 0 && stretch != QFont::Unstretched) {
      QFont plain = font;
      plain.setStretch(QFont::Unstretched);
      k.Width = static_cast<int>(std::lround(QFontMetricsF(plain, &Device_).averageCharWidth() * stretch / 100.0));
    }
    // Qt turns clockwise on the screen, an escapement counter-clockwise.
    const double turn = std::atan2(Transform_.m12(), Transform_.m11()) * 180.0 / std::numbers::pi;
    // Tenths of a degree from 0 to 3599. A painter turned 90 degrees clockwise has turn 90, so -90
    // becomes 270 and the result 2700. The last remainder catches 359.97 degrees, which rounds to
    // 3600 and has to be 0.
    k.Escapement = static_cast<int>(std::lround(std::fmod(std::fmod(-turn, 360.0) + 360.0, 360.0) * 10)) % 3600;
    k.Weight = font.bold() ? 700 : 400;
    k.Italic = font.italic();
    k.Underline = font.underline();
    k.StrikeOut = font.strikeOut();
    // 31 bytes leave room for the closing zero within the 32 bytes of a GDI face name.
    k.Face = Utf8ToWin1252(font.family().toStdString()).substr(0, 31);
    return k;
  }

  int NewSlot()
  {
    for (size_t i = 0; i < Slots_.size(); ++i)
      if (!Slots_[i]) {
        Slots_[i] = true;
        return static_cast<int>(i);
      }
    Slots_.push_back(true);
    return static_cast<int>(Slots_.size() - 1);
  }

  // A new object takes the lowest free index, is selected, and the one it
  // replaces is deleted, as a reader of the records counts them.
  void Replace(int& slot, uint16_t function, const std::vector<uint16_t>& params)
  {
    // The first pen gets index 0 and the first brush 1. A second pen gets 2, and only once it is
    // selected is 0 deleted and free for the next object, because an object still in use must not
    // be deleted.
    Record(function, params);
    const int fresh = NewSlot();
    Record(kWmfSelectObject, {static_cast<uint16_t>(fresh)});
    if (slot >= 0) {
      Record(kWmfDeleteObject, {static_cast<uint16_t>(slot)});
      Slots_[static_cast<size_t>(slot)] = false;
    }
    slot = fresh;
  }

  void SelectPen(const TPenKey& k)
  {
    // Without this test every shape would create and delete a pen of its own; the brush and the
    // font are handled alike.
    if (Pen_Selected_ && *Pen_Selected_ == k) return;
    Replace(PenSlot_, kWmfCreatePen,
            {k.Style, Word(k.Width), 0, static_cast<uint16_t>(k.Colour & 0xFFFF), static_cast<uint16_t>(k.Colour >> 16)});
    Pen_Selected_ = k;
  }

  void SelectBrush(const TBrushKey& k)
  {
    if (Brush_Selected_ && *Brush_Selected_ == k) return;
    Replace(BrushSlot_, kWmfCreateBrush,
            {k.Style, static_cast<uint16_t>(k.Colour & 0xFFFF), static_cast<uint16_t>(k.Colour >> 16), 0});
    Brush_Selected_ = k;
  }

  void SelectFont(const TFontKey& k)
  {
    if (Font_Selected_ && *Font_Selected_ == k) return;
    std::vector<uint16_t> p{Word(k.Height), Word(k.Width), Word(k.Escapement), Word(k.Escapement), Word(k.Weight),
                            static_cast<uint16_t>((k.Italic ? 1 : 0) | (k.Underline ? 1 << 8 : 0)),
                            static_cast<uint16_t>(k.StrikeOut ? 1 : 0),  // character set 0: Windows-1252
                            0, 0};
    std::string face = k.Face;
    face.push_back('\0');
    if (face.size() % 2) face.push_back('\0');
    for (size_t i = 0; i < face.size(); i += 2)
      p.push_back(static_cast<uint16_t>(static_cast<uint8_t>(face[i]) | (static_cast<uint8_t>(face[i + 1]) << 8)));
    Replace(FontSlot_, kWmfCreateFont, p);
    Font_Selected_ = k;
  }

  void SetTextColour(uint32_t c)
  {
    if (TextColour_ == c) return;
    Record(kWmfSetTextColor, {static_cast<uint16_t>(c & 0xFFFF), static_cast<uint16_t>(c >> 16)});
    TextColour_ = c;
  }

  const TWmfDevice& Device_;
  std::vector<uint16_t> Words_;
  uint32_t MaxRecord_ = 0;
  std::vector<bool> Slots_;
  int PenSlot_ = -1, BrushSlot_ = -1, FontSlot_ = -1;
  std::optional<TPenKey> Pen_Selected_;
  std::optional<TBrushKey> Brush_Selected_;
  std::optional<TFontKey> Font_Selected_;
  uint32_t TextColour_ = 0;  // a reader starts with black text
  QPen Pen_;
  QBrush Brush_;
  QTransform Transform_;
  bool ArcPending_ = false;
  QRect ArcBox_;
  QPoint ArcStart_, ArcEnd_;
};

// The engine's constructor records the size, so the three numbers must be set before it is built.
// Members are initialised in the order of the class, hence Engine_ has to stay behind them there.
// The limit 32767 keeps the extent a positive signed word.
TWmfDevice::TWmfDevice(int width, int height, int unitsPerInch)
    : Width_(std::clamp(width, 1, 32767)),
      Height_(std::clamp(height, 1, 32767)),
      UnitsPerInch_(std::clamp(unitsPerInch, 1, 65535)),
      Engine_(std::make_unique<TWmfEngine>(*this))
{
}

// Defined here because the unique_ptr can delete the engine only where its class is complete.
TWmfDevice::~TWmfDevice() = default;

QPaintEngine* TWmfDevice::paintEngine() const { return Engine_.get(); }

QByteArray TWmfDevice::Bytes() const { return Engine_->Bytes(); }

bool TWmfDevice::SaveToFile(const std::string& path, std::string* error) const
{
  const QByteArray bytes = Bytes();
  std::string why;
  if (WriteFileAtomic(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &why)) return true;
  if (error) *error = "Die Datei \"" + path + "\" kann nicht geschrieben werden: " + why;
  return false;
}

void TWmfDevice::AnnounceArc(const QRect& box, const QPoint& start, const QPoint& end) const
{
  Engine_->Announce(box, start, end);
}

int TWmfDevice::metric(PaintDeviceMetric m) const
{
  switch (m) {
  case PdmWidth: return Width_;
  case PdmHeight: return Height_;
  case PdmWidthMM: return static_cast<int>(std::lround(Width_ * 25.4 / UnitsPerInch_));
  case PdmHeightMM: return static_cast<int>(std::lround(Height_ * 25.4 / UnitsPerInch_));
  case PdmDpiX:
  case PdmDpiY:
  case PdmPhysicalDpiX:
  case PdmPhysicalDpiY: return UnitsPerInch_;
  case PdmDepth: return 32;
  case PdmNumColors: return 0;
  case PdmDevicePixelRatio: return 1;
  case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
  default: return 0;
  }
}
