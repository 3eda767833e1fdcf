/*
 * Turns the bytes of a map file into overlays of attributes and objects, writes them back, and
 * finds and draws the objects. Loading clears the overlay, reads the fields through a
 * bounds-checked reader and lets each object build its box and sphere points, which drawing and
 * hit tests then rely on. An overlay owns its attributes and objects, while they point back to it
 * without owning it. That back pointer must be set before an object is read, because the sphere
 * points depend on the globe's projection. The globe is told of each object removed through Clear
 * or Take while that object still exists.
 */
#include "cartography/globe_map.h"

#include "cartography/globe_core.h"
#include "core/codepage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// The edges are inside out and one minute beyond 180 and 90 degrees, so the first point taken in
// by CalcBounds replaces all four.
const TGlobeRect kEmptyBounds{10801, 5401, -10801, -5401};

void PutByte(std::string& out, uint8_t b) { out.push_back(static_cast<char>(b)); }
void PutInt16(std::string& out, int v)
{
  // The low byte goes first, and masking keeps the two's complement bits of negative values: 300
  // is written as 2C 01, -1 as FF FF.
  PutByte(out, static_cast<uint8_t>(v & 0xFF));
  PutByte(out, static_cast<uint8_t>((v >> 8) & 0xFF));
}
void PutInt32(std::string& out, int32_t v)
{
  PutInt16(out, v & 0xFFFF);
  PutInt16(out, (v >> 16) & 0xFFFF);
}

// Windows MulDiv: a·b/c in 64 bits, rounded half away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  // Half the divisor is added to the magnitude before dividing and the sign is put back
  // afterwards: 7·1/2 gives 4 and -7·1/2 gives -4.
  const int64_t q = (std::abs(p) + std::abs(static_cast<int64_t>(c)) / 2) / std::abs(static_cast<int64_t>(c));
  return static_cast<int32_t>((p < 0) != (c < 0) ? -q : q);
}

}  // namespace

// Group type and kind must both fit. Any other pair, such as a plain place without a dot, gets
// kDrawNone; such an object is still drawn, since Draw goes by Kind, but it has no progress text
// and no special colours in print.
uint8_t DrawKindOf(int groupType, int kind)
{
  if (groupType == kGroupCountries && kind == kKindArea) return kDrawCountry;
  if (groupType == kGroupBorders && kind == kKindLine) return kDrawBorder;
  if (groupType == kGroupRivers && kind == kKindLine) return kDrawRiver;
  if (groupType == kGroupLakes && kind == kKindArea) return kDrawLake;
  if (groupType == kGroupPlaces && kind == kKindPlaceDot) return kDrawPlace;
  return kDrawNone;
}

const char* DrawKindProgressText(uint8_t drawKind)
{
  switch (drawKind) {
  case kDrawCountry: return "der Länder";
  case kDrawBorder: return "von Grenzen";
  case kDrawRiver: return "von Flüssen";
  case kDrawLake: return "von Seen";
  case kDrawPlace: return "von Orten";
  case kDrawAkgLine: return "der Astrolinien";
  default: return "";
  }
}

// ---------------------------------------------------------------- attributes

bool TGlobeAttribute::SameAs(const TGlobeAttribute& o) const
{
  // Flag is not compared, so AddAttribute merges attributes that differ only there and keeps the
  // flag of the first.
  return FillColour == o.FillColour && Style == o.Style && PenColour == o.PenColour && PenStyle == o.PenStyle;
}

int TGlobeAttribute::Index() const { return Overlay ? Overlay->IndexOf(this) : -1; }

// ---------------------------------------------------------------- reader

uint8_t TGlobeReader::Byte()
{
  if (Pos_ >= Data_.size()) {
    // The mark is never taken back, so a caller may read several fields and test Short once after
    // them.
    Short_ = true;
    return 0;
  }
  return static_cast<uint8_t>(Data_[Pos_++]);
}

int16_t TGlobeReader::Int16()
{
  // The two initialisers run from left to right, which guarantees that the low byte is read first.
  // Inside a single expression the order of the two calls would be open.
  const uint8_t lo = Byte(), hi = Byte();
  return static_cast<int16_t>(lo | (hi << 8));
}

int32_t TGlobeReader::Int32()
{
  const uint16_t lo = Word(), hi = Word();
  return static_cast<int32_t>(lo | (static_cast<uint32_t>(hi) << 16));
}

std::string_view TGlobeReader::Bytes(size_t n)
{
  // There are no partial results: if fewer than n bytes remain, the reader jumps to the end and
  // returns an empty view. A successful view points into the caller's data and lives no longer
  // than that.
  if (Data_.size() - std::min(Pos_, Data_.size()) < n) {
    Short_ = true;
    Pos_ = Data_.size();
    return {};
  }
  std::string_view r = Data_.substr(Pos_, n);
  Pos_ += n;
  return r;
}

// ---------------------------------------------------------------- objects

TGlobeCore* TGlobeObject::Globe() const { return Overlay ? Overlay->Globe : nullptr; }

// On false the object is left partly filled and must be discarded, as LoadFromBytes does.
bool TGlobeObject::ReadFromStream(TGlobeReader& in)
{
  const uint8_t length = in.Byte();
  // The name field holds 32 characters; a longer name in the file is cut,
  // and the reader moves past all of its bytes.
  std::string_view name = in.Bytes(length);
  // The cut is made before the conversion because the limit counts Windows-1252 bytes; the UTF-8
  // name can be longer than 32 bytes.
  Name = Win1252ToUtf8(name.substr(0, kGlobeNameMax));
  AttributeIndex = in.Int16();
  Kind = in.Byte();
  Anchor.Lon = in.Int16();
  Anchor.Lat = in.Int16();
  if (in.Short()) return false;
  Points.clear();
  PointCount = 0;
  if (IsArea()) {
    const uint16_t n = in.Word();
    if (in.Short()) return false;
    if (n > 0) {
      Points.reserve(n);
      // The anchor doubles as the first point, so a record with n points carries only n - 1 steps.
      std::array<int16_t, 2> p{static_cast<int16_t>(Anchor.Lon), static_cast<int16_t>(Anchor.Lat)};
      Points.push_back(p);
      for (int i = 1; i < n; ++i) {
        const int8_t dx = in.SignedByte(), dy = in.SignedByte();
        if (dx == 0 && dy == 0) {
          p[0] = in.Int16();
          p[1] = in.Int16();
        } else {
          p[0] = static_cast<int16_t>(p[0] + dx);
          p[1] = static_cast<int16_t>(p[1] + dy);
        }
        // Tested before the point is stored, so zeros read past the end never become part of the
        // outline.
        if (in.Short()) return false;
        Points.push_back(p);
      }
    }
    PointCount = n;
  }
  // CalcBounds rebuilds the sphere points only when their number differs from that of Points.
  // Without this, reading a second outline of equal length would keep the old ones.
  Points3D.clear();
  CalcBounds();
  return true;
}

void TGlobeObject::WriteToStream(std::string& out) const
{
  const std::string name = Utf8ToWin1252(Name).substr(0, kGlobeNameMax);
  PutByte(out, static_cast<uint8_t>(name.size()));
  out += name;
  PutInt16(out, AttributeIndex);
  PutByte(out, Kind);
  PutInt16(out, Anchor.Lon);
  PutInt16(out, Anchor.Lat);
  if (!IsArea()) return;
  PutInt16(out, static_cast<int>(Points.size()));
  // Point 0 is not written, since the reader takes it from the anchor; Anchor and Points[0] must
  // therefore agree.
  for (size_t i = 1; i < Points.size(); ++i) {
    const int dx = Points[i][0] - Points[i - 1][0], dy = Points[i][1] - Points[i - 1][1];
    // A repeated point would look like the escape mark itself, so it is written as an absolute
    // position too. A step from 100 to 230 is 130, too large for a signed byte, and takes six
    // bytes instead of two.
    if ((dx == 0 && dy == 0) || std::abs(dx) > 127 || std::abs(dy) > 127) {
      PutInt16(out, 0);
      PutInt16(out, Points[i][0]);
      PutInt16(out, Points[i][1]);
    } else {
      PutByte(out, static_cast<uint8_t>(static_cast<int8_t>(dx)));
      PutByte(out, static_cast<uint8_t>(static_cast<int8_t>(dy)));
    }
  }
}

void TGlobeObject::CalcBounds()
{
  if (IsPlace()) {
    const TGlobeCore* g = Globe();
    // A place has no outline, so it gets a square around its anchor that hit tests can use: font
    // size 9 gives 4 arc minutes to each side.
    const int half = (g ? g->Font().Size : TGlobeFont().Size) / 2;
    Bounds = {Anchor.Lon - half, Anchor.Lat - half, Anchor.Lon + half, Anchor.Lat + half};
    return;
  }
  if (!IsArea()) return;
  const TGlobeCore* g = Globe();
  const TGlobeProjection mode = g ? g->Projection() : TGlobeProjection::gpSpherical;
  // Only a difference in length triggers the rebuild. Whoever changes the projection or edits
  // points in place has to empty Points3D first.
  if (Points3D.size() != Points.size()) {
    Points3D.clear();
    Points3D.reserve(Points.size());
    for (const auto& p : Points) Points3D.push_back(GeoTo3D({p[0], p[1]}, mode));
  }
  // An outline without points keeps these reversed edges, and ContainsPoint then rejects every
  // position.
  Bounds = kEmptyBounds;
  for (const auto& p : Points) {
    Bounds.Left = std::min<int32_t>(Bounds.Left, p[0]);
    Bounds.Top = std::min<int32_t>(Bounds.Top, p[1]);
    Bounds.Right = std::max<int32_t>(Bounds.Right, p[0]);
    Bounds.Bottom = std::max<int32_t>(Bounds.Bottom, p[1]);
  }
}

// After a quick test against the box, a ray is followed from the point toward greater longitudes,
// and each edge it crosses flips the result; an odd number of crossings means inside. Places have
// no points, so their box alone decides.
bool TGlobeObject::ContainsPoint(int32_t x, int32_t y) const
{
  if (x < Bounds.Left || x > Bounds.Right || y < Bounds.Top || y > Bounds.Bottom) return false;
  if (Points.empty()) return true;
  bool inside = false;
  // Starting j at the last point includes the closing edge from the last point to the first, for
  // lines as well as areas.
  size_t j = Points.size() - 1;
  for (size_t i = 0; i < Points.size(); j = i++) {
    const int32_t xi = Points[i][0], yi = Points[i][1], xj = Points[j][0], yj = Points[j][1];
    // The upper end is excluded, so a corner shared by two edges is not counted twice. Horizontal
    // edges never pass, which also keeps the divisor below from being 0.
    if (y >= std::min(yi, yj) && y < std::max(yi, yj)) {
      // For an edge from (0, 0) to (10, 20) and y = 10 the crossing lies at 5, so x = 3 flips the
      // result and x = 7 does not.
      if (x < xi + MulDiv(xj - xi, y - yi, yj - yi)) inside = !inside;
    }
  }
  return inside;
}

// The object is destroyed before this returns, so the caller must not touch it afterwards.
void TGlobeObject::Remove()
{
  if (!Overlay) return;
  std::unique_ptr<TGlobeObject> self = Overlay->Take(this);
  // self frees the object here.
}

// ---------------------------------------------------------------- overlay

void TGlobeOverlay::Changed()
{
  if (Globe) Globe->MapChanged();
}

// The globe hears of each object before the list is emptied, while the pointers are still valid.
// The header values and the ShowType switches are kept.
void TGlobeOverlay::Clear()
{
  Visible = true;
  FileName.clear();
  if (Globe)
    for (const auto& o : Objects_) Globe->ObjectRemoved(o.get());
  Objects_.clear();
  Attributes_.clear();
  Changed();
}

void TGlobeOverlay::LoadFromFile(const std::string& name)
{
  Clear();
  if (name.empty()) return;
  QFile file(QString::fromStdString(name));
  if (!QFileInfo(file).isFile()) throw EGlobeException("File " + name + " not found");
  if (!file.open(QIODevice::ReadOnly)) throw EGlobeException("File " + name + " not found");
  const QByteArray bytes = file.readAll();
  file.close();
  LoadFromBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), name);
}

void TGlobeOverlay::LoadFromBytes(std::string_view bytes, const std::string& name)
{
  Clear();
  FileName = name;
  // The destructor reports the change on every way out: the normal end, the early return for
  // cut-off data and the exception for a wrong version.
  struct TDone {
    TGlobeOverlay* Self;
    ~TDone() { Self->Changed(); }
  } done{this};
  TGlobeReader in(bytes);
  if (in.Int16() != kGlobeFileVersion) {
    throw EGlobeException("Invalid data file " + name);
  }
  HeaderA = in.Int16();
  HeaderB = in.Int16();
  const int16_t attributes = in.Int16();
  for (int i = 0; i < attributes && !in.Short(); ++i) {
    auto a = std::make_unique<TGlobeAttribute>();
    a->Flag = in.Byte();
    a->FillColour = in.Int32();
    a->Style = in.Byte();
    a->PenColour = in.Int32();
    a->PenStyle = in.Byte();
    if (in.Short()) break;
    // Equal attributes are not merged here: objects refer to them by position in the file, and
    // merging would shift all later indices.
    AppendAttribute(std::move(a));
  }
  while (!in.AtEnd()) {
    const int16_t groupType = in.Int16();
    if (in.Short() || groupType == -1) break;
    const int16_t count = in.Int16();
    for (int i = 0; i < count; ++i) {
      auto o = std::make_unique<TGlobeObject>();
      // Set before reading, because CalcBounds gets the projection and font size through the
      // overlay.
      o->Overlay = this;
      // An object that the end of the data cuts off is dropped.
      if (!o->ReadFromStream(in)) return;
      o->GroupType = static_cast<uint8_t>(groupType);
      o->DrawKind = DrawKindOf(groupType, o->Kind);
      Objects_.push_back(std::move(o));
    }
    if (in.Short()) break;
  }
}

std::string TGlobeOverlay::SaveToBytes() const
{
  std::string out;
  PutInt16(out, kGlobeFileVersion);
  PutInt16(out, HeaderA);
  PutInt16(out, HeaderB);
  PutInt16(out, AttributeCount());
  for (const auto& a : Attributes_) {
    PutByte(out, a->Flag);
    PutInt32(out, a->FillColour);
    PutByte(out, a->Style);
    PutInt32(out, a->PenColour);
    PutByte(out, a->PenStyle);
  }
  std::vector<const TGlobeObject*> written;
  for (const auto& o : Objects_)
    if (o->Kind <= kKindPlaceDot) written.push_back(o.get());
  // Each run of neighbours with one group type becomes a group, which keeps the objects' order:
  // types 0, 0, 1, 0 give three groups of 2, 1 and 1. Runs stop at 32767 because the count is read
  // back as a signed 16-bit value.
  for (size_t i = 0; i < written.size();) {
    size_t j = i;
    while (j < written.size() && written[j]->GroupType == written[i]->GroupType && j - i < 32767) ++j;
    PutInt16(out, written[i]->GroupType);
    PutInt16(out, static_cast<int>(j - i));
    for (; i < j; ++i) written[i]->WriteToStream(out);
  }
  PutInt16(out, -1);
  return out;
}

// If an equal attribute exists, the one passed in is freed; only the returned pointer may be used
// afterwards.
TGlobeAttribute* TGlobeOverlay::AddAttribute(std::unique_ptr<TGlobeAttribute> attribute)
{
  for (const auto& a : Attributes_)
    if (a->SameAs(*attribute)) return a.get();
  return AppendAttribute(std::move(attribute));
}

TGlobeAttribute* TGlobeOverlay::AppendAttribute(std::unique_ptr<TGlobeAttribute> attribute)
{
  attribute->Overlay = this;
  Attributes_.push_back(std::move(attribute));
  return Attributes_.back().get();
}

// DrawKind and Bounds are not worked out here, and the globe is not notified; those steps remain
// with the caller.
TGlobeObject* TGlobeOverlay::Append(std::unique_ptr<TGlobeObject> object)
{
  object->Overlay = this;
  Objects_.push_back(std::move(object));
  return Objects_.back().get();
}

// The object has already left the list when the globe is told, but still knows its overlay; the
// link is cut last. An object that is not in this overlay yields null and changes nothing.
std::unique_ptr<TGlobeObject> TGlobeOverlay::Take(TGlobeObject* object)
{
  auto it = std::find_if(Objects_.begin(), Objects_.end(), [&](const auto& o) { return o.get() == object; });
  if (it == Objects_.end()) return nullptr;
  std::unique_ptr<TGlobeObject> r = std::move(*it);
  Objects_.erase(it);
  if (Globe) Globe->ObjectRemoved(r.get());
  r->Overlay = nullptr;
  return r;
}

bool TGlobeOverlay::ShowType(int type) const { return type >= 0 && type <= 5 && Show_[static_cast<size_t>(type)]; }

void TGlobeOverlay::SetShowType(int type, bool show)
{
  if (type < 0 || type > 5) return;
  Show_[static_cast<size_t>(type)] = show;
  Changed();
}

TGlobeObject* TGlobeOverlay::Object(int index) const
{
  return index >= 0 && index < ObjectCount() ? Objects_[static_cast<size_t>(index)].get() : nullptr;
}

TGlobeAttribute* TGlobeOverlay::Attribute(int index) const
{
  return index >= 0 && index < AttributeCount() ? Attributes_[static_cast<size_t>(index)].get() : nullptr;
}

int TGlobeOverlay::IndexOf(const TGlobeObject* object) const
{
  for (size_t i = 0; i < Objects_.size(); ++i)
    if (Objects_[i].get() == object) return static_cast<int>(i);
  return -1;
}

int TGlobeOverlay::IndexOf(const TGlobeAttribute* attribute) const
{
  for (size_t i = 0; i < Attributes_.size(); ++i)
    if (Attributes_[i].get() == attribute) return static_cast<int>(i);
  return -1;
}

// Searches from the end of the list, so what is drawn last is found first. If the selected object
// lies under the point, the search starts just below it and comes to it last. With objects 0 to 2
// overlapping, repeated clicks give 2, 1, 0 and then 2 again.
TGlobeObject* TGlobeOverlay::ObjectAt(int32_t x, int32_t y) const
{
  const int count = ObjectCount();
  if (count == 0) return nullptr;
  int c = -1;
  const TGlobeObject* selected = Globe ? Globe->SelectedObject() : nullptr;
  const int s = selected ? IndexOf(selected) : -1;
  if (s >= 0 && selected->ContainsPoint(x, y)) c = s - 1;
  if (c < 0) c = count - 1;
  int i = c;
  do {
    TGlobeObject* o = Objects_[static_cast<size_t>(i)].get();
    if (ShowType(o->GroupType) && o->ContainsPoint(x, y)) return o;
    i = i == 0 ? count - 1 : i - 1;
  } while (i != c);
  return nullptr;
}

void TGlobeOverlay::Draw(TGlobeCore& dc)
{
  // Nothing is known about the canvas at this point, so both caches are reset to make the first
  // object select its tools.
  dc.CachedAttribute = -2;
  dc.LastSizeKey = 0;
  const int count = ObjectCount();
  int previousKind = -1;
  try {
    for (int i = 0; i < count; ++i) {
      TGlobeObject* o = Objects_[static_cast<size_t>(i)].get();
      if (!ShowType(o->GroupType)) continue;
      // Progress is reported when the drawing class changes and at every hundredth index. Object
      // 200 of 250 countries gives "Zeichnen der Länder (200-249)".
      if (dc.OnDrawInfo && (o->DrawKind != previousKind || i % 100 == 0)) {
        dc.DrawInfo(std::string("Zeichnen ") + DrawKindProgressText(o->DrawKind) + " (" + std::to_string(i) + "-" +
                    std::to_string(std::min(i + 100, count - 1)) + ")");
      }
      previousKind = o->DrawKind;
      o->Draw(dc);
    }
  } catch (const std::exception&) {
    // A fault in one object ends this group's drawing; the others still draw.
  }
}
