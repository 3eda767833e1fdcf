// Every name of the shipped atlas, typed as the entry dialog looks it up and
// given bare in an exchange record: the place found is the largest of the
// places of that name, counting those whose name is the name followed by a
// qualifier ("Halle (Saale)", "Frankfurt am Main", "Freiburg im Breisgau").
// A name is a place's own, its English or German one or its current one
// alike; "ss" stands for "ß". The sizes are read from the file of sizes
// beside the atlas.
#include "atlas_fixture.h"

#include "core/text_services.h"
#include "core/time_value.h"
#include "data/aaf_place_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TNamedPlace
{
  TPlaceEntry place;
  std::string key;  // the upper-cased name of the place key, "ß" read as "ss"
  int size = -1;
};

std::string WithoutSharpS(std::string name)
{
  for (size_t at = name.find("ß"); at != std::string::npos; at = name.find("ß", at)) name.replace(at, 2, "ss");
  return name;
}

std::string NameKey(const std::string& name) { return MakePlaceKey(WithoutSharpS(name), "").substr(0, 20); }

// The words after which the rest of a name qualifies it: the river, the
// region or the state the place lies at ("Frankfurt am Main", "Neustadt
// a.d. Aisch", "Stratford upon Avon", "Châlons sur Marne"), and "City" of
// the cities that bear the name of their state or country.
const char* const kQualifierWords[] = {"AM",   "AN",   "IM", "IN",   "OB",   "BEI",  "VOR", "AUF", "UNTER",
                                       "A.",   "I.",   "B.", "A.D.", "I.D.", "UPON", "ON",  "SUR", "CITY"};

// Whether a place's key is the name typed (its key without the trailing
// blanks) or that name with a qualifier: a bracket, a slash, a comma or one
// of the words.
bool OfName(const std::string& placeKey, const std::string& typed)
{
  if (placeKey.compare(0, typed.size(), typed) != 0) return false;
  const std::string rest = TrimBlanksRight(placeKey.substr(typed.size()));
  if (rest.empty() || rest[0] == '/' || rest[0] == ',') return true;
  if (rest.size() < 2 || rest[0] != ' ') return false;
  if (rest[1] == '(' || rest[1] == '/') return true;
  const std::string word = rest.substr(1, rest.find(' ', 1) - 1);
  for (const char* w : kQualifierWords)
    if (word == w) return true;
  return false;
}

class AtlasPlaceNames : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Folders.CopyShipped("orte.dtx");
    COrtSet db(Folders.Resolver());
    const std::vector<TPlaceEntry> atlas = db.AtlasPlaces();
    const std::vector<uint8_t> sizes = ReadAll(std::string(DALVOS_RESOURCE_DIR) + "/atlas/place_sizes.dat");
    ASSERT_GT(atlas.size(), 40000u);
    ASSERT_EQ(sizes.size(), atlas.size()) << "the atlas's sizes do not match its places";
    for (size_t i = 0; i < atlas.size(); ++i)
      Places.push_back({atlas[i], NameKey(atlas[i].name), sizes[i] == 255 ? -1 : sizes[i]});
    std::sort(Places.begin(), Places.end(), [](const TNamedPlace& a, const TNamedPlace& b) { return a.key < b.key; });
    // Every name once, as the atlas writes it, and with "ss" where it
    // writes "ß". A name that fills all 20 characters of the key is left
    // out: the key cuts it there.
    std::set<std::string> keys;
    for (const TNamedPlace& p : Places) {
      if (p.key[19] != ' ') continue;
      if (keys.insert(p.key).second) Typed.push_back(p.place.name);
      if (p.place.name != WithoutSharpS(p.place.name) && keys.insert(p.key + "ss").second)
        Typed.push_back(WithoutSharpS(p.place.name));
    }
  }

  // The places a name typed means: of its name or its name with a qualifier.
  std::vector<const TNamedPlace*> Meant(const std::string& typed, const std::string& country = {}) const
  {
    const std::string key = TrimBlanksRight(NameKey(typed));
    std::vector<const TNamedPlace*> meant;
    auto it = std::lower_bound(Places.begin(), Places.end(), key,
                               [](const TNamedPlace& p, const std::string& k) { return p.key < k; });
    for (; it != Places.end() && it->key.compare(0, key.size(), key) == 0; ++it)
      if (OfName(it->key, key) && (country.empty() || it->place.country == country)) meant.push_back(&*it);
    return meant;
  }

  // Whether the place found is the largest of those meant (of equal sizes
  // any); "" when it is, else what was found against what was meant.
  static std::string Judge(const std::vector<const TNamedPlace*>& meant, bool found, const std::string& name,
                           const std::string& country, double longitude, double latitude)
  {
    const TNamedPlace* first = *std::max_element(
        meant.begin(), meant.end(), [](const TNamedPlace* a, const TNamedPlace* b) { return a->size < b->size; });
    const int largest = first->size;
    std::string what = found ? name + " (" + TrimBlanksRight(country) + ")" : std::string("nothing");
    int sizeFound = -2;
    if (found)
      for (const TNamedPlace* p : meant)
        if (std::abs(p->place.longitude - longitude) * 60 < 0.51 && std::abs(p->place.latitude - latitude) * 60 < 0.51 &&
            p->place.country == TrimBlanksRight(country))
          sizeFound = std::max(sizeFound, p->size);
    if (sizeFound == largest) return {};
    if (sizeFound > -2) what += ", size " + std::to_string(sizeFound);
    return "found " + what + ", not " + first->place.name + " (" + first->place.country + ", size " +
           std::to_string(largest) + ")";
  }

  // Writes the faults, the first 20 of them in full.
  static std::string Report(const std::vector<std::string>& faults, size_t of, int large)
  {
    std::ostringstream out;
    out << faults.size() << " of " << of << " names, " << large << " of them of a place of 100,000 or more:";
    for (size_t i = 0; i < faults.size() && i < 20; ++i) out << "\n  " << faults[i];
    return out.str();
  }

  AtlasFolders Folders;
  std::vector<TNamedPlace> Places;  // by key
  std::vector<std::string> Typed;
};

}  // namespace

// One database for all, as the dialog keeps it: the name of the last place
// emptied before each search, then the name typed looked up.
TEST_F(AtlasPlaceNames, EveryNameTypedFindsTheLargestPlaceItMeans)
{
  ASSERT_GT(Typed.size(), 30000u);
  COrtSet db(Folders.Resolver());
  std::vector<std::string> faults;
  int large = 0;
  for (const std::string& typed : Typed) {
    const std::vector<const TNamedPlace*> meant = Meant(typed);
    ASSERT_FALSE(meant.empty()) << typed;
    db.PlaceRecord.name.clear();
    const bool found = db.LookupPlace(typed, '=');
    const std::string fault = Judge(meant, found, db.FoundPlace.GetName(), db.FoundPlace.CountryCode,
                                    db.FoundPlace.GetLongitude(), db.FoundPlace.GetLatitude());
    if (fault.empty()) continue;
    faults.push_back(typed + ": " + fault);
    large += std::any_of(meant.begin(), meant.end(), [](const TNamedPlace* p) { return p->size >= 100; });
  }
  EXPECT_TRUE(faults.empty()) << Report(faults, Typed.size(), large);
}

// An exchange record that gives the name alone, and one that gives it with
// the country of a place of the name: the largest place meant, of any
// country, and of that country.
TEST_F(AtlasPlaceNames, EveryNameOfAnExchangeRecordTakesTheLargestPlaceItMeans)
{
  TAafPlaceLookup lookup(Folders.Resolver());
  CTime time;
  time.SetDate(15, 7, 2000);
  time.SetLocalHour(12);
  std::vector<std::string> bare, inCountry;
  int bareLarge = 0, inCountryLarge = 0;
  size_t countries = 0;
  for (const std::string& typed : Typed) {
    const std::vector<const TNamedPlace*> meant = Meant(typed);
    ASSERT_FALSE(meant.empty()) << typed;
    const bool large = std::any_of(meant.begin(), meant.end(), [](const TNamedPlace* p) { return p->size >= 100; });
    const TAafPlaceAnswer a = lookup.LookUpPlace(typed, "", time);
    if (std::string fault = Judge(meant, a.PlaceFound, a.Name, a.Country, a.Longitude, a.Latitude); !fault.empty()) {
      bare.push_back(typed + ": " + fault);
      bareLarge += large;
    }
    std::set<std::string> seen;
    for (const TNamedPlace* p : meant) {
      if (!seen.insert(p->place.country).second) continue;
      ++countries;
      const std::vector<const TNamedPlace*> there = Meant(typed, p->place.country);
      const TAafPlaceAnswer c = lookup.LookUpPlace(typed, p->place.country, time);
      if (std::string fault = Judge(there, c.PlaceFound, c.Name, c.Country, c.Longitude, c.Latitude);
          !fault.empty()) {
        inCountry.push_back(typed + "," + p->place.country + ": " + fault);
        inCountryLarge +=
            std::any_of(there.begin(), there.end(), [](const TNamedPlace* q) { return q->size >= 100; });
      }
    }
  }
  EXPECT_TRUE(bare.empty()) << "without a country: " << Report(bare, Typed.size(), bareLarge);
  EXPECT_TRUE(inCountry.empty()) << "with the country: " << Report(inCountry, countries, inCountryLarge);
}
