// The order in which the place database offers the places of one name: a
// name typed finds the largest place of that name, whatever its country,
// and the steps from there reach every other place of the name, the
// smaller after the larger. Read against the atlas files themselves.
#include "atlas_fixture.h"

#include "core/codepage.h"
#include "core/text_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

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
std::vector<TRawPlace> ReadAtlas()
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

std::string NameKey(const std::string& name) { return MakePlaceKey(name, "").substr(0, 20); }

}  // namespace

// Every name that several places of the atlas share, typed as the entry
// dialog looks it up (one database for all, the name of the last place
// emptied before each search, its country kept): the place found is the
// largest of that name; the steps down from it go through all others of the
// name, each once, none larger than the one before.
TEST(PlaceOrder, ANameFindsItsLargestPlaceAndStepsOnToTheSmallerOnes)
{
  const std::vector<TRawPlace> atlas = ReadAtlas();
  ASSERT_GT(atlas.size(), 40000u);
  ASSERT_TRUE(std::all_of(atlas.begin(), atlas.end(), [](const TRawPlace& p) { return p.size >= 0; }))
      << "the atlas's sizes are missing or do not match its places";
  std::map<std::string, std::vector<const TRawPlace*>> byName;
  for (const TRawPlace& p : atlas) byName[NameKey(p.name)].push_back(&p);
  std::vector<std::string> shared;
  // A key counts its common prefix over 20 characters only, so that a name
  // which fills all of them is found as the first of the names that agree
  // with it there and in the 19 before: such names are left out.
  for (const auto& [key, places] : byName)
    if (places.size() > 1 && key[19] == ' ') shared.push_back(key);
  ASSERT_GT(shared.size(), 1000u);
  // The order of typing is the user's, not the atlas's.
  std::shuffle(shared.begin(), shared.end(), std::mt19937(96));

  AtlasFolders folders;
  folders.CopyShipped("orte.dtx");
  COrtSet db(folders.Resolver());
  int wrongFirst = 0;
  int wrongSteps = 0;
  for (const std::string& key : shared) {
    const std::vector<const TRawPlace*>& places = byName[key];
    const TRawPlace& any = *places.front();
    auto at = [&](const TRawPlace& p) {
      return std::abs(db.FoundPlace.GetLongitude() * 60 - p.lonMin) < 0.51 &&
             std::abs(db.FoundPlace.GetLatitude() * 60 - p.latMin) < 0.51 &&
             TrimBlanksRight(db.FoundPlace.CountryCode) == p.country;
    };
    db.PlaceRecord.name.clear();
    ASSERT_TRUE(db.LookupPlace(any.name, '='));
    int largest = 0;
    for (const TRawPlace* p : places) largest = std::max(largest, p->size);
    auto found = std::find_if(places.begin(), places.end(), [&](const TRawPlace* p) { return at(*p); });
    if (found == places.end() || (*found)->size != largest) {
      if (++wrongFirst <= 10)
        ADD_FAILURE() << any.name << ": found " << db.FoundPlace.GetName() << " (" << db.FoundPlace.CountryCode
                      << (found == places.end() ? ", not of the name" : ", size " + std::to_string((*found)->size))
                      << "), largest of the name has size " << largest;
      continue;
    }
    std::set<const TRawPlace*> seen = {*found};
    int before = (*found)->size;
    for (size_t step = 1; step < places.size(); ++step) {
      ASSERT_TRUE(db.LookupPlace("", '>'));
      auto next = std::find_if(places.begin(), places.end(),
                               [&](const TRawPlace* p) { return !seen.count(p) && at(*p); });
      if (next == places.end() || (*next)->size > before) {
        if (++wrongSteps <= 10)
          ADD_FAILURE() << any.name << ": step " << step << " reached " << db.FoundPlace.GetName() << " ("
                        << db.FoundPlace.CountryCode << ")";
        break;
      }
      seen.insert(*next);
      before = (*next)->size;
    }
  }
  EXPECT_EQ(wrongFirst, 0) << "of " << shared.size() << " names";
  EXPECT_EQ(wrongSteps, 0) << "of " << shared.size() << " names";
}
