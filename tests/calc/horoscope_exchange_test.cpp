// A horoscope written into a file record or an AAF record and read back.
#include "calc/horoscope_exchange.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/horoscope_record.h"
#include "horoscope_fixture.h"

namespace {

struct TBirthCase {
  const char* label;
  const char* first;
  const char* surname;
  const char* zone;  // "LMT": local mean time at the place
  double offset;     // UT = local + offset
  int day, month, year;
  std::uint8_t calendar;  // 1 Julian, 2 Gregorian
  double localHour;       // whole minutes, so the record holds it exactly
  double longitude, latitude;
  int houseSystem;
  bool helio;
};

class ExchangeTest : public HoroscopeTest {
 protected:
  std::unique_ptr<THorBasis> Make(const TBirthCase& c) {
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    h->SetNames(c.first, c.surname);
    h->SetNotiz("Zwilling, Angabe der Mutter");
    h->SetSource("Geburtsurkunde Standesamt Köln");
    h->SetCode(1, "AB");
    h->SetCode(4, "xyz");
    h->GetOrt().SetName("Göttingen");
    h->GetOrt().CountryCode = "D";
    h->GetOrt().SizeCode = 60;
    h->GetOrt().SetLongitude(c.longitude);
    h->GetOrt().SetLatitude(c.latitude);
    CEphTime& t = h->GetTime();
    t.SetDate(c.day, c.month, c.year);
    t.SetCalendar(c.calendar);
    t.SetLocalHour(c.localHour);
    if (std::string(c.zone) == "LMT") {
      t.SetLMTLongitude(c.longitude);
      t.SetZoneName("LMT");
    } else {
      t.SetZoneName(c.zone);
      t.SetZoneOffset(c.offset);
    }
    h->SetHouseSystem(c.houseSystem);
    h->RecordFlag = 1;
    h->NoteNumber = 12;
    if (c.helio) {
      h->HelioDefault = 1;
      h->SetHeliocentric(true);
    }
    h->SetStored(1);
    return h;
  }
  // A fresh horoscope as the kind factory makes it for the record's kind.
  std::unique_ptr<THorBasis> Reader(const TARec& rec) {
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    if (ArecGetInt16(rec, kArecKind) == 27) {
      h->HelioDefault = 1;
      h->SetPlaceKnown(false);
    }
    return h;
  }
};

std::vector<TBirthCase> BirthCases() {
  std::vector<TBirthCase> cases = {
      {"TwoPartName", "Anna Maria", "Meier", "MEZ", -1.0, 14, 3, 1979, 2, 0.5, 9.93, 51.53, 1, false},
      {"LongNamesRaiseVersion", "Friederike Wilhelmine", "Müller-Lüdenscheidt", "MEZ", -1.0, 1, 1, 2000, 2, 12.0,
       13.4, 52.5, 1, false},
      {"FourCharacterZone", "Juan", "García", "AEST", -10.0, 5, 11, 1965, 2, 7.25, 151.2, -33.87, 1, false},
      {"LocalMeanTime", "Karl", "Gauß", "LMT", 0.0, 30, 4, 1777, 2, 6.0, 10.0, 51.9, 1, false},
      {"WestAndSouth", "Pedro", "Silva", "BRT", 3.0, 20, 8, 1970, 2, 15.5, -43.2, -22.9, 4, false},
      {"JulianDate", "Martin", "Luther", "LMT", 0.0, 10, 11, 1483, 1, 23.0, 11.55, 51.53, 6, false},
      {"Heliocentric", "", "Helios", "GMT", 0.0, 1, 1, 2000, 2, 12.0, 0.0, 0.0, 1, true},
  };
  // Every house-system code on one birth.
  for (int code = 0; code <= 24; ++code)
    cases.push_back({"HouseSystem", "Erika", "Mustermann", "MEZ", -1.0, 12, 6, 1985, 2, 14.5, 7.0, 48.5, code, false});
  return cases;
}

TEST_F(ExchangeTest, RecordStoredFilledAndStoredAgainKeepsItsBytes) {
  for (const TBirthCase& c : BirthCases()) {
    SCOPED_TRACE(std::string(c.label) + " house " + std::to_string(c.houseSystem));
    auto original = Make(c);
    TARec first;
    original->StoreToArec(first);
    EXPECT_EQ(original->DataPresent, 1);

    auto read = Reader(first);
    read->InitFromArec(first);
    TARec second;
    read->StoreToArec(second);
    EXPECT_EQ(first, second);

    // What the reader holds is the horoscope that was stored.
    EXPECT_EQ(read->GetVorname() + "|" + read->GetNachname(), std::string(c.first) + "|" + c.surname);
    EXPECT_EQ(read->GetTime().GetZoneName(), c.zone);
    EXPECT_EQ(read->GetTime().GetDateCode(), original->GetTime().GetDateCode());
    EXPECT_DOUBLE_EQ(read->GetTime().GetLocalHour(), c.localHour);
    EXPECT_NEAR(read->GetTime().GetJulianDay(), original->GetTime().GetJulianDay(), 1e-7);
    EXPECT_NEAR(read->GetTime().GetZoneOffset(), original->GetTime().GetZoneOffset(), 1e-5);
    EXPECT_EQ(read->GetHouseSystem(), c.helio ? 17 : original->GetHouseSystem());
    EXPECT_EQ(read->GetNotiz(), original->GetNotiz());
    EXPECT_EQ(read->GetSource(), original->GetSource());
    EXPECT_EQ(read->GetCode(4), "xyz");
    EXPECT_EQ(read->RecordFlag, 1);
    EXPECT_EQ(read->NoteNumber, 12);
    EXPECT_EQ(ArecGetInt16(first, kArecKind), c.helio ? 27 : 0);
    if (!c.helio) {
      EXPECT_EQ(read->GetOrt().GetName(), "Göttingen");
      EXPECT_NEAR(read->GetOrt().GetLongitude(), c.longitude, 1e-4);
      EXPECT_NEAR(read->GetOrt().GetLatitude(), c.latitude, 1e-4);
      // The chart is taken from the record, not computed again.
      EXPECT_NEAR(read->HouseCusp(1), original->HouseCusp(1), 1e-4);
      EXPECT_NEAR(read->PlanetLongitude(2), original->PlanetLongitude(2), 1e-4);
      EXPECT_FALSE(read->HousesDirty());
    }
  }
}

// A first name without surname is kept in the single-text form; read back
// it is split at its last word, and from then on the record keeps the
// two-part form: the display name never changes.
TEST_F(ExchangeTest, SingleTextNameReadsBackAsTheSameDisplayName) {
  auto original = Make({"", "Maria Theresia", "", "MES", -2.0, 2, 7, 1990, 2, 23.75, 9.93, 51.53, 1, false});
  TARec first;
  original->StoreToArec(first);
  EXPECT_EQ(first[0], 14);  // a short string: the single-text form

  auto read = Reader(first);
  read->InitFromArec(first);
  EXPECT_EQ(read->GetVorname(), "Maria");
  EXPECT_EQ(read->GetNachname(), "Theresia");
  EXPECT_EQ(read->DisplayName(), "Maria Theresia");

  TARec second;
  read->StoreToArec(second);
  auto again = Reader(second);
  again->InitFromArec(second);
  TARec third;
  again->StoreToArec(third);
  EXPECT_EQ(second, third);
}

// Records of dates that no ephemeris file covers still read and store
// unchanged: the chart comes from the record and is not computed.
TEST_F(ExchangeTest, RecordOfBcYearFilledAndStoredKeepsItsBytes) {
  TArecData d;
  d.First = "Gaius Iulius";
  d.Surname = "Caesar";
  d.Place = "Roma";
  d.Country = "I";
  d.Zone = "LMT";
  d.LocalDay = 15;
  d.LocalMonth = 3;
  d.LocalYear = -44;
  d.LocalHour = 11.0;
  d.Longitude = 12.5;
  d.Latitude = 41.9;
  // 15 March 44 BC (Julian) begins at Julian day 1705425.5; local mean time at
  // 12.5 degrees east is 50 minutes ahead of UT.
  d.DayJd = 1705425.5;
  d.BirthDayJd = 1705425.5;
  d.UtHour = 11.0 - 50.0 / 60.0;
  d.BirthUtHour = d.UtHour;
  d.HouseSystem = 1;
  for (std::size_t i = 0; i < 11; ++i) d.Longitudes[i] = 17.5 * static_cast<double>(i + 1);
  for (std::size_t i = 0; i < 6; ++i) d.Cusps[i] = 120.0 + 30.0 * static_cast<double>(i);
  d.Speeds[1] = 13.25;
  d.SunDistance = 0.9951;
  TARec first;
  StoreArecData(d, first);

  auto read = Reader(first);
  read->InitFromArec(first);
  EXPECT_EQ(read->GetTime().GetYear(), -44);
  EXPECT_EQ(read->GetTime().GetCalendar(), 1);
  EXPECT_NEAR(read->GetTime().GetZoneOffset(), -50.0 / 60.0, 1e-6);
  TARec second;
  read->StoreToArec(second);
  EXPECT_EQ(first, second);
}

}  // namespace
