#pragma once
// Shared set-up of the place-database tests: the shipped atlas read from the
// resources, the user files copied into a private folder per test.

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
