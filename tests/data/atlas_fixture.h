#pragma once
// Shared set-up of the place-database tests: the shipped atlas read from the
// resources, the user files copied into a private folder per test.

#include "core/text_services.h"
#include "data/place_db.h"

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

class AtlasFolders
{
public:
  AtlasFolders()
  {
    std::filesystem::create_directories(Dir.path().toStdString() + "/backup");
  }

  std::string User(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }
  std::string Backup() const { return Dir.path().toStdString() + "/backup"; }

  // Copies a shipped user file into the private folder.
  void CopyShipped(const std::string& name) const
  {
    std::filesystem::copy_file(std::string(DALVOS_RESOURCE_DIR) + "/user/" + name, User(name),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Paths by data-file id; atlasDir empty takes the shipped atlas.
  TDataPathResolver Resolver(std::string atlasDir = {}) const
  {
    if (atlasDir.empty())
      atlasDir = std::string(DALVOS_RESOURCE_DIR) + "/atlas";
    const std::string user = Dir.path().toStdString();
    return [atlasDir, user](int id) -> std::string {
      static const std::map<int, std::string> names = {
          {kFileZonen, "zonen.dtx"},          {kFileCountries, "CNT_QD.55"},
          {kFileZones, "ZON_QD.55"},          {kFileZoneRefs, "TTX_QD.55"},
          {kFileAtlas, "ORT_QD.55"},          {kFileZoneChanges, "TTA_QD.55"},
          {kFileUserPlaces, "orte.dtx"},      {kFileUserRebuild, "orte.dt1"},
          {kFileUserZones, "zeitzone.dtx"},   {kFileCities, "akg.dtx"},
          {kFileZoneSeconds, "ZON_SEC.55"}};
      const auto it = names.find(id);
      if (it == names.end())
        return {};
      const bool inAtlas = (id >= kFileCountries && id <= kFileZoneChanges) || id == kFileZoneSeconds;
      return (inAtlas ? atlasDir : user) + "/" + it->second;
    };
  }

  QTemporaryDir Dir;
};

inline std::vector<uint8_t> ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void AppendRecord(std::vector<uint8_t>& file, const std::string& name, double lon, double lat,
                         const std::string& country, uint8_t size, int prev, int next)
{
  TPlaceRecord r;
  r.name = name;
  r.SetCoordinates(lon, lat);
  r.country = country;
  r.size = size;
  r.prev = static_cast<int16_t>(prev);
  r.next = static_cast<int16_t>(next);
  uint8_t buf[kPlaceRecordSize];
  r.ToBytes(buf);
  file.insert(file.end(), buf, buf + kPlaceRecordSize);
}

// Julian day (UT) of a Gregorian date and hour.
inline double JulianDay(int year, int month, int day, double hour)
{
  if (month <= 2)
  {
    year -= 1;
    month += 12;
  }
  const int a = year / 100;
  const int b = 2 - a + a / 4;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5 +
         hour / 24.0;
}

struct TRawPlace
{
  std::string name;
  int lonMin = 0;
  int latMin = 0;
  std::string country;
  int size = -1;  // size code, -1 for none
};

// Every entry of the shipped atlas in file order, read from its blocks of
// 512 bytes: seven-byte entries, the number of the last one in the block's
// last byte, the names in the text area from byte 203; the country code from
// the zone-reference record (15 bytes, code at byte 10); the size code from
// the file of sizes beside the atlas, one byte per entry.
inline std::vector<TRawPlace> ReadAtlas()
{
  const std::string dir = std::string(DALVOS_RESOURCE_DIR) + "/atlas/";
  const std::vector<uint8_t> ort = ReadAll(dir + "ORT_QD.55");
  const std::vector<uint8_t> ttx = ReadAll(dir + "TTX_QD.55");
  const std::vector<uint8_t> sizes = ReadAll(dir + "place_sizes.dat");
  std::vector<TRawPlace> places;
  for (size_t block = 0; block + 512 <= ort.size(); block += 512) {
    const uint8_t* b = ort.data() + block;
    for (int i = 0; i <= b[511]; ++i) {
      const uint8_t* e = b + 7 * i;
      TRawPlace p;
      p.lonMin = int16_t(e[0] | e[1] << 8);
      p.latMin = int16_t(e[2] | e[3] << 8);
      const int word = e[4] | e[5] << 8;
      p.name = TrimBlanksRight(DecodeAtlasName(b + 203 + 2 * e[6], 2 * (word >> 12)));
      const size_t ref = size_t(word & 0x0FFF) * 15;
      if (ref + 15 <= ttx.size()) p.country = TrimBlanksRight(std::string(ttx.begin() + ref + 10, ttx.begin() + ref + 14));
      places.push_back(p);
    }
  }
  if (sizes.size() == places.size())
    for (size_t i = 0; i < places.size(); ++i) places[i].size = sizes[i] == 255 ? -1 : sizes[i];
  return places;
}
