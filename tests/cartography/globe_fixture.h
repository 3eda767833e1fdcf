#pragma once
// What the map tests share: the settings as at program start (symbol-font
// map for the labels), horoscope settings with every point selected, the
// shipped map file, a radix with its lines, a map-file writer for small
// fixtures, and the textbook projections to check pixels against.

#include "cartography/akg_globe.h"
#include "cartography/akg_lines.h"
#include "cartography/globe_core.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "core/astro_math.h"
#include "core/markup_fixture.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

inline std::string ShippedMapFile() { return std::string(DALVOS_RESOURCE_DIR) + "/map/globe.dat"; }

// Colours that tell the parts of a picture apart (Windows values).
inline constexpr int32_t kTestBackground = 0x202020;
inline constexpr int32_t kTestOcean = 0xF0C080;
inline constexpr int32_t kTestLand = 0x30A030;
inline constexpr int32_t kTestWater = 0x800000;

inline QRgb Rgb(int32_t windowsColour)
{
  return qRgb(windowsColour & 0xFF, (windowsColour >> 8) & 0xFF, (windowsColour >> 16) & 0xFF);
}

// The pixel of a place on an orthographic globe of the given radius centred
// at (cx, cy) on the point (lat0, lon0): the textbook formulas. False on the
// far side.
inline bool OrthographicPixel(double lat, double lon, double lat0, double lon0, double radius, double cx, double cy,
                              QPoint& pixel)
{
  const double d = lon - lon0;
  const double cosc = SinDeg(lat0) * SinDeg(lat) + CosDeg(lat0) * CosDeg(lat) * CosDeg(d);
  const double x = radius * CosDeg(lat) * SinDeg(d);
  const double y = radius * (CosDeg(lat0) * SinDeg(lat) - SinDeg(lat0) * CosDeg(lat) * CosDeg(d));
  pixel = QPoint(static_cast<int>(std::lround(cx + x)), static_cast<int>(std::lround(cy - y)));
  return cosc > 0;
}

// Pictures for the eye: written only when DALVOS_TEST_PICTURES names a folder.
inline void SavePicture(const QImage& image, const char* name)
{
  const QString folder = qEnvironmentVariable("DALVOS_TEST_PICTURES");
  if (!folder.isEmpty()) image.save(folder + "/" + name);
}

// A map file built byte by byte.
class TMapBytes {
public:
  TMapBytes& I16(int v)
  {
    Bytes.push_back(static_cast<char>(v & 0xFF));
    Bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
    return *this;
  }
  TMapBytes& I32(int32_t v) { return I16(v & 0xFFFF).I16((v >> 16) & 0xFFFF); }
  TMapBytes& U8(int v)
  {
    Bytes.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  TMapBytes& Header(int attributes, int a = 0, int b = 0) { return I16(256).I16(a).I16(b).I16(attributes); }
  TMapBytes& Attribute(int flag, int32_t fill, int style, int32_t pen, int penStyle)
  {
    return U8(flag).I32(fill).U8(style).I32(pen).U8(penStyle);
  }
  TMapBytes& Group(int type, int count) { return I16(type).I16(count); }
  TMapBytes& Name(const std::string& cp1252)
  {
    U8(static_cast<int>(cp1252.size()));
    Bytes += cp1252;
    return *this;
  }
  // An object record up to its anchor.
  TMapBytes& Object(const std::string& name, int attribute, int kind, int lon, int lat)
  {
    return Name(name).I16(attribute).U8(kind).I16(lon).I16(lat);
  }
  TMapBytes& Step(int dx, int dy) { return U8(dx).U8(dy); }
  TMapBytes& Escape(int lon, int lat) { return U8(0).U8(0).I16(lon).I16(lat); }
  std::string Bytes;
};

class GlobeTest : public MarkupTest {
protected:
  GlobeTest()
  {
    HoroSettings_.Selection.fill(true);
    SetHoroscopeSettings(&HoroSettings_);
  }
  ~GlobeTest() override { SetHoroscopeSettings(nullptr); }

  // Berlin, 1 January 2000, 12:00 MEZ (11:00 UT).
  std::unique_ptr<THorBasis> BerlinRadix()
  {
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    h->GetOrt().SetLongitude(13.41);
    h->GetOrt().SetLatitude(52.52);
    h->GetTime().SetJulianDay(2451544.5 + 11.0 / 24);
    h->SetHouseSystem(1);
    h->SetStored(1);
    return h;
  }

  // The lines of Sun to Pluto (positions 1 to 10) by a method.
  void AddPlanetLines(TGlobeCore& globe, THorBasis& h, int method, bool mcLines = true)
  {
    const int32_t colours[] = {0x0000C0, 0x808080, 0x00A0A0, 0x008000, 0x0000FF,
                               0xC00000, 0x404040, 0xC000C0, 0x800080, 0x004080};
    for (int p = 1; p <= 10; ++p) {
      TLinePoint point;
      point.PointCode = HoroSettings_.PointTable[static_cast<size_t>(p)];
      point.Name = PlanetShort(point.PointCode);
      point.Colour = colours[p - 1];
      point.Longitude = h.PlanetLongitude(p);
      point.Latitude = h.GetLatitude(p);
      LineSetOfPoint(globe, point, h.GetObliquity(), h.PlanetLongitude(13), h.GetOrt(), h.GetTime(), method,
                     mcLines);
    }
  }

  // A globe control of a client of w x h pixels without scroll bars, showing
  // the shipped map in colours that tell land, sea and background apart.
  std::unique_ptr<TAKGGlobe> ShippedGlobe(int w, int h, TGlobeProjection projection)
  {
    auto g = std::make_unique<TAKGGlobe>();
    g->SetScrollBars(TScrollStyle::ssNone);
    g->setFrameShape(QFrame::NoFrame);
    g->resize(w, h);
    // Shown offscreen, so that the scroll area lays out its client.
    g->setAttribute(Qt::WA_DontShowOnScreen);
    g->show();
    QCoreApplication::processEvents();
    g->SetGlobeFile(ShippedMapFile());
    g->SetColor(kTestBackground);
    g->SetGlobeColor(kTestOcean);
    g->SetCountryColor(kTestLand);
    g->SetWaterColor(kTestWater);
    g->SetDrawGrid(TDrawGrid::dgNone);
    g->SetProjection(projection);
    return g;
  }

  TDefaultHoroscopeSettings HoroSettings_;
};
