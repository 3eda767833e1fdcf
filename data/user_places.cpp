// Upkeep of the user place file and the queries on the city file.

#include "core/codepage.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text_services.h"
#include "data/place_db.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
// The astro-cartography counts 40000 km to the full circle.
constexpr double kKmPerCircle = 40000.0;

std::string CutChars(const std::string& text, std::size_t n)
{
  return Utf8Length(text) > n ? Utf8Left(text, n) : text;
}

std::string PadChars(const std::string& text, std::size_t n)
{
  std::string s = CutChars(text, n);
  const std::size_t len = Utf8Length(s);
  if (len < n)
    s.append(n - len, ' ');
  return s;
}

// Coordinates, size, country and name as the file holds them: two records
// with the same text are the same place.
std::string RecordText(const TPlaceRecord& r)
{
  std::string t;
  t += static_cast<char>(r.lon[2]);
  t += static_cast<char>(r.lon[1]);
  t += static_cast<char>(r.lon[0]);
  t += static_cast<char>(r.lat[2]);
  t += static_cast<char>(r.lat[1]);
  t += static_cast<char>(r.lat[0]);
  t += static_cast<char>(r.size);
  t += r.country;
  t += '\x01';
  t += r.name;
  return t;
}

double CosDistance(double lat1, double lon1, double lat2, double lon2)
{
  return std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::cos((lon2 - lon1) * kRad) +
         std::sin(lat1 * kRad) * std::sin(lat2 * kRad);
}

}  // namespace

void COrtSet::InsertUserPlace(const COrt& place)
{
  const std::string name = CutChars(TrimBlanksRight(place.GetName()), 24);
  const std::string country =
      NormalizeText(CutChars(place.CountryCode, 24), kNormUpper | kNormTrimLeft);
  const std::string key = MakePlaceKey(name, country);
  SeekUserFile(key);
  if (!m_userExists)
    return;
  if (!m_recHeld || !m_rec.IsOpen())
  {
    if (!m_rec.Open(PathOf(kFileUserPlaces), true))
      return;
  }
  m_recHeld = true;
  const int64_t count = m_rec.RecordCount();
  // links are 16-bit record numbers: a full file takes no more places
  if (count > INT16_MAX)
  {
    m_rec.Close();
    m_recHeld = false;
    throw EInOutError("Ortsdatei ist voll: " + PathOf(kFileUserPlaces));
  }
  bool atStart = false;
  for (int64_t steps = 0; steps <= count; ++steps)
  {
    if (MakePlaceKey(m_user.name, m_user.country) < key)
      break;
    if (!UserPrev())
    {
      atStart = true;
      break;
    }
  }
  int64_t predNo = m_userNo;
  TPlaceRecord pred = m_user;
  if (atStart)
  {
    predNo = 0;
    pred = ReadUser(0);
  }
  // the look-up stops at the nearest name, not at the place of insertion:
  // go on to the last record whose key is still less than the new one
  for (int64_t steps = 0; steps <= count && pred.next != UserEndMark && pred.next > 0 &&
                          pred.next < count; ++steps)
  {
    const TPlaceRecord following = ReadUser(pred.next);
    if (!(MakePlaceKey(following.name, following.country) < key))
      break;
    predNo = pred.next;
    pred = following;
  }
  const int64_t succNo = pred.next;
  TPlaceRecord succ = ReadUser(succNo);

  TPlaceRecord rec;
  rec.name = PadChars(name, 20);
  rec.country = CutChars(country, 4);
  rec.SetCoordinates(place.GetLongitude(), place.GetLatitude());
  rec.size = place.SizeCode;
  rec.prev = succ.prev;
  rec.next = pred.next;
  const auto newNo = static_cast<int16_t>(count);
  succ.prev = newNo;
  pred.next = newNo;
  // The record goes onto the disk whole before any link names it: when the
  // disk is full, the chain stays as it was.
  try
  {
    WriteUser(count, rec);
    WriteUser(predNo, pred);
    WriteUser(succNo, succ);
  }
  catch (...)
  {
    m_rec.Close();
    m_recHeld = false;
    throw;
  }
  m_rec.Close();
  m_recHeld = false;
}

void COrtSet::UnlinkUserPlace()
{
  if (PlaceSource != TPlaceSource::User)
    return;
  bool opened = false;
  if (!m_recHeld || !m_rec.IsOpen())
  {
    if (!FileExists(PathOf(kFileUserPlaces)) || !m_rec.Open(PathOf(kFileUserPlaces), true))
      return;
    opened = true;
  }
  const int64_t count = m_rec.RecordCount();
  const int64_t p = PlaceRecord.prev;
  const int64_t n = PlaceRecord.next;
  if (p >= 0 && p < count && n > 0 && n < count && p != n)
  {
    TPlaceRecord before = ReadUser(p);
    before.next = PlaceRecord.next;
    WriteUser(p, before);
    TPlaceRecord after = ReadUser(n);
    after.prev = PlaceRecord.prev;
    WriteUser(n, after);
    PlaceRecord = after;
    m_user = after;
    m_userNo = n;
  }
  if (opened)
    m_rec.Close();
}

void COrtSet::ReorganizeUserFile()
{
  const std::string path = PathOf(kFileUserPlaces);
  TRecordFile old(kPlaceRecordSize);
  if (!FileExists(path) || !old.Open(path, true))
    return;
  const int64_t count = old.RecordCount();
  if (count < 1)
    return;
  uint8_t buf[kPlaceRecordSize];
  old.Read(0, buf);
  TPlaceRecord head = TPlaceRecord::FromBytes(buf);
  if (head.next < 1)
  {
    head.next = 1;
    head.ToBytes(buf);
    old.Write(0, buf);
    return;
  }
  if (count < static_cast<int64_t>(head.prev) + 10)
    return;

  const std::string rebuildPath = PathOf(kFileUserRebuild);
  // The backup goes into the backup folder when it lies on the file system
  // of the place file (the rename needs that), else beside the file; never
  // into whatever folder the program was started in.
  const std::string backup = BackupName(m_backupDir, path);
  std::error_code ec;
  if (!backup.empty())
    std::filesystem::remove(backup, ec);
  TRecordFile fresh(kPlaceRecordSize);
  if (!fresh.Create(rebuildPath))
    throw EInOutError("Datei kann nicht angelegt werden: " + rebuildPath);

  TPlaceRecord first = head;
  first.name = "AAAAAAAAAAAA";
  first.next = 1;
  first.ToBytes(buf);
  fresh.Write(0, buf);
  std::string lastText = RecordText(head);
  int64_t pos = 1;
  int64_t cur = head.next;
  bool tailWritten = false;
  // Every record is visited once at most: a record that links to itself, or
  // a circle of records that the rebuild merges as equal, ends the walk
  // instead of holding it on one place for ever.
  std::vector<char> visited(static_cast<std::size_t>(count), 0);
  visited[0] = 1;
  while (!tailWritten && cur > 0 && cur < count && pos <= count && !visited[static_cast<std::size_t>(cur)])
  {
    visited[static_cast<std::size_t>(cur)] = 1;
    old.Read(cur, buf);
    TPlaceRecord r = TPlaceRecord::FromBytes(buf);
    const std::string text = RecordText(r);
    const int64_t nextNo = r.next;
    const bool isTail = r.next == 0;
    if (text != lastText || isTail)
    {
      lastText = text;
      r.name = isTail ? std::string("ZZZZZZZZZZZZ") : PadChars(r.name, 20);
      r.prev = static_cast<int16_t>(pos - 1);
      r.next = isTail ? 0 : static_cast<int16_t>(pos + 1);
      r.ToBytes(buf);
      fresh.Write(pos, buf);
      ++pos;
      tailWritten = isTail;
    }
    cur = nextNo;
  }
  if (!tailWritten)
  {
    // A broken list: the walk is cut there and the old file stays as it is
    // rather than giving way to one without its tail; every walk of the
    // look-up is bounded, so it stays readable.
    LogMsg(0, "Die Verkettung von " + path + " ist bei Satz " + std::to_string(cur) +
                  " unterbrochen; die Datei wird nicht neu geordnet.");
    fresh.Close();
    old.Close();
    std::filesystem::remove(rebuildPath, ec);
    return;
  }
  first.prev = static_cast<int16_t>(pos - 1);
  first.ToBytes(buf);
  fresh.Write(0, buf);
  fresh.Close();
  old.Close();
  if (!backup.empty())
    std::filesystem::rename(path, backup, ec);
  if (ec)
    throw EInOutError("Datei kann nicht umbenannt werden: " + path);
  std::filesystem::rename(rebuildPath, path, ec);
  if (ec)
    throw EInOutError("Datei kann nicht umbenannt werden: " + rebuildPath);
}

void COrtSet::NearestPlaces(std::vector<TPlaceRecord>& list, int count, double longitude,
                            double latitude)
{
  TRecordFile city(kPlaceRecordSize);
  if (count <= 0 || !city.Open(PathOf(kFileCities), false))
    return;
  const int64_t records = city.RecordCount();
  if (records < 1)
    return;
  uint8_t buf[kPlaceRecordSize];
  city.Read(0, buf);
  TPlaceRecord rec = TPlaceRecord::FromBytes(buf);
  std::vector<TPlaceRecord> found;
  std::vector<double> cosines;
  double threshold = -1;
  for (int64_t steps = 0; steps < records; ++steps)
  {
    // the tail (next link 0) marks the end of the list and is no city
    if (rec.next <= 0 || rec.next >= records)
      break;
    city.Read(rec.next, buf);
    rec = TPlaceRecord::FromBytes(buf);
    if (rec.next == 0)
      break;
    double c = CosDistance(latitude, longitude, rec.Latitude(), rec.Longitude());
    c = std::clamp(c, -1.0, 1.0);
    if (c > threshold || static_cast<int>(found.size()) < count)
    {
      std::size_t at = 0;
      while (at < cosines.size() && cosines[at] >= c)
        ++at;
      found.insert(found.begin() + static_cast<std::ptrdiff_t>(at), rec);
      cosines.insert(cosines.begin() + static_cast<std::ptrdiff_t>(at), c);
      if (static_cast<int>(found.size()) > count)
      {
        found.pop_back();
        cosines.pop_back();
      }
      threshold = cosines.back();
    }
  }
  for (std::size_t i = 0; i < found.size(); ++i)
  {
    found[i].prev = static_cast<int16_t>(std::trunc(std::acos(cosines[i]) / kRad / 360.0 * kKmPerCircle));
    found[i].next = 0;
    list.push_back(found[i]);
  }
}

bool COrtSet::NextMapCity(double centreLon, double centreLat, double poleLat, double poleLon,
                          const TMapCityFilter& filter)
{
  if (!m_city.IsOpen())
  {
    if (!m_city.Open(PathOf(kFileCities), false))
      return false;
    uint8_t head[kPlaceRecordSize];
    if (m_city.RecordCount() < 1)
    {
      m_city.Close();
      return false;
    }
    m_city.Read(0, head);
    m_cityNext = TPlaceRecord::FromBytes(head).next;
    m_citySteps = 0;
  }
  const int64_t records = m_city.RecordCount();
  const double radius = filter.radiusKm / kKmPerCircle * 360.0;
  const double distance = filter.distanceKm / kKmPerCircle * 360.0;
  uint8_t buf[kPlaceRecordSize];
  while (m_cityNext > 0 && m_cityNext < records && m_citySteps++ < records)
  {
    m_city.Read(m_cityNext, buf);
    const TPlaceRecord r = TPlaceRecord::FromBytes(buf);
    if (r.next == 0)
      break;  // the tail marks the end and is no city
    m_cityNext = r.next;
    const double lat = r.Latitude();
    const double lon = r.Longitude();
    if ((filter.flags & 1) && LogCodeToValue(r.size) < filter.minSize)
      continue;
    // Near the position: the cosine itself, whose size alone would let the
    // places around the far side of the globe pass too. Near a line both
    // sides of its great circle count, so there the size is what matters.
    if ((filter.flags & 2) && !(CosDistance(centreLat, centreLon, lat, lon) > std::cos(radius * kRad)))
      continue;
    if ((filter.flags & 4) &&
        !(std::fabs(CosDistance(poleLat, poleLon, lat, lon)) < std::cos((90.0 - distance) * kRad)))
      continue;
    FoundPlace.SetName(TrimBlanksRight(r.name));
    FoundPlace.SetLatitude(lat);
    FoundPlace.SetLongitude(lon);
    return true;
  }
  m_city.Close();
  return false;
}
