// A place name typed into the entry dialog to the place shown: the look-up
// the place field makes when it is left (the name of the last place emptied,
// then the search by the name as typed), over the shipped atlas and an empty
// user place file, for names of every kind a user types (large and small
// places, German and English names, names without their qualifier, ß and ss,
// letters the atlas folds). Target: 100 µs for the median name.
#include <benchmark/benchmark.h>

#include "data/place_db.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kTyped = {
    "Berlin",   "München",   "Muenchen", "Hamburg",      "Köln",     "Frankfurt", "Halle",   "Freiburg",
    "Gießen",   "Giessen",   "Meissen",  "Naples",       "Neapel",   "Mailand",   "Milan",   "Florence",
    "Venedig",  "Genf",      "Kiew",     "Kyiv",         "Zurich",   "Bengaluru", "Yangon",  "Puebla",
    "Juárez",   "Łódź",      "İzmir",    "Iaşi",         "Lhasa",    "Barnaul",   "Wien",    "Graz",
    "Bad Tölz", "Oberammergau", "Paris", "London",       "New York", "Springfield", "Santiago", "Xyzzy",
};

// The shipped atlas, or the one in the folder DALVOS_BENCH_ATLAS names (to
// compare atlases).
TDataPathResolver ShippedAtlasWithUserFile(const std::string& user)
{
  const QString other = qEnvironmentVariable("DALVOS_BENCH_ATLAS");
  const std::string atlas =
      other.isEmpty() ? std::string(DALVOS_RESOURCE_DIR) + "/atlas/" : other.toStdString() + "/";
  return [atlas, user](int id) -> std::string {
    switch (id) {
      case kFileCountries: return atlas + "CNT_QD.55";
      case kFileZones: return atlas + "ZON_QD.55";
      case kFileZoneRefs: return atlas + "TTX_QD.55";
      case kFileAtlas: return atlas + "ORT_QD.55";
      case kFileZoneChanges: return atlas + "TTA_QD.55";
      case kFileZoneSeconds: return atlas + "ZON_SEC.55";
      case kFileUserPlaces: return user + "/orte.dtx";
      case kFileUserRebuild: return user + "/orte.dt1";
      default: return {};
    }
  };
}

void BM_TypedNameToPlaceShown(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string user = dir.path().toStdString();
  std::filesystem::copy_file(std::string(DALVOS_RESOURCE_DIR) + "/user/orte.dtx", user + "/orte.dtx");
  COrtSet places(ShippedAtlasWithUserFile(user));
  std::vector<double> micros;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& name = kTyped[i++ % kTyped.size()];
    const auto start = std::chrono::steady_clock::now();
    places.PlaceRecord.name.clear();
    places.LookupPlace(name, '=');
    benchmark::DoNotOptimize(places.FoundPlace.GetLongitude());
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
  state.counters["median_us"] = micros.empty() ? 0 : micros[micros.size() / 2];
}
BENCHMARK(BM_TypedNameToPlaceShown)->Unit(benchmark::kMicrosecond)->Iterations(4000);

}  // namespace
