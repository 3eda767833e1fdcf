/*
 * Translates between TArecData and the 340-byte record. StoreArecData and ReadArecData go through
 * the field accessors, while names, source and zone have layouts of their own. Version 13 took
 * bytes from the end of the old note for longer names and sources, so the two writers of those may
 * raise an older record and hand back the note they cut. A record from a file has to be unrotated
 * before its fields below byte 330 are read; the version and rotation bytes lie behind that part
 * and can be read in either form.
 */
#include "calc/horoscope_record.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "calc/astro/real48.h"
#include "core/codepage.h"
#include "core/format.h"

namespace {

constexpr std::size_t kNameArea = 42;
constexpr std::size_t kNamePart = 21;
constexpr std::size_t kRotatedBytes = 330;
// The old note fills bytes 21 to 100 with its length byte. At 38 characters it ends at byte 59,
// which frees 60 to 80 for the second name part and 81 to 100 for the rest of the source.
constexpr std::size_t kOldNoteChars = 79;
constexpr std::size_t kNoteChars = 38;

std::uint8_t Version(const TARec& rec) { return rec[kArecVersion]; }

// Raw OEM text of a short string, its length byte capped at maxChars.
std::string_view RawView(const TARec& rec, std::size_t offset, std::size_t maxChars) {
  // The cap keeps a damaged length byte from drawing the fields behind into the text.
  const std::size_t n = std::min<std::size_t>(rec[offset], maxChars);
  return {reinterpret_cast<const char*>(&rec.Bytes[offset + 1]), n};
}

std::string RawString(const TARec& rec, std::size_t offset, std::size_t maxChars) {
  return std::string(RawView(rec, offset, maxChars));
}

void SetRawString(TARec& rec, std::size_t offset, std::size_t maxChars, std::string_view oem) {
  const std::size_t n = std::min(oem.size(), maxChars);
  rec[offset] = static_cast<std::uint8_t>(n);
  std::copy_n(oem.begin(), n, rec.Bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

std::size_t NoteChars(const TARec& rec) {
  return Version(rec) >= kArecCurrentVersion ? kNoteChars : kOldNoteChars;
}

// Raises a record of an older version to 13: the note shrinks to 38
// characters and the continuation fields (which lie inside the old note)
// start empty. The whole former note is read before anything is cleared and
// goes back to the caller, so nothing the user wrote is lost.
std::string RaiseVersion(TARec& rec, std::initializer_list<std::size_t> clear) {
  const std::string former = RawString(rec, kArecNote, kOldNoteChars);
  for (std::size_t offset : clear) rec[offset] = 0;
  rec[kArecVersion] = kArecCurrentVersion;
  // A note of up to 38 characters already ends before byte 60 and stays whole. A longer one is cut
  // by its length byte alone, and the caller gets the full text.
  if (former.size() <= kNoteChars) return {};
  rec[kArecNote] = static_cast<std::uint8_t>(kNoteChars);
  return Oem850ToUtf8(former);
}

bool IsWordChar(unsigned char c) {
  // Codes from 192 up take in the accented letters of Windows-1252. The test works on single
  // bytes, so the text must not be UTF-8 here.
  return c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c >= 192;
}

// SplitFullName on the Windows-1252 view of the text.
TRecordName SplitWin1252(const std::string& text) {
  // Walks back to the start of the last word. "Anna Maria Meier" stops at 11, which gives the
  // surname "Meier" and the first names "Anna Maria". A text that ends in a separator gets an
  // empty surname.
  std::size_t i = text.size();
  while (i > 0 && IsWordChar(static_cast<unsigned char>(text[i - 1]))) --i;
  TRecordName name;
  if (i <= 1) {
    // No separator, or the separator is the first character.
    name.Surname = Win1252ToUtf8(text);
    return name;
  }
  const std::size_t sep = i - 1;
  name.Surname = Win1252ToUtf8(text.substr(i));
  // A space is dropped, but another separator stays with the first names: "Pat O'Brien" gives "Pat
  // O'" and "Brien".
  name.First = Win1252ToUtf8(text[sep] == ' ' ? text.substr(0, sep) : text.substr(0, i));
  return name;
}

}  // namespace

std::int16_t ArecGetInt16(const TARec& rec, std::size_t offset) {
  return static_cast<std::int16_t>(ArecGetUInt16(rec, offset));
}

void ArecSetInt16(TARec& rec, std::size_t offset, std::int16_t value) {
  ArecSetUInt16(rec, offset, static_cast<std::uint16_t>(value));
}

std::uint16_t ArecGetUInt16(const TARec& rec, std::size_t offset) {
  // The low byte comes first: the bytes 0x34 0x12 read as 0x1234. The signed versions go through
  // this one, so the bit pattern of a negative value is kept.
  return static_cast<std::uint16_t>(rec[offset] | (rec[offset + 1] << 8));
}

void ArecSetUInt16(TARec& rec, std::size_t offset, std::uint16_t value) {
  rec[offset] = static_cast<std::uint8_t>(value & 0xFF);
  rec[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

double ArecGetReal48(const TARec& rec, std::size_t offset) {
  Real48 r;
  std::copy_n(rec.Bytes.begin() + static_cast<std::ptrdiff_t>(offset), 6, r.begin());
  return Real48ToDouble(r);
}

void ArecSetReal48(TARec& rec, std::size_t offset, double value) {
  const Real48 r = DoubleToReal48(value);
  std::copy(r.begin(), r.end(), rec.Bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

double ArecGetAngle(const TARec& rec, std::size_t offset) { return UnpackAngle24(&rec.Bytes[offset]); }

double ArecGetAngleSigned(const TARec& rec, std::size_t offset) {
  return UnpackAngle24Signed(&rec.Bytes[offset]);
}

void ArecSetAngle(TARec& rec, std::size_t offset, double degrees) {
  PackAngle24(&rec.Bytes[offset], degrees);
}

std::string ArecGetString(const TARec& rec, std::size_t offset, std::size_t maxChars) {
  return Oem850ToUtf8(RawView(rec, offset, maxChars));
}

void ArecSetString(TARec& rec, std::size_t offset, std::size_t maxChars, const std::string& utf8) {
  SetRawString(rec, offset, maxChars, Utf8ToOem850(utf8));
}

std::string ArecGetZoneName(const TARec& rec) {
  // A value of 4 or more is the fourth character itself. "CEST" is stored as 'T' (84) in the
  // length byte, followed by "CES", and is put together again here.
  const std::uint8_t n = rec[kArecZone];
  if (n < 4) return ArecGetString(rec, kArecZone, 3);
  std::string oem(reinterpret_cast<const char*>(&rec.Bytes[kArecZone + 1]), 3);
  oem.push_back(static_cast<char>(n));
  return Oem850ToUtf8(oem);
}

void ArecSetZoneName(TARec& rec, const std::string& utf8) {
  const std::string oem = Utf8ToOem850(utf8);
  // A fourth character below 4 cannot be told from a length byte; zone names
  // are letters, so this never meets a real name.
  if (oem.size() >= 4 && static_cast<unsigned char>(oem[3]) >= 4) {
    std::copy_n(oem.begin(), 3, rec.Bytes.begin() + kArecZone + 1);
    rec[kArecZone] = static_cast<std::uint8_t>(oem[3]);
    return;
  }
  SetRawString(rec, kArecZone, 3, oem);
}

TRecordName SplitFullName(const std::string& utf8) { return SplitWin1252(Utf8ToWin1252(utf8)); }

TRecordName SplitRecordName(const TARec& rec) {
  // The second half stays zero for records before version 13, whose bytes from 60 on belong to the
  // note. Those zeros also end a name that fills the first part.
  std::array<std::uint8_t, kNameArea> area{};
  const bool v13 = Version(rec) >= kArecCurrentVersion;
  std::copy_n(rec.Bytes.begin(), kNamePart, area.begin());
  if (v13) std::copy_n(rec.Bytes.begin() + kArecName2, kNamePart, area.begin() + kNamePart);

  // The name area has two forms. A first byte of 1 to 20 is the length of a short string with the
  // full name, which is split at its last separator; otherwise the area holds the surname, a NUL,
  // the first names and a NUL.
  if (area[0] >= 1 && area[0] <= 20) {
    std::string oem = RawString(rec, kArecName1, 20);
    if (v13) oem += RawString(rec, kArecName2, 20);
    if (oem.size() > 40) oem.resize(40);
    return SplitWin1252(Oem850ToWin1252(oem));
  }

  // s is the NUL behind the surname and e the one behind the first names. For "Meier", NUL,
  // "Anna", NUL they are 5 and 10, so the first names are bytes 6 to 9.
  int s = -1;
  int e = -1;
  for (int i = 0; i < static_cast<int>(kNameArea); ++i) {
    const std::uint8_t b = area[static_cast<std::size_t>(i)];
    if (b == 0) {
      if (s < 0) {
        s = i;
      } else {
        if (e < 0) e = i;
        break;
      }
    } else if (b < 32) {
      if (s < 0) s = 0;
      e = s + 1;
    }
  }
  const auto text = [&](int from, int to) {
    if (to <= from) return std::string();
    return Oem850ToUtf8(std::string(reinterpret_cast<const char*>(area.data()) + from,
                                    static_cast<std::size_t>(to - from)));
  };
  TRecordName name;
  // No NUL in all 42 bytes: the whole area is the surname.
  if (s < 0) {
    name.Surname = text(0, static_cast<int>(kNameArea));
    return name;
  }
  if (e < 0) e = static_cast<int>(kNameArea);
  name.Surname = text(0, s);
  name.First = text(s + 1, e);
  return name;
}

std::string StoreRecordName(TARec& rec, const std::string& first, const std::string& surname) {
  const std::string oemFirst = Utf8ToOem850(first);
  const std::string oemSur = Utf8ToOem850(surname);
  std::size_t f = std::min<std::size_t>(oemFirst.size(), 41);
  std::size_t s = std::min<std::size_t>(oemSur.size(), 41);
  const std::size_t b = (f > 0 && s > 0) ? 1 : 0;

  // The NUL form needs both names and two NULs: "Meier" and "Anna" take 5 + 4 + 2 = 11 of the 21
  // bytes of part 1. First names alone are a short string, which holds 20 there.
  const bool needsPart2 = s > 0 ? (f + s + 2 > kNamePart) : (f > 20);
  std::string former;
  if (needsPart2 && Version(rec) < kArecCurrentVersion) {
    // Only the source continuation has to be cleared, because the name written below fills part 2
    // itself. Left as it was, the source would go on with text of the old note.
    former = RaiseVersion(rec, {kArecSource2});
  }
  const bool v13 = Version(rec) >= kArecCurrentVersion;

  if (s == 0) {
    if (f == 0) {
      // An empty name: a NUL at 0 and at 1 reads back as two empty names,
      // whatever the rest of the area held before.
      rec[0] = 0;
      rec[1] = 0;
      if (v13) rec[kArecName2] = 0;
      return former;
    }
    SetRawString(rec, kArecName1, 20, std::string_view(oemFirst).substr(0, std::min<std::size_t>(f, 20)));
    if (v13) {
      const std::string rest = f > 20 ? oemFirst.substr(20, std::min<std::size_t>(f, 40) - 20) : std::string();
      // Written even when the rest is empty, as SplitRecordName appends whatever part 2 holds.
      SetRawString(rec, kArecName2, 20, rest);
    }
    return former;
  }

  // Shortens both names in turn, but the first names not below 2 characters and the surname not
  // below 5. Two names of 30 characters start at 61 with the separator and reach 41 after ten
  // rounds, at 20 each; with the closing NUL that fills the 42 bytes.
  for (int round = 0; round < 82 && f + s + b > 41; ++round) {
    if (f > 2) --f;
    if (f + s + b > 41 && s > 5) --s;
  }
  std::string text = oemSur.substr(0, s);
  text.push_back('\0');
  text += oemFirst.substr(0, f);
  text.push_back('\0');
  std::copy_n(text.begin(), std::min(text.size(), kNamePart), rec.Bytes.begin());
  // A text that fits part 1 leaves old bytes in part 2, which do no harm: its second NUL ends the
  // scan in SplitRecordName before them.
  if (text.size() > kNamePart && v13) {
    std::copy(text.begin() + kNamePart, text.end(), rec.Bytes.begin() + kArecName2);
  }
  return former;
}

std::string GetRecordSource(const TARec& rec) {
  std::string oem = RawString(rec, kArecSource, 20);
  if (Version(rec) >= kArecCurrentVersion) {
    oem += RawString(rec, kArecSource2, 19);
    if (oem.size() > 39) oem.resize(39);
  }
  return Oem850ToUtf8(oem);
}

std::string SetRecordSource(TARec& rec, const std::string& source) {
  const std::string oem = Utf8ToOem850(source);
  SetRawString(rec, kArecSource, 20, oem);
  std::string former;
  if (Version(rec) < kArecCurrentVersion) {
    if (oem.size() <= 20) return former;
    // The zeros at the start of part 2 keep the old note from being read as a name: they end a
    // name that fills part 1, and as a zero length they add nothing to a short string.
    former = RaiseVersion(rec, {kArecName2, kArecName2 + 1, kArecName2 + 2});
  }
  // Written for short sources too, so that the continuation of a former longer source does not
  // stay behind.
  SetRawString(rec, kArecSource2, 19, oem.size() > 20 ? std::string_view(oem).substr(20) : std::string_view());
  return former;
}

// With k = 5, stored byte 0 is plain byte 5 and stored byte 329 is plain byte 4.
TARec RotateRecordForFile(const TARec& plain) {
  const std::size_t k = plain[kArecRotation];
  if (k < 2) return plain;
  TARec stored = plain;
  for (std::size_t i = 0; i < kRotatedBytes; ++i) stored[i] = plain[(i + k) % kRotatedBytes];
  return stored;
}

TARec UnrotateRecordFromFile(const TARec& stored) {
  const std::size_t k = stored[kArecRotation];
  if (k < 2) return stored;
  TARec plain = stored;
  // The added kRotatedBytes keeps the unsigned index from falling below zero: with k = 5, plain
  // byte 0 comes from stored byte 325.
  for (std::size_t i = 0; i < kRotatedBytes; ++i) plain[i] = stored[(i + kRotatedBytes - k % kRotatedBytes) % kRotatedBytes];
  return plain;
}

bool IsRecordWellFormed(const TARec& rec) {
  // Takes the record unrotated. The lengths are checked first because the loops below run as far
  // as they say. The zone's length byte is left out, as it may be a character.
  if (rec[kArecNote] > 79 || rec[kArecSource] > 20 || rec[kArecPlace] > 20 || rec[kArecCountry] > 4) return false;
  for (int i = 0; i < 6; ++i)
    if (rec[kArecCode1 + 4 * static_cast<std::size_t>(i)] > 3) return false;
  for (std::size_t i = 1; i <= rec[kArecNote]; ++i) {
    const std::uint8_t c = rec[kArecNote + i];
    // A tab (9) is allowed in the note, while the other texts accept nothing below 31.
    if (c <= 8 || (c >= 10 && c <= 30)) return false;
  }
  const auto printable = [&](std::size_t offset) {
    for (std::size_t i = 1; i <= rec[offset]; ++i)
      if (rec[offset + i] < 31) return false;
    return true;
  };
  if (!printable(kArecSource) || !printable(kArecPlace) || !printable(kArecCountry)) return false;
  if (ArecGetInt16(rec, kArecKind) < 0 || ArecGetInt16(rec, kArecHouse) < 0) return false;
  // Day 0 and month 0 pass; just the upper limits are checked.
  if (rec[kArecLocalDay] > 31 || rec[kArecLocalMonth] > 12) return false;
  const int year = ArecGetInt16(rec, kArecLocalYear);
  if (year < -5000 || year > 3000) return false;
  for (std::size_t offset : {std::size_t{kArecDay}, std::size_t{kArecBirthDay}}) {
    const double jd = ArecGetReal48(rec, offset);
    // Asks for the range and negates it, so that a value that is not a number would fail as well.
    if (!(jd >= -105193.0 && jd <= 2817152.0)) return false;
  }
  return true;
}

void StoreArecData(const TArecData& d, TARec& rec) {
  // Set before the names and the source, so that their writers find version 13 and do not raise
  // the record. Their answers are then empty and can be ignored.
  rec[kArecVersion] = kArecCurrentVersion;
  StoreRecordName(rec, d.First, d.Surname);
  ArecSetString(rec, kArecNote, kNoteChars, d.Note);
  SetRecordSource(rec, d.Source);
  for (std::size_t i = 0; i < 6; ++i) ArecSetString(rec, kArecCode1 + 4 * i, 3, d.Codes[i]);
  ArecSetString(rec, kArecPlace, 20, d.Place);
  ArecSetZoneName(rec, d.Zone);
  ArecSetString(rec, kArecCountry, 4, d.Country);
  rec[kArecSize] = d.SizeClass;
  ArecSetReal48(rec, kArecDay, d.DayJd);
  ArecSetReal48(rec, kArecBirthDay, d.BirthDayJd);
  ArecSetInt16(rec, kArecKind, d.Kind);
  ArecSetInt16(rec, kArecNumber, 1);
  ArecSetInt16(rec, kArecHouse, d.HouseSystem);
  rec[kArecLocalDay] = static_cast<std::uint8_t>(d.LocalDay);
  rec[kArecLocalMonth] = static_cast<std::uint8_t>(d.LocalMonth);
  ArecSetInt16(rec, kArecLocalYear, static_cast<std::int16_t>(d.LocalYear));
  ArecSetAngle(rec, kArecLocalHour, d.LocalHour);
  ArecSetAngle(rec, kArecUtHour, d.UtHour);
  ArecSetAngle(rec, kArecBirthUtHour, d.BirthUtHour);
  ArecSetAngle(rec, kArecLongitude, d.Longitude);
  ArecSetAngle(rec, kArecLatitude, d.Latitude);
  for (std::size_t i = 0; i < 11; ++i) {
    ArecSetAngle(rec, kArecLongitudes + 3 * i, d.Longitudes[i]);
    // The signed reading covers -180 to 180, so the factor leaves room for speeds between -18 and
    // 18 degrees a day. A speed of -0.05 is packed as -0.5, folded to 359.5, and reads back as
    // -0.05.
    ArecSetAngle(rec, kArecSpeeds + 3 * i, d.Speeds[i] * 10.0);
  }
  for (std::size_t i = 0; i < 6; ++i) ArecSetAngle(rec, kArecCusps + 3 * i, d.Cusps[i]);
  for (std::size_t i = 0; i < 9; ++i) ArecSetAngle(rec, kArecLatitudes + 3 * i, d.Latitudes[i]);
  // Truncated as the files have it; a value that lies within rounding noise
  // of a whole unit (a distance read back from a record) keeps that unit, so
  // that reading and storing a record again never loses one.
  const double scaled = (d.SunDistance - 1.0) * kArecDistanceScale;
  const double whole = std::nearbyint(scaled);
  // A distance of 1.016718 scales to 5015.4 and is stored as 5015. Read back and scaled again it
  // may come out a hair below 5015, where cutting alone would give 5014.
  const double distance = std::fabs(scaled - whole) < 1e-6 ? whole : std::trunc(scaled);
  ArecSetInt16(rec, kArecSunDistance,
               static_cast<std::int16_t>(std::isfinite(distance) ? std::clamp(distance, -32768.0, 32767.0) : 0.0));
  // Clears the version along with the rest, so it is set again below. Bytes that a horoscope kind
  // adds from 330 on have to be written after this call.
  std::fill(rec.Bytes.begin() + kArecFlag, rec.Bytes.end(), std::uint8_t{0});
  rec[kArecVersion] = kArecCurrentVersion;
  rec[kArecFlag] = d.Flag ? 1 : 0;
  ArecSetUInt16(rec, kArecNoteNumber, d.NoteNumber);
}

TArecData ReadArecData(const TARec& rec) {
  TArecData d;
  const TRecordName name = SplitRecordName(rec);
  d.First = name.First;
  d.Surname = name.Surname;
  // The length limit follows the version: 79 would let a damaged length in a version 13 record run
  // into the second name part, and 38 would cut an older note.
  d.Note = ArecGetString(rec, kArecNote, NoteChars(rec));
  d.Source = GetRecordSource(rec);
  for (std::size_t i = 0; i < 6; ++i) d.Codes[i] = ArecGetString(rec, kArecCode1 + 4 * i, 3);
  d.Place = ArecGetString(rec, kArecPlace, 20);
  d.Zone = ArecGetZoneName(rec);
  d.Country = ArecGetString(rec, kArecCountry, 4);
  d.SizeClass = rec[kArecSize];
  d.DayJd = ArecGetReal48(rec, kArecDay);
  d.BirthDayJd = ArecGetReal48(rec, kArecBirthDay);
  d.Kind = ArecGetInt16(rec, kArecKind);
  d.HouseSystem = d.Kind == 27 ? std::int16_t{17} : ArecGetInt16(rec, kArecHouse);
  d.LocalDay = rec[kArecLocalDay];
  d.LocalMonth = rec[kArecLocalMonth];
  d.LocalYear = ArecGetInt16(rec, kArecLocalYear);
  d.LocalHour = ArecGetAngle(rec, kArecLocalHour);
  // The signed reading undoes the folding done when storing: an hour of -1.5 is packed as 358.5
  // and comes back as -1.5. The local hour is read unsigned.
  d.UtHour = ArecGetAngleSigned(rec, kArecUtHour);
  d.BirthUtHour = ArecGetAngleSigned(rec, kArecBirthUtHour);
  d.Longitude = ArecGetAngleSigned(rec, kArecLongitude);
  d.Latitude = ArecGetAngleSigned(rec, kArecLatitude);
  for (std::size_t i = 0; i < 11; ++i) {
    d.Longitudes[i] = ArecGetAngle(rec, kArecLongitudes + 3 * i);
    d.Speeds[i] = ArecGetAngleSigned(rec, kArecSpeeds + 3 * i) / 10.0;
  }
  for (std::size_t i = 0; i < 6; ++i) d.Cusps[i] = ArecGetAngle(rec, kArecCusps + 3 * i);
  for (std::size_t i = 0; i < 9; ++i) d.Latitudes[i] = ArecGetAngleSigned(rec, kArecLatitudes + 3 * i);
  d.SunDistance = ArecGetInt16(rec, kArecSunDistance) / kArecDistanceScale + 1.0;
  d.Flag = rec[kArecFlag] != 0;
  d.NoteNumber = ArecGetUInt16(rec, kArecNoteNumber);
  return d;
}
