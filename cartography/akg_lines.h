#pragma once
// Astro-cartography lines: each line is a great circle given by its pole,
// traced in 91 samples of 4 degrees and drawn in runs, one per half of the
// line (the rising and the setting half of a horizon line, the upper and the
// lower meridian). The six line methods turn one point of a horoscope into
// such lines; the map keeps them in group 1 and its marked places in group 2.
//
// Angles are degrees throughout.

#include "cartography/globe_core.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class COrt;
class CTime;
class TGlobeAkgObject;

// The line methods of the setting "Typ".
enum : int {
  kAkgSchwickert = 1,
  kAkgLewis = 2,
  kAkgRelocation = 3,
  kAkgGeogram = 4,
  kAkgGeogram0 = 5,
  kAkgLocalSpace = 6,
};

// Forms of LabelText.
enum : int {
  kLabelFirstHalf = 0,
  kLabelSecondHalf = 4,
  kLabelName = 8,
  kLabelSymbol = 24,
  kLabelSymbolText = 32,
  kLabelListLine = 48,
};

inline constexpr int kTraceSampleCount = 91;
inline constexpr int kLineOverlay = 1;
inline constexpr int kPlaceOverlay = 2;

// What a line asks of the map it lies on.
class TAkgLineHost {
public:
  virtual ~TAkgLineHost() = default;
  virtual double BirthLatitude() const = 0;
  virtual double BirthLongitude() const = 0;
  // One run of the line was drawn; its label goes along it.
  virtual void PlaceLabel(TGlobeAkgObject& line, int half, const std::vector<QPoint>& run) = 0;
};

class TGlobeAkgObject : public TGlobeObject {
public:
  TGlobeAkgObject();

  double StartParameter = -1.0;   // -1: not computed yet
  std::string HalfLetters;        // the letters of the two halves
  uint8_t PointCode = 0;          // 0 for an extra line
  int32_t LabelRow = 0;           // device units

  bool IsVisible(TGlobeCore&) override { return true; }
  void WriteToStream(std::string&) const override {}
  bool ReadFromStream(TGlobeReader&) override { return true; }
  void Draw(TGlobeCore& dc) override;
  void CalcBounds() override {}

  virtual double GetPoleLatitude() const;
  virtual double GetPoleLongitude() const;
  virtual int GetLineHalf(double longitude, double latitude) const;

protected:
  TAkgLineHost* Host() const;
  virtual bool DrawsAnchorDot() const { return false; }
  double AnchorLatitude() const { return Anchor.Lat / 60.0; }
  double AnchorLongitude() const { return Anchor.Lon / 60.0; }
};

class TGlobeACDCBaseObject : public TGlobeAkgObject {
public:
  TGlobeACDCBaseObject() { HalfLetters = "AD"; }
  int GetLineHalf(double longitude, double latitude) const override;
};
class TGlobeACDCObject : public TGlobeACDCBaseObject {};
class TGlobeACDC0Object : public TGlobeACDCBaseObject {};

class TGlobeMCICBaseObject : public TGlobeAkgObject {
public:
  TGlobeMCICBaseObject() { HalfLetters = "MI"; }
  double GetPoleLatitude() const override { return 0; }
  double GetPoleLongitude() const override;
  int GetLineHalf(double longitude, double latitude) const override;
};
class TGlobeMCICObject : public TGlobeMCICBaseObject {
protected:
  bool DrawsAnchorDot() const override { return true; }
};
class TGlobeMCIC0Object : public TGlobeMCICBaseObject {};

class TGlobeBirthLineBaseObject : public TGlobeAkgObject {
public:
  TGlobeBirthLineBaseObject() { HalfLetters = "GG"; }
  double GetPoleLatitude() const override;
  double GetPoleLongitude() const override;
  int GetLineHalf(double, double) const override { return 1; }
};
class TGlobeGeogramObject : public TGlobeBirthLineBaseObject {};
class TGlobeGeogram0Object : public TGlobeBirthLineBaseObject {};
class TGlobeRelocationObject : public TGlobeBirthLineBaseObject {
public:
  TGlobeRelocationObject() { HalfLetters = "RR"; }
};

class TGlobeLocalSpaceObject : public TGlobeBirthLineBaseObject {
public:
  TGlobeLocalSpaceObject() { HalfLetters = "LL"; }
  double GetPoleLatitude() const override;
  double GetPoleLongitude() const override;

protected:
  bool DrawsAnchorDot() const override { return true; }
};

// ---- the geometry of a line, free of any drawing

struct TLinePole {
  double Latitude = 0;
  double Longitude = 0;
};

// The pole of the great circle through the birthplace whose direction there
// is the anchor longitude's: an anchor longitude of 0 gives the birthplace
// meridian, -90 or 90 the prime vertical.
TLinePole BirthLinePole(double birthLatitude, double birthLongitude, double anchorLongitude);
// The pole of the great circle through the birthplace and the anchor.
TLinePole LocalSpacePole(double birthLatitude, double birthLongitude, double anchorLatitude,
                         double anchorLongitude);

struct TTraceSample {
  double Longitude = 0;  // unrounded
  double Latitude = 0;
  int Half = 1;
};

// The longitude of a circle point at parameter t, without the end-point rules.
double TraceLongitude(double poleLatitude, double poleLongitude, double t);
// The 91 samples of a line from its start parameter.
std::array<TTraceSample, kTraceSampleCount> TraceSamples(const TGlobeAkgObject& line, double start);
// The parameter at which the circle crosses the date line eastward (for a
// pole in the north; westward for one in the south), so that no run of the
// flat map wraps around it; 91 for a circle through the poles and for a
// search that finds nothing.
double FlatStartParameter(double poleLatitude, double poleLongitude);

struct TTraceRun {
  int Half = 1;
  std::vector<QPoint> Points;
};
// The runs the samples make on the current view, clipped to the drawn area.
std::vector<TTraceRun> TraceRuns(const std::array<TTraceSample, kTraceSampleCount>& samples,
                                 const TGlobeProjector& view, const TGlobeRect& drawRect);

// ---- the lines of a map

// Adds a line of its class to group 1. A coordinate that is no number adds
// nothing (null).
TGlobeAkgObject* AddLine(TGlobeCore& globe, std::unique_ptr<TGlobeAkgObject> line, uint8_t pointCode,
                         const std::string& name, int attributeIndex, double longitude, double latitude);
int LineAttribute(TGlobeCore& globe, int32_t colour);
TGlobeAkgObject* AddMCICLine(TGlobeCore& globe, uint8_t pointCode, const std::string& name, double longitude,
                             double latitude, int32_t colour);
TGlobeAkgObject* AddACDCLine(TGlobeCore& globe, uint8_t pointCode, const std::string& name, double longitude,
                             double latitude, int32_t colour);
TGlobeAkgObject* AddMCIC0Line(TGlobeCore& globe, uint8_t pointCode, const std::string& name, double longitude,
                              double latitude, int32_t colour);
TGlobeAkgObject* AddACDC0Line(TGlobeCore& globe, uint8_t pointCode, const std::string& name, double longitude,
                              double latitude, int32_t colour);
TGlobeAkgObject* AddLocalSpaceLine(TGlobeCore& globe, uint8_t pointCode, const std::string& name,
                                   double longitude, double latitude, int32_t colour);
TGlobeAkgObject* AddRelocationLine(TGlobeCore& globe, uint8_t pointCode, const std::string& name,
                                   double longitude, int32_t colour);
TGlobeAkgObject* AddGeogramLine(TGlobeCore& globe, uint8_t pointCode, const std::string& name, double longitude,
                                int32_t colour);
TGlobeAkgObject* AddGeogram0Line(TGlobeCore& globe, uint8_t pointCode, const std::string& name,
                                  double longitude, int32_t colour);
void ClearLines(TGlobeCore& globe);
// A marked place in group 2.
TGlobeObject* AddPlace(TGlobeCore& globe, const std::string& name, double longitude, double latitude);

// The line of group 1 nearest to a place, none without lines; the distance
// in kilometres.
TGlobeAkgObject* NearestLine(const TGlobeCore& globe, double latitude, double longitude, double& distance);

std::string LabelText(const TGlobeAkgObject& line, int form);

// One point of a horoscope and its chart: what its lines are made of.
struct TLinePoint {
  uint8_t PointCode = 0;
  std::string Name;
  int32_t Colour = 0;
  double Longitude = 0;  // ecliptic, λ
  double Latitude = 0;   // ecliptic, β
};
// The lines of one point by the method (1..6); mcLines adds the MC/IC line of
// method 1. obliquity and mc are the horoscope's, place and time its own.
void LineSetOfPoint(TGlobeCore& globe, const TLinePoint& point, double obliquity, double mc, const COrt& place,
                    const CTime& time, int method, bool mcLines);

// The rows at which the labels of the lines cross, spread over the drawn
// height: the points' lines alternately above and below the middle, extra
// lines outside them.
void ComputeLabelRows(TGlobeOverlay& lines, int32_t top, int32_t height);
