#pragma once
// Geographic point files of place horoscopes. The user writes a text file
// "%s.geo" that gives each point a place on the Earth, a zodiac position and
// a sense of counting; it is compiled into the cache "%s.gex" of 256 records
// of 20 bytes (one per point code) the first time it is used and whenever
// the text is newer. A point's longitude in a place horoscope is its zodiac
// position turned by the bearing of the horoscope's place seen from the
// point's place.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

constexpr int kGeoRecordSize = 20;
constexpr int kGeoRecordCount = 256;

// One cache record: sense at 0 (int16, 1 or -1, 0 = no entry), then three
// 6-byte reals: geographic longitude (east positive), latitude (north
// positive) and zodiac position, in degrees.
using TGeoRecordBytes = std::array<std::uint8_t, kGeoRecordSize>;

struct TGeoPoint {
  int Sense = 0;
  double Longitude = 0.0;
  double Latitude = 0.0;
  double ZodiacPos = 0.0;
};

TGeoPoint GeoDecodeRecord(const TGeoRecordBytes& bytes);
TGeoRecordBytes GeoEncodeRecord(const TGeoPoint& point);

// Reads field 1 of a line: the point code of a single planet token of the
// formula language, or -1 when the text is no such token. The formula layer
// installs the compiler's reading; until then the short point names (SO, MO,
// ...) are recognised.
using TGeoTokenReader = std::function<int(const std::string& token)>;
void SetGeoTokenReader(TGeoTokenReader reader);

// The two paths of a reference file name. The name is a file name inside the
// data folder, never a path: folder parts (with "/" or "\") are dropped, so a
// name taken from a data file cannot reach outside that folder. Empty texts
// when the name is empty after that.
std::string GeoSourcePath(const std::string& name);
std::string GeoCachePath(const std::string& name);
// The name as it is used for the paths.
std::string GeoFileName(const std::string& name);

// Whether the cache must be rebuilt from its source: both writable, the
// source present, and the cache missing or older than the source.
bool GeoNeedsRebuild(const std::string& cachePath, const std::string& sourcePath);
// One normalised line of a source; false when it is not a valid entry.
bool GeoParseLine(const std::string& line, TGeoRecordBytes& record, int& code);
// Writes the cache from the source. Throws EInOutError when a file cannot
// be opened or written.
bool GeoConvert(const std::string& sourcePath, const std::string& cachePath);

// The 256 points of the reference file name, rebuilding the cache first when
// it is out of date. A name whose source and cache are both missing (or
// unreadable) gives no points at all rather than an error, so a place
// horoscope of a deleted file still opens, showing no points.
std::array<TGeoPoint, kGeoRecordCount> GeoLoadPoints(const std::string& name);

// The longitude of a point seen from a place (degrees); false when the point
// has no entry or no bearing (its place coincides with the place or lies
// opposite it).
bool GeoPointLongitude(const TGeoPoint& point, double placeLongitude, double placeLatitude,
                       double& longitude);
