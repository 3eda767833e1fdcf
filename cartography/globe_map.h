#pragma once
// The contents of the globe: object groups (overlays) holding drawing
// attributes and map objects (areas, lines, places), and the map file
// "globe.dat" that fills group 0.
//
// The map file, little-endian and packed:
//   version (2, must be 256), header values A and B (2 each, kept, unused),
//   attribute count N (2), N attribute records of 11 bytes
//   (flag 1, fill colour 4, style 1, pen colour 4, pen style 1),
//   then groups until the end of the data or a group type of -1:
//   group type (2), object count (2; 0 or below: no objects), object records.
// An object record: name length (1), the name in Windows-1252, attribute
// index (2), kind (1), anchor longitude and latitude in arc minutes (2 + 2);
// areas and lines go on with their point count (2, unsigned) and count - 1
// steps of two signed bytes from the previous point; a step of (0, 0) is an
// escape followed by the next point as two absolute 16-bit values.
//
// Colours are Windows values, 0x00BBGGRR. Names are UTF-8 in memory.

#include "cartography/globe_projector.h"
#include "core/exceptions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TGlobeCore;
class TGlobeOverlay;

class EGlobeException : public Exception {
public:
  using Exception::Exception;
};

// Group types of the map file; the astro-cartography lines and places use 4.
enum : uint8_t { kGroupCountries = 0, kGroupBorders = 1, kGroupLakes = 2, kGroupRivers = 3, kGroupPlaces = 4 };
// Object kinds.
enum : uint8_t { kKindArea = 0, kKindLine = 1, kKindPlace = 2, kKindPlaceDot = 3, kKindAkgLine = 4 };
// Drawing classes, from group type and kind.
enum : uint8_t {
  kDrawNone = 0,
  kDrawCountry = 1,
  kDrawBorder = 2,
  kDrawRiver = 3,
  kDrawLake = 4,
  kDrawPlace = 5,
  kDrawAkgLine = 8
};
inline constexpr int kGlobeOverlayCount = 11;
inline constexpr int kGlobeNameMax = 32;
inline constexpr int kGlobeFileVersion = 256;

uint8_t DrawKindOf(int groupType, int kind);
// "der Länder", "von Grenzen" ...; empty for kinds without one.
const char* DrawKindProgressText(uint8_t drawKind);

struct TGlobeAttribute {
  TGlobeOverlay* Overlay = nullptr;
  uint8_t Flag = 0;
  int32_t FillColour = 0;
  uint8_t Style = 0;
  int32_t PenColour = 0;
  uint8_t PenStyle = 0;  // a Windows pen style, 0 solid

  bool SameAs(const TGlobeAttribute& other) const;
  int Index() const;
};

// Reads the little-endian fields of the map file; a read past the end
// yields 0 and marks the reader as short.
class TGlobeReader {
public:
  explicit TGlobeReader(std::string_view bytes) : Data_(bytes) {}
  bool AtEnd() const { return Pos_ >= Data_.size(); }
  bool Short() const { return Short_; }
  uint8_t Byte();
  int8_t SignedByte() { return static_cast<int8_t>(Byte()); }
  int16_t Int16();
  uint16_t Word() { return static_cast<uint16_t>(Int16()); }
  int32_t Int32();
  std::string_view Bytes(size_t n);

private:
  std::string_view Data_;
  size_t Pos_ = 0;
  bool Short_ = false;
};

class TGlobeObject {
public:
  TGlobeObject() = default;
  virtual ~TGlobeObject() = default;
  TGlobeObject(const TGlobeObject&) = delete;
  TGlobeObject& operator=(const TGlobeObject&) = delete;

  // Index into the overlay's attributes for areas and lines; for places the
  // text size in points (0: the size of the control's font).
  int16_t AttributeIndex = 0;
  TGlobeOverlay* Overlay = nullptr;
  uint8_t GroupType = 0;
  uint8_t Kind = 0;
  uint8_t DrawKind = 0;
  uint16_t PointCount = 0;
  std::vector<TSpherePoint> Points3D;   // built by CalcBounds
  std::vector<std::array<int16_t, 2>> Points;  // longitude, latitude
  TMapPoint Anchor;
  std::string Name;
  TGlobeRect Bounds;  // minimum longitude, minimum latitude, maximum longitude, maximum latitude

  virtual bool IsVisible(TGlobeCore& dc);
  virtual void WriteToStream(std::string& out) const;
  // False when the data ended inside the record.
  virtual bool ReadFromStream(TGlobeReader& in);
  virtual void Draw(TGlobeCore& dc);
  virtual void SelectDrawingTools(TGlobeCore& dc, uint8_t drawKind);
  virtual void CalcBounds();

  bool IsArea() const { return Kind == kKindArea || Kind == kKindLine; }
  bool IsPlace() const { return Kind == kKindPlace || Kind == kKindPlaceDot; }
  // x longitude, y latitude in arc minutes.
  bool ContainsPoint(int32_t x, int32_t y) const;
  // Takes the object out of its overlay and frees it.
  void Remove();

protected:
  TGlobeCore* Globe() const;

private:
  void DrawShape(TGlobeCore& dc);
  void DrawPlace(TGlobeCore& dc);
};

class TGlobeOverlay {
public:
  TGlobeOverlay(TGlobeCore* globe, int index) : Globe(globe), Index(index) {}

  TGlobeCore* const Globe;
  const int Index;
  std::string FileName;
  bool Visible = true;  // consulted by hit tests only
  int16_t HeaderA = 0;
  int16_t HeaderB = 0;

  // Replaces the contents by the map file. A missing file or one of another
  // version raises EGlobeException and leaves the overlay empty; an empty
  // name only clears.
  void LoadFromFile(const std::string& name);
  // The same for bytes in memory; the name goes into the message.
  void LoadFromBytes(std::string_view bytes, const std::string& name);
  // Header, attributes, one group per run of objects of one group type, and
  // the end mark. Objects that are not map-file objects write nothing.
  std::string SaveToBytes() const;

  void Clear();
  // Binds the attribute to the overlay and returns the equal one already
  // there, or the one added.
  TGlobeAttribute* AddAttribute(std::unique_ptr<TGlobeAttribute> attribute);
  // Appends without merging, as the map file does.
  TGlobeAttribute* AppendAttribute(std::unique_ptr<TGlobeAttribute> attribute);
  TGlobeObject* Append(std::unique_ptr<TGlobeObject> object);
  std::unique_ptr<TGlobeObject> Take(TGlobeObject* object);

  bool ShowType(int type) const;
  void SetShowType(int type, bool show);

  int ObjectCount() const { return static_cast<int>(Objects_.size()); }
  int AttributeCount() const { return static_cast<int>(Attributes_.size()); }
  TGlobeObject* Object(int index) const;
  TGlobeAttribute* Attribute(int index) const;
  int IndexOf(const TGlobeObject* object) const;
  int IndexOf(const TGlobeAttribute* attribute) const;

  // The object under a map point; repeated calls with the found object
  // selected cycle through the objects that overlap there.
  TGlobeObject* ObjectAt(int32_t x, int32_t y) const;
  void Draw(TGlobeCore& dc);

private:
  void Changed();

  std::array<bool, 6> Show_{true, true, true, true, true, true};
  std::vector<std::unique_ptr<TGlobeAttribute>> Attributes_;
  std::vector<std::unique_ptr<TGlobeObject>> Objects_;
};
