#include "data/place_db.h"

#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/parameter.h"
#include "core/text_services.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr int kBlockSize = 512;
constexpr int kEntrySize = 7;
constexpr int kMaxEntries = 29;
constexpr int kTextStart = 203;
constexpr int kTtxSize = 15;

std::string OemField(const uint8_t* p, int maxLen)
{
  const int len = std::min<int>(p[0], maxLen);
  return OemToAnsiStr(std::string_view(reinterpret_cast<const char*>(p + 1), len));
}

void PutOemField(uint8_t* p, const std::string& text, int maxLen)
{
  std::string oem = AnsiToOemStr(text);
  if (static_cast<int>(oem.size()) > maxLen)
    oem.resize(maxLen);
  std::memset(p, ' ', maxLen + 1);
  p[0] = static_cast<uint8_t>(oem.size());
  std::memcpy(p + 1, oem.data(), oem.size());
}

std::string CutChars(const std::string& text, std::size_t n)
{
  return Utf8Length(text) > n ? Utf8Left(text, n) : text;
}

}  // namespace

// ---------------------------------------------------------------- records

TPlaceRecord TPlaceRecord::FromBytes(const uint8_t* b)
{
  TPlaceRecord r;
  r.name = OemField(b, 20);
  std::memcpy(r.lon, b + 21, 3);
  std::memcpy(r.lat, b + 24, 3);
  r.country = OemField(b + 27, 4);
  r.size = b[32];
  r.prev = GetInt16(b + 33);
  r.next = GetInt16(b + 35);
  return r;
}

void TPlaceRecord::ToBytes(uint8_t* b) const
{
  PutOemField(b, name, 20);
  std::memcpy(b + 21, lon, 3);
  std::memcpy(b + 24, lat, 3);
  PutOemField(b + 27, country, 4);
  b[32] = size;
  PutInt16(b + 33, prev);
  PutInt16(b + 35, next);
}

double TPlaceRecord::Longitude() const { return UnpackAngle24Signed(lon); }
double TPlaceRecord::Latitude() const { return UnpackAngle24Signed(lat); }

void TPlaceRecord::SetCoordinates(double longitude, double latitude)
{
  PackAngle24(lon, longitude);
  PackAngle24(lat, latitude);
}


// ---------------------------------------------------------------- keys

namespace {

// The letters an atlas name can hold besides ASCII: those of the OEM code
// page from 128 to 165, and the sharp s.
constexpr std::u32string_view kAtlasLetters = U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑß";

bool IsAtlasLetter(char32_t c)
{
  return (c >= 0x20 && c < 0x7F) || (c >= 0x80 && kAtlasLetters.find(c) != std::u32string_view::npos);
}

// Letters that lose no accent but are spelt with others.
const char* AtlasSpelling(char32_t c)
{
  switch (c)
  {
    case U'ł': case U'ŀ': return "l";
    case U'Ł': return "L";
    case U'đ': case U'ð': return "d";
    // The capital eth stands in some sources for the D with stroke ("Ðà
    // Lat"); the city file sorts it as D.
    case U'Đ': case U'Ð': return "D";
    case U'ı': return "i";
    case U'œ': return "oe";
    case U'Œ': return "Oe";
    case U'ħ': return "h";
    case U'Ħ': return "H";
    case U'þ': return "th";
    case U'Þ': return "Th";
    case U'ʻ': case U'ʼ': case U'’': case U'‘': case U'´': return "'";
    case U'–': case U'—': return "-";
    case U'ŧ': return "t";
    case U'ĸ': return "k";
    case U'ŋ': return "ng";
    case U'ə': return "a";
    case U'Ə': return "A";
    case U'ǝ': return "e";
    case U'ơ': return "o";
    case U'ư': return "u";
    // The capital sharp s, which no atlas name has, is typed for the small one.
    case U'ẞ': return "ß";
    default: return nullptr;
  }
}

// A name in the letters the atlas stores its names in, as its names were
// written into it: a letter it lacks is spelt with others (ł as l, œ as
// oe) or loses its accents (Ş as S, İ as I); what is left that it cannot
// store is dropped; runs of blanks become one. A name pasted from elsewhere
// ("Łódź", "Žilina") so finds the atlas's place.
std::string FoldToAtlasLetters(std::string_view name)
{
  std::string out;
  out.reserve(name.size());
  bool blank = false;
  const auto put = [&](char32_t c) {
    if (c == ' ')
    {
      blank = !out.empty();
      return;
    }
    if (blank)
      out += ' ';
    blank = false;
    Utf8Append(out, c);
  };
  for (std::size_t pos = 0; pos < name.size();)
  {
    const char32_t c = Utf8Decode(name, pos);
    if (IsAtlasLetter(c))
    {
      put(c);
      continue;
    }
    if (const char* spelt = AtlasSpelling(c))
    {
      const std::string_view text(spelt);
      for (std::size_t i = 0; i < text.size();)
        put(Utf8Decode(text, i));
      continue;
    }
    const QList<uint> parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4();
    std::u32string base;
    for (const uint part : parts)
      if (QChar::combiningClass(part) == 0)
        base += static_cast<char32_t>(part);
    if (!base.empty() && std::all_of(base.begin(), base.end(), IsAtlasLetter))
      for (const char32_t b : base)
        put(b);
  }
  return out;
}

}  // namespace

std::string MakePlaceKey(const std::string& name, const std::string& country)
{
  // A name in the atlas's letters alone, as every atlas name is, needs no
  // folding; most are ASCII.
  bool stored = true;
  for (std::size_t pos = 0; pos < name.size() && stored;)
  {
    const auto byte = static_cast<unsigned char>(name[pos]);
    if (byte < 0x80)
    {
      stored = byte >= 0x20 && byte < 0x7F && !(byte == ' ' && pos + 1 < name.size() && name[pos + 1] == ' ');
      ++pos;
    }
    else
      stored = IsAtlasLetter(Utf8Decode(name, pos));
  }
  const std::string folded = stored ? name : FoldToAtlasLetters(name);
  const std::string win = Utf8ToWin1252(FoldAccentsToAscii(CutChars(folded, 32)));
  // The sharp s is spelt "SS" in a key, so that "Gießen" and "Giessen" are
  // one place.
  std::string n;
  n.reserve(win.size() + 2);
  for (const char c : win)
  {
    if (c == '\xDF')
      n += "SS";
    else
      n += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  std::size_t i = 0;
  while (i < n.size() && !(n[i] >= 'A' && n[i] <= 'Z'))
    ++i;
  n = n.substr(i);
  if (n.size() < 20)
    n.append(20 - n.size(), ' ');
  std::string cc = Utf8ToWin1252(CutChars(country, 10));
  std::string ccKey;
  for (char c : cc)
  {
    if (c == ' ')
      continue;
    ccKey += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  std::string key = n.substr(0, 20) + ccKey;
  if (key.size() > 24)
    key.resize(24);
  return key;
}

int KeyCommonPrefix(const std::string& a, const std::string& b)
{
  for (int i = 0; i < 20; ++i)
  {
    const int ca = i < static_cast<int>(a.size()) ? static_cast<unsigned char>(a[i]) : -1;
    const int cb = i < static_cast<int>(b.size()) ? static_cast<unsigned char>(b[i]) : -1;
    if (ca != cb)
      return i + 1;
  }
  return 20;
}

TNameRest RestOfPlaceName(std::string rest)
{
  rest = KeyWithoutBlanks(std::move(rest));
  if (rest.empty())
    return TNameRest::Itself;
  if (rest[0] == '/' || rest[0] == ',')
    return TNameRest::Qualifier;
  if (rest[0] != ' ')
    return TNameRest::Longer;
  rest.erase(0, 1);
  if (rest == "CITY")
    return TNameRest::City;
  if (rest[0] == '(' || rest[0] == '/')
    return TNameRest::Qualifier;
  static const char* const kQualifiers[] = {"AM", "AN", "IM", "IN", "OB", "BEI", "VOR", "AUF", "UNTER",
                                            "A.", "I.", "B.", "A.D.", "I.D.", "CITY", "UPON", "ON", "SUR"};
  const std::string word = rest.substr(0, rest.find(' '));
  for (const char* q : kQualifiers)
    if (word == q)
      return TNameRest::Qualifier;
  return TNameRest::Longer;
}

int NameRank(TNameRest rest)
{
  switch (rest)
  {
    case TNameRest::Qualifier: return 3;
    case TNameRest::Itself: return 2;
    case TNameRest::City: return 1;
    default: return 0;
  }
}

// A key is bytes of the Windows code page, not text: the blanks go byte by
// byte, and a letter beyond ASCII stays the one byte it is.
std::string KeyWithoutBlanks(std::string key)
{
  while (!key.empty() && key.back() == ' ')
    key.pop_back();
  return key;
}

std::string DecodeAtlasName(const uint8_t* codes, int count)
{
  std::string oem;
  for (int i = 0; i < count; ++i)
  {
    const int c = codes[i] & 0x7F;
    int ch;
    if (c <= 57)
      ch = 'A' + c;
    else if (c <= 95)
      ch = c + 70;
    else if (c <= 111)
      ch = c - 64;
    else if (c == 112)
      ch = 225;  // sharp s in the OEM code page
    else
      ch = c;
    oem += static_cast<char>(ch);
  }
  if (oem.size() < 20)
    oem.append(20 - oem.size(), ' ');
  return CutChars(OemToAnsiStr(oem), 32);
}

// ---------------------------------------------------------------- object

COrtSet::COrtSet(TDataPathResolver paths, std::string backupDir)
    : m_paths(std::move(paths)), m_backupDir(std::move(backupDir))
{
  // The rebuild of the user place file keeps its backup where the settings
  // keep every backup.
  if (m_backupDir.empty())
    if (CParameter* p = Parameter())
      m_backupDir = p->Folders[dfBackupDateien];
}

COrtSet::~COrtSet()
{
  if (m_recHeld)
  {
    m_rec.Close();
    m_recHeld = false;
  }
  try
  {
    ReorganizeUserFile();
  }
  catch (const std::exception& e)
  {
    LogMsg(1, std::string("COrtSet: ") + e.what());
  }
  if (regAnzahl != 0)
  {
    LogMsg(0, "COrtSet.regAnzahl = " + std::to_string(regAnzahl));
    LogMsg(0, "  !!!!!!!!!!!!!!!!!!");
  }
}

std::string COrtSet::PathOf(int id) const
{
  return m_paths ? m_paths(id) : DataFilePath(static_cast<int16_t>(id));
}

// ---------------------------------------------------------------- atlas cursor

bool COrtSet::LoadAtlas()
{
  const std::string path = PathOf(kFileAtlas);
  if (!m_ort.Exists() || !FileExists(path))
  {
    m_ort.Load(path);
    m_block = nullptr;
    m_entry = -1;
    m_sizesRead = false;
    m_entryBase.clear();
    m_keys.clear();
  }
  m_lastBlock = m_ort.Size() / kBlockSize - 1;
  m_atlasExists = m_ort.Exists() && m_lastBlock >= 0;
  return m_atlasExists;
}

bool COrtSet::ReadBlock(int64_t block)
{
  if (block < 0 || block > m_lastBlock)
    return false;
  m_block = m_ort.At(block * kBlockSize, kBlockSize);
  m_blockNo = block;
  return true;
}

int COrtSet::LastEntryOfBlock() const
{
  // a damaged count byte cannot send the cursor past the entry area
  return m_block ? std::min<int>(m_block[511], kMaxEntries - 1) : -1;
}

COrtSet::AtlasEntry COrtSet::EntryAt(int entry) const
{
  AtlasEntry e;
  if (!m_block || entry < 0 || entry > LastEntryOfBlock())
    return e;
  const uint8_t* p = m_block + entry * kEntrySize;
  e.lonMin = GetInt16(p);
  e.latMin = GetInt16(p + 2);
  const auto word = static_cast<uint16_t>(GetInt16(p + 4));
  e.zoneRef = word & 0x0FFF;
  int count = (word >> 12) * 2;
  const int start = kTextStart + 2 * p[6];
  count = std::max(0, std::min(count, kBlockSize - 1 - start));
  e.name = DecodeAtlasName(m_block + start, count);
  return e;
}

std::string COrtSet::AtlasEntryCountry(int zoneRef)
{
  std::string code = "    ";
  const std::string path = PathOf(kFileZoneRefs);
  if (!m_ttx.Exists())
    m_ttx.Load(path);
  if (m_ttx.Exists() && zoneRef >= 0 && zoneRef < m_ttx.RecordCount(kTtxSize))
    code.assign(reinterpret_cast<const char*>(m_ttx.At(zoneRef * kTtxSize + 10, 4)), 4);
  return code;
}

const std::vector<int64_t>& COrtSet::EntryBase()
{
  // Each block's last byte gives the number of its last entry: the entries
  // before each block, counted once for the atlas loaded.
  if (m_entryBase.empty() && m_atlasExists)
  {
    m_entryBase.assign(1, 0);
    for (int64_t b = 0; b <= m_lastBlock; ++b)
      m_entryBase.push_back(m_entryBase.back() +
                            std::min<int>(*m_ort.At(b * kBlockSize + kBlockSize - 1, 1), kMaxEntries - 1) + 1);
  }
  return m_entryBase;
}

const std::string& COrtSet::AtlasKey()
{
  const auto make = [this] {
    const AtlasEntry e = CurrentEntry();
    std::string cc = AtlasEntryCountry(e.zoneRef);
    const auto blank = cc.find(' ');
    if (blank != std::string::npos)
      cc.resize(blank);
    return MakePlaceKey(e.name, OemToAnsiStr(cc));
  };
  // The key of an entry is made once: a search compares the same entries
  // (the first and last of the blocks its bisection reads, the places of
  // the names typed most) again and again.
  const std::vector<int64_t>& base = EntryBase();
  if (!m_block || m_entry < 0 || base.empty())
  {
    m_keyOfNoEntry = make();
    return m_keyOfNoEntry;
  }
  if (m_keys.empty())
    m_keys.resize(static_cast<size_t>(base.back()));
  std::string& key = m_keys[static_cast<size_t>(base[static_cast<size_t>(m_blockNo)] + m_entry)];
  if (key.empty())
    key = make();
  return key;
}

bool COrtSet::AtlasNext()
{
  AtlasDistinct = true;
  if (!m_block)
    return false;
  if (m_entry < LastEntryOfBlock())
  {
    ++m_entry;
    return true;
  }
  if (m_blockNo >= m_lastBlock)
    return false;
  ReadBlock(m_blockNo + 1);
  m_entry = 0;
  return true;
}

bool COrtSet::AtlasPrev()
{
  AtlasDistinct = true;
  if (!m_block)
    return false;
  if (m_entry > 0)
  {
    --m_entry;
    return true;
  }
  if (m_blockNo <= 0)
    return false;
  ReadBlock(m_blockNo - 1);
  m_entry = LastEntryOfBlock();
  return true;
}

namespace {

// The candidate rule of both searches: the place found is the first of the
// run of entries that share the longest common prefix with the search key.
struct TCandidateScan
{
  int prevN = 0;
  bool havePrev = false;
  bool haveCand = false;
  bool passed = false;

  // Takes the key of the next entry examined; true when the entry examined
  // just before it becomes the candidate.
  bool Step(const std::string& k, const std::string& key)
  {
    const int n = KeyCommonPrefix(k, key);
    bool take = false;
    if (havePrev && n <= prevN && !haveCand)
      haveCand = take = true;
    else if (n > prevN)
      haveCand = false;
    if (k > key)
      passed = true;
    prevN = n;
    havePrev = true;
    return take;
  }
  bool Done() const { return haveCand && passed; }
};

}  // namespace

void COrtSet::SeekAtlas(const std::string& key)
{
  if (!LoadAtlas())
    return;
  // The places of one name follow each other by size, the largest first,
  // not by country: the bisection goes by the name alone and stops before
  // the first block that can hold it, so that the scan below meets the whole
  // run of the name whatever country the key carries.
  const std::string name = key.substr(0, 20);
  int64_t lo = 0;
  int64_t hi = m_lastBlock;
  while (hi > lo + 1)
  {
    const int64_t mid = lo + (hi - lo) / 2;
    ReadBlock(mid);
    m_entry = 0;
    const std::string first = AtlasKey().substr(0, 20);
    m_entry = LastEntryOfBlock();
    const std::string last = AtlasKey().substr(0, 20);
    if (first >= name)
      hi = mid;
    else if (last < name)
      lo = mid;
    else
      lo = hi = mid;
  }
  ReadBlock(lo);
  m_entry = -1;
  TCandidateScan scan;
  int64_t prevBlock = 0;
  int prevEntry = 0;
  int64_t candBlock = 0;
  int candEntry = 0;
  while (!scan.Done() && AtlasNext())
  {
    if (scan.Step(AtlasKey(), key))
    {
      candBlock = prevBlock;
      candEntry = prevEntry;
    }
    prevBlock = m_blockNo;
    prevEntry = m_entry;
  }
  if (!scan.haveCand)
  {
    candBlock = m_blockNo;
    candEntry = std::max(m_entry, 0);
  }
  if (candBlock != m_blockNo)
    ReadBlock(candBlock);
  m_entry = candEntry;
  AtlasDistinct = true;
  m_atlasWithin = true;
}

namespace {

// The file of sizes lies beside the atlas.
std::string SizesPathBeside(const std::string& atlasPath)
{
  return atlasPath.substr(0, atlasPath.find_last_of('/') + 1) + "place_sizes.dat";
}

}  // namespace

int COrtSet::CurrentSize()
{
  const std::vector<int64_t>& base = EntryBase();
  if (!m_sizesRead)
  {
    // Read once with the atlas, one byte for each of its entries.
    m_sizesRead = true;
    m_sizesMatch = !base.empty() && m_sizes.Load(SizesPathBeside(PathOf(kFileAtlas))) && m_sizes.Size() == base.back();
  }
  if (!m_sizesMatch || !m_block || m_entry < 0)
    return 255;
  return *m_sizes.At(base[static_cast<size_t>(m_blockNo)] + m_entry, 1);
}

void COrtSet::SeekLargestOfName(const std::string& key)
{
  if (!m_atlasExists || !m_block)
    return;
  const std::string asked = KeyWithoutBlanks(key.substr(0, 20));
  if (asked.empty())
    return;
  // The entries of the name, of it with a qualifier and of longer names
  // that begin with it and a blank, a comma or a slash follow each other
  // from the one found (no key has a character below the blank).
  const auto ofName = [&asked](const std::string& k) {
    return k.compare(0, asked.size(), asked) == 0 &&
           (k.size() == asked.size() || static_cast<unsigned char>(k[asked.size()]) <= '/');
  };
  const auto nameKey = [this] { return AtlasKey().substr(0, 20); };
  int64_t bestBlock = m_blockNo;
  int bestEntry = m_entry;
  int bestSize = -1;
  int bestRank = 0;
  for (std::string k = nameKey(); ofName(k); k = nameKey())
  {
    // Of equal size the one whose name tells more, else the first.
    const int size = CurrentSize();
    const int rank = NameRank(RestOfPlaceName(k.substr(asked.size())));
    if (rank > 0 && size != 255 && (size > bestSize || (size == bestSize && rank > bestRank)))
    {
      bestBlock = m_blockNo;
      bestEntry = m_entry;
      bestSize = size;
      bestRank = rank;
    }
    if (!AtlasNext())
      break;
  }
  if (bestBlock != m_blockNo)
    ReadBlock(bestBlock);
  m_entry = bestEntry;
  AtlasDistinct = true;
}

std::vector<TPlaceEntry> COrtSet::AtlasPlaces()
{
  std::vector<TPlaceEntry> places;
  if (!LoadAtlas())
    return places;
  std::vector<std::string> countries;  // by zone reference, filled on demand
  std::vector<bool> known;
  for (int64_t b = 0; b <= m_lastBlock; ++b)
  {
    ReadBlock(b);
    for (int i = 0; i <= LastEntryOfBlock(); ++i)
    {
      const AtlasEntry e = EntryAt(i);
      const auto ref = static_cast<size_t>(e.zoneRef);
      if (ref >= known.size())
      {
        known.resize(ref + 1, false);
        countries.resize(ref + 1);
      }
      if (!known[ref])
      {
        countries[ref] = TrimBlanksRight(OemToAnsiStr(AtlasEntryCountry(e.zoneRef)));
        known[ref] = true;
      }
      TPlaceEntry p;
      p.name = TrimBlanksRight(CutChars(e.name, 20));
      p.country = countries[ref];
      p.longitude = e.lonMin / 60.0;
      p.latitude = e.latMin / 60.0;
      p.zoneRef = e.zoneRef;
      places.push_back(std::move(p));
    }
  }
  m_block = nullptr;
  m_entry = -1;
  // The sizes lie beside the atlas, one byte for each of its entries.
  TAtlasFile sizes;
  if (sizes.Load(SizesPathBeside(PathOf(kFileAtlas))) && sizes.Size() == static_cast<int64_t>(places.size()) && !places.empty())
  {
    const uint8_t* bytes = sizes.At(0, sizes.Size());
    for (std::size_t i = 0; i < places.size(); ++i)
      places[i].size = bytes[i];
  }
  return places;
}

std::vector<TPlaceEntry> COrtSet::UserPlaces()
{
  std::vector<TPlaceEntry> places;
  if (!FileExists(PathOf(kFileUserPlaces)))
    return places;
  bool opened;
  if (!OpenUserFile(opened))
    return places;
  const int64_t count = m_rec.RecordCount();
  if (count > 0)
  {
    const TPlaceRecord head = ReadUser(0);
    // every step follows a link: a damaged file whose links run in a circle
    // ends after as many steps as it has records
    int64_t n = head.next;
    for (int64_t steps = 0; steps < count && n > 0 && n < count && n != head.prev; ++steps)
    {
      const TPlaceRecord r = ReadUser(n);
      TPlaceEntry p;
      p.name = TrimBlanksRight(r.name);
      p.country = TrimBlanksRight(r.country);
      p.longitude = r.Longitude();
      p.latitude = r.Latitude();
      p.size = r.size;
      p.user = true;
      places.push_back(std::move(p));
      n = r.next;
    }
  }
  CloseUserFile(opened);
  return places;
}

// ---------------------------------------------------------------- user cursor

bool COrtSet::OpenUserFile(bool& openedHere)
{
  openedHere = false;
  if (m_recHeld && m_rec.IsOpen())
    return true;
  if (!m_rec.Open(PathOf(kFileUserPlaces), true))
    return false;
  openedHere = true;
  return true;
}

void COrtSet::CloseUserFile(bool openedHere)
{
  if (openedHere)
    m_rec.Close();
}

TPlaceRecord COrtSet::ReadUser(int64_t n)
{
  uint8_t buf[kPlaceRecordSize];
  m_rec.Read(n, buf);
  return TPlaceRecord::FromBytes(buf);
}

void COrtSet::WriteUser(int64_t n, const TPlaceRecord& rec)
{
  uint8_t buf[kPlaceRecordSize];
  rec.ToBytes(buf);
  m_rec.Write(n, buf);
}

bool COrtSet::UserNext()
{
  if (m_user.next == UserEndMark || m_user.next <= 0)
    return false;
  bool opened;
  if (!OpenUserFile(opened))
    return false;
  const int64_t n = m_user.next;
  m_user = ReadUser(n);
  m_userNo = n;
  CloseUserFile(opened);
  return true;
}

bool COrtSet::UserPrev()
{
  // the head's prev link names the tail: going back from the head is the start
  if (m_user.prev <= 0 || m_userNo == 0)
    return false;
  bool opened;
  if (!OpenUserFile(opened))
    return false;
  const int64_t n = m_user.prev;
  m_user = ReadUser(n);
  m_userNo = n;
  CloseUserFile(opened);
  return true;
}

bool COrtSet::UserIsPlace() const
{
  return m_userNo != 0 && m_userNo != UserEndMark;
}

void COrtSet::SeekUserFile(const std::string& key)
{
  m_userExists = FileExists(PathOf(kFileUserPlaces));
  if (!m_userExists)
    return;
  bool opened;
  if (!OpenUserFile(opened))
  {
    m_userExists = false;
    return;
  }
  const int64_t count = m_rec.RecordCount();
  if (count < 1)
  {
    CloseUserFile(opened);
    m_userExists = false;
    return;
  }
  const TPlaceRecord head = ReadUser(0);
  UserEndMark = head.prev;
  auto inFile = [count](int64_t n) { return std::clamp<int64_t>(n, 0, count - 1); };
  int64_t lo = inFile(head.prev < head.next ? 1 : head.next);
  int64_t hi = inFile(head.prev);
  while (hi > lo + 3)
  {
    const int64_t mid = lo + (hi - lo) / 2;
    if (MakePlaceKey(ReadUser(mid).name, ReadUser(mid).country) < key)
      lo = mid;
    else
      hi = mid;
  }
  int64_t s = (hi == UserEndMark) ? hi - 1 : hi;
  int64_t start = 0;
  std::string lastKey = key;
  for (int i = 0; i < 11 && s > 0 && s < count && !(lastKey < key); ++i)
  {
    const TPlaceRecord r = ReadUser(s);
    start = s;
    lastKey = MakePlaceKey(r.name, r.country);
    s = r.prev;
  }
  // scan forward with the candidate rule of the atlas; every step follows a
  // link, so the walk is bounded by the number of records
  int64_t cur = start;
  TPlaceRecord rec = ReadUser(cur);
  TCandidateScan scan;
  int64_t prevNo = 0;
  int64_t cand = 0;
  for (int64_t steps = 0; steps <= count; ++steps)
  {
    if (scan.Step(MakePlaceKey(rec.name, rec.country), key))
      cand = prevNo;
    prevNo = cur;
    if (scan.Done() || rec.next == UserEndMark || rec.next <= 0 || rec.next >= count)
      break;
    cur = rec.next;
    rec = ReadUser(cur);
  }
  if (!scan.haveCand || cand == UserEndMark)
  {
    const int64_t tail = inFile(UserEndMark);
    const TPlaceRecord t = ReadUser(tail);
    if (!scan.haveCand)
      cand = inFile(t.prev);
  }
  m_user = ReadUser(cand);
  m_userNo = cand;
  m_userWithin = true;
  CloseUserFile(opened);
}

// ---------------------------------------------------------------- merge

void COrtSet::ChoosePlaceSource(const std::string& key)
{
  if (!m_userExists && !m_atlasExists)
  {
    PlaceSource = TPlaceSource::None;
    return;
  }
  if (!m_userExists || (m_atlasExists && !UserIsPlace()))
  {
    PlaceSource = TPlaceSource::Atlas;
    return;
  }
  if (!m_atlasExists)
  {
    PlaceSource = TPlaceSource::User;
    return;
  }
  const std::string u = MakePlaceKey(m_user.name, m_user.country);
  const std::string a = AtlasKey();
  for (std::size_t i = 0; i < key.size(); ++i)
  {
    const bool withU = i < u.size() && u[i] == key[i];
    const bool withA = i < a.size() && a[i] == key[i];
    if (withU && !withA)
    {
      PlaceSource = TPlaceSource::User;
      return;
    }
    if (withA && !withU)
    {
      PlaceSource = TPlaceSource::Atlas;
      return;
    }
    if (!withU && !withA)
      break;
  }
  if ((key < u && u < a) || (a < u && u < key))
    PlaceSource = TPlaceSource::User;
  else if ((key < a && a < u) || (u < a && a < key))
    PlaceSource = TPlaceSource::Atlas;
  else
  {
    PlaceSource = TPlaceSource::User;
    const AtlasEntry e = CurrentEntry();
    const double dLon = m_user.Longitude() * 60 - e.lonMin;
    const double dLat = m_user.Latitude() * 60 - e.latMin;
    if (dLon * dLon + dLat * dLat < 100)
      AtlasDistinct = false;
  }
}

void COrtSet::FillPlaceRecord(TPlaceRecord& record)
{
  if (PlaceSource == TPlaceSource::User)
    record = m_user;
  else if (PlaceSource == TPlaceSource::Atlas)
  {
    const AtlasEntry e = CurrentEntry();
    record.size = 255;
    record.country = OemToAnsiStr(AtlasEntryCountry(e.zoneRef));
    record.name = CutChars(e.name, 20);
    record.SetCoordinates(e.lonMin / 60.0, e.latMin / 60.0);
  }
  if (m_atlasExists && (PlaceSource == TPlaceSource::Atlas || !AtlasDistinct))
    ZoneRef = CurrentEntry().zoneRef;
  else
    ZoneRef = -1;
}

TStepStatus COrtSet::StepPlace(TPlaceRecord& record, char mode)
{
  TStepStatus status = TStepStatus::Ok;
  const std::string key = MakePlaceKey(record.name, record.country);
  if (mode == '=')
  {
    SeekUserFile(key);
    SeekAtlas(key);
    SeekLargestOfName(key);
    ChoosePlaceSource(key);
    FillPlaceRecord(record);
  }
  else if (mode == '>' || mode == '<')
  {
    const bool fwd = mode == '>';
    LoadAtlas();
    m_userExists = FileExists(PathOf(kFileUserPlaces));
    FillPlaceRecord(record);
    auto atlasMove = [&] { return fwd ? AtlasNext() : AtlasPrev(); };
    auto userMove = [&] { return fwd ? UserNext() : UserPrev(); };
    auto behind = [&](const std::string& k) { return fwd ? k < key : k > key; };
    // each loop moves its cursor one record on; a damaged user file whose
    // links run in a circle stops after as many steps as it has records
    const int64_t userLimit = m_userExists ? std::max<int64_t>(m_rec.RecordCount(), 1) + 1 : 0;
    if (m_atlasExists && m_block)
    {
      m_atlasWithin = true;
      while (behind(AtlasKey()))
        if (!atlasMove())
        {
          m_atlasWithin = false;
          break;
        }
      if (m_atlasWithin && (!AtlasDistinct || PlaceSource == TPlaceSource::Atlas))
        m_atlasWithin = atlasMove();
    }
    else
      m_atlasWithin = false;
    if (m_userExists)
    {
      bool opened;
      OpenUserFile(opened);
      const int64_t limit = std::max<int64_t>(m_rec.RecordCount(), 1) + 1;
      m_userWithin = UserIsPlace() || m_userNo == 0;
      int64_t steps = 0;
      while (m_userWithin && behind(MakePlaceKey(m_user.name, m_user.country)) && steps++ < limit)
        if (!userMove())
          m_userWithin = false;
      if (m_userWithin && PlaceSource == TPlaceSource::User)
        m_userWithin = userMove();
      m_userWithin = m_userWithin && UserIsPlace();
      CloseUserFile(opened);
    }
    else
      m_userWithin = false;
    (void)userLimit;
    if (m_atlasWithin && m_userWithin)
      ChoosePlaceSource(key);
    else if (m_atlasWithin)
      PlaceSource = TPlaceSource::Atlas;
    else if (m_userWithin)
      PlaceSource = TPlaceSource::User;
    else
      status = fwd ? TStepStatus::End : TStepStatus::Start;
    FillPlaceRecord(record);
  }
  if (!m_atlasExists && !m_userExists)
    status = TStepStatus::NoFiles;
  return status;
}

// ---------------------------------------------------------------- look-ups

bool COrtSet::LookupPlace(const std::string& name, char mode)
{
  m_userExists = FileExists(PathOf(kFileUserPlaces));
  if (m_userExists && !m_recHeld)
    m_recHeld = m_rec.Open(PathOf(kFileUserPlaces), true);
  const std::string given = CutChars(name, 20);
  TStepStatus status;
  if (TrimBlanksRight(PlaceRecord.name) != given && !given.empty())
  {
    PlaceRecord.name = given;
    status = StepPlace(PlaceRecord, '=');
  }
  else
  {
    // an empty name steps on from the place shown: its key places the step
    if (!given.empty())
      PlaceRecord.name = given;
    status = StepPlace(PlaceRecord, mode);
  }
  if (status == TStepStatus::NoFiles)
    return false;
  uint8_t bytes[kPlaceRecordSize];
  PlaceRecord.ToBytes(bytes);
  FoundPlace.AssignPlaceRecord(PlaceRecordBytes(bytes, kPlaceRecordSize));
  return true;
}

bool COrtSet::LookupPlaceInCountry(std::string& name, const std::string& country, char mode)
{
  const bool result = LookupPlace(name, mode);
  if (country.empty())
    return result;
  auto first4 = [](const std::string& s) { return Utf8Left(s + "    ", 4); };
  const std::string wanted = first4(country);
  for (int i = 0; i < 20; ++i)
  {
    if (first4(FoundPlace.CountryCode) == wanted)
      break;
    const std::string found = FoundPlace.GetName();
    if (name.empty() || found.empty() || found[0] != name[0])
      break;
    name = found;
    if (!LookupPlace(name, '>'))
      break;
  }
  return result;
}

int COrtSet::PlacesAroundName(const std::string& name, std::vector<TPlaceRecord>& list, int before,
                              int after)
{
  const std::string n = CutChars(name, 20);
  if (FileExists(PathOf(kFileUserPlaces)) && !m_recHeld)
    m_recHeld = m_rec.Open(PathOf(kFileUserPlaces), true);
  PlaceRecord.name = n;
  TStepStatus status = StepPlace(PlaceRecord, '=');
  list.push_back(PlaceRecord);
  int result = static_cast<int>(list.size()) - 1;
  for (int i = 0; i < after; ++i)
  {
    if (status != TStepStatus::Ok)
      break;
    status = StepPlace(PlaceRecord, '>');
    if (status != TStepStatus::NoFiles && status == TStepStatus::Ok)
      list.push_back(PlaceRecord);
  }
  PlaceRecord.name = n;
  status = StepPlace(PlaceRecord, '=');
  for (int i = 0; i < -before; ++i)
  {
    if (status != TStepStatus::Ok)
      break;
    status = StepPlace(PlaceRecord, '<');
    if (status == TStepStatus::Ok)
    {
      list.insert(list.begin(), PlaceRecord);
      ++result;
    }
  }
  return result;
}
