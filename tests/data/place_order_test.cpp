// The order in which the place database offers the places of one name: a
// name typed finds the largest place of that name, whatever its country, or
// of that name with a qualifier where such a place is larger (or as large
// and the qualifier says where it lies), and the steps from there reach
// every other place of the name, the smaller after the larger. Read against the atlas files themselves.
#include "atlas_fixture.h"

#include "core/codepage.h"
#include "core/text_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

std::string NameKey(const std::string& name) { return MakePlaceKey(name, "").substr(0, 20); }

// What the rest of a place's key after a name typed says of the place: 2 a
// qualifier that says where it lies (a bracket, a slash or a comma, or a
// word before the river, the region or the state: "(SAALE)", "/VOGTLAND",
// "AM MAIN", "UNTER TECK"), 1 "CITY", which says nothing more than the
// name, 0 anything else.
int Qualifies(std::string rest)
{
  static const std::set<std::string> kWords = {"AM", "AN", "IM",   "IN",   "OB",   "BEI", "VOR", "AUF",
                                               "UNTER", "A.", "I.", "B.", "A.D.", "I.D.", "UPON", "ON", "SUR"};
  rest = TrimBlanksRight(rest);
  if (rest == " CITY") return 1;
  if (rest.empty()) return 0;
  if (rest[0] == '/' || rest[0] == ',') return 2;
  if (rest[0] != ' ' || rest.size() < 2) return 0;
  if (rest[1] == '(' || rest[1] == '/') return 2;
  const std::string word = rest.substr(1, rest.find(' ', 1) - 1);
  return kWords.count(word) || word == "CITY" ? 2 : 0;
}

}  // namespace

// Every name that several places of the atlas share, typed as the entry
// dialog looks it up (one database for all, the name of the last place
// emptied before each search, its country kept): the place found is the
// largest of that name; the steps down from it go through all others of the
// name, each once, none larger than the one before. Where a place of the
// name with a qualifier is larger than all of them ("Kirchheim unter
// Teck"), or as large and its qualifier says where it lies (the same city
// under both names: "Frankfurt am Main", not "London City"), that place is
// found, and the steps up from it, past the other qualified names before
// it, go through the places of the bare name, each once, none smaller than
// the one before.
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
  int qualifiedFirst = 0;
  for (const std::string& key : shared) {
    const std::vector<const TRawPlace*>& places = byName[key];
    const TRawPlace& any = *places.front();
    auto at = [&](const TRawPlace& p) {
      return std::abs(db.FoundPlace.GetLongitude() * 60 - p.lonMin) < 0.51 &&
             std::abs(db.FoundPlace.GetLatitude() * 60 - p.latMin) < 0.51 &&
             TrimBlanksRight(db.FoundPlace.CountryCode) == p.country && NameKey(db.FoundPlace.GetName()) == NameKey(p.name);
    };
    db.PlaceRecord.name.clear();
    ASSERT_TRUE(db.LookupPlace(any.name, '='));
    int largest = 0;
    for (const TRawPlace* p : places) largest = std::max(largest, p->size);
    // The places of the name with a qualifier, and how many entries stand
    // from the first of the bare name to each.
    const std::string bare = TrimBlanksRight(key);
    std::vector<std::pair<const TRawPlace*, size_t>> qualified;
    size_t entries = 0;
    int largestQualified = -1;
    int largestWhere = -1;  // of those whose qualifier says where the place lies
    for (auto it = byName.find(key); it != byName.end() && it->first.compare(0, bare.size(), bare) == 0; ++it) {
      if (const int q = Qualifies(it->first.substr(bare.size())); q > 0)
        for (const TRawPlace* p : it->second) {
          qualified.emplace_back(p, entries);
          largestQualified = std::max(largestQualified, p->size);
          if (q == 2) largestWhere = std::max(largestWhere, p->size);
        }
      entries += it->second.size();
    }
    if (largestQualified > largest || largestWhere == largest) {
      ++qualifiedFirst;
      auto found = std::find_if(qualified.begin(), qualified.end(), [&](const auto& q) { return at(*q.first); });
      if (found == qualified.end() || found->first->size != largestQualified) {
        if (++wrongFirst <= 10)
          ADD_FAILURE() << any.name << ": found " << db.FoundPlace.GetName() << " (" << db.FoundPlace.CountryCode
                        << "), the largest of the name with a qualifier has size " << largestQualified;
        continue;
      }
      std::set<const TRawPlace*> seen;
      int before = -1;
      for (size_t step = 0; step < found->second + 1 && seen.size() < places.size(); ++step) {
        ASSERT_TRUE(db.LookupPlace("", '<'));
        auto next = std::find_if(places.begin(), places.end(),
                                 [&](const TRawPlace* p) { return !seen.count(p) && at(*p); });
        if (next == places.end()) continue;
        if ((*next)->size < before) break;
        seen.insert(*next);
        before = (*next)->size;
      }
      if (seen.size() < places.size() && ++wrongSteps <= 10)
        ADD_FAILURE() << any.name << ": the steps up from " << found->first->name << " reached " << seen.size()
                      << " of the " << places.size() << " places of the bare name";
      continue;
    }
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
  // The atlas has such names ("Kirchheim", "Wangen", "Reichenbach").
  EXPECT_GT(qualifiedFirst, 10);
  EXPECT_EQ(wrongFirst, 0) << "of " << shared.size() << " names";
  EXPECT_EQ(wrongSteps, 0) << "of " << shared.size() << " names";
}
