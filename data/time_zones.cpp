/*
 * Finds the time zone in force at a place and moment, and works out which moments a clock time can
 * mean. COrtSet takes a zone reference from the atlas, follows it to a table of zone changes, and
 * descends through nested tables to the zone; without a reference it gives remarks from the user's
 * file. The reference is remembered in ZoneRef, so one set serves one place until ZoneRef is
 * reset. Offsets handed out are hours to add to local time to get UT, negative east of Greenwich,
 * while the zone file counts minutes east. ReadClockTime builds on this look-up by probing moments
 * around the clock time.
 */
#include "data/time_zones.h"

#include "calc/astro/real48.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/text_services.h"
#include "data/place_db.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Record sizes in bytes. This one starts with a country number in 2 bytes, then the first and last
// record number of its table of changes in 4 bytes each.
constexpr int kTtxSize = 15;
constexpr int kCountrySize = 113;
constexpr int kZoneSize = 49;
// One byte with the zone number, then a 4-byte moment; in a link record the same 4 bytes hold a
// record number.
constexpr int kChangeSize = 5;
constexpr int kUserZoneSize = 49;
constexpr int kZoneListSize = 51;
// An offset of a whole day or more is not a real one: it marks a variant, whose zone ZoneFromAtlas
// finds by a name put together from two levels.
constexpr int kVariantOffset = 1440;
constexpr int kLinkRecord = 255;
// Moments of the zone-change file count minutes of UT from this Julian day.
constexpr double kMomentEpoch = 1490996.0;
// Nested tables deeper than this can only come from a damaged file.
constexpr int kMaxNesting = 32;

constexpr int kZoneSecondsSize = 4;

struct ZoneRecord
{
  std::string name;
  int offset = 0;   // minutes east of Greenwich, as the zone file keeps it
  int seconds = 0;  // the same to the second
};

// A zone record with its offset to the second where the file of seconds
// beside the zone file gives it: the clocks of Amsterdam kept +0:19:32, not
// the +0:20 of the zone file. Seconds that do not round to the record's
// minutes belong to another zone file and are not taken.
ZoneRecord ReadZone(const TAtlasFile& zon, int n, const TAtlasFile& seconds)
{
  // The caller has to make sure that n is below the zone file's record count.
  const uint8_t* p = zon.At(static_cast<int64_t>(n) * kZoneSize, kZoneSize);
  ZoneRecord z;
  // The length byte is limited to 46, so that a wrong one cannot pull the offset at byte 47 into
  // the name.
  z.name = OemToAnsiStr(std::string_view(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], 46)));
  z.offset = GetInt16(p + 47);
  z.seconds = z.offset * 60;
  // The two files are matched by record number alone, so their counts must agree before a value is
  // used.
  if (seconds.Exists() && seconds.RecordCount(kZoneSecondsSize) == zon.RecordCount(kZoneSize))
  {
    const int exact = GetInt32(seconds.At(static_cast<int64_t>(n) * kZoneSecondsSize, kZoneSecondsSize));
    // For 0:19:32 the file holds 1172 seconds and the zone record 20 minutes, or 1200; they differ
    // by 28, so 1172 is taken.
    if (std::abs(exact - z.offset * 60) <= 30)
      z.seconds = exact;
  }
  return z;
}

std::string CutChars(const std::string& text, std::size_t n)
{
  // Counts characters and not bytes, so no UTF-8 character is cut in half.
  return Utf8Length(text) > n ? Utf8Left(text, n) : text;
}

}  // namespace

// The first record with the name decides, and a value that is not finite ends the search with
// false. hours changes just when true is returned. Stored names have at most 4 bytes, so a longer
// name finds nothing.
bool LookupZoneList(const std::string& path, const std::string& name, double& hours)
{
  TAtlasFile file;
  if (!file.Load(path))
    return false;
  const int64_t count = file.RecordCount(kZoneListSize);
  for (int64_t i = 0; i < count; ++i)
  {
    const uint8_t* p = file.At(i * kZoneListSize, kZoneListSize);
    const std::string recName =
        OemToAnsiStr(std::string_view(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], 4)));
    if (recName != name)
      continue;
    Real48 r;
    // The value is a 6-byte real right after the name field, in bytes 5 to 10 of the record.
    std::copy(p + 5, p + 11, r.begin());
    const double v = Real48ToDouble(r);
    if (!std::isfinite(v))
      return false;
    hours = v;
    return true;
  }
  return false;
}

std::optional<double> TZoneListLookup::FindUserZone(const std::string& name) const
{
  double hours = 0;
  try
  {
    if (LookupZoneList(DataFilePath(kFileZonen), name, hours))
      return hours;
  }
  catch (const std::exception&)
  {
    // an unreadable list counts as a name not found
  }
  return std::nullopt;
}

void COrtSet::FindAtlasZoneRef(const TZoneQuery& query)
{
  ZoneRef = 0;
  if (!query.placeKnown)
    return;
  const std::string key = MakePlaceKey(TrimBlanksRight(query.placeName), "");
  SeekAtlas(key);
  if (!m_atlasExists || !m_block)
    return;
  // Bounds the walk by the number of entries the atlas blocks can hold, 29 in each.
  const int64_t limit = (m_lastBlock + 1) * 29;
  for (int64_t i = 0; i <= limit; ++i)
  {
    const AtlasEntry e = CurrentEntry();
    const double dLon = query.longitude * 60 - e.lonMin;
    const double dLat = query.latitude * 60 - e.latMin;
    // Takes the first entry closer than 10 arc minutes, not the nearest: differences of 6 and 7
    // give 85 and match, 6 and 8 give exactly 100 and do not.
    if (dLon * dLon + dLat * dLat < 100)
    {
      ZoneRef = e.zoneRef;
      return;
    }
    if (!AtlasNext())
      return;
    // The walk ends once the first ten characters of the key change, since places of the same name
    // lie next to each other in the atlas.
    if (MakePlaceKey(CurrentEntry().name, "").substr(0, 10) != key.substr(0, 10))
      return;
  }
}

bool COrtSet::ZoneAtPlaceAndDate(std::string& text, std::string& zoneName, double& offset,
                                 const TZoneQuery& query)
{
  text.clear();
  zoneName.clear();
  offset = 0;
  // ZoneRef is 0 before a search, -1 after one that found nothing, and otherwise the reference.
  // Turning 0 into -1 spares later calls a repeated search of the atlas.
  if (ZoneRef == 0)
  {
    ZoneRef = -1;
    FindAtlasZoneRef(query);
    if (ZoneRef == 0)
      ZoneRef = -1;
  }
  // The user's file fills text alone; zoneName stays empty, which tells callers that no zone is
  // known.
  if (ZoneRef == -1)
    return ZoneFromUserFile(text, query);
  return ZoneFromAtlas(text, zoneName, offset, query.jdUT);
}

bool COrtSet::ZoneFromAtlas(std::string& text, std::string& zoneName, double& offset, double jd)
{
  // A moment computed from a clock time that lies exactly on a change must
  // not fall a rounding error short of it: the changes lie on whole minutes.
  const double t = std::round((jd - kMomentEpoch) * 1440.0 * 1000.0) / 1000.0;
  if (!std::isfinite(t))
    return false;
  // Each file is loaded on first use and then kept, which matters because ReadClockTime and
  // IsAtlasZoneOfPlace call this many times.
  if (!m_ttx.Exists())
    m_ttx.Load(PathOf(kFileZoneRefs));
  if (!m_cnt.Exists())
    m_cnt.Load(PathOf(kFileCountries));
  if (!m_zon.Exists())
    m_zon.Load(PathOf(kFileZones));
  if (!m_tta.Exists())
    m_tta.Load(PathOf(kFileZoneChanges));
  if (!m_zonSeconds.Exists())
    m_zonSeconds.Load(PathOf(kFileZoneSeconds));
  if (!m_ttx.Exists() || ZoneRef < 0 || ZoneRef >= m_ttx.RecordCount(kTtxSize))
    return false;
  const uint8_t* ref = m_ttx.At(static_cast<int64_t>(ZoneRef) * kTtxSize, kTtxSize);
  const int country = GetInt16(ref);
  const int64_t first = GetInt32(ref + 2);
  const int64_t last = GetInt32(ref + 6);
  if (country == -1 || !m_cnt.Exists() || country < 0 || country >= m_cnt.RecordCount(kCountrySize))
    return false;
  if (!m_zon.Exists() || !m_tta.Exists())
    return false;
  const int64_t changes = m_tta.RecordCount(kChangeSize);
  // Checks the whole range here, so that the record reads within first to last below need no check
  // of their own.
  if (first < 0 || last < first || last >= changes)
    return false;
  const uint8_t* cnt = m_cnt.At(static_cast<int64_t>(country) * kCountrySize, kCountrySize);
  const std::string code = OemToAnsiStr(std::string_view(reinterpret_cast<const char*>(cnt), 4));
  const std::string countryName =
      OemToAnsiStr(std::string_view(reinterpret_cast<const char*>(cnt + 5), std::min<int>(cnt[4], 108)));

  const int64_t zoneCount = m_zon.RecordCount(kZoneSize);
  auto zoneOf = [&](int64_t n) { return static_cast<int>(m_tta.At(n * kChangeSize, kChangeSize)[0]); };
  auto momentOf = [&](int64_t n) { return GetInt32(m_tta.At(n * kChangeSize, kChangeSize) + 1); };
  auto isLink = [&](int64_t n) { return zoneOf(n) == kLinkRecord; };

  // Julian days change at noon, so the half day is taken off and put back to reach the midnight
  // before the moment: 1490996.0 gives day 1490995.5 and 12 hours. The printed offset comes from
  // the minutes, the returned one from the seconds: 60 minutes east gives -1.
  auto produce = [&](const ZoneRecord& z, int64_t moment) {
    const double mjd = moment / 1440.0 + kMomentEpoch;
    const double day = std::trunc(mjd - 0.5) + 0.5;
    text = CutChars(code + " : " + countryName, 36) + "\r\nab " + FormatDateDMY(day) + "  " +
           FormatAngle(1, 0x0822, (mjd - day) * 24.0) + " Uhr " + z.name + " " +
           FormatAngle(1, 0x2446, -z.offset / 60.0);
    zoneName = CutChars(z.name, 20);
    offset = -z.seconds / 3600.0;
  };

  // Before the first change the result is false, yet zoneName is "LMT" and the text tells of the
  // first zone to come. The offset is that zone's, so a caller who wants local mean time must
  // supply its own, as ReadClockTime does.
  if (momentOf(first) > t)
  {
    const int zn = zoneOf(first);
    if (zn == kLinkRecord || zn >= zoneCount)
      return false;
    produce(ReadZone(m_zon, zn, m_zonSeconds), momentOf(first));
    zoneName = "LMT";
    return false;
  }

  int64_t lo = first;
  int64_t hi = last;
  std::vector<int> levels;
  int64_t inForce = first;
  // Each round finds the record in force in one table and goes down if a nested table hangs on it.
  // levels keeps the zone number of every depth, because a variant needs the zones above it.
  for (int depth = 0; depth < kMaxNesting; ++depth)
  {
    // the table's last zone record (link records carry record numbers, not moments)
    int64_t lastZone = hi;
    while (lastZone > lo && isLink(lastZone))
      --lastZone;
    // With the last zone already begun there is nothing to search for.
    if (!isLink(lastZone) && momentOf(lastZone) <= t)
      lo = lastZone;
    else
    {
      int adj = 0;
      // Halves the range while the records stay ordered by moment. A middle that hits a link steps
      // back up to two records to the zone that owns the pair, since a link has no moment; adj
      // then makes the loop stop earlier, and guard ends a search that no longer moves.
      for (int guard = 0; guard < 64 && lo + 2 + adj < hi; ++guard)
      {
        int64_t mid = lo + (hi - lo) / 2;
        adj = 0;
        for (int k = 0; k < 2; ++k)
          if (isLink(mid) && mid > lo)
          {
            adj = 3;
            --mid;
          }
        if (momentOf(mid) > t)
          hi = mid;
        else
          lo = mid;
      }
      // a zone is in force from its own moment on
      for (int64_t s = lo; s <= hi; ++s)
      {
        if (isLink(s))
          continue;
        if (momentOf(s) > t)
          break;
        lo = s;
      }
    }
    if (isLink(lo))
      return false;
    inForce = lo;
    levels.push_back(zoneOf(lo));
    // Two links right after a zone record hold the first and last record number of its nested
    // table.
    if (lo + 2 <= changes - 1 && lo + 2 <= std::max(hi, last) && isLink(lo + 1) && isLink(lo + 2))
    {
      const int64_t nlo = momentOf(lo + 1);
      const int64_t nhi = momentOf(lo + 2);
      // A range that is empty, reversed or outside the file is not entered; the zone found so far
      // stays in force.
      if (nlo == nhi || nlo < 0 || nhi < nlo || nhi >= changes)
        break;
      lo = nlo;
      hi = nhi;
      // The nested table has not begun at t, so the zone above it still applies. inForce and
      // levels are left as they were for that reason.
      if (momentOf(lo) > t || isLink(lo))
        break;
      continue;
    }
    break;
  }

  // Zone numbers come straight from the change file and have to be checked before ReadZone uses
  // them.
  for (int zn : levels)
    if (zn >= zoneCount)
      return false;
  const ZoneRecord deepest = ReadZone(m_zon, levels.back(), m_zonSeconds);
  ZoneRecord zone = deepest;
  if (deepest.offset >= kVariantOffset && levels.size() > 1)
  {
    ZoneRecord upper = deepest;
    // Climbs to the nearest level with a real offset; variants can be nested in variants.
    for (int i = static_cast<int>(levels.size()) - 2; i >= 0; --i)
    {
      upper = ReadZone(m_zon, levels[i], m_zonSeconds);
      if (upper.offset < kVariantOffset)
        break;
    }
    if (upper.offset >= kVariantOffset)
      return false;
    // The first letter of the upper zone goes before the variant's name: an upper zone "MEZ" and a
    // variant "ESZ" would look for "MESZ". Names are compared in their first six characters.
    const std::string key = CutChars(Utf8Left(upper.name, 1) + deepest.name, 6);
    bool matched = false;
    for (int64_t n = 0; n < zoneCount; ++n)
    {
      const ZoneRecord z = ReadZone(m_zon, static_cast<int>(n), m_zonSeconds);
      if (CutChars(z.name, 6) == key)
      {
        zone = z;
        matched = true;
        break;
      }
    }
    // a variant that names no zone is no zone: the last record of the file
    // would give an arbitrary offset
    if (!matched)
      return false;
  }
  else if (deepest.offset >= kVariantOffset)
    return false;
  produce(zone, momentOf(inForce));
  return true;
}

// Collects up to five remark lines for the country and returns false in every case, because these
// remarks are text and carry no offset that could be used.
bool COrtSet::ZoneFromUserFile(std::string& text, const TZoneQuery& query)
{
  auto norm = [](const std::string& c) { return NormalizeText(Utf8Left(c, 4), kNormUpper | kNormTrimRight); };
  // The place's country goes first; the country of the clock stands in when it is empty.
  std::string wanted = norm(query.country);
  if (wanted.empty())
    wanted = norm(query.clockCountry);
  TAtlasFile file;
  if (!file.Load(PathOf(kFileUserZones)))
    return false;
  const int64_t count = file.RecordCount(kUserZoneSize);
  int lines = 0;
  int64_t n = 0;
  // every step moves forward: a skip record that points back (or at itself)
  // continues with the next record instead of reading the file again
  while (n >= 0 && n < count && lines < 5)
  {
    const uint8_t* p = file.At(n * kUserZoneSize, kUserZoneSize);
    const int year = GetInt16(p);
    const std::string recText =
        OemToAnsiStr(std::string_view(reinterpret_cast<const char*>(p + 3), std::min<int>(p[2], 39)));
    const std::string recCountry =
        OemToAnsiStr(std::string_view(reinterpret_cast<const char*>(p + 43), std::min<int>(p[42], 4)));
    const int skip = GetInt16(p + 47);
    if (recCountry != wanted || query.civilYear < year)
    {
      // At record 10 a skip to 40 continues at 40, while a skip to 3 continues at 11.
      n = skip > n ? skip : n + 1;
      continue;
    }
    // Year 0 marks a remark for the country in general. Records from earlier years are passed over
    // one by one, without using their skip.
    if (year == 0 || year == query.civilYear)
    {
      std::string prefix;
      if (year == 0)
        prefix = recCountry + " :";
      else
      {
        prefix = std::to_string(year);
        if (prefix.size() < 4)
          prefix.insert(0, 4 - prefix.size(), ' ');
        prefix += ":";
      }
      text += CutChars(prefix, 20) + recText + "\r\n";
      ++lines;
    }
    ++n;
  }
  return false;
}

// Tells whether a zone name and offset occur anywhere in the place's history, whatever the date.
// It visits each change in the place's table and the tables nested in it and asks ZoneFromAtlas
// for the result, so that variants are compared under their resolved names.
bool COrtSet::IsAtlasZoneOfPlace(const TZoneQuery& query, const std::string& zoneName, double offset)
{
  // The look-up finds the place's zone reference and opens the zone files.
  std::string text, name;
  double found = 0;
  ZoneAtPlaceAndDate(text, name, found, query);
  if (ZoneRef <= 0 || !m_ttx.Exists() || !m_tta.Exists() || ZoneRef >= m_ttx.RecordCount(kTtxSize))
    return false;
  const uint8_t* ref = m_ttx.At(static_cast<int64_t>(ZoneRef) * kTtxSize, kTtxSize);
  const int64_t changes = m_tta.RecordCount(kChangeSize);
  const int64_t first = GetInt32(ref + 2);
  const int64_t last = GetInt32(ref + 6);
  if (GetInt16(ref) == -1 || first < 0 || last < first || last >= changes)
    return false;
  // Before its first change every place kept its local mean time.
  if (IsLocalTimeZoneName(zoneName))
    return true;
  // The zone in force just after each change of the place's table and of the
  // tables nested in it.
  std::vector<std::pair<int64_t, int64_t>> tables{{first, last}};
  // The list grows while it is walked, and the limit of 2048 tables ends the walk even if tables
  // refer to each other in a circle.
  for (std::size_t i = 0; i < tables.size() && i < kMaxNesting * 64; ++i)
  {
    // A copy, not a reference: emplace_back below can move the vector's contents.
    const auto [lo, hi] = tables[i];
    for (int64_t n = lo; n <= hi; ++n)
    {
      const uint8_t* record = m_tta.At(n * kChangeSize, kChangeSize);
      if (record[0] == kLinkRecord)
      {
        const int64_t nestedLo = GetInt32(record + 1);
        if (n + 1 <= hi && m_tta.At((n + 1) * kChangeSize, kChangeSize)[0] == kLinkRecord)
        {
          const int64_t nestedHi = GetInt32(m_tta.At((n + 1) * kChangeSize, kChangeSize) + 1);
          if (nestedLo >= 0 && nestedLo < nestedHi && nestedHi < changes)
            tables.emplace_back(nestedLo, nestedHi);
          // Steps over the second link of the pair, which would otherwise be read as the start of
          // another one.
          ++n;
        }
        continue;
      }
      // Half a minute past the change lies inside the new zone, clear of rounding at the change
      // itself.
      const double moment = GetInt32(record + 1) + 0.5;
      if (ZoneFromAtlas(text, name, found, moment / 1440.0 + kMomentEpoch) && name == zoneName &&
          std::abs(found - offset) < 1e-6)
        return true;
    }
  }
  return false;
}

int32_t COrtSet::NearestAtlasZoneRef(double longitude, double latitude, double radiusMinutes,
                                     const std::string& country)
{
  constexpr int kBlock = 512;
  constexpr int kEntry = 7;
  constexpr int kEntries = 29;
  // 0 stands for no zone reference, here and when no entry qualifies.
  if (!LoadAtlas() || !std::isfinite(longitude) || !std::isfinite(latitude))
    return 0;
  const double lon = longitude * 60.0;
  const double lat = latitude * 60.0;
  // An arc minute of longitude is shorter away from the equator.
  const double scale = std::cos(latitude * M_PI / 180.0);
  // Starting from the radius squared lets one comparison check both the radius and the best entry
  // so far; an entry exactly on the radius is left out.
  double best = radiusMinutes * radiusMinutes;
  int32_t found = 0;
  std::vector<int8_t> inCountry;  // per zone reference: -1 not yet known
  for (int64_t b = 0; b <= m_lastBlock; ++b)
  {
    const uint8_t* block = m_ort.At(b * kBlock, kBlock);
    // The last byte of a block holds the index of its last entry, limited here to the 29 entries
    // that fit.
    const int last = std::min<int>(block[kBlock - 1], kEntries - 1);
    for (int i = 0; i <= last; ++i)
    {
      const uint8_t* p = block + i * kEntry;
      // remainder takes the short way round the globe: 179.9 and -179.9 degrees differ by 21588
      // minutes, which becomes -12.
      const double dLon = std::remainder(lon - GetInt16(p), 360.0 * 60.0) * scale;
      const double dLat = lat - GetInt16(p + 2);
      const double d = dLon * dLon + dLat * dLat;
      if (d >= best)
        continue;
      // The reference sits in the low 12 bits, so the upper four are masked off. The unsigned cast
      // keeps the sign out of it.
      const int ref = static_cast<uint16_t>(GetInt16(p + 4)) & 0x0FFF;
      // Asked after the distance, so that the country is looked up just for entries that would
      // win, and once per reference: the list holds -1 for not yet asked, 0 for another country
      // and 1 for a match.
      if (!country.empty())
      {
        if (inCountry.size() <= static_cast<size_t>(ref))
          inCountry.resize(static_cast<size_t>(ref) + 1, -1);
        if (inCountry[static_cast<size_t>(ref)] < 0)
          inCountry[static_cast<size_t>(ref)] = TrimBlanksRight(AtlasEntryCountry(ref)) == country ? 1 : 0;
        if (inCountry[static_cast<size_t>(ref)] == 0)
          continue;
      }
      best = d;
      found = ref;
    }
  }
  return found;
}

// True just for a named zone from the atlas; local mean time and places with nothing but user
// remarks give false. The COrtSet is its own, so no reference remembered for another place gets
// in.
bool ZoneInForceAt(const COrt& place, double jdUT, std::string& zoneName, double& offset)
{
  TZoneQuery query;
  query.placeName = place.GetName();
  query.country = place.CountryCode;
  query.longitude = place.GetLongitude();
  query.latitude = place.GetLatitude();
  query.placeKnown = true;
  query.jdUT = jdUT;
  int day = 0, month = 0;
  JDToDateAuto(jdUT, day, month, query.civilYear);
  query.clockCountry = place.CountryCode;
  COrtSet places;
  std::string text;
  const bool found = places.ZoneAtPlaceAndDate(text, zoneName, offset, query);
  return found && !zoneName.empty() && !IsLocalTimeZoneName(zoneName);
}

namespace {

struct TZoneAt
{
  std::string name;
  double offset = 0;
  bool known = false;
  // Offsets are compared with a tolerance because they come out of divisions. Two unknown zones
  // with equal fields count as equal.
  bool operator==(const TZoneAt& o) const
  {
    return known == o.known && name == o.name && std::abs(offset - o.offset) < 1e-9;
  }
};

}  // namespace

// Gives the moments a clock time can stand for. A zone fits if the clock time read in it lands at
// a moment when that same zone is in force: one fit is the normal case, two mean the clock was set
// back and the time came twice, none means it was skipped. The query is taken by value because
// every probe writes its own moment into it.
TClockReadings ReadClockTime(COrtSet& places, TZoneQuery query, double localJd, double lmtOffset)
{
  TClockReadings result;
  auto zoneAt = [&](double jdUT) {
    TZoneAt z;
    std::string text;
    query.jdUT = jdUT;
    places.ZoneAtPlaceAndDate(text, z.name, z.offset, query);
    // Goes by the name and not by the returned flag, since local mean time comes with a name but
    // returns false.
    z.known = !z.name.empty();
    if (IsLocalTimeZoneName(z.name))
      z.offset = lmtOffset;
    return z;
  };
  // With an offset of -1, 12:00 on the clock is 11:00 UT.
  auto momentOf = [&](const TZoneAt& z) { return localJd + z.offset / 24.0; };

  // The zones that can give a reading: those in force within the widest
  // offsets either side, and those that the readings of these land in.
  std::vector<TZoneAt> candidates;
  auto add = [&](const TZoneAt& z) {
    if (z.known && std::find(candidates.begin(), candidates.end(), z) == candidates.end())
      candidates.push_back(z);
  };
  add(zoneAt(localJd - 15.0 / 24.0));
  add(zoneAt(localJd + 15.0 / 24.0));
  // Goes by index because add extends the list during the loop. New zones are followed in turn
  // until none appears or eight are known.
  for (std::size_t i = 0; i < candidates.size() && candidates.size() < 8; ++i)
    add(zoneAt(momentOf(candidates[i])));
  if (candidates.empty())
    return result;

  auto reading = [&](const TZoneAt& z, double inForce) {
    return TZoneReading{z.name, z.offset, momentOf(z), inForce};
  };
  std::vector<TZoneReading> consistent;
  // Say the clock goes back from offset -2 to -1 at 1:00 UT. 2:30 read with -2 is 0:30 UT, before
  // the change, and with -1 it is 1:30 UT, after it; both fit.
  for (const TZoneAt& z : candidates)
    if (zoneAt(momentOf(z)) == z)
      consistent.push_back(reading(z, momentOf(z)));
  std::sort(consistent.begin(), consistent.end(),
            [](const TZoneReading& a, const TZoneReading& b) { return a.jdUT < b.jdUT; });

  // The change lies between a moment with the zone before it and one with
  // the zone after it; changes fall on whole minutes.
  auto changeBetween = [&](double before, double after) {
    // Halves down to the first whole minute with the later zone. This relies on that zone being in
    // force from the change right up to the later moment.
    const TZoneAt last = zoneAt(after);
    int64_t lo = static_cast<int64_t>(std::floor((before - kMomentEpoch) * 1440.0));
    int64_t hi = static_cast<int64_t>(std::ceil((after - kMomentEpoch) * 1440.0));
    while (hi - lo > 1)
    {
      const int64_t mid = lo + (hi - lo) / 2;
      if (zoneAt(kMomentEpoch + mid / 1440.0) == last)
        hi = mid;
      else
        lo = mid;
    }
    return kMomentEpoch + hi / 1440.0;
  };

  if (consistent.size() == 1)
  {
    result.kind = TClockTimeKind::Single;
    result.readings = consistent;
    return result;
  }
  if (consistent.size() >= 2)
  {
    result.kind = TClockTimeKind::Twice;
    // Sorted by UT, so the earlier reading comes first; any between the two are left out.
    result.readings = {consistent.front(), consistent.back()};
    result.changeJd = changeBetween(consistent.front().jdUT, consistent.back().jdUT);
    return result;
  }
  // Skipped: read in the zone before the change the clock time lands after
  // it, and read in the zone after the change it lands before it.
  for (const TZoneAt& before : candidates)
    for (const TZoneAt& after : candidates)
    {
      // Clocks go forward when the offset falls, as from -1 to -2. If that happens at 1:00 UT,
      // 2:30 read with -1 is 1:30 UT, already in the new zone, and with -2 it is 0:30 UT, still in
      // the old one.
      if (before.offset <= after.offset || !(zoneAt(momentOf(before)) == after) ||
          !(zoneAt(momentOf(after)) == before))
        continue;
      result.kind = TClockTimeKind::Skipped;
      // The order is turned round on purpose: read in the later zone, the clock time gives the
      // earlier moment.
      result.changeJd = changeBetween(momentOf(after), momentOf(before));
      // Neither reading lies in its own zone, so the last value names a moment that does: the
      // minute before the change for the old zone, the change itself for the new one.
      result.readings = {reading(before, result.changeJd - 1.0 / 1440.0), reading(after, result.changeJd)};
      return result;
    }
  return result;
}
