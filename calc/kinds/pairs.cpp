#include "calc/kinds/pairs.h"

#include <algorithm>
#include <cmath>

#include "calc/aaf_format.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_exchange.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_groups.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/log.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "core/texts.h"

namespace {

constexpr int kTablePositions = 40;
constexpr int kZoneNameGmt = 28;  // numbered text "GMT"
constexpr std::size_t kCusp4 = kArecCusps + 9;
constexpr std::size_t kMoonLongitude = kArecLongitudes + 3;
// The word of the SVH houses in the house line of an exchange record.
constexpr const char* kSvhHouseWord = "SVH";

// Where a composite record keeps member m: the whole day number of its
// moment and its UT hour. Member 0's hour sits behind the nine others.
std::size_t MemberDayOffset(int m) { return 286 + 3 * static_cast<std::size_t>(m); }
std::size_t MemberHourOffset(int m) { return m == 0 ? 316 : 256 + 3 * static_cast<std::size_t>(m); }

double GetDayNumber(const TARec& rec, std::size_t offset) {
  return static_cast<double>(rec[offset] | (rec[offset + 1] << 8) | (rec[offset + 2] << 16));
}

void SetDayNumber(TARec& rec, std::size_t offset, double julianDay0h) {
  const double day = std::clamp(std::trunc(julianDay0h), 0.0, static_cast<double>(0xFFFFFF));
  const auto code = static_cast<std::uint32_t>(day);
  rec[offset] = static_cast<std::uint8_t>(code & 0xFF);
  rec[offset + 1] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
  rec[offset + 2] = static_cast<std::uint8_t>((code >> 16) & 0xFF);
}

// The distance of two angles on the circle.
double ArcDistance(double a, double b) { return std::fabs(NormRange(a - b, -180.0, 180.0)); }

double MoonAt(double julianDay) {
  double longitude = 0.0, speed = 0.0;
  GetMoonPosition(julianDay, longitude, speed);
  return longitude;
}

std::string DisplayNameOf(const THorBasis* h) { return h != nullptr ? h->DisplayName() : std::string(); }

// A sub-record of a pair record that holds one of its members.
bool IsMemberSubRecord(const TChunkHead& head) {
  if (head.Type() != kAafSub) return false;
  const std::string& key = head.Key();
  const auto underscore = key.find('_');
  return underscore != std::string::npos && ClassOfAafWord(key.substr(underscore + 1)) == 4;
}

void ClearCodes(THorBasis& h) {
  for (int i = 1; i <= 6; ++i) h.SetCode(i, {});
}

}  // namespace

// ---------------------------------------------------------------- THorPaarBasis

THorPaarBasis::THorPaarBasis(int kind) : THorBasis(kind) {
  Clear();
  MemberCount = 2;
}

THorPaarBasis::~THorPaarBasis() { FreeMembers(); }

THorBasis* THorPaarBasis::Member(int index) const {
  return index >= 0 && index < MemberListCount() ? members_[static_cast<std::size_t>(index)].get() : nullptr;
}

void THorPaarBasis::FreeMembers() {
  // Members are copies: they never ask to be saved.
  for (auto& member : members_) member->SetStored(1);
  members_.clear();
}

void THorPaarBasis::AppendMember(std::unique_ptr<THorBasis> member) {
  member->SetStored(1);
  members_.push_back(std::move(member));
  if (MemberListCount() > MemberCount) MemberCount = static_cast<std::uint8_t>(std::min(MemberListCount(), 255));
}

std::unique_ptr<THorBasis> THorPaarBasis::CopyOf(THorBasis& horoscope) {
  std::unique_ptr<THorBasis> copy = HoroscopeEnvironment().CreateHoroscope(horoscope.GetKind());
  if (!copy) return nullptr;
  copy->Assign(horoscope);
  copy->SetHousesDirty(true);
  return copy;
}

void THorPaarBasis::SetStored(std::uint8_t stored) {
  THorBasis::SetStored(stored);
  for (auto& member : members_) member->SetStored(1);
}

void THorPaarBasis::Clear() {
  THorBasis::Clear();
  FreeMembers();
}

void THorPaarBasis::Assign(THorBasis0& source) {
  if (&source == this) return;
  THorBasis::Assign(source);
  auto* pair = dynamic_cast<THorPaarBasis*>(&source);
  if (pair == nullptr) {
    LogMsg(1, "THorPaarBasis.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  const std::uint8_t count = MemberCount;
  for (auto& member : pair->members_)
    if (auto copy = CopyOf(*member)) AppendMember(std::move(copy));
  MemberCount = count;
}

void THorPaarBasis::AddMember(THorBasis* horoscope) {
  if (horoscope == nullptr) return;
  std::unique_ptr<THorBasis> copy = CopyOf(*horoscope);
  if (!copy) {
    LogMsg(1, "THorPaarBasis.AddMember : keine Horoskopart " + std::to_string(horoscope->GetKind()));
    return;
  }
  AppendMember(std::move(copy));
  // A new member moves every midpoint and the mean moment.
  RecomputePlanets(cwEverything);
}

void THorPaarBasis::SetPair(THorBasis* a, THorBasis* b) {
  AddMember(a);
  AddMember(b);
  SetNotiz({});
  SetSource({});
  ClearCodes(*this);
  GetTime().SetZoneOffset(0.0);
  GetTime().SetZoneName(GetStringFromRes(kZoneNameGmt));
}

void THorPaarBasis::InitFromArec(const TARec& rec) { THorBasis::InitFromArec(rec); }

void THorPaarBasis::StoreToArec(TARec& rec) {
  THorBasis::StoreToArec(rec);
  rec[kArecKindByte] = MemberCount;
}

namespace {

// Places within an arc minute name the same town: exchange files write no
// finer coordinates than that of many places.
bool SamePlace(const COrt& a, const COrt& b) {
  constexpr double kArcMinute = 1.0 / 60.0;
  return a.GetName() == b.GetName() && std::fabs(a.GetLatitude() - b.GetLatitude()) < kArcMinute &&
         ArcDistance(a.GetLongitude(), b.GetLongitude()) < kArcMinute;
}

// Within a second.
bool SameMoment(const CEphTime& a, const CEphTime& b) { return std::fabs(a.GetJulianDay() - b.GetJulianDay()) < 1.0 / 86400.0; }

}  // namespace

int THorPaarBasis::MembersLostByArec() {
  if (members_.empty()) return mlNothing;
  // The record is written from a copy, which leaves this pair as it is, and
  // read back as a data file reads it.
  std::unique_ptr<THorBasis> copy = CopyOf(*this);
  std::unique_ptr<THorBasis> readBack = HoroscopeEnvironment().CreateHoroscope(GetKind());
  if (!copy || !readBack) return mlNothing;
  TARec rec{};
  copy->StoreToArec(rec);
  readBack->InitFromArec(rec);
  copy->SetStored(1);
  readBack->SetStored(1);
  auto* back = dynamic_cast<THorPaarBasis*>(readBack.get());
  int lost = mlNothing;
  for (int m = 0; m < MemberListCount(); ++m) {
    THorBasis& member = *members_[static_cast<std::size_t>(m)];
    // A member that is the pair's own moment and place (the stand-ins of a
    // pair read from a data file) brings nothing of its own.
    if (SamePlace(member.GetOrt(), GetOrt()) && SameMoment(member.GetTime(), GetTime())) continue;
    THorBasis* kept = back != nullptr ? back->Member(m) : nullptr;
    // A place without a name is one that a record rebuilt for a partner (a
    // pair read from a data file), no town a partner was born in.
    if (!member.GetOrt().GetName().empty() && (kept == nullptr || !SamePlace(member.GetOrt(), kept->GetOrt())))
      lost |= mlPlaces;
    if (kept == nullptr || !SameMoment(member.GetTime(), kept->GetTime())) lost |= mlTimes;
  }
  return lost;
}

void THorPaarBasis::InitFromAaf(TChunkHead& head) {
  Clear();
  THorBasis::InitFromAaf(head);
  head.Analyse();
  // A pair written without a place (an SVH before its members came) reads
  // back without one, not at 0°N 0°E.
  if (GetAafB93Value(&head, 3).Unknown && GetAafB93Value(&head, 4).Unknown) {
    SetPlaceKnown(false);
    // Such a pair names no place either: there was none to be found.
    if (AafValueOrEmpty(head.GetAafPlace()).empty()) PlaceNotFound = 0;
  }
  for (TChunkHead* sub = head.FirstChild(); sub != nullptr; sub = sub->NextSibling()) {
    if (!IsMemberSubRecord(*sub)) continue;
    std::unique_ptr<THorBasis> member = HoroscopeEnvironment().CreateHoroscope(hkRadix);
    if (!member) continue;
    member->InitFromAaf(*sub);
    AppendMember(std::move(member));
  }
  MemberCount = static_cast<std::uint8_t>(std::min(MemberListCount(), 255));
}

void THorPaarBasis::StoreToAaf(std::unique_ptr<TChunkHead>& chunk) {
  WriteAafHoroscopeChunks(kAafA93, std::string(), acmFull, chunk, *this);
  // The multiple kinds have no word of their own; a reader tells them from
  // the simple ones by their more than two members.
  int kind = GetKind();
  if (kind == 15) kind = hkComposit;
  if (kind == 16) kind = hkCombin;
  chunk->SetValue(3, GetAafKindAbbrev(kind));
  for (auto& member : members_) {
    std::unique_ptr<TChunkHead> sub;
    WriteAafHoroscopeChunks(kAafSub, "SUB1_PA", acmOwn, sub, *member);
    chunk->Last()->InsertAfter(std::move(sub));
  }
  // A multiple combin read from a data file knows its members only by
  // number; a reader tells it by its members, so each stands in as the
  // combin's own moment and place, the mean of them all.
  if (GetKind() == 16 && members_.empty()) {
    for (int m = 0; m < MemberCount; ++m) {
      std::unique_ptr<TChunkHead> sub;
      WriteAafHoroscopeChunks(kAafSub, "SUB1_PA", acmOwn, sub, *this);
      chunk->Last()->InsertAfter(std::move(sub));
    }
  }
}

bool THorPaarBasis::CheckOldDayNumber(double& day) {
  // The old writer put the day of 0h (a day number and a half) through the
  // three-byte angle code as a whole number, rounding half to even; R(x) is
  // what came back of x, plus the half.
  auto roundTrip = [](double x) { return std::nearbyint(x) + 0.5; };
  if (roundTrip(day) == day + 1.0) {
    day -= 1.0;
    return true;
  }
  return roundTrip(day - 1.0) == day - 1.0;
}

// ---------------------------------------------------------------- THorCompoBasis

THorCompoBasis::THorCompoBasis(int kind) : THorPaarBasis(kind) {
  Clear();
  MemberCount = 2;
}

void THorCompoBasis::Clear() {
  THorPaarBasis::Clear();
  // A composite has a place but no moment of its own, and its points have
  // no motion.
  SetPlaceKnown(true);
  SetTimeKnown(false);
  SetRhythmAllowed(false);
  DerivedKind = 0;
  TimeFromPositionAllowed = 0;
  HelioAllowed = 0;
  SpeedsMeaningful = 0;
  BirthPlaceComparable = 0;
  BirthTimeComparable = 0;
}

void THorCompoBasis::SetPair(THorBasis* a, THorBasis* b) {
  THorPaarBasis::SetPair(a, b);
  SetNames({}, JoinShortened(DisplayNameOf(a), "/", DisplayNameOf(b)));
  if (a != nullptr) GetOrt().Assign(a->GetOrt());
}

bool THorCompoBasis::ComputeMidpoints() {
  const int n = MemberListCount();
  if (n == 0) return false;
  // Every position first: the houses read the MC midpoint, which must be
  // computed here, not by a pass of its own that would take the houses
  // before they exist.
  PlanetObject(kTablePositions - 1);
  for (int p = 0; p < PointCount(); ++p) {
    CPlanBasis* point = PlanetObject(p);
    if (point == nullptr || !point->IsDirty() || !point->BelongsTo(this)) continue;
    const PointCode code = point->GetCode();
    double mean = 0.0, x = 0.0, y = 0.0;
    bool available = true;
    for (int j = 1; j <= n; ++j) {
      THorBasis& member = *members_[static_cast<std::size_t>(j - 1)];
      const double lambda = p < kTablePositions ? member.PlanetLongitude(p) : member.GetPointValue(code, 0);
      CPlanBasis* memberPoint = p < kTablePositions ? member.PlanetObject(p) : nullptr;
      if (memberPoint != nullptr && !memberPoint->IsAvailable()) available = false;
      mean = CompositeMeanAngle(j, mean, lambda);
      x += CosDeg(lambda);
      y += SinDeg(lambda);
    }
    // Of the n candidates 360/n apart, the one nearest the direction of the
    // vector sum. Members spread evenly round the circle have a sum of
    // length 0 and no direction: the running mean stands.
    if (std::hypot(x, y) > 1e-9 * n) {
      const double direction = ArcTan2Deg(y, x);
      for (int k = 0; k < n && ArcDistance(direction, mean) > 180.0 / n; ++k) mean = Norm360(mean - 360.0 / n);
    }
    point->SetLongitude(mean);
    // A midpoint with a member that has no such point is no position.
    if (available)
      point->ChangeFlags(0, pfAvailabilityTested);
    else
      point->ChangeFlags(pfAvailabilityTested, pfAvailable);
    point->ChangeFlags(0, pfFromRecord | pfLongitudeOnly);
    point->SetDirty(false);
  }
  if (CPlanBasis* sun = PlanetObject(1)) sun->SetDistance(1.0);
  return true;
}

void THorCompoBasis::CopyHousesToPoints() {
  const CHaus& houses = Houses();
  for (int p = 0; p < PointCount(); ++p) {
    auto* point = dynamic_cast<CPlanHaus*>(PointAt(p));
    if (point == nullptr || !point->BelongsTo(this)) continue;
    double longitude = 0.0;
    if (point->IsCuspPoint()) {
      longitude = houses.GetCusp(point->HouseNumber());
    } else if (point->IsAxisPoint()) {
      switch (point->HouseNumber()) {
        case 1: longitude = houses.GetAC(); break;
        case 7: longitude = houses.GetAC() + 180.0; break;
        case 10: longitude = houses.GetMC(); break;
        case 4: longitude = houses.GetMC() + 180.0; break;
        default: continue;
      }
    } else {
      continue;
    }
    point->SetLongitude(Norm360(longitude));
    point->SetDirty(false);
  }
}

double THorCompoBasis::CompositeRamc() {
  // The point itself, not PlanetLongitude: a mundane or divisional view must
  // not move the houses.
  CPlanBasis* mc = PlanetObject(13);
  const double longitude = mc != nullptr ? mc->GetLongitude() : 0.0;
  return ScaleTanAngle(longitude, CosDeg(kCompositeObliquity));
}

void THorCompoBasis::MarkPointsUnavailable() {
  for (int p = 0; p < PointCount(); ++p) {
    CPlanBasis* point = PointAt(p);
    if (point != nullptr && point->IsDirty() && point->BelongsTo(this))
      point->ChangeFlags(pfAvailabilityTested, pfAvailable | pfDirty);
  }
}

void THorCompoBasis::ComputeAll(int /*houseArgument*/, bool restrict) {
  if (!ComputeMidpoints()) MarkPointsUnavailable();
  if (restrict) RestrictPointSelection();
}

void THorCompoBasis::ComputeMidpointsAndHouses(bool restrict) {
  if (ComputeMidpoints()) {
    if (HousesDirty()) RunHouseComputation();
    CopyHousesToPoints();
  } else {
    MarkPointsUnavailable();
  }
  if (restrict) RestrictPointSelection();
}

void THorCompoBasis::ReadRecordMembers(const TARec& rec, int count, bool moonDecides) {
  const double mc = Norm360(ArecGetAngle(rec, kCusp4) + 180.0);
  const bool oldVersion = rec[kArecVersion] == 11;
  std::vector<double> days(static_cast<std::size_t>(count));
  std::vector<double> hours(static_cast<std::size_t>(count));
  bool allCertain = true;
  std::vector<bool> certain(static_cast<std::size_t>(count), true);
  for (int m = 0; m < count; ++m) {
    const auto i = static_cast<std::size_t>(m);
    days[i] = GetDayNumber(rec, MemberDayOffset(m)) + 0.5;
    hours[i] = ArecGetAngle(rec, MemberHourOffset(m));
    if (oldVersion) certain[i] = CheckOldDayNumber(days[i]);
    allCertain = allCertain && certain[i];
  }
  if (moonDecides && count == 2 && !allCertain) {
    // Twice the composite Moon is the sum of the two members' Moons: the
    // day of an uncertain member is the one that gives that sum.
    const double target = Norm360(2.0 * ArecGetAngle(rec, kMoonLongitude));
    const double t0 = days[0] + hours[0] / 24.0, t1 = days[1] + hours[1] / 24.0;
    const double m0 = MoonAt(t0), m1 = MoonAt(t1);
    const double m0Before = certain[0] ? m0 : MoonAt(t0 - 1.0);
    const double m1Before = certain[1] ? m1 : MoonAt(t1 - 1.0);
    double best = ArcDistance(Norm360(m0 + m1), target);
    int choice = 0;
    if (!certain[0] && ArcDistance(Norm360(m0Before + m1), target) < best) {
      best = ArcDistance(Norm360(m0Before + m1), target);
      choice = 10;
    }
    if (!certain[1] && ArcDistance(Norm360(m0 + m1Before), target) < best) {
      best = ArcDistance(Norm360(m0 + m1Before), target);
      choice = 1;
    }
    if (!certain[0] && !certain[1] && ArcDistance(Norm360(m0Before + m1Before), target) < best) choice = 11;
    if (choice == 10 || choice == 11) days[0] -= 1.0;
    if (choice == 1 || choice == 11) days[1] -= 1.0;
  }
  for (int m = 0; m < count; ++m) {
    const auto i = static_cast<std::size_t>(m);
    std::unique_ptr<THorBasis> member = HoroscopeEnvironment().CreateHoroscope(hkRadix);
    if (!member) continue;
    // Only the moment is kept; the member's place is rebuilt from the
    // composite's place with the composite MC culminating then.
    member->GetTime().SetZoneOffset(0.0);
    member->GetTime().SetJulianDay(days[i] + hours[i] / 24.0);
    member->GetOrt().Assign(GetOrt());
    SetLongitudeForMidheaven(member->GetOrt(), member->GetTime(), mc);
    // That place is no town the partner was born in: it goes without a name,
    // also into an exchange file.
    member->GetOrt().SetName({});
    member->GetOrt().CountryCode.clear();
    AppendMember(std::move(member));
  }
}

void THorCompoBasis::WriteRecordMembers(TARec& rec, int count) const {
  const int n = std::min({count, MemberListCount(), kMaxCompositeMembers});
  for (int m = 0; m < n; ++m) {
    const CEphTime& time = members_[static_cast<std::size_t>(m)]->GetTime();
    SetDayNumber(rec, MemberDayOffset(m), time.GetJulianDay0h());
    ArecSetAngle(rec, MemberHourOffset(m), time.GetUTHour());
  }
}

void THorCompoBasis::InitFromArec(const TARec& rec) {
  // A record read into a pair that already has members replaces them.
  FreeMembers();
  THorPaarBasis::InitFromArec(rec);
  // The record keeps no date for a pair without a moment of its own (its
  // day 0.0.0): the chart shows none, as for a composite of an exchange file.
  GetTime().SetTimeUnknown(true);
  ReadRecordMembers(rec, 2, GetKind() != 15);
  // Points beyond the record's own are midpoints of the members just built.
  for (int p = 14; p < PointCount(); ++p) {
    CPlanBasis* point = PointAt(p);
    if (point != nullptr && point->BelongsTo(this)) point->ChangeFlags(pfDirty, pfAvailabilityTested);
  }
  // The selection was restricted while the points still knew the members
  // before: a point the old pair lacked is shown again when the new one has it.
  ApplySettingsPointSelection();
}

void THorCompoBasis::StoreToArec(TARec& rec) {
  THorPaarBasis::StoreToArec(rec);
  WriteRecordMembers(rec, 2);
  rec[kArecLocalDay] = 0;
  rec[kArecLocalMonth] = 0;
  ArecSetInt16(rec, kArecLocalYear, 0);
  ArecSetAngle(rec, kArecLocalHour, 0.0);
  ArecSetReal48(rec, kArecDay, kCompositeRecordDay);
  ArecSetReal48(rec, kArecBirthDay, kCompositeRecordDay);
}

// ---------------------------------------------------------------- THorComposit

THorComposit::THorComposit(int kind) : THorCompoBasis(kind) {}

void THorComposit::ComputeAll(int /*houseArgument*/, bool restrict) { ComputeMidpointsAndHouses(restrict); }

// ---------------------------------------------------------------- THorXComposit

THorXComposit::THorXComposit(int kind) : THorCompoBasis(kind) {}

std::string THorXComposit::GetKindTitle(int width) const {
  const std::string title = std::to_string(MemberCount) + "er " + GetKindName(hkComposit);
  return width == -1 ? title : TruncateWithDots(title, width);
}

bool THorXComposit::MembersComplete() const {
  const int n = MemberListCount();
  return n >= 1 && n <= kMaxCompositeMembers && n == MemberCount;
}

void THorXComposit::AddMember(THorBasis* horoscope) {
  if (horoscope == nullptr) return;
  if (MemberListCount() >= kMaxCompositeMembers) {
    ConfirmBox("Ein Mehrfach-Composit kann höchstens " + std::to_string(kMaxCompositeMembers) +
                   " Horoskope verbinden.",
               mtError, mbOK);
    return;
  }
  const int before = MemberListCount();
  THorPaarBasis::AddMember(horoscope);
  if (MemberListCount() == before) return;
  std::string note = GetNotiz();
  if (!note.empty()) note += "/";
  SetNotiz(note + horoscope->DisplayName());
  SetNames({}, std::to_string(MemberCount) + "er Composit");
}

void THorXComposit::ComputeAll(int /*houseArgument*/, bool restrict) {
  if (MembersComplete() && ComputeMidpoints()) {
    if (HousesDirty()) RunHouseComputation();
    CopyHousesToPoints();
  } else {
    MarkPointsUnavailable();
  }
  if (restrict) RestrictPointSelection();
}

void THorXComposit::InitFromArec(const TARec& rec) {
  THorCompoBasis::InitFromArec(rec);
  const int count = rec[kArecKindByte];
  MemberCount = static_cast<std::uint8_t>(count);
  if (count == 0 || count > kMaxCompositeMembers) {
    // Such a record cannot say who the members are: the chart keeps the
    // record's own positions and shows no others.
    LogMsg(1, "Mehrfach-Composit mit " + std::to_string(count) + " Horoskopen kann nicht berechnet werden");
    for (int p = 14; p < kTablePositions; ++p) {
      CPlanBasis* point = PlanetObject(p);
      if (point != nullptr && point->BelongsTo(this)) point->ChangeFlags(pfAvailabilityTested, pfAvailable | pfDirty);
    }
    return;
  }
  FreeMembers();
  ReadRecordMembers(rec, count, false);
  MemberCount = static_cast<std::uint8_t>(count);
}

void THorXComposit::StoreToArec(TARec& rec) {
  THorCompoBasis::StoreToArec(rec);
  WriteRecordMembers(rec, kMaxCompositeMembers);
}

// ---------------------------------------------------------------- THorSVH

THorSVH::THorSVH(int kind) : THorCompoBasis(kind) {
  Clear();
  MemberCount = 2;
  SetPlaceKnown(false);
  recompute_ = 1;
}

THorSVH::~THorSVH() = default;

CHaus* THorSVH::TOwner::SvhMemberHouses(int member) {
  THorBasis* h = svh_.Member(member);
  return h != nullptr ? &h->Houses() : nullptr;
}

void THorSVH::TOwner::SvhRefreshMemberHouses(int member) {
  THorBasis* h = svh_.Member(member);
  if (h != nullptr && h->HousesDirty()) THorBasis::ComputeIfDirty(h);
}

void THorSVH::SetHouseSystem(int /*code*/) {
  // Whatever is asked, the SVH keeps its own houses.
  if (haus_ && haus_->SystemCode() == hsSVH) return;
  haus_ = std::make_unique<CHausSVH>(&owner_);
  SetHousesDirty(true);
}

std::string THorSVH::GetKindTitle(int width) const {
  std::string title = GetKindName(hkSVH);
  if (orientation_ == 1) title += " AC fest";
  if (orientation_ == 10) title += " MC fest";
  return width == -1 ? title : TruncateWithDots(title, width);
}

void THorSVH::Clear() {
  THorCompoBasis::Clear();
  const int axis = HoroscopeSettings().EntryDefaults().SvhFixedAxis;
  orientation_ = static_cast<std::uint8_t>(axis == 10 ? 10 : 1);
}

void THorSVH::Assign(THorBasis0& source) {
  if (&source == this) return;
  THorPaarBasis::Assign(source);
  auto* svh = dynamic_cast<THorSVH*>(&source);
  if (svh == nullptr) {
    LogMsg(1, "THorSVH.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  THorBasis::ComputeIfDirty(svh);
  const CHaus& from = svh->Houses();
  CHaus& to = Houses();
  to.SetAC(from.GetAC());
  to.SetMC(from.GetMC());
  for (int n = 1; n <= 6; ++n) to.SetCusp(n, from.GetCusp(n));
  for (int p = 0; p < svh->PointCount(); ++p) {
    CPlanBasis* src = svh->PointAt(p);
    if (src == nullptr || !src->BelongsTo(svh)) continue;
    CPlanBasis* dst = PlanetObject(p);
    if (dst == nullptr || !dst->BelongsTo(this)) continue;
    dst->SetLongitude(src->GetLongitude());
    dst->SetDirty(false);
  }
  orientation_ = svh->orientation_;
  recompute_ = svh->recompute_;
  SetHousesDirty(false);
}

void THorSVH::InitFromArec(const TARec& rec) {
  // The record's cusps stand; the members only give the midpoints.
  recompute_ = 0;
  THorCompoBasis::InitFromArec(rec);
  orientation_ = rec[kArecKindByte];
}

void THorSVH::InitFromAaf(TChunkHead& head) {
  THorCompoBasis::InitFromAaf(head);
  // The record's cusps stand, as they do in a data file: members that came
  // from a data file stand in for the partners with their moments only, and
  // their own houses would give other ones.
  TChunk* line = head.FindChunk(kAafHpos);
  if (line == nullptr || line->GetValue(1) != kSvhHouseWord) return;
  constexpr int kWritten[6] = {1, 2, 3, 10, 11, 12};
  double cusps[6] = {};
  for (int i = 0; i < 6; ++i) {
    std::int32_t error = 0;
    ParseZodiacPosTextEn(line->GetValue(i + 2), cusps[i], error, kStoredText);
    if (error != 0) return;
  }
  recompute_ = 0;
  CHaus& houses = Houses();
  for (int i = 0; i < 6; ++i) houses.SetCusp(kWritten[i], cusps[i]);
  houses.SetAC(cusps[0]);
  houses.SetMC(cusps[3]);
  SetHousesDirty(false);
}

void THorSVH::StoreToAaf(std::unique_ptr<TChunkHead>& chunk) {
  THorPaarBasis::StoreToAaf(chunk);
  // The exchange format has no word for these houses; the record keeps its
  // cusps under the word of the kind, among the pair's own lines, before
  // the members' sub-records.
  ComputeIfDirty(this);
  if (!chunk || HousesDirty()) return;
  TChunk* own = chunk.get();
  while (own->Next() != nullptr && !own->Next()->IsHead()) own = own->Next();
  auto line = std::make_unique<TChunk>(kAafHpos, GetAafChunkKey(kAafHpos));
  line->SetValue(1, kSvhHouseWord);
  constexpr int kWritten[6] = {1, 2, 3, 10, 11, 12};
  for (int i = 0; i < 6; ++i) line->SetValue(i + 2, FormatZodiacPosEn(Houses().GetCusp(kWritten[i])));
  own->InsertAfter(std::move(line));
}

void THorSVH::StoreToArec(TARec& rec) {
  THorCompoBasis::StoreToArec(rec);
  rec[kArecKindByte] = orientation_;
}

void THorSVH::SetToNow() { SetHouseSystem(hsSVH); }

void THorSVH::ComputeAll(int /*houseArgument*/, bool restrict) { ComputeMidpointsAndHouses(restrict); }

// ---------------------------------------------------------------- THorCombin

THorCombin::THorCombin(int kind) : THorPaarBasis(kind) {}

void THorCombin::SetPair(THorBasis* a, THorBasis* b) {
  THorPaarBasis::SetPair(a, b);
  SetNames({}, JoinShortened(DisplayNameOf(a), "+", DisplayNameOf(b)));
  if (a != nullptr && b != nullptr)
    GetTime().SetJulianDay((a->GetTime().GetJulianDay() + b->GetTime().GetJulianDay()) / 2.0);
  CombinePlaces(HoroscopeSettings().EntryDefaults().CombinPlace);
}

void THorCombin::CombinePlaces(int mode) {
  if (MemberListCount() < 2) return;
  const COrt& a = members_[0]->GetOrt();
  const COrt& b = members_[1]->GetOrt();
  double longitude = 0.0, latitude = 0.0;
  if (mode == 1) {
    GetOrt().SetName(JoinShortened(a.GetName(), "-", b.GetName()));
    double x = 0.0, y = 0.0, z = 0.0, radius = 0.0;
    AddPolarToVector(1.0, a.GetLongitude(), a.GetLatitude(), x, y, z);
    AddPolarToVector(1.0, b.GetLongitude(), b.GetLatitude(), x, y, z);
    CartesianToPolar(x, y, z, radius, latitude, longitude);
    longitude = NormRange(longitude, -180.0, 180.0);
  } else {
    GetOrt().SetName(JoinShortened(a.GetName(), "+", b.GetName()));
    // The mean on the shorter arc: two places on either side of the date
    // line meet at 180 degrees, not at Greenwich.
    const double first = a.GetLongitude();
    longitude = first + NormRange(b.GetLongitude() - first, -180.0, 180.0) / 2.0;
    longitude = NormRange(longitude, first - 180.0, first + 180.0);
    latitude = (a.GetLatitude() + b.GetLatitude()) / 2.0;
  }
  GetOrt().SetLongitude(longitude);
  GetOrt().SetLatitude(latitude);
}

void THorCombin::InitFromArec(const TARec& rec) {
  FreeMembers();
  THorPaarBasis::InitFromArec(rec);
  // The record keeps no member data: two stand-ins with the combin's own
  // place and moment.
  for (int m = 0; m < 2; ++m) {
    std::unique_ptr<THorBasis> member = HoroscopeEnvironment().CreateHoroscope(hkRadix);
    if (!member) continue;
    member->GetOrt().Assign(GetOrt());
    member->GetTime().Assign(GetTime());
    AppendMember(std::move(member));
  }
}

// ---------------------------------------------------------------- THorXCombin

THorXCombin::THorXCombin(int kind) : THorPaarBasis(kind) {}

std::string THorXCombin::GetKindTitle(int width) const {
  const std::string title = std::to_string(MemberCount) + "er " + GetKindName(hkCombin);
  return width == -1 ? title : TruncateWithDots(title, width);
}

void THorXCombin::InitFromArec(const TARec& rec) {
  THorPaarBasis::InitFromArec(rec);
  MemberCount = rec[kArecKindByte];
}

void THorXCombin::StoreToArec(TARec& rec) {
  THorPaarBasis::StoreToArec(rec);
  rec[kArecKindByte] = MemberCount;
}

void THorXCombin::AddMember(THorBasis* horoscope) {
  if (horoscope == nullptr) return;
  if (MemberListCount() == 0) {
    SetSource({});
    ClearCodes(*this);
    GetTime().SetZoneOffset(0.0);
    GetTime().SetZoneName(GetStringFromRes(kZoneNameGmt));
    SetNotiz({});
    GetTime().SetJulianDay(0.0);
  }
  const int before = MemberListCount();
  THorPaarBasis::AddMember(horoscope);
  const int n = MemberListCount();
  if (n == before) return;
  std::string note = GetNotiz();
  if (!note.empty()) note += "+";
  SetNotiz(note + horoscope->DisplayName());
  // The running mean of the members' moments, over the members in the list.
  GetTime().SetJulianDay((GetTime().GetJulianDay() * (n - 1) + horoscope->GetTime().GetJulianDay()) / n);
  SetNames({}, std::to_string(n) + "er Combin");
  CombineAllPlaces();
}

void THorXCombin::CombineAllPlaces() {
  const int n = MemberListCount();
  GetOrt().SetName("Ortemitte-" + std::to_string(n));
  if (n == 0) return;
  double x = 0.0, y = 0.0, z = 0.0, radius = 0.0, latitude = 0.0, longitude = 0.0;
  for (const auto& member : members_)
    AddPolarToVector(1.0, member->GetOrt().GetLongitude(), member->GetOrt().GetLatitude(), x, y, z);
  CartesianToPolar(x, y, z, radius, latitude, longitude);
  GetOrt().SetLongitude(NormRange(longitude, -180.0, 180.0));
  GetOrt().SetLatitude(latitude);
}

// ---------------------------------------------------------------- factory

std::unique_ptr<THorBasis> CreatePairKind(int kind) {
  switch (kind) {
    case 3: return std::make_unique<THorComposit>(kind);
    case 4: return std::make_unique<THorCombin>(kind);
    case 15: return std::make_unique<THorXComposit>(kind);
    case 16: return std::make_unique<THorXCombin>(kind);
    case 17: return std::make_unique<THorSVH>(kind);
    default: return nullptr;
  }
}
