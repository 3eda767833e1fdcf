// The common mapping between a horoscope and its file record or AAF record.

#include "calc/horoscope_exchange.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/aaf_format.h"
#include "calc/horoscope.h"
#include "calc/horoscope_record.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/parse.h"
#include "core/text_services.h"

namespace {

// The record keeps the longitudes, latitudes and speeds of list positions 1
// to 11; the points are read as they stand, without the divisional or
// mundane view of the display.
constexpr int kRecordPoints = 11;

IAafPlaceLookup* g_placeLookup = nullptr;

// What the arithmetic of a day number adds to the rounding of its text.
constexpr double kDayNumberArithmetic = 2e-9;

// The first n characters of a UTF-8 text.
std::string CutChars(const std::string& text, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

// Suspends the change notifications of a horoscope while it is filled, so
// that nothing is recomputed half-way, and hooks them again on every way out.
class TNotificationPause {
 public:
  explicit TNotificationPause(THorBasis& h) : h_(h) { h_.HookChangeEvents(false); }
  ~TNotificationPause() { h_.HookChangeEvents(true); }
  TNotificationPause(const TNotificationPause&) = delete;
  TNotificationPause& operator=(const TNotificationPause&) = delete;

 private:
  THorBasis& h_;
};

// A text as a file record can hold it: control characters (a line break
// that came with a value of an exchange file) become blanks, a tab only in
// the note, where the record allows it. A record with such a character in
// its place or source would fail its own check when read again, and one in
// a name would split the name in the wrong place.
std::string RecordText(const std::string& text, bool keepTab = false) {
  std::string out = text;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && !(keepTab && u == '\t')) c = ' ';
  }
  return out;
}

}  // namespace

IAafPlaceLookup* AafPlaceLookup() { return g_placeLookup; }
void SetAafPlaceLookup(IAafPlaceLookup* lookup) { g_placeLookup = lookup; }

void TakeBirthZoneOfPlace(CEphTime& birth, const COrt& place, bool offsetKnown) {
  const double moment = birth.GetJulianDay();
  IAafPlaceLookup* lookup = AafPlaceLookup();
  if (!lookup) return;
  const TAafPlaceAnswer zone =
      lookup->ZoneAtMoment(place.GetName(), place.CountryCode, place.GetLongitude(), place.GetLatitude(), moment);
  if (zone.ZoneName.empty() || IsLocalTimeZoneName(zone.ZoneName)) return;
  if (offsetKnown && std::fabs(zone.ZoneOffset - birth.GetZoneOffset()) > 0.5 / 3600) return;
  birth.SetZoneName(zone.ZoneName);
  birth.SetZoneOffset(zone.ZoneOffset);
  birth.SetJulianDay(moment);
}

// --- the horoscope-file record ---------------------------------------------------

void THorBasis::StoreToArec(TARec& rec) {
  if ((helio_ != 0) != (HelioDefault != 0)) SetHeliocentric(HelioDefault != 0);
  // A record tells an unknown time only as the data entry stores "*": noon
  // in local mean time without houses. A horoscope that carries the mark in
  // a zone of its own (read from an exchange file) takes that form first, so
  // that the record reads back as "time unknown" and not as a noon birth.
  // A horoscope read from a record already has that form and keeps its
  // stored positions; one read from an exchange file is set to it again,
  // for the file rounds its day number.
  // A kind without a moment of its own (a composite) has no time to be
  // unknown: its houses stand whatever the mark of its time says.
  CEphTime& own = GetTime();
  const bool readFromRecord = (PlanetObject(1)->Flags() & pfFromRecord) != 0;
  if (IsTimeKnown() && own.GetTimeUnknown() &&
      (!own.IsLocalMeanTime() || own.GetLocalHour() != 12.0 || GetHouseSystem() != hsOhneHaeuser ||
       !readFromRecord)) {
    if (!own.IsLocalMeanTime()) own.SetZoneName("LMT");
    // Exactly noon at the place (an exchange file's day number is rounded).
    own.SetLMTLongitude(GetOrt().GetLongitude());
    own.SetLocalHour(12.0);
    SetHouseSystem(hsOhneHaeuser);
  }

  TArecData d;
  d.First = RecordText(GetVorname());
  d.Surname = RecordText(GetNachname());
  d.Note = RecordText(note_, true);
  d.Source = RecordText(source_);
  for (std::size_t i = 0; i < 6; ++i) d.Codes[i] = RecordText(codes_[i]);
  const COrt& place = GetOrt();
  d.Place = RecordText(place.GetName());
  d.Zone = RecordText(GetTime().GetZoneName());
  d.Country = RecordText(place.CountryCode);
  d.SizeClass = place.SizeCode;
  d.DayJd = GetDateJulianDay();
  d.BirthDayJd = GetBirthDateJulianDay();
  d.Kind = static_cast<std::int16_t>(HelioDefault ? hkHeliozentrisch : kind_);
  // A heliocentric record keeps 3 in its house field; readers take "ohne
  // Häuser" from the kind 27 instead. The horoscope itself keeps its houses.
  d.HouseSystem = static_cast<std::int16_t>(helio_ ? 3 : GetHouseSystem());
  const TCivilDate date = DecodeDateCode(GetTime().GetDateCode());
  d.LocalDay = date.Day;
  d.LocalMonth = date.Month;
  d.LocalYear = date.Year;
  d.LocalHour = GetTime().GetLocalHour();
  d.UtHour = GetUtHour();
  d.BirthUtHour = GetBirthUtHour();
  d.Longitude = place.GetLongitude();
  d.Latitude = place.GetLatitude();
  // The positions, cusps and the Sun's distance. A value that the ephemeris
  // cannot give (a date beyond its files) is left out, 0 in its place: the
  // record itself is stored all the same. A point of zeros only is taken
  // for one left out where the record is written on (LeftOutByItsRecord).
  const auto positions = [&](const std::vector<int>* leftOut) {
    const auto value = [&](int i, auto read) -> double {
      if (!leftOut) return read();
      if (std::find(leftOut->begin(), leftOut->end(), i) != leftOut->end()) return 0.0;
      try {
        return read();
      } catch (const EEphemerisError&) {
        return 0.0;
      }
    };
    for (int i = 1; i <= kRecordPoints; ++i) {
      CPlanBasis* point = PlanetObject(i);
      const auto k = static_cast<std::size_t>(i - 1);
      d.Longitudes[k] = value(i, [&] { return point->GetLongitude(); });
      d.Speeds[k] = value(i, [&] { return point->GetSpeed(); });
      if (i >= 2 && i <= 10) d.Latitudes[k - 1] = value(i, [&] { return point->GetLatitude(); });
    }
    if (!leftOut || !HousesDirty()) ComputeIfDirty(this);
    for (int i = 1; i <= 6; ++i) d.Cusps[static_cast<std::size_t>(i - 1)] = Houses().GetCusp(i);
    // A Sun read from a record has its distance from there as well; asking
    // for it must not compute the whole chart afresh (a record may lie
    // outside the ephemeris files and still be stored again).
    CPlanBasis* sun = PlanetObject(1);
    const std::uint32_t fromRecord = sun->Flags() & pfFromRecord;
    sun->ChangeFlags(0, fromRecord);
    d.SunDistance = value(1, [&] { return sun->GetDistance(); });
    sun->ChangeFlags(fromRecord, 0);
  };
  try {
    positions(nullptr);
  } catch (const EEphemerisError&) {
    const std::vector<int> leftOut = ComputeForRecord();
    positions(&leftOut);
  }
  d.Flag = RecordFlag != 0;
  d.NoteNumber = NoteNumber;
  StoreArecData(d, rec);
  DataPresent = 1;
}

void THorBasis::InitFromArec(const TARec& rec) {
  TNotificationPause pause(*this);
  const TArecData d = ReadArecData(rec);
  const bool helioRecord = d.Kind == hkHeliozentrisch;

  SetNames(d.First, d.Surname);
  SetNotiz(d.Note);
  source_ = d.Source;
  for (int i = 1; i <= 6; ++i) SetCode(i, d.Codes[static_cast<std::size_t>(i - 1)]);

  // The place is read even when the horoscope does not use it (a
  // heliocentric chart): the record keeps it, and storing the horoscope again
  // must not lose it.
  COrt& place = GetOrt();
  place.SetName(d.Place);
  place.CountryCode = d.Country;
  place.SizeCode = d.SizeClass;
  place.SetLongitude(d.Longitude);
  place.SetLatitude(d.Latitude);

  CEphTime& time = GetTime();
  time.SetZoneName(d.Zone);
  time.SetDate(d.LocalDay, d.LocalMonth, d.LocalYear);
  time.SetLocalHour(d.LocalHour);
  // The progressions keep the day of their calculation time in the record.
  if (kind_ != hkSekundaer && kind_ != hkTertiaer) time.SetJulianDayKeepLocal(d.DayJd + d.UtHour / 24.0);

  CEphTime& birth = GetBirthTime();
  if (&birth != &time) {
    birth.Assign(time);
    birth.SetZoneName("GMT");
    birth.SetZoneOffset(0.0);
    birth.SetJulianDay(d.BirthDayJd + d.BirthUtHour / 24.0);
    // The record keeps the birth as a moment only; the person's chart shows
    // it in the clock time of the place.
    if (IsPlaceKnown()) TakeBirthZoneOfPlace(birth, place, false);
  }

  SetHouseSystem(d.HouseSystem);
  if (d.HouseSystem == hsEqualdef) {
    if (auto* equal = dynamic_cast<CHausEqual*>(haus_.get()))
      equal->SetFormulaText(FormatFloatDot(0, 4, d.Cusps[0]));
  }
  if (d.HouseSystem == hsOhneHaeuser) time.UpdateTimeUnknown();

  // Points that were computed for an earlier content must not survive it.
  RecomputePlanets(cwNoMark);
  if (!helioRecord) {
    CHaus& houses = Houses();
    for (int i = 1; i <= 6; ++i) houses.SetCusp(i, d.Cusps[static_cast<std::size_t>(i - 1)]);
    // Cusp 10 is the opposite of the stored cusp 4.
    const double ac = houses.WritesAcCusp() ? d.Cusps[0]
                                             : AscendantFromRamc(GetRamc(), GetGeoLatitude(), GetObliquity());
    const double mc = houses.WritesMcCusp() ? Norm360(d.Cusps[3] + 180.0) : RaToLongitude(GetRamc(), GetObliquity());
    houses.SetAC(ac);
    houses.SetMC(mc);
    SetHousesDirty(false);
    for (int i = 1; i <= kRecordPoints; ++i) {
      CPlanBasis* point = PlanetObject(i);
      const auto k = static_cast<std::size_t>(i - 1);
      point->SetLongitude(d.Longitudes[k]);
      point->SetSpeed(d.Speeds[k]);
      point->SetLatitude(i >= 2 && i <= 10 ? d.Latitudes[k - 1] : 0.0);
    }
    PlanetObject(1)->SetDistance(d.SunDistance);
    PlanetObject(12)->SetLongitude(ac);
    PlanetObject(13)->SetLongitude(mc);
    for (int i = 0; i <= 13; ++i) PlanetObject(i)->ChangeFlags(pfFromRecord, pfDirty);
    // A system without cusps at the place and moment (beyond the polar
    // circles) leaves 0 in cusps 2, 3, 5 and 6 of the record, which no
    // division of the zodiac has: its houses are computed again, and show
    // the axes only, as they did before they were stored.
    const bool cuspsOfItsOwn =
        d.HouseSystem != hsHauptachsen && d.HouseSystem != hsOhneHaeuser && d.HouseSystem != hsSVH;
    if (cuspsOfItsOwn && d.Cusps[1] == 0.0 && d.Cusps[2] == 0.0 && d.Cusps[4] == 0.0 && d.Cusps[5] == 0.0)
      SetHousesDirty(true);
  }

  RecordFlag = d.Flag ? 1 : 0;
  NoteNumber = d.NoteNumber;
  ApplySettingsPointSelection();
  DataPresent = 1;
}

// --- the AAF exchange record ----------------------------------------------------

namespace {

// The texts a write had to change, while a TAafCommaWatch lives.
std::vector<std::string>* g_commaWatch = nullptr;

// A value of a value line must not hold the separator: a comma inside a name
// or a code would shift every value after it and make the record unreadable.
std::string AafValueText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == ',') c = ';';
  if (g_commaWatch && out != text) g_commaWatch->push_back(text);
  return out;
}

bool IsAafPositionCode(int code) {
  return (code >= 1 && code <= 13) || code == 15 || (code >= 19 && code <= 36) || (code >= 42 && code <= 49) ||
         code == 136 || code == 137;
}

// Points that depend on the clock time of the chart.
bool NeedsClockTime(int code) {
  return code == 12 || code == 13 || code == 27 || code == 28 || code == 136 || code == 137;
}

// A point that the ephemeris could not give when its data-file record was
// stored stands there as 0 in every value, which no computed point has.
bool LeftOutByItsRecord(CPlanBasis& point) {
  return (point.Flags() & pfFromRecord) != 0 && point.GetLongitude() == 0.0 && point.GetSpeed() == 0.0 &&
         point.GetLatitude() == 0.0;
}

void AppendPositionChunks(TChunkHead& head, THorBasis& h, bool timeUsable) {
  const IHoroscopeSettings& settings = HoroscopeSettings();
  const int scope = settings.AafPositions();
  const int limit = settings.AafPositionsPerChunk();
  // A position that the ephemeris cannot give (a date beyond its files) is
  // left out like one the chart does not have.
  const std::vector<int> leftOut = h.ComputeForRecord();
  TChunk* current = nullptr;
  int held = 0;
  for (int p = 1; p < 40; ++p) {
    const int code = settings.PointAtPosition(p);
    if (NeedsClockTime(code) && !timeUsable) continue;
    if (std::find(leftOut.begin(), leftOut.end(), p) != leftOut.end()) continue;
    // A point the chart cannot give (a place chart whose reference file
    // lacks it) is left out rather than written as 0° Aries. The longitude is
    // asked for first: it runs the computation that decides availability.
    CPlanBasis* point = IsAafPositionCode(code) ? h.PlanetObject(p) : nullptr;
    double longitude = 0.0;
    if (point != nullptr) {
      // A point made only now is computed on its own, so that one the
      // ephemeris cannot give stays out without stopping the others.
      if (point->IsDirty()) h.ComputeForRecord();
      try {
        longitude = h.PlanetLongitude(p);
      } catch (const EEphemerisError&) {
        point = nullptr;
      }
    }
    if (point != nullptr && point->IsAvailable() && !LeftOutByItsRecord(*point)) {
      const std::string abbrev = GetAafPointAbbrev(code);
      if (!abbrev.empty()) {
        if (current == nullptr || held >= limit) {
          current = head.AppendChunk(kAafLpos);
          held = 0;
        }
        current->SetValue(held + 1, abbrev + FormatZodiacPosEn(longitude));
        ++held;
      }
    }
    if (scope == 1 && code >= 11) break;
  }
}

}  // namespace

void THorBasis::RecomputeIfLeftOutByTheRecord(CPlanBasis& point) {
  if (LeftOutByItsRecord(point)) point.ChangeFlags(pfDirty, pfFromRecord);
}

void THorBasis::RecomputePointsLeftOutByTheRecord() {
  for (int p = 0; p < PointCount(); ++p)
    if (CPlanBasis* point = PlanetObject(p)) RecomputeIfLeftOutByTheRecord(*point);
}

TAafCommaWatch::TAafCommaWatch() : outer_(g_commaWatch) { g_commaWatch = &changed_; }

TAafCommaWatch::~TAafCommaWatch() {
  if (outer_) outer_->insert(outer_->end(), changed_.begin(), changed_.end());
  g_commaWatch = outer_;
}

TAafDate ReadAafDate(const std::string& text) {
  TAafDate date;
  std::int32_t error = 0;
  bool twoDigitYear = false, gregorianChosen = false;
  int day = 0, month = 0, year = 0;
  std::uint8_t calendar = 0;
  ParseDateText(text, day, month, year, calendar, error, twoDigitYear, gregorianChosen, kStoredText);
  if (error != 0) return date;
  date.Read = true;
  date.Day = day;
  date.Month = month;
  date.Year = year;
  date.Calendar = calendar;
  if (year != 0 && day <= DaysInMonth(month, year, calendar)) return date;
  // The day the date counts to, in its own calendar.
  int d = day, m = month, y = year;
  if (JDToDate(DateToJD(day, month, year, calendar), calendar, d, m, y)) {
    date.Day = d;
    date.Month = m;
    date.Year = y;
  }
  date.Impossible = TrimBlanks(text);
  return date;
}

void SetAafValueOrStar(TChunk& chunk, int n, const std::string& text) {
  const std::string value = AafValueText(NormalizeText(text, kNormTrimLeft | kNormTrimRight));
  if (value.empty())
    chunk.SetValue(n, "*");
  else
    chunk.SetValue(n, n == 1 ? AafFirstValueText(value) : value);
}

namespace {

// The date of a data line. Years 10 to 99 are written with four digits
// ("0050"): the reader takes a two-digit year for one of the 1900s. A date
// of the calendar that its day would not be read in carries the calendar's
// letter (" 1. 1.1900j" in Russia before 1918), since a reader that goes by
// the date would otherwise be days off.
std::string AafDateText(const CEphTime& time) {
  std::string text = time.GetDateText(4);
  const TCivilDate date = DecodeDateCode(time.GetDateCode());
  const int year = date.Year;
  if (year >= 10 && year <= 99 && text.size() >= 4) text.replace(text.size() - 4, 4, "00" + std::to_string(year));
  const std::uint8_t calendar = time.GetCalendar();
  if ((calendar == kCalendarJulian || calendar == kCalendarGregorian) &&
      calendar != CalendarOfDate(date.Day, date.Month, date.Year))
    text += calendar == kCalendarJulian ? "j" : "g";
  return text;
}

}  // namespace

void SetAafMoment(CEphTime& time, bool clockKnown, const TAafValue& dayNumber, bool zoneGiven, double offset) {
  const double before = time.GetZoneOffset();
  if (zoneGiven && !time.IsLocalMeanTime()) time.SetZoneOffset(offset);
  const double apart = std::fabs(time.GetJulianDay() - dayNumber.Value);
  const double rounding = dayNumber.Rounding + kDayNumberArithmetic;
  if (clockKnown && apart <= rounding) return;
  // Less than a second apart: the clock time was written without the
  // fraction of its second (a return found by its search); the zone holds.
  if (clockKnown && apart < 1.0 / 86400 + rounding) {
    time.SetJulianDay(dayNumber.Value);
    return;
  }
  time.SetZoneOffset(before);
  time.SetJulianDayKeepLocal(dayNumber.Value);
}

bool AafZoneOffset(TChunkHead& head, double& offset) {
  const TAafValue zone = GetAafB93Value(&head, 5);
  if (!zone.Ok()) return false;
  const TAafValue summer = GetAafB93Value(&head, 6);
  offset = -(zone.Value + (summer.Ok() ? summer.Value : 0.0));
  return true;
}

void WriteAafHoroscopeChunks(std::uint8_t chunkType, const std::string& key, int mode,
                             std::unique_ptr<TChunkHead>& chunk, THorBasis& h) {
  const COrt* place = nullptr;
  const CEphTime* time = nullptr;
  if (mode == acmBirth) {
    place = &h.GetBirthOrt();
    time = &h.GetBirthTime();
  } else {
    place = (mode == acmOwn || h.IsPlaceKnown()) && h.PlaceNotFound == 0 ? &h.GetOrt() : nullptr;
    time = mode == acmOwn || h.IsTimeKnown() ? &h.GetTime() : nullptr;
  }
  // A place that was not found keeps the name and country that the record
  // gave, and its coordinates stay unknown; a moment that rests on no zone
  // is written without Julian day and zone, as it was read.
  const COrt* named = mode != acmBirth && h.PlaceNotFound != 0 ? &h.GetOrt() : place;
  const bool moment = time != nullptr && (mode == acmBirth || (h.PlaceNotFound != 2 && h.ZoneNotFound == 0));

  if (chunk)
    chunk->Clear();
  else
    chunk = std::make_unique<TChunkHead>();
  TChunkHead& head = *chunk;
  head.SetKey(chunkType, key.empty() ? GetAafChunkKey(chunkType) : key);

  SetAafValueOrStar(head, 1, mode == acmBirth ? std::string() : h.GetNachname());
  SetAafValueOrStar(head, 2, mode == acmBirth ? std::string() : h.GetVorname());
  const int kind = h.GetKind();
  head.SetValue(3, kind == 26 || kind == 29 ? GetAafKindAbbrev(kind) : std::string("*"));
  head.SetValue(4, time ? AafDateText(*time) : std::string("1.1.1900"));
  head.SetValue(5, time ? time->GetTimeText(2) : std::string("*"));
  SetAafValueOrStar(head, 6, named ? named->GetName() : std::string());
  SetAafValueOrStar(head, 7, named ? named->CountryCode : std::string());

  TChunk* coordinates = head.AppendChunk(kAafB93);
  coordinates->SetText("*,*,*,*,*");
  if (moment) {
    // Five decimals (0.43 s) beside a clock time on its second, which gives
    // the moment; a moment between seconds (a return found by its search, a
    // combin's mean) takes eight, so that its axes come back to the second
    // of arc.
    const double seconds = time->GetLocalHour() * 3600.0;
    const bool onItsSecond = std::fabs(seconds - std::round(seconds)) < 1e-3;
    coordinates->SetValue(
        1, TrimBlanks(onItsSecond ? FormatFloatDot(13, 5, time->GetJulianDay()) : FormatFloatDot(17, 8, time->GetJulianDay())));
    if (time->IsLocalMeanTime())
      coordinates->SetValue(5, "L");
    else
      coordinates->SetValue(4, FormatAngle(2, 0x9426, time->GetZoneOffset()));
  }
  if (place) {
    coordinates->SetValue(2, FormatAngle(2, 0x9004, place->GetLatitude()));
    coordinates->SetValue(3, FormatAngle(2, 0x9003, place->GetLongitude()));
  }
  if (mode != acmFull) return;

  if (time && !time->GetZoneName().empty()) head.AppendChunk(kAafZnam)->SetText(time->GetZoneName());
  if (!h.GetSource().empty()) head.AppendChunk(kAafSrc)->SetText(h.GetSource());
  bool anyCode = false;
  for (int i = 1; i <= 6; ++i) anyCode = anyCode || !TrimBlanksRight(h.GetCode(i)).empty();
  if (anyCode) {
    TChunk* index = head.AppendChunk(kAafIndex);
    for (int i = 1; i <= 6; ++i) {
      const std::string code = TrimBlanksRight(h.GetCode(i));
      if (!code.empty()) index->SetValue(i, AafValueText(code));
    }
  }
  // The whole note, whichever file it came from (the comment of an exchange
  // record, the notes file of a data file).
  if (!h.LongNote.empty())
    head.AppendChunk(kAafCom)->SetText(h.LongNote);
  else if (!h.GetNotiz().empty())
    head.AppendChunk(kAafCom)->SetText(h.GetNotiz());

  const bool timeUsable = time != nullptr && !time->GetTimeUnknown();
  if (HoroscopeSettings().AafPositions() != 0) AppendPositionChunks(head, h, timeUsable);

  const std::string houseAbbrev = GetAafHouseAbbrev(h.GetHouseSystem());
  // A kind without a moment of its own (a composite) has houses all the same.
  const bool houses = (time != nullptr || !h.IsTimeKnown()) && !houseAbbrev.empty();
  // Cusps that cannot be computed are left out with their chunk.
  if (houses && h.HousesDirty()) h.ComputeForRecord();
  if (houses && !h.HousesDirty()) {
    TChunk* houses = head.AppendChunk(kAafHpos);
    houses->SetValue(1, houseAbbrev);
    const int cusps[6] = {1, 2, 3, 10, 11, 12};
    for (int i = 0; i < 6; ++i) houses->SetValue(i + 2, FormatZodiacPosEn(h.Houses().GetCusp(cusps[i])));
  }
}

void THorBasis::InitFromAaf(TChunkHead& head) {
  TNotificationPause pause(*this);
  TChunkHead* effective = head.EffectiveHead();

  SetNames(AafValueOrEmpty(head.GetAafVorname()), AafValueOrEmpty(head.GetAafName()));
  SetNotiz(head.GetCommentLine());
  LongNoteFlag = head.HasComment() ? 1 : 0;
  // The whole comment goes with the horoscope, so that storing it again
  // keeps every line of it.
  LongNote = LongNoteFlag ? head.GetComment() : std::string();
  source_ = head.GetSource();
  for (int i = 1; i <= 6; ++i) SetCode(i, head.GetIndexCode(i));

  CEphTime& time = GetTime();
  {
    const TAafDate date = ReadAafDate(effective->GetValue(4));
    time.SetDate(date.Day, date.Month, date.Year);
    time.SetCalendar(date.Calendar);
  }
  const TAafValue hour = GetAafB93Value(&head, 1);
  if (hour.Ok()) {
    time.SetTimeUnknown(false);
    time.SetLocalHour(hour.Value);
  } else {
    time.SetLocalHour(12.0);
    time.SetTimeUnknown(true);
  }

  bool placeFound = true;
  bool coordinatesGiven = false;
  bool zoneOfPlaceUnknown = false;
  if (IsPlaceKnown()) {
    COrt& place = GetOrt();
    place.SetName(AafValueOrEmpty(head.GetAafPlace()));
    place.CountryCode = AafValueOrEmpty(head.GetAafCountry());
    place.SizeCode = 255;
    const TAafValue longitude = GetAafB93Value(&head, 4);
    const TAafValue latitude = GetAafB93Value(&head, 3);
    place.SetLongitude(longitude.Ok() ? longitude.Value : 0.0);
    place.SetLatitude(latitude.Ok() ? latitude.Value : 0.0);
    coordinatesGiven = longitude.Ok() && latitude.Ok();
    if (coordinatesGiven) {
      time.SetLMTLongitude(place.GetLongitude());
      time.SetZoneName(AafValueOrEmpty(head.GetZoneText()));
    } else {
      TAafPlaceAnswer answer;
      if (IAafPlaceLookup* lookup = AafPlaceLookup())
        answer = lookup->LookUpPlace(CutChars(place.GetName(), 20), place.CountryCode, time);
      placeFound = answer.PlaceFound;
      zoneOfPlaceUnknown = answer.PlaceFound && answer.ZoneName.empty();
      if (answer.PlaceFound) {
        place.SetName(answer.Name);
        place.SetLongitude(answer.Longitude);
        place.SetLatitude(answer.Latitude);
        place.CountryCode = answer.Country;
      }
      time.SetLMTLongitude(place.GetLongitude());
      time.SetZoneName(answer.ZoneName);
      // Local mean time is the place's own: its name already set the offset
      // of the longitude.
      if (!time.IsLocalMeanTime()) time.SetZoneOffset(answer.ZoneOffset);
    }
  } else {
    // A chart without a place (a heliocentric one) keeps the zone its clock
    // time was read in all the same.
    time.SetZoneName(AafValueOrEmpty(head.GetZoneText()));
  }

  const TAafValue jd = GetAafB93Value(&head, 2);
  double offset = 0.0;
  const bool zoneGiven = AafZoneOffset(head, offset);
  // The day number of a secondary progression is taken by the kind itself;
  // its zone, where the record gives no day number, counts as every kind's.
  if (jd.Ok()) {
    // The day number is written to five decimals (0.43 s), the clock time
    // to the second: where clock time, date and zone give the day number
    // within its rounding, they give the moment, and a chart that goes
    // through the file keeps its axes to the second of arc.
    if (kind_ != hkSekundaer) SetAafMoment(time, hour.Ok(), jd, zoneGiven, offset);
  } else if (zoneGiven) {
    // Many programs write the moment only as clock time and zone. The
    // zone's name goes with it where it names this offset.
    if (std::fabs(time.GetZoneOffset() - offset) > 1e-9 || time.IsLocalMeanTime())
      time.SetZoneName(AafValueOrEmpty(head.GetZoneText()));
    time.SetZoneOffset(offset);
  }
  // Coordinates without a zone: the clock time was kept in the zone of the
  // place on that date. Where nobody knows that zone, the clock time stands
  // for Universal Time, and the record says no more when written back.
  if (coordinatesGiven && !jd.Ok() && !zoneGiven && !time.IsLocalMeanTime()) {
    TAafPlaceAnswer answer;
    if (IAafPlaceLookup* lookup = AafPlaceLookup())
      answer = lookup->ZoneAtCoordinates(CutChars(GetOrt().GetName(), 20), GetOrt().CountryCode,
                                         GetOrt().GetLongitude(), GetOrt().GetLatitude(), time);
    if (!answer.ZoneName.empty()) {
      time.SetZoneName(answer.ZoneName);
      if (!time.IsLocalMeanTime()) time.SetZoneOffset(answer.ZoneOffset);
    } else {
      time.SetZoneOffset(0.0);
      ZoneNotFound = 1;
    }
  }
  // A place that the database knows but whose zone nobody knows: the clock
  // time stands for Universal Time, as for coordinates without a zone.
  if (zoneOfPlaceUnknown && !jd.Ok() && !zoneGiven && !time.IsLocalMeanTime()) ZoneNotFound = 1;
  // A place that neither the record nor the place database knows is no
  // place at 0° 0°: the horoscope goes without one.
  if (!placeFound) {
    PlaceNotFound = jd.Ok() || zoneGiven ? 1 : 2;
    SetPlaceKnown(false);
  }
  CEphTime& birth = GetBirthTime();
  if (&birth != &time) {
    const TAafValue jd = GetAafB93Value(&head, 9);
    if (jd.Ok()) birth.SetJulianDayKeepLocal(jd.Value);
  }

  // A birth without its time has no houses, whatever line the record has
  // or lacks for them.
  const int system = IsTimeKnown() && time.GetTimeUnknown() ? hsOhneHaeuser : head.GetHouseSystem();
  SetHouseSystem(system);
  if (system == hsEqualdef) {
    if (auto* equal = dynamic_cast<CHausEqual*>(haus_.get()))
      equal->SetFormulaText(FormatFloatDot(0, 4, head.GetHouseValue()));
  }

  // Positions are always computed afresh; the position and house chunks of
  // the record are not read back.
  SetHousesDirty(true);
  RecomputePlanets(cwNoMark);
  for (int i = 0; i <= 13; ++i) PlanetObject(i)->SetDirty(true);

  ApplySettingsPointSelection();
  DataPresent = 1;
}

void THorBasis::StoreToAaf(std::unique_ptr<TChunkHead>& chunk) {
  WriteAafHoroscopeChunks(kAafA93, std::string(), acmFull, chunk, *this);
  // The exchange format has no word for a heliocentric chart: another
  // program reads the birth, this one the chart it was.
  if (chunk && HelioDefault) chunk->SetChunkNamedValue(kAafInfo, "Helio", "1");
}
