#include "calc/kinds/derived.h"

#include <cstdlib>

#include "calc/aaf_format.h"
#include "calc/horoscope_exchange.h"
#include "calc/horoscope_record.h"
#include "core/log.h"
#include "core/parse.h"
#include "core/text_services.h"

namespace {

// The transits mirror their moment with direction -1; that is no converse
// direction and gets no mark in the title.
bool IsTransitKind(int kind) { return kind == 10 || kind == 13 || kind == 32; }

bool IsPrimaryKind(int kind) { return kind == 7 || (kind >= 33 && kind <= 36); }

// The Multi direction, the transit and the solar cycle carry their
// direction too: without it a converse chart of these kinds would come back
// from an exchange file as a forward one. The prenatal chart is converse by
// its kind.
bool CarriesAafDirection(int kind) {
  return kind == 5 || kind == 6 || kind == 8 || kind == 10 || kind == 11 || kind == 14 || kind == 32 ||
         IsPrimaryKind(kind);
}

std::string Normalized(const std::string& text) {
  return NormalizeText(text, kNormTrimLeft | kNormTrimRight | kNormUpper);
}

}  // namespace

THorErgBasis::THorErgBasis(int kind) : THorBasis(kind), birthTime_(std::make_unique<CEphTime>()) {
  Clear();
  AgeFlag = 1;
  // The base hooked the own time as birth time before this one existed.
  HookChangeEvents(true);
}

THorErgBasis::~THorErgBasis() { birthTime_->ClearChangeNotification(); }

std::string THorErgBasis::GetKindTitle(int width) const {
  if (width == -1) return THorBasis0::GetKindTitle(-1);
  std::string title = THorBasis0::GetKindTitle(0);
  if (direction_ == -1 && !IsTransitKind(GetKind())) title = "R-" + title;
  return width != 0 ? TruncateWithDots(title, width) : title;
}

void THorErgBasis::TakeOverBase(THorBasis0& base) {
  THorBasis::TakeOverBase(base);
  GetTime().Assign(HoroscopeSettings().ClockTime());
}

// The moment with the zone it was given in: a transit asked for at 14:30
// MESZ shows 14:30 MESZ for everybody.
void THorErgBasis::TakeOverEvent(THorErgBasis& other) { SetTime(other.GetTime()); }

void THorErgBasis::TakeOverChoices(const THorErgBasis& other) {
  SetDirection(other.GetDirection());
  SetKey(other.GetKey());
}

void THorErgBasis::SetEventMoment(double julianDay) {
  CTime moment(GetTime());
  moment.SetJulianDay(julianDay);
  SetTime(moment);
}

bool THorErgBasis::SameParameters(THorBasis& other) {
  auto* derived = dynamic_cast<THorErgBasis*>(&other);
  return derived != nullptr && derived->direction_ == direction_ && derived->key_ == key_;
}

void THorErgBasis::Clear() {
  THorBasis::Clear();
  birthTime_->Clear();
  key_ = 1;
  int direction = direction_;
  const TEntryDefaults d = HoroscopeSettings().EntryDefaults();
  const int kind = GetKind();
  if (kind == 5) {
    direction = d.SolarArcDirection;
    key_ = d.SolarArcKey;
  } else if (kind == 11) {
    direction = d.LunarArcDirection;
    key_ = d.LunarArcKey;
  } else if (IsPrimaryKind(kind)) {
    direction = d.PrimaryDirection;
    key_ = d.PrimaryKey;
  } else if (kind == 8) {
    direction = d.TertiaryDirection;
    key_ = d.TertiaryKey;
  } else if (kind == 14) {
    direction = d.MultiDirection;
    key_ = d.MultiKey;
  } else if (kind == 6) {
    direction = d.SecondaryDirection;
  }
  SetDirection(direction);
  chosenMoment_.reset();
  chosenYear_.reset();
  DerivedKind = 1;
}

void THorErgBasis::Assign(THorBasis0& source0) {
  THorBasis::Assign(source0);
  auto* source = dynamic_cast<THorErgBasis*>(&source0);
  if (source == nullptr) {
    LogMsg(1, "THorErgBasis.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  birthTime_->Assign(*source->birthTime_);
  SetStored(1);
  HookChangeEvents(true);
  direction_ = source->direction_;
  key_ = source->key_;
  chosenMoment_ = source->chosenMoment_;
  chosenYear_ = source->chosenYear_;
}

void THorErgBasis::InitFromArec(const TARec& rec) {
  THorBasis::InitFromArec(rec);
  HookChangeEvents(false);
  // The same moment once more, keeping the local date and hour: this settles
  // the calendar of the birth time.
  birthTime_->SetJulianDayKeepLocal(ArecGetReal48(rec, kArecBirthDay) +
                                    ArecGetAngleSigned(rec, kArecBirthUtHour) / 24.0);
  const int directedKey = static_cast<std::int8_t>(rec[kArecKindByte]);
  direction_ = directedKey < 0 ? -1 : 1;
  // Byte 0 is no key a derived kind writes; it reads as the default key.
  key_ = directedKey == 0 ? 1u : static_cast<std::uint32_t>(std::abs(directedKey));
  HookChangeEvents(true);
}

void THorErgBasis::StoreToArec(TARec& rec) {
  THorBasis::StoreToArec(rec);
  rec[kArecKindByte] = static_cast<std::uint8_t>(direction_ * static_cast<int>(key_));
}

void THorErgBasis::InitFromAaf(TChunkHead& head) {
  THorBasis::InitFromAaf(head);
  HookChangeEvents(false);
  // The record head holds the birth; the base read the event from the
  // sub-record.
  CEphTime& birth = *birthTime_;
  if (const TAafDate date = ReadAafDate(head.GetValue(4)); date.Read) {
    birth.SetDate(date.Day, date.Month, date.Year);
    birth.SetCalendar(date.Calendar);
  }
  const TAafValue hour = GetAafB93Value(&head, 8);
  if (hour.Ok()) birth.SetLocalHour(hour.Value);
  const TAafValue julianDay = GetAafB93Value(&head, 9);
  if (julianDay.Ok()) {
    const TAafValue zone = GetAafB93Value(&head, 12);
    const TAafValue summer = GetAafB93Value(&head, 13);
    SetAafMoment(birth, hour.Ok(), julianDay, zone.Ok(), zone.Ok() ? -(zone.Value + (summer.Ok() ? summer.Value : 0.0)) : 0.0);
  }
  COrt& place = GetOrt();
  place.SetName(AafValueOrEmpty(head.GetValue(6)));
  place.CountryCode = AafValueOrEmpty(head.GetValue(7));
  // Longitude and latitude both from the coordinate line of the record head,
  // the line that belongs to the birth.
  const TAafValue longitude = GetAafB93Value(&head, 11);
  if (longitude.Ok()) place.SetLongitude(longitude.Value);
  const TAafValue latitude = GetAafB93Value(&head, 10);
  if (latitude.Ok()) place.SetLatitude(latitude.Value);
  place.SizeCode = 255;
  // The record's head gives the birth's offset but not its zone's name.
  if (julianDay.Ok() && birth.GetZoneName().empty() && !birth.IsLocalMeanTime())
    TakeBirthZoneOfPlace(birth, place, true);
  HookChangeEvents(true);
  SetStored(1);
  int direction = direction_;
  ReadAafDirectionAndKey(head, GetKind(), direction, key_);
  direction_ = static_cast<std::int8_t>(direction);
  ReadAafKindValues(head);
}

void THorErgBasis::StoreToAaf(std::unique_ptr<TChunkHead>& chunk) {
  // The record head holds the birth without names; the information chunk
  // follows it before the sub-record, so that it belongs to the head.
  WriteAafHoroscopeChunks(kAafA93, std::string(), acmBirth, chunk, *this);
  chunk->SetChunkNamedValue(kAafInfo, "Sub", "1");
  std::unique_ptr<TChunkHead> event;
  WriteAafHoroscopeChunks(kAafSub, "SUB1_" + GetAafKindAbbrev(GetKind()), acmFull, event, *this);
  chunk->Last()->InsertAfter(std::move(event));
  WriteAafDirectionAndKey(*chunk, GetKind(), direction_, key_);
  WriteAafKindValues(*chunk);
}

void ReadAafDirectionAndKey(TChunkHead& head, int kind, int& direction, std::uint32_t& key) {
  auto named = [&head](const char* name) { return Normalized(head.GetChunkNamedValue(kAafInfo, name)); };
  if (CarriesAafDirection(kind)) direction = named("Direction") == "-1" ? -1 : 1;
  if (kind == 5) key = named("VelSun") == "VELSUNRADIX" ? 2 : 1;
  if (kind == 11) key = named("VelMoon") == "VELMOONRADIX" ? 2 : 1;
  if (IsPrimaryKind(kind)) key = named("Primaer-Key") == "1GRADPROJAHR" ? 2 : 1;
  if (kind == 14) {
    const std::string v = named("Multi");
    const char c = v.empty() ? '\0' : v[0];
    key = c >= '1' && c <= '3' ? static_cast<std::uint32_t>(c - '0') : c == 'O' ? 4 : c == 'W' ? 5 : 1;
  }
  if (kind == 8) {
    const std::string v = named("Tertiaer-Key");
    key = v == "TD2" ? 2 : v == "TD4" ? 3 : v == "TD12" ? 4 : v == "TD24" ? 5 : v == "TERTIAER-2" ? 6 : 1;
  }
}

void WriteAafDirectionAndKey(TChunkHead& head, int kind, int direction, std::uint32_t key) {
  auto set = [&head](const char* name, const std::string& text) { head.SetChunkNamedValue(kAafInfo, name, text); };
  if (CarriesAafDirection(kind) && direction == -1) set("Direction", "-1");
  if (kind == 5 && key == 2) set("VelSun", "VelSunRadix");
  if (kind == 11 && key == 2) set("VelMoon", "VelMoonRadix");
  if (IsPrimaryKind(kind) && key == 2) set("Primaer-Key", "1GradProJahr");
  if (kind == 14) {
    static const char* const kVariants[] = {"1", "2", "3", "O", "W"};
    if (key >= 1 && key <= 5) set("Multi", kVariants[key - 1]);
  }
  if (kind == 8 && key >= 2 && key <= 6) {
    static const char* const kKeys[] = {"TD2", "TD4", "TD12", "TD24", "Tertiaer-2"};
    set("Tertiaer-Key", kKeys[key - 2]);
  }
}
