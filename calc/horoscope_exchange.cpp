// The common mapping between a horoscope and its file record or AAF record.

#include "calc/horoscope_exchange.h"

#include <cmath>
#include <vector>

#include "calc/aaf_format.h"
#include "calc/horoscope.h"
#include "calc/horoscope_record.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/parse.h"
#include "core/text_services.h"

namespace {

std::vector<std::uint8_t> SettingsSelection() {
  const IHoroscopeSettings& settings = HoroscopeSettings();
  std::vector<std::uint8_t> selection(40, 0);
  for (int p = 0; p < 40; ++p) selection[static_cast<std::size_t>(p)] = settings.DefaultPointSelected(p) ? 1 : 0;
  return selection;
}

// The record keeps the longitudes, latitudes and speeds of list positions 1
// to 11; the points are read as they stand, without the divisional or
// mundane view of the display.
constexpr int kRecordPoints = 11;

IAafPlaceLookup* g_placeLookup = nullptr;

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

}  // namespace

IAafPlaceLookup* AafPlaceLookup() { return g_placeLookup; }
void SetAafPlaceLookup(IAafPlaceLookup* lookup) { g_placeLookup = lookup; }

// --- the horoscope-file record ---------------------------------------------------

void THorBasis::StoreToArec(TARec& rec) {
  if ((helio_ != 0) != (HelioDefault != 0)) SetHeliocentric(HelioDefault != 0);

  TArecData d;
  d.First = GetVorname();
  d.Surname = GetNachname();
  d.Note = note_;
  d.Source = source_;
  for (std::size_t i = 0; i < 6; ++i) d.Codes[i] = codes_[i];
  const COrt& place = GetOrt();
  d.Place = place.GetName();
  d.Zone = GetTime().GetZoneName();
  d.Country = place.CountryCode;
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
  for (int i = 1; i <= kRecordPoints; ++i) {
    CPlanBasis* point = PlanetObject(i);
    const auto k = static_cast<std::size_t>(i - 1);
    d.Longitudes[k] = point->GetLongitude();
    d.Speeds[k] = point->GetSpeed();
    if (i >= 2 && i <= 10) d.Latitudes[k - 1] = point->GetLatitude();
  }
  ComputeIfDirty(this);
  for (int i = 1; i <= 6; ++i) d.Cusps[static_cast<std::size_t>(i - 1)] = Houses().GetCusp(i);
  // A Sun read from a record has its distance from there as well; asking for
  // it must not compute the whole chart afresh (a record may lie outside
  // the ephemeris files and still be stored again).
  CPlanBasis* sun = PlanetObject(1);
  const std::uint32_t fromRecord = sun->Flags() & pfFromRecord;
  sun->ChangeFlags(0, fromRecord);
  d.SunDistance = sun->GetDistance();
  sun->ChangeFlags(fromRecord, 0);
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
  }

  RecordFlag = d.Flag ? 1 : 0;
  NoteNumber = d.NoteNumber;
  ApplyPointSelection(SettingsSelection());
  DataPresent = 1;
}

// --- the AAF exchange record ----------------------------------------------------

void THorBasis::InitFromAaf(TChunkHead& /*head*/) {}

void THorBasis::StoreToAaf(std::unique_ptr<TChunkHead>& /*chunk*/) {}
