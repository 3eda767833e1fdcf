/*
 * Compiles a text file of geographic points into a binary cache of fixed-size records and turns a
 * point into a longitude for a given place. GeoLoadPoints drives the file side: it builds both
 * paths, lets GeoConvert rewrite an outdated cache through GeoParseLine, then decodes the records
 * in point-code order. GeoPointLongitude works on one decoded point and touches no file. The token
 * reader is shared state, so a replacement has to be installed before the conversion that needs
 * it.
 */
#include "calc/geo_points.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "calc/astro/real48.h"
#include "core/astro_math.h"
#include "core/data_dirs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "core/texts.h"

namespace {

constexpr int16_t kGeoSourceId = 448;
constexpr int16_t kGeoCacheId = 449;
constexpr int kGeoFields = 5;
constexpr std::size_t kGeoFieldChars = 20;
// Limits only the search of the default reader; an installed reader may return codes up to 255,
// the last record.
constexpr int kHighestPointCode = 137;
// Compared with the length of a cross product of unit vectors, which is the sine of their angle.
// Rounding seldom leaves an exact zero: the cosine of 90 degrees comes out near 6e-17.
constexpr double kNoBearing = 1e-14;

int DefaultTokenReader(const std::string& token) {
  // Code 0, the zero point of Aries, shares its short name with the sign.
  for (int code = 1; code <= kHighestPointCode; ++code) {
    const std::string shortName = NormalizeText(PlanetShort(static_cast<PointCode>(code)), kNormUpper);
    if (!shortName.empty() && shortName == token) return code;
  }
  return -1;
}

// A function-local static is set up on first use, so a reader can be installed during static
// initialisation of another source file.
TGeoTokenReader& TokenReader() {
  static TGeoTokenReader reader = DefaultTokenReader;
  return reader;
}

// Puts the bare file name in place of the first "%s" of the data path. An empty result means there
// is no usable path, which GeoLoadPoints answers with empty points.
std::string FillName(int16_t id, const std::string& name) {
  const std::string file = GeoFileName(name);
  if (file.empty()) return {};
  std::string path = DataFilePath(id);
  const auto pos = path.find("%s");
  if (pos == std::string::npos) return {};
  path.replace(pos, 2, file);
  return path;
}

struct TFileStatus {
  bool Exists = false;
  bool Writable = false;
  std::filesystem::file_time_type Stamp{};
};

TFileStatus StatusOf(const std::string& path) {
  TFileStatus status;
  std::error_code ec;
  std::ifstream probe(path, std::ios::binary);
  status.Exists = probe.is_open();
  probe.close();
  if (status.Exists) {
    status.Writable = true;
    status.Stamp = std::filesystem::last_write_time(path, ec);
    if (ec) status.Exists = false;
    return status;
  }
  {
    // A missing file says nothing about its folder, so creating it is the test of whether it could
    // be written.
    std::ofstream create(path, std::ios::binary);
    status.Writable = create.is_open();
  }
  // The empty probe must go again, or the next check would take it for an existing file with a
  // fresh time stamp.
  if (status.Writable) std::filesystem::remove(path, ec);
  return status;
}

// Stores the low byte first in two's complement: -1 becomes FF FF, which GeoDecodeRecord joins to
// 65535 and narrows back to -1.
void PutInt16(TGeoRecordBytes& rec, int offset, int value) {
  const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  rec[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(v & 0xFF);
  rec[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutReal48(TGeoRecordBytes& rec, int offset, double value) {
  const Real48 r = DoubleToReal48(value);
  std::copy(r.begin(), r.end(), rec.begin() + offset);
}

double GetReal48(const TGeoRecordBytes& rec, int offset) {
  Real48 r;
  std::copy_n(rec.begin() + offset, 6, r.begin());
  return Real48ToDouble(r);
}

// Zero is refused because a stored sense of 0 marks a record without an entry.
bool ParseSense(const std::string& text, int& sense) {
  if (text == "1" || text == "+1") {
    sense = 1;
    return true;
  }
  if (text == "-1") {
    sense = -1;
    return true;
  }
  return false;
}

}  // namespace

void SetGeoTokenReader(TGeoTokenReader reader) {
  // An empty function brings the default back, so GeoParseLine never calls an empty reader.
  TokenReader() = reader ? std::move(reader) : TGeoTokenReader(DefaultTokenReader);
}

TGeoPoint GeoDecodeRecord(const TGeoRecordBytes& bytes) {
  TGeoPoint p;
  p.Sense = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
  if (p.Sense == 0) return p;
  p.Longitude = GetReal48(bytes, 2);
  p.Latitude = GetReal48(bytes, 8);
  p.ZodiacPos = GetReal48(bytes, 14);
  return p;
}

TGeoRecordBytes GeoEncodeRecord(const TGeoPoint& point) {
  TGeoRecordBytes rec{};
  if (point.Sense == 0) return rec;
  PutInt16(rec, 0, point.Sense);
  PutReal48(rec, 2, point.Longitude);
  PutReal48(rec, 8, point.Latitude);
  PutReal48(rec, 14, point.ZodiacPos);
  return rec;
}

std::string GeoFileName(const std::string& name) {
  const auto cut = name.find_last_of("/\\");
  std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
  // A drive letter of the Windows past ("C:name") is a folder part too.
  if (file.size() >= 2 && file[1] == ':') file = file.substr(2);
  return file;
}

std::string GeoSourcePath(const std::string& name) { return FillName(kGeoSourceId, name); }
std::string GeoCachePath(const std::string& name) { return FillName(kGeoCacheId, name); }

bool GeoNeedsRebuild(const std::string& cachePath, const std::string& sourcePath) {
  const TFileStatus cache = StatusOf(cachePath);
  const TFileStatus source = StatusOf(sourcePath);
  // Equal time stamps count as up to date. The stamps are compared only when both files exist,
  // since a missing file has no meaningful one.
  return cache.Writable && source.Writable && source.Exists && (!cache.Exists || cache.Stamp < source.Stamp);
}

// Expects exactly five fields split at single blanks: point, longitude, latitude, zodiac position,
// sense. Two adjacent blanks would make an empty field, hence the normalised line. On false the
// record may be partly filled and must not be used; the code is set only on success.
bool GeoParseLine(const std::string& line, TGeoRecordBytes& record, int& code) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ' ') {
      if (fields.size() == kGeoFields) return false;  // a sixth field
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  if (fields.size() < kGeoFields) return false;
  for (auto& f : fields)
    if (f.size() > kGeoFieldChars) f.resize(kGeoFieldChars);

  int point = -1;
  try {
    // An installed reader may throw on text it cannot parse; that makes the line invalid and does
    // not end the whole conversion.
    point = TokenReader()(fields[0]);
  } catch (const EParseError&) {
    return false;
  }
  if (point < 0) return false;

  record = TGeoRecordBytes{};
  double value = 0.0;
  int32_t error = 0;
  ParseLongitudeText(fields[1], value, error, kStoredText);
  if (error != 0) return false;
  PutReal48(record, 2, value);
  ParseLatitudeText(fields[2], value, error, kStoredText);
  if (error != 0) return false;
  PutReal48(record, 8, value);
  ParseZodiacPosText(fields[3], value, error, kStoredText);
  if (error != 0) return false;
  PutReal48(record, 14, value);
  int sense = 0;
  if (!ParseSense(fields[4], sense)) return false;
  PutInt16(record, 0, sense);
  code = point;
  return true;
}

bool GeoConvert(const std::string& sourcePath, const std::string& cachePath) {
  std::ifstream source(sourcePath, std::ios::binary);
  if (!source.is_open()) throw EInOutError("Datei kann nicht geöffnet werden: " + sourcePath);
  // Zeroed records have sense 0, so codes the source does not mention stay without an entry.
  std::vector<TGeoRecordBytes> records(kGeoRecordCount);
  std::string line;
  while (std::getline(source, line)) {
    // Binary mode keeps the carriage return of Windows line ends, which would otherwise stick to
    // the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string norm =
        NormalizeText(line, kNormTrimLeft | kNormTrimRight | kNormHalveBlanks | kNormUpper);
    if (norm.empty() || norm[0] == '#') continue;
    TGeoRecordBytes rec;
    int code = -1;
    // Invalid lines are skipped without a message. When a code occurs twice, the later line wins.
    if (GeoParseLine(norm, rec, code) && code >= 0 && code < kGeoRecordCount)
      records[static_cast<std::size_t>(code)] = rec;
  }
  std::string bytes;
  for (const auto& rec : records) bytes.append(reinterpret_cast<const char*>(rec.data()), kGeoRecordSize);
  // Whole or not at all: a cache cut short would look newer than its source
  // and never be rebuilt.
  std::string error;
  if (!WriteFileAtomic(cachePath, bytes, &error))
    throw EInOutError("Datei kann nicht geschrieben werden: " + cachePath + " (" + error + ")");
  return true;
}

std::array<TGeoPoint, kGeoRecordCount> GeoLoadPoints(const std::string& name) {
  std::array<TGeoPoint, kGeoRecordCount> points{};
  const std::string source = GeoSourcePath(name);
  const std::string cache = GeoCachePath(name);
  if (source.empty() || cache.empty()) return points;
  if (GeoNeedsRebuild(cache, source)) GeoConvert(source, cache);
  std::ifstream in(cache, std::ios::binary);
  if (!in.is_open()) return points;
  for (auto& p : points) {
    TGeoRecordBytes rec{};
    // A record's position is its point code, so reading must stay in step: record 3 starts at byte
    // 60. If the cache ends early, the remaining points keep sense 0.
    if (!in.read(reinterpret_cast<char*>(rec.data()), kGeoRecordSize)) break;
    p = GeoDecodeRecord(rec);
  }
  return points;
}

// The bearing is the angle at the point between two great circles, one through the pole and one
// through the place, measured between their normals a and b. With zodiac position 10, a place due
// north has a equal to b and gives 10; one due south has them opposed and gives 190.
bool GeoPointLongitude(const TGeoPoint& point, double placeLongitude, double placeLatitude,
                       double& longitude) {
  int sense = point.Sense;
  // Rejects 0, the missing entry, and any other value a damaged cache might hold.
  if (std::abs(sense) != 1) return false;
  const TVector z{0.0, 0.0, 1.0};
  TVector p;
  PolarToCartesian(1.0, placeLatitude, placeLongitude, p.x, p.y, p.z);
  TVector g;
  PolarToCartesian(1.0, point.Latitude, point.Longitude, g.x, g.y, g.z);
  TVector a;
  TVector b;
  CrossProduct(z, g, a);
  CrossProduct(p, g, b);
  const double la = VectorLength(a);
  const double lb = VectorLength(b);
  if (lb < kNoBearing) return false;
  // At a pole there is no direction to north, so the place's own longitude takes the part of the
  // bearing. Seen from the south pole, longitudes run the other way round, hence the reversed
  // sense.
  if (la < kNoBearing) {
    if (point.Latitude < 0) sense = -sense;
    longitude = Norm360((point.ZodiacPos + placeLongitude) * sense);
    return true;
  }
  ScaleVector(a, 1.0 / la);
  ScaleVector(b, 1.0 / lb);
  const double d = DotProduct(a, b);
  TVector c;
  CrossProduct(a, b, c);
  double s = VectorLength(c);
  // The length of c is never negative, so it gives only the size of the sine. Whether c points
  // along g or against it tells on which side of the meridian the place lies.
  if (DotProduct(g, c) < 0) s = -s;
  double radius = 0.0;
  double lat = 0.0;
  double theta = 0.0;
  // Cosine and sine go in as plane coordinates, so the polar angle keeps the full circle that an
  // arc cosine would lose.
  CartesianToPolar(d, s, 0.0, radius, lat, theta);
  longitude = Norm360(point.ZodiacPos + sense * theta);
  return true;
}
