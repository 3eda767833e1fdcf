// The derived-kind base (birth time of its own, direction and key) and the
// return kinds: solar, lunar, lunation and Personar returns.

#include <cmath>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "tests/calc/aaf_text.h"
#include "calc/aaf_format.h"
#include "calc/astro/ephemeris.h"
#include "calc/astro/event_searches.h"
#include "calc/global_data.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/kind_groups.h"
#include "calc/kinds/returns.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "tests/calc/horoscope_fixture.h"
#include "tests/calc/astro/reference_positions.h"

namespace {

// The shared birth moment of most tests. Other moments are written as day offsets from it, so
// expected distances in days or years can be read straight from the test.
constexpr double kJd1986 = 2446636.0497;  // 1986 July 24, 13:11 UT
constexpr double kMunichLon = 11.5755, kMunichLat = 48.1372;

// Settings with the data-entry defaults a test chooses.
class TEntrySettings : public TDefaultHoroscopeSettings {
 public:
  // Starts as a copy of the default entry values, so a test needs to write just the fields it
  // cares about. EntryDefaults() returns the present state on each call, so changes made in the
  // middle of a test take effect from the next call on.
  TEntryDefaults Entry = TDefaultHoroscopeSettings().EntryDefaults();
  TEntryDefaults EntryDefaults() const override { return Entry; }
};

double SunAt(double jd) {
  double longitude = 0, speed = 0;
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function returning
  // void. After a failure the longitude is still returned and the test goes on.
  EXPECT_EQ(GetSunPosition(jd, longitude, speed), 0);
  return longitude;
}

double MoonAt(double jd) {
  double longitude = 0, speed = 0;
  EXPECT_EQ(GetMoonPosition(jd, longitude, speed), 0);
  return longitude;
}

double PlanetAt(int code, double jd) {
  double longitude = 0, speed = 0, latitude = 0, distance = 0;
  EXPECT_EQ(CalcPlanet(code, kMoonMotion, jd, longitude, speed, latitude, distance), 0);
  return longitude;
}

// The shorter arc between two longitudes, without sign. Bringing the difference into -180 to 180
// matters near 0 degrees Aries: 359.9999 and 0.0001 are 0.0002 apart, not 359.9998. The arguments
// may be raw differences of longitudes as well.
double Apart(double a, double b) { return std::fabs(NormRange(a - b, -180.0, 180.0)); }

// Reference rows of one body between 1800 and 2200, spread over the range.
std::vector<TReferencePosition> ReferenceRows(int code, int count) {
  std::vector<TReferencePosition> all;
  for (const TReferencePosition& r : LoadReferencePositions())
    if (r.frame == 'G' && r.code == code && r.jdTT > kJd1800 && r.jdTT < kJd2200) all.push_back(r);
  std::vector<TReferencePosition> chosen;
  // Takes the middle row of each of count equal slices. With 80 matching rows and a count of 4 the
  // indexes are 80*1/8 = 10, 30, 50 and 70. At least one row must match the code; if fewer rows
  // than count match, some are chosen more than once.
  for (int i = 0; i < count; ++i) chosen.push_back(all[all.size() * (2 * i + 1) / (2 * count)]);
  return chosen;
}

// The reference rows are timed in TT, while birth and event times are set in UT. EtToUt() takes
// its argument counted from kEphemerisDayZero, hence the subtraction; its result is used as a
// Julian day without further change.
double UtOf(const TReferencePosition& r) { return EtToUt(r.jdTT - kEphemerisDayZero); }

// Builds a return horoscope whose event still equals its birth. Writing through GetTime() sets the
// moment as given and starts no search; the return is looked for when a test calls SetTime(), a
// number setter or a year setter. The stored flag comes last because changes to the times clear
// it.
template <class Kind>
std::unique_ptr<Kind> Born(double birthUt) {
  auto h = std::make_unique<Kind>();
  h->GetOrt().SetLongitude(kMunichLon);
  h->GetOrt().SetLatitude(kMunichLat);
  h->GetBirthTime().SetJulianDay(birthUt);
  h->GetTime().SetJulianDay(birthUt);
  h->SetStored(1);
  return h;
}

class DerivedKindTest : public HoroscopeTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so that the settings installed below are the ones in force
    // during the test. They are passed by address, and a test changes them by writing to entry_.
    HoroscopeTest::SetUp();
    entry_.Selection.fill(true);
    SetHoroscopeSettings(&entry_);
  }
  TEntrySettings entry_;
};

// A horoscope file record and an AAF record, written and read back.
TARec StoredRecord(THorBasis& h) {
  TARec rec;
  h.StoreToArec(rec);
  return rec;
}


// The lines of an exchange record that survive a round trip unchanged. The
// record keeps the Julian day to 1e-5 day, so the cusps of the house line
// move by seconds of arc (the line is compared by its house system) and the
// zone offset may come back as -0.
std::vector<std::string> ComparableLines(TChunkHead& head) {
  std::vector<std::string> lines;
  const std::string text = AafRecordText(head);
  std::size_t start = 0;
  while (start < text.size()) {
    // Stops at either line-end character. A CR LF pair therefore yields an empty line in between,
    // which is skipped below.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    // Keeps the text before the first comma, which is the part naming the house system; a line
    // without a comma stays whole.
    if (line.rfind("#HPOS", 0) == 0) line = line.substr(0, line.find(','));
    // The nested searches find the third comma, and the line is cut there: "#B93:a,b,c,d" becomes
    // "#B93:a,b,c". The zone offset lies behind that point.
    if (line.rfind("#B93", 0) == 0) line = line.substr(0, line.find(',', line.find(',', line.find(',') + 1) + 1));
    lines.push_back(line);
  }
  return lines;
}

// --- the derived-kind base ---------------------------------------------------

TEST_F(DerivedKindTest, BirthTimeIsItsOwnObjectAndItsChangeRecomputes) {
  THorErgBasis h(10);
  EXPECT_EQ(h.DerivedKind, 1);
  EXPECT_EQ(h.AgeFlag, 1);
  EXPECT_NE(&h.GetBirthTime(), &h.GetTime());
  // Unlike the birth time, the birth place is no separate object: a change to one place is a
  // change to the other.
  EXPECT_EQ(&h.GetBirthOrt(), &h.GetOrt());

  h.GetTime().SetJulianDay(kJd1986);
  h.GetBirthTime().SetJulianDay(kJd1986 - 9000);
  // Set after both times, since changing them clears the flag. The 0 expected further down then
  // shows the effect of SetBirthTime().
  h.SetStored(1);
  EXPECT_DOUBLE_EQ(h.GetTime().GetJulianDay(), kJd1986);
  const double before = h.PlanetLongitude(1);
  CEphTime birth;
  birth.SetJulianDay(kJd1986 - 8000);
  h.SetBirthTime(birth);
  EXPECT_EQ(h.IsStored(), 0) << "a new birth time marks the horoscope changed";
  EXPECT_DOUBLE_EQ(h.GetBirthTime().GetJulianDay(), kJd1986 - 8000);
  EXPECT_DOUBLE_EQ(h.PlanetLongitude(1), before) << "the event moment stands";
}

// One kind with the direction and key that Clear() must give it under the settings written in the
// test body.
struct TClearCase {
  int kind;
  int expectedDirection;
  std::uint32_t expectedKey;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter,
// in place of a dump of the bytes of the struct.
void PrintTo(const TClearCase& c, std::ostream* os) {
  *os << "kind " << c.kind << ": direction " << c.expectedDirection << " key " << c.expectedKey;
}

class DerivedClearTest : public DerivedKindTest, public ::testing::WithParamInterface<TClearCase> {};

TEST_P(DerivedClearTest, ClearTakesDirectionAndKeyOfTheKindFromTheSettings) {
  // The values differ enough between the kinds to show which setting was read, and most differ
  // from the fallback of direction 1 and key 1.
  entry_.Entry.SolarArcDirection = -1;
  entry_.Entry.SolarArcKey = 2;
  entry_.Entry.LunarArcDirection = 1;
  entry_.Entry.LunarArcKey = 2;
  entry_.Entry.PrimaryDirection = -1;
  entry_.Entry.PrimaryKey = 3;
  entry_.Entry.TertiaryDirection = -1;
  entry_.Entry.TertiaryKey = 4;
  entry_.Entry.MultiDirection = 7;  // not a direction: +1
  entry_.Entry.MultiKey = 5;
  entry_.Entry.SecondaryDirection = -1;
  const TClearCase& c = GetParam();
  THorErgBasis h(c.kind);
  // A key that none of the settings holds, so a Clear() that leaves the key alone is noticed.
  h.SetKey(99);
  h.Clear();
  EXPECT_EQ(h.GetDirection(), c.expectedDirection) << "kind " << c.kind;
  EXPECT_EQ(h.GetKey(), c.expectedKey) << "kind " << c.kind;
  EXPECT_EQ(h.DerivedKind, 1);
}

// Kind 5 reads the solar arc values, 11 the lunar arc, 7 and 35 both the primary ones, 8 the
// tertiary and 14 the multi values. Kind 6 has a direction setting but gets key 1, and kinds 1 and
// 10 get 1 for both.
INSTANTIATE_TEST_SUITE_P(Kinds, DerivedClearTest,
                         ::testing::Values(TClearCase{5, -1, 2}, TClearCase{11, 1, 2}, TClearCase{7, -1, 3},
                                           TClearCase{35, -1, 3}, TClearCase{8, -1, 4}, TClearCase{14, 1, 5},
                                           TClearCase{6, -1, 1}, TClearCase{1, 1, 1}, TClearCase{10, 1, 1}));

TEST_F(DerivedKindTest, ConverseTitleCarriesRExceptForTransits) {
  struct {
    int kind;
    int direction;
    // Width 0 asks for the full title, -1 for the short form, and a positive width for a title cut
    // off with two dots. The short form carries no R even when the direction is -1, and kinds 10,
    // 13 and 32 never show it in these cases.
    int width;
    const char* title;
  } cases[] = {
      {5, -1, 0, "R-Sonnenbogen"}, {5, 1, 0, "Sonnenbogen"}, {5, -1, -1, "Sb"},
      {10, -1, 0, "Transit"},      {13, -1, 0, "Pränatal"},  {32, -1, 0, "Solar-Zyklus"},
      {6, -1, 5, "R-Se.."},
  };
  for (const auto& c : cases) {
    THorErgBasis h(c.kind);
    h.SetDirection(c.direction);
    EXPECT_EQ(h.GetKindTitle(c.width), c.title) << "kind " << c.kind << " width " << c.width;
  }
}

TEST_F(DerivedKindTest, TakeOverBaseTakesTheBirthAndSetsTheEventToTheClockTime) {
  // The clock lies 5000 days after the birth, so that an event wrongly copied from the radix would
  // not pass for the clock time.
  entry_.Time.SetJulianDay(kJd1986 + 5000);
  auto radix = Radix(kJd1986, kMunichLon, kMunichLat, 3);
  radix->SetNames("Anna", "Meier");
  THorErgBasis h(10);
  h.TakeOverBase(*radix);
  EXPECT_DOUBLE_EQ(h.GetBirthTime().GetJulianDay(), kJd1986);
  EXPECT_DOUBLE_EQ(h.GetTime().GetJulianDay(), kJd1986 + 5000);
  EXPECT_DOUBLE_EQ(h.GetOrt().GetLongitude(), kMunichLon);
  EXPECT_EQ(h.GetHouseSystem(), 3);
  EXPECT_EQ(h.DisplayName(), "Anna Meier");
  EXPECT_EQ(h.DerivedKind, 1);
}

TEST_F(DerivedKindTest, AssignCopiesBirthDirectionAndKeyButNotFromARadix) {
  THorErgBasis source(5);
  source.GetBirthTime().SetJulianDay(kJd1986);
  source.GetTime().SetJulianDay(kJd1986 + 100);
  source.SetDirection(-1);
  source.SetKey(2);
  THorErgBasis target(5);
  target.Assign(source);
  EXPECT_DOUBLE_EQ(target.GetBirthTime().GetJulianDay(), kJd1986);
  EXPECT_DOUBLE_EQ(target.GetTime().GetJulianDay(), kJd1986 + 100);
  EXPECT_EQ(target.GetDirection(), -1);
  EXPECT_EQ(target.GetKey(), 2u);
  EXPECT_TRUE(target.SameParameters(source));
  // The copied birth time is hooked: changing it marks the copy changed.
  target.GetBirthTime().SetJulianDay(kJd1986 + 1);
  EXPECT_EQ(target.IsStored(), 0);

  auto radix = Radix(kJd1986 - 50, kMunichLon, kMunichLat);
  THorErgBasis fromRadix(5);
  fromRadix.Assign(*radix);
  EXPECT_DOUBLE_EQ(fromRadix.GetTime().GetJulianDay(), kJd1986 - 50);
  // The expected value is taken from a cleared time, so the test does not depend on which Julian
  // day a cleared time holds.
  CEphTime cleared;
  cleared.Clear();
  EXPECT_DOUBLE_EQ(fromRadix.GetBirthTime().GetJulianDay(), cleared.GetJulianDay())
      << "a radix has no birth time of its own to copy";
  EXPECT_FALSE(fromRadix.SameParameters(*radix));
}

TEST_F(DerivedKindTest, RecordByte332HoldsDirectionTimesKey) {
  struct {
    int direction;
    std::uint32_t key;
    std::int8_t byte;
  } cases[] = {{1, 1, 1}, {-1, 1, -1}, {-1, 2, -2}, {1, 5, 5}, {-1, 6, -6}};
  for (const auto& c : cases) {
    THorErgBasis h(5);
    h.SetDirection(c.direction);
    h.SetKey(c.key);
    const TARec rec = StoredRecord(h);
    // The byte is signed: direction -1 with key 6 is stored as -6. The cast restores the sign
    // before comparing; on reading, the sign gives the direction and the absolute value the key.
    EXPECT_EQ(static_cast<std::int8_t>(rec[kArecKindByte]), c.byte);
    THorErgBasis back(5);
    // Starts from the opposite direction, so the right result must come from the record and not
    // from what the object held before.
    back.SetDirection(-c.direction);
    back.InitFromArec(rec);
    EXPECT_EQ(back.GetDirection(), c.direction) << int{c.byte};
    EXPECT_EQ(back.GetKey(), c.key) << int{c.byte};
    EXPECT_EQ(StoredRecord(back), rec);
  }
}

TEST_F(DerivedKindTest, AafNamedValuesCarryDirectionAndKeyOfTheKind) {
  struct {
    int kind;
    int direction;
    std::uint32_t key;
    const char* name;
    // Default values are left out of the text: key 1 writes no VelSun and direction 1 no
    // Direction.
    const char* text;  // "" when the value is absent
  } cases[] = {
      {5, -1, 2, "VelSun", "VelSunRadix"},   {5, 1, 1, "VelSun", ""},
      {11, -1, 2, "VelMoon", "VelMoonRadix"}, {7, 1, 2, "Primaer-Key", "1GradProJahr"},
      {34, -1, 1, "Direction", "-1"},         {6, 1, 1, "Direction", ""},
      {14, 1, 4, "Multi", "O"},               {14, 1, 5, "Multi", "W"},
      {14, 1, 2, "Multi", "2"},               {14, -1, 3, "Direction", "-1"},
      {8, -1, 5, "Tertiaer-Key", "TD24"},
      {8, 1, 6, "Tertiaer-Key", "Tertiaer-2"},
  };
  for (const auto& c : cases) {
    THorErgBasis h(c.kind);
    h.SetDirection(c.direction);
    h.SetKey(c.key);
    std::unique_ptr<TChunkHead> head = ThroughAafText(h);
    EXPECT_EQ(head->GetChunkNamedValue(kAafInfo, "Sub"), "1");
    EXPECT_EQ(head->GetChunkNamedValue(kAafInfo, c.name), c.text) << "kind " << c.kind;
    THorErgBasis back(c.kind);
    // With the opposite direction set beforehand, a record without a Direction value must actively
    // bring back +1. Kind 6 with direction 1 is such a case.
    back.SetDirection(-c.direction);
    back.InitFromAaf(*head);
    EXPECT_EQ(back.GetDirection(), c.direction) << "kind " << c.kind;
    EXPECT_EQ(back.GetKey(), c.key) << "kind " << c.kind;
  }
}

TEST_F(DerivedKindTest, AafTextsAreReadTrimmedAndWithoutRegardToCase) {
  struct {
    int kind;
    const char* values;
    int direction;
    std::uint32_t key;
  } cases[] = {
      {5, "Direction= -1 ,VelSun=velsunradix", -1, 2},
      {11, "VelMoon=anything", 1, 1},
      {14, "Multi=west", 1, 5},
      {14, "Multi=x", 1, 1},
      {8, "Tertiaer-Key=td12", 1, 4},
  };
  for (const auto& c : cases) {
    // The smallest record the reader needs here: a head line with a date, time and place, and the
    // line of named values under test.
    auto head = ParseAafRecord({"#A93:*,*,*,1.1.1990,12:00,Ort,D", std::string("#INFO_DALVOS:") + c.values});
    THorErgBasis h(c.kind);
    h.InitFromAaf(*head);
    EXPECT_EQ(h.GetDirection(), c.direction) << c.values;
    EXPECT_EQ(h.GetKey(), c.key) << c.values;
  }
}

// --- solar return ------------------------------------------------------------

// Arc seconds within which the program's Sun and Moon agree with the
// reference (the ephemeris accuracy), in degrees.
constexpr double kSunAccuracy = 3.0 / 3600;
constexpr double kMoonAccuracy = 10.0 / 3600;

TEST_F(DerivedKindTest, SolarReturnPutsTheSunBackOnItsBirthLongitude) {
  // Number 1 is the return at birth itself. Positive and negative numbers are both covered, as
  // they are converted to years in different ways.
  const int numbers[] = {1, 2, 14, 40, -2, -15};
  for (const TReferencePosition& r : ReferenceRows(1, 4)) {
    for (int n : numbers) {
      auto h = Born<THorSolar>(UtOf(r));
      h->SetSolarNumber(n);
      const double event = h->GetTime().GetJulianDay();
      // Whole years from birth to the return. Number 0 is not used, so both 1 and -1 mean the
      // birth itself: 14 gives 13 years after it, -15 gives 14 years before it.
      const int k = n > 0 ? n - 1 : n + 1;
      // Compares the program's Sun with itself, which tests how closely the search settles: 1e-5
      // degree is about one second of the Sun's motion. The next check uses the reference
      // longitude and so allows the wider error of the ephemeris.
      EXPECT_LT(Apart(SunAt(event), SunAt(UtOf(r))), 1e-5) << "JD " << r.jdTT << " number " << n;
      EXPECT_LT(Apart(SunAt(event), r.longitude), kSunAccuracy) << "JD " << r.jdTT << " number " << n;
      // Makes sure the right year was found, which the longitude alone cannot tell, as it is the
      // same at all returns.
      EXPECT_NEAR(event, UtOf(r) + k * 365.25, 1.5) << "JD " << r.jdTT << " number " << n;
      EXPECT_EQ(h->GetSolarNumber(), n);
      EXPECT_NEAR(h->PlanetLongitude(1), r.longitude, kSunAccuracy) << "the chart shows the return";
    }
  }
}

TEST_F(DerivedKindTest, SolarNumberYearAndEventTimeChooseTheReturn) {
  const double birth = kJd1986;
  const int birthYear = 1986;
  // A number of 0 becomes 1, and a year becomes its distance from the birth year plus one: 2000 -
  // 1986 + 1 = 15. Years before the birth year count the other way, so 1985 gives -2.
  struct {
    const char* what;
    std::function<void(THorSolar&)> act;
    int number;
    int yearsAfterBirth;
  } cases[] = {
      {"number 0", [](THorSolar& h) { h.SetSolarNumber(0); }, 1, 0},
      {"number -1", [](THorSolar& h) { h.SetSolarNumber(-1); }, -1, 0},
      {"number -2", [](THorSolar& h) { h.SetSolarNumber(-2); }, -2, -1},
      {"birth year", [&](THorSolar& h) { h.SetSolarYear(birthYear); }, 1, 0},
      {"year before", [&](THorSolar& h) { h.SetSolarYear(birthYear - 1); }, -2, -1},
      {"year 2000", [&](THorSolar& h) { h.SetSolarYear(2000); }, 15, 14},
      {"event 13.6 years on",
       [&](THorSolar& h) {
         CEphTime t;
         // An event between two returns goes back to the earlier one: 13.6 years on leads to the
         // return after 13 years, number 14.
         t.SetJulianDay(birth + 13.6 * 365.25);
         h.SetTime(t);
       },
       14, 13},
      {"event half a year before",
       [&](THorSolar& h) {
         CEphTime t;
         // Going back holds before the birth as well. Half a year before it, the last return is
         // the one a full year before birth, number -2.
         t.SetJulianDay(birth - 180);
         h.SetTime(t);
       },
       -2, -1},
  };
  for (const auto& c : cases) {
    auto h = Born<THorSolar>(birth);
    c.act(*h);
    EXPECT_EQ(h->GetSolarNumber(), c.number) << c.what;
    EXPECT_NEAR(h->GetTime().GetJulianDay(), birth + c.yearsAfterBirth * 365.25, 1.5) << c.what;
    EXPECT_LT(Apart(SunAt(h->GetTime().GetJulianDay()), SunAt(birth)), 1e-5) << c.what;
  }
}

TEST_F(DerivedKindTest, SolarEventOnTheReturnIsNotMovedAndTitleShowsTheNumber) {
  auto h = Born<THorSolar>(kJd1986);
  h->SetSolarNumber(35);
  const double event = h->GetTime().GetJulianDay();
  CEphTime same;
  same.Assign(h->GetTime());
  h->SetTime(same);
  // Compared exactly and not within a tolerance: setting an event that already is a return must
  // not search again and shift it by a rounding error, nor fall back a year.
  EXPECT_EQ(h->GetTime().GetJulianDay(), event);
  EXPECT_EQ(h->GetKindTitle(0), "35.Solar");
  EXPECT_EQ(h->GetKindTitle(-1), "So");
}

TEST_F(DerivedKindTest, SolarReturnHandsItsMomentOver) {
  // Nothing passes this object to the solar, yet its Time follows the event after both the number
  // setter and the year setter.
  TGlobalData handOver;
  auto h = Born<THorSolar>(kJd1986);
  h->SetSolarNumber(7);
  EXPECT_DOUBLE_EQ(handOver.Time.GetJulianDay(), h->GetTime().GetJulianDay());
  h->SetSolarYear(1990);
  EXPECT_DOUBLE_EQ(handOver.Time.GetJulianDay(), h->GetTime().GetJulianDay());
}

TEST_F(DerivedKindTest, SolarRhythmCycleCountsCyclesOfTheHouseRhythm) {
  entry_.Unit = 1;           // years
  entry_.UnitsPerHouse = 1;  // a cycle of twelve years
  auto h = Born<THorSolar>(kJd1986);
  // Set before the event time, because SetTime() works out the number and has to know by then that
  // it counts cycles instead of years.
  h->RhythmCycle = true;
  CEphTime t;
  t.SetJulianDay(kJd1986 + 30 * 365.25);
  h->SetTime(t);
  EXPECT_EQ(h->GetSolarNumber(), 3) << "30 years are the third cycle of 12 years";
  // Two full cycles lie before the third one: 2 * 12 * 365.2425 = 8765.82 days from birth to the
  // start of the present cycle.
  EXPECT_NEAR(h->GetBaseOffset(), 2 * 12 * 365.2425, 1e-6);
  EXPECT_NEAR(h->GetBaseJulianDay(), h->GetBirthTime().GetJulianDay() + 2 * 12 * 365.2425, 1e-6);
}

TEST_F(DerivedKindTest, SolarStepsYearByYearEvenWhenReturnsFallOnNewYear) {
  // Born 31 December 1985, 23:50 UT: the following returns fall early on
  // 1 January.
  CEphTime birth;
  // A return comes about 365.24 days after the one before, so number 2 falls into 1987 and the
  // year 1986 has none, while the leap year 1988 holds two, on 1 January and 31 December. Steps
  // counted by calendar year would go wrong here; they must follow the number.
  birth.SetUniversalTime(2446431.5 - 10.0 / 1440);
  auto h = Born<THorSolar>(birth.GetJulianDay());
  h->SetSolarNumber(2);
  ASSERT_EQ(h->GetTime().GetYear(), 1987);
  // The count includes the horoscope already shown, so 4 allows three steps and the fourth call
  // returns false.
  h->RemainingSteps = 4;
  for (int n = 3; n <= 5; ++n) {
    ASSERT_TRUE(h->StepNext());
    EXPECT_EQ(h->GetSolarNumber(), n);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), birth.GetJulianDay() + (n - 1) * 365.25, 1.5);
  }
  EXPECT_FALSE(h->StepNext());
}

TEST_F(DerivedKindTest, FailedReturnSearchIsReportedAndLeavesTheEvent) {
  auto solar = Born<THorSolar>(kJd1986);
  solar->SetSolarNumber(3);
  const double event = solar->GetTime().GetJulianDay();
  // The search cannot reach a return two billion years away. Number and event must both stay at
  // the last good return, so the two still belong together.
  EXPECT_THROW(solar->SetSolarNumber(2000000000), EMathError);
  EXPECT_EQ(solar->GetTime().GetJulianDay(), event);
  EXPECT_EQ(solar->GetSolarNumber(), 3);
  // An event time far out of reach of the years cannot even be given: the
  // time refuses a year its date code cannot hold, before any search starts.
  CEphTime far;
  far.Assign(solar->GetTime());
  EXPECT_THROW(far.SetJulianDay(kJd1986 + 4e8), EMathError);
  // The refused SetJulianDay() left far at the old event, so this sets a moment that already is a
  // return and nothing moves.
  solar->SetTime(far);
  EXPECT_EQ(solar->GetTime().GetJulianDay(), event);

  // A Personar record whose planet byte holds no planet.
  auto personar = Born<THorPersonar>(kJd1986);
  personar->SetPlanet(5);
  personar->SetPersonarYear(1990);
  TARec rec = StoredRecord(*personar);
  // Reading the record accepts this byte; the error comes with the first search that needs the
  // planet. The number stays at 5, which is 1990 - 1986 + 1, and the event stays as read.
  rec[kArecKindByte] = 200;
  THorPersonar broken;
  broken.InitFromArec(rec);
  const double stored = broken.GetTime().GetJulianDay();
  EXPECT_THROW(broken.SetPersonarYear(1995), EMathError);
  EXPECT_EQ(broken.GetTime().GetJulianDay(), stored);
  EXPECT_EQ(broken.GetPersonarNumber(), 5);
}

// --- lunar and lunation returns ------------------------------------------------

TEST_F(DerivedKindTest, LunarReturnIsTheLastOneUpToFifteenMinutesAfterTheEvent) {
  for (const TReferencePosition& r : ReferenceRows(2, 4)) {
    const double birth = UtOf(r);
    auto h = Born<THorLunar>(birth);
    CEphTime start;
    // About 36.6 lunar months after birth, so the start lies well between two returns and the
    // search has to go back to the earlier one.
    start.SetJulianDay(birth + 1000.3);
    h->SetTime(start);
    const double event = h->GetTime().GetJulianDay();
    EXPECT_LT(Apart(MoonAt(event), MoonAt(birth)), 1e-4) << "JD " << r.jdTT;
    EXPECT_LT(Apart(MoonAt(event), r.longitude), kMoonAccuracy) << "JD " << r.jdTT;
    // 1/96 day is 15 minutes. The event must lie within one month before this limit; 27.6 days is
    // slightly more than the mean month of 27.32 days, because its length varies.
    EXPECT_LE(event, start.GetJulianDay() + 1.0 / 96);
    EXPECT_GT(event, start.GetJulianDay() + 1.0 / 96 - 27.6);
  }
}

TEST_F(DerivedKindTest, LunarReturnTenMinutesAheadIsTakenTwentyMinutesAheadIsNot) {
  auto h = Born<THorLunar>(kJd1986);
  CEphTime start;
  start.SetJulianDay(kJd1986 + 500);
  h->SetTime(start);
  const double found = h->GetTime().GetJulianDay();
  struct {
    double minutesBefore;
    // Ten minutes before a return still selects it, being within the 15 minutes of grace; twenty
    // minutes before selects the one a month earlier. That one is checked to half a day, as the
    // length of the month varies.
    double expected;
  } cases[] = {{10, found}, {20, found - 27.32}, {0, found}};
  for (const auto& c : cases) {
    CEphTime t;
    t.SetJulianDay(found - c.minutesBefore / 1440);
    h->SetTime(t);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), c.expected, c.expected == found ? 1e-4 : 0.5) << c.minutesBefore;
  }
  h->RemainingSteps = 2;
  // Brings the event back to the known return, so that the step is measured from there whatever
  // the last row of the table left behind. Two remaining steps allow one move.
  h->SetTime(start);
  ASSERT_TRUE(h->StepNext());
  EXPECT_NEAR(h->GetTime().GetJulianDay(), found + 27.32, 0.5);
  EXPECT_LT(Apart(MoonAt(h->GetTime().GetJulianDay()), MoonAt(kJd1986)), 1e-4);
}

TEST_F(DerivedKindTest, LunationReturnRepeatsTheBirthDistanceOfMoonFromSun) {
  for (const TReferencePosition& r : ReferenceRows(2, 3)) {
    const double birth = UtOf(r);
    auto h = Born<THorLunation>(birth);
    CEphTime start;
    start.SetJulianDay(birth + 777.7);
    h->SetTime(start);
    const double event = h->GetTime().GetJulianDay();
    // The birth distance of the Moon ahead of the Sun, 0 to 360 degrees. As the Sun moves on
    // meanwhile, it repeats after 29.53 days on average and not after the 27.32 days of the lunar
    // return.
    const double elongation = Norm360(MoonAt(birth) - SunAt(birth));
    EXPECT_LT(Apart(MoonAt(event) - SunAt(event), elongation), 1e-4) << "JD " << r.jdTT;
    EXPECT_LE(event, start.GetJulianDay() + 1.0 / 96);
    EXPECT_GT(event, start.GetJulianDay() + 1.0 / 96 - 29.9);
    h->RemainingSteps = 2;
    ASSERT_TRUE(h->StepNext());
    EXPECT_NEAR(h->GetTime().GetJulianDay(), event + 29.53, 0.6);
    EXPECT_LT(Apart(MoonAt(h->GetTime().GetJulianDay()) - SunAt(h->GetTime().GetJulianDay()), elongation), 1e-4);
  }
}

// --- Personar ------------------------------------------------------------------

TEST_F(DerivedKindTest, PersonarPutsTheSunOnThePlanetsBirthLongitude) {
  struct {
    PointCode planet;
    int year;
    int number;
  } cases[] = {{5, 1989, 4}, {2, 1986, 1}, {10, 1984, -3}, {14, 2001, 16}};
  for (const auto& c : cases) {
    auto h = Born<THorPersonar>(kJd1986);
    h->SetPlanet(c.planet);
    h->SetPersonarYear(c.year);
    EXPECT_EQ(h->GetPersonarNumber(), c.number);
    const double event = h->GetTime().GetJulianDay();
    const double planet = PlanetAt(c.planet, kJd1986);
    EXPECT_LT(Apart(SunAt(event), planet), 1e-5) << int{c.planet};
    const int k = c.number > 0 ? c.number - 1 : c.number + 1;
    // The search starts from an even motion of the Sun and goes to the
    // nearest moment; the uneven motion moves it by a few days.
    const double expected = kJd1986 + (Norm360(planet - SunAt(kJd1986)) / 360 + k) * 365.25;
    EXPECT_NEAR(event, expected, 4.0) << int{c.planet};
  }
  auto h = Born<THorPersonar>(kJd1986);
  h->SetPlanet(5);
  h->SetPersonarYear(1988);
  EXPECT_EQ(h->GetKindTitle(0), "3.Ma-Personar");
}

TEST_F(DerivedKindTest, PersonarWithoutPlanetNumbersButDoesNotSearch) {
  auto h = Born<THorPersonar>(kJd1986);
  CEphTime t;
  t.SetJulianDay(kJd1986 + 1234.5);
  h->SetTime(t);
  h->SetPersonarYear(1980);
  // The number is still derived from the year, 1980 - 1986 - 1 = -7, but with no planet chosen
  // there is no longitude to search for, so the event stays exactly as set.
  EXPECT_EQ(h->GetPersonarNumber(), -7);
  EXPECT_EQ(h->GetTime().GetJulianDay(), kJd1986 + 1234.5);
}

TEST_F(DerivedKindTest, PersonarSeriesRunsThroughThePlanetsToTheTrueNode) {
  auto h = Born<THorPersonar>(kJd1986);
  h->SetPlanet(2);
  h->SetPersonarYear(1990);
  // More than the ten steps the series has, so the end comes from the list of planets and not from
  // this counter.
  h->RemainingSteps = 30;
  std::vector<int> planets;
  while (h->StepNext()) {
    planets.push_back(h->GetPlanet());
    EXPECT_LT(Apart(SunAt(h->GetTime().GetJulianDay()), PlanetAt(h->GetPlanet(), kJd1986)), 1e-5);
  }
  // The codes go up one by one to 11 and then jump to 14, after which StepNext() returns false.
  EXPECT_EQ(planets, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 14}));
}

// --- records and exchange records -------------------------------------------------

struct TReturnSetup {
  int kind;
  // Moves the event to a return. It needs the birth time and must run after that is set. The casts
  // to a reference throw if the factory built another type.
  std::function<void(THorBasis&)> set;
};

std::vector<TReturnSetup> ReturnSetups() {
  return {
      {1, [](THorBasis& h) { dynamic_cast<THorSolar&>(h).SetSolarNumber(-4); }},
      {2, [](THorBasis& h) { CEphTime t; t.SetJulianDay(kJd1986 + 90); h.SetTime(t); }},
      {28, [](THorBasis& h) { CEphTime t; t.SetJulianDay(kJd1986 + 400); h.SetTime(t); }},
      {12,
       [](THorBasis& h) {
         auto& p = dynamic_cast<THorPersonar&>(h);
         // The planet comes before the year, because setting the year starts the search and
         // without a planet no search is made.
         p.SetPlanet(7);
         p.SetPersonarYear(1999);
       }},
  };
}

TEST_F(DerivedKindTest, EveryReturnKindRoundTripsThroughTheFileRecord) {
  for (const TReturnSetup& s : ReturnSetups()) {
    std::unique_ptr<THorBasis> h = CreateReturnKind(s.kind);
    ASSERT_TRUE(h) << s.kind;
    h->SetNames("Anna", "Meier");
    h->GetOrt().SetLongitude(kMunichLon);
    h->GetOrt().SetLatitude(kMunichLat);
    h->GetBirthTime().SetJulianDay(kJd1986);
    h->GetTime().SetJulianDay(kJd1986);
    s.set(*h);
    const TARec rec = StoredRecord(*h);
    EXPECT_EQ(ArecGetInt16(rec, kArecKind), s.kind);
    std::unique_ptr<THorBasis> back = CreateReturnKind(s.kind);
    back->InitFromArec(rec);
    // Comparing all bytes of the two records also covers fields that have no check of their own
    // here.
    EXPECT_EQ(StoredRecord(*back), rec) << "kind " << s.kind;
    EXPECT_NEAR(back->GetTime().GetJulianDay(), h->GetTime().GetJulianDay(), 1e-6) << "kind " << s.kind;
    EXPECT_NEAR(back->GetBirthTime().GetJulianDay(), kJd1986, 1e-6) << "kind " << s.kind;
    EXPECT_EQ(back->GetKindTitle(0), h->GetKindTitle(0)) << "kind " << s.kind;
  }
}

TEST_F(DerivedKindTest, EveryReturnKindRoundTripsThroughTheExchangeRecord) {
  entry_.AafLpos = 0;  // positions are computed afresh when read; the text compares exactly
  for (const TReturnSetup& s : ReturnSetups()) {
    std::unique_ptr<THorBasis> h = CreateReturnKind(s.kind);
    h->SetNames("Anna", "Meier");
    h->GetOrt().SetName("München");
    h->GetOrt().CountryCode = "D";
    h->GetOrt().SetLongitude(kMunichLon);
    h->GetOrt().SetLatitude(kMunichLat);
    h->GetBirthTime().SetJulianDay(kJd1986);
    h->GetTime().SetJulianDay(kJd1986);
    h->SetHouseSystem(5);  // Regiomontanus: not the system a reader falls back on
    s.set(*h);
    std::unique_ptr<TChunkHead> head = ThroughAafText(*h);
    EXPECT_EQ(head->GetHorKind(), s.kind) << "the record is recognised as its kind";
    EXPECT_EQ(head->GetValue(1), "*") << "the head holds the birth without names";
    std::unique_ptr<THorBasis> back = CreateReturnKind(s.kind);
    back->InitFromAaf(*head);
    EXPECT_EQ(back->DisplayName(), "Anna Meier");
    EXPECT_NEAR(back->GetBirthTime().GetJulianDay(), kJd1986, 1e-5) << "kind " << s.kind;
    EXPECT_NEAR(back->GetTime().GetJulianDay(), h->GetTime().GetJulianDay(), 1e-5) << "kind " << s.kind;
    EXPECT_NEAR(back->GetOrt().GetLongitude(), kMunichLon, 1e-3);
    EXPECT_NEAR(back->GetOrt().GetLatitude(), kMunichLat, 1e-3);
    EXPECT_EQ(back->GetOrt().GetName(), "München");
    EXPECT_EQ(back->GetKindTitle(0), h->GetKindTitle(0)) << "kind " << s.kind;
    EXPECT_EQ(back->GetHouseSystem(), h->GetHouseSystem()) << "kind " << s.kind;
    EXPECT_EQ(back->IsStored(), 1);
    std::unique_ptr<TChunkHead> again;
    back->StoreToAaf(again);
    std::unique_ptr<TChunkHead> first;
    // The original is written once more, so both sides of the comparison come straight from a
    // horoscope, one of them after a round trip through the text.
    h->StoreToAaf(first);
    EXPECT_EQ(ComparableLines(*again), ComparableLines(*first)) << "kind " << s.kind;
  }
}

TEST_F(DerivedKindTest, SolarNumberFromAnExchangeRecordFollowsTheDayDistance) {
  struct {
    double days;
    // The distance is rounded to whole years: 200 days are 0.55 years, which gives one year and
    // number 2, while 100 days give none and number -1. Here zero years read as -1, unlike
    // SetSolarNumber(0), which gives 1.
    int number;
  } cases[] = {{10 * 365.25 + 1, 11}, {100, -1}, {-365.25, -2}, {200, 2}};
  for (const auto& c : cases) {
    THorSolar h;
    h.GetBirthTime().SetJulianDay(kJd1986);
    // Written directly, so the event is deliberately not a return; a reader that searched would
    // move it.
    h.GetTime().SetJulianDay(kJd1986 + c.days);
    std::unique_ptr<TChunkHead> head = ThroughAafText(h);
    THorSolar back;
    back.InitFromAaf(*head);
    EXPECT_NEAR(back.GetTime().GetJulianDay(), kJd1986 + c.days, 1e-5) << "reading does not search";
    EXPECT_EQ(back.GetKindTitle(0), std::to_string(c.number) + ".Solar") << c.days;
  }
}

TEST_F(DerivedKindTest, PersonarRoundTripsThroughTheExchangeRecord) {
  auto h = Born<THorPersonar>(kJd1986);
  h->SetPlanet(14);
  h->SetPersonarYear(1970);
  std::unique_ptr<TChunkHead> head = ThroughAafText(*h);
  THorPersonar back;
  back.InitFromAaf(*head);
  EXPECT_EQ(back.GetPlanet(), 14);
  EXPECT_EQ(back.GetPersonarNumber(), -17);

  struct {
    const char* values;
    int planet;
    int number;
  } texts[] = {{"Planet= ma ,Personar=12", 5, 12}, {"Planet=So,Personar= 7 ", 1, 7},
               {"Planet=Mars,Personar=x", 1, 1},   {"Personar=-2000", 1, -2000}, {"Personar=2001", 1, 1}, {"Personar=3.5", 1, 1}};
  for (const auto& t : texts) {
    auto parsed = ParseAafRecord({"#A93:*,*,*,1.1.1990,12:00,Ort,D", std::string("#INFO_DALVOS:") + t.values});
    THorPersonar p;
    p.InitFromAaf(*parsed);
    EXPECT_EQ(p.GetPlanet(), t.planet) << t.values;
    EXPECT_EQ(p.GetPersonarNumber(), t.number) << t.values;
  }
}

TEST_F(DerivedKindTest, FactoryOfTheFamilyKnowsOnlyItsCodes) {
  const int known[] = {1, 2, 12, 28};
  for (int kind : known) {
    std::unique_ptr<THorBasis> h = CreateReturnKind(kind);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->GetKind(), kind);
    EXPECT_EQ(h->DerivedKind, 1);
  }
  // Includes codes of other derived kinds, such as 10, 13 and 32. The factory answers these with
  // an empty pointer and does not throw.
  const int unknown[] = {0, 10, 13, 14, 21, 32, -1};
  for (int kind : unknown) EXPECT_FALSE(CreateReturnKind(kind)) << kind;
}

}  // namespace
