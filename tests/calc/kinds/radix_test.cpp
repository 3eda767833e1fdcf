/*
 * Tests three sorts of chart: the radix in its ordinary and heliocentric form, a place chart whose
 * points come from a reference file, and a chart built on one planet that searches for whole
 * degrees. A shared fixture installs settings and a recording search environment before a test and
 * removes them afterwards, so charts reach both through global pointers. Two small helpers work
 * out planet positions independently, giving the degree searches a start moment and a check on
 * their result. The record and AAF tests write a chart, read it back and compare the field that is
 * particular to its kind.
 */
#include "calc/kinds/radix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "calc/aaf_format.h"
#include "calc/astro/ephemeris.h"
#include "calc/geo_points.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_factory.h"
#include "core/astro_math.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/parameter.h"
#include "tests/core/temp_home.h"
#include "tests/calc/aaf_text.h"

namespace {

// Records the formula searches; a search may move the chart before it
// answers, as a search that gives up somewhere does.
class TSearchEnvironment : public IHoroscopeEnvironment {
 public:
  // Holds the formula texts in call order, so its size shows how many searches ran.
  std::vector<std::string> Searches;
  bool Answer = true;
  // Shift in days; it is applied whatever Answer says, which lets a test combine a moved chart
  // with a failed search.
  double MoveBy = 0.0;

  bool SearchFormelTime(const std::string& text, THorBasis& h) override {
    Searches.push_back(text);
    if (MoveBy != 0.0) h.GetTime().SetJulianDay(h.GetTime().GetJulianDay() + MoveBy);
    return Answer;
  }
};

// Both globals point at members of the fixture. Charts local to a test body are destroyed before
// TearDown runs, so they still find settings and environment in place, and the pointers are
// cleared before the members go.
class RadixKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    // This is the clock place that a place chart falls back on when its base has no known place;
    // the expected 8.5 further down comes from here.
    settings_.Place.SetLongitude(8.5);
    settings_.Place.SetLatitude(47.4);
    SetHoroscopeSettings(&settings_);
    SetHoroscopeEnvironment(&env_);
  }
  void TearDown() override {
    SetHoroscopeEnvironment(nullptr);
    SetHoroscopeSettings(nullptr);
  }

  TDefaultHoroscopeSettings settings_;
  TSearchEnvironment env_;
};

// Reads a position in degrees straight from the ephemeris, with the speed in degrees per day on
// request. A failing calculation is recorded as a test failure but does not stop the test.
double Longitude(int planet, double jd, double* speed = nullptr) {
  double lon = 0, v = 0, lat = 0, dist = 0;
  EXPECT_EQ(CalcPlanet(planet, kMoonMotion, jd, lon, v, lat, dist), 0);
  if (speed) *speed = v;
  return lon;
}

// The moment near jd at which the planet stands at the longitude.
double MomentAt(int planet, double longitude, double jd) {
  // Newton steps: the remaining distance divided by the speed gives the days to go back. The wrap
  // to -180..180 takes the short way round, so 359.9 against a target of 0.1 is a miss of -0.2,
  // not 359.8. Because the speed keeps its sign, this works for retrograde motion too. The start
  // must lie near the wanted pass, since a planet that turns crosses the same longitude several
  // times; after 60 rounds the last value is returned as it is.
  for (int i = 0; i < 60; ++i) {
    double v = 0;
    const double miss = NormRange(Longitude(planet, jd, &v) - longitude, -180.0, 180.0);
    if (std::fabs(miss) < 1e-10) break;
    jd -= miss / v;
  }
  return jd;
}

std::unique_ptr<THorTSH> TshAt(int planet, double jd) {
  auto h = std::make_unique<THorTSH>(29);
  h->TshPlanet = static_cast<std::uint8_t>(planet);
  h->GetTime().SetJulianDay(jd);
  h->SetStored(1);
  return h;
}

// --- radix ------------------------------------------------------------------------------

TEST_F(RadixKinds, RadixOffersTimeFromPositionAndHeliocentricRadixIsKindZero) {
  struct TCase {
    int Kind;
    bool PlaceKnown;
    std::uint8_t HelioDefault;
  };
  // Kinds 0 and 27 both produce a THorRadix that reports kind 0; they differ only in the known
  // place and the heliocentric default, so those carry the distinction.
  for (const TCase c : {TCase{0, true, 0}, TCase{27, false, 1}}) {
    SCOPED_TRACE(c.Kind);
    std::unique_ptr<THorBasis> h = MakeHoroscope(c.Kind);
    ASSERT_NE(dynamic_cast<THorRadix*>(h.get()), nullptr);
    EXPECT_EQ(h->GetKind(), 0);
    EXPECT_EQ(h->IsPlaceKnown(), c.PlaceKnown);
    EXPECT_EQ(h->HelioDefault, c.HelioDefault);
    EXPECT_EQ(h->TimeFromPositionAllowed, 1);
    // Clearing must not lose what the factory set up, or a reused heliocentric chart would come
    // back as an ordinary one.
    h->Clear();
    EXPECT_EQ(h->TimeFromPositionAllowed, 1);
    EXPECT_EQ(h->HelioDefault, c.HelioDefault);
    h->SetToNow();
    EXPECT_EQ(h->IsHeliocentric(), c.HelioDefault != 0);
    h->SetStored(1);
  }
}

// --- place horoscope ----------------------------------------------------------------------

TEST_F(RadixKinds, ClearedPlaceHoroscopeStandsOnNewYear1900InGmtWithPlaceOnly) {
  THorOrt h(26);
  // Time, offset and zone name are first set to something other than the cleared state, so that
  // the checks below prove Clear resets them.
  h.GetTime().SetJulianDay(2451545.3);
  h.GetTime().SetZoneOffset(-1.0);
  h.GetTime().SetZoneName("MEZ");
  h.Clear();
  const CTime& t = h.GetTime();
  EXPECT_EQ(t.GetDay(), 1);
  EXPECT_EQ(t.GetMonth(), 1);
  EXPECT_EQ(t.GetYear(), 1900);
  EXPECT_EQ(t.GetZoneOffset(), 0.0);
  EXPECT_EQ(t.GetZoneName(), "GMT");
  EXPECT_TRUE(h.IsPlaceKnown());
  EXPECT_FALSE(h.IsTimeKnown());
  EXPECT_EQ(h.SpeedsMeaningful, 0);
  EXPECT_EQ(h.BirthPlaceComparable, 1);
  EXPECT_EQ(h.BirthTimeComparable, 0);
  // A place chart ignores the request to become heliocentric.
  h.SetHeliocentric(true);
  EXPECT_FALSE(h.IsHeliocentric());
}

TEST_F(RadixKinds, PlaceHoroscopeTakesThePlaceOfItsBaseOrTheClockPlace) {
  struct TCase {
    int BaseKind;
    double Longitude;
  };
  // Kind 0 has a known place, so its 10.0 is taken over. Kind 27 does not, so its 10.0 is passed
  // over in favour of the 8.5 from the settings.
  for (const TCase c : {TCase{0, 10.0}, TCase{27, 8.5}}) {
    SCOPED_TRACE(c.BaseKind);
    std::unique_ptr<THorBasis> base = MakeHoroscope(c.BaseKind);
    base->SetNames("Anna", "Meier");
    base->GetOrt().SetLongitude(10.0);
    base->GetOrt().SetLatitude(50.0);
    // The base stands in the year 2000; the chart must still show 1900, because only names and
    // place are taken over, not the time.
    base->GetTime().SetJulianDay(2451545.25);
    THorOrt h(26);
    h.TakeOverBase(*base);
    EXPECT_DOUBLE_EQ(h.GetOrt().GetLongitude(), c.Longitude);
    EXPECT_EQ(h.DisplayName(), "Anna Meier");
    EXPECT_EQ(h.GetTime().GetYear(), 1900);
    EXPECT_EQ(h.GetTime().GetZoneName(), "GMT");
    EXPECT_FALSE(h.IsTimeKnown());
    base->SetStored(1);
    h.SetStored(1);
  }
}

class PlaceFiles : public RadixKinds {
 protected:
  PlaceFiles() {
    SetProgramArguments({});
    Params.Load();
    // The folder is found by asking for the path of a dummy name and cutting it at the last slash;
    // it has to exist before Write can create a file in it.
    const std::string folder = GeoSourcePath("x").substr(0, GeoSourcePath("x").rfind('/'));
    QDir().mkpath(QString::fromStdString(folder));
  }
  ~PlaceFiles() override { SetProgramArguments({}); }

  // Replaces the whole file, so a second call with the same name simulates an edited reference
  // file. Binary mode keeps the line ends as given.
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream out(GeoSourcePath(name), std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Declared before Params so that the temporary home exists first and is removed last.
  TempHome Home;
  CParameter Params;
};

TEST_F(PlaceFiles, MissingReferenceFileGivesAChartWithoutPoints) {
  for (const char* name : {"", "gibtesnicht"}) {
    SCOPED_TRACE(name);
    THorOrt h(26);
    h.GeoName = name;
    h.GetOrt().SetLatitude(45.0);
    // All points from 0 to 13 must stay quiet: asking for a longitude may not throw, yet the point
    // counts as neither available nor selected.
    for (int p = 0; p < 14; ++p) {
      EXPECT_NO_THROW(h.PlanetLongitude(p));
      EXPECT_FALSE(h.PlanetObject(p)->IsAvailable()) << p;
      EXPECT_FALSE(h.IsPointSelected(p)) << p;
    }
    EXPECT_NO_THROW(h.HouseCusp(1));
    EXPECT_NO_THROW(h.GetPointValue(40, 0));
    h.SetStored(1);
  }
}

TEST_F(PlaceFiles, PointsAndHousesFollowTheReferenceFileOfEachComputation) {
  // The points stand on the equator at Greenwich; the chart's place lies due
  // north of them, so each point keeps its zodiac position.
  Write("erde", "SO 0E00 0N00 10WID00 1\nMC 0E00 0N00 10ZWI00 1\n");
  THorOrt h(26);
  h.GeoName = "erde";
  h.GetOrt().SetLongitude(0.0);
  h.GetOrt().SetLatitude(45.0);
  // 10WID00 is 10 degrees into the first sign, giving 10. 10ZWI00 is 10 degrees into the third,
  // giving 2 * 30 + 10 = 70, and the tenth cusp follows that MC.
  EXPECT_NEAR(h.PlanetLongitude(1), 10.0, 1e-9);
  EXPECT_NEAR(h.PlanetLongitude(13), 70.0, 1e-9);
  EXPECT_NEAR(h.HouseCusp(10), 70.0, 1e-6);
  // Point 2 has no line in the file, so it is missing even though the file itself was found.
  EXPECT_FALSE(h.PlanetObject(2)->IsAvailable());
  EXPECT_FALSE(h.IsPointSelected(2));

  Write("erde", "SO 0E00 0N00 20WID00 1\nMC 0E00 0N00 10ZWI00 1\n");
  // Both writes can fall within one tick of the file clock; setting the time five seconds ahead
  // makes the change visible in the modification time.
  const auto later = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5);
  std::filesystem::last_write_time(GeoSourcePath("erde"), later);
  // The new latitude calls for a fresh computation but keeps the place due north of the points, so
  // the move from 10 to 20 can only come from the rewritten file.
  h.GetOrt().SetLatitude(46.0);
  EXPECT_NEAR(h.PlanetLongitude(1), 20.0, 1e-9);
  h.SetStored(1);
}

TEST_F(PlaceFiles, ExchangeRecordListsOnlyThePointsOfTheReferenceFile) {
  Write("erde", "SO 0E00 0N00 10WID00 1\nMC 0E00 0N00 10ZWI00 1\n");
  THorOrt h(26);
  h.GeoName = "erde";
  h.GetOrt().SetLongitude(0.0);
  h.GetOrt().SetLatitude(45.0);
  std::unique_ptr<TChunkHead> chunk;
  // Starts from an empty pointer; the chart has to create the record itself.
  h.StoreToAaf(chunk);
  ASSERT_NE(chunk, nullptr);
  std::vector<std::string> values;
  // Walks the linked chunks and gathers the values of the position chunks only; values are
  // numbered from 1.
  for (TChunk* c = chunk.get(); c != nullptr; c = c->Next()) {
    if (c->Type() != kAafLpos) continue;
    for (int n = 1; n <= c->ValueCount(); ++n) values.push_back(c->GetValue(n));
  }
  ASSERT_FALSE(values.empty());
  // A value must begin with the abbreviation of point 1 or 13, the two points in the file; rfind
  // with position 0 is a prefix test.
  for (const std::string& v : values) {
    EXPECT_TRUE(v.rfind(GetAafPointAbbrev(1), 0) == 0 || v.rfind(GetAafPointAbbrev(13), 0) == 0) << v;
  }
  EXPECT_EQ(values.front(), GetAafPointAbbrev(1) + FormatZodiacPosEn(10.0));
  h.SetStored(1);
}


TEST_F(RadixKinds, PlaceHoroscopeKeepsItsReferenceFileInRecordSourceAndAafValue) {
  THorOrt h(26);
  // The name has 30 characters and the record field holds 20, so it comes back cut after "_la".
  h.GeoName = "Referenzdatei_mit_langem_Namen";
  // The reference file name takes the place of the source in the record, so this text must not
  // appear there.
  h.SetSource("Quelle, die nicht in den Datensatz kommt");
  TARec rec;
  h.StoreToArec(rec);
  EXPECT_EQ(ArecGetString(rec, kArecSource, 20), "Referenzdatei_mit_la");
  EXPECT_EQ(GetRecordSource(rec), "Referenzdatei_mit_la");
  THorOrt read(26);
  read.InitFromArec(rec);
  EXPECT_EQ(read.GeoName, "Referenzdatei_mit_la");

  // Here a record already exists, and storing adds the GEO value to it instead of starting a new
  // one.
  std::unique_ptr<TChunkHead> chunk = ParseAafText("#A93:O,X,OH,1.1.1900,*,P,D");
  h.GeoName = "erde";
  h.StoreToAaf(chunk);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->GetChunkNamedValue(kAafInfo, "GEO"), "erde");
  read.InitFromAaf(*chunk);
  EXPECT_EQ(read.GeoName, "erde");
  h.SetStored(1);
  read.SetStored(1);
}

TEST_F(RadixKinds, RecordReadBackGivesTheKindWithItsOwnField) {
  THorOrt place(26);
  place.GetOrt().SetName("Hamburg");
  place.GetOrt().SetLongitude(10.0);
  place.GetOrt().SetLatitude(53.5);
  place.GeoName = "erde";
  place.SetSource("Quelle");
  THorTSH tsh(29);
  tsh.TshPlanet = 9;
  tsh.GetTime().SetJulianDay(2451545.25);
  tsh.GetOrt().SetLongitude(10.0);

  // Both charts go through the base class, so the virtual store and the kind written into the
  // record decide what is rebuilt.
  for (THorBasis* h : {static_cast<THorBasis*>(&place), static_cast<THorBasis*>(&tsh)}) {
    SCOPED_TRACE(h->GetKind());
    h->SetNames("Anna", "Meier");
    TARec rec;
    h->StoreToArec(rec);
    std::unique_ptr<THorBasis> read;
    ASSERT_TRUE(SetHorFromArec(read, rec));
    // Compares the dynamic types, so a reader that returned a plain base chart would fail here.
    EXPECT_EQ(typeid(*read), typeid(*h));
    EXPECT_EQ(read->DisplayName(), "Anna Meier");
    EXPECT_DOUBLE_EQ(read->GetOrt().GetLongitude(), 10.0);
    // The tolerance of 1e-6 days is a little under a tenth of a second.
    EXPECT_NEAR(read->GetTime().GetJulianDay(), h->GetTime().GetJulianDay(), 1e-6);
    if (auto* p = dynamic_cast<THorOrt*>(read.get())) {
      EXPECT_EQ(p->GeoName, "erde");
      // The source "Quelle" set above is gone: the reader fills it with the reference file name as
      // well.
      EXPECT_EQ(p->GetSource(), "erde");
      EXPECT_EQ(p->GetTime().GetYear(), 1900);
    }
    if (auto* t = dynamic_cast<THorTSH*>(read.get())) {
      EXPECT_EQ(t->TshPlanet, 9);
    }

    // The same through the text of an AAF record.
    std::unique_ptr<TChunkHead> chunk;
    h->StoreToAaf(chunk);
    ASSERT_NE(chunk, nullptr);
    // Turning the chunks into text and parsing that again tests writer and parser together, which
    // handing over the chunks directly would not.
    const std::string text = AafRecordText(*chunk);
    auto parsed = ParseAafText(text);
    std::unique_ptr<THorBasis> fromAaf;
    ASSERT_TRUE(SetHorFromAaf(fromAaf, *parsed)) << text;
    EXPECT_EQ(typeid(*fromAaf), typeid(*h)) << text;
    EXPECT_EQ(fromAaf->DisplayName(), "Anna Meier");
    if (auto* p = dynamic_cast<THorOrt*>(fromAaf.get())) {
      EXPECT_EQ(p->GeoName, "erde") << text;
    }
    if (auto* t = dynamic_cast<THorTSH*>(fromAaf.get())) {
      EXPECT_EQ(t->TshPlanet, 9) << text;
    }
    h->SetStored(1);
  }
}

// --- TSH ----------------------------------------------------------------------------------

TEST_F(RadixKinds, TshTitleNamesThePlanetExceptInTheAbbreviation) {
  struct TCase {
    int Planet;
    int Width;
    const char* Title;
  };
  // Width -1 gives the bare abbreviation, while 0 and 255 leave the title whole. Width 4 keeps
  // four characters and adds a dot: "So-TSH" becomes "So-T.".
  const TCase cases[] = {
      {1, -1, "TSH"}, {1, 0, "So-TSH"}, {1, 255, "So-TSH"}, {5, 0, "Ma-TSH"}, {1, 4, "So-T."},
  };
  for (const TCase& c : cases) {
    THorTSH h(29);
    h.TshPlanet = static_cast<std::uint8_t>(c.Planet);
    EXPECT_EQ(h.GetKindTitle(c.Width), c.Title) << c.Planet << " " << c.Width;
  }
}

TEST(TshSearch, TargetIsTheDegreeOrTheNextWholeDegreeInTheDirectionOfMotion) {
  struct TCase {
    int Degree;
    double Longitude;
    double Speed;
    int Target;
  };
  // With degree -1 the direction decides: 122.4 goes up to 123 or, retrograde, down to 122, and
  // 359.5 wraps past 360 to 0. Speed 0 counts as forward, and a planet exactly on 122 moves on to
  // 123. A given degree such as 200 is used whatever the position.
  const TCase cases[] = {
      {-1, 122.4, 0.98, 123}, {-1, 122.4, -0.3, 122}, {-1, 359.5, 1.0, 0},  {-1, 0.2, -0.05, 0},
      {-1, 122.0, 0.0, 123},  {200, 10.0, 1.0, 200},  {0, 359.9, 1.0, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TshSearchTarget(c.Degree, c.Longitude, c.Speed), c.Target) << c.Degree << " " << c.Longitude;
}

TEST_F(RadixKinds, PendingDegreeSearchRunsOnceWithTheFormulaOfItsTarget) {
  struct TCase {
    int Planet;
    double NearJd;
    int Degree;
    const char* Formula;
  };
  const TCase cases[] = {
      {1, 2451750.0, -1, "So-123°"},  // Sun direct at 122.4
      {3, 2458676.0, -1, "Me-122°"},  // Mercury retrograde at 122.4 (July 2019)
      {1, 2451750.0, 200, "So-200°"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Formula);
    env_.Searches.clear();
    // Sun and Mercury both start at 122.4, so the differing formulas of the first two cases come
    // from the direction of motion alone.
    auto h = TshAt(c.Planet, MomentAt(c.Planet, 122.4, c.NearJd));
    h->TshDegree = c.Degree;
    // The first call runs the pending search and marks it done by setting TshDegree to -3; the
    // second must find that mark and not search again.
    h->GetCalcTime();
    h->GetCalcTime();
    ASSERT_EQ(env_.Searches.size(), 1u);
    EXPECT_EQ(env_.Searches[0], c.Formula);
    EXPECT_EQ(h->TshDegree, -3);
    EXPECT_EQ(h->SearchResult(), TTshSearch::Found);
  }
}

TEST_F(RadixKinds, FailedDegreeSearchIsReportedAndLeavesTheChartWhereItWas) {
  env_.Answer = false;
  // The search shifts the chart by three days and then gives up, so the unchanged time below
  // proves that the chart puts its old moment back.
  env_.MoveBy = 3.0;
  auto h = TshAt(1, 2451750.0);
  h->TshDegree = 10;
  h->GetCalcTime();
  EXPECT_EQ(h->SearchResult(), TTshSearch::NotFound);
  EXPECT_DOUBLE_EQ(h->GetTime().GetJulianDay(), 2451750.0);
  EXPECT_EQ(h->GetNachname().rfind("Sonne ", 0), 0u) << h->GetNachname();
}

TEST_F(RadixKinds, SeriesStepsToTheNextWholeDegreeInTheDirectionOfMotion) {
  struct TCase {
    const char* Label;
    int Planet;
    double Start;
    double NearJd;
    std::vector<double> Steps;
    bool Retrograde;
  };
  const TCase cases[] = {
      {"Sun from 123", 1, 123.0, 2451750.0, {124.0, 125.0}, false},
      {"retrograde Mars on 200", 5, 200.0, 2456749.0, {199.0, 198.0}, true},
      // Mars turns direct at about 189.5 in May 2014: heading for 189 it
      // turns, and the degree it reaches is 190 again, moving forward.
      {"Mars turning direct", 5, 190.0, 2456785.0, {190.0}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const double start = MomentAt(c.Planet, c.Start, c.NearJd);
    auto h = TshAt(c.Planet, start);
    // The starting chart counts as one of the series: two expected steps need a value of 3, and
    // the call after the last step returns false.
    h->RemainingSteps = static_cast<std::uint8_t>(c.Steps.size() + 1);
    double previous = start;
    for (double expected : c.Steps) {
      ASSERT_TRUE(h->StepNext());
      EXPECT_EQ(h->SearchResult(), TTshSearch::Found);
      const double jd = h->GetTime().GetJulianDay();
      // Time runs forward even when the degrees count down, as they do for retrograde Mars.
      EXPECT_GT(jd, previous);
      previous = jd;
      double speed = 0;
      EXPECT_NEAR(NormRange(Longitude(c.Planet, jd, &speed) - expected, -180.0, 180.0), 0.0, 1e-5);
      // Longitude alone would not show which pass was found; the sign of the speed tells the
      // retrograde crossing from the direct one.
      EXPECT_EQ(speed < 0, c.Retrograde);
    }
    EXPECT_FALSE(h->StepNext()) << "the series ends with its last step";
  }
}

TEST(TshSearch, StationsAndMissedDegreesAreReportedNotReturned) {
  struct TCase {
    const char* Label;
    TPlanetMotion Motion;
    TTshSearch Result;
    double Jd;
  };
  int calls = 0;
  // Made-up motions replace the ephemeris. The steady one starts at 10 with 2 degrees per day and
  // so reaches 11 after half a day. A speed of 1e-320 is not zero, but dividing one degree by it
  // overflows to infinity, so it has to count as a station. The motion stuck at 10 with speed 1
  // keeps asking for one more day and ends only through the step limit.
  const TCase cases[] = {
      {"steady motion", [](double t, double& l, double& v) { l = 10.0 + 2.0 * t; v = 2.0; return true; },
       TTshSearch::Found, 0.5},
      {"standing still", [](double, double& l, double& v) { l = 10.0; v = 0.0; return true; },
       TTshSearch::Station, 0.0},
      {"too slow to step", [](double, double& l, double& v) { l = 10.0; v = 1e-320; return true; },
       TTshSearch::Station, 0.0},
      {"never reaching the degree",
       [&calls](double, double& l, double& v) { ++calls; l = 10.0; v = 1.0; return true; }, TTshSearch::NotFound,
       0.0},
      {"no position", [](double, double&, double&) { return false; }, TTshSearch::NotFound, 0.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    double jd = 0.0;
    EXPECT_EQ(SearchNextWholeDegree(c.Motion, jd), c.Result);
    // Unless the degree is found, jd must still be at its starting value of 0.
    EXPECT_NEAR(jd, c.Jd, 1e-9);
  }
  EXPECT_EQ(calls, 32) << "one position to start and at most 31 steps";
}

TEST_F(RadixKinds, SeriesEndsWhenTheNextDegreeIsNotFound) {
  // Without an ephemeris position there is no next degree.
  auto h = TshAt(1, 2451750.0);
  h->TshPlanet = 12;
  // Steps are left over, so the false from StepNext comes from the failed search and not from an
  // exhausted series.
  h->RemainingSteps = 3;
  EXPECT_FALSE(h->StepNext());
  EXPECT_EQ(h->SearchResult(), TTshSearch::NotFound);
  EXPECT_DOUBLE_EQ(h->GetTime().GetJulianDay(), 2451750.0);
}

TEST_F(RadixKinds, TshPlanetTravelsInRecordByteAndAafValue) {
  struct TCase {
    int Byte;
    int Planet;
  };
  // Bytes 7 and 11 are taken as they are; 0, 12 and 200 name no usable planet and fall back to 1.
  for (const TCase c : {TCase{7, 7}, TCase{11, 11}, TCase{0, 1}, TCase{12, 1}, TCase{200, 1}}) {
    TARec rec;
    rec[kArecKindByte] = static_cast<std::uint8_t>(c.Byte);
    THorTSH h(29);
    h.InitFromArec(rec);
    EXPECT_EQ(h.TshPlanet, c.Planet) << c.Byte;
    h.SetStored(1);
  }
  THorTSH h(29);
  h.TshPlanet = 9;
  TARec rec;
  h.StoreToArec(rec);
  EXPECT_EQ(rec[kArecKindByte], 9);

  struct TAafCase {
    const char* Info;
    int Planet;
  };
  // Case and surrounding blanks do not matter, so " ur " gives 8. The axis AC, a pair such as
  // So/Mo and a missing Planet entry all end at 1.
  for (const TAafCase c : {TAafCase{"Planet=Ma", 5}, TAafCase{"Planet= ur ", 8}, TAafCase{"Planet=AC", 1},
                           TAafCase{"Planet=So/Mo", 1}, TAafCase{"X=1", 1}}) {
    auto head = ParseAafText(std::string("#A93:T,X,TSH,1.1.2000,*,P,D\n#INFO_DALVOS:") + c.Info);
    THorTSH read(29);
    read.InitFromAaf(*head);
    EXPECT_EQ(read.TshPlanet, c.Planet) << c.Info;
    read.SetStored(1);
  }
  std::unique_ptr<TChunkHead> chunk = ParseAafText("#A93:T,X,TSH,1.1.2000,*,P,D");
  // Stores planet 9 into a record without an info line; the value must appear as the abbreviation
  // "Ne", not as a number.
  h.StoreToAaf(chunk);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->GetChunkNamedValue(kAafInfo, "Planet"), "Ne");
  h.SetStored(1);
}

}  // namespace
