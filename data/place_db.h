#pragma once
// The place database: the read-only atlas merged with the user place file,
// both kept sorted by the same place key, plus the time zones in force at a
// place on a date and the city-file queries of the astro-cartography.

#include "core/place_value.h"
#include "data/atlas_files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Ids of the data-file table that the database reads.
enum TPlaceFileId : int {
  kFileZonen = 422,      // zonen.dtx
  kFileCountries = 431,  // CNT_QD.55
  kFileZones = 432,      // ZON_QD.55
  kFileZoneRefs = 433,   // TTX_QD.55
  kFileAtlas = 434,      // ORT_QD.55
  kFileZoneChanges = 435,// TTA_QD.55
  kFileUserPlaces = 436, // orte.dtx
  kFileUserRebuild = 437,// orte.dt1
  kFileUserZones = 438,  // zeitzone.dtx
  kFileCities = 445,     // akg.dtx
  kFileZoneSeconds = 455,// ZON_SEC.55: the offsets of ZON_QD.55 to the second
};

// Full path of a data file by its id; empty takes the data-file table of the
// settings (DataFilePath).
using TDataPathResolver = std::function<std::string(int id)>;

// One place record of orte.dtx and akg.dtx. In memory the name is program
// text; on disk it is in the OEM code page.
struct TPlaceRecord
{
  std::string name;       // up to 20 characters
  uint8_t lon[3] = {0, 0, 0};
  uint8_t lat[3] = {0, 0, 0};
  std::string country;    // up to 4 characters
  uint8_t size = 255;
  int16_t prev = 0;
  int16_t next = 0;

  static TPlaceRecord FromBytes(const uint8_t* bytes);
  void ToBytes(uint8_t* bytes) const;
  double Longitude() const;
  double Latitude() const;
  void SetCoordinates(double longitude, double latitude);
};


// A place of the atlas or of the user place file as a list of all places
// gives it.
struct TPlaceEntry
{
  std::string name;      // blanks at the end removed
  std::string country;   // the same
  double longitude = 0;
  double latitude = 0;
  int32_t zoneRef = -1;  // an atlas entry's zone reference; -1 for the user's places
  uint8_t size = 255;    // size code, 255 none
  bool user = false;
};

// What the zone search reads of a horoscope: its place and its moment.
struct TZoneQuery
{
  std::string placeName;
  std::string country;
  double longitude = 0;
  double latitude = 0;
  bool placeKnown = false;
  double jdUT = 0;          // Julian day in Universal Time
  int civilYear = 0;
  std::string clockCountry; // country of the clock place, for the user zone file
};

// Filters of the city walk of the astro-cartography (section "Kartografie").
struct TMapCityFilter
{
  int flags = 1;              // 1 minimum size, 2 near the position, 4 near the line
  double minSize = 1000000;   // inhabitants
  double radiusKm = 20;
  double distanceKm = 20;
};

enum class TPlaceSource { None, Atlas, User };
enum class TStepStatus { Ok, Start, End, NoFiles };

// Place key: 20 characters of the folded, upper-cased name and the country
// code without blanks, at most 24 bytes of the Windows-1252 view. The name
// is first written in the letters the atlas stores, as the atlas's names
// were ("Łódź" as "Lódz"); then accents go, and umlauts and "ß" become two
// letters ("GIESSEN" for "Gießen" and "Giessen").
std::string MakePlaceKey(const std::string& name, const std::string& country);
// First position (1-based) where two keys differ within the first 20, or 20.
int KeyCommonPrefix(const std::string& a, const std::string& b);
// How a place's name stands to a name asked for, by what its key has after
// the key of the name asked for (blanks at the end aside).
enum class TNameRest {
  Itself,     // nothing: the name itself
  City,       // "CITY" ("NEW YORK CITY")
  Qualifier,  // a qualifier that says where the place lies ("AM MAIN", "(ODER)", "/VOGTLAND")
  Longer,     // a name of its own that merely begins with the one asked for ("BAD SALZUFLEN")
};
TNameRest RestOfPlaceName(std::string rest);
// Of two places of a name, or of it with a qualifier, and of equal size,
// the one whose name tells more of it: "Frankfurt am Main" before an entry
// "Frankfurt" for the same city, but "London" before "London City".
int NameRank(TNameRest rest);
// A key, or a part of one, without the blanks at its end.
std::string KeyWithoutBlanks(std::string key);
// Name of an atlas entry from its 7-bit codes (already cut from the block).
std::string DecodeAtlasName(const uint8_t* codes, int count);

class COrtSet
{
public:
  explicit COrtSet(TDataPathResolver paths = {}, std::string backupDir = {});
  ~COrtSet();
  COrtSet(const COrtSet&) = delete;
  COrtSet& operator=(const COrtSet&) = delete;

  bool LookupPlace(const std::string& name, char mode);
  bool LookupPlaceInCountry(std::string& name, const std::string& country, char mode);
  int PlacesAroundName(const std::string& name, std::vector<TPlaceRecord>& list, int before, int after);
  TStepStatus StepPlace(TPlaceRecord& record, char mode);

  // Every place of the atlas in the order of its file, with the size codes
  // of the file of sizes beside it (255 where that file is missing or does
  // not match the atlas). The atlas cursor is left before its first entry.
  std::vector<TPlaceEntry> AtlasPlaces();
  // Every place of the user place file, in the order of its links.
  std::vector<TPlaceEntry> UserPlaces();

  // User place file upkeep.
  void InsertUserPlace(const COrt& place);
  void UnlinkUserPlace();
  void ReorganizeUserFile();

  // City-file queries. NearestPlaces gives records whose prev field holds the
  // distance in km.
  void NearestPlaces(std::vector<TPlaceRecord>& list, int count, double longitude, double latitude);
  bool NextMapCity(double centreLon, double centreLat, double poleLat, double poleLon,
                   const TMapCityFilter& filter);

  // Time zones.
  bool ZoneAtPlaceAndDate(std::string& text, std::string& zoneName, double& offset,
                          const TZoneQuery& query);
  void FindAtlasZoneRef(const TZoneQuery& query);
  // Whether the atlas has the zone (its name and offset; a local-mean-time
  // name by its name alone) in force at the query's place at some moment of
  // the place's history. The query's moment is not read.
  bool IsAtlasZoneOfPlace(const TZoneQuery& query, const std::string& zoneName, double offset);
  // The zone reference of the atlas entry nearest to a point (degrees)
  // within a radius in arc minutes, among the entries of an atlas country
  // code when one is given; 0 when none lies within it.
  int32_t NearestAtlasZoneRef(double longitude, double latitude, double radiusMinutes,
                              const std::string& country);

  int32_t regAnzahl = 0;
  TPlaceRecord PlaceRecord;
  COrt FoundPlace;
  int32_t ZoneRef = 0;
  TPlaceSource PlaceSource = TPlaceSource::None;
  int32_t UserEndMark = 0;
  bool AtlasDistinct = false;

private:
  struct AtlasEntry
  {
    int lonMin = 0;
    int latMin = 0;
    int zoneRef = 0;
    std::string name;
  };

  std::string PathOf(int id) const;
  bool LoadAtlas();
  bool ReadBlock(int64_t block);
  int LastEntryOfBlock() const;
  AtlasEntry EntryAt(int entry) const;
  AtlasEntry CurrentEntry() const { return EntryAt(m_entry); }
  std::string AtlasEntryCountry(int zoneRef);
  // The entries of the atlas before each of its blocks, and one more: the
  // count of all.
  const std::vector<int64_t>& EntryBase();
  const std::string& AtlasKey();
  bool AtlasNext();
  bool AtlasPrev();
  void SeekAtlas(const std::string& key);
  // The size code of the current atlas entry; 255 where the file of sizes
  // is missing or does not match the atlas.
  int CurrentSize();
  // From the entry SeekAtlas found for a name, the largest entry of that
  // name or of it followed by a qualifier.
  void SeekLargestOfName(const std::string& key);

  bool OpenUserFile(bool& openedHere);
  void CloseUserFile(bool openedHere);
  TPlaceRecord ReadUser(int64_t n);
  void WriteUser(int64_t n, const TPlaceRecord& rec);
  bool UserNext();
  bool UserPrev();
  void SeekUserFile(const std::string& key);
  bool UserIsPlace() const;

  void ChoosePlaceSource(const std::string& key);
  void FillPlaceRecord(TPlaceRecord& record);

  bool ZoneFromAtlas(std::string& text, std::string& zoneName, double& offset, double jd);
  bool ZoneFromUserFile(std::string& text, const TZoneQuery& query);

  TDataPathResolver m_paths;
  std::string m_backupDir;

  // atlas cursor
  TAtlasFile m_ort;
  const uint8_t* m_block = nullptr;
  int64_t m_blockNo = 0;
  int m_entry = -1;
  int64_t m_lastBlock = -1;
  bool m_atlasExists = false;
  bool m_atlasWithin = false;
  // The size codes beside the atlas, one per entry in file order, read with
  // the atlas; the index of each block's first entry.
  TAtlasFile m_sizes;
  bool m_sizesRead = false;
  bool m_sizesMatch = false;
  std::vector<int64_t> m_entryBase;
  // the key of each atlas entry, made when first compared
  std::vector<std::string> m_keys;
  std::string m_keyOfNoEntry;

  TAtlasFile m_zon;
  TAtlasFile m_ttx;
  TAtlasFile m_cnt;
  TAtlasFile m_tta;
  TAtlasFile m_zonSeconds;

  // user cursor and the record file slot
  TRecordFile m_rec{kPlaceRecordSize};
  bool m_recHeld = false;
  bool m_userExists = false;
  bool m_userWithin = false;
  TPlaceRecord m_user;
  int64_t m_userNo = 0;

  // city walk: a file of its own, never the record slot of the user places
  TRecordFile m_city{kPlaceRecordSize};
  int64_t m_cityNext = 0;
  int64_t m_citySteps = 0;
};
